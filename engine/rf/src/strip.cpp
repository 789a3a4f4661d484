// Stripline formulas (impedance and its inverse, conductor loss, open end, equivalent width) and
// two numeric routines: a dense real solver and a guarded hyperbolic cotangent.
#include <cmath>
#include <utility>

#include "elmlib.h"

namespace {
constexpr double kPi = 3.14159265358979;
}

void STRZ0(const float* w, const float* b, const float* t, const float* er, const float*, float* z0) {
    const double x = *w / *b, tt = *t / *b, ser = std::sqrt(static_cast<double>(*er));
    if (tt < 1e-5) {
        if (x <= 5) {
            const float k = static_cast<float>(std::tanh(kPi * x / 2));
            *z0 = static_cast<float>(30 * kPi / ser / AKKKPK(&k));
        } else {
            *z0 = static_cast<float>(30 * kPi / ((x + 0.441271186) * ser));
        }
        return;
    }
    // Wheeler's finite-thickness form.
    const double m = 6 * (1 - tt) / (3 - tt);
    const double dw = tt / (kPi * (1 - tt)) *
                      (1 - 0.5 * std::log(std::pow(tt / (2 - tt), 2) + std::pow(0.0796 * tt / (x + 1.1 * tt), m)));
    const double wd = x / (1 - tt) + dw;
    const double q = 8 / (kPi * wd);
    *z0 = static_cast<float>(30 / ser * std::log(1 + q / 2 * (q + std::sqrt(q * q + 6.27))));
}

void STRWID(const float* z0, const float* b, const float* t, const float* er, const float*, float* w) {
    const double a = std::sqrt(static_cast<double>(*er)) * *z0 / (30 * kPi), tt = *t / *b, bb = *b;
    double wr;
    if (tt <= 1e-5) {
        if (a > 1) {
            const double q = (std::exp(kPi * a) - 2) / (std::exp(kPi * a) + 2);
            const double s = std::sqrt(1 - q * q * q * q);
            wr = std::log((1 + s) / (1 - s)) / kPi;
        } else if (kPi / a <= 20) {
            const double q = (std::exp(kPi / a) - 2) / (std::exp(kPi / a) + 2), p = q * q;
            wr = std::log((1 + p) / (1 - p)) / kPi;
        } else {
            *w = static_cast<float>((1 / a - 0.441271186) * bb);
            return;
        }
    } else {
        const double m = 6 * (1 - tt) / (3 - tt);
        const double ea = std::exp(kPi * a);
        const double w0 = 8 * (1 - tt) * std::sqrt(ea + 0.568) / (kPi * (ea - 1));
        const double dw =
            tt * (1 - 0.5 * std::log(std::pow(tt / (2 - tt), 2) + std::pow(0.0796 * tt / (w0 - 0.26 * tt), m))) / kPi;
        wr = w0 - dw;
    }
    if (wr >= 5) {
        if (tt < 1e-5) {
            wr = 1 / a - 0.441271186;
        } else {
            // Cohn's fringing term of a thick strip, which tends to 2 ln 2 / π as the strip thins.
            const double u = 1 / (1 - tt);
            const double f = 2 * u * std::log(u + 1) - (u - 1) * std::log(u * u - 1);
            wr = (1 / a - f / kPi) * (1 - tt);
        }
    }
    *w = static_cast<float>(wr * bb);
}

void STPLS1(const float* wp, const float* bp, const float* tp, const float* erp, const float* rsp, float* alpha) {
    *alpha = 0;
    elm_clear();
    if (*tp == 0.0f) return;
    const double b = *bp, t = *tp / b, w = *wp / b;
    if (t > 0.25) return elm_fail(110, 1, "<STPLS1>", "STRIPLINE conductor width exceeds model limit");
    const double u = 1 / (1 - t);
    double p = 1 + 2 * u * w + ((2 * u - 1) / kPi) * std::log((u + 1) / (u - 1));
    double q = u * w + ((u + 1) * std::log(u + 1) - (u - 1) * std::log(u - 1)) / kPi;
    if (u * w <= 0.35) {
        const double e = (0.35 - w) / (1 + 12 * t);
        p += 2 * e * (w + 1 + e * ((1 - u) * 12 * t + 6.5 - u));
        q -= (0.35 - w) * e * u;
    }
    *alpha = static_cast<float>(std::sqrt(static_cast<double>(*erp)) * *rsp * u * p / (376.6 * b * q));
}

float STROPN(const float* x, const float* y, const float* er) {
    const double p = std::log(2.0) / kPi * *y;
    const double beta = std::sqrt(static_cast<double>(*er)) * model.omega / model_const.c;
    return static_cast<float>(std::atan((*x + p / 2) / (*x + 2 * p) * std::tan(beta * p)) / beta);
}

void DELWSL(const float* a, const float* t, float* r) {
    elm_clear();
    const double d = *t > 1e-6f ? *t * (1 - std::log(2.0 * *t)) / kPi : 0.0;
    if (*a > 0.5f) {
        *r = static_cast<float>(*a + 1.38629436 / kPi + d);
        return;
    }
    const double e = std::exp(kPi * *a);
    const float k = static_cast<float>((e - 1) / (e + 1));
    const float ratio = AKKKPK(&k);
    if (elm_failed()) return elm_fail(106, 1, "<DELWSL>", "Error in <AKKKPK> elliptical integral");
    *r = static_cast<float>(ratio + d);
}

void RSOLVE(float* a, float* b, const int32_t* np, int32_t* ierr) {
    const int n = *np;
    *ierr = 0;
    auto at = [&](int i, int j) -> float& { return a[j * n + i]; };
    for (int k = 0; k < n; ++k) {
        int p = k;
        for (int i = k + 1; i < n; ++i)
            if (std::fabs(at(i, k)) > std::fabs(at(p, k))) p = i;
        const float piv = at(p, k);
        if (piv == 0.0f) {
            *ierr = 1;
            return;
        }
        for (int j = k; j < n; ++j) std::swap(at(k, j), at(p, j));
        for (int j = k; j < n; ++j) at(k, j) /= piv;
        std::swap(b[k], b[p]);
        b[k] /= piv;
        for (int i = k + 1; i < n; ++i) {
            const float f = at(i, k);
            for (int j = k + 1; j < n; ++j) at(i, j) -= f * at(k, j);
            b[i] -= b[k] * f;
        }
    }
    for (int i = n - 2; i >= 0; --i)
        for (int j = i + 1; j < n; ++j) b[i] -= at(i, j) * b[j];
}

float COTHF(const float* x) {
    if (*x > 87.5f) return 1.0f;
    if (*x < -87.5f) return -1.0f;
    if (*x == 0.0f) return 1e38f;
    return 1.0f / std::tanh(*x);
}
