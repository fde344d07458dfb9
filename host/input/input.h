// Input: routing keys, modifiers, wand buttons, the wand and command strings to the scene,
// from a script or from a window's events.
#ifndef INPUT_H
#define INPUT_H

#include <QElapsedTimer>
#include <QMap>
#include <QObject>
#include <QPointF>
#include <QSet>
#include <QSize>
#include <QString>
#include <QVector>
#include <Qt>
#include <functional>

#include "config/options.h"
#include "geometry/projection.h"
#include "input/navigation.h"
#include "input/viewer.h"
#include "rendering/framelistener.h"
#include "tracking/trackedinput.h"

class ObjectLabels;
class ObjectSearch;
class OverlayStatus;
class QWindow;
class SceneInterface;

// Input for the scene: keys, modifiers, buttons and command strings, the wand in the
// viewer's eye coordinates, from a point or from a pixel of the wand's wall, and the host's
// own moves of the viewer. Command strings, the wand and the moves go to the scene at once.
// Keys, modifiers and buttons reach the scene in deliver(), before each update, as they are
// held then; but a key, modifier or button pressed and released between two updates (a tap)
// reaches the scene as a press in one update and a release in the next, and so does a
// button released and pressed again. A key released and pressed again stays held. In a
// session it listens to the frame: the viewer's eyes for each frame, afterUpdate() after it.
class SceneInput : public FrameListener {
  public:
    // headings: each wall's turn about the vertical axis in degrees (one wall, straight
    // ahead, when empty).
    SceneInput(SceneInterface* scene, const WandProjection& projection,
               const QVector<double>& headings = {}, double speed = defaultSpeed);

    void setKey(Qt::Key key, bool down);
    // A key pressed or released at a time on the input's clock (seconds; see clock()): the
    // arrow keys then move the viewer by how long they were held, not by the frames they were
    // held in. After the update that a frame's deliver(deltaTime) goes before, the host moves
    // the viewer by the difference, at the scene's own rates (Navigation::keyMove).
    void setKeyAt(Qt::Key key, bool down, double at);
    // The input's clock: the time steps delivered so far, and the real time since the last.
    double clock() const;
    void setModifiers(Qt::KeyboardModifiers modifiers);
    void setButton(const QString& button, bool down);
    // A press and a release in the same update (the scene latches the release).
    void clickButton(const QString& button);
    // The wand in eye coordinates; the screen that the line from the eye through it meets, if
    // any, becomes the wand's wall.
    void setWandEye(float x, float y, float z);
    // The wand at a point of tracker space.
    void setWandTracker(const double position[3]);
    // The wand under a pixel of the wand's wall, in the viewer's eye coordinates: on the line
    // from the eye through that pixel of the wall's screen.
    void setWandPixel(double x, double y);
    // The head's pose in tracker space, for the next frame's projections.
    void setHead(const HeadPose& pose) { view.setHead(pose); }
    // A tracker's reading, for the next update: its valid head pose becomes the head's, its
    // valid wand the wand (tracker space into eye coordinates), and its buttons, when it has
    // them, the held state of the scene's buttons that binding names for them.
    void applyTracked(const TrackedInput& input, const TrackerBinding& binding);
    // A tracker whose newest reading, when take gives one, is applied at the start of every
    // deliver(), so that the pick pass and the update that follow see it.
    void setTracker(std::function<bool(TrackedInput*)> take, const TrackerBinding& binding);
    // The screens and the head, replacing the walls given at construction; walls says that
    // the screens are the walls of --contexts (which follow their windows' aspects).
    void setViewer(const Viewer& viewer, bool walls);
    const Viewer& viewer() const { return view; }
    void command(const QString& command_string);

    // Hands the keys, modifiers and buttons to the scene, taps spread over two updates;
    // called before every update.
    void deliver();
    // The same before an update of deltaTime seconds, which the input's clock advances by.
    void deliver(double deltaTime);
    // Called after an update, before its frame is drawn: after the reset of home(), the start
    // view is made at once, so no frame shows the origin (without this call, the next
    // deliver() makes it).
    void afterUpdate() override;
    // The viewer's eyes, for the frame about to be drawn.
    bool frameEyes(Eyes* eyes) override;

    // The start view that home() returns to: a move from the origin, then a turn.
    void setStartView(const float view[3], const float turn[3]);
    // Moves the viewer to the start view: the reset key R is held for the next update, and
    // before the one after, the start view's move and turn are made again.
    void home();
    // The wheel turned by steps (positive: away from the user, forward), and a middle-button
    // drag by pixels; both move the viewer at once, at the navigation's speed.
    void wheel(double steps);
    void drag(double dx, double dy, Qt::KeyboardModifiers modifiers);
    Navigation& navigation() { return nav; }
    // The modifiers last given (delivered or not).
    Qt::KeyboardModifiers modifiers() const;

    // The wall the wand belongs to, from 0: its pixels place the wand, and the pick pass
    // runs in its context. False when there is no such wall.
    bool setWandWall(int wall);
    int wandWall() const { return wall; }
    int walls() const { return wallHeadings.size(); }

    // A wall's framebuffer size: a wall of --contexts is made anew at its aspect, a screen
    // of a layout keeps its own, with black bars (pixels in them point at its nearest edge).
    void setPixelSize(int wall, const QSize& pixels);

    // What the host last handed the scene: the wand, whether a pixel placed it, and the
    // command string.
    const float* wand() const { return wandAt; }
    bool wandFromPixel() const { return fromPixel; }
    const QString& lastCommand() const { return sentCommand; }
    // The buttons released after a press since the last call, as the scene latches them.
    QSet<QString> takeReleases();
    // The wand wall's projection and its heading.
    WandProjection wandProjection() const;
    double wandHeading() const { return wallHeadings[wall]; }
    // The wand wall's picture as the pick pass sees it: its screen from the point between
    // the eyes, in the left eye's part of the screen's area.
    ScreenPicture wandPicture() const;

    // Where the host's short notices go (the overlay's notice lines; none when not set).
    void setNotices(std::function<void(const QString&)> notify) { notices = std::move(notify); }
    void notify(const QString& line) const {
        if (notices)
            notices(line);
    }

    // The overlay's switches, for scripts and windows (none when not set).
    void setOverlayStatus(OverlayStatus* status) { overlay = status; }
    OverlayStatus* overlayStatus() const { return overlay; }
    // The objects' labels and the search for an object (none when not set).
    void setObjectLabels(ObjectLabels* labels) { objectLabelList = labels; }
    ObjectLabels* objectLabels() const { return objectLabelList; }
    void setObjectSearch(ObjectSearch* search) { objectSearcher = search; }
    ObjectSearch* objectSearch() const { return objectSearcher; }
    // What the run's own features take of a window's keys (the search field, the labels'
    // switch), asked before the keys go anywhere else: true when it took the key.
    using KeyTaker = std::function<bool(int key, const QString& text, bool down)>;
    void setKeyTaker(KeyTaker taker) { takeKey = std::move(taker); }
    const KeyTaker& keyTaker() const { return takeKey; }

  private:
    // A held state between the host and the scene: the state last given, the one the scene
    // has, and whether the given one went away from the scene's and back since the last
    // update (a tap).
    struct HeldState {
        bool given = false;
        bool delivered = false;
        bool tapped = false;
        void set(bool down);
        // The state for the next update: a tap away from the scene's state comes first, a
        // release between two updates only where releases count; otherwise the state given.
        bool next(bool releasesCount);
    };
    struct ButtonState {
        HeldState held;
        bool click = false;
    };
    enum class HomeStep { None, Reset, Move };
    void apply(const ViewMove& move);
    // The start view's move and turn after the reset of home(), with R as the user holds it.
    void makeStartView();
    // Hands a button's state to the scene, noting presses and releases for takeReleases().
    void handOver(const QString& button, bool down);
    void placeWand(float x, float y, float z);
    // Until a wand is given, a stereo run's wand stands where the mouse would put it in the
    // middle of the wand's wall, in front of the point between the eyes.
    void placeDefaultWand();

    SceneInterface* scene;
    WandProjection projection;
    QVector<double> wallHeadings;
    Viewer view;
    bool plainWalls = true;
    QVector<QSize> wallPixels;
    QVector<QSize> designedPixels; // the sizes that a layout's screens were made for
    int wall = 0;
    Navigation nav;
    QMap<int, HeldState> keys;
    QMap<QString, ButtonState> buttons;
    QMap<int, HeldState> modifierFlags; // by flag
    Qt::KeyboardModifiers deliveredModifiers = Qt::NoModifier;
    float startView[3] = {0, 0, 0};
    float startTurn[3] = {0, 0, 0};
    HomeStep homeStep = HomeStep::None;
    float wandAt[3] = {0, 0, 0};
    bool fromPixel = false;
    bool wandGiven = false;
    QString sentCommand;
    QSet<QString> heldButtons;
    QSet<QString> releasedButtons;
    OverlayStatus* overlay = nullptr;
    ObjectLabels* objectLabelList = nullptr;
    ObjectSearch* objectSearcher = nullptr;
    KeyTaker takeKey;
    std::function<void(const QString&)> notices;
    // A key given with times: whether it is down, since when in the current time step, and
    // how long it was held before in it.
    struct TimedKey {
        bool down = false;
        double since = 0;
        double held = 0;
    };
    QMap<int, TimedKey> timedKeys;
    double stepsSoFar = 0;      // the clock at the last deliver(deltaTime)
    QElapsedTimer sinceDeliver; // real time since then
    ViewMove keyCorrection;     // made after the update
    std::function<bool(TrackedInput*)> takeTracked;
    QElapsedTimer sinceReading; // the tracker's last reading
    bool trackerLost = false;
    TrackerBinding trackerBinding;
};

// Turns a window's key and mouse events into scene input: keys and modifiers as they are,
// the mouse as the wand, the left button as "button3", the right as "button1" (the middle as
// "button2"). The mouse in a wall's window gives the wand to that wall. The wheel and drags
// with the middle button move the viewer; minus halves and plus (or =) doubles their speed,
// Home returns to the start view. F12 or S asks for a screenshot; O switches the overlay, F1
// or H its help panel; Esc and the window's close button ask to end the session, which closes
// every wall's window at once (a window is not destroyed while its rendering thread may draw).
class WindowInput : public QObject {
    Q_OBJECT

  public:
    WindowInput(QWindow* window, SceneInput* input, int wall = 0);
    // While disabled (a script is playing) only screenshots and closing are handled.
    void setEnabled(bool enabled);

  signals:
    void screenshotRequested();
    // W: the scene written as a scenario document.
    void scenarioSaveRequested();
    void closeRequested();
    void overlayToggled();
    void helpToggled();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void releaseAll();
    // The host's own keys: navigation speed and home, which act when pressed. True when the
    // key is one of them.
    bool navigationKey(int key, bool down);

    QWindow* window;
    SceneInput* input;
    int wall;
    bool enabled = true;
    QSet<int> heldKeys;
    Qt::MouseButtons heldButtons;
    QPointF dragFrom; // the last pixel of a middle-button drag
};

#endif
