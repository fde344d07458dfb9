// Fuzz target: height-map (USGS ASCII DEM) files loaded and queried.
#include <QFile>

#include "fuzzsupport.h"
#include "terrain.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::setUp();
    fuzzsupport::silenceDebugOutput();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::writeFile("terrain.dem", fuzzsupport::bytes(data, size));
    Terrain terrain;
    terrain.load("terrain.dem");
    // A second load replaces the first grid.
    terrain.load("terrain.dem");
    for (float x : {-40.0f, 0.0f, 15.0f, 45.0f, 1e6f})
        for (float z : {-40.0f, 0.0f, 15.0f, 45.0f, 1e6f})
            (void)terrain.elev(x, z);
    (void)terrain.getCenterX();
    (void)terrain.getCenterZ();
    return 0;
}
