// ReplayWindow: a replay in shown windows, at the recorded pace, with its controls and time bar.
#ifndef REPLAYWINDOW_H
#define REPLAYWINDOW_H

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <QVector>

#include "rendering/overlay.h"

class FrameLoop;
class RenderView;
class Replay;

// Plays the recording's frames as their time steps add up against the real time, times the
// speed. Space pauses and resumes, Right steps a frame (and pauses), - and + halve and double
// the speed, 1 to 9 jump ahead to that tenth of the recording, End to its last frame; O
// switches the overlay, Esc or closing a window ends, saying where the replay was left. The overlay
// shows the recorded one with a time bar under it: where the replay is and how long the recording
// runs.
class ReplayWindow : public QObject {
    Q_OBJECT

  public:
    ReplayWindow(Replay* replay, FrameLoop* loop, const QVector<RenderView*>& views, int frames,
                 double seconds);
    // Returns the exit status once a window is closed.
    int run();

    // The time bar's line for a replay at time of seconds, paused or at a speed.
    static QString timeBar(double time, double seconds, bool paused, double speed);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void tick();
    void finish();
    // Plays one frame; false at the end or after a failure.
    bool playFrame();

    Replay* replay;
    FrameLoop* loop;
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
