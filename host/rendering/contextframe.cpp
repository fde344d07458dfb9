// ContextFrame: set-up, picking, drawing and swapping in one context.
#include "contextframe.h"

#include <cstdio>

#include "renderview.h"
#include "sceneinterface.h"

ContextFrame::ContextFrame(RenderView* view, const Projection& projection, int number)
    : renderView(view), projection(projection), contextNumber(number) {}

bool ContextFrame::makeCurrent() {
    if (!renderView->makeCurrent())
        return false;
    renderView->setProjection(projection);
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

void ContextFrame::showFirstFrameNotice() {
    if (noticeShown)
        return;
    noticeShown = true;
    if (!overlay.shown || !renderView->isExposed())
        return;
    paintNotice(renderView->pixelSize(), QStringLiteral("drawing the first frame\u2026"));
    renderView->swapBuffers();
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
    showFirstFrameNotice();
    scene->updatePointedScenarioObject();
    return true;
}

bool ContextFrame::draw(SceneInterface* scene, bool keepImage) {
    beginFirstFrame();
    QElapsedTimer timer;
    timer.start();
    if (!makeCurrent())
        return false;
    showFirstFrameNotice();
    scene->drawScene();
    paintOverlay(renderView->pixelSize(), overlay);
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
