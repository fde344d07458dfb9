// Tests of runs of several processes under mpirun on this machine: what rank 0 sends reaches
// every rank whole, and a rank that stops answering or dies ends the job within the timeout.
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>
#include <unistd.h>

#include "casename.h"

namespace {

struct MpiRun {
    int status = -1;
    bool finished = false;
    QString output;
    qint64 milliseconds = 0;
};

// mpirun with the given number of processes of the probe, on this machine only; as root, as
// CI runs, Open MPI must be told that this is meant.
MpiRun mpirun(int processes, const QStringList& args, int limitMs = 60000) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (geteuid() == 0) {
        env.insert("OMPI_ALLOW_RUN_AS_ROOT", "1");
        env.insert("OMPI_ALLOW_RUN_AS_ROOT_CONFIRM", "1");
    }
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer timer;
    timer.start();
    process.start(MPIEXEC, QStringList{"--oversubscribe", "--host", "localhost:8", "--mca",
                                       "btl_tcp_if_include", "lo", "-np",
                                       QString::number(processes), CLUSTER_PROBE} +
                               args);
    MpiRun run;
    run.finished = process.waitForFinished(limitMs);
    if (!run.finished) {
        process.kill();
        process.waitForFinished(5000);
    }
    run.milliseconds = timer.elapsed();
    run.status = process.exitCode();
    run.output = QString::fromLocal8Bit(process.readAll());
    return run;
}

} // namespace

TEST(Cluster, EveryRankGetsRankZerosBytesAndRankZeroGetsEveryRanks) {
    for (int processes : {2, 4}) {
        const MpiRun run = mpirun(processes, {"roundtrip"});
        ASSERT_TRUE(run.finished) << run.output.toStdString();
        EXPECT_EQ(run.status, 0) << run.output.toStdString();
        // The same three payloads, whole, on every rank.
        for (const char* size : {"0", "1", "3145728"}) {
            const QRegularExpression line(QStringLiteral("rank \\d got %1 bytes (\\w+)").arg(size));
            QSet<QString> digests;
            int ranks = 0;
            for (auto it = line.globalMatch(run.output); it.hasNext(); ++ranks)
                digests << it.next().captured(1);
            EXPECT_EQ(ranks, processes) << size << "\n" << run.output.toStdString();
            EXPECT_EQ(digests.size(), 1) << size << "\n" << run.output.toStdString();
        }
        QStringList from;
        for (int rank = 0; rank < processes; ++rank)
            from << QStringLiteral("from %1").arg(rank);
        EXPECT_TRUE(run.output.contains("gathered: " + from.join(", ")))
            << run.output.toStdString();
    }
}

struct FaultCase {
    const char* name;
    const char* how;
    const char* line; // what the job's output names
};

class ClusterFaults : public ::testing::TestWithParam<FaultCase> {};

TEST_P(ClusterFaults, EndTheWholeJobWithinTheTimeoutSayingWhichRank) {
    const MpiRun run = mpirun(3, {GetParam().how, "2", "2"}, 30000);
    ASSERT_TRUE(run.finished) << "the job hung:\n" << run.output.toStdString();
    EXPECT_NE(run.status, 0);
    EXPECT_TRUE(run.output.contains(QString::fromUtf8(GetParam().line)))
        << run.output.toStdString();
    EXPECT_FALSE(run.output.contains("all frames done")) << run.output.toStdString();
    // Two seconds of timeout, and MPI's own start and end.
    EXPECT_LT(run.milliseconds, 20000);
}

// clang-format off
const FaultCase faultCases[] = {
    {"StoppedRank", "stop", "had no answer from rank 2 (host "},
    {"KilledRank",  "kill", "rank 2"},
};
// clang-format on
INSTANTIATE_TEST_SUITE_P(Table, ClusterFaults, ::testing::ValuesIn(faultCases), CaseName());
