#pragma once
// Systems: a SYS or LAD block read into a SystemRecord, its elements split into an RF list and a
// functional list, the RF elements ordered into chains from port to port with node records.
#include <cstddef>
#include <cstdint>

#include "engarena.h"
#include "sysmsg.h"

struct ElementRecord;

enum : uint32_t {
    SF_FUNCTIONAL = 2,
    SF_RF = 4,
    SF_MIXED = 8,
    SF_RF_SUBSYSTEM = 17,
    SF_PRIVATE = 32,
    SF_TRANSLATING = 64,
    SF_FEEDBACK = 0x80,  // the functional part contains a feedback loop
    SF_INSTANCE = 0x100,
    SF_PROBES = 0x200,  // probes of the system were registered for the run
    SF_GROUP = 0x400,   // an RF group of a mixed system: its elements and node records are borrowed
};

// Run flags of a system (SystemRecord::run_flags), reset before each point except SR_SCHEDULED.
enum : uint32_t {
    SR_ERROR = 0x1,  // an element failed
    SR_SCHEDULED = 0x2,
    SR_SCHED_FAILED = 0x4,
    SR_FINISHED = 0x8,    // every element finished
    SR_NO_MEMORY = 0x10,  // stopped because an element ran out of memory
    SR_ACTIVE = 0x20,     // some elements were still active when the loop ended
};

enum : uint32_t {
    NF_OPEN = 2,
    NF_INPUT = 4,
    NF_TERMINAL = 8,
    NF_OUTPUT = 0x8000,
    NF_PROBE = 0x4000,
    NF_DRIVEN = 0x10000,
    NF_SHARED = 0x80000000u,  // the analysis record belongs to the parent's node
};

struct NodeConnection {
    ElementRecord* element;
    int32_t port;
};

struct NodeRecord {
    uint32_t flags;
    int32_t nconn;
    NodeConnection* conn;
    int32_t number;
    uint8_t* analysis;  // 112 bytes, shared by nested instances with the parent's node
};

enum : int { NODE_ANALYSIS_BYTES = 112 };

struct SystemRecord {
    int32_t nrf;
    int32_t nfunc;
    int32_t nsources;
    int32_t nmixers;
    ElementRecord** rf;
    ElementRecord** func;
    char* rf_labels;    // 8 characters per element
    char* func_labels;  // 8 characters per element
    int32_t kind;       // 0 SYS, 1 LAD
    int32_t nsubs;
    SystemRecord** subs;
    int32_t* ports;
    int32_t nports;
    uint32_t family;
    uint32_t flags;
    int32_t loop_word;
    int32_t nnodes;
    NodeRecord** node_records;
    void* analysis;
    void* probes;
    uint32_t run_flags;  // SR_*
    int32_t nprobes;     // probes registered in this system for the run
};

void sys_read_block(char* first_line, int kind, char name[9], int top_level);
[[nodiscard]] int sys_order_rf_chains(SystemRecord* s, const char* name, int ndriven, int nreading,
                                      const int32_t* driven, const int32_t* reading);
// 0 when another element of the work list is joined at the node (a branch); else marks the
// element's port there open: 1 when the element allows open ports, -1 when it does not.
int sys_open_end(ElementRecord* e, int node, ElementRecord* const* work, int nwork);
void sys_update_family_word(SystemRecord* s, uint32_t bits, uint32_t recompute);
uint32_t sys_get_family_mask(const SystemRecord* s);
int sys_get_port_count(const SystemRecord* s);
uint32_t sys_get_flags(const SystemRecord* s);
int sys_get_loop_word(const SystemRecord* s);
int sys_get_mixer_count(const SystemRecord* s);
void sys_free(SystemRecord* s);
// Frees a node record with its connections and its own analysis record.
void sys_free_node(NodeRecord* n);
void sys_free_record(void* s);  // for the name lists
void sys_prepare_instances(SystemRecord* s);
void sys_share_port_records(SystemRecord* s);
// A deep copy of a system for a private instance: its own elements, nested systems, node records
// (with fresh analysis records) and arrays, flagged 32; null when memory ran out.
[[nodiscard]] SystemRecord* sys_clone_system(const SystemRecord* s);
// The RF side's record of a system (its analysis field), released with the system.
extern void (*sys_release_analysis)(SystemRecord* s);
// Marks a finished RF-only system for the network solution (top_level: the netlist's last block).
extern void (*sys_mark_rf_system)(SystemRecord* s, int top_level);
// The copy made for each further instance of a nested system; the RF side may install its own.
extern SystemRecord* (*sys_clone_hook)(const SystemRecord* s);

// Array growth shared by the system builders: appends one value (false when memory ran out). The
// first arrays of a system read from a netlist come from the parse arena.
template <class T>
[[nodiscard]] bool sys_append(T*& array, int32_t& count, T value) {
    auto* grown = static_cast<T*>(eng_arena_or_heap_resize(array, (count + 1) * sizeof(T)));
    if (!grown) return false;
    array = grown;
    array[count++] = value;
    return true;
}
// Appends an 8-character label behind `count` labels and keeps the text terminated.
[[nodiscard]] bool sys_append_label(char*& labels, int count, const char* label8);
// The highest node number used by the elements of the system.
int sys_highest_node(const SystemRecord* s);
