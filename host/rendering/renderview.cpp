// RenderView: a window with its own OpenGL context.
#include "rendering/renderview.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include "rendering/surfaceformat.h"

namespace {
// The scenes' format with 8 bits per colour channel, as the PNG files have.
QSurfaceFormat viewFormat(bool stereo) {
    QSurfaceFormat format = sceneSurfaceFormat();
    format.setStereo(stereo);
    format.setRedBufferSize(8);
    format.setGreenBufferSize(8);
    format.setBlueBufferSize(8);
    return format;
}
} // namespace

RenderView::RenderView(const QSize& size, bool visible, QOpenGLContext* shareContext, bool stereo) {
    setSurfaceType(QSurface::OpenGLSurface);
    setFormat(viewFormat(stereo));
    resize(size);
    create();
    context.setFormat(viewFormat(stereo));
    if (shareContext)
        context.setShareContext(shareContext);
    context.create();
    if (visible)
        show();
}

RenderView::~RenderView() {
    // Destroy the context while this window still exists, so that display-list caches
    // keyed by it hear about it first.
    if (context.makeCurrent(this))
        context.doneCurrent();
}

QSize RenderView::pixelSize() const {
    return size() * devicePixelRatio();
}

void RenderView::setProjection(const Projection& projection) {
    const QSize pixels = pixelSize();
    glViewport(0, 0, pixels.width(), pixels.height());
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(projection.fovy, double(pixels.width()) / qMax(1, pixels.height()),
                   projection.zNear, projection.zFar);
    // The scene loads the identity into the model-view matrix, so the wall's own turn goes here.
    if (projection.heading != 0)
        glRotated(-projection.heading, 0, 1, 0);
    glMatrixMode(GL_MODELVIEW);
}

void RenderView::loadProjection(const double matrix[16], const QRect& area) {
    glViewport(area.x(), area.y(), area.width(), area.height());
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixd(matrix);
    glMatrixMode(GL_MODELVIEW);
}

QImage RenderView::grabBackBuffer() {
    const QSize pixels = pixelSize();
    QImage image(pixels, QImage::Format_RGBA8888);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, pixels.width(), pixels.height(), GL_RGBA, GL_UNSIGNED_BYTE, image.bits());
    image = image.mirrored();
    return image.convertToFormat(QImage::Format_RGB32);
}
