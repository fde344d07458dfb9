// Benchmarks of screens: stereo frames and a three-wall layout against one screen in mono.
#include <GL/gl.h>
#include <QString>
#include <cmath>
#include <memory>
#include <vector>

#include "input/viewer.h"
#include "figures.h"
#include "paired.h"
#include "rendering/contextframe.h"
#include "rendering/frameloop.h"
#include "rendering/renderview.h"
#include "scenarioobject.h"
#include "scene.h"

namespace {

// A scene of cubes on a ring around the viewer, so that every wall of a cave shows some.
class RingScene : public Scene {
  public:
    explicit RingScene(int count) {
        for (int i = 0; i < count; ++i) {
            ScenarioObject* object = createSceneObject("cube");
            const QString id = QStringLiteral("r%1").arg(i, 6, 10, QLatin1Char('0'));
            object->setScenarioObjectID(id);
            const double angle = 6.283185307179586 * i / count;
            const float distance = 8.0f + float(i % 7);
            object->setTranslation(distance * float(std::sin(angle)), float(i % 5) - 2.0f,
                                   -distance * float(std::cos(angle)));
            object->setScale(0.6f, 0.6f, 0.6f);
            scenarioObjectList.insert(id, object);
        }
        setWandPosition(0.1f, 0.1f, -1.0f);
    }
};

int objects(int count) {
    return figures::shortMode() ? count / 100 : count;
}

const QSize eyePixels(640, 480);

// The layout of a front screen, or of a cave's left, front and right walls, each of
// eyePixels for each eye, seen from a head a little off the middle.
ScreenLayout layoutOf(int walls, StereoMode stereo) {
    ScreenLayout layout = wallLayout(walls, 90, 90, eyePixels);
    layout.namedFiles = true;
    layout.stereo = stereo;
    layout.eyeSeparation = 0.065;
    layout.head.position[0] = 0.1;
    layout.head.position[1] = -0.05;
    return layout;
}

// A frame loop over its own contexts, one per screen of a layout, each on its own rendering
// thread as the host draws them.
class Screens {
  public:
    Screens(Scene* scene, const ScreenLayout& layout) {
        const Viewer viewer(layout);
        QVector<ContextFrame*> list;
        for (int screen = 0; screen < layout.screens.size(); ++screen) {
            views.push_back(std::make_unique<RenderView>(
                stereoSurfaceSize(layout.stereo, layout.screens[screen].size), false));
            frames.push_back(std::make_unique<ContextFrame>(
                views.back().get(), viewer.screenView(screen, 0.1, 10000), screen + 1));
            frames.back()->setEyes(viewer.eyes());
            list << frames.back().get();
        }
        loop = std::make_unique<FrameLoop>(scene, list, true);
        // The pick pass in the screen that shows the wand, straight ahead.
        wandScreen = layout.screens.size() / 2;
        QString error;
        ok = loop->start(&error);
    }
    ~Screens() { loop->stop(); }
    // One frame: the pick pass, the update, every screen's drawing and swap.
    bool step() {
        QString error;
        return loop->step(0, true, wandScreen, &error);
    }

    bool ok = false;

  private:
    std::vector<std::unique_ptr<RenderView>> views;
    std::vector<std::unique_ptr<ContextFrame>> frames;
    std::unique_ptr<FrameLoop> loop;
    int wandScreen = 0;
};

// Frames of the three walls of a cave against frames of one wall in mono, in turns: the pick
// pass, the update, the drawing (read back, so that it is done) and the swap.
void BM_ScreenThreeWalls(benchmark::State& state) {
    RingScene scene(objects(1000));
    Screens mono(&scene, layoutOf(1, StereoMode::None));
    Screens walls(&scene, layoutOf(3, StereoMode::None));
    // The first frames compile the cube's list in every context.
    if (!mono.ok || !walls.ok || !walls.step() || !mono.step()) {
        state.SkipWithError("a context could not be set up or drawn");
        return;
    }
    paired::run(
        state, [&] { return paired::seconds([&] { walls.step(); }); },
        [&] { return paired::seconds([&] { mono.step(); }); });
}

// One screen's context on this thread, drawn as its stereo mode says.
struct Drawn {
    Drawn(Scene* scene, const ScreenLayout& layout)
        : view(stereoSurfaceSize(layout.stereo, eyePixels), false),
          frame(&view, Viewer(layout).screenView(0, 0.1, 10000), 1) {
        frame.setEyes(Viewer(layout).eyes());
        ok = frame.initialize(scene) && frame.draw(scene, true);
    }
    // The frame's drawing, waited for until it is done.
    double draw(Scene* scene) {
        return paired::seconds([&] {
            frame.draw(scene, false);
            glFinish();
        });
    }
    RenderView view;
    ContextFrame frame;
    bool ok = false;
};

// A screen's frame drawn in a stereo mode against one wall's frame in mono (for a head at the
// origin), in turns.
void pairedWithMono(benchmark::State& state, StereoMode stereo) {
    RingScene scene(objects(1000));
    Drawn mono(&scene, wallLayout(1, 0, 45, eyePixels));
    Drawn measured(&scene, layoutOf(1, stereo));
    if (!mono.ok || !measured.ok) {
        state.SkipWithError("a context could not be set up or drawn");
        return;
    }
    paired::run(
        state, [&] { return measured.draw(&scene); }, [&] { return mono.draw(&scene); });
    mono.view.doneCurrent();
}

void BM_ScreenMono(benchmark::State& state) {
    pairedWithMono(state, StereoMode::None);
}

void BM_ScreenSideBySide(benchmark::State& state) {
    pairedWithMono(state, StereoMode::SideBySide);
}

void BM_ScreenAnaglyph(benchmark::State& state) {
    pairedWithMono(state, StereoMode::Anaglyph);
}

} // namespace

BENCHMARK(BM_ScreenMono)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScreenSideBySide)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScreenAnaglyph)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScreenThreeWalls)->UseManualTime()->Unit(benchmark::kMillisecond);

static const int registered =
    figures::addPaired("screen frame drawn in mono / one wall", "BM_ScreenMono/manual_time", 0) +
    figures::addPaired("stereo frame drawn side by side / one wall in mono",
                       "BM_ScreenSideBySide/manual_time", 2.1) +
    figures::addPaired("stereo frame drawn in anaglyph / one wall in mono",
                       "BM_ScreenAnaglyph/manual_time", 2.1) +
    figures::addPaired("three-wall layout frame / one wall in mono",
                       "BM_ScreenThreeWalls/manual_time", 0);
