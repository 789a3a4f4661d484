// Measurement probes: terminal blocks that register once in the current run's probe lists and
// then write one record per call (bit-error ratio, RMS value, mean power, the waveform, the
// instantaneous frequency, the signal-to-noise ratio) through fm_write_probe.
#include <cmath>

#include "blkutil.h"
#include "datblock.h"
#include "eltdesc.h"
#include "hostmsg.h"
#include "probeout.h"

namespace {

// Waits for one sample on every input (BERP and SNRP also agree the sampling times), registers
// on the first productive call and makes the state; false when the call ends there.
template <class State>
State* probe_begin(ElementRecord* e, bool two, bool wave, uint32_t a, uint32_t b) {
    if (final_call(e)) return nullptr;
    for (int i = 0; i < e->inputs; ++i)
        if (!blk_input_ready(e, i, 1)) return nullptr;
    if (two && !blk_sync_rates(e)) return nullptr;
    if (e->state & ST_PROBE_FIRST) {
        if (wave)
            SysAddWaveProbe(e, a, b);
        else
            SysAddValueProbe(e, a, b);
        e->state &= ~ST_PROBE_FIRST;
    }
    return static_cast<State*>(blk_state(e, sizeof(State)));
}

// One value at position 0, as the value probes write it.
void write_value(ElementRecord* e, double v) {
    const DataflowWire* in = blk_in(e, 0);
    int64_t position = 0;
    if (fm_write_probe(e->probe_number, 1, &v, &position, in->ts, in->carrier, WF_REAL)) {
        e->state |= ST_ERROR;
        return;
    }
    e->state |= ST_PRODUCED;
}

struct BerState {
    int64_t compared, differed;
};

void berp_calc(ElementRecord* e) {
    auto* st = probe_begin<BerState>(e, true, false, 0, 0);
    if (!st) return;
    DataflowWire *a = blk_in(e, 0), *b = blk_in(e, 1);
    const int n = least(a->count, b->count);
    for (int j = 0; j < n; ++j) {
        ++st->compared;
        if (!eng_fequal(wire_get_re(a, j), wire_get_re(b, j))) ++st->differed;
    }
    wire_consume(a, n);
    wire_consume(b, n);
    write_value(e, static_cast<double>(st->differed) / static_cast<double>(st->compared));
}

struct PowerState {
    double sum;
    int64_t count;
};

// RMSP and AVGPP: one sample per call into the running mean of the squared magnitude.
PowerState* power_step(ElementRecord* e, uint32_t word) {
    auto* st = probe_begin<PowerState>(e, false, false, 0, word);
    if (!st) return nullptr;
    DataflowWire* in = blk_in(e, 0);
    st->sum += cabsq(wire_get(in, 0));
    ++st->count;
    wire_consume(in);
    return st;
}

void rmsp_calc(ElementRecord* e) {
    if (PowerState* st = power_step(e, 3)) write_value(e, std::sqrt(st->sum / static_cast<double>(st->count)));
}

// The mean power of the samples: the sum of squared magnitudes over the samples summed.
void avgpp_calc(ElementRecord* e) {
    if (PowerState* st = power_step(e, 2)) write_value(e, st->sum / static_cast<double>(st->count));
}

struct SignalState {
    int64_t position;
    double values[2];
};

void signal_probe_calc(ElementRecord* e) {
    auto* st = probe_begin<SignalState>(e, false, true, 0, 3);
    if (!st) return;
    DataflowWire* in = blk_in(e, 0);
    if (in->ts == 0) return;
    const Cd x = wire_get(in, 0);
    st->values[0] = x.re;
    st->values[1] = x.im;
    const int n = (in->flags & WF_COMPLEX) ? 2 : 1;
    int64_t position = st->position;
    if (fm_write_probe(e->probe_number, n, st->values, &position, in->ts, in->carrier,
                       static_cast<int>(in->flags & WF_KINDS))) {
        e->state |= ST_ERROR;
        return;
    }
    st->position = position;
    wire_consume(in);
    e->state |= ST_PRODUCED;
}

struct TrajectoryState {
    double previous;
};

// The instantaneous frequency: the phase step over one sample, plus the wire's carrier.
void ftrajp_calc(ElementRecord* e) {
    const bool first = !e->block && !(e->state & ST_ENDED);
    auto* st = probe_begin<TrajectoryState>(e, false, true, 0x800000, 8);
    if (!st) return;
    DataflowWire* in = blk_in(e, 0);
    const double phase = blk_envelope_phase(wire_get(in, 0));
    if (first) st->previous = phase;
    const double d = blk_unwrap(phase, st->previous) - st->previous;
    const double f = d / (eq_twopi * in->ts) + in->carrier;
    int64_t position = in->produced - in->count;
    if (fm_write_probe(e->probe_number, 1, &f, &position, in->ts, in->carrier, WF_REAL)) {
        e->state |= ST_ERROR;
        return;
    }
    wire_consume(in);
    st->previous = phase;
    e->state |= ST_PRODUCED;
}

struct SnrState {
    double s0, s1;
};

// Input 0 carries signal and noise, input 1 the clean signal.
void snrp_calc(ElementRecord* e) {
    auto* st = probe_begin<SnrState>(e, true, false, 0, 0);
    if (!st) return;
    DataflowWire *a = blk_in(e, 0), *b = blk_in(e, 1);
    const int n = least(a->count, b->count);
    for (int j = 0; j < n; ++j) {
        st->s0 += cabsq(wire_get(a, j));
        st->s1 += cabsq(wire_get(b, j));
    }
    wire_consume(a, n);
    wire_consume(b, n);
    const double d = st->s0 - st->s1;
    double r = 1e20;
    if (d > 0) r = std::fmin(par(e, 0) * st->s1 / d, 1e20);
    write_value(e, r);
}

const EltRegistration kProbes[] = {
    {ELT_BERP, {.block = berp_calc}},       {ELT_RMSP, {.block = rmsp_calc}},     {ELT_AVGPP, {.block = avgpp_calc}},
    {ELT_SP, {.block = signal_probe_calc}}, {ELT_FTRAJP, {.block = ftrajp_calc}}, {ELT_SNRP, {.block = snrp_calc}},
};

}  // namespace
