// Tests of the globe scene in real OpenGL contexts: context set-up with the world-map
// texture, the frame over the globe, and initialisation serialised against frames.
#include <GL/gl.h>
#include <QCoreApplication>
#include <QImage>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>

#include "capture.h"
#include "contexttest.h"
#include "demfixture.h"
#include "drawing_support.h"
#include "earthstage.h"
#include "globestage.h"
#include "glsupport.h"
#include "glwindow.h"
#include "loadedscene.h"
#include "sceneinterface.h"
#include "scenelock.h"
#include "threads.h"

namespace {

// Renders the globe scene into 64 by 64 windows and checks the textures, OpenGL state, messages
// and pixels that result. An EarthStageDir comes first in each test, because initializeScene reads
// the tile and the world map from it. A context has to be current before the scene is initialised
// or drawn: the fixture tests use the one of ContextTest, the plain ones make their own windows.
// ProbeStage opens the scene's protected state to the tests, and the last test goes through the
// plugin interface instead, without such access.
const int SIZE = 64;

// Reaches the scene's protected state and watches the menu being drawn.
class ProbeStage : public EarthStage {
  public:
    // Returns a copy taken under the mutex, so a test can look through it without holding the
    // lock. A later change in the scene does not show in it.
    QMap<void*, unsigned int> textures() {
        std::lock_guard<std::mutex> locker(textureMutex);
        return glTextureNumMap;
    }
    QImage texture() const { return textureImage; }
    QReadWriteLock& sceneLock() { return lock; }
    void setWandMode(WAND_MODE mode) { wandMode = mode; }
    // Sets the view outright instead of moving it, so a test does not depend on where the view
    // stood. The pitch is in degrees: -90 looks straight down.
    void setView(float x, float y, float z, float pitch) {
        viewPosition[0] = x, viewPosition[1] = y, viewPosition[2] = z;
        viewDirection[0] = pitch, viewDirection[1] = 0, viewDirection[2] = 0;
    }
    // Enters the file in the scenario's information and loads it, so the scene holds a real height
    // map when the frame is drawn. What the load writes to descriptor 2 is captured until the
    // method returns.
    void setHeightMap(const char* fname) {
        scenarioInfoList.insert("terrain", fname);
        StreamCapture quiet(2);
        terrain.load(fname);
    }

    // Stands in for the scene's own menu and draws nothing. It records the matrix and the centre
    // pixel at the moment of the call, which shows what the frame had drawn before the menu.
    void drawCommand(bool selection_mode) override {
        ++menuDraws;
        menuSelectionMode = selection_mode;
        glGetFloatv(GL_MODELVIEW_MATRIX, menuMatrix);
        // The frame is still in the back buffer at this point, so the pixel has to be read from
        // there.
        glReadBuffer(GL_BACK);
        glReadPixels(SIZE / 2, SIZE / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, centreAtMenu);
    }
    int menuDraws = 0;
    // Starts as true, so that finding false after a frame proves that the call passed false.
    bool menuSelectionMode = true;
    GLfloat menuMatrix[16] = {};
    unsigned char centreAtMenu[4] = {};
};

// The globe's stage directory with a four-row tile whose rows 1 and 2 stand 100 m high, and a
// 6 x 4 world map: red on top, blue below.
class EarthStageDir : public GlobeStage {
  public:
    explicit EarthStageDir(bool withMap = true) {
        writeTile(tile(4));
        if (withMap) {
            QImage map(6, 4, QImage::Format_RGB32);
            map.fill(Qt::blue);
            // Row 0 is the top of a QImage. Only that row turns red, so a texture loaded upside
            // down would show in the texels.
            for (int x = 0; x < 6; ++x)
                map.setPixel(x, 0, qRgb(255, 0, 0));
            map.save(path() + "/world_map_resized.png");
        }
    }
};

// The half width of 0.05 at distance 0.1 makes the visible width equal to the distance: 20 units
// at distance 20, or 64 / 20 = 3.2 pixels a unit. It ends in modelview mode, so later matrix calls
// leave the projection alone.
void perspective() {
    glViewport(0, 0, SIZE, SIZE);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-0.05, 0.05, -0.05, 0.05, 0.1, 1000);
    glMatrixMode(GL_MODELVIEW);
}

// The background as bytes: 0.7 * 255 rounds to 179 and 0.9 * 255 to 230. The fourth value takes no
// part in near().
const std::array<unsigned char, 4> CLEAR = {179, 179, 230, 0};

// Allows each colour channel a difference of 2 for rounding and ignores alpha.
bool near(const std::array<unsigned char, 4>& a, const std::array<unsigned char, 4>& b) {
    for (int k = 0; k < 3; ++k)
        if (std::abs(int(a[k]) - int(b[k])) > 2)
            return false;
    return true;
}

class EarthStageTest : public ContextTest {};

} // namespace

TEST_F(EarthStageTest, InitializationLoadsTheGlobeAndTheMap) {
    EarthStageDir dir;
    ProbeStage scene;
    DebugCapture debug;
    scene.initializeScene();
    // The whole list is compared, so an additional message or another order fails as well: the
    // globe reports before the map.
    EXPECT_EQ(debug.lines(),
              (QStringList{"read row: 4", "read col: 0", "image.width() = 6, image.height() = 4\n",
                           "textureImage.width() = 6, textureImage.height() = 4\n"}));
    EXPECT_EQ(scene.texture().size(), QSize(6, 4));
}

TEST_F(EarthStageTest, InitializationSetsTheBaseStateAndTheTexture) {
    EarthStageDir dir;
    ProbeStage scene;
    DebugCapture quiet;
    scene.initializeScene();

    drawing::expectSceneContextState();
    // The texture is bound but texturing is left off.
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    GLint value = 0;

    // The texture stays bound, recorded under this context.
    const auto textures = scene.textures();
    ASSERT_EQ(textures.size(), 1);
    ASSERT_TRUE(textures.contains(glsupport::currentContextKey()));
    const GLuint texture = textures.value(glsupport::currentContextKey());
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &value);
    EXPECT_EQ(GLuint(value), texture);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &value);
    // The map keeps its size of 6 by 4, without scaling to powers of two.
    EXPECT_EQ(value, 6);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &value);
    EXPECT_EQ(value, 4);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &value);
    // OpenGL takes the old component count 3 as well as GL_RGB for an internal format, so either
    // answer is accepted.
    EXPECT_TRUE(value == 3 || value == GL_RGB) << value;
    for (GLenum p : {GL_TEXTURE_MIN_FILTER, GL_TEXTURE_MAG_FILTER}) {
        glGetTexParameteriv(GL_TEXTURE_2D, p, &value);
        EXPECT_EQ(value, GL_LINEAR);
    }
    for (GLenum p : {GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T}) {
        glGetTexParameteriv(GL_TEXTURE_2D, p, &value);
        EXPECT_EQ(value, GL_REPEAT);
    }
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &value);
    EXPECT_EQ(value, GL_MODULATE);
    // OpenGL's rows run bottom-up: the image's blue bottom row comes first, red last.
    unsigned char texels[4 * 6 * 4];
    // Without padding, texture row r starts at byte r * 6 * 4, so the last row, number 3, starts
    // at byte 72.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    EXPECT_EQ(texels[0], 0);
    EXPECT_EQ(texels[2], 255);
    EXPECT_EQ(texels[3 * 6 * 4 + 0], 255);
    EXPECT_EQ(texels[3 * 6 * 4 + 2], 0);
}

TEST_F(EarthStageTest, MissingMapGivesAnEmptyTexture) {
    EarthStageDir dir(false);
    ProbeStage scene;
    DebugCapture debug;
    scene.initializeScene();
    EXPECT_TRUE(debug.contains("image.width() = 0, image.height() = 0\n"));
    EXPECT_TRUE(debug.contains("textureImage.width() = 0, textureImage.height() = 0\n"));
    EXPECT_TRUE(scene.texture().isNull());
    // Initialisation runs to its end without the map: a texture name is still recorded for this
    // context.
    EXPECT_TRUE(scene.textures().contains(glsupport::currentContextKey()));
}

TEST_F(EarthStageTest, SecondInitializationRecordsANewTexture) {
    EarthStageDir dir;
    ProbeStage scene;
    DebugCapture quiet;
    scene.initializeScene();
    const GLuint first = scene.textures().value(glsupport::currentContextKey());
    scene.initializeScene();
    const auto textures = scene.textures();
    // The context is the key, so the second name replaces the first in the map instead of adding
    // an entry.
    EXPECT_EQ(textures.size(), 1);
    EXPECT_NE(textures.value(glsupport::currentContextKey()), first);
    EXPECT_TRUE(glIsTexture(first)) << "the first texture is kept, only unused";
}

TEST(EarthStageContexts, DestroyedContextsTextureIsForgotten) {
    EarthStageDir dir;
    ProbeStage scene;
    DebugCapture quiet;
    GLWindow kept(SIZE, SIZE);
    ASSERT_TRUE(kept.makeCurrent());
    scene.initializeScene();
    void* keptKey = glsupport::currentContextKey();
    kept.doneCurrent();
    void* goneKey = nullptr;
    {
        // The window lives only in this block. Its end destroys the context, and the entry
        // recorded under that context has to go with it.
        GLWindow gone(SIZE, SIZE);
        ASSERT_TRUE(gone.makeCurrent());
        scene.initializeScene();
        goneKey = glsupport::currentContextKey();
        EXPECT_EQ(scene.textures().size(), 2);
        gone.doneCurrent();
    }
    const auto textures = scene.textures();
    EXPECT_FALSE(textures.contains(goneKey));
    EXPECT_TRUE(textures.contains(keptKey));
}

TEST_F(EarthStageTest, FrameDrawsTheGlobeAndNeverTheHeightMap) {
    EarthStageDir dir;
    // A height map of five profiles at 1 m with spacing 1, beside the globe's strip.
    DemFixture dem = DemFixture::flat(5, 8, 1);
    dem.xres = "1.000000D+00";
    dem.zres = "1.000000D+00";
    QFile file(dir.path() + "/map.dem");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(dem.bytes());
    // Closing flushes the bytes to disk before the scene loads the file.
    file.close();

    ProbeStage scene;
    DebugCapture quiet;
    scene.initializeScene();
    scene.setHeightMap("map.dem");
    scene.setWandPosition(1000, 1000, 0); // out of sight
    // 20 units above column 2, between rows 1 and 2 of the globe, looking straight down.
    scene.setView(2, 20, -1.5f, -90);
    perspective();
    scene.drawScene();
    // The frame of 0.1 on 0.1 at distance 0.1 spans 20 units at the globe: 3.2 pixels a unit.
    EXPECT_FALSE(near(window.pixel(SIZE / 2, SIZE / 2), CLEAR)) << "the globe's strip";
    // Ten pixels are about 3.1 units, which leads from z = -1.5 to about -4.6, past the tile's
    // last row at -3. Ten pixels the other way reach about 1.6, before row 0.
    EXPECT_TRUE(near(window.pixel(SIZE / 2, SIZE / 2 + 10), CLEAR)) << "row 4: no mesh";
    EXPECT_TRUE(near(window.pixel(SIZE / 2, SIZE / 2 - 10), CLEAR)) << "before row 0";
    // The height map would cover profiles 1 to 3 and samples 1 to 6 at 1 m.
    EXPECT_TRUE(near(window.pixel(SIZE / 2, SIZE / 2 + 6), CLEAR)) << "no height map";
}

TEST_F(EarthStageTest, MenuIsDrawnAfterTheWandOnlyWhileChoosingACommand) {
    EarthStageDir dir;
    ProbeStage scene;
    DebugCapture quiet;
    scene.initializeScene();
    // Puts the wand where its ray crosses the centre pixel, the one drawCommand reads.
    scene.setWandPosition(0, 0, -1);
    perspective();
    scene.drawScene();
    EXPECT_EQ(scene.menuDraws, 0);

    scene.setWandMode(Scene::SELECT_COMMAND);
    scene.drawScene();
    ASSERT_EQ(scene.menuDraws, 1);
    EXPECT_FALSE(scene.menuSelectionMode);
    const std::array<unsigned char, 4> centre = {scene.centreAtMenu[0], scene.centreAtMenu[1],
                                                 scene.centreAtMenu[2], scene.centreAtMenu[3]};
    EXPECT_FALSE(near(centre, CLEAR)) << "the wand ray is already drawn";
    // Elements 0, 5, 10 and 15 are the diagonal of a 4 by 4 matrix, so this expects the identity:
    // the view transform is no longer applied when the menu is drawn.
    for (int k = 0; k < 16; ++k)
        EXPECT_FLOAT_EQ(scene.menuMatrix[k], k % 5 == 0 ? 1 : 0) << "eye coordinates";
}

TEST(EarthStageLocking, InitializationWaitsForAFrameInProgress) {
    EarthStageDir dir;
    ProbeStage scene;
    DebugCapture quiet;
    GLWindow other(SIZE, SIZE);
    std::atomic<bool> done{false};
    QThread* thread = QThread::create([&] {
        other.makeCurrent();
        scene.initializeScene();
        done = true;
        other.doneCurrent();
        // A QObject can only be pushed to another thread by the thread it lives in, so the worker
        // itself hands the context back, after releasing it. The window is then destroyed on the
        // main thread.
        other.context()->moveToThread(QCoreApplication::instance()->thread());
    });
    other.context()->moveToThread(thread);
    {
        // A frame in another context holds the read lock meanwhile.
        SceneReadLocker frame(&scene.sceneLock());
        startThread(thread);
        // Gives the worker time to reach the lock, so that an initialisation that ignored it would
        // have set done.
        QThread::msleep(300);
        EXPECT_FALSE(done) << "initialised while a frame was drawn";
    }
    joinThread(thread);
    delete thread;
    EXPECT_TRUE(done);
}

TEST(EarthStagePlugin, RendersTheGlobeThroughTheInterface) {
    EarthStageDir dir;
    GLWindow window(SIZE, SIZE);
    LoadedScene loaded("earthstage");
    SceneInterface* scene = loaded.scene;
    ASSERT_NE(scene, nullptr) << qPrintable(loaded.loader.errorString());
    ASSERT_TRUE(window.makeCurrent());
    DebugCapture debug;
    scene->initializeScene();
    EXPECT_TRUE(debug.contains("read row: 4"));
    scene->setWandPosition(1000, 1000, 0);
    // The interface offers moves instead of setView; they lead to the view of the frame test
    // above, so the same pixels are checked.
    scene->moveViewPosition(2, 20, -1.5f);
    scene->rotateViewDirection(-90, 0, 0);
    perspective();
    scene->drawScene();
    EXPECT_FALSE(near(window.pixel(SIZE / 2, SIZE / 2), CLEAR));
    EXPECT_TRUE(near(window.pixel(SIZE / 2, SIZE / 2 + 10), CLEAR));
}
