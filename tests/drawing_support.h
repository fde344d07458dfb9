// Helpers for the drawing tests: projections, whole-frame read-back, coverage and colour checks,
// and drawing in several contexts from one thread each.
#ifndef DRAWING_SUPPORT_H
#define DRAWING_SUPPORT_H

#include <GL/gl.h>
#include <GL/glu.h>
#include <QThread>
#include <algorithm>
#include <array>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "glwindow.h"
#include "threads.h"

namespace drawing {

struct Rgb {
    int r, g, b;
};

inline std::string describe(const Rgb& c) {
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) +
           ")";
}

inline bool near(const Rgb& a, const Rgb& b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

inline int toByte(double value) {
    return int(std::lround(std::min(1.0, std::max(0.0, value)) * 255));
}

inline Rgb rgb(double r, double g, double b) {
    return {toByte(r), toByte(g), toByte(b)};
}

// A surface lit by light 0 as the scene sets it up: global ambient 0.2 and light ambient 0.5,
// both on the default ambient material 0.2, plus the diffuse colour c times n.l.
inline double lit(double c, double nl) {
    return 0.2 * 0.2 + 0.5 * 0.2 + c * std::max(0.0, nl);
}
inline Rgb litRgb(double r, double g, double b, double nl) {
    return rgb(lit(r, nl), lit(g, nl), lit(b, nl));
}

// Viewport over the window, an orthographic view of [-half, half] on x and y (scene units
// per pixel = 2 half / width), depth range [-100, 100], model-view identity and current.
inline void setOrtho(GLWindow& window, double half) {
    glViewport(0, 0, window.width(), window.height());
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-half, half, -half, half, -100, 100);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

// Light 0 as a directional light shining along the eye's -z: faces turned to the viewer get
// n.l = 1.
inline void lightFromViewer() {
    glPushMatrix();
    glLoadIdentity();
    const GLfloat direction[] = {0, 0, 1, 0};
    glLightfv(GL_LIGHT0, GL_POSITION, direction);
    glPopMatrix();
}

inline void clearTo(double r, double g, double b) {
    glClearColor(GLclampf(r), GLclampf(g), GLclampf(b), 0);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// The back buffer, read once; (x, y) from the lower left corner.
class Frame {
  public:
    Frame(int width, int height) : w(width), h(height), data(size_t(width) * height * 4) {
        glFinish();
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, data.data());
    }
    explicit Frame(GLWindow& window) : Frame(window.width(), window.height()) {}
    Rgb at(int x, int y) const {
        const unsigned char* p = &data[(size_t(y) * w + x) * 4];
        return {p[0], p[1], p[2]};
    }
    int width() const { return w; }
    int height() const { return h; }

  private:
    int w, h;
    std::vector<unsigned char> data;
};

// A rectangle in window coordinates (pixels, origin at the lower left corner).
struct Rect {
    double x0, y0, x1, y1;
    bool contains(double x, double y, double margin) const {
        return x > x0 + margin && x < x1 - margin && y > y0 + margin && y < y1 - margin;
    }
    bool excludes(double x, double y, double margin) const {
        return x < x0 - margin || x > x1 + margin || y < y0 - margin || y > y1 + margin;
    }
};

// Window position of a point under the current model-view and projection matrices.
inline std::array<double, 3> project(double x, double y, double z) {
    GLdouble model[16], projection[16];
    GLint viewport[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, model);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
    std::array<double, 3> out{};
    gluProject(x, y, z, model, projection, viewport, &out[0], &out[1], &out[2]);
    return out;
}

// The window rectangle that bounds the projection of a box (min and max corners) under the
// current matrices.
inline Rect projectedBox(const std::array<double, 3>& lo, const std::array<double, 3>& hi) {
    Rect rect{1e9, 1e9, -1e9, -1e9};
    for (int corner = 0; corner < 8; ++corner) {
        const auto p = project(corner & 1 ? hi[0] : lo[0], corner & 2 ? hi[1] : lo[1],
                               corner & 4 ? hi[2] : lo[2]);
        rect.x0 = std::min(rect.x0, p[0]);
        rect.y0 = std::min(rect.y0, p[1]);
        rect.x1 = std::max(rect.x1, p[0]);
        rect.y1 = std::max(rect.y1, p[1]);
    }
    return rect;
}

// Counts the pixels whose centres lie more than margin inside rect and fail inside(), and
// those more than margin outside it and fail outside(). Pixels near the edge are not judged.
struct Coverage {
    int insideChecked = 0, insideWrong = 0, outsideChecked = 0, outsideWrong = 0;
};
inline Coverage checkCoverage(const Frame& frame, const Rect& rect, double margin,
                              const std::function<bool(const Rgb&)>& inside,
                              const std::function<bool(const Rgb&)>& outside) {
    Coverage result;
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x) {
            const double cx = x + 0.5, cy = y + 0.5;
            if (rect.contains(cx, cy, margin)) {
                ++result.insideChecked;
                result.insideWrong += inside(frame.at(x, y)) ? 0 : 1;
            } else if (rect.excludes(cx, cy, margin)) {
                ++result.outsideChecked;
                result.outsideWrong += outside(frame.at(x, y)) ? 0 : 1;
            }
        }
    return result;
}

// Runs work(index) on one thread per window, each with its window's context current, all
// released at the same moment. The contexts come back to the calling thread afterwards.
inline void drawInThreads(const std::vector<GLWindow*>& windows,
                          const std::function<void(int)>& work) {
    QThread* home = QThread::currentThread();
    std::mutex gate;
    std::condition_variable opened;
    int waiting = 0;
    const int count = int(windows.size());
    std::vector<std::unique_ptr<QThread>> threads;
    for (int i = 0; i < count; ++i) {
        GLWindow* window = windows[i];
        window->doneCurrent();
        threads.emplace_back(QThread::create([&, window, i] {
            window->makeCurrent();
            {
                std::unique_lock<std::mutex> lock(gate);
                if (++waiting == count)
                    opened.notify_all();
                else
                    opened.wait(lock, [&] { return waiting == count; });
            }
            work(i);
            window->doneCurrent();
            window->context()->moveToThread(home);
        }));
        window->context()->moveToThread(threads.back().get());
    }
    for (auto& thread : threads)
        startThread(thread.get());
    for (auto& thread : threads)
        joinThread(thread.get());
}

} // namespace drawing

#endif
