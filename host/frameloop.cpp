// Frame loop: set-up, picking and drawing per context, the frame order and frame timing.
#include "frameloop.h"

#include <QFileInfo>
#include <cstdio>

#include "renderthread.h"
#include "renderview.h"
#include "sceneinterface.h"

namespace {
// How often a long wait for a context says that it is still busy.
const int patienceMilliseconds = 5000;
} // namespace

double wallHeading(int wall, int walls, double angle) {
    return ((walls - 1) / 2.0 - wall) * angle;
}

QString wallFileName(const QString& path, int wall, int walls) {
    if (walls <= 1)
        return path;
    const QFileInfo info(path);
    const QString suffix = info.suffix();
    const QString tag = QStringLiteral("-%1").arg(wall + 1);
    if (suffix.isEmpty())
        return path + tag;
    return path.left(path.size() - suffix.size() - 1) + tag + "." + suffix;
}

ContextFrame::ContextFrame(RenderView* view, const Projection& projection, int number)
    : renderView(view), projection(projection), contextNumber(number) {}

bool ContextFrame::makeCurrent() {
    if (!renderView->makeCurrent())
        return false;
    renderView->setProjection(projection.fovy, projection.zNear, projection.zFar,
                              projection.heading);
    return true;
}

void ContextFrame::beginFirstFrame() {
    if (started)
        return;
    started = true;
    // The first frame compiles display lists (the cube, the terrain, the globe's large
    // mesh), which can take a long while: say so before, and how long it took after.
    std::printf("stagehost: drawing the first frame in context %d (display lists are "
                "compiled now; a large terrain or the globe can take a while)\n",
                contextNumber);
    std::fflush(stdout);
    firstFrame.start();
}

bool ContextFrame::initialize(SceneInterface* scene) {
    if (!makeCurrent())
        return false;
    scene->initializeScene();
    return true;
}

bool ContextFrame::pick(SceneInterface* scene) {
    beginFirstFrame();
    if (!makeCurrent())
        return false;
    scene->updatePointedScenarioObject();
    return true;
}

bool ContextFrame::draw(SceneInterface* scene, bool keepImage) {
    beginFirstFrame();
    QElapsedTimer timer;
    timer.start();
    if (!makeCurrent())
        return false;
    scene->drawScene();
    if (keepImage)
        kept = renderView->grabBackBuffer();
    lastDraw = timer.nsecsElapsed() / 1e9;
    if (!firstDrawn) {
        firstDrawn = true;
        std::printf("stagehost: first frame in context %d drawn in %.2f s\n", contextNumber,
                    firstFrame.elapsed() / 1000.0);
        std::fflush(stdout);
    }
    return true;
}

bool ContextFrame::swap() {
    QElapsedTimer timer;
    timer.start();
    if (!renderView->makeCurrent())
        return false;
    // The swap waits for the drawing to be done, so it counts to the context's frame time.
    renderView->swapBuffers();
    lastDraw += timer.nsecsElapsed() / 1e9;
    return true;
}

void FrameStats::start(int contexts) {
    clock.start();
    count = 0;
    busy = 0;
    draws.fill(0, contexts);
    periodCount = 0;
    periodBusy = 0;
    periodDraws.fill(0, contexts);
    periodStart = 0;
}

void FrameStats::add(double busySeconds, const QVector<double>& drawSeconds) {
    if (!clock.isValid())
        start(drawSeconds.size());
    ++count;
    busy += busySeconds;
    ++periodCount;
    periodBusy += busySeconds;
    for (int i = 0; i < drawSeconds.size() && i < draws.size(); ++i) {
        draws[i] += drawSeconds[i];
        periodDraws[i] += drawSeconds[i];
    }
}

double FrameStats::elapsed() const {
    return clock.isValid() ? clock.nsecsElapsed() / 1e9 : 0;
}

namespace {
QStringList describe(int frames, double seconds, double busy, const QVector<double>& draws) {
    const double fps = seconds > 0 ? frames / seconds : 0;
    const double ms = frames > 0 ? busy * 1000.0 / frames : 0;
    QStringList lines{QStringLiteral("%1 frames in %2 s: %3 frames per second, %4 ms per frame")
                          .arg(frames)
                          .arg(seconds, 0, 'f', 2)
                          .arg(fps, 0, 'f', 1)
                          .arg(ms, 0, 'f', 2)};
    if (draws.size() > 1) {
        QStringList parts;
        for (int i = 0; i < draws.size(); ++i)
            parts << QStringLiteral("context %1 %2 ms")
                         .arg(i + 1)
                         .arg(frames > 0 ? draws[i] * 1000.0 / frames : 0, 0, 'f', 2);
        lines << QStringLiteral("drawing and swapping, per frame: ") + parts.join(", ");
    }
    return lines;
}
} // namespace

QStringList FrameStats::summary() const {
    return describe(count, elapsed(), busy, draws);
}

QStringList FrameStats::takePeriod() {
    const qint64 now = clock.isValid() ? clock.nsecsElapsed() : 0;
    const QStringList lines =
        describe(periodCount, (now - periodStart) / 1e9, periodBusy, periodDraws);
    periodStart = now;
    periodCount = 0;
    periodBusy = 0;
    periodDraws.fill(0);
    return lines;
}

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
                std::printf("stagehost: still setting up context %d (%d s so far)\n",
                            thread->frame()->number(), seconds);
            else if (phase == Phase::FirstFrame)
                std::printf("stagehost: still drawing the first frame in context %d (%d s so "
                            "far; display lists are being compiled)\n",
                            thread->frame()->number(), seconds);
        }
        std::fflush(stdout);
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

    // The pick pass runs on the wand context's own thread, which has that context current,
    // while this thread waits: no context ever changes threads between frames.
    RenderThread* wand = all.value(wandContext, all.first());
    wand->post(RenderThread::Pick);
    if (!await({wand}, phase, error))
        return false;

    scene->updateScene(delta_time);

    for (RenderThread* thread : qAsConst(all))
        thread->post(keepImage ? RenderThread::DrawAndKeep : RenderThread::Draw);
    if (!await(all, phase, error))
        return false;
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

QVector<QImage> FrameLoop::images() const {
    QVector<QImage> result;
    for (ContextFrame* frame : frames)
        result << frame->image();
    return result;
}
