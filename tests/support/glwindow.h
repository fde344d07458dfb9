// GLWindow: a hidden window with its own OpenGL context, for tests that draw for real.
#ifndef GLWINDOW_H
#define GLWINDOW_H

#include <QImage>
#include <QOpenGLContext>
#include <QWindow>
#include <array>
#include <memory>

class GLWindow {
  public:
    // A hidden double-buffered window; samples > 0 asks for a multisampled format.
    explicit GLWindow(int width = 64, int height = 64, QOpenGLContext* share = nullptr,
                      int samples = 0);
    ~GLWindow();

    bool makeCurrent();
    void doneCurrent();
    QOpenGLContext* context() { return ctx.get(); }
    int width() const { return w; }
    int height() const { return h; }

    // Viewport over the whole window, a symmetric perspective projection, model-view current.
    void setPerspective(double fovy = 45.0, double zNear = 0.1, double zFar = 1000.0);

    // One pixel of the back buffer as RGBA bytes; (x, y) from the lower left corner.
    std::array<unsigned char, 4> pixel(int x, int y);
    // The back buffer as an image, top row first.
    QImage backBuffer();

  private:
    int w, h;
    std::unique_ptr<QWindow> window;
    std::unique_ptr<QOpenGLContext> ctx;
};

#endif
