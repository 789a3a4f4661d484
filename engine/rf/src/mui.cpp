// Two magnetically coupled inductors as a two-port admittance matrix.
#include <cmath>

#include "elmlib.h"

// Builds the admittance matrix of two coupled inductors from the element's parameters by
// closed-form inversion and leaves it in model.work, purely imaginary.
void MUI() {
    elm_clear();
    const char* tag = "<MUI>";
    const float l1 = elm_par(1), l2 = elm_par(2), x = elm_par(3), p = elm_par(4);
    // With an inductance of 0 there is no admittance matrix.
    if (l1 == 0.0f || l2 == 0.0f) return elm_fail(76, -3, tag, "Input inductances L1 and L2 must be non-zero");
    const bool negative = p == 0.0f || x < 0.0f;
    const float root = std::sqrt(std::fabs(l1 * l2));
    // From variant 3 on x is the coupling coefficient itself; below that it is a mutual
    // inductance.
    float k = model.variant >= 3 ? std::fabs(x) : std::fabs(x) / root;
    if (k > 1.0f) return elm_fail(76, -2, tag, "Input parameter K exceeds model limit [K<1.0]");
    // Keeps d and m nonzero, as y12 divides by both.
    k = std::fmin(std::fmax(k, 0.0001f), 0.9999f);
    const float m = root * k, d = (1.0f - k * k) * model.omega;
    const float y12 = (negative ? -1.0f : 1.0f) * k * k / (d * m);
    model.form = FORM_Y2;
    model.work[0] = {0, -1.0f / (d * l1)};
    model.work[1] = {0, y12};
    model.work[2] = {0, y12};
    model.work[3] = {0, -1.0f / (d * l2)};
}
