/*
 * Converts small complex matrices in place between chain, Y, S and Z forms. NportConvert clears
 * the error record, turns the two form codes into a pair number and hands the matrix to one
 * routine. For one to three ports the routines use closed forms; for four or more they scale by
 * roots of the reference resistances and solve a linear system with CLUSLV. The return value is 0
 * throughout, so a caller learns of a singular case from NportError. Work matrices and reference
 * factors live in file-level arrays that calls overwrite, so two conversions must not run at the
 * same time.
 */
#include "nport.h"

#include <cmath>

#include "clu.h"

// Holds the latest recorded failure and stays set until cleared. NportConvert clears it, but the
// individual routines do not, so code calling them directly must clear it first.
NportErrorRecord NportError = {0, 0};

void nport_error_clear() { NportError = {0, 0}; }
void nport_error_record(int code, int flag) {
    NportError.code = code;
    NportError.flag = flag;
}

namespace {

const Cd kOne{1.0, 0.0};
const Cd kZero{0.0, 0.0};
// Column stride of the work matrices, whatever the port count: a 4-port fills just the first four
// rows of each 20-row column.
constexpr int kLd = NPC_MAX_PORTS;

// Work storage shared by the conversions, sized for 20 ports.
Cd g_inv_work[kLd * kLd];
Cd g_ytos_work[kLd * kLd];
Cd g_stoy_work[kLd * kLd];
Cd g_ztos_work[kLd * kLd];
Cd g_stoz_work[kLd * kLd];
// Conjugate references, root factors and their reciprocals, filled by PWNRMS or PWNRMU for the
// first n ports. s_split reads them without setting them, so one of the two has to run before it.
Cd g_zc[kLd];
double g_sq[kLd], g_inv[kLd];
// A 2x2 result stored with stride 2, unlike the other work matrices.
Cd g_ztoa_work[4];

// Indices are 0-based and the stride is ld, not n: with ld = 20, element (1, 2) is a[41].
inline Cd& at(Cd* a, int ld, int i, int j) { return a[i + j * ld]; }
inline double delta(int r, int c) { return r == c ? 1.0 : 0.0; }
inline Cd cdelta(int r, int c) { return {delta(r, c), 0.0}; }

void identity(Cd* a, int ld, int n) {
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) at(a, ld, i, j) = cdelta(i, j);
}

// Copies the block into row-first arrays, so that a can be overwritten while the values are still
// needed.
void load3(const Cd* a, int ld, Cd m[3][3]) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m[i][j] = a[i + j * ld];
}

void mul3(const Cd x[3][3], const Cd y[3][3], Cd r[3][3]) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r[i][j] = x[i][0] * y[0][j] + x[i][1] * y[1][j] + x[i][2] * y[2][j];
}

// Reference factors of the references: signed root p_i (u_i without the sign).
void ref_factors(const Cd* z0, int n, double* p, double* u) {
    for (int i = 0; i < n; ++i) {
        const double r = z0[i].re;
        u[i] = std::sqrt(std::fabs(r));
        // The product p * u gives back the signed resistance: for r = -50, u is 7.07 and p is
        // -7.07.
        p[i] = r < 0.0 ? -u[i] : u[i];
    }
}

// Determinant with the clean-up of the chain routines: a det within 1e-7 of the sum of the two
// products is taken as the reciprocal value 1 (real part) and as real (imaginary part).
Cd chain_det(Cd a, Cd b, Cd c, Cd d) {
    Cd det = a * d - b * c;
    Cd sum = a * d + b * c;
    Cd e = sum * Cd{1e-7, 0.0};
    // A reciprocal two-port has determinant 1, but large products can cancel into noise. With a =
    // d = 1e4 and b * c = 1e8 - 4, det is 4 while the limit is about 20, so the real part becomes
    // 1. A real part of magnitude 1 or less is left as computed.
    if (std::fabs(det.re) > 1.0 && std::fabs(det.re) <= std::fabs(e.re)) det.re = 1.0;
    if (std::fabs(det.im) <= std::fabs(e.im)) det.im = 0.0;
    return det;
}

}  // namespace

// The caller must test the returned determinant before using inv, because the division below takes
// place even when it is zero.
Cd nport_inverse3(const Cd m[3][3], Cd inv[3][3]) {
    Cd cof[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            // Taking the next two rows and columns cyclically builds the cofactor sign in. For i =
            // 0, j = 1 this gives m12 * m20 - m10 * m22, already the negated minor.
            const int r0 = (i + 1) % 3, r1 = (i + 2) % 3, c0 = (j + 1) % 3, c1 = (j + 2) % 3;
            cof[i][j] = m[r0][c0] * m[r1][c1] - m[r0][c1] * m[r1][c0];
        }
    const Cd det = m[0][0] * cof[0][0] + m[1][0] * cof[1][0] + m[2][0] * cof[2][0];
    // The cofactors are read transposed, which makes this the adjugate over the determinant.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) inv[i][j] = cof[j][i] / det;
    return det;
}

int CMCOPY(const int* ldsrc, const int* lddst, const int* n, const Cd* src, Cd* dst) {
    for (int j = 0; j < *n; ++j)
        for (int i = 0; i < *n; ++i) dst[i + j * *lddst] = src[i + j * *ldsrc];
    return 0;
}

// Computes a * b - c * d and zeroes a real or imaginary part that is small enough to be
// cancellation noise. The inputs are read before r is written, so r may point at one of them.
int CPRDIF(Cd* r, const Cd* a, const Cd* b, const Cd* c, const Cd* d) {
    Cd ab = *a * *b, cd = *c * *d;
    Cd v = ab - cd;
    Cd sum = ab + cd;
    // A small difference gets the wider tolerance. With products 1 and 0.999997 the difference is
    // 3e-6 and the limit about 1e-5, so the result is exactly 0.
    const double eps = cmod(v) < 0.1 ? 5e-6 : 1e-7;
    Cd e = sum * Cd{eps, 0.0};
    if (std::fabs(v.re) < std::fabs(e.re)) v.re = 0.0;
    if (std::fabs(v.im) < std::fabs(e.im)) v.im = 0.0;
    *r = v;
    return 0;
}

namespace {
// Stops at the first reference whose real part is within eps of zero, since its reciprocal root
// would blow up. The arrays are then only partly filled and must not be used.
int ref_norms(const Cd* z0, Cd* zc, double* sq, double* inv, int n, int* fail, double eps, bool sign) {
    *fail = 0;
    for (int i = 0; i < n; ++i) {
        const double r = z0[i].re;
        if (std::fabs(r) <= eps) {
            *fail = 1;
            return 0;
        }
        zc[i] = conj(z0[i]);
        sq[i] = std::sqrt(std::fabs(r));
        // With sign set, a reference of -50 gives sq = -7.07 and inv = -0.141, so a scale factor
        // sq[r] * inv[c] is negative when just one of the two references is.
        if (sign && r < 0.0) sq[i] = -sq[i];
        inv[i] = 1.0 / sq[i];
    }
    return 0;
}
}  // namespace

int PWNRMS(const Cd* z0, Cd* zc, double* sq, double* inv, const int* n, int* fail) {
    return ref_norms(z0, zc, sq, inv, *n, fail, kTiny25d, true);
}
// Differs from PWNRMS in two ways: the roots stay positive for negative references, and the limit
// for a vanishing real part is another constant.
int PWNRMU(const Cd* z0, Cd* zc, double* sq, double* inv, const int* n, int* fail) {
    return ref_norms(z0, zc, sq, inv, *n, fail, kTiny25f, false);
}

// Serves both Y to Z and Z to Y, as the reference values play no part in either.
int YZINV(const int* nn, const int* ldp, Cd* a) {
    const int n = *nn, ld = *ldp;
    if (n == 1) {
        // A vanishing one-port value is not recorded as an error; its inverse becomes the large
        // real number 1e38.
        if (cmod(a[0]) > kTiny25d)
            a[0] = kOne / a[0];
        else
            a[0] = {static_cast<double>(1e38f), 0.0};
        return 0;
    }
    if (n == 2) {
        const Cd x11 = at(a, ld, 0, 0), x12 = at(a, ld, 0, 1), x21 = at(a, ld, 1, 0), x22 = at(a, ld, 1, 1);
        const Cd det = x11 * x22 - x21 * x12;
        if (cmod(det) <= kTiny25d) {
            nport_error_record(NPE_SINGULAR_INVERSE);
            return 0;
        }
        at(a, ld, 0, 0) = x22 / det;
        at(a, ld, 1, 1) = x11 / det;
        at(a, ld, 0, 1) = -x12 / det;
        at(a, ld, 1, 0) = -x21 / det;
        return 0;
    }
    if (n == 3) {
        Cd m[3][3], inv[3][3];
        load3(a, ld, m);
        if (cmod(nport_inverse3(m, inv)) <= kTiny25d) {
            nport_error_record(NPE_SINGULAR_INVERSE);
            return 0;
        }
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) at(a, ld, i, j) = inv[i][j];
        return 0;
    }
    int status = 0;
    // Solving against the identity leaves the inverse in g_inv_work: CLUSLV takes the right-hand
    // side in its second argument and returns the solution there.
    identity(g_inv_work, kLd, n);
    CLUSLV(a, g_inv_work, &n, &status);
    CMCOPY(&kLd, &ld, &n, g_inv_work, a);
    // Near-singular counts as a failure here, while the S conversions record only the singular
    // status. The copy has already been made, so a no longer holds the input when this is
    // recorded.
    if (status == CLU_SINGULAR || status == CLU_NEAR_SINGULAR) nport_error_record(NPE_SINGULAR_INVERSE);
    return 0;
}

// A zero or negative port count asks for the plain 2x2 determinant without clean-up. The count is
// written back as positive, so the caller's variable changes.
int YTOS_N(int* nn, const int* ldp, Cd* a, const Cd* z0) {
    bool plain_det = false;
    if (*nn <= 0) {
        *nn = -*nn;
        plain_det = true;
    }
    const int n = *nn, ld = *ldp;
    if (n == 1) {
        const Cd y = a[0], z1 = z0[0];
        const Cd den = kOne + z1 * y;
        if (cmod(den) <= kTiny25f) {
            nport_error_record(NPE_TO_S_DIVISOR);
            return 0;
        }
        // A matched admittance gives zero: y = 0.02 with a reference of 50 makes the numerator 1 -
        // 1. An open port, y = 0, gives 1.
        a[0] = (kOne - conj(z1) * y) / den;
        return 0;
    }
    if (n == 2) {
        const Cd y11 = at(a, ld, 0, 0), y12 = at(a, ld, 0, 1), y21 = at(a, ld, 1, 0), y22 = at(a, ld, 1, 1);
        const Cd z1 = z0[0], z2 = z0[1];
        const double r1 = z1.re, r2 = z2.re, t = std::sqrt(std::fabs(r1 * r2));
        Cd dy;
        // For a series element the two products are equal, and CPRDIF turns their rounding residue
        // into an exact 0 before it is multiplied by z1 * z2.
        if (plain_det)
            dy = y11 * y22 - y12 * y21;
        else
            CPRDIF(&dy, &y11, &y22, &y12, &y21);
        // This is det(I + G Y) multiplied out. For a 50 ohm series resistor between 50 ohm
        // references y11 = y22 = 0.02 and dy = 0, so d = 3, s11 = 1/3 and s21 = 2/3.
        const Cd d = kOne + y11 * z1 + y22 * z2 + dy * z1 * z2;
        if (cmod(d) <= kTiny25d) {
            nport_error_record(NPE_SINGULAR_TO_S);
            return 0;
        }
        const Cd q = Cd{2.0, 0.0} / d;
        Cd s12 = -q * t * y12, s21 = -q * t * y21;
        // t holds magnitudes only. The sign follows the row's reference, as with p[i] * u[j] in
        // the three-port form.
        if (r1 < 0.0) s12 = -s12;
        if (r2 < 0.0) s21 = -s21;
        at(a, ld, 0, 0) = kOne - q * r1 * (y11 + dy * z2);
        at(a, ld, 1, 1) = kOne - q * r2 * (y22 + dy * z1);
        at(a, ld, 0, 1) = s12;
        at(a, ld, 1, 0) = s21;
        return 0;
    }
    if (n == 3) {
        // S = I - 2 Dp Y M^-1 Du with M = I + G Y.
        Cd y[3][3], m[3][3], minv[3][3], ym[3][3];
        load3(a, ld, y);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) m[i][j] = cdelta(i, j) + z0[i] * y[i][j];
        if (cmod(nport_inverse3(m, minv)) < kTiny25d) {
            nport_error_record(NPE_SINGULAR_TO_S);
            return 0;
        }
        mul3(y, minv, ym);
        double p[3], u[3];
        ref_factors(z0, 3, p, u);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) at(a, ld, i, j) = cdelta(i, j) - ym[i][j] * (2.0 * p[i] * u[j]);
        return 0;
    }
    int fail = 0;
    PWNRMS(z0, g_zc, g_sq, g_inv, &n, &fail);
    if (fail) {
        nport_error_record(NPE_TO_S_REFERENCES);
        return 0;
    }
    for (int c = 0; c < n; ++c)
        for (int r = 0; r < n; ++r) {
            // With P = D Y D^-1 and D the signed roots, the system solved is (I + P G) S = I - P
            // G*. Both sides come from the same py, so it must be formed before a is overwritten
            // with the right-hand side.
            const Cd py = at(a, ld, r, c) * (g_sq[r] * g_inv[c]);
            at(g_ytos_work, kLd, r, c) = cdelta(r, c) + py * z0[c];
            at(a, ld, r, c) = cdelta(r, c) - py * g_zc[c];
        }
    int status = 0;
    CLUSLV(g_ytos_work, a, &n, &status);
    if (status == CLU_SINGULAR) nport_error_record(NPE_SINGULAR_TO_S);
    return 0;
}

// The result is built in g_ztos_work and copied into a at the end. The early returns for one to
// three ports therefore leave the input matrix as it was.
int ZTOS_N(const int* nn, const int* ldp, Cd* a, const Cd* z0) {
    const int n = *nn, ld = *ldp;
    bool failed = false;
    if (n == 1) {
        const Cd den = a[0] + z0[0];
        if (cmod(den) <= kTiny25f) {
            nport_error_record(NPE_Z_TO_S_DIVISOR);
            return 0;
        }
        // For z = 100 and a reference of 50 this is 1 - 100 / 150 = 1/3.
        g_ztos_work[0] = kOne - Cd{2.0 * z0[0].re, 0.0} / den;
    } else if (n == 2) {
        const Cd z11 = at(a, ld, 0, 0), z12 = at(a, ld, 0, 1), z21 = at(a, ld, 1, 0), z22 = at(a, ld, 1, 1);
        const Cd z1 = z0[0], z2 = z0[1];
        const double r1 = z1.re, r2 = z2.re, t = std::sqrt(std::fabs(r1 * r2));
        // det(Z + G). A 50 ohm shunt resistor has all four entries 50, so with 50 ohm references d
        // = 7500, s11 = -1/3 and s21 = 2/3.
        const Cd d = (z11 + z1) * (z22 + z2) - z12 * z21;
        if (cmod(d) <= kTiny25f) {
            nport_error_record(NPE_SINGULAR_TO_S);
            return 0;
        }
        const Cd q = Cd{2.0, 0.0} / d;
        Cd s12 = q * t * z12, s21 = q * t * z21;
        if (r1 < 0.0) s12 = -s12;
        if (r2 < 0.0) s21 = -s21;
        at(g_ztos_work, kLd, 0, 0) = kOne - q * r1 * (z22 + z2);
        at(g_ztos_work, kLd, 1, 1) = kOne - q * r2 * (z11 + z1);
        at(g_ztos_work, kLd, 0, 1) = s12;
        at(g_ztos_work, kLd, 1, 0) = s21;
    } else if (n == 3) {
        // S = I - 2 Dp (Z + G)^-1 Du.
        Cd m[3][3], minv[3][3];
        load3(a, ld, m);
        for (int i = 0; i < 3; ++i) m[i][i] = m[i][i] + z0[i];
        if (cmod(nport_inverse3(m, minv)) <= kTiny25f) {
            nport_error_record(NPE_SINGULAR_TO_S);
            return 0;
        }
        double p[3], u[3];
        ref_factors(z0, 3, p, u);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) at(g_ztos_work, kLd, i, j) = cdelta(i, j) - minv[i][j] * (2.0 * p[i] * u[j]);
    } else {
        int fail = 0;
        PWNRMS(z0, g_zc, g_sq, g_inv, &n, &fail);
        if (fail) {
            nport_error_record(NPE_TO_S_REFERENCES);
            return 0;
        }
        for (int c = 0; c < n; ++c)
            for (int r = 0; r < n; ++r) {
                // Sets up (X + G) S = X - G* with X = D Z D^-1. The left-hand matrix replaces the
                // input in a, so Z is lost from here on, even if the solve fails.
                const Cd x = at(a, ld, r, c) * (g_sq[r] * g_inv[c]);
                at(a, ld, r, c) = r == c ? x + z0[r] : x;
                at(g_ztos_work, kLd, r, c) = r == c ? x - g_zc[r] : x;
            }
        int status = 0;
        CLUSLV(a, g_ztos_work, &n, &status);
        if (status == CLU_SINGULAR) {
            nport_error_record(NPE_SINGULAR_TO_S);
            failed = true;
        }
    }
    // A singular solve skips the copy, so a must not be read as S once the failure is recorded.
    if (!failed) CMCOPY(&kLd, &ld, &n, g_ztos_work, a);
    return 0;
}

namespace {

// The two forms of S that the S-to-Y and S-to-Z conversions solve with, for three ports:
// M = S G + G* and I - S.
void s_forms3(const Cd* w, const Cd* z0, Cd m[3][3], Cd is[3][3]) {
    // The local copy of S lets both forms be built from unchanged values. G multiplies from the
    // right, so column j is scaled by z0[j].
    Cd s[3][3];
    load3(w, kLd, s);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            m[i][j] = s[i][j] * z0[j] + (i == j ? conj(z0[i]) : kZero);
            is[i][j] = cdelta(i, j) - s[i][j];
        }
}

// a = Du r Du^-1.
void store_unscaled3(const Cd r[3][3], const Cd* z0, Cd* a, int ld) {
    double p[3], u[3];
    // Only the magnitudes u are used; the signs of the references cancel in the product that forms
    // r.
    ref_factors(z0, 3, p, u);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) at(a, ld, i, j) = r[i][j] * (u[i] / u[j]);
}

// For four or more ports, from S in the work matrix w and the factors in g_sq/g_inv:
// X = D S D^-1, then I - X and X G + G*, one into w and the other into a.
void s_split(Cd* w, Cd* a, int ld, int n, const Cd* z0, bool g_form_in_work) {
    for (int c = 0; c < n; ++c)
        for (int r = 0; r < n; ++r) {
            // x is read before either target is written, which lets w be both source and
            // destination.
            const Cd x = at(w, kLd, r, c) * (g_sq[r] * g_inv[c]);
            const Cd minus = cdelta(r, c) - x;
            const Cd gform = x * z0[c] + (r == c ? g_zc[r] : kZero);
            // The matrix left in w is the one CLUSLV solves with, and a receives the right-hand
            // side. Y needs the G form on the left, Z needs I - X there.
            at(w, kLd, r, c) = g_form_in_work ? gform : minus;
            at(a, ld, r, c) = g_form_in_work ? minus : gform;
        }
}

}  // namespace

int STOY_N(const int* nn, const int* ldp, Cd* a, const Cd* z0, int* code) {
    const int n = *nn, ld = *ldp;
    // S is read from the copy from here on, so for one to three ports a keeps its input until a
    // result is ready.
    CMCOPY(&ld, &kLd, &n, a, g_stoy_work);
    Cd* w = g_stoy_work;
    if (n == 1) {
        const Cd s = w[0], z1 = z0[0];
        // Equals conj(z1) + s * z1, because 2 * Re(z1) - z1 is the conjugate. For s = -1/3 and a
        // reference of 50, y = (4/3) / 33.3 = 0.04.
        const Cd den = Cd{2.0 * z1.re, 0.0} - (kOne - s) * z1;
        if (cmod(den) <= kTiny25d) {
            nport_error_record(NPE_S_TO_Y_DIVISOR);
            return 0;
        }
        a[0] = (kOne - s) / den;
        return 0;
    }
    if (n == 2) {
        const Cd s11 = at(w, kLd, 0, 0), s12 = at(w, kLd, 0, 1), s21 = at(w, kLd, 1, 0), s22 = at(w, kLd, 1, 1);
        const Cd z1 = z0[0], z2 = z0[1];
        const double r1 = z1.re, r2 = z2.re, t = std::sqrt(std::fabs(r1 * r2));
        const Cd d = (conj(z1) + s11 * z1) * (conj(z2) + s22 * z2) - s12 * s21 * z1 * z2;
        // d is zero for an ideal through: s12 = s21 = 1 with 50 ohm references gives 2500 - 2500.
        if (cmod(d) > kTiny25d) {
            Cd y12 = -(2.0 * t) * s12 / d, y21 = -(2.0 * t) * s21 / d;
            if (r2 < 0.0) y12 = -y12;
            if (r1 < 0.0) y21 = -y21;
            at(a, ld, 0, 0) = ((kOne - s11) * (conj(z2) + s22 * z2) + s12 * s21 * z2) / d;
            at(a, ld, 1, 1) = ((kOne - s22) * (conj(z1) + s11 * z1) + s12 * s21 * z1) / d;
            at(a, ld, 0, 1) = y12;
            at(a, ld, 1, 0) = y21;
            return 0;
        }
        // No closed form: through the chain form, which may end in the inverse-hybrid form.
        const int two = 2;
        // For that through, STOA_2 yields A = D = 1 and B = C = 0. As B is zero, ATOY_2 then
        // writes the rows [0, -1] and [1, 1+j] and sets code to 50.
        STOA_2(&kLd, w, z0);
        ATOY_2(&kLd, w, code);
        CMCOPY(&kLd, &ld, &two, w, a);
        return 0;
    }
    if (n == 3) {
        // Y = Du M^-1 (I - S) Du^-1 with M = S G + G*.
        Cd m[3][3], minv[3][3], is[3][3], y[3][3];
        s_forms3(w, z0, m, is);
        if (cmod(nport_inverse3(m, minv)) <= kTiny25d) {
            nport_error_record(NPE_SINGULAR_S_TO_Y);
            return 0;
        }
        mul3(minv, is, y);
        store_unscaled3(y, z0, a, ld);
        return 0;
    }
    int fail = 0;
    PWNRMS(z0, g_zc, g_sq, g_inv, &n, &fail);
    if (fail) {
        nport_error_record(NPE_S_TO_Y_REFERENCES);
        return 0;
    }
    // The signed factors from PWNRMS are used here, whereas STOZ_N takes the unsigned ones from
    // PWNRMU.
    s_split(w, a, ld, n, z0, true);
    int status = 0;
    CLUSLV(w, a, &n, &status);
    if (status == CLU_SINGULAR) nport_error_record(NPE_SINGULAR_S_TO_Y);
    return 0;
}

int STOZ_N(const int* nn, const int* ldp, Cd* a, const Cd* z0) {
    const int n = *nn, ld = *ldp;
    CMCOPY(&ld, &kLd, &n, a, g_stoz_work);
    Cd* w = g_stoz_work;
    if (n == 1) {
        // An ideal open, s = 1, has no finite Z and ends in the error branch. For s = 1/3 and a
        // reference of 50 the result is 100 / (2/3) - 50 = 100.
        const Cd den = kOne - w[0];
        if (cmod(den) <= kTiny25f) {
            nport_error_record(NPE_S_TO_Z_DIVISOR);
            return 0;
        }
        a[0] = Cd{2.0 * z0[0].re, 0.0} / den - z0[0];
        return 0;
    }
    if (n == 2) {
        const Cd s11 = at(w, kLd, 0, 0), s12 = at(w, kLd, 0, 1), s21 = at(w, kLd, 1, 0), s22 = at(w, kLd, 1, 1);
        const Cd z1 = z0[0], z2 = z0[1];
        const double r1 = z1.re, r2 = z2.re, t = std::sqrt(std::fabs(r1 * r2));
        const Cd d = (kOne - s11) * (kOne - s22) - s12 * s21;
        if (cmod(d) <= kTiny25f) {
            nport_error_record(NPE_SINGULAR_INVERSE);
            return 0;
        }
        Cd z12 = (2.0 * t) * s12 / d, z21 = (2.0 * t) * s21 / d;
        // Here the column's reference decides the sign, the reverse of the conversions into S,
        // where the row's does.
        if (r2 < 0.0) z12 = -z12;
        if (r1 < 0.0) z21 = -z21;
        at(a, ld, 0, 0) = (2.0 * r1) * (kOne - s22) / d - z1;
        at(a, ld, 1, 1) = (2.0 * r2) * (kOne - s11) / d - z2;
        at(a, ld, 0, 1) = z12;
        at(a, ld, 1, 0) = z21;
        return 0;
    }
    if (n == 3) {
        // Z = Du (I - S)^-1 (S G + G*) Du^-1.
        Cd is[3][3], isinv[3][3], m[3][3], z[3][3];
        s_forms3(w, z0, m, is);
        if (cmod(nport_inverse3(is, isinv)) <= kTiny25f) {
            nport_error_record(NPE_SINGULAR_INVERSE);
            return 0;
        }
        mul3(isinv, m, z);
        store_unscaled3(z, z0, a, ld);
        return 0;
    }
    int fail = 0;
    PWNRMU(z0, g_zc, g_sq, g_inv, &n, &fail);
    if (fail) {
        nport_error_record(NPE_S_TO_Z_REFERENCES);
        return 0;
    }
    s_split(w, a, ld, n, z0, false);
    int status = 0;
    CLUSLV(w, a, &n, &status);
    if (status == CLU_SINGULAR) nport_error_record(NPE_SINGULAR_INVERSE);
    return 0;
}

int YTOA_2(const int* ldp, Cd* a) {
    const int ld = *ldp;
    const Cd y11 = at(a, ld, 0, 0), y12 = at(a, ld, 0, 1), y21 = at(a, ld, 1, 0), y22 = at(a, ld, 1, 1);
    if (cmod(y11) > kTiny25d) {
        const Cd q = kOne / y11;
        // Recognises a pure series element, y11 = y22 = -y12 = -y21 to within 1e-7, and writes its
        // chain form exactly. For y = 0.02 that is A = D = 1, B = 50, C = 0, with no rounding
        // residue in C.
        if (cmod(kOne - q * y22) < 1e-7 && cmod(q * y12 + kOne) < 1e-7 && cmod(q * y21 + kOne) < 1e-7) {
            at(a, ld, 0, 0) = kOne;
            at(a, ld, 0, 1) = q;
            at(a, ld, 1, 0) = kZero;
            at(a, ld, 1, 1) = kOne;
            return 0;
        }
    }
    // Without forward transfer y21 there is no chain matrix, and a is left unchanged.
    if (cmod(y21) <= kTiny25d) {
        nport_error_record(NPE_Y_TO_ABCD, 408);
        return 0;
    }
    const Cd dy = y11 * y22 - y21 * y12;
    at(a, ld, 0, 0) = -y22 / y21;
    at(a, ld, 0, 1) = -kOne / y21;
    at(a, ld, 1, 0) = -dy / y21;
    at(a, ld, 1, 1) = -y11 / y21;
    return 0;
}

int ATOY_2(const int* ldp, Cd* a, int* code) {
    const int ld = *ldp;
    const Cd A = at(a, ld, 0, 0), B = at(a, ld, 0, 1), C = at(a, ld, 1, 0), D = at(a, ld, 1, 1);
    // Y exists only when B does not vanish, since the four entries are divided by it.
    if (cmod(B) >= kTiny25d) {
        const Cd det = chain_det(A, B, C, D);
        at(a, ld, 0, 0) = D / B;
        at(a, ld, 0, 1) = -det / B;
        at(a, ld, 1, 0) = -kOne / B;
        at(a, ld, 1, 1) = A / B;
        return 0;
    }
    // With A vanishing as well, the substitute form cannot be built either, so the failure is
    // recorded and code stays as it was.
    if (cmod(A) < kTiny25d) {
        nport_error_record(NPE_ABCD_TO_Y);
        return 0;
    }
    // No admittance matrix: the inverse-hybrid form with its port-pair marker.
    at(a, ld, 0, 0) = C / A;
    // The full entry is -det / A, which reduces to -D when B is zero. The last entry would be B /
    // A, also zero, so its place can carry the 1+j marker.
    at(a, ld, 0, 1) = -D;
    at(a, ld, 1, 0) = kOne / A;
    at(a, ld, 1, 1) = {1.0, 1.0};
    *code = 50;
    return 0;
}

int ZTOA_2(const int* ldp, Cd* a) {
    const int ld = *ldp, two = 2;
    const Cd z11 = at(a, ld, 0, 0), z12 = at(a, ld, 0, 1), z21 = at(a, ld, 1, 0), z22 = at(a, ld, 1, 1);
    if (cmod(z21) < kTiny25f) {
        nport_error_record(NPE_Z_TO_ABCD);
        return 0;
    }
    const Cd dz = z11 * z22 - z12 * z21;
    // The array is column-major, so index 2 is B and index 1 is C.
    g_ztoa_work[0] = z11 / z21;
    g_ztoa_work[2] = dz / z21;
    g_ztoa_work[1] = kOne / z21;
    g_ztoa_work[3] = z22 / z21;
    CMCOPY(&two, &ld, &two, g_ztoa_work, a);
    return 0;
}

int ATOZ_2(const int* ldp, Cd* a) {
    const int ld = *ldp;
    const Cd A = at(a, ld, 0, 0), B = at(a, ld, 0, 1), C = at(a, ld, 1, 0), D = at(a, ld, 1, 1);
    // A series element has C = 0 and therefore no Z matrix.
    if (cmod(C) < kTiny25d) {
        nport_error_record(NPE_ABCD_TO_Z, 407);
        return 0;
    }
    at(a, ld, 0, 0) = A / C;
    at(a, ld, 0, 1) = (A * D - B * C) / C;
    at(a, ld, 1, 0) = kOne / C;
    at(a, ld, 1, 1) = D / C;
    return 0;
}

int ATOS_2(const int* ldp, Cd* a, const Cd* z0) {
    const int ld = *ldp;
    const Cd A = at(a, ld, 0, 0), B = at(a, ld, 0, 1), C = at(a, ld, 1, 0), D = at(a, ld, 1, 1);
    const Cd z1 = z0[0], z2 = z0[1];
    const double r1 = z1.re, r2 = z2.re, t = std::sqrt(std::fabs(r1 * r2));
    // For a 50 ohm series resistor (A = D = 1, B = 50, C = 0) and 50 ohm references, d = 150 and
    // s21 = 2 * 50 / 150 = 2/3.
    const Cd d = z1 * (C * z2 + D) + (A * z2 + B);
    if (cmod(d) <= kTiny25d) {
        nport_error_record(NPE_SINGULAR_TO_S);
        return 0;
    }
    const Cd det = chain_det(A, B, C, D);
    const Cd q = Cd{2.0, 0.0} / d;
    // s12 differs from s21 by the determinant, so a determinant cleaned to 1 makes the two equal
    // when the references have the same sign.
    Cd s12 = q * det * t, s21 = q * t;
    if (r1 < 0.0) s12 = -s12;
    if (r2 < 0.0) s21 = -s21;
    at(a, ld, 0, 0) = kOne - q * r1 * (C * z2 + D);
    at(a, ld, 1, 1) = kOne - q * r2 * (C * z1 + A);
    at(a, ld, 0, 1) = s12;
    at(a, ld, 1, 0) = s21;
    return 0;
}

int STOA_2(const int* ldp, Cd* a, const Cd* z0) {
    const int ld = *ldp;
    const Cd s11 = at(a, ld, 0, 0), s12 = at(a, ld, 0, 1), s21 = at(a, ld, 1, 0), s22 = at(a, ld, 1, 1);
    const Cd z1 = z0[0], z2 = z0[1];
    const double r1 = z1.re, r2 = z2.re, t = std::sqrt(std::fabs(r1 * r2));
    // The chain form divides by s21, so a two-port with no forward transmission has none. A
    // reference with zero real part ends here too, through t.
    if (cmod(t * s21) < kTiny25d) {
        nport_error_record(NPE_S_TO_ABCD);
        return 0;
    }
    Cd d = t * s21;
    if (r1 < 0.0) d = -d;
    // Half of det(I - S). It is zero for a series element, which gives C = 0.
    const Cd h = ((kOne - s11) * (kOne - s22) - s12 * s21) * Cd{0.5, 0.0};
    at(a, ld, 0, 0) = (r1 * (kOne - s22) - h * z1) / d;
    at(a, ld, 0, 1) = -(r2 * z1 * (kOne - s11) + r1 * z2 * (kOne - s22) - h * z1 * z2 - Cd{2.0 * r1 * r2, 0.0}) / d;
    at(a, ld, 1, 0) = h / d;
    at(a, ld, 1, 1) = (r2 * (kOne - s11) - h * z2) / d;
    return 0;
}

// Dispatches on the form pair. Cases 12, 13, 14, 31 and 41 treat the matrix as a two-port without
// looking at n, so the caller must ensure n is 2.
int NportConvert(const int* from, int* to, const int* n, const int* ld, Cd* a, const Cd* z0) {
    // Returns before the record is cleared, so an earlier failure is still visible after a call
    // with equal codes.
    if (*from == *to) return 0;
    // Each conversion starts with a clean record, so that a failure seen afterwards is its own.
    nport_error_clear();
    // A negative target code selects the same form as its positive value.
    int code = std::abs(*to);
    // YTOS_N may write to its port count, so it gets this copy and the caller's n stays as it is.
    int count = *n;
    const int ld20 = kLd;
    // From 2 to 3 gives 23. A code outside 1 to 4 gives 0, which reaches the default case: the
    // matrix stays unchanged and no failure is recorded.
    const int pair = (*from >= 1 && *from <= 4 && code >= 1 && code <= 4) ? *from * 10 + code : 0;
    switch (pair) {
    case 12: ATOY_2(ld, a, &code); break;
    case 13: ATOS_2(ld, a, z0); break;
    case 14: ATOZ_2(ld, a); break;
    case 21:
        if (*n == 2) YTOA_2(ld, a);
        break;
    // This pair addresses the matrix with stride 20 whatever ld says, so a must be stored that
    // way.
    case 23: YTOS_N(&count, &ld20, a, z0); break;
    case 24: YZINV(n, ld, a); break;
    case 31: STOA_2(ld, a, z0); break;
    case 32: STOY_N(n, ld, a, z0, &code); break;
    case 34: STOZ_N(n, ld, a, z0); break;
    case 41: ZTOA_2(ld, a); break;
    case 42: YZINV(n, ld, a); break;
    case 43: ZTOS_N(n, ld, a, z0); break;
    default: break;
    }
    // Only ATOY_2, called directly or from STOY_N, raises the code to 50. Callers must compare *to
    // with what they asked for before reading the matrix as Y.
    if (code >= 50) *to = code;
    return 0;
}
