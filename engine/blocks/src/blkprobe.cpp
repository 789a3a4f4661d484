// Measurement probes: terminal blocks that register once in the current run's probe lists and
// then write one record per call (bit-error ratio, RMS value, mean power, the waveform, the
// instantaneous frequency, the signal-to-noise ratio) through fm_write_probe.
#include <cmath>
#include <cstdio>
#include <vector>

#include "blkutil.h"
#include "datblock.h"
#include "eltdesc.h"
#include "hostmsg.h"
#include "probeout.h"
#include "sysmsg.h"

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
    bool told;  // the streams were said to be out of step
};

// Inputs of another kind than real, as real values.
std::vector<double> g_ber_a, g_ber_b;

// Two bit streams out of step differ half the time whatever the noise: a filter or a pulse
// shape delays the data and not its reference. A rate near 0.5 once many bits were compared says
// so, once a run, with what mends it.
constexpr int64_t kOutOfStepBits = 1000;
constexpr double kOutOfStepMargin = 0.05;

void ber_out_of_step(const ElementRecord* e, BerState* st) {
    if (st->told || st->compared < kOutOfStepBits) return;
    st->told = true;
    const double rate = static_cast<double>(st->differed) / static_cast<double>(st->compared);
    if (std::fabs(rate - 0.5) > kOutOfStepMargin) return;
    char text[400];
    std::snprintf(text, sizeof text,
                  "The bit error rate is %.3f over %lld bits, near 0.5: the two bit streams compared are likely out "
                  "of step. Where a filter or another block delays one of them, delay the other by as many samples "
                  "with an RDELAY element (its parameter D).",
                  rate, static_cast<long long>(st->compared));
    blk_report(e, EM_TEXT, text, nullptr, nullptr, SYSMSG_KIND_WARNING);
}

// n pairs of bits compared, and the ratio so far written.
void ber_compare(ElementRecord* e, BerState* st, int n) {
    DataflowWire *a = blk_in(e, 0), *b = blk_in(e, 1);
    const double *x = real_parts(a, n, g_ber_a), *y = real_parts(b, n, g_ber_b);
    int64_t differed = 0;
    // Counted without a branch on the outcome, which is as random as the errors.
    for (int j = 0; j < n; ++j) differed += !eng_fequal(x[j], y[j]);
    st->compared += n;
    st->differed += differed;
    ber_out_of_step(e, st);
    wire_consume(a, n);
    wire_consume(b, n);
    write_value(e, static_cast<double>(st->differed) / static_cast<double>(st->compared));
}

void berp_calc(ElementRecord* e) {
    auto* st = probe_begin<BerState>(e, true, false, 0, 0);
    if (!st) return;
    ber_compare(e, st, least(blk_in(e, 0)->count, blk_in(e, 1)->count));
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

// n input samples written to the waveform (a complex one as real and imaginary parts), from
// `values` when it holds them; the last one is kept in the state.
void signal_write(ElementRecord* e, SignalState* st, int n, const double* values) {
    DataflowWire* in = blk_in(e, 0);
    const Cd x = wire_get(in, n - 1);
    st->values[0] = x.re;
    st->values[1] = x.im;
    const int parts = (in->flags & WF_COMPLEX) ? 2 : 1;
    int64_t position = st->position;
    if (fm_write_probe(e->probe_number, int64_t{parts} * n, values ? values : st->values, &position, in->ts,
                       in->carrier, static_cast<int>(in->flags & WF_KINDS))) {
        e->state |= ST_ERROR;
        return;
    }
    st->position = position;
    wire_consume(in, n);
    e->state |= ST_PRODUCED;
}

void signal_probe_calc(ElementRecord* e) {
    auto* st = probe_begin<SignalState>(e, false, true, 0, 3);
    if (!st) return;
    if (blk_in(e, 0)->ts == 0) return;
    signal_write(e, st, 1, nullptr);
}

// Probes in batches: a sample (a pair of bits) a step; the bit-error ratio is written once a batch,
// which leaves the value the steps would have left.
bool probe_rates(const ElementRecord* e, BlkBatchRates* r) {
    return e->block && !(e->state & ST_PROBE_FIRST) && fixed_rates(r, 1, 0);
}

void berp_batch(ElementRecord* e, int64_t steps, const double*) {
    ber_compare(e, static_cast<BerState*>(e->block), static_cast<int>(steps));
}

std::vector<double> g_wave;

void signal_batch(ElementRecord* e, int64_t steps, const double*) {
    const DataflowWire* in = blk_in(e, 0);
    const bool complex = in->flags & WF_COMPLEX;
    const int n = static_cast<int>(steps);
    g_wave.resize(static_cast<size_t>(complex ? 2 * n : n));
    for (int j = 0; j < n; ++j) {
        const Cd x = wire_get(in, j);
        if (complex) {
            g_wave[2 * static_cast<size_t>(j)] = x.re;
            g_wave[2 * static_cast<size_t>(j) + 1] = x.im;
        } else {
            g_wave[static_cast<size_t>(j)] = x.re;
        }
    }
    signal_write(e, static_cast<SignalState*>(e->block), n, g_wave.data());
}

const BlkBatchForm kBerpBatch{probe_rates, berp_batch}, kSignalBatch{probe_rates, signal_batch};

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
    {ELT_BERP, {.block = berp_calc, .batch = &kBerpBatch}},
    {ELT_RMSP, {.block = rmsp_calc}},
    {ELT_AVGPP, {.block = avgpp_calc}},
    {ELT_SP, {.block = signal_probe_calc, .batch = &kSignalBatch}},
    {ELT_FTRAJP, {.block = ftrajp_calc}},
    {ELT_SNRP, {.block = snrp_calc}},
};

}  // namespace
