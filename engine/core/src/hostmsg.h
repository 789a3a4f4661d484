#pragma once
// Per-run probe lists and the run snapshot (SysRunState) that the results store keeps so that a
// finished run can be reloaded without simulating.
#include <cstddef>
#include <cstdint>

enum : int {
    SYS_MAX_RUNS = 30,
    SYS_RUN_STATE_SIZE = 1344,
    SYS_SNAPSHOT_MAX_VARS = 50,  // word arrays of the snapshot
    SYS_SNAPSHOT_TEXT = 404,     // name fields of the snapshot, terminator included
};

// Bits of a probe's flags word.
enum : uint32_t {
    PROBE_NOT_SPECTRAL = 0x800000,
    PROBE_NOT_TIME = 0x1000000,
};

struct ProbeEntry {
    char* name;  // copy of the qualified probe name
    uint32_t flags;
    uint32_t kind;
};

struct ProbeList {
    int32_t count;
    ProbeEntry** entries;
};

// The run facts that the snapshot carries beside the variable table.
struct SysRunFacts {
    int32_t top_flags;
    int32_t top_ports;
    int32_t channel_count;
    char* channel_names;  // 8 characters per channel, or null
    uint32_t domain_bits[SYS_MAX_RUNS];
};
extern SysRunFacts sys_run_facts;

// Probe registration into the lists of the current run index.
void sys_set_current_run(int run);
int sys_current_run();
void SysAddValueProbe(void* element, uint32_t flags, uint32_t kind);
void SysAddWaveProbe(void* element, uint32_t flags, uint32_t kind);
void sys_add_value_probe_name(const char* name, uint32_t flags, uint32_t kind);
void sys_add_wave_probe_name(const char* name, uint32_t flags, uint32_t kind);
ProbeList* sys_value_probes(int run);
ProbeList* sys_wave_probes(int run);
// Hands a run's lists over (to its analysis record) and clears the slots.
void sys_take_probe_lists(int run, ProbeList** value, ProbeList** wave);
void sys_free_probe_list(ProbeList* list);
void sys_clear_probe_lists();

// A new 1344-byte snapshot of the engine state (caller frees with free()); null without memory.
[[nodiscard]] uint8_t* sys_snapshot_build();
// Writes a snapshot back; 0 on success, 1 when its counts or texts are out of bounds (nothing
// is changed then, and the caller treats the reload as failed).
[[nodiscard]] int sys_snapshot_restore(const uint8_t* snapshot, size_t size);
