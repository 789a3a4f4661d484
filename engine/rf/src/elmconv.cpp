// Two-port conversions on the model library's work matrix and the special functions of the
// line geometry routines.
#include <cmath>

#include "elmlib.h"

// X1GX2G transforms this matrix in place, so it must be filled before that call.
Cf two_port_work[4]{};

namespace {

// A·D − B·C with the rounding residue of a nearly lossless chain matrix removed.
Cf clean_det(Cf a, Cf b, Cf c, Cf d) {
    const Cf ad = a * d, bc = b * c;
    Cf det = ad - bc;
    // The tolerance is relative to the products being subtracted: ad = 2e7 and bc = 2e7 - 2 leave
    // 2, below the tolerance of about 4, so the real part becomes 1, as for a reciprocal network.
    const Cf t = 1e-7f * (ad + bc);
    if (std::fabs(det.re) > 1.0f && std::fabs(det.re) <= std::fabs(t.re)) det.re = 1.0f;
    if (std::fabs(det.im) <= std::fabs(t.im)) det.im = 0.0f;
    return det;
}

void fail_printed(int32_t status, const char* tag, const char* message) {
    elm_fail(status, 1, tag, message);
    ERRPRT(model_error.message);
}

}  // namespace

void RECIPR(Cf* z, int32_t* flag) {
    *flag = 0;
    const float x = z->re, y = z->im;
    float m;
    // Squares of parts beyond 1e19 approach the float limit of about 3.4e38, so a fixed factor
    // replaces 1/|z|² and the result is a tiny approximation.
    if (std::fabs(x) > 1e19f || std::fabs(y) > 1e19f) {
        m = 1e-37f;
    } else {
        const float s = x * x + y * y;
        // This means |z| below about 3e-18; z is left unchanged and the caller must test the flag.
        if (s < 1e-35f) {
            *flag = 1;
            return;
        }
        m = 1.0f / s;
    }
    *z = {m * x, -m * y};
}

void ABCDTY() {
    elm_clear();
    Cf* w = model.work;
    // The entries are copied first because the conversion overwrites them. A series 50 ohm element
    // (A = D = 1, B = 50, C = 0) becomes 0.02, -0.02, -0.02, 0.02.
    const Cf a = w[0], b = w[1], c = w[2], d = w[3];
    const Cf det = clean_det(a, b, c, d);
    w[0] = d;
    w[3] = a;
    Cf rb = b;
    RECIPR(&rb, &model_error.status);
    if (model_error.status) return fail_printed(302, "<ABCDTY>", "Encountered general error in STZ routine");
    const Cf k = model_const.cone * rb;
    w[0] = k * d;
    w[3] = k * a;
    w[2] = -k;
    w[1] = -(k * det);
}

void ABCDTS() {
    elm_clear();
    Cf* w = model.work;
    const Cf a = w[0], b = w[1], c = w[2], d = w[3];
    const Cf z1 = model.z1, z2 = model.z2;
    const float r1 = z1.re, r2 = z2.re;
    const Cf det = clean_det(a, b, c, d);
    // The common denominator for terminations z1 and z2. A direct connection between two 50 ohm
    // terminations gives 100, hence s11 = 0 and s21 = 1.
    Cf den = a * z2 + b + z1 * (c * z2 + d);
    RECIPR(&den, &model_error.status);
    if (model_error.status) return fail_printed(301, "<ABCDTS>", "Encountered general error in RECIPR routine");
    const Cf g = model_const.ctwo * den;
    const Cf s11 = model_const.cone - r1 * (g * (c * z2 + d));
    const Cf s22 = model_const.cone - r2 * (g * (a + c * z1));
    // The root takes the magnitude because a termination may have negative resistance; the signs
    // are restored below, r1 acting on s12 and r2 on s21.
    Cf s21 = std::sqrt(std::fabs(r1 * r2)) * g;
    Cf s12 = det * s21;
    if (r1 < 0) s12 = -s12;
    if (r2 < 0) s21 = -s21;
    w[0] = s11;
    w[1] = s12;
    w[2] = s21;
    w[3] = s22;
}

void YTOA_M(const int32_t* np, Cf* m) {
    elm_clear();
    const int n = *np;
    // The matrix is stored by columns with n rows, so m[1] is row 2, column 1. The work matrix of
    // ABCDTY has its off-diagonal entries the other way round.
    Cf& m11 = m[0];
    Cf& m21 = m[1];
    Cf& m12 = m[n];
    Cf& m22 = m[n + 1];
    const Cf y11 = m11, y12 = m12, y21 = m21, y22 = m22;
    if (cabsf(y11) > 1e-25f) {
        const Cf r = model_const.cone / y11;
        const Cf a = model_const.cone + r * y12, b = model_const.cone + r * y21, c = model_const.cone - r * y22;
        // A pure series element has y12 = y21 = -y11 and y22 = y11. Its chain matrix is written
        // exactly, avoiding a rounding residue from dy in the third entry.
        if (cabsf(c) < 1e-7f && cabsf(a) < 1e-7f && cabsf(b) < 1e-7f) {
            m11 = {1, 0};
            m12 = r;
            m21 = {0, 0};
            m22 = {1, 0};
            return;
        }
    }
    const Cf dy = y11 * y22 - y12 * y21;
    // Without forward transfer the chain matrix does not exist, since each entry is divided by
    // y21.
    if (cabsf(y21) <= 1e-25f) {
        elm_fail(408, 1, "<YTOA_M>", "Encountered Y matrix with no ABCD matrix represntation");
        return;
    }
    const Cf q = -(model_const.cone / y21);
    m11 = q * y22;
    m12 = q;
    m21 = q * dy;
    m22 = q * y11;
}

float AKKKPK(const float* kp) {
    elm_clear();
    float k = *kp;
    if (k <= 0.0f || k >= 1.0f) {
        fail_printed(401, "<AKKKPK>", "Encountered argument for eliptic integral out-of-range [0,1]");
        return 0.0f;
    }
    // Decided before k may be replaced by its complement, since the return needs the original
    // side. The result approximates K(k)/K(k'): at k = 0.707107 the logarithm is about pi and the
    // ratio 1.
    const bool upper = k > 0.707107f;
    float l;
    if (k < 0.001f) {
        l = -2.0f * std::log(k / 4.0f);
    } else if (k > 0.999f) {
        l = 2.079442f - std::log(1.0f - k);
    } else {
        if (!upper) k = std::sqrt(1.0f - k * k);
        const float s = std::sqrt(k);
        l = std::log(2.0f * (1.0f + s) / (1.0f - s));
    }
    return upper ? l / 3.1415927f : 3.1415927f / l;
}

void EXPINT(const float* xp, float* result, int32_t* flag) {
    *flag = 0;
    const double x = *xp;
    // Out of range sets the flag and leaves the result unwritten.
    if (std::fabs(x) >= 174.0) {
        *flag = 1;
        return;
    }
    double p, q;
    // The outer ranges choose p and q for the shared final formula; the range from -3 to 1 uses a
    // series and returns directly. At x = 1 that series gives 0.7966 - 0.5772 = 0.2194.
    if (x >= 1.0) {
        const double u = 1.0 / x;
        p = (((u + 3.377358) * u + 2.052156) * u + 0.2709479) * u;
        q = ((((u + 1.072553) * u + 5.716943) * u + 6.945239) * u + 2.593888) * u + 0.2709496;
    } else if (x >= -3.0) {
        if (x == 0.0) {
            *result = -1.0e36f;
            return;
        }
        const double s =
            ((((((((7.122452e-7 * x - 1.766345e-6) * x + 2.928433e-5) * x - 2.335379e-4) * x + 1.664156e-3) * x -
                1.041576e-2) *
                   x +
               5.555682e-2) *
                  x -
              0.2500001) *
                 x +
             0.9999999) *
            x;
        *result = static_cast<float>(s - std::log(std::fabs(x)) - 0.5772157);
        return;
    } else if (x >= -9.0) {
        p = (((0.5176245 * x + 3.061037) * x + 32.43665) * x + 224.4234) * x + 248.6697;
        q = (((x + 3.995161) * x + 38.93944) * x + 22.63818) * x + 180.7837;
    } else {
        p = ((-x - 0.6055292) * x + 57.41183) * x + 674.5670;
        q = (((-0.9997920 * x - 8.019577) * x + 49.31339) * x + 841.6549) * x + 1699.066;
    }
    *result = static_cast<float>(std::exp(-x) * (1.0 / x) * (1.0 - p / q));
}

void X1GX2G(const int32_t* config, const int32_t* form) {
    elm_clear();
    const char* tag = "<X1GX2G>";
    if (model.ilbn == 3) return elm_fail(601, 4, tag, "Encountered noise matrix transformation error");
    int k, m;
    if (*config == 2) {
        // Index m marks the diagonal entry used to transform the others and k its opposite. Config
        // 2 exchanges the common terminal with that of port 1, config 3 with that of port 2.
        k = 0, m = 3;
    } else if (*config == 3) {
        k = 3, m = 0;
    } else {
        return elm_fail(601, 0, tag, "Internal variable IX12G out-of-range [1,2]");
    }
    Cf* a = two_port_work;
    const Cf one = model_const.cone;
    if (*form == 2) {
        // The sum must be taken before the entries change. With config 2, {6, -1, -2, 5} becomes
        // {8, -4, -3, 5}; applying it again restores the first matrix.
        const Cf sum = a[0] + a[1] + a[2] + a[3];
        a[1] = -a[1] - a[m];
        a[2] = -a[2] - a[m];
        a[k] = sum;
    } else if (*form == 6) {
        const Cf d = a[k] - one;
        if (cabsf(d) <= 1e-15f) return elm_fail(601, 3, tag, "Encountered singularity in ABCD matrix transformation");
        const Cf q = one / d;
        // Computed first because it needs the old off-diagonal entries, which are scaled by q
        // afterwards.
        a[m] = one - a[m] + q * a[1] * a[2];
        a[k] = q * a[k];
        a[1] = q * a[1];
        a[2] = q * a[2];
    } else {
        elm_fail(601, 2, tag, "Internal variable INEED incorrect value [-2 or -6]");
    }
}
