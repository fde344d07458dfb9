// GLUT with and without its X display: the cube drawn without GLUT is GLUT's cube pixel for
// pixel, and a process whose GLUT has no display draws its frames without ending, with the
// same wand ray, a menu without labels and one warning line.
#include <GL/gl.h>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <array>
#include <gtest/gtest.h>

#include "capture.h"
#include "casename.h"
#include "drawing_support.h"
#include "glsupport.h"
#include "scene.h"

using drawing::Frame;
using drawing::Rgb;

namespace {

// What a cube drawing leaves behind that later drawing could see.
struct CubeState {
    std::array<GLfloat, 3> normal;
    GLboolean vertexArray, normalArray;
    bool operator==(const CubeState& o) const {
        return normal == o.normal && vertexArray == o.vertexArray && normalArray == o.normalArray;
    }
};

CubeState cubeState() {
    GLfloat normal[4] = {};
    glGetFloatv(GL_CURRENT_NORMAL, normal);
    return {{normal[0], normal[1], normal[2]},
            glIsEnabled(GL_VERTEX_ARRAY),
            glIsEnabled(GL_NORMAL_ARRAY)};
}

struct CubeView {
    const char* name;
    float pitch, heading, roll; // degrees about x, y and z
    double size;
    GLenum culled;
};

class CubeWithoutGlut : public ::testing::TestWithParam<CubeView> {};

// The cube, lit by the scene's light, coloured, turned as the row says, and culled as the row
// says (culling front faces shows the insides, so the winding of every face counts).
TEST_P(CubeWithoutGlut, IsGlutsCubePixelForPixel) {
    const CubeView& c = GetParam();
    GLWindow window(96, 96);
    ASSERT_TRUE(window.makeCurrent());
    drawing::setOrtho(window, 1.6);
    DebugCapture quiet;
    Scene scene;
    scene.initializeScene();
    glCullFace(c.culled);

    auto draw = [&](void (*cube)(double)) {
        drawing::clearTo(0, 0, 0);
        glLoadIdentity();
        glRotatef(c.pitch, 1, 0, 0);
        glRotatef(c.heading, 0, 1, 0);
        glRotatef(c.roll, 0, 0, 1);
        glNormal3f(0.6f, 0.8f, 0);
        glColor3f(0.9f, 0.6f, 0.3f);
        cube(c.size);
    };
    ASSERT_TRUE(glsupport::ensureGlut()) << "this test needs GLUT's own cube to compare with";
    draw(glsupport::solidCube);
    const CubeState glutState = cubeState();
    const Frame glut(window);
    draw(glsupport::solidCubeTriangles);
    const CubeState ownState = cubeState();
    const Frame own(window);
    glCullFace(GL_BACK);

    int covered = 0, different = 0;
    for (int y = 0; y < glut.height(); ++y) {
        for (int x = 0; x < glut.width(); ++x) {
            const Rgb a = glut.at(x, y), b = own.at(x, y);
            covered += a.r + a.g + a.b > 0;
            different += !drawing::near(a, b, 0);
        }
    }
    EXPECT_GT(covered, 800) << "the cube is drawn";
    EXPECT_EQ(different, 0);
    EXPECT_TRUE(ownState == glutState);
}

// clang-format off
const CubeView views[] = {
    {"FaceOn",            0,    0,   0, 1.0, GL_BACK},
    {"ThreeFacesShown",   30,   45,  0, 1.0, GL_BACK},
    {"FromBelowBehind",   -120, 200, 15, 1.0, GL_BACK},
    {"InsideFacesShown",  30,   45,  0, 1.0, GL_FRONT},
    {"InsideFromBelow",   -120, 200, 15, 1.0, GL_FRONT},
    {"LargerThanOne",     20,   -35, 10, 1.6, GL_BACK},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Table, CubeWithoutGlut, ::testing::ValuesIn(views), CaseName());

struct FrameRun {
    bool finished = false;
    int exitCode = -1;
    QByteArray err;
    QImage ray, menu;
};

// Runs the frame program with the given options, debug output off, in a runtime directory of
// its own (so that Qt has nothing to say about a missing one).
FrameRun runFrames(const QStringList& options) {
    QTemporaryDir dir;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_LOGGING_RULES", "default.debug=false");
    environment.insert("XDG_RUNTIME_DIR", dir.path());
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(GLUTFRAME, QStringList{dir.path()} + options);
    FrameRun run;
    run.finished = program.waitForFinished(120000) && program.exitStatus() == QProcess::NormalExit;
    run.exitCode = program.exitCode();
    run.err = program.readAllStandardError();
    run.ray = QImage(dir.filePath("ray.png"));
    run.menu = QImage(dir.filePath("menu.png"));
    return run;
}

bool isLabel(QRgb pixel) {
    return qRed(pixel) == 0 && qGreen(pixel) == 0 && qBlue(pixel) == 0;
}

// One run with GLUT and one whose GLUT has no display, shared by the tests below.
class GlutWithoutDisplay : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        withGlut = new FrameRun(runFrames({}));
        withoutGlut = new FrameRun(runFrames({"--no-glut"}));
    }
    static void TearDownTestSuite() {
        delete withGlut;
        delete withoutGlut;
    }
    static FrameRun* withGlut;
    static FrameRun* withoutGlut;
};

FrameRun* GlutWithoutDisplay::withGlut = nullptr;
FrameRun* GlutWithoutDisplay::withoutGlut = nullptr;

TEST_F(GlutWithoutDisplay, TheProcessDrawsOnAndPrintsOneWarningLine) {
    ASSERT_TRUE(withGlut->finished);
    EXPECT_EQ(withGlut->exitCode, 0);
    EXPECT_EQ(withGlut->err, "");
    ASSERT_TRUE(withoutGlut->finished);
    EXPECT_EQ(withoutGlut->exitCode, 0);
    EXPECT_EQ(withoutGlut->err.toStdString(),
              "WARNING: GLUT cannot use display \":9999\": the command menu is drawn without "
              "labels\n");
}

TEST_F(GlutWithoutDisplay, TheWandRayIsTheSameBoxPixelForPixel) {
    ASSERT_FALSE(withGlut->ray.isNull());
    ASSERT_FALSE(withoutGlut->ray.isNull());
    const QRgb background = withGlut->ray.pixel(0, 0);
    int ray = 0;
    for (int y = 0; y < withGlut->ray.height(); ++y)
        for (int x = 0; x < withGlut->ray.width(); ++x)
            ray += withGlut->ray.pixel(x, y) != background;
    EXPECT_GT(ray, 150) << "the ray crosses the view";
    EXPECT_TRUE(withoutGlut->ray == withGlut->ray);
}

TEST_F(GlutWithoutDisplay, TheMenuHasNoLabelsAndIsOtherwiseTheSame) {
    const QImage& glut = withGlut->menu;
    const QImage& none = withoutGlut->menu;
    ASSERT_FALSE(glut.isNull());
    ASSERT_EQ(none.size(), glut.size());
    int labels = 0, labelsWithoutGlut = 0, otherDifferences = 0;
    for (int y = 0; y < glut.height(); ++y) {
        for (int x = 0; x < glut.width(); ++x) {
            labels += isLabel(glut.pixel(x, y));
            labelsWithoutGlut += isLabel(none.pixel(x, y));
            otherDifferences += none.pixel(x, y) != glut.pixel(x, y) && !isLabel(glut.pixel(x, y));
        }
    }
    EXPECT_GT(labels, 100) << "GLUT draws the labels";
    EXPECT_EQ(labelsWithoutGlut, 0);
    EXPECT_EQ(otherDifferences, 0);
}

} // namespace
