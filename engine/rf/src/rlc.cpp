// Lumped two-terminal elements: one impedance (form 2) or admittance (form 1) at the model
// frequency, written straight into the result record. A degenerate element is a short or an
// open, never a division by zero.
#include "elmlib.h"

#include <cmath>

namespace {

// Loss term of IND (a resistance) and CAP (a conductance) for the three quality-factor laws.
float quality_loss(float x, float q, float f, float w, int variant) {
    const float xq = q != 0.0f ? x / q : 0.0f;
    const float twopi = model_const.twopi;
    switch (variant) {
    case 2: return xq * std::sqrt(twopi * f * w);
    case 3: return w * xq;
    default: return twopi * f * xq;
    }
}

struct Value {
    int32_t form;
    Cf v;
};

constexpr Value kShort{FORM_ONE_Z, {0, 0}};
constexpr Value kOpen{FORM_ONE_Y, {0, 0}};

Value rlc_value(int code, float w) {
    const float p1 = elm_par(1), p2 = elm_par(2), p3 = elm_par(3);
    switch (code) {
    case 1: return {FORM_ONE_Z, {p1, 0}};
    case 2: return {FORM_ONE_Z, {quality_loss(p1, p2, p3, w, model.variant), w * p1}};
    case 3: return {FORM_ONE_Y, {quality_loss(p1, p2, p3, w, model.variant), w * p1}};
    case 4: return {FORM_ONE_Z, {p1, w * p2}};
    case 5:
        if (p1 == 0.0f || p2 == 0.0f) return kShort;
        return {FORM_ONE_Y, {1.0f / p1, -1.0f / (w * p2)}};
    case 6: {
        const float wc = w * p2, d = 1.0f + (p1 * wc) * (p1 * wc);
        return {FORM_ONE_Y, {p1 * wc * wc / d, wc / d}};
    }
    case 7:
        if (p1 == 0.0f) return kShort;
        return {FORM_ONE_Y, {1.0f / p1, w * p2}};
    case 8:
    case 9: {
        const float l = p1, c = elm_par(4);
        const float rl = elm_par(2) != 0.0f ? model_const.twopi * elm_par(3) * l / elm_par(2) : 0.0f;
        const float gc = elm_par(5) != 0.0f ? model_const.twopi * elm_par(6) * c / elm_par(5) : 0.0f;
        const float wl = w * l, wc = w * c;
        if (code == 8) {
            if (gc == 0.0f && wc == 0.0f) return kOpen;
            const float d = gc * gc + wc * wc;
            return {FORM_ONE_Z, {rl + gc / d, wl - wc / d}};
        }
        if (rl == 0.0f && wl == 0.0f) return kShort;
        const float d = rl * rl + wl * wl;
        return {FORM_ONE_Y, {gc + rl / d, wc - wl / d}};
    }
    case 10:
        if (w * p3 == 0.0f) return kOpen;
        return {FORM_ONE_Z, {p1, w * p2 - 1.0f / (w * p3)}};
    default:
        if (p1 == 0.0f || w * p2 == 0.0f) return kShort;
        return {FORM_ONE_Y, {1.0f / p1, w * p3 - 1.0f / (w * p2)}};
    }
}

}  // namespace

void RLC() {
    elm_clear();
    model_result.form = FORM_ONE_Z;
    if (model.ielmt == 2 && model.variant >= 4 && model.variant <= 7)
        return elm_fail(1, 2, "<RLC>", "No foundry supported");
    const Value v = rlc_value(model.ielmt, model.omega);
    model_result.form = v.form;
    model_result.m[0] = v.v;
}
