// Tests of the DIS modules on their own: the PDU decoder, the type mapping, the geodesy,
// dead reckoning, the entity table and the scene document.
#include <GeographicLib/Geocentric.hpp>
#include <GeographicLib/LocalCartesian.hpp>
#include <QtEndian>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

#include "casename.h"
#include "dis/deadreckoning.h"
#include "dis/entitydocument.h"
#include "dis/entitytable.h"
#include "dis/geodesy.h"
#include "dis/pduparser.h"
#include "dis/typemapping.h"

namespace {

// Radians in one degree: multiply degrees by it before handing an angle to the DIS code, which
// works in radians.
const double degree = M_PI / 180;

// An Entity State PDU of version 6 as open-dis encodes it: entity 1:2:3, type
// 1.1.225.1.0.0.0, at 54.3 N 10.1 E on the ellipsoid, heading 30, marking "PB-1".
QByteArray openDisPdu() {
    // The size is 144 bytes (0x0090 at offset 8) with no articulation records (offset 19 is zero).
    // The tests below patch this PDU by byte offset, so a change of its layout or length would
    // break them. The marking starts at offset 129, after its character set byte, and is padded
    // with zeros.
    return QByteArray::fromHex(
        "0601010100000000009000000001000200030000010100e10100000000000000000000000000000000"
        "00000000000000414c048bb2f829024123f67ffb255cf44153ab7322951e5e402cca15bf07a107c032"
        "fca000000000010000000000000000000000000000000000000000000000000000000000000000000000"
        "000000000150422d310000000000000000000000");
}

// DIS fields are big-endian whatever the host is. The offset is not checked, so the caller must
// make sure that at + 2 bytes lie inside the array.
void put16(QByteArray* b, int at, quint16 v) {
    qToBigEndian(v, reinterpret_cast<uchar*>(b->data() + at));
}
void put32(QByteArray* b, int at, quint32 v) {
    qToBigEndian(v, reinterpret_cast<uchar*>(b->data() + at));
}
// The float's bits are copied into an integer, because the byte order has to be turned on the bit
// pattern and not on the numeric value. This also carries NaN and infinity through unchanged for
// the malformed cases.
void putFloat(QByteArray* b, int at, float v) {
    quint32 bits;
    std::memcpy(&bits, &v, 4);
    put32(b, at, bits);
}
void putDouble(QByteArray* b, int at, double v) {
    quint64 bits;
    std::memcpy(&bits, &v, 8);
    qToBigEndian(bits, reinterpret_cast<uchar*>(b->data() + at));
}

TEST(DisDecoder, ReadsTheFieldsOfAnOpenDisEntityStatePdu) {
    const DisDatagram d = parseDisDatagram(openDisPdu());
    // An assertion and not an expectation: the state is worth reading only when the decoder took
    // the datagram as an Entity State, and the detail then says why it did not.
    ASSERT_EQ(d.kind, DisDatagram::EntityState) << qPrintable(d.detail);
    const DisEntityState& s = d.state;
    EXPECT_EQ(s.version, 6);
    EXPECT_EQ(s.exercise, 1);
    EXPECT_EQ(s.site, 1);
    EXPECT_EQ(s.application, 2);
    EXPECT_EQ(s.entity, 3);
    EXPECT_EQ(s.type.dotted(), QStringLiteral("1.1.225.1.0.0.0"));
    EXPECT_EQ(s.marking, QByteArray("PB-1"));
    EXPECT_EQ(s.algorithm, 1);
    EXPECT_FALSE(s.deactivated());
    double x, y, z;
    // The expected location is computed here from latitude and longitude, so it checks the
    // position bytes independently of the decoder. The tolerance is one centimetre.
    GeographicLib::Geocentric::WGS84().Forward(54.3, 10.1, 0, x, y, z);
    EXPECT_NEAR(s.location[0], x, 0.01);
    EXPECT_NEAR(s.location[1], y, 0.01);
    EXPECT_NEAR(s.location[2], z, 0.01);
    // The PDU's Euler angles are relative to the earth-centred axes, so heading, pitch and roll
    // can be found only together with the location, which fixes where north and down are.
    const DisAttitude a = DisPlacement::attitude(s.location, s.psi, s.theta, s.phi);
    EXPECT_NEAR(a.heading, 30, 0.01);
    EXPECT_NEAR(a.pitch, 0, 0.01);
    EXPECT_NEAR(a.roll, 0, 0.01);
}

TEST(DisDecoder, CountsOtherPduTypesWithoutReadingThem) {
    QByteArray fire = QByteArray(96, '\0');
    fire[0] = 6;
    fire[1] = 1;
    fire[2] = 2; // Fire
    // Family 2 would be refused in an Entity State PDU, as the case WrongFamily shows for 5, but
    // here it must not matter: the type alone makes the datagram OtherType.
    fire[3] = 2;
    // The length field matches the real size, so that a length mismatch cannot decide the outcome.
    put16(&fire, 8, 96);
    const DisDatagram d = parseDisDatagram(fire);
    EXPECT_EQ(d.kind, DisDatagram::OtherType);
    EXPECT_EQ(d.pduType, 2);
}

TEST(DisDecoder, ReadsVersionSevenAndArticulationParameters) {
    QByteArray pdu = openDisPdu();
    pdu[0] = 7;
    // The count of articulation records is the byte at offset 19. Two records of 16 bytes make the
    // 32 bytes appended below, and the PDU grows from 144 to 176 bytes.
    pdu[19] = 2;
    pdu += QByteArray(32, '\x01');
    // The length must be written after the records are appended, or it would still say 144 and the
    // datagram would be refused.
    put16(&pdu, 8, quint16(pdu.size()));
    const DisDatagram d = parseDisDatagram(pdu);
    ASSERT_EQ(d.kind, DisDatagram::EntityState) << qPrintable(d.detail);
    EXPECT_EQ(d.state.version, 7);
    EXPECT_EQ(d.state.articulations, 2);
}

TEST(DisDecoder, TheDeactivatedBitIsAppearanceBit23) {
    QByteArray pdu = openDisPdu();
    // The appearance is the 32-bit word at offset 84, and bit 23 counts from the least significant
    // end, so the word is 0x00800000.
    put32(&pdu, 84, 1u << 23);
    EXPECT_TRUE(parseDisDatagram(pdu).state.deactivated());
    // With the other 31 bits set and only bit 23 clear, the entity must still be active: a test
    // for a non-zero appearance or for a neighbouring bit would fail here.
    put32(&pdu, 84, ~(1u << 23));
    EXPECT_FALSE(parseDisDatagram(pdu).state.deactivated());
}

struct Malformed {
    // Ends up in the name of the test, where GoogleTest accepts only letters, digits and
    // underscores, and must be unique within the table.
    const char* name;
    // Damages a good PDU in place. A plain function pointer is enough, because the lambdas in the
    // table capture nothing.
    void (*spoil)(QByteArray*);
    DisRefusal reason;
};

// Makes the length field agree with the array's size after a cut or an addition, so that the
// decoder gets past the length check to the fault under test. Cut to 143 bytes with the length set
// to 143, the PDU is TooShort; cut to 143 with the length still 144, it is a LengthMismatch. The
// array must hold at least 10 bytes.
void setLength(QByteArray* b) {
    put16(b, 8, quint16(b->size()));
}

// clang-format off
const Malformed malformed[] = {
    {"Empty", [](QByteArray* b) { b->clear(); }, DisRefusal::TooShort},
    {"ShorterThanAHeader", [](QByteArray* b) { b->truncate(11); }, DisRefusal::TooShort},
    {"HeaderOnly", [](QByteArray* b) { b->truncate(12); setLength(b); }, DisRefusal::TooShort},
    {"CutEntityState", [](QByteArray* b) { b->truncate(143); setLength(b); }, DisRefusal::TooShort},
    {"LengthSaysMore", [](QByteArray* b) { put16(b, 8, 145); }, DisRefusal::LengthMismatch},
    {"LengthSaysLess", [](QByteArray* b) { put16(b, 8, 100); }, DisRefusal::LengthMismatch},
    {"TruncatedInTransit", [](QByteArray* b) { b->chop(1); }, DisRefusal::LengthMismatch},
    {"VersionFive", [](QByteArray* b) { (*b)[0] = 5; }, DisRefusal::UnknownVersion},
    {"VersionZero", [](QByteArray* b) { (*b)[0] = 0; }, DisRefusal::UnknownVersion},
    {"WrongFamily", [](QByteArray* b) { (*b)[3] = 5; }, DisRefusal::WrongFamily},
    {"ArticulationsPastTheEnd", [](QByteArray* b) { (*b)[19] = 1; }, DisRefusal::ArticulationsPast},
    {"ManyArticulationsPastTheEnd", [](QByteArray* b) { (*b)[19] = char(255); *b += QByteArray(16, 0); setLength(b); }, DisRefusal::ArticulationsPast},
    {"BytesAfterTheArticulations", [](QByteArray* b) { *b += QByteArray(8, 0); setLength(b); }, DisRefusal::BytesLeftOver},
    {"LocationNotANumber", [](QByteArray* b) { putDouble(b, 56, std::nan("")); }, DisRefusal::NotFinite},
    {"LocationInfinite", [](QByteArray* b) { putDouble(b, 48, INFINITY); }, DisRefusal::NotFinite},
    {"VelocityNotANumber", [](QByteArray* b) { putFloat(b, 40, std::nanf("")); }, DisRefusal::NotFinite},
    {"OrientationInfinite", [](QByteArray* b) { putFloat(b, 76, -INFINITY); }, DisRefusal::NotFinite},
    {"AngularVelocityNotANumber", [](QByteArray* b) { putFloat(b, 124, std::nanf("")); }, DisRefusal::NotFinite},
    {"FarFromTheEarth", [](QByteArray* b) { putDouble(b, 48, 2e8); }, DisRefusal::OffEarth},
    {"DeadReckoningTen", [](QByteArray* b) { (*b)[88] = 10; }, DisRefusal::UnknownAlgorithm},
    {"SiteZero", [](QByteArray* b) { put16(b, 12, 0); }, DisRefusal::NotOneEntity},
    {"AllEntities", [](QByteArray* b) { put16(b, 16, 0xffff); }, DisRefusal::NotOneEntity},
    {"MarkingWithAControlCharacter", [](QByteArray* b) { (*b)[130] = '\n'; }, DisRefusal::MarkingControl},
    {"MarkingWithANulInside", [](QByteArray* b) { (*b)[130] = '\0'; }, DisRefusal::MarkingControl},
};
// clang-format on

class DisMalformed : public ::testing::TestWithParam<Malformed> {};

// Each case starts from a fresh good PDU and spoils it in one respect, so the reason reported can
// only come from that change. The expected reason also pins which check answers: a count of 255
// records with 16 bytes present must be ArticulationsPast, which needs the count byte read as
// unsigned. A zero byte in the marking is refused only when text follows it; the good PDU itself
// ends its marking with zeros.
TEST_P(DisMalformed, IsRefusedForItsReason) {
    QByteArray pdu = openDisPdu();
    GetParam().spoil(&pdu);
    const DisDatagram d = parseDisDatagram(pdu);
    ASSERT_EQ(d.kind, DisDatagram::Refused);
    EXPECT_EQ(int(d.reason), int(GetParam().reason))
        << qPrintable(disRefusalName(d.reason) + ": " + d.detail);
    // A refusal has to come with text that explains it, not with the reason code alone.
    EXPECT_FALSE(d.detail.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Datagrams, DisMalformed, ::testing::ValuesIn(malformed), CaseName());

TEST(DisDecoder, EveryPrefixOfAGoodPduIsRefused) {
    const QByteArray pdu = openDisPdu();
    // The lengths run from 0 to 143 while the length field, once present, still says 144. This
    // covers cuts in the middle of a field, which the table above does not try.
    for (int n = 0; n < pdu.size(); ++n)
        EXPECT_EQ(parseDisDatagram(pdu.left(n)).kind, DisDatagram::Refused) << n;
}

// Builds a type from its seven numbers in dotted order. Fewer than seven would read past the end
// of the vector, and a number too large for its field is cut to the field's width without a
// message.
DisEntityType typeOf(std::initializer_list<int> numbers) {
    const std::vector<int> n(numbers);
    DisEntityType t;
    t.kind = quint8(n[0]);
    t.domain = quint8(n[1]);
    t.country = quint16(n[2]);
    t.category = quint8(n[3]);
    t.subcategory = quint8(n[4]);
    t.specific = quint8(n[5]);
    t.extra = quint8(n[6]);
    return t;
}

// The rules are deliberately not sorted by length: "1.3" stands before "1.3.225", so a search that
// took the first match would give cargo_ship where ferry is expected.
const char* const harbourMapping = R"({"types": [
    {"dis": "1.3.225.1.0.0.0", "object_type": "patrol_boat", "scale": [2, 1, 6]},
    {"dis": "1.3", "object_type": "cargo_ship"},
    {"dis": "1.3.225", "object_type": "ferry"},
    {"dis": "1.1.225.1", "object_type": "truck"}],
  "default": "buoy"})";

// Zeros in a rule are ordinary numbers and not wildcards. The rule 1.3.225.1.0.0.0 does not match
// 1.3.225.1.0.0.1, which falls back to the three-number prefix 1.3.225 and becomes a ferry.
TEST(DisTypeMapping, TheLongestMatchingPrefixWinsThenTheDefault) {
    DisTypeMapping mapping;
    QString error;
    ASSERT_TRUE(mapping.parse(harbourMapping, "harbour.json", &error)) << qPrintable(error);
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
        // The search returns null when nothing matches, so the pointer is checked before it is
        // used. With a default in the mapping it must not be null.
        ASSERT_NE(rule, nullptr) << qPrintable(c.type.dotted());
        EXPECT_EQ(rule->objectType, QString(c.objectType)) << qPrintable(c.type.dotted());
    }
    const DisTypeRule* boat = mapping.find(typeOf({1, 3, 225, 1, 0, 0, 0}));
    EXPECT_TRUE(boat->hasScale);
    EXPECT_EQ(boat->scale[2], 6.0f);
    // This type matches only the prefix "1.3", whose rule gives no scale, so the flag has to be
    // false and not carried over from another rule.
    EXPECT_FALSE(mapping.find(typeOf({1, 3, 0, 0, 0, 0, 0}))->hasScale);
}

TEST(DisTypeMapping, WithoutADefaultAnUnmatchedTypeIsNotShown) {
    DisTypeMapping mapping;
    QString error;
    ASSERT_TRUE(
        mapping.parse(R"({"types": [{"dis": "1.3", "object_type": "boat"}]})", "m.json", &error));
    // Null is the answer for a type without a rule, and the caller has to handle it. The scene
    // document below turns it into a hidden entity.
    EXPECT_EQ(mapping.find(typeOf({1, 2, 225, 1, 0, 0, 0})), nullptr);
    EXPECT_NE(mapping.find(typeOf({1, 3, 0, 0, 0, 0, 0})), nullptr);
}

struct BadMapping {
    const char* name;
    const char* json;
    // A piece of the expected message. Rules and the parts of a type are counted from one: "1.x"
    // fails at part 2, and an empty prefix fails at part 1, since splitting empty text still gives
    // one empty part.
    const char* says;
};

// clang-format off
const BadMapping badMappings[] = {
    {"NotJson", "{\"types\": [", "not JSON"},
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
    // A good mapping is loaded first, so that the refused one has something to spoil. A parse that
    // cleared the old rules before checking the new ones would be caught at the end of this test.
    ASSERT_TRUE(mapping.parse(R"({"default": "kept"})", "first.json", &error));
    EXPECT_FALSE(mapping.parse(GetParam().json, "types.json", &error));
    EXPECT_TRUE(error.startsWith("DIS type mapping types.json: ")) << qPrintable(error);
    EXPECT_TRUE(error.contains(GetParam().says)) << qPrintable(error);
    // Nothing of the refused file is taken.
    ASSERT_NE(mapping.find(typeOf({1, 2, 3, 4, 5, 6, 7})), nullptr);
    // The type is chosen to begin with 1.2: in the case Twice the first rule for "1.2" is valid,
    // and if it had been kept, this search would return "a" instead of the default "kept".
    EXPECT_EQ(mapping.find(typeOf({1, 2, 3, 4, 5, 6, 7}))->objectType, QString("kept"));
}

INSTANTIATE_TEST_SUITE_P(Files, DisBadMapping, ::testing::ValuesIn(badMappings), CaseName());

// Turns latitude and longitude in degrees and height in metres above the WGS84 ellipsoid into
// earth-centred coordinates in metres, the form in which DIS sends locations.
void ecefOf(double lat, double lon, double h, double out[3]) {
    GeographicLib::Geocentric::WGS84().Forward(lat, lon, h, out[0], out[1], out[2]);
}

// The scene has x to the east, y up and z to the south, so north changes sign. That keeps the axes
// right-handed.
TEST(DisGeodesy, TheLocalFrameIsEastUpSouthAsGeographicLibSays) {
    const GeographicLib::LocalCartesian reference(54.3, 10.1, 20.0);
    const DisPlacement placement = DisPlacement::local(54.3, 10.1, 20.0, 1.0);
    const DisPlacement scaled = DisPlacement::local(54.3, 10.1, 20.0, 0.01);
    // The first point is the origin itself. The last is about 30 km away, where the earth has
    // curved roughly 70 m below the tangent plane, so taking the difference in height as "up"
    // would fail by far more than the tolerance.
    const double points[][3] = {{54.3, 10.1, 20},
                                {54.31, 10.1, 0},
                                {54.3, 10.13, 150},
                                {54.25, 10.02, -5.5},
                                {54.5, 10.4, 1200.0}};
    for (const auto& p : points) {
        double ecef[3], scene[3], small[3], east, north, up;
        ecefOf(p[0], p[1], p[2], ecef);
        reference.Forward(p[0], p[1], p[2], east, north, up);
        ASSERT_TRUE(placement.place(ecef, scene));
        EXPECT_NEAR(scene[0], east, 0.001);
        EXPECT_NEAR(scene[1], up, 0.001);
        EXPECT_NEAR(scene[2], -north, 0.001);
        ASSERT_TRUE(scaled.place(ecef, small));
        // The tolerance shrinks with the scale: one millimetre times 0.01. Height is scaled too
        // but is not compared here.
        EXPECT_NEAR(small[0], east * 0.01, 0.00001);
        EXPECT_NEAR(small[2], -north * 0.01, 0.00001);
    }
}

TEST(DisGeodesy, EarthstageTileIsLatitudeAndLongitudeTimes120AndKilometresUp) {
    const DisPlacement tile = DisPlacement::earthTile();
    double ecef[3], scene[3];
    ecefOf(10, 20, 500, ecef);
    ASSERT_TRUE(tile.place(ecef, scene));
    // 20 degrees east times 120 is 2400.
    EXPECT_NEAR(scene[0], 2400, 1e-6);
    EXPECT_NEAR(scene[1], 0.5, 1e-6);
    // Latitude is counted from 50 N, so z is (10 - 50) * 120 = -4800 and grows towards the north,
    // unlike in the local frame.
    EXPECT_NEAR(scene[2], -4800, 1e-6);
    // 50 N, 0 E is the origin of the tile and lies on its edge. It must still be accepted,
    // although the conversion through earth-centred coordinates may bring the angles back with a
    // rounding error.
    ecefOf(50, 0, 0, ecef);
    ASSERT_TRUE(tile.place(ecef, scene));
    EXPECT_NEAR(scene[0], 0, 1e-6);
    EXPECT_NEAR(scene[2], 0, 1e-6);
    // One point beyond each of the four sides. The first pair names its type because the element
    // type of the list cannot be deduced from bare braces.
    for (const auto& off : {std::pair<double, double>{51, 10}, {-1, 10}, {10, 91}, {10, -0.5}}) {
        ecefOf(off.first, off.second, 0, ecef);
        EXPECT_FALSE(tile.place(ecef, scene)) << off.first << " " << off.second;
    }
}

struct Attitude {
    const char* name;
    double lat, lon;
    // The rotations about z, y and x that lead from the earth-centred axes to the body axes, as an
    // Entity State PDU carries them.
    double psi, theta, phi; // degrees
    // Expected values in degrees: heading clockwise from north, pitch positive with the nose up,
    // roll positive to the right.
    double heading, pitch, roll;
};

// At 0 N 0 E north is +z of the earth-centred frame, east +y and down -x.
// clang-format off
const Attitude attitudes[] = {
    {"NorthLevel", 0, 0, 0, -90, 0, 0, 0, 0},
    {"EastLevel", 0, 0, 90, 0, -90, 90, 0, 0},
    {"WestLevel", 0, 0, -90, 0, 90, 270, 0, 0},
    {"NorthPitchedDown", 0, 0, 180, -45, 180, 0, -45, 0},
    {"EastRolledRight", 0, 0, 90, 0, -60, 90, 0, 30},
    {"EastPitchedUp", 0, 0, 70, 0, -90, 90, 20, 0},
    {"NorthPoleFacingGreenwichAway", 90, 0, 180, 0, 180, 0, 0, 0},
};
// clang-format on

class DisAttitudes : public ::testing::TestWithParam<Attitude> {};

// Take EastPitchedUp: psi = 70 points the nose along (cos 70, sin 70, 0), which at 0 N 0 E is 20
// degrees above due east, so heading 90 and pitch 20. In NorthLevel theta is -90, where psi and
// phi turn about the same line; the result must hold there as well.
TEST_P(DisAttitudes, EulerAnglesBecomeHeadingPitchAndRoll) {
    const Attitude& c = GetParam();
    double ecef[3];
    ecefOf(c.lat, c.lon, 0, ecef);
    const DisAttitude a =
        DisPlacement::attitude(ecef, c.psi * degree, c.theta * degree, c.phi * degree);
    // The difference is wrapped to the range from -180 to 180, since a heading of 359.999 is as
    // good an answer as 0.001 when north is expected.
    EXPECT_NEAR(std::remainder(a.heading - c.heading, 360), 0, 0.01) << a.heading;
    EXPECT_NEAR(a.pitch, c.pitch, 0.01);
    EXPECT_NEAR(a.roll, c.roll, 0.01);
}

INSTANTIATE_TEST_SUITE_P(Cases, DisAttitudes, ::testing::ValuesIn(attitudes), CaseName());

// The angles come back unchanged only because theta lies within a quarter turn and psi and phi
// within half a turn of zero. Outside those ranges the same matrix would yield a different,
// equivalent set.
TEST(DisGeodesy, EulerAnglesGoBackFromTheirMatrix) {
    double r[9], psi, theta, phi;
    disBodyToEarth(0.3, -0.7, 2.1, r);
    disEulerOf(r, &psi, &theta, &phi);
    EXPECT_NEAR(psi, 0.3, 1e-12);
    EXPECT_NEAR(theta, -0.7, 1e-12);
    EXPECT_NEAR(phi, 2.1, 1e-12);
}

// An entity at 0 N 0 E heading east, level: body x = earth y, body y = -z (south), body
// z = -x (down).
DisEntityState eastbound(quint8 algorithm) {
    // Fields not set here keep the defaults of the state. The tests below set single components of
    // velocity and acceleration and count on the others being zero.
    DisEntityState s;
    s.site = s.application = s.entity = 1;
    s.algorithm = algorithm;
    ecefOf(0, 0, 0, s.location);
    // The PDU carries the angles as floats, so they are rounded here too, and results computed
    // from them are compared with wider tolerances.
    s.psi = float(90 * degree);
    s.theta = 0;
    s.phi = float(-90 * degree);
    return s;
}

TEST(DisDeadReckoning, StaticStaysAndWorldFormsArePolynomials) {
    DisEntityState s = eastbound(1);
    s.velocity[1] = 10;
    s.acceleration[2] = 2;
    const DisReckoned still = deadReckon(s, 5);
    // Compared exactly: the static form must ignore the velocity of 10 and not merely move little.
    EXPECT_EQ(still.location[1], s.location[1]);
    s.algorithm = 2; // FPW
    EXPECT_NEAR(deadReckon(s, 5).location[1] - s.location[1], 50, 1e-9);
    // The acceleration along z is set but this form uses velocity only, so z must not change.
    EXPECT_NEAR(deadReckon(s, 5).location[2] - s.location[2], 0, 1e-9);
    s.algorithm = 5; // FVW
    // Half of 2 times 5 squared is 25. The turning form 4 must give the same, because rotation
    // does not bend a path reckoned in world axes.
    EXPECT_NEAR(deadReckon(s, 5).location[2] - s.location[2], 25, 1e-9);
    s.algorithm = 4; // RVW
    EXPECT_NEAR(deadReckon(s, 5).location[2] - s.location[2], 25, 1e-9);
    EXPECT_NEAR(deadReckon(s, 0).location[1], s.location[1], 0);
}

TEST(DisDeadReckoning, RotatingFormsTurnTheOrientationFixedFormsDoNot) {
    DisEntityState s = eastbound(3);
    // Body z points down, so a positive rate about it turns to the right. After 5 seconds that is
    // 45 degrees, and the heading goes from 90 to 135.
    s.angularVelocity[2] = float(9 * degree); // yaw right, 9 degrees a second
    const DisReckoned r = deadReckon(s, 5);
    const DisAttitude turned = DisPlacement::attitude(r.location, r.psi, r.theta, r.phi);
    EXPECT_NEAR(turned.heading, 135, 0.001);
    EXPECT_NEAR(turned.pitch, 0, 0.001);
    EXPECT_NEAR(turned.roll, 0, 0.001);
    // The angular velocity stays set, so the unchanged heading shows that the fixed form ignores
    // it.
    s.algorithm = 2;
    const DisReckoned fixed = deadReckon(s, 5);
    EXPECT_NEAR(DisPlacement::attitude(fixed.location, fixed.psi, fixed.theta, fixed.phi).heading,
                90, 0.001);
    s.algorithm = 8;
    const DisReckoned body = deadReckon(s, 5);
    EXPECT_NEAR(DisPlacement::attitude(body.location, body.psi, body.theta, body.phi).heading, 135,
                0.001);
}

TEST(DisDeadReckoning, BodyFormsFollowTheArcOfTheTurn) {
    DisEntityState s = eastbound(7); // RPB
    // Velocity is given in earth axes even for the body forms: index 1 is earth y, which is east
    // here, whereas body y would be south.
    s.velocity[1] = 10;              // east, 10 m/s
    const double w = 18 * degree;
    s.angularVelocity[2] = float(w);
    const double t = 5; // a quarter turn: from east to south
    const DisReckoned r = deadReckon(s, t);
    // Radius v / w; after a quarter turn right: east by the radius, south by the radius.
    const double radius = 10 / double(float(w));
    EXPECT_NEAR(r.location[1] - s.location[1], radius, 1e-4);  // east (float angles)
    EXPECT_NEAR(r.location[2] - s.location[2], -radius, 1e-4); // south is -z here
    // Without a turn the body forms are the world forms.
    s.angularVelocity[2] = 0;
    for (quint8 algorithm : {6, 7}) {
        s.algorithm = algorithm;
        EXPECT_NEAR(deadReckon(s, t).location[1] - s.location[1], 50, 1e-6);
    }
    // Acceleration in body axes: forward is east.
    s.algorithm = 9;
    // The velocity is cleared so that the 25 m below come from the acceleration alone.
    s.velocity[1] = 0;
    s.acceleration[0] = 2;
    EXPECT_NEAR(deadReckon(s, t).location[1] - s.location[1], 25, 1e-6);
}

TEST(DisEntityTable, AddsReplacesRemovesAndTimesOut) {
    // Room for two entities, so the third one is turned away.
    DisEntityTable table(2);
    DisEntityState a = eastbound(1), b = eastbound(1), c = eastbound(1);
    b.entity = 2;
    c.entity = 3;
    EXPECT_EQ(table.apply(a, 0), DisEntityTable::Added);
    EXPECT_EQ(table.apply(b, 100), DisEntityTable::Added);
    EXPECT_EQ(table.apply(c, 100), DisEntityTable::Full);
    EXPECT_EQ(table.turnedAway(), 1);
    a.force = 2;
    // A full table still takes news of an entity it already holds. This also renews the time at
    // which the entity was last heard.
    EXPECT_EQ(table.apply(a, 500), DisEntityTable::Updated);
    EXPECT_EQ(table.entities().value(a.key()).state.force, 2);
    // At time 1200 with a limit of 1000, b is 1100 old and goes, while a, heard again at 500, is
    // 700 old and stays. Had the update not renewed the time, a would be 1200 old and the count
    // would be 2.
    EXPECT_EQ(table.expire(1200, 1000), 1); // b, heard at 100
    EXPECT_EQ(table.size(), 1);
    a.appearance = 1u << 23;
    EXPECT_EQ(table.apply(a, 1300), DisEntityTable::Removed);
    // A deactivated state for an entity that is not in the table must not add it, which matters
    // because the same final PDU may arrive more than once.
    EXPECT_EQ(table.apply(a, 1300), DisEntityTable::Ignored);
    EXPECT_EQ(table.size(), 0);
}

TEST(DisDocument, KeepsTheOtherObjectsAndEscapesTheMarking) {
    DisSceneObject o;
    o.id = "dis-1-2-3";
    o.type = "patrol_boat";
    o.translation[0] = 1.5;
    o.marking = "<A&B>";
    o.disType = "1.3.225.1.0.0.0";
    o.heading = 30;
    // The first list names the objects that do not come from DIS, the second points to those that
    // do. The quotes in the name would end the XML attribute early if they were not escaped.
    const QByteArray doc = disScenarioDocument({"harbour \"wall\""}, {&o});
    // Such an object is written with its id only and no content.
    EXPECT_TRUE(doc.contains("<object object_id=\"harbour &quot;wall&quot;\"/>"))
        << doc.constData();
    EXPECT_TRUE(doc.contains("<marking>&lt;A&amp;B&gt;</marking>")) << doc.constData();
    // Coordinates are joined by colons as x:y:z. The two that are not set above come out as zero.
    EXPECT_TRUE(doc.contains("<translation>1.5:0:0</translation>"));
    EXPECT_TRUE(doc.contains("<heading>30</heading>"));
    EXPECT_TRUE(doc.contains("<dis_type>1.3.225.1.0.0.0</dis_type>"));
}

TEST(DisDocument, AnUnmappedEntityIsHiddenAndWithoutAMappingEveryOneIsShown) {
    DisTypeMapping mapping;
    QString error;
    ASSERT_TRUE(
        mapping.parse(R"({"types": [{"dis": "1.3", "object_type": "boat"}]})", "m.json", &error));
    DisEntity entity;
    entity.state = eastbound(1);
    // A land type, while the only rule covers 1.3 and there is no default, so the mapping has no
    // answer for it.
    entity.state.type = typeOf({1, 1, 225, 1, 0, 0, 0});
    const DisPlacement placement = DisPlacement::local(0, 0, 0, 1);
    DisSceneObject object;
    EXPECT_EQ(disSceneObject(entity, 0, placement, &mapping, &object), DisHidden::Unmapped);
    // A null mapping differs from one that finds nothing: the entity is shown, with an empty
    // object type.
    EXPECT_EQ(disSceneObject(entity, 0, placement, nullptr, &object), DisHidden::Shown);
    EXPECT_EQ(object.type, QString());
    // The id is made of site, application and entity number, which together identify an entity.
    EXPECT_EQ(object.id, QString("dis-1-1-1"));
    EXPECT_NEAR(object.heading, 90, 0.001);
}

} // namespace
