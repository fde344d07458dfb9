// ReplayWindow: a replay in shown windows, at the recorded pace, with its controls and time bar.
#ifndef REPLAYWINDOW_H
#define REPLAYWINDOW_H

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <QVector>
#include <functional>

#include "rendering/overlay.h"

class RenderView;
class Replay;

// Plays the recording's frames as their time steps add up against the real time, times the
// speed. Space pauses and resumes, Right steps a frame (and pauses), - and + halve and double
// the speed, 1 to 9 jump to that tenth of the recording, Left back by 5 s, Home to the start,
// End to the last frame; O switches the overlay, Esc or closing a window ends, saying where
// the replay was left. A jump back starts the replay again through restart, from a new scene,
// and plays up to the time as fast as the frames draw. The overlay
// shows the recorded one with a time bar under it: where the replay is and how long the recording
// runs.
class ReplayWindow : public QObject {
    Q_OBJECT

  public:
    // restart: the replay from its first frame, on a new scene, or nullptr when that fails
    // (it has said why); without one, jumps go ahead only.
    ReplayWindow(Replay* replay, const QVector<RenderView*>& views, int frames, double seconds,
                 std::function<Replay*()> restart = {});
    // Returns the exit status once a window is closed.
    int run();

    // The time bar's line for a replay at time of seconds, paused or at a speed.
    static QString timeBar(double time, double seconds, bool paused, double speed);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void tick();
    void follow(Replay* replay);
    // Jumps to a time of the recording, back through a restart.
    void jump(double time);
    void finish();
    // Plays one frame; false at the end or after a failure.
    bool playFrame();

    Replay* replay;
    std::function<Replay*()> restart;
    QVector<RenderView*> views;
    int frames;
    double seconds;
    QTimer timer;
    QElapsedTimer sinceTick;
    double clock = 0; // the recorded time the windows should show
    double speed = 1;
    bool paused = false;
    int steps = 0; // frames to step, asked for by Right
    double jumpTo = -1;
    bool ended = false;
    bool overlayShown = true;
    int status = 0;
};

#endif
