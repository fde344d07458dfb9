// Starting and joining QThreads so that ThreadSanitizer sees the join.
//
// QThread::wait synchronises through Qt's own futex-based locks, which ThreadSanitizer does
// not see; without the announcement below, everything a finished thread wrote would look
// like a race to the thread that waited for it.
#ifndef THREADS_H
#define THREADS_H

#include <QObject>
#include <QThread>
#include <climits>

#if defined(__SANITIZE_THREAD__)
#define TEST_THREAD_ANNOTATIONS 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define TEST_THREAD_ANNOTATIONS 1
#endif
#endif

#ifdef TEST_THREAD_ANNOTATIONS
extern "C" void AnnotateHappensBefore(const char* file, int line, const volatile void* address);
extern "C" void AnnotateHappensAfter(const char* file, int line, const volatile void* address);
#endif

// Starts the thread; its end is announced, on the thread itself, as it finishes.
inline void startThread(QThread* thread) {
#ifdef TEST_THREAD_ANNOTATIONS
    QObject::connect(thread, &QThread::finished,
                     [thread] { AnnotateHappensBefore(__FILE__, __LINE__, thread); });
#endif
    thread->start();
}

// Waits at most the given time for a thread started by startThread; true when it finished,
// and then all it did happens before what follows.
inline bool joinThread(QThread* thread, unsigned long milliseconds = ULONG_MAX) {
    if (!thread->wait(milliseconds))
        return false;
#ifdef TEST_THREAD_ANNOTATIONS
    AnnotateHappensAfter(__FILE__, __LINE__, thread);
#endif
    return true;
}

#endif
