// Tests of the DIS type mapping: the longest prefix, the default, and the files refused.
#include <gtest/gtest.h>

#include "casename.h"
#include "dis/typemapping.h"
#include "disfixtures.h"

namespace {

using namespace disfixtures;

// Loads DIS type mappings from JSON text and checks which rule a seven-number entity type finds,
// and which texts are refused. harbourMapping lists its prefixes out of order of length, so that
// length and not position must decide the match. The table of bad mappings drives a parameterized
// test that parses a good text and then a bad one into the same object. Each test makes its own
// DisTypeMapping, so no rules carry over from one test to another.
const char* const harbourMapping = R"({"types": [
    {"dis": "1.3.225.1.0.0.0", "object_type": "patrol_boat", "scale": [2, 1, 6]},
    {"dis": "1.3", "object_type": "cargo_ship"},
    {"dis": "1.3.225", "object_type": "ferry"},
    {"dis": "1.1.225.1", "object_type": "truck"}],
  "default": "buoy"})";

TEST(DisTypeMapping, TheLongestMatchingPrefixWinsThenTheDefault) {
    DisTypeMapping mapping;
    QString error;
    ASSERT_TRUE(mapping.parse(harbourMapping, "harbour.json", &error)) << qPrintable(error);
    // The second row differs from the patrol boat's prefix only in its last number, so 1.3.225 and
    // 1.3 are left to match. Three numbers beat two and give "ferry", although 1.3 stands earlier
    // in the JSON.
    const struct {
        DisEntityType type;
        const char* objectType;
    } cases[] = {
        {typeOf({1, 3, 225, 1, 0, 0, 0}), "patrol_boat"}, // exact
        {typeOf({1, 3, 225, 1, 0, 0, 1}), "ferry"},       // the longer of two prefixes
        {typeOf({1, 3, 224, 1, 0, 0, 0}), "cargo_ship"},  // the short prefix
        {typeOf({1, 1, 225, 1, 9, 9, 9}), "truck"},
        {typeOf({1, 1, 225, 2, 0, 0, 0}), "buoy"}, // the default
        {typeOf({2, 3, 225, 1, 0, 0, 0}), "buoy"},
    };
    for (const auto& c : cases) {
        const DisTypeRule* rule = mapping.find(c.type);
        // A null rule ends the test here, before the next line reads through the pointer.
        ASSERT_NE(rule, nullptr) << qPrintable(c.type.dotted());
        EXPECT_EQ(rule->objectType, QString(c.objectType)) << qPrintable(c.type.dotted());
    }
    // Needs no null check of its own: the loop's first row looked up this same type and would have
    // ended the test.
    const DisTypeRule* boat = mapping.find(typeOf({1, 3, 225, 1, 0, 0, 0}));
    EXPECT_TRUE(boat->hasScale);
    EXPECT_EQ(boat->scale[2], 6.0f);
    // Matches only the 1.3 rule, which has no "scale" key.
    EXPECT_FALSE(mapping.find(typeOf({1, 3, 0, 0, 0, 0, 0}))->hasScale);
}

TEST(DisTypeMapping, WithoutADefaultAnUnmatchedTypeIsNotShown) {
    DisTypeMapping mapping;
    QString error;
    ASSERT_TRUE(
        mapping.parse(R"({"types": [{"dis": "1.3", "object_type": "boat"}]})", "m.json", &error));
    EXPECT_EQ(mapping.find(typeOf({1, 2, 225, 1, 0, 0, 0})), nullptr);
    // Numbers after the prefix are free, zeros included, so the null above comes from the second
    // number, 2 instead of 3.
    EXPECT_NE(mapping.find(typeOf({1, 3, 0, 0, 0, 0, 0})), nullptr);
}

struct BadMapping {
    const char* name;
    const char* json;
    // A fragment looked for anywhere in the error, so a row can give just the part that tells its
    // fault.
    const char* says;
};

// clang-format off
const BadMapping badMappings[] = {
    {"NotJson", "{\"types\": [", "not a JSON document: "},
    {"NestedTooDeep", "{\"types\": [[[[[[[[]]]]]]]]}", "not a mapping: arrays and objects nested deeper than 8 levels at byte 17"},
    {"NotAnObject", "[1]", "top level is not an object"},
    {"UnknownTopKey", R"({"typs": []})", "unknown key \"typs\""},
    {"TypesNotAList", R"({"types": {}})", "\"types\" is not a list"},
    {"RuleNotAnObject", R"({"types": [3]})", "rule 1 is not an object"},
    {"NoObjectType", R"({"types": [{"dis": "1"}]})", "rule 1: \"object_type\""},
    {"EmptyPrefix", R"({"types": [{"dis": "", "object_type": "a"}]})", "part 1 is not a whole number"},
    {"EightNumbers", R"({"types": [{"dis": "1.2.3.4.5.6.7.8", "object_type": "a"}]})", "more than seven"},
    {"KindTooLarge", R"({"types": [{"dis": "256", "object_type": "a"}]})", "from 0 to 255"},
    {"CountryTooLarge", R"({"types": [{"dis": "1.1.65536", "object_type": "a"}]})", "from 0 to 65535"},
    {"NotANumber", R"({"types": [{"dis": "1.x", "object_type": "a"}]})", "part 2"},
    {"Twice", R"({"types": [{"dis": "1.2", "object_type": "a"}, {"dis": "1.2", "object_type": "b"}]})", "rule 2: \"1.2\" is given twice"},
    {"ScaleOfTwo", R"({"types": [{"dis": "1", "object_type": "a", "scale": [1, 2]}]})", "three numbers"},
    {"ScaleOfText", R"({"types": [{"dis": "1", "object_type": "a", "scale": [1, "2", 3]}]})", "three numbers"},
    {"DefaultNotText", R"({"default": 3})", "\"default\""},
    {"UnknownRuleKey", R"({"types": [{"dis": "1", "object_type": "a", "colour": "red"}]})", "unknown key \"colour\""},
};
// clang-format on

class DisBadMapping : public ::testing::TestWithParam<BadMapping> {};

TEST_P(DisBadMapping, IsRefusedNamingTheFileAndTheFault) {
    DisTypeMapping mapping;
    QString error;
    // A default alone is a full mapping and answers for any type, which lets the lookup at the end
    // show whether these rules outlived the failed parse.
    ASSERT_TRUE(mapping.parse(R"({"default": "kept"})", "first.json", &error));
    EXPECT_FALSE(mapping.parse(GetParam().json, "types.json", &error));
    // The message must carry the name given to the second parse, not "first.json".
    EXPECT_TRUE(error.startsWith("DIS type mapping types.json: ")) << qPrintable(error);
    EXPECT_TRUE(error.contains(GetParam().says)) << qPrintable(error);
    // Nothing of the refused file is taken.
    ASSERT_NE(mapping.find(typeOf({1, 2, 3, 4, 5, 6, 7})), nullptr);
    EXPECT_EQ(mapping.find(typeOf({1, 2, 3, 4, 5, 6, 7}))->objectType, QString("kept"));
}

INSTANTIATE_TEST_SUITE_P(Files, DisBadMapping, ::testing::ValuesIn(badMappings), CaseName());
} // namespace
