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
    // values are needed.
    for (int k = 0; k < length; ++k) {
        double re = 0;
        for (int i = 0; i < n; ++i) {
            const double theta = eq_twopi * static_cast<double>((static_cast<int64_t>(i) * k) % n) / n;
            re += x[static_cast<size_t>(i)].re * std::cos(theta) - x[static_cast<size_t>(i)].im * std::sin(theta);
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
    {ELT_RRCF, {.block = rrcf_calc}},
    {ELT_GLPF, {.block = glpf_calc}},
};

}  // namespace
