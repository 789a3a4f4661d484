// Noise and fading channels: white Gaussian noise added to a real signal or to a complex envelope,
// and a multipath Rayleigh fading channel of up to twelve delayed paths that fade with one Doppler
// spectrum, worked frame by frame through the FFT.
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#include "blkutil.h"
#include "cmatrix.h"
#include "datblock.h"
#include "eltdesc.h"
#include "fft.h"

namespace {

enum { SNR, PIN, FACT, SEED };

// The noisy samples on their way out (and an input of another kind on its way in).
thread_local std::vector<double> g_noisy;  // a batch may run on a worker thread

// n input samples with noise added onto the output, the Gaussian deviates from gauss() (two a
// sample on a complex envelope, real part first).
template <class Gauss>
void add_noise(ElementRecord* e, DataflowWire* in, DataflowWire* out, int64_t n, bool complex, Gauss gauss) {
    const double p = par(e, FACT) * par(e, PIN) / par(e, SNR);
    if (complex) {
        const double sigma = std::sqrt(p * 0.5);
        for (int64_t j = 0; j < n; ++j) {
            const Cd x = wire_get(in, static_cast<int>(j));
            const double g1 = gauss(), g2 = gauss();
            wire_put(out, Cd{x.re + sigma * g1, x.im + sigma * g2});
        }
    } else {
        const double sigma = std::sqrt(p);
        const double* x = real_parts(in, n, g_noisy);
        g_noisy.resize(static_cast<size_t>(n));
        for (int64_t j = 0; j < n; ++j) g_noisy[static_cast<size_t>(j)] = x[j] + sigma * gauss();
        append_reals(out, g_noisy.data(), n);
    }
    wire_consume(in, static_cast<int>(n));
}

void noise(ElementRecord* e, bool complex) {
    if (!blk_input_ready(e, 0, 1)) return;
    DataflowWire *in = blk_in(e, 0), *out = blk_out(e, 0);
    set_rate(out, in->ts, in->carrier);
    const int n = blk_output_space(e, 0, in->count);
    blk_reserve_output(e, 0, n);
    if (!(e->state & ST_RESERVED)) return;
    if (out->produced == 0) blk_seed(par(e, SEED));
    add_noise(e, in, out, n, complex, eng_gauss);
    e->state |= ST_PRODUCED;
}

void awgn_calc(ElementRecord* e) { noise(e, false); }
void cawgn_calc(ElementRecord* e) { noise(e, true); }

// A sample a step, with one Gaussian draw.
bool awgn_rates(const ElementRecord*, BlkBatchRates* r) { return fixed_rates(r, 1, 1, 1, true); }

void awgn_batch(ElementRecord* e, int64_t steps, const double* draws) {
    DataflowWire *in = blk_in(e, 0), *out = batch_room(e, 0, steps);
    if (!out) return;
    set_rate(out, in->ts, in->carrier);
    add_noise(e, in, out, steps, false, [&draws] { return *draws++; });
}

const BlkBatchForm kAwgnBatch{awgn_rates, awgn_batch};

constexpr int kFrame = 2048, kHalf = 1024, kPaths = 12;

struct FadingPath {
    std::vector<Cd> coefficients;  // the current buffer, then the next once it was needed
    size_t next = 0;               // index of the current coefficient
    int step = 0;                  // samples since the last advance
    std::vector<Cd> history;       // the last L - 1 noise values of the generator
};

struct FadingChannelState {
    int span = 0;    // D: the largest path delay in samples
    int rate = 0;    // K: input samples per coefficient (0: one per sample)
    int length = 0;  // L: taps of the Doppler filter
    double norm = 0;
    FadingPath paths[kPaths];
    std::vector<Cd> overlap, frame, path_frame, doppler;
};

double path_delay(const ElementRecord* e, int p) { return par(e, 2 + 2 * p); }
double path_power(const ElementRecord* e, int p) { return par(e, 3 + 2 * p); }

void swap_halves(std::vector<Cd>& v) {
    for (int k = 0; k < kHalf; ++k) std::swap(v[static_cast<size_t>(k)], v[static_cast<size_t>(k + kHalf)]);
}

// The Doppler filter: K, L and the frequency response of the classical (Jakes) spectrum, its
// samples at f = i df up to the maximum Doppler frequency.
bool design_doppler(ElementRecord* e, FadingChannelState* st, double ts) {
    const double fd = par(e, 0);
    if (fd > 0.5 / ts) {
        blk_report(e, EM_DOPPLER);
        e->state |= ST_ERROR;
        return false;
    }
    double df = 1 / (kFrame * ts);
    int k = 0;
    while (0.1 * fd < df) {
        ++k;
        df = 1 / (kFrame * k * ts);
    }
    st->rate = k;
    st->length = static_cast<int>(std::ceil(20480 * df / (2 * fd)));
    if (st->length < 1) st->length = 1;
    if (st->length > kFrame) st->length = kFrame;
    st->doppler.assign(kFrame, Cd{0, 0});
    const int half_l = st->length / 2;
    for (int i = 0; i <= kHalf; ++i) {
        const double f = i * df;
        double v = 0;
        // The bin that holds the maximum Doppler frequency takes the edge value of its integral;
        // the test for it comes first, so a bin a hair below the edge is not taken as inside.
        if (eng_fequal(f, fd))
            v = std::sqrt(i * (eq_halfpi - std::atan((i - 1) / std::sqrt(2.0 * i - 1))));
        else if (f < fd)
            v = std::pow(1 / (1 - (f / fd) * (f / fd)), 0.25);
        const double theta = -eq_twopi * half_l * i / kFrame;
        st->doppler[static_cast<size_t>(i)] = Cd{v, v} * Cd{std::cos(theta), std::sin(theta)};
    }
    for (int i = kHalf + 1; i < kFrame; ++i)
        st->doppler[static_cast<size_t>(i)] = conj(st->doppler[static_cast<size_t>(kFrame - i)]);
    double s = 0;
    for (const Cd& x : st->doppler) s += cabsq(x);
    const double scale = s > 0 ? std::sqrt(kFrame / s) : 0;
    for (Cd& x : st->doppler) x = x * scale;
    return true;
}

// N - L + 1 new fading coefficients of one path from Gaussian noise of deviation a per part.
void fading_block(FadingChannelState* st, FadingPath& p, double a) {
    const int l = st->length;
    std::vector<Cd> work(kFrame);
    for (int i = 0; i < l - 1; ++i) work[static_cast<size_t>(i)] = p.history[static_cast<size_t>(i)];
    for (int i = l - 1; i < kFrame; ++i) {
        const double re = eng_gauss() * a;
        work[static_cast<size_t>(i)] = Cd{re, eng_gauss() * a};
    }
    for (int i = 0; i < l - 1; ++i) p.history[static_cast<size_t>(i)] = work[static_cast<size_t>(kFrame - l + 1 + i)];
    ma_fft_filter(work.data(), st->doppler.data(), work.data(), kFrame);
    p.coefficients.insert(p.coefficients.end(), work.begin() + (l - 1), work.end());
}

// Coefficient i of the path's sequence (counted from the current buffer), made when needed.
Cd coefficient(FadingChannelState* st, FadingPath& p, double a, size_t i) {
    if (p.history.empty()) {
        p.history.resize(static_cast<size_t>(st->length > 1 ? st->length - 1 : 0));
        for (Cd& h : p.history) {
            const double re = eng_gauss() * a;
            h = Cd{re, eng_gauss() * a};
        }
    }
    while (i >= p.coefficients.size()) fading_block(st, p, a);
    return p.coefficients[i];
}

// The path's coefficient for one output sample: every sample, or every K samples with a linear
// step towards the next one in between.
Cd fading_coefficient(FadingChannelState* st, FadingPath& p, double a) {
    Cd c = coefficient(st, p, a, p.next);
    if (st->rate > 0) {
        if (p.step > 0) {
            const Cd n = coefficient(st, p, a, p.next + 1);
            const double t = static_cast<double>(p.step) / st->rate;
            c = {c.re + (n.re - c.re) * t, c.im + (n.im - c.im) * t};
        }
        if (++p.step == st->rate) {
            p.step = 0;
            ++p.next;
        }
    } else {
        ++p.next;
    }
    // The used buffer goes once the sequence has moved past it.
    const size_t used = static_cast<size_t>(kFrame - st->length + 1);
    if (p.next >= used && p.coefficients.size() >= used) {
        p.coefficients.erase(p.coefficients.begin(), p.coefficients.begin() + static_cast<long>(used));
        p.next -= used;
    }
    return c;
}

void mrfc_calc(ElementRecord* e) {
    auto* st = static_cast<FadingChannelState*>(e->block);
    if (e->state & ST_ENDED) {
        delete st;
        e->block = nullptr;
        return;
    }
    DataflowWire *in = blk_in(e, 0), *out = blk_out(e, 0);
    if (!in || !out) return;
    if (!blk_input_ready(e, 0, kHalf) && !(in->flags & WF_END)) return;
    const double ts = in->ts, fc = in->carrier;
    if (!st) {
        st = new (std::nothrow) FadingChannelState;
        if (!st) {
            e->state |= ST_NO_MEMORY;
            return;
        }
        e->block = st;
        st->frame.assign(kFrame, Cd{0, 0});
        st->path_frame.assign(kFrame, Cd{0, 0});
        double max_t = 0, sum = 0;
        for (int p = 0; p < kPaths; ++p) {
            sum += path_power(e, p);
            if (path_power(e, p) != 0 && path_delay(e, p) > max_t) max_t = path_delay(e, p);
        }
        st->norm = 1 / std::sqrt(2 * sum);
        if (!design_doppler(e, st, ts)) return;
        if (max_t / ts > 512) {
            blk_report(e, EM_PATH_DELAY);
            e->state |= ST_ERROR;
            return;
        }
        st->span = static_cast<int>(std::ceil(max_t / ts));
        st->overlap.assign(static_cast<size_t>(st->span), Cd{0, 0});
    }
    const int n = least(in->count, kHalf);
    if (blk_output_space(e, 0, n) != n) return;
    blk_reserve_output(e, 0, n);
    if (!(e->state & ST_RESERVED)) return;
    set_rate(out, ts, fc);
    if (out->produced == 0) blk_seed(par(e, 1));
    const int d = st->span;
    for (int j = 0; j < kFrame; ++j) {
        Cd v{0, 0};
        if (j < d)
            v = st->overlap[static_cast<size_t>(j)];
        else if (j < d + n)
            v = wire_get(in, j - d);
        st->frame[static_cast<size_t>(j)] = v;
    }
    for (int j = 0; j < d; ++j)
        if (n - d + j >= 0) st->overlap[static_cast<size_t>(j)] = wire_get(in, n - d + j);
    const int forward = 1, inverse = -1;
    CFFT2(st->frame.data(), &kFrame, &forward);
    swap_halves(st->frame);
    const double df = 1 / (kFrame * ts);
    Cd* y = wire_cx(out) + out->count;
    std::vector<Cd> sum(static_cast<size_t>(n), Cd{0, 0});
    for (int p = 0; p < kPaths; ++p) {
        const double rp = path_power(e, p);
        if (rp == 0) continue;
        const double a = std::sqrt(rp) * st->norm, tn = path_delay(e, p);
        for (int k = 0; k < kFrame; ++k) {
            const double f = fc - kHalf * df + k * df, theta = -eq_twopi * f * tn;
            st->path_frame[static_cast<size_t>(k)] =
                st->frame[static_cast<size_t>(k)] * Cd{std::cos(theta), std::sin(theta)};
        }
        swap_halves(st->path_frame);
        for (Cd& v : st->path_frame) v = v * (1.0 / kFrame);
        CFFT2(st->path_frame.data(), &kFrame, &inverse);
        for (int j = 0; j < n; ++j) {
            Cd c = fading_coefficient(st, st->paths[p], a);
            if (fc == 0) c = {cabsq(c), 0};
            sum[static_cast<size_t>(j)] = sum[static_cast<size_t>(j)] + c * st->path_frame[static_cast<size_t>(d + j)];
        }
    }
    for (int j = 0; j < n; ++j) {
        if (out->flags & WF_COMPLEX)
            y[j] = sum[static_cast<size_t>(j)];
        else
            wire_real(out)[out->count + j] = sum[static_cast<size_t>(j)].re;
    }
    out->count += n;
    out->produced += n;
    wire_consume(in, n);
    e->state |= ST_PRODUCED;
}

const EltRegistration kChannels[] = {
    {ELT_AWGN, {.block = awgn_calc, .batch = &kAwgnBatch}},
    {ELT_CAWGN, {.block = cawgn_calc}},
    {ELT_MRFC, {.block = mrfc_calc}},
};

}  // namespace
