// Frame loop: the per-context share of a frame (set-up, pick pass, drawing, swap), the frame
// order across the walls' rendering threads, and frame timing.
#ifndef FRAMELOOP_H
#define FRAMELOOP_H

#include <QElapsedTimer>
#include <QImage>
#include <QStringList>
#include <QVector>
#include <memory>

class RenderThread;
class RenderView;
class SceneInterface;

struct Projection {
    double fovy = 45.0;
    double zNear = 0.1;
    double zFar = 20000.0;
    double heading = 0; // the wall's turn about the vertical axis, degrees, positive to the left
};

// The heading of wall (from 0, left to right) of walls with angle degrees between
// neighbours: the middle looks ahead, each wall to the right looks angle further right.
double wallHeading(int wall, int walls, double angle);

// The file name of wall's picture (from 0): path itself for a single wall, else path with
// "-<wall + 1>" before its extension.
QString wallFileName(const QString& path, int wall, int walls);

// One OpenGL context's share of a frame. It touches only its own context and runs on the
// thread that has it current; number counts the contexts from 1.
class ContextFrame {
  public:
    ContextFrame(RenderView* view, const Projection& projection, int number);

    // Makes the context current on the calling thread and sets it up for the scene.
    bool initialize(SceneInterface* scene);
    // The pick pass, before this context's frame: it draws into the back buffer.
    bool pick(SceneInterface* scene);
    // Draws the frame; keepImage keeps a copy of it for image().
    bool draw(SceneInterface* scene, bool keepImage);
    // Shows the drawn frame.
    bool swap();

    QImage image() const { return kept; }
    // The time the last frame's drawing and swap took here, in seconds.
    double drawSeconds() const { return lastDraw; }
    RenderView* view() const { return renderView; }
    int number() const { return contextNumber; }

  private:
    bool makeCurrent();
    void beginFirstFrame();

    RenderView* renderView;
    Projection projection;
    int contextNumber;
    bool started = false;
    bool firstDrawn = false;
    QElapsedTimer firstFrame;
    QImage kept;
    double lastDraw = 0;
};

// Frame counts and times for the reports: frames per second, the time a frame takes, and,
// with several contexts, the time each takes to draw and swap its frame.
class FrameStats {
  public:
    void start(int contexts);
    // One frame done that took busySeconds of work, and drawSeconds in each context.
    void add(double busySeconds, const QVector<double>& drawSeconds);
    int frames() const { return count; }
    double elapsed() const;
    // "N frames in S s: F frames per second, T ms per frame", and with several contexts
    // "drawing and swapping, per frame: context 1 A ms, context 2 B ms, ...".
    QStringList summary() const;
    // The same for the frames since the last call, then starts a new period.
    QStringList takePeriod();

  private:
    QElapsedTimer clock;
    int count = 0;
    double busy = 0;
    QVector<double> draws;
    int periodCount = 0;
    double periodBusy = 0;
    QVector<double> periodDraws;
    qint64 periodStart = 0;
};

// The order of a frame across the walls: the pick pass in the wand's context (on its
// rendering thread, while this thread waits), the scene's update on this thread, then every
// context draws at once, and all swap once all have drawn. Input is given to the scene
// before a step, from this thread.
class FrameLoop {
  public:
    // threads: one rendering thread per context; otherwise every context is drawn in turn
    // on this thread.
    FrameLoop(SceneInterface* scene, const QVector<ContextFrame*>& contexts, bool threads);
    ~FrameLoop();

    // Starts the rendering threads and sets up every context on its own, one after the other
    // (the globe scene loads shared data there). False with *error when a context fails.
    bool start(QString* error);
    // One frame; wandContext (from 0) is the context the wand belongs to. False with *error
    // when a context fails.
    bool step(double delta_time, bool keepImage, int wandContext, QString* error);
    // Ends the rendering threads; the contexts come back to this thread.
    void stop();

    int contexts() const { return frames.size(); }
    // The kept images, one per context.
    QVector<QImage> images() const;
    FrameStats& stats() { return frameStats; }

  private:
    enum class Phase { SetUp, FirstFrame, Frame };
    bool await(const QVector<RenderThread*>& waitFor, Phase phase, QString* error);

    SceneInterface* scene;
    QVector<ContextFrame*> frames;
    std::vector<std::unique_ptr<RenderThread>> threads;
    FrameStats frameStats;
    int stepped = 0;
};

#endif
