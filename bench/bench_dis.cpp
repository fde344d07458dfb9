// Benchmarks of DIS: PDUs decoded and applied, a frame of 10,000 entities, a PDU's latency,
// and the memory an entity keeps.
#include <GL/gl.h>
#include <GeographicLib/Geocentric.hpp>
#include <QBuffer>
#include <QMetaMethod>
#include <QUdpSocket>
#include <QtEndian>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <malloc.h>
#include <vector>

#include "dis/disfeed.h"
#include "dis/entitydocument.h"
#include "figures.h"
#include "glwindow.h"
#include "input/menucatalog.h"
#include "input/scenariosave.h"
#include "paired.h"
#include "scene.h"

namespace {

const double origin[3] = {54.3, 10.1, 0};

// An Entity State PDU of entity n, on a grid ahead of the origin, moving east when speed > 0.
QByteArray pdu(int n, double speed, int side) {
    QByteArray b(144, '\0');
    auto p = reinterpret_cast<uchar*>(b.data());
    p[0] = 7;
    p[1] = 1;
    p[2] = 1;
    p[3] = 1;
    qToBigEndian<quint16>(144, p + 8);
    qToBigEndian<quint16>(1, p + 12);
    qToBigEndian<quint16>(quint16(1 + n / 60000), p + 14);
    qToBigEndian<quint16>(quint16(1 + n % 60000), p + 16);
    p[20] = 1;
    p[21] = 3;
    const double east = (n % side - side / 2.0) * 2, north = 10 + (n / side) * 2.0;
    // Near the origin the local frame is almost flat: metres to degrees is good enough here.
    const double lat = origin[0] + north / 111200.0;
    const double lon = origin[1] + east / (111200.0 * std::cos(origin[0] * M_PI / 180));
    double xyz[3];
    GeographicLib::Geocentric::WGS84().Forward(lat, lon, 0, xyz[0], xyz[1], xyz[2]);
    for (int i = 0; i < 3; ++i) {
        quint64 bits;
        std::memcpy(&bits, &xyz[i], 8);
        qToBigEndian(bits, p + 48 + 8 * i);
    }
    const float velocity = float(speed);
    quint32 bits;
    std::memcpy(&bits, &velocity, 4);
    qToBigEndian(bits, p + 40); // earth-centred y: east at 10 E, near enough
    p[88] = speed > 0 ? 2 : 1;
    return b;
}

DisOptions disOptions() {
    DisOptions options;
    options.disOriginGiven = true;
    std::copy(origin, origin + 3, options.disOrigin);
    return options;
}

int entityCount() {
    return figures::shortMode() ? 100 : 10000;
}

// A scene in a window's context, its frames made as the host makes them.
struct DisScene {
    DisScene() : window(640, 480) {
        window.makeCurrent();
        scene = std::make_unique<Scene>();
        scene->initializeScene();
        window.setPerspective(45, 0.1, 10000);
        scene->moveViewPosition(0, 60, 120);
    }
    ~DisScene() {
        window.makeCurrent();
        scene.reset();
    }
    void frame() {
        scene->updatePointedScenarioObject();
        scene->updateScene(1.0 / 60);
        scene->drawScene();
        glFinish();
    }
    GLWindow window;
    std::unique_ptr<Scene> scene;
};

// Entity State PDUs of distinct entities taken by the feed (decoded, checked, into the table)
// on one thread; "budget" is the time per PDU against the 5 us of 200,000 a second.
void BM_DisDecodeApply(benchmark::State& state) {
    const DisOptions options = disOptions();
    DisScene stage;
    DisFeed feed(options, stage.scene.get(), false);
    QString error;
    feed.start(&error);
    const int count = entityCount();
    std::vector<QByteArray> pdus;
    for (int n = 0; n < count; ++n)
        pdus.push_back(pdu(n, 1, 100));
    const QString sender = QStringLiteral("127.0.0.1:3000");
    for (auto _ : state)
        for (const QByteArray& bytes : pdus)
            feed.take(bytes, sender);
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["pdus_per_second"] =
        benchmark::Counter(double(state.iterations() * count), benchmark::Counter::kIsRate);
    state.counters["budget"] =
        benchmark::Counter(double(state.iterations() * count) * 5e-6,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    if (feed.entities() != count || feed.refused() > 0)
        state.SkipWithError("the PDUs were not all taken");
}

// The same objects, fields and all, as the host's --save-scenario writes them to a file.
QByteArray scenarioOf(DisScene& stage) {
    return scenarioDocument(stage.scene.get(), MenuCatalog());
}

bool readDocument(SceneInterface* scene, QByteArray document) {
    QBuffer buffer(&document);
    buffer.open(QIODevice::ReadOnly);
    return scene->readScene(&buffer);
}

// A frame with 10,000 moving DIS entities (dead-reckoned, placed and given to the scene
// before the update) against a frame of the same objects read once from a file. bySlots:
// the feed as it runs alone, moving the objects through their slots; otherwise as in a
// cluster run, a document every frame. sceneOnly: the DIS scene's frame without the feed's
// pass (the entities stand where the first frame put them), to tell the feed's own cost
// from that of the scene's objects as the feed's documents made them.
void disFrame(benchmark::State& state, bool bySlots, bool sceneOnly = false) {
    const DisOptions options = disOptions();
    DisScene dis, file;
    DisFeed feed(options, dis.scene.get(), false, nullptr, bySlots);
    QString error;
    feed.start(&error);
    const int count = entityCount();
    for (int n = 0; n < count; ++n)
        feed.take(pdu(n, 1, 100), QStringLiteral("127.0.0.1:3000"));
    feed.beforeUpdate();
    dis.frame();
    readDocument(file.scene.get(), scenarioOf(dis));
    file.frame();
    std::vector<double> feedTimes;
    paired::run(
        state,
        [&] {
            dis.window.makeCurrent();
            double feedTime = 0;
            const double all = paired::seconds([&] {
                if (!sceneOnly)
                    feedTime = paired::seconds([&] { feed.beforeUpdate(); });
                dis.frame();
            });
            feedTimes.push_back(feedTime);
            return all;
        },
        [&] {
            file.window.makeCurrent();
            return paired::seconds([&] { file.frame(); });
        });
    std::sort(feedTimes.begin(), feedTimes.end());
    state.counters["feed_ms"] = feedTimes.empty() ? 0 : feedTimes[feedTimes.size() / 2] * 1e3;
    if (!sceneOnly && (bySlots ? feed.slotFrames() == 0 : feed.documents() < 2))
        state.SkipWithError("the entities were not moved the way measured");
}

void BM_DisFrame(benchmark::State& state) {
    disFrame(state, true);
}

void BM_DisFrameDocuments(benchmark::State& state) {
    disFrame(state, false);
}

void BM_DisFrameSceneOnly(benchmark::State& state) {
    disFrame(state, true, true);
}

// From a PDU's arrival on the loopback socket to the end of the first frame that shows it,
// with 1,000 entities standing, against one frame of the same scene.
void BM_DisLatency(benchmark::State& state) {
    DisOptions options = disOptions();
    options.disHost = QStringLiteral("127.0.0.1");
    options.disPort = 0;
    DisScene stage;
    DisFeed feed(options, stage.scene.get(), false);
    QString error;
    if (!feed.start(&error)) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    const int count = figures::shortMode() ? 100 : 1000;
    for (int n = 0; n < count; ++n)
        feed.take(pdu(n, 0, 40), QStringLiteral("127.0.0.1:3000"));
    feed.beforeUpdate();
    stage.frame();
    QUdpSocket sender;
    const QByteArray update = pdu(0, 0, 40);
    bool lost = false;
    paired::run(
        state,
        [&] {
            // A frame that applies a PDU reads a document or moves objects by their slots.
            const int before = feed.documents() + feed.slotFrames();
            sender.writeDatagram(update, QHostAddress::LocalHost, quint16(feed.port()));
            const auto sent = std::chrono::steady_clock::now();
            for (int frames = 0; feed.documents() + feed.slotFrames() == before; ++frames) {
                if (frames == 1000) {
                    lost = true;
                    break;
                }
                feed.beforeUpdate();
                stage.frame();
            }
            return std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count();
        },
        [&] { return paired::seconds([&] { stage.frame(); }); });
    if (lost)
        state.SkipWithError("a PDU was not shown");
}

size_t heapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// The bytes of memory kept per entity: in the feed's table, and as the scene's object with
// its field texts.
void BM_DisMemory(benchmark::State& state) {
    const DisOptions options = disOptions();
    const int count = entityCount();
    std::vector<QByteArray> pdus;
    for (int n = 0; n < count; ++n)
        pdus.push_back(pdu(n, 0, 100));
    for (auto _ : state) {
        DisScene stage;
        malloc_trim(0);
        const size_t start = heapInUse();
        auto feed = std::make_unique<DisFeed>(options, stage.scene.get(), false);
        QString error;
        feed->start(&error);
        for (const QByteArray& bytes : pdus)
            feed->take(bytes, QStringLiteral("127.0.0.1:3000"));
        const size_t table = heapInUse();
        feed->beforeUpdate();
        const size_t scene = heapInUse();
        state.counters["table_bytes_per_entity"] = double(table - start) / count;
        state.counters["scene_bytes_per_entity"] = double(scene - table) / count;
    }
}

} // namespace

BENCHMARK(BM_DisDecodeApply)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DisFrame)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DisFrameDocuments)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DisFrameSceneOnly)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DisLatency)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DisMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

static const int registered =
    figures::add({"DIS: time per PDU decoded and applied / 5 us", "BM_DisDecodeApply", "", 1.0, 0,
                  "budget"}) +
    figures::add({"DIS: PDUs decoded and applied per second", "BM_DisDecodeApply", "", 0, 0,
                  "pdus_per_second"}) +
    figures::addPaired("DIS: frame of 10,000 moving entities / frame of the file's",
                       "BM_DisFrame/manual_time", 1.1) +
    figures::add({"DIS: the feed's own share of that frame, ms", "BM_DisFrame/manual_time", "", 0, 0,
                  "feed_ms"}) +
    figures::addPaired("DIS by documents (cluster): frame of 10,000 / the file's",
                       "BM_DisFrameDocuments/manual_time", 0) +
    figures::addPaired("DIS scene's frame without the feed's pass / the file's",
                       "BM_DisFrameSceneOnly/manual_time", 0) +
    figures::addPaired("DIS: PDU arrival to frame shown / frame, 1,000 entities",
                       "BM_DisLatency/manual_time", 1.1) +
    figures::add({"DIS: bytes kept per entity in the feed's table", "BM_DisMemory", "", 0, 0,
                  "table_bytes_per_entity"}) +
    figures::add({"DIS: bytes kept per entity as the scene's object", "BM_DisMemory", "", 0, 0,
                  "scene_bytes_per_entity"});
