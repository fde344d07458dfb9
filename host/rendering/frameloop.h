// FrameLoop: the order of a frame across the walls' rendering threads, and its timing.
#ifndef FRAMELOOP_H
#define FRAMELOOP_H

#include <QImage>
#include <QString>
#include <QStringList>
#include <QVector>
#include <memory>
#include <vector>

#include "geometry/projection.h"
#include "rendering/framelistener.h"
#include "rendering/framestats.h"
#include "rendering/overlay.h"

class ContextFrame;
class RenderThread;
class SceneInterface;

// The order of a frame across the walls: the pick pass in the wand's context (on its
// rendering thread, while this thread waits), the scene's update on this thread, then every
// context draws at once, and all swap once all have drawn. Input is given to the scene
// before a step, from this thread. The run's features take part through their listeners'
// hooks (rendering/framelistener.h).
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

    // Listeners hear every step's hooks, in the order they were added; the loop does not own
    // them, and each must stay until it is removed or the session has ended.
    void addListener(FrameListener* listener);
    void removeListener(FrameListener* listener);
    // A picture has been written from the kept images: every listener hears it.
    void pictureWritten(const QString& path);
    // After the session's last frame: every listener's sessionEnds, the last added first;
    // then the loop forgets them all.
    void endSession();
    // What the overlay's context paints over the following frames; the others paint none.
    void setOverlay(const OverlayText& text);
    const OverlayText& overlay() const { return overlayText; }
    // The objects' labels for every context's following frames.
    void setLabels(const QVector<OverlayLabel>& labels);
    // The context that paints the overlay (an index into the contexts), or -1: none of this
    // process's. Every context paints it until this is set.
    void setOverlayContext(int context) { overlayContext = context; }
    const QVector<OverlayLabel>& labels() const { return labelList; }
    // The screens' names for their pictures' files (empty: walls, numbered).
    void setScreenNames(const QStringList& names) { namesOfScreens = names; }
    const QStringList& screenNames() const { return namesOfScreens; }

    // In a cluster run: the layout's screen that each context draws, and every screen of the
    // layout. step()'s wandContext is then a screen of the layout; when another process draws
    // it, the pick pass runs in the first context with that screen's projection.
    void setLayoutScreens(const QVector<int>& screenOfContext, const QVector<ScreenView>& all);
    // Every frame keeps its images (for a video), besides those a step is asked to keep.
    void setKeepEveryFrame(bool keep) { keepAll = keep; }
    // Whether the step under way keeps its images, its time step, the wand's context (or
    // screen) it was given, and the eyes it draws from.
    bool keepingImages() const { return keeping; }
    double stepDeltaTime() const { return deltaOfStep; }
    int stepWand() const { return wandOfStep; }
    const Eyes& stepEyes() const { return eyesOfStep; }

    int contexts() const { return frames.size(); }
    // The kept images, one per context.
    QVector<QImage> images() const;
    FrameStats& stats() { return frameStats; }

  private:
    enum class Phase { SetUp, FirstFrame, Frame };
    bool await(const QVector<RenderThread*>& waitFor, Phase phase, QString* error);

    SceneInterface* scene;
    QVector<ContextFrame*> frames;
    int overlayContext = -2; // -2: every context
    std::vector<std::unique_ptr<RenderThread>> threads;
    FrameStats frameStats;
    int stepped = 0;
    std::vector<FrameListener*> listeners;
    double deltaOfStep = 0;
    QVector<int> contextScreens;
    QVector<ScreenView> layoutScreens;
    bool keeping = false;
    bool keepAll = false;
    OverlayText overlayText;
    QVector<OverlayLabel> labelList;
    int wandOfStep = 0;
    Eyes eyesOfStep;
    QStringList namesOfScreens;
};

#endif
