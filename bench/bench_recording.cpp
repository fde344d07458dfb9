// Benchmarks of recording: its cost per frame, the bytes of a live run a minute, H.264 encoding
// against FFmpeg's own command-line encoder, and a replay's frame rate against the run's.
#include <GL/gl.h>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <memory>

#include "benchdata.h"
#include "calls/recordingscene.h"
#include "figures.h"
#include "glwindow.h"
#include "paired.h"
#include "recording/recordingfile.h"
#include "recording/videowriter.h"
#include "scene.h"

namespace {

// A scene of count objects in a window's context; frames as the host makes them, with the
// input of a moving wand, through a recording of the calls or straight to the scene.
struct RecordedScene {
    explicit RecordedScene(int count) : window(640, 480) {
        benchdata::definitionFile(10, 2, 1);
        window.makeCurrent();
        scene = std::make_unique<Scene>();
        scene->readSceneDefinition();
        scene->initializeScene();
        window.setPerspective(45, 0.1, 10000);
        QFile file(benchdata::scenarioFile(count));
        file.open(QIODevice::ReadOnly);
        scene->readScene(&file);
        scene->setSimulationMode(true);
        recording = std::make_unique<RecordingScene>(scene.get());
        recording->setKeepFrames(true);
    }
    ~RecordedScene() {
        window.makeCurrent();
        recording.reset();
        scene.reset();
    }
    // The same input every frame, so that both halves of a pair draw alike.
    void frame(SceneInterface* target) {
        target->setWandPosition(0.2f, -0.5f, -4);
        target->setKeyState(Qt::Key_Up, false);
        target->updatePointedScenarioObject();
        target->updateScene(1.0 / 60);
        scene->drawScene();
        glFinish();
    }
    GLWindow window;
    std::unique_ptr<Scene> scene;
    std::unique_ptr<RecordingScene> recording;
};

// A frame of 10,000 objects through the recording, its block compressed and written to the
// file, against the same frame made straight on the scene.
void BM_RecordingFrame(benchmark::State& state) {
    RecordedScene recorded(figures::shortMode() ? 100 : 10000);
    QTemporaryDir dir;
    RecordingWriter writer;
    QString error;
    if (!writer.open(dir.filePath("bench.rec"), RecordingHeader(), &error)) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    recorded.frame(recorded.scene.get());
    paired::run(
        state,
        [&] {
            return paired::seconds([&] {
                recorded.frame(recorded.recording.get());
                RecordedFrame frame;
                frame.deltaTime = 1.0 / 60;
                frame.calls = recorded.recording->takeFrame();
                recorded.recording->take();
                writer.writeFrame(frame, &error);
            });
        },
        [&] { return paired::seconds([&] { recorded.frame(recorded.scene.get()); }); });
    state.counters["bytes_per_frame"] = double(writer.bytes()) / qMax(1, writer.frames());
}

// The example live run for a minute: 60 frames a second, each with the wand's move, the pick
// pass and the update, and ten documents a second from the example simulation.
void BM_RecordingLiveMinute(benchmark::State& state) {
    QTemporaryDir dir;
    const int documents = figures::shortMode() ? 20 : 600;
    // The simulation's snapshots, made by its own code.
    QProcess python;
    python.start("python3", {"-c", QStringLiteral("import sys; sys.path.insert(0, '%1'); "
                                                  "import simulate as s\n"
                                                  "entries, objects = s.load(s.SCENARIO)\n"
                                                  "for i in range(%2):\n"
                                                  "  open('%3/{:04d}.xml'.format(i), 'wb')"
                                                  ".write(s.snapshot(entries, objects, i / 10, "
                                                  "i == 0))")
                                       .arg(STAGEVIEW_SOURCE_DIR "/examples/live")
                                       .arg(documents)
                                       .arg(dir.path())});
    if (!python.waitForFinished(120000) || python.exitCode() != 0) {
        state.SkipWithError(python.readAllStandardError().constData());
        return;
    }
    for (auto _ : state) {
        RecordingWriter writer;
        QString error;
        writer.open(dir.filePath("live.rec"), RecordingHeader(), &error);
        for (int frame = 0; frame < documents * 6; ++frame) {
            RecordedFrame recorded;
            recorded.deltaTime = 1.0 / 60;
            SceneCall wand;
            wand.kind = SceneCall::Wand;
            wand.value[0] = 0.001 * frame;
            wand.value[2] = -4;
            recorded.calls.append(wand);
            SceneCall pick;
            pick.kind = SceneCall::Pick;
            recorded.calls.append(pick);
            if (frame % 6 == 0) {
                QFile file(
                    dir.filePath(QStringLiteral("%1.xml").arg(frame / 6, 4, 10, QLatin1Char('0'))));
                file.open(QIODevice::ReadOnly);
                SceneCall read;
                read.kind = SceneCall::ReadScene;
                read.data = file.readAll();
                read.state = true;
                recorded.calls.append(read);
            }
            SceneCall update;
            update.kind = SceneCall::Update;
            update.value[0] = recorded.deltaTime;
            recorded.calls.append(update);
            writer.writeFrame(recorded, &error);
        }
        writer.finish(SceneCallLog(), &error);
        state.counters["bytes_per_minute"] = double(writer.bytes()) * 600 / documents;
    }
}

// Frames of 1280 x 720 with moving shapes and text, as a scene with its overlay looks.
std::vector<QImage> videoFrames(int count) {
    std::vector<QImage> frames;
    for (int i = 0; i < count; ++i) {
        QImage image(1280, 720, QImage::Format_RGB32);
        image.fill(QColor(179, 179, 230));
        QPainter painter(&image);
        for (int k = 0; k < 40; ++k)
            painter.fillRect(QRect((k * 97 + i * (k % 5 + 1)) % 1280, (k * 53) % 680, 40, 40),
                             QColor::fromHsv(k * 9, 200, 200));
        painter.setPen(Qt::white);
        painter.drawText(20, 30, QStringLiteral("frame %1, 12.5 frames a second").arg(i));
        frames.push_back(image);
    }
    return frames;
}

// The writer's frames a second at 1280 x 720 against FFmpeg's encoder program fed the same
// frames raw, at the same quality.
void BM_VideoEncode(benchmark::State& state) {
    const std::vector<QImage> frames = videoFrames(figures::shortMode() ? 5 : 120);
    QTemporaryDir dir;
    QFile raw(dir.filePath("frames.bgra"));
    raw.open(QIODevice::WriteOnly);
    for (const QImage& frame : frames)
        raw.write(reinterpret_cast<const char*>(frame.constBits()), frame.sizeInBytes());
    raw.close();
    bool failed = false;
    paired::run(
        state,
        [&] {
            return paired::seconds([&] {
                VideoWriter writer;
                QString error;
                failed |=
                    !writer.open(dir.filePath("writer.mp4"), QSize(1280, 720), 30, 23, &error);
                for (const QImage& frame : frames)
                    failed |= !writer.write(frame, &error);
                failed |= !writer.finish(&error);
            });
        },
        [&] {
            return paired::seconds([&] {
                QProcess ffmpeg;
                ffmpeg.start("ffmpeg",
                             {"-v",           "error",    "-y",      "-f",
                              "rawvideo",     "-pix_fmt", "bgra",    "-s",
                              "1280x720",     "-r",       "30",      "-i",
                              raw.fileName(), "-c:v",     "libx264", "-crf",
                              "23",           "-pix_fmt", "yuv420p", dir.filePath("program.mp4")});
                failed |= !ffmpeg.waitForFinished(600000) || ffmpeg.exitCode() != 0;
            });
        });
    if (failed)
        state.SkipWithError("a video could not be written");
    state.counters["frames"] = double(frames.size());
}

// Seconds a frame of a host run, from its "... ms per frame" line.
double secondsPerFrame(const QStringList& arguments, bool* failed) {
    QProcess host;
    host.start(STAGEVIEW_HOST, arguments);
    if (!host.waitForFinished(600000) || host.exitCode() != 0) {
        *failed = true;
        return 0;
    }
    const QRegularExpressionMatch match =
        QRegularExpression("([0-9.]+) ms per frame")
            .match(QString::fromLocal8Bit(host.readAllStandardOutput()));
    if (!match.hasMatch()) {
        *failed = true;
        return 0;
    }
    return match.captured(1).toDouble() / 1e3;
}

// A headless replay's time a frame against the recorded run's own, 1,000 objects moving.
void BM_ReplayRate(benchmark::State& state) {
    const QString scenario = benchdata::scenarioFile(figures::shortMode() ? 10 : 1000);
    benchdata::definitionFile(10, 2, 1);
    QTemporaryDir dir;
    const QString recording = dir.filePath("run.rec");
    const QStringList run{"--stage-dir", benchdata::stageDir(),
                          "--scenario",  scenario,
                          "--frames",    figures::shortMode() ? "20" : "600",
                          "--size",      "640x480",
                          "--command",   "scene:Start simulation",
                          "--record",    recording};
    bool failed = false;
    secondsPerFrame(run, &failed);
    paired::run(
        state,
        [&] {
            return secondsPerFrame({"--replay", recording}, &failed);
        },
        [&] { return secondsPerFrame(run, &failed); });
    if (failed)
        state.SkipWithError("a run of the host failed");
}

} // namespace

BENCHMARK(BM_RecordingFrame)->UseManualTime()->MinTime(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecordingLiveMinute)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VideoEncode)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReplayRate)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

namespace {
const int registered =
    figures::addPaired("recorded frame / frame, 10,000 objects", "BM_RecordingFrame/manual_time",
                       1.02) +
    figures::add({"recording of the example live run (bytes a minute)", "BM_RecordingLiveMinute",
                  "", 0, 0, "bytes_per_minute"}) +
    figures::addPaired("H.264 at 1280x720: writer / ffmpeg program, same frames",
                       "BM_VideoEncode/manual_time", 1.2) +
    figures::addPaired("replay / recorded run, time a frame headless, 1,000 objects",
                       "BM_ReplayRate/manual_time", 1.0);
} // namespace
