// sharedlists: helper contexts and threads compiling display lists beside the current context.
#include "sharedlists.h"

#include <GL/gl.h>
#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QThread>
#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "usablecores.h"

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
    return std::min(MOST, usableCores());
}

std::vector<unsigned> compile(int count, const std::function<void(int)>& fill,
                              const std::function<void(int, unsigned)>& ready) {
    std::vector<unsigned> lists(std::size_t(std::max(0, count)), 0);
    if (count <= 0)
        return lists;
    QOpenGLContext* current = helpersPossible() ? QOpenGLContext::currentContext() : nullptr;
    // Every usable core but one, which the caller's drawing of the lists made keeps busy (the
    // helpers spend most of their time in the driver's compile, the slower part).
    const int wanted = current ? std::min(count, std::max(1, parallelism() - 1)) : 0;
    // The helpers take the lists in order, the next one each time one is done; done tells
    // which are, made or not.
    std::mutex mutex;
    std::condition_variable finished;
    std::vector<char> done(lists.size(), 0);
    int next = 0;
    // Surfaces are made here, where a window would have to be if the platform needs one; each
    // helper makes, uses and destroys its context on its own thread.
    std::vector<std::unique_ptr<QOffscreenSurface>> surfaces;
    std::vector<std::unique_ptr<QThread>> helpers;
    for (int h = 0; h < wanted; ++h) {
        auto surface = std::make_unique<QOffscreenSurface>(current->screen());
        surface->setFormat(current->format());
        surface->create();
        if (!surface->isValid())
            break;
        QOffscreenSurface* own = surface.get();
        helpers.emplace_back(QThread::create([&, own] {
            QOpenGLContext context;
            context.setFormat(current->format());
            context.setShareContext(current);
            context.setScreen(current->screen());
            const bool usable = context.create() && context.makeCurrent(own);
            for (;;) {
                int k;
                {
                    std::lock_guard<std::mutex> locker(mutex);
                    k = next++;
                }
                if (k >= count)
                    break;
                unsigned list = 0;
                if (usable) {
                    list = compileHere(k, fill);
                    // Finished before the drawing context calls it.
                    glFinish();
                }
                std::lock_guard<std::mutex> locker(mutex);
                lists[std::size_t(k)] = list;
                done[std::size_t(k)] = 1;
                finished.notify_all();
            }
            if (usable)
                context.doneCurrent();
        }));
        surfaces.push_back(std::move(surface));
        helpers.back()->start();
    }
    // In order: each list as soon as it is there, made here when no helper made it.
    for (int k = 0; k < count; ++k) {
        if (!helpers.empty()) {
            std::unique_lock<std::mutex> locker(mutex);
            finished.wait(locker, [&] { return done[std::size_t(k)] != 0; });
        }
        unsigned& list = lists[std::size_t(k)];
        if (list == 0)
            list = compileHere(k, fill);
        if (list != 0 && ready)
            ready(k, list);
    }
    for (const auto& helper : helpers)
        helper->wait();
    return lists;
}

} // namespace sharedlists
