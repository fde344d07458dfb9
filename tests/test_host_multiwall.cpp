// Tests of the host's walls: several contexts, each drawn by its own rendering thread, against
// one context; the pick pass and updates between frames; wall views; reports and failures.
#include <QFileInfo>
#include <QImage>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "demfixture.h"
#include "hostrun.h"
#include "interaction_stage.h"

namespace {

// A height map of 16 by 16 samples, 30 units apart: a sea in one corner, hills elsewhere.
QByteArray hills() {
    DemFixture dem;
    for (int i = 0; i < 16; ++i) {
        QVector<int> profile;
        for (int j = 0; j < 16; ++j)
            profile << (i + j < 8 ? -5 : 10 * ((i * 7 + j * 3) % 9));
        dem.profiles << profile;
    }
    return dem.bytes();
}

// A stage directory of its own with the interaction definition.
struct Stage : HostStage {
    Stage() : HostStage(interaction::definition()) {}
    // A scenario of one vehicle "v1", of size 1, 10 units straight ahead of the viewer.
    QString oneVehicle() const {
        return write("scenario.xml", interaction::scenario({{"v1", "vehicle", 0, 0, -10, 1}}));
    }
};

// The images match when at most one pixel in a thousand differs by more than 8 in a channel.
::testing::AssertionResult sameFrame(const QImage& actual, const QImage& expected) {
    if (actual.isNull() || expected.isNull())
        return ::testing::AssertionFailure() << "missing image";
    if (actual.size() != expected.size())
        return ::testing::AssertionFailure() << "sizes differ";
    int differing = 0, largest = 0;
    for (int y = 0; y < actual.height(); ++y)
        for (int x = 0; x < actual.width(); ++x) {
            const QRgb a = actual.pixel(x, y), e = expected.pixel(x, y);
            const int d = std::max({std::abs(qRed(a) - qRed(e)), std::abs(qGreen(a) - qGreen(e)),
                                    std::abs(qBlue(a) - qBlue(e))});
            largest = std::max(largest, d);
            differing += d > 8;
        }
    const int allowed = actual.width() * actual.height() / 1000;
    if (differing > allowed)
        return ::testing::AssertionFailure() << differing << " pixels differ (at most " << allowed
                                             << " may), by up to " << largest;
    return ::testing::AssertionSuccess();
}

// A scenario over the hills: a row of vehicles and markers, v1 the one that gets moving.
QByteArray hillScenario() {
    QByteArray xml = "<?xml version=\"1.0\"?>\n<scenario>\n<terrain>hills.dem</terrain>\n";
    for (int i = 0; i < 6; ++i)
        xml += QStringLiteral("<object object_id=\"v%1\" object_type=\"%2\">"
                              "<translation>%3:%4:%5</translation><scale>%6:%6:%6</scale>"
                              "</object>\n")
                   .arg(i + 1)
                   .arg(i % 2 ? "marker" : "vehicle")
                   .arg(60 + 70 * i)
                   .arg(40 + 15 * (i % 3))
                   .arg(-150 - 40 * i)
                   .arg(12 + 4 * i)
                   .toUtf8();
    return xml + "</scenario>\n";
}

// Frames that change from picture to picture: one object starts moving, the viewer flies in
// and turns, the simulation runs on.
const char* hillScript = R"(dt 0.05
frame
png a.png
command scenario_object:forward:v1:0
command scene:Start simulation::0
key Up down
frames 4
key Up up
png b.png
modifiers ctrl
key Left down
frames 3
key Left up
modifiers none
wait 0.2
png c.png
)";

const QStringList hillView{"--view", "250,180,150", "--turn", "-30,0,0"};

struct WallCase {
    const char* name;
    int contexts;
    QStringList options;
};

void PrintTo(const WallCase& c, std::ostream* os) {
    *os << c.name;
}

class WallsDrawTheSameFrames : public ::testing::TestWithParam<WallCase> {
  protected:
    // The pictures of one context, made once for every case.
    static void SetUpTestSuite() {
        reference = new Stage;
        reference->write("hills.dem", hills());
        reference->write("scenario.xml", hillScenario());
        const QString script = reference->write("run.script", hillScript);
        const HostRun run = runHost(reference->arguments(
            reference->path("scenario.xml"), QStringList{"--script", script} + hillView));
        referenceOk = run.exitCode == 0;
        if (!referenceOk)
            std::fprintf(stderr, "%s\n", qPrintable(run.err.right(2000)));
    }
    static void TearDownTestSuite() {
        delete reference;
        reference = nullptr;
    }
    static Stage* reference;
    static bool referenceOk;
};

Stage* WallsDrawTheSameFrames::reference = nullptr;
bool WallsDrawTheSameFrames::referenceOk = false;

TEST_P(WallsDrawTheSameFrames, AsOneContextDoes) {
    const WallCase& c = GetParam();
    ASSERT_TRUE(referenceOk);
    const QStringList names{"a.png", "b.png", "c.png"};
    // The pictures are worth comparing: terrain and objects, and each one different.
    for (const QString& name : names)
        EXPECT_GT(coveredPixels(reference->image(name)), 160 * 120 / 5) << qPrintable(name);
    EXPECT_FALSE(sameFrame(reference->image("b.png"), reference->image("a.png")));
    EXPECT_FALSE(sameFrame(reference->image("c.png"), reference->image("b.png")));

    Stage stage;
    stage.write("hills.dem", hills());
    stage.write("scenario.xml", hillScenario());
    const QString script = stage.write("run.script", hillScript);
    const HostRun run = runHost(
        stage.arguments(stage.path("scenario.xml"),
                        QStringList{"--script", script, "--contexts", QString::number(c.contexts)} +
                            hillView + c.options));
    ASSERT_EQ(run.exitCode, 0) << qPrintable(run.err.right(2000));
    for (const QString& name : names) {
        const QImage expected = reference->image(name);
        for (int wall = 1; wall <= c.contexts; ++wall) {
            const QString wallName =
                QFileInfo(name).baseName() + QStringLiteral("-%1.png").arg(wall);
            EXPECT_TRUE(sameFrame(stage.image(wallName), expected)) << qPrintable(wallName);
        }
        EXPECT_FALSE(QFileInfo::exists(stage.path(name))) << "every wall's file has its number";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Walls, WallsDrawTheSameFrames,
    ::testing::Values(WallCase{"TwoThreads", 2, {}},
                      WallCase{"TwoThreadsSharingLists", 2, {"--share-lists"}},
                      WallCase{"FourThreads", 4, {}},
                      WallCase{"FourThreadsSharingLists", 4, {"--share-lists"}},
                      WallCase{"FourContextsOnOneThread", 4, {"--one-thread"}}),
    [](const ::testing::TestParamInfo<WallCase>& info) { return std::string(info.param.name); });

// The road of one command with two walls: the pick pass and the updates run between the
// frames that both walls draw, and both show the selection and the menu.
TEST(Walls, ShowTheSelectionAndTheMenuThatThePickPassFound) {
    Stage stage;
    const QString scenario = stage.oneVehicle();
    const QString script =
        stage.write("run.script", QByteArray(roadOfOneCommand) + "png issued.png\n");
    const HostRun run =
        runHost(stage.arguments(scenario, {"--script", script, "--contexts", "2", "--verbose"}));
    ASSERT_EQ(run.exitCode, 0) << qPrintable(run.err.right(2000));
    EXPECT_TRUE(run.err.contains("issue command: scenario_object:forward:v1:0"))
        << qPrintable(run.err.right(2000));
    for (const char* wall : {"1", "2"}) {
        const QString suffix = QStringLiteral("-%1.png").arg(wall);
        EXPECT_EQ(selectionPixels(stage.image("start" + suffix)), 0) << wall;
        EXPECT_GT(selectionPixels(stage.image("selected" + suffix)), 20) << wall;
        EXPECT_EQ(menuPixels(stage.image("selected" + suffix)), 0) << wall;
        EXPECT_GT(menuPixels(stage.image("menu" + suffix)), 1000) << wall;
        // Issuing the command closed the menu; the object stays selected.
        EXPECT_EQ(menuPixels(stage.image("issued" + suffix)), 0) << wall;
        EXPECT_GT(selectionPixels(stage.image("issued" + suffix)), 20) << wall;
    }
    EXPECT_TRUE(sameFrame(stage.image("menu-2.png"), stage.image("menu-1.png")));
}

// Three walls 45 degrees apart, with an object ten units away in the middle of each.
struct TurnedWalls {
    Stage stage;
    QString scenario;
    TurnedWalls() {
        const float d = 7.0710678f;
        scenario =
            stage.write("scenario.xml", interaction::scenario({{"left", "vehicle", -d, 0, -d, 1},
                                                               {"ahead", "vehicle", 0, 0, -10, 1},
                                                               {"right", "vehicle", d, 0, -d, 1}}));
    }
};

TEST(Walls, EachWallLooksByItsOwnHeading) {
    TurnedWalls walls;
    // The wand far behind the eye, where no wall shows it.
    const QString script = walls.stage.write("run.script", "wand 0 0 1000\nframe\npng w.png\n");
    HostRun run = runHost(walls.stage.arguments(
        walls.scenario, {"--script", script, "--contexts", "3", "--wall-angle", "45"}));
    ASSERT_EQ(run.exitCode, 0) << qPrintable(run.err.right(2000));
    const char* turns[] = {"0,45,0", "0,0,0", "0,-45,0"};
    for (int wall = 0; wall < 3; ++wall) {
        const QImage image = walls.stage.image(QStringLiteral("w-%1.png").arg(wall + 1));
        ASSERT_FALSE(image.isNull());
        // The wall's object in its middle, and nothing else.
        EXPECT_FALSE(isBackground(image.pixel(80, 60))) << wall;
        EXPECT_LT(coveredPixels(image), 400) << wall;
        // The same view as one context whose viewer is turned by the wall's heading.
        const QString turned = QStringLiteral("t%1.png").arg(wall);
        const QString turnScript = walls.stage.write(
            "turn.script", QStringLiteral("wand 0 0 1000\nframe\npng %1\n").arg(turned).toUtf8());
        run = runHost(
            walls.stage.arguments(walls.scenario, {"--script", turnScript, "--turn", turns[wall]}));
        ASSERT_EQ(run.exitCode, 0) << qPrintable(run.err.right(2000));
        EXPECT_TRUE(sameFrame(image, walls.stage.image(turned))) << wall;
    }
}

// The pick pass runs in the wand's wall, under its turned projection: the pixel in the middle
// of the left or right wall selects the object that wall shows.
class WandWall : public ::testing::TestWithParam<int> {};

TEST_P(WandWall, SelectsWhatItsWallShows) {
    const int wandWall = GetParam();
    TurnedWalls walls;
    const QString script = walls.stage.write(
        "run.script", QStringLiteral("wall %1\nwand-pixel 80 60\nclick button3\nframe\npng s.png\n")
                          .arg(wandWall)
                          .toUtf8());
    const HostRun run = runHost(walls.stage.arguments(
        walls.scenario, {"--script", script, "--contexts", "3", "--wall-angle", "45"}));
    ASSERT_EQ(run.exitCode, 0) << qPrintable(run.err.right(2000));
    for (int wall = 1; wall <= 3; ++wall) {
        const int green = selectionPixels(walls.stage.image(QStringLiteral("s-%1.png").arg(wall)));
        if (wall == wandWall)
            EXPECT_GT(green, 20) << "wall " << wall;
        else
            EXPECT_EQ(green, 0) << "wall " << wall;
    }
}

INSTANTIATE_TEST_SUITE_P(Walls, WandWall, ::testing::Values(1, 3));

TEST(Walls, ReportTheFirstFrameOfEveryContextAndTheirFrameTimes) {
    Stage stage;
    const QString scenario = stage.oneVehicle();
    const HostRun run = runHost(stage.arguments(scenario, {"--frames", "6", "--contexts", "3"}));
    ASSERT_EQ(run.exitCode, 0) << qPrintable(run.err.right(2000));
    for (int context = 1; context <= 3; ++context) {
        const int before = run.out.indexOf(
            QStringLiteral("stagehost: drawing the first frame in context %1 ").arg(context));
        const int after = run.out.indexOf(
            QStringLiteral("stagehost: first frame in context %1 drawn in ").arg(context));
        EXPECT_GE(before, 0) << context << qPrintable(run.out);
        EXPECT_GT(after, before) << context;
    }
    EXPECT_TRUE(run.out.contains("stagehost: 5 frames in ")) << qPrintable(run.out);
    const QRegularExpression perContext(
        "stagehost: drawing and swapping, per frame: context 1 [0-9.]+ ms, context 2 [0-9.]+ "
        "ms, context 3 [0-9.]+ ms\n");
    EXPECT_TRUE(run.out.contains(perContext)) << qPrintable(run.out);
}

TEST(Walls, WriteOnePictureForEachWall) {
    Stage stage;
    const QString scenario = stage.oneVehicle();
    const HostRun run = runHost(stage.arguments(
        scenario, {"--contexts", "2", "--output", stage.path("out/walls.view.png")}));
    ASSERT_EQ(run.exitCode, 0) << qPrintable(run.err.right(2000));
    EXPECT_FALSE(stage.image("out/walls.view-1.png").isNull()) << qPrintable(run.out);
    EXPECT_FALSE(stage.image("out/walls.view-2.png").isNull());
    EXPECT_FALSE(QFileInfo::exists(stage.path("out/walls.view.png")));
}

TEST(Walls, RunInWindowsSideBySideAndQuitTogether) {
    Stage stage;
    const QString scenario = stage.oneVehicle();
    const QString script = stage.write("run.script", "frames 3\npng shown.png\nquit\n");
    const HostRun run =
        runHost(stage.arguments(scenario, {"--window", "--script", script, "--contexts", "2"}));
    ASSERT_EQ(run.exitCode, 0) << qPrintable(run.err.right(2000));
    EXPECT_TRUE(sameFrame(stage.image("shown-2.png"), stage.image("shown-1.png")));
    EXPECT_GT(coveredPixels(stage.image("shown-1.png")), 0);
}

// A bad wall option, or a script's wall beyond the contexts, ends the host before anything
// is drawn; what each bad option or line says is tested on the parsers themselves.
TEST(Walls, ABadWallOptionEndsTheHostBeforeAnythingIsDrawn) {
    Stage stage;
    const QString scenario = stage.oneVehicle();
    const HostRun run = runHost(stage.arguments(scenario, {"--contexts", "0"}));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(
        "stagehost: --contexts 0 is out of range: it needs a number of walls from 1 to 16"))
        << qPrintable(run.err.right(2000));
    EXPECT_FALSE(run.out.contains("drawing the first frame")) << qPrintable(run.out);
}

TEST(Walls, AScriptWallBeyondTheContextsEndsTheHostBeforeAnythingIsDrawn) {
    Stage stage;
    const QString scenario = stage.oneVehicle();
    const QString script = stage.write("run.script", "frame\nwall 3\nframe\n");
    const HostRun run = runHost(stage.arguments(scenario, {"--contexts", "2", "--script", script}));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(
        QStringLiteral("stagehost: %1:2: wall needs a wall number from 1 to 2").arg(script)))
        << qPrintable(run.err.right(2000));
    EXPECT_FALSE(run.out.contains("drawing the first frame")) << qPrintable(run.out);
}

// Without OpenGL the contexts cannot be made: the host says so and ends, with no thread left
// waiting for another.
TEST(Walls, AContextThatCannotBeCreatedEndsTheHostWithAnError) {
    Stage stage;
    const QString scenario = stage.oneVehicle();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_XCB_GL_INTEGRATION", "none");
    const HostRun run =
        runHost(stage.arguments(scenario, {"--contexts", "2", "--frames", "3"}), environment);
    EXPECT_EQ(run.exitCode, 1) << qPrintable(run.err.right(2000));
    EXPECT_TRUE(run.err.contains("stagehost: cannot create OpenGL context 1 of 2"))
        << qPrintable(run.err.right(2000));
}

} // namespace
