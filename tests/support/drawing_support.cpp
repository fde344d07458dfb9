// Helpers for the drawing tests.
#include "drawing_support.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <QThread>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>

#include "threads.h"

namespace drawing {

// Half applies to both axes, so a window that is not square gets different scales on x and y.
void setOrtho(GLWindow& window, double half) {
    glViewport(0, 0, window.width(), window.height());
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-half, half, -half, half, -100, 100);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void lightFromViewer() {
    glPushMatrix();
    glLoadIdentity();
    const GLfloat direction[] = {0, 0, 1, 0};
    // GL transforms the position by the model-view matrix current at this call. The identity
    // loaded above makes it an eye-space direction, the fourth component 0 makes the light
    // directional, and the push and pop keep the caller's matrix.
    glLightfv(GL_LIGHT0, GL_POSITION, direction);
    glPopMatrix();
}

void clearTo(double r, double g, double b) {
    glClearColor(GLclampf(r), GLclampf(g), GLclampf(b), 0);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void prepareObjectFrame(GLWindow& window, double r, double g, double b) {
    // This has to come before the translation below, because it resets the model-view matrix. The
    // translation then stays in force for whatever the caller draws.
    setOrtho(window, 5);
    lightFromViewer();
    clearTo(0, 0, 1);
    glTranslatef(0, 0, -20);
    glColor3d(r, g, b);
}

void lookDown(float width, float depth, int pixels) {
    glViewport(0, 0, pixels, pixels);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, width, 0, depth, -1000, 1000);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // The quarter turn takes (x, y, z) to (x, -z, y): the grid point (3, 7, -2) lands at eye
    // position (3, 2, 7), so -z runs up the view and elevation 7 becomes depth towards the viewer.
    glRotatef(90, 1, 0, 0);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glShadeModel(GL_SMOOTH);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void expectSceneContextState() {
    for (GLenum cap : {GL_LIGHTING, GL_LIGHT0, GL_COLOR_MATERIAL, GL_BLEND, GL_NORMALIZE,
                       GL_DEPTH_TEST, GL_CULL_FACE, GL_MULTISAMPLE})
        EXPECT_TRUE(glIsEnabled(cap)) << "capability 0x" << std::hex << cap;

    auto light = [](GLenum parameter) {
        std::array<float, 4> v{};
        glGetLightfv(GL_LIGHT0, parameter, v.data());
        return v;
    };
    // GL reports the position in eye coordinates, after the model-view matrix that was current
    // when it was set, so this also depends on that matrix.
    EXPECT_EQ(light(GL_POSITION), (std::array<float, 4>{1, 1, 1, 0}));
    EXPECT_EQ(light(GL_AMBIENT), (std::array<float, 4>{0.5f, 0.5f, 0.5f, 1}));
    EXPECT_EQ(light(GL_DIFFUSE), (std::array<float, 4>{1, 1, 1, 1}));
    EXPECT_EQ(light(GL_SPECULAR), (std::array<float, 4>{0.2f, 0.2f, 0.2f, 1}));

    struct Setting {
        const char* name;
        GLenum parameter;
        GLint expected;
    };
    // clang-format off
    const Setting settings[] = {
        {"shade model",               GL_SHADE_MODEL,              GL_SMOOTH},
        {"colour material face",      GL_COLOR_MATERIAL_FACE,      GL_FRONT_AND_BACK},
        {"colour material parameter", GL_COLOR_MATERIAL_PARAMETER, GL_DIFFUSE},
        {"blend source",              GL_BLEND_SRC,                GL_SRC_ALPHA},
        {"blend destination",         GL_BLEND_DST,                GL_ONE_MINUS_SRC_ALPHA},
        {"cull face mode",            GL_CULL_FACE_MODE,           GL_BACK},
        {"front face",                GL_FRONT_FACE,               GL_CCW},
    };
    // clang-format on
    for (const Setting& setting : settings) {
        GLint value = 0;
        glGetIntegerv(setting.parameter, &value);
        EXPECT_EQ(value, setting.expected) << setting.name;
    }
    GLfloat width = 0;
    glGetFloatv(GL_LINE_WIDTH, &width);
    EXPECT_EQ(width, 2.0f);
    // Checked last, so that an error raised by one of the queries above shows up here too.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// Reads whichever context is current, so the drawing must be done there first. With pack alignment
// 1 the rows follow each other without gaps, which the index in at() relies on.
Frame::Frame(int width, int height) : w(width), h(height), data(size_t(width) * height * 4) {
    glFinish();
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, data.data());
}

std::array<double, 3> project(double x, double y, double z) {
    GLdouble model[16], projection[16];
    GLint viewport[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, model);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
    std::array<double, 3> out{};
    // The results are window coordinates from the lower left corner, the same origin as Frame
    // uses, with the depth as third value.
    gluProject(x, y, z, model, projection, viewport, &out[0], &out[1], &out[2]);
    return out;
}

Rect projectedBox(const std::array<double, 3>& lo, const std::array<double, 3>& hi) {
    // Starts inside out, so that the first corner projected replaces all four bounds.
    Rect rect{1e9, 1e9, -1e9, -1e9};
    // The three bits of corner choose the low or high value on x, y and z: corner 5 (binary 101)
    // is high x, low y, high z.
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

Coverage checkCoverage(const Frame& frame, const Rect& rect, double margin,
                       const std::function<bool(const Rgb&)>& inside,
                       const std::function<bool(const Rgb&)>& outside) {
    Coverage result;
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x) {
            // A pixel is judged at its centre. With a left edge at 10 and margin 1, column 11
            // (centre 11.5) can count as inside and column 8 (8.5) is outside, while columns 9 and
            // 10 fall into neither group and are skipped.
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

Windows::Windows(int count, int width, int height) {
    for (int i = 0; i < count; ++i)
        windows.push_back(std::make_unique<GLWindow>(width, height));
}

std::vector<GLWindow*> Windows::all() const {
    std::vector<GLWindow*> pointers;
    for (const auto& window : windows)
        pointers.push_back(window.get());
    return pointers;
}

// Each context travels to its thread and back. A QObject can only be moved away by the thread it
// lives in, so the caller hands the contexts over before the threads start, and each thread
// returns its own as its last step.
void drawInThreads(const std::vector<GLWindow*>& windows, const std::function<void(int)>& work,
                   const std::function<void(int)>& before) {
    QThread* home = QThread::currentThread();
    std::mutex gate;
    std::condition_variable opened;
    int waiting = 0;
    const int count = int(windows.size());
    std::vector<std::unique_ptr<QThread>> threads;
    for (int i = 0; i < count; ++i) {
        GLWindow* window = windows[i];
        // A context must not be current anywhere when it changes threads, hence the release here
        // and again before the way back.
        window->doneCurrent();
        // The window pointer and index are copied because they change with each pass of the loop.
        // The gate, the counter and the callbacks are shared by reference, which holds because
        // this function joins every thread before it returns.
        threads.emplace_back(QThread::create([&, window, i] {
            window->makeCurrent();
            if (before)
                before(i);
            {
                std::unique_lock<std::mutex> lock(gate);
                // The last thread to arrive wakes the others: with three windows two threads wait,
                // and the third raises the count to 3 and notifies. The predicate keeps a spurious
                // wake-up from letting a thread through early, and the lock is dropped before
                // work() so that the drawing overlaps.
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
    // Threads start only after all contexts have been handed over, so no thread finds its context
    // still belonging to the caller.
    for (auto& thread : threads)
        startThread(thread.get());
    for (auto& thread : threads)
        joinThread(thread.get());
}

} // namespace drawing
