// Tests of the one conversion of text to number, through each reader that uses it: vector
// texts of scenarios, numbers of definitions and the reals of DEM headers.
#include <QByteArray>
#include <QString>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

#include "casename.h"
#include "demfields.h"
#include "fixtures.h"
#include "numberform.h"
#include "recordingobject.h"
#include "scenarioobjecttype.h"
#include "scenedefinition.h"
#include "testscene.h"

namespace {

// Puts every text of one table through numberform itself, a scenario's translation, a definition's
// initial value and a DEM header field, and expects the same number from each. The first three
// take a text only as a whole and give 0 when it is not a number. The DEM field takes the number
// that the text begins with and also allows a D exponent, so it has an expected value of its own.
// A last test checks how many characters the leading number takes up.
const double NAN_ = std::numeric_limits<double>::quiet_NaN();
const double INF = std::numeric_limits<double>::infinity();
const float FINF = std::numeric_limits<float>::infinity();

// When number is false, whole and asFloat are 0, but leading need not be: "3.0D+01" gives 0, 0 and
// 30, and "infinit" still begins with "inf", so its leading value is infinity.
struct FormCase {
    const char* name;
    const char* text;
    bool number;    // the whole text is one number
    double whole;   // its value (0 when it is none)
    // Differs from whole beyond the range of float: 3.5e38 is finite as a double but lies above
    // the largest float, about 3.4028235e38, and becomes infinity.
    float asFloat;  // the same narrowed to float
    double leading; // the number the text begins with, D exponents allowed (a DEM header real)
};

// clang-format off
const FormCase formCases[] = {
    {"Plain",                 "1.5",          true,  1.5,          1.5f,          1.5},
    {"LeadingPlus",           "+2.5",         true,  2.5,          2.5f,          2.5},
    {"SurroundingBlanks",     " \t3 \n",      true,  3,            3,             3},
    {"Exponent",              "-2.5e3",       true,  -2500,        -2500,         -2500},
    {"PointFirst",            ".5",           true,  0.5,          0.5f,          0.5},
    {"PointLast",             "5.",           true,  5,            5,             5},
    {"Nan",                   "nan",          true,  NAN_,         NAN,           NAN_},
    {"MinusNan",              "-nan",         true,  NAN_,         NAN,           NAN_},
    {"NanInCapitals",         "NaN",          true,  NAN_,         NAN,           NAN_},
    {"Inf",                   "inf",          true,  INF,          FINF,          INF},
    {"MinusInf",              "-inf",         true,  -INF,         -FINF,         -INF},
    {"Infinity",              "infinity",     true,  INF,          FINF,          INF},
    {"MinusInfinityCapitals", "-INFINITY",    true,  -INF,         -FINF,         -INF},
    {"BeyondDouble",          "1e999",        true,  INF,          FINF,          INF},
    {"MinusBeyondDouble",     "-1e999",       true,  -INF,         -FINF,         -INF},
    {"BeyondFloat",           "3.5e38",       true,  3.5e38,       FINF,          3.5e38},
    {"MinusBeyondFloat",      "-3.5e38",      true,  -3.5e38,      -FINF,         -3.5e38},
    {"LargestFloat",          "3.4028234e38", true,  3.4028234e38, 3.4028234e38f, 3.4028234e38},
    {"BelowDouble",           "1e-999",       true,  0,            0,             0},
    {"Hexadecimal",           "0x10",         false, 0,            0,             0},
    {"HexadecimalFloat",      "0x1p3",        false, 0,            0,             0},
    {"FortranExponent",       "3.0D+01",      false, 0,            0,             30},
    {"TrailingText",          "1.5abc",       false, 0,            0,             1.5},
    {"ExponentWithoutDigits", "1e",           false, 0,            0,             1},
    {"InfinityCutShort",      "infinit",      false, 0,            0,             INF},
    {"SignAlone",             "-",            false, 0,            0,             0},
    {"Empty",                 "",             false, 0,            0,             0},
    {"Comma",                 "1,5",          false, 0,            0,             1},
};
// clang-format on

bool same(double a, double b) {
    // NaN is unequal even to itself, so == alone would fail the NaN rows. Infinities compare equal
    // only with the same sign. There is no tolerance, since each reader must give exactly the
    // expected value.
    return (std::isnan(a) && std::isnan(b)) || a == b;
}

class NumberForms : public ::testing::TestWithParam<FormCase> {};

TEST_P(NumberForms, ConvertTheSameInEveryReader) {
    const FormCase& c = GetParam();
    const QString text = QString::fromLatin1(c.text);

    // The flag tells about the form of the text and not its range: "1e999" is a number with the
    // value infinity, and "1e-999" is one with the value 0.
    bool ok = false;
    const double whole = numberform::toDouble(text, &ok);
    EXPECT_TRUE(same(whole, c.whole)) << whole;
    EXPECT_EQ(ok, c.number);
    EXPECT_TRUE(same(numberform::toFloat(text), c.asFloat));

    // A vector text's first part.
    TestScene scene;
    // The text goes into the XML as it stands and a colon ends a vector's part, so a row's text
    // must not contain a colon, "<" or "&". Reading must succeed for the rows that are no number
    // too; their part becomes 0.
    ASSERT_TRUE(readScenario(scene, "<scenario><object object_id=\"o\"><translation>" +
                                        QByteArray(c.text) +
                                        ":0:0</translation></object>"
                                        "</scenario>"));
    EXPECT_TRUE(same(scene.recording("o")->vector("translation")[0], c.asFloat))
        << scene.recording("o")->vector("translation")[0];

    // A definition's number.
    SceneDefinition definition;
    const DefinitionRead read = readDefinition(
        definition, "<scene><scenario_object_type><name>t</name><property><name>p</name><initial>" +
                        QByteArray(c.text) +
                        "</initial></property></scenario_object_type></scene>");
    // A text that is no number is not an error of the definition either: the read succeeds and the
    // initial value is 0. Both asserts stop the test here, because the type is dereferenced below.
    ASSERT_TRUE(read.ok) << qPrintable(read.error);
    ScenarioObjectType* type = definition.getScenarioObjectTypeList()->value("t");
    ASSERT_NE(type, nullptr);
    EXPECT_TRUE(same(type->getPropInit(0), c.asFloat)) << type->getPropInit(0);

    // A DEM header's real, in a field of its own length and in a wider one of blanks after.
    const QByteArray field(c.text);
    // The length is passed along because a header field ends by its width and not by a terminator.
    // For the empty row it is 0.
    EXPECT_TRUE(same(demfields::fieldReal(field.constData(), field.size()), c.leading));
    // The added blanks must not change the value, not even after an unfinished exponent: "1e"
    // followed by blanks is still 1.
    const QByteArray wide = field + QByteArray(24, ' ');
    EXPECT_TRUE(same(demfields::fieldReal(wide.constData(), wide.size()), c.leading));
}

INSTANTIATE_TEST_SUITE_P(Table, NumberForms, ::testing::ValuesIn(formCases), CaseName());

// The count includes the blanks in front: two blanks and the six characters of "12.5e2" make 8,
// and the x ends the number. In "4D2" the D ends it after one character under E_ONLY, while E_OR_D
// takes all three and gives 400.
TEST(NumberForms, TellHowManyCharactersTheLeadingNumberTakes) {
    double value = 0;
    EXPECT_EQ(numberform::leading("  12.5e2xyz", 11, numberform::E_ONLY, &value), 8);
    EXPECT_EQ(value, 1250);
    EXPECT_EQ(numberform::leading("4D2", 3, numberform::E_ONLY, &value), 1);
    EXPECT_EQ(numberform::leading("4D2", 3, numberform::E_OR_D, &value), 3);
    EXPECT_EQ(value, 400);
    EXPECT_EQ(numberform::leading("-infinity!", 10, numberform::E_ONLY, &value), 9);
    EXPECT_EQ(numberform::leading("abc", 3, numberform::E_ONLY, &value), 0);
    // The call before left minus infinity in value, so this 0 is written by the call that found no
    // number.
    EXPECT_EQ(value, 0);
    // The length bounds the text: nothing past it is read.
    EXPECT_EQ(numberform::leading("12345", 2, numberform::E_ONLY, &value), 2);
    EXPECT_EQ(value, 12);
}

} // namespace
