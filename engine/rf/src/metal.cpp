// Conductor resistivity with thin-film corrections, the surface resistance of up to three metal
// layers, and the microstrip conductor-loss factor (incremental-inductance rule).
#include <cmath>
#include <utility>

#include "elmlib.h"

namespace {

// Turns metal data into conductor loss: RESIS gives one metal's resistivity, RSLAYR the surface
// resistance and an effective depth of a stack, and LOSSG a dimensionless factor of the strip's
// shape. They share no state and return results through pointers. RESIS takes thickness in
// ångströms, while RSLAYR works in centimetres and gigahertz. Inputs can change: RESIS raises a
// thin gold film to its floor, and RSLAYR may reorder the caller's layer arrays.
constexpr double kPi = 3.14159265358979;

// Resistivities in micro-ohm centimetres by metal code; gold and chromium use film formulas.
constexpr float kResistivity[24] = {0,      0,      18.0f, 1.673f, 5.69f, 1.59f,  8.707f, 10.69f,
                                    10.62f, 15.52f, 55.0f, 5.6f,   9.66f, 2.65f,  4.45f,  11.55f,
                                    15.52f, 5.68f,  4.1f,  4.51f,  5.3f,  1.673f, 0.0f,   250.0f};

// (sinh x + sin x) / (cosh x − cos x): a finite slab's surface resistance over R.
double slab(double x) { return (std::sinh(x) + std::sin(x)) / (std::cosh(x) - std::cos(x)); }

}  // namespace

void RESIS(float* d, const int32_t* mc, float* rho) {
    elm_clear();
    const char* tag = "<RESIS>";
    if (*mc < 1 || *mc > 23) return elm_fail(109, 1, tag, "Metallization code out-of-range [1,23]");
    if (*mc != 1) {
        *rho = kResistivity[*mc];
        // The film formula meets the table value at its 1000 Å limit: 96 − 26·log10(1000) = 18. A
        // 100 Å film gives 44.
        if (*mc == 2 && *d < 1000.0f) *rho = 96.0f - 26.0f * std::log10(*d);
        return;
    }
    // Gold: Fuchs-Sondheimer with diffuse scattering, bulk 2.44, mean free path 525 Å.
    if (*d < 300.0f) *d = 300.0f;
    const float k = *d / 525.0f;
    // From k = 15 (7875 Å) the exponential terms are negligible; the short form gives 2.44/0.975 =
    // 2.50 there.
    if (k >= 15.0f) {
        *rho = 2.44f / (1.0f - 0.375f / k);
        return;
    }
    float e1;
    int32_t flag;
    EXPINT(&k, &e1, &flag);
    if (flag) return elm_fail(109, 2, tag, "Encountered error in evaluating exponential integral");
    const double kk = k;
    const double s =
        (1 - 0.375 / kk) + ((kk - 1) * kk - 10 + 6 / kk) / (16 * std::exp(kk)) + 0.75 * kk * (1 - kk * kk / 12) * e1;
    *rho = static_cast<float>(2.44 / s);
}

namespace {

// Points into the caller's arrays, so swapping layers reorders them there too; delta is local and
// has to move along.
struct Layer {
    float* rho;
    float* t;
    double delta;
};

void drop_layer(Layer* l, int& n, int i) {
    for (int j = i; j + 1 < n; ++j) {
        std::swap(*l[j].rho, *l[j + 1].rho);
        std::swap(*l[j].t, *l[j + 1].t);
        std::swap(l[j].delta, l[j + 1].delta);
    }
    --n;
}

// Leaves the layers in use: a layer of zero thickness goes, the others move up.
int layers_in_use(Layer* l, int n) {
    if (n == 3) {
        if (*l[2].t == 0.0f)
            n = 2;
        else if (*l[1].t == 0.0f)
            drop_layer(l, n, 1);
        else if (*l[0].t == 0.0f)
            drop_layer(l, n, 0);
        else
            return 3;
    }
    // Also reached after one of three layers was dropped, to catch a second empty one: t = {0, 0,
    // 5} becomes {0, 5, 0}, then {5, 0, 0}.
    if (n == 2) {
        if (*l[1].t == 0.0f) return 1;
        if (*l[0].t == 0.0f) {
            drop_layer(l, n, 0);
            return 1;
        }
        return 2;
    }
    return 1;
}

}  // namespace

void RSLAYR(const int32_t* np, const float* fp, float* rho, float* t, float* rs, float* deff) {
    *rs = 0;
    *deff = 0;
    int n = *np;
    if (n <= 0) return;
    const double f = *fp;
    // Up to 1 kHz the layers are plain conductances in parallel: rho = 2 with t = 1e-4 cm gives
    // 1e-6/5e-5 = 0.02 ohm per square.
    if (f <= 1e-6) {
        double thick = 0, g = 0;
        for (int i = 0; i < n; ++i) {
            thick += t[i];
            if (rho[i] != 0.0f) g += t[i] / rho[i];
        }
        *deff = static_cast<float>(thick);
        if (g != 0) *rs = static_cast<float>(1e-6 / g);
        return;
    }
    Layer l[3];
    const int m = n < 3 ? n : 3;
    double total = 0;
    for (int i = 0; i < m; ++i) {
        l[i] = {&rho[i], &t[i], 1e-10};
        if (rho[i] != 0.0f) {
            // Skin depth in centimetres, 2.06e-4 for rho = 1.673 at 1 GHz. A layer with rho 0
            // keeps 1e-10, a nonzero divisor for prepare.
            l[i].delta = std::sqrt(rho[i] / f) / (2000 * kPi);
            total += t[i];
        }
    }
    if (total == 0) return;
    const int use = n > 3 ? 1 : layers_in_use(l, n);
    double x[3], r[3];
    auto prepare = [&](int i) {
        // x is twice the thickness in skin depths. The cap keeps the exponentials finite; slab has
        // already reached 1 there.
        x[i] = std::fmin(2 * *l[i].t / l[i].delta, 41.5625);
        r[i] = *l[i].rho * 1e-6 / l[i].delta;
    };
    if (use == 1) {
        // Below x = 0.001 the difference cosh − cos loses its digits, so its limit form 2/x is
        // used; rs then equals the direct-current value rho/t.
        prepare(0);
        *deff = static_cast<float>(l[0].delta);
        *rs = static_cast<float>(r[0] * (x[0] < 0.001 ? 2 / x[0] : slab(x[0])));
        return;
    }
    if (use == 2) {
        // Must come before prepare, which divides by delta; the depth is held to the layer's
        // thickness, so x[1] is at least 2.
        l[1].delta = std::fmin(l[1].delta, static_cast<double>(*l[1].t));
        prepare(0);
        prepare(1);
        // a compares the second layer's surface resistance with r[0]. At a = 1 num and den are
        // equal and rs is just r[0].
        const double a = slab(x[1]) * r[1] / r[0];
        const double e = std::exp(x[0]), ei = 1 / e;
        const double num = (a + 1) * (a + 1) * e + 2 * std::sin(x[0]) * (a * a - 1) - (a - 1) * (a - 1) * ei;
        const double den = (a + 1) * (a + 1) * e - 2 * std::cos(x[0]) * (a * a - 1) + (a - 1) * (a - 1) * ei;
        *rs = static_cast<float>(r[0] * num / den);
        *deff = static_cast<float>(std::sqrt((l[0].delta * l[0].delta + l[1].delta * l[1].delta) / 2));
        return;
    }
    for (int i = 0; i < 3; ++i) prepare(i);
    const double r1 = r[0], r2 = r[1], x1 = x[0], x2 = x[1];
    const double z3 = slab(x[2]) * r[2];
    const double t1 = (r2 - z3) * (r1 - r2), t3 = (r1 + r2) * (z3 + r2);
    const double t4 = (r2 - z3) * (r1 + r2), t6 = (r1 - r2) * (z3 + r2);
    // The wave reflected at the third layer crosses the middle one twice: e^(−x2), with phase x2.
    const double e1 = t3 * std::exp(x1), e2 = t1 * std::exp(x1 - x2), e3 = t4 * std::exp(-x2), e4 = t6;
    const double num = e1 * e1 + e2 * e2 - e3 * e3 - e4 * e4 + 2 * (e1 * e2 - e4 * e3) * std::cos(x2) -
                       2 * (e4 * e1 + e3 * e2) * std::sin(x1) - 2 * e4 * e2 * std::sin(x1 - x2) -
                       2 * e1 * e3 * std::sin(x1 + x2);
    const double den = e1 * e1 + e2 * e2 + e3 * e3 + e4 * e4 + 2 * (e1 * e2 + e4 * e3) * std::cos(x2) +
                       2 * (e4 * e1 + e3 * e2) * std::cos(x1) + 2 * e4 * e2 * std::cos(x1 - x2) +
                       2 * e1 * e3 * std::cos(x1 + x2);
    *rs = static_cast<float>(r1 * num / den);
    const double d1 = l[0].delta, d3 = l[2].delta, th1 = *l[0].t, th3 = *l[2].t;
    double d2 = l[1].delta;
    // An outer layer deeper than its skin depth screens the middle one. If only one does, its
    // excess thickness is scaled: an excess of 2 with a resistivity ratio of 4 gives d2 = 4.
    if (d1 < th1 && d3 < th3)
        d2 = 0;
    else if (d1 < th1)
        d2 = rho[0] != 0.0f ? (th1 - d1) * std::sqrt(rho[1] / rho[0]) : 0;
    else if (d3 < th3)
        d2 = rho[2] != 0.0f ? (th3 - d3) * std::sqrt(rho[1] / rho[2]) : 0;
    *deff = static_cast<float>(std::cbrt((d1 * d1 * d1 + d2 * d2 * d2 + d3 * d3 * d3) / 3));
}

// u and t must be positive, as both are divisors. If DELU1 refuses t it returns 0, and the bare u
// is used.
void LOSSG(const float* up, const float* tp, const float* hcp, float* g) {
    const float du1 = DELU1(up, tp);
    const double u = *up, t = *tp, hc = *hcp;
    const double u1 = std::fmax(u + du1, 1e-15);
    double f = 6, p = 0;
    if (u1 > 1) {
        p = std::pow(30.666 / u1, 0.7528);
        f = 6 * (1 + 0.0471975505 * std::exp(-p));
    }
    const double r = std::sqrt(u1 * u1 + 4);
    // Slope of the z0air formula with respect to u1, divided by the free-space wave impedance. The
    // term with p vanishes up to u1 = 1, where f is held at 6.
    const double s1 = ((f - 6) * 0.7528 * p - f - 4 / r) / ((f + r) * u1 * 2 * kPi);
    const double l = hc + 1;
    const double x = u1 * (0.012 + u1 * (0.177 - 0.027 * u1)) / (l * l);
    const double m = (x * x - 1) * l * l;
    const double a = 0.706 * std::sqrt(l) + 1.192 - 1.389 / l;
    const double bb = 270 * (1 - std::tanh(a));
    const double k = x > 0 ? 1.019 - 0.5 * std::log((1 + x) / (1 - x)) : 1.019;
    const double s2 = -bb * (0.012 + u1 * (0.354 - 0.081 * u1)) / (m * 376.991119);
    const double ch = std::cosh(a);
    const double s3 = (-k * 270 * (1.389 / (l * l) + 0.353 / std::sqrt(l)) / (ch * ch) + bb * 2 * x / m) / 376.991119;
    const float sq = static_cast<float>(std::sqrt(6.517 * u));
    const double cth = COTHF(&sq);
    const double q = 4 * 2.718281828459045 / (cth * cth * t);
    // pp − v is the loss of effective width when strip width and thickness shrink and the height
    // grows by equal steps; v is the share that acts through q.
    const double pp = u1 + 1 + std::log(1 + q) / kPi;
    const double v = ((t + 1) - sq * (1 + 1 / u) * t / (std::sinh(sq) * std::cosh(sq))) * q / (kPi * (q + 1));
    *g = static_cast<float>((hc - 1) * s3 + (pp - v) * (s2 - s1));
}
