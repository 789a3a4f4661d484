// Coaxial cable: a uniform lossy line from its electrical data or from its dimensions.
#include <cmath>

#include "elmlib.h"

namespace {

void cab_fail(int detail, const char* message) { elm_fail(29, detail, "<CAB>", message); }

}  // namespace

// Results are per metre when the diameters are in metres, at the frequency held in model.f. The
// unnamed third argument, the length, is not used here. The caller must ensure 0 < di < dout,
// because the logarithm of their ratio scales the impedance and divides the dielectric loss.
void COAXLC(const float* di, const float* dout, const float*, const float* er, const float* tand, const float* rb,
            float* z, float* alpha, float* alpd, float* alpc, float* beta) {
    const float f = model.f, pi = model_const.pi, twopi = model_const.twopi;
    const float mu0 = 1.256637e-6f, eps0 = 8.854186e-12f, c = 2.997925e8f;
    const float lam = std::log(*dout / *di);
    *z = 60.0f * lam / std::sqrt(*er);
    // R' = Rs (1/a + 1/b) / 2π with the radii a, b; αc = R' / 2Z.
    const float rs = std::sqrt(pi * f * mu0 * *rb);
    *alpc = (rs * (2.0f / *di + 2.0f / *dout) / twopi) / (2.0f * *z);
    *alpd = (twopi * twopi * f * eps0 * *er * *tand / lam) * *z * 0.5f;
    *alpha = *alpd + *alpc;
    *beta = twopi * f / (c / std::sqrt(*er));
}

void CAB() {
    elm_clear();
    const float f = model.f;
    float z, alpha, alpd, alpc, beta;
    float len;
    if (model.variant <= 2) {
        const float zv = elm_par(1), p = elm_par(2), kv = elm_par(3), c1 = elm_par(4), c2 = elm_par(5);
        float v;
        // Both variants reduce to v, the velocity relative to light: a dielectric constant of 4
        // gives v = 0.5.
        if (model.variant == 1) {
            if (!(kv >= 1.0f)) return cab_fail(2, "Cable relative dielectric constant below limit [1.0]");
            v = 1.0f / std::sqrt(kv);
        } else {
            if (!(kv > 0.0f && kv <= 1.0f)) return cab_fail(6, "Cable relative phase velocity out-of-range [0,1]");
            v = kv;
        }
        if (zv <= 0.0f) return cab_fail(1, "Cable characteristic impedance must be positive");
        // A zero length would make B of the chain matrix zero, and ABCDTY has to divide by B.
        if (p == 0.0f) return cab_fail(3, "Cable length must be non zero");
        // With fg in units of 1e9, c1 grows as its square root and c2 linearly: at f = 4e9 they
        // are multiplied by 2 and 4.
        const float fg = std::fabs(f) * 1e-9f, l = model_const.ln10_10 * 0.5f;
        z = zv;
        len = p;
        beta = model_const.twopi * f / (v * 2.997925e8f);
        alpc = l * c1 * std::sqrt(fg);
        alpd = l * c2 * fg;
        alpha = alpd + alpc;
    } else {
        const float di = elm_par(1), dout = elm_par(2), er = elm_par(4), tand = elm_par(5);
        const float rb = elm_par(6) * 1e-8f;
        len = elm_par(3);
        if (!(di > 0.0f && dout > di))
            return cab_fail(4, "Cable outer diameter must exceed the inner diameter [DO>DI>0]");
        if (!(er >= 1.0f)) return cab_fail(2, "Cable relative dielectric constant below limit [1.0]");
        COAXLC(&di, &dout, &len, &er, &tand, &rb, &z, &alpha, &alpd, &alpc, &beta);
    }
    // Loss gives the impedance a reactive part, which cancels when the dielectric and conductor
    // losses are equal.
    const Cf zc{z, (alpd - alpc) * z / beta};
    const float a = len * alpha, b = len * beta;
    // These are cosh and sinh of a + jb, split into real and imaginary parts.
    const Cf ad{std::cosh(a) * std::cos(b), std::sinh(a) * std::sin(b)};
    const Cf s{std::sinh(a) * std::cos(b), std::cosh(a) * std::sin(b)};
    model.work[0] = ad;
    model.work[1] = zc * s;
    model.work[2] = s / zc;
    model.work[3] = ad;
    // ABCDTY overwrites the A, B, C, D just stored with admittances but does not set the form, so
    // it is declared here.
    model.form = FORM_Y2;
    ABCDTY();
}
