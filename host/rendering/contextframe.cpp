// ContextFrame: set-up, picking, drawing and swapping in one context.
#include "rendering/contextframe.h"

#include <GL/gl.h>

#include "base/report.h"
#include "rendering/renderview.h"
#include "sceneinterface.h"

ContextFrame::ContextFrame(RenderView* view, const ScreenView& screen, int number)
    : renderView(view), screenView(screen), contextNumber(number) {}

namespace {
ScreenView wallView(const RenderView* view, const Projection& projection) {
    const QSize pixels = view->pixelSize();
    ScreenView screen;
    screen.corners = wallCorners(projection.fovy, double(pixels.width()) / qMax(1, pixels.height()),
                                 projection.heading);
    screen.zNear = projection.zNear;
    screen.zFar = projection.zFar;
    return screen;
}
} // namespace

ContextFrame::ContextFrame(RenderView* view, const Projection& projection, int number)
    : ContextFrame(view, wallView(view, projection), number) {}

bool ContextFrame::makeCurrent() {
    return renderView->makeCurrent();
}

void ContextFrame::loadEye(const double eye[3], const QRect& area) {
    double matrix[16];
    offAxisMatrix(screenView.corners, eye, screenView.zNear, screenView.zFar, matrix);
    renderView->loadProjection(matrix, area);
}

void ContextFrame::drawEye(SceneInterface* scene, const double eye[3], const QRect& area) {
    loadEye(eye, area);
    scene->drawScene();
    if (labels.isEmpty())
        return;
    double matrix[16];
    offAxisMatrix(screenView.corners, eye, screenView.zNear, screenView.zFar, matrix);
    paintLabels(labels, matrix, eye, area, &labelImages);
}

void ContextFrame::drawEyes(SceneInterface* scene) {
    const QSize surface = renderView->pixelSize();
    const StereoMode mode = screenView.stereo;
    if (mode == StereoMode::None) {
        drawEye(scene, eyes.centre, QRect(QPoint(0, 0), surface));
        return;
    }
    const bool halves = mode == StereoMode::SideBySide || mode == StereoMode::TopBottom;
    for (int eye = 0; eye < 2; ++eye) {
        const QRect area = stereoEyeArea(mode, surface, eye);
        if (halves) {
            // The scene clears the buffers: only its own half.
            glEnable(GL_SCISSOR_TEST);
            glScissor(area.x(), area.y(), area.width(), area.height());
        } else if (mode == StereoMode::Anaglyph) {
            // The clear takes only the eye's channels too; the depth buffer is cleared anew.
            if (eye == 0)
                glColorMask(GL_TRUE, GL_FALSE, GL_FALSE, GL_TRUE);
            else
                glColorMask(GL_FALSE, GL_TRUE, GL_TRUE, GL_TRUE);
        } else if (mode == StereoMode::Quad) {
            glDrawBuffer(eye == 0 ? GL_BACK_LEFT : GL_BACK_RIGHT);
        }
        drawEye(scene, eye == 0 ? eyes.left : eyes.right, area);
    }
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDrawBuffer(GL_BACK);
    glViewport(0, 0, surface.width(), surface.height());
}

void ContextFrame::beginFirstFrame() {
    if (started)
        return;
    started = true;
    // The first frame compiles display lists (the cube, the terrain, the globe's large
    // mesh), which can take a long while: say so before, and how long it took after.
    reportLines({QStringLiteral("drawing the first frame in context %1 (display lists are "
                                "compiled now; a large terrain or the globe can take a while)")
                     .arg(contextNumber)});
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
    loadEye(eyes.centre, QRect(QPoint(0, 0), renderView->pixelSize()));
    scene->initializeScene();
    return true;
}

void ContextFrame::setPickScreen(const ScreenView* screen) {
    pickElsewhere = screen != nullptr;
    if (screen)
        pickView = *screen;
}

bool ContextFrame::pick(SceneInterface* scene) {
    beginFirstFrame();
    if (!makeCurrent())
        return false;
    showFirstFrameNotice();
    // From the point between the eyes, in the area of the left eye's picture.
    const QRect area = stereoEyeArea(screenView.stereo, renderView->pixelSize(), 0);
    if (pickElsewhere) {
        double matrix[16];
        offAxisMatrix(pickView.corners, eyes.centre, pickView.zNear, pickView.zFar, matrix);
        renderView->loadProjection(matrix, area);
    } else {
        loadEye(eyes.centre, area);
    }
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
    drawEyes(scene);
    paintOverlay(renderView->pixelSize(), overlay);
    if (keepImage)
        kept = renderView->grabBackBuffer();
    lastDraw = timer.nsecsElapsed() / 1e9;
    if (!firstDrawn) {
        firstDrawn = true;
        reportLines({QStringLiteral("first frame in context %1 drawn in %2 s")
                         .arg(contextNumber)
                         .arg(firstFrame.elapsed() / 1000.0, 0, 'f', 2)});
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
