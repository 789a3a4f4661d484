#pragma once
// The machine's load, printed beside a benchmark's figures: on a shared machine a figure means
// little without it. The one-minute load average, and the machine's cores (pinned or not).
#include <unistd.h>

#include <cstdio>
#include <string>

inline double bench_load_average() {
    double load = -1;
    if (std::FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf", &load) != 1) load = -1;
        std::fclose(f);
    }
    return load;
}

// "load 7.4 on 15 cores", or "load unknown" where the system does not tell.
inline std::string bench_load() {
    const long cores = sysconf(_SC_NPROCESSORS_ONLN);
    const double load = bench_load_average();
    char text[64];
    if (load < 0)
        std::snprintf(text, sizeof text, "load unknown");
    else
        std::snprintf(text, sizeof text, "load %.1f on %ld cores", load, cores);
    return text;
}
