// The window block: from each block of NSAMP input samples the stretch of WINDOW_LENGTH samples
// from WINDOW_SHIFT on, weighted by one of nine window functions; the output keeps the input's
// sampling time (a gated stretch, not a resampled signal).
#include <cmath>

#include "blkutil.h"
#include "eltdesc.h"

namespace {

// The windows are symmetric over n = 0 .. K with K = N - 1 and x = (2n - K) / K in [-1, 1]; a
// window of one sample is 1.
double cosines(int n, int len, double a0, double a1, double a2, double a3) {
    const double t = eq_twopi * n / (len - 1);
    return a0 - a1 * std::cos(t) + a2 * std::cos(2 * t) - a3 * std::cos(3 * t);
}

double win_bartlett(int n, int len) {
    const int k = len - 1;
    return 2 * n <= k ? 2.0 * n / k : 2.0 * (k - n) / k;
}
double win_hanning(int n, int len) { return cosines(n, len, 0.5, 0.5, 0, 0); }
double win_rect(int, int) { return 1; }
double win_hamming(int n, int len) { return cosines(n, len, 0.54, 0.46, 0, 0); }
double win_blackman(int n, int len) { return cosines(n, len, 0.42, 0.5, 0.08, 0); }
double win_exact_blackman(int n, int len) { return cosines(n, len, 0.42323, 0.49755, 0.07922, 0); }
double win_blackman_harris(int n, int len) { return cosines(n, len, 0.35875, 0.48829, 0.14128, 0.01168); }
double win_gaussian(int n, int len) {
    const double k = len - 1, x = (2 * n - k) / k;
    return std::exp(-4.5 * x * x);
}
// The inner cubic for |x| <= 1/2, the outer one beyond.
double win_parzen(int n, int len) {
    const int k = len - 1;
    const double x = std::fabs(static_cast<double>(2 * n - k) / k);
    if (4 * n >= k && 4 * n <= 3 * k) return 1 - 6 * x * x + 6 * x * x * x;
    return 2 * (1 - x) * (1 - x) * (1 - x);
}

double (*const kWindows[])(int, int) = {win_bartlett,        win_hanning,  win_rect,
                                        win_hamming,         win_blackman, win_exact_blackman,
                                        win_blackman_harris, win_gaussian, win_parzen};

void window_calc(ElementRecord* e) {
    enum { NSAMP, WINDOW_LENGTH, WINDOW_SHIFT, WINDOW_TYPE };
    const int nsamp = par_int(e, NSAMP), len = par_int(e, WINDOW_LENGTH), shift = par_int(e, WINDOW_SHIFT);
    const int type = par_int(e, WINDOW_TYPE);
    if (!blk_input_ready(e, 0, nsamp) || !reserve(e, 0, len)) return;
    DataflowWire *in = blk_in(e, 0), *out = blk_out(e, 0);
    set_rate(out, in->ts, in->carrier);
    double (*w)(int, int) = kWindows[type >= 0 && type <= 8 ? type : 2];
    const double* x = wire_real(in);
    const int end = shift + len < nsamp ? shift + len : nsamp;
    for (int i = shift; i < end; ++i) wire_put(out, len == 1 ? x[i] : w(i - shift, len) * x[i]);
    wire_consume(in, nsamp);
    e->state |= ST_PRODUCED;
}

const EltRegistration kWindow{ELT_WINDOW, {.block = window_calc}};

}  // namespace
