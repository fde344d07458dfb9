// Tests of the host's input: what reaches the scene in which update.
#include <gtest/gtest.h>

#include "input/input.h"
#include "inputlog.h"

namespace {

struct InputFixture : ::testing::Test {
    InputLog scene;
    SceneInput input{&scene, WandProjection{}};
};

// A tap between two updates: the press in the first, the release in the next, and nothing
// after; a key held on is given once.
TEST_F(InputFixture, ATapShorterThanAFrameReachesTwoUpdatesInTurn) {
    input.setKey(Qt::Key_Up, true);
    input.setKey(Qt::Key_Up, false);
    EXPECT_TRUE(scene.calls.isEmpty()) << "nothing before the update";
    input.deliver();
    EXPECT_EQ(scene.take(), QStringList{"key Up down"});
    input.deliver();
    EXPECT_EQ(scene.take(), QStringList{"key Up up"});
    input.deliver();
    EXPECT_TRUE(scene.take().isEmpty());

    input.setKey(Qt::Key_Down, true);
    input.deliver();
    input.setKey(Qt::Key_Down, true);
    input.deliver();
    EXPECT_EQ(scene.take(), QStringList{"key Down down"});
}

// Each key, each button and the modifiers have a queue of their own: a turn with Ctrl tapped
// with Left keeps its modifier, and keys pressed in the same frame arrive together.
TEST_F(InputFixture, EveryKeyButtonAndTheModifiersQueueOnTheirOwn) {
    input.setModifiers(Qt::ControlModifier);
    input.setKey(Qt::Key_Left, true);
    input.setKey(Qt::Key_Right, true);
    input.setKey(Qt::Key_Left, false);
    input.setModifiers(Qt::NoModifier);
    input.setButton("button3", true);
    input.setButton("button3", false);
    input.deliver();
    EXPECT_EQ(scene.take(), (QStringList{"modifiers 4000000", "key Left down", "key Right down",
                                         "button3 down"}));
    input.deliver();
    EXPECT_EQ(scene.take(), (QStringList{"modifiers 0", "key Left up", "button3 up"}));
}

// A script's click is a press and a release in the same update, also of a button held.
TEST_F(InputFixture, AClickPressesAndReleasesInOneUpdate) {
    input.clickButton("button3");
    input.deliver();
    EXPECT_EQ(scene.take(), (QStringList{"button3 down", "button3 up"}));
    input.setButton("button1", true);
    input.clickButton("button1");
    input.deliver();
    EXPECT_EQ(scene.take(), (QStringList{"button1 down", "button1 up"}));
    input.deliver();
    EXPECT_TRUE(scene.take().isEmpty());
}

// Let go and taken again between two updates: a key stays held (flying on with another
// modifier), a button's release reaches the scene, which reacts to releases.
TEST_F(InputFixture, AKeyLetGoAndTakenAgainStaysHeldAButtonIsReleased) {
    input.setModifiers(Qt::ShiftModifier);
    input.setKey(Qt::Key_Up, true);
    input.setButton("button1", true);
    input.deliver();
    scene.take();
    input.setKey(Qt::Key_Up, false);
    input.setModifiers(Qt::NoModifier);
    input.setKey(Qt::Key_Up, true);
    input.setButton("button1", false);
    input.setButton("button1", true);
    input.deliver();
    EXPECT_EQ(scene.take(), (QStringList{"modifiers 0", "button1 up"}));
    input.deliver();
    EXPECT_EQ(scene.take(), QStringList{"button1 down"});
    input.deliver();
    EXPECT_TRUE(scene.take().isEmpty());
}

// Each modifier is held like a key: Shift tapped while Ctrl is taken reaches one update with
// Ctrl, and Shift is let go in the next.
TEST_F(InputFixture, EachModifierIsHeldLikeAKey) {
    input.setModifiers(Qt::ShiftModifier);
    input.setModifiers(Qt::ControlModifier);
    input.setKey(Qt::Key_Left, true);
    EXPECT_EQ(input.modifiers(), Qt::ControlModifier) << "the modifiers as last given";
    input.deliver();
    EXPECT_EQ(scene.take(), (QStringList{"modifiers 6000000", "key Left down"}));
    input.deliver();
    EXPECT_EQ(scene.take(), QStringList{"modifiers 4000000"});
}

// Home: the reset key for one update, then, before the next, R as the user holds it and the
// start view's move and turn.
TEST_F(InputFixture, HomeResetsForOneUpdateThenMakesTheStartViewAgain) {
    const float view[3] = {38, 25, 20};
    const float turn[3] = {-25, 10, 0};
    input.setStartView(view, turn);
    input.home();
    EXPECT_TRUE(scene.calls.isEmpty());
    input.deliver();
    EXPECT_EQ(scene.take(), QStringList{"key R down"});
    input.deliver();
    EXPECT_EQ(scene.take(), (QStringList{"key R up", "move 38 25 20", "turn -25 10 0"}));
    input.deliver();
    EXPECT_TRUE(scene.take().isEmpty());
}

} // namespace
