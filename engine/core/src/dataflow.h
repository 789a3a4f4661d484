#pragma once
// The dataflow protocol of the time-domain run: the wire between two blocks, the element state
// word through which blocks and the execution loop talk, the operations every block uses to read
// its inputs and make room on its outputs, the glue the loop runs around each block call, the
// build-time wiring of a system and the dispatcher that runs one block.
//
// A block routine (EltBlockRoutine, registered in the block's own file) follows one pattern:
//   1. ST_ENDED in the state word: the final call; free the block state, clear e->block, return.
//   2. blk_input_ready(e, i, n) for each input it needs (n the least it can work with); return on 0.
//   3. Two inputs that must agree: blk_sync_rates and blk_sync_rates_cx; return on 0.
//   4. k = blk_output_space(e, o, wanted); blk_reserve_output(e, o, k); write only when the state
//      word then holds ST_RESERVED. A source asks for what it still has to produce in the whole
//      run (its length minus the wire's produced count); asking for 0 ends it.
//   5. Set the output wire's sampling time and carrier; append with wire_put (count and produced
//      advance); consume input with wire_consume (reads go from index 0 upward).
//   6. Set ST_PRODUCED when it appended a sample.
// The loop moves unconsumed input to the front of each wire after the call, so a block always
// reads its input as a plain array from index 0. A block with inputs does nothing while all of
// them are empty and none has ended; once it has produced, the loop does not call it then.
#include <cstdint>

#include "cnum.h"

struct ElementRecord;
struct SystemRecord;

// --- Wires ---------------------------------------------------------------------------------

enum : uint32_t {
    WF_INT1 = 0x001,     // 4-byte integer samples
    WF_INT2 = 0x002,     // 4-byte integer samples of the second kind
    WF_REAL = 0x004,     // 8-byte real samples
    WF_COMPLEX = 0x008,  // 16-byte (real, imaginary) samples
    WF_KINDS = 0x00F,
    WF_FEEDBACK = 0x010,   // the producer belongs to a feedback loop
    WF_END = 0x080,        // the producer has ended: nothing more will come
    WF_PLACED = 0x100,     // the producer has its place in the calling order
    WF_PRELOADED = 0x400,  // feedback input preloaded with one zero sample
    WF_CONNECTED = 0x800,  // this output has been joined to the input at its node (or bound to a port)
};

struct DataflowWire {
    int32_t node;      // the system node the wire carries
    int32_t capacity;  // samples the array can hold
    uint32_t flags;
    int32_t saved;   // count before the current block call (the loop's own bookkeeping)
    double ts;       // seconds between samples; 0 while not known
    double carrier;  // Hz of a signal given as its complex envelope (or real baseband); 0 none
    int32_t count;   // samples stored, from index 0
    int32_t pad;
    int64_t produced;  // samples appended since the run began: the absolute index of the next one
    void* samples;
    ElementRecord* owner;  // the element whose wire this is (a consumer's input slot may hold its
                           // producer's output, and a nested system's ports the parent's wires)
};

// Bytes of one sample of the wire's kind (complex 16, real 8, the integer kinds 4).
inline int wire_sample_size(uint32_t flags) { return (flags & WF_COMPLEX) ? 16 : (flags & WF_REAL) ? 8 : 4; }
inline double* wire_real(DataflowWire* w) { return static_cast<double*>(w->samples); }
inline Cd* wire_cx(DataflowWire* w) { return static_cast<Cd*>(w->samples); }
inline int32_t* wire_int(DataflowWire* w) { return static_cast<int32_t*>(w->samples); }

// Sample i read by the wire's kind: a real or integer sample has imaginary part 0.
inline Cd wire_get(const DataflowWire* w, int i) {
    if (w->flags & WF_COMPLEX) return static_cast<const Cd*>(w->samples)[i];
    if (w->flags & WF_REAL) return {static_cast<const double*>(w->samples)[i], 0};
    return {static_cast<double>(static_cast<const int32_t*>(w->samples)[i]), 0};
}
inline double wire_get_re(const DataflowWire* w, int i) {
    if (w->flags & WF_COMPLEX) return static_cast<const Cd*>(w->samples)[i].re;
    if (w->flags & WF_REAL) return static_cast<const double*>(w->samples)[i];
    return static_cast<double>(static_cast<const int32_t*>(w->samples)[i]);
}
// Appends one sample by the wire's kind (a real wire keeps the real part); room must have been
// reserved.
inline void wire_put(DataflowWire* w, Cd v) {
    if (w->flags & WF_COMPLEX)
        static_cast<Cd*>(w->samples)[w->count] = v;
    else if (w->flags & WF_REAL)
        static_cast<double*>(w->samples)[w->count] = v.re;
    else
        static_cast<int32_t*>(w->samples)[w->count] = static_cast<int32_t>(v.re);
    ++w->count;
    ++w->produced;
}
inline void wire_put(DataflowWire* w, double v) { wire_put(w, Cd{v, 0}); }
inline void wire_consume(DataflowWire* w, int n = 1) { w->count -= n; }

// --- Element state word ----------------------------------------------------------------------

enum : uint32_t {
    ST_ERROR = 0x00001,               // the element failed; the loop stops the run
    ST_PLACED = 0x00002,              // the element has its place in the calling order
    ST_FRESH = 0x00004,               // not yet produced in this run
    ST_FIRST_CALL = 0x00008,          // not yet called in this run
    ST_ACTIVE = 0x00010,              // produced since the loop last looked
    ST_RESERVED = 0x00020,            // the last reservation made room: the block may write
    ST_INPUT_TOO_LARGE = 0x00040,     // asked for more input than MAX_BLOCK_SIZE
    ST_OUTPUT_FULL = 0x00080,         // an output holds MAX_BLOCK_SIZE samples
    ST_WAITING = 0x00100,             // an input does not hold enough samples yet
    ST_PRODUCED = 0x00200,            // produced in this call
    ST_ENDED = 0x00400,               // ended; only the final call follows
    ST_NO_MEMORY = 0x00800,           // an output could not grow
    ST_RATE_MISMATCH = 0x01000,       // inputs at different sampling times (with ST_ERROR)
    ST_CARRIER_MISMATCH = 0x02000,    // inputs on different carriers (with ST_ERROR)
    ST_PROBE_FIRST = 0x04000,         // a probe still has to register its result list
    ST_RATES_FIXED = 0x08000,         // sampling times and carriers of the inputs are settled
    ST_SOURCE_UNANNOUNCED = 0x10000,  // a source has not yet announced its length
};

// Catalogue flags of an element (ElementRecord::flags) that the protocol reads, beside eltcat.h's.
enum : uint32_t {
    EF_INT1_IN = 0x008000,
    EF_INT1_OUT = 0x010000,
    EF_INT2_IN = 0x020000,
    EF_INT2_OUT = 0x040000,
};

// The wires and producers of an element (null before blk_alloc_wires); inline below.
inline DataflowWire* blk_in(const ElementRecord* e, int i);
inline DataflowWire* blk_out(const ElementRecord* e, int i);

// MAX_BLOCK_SIZE, truncated: the most samples a wire holds and the largest input request. Read at
// every use, except that the execution loop reads it once for the point it runs (nothing changes it
// within a point).
inline int blk_max_block();

// --- Operations of the blocks ----------------------------------------------------------------

// 1 when input i holds at least n samples; otherwise 0, and the state word says why (waiting;
// ended when the input has ended; ended and too large when n exceeds MAX_BLOCK_SIZE), and an
// ended element marks its outputs ended.
[[nodiscard]] inline int blk_input_ready(ElementRecord* e, int i, int n);
// How many of n samples may still go to output o before it holds MAX_BLOCK_SIZE; 0 when full or
// absent. A source's first request announces its length to the run's progress; a source asking
// for 0 samples ends that output (and the source once all its outputs ended).
[[nodiscard]] inline int blk_output_space(ElementRecord* e, int o, int64_t n);
// Room for n more samples on output o: ST_RESERVED when made, else ST_OUTPUT_FULL or ST_NO_MEMORY.
inline void blk_reserve_output(ElementRecord* e, int o, int n);
// 1 when the inputs' sampling times (carriers) agree or were made to agree; 0 on a mismatch, with
// ST_ERROR and ST_RATE_MISMATCH (ST_CARRIER_MISMATCH).
[[nodiscard]] inline int blk_sync_rates(ElementRecord* e);
[[nodiscard]] inline int blk_sync_rates_cx(ElementRecord* e);
// After the first production of a user model: its outputs' sampling times.
void blk_check_source_rate(ElementRecord* e);

// Reports message `number` for the element (its netlist line, kind error).
void blk_report(const ElementRecord* e, int number, const char* s1 = nullptr, const char* s2 = nullptr,
                const char* s3 = nullptr, int kind = 8);
// The block state of e, allocated zeroed (bytes) on first use; null when memory ran out (ST_NO_MEMORY).
[[nodiscard]] inline void* blk_state(ElementRecord* e, int bytes);
// Frees the block state (plain memory) and clears the pointer.
void blk_free_state(ElementRecord* e);
// The generator under eng_uniform and eng_gauss seeded from a SEED parameter, unless the netlist
// set the run's random seed.
void blk_seed(double seed);

// --- Around each block call (the execution loop) ----------------------------------------------

// The loop calls these around every block call, so they are inline (below): a call costs the
// loop a few compares beside the block's own work.
int blk_input_rate_missing(const ElementRecord* e);
inline void blk_save_input_counts(ElementRecord* e);
inline void blk_save_output_counts(ElementRecord* e);
inline void blk_shift_inputs(ElementRecord* e);
inline void blk_upconvert_outputs(ElementRecord* e);
inline void blk_count_source_samples(ElementRecord* e);
inline void blk_set_finished(ElementRecord* e);
void blk_clear_input_counts(ElementRecord* e);

// Progress of a run: sources that announced their length, the samples they announced, and the
// samples that sources produced so far. Zeroed when a run starts (blk_reset_run_counters).
struct BlkRunCounters {
    int64_t sources_announced;
    int64_t samples_announced;
    int64_t source_samples;
};
extern BlkRunCounters blk_run_counters;
void blk_reset_run_counters();

// --- Batches of fixed-rate blocks ---------------------------------------------------------------
// A block whose calls, once it has produced, take and give samples in fixed steps (how many steps
// a call makes depends on the counts its wires hold, never on the samples' values) may also offer
// a batch form: the execution loop, finding its passes come round with the same counts, then runs
// many passes' worth of steps in one call of each block (dfbatch.h).

struct BlkBatchRates {
    int32_t in;     // samples one step takes from every input
    int32_t out;    // samples one step gives every output
    int32_t draws;  // draws of the run's generator one step makes
    bool gauss;     // the draws are eng_gauss's; else eng_uniform's
    int64_t limit;  // steps it can still make so (a source: what is left of its length)
};

struct BlkBatchForm {
    // The block's rates now; false when it cannot run in batches (not set up yet, or its steps would
    // depend on the samples).
    bool (*rates)(const ElementRecord* e, BlkBatchRates* r);
    // `steps` steps, as that many calls would make them, with the draws they take (steps x draws
    // values in the order the calls would draw them). The outputs have room; the loop shifts the
    // inputs afterwards. A failure sets ST_ERROR or ST_NO_MEMORY.
    void (*run)(ElementRecord* e, int64_t steps, const double* draws);
};

// The batch form of a built-in block; null when it has none.
const BlkBatchForm* blk_batch_form(const ElementRecord* e);

// --- Dispatch --------------------------------------------------------------------------------

// Room on a wire for `samples` samples in all, whatever MAX_BLOCK_SIZE: the batches that worker
// threads run hold many rounds at once. False when memory ran out.
[[nodiscard]] bool blk_wire_room(DataflowWire* w, int64_t samples);

// Runs the element's routine once: a compiled user model, a MATLAB model, the fan-out, the RF
// subsystem or the block of its catalogue id; an element without one gets "No calc routine for
// this element!" and ST_ERROR. The outcome is in the state word and the wires.
void blk_calc(ElementRecord* e);
// The routine of a built-in block (the fan-out and RF subsystem included), which blk_calc would run;
// null for user models and elements without one, which only blk_calc handles. The execution loop
// looks it up once per point.
typedef void (*BlkRoutine)(ElementRecord* e);
BlkRoutine blk_routine(const ElementRecord* e);
// The element a compiled user model is running for.
ElementRecord* blk_current();
// Runs the MATLAB model of a time-domain element (the MATLAB binding installs it).
extern void (*blk_matlab_call)(ElementRecord* e);

// --- Wiring of a system (at build time and before each run) -----------------------------------

void blk_alloc_wires(ElementRecord* e);
void blk_set_wire_kinds(ElementRecord* e);
// Joins each input to the matching output of one of its producers (one shared wire), narrowing
// the kind; message 115 when no kind is common.
void blk_check_node_types(ElementRecord* e, const char* system_name);
// 1 when the element may take its place in the calling order now; preloads feedback inputs when
// the pass allows it (and then sets *pass to 0).
[[nodiscard]] int blk_check_input_kinds(ElementRecord* e, int* pass);
[[nodiscard]] int blk_preload_feedback(ElementRecord* e);
int blk_feedback_reaches(ElementRecord* e, int i);
ElementRecord* blk_input_producer(const ElementRecord* e, int i);
ElementRecord* blk_find_fanout(const DataflowWire* w, ElementRecord* const* list, int count);
void blk_preload_wire(DataflowWire* w);
// Inputs and outputs of an RF-subsystem or nested-system element from its system's port nodes
// (inputs first).
void blk_build_rfsub_ports(ElementRecord* e);
// A deep copy with its own values, nodes and new unconnected wires; null when memory ran out.
[[nodiscard]] ElementRecord* blk_clone_element(const ElementRecord* e);
// Replaces the probe's name with instance(system1.system2.name).
void blk_probe_qualified_name(ElementRecord* e, const char* instance, const char* const* names, int count);
// Empties the output wires and resets the state word for a new run.
void blk_release_outputs(ElementRecord* e);
// Frees the element's wires and producer list (a wire shared with a producer is freed by it).
void blk_free_wires(ElementRecord* e);

// Port nodes of a nested system that feed element inputs and are not driven inside (inputs), and
// those driven by element outputs (outputs), in port order; the count, and the nodes in `out`
// when it is given (room for the system's port count).
int sys_list_input_nodes(const SystemRecord* s, int32_t* out);
int sys_list_output_nodes(const SystemRecord* s, int32_t* out);
// Sample kinds at port k of a nested system (inputs counted first): 4 real, 8 complex; 8 when
// nothing is connected.
uint32_t sys_node_input_kind(const SystemRecord* s, int k);
uint32_t sys_node_output_kind(const SystemRecord* s, int k);

// --- Inline fast paths --------------------------------------------------------------------------
// The common cases of the operations above, taken many times a sample; the rest is out of line.
#include "element.h"

inline DataflowWire* blk_in(const ElementRecord* e, int i) {
    return (e->in_wires && i >= 0 && i < e->inputs) ? e->in_wires[i] : nullptr;
}
inline DataflowWire* blk_out(const ElementRecord* e, int i) {
    return (e->out_wires && i >= 0 && i < e->outputs) ? e->out_wires[i] : nullptr;
}

extern int blk_point_max_block;  // MAX_BLOCK_SIZE while the loop runs a point, else 0
int blk_read_max_block();
inline int blk_max_block() { return blk_point_max_block > 0 ? blk_point_max_block : blk_read_max_block(); }

[[nodiscard]] int blk_input_short(ElementRecord* e, DataflowWire* w, int n);
[[nodiscard]] inline int blk_input_ready(ElementRecord* e, int i, int n) {
    DataflowWire* w = blk_in(e, i);
    if (w && w->count >= n) {
        e->state &= ~(ST_WAITING | ST_INPUT_TOO_LARGE);
        return 1;
    }
    // Waiting for more samples of an input that goes on.
    if (w && !(w->flags & WF_END) && n <= blk_max_block()) {
        e->state |= ST_WAITING;
        return 0;
    }
    return blk_input_short(e, w, n);
}

[[nodiscard]] int blk_output_room(ElementRecord* e, int o, int64_t n);
[[nodiscard]] inline int blk_output_space(ElementRecord* e, int o, int64_t n) {
    DataflowWire* w = blk_out(e, o);
    if (w && n > 0 && !(e->state & ST_SOURCE_UNANNOUNCED)) {
        const int max = blk_max_block();
        if (w->count < max) return static_cast<int>(n < max - w->count ? n : max - w->count);
    }
    return blk_output_room(e, o, n);
}

[[nodiscard]] int blk_sync_values(ElementRecord* e, bool carrier);
[[nodiscard]] inline int blk_sync_rates(ElementRecord* e) {
    return (e->inputs < 2 || (e->state & ST_RATES_FIXED)) ? 1 : blk_sync_values(e, false);
}
[[nodiscard]] inline int blk_sync_rates_cx(ElementRecord* e) {
    return (e->inputs < 2 || (e->state & ST_RATES_FIXED)) ? 1 : blk_sync_values(e, true);
}

void blk_reserve_grow(ElementRecord* e, DataflowWire* w, int n);
inline void blk_reserve_output(ElementRecord* e, int o, int n) {
    DataflowWire* w = blk_out(e, o);
    if (w && n > 0 && static_cast<int64_t>(w->count) + n <= w->capacity) {
        e->state = (e->state & ~(ST_OUTPUT_FULL | ST_NO_MEMORY)) | ST_RESERVED;
        return;
    }
    blk_reserve_grow(e, w, n);
}

inline void blk_save_input_counts(ElementRecord* e) {
    for (int i = 0; i < e->inputs; ++i)
        if (DataflowWire* w = e->in_wires[i]) w->saved = w->count;
}

inline void blk_save_output_counts(ElementRecord* e) {
    for (int o = 0; o < e->outputs; ++o)
        if (DataflowWire* w = e->out_wires[o]) w->saved = w->count;
}

void blk_shift_wire(DataflowWire* w);
inline void blk_shift_inputs(ElementRecord* e) {
    for (int i = 0; i < e->inputs; ++i) {
        DataflowWire* w = e->in_wires[i];
        if (w && w->count != 0 && w->count != w->saved) blk_shift_wire(w);
    }
}

void blk_upconvert_wire(DataflowWire* w);
inline void blk_upconvert_outputs(ElementRecord* e) {
    for (int o = 0; o < e->outputs; ++o) {
        DataflowWire* w = e->out_wires[o];
        if (w && w->carrier != 0 && w->count != 0) blk_upconvert_wire(w);
    }
}

[[nodiscard]] void* blk_new_state(ElementRecord* e, int bytes);
[[nodiscard]] inline void* blk_state(ElementRecord* e, int bytes) {
    return e->block ? e->block : blk_new_state(e, bytes);
}

inline void blk_set_finished(ElementRecord* e) { e->state = (e->state & ~(ST_PRODUCED | ST_FRESH)) | ST_ACTIVE; }

inline void blk_count_source_samples(ElementRecord* e) {
    if (!(e->flags & EF_SOURCE)) return;
    if (DataflowWire* w = blk_out(e, 0)) blk_run_counters.source_samples += w->count - w->saved;
}
