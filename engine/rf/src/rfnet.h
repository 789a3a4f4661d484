#pragma once
// The RF network solution: element port matrices stamped into the nodal admittance matrix of a
// system, internal nodes reduced away (nested systems enter their parent as multi-ports), noise
// carried as correlation matrices, node voltages from terminations and source currents; the
// element-level routines it runs on; the topology preparation before an analysis; noise factors,
// output noise, the budget quantities and the impulse response of an RF subsystem.
//
// Entry points for an analysis at one frequency f of a prepared system s (rf_prepare_system):
//   rf_solve_point(s, f, noise)          reset, sources, evaluation, reduction, noise
//   rf_port_sparams(s, out)              the port S-parameters against (RN, 0)
//   rf_solve_system(s, 0, 0)             node voltages from the port excitations
// and rf_impulse_response for the time-domain run.
#include <cstdint>

#include "cmatrix.h"
#include "cnum.h"
#include "element.h"
#include "system.h"

// Analysis values of one node, kept in the node's analysis record (shared by a nested system's
// port node with the parent's node it stands for).
struct RfTerminal {
    uint32_t flags;  // RFT_REACHED
    int32_t reserved;
    double freq;  // Hz, the frequency that reaches the node
    Cd voltage;
    Cd excitation;   // current injected at a source port
    Cd termination;  // impedance terminating a port node
};
static_assert(sizeof(RfTerminal) <= NODE_ANALYSIS_BYTES, "the terminal fits the node's analysis record");
enum : uint32_t { RFT_REACHED = 1 };
inline RfTerminal* rf_terminal(NodeRecord* n) { return reinterpret_cast<RfTerminal*>(n->analysis); }

// Node flags used by the RF side (the system reader sets 4, 8 and 0x4000).
enum : uint32_t {
    RFN_SOURCE = NF_INPUT,   // 4: source port
    RFN_PORT = NF_TERMINAL,  // 8: a port (a load port unless it is also a source)
    RFN_CHANNELS = 0xF00,    // channel marks
    RFN_VISITED = 0x1000,    // inside the channel grouping only
    RFN_CHANNEL_SOURCE = 0x20000,
    RFN_CHANNEL_LOAD = 0x40000,
};
inline bool rf_is_source(const NodeRecord* n) { return n->flags & RFN_SOURCE; }
// Every terminal carries 8; a load port is one that is no source.
inline bool rf_is_load(const NodeRecord* n) { return (n->flags & RFN_PORT) && !(n->flags & RFN_SOURCE); }
inline bool rf_is_port(const NodeRecord* n) { return n->flags & (RFN_SOURCE | RFN_PORT); }

// The RF view of an element's pin record.
struct RfPin {
    uint32_t flags;  // RFP_* and the reader's port flags
    uint32_t reserved;
    NodeRecord* node;  // none for ground
    Cd z_element;      // stored: the impedance looking into the element at the pin
    Cd z_network;      // stored: the impedance the network presents to the pin
    double power;      // the power at the port (pins 0 and 1: the element's two port powers)
    double spare;
};
static_assert(sizeof(RfPin) == sizeof(PortRecord), "an RF pin overlays the element's port record");
enum : uint32_t { RFP_INPUT = 0x40, RFP_OUTPUT = 0x80, RFP_STORED_Z = 0x100 };
inline RfPin* rf_pin(ElementRecord* e, int k) { return reinterpret_cast<RfPin*>(e->ports) + k; }
inline NodeRecord* rf_pin_node(const ElementRecord* e, int k) { return e->ports ? e->ports[k].node : nullptr; }

inline bool rf_is_nested(const ElementRecord* e) {
    return e->cat_index == ELT_NEST_INDEX && (e->flags & EF_NESTED_SYS) && e->link;
}
inline SystemRecord* rf_nested(const ElementRecord* e) { return static_cast<SystemRecord*>(e->link); }

struct RfPlan;

// What the RF side keeps of a system (the system's analysis field).
struct RfSystem {
    ComplexMatrix* Y = nullptr;     // n x n nodal admittance
    ComplexMatrix* Yred = nullptr;  // p x p port admittance
    ComplexMatrix* X = nullptr;     // p x (n - p): B D^-1 of the dense reduction
    ComplexMatrix* Nn = nullptr;    // n x n noise-current correlation
    ComplexMatrix* Nred = nullptr;  // p x p
    int32_t p = 0;                  // port nodes (numbered first)
    int32_t state = 0;              // 2: evaluated at the current frequency
    uint32_t order = 0;             // RFO_*
    int32_t nchannels = 0;
    SystemRecord** channels = nullptr;
    RfPlan* plan = nullptr;  // assembly and elimination plan of the storage set-up
};
enum : uint32_t { RFO_ORDERED = 2, RFO_FAILED = 4 };
enum : int { RF_STATE_EVALUATED = 2 };

RfSystem* rf_sys(SystemRecord* s);  // made on first use
int rf_port_count(SystemRecord* s);
// Y and Nn whole as of the last point, for readers of the whole nodal matrices (the budget);
// later points of a steady sweep keep only their compact copies current, and a point whose noise
// came from the admittance (a passive network at one temperature) leaves Nn to this.
void rf_sync_matrices(SystemRecord* s);
// Whether a passive network at one temperature takes its noise from its admittance (the default)
// rather than by eliminating it node by node; tests compare the two.
void rf_set_noise_from_admittance(bool on);
// Every element's own matrices as of the last point, for readers of one element; later points of
// a steady sweep keep the library's lumped elements in compact form only.
void rf_sync_elements();
int rf_node_index(SystemRecord* s, const NodeRecord* n);  // -1 when not a node of s
// Frees everything the RF side keeps of a system (its nested systems are freed by their owners).
void rf_release_system(SystemRecord* s);

// Element routines.
void vh_alloc_matrices(ElementRecord* e, int count, int mode);
void vh_free_matrices(ElementRecord* e, int count);
double vh_input_frequency(ElementRecord* e, int mode, int channel);
void vh_propagate_frequency(ElementRecord* e, int mode, int channel);
void vh_load_powers(ElementRecord* e);
[[nodiscard]] ElementRecord* vh_copy_element(const ElementRecord* e);
int vh_node_position(const ElementRecord* e, int number);

// FREQ and the model frequency together.
void rf_set_frequency(double f);

// Network solution at one frequency (mode and channel 0).
void rf_alloc_analysis(SystemRecord* s, int count, int mode);
void rf_reset_flags(SystemRecord* s);
void rf_eval_system(SystemRecord* s, int reduce, int mode, int channel);
void rf_reduce_system(SystemRecord* s, int mode, int channel);
void rf_noise_system(SystemRecord* s, int selector);
void rf_assemble_admittance(SystemRecord* s, int mode, int channel);
void rf_assemble_noise(SystemRecord* s);
void rf_fill_excitation(ComplexVector* j, SystemRecord* s, int mode, int channel);
void rf_solve_system(SystemRecord* s, int mode, int channel);
void rf_propagate_voltages(SystemRecord* s, int mode, int channel);
// rf_solve_system for the port voltages alone: the internal nodes of a reduced network without
// nested systems or mixers keep theirs until rf_propagate_voltages.
void rf_solve_ports(SystemRecord* s);
void ma_reduce_ports(const ComplexMatrix* m, ComplexMatrix* r, ComplexMatrix* x);
void ma_reduce_noise(const ComplexMatrix* n, ComplexMatrix* r, ComplexMatrix* x);

// Topology and bookkeeping.
void rf_mark_subsystem(SystemRecord* s, int require_power_dependent);
void rf_collect_ports(SystemRecord* s);
void rf_check_multichannel(SystemRecord* s);
void rf_order_linear(SystemRecord* s);
void rf_build_channels(SystemRecord* s);
void rf_add_channel(SystemRecord* r, ElementRecord* e, const char* value8, uint32_t port_mask, uint32_t family_mask,
                    int adjust);
int rf_contains(const void* value, const void* const* array, int n);
int rf_index_in(const void* value, const void* const* array, int n);
void rf_source_setup(SystemRecord* s, void* data, int mode, int channel);
[[nodiscard]] SystemRecord* rf_clone_subsystem(const SystemRecord* s);
void rf_free_node_list(NodeRecord* n);
void rf_free_analysis(SystemRecord* s);
uint32_t rf_order_flags(SystemRecord* s);

// Noise.
// From source port i to output port j (0-based) of a multi-port in admittance form, with terminations z.
double ma_noise_factor(const Cd* y, const Cd* n, const Cd* z, int i, int j, int ports);
void ma_swap_rows(ComplexMatrix* m, int a, int b);
void ma_swap_cols(ComplexMatrix* m, int a, int b);
double rf_transducer_gain(NodeRecord* source, NodeRecord* load, SystemRecord* s);
double rf_output_noise(NodeRecord* load, SystemRecord* s);
double ma_noise_ratio(Cd a, Cd zs, Cd z);

// Budget and per-stage quantities (node numbers as written in the netlist; ports from 1).
[[nodiscard]] Cd* rf_totals_matrix(ElementRecord* e);
double rf_totals_noise(ElementRecord* e, int i, int j);
ElementRecord* rf_find_stage(SystemRecord* s, int a, int b);
RfPin* rf_stage_pin(SystemRecord* s, int a, int b, int first);
Cd rf_pin_impedance(SystemRecord* s, ElementRecord* e, int pin, int mode, int channel, int side);
void rf_cascade_twoport(SystemRecord* s, RfPin* in, RfPin* out, Cd* y2, Cd* n2, int mode, int channel, int noise,
                        const Cd* terminations);
[[nodiscard]] Cd* rf_cascade_sparams(SystemRecord* s, int a1, int b1, int a2, int b2);
double rf_cascade_noise_factor(SystemRecord* s, int a1, int b1, int a2, int b2);
double rf_stage_power(SystemRecord* s, int a1, int b1, int a2, int b2);

// Whole-point helpers of an analysis.
// Orders the system and its nested instances and makes the analysis storage; false when the
// topology check failed.
[[nodiscard]] bool rf_prepare_system(SystemRecord* s);
// Every element's first evaluation of an analysis is pending again.
void rf_begin_analysis(SystemRecord* s);
// The next point is the first of a sweep: every element is evaluated there (rf_prepare_system
// starts each sweep so); afterwards only the frequency-dependent ones.
void rf_begin_sweep();
// One frequency point: reset, sources, evaluation, reduction and (with noise) the noise step;
// false when an element failed (the run error flag is set).
[[nodiscard]] bool rf_solve_point(SystemRecord* s, double f, int noise);
// The port S-parameters of the reduced system against (RN, 0), p x p row-major; false when the
// conversion failed.
[[nodiscard]] bool rf_port_sparams(SystemRecord* s, Cd* out);
