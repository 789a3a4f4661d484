/*
 * Converts n-port matrices between z, s and y for given port resistances r. Each conversion forms
 * the matrix plus and minus the identity, inverts one of the two through INVRTT and multiplies the
 * inverse by the other with CMATMU. INVRTT factors with INVFAC, then runs INVSOL on one unit
 * column after another. Matrices are stored by columns. Failure is reported only through the
 * global model_error, and the scratch is shared too, so conversions must not run concurrently.
 */
#include "npcnv.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

// After an inversion, status is 0 on success or 402 on a singular matrix, with detail telling an
// exact singularity (1) from a numerical one (2).
ModelErrorRecord model_error{};

namespace {
// Scratch of the inversion, sized by the order so that data of any port count inverts.
float g_cond = 0;
// INVRTT tests only the size of g_ipvt, so the three vectors must grow together.
std::vector<int32_t> g_ipvt;
std::vector<Cf> g_work, g_rhs;

inline float fabsc(Cf a) { return std::sqrt(a.re * a.re + a.im * a.im); }
inline Cf mul(Cf a, Cf b) { return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re}; }
inline Cf add(Cf a, Cf b) { return {a.re + b.re, a.im + b.im}; }
// The division is done in double and only the quotient is rounded to float.
inline Cf divc(Cf a, Cf b) { return narrow(widen(a) / widen(b)); }
inline Cf& at(Cf* a, int ld, int i, int j) { return a[(i - 1) + (j - 1) * ld]; }

void set_error(int detail, const char* text) {
    model_error.status = 402;
    model_error.detail = detail;
    std::memcpy(model_error.tag, "<INVRTT>  ", 11);
    std::snprintf(model_error.message, sizeof model_error.message, "%-80s", text);
    ERRPRT(model_error.message);
}

// W1 = M + sign * I, W2 = M - sign * I (sign 1), or I + M and I - M (sign -1).
void shifted(int n, const Cf* m, Cf* plus, Cf* minus, bool identity_first) {
    for (int j = 1; j <= n; ++j)
        for (int i = 1; i <= n; ++i) {
            Cf v = m[(i - 1) + (j - 1) * n];
            Cf p = v, q = identity_first ? Cf{-v.re, -v.im} : v;
            if (i == j) {
                p.re += 1.0f;
                q.re += identity_first ? 1.0f : -1.0f;
            }
            plus[(i - 1) + (j - 1) * n] = p;
            minus[(i - 1) + (j - 1) * n] = q;
        }
}
}  // namespace

void ERRPRT(const char* message80) { std::printf("%.80s\n", message80); }

// Estimate left by the last INVRTT call; 1e32 marks a zero pivot.
float invrtt_condition() { return g_cond; }

// Forms z = x y, summing in double and rounding once per element. z must not overlap x or y, which
// are still being read while it is written.
void CMATMU(const int* np, const Cf* x, const Cf* y, Cf* z) {
    const int n = *np;
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j) {
            double re = 0, im = 0;
            for (int k = 1; k <= n; ++k) {
                Cf a = x[(i - 1) + (k - 1) * n], b = y[(k - 1) + (j - 1) * n];
                re += static_cast<double>(a.re) * b.re - static_cast<double>(a.im) * b.im;
                im += static_cast<double>(a.re) * b.im + static_cast<double>(a.im) * b.re;
            }
            z[(i - 1) + (j - 1) * n] = Cf{static_cast<float>(re), static_cast<float>(im)};
        }
}

// Solves for one right-hand side, overwriting b with the solution. a and ipvt must come from
// INVFAC, and the pivots must be nonzero because they are divided by unchecked.
void INVSOL(const int* ndim, const int* np, Cf* a, Cf* b, const int32_t* ipvt) {
    const int n = *np, ld = *ndim;
    if (n == 1) {
        b[0] = divc(b[0], a[0]);
        return;
    }
    // Repeats the row interchanges of the factorisation on b; the multipliers are stored negated,
    // hence the additions.
    for (int k = 1; k <= n - 1; ++k) {
        int m = ipvt[k - 1];
        Cf t = b[m - 1];
        b[m - 1] = b[k - 1];
        b[k - 1] = t;
        for (int i = k + 1; i <= n; ++i) b[i - 1] = add(b[i - 1], mul(at(a, ld, i, k), t));
    }
    // Back substitution by columns: once an unknown is known, its share is removed from all rows
    // above.
    for (int k = n; k >= 2; --k) {
        b[k - 1] = divc(b[k - 1], at(a, ld, k, k));
        Cf t{-b[k - 1].re, -b[k - 1].im};
        for (int i = 1; i <= k - 1; ++i) b[i - 1] = add(b[i - 1], mul(at(a, ld, i, k), t));
    }
    b[0] = divc(b[0], a[0]);
}

// Factors a in place by Gaussian elimination with partial pivoting and estimates its condition
// number. Afterwards a holds U on and above the diagonal and the negated multipliers below it; y
// is workspace of n values.
void INVFAC(const int* ndim, const int* np, Cf* a, float* cond, int32_t* ipvt, Cf* y) {
    const int n = *np, ld = *ndim;
    // The last entry is no row index but the sign of the permutation, flipped at each interchange.
    ipvt[n - 1] = 1;
    if (n == 1) {
        *cond = 1.0f;
        if (fabsc(a[0]) == 0.0f) *cond = 1e32f;
        return;
    }
    float anorm = 0;
    // The largest column sum has to be taken here, since the elimination overwrites a.
    for (int j = 1; j <= n; ++j) {
        double sum = 0;
        for (int i = 1; i <= n; ++i) sum += fabsc(at(a, ld, i, j));
        if (static_cast<float>(sum) > anorm) anorm = static_cast<float>(sum);
    }
    for (int k = 1; k <= n - 1; ++k) {
        int m = k;
        for (int i = k + 1; i <= n; ++i)
            if (fabsc(at(a, ld, i, k)) > fabsc(at(a, ld, m, k))) m = i;
        ipvt[k - 1] = m;
        if (m != k) ipvt[n - 1] = -ipvt[n - 1];
        Cf t = at(a, ld, m, k);
        at(a, ld, m, k) = at(a, ld, k, k);
        at(a, ld, k, k) = t;
        // A zero pivot means the rest of the column is zero too, so there is nothing to eliminate;
        // the check on the diagonal below reports it.
        if (fabsc(t) == 0.0f) continue;
        for (int i = k + 1; i <= n; ++i) {
            Cf q = divc(at(a, ld, i, k), t);
            at(a, ld, i, k) = Cf{-q.re, -q.im};
        }
        for (int j = k + 1; j <= n; ++j) {
            Cf tj = at(a, ld, m, j);
            at(a, ld, m, j) = at(a, ld, k, j);
            at(a, ld, k, j) = tj;
            if (fabsc(tj) != 0.0f)
                for (int i = k + 1; i <= n; ++i) at(a, ld, i, j) = add(at(a, ld, i, j), mul(at(a, ld, i, k), tj));
        }
    }
    // Solves with the transpose of U for a right-hand side of -1 in every row, stopping with 1e32
    // at a zero diagonal element.
    for (int k = 1; k <= n; ++k) {
        Cf t{0, 0};
        for (int i = 1; i <= k - 1; ++i) t = add(t, mul(at(a, ld, i, k), y[i - 1]));
        if (fabsc(at(a, ld, k, k)) == 0.0f) {
            *cond = 1e32f;
            return;
        }
        Cf num{-(1.0f + t.re), -t.im};
        y[k - 1] = divc(num, at(a, ld, k, k));
    }
    for (int k = n - 1; k >= 1; --k) {
        Cf t{0, 0};
        for (int i = k + 1; i <= n; ++i) t = add(t, mul(at(a, ld, i, k), y[k - 1]));
        y[k - 1] = t;
        int m = ipvt[k - 1];
        if (m != k) {
            Cf s = y[k - 1];
            y[k - 1] = y[m - 1];
            y[m - 1] = s;
        }
    }
    float ynorm = 0;
    for (int i = 0; i < n; ++i) ynorm += fabsc(y[i]);
    std::vector<Cf> z(y, y + n);
    INVSOL(ndim, np, a, z.data(), ipvt);
    double znorm = 0;
    for (int i = 0; i < n; ++i) znorm += fabsc(z[i]);
    for (int i = 0; i < n; ++i) y[i] = z[i];
    double c = static_cast<double>(anorm) * znorm / ynorm;
    // A condition number cannot be below 1, so a smaller estimate is raised to it.
    if (c < 1.0) c = 1.0;
    *cond = static_cast<float>(c);
}

// Inverts a into b and destroys a, which is left holding the factors. a has leading dimension
// ndim, but b is packed with n rows. On a singular matrix b is not written.
void INVRTT(const int* ndim, const int* np, Cf* a, Cf* b) {
    const int n = *np;
    model_error.status = 0;
    model_error.detail = 0;
    if (static_cast<int>(g_ipvt.size()) < n) {
        g_ipvt.resize(n);
        g_work.resize(n);
        g_rhs.resize(n);
    }
    INVFAC(ndim, np, a, &g_cond, g_ipvt.data(), g_work.data());
    if (g_cond == 1e32f) return set_error(1, "Encountered an exact singularity in matrix inversion");
    // True once the estimate is so large that adding 1 is lost even in double, from about 2^53.
    if (static_cast<double>(g_cond) + 1.0 == static_cast<double>(g_cond))
        return set_error(2, "Encountered machine precision singularity in matrix inversion");
    for (int j = 1; j <= n; ++j) {
        for (int i = 0; i < n; ++i) g_rhs[i] = Cf{i == j - 1 ? 1.0f : 0.0f, 0.0f};
        INVSOL(ndim, np, a, g_rhs.data(), g_ipvt.data());
        for (int i = 0; i < n; ++i) b[i + (j - 1) * n] = g_rhs[i];
    }
}

// Computes s = (z + I)^-1 (z - I) after normalising z in place, so the caller's z stays changed
// even on failure. One port with z = 100 and r = 50 gives 2, then 1 / 3.
void NPCNV1(const int* np, const float* r, Cf* z, Cf* s, Cf* w1, Cf* w2, Cf* w3) {
    const int n = *np;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const float d = std::sqrt(r[i]) * std::sqrt(r[j]);
            z[i + j * n] = Cf{z[i + j * n].re / d, z[i + j * n].im / d};
        }
    shifted(n, z, w1, w2, false);
    INVRTT(np, np, w1, w3);
    if (model_error.status == 0) CMATMU(np, w3, w2, s);
}

// Computes (I + s)^-1 (I - s), then removes the normalisation. One port with s = 1/3 and r = 50
// gives 0.5, then y = 0.01. s itself is kept.
void NPCNV2(const int* np, const float* r, Cf* s, Cf* y, Cf* w1, Cf* w2, Cf* w3) {
    const int n = *np;
    shifted(n, s, w1, w2, true);
    INVRTT(np, np, w1, w3);
    if (model_error.status != 0) return;
    CMATMU(np, w3, w2, y);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const float d = std::sqrt(r[j] * r[i]);
            y[i + j * n] = Cf{y[i + j * n].re / d, y[i + j * n].im / d};
        }
}

// Normalises y in place, so the caller's copy changes. With y = 0.01 and r = 50 it becomes 0.5,
// and the product is -0.5 / 1.5 = -1/3.
void NPCNV3(const int* np, const float* r, Cf* y, Cf* s, Cf* w1, Cf* w2, Cf* w3) {
    const int n = *np;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const float m = std::sqrt(r[j] * r[i]);
            y[i + j * n] = Cf{m * y[i + j * n].re, m * y[i + j * n].im};
        }
    shifted(n, y, w1, w2, false);
    INVRTT(np, np, w1, w3);
    if (model_error.status != 0) return;
    CMATMU(np, w3, w2, s);
    for (int i = 0; i < n * n; ++i) s[i] = Cf{-s[i].re, -s[i].im};
}
