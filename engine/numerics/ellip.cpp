/*
 * Evaluates the complete elliptic integral and the Jacobi sn for a float modulus, working in
 * double and rounding only the result; the two functions are independent and keep no state.
 */
#include "ellip.h"

#include <cmath>

float ELLIPK(const float* kp) {
    const double k = *kp;
    // At k = 0, m1 is 1, the logarithm vanishes and the constants sum to 1.5707963, pi/2.
    const double m1 = 1.0 - k * k;
    if (k >= static_cast<double>(0.99999f)) return static_cast<float>(0.5 * std::log(16.0 / m1));
    // Abramowitz and Stegun 17.3.33.
    return static_cast<float>(1.3862944 + 0.1119723 * m1 + 0.0725296 * m1 * m1 +
                              (0.5 + 0.1213478 * m1 + 0.0288729 * m1 * m1) * std::log(1.0 / m1));
}

float JACSN(const float* up, const float* kp) {
    const double u = *up, k = *kp;
    const double kc = std::sqrt(1.0 - k * k);
    const double k1 = (1.0 - kc) / (1.0 + kc);
    // k1 reaches 1 only at k = 1, where sn is tanh u.
    if (k1 >= 1.0) {
        const double e = std::exp(-2.0 * u);
        return static_cast<float>((1.0 - e) / (1.0 + e));
    }
    // Descending Landen transformation; a float modulus below 1 needs at most 8 steps.
    constexpr int kMaxSteps = 16;
    double mod[kMaxSteps];
    int steps = 0;
    double kj = k1;
    mod[steps++] = kj;
    while (kj >= 1e-8 && steps < kMaxSteps) {
        const double kjc = std::sqrt(1.0 - kj * kj);
        kj = (1.0 - kjc) / (1.0 + kjc);
        mod[steps++] = kj;
    }
    double uj = u;
    for (int j = 0; j < steps; ++j) uj /= 1.0 + mod[j];
    double s = std::sin(uj);
    // Runs from the smallest modulus back to the largest, undoing the descent.
    for (int j = steps - 1; j >= 0; --j) s = (1.0 + mod[j]) * s / (1.0 + mod[j] * s * s);
    return static_cast<float>(s);
}
