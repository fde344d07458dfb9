// Frame loop: picking and drawing per context, the frame order and frame timing.
#include "frameloop.h"

#include <cstdio>

#include "renderview.h"
#include "sceneinterface.h"

ContextFrame::ContextFrame(RenderView* view, const Projection& projection, int number)
    : renderView(view), projection(projection), number(number) {}

void ContextFrame::makeCurrent() {
    renderView->makeCurrent();
    renderView->setProjection(projection.fovy, projection.zNear, projection.zFar);
}

void ContextFrame::beginFirstFrame() {
    if (started)
        return;
    started = true;
    // The first frame compiles display lists (the cube, the terrain, the globe's large
    // mesh), which can take a long while: say so before, and how long it took after.
    std::printf("stagehost: drawing the first frame in context %d (display lists are "
                "compiled now; a large terrain or the globe can take a while)\n",
                number);
    std::fflush(stdout);
    firstFrame.start();
}

void ContextFrame::pick(SceneInterface* scene) {
    beginFirstFrame();
    makeCurrent();
    scene->updatePointedScenarioObject();
}

void ContextFrame::draw(SceneInterface* scene, bool keepImage) {
    beginFirstFrame();
    makeCurrent();
    scene->drawScene();
    if (keepImage)
        kept = renderView->grabBackBuffer();
    renderView->swapBuffers();
    if (!firstDrawn) {
        firstDrawn = true;
        std::printf("stagehost: first frame in context %d drawn in %.2f s\n", number,
                    firstFrame.elapsed() / 1000.0);
        std::fflush(stdout);
    }
}

void FrameStats::start() {
    clock.start();
    count = 0;
    busy = 0;
    periodCount = 0;
    periodBusy = 0;
    periodStart = 0;
}

void FrameStats::add(double busySeconds) {
    if (!clock.isValid())
        start();
    ++count;
    busy += busySeconds;
    ++periodCount;
    periodBusy += busySeconds;
}

double FrameStats::elapsed() const {
    return clock.isValid() ? clock.nsecsElapsed() / 1e9 : 0;
}

namespace {
QString describe(int frames, double seconds, double busy) {
    const double fps = seconds > 0 ? frames / seconds : 0;
    const double ms = frames > 0 ? busy * 1000.0 / frames : 0;
    return QStringLiteral("%1 frames in %2 s: %3 frames per second, %4 ms per frame")
        .arg(frames)
        .arg(seconds, 0, 'f', 2)
        .arg(fps, 0, 'f', 1)
        .arg(ms, 0, 'f', 2);
}
} // namespace

QString FrameStats::summary() const {
    return describe(count, elapsed(), busy);
}

QString FrameStats::takePeriod() {
    const qint64 now = clock.isValid() ? clock.nsecsElapsed() : 0;
    const QString text = describe(periodCount, (now - periodStart) / 1e9, periodBusy);
    periodStart = now;
    periodCount = 0;
    periodBusy = 0;
    return text;
}

FrameLoop::FrameLoop(SceneInterface* scene, const QVector<ContextFrame*>& contexts)
    : scene(scene), contexts(contexts) {}

void FrameLoop::step(double delta_time, bool keepImage) {
    QElapsedTimer timer;
    timer.start();
    contexts.first()->pick(scene);
    scene->updateScene(delta_time);
    for (ContextFrame* context : qAsConst(contexts))
        context->draw(scene, keepImage);
    // The first frame compiles display lists; it is reported on its own, not in the rates.
    if (stepped++ > 0)
        frameStats.add(timer.nsecsElapsed() / 1e9);
    else
        frameStats.start();
}

QImage FrameLoop::image() const {
    return contexts.first()->image();
}
