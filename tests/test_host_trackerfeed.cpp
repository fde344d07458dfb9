// Tests of the tracker feed over loopback: datagrams from a socket and from the simulator.
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <QUdpSocket>
#include <cmath>
#include <gtest/gtest.h>

#include "hostrun.h"
#include "tracking/trackerfeed.h"
#include "tracking/trackerparser.h"

namespace {

#define ID "[1 0 0 0 1 0 0 0 1]"

// A datagram of one frame: the bodies' and the flysticks' blocks as given.
QByteArray datagram(int frame, const QByteArray& bodies, int bodyCount,
                    const QByteArray& flysticks = QByteArray(), int flystickCount = 0) {
    QByteArray bytes = "fr " + QByteArray::number(frame) + "\r\nts 1.5\r\n";
    bytes += "6d " + QByteArray::number(bodyCount) + " " + bodies + "\r\n";
    if (flystickCount > 0)
        bytes += "6df2 2 " + QByteArray::number(flystickCount) + " " + flysticks + "\r\n";
    return bytes;
}

// A body's blocks at x, y, z millimetres.
QByteArray body(int id, double quality, double x, double y, double z) {
    return QStringLiteral("[%1 %2][%3 %4 %5 0 0 0]" ID)
        .arg(id)
        .arg(quality)
        .arg(x)
        .arg(y)
        .arg(z)
        .toLatin1();
}

// A flystick's blocks at x, y, z millimetres with buttons held, of two buttons.
QByteArray flystick(int id, double quality, double x, double y, double z, unsigned buttons) {
    return QStringLiteral("[%1 %2 2 0][%3 %4 %5]" ID "[%6][]")
        .arg(id)
        .arg(quality)
        .arg(x)
        .arg(y)
        .arg(z)
        .arg(buttons)
        .toLatin1();
}

// A feed on a free loopback port, the warnings it gives and a socket that sends to it.
struct LoopbackFeed {
    LoopbackFeed() {
        QString error;
        started = feed.start("127.0.0.1", 0, &error);
        EXPECT_TRUE(started) << qPrintable(error);
        feed.setWarningSink([this](const QString& line) { warnings << line; });
        EXPECT_TRUE(sender.bind(QHostAddress(QHostAddress::LocalHost), 0));
    }
    void send(const QByteArray& bytes) {
        EXPECT_EQ(sender.writeDatagram(bytes, QHostAddress::LocalHost, quint16(feed.port())),
                  bytes.size());
        ++sent;
    }
    // Waits until the feed has read every datagram sent (on loopback, at once), then takes.
    bool take(TrackedInput* input) {
        QElapsedTimer waited;
        waited.start();
        while (feed.read() < sent && waited.elapsed() < 10000) {
            feed.readPending();
            if (feed.read() < sent)
                QThread::msleep(1);
        }
        EXPECT_EQ(feed.read(), sent);
        return feed.take(input);
    }
    QString senderName() const { return QStringLiteral("127.0.0.1:%1").arg(sender.localPort()); }

    TrackerFeed feed;
    bool started = false;
    QStringList warnings;
    QUdpSocket sender;
    int sent = 0;
};

void expectAt(const TrackedPose& pose, double x, double y, double z, double tolerance = 1e-9) {
    EXPECT_TRUE(pose.valid);
    EXPECT_NEAR(pose.position[0], x, tolerance);
    EXPECT_NEAR(pose.position[1], y, tolerance);
    EXPECT_NEAR(pose.position[2], z, tolerance);
}

// The head and wand that the binding names; the buttons' changes are given once.
TEST(TrackerFeed, GivesTheBoundHeadWandAndButtons) {
    LoopbackFeed loopback;
    ASSERT_TRUE(loopback.started);
    TrackedInput input;
    EXPECT_FALSE(loopback.take(&input));
    EXPECT_FALSE(input.head.valid);
    EXPECT_FALSE(input.wand.valid);
    EXPECT_FALSE(input.hasButtons);

    loopback.send(datagram(1, body(0, 1, 100, 1700, -250) + body(5, 1, 0, 0, 0), 2,
                           flystick(0, 0.9, 300, 1200, -600, 1) + flystick(1, 1, 0, 0, 0, 2), 2));
    EXPECT_TRUE(loopback.take(&input));
    expectAt(input.head, 0.1, 1.7, -0.25);
    expectAt(input.wand, 0.3, 1.2, -0.6);
    EXPECT_TRUE(input.hasButtons);
    EXPECT_EQ(input.buttons, 1u);
    EXPECT_EQ(input.pressed, 1u);
    EXPECT_EQ(input.released, 0u);
    // Nothing new: the same state, the press given already.
    EXPECT_FALSE(loopback.take(&input));
    expectAt(input.head, 0.1, 1.7, -0.25);
    EXPECT_EQ(input.buttons, 1u);
    EXPECT_EQ(input.pressed, 0u);

    // The head lost (negative quality) and the wand out of the datagram keep their poses;
    // the wand's button goes up.
    loopback.send(datagram(2, body(0, -1, 0, 0, 0), 1, flystick(0, -1, 0, 0, 0, 0), 1));
    EXPECT_TRUE(loopback.take(&input));
    expectAt(input.head, 0.1, 1.7, -0.25);
    expectAt(input.wand, 0.3, 1.2, -0.6);
    EXPECT_EQ(input.buttons, 0u);
    EXPECT_EQ(input.pressed, 0u);
    EXPECT_EQ(input.released, 1u);

    TrackerBinding other;
    other.headBody = 5;
    other.wandFlystick = 1;
    loopback.feed.setBinding(other);
    loopback.take(&input);
    expectAt(input.head, 0, 0, 0);
    expectAt(input.wand, 0, 0, 0);
    EXPECT_EQ(input.buttons, 2u);
    other.headBody = 7;
    loopback.feed.setBinding(other);
    loopback.take(&input);
    EXPECT_FALSE(input.head.valid);
}

// A button pressed and released between two takes shows in both masks, not as held.
TEST(TrackerFeed, AClickShorterThanAFrameIsKept) {
    LoopbackFeed loopback;
    ASSERT_TRUE(loopback.started);
    loopback.send(datagram(1, "", 0, flystick(0, 1, 0, 0, 0, 0), 1));
    loopback.send(datagram(2, "", 0, flystick(0, 1, 0, 0, 0, 2), 1));
    loopback.send(datagram(3, "", 0, flystick(0, 1, 0, 0, 0, 0), 1));
    TrackedInput input;
    EXPECT_TRUE(loopback.take(&input));
    EXPECT_EQ(input.buttons, 0u);
    EXPECT_EQ(input.pressed, 2u);
    EXPECT_EQ(input.released, 2u);
}

// A malformed datagram changes nothing, even its good lines; it is counted and told with
// its sender, its line and why.
TEST(TrackerFeed, MalformedDatagramsAreCountedAndSkippedWhole) {
    LoopbackFeed loopback;
    ASSERT_TRUE(loopback.started);
    loopback.send(datagram(1, body(0, 1, 1000, 0, 0), 1, flystick(0, 1, 0, 500, 0, 1), 1));
    const QByteArray badLine = "6df2 2 1 [0 1 2 0][0 0 0]" ID "[8][]";
    loopback.send(datagram(2, body(0, 1, -1000, 0, 0), 1) + badLine + "\r\n");
    loopback.send("fr 3\r\n6d 1 [0 1][1 2 3]\r\n");
    TrackedInput input;
    EXPECT_TRUE(loopback.take(&input));
    expectAt(input.head, 1, 0, 0);
    expectAt(input.wand, 0, 0.5, 0);
    EXPECT_EQ(input.buttons, 1u);
    EXPECT_EQ(loopback.feed.read(), 3);
    EXPECT_EQ(loopback.feed.malformed(), 2);
    EXPECT_EQ(loopback.feed.summary(), "tracker datagrams read 3, malformed 2");
    ASSERT_EQ(loopback.warnings.size(), 2);
    EXPECT_EQ(loopback.warnings[0], QStringLiteral("stagehost: refused tracker datagram from %1: "
                                                   "line 4 \"%2\": flystick 1: button bits 8 go "
                                                   "beyond its 2 buttons")
                                        .arg(loopback.senderName(), QString(badLine)));
    EXPECT_TRUE(loopback.warnings[1].endsWith(
        ": line 2 \"6d 1 [0 1][1 2 3]\": \"6d\" counts 1 body, but 2 blocks follow (3 for each)"))
        << qPrintable(loopback.warnings[1]);
    // A good datagram after them is read.
    loopback.send(datagram(4, body(0, 1, 0, 0, 2000), 1));
    EXPECT_TRUE(loopback.take(&input));
    expectAt(input.head, 0, 0, 2);
}

// Control bytes in a refused datagram reach the warning escaped: they can neither repaint the
// terminal nor start a line of their own.
TEST(TrackerFeed, ControlBytesOfARefusedDatagramAreEscaped) {
    LoopbackFeed loopback;
    ASSERT_TRUE(loopback.started);
    loopback.send("fr 1\r\n\x1b"
                  "c\rstagehost: forged\x7f\xe9 1\r\n");
    TrackedInput input;
    loopback.take(&input);
    ASSERT_EQ(loopback.warnings.size(), 1);
    EXPECT_EQ(loopback.warnings[0].toStdString(),
              QStringLiteral("stagehost: refused tracker datagram from %1: line 2 "
                             "\"\\x1bc\\rstagehost: forged\\x7f\\xe9 1\": unknown line kind "
                             "\"\\x1bc\"")
                  .arg(loopback.senderName())
                  .toStdString());
}

// A flood of malformed datagrams is counted whole but told in a few lines.
TEST(TrackerFeed, AFloodOfMalformedDatagramsIsToldInAFewLines) {
    LoopbackFeed loopback;
    ASSERT_TRUE(loopback.started);
    const int flood = 40;
    for (int i = 0; i < flood; ++i)
        loopback.send("fr x\r\n");
    TrackedInput input;
    EXPECT_FALSE(loopback.take(&input));
    EXPECT_EQ(loopback.feed.malformed(), flood);
    EXPECT_GE(loopback.warnings.size(), 5);
    EXPECT_LT(loopback.warnings.size(), flood / 2);
}

// Datagrams full of new body and flystick ids: the feed keeps the bound ones and a few of the
// others reported last, however many ids come.
TEST(TrackerFeed, KeepsTheBoundIdsAndABoundedFewOthers) {
    LoopbackFeed loopback;
    ASSERT_TRUE(loopback.started);
    TrackerBinding binding;
    binding.headBody = 7;
    binding.wandFlystick = 3;
    loopback.feed.setBinding(binding);
    // Flystick ids lie below the number of calibrated flysticks the line gives.
    const auto withFlysticks = [](int frame, const QByteArray& bodies, int bodyCount,
                                  const QByteArray& flysticks, int flystickCount) {
        return datagram(frame, bodies, bodyCount) + "6df2 10000 " +
               QByteArray::number(flystickCount) + " " + flysticks + "\r\n";
    };
    loopback.send(withFlysticks(1, body(7, 1, 100, 1700, 0), 1, flystick(3, 1, 0, 1000, 0, 1), 1));
    TrackedInput input;
    ASSERT_TRUE(loopback.take(&input)) << qPrintable(loopback.warnings.join('\n'));

    const int bound = 1 + TrackerFeed::otherIdsKept;
    const int datagrams = 20, bodiesEach = 900, flysticksEach = 300;
    int nextBody = 1000000, nextFlystick = 10;
    for (int d = 0; d < datagrams; ++d) {
        QByteArray bodies, flysticks;
        for (int i = 0; i < bodiesEach; ++i)
            bodies += body(nextBody++, 1, i, 0, 0);
        for (int i = 0; i < flysticksEach; ++i)
            flysticks += flystick(nextFlystick++, 1, 0, i, 0, 2);
        // One at a time, so that loopback drops none of them.
        loopback.send(withFlysticks(2 + d, bodies, bodiesEach, flysticks, flysticksEach));
        ASSERT_TRUE(loopback.take(&input)) << d << qPrintable(loopback.warnings.join('\n'));
        EXPECT_EQ(loopback.feed.keptBodies().size(), bound) << d;
        EXPECT_EQ(loopback.feed.keptFlysticks().size(), bound) << d;
    }
    EXPECT_EQ(loopback.feed.malformed(), 0);
    EXPECT_TRUE(loopback.feed.keptBodies().contains(7));
    EXPECT_TRUE(loopback.feed.keptFlysticks().contains(3));
    // The bound head and wand kept their poses and the wand its button.
    expectAt(input.head, 0.1, 1.7, 0);
    expectAt(input.wand, 0, 1, 0);
    EXPECT_EQ(input.buttons, 1u);
    // The others kept are those reported last: the last datagram's last ones.
    for (int k = 1; k <= TrackerFeed::otherIdsKept; ++k) {
        EXPECT_TRUE(loopback.feed.keptBodies().contains(nextBody - k)) << nextBody - k;
        EXPECT_TRUE(loopback.feed.keptFlysticks().contains(nextFlystick - k)) << nextFlystick - k;
    }
    // A binding changed to one of them finds its state; the old bound ones become others,
    // and the next new id leaves the set at its bound again.
    binding.headBody = nextBody - 1;
    binding.wandFlystick = nextFlystick - 1;
    loopback.feed.setBinding(binding);
    loopback.take(&input);
    expectAt(input.head, (bodiesEach - 1) / 1000.0, 0, 0);
    expectAt(input.wand, 0, (flysticksEach - 1) / 1000.0, 0);
    EXPECT_EQ(input.buttons, 2u);
    loopback.send(withFlysticks(100, body(nextBody, 1, 0, 0, 0), 1,
                                flystick(nextFlystick, 1, 0, 0, 0, 0), 1));
    loopback.take(&input);
    EXPECT_EQ(loopback.feed.keptBodies().size(), bound);
    EXPECT_EQ(loopback.feed.keptFlysticks().size(), bound);
    EXPECT_TRUE(loopback.feed.keptBodies().contains(nextBody));
    EXPECT_TRUE(loopback.feed.keptBodies().contains(nextBody - 1));
    EXPECT_TRUE(loopback.feed.keptFlysticks().contains(nextFlystick - 1));
}

// A frame a little behind the last is late and dropped; far behind, the tracker started
// again; the counter's wrap from its highest value to 0 goes on.
TEST(TrackerFeed, LateFramesAreDroppedARestartIsRead) {
    LoopbackFeed loopback;
    ASSERT_TRUE(loopback.started);
    TrackedInput input;
    // clang-format off
    const struct {
        const char* name;
        quint32 frame;
        double x; // millimetres
        double headX; // metres, after the datagram
        int late;
    } steps[] = {
        {"First", 1000, 1000, 1, 0},
        {"Late", 990, 2000, 1, 1},
        {"Again", 1000, 3000, 3, 1},
        {"Newer", 1001, 4000, 4, 1},
        {"Restarted", 0, 5000, 5, 1},
        {"LateAfterTheRestart", 4294967295u, 6000, 5, 2},
        {"Highest", 4294966000u, 7000, 7, 2},
        {"Wrapped", 3, 8000, 8, 2},
    };
    // clang-format on
    for (const auto& step : steps) {
        loopback.send(QByteArray("fr ") + QByteArray::number(step.frame) + "\r\n6d 1 " +
                      body(0, 1, step.x, 0, 0));
        loopback.take(&input);
        EXPECT_NEAR(input.head.position[0], step.headX, 1e-9) << step.name;
        EXPECT_EQ(loopback.feed.late(), step.late) << step.name;
    }
    EXPECT_EQ(loopback.feed.malformed(), 0);
}

// The simulator walks the head around the middle of the cube, looking at it, with the wand
// ahead and below, and presses a button between two takes; it sends the head as the example
// layouts bind it.
TEST(TrackerSimulator, ItsDatagramsMoveTheHeadAndPressButtons) {
    const QString python = QStandardPaths::findExecutable("python3");
    if (python.isEmpty())
        GTEST_SKIP() << "python3 is not installed: the tracker simulator cannot be run";
    LoopbackFeed loopback;
    TrackerBinding examples;
    examples.headBody = 1;
    loopback.feed.setBinding(examples);
    ASSERT_TRUE(loopback.started);
    QProcess walk;
    walk.setProcessEnvironment(foreignEnvironment());
    walk.start(python, {STAGEVIEW_SOURCE_DIR "/examples/tracker/walk.py", "--port",
                        QString::number(loopback.feed.port()), "--count", "6", "--rate", "100",
                        "--period", "8", "--press", "0@0.015:0.02", "--verbose"});
    ASSERT_TRUE(walk.waitForFinished(60000));
    ASSERT_EQ(walk.exitCode(), 0) << walk.readAllStandardError().constData();
    loopback.sent = 6;
    TrackedInput input;
    EXPECT_TRUE(loopback.take(&input));
    EXPECT_EQ(loopback.feed.malformed(), 0) << qPrintable(loopback.warnings.join('\n'));
    // The last datagram is at 0.05 s of an 8 s round of the circle of radius 1; the
    // millimetres come with three decimals.
    const double angle = 2 * M_PI * 0.05 / 8;
    expectAt(input.head, std::sin(angle), 1.7, std::cos(angle), 1e-6);
    for (int i = 0; i < 3; ++i) // looking at the middle: the head's z axis points away from it
        EXPECT_NEAR(input.head.rotation[6 + i], input.head.position[i] * (i != 1), 1e-5) << i;
    expectAt(input.wand, 0.6 * std::sin(angle), 1.4, 0.6 * std::cos(angle), 1e-6);
    EXPECT_EQ(input.buttons, 0u);
    EXPECT_EQ(input.pressed, 1u);
    EXPECT_EQ(input.released, 1u);

    // What it prints is what it sent: six datagrams, each read whole, the button held from
    // 0.015 s for 0.02 s, at the frames of 0.02 and 0.03 s.
    const QStringList printed = QString::fromLatin1(walk.readAllStandardOutput())
                                    .split(QStringLiteral("\n\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(printed.size(), 6);
    const unsigned held[6] = {0, 0, 1, 1, 0, 0};
    for (int frame = 0; frame < 6; ++frame) {
        TrackerDatagram read;
        TrackerProblem problem;
        ASSERT_TRUE(parseTrackerDatagram(printed[frame].toLatin1(), &read, &problem))
            << frame << ": " << qPrintable(problem.reason);
        EXPECT_TRUE(read.hasFrame && read.hasTime);
        EXPECT_EQ(read.frame, quint32(frame));
        EXPECT_NEAR(read.time, frame * 0.01, 1e-9);
        ASSERT_EQ(read.bodies.size(), 1);
        ASSERT_EQ(read.flysticks.size(), 1);
        EXPECT_EQ(read.flysticks[0].buttonWords, QVector<quint32>{held[frame]}) << frame;
    }
}

// A bound body that never comes is warned of once, after two seconds, with what did come.
TEST(TrackerFeed, ABoundBodyThatNeverComesIsWarnedOfOnce) {
    LoopbackFeed loopback;
    ASSERT_TRUE(loopback.started);
    TrackerBinding binding;
    binding.headBody = 1;
    loopback.feed.setBinding(binding);
    loopback.send(datagram(1, body(0, 1, 10, 20, 30), 1, flystick(0, 1, 0, 0, 0, 0), 1));
    TrackedInput input;
    loopback.take(&input);
    EXPECT_TRUE(loopback.warnings.isEmpty()) << qPrintable(loopback.warnings.join('\n'));
    EXPECT_FALSE(input.head.valid);
    EXPECT_TRUE(loopback.feed.state().contains("head body 1 not seen"))
        << qPrintable(loopback.feed.state());
    QThread::msleep(TrackerFeed::arrivalSeconds * 1000 + 100);
    for (int frame = 2; frame < 5; ++frame) {
        loopback.send(datagram(frame, body(0, 1, 10, 20, 30), 1));
        loopback.take(&input);
    }
    ASSERT_EQ(loopback.warnings.size(), 1) << qPrintable(loopback.warnings.join('\n'));
    const QString& warning = loopback.warnings[0];
    EXPECT_TRUE(warning.contains("body 1 (the head) has not come in 2 s")) << qPrintable(warning);
    EXPECT_FALSE(warning.contains("flystick 0 (the wand)")) << qPrintable(warning);
    EXPECT_TRUE(warning.contains("with bodies 0 and flysticks 0")) << qPrintable(warning);
}

// A feed that hears nothing says so once, after five seconds, and its state shows it.
TEST(TrackerFeed, NoDatagramAtAllIsWarnedOfOnce) {
    LoopbackFeed loopback;
    ASSERT_TRUE(loopback.started);
    TrackedInput input;
    QThread::msleep(TrackerFeed::silenceSeconds * 1000 + 100);
    loopback.take(&input);
    loopback.take(&input);
    ASSERT_EQ(loopback.warnings.size(), 2) << qPrintable(loopback.warnings.join('\n'));
    EXPECT_TRUE(loopback.warnings[0].contains(
        "body 0 (the head) and flystick 0 (the wand) have not come in 2 s"))
        << qPrintable(loopback.warnings[0]);
    EXPECT_TRUE(loopback.warnings[1].contains("no datagram for 5 s"))
        << qPrintable(loopback.warnings[1]);
    EXPECT_TRUE(loopback.warnings[1].endsWith("received no datagram"))
        << qPrintable(loopback.warnings[1]);
}

} // namespace
