// Scene: processing command strings.
#include "scene.h"

void Scene::processCommand(QString) {}
