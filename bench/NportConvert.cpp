// S -> Y -> S through the conversion front end for 2, 4 and 20 ports, and the conversion LU
// solve for 4 and 20, each beside the same work done with LAPACK's zgesv. Prints the time per
// operation and the ratio (ours / LAPACK).
#include <chrono>
#include <complex>
#include <cstdio>
#include <random>
#include <vector>

#include "clu.h"
#include "nportfe.h"

extern "C" void zgesv_(const int* n, const int* nrhs, std::complex<double>* a, const int* lda, int* ipiv,
                       std::complex<double>* b, const int* ldb, int* info);

namespace {

using C = std::complex<double>;

template <class F>
double ns_per_op(F&& f) {
    using clock = std::chrono::steady_clock;
    long reps = 1;
    for (;;) {
        auto t0 = clock::now();
        for (long r = 0; r < reps; ++r) f();
        const double ns = std::chrono::duration<double, std::nano>(clock::now() - t0).count();
        if (ns > 2e8) return ns / reps;
        reps *= 2;
    }
}

volatile double g_sink;

// S -> Y -> S as two dense solves with the power-wave definitions (references 50 ohm).
void lapack_s_y_s(int n, std::vector<C>& s, std::vector<C>& a, std::vector<C>& b, std::vector<int>& piv) {
    const C z0{50, 0};
    int info;
    // Y = (S G + G*)^-1 (I - S)
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const C sij = s[i + j * n];
            a[i + j * n] = sij * z0 + (i == j ? std::conj(z0) : C{});
            b[i + j * n] = (i == j ? C{1} : C{}) - sij;
        }
    zgesv_(&n, &n, a.data(), &n, piv.data(), b.data(), &n, &info);
    // S = (I + Y G)^-1 (I - Y G*)
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const C yij = b[i + j * n];
            a[i + j * n] = (i == j ? C{1} : C{}) + yij * z0;
            s[i + j * n] = (i == j ? C{1} : C{}) - yij * std::conj(z0);
        }
    zgesv_(&n, &n, a.data(), &n, piv.data(), s.data(), &n, &info);
}

}  // namespace

int main() {
    std::mt19937 rng(42);
    std::normal_distribution<double> nd;
    std::printf("%-22s %12s %12s %8s\n", "operation", "ours ns", "zgesv ns", "ratio");

    for (int n : {2, 4, 20}) {
        std::vector<Cd> m(n * n), work(n * n);
        std::vector<Cd> z0(n, Cd{50, 0});
        for (auto& v : m) v = {0.3 * nd(rng) / n, 0.3 * nd(rng) / n};
        const double ours = ns_per_op([&] {
            work = m;
            const int made = ma_convert(n, NPK_S, NPK_Y, work.data(), work.data(), z0.data()) +
                             ma_convert(n, NPK_Y, NPK_S, work.data(), work.data(), z0.data());
            g_sink = work[0].re + made;
        });
        std::vector<C> s(n * n), a(n * n), b(n * n);
        std::vector<int> piv(n);
        const double ref = ns_per_op([&] {
            for (int i = 0; i < n; ++i)
                for (int j = 0; j < n; ++j) s[i + j * n] = {m[i * n + j].re, m[i * n + j].im};
            lapack_s_y_s(n, s, a, b, piv);
            g_sink = s[0].real();
        });
        char name[32];
        std::snprintf(name, sizeof name, "S->Y->S %d ports", n);
        std::printf("%-22s %12.0f %12.0f %8.2f\n", name, ours, ref, ours / ref);
    }

    for (int n : {4, 20}) {
        std::vector<Cd> a0(CLU_LD * CLU_LD), b0(CLU_LD * CLU_LD), a, b;
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                a0[i + j * CLU_LD] = {nd(rng), nd(rng)};
                b0[i + j * CLU_LD] = {nd(rng), nd(rng)};
            }
        const double ours = ns_per_op([&] {
            a = a0;
            b = b0;
            int status;
            CLUSLV(a.data(), b.data(), &n, &status);
            g_sink = b[0].re;
        });
        std::vector<C> la(CLU_LD * CLU_LD), lb(CLU_LD * CLU_LD);
        std::vector<int> piv(n);
        const int ld = CLU_LD;
        const double ref = ns_per_op([&] {
            for (int k = 0; k < CLU_LD * CLU_LD; ++k) {
                la[k] = {a0[k].re, a0[k].im};
                lb[k] = {b0[k].re, b0[k].im};
            }
            int info;
            zgesv_(&n, &n, la.data(), &ld, piv.data(), lb.data(), &ld, &info);
            g_sink = lb[0].real();
        });
        char name[32];
        std::snprintf(name, sizeof name, "LU solve n=%d", n);
        std::printf("%-22s %12.0f %12.0f %8.2f\n", name, ours, ref, ours / ref);
    }
    return 0;
}
