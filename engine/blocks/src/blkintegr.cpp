// General signal-processing blocks: the complex integrator, integrate-and-dump, the
// cross-correlator, the sample repeater, the frequency divider for envelopes, the
// voltage-controlled amplifier and the tap reader of the data-driven FIR filter.
#include <cmath>

#include "blkfir.h"
#include "blkutil.h"
#include "datblock.h"
#include "eltdesc.h"
#include "eqsweep.h"

namespace {


// CINTG: the running sum of x Ts, kept across runs.
void cintg_calc(ElementRecord* e) {
    if (final_call(e)) return;
    if (!blk_input_ready(e, 0, 1)) return;
    auto* sum = static_cast<Cd*>(blk_state(e, sizeof(Cd)));
    if (!sum) return;
    DataflowWire *in = blk_in(e, 0), *out = blk_out(e, 0);
    set_rate(out, in->ts, in->carrier);
    const int n = blk_output_space(e, 0, in->count);
    if (!reserve(e, 0, n)) return;
    for (int j = 0; j < n; ++j) {
        *sum = *sum + wire_get(in, j) * in->ts;
        wire_put(out, *sum);
    }
    wire_consume(in, n);
    e->state |= ST_PRODUCED;
}

struct DumpState {
    int32_t count;
    double sum;
};

// INTDUMP: the mean of each group of N samples at N times the sampling time. Every stored sample
// is taken in one call (a call that only sums produces nothing, and the loop would stop while
// samples still wait); the sample that completes a group is taken only once the output has room
// for its mean.
void intdump_calc(ElementRecord* e) {
    if (final_call(e)) return;
    if (!blk_input_ready(e, 0, 1)) return;
    auto* st = static_cast<DumpState*>(blk_state(e, sizeof(DumpState)));
    if (!st) return;
    const int64_t nsum = par_count(e, 0);
    DataflowWire *in = blk_in(e, 0), *out = blk_out(e, 0);
    const int64_t groups = (st->count + in->count) / nsum;
    int room = 0;
    if (groups > 0) {
        set_rate(out, static_cast<double>(nsum) * in->ts, in->carrier);
        room = blk_output_space(e, 0, groups);
        if (!reserve(e, 0, room)) room = 0;
    }
    const double* x = wire_real(in);
    int j = 0;
    for (; j < in->count; ++j) {
        if (st->count + 1 == nsum && room == 0) break;
        st->sum += x[j];
        if (++st->count == nsum) {
            wire_put(out, st->sum / static_cast<double>(nsum));
            st->count = 0;
            st->sum = 0;
            --room;
            e->state |= ST_PRODUCED;
        }
    }
    wire_consume(in, j);
}

// CRLTR: per frame of L samples the 2L + 1 lags -L .. L of the cross-correlation.
void crltr_calc(ElementRecord* e) {
    const int l = par_int(e, 0);
    if (!blk_input_ready(e, 0, l) || !blk_input_ready(e, 1, l) || !blk_sync_rates(e) || !blk_sync_rates_cx(e)) return;
    if (!reserve(e, 0, 2 * l + 1)) return;
    DataflowWire *a = blk_in(e, 0), *b = blk_in(e, 1), *out = blk_out(e, 0);
    set_rate(out, a->ts, a->carrier);
    const double *x0 = wire_real(a), *x1 = wire_real(b);
    for (int t = -l; t <= l; ++t) {
        double r = 0;
        for (int i = t > 0 ? t : 0; i < l && i - t < l; ++i) r += x0[i] * x1[i - t];
        wire_put(out, r);
    }
    wire_consume(a, l);
    wire_consume(b, l);
    e->state |= ST_PRODUCED;
}

// SAMPREP: each sample NOR times at 1 / NOR of the sampling time; the carrier is not written.
void samprep_calc(ElementRecord* e) { blk_expand(e, par_int(e, 0), false, false); }

struct DividerState {
    double reference, previous, accumulated;
};

// The phase of an envelope sample: 0 for a sample of no magnitude or on the real axis.
double divider_phase(Cd x) {
    if (eng_fequal(std::sqrt(cabsq(x)), 0) || x.im == 0) return 0;
    return std::atan2(x.im, x.re);
}

// FREQ_DIV: the unwrapped phase and the carrier of an envelope divided by N.
void freq_div_calc(ElementRecord* e) {
    if (final_call(e)) return;
    if (!blk_input_ready(e, 0, 1)) return;
    DataflowWire *in = blk_in(e, 0), *out = blk_out(e, 0);
    const int n = blk_output_space(e, 0, in->count);
    if (!reserve(e, 0, n)) return;
    const double div = par(e, 0);
    set_rate(out, in->ts, in->carrier / div);
    const bool first = !e->block;
    auto* st = static_cast<DividerState*>(blk_state(e, sizeof(DividerState)));
    if (!st) return;
    if (first) st->reference = st->previous = divider_phase(wire_get(in, 0));
    for (int j = 0; j < n; ++j) {
        const Cd x = wire_get(in, j);
        const double phase = divider_phase(x);
        st->accumulated += blk_unwrap(phase, st->previous) - st->previous;
        const double theta = st->accumulated / div + st->reference, mag = std::sqrt(cabsq(x));
        wire_put(out, Cd{mag * std::cos(theta), mag * std::sin(theta)});
        st->previous = phase;
    }
    wire_consume(in, n);
    e->state |= ST_PRODUCED;
}

// VCA: the signal times a gain that follows the control input. The control's real passband value
// is stored as the variable _V2 before G is read, so a G given as an expression of _V2 follows it;
// with FORMAT_G "DB" G is in decibels and a zero control passes the signal unchanged.
void vca_calc(ElementRecord* e) {
    enum { G, FORMAT_G };
    if (final_call(e)) return;
    if (!blk_input_ready(e, 0, 1) || !blk_input_ready(e, 1, 1) || !blk_sync_rates(e)) return;
    DataflowWire *sig = blk_in(e, 0), *ctl = blk_in(e, 1), *out = blk_out(e, 0);
    const int n = blk_output_space(e, 0, least(sig->count, ctl->count));
    auto* t = static_cast<double*>(blk_state(e, sizeof(double)));
    if (!t || !reserve(e, 0, n)) return;
    set_rate(out, sig->ts, sig->carrier);
    const bool db = par_int(e, FORMAT_G) == 1;
    for (int j = 0; j < n; ++j) {
        const Cd c = wire_get(ctl, j);
        const double theta = eq_twopi * ctl->carrier * (*t + ctl->ts);
        const double v = c.re * std::cos(theta) - c.im * std::sin(theta);
        double gain = 1;
        if (!(db && v == 0)) {
            eq_update_element(EQ_V1 + 1, v);
            gain = db ? std::pow(10.0, 0.05 * par(e, G)) : par(e, G);
        }
        wire_put(out, wire_get(sig, j) * gain);
        *t += ctl->ts;
    }
    wire_consume(sig, n);
    wire_consume(ctl, n);
    e->state |= ST_PRODUCED;
}

// FIR: the taps are the values of the last table of the element's data block, read once; the
// common filter routine does the rest.
void fir_read_taps(ElementRecord* e) {
    if (e->block || (e->state & ST_ENDED)) return;
    int count = 0;
    const float *x = nullptr, *values = nullptr;
    dat_get_table(static_cast<const DataBlock*>(e->link), &count, &x, &values);
    if (count <= 0 || !values) {
        blk_report(e, EM_FIR_TAPS);
        e->state |= ST_ERROR;
        return;
    }
    FirFilterState* st = fir_state_create(e, count);
    if (!st) return;
    for (int i = 0; i < count; ++i) st->taps[i] = values[i];
}

void fir_calc(ElementRecord* e) {
    fir_read_taps(e);
    fir_filter_step(e);
}

const EltRegistration kGeneral[] = {
    {ELT_CINTG, {.block = cintg_calc}},
    {ELT_INTDUMP, {.block = intdump_calc}},
    {ELT_CRLTR, {.block = crltr_calc}},
    {ELT_SAMPREP, {.block = samprep_calc}},
    {ELT_FREQ_DIV, {.block = freq_div_calc}},
    {ELT_VCA, {.block = vca_calc}},
    {ELT_FIR, {.block = fir_calc, .batch = &fir_batch_form}},
};

}  // namespace
