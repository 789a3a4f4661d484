#pragma once
// The value of a lumped element of the library (codes 1 to 11, RES to PRX) at one frequency,
// inline so that a sweep's evaluation of many such elements keeps it in registers.
#include <cmath>

#include "elmlib.h"

// Loss term of IND (a resistance) and CAP (a conductance) for the three quality-factor laws.
[[gnu::always_inline]] inline float rlc_quality_loss(float x, float q, float f, float w, int32_t variant) {
    const float xq = q != 0.0f ? x / q : 0.0f;
    const float twopi = model_const.twopi;
    switch (variant) {
    case 2: return xq * std::sqrt(twopi * f * w);
    case 3: return w * xq;
    default: return twopi * f * xq;
    }
}

// The value v at angular frequency w, as RLC leaves it in the result record, and its result form
// (FORM_ONE_Z or FORM_ONE_Y); par[k - 1] is parameter k. A degenerate element is a short or an
// open, never a division by zero.
[[gnu::always_inline]] inline int32_t rlc_value(int32_t code, int32_t variant, float w, const float* par, Cf* v) {
    // A short is a zero impedance, an open a zero admittance.
    auto put = [v](int32_t form, float re, float im) {
        *v = {re, im};
        return form;
    };
    const float p1 = par[0], p2 = par[1], p3 = par[2];
    switch (code) {
    case 1: return put(FORM_ONE_Z, p1, 0);
    case 2: return put(FORM_ONE_Z, rlc_quality_loss(p1, p2, p3, w, variant), w * p1);
    case 3: return put(FORM_ONE_Y, rlc_quality_loss(p1, p2, p3, w, variant), w * p1);
    case 4: return put(FORM_ONE_Z, p1, w * p2);
    case 5:
        if (p1 == 0.0f || p2 == 0.0f) return put(FORM_ONE_Z, 0, 0);
        return put(FORM_ONE_Y, 1.0f / p1, -1.0f / (w * p2));
    case 6: {
        const float wc = w * p2, d = 1.0f + (p1 * wc) * (p1 * wc);
        return put(FORM_ONE_Y, p1 * wc * wc / d, wc / d);
    }
    case 7:
        if (p1 == 0.0f) return put(FORM_ONE_Z, 0, 0);
        return put(FORM_ONE_Y, 1.0f / p1, w * p2);
    case 8:
    case 9: {
        const float l = p1, c = par[3];
        const float rl = par[1] != 0.0f ? model_const.twopi * par[2] * l / par[1] : 0.0f;
        const float gc = par[4] != 0.0f ? model_const.twopi * par[5] * c / par[4] : 0.0f;
        const float wl = w * l, wc = w * c;
        if (code == 8) {
            if (gc == 0.0f && wc == 0.0f) return put(FORM_ONE_Y, 0, 0);
            const float d = gc * gc + wc * wc;
            return put(FORM_ONE_Z, rl + gc / d, wl - wc / d);
        }
        if (rl == 0.0f && wl == 0.0f) return put(FORM_ONE_Z, 0, 0);
        const float d = rl * rl + wl * wl;
        return put(FORM_ONE_Y, gc + rl / d, wc - wl / d);
    }
    case 10:
        if (w * p3 == 0.0f) return put(FORM_ONE_Y, 0, 0);
        return put(FORM_ONE_Z, p1, w * p2 - 1.0f / (w * p3));
    default:
        if (p1 == 0.0f || w * p2 == 0.0f) return put(FORM_ONE_Z, 0, 0);
        return put(FORM_ONE_Y, 1.0f / p1, w * p3 - 1.0f / (w * p2));
    }
}
