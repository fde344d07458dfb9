// Navigation: wheel steps and drags as moves and turns of the viewer.
#include "input/navigation.h"

#include <QtGlobal>

Navigation::Navigation(double speed)
    : moveSpeed(qBound(minSpeed, speed, maxSpeed)), startSpeed(moveSpeed) {}

void Navigation::halveSpeed() {
    moveSpeed = qMax(minSpeed, moveSpeed / 2);
}

void Navigation::doubleSpeed() {
    moveSpeed = qMin(maxSpeed, moveSpeed * 2);
}

ViewMove Navigation::wheel(double steps) const {
    ViewMove result;
    // Forward is along -z.
    result.move[2] = float(-steps * moveSpeed);
    return result;
}

ViewMove Navigation::drag(double dx, double dy, Qt::KeyboardModifiers modifiers) const {
    ViewMove result;
    if (modifiers & Qt::ShiftModifier) {
        // The viewer follows the hand: right is +x, up (dy < 0) is +y.
        result.move[0] = float(dx / pixelsPerStep * moveSpeed);
        result.move[1] = float(-dy / pixelsPerStep * moveSpeed);
    } else {
        // Dragging right turns right (a smaller heading), dragging up looks up.
        result.turn[0] = float(-dy * turnPerPixel);
        result.turn[1] = float(-dx * turnPerPixel);
    }
    return result;
}

ViewMove Navigation::keyMove(int key, Qt::KeyboardModifiers modifiers, double seconds) {
    ViewMove result;
    const float d = float(keyMovePerSecond * seconds);
    const float a = float(keyTurnPerSecond * seconds);
    const bool control = modifiers & Qt::ControlModifier;
    const bool shift = modifiers & Qt::ShiftModifier;
    switch (key) {
    case Qt::Key_Left:
        if (control)
            result.turn[1] = a;
        else
            result.move[0] = -d;
        break;
    case Qt::Key_Right:
        if (control)
            result.turn[1] = -a;
        else
            result.move[0] = d;
        break;
    case Qt::Key_Up:
        if (control)
            result.turn[0] = a;
        else if (shift)
            result.move[1] = d;
        else
            result.move[2] = -d;
        break;
    case Qt::Key_Down:
        if (control)
            result.turn[0] = -a;
        else if (shift)
            result.move[1] = -d;
        else
            result.move[2] = d;
        break;
    default:
        break;
    }
    return result;
}
