#include "probeout.h"

#include <algorithm>
#include <new>

namespace {

std::vector<FmProbeRecord> g_records;
FmProbeWriter g_writer = nullptr;

int write_memory(int probe, int64_t n, const double* values, int64_t* position, double ts, double carrier, int kind) {
    if (probe < 0) return 1;
    // A value probe writes its one value at the start again and again.
    if (*position == 0 && n == 1 && static_cast<size_t>(probe) < g_records.size()) {
        FmProbeRecord& r = g_records[static_cast<size_t>(probe)];
        if (r.values.size() == 1) {
            r.values[0] = values[0];
            r.ts = ts;
            r.carrier = carrier;
            r.kind = kind;
            ++r.writes;
            *position = 1;
            return 0;
        }
    }
    try {
        if (static_cast<size_t>(probe) >= g_records.size()) g_records.resize(static_cast<size_t>(probe) + 1);
        FmProbeRecord& r = g_records[static_cast<size_t>(probe)];
        const int64_t p = std::min<int64_t>(*position, static_cast<int64_t>(r.values.size()));
        r.values.resize(static_cast<size_t>(p + n));
        std::copy(values, values + n, r.values.begin() + p);
        r.ts = ts;
        r.carrier = carrier;
        r.kind = kind;
        ++r.writes;
        *position = p + n;
    } catch (const std::bad_alloc&) { return 1; }
    return 0;
}

}  // namespace

int fm_write_probe(int probe, int64_t n, const double* values, int64_t* position, double ts, double carrier, int kind) {
    if (n == 0) return 0;
    if (n < 0 || !position || *position < 0 || !values) return 1;
    return (g_writer ? g_writer : write_memory)(probe, n, values, position, ts, carrier, kind);
}

void fm_set_probe_writer(FmProbeWriter writer) { g_writer = writer; }

const FmProbeRecord* fm_probe_record(int probe) {
    if (probe < 0 || static_cast<size_t>(probe) >= g_records.size() || g_records[probe].writes == 0) return nullptr;
    return &g_records[static_cast<size_t>(probe)];
}

void fm_clear_probe_records() { g_records.clear(); }
