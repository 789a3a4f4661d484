// Fringe capacitance of two coupled strips over a ground plane under a cover, by conformal
// mapping with the dielectric boundary as a Fourier series (single precision, pF/cm).
#include <cmath>

#include "elmlib.h"

namespace {

// Refilled by each CPLCAP call before its series reads it; no values carry over between calls.
float g_sample[28];  // the mapped charge distribution

float ek(float k) { return ELLIPK(&k); }
float sn(float u, float k) { return JACSN(&u, &k); }
float tanhf_(float x) {
    const float e = std::exp(-2.0f * x);
    return (1.0f - e) / (1.0f + e);
}

// The modulus whose ratio K(k')/K(k) is tau; false when the search fails, with the fallback
// for steps too small near k = 1 in *fallback.
bool find_modulus(float tau, float* k, bool* fallback) {
    // The ratio falls as k grows, so the walk goes upward until the ratio drops below tau, then
    // steps back and refines. From 0.1021 with step 0.1 it returns to 0.0021 and continues at
    // about 0.0354.
    float kk = 0.0021f, step = 0.1f;
    *fallback = false;
    while (kk >= 0.0f) {
        if (kk >= 0.999998f) {
            // Too close to 1 for the integrals: back out and retry with a fifth of the step. Once
            // the step is exhausted, *k is left unset and the caller supplies the modulus.
            kk -= step;
            step /= 5.0f;
            if (step <= 1e-6f) {
                *fallback = true;
                return true;
            }
        } else {
            const float kp = std::sqrt(1.0f - kk * kk);
            // This bound corresponds to k of about 0.002, just under the starting value of 0.0021.
            if (kp >= 0.999998f) return false;
            const float r = ek(kp) / ek(kk);
            if (std::fabs(tau - r) < 0.001f || tau - r == 0.0f) {
                *k = kk;
                return true;
            }
            if (tau - r > 0.0f) {
                kk -= step;
                step /= 3.0f;
            }
        }
        kk += step;
    }
    // Reached when the first trial is already too large: 0.0021 - 0.1 + 0.0333 is negative.
    return false;
}

}  // namespace

void CPLCAP(const int32_t* modep, float* result, const float* wp, const float* sp, const float* erp, const float* tp,
            const float* hp, const float* bp) {
    const int m = *modep;
    const float er = *erp, t = *tp, h = *hp, pi = 3.141593f;
    // Strip width and cover height are capped at 3h and 6h; everything below works with the capped
    // values.
    float w = std::fmin(*wp, 3.0f * h), s = *sp;
    const float b = std::fmin(*bp, 6.0f * h);
    float k = 0;
    bool fallback;
    if (!find_modulus(2.0f * (h + t) / (s + w), &k, &fallback)) {
        if (m == 1) {
            k = 0;
        } else {
            // The search failed because s + w is small against h + t. For k = 0.002 the
            // complementary modulus is sqrt(0.999996), and w is recomputed so that the geometry
            // agrees with that k.
            k = 0.002f;
            w = pi * (h + t) / ek(std::sqrt(0.999996f)) - s;
        }
    } else if (fallback) {
        // Here s + w is too large for the modulus range, so k is pinned and the gap s is adjusted
        // to match, leaving w alone.
        k = 0.999998f;
        s = ek(k) * 4.0f * (h + t) / pi - w;
    }
    const float k1 = ek(k), f1 = 2.0f * k1 / pi;
    const float u = k1 * w / (s + w), s1 = sn(u, k);
    const float v = m == 1 ? s1 : k * s1;
    const float kv = ek(v), kvp = ek(std::sqrt(1.0f - v * v)), f4 = 4.0f * kv / kvp;
    const float sig = pi * w / (s + w);
    // Lengths are scaled so that s + w becomes pi: w = 1 and s = 3 give wq = pi/4 and sq = 3pi/4.
    const float wq = sig, sq = s * sig / w, tq = t * sig / w, hq = h * sig / w, bq = b * sig / w;
    const float step = u / 28.0f;
    for (int i = 0; i < 28; ++i) {
        const float x = sn(i * step, k);
        // The factor is k for mode 1 and 1 for mode 2, matching the choice of v above.
        const float q = (m * (1.0f - k) + 2.0f * k - 1.0f) * x;
        g_sample[i] = std::sqrt((1.0f - q * q) / (1.0f - (x / s1) * (x / s1)));
    }
    float sum = 0, g = m % 2 ? -1.0f : 1.0f;
    // Mode 1 sums n = 1, 3, 5 and so on, mode 2 sums n = 2, 4, 6, up to 100 terms.
    for (int term = 0, n = m; term < 100; ++term, n += 2) {
        g = -g;
        const float a = er * tanhf_(tq * n);
        const float ch = 1.0f / tanhf_(hq * n), cb = 1.0f / tanhf_(bq * n);
        // For large n every tanh tends to 1 and both parts tend to 1/(er + 1), so their difference
        // vanishes and the series can stop early.
        const float vn = (a * ch + 1.0f) / ((cb * ch + er) * a + er * ch + cb) - tanhf_((hq + tq) * n) / (er + 1.0f);
        if (std::fabs(vn / (er + 1.0f)) < 1e-5f) break;
        const float c = std::cos(u * n / f1);
        float odd = 0, even = 0;
        for (int j = 1; j < 28; ++j) {
            const float term_j = (std::cos(j * step * n / f1) - c) * g_sample[j];
            (j % 2 ? odd : even) += term_j;
        }
        // Simpson's rule over 28 intervals. The sample at the far end would divide by zero, but
        // subtracting c makes the integrand vanish there, so it is omitted; the subtracted part
        // returns in closed form as kv * s1 * c.
        const float integral = step / 3.0f * ((1.0f - c) + 4.0f * odd + 2.0f * even);
        const float fn = 8.0f * g * (integral + kv * s1 * c) / (s1 * pi * kvp);
        sum += vn * fn * fn / n;
    }
    const float p = wq / (hq / er + tq) + wq / bq;
    float q = sum * pi / (2.0f * f4 * f4), r;
    if (m == 1) {
        r = 2.0f / ((er + 1.0f) * f4);
    } else {
        q += 2.0f * (1.0f / f4 - (hq + tq) / (2.0f * pi)) / (er + 1.0f);
        r = wq / ((sq + wq) * p);
    }
    *result = (1.0f / (r + q) - p) * 10.0f / 452.3894f;
}

float CPLCP1(const float* w, const float* s, const float* er, const float* t, const float* h, const float* b) {
    const int32_t mode = 1;
    float c;
    CPLCAP(&mode, &c, w, s, er, t, h, b);
    return c;
}

float CPLCP2(const float* w, const float* s, const float* er, const float* t, const float* h, const float* b) {
    const int32_t mode = 2;
    float c;
    CPLCAP(&mode, &c, w, s, er, t, h, b);
    return c;
}
