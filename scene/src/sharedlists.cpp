// sharedlists: helper contexts and threads compiling display lists beside the current context.
#include "sharedlists.h"

#include <GL/gl.h>
#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QThread>
#include <algorithm>
#include <memory>

namespace sharedlists {

namespace {

const int MOST = 16;

// One list, made and filled in the current context; 0 when none can be made.
unsigned compileHere(int k, const std::function<void(int)>& fill) {
    const GLuint list = glGenLists(1);
    if (list == 0)
        return 0;
    glNewList(list, GL_COMPILE);
    fill(k);
    glEndList();
    return list;
}

// Helpers need a Qt context to share with and surfaces they can be current on. Off the GUI
// thread only xcb makes an offscreen surface without a window (a pbuffer).
bool helpersPossible() {
    QOpenGLContext* current = QOpenGLContext::currentContext();
    if (!current || !QOpenGLContext::supportsThreadedOpenGL() || !qGuiApp)
        return false;
    return QThread::currentThread() == qGuiApp->thread() ||
           QGuiApplication::platformName() == QLatin1String("xcb");
}

} // namespace

int parallelism() {
    if (!helpersPossible())
        return 1;
    return std::max(1, std::min(MOST, QThread::idealThreadCount()));
}

std::vector<unsigned> compile(int count, const std::function<void(int)>& fill) {
    std::vector<unsigned> lists(std::size_t(std::max(0, count)), 0);
    if (count <= 0)
        return lists;
    QOpenGLContext* current = helpersPossible() ? QOpenGLContext::currentContext() : nullptr;
    // Surfaces are made here, where a window would have to be if the platform needs one; each
    // helper makes, uses and destroys its context on its own thread.
    std::vector<std::unique_ptr<QOffscreenSurface>> surfaces;
    std::vector<std::unique_ptr<QThread>> helpers;
    for (int k = 1; current && k < count; ++k) {
        auto surface = std::make_unique<QOffscreenSurface>(current->screen());
        surface->setFormat(current->format());
        surface->create();
        if (!surface->isValid())
            break;
        QOffscreenSurface* own = surface.get();
        unsigned* list = &lists[std::size_t(k)];
        helpers.emplace_back(QThread::create([current, own, list, k, &fill] {
            QOpenGLContext context;
            context.setFormat(current->format());
            context.setShareContext(current);
            context.setScreen(current->screen());
            if (!context.create() || !context.makeCurrent(own))
                return;
            *list = compileHere(k, fill);
            // Finished before the drawing context calls it.
            glFinish();
            context.doneCurrent();
        }));
        surfaces.push_back(std::move(surface));
        helpers.back()->start();
    }
    lists[0] = compileHere(0, fill);
    for (const auto& helper : helpers)
        helper->wait();
    helpers.clear();
    surfaces.clear();
    for (int k = 1; k < count; ++k)
        if (lists[std::size_t(k)] == 0)
            lists[std::size_t(k)] = compileHere(k, fill);
    return lists;
}

} // namespace sharedlists
