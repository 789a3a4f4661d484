// Analog, I/Q and QAM modulators and demodulators. A modulator writes a complex envelope on its
// FC carrier (the loop turns it into real passband samples when FC is at most half the sampling
// rate); a demodulator works on the envelope and writes carrier 0.
#include <cmath>
#include <cstdlib>

#include "blkutil.h"
#include "datblock.h"
#include "eltdesc.h"

namespace {

double rad(double degrees) { return degrees * eq_pi / 180; }

// The peak voltage of power p into 50 ohms, halved for a carrier above half the sampling rate.
double amplitude(double p, double fc, double ts) {
    const double a = std::sqrt(100 * p);
    return fc > 0.5 / ts ? a / 2 : a;
}

struct ModulatorState {
    double phase, elapsed;
};

// The analog modulators take one sample per call: m, the real passband value of the input at the
// block's running time.
template <class F>
void analog_modulator(ElementRecord* e, F modulate) {
    if (final_call(e)) return;
    if (!blk_input_ready(e, 0, 1)) return;
    auto* st = static_cast<ModulatorState*>(blk_state(e, sizeof(ModulatorState)));
    if (!st) return;
    DataflowWire *in = blk_in(e, 0), *out = blk_out(e, 0);
    const double ts = in->ts, fc = par(e, 0);
    set_rate(out, ts, fc);
    blk_reserve_output(e, 0, 1);
    if (!(e->state & ST_RESERVED)) return;
    const Cd x = wire_get(in, 0);
    const double theta = eq_twopi * in->carrier * (st->elapsed + ts);
    const double m = x.re * std::cos(theta) - x.im * std::sin(theta);
    wire_put(out, modulate(st, m, amplitude(par(e, 1), fc, ts), ts));
    st->elapsed += ts;
    wire_consume(in);
    e->state |= ST_PRODUCED;
}

void ammod_calc(ElementRecord* e) {
    const double ref = par(e, 2);
    const int type = par_int(e, 3);
    analog_modulator(e, [&](ModulatorState*, double m, double a, double) {
        const double u = m / ref;
        switch (type) {
        case 2: return Cd{a * u, 0};
        case 3: return Cd{a * u / 2, a * u / 2};
        case 4: return Cd{a * u / 2, -a * u / 2};
        default: return Cd{a * (1 + u), 0};
        }
    });
}

void fmmod_calc(ElementRecord* e) {
    const double sen = par(e, 2);
    analog_modulator(e, [&](ModulatorState* st, double m, double a, double ts) {
        st->phase += m * sen * ts;
        return Cd{a * std::cos(st->phase), a * std::sin(st->phase)};
    });
}

void pmmod_calc(ElementRecord* e) {
    const double sen = par(e, 2);
    analog_modulator(e, [&](ModulatorState*, double m, double a, double) {
        return Cd{a * std::cos(m * sen), a * std::sin(m * sen)};
    });
}

// AMDEM and PMDEM: every available sample, turned back by PHAS.
template <class F>
void demodulate_all(ElementRecord* e, F f) {
    if (!blk_input_ready(e, 0, 1)) return;
    DataflowWire *in = blk_in(e, 0), *out = blk_out(e, 0);
    const int k = blk_output_space(e, 0, in->count);
    blk_reserve_output(e, 0, k);
    if (!(e->state & ST_RESERVED)) return;
    set_rate(out, in->ts, 0);
    const double sen = par(e, 0), p = rad(par(e, 1));
    for (int j = 0; j < k; ++j) wire_put(out, Cd{f(wire_get(in, j), sen, p), 0});
    wire_consume(in, k);
    e->state |= ST_PRODUCED;
}

void amdem_calc(ElementRecord* e) {
    const int type = par_int(e, 2);
    demodulate_all(e, [&](Cd x, double sen, double p) {
        return type == 2 ? sen * (x.im * std::cos(p) - x.re * std::sin(p))
                         : sen * (x.re * std::cos(p) + x.im * std::sin(p));
    });
}

void pmdem_calc(ElementRecord* e) {
    demodulate_all(e, [](Cd x, double sen, double p) {
        return sen * std::atan2(x.im * std::cos(p) - x.re * std::sin(p), x.re * std::cos(p) + x.im * std::sin(p)) *
               180 / eq_pi;
    });
}

struct FmDemState {
    Cd previous;
};

// The instantaneous frequency offset in hertz, from the phase step against the previous sample.
void fmdem_calc(ElementRecord* e) {
    if (final_call(e)) return;
    if (!blk_input_ready(e, 0, 1)) return;
    auto* st = static_cast<FmDemState*>(blk_state(e, sizeof(FmDemState)));
    if (!st) return;
    blk_reserve_output(e, 0, 1);
    if (!(e->state & ST_RESERVED)) return;
    DataflowWire *in = blk_in(e, 0), *out = blk_out(e, 0);
    const double ts = in->ts, sen = par(e, 0);
    set_rate(out, ts, 0);
    const Cd x = wire_get(in, 0), q = st->previous;
    const double power = x.re * x.re + x.im * x.im;
    // A zero envelope has no frequency: it gives 0 rather than 0/0.
    const double y =
        power == 0 ? 0 : sen * (x.re * (x.im - q.im) / ts - x.im * (x.re - q.re) / ts) / (eq_twopi * power);
    wire_put(out, Cd{y, 0});
    st->previous = x;
    wire_consume(in);
    e->state |= ST_PRODUCED;
}

void iqmod_calc(ElementRecord* e) {
    enum { FC, CP, VREF, PHIQ };
    if (!blk_input_ready(e, 0, 1) || !blk_input_ready(e, 1, 1) || !blk_sync_rates(e) || !blk_sync_rates_cx(e)) return;
    DataflowWire *i_in = blk_in(e, 0), *q_in = blk_in(e, 1), *out = blk_out(e, 0);
    if (!eng_fequal(i_in->carrier, 0)) {
        blk_report(e, EM_IQMOD_FREQUENCY);
        e->state |= ST_ERROR;
        return;
    }
    const double ts = i_in->ts, fc = par(e, FC);
    set_rate(out, ts, fc);
    const int k = blk_output_space(e, 0, least(i_in->count, q_in->count));
    blk_reserve_output(e, 0, k);
    if (!(e->state & ST_RESERVED)) return;
    const double a = amplitude(par(e, CP), fc, ts), vref = par(e, VREF), phi = rad(par(e, PHIQ));
    for (int j = 0; j < k; ++j) {
        const double q = a * wire_get_re(q_in, j) / vref;
        wire_put(out, Cd{a * wire_get_re(i_in, j) / vref - q * std::sin(phi), q * std::cos(phi)});
    }
    wire_consume(i_in, k);
    wire_consume(q_in, k);
    e->state |= ST_PRODUCED;
}

void iqdem_calc(ElementRecord* e) {
    enum { S, P, PHIQ };
    if (!blk_input_ready(e, 0, 1)) return;
    DataflowWire *in = blk_in(e, 0), *i_out = blk_out(e, 0), *q_out = blk_out(e, 1);
    set_rate(i_out, in->ts, 0);
    set_rate(q_out, in->ts, 0);
    const int k0 = blk_output_space(e, 0, in->count), k1 = blk_output_space(e, 1, in->count);
    const int k = least(k0, k1);
    blk_reserve_output(e, 0, k);
    if (!(e->state & ST_RESERVED)) return;
    blk_reserve_output(e, 1, k1);
    if (!(e->state & ST_RESERVED)) return;
    const double s = par(e, S), p = rad(par(e, P)), phiq = rad(par(e, PHIQ));
    for (int j = 0; j < k; ++j) {
        const Cd x = wire_get(in, j);
        wire_put(i_out, s * (x.re * std::cos(p) - x.im * std::sin(p + phiq)));
        wire_put(q_out, s * (x.re * std::sin(p) + x.im * std::cos(p + phiq)));
    }
    wire_consume(in, k);
    e->state |= ST_PRODUCED;
}

// Bits per symbol b (2^b >= M) and levels per axis L (a power of 2, at least 2, L^2 >= M).
void qam_sizes(int m, int* bits, int* levels) {
    int b = 0;
    while ((int64_t{1} << b) < m) ++b;
    int l = 2;
    while (static_cast<int64_t>(l) * l < m) l *= 2;
    *bits = b;
    *levels = l;
}

void qammod_calc(ElementRecord* e) {
    int b, l;
    qam_sizes(par_int(e, 0), &b, &l);
    if (!blk_input_ready(e, 0, b)) return;
    blk_reserve_output(e, 0, 1);
    if (!(e->state & ST_RESERVED)) return;
    blk_reserve_output(e, 1, 1);
    if (!(e->state & ST_RESERVED)) return;
    DataflowWire *in = blk_in(e, 0), *i_out = blk_out(e, 0), *q_out = blk_out(e, 1);
    set_rate(i_out, b * in->ts, in->carrier);
    set_rate(q_out, b * in->ts, in->carrier);
    int u = 0, v = 0;
    for (int j = 0; j < b; ++j) {
        const int bit = static_cast<int>(static_cast<int64_t>(wire_get_re(in, j)) & 1);
        if (j < b / 2)
            u |= bit << j;
        else
            v |= bit << (j - b / 2);
    }
    wire_put(i_out, static_cast<double>(2 * u + 1 - l));
    wire_put(q_out, static_cast<double>(2 * v + 1 - l));
    wire_consume(in, b);
    e->state |= ST_PRODUCED;
}

struct QamGrid {
    int levels;
};

void qamdem_calc(ElementRecord* e) {
    if (final_call(e)) return;
    if (!blk_input_ready(e, 0, 1) || !blk_input_ready(e, 1, 1) || !blk_sync_rates(e) || !blk_sync_rates_cx(e)) return;
    int b, l;
    qam_sizes(par_int(e, 0), &b, &l);
    blk_reserve_output(e, 0, b);
    if (!(e->state & ST_RESERVED)) return;
    DataflowWire *a = blk_in(e, 0), *q = blk_in(e, 1), *out = blk_out(e, 0);
    set_rate(out, a->ts / b, a->carrier);
    auto* grid = static_cast<QamGrid*>(blk_state(e, sizeof(QamGrid)));
    if (!grid) return;
    grid->levels = l;
    // The grid points (2i + 1 - L, 2j + 1 - L), i outer and j inner, the first of equal distances.
    // A distance whose square is not below the best one's cannot be shorter, so only the others are
    // taken to their root and compared.
    const double x = wire_get_re(a, 0), y = wire_get_re(q, 0);
    double best = 1e30, best_square = HUGE_VAL;
    int bi = 0, bj = 0;
    for (int i = 0; i < l; ++i) {
        const double dx = (2 * i + 1 - l) - x;
        for (int j = 0; j < l; ++j) {
            const double dy = (2 * j + 1 - l) - y;
            const double square = dx * dx + dy * dy;
            if (!(square < best_square)) continue;
            const double d = std::sqrt(square);
            if (d < best) {
                best = d;
                best_square = square;
                bi = i;
                bj = j;
            }
        }
    }
    for (int k = 0; k < b; ++k) {
        const int bit = k < b / 2 ? (bi >> k) & 1 : (bj >> (k - b / 2)) & 1;
        wire_put(out, bit ? 1.0 : 0.0);
    }
    wire_consume(a);
    wire_consume(q);
    e->state |= ST_PRODUCED;
}

const EltRegistration kModems[] = {
    {ELT_AMMOD, {.block = ammod_calc}},   {ELT_FMMOD, {.block = fmmod_calc}}, {ELT_PMMOD, {.block = pmmod_calc}},
    {ELT_AMDEM, {.block = amdem_calc}},   {ELT_FMDEM, {.block = fmdem_calc}}, {ELT_PMDEM, {.block = pmdem_calc}},
    {ELT_IQMOD, {.block = iqmod_calc}},   {ELT_IQDEM, {.block = iqdem_calc}}, {ELT_QAMMOD, {.block = qammod_calc}},
    {ELT_QAMDEM, {.block = qamdem_calc}},
};

}  // namespace
