// Tests of the scene's context set-up and frame: state, background, view transform, light,
// object order, wand ray, menu and the read lock.
#include <GL/gl.h>
#include <QFile>
#include <QImage>
#include <QMatrix4x4>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QVector3D>
#include <array>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

#include "casename.h"
#include "contexttest.h"
#include "drawing_support.h"
#include "glwindow.h"
#include "hostrun.h"
#include "recordingobject.h"
#include "scenarioobject.h"
#include "testscene.h"

using namespace drawing;

namespace {

const Rgb kClear = rgb(0.7, 0.7, 0.9);

// 128 x 128 pixels, 45 degrees vertical field of view, the wand out of sight.
class FrameDrawing : public ContextTest {
  protected:
    FrameDrawing() : ContextTest(128, 128) {}
    void SetUp() override {
        ContextTest::SetUp();
        scene.initializeScene();
        window.setPerspective(45, 0.1, 1000);
        scene.set(scene.wandPosition, {1000, 0, 0});
    }
    Rgb centre() { return Frame(window).at(64, 64); }

    TestScene scene;
};

} // namespace

TEST_F(FrameDrawing, InitializeSceneSetsTheContextsState) {
    // Start from the opposite of every setting.
    glShadeModel(GL_FLAT);
    for (GLenum cap : {GL_LIGHTING, GL_LIGHT0, GL_COLOR_MATERIAL, GL_BLEND, GL_NORMALIZE,
                       GL_DEPTH_TEST, GL_CULL_FACE, GL_MULTISAMPLE})
        glDisable(cap);
    glColorMaterial(GL_FRONT, GL_AMBIENT);
    glBlendFunc(GL_ONE, GL_ZERO);
    glLineWidth(1);
    glLoadIdentity();

    scene.initializeScene();
    expectSceneContextState();
}

// The frame clears colour and depth and replaces whatever the model-view matrix held.
TEST_F(FrameDrawing, FrameStartsFromTheBackgroundWhateverCameBefore) {
    clearTo(1, 0, 0);
    glClearDepth(0);
    glClear(GL_DEPTH_BUFFER_BIT);
    glTranslatef(100, 100, 100);
    glDisable(GL_LIGHTING);
    scene.addPlain("a", {0, 0, -10});
    scene.drawScene();

    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    const Frame frame(window);
    for (auto corner : {std::array<int, 2>{0, 0}, {127, 0}, {0, 127}, {127, 127}, {64, 5}})
        EXPECT_TRUE(near(frame.at(corner[0], corner[1]), kClear, 1))
            << describe(frame.at(corner[0], corner[1]));
    const Rgb middle = frame.at(64, 64);
    EXPECT_FALSE(near(middle, kClear, 8)) << describe(middle);
    EXPECT_FALSE(near(middle, rgb(1, 0, 0), 8)) << describe(middle);
}

TEST_F(FrameDrawing, EmptySceneIsAllBackground) {
    scene.drawScene();
    const Coverage result = checkCoverage(
        Frame(window), {-1, -1, 129, 129}, 0, [](const Rgb& p) { return near(p, kClear, 1); },
        [](const Rgb&) { return true; });
    EXPECT_EQ(result.insideChecked, 128 * 128);
    EXPECT_EQ(result.insideWrong, 0);
}

// The view transform: rotations by -viewDirection about x, y and z in that order, then the
// translation by -viewPosition. The object ahead shows at the centre; the decoy lies where
// a wrong order or sign would put the view, and must not.
struct ViewCase {
    const char* name;
    std::array<float, 3> position, direction, ahead, decoy;
};
class ViewTransform : public FrameDrawing, public ::testing::WithParamInterface<ViewCase> {};

TEST_P(ViewTransform, ObjectStraightAheadShowsAtTheCentre) {
    const ViewCase c = GetParam();
    scene.set(scene.viewPosition, c.position);
    scene.set(scene.viewDirection, c.direction);
    scene.addPlain("ahead", c.ahead);
    scene.drawScene();
    EXPECT_FALSE(near(centre(), kClear, 8)) << c.name << ": " << describe(centre());

    scene.clearObjects();
    scene.addPlain("decoy", c.decoy);
    scene.drawScene();
    EXPECT_TRUE(near(centre(), kClear, 1)) << c.name << ": " << describe(centre());
}

// clang-format off
const ViewCase viewCases[] = {
    {"None",             {0, 0, 0},  {0, 0, 0},   {0, 0, -10}, {0, 0, 10}},
    {"Heading90",        {0, 0, 0},  {0, 90, 0},  {-10, 0, 0}, {10, 0, 0}},
    {"Pitch90",          {0, 0, 0},  {90, 0, 0},  {0, 10, 0},  {0, -10, 0}},
    {"PitchThenHeading", {0, 0, 0},  {90, 90, 0}, {0, 10, 0},  {-10, 0, 0}},
    {"HeadingThenRoll",  {0, 0, 0},  {0, 90, 90}, {0, -10, 0}, {-10, 0, 0}},
    {"Moved",            {5, -3, 2}, {0, 0, 0},   {5, -3, -8}, {-5, 3, -12}},
    {"MovedAndTurned",   {5, 0, 0},  {0, 90, 0},  {-5, 0, 0},  {-10, 0, -5}},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Views, ViewTransform, ::testing::ValuesIn(viewCases), CaseName());

// Light 0 is set at (0, 7000, 3000) under the view transform: it stands in the scene.
TEST_F(FrameDrawing, LightStandsAtItsScenePointUnderTheView) {
    scene.set(scene.viewPosition, {10, 0, 0});
    scene.set(scene.viewDirection, {0, 90, 0});
    scene.addPlain("a", {-5, 0, 0})->setDisplayState(ScenarioObject::HIGHLIGHT);
    scene.drawScene();
    std::array<float, 4> eye{};
    glGetLightfv(GL_LIGHT0, GL_POSITION, eye.data());
    // (0, 7000, 3000) - (10, 0, 0), turned by -90 degrees about y: (x, y, z) -> (-z, y, x).
    const std::array<float, 4> expected{-3000, 7000, -10, 1};
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(eye[i], expected[i], 0.05) << "component " << i;
}

TEST_F(FrameDrawing, ObjectsAreDrawnInKeyOrderAndNotForPicking) {
    std::vector<std::pair<QString, bool>> calls;
    for (const char* key : {"b", "a", "c", "B"})
        (new RecordingObject(&scene, key))->drawOrder = &calls;
    scene.drawScene();
    const std::vector<std::pair<QString, bool>> expected{
        {"B", false}, {"a", false}, {"b", false}, {"c", false}};
    EXPECT_EQ(calls, expected);
}

TEST_F(FrameDrawing, FrameHoldsTheReadLockThroughout) {
    std::vector<bool> writable, readable;
    auto probe = [&] {
        const bool w = scene.lock.tryLockForWrite();
        if (w)
            scene.lock.unlock();
        writable.push_back(w);
        const bool r = scene.lock.tryLockForRead();
        if (r)
            scene.lock.unlock();
        readable.push_back(r);
    };
    (new RecordingObject(&scene, "a"))->whileDrawing = probe;
    scene.wandMode = Scene::SELECT_COMMAND;
    scene.onDrawCommand = probe;
    scene.drawScene();
    EXPECT_EQ(writable, (std::vector<bool>{false, false}));
    EXPECT_EQ(readable, (std::vector<bool>{true, true}));
    ASSERT_TRUE(scene.lock.tryLockForWrite()) << "the frame kept the lock";
    scene.lock.unlock();
}

// The wand ray: a box 0.03 across and 50 long from the wand along its -z axis, in eye
// coordinates. Pointed along the eye's +x axis from just in front of the viewer, it shows as a
// horizontal band through the middle rows.
namespace {
void pointWandAcross(TestScene& scene) {
    scene.set(scene.wandPosition, {0, 0, -0.5f});
    scene.set(scene.wandDirection, {0, 90, 0});
}
std::vector<bool> bandMask(const Frame& frame) {
    std::vector<bool> mask;
    for (int y = 40; y < 88; ++y)
        for (int x = 70; x < 128; x += 3)
            mask.push_back(!near(frame.at(x, y), kClear, 8));
    return mask;
}
} // namespace

TEST_F(FrameDrawing, WandRayIsAThinBoxInTheCurrentColour) {
    pointWandAcross(scene);
    glColor3f(1, 0, 0);
    scene.drawScene();
    const Frame frame(window);
    const Rgb onRay = frame.at(100, 64);
    EXPECT_GT(onRay.r, onRay.g + 40) << describe(onRay);
    EXPECT_NEAR(onRay.g, onRay.b, 2) << describe(onRay);
    // Half-thickness 0.015 at distance 0.5: about 4.6 pixels either side of row 64.
    EXPECT_TRUE(near(frame.at(100, 72), kClear, 1)) << describe(frame.at(100, 72));
    EXPECT_TRUE(near(frame.at(100, 56), kClear, 1)) << describe(frame.at(100, 56));
    EXPECT_FALSE(near(frame.at(100, 61), kClear, 8));
    EXPECT_FALSE(near(frame.at(100, 67), kClear, 8));
    // It starts at the wand, straight ahead of the viewer: nothing to the left of the centre.
    EXPECT_TRUE(near(frame.at(56, 64), kClear, 1)) << describe(frame.at(56, 64));
}

TEST_F(FrameDrawing, WandRayStaysOnScreenWhenTheViewMoves) {
    pointWandAcross(scene);
    scene.drawScene();
    const std::vector<bool> still = bandMask(Frame(window));
    ASSERT_GT(std::count(still.begin(), still.end(), true), 20);

    scene.set(scene.viewPosition, {3, 4, 5});
    scene.set(scene.viewDirection, {10, 45, 20});
    scene.drawScene();
    EXPECT_EQ(bandMask(Frame(window)), still);
}

struct MenuCase {
    const char* name;
    Scene::WAND_MODE mode;
    size_t calls;
};
class MenuDrawing : public FrameDrawing, public ::testing::WithParamInterface<MenuCase> {};

TEST_P(MenuDrawing, MenuDrawnAfterTheWandInEyeCoordinatesOnlyWhenOpen) {
    pointWandAcross(scene);
    scene.set(scene.viewPosition, {1, 2, 3});
    scene.set(scene.viewDirection, {0, 30, 0});
    scene.wandMode = GetParam().mode;
    std::array<float, 16> matrix{};
    Rgb rayAtMenuTime{};
    scene.onDrawCommand = [&] {
        glGetFloatv(GL_MODELVIEW_MATRIX, matrix.data());
        rayAtMenuTime = Frame(window).at(100, 64);
    };
    scene.drawScene();
    ASSERT_EQ(scene.menuCalls.size(), GetParam().calls);
    if (GetParam().calls == 1) {
        EXPECT_FALSE(scene.menuCalls[0]) << "drawn for selection";
        EXPECT_EQ(matrix, (std::array<float, 16>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
        EXPECT_FALSE(near(rayAtMenuTime, kClear, 8)) << "the wand ray was not drawn yet";
    }
}

// clang-format off
const MenuCase menuCases[] = {
    {"SelectObject",  Scene::SELECT_OBJECT,  0},
    {"SelectCommand", Scene::SELECT_COMMAND, 1},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Modes, MenuDrawing, ::testing::ValuesIn(menuCases), CaseName());

TEST_F(FrameDrawing, TerrainEntryWithoutALoadedTerrainStillDrawsTheFrame) {
    scene.scenarioInfoList.insert("terrain", "missing.dem");
    scene.addPlain("a", {0, 0, -10});
    scene.drawScene();
    EXPECT_FALSE(near(centre(), kClear, 8));
    EXPECT_TRUE(near(Frame(window).at(2, 2), kClear, 1));
}

// Several rendering threads, each with its own context, draw frames of the same scene at
// once: each sees the objects and the wand ray, the first GLUT drawing included.
TEST(FrameDrawingThreads, ContextsDrawTheSameSceneAtOnce) {
    TestScene scene;
    scene.addPlain("a", {0, 0, -10});
    pointWandAcross(scene);
    const int threads = 4;
    Windows windows(threads, 128, 128);
    const std::vector<GLWindow*> raw = windows.all();
    std::vector<Rgb> object(threads), ray(threads), empty(threads);
    drawInThreads(raw, [&](int i) {
        scene.initializeScene();
        raw[i]->setPerspective(45, 0.1, 1000);
        for (int frame = 0; frame < 3; ++frame) {
            scene.drawScene();
            const Frame read(*raw[i]);
            object[i] = read.at(64, 74);
            ray[i] = read.at(110, 64);
            empty[i] = read.at(5, 120);
        }
    });
    for (int i = 0; i < threads; ++i) {
        EXPECT_FALSE(near(object[i], kClear, 8)) << "thread " << i << ": " << describe(object[i]);
        EXPECT_FALSE(near(ray[i], kClear, 8)) << "thread " << i << ": " << describe(ray[i]);
        EXPECT_TRUE(near(empty[i], kClear, 1)) << "thread " << i << ": " << describe(empty[i]);
    }
}

// The host's picture of the bundled basicstage example, in the view that the main command
// asks for: every object of the scenario shows at the point where its translation projects,
// and the background there once the objects are taken out. The terrain is left out, so that
// nothing but the objects can cover the background.
TEST(BasicstageExample, HostPictureShowsEveryObjectWhereTheScenarioPutsIt) {
    const QString example = QStringLiteral(STAGEVIEW_SOURCE_DIR "/examples/basicstage");
    QFile source(example + "/scenario.xml");
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QString scenario = QString::fromUtf8(source.readAll());
    QString flat = scenario;
    flat.remove(QRegularExpression("<terrain>[^<]*</terrain>"));
    QString empty = flat;
    empty.remove(
        QRegularExpression("<object .*?</object>", QRegularExpression::DotMatchesEverythingOption));

    std::vector<QVector3D> places;
    QRegularExpression translation("<translation>([^<]*)</translation>");
    for (auto match = translation.globalMatch(flat); match.hasNext();) {
        const QStringList xyz = match.next().captured(1).split(':');
        ASSERT_EQ(xyz.size(), 3);
        places.emplace_back(xyz[0].toFloat(), xyz[1].toFloat(), xyz[2].toFloat());
    }
    ASSERT_GE(places.size(), 10u);

    QTemporaryDir dir;
    auto render = [&](const QString& text, const QString& name) {
        QFile out(dir.filePath(name + ".xml"));
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(text.toUtf8());
        out.close();
        const HostRun run =
            runHost({"--stage", "basicstage", "--stage-dir", example, "--scenario", out.fileName(),
                     "--view", "38,25,20", "--turn", "-25,0,0", "--size", "400x300", "--frames",
                     "2", "--output", dir.filePath(name + ".png")},
                    QProcessEnvironment::systemEnvironment(), 120000);
        EXPECT_EQ(run.exitCode, 0) << qPrintable(run.err);
        return QImage(dir.filePath(name + ".png"));
    };
    const QImage withObjects = render(flat, "objects");
    const QImage without = render(empty, "empty");
    ASSERT_EQ(withObjects.size(), QSize(400, 300));
    ASSERT_EQ(without.size(), QSize(400, 300));

    // The frame's view: turned by 25 degrees about x (the pitch of -25 undone), moved by
    // -(38, 25, 20); the host's projection: 45 degrees, near 0.1.
    QMatrix4x4 view;
    view.perspective(45, 400.0f / 300.0f, 0.1f, 20000);
    view.rotate(25, 1, 0, 0);
    view.translate(-38, -25, -20);
    int shown = 0;
    for (const QVector3D& place : places) {
        const QVector3D ndc = view.map(place);
        const int x = int((ndc.x() + 1) / 2 * 400), y = int((1 - ndc.y()) / 2 * 300);
        ASSERT_TRUE(x >= 0 && x < 400 && y >= 0 && y < 300) << x << ", " << y;
        const QRgb empty_pixel = without.pixel(x, y), object_pixel = withObjects.pixel(x, y);
        EXPECT_TRUE(near({qRed(empty_pixel), qGreen(empty_pixel), qBlue(empty_pixel)}, kClear, 1))
            << x << ", " << y;
        const Rgb at{qRed(object_pixel), qGreen(object_pixel), qBlue(object_pixel)};
        EXPECT_FALSE(near(at, kClear, 8)) << "no object at " << x << ", " << y;
        shown += near(at, kClear, 8) ? 0 : 1;
    }
    EXPECT_EQ(shown, int(places.size()));
}
