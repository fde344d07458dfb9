// Input: routing keys, modifiers, wand buttons, the wand and command strings to the scene,
// from a script or from a window's events.
#ifndef INPUT_H
#define INPUT_H

#include <QObject>
#include <QSet>
#include <QSize>
#include <QString>
#include <Qt>

class QWindow;
class SceneInterface;

// Where a window pixel puts the wand: the point under the pixel's centre at a fixed distance
// in front of the eye, under the host's symmetric perspective projection.
struct WandProjection {
    double fovy = 45.0;     // vertical field of view, degrees
    double distance = 2.0;  // in front of the eye, along -z
    QSize pixels{800, 600}; // framebuffer size

    // x and y are framebuffer pixels from the top left corner.
    void eyeForPixel(double x, double y, float eye[3]) const;
};

class SceneInput {
  public:
    SceneInput(SceneInterface* scene, const WandProjection& projection);

    void setKey(Qt::Key key, bool down);
    void setModifiers(Qt::KeyboardModifiers modifiers);
    void setButton(const QString& button, bool down);
    void setWandEye(float x, float y, float z);
    void setWandPixel(double x, double y);
    void command(const QString& command_string);

    void setPixelSize(const QSize& pixels) { projection.pixels = pixels; }

  private:
    SceneInterface* scene;
    WandProjection projection;
};

// Turns a window's key and mouse events into scene input: keys and modifiers as they are,
// the mouse as the wand, the left button as "button3", the right as "button1" (the middle as
// "button2"). F12 or S asks for a screenshot, Esc closes the window.
class WindowInput : public QObject {
    Q_OBJECT

  public:
    WindowInput(QWindow* window, SceneInput* input);
    // While disabled (a script is playing) only screenshots and closing are handled.
    void setEnabled(bool enabled);

  signals:
    void screenshotRequested();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void releaseAll();

    QWindow* window;
    SceneInput* input;
    bool enabled = true;
    QSet<int> heldKeys;
    Qt::MouseButtons heldButtons;
};

#endif
