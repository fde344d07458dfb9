// Benchmarks of live scenarios: documents at ten a second, a document's latency, --follow's cost.
#include <GL/gl.h>
#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "benchdata.h"
#include "figures.h"
#include "geometry/projection.h"
#include "glwindow.h"
#include "input/input.h"
#include "input/menucatalog.h"
#include "live/livefeed.h"
#include "live/messageparser.h"
#include "paired.h"
#include "scene.h"

namespace {

// Ten documents a second leave each one 100 ms.
const double budget = 0.1;

// A document of count objects on a grid in front of the viewer, all moved by shift.
QByteArray document(int count, float shift) {
    const int side = 1 + int(std::sqrt(double(count)));
    QByteArray xml = "<?xml version=\"1.0\"?>\n<scenario>\n";
    xml.reserve(count * 160);
    for (int i = 0; i < count; ++i) {
        xml += "<object object_id=\"o" + QByteArray::number(i) + "\" object_type=\"type" +
               QByteArray::number(i % 10) + "\"><translation>" +
               QByteArray::number(i % side - side / 2.0 + shift) + ":" +
               QByteArray::number(i / side - side / 2.0) + ":" + QByteArray::number(-1.5 * side) +
               "</translation><scale>0.6:0.6:0.6</scale><callsign>unit" + QByteArray::number(i) +
               "</callsign></object>\n";
    }
    return xml + "</scenario>\n";
}

QByteArray message(const QByteArray& document) {
    return "scenario " + QByteArray::number(document.size()) + "\n" + document;
}

// The benchmark definition's scene in a window's context, its frames made as the host makes
// them: the pick pass, the update, the drawing, waited for.
struct LiveScene {
    LiveScene() : window(640, 480) {
        benchdata::definitionFile(10, 2, 1);
        window.makeCurrent();
        scene = std::make_unique<Scene>();
        scene->readSceneDefinition();
        scene->initializeScene();
        window.setPerspective(45, 0.1, 10000);
        // The wand where a window's mouse would rest, a little off the middle: the frames'
        // pick passes look at the objects there, as a window's do. The host's own headless
        // wand is left alone.
        WandProjection mouse;
        mouse.pixels = QSize(640, 480);
        float eye[3];
        mouse.eyeForPixel(330, 230, eye);
        scene->setWandPosition(eye[0], eye[1], eye[2]);
    }
    ~LiveScene() {
        window.makeCurrent();
        scene.reset();
    }
    void frame() {
        scene->updatePointedScenarioObject();
        scene->updateScene(0.0);
        scene->drawScene();
        glFinish();
    }
    // What the host does with a document from a client: its check, the scene's reading.
    bool read(const QByteArray& bytes) {
        LiveProblem problem;
        if (!checkLiveDocument(bytes, &problem))
            return false;
        QByteArray copy = bytes;
        QBuffer buffer(&copy);
        buffer.open(QIODevice::ReadOnly);
        return scene->readScene(&buffer);
    }

    GLWindow window;
    std::unique_ptr<Scene> scene;
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// For growing object counts, the read of a document (check and reading) and the frame that
// follows, against the 100 ms that ten documents a second leave; "objects" is the largest
// count within them. Counts past the first one over budget are not tried.
void BM_LiveKeepUp(benchmark::State& state) {
    const std::vector<int> counts = figures::shortMode()
                                        ? std::vector<int>{10, 100}
                                        : std::vector<int>{100, 1000, 3000, 10000, 30000, 100000};
    for (auto _ : state) {
        int largest = 0;
        for (const int count : counts) {
            LiveScene live;
            const QByteArray documents[2] = {document(count, 0), document(count, 0.5f)};
            // The first read makes the objects and the first frame compiles their lists.
            if (!live.read(documents[1])) {
                state.SkipWithError("the document was not read");
                return;
            }
            live.frame();
            std::vector<double> reads, frames, both;
            for (int round = 0; round < 3; ++round) {
                const QByteArray& next = documents[round % 2];
                reads.push_back(paired::seconds([&] { live.read(next); }));
                frames.push_back(paired::seconds([&] { live.frame(); }));
                both.push_back(reads.back() + frames.back());
            }
            const double seconds = median(both);
            const std::string n = std::to_string(count);
            state.counters["budget_" + n] = seconds / budget;
            state.counters["read_ms_" + n] = median(reads) * 1e3;
            state.counters["frame_ms_" + n] = median(frames) * 1e3;
            if (seconds > budget)
                break;
            largest = count;
        }
        state.counters["objects"] = largest;
    }
}

// A port that was free a moment ago.
quint16 freePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

int liveObjects() {
    return figures::shortMode() ? 10 : 1000;
}

// From a document's last byte written to the loopback socket to the end of the first frame
// that shows it, the frames running as the host runs them with a live feed (its events served,
// its queue applied before the update), against the read of the same document and a frame.
// The document is sent right before a frame: one that comes during a frame also waits for
// that frame's end.
void BM_LiveLatency(benchmark::State& state) {
    LiveScene live;
    HostOptions options;
    options.listenHost = QStringLiteral("127.0.0.1");
    options.listenPort = freePort();
    SceneInput input(live.scene.get(), WandProjection{});
    MenuCatalog catalog;
    LiveFeed feed(options, options.scenario, options.maxAttributes, live.scene.get(), &input,
                  catalog);
    QString error;
    if (!feed.start(&error)) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, quint16(options.listenPort));
    if (!client.waitForConnected(10000)) {
        state.SkipWithError("the client could not connect");
        return;
    }
    while (!feed.connected())
        QCoreApplication::processEvents();
    const int count = liveObjects();
    const QByteArray documents[2] = {document(count, 0), document(count, 0.5f)};
    const QByteArray messages[2] = {message(documents[0]), message(documents[1])};
    live.read(documents[1]);
    live.frame();
    int turn = 0;
    bool lost = false;
    paired::run(
        state,
        [&] {
            const int before = feed.read();
            client.write(messages[turn++ % 2]);
            while (client.bytesToWrite() > 0 && client.waitForBytesWritten(10000)) {
            }
            const auto written = std::chrono::steady_clock::now();
            for (int frames = 0; feed.read() == before; ++frames) {
                if (frames == 1000) {
                    lost = true;
                    break;
                }
                QCoreApplication::processEvents();
                feed.beforeUpdate();
                live.frame();
            }
            return std::chrono::duration<double>(std::chrono::steady_clock::now() - written)
                .count();
        },
        [&] {
            return paired::seconds([&] {
                live.read(documents[turn++ % 2]);
                live.frame();
            });
        });
    if (lost || feed.refused() > 0)
        state.SkipWithError("a document was not shown");
}

// Frames with --follow on a file that does not change (the feed's events served and its
// queue looked at before every update) against frames without; the file must never be read.
void BM_FollowUnchanged(benchmark::State& state) {
    LiveScene live;
    HostOptions options;
    options.follow = true;
    options.scenario = benchdata::scenarioFile(liveObjects());
    QFile file(options.scenario);
    file.open(QIODevice::ReadOnly);
    live.read(file.readAll());
    SceneInput input(live.scene.get(), WandProjection{});
    MenuCatalog catalog;
    LiveFeed feed(options, options.scenario, options.maxAttributes, live.scene.get(), &input,
                  catalog);
    QString error;
    if (!feed.start(&error)) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    live.frame();
    paired::run(
        state,
        [&] {
            return paired::seconds([&] {
                QCoreApplication::processEvents();
                feed.beforeUpdate();
                live.frame();
            });
        },
        [&] { return paired::seconds([&] { live.frame(); }); });
    if (feed.fileReads() > 0)
        state.SkipWithError("the unchanged file was read during the frames");
}

} // namespace

// A feed whose every document names the same height map of 601 profiles, one document before
// every frame (more than ten a second), against frames without documents: the unchanged map
// is loaded once and its mesh kept.
void BM_LiveTerrain(benchmark::State& state) {
    LiveScene live;
    const QString dem = benchdata::demFile(figures::shortMode() ? 31 : 601, false);
    QByteArray doc = document(100, 0);
    doc.replace("</scenario>", "<terrain>" + dem.toLocal8Bit() + "</terrain>\n</scenario>");
    if (!live.read(doc)) {
        state.SkipWithError("the document was refused");
        return;
    }
    live.frame();
    paired::run(
        state,
        [&] {
            return paired::seconds([&] {
                live.read(doc);
                live.frame();
            });
        },
        [&] { return paired::seconds([&] { live.frame(); }); });
}

BENCHMARK(BM_LiveTerrain)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LiveKeepUp)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LiveLatency)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FollowUnchanged)->UseManualTime()->Unit(benchmark::kMillisecond);

static const int registered =
    figures::add({"live: largest scenario read and drawn in 100 ms (objects)", "BM_LiveKeepUp", "",
                  0, 0, "objects"}) +
    figures::add({"live: document + frame, 1,000 objects / 100 ms", "BM_LiveKeepUp", "", 0, 0,
                  "budget_1000"}) +
    figures::add({"live: document + frame, 3,000 objects / 100 ms", "BM_LiveKeepUp", "", 0, 0,
                  "budget_3000"}) +
    figures::add({"live: document + frame, 10,000 objects / 100 ms", "BM_LiveKeepUp", "", 0, 0,
                  "budget_10000"}) +
    figures::add({"live: document + frame, 30,000 objects / 100 ms", "BM_LiveKeepUp", "", 0, 0,
                  "budget_30000"}) +
    figures::addPaired("live: last byte to frame / read + frame, 1,000 objects",
                       "BM_LiveLatency/manual_time", 1.1) +
    figures::addPaired("live, 601-profile DEM: document + frame / frame without",
                       "BM_LiveTerrain/manual_time", 1.1) +
    figures::addPaired("--follow, unchanged file: frame / frame without",
                       "BM_FollowUnchanged/manual_time", 1.05);
