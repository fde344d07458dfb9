// Fuzz target: height-map (USGS ASCII DEM) files loaded, queried and drawn into a display
// list in a real OpenGL context.
#include <GL/gl.h>

#include "fuzzsupport.h"
#include "terrain.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzzsupport::setUp(argc, argv, true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::InStage here;
    fuzzsupport::currentContext();
    fuzzsupport::writeFile("terrain.dem", fuzzsupport::bytes(data, size));
    {
        Terrain terrain;
        terrain.load("terrain.dem");
        terrain.draw(1);
        // A second load replaces the first grid; the next draw rebuilds the list from it.
        terrain.load("terrain.dem");
        terrain.draw(1);
        terrain.draw(2);
        for (float x : {-40.0f, 0.0f, 15.0f, 45.0f, 1e6f})
            for (float z : {-40.0f, 0.0f, 15.0f, 45.0f, 1e6f})
                (void)terrain.elev(x, z);
        float normal[3];
        for (int i : {-1, 0, 1, 2, 1000})
            for (int j : {-1, 0, 1, 2, 1000})
                terrain.normalVec(i, j, normal);
        (void)terrain.getCenterX();
        (void)terrain.getCenterZ();
    }
    // The terrain keeps its lists for the life of the context; this harness's context holds
    // nothing else, so its low list names are freed for the next input.
    glDeleteLists(1, 64);
    return 0;
}
