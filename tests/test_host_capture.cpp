// Tests of the scene's lines told apart: which the host always shows and which are chatter.
#include <gtest/gtest.h>

#include "base/capture.h"
#include "casename.h"

namespace {

// Feeds sample lines of program output to isSceneErrorLine and compares its answer with the one
// written beside each. A single parameterized test runs over the table, so a new row is a new
// test. The rows pin case and position as well as wording: "Error: Loading ship.3ds failed."
// counts as an error, while "error: not one of the scene's" and "command: Error report" do not.
struct LineCase {
    const char* name;
    const char* line;
    bool error;
};

// clang-format off
const LineCase lineCases[] = {
    {"DefinitionMissing", "ERROR: cannot open scene definition file\n", true},
    {"TerrainError", "Error maps/harbour.dem: File not found\n", true},
    {"ModelFailed", "Error: Loading ship.3ds failed.\n", true},
    {"GlutWarning", "WARNING: GLUT cannot use display \":9\": the command menu is drawn without labels\n", true},
    {"UnknownUnit", "unit cannot be found...\n", true},
    {"ShortCommand", "command string has too few fields: scene\n", true},
    {"Precondition", "scenedefinitionreader: readType: precondition failed: xml_reader.isStartElement()\n", true},
    {"UncaughtException", "terminate called after throwing an instance of 'std::bad_alloc'\n", true},
    {"SanitizerReport", "==12345==ERROR: AddressSanitizer: heap-use-after-free on address 0x6020\n", true},
    {"CLibraryAbort", "*** stack smashing detected ***: terminated\n", true},
    {"Resolution", "x_res = 30.000000, z_res = 30.000000\n", false},
    {"Rows", "mapRow = 40\n", false},
    {"Context", "contextID: 1\n", false},
    {"UnitCommand", "Unit::command()\n", false},
    {"CommandName", "command: forward\n", false},
    {"ImageSize", "image.width() = 256, image.height() = 256\n", false},
    {"ErrorInsideALine", "command: Error report\n", false},
    {"LowerCaseError", "error: not one of the scene's\n", false},
};
// clang-format on

class SceneLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(SceneLine, IsAnErrorOrChatter) {
    // The line is streamed into the failure message because the comparison itself prints only two
    // booleans.
    EXPECT_EQ(isSceneErrorLine(GetParam().line), GetParam().error) << GetParam().line;
}

// GoogleTest needs suffixes that are unique in the suite and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(HostCapture, SceneLine, ::testing::ValuesIn(lineCases), CaseName());

} // namespace
