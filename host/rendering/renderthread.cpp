// RenderThread: the job hand-over between the update thread and one rendering thread.
#include "rendering/renderthread.h"

#include <QOpenGLContext>
#include <QThread>
#include <chrono>

#include "rendering/contextframe.h"
#include "rendering/renderview.h"

RenderThread::RenderThread(ContextFrame* frame, SceneInterface* scene, bool ownThread)
    : contextFrame(frame), scene(scene), ownThread(ownThread), home(QThread::currentThread()) {}

RenderThread::~RenderThread() {
    stop();
}

void RenderThread::start() {
    if (!ownThread || thread)
        return;
    thread.reset(QThread::create([this] { run(); }));
    thread->setObjectName(QStringLiteral("context %1").arg(contextFrame->number()));
    // A context is made current only on the thread it belongs to.
    contextFrame->view()->glContext()->moveToThread(thread.get());
    thread->start();
}

void RenderThread::post(Job next) {
    if (!ownThread) {
        // Failed contexts take no more jobs, as a failed thread does.
        if (!failed && !runJob(next))
            failed = true;
        return;
    }
    std::lock_guard<std::mutex> lock(mutex);
    if (failed)
        return;
    if (ended) {
        failed = true;
        failure = QStringLiteral("the rendering thread of context %1 has ended")
                      .arg(contextFrame->number());
        return;
    }
    job = next;
    pending = true;
    wake.notify_one();
}

RenderThread::State RenderThread::wait(int milliseconds) {
    if (!ownThread)
        return failed ? State::Failed : State::Done;
    std::unique_lock<std::mutex> lock(mutex);
    done.wait_for(lock, std::chrono::milliseconds(milliseconds),
                  [this] { return !pending || failed || ended; });
    if (failed)
        return State::Failed;
    if (ended && pending) {
        failed = true;
        failure = QStringLiteral("the rendering thread of context %1 has ended")
                      .arg(contextFrame->number());
        return State::Failed;
    }
    return pending ? State::Busy : State::Done;
}

QString RenderThread::error() const {
    std::lock_guard<std::mutex> lock(mutex);
    return failure;
}

void RenderThread::stop() {
    if (!thread)
        return;
    {
        // The thread ends after its current job; a frame always comes to an end. Waiting
        // for its last word under the mutex orders all it did before what comes after here.
        std::unique_lock<std::mutex> lock(mutex);
        stopping = true;
        wake.notify_one();
        done.wait(lock, [this] { return ended; });
    }
    thread->wait();
    thread.reset();
}

void RenderThread::run() {
    for (;;) {
        Job next;
        {
            std::unique_lock<std::mutex> lock(mutex);
            wake.wait(lock, [this] { return pending || stopping; });
            if (!pending)
                break;
            next = job;
        }
        const bool ok = runJob(next);
        std::lock_guard<std::mutex> lock(mutex);
        pending = false;
        failed = !ok;
        done.notify_all();
        if (!ok)
            break;
    }
    // Give the context back, released, to the thread that destroys it.
    QOpenGLContext* context = contextFrame->view()->glContext();
    if (QOpenGLContext::currentContext() == context)
        context->doneCurrent();
    context->moveToThread(home);
    std::lock_guard<std::mutex> lock(mutex);
    ended = true;
    done.notify_all();
}

bool RenderThread::runJob(Job next) {
    bool ok = false;
    switch (next) {
    case Initialize:
        ok = contextFrame->initialize(scene);
        break;
    case Pick:
        ok = contextFrame->pick(scene);
        break;
    case Draw:
    case DrawAndKeep:
        ok = contextFrame->draw(scene, next == DrawAndKeep);
        break;
    case Swap:
        ok = contextFrame->swap();
        break;
    }
    if (!ok) {
        std::lock_guard<std::mutex> lock(mutex);
        failure = QStringLiteral("cannot make OpenGL context %1 current on its thread")
                      .arg(contextFrame->number());
    }
    return ok;
}
