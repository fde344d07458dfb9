// Scene: preparing an OpenGL context and drawing a frame.
#include "scene.h"

void Scene::initializeScene() {}
void Scene::drawScene() {}
