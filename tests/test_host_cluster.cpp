// Tests of the host as several processes under mpirun on this machine: every process's
// pictures equal those of one process drawing the same screens, commands and documents reach
// every process, files that differ and processes that stop or die end the job with their line.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>
#include <csignal>
#include <gtest/gtest.h>
#include <unistd.h>

#include "casename.h"
#include "hostrun.h"
#include "interaction_stage.h"

namespace {

const QString examples = QStringLiteral(STAGEVIEW_SOURCE_DIR "/examples");

// mpirun's environment: as root, as CI runs, Open MPI must be told that this is meant; a mark
// of this run lets a test find its processes.
QProcessEnvironment mpiEnvironment(const QString& mark = QString()) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (geteuid() == 0) {
        env.insert("OMPI_ALLOW_RUN_AS_ROOT", "1");
        env.insert("OMPI_ALLOW_RUN_AS_ROOT_CONFIRM", "1");
    }
    if (!mark.isEmpty())
        env.insert("STAGEVIEW_TEST_MARK", mark);
    return env;
}

// mpirun's own arguments for processes on this machine only; apps is one or more
// "-np N host args" groups, ":" between them.
QStringList mpiArguments(const QList<QPair<int, QStringList>>& apps) {
    QStringList args{"--oversubscribe",    "--host", "localhost:8", "--mca",
                     "btl_tcp_if_include", "lo"};
    for (int i = 0; i < apps.size(); ++i) {
        if (i > 0)
            args << ":";
        args << "-np" << QString::number(apps[i].first) << "-x"
             << "STAGEVIEW_TEST_MARK" << STAGEVIEW_HOST << apps[i].second;
    }
    return args;
}

HostRun mpirunHost(const QList<QPair<int, QStringList>>& apps, int timeoutMs = 240000) {
    QProcess process;
    process.setProcessEnvironment(mpiEnvironment("none"));
    process.start(MPIEXEC, mpiArguments(apps));
    return finishProcess(process, timeoutMs);
}

// The PNG files in a folder, by name.
QStringList pictures(const QString& folder) {
    return QDir(folder).entryList({"*.png"}, QDir::Files, QDir::Name);
}

// Every picture of one process's run equals the same file of the cluster's run.
void expectSamePictures(const QString& single, const QString& cluster) {
    const QStringList names = pictures(single);
    ASSERT_FALSE(names.isEmpty());
    EXPECT_EQ(pictures(cluster), names);
    for (const QString& name : names) {
        const QImage a(single + "/" + name), b(cluster + "/" + name);
        ASSERT_FALSE(a.isNull()) << qPrintable(name);
        EXPECT_TRUE(a == b) << qPrintable(name) << " differs";
    }
}

struct LayoutCase {
    const char* name;
    int processes;
    QStringList screens; // host arguments that give the screens
    const char* layout;  // a layout file's text, or null
};

class ClusterLayouts : public ::testing::TestWithParam<LayoutCase> {};

// Each process draws only its own screens, with the scene in step, so that together they
// write what one process writes.
TEST_P(ClusterLayouts, EveryProcessDrawsWhatOneProcessDraws) {
    const LayoutCase& c = GetParam();
    QTemporaryDir dir;
    const QString stage = examples + "/motionstage";
    QStringList common{
        "--stage",    "motionstage",           "--stage-dir", stage,
        "--scenario", stage + "/scenario.xml", "--script",    stage + "/scripts/forward.script"};
    common << c.screens;
    if (c.layout) {
        QFile layout(dir.filePath("layout.json"));
        ASSERT_TRUE(layout.open(QIODevice::WriteOnly));
        layout.write(c.layout);
        layout.close();
        common << "--screens" << layout.fileName();
    }
    QDir().mkpath(dir.filePath("one"));
    QDir().mkpath(dir.filePath("all"));
    const HostRun one = runHost(common + QStringList{"--shots-dir", dir.filePath("one")});
    ASSERT_EQ(one.exitCode, 0) << qPrintable(one.err);
    const HostRun all = mpirunHost(
        {{c.processes, common + QStringList{"--cluster", "--shots-dir", dir.filePath("all")}}});
    ASSERT_EQ(all.exitCode, 0) << qPrintable(all.out) << qPrintable(all.err);
    EXPECT_TRUE(all.out.contains(QStringLiteral("cluster of %1 processes").arg(c.processes)));
    expectSamePictures(dir.filePath("one"), dir.filePath("all"));
}

// The layouts' screens turn as walls do; "rank" gives each to a process, rank 0 without the
// wand's screen in one of them.
const char* const twoRanksLayout = R"({ "screens": [
  { "name": "left", "lower_left": [-2, -0.75, 0], "lower_right": [0, -0.75, -2],
    "upper_left": [-2, 0.75, 0], "size": [160, 120], "rank": 1 },
  { "name": "front", "lower_left": [-1, -0.375, -1], "lower_right": [1, -0.375, -1],
    "upper_left": [-1, 0.375, -1], "size": [160, 120], "rank": 1 },
  { "name": "right", "lower_left": [0, -0.75, -2], "lower_right": [2, -0.75, 0],
    "upper_left": [0, 0.75, -2], "size": [160, 120], "rank": 0 } ] })";

// clang-format off
const LayoutCase layoutCases[] = {
    {"TwoWallsOnTwoProcesses",   2, {"--contexts", "2", "--wall-angle", "30", "--size", "200x150"}, nullptr},
    {"ThreeWallsOnTwoProcesses", 2, {"--contexts", "3", "--wall-angle", "40", "--size", "160x120"}, nullptr},
    {"FourWallsOnFourProcesses", 4, {"--contexts", "4", "--wall-angle", "30", "--size", "120x90"},  nullptr},
    {"LayoutWithRanks",          2, {},                                                              twoRanksLayout},
    // Every process labels its own walls, from the view the replayed calls make.
    {"LabelsOnTwoProcesses",     2, {"--contexts", "2", "--wall-angle", "30", "--size", "200x150", "--labels"}, nullptr},
};
// clang-format on
INSTANTIATE_TEST_SUITE_P(Table, ClusterLayouts, ::testing::ValuesIn(layoutCases), CaseName());

class ClusterExamples : public ::testing::TestWithParam<const char*> {};

// The road of one command of each bundled example on two walls, one per process.
TEST_P(ClusterExamples, TheWholeRoadGivesTheSamePicturesOnEveryProcess) {
    const QString name = GetParam();
    const QString stage = examples + "/" + name;
    QTemporaryDir dir;
    const QStringList common{"--stage",      name,
                             "--stage-dir",  stage,
                             "--scenario",   stage + "/scenario.xml",
                             "--script",     stage + "/scripts/forward.script",
                             "--contexts",   "2",
                             "--wall-angle", "30",
                             "--size",       "240x180"};
    QDir().mkpath(dir.filePath("one"));
    QDir().mkpath(dir.filePath("all"));
    const HostRun one = runHost(common + QStringList{"--shots-dir", dir.filePath("one")});
    ASSERT_EQ(one.exitCode, 0) << qPrintable(one.err);
    const HostRun all =
        mpirunHost({{2, common + QStringList{"--cluster", "--shots-dir", dir.filePath("all")}}});
    ASSERT_EQ(all.exitCode, 0) << qPrintable(all.out) << qPrintable(all.err);
    expectSamePictures(dir.filePath("one"), dir.filePath("all"));
}

INSTANTIATE_TEST_SUITE_P(AllStages, ClusterExamples,
                         ::testing::Values("basicstage", "motionstage", "earthstage"),
                         [](const auto& info) { return std::string(info.param); });

// Rank 0 records the calls it sends the others: the recording replays in one process with
// every process's pictures, screen by screen.
TEST(HostCluster, ARecordedRunReplaysInOneProcessWithThePicturesOfEveryScreen) {
    const QString stage = examples + "/motionstage";
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath("all"));
    QDir().mkpath(dir.filePath("replay"));
    const QString recording = dir.filePath("cluster.rec");
    const HostRun all = mpirunHost(
        {{2,
          {"--stage", "motionstage", "--stage-dir", stage, "--scenario", stage + "/scenario.xml",
           "--script", stage + "/scripts/forward.script", "--contexts", "3", "--wall-angle", "30",
           "--size", "160x120", "--cluster", "--shots-dir", dir.filePath("all"), "--record",
           recording}}});
    ASSERT_EQ(all.exitCode, 0) << qPrintable(all.out) << qPrintable(all.err);
    EXPECT_TRUE(all.out.contains("recorded ")) << qPrintable(all.out);
    const HostRun replay = runHost({"--replay", recording, "--shots-dir", dir.filePath("replay")});
    ASSERT_EQ(replay.exitCode, 0) << qPrintable(replay.err);
    // Both processes' screens: walls 1 and 3 from rank 0, wall 2 from rank 1.
    EXPECT_TRUE(pictures(dir.filePath("all")).join(' ').contains("-2.png"));
    expectSamePictures(dir.filePath("all"), dir.filePath("replay"));
}

// A scenario document from a live client and a command string on the command line reach the
// process that draws the second wall as they reach rank 0.
TEST(HostCluster, ADocumentFromAClientAndACommandReachEveryProcess) {
    HostStage stage(interaction::definition());
    const QString start =
        stage.write("start.xml", interaction::scenario({{"ahead", "vehicle", 0, 0, -10, 1},
                                                        {"aside", "vehicle", 3, 1, -12, 1}}));
    const QByteArray document = interaction::scenario(
        {{"ahead", "vehicle", -2, 1, -9, 1}, {"third", "vehicle", 4, -1, -14, 1}});
    const QString later = stage.write("later.xml", document);
    const QStringList walls{"--contexts", "2", "--wall-angle", "25",
                            "--frames",   "3", "--command",    "scenario_object:forward:ahead:0"};

    // One process reading the later document from its file.
    const HostRun one =
        runHost(stage.arguments(later, walls + QStringList{"--output", stage.path("one.png")}));
    ASSERT_EQ(one.exitCode, 0) << qPrintable(one.err);

    QProcess cluster;
    cluster.setProcessEnvironment(mpiEnvironment("none"));
    const QStringList untilClientsGo = walls.mid(0, 4) + walls.mid(6) + QStringList{"--verbose"};
    cluster.start(
        MPIEXEC,
        mpiArguments(
            {{2, stage.arguments(start, untilClientsGo + QStringList{"--cluster", "--listen",
                                                                     "127.0.0.1:0", "--output",
                                                                     stage.path("all.png")})}}));
    // The port rank 0 took, as it prints it.
    QString out;
    QRegularExpressionMatch port;
    QElapsedTimer waited;
    waited.start();
    while (
        !(port = QRegularExpression("listening on 127\\.0\\.0\\.1:(\\d+)").match(out)).hasMatch() &&
        waited.elapsed() < 120000) {
        cluster.waitForReadyRead(200);
        out += QString::fromLocal8Bit(cluster.readAllStandardOutput());
    }
    ASSERT_TRUE(port.hasMatch()) << qPrintable(out);
    QTcpSocket client;
    client.connectToHost("127.0.0.1", quint16(port.captured(1).toInt()));
    ASSERT_TRUE(client.waitForConnected(10000));
    client.write("scenario " + QByteArray::number(document.size()) + "\n" + document);
    ASSERT_TRUE(client.waitForBytesWritten(10000));
    client.disconnectFromHost();
    if (client.state() != QAbstractSocket::UnconnectedState)
        client.waitForDisconnected(10000);
    ASSERT_TRUE(cluster.waitForFinished(120000)) << qPrintable(out);
    out += QString::fromLocal8Bit(cluster.readAllStandardOutput());
    const QString err = QString::fromLocal8Bit(cluster.readAllStandardError());
    ASSERT_EQ(cluster.exitCode(), 0) << qPrintable(out) << qPrintable(err);
    EXPECT_TRUE(out.contains("documents read 1, refused 0")) << qPrintable(out);
    // The object says so on every process that the command reaches.
    EXPECT_EQ(err.count("command: forward"), 2) << qPrintable(err);
    for (const char* wall : {"-1.png", "-2.png"}) {
        const QImage expected = stage.image(QString("one") + wall);
        ASSERT_FALSE(expected.isNull());
        EXPECT_TRUE(stage.image(QString("all") + wall) == expected) << wall;
    }
}

// A process that holds another scenario than rank 0's ends the job before the first frame,
// with the rank, its host and the file.
TEST(HostCluster, AProcessWithAnotherFileIsRefusedBeforeTheFirstFrame) {
    HostStage stage(interaction::definition());
    const QString ours =
        stage.write("ours.xml", interaction::scenario({{"a", "vehicle", 0, 0, -10, 1}}));
    const QString theirs =
        stage.write("theirs.xml", interaction::scenario({{"a", "vehicle", 1, 0, -10, 1}}));
    const QStringList walls{"--contexts", "2", "--frames", "3", "--output", stage.path("x.png")};
    const HostRun run = mpirunHost({{1, stage.arguments(ours, walls + QStringList{"--cluster"})},
                                    {1, stage.arguments(theirs, walls + QStringList{"--cluster"})}},
                                   120000);
    EXPECT_NE(run.exitCode, 0);
    EXPECT_TRUE(run.err.contains(
        QRegularExpression("stagehost: rank 1 on host \\S+ has a different scenario: " +
                           QRegularExpression::escape(theirs))))
        << qPrintable(run.err);
    EXPECT_FALSE(run.out.contains("drawing the first frame")) << qPrintable(run.out);
    EXPECT_TRUE(pictures(stage.path("")).isEmpty());
}

// The distinct lines of a text, sorted, but for the terrain's line for each new context: each
// process numbers its own contexts from 1.
QStringList distinctLines(const QString& text) {
    QStringList lines = text.split('\n', Qt::SkipEmptyParts);
    lines = lines.filter(QRegularExpression("^(?!contextID: \\d+$)"));
    lines.removeDuplicates();
    lines.sort();
    return lines;
}

// A terrain that no process has is no difference between them: the job runs as one process
// runs, with the scene's own line, and draws the same pictures without terrain.
TEST(HostCluster, AScenarioWithATerrainThatNoProcessHasRunsAsOneProcessRuns) {
    HostStage stage(interaction::definition());
    QByteArray document = interaction::scenario({{"a", "vehicle", 0, 0, -10, 1}});
    document.replace("</scenario>", "<terrain>maps/none.dem</terrain>\n</scenario>");
    const QString scenario = stage.write("s.xml", document);
    const QStringList walls{"--contexts", "2", "--frames", "3"};
    const HostRun one =
        runHost(stage.arguments(scenario, walls + QStringList{"--output", stage.path("one.png")}));
    ASSERT_EQ(one.exitCode, 0) << qPrintable(one.err);
    ASSERT_TRUE(one.err.contains("Error maps/none.dem: File not found")) << qPrintable(one.err);
    const HostRun all =
        mpirunHost({{2, stage.arguments(scenario, walls + QStringList{"--cluster", "--output",
                                                                      stage.path("all.png")})}},
                   120000);
    EXPECT_EQ(all.exitCode, one.exitCode) << qPrintable(all.out) << qPrintable(all.err);
    // Each process prints what one process prints.
    EXPECT_EQ(distinctLines(all.err).join('\n').toStdString(),
              distinctLines(one.err).join('\n').toStdString());
    EXPECT_EQ(all.err.count("Error maps/none.dem: File not found"), 2) << qPrintable(all.err);
    for (const char* wall : {"-1.png", "-2.png"}) {
        const QImage expected = stage.image(QString("one") + wall);
        ASSERT_FALSE(expected.isNull());
        EXPECT_TRUE(stage.image(QString("all") + wall) == expected) << wall;
    }
}

// A terrain that some processes lack ends the job before the first frame, naming them.
TEST(HostCluster, ATerrainThatSomeProcessesLackEndsTheJobNamingThem) {
    QFile dem(QStringLiteral(STAGEVIEW_SOURCE_DIR "/tests/fixtures/dem/utm-zres.dem"));
    ASSERT_TRUE(dem.open(QIODevice::ReadOnly));
    const QByteArray terrain = dem.readAll();
    QByteArray document = interaction::scenario({{"a", "vehicle", 0, 0, -10, 1}});
    document.replace("</scenario>", "<terrain>maps/t.dem</terrain>\n</scenario>");
    HostStage holding(interaction::definition()), lacking(interaction::definition());
    holding.write("maps/t.dem", terrain);
    const QStringList walls{"--contexts", "3", "--frames", "3", "--cluster"};
    const QStringList withIt = holding.arguments(
        holding.write("s.xml", document), walls + QStringList{"--output", holding.path("x.png")});
    const QStringList without = lacking.arguments(
        lacking.write("s.xml", document), walls + QStringList{"--output", lacking.path("x.png")});
    const HostRun run = mpirunHost({{1, withIt}, {2, without}}, 120000);
    EXPECT_NE(run.exitCode, 0);
    EXPECT_TRUE(run.err.contains(QRegularExpression(
        "stagehost: rank 1 on host \\S+ and rank 2 on host \\S+ lack the terrain " +
        QRegularExpression::escape(lacking.path("maps/t.dem")) +
        ", which rank 0 has; every process must use the same files: ending the job before the "
        "first frame\n")))
        << qPrintable(run.err);
    EXPECT_FALSE(run.err.contains("not a regular file")) << qPrintable(run.err);
    EXPECT_FALSE(run.out.contains("drawing the first frame")) << qPrintable(run.out);
    EXPECT_TRUE(pictures(holding.path("")).isEmpty());
    EXPECT_TRUE(pictures(lacking.path("")).isEmpty());
}

struct OptionCase {
    const char* name;
    QStringList other; // rank 1's options in place of rank 0's
    const char* option;
};

class ClusterOptions : public ::testing::TestWithParam<OptionCase> {};

// A process started with another option that shapes the picture or the run ends the job
// before the first frame, naming the option.
TEST_P(ClusterOptions, AProcessStartedOtherwiseEndsTheJobNamingTheOption) {
    const OptionCase& c = GetParam();
    HostStage stage(interaction::definition());
    const QString scenario =
        stage.write("s.xml", interaction::scenario({{"a", "vehicle", 0, 0, -10, 1}}));
    QFile layout(stage.path("layout.json"));
    ASSERT_TRUE(layout.open(QIODevice::WriteOnly));
    layout.write(R"({ "screens": [
  { "name": "left", "lower_left": [-2, -0.75, 0], "lower_right": [0, -0.75, -2],
    "upper_left": [-2, 0.75, 0], "size": [160, 120], "rank": 0 },
  { "name": "right", "lower_left": [0, -0.75, -2], "lower_right": [2, -0.75, 0],
    "upper_left": [0, 0.75, -2], "size": [160, 120], "rank": 1 } ] })");
    layout.close();
    const QStringList common{"--contexts", "2",        "--frames",         "3",
                             "--cluster",  "--output", stage.path("x.png")};
    QStringList theirs = common;
    for (int k = 0; k + 1 < c.other.size(); k += 2) {
        const int at = theirs.indexOf(c.other[k]);
        if (at >= 0)
            theirs[at + 1] = c.other[k + 1];
        else
            theirs << c.other[k] << c.other[k + 1];
    }
    theirs.replaceInStrings("LAYOUT", layout.fileName());
    const HostRun run = mpirunHost(
        {{1, stage.arguments(scenario, common)}, {1, stage.arguments(scenario, theirs)}}, 120000);
    EXPECT_NE(run.exitCode, 0);
    EXPECT_TRUE(run.err.contains(QRegularExpression(
        "stagehost: rank 1 on host \\S+ was started with another " +
        QRegularExpression::escape(c.option) +
        " than rank 0; every process must be started with the same options that shape the "
        "picture or the run: ending the job before the first frame\n")))
        << qPrintable(run.err);
    EXPECT_FALSE(run.out.contains("drawing the first frame")) << qPrintable(run.out);
    EXPECT_TRUE(pictures(stage.path("")).isEmpty());
}

// clang-format off
const OptionCase optionCases[] = {
    {"DeltaTime", {"--delta-time", "0.02"},                    "--delta-time"},
    {"Contexts",  {"--contexts", "3"},                         "--contexts"},
    {"Frames",    {"--frames", "4"},                           "--frames"},
    {"Command",   {"--command", "scenario_object:forward:a:0"}, "--command"},
    {"Size",      {"--size", "200x150"},                       "--size"},
    {"Fov",       {"--fov", "60"},                             "--fov"},
    {"View",      {"--view", "0,1,0"},                         "--view"},
    {"Layout",    {"--screens", "LAYOUT"},                     "--screens"},
    {"Labels",    {"--labels", "callsign"},                    "--labels"},
};
// clang-format on
INSTANTIATE_TEST_SUITE_P(Table, ClusterOptions, ::testing::ValuesIn(optionCases), CaseName());

// The pid of the process of the given rank in the run marked mark.
qint64 processOf(const QString& mark, int rank) {
    for (const QString& entry : QDir("/proc").entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        QFile environ("/proc/" + entry + "/environ");
        if (!environ.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> variables = environ.readAll().split('\0');
        if (variables.contains("STAGEVIEW_TEST_MARK=" + mark.toUtf8()) &&
            variables.contains("OMPI_COMM_WORLD_RANK=" + QByteArray::number(rank))) {
            QFile exe("/proc/" + entry + "/cmdline");
            if (exe.open(QIODevice::ReadOnly) && exe.readAll().contains("stagehost"))
                return pid;
        }
    }
    return 0;
}

struct FaultCase {
    const char* name;
    int signal;
    const char* line; // in the job's output
};

class ClusterFaults : public ::testing::TestWithParam<FaultCase> {};

// A process stopped or killed mid-run ends the whole job within the timeout (2 s here), and
// the job says which process.
TEST_P(ClusterFaults, EndTheJobWithinTheTimeoutNamingTheProcess) {
    HostStage stage(interaction::definition());
    const QString scenario =
        stage.write("s.xml", interaction::scenario({{"a", "vehicle", 0, 0, -10, 1}}));
    const QString mark = QUuid::createUuid().toString(QUuid::WithoutBraces);
    QProcess cluster;
    cluster.setProcessEnvironment(mpiEnvironment(mark));
    cluster.setProcessChannelMode(QProcess::MergedChannels);
    cluster.start(
        MPIEXEC,
        mpiArguments({{2, stage.arguments(scenario, {"--contexts", "2", "--frames", "10000000",
                                                     "--cluster", "--cluster-timeout", "2"})}}));
    ASSERT_TRUE(cluster.waitForStarted(10000));
    // Once frames run, the second process stops or dies.
    QString out;
    QElapsedTimer waited;
    waited.start();
    while (!out.contains("first frame in context 2 drawn") && waited.elapsed() < 120000 &&
           cluster.state() == QProcess::Running) {
        cluster.waitForReadyRead(200);
        out += QString::fromLocal8Bit(cluster.readAll());
    }
    // Past the first frame, whose waits are long, frames run at once.
    QThread::msleep(500);
    const qint64 victim = processOf(mark, 1);
    ASSERT_NE(victim, 0) << qPrintable(out + QString::fromLocal8Bit(cluster.readAll()));
    ::kill(pid_t(victim), GetParam().signal);
    QElapsedTimer ending;
    ending.start();
    const bool ended = cluster.waitForFinished(30000);
    if (!ended) {
        ::kill(pid_t(victim), SIGKILL);
        cluster.kill();
        cluster.waitForFinished(5000);
    }
    out += QString::fromLocal8Bit(cluster.readAll());
    ASSERT_TRUE(ended) << "the job hung:\n" << qPrintable(out);
    EXPECT_NE(cluster.exitCode(), 0);
    EXPECT_LT(ending.elapsed(), 20000);
    EXPECT_TRUE(out.contains(QString::fromUtf8(GetParam().line))) << qPrintable(out);
}

// clang-format off
const FaultCase faultCases[] = {
    {"Stopped", SIGSTOP, "had no answer from rank 1 (host "},
    {"Killed",  SIGKILL, "rank 1"},
};
// clang-format on
INSTANTIATE_TEST_SUITE_P(Table, ClusterFaults, ::testing::ValuesIn(faultCases), CaseName());

// The example CAVE runs as its config stands under mpirun, a process per screen, with the
// README's script; only its tracker port (any free one) and the pictures' folder are the
// test's.
TEST(HostCluster, TheExampleCaveRunsAsItsConfigStands) {
    QTemporaryDir dir;
    const HostRun run =
        mpirunHost({{4,
                     {"--config", examples + "/rooms/cave.json", "--tracker", "udp:0", "--script",
                      examples + "/rooms/cave.script", "--shots-dir", dir.path()}}});
    ASSERT_EQ(run.exitCode, 0) << qPrintable(run.out) << qPrintable(run.err);
    EXPECT_TRUE(run.out.contains("cluster of 4 processes")) << qPrintable(run.out);
    EXPECT_EQ(pictures(dir.path()),
              (QStringList{"cave-floor.png", "cave-front.png", "cave-left.png", "cave-right.png"}));
    for (const QString& name : pictures(dir.path()))
        EXPECT_GT(coveredPixels(QImage(dir.filePath(name))), 1000) << qPrintable(name);
}

TEST(HostCluster, OneProcessIsCountedInTheSingular) {
    QTemporaryDir dir;
    const HostRun run = mpirunHost(
        {{1, {"--cluster", "--stage-dir", dir.path(), "--keep-going", "--size", "32x24"}}});
    ASSERT_EQ(run.exitCode, 0) << qPrintable(run.out) << qPrintable(run.err);
    EXPECT_TRUE(run.out.contains("stagehost: cluster of 1 process (rank 0 on "))
        << qPrintable(run.out);
}

} // namespace
