/*
 * Converts network matrices between chain, Y, S, Z, the two-port H and G forms and the
 * partial-hybrid form, with PRMCNV as the driver. PRMCNV turns polar input into rectangular,
 * brings 50 ohm S data to the caller's references and then dispatches on the pair of codes. The H
 * and G routines rewrite the single-precision matrix in place, while the n-port routines run in
 * double precision on g_prm_work, which is narrowed back afterwards. Each routine returns 0 on
 * failure as on success, so the outcome has to be read from NportError. The work arrays have file
 * scope, so two conversions must not run at the same time.
 */
#include "phybrid.h"

#include <cmath>
#include <cstdlib>
#include <utility>

#include "clu.h"
#include "nport.h"

namespace {

const Cd kOne{1.0, 0.0};
const Cd kZero{0.0, 0.0};
constexpr int kLd = NPC_MAX_PORTS;

// Separate arrays are needed because the calls nest: PRMCNV keeps the matrix in g_prm_work while
// PHTOZ_N builds its result in g_phz_work and CMINV its inverse in g_minv_work.
Cd g_phz_work[kLd * kLd];
Cd g_phs_work[kLd * kLd];
Cd g_minv_work[kLd * kLd];
Cd g_rn50_work[kLd * kLd];
Cd g_prm_work[kLd * kLd];
Cd g_prm_ref[kLd];
double g_phs_r[kLd];

inline Cd& at(Cd* a, int ld, int i, int j) { return a[i + j * ld]; }
inline Cd get(const Cf* a, int ld, int i, int j) { return widen(a[i + j * ld]); }
inline void put(Cf* a, int ld, int i, int j, Cd v) { a[i + j * ld] = narrow(v); }
// A value kept in single precision, as the two-port routines store their determinants.
inline Cd single(Cd v) { return widen(narrow(v)); }

// Entry v - 1 holds the v-th pair. The numbers count ports back from the end, so 1 is the last row
// or column, and a pair equal to (v, v) asks for no exchange.
struct PortPairs {
    int k = 0;
    int p1[kLd], p2[kLd];
};

// The port pairs that the zero block of a partial-hybrid matrix carries (1-based indices).
PortPairs read_pairs(const Cd* p, int ld, int n, int k, bool clear, Cd* pz) {
    // The corner element carries the first pair in its real and imaginary parts. Later pairs are
    // split: the first number is the real part of an element in the last row, the second the
    // imaginary part of one in the last column. With n = 4 and k = 2 the second pair comes from
    // elements (3,2) and (2,3), counted from 0.
    PortPairs pp;
    pp.k = k;
    pp.p1[0] = static_cast<int>(at(const_cast<Cd*>(p), ld, n - 1, n - 1).re);
    pp.p2[0] = static_cast<int>(at(const_cast<Cd*>(p), ld, n - 1, n - 1).im);
    for (int v = 1; v < k; ++v) {
        pp.p1[v] = static_cast<int>(at(const_cast<Cd*>(p), ld, n - 1, n - 1 - v).re);
        pp.p2[v] = static_cast<int>(at(const_cast<Cd*>(p), ld, n - 1 - v, n - 1).im);
    }
    // Clearing matters to a caller that reads the whole matrix as coefficients, as the general
    // branch of PHTOS_N does. PHTOZ_N never uses the lower right block in its sums and does not
    // ask for it.
    if (clear) {
        at(pz, ld, n - 1, n - 1) = kZero;
        for (int v = 1; v < k; ++v) {
            at(pz, ld, n - 1, n - 1 - v) = kZero;
            at(pz, ld, n - 1 - v, n - 1) = kZero;
        }
    }
    return pp;
}

// Puts the result back into the caller's port order by exchanging columns by p1 and rows by p2.
// The exchanges run from pair k down to 1 and do not commute in general, so the order is part of
// the format. With n = 3, k = 1 and the pair (2, 1), columns 2 and 1 (from 0) change places and
// the rows stay.
void apply_pairs(Cd* w, int n, const PortPairs& pp) {
    for (int v = pp.k; v >= 1; --v) {
        const int p1 = pp.p1[v - 1], p2 = pp.p2[v - 1];
        if (p1 != v) {
            const int c0 = n - v, c1 = n - p1;
            // A number outside 1..n leaves the columns alone instead of indexing past the matrix;
            // the row exchange below has the same guard.
            if (c1 >= 0 && c1 < n)
                for (int i = 0; i < n; ++i) std::swap(at(w, kLd, i, c0), at(w, kLd, i, c1));
        }
        if (p2 != v) {
            const int r0 = n - v, r1 = n - p2;
            if (r1 >= 0 && r1 < n)
                for (int j = 0; j < n; ++j) std::swap(at(w, kLd, r0, j), at(w, kLd, r1, j));
        }
    }
}

// Determinant A D - B C of a chain matrix with the reciprocal clean-up, kept in single precision.
Cd chain_det_single(Cd a, Cd b, Cd c, Cd d) {
    // The clean-up measures the difference against the sum of the same products, which shows how
    // many digits cancelled. With A D + B C = 2e8 the tolerance is 20, so a determinant of 1.5 is
    // rounding noise and becomes 1. A real part of 1 or less is never raised.
    Cd det = single(a * d - b * c);
    Cd sum = a * d + b * c;
    const double eps = static_cast<double>(1e-7f);
    Cd tol{sum.re * eps, sum.im * eps};
    if (std::fabs(det.re) > 1.0 && std::fabs(det.re) <= std::fabs(tol.re)) det.re = 1.0;
    if (std::fabs(det.im) <= std::fabs(tol.im)) det.im = 0.0;
    return det;
}

// A double-precision copy of all four elements, which lets the formulas below read the old matrix
// while store2 overwrites it.
struct Two {
    Cd m11, m12, m21, m22;
};
Two load2(const Cf* a, int ld) { return {get(a, ld, 0, 0), get(a, ld, 0, 1), get(a, ld, 1, 0), get(a, ld, 1, 1)}; }
void store2(Cf* a, int ld, Two t) {
    put(a, ld, 0, 0, t.m11);
    put(a, ld, 0, 1, t.m12);
    put(a, ld, 1, 0, t.m21);
    put(a, ld, 1, 1, t.m22);
}
// Plain determinant without the reciprocal clean-up, for Y, H and G matrices; chain matrices go
// through chain_det_single.
Cd det2(const Two& t) { return single(t.m11 * t.m22 - t.m12 * t.m21); }

// Shared by the eight H and G conversions, so the code alone does not tell which of them failed.
constexpr int kHybridError = 20270;

}  // namespace

// Chain form of a code 50 two-port, that is GTOA_2 with g22 = 0: B vanishes and D reduces to -g12.
// A shunt admittance y, stored as {y, -1, 1, marker}, gives {1, 0, y, 1}. The marker must read (1,
// 1), since no exchange of ports is applied here.
int PHTOA_2(const int* ldp, Cf* a, const int* code) {
    const int ld = *ldp;
    const Cd g11 = get(a, ld, 0, 0), g12 = get(a, ld, 0, 1), g21 = get(a, ld, 1, 0);
    const Cf marker = a[1 + ld];
    // g21 is the divisor (g21 = 1/A), so it is g21 that must not vanish.
    if (*code != 50 || static_cast<int>(marker.re) != 1 || static_cast<int>(marker.im) != 1 || cmod(g21) < kTiny25f) {
        nport_error_record(NPE_HYBRID_TO_ABCD);
        return 0;
    }
    const Cd t = kOne / g21;
    store2(a, ld, {t, kZero, g11 * t, -g12});
    return 0;
}

// Inverts the leading m x m block in place, at leading dimension kLd. The inverse is built in
// g_minv_work and copied over a only on success. Failure shows in the error record alone, so a
// caller must clear the record beforehand, as PHTOZ_N does.
int CMINV(Cd* a, const int* mp) {
    const int m = *mp;
    Cd* x = g_minv_work;
    if (m == 1) {
        if (cmod(a[0]) <= kTiny25d) {
            nport_error_record(NPE_SINGULAR_HYBRID_INVERSE);
            return 0;
        }
        x[0] = kOne / a[0];
    } else if (m == 2) {
        const Cd a11 = at(a, kLd, 0, 0), a12 = at(a, kLd, 0, 1), a21 = at(a, kLd, 1, 0), a22 = at(a, kLd, 1, 1);
        const Cd det = a22 * a11 - a21 * a12;
        if (cmod(det) <= kTiny25d) {
            nport_error_record(NPE_SINGULAR_HYBRID_INVERSE);
            return 0;
        }
        at(x, kLd, 0, 0) = a22 / det;
        at(x, kLd, 0, 1) = -a12 / det;
        at(x, kLd, 1, 0) = -a21 / det;
        at(x, kLd, 1, 1) = a11 / det;
    } else if (m == 3) {
        Cd mm[3][3], inv[3][3];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) mm[i][j] = at(a, kLd, i, j);
        if (cmod(nport_inverse3(mm, inv)) <= kTiny25d) {
            nport_error_record(NPE_SINGULAR_HYBRID_INVERSE);
            return 0;
        }
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) at(x, kLd, i, j) = inv[i][j];
    } else {
        // From four ports on, the inverse is the solution X of A X = I, with X starting as the
        // identity.
        for (int j = 0; j < m; ++j)
            for (int i = 0; i < m; ++i) at(x, kLd, i, j) = {i == j ? 1.0 : 0.0, 0.0};
        int status = 0;
        CLUSLV(a, x, &m, &status);
        if (status == CLU_SINGULAR) {
            nport_error_record(NPE_SINGULAR_HYBRID_INVERSE);
            return 0;
        }
    }
    CMCOPY(&kLd, &kLd, &m, x, a);
    return 0;
}

// For the first m = n - k ports the form gives currents, I1 = P11 V1 + P12 I2, and for the others
// voltages, V2 = P21 V1. Solving the first for V1 gives Z11 = inverse of P11, and the other blocks
// follow by products.
int PHTOZ_N(const int* np, const int* ldp, Cd* p, const int* code) {
    const int n = *np, ld = *ldp;
    // The inversion below is judged by the error flag: start from a clean record.
    nport_error_clear();
    if (*code < 50) {
        nport_error_record(NPE_NOT_HYBRID);
        return 0;
    }
    const int k = *code - 49;
    // With every port in the voltage group there is no P11 left to invert and all voltages are
    // zero, hence Z = 0.
    if (n <= k) {
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) at(p, ld, i, j) = kZero;
        return 0;
    }
    const PortPairs pp = read_pairs(p, ld, n, k, false, nullptr);
    Cd* w = g_phz_work;
    // More than one port with n > k leaves k = 1 here, so P11 is the single element g11. The shunt
    // {y, -1, 1, marker} gives 1/y in all four places.
    if (n == 2) {
        const Cd g11 = at(p, ld, 0, 0), g12 = at(p, ld, 0, 1), g21 = at(p, ld, 1, 0);
        if (cmod(g11) <= kTiny25d) {
            nport_error_record(NPE_HYBRID_TO_Z);
            return 0;
        }
        const Cd z12 = -g12 / g11;
        at(w, kLd, 0, 0) = kOne / g11;
        at(w, kLd, 0, 1) = z12;
        at(w, kLd, 1, 0) = g21 / g11;
        at(w, kLd, 1, 1) = z12 * g21;
    } else {
        const int m = n - k;
        at(p, ld, n - 1, n - 1) = kZero;
        for (int j = 0; j < m; ++j)
            for (int i = 0; i < m; ++i) at(w, kLd, i, j) = at(p, ld, i, j);
        CMINV(w, &m);
        if (NportError.flag == 1) {
            nport_error_record(NPE_HYBRID_TO_Z);
            return 0;
        }
        // W12 = -W11 P12, W21 = P21 W11, W22 = P21 W12.
        for (int j = m; j < n; ++j)
            for (int i = 0; i < m; ++i) {
                Cd s = kZero;
                for (int l = 0; l < m; ++l) s = s + at(w, kLd, i, l) * at(p, ld, l, j);
                at(w, kLd, i, j) = -s;
            }
        for (int j = 0; j < m; ++j)
            for (int i = m; i < n; ++i) {
                Cd s = kZero;
                for (int l = 0; l < m; ++l) s = s + at(p, ld, i, l) * at(w, kLd, l, j);
                at(w, kLd, i, j) = s;
            }
        for (int j = m; j < n; ++j)
            for (int i = m; i < n; ++i) {
                Cd s = kZero;
                for (int l = 0; l < m; ++l) s = s + at(p, ld, i, l) * at(w, kLd, l, j);
                at(w, kLd, i, j) = s;
            }
    }
    // The exchanges index with kLd, so they must be done on the work array before it is copied to
    // p with the caller's leading dimension.
    apply_pairs(w, n, pp);
    CMCOPY(&kLd, &ld, &n, w, p);
    return 0;
}

// S matrix of a partial hybrid against the references z0, by a closed form for two ports and one
// linear solve otherwise. The error record is not cleared here; PRMCNV has done that. When the
// solve finds a singular system, p already holds that system and no longer the hybrid matrix.
int PHTOS_N(const int* np, const int* ldp, Cd* p, const Cd* z0, const int* code) {
    const int n = *np, ld = *ldp;
    if (*code < 50) {
        nport_error_record(NPE_NOT_HYBRID);
        return 0;
    }
    const int k = *code - 49;
    if (n <= k) {
        // All ports shorted reflect with -1, which agrees with the zero matrix PHTOZ_N gives for
        // the same input.
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) at(p, ld, i, j) = i == j ? Cd{-1.0, -0.0} : kZero;
        return 0;
    }
    const PortPairs pp = read_pairs(p, ld, n, k, true, p);
    Cd* w = g_phs_work;
    if (n == 2) {
        const Cd g11 = at(p, ld, 0, 0), g12 = at(p, ld, 0, 1), g21 = at(p, ld, 1, 0);
        const Cd z1 = z0[0], z2 = z0[1];
        const double r1 = z1.re, r2 = z2.re;
        const Cd gg = g12 * g21;
        const Cd den = gg * z1 - (kOne + g11 * z1) * z2;
        if (cmod(den) <= kTiny25d) {
            nport_error_record(NPE_TO_S_DIVISOR);
            return 0;
        }
        const Cd u = Cd{2.0 * std::sqrt(std::fabs(r1 * r2)), 0.0} / den;
        Cd s12 = g12 * u;
        if (r2 < 0.0) s12 = -s12;
        const Cd s21 = r1 <= 0.0 ? g21 * u : -(g21 * u);
        at(w, kLd, 1, 1) = ((kOne + g11 * z1) * conj(z2) + gg * z1) / den;
        at(w, kLd, 0, 1) = s12;
        at(w, kLd, 1, 0) = s21;
        at(w, kLd, 0, 0) = -(gg * conj(z1) + (kOne - g11 * conj(z1)) * z2) / den;
    } else {
        // Zero real parts are refused before the loops below overwrite p; the signed roots later
        // serve as divisors.
        for (int j = 0; j < n; ++j) {
            const double r = z0[j].re;
            if (std::fabs(r) <= kTiny25d) {
                nport_error_record(NPE_TO_S_REFERENCES);
                return 0;
            }
            g_phs_r[j] = r < 0.0 ? -std::sqrt(-r) : std::sqrt(r);
        }
        const int m = n - k;
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                // The element is saved first because p turns into the left-hand side while w
                // receives the right-hand side. Columns below m multiply voltages and so carry the
                // reference on P; the remaining columns multiply currents and carry it on the unit
                // matrix. A shorted port with no coupling gives the row -z0 against conj(z0), so S
                // = -conj(z0)/z0.
                const Cd pij = at(p, ld, i, j);
                const Cd e = {i == j ? 1.0 : 0.0, 0.0};
                if (j < m) {
                    at(w, kLd, i, j) = e - pij * conj(z0[j]);
                    at(p, ld, i, j) = pij * z0[j] + e;
                } else {
                    at(w, kLd, i, j) = e * conj(z0[j]) - pij;
                    at(p, ld, i, j) = -pij - e * z0[j];
                }
            }
        int status = 0;
        CLUSLV(p, w, &n, &status);
        if (status == CLU_SINGULAR) {
            nport_error_record(NPE_TO_S_DIVISOR);
            return 0;
        }
        // The solve gives ratios of unscaled waves. The root ratio turns them into power waves; on
        // the diagonal it would be 1.
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i)
                if (i != j) at(w, kLd, i, j) = at(w, kLd, i, j) * (g_phs_r[i] / g_phs_r[j]);
    }
    apply_pairs(w, n, pp);
    CMCOPY(&kLd, &ld, &n, w, p);
    return 0;
}

// H from Y by exchanging the roles of the first port's voltage and current. HTOY_2 uses the same
// four expressions, since the exchange is its own inverse.
int YTOH_2(const int* ldp, Cf* a) {
    const Two y = load2(a, *ldp);
    if (cmod(y.m11) <= kTiny25f) {
        nport_error_record(kHybridError);
        return 0;
    }
    const Cd dy = det2(y);
    store2(a, *ldp, {kOne / y.m11, -y.m12 / y.m11, y.m21 / y.m11, dy / y.m11});
    return 0;
}

// Normally h11 is the divisor. When it vanishes, the result is the inverse of H instead, with g22
// = h11/dh taken as zero. H = {0, 1, -1, y} has dh = 1 and becomes {y, -1, 1, marker} with code
// 50, which the caller must check.
int HTOY_2(const int* ldp, Cf* a, int* code) {
    const Two h = load2(a, *ldp);
    const Cd dh = det2(h);
    if (cmod(h.m11) >= kTiny25f) {
        store2(a, *ldp, {kOne / h.m11, -h.m12 / h.m11, h.m21 / h.m11, dh / h.m11});
        return 0;
    }
    if (cmod(dh) < kTiny25f) {
        nport_error_record(kHybridError);
        return 0;
    }
    // No admittance matrix: the inverse-hybrid form with g22 = 0 and its marker.
    store2(a, *ldp, {h.m22 / dh, -h.m12 / dh, -h.m21 / dh, {1.0, 1.0}});
    *code = 50;
    return 0;
}

int HTOA_2(const int* ldp, Cf* a) {
    const Two h = load2(a, *ldp);
    if (cmod(h.m21) <= kTiny25f) {
        nport_error_record(kHybridError);
        return 0;
    }
    const Cd dh = det2(h);
    store2(a, *ldp, {-dh / h.m21, -h.m11 / h.m21, -h.m22 / h.m21, -kOne / h.m21});
    return 0;
}

int ATOH_2(const int* ldp, Cf* a) {
    const Two t = load2(a, *ldp);
    if (cmod(t.m22) < kTiny25f) {
        nport_error_record(kHybridError);
        return 0;
    }
    // The chain determinant gives h12, which is 1/D for a reciprocal network; the clean-up keeps
    // cancelled digits out of it.
    const Cd det = chain_det_single(t.m11, t.m12, t.m21, t.m22);
    store2(a, *ldp, {t.m12 / t.m22, det / t.m22, -kOne / t.m22, t.m21 / t.m22});
    return 0;
}

int YTOG_2(const int* ldp, Cf* a) {
    const Two y = load2(a, *ldp);
    if (cmod(y.m22) <= kTiny25f) {
        nport_error_record(kHybridError);
        return 0;
    }
    const Cd dy = det2(y);
    store2(a, *ldp, {dy / y.m22, y.m12 / y.m22, -y.m21 / y.m22, kOne / y.m22});
    return 0;
}

// With g22 near zero no Y exists, but the matrix is already in the inverse-hybrid form, so only
// its fourth element is replaced by the marker and the code changes to 50.
int GTOY_2(const int* ldp, Cf* a, int* code) {
    const Two g = load2(a, *ldp);
    if (cmod(g.m22) >= kTiny25f) {
        const Cd dg = det2(g);
        store2(a, *ldp, {dg / g.m22, g.m12 / g.m22, -g.m21 / g.m22, kOne / g.m22});
        return 0;
    }
    put(a, *ldp, 1, 1, {1.0, 1.0});
    *code = 50;
    return 0;
}

int GTOA_2(const int* ldp, Cf* a) {
    const Two g = load2(a, *ldp);
    if (cmod(g.m21) <= kTiny25f) {
        nport_error_record(kHybridError);
        return 0;
    }
    const Cd dg = det2(g);
    store2(a, *ldp, {kOne / g.m21, g.m22 / g.m21, g.m11 / g.m21, dg / g.m21});
    return 0;
}

int ATOG_2(const int* ldp, Cf* a) {
    const Two t = load2(a, *ldp);
    if (cmod(t.m11) < kTiny25f) {
        nport_error_record(kHybridError);
        return 0;
    }
    const Cd det = chain_det_single(t.m11, t.m12, t.m21, t.m22);
    store2(a, *ldp, {t.m21 / t.m11, -det / t.m11, kOne / t.m11, t.m12 / t.m11});
    return 0;
}

// Takes S at 50 ohm and makes it usable for the target. For a target other than S the references
// are overwritten with 50 and the matrix stays; for S the matrix is moved to z0. In each case kin
// ends as NPC_S.
int RNRM50(const int* np, const int* ldp, Cd* s, Cd* z0, int* kin, const int* target) {
    const int n = *np, ld = *ldp;
    *kin = NPC_S;
    if (*target != NPC_S) {
        for (int i = 0; i < n; ++i) z0[i] = {50.0, 0.0};
        return 0;
    }
    bool all50 = true;
    for (int i = 0; i < n; ++i) all50 = all50 && cmod(z0[i] - Cd{50.0, 0.0}) <= 1e-6;
    // References within 1e-6 of 50 need no solve, which keeps S free of rounding.
    if (all50) return 0;
    // The solve needs leading dimension 20; E = S - I is staged there.
    Cd* e = g_prm_work == s ? s : g_prm_work;
    // From PRMCNV s is g_prm_work itself, so E replaces S in place; this is why the failure path
    // adds the identity back.
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) at(e, kLd, i, j) = at(s, ld, i, j) - Cd{i == j ? 1.0 : 0.0, 0.0};
    Cd* wm = g_rn50_work;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) at(wm, kLd, j, i) = at(e, kLd, j, i) * (Cd{50.0, 0.0} - z0[i]);
    // For one port with S = 0 and z0 = 75, E is -1 and the system is -(50 - 75) + 100 = 125. The
    // solution -1/125 scaled by 2 * 75 plus 1 gives -0.2, which is (50 - 75)/(50 + 75).
    for (int i = 0; i < n; ++i) at(wm, kLd, i, i) = at(wm, kLd, i, i) + Cd{100.0, 0.0};
    int status = 0;
    CLUSLV(wm, e, &n, &status);
    if (status == CLU_SINGULAR) {
        // No renormalised matrix exists: S stays as given and the failure is recorded.
        if (e == s)
            for (int i = 0; i < n; ++i) at(s, ld, i, i) = at(s, ld, i, i) + kOne;
        nport_error_record(NPE_RENORMALISATION);
        return 0;
    }
    double r[kLd];
    for (int i = 0; i < n; ++i) {
        const double re = z0[i].re;
        r[i] = re < 0.0 ? -std::sqrt(-re) : std::sqrt(re);
    }
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            at(s, ld, j, i) = at(e, kLd, j, i) * (2.0 * r[j] * r[i]) + Cd{j == i ? 1.0 : 0.0, 0.0};
    return 0;
}

namespace {
void widen_into_work(int n, int ld, const Cf* a) {
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) at(g_prm_work, kLd, i, j) = get(a, ld, i, j);
}
void narrow_from_work(int n, int ld, Cf* a) {
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) put(a, ld, i, j, at(g_prm_work, kLd, i, j));
}
}  // namespace

// Both codes may change: a negative kin loses its sign, a kin of 100 or more becomes NPC_S, and
// kout becomes 50 when no admittance matrix exists.
int PRMCNV(int* kin, int* kout, const int* np, const int* ldp, Cf* a, const Cf* z0) {
    const int n = *np, ld = *ldp;
    nport_error_clear();
    if (*kin < 0) {
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                const Cd v = get(a, ld, i, j);
                put(a, ld, i, j, {v.re * std::cos(v.im), v.re * std::sin(v.im)});
            }
        *kin = -*kin;
    }
    // Once set, z0 must not be loaded again: RNRM50 may have replaced the references by 50, and
    // the next conversion has to use those.
    bool refs_loaded = false;
    if (*kin >= 100) {
        widen_into_work(n, ld, a);
        for (int i = 0; i < n; ++i) g_prm_ref[i] = widen(z0[i]);
        const int target = std::abs(*kout), ld20 = kLd;
        RNRM50(&n, &ld20, g_prm_work, g_prm_ref, kin, &target);
        narrow_from_work(n, ld, a);
        refs_loaded = true;
    }
    // The comparison keeps the sign of kout. From S to -S goes on, so that the elements still
    // reach the polar step at the end.
    if (*kin == *kout) return 0;
    int k = std::abs(*kout);
    const int from = *kin, ld20 = kLd;
    auto widen_all = [&] {
        widen_into_work(n, ld, a);
        if (!refs_loaded)
            for (int i = 0; i < n; ++i) g_prm_ref[i] = widen(z0[i]);
    };
    if (from >= 1 && from <= 4 && k >= 1 && k <= 4) {
        widen_all();
        NportConvert(&from, &k, &n, &ld20, g_prm_work, g_prm_ref);
        narrow_from_work(n, ld, a);
    } else if (from == 1 && k == 5) {
        ATOH_2(&ld, a);
    } else if (from == 1 && k == 6) {
        ATOG_2(&ld, a);
    } else if (from == 2 && n == 2 && k == 5) {
        YTOH_2(&ld, a);
    } else if (from == 2 && n == 2 && k == 6) {
        YTOG_2(&ld, a);
    } else if (from == 5 && n == 2 && k == 1) {
        HTOA_2(&ld, a);
    } else if (from == 5 && n == 2 && k == 2) {
        HTOY_2(&ld, a, &k);
    } else if (from == 6 && n == 2 && k == 1) {
        GTOA_2(&ld, a);
    } else if (from == 6 && n == 2 && k == 2) {
        GTOY_2(&ld, a, &k);
    } else if (from >= 50 && k == 1) {
        PHTOA_2(&ld, a, kin);
    } else if (from >= 50 && k == 2) {
        if (n > 1) {
            nport_error_record(NPE_RENORMALISATION);
            return 0;
        }
        a[0] = {1e18f, 1e18f};
    } else if (from >= 50 && k == 3) {
        widen_all();
        PHTOS_N(&n, &ld20, g_prm_work, g_prm_ref, kin);
        narrow_from_work(n, ld, a);
    } else if (from >= 50 && k == 4) {
        widen_all();
        PHTOZ_N(&n, &ld20, g_prm_work, kin);
        narrow_from_work(n, ld, a);
    }
    if (*kout < 0) {
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                const Cd v = get(a, ld, i, j);
                put(a, ld, i, j, {std::sqrt(v.re * v.re + v.im * v.im), std::atan2(v.im, v.re)});
            }
    }
    // Hands a fallback to the inverse-hybrid form back to the caller, unsigned: a kout of -2 can
    // return as 50.
    if (k >= 50) *kout = k;
    return 0;
}
