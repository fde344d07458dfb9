// 3DS model files read from memory: the check of their chunks and the reader lib3ds reads from.
#include "modelfile.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>
#include <lib3ds/chunk.h>
#include <lib3ds/file.h>
#include <lib3ds/mesh.h>

namespace modelfile {

namespace {

// Numbers are little-endian. A chunk starts with its id (a word) and its length in bytes,
// header included (two words, low first).
const int WORD = 2;
const int CHUNK_HEADER = 6;
// A face: three point indices and a flags word.
const int FACE_CORNERS = 3;
const int FACE_SIZE = 8;
// Names end with a NUL within this many bytes.
const int NAME_CAPACITY = 64;

// The chunk walk of chunksValid over one file's bytes.
class ChunkWalk {
  public:
    explicit ChunkWalk(const QByteArray& data) : data(data) {}

    bool valid() const {
        Chunk root;
        if (!chunkAt(0, root))
            return true; // nothing lib3ds would read a mesh from; it reports the failure
        if (root.id == LIB3DS_MDATA)
            return meshDataValid(root);
        if (root.id != LIB3DS_M3DMAGIC && root.id != LIB3DS_MLIBMAGIC && root.id != LIB3DS_CMAGIC)
            return true;
        return eachChild(root, root.start + CHUNK_HEADER, [this](const Chunk& child) {
            return child.id != LIB3DS_MDATA || meshDataValid(child);
        });
    }

  private:
    struct Chunk {
        quint16 id = 0;
        qint64 start = 0, end = 0;
    };

    bool word(qint64 at, quint16& value) const {
        if (at < 0 || at + WORD > data.size())
            return false;
        value = quint16(quint8(data[int(at)]) | quint8(data[int(at + 1)]) << 8);
        return true;
    }
    bool chunkAt(qint64 at, Chunk& chunk) const {
        quint16 low = 0, high = 0;
        if (!word(at, chunk.id) || !word(at + WORD, low) || !word(at + 2 * WORD, high))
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
            if (child.end - child.start < CHUNK_HEADER)
                return false;
            if (!visit(child))
                return false;
            at = child.end;
        }
        return true;
    }
    // The end of a NUL-terminated name of at most 63 characters, or -1.
    qint64 afterName(qint64 at) const {
        for (qint64 i = at; i < at + NAME_CAPACITY && i < data.size(); ++i)
            if (data[int(i)] == '\0')
                return i + 1;
        return -1;
    }

    bool meshDataValid(const Chunk& mdata) const {
        return eachChild(mdata, mdata.start + CHUNK_HEADER, [this](const Chunk& object) {
            if (object.id != LIB3DS_NAMED_OBJECT)
                return true;
            const qint64 body = afterName(object.start + CHUNK_HEADER);
            if (body < 0)
                return false;
            return eachChild(object, body, [this](const Chunk& mesh) {
                return mesh.id != LIB3DS_N_TRI_OBJECT || meshValid(mesh);
            });
        });
    }

    bool meshValid(const Chunk& mesh) const {
        quint16 points = 0;
        return eachChild(mesh, mesh.start + CHUNK_HEADER, [this, &points](const Chunk& part) {
            if (part.id == LIB3DS_POINT_ARRAY)
                return word(part.start + CHUNK_HEADER, points);
            if (part.id == LIB3DS_FACE_ARRAY)
                return facesValid(part, points);
            return true;
        });
    }

    bool facesValid(const Chunk& faceArray, quint16 points) const {
        quint16 faces = 0;
        if (!word(faceArray.start + CHUNK_HEADER, faces))
            return false;
        const qint64 first = faceArray.start + CHUNK_HEADER + WORD;
        for (qint64 face = 0; face < faces; ++face)
            for (int corner = 0; corner < FACE_CORNERS; ++corner) {
                quint16 index = 0;
                if (!word(first + face * FACE_SIZE + corner * WORD, index) || index >= points)
                    return false;
            }
        // The material groups follow the faces.
        const qint64 groups = first + qint64(faces) * FACE_SIZE;
        return eachChild(faceArray, groups, [this, faces](const Chunk& group) {
            if (group.id != LIB3DS_MSH_MAT_GROUP)
                return true;
            const qint64 count_at = afterName(group.start + CHUNK_HEADER);
            quint16 count = 0;
            if (count_at < 0 || !word(count_at, count))
                return false;
            for (qint64 i = 0; i < count; ++i) {
                quint16 index = 0;
                if (!word(count_at + WORD + i * WORD, index) || index >= faces)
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

} // namespace

bool chunksValid(const QByteArray& data) {
    return ChunkWalk(data).valid();
}

Lib3dsBool MemoryIo::error(void*) {
    return LIB3DS_FALSE;
}

long MemoryIo::seek(void* self, long offset, Lib3dsIoSeek origin) {
    auto* io = static_cast<MemoryIo*>(self);
    const long base = origin == LIB3DS_SEEK_SET   ? 0
                      : origin == LIB3DS_SEEK_CUR ? io->position
                                                  : long(io->data->size());
    if (base + offset < 0)
        return -1;
    io->position = base + offset;
    return 0;
}

long MemoryIo::tell(void* self) {
    return static_cast<MemoryIo*>(self)->position;
}

size_t MemoryIo::read(void* self, void* buffer, size_t size) {
    auto* io = static_cast<MemoryIo*>(self);
    const long available = std::max(0L, long(io->data->size()) - io->position);
    const size_t count = std::min(size, size_t(available));
    if (count > 0)
        std::memcpy(buffer, io->data->constData() + io->position, count);
    std::memset(static_cast<char*>(buffer) + count, 0, size - count);
    io->position += long(count);
    return count;
}

size_t MemoryIo::write(void*, const void*, size_t) {
    return 0;
}

Lib3dsFile* read(const QByteArray& data) {
    if (!chunksValid(data))
        return nullptr;
    MemoryIo memory{&data, 0};
    Lib3dsIo* io = lib3ds_io_new(&memory, MemoryIo::error, MemoryIo::seek, MemoryIo::tell,
                                 MemoryIo::read, MemoryIo::write);
    if (!io)
        return nullptr;
    Lib3dsFile* file = lib3ds_file_new();
    // A file that failed half-way is not freed: its lists may be partly built. It is kept
    // for the life of the process instead (a failure to load usually ends the process).
    if (file && !lib3ds_file_read(file, io)) {
        static std::mutex keptMutex;
        static std::vector<Lib3dsFile*>* kept = new std::vector<Lib3dsFile*>;
        std::lock_guard<std::mutex> locker(keptMutex);
        kept->push_back(file);
        file = nullptr;
    }
    lib3ds_io_free(io);
    if (file && !faceIndicesValid(file)) {
        lib3ds_file_free(file);
        file = nullptr;
    }
    return file;
}

} // namespace modelfile
