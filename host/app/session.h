// Sessions: running the frame loop headless or in a window, with or without a script.
#ifndef SESSION_H
#define SESSION_H

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVector>
#include <functional>
#include <memory>

#include "config/options.h"

class FrameLoop;
class LiveFeed;
class RenderView;
class Script;
class ScriptPlayer;
class SceneInput;
class WindowInput;

// Runs a script (or a number of frames) as fast as it goes and writes the PNG of the last
// frame if asked, one per wall. With clients to take and no --frames, the run waits for the
// first client and, after the script if any, runs until the last client has gone. With a
// duration (seconds, --duration) it runs by the clock instead, at 60 frames a second at most,
// each frame taking the real time since the last. Returns the process's exit status.
int runHeadless(const RunOptions& options, FrameLoop* loop, SceneInput* input,
                const Script* script, LiveFeed* feed = nullptr, double duration = 0);

// Runs frames in shown windows, one per wall, until one is closed: a script first, at its own
// time steps, then the windows' input with the real time between frames.
class WindowSession : public QObject {
    Q_OBJECT

  public:
    WindowSession(const RunOptions& options, FrameLoop* loop, const QVector<RenderView*>& views,
                  SceneInput* input, const Script* script, const QVector<int>& screens = {});
    ~WindowSession() override;
    // Returns the process's exit status once the session ends. The windows stay open until
    // the caller has stopped the rendering threads.
    int run();
    // What W does: writes the scene as a scenario document.
    void setScenarioWriter(std::function<void()> writer) { writeScenario = std::move(writer); }

  private:
    void frame();
    void finish();
    void screenshot();
    void reportRate();

    const RunOptions& options;
    FrameLoop* loop;
    QVector<RenderView*> views;
    QVector<int> screens; // the layout's screen of each view (empty: the view's own index)
    SceneInput* input;
    QVector<WindowInput*> windowInputs;
    std::unique_ptr<ScriptPlayer> player;
    QTimer timer;
    QElapsedTimer sinceLastFrame;
    QElapsedTimer sinceReport;
    bool wantScreenshot = false;
    std::function<void()> writeScenario;
    int status = 0;
};

#endif
