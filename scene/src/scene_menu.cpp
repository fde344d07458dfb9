// Scene: the command menu.
#include "scene.h"

void Scene::drawCommand(bool) {}
void Scene::updateCommandPosition() {}
void Scene::updateCommand() {}
