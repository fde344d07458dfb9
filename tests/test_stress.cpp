// Stress test: rendering threads draw the loaded scene in their own contexts while the update
// thread runs pick passes, updates, commands and the command menu; every wait is bounded.
#include <GL/gl.h>
#include <QSignalSpy>
#include <QThread>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "capture.h"
#include "hostcalls.h"
#include "interaction_stage.h"
#include "threads.h"

using namespace interaction;

namespace {

using Clock = std::chrono::steady_clock;

// Ends the process when the test makes no progress in time: a deadlock fails the run
// instead of hanging it.
class Watchdog {
  public:
    explicit Watchdog(std::chrono::seconds limit)
        : thread([this, limit] {
              std::unique_lock<std::mutex> lock(mutex);
              if (!done.wait_for(lock, limit, [this] { return dismissed; })) {
                  std::fprintf(stderr, "stress test: not finished within %lld s, deadlocked\n",
                               static_cast<long long>(limit.count()));
                  std::fflush(stderr);
                  std::abort();
              }
          }) {}
    ~Watchdog() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            dismissed = true;
        }
        done.notify_all();
        thread.join();
    }

  private:
    std::mutex mutex;
    std::condition_variable done;
    bool dismissed = false;
    std::thread thread;
};

// What one rendering thread saw.
struct RenderRecord {
    int frames = 0;
    int framesDuringUpdates = 0;
    int badFrames = 0;
    bool timedOut = false;
};

const int SIZE = 64;
// The clear colour (0.7, 0.7, 0.9) and the pixel of object a's centre (-3, 0, -10).
const int CLEAR[3] = {179, 179, 230};
const int A_X = 8, A_Y = 32;

bool isClear(const std::array<unsigned char, 4>& p, int tolerance) {
    for (int k = 0; k < 3; ++k)
        if (std::abs(int(p[k]) - CLEAR[k]) > tolerance)
            return false;
    return true;
}

} // namespace

TEST(StressRendering, ThreadsDrawWhileTheUpdateThreadPicksUpdatesAndIssuesCommands) {
    Watchdog watchdog(std::chrono::seconds(600));
    Stage stage(SIZE, SIZE);
    ASSERT_TRUE(stage.ok);
    DebugCapture quiet;
    ASSERT_TRUE(stage.read({{"a", "vehicle", -3, 0, -10, 1},
                            {"b", "vehicle", 0, 0, -10, 1},
                            {"c", "vehicle", 3, 1.5f, -10, 1}}));
    QSignalSpy selectionChanges(stage.scene->getQObject(), SIGNAL(sceneSelectionChanged()));
    SceneInterface* scene = stage.scene;

    const int threadCount = 3;
    const int minFrames = 10;
    const int maxFrames = 3000;
    const auto renderLimit = std::chrono::seconds(300);
    std::vector<std::unique_ptr<GLWindow>> windows;
    std::vector<RenderRecord> records(threadCount);
    std::vector<std::unique_ptr<QThread>> threads;
    std::atomic<int> started{0};
    std::atomic<bool> updatesRunning{false}, updatesDone{false};
    QThread* home = QThread::currentThread();
    for (int i = 0; i < threadCount; ++i) {
        windows.push_back(std::make_unique<GLWindow>(SIZE, SIZE));
        GLWindow* window = windows.back().get();
        RenderRecord* record = &records[i];
        threads.emplace_back(QThread::create([=, &started, &updatesRunning, &updatesDone] {
            window->makeCurrent();
            scene->initializeScene();
            window->setPerspective(45.0, 0.1, 1000.0);
            const auto deadline = Clock::now() + renderLimit;
            ++started;
            while (record->frames < maxFrames && (!updatesDone || record->frames < minFrames)) {
                if (Clock::now() > deadline) {
                    record->timedOut = true;
                    break;
                }
                const bool during = updatesRunning && !updatesDone;
                scene->drawScene();
                glFinish();
                // The frame was drawn whole in this context: the background where nothing
                // is, and object a, which never moves, at its place.
                if (!isClear(window->pixel(2, 2), 3) || isClear(window->pixel(A_X, A_Y), 8))
                    ++record->badFrames;
                ++record->frames;
                record->framesDuringUpdates += during ? 1 : 0;
            }
            window->doneCurrent();
            window->context()->moveToThread(home);
        }));
        window->context()->moveToThread(threads.back().get());
    }
    for (auto& thread : threads)
        startThread(thread.get());
    const auto startLimit = Clock::now() + std::chrono::seconds(120);
    while (started < threadCount && Clock::now() < startLimit)
        QThread::msleep(5);
    ASSERT_EQ(started.load(), threadCount) << "rendering threads did not start";

    // The update thread: one host frame is a pick pass, an update and its own drawing.
    updatesRunning = true;
    auto frame = [&](double delta_time = 0.0) { stage.frame(delta_time); };

    // Select b; open its menu at the wand, (0, 0, -11); choose "forward", the top entry of
    // three, whose centre lies at (0.75, 1.6, -12).
    stage.pointAndClick(0, 0, -10);
    EXPECT_EQ(stage.selected(), stage.object("b"));
    stage.click("button1");
    frame();
    stage.pointAndClick(0.75f, 1.6f, -12);
    // Point at empty space: the selection is dropped. Open the scene's menu at (1.5, 0, -11)
    // and choose "Start simulation", the top entry of two, centred at (2.25, 0.9, -12).
    stage.pointAndClick(1.5f, 0, -10);
    EXPECT_EQ(stage.selected(), nullptr);
    stage.click("button1");
    frame();
    stage.pointAndClick(2.25f, 0.9f, -12);
    // The simulation runs for 40 updates of 0.05 while the menu opens and closes.
    const int steps = 40;
    const double step = 0.05;
    for (int k = 0; k < steps; ++k) {
        if (k % 5 == 0)
            stage.click("button1");
        frame(step);
    }
    scene->processCommand("scene:Stop simulation::0");
    for (int k = 0; k < 10; ++k)
        frame(step);
    stage.pointAndClick(3, 1.5f, -10);
    frame();
    updatesDone = true;

    for (int i = 0; i < threadCount; ++i) {
        const bool finished =
            joinThread(threads[i].get(), (unsigned long)(renderLimit.count()) * 1000 + 60000);
        if (!finished) {
            std::fprintf(stderr, "stress test: rendering thread %d did not finish\n", i);
            std::abort();
        }
    }
    for (int i = 0; i < threadCount; ++i) {
        const RenderRecord& r = records[i];
        EXPECT_FALSE(r.timedOut) << "thread " << i;
        EXPECT_GE(r.frames, minFrames) << "thread " << i;
        EXPECT_GT(r.framesDuringUpdates, 0) << "thread " << i << " never drew during updates";
        EXPECT_EQ(r.badFrames, 0) << "thread " << i << " of " << r.frames << " frames";
    }

    // b went forward at 10 units per unit of time for 40 updates of 0.05, then stopped; a and
    // c stayed. Selections: b, none, c.
    QObject* a = stage.object("a");
    QObject* b = stage.object("b");
    QObject* c = stage.object("c");
    ASSERT_TRUE(a && b && c);
    EXPECT_FLOAT_EQ(hostcall::xOf(a), -3);
    EXPECT_FLOAT_EQ(hostcall::zOf(a), -10);
    EXPECT_FLOAT_EQ(hostcall::xOf(b), 0);
    EXPECT_FLOAT_EQ(hostcall::yOf(b), 0);
    EXPECT_NEAR(hostcall::zOf(b), -10 - 10 * step * steps, 1e-3);
    EXPECT_FLOAT_EQ(hostcall::yOf(c), 1.5f);
    EXPECT_FLOAT_EQ(hostcall::zOf(c), -10);
    EXPECT_EQ(stage.selected(), c);
    EXPECT_EQ(selectionChanges.count(), 3);
    EXPECT_EQ(stage.displayState("a"), APPEAR);
    EXPECT_EQ(stage.displayState("b"), APPEAR);
    EXPECT_EQ(stage.displayState("c"), SELECT);
}
