// Input: scene input from scripts and window events.
#include "input.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWindow>

#include "sceneinterface.h"

// Passes keys, modifiers, buttons, wand positions and command strings to the scene, and remembers
// the wand, the last command and the buttons released. Window events arrive in
// WindowInput::eventFilter, which calls the same SceneInput setters that other callers use. A
// mouse event first selects its wall, then turns the pixel into the viewer's eye coordinates with
// that wall's pixel size and heading, and sends a button change last, so the wand is in place by
// then. WindowInput also tracks what is held in its window, to release it when focus is lost or
// input is disabled.
SceneInput::SceneInput(SceneInterface* scene, const WandProjection& projection,
                       const QVector<double>& headings)
    : scene(scene), projection(projection), wallHeadings(headings) {
    // At least one heading must exist, since wall 0 is selected from the start and the lookups by
    // `wall` are unchecked. wallPixels gets the same length, so one index is valid for both.
    if (wallHeadings.isEmpty())
        wallHeadings << 0.0;
    wallPixels.fill(projection.pixels, wallHeadings.size());
}

// A bad index leaves the previous wall selected, which keeps `wall` valid for those lookups.
bool SceneInput::setWandWall(int index) {
    if (index < 0 || index >= wallHeadings.size())
        return false;
    wall = index;
    return true;
}

void SceneInput::setPixelSize(int index, const QSize& pixels) {
    if (index >= 0 && index < wallPixels.size())
        wallPixels[index] = pixels;
}

void SceneInput::setKey(Qt::Key key, bool down) {
    scene->setKeyState(key, down);
}

void SceneInput::setModifiers(Qt::KeyboardModifiers modifiers) {
    scene->setKeyboardModifiers(modifiers);
}

// A release is recorded only if the button was held, but the scene is told either way. A press and
// release between two takeReleases() calls is therefore still reported.
void SceneInput::setButton(const QString& button, bool down) {
    if (!down && heldButtons.remove(button))
        releasedButtons.insert(button);
    else if (down)
        heldButtons.insert(button);
    scene->setButtonState(button, down);
}

// Swapping empties the member set, so each release is handed out once.
QSet<QString> SceneInput::takeReleases() {
    QSet<QString> released;
    released.swap(releasedButtons);
    return released;
}

void SceneInput::setWandEye(float x, float y, float z) {
    wandAt[0] = x;
    wandAt[1] = y;
    wandAt[2] = z;
    fromPixel = false;
    scene->setWandPosition(x, y, z);
}

// Fills in the size on a copy, because the member's pixels may still be those of the wall
// setWandPixel last used.
WandProjection SceneInput::wandProjection() const {
    WandProjection wallProjection = projection;
    wallProjection.pixels = wallPixels[wall];
    return wallProjection;
}

void SceneInput::setWandPixel(double x, double y) {
    float eye[3];
    // Walls can differ in size, so the wand wall's pixels must be set before the conversion.
    projection.pixels = wallPixels[wall];
    projection.eyeForPixel(x, y, eye);
    // The wall's view is the viewer's turned by its heading: turn the point back into the
    // viewer's eye coordinates, where the scene keeps the wand.
    turnToViewer(wallHeadings[wall], eye);
    setWandEye(eye[0], eye[1], eye[2]);
    // Must follow setWandEye, which clears the flag.
    fromPixel = true;
}

void SceneInput::command(const QString& command_string) {
    sentCommand = command_string;
    scene->processCommand(command_string);
}

namespace {

QString buttonName(Qt::MouseButton button) {
    switch (button) {
    case Qt::LeftButton:
        return QStringLiteral("button3");
    case Qt::RightButton:
        return QStringLiteral("button1");
    case Qt::MiddleButton:
        return QStringLiteral("button2");
    default:
        // The empty name tells eventFilter to leave this button out.
        return QString();
    }
}

// The modifier flag a modifier key stands for (none for other keys).
Qt::KeyboardModifiers modifierOfKey(int key) {
    switch (key) {
    case Qt::Key_Control:
        return Qt::ControlModifier;
    case Qt::Key_Shift:
        return Qt::ShiftModifier;
    case Qt::Key_Alt:
        return Qt::AltModifier;
    case Qt::Key_Meta:
        return Qt::MetaModifier;
    default:
        return Qt::NoModifier;
    }
}

} // namespace

// The window is the QObject parent and deletes this filter with itself; `input` is not owned and
// must outlive it.
WindowInput::WindowInput(QWindow* window, SceneInput* input, int wall)
    : QObject(window), window(window), input(input), wall(wall) {
    window->installEventFilter(this);
}

// Releases only on the change from enabled to disabled, so a repeated call sends nothing more.
void WindowInput::setEnabled(bool on) {
    if (enabled && !on)
        releaseAll();
    enabled = on;
}

// Buttons go through SceneInput::setButton, so a forced release also shows up in takeReleases().
void WindowInput::releaseAll() {
    for (int key : qAsConst(heldKeys))
        input->setKey(Qt::Key(key), false);
    heldKeys.clear();
    for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
        if (heldButtons & button)
            input->setButton(buttonName(button), false);
    }
    heldButtons = Qt::NoButton;
    input->setModifiers(Qt::NoModifier);
}

// Returning true consumes the event; false lets the window handle it as well, as focus and resize
// need.
bool WindowInput::eventFilter(QObject* watched, QEvent* event) {
    if (watched != window)
        return false;
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        auto* keyEvent = static_cast<QKeyEvent*>(event);
        const bool down = event->type() == QEvent::KeyPress;
        if (keyEvent->isAutoRepeat())
            return true;
        const int key = keyEvent->key();
        // The shortcuts come before the enabled check, so they also work while scene input is off.
        if (down && (key == Qt::Key_F12 || key == Qt::Key_S)) {
            emit screenshotRequested();
            return true;
        }
        if (down && key == Qt::Key_O) {
            emit overlayToggled();
            return true;
        }
        if (down && (key == Qt::Key_F1 || key == Qt::Key_H)) {
            emit helpToggled();
            return true;
        }
        if (down && key == Qt::Key_Escape) {
            emit closeRequested();
            return true;
        }
        if (!enabled)
            return true;
        // A modifier key's own event carries the state from before it; correct for it.
        Qt::KeyboardModifiers modifiers = keyEvent->modifiers() & ~Qt::KeypadModifier;
        if (down)
            modifiers |= modifierOfKey(key);
        else
            modifiers &= ~modifierOfKey(key);
        input->setModifiers(modifiers);
        input->setKey(Qt::Key(key), down);
        if (down)
            heldKeys.insert(key);
        else
            heldKeys.remove(key);
        return true;
    }
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease: {
        if (!enabled)
            return true;
        auto* mouseEvent = static_cast<QMouseEvent*>(event);
        // Qt gives positions in device-independent pixels: at a ratio of 2, x = 100 becomes 200.
        // Resize scales the wall's size by the same ratio, so both stay in one unit.
        const QPointF pixel = mouseEvent->localPos() * window->devicePixelRatio();
        input->setWandWall(wall);
        input->setWandPixel(pixel.x(), pixel.y());
        const QString name = buttonName(mouseEvent->button());
        // A move only places the wand; its button() names no button.
        if (event->type() != QEvent::MouseMove && !name.isEmpty()) {
            const bool down = event->type() == QEvent::MouseButtonPress;
            input->setButton(name, down);
            if (down)
                heldButtons |= mouseEvent->button();
            else
                heldButtons &= ~mouseEvent->button();
        }
        return true;
    }
    case QEvent::FocusOut:
        // Keys released while the window has no focus would stay held.
        if (enabled)
            releaseAll();
        return false;
    case QEvent::Resize:
        input->setPixelSize(wall, window->size() * window->devicePixelRatio());
        return false;
    case QEvent::Close:
        // The session closes all walls once their rendering threads are stopped.
        emit closeRequested();
        // Consuming the event keeps the window open until the session closes it.
        return true;
    default:
        return false;
    }
}
