// Tests of the host's window input in-process: events sent to a real window become the
// scene's input and the viewer's moves.
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include "calls/viewedscene.h"
#include "input/input.h"
#include "input/objectsearch.h"
#include "inputlog.h"
#include "rendering/renderview.h"

namespace {

struct WindowInputFixture : ::testing::Test {
    RenderView view{QSize(160, 120), false};
    InputLog scene;
    SceneInput input{&scene, WandProjection{}};
    WindowInput windowInput{&view, &input};

    void send(QEvent&& event) { QCoreApplication::sendEvent(&view, &event); }
    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        send(QKeyEvent(QEvent::KeyPress, key, modifiers));
        send(QKeyEvent(QEvent::KeyRelease, key, modifiers));
    }
    void wheel(int angle) {
        send(QWheelEvent(QPointF(80, 60), QPointF(80, 60), QPoint(), QPoint(0, angle), Qt::NoButton,
                         Qt::NoModifier, Qt::NoScrollPhase, false));
    }
    void mouse(QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        send(QMouseEvent(type, at, button, buttons, modifiers));
    }
};

// A wheel step moves the viewer by the speed, which minus halves and plus doubles, acting on
// the press alone; neither key reaches the scene.
TEST_F(WindowInputFixture, TheWheelMovesAtTheSpeedThatTheKeysSet) {
    wheel(120);
    EXPECT_EQ(scene.take(), QStringList{"move 0 0 -2"});
    wheel(-60);
    EXPECT_EQ(scene.take(), QStringList{"move 0 0 1"});
    key(Qt::Key_Plus);
    wheel(120);
    EXPECT_EQ(scene.take(), QStringList{"move 0 0 -4"});
    key(Qt::Key_Minus);
    key(Qt::Key_Minus);
    key(Qt::Key_Minus);
    wheel(120);
    EXPECT_EQ(scene.take(), QStringList{"move 0 0 -0.5"});
    key(Qt::Key_Equal);
    EXPECT_DOUBLE_EQ(input.navigation().speed(), 1);
    input.deliver();
    EXPECT_TRUE(scene.take().isEmpty()) << "the speed keys are the host's";
}

// A drag with the middle button turns by the pixels moved, with Shift it moves; the button
// itself still goes to the scene as button2.
TEST_F(WindowInputFixture, AMiddleButtonDragTurnsAndWithShiftMoves) {
    mouse(QEvent::MouseButtonPress, {100, 100}, Qt::MiddleButton, Qt::MiddleButton);
    mouse(QEvent::MouseMove, {110, 95}, Qt::NoButton, Qt::MiddleButton);
    EXPECT_EQ(scene.take(), QStringList{"turn 1 -2 0"});
    mouse(QEvent::MouseMove, {150, 95}, Qt::NoButton, Qt::MiddleButton, Qt::ShiftModifier);
    EXPECT_EQ(scene.take(), QStringList{"move 4 0 0"});
    mouse(QEvent::MouseButtonRelease, {150, 95}, Qt::MiddleButton, Qt::NoButton);
    mouse(QEvent::MouseMove, {10, 10}, Qt::NoButton, Qt::NoButton);
    EXPECT_TRUE(scene.take().isEmpty()) << "no drag without the button";
    input.deliver();
    EXPECT_EQ(scene.take(), QStringList{"button2 down"});
    input.deliver();
    EXPECT_EQ(scene.take(), QStringList{"button2 up"});
}

// Keys and clicks shorter than a frame: the press in one update, the release in the next.
TEST_F(WindowInputFixture, TapsBetweenTwoFramesReachTwoUpdates) {
    key(Qt::Key_Up);
    mouse(QEvent::MouseButtonPress, {80, 60}, Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, {80, 60}, Qt::LeftButton, Qt::NoButton);
    EXPECT_TRUE(scene.take().isEmpty());
    input.deliver();
    EXPECT_EQ(scene.take(), (QStringList{"key Up down", "button3 down"}));
    input.deliver();
    EXPECT_EQ(scene.take(), (QStringList{"key Up up", "button3 up"}));
}

// Home holds R for one update and then makes the start view again.
TEST_F(WindowInputFixture, HomeReturnsToTheStartView) {
    const float view[3] = {0, 3, 10};
    const float turn[3] = {-10, 0, 0};
    input.setStartView(view, turn);
    key(Qt::Key_Home);
    input.deliver();
    EXPECT_EQ(scene.take(), QStringList{"key R down"});
    input.deliver();
    EXPECT_EQ(scene.take(), (QStringList{"key R up", "move 0 3 10", "turn -10 0 0"}));
}

// "/" opens the search field, which takes every key until Enter or Esc: none reaches the
// scene, Esc does not close the window, and Enter looks for what was typed.
TEST_F(WindowInputFixture, TheSearchFieldTakesTheKeysUntilEnter) {
    ViewedScene viewed(&scene);
    ObjectSearch search(&viewed, &viewed, &input);
    input.setKeyTaker([&search](int key, const QString& text, bool down) {
        return search.takeKey(key, text, down);
    });
    bool closing = false;
    QObject::connect(&windowInput, &WindowInput::closeRequested, [&closing] { closing = true; });
    const auto type = [this](int key, const QString& text) {
        send(QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, text));
        send(QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, text));
    };
    type(Qt::Key_Slash, "/");
    EXPECT_TRUE(search.isOpen());
    type(Qt::Key_C, "c");
    type(Qt::Key_R, "r");
    type(Qt::Key_X, "x");
    type(Qt::Key_Backspace, QString());
    type(Qt::Key_3, "3");
    EXPECT_EQ(search.line(), "find: cr3_ (Enter: look at it, Esc: close)");
    type(Qt::Key_Return, "\r");
    EXPECT_FALSE(search.isOpen());
    EXPECT_EQ(search.line(), "no object has the identifier or a field value \"cr3\"");
    type(Qt::Key_Slash, "/");
    type(Qt::Key_Escape, QString());
    EXPECT_FALSE(search.isOpen());
    EXPECT_FALSE(closing) << "Esc closes the field, not the window";
    input.deliver();
    EXPECT_TRUE(scene.take().isEmpty()) << "the field's keys are the host's";
    type(Qt::Key_Escape, QString());
    EXPECT_TRUE(closing);
}

} // namespace

namespace {

// W asks for the scene to be written as a scenario, also while a script plays; the key
// itself never reaches the scene.
TEST_F(WindowInputFixture, WAsksForTheSceneToBeWrittenAndStaysTheHosts) {
    int asked = 0;
    QObject::connect(&windowInput, &WindowInput::scenarioSaveRequested, [&asked] { ++asked; });
    key(Qt::Key_W);
    EXPECT_EQ(asked, 1);
    windowInput.setEnabled(false);
    key(Qt::Key_W);
    EXPECT_EQ(asked, 2);
    input.deliver();
    EXPECT_TRUE(scene.take().isEmpty());
}

// Home also brings the speed that plus and minus changed back to the start speed.
TEST_F(WindowInputFixture, HomeResetsTheSpeed) {
    key(Qt::Key_Plus);
    key(Qt::Key_Plus);
    wheel(120);
    EXPECT_EQ(scene.take(), QStringList{"move 0 0 -8"});
    key(Qt::Key_Home);
    EXPECT_DOUBLE_EQ(input.navigation().speed(), 2);
    wheel(120);
    EXPECT_EQ(scene.take(), QStringList{"move 0 0 -2"});
}

} // namespace
