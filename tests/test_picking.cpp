// Tests of pointing and selection through a loaded plug-in in a real OpenGL context.
#include <GL/gl.h>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "casename.h"
#include "contexttest.h"
#include "interaction_stage.h"
#include "recordingobject.h"
#include "testscene.h"

#ifndef GL_MULTISAMPLE
#define GL_MULTISAMPLE 0x809D
#endif
#ifndef GL_SAMPLES
#define GL_SAMPLES 0x80A9
#endif

using namespace interaction;

namespace {

// Objects a little apart, all at depth -10 in front of the viewer at the origin.
std::vector<ObjectSpec> row() {
    return {{"a", "vehicle", -3, 0, -10, 1},
            {"b", "vehicle", 0, 0, -10, 1},
            {"c", "vehicle", 3, 1.5f, -10, 1}};
}

struct PointCase {
    const char* name;
    float wand[3];       // eye coordinates
    const char* pointed; // null: nothing
};

class Pointing : public StageTest, public ::testing::WithParamInterface<PointCase> {};

TEST_P(Pointing, TheObjectUnderTheWandIsHighlighted) {
    const PointCase& c = GetParam();
    ASSERT_TRUE(stage.read(row()));
    stage.scene->setWandPosition(c.wand[0], c.wand[1], c.wand[2]);
    stage.frame();
    for (const char* id : {"a", "b", "c"}) {
        const bool expected = c.pointed && QString(c.pointed) == id;
        EXPECT_EQ(stage.displayState(id), expected ? HIGHLIGHT : APPEAR) << id;
    }
}

// clang-format off
const PointCase pointCases[] = {
    {"ProjectedCentreOfA",         {-3, 0, -10},        "a"},
    {"ProjectedCentreOfB",         {0, 0, -10},         "b"},
    {"ProjectedCentreOfC",         {3, 1.5f, -10},      "c"},
    // Only the line of sight counts: a wand close to the eye on the line through a's centre
    // points at a, and so does one far behind a.
    {"NearTheEyeOnTheLineOfSight", {-0.3f, 0, -1},      "a"},
    {"BeyondTheObject",            {-6, 0, -20},        "a"},
    {"JustInsideTheEdgeOfB",       {0.45f, 0.45f, -10}, "b"},
    {"EmptySpaceBetween",          {1.5f, 0, -10},      nullptr},
    // Behind the eye a projection would be mirrored onto b's pixel; it points at nothing.
    {"BehindTheEye",               {0, 0, 10},          nullptr},
    {"InTheEyesPlane",             {0, 0, 0},           nullptr},
    {"OutsideTheWindow",           {40, 0, -10},        nullptr},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Picking, Pointing, ::testing::ValuesIn(pointCases), CaseName());

struct OverlapCase {
    const char* name;
    float zA, zB;
    const char* nearer;
};

class Overlap : public StageTest, public ::testing::WithParamInterface<OverlapCase> {};

TEST_P(Overlap, TheNearerObjectWinsWhateverTheDrawingOrder) {
    const OverlapCase& c = GetParam();
    ASSERT_TRUE(stage.read({{"a", "vehicle", 0, 0, c.zA, 2}, {"b", "vehicle", 0, 0, c.zB, 2}}));
    // The wand lies between the two objects.
    stage.scene->setWandPosition(0.2f, 0.1f, (c.zA + c.zB) / 2);
    stage.frame();
    const char* farther = QString(c.nearer) == "a" ? "b" : "a";
    EXPECT_EQ(stage.displayState(c.nearer), HIGHLIGHT);
    EXPECT_EQ(stage.displayState(farther), APPEAR);
}

// clang-format off
const OverlapCase overlapCases[] = {
    {"FirstDrawnIsFarther", -20, -10, "b"},
    {"FirstDrawnIsNearer",  -10, -20, "a"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Picking, Overlap, ::testing::ValuesIn(overlapCases), CaseName());

class Selection : public StageTest {};

TEST_F(Selection, ButtonThreeSelectsWithOneSignalPerRealChange) {
    ASSERT_TRUE(stage.read(row()));
    QSignalSpy spy(stage.scene->getQObject(), SIGNAL(sceneSelectionChanged()));
    ASSERT_TRUE(spy.isValid());

    struct Step {
        float x, y;
        const char* selected;
        int emitted;
    };
    // clang-format off
    const Step steps[] = {
        {1.5f, 0, nullptr, 0}, // nothing pointed, nothing selected: no signal
        {-3, 0, "a", 1},       // a selected
        {-3, 0, "a", 1},       // a again: kept, no signal
        {0, 0, "b", 2},        // b replaces a
        {1.5f, 0, nullptr, 3}, // empty space clears
        {1.5f, 0, nullptr, 3}, // and again: nothing to clear
    };
    // clang-format on
    for (const Step& step : steps) {
        stage.pointAndClick(step.x, step.y, -10);
        EXPECT_EQ(spy.count(), step.emitted) << "wand at " << step.x;
        EXPECT_EQ(stage.selected(), step.selected ? stage.object(step.selected) : nullptr)
            << "wand at " << step.x;
    }
}

TEST_F(Selection, SelectedAndPointedObjectShowsSelect) {
    ASSERT_TRUE(stage.read(row()));
    stage.pointAndClick(-3, 0, -10);
    EXPECT_EQ(stage.displayState("a"), SELECT);
    stage.scene->setWandPosition(0, 0, -10);
    stage.frame();
    EXPECT_EQ(stage.displayState("a"), SELECT);
    EXPECT_EQ(stage.displayState("b"), HIGHLIGHT);
    stage.scene->setWandPosition(1.5f, 0, -10);
    stage.frame();
    EXPECT_EQ(stage.displayState("b"), APPEAR);
}

TEST_F(Selection, TheSelectionBoxIsDrawnGreenAroundTheSelectedObject) {
    ASSERT_TRUE(stage.read({{"a", "vehicle", 0, 0, -10, 1}}));
    stage.pointAndClick(0, 0, -10);
    // Just outside the cube but inside the box (one unit larger): the box's translucent
    // green over the background.
    const int x = stage.window.width() / 2;
    const int y = stage.window.height() / 2 + int(0.7 / (10 * 0.4142) * stage.window.height() / 2);
    const auto rgba = stage.window.pixel(x, y);
    EXPECT_GT(int(rgba[1]), int(rgba[0]) + 40)
        << int(rgba[0]) << "," << int(rgba[1]) << "," << int(rgba[2]);
}

TEST_F(Selection, EmptySceneReadsBlackAndPointsAtNothing) {
    ASSERT_TRUE(stage.read({}));
    QSignalSpy spy(stage.scene->getQObject(), SIGNAL(sceneSelectionChanged()));
    stage.scene->setWandPosition(0, 0, -5);
    stage.click("button3");
    stage.window.makeCurrent();
    stage.scene->updatePointedScenarioObject();
    const auto rgba = stage.window.pixel(stage.window.width() / 2, stage.window.height() / 2);
    EXPECT_EQ(int(rgba[0]) + int(rgba[1]) + int(rgba[2]), 0);
    stage.scene->updateScene(0);
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(stage.selected(), nullptr);
}

TEST_F(Selection, WithoutPickPassesAReleaseClearsTheSelection) {
    ASSERT_TRUE(stage.read(row()));
    stage.pointAndClick(-3, 0, -10);
    ASSERT_EQ(stage.selected(), stage.object("a"));
    // The wand moves to empty space, a pick pass sees nothing there, and the release clears.
    stage.scene->setWandPosition(1.5f, 0, -10);
    stage.window.makeCurrent();
    stage.scene->updatePointedScenarioObject();
    stage.click("button3");
    stage.scene->updateScene(0);
    EXPECT_EQ(stage.selected(), nullptr);
}

TEST_F(Selection, TheMenuKeepsThePointedObjectHighlighted) {
    ASSERT_TRUE(stage.read(row()));
    stage.pointAndClick(-3, 0, -10, "button1");
    // The menu is open: the wand now points at entries; a stays highlighted.
    stage.scene->setWandPosition(0, 0, -10);
    stage.frame();
    stage.frame();
    EXPECT_EQ(stage.displayState("a"), HIGHLIGHT);
    EXPECT_EQ(stage.displayState("b"), APPEAR);
    // Closing the menu with button1; pointing goes on from the next pick pass.
    stage.click("button1");
    stage.frame();
    stage.frame();
    EXPECT_EQ(stage.displayState("b"), HIGHLIGHT);
    EXPECT_EQ(stage.displayState("a"), APPEAR);
}

TEST_F(Selection, AnObjectRemovedByAReadingIsNoLongerSelectedOrUsed) {
    ASSERT_TRUE(stage.read(row()));
    stage.pointAndClick(-3, 0, -10);
    ASSERT_EQ(stage.selected(), stage.object("a"));
    ASSERT_TRUE(stage.read({{"b", "vehicle", 0, 0, -10, 1}}));
    EXPECT_EQ(stage.selected(), nullptr);
    QSignalSpy spy(stage.scene->getQObject(), SIGNAL(sceneSelectionChanged()));
    stage.frame();
    // The menu opens with the scene's commands, not a dead object's: "Start simulation" on
    // top, 0.7 to 1.1 above the anchor two units beyond the wand.
    stage.pointAndClick(0, 0, -1, "button1");
    stage.scene->setWandPosition(0.75f, 0.9f, -3);
    stage.frame();
    stage.click("button3");
    stage.frame();
    EXPECT_TRUE(debug.contains("issue command: scene:Start simulation::0"));
    EXPECT_EQ(spy.count(), 0) << "nothing left to deselect";
}

// Whether edge pixels of a slanted triangle come out blended in this context (some software
// renderers give a multisampled format but resolve nothing).
bool multisamplingBlends(GLWindow& window) {
    GLint samples = 0;
    glGetIntegerv(GL_SAMPLES, &samples);
    if (samples == 0)
        return false;
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_DITHER);
    glEnable(GL_MULTISAMPLE);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glColor3ub(4, 0, 0);
    glBegin(GL_TRIANGLES);
    glVertex2f(-1, -1);
    glVertex2f(0.9f, -0.8f);
    glVertex2f(-0.7f, 0.95f);
    glEnd();
    const QImage image = window.backBuffer();
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopAttrib();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const int red = qRed(image.pixel(x, y));
            if (red != 0 && red != 4)
                return true;
        }
    return false;
}

// Identifying colours stay exact in a multisampled context: sweeping the wand across the edge
// of object 1 in front of object 3 never finds object 2, whose colour is their blend.
TEST(PickPass, MultisamplingDoesNotMixIdentifyingColours) {
    Stage stage(160, 120, 4);
    ASSERT_TRUE(stage.ok);
    if (!multisamplingBlends(stage.window))
        GTEST_SKIP() << "multisampling does not blend edge pixels in this context";
    DebugCapture quiet;
    // Keys a, b, c draw as 1, 2, 3. a's right edge falls inside a pixel column, with c's
    // face behind it; b is small and far off to the top.
    ASSERT_TRUE(stage.read({{"a", "vehicle", -1.03f, 0, -10, 2},
                            {"b", "vehicle", 0, 3.5f, -10, 0.5f},
                            {"c", "vehicle", 3, 0, -20, 8}}));
    ASSERT_TRUE(glIsEnabled(GL_MULTISAMPLE));
    const double halfWidth = 10 * 0.41421356 * 160.0 / 120.0; // at depth 10
    int pointedA = 0, pointedB = 0, pointedC = 0;
    for (int column = 74; column <= 86; ++column) {
        const double ndc = (column + 0.5) / 80.0 - 1.0;
        stage.scene->setWandPosition(float(ndc * halfWidth), 0.05f, -10);
        stage.frame();
        pointedA += stage.displayState("a") == HIGHLIGHT;
        pointedB += stage.displayState("b") == HIGHLIGHT;
        pointedC += stage.displayState("c") == HIGHLIGHT;
    }
    EXPECT_EQ(pointedB, 0);
    EXPECT_GT(pointedA, 0);
    EXPECT_GT(pointedC, 0);
    EXPECT_TRUE(glIsEnabled(GL_MULTISAMPLE)) << "restored after the pass";
}

// The pass restores what it switches off, and the current colour.
struct RestoreCase {
    const char* name;
    bool on;
};

class PickPassRestores : public ContextTest, public ::testing::WithParamInterface<RestoreCase> {
  protected:
    PickPassRestores() : ContextTest(32, 32) {}

    DebugCapture quiet;
    TestScene scene;
};

TEST_P(PickPassRestores, CapabilitiesAndColour) {
    window.setPerspective();
    new RecordingObject(&scene, "a");
    const bool on = GetParam().on;
    for (GLenum capability : {GL_LIGHTING, GL_TEXTURE_2D, GL_DITHER, GL_FOG, GL_MULTISAMPLE})
        scene.setGLBoolean(capability, on);
    glColor4f(0.25f, 0.5f, 0.75f, 0.125f);
    scene.setWandPosition(0, 0, -1);
    scene.updatePointedScenarioObject();
    for (GLenum capability : {GL_LIGHTING, GL_TEXTURE_2D, GL_DITHER, GL_FOG, GL_MULTISAMPLE})
        EXPECT_EQ(scene.getGLBoolean(capability), on ? GL_TRUE : GL_FALSE) << capability;
    GLfloat color[4];
    glGetFloatv(GL_CURRENT_COLOR, color);
    EXPECT_FLOAT_EQ(color[0], 0.25f);
    EXPECT_FLOAT_EQ(color[1], 0.5f);
    EXPECT_FLOAT_EQ(color[2], 0.75f);
    EXPECT_FLOAT_EQ(color[3], 0.125f);
}

// clang-format off
const RestoreCase restoreCases[] = {
    {"AllOn",  true},
    {"AllOff", false},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(PickPass, PickPassRestores, ::testing::ValuesIn(restoreCases), CaseName());

} // namespace
