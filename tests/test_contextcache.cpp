// Tests of the context-keyed cache in real OpenGL contexts: finding or building per context,
// dropping with the context, stale entries, replacing, and first uses from several threads.
#include <GL/gl.h>
#include <QMap>
#include <QObject>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "contextcache.h"
#include "drawing_support.h"
#include "glsupport.h"
#include "glwindow.h"

using drawing::drawInThreads;

namespace {

// Compiles an empty display list in the current context; 0 when none is to be had.
int compileList() {
    // The unsigned number becomes an int, the value type of the maps here. The check below keeps
    // glNewList from being called with 0, which OpenGL rejects as an invalid list.
    const int list = int(glGenLists(1));
    if (list > 0) {
        glNewList(GLuint(list), GL_COMPILE);
        glEndList();
    }
    return list;
}

// A map of lists and its mutex, as an owner keeps them.
struct Lists {
    // Maps a context key to the number of the list built for it.
    QMap<void*, int> map;
    std::mutex mutex;

    // Takes the mutex, since another thread may be changing the map. A std::mutex is not
    // recursive, so neither method may be called from code that already holds it.
    int size() {
        std::lock_guard<std::mutex> locker(mutex);
        return map.size();
    }
    bool contains(void* key) {
        std::lock_guard<std::mutex> locker(mutex);
        return map.contains(key);
    }
};

// Finds or builds key's list one of the two ways, counting the builds into builds.
using Find = int (*)(Lists& lists, void* key, int& builds);

// The ContextCache is a temporary that ends with the statement, so what must last between calls is
// in lists. The counter is plain, so threads must each pass their own.
int outsideTheLock(Lists& lists, void* key, int& builds) {
    return ContextCache(lists.map, lists.mutex).findOrBuild(key, [&] {
        ++builds;
        return compileList();
    });
}

// The build callback is handed the number already recorded, which this way ignores: without a
// stale predicate there is nothing to build again.
int underTheLock(Lists& lists, void* key, int& builds) {
    return ContextCache(lists.map, lists.mutex).findOrBuildLocked(key, [&](int) {
        ++builds;
        return compileList();
    });
}

// Both functions have the same signature, so one plain pointer lets every parameterized test run
// unchanged for either way.
struct Way {
    const char* name;
    Find find;
};

// clang-format off
const Way ways[] = {
    {"OutsideTheLock", outsideTheLock},
    {"UnderTheLock",   underTheLock},
};
// clang-format on

std::string wayName(const ::testing::TestParamInfo<Way>& info) {
    // The name becomes the test's suffix, so it may hold only characters that GoogleTest accepts
    // there, and must differ between the rows.
    return info.param.name;
}

// Stands for an address that a later context may get: the cache cannot tell the two apart.
int reusedAddress;
// The address of a static variable belongs to no other object while the program runs, so this key
// cannot collide with the real address of a living context.
void* const REUSED = &reusedAddress;

// Separate fixtures let the single-threaded and the threaded tests be instantiated and filtered
// apart, though both take the same ways.
class ContextCacheWays : public ::testing::TestWithParam<Way> {};
class ContextCacheThreads : public ::testing::TestWithParam<Way> {};

} // namespace

TEST_P(ContextCacheWays, BuiltOncePerContextAndEachContextBuildsItsOwn) {
    const Find find = GetParam().find;
    Lists lists;
    // Both windows live to the end of the test, so the second context cannot take over the address
    // of the first.
    GLWindow first, second;
    int builds = 0;
    ASSERT_TRUE(first.makeCurrent());
    void* firstKey = glsupport::currentContextKey();
    const int firstList = find(lists, firstKey, builds);
    EXPECT_GT(firstList, 0);
    // The entry exists now, so the same number must come back without a call of the build
    // function; the count stays 1.
    EXPECT_EQ(find(lists, firstKey, builds), firstList);
    EXPECT_EQ(builds, 1);
    // glIsList asks the current context, so this has to run before the switch to the second
    // window.
    EXPECT_TRUE(glIsList(GLuint(firstList)));

    ASSERT_TRUE(second.makeCurrent());
    void* secondKey = glsupport::currentContextKey();
    ASSERT_NE(secondKey, firstKey);
    // The list numbers are not compared: contexts that share nothing number their lists
    // independently, so both may well be 1.
    const int secondList = find(lists, secondKey, builds);
    EXPECT_EQ(builds, 2);
    EXPECT_TRUE(glIsList(GLuint(secondList))) << "built in the second context";
    EXPECT_EQ(lists.size(), 2);

    ASSERT_TRUE(first.makeCurrent());
    // Back in the first context its entry must still be there. A cache holding only the latest
    // context would build a third list here.
    EXPECT_EQ(find(lists, firstKey, builds), firstList);
    EXPECT_EQ(builds, 2);
    first.doneCurrent();
}

TEST_P(ContextCacheWays, EntryGoesWithItsContextAndTheKeyIsBuiltAnew) {
    const Find find = GetParam().find;
    Lists lists;
    GLWindow kept;
    ASSERT_TRUE(kept.makeCurrent());
    void* keptKey = glsupport::currentContextKey();
    int builds = 0;
    // First of three builds: this one for the kept context, the second for REUSED in the lost
    // context, the third for REUSED in the next one.
    find(lists, keptKey, builds);
    kept.doneCurrent();
    {
        GLWindow gone;
        ASSERT_TRUE(gone.makeCurrent());
        // REUSED is not the key of this context, so the entry can only go below if its removal is
        // tied to the context current at the build, not to the key's value.
        find(lists, REUSED, builds);
        EXPECT_TRUE(lists.contains(REUSED));
        gone.doneCurrent();
    }
    EXPECT_FALSE(lists.contains(REUSED));
    EXPECT_TRUE(lists.contains(keptKey)) << "another context's entry stays";

    GLWindow next;
    ASSERT_TRUE(next.makeCurrent());
    // Had the old entry stayed, this would return a number from the destroyed context and leave
    // builds at 2.
    const int list = find(lists, REUSED, builds);
    EXPECT_EQ(builds, 3);
    EXPECT_TRUE(glIsList(GLuint(list))) << "built in the new context";
    next.doneCurrent();
}

TEST_P(ContextCacheWays, FailedBuildRecordsNothingAndTheNextUseTriesAgain) {
    Lists lists;
    GLWindow window;
    ASSERT_TRUE(window.makeCurrent());
    // The key is read while the context is current, because it is needed below when none is.
    void* key = glsupport::currentContextKey();
    int builds = 0;
    // With no context current OpenGL gives no list number.
    window.doneCurrent();
    // The build function does run, so the count rises, but its 0 must not be stored: a stored 0
    // would pass for a finished entry and block the retry.
    EXPECT_EQ(GetParam().find(lists, key, builds), 0);
    EXPECT_EQ(builds, 1);
    EXPECT_EQ(lists.size(), 0);

    ASSERT_TRUE(window.makeCurrent());
    EXPECT_GT(GetParam().find(lists, key, builds), 0);
    EXPECT_EQ(builds, 2);
    EXPECT_TRUE(lists.contains(key));
    window.doneCurrent();
}

INSTANTIATE_TEST_SUITE_P(Ways, ContextCacheWays, ::testing::ValuesIn(ways), wayName);

TEST(ContextCache, RecordedRunsOnceWithTheNewNumber) {
    Lists lists;
    GLWindow window;
    ASSERT_TRUE(window.makeCurrent());
    std::vector<int> recorded;
    bool inMap = false;
    auto use = [&] {
        return ContextCache(lists.map, lists.mutex)
            .findOrBuild(REUSED, compileList, [&](int number) {
                recorded.push_back(number);
                // value() gives 0 for a missing key, and a compiled list has a positive number, so
                // the two are equal only when the entry is already in.
                inMap = lists.map.value(REUSED) == number;
            });
    };
    const int list = use();
    // This call finds the entry, so the callback must stay silent; a second run would make
    // recorded two elements long.
    use();
    EXPECT_EQ(recorded, std::vector<int>{list});
    EXPECT_TRUE(inMap) << "recorded runs once the number is in the map";
    window.doneCurrent();
}

TEST(ContextCache, StaleEntryIsBuiltAgainIntoTheSameNumber) {
    QMap<int, int> lists;
    std::mutex mutex;
    // Kept beside the cache: the generation in which the list of a key was last built. It has to
    // be cleaned up together with the cache's entry.
    QMap<int, int> generations;
    int generation = 0;
    int dropped = 0;
    std::vector<int> given;
    auto use = [&] {
        // Runs when the context is destroyed, after use() has returned, so the variables it
        // changes must outlive the window.
        auto forget = [&](int id) {
            ++dropped;
            generations.remove(id);
        };
        // existing is 0 when the key has no entry, otherwise the recorded number. Returning that
        // number keeps it valid for whoever already holds it.
        auto build = [&](int existing) {
            given.push_back(existing);
            generations.insert(7, generation);
            return existing > 0 ? existing : compileList();
        };
        // Compares the generation of the last build with the present one. On the first use both
        // are 0, so that build comes from the missing entry, not from staleness.
        auto stale = [&](int) { return generations.value(7) != generation; };
        return ContextCache(lists, mutex, nullptr, forget).findOrBuildLocked(7, build, stale);
    };
    {
        GLWindow window;
        ASSERT_TRUE(window.makeCurrent());
        const int list = use();
        EXPECT_EQ(use(), list);
        EXPECT_EQ(given, std::vector<int>{0});

        // The recorded generation is 0 and the present one 1, so the next use rebuilds and records
        // 1; the use after it finds them equal and builds nothing.
        ++generation;
        EXPECT_EQ(use(), list);
        EXPECT_EQ(use(), list);
        EXPECT_EQ(given, (std::vector<int>{0, list})) << "rebuilt once, into its number";
        EXPECT_EQ(lists.size(), 1);
        EXPECT_TRUE(glIsList(GLuint(list)));
        window.doneCurrent();
    }
    EXPECT_TRUE(lists.isEmpty());
    EXPECT_TRUE(generations.isEmpty()) << "what is kept beside goes too";
    EXPECT_EQ(dropped, 1) << "the rebuild hooks nothing more";
}

TEST(ContextCache, ReplaceKeepsTheLastNumberAndHooksOnce) {
    QMap<void*, unsigned int> textures;
    std::mutex mutex;
    QObject owner;
    int dropped = 0;
    auto cache = [&] {
        // The forget callback takes the key by const reference, and with void* as key type that is
        // spelled void* const&.
        return ContextCache(textures, mutex, &owner, [&](void* const&) { ++dropped; });
    };
    void* key = nullptr;
    {
        GLWindow window;
        ASSERT_TRUE(window.makeCurrent());
        key = glsupport::currentContextKey();
        // 5 and 9 are plain numbers, not textures made by OpenGL: replace stores what it is given,
        // and the second call overwrites the first.
        cache().replace(key, 5);
        cache().replace(key, 9);
        EXPECT_EQ(textures, (QMap<void*, unsigned int>{{key, 9}}));
        // Unlike a failed build, a 0 given to replace is stored, and the key stays in the map.
        cache().replace(key, 0);
        EXPECT_EQ(textures, (QMap<void*, unsigned int>{{key, 0}})) << "built or not";
        window.doneCurrent();
    }
    EXPECT_TRUE(textures.isEmpty());
    // Three calls of replace for one key must still lead to a single drop.
    EXPECT_EQ(dropped, 1);
}

TEST(ContextCache, ReceiverDestroyedFirstEndsTheHook) {
    // The receiver alone goes: the entry stays, nothing is forgotten beside it.
    Lists lists;
    int dropped = 0;
    auto window = std::make_unique<GLWindow>();
    ASSERT_TRUE(window->makeCurrent());
    {
        // Destroyed at the end of this block, while the context still lives, so the context's end
        // finds no receiver.
        QObject receiver;
        ContextCache(lists.map, lists.mutex, &receiver, [&](void* const&) {
            ++dropped;
        }).findOrBuild(REUSED, compileList);
    }
    window.reset();
    EXPECT_EQ(dropped, 0);
    // Stop here otherwise: the part below would touch freed memory.
    ASSERT_TRUE(lists.contains(REUSED)) << "the hook outlived its receiver";

    // An owner whose map goes with its receiver: destroying the context afterwards touches
    // neither.
    struct Owner {
        // Members are destroyed in reverse order, so watch goes first and ends the hook while the
        // map and mutex still exist.
        QMap<int, int> map;
        std::mutex mutex;
        QObject watch;
    };
    window = std::make_unique<GLWindow>();
    ASSERT_TRUE(window->makeCurrent());
    auto owner = std::make_unique<Owner>();
    ContextCache(owner->map, owner->mutex, &owner->watch).findOrBuild(1, compileList);
    EXPECT_EQ(owner->map.size(), 1);
    owner.reset();
    window->doneCurrent();
    // No check follows: a hook that still ran would use the freed map and mutex, which shows as a
    // crash or in a memory checker.
    window.reset();
}

// Several threads, each with its own context, use the cache for the first time at once:
// each builds exactly one list, a list in its own context; all go with their contexts.
TEST_P(ContextCacheThreads, FirstUsesAtOnceEachBuildOne) {
    const Find find = GetParam().find;
    const int threads = 6;
    Lists lists;
    // The map is kept over the rounds while the contexts are new, so a leftover entry under a
    // reused address would show as a missing build.
    for (int round = 0; round < 3; ++round) {
        std::vector<std::unique_ptr<GLWindow>> windows;
        std::vector<GLWindow*> raw;
        for (int i = 0; i < threads; ++i) {
            windows.push_back(std::make_unique<GLWindow>());
            raw.push_back(windows.back().get());
        }
        std::vector<void*> keys(threads);
        // Sized beforehand so that each thread writes only its own elements. isList holds int
        // because std::vector<bool> packs its elements into shared bytes, where neighbouring
        // writes would race.
        std::vector<int> builds(threads), first(threads), again(threads), isList(threads);
        drawInThreads(raw, [&](int i) {
            keys[i] = glsupport::currentContextKey();
            first[i] = find(lists, keys[i], builds[i]);
            again[i] = find(lists, keys[i], builds[i]);
            // Asked inside the thread, where the list's own context is current.
            isList[i] = glIsList(GLuint(first[i])) ? 1 : 0;
        });
        // Six different keys are the precondition for the counts below; two threads with one key
        // would share an entry.
        EXPECT_EQ(std::set<void*>(keys.begin(), keys.end()).size(), size_t(threads));
        EXPECT_EQ(lists.size(), threads);
        for (int i = 0; i < threads; ++i) {
            EXPECT_EQ(builds[i], 1) << "thread " << i;
            EXPECT_GT(first[i], 0) << "thread " << i;
            EXPECT_EQ(again[i], first[i]) << "thread " << i;
            EXPECT_EQ(isList[i], 1) << "thread " << i << ": not a list in its context";
        }
        // Destroys the contexts, which must empty the map before the next round. The pointers in
        // raw dangle from here on and are not used again.
        windows.clear();
        EXPECT_EQ(lists.size(), 0) << "round " << round;
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, ContextCacheThreads, ::testing::ValuesIn(ways), wayName);

// Threads whose contexts share lists use one key at once under the lock: one of them builds,
// all get its number.
TEST(ContextCacheLockedThreads, SharedKeyIsBuiltOnce) {
    const int threads = 4;
    for (int round = 0; round < 3; ++round) {
        // The map outlives the contexts, whose destruction drops its entry.
        QMap<int, int> lists;
        std::mutex mutex;
        std::vector<std::unique_ptr<GLWindow>> windows;
        std::vector<GLWindow*> raw;
        // The first window comes alone because the others need its context to share lists with.
        windows.push_back(std::make_unique<GLWindow>());
        for (int i = 1; i < threads; ++i)
            windows.push_back(std::make_unique<GLWindow>(64, 64, windows.front()->context()));
        for (auto& window : windows)
            raw.push_back(window.get());
        std::atomic<int> builds{0};
        std::vector<int> numbers(threads), isList(threads);
        drawInThreads(raw, [&](int i) {
            // A fixed key in place of the context's own: with shared lists one number serves all
            // four contexts.
            numbers[i] = ContextCache(lists, mutex).findOrBuildLocked(5, [&](int) {
                ++builds;
                return compileList();
            });
            isList[i] = glIsList(GLuint(numbers[i])) ? 1 : 0;
        });
        // The threads that wait for the lock must look again once they hold it, and find the entry
        // instead of building.
        EXPECT_EQ(builds.load(), 1) << "round " << round;
        for (int i = 0; i < threads; ++i) {
            EXPECT_EQ(numbers[i], numbers[0]) << "thread " << i;
            EXPECT_EQ(isList[i], 1) << "thread " << i;
        }
        windows.clear();
        EXPECT_TRUE(lists.isEmpty()) << "round " << round;
    }
}
