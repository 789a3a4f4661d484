/*
 * Reorders the data by bit reversal, then runs butterfly passes whose span doubles from 1 to n / 2
 * and which rely on that order. A forward and an inverse call together multiply the data by n.
 */
#include "fft.h"

#include <cmath>
#include <utility>

void CFFT2(Cd* x, const int* nn, const int* isign) {
    const int n = *nn;
    // Bit reversal.
    for (int k = 0, r = 0; k < n; ++k) {
        // r is k with its bits reversed; the test exchanges each pair once.
        if (r > k) std::swap(x[k], x[r]);
        int m = n / 2;
        while (m >= 1 && r >= m) {
            r -= m;
            m /= 2;
        }
        r += m;
    }
    const double two_pi = 8.0 * std::atan(1.0);
    for (int len = 1; len < n; len *= 2) {
        const double theta = two_pi / static_cast<double>(-(2 * len * *isign));
        const double h = std::sin(0.5 * theta);
        // wpr is cos(theta) - 1 through the half angle, which keeps its digits for small theta.
        const double wpr = -2.0 * h * h, wpi = std::sin(theta);
        double wr = 1.0, wi = 0.0;
        for (int k = 0; k < len; ++k) {
            // The twiddle that multiplies the data is the single-precision rounding of the recurrence.
            const double fr = static_cast<float>(wr), fi = static_cast<float>(wi);
            for (int i = k; i < n; i += 2 * len) {
                const Cd b = x[i + len];
                const Cd t{fr * b.re - fi * b.im, fr * b.im + fi * b.re};
                x[i + len] = x[i] - t;
                x[i] = x[i] + t;
            }
            const double w = wr;
            wr = wr + (wr * wpr - wi * wpi);
            wi = wi + (wi * wpr + w * wpi);
        }
    }
}
