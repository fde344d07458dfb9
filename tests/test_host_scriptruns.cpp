// Tests of the host's scripts of timed input and command-line commands, running the host.
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "hostrun.h"
#include "interaction_stage.h"

namespace {

// The interaction scene with one vehicle "v1", of size 1, 10 units straight ahead of the
// viewer.
struct OneVehicle : HostStage {
    OneVehicle() : HostStage(interaction::definition()) {}
    const QString scenario =
        write("scenario.xml", interaction::scenario({{"v1", "vehicle", 0, 0, -10, 1}}));

    QString script(const QByteArray& text) const { return write("run.script", text); }
    QStringList arguments(const QStringList& more) const {
        return HostStage::arguments(scenario, more);
    }
};

// Width in pixels of what covers the background along the image's middle row.
int coveredWidth(const QImage& image) {
    int count = 0;
    for (int x = 0; x < image.width(); ++x)
        count += !isBackground(image.pixel(x, image.height() / 2));
    return count;
}

// A bad line ends the host with the script's name and the line number before the plug-in is
// loaded; what each bad line says is tested on the parser itself.
TEST(HostScript, ABadLineEndsTheHostBeforeAnythingIsLoaded) {
    OneVehicle stage;
    const QString path = stage.script("frame\n# fine\n\njump 3\n");
    HostRun run = runHost(stage.arguments({"--script", path}));
    EXPECT_EQ(run.exitCode, 1);
    const QString expected =
        QStringLiteral("stagehost: %1:4: unknown instruction \"jump\"").arg(path);
    EXPECT_TRUE(run.err.contains(expected)) << qPrintable(run.err);
    EXPECT_FALSE(run.out.contains("stage plug-in")) << qPrintable(run.out);
    EXPECT_FALSE(run.out.contains("drawing the first frame")) << "refused before running";
}

TEST(HostScript, AMissingScriptFileIsReported) {
    OneVehicle stage;
    HostRun run = runHost(stage.arguments({"--script", stage.path("none.script")}));
    EXPECT_NE(run.exitCode, 0);
    EXPECT_TRUE(run.err.contains("cannot open script")) << qPrintable(run.err);
}

TEST(HostScript, APngThatCannotBeWrittenFailsWithItsLine) {
    OneVehicle stage;
    const QString path = stage.script("frame\npng /proc/no/such/dir/a.png\n");
    HostRun run = runHost(stage.arguments({"--script", path}));
    EXPECT_NE(run.exitCode, 0);
    EXPECT_TRUE(run.err.contains(QStringLiteral("%1:2: cannot write").arg(path)))
        << qPrintable(run.err);
}

// The road of one command, replayed: point at v1 by its pixel, select it, open its menu,
// issue "forward", clear the selection, start the simulation from the scene menu, travel.
TEST(HostScript, ReplaysTheRoadOfOneCommand) {
    OneVehicle stage;
    const QString path = stage.script(QByteArray("# road of one command\ndt 0.1\n") +
                                      roadOfOneCommand + R"(wand-pixel 10 10
click button3
frame
wand -0.75 -0.6 -1
click button1
frame
wand 0 0.3 -3
frame
click button3
frame
wait 1
png travelled.png
)");
    HostRun run = runHost(stage.arguments({"--script", path, "--verbose"}));
    ASSERT_EQ(run.exitCode, 0) << qPrintable(run.err);
    EXPECT_TRUE(run.err.contains("issue command: scenario_object:forward:v1:0"))
        << qPrintable(run.err);
    EXPECT_TRUE(run.err.contains("issue command: scene:Start simulation::0"));
    for (const char* name : {"start.png", "selected.png", "menu.png", "travelled.png"})
        EXPECT_TRUE(run.out.contains(stage.path(name))) << name;

    const QImage start = stage.image("start.png");
    const QImage selected = stage.image("selected.png");
    const QImage menu = stage.image("menu.png");
    const QImage travelled = stage.image("travelled.png");
    ASSERT_FALSE(start.isNull() || selected.isNull() || menu.isNull() || travelled.isNull());
    EXPECT_EQ(start.size(), QSize(160, 120));

    // Selected: a green translucent box, wider than the cube, around it.
    EXPECT_GT(coveredWidth(selected), coveredWidth(start));
    const QRgb rim = selected.pixel(80 - coveredWidth(selected) / 2 + 1, 60);
    EXPECT_GT(qGreen(rim), qRed(rim) + 30) << qRed(rim) << "," << qGreen(rim);

    // The menu: grey entries.
    EXPECT_GT(menuPixels(menu), 1000);

    // One second at 10 units per second: from 10 to 20 units away, half as wide on screen.
    const double ratio = double(coveredWidth(travelled)) / coveredWidth(start);
    EXPECT_NEAR(ratio, 0.5, 0.12) << coveredWidth(travelled) << " / " << coveredWidth(start);
}

TEST(HostScript, CommandLineCommandsRunInOrderBeforeTheFirstFrame) {
    OneVehicle stage;
    const QString png = stage.path("out.png");
    HostRun run = runHost(
        stage.arguments({"--command", "scenario_object:forward:v1:0", "--command",
                         "scene:Start simulation::0", "--command", "scenario_object:forward",
                         "--frames", "10", "--delta-time", "0.1", "--output", png, "--verbose"}));
    ASSERT_EQ(run.exitCode, 0) << qPrintable(run.err);
    EXPECT_TRUE(run.err.contains("command string has too few fields: scenario_object:forward"))
        << qPrintable(run.err);
    const int forward = run.err.indexOf("command_string: scenario_object:forward:v1:0");
    const int start = run.err.indexOf("command_string: scene:Start simulation::0");
    ASSERT_GE(forward, 0);
    EXPECT_GT(start, forward);
    // Ten updates of 0.1 move v1 from 10 to 20 units away (the first frame moves it too).
    HostRun still = runHost(stage.arguments({"--frames", "1", "--output", png + ".still.png"}));
    ASSERT_EQ(still.exitCode, 0);
    const double ratio =
        double(coveredWidth(QImage(png))) / coveredWidth(QImage(png + ".still.png"));
    EXPECT_NEAR(ratio, 0.5, 0.12);
}

TEST(HostScript, ReportsTheFirstFrameAndTheFrameRate) {
    OneVehicle stage;
    const QString path = stage.script("frames 5   # a trailing comment\nquit\nframes 100000\n");
    HostRun run = runHost(stage.arguments({"--script", path}));
    ASSERT_EQ(run.exitCode, 0) << qPrintable(run.err);
    const int before = run.out.indexOf("stagehost: drawing the first frame in context 1");
    const int after = run.out.indexOf("stagehost: first frame in context 1 drawn in ");
    ASSERT_GE(before, 0) << qPrintable(run.out);
    EXPECT_GT(after, before);
    // Frames after the first count in the rate; quit ends the script early.
    EXPECT_TRUE(run.out.contains("stagehost: 4 frames in ")) << qPrintable(run.out);
    EXPECT_TRUE(run.out.contains("frames per second")) << qPrintable(run.out);
    EXPECT_TRUE(run.out.contains("ms per frame")) << qPrintable(run.out);
}

TEST(HostScript, KeysFlyTheViewerIn) {
    // Up held for 0.25 s at 200 units per second flies 50 units: v1, 10 units ahead at the
    // start, is then behind the viewer and the picture is empty.
    OneVehicle stage;
    const QString path = stage.script(
        "dt 0.05\nframe\npng before.png\nkey Up down\nframes 5\nkey Up up\nframe\npng after.png\n");
    HostRun run = runHost(stage.arguments({"--script", path}));
    ASSERT_EQ(run.exitCode, 0) << qPrintable(run.err);
    EXPECT_GT(coveredWidth(stage.image("before.png")), 5);
    EXPECT_EQ(coveredWidth(stage.image("after.png")), 0);
}

// A key pressed and released between two frames reaches the scene as a press in one update
// and a release in the next: the same picture as the key held for one frame.
TEST(HostScript, ATapShorterThanAFrameMovesTheViewer) {
    OneVehicle stage;
    const QString tap = stage.script(
        "dt 0.01\nframe\npng before.png\nkey Up down\nkey Up up\nframes 2\npng tapped.png\n");
    HostRun run = runHost(stage.arguments({"--script", tap}));
    ASSERT_EQ(run.exitCode, 0) << qPrintable(run.err);
    const QString held =
        stage.script("dt 0.01\nframe\nkey Up down\nframe\nkey Up up\nframe\npng held.png\n");
    run = runHost(stage.arguments({"--script", held}));
    ASSERT_EQ(run.exitCode, 0) << qPrintable(run.err);
    // Two units forward, from 10 to 8 away from v1.
    EXPECT_GT(coveredWidth(stage.image("tapped.png")),
              coveredWidth(stage.image("before.png")) * 1.1);
    EXPECT_EQ(stage.image("tapped.png"), stage.image("held.png"));
}

// Home, after flying about, brings back the start picture, pixel for pixel, in the first
// frame after it: no frame shows the scene's reset to the origin.
TEST(HostScript, HomeReturnsToTheStartView) {
    OneVehicle stage;
    const QString path = stage.script("dt 0.05\nframe\npng start.png\nkey Up down\nmodifiers ctrl\n"
                                      "frames 2\nkey Up up\nmodifiers none\nframe\npng flown.png\n"
                                      "home\nframe\npng home.png\n");
    HostRun run =
        runHost(stage.arguments({"--script", path, "--view", "1,0.5,3", "--turn", "2,5,0"}));
    ASSERT_EQ(run.exitCode, 0) << qPrintable(run.err);
    const QImage start = stage.image("start.png");
    ASSERT_FALSE(start.isNull());
    EXPECT_GT(coveredPixels(start), 20);
    EXPECT_NE(stage.image("flown.png"), start);
    EXPECT_EQ(stage.image("home.png"), start);
}

struct NavigationCase {
    const char* name;
    const char* lines;  // script lines after the first frame
    QStringList moved;  // options
    QStringList placed; // options that start the viewer where the lines take it
};

// clang-format off
const NavigationCase navigationCases[] = {
    {"WheelForward", "wheel 2.5\n", {"--speed", "2"}, {"--view", "0,0,-5"}},
    {"WheelBackAtTheDefaultSpeed", "wheel -1\n", {}, {"--view", "0,0,2"}},
    {"DragTurnsRight", "drag 50 0\n", {}, {"--turn", "0,-10,0"}},
    {"DragLooksUp", "drag 0 -20\n", {}, {"--turn", "4,0,0"}},
    {"ShiftDragMovesUpAndSideways", "modifiers shift\ndrag 20 -20\nmodifiers none\n", {"--speed", "0.5"}, {"--view", "0.5,0.5,0"}},
};
// clang-format on

class ScriptNavigation : public ::testing::TestWithParam<NavigationCase> {};

// The wheel and drags move the viewer at the speed set: the picture is the one of a viewer
// started there.
TEST_P(ScriptNavigation, MovesTheViewerAtTheSpeedSet) {
    const NavigationCase& c = GetParam();
    OneVehicle stage;
    const QString path =
        stage.script(QByteArray("frame\npng first.png\n") + c.lines + "frame\npng moved.png\n");
    HostRun run = runHost(stage.arguments(QStringList{"--script", path} + c.moved));
    ASSERT_EQ(run.exitCode, 0) << qPrintable(run.err);
    run = runHost(stage.arguments(QStringList{"--output", stage.path("placed.png")} + c.placed));
    ASSERT_EQ(run.exitCode, 0) << qPrintable(run.err);
    EXPECT_NE(stage.image("moved.png"), stage.image("first.png"));
    EXPECT_EQ(stage.image("moved.png"), stage.image("placed.png"));
}

INSTANTIATE_TEST_SUITE_P(HostScript, ScriptNavigation, ::testing::ValuesIn(navigationCases),
                         [](const ::testing::TestParamInfo<NavigationCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(HostScript, RunsInAWindowAndQuits) {
    OneVehicle stage;
    const QString path = stage.script("frames 3\npng shown.png\nquit\n");
    HostRun run = runHost(stage.arguments({"--window", "--script", path}));
    ASSERT_EQ(run.exitCode, 0) << qPrintable(run.err);
    EXPECT_FALSE(stage.image("shown.png").isNull());
}

// The bundled examples' scripts replay the road of one command headless.
struct ExampleCase {
    const char* stage;
    const char* object;
};

void PrintTo(const ExampleCase& c, std::ostream* os) {
    *os << c.stage;
}

class ExampleScript : public ::testing::TestWithParam<ExampleCase> {};

TEST_P(ExampleScript, ReplaysTheRoadOfOneCommand) {
    const ExampleCase& c = GetParam();
    const QString example = QStringLiteral(STAGEVIEW_SOURCE_DIR "/examples/%1").arg(c.stage);
    const QString script = example + "/scripts/forward.script";
    ASSERT_TRUE(QFileInfo::exists(script)) << qPrintable(script);
    QTemporaryDir shots;
    HostRun run = runHost({"--stage", c.stage, "--stage-dir", example, "--scenario",
                           example + "/scenario.xml", "--script", script, "--shots-dir",
                           shots.path(), "--verbose"});
    ASSERT_EQ(run.exitCode, 0) << qPrintable(run.err);
    // Selected, its menu's forward issued and carried out, then the scene menu's start.
    const int selected =
        run.err.indexOf("issue command: scenario_object:forward:" + QString(c.object) + ":0");
    const int carried = run.err.indexOf("forward: unit_id = " + QString(c.object));
    const int started = run.err.indexOf("issue command: scene:Start simulation::0");
    ASSERT_GE(selected, 0) << qPrintable(run.err.right(3000));
    EXPECT_GT(carried, selected);
    EXPECT_GT(started, carried);
    const QStringList pictures = QDir(shots.path()).entryList({"*.png"});
    EXPECT_EQ(pictures.size(), 6) << qPrintable(pictures.join(' '));
}

INSTANTIATE_TEST_SUITE_P(HostScript, ExampleScript,
                         ::testing::Values(ExampleCase{"basicstage", "cs3"},
                                           ExampleCase{"motionstage", "tp7"},
                                           ExampleCase{"earthstage", "al6"}),
                         [](const ::testing::TestParamInfo<ExampleCase>& info) {
                             return std::string(info.param.stage);
                         });

} // namespace
