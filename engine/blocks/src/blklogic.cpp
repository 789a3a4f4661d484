// Digital logic on real samples: a sample is high from 0.5 on (a NaN is low) and outputs are 0.0
// or 1.0. Gates and selectors are truth tables; the latch, the flip-flops with active-low clear
// and preset, the shift register and the clock divider act on rising clock edges; the clock
// source counts samples. States live from first use to the final call, across runs.
#include <bit>
#include <climits>
#include <cstdint>

#include "blkutil.h"
#include "eltdesc.h"

namespace {

int level(double x) { return x >= 0.5 ? 1 : 0; }

constexpr int kMaxInputs = 5, kMaxOutputs = 2;

// A sample on every input, their rates agreed, and room for the same k samples on every output
// (as many as every input holds and every output takes), which take input 0's sampling time and
// carrier; k, or 0 when the call ends here.
int logic_begin(ElementRecord* e) {
    for (int i = 0; i < e->inputs; ++i)
        if (!blk_input_ready(e, i, 1)) return 0;
    if (!blk_sync_rates(e) || !blk_sync_rates_cx(e)) return 0;
    int k = INT_MAX;
    for (int i = 0; i < e->inputs; ++i) k = least(k, blk_in(e, i)->count);
    for (int o = 0; o < e->outputs && k > 0; ++o) k = blk_output_space(e, o, k);
    if (k == 0) return 0;
    for (int o = 0; o < e->outputs; ++o)
        if (!reserve(e, o, k)) return 0;
    const DataflowWire* in = blk_in(e, 0);
    for (int o = 0; o < e->outputs; ++o) set_rate(blk_out(e, o), in->ts, in->carrier);
    return k;
}

// The levels of input i's first sample.
int first_level(const ElementRecord* e, int i) { return level(wire_real(blk_in(e, i))[0]); }

// Runs step(in, out) over k samples: the input levels in, the output levels out.
template <class Step>
void logic_run(ElementRecord* e, int k, Step step) {
    int in[kMaxInputs] = {}, out[kMaxOutputs] = {};
    for (int j = 0; j < k; ++j) {
        for (int i = 0; i < e->inputs; ++i) in[i] = level(wire_real(blk_in(e, i))[j]);
        step(in, out);
        for (int o = 0; o < e->outputs; ++o) wire_put(blk_out(e, o), static_cast<double>(out[o]));
    }
    for (int i = 0; i < e->inputs; ++i) wire_consume(blk_in(e, i), k);
    e->state |= ST_PRODUCED;
}

// --- Gates and selectors -------------------------------------------------------------------------

// Row index: the input levels with input 0 as the highest bit; entry: output o in bit o.
struct TruthTable {
    int32_t id;
    uint8_t rows[8];
};

const TruthTable kTables[] = {
    {ELT_XOR, {0, 1, 1, 0}},
    {ELT_OR, {0, 1, 1, 1}},
    {ELT_AND, {0, 0, 0, 1}},
    {ELT_NOR, {1, 0, 0, 0}},
    {ELT_NAND, {1, 1, 1, 0}},
    {ELT_INV, {1, 0}},
    // TBMUX over (g, s, d).
    {ELT_TBMUX, {0, 0, 0, 1, 1, 0, 1, 1}},
    // TBDMUX over (g, s): active-low outputs y0, y1 and active-low enable g.
    {ELT_TBDMUX, {0b10, 0b01, 0b11, 0b11}},
};

void gate_calc(ElementRecord* e) {
    const TruthTable* t = nullptr;
    for (const TruthTable& c : kTables)
        if (c.id == e->id) t = &c;
    const int k = logic_begin(e);
    if (k == 0 || !t) return;
    logic_run(e, k, [&](const int* in, int* out) {
        int row = 0;
        for (int i = 0; i < e->inputs; ++i) row = 2 * row + in[i];
        for (int o = 0; o < e->outputs; ++o) out[o] = (t->rows[row] >> o) & 1;
    });
}

// --- Latch and flip-flops ------------------------------------------------------------------------

// The latch: inputs d, enable.
void latch_calc(ElementRecord* e) {
    if (final_call(e)) return;
    const int k = logic_begin(e);
    auto* held = static_cast<int32_t*>(k ? blk_state(e, sizeof(int32_t)) : nullptr);
    if (!held) return;
    logic_run(e, k, [&](const int* in, int* out) {
        if (in[1]) *held = in[0];
        out[0] = *held;
    });
}

struct FlipFlop {
    int32_t clock;  // the previous clock level
    int32_t q;
};

// Active-low clear and preset: both low set q and q-bar high; one low forces q; true when neither
// is low and the clock decides.
bool forced(int clr, int pre, int* out) {
    if (clr && pre) return false;
    out[0] = clr ? 1 : !pre ? 1 : 0;
    out[1] = clr ? 0 : 1;
    return true;
}

// A flip-flop with clear on input 0, preset on the last input and the clock on input `clock`:
// on a rising edge q becomes next(inputs, q). The state is made on first use with the first clock
// level, so that the first sample is no rising edge.
template <class Next>
void flip_flop(ElementRecord* e, int clock, Next next) {
    if (final_call(e)) return;
    const int k = logic_begin(e);
    if (k == 0) return;
    const bool first = !e->block;
    auto* st = static_cast<FlipFlop*>(blk_state(e, sizeof(FlipFlop)));
    if (!st) return;
    if (first) st->clock = first_level(e, clock);
    const int preset = e->inputs - 1;
    logic_run(e, k, [&](const int* in, int* out) {
        if (!forced(in[0], in[preset], out)) {
            if (!st->clock && in[clock]) st->q = next(in, st->q);
            out[0] = st->q;
            out[1] = !st->q;
        }
        st->clock = in[clock];
        st->q = out[0];
    });
}

// DFF: inputs clear, clock, d, preset.
void dff_calc(ElementRecord* e) {
    flip_flop(e, 1, [](const int* in, int) { return in[2]; });
}

// JKFF: inputs clear, k, clock, j, preset.
void jkff_calc(ElementRecord* e) {
    flip_flop(e, 2, [](const int* in, int q) {
        const int j = in[3], k = in[1];
        return j && k ? !q : j ? 1 : k ? 0 : q;
    });
}

// --- Shift register and clock divider ------------------------------------------------------------

struct ShiftRegister {
    uint64_t r;     // bit i: stage i; stage L holds the feedback
    uint32_t taps;  // the stages that feed back, as a mask over stages 0 .. L-1
    int32_t clock, last, held;
};

// The feedback: the parity of the tapped stages.
uint64_t feedback(const ShiftRegister* st, int len) {
    return static_cast<uint64_t>(std::popcount(st->r & st->taps) & 1) << len;
}

// LFSR: at each rising clock the output takes the stage-0 value captured at the previous one and
// the register shifts towards stage 0, the feedback entering stage L - 1. INITIAL_CONTENT's bit i
// loads stage L - 1 - i; TAP_CONNECTIONS' bit i (below L) taps stage L - 1 - i.
void lfsr_calc(ElementRecord* e) {
    enum { SR_LENGTH, TAP_CONNECTIONS, INITIAL_CONTENT };
    if (final_call(e)) return;
    const int k = logic_begin(e);
    if (k == 0) return;
    const int len = par_int(e, SR_LENGTH);
    const bool first = !e->block;
    auto* st = static_cast<ShiftRegister*>(blk_state(e, sizeof(ShiftRegister)));
    if (!st) return;
    if (first) {
        const auto content = static_cast<uint32_t>(par_count(e, INITIAL_CONTENT));
        const auto taps = static_cast<uint32_t>(par_count(e, TAP_CONNECTIONS));
        for (int i = 0; i < len; ++i) {
            st->r |= static_cast<uint64_t>((content >> i) & 1) << (len - 1 - i);
            st->taps |= ((taps >> i) & 1u) << (len - 1 - i);
        }
        st->r |= feedback(st, len);
        st->clock = first_level(e, 0);
    }
    logic_run(e, k, [&](const int* in, int* out) {
        if (!st->clock && in[0]) {
            st->last = st->held;
            st->held = static_cast<int32_t>(st->r & 1);
            st->r >>= 1;
            st->r |= feedback(st, len);
        }
        st->clock = in[0];
        out[0] = st->last;
    });
}

struct Divider {
    int32_t clock, out;
    int64_t counter;
};

// DIVN: counts rising edges down modulo N from N0; high while the count is below half of N.
void divn_calc(ElementRecord* e) {
    enum { N, N0 };
    if (final_call(e)) return;
    const int k = logic_begin(e);
    if (k == 0) return;
    const bool first = !e->block;
    auto* st = static_cast<Divider*>(blk_state(e, sizeof(Divider)));
    if (!st) return;
    const int64_t m = par_count(e, N);
    if (first) {
        st->clock = first_level(e, 0);
        st->counter = par_count(e, N0);
    }
    logic_run(e, k, [&](const int* in, int* out) {
        if (!st->clock && in[0]) {
            int64_t v = st->counter - 1;
            if (v < 1) v += m;
            st->counter = v % m;
            st->out = m / 2 > st->counter ? 1 : 0;
        }
        st->clock = in[0];
        out[0] = st->out;
    });
}

// --- Clock source --------------------------------------------------------------------------------

struct ClockState {
    double elapsed;
    int32_t started;
    int64_t start;  // the produced count when the clock started
};

// DCLK: NSAMP samples at SAMPLE_RATE; low until DELAY has passed, then high for the first
// DUTY x PERIOD of each period. The call in which the delay runs out writes nothing.
void dclk_calc(ElementRecord* e) {
    enum { PERIOD, DELAY, DUTY, NSAMP, SAMPLE_RATE };
    if (final_call(e)) return;
    DataflowWire* out = blk_out(e, 0);
    if (!out) return;
    const int64_t remaining = par_count(e, NSAMP) - out->produced;
    if (blk_output_space(e, 0, remaining > 0 ? remaining : 0) == 0 || !reserve(e, 0, 1)) return;
    auto* st = static_cast<ClockState*>(blk_state(e, sizeof(ClockState)));
    if (!st) return;
    const double rate = par(e, SAMPLE_RATE), ts = 1 / rate, duty = par(e, DUTY), period = par(e, PERIOD);
    set_rate(out, ts, 0);
    e->state |= ST_PRODUCED;
    if (!st->started) {
        st->elapsed += ts;
        if (st->elapsed < par(e, DELAY)) {
            wire_put(out, 0.0);
            return;
        }
        st->started = 1;
        st->start = out->produced;
        return;
    }
    int64_t p = whole(period * rate + 0.5);
    if (p < 1) p = 1;
    const int64_t high = whole(static_cast<double>(p) * duty + 0.5);
    const int64_t n = (out->produced - st->start) % p;
    const double t = static_cast<double>(n) * ts;
    wire_put(out, n <= high - 1 && t >= 0 && t < duty * period ? 1.0 : 0.0);
}

const EltRegistration kLogic[] = {
    {ELT_XOR, {.block = gate_calc}},   {ELT_OR, {.block = gate_calc}},     {ELT_AND, {.block = gate_calc}},
    {ELT_NOR, {.block = gate_calc}},   {ELT_NAND, {.block = gate_calc}},   {ELT_INV, {.block = gate_calc}},
    {ELT_TBMUX, {.block = gate_calc}}, {ELT_TBDMUX, {.block = gate_calc}}, {ELT_LATCH, {.block = latch_calc}},
    {ELT_DFF, {.block = dff_calc}},    {ELT_JKFF, {.block = jkff_calc}},   {ELT_LFSR, {.block = lfsr_calc}},
    {ELT_DIVN, {.block = divn_calc}},  {ELT_DCLK, {.block = dclk_calc}},
};

}  // namespace
