// Tests of the command menu through a loaded plug-in in a real context: opening, geometry by
// picking, highlighting, and the road of a command from the menu to a moving object.
#include <GL/freeglut.h>
#include <GL/gl.h>
#include <QImage>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "casename.h"
#include "glsupport.h"
#include "interaction_stage.h"
#include "testscene.h"

using namespace interaction;

namespace {

// The menu opens with the wand at (anchorX, anchorY, -1), so that its anchor is
// (anchorX, anchorY, -2) and its entries, in the plane z = -3, fit the view.
const float anchorX = -0.75f, anchorY = -0.6f;

void openMenuAtTheCentre(Stage& stage) {
    stage.pointAndClick(anchorX, anchorY, -1, "button1");
}

// Points at (x, y) of the menu plane, relative to the anchor, releases "button3" and returns
// the entry index that the scene reports choosing (-1 for none).
int chooseAt(Stage& stage, float x, float y) {
    DebugCapture debug;
    stage.scene->setWandPosition(anchorX + x, anchorY + y, -3);
    stage.frame();
    stage.click("button3");
    stage.frame();
    for (const QString& line : debug.lines()) {
        if (line.startsWith("pointedCommandNum: "))
            return line.mid(19).toInt();
    }
    return -2; // nothing chosen at all
}

struct Probe {
    const char* name;
    const char* type; // of the selected object
    float x, y;       // in the menu plane, relative to the anchor
    int entry;
};

class MenuGeometry : public StageTest, public ::testing::WithParamInterface<Probe> {};

TEST_P(MenuGeometry, EntriesLieWhereTheWandFindsThem) {
    const Probe& p = GetParam();
    // One object of the type, selected, far off to the side so it never covers the menu.
    ASSERT_TRUE(stage.read({{"m", p.type, -30, 0, -100, 4}}));
    stage.pointAndClick(-30, 0, -100);
    ASSERT_NE(stage.selected(), nullptr);
    openMenuAtTheCentre(stage);
    EXPECT_EQ(chooseAt(stage, p.x, p.y), p.entry);
}

// Three entries: lower edges 1.4, 0.7 and 0 above the anchor, each 0.4 high, 1.5 wide.
// clang-format off
const Probe probes[] = {
    {"TopEntryLowerEdge",      "marker", 0.75f,  1.45f,  0},
    {"TopEntryUpperEdge",      "marker", 0.75f,  1.75f,  0},
    {"AboveTheTopEntry",       "marker", 0.75f,  1.85f,  -1},
    {"GapUnderTheTopEntry",    "marker", 0.75f,  1.3f,   -1},
    {"MiddleEntryLowerEdge",   "marker", 0.75f,  0.75f,  1},
    {"MiddleEntryUpperEdge",   "marker", 0.75f,  1.05f,  1},
    {"GapUnderTheMiddleEntry", "marker", 0.75f,  0.6f,   -1},
    {"BottomEntryAtTheAnchor", "marker", 0.05f,  0.05f,  2},
    {"BottomEntryRightEdge",   "marker", 1.45f,  0.2f,   2},
    {"RightOfTheEntries",      "marker", 1.55f,  0.2f,   -1},
    {"LeftOfTheEntries",       "marker", -0.05f, 0.2f,   -1},
    {"BelowTheAnchor",         "marker", 0.75f,  -0.05f, -1},
    {"OneEntryAtTheAnchor",    "post",   0.75f,  0.05f,  0},
    {"OneEntryNothingAbove",   "post",   0.75f,  0.75f,  -1},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Menu, MenuGeometry, ::testing::ValuesIn(probes), CaseName());

TEST(Menu, TheSelectedTypesForwardMovesTheObjectOnceTheSimulationRuns) {
    Stage stage;
    ASSERT_TRUE(stage.ok);
    DebugCapture debug;
    ASSERT_TRUE(stage.read({{"v1", "vehicle", -2, -1.5f, -12, 1}, {"w", "vehicle", 3, 0, -12, 1}}));
    // Point at v1 by its projected centre and select it.
    stage.pointAndClick(-2, -1.5f, -12);
    ASSERT_EQ(stage.selected(), stage.object("v1"));

    // Its menu: forward, Move to, Escort; forward is on top.
    openMenuAtTheCentre(stage);
    EXPECT_EQ(chooseAt(stage, 0.75f, 1.6f), 0);
    EXPECT_TRUE(debug.contains("issue command: scenario_object:forward:v1:0"));
    EXPECT_TRUE(debug.contains("forward: unit_id = v1"));

    // Not yet moving: the simulation is off.
    const float z0 = stage.z("v1");
    stage.frame(0.5);
    EXPECT_FLOAT_EQ(stage.z("v1"), z0);

    // Clear the selection on empty space, open the scene menu and start the simulation.
    stage.pointAndClick(0, 3, -12);
    ASSERT_EQ(stage.selected(), nullptr);
    openMenuAtTheCentre(stage);
    EXPECT_EQ(chooseAt(stage, 0.75f, 0.9f), 0);
    EXPECT_TRUE(debug.contains("issue command: scene:Start simulation::0"));

    // Every update now moves v1 along -z at 10 units per unit of time; w has no velocity.
    const float z1 = stage.z("v1");
    const float w1 = stage.z("w");
    stage.frame(0.25);
    stage.frame(0.25);
    EXPECT_NEAR(stage.z("v1"), z1 - 5, 1e-4);
    EXPECT_FLOAT_EQ(stage.z("w"), w1);
}

TEST(Menu, EntriesOfOtherTypesIssueNothingAndCloseTheMenu) {
    Stage stage;
    ASSERT_TRUE(stage.ok);
    DebugCapture debug;
    ASSERT_TRUE(
        stage.read({{"v1", "vehicle", -30, 0, -100, 4}, {"near", "vehicle", 0, 0, -10, 1}}));
    stage.pointAndClick(-30, 0, -100);
    ASSERT_EQ(stage.selected(), stage.object("v1"));
    openMenuAtTheCentre(stage);
    EXPECT_EQ(chooseAt(stage, 0.75f, 0.9f), 1); // "Move to", a location command
    openMenuAtTheCentre(stage);
    EXPECT_EQ(chooseAt(stage, 0.75f, 0.2f), 2); // "Escort", a target command
    for (const QString& line : debug.lines())
        EXPECT_FALSE(line.startsWith("issue command: ")) << qPrintable(line);
    // Closed: the wand points at objects again.
    stage.scene->setWandPosition(0, 0, -10);
    stage.frame();
    EXPECT_EQ(stage.displayState("near"), HIGHLIGHT);
}

// A re-read that removes the object whose menu is open closes the menu: the click that
// follows would otherwise choose from the scene's menu, which was never shown.
TEST(Menu, AReReadThatRemovesTheMenusObjectClosesTheMenuAndTheNextClickIssuesNothing) {
    Stage stage;
    ASSERT_TRUE(stage.ok);
    DebugCapture debug;
    ASSERT_TRUE(stage.read({{"m", "marker", -30, 0, -100, 4}, {"near", "vehicle", 0, 0, -10, 1}}));
    stage.pointAndClick(-30, 0, -100);
    ASSERT_EQ(stage.selected(), stage.object("m"));
    openMenuAtTheCentre(stage);
    // Pointing at the marker's "two", where the scene's menu has "Start simulation".
    stage.scene->setWandPosition(anchorX + 0.75f, anchorY + 0.9f, -3);
    stage.frame();

    ASSERT_TRUE(stage.read({{"near", "vehicle", 0, 0, -10, 1}}));
    ASSERT_EQ(stage.object("m"), nullptr);
    EXPECT_EQ(chooseAt(stage, 0.75f, 0.9f), -2) << "no menu is open to choose from";
    for (const QString& line : debug.lines())
        EXPECT_FALSE(line.startsWith("issue command: ")) << qPrintable(line);
    const float z0 = stage.z("near");
    stage.frame(0.5);
    EXPECT_FLOAT_EQ(stage.z("near"), z0) << "the simulation did not start";
    // The wand selects objects again.
    stage.scene->setWandPosition(0, 0, -10);
    stage.frame();
    EXPECT_EQ(stage.displayState("near"), HIGHLIGHT);
}

TEST(Menu, StaysFixedInTheViewWhileTheViewerFlies) {
    Stage stage;
    ASSERT_TRUE(stage.ok);
    DebugCapture quiet;
    ASSERT_TRUE(stage.read({}));
    openMenuAtTheCentre(stage);
    stage.scene->setKeyState(Qt::Key_Up, true);
    stage.scene->setKeyboardModifiers(Qt::ControlModifier);
    for (int i = 0; i < 5; ++i)
        stage.frame(0.1); // turns up 25 degrees in all
    stage.scene->setKeyState(Qt::Key_Up, false);
    EXPECT_EQ(chooseAt(stage, 0.75f, 0.9f), 0);
}

// Where a menu point (relative to the anchor) lies on screen, in pixels from the lower left.
QPoint pixelOf(Stage& stage, float x, float y) {
    const double halfHeight = 3 * 0.41421356;
    const double halfWidth = halfHeight * stage.window.width() / stage.window.height();
    return QPoint(int(((anchorX + x) / halfWidth + 1) * stage.window.width() / 2),
                  int(((anchorY + y) / halfHeight + 1) * stage.window.height() / 2));
}

// Pixels of a label's colour inside an entry's rectangle in the drawn frame.
int countColour(Stage& stage, int entry, int entries, int r, int g, int b) {
    const QImage image = stage.window.backBuffer();
    const float bottom = (entries - 1 - entry) * 0.7f;
    const QPoint low = pixelOf(stage, 0.02f, bottom + 0.02f);
    const QPoint high = pixelOf(stage, 1.48f, bottom + 0.38f);
    int count = 0;
    for (int y = low.y(); y <= high.y(); ++y)
        for (int x = low.x(); x <= high.x(); ++x) {
            const QRgb p = image.pixel(x, image.height() - 1 - y);
            if (std::abs(qRed(p) - r) <= 8 && std::abs(qGreen(p) - g) <= 8 &&
                std::abs(qBlue(p) - b) <= 8)
                ++count;
        }
    return count;
}

TEST(Menu, ThePointedEntrysLabelIsHighlightedTheOthersBlackOnGrey) {
    Stage stage(320, 240);
    ASSERT_TRUE(stage.ok);
    DebugCapture quiet;
    ASSERT_TRUE(stage.read({}));
    openMenuAtTheCentre(stage);
    stage.scene->setWandPosition(anchorX + 0.75f, anchorY + 0.2f, -3); // "Stop simulation"
    stage.frame();
    stage.frame();
    // Entry 1 (bottom) carries the highlight colour (1, 0.5, 0.5); entry 0 black text.
    EXPECT_GT(countColour(stage, 1, 2, 255, 128, 128), 20);
    EXPECT_EQ(countColour(stage, 0, 2, 255, 128, 128), 0);
    EXPECT_GT(countColour(stage, 0, 2, 0, 0, 0), 20);
    EXPECT_GT(countColour(stage, 0, 2, 128, 128, 128), 200) << "the entry itself is grey";
    EXPECT_GT(countColour(stage, 1, 2, 128, 128, 128), 200);
}

// The scene's menu of one entry with the given name, drawn in a window of 160 by 120 pixels.
QImage menuWithLabel(const QString& name) {
    GLWindow window(160, 120);
    EXPECT_TRUE(window.makeCurrent());
    window.setPerspective(45.0, 0.1, 1000.0);
    DebugCapture quiet;
    TestScene scene;
    scene.addSceneCommand(name);
    TestScene::set(scene.commandPosition, {anchorX, anchorY, -2});
    glClearColor(0.7f, 0.7f, 0.9f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    scene.drawCommand(false);
    return window.backBuffer();
}

// A name longer than the window is wide draws as its first screenful: the characters beyond
// the window's edge are not drawn at all.
TEST(Menu, ALabelOfAMegabyteLooksLikeItsFirstScreenful) {
    const QImage screenful = menuWithLabel(QString(400, 'W'));
    EXPECT_EQ(menuWithLabel(QString(1 << 20, 'W')), screenful);
    EXPECT_NE(menuWithLabel(QString(3, 'W')), screenful) << "the label shows";
}

TEST(Menu, LabelsDrawAtMostTheCharactersThatFitInTheViewport) {
    GLWindow window(160, 120);
    ASSERT_TRUE(window.makeCurrent());
    glViewport(0, 0, 160, 120);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // From the window's left edge, the middle row.
    glRasterPos2f(-1, 0);
    EXPECT_EQ(glsupport::bitmapText(GLUT_BITMAP_TIMES_ROMAN_24, "WWW"), 3);
    glRasterPos2f(-1, 0);
    const int drawn = glsupport::bitmapText(GLUT_BITMAP_TIMES_ROMAN_24, QByteArray(1 << 20, 'i'));
    EXPECT_GT(drawn, 160 / glutBitmapWidth(GLUT_BITMAP_TIMES_ROMAN_24, 'i')) << "the window full";
    EXPECT_LE(drawn, 160 + 24);
    // A raster position outside the window draws nothing.
    glRasterPos2f(2, 0);
    EXPECT_EQ(glsupport::bitmapText(GLUT_BITMAP_TIMES_ROMAN_24, "WWW"), 0);
}

TEST(Menu, DrawingLeavesLightingColourAndMatrixAsItFoundThem) {
    GLWindow window(64, 64);
    ASSERT_TRUE(window.makeCurrent());
    window.setPerspective();
    DebugCapture quiet;
    TestScene scene;
    scene.addSceneCommand("Start simulation");
    scene.addSceneCommand("Stop simulation");
    for (bool lighting : {true, false}) {
        scene.setGLBoolean(GL_LIGHTING, lighting);
        glColor4f(0.1f, 0.2f, 0.3f, 0.4f);
        GLdouble before[16], after[16];
        glGetDoublev(GL_MODELVIEW_MATRIX, before);
        for (bool picking : {false, true}) {
            scene.drawCommand(picking);
            EXPECT_EQ(scene.getGLBoolean(GL_LIGHTING), lighting ? GL_TRUE : GL_FALSE);
            GLfloat color[4];
            glGetFloatv(GL_CURRENT_COLOR, color);
            EXPECT_FLOAT_EQ(color[0], 0.1f);
            EXPECT_FLOAT_EQ(color[3], 0.4f);
            glGetDoublev(GL_MODELVIEW_MATRIX, after);
            for (int i = 0; i < 16; ++i)
                EXPECT_EQ(before[i], after[i]);
        }
    }
    GLint depth = 0;
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
    EXPECT_EQ(depth, 1);
}

} // namespace
