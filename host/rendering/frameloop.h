// FrameLoop: the order of a frame across the walls' rendering threads, and its timing.
#ifndef FRAMELOOP_H
#define FRAMELOOP_H

#include <QImage>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <memory>
#include <vector>

#include "geometry/projection.h"
#include "rendering/framestats.h"
#include "rendering/overlay.h"

class ContextFrame;
class RenderThread;
class SceneInterface;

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

    // Called on this thread right before and right after the scene's update in every step.
    void setUpdateHooks(std::function<void()> before, std::function<void()> after);
    // What every context paints over the following frames.
    void setOverlay(const OverlayText& text);
    // Asked at the start of every step for where the eyes are in that frame.
    void setEyesSource(std::function<Eyes()> source) { eyesSource = std::move(source); }
    // The screens' names for their pictures' files (empty: walls, numbered).
    void setScreenNames(const QStringList& names) { namesOfScreens = names; }
    const QStringList& screenNames() const { return namesOfScreens; }

    // In a cluster run: the layout's screen that each context draws, and every screen of the
    // layout. step()'s wandContext is then a screen of the layout; when another process draws
    // it, the pick pass runs in the first context with that screen's projection.
    void setLayoutScreens(const QVector<int>& screenOfContext, const QVector<ScreenView>& all);
    // Called with the path of each picture that a script writes from the kept images.
    void setPictureHook(std::function<void(const QString&)> hook) { onPicture = std::move(hook); }
    const std::function<void(const QString&)>& pictureHook() const { return onPicture; }
    // Called on this thread at the start of every step, before the pick pass.
    void setBeforePick(std::function<void()> hook) { beforePick = std::move(hook); }
    // Called on this thread once every context has drawn the frame, before any swaps.
    void setBeforeSwap(std::function<void()> hook) { beforeSwap = std::move(hook); }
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
    std::vector<std::unique_ptr<RenderThread>> threads;
    FrameStats frameStats;
    int stepped = 0;
    std::function<void()> beforeUpdate;
    std::function<void()> afterUpdate;
    std::function<Eyes()> eyesSource;
    std::function<void()> beforeSwap;
    std::function<void()> beforePick;
    double deltaOfStep = 0;
    std::function<void(const QString&)> onPicture;
    QVector<int> contextScreens;
    QVector<ScreenView> layoutScreens;
    bool keeping = false;
    bool keepAll = false;
    int wandOfStep = 0;
    Eyes eyesOfStep;
    QStringList namesOfScreens;
};

#endif
