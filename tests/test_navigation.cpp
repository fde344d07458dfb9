// Tests of input state, navigation, release latching and the wand modes of the update step.
#include <QSignalSpy>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "capture.h"
#include "casename.h"
#include "recordingobject.h"
#include "scenarioobjecttype.h"
#include "testscene.h"

namespace {

// Sets key, modifier, button and wand state on a scene, runs updateScene with a chosen time step,
// and checks the viewer, the objects and the wand mode that result. The setters for keys and
// buttons do not move the viewer or change the mode themselves: held keys act in each update,
// while a button's release is latched in buttonReleased and used up by the next one. The order
// matters, therefore: state first, then the update, then the checks. The key table covers single
// updates of the viewer, and the tests after it cover accumulation, virtual calls, the simulation
// step and the wand modes.
struct Vec3 {
    float x, y, z;
};

// One row of the key table. Directions are degrees about x, y and z, so y is the heading. The
// expected direction is the full value and not the change: a row that starts at heading 90 and
// only flies still expects {0, 90, 0}.
struct KeyCase {
    const char* name;
    QVector<Qt::Key> keys;
    Qt::KeyboardModifiers modifiers;
    Vec3 startDirection;
    // Scales both motions. A step of 100 units and a turn of 25 degrees at 0.5 mean rates of 200
    // units and 50 degrees per unit of time, so a row with another time needs its expected values
    // scaled to match.
    double deltaTime;
    Vec3 position;  // expected viewPosition after one update from the origin
    Vec3 direction; // expected viewDirection after the update
};

class KeyTable : public ::testing::TestWithParam<KeyCase> {};

// Each row gets a fresh scene, so nothing carries over from one row to the next.
TEST_P(KeyTable, OneUpdateMovesOrTurnsTheViewer) {
    const KeyCase& c = GetParam();
    TestScene scene;
    // This call adds to the direction, so it sets the start only because a new scene looks along
    // {0, 0, 0}.
    scene.rotateViewDirection(c.startDirection.x, c.startDirection.y, c.startDirection.z);
    scene.setKeyboardModifiers(c.modifiers);
    // All keys go down before the single update, so the keys of a pair are held together. That is
    // what lets Left and Right cancel, and R win over Up in the same update.
    for (Qt::Key key : c.keys)
        scene.setKeyState(key, true);
    scene.updateScene(c.deltaTime);
    // At headings such as 90 or 180 a component that should be 0 can come out slightly off through
    // rounding. The margin is tiny against steps of 100 units, so a wrong axis or sign still
    // fails.
    const float tolerance = 1e-3f;
    EXPECT_NEAR(scene.viewPosition[0], c.position.x, tolerance);
    EXPECT_NEAR(scene.viewPosition[1], c.position.y, tolerance);
    EXPECT_NEAR(scene.viewPosition[2], c.position.z, tolerance);
    EXPECT_NEAR(scene.viewDirection[0], c.direction.x, tolerance);
    EXPECT_NEAR(scene.viewDirection[1], c.direction.y, tolerance);
    EXPECT_NEAR(scene.viewDirection[2], c.direction.z, tolerance);
}

const Qt::KeyboardModifiers none = Qt::NoModifier;
const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
// Neither bit is Ctrl or Shift, so Up must still fly forward. Qt can set the keypad bit for arrow
// keys on some platforms, so a comparison of the whole modifier value with NoModifier would break
// plain flying there.
const Qt::KeyboardModifiers altKeypad = Qt::AltModifier | Qt::KeypadModifier;

// delta_time 0.5: a step is 100 units, a turn 25 degrees.
// clang-format off
const KeyCase keyCases[] = {
    {"LeftSteps",                   {Qt::Key_Left},                none,         {0, 0, 0},    0.5, {-100, 0, 0}, {0, 0, 0}},
    {"ShiftLeftStepsTheSame",       {Qt::Key_Left},                shift,        {0, 0, 0},    0.5, {-100, 0, 0}, {0, 0, 0}},
    {"CtrlLeftTurnsLeft",           {Qt::Key_Left},                ctrl,         {0, 0, 0},    0.5, {0, 0, 0},    {0, 25, 0}},
    {"RightSteps",                  {Qt::Key_Right},               none,         {0, 0, 0},    0.5, {100, 0, 0},  {0, 0, 0}},
    {"ShiftRightSteps",             {Qt::Key_Right},               shift,        {0, 0, 0},    0.5, {100, 0, 0},  {0, 0, 0}},
    {"CtrlRightTurnsRight",         {Qt::Key_Right},               ctrl,         {0, 0, 0},    0.5, {0, 0, 0},    {0, -25, 0}},
    {"UpFliesForward",              {Qt::Key_Up},                  none,         {0, 0, 0},    0.5, {0, 0, -100}, {0, 0, 0}},
    {"ShiftUpRises",                {Qt::Key_Up},                  shift,        {0, 0, 0},    0.5, {0, 100, 0},  {0, 0, 0}},
    {"CtrlUpLooksUp",               {Qt::Key_Up},                  ctrl,         {0, 0, 0},    0.5, {0, 0, 0},    {25, 0, 0}},
    {"CtrlWinsOverShift",           {Qt::Key_Up},                  ctrl | shift, {0, 0, 0},    0.5, {0, 0, 0},    {25, 0, 0}},
    {"OtherModifierBitsIgnored",    {Qt::Key_Up},                  altKeypad,    {0, 0, 0},    0.5, {0, 0, -100}, {0, 0, 0}},
    {"DownFliesBack",               {Qt::Key_Down},                none,         {0, 0, 0},    0.5, {0, 0, 100},  {0, 0, 0}},
    {"ShiftDownSinks",              {Qt::Key_Down},                shift,        {0, 0, 0},    0.5, {0, -100, 0}, {0, 0, 0}},
    {"CtrlDownLooksDown",           {Qt::Key_Down},                ctrl,         {0, 0, 0},    0.5, {0, 0, 0},    {-25, 0, 0}},
    {"LeftAndRightCancel",          {Qt::Key_Left, Qt::Key_Right}, none,         {0, 0, 0},    0.5, {0, 0, 0},    {0, 0, 0}},
    {"UpAndDownTurnsCancel",        {Qt::Key_Up, Qt::Key_Down},    ctrl,         {0, 0, 0},    0.5, {0, 0, 0},    {0, 0, 0}},
    {"RResetsWhateverTheArrowsDid", {Qt::Key_Up, Qt::Key_R},       none,         {10, 20, 30}, 0.5, {0, 0, 0},    {0, 0, 0}},
    {"ZeroTimeMovesNothing",        {Qt::Key_Up, Qt::Key_Left},    none,         {0, 0, 0},    0.0, {0, 0, 0},    {0, 0, 0}},
    // Heading 90: the viewer looks along the scene's -x.
    {"ForwardAlongTheHeading",      {Qt::Key_Up},                  none,         {0, 90, 0},   0.5, {-100, 0, 0}, {0, 90, 0}},
    {"SidewaysAlongTheHeading",     {Qt::Key_Right},               none,         {0, 90, 0},   0.5, {0, 0, -100}, {0, 90, 0}},
    {"BackAtHeading180",            {Qt::Key_Down},                none,         {0, 180, 0},  0.5, {0, 0, -100}, {0, 180, 0}},
    // Pitch and roll never tilt the motion; rising stays vertical.
    {"PitchDoesNotTiltForward",     {Qt::Key_Up},                  none,         {45, 0, 0},   0.5, {0, 0, -100}, {45, 0, 0}},
    {"RollDoesNotTiltSideways",     {Qt::Key_Right},               none,         {0, 0, 30},   0.5, {100, 0, 0},  {0, 0, 30}},
    {"RisingIgnoresTheHeading",     {Qt::Key_Up},                  shift,        {0, 90, 0},   0.5, {0, 100, 0},  {0, 90, 0}},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Navigation, KeyTable, ::testing::ValuesIn(keyCases), CaseName());

// The sums are kept as they are: 350 + 20 stays 370 instead of becoming 10, and -200 twice gives
// -400. Code that reads viewDirection must therefore accept angles outside a single turn.
TEST(Navigation, TurningIsNeitherWrappedNorClamped) {
    TestScene scene;
    scene.rotateViewDirection(350, -200, 720);
    scene.rotateViewDirection(20, -200, 5);
    EXPECT_FLOAT_EQ(scene.viewDirection[0], 370);
    EXPECT_FLOAT_EQ(scene.viewDirection[1], -400);
    EXPECT_FLOAT_EQ(scene.viewDirection[2], 725);
}

TEST(Navigation, MovesAccumulate) {
    TestScene scene;
    scene.moveViewPosition(1, 2, 3);
    scene.moveViewPosition(1, 2, 3);
    EXPECT_FLOAT_EQ(scene.viewPosition[0], 2);
    EXPECT_FLOAT_EQ(scene.viewPosition[1], 4);
    EXPECT_FLOAT_EQ(scene.viewPosition[2], 6);
}

// The update reaches navigation through the virtual operations, so a derived scene's
// versions take effect.
class OverridingScene : public TestScene {
  public:
    // Both overrides only record their arguments and do not call the base, so the viewer of this
    // scene stays where it is.
    void moveViewPosition(float x, float y, float z) override { moves << Vec3{x, y, z}; }
    void rotateViewDirection(float x, float y, float z) override { turns << Vec3{x, y, z}; }
    QVector<Vec3> moves, turns;
};

// Up stays held through both updates. The first, without modifiers, flies; the second, with Ctrl,
// turns. One entry in each list shows that a flying update makes no turn call and a turning update
// makes no move call, not even one with zeros.
TEST(Navigation, UpdateCallsTheVirtualPrimitives) {
    OverridingScene scene;
    scene.setKeyState(Qt::Key_Up, true);
    scene.updateScene(0.5);
    scene.setKeyboardModifiers(Qt::ControlModifier);
    scene.updateScene(0.5);
    ASSERT_EQ(scene.moves.size(), 1);
    EXPECT_FLOAT_EQ(scene.moves[0].z, -100);
    ASSERT_EQ(scene.turns.size(), 1);
    EXPECT_FLOAT_EQ(scene.turns[0].x, 25);
}

// A held key acts in every update until it is released, without being set again. The first update
// reaches z = -100; if the release were lost, the second would go on to -200.
TEST(Navigation, ReleasedKeyStopsActing) {
    TestScene scene;
    scene.setKeyState(Qt::Key_Up, true);
    scene.updateScene(0.5);
    scene.setKeyState(Qt::Key_Up, false);
    scene.updateScene(0.5);
    EXPECT_FLOAT_EQ(scene.viewPosition[2], -100);
}

// Simulation step.

TEST(Simulation, ObjectsAdvanceInKeyOrderOnlyWhileRunning) {
    TestScene scene;
    QStringList log;
    // Made in the order b, a on purpose: only stepping by key, and not by creation, can log a
    // before b.
    auto* b = new RecordingObject(&scene, "b", &log);
    auto* a = new RecordingObject(&scene, "a", &log);
    scene.updateScene(0.25);
    // A new scene does not run its simulation, so this update must reach neither object.
    EXPECT_TRUE(log.isEmpty());
    scene.setSimulationMode(true);
    scene.updateScene(0.25);
    EXPECT_EQ(log, (QStringList{"a", "b"}));
    EXPECT_EQ(a->updates, QVector<double>{0.25});
    EXPECT_EQ(b->updates, QVector<double>{0.25});
    scene.setSimulationMode(false);
    scene.updateScene(0.25);
    // Still the two entries of the running update, so stopping takes effect at the very next
    // update.
    EXPECT_EQ(log.size(), 2);
}

// Release latching and the wand modes.

TEST(Latching, AReleaseLatchesOnceWithItsDebugLine) {
    // The latch is set by the change from held to not held. The press leaves the flag false, and
    // since the capture starts before it, the single expected line also shows that a press prints
    // nothing.
    TestScene scene;
    DebugCapture debug;
    scene.setButtonState("button2", true);
    EXPECT_FALSE(scene.buttonReleased.value("button2"));
    scene.setButtonState("button2", false);
    EXPECT_TRUE(scene.buttonReleased.value("button2"));
    EXPECT_EQ(debug.lines(), QStringList{"setButtonState(): button released button2"});
    EXPECT_FALSE(scene.buttonState.value("button2"));
}

TEST(Latching, NotHeldWithoutAnEarlierPressLatchesNothing) {
    TestScene scene;
    DebugCapture debug;
    scene.setButtonState("button1", false);
    scene.setButtonState("button1", false);
    scene.updateScene(0.1);
    EXPECT_EQ(scene.wandMode, Scene::SELECT_OBJECT);
    // This is the line that the update prints when it handles a release. The one from
    // setButtonState has the words in another order, "button released button1", and would not
    // match here.
    EXPECT_FALSE(debug.contains("button1 released"));
}

// Follows one click through its two steps: setButtonState latches the release, and the next update
// acts on it.
TEST(Latching, ButtonOneOpensTheMenuAtTheWand) {
    TestScene scene;
    scene.setWandPosition(0.5f, -0.25f, -2);
    scene.setButtonState("button1", true);
    scene.updateScene(0.1);
    EXPECT_EQ(scene.wandMode, Scene::SELECT_OBJECT) << "a press alone does nothing";
    // The capture starts after the press and its update, so the exact list below holds the output
    // of the release alone.
    DebugCapture debug;
    scene.setButtonState("button1", false);
    scene.updateScene(0.1);
    EXPECT_EQ(scene.wandMode, Scene::SELECT_COMMAND);
    EXPECT_FLOAT_EQ(scene.commandPosition[0], 0.5f);
    EXPECT_FLOAT_EQ(scene.commandPosition[1], -0.25f);
    // The menu opens one unit beyond the wand along -z, from -2 to -3, with x and y unchanged.
    EXPECT_FLOAT_EQ(scene.commandPosition[2], -3);
    EXPECT_THAT(debug.lines(),
                ::testing::ElementsAre("setButtonState(): button released button1",
                                       "button1 released", "change to wandMode: SELECT_COMMAND"));
    EXPECT_FALSE(scene.buttonReleased.value("button1"));

    // The flag is consumed: the next update keeps the menu open.
    scene.updateScene(0.1);
    // If the flag were left set, this update would take it for another click and switch back to
    // SELECT_OBJECT.
    EXPECT_EQ(scene.wandMode, Scene::SELECT_COMMAND);
}

TEST(Latching, ButtonOneClosesAnOpenMenuWithoutIssuing) {
    TestScene scene;
    scene.addSceneCommand("Start simulation");
    scene.wandMode = Scene::SELECT_COMMAND;
    // A command is pointed at, so there is something to issue. That simulationMode stays false
    // then shows that button1 only closes the menu.
    scene.pointedCommandNum = 0;
    DebugCapture debug;
    scene.click("button1");
    scene.updateScene(0.1);
    EXPECT_EQ(scene.wandMode, Scene::SELECT_OBJECT);
    EXPECT_FALSE(scene.simulationMode);
    EXPECT_TRUE(debug.contains("change to wandMode: SELECT_OBJECT"));
    EXPECT_EQ(scene.pointedCommandNum, 0) << "kept until the next pick pass in the menu";
}

// The latch is a flag and not a count. Were both clicks counted, the menu would open and close
// again, ending in SELECT_OBJECT.
TEST(Latching, TwoPressReleasePairsBetweenUpdatesToggleOnce) {
    TestScene scene;
    for (int i = 0; i < 2; ++i)
        scene.click("button1");
    scene.updateScene(0.1);
    EXPECT_EQ(scene.wandMode, Scene::SELECT_COMMAND);
}

TEST(Latching, OtherButtonNamesHaveNoEffect) {
    TestScene scene;
    auto* object = new RecordingObject(&scene, "a");
    // With an object under the wand, a real button3 release would select it. The names below
    // differ by a capital or a trailing blank, so this also shows that names are compared exactly.
    scene.pointedScenarioObject = object;
    for (const char* name : {"button2", "Button1", "button3 ", "trigger"})
        scene.click(name);
    QSignalSpy spy(&scene, &Scene::sceneSelectionChanged);
    scene.updateScene(0.1);
    EXPECT_EQ(scene.wandMode, Scene::SELECT_OBJECT);
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(scene.getSelectedScenarioObject(), nullptr);
}

TEST(Latching, ZeroTimeStillHandlesReleases) {
    TestScene scene;
    scene.click("button1");
    scene.updateScene(0.0);
    EXPECT_EQ(scene.wandMode, Scene::SELECT_COMMAND);
}

// The update handles button3 before button1, whatever the order of the clicks, which here is the
// reverse. The object is selected while the mode is still SELECT_OBJECT, and only then does the
// menu open. The other way round, button3 would find the menu already open and select nothing.
TEST(Latching, BothReleasesInObjectModeSelectThenOpenWithTheNewSelectionsCommands) {
    TestScene scene;
    auto* object = new RecordingObject(&scene, "a");
    object->setScenarioObjectType(scene.addType("vehicle", {{"forward", Command::NO_PARAMETER}}));
    scene.pointedScenarioObject = object;
    for (const char* name : {"button1", "button3"})
        scene.click(name);
    QSignalSpy spy(&scene, &Scene::sceneSelectionChanged);
    scene.updateScene(0.1);
    EXPECT_EQ(scene.getSelectedScenarioObject(), object);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(scene.wandMode, Scene::SELECT_COMMAND);
    EXPECT_EQ(object->getDisplayState(), ScenarioObject::SELECT);
}

// Again button3 goes first: it issues command 0, which starts the simulation and closes the menu,
// and button1 then reopens it at the wand, at z = -3 - 1 = -4. With button1 first, the menu would
// close before the command could be issued.
TEST(Latching, BothReleasesInTheMenuIssueThenReopenAtTheWand) {
    TestScene scene;
    scene.addSceneCommand("Start simulation");
    scene.wandMode = Scene::SELECT_COMMAND;
    scene.pointedCommandNum = 0;
    scene.setWandPosition(1, 2, -3);
    for (const char* name : {"button1", "button3"})
        scene.click(name);
    scene.updateScene(0.1);
    EXPECT_TRUE(scene.simulationMode);
    EXPECT_EQ(scene.wandMode, Scene::SELECT_COMMAND);
    EXPECT_FLOAT_EQ(scene.commandPosition[2], -4);
    // No command is pointed at in the reopened menu. Closing with button1 alone keeps the old
    // number, so this sequence must clear it, or a further button3 could issue the same command
    // again.
    EXPECT_EQ(scene.pointedCommandNum, -1);
}

} // namespace
