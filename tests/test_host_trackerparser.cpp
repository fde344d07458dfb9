// Tests of reading tracker datagrams, from bytes, and of the limit on warning lines.
#include <gtest/gtest.h>

#include "casename.h"
#include "tracking/trackerparser.h"
#include "base/warninglimit.h"

namespace {

// A pose as "valid x y z", or "lost" for one that is not valid, in metres.
QString pose(const TrackedPose& p) {
    // A lost pose shows no position, so the expected texts say nothing of the numbers it may still
    // hold.
    if (!p.valid)
        return QStringLiteral("lost");
    // arg() writes a double with up to six significant digits and no trailing zeros: -250
    // millimetres, read as -0.25 metres, comes out as "-0.25", and rounding in the last bits does
    // not show.
    return QStringLiteral("%1 %2 %3").arg(p.position[0]).arg(p.position[1]).arg(p.position[2]);
}

// What a datagram was read as, one part for each thing in it.
QString described(const TrackerDatagram& d) {
    // Only what is present adds a part, so a datagram with nothing in it is described as the empty
    // text. The test of refused datagrams relies on that.
    QStringList parts;
    // The flag decides, not the number, because 0 is a frame number too and must be told apart
    // from a missing "fr" line.
    if (d.hasFrame)
        parts << QStringLiteral("fr %1").arg(d.frame);
    if (d.hasTime)
        parts << QStringLiteral("ts %1").arg(d.time);
    // Bodies and flysticks are told in the order in which the datagram holds them, so the expected
    // texts fix that order as well.
    for (const TrackerBody& b : d.bodies)
        parts << QStringLiteral("body %1 q %2 %3").arg(b.id).arg(b.quality).arg(pose(b.pose));
    for (const TrackerFlystick& f : d.flysticks) {
        QStringList words, controllers;
        // A word holds the bits of up to 32 buttons. Forty buttons therefore take two words, and
        // the second has only 8 bits to use: all forty held reads "4294967295 255".
        for (quint32 w : f.buttonWords)
            words << QString::number(w);
        for (double c : f.controllers)
            controllers << QString::number(c);
        // Empty lists leave "[]" in the text, so a flystick without buttons or controllers still
        // shows both pairs of brackets.
        parts << QStringLiteral("flystick %1 q %2 %3 buttons %4 [%5] controllers [%6]")
                     .arg(f.id)
                     .arg(f.quality)
                     .arg(pose(f.pose))
                     .arg(f.buttonCount)
                     .arg(words.join(' '), controllers.join(' '));
    }
    return parts.join(QStringLiteral(" | "));
}

// These are string literals that the compiler joins to their neighbours. The space between a
// closing quote and the macro's name has to stay: without it the name would be taken as a suffix
// of the literal and not be replaced.
#define ID "[1 0 0 0 1 0 0 0 1]"
// Read as columns, x goes to -z, y stays and z goes to x. The matrix differs from its transpose,
// so rows taken for columns would show.
#define TURNED "[0 0 -1 0 1 0 1 0 0]" // a quarter turn about y
// Not a rotation. It is accepted where the quality is negative, as the pose is then lost, and
// refused where the quality says the target is tracked.
#define ZERO "[0 0 0 0 0 0 0 0 0]"

// One datagram that must be accepted, with the whole of what must be read from it.
struct GoodDatagram {
    const char* name;
    QByteArray bytes;
    // The text that described() must give, with positions in metres while the bytes have
    // millimetres: [100 1700 -250 ...] is "0.1 1.7 -0.25".
    const char* read;
};

// clang-format off
const GoodDatagram goodDatagrams[] = {
    {"BodiesOnly", "fr 12\r\nts 3.25\r\n6d 2 [0 1.000][100 1700 -250 0 90 0]" TURNED " [3 0.5][-1500 0 1500 0 0 0]" ID "\r\n", "fr 12 | ts 3.25 | body 0 q 1 0.1 1.7 -0.25 | body 3 q 0.5 -1.5 0 1.5"},
    {"FlysticksOnly", "fr 7\r\n6df2 2 1 [1 1 8 2][10 20 30]" ID "[5][0.5 -1]\r\n", "fr 7 | flystick 1 q 1 0.01 0.02 0.03 buttons 8 [5] controllers [0.5 -1]"},
    {"BodiesAndFlysticks", "fr 1\r\n6d 1 [0 1][0 1500 0 0 0 0]" ID "\r\n6df2 1 1 [0 1 2 0][0 1000 -400]" ID "[2][]\r\n", "fr 1 | body 0 q 1 0 1.5 0 | flystick 0 q 1 0 1 -0.4 buttons 2 [2] controllers []"},
    {"NegativeQualityIsLostAndItsRotationUnchecked", "6d 1 [2 -1][0 0 0 0 0 0]" ZERO "\r\n6df2 1 1 [0 -1 2 0][0 0 0]" ZERO "[1][]\r\n", "body 2 q -1 lost | flystick 0 q -1 lost buttons 2 [1] controllers []"},
    {"OtherLineKindsAreIgnored", "fr 3\r\n6dcal 2\r\n3d 1 [7 1][1 2 3]\r\ngl 1 [0 1 0 0][1 2 3 4 5 6]\r\n6dmt 0\r\n6di 0\r\n6d 0\r\n", "fr 3"},
    {"BareLineFeeds", "fr 4\nts 0.5\n6d 1 [0 1][1000 0 0 0 0 0]" ID "\n", "fr 4 | ts 0.5 | body 0 q 1 1 0 0"},
    {"NoLineEndAtTheEnd", "fr 5\r\n6d 1 [0 1][0 0 -1000 0 0 0]" ID, "fr 5 | body 0 q 1 0 0 -1"},
    {"BlocksWithoutSpacesBetween", "6d 1 [0 1][1 2 3 4 5 6]" ID, "body 0 q 1 0.001 0.002 0.003"},
    {"FortyButtonsInTwoWords", "6df2 1 1 [0 1 40 0][0 0 0]" ID "[4294967295 255][]", "flystick 0 q 1 0 0 0 buttons 40 [4294967295 255] controllers []"},
    {"NoButtonsNoControllers", "6df2 1 1 [0 1 0 0][0 0 0]" ID "[][]", "flystick 0 q 1 0 0 0 buttons 0 [] controllers []"},
    {"NearlyARotation", "6d 1 [0 1][0 0 0 0 0 0][0.999 0 0 0 1.001 0 0 0 1]", "body 0 q 1 0 0 0"},
    {"HighestFrameNumber", "fr 4294967295\r\n", "fr 4294967295"},
};
// clang-format on

class GoodDatagramRead : public ::testing::TestWithParam<GoodDatagram> {};

// The description is compared as a whole, so something read that the datagram does not hold fails
// the test just as something missing does. Rotations are not part of the description;
// RotationsKeepTheirColumns checks them.
TEST_P(GoodDatagramRead, InMetresWithEveryBlock) {
    const GoodDatagram& c = GetParam();
    TrackerDatagram datagram;
    TrackerProblem problem;
    // A refusal ends the case here, with the parser's own line and reason as the message, since
    // there would be nothing to describe.
    ASSERT_TRUE(parseTrackerDatagram(c.bytes, &datagram, &problem))
        << problem.line << ": " << qPrintable(problem.reason);
    EXPECT_EQ(described(datagram).toStdString(), c.read);
}

INSTANTIATE_TEST_SUITE_P(TrackerParser, GoodDatagramRead, ::testing::ValuesIn(goodDatagrams),
                         CaseName());

// The rotation comes as sent, column by column, and so do the flystick's.
TEST(TrackerParser, RotationsKeepTheirColumns) {
    TrackerDatagram datagram;
    TrackerProblem problem;
    // The body is turned about y and the flystick about z, so that one's rotation given to the
    // other would show. Both have quality 1, which makes their rotations subject to the check.
    ASSERT_TRUE(parseTrackerDatagram("6d 1 [0 1][0 0 0 0 0 0]" TURNED "\n6df2 1 1 [0 1 0 0][0 0 0]"
                                     "[0 1 0 -1 0 0 0 0 1][][]\n",
                                     &datagram, &problem))
        << qPrintable(problem.reason);
    // Exact comparison works here: 0, 1 and -1 have exact doubles, and rotations are not scaled as
    // positions are. With rows and columns exchanged, the -1 expected at index 2 would be at index
    // 6.
    const double turned[9] = {0, 0, -1, 0, 1, 0, 1, 0, 0};
    const double rolled[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(datagram.bodies[0].pose.rotation[i], turned[i]) << i;
        EXPECT_EQ(datagram.flysticks[0].pose.rotation[i], rolled[i]) << i;
    }
}

// One datagram that must be refused, with the place and the wording of the refusal.
struct BadDatagram {
    const char* name;
    QByteArray bytes;
    // Counted from 1, and 1 also for a datagram without lines.
    int line;
    // The full wording, compared exactly, so a changed message in the parser needs its rows
    // changed too. The number after "body" or "flystick" is the place in the line counted from 1,
    // not the id: "body 2: id 4 is there twice".
    const char* reason;
};

// clang-format off
const BadDatagram badDatagrams[] = {
    {"Empty", "", 1, "the datagram has no lines"},
    {"OnlyLineEnds", "\r\n\r\n", 1, "the datagram has no lines"},
    {"UnknownLineKind", "fr 1\r\nhello 2\r\n", 2, "unknown line kind \"hello\""},
    {"FrameInWords", "fr one\r\n", 1, "\"one\" is not a whole number"},
    {"NegativeFrame", "fr -1\r\n", 1, "\"-1\" is not a whole number"},
    {"FrameTooLarge", "fr 4294967296\r\n", 1, "4294967296 is more than 4294967295"},
    {"FrameWithTwoValues", "fr 1 2\r\n", 1, "\"fr\" needs one value"},
    {"TimeNotANumber", "ts nan\r\n", 1, "\"nan\" is not a finite number"},
    {"TimeBeforeZero", "ts -2\r\n", 1, "the time -2 is before 0"},
    {"TwoFrameLines", "fr 1\r\nfr 2\r\n", 2, "a second \"fr\" line"},
    {"Two6dLines", "6d 0\r\n6d 0\r\n", 2, "a second \"6d\" line"},
    {"BodyCountMissing", "6d [0 1][0 0 0 0 0 0]" ID, 1, "\"6d\" needs 1 count before its blocks"},
    {"FewerBodiesThanCounted", "6d 2 [0 1][0 0 0 0 0 0]" ID, 1, "\"6d\" counts 2 bodies, but 3 blocks follow (3 for each)"},
    {"MoreBodiesThanCounted", "6d 0 [0 1][0 0 0 0 0 0]" ID, 1, "\"6d\" counts 0 bodies, but 3 blocks follow (3 for each)"},
    {"BlockMissing", "6d 1 [0 1][0 0 0 0 0 0]", 1, "\"6d\" counts 1 body, but 2 blocks follow (3 for each)"},
    {"PositionShort", "6d 1 [0 1][0 0 0 0 0]" ID, 1, "body 1: [x y z eta theta phi] has 5 values, not 6"},
    {"RotationShort", "fr 1\n6d 1 [0 1][0 0 0 0 0 0][1 0 0 0 1 0 0 0]", 2, "body 1: [b0 ... b8] has 8 values, not 9"},
    {"PositionInWords", "6d 1 [0 1][0 x 0 0 0 0]" ID, 1, "body 1: \"x\" is not a number"},
    {"PositionInfinite", "6d 1 [0 1][0 inf 0 0 0 0]" ID, 1, "body 1: \"inf\" is not a finite number"},
    {"QualityNotANumber", "6d 1 [0 nan][0 0 0 0 0 0]" ID, 1, "body 1: \"nan\" is not a finite number"},
    {"NegativeId", "6d 1 [-1 1][0 0 0 0 0 0]" ID, 1, "body 1: \"-1\" is not a whole number"},
    {"FractionalId", "6d 1 [1.5 1][0 0 0 0 0 0]" ID, 1, "body 1: \"1.5\" is not a whole number"},
    {"RepeatedBodyId", "6d 2 [4 1][0 0 0 0 0 0]" ID "[4 1][0 0 0 0 0 0]" ID, 1, "body 2: id 4 is there twice"},
    {"NotARotation", "6d 1 [0 1][0 0 0 0 0 0][1 0 0 0 2 0 0 0 1]", 1, "body 1: [b0 ... b8] is not a rotation"},
    {"SkewedColumns", "6d 1 [0 1][0 0 0 0 0 0][1 0 0 0.1 0.995 0 0 0 1]", 1, "body 1: [b0 ... b8] is not a rotation"},
    {"Reflection", "6d 1 [0 1][0 0 0 0 0 0][1 0 0 0 1 0 0 0 -1]", 1, "body 1: [b0 ... b8] is not a rotation"},
    {"ZeroRotationWhenTracked", "6d 1 [0 1][0 0 0 0 0 0]" ZERO, 1, "body 1: [b0 ... b8] is not a rotation"},
    {"TextBetweenBlocks", "6d 1 [0 1] x [0 0 0 0 0 0]" ID, 1, "text outside the blocks at column 12"},
    {"BlockNotClosed", "6d 1 [0 1][0 0 0 0 0 0" ID, 1, "the block at column 11 is not closed"},
    {"FlystickCountsMissing", "6df2 1 [0 1 0 0][0 0 0]" ID "[][]", 1, "\"6df2\" needs 2 counts before its blocks"},
    {"FlystickBlocksMissing", "6df2 1 1 [0 1 0 0][0 0 0]" ID "[]", 1, "\"6df2\" counts 1 flystick, but 4 blocks follow (5 for each)"},
    {"MoreFlysticksThanCalibrated", "6df2 1 2 [0 1 0 0][0 0 0]" ID "[][][1 1 0 0][0 0 0]" ID "[][]", 1, "2 flysticks follow, but only 1 is calibrated"},
    {"FlystickIdBeyondCalibrated", "6df2 1 1 [1 1 0 0][0 0 0]" ID "[][]", 1, "flystick 1: 1 is more than 0"},
    {"RepeatedFlystickId", "6df2 2 2 [0 1 0 0][0 0 0]" ID "[][][0 1 0 0][0 0 0]" ID "[][]", 1, "flystick 2: id 0 is there twice"},
    {"FlystickPositionLong", "6df2 1 1 [0 1 0 0][0 0 0 0]" ID "[][]", 1, "flystick 1: [x y z] has 4 values, not 3"},
    {"FlystickHeadShort", "6df2 1 1 [0 1 0][0 0 0]" ID "[][]", 1, "flystick 1: [id quality buttons controllers] has 3 values, not 4"},
    {"ButtonWordMissing", "6df2 1 1 [0 1 2 0][0 0 0]" ID "[][]", 1, "flystick 1: [button bits ...] has 0 values, not 1"},
    {"ButtonWordsTooMany", "6df2 1 1 [0 1 8 0][0 0 0]" ID "[1 0][]", 1, "flystick 1: [button bits ...] has 2 values, not 1"},
    {"ButtonBitBeyondTheCount", "6df2 1 1 [0 1 2 0][0 0 0]" ID "[4][]", 1, "flystick 1: button bits 4 go beyond its 2 buttons"},
    {"ButtonWordInWords", "6df2 1 1 [0 1 2 0][0 0 0]" ID "[on][]", 1, "flystick 1: \"on\" is not a whole number"},
    {"ButtonWordTooLarge", "6df2 1 1 [0 1 32 0][0 0 0]" ID "[4294967296][]", 1, "flystick 1: 4294967296 is more than 4294967295"},
    {"ButtonCountInWords", "6df2 1 1 [0 1 two 0][0 0 0]" ID "[][]", 1, "flystick 1: \"two\" is not a whole number"},
    {"ControllerMissing", "6df2 1 1 [0 1 0 2][0 0 0]" ID "[][0.5]", 1, "flystick 1: [controller values ...] has 1 value, not 2"},
    {"ControllerOutOfRange", "6df2 1 1 [0 1 0 1][0 0 0]" ID "[][1.5]", 1, "flystick 1: controller value 1.5 is not from -1 to 1"},
    {"ControllerNotANumber", "6df2 1 1 [0 1 0 1][0 0 0]" ID "[][nan]", 1, "flystick 1: \"nan\" is not a finite number"},
    {"FlystickNotARotation", "6df2 1 1 [0 1 0 0][0 0 0]" ZERO "[][]", 1, "flystick 1: [b0 ... b8] is not a rotation"},
    {"BadLineAfterGoodOnes", "fr 9\r\n6d 1 [0 1][0 0 0 0 0 0]" ID "\r\n6df2 1 1 [0 1 0 0][0 0 0]" ID "[]\r\n", 3, "\"6df2\" counts 1 flystick, but 4 blocks follow (5 for each)"},
};
// clang-format on

class BadDatagramRefused : public ::testing::TestWithParam<BadDatagram> {};

// Nothing of a refused datagram is given, not even its good lines.
TEST_P(BadDatagramRefused, WholeWithItsLineAndWhy) {
    const BadDatagram& c = GetParam();
    TrackerDatagram datagram;
    TrackerProblem problem;
    // The checks after this one still run if the datagram is accepted, and the message then shows
    // what was read from it.
    EXPECT_FALSE(parseTrackerDatagram(c.bytes, &datagram, &problem))
        << qPrintable(described(datagram));
    EXPECT_EQ(problem.line, c.line);
    EXPECT_EQ(problem.reason.toStdString(), c.reason);
    const QList<QByteArray> lines = c.bytes.split('\n');
    // Keeps the index below within the list should a row name a line that its bytes do not have.
    ASSERT_GE(lines.size(), c.line);
    EXPECT_EQ(problem.text, lines[c.line - 1].trimmed());
    // In BadLineAfterGoodOnes a frame and a body come before the bad third line, and neither may
    // be left in the result.
    EXPECT_EQ(described(datagram).toStdString(), "");
}

INSTANTIATE_TEST_SUITE_P(TrackerParser, BadDatagramRefused, ::testing::ValuesIn(badDatagrams),
                         CaseName());

// Five lines at once, then one a second; each line shown tells the ones held back before it.
TEST(WarningLimit, ABurstThenOneAnIntervalTellingTheHeldBack) {
    // A burst of five and an interval of 1000 ms. The time is handed to allow() with each call, so
    // the test runs through a minute without waiting.
    WarningLimit limit(5, 1000);
    // Starts at a value that is no count, so the first 0 below must have been written by allow().
    int held = -1;
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(limit.allow(100, &held)) << i;
        EXPECT_EQ(held, 0);
    }
    // Twenty calls from 100 to 290 ms, all within the interval after the burst.
    for (int i = 0; i < 20; ++i)
        EXPECT_FALSE(limit.allow(100 + i * 10, &held)) << i;
    EXPECT_FALSE(limit.allow(1050, &held)); // 0.95 s after the burst
    // Exactly one interval after the burst is enough.
    EXPECT_TRUE(limit.allow(1100, &held));
    // The twenty refused in the loop and the one at 1050 ms.
    EXPECT_EQ(held, 21);
    EXPECT_FALSE(limit.allow(1200, &held));
    // The interval runs from the line shown at 1100 ms. The refusal at 1200 ms did not start it
    // anew, or this call would have to wait until 2200 ms.
    EXPECT_TRUE(limit.allow(2100, &held));
    // Only the refusal at 1200 ms: the count began again once the 21 had been told.
    EXPECT_EQ(held, 1);
    // A quiet spell fills the burst again, and no more.
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(limit.allow(60000, &held)) << i;
    // Nearly 58 seconds went by since the last line shown, yet they earn five lines and not one
    // for each second, so the sixth at the same moment is held back.
    EXPECT_FALSE(limit.allow(60000, &held));
}

} // namespace
