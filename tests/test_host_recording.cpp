// Tests of recorded runs and their replays through the host: a live run with the script's
// wand, with a tracker and screens, played again picture for picture; videos checked with
// ffprobe and ffmpeg; damaged recordings and files changed since the recording.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <cmath>
#include <csignal>
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QWindow>

#include "app/stagehost.h"
#include "capture.h"
#include "casename.h"
#include "config/options.h"
#include "hostrun.h"
#include "interaction_stage.h"
#include "recording/recordingfile.h"
#include "recording/replayoptions.h"

namespace {

const QString examples = QStringLiteral(STAGEVIEW_SOURCE_DIR "/examples");

// The harbour of the example simulation: three kinds with a command each, three objects.
const char* const harbourDefinition = R"(<?xml version="1.0"?>
<scene>
  <scenario_object_type><name>patrol_boat</name><command><name>forward</name><type>0</type></command></scenario_object_type>
  <scenario_object_type><name>truck</name><command><name>forward</name><type>0</type></command></scenario_object_type>
  <scenario_object_type><name>buoy</name><command><name>forward</name><type>0</type></command></scenario_object_type>
</scene>
)";
const char* const harbourScenario = R"(<?xml version="1.0"?>
<scenario>
  <title>test harbour</title>
  <object object_id="pb1" object_type="patrol_boat"><translation>0:0:-12</translation><scale>1:1:1</scale></object>
  <object object_id="tr1" object_type="truck"><translation>-2:-3.5:-12</translation><scale>1:1:1</scale></object>
  <object object_id="by1" object_type="buoy"><translation>0:2:-12</translation><scale>1.5:1.5:1.5</scale></object>
</scenario>
)";

QStringList pictures(const QString& folder) {
    return QDir(folder).entryList({"*.png"}, QDir::Files, QDir::Name);
}

// Every picture of the run comes out of the replay under the same name, pixel for pixel.
void expectSamePictures(const QString& run, const QString& replay, int atLeast) {
    const QStringList names = pictures(run);
    EXPECT_GE(names.size(), atLeast) << qPrintable(names.join(' '));
    EXPECT_EQ(pictures(replay), names);
    for (const QString& name : names) {
        const QImage a(run + "/" + name), b(replay + "/" + name);
        ASSERT_FALSE(a.isNull()) << qPrintable(name);
        EXPECT_TRUE(a == b) << qPrintable(name) << " differs";
    }
}

// Starts a program that is not the project's and waits for it.
HostRun runForeign(const QString& program, const QStringList& arguments, int timeoutMs = 120000) {
    QProcess process;
    process.setProcessEnvironment(foreignEnvironment());
    process.start(program, arguments);
    return finishProcess(process, timeoutMs);
}

// A host run that takes live clients: started, its port read from what it prints.
struct ListeningHost {
    QProcess process;
    QString out;
    int live = 0;
    int tracker = 0;

    bool start(const QStringList& arguments, bool withTracker) {
        process.start(STAGEVIEW_HOST, arguments);
        const QRegularExpression liveLine("listening on 127\\.0\\.0\\.1:(\\d+)");
        const QRegularExpression trackerLine("tracker datagrams on udp 127\\.0\\.0\\.1:(\\d+)");
        while ((live == 0 || (withTracker && tracker == 0)) && process.waitForReadyRead(30000)) {
            out += QString::fromLocal8Bit(process.readAllStandardOutput());
            live = liveLine.match(out).captured(1).toInt();
            tracker = trackerLine.match(out).captured(1).toInt();
        }
        return live > 0 && (!withTracker || tracker > 0);
    }
    HostRun finish() {
        HostRun run = finishProcess(process, 120000);
        run.out = out + run.out;
        return run;
    }
};

// A live run recorded: the example simulation streams its snapshots while the road of one
// command drives the wand; more gives the screens or the tracker. The run's pictures go to
// the stage directory, the recording next to it.
struct RecordedLiveRun {
    HostStage stage{harbourDefinition};
    QTemporaryDir elsewhere;
    QString scenario = stage.write("harbour.xml", harbourScenario);
    QString script = stage.write("road.script", roadOfOneCommand);
    QString recording = elsewhere.filePath("live.rec");
    HostRun run;

    void record(const QStringList& more, bool withTracker) {
        ListeningHost host;
        ASSERT_TRUE(
            host.start(stage.arguments(scenario, QStringList{"--listen", "127.0.0.1:0", "--script",
                                                             script, "--record", recording,
                                                             "--output", stage.path("last.png")} +
                                                     more),
                       withTracker))
            << qPrintable(host.out);
        QProcess walker;
        if (withTracker) {
            walker.setProcessEnvironment(foreignEnvironment());
            walker.start("python3",
                         {examples + "/tracker/walk.py", "--port", QString::number(host.tracker),
                          "--duration", "2.5", "--radius", "0.5", "--period", "2"});
        }
        const HostRun simulation =
            runForeign("python3", {examples + "/live/simulate.py", "--scenario", scenario,
                                   "--connect", QStringLiteral("127.0.0.1:%1").arg(host.live),
                                   "--count", "20", "--rate", "10"});
        EXPECT_EQ(simulation.exitCode, 0) << qPrintable(simulation.err);
        if (withTracker)
            finishProcess(walker, 60000);
        run = host.finish();
        ASSERT_EQ(run.exitCode, 0) << qPrintable(run.err);
        EXPECT_TRUE(run.out.contains("recorded ")) << qPrintable(run.out);
    }
    HostRun replay(const QString& shots, const QStringList& more = {}) const {
        QDir().mkpath(shots);
        return runHost(QStringList{"--replay", recording, "--shots-dir", shots, "--output",
                                   shots + "/last.png"} +
                       more);
    }
};

// The live run's documents and the script's wand give the same pictures again: every PNG the
// script wrote and the last frame's.
TEST(Replay, ALiveRunGivesItsPicturesAgain) {
    RecordedLiveRun live;
    live.record({}, false);
    const QRegularExpression read("documents read (\\d+)");
    ASSERT_GT(read.match(live.run.out).captured(1).toInt(), 0) << qPrintable(live.run.out);
    const QString shots = live.elsewhere.filePath("replay");
    const HostRun replay = live.replay(shots);
    ASSERT_EQ(replay.exitCode, 0) << qPrintable(replay.err);
    expectSamePictures(live.stage.path(""), shots, 4);
    // The replay reads the stage's files, not its documents, which come from the recording.
    EXPECT_FALSE(replay.out.contains("listening on")) << qPrintable(replay.out);
}

// A two-screen layout seen from a tracked head, with the tracker's wand: every screen's
// pictures come again.
TEST(Replay, ALiveRunWithATrackerAndScreensGivesItsPicturesAgain) {
    RecordedLiveRun live;
    const QString layout = live.stage.write("screens.json", R"({
  "units_per_metre": 10, "head": [0, 0, 0.6], "eye_separation": 0.065,
  "screens": [
    {"name": "left", "lower_left": [-0.6, -0.17, 0.3], "lower_right": [-0.1, -0.17, 0],
     "upper_left": [-0.6, 0.17, 0.3], "size": [160, 120]},
    {"name": "front", "lower_left": [-0.3, -0.17, 0], "lower_right": [0.3, -0.17, 0],
     "upper_left": [-0.3, 0.17, 0], "size": [160, 120]}],
  "tracker": {"head_body": 0, "wand_flystick": 0}
})");
    live.record({"--screens", layout, "--tracker", "udp:0"}, true);
    EXPECT_TRUE(live.run.out.contains(QRegularExpression("tracker datagrams read [1-9]")))
        << qPrintable(live.run.out);
    const QString shots = live.elsewhere.filePath("replay");
    const HostRun replay = live.replay(shots);
    ASSERT_EQ(replay.exitCode, 0) << qPrintable(replay.err);
    // Two screens: start, selected and menu of each, and the last frame of each.
    expectSamePictures(live.stage.path(""), shots, 8);
    EXPECT_TRUE(QFile::exists(shots + "/last-front.png"));
}

// A scripted motionstage run, recorded, and the recording.
struct RecordedScriptRun {
    QTemporaryDir dir;
    QString stage = examples + "/motionstage";
    QString recording = dir.filePath("run.rec");

    HostRun record(const QStringList& more) {
        QDir().mkpath(dir.filePath("run"));
        return runHost(QStringList{"--stage", "motionstage", "--stage-dir", stage, "--scenario",
                                   stage + "/scenario.xml", "--script",
                                   stage + "/scripts/forward.script", "--size", "200x150",
                                   "--shots-dir", dir.filePath("run"), "--record", recording} +
                       more);
    }
};

// The objects' labels, which the host paints, come again with the recorded frames.
TEST(Replay, TheLabelsComeAgain) {
    RecordedScriptRun labelled;
    ASSERT_EQ(labelled.record({"--labels"}).exitCode, 0);
    const QString shots = labelled.dir.filePath("replay");
    const HostRun replay = runHost({"--replay", labelled.recording, "--shots-dir", shots});
    ASSERT_EQ(replay.exitCode, 0) << qPrintable(replay.err);
    expectSamePictures(labelled.dir.filePath("run"), shots, 6);
    // The labels show: the same run without them draws otherwise.
    RecordedScriptRun plain;
    ASSERT_EQ(plain.record({}).exitCode, 0);
    const QString name = pictures(plain.dir.filePath("run")).value(0);
    EXPECT_FALSE(QImage(plain.dir.filePath("run/" + name)) ==
                 QImage(labelled.dir.filePath("run/" + name)))
        << qPrintable(name);
}

// PSNR in dB of two pictures of a size, over the red, green and blue channels.
double psnr(const QImage& a, const QImage& b) {
    double squares = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            const double d[3] = {double(qRed(p) - qRed(q)), double(qGreen(p) - qGreen(q)),
                                 double(qBlue(p) - qBlue(q))};
            squares += d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
        }
    const double mse = squares / (3.0 * a.width() * a.height());
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

struct VideoFacts {
    QString codec;
    int width = 0;
    int height = 0;
    int frames = 0;
};

VideoFacts probe(const QString& file) {
    const HostRun run =
        runForeign("ffprobe", {"-v", "error", "-count_frames", "-select_streams", "v:0",
                               "-show_entries", "stream=codec_name,width,height,nb_read_frames",
                               "-of", "default=noprint_wrappers=1", file});
    EXPECT_EQ(run.exitCode, 0) << qPrintable(run.err);
    VideoFacts facts;
    for (const QString& line : run.out.split('\n')) {
        const QString value = line.section('=', 1);
        if (line.startsWith("codec_name="))
            facts.codec = value;
        else if (line.startsWith("width="))
            facts.width = value.toInt();
        else if (line.startsWith("height="))
            facts.height = value.toInt();
        else if (line.startsWith("nb_read_frames="))
            facts.frames = value.toInt();
    }
    return facts;
}

// The video's last frame, decoded by ffmpeg.
QImage lastFrame(const QString& file, int frames, const QString& png) {
    const HostRun run = runForeign("ffmpeg", {"-v", "error", "-y", "-i", file, "-vf",
                                              QStringLiteral("select=eq(n\\,%1)").arg(frames - 1),
                                              "-vsync", "0", "-frames:v", "1", png});
    EXPECT_EQ(run.exitCode, 0) << qPrintable(run.err);
    return QImage(png);
}

struct VideoCase {
    const char* name;
    bool replay;       // the video of a replay, else of the headless run itself
    QStringList more;  // more of the run's options
    QStringList files; // the videos' suffixes, as the PNGs'
    int width;
    int height;
};

class Video : public ::testing::TestWithParam<VideoCase> {};

// The file is H.264 at the run's size with a frame for each of the run's; its last frame is
// within 35 dB of the run's last PNG, overlay and all.
TEST_P(Video, IsH264AtTheRunsSizeWithItsFramesAndItsLastPicture) {
    const VideoCase& c = GetParam();
    RecordedScriptRun run;
    const QString video = run.dir.filePath("v.mp4");
    QStringList options = c.more + QStringList{"--output", run.dir.filePath("last.png")};
    if (!c.replay)
        options << "--video" << video;
    const HostRun recorded = run.record(options);
    ASSERT_EQ(recorded.exitCode, 0) << qPrintable(recorded.err);
    if (c.replay) {
        const HostRun replay =
            runHost({"--replay", run.recording, "--video", video, "--shots-dir",
                     run.dir.filePath("replay"), "--output", run.dir.filePath("replay.png")});
        ASSERT_EQ(replay.exitCode, 0) << qPrintable(replay.err);
        // Standard output is no terminal here: no progress line.
        EXPECT_FALSE(replay.out.contains("s left")) << qPrintable(replay.out);
    }
    const QRegularExpression frames("recorded (\\d+) frames");
    const int count = frames.match(recorded.out).captured(1).toInt();
    ASSERT_GT(count, 10) << qPrintable(recorded.out);
    for (const QString& suffix : c.files) {
        const QString file = run.dir.filePath("v" + suffix + ".mp4");
        const VideoFacts facts = probe(file);
        EXPECT_EQ(facts.codec, "h264") << qPrintable(file);
        EXPECT_EQ(facts.width, c.width);
        EXPECT_EQ(facts.height, c.height);
        EXPECT_EQ(facts.frames, count) << qPrintable(file);
        QImage decoded = lastFrame(file, count, run.dir.filePath("decoded" + suffix + ".png"));
        const QImage last(run.dir.filePath("last" + suffix + ".png"));
        ASSERT_EQ(decoded.size(), QSize(c.width, c.height));
        // An odd side's extra column or row repeats the last, and is left out here.
        decoded = decoded.copy(QRect(QPoint(0, 0), last.size()));
        if (!c.more.contains("--overlay")) {
            EXPECT_GE(psnr(decoded, last), 35.0) << qPrintable(file);
            continue;
        }
        // The overlay's one-pixel letters lose colour to H.264's halved chroma (even
        // lossless 4:2:0 keeps them only to about 35 dB): the video must be near the picture
        // with the overlay, and nearer to it than to the same frame without.
        RecordedScriptRun plain;
        ASSERT_EQ(plain.record({"--output", plain.dir.filePath("last.png")}).exitCode, 0);
        const QImage without(plain.dir.filePath("last.png"));
        EXPECT_GE(psnr(decoded, last), 30.0) << qPrintable(file);
        EXPECT_GT(psnr(decoded, last), psnr(decoded, without) + 3) << qPrintable(file);
    }
}

// clang-format off
const VideoCase videoCases[] = {
    {"OfTheRun",              false, {},                                       {""},         200, 150},
    {"OfAReplay",             true,  {},                                       {""},         200, 150},
    {"WithTheOverlay",        true,  {"--overlay"},                            {""},         200, 150},
    {"OneFilePerWall",        true,  {"--contexts", "2", "--wall-angle", "30"}, {"-1", "-2"}, 200, 150},
    {"OddSizesGetARowMore",   false, {"--size", "201x151"},                    {""},         202, 152},
};
// clang-format on
INSTANTIATE_TEST_SUITE_P(Table, Video, ::testing::ValuesIn(videoCases), CaseName());

// On a terminal (script(1) gives the replay one) the replay to video says how far it is, on
// one line that it rewrites in place, and ends it with the last frame.
TEST(Video, OnATerminalTheReplaySaysHowFarItIs) {
    RecordedScriptRun run;
    ASSERT_EQ(run.record({}).exitCode, 0);
    // script itself runs without the sanitizer runtime that a sanitizer job preloads into the
    // tests; the host it starts gets it back.
    const QString preload = qEnvironmentVariable("LD_PRELOAD");
    const QString command =
        QStringLiteral("%1'%2' --replay '%3' --video '%4' --shots-dir '%5'")
            .arg(preload.isEmpty() ? QString()
                                   : QStringLiteral("env LD_PRELOAD='%1' ").arg(preload),
                 STAGEVIEW_HOST, run.recording, run.dir.filePath("t.mp4"),
                 run.dir.filePath("replay"));
    const HostRun replay = runForeign("script", {"-qec", command, "/dev/null"});
    ASSERT_EQ(replay.exitCode, 0) << qPrintable(replay.out) << qPrintable(replay.err);
    EXPECT_TRUE(replay.out.contains(QStringLiteral("\r\x1b[Kstagehost: frame ")))
        << qPrintable(replay.out);
    EXPECT_TRUE(replay.out.contains(QRegularExpression("frame 51 of 51, 0 s left\\r?\\n")))
        << qPrintable(replay.out);
}

enum class Harm { CutMidFrame, FlipInAFrame, CutAtAFrame, NotARecording };

struct DamagedCase {
    const char* name;
    Harm harm;
    int exitCode;
    const char* says; // on standard error
};

class DamagedRecording : public ::testing::TestWithParam<DamagedCase> {};

// clang-format off
const DamagedCase damagedCases[] = {
    {"CutInsideAFrame",  Harm::CutMidFrame,   1, "is damaged at byte"},
    {"AFlippedByte",     Harm::FlipInAFrame,  1, "is damaged at byte"},
    {"CutAfterAFrame",   Harm::CutAtAFrame,   0, "without its end block"},
    {"NotARecording",    Harm::NotARecording, 1, "is not a stagehost recording"},
};
// clang-format on

// A recording cut or damaged two thirds in plays up to there: the pictures written before
// come out, and the line names the file (and the byte); a file that is no recording is
// refused before anything is drawn.
TEST_P(DamagedRecording, PlaysUpToTheDamageAndNamesTheFile) {
    const DamagedCase& c = GetParam();
    RecordedScriptRun run;
    ASSERT_EQ(run.record({}).exitCode, 0);
    QFile file(run.recording);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray bytes = file.readAll();
    file.close();
    // Blocks: after the 12 bytes of the file's header, 29 bytes of header and the payload.
    QVector<int> starts;
    for (int at = 12; at + 29 <= bytes.size();) {
        starts << at;
        const uchar* n = reinterpret_cast<const uchar*>(bytes.constData()) + at + 17;
        at += 29 + ((n[0] << 24) | (n[1] << 16) | (n[2] << 8) | n[3]);
    }
    const int frame = starts.size() * 2 / 3;
    switch (c.harm) {
    case Harm::CutMidFrame:
        bytes.truncate(starts[frame] + 40);
        break;
    case Harm::FlipInAFrame:
        bytes[starts[frame] + 31] = char(bytes[starts[frame] + 31] ^ 1);
        break;
    case Harm::CutAtAFrame:
        bytes.truncate(starts[frame]);
        break;
    case Harm::NotARecording:
        bytes = "<scenario/>";
        break;
    }
    const QString damaged = run.dir.filePath("damaged.rec");
    QFile out(damaged);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    out.close();
    const QString shots = run.dir.filePath("replay");
    QDir().mkpath(shots);
    const HostRun replay = runHost({"--replay", damaged, "--shots-dir", shots});
    EXPECT_EQ(replay.exitCode, c.exitCode) << qPrintable(replay.err);
    EXPECT_TRUE(replay.err.contains(damaged)) << qPrintable(replay.err);
    EXPECT_TRUE(replay.err.contains(c.says)) << qPrintable(replay.err);
    if (c.harm == Harm::NotARecording) {
        EXPECT_TRUE(pictures(shots).isEmpty());
        return;
    }
    if (c.harm != Harm::CutAtAFrame) {
        EXPECT_TRUE(replay.err.contains(QStringLiteral("at byte %1 ").arg(starts[frame])))
            << qPrintable(replay.err);
    }
    // The pictures before the damage are the run's.
    const QStringList written = pictures(shots);
    ASSERT_FALSE(written.isEmpty());
    EXPECT_LT(written.size(), pictures(run.dir.filePath("run")).size());
    for (const QString& name : written)
        EXPECT_TRUE(QImage(shots + "/" + name) == QImage(run.dir.filePath("run/" + name)))
            << qPrintable(name);
}

INSTANTIATE_TEST_SUITE_P(Table, DamagedRecording, ::testing::ValuesIn(damagedCases), CaseName());

// A run killed while it records leaves a recording that plays to its last whole frame.
TEST(Replay, AKilledRunsRecordingPlaysToItsLastWholeFrame) {
    HostStage stage(interaction::definition());
    const QString scenario =
        stage.write("one.xml", interaction::scenario({{"a", "vehicle", 0, 0, -10, 1}}));
    QTemporaryDir dir;
    const QString recording = dir.filePath("killed.rec");
    QProcess host;
    host.start(STAGEVIEW_HOST,
               stage.arguments(scenario, {"--frames", "10000000", "--record", recording,
                                          "--command", "scene:Start simulation"}));
    ASSERT_TRUE(host.waitForStarted());
    QElapsedTimer waited;
    waited.start();
    while (QFileInfo(recording).size() < 4000 && waited.elapsed() < 60000)
        QThread::msleep(20);
    ::kill(pid_t(host.processId()), SIGKILL);
    host.waitForFinished();
    ASSERT_GE(QFileInfo(recording).size(), 4000);
    const HostRun replay = runHost({"--replay", recording, "--output", dir.filePath("replay.png")});
    EXPECT_EQ(replay.exitCode, 0) << qPrintable(replay.err);
    EXPECT_TRUE(replay.err.contains("without its end block")) << qPrintable(replay.err);
    EXPECT_TRUE(replay.out.contains(QRegularExpression("frames? in"))) << qPrintable(replay.out);
}

// A stage file changed since the recording is named and the replay stops before drawing;
// --replay-anyway plays it; the same stage elsewhere (--stage-dir) plays the same pictures.
TEST(Replay, AChangedFileIsNamedAndStopsTheReplay) {
    RecordedScriptRun run;
    QTemporaryDir copy;
    for (const QString& name :
         {QStringLiteral("scenario.xml"), QStringLiteral("scene/motionstage.scn"),
          QStringLiteral("scripts/forward.script")}) {
        QDir().mkpath(QFileInfo(copy.filePath(name)).absolutePath());
        ASSERT_TRUE(QFile::copy(run.stage + "/" + name, copy.filePath(name)));
    }
    run.stage = copy.path();
    ASSERT_EQ(run.record({}).exitCode, 0);

    QTemporaryDir moved;
    ASSERT_TRUE(QFile::copy(copy.filePath("scenario.xml"), moved.filePath("scenario.xml")));
    QDir().mkpath(moved.filePath("scene"));
    ASSERT_TRUE(QFile::copy(copy.filePath("scene/motionstage.scn"),
                            moved.filePath("scene/motionstage.scn")));
    const QString elsewhere = run.dir.filePath("elsewhere");
    const HostRun replayed =
        runHost({"--replay", run.recording, "--stage-dir", moved.path(), "--shots-dir", elsewhere});
    ASSERT_EQ(replayed.exitCode, 0) << qPrintable(replayed.err);
    expectSamePictures(run.dir.filePath("run"), elsewhere, 5);

    QFile scenario(copy.filePath("scenario.xml"));
    ASSERT_TRUE(scenario.open(QIODevice::Append));
    scenario.write("<!-- changed -->\n");
    scenario.close();
    const QString shots = run.dir.filePath("replay");
    QDir().mkpath(shots);
    const HostRun stopped = runHost({"--replay", run.recording, "--shots-dir", shots});
    EXPECT_EQ(stopped.exitCode, 1);
    EXPECT_TRUE(stopped.err.contains(QStringLiteral("the scenario %1 has changed since the "
                                                    "recording")
                                         .arg(copy.filePath("scenario.xml"))))
        << qPrintable(stopped.err);
    EXPECT_TRUE(pictures(shots).isEmpty());
    const HostRun anyway =
        runHost({"--replay", run.recording, "--shots-dir", shots, "--replay-anyway"});
    EXPECT_EQ(anyway.exitCode, 0) << qPrintable(anyway.err);
    EXPECT_TRUE(anyway.err.contains("playing it anyway")) << qPrintable(anyway.err);
    EXPECT_FALSE(pictures(shots).isEmpty());
}

struct WindowCase {
    const char* name;
    QVector<int> keys;  // pressed once the replay runs
    int waitMs;         // then this long before Esc
    QVector<int> later; // pressed half way through the wait
    const char* left;   // where the replay was left, as it says
    bool atHalfTime;    // the time it was left at is the first frame's at half the recording
    int atMost;         // frames played at most (0: any number)
};

class ReplayWindowKeys : public ::testing::TestWithParam<WindowCase> {};

// clang-format off
const WindowCase windowCases[] = {
    {"PausedItStepsFrameByFrame",   {Qt::Key_Space, Qt::Key_Right, Qt::Key_Right, Qt::Key_Right}, 800, {},  "left at frame 3 of 51",  false, 0},
    {"PausedItStaysAtTheStart",     {Qt::Key_Space},                                               500, {},  "left at frame 0 of 51",  false, 0},
    {"FiveJumpsToTheMiddle",        {Qt::Key_Space, Qt::Key_5},                                    2000, {}, "",                       true,  0},
    {"EndPlaysToTheLastFrame",      {Qt::Key_End},                                                 2500, {}, "left at frame 51 of 51", false, 0},
    // 2.55 s of frames: in 1.2 s at eight times the speed all of them, at half the speed
    // about 12 (the pace only slows when the machine is slow).
    {"EightfoldSpeedPlaysItAll",    {Qt::Key_Plus, Qt::Key_Plus, Qt::Key_Plus},                    1200, {}, "left at frame 51 of 51", false, 0},
    // Back from the end: the replay starts again and plays up to the time.
    {"BackToTheMiddleFromTheEnd",   {Qt::Key_Space, Qt::Key_End},                                  3000, {Qt::Key_5},    "",                       true,  0},
    {"HomeFromTheEnd",              {Qt::Key_Space, Qt::Key_End},                                  2000, {Qt::Key_Home}, "left at frame 0 of 51",  false, 0},
    {"HalfSpeedPlaysAQuarter",      {Qt::Key_Minus},                                               1200, {}, "",                       false, 16},
};
// clang-format on

// The replay in a window, in this process: keys pressed on its window once it runs, then
// Esc; the line it ends with says where it was left.
TEST_P(ReplayWindowKeys, MoveTheReplayAsTheySay) {
    const WindowCase& c = GetParam();
    RecordedScriptRun run;
    ASSERT_EQ(run.record({}).exitCode, 0);
    HostOptions given;
    QString error;
    ASSERT_EQ(parseHostOptions({"stagehost", "--replay", run.recording, "--window", "--shots-dir",
                                run.dir.filePath("window")},
                               &given, &error),
              ParseResult::Run)
        << error.toStdString();
    RecordingReader reader;
    ASSERT_TRUE(reader.open(run.recording, &error)) << error.toStdString();
    HostOptions options;
    QString shots;
    ASSERT_TRUE(replayOptions(given, reader.header(), &options, &shots, &error));
    const QString here = QDir::currentPath();
    int status = -1;
    std::string out;
    {
        StreamCapture captured(1);
        StageHost host(options);
        host.setReplay(&reader, shots);
        // Once the replay has said it starts, its window takes the keys.
        QTimer poll;
        bool pressed = false;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (pressed || captured.text().find("replaying") == std::string::npos)
                return;
            pressed = true;
            QWindow* window = QGuiApplication::topLevelWindows().value(0);
            auto press = [window](int key) {
                QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
                QCoreApplication::sendEvent(window, &event);
            };
            for (int key : c.keys)
                press(key);
            QTimer::singleShot(c.waitMs / 2, [press, &c] {
                for (int key : c.later)
                    press(key);
            });
            QTimer::singleShot(c.waitMs, [press] { press(Qt::Key_Escape); });
        });
        poll.start(5);
        status = host.run();
        std::fflush(stdout);
        out = captured.text();
    }
    QDir::setCurrent(here);
    EXPECT_EQ(status, 0);
    const QRegularExpressionMatch left =
        QRegularExpression("left at frame (\\d+) of (\\d+) \\(([0-9.]+) s of ([0-9.]+) s\\)")
            .match(QString::fromStdString(out));
    ASSERT_TRUE(left.hasMatch()) << out;
    if (*c.left) {
        EXPECT_TRUE(left.captured(0).startsWith(c.left)) << out;
    }
    if (c.atMost > 0) {
        EXPECT_LE(left.captured(1).toInt(), c.atMost) << out;
    }
    if (c.atHalfTime) {
        // The first frame at half the recording's time or later; frames are 0.05 s long.
        const double time = left.captured(3).toDouble(), total = left.captured(4).toDouble();
        EXPECT_GE(time, total / 2 - 0.01) << out;
        EXPECT_LT(time, total / 2 + 0.06) << out;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ReplayWindowKeys, ::testing::ValuesIn(windowCases), CaseName());

} // namespace
