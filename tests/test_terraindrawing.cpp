// Tests of the height-map terrain's drawing in real OpenGL contexts: strips, colours,
// display lists per context identifier, rebuilding after a load and concurrent first draws.
#include <GL/gl.h>
#include <QCoreApplication>
#include <QImage>
#include <QSemaphore>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

#include "capture.h"
#include "demfixture.h"
#include "fixtures.h"
#include "glsupport.h"
#include "glwindow.h"
#include "terrain.h"
#include "threads.h"

namespace {

const int SIZE = 64;

void loadDem(Terrain& terrain, const DemFixture& dem) {
    StageDir stage;
    stage.write("map.dem", dem.bytes());
    StreamCapture quiet(2);
    ASSERT_EQ(terrain.load("map.dem"), 0);
}

// A grid with spacing 1 in both directions, every elevation the same.
DemFixture unitGrid(int rows, int cols, int elevation) {
    DemFixture dem = DemFixture::flat(rows, cols, elevation);
    dem.xres = "1.000000D+00";
    dem.zres = "1.000000D+00";
    return dem;
}

// Looks straight down on the grid, unlit, back faces culled: scene x runs to the right over
// [0, width], the distance along -z runs up over [0, depth], elevation points at the viewer.
void lookDown(float width, float depth) {
    glViewport(0, 0, SIZE, SIZE);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, width, 0, depth, -1000, 1000);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glRotatef(90, 1, 0, 0);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glShadeModel(GL_SMOOTH);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// The pixel under scene position x, at distance depth along -z, in the view of lookDown.
std::array<unsigned char, 4> under(GLWindow& window, float x, float depth, float width,
                                   float height) {
    return window.pixel(int(x / width * SIZE), int(depth / height * SIZE));
}

bool covered(const std::array<unsigned char, 4>& rgba) {
    return rgba[0] || rgba[1] || rgba[2];
}

// The triangles that drawing produces, in order, as scene rectangles (x and depth ranges),
// read back through OpenGL's feedback mode in the view of lookDown.
struct Extent {
    float x0, x1, z0, z1;
};

std::vector<Extent> feedbackTriangles(const std::function<void()>& draw, float width, float depth) {
    std::vector<GLfloat> buffer(1 << 20);
    glFeedbackBuffer(GLsizei(buffer.size()), GL_2D, buffer.data());
    glRenderMode(GL_FEEDBACK);
    draw();
    const GLint used = glRenderMode(GL_RENDER);
    std::vector<Extent> triangles;
    for (GLint k = 0; k < used;) {
        const GLint token = GLint(buffer[k++]);
        if (token == GL_PASS_THROUGH_TOKEN) {
            ++k;
            continue;
        }
        if (token != GL_POLYGON_TOKEN) {
            ADD_FAILURE() << "unexpected feedback token " << token;
            break;
        }
        const int count = int(buffer[k++]);
        Extent e{1e9f, -1e9f, 1e9f, -1e9f};
        for (int v = 0; v < count; ++v, k += 2) {
            const float x = buffer[k] / SIZE * width, z = buffer[k + 1] / SIZE * depth;
            e.x0 = std::min(e.x0, x), e.x1 = std::max(e.x1, x);
            e.z0 = std::min(e.z0, z), e.z1 = std::max(e.z1, z);
        }
        triangles.push_back(e);
    }
    return triangles;
}

// Consecutive triangles that cover the same band of profiles, as one strip.
struct StripSeen {
    int x0, x1, z0, z1, triangles;
    bool operator==(const StripSeen& o) const {
        return x0 == o.x0 && x1 == o.x1 && z0 == o.z0 && z1 == o.z1 && triangles == o.triangles;
    }
};

void PrintTo(const StripSeen& s, std::ostream* os) {
    *os << "{x " << s.x0 << ".." << s.x1 << ", samples " << s.z0 << ".." << s.z1 << ", "
        << s.triangles << " triangles}";
}

std::vector<StripSeen> strips(const std::vector<Extent>& triangles) {
    std::vector<StripSeen> seen;
    for (const Extent& t : triangles) {
        const int x0 = int(std::lround(t.x0)), x1 = int(std::lround(t.x1));
        const int z0 = int(std::lround(t.z0)), z1 = int(std::lround(t.z1));
        if (!seen.empty() && seen.back().x0 == x0 && seen.back().x1 == x1) {
            StripSeen& s = seen.back();
            s.z0 = std::min(s.z0, z0), s.z1 = std::max(s.z1, z1), ++s.triangles;
        } else {
            seen.push_back({x0, x1, z0, z1, 1});
        }
    }
    return seen;
}

class TerrainDrawing : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(window.makeCurrent()); }
    void TearDown() override { window.doneCurrent(); }
    GLWindow window{SIZE, SIZE};
};

} // namespace

struct StripOrderCase {
    int profiles;
    std::vector<StripSeen> expected;
};

class TerrainStrips : public TerrainDrawing,
                      public ::testing::WithParamInterface<StripOrderCase> {};

TEST_P(TerrainStrips, FromBothEndsTowardsTheMiddleFacingUp) {
    // Eight samples: strips from the low end cover samples 1 to 5, those from the high end
    // 6 down to 2; five vertex pairs make eight triangles.
    Terrain terrain;
    loadDem(terrain, unitGrid(GetParam().profiles, 8, 1));
    lookDown(8, 8);
    StreamCapture quiet(2);
    const auto seen = strips(feedbackTriangles([&] { terrain.draw(1); }, 8, 8));
    EXPECT_EQ(seen, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Profiles, TerrainStrips,
    ::testing::Values(StripOrderCase{3, {}}, StripOrderCase{4, {{1, 2, 1, 5, 8}}},
                      StripOrderCase{5, {{1, 2, 1, 5, 8}, {2, 3, 2, 6, 8}}},
                      StripOrderCase{6, {{1, 2, 1, 5, 8}, {3, 4, 2, 6, 8}, {2, 3, 1, 5, 8}}}));

TEST_F(TerrainDrawing, BackFacesAreCulledFromBelow) {
    Terrain terrain;
    loadDem(terrain, unitGrid(5, 8, 1));
    lookDown(5, 8);
    glRotatef(180, 1, 0, 0); // now looking up at the underside
    StreamCapture quiet(2);
    EXPECT_TRUE(feedbackTriangles([&] { terrain.draw(1); }, 5, 8).empty());
}

struct PixelCase {
    float x, depth;
    bool drawn;
};

TEST_F(TerrainDrawing, HalvesEndOneSampleApart) {
    Terrain terrain;
    loadDem(terrain, unitGrid(5, 8, 1));
    lookDown(4, 8);
    StreamCapture quiet(2);
    terrain.draw(1);
    const PixelCase cases[] = {
        {1.5f, 1.5f, true},  {1.5f, 4.5f, true},  {1.5f, 5.5f, false}, {1.5f, 0.5f, false},
        {2.5f, 1.5f, false}, {2.5f, 2.5f, true},  {2.5f, 5.5f, true},  {2.5f, 6.5f, false},
        {0.5f, 3.5f, false}, {3.5f, 3.5f, false},
    };
    for (const PixelCase& c : cases) {
        const auto rgba = under(window, c.x, c.depth, 4, 8);
        EXPECT_EQ(covered(rgba), c.drawn) << "at x " << c.x << ", depth " << c.depth;
        if (c.drawn) {
            EXPECT_EQ(rgba[0], 255) << "positive ground is white";
        }
    }
}

struct ColourCase {
    const char* name;
    int elevation;
    int red;
};

class TerrainColours : public TerrainDrawing, public ::testing::WithParamInterface<ColourCase> {};

TEST_P(TerrainColours, WaterAtOrBelowZero) {
    Terrain terrain;
    loadDem(terrain, unitGrid(5, 8, GetParam().elevation));
    lookDown(4, 8);
    StreamCapture quiet(2);
    terrain.draw(1);
    const auto rgba = under(window, 1.5f, 3.5f, 4, 8);
    EXPECT_NEAR(rgba[0], GetParam().red, 1);
    EXPECT_NEAR(rgba[1], GetParam().red, 1);
    EXPECT_EQ(rgba[2], 255);
}

INSTANTIATE_TEST_SUITE_P(Elevations, TerrainColours,
                         ::testing::Values(ColourCase{"Positive", 1, 255},
                                           ColourCase{"Zero", 0, 128},
                                           ColourCase{"Negative", -3, 128}),
                         [](const ::testing::TestParamInfo<ColourCase>& info) {
                             return info.param.name;
                         });

TEST_F(TerrainDrawing, ColourFollowsTheNineSurroundingElevations) {
    // One raised corner sample: only point (1, 1) has it among its nine, so the vertex pair
    // at sample 1 is white and the pairs from sample 2 on are water.
    DemFixture dem = unitGrid(5, 8, 0);
    dem.profiles[0][0] = 9;
    dem.profiles[4][7] = -20; // far from every drawn point's neighbourhood but (3, 6)
    Terrain terrain;
    loadDem(terrain, dem);
    lookDown(4, 8);
    StreamCapture quiet(2);
    terrain.draw(1);
    EXPECT_GT(under(window, 1.5f, 1.05f, 4, 8)[0], 235);
    EXPECT_NEAR(under(window, 1.5f, 3.5f, 4, 8)[0], 128, 1);
}

TEST_F(TerrainDrawing, SecondDrawBuildsNothingAndPrintsNothing) {
    Terrain terrain;
    loadDem(terrain, unitGrid(5, 8, 1));
    lookDown(4, 8);
    StreamCapture err(2);
    terrain.draw(7);
    const GLuint before = glGenLists(1);
    terrain.draw(7);
    const GLuint after = glGenLists(1);
    EXPECT_EQ(after, before + 1) << "the second draw made no list";
    EXPECT_EQ(err.text(), "contextID: 7\n");
    EXPECT_TRUE(covered(under(window, 1.5f, 2.5f, 4, 8)));
}

TEST_F(TerrainDrawing, NextDrawAfterALoadShowsTheNewGrid) {
    Terrain terrain;
    loadDem(terrain, unitGrid(5, 8, 1));
    lookDown(4, 8);
    StreamCapture err(2);
    terrain.draw(3);
    EXPECT_EQ(under(window, 1.5f, 2.5f, 4, 8)[0], 255);

    loadDem(terrain, unitGrid(5, 8, -1));
    lookDown(4, 8);
    terrain.draw(3);
    EXPECT_NEAR(under(window, 1.5f, 2.5f, 4, 8)[0], 128, 1) << "drawn from the new grid";
    const GLuint probe = glGenLists(1);
    terrain.draw(3);
    EXPECT_EQ(glGenLists(1), probe + 1) << "the rebuilt list is kept";
    EXPECT_EQ(err.text(), "contextID: 3\ncontextID: 3\n");
}

TEST_F(TerrainDrawing, FewerThanThreeProfilesDrawNothing) {
    for (int profiles : {0, 1, 2}) {
        Terrain terrain;
        loadDem(terrain, unitGrid(profiles, 8, 1));
        lookDown(4, 8);
        StreamCapture quiet(2);
        EXPECT_TRUE(feedbackTriangles([&] { terrain.draw(1); }, 4, 8).empty()) << profiles;
    }
    Terrain never;
    lookDown(4, 8);
    StreamCapture quiet(2);
    never.draw(2);
    const QImage frame = window.backBuffer();
    EXPECT_EQ(frame.pixel(SIZE / 2, SIZE / 2), qRgba(0, 0, 0, 255));
}

TEST_F(TerrainDrawing, UnequalProfilesDrawOnlyWhatHasItsNeighbours) {
    // Profile 2 holds 5 samples, its neighbours 8: both strips end at sample 3.
    DemFixture dem = unitGrid(5, 8, 1);
    dem.profiles[2].resize(5);
    Terrain terrain;
    loadDem(terrain, dem);
    lookDown(8, 8);
    StreamCapture quiet(2);
    const auto seen = strips(feedbackTriangles([&] { terrain.draw(1); }, 8, 8));
    EXPECT_EQ(seen, (std::vector<StripSeen>{{1, 2, 1, 3, 4}, {2, 3, 2, 3, 2}}));
}

TEST_F(TerrainDrawing, ImageGridIsDrawnWithTheBoundTexture) {
    StageDir stage;
    QImage image(150, 120, QImage::Format_RGB32);
    image.fill(Qt::green);
    ASSERT_TRUE(image.save(stage.path() + "/ground.png"));
    Terrain terrain;
    {
        StreamCapture quiet(1);
        ASSERT_EQ(terrain.loadTexture("ground.png"), 0);
    }
    // A red texture bound in the context: the water colour (0.5, 0.5, 1) modulated by it.
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    const unsigned char red[4] = {255, 0, 0, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, red);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // Four profiles (120 / 30) of five samples (150 / 30), spacing 30.
    lookDown(120, 150);
    StreamCapture quiet(2);
    terrain.draw(1);
    const auto rgba = under(window, 45, 45, 120, 150);
    EXPECT_NEAR(rgba[0], 128, 1);
    EXPECT_EQ(rgba[1], 0);
    EXPECT_EQ(rgba[2], 0);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D)) << "the list switches texturing off again";
}

TEST(TerrainContexts, EachContextDrawsWithItsOwnNumber) {
    Terrain terrain;
    loadDem(terrain, unitGrid(5, 8, 1));
    GLWindow first(SIZE, SIZE), second(SIZE, SIZE);
    StreamCapture err(2);
    int numbers[2];
    GLWindow* windows[2] = {&first, &second};
    for (int k = 0; k < 2; ++k) {
        ASSERT_TRUE(windows[k]->makeCurrent());
        numbers[k] = glsupport::currentContextNumber();
        lookDown(4, 8);
        terrain.draw(numbers[k]);
        EXPECT_TRUE(covered(under(*windows[k], 1.5f, 2.5f, 4, 8))) << "context " << k;
        windows[k]->doneCurrent();
    }
    EXPECT_NE(numbers[0], numbers[1]);
    EXPECT_EQ(
        err.text(),
        QString::asprintf("contextID: %d\ncontextID: %d\n", numbers[0], numbers[1]).toStdString());
}

TEST(TerrainContexts, DestroyedContextsListIsForgotten) {
    Terrain terrain;
    loadDem(terrain, unitGrid(5, 8, 1));
    StreamCapture err(2);
    {
        GLWindow gone(SIZE, SIZE);
        ASSERT_TRUE(gone.makeCurrent());
        lookDown(4, 8);
        terrain.draw(42);
        gone.doneCurrent();
    }
    GLWindow next(SIZE, SIZE);
    ASSERT_TRUE(next.makeCurrent());
    lookDown(4, 8);
    terrain.draw(42);
    EXPECT_TRUE(covered(under(next, 1.5f, 2.5f, 4, 8))) << "built again in the new context";
    EXPECT_EQ(err.text(), "contextID: 42\ncontextID: 42\n");
    next.doneCurrent();
}

TEST(TerrainContexts, ConcurrentFirstDrawsOfOneIdentifierBuildOneList) {
    // Two contexts that share display lists draw the same identifier from two threads at
    // once: one of them builds the list, both show the terrain.
    for (int round = 0; round < 5; ++round) {
        Terrain terrain;
        loadDem(terrain, unitGrid(40, 200, 1));
        GLWindow first(SIZE, SIZE);
        GLWindow second(SIZE, SIZE, first.context());
        StreamCapture err(2);
        QSemaphore ready, go;
        bool drawn[2] = {false, false};
        GLWindow* windows[2] = {&first, &second};
        QThread* threads[2];
        for (int k = 0; k < 2; ++k) {
            threads[k] = QThread::create([&, k] {
                GLWindow& w = *windows[k];
                w.makeCurrent();
                lookDown(40, 200);
                ready.release();
                go.acquire();
                terrain.draw(5);
                drawn[k] = covered(under(w, 10.5f, 50.5f, 40, 200));
                w.doneCurrent();
                w.context()->moveToThread(QCoreApplication::instance()->thread());
            });
            windows[k]->context()->moveToThread(threads[k]);
            startThread(threads[k]);
        }
        ready.acquire(2);
        go.release(2);
        for (QThread* thread : threads) {
            joinThread(thread);
            delete thread;
        }
        EXPECT_TRUE(drawn[0]);
        EXPECT_TRUE(drawn[1]);
        EXPECT_EQ(err.text(), "contextID: 5\n");
    }
}
