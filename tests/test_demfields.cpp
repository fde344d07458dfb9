// Tests of the DEM field readers: integers, the tuned sample reader and reals in E or D notation.
#include <QByteArray>
#include <QLocale>
#include <clocale>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <string>

#include "demfields.h"
#include "demlayout.h"

namespace {

// A record of blanks with text written from offset on, running on past the field when longer.
QByteArray recordWith(int offset, const char* text) {
    // The replaced length equals the text's own length, so the record keeps its size and the
    // columns after a short text stay blank.
    QByteArray record(demlayout::RECORD_LENGTH, ' ');
    record.replace(offset, int(std::strlen(text)), text);
    return record;
}

// GoogleTest appends this to the test's name, so a case's name must be unique within its table and
// hold only letters and digits.
template <typename Case> std::string caseName(const ::testing::TestParamInfo<Case>& info) {
    return info.param.name;
}

struct IntCase {
    const char* name;
    const char* text; // from the field's start; longer texts run on into the next columns
    int width;
    // A field without a leading number expects 0, so here a blank field and a written zero give
    // the same result.
    int expected;
};

// clang-format off
const IntCase intCases[] = {
    {"Plain",              "   123",    6, 123},
    {"Negative",           "  -450",    6, -450},
    {"PlusSign",           "   +12",    6, 12},
    {"LeadingZeros",       "  0042",    6, 42},
    {"Zero",               "     0",    6, 0},
    {"FullWidth",          "999999",    6, 999999},
    {"NegativeFullWidth",  "-99999",    6, -99999},
    {"PaddedAfter",        "12    ",    6, 12},
    {"PaddedBothSides",    "  -45 ",    6, -45},
    {"OtherBlanks",        "\t\n\r\v\f7", 6, 7},
    {"Blank",              "      ",    6, 0},
    {"SignAlone",          "     -",    6, 0},
    {"TwoSigns",           "    --",    6, 0},
    {"SignThenBlank",      "  -  5",    6, 0},
    {"EndsAtABlank",       " 12 34",    6, 12},
    {"EndsAtASign",        " 5-3  ",    6, 5},
    {"EndsAtAPoint",       "   1.5",    6, 1},
    {"Garbage",            "abcdef",    6, 0},
    {"HighBytes",          "   \xb9\xb9\xb9", 6, 0},
    {"OverLongIsCut",      "1234567",   6, 123456},
    {"SignedOverLongIsCut", "-1234567", 6, -12345},
    {"DigitsBeyondABlankField", "      7", 6, 0},
    {"FiveColumns",        "   12345",  5, 12},
    {"NineDigits",         "123456789", 9, 123456789},
    {"NoColumns",          "123",       0, 0},
};
// clang-format on

class DemFieldInt : public ::testing::TestWithParam<IntCase> {};

// fieldInt over the field's columns only; a six-column field reads the same through the
// sample reader, whichever way it takes.
TEST_P(DemFieldInt, ReadsTheNumberInItsColumns) {
    const IntCase& c = GetParam();
    const QByteArray record = recordWith(500, c.text);
    EXPECT_EQ(demfields::fieldInt(record.constData() + 500, c.width), c.expected);
    // The same field again through the other overload, which takes the start of the record and
    // adds the offset itself.
    EXPECT_EQ(demfields::fieldInt(record.constData(), demlayout::Field{500, c.width}), c.expected);
    // read() takes no width, so only cases as wide as a sample can be compared with it.
    if (c.width == demlayout::SAMPLE_WIDTH) {
        EXPECT_EQ(demfields::sampleReader().read(record.constData() + 500), c.expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, DemFieldInt, ::testing::ValuesIn(intCases), caseName<IntCase>);

// The fast path answers exactly as the general parser over every field of the characters that
// decide its shapes, and over random bytes.
TEST(DemSampleReader, AgreesWithTheGeneralParserOnEveryField) {
    const demfields::SampleReader& reader = demfields::sampleReader();
    // Blank and tab stand for padding, 0, 7 and 9 for digits, x for a character that belongs to no
    // number. A character added here multiplies the work of the loop below.
    const char alphabet[] = {' ', '-', '+', '0', '7', '9', 'x', '\t'};
    const int letters = int(sizeof alphabet);
    // Ends as letters to the power of SAMPLE_WIDTH: 8 characters in 6 columns make 262144 fields.
    int fields = 1;
    for (int k = 0; k < demlayout::SAMPLE_WIDTH; ++k)
        fields *= letters;
    // No terminating zero follows the six characters, so both readers have to stop by width, and
    // the messages below pass the length explicitly.
    char text[demlayout::SAMPLE_WIDTH];
    for (int n = 0; n < fields; ++n) {
        // Takes n as a number in base 8 with its lowest digit in the first column: n = 10 gives
        // the digits 2, 1, 0, 0, 0, 0 and so the text "+-" followed by four blanks.
        for (int k = 0, rest = n; k < demlayout::SAMPLE_WIDTH; ++k, rest /= letters)
            text[k] = alphabet[rest % letters];
        // An assertion that ends the test at the first difference, rather than reporting possibly
        // thousands of fields.
        ASSERT_EQ(reader.read(text), demfields::fieldInt(text, demlayout::SAMPLE_WIDTH))
            << '"' << std::string(text, sizeof text) << '"';
    }

    // The fixed seed repeats the same fields on each run, so a failure can be reproduced.
    std::mt19937 random(12);
    // Both bounds are inclusive: pick yields 0 to 9, where 0 to 7 index the alphabet, 8 asks for a
    // digit and 9 for an arbitrary byte.
    std::uniform_int_distribution<int> byte(0, 255), pick(0, letters + 1);
    for (int n = 0; n < 200000; ++n) {
        // Mostly characters of numbers, now and then any byte at all.
        for (char& c : text) {
            const int p = pick(random);
            // About eight characters in ten come from the alphabet, one is a digit from 0 to 9 and
            // one is any byte, including zero and those above 127.
            c = p < letters    ? alphabet[p]
                : p == letters ? char('0' + byte(random) % 10)
                               : char(byte(random));
        }
        ASSERT_EQ(reader.read(text), demfields::fieldInt(text, demlayout::SAMPLE_WIDTH))
            << '"' << std::string(text, sizeof text) << '"';
    }
}

struct RealCase {
    const char* name;
    // Starts at the field's first column; a shorter text is followed by the record's blanks, a
    // longer one runs past the field.
    const char* text;
    int width;
    double expected;
};

// clang-format off
const RealCase realCases[] = {
    {"DNotation",              "3.000000D+01",    12, 30},
    {"LowerCaseD",             "3.000000d+01",    12, 30},
    {"ENotation",              "3.000000E+01",    12, 30},
    {"LowerCaseE",             "3.000000e+01",    12, 30},
    {"PointFirst",             "0.300000D+02",    12, 30},
    {"NegativeExponent",       "      2.5D-1",    12, 0.25},
    {"Signed",                 "-1.50000D+02",    12, -150},
    {"PlusSigned",             "+1.50000D+02",    12, 150},
    {"PaddedLeft",             "        10.5",    12, 10.5},
    {"PaddedRight",            "10.5        ",    12, 10.5},
    {"WholeNumber",            "          30",    12, 30},
    {"TrailingPoint",          "30.",             12, 30},
    {"LeadingPoint",           ".5",              12, 0.5},
    {"ExponentWithoutDigits",  "3.0D+",           12, 3},
    {"ExponentLetterAlone",    "3.0D",            12, 3},
    {"TrailingGarbage",        "7.5x",            12, 7.5},
    {"OverLongIsCut",          "123456789012345", 12, 123456789012.0},
    {"ExponentBeyondTheField", "        1.0D+02", 12, 1},
    {"ExponentCutByTheField",  "     1.0D+023",   12, 1e2},
    {"Blank",                  "            ",    12, 0},
    {"PointAlone",             "           .",    12, 0},
    {"SignAlone",              "           -",    12, 0},
    {"Garbage",                "garbage",         12, 0},
    {"NoColumns",              "30",               0, 0},
};
// clang-format on

class DemFieldReal : public ::testing::TestWithParam<RealCase> {};

// Both overloads must stop at the width: "     1.0D+023" in 12 columns ends after "+02" and gives
// 100, the 3 lying outside.
TEST_P(DemFieldReal, ReadsTheNumberInItsColumns) {
    const RealCase& c = GetParam();
    const QByteArray record = recordWith(816, c.text);
    EXPECT_DOUBLE_EQ(demfields::fieldReal(record.constData() + 816, c.width), c.expected);
    EXPECT_DOUBLE_EQ(demfields::fieldReal(record.constData(), demlayout::Field{816, c.width}),
                     c.expected);
}

INSTANTIATE_TEST_SUITE_P(Texts, DemFieldReal, ::testing::ValuesIn(realCases), caseName<RealCase>);

// A decimal comma locale, in Qt and in the C library, changes nothing.
TEST(DemFieldReal, ReadsAPointWhateverTheLocale) {
    // Copies the default locale in force now, so it has to be made before setDefault.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // A null argument only queries. The name is copied because a later setlocale call may
    // overwrite the returned string.
    const std::string numeric = std::setlocale(LC_NUMERIC, nullptr);
    // Returns null and changes nothing where this locale is not installed; the test then still
    // runs under Qt's German default.
    const bool switched = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    const QByteArray record = recordWith(816, "1.500000D+00");
    const double value = demfields::fieldReal(record.constData(), demlayout::X_RESOLUTION);
    // Both locales are process-wide, so they are restored before the check, and later tests run
    // under the earlier settings.
    std::setlocale(LC_NUMERIC, numeric.c_str());
    QLocale::setDefault(previous);
    // 1.5 is exact in binary, so plain equality will do; a parser expecting a comma would stop at
    // the point and give 1.
    EXPECT_EQ(value, 1.5) << (switched ? "with" : "without") << " the C library's locale";
}

} // namespace
