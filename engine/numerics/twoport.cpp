/*
 * Does complex scalar arithmetic and converts 2x2 two-port data between scattering, chain and
 * noise-correlation form. Products are formed in g_prod and then copied out, so CMUL22 can write
 * over its own operands, and the noise routines chain it with adjoint22 in this way. The scratch
 * arrays are shared by all callers, so calls that use them must not overlap between threads.
 */
#include "twoport.h"

#include <cmath>

namespace {
// Scratch of the 2x2 routines, kept at module level.
Cd g_prod[4];
Cd g_work_a[4];
Cd g_work_b[4];

void mul22(const Cd* x, const Cd* y, Cd* out) {
    out[0] = x[0] * y[0] + x[1] * y[2];
    out[1] = x[0] * y[1] + x[1] * y[3];
    out[2] = x[2] * y[0] + x[3] * y[2];
    out[3] = x[2] * y[1] + x[3] * y[3];
}

// Conjugate transpose, built in a local so that x and out may be the same array.
void adjoint22(const Cd* x, Cd* out) {
    Cd t[4] = {conj(x[0]), conj(x[2]), conj(x[1]), conj(x[3])};
    for (int i = 0; i < 4; ++i) out[i] = t[i];
}
}  // namespace

double CABSQ(const Cd* z) { return z->re * z->re + z->im * z->im; }

double CABSQS(const Cf* z) {
    // Widened before squaring: 1e30f squared is beyond float but fits a double.
    double re = z->re, im = z->im;
    return re * re + im * im;
}

void CMULX(const Cd* a, const Cd* b, Cd* c) { *c = *a * *b; }

void CDIVX(const Cd* a, const Cd* b, Cd* c) { *c = cdiv(*a, *b); }

void CRECIP(const Cd* z, Cd* r) { *r = crecip(*z); }

void CDET22(const Cd* t, Cd* d) { *d = t[0] * t[3] - t[1] * t[2]; }

void CMUL22(const Cd* x, const Cd* y, Cd* z) {
    mul22(x, y, g_prod);
    for (int i = 0; i < 4; ++i) z[i] = g_prod[i];
}

void SP2ABC(const Cd* s, Cd* t, const double* z1, const double* z2) {
    const Cd s11 = s[0], s12 = s[1], s21 = s[2], s22 = s[3];
    const double r1 = *z1, r2 = *z2;
    const Cd one{1.0, 0.0};
    Cd ds = s11 * s22 - s12 * s21;
    // Every chain entry carries 1 / (2 s21), so s21 must not be zero. A matched through with s12 =
    // s21 = 1 has ds = -1 and q = 0.5, giving A = D = 1 and B = C = 0.
    Cd q = cdiv({0.5, 0.0}, s21);
    double ratio = std::sqrt(r1 / r2), prod = std::sqrt(r1 * r2);
    t[0] = q * (one + s11 - s22 - ds) * ratio;
    t[1] = q * (one + s11 + s22 + ds) * prod;
    t[2] = q * (one - s11 - s22 + ds) / prod;
    t[3] = q * (one - s11 + s22 - ds) / ratio;
}

void ABC2SP(const Cd* t, Cd* s, const double* z1, const double* z2) {
    const Cd a = t[0], b = t[1], c = t[2], d = t[3];
    const double r1 = *z1, r2 = *z2;
    // A 50 ohm series resistor between 50 ohm references gives delta = 150, s11 = 50/150 and s21 =
    // 100/150.
    Cd delta = a * r2 + b + c * (r1 * r2) + d * r1;
    Cd v = cdiv({1.0, 0.0}, delta);
    Cd s11 = v * (a * r2 + b - c * (r1 * r2) - d * r1);
    Cd s22 = v * (-(a * r2) + b - c * (r1 * r2) + d * r1);
    Cd s21 = v * (2.0 * std::sqrt(r1 * r2));
    // The chain determinant is s12/s21, which is 1 for a reciprocal network.
    Cd s12 = (a * d - b * c) * s21;
    s[0] = s11;
    s[1] = s12;
    s[2] = s21;
    s[3] = s22;
}

void NCORM(const double* p, Cd* m) {
    const double fmin = p[0], gopt = p[1], bopt = p[2], rn = p[3];
    Cd c12{(fmin - 1.0) / 2.0 - rn * gopt, rn * bopt};
    m[0] = {rn, 0.0};
    m[1] = c12;
    m[2] = conj(c12);
    m[3] = {rn * (gopt * gopt + bopt * bopt), 0.0};
}

// Packs I - S S^H, which is zero for a lossless network.
void NCSPAS(const Cd* s, double* c) {
    adjoint22(s, g_work_a);
    CMUL22(s, g_work_a, g_work_b);
    c[0] = 1.0 - g_work_b[0].re;
    c[1] = -g_work_b[1].re;
    c[2] = -g_work_b[1].im;
    c[3] = 1.0 - g_work_b[3].re;
}

// For a series resistor R this leaves C11 = R and zeros elsewhere.
void NCAPAS(const Cd* t, double* c) {
    const Cd a = t[0], b = t[1], cc = t[2], d = t[3];
    Cd c12 = (a * conj(d) + b * conj(cc) - Cd{1.0, 0.0}) * 0.5;
    c[0] = (a * conj(b)).re;
    c[1] = c12.re;
    c[2] = c12.im;
    c[3] = (cc * conj(d)).re;
}

void NCATOS(const Cd* s, const double* ca, double* cs, const double* r) {
    const double rr = *r;
    const Cd one{1.0, 0.0};
    g_work_a[0] = one - s[0];
    g_work_a[1] = -rr * (one + s[0]);
    g_work_a[2] = -s[2];
    g_work_a[3] = -rr * s[2];
    Cd full[4] = {{ca[0], 0.0}, {ca[1], ca[2]}, {ca[1], -ca[2]}, {ca[3], 0.0}};
    // The adjoint has to be taken before the first product overwrites g_work_a.
    adjoint22(g_work_a, g_work_b);
    CMUL22(g_work_a, full, g_work_a);
    CMUL22(g_work_a, g_work_b, g_work_a);
    const double inv = 1.0 / rr;
    cs[0] = g_work_a[0].re * inv;
    cs[1] = g_work_a[1].re * inv;
    cs[2] = g_work_a[1].im * inv;
    cs[3] = g_work_a[3].re * inv;
}

// Replaces magnitude and angle (radians) by the real and imaginary part of the admittance (1 - G)
// / (1 + G) / r.
void GAMIMM(const double* r, float* m, float* a) {
    const double mag = *m, ang = *a;
    Cd gamma{mag * std::cos(ang), mag * std::sin(ang)};
    Cd y = cdiv(Cd{1.0, 0.0} - gamma, Cd{1.0, 0.0} + gamma);
    *m = static_cast<float>(y.re / *r);
    *a = static_cast<float>(y.im / *r);
}

double STABK(const Cd* s) {
    const Cd s11 = s[0], s12 = s[1], s21 = s[2], s22 = s[3];
    Cd delta = s11 * s22 - s12 * s21;
    Cd p = s12 * s21;
    double q = p.re * p.re + p.im * p.im;
    // No feedback or no transmission makes K infinite.
    if (q == 0.0 || std::isnan(q)) return kHuge30f;
    auto sq = [](Cd x) { return (x * conj(x)).re; };
    return (1.0 - sq(s11) - sq(s22) + sq(delta)) / (2.0 * std::sqrt(q));
}

double VSWRC(const Cd* gamma) {
    // |G| as the real part of the square root of G*conj(G), which is real and non-negative.
    double g = std::sqrt((*gamma * conj(*gamma)).re);
    // g = 0.5 gives 3; above 1 the ratio turns negative.
    if (g == 1.0 || std::isnan(g)) return kHuge30f;
    return (1.0 + g) / (1.0 - g);
}
