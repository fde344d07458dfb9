// Benchmarks of drawing frames and pick passes, and of several rendering threads at once.
#include <GL/gl.h>
#include <QThread>
#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "command.h"
#include "figures.h"
#include "glwindow.h"
#include "paired.h"
#include "scenarioobject.h"
#include "scene.h"

namespace {

// A scene holding count objects on a grid in front of the viewer.
class GridScene : public Scene {
  public:
    explicit GridScene(int count) {
        const int side = 1 + int(std::sqrt(double(count)));
        for (int i = 0; i < count; ++i) {
            ScenarioObject* object = createSceneObject("cube");
            const QString id = QStringLiteral("o%1").arg(i, 6, 10, QLatin1Char('0'));
            object->setScenarioObjectID(id);
            object->setTranslation(float(i % side) - side / 2.0f, float(i / side) - side / 2.0f,
                                   -1.5f * side);
            object->setScale(0.6f, 0.6f, 0.6f);
            scenarioObjectList.insert(id, object);
        }
        setWandPosition(0.1f, 0.1f, -1.0f);
    }

    // What the pick pass draws, unlit as the pass draws it but in one colour for all the
    // objects, with its one pixel read back: the pass less its identifying colours.
    void drawUnlitInOneColour() {
        glDisable(GL_LIGHTING);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glLoadIdentity();
        glPushMatrix();
        glColor3ub(1, 0, 0);
        for (ScenarioObject* object : qAsConst(scenarioObjectList))
            object->draw(true);
        glPopMatrix();
        GLubyte pixel[3];
        glReadPixels(320, 240, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, pixel);
        glEnable(GL_LIGHTING);
    }
};

int objects(int count) {
    return figures::shortMode() ? count / 100 : count;
}

void BM_Frame(benchmark::State& state) {
    GLWindow window(640, 480);
    window.makeCurrent();
    GridScene scene(objects(int(state.range(0))));
    scene.initializeScene();
    window.setPerspective(45, 0.1, 10000);
    scene.drawScene(); // first frame compiles the cube list
    glFinish();
    for (auto _ : state) {
        scene.drawScene();
        glFinish();
    }
    window.doneCurrent();
}

// pass(scene) against a frame of the same objects, in turns in one context; both wait for
// their drawing to finish, as the pick pass's read-back of its pixel does.
void pairedWithFrame(benchmark::State& state, void (*pass)(GridScene&)) {
    GLWindow window(640, 480);
    window.makeCurrent();
    GridScene scene(objects(int(state.range(0))));
    scene.initializeScene();
    window.setPerspective(45, 0.1, 10000);
    // The first frame and the first pass compile the cube's list and the renderer's shaders
    // for each.
    scene.drawScene();
    pass(scene);
    glFinish();
    paired::run(
        state,
        [&] {
            return paired::seconds([&] {
                pass(scene);
                glFinish();
            });
        },
        [&] {
            return paired::seconds([&] {
                scene.drawScene();
                glFinish();
            });
        });
    window.doneCurrent();
}

void BM_PickPass(benchmark::State& state) {
    pairedWithFrame(state, [](GridScene& scene) { scene.updatePointedScenarioObject(); });
}

// The pick pass's drawing in one colour: what the per-object colour changes cost the driver.
void BM_OneColourPass(benchmark::State& state) {
    pairedWithFrame(state, [](GridScene& scene) { scene.drawUnlitInOneColour(); });
}

// threads rendering threads, each with its own context, draw one frame each per iteration.
void BM_RenderThreads(benchmark::State& state) {
    const int threads = int(state.range(0));
    GridScene scene(objects(1000));
    std::vector<std::unique_ptr<GLWindow>> windows;
    for (int i = 0; i < threads; ++i)
        windows.push_back(std::make_unique<GLWindow>(640, 480));

    std::mutex mutex;
    std::condition_variable wake;
    long generation = 0;
    int done = 0;
    bool stop = false;
    std::vector<QThread*> workers;
    for (int i = 0; i < threads; ++i) {
        GLWindow* window = windows[i].get();
        QThread* worker = QThread::create([&, window] {
            window->makeCurrent();
            scene.initializeScene();
            window->setPerspective(45, 0.1, 10000);
            long seen = 0;
            for (;;) {
                {
                    std::unique_lock<std::mutex> lock(mutex);
                    wake.wait(lock, [&] { return stop || generation != seen; });
                    if (stop)
                        break;
                    seen = generation;
                }
                scene.drawScene();
                glFinish();
                std::lock_guard<std::mutex> lock(mutex);
                if (++done == threads)
                    wake.notify_all();
            }
            window->doneCurrent();
        });
        window->context()->moveToThread(worker);
        workers.push_back(worker);
        worker->start();
    }
    auto frame = [&] {
        std::unique_lock<std::mutex> lock(mutex);
        done = 0;
        ++generation;
        wake.notify_all();
        wake.wait(lock, [&] { return done == threads; });
    };
    frame(); // first frames compile the lists
    for (auto _ : state)
        frame();
    {
        std::lock_guard<std::mutex> lock(mutex);
        stop = true;
        wake.notify_all();
    }
    for (QThread* worker : workers) {
        worker->wait();
        delete worker;
    }
}

// The scene's menu of one entry whose name has the given number of characters, drawn open in
// front of the viewer: a label draws only what can show, so a name of 1 MB costs what a
// screenful does.
class LabelScene : public Scene {
  public:
    explicit LabelScene(int characters) {
        Command* command = new Command;
        command->setName(QString(characters, QLatin1Char('W')));
        sceneDefinition.adoptCommand(command);
        sceneDefinition.getCommandVector()->append(command);
        commandPosition[0] = -0.75f;
        commandPosition[1] = -0.6f;
        commandPosition[2] = -2;
    }
    void drawMenu() { drawCommand(false); }
};

void BM_MenuLabel(benchmark::State& state) {
    GLWindow window(640, 480);
    window.makeCurrent();
    window.setPerspective(45, 0.1, 10000);
    LabelScene scene(int(state.range(0)));
    scene.drawMenu();
    glFinish();
    for (auto _ : state) {
        scene.drawMenu();
        glFinish();
    }
    state.counters["characters"] = double(state.range(0));
    window.doneCurrent();
}

// The figures' object counts, and for the charts the counts from 1,000 to 100,000.
void objectCounts(benchmark::internal::Benchmark* b) {
    b->Arg(1000)->Arg(10000);
    if (figures::chartMode())
        b->Arg(2000)->Arg(5000)->Arg(20000)->Arg(50000)->Arg(100000);
}

// The figures' thread counts, and eight threads for the chart.
void threadCounts(benchmark::internal::Benchmark* b) {
    b->Arg(1)->Arg(2)->Arg(4);
    if (figures::chartMode())
        b->Arg(8);
}

} // namespace

BENCHMARK(BM_MenuLabel)->Arg(100)->Arg(1 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Frame)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PickPass)->Apply(objectCounts)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneColourPass)->Arg(1000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderThreads)->Apply(threadCounts)->Unit(benchmark::kMillisecond)->UseRealTime();

static const int registered =
    figures::addPaired("pick pass / frame, 1,000 objects", "BM_PickPass/1000/manual_time", 1.0) +
    figures::addPaired("pick pass / frame, 10,000 objects", "BM_PickPass/10000/manual_time", 1.0) +
    figures::addPaired("pass in one colour / frame, 1,000 objects",
                       "BM_OneColourPass/1000/manual_time", 0) +
    figures::addPaired("pass in one colour / frame, 10,000 objects",
                       "BM_OneColourPass/10000/manual_time", 0) +
    figures::add({"frame, 10,000 / 1,000 objects", "BM_Frame/10000", "BM_Frame/1000", 0}) +
    figures::add({"2 rendering threads: fps together / one thread", "BM_RenderThreads/2/real_time",
                  "BM_RenderThreads/1/real_time", 0, 2}) +
    figures::add({"4 rendering threads: fps together / one thread", "BM_RenderThreads/4/real_time",
                  "BM_RenderThreads/1/real_time", 0, 4});
