// Tests of the host's scripts: the steps they read and the lines they refuse.
#include <QString>
#include <gtest/gtest.h>

#include "casename.h"
#include "input/script.h"

namespace {

// Feeds script text straight to Script::parse and checks both outcomes. A table of faulty scripts
// drives one parameterised test, which expects a false return, a located error message and an
// empty step list. The other tests parse good scripts and compare the resulting ScriptStep entries
// by index, so adding or removing a script line shifts the indices checked after it. No host runs
// and no frame is drawn here: what is checked is the list of steps, not their effect.
struct BadLine {
    const char* name;
    const char* script;
    // Passed to parse as the highest wall number a script may name; it also shows up in the
    // message, as in "from 1 to 2" for 2.
    int walls;
    int line;
    // Only a part of the expected error, matched with contains, so a row may give just its opening
    // words.
    const char* message;
};

// clang-format off
const BadLine badLines[] = {
    {"UnknownInstruction", "frame\n# fine\n\njump 3\n", 1, 4, "unknown instruction \"jump\""},
    {"KeyWithoutState", "key Up\n", 1, 1, "key needs"},
    {"KeyWithBadName", "frame\nkey NoSuchKey down\n", 1, 2, "key needs"},
    {"KeyWithModifierInName", "key Ctrl+Up down\n", 1, 1, "key needs"},
    {"ZeroFrames", "frames 0\n", 1, 1, "whole number"},
    {"FractionalFrames", "frames 1.5\n", 1, 1, "whole number"},
    {"WandWithTwoNumbers", "wand 1 2\n", 1, 1, "wand needs"},
    {"WandWithText", "wand 1 two 3\n", 1, 1, "wand needs"},
    {"PixelWithOneNumber", "wand-pixel 5\n", 1, 1, "wand-pixel needs"},
    {"PngBeforeAnyFrame", "click button3\npng a.png\nframe\n", 1, 2, "png needs a frame"},
    {"WaitAtZeroDt", "dt 0\nwait 1\n", 1, 2, "wait needs a positive dt"},
    {"NegativeDt", "dt -0.1\n", 1, 1, "dt needs"},
    {"BadModifier", "modifiers ctrl+hyper\n", 1, 1, "modifiers needs"},
    {"EmptyCommand", "command\n", 1, 1, "command needs"},
    {"ClickWithTwoButtons", "click button1 button3\n", 1, 1, "click needs"},
    {"WallBeyondTheContexts", "frame\nwall 3\nframe\n", 2, 2, "wall needs a wall number from 1 to 2 (--contexts)"},
    {"WallZero", "wall 0\n", 3, 1, "wall needs a wall number from 1 to 3"},
    {"QuitWithMore", "frame\nquit now\n", 1, 2, "quit takes nothing after it"},
    {"HomeWithMore", "home now\n", 1, 1, "home takes nothing after it"},
    {"WheelWithoutSteps", "frame\nwheel\n", 1, 2, "wheel needs a number of steps, positive forward"},
    {"WheelInWords", "wheel far\n", 1, 1, "wheel needs a number of steps"},
    {"DragWithOneNumber", "drag 5\n", 1, 1, "drag needs DX DY in pixels, right and down positive"},
    {"DragWithText", "drag 5 down\n", 1, 1, "drag needs DX DY"},
    {"OverlayWithoutState", "overlay\n", 1, 1, "overlay needs on or off"},
    {"HelpPanelMaybe", "frame\nhelp-panel maybe\n", 1, 2, "help-panel needs on or off"},
    {"HeadWithTwoNumbers", "head 1,2\n", 1, 1, "head needs x,y,z in tracker space (metres), and may add yaw,pitch,roll in degrees"},
    {"HeadWithFiveNumbers", "head 1,2,3 4,5\n", 1, 1, "head needs x,y,z"},
    {"HeadWithText", "head 1,up,3\n", 1, 1, "head needs x,y,z"},
};
// clang-format on

class BadScriptLine : public ::testing::TestWithParam<BadLine> {};

TEST_P(BadScriptLine, IsRefusedWithTheScriptsNameAndItsLineNumber) {
    const BadLine& c = GetParam();
    Script script;
    QString error;
    EXPECT_FALSE(script.parse("run.script", c.script, 1.0 / 60.0, &error, c.walls));
    const QString where = QStringLiteral("run.script:%1: ").arg(c.line);
    EXPECT_TRUE(error.startsWith(where)) << qPrintable(error);
    EXPECT_TRUE(error.contains(c.message)) << qPrintable(error);
    // Steps read before the bad line must go too: in KeyWithBadName a good "frame" comes before
    // the line that fails.
    EXPECT_TRUE(script.steps().isEmpty()) << "nothing of a refused script is kept";
}

INSTANTIATE_TEST_SUITE_P(HostScript, BadScriptLine, ::testing::ValuesIn(badLines), CaseName());

// Time steps, waits rounded up to whole frames, comments, and which frames keep their image:
// the last before each png, and the last before the script ends, which a quit does.
TEST(HostScript, ReadsTheStepsOfAScript) {
    Script script;
    QString error;
    ASSERT_TRUE(script.parse("run.script",
                             "frame\n"
                             "dt 0.1   # faster\n"
                             "wait 0.25\n"
                             "command scenario_object:forward:#1:0   # kept\n"
                             "png a.png\n"
                             "frames 2\n"
                             "wall 2\n"
                             "frames 3\n"
                             "quit\n"
                             "frames 4\n",
                             0.5, &error, 2))
        << qPrintable(error);
    const QVector<ScriptStep>& steps = script.steps();
    // Ten lines give nine steps, because "dt" only changes the time step of the frames after it
    // and adds no step itself.
    ASSERT_EQ(steps.size(), 9);
    EXPECT_EQ(steps[0].kind, ScriptStep::Frames);
    EXPECT_EQ(steps[0].count, 1);
    // The 0.5 handed to parse holds until the first "dt" line.
    EXPECT_DOUBLE_EQ(steps[0].deltaTime, 0.5);
    // The wait's frames come between this frame and the png, so the png shows the last of those
    // instead.
    EXPECT_FALSE(steps[0].keepLast);
    EXPECT_EQ(steps[1].kind, ScriptStep::Frames);
    // 0.25 / 0.1 is 2.5 frames, rounded up to 3 so that the wait is never shorter than asked.
    EXPECT_EQ(steps[1].count, 3);
    EXPECT_DOUBLE_EQ(steps[1].deltaTime, 0.1);
    // The command between these frames and the png draws nothing, so they are still the last
    // before it.
    EXPECT_TRUE(steps[1].keepLast);
    EXPECT_EQ(steps[2].kind, ScriptStep::Command);
    // A command keeps the rest of its line, since "#" can be part of its fields, as in "#1"; on
    // the "dt" line the same mark starts a comment.
    EXPECT_EQ(steps[2].text, "scenario_object:forward:#1:0   # kept");
    EXPECT_EQ(steps[3].kind, ScriptStep::Png);
    EXPECT_EQ(steps[3].text, "a.png");
    // The step remembers its script line, which counts the "dt" line although that one left no
    // step.
    EXPECT_EQ(steps[3].line, 5);
    // Neither a png nor the end follows directly: three more frames are drawn after the wall
    // change.
    EXPECT_FALSE(steps[4].keepLast);
    EXPECT_EQ(steps[5].kind, ScriptStep::Wall);
    // Walls are numbered from 1 in the script but from 0 in the step, so "wall 2" is stored as 1.
    EXPECT_EQ(steps[5].count, 1);
    EXPECT_EQ(steps[6].count, 3);
    EXPECT_TRUE(steps[6].keepLast) << "the last frames before the quit";
    EXPECT_EQ(steps[7].kind, ScriptStep::Quit);
    EXPECT_FALSE(steps[8].keepLast) << "frames after the quit are never drawn";
}

// Head and wand lines in tracker space, the numbers apart by commas or spaces.
TEST(HostScript, ReadsHeadAndWandLines) {
    Script script;
    QString error;
    ASSERT_TRUE(script.parse("run.script",
                             "head 0.1,1.6,-0.2\nhead 0 1 2 30,-10,5\nwand 0.5,1.2,-0.4\n"
                             "wand 1 2 3\n",
                             0.5, &error))
        << qPrintable(error);
    const QVector<ScriptStep>& steps = script.steps();
    ASSERT_EQ(steps.size(), 4);
    EXPECT_EQ(steps[0].kind, ScriptStep::Head);
    EXPECT_DOUBLE_EQ(steps[0].value[1], 1.6);
    EXPECT_DOUBLE_EQ(steps[0].value[2], -0.2);
    // A head line with only a position leaves the turn at zero.
    EXPECT_DOUBLE_EQ(steps[0].turn[0], 0);
    EXPECT_EQ(steps[1].kind, ScriptStep::Head);
    EXPECT_DOUBLE_EQ(steps[1].value[2], 2);
    // The fourth to sixth numbers fill turn in the order yaw, pitch, roll; this line also mixes
    // spaces and commas.
    EXPECT_DOUBLE_EQ(steps[1].turn[0], 30);
    EXPECT_DOUBLE_EQ(steps[1].turn[1], -10);
    EXPECT_DOUBLE_EQ(steps[1].turn[2], 5);
    EXPECT_EQ(steps[2].kind, ScriptStep::Wand);
    EXPECT_DOUBLE_EQ(steps[2].value[0], 0.5);
    EXPECT_DOUBLE_EQ(steps[2].value[2], -0.4);
    EXPECT_EQ(steps[3].kind, ScriptStep::Wand);
    EXPECT_DOUBLE_EQ(steps[3].value[1], 2);
}

} // namespace

// The overlay's switches are script lines of their own.
TEST(Script, ReadsTheOverlaySwitches) {
    Script script;
    QString error;
    ASSERT_TRUE(script.parse("s", "overlay on\nhelp-panel on\nframe\nhelp-panel off\noverlay off\n",
                             0.1, &error))
        << qPrintable(error);
    const QVector<ScriptStep>& steps = script.steps();
    ASSERT_EQ(steps.size(), 5);
    EXPECT_EQ(steps[0].kind, ScriptStep::Overlay);
    EXPECT_TRUE(steps[0].state);
    EXPECT_EQ(steps[1].kind, ScriptStep::HelpPanel);
    EXPECT_TRUE(steps[1].state);
    // Index 2 is the frame: switches keep their place among the frames, so each one can apply from
    // that point on.
    EXPECT_EQ(steps[3].kind, ScriptStep::HelpPanel);
    EXPECT_FALSE(steps[3].state);
    EXPECT_EQ(steps[4].kind, ScriptStep::Overlay);
    EXPECT_FALSE(steps[4].state);
}
