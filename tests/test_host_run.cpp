// Tests of the reference host program: loading plug-ins, rendering to PNG, its frame count.
#include <QImage>
#include <QTemporaryDir>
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
