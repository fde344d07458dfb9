// Error texts of the scenario reader and the definition reader: a reader message that holds
// place markers of its own ("%1", "%2", "%L1", ...) comes out as the reader wrote it.
#include <QByteArray>
#include <QString>
#include <QStringList>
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

// Names longer than the XML reader's limit of 4 096 characters: Qt 5's reader says so, Qt 6's
// cuts the name there and reports what follows the cut. Either stops within the long name,
// past its 4 096th character.
struct LongName {
    const char* name;
    const char* inside; // the root's content, with N standing for 5 000 letters "n"
    const char* qt5;    // the message line of both readers' errorString built with Qt 5
    const char* qt6;    // ... and with Qt 6
};

class ReaderLongName : public ::testing::TestWithParam<LongName> {};

// The document and where its long name starts, as a column (the first character is 1).
struct LongNameDocument {
    QByteArray text;
    int nameColumn;
};

LongNameDocument within(const char* root, const QByteArray& before, const char* inside) {
    QByteArray content(inside);
    const int n = content.indexOf('N');
    content.replace("N", QByteArray(5000, 'n'));
    const QByteArray open = QByteArray("<") + root + ">" + before;
    return {open + content + "</" + root + ">", int(open.size()) + n + 1};
}

void expectStopInName(const QString& error, const LongNameDocument& document,
                      const std::string& message) {
    const QStringList lines = error.split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 2) << error.toStdString();
    EXPECT_EQ(lines[0].toStdString(), message);
    const QString place = QStringLiteral("Line 1, column ");
    ASSERT_TRUE(lines[1].startsWith(place)) << error.toStdString();
    const int column = lines[1].mid(place.size()).toInt();
    EXPECT_GE(column, document.nameColumn + 4096) << error.toStdString();
    EXPECT_LE(column, document.nameColumn + 5000) << error.toStdString();
}

TEST_P(ReaderLongName, GivesThisQtsMessage) {
    const LongName& c = GetParam();
    const std::string expected = QT_VERSION_MAJOR >= 6 ? c.qt6 : c.qt5;
    Scene scene;
    const LongNameDocument scenario = within("scenario", "<object object_id=\"a\"/>", c.inside);
    EXPECT_FALSE(readScenario(scene, scenario.text));
    expectStopInName(scene.errorString(), scenario, expected);

    // A type before the long name, so that the reader's message is the one recorded.
    SceneDefinition definition;
    const LongNameDocument scene_definition =
        within("scene", "<scenario_object_type><name>t</name></scenario_object_type>", c.inside);
    const DefinitionRead read = readDefinition(definition, scene_definition.text);
    EXPECT_FALSE(read.ok);
    expectStopInName(read.error, scene_definition, expected);
}

// clang-format off
const LongName longNames[] = {
    {"ElementName",   "<N>v</N>",       "Length of XML attribute name exceeds implementation limits (4KiB characters).", "Expected '>' or '/', but got '[a-zA-Z]'."},
    {"AttributeName", "<a N=\"v\"/>", "Length of XML attribute name exceeds implementation limits (4KiB characters).", "Expected '=', but got '[a-zA-Z]'."},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Table, ReaderLongName, ::testing::ValuesIn(longNames), CaseName());

} // namespace
