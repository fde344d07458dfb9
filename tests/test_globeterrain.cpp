// Tests of the elevation globe with small tiles in a temporary stage directory: loading, the
// mesh read back through OpenGL's feedback mode, display lists per context, normals.
#include <GL/gl.h>
#include <QFile>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <sched.h>
#include <vector>

#include "capture.h"
#include "casename.h"
#include "contexttest.h"
#include "drawing_support.h"
#include "globestage.h"
#include "globeterrain.h"
#include "glsupport.h"
#include "glwindow.h"
#include "sharedlists.h"
#include "usablecores.h"

namespace {

using drawing::lookDown;

// The row width in samples, shared with the stage that writes the tiles, so that the tests'
// offsets, such as 2 * COLS + 7, meet the same samples that the globe reads.
const int COLS = GlobeStage::COLS;
// The window side in pixels that feedback() divides by. Positions come out as true columns and
// rows only in a viewport of this size; GlobeBands uses 256 and compares only meshes that are
// scaled alike.
const int SIZE = 64;

// Reaches the globe's state for checks.
class ProbeGlobe : public GlobeTerrain {
  public:
    // The index of the last whole row, not a count: three rows give 2 and an empty file gives -1.
    int rows() const { return elevationNumRow; }
    int cols() const { return elevationNumCol; }
    // Samples lie row by row. Nothing checks the range here, so ask only for rows that have been
    // loaded.
    qint16 sample(int row, int col) const { return elevationData[qint64(row) * COLS + col]; }
    // Static because the map of lists belongs to all globes together, with one entry for each
    // context key. Threads drawing in other contexts may change it, hence the lock.
    static bool hasList(void* context) {
        std::lock_guard<std::mutex> locker(listMutex);
        return glListNumMap.contains(context);
    }
    // The whole mesh compiled in one list by the current context alone, and called.
    void drawInOneList() const {
        // GL_COMPILE only records the mesh, so glCallList is what sends the triangles to feedback
        // or the picture. Deleting the list afterwards leaves nothing behind in the context, and
        // the map of lists is not touched.
        const GLuint list = glGenLists(1);
        glNewList(list, GL_COMPILE);
        compileMesh();
        glEndList();
        glCallList(list);
        glDeleteLists(list, 1);
    }
};

// Loads while the debug output is captured and returns the printed lines. The result code of
// load() is dropped, so tests that need it call load() themselves.
QStringList loadDebug(GlobeTerrain& globe) {
    DebugCapture debug;
    globe.load();
    return debug.lines();
}

// A corner in mesh coordinates: column and row as sample indices, height in kilometres.
struct Vertex {
    float col, row, height;
};

// Exact on purpose of the mesh comparison in GlobeBands, where the == of the vector and its arrays
// ends up here. Tests of single positions use tolerances instead.
bool operator==(const Vertex& a, const Vertex& b) {
    return a.col == b.col && a.row == b.row && a.height == b.height;
}

// The triangles that draw produces, in the view of lookDown over columns [0, width] and rows
// [0, depth] of the mesh, as mesh coordinates.
std::vector<std::array<Vertex, 3>> feedback(const std::function<void()>& draw, float width,
                                            float depth, std::size_t floats = 1 << 22) {
    // One triangle takes 11 floats: the token, the corner count and three corners of three values.
    // The default of 4 194 304 floats thus holds 381 300 triangles, or 17 strips of 21 594; larger
    // meshes must pass their own size.
    std::vector<GLfloat> buffer(floats);
    // OpenGL needs the buffer before feedback mode is entered and writes into it until the mode is
    // left, so the vector must not be resized in between.
    glFeedbackBuffer(GLsizei(buffer.size()), GL_3D, buffer.data());
    glRenderMode(GL_FEEDBACK);
    draw();
    // Leaving feedback mode returns the number of floats written, or a negative number if they did
    // not fit. In that case the loop below does not run and the result is empty.
    const GLint used = glRenderMode(GL_RENDER);
    EXPECT_GE(used, 0) << "feedback buffer overflow";
    std::vector<std::array<Vertex, 3>> triangles;
    for (GLint k = 0; k < used;) {
        const GLint token = GLint(buffer[k++]);
        // Reading stops at the first record that is no triangle, since the position of the next
        // one would then be wrong. A triangle clipped at the view's edge can gain corners and end
        // here, so the view has to contain the whole mesh.
        if (token != GL_POLYGON_TOKEN || buffer[k] != 3) {
            ADD_FAILURE() << "unexpected feedback token " << token;
            break;
        }
        ++k;
        std::array<Vertex, 3> t;
        // Window x and y run from 0 to SIZE across the view: with 10 800 columns in 64 pixels, x =
        // 32 is column 5400. A depth of 0.495 is a height of 10.
        for (Vertex& v : t) {
            // Window depth 0.5 - height / 2000 for the projection of lookDown.
            v = {buffer[k] / SIZE * width, buffer[k + 1] / SIZE * depth,
                 (0.5f - buffer[k + 2]) * 2000};
            k += 3;
        }
        triangles.push_back(t);
    }
    return triangles;
}

// gtest builds a new fixture object for each test, so every test starts with its own stage and
// sees no tile of another.
class GlobeDrawing : public ContextTest {
  protected:
    GlobeStage stage;
};

} // namespace

// The outermost rows carry no vertices, as they lack a neighbour for the normal. Of three rows
// only row 1 remains, and a strip needs two; n rows give n - 3 strips.
TEST_F(GlobeDrawing, ThreeRowsGiveNoStrip) {
    stage.writeTile(GlobeStage::tile(3));
    ProbeGlobe globe;
    EXPECT_EQ(loadDebug(globe), (QStringList{"read row: 3", "read col: 0"}));
    EXPECT_EQ(globe.rows(), 2);
    EXPECT_EQ(globe.cols(), COLS);
    lookDown(COLS, 3);
    EXPECT_TRUE(feedback([&] { globe.draw(); }, COLS, 3).empty());
}

TEST_F(GlobeDrawing, FourRowsGiveOneStripBetweenRowsOneAndTwo) {
    stage.writeTile(GlobeStage::tile(4));
    ProbeGlobe globe;
    EXPECT_EQ(loadDebug(globe), (QStringList{"read row: 4", "read col: 0"}));
    lookDown(COLS, 4);
    const auto triangles = feedback([&] { globe.draw(); }, COLS, 4);
    // 10 798 vertex pairs (columns 1 to 10 798) make 21 594 triangles, all facing up.
    ASSERT_EQ(triangles.size(), 2u * 10798 - 2);
    float lowCol = 1e9f, highCol = -1e9f;
    for (const auto& t : triangles) {
        for (const Vertex& v : t) {
            ASSERT_TRUE(std::fabs(v.row - 1) < 1e-3 || std::fabs(v.row - 2) < 1e-3) << v.row;
            lowCol = std::min(lowCol, v.col);
            highCol = std::max(highCol, v.col);
        }
    }
    // The column tolerance is wider than that for rows because one pixel spans about 169 columns
    // but only a sixteenth of a row, which magnifies rounding in the window coordinates.
    EXPECT_NEAR(lowCol, 1, 0.05);
    EXPECT_NEAR(highCol, 10798, 0.05);
}

TEST_F(GlobeDrawing, OceanIsStoredAsZeroAndHeightsAreKilometres) {
    // Row 1, column 5 is ocean; row 2 holds -501 at column 6 and the bytes 0x10 0x27 at 7.
    QByteArray bytes = GlobeStage::tile(4, [](int r, int c) {
        if (r == 1 && c == 5)
            return qint16(-500);
        if (r == 2 && c == 6)
            return qint16(-501);
        return qint16(1234);
    });
    // A sample takes two bytes, low byte first: 0x10 0x27 is 0x2710, or 10 000. The opposite order
    // would give 0x1027, or 4135, so the check below also fixes the byte order.
    bytes[(2 * COLS + 7) * 2] = char(0x10);
    bytes[(2 * COLS + 7) * 2 + 1] = char(0x27);
    stage.writeTile(bytes);
    ProbeGlobe globe;
    loadDebug(globe);
    EXPECT_EQ(globe.sample(1, 5), 0);
    EXPECT_EQ(globe.sample(2, 6), -501);
    EXPECT_EQ(globe.sample(2, 7), 10000);

    lookDown(COLS, 4);
    const auto triangles = feedback([&] { globe.draw(); }, COLS, 4);
    // Takes the first corner close to the point; triangles that share it carry the same height.
    // Without a match the NAN fails the caller's EXPECT_NEAR too, as no comparison with it holds.
    auto heightAt = [&](int col, int row) {
        for (const auto& t : triangles)
            for (const Vertex& v : t)
                if (std::fabs(v.col - col) < 0.05f && std::fabs(v.row - row) < 1e-2)
                    return v.height;
        ADD_FAILURE() << "no vertex at column " << col << ", row " << row;
        return NAN;
    };
    EXPECT_NEAR(heightAt(5, 1), 0, 1e-3);
    EXPECT_NEAR(heightAt(6, 2), -0.501, 1e-3);
    EXPECT_NEAR(heightAt(7, 2), 10, 1e-3);
    EXPECT_NEAR(heightAt(3, 1), 1.234, 1e-3);
}

struct PartialCase {
    const char* name;
    int extraBytes;
    const char* col;
};

class GlobePartialRow : public ::testing::TestWithParam<PartialCase> {};

// The view covers five rows, so a strip reaching into the unfinished fifth row would show up as
// extra triangles. The count stays that of four whole rows.
TEST_P(GlobePartialRow, IsCountedButNotDrawn) {
    GlobeStage stage;
    stage.writeTile(GlobeStage::tile(4) + QByteArray(GetParam().extraBytes, '\x01'));
    GlobeTerrain globe;
    EXPECT_EQ(loadDebug(globe), (QStringList{"read row: 4", GetParam().col}));
    GLWindow window(SIZE, SIZE);
    ASSERT_TRUE(window.makeCurrent());
    lookDown(COLS, 5);
    EXPECT_EQ(feedback([&] { globe.draw(); }, COLS, 5).size(), 2u * 10798 - 2);
    window.doneCurrent();
}

// An odd final byte counts as one more value, as a data stream reads it.
// clang-format off
const PartialCase partialCases[] = {
    {"OddByte",              1,   "read col: 1"},
    {"HundredValues",        200, "read col: 100"},
    {"HundredValuesOddByte", 201, "read col: 101"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Tails, GlobePartialRow, ::testing::ValuesIn(partialCases), CaseName());

TEST_F(GlobeDrawing, EmptyFileDrawsNothing) {
    stage.writeTile(QByteArray());
    ProbeGlobe globe;
    EXPECT_EQ(loadDebug(globe), (QStringList{"read row: 0", "read col: 0"}));
    EXPECT_EQ(globe.rows(), -1);
    lookDown(COLS, 4);
    EXPECT_TRUE(feedback([&] { globe.draw(); }, COLS, 4).empty());
}

// A draw without data must not record a list for the context. An empty list kept here would be
// called again after the successful load, and the mesh would never appear.
TEST_F(GlobeDrawing, BeforeALoadNothingIsDrawnAndNoListKept) {
    ProbeGlobe globe;
    EXPECT_EQ(globe.load(), 404) << "no file yet";
    lookDown(COLS, 4);
    EXPECT_TRUE(feedback([&] { globe.draw(); }, COLS, 4).empty());
    EXPECT_FALSE(ProbeGlobe::hasList(glsupport::currentContextKey()));

    stage.writeTile(GlobeStage::tile(4));
    EXPECT_EQ(globe.load(), 0);
    EXPECT_EQ(feedback([&] { globe.draw(); }, COLS, 4).size(), 2u * 10798 - 2);
}

// A failed load keeps the earlier tile, both its row count and its samples.
TEST_F(GlobeDrawing, MissingFilePrintsNothingAndChangesNothing) {
    stage.writeTile(GlobeStage::tile(4));
    ProbeGlobe globe;
    loadDebug(globe);
    QFile::remove(stage.tilePath());
    EXPECT_TRUE(loadDebug(globe).isEmpty());
    EXPECT_EQ(globe.rows(), 3);
    EXPECT_EQ(globe.sample(2, 9), 100);
}

TEST_F(GlobeDrawing, SecondDrawBuildsNothingAnotherContextBuildsItsOwn) {
    stage.writeTile(GlobeStage::tile(4));
    GlobeTerrain globe;
    loadDebug(globe);
    lookDown(COLS, 4);
    globe.draw();
    // Marks the next free list name. Names are taken to be handed out in sequence, so a list made
    // by the second draw would use probe + 1 and push the later name further.
    const GLuint probe = glGenLists(1);
    EXPECT_EQ(feedback([&] { globe.draw(); }, COLS, 4).size(), 2u * 10798 - 2);
    EXPECT_EQ(glGenLists(1), probe + 1) << "the second draw made no list";
    window.doneCurrent();

    GLWindow other(SIZE, SIZE);
    ASSERT_TRUE(other.makeCurrent());
    lookDown(COLS, 4);
    EXPECT_FALSE(ProbeGlobe::hasList(glsupport::currentContextKey()));
    EXPECT_EQ(feedback([&] { globe.draw(); }, COLS, 4).size(), 2u * 10798 - 2);
    EXPECT_TRUE(ProbeGlobe::hasList(glsupport::currentContextKey()));
    other.doneCurrent();
    // Leaves the fixture's own window current, as it was when the test began.
    ASSERT_TRUE(window.makeCurrent());
}

TEST(GlobeContexts, DestroyedContextIsForgotten) {
    GlobeStage stage;
    stage.writeTile(GlobeStage::tile(4));
    GlobeTerrain globe;
    loadDebug(globe);
    void* key = nullptr;
    {
        GLWindow gone(SIZE, SIZE);
        ASSERT_TRUE(gone.makeCurrent());
        // The key must be fetched while the context is current. Were its entry to outlive the
        // window, a later context with the same key would be taken to have a list already.
        key = glsupport::currentContextKey();
        globe.draw();
        EXPECT_TRUE(ProbeGlobe::hasList(key));
        gone.doneCurrent();
    }
    EXPECT_FALSE(ProbeGlobe::hasList(key));
}

TEST(GlobeContexts, FirstDrawsInSeveralThreadsAtOnce) {
    GlobeStage stage;
    stage.writeTile(
        GlobeStage::tile(6, [](int r, int c) { return qint16((r * 37 + c * 11) % 3000); }));
    GlobeTerrain globe;
    loadDebug(globe);
    drawing::Windows windows(3, SIZE, SIZE);
    // Each thread writes only its own element, and the counts are read after the drawing call, so
    // they need no lock.
    size_t counts[3] = {0, 0, 0};
    drawing::drawInThreads(
        windows.all(), [&](int k) { counts[k] = feedback([&] { globe.draw(); }, COLS, 6).size(); },
        [](int) { lookDown(COLS, 6); });
    for (size_t count : counts)
        EXPECT_EQ(count, 3u * (2u * 10798 - 2)) << "three strips in every context";
}

// A tile large enough to be compiled in bands on helper contexts gives the triangles, in the
// same order, and the lit picture of the mesh compiled by one context in one list.
TEST(GlobeBands, GiveTheMeshOfOneList) {
    const int rows = 34; // 32 strips: bands of 8 strips
    GlobeStage stage;
    stage.writeTile(
        GlobeStage::tile(rows, [](int r, int c) { return qint16((r * 37 + c * 11) % 3000); }));
    ProbeGlobe globe;
    loadDebug(globe);
    GLWindow window(256, 256);
    ASSERT_TRUE(window.makeCurrent());
    if (sharedlists::parallelism() < 2)
        GTEST_SKIP() << "one core: no helper contexts";
    // Room for two triangles per sample at 11 floats each, 8 078 400 in all. The mesh needs 7 363
    // 554, more than feedback's default buffer holds.
    const std::size_t floats = std::size_t(rows) * 2 * COLS * 11;
    // Feedback in GL_3D mode returns positions only. The lit picture depends on the normals as
    // well, so it catches bands whose normals differ.
    auto picture = [&](const std::function<void()>& draw) {
        lookDown(COLS, rows, 256);
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT0);
        glClear(GL_COLOR_BUFFER_BIT);
        draw();
        return window.backBuffer();
    };
    lookDown(COLS, rows, 256);
    const auto banded = feedback([&] { globe.draw(); }, COLS, rows, floats);
    lookDown(COLS, rows, 256);
    const auto whole = feedback([&] { globe.drawInOneList(); }, COLS, rows, floats);
    // rows() is 33 here, which makes 31 strips.
    EXPECT_EQ(banded.size(), std::size_t(globe.rows() - 2) * (2 * 10798 - 2));
    EXPECT_TRUE(banded == whole) << "the banded mesh differs from the one list's";
    const QImage drawn = picture([&] { globe.draw(); });
    EXPECT_NE(drawn, picture([] {})) << "the mesh covers the picture";
    EXPECT_EQ(drawn, picture([&] { globe.drawInOneList(); }));
    window.doneCurrent();
}

// A run pinned to some of the machine's cores (taskset, a cgroup's cpuset) makes helpers for
// those only, not for every core of the machine.
TEST(GlobeBands, HelpersCountOnlyTheCoresTheProcessMayRunOn) {
    GLWindow window(16, 16);
    ASSERT_TRUE(window.makeCurrent());
    // The affinity mask is kept so that each round can put it back; otherwise later tests in this
    // process would stay pinned. The checks in between are EXPECTs, which carry on after a failure
    // and so reach the restoring call.
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    std::vector<int> cpus;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &all))
            cpus.push_back(cpu);
    for (std::size_t count : {std::size_t(1), std::size_t(2)}) {
        if (count > cpus.size())
            break;
        cpu_set_t some;
        CPU_ZERO(&some);
        for (std::size_t k = 0; k < count; ++k)
            CPU_SET(cpus[k], &some);
        ASSERT_EQ(sched_setaffinity(0, sizeof some, &some), 0);
        EXPECT_EQ(usableCores(), int(count));
        // With two cores parallelism() may still be 1, which is accepted; if it is higher, it must
        // equal the count. With one core it must be 1.
        if (sharedlists::parallelism() > 1 || count == 1) {
            EXPECT_EQ(sharedlists::parallelism(), int(count));
        }
        ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
    }
    EXPECT_EQ(usableCores(), std::min(int(cpus.size()), QThread::idealThreadCount()));
    window.doneCurrent();
}

TEST(GlobeLoad, RowsBeyondTheBufferAreIgnored) {
    // A sparse file of 6 001 rows: the buffer takes 6 000.
    GlobeStage stage;
    stage.writeTile(QByteArray());
    {
        // Growing the file by resize() writes no samples, and the added part reads as zeros. The
        // block closes the file before the globe opens it.
        QFile file(stage.tilePath());
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.resize(qint64(6001) * COLS * 2));
    }
    ProbeGlobe globe;
    EXPECT_EQ(loadDebug(globe), (QStringList{"read row: 6000", "read col: 0"}));
    EXPECT_EQ(globe.rows(), 5999);
}

TEST(GlobeNormals, CentralDifferencesInMetres) {
    GlobeStage stage;
    stage.writeTile(GlobeStage::tile(4, [](int r, int c) {
        if (r == 0 && c == 5)
            return qint16(40); // x - 1
        if (r == 2 && c == 5)
            return qint16(10); // x + 1
        if (r == 1 && c == 6)
            return qint16(-500); // z + 1, stored as 0
        if (r == 1 && c == 4)
            return qint16(20); // z - 1
        return qint16(0);
    }));
    GlobeTerrain globe;
    loadDebug(globe);
    float n[3];
    globe.normalAt(1, 5, n);
    // Across rows the sample before minus the one after is 40 - 10 = 30; across columns the one
    // after minus the one before is 0 - 20 = -20, with the ocean value counted as its stored 0.
    // The vector (450, 900, -300) has length 1050, so n[1] is about 0.857.
    const float nx = 15 * 30, ny = 900, nz = 15 * -20;
    const float length = std::sqrt(nx * nx + ny * ny + nz * nz);
    EXPECT_FLOAT_EQ(n[0], nx / length);
    EXPECT_FLOAT_EQ(n[1], ny / length);
    EXPECT_FLOAT_EQ(n[2], nz / length);
    // Points without four neighbours in the rows read get the upward normal.
    for (auto point :
         {std::make_pair(0, 5), std::make_pair(3, 5), std::make_pair(1, 0),
          std::make_pair(1, COLS - 1), std::make_pair(-7, 5), std::make_pair(100000, 5)}) {
        globe.normalAt(point.first, point.second, n);
        EXPECT_EQ(n[1], 1) << point.first << "," << point.second;
    }
    // A globe that never loaded a tile has no rows, so even an inner point gets the upward normal.
    GlobeTerrain unloaded;
    unloaded.normalAt(1, 5, n);
    EXPECT_EQ(n[1], 1);
}
