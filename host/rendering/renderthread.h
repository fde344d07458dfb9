// RenderThread: runs one context's share of the frames on a thread that has the context current.
#ifndef RENDERTHREAD_H
#define RENDERTHREAD_H

#include <QString>
#include <condition_variable>
#include <memory>
#include <mutex>

class ContextFrame;
class QThread;
class SceneInterface;

// The update thread posts one job at a time and waits for it; the thread runs it with its
// context current. Without a thread of its own (ownThread false) a job runs at once on the
// caller's thread. Jobs and results pass through a standard mutex, so that what one side
// wrote before the hand-over is seen by the other (ThreadSanitizer follows it too).
class RenderThread {
  public:
    enum Job { Initialize, Pick, Draw, DrawAndKeep, Swap };
    enum class State { Done, Failed, Busy };

    RenderThread(ContextFrame* frame, SceneInterface* scene, bool ownThread);
    // Stops the thread; the context is back on the thread that made this object.
    ~RenderThread();

    // Moves the context to the new thread and starts it.
    void start();
    // Hands the thread its next job; the previous one must be done.
    void post(Job job);
    // Waits up to milliseconds for the posted job. Busy when it still runs.
    State wait(int milliseconds);
    QString error() const;
    // Ends the thread after its current job; the context comes back to the caller's thread.
    void stop();

    ContextFrame* frame() const { return contextFrame; }

  private:
    void run();
    bool runJob(Job job);

    ContextFrame* contextFrame;
    SceneInterface* scene;
    bool ownThread;
    std::unique_ptr<QThread> thread;
    QThread* home;

    mutable std::mutex mutex;
    std::condition_variable wake; // a job or the stop for the thread
    std::condition_variable done; // a job done, or the thread ended, for the update thread
    Job job = Initialize;
    bool pending = false; // posted and not yet done
    bool failed = false;
    bool stopping = false;
    bool ended = false;
    QString failure;
};

#endif
