// Tests of the DIS PDU decoder on datagrams that open-dis encoded, and on spoilt copies of them.
#include <gtest/gtest.h>

#include "casename.h"
#include "dis/geodesy.h"
#include "dis/pduparser.h"
#include "disfixtures.h"

namespace {

using namespace disfixtures;

// The expected values are those of the fixture's datagram. Position and attitude are compared
// after conversion, because the PDU carries Earth-centred coordinates and Euler angles rather than
// latitude, longitude and heading.
TEST(DisDecoder, ReadsTheFieldsOfAnOpenDisEntityStatePdu) {
    const DisDatagram d = parseDisDatagram(openDisPdu());
    // An assertion, not an expectation: the state is only worth comparing once the datagram was
    // taken as an entity state, and the detail tells why it was not.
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
    // Latitude 54.3, longitude 10.1 and height 0 become metres from the Earth's centre, so the
    // tolerance of 0.01 below is one centimetre.
    GeographicLib::Geocentric::WGS84().Forward(54.3, 10.1, 0, x, y, z);
    EXPECT_NEAR(s.location[0], x, 0.01);
    EXPECT_NEAR(s.location[1], y, 0.01);
    EXPECT_NEAR(s.location[2], z, 0.01);
    // The angles relate to the Earth's axes, so the same three numbers mean another heading
    // elsewhere; the location is needed to get the 30 degrees against the local horizon.
    const DisAttitude a = DisPlacement::attitude(s.location, s.psi, s.theta, s.phi);
    EXPECT_NEAR(a.heading, 30, 0.01);
    EXPECT_NEAR(a.pitch, 0, 0.01);
    EXPECT_NEAR(a.roll, 0, 0.01);
}

// Everything behind the header stays zero, and 96 bytes are fewer than an entity state takes, so
// reading this body as one would end in a refusal instead of a count.
TEST(DisDecoder, CountsOtherPduTypesWithoutReadingThem) {
    QByteArray fire = QByteArray(96, '\0');
    fire[0] = 6;
    fire[1] = 1;
    fire[2] = 2; // Fire
    fire[3] = 2;
    // The length at byte 8 has to agree with the datagram's size, or the result would be a length
    // mismatch.
    put16(&fire, 8, 96);
    const DisDatagram d = parseDisDatagram(fire);
    EXPECT_EQ(d.kind, DisDatagram::OtherType);
    EXPECT_EQ(d.pduType, 2);
}

TEST(DisDecoder, ReadsVersionSevenAndArticulationParameters) {
    QByteArray pdu = openDisPdu();
    pdu[0] = 7;
    // Byte 19 counts the articulation records of 16 bytes each, so two of them need exactly the 32
    // bytes appended next; fewer would run past the end and more would be left over.
    pdu[19] = 2;
    pdu += QByteArray(32, '\x01');
    // Written after the append, so that it covers the records too: 144 + 32 = 176.
    put16(&pdu, 8, quint16(pdu.size()));
    const DisDatagram d = parseDisDatagram(pdu);
    ASSERT_EQ(d.kind, DisDatagram::EntityState) << qPrintable(d.detail);
    EXPECT_EQ(d.state.version, 7);
    EXPECT_EQ(d.state.articulations, 2);
}

// The appearance is first the one bit alone, then every bit but that one, so a decoder that looks
// at a neighbouring bit or at any nonzero value fails one of the two.
TEST(DisDecoder, TheDeactivatedBitIsAppearanceBit23) {
    QByteArray pdu = openDisPdu();
    put32(&pdu, 84, 1u << 23);
    EXPECT_TRUE(parseDisDatagram(pdu).state.deactivated());
    put32(&pdu, 84, ~(1u << 23));
    EXPECT_FALSE(parseDisDatagram(pdu).state.deactivated());
}

struct Malformed {
    const char* name;
    void (*spoil)(QByteArray*);
    DisRefusal reason;
};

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

// Each case spoils a fresh copy of a good PDU in one respect. Spoilers that change the size and
// aim at a later check also correct the length field, since the mismatch would otherwise be
// reported first.
TEST_P(DisMalformed, IsRefusedForItsReason) {
    QByteArray pdu = openDisPdu();
    GetParam().spoil(&pdu);
    const DisDatagram d = parseDisDatagram(pdu);
    ASSERT_EQ(d.kind, DisDatagram::Refused);
    // Compared as integers, with the name of the reason that came back added to the message.
    EXPECT_EQ(int(d.reason), int(GetParam().reason))
        << qPrintable(disRefusalName(d.reason) + ": " + d.detail);
    EXPECT_FALSE(d.detail.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Datagrams, DisMalformed, ::testing::ValuesIn(malformed), CaseName());

// The length field keeps the full size in every prefix. Only the kind is checked because the
// reason changes on the way: 11 bytes are too short, while 143 bytes contradict the length field.
TEST(DisDecoder, EveryPrefixOfAGoodPduIsRefused) {
    const QByteArray pdu = openDisPdu();
    // Starts at the empty datagram and stops one byte before the whole PDU, which is accepted.
    for (int n = 0; n < pdu.size(); ++n)
        EXPECT_EQ(parseDisDatagram(pdu.left(n)).kind, DisDatagram::Refused) << n;
}
} // namespace
