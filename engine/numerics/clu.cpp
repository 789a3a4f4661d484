// Crout's factorisation column by column, each column taking the updates of the columns before
// it in turn (so that every entry sees its products in the order of the plain form, k = 1, 2,
// ...), two complex values a step down a column; the solve with n right-hand sides takes them
// all at once, row by row, two right-hand sides a step with a whole row held in registers, so
// that each entry again sees its products in the plain order. Both are built for AVX2 and for
// the rest, chosen when the program loads; the operations are those of cnum.h term for term,
// so the results are the same on every processor.
#include "clu.h"

#pragma GCC diagnostic ignored "-Wpsabi"  // see V2 below

#include <algorithm>
#include <cstring>
#include <utility>

#include "cpack.h"

namespace {
int g_pivots[CLU_LD];
double g_scale[CLU_LD];

// Two complex values in one vector: (re, im, re, im). The helpers that take and give them are
// always inlined, so no call passes one and the warning about how calls would pass them is moot.
using V2 = double __attribute__((vector_size(32)));

[[gnu::always_inline]] inline V2 load2(const Cd* p) {
    V2 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
[[gnu::always_inline]] inline void store2(Cd* p, const V2& v) { std::memcpy(p, &v, sizeof v); }
[[gnu::always_inline]] inline V2 swapped(const V2& a) { return __builtin_shufflevector(a, a, 1, 0, 3, 2); }

// Each of the two values times b as cnum.h multiplies, (ar br - ai bi, ai br + ar bi), with
// x = (-bi, bi, -bi, bi).
[[gnu::always_inline]] inline V2 cross(Cd b) { return V2{-b.im, b.im, -b.im, b.im}; }
[[gnu::always_inline]] inline V2 mul2(const V2& a, double br, const V2& x) { return a * br + swapped(a) * x; }

// x[0, m) *= t.
[[gnu::always_inline]] inline void scale_by(Cd* x, Cd t, int m) {
    const V2 c = cross(t);
    int i = 0;
    for (; i + 1 < m; i += 2) store2(x + i, mul2(load2(x + i), t.re, c));
    if (i < m) x[i] = x[i] * t;
}

// Smith's quotient by d, its parts taken once for a whole row: v / d = (v a + swapped(v) b) / den.
struct Divisor {
    V2 a, b;
    double den;
    [[gnu::always_inline]] explicit Divisor(Cd d) {
        // |re| the larger: (re + im r, im - re r) / den; else (re r + im, im r - re) / den.
        const bool re_larger = std::fabs(d.re) >= std::fabs(d.im);
        const double r = re_larger ? d.im / d.re : d.re / d.im;
        den = re_larger ? d.re + d.im * r : d.im + d.re * r;
        a = re_larger ? V2{1, 1, 1, 1} : V2{r, r, r, r};
        b = re_larger ? V2{r, -r, r, -r} : V2{1, -1, 1, -1};
    }
    [[gnu::always_inline]] V2 of(const V2& v) const { return (v * a + swapped(v) * b) / den; }
};

[[gnu::always_inline]] inline void swap_rows(Cd* a, int ld, int n, int i, int k) {
    for (int c = 0; c < n; ++c) std::swap(a[i + c * ld], a[k + c * ld]);
}

// Row scale factors: 1 / the largest modulus of each row, two rows a step. The largest modulus
// is the root of the largest square, since the root keeps the order. False for a row whose
// largest modulus is at most 1e-38.
[[gnu::always_inline]] inline bool row_scales(const Cd* a, int n, int ld) {
    Cd big2[CLU_LD] = {};  // per row, its largest square (in both parts, two rows a step)
    for (int j = 0; j < n; ++j) {
        const Cd* col = a + j * ld;
        int i = 0;
        for (; i + 1 < n; i += 2) {
            const V2 v = load2(col + i), sq = v * v, m = sq + swapped(sq), b = load2(big2 + i);
            store2(big2 + i, m > b ? m : b);
        }
        if (i < n && cabsq(col[i]) > big2[i].re) big2[i].re = cabsq(col[i]);
    }
    for (int i = 0; i < n; ++i) {
        const double big = std::sqrt(big2[i].re);
        if (big <= 1e-38) return false;
        g_scale[i] = 1.0 / big;
    }
    return true;
}

// The columns right of k less the products of their row k with the multipliers below the
// diagonal of column k, which stay in registers: NV pairs of them and, for an odd count, one
// more.
template <int NV>
[[gnu::always_inline]] inline void update_right(Cd* a, int ld, int n, int k) {
    const Cd* mult = a + k * ld + k + 1;
    const bool odd = (n - k - 1) % 2;
    V2 m[NV];
#pragma GCC unroll 10
    for (int v = 0; v < NV; ++v) m[v] = load2(mult + 2 * v);
    for (int j = k + 1; j < n; ++j) {
        Cd* col = a + j * ld + k + 1;
        const Cd t = col[-1];
        const V2 c = cross(t);
#pragma GCC unroll 10
        for (int v = 0; v < NV; ++v) store2(col + 2 * v, load2(col + 2 * v) - mul2(m[v], t.re, c));
        if (odd) col[2 * NV] = col[2 * NV] - mult[2 * NV] * t;
    }
}

// Crout's factorisation by columns in turn: column k takes its pivot once the columns before it
// have updated it, then updates the columns right of it. Every entry takes its updates in the
// order k = 1, 2, ... as in the plain form.
PK_HOT_CLONES void factor(Cd* a, int n, int ld, int* pivots, int* status) {
    *status = CLU_OK;
    if (!row_scales(a, n, ld)) {
        *status = CLU_SINGULAR;
        return;
    }
    for (int k = 0; k < n; ++k) {
        Cd* col = a + k * ld;
        // The scaled moduli first, then the choice, so that the roots do not wait on it.
        double scaled[CLU_LD];
        for (int i = k; i < n; ++i) scaled[i] = g_scale[i] * cmod(col[i]);
        double big = 0.0;
        int imax = k;
        for (int i = k; i < n; ++i)
            if (scaled[i] >= big) {
                big = scaled[i];
                imax = i;
            }
        if (imax != k) {
            swap_rows(a, ld, n, imax, k);
            g_scale[imax] = g_scale[k];
        }
        pivots[k] = imax + 1;  // the record keeps 1-based rows
        if (k == n - 1) break;
        const double p = cmod(col[k]);
        if (p <= 1e-38) {
            *status = CLU_SINGULAR;
            return;
        }
        if (p <= 1e-15) *status = CLU_NEAR_SINGULAR;
        scale_by(col + k + 1, Cd{1.0, 0.0} / col[k], n - k - 1);
        switch ((n - k - 1) / 2) {
        case 0: update_right<0>(a, ld, n, k); break;
        case 1: update_right<1>(a, ld, n, k); break;
        case 2: update_right<2>(a, ld, n, k); break;
        case 3: update_right<3>(a, ld, n, k); break;
        case 4: update_right<4>(a, ld, n, k); break;
        case 5: update_right<5>(a, ld, n, k); break;
        case 6: update_right<6>(a, ld, n, k); break;
        case 7: update_right<7>(a, ld, n, k); break;
        case 8: update_right<8>(a, ld, n, k); break;
        default: update_right<9>(a, ld, n, k); break;
        }
    }
    if (cmod(a[n - 1 + (n - 1) * ld]) <= 1e-38) *status = CLU_SINGULAR;
}

// Rows of right-hand sides, NV vectors (2 NV values, the last one padding for an odd count) a
// row: row i less the products of rows from..to-1 with lu(i, k), kept in registers throughout.
template <int NV>
[[gnu::always_inline]] inline void eliminate_row(Cd (*t)[CLU_LD], const Cd* lu, int ld, int i, int from, int to) {
    V2 acc[NV];
#pragma GCC unroll 10
    for (int v = 0; v < NV; ++v) acc[v] = load2(t[i] + 2 * v);
    for (int k = from; k < to; ++k) {
        const Cd l = lu[i + k * ld];
        const V2 c = cross(l);
#pragma GCC unroll 10
        for (int v = 0; v < NV; ++v) acc[v] = acc[v] - mul2(load2(t[k] + 2 * v), l.re, c);
    }
#pragma GCC unroll 10
    for (int v = 0; v < NV; ++v) store2(t[i] + 2 * v, acc[v]);
}

template <int NV>
[[gnu::always_inline]] inline void substitute(Cd (*t)[CLU_LD], const Cd* lu, int n) {
    const int ld = CLU_LD;
    // Leading zeros of a right-hand side stay zero: a product with them changes nothing.
    for (int i = 1; i < n; ++i) eliminate_row<NV>(t, lu, ld, i, 0, i);
    for (int i = n - 1; i >= 0; --i) {
        eliminate_row<NV>(t, lu, ld, i, i + 1, n);
        const Divisor d(lu[i + i * ld]);
#pragma GCC unroll 10
        for (int v = 0; v < NV; ++v) store2(t[i] + 2 * v, d.of(load2(t[i] + 2 * v)));
    }
}

// All n right-hand sides of b (leading dimension CLU_LD) at once, by rows of a transposed copy.
PK_HOT_CLONES void solve_all(const Cd* lu, int n, const int* pivots, Cd* b) {
    const int ld = CLU_LD;
    Cd t[CLU_LD][CLU_LD];
    for (int i = 0; i < n; ++i) {
        for (int c = 0; c < n; ++c) t[i][c] = b[i + c * ld];
        if (n % 2) t[i][n] = {0, 0};
    }
    for (int i = 0; i < n; ++i)
        if (const int p = pivots[i] - 1; p != i)
            for (int c = 0; c < n; c += 2) {
                const V2 x = load2(t[i] + c);
                store2(t[i] + c, load2(t[p] + c));
                store2(t[p] + c, x);
            }
    switch ((n + 1) / 2) {
    case 1: substitute<1>(t, lu, n); break;
    case 2: substitute<2>(t, lu, n); break;
    case 3: substitute<3>(t, lu, n); break;
    case 4: substitute<4>(t, lu, n); break;
    case 5: substitute<5>(t, lu, n); break;
    case 6: substitute<6>(t, lu, n); break;
    case 7: substitute<7>(t, lu, n); break;
    case 8: substitute<8>(t, lu, n); break;
    case 9: substitute<9>(t, lu, n); break;
    default: substitute<10>(t, lu, n); break;
    }
    for (int i = 0; i < n; ++i)
        for (int c = 0; c < n; ++c) b[i + c * ld] = t[i][c];
}

}  // namespace

void CLUFAC(Cd* a, const int* nn, const int* ldp, int* pivots, int* status) { factor(a, *nn, *ldp, pivots, status); }

void CLUSUB(const Cd* lu, const int* nn, const int* ldp, const int* pivots, Cd* b) {
    const int n = *nn, ld = *ldp;
    auto LU = [&](int i, int j) { return lu[i + j * ld]; };
    int k0 = -1;  // first nonzero of the permuted right-hand side
    for (int i = 0; i < n; ++i) {
        const int ip = pivots[i] - 1;
        Cd s = b[ip];
        b[ip] = b[i];
        if (k0 >= 0) {
            for (int k = k0; k < i; ++k) s = s - LU(i, k) * b[k];
        } else if (cmod(s) != 0.0) {
            k0 = i;
        }
        b[i] = s;
    }
    for (int i = n - 1; i >= 0; --i) {
        Cd s = b[i];
        for (int k = i + 1; k < n; ++k) s = s - LU(i, k) * b[k];
        b[i] = s / LU(i, i);
    }
}

void CLUSLV(Cd* a, Cd* b, const int* n, int* status) {
    factor(a, *n, CLU_LD, g_pivots, status);
    if (*status == CLU_SINGULAR) return;
    solve_all(a, *n, g_pivots, b);
}
