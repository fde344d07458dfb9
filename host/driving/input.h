// Input: routing keys, modifiers, wand buttons, the wand and command strings to the scene,
// from a script or from a window's events.
#ifndef INPUT_H
#define INPUT_H

#include <QObject>
#include <QSet>
#include <QSize>
#include <QString>
#include <QVector>
#include <Qt>

#include "rendering/projection.h"

class OverlayStatus;
class QWindow;
class SceneInterface;

// Input for the scene: keys, modifiers, buttons and command strings as they come, and the
// wand in the viewer's eye coordinates, from a point or from a pixel of the wand's wall.
class SceneInput {
  public:
    // headings: each wall's turn about the vertical axis in degrees (one wall, straight
    // ahead, when empty).
    SceneInput(SceneInterface* scene, const WandProjection& projection,
               const QVector<double>& headings = {});

    void setKey(Qt::Key key, bool down);
    void setModifiers(Qt::KeyboardModifiers modifiers);
    void setButton(const QString& button, bool down);
    void setWandEye(float x, float y, float z);
    // The wand under a pixel of the wand's wall, in the viewer's eye coordinates.
    void setWandPixel(double x, double y);
    void command(const QString& command_string);

    // The wall the wand belongs to, from 0: its pixels place the wand, and the pick pass
    // runs in its context. False when there is no such wall.
    bool setWandWall(int wall);
    int wandWall() const { return wall; }
    int walls() const { return wallHeadings.size(); }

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

    // The overlay's switches, for scripts and windows (none when not set).
    void setOverlayStatus(OverlayStatus* status) { overlay = status; }
    OverlayStatus* overlayStatus() const { return overlay; }

  private:
    SceneInterface* scene;
    WandProjection projection;
    QVector<double> wallHeadings;
    QVector<QSize> wallPixels;
    int wall = 0;
    float wandAt[3] = {0, 0, 0};
    bool fromPixel = false;
    QString sentCommand;
    QSet<QString> heldButtons;
    QSet<QString> releasedButtons;
    OverlayStatus* overlay = nullptr;
};

// Turns a window's key and mouse events into scene input: keys and modifiers as they are,
// the mouse as the wand, the left button as "button3", the right as "button1" (the middle as
// "button2"). The mouse in a wall's window gives the wand to that wall. F12 or S asks for a
// screenshot; O switches the overlay, F1 or H its help panel; Esc and the window's close
// button ask to end the session, which closes every wall's window at once (a window is not
// destroyed while its rendering thread may draw).
class WindowInput : public QObject {
    Q_OBJECT

  public:
    WindowInput(QWindow* window, SceneInput* input, int wall = 0);
    // While disabled (a script is playing) only screenshots and closing are handled.
    void setEnabled(bool enabled);

  signals:
    void screenshotRequested();
    void closeRequested();
    void overlayToggled();
    void helpToggled();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void releaseAll();

    QWindow* window;
    SceneInput* input;
    int wall;
    bool enabled = true;
    QSet<int> heldKeys;
    Qt::MouseButtons heldButtons;
};

#endif
