// usableCores: how many processors this process may run on.
#ifndef USABLECORES_H
#define USABLECORES_H

// The processors of the process's affinity mask where the system has one (a run pinned with
// taskset or confined by its cgroup's cpuset sees only its own), else the machine's; at least 1.
int usableCores();

#endif
