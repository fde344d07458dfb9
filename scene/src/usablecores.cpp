// usableCores: the process's affinity mask, counted.
#include "usablecores.h"

#include <QThread>
#include <algorithm>

#ifdef __linux__
#include <sched.h>
#endif

int usableCores() {
    const int machine = std::max(1, QThread::idealThreadCount());
#ifdef __linux__
    cpu_set_t set;
    CPU_ZERO(&set);
    // Pid 0 means the calling thread; 2 processors in its mask on a machine of 8 give 2.
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return std::max(1, std::min(machine, CPU_COUNT(&set)));
#endif
    // Linux also gets here when the call fails.
    return machine;
}
