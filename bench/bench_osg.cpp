// Benchmarks against an OpenSceneGraph peer: the same lit cubes and the same 3DS model, drawn
// by osgViewer into an offscreen buffer, in turns with the scene's host frame.
#include <GL/gl.h>
#include <QProcess>
#include <QTemporaryDir>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <osg/Camera>
#include <osg/CullFace>
#include <osg/Geode>
#include <osg/Geometry>
#include <osg/GraphicsContext>
#include <osg/Light>
#include <osg/LightModel>
#include <osg/LightSource>
#include <osg/Material>
#include <osg/MatrixTransform>
#include <osg/NodeVisitor>
#include <osgDB/ReadFile>
#include <osgUtil/IntersectionVisitor>
#include <osgUtil/LineSegmentIntersector>
#include <osgViewer/Viewer>
#include <vector>

#include "figures.h"
#include "geometry/projection.h"
#include "glwindow.h"
#include "gridmodel.h"
#include "paired.h"
#include "scenarioobject.h"
#include "scene.h"

namespace {

const int WIDTH = 640, HEIGHT = 480;

int objects(int count) {
    return figures::shortMode() ? count / 100 : count;
}

// Where cube i of count stands: the grid in front of the viewer that the drawing benchmarks
// use too.
void gridPlace(int i, int count, float at[3]) {
    const int side = 1 + int(std::sqrt(double(count)));
    at[0] = float(i % side) - side / 2.0f;
    at[1] = float(i / side) - side / 2.0f;
    at[2] = -1.5f * side;
}

// The wand where a window's mouse would rest, a little off the middle.
void mouseWand(float eye[3]) {
    WandProjection mouse;
    mouse.pixels = QSize(WIDTH, HEIGHT);
    mouse.eyeForPixel(330, 230, eye);
}

// The pixels of the current read buffer that are not the clear colour.
int drawnPixels() {
    std::vector<unsigned char> rgba(size_t(WIDTH) * HEIGHT * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, WIDTH, HEIGHT, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    int drawn = 0;
    for (size_t i = 0; i < rgba.size(); i += 4)
        drawn +=
            std::abs(rgba[i] - 179) + std::abs(rgba[i + 1] - 179) + std::abs(rgba[i + 2] - 230) > 6
                ? 1
                : 0;
    return drawn;
}

// An object whose shape is the model in its file, with the model's extent for the pick pass.
class ModelObject : public ScenarioObject {
  public:
    ModelObject(Scene* scene, QByteArray file) : ScenarioObject(scene), file(std::move(file)) {
        initialize3dsModel(this->file.data());
    }
    void drawSceneObject() override { render3dsModel(file.data()); }
    bool getShapeBounds(float bounds[3][2]) override { return get3dsModelBounds(bounds); }

    QByteArray file;
};

// The scene's side: the host's frame with the wand in view (pick pass, update, drawing,
// waited for) in a window's context.
class StageSide {
  public:
    class Stage : public Scene {
      public:
        QMap<QString, ScenarioObject*>& list() { return scenarioObjectList; }
    };

    StageSide() : window(WIDTH, HEIGHT) {
        window.makeCurrent();
        scene.initializeScene();
        window.setPerspective(45, 0.1, 10000);
        float eye[3];
        mouseWand(eye);
        scene.setWandPosition(eye[0], eye[1], eye[2]);
    }
    ~StageSide() { window.makeCurrent(); }
    void add(ScenarioObject* object, const QString& id, const float at[3], float scale) {
        object->setScenarioObjectID(id);
        object->setTranslation(at[0], at[1], at[2]);
        object->setScale(scale, scale, scale);
        scene.list().insert(id, object);
    }
    // count cubes on the grid that OsgSide::addCubes lays out.
    void addCubes(int count) {
        for (int i = 0; i < count; ++i) {
            float at[3];
            gridPlace(i, count, at);
            add(new ScenarioObject(&scene), QStringLiteral("o%1").arg(i, 6, 10, QLatin1Char('0')),
                at, 0.6f);
        }
    }
    void frame() {
        window.makeCurrent();
        scene.updatePointedScenarioObject();
        scene.updateScene(0);
        scene.drawScene();
        glFinish();
    }
    // The pixels that a frame without a pick pass draws: before the first pass nothing is
    // pointed, so that no display-state box adds to the cubes.
    int drawnInFrame() {
        window.makeCurrent();
        scene.drawScene();
        glFinish();
        glReadBuffer(GL_BACK);
        return drawnPixels();
    }

    GLWindow window;
    Stage scene;
};

// Waits for the drawing at the end of every OpenSceneGraph frame, as the scene's side does;
// counts the drawn pixels when asked to.
struct FinishDrawing : osg::Camera::DrawCallback {
    void operator()(osg::RenderInfo&) const override {
        glFinish();
        if (count) {
            *count = drawnPixels();
            count = nullptr;
        }
    }
    mutable int* count = nullptr;
};

// Every drawable compiled into a display list, as the scene's objects are.
struct UseDisplayLists : osg::NodeVisitor {
    UseDisplayLists() : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN) {}
    void apply(osg::Drawable& drawable) override {
        drawable.setUseVertexBufferObjects(false);
        drawable.setUseDisplayList(true);
    }
};

// The OpenSceneGraph side: a viewer drawing into a pbuffer with the scene's camera and light.
class OsgSide {
  public:
    OsgSide() : root(new osg::Group) {
        osg::ref_ptr<osg::GraphicsContext::Traits> traits = new osg::GraphicsContext::Traits;
        traits->readDISPLAY();
        traits->setUndefinedScreenDetailsToDefaultScreen();
        traits->width = WIDTH;
        traits->height = HEIGHT;
        traits->pbuffer = true;
        traits->doubleBuffer = true;
        traits->depth = 24;
        context = osg::GraphicsContext::createGraphicsContext(traits.get());
        if (!context)
            return;
        osg::Camera* camera = viewer.getCamera();
        camera->setGraphicsContext(context.get());
        camera->setViewport(0, 0, WIDTH, HEIGHT);
        camera->setProjectionMatrixAsPerspective(45, double(WIDTH) / HEIGHT, 0.1, 10000);
        camera->setComputeNearFarMode(osg::CullSettings::DO_NOT_COMPUTE_NEAR_FAR);
        // Cubes smaller than a few pixels would not be drawn at all: the same picture needs
        // them all, as the scene draws them.
        camera->setCullingMode(camera->getCullingMode() &
                               ~osg::CullSettings::SMALL_FEATURE_CULLING);
        camera->setViewMatrix(osg::Matrix::identity());
        camera->setClearColor(osg::Vec4(0.7f, 0.7f, 0.9f, 0.0f));
        finish = new FinishDrawing;
        camera->setFinalDrawCallback(finish.get());
        viewer.setThreadingModel(osgViewer::Viewer::SingleThreaded);
        viewer.setLightingMode(osg::View::NO_LIGHT);

        // The scene's light 0 in scene coordinates, its colour material and its switches.
        osg::ref_ptr<osg::Light> light = new osg::Light(0);
        light->setPosition(osg::Vec4(0, 7000, 3000, 1));
        light->setAmbient(osg::Vec4(0.5f, 0.5f, 0.5f, 1));
        light->setDiffuse(osg::Vec4(1, 1, 1, 1));
        light->setSpecular(osg::Vec4(0.2f, 0.2f, 0.2f, 1));
        osg::ref_ptr<osg::LightSource> source = new osg::LightSource;
        source->setLight(light.get());
        source->setReferenceFrame(osg::LightSource::ABSOLUTE_RF);
        root->addChild(source.get());
        osg::StateSet* state = root->getOrCreateStateSet();
        source->setStateSetModes(*state, osg::StateAttribute::ON);
        // OpenGL's own global ambient light, which the scene leaves as it is.
        osg::ref_ptr<osg::LightModel> model = new osg::LightModel;
        model->setAmbientIntensity(osg::Vec4(0.2f, 0.2f, 0.2f, 1));
        state->setAttributeAndModes(model.get());
        osg::ref_ptr<osg::Material> material = new osg::Material;
        material->setColorMode(osg::Material::DIFFUSE);
        state->setAttributeAndModes(material.get());
        state->setMode(GL_LIGHTING, osg::StateAttribute::ON);
        state->setMode(GL_NORMALIZE, osg::StateAttribute::ON);
        state->setMode(GL_BLEND, osg::StateAttribute::ON);
        state->setAttributeAndModes(new osg::CullFace);
        viewer.setSceneData(root.get());
    }
    bool ok() const { return context.valid(); }

    // One MatrixTransform per cube over one shared cube, drawn from a display list.
    void addCubes(int count) {
        osg::ref_ptr<osg::Geode> cube = new osg::Geode;
        cube->addDrawable(unitCube().get());
        for (int i = 0; i < count; ++i) {
            float at[3];
            gridPlace(i, count, at);
            osg::ref_ptr<osg::MatrixTransform> place = new osg::MatrixTransform(
                osg::Matrix::scale(0.6, 0.6, 0.6) * osg::Matrix::translate(at[0], at[1], at[2]));
            place->addChild(cube.get());
            root->addChild(place.get());
        }
    }
    // The model as osgDB reads it (in a process of its own, see osgmodelconvert), placed and
    // turned as the scene places and turns it.
    bool addModel(const QByteArray& file, const float at[3], float scale) {
        const QString converted = QString::fromLocal8Bit(file) + QStringLiteral(".osgb");
        if (QProcess::execute(QStringLiteral(STAGEVIEW_OSGMODELCONVERT),
                              {QString::fromLocal8Bit(file), converted}) != 0)
            return false;
        osg::ref_ptr<osg::Node> model = osgDB::readNodeFile(converted.toStdString());
        if (!model)
            return false;
        UseDisplayLists lists;
        model->accept(lists);
        osg::ref_ptr<osg::MatrixTransform> place = new osg::MatrixTransform(
            osg::Matrix::rotate(osg::PI, osg::Z_AXIS) *
            osg::Matrix::rotate(-osg::PI_2, osg::X_AXIS) * osg::Matrix::scale(scale, scale, scale) *
            osg::Matrix::translate(at[0], at[1], at[2]));
        place->addChild(model.get());
        root->addChild(place.get());
        return true;
    }
    void frame() { viewer.frame(); }
    // The pixels that a frame draws.
    int drawnInFrame() {
        int count = -1;
        finish->count = &count;
        viewer.frame();
        return count;
    }
    // The object under the wand, found with the line from the eye through it.
    bool intersect(const float wand[3]) {
        osg::Vec3d far(wand[0], wand[1], wand[2]);
        far *= 10000.0 / far.length();
        osg::ref_ptr<osgUtil::LineSegmentIntersector> line =
            new osgUtil::LineSegmentIntersector(osg::Vec3d(0, 0, 0), far);
        osgUtil::IntersectionVisitor visitor(line.get());
        root->accept(visitor);
        return line->containsIntersections();
    }

  private:
    static osg::ref_ptr<osg::Geometry> unitCube() {
        static const float corners[8][3] = {
            {-0.5f, 0.5f, 0.5f},  {-0.5f, -0.5f, 0.5f},  {0.5f, -0.5f, 0.5f},  {0.5f, 0.5f, 0.5f},
            {-0.5f, 0.5f, -0.5f}, {-0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, -0.5f}};
        static const int faces[6][4] = {{0, 1, 2, 3}, {7, 6, 5, 4}, {4, 5, 1, 0},
                                        {3, 2, 6, 7}, {4, 0, 3, 7}, {1, 5, 6, 2}};
        static const float normals[6][3] = {{0, 0, 1}, {0, 0, -1}, {-1, 0, 0},
                                            {1, 0, 0}, {0, 1, 0},  {0, -1, 0}};
        osg::ref_ptr<osg::Vec3Array> vertices = new osg::Vec3Array;
        osg::ref_ptr<osg::Vec3Array> faceNormals = new osg::Vec3Array;
        for (int f = 0; f < 6; ++f)
            for (int c = 0; c < 4; ++c) {
                const float* p = corners[faces[f][c]];
                vertices->push_back(osg::Vec3(p[0], p[1], p[2]));
                faceNormals->push_back(osg::Vec3(normals[f][0], normals[f][1], normals[f][2]));
            }
        osg::ref_ptr<osg::Geometry> cube = new osg::Geometry;
        cube->setVertexArray(vertices.get());
        cube->setNormalArray(faceNormals.get(), osg::Array::BIND_PER_VERTEX);
        cube->addPrimitiveSet(new osg::DrawArrays(GL_QUADS, 0, 24));
        cube->setUseVertexBufferObjects(false);
        cube->setUseDisplayList(true);
        return cube;
    }

    osgViewer::Viewer viewer;
    osg::ref_ptr<FinishDrawing> finish;
    osg::ref_ptr<osg::GraphicsContext> context;
    osg::ref_ptr<osg::Group> root;
};

// Both sides cover the same pixels (within 2 %, and the wand's ray): else the figures would
// compare different pictures.
bool samePicture(int stage, int osg, benchmark::State& state) {
    state.counters["pixels_stage"] = stage;
    state.counters["pixels_osg"] = osg;
    if (stage > 0 && std::abs(stage - osg) <= stage / 50 + 200)
        return true;
    state.SkipWithError("the two sides draw different pictures");
    return false;
}

// The host's frame of range(0) cubes with the wand in view, against OpenSceneGraph's frame of
// the same cubes.
void BM_FrameAgainstOsg(benchmark::State& state) {
    const int count = objects(int(state.range(0)));
    OsgSide osg;
    if (!osg.ok()) {
        state.SkipWithError("no OpenSceneGraph pbuffer");
        return;
    }
    osg.addCubes(count);
    StageSide stage;
    stage.addCubes(count);
    // The first frames compile the display lists on both sides, which draw the same cubes.
    if (!samePicture(stage.drawnInFrame(), osg.drawnInFrame(), state))
        return;
    stage.frame();
    osg.frame();
    paired::run(
        state, [&] { return paired::seconds([&] { stage.frame(); }); },
        [&] { return paired::seconds([&] { osg.frame(); }); });
}

// The scene's pick pass at the wand against OpenSceneGraph's intersection of the line from
// the eye through it, both over range(0) cubes.
void BM_PickAgainstOsg(benchmark::State& state) {
    const int count = objects(int(state.range(0)));
    OsgSide osg;
    if (!osg.ok()) {
        state.SkipWithError("no OpenSceneGraph pbuffer");
        return;
    }
    osg.addCubes(count);
    StageSide stage;
    stage.addCubes(count);
    stage.frame();
    float wand[3];
    mouseWand(wand);
    paired::run(
        state,
        [&] {
            return paired::seconds([&] {
                stage.scene.updatePointedScenarioObject();
                glFinish();
            });
        },
        [&] { return paired::seconds([&] { benchmark::DoNotOptimize(osg.intersect(wand)); }); });
}

// The host's frame of one 3DS model of 31,250 faces against OpenSceneGraph's frame of the same
// file as osgDB reads it.
void BM_ModelAgainstOsg(benchmark::State& state) {
    QTemporaryDir dir;
    const QByteArray file = gridmodel::write(dir.filePath("grid.3ds"),
                                             gridmodel::Shape{figures::shortMode() ? 25 : 125});
    const float at[3] = {0, 0, -3};
    OsgSide osg;
    if (!osg.ok() || !osg.addModel(file, at, 2)) {
        state.SkipWithError("OpenSceneGraph could not read the model");
        return;
    }
    StageSide stage;
    stage.add(new ModelObject(&stage.scene, file), QStringLiteral("model"), at, 2);
    if (!samePicture(stage.drawnInFrame(), osg.drawnInFrame(), state))
        return;
    stage.frame();
    osg.frame();
    paired::run(
        state, [&] { return paired::seconds([&] { stage.frame(); }); },
        [&] { return paired::seconds([&] { osg.frame(); }); });
}

// A pair takes a second or more on the largest scenes: enough pairs for a steady median.
void enoughPairs(benchmark::internal::Benchmark* b) {
    if (!figures::shortMode())
        b->MinTime(3);
}

} // namespace

// The figures' cube counts, and for the chart the counts between them.
void cubeCounts(benchmark::internal::Benchmark* b) {
    b->Arg(1000)->Arg(10000)->Arg(100000);
    if (figures::chartMode())
        b->Arg(2000)->Arg(5000)->Arg(20000)->Arg(50000);
}

BENCHMARK(BM_FrameAgainstOsg)
    ->Apply(cubeCounts)
    ->Apply(enoughPairs)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PickAgainstOsg)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModelAgainstOsg)->Apply(enoughPairs)->UseManualTime()->Unit(benchmark::kMillisecond);

static const int registered =
    figures::addPaired("host frame, wand in view / OpenSceneGraph, 1,000 cubes",
                       "BM_FrameAgainstOsg/1000/manual_time", 1.0) +
    figures::addPaired("host frame, wand in view / OpenSceneGraph, 10,000 cubes",
                       "BM_FrameAgainstOsg/10000/manual_time", 1.0) +
    figures::addPaired("host frame, wand in view / OpenSceneGraph, 100,000 cubes",
                       "BM_FrameAgainstOsg/100000/manual_time", 1.0) +
    figures::addPaired("pick pass / OpenSceneGraph line intersection, 10,000 cubes",
                       "BM_PickAgainstOsg/10000/manual_time", 0) +
    figures::addPaired("model frame / OpenSceneGraph, 31,250 faces",
                       "BM_ModelAgainstOsg/manual_time", 1.0);
