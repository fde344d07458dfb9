// Fuzz target: globe elevation files read through the real loading code from the tile's path
// two levels above the stage directory, then the normals and the mesh built from what was
// read, with the buffer past the complete rows poisoned so that a read there is reported.
#include <GL/gl.h>
#include <sanitizer/asan_interface.h>

#include "fuzzsupport.h"
#include "globeterrain.h"

namespace {

class FuzzGlobe : public GlobeTerrain {
  public:
    static const qint64 CAPACITY = qint64(MAX_ROWS) * NUM_COLS;
    void unpoison() { ASAN_UNPOISON_MEMORY_REGION(elevationData, CAPACITY * 2); }
    // Only complete rows may be used: a partial row is excluded from the counts. An odd final
    // byte is one more sample (read as 0), which can complete a row.
    void poisonAfter(qint64 bytes) {
        const qint64 rows = (bytes + 1) / 2 / NUM_COLS;
        const qint64 used = rows * NUM_COLS;
        if (used < CAPACITY)
            ASAN_POISON_MEMORY_REGION(elevationData + used, (CAPACITY - used) * 2);
    }
    void buildMesh() {
        glNewList(1, GL_COMPILE);
        compileMesh();
        glEndList();
        glDeleteLists(1, 1);
    }
};

FuzzGlobe* globe = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzzsupport::setUp(argc, argv, true);
    globe = new FuzzGlobe;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::InStage here;
    fuzzsupport::currentContext();
    fuzzsupport::writeFile("../../data/globe/elevation_map/g10g", fuzzsupport::bytes(data, size));
    globe->unpoison();
    globe->load();
    globe->poisonAfter(qint64(size));
    float normal[3];
    for (int x : {-1, 0, 1, 2, 3, 5999, 6000})
        for (int z : {-1, 0, 1, 2, 10798, 10799, 10800})
            globe->normalAt(x, z, normal);
    globe->buildMesh();
    globe->unpoison();
    return 0;
}
