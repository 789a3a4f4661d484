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

// Work arrays of the modulator and demodulator: levels, inputs of another kind, bits (of each
// thread: a batch may run on a worker).
thread_local std::vector<double> g_levels_i, g_levels_q, g_in_a, g_in_b, g_bits;

// n symbols of b bits each from the input onto the I and Q outputs, at b times its sampling time.
void qam_map(DataflowWire* in, DataflowWire* i_out, DataflowWire* q_out, int64_t n, int b, int l) {
    set_rate(i_out, b * in->ts, in->carrier);
    set_rate(q_out, b * in->ts, in->carrier);
    const double* bits = real_parts(in, n * b, g_in_a);
    g_levels_i.resize(static_cast<size_t>(n));
    g_levels_q.resize(static_cast<size_t>(n));
    for (int64_t s = 0; s < n; ++s) {
        const double* first = bits + s * b;
        int u = 0, v = 0;
        for (int j = 0; j < b; ++j) {
            const int bit = static_cast<int>(static_cast<int64_t>(first[j]) & 1);
            if (j < b / 2)
                u |= bit << j;
            else
                v |= bit << (j - b / 2);
        }
        g_levels_i[static_cast<size_t>(s)] = static_cast<double>(2 * u + 1 - l);
        g_levels_q[static_cast<size_t>(s)] = static_cast<double>(2 * v + 1 - l);
    }
    append_reals(i_out, g_levels_i.data(), n);
    append_reals(q_out, g_levels_q.data(), n);
    wire_consume(in, static_cast<int>(n * b));
}

void qammod_calc(ElementRecord* e) {
    int b, l;
    qam_sizes(par_int(e, 0), &b, &l);
    if (!blk_input_ready(e, 0, b)) return;
    blk_reserve_output(e, 0, 1);
    if (!(e->state & ST_RESERVED)) return;
    blk_reserve_output(e, 1, 1);
    if (!(e->state & ST_RESERVED)) return;
    qam_map(blk_in(e, 0), blk_out(e, 0), blk_out(e, 1), 1, b, l);
    e->state |= ST_PRODUCED;
}

struct QamGrid {
    int levels;
};

// The squared distance of (x, y) from grid point (2i + 1 - L, 2j + 1 - L).
inline double grid_square(double x, double y, int i, int j, int l) {
    const double dx = (2 * i + 1 - l) - x, dy = (2 * j + 1 - l) - y;
    return dx * dx + dy * dy;
}

// The nearest grid point, i outer and j inner: the first whose distance (a root) is shorter than
// every one before it, the best starting at 1e30. A distance whose square is not below the best
// one's cannot be shorter, so only the others are taken to their root and compared.
void nearest_by_roots(double x, double y, int l, int* bi, int* bj) {
    double best = 1e30, best_square = HUGE_VAL;
    *bi = *bj = 0;
    for (int i = 0; i < l; ++i)
        for (int j = 0; j < l; ++j) {
            const double square = grid_square(x, y, i, j, l);
            if (!(square < best_square)) continue;
            const double d = std::sqrt(square);
            if (d < best) {
                best = d;
                best_square = square;
                *bi = i;
                *bj = j;
            }
        }
}

// The same point found faster: the first smallest square m, taken without a branch (which point is
// nearest is as random as the noise). When m is normal and below 1e58 (its root below 1e30) and
// every square before it exceeds m by more than a relative 2^-40, no root before it can round to
// m's own, so that point is the first of the shortest distances; otherwise the roots decide.
void nearest(double x, double y, int l, int* bi, int* bj) {
    double m = HUGE_VAL;
    int at_i = 0, at_j = 0;
    for (int i = 0; i < l; ++i)
        for (int j = 0; j < l; ++j) {
            const double square = grid_square(x, y, i, j, l);
            const int take = -static_cast<int>(square < m);  // all ones when the point is nearer
            at_i = (i & take) | (at_i & ~take);
            at_j = (j & take) | (at_j & ~take);
            m = square < m ? square : m;
        }
    const double bound = m * (1 + 0x1p-40);
    bool close = false;
    for (int i = 0; i < l; ++i)
        for (int j = 0; j < l; ++j)
            close |= ((i < at_i) | ((i == at_i) & (j < at_j))) & !(grid_square(x, y, i, j, l) > bound);
    if (close || !(m < 1e58 && (m == 0 || m > 1e-300))) return nearest_by_roots(x, y, l, bi, bj);
    *bi = at_i;
    *bj = at_j;
}

// The b bits of the grid point nearest (x, y), at bits.
void qam_decide(double* bits, double x, double y, int b, int l) {
    int bi, bj;
    nearest(x, y, l, &bi, &bj);
    for (int k = 0; k < b; ++k) {
        const int bit = k < b / 2 ? (bi >> k) & 1 : (bj >> (k - b / 2)) & 1;
        bits[k] = static_cast<double>(bit);
    }
}

// n symbols from the I and Q inputs decided onto the output.
void qam_demap(ElementRecord* e, int64_t n, int b, int l) {
    DataflowWire *a = blk_in(e, 0), *q = blk_in(e, 1), *out = blk_out(e, 0);
    set_rate(out, a->ts / b, a->carrier);
    auto* grid = static_cast<QamGrid*>(blk_state(e, sizeof(QamGrid)));
    if (!grid) return;
    grid->levels = l;
    const double *x = real_parts(a, n, g_in_a), *y = real_parts(q, n, g_in_b);
    g_bits.resize(static_cast<size_t>(n * b));
    for (int64_t s = 0; s < n; ++s) qam_decide(g_bits.data() + s * b, x[s], y[s], b, l);
    append_reals(out, g_bits.data(), n * b);
    wire_consume(a, static_cast<int>(n));
    wire_consume(q, static_cast<int>(n));
    e->state |= ST_PRODUCED;
}

void qamdem_calc(ElementRecord* e) {
    if (final_call(e)) return;
    if (!blk_input_ready(e, 0, 1) || !blk_input_ready(e, 1, 1) || !blk_sync_rates(e) || !blk_sync_rates_cx(e)) return;
    int b, l;
    qam_sizes(par_int(e, 0), &b, &l);
    blk_reserve_output(e, 0, b);
    if (!(e->state & ST_RESERVED)) return;
    qam_demap(e, 1, b, l);
}

// A symbol a step: b bits to one sample on each axis, and back; M of at least 2 (one bit or more).
bool qammod_rates(const ElementRecord* e, BlkBatchRates* r) {
    int b, l;
    qam_sizes(par_int(e, 0), &b, &l);
    return b >= 1 && fixed_rates(r, b, 1);
}
bool qamdem_rates(const ElementRecord* e, BlkBatchRates* r) {
    int b, l;
    qam_sizes(par_int(e, 0), &b, &l);
    return b >= 1 && e->block && fixed_rates(r, 1, b);
}

void qammod_batch(ElementRecord* e, int64_t steps, const double*) {
    int b, l;
    qam_sizes(par_int(e, 0), &b, &l);
    DataflowWire *i_out = batch_room(e, 0, steps), *q_out = i_out ? batch_room(e, 1, steps) : nullptr;
    if (q_out) qam_map(blk_in(e, 0), i_out, q_out, steps, b, l);
}

void qamdem_batch(ElementRecord* e, int64_t steps, const double*) {
    int b, l;
    qam_sizes(par_int(e, 0), &b, &l);
    if (batch_room(e, 0, steps * b)) qam_demap(e, steps, b, l);
}

const BlkBatchForm kQammodBatch{qammod_rates, qammod_batch}, kQamdemBatch{qamdem_rates, qamdem_batch};

const EltRegistration kModems[] = {
    {ELT_AMMOD, {.block = ammod_calc}},
    {ELT_FMMOD, {.block = fmmod_calc}},
    {ELT_PMMOD, {.block = pmmod_calc}},
    {ELT_AMDEM, {.block = amdem_calc}},
    {ELT_FMDEM, {.block = fmdem_calc}},
    {ELT_PMDEM, {.block = pmdem_calc}},
    {ELT_IQMOD, {.block = iqmod_calc}},
    {ELT_IQDEM, {.block = iqdem_calc}},
    {ELT_QAMMOD, {.block = qammod_calc, .batch = &kQammodBatch}},
    {ELT_QAMDEM, {.block = qamdem_calc, .batch = &kQamdemBatch}},
};

}  // namespace
