#pragma once
// The signal-flow side of a system: the checks and reshaping when a block is read (fan-out
// elements where a node feeds several inputs, the flow order from the sources, feedback loops,
// the joined wires), and what the analysis runs at each point (preparation, nested instances and
// their ports, scheduling, probe registration and the execution loop that calls the blocks until
// none can make progress).
//
// One point of a run, as the analysis driver calls it:
//   df_prepare_system(s);                        every block releases the previous point's state
//   if (!(s->run_flags & SR_SCHEDULED))          first point of a run
//     df_schedule_system(s);                     expands nested systems, binds ports, orders
//   df_register_probes(s, name) (first point)    qualified probe names and their numbers
//   blk_reset_run_counters(); df_execute(s, name, 0);
// df_run_point does all of this for one point.
#include <cstdint>

struct SystemRecord;
struct ElementRecord;

// Host services of a run: the stop poll (nonzero stops the run) and the progress report at the
// top of every pass (nested 1 inside a nested system; status null in a pass). Either may be null.
struct DfRunHost {
    int (*stop_poll)();
    void (*progress)(SystemRecord* s, int nested, const char* status);
};
void df_set_run_host(const DfRunHost* host);  // copied; null: none
int df_stop_requested();

// --- When a block is read ---------------------------------------------------------------------

// A functional-list element just read: a nested system's ports become its inputs and outputs,
// then its wires are made.
void df_element_read(SystemRecord* s, ElementRecord* e);
// Fan-out insertion with the node checks, the flow order and the loop marks with the joined
// wires, each step only while the previous one reported nothing; parse messages as it goes.
void df_check_system(SystemRecord* s, const char* name);

// The RF side's services for the RF groups of a mixed system (installed by a layer above; each
// may be null). A group is an RF-only SystemRecord (SF_RF | SF_GROUP) that borrows its elements and
// node records from the mixed system; the system keeps it in its subsystem list and an RF-subsystem
// element (id 1002, label "RFSUBSYS") in its functional list stands for it.
struct DfRfServices {
    // Numbers the port nodes of a new group.
    void (*collect_ports)(SystemRecord* group);
    // Frees a group's frequency-domain data before each point.
    void (*free_analysis)(SystemRecord* group);
    // Checks a group's multichannel topology at scheduling; SR_SCHED_FAILED in its run flags when
    // it fails.
    void (*check_multichannel)(SystemRecord* group);
};
void df_set_rf_services(const DfRfServices* services);

// --- At each point of an analysis ----------------------------------------------------------------

void df_prepare_system(SystemRecord* s);
// Expansion of nested systems, port binding and scheduling; SR_SCHEDULED or SR_SCHED_FAILED.
// 0 when scheduled.
[[nodiscard]] int df_schedule_system(SystemRecord* s);
// Registers the probes of the run: qualified names, numbers in the run's probe-name list,
// ST_PROBE_FIRST; 1 after message 184 for a name met twice.
[[nodiscard]] int df_register_probes(SystemRecord* s, const char* name);
// The execution loop; the outcome is in s->run_flags.
void df_execute(SystemRecord* s, const char* path, int nested);
// One point: 0 done, 1 failed (scheduling, probes or an element), 2 stopped. `first` marks the
// first point of a run (probe registration).
[[nodiscard]] int df_run_point(SystemRecord* s, const char* name, bool first);

// The run's probe-name list (qualified names in registration order).
int df_probe_count();
const char* df_probe_name(int i);
void df_clear_probe_names();

// The 8-character label of a functional element of s ("        " when not found).
const char* df_label(const SystemRecord* s, const ElementRecord* e);
