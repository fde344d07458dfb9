// Tests of the host's screen layouts: pictures of screens and heads against the walls, --fov,
// mono pictures from each eye; stereo modes, the wand's screen and refused layouts.
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QStringList>
#include <QThread>
#include <QUdpSocket>
#include <cmath>
#include <gtest/gtest.h>

#include "casename.h"
#include "hostrun.h"
#include "input/input.h"
#include "input/viewer.h"
#include "interaction_stage.h"
#include "rendering/contextframe.h"
#include "rendering/renderview.h"
#include "tracking/trackerfeed.h"

namespace {

// The pictures are equal pixel for pixel.
::testing::AssertionResult samePixels(const QImage& actual, const QImage& expected) {
    if (actual.isNull() || expected.isNull())
        return ::testing::AssertionFailure() << "missing image";
    if (actual.size() != expected.size())
        return ::testing::AssertionFailure() << "sizes differ";
    int differing = 0;
    for (int y = 0; y < actual.height(); ++y)
        for (int x = 0; x < actual.width(); ++x)
            differing += actual.pixel(x, y) != expected.pixel(x, y);
    if (differing > 0)
        return ::testing::AssertionFailure() << differing << " pixels differ";
    return ::testing::AssertionSuccess();
}

// A stage with objects ahead, to the left, to the right and below the viewer.
struct ScreensStage : HostStage {
    ScreensStage() : HostStage(interaction::definition()) {
        scenario =
            write("scenario.xml", interaction::scenario({{"ahead", "vehicle", 0, 0, -10, 1},
                                                         {"aside", "vehicle", 3, 1.5, -9, 1},
                                                         {"left", "vehicle", -10, 0, 1, 1.5},
                                                         {"right", "vehicle", 10, -1, -1, 1.5},
                                                         {"below", "marker", 0.5, -8, -0.5, 1}}));
    }
    // Runs the host on a layout document (or without one) and returns its status.
    HostRun run(const QByteArray& layout, const QStringList& more) {
        QStringList arguments = more;
        if (!layout.isEmpty())
            arguments << "--screens" << write("layout.json", layout);
        return runHost(this->arguments(scenario, arguments));
    }
    QString scenario;
};

// A layout of one front screen with the given corners and more keys.
QByteArray frontScreen(const QString& lowerLeft, const QString& lowerRight,
                       const QString& upperLeft, const QString& size, const QString& more = {}) {
    return QStringLiteral("{%5\"screens\": [{\"name\": \"front\", \"lower_left\": [%1], "
                          "\"lower_right\": [%2], \"upper_left\": [%3], \"size\": [%4]}]}")
        .arg(lowerLeft, lowerRight, upperLeft, size, more)
        .toUtf8();
}

// The cube around the eye, two units wide: its left, front and right faces.
const char* const caveScreens = R"(
    {"name": "left", "lower_left": [-1, -1, 1], "lower_right": [-1, -1, -1],
     "upper_left": [-1, 1, 1], "size": [120, 120]},
    {"name": "front", "lower_left": [-1, -1, -1], "lower_right": [1, -1, -1],
     "upper_left": [-1, 1, -1], "size": [120, 120]},
    {"name": "right", "lower_left": [1, -1, -1], "lower_right": [1, -1, 1],
     "upper_left": [1, 1, -1], "size": [120, 120]})";

struct FovCase {
    const char* name;
    const char* fov;
    const char* size;
    const char* lowerLeft;
    const char* lowerRight;
    const char* upperLeft;
    const char* more; // other keys of the layout
};

// clang-format off
const FovCase fovCases[] = {
    {"NinetyDegreesOneUnitAway", "90", "160x120", "-1.3333333333333333, -1, -1", "1.3333333333333333, -1, -1", "-1.3333333333333333, 1, -1", ""},
    {"InMetresAboveTheOrigin", "90", "160x120", "-0.16666666666666666, 1.875, -0.125", "0.16666666666666666, 1.875, -0.125", "-0.16666666666666666, 2.125, -0.125", "\"units_per_metre\": 8, \"origin\": [0, 2, 0], \"head\": [0, 2, 0], "},
    {"SixtyDegreesTwoUnitsAway", "60", "120x160", "-0.8660254037844386, -1.1547005383792515, -2", "0.8660254037844386, -1.1547005383792515, -2", "-0.8660254037844386, 1.1547005383792515, -2", ""},
};
// clang-format on

class CentredScreen : public ::testing::TestWithParam<FovCase> {};

// A single screen straight ahead, with the head in front of its middle, shows what --fov of
// the screen's angle shows.
TEST_P(CentredScreen, ShowsWhatTheMatchingFieldOfViewShows) {
    const FovCase& c = GetParam();
    ScreensStage stage;
    const QStringList size = QString(c.size).split('x');
    HostRun run =
        stage.run(frontScreen(c.lowerLeft, c.lowerRight, c.upperLeft, size.join(", "), c.more),
                  {"--output", stage.path("s.png")});
    ASSERT_EQ(run.exitCode, 0) << qPrintable(run.err);
    run = stage.run({}, {"--fov", c.fov, "--size", c.size, "--output", stage.path("f.png")});
    ASSERT_EQ(run.exitCode, 0) << qPrintable(run.err);
    const QImage screen = stage.image("s-front.png"), fov = stage.image("f.png");
    EXPECT_GT(coveredPixels(fov), 50);
    EXPECT_TRUE(samePixels(screen, fov));
}

INSTANTIATE_TEST_SUITE_P(Screens, CentredScreen, ::testing::ValuesIn(fovCases), CaseName());

// A three-wall layout around a centred head shows what the walls of --contexts 3 show.
TEST(Screens, ACaveAroundACentredHeadShowsWhatTheWallsShow) {
    ScreensStage stage;
    HostRun run = stage.run(QByteArray("{\"screens\": [") + caveScreens + "]}",
                            {"--output", stage.path("cave.png")});
    ASSERT_EQ(run.exitCode, 0) << qPrintable(run.err);
    run = stage.run({}, {"--contexts", "3", "--wall-angle", "90", "--fov", "90", "--size",
                         "120x120", "--output", stage.path("walls.png")});
    ASSERT_EQ(run.exitCode, 0) << qPrintable(run.err);
    const char* names[] = {"left", "front", "right"};
    for (int wall = 0; wall < 3; ++wall) {
        const QImage cave = stage.image(QStringLiteral("cave-%1.png").arg(names[wall]));
        const QImage walls = stage.image(QStringLiteral("walls-%1.png").arg(wall + 1));
        EXPECT_GT(coveredPixels(walls), 30) << names[wall];
        EXPECT_TRUE(samePixels(cave, walls)) << names[wall];
    }
}

const QByteArray stereoScreen =
    frontScreen("-1.3333333333333333, -1, -1", "1.3333333333333333, -1, -1",
                "-1.3333333333333333, 1, -1", "160, 120", "\"eye_separation\": 0.5, ");

// The arguments that draw one frame with the wand at wand (tracker space) and write it as
// name: a script, since a mono run and a stereo one place the default wand apart.
QStringList withWand(ScreensStage& stage, const QString& wand, const QString& name,
                     QStringList more = {}) {
    const QString script = stage.write(
        name + ".script",
        QStringLiteral("wand %1\nframe\npng %2\n").arg(wand, stage.path(name)).toUtf8());
    return more << "--script" << script;
}

// The pictures from the eyes of a head at the origin with eyes 0.5 apart: mono pictures from
// heads at either eye, with the wand at wand, and these options.
void eyePictures(ScreensStage& stage, QImage* left, QImage* right,
                 const QString& wand = QStringLiteral("0,0,-4"), const QStringList& more = {}) {
    for (const char* eye : {"-0.25,0,0", "0.25,0,0"}) {
        const HostRun run = stage.run(
            stereoScreen, withWand(stage, wand, "eye.png", QStringList{"--head", eye} + more));
        ASSERT_EQ(run.exitCode, 0) << qPrintable(run.err);
        *(eye[0] == '-' ? left : right) = stage.image("eye-front.png");
    }
    ASSERT_FALSE(samePixels(*left, *right)) << "the eyes see different pictures";
}

struct HalvesCase {
    const char* name;
    const char* mode;
    QSize surface;
    QRect left, right; // the eyes' halves, from the top left
};

// clang-format off
const HalvesCase halvesCases[] = {
    {"SideBySide", "side-by-side", {320, 120}, {0, 0, 160, 120}, {160, 0, 160, 120}},
    {"TopBottom", "top-bottom", {160, 240}, {0, 0, 160, 120}, {0, 120, 160, 120}},
};
// clang-format on

class StereoHalves : public ::testing::TestWithParam<HalvesCase> {};

// Each eye fills its half of a surface twice the screen's size, as its mono picture.
TEST_P(StereoHalves, AreTheMonoPicturesFromTheEyes) {
    const HalvesCase& c = GetParam();
    ScreensStage stage;
    QImage left, right;
    eyePictures(stage, &left, &right);
    const HostRun run =
        stage.run(stereoScreen, withWand(stage, "0,0,-4", "stereo.png", {"--stereo", c.mode}));
    ASSERT_EQ(run.exitCode, 0) << qPrintable(run.err);
    const QImage stereo = stage.image("stereo-front.png");
    ASSERT_EQ(stereo.size(), c.surface);
    EXPECT_TRUE(samePixels(stereo.copy(c.left), left));
    EXPECT_TRUE(samePixels(stereo.copy(c.right), right));
}

// The pixels where two pictures differ.
QVector<QPoint> differingAt(const QImage& a, const QImage& b) {
    QVector<QPoint> at;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                at << QPoint(x, y);
    return at;
}

// Each eye has its own labels: each half of a stereo picture with labels is the mono
// picture from that eye with labels, and the labels stand apart in the two eyes.
TEST_P(StereoHalves, EachEyeHasItsOwnLabels) {
    const HalvesCase& c = GetParam();
    ScreensStage stage;
    QImage left, right, leftPlain, rightPlain;
    eyePictures(stage, &left, &right, QStringLiteral("0,0,-4"), {"--labels"});
    eyePictures(stage, &leftPlain, &rightPlain);
    const HostRun run = stage.run(
        stereoScreen, withWand(stage, "0,0,-4", "stereo.png", {"--stereo", c.mode, "--labels"}));
    ASSERT_EQ(run.exitCode, 0) << qPrintable(run.err);
    const QImage stereo = stage.image("stereo-front.png");
    ASSERT_EQ(stereo.size(), c.surface);
    EXPECT_TRUE(samePixels(stereo.copy(c.left), left));
    EXPECT_TRUE(samePixels(stereo.copy(c.right), right));
    const QVector<QPoint> leftLabels = differingAt(left, leftPlain);
    const QVector<QPoint> rightLabels = differingAt(right, rightPlain);
    EXPECT_GT(leftLabels.size(), 100);
    EXPECT_GT(rightLabels.size(), 100);
    EXPECT_NE(leftLabels, rightLabels) << "the labels stand where each eye sees the objects";
}

// With no wand given, the stereo wand stands where the mouse puts it in the middle of the
// screen, in front of the point between the eyes (0, 0, -4 here): each eye's half is the mono
// picture from that eye with the wand there, and differs from the one with the wand out of
// sight in no more than a thin sliver (the wand's edge on), never a wedge across the eye.
TEST_P(StereoHalves, TheDefaultWandStandsInFrontOfTheEyes) {
    const HalvesCase& c = GetParam();
    ScreensStage stage;
    QImage left, right, leftBare, rightBare;
    eyePictures(stage, &left, &right);
    eyePictures(stage, &leftBare, &rightBare, QStringLiteral("0,0,500"));
    const HostRun run =
        stage.run(stereoScreen, {"--stereo", c.mode, "--output", stage.path("stereo.png")});
    ASSERT_EQ(run.exitCode, 0) << qPrintable(run.err);
    const QImage stereo = stage.image("stereo-front.png");
    ASSERT_EQ(stereo.size(), c.surface);
    EXPECT_TRUE(samePixels(stereo.copy(c.left), left));
    EXPECT_TRUE(samePixels(stereo.copy(c.right), right));
    for (const QImage* bare : {&leftBare, &rightBare}) {
        const QImage& half = stereo.copy(bare == &leftBare ? c.left : c.right);
        int differing = 0;
        for (int y = 0; y < half.height(); ++y)
            for (int x = 0; x < half.width(); ++x)
                differing += half.pixel(x, y) != bare->pixel(x, y);
        // The wand's box seen from 0.25 beside it: a sliver of a few columns (of 160 x 120).
        EXPECT_LT(differing, 160 * 120 / 50) << (bare == &leftBare ? "left" : "right");
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, StereoHalves, ::testing::ValuesIn(halvesCases), CaseName());

// Anaglyph: red from the left eye's picture, green and blue from the right eye's.
TEST(Screens, AnAnaglyphTakesRedFromTheLeftEyeAndGreenAndBlueFromTheRight) {
    ScreensStage stage;
    QImage left, right;
    eyePictures(stage, &left, &right);
    const HostRun run =
        stage.run(stereoScreen, withWand(stage, "0,0,-4", "a.png", {"--stereo", "anaglyph"}));
    ASSERT_EQ(run.exitCode, 0) << qPrintable(run.err);
    const QImage anaglyph = stage.image("a-front.png");
    ASSERT_EQ(anaglyph.size(), left.size());
    int redDiffers = 0, greenBlueDiffer = 0, redFromRight = 0;
    for (int y = 0; y < anaglyph.height(); ++y)
        for (int x = 0; x < anaglyph.width(); ++x) {
            const QRgb a = anaglyph.pixel(x, y), l = left.pixel(x, y), r = right.pixel(x, y);
            redDiffers += qRed(a) != qRed(l);
            greenBlueDiffer += qGreen(a) != qGreen(r) || qBlue(a) != qBlue(r);
            redFromRight += qRed(a) != qRed(r);
        }
    EXPECT_EQ(redDiffers, 0);
    EXPECT_EQ(greenBlueDiffer, 0);
    EXPECT_GT(redFromRight, 0) << "the eyes' red channels differ, so the relation has weight";

    // With no wand given, it stands in front of the eyes as in the side-by-side halves.
    const HostRun byDefault =
        stage.run(stereoScreen, {"--stereo", "anaglyph", "--output", stage.path("d.png")});
    ASSERT_EQ(byDefault.exitCode, 0) << qPrintable(byDefault.err);
    EXPECT_TRUE(samePixels(stage.image("d-front.png"), anaglyph));
}

// Anaglyph with labels: each eye's labels in that eye's colours.
TEST(Screens, AnAnaglyphHasEachEyesLabelsInItsColours) {
    ScreensStage stage;
    QImage left, right;
    eyePictures(stage, &left, &right, QStringLiteral("0,0,-4"), {"--labels"});
    const HostRun run = stage.run(
        stereoScreen, withWand(stage, "0,0,-4", "a.png", {"--stereo", "anaglyph", "--labels"}));
    ASSERT_EQ(run.exitCode, 0) << qPrintable(run.err);
    const QImage anaglyph = stage.image("a-front.png");
    ASSERT_EQ(anaglyph.size(), left.size());
    int redDiffers = 0, greenBlueDiffer = 0;
    for (int y = 0; y < anaglyph.height(); ++y)
        for (int x = 0; x < anaglyph.width(); ++x) {
            const QRgb a = anaglyph.pixel(x, y), l = left.pixel(x, y), r = right.pixel(x, y);
            redDiffers += qRed(a) != qRed(l);
            greenBlueDiffer += qGreen(a) != qGreen(r) || qBlue(a) != qBlue(r);
        }
    EXPECT_EQ(redDiffers, 0);
    EXPECT_EQ(greenBlueDiffer, 0);
}

// The mean column of the covered pixels in rows top to bottom.
double meanColumn(const QImage& image, int top, int bottom) {
    double sum = 0;
    int count = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < image.width(); ++x)
            if (!isBackground(image.pixel(x, y))) {
                sum += x;
                ++count;
            }
    return count ? sum / count : -1;
}

// A head moved to the right sees an object before the screen move left, and one far beyond
// it move right: they shift against each other as seen through a window.
TEST(Screens, AHeadMovedRightShiftsNearObjectsLeftAgainstFarOnes) {
    HostStage stage(interaction::definition());
    // The screen two units away; a small object one unit away below the middle, a large one
    // forty units away above it.
    const QString scenario =
        stage.write("scenario.xml", interaction::scenario({{"near", "vehicle", 0, -0.4f, -1, 0.15f},
                                                           {"far", "vehicle", 0, 8, -40, 6}}));
    const QString layout = stage.write(
        "layout.json", frontScreen("-2.6666666666666665, -2, -2", "2.6666666666666665, -2, -2",
                                   "-2.6666666666666665, 2, -2", "160, 120"));
    // The wand far behind the eye, where its ray is not seen.
    const QString script = stage.write("h.script", "wand 0,0,1000\nframe\npng h.png\n");
    double nearAt[2], farAt[2];
    const char* heads[] = {"0,0,0", "0.3,0,0"};
    for (int i = 0; i < 2; ++i) {
        const HostRun run = runHost(stage.arguments(
            scenario, {"--screens", layout, "--head", heads[i], "--script", script}));
        ASSERT_EQ(run.exitCode, 0) << qPrintable(run.err);
        const QImage image = stage.image("h-front.png");
        farAt[i] = meanColumn(image, 0, 60);
        nearAt[i] = meanColumn(image, 60, 120);
        ASSERT_GT(farAt[i], 0) << heads[i];
        ASSERT_GT(nearAt[i], 0) << heads[i];
    }
    EXPECT_NEAR(nearAt[0], 80, 2) << "centred, both in the middle";
    EXPECT_NEAR(farAt[0], 80, 2);
    EXPECT_LT(nearAt[1], nearAt[0] - 5);
    EXPECT_GT(farAt[1], farAt[0] + 5);
}

// The head placed by the layout, by --head, and by a script's head line, gives one picture;
// a script's turn of the head about its own axis changes nothing in mono.
TEST(Screens, TheHeadFromTheLayoutTheOptionAndTheScriptIsOne) {
    ScreensStage stage;
    const QByteArray screen =
        frontScreen("-1.3333333333333333, -1, -1", "1.3333333333333333, -1, -1",
                    "-1.3333333333333333, 1, -1", "160, 120");
    const QByteArray moved =
        frontScreen("-1.3333333333333333, -1, -1", "1.3333333333333333, -1, -1",
                    "-1.3333333333333333, 1, -1", "160, 120", "\"head\": [0.4, -0.2, 0.5], ");
    HostRun run = stage.run(moved, {"--output", stage.path("layout.png")});
    ASSERT_EQ(run.exitCode, 0) << qPrintable(run.err);
    run = stage.run(screen, {"--head", "0.4,-0.2,0.5", "--output", stage.path("option.png")});
    ASSERT_EQ(run.exitCode, 0) << qPrintable(run.err);
    const QString script =
        stage.write("head.script",
                    "frame\npng centred.png\nhead 0.4,-0.2,0.5 30,10,5\nframe\npng script.png\n");
    run = stage.run(screen, {"--script", script});
    ASSERT_EQ(run.exitCode, 0) << qPrintable(run.err);
    const QImage fromLayout = stage.image("layout-front.png");
    EXPECT_FALSE(samePixels(fromLayout, stage.image("centred-front.png")));
    EXPECT_TRUE(samePixels(stage.image("option-front.png"), fromLayout));
    EXPECT_TRUE(samePixels(stage.image("script-front.png"), fromLayout));
}

struct WandCase {
    const char* name;
    const char* script;
};

// clang-format off
const WandCase wandCases[] = {
    {"ThroughTheRightWall", "wand 2,-0.2,-0.2\nclick button3\nframe\npng s.png\n"},
    {"UnderAPixelOfTheRightWall", "wall 3\nwand-pixel 54 66\nclick button3\nframe\npng s.png\n"},
};
// clang-format on

class CaveWand : public ::testing::TestWithParam<WandCase> {};

// The pick pass runs in the wand's screen: the one the line from the eye through the wand
// meets, or the one whose pixel placed it. Pointing at what the right wall shows selects it,
// and only the right wall shows the selection.
TEST_P(CaveWand, SelectsWhatItsScreenShows) {
    ScreensStage stage;
    const QString script = stage.write("select.script", GetParam().script);
    const HostRun run =
        stage.run(QByteArray("{\"screens\": [") + caveScreens + "]}", {"--script", script});
    ASSERT_EQ(run.exitCode, 0) << qPrintable(run.err);
    EXPECT_EQ(selectionPixels(stage.image("s-left.png")), 0);
    EXPECT_EQ(selectionPixels(stage.image("s-front.png")), 0);
    EXPECT_GT(selectionPixels(stage.image("s-right.png")), 20);
}

INSTANTIATE_TEST_SUITE_P(Screens, CaveWand, ::testing::ValuesIn(wandCases), CaseName());

// Where the driver offers no stereo format (Mesa's software one does not), quad stereo is
// refused with the modes that work instead, before anything is drawn.
TEST(Screens, QuadStereoWithoutAStereoFormatIsAClearError) {
    ScreensStage stage;
    const HostRun run =
        stage.run(stereoScreen, {"--stereo", "quad", "--output", stage.path("q.png")});
    if (run.exitCode == 0)
        GTEST_SKIP() << "this driver offers a stereo format";
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains("stagehost: --stereo quad needs left and right back buffers, "
                                 "and this OpenGL driver offers no stereo format (context 1); "
                                 "use side-by-side, top-bottom or anaglyph"))
        << qPrintable(run.err);
    EXPECT_FALSE(run.out.contains("drawing the first frame")) << qPrintable(run.out);
}

// A bad layout ends the host with the file, the field's path and the reason, before the
// plug-in is loaded.
TEST(Screens, ABadLayoutEndsTheHostBeforeAnythingIsLoaded) {
    ScreensStage stage;
    const QByteArray layout = QByteArray("{\"screens\": [") + caveScreens +
                              ", {\"name\": \"left\", \"lower_left\": [0, 0, 0]}]}";
    const HostRun run = stage.run(layout, {"--output", stage.path("x.png")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("stagehost: %1: screens[3].lower_right: missing "
                                                "corner")
                                     .arg(stage.path("layout.json"))))
        << qPrintable(run.err);
    EXPECT_FALSE(run.out.contains("stage plug-in")) << qPrintable(run.out);
}

// A screen whose name would leave the output's folder or cut its file name short ends the
// host with the name's path before the plug-in loads, and no picture is written anywhere.
TEST(Screens, AScreenNameThatIsNoFileNameEndsTheHostBeforeAnythingIsWritten) {
    ScreensStage stage;
    QDir(stage.path("")).mkpath("out");
    stage.write("layout.json", "{}"); // run() writes it again
    const struct {
        const char* name;
        const char* reason;
    } names[] = {{"a\\u0000", "holds the control character U+0000 at character 2"},
                 {"/../../escaped", "holds \"/\""}};
    for (const auto& bad : names) {
        const QStringList before =
            QDir(stage.path("")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        const QByteArray layout = QByteArray("{\"screens\": [") + caveScreens + ", {\"name\": \"" +
                                  bad.name +
                                  "\", \"lower_left\": [0, -1, -2], \"lower_right\": [1, -1, -2], "
                                  "\"upper_left\": [0, 1, -2]}]}";
        const HostRun run = stage.run(layout, {"--output", stage.path("out/x.png")});
        EXPECT_EQ(run.exitCode, 1) << bad.name;
        EXPECT_TRUE(run.err.contains(QStringLiteral("stagehost: %1: screens[3].name: %2")
                                         .arg(stage.path("layout.json"), bad.reason)))
            << qPrintable(run.err);
        EXPECT_FALSE(run.out.contains("stage plug-in")) << qPrintable(run.out);
        EXPECT_EQ(QDir(stage.path("out")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                  QStringList())
            << bad.name;
        const QStringList after =
            QDir(stage.path("")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        EXPECT_EQ(after, before) << bad.name;
    }
}

// The host's frame in-process: one screen's context, a loaded basicstage and its input.
class TrackedFrames : public ::testing::Test {
  protected:
    TrackedFrames() {
        stageDir.write("scene/basicstage.scn", interaction::definition());
        layout.screens = {{"front", {}, {160, 120}, {}}};
        const double lowerLeft[3] = {-4.0 / 3, -1, -1}, lowerRight[3] = {4.0 / 3, -1, -1},
                     upperLeft[3] = {-4.0 / 3, 1, -1};
        std::copy(lowerLeft, lowerLeft + 3, layout.screens[0].corners.lowerLeft);
        std::copy(lowerRight, lowerRight + 3, layout.screens[0].corners.lowerRight);
        std::copy(upperLeft, upperLeft + 3, layout.screens[0].corners.upperLeft);
    }
    void SetUp() override {
        ASSERT_TRUE(view.isValid());
        ASSERT_NE(loaded.scene, nullptr);
        frame = std::make_unique<ContextFrame>(&view, Viewer(layout).screenView(0, 0.1, 1000), 1);
        loaded.scene->readSceneDefinition();
        ASSERT_TRUE(frame->initialize(loaded.scene));
        ASSERT_TRUE(readScenario(*loaded.scene,
                                 interaction::scenario({{"ahead", "vehicle", 0, 0, -10, 1},
                                                        {"aside", "vehicle", 3, 1.5, -9, 1}})));
    }
    ~TrackedFrames() override { view.makeCurrent(); }

    // One frame as the frame loop runs it, with input's head; returns its picture.
    QImage step(SceneInput& input) {
        input.deliver();
        frame->setEyes(input.viewer().eyes());
        EXPECT_TRUE(frame->pick(loaded.scene));
        loaded.scene->updateScene(0);
        input.afterUpdate();
        EXPECT_TRUE(frame->draw(loaded.scene, true));
        return frame->image();
    }

    StageDir stageDir;
    ScreenLayout layout;
    RenderView view{QSize(160, 120), false};
    LoadedScene loaded{"basicstage"};
    std::unique_ptr<ContextFrame> frame;
};

// A tracked head moves the next frame's projection as the same head in the layout does.
TEST_F(TrackedFrames, ATrackedHeadMovesThePictureAsTheLayoutsHeadWould) {
    SceneInput input{loaded.scene, WandProjection{45, 4, QSize(160, 120)}};
    input.setViewer(Viewer(layout), false);
    const float behind[3] = {0, 0, 1000};
    input.setWandEye(behind[0], behind[1], behind[2]);
    const QImage centred = step(input);

    TrackedInput reading;
    reading.head.valid = true;
    reading.head.position[0] = 0.3;
    reading.head.position[1] = 0.1;
    reading.head.position[2] = 0.2;
    input.applyTracked(reading, layout.tracker);
    const QImage tracked = step(input);

    ScreenLayout moved = layout;
    moved.head.position[0] = 0.3;
    moved.head.position[1] = 0.1;
    moved.head.position[2] = 0.2;
    SceneInput fromLayout{loaded.scene, WandProjection{45, 4, QSize(160, 120)}};
    fromLayout.setViewer(Viewer(moved), false);
    const QImage expected = step(fromLayout);
    EXPECT_FALSE(samePixels(tracked, centred));
    EXPECT_TRUE(samePixels(tracked, expected));
}

// The tracked wand points at an object and the binding's buttons select it (button 0 is
// "button3") and open its menu (button 1 is "button1").
TEST_F(TrackedFrames, TrackedButtonsSelectAnObjectAndOpenItsMenu) {
    SceneInput input{loaded.scene, WandProjection{45, 4, QSize(160, 120)}};
    input.setViewer(Viewer(layout), false);
    TrackedInput reading;
    reading.wand.valid = true;
    reading.wand.position[2] = -1;
    reading.hasButtons = true;
    const unsigned presses[] = {0x1, 0x0};
    for (unsigned buttons : presses) {
        reading.buttons = buttons;
        input.applyTracked(reading, layout.tracker);
        step(input);
    }
    ASSERT_NE(loaded.scene->getSelectedScenarioObject(), nullptr);
    // QObject is the first base of ScenarioObject: the pointers are the same.
    EXPECT_EQ(hostcall::idOf(reinterpret_cast<QObject*>(loaded.scene->getSelectedScenarioObject())),
              "ahead");
    QImage image;
    for (unsigned buttons : {0x2u, 0x0u}) {
        reading.buttons = buttons;
        input.applyTracked(reading, layout.tracker);
        image = step(input);
    }
    EXPECT_GT(selectionPixels(image), 20);
    EXPECT_GT(menuPixels(image), 20);
}

// The room's tracker over loopback: datagrams move the head and the wand, a press and release
// of the flystick's first button selects what the wand points at, and a click of its second,
// pressed and released between two frames, opens the object's menu.
TEST_F(TrackedFrames, TrackerDatagramsMoveTheHeadAndWandAndPressButtons) {
    TrackerFeed feed(layout.tracker);
    QString error;
    ASSERT_TRUE(feed.start("127.0.0.1", 0, &error)) << qPrintable(error);
    QUdpSocket sender;
    int sent = 0;
    // A datagram with the head (body 0) and the wand (flystick 0, two buttons), in millimetres.
    auto send = [&](double headX, unsigned buttons) {
        const QByteArray rotation = "[1 0 0 0 1 0 0 0 1]";
        const QByteArray bytes = "fr " + QByteArray::number(sent + 1) + "\r\n6d 1 [0 1][" +
                                 QByteArray::number(headX) + " 0 0 0 0 0]" + rotation +
                                 "\r\n6df2 2 1 [0 1 2 0][0 0 -1000]" + rotation + "[" +
                                 QByteArray::number(buttons) + "][]\r\n";
        ASSERT_EQ(sender.writeDatagram(bytes, QHostAddress::LocalHost, quint16(feed.port())),
                  bytes.size());
        ++sent;
        QElapsedTimer waited;
        waited.start();
        while (feed.read() < sent && waited.elapsed() < 10000) {
            feed.readPending();
            QThread::msleep(1);
        }
        ASSERT_EQ(feed.read(), sent);
    };
    SceneInput input{loaded.scene, WandProjection{45, 4, QSize(160, 120)}};
    input.setViewer(Viewer(layout), false);
    input.setTracker([&feed](TrackedInput* reading) { return feed.take(reading); }, layout.tracker);

    send(300, 0);
    step(input);
    ScreenLayout moved = layout;
    moved.head.position[0] = 0.3;
    SceneInput fromLayout{loaded.scene, WandProjection{45, 4, QSize(160, 120)}};
    fromLayout.setViewer(Viewer(moved), false);
    const float behind[3] = {0, 0, 1000};
    fromLayout.setWandEye(behind[0], behind[1], behind[2]);
    input.setWandEye(behind[0], behind[1], behind[2]);
    EXPECT_TRUE(samePixels(step(input), step(fromLayout))) << "the head from the datagram";

    send(0, 0x1);
    step(input);
    send(0, 0x0);
    step(input);
    ASSERT_NE(loaded.scene->getSelectedScenarioObject(), nullptr);
    EXPECT_EQ(hostcall::idOf(reinterpret_cast<QObject*>(loaded.scene->getSelectedScenarioObject())),
              "ahead");
    send(0, 0x2);
    send(0, 0x0);
    step(input);
    const QImage image = step(input);
    EXPECT_GT(menuPixels(image), 20) << "a click between two frames opens the menu";
    EXPECT_EQ(feed.malformed(), 0);
}

} // namespace
