// Linear controlled sources (two-port admittances) and the operational amplifier (a
// four-terminal admittance matrix).
#include <cmath>

#include "elmlib.h"

namespace {

// e^(−jωT) / (1 + j f/F): single-pole roll-off and delay; x is 0 without a roll-off.
Cf roll_off(float x, float t) {
    const float wt = model.omega * t;
    // At x = 1 this is 0.5 - 0.5j, a magnitude of about 0.707.
    const Cf pole{1.0f / (1.0f + x * x), -x / (1.0f + x * x)};
    return pole * Cf{std::cos(wt), -std::sin(wt)};
}

}  // namespace

void CSOURC() {
    elm_clear();
    float r1 = elm_par(1), r2 = elm_par(2);
    const float k = elm_par(3), fc = elm_par(4), t = elm_par(5);
    // The negated test also catches negative values and NaN. With both resistances at the floor, 1
    // / (r1 * r2) is 1e32, still within float range.
    if (!(r1 >= 1e-16f)) r1 = 1e-16f;
    if (!(r2 >= 1e-16f)) r2 = 1e-16f;
    model.form = FORM_Y2;
    model.nports = 4;
    float g;
    // The gain is restated as output current per input volt: dividing by r1 turns control by input
    // current into control by voltage, and dividing by r2 turns a source voltage into its Norton
    // current.
    switch (model.ielmt) {
    case 17: g = k / r1; break;
    case 19: g = k / r2; break;
    case 20: g = k / (r1 * r2); break;
    default: g = k;
    }
    const float x = std::fabs(fc) <= 1e-16f ? 0.0f : model.f / fc;
    model.work[0] = {1.0f / r1, 0};
    model.work[1] = {0, 0};
    model.work[2] = g * roll_off(x, t);
    model.work[3] = {1.0f / r2, 0};
}

void OPA() {
    const float a = elm_par(1), fc = elm_par(4), t = elm_par(5);
    float r1 = elm_par(2), r2 = elm_par(3);
    if (a == 0.0f) return elm_fail(22, 1, "<OPA>", "Encountered zero gain specification for OPA element");
    // Zero resistances select near-ideal defaults, keeping both reciprocals finite.
    if (r1 == 0.0f) r1 = 1e12f;
    if (r2 == 0.0f) r2 = 0.001f;
    const Cf gi{1.0f / r1, 0}, go{1.0f / r2, 0};
    const Cf g = a * roll_off(fc == 0.0f ? 0.0f : model.f / fc, t);
    const Cf z{0, 0}, gog = go * g;
    // Terminals: inverting input, output, non-inverting input, reference.
    const Cf m[16] = {gi,        z,   z,        -gi,  //
                      gog,       go,  -gog,     -go,  //
                      z,         z,   gi,       -gi,  //
                      -gi - gog, -go, gog - gi, model_const.ctwo * gi + go};
    // Every row and column of the matrix sums to zero, so only voltage differences count and the
    // terminal currents balance; a changed entry must preserve this.
    for (int i = 0; i < 16; ++i) model.work[i] = m[i];
    model.form = FORM_Y;
}
