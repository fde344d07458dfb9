// Tests of the 3DS model operations, on model files that the tests write with lib3ds itself.
#include <GL/gl.h>
#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <array>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <lib3ds/file.h>
#include <lib3ds/mesh.h>
#include <lib3ds/node.h>
#include <malloc.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "casename.h"
#include "contexttest.h"
#include "drawing_support.h"
#include "glwindow.h"
#include "modelbytes.h"
#include "scenarioobject.h"
#include "scene.h"

using namespace drawing;

namespace {

// A closed box mesh from lo to hi, its triangles counter-clockwise from outside.
struct BoxMesh {
    std::string name;
    std::array<float, 3> lo, hi;
};

Lib3dsMesh* boxMesh(const BoxMesh& box) {
    static const int corners[8][3] = {{0, 1, 1}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1},
                                      {0, 1, 0}, {0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
    static const int quads[6][4] = {{0, 1, 2, 3}, {7, 6, 5, 4}, {4, 5, 1, 0},
                                    {3, 2, 6, 7}, {4, 0, 3, 7}, {1, 5, 6, 2}};
    Lib3dsMesh* mesh = lib3ds_mesh_new(box.name.c_str());
    lib3ds_mesh_new_point_list(mesh, 8);
    for (int p = 0; p < 8; ++p)
        for (int axis = 0; axis < 3; ++axis)
            mesh->pointL[p].pos[axis] = corners[p][axis] ? box.hi[axis] : box.lo[axis];
    lib3ds_mesh_new_face_list(mesh, 12);
    for (int q = 0; q < 6; ++q) {
        const int triangles[2][3] = {{0, 1, 2}, {0, 2, 3}};
        for (int t = 0; t < 2; ++t)
            for (int corner = 0; corner < 3; ++corner)
                mesh->faceL[q * 2 + t].points[corner] = Lib3dsWord(quads[q][triangles[t][corner]]);
    }
    return mesh;
}

struct NodeSpec {
    std::string name;
    int id, parent; // parent -1: a top-level node
};

class ModelFile {
  public:
    explicit ModelFile(const QString& path) : path(path), file(lib3ds_file_new()) {}
    ~ModelFile() { lib3ds_file_free(file); }
    ModelFile& mesh(const BoxMesh& box) {
        lib3ds_file_insert_mesh(file, boxMesh(box));
        return *this;
    }
    ModelFile& node(const NodeSpec& wanted) {
        Lib3dsNode* node = lib3ds_node_new_object();
        std::strncpy(node->name, wanted.name.c_str(), sizeof(node->name) - 1);
        node->node_id = Lib3dsWord(wanted.id);
        node->parent_id = wanted.parent < 0 ? LIB3DS_NO_PARENT : Lib3dsWord(wanted.parent);
        lib3ds_file_insert_node(file, node);
        return *this;
    }
    Lib3dsMesh* lastMesh() {
        Lib3dsMesh* last = file->meshes;
        while (last && last->next)
            last = last->next;
        return last;
    }
    QByteArray save() {
        EXPECT_TRUE(lib3ds_file_save(file, path.toLocal8Bit().constData()));
        return path.toLocal8Bit();
    }

  private:
    QString path;
    Lib3dsFile* file;
};

QByteArray readAll(const QByteArray& path) {
    QFile in(QString::fromLocal8Bit(path));
    EXPECT_TRUE(in.open(QIODevice::ReadOnly));
    return in.readAll();
}

void writeAll(const QByteArray& path, const QByteArray& bytes) {
    QFile out(QString::fromLocal8Bit(path));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
}

// Offset of the first chunk with the given id whose payload starts with the given bytes.
int findChunk(const QByteArray& bytes, quint16 id, const QByteArray& payloadStart) {
    for (int i = 0; i + 6 + payloadStart.size() <= bytes.size(); ++i)
        if (quint8(bytes[i]) == (id & 0xff) && quint8(bytes[i + 1]) == (id >> 8) &&
            bytes.mid(i + 6, payloadStart.size()) == payloadStart)
            return i;
    return -1;
}

// Opens the model operations and the object's model state to the tests; its shape is the
// model named at construction.
class ModelObject : public ScenarioObject {
  public:
    ModelObject(Scene* scene, QByteArray file) : ScenarioObject(scene), file(std::move(file)) {}
    using ScenarioObject::boundingBox;
    using ScenarioObject::initialize3dsModel;
    using ScenarioObject::lib3dsFile;
    using ScenarioObject::modelListMap;
    using ScenarioObject::render3dsModel;
    using ScenarioObject::renderNode;
    void drawSceneObject() override { render3dsModel(file.data()); }

    QByteArray file;
};

const Rgb kBackground = rgb(0, 0, 1);
const double kColour[3] = {0.2, 0.6, 0.4};

class Model : public ContextTest {
  protected:
    Model() : ContextTest(100, 100) {}
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ContextTest::SetUp();
        scene.initializeScene();
        prepareFrame(window);
    }
    static void prepareFrame(GLWindow& w) {
        prepareObjectFrame(w, kColour[0], kColour[1], kColour[2]);
    }
    QString path(const char* name) { return dir.filePath(name); }
    ModelObject* object(const QByteArray& file) { return new ModelObject(&scene, file); }
    // The usual model: one box node over one box mesh from (1, -1, 0) to (2, 3, 2).
    QByteArray boxModel() {
        return ModelFile(path("box.3ds"))
            .mesh({"box", {1, -1, 0}, {2, 3, 2}})
            .node({"box", 0, -1})
            .save();
    }
    Coverage coverage(const Rect& rect, bool lit) {
        const Rgb expected = litRgb(kColour[0], kColour[1], kColour[2], 1);
        return checkCoverage(
            Frame(window), rect, 1.0,
            [&](const Rgb& p) { return lit ? near(p, expected, 3) : !near(p, kBackground, 8); },
            [](const Rgb& p) { return near(p, kBackground, 1); });
    }

    QTemporaryDir dir;
    Scene scene;
};

void expectBox(const float (&box)[3][2], std::array<float, 6> expected) {
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_NEAR(box[axis][0], expected[2 * axis], 1e-5) << "axis " << axis << " min";
        EXPECT_NEAR(box[axis][1], expected[2 * axis + 1], 1e-5) << "axis " << axis << " max";
    }
}

int differingPixels(const Frame& a, const Frame& b) {
    int differing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (!near(a.at(x, y), b.at(x, y), 0))
                ++differing;
    return differing;
}

} // namespace

// The model's z axis becomes the scene's vertical: (x, y, z) -> (-x, z, y).
TEST_F(Model, InitializeTakesTheTurnedBoundingBoxOfTheNodes) {
    ModelObject* o = object(boxModel());
    o->initialize3dsModel(o->file.data());
    ASSERT_NE(o->lib3dsFile, nullptr);
    expectBox(o->boundingBox, {-2, -1, 0, 2, -1, 3});
}

// A model of meshes only gets a node per mesh, placed where the mesh's own matrix puts it:
// its box is the box of its points, whatever that matrix.
TEST_F(Model, ModelWithoutNodesGetsTheBoxOfItsMeshes) {
    ModelFile model(path("nonodes.3ds"));
    model.mesh({"box", {1, 1, 1}, {2, 2, 2}}).mesh({"far", {-1, 5, 1}, {0, 6, 4}});
    // The second mesh's frame: turned a quarter about z, mirrored in x, scaled and moved.
    Lib3dsMatrix& frame = model.lastMesh()->matrix;
    const float m[4][4] = {{0, -2, 0, 0}, {-2, 0, 0, 0}, {0, 0, 3, 0}, {7, -8, 9, 1}};
    std::memcpy(frame, m, sizeof m);
    ModelObject* o = object(model.save());
    o->initialize3dsModel(o->file.data());
    ASSERT_NE(o->lib3dsFile, nullptr);
    expectBox(o->boundingBox, {-2, 1, 1, 4, 1, 6});
}

TEST_F(Model, ModelWithoutMeshesKeepsTheUnitBox) {
    ModelObject* o = object(ModelFile(path("empty.3ds")).save());
    o->initialize3dsModel(o->file.data());
    ASSERT_NE(o->lib3dsFile, nullptr);
    expectBox(o->boundingBox, {-0.5f, 0.5f, -0.5f, 0.5f, -0.5f, 0.5f});
}

// A model wholly on the negative side of every axis gets a box that fits it, not one that
// reaches to 0.
TEST_F(Model, BoxFitsAModelOnTheNegativeSide) {
    ModelObject* o = object(ModelFile(path("negative.3ds"))
                                .mesh({"low", {-3, -5, -4}, {-1, -2, -0.5f}})
                                .node({"low", 0, -1})
                                .save());
    o->initialize3dsModel(o->file.data());
    expectBox(o->boundingBox, {1, 3, -4, -0.5f, -5, -2});
}

// A converted model of meshes only draws, and fits its box, as the same model with its
// keyframer nodes.
TEST_F(Model, MeshOnlyModelDrawsAsTheModelWithNodes) {
    const QByteArray dir = STAGEVIEW_SOURCE_DIR "/tests/models/";
    std::vector<Frame> pictures;
    float boxes[2][3][2];
    const char* files[2] = {"shape.3ds", "shape-meshonly.3ds"};
    for (int i = 0; i < 2; ++i) {
        prepareFrame(window);
        ModelObject* o = object(dir + files[i]);
        o->initialize3dsModel(o->file.data());
        o->setDisplayState(ScenarioObject::SELECT);
        o->draw(false);
        pictures.emplace_back(window);
        std::memcpy(boxes[i], o->boundingBox, sizeof boxes[i]);
    }
    EXPECT_FALSE(near(pictures[1].at(50, 50), kBackground, 8)) << "nothing drawn";
    EXPECT_EQ(differingPixels(pictures[0], pictures[1]), 0);
    expectBox(boxes[1], {-1, 3, 0, 1.5f, -1, 1});
    for (int axis = 0; axis < 3; ++axis)
        for (int end = 0; end < 2; ++end)
            EXPECT_FLOAT_EQ(boxes[0][axis][end], boxes[1][axis][end]) << axis << "," << end;
}

TEST_F(Model, RenderDrawsTheMeshTurnedAndLitInTheCurrentColour) {
    ModelObject* o = object(boxModel());
    o->draw(false);
    // Scene extent x -2..-1, y 0..2 (z -1..3 faces the viewer with the model's +y side).
    const Coverage result = coverage(projectedBox({-2, 0, -1}, {-1, 2, 3}), true);
    EXPECT_GT(result.insideChecked, 100);
    EXPECT_EQ(result.insideWrong, 0);
    EXPECT_EQ(result.outsideWrong, 0);
}

TEST_F(Model, DisplayStateBoxFitsTheInitializedModel) {
    ModelObject* o = object(boxModel());
    o->initialize3dsModel(o->file.data());
    o->setDisplayState(ScenarioObject::SELECT);
    o->draw(false);
    const Coverage result = coverage(projectedBox({-2.5, -0.5, -1.5}, {-0.5, 2.5, 3.5}), false);
    EXPECT_GT(result.insideChecked, 300);
    EXPECT_EQ(result.insideWrong, 0);
    EXPECT_EQ(result.outsideWrong, 0);
}

TEST_F(Model, DummyNodeIsSkippedButItsChildrenAreDrawn) {
    // The dummy's own mesh would land at scene x 2..3; the child's at -2..-1.
    ModelObject* o = object(ModelFile(path("dummy.3ds"))
                                .mesh({"$$$DUMMY", {-3, -1, 0}, {-2, 1, 2}})
                                .mesh({"kid", {1, -1, 0}, {2, 1, 2}})
                                .node({"$$$DUMMY", 0, -1})
                                .node({"kid", 1, 0})
                                .save());
    o->draw(false);
    ASSERT_NE(o->lib3dsFile->nodes, nullptr);
    ASSERT_NE(o->lib3dsFile->nodes->childs, nullptr) << "the fixture lost its hierarchy";
    const Coverage result = coverage(projectedBox({-2, 0, -1}, {-1, 2, 1}), true);
    EXPECT_GT(result.insideChecked, 50);
    EXPECT_EQ(result.insideWrong, 0);
    EXPECT_EQ(result.outsideWrong, 0) << "the dummy node's mesh was drawn";
}

// Which mesh a node draws: the one its morph names, else the one named like the node; none for
// a node that is no object node or is named "$$$DUMMY".
struct NodeCase {
    const char* name;
    Lib3dsNodeTypes type;
    const char* node;
    const char* morph;
    int drawn; // -1 none, 0 mesh "a", 1 mesh "b"
};
class NodeMesh : public Model, public ::testing::WithParamInterface<NodeCase> {};

TEST_P(NodeMesh, NodeDrawsTheMeshItNames) {
    const NodeCase c = GetParam();
    ModelObject* o = object(ModelFile(path("two.3ds"))
                                .mesh({"a", {-4, -1, -1}, {-3, 1, 1}})
                                .mesh({"b", {3, -1, -1}, {4, 1, 1}})
                                .node({"a", 0, -1})
                                .save());
    o->initialize3dsModel(o->file.data());
    Lib3dsNode* node = o->lib3dsFile->nodes;
    ASSERT_NE(node, nullptr);
    const Lib3dsNodeTypes type = node->type;
    node->type = c.type;
    std::strcpy(node->name, c.node);
    std::strcpy(node->data.object.morph, c.morph);
    o->renderNode(node);
    node->type = type; // lib3ds frees a node's tracks by its type

    const Frame frame(window);
    const Rgb expected = litRgb(kColour[0], kColour[1], kColour[2], 1);
    const bool a = near(frame.at(15, 50), expected, 3), b = near(frame.at(85, 50), expected, 3);
    EXPECT_EQ(a, c.drawn == 0) << c.name;
    EXPECT_EQ(b, c.drawn == 1) << c.name;
}

// clang-format off
const NodeCase nodeCases[] = {
    {"ByNodeName",   LIB3DS_OBJECT_NODE, "a",        "",   0},
    {"MorphFirst",   LIB3DS_OBJECT_NODE, "a",        "b",  1},
    {"UnknownMorph", LIB3DS_OBJECT_NODE, "a",        "zz", 0},
    {"NoMesh",       LIB3DS_OBJECT_NODE, "zz",       "",   -1},
    {"LightNode",    LIB3DS_LIGHT_NODE,  "a",        "",   -1},
    {"Dummy",        LIB3DS_OBJECT_NODE, "$$$DUMMY", "b",  -1},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Lookup, NodeMesh, ::testing::ValuesIn(nodeCases), CaseName());

// Sets a file's modification time.
void setModified(const QByteArray& path, const QDateTime& time) {
    QFile file(QString::fromLocal8Bit(path));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(time, QFileDevice::FileModificationTime));
}

// Two models of the same byte length: a box at scene x -2..-1 and one at 1..2, both at
// scene y 0..2.
class ModelReread : public Model {
  protected:
    void SetUp() override {
        Model::SetUp();
        left = ModelFile(path("left.3ds"))
                   .mesh({"m", {1, -1, 0}, {2, 1, 2}})
                   .node({"m", 0, -1})
                   .save();
        right = ModelFile(path("right.3ds"))
                    .mesh({"m", {-2, -1, 0}, {-1, 1, 2}})
                    .node({"m", 0, -1})
                    .save();
        ASSERT_EQ(readAll(left).size(), readAll(right).size());
        setModified(left, then);
    }
    // Which of the two boxes a frame of the object shows: 'l', 'r', or '?'.
    char drawn(ModelObject* o) {
        prepareFrame(window);
        o->draw(false);
        const Frame frame(window);
        const Rgb lit = litRgb(kColour[0], kColour[1], kColour[2], 1);
        const bool l = near(frame.at(35, 60), lit, 3), r = near(frame.at(65, 60), lit, 3);
        return l && !r ? 'l' : r && !l ? 'r' : '?';
    }

    QByteArray left, right;
    const QDateTime then = QDateTime::fromSecsSinceEpoch(1500000000);
};

// Other bytes in the file, of the same length and with the same modification time: the model
// is not read again.
TEST_F(ModelReread, UnchangedFileIsNotReadAgain) {
    ModelObject* o = object(left);
    o->initialize3dsModel(o->file.data());
    ASSERT_EQ(drawn(o), 'l');
    writeAll(left, readAll(right));
    setModified(left, then);
    EXPECT_EQ(drawn(o), 'l');
    EXPECT_EQ(drawn(o), 'l');
}

TEST_F(ModelReread, NewModificationTimeIsReadAgain) {
    ModelObject* o = object(left);
    ASSERT_EQ(drawn(o), 'l');
    writeAll(left, readAll(right));
    setModified(left, then.addSecs(1));
    EXPECT_EQ(drawn(o), 'r');
}

TEST_F(ModelReread, NewSizeIsReadAgain) {
    ModelObject* o = object(left);
    ASSERT_EQ(drawn(o), 'l');
    writeAll(left, readAll(right) + QByteArray(10, '\0')); // past the model's end: not read
    setModified(left, then);
    EXPECT_EQ(drawn(o), 'r');
}

TEST_F(ModelReread, AnotherFileIsRead) {
    ModelObject* o = object(left);
    ASSERT_EQ(drawn(o), 'l');
    o->file = right;
    EXPECT_EQ(drawn(o), 'r');
}

// A file changed into one that cannot be loaded ends the process when it is drawn next.
TEST_F(ModelReread, FileChangedIntoAFaultyOneEndsTheProcess) {
    ModelObject* o = object(left);
    ASSERT_EQ(drawn(o), 'l');
    writeAll(left, readAll(right).left(100));
    EXPECT_EXIT(
        {
            const int err = dup(2);
            dup2(err, 1);
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 2);
            o->render3dsModel(o->file.data());
        },
        ::testing::ExitedWithCode(1), "Error: Loading /.*/left\\.3ds failed\\.\n");
}

// A model that replaces another releases it: drawing a model every frame, its file touched
// before each so that it is loaded anew, keeps the heap where it was.
TEST_F(Model, ReplacedModelsAreReleased) {
#if defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer's allocator keeps no malloc statistics; its leak check covers this.
    GTEST_SKIP() << "no malloc statistics under AddressSanitizer";
#endif
    const QByteArray file = boxModel();
    const size_t empty = mallinfo2().uordblks;
    Lib3dsFile* one = lib3ds_file_load(file.constData());
    ASSERT_NE(one, nullptr);
    const size_t perModel = mallinfo2().uordblks - empty;
    lib3ds_file_free(one);
    ASSERT_GT(perModel, 1000u);

    // Each draw is a frame: finished, so that the driver holds no queued work. The first
    // frames let the driver's own buffers settle.
    ModelObject* o = object(file);
    const QDateTime then = QDateTime::fromSecsSinceEpoch(1500000000);
    int touched = 0;
    auto frames = [&](int count) {
        for (int i = 0; i < count; ++i) {
            setModified(file, then.addSecs(++touched));
            o->draw(false);
            glFinish();
        }
    };
    frames(300);
    const size_t settled = mallinfo2().uordblks;
    frames(200);
    const size_t after = mallinfo2().uordblks;
    EXPECT_LT(after, settled + 10 * perModel)
        << "grew by " << (after - settled) << " bytes over 200 loads of " << perModel;
}

// Several rendering threads draw the same model object at once: each load replaces and
// releases the model that another thread may be drawing.
TEST_F(Model, ThreadsDrawTheSameModelObjectAtOnce) {
    ModelObject* o = object(boxModel());
    window.doneCurrent();
    const int threads = 4;
    Windows windows(threads, 100, 100);
    const std::vector<GLWindow*> raw = windows.all();
    std::vector<Rgb> seen(threads);
    drawInThreads(raw, [&](int i) {
        scene.initializeScene();
        for (int frame = 0; frame < 20; ++frame) {
            prepareFrame(*raw[i]);
            o->draw(false);
        }
        seen[i] = Frame(*raw[i]).at(35, 60); // scene (-1.5, 1)
    });
    for (int i = 0; i < threads; ++i)
        EXPECT_TRUE(near(seen[i], litRgb(kColour[0], kColour[1], kColour[2], 1), 3))
            << "thread " << i << ": " << describe(seen[i]);
}

// A model that cannot be loaded ends the process with status 1 and the line
// "Error: Loading <file> failed." on standard output. Inside the dying statement standard
// output is sent to the error stream the test watches, and the error stream to /dev/null.
enum class Fault {
    Missing,
    NotAModel,
    FaceIndexBeyondPoints,
    FaceIndexAtPointCount,
    MaterialGroupIndexBeyondFaces,
    EmptyUnknownChunk,
    Truncated,
    EmptyMaterialChunk,
    NodeItsOwnParent,
    NodesInACycle,
    KeysBeyondTheirChunk,
    EmptyPointArrayAfterTheFaces,
    FacesAfterAnEmptyPointArray,
    ShorterPointArrayAfterTheFaces,
    Fifo
};
struct FailureCase {
    const char* name;
    Fault fault;
    bool render; // render3dsModel, else initialize3dsModel
};
class ModelFailure : public Model, public ::testing::WithParamInterface<FailureCase> {
  protected:
    QByteArray faultyFile(Fault fault) {
        const QByteArray name = path("faulty.3ds").toLocal8Bit();
        switch (fault) {
        case Fault::Missing:
            return path("missing.3ds").toLocal8Bit();
        case Fault::NotAModel:
            writeAll(name, "this is not a model\n");
            return name;
        case Fault::Fifo:
            // Opening it for reading would wait for a writer that never comes.
            EXPECT_EQ(mkfifo(name.constData(), 0600), 0);
            return name;
        case Fault::FaceIndexBeyondPoints:
        case Fault::FaceIndexAtPointCount: {
            ModelFile model(QString::fromLocal8Bit(name));
            model.mesh({"box", {1, -1, 0}, {2, 3, 2}}).node({"box", 0, -1});
            model.lastMesh()->faceL[5].points[1] =
                fault == Fault::FaceIndexAtPointCount ? 8 : 40000;
            return model.save();
        }
        case Fault::MaterialGroupIndexBeyondFaces: {
            ModelFile model(QString::fromLocal8Bit(name));
            model.mesh({"box", {1, -1, 0}, {2, 3, 2}}).node({"box", 0, -1});
            std::strcpy(model.lastMesh()->faceL[0].material, "m");
            model.save();
            QByteArray bytes = readAll(name);
            const int group = findChunk(bytes, 0x4130, QByteArray("m\0", 2));
            EXPECT_GT(group, 0);
            bytes[group + 10] = char(200); // the group's first face index: 200 of 12 faces
            writeAll(name, bytes);
            return name;
        }
        case Fault::EmptyUnknownChunk: {
            ModelFile(QString::fromLocal8Bit(name)).mesh({"box", {1, -1, 0}, {2, 3, 2}}).save();
            QByteArray bytes = readAll(name);
            const int object = findChunk(bytes, 0x4000, QByteArray("box\0", 4));
            EXPECT_GT(object, 0);
            // An object chunk turned into an unknown chunk of length 0.
            const char empty[6] = {0x34, 0x12, 0, 0, 0, 0};
            bytes.replace(object, 6, QByteArray(empty, 6));
            writeAll(name, bytes);
            return name;
        }
        case Fault::Truncated:
        case Fault::EmptyMaterialChunk: {
            QByteArray bytes = readAll(STAGEVIEW_SOURCE_DIR "/tests/models/shape.3ds");
            if (fault == Fault::Truncated) {
                bytes.truncate(bytes.size() * 2 / 3);
            } else {
                // The diffuse colour's first chunk: length 0.
                const int diffuse = findChunk(bytes, 0xa020, {});
                EXPECT_GT(diffuse, 0);
                bytes.replace(diffuse + 8, 4, QByteArray(4, '\0'));
            }
            writeAll(name, bytes);
            return name;
        }
        case Fault::NodeItsOwnParent:
        case Fault::NodesInACycle: {
            ModelFile(QString::fromLocal8Bit(name))
                .mesh({"a", {1, -1, 0}, {2, 3, 2}})
                .node({"a", 0, -1})
                .node({"b", 1, 0})
                .save();
            QByteArray bytes = readAll(name);
            // The parent word of a node header: after the name and two flag words.
            const char* patched = fault == Fault::NodeItsOwnParent ? "b" : "a";
            const int header = findChunk(bytes, 0xb010, QByteArray(patched, 2));
            EXPECT_GT(header, 0);
            bytes[header + 12] = 1;
            bytes[header + 13] = 0;
            writeAll(name, bytes);
            return name;
        }
        case Fault::EmptyPointArrayAfterTheFaces:
        case Fault::FacesAfterAnEmptyPointArray:
        case Fault::ShorterPointArrayAfterTheFaces: {
            using namespace modelbytes;
            const QByteArray square = pointArray({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}});
            QByteArray parts;
            if (fault == Fault::ShorterPointArrayAfterTheFaces)
                parts = square + faceArray({{0, 1, 3}}) + trianglePoints();
            else
                parts = trianglePoints() + faceArray({{0, 1, 2}}) + pointArray({});
            if (fault == Fault::FacesAfterAnEmptyPointArray)
                parts += faceArray({{0, 1, 2}});
            writeAll(name, modelFile(meshObject(parts)));
            return name;
        }
        case Fault::KeysBeyondTheirChunk: {
            ModelFile(QString::fromLocal8Bit(name))
                .mesh({"a", {1, -1, 0}, {2, 3, 2}})
                .node({"a", 0, -1})
                .save();
            QByteArray bytes = readAll(name);
            // The position track's key count, after its flags and two unused words.
            const int track = findChunk(bytes, 0xb020, {});
            EXPECT_GT(track, 0);
            bytes.replace(track + 16, 4, QByteArray("\xff\xff\xff\x7f", 4));
            writeAll(name, bytes);
            return name;
        }
        }
        return name;
    }
};

TEST_P(ModelFailure, EndsTheProcessWithTheErrorLineOnStandardOutput) {
    const FailureCase c = GetParam();
    ModelObject* o = object(faultyFile(c.fault));
    // The dying child re-runs the test in a temporary directory of its own.
    const QByteArray base = o->file.mid(o->file.lastIndexOf('/') + 1).replace(".", "\\.");
    const QByteArray pattern = "Error: Loading /.*/" + base + " failed\\.\n";
    EXPECT_EXIT(
        {
            const int err = dup(2);
            dup2(err, 1);
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 2);
            if (c.render)
                o->render3dsModel(o->file.data());
            else
                o->initialize3dsModel(o->file.data());
        },
        ::testing::ExitedWithCode(1), pattern.constData())
        << c.name;
}

// clang-format off
const FailureCase failureCases[] = {
    {"MissingRender",            Fault::Missing,                       true},
    {"MissingInitialize",        Fault::Missing,                       false},
    {"NotAModel",                Fault::NotAModel,                     true},
    {"FaceIndex40000Of8Points",  Fault::FaceIndexBeyondPoints,         true},
    {"FaceIndex8Of8Points",      Fault::FaceIndexAtPointCount,         false},
    {"MaterialGroupFace200Of12", Fault::MaterialGroupIndexBeyondFaces, true},
    {"EmptyUnknownChunk",        Fault::EmptyUnknownChunk,             false},
    {"TruncatedConvertedModel",  Fault::Truncated,                     true},
    {"EmptyMaterialChunk",       Fault::EmptyMaterialChunk,            false},
    {"NodeItsOwnParent",         Fault::NodeItsOwnParent,              true},
    {"NodesInACycle",            Fault::NodesInACycle,                 false},
    {"KeysBeyondTheirChunk",     Fault::KeysBeyondTheirChunk,          true},
    {"EmptyPointsAfterFaces",    Fault::EmptyPointArrayAfterTheFaces,  true},
    {"EmptyPointsAfterFacesInit", Fault::EmptyPointArrayAfterTheFaces, false},
    {"FacesAfterEmptyPoints",    Fault::FacesAfterAnEmptyPointArray,   true},
    {"ShorterPointsAfterFaces",  Fault::ShorterPointArrayAfterTheFaces, false},
    {"ModelIsAFifo",             Fault::Fifo,                          false},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Faults, ModelFailure, ::testing::ValuesIn(failureCases), CaseName());

// The model is replayed from a list: its frames, the first (which compiles the list) and the
// later ones, equal a frame of its nodes drawn directly, for a real model of many nodes.
TEST_F(Model, ModelFromItsListDrawsAsItsNodesDrawnDirectly) {
    const Frame empty(window);
    ModelObject* o = object(STAGEVIEW_SOURCE_DIR "/tests/models/shape.3ds");
    o->setScale(3, 3, 3);
    o->draw(false);
    const Frame first(window);
    prepareFrame(window);
    o->draw(false);
    const Frame later(window);
    prepareFrame(window);
    glPushMatrix();
    glScalef(3, 3, 3);
    glRotatef(-90, 1, 0, 0);
    glRotatef(180, 0, 0, 1);
    for (Lib3dsNode* node = o->lib3dsFile->nodes; node; node = node->next)
        o->renderNode(node);
    glPopMatrix();
    const Frame direct(window);
    EXPECT_EQ(differingPixels(first, direct), 0);
    EXPECT_EQ(differingPixels(later, direct), 0);
    EXPECT_GT(differingPixels(direct, empty), 100) << "the model shows";
}

// One list per context, compiled once; a model loaded anew is compiled again into the same
// list, and another context compiles its own.
TEST_F(Model, EachContextCompilesOneListThatALoadRecompiles) {
    const QByteArray file = boxModel();
    ModelObject* o = object(file);
    o->draw(false);
    o->draw(false);
    ASSERT_EQ(o->modelListMap.size(), 1);
    const int list = o->modelListMap.first();
    EXPECT_TRUE(glIsList(GLuint(list)));
    setModified(file, QDateTime::fromSecsSinceEpoch(1500000000));
    o->draw(false);
    EXPECT_EQ(o->modelListMap.size(), 1);
    EXPECT_EQ(o->modelListMap.first(), list);

    GLWindow other(100, 100);
    ASSERT_TRUE(other.makeCurrent());
    scene.initializeScene();
    prepareFrame(other);
    o->draw(false);
    EXPECT_EQ(o->modelListMap.size(), 2);
    const Frame inOther(other);
    ASSERT_TRUE(window.makeCurrent());
    prepareFrame(window);
    o->draw(false);
    EXPECT_EQ(differingPixels(Frame(window), inOther), 0);
}
