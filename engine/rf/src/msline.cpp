// Microstrip formulas: Hammerstad-Jensen quasi-static impedance and permittivity with thickness
// and cover corrections, the conformal model under a low cover, the Kirschning-Jansen-Koster
// open end, coupled-strip thickness terms, and the dispersion of permittivity and impedance.
// Intermediate arithmetic is double; inputs and outputs are floats.
#include <algorithm>
#include <cmath>

#include "elmlib.h"

namespace {

// Evaluates closed-form microstrip models, mostly on ratios to the substrate height: u for width,
// t for thickness, hc for the cover. DELU1 and delur supply the extra width that stands for strip
// thickness, and DELUCP builds its coupled-strip terms on them. LOWCOV finds two partial
// capacitances and leaves CTOZ0 to turn them into impedance and permittivity. EFFRQ and Z0FQ start
// from static values and correct them for frequency; when they refuse an input, their output stays
// unwritten.
constexpr double kPi = 3.14159265358979;
constexpr double kE = 2.718281828459045;

// Integer powers by repeated multiplication, so that a negative base is allowed.
double ipow(double x, int n) {
    // The loop does not run for n of 0 or less, so the result is then 1.
    double r = 1;
    for (int i = 0; i < n; ++i) r *= x;
    return r;
}

double lexp(double x) { return std::exp(std::max(x, -20.0)); }  // exp limited below at e^-20

double z0air(double u) {
    // u must be positive. At u = 1 the correction to 6 is only about 1e-7, so the switch leaves no
    // visible step; the result there is about 126.4 ohms.
    const double f = u <= 1 ? 6.0 : 6.0 * (1 + 0.0471975505 * std::exp(-std::pow(30.666 / u, 0.7528)));
    return 59.9591293 * std::log((f + std::sqrt(u * u + 4)) / u);
}

double delur(double t, double er, double du1) {
    if (t < 1e-8) return 0;
    // The two cases join at er = 1, where the factor is 1; the early return also keeps the root
    // real. For er = 10 the factor is (1 + 1/cosh 3)/2 = 0.55, and it tends to one half.
    if (er <= 1) return du1;
    return du1 * (1 + 1 / std::cosh(std::sqrt(er - 1))) / 2;
}

}  // namespace

float Z0AIR(const float* u) { return static_cast<float>(z0air(*u)); }

void EPSEFF(const float* up, const float* hcp, const float* tp, const float* erp, float* q, float* eeff) {
    const double u = *up, hc = *hcp, t = *tp, er = *erp;
    const double u4 = u * u * u * u;
    const double a = 1 + 0.0204081628 * std::log((u4 + (u / 52) * (u / 52)) / (u4 + 0.432)) +
                     0.053475935 * std::log(1 + ipow(u / 18.1, 3));
    // er must exceed 0.9, or the power has a negative base. The factor q weights the result: q = 1
    // gives eeff = er, and q = 0 gives (er + 1)/2.
    const double b = 0.564 * std::pow((er - 0.9) / (er + 3), 0.053);
    double qq = std::pow(1 + 10 / u, -a * b);
    if (t >= 1e-8) qq -= 0.441271186 * t / std::sqrt(u);
    // A cover at 40 substrate heights counts as absent, since the tanh is 1 to within 2e-5 there.
    // At hc = 1 its argument is 0, so q is 0 and eeff is the mean of er and 1.
    if (hc < 40) qq *= std::tanh(1.04273 + 0.12128 * hc - 1.16401 / hc);
    *q = static_cast<float>(qq);
    *eeff = static_cast<float>(((er - 1) * qq + er + 1) / 2);
}

float DELU1(const float* up, const float* tp) {
    elm_clear();
    const double u = *up, t = *tp;
    if (t < 1e-8) return 0;
    const double th = std::tanh(std::sqrt(6.517 * u)), s = th * th;
    // A refused thickness returns 0, the same as a strip without thickness; only the reported
    // error tells them apart. For comparison, u = 1 and t = 0.01 pass and give 0.022.
    if (11.973 * s <= t) {
        elm_fail(1, 313, "<DELU1 >", "Input parameters ratio T/H exceeds model limit");
        return 0;
    }
    return static_cast<float>(t / kPi * std::log(1 + 4 * kE * s / t));
}

float DELUR(const float* t, const float* er, const float* du1) { return static_cast<float>(delur(*t, *er, *du1)); }

void DZCOV(const float* up, const float* hcp, float* dz) {
    *dz = 0;
    const double u = *up, hc = *hcp;
    if (hc > 40) return;
    const double l = hc + 1;
    double z = 270 * (1 - std::tanh(0.705598 * std::sqrt(l) + 1.192434 - 1.38889 / l));
    // x falls back to zero at u = 6.706 and would be negative beyond, so wider strips keep the
    // first factor alone.
    if (u <= 6.706) {
        const double x = u * (0.01209 + u * (0.17725 - 0.0267 * u)) / (l * l);
        z *= 1.0109227 - 0.5 * std::log((1 + x) / (1 - x));
    }
    *dz = static_cast<float>(z);
}

void CTOZ0(const float* er, const float* c1, const float* c2, float* z0, float* eeff, int32_t* status) {
    *status = 0;
    // c1 is the part filled with dielectric, c2 the part in air, both in units of twice the vacuum
    // permittivity. With c1 = c2 = 1 and er = 3, eeff is 4/2 = 2. On a nonzero status z0 and eeff
    // are not written.
    const double ca = (static_cast<double>(*c1) + *c2) * 1.7708e-11;
    const double cd = (static_cast<double>(*er) * *c1 + *c2) * 1.7708e-11;
    if (ca <= 0) {
        *status = 1;
        return;
    }
    if (cd <= 0) {
        *status = 2;
        return;
    }
    *z0 = static_cast<float>(1 / (model_const.c * std::sqrt(cd * ca)));
    *eeff = static_cast<float>(cd / ca);
}

void LOWCOV(const float* u, const float* hc, const float* er, float* z0, float* eeff, int32_t* status) {
    *status = 0;
    if (*u / *hc > 10.64f) {
        *status = 1;
        return;
    }
    const float k1 = static_cast<float>(1 / std::cosh(kPi * *u / 4));
    // Same form as k1 with the strip width measured against the cover gap, so c2 is the air side,
    // which CTOZ0 does not multiply by er.
    const float k2 = static_cast<float>(1 / std::cosh(kPi * (*u / *hc) / 4));
    const float c1 = 1 / AKKKPK(&k1), c2 = 1 / AKKKPK(&k2);
    CTOZ0(er, &c1, &c2, z0, eeff, status);
}

float DLOPEN(const float* w, const float* hp, const float* erp, const float* eeffp) {
    const double h = *hp, u = *w / h, er = *erp, ee = *eeffp;
    const double e81 = std::pow(ee, 0.81), u8544 = std::pow(u, 0.8544);
    const double x1 = 0.434907 * (e81 + 0.26) / (e81 - 0.189) * (u8544 + 0.236) / (u8544 + 0.87);
    const double x2 = 1 + std::pow(u, 0.371) / (2.358 * er + 1);
    const double x3 = 1 + 0.5274 * std::atan(0.084 * std::pow(u, 1.9413 / x2)) / std::pow(ee, 0.9236);
    const double x4 = 1 + 0.0377 * std::atan(0.067 * std::pow(u, 1.456)) * (6 - 5 * std::exp(0.036 * (1 - er)));
    // The end correction for narrow strips: 0.90 at u = 0.1, but practically 1 from u = 1 on.
    const double x5 = 1 - 0.218 * std::exp(-7.5 * u);
    return static_cast<float>(h * x1 * x3 * x5 / x4);
}

void DELUCP(const float* u, const float* g, const float* t, const float* er, float* dur, float* dt, float* due,
            float* duo, float* qt) {
    // Returns before d can be zero, because r is divided by d below.
    if (*t <= 1e-37f) {
        *dur = *dt = *due = *duo = *qt = 0;
        return;
    }
    *qt = static_cast<float>(2 * 0.693147182 * *t / (kPi * std::sqrt(*u)));
    const float du1 = DELU1(u, t);
    const double r = delur(*t, *er, du1);
    const double d = 2.0 * *t / ((*er + 1.0) * std::max(static_cast<double>(*g), 1e-6));
    // A wide gap makes d small and leaves the even-mode width at r; a very narrow gap takes it
    // towards r/2. The odd mode adds d, but at most 0.005.
    const double e = r * (1 - 0.5 * std::exp(std::max(-0.69 * r / d, -20.0)));
    *dur = static_cast<float>(r);
    *dt = static_cast<float>(d);
    *due = static_cast<float>(e);
    *duo = static_cast<float>(e + std::min(d, 0.005));
}

void EFFRQ(const float* wp, const float* hp, const float* fp, const float* erp, const float* e0p, float* out) {
    elm_clear();
    // Height comes in inches and is used in millimetres: 0.025 at 10 GHz gives fn = 6.35.
    const double h = *hp * 25.4, f = *fp, er = *erp, e0 = *e0p;
    double u = *wp / *hp;
    const double fn = h * f;
    const char* tag = "<EFFRQ>";
    if (er > 128) return elm_fail(99, 2, tag, "MICROSTRIP dielectric constant exceeds model limit [128]");
    if (u > 100) return elm_fail(99, 3, tag, "Input parameters ratio W/H out of model range [0.01,100]");
    if (er <= 20) {
        if (fn > 39) return elm_fail(99, 1, tag, "Normlized frequency (F[GHZ]*H[mm]) exceeds model limit [39]");
        u = std::max(u, 0.01);
        const double p1 = 0.27488 + (0.6315 + 0.525 / ipow(1 + 0.0157 * fn, 20)) * u - 0.065683 * lexp(-8.7513 * u);
        const double p2 = 0.33622 * (1 - lexp(-0.03442 * er));
        const double p3 = 0.0363 * lexp(-4.6 * u) * (1 - lexp(-std::pow(fn / 38.7, 4.97)));
        const double p4 = 1 + 2.751 * (1 - lexp(-ipow(er / 15.916, 8)));
        // p is 0 at zero frequency, which returns e0, and grows with fn, which moves the result
        // towards er without passing it.
        const double p = p1 * p2 * std::pow((0.1844 + p3 * p4) * fn, 1.5763);
        *out = static_cast<float>(er - (er - e0) / (1 + p));
        return;
    }
    const double ftm0 =
        1.49896249e11 * std::atan(er * std::sqrt(e0 - 1) / std::sqrt(er - e0)) / (kPi * h * std::sqrt(er - e0));
    // At f50 the power below is 1, so the result lies halfway between e0 and er. The roots above
    // need e0 over 1 and under er.
    const double f50 = ftm0 / (0.75 + (0.75 - 0.332 / std::pow(er, 1.73)) * u);
    const double g = 1 / (1 + u);
    const double m0 = 1 + g + 0.31 * g * g * g;
    const double fhz = f * 1e9;
    const double mc = u <= 0.7 ? 1 + 1.4 * g * (0.15 - 0.235 * std::exp(-0.45 * fhz / f50)) : 1.0;
    *out = static_cast<float>(er - (er - e0) / (1 + std::pow(fhz / f50, m0 * mc)));
}

void Z0FQ(const float* wp, const float* hp, const float*, const float* z0sp, const float* erp, const float* e0p,
          const float* fp, const float* efp, float* out) {
    elm_clear();
    const double fn = 25.4 * *hp * *fp;
    // Tested before the range checks, so at low fn the static impedance comes back whatever u and
    // er are.
    if (fn <= 1) {
        *out = *z0sp;
        return;
    }
    const double u = *wp / *hp, er = *erp, e0 = *e0p, ef = *efp;
    const char* tag = "<Z0FQ>";
    if (u < 0.01 || u > 100) return elm_fail(98, 1, tag, "Input parameters ratio W/H out of model range [0.01,100]");
    if (er > 128) return elm_fail(98, 2, tag, "MICROSTRIP dielectric constant exceeds model limit [128]");
    const double r1 = std::min(0.03891 * std::pow(er, 1.4), 20.0);
    const double r2 = std::min(0.267 * ipow(u, 7), 20.0);
    const double r3 = 4.766 * std::exp(-std::min(3.228 * std::pow(u, 0.641), 20.0));
    const double r4 = 0.016 + std::pow(0.0514 * er, 4.524);
    const double r5 = ipow(fn / 28.843, 12);
    const double r6 = std::min(22.2 * std::pow(u, 1.92), 20.0);
    const double r7 = 1.206 - 0.3144 * std::exp(-r1) * (1 - std::exp(-r2));
    const double r8 = 1 + 1.275 * (1 - lexp(-0.004625 * r3 * std::pow(er, 1.674) * std::pow(fn / 18.365, 2.745)));
    const double e6 = ipow(er - 1, 6);
    const double r9 = 5.086 * r4 * r5 / (0.3838 + 0.386 * r4) * std::exp(-r6) / (1 + 1.2992 * r5) * e6 / (1 + 10 * e6);
    const double r10 = 0.00044 * std::pow(er, 2.136) + 0.0184;
    const double f6 = ipow(fn / 19.47, 6);
    const double r11 = f6 / (1 + 0.0962 * f6);
    const double r12 = 1 / (1 + 0.00245 * u * u);
    const double r13 = 0.9408 * std::pow(ef, r8) - 0.9603;
    // With ef equal to e0 and r9 at 0, r13/r14 is 1 and the static impedance is unchanged,
    // whatever the exponent r17.
    const double r14 = (0.9408 - r9) * std::pow(e0, r8) - 0.9603;
    const double r15 = 0.707 * r10 * std::pow(fn / 12.3, 1.097);
    const double u6 = ipow(u / 15, 6);
    const double r16 = 1 + 0.0503 * er * er * r11 * (u6 > 87.5 ? 1.0 : 1 - std::exp(-u6));
    const double y = std::clamp(-0.026 * std::pow(fn, 1.15656) - r15, -20.0, 20.0);
    const double r17 = r7 * (1 - 1.1241 * (r12 / r16) * std::exp(y));
    *out = static_cast<float>(*z0sp * std::pow(r13 / r14, r17));
}
