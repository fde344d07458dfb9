// Tests of the host's overlay and of the command menu's placement, in headless runs of the host.
#include <QFile>
#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QRect>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

#include "casename.h"
#include "hostrun.h"
#include "input/input.h"
#include "input/menucatalog.h"
#include "input/menuwatch.h"
#include "input/overlaystatus.h"
#include "interaction_stage.h"
#include "rendering/contextframe.h"
#include "rendering/renderview.h"

namespace {

// One type with a short menu, and a scene menu of six entries.
const char* const definition = R"(<?xml version="1.0"?>
<scene>
  <scenario_object_type>
    <name>vehicle</name>
    <command><name>forward</name><type>0</type></command>
    <command><name>Hold position</name><type>0</type></command>
  </scenario_object_type>
  <command><name>Start simulation</name><type>0</type></command>
  <command><name>Stop simulation</name><type>0</type></command>
  <command><name>Report</name><type>0</type></command>
  <command><name>Wide area search</name><type>0</type></command>
  <command><name>Hold</name><type>0</type></command>
  <command><name>Return to harbour</name><type>0</type></command>
</scene>
)";

const char* const twoVehicles = R"(<?xml version="1.0"?>
<scenario>
  <object object_id="v1" object_type="vehicle">
    <translation>0:0:-10</translation>
    <velocity>1:0:0</velocity>
    <callsign>V-1</callsign>
  </object>
  <object object_id="v2" object_type="vehicle">
    <translation>3:1:-14</translation>
  </object>
</scenario>
)";

const char* const empty = "<?xml version=\"1.0\"?>\n<scenario/>\n";

class HostOverlay : public ::testing::Test {
  protected:
    HostStage stage{definition};

    // Runs the script at 800 by 600 and returns the picture it wrote as name.
    QImage run(const char* scenario, const QByteArray& script, const QStringList& more,
               const QString& name) {
        const QString scenarioPath = stage.write("scenario.xml", scenario);
        const QString scriptPath = stage.write("run.script", script);
        HostRun result = runHost(stage.arguments(
            scenarioPath, QStringList{"--script", scriptPath, "--size", "800x600"} + more));
        EXPECT_EQ(result.exitCode, 0) << qPrintable(result.err);
        return stage.image(name);
    }
};

// The pixels where two pictures of the same size differ, and their bounding box.
int differing(const QImage& a, const QImage& b, QRect* box = nullptr) {
    int count = 0;
    QRect bounds;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) {
                ++count;
                bounds |= QRect(x, y, 1, 1);
            }
    if (box)
        *box = bounds;
    return count;
}

// The bounding box of the menu's grey entries, and their number of pixels.
QRect menuBox(const QImage& image, int* pixels) {
    QRect box;
    *pixels = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == qRgb(128, 128, 128)) {
                box |= QRect(x, y, 1, 1);
                ++*pixels;
            }
    return box;
}

int blackPixels(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixel(x, y) == qRgb(0, 0, 0);
    return count;
}

// An object selected by its pixel, so that the frame draws its marker too, then frames with
// the overlay and its help panel on (the lines are kept in the run without it as comments);
// the last frame comes after it is switched off.
QByteArray selectThenOverlay(bool overlay) {
    const QByteArray script = R"(wand-pixel 400 300
click button3
frame
%help-panel on
frame
frame
%overlay off
frame
png next.png
)";
    return QByteArray(script).replace("%", overlay ? "" : "# ");
}

} // namespace

// The frame after one with the overlay (and its help panel) is the frame a run without any
// overlay draws, pixel for pixel: the painter left no OpenGL state behind.
TEST_F(HostOverlay, TheFrameAfterTheOverlayIsUnchanged) {
    const QImage with = run(twoVehicles, selectThenOverlay(true), {"--overlay"}, "next.png");
    const QImage without = run(twoVehicles, selectThenOverlay(false), {}, "next.png");
    ASSERT_FALSE(with.isNull() || without.isNull());
    ASSERT_EQ(with.size(), QSize(800, 600));
    EXPECT_EQ(differing(with, without), 0);
    // The frame shows the selected object, so the comparison covers the scene's drawing.
    EXPECT_GT(selectionPixels(without), 100);
}

// The status panel changes pixels in the top left corner and nowhere else; the help panel
// adds pixels in the bottom right corner.
TEST_F(HostOverlay, ThePanelsChangeOnlyTheirOwnPixels) {
    const QByteArray script = "frame\npng plain.png\nframe\npng status.png\nhelp-panel on\n"
                              "frame\npng help.png\n";
    const QImage plain = run(twoVehicles, script, {}, "plain.png");
    const QImage overlaid = run(twoVehicles, script, {"--overlay"}, "status.png");
    const QImage help = stage.image("help.png");
    ASSERT_FALSE(plain.isNull() || overlaid.isNull() || help.isNull());

    QRect box;
    EXPECT_GT(differing(plain, overlaid, &box), 1000);
    EXPECT_TRUE(QRect(0, 0, 400, 200).contains(box))
        << box.x() << "," << box.y() << " " << box.width() << "x" << box.height();
    EXPECT_GT(differing(plain, help, &box), 10000);
    EXPECT_GT(box.width(), 300);
    // Both panels, and nothing in the rest of the bottom left and the top right.
    const QImage bottomLeft = help.copy(0, 300, 300, 300);
    EXPECT_EQ(differing(plain.copy(0, 300, 300, 300), bottomLeft), 0);
    EXPECT_EQ(differing(plain.copy(400, 0, 400, 250), help.copy(400, 0, 400, 250)), 0);
    EXPECT_GT(differing(plain.copy(400, 350, 400, 250), help.copy(400, 350, 400, 250)), 10000);
}

// Of three walls, only the front one (the middle wall) paints the overlay, on its own
// rendering thread; --overlay-screen names another.
TEST_F(HostOverlay, OnlyTheFrontWallOrTheNamedOnePaintsTheOverlay) {
    const QImage plain =
        run(twoVehicles, "frames 4\npng plain.png\n", {"--contexts", "3"}, "plain-2.png");
    const QImage front = run(twoVehicles, "frame\nhelp-panel on\nframes 3\npng walls.png\n",
                             {"--contexts", "3"}, "walls-2.png");
    ASSERT_FALSE(front.isNull() || plain.isNull());
    EXPECT_GT(differing(front, plain), 10000);
    for (const char* name : {"walls-1.png", "walls-3.png"}) {
        const QImage wall = stage.image(name);
        ASSERT_FALSE(wall.isNull()) << name;
        EXPECT_EQ(differing(wall, plain), 0) << name;
    }
    const QImage third = run(twoVehicles, "frame\nhelp-panel on\nframes 3\npng named.png\n",
                             {"--contexts", "3", "--overlay-screen", "3"}, "named-3.png");
    EXPECT_GT(differing(third, plain), 10000);
    EXPECT_EQ(differing(stage.image("named-2.png"), plain), 0);
    EXPECT_EQ(differing(stage.image("named-1.png"), plain), 0);
}

TEST_F(HostOverlay, RefusesAnOverlayScreenThatTheLayoutLacks) {
    const HostRun refused = runHost(stage.arguments(
        stage.write("s.xml", twoVehicles), {"--contexts", "2", "--overlay-screen", "front"}));
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.contains(
        "--overlay-screen \"front\": no screen of that name; the screens are 1, 2"))
        << qPrintable(refused.err);
}

// The overlay is off in headless pictures unless asked for.
TEST_F(HostOverlay, HeadlessPicturesHaveNoOverlayByDefault) {
    const QByteArray script = "frame\npng a.png\nframe\npng b.png\n";
    const QImage first = run(empty, script, {}, "a.png");
    const QImage second = stage.image("b.png");
    ASSERT_FALSE(first.isNull() || second.isNull());
    EXPECT_EQ(coveredPixels(first), 0);
    EXPECT_EQ(coveredPixels(second), 0);
}

struct EdgeCase {
    const char* name;
    int x, y; // the mouse when the menu opens
};

class MenuNearAnEdge : public HostOverlay, public ::testing::WithParamInterface<EdgeCase> {};

// The six-entry scene menu opened at the pixel: the whole of it lies in the picture, away
// from the edges, as large as in the middle and with all its labels.
TEST_P(MenuNearAnEdge, OpensWhereItFits) {
    const EdgeCase& edge = GetParam();
    const QByteArray open = "wand-pixel %1 %2\nclick button1\nframe\npng menu.png\n";
    const QImage middle =
        run(empty, QByteArray(open).replace("%1", "400").replace("%2", "300"), {}, "menu.png");
    int middlePixels = 0;
    const QRect middleBox = menuBox(middle, &middlePixels);
    ASSERT_GT(middlePixels, 10000);

    const QImage image = run(empty,
                             QByteArray(open)
                                 .replace("%1", QByteArray::number(edge.x))
                                 .replace("%2", QByteArray::number(edge.y)),
                             {}, "menu.png");
    ASSERT_FALSE(image.isNull());
    int pixels = 0;
    const QRect box = menuBox(image, &pixels);
    EXPECT_GE(box.left(), 2);
    EXPECT_GE(box.top(), 2);
    EXPECT_LE(box.right(), image.width() - 3);
    EXPECT_LE(box.bottom(), image.height() - 3);
    EXPECT_EQ(box.size(), middleBox.size());
    EXPECT_NEAR(pixels, middlePixels, middlePixels / 50);
    EXPECT_NEAR(blackPixels(image), blackPixels(middle), blackPixels(middle) / 20 + 1);
}

// clang-format off
const EdgeCase edgeCases[] = {
    {"Left", 1, 300},
    {"Right", 799, 300},
    {"Top", 400, 1},
    {"Bottom", 400, 599},
    {"TopLeft", 1, 1},
    {"TopRight", 799, 1},
    {"BottomLeft", 1, 599},
    {"BottomRight", 799, 599},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Edges, MenuNearAnEdge, ::testing::ValuesIn(edgeCases), CaseName());

// After the menu opened where it fits, the wand follows the mouse again: the mouse over the
// menu's top entry points at it, and the left button issues it.
TEST_F(HostOverlay, TheWandFollowsTheMouseAfterTheMenuMoved) {
    const QImage image =
        run(empty, "wand-pixel 799 599\nclick button1\nframe\npng menu.png\n", {}, "menu.png");
    int pixels = 0;
    const QRect box = menuBox(image, &pixels);
    ASSERT_GT(pixels, 10000);
    // The top entry's middle, a little below the menu's top edge.
    const QByteArray script = QStringLiteral("wand-pixel 799 599\nclick button1\nframe\n"
                                             "wand-pixel %1 %2\nframe\nclick button3\nframe\n")
                                  .arg(box.center().x())
                                  .arg(box.top() + 10)
                                  .toUtf8();
    const QString scenarioPath = stage.write("scenario.xml", empty);
    const QString scriptPath = stage.write("run.script", script);
    HostRun result = runHost(
        stage.arguments(scenarioPath, {"--script", scriptPath, "--size", "800x600", "--verbose"}));
    EXPECT_EQ(result.exitCode, 0) << qPrintable(result.err);
    EXPECT_TRUE(result.err.contains("issue command: scene:Start simulation::0"))
        << qPrintable(result.err.right(2000));
}

namespace {

// The host's overlay status on a loaded scene, driven as the frame loop drives it: the pick
// pass, the menu watch around the update, the drawing.
class StatusTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(stage.ok);
        ASSERT_TRUE(stage.read({{"v1", "vehicle", 0, 0, -10, 2}, {"g1", "ghost", 4, 0, -10, 1}}));
        QFile definition(stage.stageDir.path() + "/scene/basicstage.scn");
        ASSERT_TRUE(definition.open(QIODevice::ReadOnly));
        catalog.readDefinition(definition.readAll());
        catalog.readScenario(interaction::scenario(
            {{"v1", "vehicle", 0, 0, -10, 2}, {"g1", "ghost", 4, 0, -10, 1}}));
        status.setShown(true);
    }

    void frame() {
        input.deliver();
        stage.window.makeCurrent();
        stage.window.setPerspective(45.0, 0.1, 1000.0);
        stage.scene->updatePointedScenarioObject();
        menu.beforeUpdate();
        stage.scene->updateScene(0);
        menu.afterUpdate();
        stage.scene->drawScene();
    }

    void click(const char* button) {
        input.clickButton(button);
        frame();
    }

    QStringList lines() const { return status.text().status; }

    interaction::Stage stage;
    SceneInput input{stage.scene, WandProjection{45, 4, QSize(160, 120)}};
    MenuCatalog catalog;
    MenuWatch menu{stage.scene, &input, catalog};
    OverlayStatus status{stage.scene, &input, &menu, catalog, "basicstage"};
};

} // namespace

// The selected object's identifier, type, position and fields, read through its slots.
TEST_F(StatusTest, ShowsTheSelectedObject) {
    EXPECT_TRUE(lines().contains("selected: nothing"));
    input.setWandEye(0, 0, -1);
    click("button3");
    const QStringList shown = lines();
    EXPECT_TRUE(shown.contains("selected: v1 (ScenarioObject)")) << qPrintable(shown.join('\n'));
    EXPECT_TRUE(shown.contains("  type: vehicle")) << qPrintable(shown.join('\n'));
    EXPECT_TRUE(shown.contains("  at 0.00, 0.00, -10.00")) << qPrintable(shown.join('\n'));
    EXPECT_TRUE(shown.contains("  translation: 0:0:-10")) << qPrintable(shown.join('\n'));
    EXPECT_TRUE(shown.first().startsWith("basicstage  "));
}

// The last command string the host sent.
TEST_F(StatusTest, ShowsTheLastCommandSent) {
    input.command("scene:Start simulation::0");
    input.command("scene:Stop simulation::0");
    EXPECT_TRUE(lines().contains("last command: scene:Stop simulation::0"));
}

// The menu as the releases open and close it, with its number of entries; an object of a
// type the definition lacks has a menu without entries, and the overlay says so.
TEST_F(StatusTest, FollowsTheMenu) {
    click("button1");
    EXPECT_TRUE(menu.isOpen());
    EXPECT_EQ(menu.entries(), (QStringList{"Start simulation", "Stop simulation"}));
    EXPECT_TRUE(lines().contains("menu open: 2 entries"));
    click("button1");
    EXPECT_FALSE(menu.isOpen());
    click("button1");
    click("button3"); // on no entry: closes the menu
    EXPECT_FALSE(menu.isOpen());

    // The ghost, 4 to the right at 10: the wand at 4 / 10 of that on the line of sight.
    input.setWandEye(0.4f, 0, -1);
    click("button3");
    const QStringList selected = lines();
    EXPECT_TRUE(selected.contains("selected: g1 (ScenarioObject)"));
    EXPECT_TRUE(selected.contains("  type: ghost, not in the definition"))
        << qPrintable(selected.join('\n'));
    click("button1");
    EXPECT_TRUE(menu.isOpen());
    EXPECT_TRUE(menu.entries().isEmpty());
    EXPECT_TRUE(lines().contains("menu open: it has no entries (right button closes it)"));
}

// The documents taken live, on a line of their own above the help hint.
TEST_F(StatusTest, ShowsTheLiveDocumentsLine) {
    EXPECT_FALSE(lines().join('\n').contains("documents read"));
    status.setFeedLine("documents read 4, refused 1, skipped 2");
    const QStringList shown = lines();
    ASSERT_GE(shown.size(), 2);
    EXPECT_EQ(shown[shown.size() - 2], "documents read 4, refused 1, skipped 2");
    EXPECT_EQ(shown.last(), "F1 or H: help");
}

// The help panel lists the controls; off, nothing is shown at all.
TEST_F(StatusTest, SwitchesThePanels) {
    EXPECT_FALSE(status.text().helpShown);
    status.setHelpShown(true);
    EXPECT_EQ(status.text().help, OverlayStatus::controls());
    status.setShown(false);
    const OverlayText off = status.text();
    EXPECT_FALSE(off.shown);
    EXPECT_TRUE(off.status.isEmpty());
}

namespace {

// What the shown window shows, as the display server has it.
QImage shownPicture(RenderView* view) {
    return view->screen()
        ->grabWindow(view->winId())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

int brightPixels(const QImage& image, const QRect& region) {
    int count = 0;
    for (int y = region.top(); y <= region.bottom(); ++y)
        for (int x = region.left(); x <= region.right(); ++x)
            count += qGray(image.pixel(x, y)) > 200;
    return count;
}

} // namespace

// With the overlay on, a shown window says that the first frame is being drawn before the
// scene's first drawing (here the pick pass) begins: white text in the middle of black.
TEST(FirstFrameNotice, IsShownBeforeTheSceneFirstDraws) {
    for (const bool shown : {true, false}) {
        StageDir stageDir;
        stageDir.write("scene/basicstage.scn", definition);
        RenderView view(QSize(320, 240), true);
        ASSERT_TRUE(view.isValid());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        LoadedScene loaded("basicstage");
        ASSERT_NE(loaded.scene, nullptr);
        loaded.scene->readSceneDefinition();
        ContextFrame frame(&view, Projection{}, 1);
        OverlayText text;
        text.shown = shown;
        frame.setOverlay(text);
        ASSERT_TRUE(frame.initialize(loaded.scene));
        ASSERT_TRUE(frame.pick(loaded.scene));
        const QImage front = shownPicture(&view);
        ASSERT_EQ(front.size(), QSize(320, 240));
        const QRect middle(60, 100, 200, 40);
        if (shown) {
            EXPECT_GT(brightPixels(front, middle), 50);
            EXPECT_EQ(brightPixels(front, QRect(0, 0, 320, 90)), 0);
            EXPECT_EQ(front.pixel(5, 5), qRgb(0, 0, 0));
        } else {
            EXPECT_EQ(brightPixels(front, middle), 0);
        }
        view.makeCurrent();
    }
}

namespace {

// A CAVE of four screens 3 m across, 4 units a metre, the eye in the middle 1.6 m up.
const char* const caveLayout = R"({
  "units_per_metre": 4, "origin": [0, 1.6, 0], "head": [0, 1.6, 0],
  "screens": [
    {"name": "left", "lower_left": [-1.5, 0, 1.5], "lower_right": [-1.5, 0, -1.5],
     "upper_left": [-1.5, 3, 1.5], "size": [300, 300], "position": [0, 0]},
    {"name": "front", "lower_left": [-1.5, 0, -1.5], "lower_right": [1.5, 0, -1.5],
     "upper_left": [-1.5, 3, -1.5], "size": [300, 300], "position": [300, 0]},
    {"name": "right", "lower_left": [1.5, 0, -1.5], "lower_right": [1.5, 0, 1.5],
     "upper_left": [1.5, 3, -1.5], "size": [300, 300], "position": [600, 0]},
    {"name": "floor", "lower_left": [-1.5, 0, 1.5], "lower_right": [1.5, 0, 1.5],
     "upper_left": [-1.5, 0, -1.5], "size": [300, 300], "position": [300, 300]}
  ]
})";

struct WallMenuCase {
    const char* name;
    bool cave; // the CAVE's right screen, else the right one of three walls 45° apart
    int x, y;  // the pixel of the wand's wall the menu opens at
};

class MenuOnAWall : public HostOverlay, public ::testing::WithParamInterface<WallMenuCase> {};

} // namespace

// The six-entry scene menu opened under a pixel of a turned wall or of a CAVE's side screen:
// every pixel it changes (against the same run with the menu closed) lies inside that
// wall's picture, the margin from its edges, and the neighbouring walls show nothing of it.
TEST_P(MenuOnAWall, IsFittedIntoTheWallThatOpenedIt) {
    const WallMenuCase& c = GetParam();
    QStringList more;
    QString wall = "3", neighbour = "2", other = "1";
    if (c.cave) {
        more << "--screens" << stage.write("cave.json", caveLayout);
        wall = "right", neighbour = "front", other = "floor";
    } else {
        more << "--contexts"
             << "3"
             << "--wall-angle"
             << "45";
    }
    const QByteArray open = QStringLiteral("wall 3\nwand-pixel %1 %2\n%3frame\npng menu.png\n")
                                .arg(c.x)
                                .arg(c.y)
                                .toUtf8();
    const QString scenarioPath = stage.write("scenario.xml", empty);
    auto play = [&](const QByteArray& script) {
        const HostRun result = runHost(
            stage.arguments(scenarioPath, QStringList{"--script", stage.write("run.script", script),
                                                      "--size", "600x600"} +
                                              more));
        EXPECT_EQ(result.exitCode, 0) << qPrintable(result.err);
    };
    play(QByteArray(open).replace("%3", ""));
    QHash<QString, QImage> closed;
    for (const QString& name : {wall, neighbour, other})
        closed[name] = stage.image(QStringLiteral("menu-%1.png").arg(name));
    play(QByteArray(open).replace("%3", "click button1\n"));
    const QImage menu = stage.image(QStringLiteral("menu-%1.png").arg(wall));
    ASSERT_FALSE(menu.isNull() || closed[wall].isNull());
    QRect box;
    // Six grey entries with their labels.
    EXPECT_GT(differing(closed[wall], menu, &box), 2000);
    const QRect inside = menu.rect().adjusted(4, 4, -4, -4);
    EXPECT_TRUE(inside.contains(box))
        << box.x() << "," << box.y() << " " << box.width() << "x" << box.height();
    int pixels = 0;
    menuBox(menu, &pixels);
    EXPECT_GT(pixels, 1000);
    for (const QString& name : {neighbour, other}) {
        const QImage shown = stage.image(QStringLiteral("menu-%1.png").arg(name));
        ASSERT_FALSE(shown.isNull() || closed[name].isNull()) << qPrintable(name);
        EXPECT_EQ(differing(closed[name], shown), 0) << qPrintable(name);
    }
}

// clang-format off
const WallMenuCase wallMenuCases[] = {
    {"TurnedWallMiddle", false, 300, 300},
    {"TurnedWallLeftEdge", false, 1, 300},
    {"TurnedWallTopLeft", false, 1, 1},
    {"TurnedWallBottomRight", false, 599, 599},
    {"CaveSideMiddle", true, 150, 150},
    {"CaveSideLeftEdge", true, 1, 150},
    {"CaveSideBottomLeft", true, 1, 299},
    {"CaveSideTopLeft", true, 1, 1},
    {"CaveSideBottom", true, 150, 299},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Walls, MenuOnAWall, ::testing::ValuesIn(wallMenuCases), CaseName());

// A menu placed by a wand line where a panel lies: the panel yields while the menu is open,
// so every entry shows. Under the status panel the picture is the one without any overlay;
// under the help panel the status panel stays.
TEST_F(HostOverlay, APanelOverTheMenuYieldsWhileItIsOpen) {
    const QByteArray topLeft = "wand -5.3 0.1 -8\nclick button1\nframe\npng menu.png\n";
    const QImage plain = run(empty, topLeft, {}, "menu.png");
    const QImage overlaid = run(empty, topLeft, {"--overlay"}, "menu.png");
    ASSERT_FALSE(plain.isNull() || overlaid.isNull());
    int pixels = 0;
    const QRect box = menuBox(plain, &pixels);
    ASSERT_GT(pixels, 10000);
    ASSERT_LT(box.left(), 100) << "the menu lies where the status panel would";
    ASSERT_LT(box.top(), 50);
    EXPECT_EQ(differing(plain, overlaid), 0);
    // Closed again, the panel is back.
    const QImage closed = run(empty, QByteArray(topLeft) + "click button1\nframe\npng closed.png\n",
                              {"--overlay"}, "closed.png");
    EXPECT_GT(differing(plain, closed), 1000);

    const QByteArray bottomRight =
        "help-panel on\nwand 3.8 -3.9 -8\nclick button1\nframe\npng menu.png\n";
    const QImage menuOnly =
        run(empty, QByteArray(bottomRight).replace("help-panel on", "# none"), {}, "menu.png");
    const QImage withHelp = run(empty, bottomRight, {"--overlay"}, "menu.png");
    ASSERT_FALSE(menuOnly.isNull() || withHelp.isNull());
    const QRect lowerRight(400, 300, 400, 300);
    EXPECT_EQ(differing(menuOnly.copy(lowerRight), withHelp.copy(lowerRight)), 0);
    EXPECT_GT(differing(menuOnly.copy(0, 0, 300, 100), withHelp.copy(0, 0, 300, 100)), 1000)
        << "the status panel, clear of the menu, stays";
}
