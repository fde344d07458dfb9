// Reporting of a failed internal precondition.
#include "precondition.h"

#include <cstdio>
#include <cstdlib>

void scenePreconditionFailed(const char* module, const char* operation, const char* condition) {
    std::fprintf(stderr, "%s: %s: precondition failed: %s\n", module, operation, condition);
    // Flushed before the abort, which need not flush open streams, so that the message is not
    // lost.
    std::fflush(stderr);
    std::abort();
}
