// Tests of the host's library in-process: options, scripts, wall geometry and wall images.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

#include "driving/script.h"
#include "rendering/projection.h"
#include "rendering/wallimages.h"
#include "setup/options.h"
#include "setup/pluginhost.h"

namespace {

// A table's cases print, and are named, by their name column.
template <class Case> auto operator<<(std::ostream& os, const Case& c) -> decltype(os << c.name) {
    return os << c.name;
}

template <class Case> std::string caseName(const ::testing::TestParamInfo<Case>& info) {
    return info.param.name;
}

ParseResult parse(const QStringList& arguments, HostOptions* options, QString* error) {
    return parseHostOptions(QStringList{"stagehost"} + arguments, options, error);
}

struct OptionCase {
    const char* name;
    QStringList arguments;
    const char* error; // null: accepted
};

// clang-format off
const OptionCase optionCases[] = {
    {"UnknownOption", {"--nosuch"}, "nosuch"},
    {"StrayArgument", {"extra"}, "unexpected argument extra"},
    {"ZeroFrames", {"--frames", "0"}, "--frames needs a positive number"},
    {"FramesInWords", {"--frames", "two"}, "--frames needs a positive number"},
    {"SizeWithoutHeight", {"--size", "800"}, "--size needs WIDTHxHEIGHT"},
    {"ZeroWidth", {"--size", "0x600"}, "--size needs WIDTHxHEIGHT"},
    {"SizeTooWide", {"--size", "16385x10"}, "--size needs WIDTHxHEIGHT"},
    {"LargestSize", {"--size", "16384x16384"}, nullptr},
    {"ViewOfTwoNumbers", {"--view", "1,2"}, "--view needs X,Y,Z"},
    {"ViewNotFinite", {"--view", "1,inf,3"}, "--view needs X,Y,Z"},
    {"TurnInWords", {"--turn", "a,b,c"}, "--turn needs PITCH,HEADING,ROLL"},
    {"ZeroFov", {"--fov", "0"}, "--fov, --near and --far need 0 < fov < 180 and 0 < near < far"},
    {"HalfCircleFov", {"--fov", "180"}, "--fov, --near and --far need 0 < fov < 180"},
    {"FovInWords", {"--fov", "wide"}, "--fov, --near and --far need"},
    {"ZeroNear", {"--near", "0"}, "--fov, --near and --far need"},
    {"FarAtNear", {"--near", "5", "--far", "5"}, "--fov, --near and --far need"},
    {"FarJustBeyondNear", {"--near", "5", "--far", "5.001", "--fov", "179.9"}, nullptr},
    {"NegativeDeltaTime", {"--delta-time=-0.1"}, "--delta-time needs a number of seconds, 0 or more"},
    {"ZeroDeltaTime", {"--delta-time", "0"}, nullptr},
    {"ZeroWandDistance", {"--wand-distance", "0"}, "--wand-distance needs a positive distance"},
    {"NoContexts", {"--contexts", "0"}, "--contexts needs a number of walls from 1 to 16"},
    {"TooManyContexts", {"--contexts", "17"}, "--contexts needs a number of walls from 1 to 16"},
    {"ContextsInWords", {"--contexts", "two"}, "--contexts needs a number of walls from 1 to 16"},
    {"SixteenContexts", {"--contexts", "16"}, nullptr},
    {"WallAngleTooLarge", {"--wall-angle", "200"}, "--wall-angle needs degrees from -180 to 180"},
    {"WallAngleTooSmall", {"--wall-angle=-180.5"}, "--wall-angle needs degrees from -180 to 180"},
    {"WallAngleInWords", {"--wall-angle", "wide"}, "--wall-angle needs degrees from -180 to 180"},
    {"HalfTurnWallAngle", {"--wall-angle=-180"}, nullptr},
};
// clang-format on

class OptionCheck : public ::testing::TestWithParam<OptionCase> {};

TEST_P(OptionCheck, RefusesWhatItCannotUseWithItsReason) {
    const OptionCase& c = GetParam();
    HostOptions options;
    QString error;
    const ParseResult result = parse(c.arguments, &options, &error);
    if (!c.error) {
        EXPECT_EQ(result, ParseResult::Run) << qPrintable(error);
        EXPECT_TRUE(error.isEmpty()) << qPrintable(error);
        return;
    }
    EXPECT_EQ(result, ParseResult::Error);
    EXPECT_TRUE(error.contains(c.error)) << qPrintable(error);
}

INSTANTIATE_TEST_SUITE_P(HostOptions, OptionCheck, ::testing::ValuesIn(optionCases),
                         caseName<OptionCase>);

TEST(HostOptions, DefaultsWithoutArguments) {
    HostOptions options;
    QString error;
    ASSERT_EQ(parse({}, &options, &error), ParseResult::Run) << qPrintable(error);
    EXPECT_EQ(options.plugin, "basicstage");
    EXPECT_EQ(options.pluginDirs, PluginHost::defaultPluginDirs());
    EXPECT_TRUE(options.scenario.isEmpty());
    EXPECT_TRUE(options.stageDir.isEmpty());
    EXPECT_TRUE(options.script.isEmpty());
    EXPECT_EQ(options.shotsDir, QDir::currentPath());
    EXPECT_TRUE(options.output.isEmpty());
    EXPECT_TRUE(options.commands.isEmpty());
    EXPECT_EQ(options.frames, 1);
    EXPECT_EQ(options.size, QSize(800, 600));
    EXPECT_FALSE(options.window);
    EXPECT_DOUBLE_EQ(options.deltaTime, 1.0 / 60.0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(options.view[i], 0) << i;
        EXPECT_EQ(options.turn[i], 0) << i;
    }
    EXPECT_DOUBLE_EQ(options.fovy, 45);
    EXPECT_DOUBLE_EQ(options.zNear, 0.1);
    EXPECT_DOUBLE_EQ(options.zFar, 20000);
    EXPECT_DOUBLE_EQ(options.wandDistance, 2);
    EXPECT_EQ(options.contexts, 1);
    EXPECT_FALSE(options.shareLists);
    EXPECT_DOUBLE_EQ(options.wallAngle, 0);
    EXPECT_FALSE(options.oneThread);
}

// Every option reaches its field; file names become absolute, since the host later enters
// the stage directory, which itself stays as given.
TEST(HostOptions, EveryOptionReachesItsField) {
    HostOptions options;
    QString error;
    const QDir here = QDir::current();
    // clang-format off
    const QStringList arguments{
        "-p", "earthstage", "--plugin-dir", "/opt/plugins", "-d", "stage",
        "-s", "scenario.xml", "-w", "-S", "run.script", "--shots-dir", "shots",
        "-c", "scene:Start simulation::0", "--command", "scene:Stop simulation::0",
        "-n", "7", "--delta-time", "0.25", "-o", "out/last.png", "--size", "96x64",
        "--view", "1,2.5,-3", "--turn", "-30,45,0",
        "--fov", "34.5", "--near", "0.5", "--far", "900", "--wand-distance", "3",
        "--contexts", "3", "--wall-angle", "45", "--share-lists", "--one-thread"};
    // clang-format on
    ASSERT_EQ(parse(arguments, &options, &error), ParseResult::Run) << qPrintable(error);
    EXPECT_EQ(options.plugin, "earthstage");
    EXPECT_EQ(options.pluginDirs, QStringList{"/opt/plugins"} + PluginHost::defaultPluginDirs());
    EXPECT_EQ(options.stageDir, "stage");
    EXPECT_EQ(options.scenario, here.absoluteFilePath("scenario.xml"));
    EXPECT_TRUE(options.window);
    EXPECT_EQ(options.script, here.absoluteFilePath("run.script"));
    EXPECT_EQ(options.shotsDir, here.absoluteFilePath("shots"));
    EXPECT_EQ(options.commands,
              (QStringList{"scene:Start simulation::0", "scene:Stop simulation::0"}));
    EXPECT_EQ(options.frames, 7);
    EXPECT_DOUBLE_EQ(options.deltaTime, 0.25);
    EXPECT_EQ(options.output, here.absoluteFilePath("out/last.png"));
    EXPECT_EQ(options.size, QSize(96, 64));
    EXPECT_FLOAT_EQ(options.view[0], 1);
    EXPECT_FLOAT_EQ(options.view[1], 2.5f);
    EXPECT_FLOAT_EQ(options.view[2], -3);
    EXPECT_FLOAT_EQ(options.turn[0], -30);
    EXPECT_FLOAT_EQ(options.turn[1], 45);
    EXPECT_FLOAT_EQ(options.turn[2], 0);
    EXPECT_DOUBLE_EQ(options.fovy, 34.5);
    EXPECT_DOUBLE_EQ(options.zNear, 0.5);
    EXPECT_DOUBLE_EQ(options.zFar, 900);
    EXPECT_DOUBLE_EQ(options.wandDistance, 3);
    EXPECT_EQ(options.contexts, 3);
    EXPECT_DOUBLE_EQ(options.wallAngle, 45);
    EXPECT_TRUE(options.shareLists);
    EXPECT_TRUE(options.oneThread);
}

struct StartViewCase {
    const char* name;
    QStringList arguments;
    float view[3];
    float turn[3];
};

// clang-format off
const StartViewCase startViewCases[] = {
    {"BasicStageAtTheOrigin", {}, {0, 0, 0}, {0, 0, 0}},
    {"EarthStageAboveItsRelief", {"-p", "earthstage"}, {330, 120, -20}, {-35, 20, 0}},
    {"EarthStageByFilePath", {"-p", "/opt/plugins/libearthstage.so"}, {330, 120, -20}, {-35, 20, 0}},
    {"EarthStageWithAView", {"-p", "earthstage", "--view", "1,2,3"}, {1, 2, 3}, {0, 0, 0}},
    {"EarthStageWithATurn", {"-p", "earthstage", "--turn", "0,90,0"}, {0, 0, 0}, {0, 90, 0}},
    {"EarthStageAtTheOriginWhenAsked", {"-p", "earthstage", "--view", "0,0,0"}, {0, 0, 0}, {0, 0, 0}},
};
// clang-format on

class StartView : public ::testing::TestWithParam<StartViewCase> {};

TEST_P(StartView, IsTheOriginUnlessTheStageOrTheOptionsSayOtherwise) {
    const StartViewCase& c = GetParam();
    HostOptions options;
    QString error;
    ASSERT_EQ(parse(c.arguments, &options, &error), ParseResult::Run) << qPrintable(error);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(options.view[i], c.view[i]) << i;
        EXPECT_EQ(options.turn[i], c.turn[i]) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(HostOptions, StartView, ::testing::ValuesIn(startViewCases),
                         caseName<StartViewCase>);

TEST(HostOptions, HelpEndsTheRunWithoutAnError) {
    HostOptions options;
    QString error;
    EXPECT_EQ(parse({"--help"}, &options, &error), ParseResult::ExitOk);
    EXPECT_TRUE(error.isEmpty()) << qPrintable(error);
}

struct BadLine {
    const char* name;
    const char* script;
    int walls;
    int line;
    const char* message;
};

// clang-format off
const BadLine badLines[] = {
    {"UnknownInstruction", "frame\n# fine\n\njump 3\n", 1, 4, "unknown instruction \"jump\""},
    {"KeyWithoutState", "key Up\n", 1, 1, "key needs"},
    {"KeyWithBadName", "frame\nkey NoSuchKey down\n", 1, 2, "key needs"},
    {"KeyWithModifierInName", "key Ctrl+Up down\n", 1, 1, "key needs"},
    {"ZeroFrames", "frames 0\n", 1, 1, "whole number"},
    {"FractionalFrames", "frames 1.5\n", 1, 1, "whole number"},
    {"WandWithTwoNumbers", "wand 1 2\n", 1, 1, "wand needs"},
    {"WandWithText", "wand 1 two 3\n", 1, 1, "wand needs"},
    {"PixelWithOneNumber", "wand-pixel 5\n", 1, 1, "wand-pixel needs"},
    {"PngBeforeAnyFrame", "click button3\npng a.png\nframe\n", 1, 2, "png needs a frame"},
    {"WaitAtZeroDt", "dt 0\nwait 1\n", 1, 2, "wait needs a positive dt"},
    {"NegativeDt", "dt -0.1\n", 1, 1, "dt needs"},
    {"BadModifier", "modifiers ctrl+hyper\n", 1, 1, "modifiers needs"},
    {"EmptyCommand", "command\n", 1, 1, "command needs"},
    {"ClickWithTwoButtons", "click button1 button3\n", 1, 1, "click needs"},
    {"WallBeyondTheContexts", "frame\nwall 3\nframe\n", 2, 2, "wall needs a wall number from 1 to 2 (--contexts)"},
    {"WallZero", "wall 0\n", 3, 1, "wall needs a wall number from 1 to 3"},
    {"QuitWithMore", "frame\nquit now\n", 1, 2, "quit takes nothing after it"},
};
// clang-format on

class BadScriptLine : public ::testing::TestWithParam<BadLine> {};

TEST_P(BadScriptLine, IsRefusedWithTheScriptsNameAndItsLineNumber) {
    const BadLine& c = GetParam();
    Script script;
    QString error;
    EXPECT_FALSE(script.parse("run.script", c.script, 1.0 / 60.0, &error, c.walls));
    const QString where = QStringLiteral("run.script:%1: ").arg(c.line);
    EXPECT_TRUE(error.startsWith(where)) << qPrintable(error);
    EXPECT_TRUE(error.contains(c.message)) << qPrintable(error);
    EXPECT_TRUE(script.steps().isEmpty()) << "nothing of a refused script is kept";
}

INSTANTIATE_TEST_SUITE_P(HostScript, BadScriptLine, ::testing::ValuesIn(badLines),
                         caseName<BadLine>);

// Time steps, waits rounded up to whole frames, comments, and which frames keep their image:
// the last before each png, and the last before the script ends, which a quit does.
TEST(HostScript, ReadsTheStepsOfAScript) {
    Script script;
    QString error;
    ASSERT_TRUE(script.parse("run.script",
                             "frame\n"
                             "dt 0.1   # faster\n"
                             "wait 0.25\n"
                             "command scenario_object:forward:#1:0   # kept\n"
                             "png a.png\n"
                             "frames 2\n"
                             "wall 2\n"
                             "frames 3\n"
                             "quit\n"
                             "frames 4\n",
                             0.5, &error, 2))
        << qPrintable(error);
    const QVector<ScriptStep>& steps = script.steps();
    ASSERT_EQ(steps.size(), 9);
    EXPECT_EQ(steps[0].kind, ScriptStep::Frames);
    EXPECT_EQ(steps[0].count, 1);
    EXPECT_DOUBLE_EQ(steps[0].deltaTime, 0.5);
    EXPECT_FALSE(steps[0].keepLast);
    EXPECT_EQ(steps[1].kind, ScriptStep::Frames);
    EXPECT_EQ(steps[1].count, 3);
    EXPECT_DOUBLE_EQ(steps[1].deltaTime, 0.1);
    EXPECT_TRUE(steps[1].keepLast);
    EXPECT_EQ(steps[2].kind, ScriptStep::Command);
    EXPECT_EQ(steps[2].text, "scenario_object:forward:#1:0   # kept");
    EXPECT_EQ(steps[3].kind, ScriptStep::Png);
    EXPECT_EQ(steps[3].text, "a.png");
    EXPECT_EQ(steps[3].line, 5);
    EXPECT_FALSE(steps[4].keepLast);
    EXPECT_EQ(steps[5].kind, ScriptStep::Wall);
    EXPECT_EQ(steps[5].count, 1);
    EXPECT_EQ(steps[6].count, 3);
    EXPECT_TRUE(steps[6].keepLast) << "the last frames before the quit";
    EXPECT_EQ(steps[7].kind, ScriptStep::Quit);
    EXPECT_FALSE(steps[8].keepLast) << "frames after the quit are never drawn";
}

struct HeadingCase {
    const char* name;
    int wall, walls;
    double angle;
    double heading;
};

// clang-format off
const HeadingCase headingCases[] = {
    {"OneWall", 0, 1, 45, 0},
    {"LeftOfThree", 0, 3, 45, 45},
    {"MiddleOfThree", 1, 3, 45, 0},
    {"RightOfThree", 2, 3, 45, -45},
    {"LeftOfTwo", 0, 2, 30, 15},
    {"RightOfTwo", 1, 2, 30, -15},
    {"SecondOfFour", 1, 4, 10, 5},
    {"LastOfFourTurnedTheOtherWay", 3, 4, -10, 15},
};
// clang-format on

class WallHeading : public ::testing::TestWithParam<HeadingCase> {};

TEST_P(WallHeading, TurnsAroundTheMiddleWall) {
    const HeadingCase& c = GetParam();
    EXPECT_DOUBLE_EQ(wallHeading(c.wall, c.walls, c.angle), c.heading);
}

INSTANTIATE_TEST_SUITE_P(Walls, WallHeading, ::testing::ValuesIn(headingCases),
                         caseName<HeadingCase>);

struct FileCase {
    const char* name;
    const char* path;
    int wall, walls;
    const char* file;
};

// clang-format off
const FileCase fileCases[] = {
    {"OneWallKeepsThePath", "/out/walls.png", 0, 1, "/out/walls.png"},
    {"FirstOfTwo", "/out/walls.png", 0, 2, "/out/walls-1.png"},
    {"SixteenthWall", "/out/walls.png", 15, 16, "/out/walls-16.png"},
    {"OnlyTheLastExtension", "/out/walls.view.png", 1, 2, "/out/walls.view-2.png"},
    {"NoExtension", "/out/walls", 2, 3, "/out/walls-3"},
    {"DotInTheFolderOnly", "/out.d/walls", 0, 2, "/out.d/walls-1"},
};
// clang-format on

class WallFile : public ::testing::TestWithParam<FileCase> {};

TEST_P(WallFile, NumbersEveryWallBeforeTheExtension) {
    const FileCase& c = GetParam();
    EXPECT_EQ(wallFileName(c.path, c.wall, c.walls), c.file);
}

INSTANTIATE_TEST_SUITE_P(Walls, WallFile, ::testing::ValuesIn(fileCases), caseName<FileCase>);

struct PixelCase {
    const char* name;
    double x, y;    // in an 800 by 600 wall's pixels from the top left; -0.5 is the edge
    double heading; // the wall's, degrees
    float eye[3];   // the wand, in the viewer's eye coordinates
};

// With the default projection, a vertical field of 45 degrees and the wand 2 in front of the
// eye, the view is 2 tan(22.5°) = 0.828427 high and 1.104569 wide on either side at the wand.
// clang-format off
const PixelCase pixelCases[] = {
    {"MiddleAhead", 399.5, 299.5, 0, {0, 0, -2}},
    {"TopLeftCornerAhead", -0.5, -0.5, 0, {-1.104569f, 0.828427f, -2}},
    {"BottomRightCornerAhead", 799.5, 599.5, 0, {1.104569f, -0.828427f, -2}},
    {"MiddleOfTheLeftWall", 399.5, 299.5, 45, {-1.414214f, 0, -1.414214f}},
    {"MiddleOfTheRightWall", 399.5, 299.5, -45, {1.414214f, 0, -1.414214f}},
    {"MiddleOfAWallToTheLeft", 399.5, 299.5, 90, {-2, 0, 0}},
    {"TopOfTheRightWallStaysUp", 399.5, -0.5, -45, {1.414214f, 0.828427f, -1.414214f}},
    {"RightEdgeOfAWallToTheLeft", 799.5, 299.5, 90, {-2, 0, -1.104569f}},
};
// clang-format on

class WandPixel : public ::testing::TestWithParam<PixelCase> {};

TEST_P(WandPixel, IsTurnedBackFromItsWallToTheViewer) {
    const PixelCase& c = GetParam();
    WandProjection projection;
    float eye[3];
    projection.eyeForPixel(c.x, c.y, eye);
    turnToViewer(c.heading, eye);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(eye[i], c.eye[i], 1e-5) << "coordinate " << i;
    // Turning keeps the wand's distance from the eye.
    float ahead[3];
    projection.eyeForPixel(c.x, c.y, ahead);
    EXPECT_NEAR(std::hypot(eye[0], eye[2]), std::hypot(ahead[0], ahead[2]), 1e-5);
}

INSTANTIATE_TEST_SUITE_P(Walls, WandPixel, ::testing::ValuesIn(pixelCases), caseName<PixelCase>);

QImage filled(QRgb colour) {
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

TEST(WallImages, WritesOneFilePerWallInAFolderMadeForThem) {
    QTemporaryDir dir;
    const QString path = dir.filePath("out/shots/walls.png");
    const QVector<QImage> images{filled(qRgb(200, 10, 10)), filled(qRgb(10, 200, 10))};
    EXPECT_TRUE(writeWallImages(images, path).isEmpty());
    EXPECT_EQ(QImage(dir.filePath("out/shots/walls-1.png")), images[0]);
    EXPECT_EQ(QImage(dir.filePath("out/shots/walls-2.png")), images[1]);
    EXPECT_FALSE(QFileInfo::exists(path));

    EXPECT_TRUE(writeWallImages({images[1]}, path).isEmpty());
    EXPECT_EQ(QImage(path), images[1]) << "a single wall's file is the path itself";
}

TEST(WallImages, SaysWhichFilesCouldNotBeWritten) {
    QTemporaryDir dir;
    // A file where the folder would have to be.
    QFile blocker(dir.filePath("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString path = dir.filePath("blocker/walls.png");
    const QVector<QImage> images{filled(qRgb(1, 2, 3)), filled(qRgb(4, 5, 6))};

    EXPECT_EQ(writeWallImages(images, path), QStringList{dir.filePath("blocker/walls-1.png")})
        << "by default the writing stops at the first file";
    EXPECT_EQ(
        writeWallImages(images, path, WriteFailure::GoesOn),
        (QStringList{dir.filePath("blocker/walls-1.png"), dir.filePath("blocker/walls-2.png")}));
    EXPECT_EQ(writeWallImages({}, dir.filePath("walls.png")),
              QStringList{dir.filePath("walls.png")})
        << "no picture";
    EXPECT_EQ(
        writeWallImages({QImage(), images[1]}, dir.filePath("walls.png"), WriteFailure::GoesOn),
        QStringList{dir.filePath("walls-1.png")})
        << "a missing picture";
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("walls-2.png")));
}

} // namespace
