// 3DS model files read from memory: the check of their chunks and the reader lib3ds reads from.
#ifndef MODELFILE_H
#define MODELFILE_H

#include <QByteArray>
#include <cstddef>
#include <lib3ds/io.h>
#include <lib3ds/node.h>
#include <lib3ds/types.h>

namespace modelfile {

// Walks all the chunks of a 3DS file, meshes, materials and keyframer, the way lib3ds reads
// them. While reading, lib3ds computes each face's normal from the points its indices name and
// marks the faces its material groups name, checking neither index; a file whose indices lie
// outside would make it read and write outside its arrays. A later array of a mesh replaces
// the one before, and the normals come from the last points, so the faces are checked against
// the points as lib3ds holds them at the mesh's end, and every array's count against its
// chunk's length. False for such a file; for one with
// a chunk shorter than its own header (at which lib3ds would step in place for ever) or
// reaching past its parent or the file; for a track whose keys do not fit its chunk; and for
// keyframer nodes whose parent links come back to a node. Data that does not start like a
// 3DS file passes: lib3ds reports its failure itself.
//
// lib3ds puts every key of a track, every keyframer node, every named object and every
// material into a linked list by walking it from its start, which takes time quadratic in the
// list's length; a file is refused when any such list would be longer than maxListLength, so
// that the time lib3ds takes stays linear in the file's size (at most maxListLength steps for
// each entry, and every entry takes bytes of its own).
const int maxListLength = 4096;
bool chunksValid(const QByteArray& data);

// The bytes of a model file as lib3ds reads them through a Lib3dsIo; a read past the end
// yields zeros.
struct MemoryIo {
    const QByteArray* data;
    long position;

    static Lib3dsBool error(void*);
    static long seek(void* self, long offset, Lib3dsIoSeek origin);
    static long tell(void* self);
    static size_t read(void* self, void* buffer, size_t size);
    static size_t write(void*, const void*, size_t);
};

// Checks the bytes and has lib3ds read them; null when they do not start like a 3DS file, the
// check refuses them, lib3ds fails (then *lib3dsFailed is set: the check let through what
// lib3ds could not read whole), or a face of the model read names a point its mesh does not
// have. A model without keyframer nodes gets one node per mesh. The caller owns the file.
Lib3dsFile* read(const QByteArray& data, bool* lib3dsFailed = nullptr);

// Gives every mesh an object node of its name, placed by its tracks where the mesh's own
// matrix puts it, as exporters that write meshes only leave the model without nodes.
void addMeshNodes(Lib3dsFile* file);

// The box around the points of the meshes the object nodes place, as evaluated last; false
// when no node places a point.
bool nodeBox(const Lib3dsFile* file, Lib3dsVector bmin, Lib3dsVector bmax);

} // namespace modelfile

#endif
