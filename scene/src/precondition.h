// Internal precondition checks that stop the process with a diagnostic.
#ifndef PRECONDITION_H
#define PRECONDITION_H

[[noreturn]] void scenePreconditionFailed(const char* module, const char* operation,
                                          const char* condition);

// Tests an internal precondition; no input can reach a failure, so it ends the process.
#define SCENE_REQUIRE(module, operation, condition)                                                \
    do {                                                                                           \
        if (!(condition))                                                                          \
            scenePreconditionFailed(module, operation, #condition);                                \
    } while (0)

#endif
