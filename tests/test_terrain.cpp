// Tests of the height-map terrain without OpenGL: DEM reading, the strip plan and the queries.
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

#include "capture.h"
#include "casename.h"
#include "demfixture.h"
#include "fixtures.h"
#include "terrain.h"

namespace {

// Distinct elevations: profile i, sample j holds 100 * i + j.
DemFixture numbered(int rows, int cols) {
    // The outer index counts profiles, which lie along x, and the inner one samples, which lie
    // along z. A test can therefore write its expected value straight from the indices: grid point
    // (2, 3) holds 203.
    DemFixture dem;
    for (int i = 0; i < rows; ++i) {
        QVector<int> profile;
        for (int j = 0; j < cols; ++j)
            profile << 100 * i + j;
        dem.profiles << profile;
    }
    return dem;
}

// Writes the bytes as map.dem into its own StageDir, loads them and hands back load()'s result: 0
// when everything was read, 1 when the file is damaged. What load() prints on stderr goes to err,
// or is dropped when err is null. The StageDir ends with the call, so later queries on the terrain
// must be answered from memory.
int loadBytes(Terrain& terrain, const QByteArray& bytes, std::string* err = nullptr) {
    StageDir stage;
    stage.write("map.dem", bytes);
    StreamCapture capture(2);
    const int result = terrain.load("map.dem");
    if (err)
        *err = capture.text();
    return result;
}

// The elevation at grid point (i, j) of a grid of spacing 30.
float at(Terrain& terrain, int i, int j) {
    // elev() clamps positions outside the grid, so an index past the end gives the value at the
    // nearest edge rather than a failure. Tests that must see the true extent ask profileCount()
    // or getCenterX() as well.
    return terrain.elev(30.0f * i, 30.0f * j);
}

} // namespace

// The unit is the code as text in the header. Every sample is stored as 1000, so expected is 1000
// times the factor for that code: 1000 * 0.3048 = 304.8 for code 1.
struct UnitCase {
    const char* name;
    const char* unit;
    float expected;
};

class TerrainUnits : public ::testing::TestWithParam<UnitCase> {};

TEST_P(TerrainUnits, ElevationsAreScaledToMetres) {
    DemFixture dem = DemFixture::flat(3, 3, 1000);
    dem.unit = GetParam().unit;
    Terrain terrain;
    ASSERT_EQ(loadBytes(terrain, dem.bytes()), 0);
    // The first and the last grid point are both checked, so a factor applied to only part of the
    // grid would show.
    EXPECT_FLOAT_EQ(at(terrain, 0, 0), GetParam().expected);
    EXPECT_FLOAT_EQ(at(terrain, 2, 2), GetParam().expected);
}

// clang-format off
const UnitCase unitCases[] = {
    {"Feet",          "1", 304.8f},
    {"Metres",        "2", 1000.0f},
    {"Code0AsMetres", "0", 1000.0f},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Codes, TerrainUnits, ::testing::ValuesIn(unitCases), CaseName());

TEST(TerrainLoad, SameGridWithAndWithoutLineFeeds) {
    // 400 samples a profile: a first record of 146, a full one of 170, and 84 more.
    DemFixture dem = numbered(4, 400);
    Terrain plain, fed;
    ASSERT_EQ(loadBytes(plain, dem.bytes()), 0);
    // The same fixture is written again with only the line feeds added, so a difference between
    // the two grids can come from nothing else.
    dem.lineFeeds = true;
    ASSERT_EQ(loadBytes(fed, dem.bytes()), 0);
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 400; ++j) {
            // Exact comparison is sound here: the elevations are whole numbers up to 699, which a
            // float holds without rounding.
            ASSERT_EQ(at(plain, i, j), float(100 * i + j)) << i << "," << j;
            ASSERT_EQ(at(fed, i, j), float(100 * i + j)) << i << "," << j;
        }
    }
}

// Profiles written as numbers one to a line, not in their columns: the line feeds inside a
// profile's first numbers do not end it.
TEST(TerrainLoad, ProfilesOfOneNumberALineReadInOrder) {
    // Keeps only the header record of a 3 by 3 file, which announces three profiles; the profiles
    // themselves are written by hand below.
    QByteArray bytes = DemFixture::flat(3, 3, 0).bytes().left(demlayout::RECORD_LENGTH);
    for (int i = 0; i < 3; ++i) {
        // Nine numbers come before a profile's samples. The second is the profile's number counted
        // from 1, the third its sample count.
        bytes += "1\n" + QByteArray::number(i + 1) + "\n3\n1\n0.0\n0.0\n";
        // The seventh number is the profile's base elevation, which the loader adds to every
        // sample. Profile 2 has base 10, so its sample 1, written as 21, must read as 31.
        bytes += QByteArray::number(5 * i) + ".0\n0.0\n0.0\n";
        for (int j = 0; j < 3; ++j)
            bytes += QByteArray::number(10 * i + j) + "\n";
    }
    Terrain terrain;
    StreamCapture err(2);
    ASSERT_EQ(loadBytes(terrain, bytes), 0) << err.text();
    ASSERT_EQ(terrain.profileCount(), 3);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(at(terrain, i, j), float(10 * i + j + 5 * i)) << i << "," << j;
}

// A file of 800,000 samples, large enough to be read on several threads, profile by profile.
struct LargeCase {
    // Each case has 2000 profiles of 400 samples. A profile of that length takes three records, so
    // removing 1500 bytes damages the last profile but leaves the one before it whole: 1999 are
    // kept.
    const char* name;
    bool lineFeeds;
    int cutFromEnd; // bytes taken off the end: the last profile is then incomplete
    int profilesKept;
};

// clang-format off
const LargeCase largeCases[] = {
    {"Plain",              false, 0,   2000},
    {"LineFeeds",          true,  0,   2000},
    {"CutInTheLastProfile", false, 1500, 1999},
};
// clang-format on

class TerrainLargeLoad : public ::testing::TestWithParam<LargeCase> {};

TEST_P(TerrainLargeLoad, EverySampleOfEveryWholeProfileInPlace) {
    const LargeCase& c = GetParam();
    DemFixture dem = numbered(2000, 400);
    dem.lineFeeds = c.lineFeeds;
    QByteArray bytes = dem.bytes();
    bytes.chop(c.cutFromEnd);
    Terrain terrain;
    // An incomplete last profile makes load() return 1, yet the profiles read before it stay
    // usable, as the loop below checks.
    EXPECT_EQ(loadBytes(terrain, bytes), c.profilesKept == 2000 ? 0 : 1);
    // The centre shows how many profiles were kept, by integer division: 2000 / 2 gives 30 * 1000
    // = 30000, and 1999 / 2 gives 30 * 999 = 29970.
    EXPECT_EQ(terrain.getCenterX(), 30.0f * (c.profilesKept / 2));
    for (int i = 0; i < c.profilesKept; ++i) {
        // Profiles read on different threads must still land at their own index. A swapped or
        // shifted profile differs from the expected value by a multiple of 100 at each sample.
        for (int j = 0; j < 400; ++j)
            ASSERT_EQ(at(terrain, i, j), float(100 * i + j)) << i << "," << j;
    }
}

INSTANTIATE_TEST_SUITE_P(Files, TerrainLargeLoad, ::testing::ValuesIn(largeCases), CaseName());

TEST(TerrainLoad, SameGridWithCarriageReturnsAndLineFeeds) {
    DemFixture dem = numbered(4, 400);
    dem.lineFeeds = true;
    // Each line now ends in two extra bytes instead of one, so a reader that allows for exactly
    // one would drift further with every record.
    dem.carriageReturns = true;
    Terrain terrain;
    ASSERT_EQ(loadBytes(terrain, dem.bytes()), 0);
    ASSERT_EQ(terrain.profileCount(), 4);
    for (int i = 0; i < 4; ++i) {
        // The counts are checked before the values, and sample() is used instead of elev(), which
        // would clamp a missing index and hide a short profile.
        ASSERT_EQ(terrain.sampleCount(i), 400);
        for (int j = 0; j < 400; ++j)
            ASSERT_EQ(terrain.sample(i, j), float(100 * i + j)) << i << "," << j;
    }
}

// The stored value is 1234 throughout and expected is 1234 * resolution * unit factor: with a
// tenth and feet, 1234 * 0.1 * 0.3048. A blank or zero resolution counts as 1, since multiplying
// by it would flatten the terrain to 0.
struct ZResolutionCase {
    const char* name;
    const char* unit;
    const char* resolution;
    float expected;
};

class TerrainZResolution : public ::testing::TestWithParam<ZResolutionCase> {};

TEST_P(TerrainZResolution, StoredTimesResolutionTimesUnit) {
    DemFixture dem = DemFixture::flat(3, 3, 1234);
    dem.unit = GetParam().unit;
    dem.zresolution = GetParam().resolution;
    Terrain terrain;
    ASSERT_EQ(loadBytes(terrain, dem.bytes()), 0);
    EXPECT_FLOAT_EQ(terrain.sample(0, 0), GetParam().expected);
    EXPECT_FLOAT_EQ(terrain.sample(2, 2), GetParam().expected);
}

// clang-format off
const ZResolutionCase zResolutionCases[] = {
    {"Tenth",      "2", "1.000000D-01", 123.4f},
    {"TenthFeet",  "1", "1.000000D-01", 123.4f * 0.3048f},
    {"Two",        "2", "2.000000E+00", 2468},
    {"Blank",      "2", "",             1234},
    {"Zero",       "2", "0.000000D+00", 1234},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Fields, TerrainZResolution, ::testing::ValuesIn(zResolutionCases),
                         CaseName());

// The limit itself, -32767, is already a void, as is anything lower; -32766 is still an elevation.
// Voids are stored as NaN, so callers have to test them with isnan, because NaN compares unequal
// even to itself.
TEST(TerrainLoad, SamplesAtOrBelowTheVoidLimitAreVoids) {
    DemFixture dem = numbered(5, 6);
    dem.profiles[2][3] = -32767;
    dem.profiles[1][4] = -40000;
    dem.profiles[3][2] = -32766;
    Terrain terrain;
    ASSERT_EQ(loadBytes(terrain, dem.bytes()), 0);
    EXPECT_TRUE(std::isnan(terrain.sample(2, 3)));
    EXPECT_TRUE(std::isnan(terrain.sample(1, 4)));
    EXPECT_EQ(terrain.sample(3, 2), -32766) << "just above the limit is an elevation";
    EXPECT_EQ(terrain.sample(2, 2), 202);
}

TEST(TerrainQueries, VoidsAreMissing) {
    // Sample (2, 3) is a void in a grid of spacing 30 and elevations 100 i + j.
    DemFixture dem = numbered(5, 6);
    dem.profiles[2][3] = -32767;
    Terrain terrain;
    ASSERT_EQ(loadBytes(terrain, dem.bytes()), 0);
    EXPECT_TRUE(std::isnan(at(terrain, 2, 3))) << "at the void";
    // 45 / 30 = 1.5 and 75 / 30 = 2.5, so the cell lies between profiles 1 and 2 and samples 2 and
    // 3, and its far corner is the void.
    EXPECT_TRUE(std::isnan(terrain.elev(45, 75))) << "inside a cell with the void as corner";
    // x = 60 lies exactly on profile 2, and z = 85 between samples 2 and 3. One valid end is not
    // enough to give an elevation.
    EXPECT_TRUE(std::isnan(terrain.elev(60, 85))) << "on the edge between void and neighbour";
    EXPECT_EQ(at(terrain, 2, 2), 202) << "a corner next to the void keeps its value";
    EXPECT_EQ(at(terrain, 1, 3), 103);
    // The corners are 101, 102, 201 and 202, and their mean is 151.5. None of them is the void.
    EXPECT_FLOAT_EQ(terrain.elev(45, 45), 151.5f) << "a cell without voids interpolates";
    // The second end, (60, 90), is the void itself, so its NaN carries through the rise into the
    // slope.
    EXPECT_TRUE(std::isnan(terrain.slope(30, 30, 60, 90)));

    // At the void there is no height to compare with the neighbours, so the normal points straight
    // up instead of holding NaN.
    float n[3];
    terrain.normalVec(2, 3, n);
    EXPECT_EQ(n[0], 0);
    EXPECT_EQ(n[1], 1);
    EXPECT_EQ(n[2], 0);
    // At (2, 2) the void above counts as level: only the sample below and the two sides lean.
    terrain.normalVec(2, 2, n);
    // 15 is half the spacing and 900 its square. The sample missing at j = 3 is replaced by the
    // point's own height, 202, so nz = 15 * (202 - 201) = 15, while nx = 15 * (102 - 302) = -3000.
    const float nx = 15 * (102 - 302), nz = 15 * (202 - 201);
    const float length = std::sqrt(nx * nx + 900 * 900 + nz * nz);
    EXPECT_FLOAT_EQ(n[0], nx / length);
    EXPECT_FLOAT_EQ(n[1], 900 / length);
    EXPECT_FLOAT_EQ(n[2], nz / length);
}

TEST(TerrainLoad, PrintsResolutionsAndProfileCount) {
    Terrain terrain;
    std::string err;
    ASSERT_EQ(loadBytes(terrain, DemFixture::flat(5, 4, 0).bytes(), &err), 0);
    // The whole text is compared, so an extra message from an undamaged file fails the test too.
    EXPECT_EQ(err, "x_res = 30.000000, z_res = 30.000000\nmapRow = 5\n");
}

// The text goes into both resolution fields. Reading stops where the number can no longer
// continue: "3.0D+" gives 3 and "7.5x" gives 7.5, and text that starts with no number gives 0. D
// marks an exponent just as E does.
struct RealCase {
    const char* name;
    const char* text;
    float expected;
};

class TerrainHeaderReals : public ::testing::TestWithParam<RealCase> {};

TEST_P(TerrainHeaderReals, ResolutionReadAsTheNumberWritten) {
    DemFixture dem = DemFixture::flat(3, 3, 0);
    dem.xres = GetParam().text;
    dem.zres = GetParam().text;
    Terrain terrain;
    ASSERT_EQ(loadBytes(terrain, dem.bytes()), 0);
    // The centre is profile 1, sample 1: one resolution along each axis.
    EXPECT_FLOAT_EQ(terrain.getCenterX(), GetParam().expected);
    // With three samples the middle index is 3 / 2 = 1, so the centre is exactly one z resolution
    // from the origin, just as it is along x.
    EXPECT_FLOAT_EQ(terrain.getCenterZ(), GetParam().expected);
}

// clang-format off
const RealCase realCases[] = {
    {"DExponent",             "3.000000D+01", 30},
    {"DExponentShifted",      "0.300000D+02", 30},
    {"LowerCaseD",            "3.000000d+01", 30},
    {"EExponent",             "3.000000E+01", 30},
    {"Fraction",              "1.500000D+00", 1.5f},
    {"NegativeExponent",      "2.5D-1",       0.25f},
    {"TrailingPoint",         "30.",          30},
    {"LeadingBlanks",         "  10",         10},
    {"ExponentWithoutDigits", "3.0D+",        3},
    {"TrailingGarbage",       "7.5x",         7.5f},
    {"Garbage",               "garbage",      0},
    {"Empty",                 "",             0},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Notations, TerrainHeaderReals, ::testing::ValuesIn(realCases), CaseName());

// The expected value is a whole number even for "   1.5", since reading ends at the point and
// gives 1.
struct SampleTextCase {
    const char* name;
    const char* text; // six characters
    float expected;
};

class TerrainSampleText : public ::testing::TestWithParam<SampleTextCase> {};

// A sample is the number in its six columns: leading blanks skipped, an optional sign, digits
// up to the first character that cannot continue it, 0 without digits. Tried in a profile's
// first record, in its last field (offset 1014) and in a further record.
TEST_P(TerrainSampleText, ReadsTheNumberInItsColumns) {
    // Profile 0 takes two records after the header; profile 1 begins at 3 * 1024. Its sample
    // j < 146 stands at 144 + 6 j of that record, sample 150 at 24 in the next one.
    const DemFixture dem = numbered(4, 200);
    // Sample 150 is the fifth of the second record, because the first one holds 146: (150 - 146) *
    // 6 = 24.
    const int samples[] = {5, 145, 150};
    const int offsets[] = {3 * 1024 + 144 + 6 * 5, 3 * 1024 + 1014, 4 * 1024 + 24};
    for (int k = 0; k < 3; ++k) {
        QByteArray bytes = dem.bytes();
        // The replacement must have the width of the field it overwrites. Any other length would
        // shift all the bytes after it, and the neighbours would fail for the wrong reason.
        ASSERT_EQ(std::strlen(GetParam().text), 6u);
        bytes.replace(offsets[k], 6, GetParam().text);
        Terrain terrain;
        ASSERT_EQ(loadBytes(terrain, bytes), 0);
        EXPECT_EQ(at(terrain, 1, samples[k]), GetParam().expected) << "sample " << samples[k];
        // Its neighbours in the profile are read as written.
        EXPECT_EQ(at(terrain, 1, samples[k] - 1), float(100 + samples[k] - 1));
        // After sample 145 this is sample 146, the first of the next record, so it also checks the
        // step from one record to the next.
        EXPECT_EQ(at(terrain, 1, samples[k] + 1), float(100 + samples[k] + 1));
    }
}

// clang-format off
const SampleTextCase sampleTextCases[] = {
    {"RightAligned",       "   123",          123},
    {"Negative",           "  -450",          -450},
    {"SixDigits",          "999999",          999999},
    {"NegativeFiveDigits", "-12345",          -12345},
    {"Zero",               "     0",          0},
    {"LeadingZeros",       "  0042",          42},
    {"Blank",              "      ",          0},
    {"SignAlone",          "     -",          0},
    {"PlusSign",           "   +12",          12},
    {"LeftAligned",        "12    ",          12},
    {"StopsAtABlank",      " 12 34",          12},
    {"NegativeThenBlank",  "  -45 ",          -45},
    {"LeadingTab",         "\t    7",         7},
    {"BlankAfterTheSign",  "  -  5",          0},
    {"StopsAtThePoint",    "   1.5",          1},
    {"TwoSigns",           "    --",          0},
    {"Letters",            "abcdef",          0},
    {"StopsAtASecondSign", " 5-3  ",          5},
    {"NonAsciiBytes",      "   \xb9\xb9\xb9", 0},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Texts, TerrainSampleText, ::testing::ValuesIn(sampleTextCases),
                         CaseName());

TEST(TerrainLoad, GarbageProfileCountReadsNoProfile) {
    DemFixture dem = DemFixture::flat(3, 3, 7);
    // Text without digits reads as 0, which is a valid count: load() returns 0 with an empty grid.
    // A negative count is treated differently and makes it return 1. The samples are all 7, so an
    // elevation of 0 shows that none was read.
    dem.profileCount = "abc";
    Terrain terrain;
    EXPECT_EQ(loadBytes(terrain, dem.bytes()), 0);
    EXPECT_EQ(terrain.getCenterX(), 0);
    EXPECT_EQ(terrain.getCenterZ(), 0);
    EXPECT_EQ(terrain.elev(0, 0), 0);
}

TEST(TerrainLoad, MissingFileKeepsTheGridAndSays404) {
    StageDir stage;
    stage.write("map.dem", numbered(3, 3).bytes());
    Terrain terrain;
    ASSERT_EQ(terrain.load("map.dem"), 0);
    // The capture starts only after the first load, which prints its resolutions and profile count
    // to the same stream. Otherwise the exact comparison below would include them.
    StreamCapture err(2);
    EXPECT_EQ(terrain.load("nosuch.dem"), 404);
    EXPECT_EQ(err.text(), "Error nosuch.dem: File not found\n");
    // The failed load must leave the earlier grid as it was, so profile 2, sample 1 still answers
    // 201.
    EXPECT_EQ(at(terrain, 2, 1), 201);
}

TEST(TerrainLoad, ANewLoadReplacesTheGrid) {
    Terrain terrain;
    ASSERT_EQ(loadBytes(terrain, numbered(6, 6).bytes()), 0);
    ASSERT_EQ(loadBytes(terrain, DemFixture::flat(3, 3, 5).bytes()), 0);
    EXPECT_EQ(at(terrain, 1, 1), 5);
    // Had anything of the 6 by 6 grid remained, this point would answer 505.
    EXPECT_EQ(at(terrain, 5, 5), 5) << "clamped into the new, smaller grid";
    EXPECT_EQ(terrain.getCenterX(), 30);
}

// A file cut short, or with counts it cannot hold: the profiles read whole are kept.
struct DamagedCase {
    // make is a plain function pointer, which the table's lambdas convert to because they capture
    // nothing. message is a part of the expected stderr text, and it counts profiles from 1.
    const char* name;
    QByteArray (*make)();
    int profilesKept;
    const char* message;
};

class TerrainDamaged : public ::testing::TestWithParam<DamagedCase> {};

TEST_P(TerrainDamaged, KeepsTheWholeProfilesAndSaysSo) {
    Terrain terrain;
    // A good 6 by 6 grid is loaded first, so that profiles left over from it would be noticed
    // after the damaged load.
    ASSERT_EQ(loadBytes(terrain, numbered(6, 6).bytes()), 0);
    std::string err;
    EXPECT_EQ(loadBytes(terrain, GetParam().make(), &err), 1);
    // Only a part is searched for, because the resolutions may be printed to the same stream as
    // the message.
    EXPECT_NE(err.find(GetParam().message), std::string::npos) << err;
    const int kept = GetParam().profilesKept;
    EXPECT_EQ(terrain.getCenterX(), 30.0f * (kept / 2));
    // Every kept profile holds its values; beyond them the grid ends.
    for (int i = 0; i < kept; ++i)
        EXPECT_EQ(at(terrain, i, 1), 100 * i + 1) << i;
    // A query past the last kept profile is clamped onto it. With 3 kept, profile 6 answers 201,
    // where the earlier grid would have given 501.
    if (kept > 0)
        EXPECT_EQ(at(terrain, kept + 3, 1), 100 * (kept - 1) + 1);
    else
        EXPECT_EQ(terrain.elev(0, 0), 0);
}

namespace {
// Each profile of 400 samples takes three records, so profile k starts at 1024 + k * 3072. Its
// third record holds the last 400 - 146 - 170 = 84 samples, so a cut at 84 * 6 - 2 bytes into that
// record splits the very last field.
QByteArray cut(int length) {
    return numbered(4, 400).bytes().left(length);
}
// Three real profiles follow whatever the count says. With "999999" all three are therefore read
// before the file ends in the fourth.
QByteArray withProfileCount(const char* count) {
    DemFixture dem = numbered(3, 5);
    dem.profileCount = count;
    return dem.bytes();
}
// The profile index counts from 0 here but from 1 in the message, so index 2 is reported as
// profile 3. A count beyond the file also loses the intact profiles behind it, because the reader
// cannot tell where they begin.
QByteArray withSampleCount(int profile, const char* count) {
    DemFixture dem = numbered(4, 5);
    dem.sampleCounts = QVector<QByteArray>(4);
    dem.sampleCounts[profile] = count;
    return dem.bytes();
}
} // namespace

// clang-format off
const DamagedCase damagedCases[] = {
    {"InItsHeader",               [] { return cut(700); },                                     0, "file ends in its header"},
    {"AfterItsHeader",            [] { return cut(1024); },                                    0, "file ends in profile 1 of 4"},
    {"InAProfileHeader",          [] { return cut(1024 + 3 * 1024 + 10); },                    1, "file ends in profile 2 of 4"},
    {"InTheFirstSamples",         [] { return cut(1024 + 3 * 1024 + 500); },                   1, "file ends in profile 2 of 4"},
    {"InAFurtherRecord",          [] { return cut(1024 + 3 * 3 * 1024 + 1500); },              3, "file ends in profile 4 of 4"},
    {"InTheLastField",            [] { return cut(1024 + 4 * 3 * 1024 - 1024 + 84 * 6 - 2); }, 3, "file ends in profile 4 of 4"},
    {"NegativeProfileCount",      [] { return withProfileCount("-3"); },                       0, "profile count -3 is out of range"},
    {"ProfileCountBeyondTheFile", [] { return withProfileCount("999999"); },                   3, "file ends in profile 4 of 999999"},
    {"NegativeSampleCount",       [] { return withSampleCount(2, "-5"); },                     2, "profile 3 has a sample count of -5"},
    {"SampleCountBeyondTheFile",  [] { return withSampleCount(1, "999999"); },                 1, "file ends in profile 2 of 4"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Files, TerrainDamaged, ::testing::ValuesIn(damagedCases), CaseName());

// An empty profile is not damage: load() returns 0 and the profile after it is still found in its
// place. It is also the middle one, 3 / 2 = 1, so the centre's z is 0 * 30 = 0.
TEST(TerrainLoad, ProfileWithoutSamplesIsKept) {
    DemFixture dem = numbered(3, 4);
    dem.profiles[1].clear();
    Terrain terrain;
    ASSERT_EQ(loadBytes(terrain, dem.bytes()), 0);
    EXPECT_EQ(terrain.getCenterZ(), 0);
    EXPECT_EQ(at(terrain, 2, 3), 203);
    EXPECT_EQ(at(terrain, 1, 2), 0) << "a profile without samples has no elevation";
}

// x runs across the profiles and z along the samples, both in the grid's units of 30. An expected
// NaN means that the answer must be NaN too.
struct ElevCase {
    const char* name;
    float x, z;
    float expected;
};

class TerrainElev : public ::testing::TestWithParam<ElevCase> {};

TEST_P(TerrainElev, AnswersInsideAndAroundTheGrid) {
    // 5 profiles of 6 samples, elevation 100 i + j, spacing 30.
    Terrain terrain;
    // Inside the grid the elevation is interpolated: (45, 75) is profile 1.5, sample 2.5, giving
    // 150 + 2.5 = 152.5. Near the far edges it is not: (100, 45) is profile 3.33, sample 1.5, and
    // answers 301, the value at profile 3, sample 1.
    ASSERT_EQ(loadBytes(terrain, numbered(5, 6).bytes()), 0);
    const float value = terrain.elev(GetParam().x, GetParam().z);
    // NaN needs its own branch, because a comparison with it is false and EXPECT_NEAR would fail
    // even for the right answer.
    if (std::isnan(GetParam().expected))
        EXPECT_TRUE(std::isnan(value)) << value;
    else
        EXPECT_NEAR(value, GetParam().expected, 1e-3) << GetParam().name;
}

// clang-format off
const ElevCase elevCases[] = {
    {"CornerOfTheFirstCell", 0,      0,      0},
    {"InteriorCorner",       60,     90,     203},
    {"MiddleOfACell",        45,     75,     152.5f},
    {"AlongAProfile",        30,     45,     101.5f},
    {"AcrossProfiles",       75,     30,     251},
    {"LeftOfTheGrid",        -50,    60,     2},
    {"BeforeTheFirstSample", 60,     -10,    200},
    {"BeyondTheLastProfile", 1000,   60,     402},
    {"BeyondTheLastSample",  60,     1000,   205},
    {"FarCorner",            1e30f,  1e30f,  405},
    {"NearCorner",           -1e30f, -1e30f, 0},
    // The last two bands of profiles and of samples answer with their cell corner.
    {"LastTwoProfileBands",  100,    45,     301},
    {"LastTwoSampleBands",   45,     125,    104},
    {"NotANumber",           NAN,    0,      NAN},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Positions, TerrainElev, ::testing::ValuesIn(elevCases), CaseName());

TEST(TerrainQueries, EmptyTerrainAnswersZero) {
    Terrain terrain;
    EXPECT_EQ(terrain.elev(10, 10), 0);
    EXPECT_EQ(terrain.getCenterX(), 0);
    EXPECT_EQ(terrain.getCenterZ(), 0);
    float n[3];
    terrain.normalVec(0, 0, n);
    EXPECT_EQ(n[1], 1);
}

TEST(TerrainQueries, SlopeIsRisePerDistance) {
    Terrain terrain;
    ASSERT_EQ(loadBytes(terrain, numbered(5, 6).bytes()), 0);
    // From (30, 30) to (60, 30): 101 to 201 over 30.
    EXPECT_NEAR(terrain.slope(30, 30, 60, 30), 100.0f / 30, 1e-5);
    EXPECT_NEAR(terrain.slope(60, 30, 30, 30), -100.0f / 30, 1e-5);
    // Both points are the same, so rise and distance are both 0 and the quotient is not a finite
    // number. Callers have to keep the points apart or test the result.
    EXPECT_FALSE(std::isfinite(terrain.slope(30, 30, 30, 30)));
}

TEST(TerrainQueries, NormalFromCentralDifferences) {
    DemFixture dem = DemFixture::flat(3, 3, 0);
    dem.profiles[0][1] = 10; // x - 1
    dem.profiles[2][1] = 4;  // x + 1
    dem.profiles[1][2] = 8;  // z + 1
    dem.profiles[1][0] = 2;  // z - 1
    Terrain terrain;
    ASSERT_EQ(loadBytes(terrain, dem.bytes()), 0);
    // Along x the height before the point minus the one after it counts, 10 - 4, but along z the
    // one after minus the one before, 8 - 2. Both give 15 * 6 = 90, so the length is about 909 and
    // the normal about (0.099, 0.990, 0.099).
    const float nx = 15 * 6, ny = 900, nz = 15 * 6;
    const float length = std::sqrt(nx * nx + ny * ny + nz * nz);
    float n[3];
    terrain.normalVec(1, 1, n);
    EXPECT_FLOAT_EQ(n[0], nx / length);
    EXPECT_FLOAT_EQ(n[1], ny / length);
    EXPECT_FLOAT_EQ(n[2], nz / length);
    float x, y, z;
    // The overload with three references must agree exactly with the array form, so no tolerance
    // is allowed.
    terrain.normalVec(1, 1, x, y, z);
    EXPECT_EQ(x, n[0]);
    EXPECT_EQ(y, n[1]);
    EXPECT_EQ(z, n[2]);
}

TEST(TerrainQueries, NormalAtTheEdgeOrOutsideStaysInTheGrid) {
    DemFixture dem = DemFixture::flat(3, 3, 0);
    dem.profiles[1][0] = 30;
    Terrain terrain;
    ASSERT_EQ(loadBytes(terrain, dem.bytes()), 0);
    float n[3];
    // Profile 0 has no profile before it: that side counts as level.
    terrain.normalVec(0, 0, n);
    // The missing side takes the point's own height, 0, so nx = 15 * (0 - 30) = -450 and the
    // normal leans away from the higher profile.
    EXPECT_LT(n[0], 0) << "profile 1 is higher";
    EXPECT_GT(n[1], 0);
    for (auto point : {std::make_pair(-1, 0), std::make_pair(3, 0), std::make_pair(0, 3),
                       std::make_pair(0, -1)}) {
        // Each point lies one step outside a different edge of the 3 by 3 grid. The answer is the
        // upright normal, not a read beyond the stored samples.
        terrain.normalVec(point.first, point.second, n);
        EXPECT_EQ(n[0], 0);
        EXPECT_EQ(n[1], 1);
        EXPECT_EQ(n[2], 0);
    }
}

TEST(TerrainQueries, CentreOfTheMiddleProfile) {
    DemFixture dem = numbered(5, 7);
    // Only the middle profile is shortened. If the centre used another profile's seven samples, z
    // would be 7 / 2 * 30 = 90 instead of 60.
    dem.profiles[2].resize(4);
    Terrain terrain;
    ASSERT_EQ(loadBytes(terrain, dem.bytes()), 0);
    EXPECT_EQ(terrain.getCenterX(), 60);
    EXPECT_EQ(terrain.getCenterZ(), 60) << "half of profile 2's four samples";
}

TEST(TerrainTexture, FlatGridSizedAfterTheImage) {
    StageDir stage;
    ASSERT_TRUE(stage.writeImage("ground.png", 95, 61, Qt::red));
    Terrain terrain;
    // A sloping grid is loaded first to show that the texture's flat grid replaces it: the old one
    // would answer 808 at (300, 300).
    ASSERT_EQ(loadBytes(terrain, numbered(9, 9).bytes()), 0);
    StreamCapture out(1);
    EXPECT_EQ(terrain.loadTexture("ground.png"), 0);
    EXPECT_EQ(out.text(), "image.width() = 95, image.height() = 61\n"
                          "textureImage.width() = 95, textureImage.height() = 61\n");
    // Two profiles (61 / 30) of three samples (95 / 30), all at 0, spacing 30.
    EXPECT_EQ(terrain.getCenterX(), 30);
    EXPECT_EQ(terrain.getCenterZ(), 30);
    EXPECT_EQ(terrain.elev(30, 60), 0);
    EXPECT_EQ(terrain.elev(300, 300), 0);
}

TEST(TerrainTexture, MissingImageGivesAnEmptyGrid) {
    StageDir stage;
    Terrain terrain;
    StreamCapture out(1);
    // A missing image is not reported through the result, which is 0 as for a good one; only the
    // printed sizes of 0 show it.
    EXPECT_EQ(terrain.loadTexture("nosuch.png"), 0);
    EXPECT_EQ(out.text(), "image.width() = 0, image.height() = 0\n"
                          "textureImage.width() = 0, textureImage.height() = 0\n");
    EXPECT_EQ(terrain.getCenterZ(), 0);
}

struct PlanCase {
    const char* name;
    QVector<int> lengths;
    QVector<TerrainStrip> strips;
};

// GoogleTest finds this overload by the argument's type, so it has to stay in the namespace of
// TerrainStrip. Failed comparisons then print the strips readably.
void PrintTo(const TerrainStrip& s, std::ostream* os) {
    *os << "(" << s.profile << "->" << s.neighbour << ", " << s.first << ".." << s.last << ")";
}

class TerrainPlan : public ::testing::TestWithParam<PlanCase> {};

TEST_P(TerrainPlan, StripsFromBothEndsTowardsTheMiddle) {
    const QVector<int>& lengths = GetParam().lengths;
    // No elevations are passed, so only the lengths shape the plan. With seven profiles the order
    // is 1->2, 5->4, 2->3, 4->3, and the outermost profiles head no strip. Eight samples give 1..5
    // from the low end and 6..2 from the high end. A shorter neighbour narrows the range: beside
    // five samples it becomes 1..3 and 3..2.
    const QVector<TerrainStrip> plan = terrainStripPlan(lengths.size(), lengths.constData());
    EXPECT_EQ(std::vector<TerrainStrip>(plan.begin(), plan.end()),
              std::vector<TerrainStrip>(GetParam().strips.begin(), GetParam().strips.end()));
}

// clang-format off
const PlanCase planCases[] = {
    {"NoProfile",          {},                    {}},
    {"OneProfile",         {8},                   {}},
    {"TwoProfiles",        {8, 8},                {}},
    {"ThreeProfiles",      {8, 8, 8},             {}},
    {"FourProfiles",       {8, 8, 8, 8},          {{1, 2, 1, 5}}},
    {"FiveProfiles",       {8, 8, 8, 8, 8},       {{1, 2, 1, 5}, {3, 2, 6, 2}}},
    {"SixProfiles",        {8, 8, 8, 8, 8, 8},    {{1, 2, 1, 5}, {4, 3, 6, 2}, {2, 3, 1, 5}}},
    {"SevenProfiles",      {8, 8, 8, 8, 8, 8, 8}, {{1, 2, 1, 5}, {5, 4, 6, 2}, {2, 3, 1, 5}, {4, 3, 6, 2}}},
    {"ShortMiddleProfile", {8, 8, 5, 8, 8},       {{1, 2, 1, 3}, {3, 2, 3, 2}}},
    {"ShortOuterProfile",  {3, 8, 8, 8, 8},       {{1, 2, 1, 1}, {3, 2, 6, 2}}},
    {"TooShortToDraw",     {8, 3, 8, 8},          {}},
    {"ThreeSamples",       {3, 3, 3, 3, 3},       {}},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Grids, TerrainPlan, ::testing::ValuesIn(planCases), CaseName());

TEST(TerrainPlan, StripsAreCutAtVoids) {
    // 5 profiles of 10 samples; a void at sample 2 of profile 1 and at sample 5 of profile 2.
    const float v = std::nanf("");
    std::vector<std::vector<float>> grid(5, std::vector<float>(10, 1));
    grid[1][2] = v, grid[2][5] = v;
    // These pointers refer to the vectors inside grid, so grid must not be resized or destroyed
    // before the plan has been made.
    std::vector<const float*> rows;
    for (const auto& profile : grid)
        rows.push_back(profile.data());
    const int lengths[] = {10, 10, 10, 10, 10};
    const QVector<TerrainStrip> plan = terrainStripPlan(5, lengths, rows.data());
    // Without voids: {1, 2, 1, 7} and {3, 2, 8, 2}. Pieces of one sample are dropped.
    const QVector<TerrainStrip> expected = {{1, 2, 3, 4}, {1, 2, 6, 7}, {3, 2, 8, 6}, {3, 2, 4, 2}};
    // A void in either profile of a pair cuts the strip. In 1->2 samples 2 and 5 drop out of 1..7,
    // leaving 1, 3..4 and 6..7, and the lone 1 is discarded. In 3->2 only sample 5 counts, so 8..2
    // becomes 8..6 and 4..2, still running downwards.
    EXPECT_EQ(plan, expected);
    EXPECT_EQ(terrainStripPlan(5, lengths), (QVector<TerrainStrip>{{1, 2, 1, 7}, {3, 2, 8, 2}}));
}
