// Fuzz target: globe elevation files read through the real loading code.
#include "fuzzsupport.h"
#include "globeterrain.h"

namespace {
GlobeTerrain* globe = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::setUp();
    fuzzsupport::silenceDebugOutput();
    globe = new GlobeTerrain;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::writeFile("../../data/globe/elevation_map/g10g", fuzzsupport::bytes(data, size));
    globe->load();
    return 0;
}
