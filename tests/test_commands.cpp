// Tests of command strings: processing them and building them from the command menu's choice.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "capture.h"
#include "casename.h"
#include "recordingobject.h"
#include "testscene.h"

namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;

// A scene with objects "u1" and "left" that record what they receive.
struct CommandFixture {
    // Members are initialised in declaration order, so the scene must stay above the two objects,
    // whose constructors take its address.
    TestScene scene;
    RecordingObject* u1 = new RecordingObject(&scene, "u1");
    RecordingObject* left = new RecordingObject(&scene, "left");
};

// One row of the table below. A null receiver means that neither object may get a command; command
// and parameters are then not read. The two simulation flags are the mode set before the string is
// processed and the mode expected after it, so equal flags state that the string leaves the mode
// alone.
struct StringCase {
    const char* name;
    const char* commandString;
    bool simulationBefore;
    bool simulationAfter;
    const char* receiver; // object that receives a command, or null
    const char* command;
    QStringList parameters;
    const char* stderrText; // exact text on standard error
};

class CommandStrings : public ::testing::TestWithParam<StringCase> {};

// Checks the three places where a string can have an effect: the simulation mode, standard error
// and the commands recorded by both objects. For "scenario_object:go:u1::x:" the fields after the
// id are "", "x" and "", and all three must arrive as parameters.
TEST_P(CommandStrings, AreCarriedOutOrRefused) {
    const StringCase& c = GetParam();
    CommandFixture f;
    f.scene.setSimulationMode(c.simulationBefore);
    std::string err;
    {
        DebugCapture debug; // keeps the debug lines off standard error
        StreamCapture capture(2);
        f.scene.processCommand(QString::fromUtf8(c.commandString));
        // The text is taken while the capture still exists; the block then ends both captures, so
        // the checks below run with the streams restored.
        err = capture.text();
    }
    EXPECT_EQ(f.scene.simulationMode, c.simulationAfter);
    EXPECT_EQ(err, c.stderrText);
    // Both objects are looked at in every case, so a command that reaches the wrong one, or both,
    // fails as well.
    for (RecordingObject* object : {f.u1, f.left}) {
        if (c.receiver && object->getScenarioObjectID() == c.receiver) {
            // A fatal check, because the next two lines index element 0. It also catches a command
            // delivered twice.
            ASSERT_EQ(object->commands.size(), 1);
            EXPECT_EQ(object->commands[0].first, c.command);
            EXPECT_EQ(object->commands[0].second, c.parameters);
        } else {
            EXPECT_THAT(object->commands, IsEmpty()) << qPrintable(object->getScenarioObjectID());
        }
    }
}

// Only the start of the message, for the test that refuses two strings in one capture. The table
// spells out the full text, since it compares standard error exactly.
const char* const refused = "command string has too few fields: ";

// clang-format off
const StringCase stringCases[] = {
    {"MenuSceneStringStarts",           "scene:Start simulation::0", false, true, nullptr, nullptr, {}, ""},
    {"TwoFieldSceneStringStarts",       "scene:Start simulation", false, true, nullptr, nullptr, {}, ""},
    {"StopStops",                       "scene:Stop simulation::0", true, false, nullptr, nullptr, {}, ""},
    {"LowerCaseCommandDoesNothing",     "scene:start simulation::0", false, false, nullptr, nullptr, {}, ""},
    {"OtherSceneCommandChangesNothing", "scene:Pause::0", true, true, nullptr, nullptr, {}, ""},
    {"ModeComparedCaseSensitively",     "Scene:Start simulation::0", false, false, nullptr, nullptr, {}, ""},
    {"ModeNotTrimmed",                  " scene:Start simulation::0", false, false, nullptr, nullptr, {}, ""},
    {"UnknownModeWithOneFieldIgnored",  "hello:Start simulation", false, false, nullptr, nullptr, {}, ""},
    {"ObjectCommandWithItsParameter",   "scenario_object:forward:u1:0", false, false, "u1", "forward", {"0"}, ""},
    {"ThreeFieldsGiveAnEmptyList",      "scenario_object:forward:u1", false, false, "u1", "forward", {}, ""},
    {"EmptyFieldsAreKept",              "scenario_object:go:u1::x:", false, false, "u1", "go", {"", "x", ""}, ""},
    {"ObjectIdComparedExactly",         "scenario_object:forward:U1:0", false, false, nullptr, nullptr, {}, "unit cannot be found...\n"},
    {"UnknownObject",                   "scenario_object:forward:nobody:0", false, false, nullptr, nullptr, {}, "unit cannot be found...\n"},
    {"EmptyObjectId",                   "scenario_object:forward::0", false, false, nullptr, nullptr, {}, "unit cannot be found...\n"},
    // A colon inside a name shifts the fields: "turn:left" for u1 becomes "turn" for the
    // object "left".
    {"ColonInANameShiftsTheFields",     "scenario_object:turn:left:u1:0", false, false, "left", "turn", {"u1", "0"}, ""},
    // Too few fields: refused before any missing field is read, and reported.
    {"EmptyStringRefused",              "", false, false, nullptr, nullptr, {}, "command string has too few fields: \n"},
    {"NoColonRefused",                  "scene", false, false, nullptr, nullptr, {}, "command string has too few fields: scene\n"},
    {"ObjectModeAloneRefused",          "scenario_object", false, false, nullptr, nullptr, {}, "command string has too few fields: scenario_object\n"},
    {"ObjectStringWithoutIdRefused",    "scenario_object:forward", false, false, nullptr, nullptr, {}, "command string has too few fields: scenario_object:forward\n"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Processing, CommandStrings, ::testing::ValuesIn(stringCases), CaseName());

// The lines are the complete expected output in order, so an extra debug line fails a case just as
// a missing one does.
struct DebugLinesCase {
    const char* name;
    const char* commandString;
    QStringList lines;
};

class CommandDebugLines : public ::testing::TestWithParam<DebugLinesCase> {};

// The capture starts after the fixture is built, so only lines written by processCommand() are
// compared. For an object command the last line names the id before the command, the reverse of
// their order in the string.
TEST_P(CommandDebugLines, AreWrittenInOrder) {
    CommandFixture f;
    DebugCapture debug;
    f.scene.processCommand(GetParam().commandString);
    EXPECT_EQ(debug.lines(), GetParam().lines);
}

// An unknown mode gives only the first two lines.
// clang-format off
const DebugLinesCase debugLinesCases[] = {
    {"ObjectCommand", "scenario_object:forward:u1:0", {"Scene::command()", "command_string: scenario_object:forward:u1:0", "process command: command: scenario_object_id = u1, command = forward"}},
    {"SceneCommand",  "scene:Start simulation::0", {"Scene::command()", "command_string: scene:Start simulation::0", "process command: command: command = Start simulation"}},
    {"OtherMode",     "SCENE:Start simulation::0", {"Scene::command()", "command_string: SCENE:Start simulation::0"}},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(CommandProcessing, CommandDebugLines, ::testing::ValuesIn(debugLinesCases),
                         CaseName());

TEST(CommandProcessing, ARefusedStringChangesNoState) {
    CommandFixture f;
    // Starts from true, so a refusal that reset the mode to its usual starting value would be
    // noticed.
    f.scene.setSimulationMode(true);
    DebugCapture debug;
    StreamCapture err(2);
    f.scene.processCommand("scene");
    // Two fields are enough for a scene command but not for an object command, which needs the id
    // as its third field.
    f.scene.processCommand("scenario_object:forward");
    EXPECT_TRUE(f.scene.simulationMode);
    EXPECT_THAT(err.text(), HasSubstr(refused));
    // The lookup message must be absent: the string has to be refused before an object is searched
    // for with an id that was never given.
    EXPECT_THAT(err.text(), ::testing::Not(HasSubstr("unit cannot be found")));
}

TEST(CommandProcessing, TheFirstObjectWithTheIdTakesTheCommand) {
    // Keys "a" and "b" both carry the id "twin" (the host renamed one): the smaller key wins.
    TestScene scene;
    // Made before "a" on purpose: if the order of creation decided, "b" would take the command and
    // the test would fail.
    auto* b = new RecordingObject(&scene, "b");
    auto* a = new RecordingObject(&scene, "a");
    a->setScenarioObjectID("twin");
    b->setScenarioObjectID("twin");
    scene.processCommand("scenario_object:forward:twin:0");
    EXPECT_EQ(a->commands.size(), 1);
    EXPECT_THAT(b->commands, IsEmpty());
}

// The command menu's choice, built into a command string (menu state logic; the menu's
// drawing and picking are tested in a real context elsewhere).

struct MenuFixture {
    // Nothing is selected at first, so the menu offers the scene's entries: 0 starts and 1 stops
    // the simulation. Once the unit is selected, the same indexes mean its type's entries: 0
    // forward, 1 goto, 2 attack. The three differ in the parameter they need, and only the one
    // without a parameter is issued directly.
    TestScene scene;
    RecordingObject* unit = new RecordingObject(&scene, "tank-7");
    MenuFixture() {
        scene.addSceneCommand("Start simulation");
        scene.addSceneCommand("Stop simulation");
        unit->setScenarioObjectType(scene.addType("tank", {{"forward", Command::NO_PARAMETER},
                                                           {"goto", Command::SELECT_LOCATION},
                                                           {"attack", Command::SELECT_TARGET}}));
    }
    // Opens the menu, points at entry index and releases "button3" in one update.
    void choose(int index) {
        // Mode, index and release must all be in place before updateScene(), which acts on them
        // together; without the click it would leave the menu open.
        scene.wandMode = Scene::SELECT_COMMAND;
        scene.pointedCommandNum = index;
        scene.click("button3");
        scene.updateScene(0.1);
    }
};

// With no object selected, entry 0 becomes "scene:Start simulation::0": the id field stays empty
// but keeps its colon, and the string is then processed within the same update.
TEST(MenuChoice, SceneEntryIssuesTheFourFieldSceneString) {
    MenuFixture f;
    DebugCapture debug;
    f.choose(0);
    EXPECT_TRUE(f.scene.simulationMode);
    EXPECT_TRUE(debug.contains("pointedCommandNum: 0"));
    EXPECT_TRUE(debug.contains("issue command: scene:Start simulation::0"));
    EXPECT_TRUE(debug.contains("command_string: scene:Start simulation::0"));
    // The mode change is logged last, so the menu closes only after the command has been
    // processed.
    EXPECT_EQ(debug.lines().last(), "change to wandMode: SELECT_OBJECT");
    EXPECT_EQ(f.scene.wandMode, Scene::SELECT_OBJECT);
    EXPECT_EQ(f.scene.pointedCommandNum, -1);
    EXPECT_EQ(f.scene.selectedCommandNum, -1);
    // The release is used up by the menu; left set, it would still be there for the next update,
    // which runs in SELECT_OBJECT mode.
    EXPECT_FALSE(f.scene.buttonReleased.value("button3"));
}

// The same index 0 as in the scene test now picks from the unit's type, giving command "forward",
// id "tank-7" and the parameter "0", which the unit receives as a list of one.
TEST(MenuChoice, ObjectEntryIssuesTheObjectString) {
    MenuFixture f;
    f.scene.selectedScenarioObject = f.unit;
    DebugCapture debug;
    f.choose(0);
    EXPECT_TRUE(debug.contains("issue command: scenario_object:forward:tank-7:0"));
    ASSERT_EQ(f.unit->commands.size(), 1);
    EXPECT_EQ(f.unit->commands[0].first, "forward");
    EXPECT_EQ(f.unit->commands[0].second, QStringList{"0"});
    EXPECT_EQ(f.scene.getSelectedScenarioObject(), f.unit) << "the menu keeps the selection";
}

// A choice that must close the menu without a command. The index is judged against the list in
// use: 2 is the attack entry when the unit is selected, but one past the end of the scene's two
// entries.
struct SilentCase {
    const char* name;
    bool objectSelected;
    int pointed;
};

class MenuChoiceThatIssuesNothing : public ::testing::TestWithParam<SilentCase> {};

TEST_P(MenuChoiceThatIssuesNothing, OnlyClosesTheMenu) {
    MenuFixture f;
    if (GetParam().objectSelected)
        f.scene.selectedScenarioObject = f.unit;
    DebugCapture debug;
    f.choose(GetParam().pointed);
    // Looks at every captured line, because a command string could be issued and still change
    // neither the unit nor the mode checked below.
    for (const QString& line : debug.lines())
        EXPECT_FALSE(line.startsWith("issue command: ")) << qPrintable(line);
    EXPECT_THAT(f.unit->commands, IsEmpty());
    EXPECT_FALSE(f.scene.simulationMode);
    EXPECT_EQ(f.scene.wandMode, Scene::SELECT_OBJECT);
    EXPECT_EQ(f.scene.pointedCommandNum, -1);
    EXPECT_EQ(f.scene.selectedCommandNum, -1);
}

// clang-format off
const SilentCase silentCases[] = {
    {"NothingPointed",            false, -1},
    {"SelectLocationEntry",       true,  1},
    {"SelectTargetEntry",         true,  2},
    {"IndexPastTheSceneList",     false, 2},
    {"IndexFarPastTheObjectList", true,  70000},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Menu, MenuChoiceThatIssuesNothing, ::testing::ValuesIn(silentCases),
                         CaseName());

// Index 0 would start the simulation if the menu fell back to the scene's list, so the unchanged
// mode shows that a selected object without a type offers no entries at all.
TEST(MenuChoice, ObjectWithoutTypeHasNoListAndIssuesNothing) {
    MenuFixture f;
    f.unit->setScenarioObjectType(nullptr);
    f.scene.selectedScenarioObject = f.unit;
    f.choose(0);
    EXPECT_THAT(f.unit->commands, IsEmpty());
    EXPECT_FALSE(f.scene.simulationMode);
    EXPECT_EQ(f.scene.wandMode, Scene::SELECT_OBJECT);
}

TEST(MenuChoice, NoReleaseChangesNothing) {
    MenuFixture f;
    // Set by hand instead of through choose(), which always clicks. The menu must stay open with
    // its pointed entry kept until a release arrives.
    f.scene.wandMode = Scene::SELECT_COMMAND;
    f.scene.pointedCommandNum = 0;
    f.scene.updateScene(0.1);
    EXPECT_EQ(f.scene.wandMode, Scene::SELECT_COMMAND);
    EXPECT_EQ(f.scene.pointedCommandNum, 0);
    EXPECT_FALSE(f.scene.simulationMode);
}

TEST(MenuChoice, NamesAndIdsAreNotReadAsPlaceholders) {
    // Each field is put in once: a "%3" in the name is not replaced by the id.
    MenuFixture f;
    // Chained QString::arg() calls fill the lowest-numbered marker found in the whole string,
    // including text put in by an earlier call, so a name with "%3" could be overwritten by a
    // later value.
    f.unit->setScenarioObjectType(f.scene.addType("odd", {{"fire%3", Command::NO_PARAMETER}}));
    f.unit->setScenarioObjectID("u%4");
    // The entry is put back under the new id, so that key and id agree. Clearing the list does not
    // end the unit's use: the same pointer is inserted again and selected.
    f.scene.scenarioObjectList.clear();
    f.scene.scenarioObjectList.insert("u%4", f.unit);
    f.scene.selectedScenarioObject = f.unit;
    DebugCapture debug;
    f.choose(0);
    EXPECT_TRUE(debug.contains("issue command: scenario_object:fire%3:u%4:0"))
        << qPrintable(debug.lines().join('\n'));
    ASSERT_EQ(f.unit->commands.size(), 1);
    EXPECT_EQ(f.unit->commands[0].first, "fire%3");
}

// Another object is pointed at while the menu is open, and index -1 chooses no entry. If the
// release that closes the menu were also taken as a pick in the scene, the selection would move
// from the unit to that object.
TEST(MenuChoice, ButtonThreeInTheMenuNeverChangesTheSelection) {
    MenuFixture f;
    auto* other = new RecordingObject(&f.scene, "other");
    f.scene.selectedScenarioObject = f.unit;
    f.scene.pointedScenarioObject = other;
    f.choose(-1);
    EXPECT_EQ(f.scene.getSelectedScenarioObject(), f.unit);
}

} // namespace
