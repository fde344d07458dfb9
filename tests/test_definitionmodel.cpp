// Tests of the definition model: defaults, name capacities, lenient and strict getters.
#include <gtest/gtest.h>
#include <string>

#include "casename.h"
#include "command.h"
#include "environmentfactor.h"
#include "scenarioobjecttype.h"
#include "scenedefinition.h"

TEST(DefinitionModel, NewObjectsHaveTheirDefaults) {
    ScenarioObjectType type;
    // Type and factor names come back as C strings, so the text is compared, not the pointers.
    EXPECT_STREQ(type.getName(), "unnamed");
    EXPECT_EQ(type.getPropSize(), 0);
    EXPECT_EQ(type.getCmdSize(), 0);
    EXPECT_TRUE(type.getCommandVector()->isEmpty());

    EnvironmentFactor factor;
    EXPECT_STREQ(factor.getName(), "unnamed");
    EXPECT_EQ(factor.getInitial(), 0);
    EXPECT_EQ(factor.getMin(), 0);
    EXPECT_EQ(factor.getMax(), 0);

    Command command;
    EXPECT_TRUE(command.getName().isEmpty());
    EXPECT_EQ(command.getType(), Command::NO_PARAMETER);
}

TEST(DefinitionModel, PropertyGettersAreLenientPastTheEnd) {
    ScenarioObjectType type;
    // Appends one entry with an empty name and zero values, which the setters then fill.
    type.addProperty();
    EXPECT_STREQ(type.getPropName(0), "");
    EXPECT_EQ(type.getPropInit(0), 0);
    EXPECT_EQ(type.getPropMax(0), 0);
    EXPECT_EQ(type.getPropMin(0), 0);
    // With one entry, index 1 is the first past the end. The name is then a null pointer, not an
    // empty string, so a caller must check it before reading; the numbers simply fall back to 0.
    EXPECT_EQ(type.getPropName(type.getPropSize()), nullptr);
    EXPECT_EQ(type.getPropMax(type.getPropSize()), 0);
    EXPECT_EQ(type.getPropInit(1000), 0);
    EXPECT_EQ(type.getPropMin(1000), 0);
}

TEST(DefinitionModel, LastEntryIsFilledAndLaterSetsWin) {
    ScenarioObjectType type;
    // The setters take no index and write to the entry added last, so each addProperty must come
    // before the values meant for it.
    type.addProperty();
    type.setPropName("speed");
    type.setPropInit(1);
    type.setPropInit(2);
    type.addProperty();
    // These go to entry 1. Entry 0 keeps "speed" and 2, and the name of entry 1 stays empty
    // because nothing sets it.
    type.setPropMax(30);
    type.setPropMin(-4);
    EXPECT_EQ(type.getPropSize(), 2);
    EXPECT_STREQ(type.getPropName(0), "speed");
    EXPECT_EQ(type.getPropInit(0), 2);
    EXPECT_STREQ(type.getPropName(1), "");
    EXPECT_EQ(type.getPropMax(1), 30);
    EXPECT_EQ(type.getPropMin(1), -4);

    type.addCmd();
    EXPECT_STREQ(type.getCmdName(0), "");
    EXPECT_EQ(type.getCmdType(0), 0);
    type.setCmdName("first");
    type.setCmdName("forward");
    type.setCmdType(2);
    EXPECT_STREQ(type.getCmdName(0), "forward");
    EXPECT_EQ(type.getCmdType(0), 2);
    // Commands added with addCmd are stored apart from the Command objects of getCommandVector, so
    // filling one leaves the other empty.
    EXPECT_TRUE(type.getCommandVector()->isEmpty());
}

// capacity is both the expected limit and the choice of the setters under test.
struct CapacityCase {
    const char* name;
    int length;
    int capacity;
};

class NameCapacity : public ::testing::TestWithParam<CapacityCase> {};

// Names up to the capacity are stored whole; longer ones are cut to it, never overflowing.
TEST_P(NameCapacity, StoresWholeOrCutsToCapacity) {
    const CapacityCase c = GetParam();
    const std::string text(c.length, 'n');
    // With length 32 and capacity 31 the last character is lost; with 31 and 31, or length 0, the
    // text stays whole.
    const std::string expected = text.substr(0, std::min(c.length, c.capacity));

    ScenarioObjectType type;
    EnvironmentFactor factor;
    type.addProperty();
    type.addCmd();
    // A case with any capacity but 31 goes to the command names, so a setter with a third limit
    // would need its own branch.
    if (c.capacity == 31) {
        type.setName(text.c_str());
        type.setPropName(text.c_str());
        factor.setName(text.c_str());
        // The conversion reads up to the terminating null, so this also checks that a name cut to
        // 31 characters is still terminated.
        EXPECT_EQ(std::string(type.getName()), expected);
        EXPECT_EQ(std::string(type.getPropName(0)), expected);
        EXPECT_EQ(std::string(factor.getName()), expected);
    } else {
        type.setCmdName(text.c_str());
        EXPECT_EQ(std::string(type.getCmdName(0)), expected);
    }
}

// Capacity 31: type, property and factor names; 63: command names.
// clang-format off
const CapacityCase capacityCases[] = {
    {"FillsTheShortBuffer",   31,  31},
    {"OneOverTheShortBuffer", 32,  31},
    {"FarOverTheShortBuffer", 200, 31},
    {"FillsTheLongBuffer",    63,  63},
    {"OneOverTheLongBuffer",  64,  63},
    {"FarOverTheLongBuffer",  500, 63},
    {"Empty",                 0,   31},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Capacities, NameCapacity, ::testing::ValuesIn(capacityCases), CaseName());

using DefinitionModelDeathTest = ::testing::Test;

// EXPECT_DEATH runs its statement in a child process, so type survives each stop unchanged. The
// pattern is a regular expression matched against standard error, hence the escaped dots and
// brackets.
TEST_F(DefinitionModelDeathTest, StrictOperationsStopWithTheirCondition) {
    ScenarioObjectType type;
    // Nothing has been added yet, so there is no last entry for the setters to write to.
    EXPECT_DEATH(type.setPropName("x"), "scenarioobjecttype.*!propName\\.empty\\(\\)");
    EXPECT_DEATH(type.setPropInit(1), "scenarioobjecttype.*!propInit\\.empty\\(\\)");
    EXPECT_DEATH(type.setPropMax(1), "scenarioobjecttype.*!propMax\\.empty\\(\\)");
    EXPECT_DEATH(type.setPropMin(1), "scenarioobjecttype.*!propMin\\.empty\\(\\)");
    EXPECT_DEATH(type.setCmdName("x"), "scenarioobjecttype.*!cmdName\\.empty\\(\\)");
    EXPECT_DEATH(type.setCmdType(1), "scenarioobjecttype.*!cmdType\\.empty\\(\\)");
    type.addCmd();
    // The size is 1 now, so index 1 is the first invalid one. The property getters answer such an
    // index, while the command getters stop.
    EXPECT_DEATH(type.getCmdName(type.getCmdSize()),
                 "scenarioobjecttype.*index < cmdName\\.size\\(\\)");
    EXPECT_DEATH(type.getCmdType(1), "scenarioobjecttype.*index < cmdType\\.size\\(\\)");
}

TEST(DefinitionModel, ClearOperationsKeepTheObjects) {
    SceneDefinition definition;
    // The containers hold plain pointers, and the test keeps its own copies to reach the objects
    // after clearing.
    auto* command = new Command;
    command->setName("Start simulation");
    command->setType(Command::SELECT_TARGET);
    auto* type = new ScenarioObjectType;
    type->setName("ship");
    auto* typeCommand = new Command;
    typeCommand->setName("forward");
    type->getCommandVector()->append(typeCommand);
    auto* factor = new EnvironmentFactor;
    factor->setName("wind");
    definition.getCommandVector()->append(command);
    definition.getScenarioObjectTypeList()->insert("ship", type);
    definition.getEnvironmentFactorList()->insert("wind", factor);
    // This list holds text rather than pointers, so it leaves nothing to delete.
    definition.getSceneInfoList()->insert("description", "Harbour");

    definition.clearCommandVector();
    definition.clearScenarioObjectTypeList();
    definition.clearEnvironmentFactorList();
    definition.clearSceneInfoList();
    // The type has its own command vector, apart from the definition's, so it is cleared
    // separately.
    type->clearCommandVector();

    EXPECT_TRUE(definition.getCommandVector()->isEmpty());
    EXPECT_TRUE(definition.getScenarioObjectTypeList()->isEmpty());
    EXPECT_TRUE(definition.getEnvironmentFactorList()->isEmpty());
    EXPECT_TRUE(definition.getSceneInfoList()->isEmpty());
    EXPECT_TRUE(type->getCommandVector()->isEmpty());
    // The objects are still valid and unchanged.
    EXPECT_EQ(command->getName(), "Start simulation");
    // Reading the objects after the clears would touch freed memory if a clear operation deleted
    // them.
    EXPECT_EQ(command->getType(), Command::SELECT_TARGET);
    EXPECT_EQ(typeCommand->getName(), "forward");
    EXPECT_STREQ(type->getName(), "ship");
    EXPECT_STREQ(factor->getName(), "wind");
    // Clearing frees nothing, so the test deletes each object itself. By now the containers are
    // empty and no longer point to any of them.
    delete command;
    delete typeCommand;
    delete type;
    delete factor;
}
