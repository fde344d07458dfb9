// ContextCache: finds or builds a resource kept per OpenGL context in a map under a mutex.
#ifndef CONTEXTCACHE_H
#define CONTEXTCACHE_H

#include <functional>
#include <mutex>
#include <utility>

#include "glsupport.h"

class QObject;

// A view of a map from a context key to a resource number (a display list, a texture, a
// context's own number) and of the mutex that guards it; both belong to the owner. A number
// above zero counts as built, anything else (and a missing key) as not built.
//
// Numbers are built in the current context and recorded under the caller's key, which need
// not be the context itself. A recorded key is dropped when that context is about to be
// destroyed: a later context may be created at the same address and must build its own.
template <typename Map> class ContextCache {
  public:
    using Key = typename Map::key_type;
    using Value = typename Map::mapped_type;
    // Forgets what the owner keeps beside a key; called under the mutex as the key is dropped.
    using Beside = std::function<void(const Key&)>;

  private:
    // The defaults: nothing to do on record, and a built number is never stale.
    struct Ignore {
        void operator()(const Value&) const {}
    };
    struct Never {
        bool operator()(const Value&) const { return false; }
    };

  public:
    // receiver, when given, ends the drop hooks should it be destroyed before their contexts.
    ContextCache(Map& map, std::mutex& mutex, QObject* receiver = nullptr, Beside beside = {})
        : map(map), mutex(mutex), receiver(receiver), beside(std::move(beside)) {}

    // The number under key when built. Otherwise build() makes one outside the lock, and a
    // number above zero is recorded under key; recorded(number) then runs under the mutex.
    // For builds that take long: every context's thread can build its own meanwhile. Only
    // one thread may build under a given key at a time.
    template <typename Build, typename Recorded = Ignore>
    Value findOrBuild(const Key& key, Build build, Recorded recorded = {}) {
        {
            std::lock_guard<std::mutex> locker(mutex);
            const Value found = map.value(key, Value());
            if (found > Value())
                return found;
        }
        const Value number = build();
        if (number > Value()) {
            {
                std::lock_guard<std::mutex> locker(mutex);
                map.insert(key, number);
                recorded(number);
            }
            dropWithContext(key);
        }
        return number;
    }

    // The number under key when built and not stale(number). Otherwise build(number) runs
    // under the mutex, given the stale number to build into again, or 0 for a new one; a new
    // number above zero is recorded under key. No other thread finds or builds meanwhile.
    template <typename Build, typename Stale = Never>
    Value findOrBuildLocked(const Key& key, Build build, Stale stale = {}) {
        std::unique_lock<std::mutex> locker(mutex);
        const Value found = map.value(key, Value());
        const bool built = found > Value();
        if (built && !stale(found))
            return found;
        const Value number = build(built ? found : Value());
        if (number <= Value() || number == found)
            return number;
        map.insert(key, number);
        locker.unlock();
        if (!built)
            dropWithContext(key);
        return number;
    }

    // Records number under key in place of any earlier one, built or not. Only a key's first
    // record is hooked to the current context.
    void replace(const Key& key, Value number) {
        bool known;
        {
            std::lock_guard<std::mutex> locker(mutex);
            known = map.contains(key);
            map.insert(key, number);
        }
        if (!known)
            dropWithContext(key);
    }

  private:
    void dropWithContext(const Key& key) {
        Map* entries = &map;
        std::mutex* guard = &mutex;
        glsupport::whenCurrentContextDestroyed(receiver, [entries, guard, key, besides = beside] {
            std::lock_guard<std::mutex> locker(*guard);
            entries->remove(key);
            if (besides)
                besides(key);
        });
    }

    Map& map;
    std::mutex& mutex;
    QObject* receiver;
    Beside beside;
};

#endif
