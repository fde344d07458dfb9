// Scene: input state, navigation and the update step.
#include "scene.h"

#include <cmath>

#include "logging.h"
#include "scenarioobject.h"
#include "scenelock.h"

namespace {
const double move_factor = 200;
const double rotatoin_factor = 50;
} // namespace

void Scene::setSimulationMode(bool simulation_mode) {
    simulationMode = simulation_mode;
}

void Scene::setKeyboardModifiers(Qt::KeyboardModifiers keyboard_modifiers) {
    keyboardModifiers = keyboard_modifiers;
}

void Scene::setKeyState(Qt::Key key, bool state) {
    keyState[key] = state;
}

void Scene::setButtonState(QString button, bool state) {
    // A change from held to not held latches a release until the update step consumes it.
    if (buttonState.value(button, false) && !state) {
        SCENE_DEBUG() << "setButtonState(): button released " << button;
        buttonReleased[button] = true;
    }
    buttonState[button] = state;
}

void Scene::setWandPosition(float x, float y, float z) {
    std::lock_guard<std::mutex> guard(inputMutex);
    wandPosition[0] = x;
    wandPosition[1] = y;
    wandPosition[2] = z;
}

void Scene::updateScene(double delta_time) {
    SceneWriteLocker locker(&lock);

    // Arrow keys: each held key acts on its own, so opposite keys cancel. Ctrl turns, Shift
    // (or no modifier for left and right) steps sideways and vertically, no modifier flies.
    const float d = float(move_factor * delta_time);
    const float a = float(rotatoin_factor * delta_time);
    const bool control = keyboardModifiers.testFlag(Qt::ControlModifier);
    const bool shift = keyboardModifiers.testFlag(Qt::ShiftModifier);
    if (keyState.value(Qt::Key_Left, false)) {
        if (control)
            rotateViewDirection(0, a, 0);
        else
            moveViewPosition(-d, 0, 0);
    }
    if (keyState.value(Qt::Key_Right, false)) {
        if (control)
            rotateViewDirection(0, -a, 0);
        else
            moveViewPosition(d, 0, 0);
    }
    if (keyState.value(Qt::Key_Up, false)) {
        if (control)
            rotateViewDirection(a, 0, 0);
        else if (shift)
            moveViewPosition(0, d, 0);
        else
            moveViewPosition(0, 0, -d);
    }
    if (keyState.value(Qt::Key_Down, false)) {
        if (control)
            rotateViewDirection(-a, 0, 0);
        else if (shift)
            moveViewPosition(0, -d, 0);
        else
            moveViewPosition(0, 0, d);
    }

    if (keyState.value(Qt::Key_R, false)) {
        std::lock_guard<std::mutex> guard(inputMutex);
        for (int i = 0; i < 3; ++i) {
            viewPosition[i] = 0;
            viewDirection[i] = 0;
        }
    }

    if (simulationMode) {
        for (ScenarioObject* object : qAsConst(scenarioObjectList))
            object->update(delta_time);
    }

    // Button 3 belongs to the selection or to the open menu, then button 1 toggles the menu.
    closeMenuOfGoneObject();
    if (wandMode == SELECT_OBJECT)
        updateSelectedScenarioObject();
    else
        updateCommand();

    if (buttonReleased.value(QStringLiteral("button1"), false)) {
        SCENE_DEBUG() << "button1 released";
        if (wandMode == SELECT_COMMAND) {
            SCENE_DEBUG() << "change to wandMode: SELECT_OBJECT";
            wandMode = SELECT_OBJECT;
        } else {
            SCENE_DEBUG() << "change to wandMode: SELECT_COMMAND";
            wandMode = SELECT_COMMAND;
            menuOfObject = !selectedScenarioObject.isNull();
            updateCommandPosition();
        }
    }
    buttonReleased[QStringLiteral("button1")] = false;
}

void Scene::moveViewPosition(float x, float y, float z) {
    std::lock_guard<std::mutex> guard(inputMutex);
    // The horizontal step is turned by the heading alone: pitch and roll never tilt it.
    const float r = float(-viewDirection[1] * 3.141592653589793 / 180);
    viewPosition[0] =
        float(double(viewPosition[0]) + x * std::cos(double(r)) - z * std::sin(double(r)));
    viewPosition[1] = float(double(viewPosition[1]) + y);
    viewPosition[2] =
        float(double(viewPosition[2]) + x * std::sin(double(r)) + z * std::cos(double(r)));
}

void Scene::rotateViewDirection(float x, float y, float z) {
    std::lock_guard<std::mutex> guard(inputMutex);
    viewDirection[0] += x;
    viewDirection[1] += y;
    viewDirection[2] += z;
}

void Scene::copyViewAndWand(float view_position[3], float view_direction[3],
                            float wand_position[3]) {
    std::lock_guard<std::mutex> guard(inputMutex);
    for (int i = 0; i < 3; ++i) {
        view_position[i] = viewPosition[i];
        view_direction[i] = viewDirection[i];
        wand_position[i] = wandPosition[i];
    }
}
