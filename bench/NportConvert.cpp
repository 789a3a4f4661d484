// N-port conversions and the conversion LU solve against LAPACK, as rates (operations per
// second, higher is better), with the LAPACK the program finds (bench/NportConvert.sh runs it
// once against reference LAPACK and once against OpenBLAS, single-threaded, by LD_LIBRARY_PATH).
//
// - S -> Y -> S through the conversion front end (ma_convert) at 2 to 20 ports, beside the same
//   two conversions by the power-wave definitions: for 2 and 3 ports, where the front end takes
//   closed forms, in closed form (the adjugate over the determinant, plain complex arithmetic);
//   from 4 ports on with two zgesv solves, as the front end takes two LU solves.
// - The LU solve of n equations with n right-hand sides, CLUSLV beside zgesv, at 1 to 20.
// Each side copies only the n x n values it works on; each figure is the median of five timings.
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "clu.h"
#include "machine.h"
#include "nportfe.h"

extern "C" void zgesv_(const int* n, const int* nrhs, std::complex<double>* a, const int* lda, int* ipiv,
                       std::complex<double>* b, const int* ldb, int* info);

namespace {

using C = std::complex<double>;

// Operations per second: the median of five timings of about 50 ms each.
template <class F>
double rate(F&& f) {
    using clock = std::chrono::steady_clock;
    long reps = 1;
    for (;;) {
        const auto t0 = clock::now();
        for (long r = 0; r < reps; ++r) f();
        if (std::chrono::duration<double>(clock::now() - t0).count() > 0.05) break;
        reps *= 2;
    }
    std::vector<double> rates;
    for (int k = 0; k < 5; ++k) {
        const auto t0 = clock::now();
        for (long r = 0; r < reps; ++r) f();
        rates.push_back(reps / std::chrono::duration<double>(clock::now() - t0).count());
    }
    std::sort(rates.begin(), rates.end());
    return rates[2];
}

volatile double g_sink;

// The inverse of a 2 x 2 or 3 x 3 matrix (row-major) times b, by the adjugate.
void closed_solve(int n, const C* m, C* b) {
    C x[9];
    if (n == 2) {
        const C det = m[0] * m[3] - m[1] * m[2];
        const C inv[4] = {m[3] / det, -m[1] / det, -m[2] / det, m[0] / det};
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 2; ++c) x[r * 2 + c] = inv[r * 2] * b[c] + inv[r * 2 + 1] * b[2 + c];
    } else {
        auto at = [&](int r, int c) { return m[r * 3 + c]; };
        C adj[9];
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) {
                const int r1 = (c + 1) % 3, r2 = (c + 2) % 3, c1 = (r + 1) % 3, c2 = (r + 2) % 3;
                adj[r * 3 + c] = at(r1, c1) * at(r2, c2) - at(r1, c2) * at(r2, c1);
            }
        const C det = at(0, 0) * adj[0] + at(0, 1) * adj[3] + at(0, 2) * adj[6];
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) {
                C s = 0;
                for (int k = 0; k < 3; ++k) s += adj[r * 3 + k] * b[k * 3 + c];
                x[r * 3 + c] = s / det;
            }
    }
    std::copy(x, x + n * n, b);
}

// S -> Y -> S by the definitions, all references 50 ohm: Y = (S G + G*)^-1 (I - S), then
// S = (I + Y G)^-1 (I - Y G*); row-major in closed form, column-major with zgesv.
void peer_s_y_s(int n, C* s, C* a, C* b, int* piv) {
    const C z0{50, 0};
    for (int i = 0; i < n * n; ++i) {
        const bool diag = i % (n + 1) == 0;
        a[i] = s[i] * z0 + (diag ? std::conj(z0) : C{});
        b[i] = (diag ? C{1} : C{}) - s[i];
    }
    int info;
    if (n <= 3)
        closed_solve(n, a, b);
    else
        zgesv_(&n, &n, a, &n, piv, b, &n, &info);
    for (int i = 0; i < n * n; ++i) {
        const bool diag = i % (n + 1) == 0;
        a[i] = (diag ? C{1} : C{}) + b[i] * z0;
        s[i] = (diag ? C{1} : C{}) - b[i] * std::conj(z0);
    }
    if (n <= 3)
        closed_solve(n, a, s);
    else
        zgesv_(&n, &n, a, &n, piv, s, &n, &info);
}

std::string lapack_library() {
    Dl_info info{};
    void* f = dlsym(RTLD_DEFAULT, "zgesv_");
    return f && dladdr(f, &info) && info.dli_fname ? info.dli_fname : "unknown";
}

void row(const char* what, int n, double ours, double peer) {
    std::printf("%-28s %3d %14.0f %14.0f %8.2f   load %.1f\n", what, n, ours, peer, ours / peer, bench_load());
}

}  // namespace

int main() {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::mt19937 rng(42);
    std::normal_distribution<double> nd;
    std::printf("LAPACK: %s; %s\n", lapack_library().c_str(), bench_pinning().c_str());
    std::printf("%-28s %3s %14s %14s %8s   (operations per second; ratio above 1: we are faster)\n", "operation", "n",
                "ours", "LAPACK", "ratio");
    for (int n = 2; n <= 20; n += n < 4 ? 1 : n < 8 ? 2 : 4) {
        std::vector<Cd> m(n * n), work(n * n);
        const std::vector<Cd> z0(n, Cd{50, 0});
        for (Cd& v : m) v = {0.3 * nd(rng) / n, 0.3 * nd(rng) / n};
        const double ours = rate([&] {
            work = m;
            const int made = ma_convert(n, NPK_S, NPK_Y, work.data(), work.data(), z0.data()) +
                             ma_convert(n, NPK_Y, NPK_S, work.data(), work.data(), z0.data());
            g_sink = work[0].re + made;
        });
        std::vector<C> s(n * n), a(n * n), b(n * n);
        std::vector<int> piv(n);
        const double peer = rate([&] {
            for (int i = 0; i < n * n; ++i) s[i] = {m[i].re, m[i].im};
            peer_s_y_s(n, s.data(), a.data(), b.data(), piv.data());
            g_sink = s[0].real();
        });
        row(n <= 3 ? "S->Y->S (closed forms)" : "S->Y->S (two LU solves)", n, ours, peer);
    }
    for (int n = 1; n <= 20; ++n) {
        // Ours works on arrays of leading dimension 20, LAPACK's on n; each copies its n x n.
        std::vector<Cd> a0(n * n), b0(n * n), a(CLU_LD * CLU_LD), b(CLU_LD * CLU_LD);
        for (int k = 0; k < n * n; ++k) a0[k] = {nd(rng), nd(rng)}, b0[k] = {nd(rng), nd(rng)};
        const double ours = rate([&] {
            for (int j = 0; j < n; ++j)
                for (int i = 0; i < n; ++i) a[i + j * CLU_LD] = a0[i + j * n], b[i + j * CLU_LD] = b0[i + j * n];
            int status;
            CLUSLV(a.data(), b.data(), &n, &status);
            g_sink = b[0].re;
        });
        std::vector<C> la(n * n), lb(n * n);
        std::vector<int> piv(n);
        const double peer = rate([&] {
            for (int k = 0; k < n * n; ++k) la[k] = {a0[k].re, a0[k].im}, lb[k] = {b0[k].re, b0[k].im};
            int info;
            zgesv_(&n, &n, la.data(), &n, piv.data(), lb.data(), &n, &info);
            g_sink = lb[0].real();
        });
        row("LU solve, n right-hand sides", n, ours, peer);
    }
    return 0;
}
