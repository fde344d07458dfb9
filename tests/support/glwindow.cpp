// GLWindow: a hidden window with its own OpenGL context.
#include "glwindow.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include "rendering/surfaceformat.h"

GLWindow::GLWindow(int width, int height, QOpenGLContext* share, int samples)
    : w(width), h(height) {
    QSurfaceFormat format = sceneSurfaceFormat();
    if (samples > 0)
        format.setSamples(samples);
    window = std::make_unique<QWindow>();
    window->setSurfaceType(QSurface::OpenGLSurface);
    window->setFormat(format);
    window->resize(width, height);
    // Creates the native surface without showing the window, so that a context can be made current
    // on it.
    window->create();
    ctx = std::make_unique<QOpenGLContext>();
    ctx->setFormat(format);
    if (share)
        ctx->setShareContext(share);
    // The format and the share context only take effect when the context is created, so both are
    // set before this.
    ctx->create();
}

GLWindow::~GLWindow() {
    // The context goes first, while the window it may still be current on exists.
    ctx.reset();
    window.reset();
}

bool GLWindow::makeCurrent() {
    return ctx->makeCurrent(window.get());
}

void GLWindow::doneCurrent() {
    ctx->doneCurrent();
}

void GLWindow::setPerspective(double fovy, double zNear, double zFar) {
    glViewport(0, 0, w, h);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The cast keeps the aspect ratio fractional: 160 by 120 gives 1.33, where integer division
    // would give 1.
    gluPerspective(fovy, double(w) / h, zNear, zFar);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

std::array<unsigned char, 4> GLWindow::pixel(int x, int y) {
    std::array<unsigned char, 4> rgba{};
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return rgba;
}

QImage GLWindow::backBuffer() {
    QImage image(w, h, QImage::Format_RGBA8888);
    glReadBuffer(GL_BACK);
    // An RGBA row is a multiple of 4 bytes, so this alignment adds no padding and matches the
    // image's own row layout.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, image.bits());
    // GL delivers the bottom row first, hence the vertical flip.
    return image.mirrored();
}
