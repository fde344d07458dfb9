// Tests of the host taking tracker datagrams over loopback (--tracker), running the host.
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QThread>
#include <QUdpSocket>
#include <gtest/gtest.h>

#include "casename.h"
#include "hostrun.h"
#include "interaction_stage.h"

namespace {

// The host's ports, read from what it prints as it starts.
struct Ports {
    int live = 0;
    int tracker = 0;
};

Ports waitForPorts(QProcess* host, QString* out) {
    const QRegularExpression live("listening on 127\\.0\\.0\\.1:(\\d+)");
    const QRegularExpression tracker("tracker datagrams on udp 127\\.0\\.0\\.1:(\\d+)");
    Ports ports;
    while ((ports.live == 0 || ports.tracker == 0) && host->waitForReadyRead(30000)) {
        *out += QString::fromLocal8Bit(host->readAllStandardOutput());
        ports.live = live.match(*out).captured(1).toInt();
        ports.tracker = tracker.match(*out).captured(1).toInt();
    }
    return ports;
}

// The datagrams read before the run ends are counted, the malformed ones told with their
// sender, line and reason.
TEST(HostTracker, CountsTheDatagramsReadAndMalformed) {
    HostStage stage(interaction::definition());
    const QString scenario = stage.write("empty.xml", interaction::scenario({}));
    QProcess host;
    host.start(STAGEVIEW_HOST,
               stage.arguments(scenario, {"--listen", "127.0.0.1:0", "--tracker", "udp:0"}));
    QString out;
    const Ports ports = waitForPorts(&host, &out);
    ASSERT_GT(ports.live, 0) << qPrintable(out);
    ASSERT_GT(ports.tracker, 0) << qPrintable(out);

    QUdpSocket tracker;
    ASSERT_TRUE(tracker.bind(QHostAddress(QHostAddress::LocalHost), 0));
    const QByteArray good = "fr 1\r\n6d 1 [0 1][0 1700 0 0 0 0][1 0 0 0 1 0 0 0 1]\r\n";
    for (const QByteArray& datagram : {good, QByteArray("fr 2\r\n6d one\r\n"), good})
        tracker.writeDatagram(datagram, QHostAddress(QHostAddress::LocalHost),
                              quint16(ports.tracker));
    // The live client's leaving ends the run.
    QTcpSocket client;
    client.connectToHost("127.0.0.1", quint16(ports.live));
    ASSERT_TRUE(client.waitForConnected(10000));
    client.disconnectFromHost();
    ASSERT_TRUE(host.waitForFinished(60000));
    out += QString::fromLocal8Bit(host.readAllStandardOutput());
    const QString err = QString::fromLocal8Bit(host.readAllStandardError());
    EXPECT_EQ(host.exitCode(), 0) << qPrintable(err);
    EXPECT_TRUE(out.contains("stagehost: tracker datagrams read 3, malformed 1"))
        << qPrintable(out);
    EXPECT_TRUE(err.contains(QStringLiteral("stagehost: refused tracker datagram from "
                                            "127.0.0.1:%1: line 2 \"6d one\": \"one\" is not a "
                                            "whole number\n")
                                 .arg(tracker.localPort())))
        << qPrintable(err);
}

// The tracker example drives each example layout as it stands: the pictures after its first
// datagram and after a later one, the head moved along its path, differ.
struct ExampleLayoutCase {
    const char* name;
    const char* layout;
    const char* screen;    // a screen whose picture is compared
    bool walkAroundLayout; // walk.py --layout, else its own walk around the CAVE
};

class ExampleLayout : public ::testing::TestWithParam<ExampleLayoutCase> {};

TEST_P(ExampleLayout, TheTrackerExampleMovesTheHead) {
    const ExampleLayoutCase& c = GetParam();
    const QString python = QStandardPaths::findExecutable("python3");
    if (python.isEmpty())
        GTEST_SKIP() << "python3 is not installed: the tracker simulator cannot be run";
    HostStage stage(interaction::definition());
    const QString scenario =
        stage.write("scenario.xml", interaction::scenario({{"ahead", "vehicle", 0, 1, -10, 1},
                                                           {"left", "vehicle", -10, 1, 1, 1.5},
                                                           {"right", "vehicle", 10, 0, -1, 1.5},
                                                           {"below", "marker", 0.5, -6, -0.5, 1}}));
    const QString layout =
        QStringLiteral(STAGEVIEW_SOURCE_DIR "/examples/screens/%1").arg(c.layout);
    QImage pictures[2];
    for (int take = 0; take < 2; ++take) {
        QProcess host;
        host.start(STAGEVIEW_HOST,
                   stage.arguments(scenario, {"--listen", "127.0.0.1:0", "--tracker", "udp:0",
                                              "--screens", layout, "--output",
                                              stage.path(QStringLiteral("t%1.png").arg(take))}));
        QString out;
        const Ports ports = waitForPorts(&host, &out);
        ASSERT_GT(ports.tracker, 0) << qPrintable(out);
        // One datagram at the path's start, or two, the second a tenth of a round later.
        QStringList walkArguments{STAGEVIEW_SOURCE_DIR "/examples/tracker/walk.py",
                                  "--port",
                                  QString::number(ports.tracker),
                                  "--count",
                                  QString::number(take + 1),
                                  "--rate",
                                  "10",
                                  "--period",
                                  "1"};
        if (c.walkAroundLayout)
            walkArguments << "--layout" << layout;
        QProcess walk;
        walk.setProcessEnvironment(foreignEnvironment());
        walk.start(python, walkArguments);
        ASSERT_TRUE(walk.waitForFinished(60000));
        ASSERT_EQ(walk.exitCode(), 0) << walk.readAllStandardError().constData();
        // The client's leaving ends the run; its last frame takes what is waiting.
        QTcpSocket client;
        client.connectToHost("127.0.0.1", quint16(ports.live));
        ASSERT_TRUE(client.waitForConnected(10000));
        client.disconnectFromHost();
        ASSERT_TRUE(host.waitForFinished(60000));
        const QString err = QString::fromLocal8Bit(host.readAllStandardError());
        EXPECT_EQ(host.exitCode(), 0) << qPrintable(err);
        EXPECT_FALSE(err.contains("has not come")) << qPrintable(err);
        pictures[take] = stage.image(QStringLiteral("t%1-%2.png").arg(take).arg(c.screen));
        ASSERT_FALSE(pictures[take].isNull()) << c.screen;
    }
    int differing = 0;
    for (int y = 0; y < pictures[0].height(); ++y)
        for (int x = 0; x < pictures[0].width(); ++x)
            differing += pictures[0].pixel(x, y) != pictures[1].pixel(x, y);
    EXPECT_GT(differing, 100);
}

// clang-format off
const ExampleLayoutCase exampleLayouts[] = {
    {"Cave", "cave.json", "front", false},
    {"CaveAroundItsHead", "cave.json", "front", true},
    {"DesktopHeadTracking", "desktop-head-tracking.json", "monitor", true},
    {"PowerwallStereo", "powerwall-stereo.json", "wall", true},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(HostTracker, ExampleLayout, ::testing::ValuesIn(exampleLayouts),
                         CaseName());

// A port that another program holds ends the run with a line saying so.
TEST(HostTracker, APortInUseIsRefused) {
    QUdpSocket holder;
    ASSERT_TRUE(
        holder.bind(QHostAddress(QHostAddress::LocalHost), 0, QAbstractSocket::DontShareAddress));
    HostStage stage(interaction::definition());
    const QString scenario = stage.write("empty.xml", interaction::scenario({}));
    const QString port = QString::number(holder.localPort());
    const HostRun run = runHost(stage.arguments(scenario, {"--tracker", "udp:" + port}));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(
        run.err.contains("stagehost: cannot take tracker datagrams on 127.0.0.1:" + port + ": "))
        << qPrintable(run.err);
}

} // namespace
