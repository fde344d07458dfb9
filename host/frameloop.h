// Frame loop: the per-context share of a frame (pick pass, drawing), the frame order across
// contexts, and frame timing.
#ifndef FRAMELOOP_H
#define FRAMELOOP_H

#include <QElapsedTimer>
#include <QImage>
#include <QVector>

class RenderView;
class SceneInterface;

struct Projection {
    double fovy = 45.0;
    double zNear = 0.1;
    double zFar = 20000.0;
};

// One OpenGL context's share of a frame. It touches only its own context, so a host with
// several contexts keeps one per context (and may run each on its own thread).
class ContextFrame {
  public:
    ContextFrame(RenderView* view, const Projection& projection, int number);

    // The pick pass, before this context's frame: it draws into the back buffer.
    void pick(SceneInterface* scene);
    // Draws the frame and shows it; keepImage keeps a copy of it for image().
    void draw(SceneInterface* scene, bool keepImage);
    QImage image() const { return kept; }
    RenderView* view() const { return renderView; }

  private:
    void makeCurrent();
    void beginFirstFrame();

    RenderView* renderView;
    Projection projection;
    int number;
    bool started = false;
    bool firstDrawn = false;
    QElapsedTimer firstFrame;
    QImage kept;
};

// Frame counts and times for the reports: frames per second and the time a frame takes.
class FrameStats {
  public:
    void start();
    // One frame done that took busySeconds of work.
    void add(double busySeconds);
    int frames() const { return count; }
    double elapsed() const;
    // "N frames in S s: F frames per second, T ms per frame".
    QString summary() const;
    // The same for the frames since the last call, then starts a new period.
    QString takePeriod();

  private:
    QElapsedTimer clock;
    int count = 0;
    double busy = 0;
    int periodCount = 0;
    double periodBusy = 0;
    qint64 periodStart = 0;
};

// The order of a frame: the first context's pick pass, the scene's update, then every
// context's drawing. Input is given to the scene before a step.
class FrameLoop {
  public:
    FrameLoop(SceneInterface* scene, const QVector<ContextFrame*>& contexts);

    void step(double delta_time, bool keepImage = false);
    // The kept image of the first context.
    QImage image() const;
    FrameStats& stats() { return frameStats; }

  private:
    SceneInterface* scene;
    QVector<ContextFrame*> contexts;
    FrameStats frameStats;
    int stepped = 0;
};

#endif
