// 3DS model files read from memory: the check of their chunks and the reader lib3ds reads from.
#include "modelfile.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <lib3ds/chunk.h>
#include <lib3ds/file.h>
#include <lib3ds/matrix.h>
#include <lib3ds/mesh.h>
#include <lib3ds/node.h>
#include <lib3ds/tracks.h>
#include <lib3ds/vector.h>
#include <limits>
#include <map>
#include <utility>
#include <vector>

namespace modelfile {

namespace {

// Numbers are little-endian. A chunk starts with its id (a word) and its length in bytes,
// header included (two words, low first).
const int WORD = 2;
const int CHUNK_HEADER = 6;
// A face: three point indices and a flags word.
const int FACE_CORNERS = 3;
const int FACE_SIZE = 8;
// Names end with a NUL within this many bytes: lib3ds's buffers, and the shorter ones it
// reads a keyframer's own name and a morph key's name into.
const int NAME_CAPACITY = 64;
const int KEYFRAMER_NAME_CAPACITY = 13;
const int MORPH_NAME_CAPACITY = 11;
// A box map names six materials.
const int BOX_MAP_NAMES = 6;

// The chunk walk of chunksValid over one file's bytes.
class ChunkWalk {
  public:
    explicit ChunkWalk(const QByteArray& data) : data(data) {}

    bool valid() {
        Chunk root;
        if (!rootId(root.id))
            return true; // nothing lib3ds would read a mesh from; it reports the failure
        // Past the end lib3ds reads zeros: a cut header would read as an empty model.
        if (!chunkAt(0, root) || root.end - root.start < CHUNK_HEADER || root.end > data.size())
            return false;
        return chunkValid(root);
    }

    // Whether the data starts with the first chunk of a 3DS file, whose id it gives.
    bool rootId(quint16& id) const {
        return word(0, id) && (id == LIB3DS_MDATA || id == LIB3DS_M3DMAGIC ||
                               id == LIB3DS_MLIBMAGIC || id == LIB3DS_CMAGIC);
    }

  private:
    struct Chunk {
        quint16 id = 0;
        qint64 start = 0, end = 0;
    };
    // A keyframer node: its id and its parent's id, as lib3ds gives them.
    struct Node {
        quint16 id, parent;
    };

    bool word(qint64 at, quint16& value) const {
        if (at < 0 || at + WORD > data.size())
            return false;
        value = quint16(quint8(data[int(at)]) | quint8(data[int(at + 1)]) << 8);
        return true;
    }
    bool dword(qint64 at, quint32& value) const {
        quint16 low = 0, high = 0;
        if (!word(at, low) || !word(at + WORD, high))
            return false;
        value = quint32(high) << 16 | low;
        return true;
    }
    bool chunkAt(qint64 at, Chunk& chunk) const {
        quint32 length = 0;
        if (!word(at, chunk.id) || !dword(at + WORD, length))
            return false;
        chunk.start = at;
        chunk.end = at + length;
        return true;
    }
    // The children from position at to the parent's end, as lib3ds steps through them: by
    // each child's own length, until a child of id 0. A child shorter than its own header is
    // refused (at length 0 lib3ds would step in place for ever), and so is one that reaches
    // past its parent.
    template <typename Visit> bool eachChild(const Chunk& parent, qint64 at, Visit visit) {
        while (at < parent.end) {
            Chunk child;
            if (!chunkAt(at, child))
                return false;
            if (child.id == 0)
                return true;
            if (child.end - child.start < CHUNK_HEADER || child.end > parent.end)
                return false;
            if (!visit(child))
                return false;
            at = child.end;
        }
        return at == parent.end;
    }
    bool childrenValid(const Chunk& parent, qint64 at) {
        if (at > parent.end)
            return false; // the fixed fields before the children do not fit
        return eachChild(parent, at, [this](const Chunk& child) { return chunkValid(child); });
    }
    // The end of a NUL-terminated name that fits capacity bytes, or -1.
    qint64 afterName(qint64 at, int capacity = NAME_CAPACITY) const {
        for (qint64 i = at; i < at + capacity && i < data.size(); ++i)
            if (data[int(i)] == '\0')
                return i + 1;
        return -1;
    }

    // Every chunk lib3ds reads as a list of further chunks is walked, after the fixed fields
    // lib3ds reads first; others are only kept inside their parent.
    bool chunkValid(const Chunk& chunk) {
        const qint64 body = chunk.start + CHUNK_HEADER;
        switch (chunk.id) {
        case LIB3DS_M3DMAGIC:
        case LIB3DS_MLIBMAGIC:
        case LIB3DS_CMAGIC:
        case LIB3DS_MDATA:
        case LIB3DS_AMBIENT_LIGHT:
        case LIB3DS_SOLID_BGND:
        case LIB3DS_DEFAULT_VIEW:
        case LIB3DS_MAT_AMBIENT:
        case LIB3DS_MAT_DIFFUSE:
        case LIB3DS_MAT_SPECULAR:
        case LIB3DS_MAT_SHININESS:
        case LIB3DS_MAT_SHIN2PCT:
        case LIB3DS_MAT_TRANSPARENCY:
        case LIB3DS_MAT_XPFALL:
        case LIB3DS_MAT_REFBLUR:
        case LIB3DS_MAT_SELF_ILPCT:
        case LIB3DS_MAT_TEXMAP:
        case LIB3DS_MAT_TEXMASK:
        case LIB3DS_MAT_TEX2MAP:
        case LIB3DS_MAT_TEX2MASK:
        case LIB3DS_MAT_OPACMAP:
        case LIB3DS_MAT_OPACMASK:
        case LIB3DS_MAT_BUMPMAP:
        case LIB3DS_MAT_BUMPMASK:
        case LIB3DS_MAT_SPECMAP:
        case LIB3DS_MAT_SPECMASK:
        case LIB3DS_MAT_SHINMAP:
        case LIB3DS_MAT_SHINMASK:
        case LIB3DS_MAT_SELFIMAP:
        case LIB3DS_MAT_SELFIMASK:
        case LIB3DS_MAT_REFLMAP:
        case LIB3DS_MAT_REFLMASK:
            return childrenValid(chunk, body);
        case LIB3DS_V_GRADIENT:
            return childrenValid(chunk, body + 4); // the middle colour's position
        case LIB3DS_FOG:
        case LIB3DS_LAYER_FOG:
        case LIB3DS_DISTANCE_CUE:
            return childrenValid(chunk, body + 16); // four numbers
        case LIB3DS_VIEWPORT_LAYOUT:
            return childrenValid(chunk, body + 7 * WORD);
        case LIB3DS_N_DIRECT_LIGHT:
            return childrenValid(chunk, body + 12); // the position
        case LIB3DS_DL_SPOTLIGHT:
            return childrenValid(chunk, body + 20); // the target, hot spot and fall-off
        case LIB3DS_N_CAMERA:
            return childrenValid(chunk, body + 32); // position, target, roll, field of view
        case LIB3DS_MAT_ENTRY:
            return ++materials <= modelfile::maxListLength && childrenValid(chunk, body);
        case LIB3DS_NAMED_OBJECT: {
            if (++objects > modelfile::maxListLength)
                return false;
            const qint64 after = afterName(body);
            return after >= 0 && childrenValid(chunk, after);
        }
        case LIB3DS_N_TRI_OBJECT:
            return meshValid(chunk);
        case LIB3DS_KFDATA:
            return keyframerValid(chunk);
        case LIB3DS_POS_TRACK_TAG:
        case LIB3DS_SCL_TRACK_TAG:
        case LIB3DS_COL_TRACK_TAG:
            return trackValid(chunk, 12);
        case LIB3DS_ROT_TRACK_TAG:
            return trackValid(chunk, 16);
        case LIB3DS_FOV_TRACK_TAG:
        case LIB3DS_ROLL_TRACK_TAG:
        case LIB3DS_HOT_TRACK_TAG:
        case LIB3DS_FALL_TRACK_TAG:
            return trackValid(chunk, 4);
        case LIB3DS_HIDE_TRACK_TAG:
            return trackValid(chunk, 0);
        case LIB3DS_MORPH_TRACK_TAG:
            return trackValid(chunk, -1);
        // Names that lib3ds reads into a fixed buffer: one without its end inside fails the
        // reading half-way. What lib3ds was reading is then left unlinked, and lib3ds keeps
        // the nesting of the chunks it had entered, which overflows after a few such reads.
        case LIB3DS_INSTANCE_NAME:
        case LIB3DS_MAT_NAME:
        case LIB3DS_MAT_MAPNAME:
        case LIB3DS_BIT_MAP:
        case LIB3DS_VIEW_CAMERA:
        case LIB3DS_DL_SPOT_PROJECTOR:
            return afterName(body) >= 0;
        case LIB3DS_KFHDR: // a revision word first
            return afterName(body + WORD, KEYFRAMER_NAME_CAPACITY) >= 0;
        default:
            return true;
        }
    }

    // A mesh as lib3ds holds it once read: each array of points, point flags, texture
    // coordinates or faces replaces the one before, and at the mesh's end lib3ds computes
    // every face's normal from the last points. So each array must hold the entries its count
    // announces, each face array name only points read before it and the last face array
    // only the last array's points.
    bool meshValid(const Chunk& mesh) {
        const qint64 body = mesh.start + CHUNK_HEADER;
        if (!childrenValid(mesh, body))
            return false;
        quint16 points = 0;
        Chunk lastFaces;
        bool faces = false;
        const bool parts = eachChild(mesh, body, [&](const Chunk& part) {
            switch (part.id) {
            case LIB3DS_POINT_ARRAY:
                return arrayFits(part, 3 * 4, &points);
            case LIB3DS_POINT_FLAG_ARRAY:
                return arrayFits(part, WORD, nullptr);
            case LIB3DS_TEX_VERTS:
                return arrayFits(part, 2 * 4, nullptr);
            case LIB3DS_FACE_ARRAY:
                lastFaces = part;
                faces = true;
                return facesValid(part, points);
            default:
                return true;
            }
        });
        return parts && (!faces || faceIndicesBelow(lastFaces, points));
    }

    // An array of a count and that many entries of entrySize bytes, all inside its chunk.
    bool arrayFits(const Chunk& array, int entrySize, quint16* count) const {
        quint16 entries = 0;
        const qint64 first = array.start + CHUNK_HEADER + WORD;
        if (first > array.end || !word(array.start + CHUNK_HEADER, entries))
            return false;
        if (count)
            *count = entries;
        return first + qint64(entries) * entrySize <= array.end;
    }

    // Every corner of every face of the array names one of points.
    bool faceIndicesBelow(const Chunk& faceArray, quint16 points) const {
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
        return true;
    }

    bool facesValid(const Chunk& faceArray, quint16 points) {
        quint16 faces = 0;
        if (!word(faceArray.start + CHUNK_HEADER, faces) || !faceIndicesBelow(faceArray, points))
            return false;
        // The material groups and the smoothing groups follow the faces.
        const qint64 first = faceArray.start + CHUNK_HEADER + WORD;
        const qint64 groups = first + qint64(faces) * FACE_SIZE;
        if (groups > faceArray.end)
            return false;
        return eachChild(faceArray, groups, [this, faces](const Chunk& group) {
            if (group.id == LIB3DS_SMOOTH_GROUP)
                return group.start + CHUNK_HEADER + qint64(faces) * 4 <= group.end;
            if (group.id == LIB3DS_MSH_BOXMAP) {
                qint64 at = group.start + CHUNK_HEADER;
                for (int name = 0; name < BOX_MAP_NAMES && at >= 0; ++name)
                    at = afterName(at);
                return at >= 0;
            }
            if (group.id != LIB3DS_MSH_MAT_GROUP)
                return true;
            const qint64 count_at = afterName(group.start + CHUNK_HEADER);
            quint16 count = 0;
            if (count_at < 0 || !word(count_at, count))
                return false;
            if (count_at + WORD + qint64(count) * WORD > group.end)
                return false;
            for (qint64 i = 0; i < count; ++i) {
                quint16 index = 0;
                if (!word(count_at + WORD + i * WORD, index) || index >= faces)
                    return false;
            }
            return true;
        });
    }

    // A track: flags, two unused words, the number of keys, then the keys, each a frame
    // number, a flags word, one number for each flag among the first five, and a value of
    // valueSize bytes (-1: a name). Every key must lie inside the chunk, so that no count
    // makes lib3ds allocate or read more keys than the chunk holds.
    bool trackValid(const Chunk& track, int valueSize) const {
        const qint64 count_at = track.start + CHUNK_HEADER + WORD + 2 * 2 * WORD;
        quint32 count = 0;
        if (count_at + 2 * WORD > track.end || !dword(count_at, count))
            return false;
        const qint64 keys = qint32(count); // lib3ds reads it signed
        if (keys > modelfile::maxListLength)
            return false;
        qint64 at = count_at + 2 * WORD;
        for (qint64 key = 0; key < keys; ++key) {
            quint16 flags = 0;
            if (at + 3 * WORD > track.end || !word(at + 2 * WORD, flags))
                return false;
            at += 3 * WORD;
            for (int bit = 0; bit < 5; ++bit)
                if (flags & (1 << bit))
                    at += 4;
            if (valueSize >= 0) {
                at += valueSize;
            } else {
                at = at < track.end ? afterName(at, MORPH_NAME_CAPACITY) : -1;
                if (at < 0)
                    return false;
            }
            if (at > track.end)
                return false;
        }
        return true;
    }

    // The keyframer: its chunks, and the parent links of its nodes. lib3ds numbers the nodes
    // in order unless a node gives its own id, and takes parent 0 for a node without a header.
    // Links that come back to a node would make lib3ds place it under itself without end.
    bool keyframerValid(const Chunk& keyframer) {
        std::vector<Node> nodes;
        const bool chunks =
            eachChild(keyframer, keyframer.start + CHUNK_HEADER, [&](const Chunk& child) {
                if (!chunkValid(child))
                    return false;
                if (child.id < LIB3DS_AMBIENT_NODE_TAG || child.id > LIB3DS_SPOTLIGHT_NODE_TAG)
                    return true;
                Node node{quint16(nodes.size()), 0};
                const bool parts =
                    eachChild(child, child.start + CHUNK_HEADER, [&](const Chunk& part) {
                        if (part.id == LIB3DS_NODE_ID)
                            return word(part.start + CHUNK_HEADER, node.id) &&
                                   part.start + CHUNK_HEADER + WORD <= part.end;
                        if (part.id == LIB3DS_NODE_HDR) {
                            const qint64 after = afterName(part.start + CHUNK_HEADER);
                            return after >= 0 && after + 3 * WORD <= part.end &&
                                   word(after + 2 * WORD, node.parent);
                        }
                        return chunkValid(part);
                    });
                nodes.push_back(node);
                return parts && nodes.size() <= size_t(modelfile::maxListLength);
            });
        return chunks && linksEndAtTheTop(nodes);
    }

    // No chain of parent links returns to a node: walked from every node over every node that
    // has the parent's id, no chain grows longer than the number of nodes.
    static bool linksEndAtTheTop(const std::vector<Node>& nodes) {
        std::multimap<quint16, size_t> byId;
        for (size_t i = 0; i < nodes.size(); ++i)
            byId.emplace(nodes[i].id, i);
        // 0 not yet reached, 1 on the current chain, 2 known to end at the top.
        std::vector<char> state(nodes.size(), 0);
        std::vector<std::pair<size_t, std::vector<size_t>>> chain;
        auto parents = [&](size_t node) {
            std::vector<size_t> found;
            if (nodes[node].parent != LIB3DS_NO_PARENT) {
                const auto range = byId.equal_range(nodes[node].parent);
                for (auto it = range.first; it != range.second; ++it)
                    found.push_back(it->second);
            }
            return found;
        };
        for (size_t start = 0; start < nodes.size(); ++start) {
            if (state[start] != 0)
                continue;
            state[start] = 1;
            chain.emplace_back(start, parents(start));
            while (!chain.empty()) {
                if (chain.size() > nodes.size())
                    return false;
                std::vector<size_t>& next = chain.back().second;
                if (next.empty()) {
                    state[chain.back().first] = 2;
                    chain.pop_back();
                    continue;
                }
                const size_t parent = next.back();
                next.pop_back();
                if (state[parent] == 1)
                    return false;
                if (state[parent] == 0) {
                    state[parent] = 1;
                    chain.emplace_back(parent, parents(parent));
                }
            }
        }
        return true;
    }

    const QByteArray& data;
    // Materials and named objects met so far in the whole file.
    int materials = 0, objects = 0;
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

// lib3ds places an object node by its tracks: translation, then rotation, then scale. A
// node with one key of each that undoes nothing puts its mesh's points where the mesh's own
// matrix says they are, as an exporter's node would.
void placeAtMeshMatrix(Lib3dsNode* node, const Lib3dsMesh* mesh) {
    const Lib3dsMatrix& m = mesh->matrix;
    Lib3dsVector scale;
    float rotation[3][3]; // [column][row]
    for (int column = 0; column < 3; ++column) {
        const float length = std::sqrt(m[column][0] * m[column][0] + m[column][1] * m[column][1] +
                                       m[column][2] * m[column][2]);
        scale[column] = length > 0 ? length : 1;
        for (int row = 0; row < 3; ++row)
            rotation[column][row] = length > 0 ? m[column][row] / length : (row == column);
    }
    // A mirroring matrix: its mirror goes into the scale.
    const float det =
        rotation[0][0] * (rotation[1][1] * rotation[2][2] - rotation[2][1] * rotation[1][2]) -
        rotation[1][0] * (rotation[0][1] * rotation[2][2] - rotation[2][1] * rotation[0][2]) +
        rotation[2][0] * (rotation[0][1] * rotation[1][2] - rotation[1][1] * rotation[0][2]);
    if (det < 0) {
        scale[0] = -scale[0];
        for (int row = 0; row < 3; ++row)
            rotation[0][row] = -rotation[0][row];
    }
    // The rotation's quaternion (w, x, y, z), from the largest of its diagonal terms.
    const auto r = [&](int row, int column) { return double(rotation[column][row]); };
    double w, x, y, z;
    const double trace = r(0, 0) + r(1, 1) + r(2, 2);
    if (trace > 0) {
        const double s = 2 * std::sqrt(trace + 1);
        w = s / 4, x = (r(2, 1) - r(1, 2)) / s, y = (r(0, 2) - r(2, 0)) / s,
        z = (r(1, 0) - r(0, 1)) / s;
    } else if (r(0, 0) > r(1, 1) && r(0, 0) > r(2, 2)) {
        const double s = 2 * std::sqrt(1 + r(0, 0) - r(1, 1) - r(2, 2));
        w = (r(2, 1) - r(1, 2)) / s, x = s / 4, y = (r(0, 1) + r(1, 0)) / s,
        z = (r(0, 2) + r(2, 0)) / s;
    } else if (r(1, 1) > r(2, 2)) {
        const double s = 2 * std::sqrt(1 + r(1, 1) - r(0, 0) - r(2, 2));
        w = (r(0, 2) - r(2, 0)) / s, x = (r(0, 1) + r(1, 0)) / s, y = s / 4,
        z = (r(1, 2) + r(2, 1)) / s;
    } else {
        const double s = 2 * std::sqrt(1 + r(2, 2) - r(0, 0) - r(1, 1));
        w = (r(1, 0) - r(0, 1)) / s, x = (r(0, 2) + r(2, 0)) / s, y = (r(1, 2) + r(2, 1)) / s,
        z = s / 4;
    }
    const double sine = std::sqrt(x * x + y * y + z * z);

    Lib3dsObjectData& object = node->data.object;
    Lib3dsLin3Key* position = lib3ds_lin3_key_new();
    for (int axis = 0; axis < 3; ++axis)
        position->value[axis] = m[3][axis];
    lib3ds_lin3_track_insert(&object.pos_track, position);
    Lib3dsQuatKey* turn = lib3ds_quat_key_new();
    // lib3ds turns by the opposite of a key's angle.
    turn->angle = float(-2 * std::atan2(sine, w));
    turn->axis[0] = sine > 0 ? float(x / sine) : 0;
    turn->axis[1] = sine > 0 ? float(y / sine) : 0;
    turn->axis[2] = sine > 0 ? float(z / sine) : 1;
    lib3ds_quat_track_insert(&object.rot_track, turn);
    Lib3dsLin3Key* size = lib3ds_lin3_key_new();
    std::copy(scale, scale + 3, size->value);
    lib3ds_lin3_track_insert(&object.scl_track, size);
    lib3ds_lin3_track_setup(&object.pos_track);
    lib3ds_quat_track_setup(&object.rot_track);
    lib3ds_lin3_track_setup(&object.scl_track);
}

void boxOfNode(const Lib3dsFile* file, const Lib3dsNode* node, Lib3dsVector bmin,
               Lib3dsVector bmax) {
    if (node->type == LIB3DS_OBJECT_NODE) {
        Lib3dsFile* lookup = const_cast<Lib3dsFile*>(file);
        Lib3dsMesh* mesh = lib3ds_file_mesh_by_name(lookup, node->data.object.instance);
        if (!mesh)
            mesh = lib3ds_file_mesh_by_name(lookup, node->name);
        if (mesh) {
            // As lib3ds places a node's mesh: out of the mesh's own frame into the node's.
            Lib3dsMatrix inverse, placing;
            lib3ds_matrix_copy(inverse, mesh->matrix);
            lib3ds_matrix_inv(inverse);
            lib3ds_matrix_copy(placing, const_cast<Lib3dsMatrix&>(node->matrix));
            const Lib3dsVector& pivot = node->data.object.pivot;
            lib3ds_matrix_translate_xyz(placing, -pivot[0], -pivot[1], -pivot[2]);
            lib3ds_matrix_mult(placing, inverse);
            for (Lib3dsDword i = 0; i < mesh->points; ++i) {
                Lib3dsVector v;
                lib3ds_vector_transform(v, placing, mesh->pointL[i].pos);
                lib3ds_vector_min(bmin, v);
                lib3ds_vector_max(bmax, v);
            }
        }
    }
    for (const Lib3dsNode* child = node->childs; child; child = child->next)
        boxOfNode(file, child, bmin, bmax);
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

Lib3dsFile* read(const QByteArray& data, bool* lib3dsFailed) {
    if (lib3dsFailed)
        *lib3dsFailed = false;
    // lib3ds keeps its chunk nesting across reads, and a read that fails leaves it deeper:
    // enough failures in one process overflow it. Data that lib3ds would refuse at its first
    // chunk is refused here instead.
    quint16 root = 0;
    if (!ChunkWalk(data).rootId(root) || !chunksValid(data))
        return nullptr;
    MemoryIo memory{&data, 0};
    Lib3dsIo* io = lib3ds_io_new(&memory, MemoryIo::error, MemoryIo::seek, MemoryIo::tell,
                                 MemoryIo::read, MemoryIo::write);
    if (!io)
        return nullptr;
    Lib3dsFile* file = lib3ds_file_new();
    // lib3ds links a mesh, material or node into the file only once it is read whole, so a
    // file that failed half-way can be freed; the part it was reading is lost to lib3ds.
    if (file && !lib3ds_file_read(file, io)) {
        lib3ds_file_free(file);
        file = nullptr;
        if (lib3dsFailed)
            *lib3dsFailed = true;
    }
    lib3ds_io_free(io);
    if (file && !faceIndicesValid(file)) {
        lib3ds_file_free(file);
        file = nullptr;
    }
    if (file && !file->nodes)
        addMeshNodes(file);
    return file;
}

void addMeshNodes(Lib3dsFile* file) {
    for (const Lib3dsMesh* mesh = file->meshes; mesh; mesh = mesh->next) {
        Lib3dsNode* node = lib3ds_node_new_object();
        if (!node)
            return;
        std::memcpy(node->name, mesh->name, sizeof(node->name));
        node->name[sizeof(node->name) - 1] = '\0';
        // No id: lib3ds then looks for no children of the node as it inserts it.
        node->node_id = LIB3DS_NO_PARENT;
        node->parent_id = LIB3DS_NO_PARENT;
        placeAtMeshMatrix(node, mesh);
        lib3ds_file_insert_node(file, node);
    }
}

bool nodeBox(const Lib3dsFile* file, Lib3dsVector bmin, Lib3dsVector bmax) {
    for (int axis = 0; axis < 3; ++axis) {
        bmin[axis] = std::numeric_limits<float>::max();
        bmax[axis] = -std::numeric_limits<float>::max();
    }
    for (const Lib3dsNode* node = file->nodes; node; node = node->next)
        boxOfNode(file, node, bmin, bmax);
    return bmin[0] <= bmax[0] && bmin[1] <= bmax[1] && bmin[2] <= bmax[2];
}

} // namespace modelfile
