// Fuzz target: 3DS model files, checked and read by lib3ds from memory, evaluated, and measured
// as the model operations measure them.
#include <lib3ds/file.h>

#include "fuzzsupport.h"
#include "modelfile.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzzsupport::setUp(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    bool lib3dsFailed = false;
    Lib3dsFile* file = modelfile::read(fuzzsupport::bytes(data, size), &lib3dsFailed);
    // A read lib3ds fails half-way leaves its chunk nesting deeper; a few of them overflow it.
    if (lib3dsFailed) {
        fuzzsupport::fail("fuzz_model", "the check passed a file lib3ds could not read whole");
    }
    if (file) {
        lib3ds_file_eval(file, 0);
        Lib3dsVector bmin, bmax;
        modelfile::nodeBox(file, bmin, bmax);
        lib3ds_file_free(file);
    }
    return 0;
}
