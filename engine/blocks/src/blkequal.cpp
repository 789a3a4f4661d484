// Adaptive transversal equalisers for real signals. Input 0 carries the signal, input 1 the error
// of the equaliser's previous output, formed outside and fed back through a loop that starts
// from one preloaded zero. Each step adapts the weights with the arriving error, then filters the
// current tap vector: the least-mean-squares rule (LMSE) or recursive least squares with a
// forgetting factor (RLSE). Weights persist from call to call and from run to run.
#include <cmath>

#include "blkutil.h"
#include "eltdesc.h"

namespace {


// An error that is too large, negative beyond the bound or not a number stops the adaptation.
bool diverged(ElementRecord* e, double err, int message) {
    if (std::fabs(err) <= 1e20) return false;
    blk_report(e, message);
    e->state |= ST_ERROR;
    return true;
}

// Both inputs and room for the pairs they hold: the number of pairs, 0 when the call ends here.
int equaliser_begin(ElementRecord* e, bool sync) {
    if (!blk_input_ready(e, 0, 1) || !blk_input_ready(e, 1, 1)) return 0;
    if (sync && (!blk_sync_rates(e) || !blk_sync_rates_cx(e))) return 0;
    DataflowWire *x = blk_in(e, 0), *err = blk_in(e, 1), *out = blk_out(e, 0);
    const int n = blk_output_space(e, 0, least(x->count, err->count));
    if (!reserve(e, 0, n)) return 0;
    set_rate(out, x->ts, x->carrier);
    return n;
}

// The state's doubles after its first, which keeps the tap count N the state was made for (a
// sweep of NTAPS between runs does not resize it); null when memory ran out.
double* equaliser_state(ElementRecord* e, int64_t doubles_per_tap_count(int64_t), bool* fresh) {
    *fresh = !e->block;
    const int64_t taps = *fresh ? par_int(e, 0) : 0;
    auto* p = static_cast<double*>(state_items(e, 1 + doubles_per_tap_count(taps), sizeof(double)));
    if (p && *fresh) p[0] = static_cast<double>(taps);
    return p ? p + 1 : nullptr;
}
int state_taps(const ElementRecord* e) { return static_cast<int>(static_cast<const double*>(e->block)[0]); }

// LMSE's state, N + 1 doubles each: weights w, tap vector u (newest at 0), previous tap vector v.
void lmse_calc(ElementRecord* e) {
    if (final_call(e)) return;
    const int n = equaliser_begin(e, false);
    if (n == 0) return;
    bool fresh = false;
    double* w = equaliser_state(
        e, [](int64_t taps) { return 3 * (taps + 1); }, &fresh);
    if (!w) return;
    const int n_taps = state_taps(e);
    const int64_t len = int64_t{n_taps} + 1;
    double *u = w + len, *v = u + len;
    const double delta = par(e, 1);
    DataflowWire *in = blk_in(e, 0), *fb = blk_in(e, 1), *out = blk_out(e, 0);
    const double *x = wire_real(in), *err = wire_real(fb);
    int j = 0;
    for (; j < n; ++j) {
        if (diverged(e, err[j], EM_LMS_DIVERGENCE)) break;
        u[0] = x[j];
        double y = 0;
        for (int i = 0; i < n_taps; ++i) {
            w[i] += err[j] * v[i] * delta;
            y += w[i] * u[i];
        }
        wire_put(out, y);
        for (int i = n_taps - 1; i >= 0; --i) {
            u[i + 1] = u[i];
            v[i] = u[i];
        }
    }
    wire_consume(in, j);
    wire_consume(fb, j);
    if (j == n) e->state |= ST_PRODUCED;
}

// RLSE's state: weights w and tap vector u (N + 1 doubles each), the inverse correlation matrix P
// (N x N, row by row) and the gain vector g (N), then N doubles of work space.
void rlse_calc(ElementRecord* e) {
    if (final_call(e)) return;
    const int n = equaliser_begin(e, true);
    if (n == 0) return;
    bool fresh = false;
    double* w = equaliser_state(
        e, [](int64_t taps) { return 2 * (taps + 1) + taps * taps + 2 * taps; }, &fresh);
    if (!w) return;
    const int n_taps = state_taps(e);
    const int64_t len = int64_t{n_taps} + 1, nn = int64_t{n_taps} * n_taps;
    double *u = w + len, *p = u + len, *g = p + nn, *k = g + n_taps;
    if (fresh)
        for (int i = 0; i < n_taps; ++i) p[int64_t{i} * n_taps + i] = 1 / par(e, 1);
    const double lambda = par(e, 2);
    DataflowWire *in = blk_in(e, 0), *fb = blk_in(e, 1), *out = blk_out(e, 0);
    const double *x = wire_real(in), *err = wire_real(fb);
    int j = 0;
    for (; j < n; ++j) {
        u[0] = x[j];
        if (diverged(e, err[j], EM_RLS_DIVERGENCE)) break;
        // w += e g with the gain of the previous step; then y = w . t over t = u[0 .. N-1].
        double y = 0;
        for (int i = 0; i < n_taps; ++i) {
            w[i] += err[j] * g[i];
            y += w[i] * u[i];
        }
        wire_put(out, y);
        // k = P t; g = k / (lambda + t . k).
        double tk = 0;
        for (int i = 0; i < n_taps; ++i) {
            const double* row = p + int64_t{i} * n_taps;
            double s = 0;
            for (int c = 0; c < n_taps; ++c) s += row[c] * u[c];
            k[i] = s;
            tk += u[i] * s;
        }
        const double denom = lambda + tk;
        for (int i = 0; i < n_taps; ++i) g[i] = k[i] / denom;
        // P = (P - g (t' P)) / lambda: the row t' P first, in k's place (k is no longer needed).
        for (int c = 0; c < n_taps; ++c) k[c] = 0;
        for (int i = 0; i < n_taps; ++i) {
            const double* row = p + int64_t{i} * n_taps;
            for (int c = 0; c < n_taps; ++c) k[c] += u[i] * row[c];
        }
        for (int i = 0; i < n_taps; ++i) {
            double* row = p + int64_t{i} * n_taps;
            for (int c = 0; c < n_taps; ++c) row[c] = (row[c] - g[i] * k[c]) / lambda;
        }
        for (int i = n_taps - 1; i >= 0; --i) u[i + 1] = u[i];
    }
    wire_consume(in, j);
    wire_consume(fb, j);
    if (j == n) e->state |= ST_PRODUCED;
}

const EltRegistration kEqualisers[] = {
    {ELT_LMSE, {.block = lmse_calc}},
    {ELT_RLSE, {.block = rlse_calc}},
};

}  // namespace
