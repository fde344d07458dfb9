// Scene: input state, navigation and the update step.
#include "scene.h"

void Scene::setSimulationMode(bool simulation_mode) { simulationMode = simulation_mode; }
void Scene::setKeyboardModifiers(Qt::KeyboardModifiers keyboard_modifiers) {
    keyboardModifiers = keyboard_modifiers;
}
void Scene::setKeyState(Qt::Key key, bool state) { keyState[key] = state; }
void Scene::setButtonState(QString button, bool state) { buttonState[button] = state; }
void Scene::setWandPosition(float x, float y, float z) {
    wandPosition[0] = x, wandPosition[1] = y, wandPosition[2] = z;
}
void Scene::updateScene(double) {}
void Scene::moveViewPosition(float, float, float) {}
void Scene::rotateViewDirection(float, float, float) {}
