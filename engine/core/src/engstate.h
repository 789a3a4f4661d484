#pragma once
// The engine's one run state and what the analysis leaves for the result queries: the runs of
// the last analysis with their probe lists, the selection of the report being built, and what a
// reload took from the results store.
#include <cstdint>
#include <vector>

#include "hostmsg.h"
#include "jqeng/jqeng.h"

struct SystemRecord;
struct SweepRecord;
struct RfSourceRecord;

// One executed run: a system with its RF source or its sweep (or neither), and its probe lists.
struct AnalysisRun {
    uint32_t domain_bits;
    SystemRecord* system;
    RfSourceRecord* source;
    SweepRecord* sweep;
    char system_name[9];
    char sweep_name[9];  // empty when the run has no sweep
    ProbeList* value;
    ProbeList* wave;
    int32_t points;
};

enum : int {
    SEL_TOP = 0,
    SEL_RUN = 1,
    SEL_DOMAIN = 2,
    SEL_KIND = 3,
    SEL_KEYS = 4,  // the run's variable names as 8-character fields
    SEL_FIELDS = 5,
};

struct EngineState {
    int32_t run_state = 0;  // 0 invalid, 1 valid, 2 stopped
    SysAnalysisCallbacks* callbacks = nullptr;
    char path[261] = "";
    char top[9] = "";  // the simulated system, without trailing blanks
    SysStringList* runs = nullptr;
    int current_run = 0;
    int runs_completed = 0;
    int64_t total_points = 0;
    char* selection[SEL_FIELDS] = {};
    std::vector<AnalysisRun*> analysis;
    // A reload: the run names stand in `runs`, run index 0's probe lists and each run's variables.
    bool reloaded = false;
    int reloaded_runs = 0;
    std::vector<SweepRecord*> reload_records;
    ProbeList* reload_value = nullptr;
    ProbeList* reload_wave = nullptr;
    bool started = false;
};

EngineState& eng_state();

// The top system (the last one that can be simulated); its flags and port count go to the run
// facts. Null when there is none.
SystemRecord* eng_find_top();
// The systems that can be simulated (signal-processing and mixed systems with ports are
// subsystems), or the last `last` of them when last > 0; report gives message 190 when there is
// none.
[[nodiscard]] SysStringList* eng_top_systems(bool report, int last = 0);

// The analysis run of (system, source) for RF systems or (system, sweep) otherwise; null when none.
AnalysisRun* eng_find_run(const SystemRecord* s, const void* source_or_sweep);
void eng_free_runs();

// The probe lists of a run index: a reload's, or those of the run's record.
void eng_run_probes(int run, ProbeList** value, ProbeList** wave);

// The variables of a run by name: the reloaded record, the sweep (functional and mixed systems)
// or the RF source (RF systems); null when none.
SweepRecord* eng_run_record(const char* run);
int eng_run_index(const char* run);  // position in the run list, 0 when absent or no list

void eng_set_selection(int field, const char* text);
const char* eng_selection(int field);  // "" when unset
void eng_free_selection();
