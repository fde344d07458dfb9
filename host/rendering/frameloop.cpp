// FrameLoop: setting up the contexts, then each frame's pick pass, update, drawing and swap.
#include "rendering/frameloop.h"

#include <QElapsedTimer>
#include <algorithm>

#include "base/report.h"
#include "rendering/contextframe.h"
#include "rendering/renderthread.h"
#include "rendering/renderview.h"
#include "sceneinterface.h"

namespace {
// How often a long wait for a context says that it is still busy.
const int patienceMilliseconds = 5000;
} // namespace

FrameLoop::FrameLoop(SceneInterface* scene, const QVector<ContextFrame*>& contexts, bool threaded)
    : scene(scene), frames(contexts) {
    for (ContextFrame* frame : contexts)
        threads.push_back(std::make_unique<RenderThread>(frame, scene, threaded));
}

FrameLoop::~FrameLoop() {
    stop();
}

bool FrameLoop::start(QString* error) {
    for (auto& thread : threads)
        thread->start();
    // One context at a time: the globe scene's set-up fills data that all contexts share.
    for (auto& thread : threads) {
        thread->post(RenderThread::Initialize);
        if (!await({thread.get()}, Phase::SetUp, error))
            return false;
    }
    return true;
}

void FrameLoop::stop() {
    for (auto& thread : threads)
        thread->stop();
}

bool FrameLoop::await(const QVector<RenderThread*>& waitFor, Phase phase, QString* error) {
    QElapsedTimer waited;
    waited.start();
    qint64 nextReport = patienceMilliseconds;
    QVector<RenderThread*> left = waitFor;
    while (!left.isEmpty()) {
        const int patience = int(qMax<qint64>(0, nextReport - waited.elapsed()));
        const RenderThread::State state = left.first()->wait(patience);
        if (state == RenderThread::State::Failed) {
            *error = left.first()->error();
            return false;
        }
        if (state == RenderThread::State::Done) {
            left.removeFirst();
            continue;
        }
        // Every job ends (a set-up, a frame), so waiting on is safe; only say why it takes long.
        nextReport += patienceMilliseconds;
        const int seconds = int(waited.elapsed() / 1000);
        for (RenderThread* thread : qAsConst(left)) {
            if (thread->wait(0) != RenderThread::State::Busy)
                continue;
            if (phase == Phase::SetUp)
                reportLines({QStringLiteral("still setting up context %1 (%2 s so far)")
                                 .arg(thread->frame()->number())
                                 .arg(seconds)});
            else if (phase == Phase::FirstFrame)
                reportLines({QStringLiteral("still drawing the first frame in context %1 (%2 s so "
                                            "far; display lists are being compiled)")
                                 .arg(thread->frame()->number())
                                 .arg(seconds)});
        }
    }
    return true;
}

bool FrameLoop::step(double delta_time, bool keepImage, int wandContext, QString* error) {
    QElapsedTimer timer;
    timer.start();
    const Phase phase = stepped == 0 ? Phase::FirstFrame : Phase::Frame;
    QVector<RenderThread*> all;
    for (auto& thread : threads)
        all << thread.get();
    // The rendering threads are idle between steps; the next job's hand-over publishes them.
    keeping = keepImage;
    keepImage = keepImage || keepAll;
    deltaOfStep = delta_time;
    wandOfStep = wandContext;
    // A window's size changes between frames, here on the main thread.
    for (ContextFrame* frame : qAsConst(frames))
        frame->setSurface(frame->view()->pixelSize());
    for (FrameListener* listener : listeners) {
        Eyes eyes;
        if (listener->frameEyes(&eyes)) {
            eyesOfStep = eyes;
            for (ContextFrame* frame : qAsConst(frames))
                frame->setEyes(eyesOfStep);
            break;
        }
    }
    if (!layoutScreens.isEmpty()) {
        // The wand's screen is a screen of the layout, drawn here or by another process.
        const int local = contextScreens.indexOf(wandContext);
        frames.first()->setPickScreen(
            local < 0 ? &layoutScreens[qBound(0, wandContext, layoutScreens.size() - 1)] : nullptr);
        wandContext = qMax(local, 0);
    }

    for (FrameListener* listener : listeners)
        listener->beforePick();

    // The pick pass runs on the wand context's own thread, which has that context current,
    // while this thread waits: no context ever changes threads between frames.
    RenderThread* wand = all.value(wandContext, all.first());
    wand->post(RenderThread::Pick);
    if (!await({wand}, phase, error))
        return false;

    for (FrameListener* listener : listeners)
        listener->beforeUpdate();
    scene->updateScene(delta_time);
    for (FrameListener* listener : listeners)
        listener->afterUpdate();

    for (RenderThread* thread : qAsConst(all))
        thread->post(keepImage ? RenderThread::DrawAndKeep : RenderThread::Draw);
    if (!await(all, phase, error))
        return false;
    for (FrameListener* listener : listeners)
        listener->beforeSwap();
    // Every wall shows the new frame at once, after all have drawn it.
    for (RenderThread* thread : qAsConst(all))
        thread->post(RenderThread::Swap);
    if (!await(all, phase, error))
        return false;

    // The first frame compiles display lists; it is reported on its own, not in the rates.
    if (stepped++ > 0) {
        QVector<double> draws;
        for (ContextFrame* frame : qAsConst(frames))
            draws << frame->drawSeconds();
        frameStats.add(timer.nsecsElapsed() / 1e9, draws);
    } else {
        frameStats.start(frames.size());
    }
    return true;
}

void FrameLoop::addListener(FrameListener* listener) {
    listeners.push_back(listener);
}

void FrameLoop::removeListener(FrameListener* listener) {
    listeners.erase(std::remove(listeners.begin(), listeners.end(), listener), listeners.end());
}

void FrameLoop::pictureWritten(const QString& path) {
    for (FrameListener* listener : listeners)
        listener->pictureWritten(path);
}

void FrameLoop::endSession() {
    for (auto listener = listeners.rbegin(); listener != listeners.rend(); ++listener)
        (*listener)->sessionEnds();
    listeners.clear();
}

void FrameLoop::setLayoutScreens(const QVector<int>& screenOfContext,
                                 const QVector<ScreenView>& all) {
    contextScreens = screenOfContext;
    layoutScreens = all;
}

void FrameLoop::setOverlay(const OverlayText& text) {
    overlayText = text;
    // The rendering threads are idle between steps; the next job's hand-over publishes it.
    for (int i = 0; i < frames.size(); ++i)
        frames[i]->setOverlay(overlayContext == -2 || i == overlayContext ? text : OverlayText());
}

void FrameLoop::setLabels(const QVector<OverlayLabel>& labels) {
    labelList = labels;
    for (ContextFrame* frame : qAsConst(frames))
        frame->setLabels(labels);
}

QVector<QImage> FrameLoop::images() const {
    QVector<QImage> result;
    for (ContextFrame* frame : frames)
        result << frame->image();
    return result;
}
