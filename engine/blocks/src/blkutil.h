#pragma once
// What the block routines share beside the dataflow protocol (dataflow.h): parameters by
// position, the common step of a source, and the engine's named values.
#include <cstdint>
#include <cstring>
#include <vector>

#include "dataflow.h"
#include "element.h"
#include "eqvars.h"
#include "numhost.h"
#include "sysmsg.h"

// Parameter i of the element (catalogue order), and as a count: truncated, held within range.
inline double par(const ElementRecord* e, int i) { return i < e->nparams ? e->values[i] : 0.0; }
// A value truncated to a whole number, held below 9.2e18 (NaN and the most negative values count
// as 0).
inline int64_t whole(double v) {
    if (!(v > -9.2e18)) return 0;
    return v < 9.2e18 ? static_cast<int64_t>(v) : INT64_C(9200000000000000000);
}
inline int64_t par_count(const ElementRecord* e, int i) { return whole(par(e, i)); }
inline int par_int(const ElementRecord* e, int i) {
    const int64_t v = par_count(e, i);
    return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int>(v);
}

// A predefined value of the engine (EQ_RS, EQ_MAX_BLOCK_SIZE ...).
inline double predefined(int var) { return eq_value(static_cast<int>(EQ_IDX_FREQ) + var); }

// The final call: the block state is freed; true when the call was the final one.
inline bool final_call(ElementRecord* e) {
    if (!(e->state & ST_ENDED)) return false;
    blk_free_state(e);
    return true;
}

// The common step of a source of `total` samples that appends k samples in this call: the output
// wire when room was made, else null (the first request announces the length; once all was
// produced the request for 0 samples ends the source).
[[nodiscard]] inline DataflowWire* source_room(ElementRecord* e, int64_t total, int k) {
    DataflowWire* w = blk_out(e, 0);
    if (!w) return nullptr;
    const int64_t remaining = total - w->produced;
    if (blk_output_space(e, 0, remaining > 0 ? remaining : 0) == 0) return nullptr;
    blk_reserve_output(e, 0, k);
    return (e->state & ST_RESERVED) ? w : nullptr;
}

// Both outputs take the sampling time and carrier.
inline void set_rate(DataflowWire* w, double ts, double carrier) {
    w->ts = ts;
    w->carrier = carrier;
}

// The smaller of two counts.
inline int least(int a, int b) { return a < b ? a : b; }

// The envelope's phase (0 for a zero or real sample) and its unwrapping by one turn at most.
double blk_envelope_phase(Cd x);
double blk_unwrap(double phase, double previous);

// Room for n samples on output o: true when the block may write them.
[[nodiscard]] inline bool reserve(ElementRecord* e, int o, int n) {
    blk_reserve_output(e, o, n);
    return e->state & ST_RESERVED;
}

// Room on output o for up to `groups` groups of `size` samples: the number of whole groups that
// fit, reserved; 0 when none does. A group larger than MAX_BLOCK_SIZE never fits, and asking for
// it ends a block that has not produced yet (message 134 after the run) instead of waiting.
[[nodiscard]] inline int reserve_groups(ElementRecord* e, int o, int64_t groups, int size) {
    const int k = blk_output_space(e, o, groups * size) / size;
    blk_reserve_output(e, o, (k > 0 ? k : 1) * size);
    return (k > 0 && (e->state & ST_RESERVED)) ? k : 0;
}

// The block state as `count` zeroed items of `size` bytes, made on first use; null when memory
// ran out (ST_NO_MEMORY).
[[nodiscard]] inline void* state_items(ElementRecord* e, int64_t count, int64_t size) {
    if (!e->block) {
        e->block = eng_calloc(count, size);
        if (!e->block) e->state |= ST_NO_MEMORY;
    }
    return e->block;
}

// Every stored input sample mapped by f (Cd to Cd) onto output 0, which keeps the input's sampling
// time and carrier.
template <class F>
void map_samples(ElementRecord* e, F f) {
    if (!blk_input_ready(e, 0, 1)) return;
    DataflowWire *in = blk_in(e, 0), *out = blk_out(e, 0);
    const int n = blk_output_space(e, 0, in->count);
    if (!reserve(e, 0, n)) return;
    set_rate(out, in->ts, in->carrier);
    for (int j = 0; j < n; ++j) wire_put(out, f(wire_get(in, j)));
    wire_consume(in, n);
    e->state |= ST_PRODUCED;
}

// --- Batch forms (dataflow.h) ----------------------------------------------------------------------

// Rates of a block that takes `in` samples from every input and gives `out` to every output per
// step, without draws or end.
inline bool fixed_rates(BlkBatchRates* r, int32_t in, int32_t out, int32_t draws = 0, bool gauss = false) {
    *r = BlkBatchRates{in, out, draws, gauss, INT64_MAX};
    return true;
}

// The first n samples of a wire as real values (wire_get_re's): the wire's own array when it holds
// real samples, else their real parts copied into `scratch`.
inline const double* real_parts(DataflowWire* w, int64_t n, std::vector<double>& scratch) {
    if ((w->flags & (WF_COMPLEX | WF_REAL)) == WF_REAL) return wire_real(w);
    scratch.resize(static_cast<size_t>(n));
    for (int64_t j = 0; j < n; ++j) scratch[static_cast<size_t>(j)] = wire_get_re(w, static_cast<int>(j));
    return scratch.data();
}

// n real values appended by the wire's kind, as wire_put appends them (at once onto a real wire).
inline void append_reals(DataflowWire* w, const double* v, int64_t n) {
    if ((w->flags & (WF_COMPLEX | WF_REAL)) != WF_REAL) {
        for (int64_t j = 0; j < n; ++j) wire_put(w, v[j]);
        return;
    }
    std::memcpy(wire_real(w) + w->count, v, static_cast<size_t>(n) * sizeof(double));
    w->count += static_cast<int32_t>(n);
    w->produced += n;
}

// Output o with room for n more samples in a batch, else null (ST_NO_MEMORY, or ST_ERROR when the
// output would pass MAX_BLOCK_SIZE, which the loop never asks).
[[nodiscard]] inline DataflowWire* batch_room(ElementRecord* e, int o, int64_t n) {
    blk_reserve_output(e, o, static_cast<int>(n));
    if (e->state & ST_RESERVED) return blk_out(e, o);
    if (!(e->state & ST_NO_MEMORY)) e->state |= ST_ERROR;
    return nullptr;
}

// Each stored input sample followed by factor - 1 zeros (or repeated factor times) at 1 / factor
// of the sampling time; the carrier is passed on when asked.
void blk_expand(ElementRecord* e, int factor, bool zeros, bool carrier);
