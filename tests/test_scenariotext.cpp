// Tests of the scenario reader's text helpers: decimals, vector parts, splits, field names.
#include <QLocale>
#include <QString>
#include <QStringList>
#include <cmath>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <string>
#include <thread>

#include "scenariotext.h"

namespace {

// Turns the `name` column of a case table into the test's name. GoogleTest needs these names to be
// non-empty, unique within the suite and made of letters and digits, so a new row's name must keep
// to that. It works for any case type with a `name` member that converts to a string.
template <typename Case> std::string caseName(const ::testing::TestParamInfo<Case>& info) {
    return info.param.name;
}

// The general conversion that the fast path stands in for.
double generalValue(const QString& text) {
    bool ok = false;
    const double value = text.toDouble(&ok);
    // A failed conversion is recorded with its text, but the caller still gets the value and
    // carries on.
    EXPECT_TRUE(ok) << text.toStdString();
    return value;
}

// One row of the fast path's boundary: a text and whether `plainDecimal` accepts it. Length counts
// digits on both sides of the point, leading zeros included, so 0.00000000000001 has fifteen and
// is taken.
struct DecimalCase {
    const char* name;
    const char* text;
    bool taken; // by the fast path; otherwise left to the general conversion
};

// clang-format off
const DecimalCase decimalCases[] = {
    {"Integer",              "42",                 true},
    {"Negative",             "-7.25",              true},
    {"NegativeZero",         "-0",                 true},
    {"LeadingPoint",         ".5",                 true},
    {"NegativeLeadingPoint", "-.25",               true},
    {"FifteenDigits",        "123456789012345",    true},
    {"FifteenDigitsOfThem",  "0.00000000000001",   true},
    {"FifteenDecimals",      ".123456789012345",   true},
    {"ATenth",               "0.1",                true},
    {"SixteenDigits",        "1234567890123456",   false},
    {"SixteenDecimals",      "0.3333333333333333", false},
    {"TrailingPoint",        "5.",                 false},
    {"Exponent",             "1e5",                false},
    {"PlusSign",             "+1",                 false},
    {"Blank",                " 1",                 false},
    {"Empty",                "",                   false},
    {"MinusAlone",           "-",                  false},
    {"PointAlone",           ".",                  false},
    {"TwoPoints",            "1.2.3",              false},
    {"Comma",                "1,5",                false},
    {"TwoMinus",             "--1",                false},
    {"Letters",              "abc",                false},
};
// clang-format on

class ScenarioDecimal : public ::testing::TestWithParam<DecimalCase> {};

// What the fast path takes it reads to the very bit of the general conversion.
TEST_P(ScenarioDecimal, TakesThePlainFormExactly) {
    const DecimalCase& c = GetParam();
    const QString text = QString::fromLatin1(c.text);
    // A marker that no accepted row evaluates to, so a refused text that still wrote a result
    // would show.
    double value = 12345;
    ASSERT_EQ(scenariotext::plainDecimal(qtcompat::textView(text), &value), c.taken);
    if (c.taken) {
        const double general = generalValue(text);
        // Comparing bytes is stricter than `==`, which holds 0.0 and -0.0 equal. The "-0" row
        // passes only if the sign bit is kept.
        EXPECT_EQ(std::memcmp(&value, &general, sizeof value), 0) << value << " vs " << general;
    } else {
        EXPECT_EQ(value, 12345) << "no value is written";
    }
}

// Each row becomes a test of its own, such as
// Texts/ScenarioDecimal.TakesThePlainFormExactly/Integer, so one failing row doesn't hide the
// others.
INSTANTIATE_TEST_SUITE_P(Texts, ScenarioDecimal, ::testing::ValuesIn(decimalCases),
                         caseName<DecimalCase>);

TEST(ScenarioDecimal, ReadsAPartOfALongerText) {
    const QString text = QStringLiteral("9:-12.5:9");
    double value = 0;
    // Start 2 and length 5 select "-12.5" out of "9:-12.5:9". The colon right after it belongs to
    // the longer text, so reading past the view's length would meet a character the fast path
    // refuses.
    ASSERT_TRUE(scenariotext::plainDecimal(qtcompat::textView(text, 2, 5), &value));
    EXPECT_EQ(value, -12.5);
}

// Over many generated decimals of up to 15 digits the fast path takes every one and matches
// the general conversion bit for bit.
TEST(ScenarioDecimal, AgreesWithTheGeneralConversionOnGeneratedNumbers) {
    // The fixed seed makes a failure repeatable with the same standard library.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> digit(0, 9), count(1, 15), coin(0, 1);
    for (int n = 0; n < 200000; ++n) {
        const int digits = count(random);
        std::uniform_int_distribution<int> place(0, digits);
        // `point` runs from 0 to `digits`. With three digits, 0 gives ".123", 1 gives "1.23" and 3
        // gives "123", since the loop ends before reaching it. A trailing point, which the fast
        // path refuses, is therefore never generated.
        const int point = coin(random) ? place(random) : digits; // point before digit `point`
        QString text = coin(random) ? QStringLiteral("-") : QString();
        for (int k = 0; k < digits; ++k) {
            if (k == point)
                text += QLatin1Char('.');
            text += QChar('0' + digit(random));
        }
        double value = 0;
        // Asserting rather than expecting stops at the first bad number, instead of reporting up
        // to 200000 of them.
        ASSERT_TRUE(scenariotext::plainDecimal(qtcompat::textView(text), &value))
            << text.toStdString();
        const double general = generalValue(text);
        ASSERT_EQ(std::memcmp(&value, &general, sizeof value), 0)
            << text.toStdString() << ": " << value << " vs " << general;
    }
}

// One row for `toVectorPart`, which returns a float and no success flag: unreadable text is
// expected to give 0, just as a written zero would.
struct PartCase {
    const char* name;
    const char* text;
    float expected;
};

// Expected for numbers too large for a float, whose maximum is about 3.4e38. 1e39 still fits a
// double and 1e400 does not, yet both must end as infinity.
const float INF = std::numeric_limits<float>::infinity();

// clang-format off
const PartCase partCases[] = {
    {"Plain",             "1.5",                1.5f},
    {"Negative",          "-0.25",              -0.25f},
    {"Exponent",          "-2e1",               -20},
    {"PlusSign",          "+0.25",              0.25f},
    {"TrailingPoint",     "5.",                 5},
    {"Blanks",            " 1.5 ",              1.5f},
    {"SixteenDigits",     "0.3333333333333333", float(0.3333333333333333)},
    {"RoundedToFloat",    "0.1",                float(0.1)},
    {"BeyondFloat",       "1e39",               INF},
    {"BelowFloat",        "-1e39",              -INF},
    {"BeyondDouble",      "1e400",              INF},
    {"Empty",             "",                   0},
    {"NotANumber",        "a",                  0},
    {"Comma",             "1,5",                0},
    {"Hex",               "0x10",               0},
    {"TwoPoints",         "1.2.3",              0},
    {"SignAlone",         "-",                  0},
};
// clang-format on

class ScenarioVectorPart : public ::testing::TestWithParam<PartCase> {};

// The comparison is exact, so the table writes inexact values as `float(0.1)`, a double rounded
// once more to float. Forms that the fast path refuses, such as "5." and " 1.5 ", must still be
// read here.
TEST_P(ScenarioVectorPart, IsTheNumberNarrowedToFloat) {
    const QString text = QString::fromLatin1(GetParam().text);
    EXPECT_EQ(scenariotext::toVectorPart(qtcompat::textView(text)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Texts, ScenarioVectorPart, ::testing::ValuesIn(partCases),
                         caseName<PartCase>);

TEST(ScenarioVectorPart, ReadsAPointWhateverTheLocale) {
    // The default locale is shared by the whole process, so the current one is saved here and put
    // back before the results are checked. Otherwise later tests would run under the German one.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // Named strings keep the characters alive for the views taken from them below. In German "1,5"
    // means one and a half, so a reader that followed the locale would swap the two results.
    const QString point = QStringLiteral("1.5"), comma = QStringLiteral("1,5");
    const float withPoint = scenariotext::toVectorPart(qtcompat::textView(point));
    const float withComma = scenariotext::toVectorPart(qtcompat::textView(comma));
    QLocale::setDefault(previous);
    EXPECT_EQ(withPoint, 1.5f);
    EXPECT_EQ(withComma, 0.0f);
}

// One row for `splitThree`. "|" can join the expected parts because no text contains it; `parts`
// is not looked at when `splits` is false.
struct SplitCase {
    const char* name;
    const char* text;
    bool splits;
    const char* parts; // the three parts joined by "|"
};

// clang-format off
const SplitCase splitCases[] = {
    {"Three",         "1:2:3",        true,  "1|2|3"},
    {"EmptyMiddle",   "1::3",         true,  "1||3"},
    {"EmptyEnds",     ":2:",          true,  "|2|"},
    {"OnlyColons",    "::",           true,  "||"},
    {"BlanksKept",    " a : b : c ",  true,  " a | b | c "},
    {"LongParts",     "-12.5:1e3:.5", true,  "-12.5|1e3|.5"},
    {"Two",           "1:2",          false, ""},
    {"One",           "123",          false, ""},
    {"Empty",         "",             false, ""},
    {"Four",          "1:2:3:4",      false, ""},
    {"TrailingColon", "1:2:3:",       false, ""},
    {"LeadingColon",  ":1:2:3",       false, ""},
};
// clang-format on

class ScenarioSplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(ScenarioSplit, TakesExactlyThreeParts) {
    const SplitCase& c = GetParam();
    const QString text = QString::fromLatin1(c.text);
    qtcompat::TextView parts[3];
    ASSERT_EQ(scenariotext::splitThree(text, parts), c.splits);
    if (!c.splits)
        return;
    // Qt's split keeps empty pieces by default, so "||" yields three empty parts, as the "::" row
    // needs.
    const QStringList expected = QString::fromLatin1(c.parts).split(QLatin1Char('|'));
    ASSERT_EQ(expected.size(), 3);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(parts[k].toString(), expected[k]) << "part " << k;
        // A view into the text's own characters, not a copy.
        EXPECT_GE(parts[k].constData(), text.constData()) << "part " << k;
        // The end may equal the text's end: in ":2:" the last part is empty and starts where the
        // text stops.
        EXPECT_LE(parts[k].constData() + parts[k].size(), text.constData() + text.size())
            << "part " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, ScenarioSplit, ::testing::ValuesIn(splitCases),
                         caseName<SplitCase>);

// Field names are kept per thread: each check runs in a thread of its own, starting afresh.
void inFreshThread(const std::function<void()>& check) {
    // Joining before returning lets a check capture the caller's locals by reference, and puts its
    // writes before whatever the caller does next.
    std::thread thread(check);
    thread.join();
}

// The name as the reader meets it: a part of a longer text, here "<name>".
QString nameOf(const QString& text, scenariotext::VectorField* vector) {
    // `tag` is a new buffer on each call and is gone on return, so the returned name can't depend
    // on its characters. Two results at one address must share a text that `fieldName` kept.
    const QString tag = QLatin1Char('<') + text + QLatin1Char('>');
    return scenariotext::fieldName(qtcompat::textView(tag, 1, text.size()), vector);
}

// One row for `fieldName`. The near misses differ from a vector's name by case, by length or, like
// "scalp" against "scale", by one letter at equal length.
struct NameCase {
    const char* name;
    const char* text;
    scenariotext::VectorField vector;
};

// clang-format off
const NameCase nameCases[] = {
    {"Translation",   "translation",  scenariotext::TRANSLATION},
    {"Scale",         "scale",        scenariotext::SCALE},
    {"Velocity",      "velocity",     scenariotext::VELOCITY},
    {"OtherCase",     "Translation",  scenariotext::NO_VECTOR},
    {"Prefix",        "scal",         scenariotext::NO_VECTOR},
    {"Longer",        "velocity2",    scenariotext::NO_VECTOR},
    {"SameLength",    "scalp",        scenariotext::NO_VECTOR},
    {"FreeField",     "colour",       scenariotext::NO_VECTOR},
    {"Empty",         "",             scenariotext::NO_VECTOR},
};
// clang-format on

class ScenarioFieldName : public ::testing::TestWithParam<NameCase> {};

// The name comes back as written and tells its vector; asked again, it is the same text.
TEST_P(ScenarioFieldName, TellsItsVectorAndIsSharedThereafter) {
    const NameCase c = GetParam();
    inFreshThread([c] {
        const QString text = QString::fromLatin1(c.text);
        scenariotext::VectorField first = scenariotext::NO_VECTOR, second = first;
        const QString once = nameOf(text, &first);
        const QString again = nameOf(QString::fromLatin1(c.text), &second);
        EXPECT_EQ(once, text);
        EXPECT_EQ(again, text);
        EXPECT_EQ(first, c.vector);
        EXPECT_EQ(second, c.vector);
        // For an empty name only the contents and the vector are checked, not whether the text is
        // shared.
        if (!text.isEmpty()) {
            // Both strings are alive here, so equal addresses mean one shared buffer and not
            // memory that was freed and reused.
            EXPECT_EQ(once.constData(), again.constData()) << "one text for both";
        }
    });
}

INSTANTIATE_TEST_SUITE_P(Names, ScenarioFieldName, ::testing::ValuesIn(nameCases),
                         caseName<NameCase>);

// Past the first 32 names (the three vectors among them) a new name is made each time.
TEST(ScenarioFieldName, KeepsThirtyTwoNamesAThread) {
    inFreshThread([] {
        scenariotext::VectorField vector;
        QStringList kept;
        // The three vector names already take places, so field0 to field28 bring the count to 3 +
        // 29 = 32 and field29 is the first one over. `kept` holds the strings so that their
        // addresses stay comparable.
        for (int k = 0; k < 29; ++k)
            kept << nameOf(QStringLiteral("field%1").arg(k), &vector);
        const QString over = QStringLiteral("field29");
        const QString first = nameOf(over, &vector), second = nameOf(over, &vector);
        EXPECT_EQ(first, over);
        EXPECT_EQ(second, over);
        EXPECT_NE(first.constData(), second.constData()) << "not kept";
        // Asking again after the overflow shows that the late name pushed out none of the earlier
        // ones.
        for (int k = 0; k < 29; ++k)
            EXPECT_EQ(nameOf(QStringLiteral("field%1").arg(k), &vector).constData(),
                      kept[k].constData())
                << "still shared: " << k;
        // This thread has not asked for "scale" before, yet it is still recognised with all places
        // taken.
        EXPECT_EQ(nameOf(QStringLiteral("scale"), &vector), QStringLiteral("scale"));
        EXPECT_EQ(vector, scenariotext::SCALE);
    });
}

TEST(ScenarioFieldName, ThreadsKeepTheirOwnNames) {
    QString here, there;
    scenariotext::VectorField vector;
    inFreshThread([&] { here = nameOf(QStringLiteral("owner"), &vector); });
    // `here` still holds the first thread's text while the second runs, so its address can't be
    // reused and a difference in addresses is meaningful.
    inFreshThread([&] { there = nameOf(QStringLiteral("owner"), &vector); });
    EXPECT_EQ(here, there);
    EXPECT_NE(here.constData(), there.constData());
}

TEST(ScenarioFieldName, TheIdentifierKeyIsOneText) {
    EXPECT_EQ(scenariotext::objectIdKey(), QStringLiteral("object_id"));
    // Both results live until the comparison ends, so a key built anew on each call would show two
    // addresses.
    EXPECT_EQ(scenariotext::objectIdKey().constData(), scenariotext::objectIdKey().constData());
}

} // namespace
