#pragma once
// The results store: one binary results file beside each netlist, written through one store
// object. Probe blocks append samples while a run proceeds; the run summary with the directory
// is written at the end of a clean analysis, so that the results can be read back later without
// simulating. Offsets are 64-bit inside; a field of the file that is 32-bit refuses a value past
// its limit (the operation fails) instead of wrapping.
//
// A store opened for writing writes into a new file beside the results file and puts it in the
// results file's place only when the run summary was written, so a failed analysis leaves an
// earlier results file as it was.
//
// Every operation returns 0 when done and 1 on failure (also with no store or no file).
#include <cstdint>
#include <string>
#include <vector>

#include "hostmsg.h"

struct Sweep;
struct SweepRecord;
struct SysStringList;

// The results file's name for a netlist path: the extension of the last path component becomes
// "sig", or ".sig" is appended; empty for an empty path.
std::string fm_file_name(const char* path);

[[nodiscard]] int fm_store_open(const char* path, bool for_reading);
// Closes the store: remove deletes its results file (and any file being written); otherwise only
// a file that never got its summary is removed. The result of closing the stream (0 without one).
[[nodiscard]] int fm_store_close(bool remove);
// Sends the writes the store holds back to the file now (a read or the close would); 0 done.
[[nodiscard]] int fm_store_flush();
bool fm_store_has_file();
// True once a write failed since the last reset; the analysis reports it.
bool fm_store_failed();

// A new parse: model, blocks and cursor go; the next results go to a new file.
[[nodiscard]] int fm_reset();

// The model header: the systems that can be run and the runs, each with its variables.
struct FmRun {
    const char* name;  // "" for the unnamed run
    int nvars;
    const Sweep* vars;  // null with nvars 0
};
// The file names at most FM_MAX_SYSTEMS systems: of a longer list the last are kept.
enum : int { FM_MAX_SYSTEMS = 10000 };
[[nodiscard]] int fm_build_model(const SysStringList* systems, int nruns, const FmRun* runs);

[[nodiscard]] int fm_begin_block(const char* system, const char* run, int nprobes, const char* const* names);
[[nodiscard]] int fm_set_point(int nvars, const int* indexes);
// n values of probe `probe` (its place in the block's probe names) at *position of its record of
// the current point; *position advances past them. A position beyond the stored values is taken
// as their end; a write below it replaces what was there and drops what lay behind. n = 0 does
// nothing; a negative n or position, or no values, fail.
[[nodiscard]] int fm_store_write(int probe, int64_t n, const double* values, int64_t* position, double sampling_time,
                                 double carrier, int kind);

struct FmProbeData {
    int count;             // doubles
    const double* values;  // owned by the store until its next read
    double sampling_time;
    double carrier;
    int kind;  // 4 real, 8 complex
};
// i2 is -1 when the run has one variable (or none).
[[nodiscard]] int fm_read_probe(const char* system, const char* run, const char* probe, int i1, int i2,
                                FmProbeData* out);
// Several probes at many points of one system and run, read together as fm_read_probe reads each:
// out[k * nprobes + q] for points[k] and probes[q], with count -1 where fm_read_probe would fail.
// The values are the store's until its next read. 1 (every count -1) when the store, its results
// or the block of that system and run are not there, or there is no room for the values.
struct FmPoint {
    int i1, i2;
};
[[nodiscard]] int fm_read_probes(const char* system, const char* run, int nprobes, const char* const* probes,
                                 int npoints, const FmPoint* points, FmProbeData* out);

// Walks n points of a run in order with their probes read, a batch of points a read: visit(k, d)
// for k from 0, with d[q] the read of probes[q] at the store indexes index(k) (count -1 where it
// failed). visit must not read the store; it returns false to stop, and so does the walk then.
template <class Index, class Visit>
bool fm_visit_points(const char* system, const char* run, int nprobes, const char* const* probes, int n, Index&& index,
                     Visit&& visit) {
    constexpr int kBatch = 1024;
    std::vector<FmPoint> at;
    std::vector<FmProbeData> d;
    for (int k0 = 0; k0 < n; k0 += kBatch) {
        const int m = n - k0 < kBatch ? n - k0 : kBatch;
        at.resize(static_cast<size_t>(m));
        for (int k = 0; k < m; ++k) at[static_cast<size_t>(k)] = index(k0 + k);
        d.resize(static_cast<size_t>(m) * static_cast<size_t>(nprobes));
        (void)fm_read_probes(system, run, nprobes, probes, m, at.data(), d.data());  // failures are in d
        for (int k = 0; k < m; ++k)
            if (!visit(k0 + k, d.data() + static_cast<size_t>(k) * static_cast<size_t>(nprobes))) return false;
    }
    return true;
}

[[nodiscard]] int fm_write_summary(const ProbeList* value, const ProbeList* wave, int size, const uint8_t* snapshot);

struct FmSummaryHeader {
    int systems, runs, blocks, value_probes, wave_probes, snapshot_size;
};
[[nodiscard]] int fm_read_summary_header(FmSummaryHeader* out);

// What a reload takes from the store. The run records are copies of each run's variables (no
// sweep block); free them with fm_free_run_records.
struct FmSummary {
    std::vector<std::string> systems;
    std::vector<std::string> runs;
    std::vector<SweepRecord*> records;
    ProbeList* value = nullptr;
    ProbeList* wave = nullptr;
    std::vector<uint8_t> snapshot;
};
[[nodiscard]] int fm_read_summary(FmSummary* out);
void fm_free_run_records(std::vector<SweepRecord*>& records);

// Test access: where the next extent would be reserved, so that the limits of the file's 32-bit
// offsets can be reached without writing gigabytes.
void fm_store_set_write_position(int64_t position);
