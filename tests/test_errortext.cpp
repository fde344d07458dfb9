// Error texts of the scenario reader and the definition reader: a reader message that holds
// place markers of its own ("%1", "%2", "%L1", ...) comes out as the reader wrote it.
#include <QByteArray>
#include <QString>
#include <gtest/gtest.h>

#include "casename.h"
#include "fixtures.h"
#include "scene.h"
#include "scenedefinition.h"

namespace {

struct ErrorText {
    const char* name;
    const char* encoding; // the encoding name in the document's XML declaration
    const char* text;     // what both readers' errorString give
};

class ReaderErrorText : public ::testing::TestWithParam<ErrorText> {};

QByteArray declaring(const char* encoding, const char* root) {
    return QByteArray("<?xml version=\"1.0\" encoding=\"") + encoding + "\"?><" + root + "/>";
}

TEST_P(ReaderErrorText, KeepsTheReadersMessageWhole) {
    const ErrorText& c = GetParam();
    Scene scene;
    EXPECT_FALSE(readScenario(scene, declaring(c.encoding, "scenario")));
    EXPECT_EQ(scene.errorString().toStdString(), c.text);

    SceneDefinition definition;
    const DefinitionRead read = readDefinition(definition, declaring(c.encoding, "scene"));
    EXPECT_FALSE(read.ok);
    EXPECT_EQ(read.error.toStdString(), c.text);
}

// clang-format off
const ErrorText cases[] = {
    {"PercentOne",           "%1",     "%1 is an invalid encoding name.\nLine 1, column 35"},
    {"PercentTwo",           "%2x",    "%2x is an invalid encoding name.\nLine 1, column 36"},
    {"PercentThree",         "a%3",    "a%3 is an invalid encoding name.\nLine 1, column 36"},
    {"LocalisedPercentOne",  "%L1",    "%L1 is an invalid encoding name.\nLine 1, column 36"},
    {"ThreeMarkersReversed", "%3%2%1", "%3%2%1 is an invalid encoding name.\nLine 1, column 39"},
    {"HighMarker",           "%99",    "%99 is an invalid encoding name.\nLine 1, column 36"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Table, ReaderErrorText, ::testing::ValuesIn(cases), CaseName());

} // namespace
