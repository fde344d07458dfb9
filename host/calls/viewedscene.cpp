// ViewedScene: the scene's navigation followed step by step, in the scene's own arithmetic.
#include "calls/viewedscene.h"

#include <cmath>

namespace {
// The scene's arrow keys: units and degrees a second.
const double moveFactor = 200;
const double turnFactor = 50;
const double degree = 3.141592653589793 / 180;

// The point turned by angle degrees about the axis (0: x, 1: y, 2: z), as glRotatef turns it.
void rotate(double point[3], int axis, double angle) {
    const double c = std::cos(angle * degree), s = std::sin(angle * degree);
    const int a = (axis + 1) % 3, b = (axis + 2) % 3;
    const double pa = point[a], pb = point[b];
    point[a] = c * pa - s * pb;
    point[b] = s * pa + c * pb;
}
} // namespace

void ViewedScene::toEye(const float scenePoint[3], double eye[3]) const {
    // The scene's view transform: the turns about x, y and z, then the move, applied to the
    // point in the reverse order.
    for (int i = 0; i < 3; ++i)
        eye[i] = double(scenePoint[i]) - position[i];
    rotate(eye, 2, -direction[2]);
    rotate(eye, 1, -direction[1]);
    rotate(eye, 0, -direction[0]);
}

void ViewedScene::setKeyboardModifiers(Qt::KeyboardModifiers keyboard_modifiers) {
    modifiers = keyboard_modifiers;
    scene->setKeyboardModifiers(keyboard_modifiers);
}

void ViewedScene::setKeyState(Qt::Key key, bool state) {
    keys[key] = state;
    scene->setKeyState(key, state);
}

void ViewedScene::updateScene(double delta_time) {
    scene->updateScene(delta_time);
    const float d = float(moveFactor * delta_time);
    const float a = float(turnFactor * delta_time);
    const bool control = modifiers.testFlag(Qt::ControlModifier);
    const bool shift = modifiers.testFlag(Qt::ShiftModifier);
    if (keys.value(Qt::Key_Left, false)) {
        if (control)
            turn(0, a, 0);
        else
            move(-d, 0, 0);
    }
    if (keys.value(Qt::Key_Right, false)) {
        if (control)
            turn(0, -a, 0);
        else
            move(d, 0, 0);
    }
    if (keys.value(Qt::Key_Up, false)) {
        if (control)
            turn(a, 0, 0);
        else if (shift)
            move(0, d, 0);
        else
            move(0, 0, -d);
    }
    if (keys.value(Qt::Key_Down, false)) {
        if (control)
            turn(-a, 0, 0);
        else if (shift)
            move(0, -d, 0);
        else
            move(0, 0, d);
    }
    if (keys.value(Qt::Key_R, false))
        for (int i = 0; i < 3; ++i)
            position[i] = direction[i] = 0;
}

void ViewedScene::moveViewPosition(float x, float y, float z) {
    move(x, y, z);
    scene->moveViewPosition(x, y, z);
}

void ViewedScene::rotateViewDirection(float x, float y, float z) {
    turn(x, y, z);
    scene->rotateViewDirection(x, y, z);
}

void ViewedScene::move(float x, float y, float z) {
    // The horizontal step is turned by the heading alone, as the scene turns it.
    const float r = float(-direction[1] * 3.141592653589793 / 180);
    position[0] = float(double(position[0]) + x * std::cos(double(r)) - z * std::sin(double(r)));
    position[1] = float(double(position[1]) + y);
    position[2] = float(double(position[2]) + x * std::sin(double(r)) + z * std::cos(double(r)));
}

void ViewedScene::turn(float x, float y, float z) {
    direction[0] += x;
    direction[1] += y;
    direction[2] += z;
}
