// Tests of the host in a real window under the X display, driven by real pointer and key
// events (xdotool) with no window manager: resizing, keys held as the pointer leaves, notices.
#include <QElapsedTimer>
#include <QImage>
#include <gtest/gtest.h>

#include "casename.h"
#include "hostrun.h"
#include "hostwindow.h"
#include "interaction_stage.h"

namespace {

struct OneVehicle : HostStage {
    OneVehicle() : HostStage(interaction::definition()) {}
    const QString scenario =
        write("scenario.xml", interaction::scenario({{"v1", "vehicle", 0, 0, -10, 1}}));
    QStringList arguments(const QStringList& more = {}) const {
        return HostStage::arguments(scenario, more);
    }
};

// Pixels that differ between two pictures of one size.
int differingPixels(const QImage& a, const QImage& b) {
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            count += a.pixel(x, y) != b.pixel(x, y);
    return count;
}

// A window resized from 160 x 120 to 240 x 80 draws what a headless run of 240 x 80 draws,
// and a click on the object's pixel in the resized window selects it as the headless run's
// pixel does (the pointer places the wand, whose ray the headless run has at that pixel too).
TEST(WindowRuns, AResizedWindowDrawsWhatAHeadlessRunOfItsSizeDraws) {
    OneVehicle stage;
    HostWindow window(stage.arguments());
    ASSERT_TRUE(window.ready()) << qPrintable(window.output());
    ASSERT_TRUE(window.xdo({"mousemove", "1500", "900"}));
    ASSERT_TRUE(window.key("o")) << "the overlay's frame rate differs from run to run";
    ASSERT_TRUE(window.xdo({"windowsize", "%w", "240", "80"}));
    const QImage resized = window.screenshotOfSize(QSize(240, 80));
    ASSERT_FALSE(resized.isNull()) << qPrintable(window.output());
    // The object in the middle, pointed at and selected with a left click.
    ASSERT_TRUE(window.xdo({"mousemove", "--window", "%w", "120", "40"}));
    ASSERT_TRUE(window.xdo({"click", "1"}));
    ASSERT_TRUE(window.xdo({"mousemove", "--window", "%w", "120", "40"}));
    QImage selected;
    ASSERT_TRUE(window.waitFor([&] {
        selected = window.screenshot();
        return selectionPixels(selected) > 0;
    })) << qPrintable(window.output());
    EXPECT_EQ(window.quit(), 0) << qPrintable(window.output());

    const QString script = stage.write(
        "run.script", "frame\npng plain.png\nwand-pixel 120 40\nclick button3\nframe\nframe\n"
                      "png selected.png\n");
    const HostRun run = runHost(stage.arguments({"--size", "240x80", "--script", script}));
    ASSERT_EQ(run.exitCode, 0) << qPrintable(run.err);
    EXPECT_EQ(differingPixels(resized, stage.image("plain.png")), 0);
    EXPECT_GT(coveredPixels(resized), 0);
    EXPECT_EQ(differingPixels(selected, stage.image("selected.png")), 0);
}

} // namespace

namespace {

// With no window manager the keyboard follows the pointer: Up pressed in the window and
// released once the pointer has left it reaches the window only as a press. The viewer flies
// while Up is held, and stops once the pointer has left.
TEST(WindowRuns, AKeyHeldAsThePointerLeavesIsReleased) {
    OneVehicle stage;
    HostWindow window(stage.arguments());
    ASSERT_TRUE(window.ready()) << qPrintable(window.output());
    ASSERT_TRUE(window.xdo({"mousemove", "--window", "%w", "150", "110"}));
    ASSERT_TRUE(window.key("o", false));
    const QImage before = window.screenshot(nullptr, false);
    ASSERT_FALSE(before.isNull()) << qPrintable(window.output());
    ASSERT_TRUE(window.xdo({"keydown", "Up"}));
    ASSERT_TRUE(window.waitFor([&] { return window.screenshot(nullptr, false) != before; }))
        << "the viewer flies while Up is held";
    ASSERT_TRUE(window.xdo({"mousemove", "1500", "900"}));
    ASSERT_TRUE(window.xdo({"keyup", "Up"}));
    ASSERT_TRUE(window.xdo({"mousemove", "--window", "%w", "150", "110"}));
    // Two pictures half a second apart, taken once the pointer is back, are the same.
    const QImage back = window.screenshot(nullptr, false);
    QElapsedTimer since;
    since.start();
    window.waitFor([&] { return since.elapsed() > 500; });
    const QImage later = window.screenshot(nullptr, false);
    ASSERT_FALSE(later.isNull());
    EXPECT_TRUE(later == back) << "the viewer still flies";
    EXPECT_EQ(window.quit(), 0) << qPrintable(window.output());
}

} // namespace

namespace {

// The bounds of the menu's grey entries in a picture.
QRect menuBounds(const QImage& image) {
    QRect bounds;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == qRgb(128, 128, 128))
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

// The object selected, its menu opened by a right click in the window's top left corner with
// the overlay on: the menu moves beside the status panel, so switching the overlay off shows
// no entry pixel that was hidden, and it keeps the margin from the picture's edges.
TEST(WindowRuns, AMenuOpenedUnderTheOverlayPanelIsFittedBesideIt) {
    OneVehicle stage;
    HostWindow window(stage.arguments({"--size", "640x480"}));
    ASSERT_TRUE(window.ready()) << qPrintable(window.output());
    ASSERT_TRUE(window.xdo({"mousemove", "--window", "%w", "320", "240"}));
    ASSERT_TRUE(window.xdo({"click", "1"}));
    ASSERT_TRUE(window.waitFor([&] { return selectionPixels(window.screenshot()) > 0; }))
        << qPrintable(window.output());
    ASSERT_TRUE(window.xdo({"mousemove", "--window", "%w", "2", "2"}));
    ASSERT_TRUE(window.xdo({"click", "3"}));
    QImage overlaid;
    ASSERT_TRUE(window.waitFor([&] {
        overlaid = window.screenshot();
        return menuPixels(overlaid) > 0;
    })) << qPrintable(window.output());
    ASSERT_TRUE(window.key("o"));
    QImage plain;
    ASSERT_TRUE(window.waitFor([&] {
        plain = window.screenshot();
        return !plain.isNull() && plain.pixel(12, 12) != overlaid.pixel(12, 12);
    })) << "the overlay goes off";
    EXPECT_EQ(menuPixels(overlaid), menuPixels(plain)) << "entries hidden under the panel";
    const QRect menu = menuBounds(plain);
    EXPECT_GE(menu.left(), 3);
    EXPECT_GE(menu.top(), 3);
    EXPECT_LE(menu.right(), plain.width() - 4);
    EXPECT_LE(menu.bottom(), plain.height() - 4);
    EXPECT_EQ(window.quit(), 0) << qPrintable(window.output());
}

// Pixels that differ between two pictures inside rect.
int differingPixelsIn(const QImage& a, const QImage& b, const QRect& rect) {
    return differingPixels(a.copy(rect), b.copy(rect));
}

// A screenshot's notice shows at the bottom left of the overlay in the next frames, and goes
// after a few seconds; the rest of the picture, right of it, stays as it was.
TEST(WindowRuns, AScreenshotShowsItsNoticeForAFewSeconds) {
    OneVehicle stage;
    HostWindow window(stage.arguments({"--size", "400x300"}));
    ASSERT_TRUE(window.ready()) << qPrintable(window.output());
    ASSERT_TRUE(window.xdo({"mousemove", "1500", "900"}));
    QString first;
    const QImage before = window.screenshot(&first);
    ASSERT_FALSE(before.isNull()) << qPrintable(window.output());
    const QImage after = window.screenshot();
    ASSERT_FALSE(after.isNull());
    const QRect bottomLeft(0, 250, 200, 50), right(220, 100, 180, 150);
    EXPECT_GT(differingPixelsIn(before, after, bottomLeft), 200) << "no notice";
    EXPECT_EQ(differingPixelsIn(before, after, right), 0);
    // Each screenshot makes a notice of its own: the next is taken once the last has gone.
    QElapsedTimer since;
    since.start();
    window.waitFor([&] { return since.elapsed() > 5000; }, 10000);
    const QImage gone = window.screenshot();
    EXPECT_EQ(differingPixelsIn(before, gone, bottomLeft), 0) << "the notice stays";
    EXPECT_EQ(window.quit(), 0) << qPrintable(window.output());
}

} // namespace

namespace {

struct FitCase {
    const char* name;
    QStringList more;
    QSize window; // each wall's window
    bool said;    // the host says that it scaled them to fit
};

class WindowFit : public ::testing::TestWithParam<FitCase> {};

// Three walls of 800 x 600 side by side reach 2400 pixels across a screen of 1920: they are
// scaled down to fit it, keeping their aspect, and the host says so once; --window-scale
// overrides.
TEST_P(WindowFit, WallsPastTheScreenAreScaledToFitIt) {
    const FitCase& c = GetParam();
    OneVehicle stage;
    HostWindow window(
        stage.arguments(QStringList{"--size", "800x600", "--contexts", "3"} + c.more));
    ASSERT_TRUE(window.ready()) << qPrintable(window.output());
    ASSERT_TRUE(window.xdo({"mousemove", "1900", "1070"}));
    QString path;
    ASSERT_FALSE(window.screenshot(&path).isNull()) << qPrintable(window.output());
    // One picture per wall; the last wall's is the one right of the others.
    ASSERT_TRUE(path.endsWith("-1.png")) << qPrintable(path);
    path.replace(path.size() - 6, 6, "-3.png");
    ASSERT_TRUE(window.waitFor([&] { return window.output().contains("wrote " + path); }));
    const QImage last(path);
    EXPECT_EQ(last.size(), c.window);
    EXPECT_GT(coveredPixels(last), 0);
    const QString said = "the windows reach 2400 x 600 pixels, past the screen's 1920 x 1080: "
                         "shown at 0.800 of their size (--window-scale sets it)";
    EXPECT_EQ(window.output().count(said), c.said ? 1 : 0) << qPrintable(window.output());
    EXPECT_EQ(window.quit(), 0) << qPrintable(window.output());
}

INSTANTIATE_TEST_SUITE_P(Table, WindowFit,
                         ::testing::Values(FitCase{"FitTheScreen", {}, QSize(640, 480), true},
                                           FitCase{"ScaledByTheOption",
                                                   {"--window-scale", "0.5"},
                                                   QSize(400, 300),
                                                   false}),
                         CaseName());

} // namespace

namespace {

// A screen of a layout, 160 x 120, in its window widened to 320 x 120: drawn as before in the
// middle, with black bars left and right of it, as a headless run of the layout draws it.
TEST(WindowRuns, AResizedScreenOfALayoutKeepsItsAspectWithBlackBars) {
    OneVehicle stage;
    const QString layout =
        stage.write("screens.json",
                    R"({"screens": [{"name": "front", "lower_left": [-1.3333333333333333, -1, -1],
            "lower_right": [1.3333333333333333, -1, -1], "upper_left": [-1.3333333333333333, 1, -1],
            "size": [160, 120]}]})");
    HostWindow window(stage.arguments({"--screens", layout}));
    ASSERT_TRUE(window.ready()) << qPrintable(window.output());
    ASSERT_TRUE(window.xdo({"mousemove", "1500", "900"}));
    ASSERT_TRUE(window.key("o"));
    ASSERT_TRUE(window.xdo({"windowsize", "%w", "320", "120"}));
    const QImage wide = window.screenshotOfSize(QSize(320, 120));
    ASSERT_FALSE(wide.isNull()) << qPrintable(window.output());
    EXPECT_EQ(window.quit(), 0) << qPrintable(window.output());

    const HostRun run =
        runHost(stage.arguments({"--screens", layout, "--output", stage.path("front.png")}));
    ASSERT_EQ(run.exitCode, 0) << qPrintable(run.err);
    const QImage headless = stage.image("front-front.png");
    ASSERT_EQ(headless.size(), QSize(160, 120));
    EXPECT_GT(coveredPixels(headless), 0);
    EXPECT_EQ(differingPixels(wide.copy(80, 0, 160, 120), headless), 0);
    for (const int x : {0, 240}) {
        const QImage bar = wide.copy(x, 0, 80, 120);
        int notBlack = 0;
        for (int y = 0; y < bar.height(); ++y)
            for (int i = 0; i < bar.width(); ++i)
                notBlack += bar.pixel(i, y) != qRgb(0, 0, 0);
        EXPECT_EQ(notBlack, 0) << "the bar at " << x;
    }
}

} // namespace
