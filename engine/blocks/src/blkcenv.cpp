// Complex-envelope arithmetic, forks and the fan-out: products and sums of envelopes that keep the
// carrier bookkeeping right, conjugate, magnitude, unwrapped phase, and the copy of one input to
// every output where a node feeds several inputs.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "blkutil.h"
#include "datblock.h"
#include "eltdesc.h"

namespace {

Cd rotate(Cd x, double theta) { return x * Cd{std::cos(theta), std::sin(theta)}; }

void cmult_calc(ElementRecord* e) {
    if (!blk_input_ready(e, 0, 1) || !blk_input_ready(e, 1, 1) || !blk_sync_rates(e)) return;
    DataflowWire *a = blk_in(e, 0), *b = blk_in(e, 1), *out = blk_out(e, 0);
    const double ts = a->ts, f0 = a->carrier, f1 = b->carrier;
    double fc = 0, s0 = 0, s1 = 0;
    if (eng_fequal(f0, 0) && eng_fequal(f1, 0)) {
        fc = 0;
    } else if (par_int(e, 0) == 1) {
        fc = f0 + f1;
        s0 = s1 = 1;
    } else if (f0 < f1) {
        fc = f1 - f0;
        s0 = -1;
        s1 = 1;
    } else {
        fc = f0 - f1;
        s0 = 1;
        s1 = -1;
    }
    blk_reserve_output(e, 0, 1);
    if (!(e->state & ST_RESERVED)) return;
    const Cd x0 = wire_get(a, 0), x1 = wire_get(b, 0);
    Cd y = Cd{x0.re, s0 * x0.im} * Cd{x1.re, s1 * x1.im};
    set_rate(out, ts, fc);
    if (eng_fequal(fc, 0)) {
        y.im = 0;
    } else if (fc < 0.5 / ts) {
        const double theta = eq_twopi * static_cast<double>(out->produced) * fc * ts;
        y = {y.re * std::cos(theta) - y.im * std::sin(theta), 0};
        out->carrier = 0;
    }
    wire_put(out, y);
    wire_consume(a);
    wire_consume(b);
    e->state |= ST_PRODUCED;
}

// CADD and CSUB: the envelope on the higher carrier is turned onto the lower one.
void add_sub(ElementRecord* e, double sign) {
    if (!blk_input_ready(e, 0, 1) || !blk_input_ready(e, 1, 1) || !blk_sync_rates(e)) return;
    DataflowWire *a = blk_in(e, 0), *b = blk_in(e, 1), *out = blk_out(e, 0);
    const int k = blk_output_space(e, 0, least(a->count, b->count));
    blk_reserve_output(e, 0, k);
    if (!(e->state & ST_RESERVED)) return;
    const double ts = a->ts, f0 = a->carrier, f1 = b->carrier;
    if (!(out->produced == 0 && (e->flags & EF_LOOP)) && !eng_fequal(f0, f1) && std::fabs(f0 - f1) > 0.5 / ts) {
        char sep[32], half[32];
        std::snprintf(sep, sizeof sep, "%.2e", std::fabs(f0 - f1));
        std::snprintf(half, sizeof half, "%.2e", 1 / ts);
        blk_report(e, EM_CARRIER_SEPARATION, sep, half);
        e->state |= ST_ERROR;
        return;
    }
    const double fc = f0 <= f1 ? f0 : f1;
    set_rate(out, ts, fc);
    const bool on0 = eng_fequal(fc, f0), both = on0 && eng_fequal(f1, fc);
    for (int j = 0; j < k; ++j) {
        Cd x0 = wire_get(a, j), x1 = wire_get(b, j);
        const double m = static_cast<double>(out->produced);
        if (on0) {
            if (!both) x1 = rotate(x1, eq_twopi * (f1 - fc) * m * ts);
        } else {
            x0 = rotate(x0, eq_twopi * (f0 - fc) * m * ts);
        }
        wire_put(out, x0 + x1 * sign);
    }
    wire_consume(a, k);
    wire_consume(b, k);
    e->state |= ST_PRODUCED;
}

void cadd_calc(ElementRecord* e) { add_sub(e, 1); }
void csub_calc(ElementRecord* e) { add_sub(e, -1); }

void cfork_calc(ElementRecord* e) {
    if (!blk_input_ready(e, 0, 1)) return;
    blk_reserve_output(e, 0, 1);
    if (!(e->state & ST_RESERVED)) return;
    blk_reserve_output(e, 1, 1);
    if (!(e->state & ST_RESERVED)) return;
    DataflowWire* in = blk_in(e, 0);
    const Cd x = wire_get(in, 0);
    for (int o = 0; o < 2; ++o) {
        DataflowWire* w = blk_out(e, o);
        set_rate(w, in->ts, in->carrier);
        wire_put(w, x);
    }
    wire_consume(in);
    e->state |= ST_PRODUCED;
}

// CONJ and MAG: every available sample, the carrier kept.
template <class F>
void map_all(ElementRecord* e, F f) {
    if (!blk_input_ready(e, 0, 1)) return;
    DataflowWire *in = blk_in(e, 0), *out = blk_out(e, 0);
    set_rate(out, in->ts, in->carrier);
    const int k = blk_output_space(e, 0, in->count);
    blk_reserve_output(e, 0, k);
    if (!(e->state & ST_RESERVED)) return;
    for (int j = 0; j < k; ++j) wire_put(out, f(wire_get(in, j)));
    wire_consume(in, k);
    e->state |= ST_PRODUCED;
}

void conj_calc(ElementRecord* e) {
    map_all(e, [](Cd x) { return Cd{x.re, -x.im}; });
}
void mag_calc(ElementRecord* e) {
    map_all(e, [](Cd x) { return Cd{std::sqrt(x.re * x.re + x.im * x.im), 0}; });
}

struct AngleState {
    double previous;
};

// The phase of the envelope, unwrapped by one turn at most per sample.
double unwrap(double phase, double previous) {
    double d = phase - previous;
    if (std::fabs(d) >= eq_pi) d = d <= 0 ? d + eq_twopi : d - eq_twopi;
    return previous + d;
}

double envelope_phase(Cd x) {
    if (eng_fequal(cabsq(x), 0)) return 0;
    if (x.im == 0) return 0;
    return std::atan2(x.im, x.re);
}

void angle_calc(ElementRecord* e) {
    if (final_call(e)) return;
    if (!blk_input_ready(e, 0, 1)) return;
    auto* st = static_cast<AngleState*>(blk_state(e, sizeof(AngleState)));
    if (!st) return;
    DataflowWire *in = blk_in(e, 0), *out = blk_out(e, 0);
    const double value = unwrap(envelope_phase(wire_get(in, 0)), st->previous);
    blk_reserve_output(e, 0, 1);
    if (!(e->state & ST_RESERVED)) return;
    set_rate(out, in->ts, in->carrier);
    wire_put(out, value);
    wire_consume(in);
    st->previous = value;
    e->state |= ST_PRODUCED;
}

// The fan-out copies each input sample, of whatever kind, to every output.
template <int kSize>
void copy_to_outputs(ElementRecord* e, const DataflowWire* in, int n) {
    for (int o = 0; o < e->outputs; ++o) {
        DataflowWire* w = blk_out(e, o);
        set_rate(w, in->ts, in->carrier);
        std::memcpy(static_cast<char*>(w->samples) + static_cast<ptrdiff_t>(w->count) * kSize, in->samples,
                    static_cast<size_t>(n) * kSize);
        w->count += n;
        w->produced += n;
    }
}

void copy_fanout(ElementRecord* e, DataflowWire* in, int n) {
    switch (wire_sample_size(in->flags)) {
    case 8: copy_to_outputs<8>(e, in, n); break;
    case 16: copy_to_outputs<16>(e, in, n); break;
    default: copy_to_outputs<4>(e, in, n); break;
    }
    wire_consume(in, n);
}

void fanout_calc(ElementRecord* e) {
    if (!blk_input_ready(e, 0, 1)) return;
    for (int o = 0; o < e->outputs; ++o) {
        blk_reserve_output(e, o, 1);
        if (!(e->state & ST_RESERVED)) return;
    }
    copy_fanout(e, blk_in(e, 0), 1);
    e->state |= ST_PRODUCED;
}

bool fanout_rates(const ElementRecord*, BlkBatchRates* r) { return fixed_rates(r, 1, 1); }

void fanout_batch(ElementRecord* e, int64_t steps, const double*) {
    for (int o = 0; o < e->outputs; ++o)
        if (!batch_room(e, o, steps)) return;
    copy_fanout(e, blk_in(e, 0), static_cast<int>(steps));
}

const BlkBatchForm kFanoutBatch{fanout_rates, fanout_batch};

const EltRegistration kEnvelope[] = {
    {ELT_CMULT, {.block = cmult_calc}}, {ELT_CADD, {.block = cadd_calc}},
    {ELT_CSUB, {.block = csub_calc}},   {ELT_CFORK, {.block = cfork_calc}},
    {ELT_CONJ, {.block = conj_calc}},   {ELT_MAG, {.block = mag_calc}},
    {ELT_RFORK, {.block = cfork_calc}},  // the real fork moves one sample of either kind the same way
    {ELT_ANGLE, {.block = angle_calc}}, {ELT_ID_FANOUT, {.block = fanout_calc, .batch = &kFanoutBatch}},
};

}  // namespace

// The unwrapping and envelope phase serve the frequency-trajectory probe too.
double blk_unwrap(double phase, double previous) { return unwrap(phase, previous); }
double blk_envelope_phase(Cd x) { return envelope_phase(x); }
