#pragma once
// What a benchmark prints of the machine beside its figures: the core it is pinned to and the
// load.
#include <sched.h>

#include <cstdlib>
#include <string>

inline std::string bench_pinning() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0 || CPU_COUNT(&set) != 1) return "not pinned";
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &set)) return "pinned to core " + std::to_string(c);
    return "not pinned";
}

// The one-minute load average.
inline double bench_load() {
    double load[1] = {0};
    return getloadavg(load, 1) == 1 ? load[0] : 0;
}
