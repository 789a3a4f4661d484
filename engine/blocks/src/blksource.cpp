// Waveform, constant and oscillator sources: bit patterns, periodic test waveforms, constants, a
// fixed local oscillator and a voltage-controlled oscillator. The stateless sources take their
// place in the waveform from the produced count of their output, which each run starts at 0.
#include <cmath>

#include "blkutil.h"
#include "eltdesc.h"

namespace {

enum { W_NSAMP, W_RATE, W_PERIOD, W_A, W_FOURTH, W_FIFTH, W_SIXTH };

// The period in samples: NSAMP x (PERIOD + Ts/2) / (NSAMP / SAMPLE_RATE), in that order.
int64_t waveform_period_samples(double nsamp, double length, double period) {
    const int64_t p = static_cast<int64_t>(nsamp * period / length);
    return p > 0 ? p : 1;
}

// One waveform sample per call; the value at time t into the current period of P' seconds.
template <class Value>
void waveform(ElementRecord* e, Value value) {
    const double nsamp = static_cast<double>(par_count(e, W_NSAMP)), rate = par(e, W_RATE);
    const double ts = 1.0 / rate, pp = par(e, W_PERIOD) + ts / 2;
    DataflowWire* w = source_room(e, par_count(e, W_NSAMP), 1);
    if (!w) return;
    set_rate(w, ts, 0);
    const int64_t p = waveform_period_samples(nsamp, nsamp / rate, pp);
    const double t = static_cast<double>(static_cast<uint64_t>(w->produced) % static_cast<uint64_t>(p)) * ts;
    wire_put(w, value(t, pp));
    e->state |= ST_PRODUCED;
}

void step_calc(ElementRecord* e) {
    const double a = par(e, W_A), t1 = par(e, W_FOURTH), t2 = par(e, W_FIFTH);
    waveform(e, [&](double t, double) { return (t1 <= t && t <= t2) ? a : 0.0; });
}

void pulse_calc(ElementRecord* e) {
    const double a = par(e, W_A), duty = par(e, W_FOURTH), t1 = par(e, W_FIFTH), t2 = par(e, W_SIXTH);
    waveform(e, [&](double t, double pp) {
        const double width = duty * pp;
        if (t1 <= t && t <= width - t2) return a;
        if (0 < t && t < t1) return a * t / t1;
        if (width - t2 < t && t < width) return a * (1 - (t - (width - t2)) / t2);
        return 0.0;
    });
}

void sawtooth_calc(ElementRecord* e) {
    const double a = par(e, W_A);
    waveform(e, [&](double t, double pp) { return a * t / pp; });
}

void triangle_calc(ElementRecord* e) {
    const double a = par(e, W_A);
    waveform(e, [&](double t, double pp) { return t <= pp / 2 ? 2 * a * t / pp : 2 * a - 2 * a * t / pp; });
}

void sqrsrc_calc(ElementRecord* e) {
    const double a = par(e, W_A);
    waveform(e, [&](double t, double pp) { return t <= pp / 2 ? a : -a; });
}

// BGEN: the low PERIOD bits of BIT_PATTERN, least significant first, again and again.
void bgen_calc(ElementRecord* e) {
    const int64_t pattern = par_count(e, 0), period = par_count(e, 1), nb = par_count(e, 2);
    DataflowWire* w = blk_out(e, 0);
    if (!w) return;
    const uint64_t remaining = static_cast<uint64_t>(nb - w->produced);
    const int k =
        static_cast<int>(static_cast<uint64_t>(period) < remaining ? static_cast<uint64_t>(period) : remaining);
    if (blk_output_space(e, 0, static_cast<int64_t>(remaining)) == 0) return;
    blk_reserve_output(e, 0, k);
    if (!(e->state & ST_RESERVED)) return;
    set_rate(w, 1.0 / par(e, 3), 0);
    for (int j = 0; j < k; ++j) wire_put(w, ((pattern >> j) & 1) ? 1.0 : 0.0);
    e->state |= ST_PRODUCED;
}

void rconst_calc(ElementRecord* e) {
    DataflowWire* w = source_room(e, par_count(e, 1), 1);
    if (!w) return;
    set_rate(w, 1.0 / par(e, 2), 0);
    wire_put(w, par(e, 0));
    e->state |= ST_PRODUCED;
}

void cconst_calc(ElementRecord* e) {
    DataflowWire* w = source_room(e, par_count(e, 2), 1);
    if (!w) return;
    set_rate(w, 1.0 / par(e, 3), 0);
    wire_put(w, Cd{par(e, 0), par(e, 1)});
    e->state |= ST_PRODUCED;
}

// OSC: the envelope of PLO watts into RS ohms at phase PHASE on carrier FLO.
void osc_calc(ElementRecord* e) {
    enum { NSAMP, RATE, PLO, FLO, F1, F2, M2, FDEV, TYPE, PHASE };
    DataflowWire* w = source_room(e, par_count(e, NSAMP), 1);
    if (!w) return;
    const double rate = par(e, RATE), flo = par(e, FLO);
    set_rate(w, 1.0 / rate, flo);
    double a = std::sqrt(2 * predefined(EQ_RS) * par(e, PLO));
    const double phi = par(e, PHASE) * eq_pi / 180;
    if (flo > rate / 2) a /= 2;
    wire_put(w, Cd{a * std::cos(phi), a * std::sin(phi)});
    e->state |= ST_PRODUCED;
}

struct VcoState {
    double phase;
};

// VCO: the phase moves by K hertz per volt of the control input around the carrier FLO.
void vco_calc(ElementRecord* e) {
    enum { FLO, FC, QLOAD, F, PSAV, R, K, T, FDEV };
    if (final_call(e)) return;
    if (!blk_input_ready(e, 0, 1)) return;
    auto* st = static_cast<VcoState*>(blk_state(e, sizeof(VcoState)));
    if (!st || (e->state & ST_ERROR)) return;
    blk_reserve_output(e, 0, 1);
    if (!(e->state & ST_RESERVED)) return;
    DataflowWire* in = blk_in(e, 0);
    DataflowWire* out = blk_out(e, 0);
    const double ts = in->ts, flo = par(e, FLO);
    set_rate(out, ts, flo);
    double a = std::sqrt(100 * par(e, PSAV));
    if (flo > 1 / (2 * ts)) a /= 2;
    if (in->carrier == 0)
        st->phase += eq_twopi * wire_get_re(in, 0) * ts * par(e, K);
    else
        st->phase = 0;
    wire_put(out, Cd{a * std::cos(st->phase - eq_halfpi), a * std::sin(st->phase - eq_halfpi)});
    wire_consume(in);
    e->state |= ST_PRODUCED;
}

const EltRegistration kSources[] = {
    {ELT_BGEN, {.block = bgen_calc}},         {ELT_STEP, {.block = step_calc}},
    {ELT_PULSE, {.block = pulse_calc}},       {ELT_SAWTOOTH, {.block = sawtooth_calc}},
    {ELT_TRIANGLE, {.block = triangle_calc}}, {ELT_SQRSRC, {.block = sqrsrc_calc}},
    {ELT_RCONST, {.block = rconst_calc}},     {ELT_CCONST, {.block = cconst_calc}},
    {ELT_OSC, {.block = osc_calc}},           {ELT_VCO, {.block = vco_calc}},
};

}  // namespace
