// RenderView: one OpenGL context with a double-buffered default framebuffer (a window).
#ifndef RENDERVIEW_H
#define RENDERVIEW_H

#include <QImage>
#include <QOpenGLContext>
#include <QWindow>

#include "geometry/projection.h"

class RenderView : public QWindow {
    Q_OBJECT

  public:
    // A window of the given size; shown only when visible is true. A hidden window still
    // has its own back buffer, which the pick pass draws into and reads from.
    // With stereo the context asks for left and right back buffers (see hasStereo()).
    RenderView(const QSize& size, bool visible, QOpenGLContext* shareContext = nullptr,
               bool stereo = false);
    ~RenderView() override;

    bool isValid() const { return context.isValid(); }
    // Whether the context got the left and right back buffers it asked for.
    bool hasStereo() const { return context.format().stereo(); }
    bool makeCurrent() { return context.makeCurrent(this); }
    void doneCurrent() { context.doneCurrent(); }
    // A hidden (headless) surface is never shown, so there is nothing to swap to: frames are
    // drawn into and read from its back buffer.
    void swapBuffers() {
        if (isExposed())
            context.swapBuffers(this);
    }
    QOpenGLContext* glContext() { return &context; }

    // Loads the host's perspective projection, turned by the wall's heading (degrees, positive
    // to the left) about the vertical axis, and leaves the model-view matrix current.
    void setProjection(const Projection& projection);
    // Loads a projection matrix (column by column) for drawing into area (pixels from the
    // lower left), and leaves the model-view matrix current.
    void loadProjection(const double matrix[16], const QRect& area);

    // The back buffer as an image (call after drawing, before swapping).
    QImage grabBackBuffer();

    // Size of the framebuffer in pixels.
    QSize pixelSize() const;

  private:
    QOpenGLContext context;
};

#endif
