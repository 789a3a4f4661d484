// Delays, toggles, multiplexers and demultiplexers, each real block with a complex twin that does
// the same on envelope samples (the wire's kind decides).
#include <cstdint>
#include <vector>

#include "blkutil.h"
#include "eltdesc.h"

namespace {

// RDELAY and CDELAY: D zeros ahead of the input. A run's output starts with the zeros, so while
// fewer than D samples were produced the rest of them is still owed: a delay longer than one
// call's room goes on with zeros in the next call instead of coming out short.
void delay_calc(ElementRecord* e) {
    if (!blk_input_ready(e, 0, 1)) return;
    DataflowWire *in = blk_in(e, 0), *out = blk_out(e, 0);
    const int64_t d = par_count(e, 0);
    const int64_t z = out->produced < d ? d - out->produced : 0;
    const int n = blk_output_space(e, 0, z + in->count);
    if (!reserve(e, 0, n)) return;
    set_rate(out, in->ts, in->carrier);
    const int zeros = z < n ? static_cast<int>(z) : n;
    for (int j = 0; j < zeros; ++j) wire_put(out, 0.0);
    for (int j = 0; j < n - zeros; ++j) wire_put(out, wire_get(in, j));
    wire_consume(in, n - zeros);
    e->state |= ST_PRODUCED;
}

// Once its zeros are out, a delay moves one sample a step: it runs in batches.
bool delay_rates(const ElementRecord* e, BlkBatchRates* r) {
    const DataflowWire* out = blk_out(e, 0);
    return out && out->produced >= par_count(e, 0) && fixed_rates(r, 1, 1);
}

thread_local std::vector<double> g_delayed;  // a batch may run on a worker thread

void delay_batch(ElementRecord* e, int64_t steps, const double*) {
    DataflowWire *in = blk_in(e, 0), *out = batch_room(e, 0, steps);
    if (!out) return;
    set_rate(out, in->ts, in->carrier);
    if ((in->flags & (WF_COMPLEX | WF_REAL)) == WF_REAL)
        append_reals(out, real_parts(in, steps, g_delayed), steps);
    else
        for (int64_t j = 0; j < steps; ++j) wire_put(out, wire_get(in, static_cast<int>(j)));
    wire_consume(in, static_cast<int>(steps));
}

const BlkBatchForm kDelayBatch{delay_rates, delay_batch};

// RTOGGLE and CTOGGLE: input 0 for the first NS samples of a run, input 1 after; both inputs
// are consumed in step.
void toggle_calc(ElementRecord* e) {
    if (!blk_input_ready(e, 0, 1) || !blk_input_ready(e, 1, 1) || !blk_sync_rates(e) || !blk_sync_rates_cx(e)) return;
    DataflowWire *a = blk_in(e, 0), *b = blk_in(e, 1), *out = blk_out(e, 0);
    const int n = blk_output_space(e, 0, least(a->count, b->count));
    if (!reserve(e, 0, n)) return;
    set_rate(out, a->ts, a->carrier);
    const int64_t ns = par_count(e, 0);
    for (int j = 0; j < n; ++j) wire_put(out, out->produced < ns ? wire_get(a, j) : wire_get(b, j));
    wire_consume(a, n);
    wire_consume(b, n);
    e->state |= ST_PRODUCED;
}

// Samples moved in the current block of input (output) 1 and 2; kept across runs, so a new run
// goes on with the pattern where the last one stopped.
struct MuxCounters {
    int32_t c1, c2;
};

// Counts n1 then n2 in turn; the side whose block is current, 0 or 1.
int mux_side(const MuxCounters* st, int n1) { return st->c1 < n1 ? 0 : 1; }
void mux_advance(MuxCounters* st, int side, int n1, int n2) {
    if (side == 0) {
        if (++st->c1 == n1) st->c2 = 0;
    } else if (++st->c2 == n2) {
        st->c1 = 0;
    }
}

// RMUX and CMUX: n1 samples from input 0, then n2 from input 1; one sample per call.
void mux_calc(ElementRecord* e) {
    if (final_call(e)) return;
    auto* st = static_cast<MuxCounters*>(blk_state(e, sizeof(MuxCounters)));
    if (!st) return;
    const int n1 = par_int(e, 0), n2 = par_int(e, 1);
    if (st->c1 < n1 && !blk_input_ready(e, 0, 1)) return;
    if (st->c2 < n2 && !blk_input_ready(e, 1, 1)) return;
    if (!blk_sync_rates(e) || !blk_sync_rates_cx(e) || !reserve(e, 0, 1)) return;
    DataflowWire *a = blk_in(e, 0), *out = blk_out(e, 0);
    set_rate(out, a->ts, a->carrier);
    if (st->c1 >= n1 && st->c2 >= n2) return;
    const int side = mux_side(st, n1);
    DataflowWire* in = blk_in(e, side);
    wire_put(out, wire_get(in, 0));
    wire_consume(in);
    mux_advance(st, side, n1, n2);
    e->state |= ST_PRODUCED;
}

// RDMUX and CDMUX: n1 samples to output 0, then n2 to output 1; one sample per call.
void dmux_calc(ElementRecord* e) {
    if (final_call(e)) return;
    if (!blk_input_ready(e, 0, 1)) return;
    auto* st = static_cast<MuxCounters*>(blk_state(e, sizeof(MuxCounters)));
    if (!st) return;
    const int n1 = par_int(e, 0), n2 = par_int(e, 1);
    DataflowWire* in = blk_in(e, 0);
    for (int o = 0; o < 2; ++o)
        if (DataflowWire* w = blk_out(e, o)) set_rate(w, in->ts, in->carrier);
    if (st->c1 >= n1 && st->c2 >= n2) return;
    const int side = mux_side(st, n1);
    if (!reserve(e, side, 1)) return;
    wire_put(blk_out(e, side), wire_get(in, 0));
    wire_consume(in);
    mux_advance(st, side, n1, n2);
    e->state |= ST_PRODUCED;
}

const EltRegistration kRouting[] = {
    {ELT_RDELAY, {.block = delay_calc, .batch = &kDelayBatch}},
    {ELT_CDELAY, {.block = delay_calc, .batch = &kDelayBatch}},
    {ELT_RTOGGLE, {.block = toggle_calc}},
    {ELT_CTOGGLE, {.block = toggle_calc}},
    {ELT_RMUX, {.block = mux_calc}},
    {ELT_CMUX, {.block = mux_calc}},
    {ELT_RDMUX, {.block = dmux_calc}},
    {ELT_CDMUX, {.block = dmux_calc}},
};

}  // namespace
