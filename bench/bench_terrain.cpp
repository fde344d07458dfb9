// Benchmarks of loading DEM files and the globe tile, and of the globe's display list.
#include <GL/gl.h>
#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <malloc.h>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "benchdata.h"
#include "figures.h"
#include "globeterrain.h"
#include "glwindow.h"
#include "paired.h"
#include "scene.h"
#include "terrain.h"

namespace {

// Resident and peak resident memory of the process, in kB, from /proc/self/status. The
// resident size is read after the heap's free pages are handed back, so that it counts what
// is kept, not what was freed.
long statusKB(const char* field) {
    std::ifstream status("/proc/self/status");
    const std::string prefix = std::string(field) + ":";
    for (std::string line; std::getline(status, line);) {
        if (line.compare(0, prefix.size(), prefix) == 0)
            return std::stol(line.substr(prefix.size()));
    }
    return 0;
}
long residentKB() {
    malloc_trim(0);
    return statusKB("VmRSS");
}
long peakKB() {
    return statusKB("VmHWM");
}

// Starts a new peak: the kernel sets the peak back to the present resident size.
void resetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Sends standard error to /dev/null while it lives: the loader prints two lines per load.
class QuietStderr {
  public:
    QuietStderr() {
        std::fflush(stderr);
        saved = dup(2);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 2);
        close(null);
    }
    ~QuietStderr() {
        std::fflush(stderr);
        dup2(saved, 2);
        close(saved);
    }

  private:
    int saved;
};

int demProfiles() {
    return figures::shortMode() ? 61 : 1201;
}

// Loading a DEM file, against its baseline: the whole file read at once into memory that is
// already there.
void BM_DemLoad(benchmark::State& state) {
    const QString path = benchdata::demFile(demProfiles(), state.range(0) != 0);
    const QByteArray name = QFile::encodeName(path);
    std::vector<char> bytes(std::size_t(QFileInfo(path).size()));
    Terrain terrain;
    QuietStderr quiet;
    paired::run(
        state,
        [&] {
            return paired::seconds([&] {
                if (terrain.load(name.constData()) != 0)
                    state.SkipWithError("DEM load failed");
            });
        },
        [&] {
            return paired::seconds([&] {
                FILE* file = std::fopen(name.constData(), "rb");
                const std::size_t got = file ? std::fread(bytes.data(), 1, bytes.size(), file) : 0;
                if (file)
                    std::fclose(file);
                if (got != bytes.size() || bytes.empty())
                    state.SkipWithError("cannot read the DEM file");
                benchmark::DoNotOptimize(bytes.data());
            });
        });
}

// For the chart: loading a DEM of range(0) profiles of as many samples, with line feeds, and
// its size in MB as a counter.
void BM_DemSize(benchmark::State& state) {
    const QString path = benchdata::demFile(int(state.range(0)), true);
    const QByteArray name = QFile::encodeName(path);
    Terrain terrain;
    QuietStderr quiet;
    for (auto _ : state) {
        if (terrain.load(name.constData()) != 0)
            state.SkipWithError("DEM load failed");
    }
    state.counters["file_MB"] = double(QFileInfo(path).size()) / (1024 * 1024);
}

int globeRows() {
    return figures::shortMode() ? 12 : GlobeTerrain::MAX_ROWS;
}

// The globe, with the mesh's vertex data built into a plain array for the baseline.
class BenchGlobe : public GlobeTerrain {
  public:
    qint64 meshVertices() const {
        return qint64(std::max(0, elevationNumRow - 2)) * std::max(0, elevationNumCol - 2) * 2;
    }

    // The normals and positions of every vertex of the mesh, in the list's order.
    void buildArray(float* out) const {
        for (int i = 1; i < elevationNumRow - 1; ++i) {
            for (int j = 1; j < elevationNumCol - 1; ++j) {
                for (int row : {i + 1, i}) {
                    interiorNormal(row, j, out);
                    out[3] = float(j);
                    out[4] = float(elevationData[qint64(row) * elevationNumCol + j] / 1000.0);
                    out[5] = float(-row);
                    out += 6;
                }
            }
        }
    }
};

// One globe for all the globe benchmarks, loaded once: its buffer alone is 130 MB.
BenchGlobe* loadedGlobe() {
    static BenchGlobe* globe = [] {
        if (benchdata::globeTile(globeRows()).isEmpty())
            return static_cast<BenchGlobe*>(nullptr);
        auto* made = new BenchGlobe;
        made->load();
        return made;
    }();
    return globe;
}

// Loading the globe tile, against one plain read of its bytes into memory that is already
// there, as the globe's buffer is.
void BM_GlobeLoad(benchmark::State& state) {
    BenchGlobe* globe = loadedGlobe(); // its buffer has been filled once already
    const QString path = benchdata::globeTile(globeRows());
    std::vector<char> bytes(std::size_t(QFileInfo(path).size()));
    if (!globe || bytes.empty()) {
        state.SkipWithError("no globe tile");
        return;
    }
    paired::run(
        state,
        [&] {
            return paired::seconds([&] {
                if (globe->load() != 0)
                    state.SkipWithError("globe load failed");
            });
        },
        [&] {
            return paired::seconds([&] {
                QFile file(path);
                if (!file.open(QIODevice::ReadOnly) ||
                    file.read(bytes.data(), qint64(bytes.size())) != qint64(bytes.size()))
                    state.SkipWithError("cannot read the globe tile");
                benchmark::DoNotOptimize(bytes.data());
            });
        });
}

// A window whose context looks down on the whole tile, lit as the scene lights its frames.
std::unique_ptr<GLWindow> globeWindow() {
    auto window = std::make_unique<GLWindow>(640, 480);
    window->makeCurrent();
    Scene lighting;
    lighting.initializeScene();
    window->setPerspective(45, 1, 20000);
    glRotatef(90, 1, 0, 0);
    glTranslatef(-GlobeTerrain::NUM_COLS / 2.0f, -7000, globeRows() / 2.0f);
    // The context's own first list and frame (its shaders and the renderer's buffers for a
    // large frame) are not the globe's: a list of strips fed as the globe's is, large enough
    // to fill those buffers, called and dropped.
    std::vector<float> strip;
    for (int k = 0; k < 600000; ++k)
        strip.insert(strip.end(), {0, 1, 0, float(k / 2), 0, -float(k % 2)});
    const GLuint list = glGenLists(1);
    glNewList(list, GL_COMPILE);
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glInterleavedArrays(GL_N3F_V3F, 0, strip.data());
    glDrawArrays(GL_TRIANGLE_STRIP, 0, GLsizei(strip.size() / 6));
    glPopClientAttrib();
    glEndList();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glCallList(list);
    glFinish();
    glDeleteLists(list, 1);
    return window;
}

void setMemoryCounters(benchmark::State& state, long before, qint64 vertices, const char* kept) {
    const long resident = residentKB() - before;
    state.counters[kept] = double(resident) / 1024;
    state.counters["peak_MB"] = double(peakKB() - before) / 1024;
    state.counters["bytes_per_vertex"] = vertices > 0 ? resident * 1024.0 / double(vertices) : 0;
}

double millisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// Baseline of the list: the same vertex and normal data built into a plain array. Its time is
// also kept as a counter, for the replay's figure.
void BM_GlobeArray(benchmark::State& state) {
    BenchGlobe* globe = loadedGlobe();
    if (!globe) {
        state.SkipWithError("no globe tile");
        return;
    }
    const qint64 vertices = globe->meshVertices();
    for (auto _ : state) {
        state.PauseTiming();
        resetPeak();
        const long before = residentKB();
        const auto start = std::chrono::steady_clock::now();
        state.ResumeTiming();
        std::unique_ptr<float[]> array(new float[std::size_t(vertices) * 6]);
        globe->buildArray(array.get());
        benchmark::DoNotOptimize(array.get());
        benchmark::ClobberMemory();
        state.PauseTiming();
        state.counters["build_ms"] = millisecondsSince(start);
        setMemoryCounters(state, before, vertices, "array_MB");
        array.reset();
        state.ResumeTiming();
    }
}

// The first frame in a new context: the whole globe compiled into its list, then called.
// A later frame, the list replayed with one call, is timed after it as a counter: in the
// same run, so that no list of an earlier context lingers in the memory measured.
void BM_GlobeCompile(benchmark::State& state) {
    BenchGlobe* globe = loadedGlobe();
    if (!globe) {
        state.SkipWithError("no globe tile");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<GLWindow> window = globeWindow();
        resetPeak();
        const long before = residentKB();
        state.ResumeTiming();
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        globe->draw();
        glFinish();
        state.PauseTiming();
        setMemoryCounters(state, before, globe->meshVertices(), "list_MB");
        const auto start = std::chrono::steady_clock::now();
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        globe->draw();
        glFinish();
        state.counters["replay_ms"] = millisecondsSince(start);
        window.reset(); // the list goes with its context
        state.ResumeTiming();
    }
}

// The list benchmarks take tens of seconds an iteration on the full tile: one is enough.
void onceOnFullTile(benchmark::internal::Benchmark* b) {
    if (!figures::shortMode())
        b->Iterations(1)->Repetitions(1);
}

} // namespace

BENCHMARK(BM_DemLoad)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);
static benchmark::internal::Benchmark* const demSizes =
    figures::chartMode() ? benchmark::RegisterBenchmark("BM_DemSize", BM_DemSize)
                               ->Arg(151)
                               ->Arg(301)
                               ->Arg(601)
                               ->Arg(901)
                               ->Arg(1201)
                               ->Arg(1801)
                               ->Arg(2401)
                               ->Unit(benchmark::kMillisecond)
                         : nullptr;
BENCHMARK(BM_GlobeLoad)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GlobeArray)->Apply(onceOnFullTile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GlobeCompile)->Apply(onceOnFullTile)->Unit(benchmark::kMillisecond);

static const int registered =
    figures::addPaired("DEM 1,201 x 1,201 load / read bytes", "BM_DemLoad/0/manual_time", 3) +
    figures::addPaired("DEM 1,201 x 1,201 with line feeds load / read bytes",
                       "BM_DemLoad/1/manual_time", 3) +
    figures::addPaired("globe tile load / plain read", "BM_GlobeLoad/manual_time", 1.5) +
    figures::add(
        {"globe list compile (first frame) / plain array", "BM_GlobeCompile", "BM_GlobeArray", 3}) +
    figures::add({"globe list replay (later frame), ms / plain array", "BM_GlobeCompile",
                  "BM_GlobeArray", 0, 0, "replay_ms", "build_ms"}) +
    figures::add({"globe list: MB resident / plain array", "BM_GlobeCompile", "BM_GlobeArray", 0, 0,
                  "list_MB", "array_MB"}) +
    figures::add({"globe list compile: peak MB / plain array", "BM_GlobeCompile", "BM_GlobeArray",
                  0, 0, "peak_MB", "peak_MB"}) +
    figures::add(
        {"globe list: bytes per vertex", "BM_GlobeCompile", "", 25, 0, "bytes_per_vertex"});
