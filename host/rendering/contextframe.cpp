// ContextFrame: set-up, picking, drawing and swapping in one context.
#include "rendering/contextframe.h"

#include <GL/gl.h>

#include "base/report.h"
#include "rendering/renderview.h"
#include "sceneinterface.h"

ContextFrame::ContextFrame(RenderView* view, const ScreenView& screen, int number)
    : renderView(view), screenView(screen), surface(view->pixelSize()), designed(surface),
      area(QPoint(0, 0), surface), contextNumber(number) {}

namespace {
// The corners are worked out once, from the surface's size at construction. Converting the width
// to double keeps the fraction of the aspect ratio (1920 by 1080 gives 1.78, not 1), and qMax
// avoids dividing by a height of zero.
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

void ContextFrame::followWindow(double fovy, double heading) {
    follows = true;
    wall.fovy = fovy;
    wall.heading = heading;
}

void ContextFrame::setSurface(const QSize& pixels) {
    if (pixels == surface || pixels.isEmpty())
        return;
    surface = pixels;
    if (follows) {
        area = QRect(QPoint(0, 0), surface);
        const QSize eye = stereoEyeArea(screenView.stereo, surface, 0).size();
        screenView.corners =
            wallCorners(wall.fovy, double(eye.width()) / qMax(1, eye.height()), wall.heading);
    } else {
        area = fittedArea(surface, designed);
    }
}

QRect ContextFrame::eyeArea(int eye) const {
    // The area from the top left, in OpenGL's rows from the bottom.
    const int bottom = surface.height() - area.y() - area.height();
    return stereoEyeArea(screenView.stereo, area.size(), eye).translated(area.x(), bottom);
}

void ContextFrame::clearBars() {
    if (area == QRect(QPoint(0, 0), surface))
        return;
    GLfloat clear[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    glViewport(0, 0, surface.width(), surface.height());
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glClearColor(clear[0], clear[1], clear[2], clear[3]);
}

bool ContextFrame::makeCurrent() {
    return renderView->makeCurrent();
}

void ContextFrame::loadEye(const double eye[3], const QRect& part) {
    double matrix[16];
    offAxisMatrix(screenView.corners, eye, screenView.zNear, screenView.zFar, matrix);
    renderView->loadProjection(matrix, part);
}

void ContextFrame::drawEye(SceneInterface* scene, const double eye[3], const QRect& part) {
    loadEye(eye, part);
    scene->drawScene();
    if (labels.isEmpty())
        return;
    double matrix[16];
    offAxisMatrix(screenView.corners, eye, screenView.zNear, screenView.zFar, matrix);
    paintLabels(labels, matrix, eye, part, &labelImages);
}

void ContextFrame::drawEyes(SceneInterface* scene) {
    const StereoMode mode = screenView.stereo;
    clearBars();
    const bool bars = area != QRect(QPoint(0, 0), surface);
    if (mode == StereoMode::None) {
        const QRect part = eyeArea(0);
        // The scene clears the buffers: only the screen's area.
        if (bars) {
            glEnable(GL_SCISSOR_TEST);
            glScissor(part.x(), part.y(), part.width(), part.height());
        }
        drawEye(scene, eyes.centre, part);
        glDisable(GL_SCISSOR_TEST);
        glViewport(0, 0, surface.width(), surface.height());
        return;
    }
    const bool halves = mode == StereoMode::SideBySide || mode == StereoMode::TopBottom;
    for (int eye = 0; eye < 2; ++eye) {
        const QRect part = eyeArea(eye);
        // The scene clears the buffers: only its own area, except for the first of two halves
        // that fill the surface. Its clear then takes the whole surface, which the driver does
        // far faster than a part; whatever it puts in the other half, that half's own clear
        // takes away.
        if (bars || (halves && eye == 1)) {
            glEnable(GL_SCISSOR_TEST);
            glScissor(part.x(), part.y(), part.width(), part.height());
        }
        if (mode == StereoMode::Anaglyph) {
            // The left eye gives the red channel, the right one green and blue. The left eye
            // is drawn into every channel, so that its clear is the driver's fast one of the
            // whole buffer; the right eye's clear (of its channels only, and of the depth
            // buffer) then takes away what it put in green and blue.
            if (eye == 1)
                glColorMask(GL_FALSE, GL_TRUE, GL_TRUE, GL_TRUE);
        } else if (mode == StereoMode::Quad) {
            glDrawBuffer(eye == 0 ? GL_BACK_LEFT : GL_BACK_RIGHT);
        }
        drawEye(scene, eye == 0 ? eyes.left : eyes.right, part);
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
    paintNotice(surface, QStringLiteral("drawing the first frame\u2026"));
    renderView->swapBuffers();
}

bool ContextFrame::initialize(SceneInterface* scene) {
    if (!makeCurrent())
        return false;
    loadEye(eyes.centre, eyeArea(0));
    scene->initializeScene();
    return true;
}

// The screen is copied, so the pointer is needed only during the call. Null leaves the old copy in
// place, but pick() then ignores it.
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
    const QRect area = eyeArea(0);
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
    paintOverlay(surface, overlay);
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
    // When all contexts are drawn in turn on one thread, another one may have become current since
    // draw().
    if (!renderView->makeCurrent())
        return false;
    // The swap waits for the drawing to be done, so it counts to the context's frame time.
    renderView->swapBuffers();
    lastDraw += timer.nsecsElapsed() / 1e9;
    return true;
}
