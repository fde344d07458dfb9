// Lockers for the scene's QReadWriteLock that ThreadSanitizer can follow.
//
// Qt's lock is implemented inside the Qt library with atomics that ThreadSanitizer does not
// see, so in a sanitized build the lockers announce each acquire and release to it.
#ifndef SCENELOCK_H
#define SCENELOCK_H

#include <QReadWriteLock>

#if defined(__SANITIZE_THREAD__)
#define SCENE_LOCK_ANNOTATIONS 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define SCENE_LOCK_ANNOTATIONS 1
#endif
#endif

#ifdef SCENE_LOCK_ANNOTATIONS
extern "C" void AnnotateRWLockAcquired(const char* file, int line, const volatile void* lock,
                                       long is_w);
extern "C" void AnnotateRWLockReleased(const char* file, int line, const volatile void* lock,
                                       long is_w);
#endif

// Holds the lock for reading while alive.
class SceneReadLocker {
  public:
    explicit SceneReadLocker(QReadWriteLock* lock) : lock(lock) {
        lock->lockForRead();
#ifdef SCENE_LOCK_ANNOTATIONS
        AnnotateRWLockAcquired(__FILE__, __LINE__, lock, 0);
#endif
    }
    ~SceneReadLocker() {
#ifdef SCENE_LOCK_ANNOTATIONS
        AnnotateRWLockReleased(__FILE__, __LINE__, lock, 0);
#endif
        lock->unlock();
    }
    SceneReadLocker(const SceneReadLocker&) = delete;
    SceneReadLocker& operator=(const SceneReadLocker&) = delete;

  private:
    QReadWriteLock* lock;
};

// Holds the lock for writing while alive.
class SceneWriteLocker {
  public:
    explicit SceneWriteLocker(QReadWriteLock* lock) : lock(lock) {
        lock->lockForWrite();
#ifdef SCENE_LOCK_ANNOTATIONS
        AnnotateRWLockAcquired(__FILE__, __LINE__, lock, 1);
#endif
    }
    ~SceneWriteLocker() {
#ifdef SCENE_LOCK_ANNOTATIONS
        AnnotateRWLockReleased(__FILE__, __LINE__, lock, 1);
#endif
        lock->unlock();
    }
    SceneWriteLocker(const SceneWriteLocker&) = delete;
    SceneWriteLocker& operator=(const SceneWriteLocker&) = delete;

  private:
    QReadWriteLock* lock;
};

#endif
