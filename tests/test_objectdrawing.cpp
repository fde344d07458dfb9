// Tests of object drawing: the cube, the display-state boxes, and the context-keyed cube lists.
#include <GL/gl.h>
#include <QMetaObject>
#include <QThread>
#include <array>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <new>
#include <set>
#include <vector>

#include "capture.h"
#include "casename.h"
#include "contexttest.h"
#include "drawing_support.h"
#include "glsupport.h"
#include "glwindow.h"
#include "scenarioobject.h"
#include "scenarioobjecttype.h"
#include "scene.h"

using namespace drawing;

namespace {

// Opens the object's placement, bounding box and the class-wide cube lists to the tests.
class TestObject : public ScenarioObject {
  public:
    using ScenarioObject::ScenarioObject;
    // The six numbers come as min and max pairs, axis by axis: box[2] and box[3] become
    // boundingBox[1][0] and boundingBox[1][1], the y range.
    void setBoundingBox(const std::array<float, 6>& box) {
        for (int i = 0; i < 3; ++i) {
            boundingBox[i][0] = box[2 * i];
            boundingBox[i][1] = box[2 * i + 1];
        }
    }
    // Gives 0 for a key without an entry and does not insert one. OpenGL never uses 0 as the name
    // of a display list, so 0 can only mean that there is no usable list.
    static int listFor(void* key) { return glListNumMap.value(key, 0); }
    // Tells a missing entry from one that holds 0, which listFor cannot do.
    static bool hasEntry(void* key) { return glListNumMap.contains(key); }
    // The map is shared by the whole class, so the tests compare this count with one taken
    // beforehand instead of expecting an absolute number.
    static int entries() { return glListNumMap.size(); }
};

// The three channels differ, so a mix-up of red, green and blue would show in the pixels.
const double kCube[3] = {0.6, 0.3, 0.1};
const Rgb kBackground = rgb(0, 0, 1);

// The object frame in the window's context, in the cube's colour.
void prepareCubeFrame(GLWindow& window) {
    prepareObjectFrame(window, kCube[0], kCube[1], kCube[2]);
}

// 100 x 100 pixels over [-5, 5]: 10 pixels per scene unit. The scene lies 20 units in front
// of the viewer, lit by a directional light along the view.
class ObjectDrawing : public ContextTest {
  protected:
    // Tests with fixed pixel positions such as (50, 50) and (47, 70) depend on this size.
    ObjectDrawing() : ContextTest(100, 100) {}
    void SetUp() override {
        ContextTest::SetUp();
        scene.initializeScene();
        prepareFrame();
    }
    // Tests that draw several times call this again before each round, so that no round is judged
    // by the pixels or the matrix of the one before.
    void prepareFrame() { prepareCubeFrame(window); }
    // Places a new cube in the scene. Without a state it is in APPEAR, which draws the cube
    // without a box. The tests never delete the returned object.
    TestObject* object(std::array<float, 3> t, std::array<float, 3> s,
                       ScenarioObject::DISPLAY_STATE state = ScenarioObject::APPEAR) {
        auto* o = new TestObject(&scene);
        o->setTranslation(t[0], t[1], t[2]);
        o->setScale(s[0], s[1], s[2]);
        o->setDisplayState(state);
        return o;
    }

    // Being a member of the derived fixture, the scene is destroyed before the ContextTest part of
    // the fixture.
    Scene scene;
};

// Turns a centre and half extents into two opposite corners for projectedBox. Centre (1, 2, 3)
// with halves of 1 gives the corners (0, 1, 2) and (2, 3, 4), which is x from 50 to 70 and y from
// 60 to 80 in pixels.
Rect boxRect(std::array<float, 3> t, std::array<float, 3> half) {
    return projectedBox({t[0] - half[0], t[1] - half[1], t[2] - half[2]},
                        {t[0] + half[0], t[1] + half[1], t[2] + half[2]});
}

// Returns an array by value, so that EXPECT_EQ can compare the sixteen elements of two snapshots
// exactly.
std::array<float, 16> modelView() {
    std::array<float, 16> m{};
    glGetFloatv(GL_MODELVIEW_MATRIX, m.data());
    return m;
}

std::array<float, 4> currentColor() {
    std::array<float, 4> c{};
    glGetFloatv(GL_CURRENT_COLOR, c.data());
    return c;
}

// OpenGL returns the position in eye coordinates, that is, after the modelview matrix in force
// when it was set. It equals the numbers passed in only if that matrix was the identity.
std::array<float, 4> lightPosition() {
    std::array<float, 4> p{};
    glGetLightfv(GL_LIGHT0, GL_POSITION, p.data());
    return p;
}

// Needed besides modelView: glPushMatrix copies the top matrix, so a push without its pop can
// leave the matrix equal while the stack has grown.
GLint stackDepth() {
    GLint depth = 0;
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
    return depth;
}

} // namespace

// A cube placed by translation and scale covers exactly its projection, lit in the current
// colour.
struct CubeCase {
    const char* name;
    // The scale is the full edge length of the cube, so the test halves it to get the extents from
    // the centre.
    std::array<float, 3> translation, scale;
};
// ObjectDrawing already brings the gtest Test base, so the parameter comes through
// WithParamInterface; TestWithParam would add a second Test base.
class CubeCoverage : public ObjectDrawing, public ::testing::WithParamInterface<CubeCase> {};

TEST_P(CubeCoverage, CoversItsProjectionInTheCurrentColourLit) {
    const CubeCase c = GetParam();
    TestObject* o = object(c.translation, c.scale);
    // For TallAndFlat the halves are 0.5, 1.5 and 0.25 around (-2, 1, 0): x from -2.5 to -1.5 and
    // y from -0.5 to 2.5, or pixels 25 to 35 and 45 to 75.
    const Rect rect = boxRect(c.translation, {c.scale[0] / 2, c.scale[1] / 2, c.scale[2] / 2});
    o->draw(false);
    const Rgb expected = litRgb(kCube[0], kCube[1], kCube[2], 1);
    const Coverage result = checkCoverage(
        Frame(window), rect, 1.0, [&](const Rgb& p) { return near(p, expected, 3); },
        [&](const Rgb& p) { return near(p, kBackground, 1); });
    // Without a minimum number of checked pixels, an empty rectangle would pass with no wrong
    // pixels at all.
    EXPECT_GT(result.insideChecked, 20);
    EXPECT_GT(result.outsideChecked, 1000);
    EXPECT_EQ(result.insideWrong, 0);
    EXPECT_EQ(result.outsideWrong, 0);
}

// clang-format off
const CubeCase cubeCases[] = {
    {"EvenScale",   {1, 2, 3},   {2, 2, 2}},
    {"TallAndFlat", {-2, 1, 0},  {1, 3, 0.5f}},
    {"WideAndLow",  {0, -3, -5}, {4, 0.6f, 1}},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Placements, CubeCoverage, ::testing::ValuesIn(cubeCases), CaseName());

// Each face, turned towards the light and the viewer, is drawn (its corners run
// counter-clockwise from outside) and fully lit (its normal points outwards).
struct FaceCase {
    const char* name;
    // The angle is in degrees, about the axis (x, y, 0).
    float angle, x, y;
};
class CubeFaces : public ObjectDrawing, public ::testing::WithParamInterface<FaceCase> {};

TEST_P(CubeFaces, FaceIsFrontFacingWithAnOutwardNormal) {
    const FaceCase c = GetParam();
    // The rotation is applied before the object's own placement, and the cube sits at the origin,
    // so it turns on the spot. For Left, 90 degrees about y carries the direction (-1, 0, 0) to
    // (0, 0, 1), towards the viewer.
    glRotatef(c.angle, c.x, c.y, 0);
    object({0, 0, 0}, {4, 4, 4})->draw(false);
    // The face is 4 units, or 40 pixels, wide, so the window's centre lies well away from its
    // edges.
    const Rgb centre = Frame(window).at(50, 50);
    EXPECT_TRUE(near(centre, litRgb(kCube[0], kCube[1], kCube[2], 1), 3))
        << c.name << ": " << describe(centre);
}

// clang-format off
const FaceCase faceCases[] = {
    {"Front",  0,   1, 0},
    {"Back",   180, 0, 1},
    {"Left",   90,  0, 1},
    {"Right",  -90, 0, 1},
    {"Top",    90,  1, 0},
    {"Bottom", -90, 1, 0},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(SixFaces, CubeFaces, ::testing::ValuesIn(faceCases), CaseName());

// The yellow and the green box: half transparent, lit from the viewer, 3 units wide around
// a cube of scale 2.
struct BoxColourCase {
    const char* name;
    ScenarioObject::DISPLAY_STATE state;
    // The box's colour before lighting and blending.
    double r, g, b;
};
class DisplayStateBox : public ObjectDrawing,
                        public ::testing::WithParamInterface<BoxColourCase> {};

TEST_P(DisplayStateBox, HalfTransparentBoxOneUnitLargerAroundTheCube) {
    const BoxColourCase c = GetParam();
    object({1, 2, 3}, {2, 2, 2}, c.state)->draw(false);
    const Rect cube = boxRect({1, 2, 3}, {1, 1, 1});
    // The cube's edge of 2 plus one unit gives 3, hence halves of 1.5: x from 45 to 75 and y from
    // 55 to 85 in pixels, a ring 5 pixels wide around the cube.
    const Rect box = boxRect({1, 2, 3}, {1.5f, 1.5f, 1.5f});
    // The eye light makes n.l above 0.96 on the box's front face: lit channels saturate.
    const double lr = lit(c.r, 1) > 1 ? 1 : lit(c.r, 0), lg = lit(c.g, 1) > 1 ? 1 : lit(c.g, 0),
                 lb = lit(c.b, 1) > 1 ? 1 : lit(c.b, 0);
    // One layer at half opacity: half the box's colour plus half the background, which has blue
    // only, hence the 0.5 added there. If the box's back faces were blended in as well, the box's
    // share would be 0.75 and the ring would fail.
    const Rgb overBackground = rgb(0.5 * lr, 0.5 * lg, 0.5 * lb + 0.5);
    const double cr = lit(kCube[0], 1), cg = lit(kCube[1], 1), cb = lit(kCube[2], 1);
    // Blending mixes with what is already in the frame, so this colour appears only if the cube is
    // drawn before its box.
    const Rgb overCube = rgb(0.5 * lr + 0.5 * cr, 0.5 * lg + 0.5 * cg, 0.5 * lb + 0.5 * cb);

    const Frame frame(window);
    int ring = 0, ringWrong = 0, inner = 0, innerWrong = 0, outer = 0, outerWrong = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) {
            // Pixels are judged at their centres, half a pixel from the lower left corner.
            const double px = x + 0.5, py = y + 0.5;
            const Rgb p = frame.at(x, y);
            // The margin of 1 leaves pixels close to an edge of the cube or the box out of the
            // three groups, since rasterisation may decide them either way. Of the cube's 20 x 20
            // pixels, 18 x 18 are counted here.
            if (cube.contains(px, py, 1)) {
                ++inner;
                innerWrong += near(p, overCube, 4) ? 0 : 1;
            } else if (box.contains(px, py, 1) && cube.excludes(px, py, 1)) {
                ++ring;
                ringWrong += near(p, overBackground, 4) ? 0 : 1;
            } else if (box.excludes(px, py, 1)) {
                ++outer;
                outerWrong += near(p, kBackground, 1) ? 0 : 1;
            }
        }
    // These minimums make sure that each region was really sampled before its count of wrong
    // pixels is trusted.
    EXPECT_GT(ring, 50);
    EXPECT_GT(inner, 50);
    EXPECT_GT(outer, 1000);
    EXPECT_EQ(ringWrong, 0) << "expected " << describe(overBackground) << ", (47, 70) is "
                            << describe(frame.at(47, 70));
    EXPECT_EQ(innerWrong, 0) << "expected " << describe(overCube);
    EXPECT_EQ(outerWrong, 0);
}

// clang-format off
const BoxColourCase boxColourCases[] = {
    {"Highlight", ScenarioObject::HIGHLIGHT, 1, 1, 0},
    {"Select",    ScenarioObject::SELECT,    0, 1, 0},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(States, DisplayStateBox, ::testing::ValuesIn(boxColourCases), CaseName());

// The box's extent: the bounding box, scaled, plus one scene unit along each axis, centred on
// the bounding box's centre. A mirrored axis widens too; along an axis of scale 0 the box is
// as flat as the object.
struct BoxSizeCase {
    const char* name;
    std::array<float, 3> scale;
    std::array<float, 6> bounds; // x min, x max, y min, y max, z min, z max
    // Turns the scene by 90 degrees about x. A box of height 0 would be seen edge-on from the
    // front and cover no pixels.
    bool fromAbove;
};
class BoxSize : public ObjectDrawing, public ::testing::WithParamInterface<BoxSizeCase> {};

TEST_P(BoxSize, BoxCoversTheWidenedScaledBoundingBox) {
    const BoxSizeCase c = GetParam();
    const std::array<float, 3> t{0.5f, -0.5f, 1};
    if (c.fromAbove)
        glRotatef(90, 1, 0, 0);
    // The state must be one that draws a box, as the box is what is measured here.
    TestObject* o = object(t, c.scale, ScenarioObject::HIGHLIGHT);
    o->setBoundingBox(c.bounds);
    std::array<float, 3> centre{}, half{};
    for (int i = 0; i < 3; ++i) {
        const float s = c.scale[i];
        // The sign of the scale is kept here, because a mirrored axis moves an off-centre bounding
        // box to the other side. For ScaledBounds in x: 0.5 + 2 * (-0.5 + 2) / 2 = 2.
        centre[i] = t[i] + s * (c.bounds[2 * i] + c.bounds[2 * i + 1]) / 2;
        // The extra unit is added after scaling, so it does not grow with the object. For
        // ScaledBounds in x: (2.5 * 2 + 1) / 2 = 3, so the box runs from -1 to 5. Mirrored needs
        // the absolute value: (1 * 2 + 1) / 2 = 1.5, where the signed scale would give -0.5. A
        // scale of 0 gets no extra unit.
        half[i] = s == 0 ? 0 : ((c.bounds[2 * i + 1] - c.bounds[2 * i]) * std::fabs(s) + 1) / 2;
    }
    const Rect box = boxRect(centre, half);
    o->draw(false);
    // Inside, whatever differs clearly from the background counts, because the box shows one
    // colour over the cube and another beside it. Only the extent is tested here.
    const Coverage result = checkCoverage(
        Frame(window), box, 1.0, [&](const Rgb& p) { return !near(p, kBackground, 8); },
        [&](const Rgb& p) { return near(p, kBackground, 1); });
    EXPECT_GT(result.insideChecked, 100) << c.name;
    EXPECT_EQ(result.insideWrong, 0) << c.name;
    EXPECT_EQ(result.outsideWrong, 0) << c.name;
}

// clang-format off
const BoxSizeCase boxSizeCases[] = {
    {"UnequalScale", {2, 1, 4},    {-0.5f, 0.5f, -0.5f, 0.5f, -0.5f, 0.5f}, false},
    {"OwnBounds",    {1, 1, 1},    {0, 2, -1, 0, -0.5f, 0.5f},              false},
    {"ScaledBounds", {2, 0.5f, 1}, {-0.5f, 2, -2, 2, -0.5f, 0.5f},          false},
    {"Mirrored",     {-2, 2, 2},   {-0.5f, 0.5f, -0.5f, 0.5f, -0.5f, 0.5f}, false},
    {"Flat",         {2, 0, 2},    {-0.5f, 0.5f, -0.5f, 0.5f, -0.5f, 0.5f}, true},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Extents, BoxSize, ::testing::ValuesIn(boxSizeCases), CaseName());

TEST_F(ObjectDrawing, PickingDrawsOnlyTheShapeInTheCallersColour) {
    for (auto state : {ScenarioObject::HIGHLIGHT, ScenarioObject::SELECT}) {
        prepareFrame();
        // With lighting off the current colour reaches the frame unchanged, which is why the
        // comparisons below can use a tolerance of 0.
        glDisable(GL_LIGHTING);
        glColor3ub(51, 102, 153);
        object({1, 2, 3}, {2, 2, 2}, state)->draw(true);
        // The expected rectangle is the cube's alone. A box would colour the ring around it and be
        // counted as wrong pixels outside.
        const Coverage result = checkCoverage(
            Frame(window), boxRect({1, 2, 3}, {1, 1, 1}), 1.0,
            [](const Rgb& p) {
                return near(p, {51, 102, 153}, 0);
            },
            [](const Rgb& p) { return near(p, kBackground, 0); });
        EXPECT_GT(result.insideChecked, 200);
        EXPECT_EQ(result.insideWrong, 0);
        EXPECT_EQ(result.outsideWrong, 0) << "a box was drawn in the pick pass";
        glEnable(GL_LIGHTING);
    }
}

TEST_F(ObjectDrawing, ObjectInNoneDrawsNothingAndLeavesMatrixAndColour) {
    for (bool picking : {false, true}) {
        prepareFrame();
        // These values are exact in binary, and the colour differs from the cube's, so a change
        // made by draw would show in the exact comparison below.
        glColor4f(0.25f, 0.5f, 0.75f, 0.5f);
        const auto matrix = modelView();
        const auto colour = currentColor();
        const GLint depth = stackDepth();
        object({0, 0, 0}, {4, 4, 4}, ScenarioObject::NONE)->draw(picking);
        EXPECT_EQ(modelView(), matrix);
        EXPECT_EQ(stackDepth(), depth);
        EXPECT_EQ(currentColor(), colour);
        // The rectangle reaches one pixel beyond the window on each side and the margin is 0, so
        // each pixel counts as inside; the outside test has nothing to decide.
        const Coverage result = checkCoverage(
            Frame(window), {-1, -1, 101, 101}, 0,
            [](const Rgb& p) { return near(p, kBackground, 0); }, [](const Rgb&) { return true; });
        // Confirms that the whole window was examined, not just a part of it.
        EXPECT_EQ(result.insideChecked, 100 * 100);
        EXPECT_EQ(result.insideWrong, 0) << (picking ? "pick pass" : "frame");
    }
}

// After a box: the current colour and light 0's position are what they were, blending is off,
// the matrix and its stack are as before.
struct LightCase {
    const char* name;
    // The fourth component is 0 for a direction and 1 for a point. Translation does not affect a
    // direction, so the Positional case is the one that reveals a light put back under a
    // translated matrix.
    std::array<float, 4> position;
};
class BoxRestoresState : public ObjectDrawing, public ::testing::WithParamInterface<LightCase> {};

TEST_P(BoxRestoresState, ColourLightAndMatrixRestoredBlendingOff) {
    const std::array<float, 4> light = GetParam().position;
    glPushMatrix();
    // glLightfv transforms the position by the current modelview matrix. Under the identity the
    // stored eye coordinates equal the given ones, so lightPosition can be compared with them
    // directly.
    glLoadIdentity();
    glLightfv(GL_LIGHT0, GL_POSITION, light.data());
    glPopMatrix();
    for (auto state : {ScenarioObject::HIGHLIGHT, ScenarioObject::SELECT}) {
        // Switched on before each draw, so that finding it off afterwards is the work of draw and
        // not the state it started from.
        glEnable(GL_BLEND);
        glColor4f(0.3f, 0.6f, 0.9f, 0.8f);
        const auto colour = currentColor();
        const auto matrix = modelView();
        const GLint depth = stackDepth();
        // The object stands off the origin and is scaled, so a matrix left behind would differ
        // from the snapshot.
        object({1, 0, 0}, {2, 2, 2}, state)->draw(false);
        EXPECT_EQ(currentColor(), colour);
        const auto after = lightPosition();
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(after[i], light[i], 1e-4) << "component " << i;
        EXPECT_FALSE(glIsEnabled(GL_BLEND));
        EXPECT_EQ(modelView(), matrix);
        EXPECT_EQ(stackDepth(), depth);
    }
}

// clang-format off
const LightCase lightCases[] = {
    {"Directional", {1, 2, 3, 0}},
    {"Positional",  {4, -5, 6, 1}},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(LightPositions, BoxRestoresState, ::testing::ValuesIn(lightCases),
                         CaseName());

// The counterpart to the box, which ends with blending off: an object without a box must not touch
// the setting.
TEST_F(ObjectDrawing, PlainObjectLeavesBlendingAsItWas) {
    glEnable(GL_BLEND);
    object({0, 0, 0}, {1, 1, 1}, ScenarioObject::APPEAR)->draw(false);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
}

TEST_F(ObjectDrawing, DrawInvokedByNameDrawsWithTheBox) {
    TestObject* o = object({1, 2, 3}, {2, 2, 2}, ScenarioObject::HIGHLIGHT);
    // The call passes no arguments, so draw must be invokable without its picking flag. The object
    // lives in this thread, so Qt calls it directly and the pixels can be read right after.
    ASSERT_TRUE(QMetaObject::invokeMethod(o, "draw"));
    // Cube x from 50 to 70 pixels, box from 45 to 75: (47, 70) lies on the box alone, which
    // shows yellow over the background; (50, 70) would be the cube's edge.
    const Rect cube = boxRect({1, 2, 3}, {1, 1, 1});
    const Rect box = boxRect({1, 2, 3}, {1.5f, 1.5f, 1.5f});
    ASSERT_TRUE(cube.excludes(47.5, 70.5, 2) && box.contains(47.5, 70.5, 2));
    const Rgb ring = Frame(window).at(47, 70);
    // Yellow at half opacity gives 0.5 in red and green; blue is half of the box's unlit channel
    // plus half of the background's full blue.
    EXPECT_TRUE(near(ring, rgb(0.5, 0.5, 0.5 * lit(0, 0) + 0.5), 4)) << describe(ring);
}

TEST_F(ObjectDrawing, EachContextBuildsItsOwnCubeList) {
    TestObject* o = object({0, 0, 0}, {4, 4, 4});
    // The key must be read while this context is current, and is kept because the test looks up
    // the same entry again after switching contexts.
    void* keyA = glsupport::currentContextKey();
    const int before = TestObject::entries();
    o->draw(false);
    const int listA = TestObject::listFor(keyA);
    EXPECT_GT(listA, 0);
    EXPECT_TRUE(glIsList(GLuint(listA)));
    EXPECT_EQ(TestObject::entries(), before + 1);

    GLWindow other(100, 100);
    ASSERT_TRUE(other.makeCurrent());
    void* keyB = glsupport::currentContextKey();
    ASSERT_NE(keyA, keyB);
    // OpenGL state belongs to a context, so the new one needs the scene's set-up and the frame
    // preparation again.
    scene.initializeScene();
    prepareCubeFrame(other);
    o->draw(false);
    // The number may equal listA, since each context counts its own lists. The test therefore asks
    // glIsList in the current context and does not require the two numbers to differ.
    const int listB = TestObject::listFor(keyB);
    EXPECT_GT(listB, 0);
    EXPECT_TRUE(glIsList(GLuint(listB)));
    EXPECT_EQ(TestObject::entries(), before + 2);
    EXPECT_TRUE(near(Frame(other).at(50, 50), litRgb(kCube[0], kCube[1], kCube[2], 1), 3));

    // Drawing again in the first context reuses its list.
    ASSERT_TRUE(window.makeCurrent());
    prepareFrame();
    o->draw(false);
    o->draw(false);
    EXPECT_EQ(TestObject::listFor(keyA), listA);
    EXPECT_EQ(TestObject::entries(), before + 2);
    EXPECT_TRUE(near(Frame(window).at(50, 50), litRgb(kCube[0], kCube[1], kCube[2], 1), 3));
}

TEST_F(ObjectDrawing, DestroyedContextsLeaveNoEntryAndNewContextsDrawTheirCubes) {
    TestObject* o = object({0, 0, 0}, {4, 4, 4});
    std::set<void*> seen;
    // A new context may get the key of a destroyed one. An entry left behind would then hand it a
    // list number that it never compiled, so each round checks both the picture and the removal.
    for (int round = 0; round < 12; ++round) {
        // Declared outside the block because the key is looked up after its window is gone. It
        // serves only as a map key by then.
        void* key = nullptr;
        {
            GLWindow transient(100, 100);
            ASSERT_TRUE(transient.makeCurrent());
            key = glsupport::currentContextKey();
            seen.insert(key);
            scene.initializeScene();
            prepareCubeFrame(transient);
            o->draw(false);
            EXPECT_TRUE(TestObject::hasEntry(key));
            EXPECT_TRUE(
                near(Frame(transient).at(50, 50), litRgb(kCube[0], kCube[1], kCube[2], 1), 3))
                << "round " << round;
            transient.doneCurrent();
        }
        EXPECT_FALSE(TestObject::hasEntry(key)) << "round " << round;
    }
}

TEST_F(ObjectDrawing, DrawingWithoutAContextBuildsNothing) {
    window.doneCurrent();
    const int before = TestObject::entries();
    // A highlighted object is used so that the path with the box is tried without a context too.
    object({0, 0, 0}, {1, 1, 1}, ScenarioObject::HIGHLIGHT)->draw(false);
    EXPECT_EQ(TestObject::entries(), before);
    EXPECT_FALSE(TestObject::hasEntry(nullptr));
}

// Several rendering threads, each with its own context, draw their first cube at the same
// moment: each finds its own list and sees its cube; the map holds one sound entry each.
TEST(ObjectDrawingThreads, FirstCubesDrawnAtOnceEachGetTheirOwnList) {
    Scene scene;
    TestObject* o = new TestObject(&scene);
    o->setScale(4, 4, 4);
    const Rgb expected = litRgb(kCube[0], kCube[1], kCube[2], 1);
    const int threads = 6;
    for (int round = 0; round < 4; ++round) {
        // New windows in each round, so that every thread's first draw again has to build a list.
        Windows windows(threads, 100, 100);
        const std::vector<GLWindow*> raw = windows.all();
        const int before = TestObject::entries();
        // Sized in advance, so each thread writes only its own element and needs no lock. The
        // lists are int because elements of a std::vector<bool> can share memory.
        std::vector<void*> keys(threads);
        std::vector<int> lists(threads);
        std::vector<Rgb> centres(threads);
        std::atomic<int> drawn{0};
        drawInThreads(raw, [&](int i) {
            keys[i] = glsupport::currentContextKey();
            scene.initializeScene();
            prepareCubeFrame(*raw[i]);
            o->draw(false);
            o->draw(false);
            // Read the map only once every thread has drawn: the test itself takes no lock.
            drawn.fetch_add(1);
            // Waits until each thread has counted itself in after its draws. If one of them never
            // got that far, the others would wait here for ever.
            while (drawn.load() < threads)
                QThread::yieldCurrentThread();
            // glIsList answers for the calling thread's current context, so the question must be
            // put here and not after the threads have ended.
            lists[i] = glIsList(GLuint(TestObject::listFor(keys[i]))) ? 1 : 0;
            centres[i] = Frame(*raw[i]).at(50, 50);
        });
        // Exactly one new entry per thread, although each drew twice.
        EXPECT_EQ(TestObject::entries(), before + threads);
        EXPECT_EQ(std::set<void*>(keys.begin(), keys.end()).size(), size_t(threads));
        for (int i = 0; i < threads; ++i) {
            EXPECT_GT(TestObject::listFor(keys[i]), 0) << "thread " << i;
            EXPECT_EQ(lists[i], 1) << "thread " << i << ": its list is not a list in its context";
            EXPECT_TRUE(near(centres[i], expected, 3))
                << "thread " << i << ": " << describe(centres[i]);
        }
        // Destroying the windows must take their entries out of the map, bringing the count back
        // to where this round began.
        windows.clear();
        EXPECT_EQ(TestObject::entries(), before);
    }
}

// The type's own cube: compiled once per context with its debug line, then only called.
TEST_F(ObjectDrawing, TypeCompilesItsCubeOncePerContext) {
    ScenarioObjectType type;
    // Picks out the lines that announce a compiled list, so other debug output does not disturb
    // the counts.
    auto compiled = [](const DebugCapture& debug) {
        QStringList lines;
        for (const QString& line : debug.lines())
            if (line.startsWith("glNewList for scenarioObjectType:"))
                lines << line;
        return lines;
    };
    // Must exist before the first draw, or the line for the first list would be missed.
    DebugCapture debug;
    // Enlarges the type's unit cube to 40 pixels. The rectangle below is given in the cube's own
    // units, half an edge of 0.5, with this scale still in the matrix.
    glScalef(4, 4, 4);
    type.draw();
    const Rgb lit1 = litRgb(kCube[0], kCube[1], kCube[2], 1);
    Coverage result = checkCoverage(
        Frame(window), boxRect({0, 0, 0}, {0.5f, 0.5f, 0.5f}), 1.0,
        [&](const Rgb& p) { return near(p, lit1, 3); },
        [](const Rgb& p) { return near(p, kBackground, 1); });
    EXPECT_GT(result.insideChecked, 100);
    EXPECT_EQ(result.insideWrong, 0);
    EXPECT_EQ(result.outsideWrong, 0);
    type.draw();
    QStringList lines = compiled(debug);
    ASSERT_EQ(lines.size(), 1) << qPrintable(debug.lines().join('\n'));
    // The list number is what follows the prefix. toInt gives 0 for text that is not a number,
    // which the next check rejects.
    const int first =
        lines[0].mid(QStringLiteral("glNewList for scenarioObjectType:").size()).toInt();
    EXPECT_GT(first, 0);
    EXPECT_TRUE(glIsList(GLuint(first)));

    for (int other = 0; other < 2; ++other) {
        GLWindow window2(100, 100);
        ASSERT_TRUE(window2.makeCurrent());
        scene.initializeScene();
        prepareCubeFrame(window2);
        glScalef(4, 4, 4);
        type.draw();
        type.draw();
        EXPECT_TRUE(near(Frame(window2).at(50, 50), lit1, 3)) << "context " << other;
        // One line from the fixture's context plus one for each further context: 2 after the first
        // round and 3 after the second, although each context draws twice.
        EXPECT_EQ(compiled(debug).size(), 2 + other) << "context " << other;
        window2.doneCurrent();
    }
}

// A type made where a destroyed type lived compiles a list of its own, with its debug line.
TEST_F(ObjectDrawing, TypeAtTheAddressOfADestroyedTypeCompilesAnew) {
    // Raw memory with the type's size and alignment lets the test choose the address. The objects
    // in it are not destroyed automatically, hence the explicit destructor calls.
    alignas(ScenarioObjectType) unsigned char storage[sizeof(ScenarioObjectType)];
    DebugCapture debug;
    auto* first = new (storage) ScenarioObjectType;
    first->draw();
    first->~ScenarioObjectType();
    auto* second = new (storage) ScenarioObjectType;
    // The test means something only if both types really had the same address.
    ASSERT_EQ(static_cast<void*>(second), static_cast<void*>(storage));
    second->draw();
    second->~ScenarioObjectType();
    // Two lines, one per type. If a list remembered under the address outlived the first type, the
    // second would reuse it and only one line would appear.
    EXPECT_EQ(debug.lines().filter("glNewList for scenarioObjectType:").size(), 2);
}
