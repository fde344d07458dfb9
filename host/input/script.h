// Script: a file of timed input that replays a whole session, and its player.
#ifndef SCRIPT_H
#define SCRIPT_H

#include <QImage>
#include <QString>
#include <QStringList>
#include <QVector>
#include <Qt>
#include <functional>

class SceneInput;

// One line of a script.
struct ScriptStep {
    enum Kind {
        Frames,
        Key,
        Modifiers,
        Press,
        Release,
        Click,
        Wand,
        WandPixel,
        Command,
        Wall,
        Png,
        Home,
        Wheel,
        Drag,
        Head,
        Overlay,
        HelpPanel,
        Labels,
        Find,
        Quit
    };
    Kind kind = Frames;
    int line = 0;
    QString text; // button name, command string, PNG file name or what to find
    Qt::Key key = Qt::Key_unknown;
    bool state = false; // Key: down; Overlay, HelpPanel, Labels: on
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    double value[3] = {0, 0, 0}; // wand or head position (tracker space), pixel x, y, wheel
                                 // steps or a drag's x, y in pixels
    double turn[3] = {0, 0, 0};  // Head: yaw, pitch and roll in degrees
    int count = 0;               // Frames: how many; Wall: the wall, from 0
    double deltaTime = 0;        // Frames: the time step of each
    bool keepLast = false;       // Frames: a PNG (or the end of the script) follows the last
};

class Script {
  public:
    // Parses script text; deltaTime is the frame time step until a "dt" line sets another,
    // walls the number of walls a "wall" line may name.
    // On failure returns false with "<name>:<line>: <what is wrong>" in *error.
    bool parse(const QString& name, const QByteArray& text, double deltaTime, QString* error,
               int walls = 1);
    bool load(const QString& path, double deltaTime, QString* error, int walls = 1);

    const QVector<ScriptStep>& steps() const { return scriptSteps; }
    const QString& name() const { return scriptName; }

  private:
    QVector<ScriptStep> scriptSteps;
    QString scriptName;
};

// Plays a script: input lines go to the scene at once, frames are handed out one at a time,
// PNG lines write the most recent frame (one file per wall).
class ScriptPlayer {
  public:
    ScriptPlayer(const Script& script, SceneInput* input, const QString& shotsDir);

    enum Result { Frame, End, Quit, Error };
    // Applies the input up to the next frame and returns Frame with its time step and whether
    // its image is needed afterwards; End when no frame is left; Quit at a "quit" line (the
    // session ends, in a window too); Error with *error set.
    Result next(double* deltaTime, bool* keepImage, QString* error);
    // The images of the frame just drawn, one per wall, when next asked to keep them.
    void frameDrawn(const QVector<QImage>& images);
    // The screens' names for the pictures' files (empty: walls, numbered).
    void setScreenNames(const QStringList& names) { screenNames = names; }
    // Called with each picture's path once its files are written.
    void setPictureHook(std::function<void(const QString&)> hook) { pictureHook = std::move(hook); }

  private:
    bool writePng(const ScriptStep& step, QString* error);

    const Script& script;
    SceneInput* input;
    QString shotsDir;
    int position = 0;
    int framesLeft = -1; // of the Frames step at position; -1 before it starts
    QVector<QImage> lastImages;
    std::function<void(const QString&)> pictureHook;
    QStringList screenNames;
};

#endif
