// ScenarioObject: loading and drawing 3DS models for derived object classes.
#include "scenarioobject.h"

#include <GL/gl.h>
#include <QByteArray>
#include <QFile>
#include <QString>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <lib3ds/chunk.h>
#include <lib3ds/file.h>
#include <lib3ds/io.h>
#include <lib3ds/mesh.h>
#include <lib3ds/node.h>
#include <mutex>
#include <vector>

namespace {

// Loading replaces and releases an object's model, and frames of several contexts may draw
// the same object at once: loading, replacing and drawing a model are serialised. A standard
// mutex, so that ThreadSanitizer follows it.
std::mutex modelMutex;

// The chunks of a 3DS file on the way to its meshes, walked the way lib3ds reads them. While
// reading, lib3ds computes each face's normal from the points its indices name and marks the
// faces its material groups name, checking neither index; a file whose indices lie outside
// would make it read and write outside its arrays. Such a file counts as one that cannot be
// loaded.
class ModelFileCheck {
  public:
    explicit ModelFileCheck(const QByteArray& data) : data(data) {}

    bool valid() const {
        Chunk root;
        if (!chunkAt(0, root))
            return true; // nothing lib3ds would read a mesh from; it reports the failure
        if (root.id == LIB3DS_MDATA)
            return meshDataValid(root);
        if (root.id != LIB3DS_M3DMAGIC && root.id != LIB3DS_MLIBMAGIC && root.id != LIB3DS_CMAGIC)
            return true;
        return eachChild(root, root.start + 6, [this](const Chunk& child) {
            return child.id != LIB3DS_MDATA || meshDataValid(child);
        });
    }

  private:
    struct Chunk {
        quint16 id = 0;
        qint64 start = 0, end = 0;
    };

    bool word(qint64 at, quint16& value) const {
        if (at < 0 || at + 2 > data.size())
            return false;
        value = quint16(quint8(data[int(at)]) | quint8(data[int(at + 1)]) << 8);
        return true;
    }
    bool chunkAt(qint64 at, Chunk& chunk) const {
        quint16 low = 0, high = 0;
        if (!word(at, chunk.id) || !word(at + 2, low) || !word(at + 4, high))
            return false;
        chunk.start = at;
        chunk.end = at + (qint64(high) << 16 | low);
        return true;
    }
    // The children from position at to the parent's end, as lib3ds steps through them: by
    // each child's own length, until the data ends. A child shorter than its own header is
    // refused: at length 0 lib3ds would step in place for ever.
    template <typename Visit> bool eachChild(const Chunk& parent, qint64 at, Visit visit) const {
        while (at < parent.end) {
            Chunk child;
            if (!chunkAt(at, child) || child.id == 0)
                return true;
            if (child.end - child.start < 6)
                return false;
            if (!visit(child))
                return false;
            at = child.end;
        }
        return true;
    }
    // The end of a NUL-terminated name of at most 63 characters, or -1.
    qint64 afterName(qint64 at) const {
        for (qint64 i = at; i < at + 64 && i < data.size(); ++i)
            if (data[int(i)] == '\0')
                return i + 1;
        return -1;
    }

    bool meshDataValid(const Chunk& mdata) const {
        return eachChild(mdata, mdata.start + 6, [this](const Chunk& object) {
            if (object.id != LIB3DS_NAMED_OBJECT)
                return true;
            const qint64 body = afterName(object.start + 6);
            if (body < 0)
                return false;
            return eachChild(object, body, [this](const Chunk& mesh) {
                return mesh.id != LIB3DS_N_TRI_OBJECT || meshValid(mesh);
            });
        });
    }

    bool meshValid(const Chunk& mesh) const {
        quint16 points = 0;
        return eachChild(mesh, mesh.start + 6, [this, &points](const Chunk& part) {
            if (part.id == LIB3DS_POINT_ARRAY)
                return word(part.start + 6, points);
            if (part.id == LIB3DS_FACE_ARRAY)
                return facesValid(part, points);
            return true;
        });
    }

    bool facesValid(const Chunk& faceArray, quint16 points) const {
        quint16 faces = 0;
        if (!word(faceArray.start + 6, faces))
            return false;
        const qint64 first = faceArray.start + 8;
        for (qint64 face = 0; face < faces; ++face)
            for (int corner = 0; corner < 3; ++corner) {
                quint16 index = 0;
                if (!word(first + face * 8 + corner * 2, index) || index >= points)
                    return false;
            }
        return eachChild(faceArray, first + qint64(faces) * 8, [this, faces](const Chunk& group) {
            if (group.id != LIB3DS_MSH_MAT_GROUP)
                return true;
            const qint64 count_at = afterName(group.start + 6);
            quint16 count = 0;
            if (count_at < 0 || !word(count_at, count))
                return false;
            for (qint64 i = 0; i < count; ++i) {
                quint16 index = 0;
                if (!word(count_at + 2 + i * 2, index) || index >= faces)
                    return false;
            }
            return true;
        });
    }

    const QByteArray& data;
};

// After loading: every face index of every mesh names one of its points.
bool faceIndicesValid(const Lib3dsFile* file) {
    for (const Lib3dsMesh* mesh = file->meshes; mesh; mesh = mesh->next) {
        if (mesh->faces > 0 && (!mesh->faceL || !mesh->pointL))
            return false;
        for (Lib3dsDword face = 0; face < mesh->faces; ++face)
            for (Lib3dsWord point : mesh->faceL[face].points)
                if (point >= mesh->points)
                    return false;
    }
    return true;
}

// The bytes of a model file as lib3ds reads them; a read past the end yields zeros.
struct MemoryIo {
    const QByteArray* data;
    long position;

    static Lib3dsBool error(void*) { return LIB3DS_FALSE; }
    static long seek(void* self, long offset, Lib3dsIoSeek origin) {
        auto* io = static_cast<MemoryIo*>(self);
        const long base = origin == LIB3DS_SEEK_SET   ? 0
                          : origin == LIB3DS_SEEK_CUR ? io->position
                                                      : long(io->data->size());
        if (base + offset < 0)
            return -1;
        io->position = base + offset;
        return 0;
    }
    static long tell(void* self) { return static_cast<MemoryIo*>(self)->position; }
    static size_t read(void* self, void* buffer, size_t size) {
        auto* io = static_cast<MemoryIo*>(self);
        const long available = std::max(0L, long(io->data->size()) - io->position);
        const size_t count = std::min(size, size_t(available));
        if (count > 0)
            std::memcpy(buffer, io->data->constData() + io->position, count);
        std::memset(static_cast<char*>(buffer) + count, 0, size - count);
        io->position += long(count);
        return count;
    }
    static size_t write(void*, const void*, size_t) { return 0; }
};

// Reads the file once, checks its bytes and has lib3ds read those same bytes; null when the
// file cannot be read, lib3ds fails, or the check refuses the model.
Lib3dsFile* readModelFile(const char* model_filename) {
    QFile input(QString::fromLocal8Bit(model_filename));
    if (!input.open(QIODevice::ReadOnly))
        return nullptr;
    const QByteArray data = input.readAll();
    input.close();
    if (!ModelFileCheck(data).valid())
        return nullptr;

    MemoryIo memory{&data, 0};
    Lib3dsIo* io = lib3ds_io_new(&memory, MemoryIo::error, MemoryIo::seek, MemoryIo::tell,
                                 MemoryIo::read, MemoryIo::write);
    if (!io)
        return nullptr;
    Lib3dsFile* file = lib3ds_file_new();
    // A file that failed half-way is not freed: its lists may be partly built, and the
    // failure ends the process anyway.
    if (file && !lib3ds_file_read(file, io))
        file = nullptr;
    lib3ds_io_free(io);
    if (file && !faceIndicesValid(file)) {
        lib3ds_file_free(file);
        file = nullptr;
    }
    return file;
}

// Loads a model and evaluates it at frame 0. A model that cannot be loaded, or whose faces
// name points it does not have, ends the process.
Lib3dsFile* loadModel(const char* model_filename) {
    Lib3dsFile* file = model_filename ? readModelFile(model_filename) : nullptr;
    if (!file) {
        std::printf("Error: Loading %s failed.\n", model_filename ? model_filename : "");
        std::fflush(stdout);
        std::exit(1);
    }
    lib3ds_file_eval(file, 0);
    return file;
}

// Puts a newly loaded model in place of the old one, which is released.
void replaceModel(Lib3dsFile*& current, Lib3dsFile* loaded) {
    Lib3dsFile* previous = current;
    current = loaded;
    if (previous && previous != loaded)
        lib3ds_file_free(previous);
}

} // namespace

void ScenarioObject::initialize3dsModel(char* model_filename) {
    Lib3dsFile* loaded = loadModel(model_filename);
    std::lock_guard<std::mutex> locker(modelMutex);
    replaceModel(lib3dsFile, loaded);

    Lib3dsVector bmin, bmax;
    lib3ds_file_bounding_box_of_nodes(lib3dsFile, LIB3DS_TRUE, LIB3DS_FALSE, LIB3DS_FALSE, bmin,
                                      bmax);
    // A model without mesh nodes has no extent: the box stays as it was.
    for (int i = 0; i < 3; ++i)
        if (bmin[i] > bmax[i])
            return;
    // In the scene's axes, turned as render3dsModel turns the model: (x, y, z) -> (-x, z, y).
    boundingBox[0][0] = -bmax[0];
    boundingBox[0][1] = -bmin[0];
    boundingBox[1][0] = bmin[2];
    boundingBox[1][1] = bmax[2];
    boundingBox[2][0] = bmin[1];
    boundingBox[2][1] = bmax[1];
}

void ScenarioObject::render3dsModel(char* model_filename) {
    Lib3dsFile* loaded = loadModel(model_filename);
    std::lock_guard<std::mutex> locker(modelMutex);
    replaceModel(lib3dsFile, loaded);

    // The model's z axis becomes the scene's vertical.
    glPushMatrix();
    glRotatef(-90, 1, 0, 0);
    glRotatef(180, 0, 0, 1);
    for (Lib3dsNode* node = lib3dsFile->nodes; node; node = node->next)
        renderNode(node);
    glPopMatrix();
}

void ScenarioObject::renderNode(Lib3dsNode* node) {
    if (!node || !lib3dsFile)
        return;
    for (Lib3dsNode* child = node->childs; child; child = child->next)
        renderNode(child);
    if (node->type != LIB3DS_OBJECT_NODE || std::strcmp(node->name, "$$$DUMMY") == 0)
        return;

    Lib3dsMesh* mesh = lib3ds_file_mesh_by_name(lib3dsFile, node->data.object.morph);
    if (!mesh)
        mesh = lib3ds_file_mesh_by_name(lib3dsFile, node->name);
    if (!mesh || mesh->faces == 0)
        return;

    // Three vertex normals per face, honouring the mesh's smoothing groups.
    std::vector<float> normal_storage(size_t(mesh->faces) * 9);
    Lib3dsVector* normals = reinterpret_cast<Lib3dsVector*>(normal_storage.data());
    lib3ds_mesh_calculate_normals(mesh, normals);

    for (Lib3dsDword face = 0; face < mesh->faces; ++face) {
        glBegin(GL_TRIANGLES);
        for (int corner = 0; corner < 3; ++corner) {
            glNormal3fv(normals[face * 3 + corner]);
            glVertex3fv(mesh->pointL[mesh->faceL[face].points[corner]].pos);
        }
        glEnd();
    }
}
