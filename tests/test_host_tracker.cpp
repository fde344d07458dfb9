// Tests of the host taking tracker datagrams over loopback (--tracker), running the host.
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QUdpSocket>
#include <gtest/gtest.h>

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
