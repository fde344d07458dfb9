// Tests that the pick pass, which draws only what can cover its pixel, answers as the full
// pass that draws everything: scenes of cubes and models swept by the wand pixel by pixel.
#include <GL/gl.h>
#include <QByteArray>
#include <QPluginLoader>
#include <QString>
#include <QTemporaryDir>
#include <cmath>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <vector>

#include "capture.h"
#include "casename.h"
#include "contexttest.h"
#include "globestage.h"
#include "gridmodel.h"
#include "hostcalls.h"
#include "interaction_stage.h"
#include "loadedscene.h"
#include "recordingobject.h"
#include "scenarioobject.h"
#include "testscene.h"

namespace {

const int W = 40, H = 30;
const double FOVY = 45;

// A model object fitted to its file, whose shape bounds are the model's drawn points. Its
// boundingBox can be shrunk: the pass must not rely on it.
class ModelShape : public ScenarioObject {
  public:
    ModelShape(Scene* scene, QByteArray file) : ScenarioObject(scene), file(std::move(file)) {
        initialize3dsModel(this->file.data());
    }
    void shrinkBoundingBox() {
        for (auto& axis : boundingBox)
            axis[0] = axis[1] = 0;
    }
    void drawSceneObject() override { render3dsModel(file.data()); }
    bool getShapeBounds(float bounds[3][2]) override { return get3dsModelBounds(bounds); }

    QByteArray file;
};

// A derived object that draws its cube two units to the right of its place and says nothing
// about its extent: the pass must always draw it.
class OffsetShape : public ScenarioObject {
  public:
    using ScenarioObject::ScenarioObject;
    void drawSceneObject() override {
        glTranslatef(2, 0, 0);
        drawSolidCube();
        glTranslatef(-2, 0, 0);
    }
};

// A unit cube that counts its pick drawings.
class CountingCube : public ScenarioObject {
  public:
    using ScenarioObject::ScenarioObject;
    void draw(bool picking) override {
        picks += picking ? 1 : 0;
        ScenarioObject::draw(picking);
    }
    bool getShapeBounds(float bounds[3][2]) override {
        for (int i = 0; i < 3; ++i)
            bounds[i][0] = -0.5f, bounds[i][1] = 0.5f;
        return true;
    }
    int picks = 0;
};

QByteArray modelFile() {
    return QByteArray(STAGEVIEW_SOURCE_DIR "/tests/models/shape.3ds");
}

// A wavy grid of side x side quads, two triangles each, in one mesh with its node, written
// once per process: a model of many faces, which a pick pass draws in part.
QByteArray gridModelFile() {
    static QTemporaryDir dir;
    static const QByteArray path = gridmodel::write(
        dir.filePath("grid.3ds"), gridmodel::Shape{60, 2, 0.3f, 0.4f, 0.3f});
    return path;
}

void add(TestScene& scene, const QString& key, ScenarioObject* object, std::array<float, 3> at,
         std::array<float, 3> scale) {
    object->setScenarioObjectID(key);
    object->setTranslation(at[0], at[1], at[2]);
    object->setScale(scale[0], scale[1], scale[2]);
    scene.scenarioObjectList.insert(key, object);
}

// The eye-coordinate point at distance depth in front of the eye (negative: behind it) that
// projects to window coordinates (wx, wy) under the window's perspective.
std::array<float, 3> wandAt(double wx, double wy, double depth) {
    const double t = std::tan(FOVY / 2 * M_PI / 180);
    const double nx = 2 * wx / W - 1, ny = 2 * wy / H - 1;
    return {float(nx * t * W / H * depth), float(ny * t * depth), float(-depth)};
}

struct SceneCase {
    const char* name;
    std::function<void(TestScene&)> build;
};

// clang-format off
const SceneCase sceneCases[] = {
    {"Row", [](TestScene& s) {
        s.addPlain("a", {-3, 0, -10}, 1); s.addPlain("b", {0, 0, -10}, 1);
        s.addPlain("c", {3, 1.5f, -10}, 1); }},
    // Nearer objects in front of farther ones, drawn in either order.
    {"Overlaps", [](TestScene& s) {
        s.addPlain("a", {0, 0, -20}, 6); s.addPlain("b", {0.5f, 0.5f, -10}, 2);
        s.addPlain("c", {-1, 0, -6}, 1.5f); s.addPlain("d", {1, -1, -30}, 10); }},
    // Behind the eye, around the eye, and crossing the near plane.
    {"AroundTheEye", [](TestScene& s) {
        s.addPlain("behind", {0, 0, 10}, 4); s.addPlain("eye", {0.02f, 0, 0}, 0.5f);
        s.addPlain("near", {1, 0.5f, -0.1f}, 0.5f); s.addPlain("far", {0, 0, -15}, 3);
        s.addPlain("beyond", {0, 0, -990}, 400); }},
    {"ScaledAndMirrored", [](TestScene& s) {
        add(s, "mirrored", new ScenarioObject(&s), {-2, 0, -8}, {-2, 1, -1});
        add(s, "flat", new ScenarioObject(&s), {2, 0, -8}, {2, 0, 2});
        add(s, "tiny", new ScenarioObject(&s), {0, 1, -3}, {0.01f, 0.01f, 0.01f});
        add(s, "long", new ScenarioObject(&s), {0, -2, -40}, {0.2f, 0.2f, 80}); }},
    {"Models", [](TestScene& s) {
        add(s, "m1", new ModelShape(&s, modelFile()), {-1.5f, 0, -6}, {1, 1, 1});
        auto* shrunk = new ModelShape(&s, modelFile());
        shrunk->shrinkBoundingBox();
        add(s, "m2", shrunk, {1.5f, 0.5f, -7}, {1.5f, -1, 1});
        s.addPlain("cube", {0, 0, -12}, 3); }},
    // A model of 7,200 faces, tilted and crossing a cube: a pass draws the parts of it that
    // can cover its pixel.
    {"LargeModel", [](TestScene& s) {
        add(s, "grid", new ModelShape(&s, gridModelFile()), {0, 0, -5}, {2.5f, 2.5f, 2.5f});
        add(s, "tilted", new ModelShape(&s, gridModelFile()), {1, -0.5f, -6}, {1, 3, -1});
        s.addPlain("cube", {-0.5f, 0.3f, -5}, 1.2f); }},
    {"UnknownExtent", [](TestScene& s) {
        add(s, "offset", new OffsetShape(&s), {-2, 0, -8}, {1, 1, 1});
        s.addPlain("cube", {0, 0, -8}, 1);
        add(s, "recorded", new RecordingObject(&s), {0, 1.5f, -9}, {1, 1, 1}); }},
    {"NotDrawn", [](TestScene& s) {
        s.addPlain("a", {0, 0, -10}, 3)->setDisplayState(ScenarioObject::NONE);
        s.addPlain("b", {0, 0, -14}, 3); }},
    {"TurnedView", [](TestScene& s) {
        TestScene::set(s.viewPosition, {5, 2, -3});
        TestScene::set(s.viewDirection, {10, 90, 5});
        s.addPlain("a", {-5, 2, -3}, 1); s.addPlain("b", {-10, 3, -4}, 2);
        s.addPlain("c", {15, 2, -3}, 2); }},
    {"ManyRandom", [](TestScene& s) {
        std::mt19937 random(29);
        std::uniform_real_distribution<float> place(-8, 8), depth(-40, 5), size(0.2f, 3);
        for (int i = 0; i < 300; ++i)
            s.addPlain(QStringLiteral("r%1").arg(i, 3, 10, QLatin1Char('0')),
                       {place(random), place(random), depth(random)}, size(random)); }},
    {"Menu", [](TestScene& s) {
        s.addPlain("a", {0, 0, -3}, 1);
        s.addSceneCommand("Start simulation"); s.addSceneCommand("Stop simulation");
        TestScene::set(s.commandPosition, {-0.4f, -0.2f, -2});
        s.wandMode = Scene::SELECT_COMMAND; }},
};
// clang-format on

class PickEquivalence : public ContextTest, public ::testing::WithParamInterface<SceneCase> {
  protected:
    PickEquivalence() : ContextTest(W, H) {}

    // The pass's answer, the pointed object or menu entry's key, with the wand at eye point p.
    QString answer(TestScene& scene, const std::array<float, 3>& p, bool full) {
        scene.setProperty("fullPickPass", full);
        scene.setWandPosition(p[0], p[1], p[2]);
        window.setPerspective(FOVY, 0.1, 1000);
        scene.updatePointedScenarioObject();
        if (scene.wandMode == Scene::SELECT_COMMAND)
            return QString::number(scene.pointedCommandNum);
        return scene.pointedScenarioObject ? scene.pointedScenarioObject->getScenarioObjectID()
                                           : QString();
    }
};

TEST_P(PickEquivalence, EveryPixelAnswersAsTheFullPass) {
    DebugCapture quiet;
    TestScene scene;
    scene.initializeScene();
    GetParam().build(scene);
    std::mt19937 random(7);
    std::uniform_real_distribution<double> within(0, 1);
    int pointed = 0, positions = 0;
    // Every pixel, at its corner, its centre and a random point inside; in front of the
    // objects, among them and behind the eye.
    for (int y = -1; y <= H; ++y)
        for (int x = -1; x <= W; ++x)
            for (double depth : {1.0, 9.0, -2.0}) {
                const double dx = (x + y) % 3 == 0 ? 0 : (x + y) % 3 == 1 ? 0.5 : within(random);
                const auto p = wandAt(x + dx, y + dx, depth);
                const QString full = answer(scene, p, true);
                EXPECT_EQ(answer(scene, p, false), full)
                    << "window " << x + dx << "," << y + dx << " depth " << depth;
                pointed += full.isEmpty() || full == "-1" ? 0 : 1;
                ++positions;
            }
    EXPECT_GT(pointed, 0) << "the sweep points at something";
    EXPECT_LT(pointed, positions) << "and at nothing somewhere";
}

INSTANTIATE_TEST_SUITE_P(Picking, PickEquivalence, ::testing::ValuesIn(sceneCases), CaseName());

class PixelPass : public ContextTest {
  protected:
    PixelPass() : ContextTest(W, H) {}
    void SetUp() override {
        ContextTest::SetUp();
        scene.initializeScene();
        window.setPerspective(FOVY, 0.1, 1000);
        for (int i = 0; i < 100; ++i) {
            auto* cube = new CountingCube(&scene);
            add(scene, QStringLiteral("c%1").arg(i, 3, 10, QLatin1Char('0')), cube,
                {float(i % 10) * 2 - 9, float(i / 10) * 2 - 9, -30}, {1, 1, 1});
            cubes.push_back(cube);
        }
    }
    int picks() const {
        int sum = 0;
        for (const CountingCube* cube : cubes)
            sum += cube->picks;
        return sum;
    }

    DebugCapture quiet;
    TestScene scene;
    std::vector<CountingCube*> cubes;
};

TEST_F(PixelPass, DrawsOnlyTheObjectsThatCanCoverThePixel) {
    // On the line of sight through the centre of c055 (x 1, y 1).
    scene.setWandPosition(1.0f / 30, 1.0f / 30, -1);
    scene.updatePointedScenarioObject();
    ASSERT_TRUE(scene.pointedScenarioObject);
    EXPECT_EQ(scene.pointedScenarioObject->getScenarioObjectID(), "c055");
    EXPECT_GE(picks(), 1);
    EXPECT_LE(picks(), 4) << "only the cube under the wand and perhaps a neighbour";
    const int before = picks();
    scene.setProperty("fullPickPass", true);
    scene.updatePointedScenarioObject();
    EXPECT_EQ(picks() - before, 100) << "the full pass draws every object";
}

TEST_F(PixelPass, DrawsNothingWhenNothingCanBeMet) {
    for (const auto& p : {std::array<float, 3>{0.5f, 0, -1},  // between the cubes' columns
                          std::array<float, 3>{0, 0, 3},      // behind the eye
                          std::array<float, 3>{40, 0, -1}}) { // outside the window
        scene.setWandPosition(p[0], p[1], p[2]);
        scene.updatePointedScenarioObject();
        EXPECT_FALSE(scene.pointedScenarioObject) << p[0] << "," << p[1] << "," << p[2];
    }
    EXPECT_EQ(picks(), 0);
}

TEST_F(PixelPass, LeavesTheScissorAsItFoundIt) {
    struct Case {
        GLboolean enabled;
        GLint box[4];
    };
    for (const Case& c :
         {Case{GL_FALSE, {1, 2, 3, 4}}, Case{GL_TRUE, {0, 0, W, H}}, Case{GL_TRUE, {0, 0, 5, 5}}}) {
        glScissor(c.box[0], c.box[1], c.box[2], c.box[3]);
        if (c.enabled)
            glEnable(GL_SCISSOR_TEST);
        else
            glDisable(GL_SCISSOR_TEST);
        scene.setWandPosition(1.0f / 30, 1.0f / 30, -1);
        scene.updatePointedScenarioObject();
        GLint box[4];
        glGetIntegerv(GL_SCISSOR_BOX, box);
        EXPECT_EQ(glIsEnabled(GL_SCISSOR_TEST), c.enabled);
        EXPECT_EQ(std::vector<GLint>(box, box + 4), std::vector<GLint>(c.box, c.box + 4));
        if (c.box[2] == W) {
            EXPECT_TRUE(scene.pointedScenarioObject) << "the pixel lies in the box";
        }
    }
    glDisable(GL_SCISSOR_TEST);
}

// Every stage plug-in, as the host loads it: the pointed object after each pass, seen through
// the objects' display states, is the full pass's.
class StageEquivalence : public ::testing::TestWithParam<const char*> {};

TEST_P(StageEquivalence, TheHostSeesTheSameObjectPointed) {
    GlobeStage stage;
    stage.writeTile(GlobeStage::tile(4));
    GLWindow window(W, H);
    ASSERT_TRUE(window.makeCurrent());
    window.setPerspective(FOVY, 0.1, 1000);
    DebugCapture quiet;
    LoadedScene loaded;
    ASSERT_TRUE(loaded.load(GetParam()));
    SceneInterface* scene = loaded.scene;
    scene->initializeScene();
    std::vector<interaction::ObjectSpec> objects;
    std::mt19937 random(3);
    std::uniform_real_distribution<float> place(-6, 6), depth(-30, -4), size(0.5f, 3);
    const char* ids[] = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"};
    for (const char* id : ids)
        objects.push_back(
            {id, "vehicle", place(random), place(random), depth(random), size(random)});
    ASSERT_TRUE(readScenario(*scene, interaction::scenario(objects)));
    auto pointed = [&](const std::array<float, 3>& p, bool full) {
        scene->getQObject()->setProperty("fullPickPass", full);
        scene->setWandPosition(p[0], p[1], p[2]);
        window.setPerspective(FOVY, 0.1, 1000);
        scene->updatePointedScenarioObject();
        scene->updateScene(0);
        for (const char* id : ids)
            if (hostcall::stateOf(loaded.object(id)) == ScenarioObject::HIGHLIGHT)
                return QString(id);
        return QString();
    };
    int hits = 0;
    for (int y = 0; y < H; y += 2)
        for (int x = 0; x < W; x += 2) {
            const auto p = wandAt(x + 0.5, y + 0.5, 2);
            const QString full = pointed(p, true);
            EXPECT_EQ(pointed(p, false), full) << x << "," << y;
            hits += full.isEmpty() ? 0 : 1;
        }
    EXPECT_GT(hits, 0);
}

INSTANTIATE_TEST_SUITE_P(Picking, StageEquivalence,
                         ::testing::Values("basicstage", "motionstage", "earthstage"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param);
                         });

} // namespace
