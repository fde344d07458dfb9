// Pictures and logs that cannot be written: on a full disk, onto a device, where no file can
// be made; the host says which file and why, ends with an error and leaves older files alone.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStringList>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "casename.h"
#include "hostrun.h"
#include "interaction_stage.h"

namespace {

const QByteArray OLD_CONTENT = "the file as it was before the run\n";

// The host with a file-size limit of 0 bytes, as on a disk with no room left: every write to
// a file fails (SIGXFSZ is ignored, so that write returns EFBIG instead of ending the host).
HostRun runOnFullDisk(const QStringList& arguments) {
    QProcess process;
    process.start("/bin/sh", QStringList{"-c", "trap '' XFSZ; ulimit -f 0; exec \"$0\" \"$@\"",
                                         STAGEVIEW_HOST} +
                                 arguments);
    return finishProcess(process);
}

enum class Writer { Output, ScriptPng, Log };
enum class Target { FullDisk, Device, NoFileCanBeMade };

struct FailedWrite {
    const char* name;
    Writer writer;
    Target target;
};

struct Stage : HostStage {
    Stage() : HostStage(interaction::definition()) {}
    const QString scenario =
        write("scenario.xml", interaction::scenario({{"v1", "vehicle", 0, 0, -10, 1}}));
};

// The file to write for a target, made ready: an older file on a full disk or in a folder
// that cannot be written to, a device of its own, a folder where a file stands.
QString prepareTarget(const Stage& stage, Target target, bool* hasOldFile) {
    *hasOldFile = false;
    switch (target) {
    case Target::FullDisk:
        *hasOldFile = true;
        return stage.write("out/picture", OLD_CONTENT);
    case Target::Device: {
        // Root may make a device node of its own; others cannot, nor can they replace
        // /dev/full.
        if (geteuid() != 0)
            return QStringLiteral("/dev/full");
        const QString node = stage.path("full");
        EXPECT_EQ(mknod(QFile::encodeName(node).constData(), S_IFCHR | 0600, makedev(1, 7)), 0);
        return node;
    }
    case Target::NoFileCanBeMade:
        if (geteuid() != 0) {
            const QString file = stage.write("locked/picture", OLD_CONTENT);
            EXPECT_EQ(chmod(QFile::encodeName(stage.path("locked")).constData(), 0555), 0);
            *hasOldFile = true;
            return file;
        }
        // Root writes in any folder; a regular file in the folder's place stops it too.
        stage.write("blocker", OLD_CONTENT);
        return stage.path("blocker/picture");
    }
    return {};
}

class FailedWrites : public ::testing::TestWithParam<FailedWrite> {};

TEST_P(FailedWrites, SayWhichFileAndWhyEndWithAnErrorAndLeaveTheOldFile) {
    const FailedWrite& c = GetParam();
    Stage stage;
    bool hasOldFile = false;
    const QString target = prepareTarget(stage, c.target, &hasOldFile);
    const QString folder = QFileInfo(target).absolutePath();

    QStringList more{"--frames", "1"};
    QString expected;
    if (c.writer == Writer::Output) {
        more << "--output" << target;
        expected = QStringLiteral("stagehost: cannot write %1: ").arg(target);
    } else if (c.writer == Writer::ScriptPng) {
        const QString script = stage.write("run.script", "frame\npng " + target.toUtf8() + "\n");
        more = QStringList{"--script", script};
        expected = QStringLiteral("stagehost: %1:2: cannot write %2: ").arg(script, target);
    } else {
        more << "--log" << target;
        expected = QStringLiteral("stagehost: cannot write the log file %1: ").arg(target);
    }
    const QStringList arguments = stage.arguments(stage.scenario, more);
    const QStringList before = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden);
    const HostRun run =
        c.target == Target::FullDisk ? runOnFullDisk(arguments) : runHost(arguments);

    EXPECT_GT(run.exitCode, 0) << qPrintable(run.err);
    const int at = run.err.indexOf(expected);
    ASSERT_GE(at, 0) << "missing \"" << qPrintable(expected) << "\" in\n" << qPrintable(run.err);
    const QString reason = run.err.mid(at + expected.size()).section('\n', 0, 0);
    EXPECT_FALSE(reason.trimmed().isEmpty()) << "the reason is given";
    EXPECT_FALSE(run.out.contains("wrote " + target)) << qPrintable(run.out);
    if (hasOldFile) {
        QFile old(target);
        ASSERT_TRUE(old.open(QIODevice::ReadOnly));
        EXPECT_EQ(old.readAll(), OLD_CONTENT);
    }
    if (QFileInfo(folder).isDir()) {
        EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden), before)
            << "no partial or temporary file is left";
    }
    chmod(QFile::encodeName(folder).constData(), 0755);
}

// clang-format off
const FailedWrite cases[] = {
    {"OutputOnAFullDisk",          Writer::Output,    Target::FullDisk},
    {"OutputOntoADevice",          Writer::Output,    Target::Device},
    {"OutputWhereNoFileCanBeMade", Writer::Output,    Target::NoFileCanBeMade},
    {"ScriptPngOnAFullDisk",       Writer::ScriptPng, Target::FullDisk},
    {"ScriptPngOntoADevice",       Writer::ScriptPng, Target::Device},
    {"LogOnAFullDisk",             Writer::Log,       Target::FullDisk},
    {"LogOntoADevice",             Writer::Log,       Target::Device},
    {"LogWhereNoFileCanBeMade",    Writer::Log,       Target::NoFileCanBeMade},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Table, FailedWrites, ::testing::ValuesIn(cases), CaseName());

// What a run writes whole replaces the older file; "wrote" is said once it is there.
TEST(Writes, ASuccessfulWriteReplacesTheOldFile) {
    Stage stage;
    const QString picture = stage.write("out/picture.png", OLD_CONTENT);
    const QString log = stage.write("out/host.log", OLD_CONTENT);
    const HostRun run = runHost(
        stage.arguments(stage.scenario, {"--frames", "1", "--output", picture, "--log", log}));
    EXPECT_EQ(run.exitCode, 0) << qPrintable(run.err);
    EXPECT_TRUE(run.out.contains("wrote " + picture)) << qPrintable(run.out);
    EXPECT_EQ(QImage(picture).size(), QSize(160, 120));
    QFile logFile(log);
    ASSERT_TRUE(logFile.open(QIODevice::ReadOnly));
    EXPECT_TRUE(logFile.readAll().contains("read scene definition"));
    EXPECT_EQ(QDir(stage.path("out")).entryList(QDir::Files | QDir::Hidden),
              (QStringList{"host.log", "picture.png"}));
}

} // namespace
