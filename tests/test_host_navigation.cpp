// Tests of the viewer's navigation: the wheel and drags at the speed set.
#include <gtest/gtest.h>

#include "casename.h"
#include "input/input.h"
#include "input/navigation.h"
#include "inputlog.h"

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
