#pragma once
// What the probes of a time-domain run write: one record per probe of the run's probe-name list
// (its number is the probe's place in that list), values as doubles (a complex sample is two),
// with the sampling time, carrier and sample kind of the probed wire.
//
// fm_write_probe stores n values at *position of the probe's record of the current point and
// advances *position past them. A position beyond the stored values is taken as their end; a
// write below it replaces what was there and drops everything behind the written values (a value
// probe that writes one value at position 0 each time keeps exactly its last value). n = 0 stores
// nothing and gives 0; a negative n or position, or no values, gives 1; 0 when stored.
//
// The writer is replaceable, so that the results store can take the records; without one the
// records are kept in memory, where fm_probe_record reads them.
#include <cstdint>
#include <vector>

typedef int (*FmProbeWriter)(int probe, int64_t n, const double* values, int64_t* position, double ts, double carrier,
                             int kind);

[[nodiscard]] int fm_write_probe(int probe, int64_t n, const double* values, int64_t* position, double ts,
                                 double carrier, int kind);
// Installs a writer; null returns to the in-memory records.
void fm_set_probe_writer(FmProbeWriter writer);

struct FmProbeRecord {
    std::vector<double> values;
    double ts = 0, carrier = 0;
    int kind = 0;
    int64_t writes = 0;  // calls that stored values
};
// The in-memory record of a probe, or null when nothing was written to it.
const FmProbeRecord* fm_probe_record(int probe);
void fm_clear_probe_records();
