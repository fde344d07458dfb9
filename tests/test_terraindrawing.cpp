// Tests of the height-map terrain's drawing in real OpenGL contexts: strips, colours,
// display lists per context identifier, rebuilding after a load and concurrent first draws.
#include <GL/gl.h>
#include <QImage>
#include <algorithm>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

#include "capture.h"
#include "casename.h"
#include "contexttest.h"
#include "demfixture.h"
#include "drawing_support.h"
#include "fixtures.h"
#include "glsupport.h"
#include "glwindow.h"
#include "terrain.h"

namespace {

using drawing::lookDown;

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

class TerrainDrawing : public ContextTest {};

} // namespace

struct StripOrderCase {
    const char* name;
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

// clang-format off
const StripOrderCase stripOrderCases[] = {
    {"ThreeProfiles", 3, {}},
    {"FourProfiles",  4, {{1, 2, 1, 5, 8}}},
    {"FiveProfiles",  5, {{1, 2, 1, 5, 8}, {2, 3, 2, 6, 8}}},
    {"SixProfiles",   6, {{1, 2, 1, 5, 8}, {3, 4, 2, 6, 8}, {2, 3, 1, 5, 8}}},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Profiles, TerrainStrips, ::testing::ValuesIn(stripOrderCases), CaseName());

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
    // clang-format off
    const PixelCase cases[] = {
        {1.5f, 1.5f, true},
        {1.5f, 4.5f, true},
        {1.5f, 5.5f, false},
        {1.5f, 0.5f, false},
        {2.5f, 1.5f, false},
        {2.5f, 2.5f, true},
        {2.5f, 5.5f, true},
        {2.5f, 6.5f, false},
        {0.5f, 3.5f, false},
        {3.5f, 3.5f, false},
    };
    // clang-format on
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

// clang-format off
const ColourCase colourCases[] = {
    {"Positive", 1,  255},
    {"Zero",     0,  128},
    {"Negative", -3, 128},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Elevations, TerrainColours, ::testing::ValuesIn(colourCases), CaseName());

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

TEST_F(TerrainDrawing, VoidsAreLeftOut) {
    // A void at sample 4 of profile 2: the strip from the low end stops before it (sample 5
    // alone is no strip), the one from the high end goes round it in two pieces.
    DemFixture dem = unitGrid(5, 8, 1);
    dem.profiles[2][4] = -32767;
    Terrain terrain;
    loadDem(terrain, dem);
    lookDown(8, 8);
    StreamCapture quiet(2);
    const auto seen = strips(feedbackTriangles([&] { terrain.draw(1); }, 8, 8));
    EXPECT_EQ(seen, (std::vector<StripSeen>{{1, 2, 1, 3, 4}, {2, 3, 2, 6, 4}}));
}

TEST_F(TerrainDrawing, ImageGridIsDrawnWithTheBoundTexture) {
    StageDir stage;
    ASSERT_TRUE(stage.writeImage("ground.png", 150, 120, Qt::green));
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
        bool drawn[2] = {false, false};
        const std::vector<GLWindow*> windows = {&first, &second};
        drawing::drawInThreads(
            windows,
            [&](int k) {
                terrain.draw(5);
                drawn[k] = covered(under(*windows[k], 10.5f, 50.5f, 40, 200));
            },
            [](int) { lookDown(40, 200); });
        EXPECT_TRUE(drawn[0]);
        EXPECT_TRUE(drawn[1]);
        EXPECT_EQ(err.text(), "contextID: 5\n");
    }
}
