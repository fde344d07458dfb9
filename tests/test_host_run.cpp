// Tests of the reference host program: loading plug-ins, rendering to PNG, its frame count.
#include <QImage>
#include <QImageReader>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <cstdlib>
#include <gtest/gtest.h>

#include "fixtures.h"
#include "hostrun.h"

TEST(Host, RendersAPngOfTheRequestedSize) {
    QTemporaryDir dir;
    const QString png = dir.filePath("frame.png");
    // The directory holds no scene definition; --keep-going draws without one.
    HostRun run = runHost({"--stage", "basicstage", "--stage-dir", dir.path(), "--keep-going",
                           "--frames", "2", "--size", "96x64", "--output", png});
    ASSERT_EQ(run.exitCode, 0) << qPrintable(run.err);
    QImage image(png);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(96, 64));
}

TEST(Host, LoadsAPluginByFilePath) {
    QTemporaryDir dir;
    HostRun run =
        runHost({"--stage", pluginPath("motionstage"), "--stage-dir", dir.path(), "--keep-going"});
    EXPECT_EQ(run.exitCode, 0) << qPrintable(run.err);
}

TEST(Host, RefusesAFileThatIsNotAPluginWithTheLoadersReason) {
    QTemporaryDir dir;
    HostRun run = runHost({"--stage", STAGEVIEW_HOST});
    EXPECT_NE(run.exitCode, 0);
    EXPECT_TRUE(run.err.contains("stagehost:")) << qPrintable(run.err);
}

TEST(Host, RefusesAMissingPlugin) {
    HostRun run = runHost({"--stage", "nosuchstage"});
    EXPECT_NE(run.exitCode, 0);
    EXPECT_TRUE(run.err.contains("nosuchstage")) << qPrintable(run.err);
}

// The rate counts the frames after the first: two frames make one.
TEST(Host, CountsOneFrameInTheSingular) {
    QTemporaryDir dir;
    HostRun run = runHost({"--stage-dir", dir.path(), "--keep-going", "--frames", "2", "--size",
                           "32x24", "--output", dir.filePath("one.png")});
    ASSERT_EQ(run.exitCode, 0) << qPrintable(run.err);
    EXPECT_TRUE(run.out.contains("stagehost: 1 frame in ")) << qPrintable(run.out);
}

namespace {
const char* const oneTypeDefinition = R"(<?xml version="1.0"?>
<scene><scenario_object_type><name>vehicle</name></scenario_object_type></scene>
)";
const char* const oneVehicle = R"(<?xml version="1.0"?>
<scenario>
  <object object_id="v1" object_type="vehicle"><translation>0:0:-6</translation></object>
</scenario>
)";
} // namespace

// --output writes the format its extension names: a JPEG of the PNG's picture, within what
// the compression changes.
TEST(Host, WritesTheOutputInTheFormatOfItsExtension) {
    HostStage stage(oneTypeDefinition);
    const QString scenario = stage.write("scenario.xml", oneVehicle);
    for (const char* name : {"frame.png", "frame.jpg"}) {
        const HostRun run = runHost(stage.arguments(scenario, {"--output", stage.path(name)}));
        ASSERT_EQ(run.exitCode, 0) << qPrintable(run.err);
    }
    QImageReader reader(stage.path("frame.jpg"));
    EXPECT_EQ(reader.format(), "jpeg");
    const QImage png = stage.image("frame.png").convertToFormat(QImage::Format_RGB32);
    const QImage jpg = stage.image("frame.jpg").convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(png.size(), jpg.size());
    ASSERT_GT(coveredPixels(png), 100);
    double total = 0;
    for (int y = 0; y < png.height(); ++y)
        for (int x = 0; x < png.width(); ++x) {
            const QRgb a = png.pixel(x, y), b = jpg.pixel(x, y);
            total += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
                     std::abs(qBlue(a) - qBlue(b));
        }
    EXPECT_LT(total / (3.0 * png.width() * png.height()), 3.0);
}

// A port that another program holds is told before the plug-in loads.
TEST(Host, TellsAPortInUseBeforeTheStageLoads) {
    QTcpServer holder;
    ASSERT_TRUE(holder.listen(QHostAddress::LocalHost));
    HostStage stage(oneTypeDefinition);
    const HostRun run =
        runHost(stage.arguments(stage.write("scenario.xml", oneVehicle),
                                {"--listen", QString::number(holder.serverPort())}));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(
        QStringLiteral("stagehost: cannot listen on 127.0.0.1:%1").arg(holder.serverPort())))
        << qPrintable(run.err);
    EXPECT_FALSE(run.out.contains("stagehost: stage plug-in")) << qPrintable(run.out);
}

// The tracker's port likewise.
TEST(Host, TellsATrackerPortInUseBeforeTheStageLoads) {
    QUdpSocket holder;
    ASSERT_TRUE(holder.bind(QHostAddress::LocalHost, 0, QAbstractSocket::DontShareAddress));
    HostStage stage(oneTypeDefinition);
    const HostRun run =
        runHost(stage.arguments(stage.write("scenario.xml", oneVehicle),
                                {"--tracker", QStringLiteral("udp:%1").arg(holder.localPort())}));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains("stagehost: cannot take tracker datagrams on 127.0.0.1:"))
        << qPrintable(run.err);
    EXPECT_FALSE(run.out.contains("stagehost: stage plug-in")) << qPrintable(run.out);
}
