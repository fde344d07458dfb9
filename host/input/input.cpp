// Input: scene input from scripts and window events.
#include "input/input.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWindow>

#include "base/report.h"
#include "sceneinterface.h"

// Collects input from scripts, trackers and window events and passes it to the scene in step with
// its updates. Keys, modifiers and buttons are only recorded when they change; deliver() then
// hands the differences over once per step, so that a tap shorter than a step still reaches the
// scene. Wand positions, commands, wheel steps and drags go to the scene at once. After the
// scene's update, afterUpdate() corrects the view for keys held during only part of the step.
// WindowInput filters one window's events, acts on the host's own keys and feeds the rest into the
// shared SceneInput, naming its wall before it places the wand.
SceneInput::SceneInput(SceneInterface* scene, const WandProjection& projection,
                       const QVector<double>& headings, double speed)
    : scene(scene), projection(projection), wallHeadings(headings), nav(speed) {
    // Without headings there is still one wall looking straight ahead, so that index 0 of the
    // per-wall lists is valid.
    if (wallHeadings.isEmpty())
        wallHeadings << 0.0;
    wallPixels.fill(projection.pixels, wallHeadings.size());
    // The walls as screens, for an eye at the origin.
    ScreenLayout walls;
    const QSize pixels = projection.pixels;
    for (double heading : qAsConst(wallHeadings)) {
        LayoutScreen screen;
        screen.corners = wallCorners(projection.fovy,
                                     double(pixels.width()) / qMax(1, pixels.height()), heading);
        screen.size = pixels;
        walls.screens << screen;
    }
    view = Viewer(walls);
}

// Replaces the screens set up by the constructor. With walls true, the screens are plain walls
// whose corners follow their window's size; otherwise each keeps its designed aspect.
void SceneInput::setViewer(const Viewer& viewer, bool walls) {
    view = viewer;
    plainWalls = walls;
    // At least one entry stays even for a viewer without screens, because other methods index
    // these lists with wall unchecked. The loop below runs over the real screens only, so that
    // entry then keeps its earlier size.
    const int screens = qMax(1, viewer.screens());
    wallHeadings.resize(screens);
    wallPixels.resize(screens);
    for (int screen = 0; screen < viewer.screens(); ++screen)
        wallPixels[screen] =
            stereoSurfaceSize(viewer.layout().stereo, viewer.layout().screens[screen].size);
    // The sizes the screens were made for. wallPixels changes later with the windows, and
    // comparing the two gives the bars around the picture.
    designedPixels = wallPixels;
    // The wand's wall may lie beyond the new, shorter list.
    wall = qMin(wall, screens - 1);
}

// Describes how the wand's current wall shows eye coordinates: its corners, the point between the
// eyes, and the area of the surface in pixels from the top left. In stereo, the area is the left
// eye's part.
ScreenPicture SceneInput::wandPicture() const {
    ScreenPicture picture;
    // Only the corners are taken from the result; the clipping distances are not used here.
    picture.corners = view.screenView(wall, 0.1, 1000).corners;
    const Eyes eyes = view.eyes();
    for (int i = 0; i < 3; ++i)
        picture.eye[i] = eyes.centre[i];
    const QSize surface = wallPixels[wall];
    const QSize shape = designedPixels.value(wall);
    // A layout's screen keeps its aspect between bars; a wall of --contexts fills its surface.
    const QRect area =
        !plainWalls && !shape.isEmpty() ? fittedArea(surface, shape) : QRect(QPoint(0, 0), surface);
    // The left eye's part, counted from the top rather than from OpenGL's bottom row.
    const QRect part = stereoEyeArea(view.layout().stereo, area.size(), 0);
    // Flips the rows. For top-bottom stereo in an area 600 high at y 0, the left eye's part starts
    // at OpenGL row 300 and is 300 high, so its top is 0 + 600 - 300 - 300 = 0.
    picture.area = QRect(area.x() + part.x(), area.y() + area.height() - part.y() - part.height(),
                         part.width(), part.height());
    return picture;
}

// Chooses the wall that later wand pixels refer to. An index outside the walls changes nothing and
// gives false.
bool SceneInput::setWandWall(int index) {
    if (index < 0 || index >= wallHeadings.size())
        return false;
    wall = index;
    return true;
}

// Takes a window's new framebuffer size; an unknown wall, an empty size or an unchanged one is
// ignored.
void SceneInput::setPixelSize(int index, const QSize& pixels) {
    if (index < 0 || index >= wallPixels.size() || pixels.isEmpty() || pixels == wallPixels[index])
        return;
    wallPixels[index] = pixels;
    // A plain wall shows more or less to the sides as its aspect changes, so its corners are made
    // again from one eye's share of the surface. Other screens keep their corners, and
    // fittedArea() places them between bars.
    if (plainWalls && index < view.screens()) {
        const QSize eye = stereoEyeArea(view.layout().stereo, pixels, 0).size();
        view.setEyeCorners(index,
                           wallCorners(projection.fovy, double(eye.width()) / qMax(1, eye.height()),
                                       wallHeadings[index]));
    }
}

namespace {
// A tracker silent for this long is said to be lost (it had given readings before).
const int trackerPatienceMilliseconds = 1000;
const Qt::KeyboardModifier modifierList[] = {Qt::ShiftModifier, Qt::ControlModifier,
                                             Qt::AltModifier, Qt::MetaModifier};
} // namespace

// given is the latest input, delivered what the last next() returned. When given comes back to
// delivered, a change and its undoing both fell between two deliveries, and tapped remembers that.
void SceneInput::HeldState::set(bool down) {
    if (down == given)
        return;
    given = down;
    if (given == delivered)
        tapped = true;
}

// Gives the state for this step and uses up the tap. With delivered false, a press and release
// give true now and false at the next call. With delivered true, a release and new press give one
// step of false only if releasesCount; otherwise the state stays down.
bool SceneInput::HeldState::next(bool releasesCount) {
    bool state = given;
    if (tapped && given == delivered && (releasesCount || !delivered))
        state = !delivered;
    tapped = false;
    delivered = state;
    return state;
}

// A key set without a time drops its timing, so it gets no correction and counts for whole steps.
void SceneInput::setKey(Qt::Key key, bool down) {
    timedKeys.remove(key);
    keys[key].set(down);
}

// Sets a key at a time on clock()'s scale and adds up how long it is down within the step. A
// repeated press does not restart the time, and several short presses in one step are summed.
void SceneInput::setKeyAt(Qt::Key key, bool down, double at) {
    TimedKey& timed = timedKeys[key];
    // Time before the last step's end has already been counted, so a change cannot start earlier
    // than that.
    at = qMax(at, stepsSoFar);
    if (down && !timed.down) {
        timed.down = true;
        timed.since = at;
    } else if (!down && timed.down) {
        timed.held += at - timed.since;
        timed.down = false;
    }
    keys[key].set(down);
}

// The summed time steps plus the real time since the last deliver(deltaTime). Before the first one
// it stands at stepsSoFar.
double SceneInput::clock() const {
    return stepsSoFar + (sinceDeliver.isValid() ? sinceDeliver.nsecsElapsed() / 1e9 : 0.0);
}

// One step of input, called before the scene's update; afterUpdate() must follow to apply the
// correction worked out here.
void SceneInput::deliver(double deltaTime) {
    stepsSoFar += deltaTime;
    sinceDeliver.start();
    // How long each timed key was held in this time step.
    QMap<int, double> held;
    for (auto key = timedKeys.begin(); key != timedKeys.end();) {
        TimedKey& timed = key.value();
        double seconds = timed.held;
        if (timed.down) {
            // A key still down is counted up to the end of this step, and its next share starts
            // from there.
            seconds += qMax(0.0, stepsSoFar - timed.since);
            timed.since = stepsSoFar;
        }
        timed.held = 0;
        held[key.key()] = seconds;
        // A released key has given its last share and leaves the map; one still down stays for the
        // next step.
        key = timed.down ? std::next(key) : timedKeys.erase(key);
    }
    // Must come before the correction, which depends on the key states and modifiers that were
    // really delivered.
    deliver();
    // The update moves by the whole time step for a key delivered down, and not at all for
    // one delivered up: the difference from the time held is made after it.
    keyCorrection = ViewMove();
    for (auto key = held.cbegin(); key != held.cend(); ++key) {
        // With a step of 0.020 s, a key pressed 0.005 s before its end is delivered down: the
        // scene moves by 0.020 and the correction is 0.005 - 0.020 = -0.015 s. A key released
        // 0.005 s into the step is delivered up, so the correction is +0.005 s.
        const double moved = keys.value(key.key()).delivered ? deltaTime : 0.0;
        const ViewMove step =
            Navigation::keyMove(key.key(), deliveredModifiers, key.value() - moved);
        for (int i = 0; i < 3; ++i) {
            keyCorrection.move[i] += step.move[i];
            keyCorrection.turn[i] += step.turn[i];
        }
    }
}

// Each modifier has its own held state, so a short tap of one is not lost between two deliveries.
void SceneInput::setModifiers(Qt::KeyboardModifiers modifiers) {
    for (Qt::KeyboardModifier flag : modifierList)
        modifierFlags[flag].set(modifiers & flag);
}

// The modifiers as held now, which may be ahead of those last delivered to the scene.
Qt::KeyboardModifiers SceneInput::modifiers() const {
    Qt::KeyboardModifiers result = Qt::NoModifier;
    for (Qt::KeyboardModifier flag : modifierList)
        if (modifierFlags.value(flag).given)
            result |= flag;
    return result;
}

void SceneInput::setButton(const QString& button, bool down) {
    buttons[button].held.set(down);
}

// Passes a button's state to the scene and keeps the record for takeReleases(). A release is noted
// only if the button had been handed over as down.
void SceneInput::handOver(const QString& button, bool down) {
    if (!down && heldButtons.remove(button))
        releasedButtons.insert(button);
    else if (down)
        heldButtons.insert(button);
    scene->setButtonState(button, down);
}

// Asks for a whole click within one update, unlike a tap through setButton(), which is down for
// one step and up in the next.
void SceneInput::clickButton(const QString& button) {
    ButtonState& state = buttons[button];
    state.held.set(false);
    state.click = true;
}

void SceneInput::deliver() {
    TrackedInput tracked;
    // The tracker comes first, so that its head, wand and buttons belong to this same step.
    if (takeTracked && takeTracked(&tracked)) {
        applyTracked(tracked, trackerBinding);
        if (trackerLost) {
            trackerLost = false;
            reportLines({QStringLiteral("tracker found again")});
            notify(QStringLiteral("tracker found again"));
        }
        // The silence is measured from the last reading. Since the timer first starts here, a
        // tracker that has never given one is not reported as lost.
        sinceReading.start();
    } else if (takeTracked && sinceReading.isValid() && !trackerLost &&
               sinceReading.elapsed() > trackerPatienceMilliseconds) {
        trackerLost = true;
        const QString line = QStringLiteral("tracker lost: no reading for %1 s")
                                 .arg(trackerPatienceMilliseconds / 1000.0);
        reportLines({line});
        notify(line);
    }
    // Comes after the tracker, whose wand makes the default one unnecessary.
    placeDefaultWand();
    // Modifiers go to the scene before the keys, so that a key arriving in the same step meets the
    // right ones. A release and new press within one step is not passed on for either.
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    for (Qt::KeyboardModifier flag : modifierList)
        if (modifierFlags[flag].next(false))
            modifiers |= flag;
    if (modifiers != deliveredModifiers) {
        deliveredModifiers = modifiers;
        scene->setKeyboardModifiers(modifiers);
    }
    for (auto key = keys.begin(); key != keys.end(); ++key) {
        const bool before = key->delivered;
        if (key->next(false) != before)
            scene->setKeyState(Qt::Key(key.key()), key->delivered);
    }
    for (auto button = buttons.begin(); button != buttons.end(); ++button) {
        if (button->click) {
            // Both in this update; the scene latches the release.
            handOver(button.key(), true);
            handOver(button.key(), false);
            button->click = false;
            // The scene has last been told the button is up. Clearing the tap as well keeps the
            // click from being delivered a second time; a button pressed again since the click
            // goes on below and is handed over as down.
            button->held.delivered = false;
            button->held.tapped = false;
            if (!button->held.given)
                continue;
        }
        const bool before = button->held.delivered;
        if (button->held.next(true) != before)
            handOver(button.key(), button->held.delivered);
    }
    // Home: the scene resets the view in this update, and the start view is made again
    // before the next, with R as the user holds it.
    if (homeStep == HomeStep::Reset) {
        scene->setKeyState(Qt::Key_R, true);
        homeStep = HomeStep::Move;
    } else if (homeStep == HomeStep::Move) {
        // Reached only if afterUpdate() has not already made the start view, since that sets
        // homeStep back to None.
        makeStartView();
    }
}

bool SceneInput::frameEyes(Eyes* eyes) {
    *eyes = view.eyes();
    return true;
}

// To be called once the scene has updated. The start view comes first, so that the key correction
// is added to it and not wiped out by the reset.
void SceneInput::afterUpdate() {
    if (homeStep == HomeStep::Move)
        makeStartView();
    apply(keyCorrection);
    keyCorrection = ViewMove();
}

// Ends the reset by giving R back the state recorded for the user's key, then moves and turns the
// reset view to the start view.
void SceneInput::makeStartView() {
    scene->setKeyState(Qt::Key_R, keys.value(Qt::Key_R).delivered);
    scene->moveViewPosition(startView[0], startView[1], startView[2]);
    scene->rotateViewDirection(startTurn[0], startTurn[1], startTurn[2]);
    homeStep = HomeStep::None;
}

void SceneInput::setStartView(const float view[3], const float turn[3]) {
    for (int i = 0; i < 3; ++i) {
        startView[i] = view[i];
        startTurn[i] = turn[i];
    }
}

// Only marks the request; the next deliver() presses R for the scene.
void SceneInput::home() {
    homeStep = HomeStep::Reset;
}

void SceneInput::wheel(double steps) {
    apply(nav.wheel(steps));
}

void SceneInput::drag(double dx, double dy, Qt::KeyboardModifiers modifiers) {
    apply(nav.drag(dx, dy, modifiers));
}

// Parts that are all zero are not sent, so a step without a correction makes no call to the scene.
void SceneInput::apply(const ViewMove& move) {
    if (move.move[0] != 0 || move.move[1] != 0 || move.move[2] != 0)
        scene->moveViewPosition(move.move[0], move.move[1], move.move[2]);
    if (move.turn[0] != 0 || move.turn[1] != 0 || move.turn[2] != 0)
        scene->rotateViewDirection(move.turn[0], move.turn[1], move.turn[2]);
}

// Gives the buttons released since the last call and empties the record.
QSet<QString> SceneInput::takeReleases() {
    QSet<QString> released;
    released.swap(releasedButtons);
    return released;
}

// Places the wand at a point in eye coordinates and moves it to the wall that point meets; if it
// meets none, the current wall stays.
void SceneInput::setWandEye(float x, float y, float z) {
    const float point[3] = {x, y, z};
    const int met = view.screenMetBy(point);
    if (met >= 0)
        wall = met;
    placeWand(x, y, z);
}

// The position is in the layout's coordinates and is turned into eye coordinates first.
void SceneInput::setWandTracker(const double position[3]) {
    double eye[3];
    view.layout().toEye(position, eye);
    setWandEye(float(eye[0]), float(eye[1]), float(eye[2]));
}

// Parts without a valid reading are skipped, so the head, wand or buttons keep what they were last
// given.
void SceneInput::applyTracked(const TrackedInput& input, const TrackerBinding& binding) {
    if (input.head.valid) {
        HeadPose pose;
        for (int i = 0; i < 3; ++i)
            pose.position[i] = input.head.position[i];
        for (int i = 0; i < 9; ++i)
            pose.rotation[i] = input.head.rotation[i];
        setHead(pose);
    }
    if (input.wand.valid)
        setWandTracker(input.wand.position);
    if (input.hasButtons)
        for (auto button = binding.buttons.begin(); button != binding.buttons.end(); ++button) {
            // The buttons are bits of an unsigned value; a shift by a number outside 0 to 31 would
            // be undefined.
            if (button.key() < 0 || button.key() >= 32)
                continue;
            const unsigned bit = 1u << button.key();
            const bool held = input.buttons & bit;
            // A change and its undoing since the last reading (a click shorter than the
            // tracker's rate, or a release and a new press) reach the scene as the tap they were.
            if (held && (input.released & bit))
                setButton(button.value(), false);
            else if (!held && (input.pressed & bit))
                setButton(button.value(), true);
            setButton(button.value(), held);
        }
}

// take is asked once per delivery and returns true when it has filled in a reading. An empty
// function means no tracker.
void SceneInput::setTracker(std::function<bool(TrackedInput*)> take,
                            const TrackerBinding& binding) {
    takeTracked = std::move(take);
    trackerBinding = binding;
}

void SceneInput::placeDefaultWand() {
    // In mono the eye sits inside the wand's box at the origin, whose faces are all culled;
    // in stereo each eye would see its side from beside it, across the whole picture.
    if (wandGiven || view.layout().stereo == StereoMode::None || wallPixels.isEmpty())
        return;
    // Worked out again at each delivery until a wand is given, so the default wand follows changes
    // of the surface and the view.
    const QSize pixels = wallPixels[wall];
    const QSize eye = stereoEyeArea(view.layout().stereo, pixels, 0).size();
    float at[3];
    // Pixel positions count from pixel centres: for an eye 800 pixels wide, (800 - 1) / 2 = 399.5,
    // whose centre lies at 400, the middle.
    view.wandForPixel(wall, (eye.width() - 1) / 2.0, (eye.height() - 1) / 2.0, pixels,
                      projection.distance, at);
    for (int i = 0; i < 3; ++i)
        wandAt[i] = at[i];
    scene->setWandPosition(at[0], at[1], at[2]);
}

// The common end of the ways to give a wand position. From here on the default wand is no longer
// placed.
void SceneInput::placeWand(float x, float y, float z) {
    wandGiven = true;
    wandAt[0] = x;
    wandAt[1] = y;
    wandAt[2] = z;
    fromPixel = false;
    scene->setWandPosition(x, y, z);
}

WandProjection SceneInput::wandProjection() const {
    WandProjection wallProjection = projection;
    wallProjection.pixels = wallPixels[wall];
    return wallProjection;
}

// x and y are framebuffer pixels from the top left of the current wall, so setWandWall() has to
// come first when the wall changes.
void SceneInput::setWandPixel(double x, double y) {
    float eye[3];
    projection.pixels = wallPixels[wall];
    QSize surface = wallPixels[wall];
    const QSize shape = designedPixels.value(wall);
    if (!plainWalls && !shape.isEmpty() && shape != surface) {
        // The pixel in the screen's area between the bars, as the screen's own.
        const QRect area = fittedArea(surface, shape);
        // For a screen of 800x600 in a surface of 2000x1200, the area is 1600 wide and starts at
        // 200, so x 1000 becomes (1000 - 200) * 800 / 1600 = 400. A pixel in a bar, such as x 50,
        // is held at the screen's edge.
        x = qBound(0.0, (x - area.x()) * shape.width() / qMax(1, area.width()),
                   shape.width() - 1.0);
        y = qBound(0.0, (y - area.y()) * shape.height() / qMax(1, area.height()),
                   shape.height() - 1.0);
        surface = shape;
    }
    view.wandForPixel(wall, x, y, surface, projection.distance, eye);
    placeWand(eye[0], eye[1], eye[2]);
    // Set after placeWand(), which clears it.
    fromPixel = true;
}

void SceneInput::command(const QString& command_string) {
    sentCommand = command_string;
    scene->processCommand(command_string);
    notify(QStringLiteral("command issued: %1").arg(command_string));
}

namespace {

// The scene's name for a mouse button; an empty string for other buttons, which the event filter
// then ignores.
QString buttonName(Qt::MouseButton button) {
    switch (button) {
    case Qt::LeftButton:
        return QStringLiteral("button3");
    case Qt::RightButton:
        return QStringLiteral("button1");
    case Qt::MiddleButton:
        return QStringLiteral("button2");
    default:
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

// The window is the parent, so this object is deleted with it.
WindowInput::WindowInput(QWindow* window, SceneInput* input, int wall)
    : QObject(window), window(window), input(input), wall(wall) {
    window->installEventFilter(this);
}

void WindowInput::setEnabled(bool on) {
    // Releases what is held before the filter stops passing events on; the later key and button
    // releases would not reach the scene.
    if (enabled && !on)
        releaseAll();
    enabled = on;
}

// Handles the keys for wheel speed and the start view. True means the key is used up, for its
// release as well as its press.
bool WindowInput::navigationKey(int key, bool down) {
    if (key != Qt::Key_Minus && key != Qt::Key_Plus && key != Qt::Key_Equal && key != Qt::Key_Home)
        return false;
    // Only the press acts; the key never reaches the scene.
    if (!down)
        return true;
    if (key == Qt::Key_Home) {
        // The start view, and the speed the run started with.
        input->home();
        input->navigation().resetSpeed();
        const QString line = QStringLiteral("back to the start view; speed %1 units per wheel step")
                                 .arg(input->navigation().speed());
        reportLines({line});
        input->notify(line);
        return true;
    }
    if (key == Qt::Key_Minus)
        input->navigation().halveSpeed();
    else
        input->navigation().doubleSpeed();
    const QString line =
        QStringLiteral("speed %1 units per wheel step").arg(input->navigation().speed());
    reportLines({line});
    input->notify(line);
    return true;
}

// Lets go of what this window has pressed, with the keys timed at the present moment so that the
// time they were held still counts.
void WindowInput::releaseAll() {
    for (int key : qAsConst(heldKeys))
        input->setKeyAt(Qt::Key(key), false, input->clock());
    heldKeys.clear();
    for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
        if (heldButtons & button)
            input->setButton(buttonName(button), false);
    }
    heldButtons = Qt::NoButton;
    input->setModifiers(Qt::NoModifier);
}

// Returning true keeps the event from the window itself.
bool WindowInput::eventFilter(QObject* watched, QEvent* event) {
    if (watched != window)
        return false;
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        auto* keyEvent = static_cast<QKeyEvent*>(event);
        const bool down = event->type() == QEvent::KeyPress;
        // Repeats of a held key would switch the toggles back and forth and change the speed again
        // and again.
        if (keyEvent->isAutoRepeat())
            return true;
        const int key = keyEvent->key();
        // The key taker is asked before the host's own keys, so that typed letters such as S or O
        // do not trigger them.
        if (enabled && input->keyTaker() && input->keyTaker()(key, keyEvent->text(), down)) {
            // Keys held when the search field opens would stay held while it takes the typing.
            if (down && key == Qt::Key_Slash)
                releaseAll();
            return true;
        }
        // This and the shortcuts below come before the enabled check, so they also work while
        // input is disabled. Only presses act; a release passes on but changes nothing for a key
        // the scene never had down.
        if (down && (key == Qt::Key_F12 || key == Qt::Key_S)) {
            emit screenshotRequested();
            return true;
        }
        if (down && key == Qt::Key_W) {
            emit scenarioSaveRequested();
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
        if (navigationKey(key, down))
            return true;
        // A modifier key's own event carries the state from before it; correct for it.
        Qt::KeyboardModifiers modifiers = keyEvent->modifiers() & ~Qt::KeypadModifier;
        if (down)
            modifiers |= modifierOfKey(key);
        else
            modifiers &= ~modifierOfKey(key);
        input->setModifiers(modifiers);
        input->setKeyAt(Qt::Key(key), down, input->clock());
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
        // Events count in logical pixels, the wand in framebuffer pixels: (100, 50) at a ratio of
        // 2 is (200, 100).
        const QPointF pixel = mouseEvent->localPos() * window->devicePixelRatio();
        input->setWandWall(wall);
        input->setWandPixel(pixel.x(), pixel.y());
        // Each move drags by the distance since the last press or move. dragFrom is renewed only
        // after this, otherwise the step would be zero.
        if (event->type() == QEvent::MouseMove && (mouseEvent->buttons() & Qt::MiddleButton)) {
            const QPointF step = pixel - dragFrom;
            input->drag(step.x(), step.y(), mouseEvent->modifiers());
        }
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseMove)
            dragFrom = pixel;
        const QString name = buttonName(mouseEvent->button());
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
    case QEvent::Wheel: {
        if (!enabled)
            return true;
        // One step of a common wheel is 120 eighths of a degree.
        const QPoint delta = static_cast<QWheelEvent*>(event)->angleDelta();
        // The horizontal angle is used when there is no vertical one. An angle of 240 gives 2
        // steps; finer wheels give fractions.
        input->wheel((delta.y() != 0 ? delta.y() : delta.x()) / 120.0);
        return true;
    }
    case QEvent::FocusOut:
    case QEvent::Leave:
        // Keys released while the window has no focus would stay held; with no window
        // manager the keyboard follows the pointer, so leaving the window loses them too.
        if (enabled)
            releaseAll();
        return false;
    case QEvent::Resize:
        // The window's size is in logical pixels, while wall sizes are kept in framebuffer pixels.
        input->setPixelSize(wall, window->size() * window->devicePixelRatio());
        return false;
    case QEvent::Close:
        // The session closes all walls once their rendering threads are stopped.
        emit closeRequested();
        return true;
    default:
        return false;
    }
}
