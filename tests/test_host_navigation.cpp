// Tests of the viewer's navigation: the wheel and drags at the speed set.
#include <gtest/gtest.h>

#include "casename.h"
#include "input/input.h"
#include "input/navigation.h"
#include "inputlog.h"
#include "testscene.h"

namespace {

struct MoveCase {
    const char* name;
    double speed;
    int doublings; // negative: halvings
    double wheel;  // steps, or 0 for a drag
    double dx, dy;
    Qt::KeyboardModifiers modifiers;
    const char* call; // what the scene is given
};

// clang-format off
const MoveCase moveCases[] = {
    {"WheelForward", 2, 0, 1, 0, 0, Qt::NoModifier, "move 0 0 -2"},
    {"WheelBackByHalfAStep", 2, 0, -0.5, 0, 0, Qt::NoModifier, "move 0 0 1"},
    {"WheelAtTheSpeedSet", 0.25, 0, 4, 0, 0, Qt::NoModifier, "move 0 0 -1"},
    {"WheelAtTwiceTheSpeed", 2, 1, 1, 0, 0, Qt::NoModifier, "move 0 0 -4"},
    {"WheelAtAQuarterOfTheSpeed", 2, -2, 2, 0, 0, Qt::NoModifier, "move 0 0 -1"},
    {"DragRightTurnsRight", 2, 0, 0, 10, 0, Qt::NoModifier, "turn 0 -2 0"},
    {"DragUpLooksUp", 2, 0, 0, 0, -25, Qt::NoModifier, "turn 5 0 0"},
    {"DragTurnsAtItsOwnRate", 64, 0, 0, 10, 0, Qt::ControlModifier, "turn 0 -2 0"},
    {"ShiftDragMovesSideways", 2, 0, 0, 40, 0, Qt::ShiftModifier, "move 4 0 0"},
    {"ShiftDragUpRises", 2, 1, 0, 0, -10, Qt::ShiftModifier, "move 0 2 0"},
};
// clang-format on

class ViewerMove : public ::testing::TestWithParam<MoveCase> {};

TEST_P(ViewerMove, FollowsTheWheelAndDragsAtTheSpeedSet) {
    const MoveCase& c = GetParam();
    InputLog scene;
    SceneInput input(&scene, WandProjection{}, {}, c.speed);
    for (int i = 0; i < c.doublings; ++i)
        input.navigation().doubleSpeed();
    for (int i = 0; i < -c.doublings; ++i)
        input.navigation().halveSpeed();
    if (c.wheel != 0)
        input.wheel(c.wheel);
    else
        input.drag(c.dx, c.dy, c.modifiers);
    EXPECT_EQ(scene.take(), QStringList{c.call}) << "at once, without waiting for an update";
}

INSTANTIATE_TEST_SUITE_P(Navigation, ViewerMove, ::testing::ValuesIn(moveCases), CaseName());

TEST(Navigation, KeepsItsSpeedWithinBounds) {
    Navigation navigation(Navigation::minSpeed);
    navigation.halveSpeed();
    EXPECT_DOUBLE_EQ(navigation.speed(), Navigation::minSpeed);
    Navigation fast(Navigation::maxSpeed);
    fast.doubleSpeed();
    EXPECT_DOUBLE_EQ(fast.speed(), Navigation::maxSpeed);
    fast.halveSpeed();
    EXPECT_DOUBLE_EQ(fast.speed(), Navigation::maxSpeed / 2);
}

} // namespace

namespace {

struct TapCase {
    const char* name;
    double framesPerSecond;
    int key;
    Qt::KeyboardModifiers modifiers;
    double down, up; // seconds on the input's clock
    float moved[3];  // the viewer's position after
    float turned[3]; // and its direction
};

// clang-format off
const TapCase tapCases[] = {
    {"TapAtThreeFrames", 3, Qt::Key_Up, Qt::NoModifier, 0.40, 0.45, {0, 0, -10}, {0, 0, 0}},
    {"TapAtSixtyFrames", 60, Qt::Key_Up, Qt::NoModifier, 0.40, 0.45, {0, 0, -10}, {0, 0, 0}},
    {"TapAcrossTwoFramesAtThree", 3, Qt::Key_Down, Qt::NoModifier, 0.30, 0.40, {0, 0, 20}, {0, 0, 0}},
    {"HoldOfASecondAtThree", 3, Qt::Key_Left, Qt::NoModifier, 0.50, 1.50, {-200, 0, 0}, {0, 0, 0}},
    {"RiseAtThree", 3, Qt::Key_Up, Qt::ShiftModifier, 0.40, 0.45, {0, 10, 0}, {0, 0, 0}},
    {"TurnTapAtThree", 3, Qt::Key_Right, Qt::ControlModifier, 0.40, 0.60, {0, 0, 0}, {0, -10, 0}},
    {"TurnTapAtSixty", 60, Qt::Key_Right, Qt::ControlModifier, 0.40, 0.60, {0, 0, 0}, {0, -10, 0}},
};
// clang-format on

class KeyTap : public ::testing::TestWithParam<TapCase> {};

// The real scene's navigation driven by timed key events over frames of a fixed time step:
// an arrow key moves the viewer by how long it was down, at 3 frames a second as at 60.
TEST_P(KeyTap, MovesTheViewerByHowLongTheKeyWasDown) {
    const TapCase& c = GetParam();
    TestScene scene;
    SceneInput input(&scene, WandProjection{});
    const double step = 1.0 / c.framesPerSecond;
    bool pressed = false, released = false;
    for (int frame = 1; frame <= int(2 * c.framesPerSecond); ++frame) {
        // The events of the time step that ends with this frame's update.
        const double end = frame * step;
        if (!pressed && c.down <= end + 1e-9) {
            input.setModifiers(c.modifiers);
            input.setKeyAt(Qt::Key(c.key), true, c.down);
            pressed = true;
        }
        if (!released && c.up <= end + 1e-9) {
            input.setKeyAt(Qt::Key(c.key), false, c.up);
            released = true;
        }
        input.deliver(step);
        scene.updateScene(step);
        input.afterUpdate();
    }
    ASSERT_TRUE(released);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(scene.viewPosition[i], c.moved[i], 0.01) << i;
        EXPECT_NEAR(scene.viewDirection[i], c.turned[i], 0.01) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, KeyTap, ::testing::ValuesIn(tapCases), CaseName());

} // namespace
