// FIR filters: root-raised-cosine and Gaussian low-pass taps designed by frequency sampling from
// the input's sampling time once the input has delivered samples, and the filter routine they
// share with the tap-reading FIR block.
#include "blkfir.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "blkutil.h"
#include "eltdesc.h"

namespace {

typedef double Pair __attribute__((vector_size(16)));

Pair load_pair(const double* p) {
    Pair v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The sum over k of h[k] d[k], added in the order of k from 0: the products two at a time, the
// sum one term after the other, so every output is what the plain loop gives.
double fir_sum(const double* h, const double* d, int l) {
    auto pair = [&](int k) { return load_pair(h + k) * load_pair(d + k); };
    double y = 0;
    int k = 0;
    for (; k + 4 <= l; k += 4) {
        const Pair p = pair(k), q = pair(k + 2);
        y += p[0];
        y += p[1];
        y += q[0];
        y += q[1];
    }
    for (; k < l; ++k) y += h[k] * d[k];
    return y;
}

typedef double Quad __attribute__((vector_size(32)));

// Four samples from p on (by reference: a returned quad would change the ABI between the clones).
inline void load_quad(Quad& v, const double* p) { std::memcpy(&v, p, sizeof v); }

// y[j] = the sum over k of h[k] x[j + L - 1 - k] for j < n, each added up in the order of k from 0
// as fir_sum adds it: the outputs side by side, twenty-four at a time, each lane one output's sum
// (the accumulators named, so that they stay in registers).
__attribute__((target_clones("avx", "default"))) void fir_sums(const double* h, int l, const double* x, double* y,
                                                               int64_t n) {
    int64_t j = 0;
    for (; j + 24 <= n; j += 24) {
        Quad a0 = {}, a1 = {}, a2 = {}, a3 = {}, a4 = {}, a5 = {};
        const double* newest = x + j + l - 1;
        for (int k = 0; k < l; ++k) {
            const Quad hk = {h[k], h[k], h[k], h[k]};
            const double* p = newest - k;
            Quad v0, v1, v2, v3, v4, v5;
            load_quad(v0, p);
            load_quad(v1, p + 4);
            load_quad(v2, p + 8);
            load_quad(v3, p + 12);
            load_quad(v4, p + 16);
            load_quad(v5, p + 20);
            a0 += hk * v0;
            a1 += hk * v1;
            a2 += hk * v2;
            a3 += hk * v3;
            a4 += hk * v4;
            a5 += hk * v5;
        }
        std::memcpy(y + j, &a0, sizeof a0);
        std::memcpy(y + j + 4, &a1, sizeof a1);
        std::memcpy(y + j + 8, &a2, sizeof a2);
        std::memcpy(y + j + 12, &a3, sizeof a3);
        std::memcpy(y + j + 16, &a4, sizeof a4);
        std::memcpy(y + j + 20, &a5, sizeof a5);
    }
    for (; j + 4 <= n; j += 4) {
        Quad acc = {};
        for (int k = 0; k < l; ++k) {
            const Quad hk = {h[k], h[k], h[k], h[k]};
            Quad v;
            load_quad(v, x + j + l - 1 - k);
            acc += hk * v;
        }
        std::memcpy(y + j, &acc, sizeof acc);
    }
    for (; j < n; ++j) {
        double acc = 0;
        for (int k = 0; k < l; ++k) acc += h[k] * x[j + l - 1 - k];
        y[j] = acc;
    }
}

// The batch's input after the L - 1 samples before it, and its outputs.
thread_local std::vector<double> g_history, g_sums;  // a batch may run on a worker thread

}  // namespace

FirFilterState* fir_state_create(ElementRecord* e, int length) {
    auto* st = static_cast<FirFilterState*>(blk_state(e, sizeof(FirFilterState)));
    if (!st) return nullptr;
    const int l = length > 0 ? length : 1;
    st->length = l;
    st->delay = static_cast<double*>(eng_calloc(2 * l, sizeof(double)));
    st->taps = static_cast<double*>(eng_calloc(l, sizeof(double)));
    if (!st->delay || !st->taps) {
        std::free(st->delay);
        std::free(st->taps);
        blk_free_state(e);
        e->state |= ST_NO_MEMORY;
        return nullptr;
    }
    return st;
}

void fir_filter_step(ElementRecord* e) {
    auto* st = static_cast<FirFilterState*>(e->block);
    if (e->state & ST_ENDED) {
        if (st) {
            std::free(st->delay);
            std::free(st->taps);
        }
        blk_free_state(e);
        return;
    }
    if (!blk_input_ready(e, 0, 1) || !st) return;
    blk_reserve_output(e, 0, 1);
    if (!(e->state & ST_RESERVED)) return;
    DataflowWire *in = blk_in(e, 0), *out = blk_out(e, 0);
    set_rate(out, in->ts, in->carrier);
    const int l = st->length;
    st->head = st->head == 0 ? l - 1 : st->head - 1;
    const double x = wire_get_re(in, 0);
    st->delay[st->head] = x;
    st->delay[st->head + l] = x;
    wire_put(out, fir_sum(st->taps, st->delay + st->head, l));
    wire_consume(in);
    e->state |= ST_PRODUCED;
}

namespace {

bool fir_rates(const ElementRecord* e, BlkBatchRates* r) { return e->block && fixed_rates(r, 1, 1); }

void fir_batch(ElementRecord* e, int64_t steps, const double*) {
    auto* st = static_cast<FirFilterState*>(e->block);
    DataflowWire *in = blk_in(e, 0), *out = batch_room(e, 0, steps);
    if (!out) return;
    set_rate(out, in->ts, in->carrier);
    const int l = st->length;
    const size_t old = static_cast<size_t>(l - 1);
    g_history.resize(old + static_cast<size_t>(steps));
    // delay[head + k] holds the sample k before the newest.
    for (int k = 0; k < l - 1; ++k) g_history[old - 1 - static_cast<size_t>(k)] = st->delay[st->head + k];
    std::memcpy(g_history.data() + old, real_parts(in, steps, g_sums), static_cast<size_t>(steps) * sizeof(double));
    g_sums.resize(static_cast<size_t>(steps));
    fir_sums(st->taps, l, g_history.data(), g_sums.data(), steps);
    append_reals(out, g_sums.data(), steps);
    wire_consume(in, static_cast<int>(steps));
    // The delay line as the steps leave it: only the last L samples' places are still to be seen.
    const int64_t skipped = steps > l ? steps - l : 0;
    st->head = static_cast<int32_t>(((st->head - skipped) % l + l) % l);
    for (int64_t j = skipped; j < steps; ++j) {
        st->head = st->head == 0 ? l - 1 : st->head - 1;
        st->delay[st->head] = st->delay[st->head + l] = g_history[old + static_cast<size_t>(j)];
    }
}

}  // namespace

const BlkBatchForm fir_batch_form{fir_rates, fir_batch};

void fir_design(double* taps, int length, double fs, double (*response)(double f, const double* p), const double* p) {
    int pw = 1;
    while (pw < length) pw *= 2;
    const int n = 2 * pw, delay = length / 2;
    std::vector<Cd> x(static_cast<size_t>(n));
    for (int i = 0; i <= n / 2; ++i) {
        const double f = i * fs / n, theta = -eq_twopi * delay * i / n;
        x[static_cast<size_t>(i)] = Cd{std::cos(theta), std::sin(theta)} * (response(f, p) / n);
    }
    for (int i = n / 2 + 1; i < n; ++i) x[static_cast<size_t>(i)] = conj(x[static_cast<size_t>(n - i)]);
    // The inverse transform in double precision throughout (the shared transform rounds its twiddles
    // to single precision, which would leave the taps some 1e-8 off their design); only the first L
    // values are needed. The twiddle of i k is that of i k mod N, so N of them serve every term.
    std::vector<double> c(static_cast<size_t>(n)), s(static_cast<size_t>(n));
    for (int m = 0; m < n; ++m) {
        const double theta = eq_twopi * static_cast<double>(m) / n;
        c[static_cast<size_t>(m)] = std::cos(theta);
        s[static_cast<size_t>(m)] = std::sin(theta);
    }
    for (int k = 0; k < length; ++k) {
        double re = 0;
        for (int i = 0; i < n; ++i) {
            const size_t m = static_cast<size_t>((static_cast<int64_t>(i) * k) % n);
            re += x[static_cast<size_t>(i)].re * c[m] - x[static_cast<size_t>(i)].im * s[m];
        }
        taps[k] = re;
    }
}

namespace {

double rrc_response(double f, const double* p) {
    const double fc = p[0], beta = p[1];
    if (f <= (1 - beta) * fc) return 1;
    if (f <= (1 + beta) * fc) return std::sqrt(0.5 * (1 - std::sin(eq_pi * (f - fc) / (2 * beta * fc))));
    return 0;
}

double gauss_response(double f, const double* p) {
    const double r = f / p[0];
    return std::exp(-(std::log(2.0) / 2) * r * r);
}

// Designs the taps at the first call after the input delivered samples.
void design(ElementRecord* e, int length_param, double (*response)(double, const double*), const double* p) {
    const DataflowWire* in = blk_in(e, 0);
    if (e->block || !in || in->produced == 0 || (e->state & ST_ENDED)) return;
    FirFilterState* st = fir_state_create(e, par_int(e, length_param));
    if (st) fir_design(st->taps, st->length, 1.0 / in->ts, response, p);
}

void rrcf_calc(ElementRecord* e) {
    if (!e->block) {
        const double p[2] = {par(e, 0), par(e, 1)};
        design(e, 2, rrc_response, p);
    }
    fir_filter_step(e);
}

void glpf_calc(ElementRecord* e) {
    if (!e->block) {
        const double p[1] = {par(e, 0)};
        design(e, 1, gauss_response, p);
    }
    fir_filter_step(e);
}

const EltRegistration kFilters[] = {
    {ELT_RRCF, {.block = rrcf_calc, .batch = &fir_batch_form}},
    {ELT_GLPF, {.block = glpf_calc, .batch = &fir_batch_form}},
};

}  // namespace
