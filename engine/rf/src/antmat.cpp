// Antenna two-port: aperture, monopole and centre-fed dipole (induced-EMF method) as a reciprocal
// two-port between the feed and the radiated field, written as a 4 x 4 indefinite admittance.
#include <cmath>
#include <complex>

#include "rfmodel.h"

namespace {
using cx = std::complex<double>;
constexpr double kPi = 3.141592654;
constexpr double kLight = 299792500.0;
constexpr double kEtaOver2Pi = 59.9591282920099;
constexpr double kEtaOver4Pi = 29.97956414600495;
constexpr double kEuler = 0.57721566490153;
// Upper limit for the n given to integrate; the callers use 24 or 36.
constexpr int kMaxPoints = 36;

// Refilled by every integrate call, so two integrations must not run at once.
double g_nodes[kMaxPoints], g_weights[kMaxPoints];

// Near zero the limit replaces 0/0.
double sinc_integrand(double t) { return std::fabs(t) <= 1e-25 ? 1 - t * t / 6 : std::sin(t) / t; }
double cos_integrand(double t) { return std::fabs(t) <= 1e-25 ? -t / 2 : (std::cos(t) - 1) / t; }

// Integrates f from 0 to x. A negative x works too, because the half-width and with it the weights
// turn negative.
double integrate(double (*f)(double), double x, int n) {
    const double zero = 0.0;
    GAUSLG(&zero, &x, g_nodes, g_weights, &n);
    double s = 0;
    for (int i = 0; i < n; ++i) s += g_weights[i] * f(g_nodes[i]);
    return s;
}
}  // namespace

// Gauss-Legendre nodes and weights on [a, b]. Newton's method finds the roots of the Legendre
// polynomial in one half, and symmetry gives the other. For odd N the middle root writes the same
// slot twice: with N = 3, i = 2 fills index 1 from both sides.
void GAUSLG(const double* a, const double* b, double* nodes, double* weights, const int* n) {
    const int N = *n;
    const double m = (*a + *b) / 2, h = (*b - *a) / 2;
    for (int i = 1; i <= (N + 1) / 2; ++i) {
        // A starting guess close enough for Newton: for N = 2 it is 0.588 against the root 0.577.
        double z = std::cos(kPi * (i - 0.25) / (N + 0.5)), dp = 0;
        for (int it = 0; it < 100; ++it) {
            double p0 = 1, p1 = z;
            // The recurrence ends with p1 = P_N and p0 = P_(N-1), from which the derivative
            // follows.
            for (int k = 2; k <= N; ++k) {
                const double p2 = ((2 * k - 1) * z * p1 - (k - 1) * p0) / k;
                p0 = p1;
                p1 = p2;
            }
            if (N == 1) p0 = 1;
            dp = N * (z * p1 - p0) / (z * z - 1);
            const double step = p1 / dp;
            z -= step;
            if (std::fabs(step) <= 3e-14) break;
        }
        // The derivative at the refined node.
        double p0 = 1, p1 = z;
        for (int k = 2; k <= N; ++k) {
            const double p2 = ((2 * k - 1) * z * p1 - (k - 1) * p0) / k;
            p0 = p1;
            p1 = p2;
        }
        dp = N * (z * p1 - p0) / (z * z - 1);
        nodes[i - 1] = m - h * z;
        nodes[N - i] = m + h * z;
        weights[i - 1] = weights[N - i] = 2 * h / ((1 - z * z) * dp * dp);
    }
}

double SINTEG(const double* x) {
    const double v = *x;
    if (std::fabs(v) <= 1e-15) return v * (1 - (v * v / 18) * (1 - 3 * v * v / 100));
    // A longer range holds more oscillations and gets more points.
    return integrate(sinc_integrand, v, std::fabs(v) > 20 ? 36 : 24);
}

double CINTEG(const double* x) {
    const double v = *x;
    const double in = std::fabs(v) <= 1e-15 ? -(v * v / 4) * (1 - v * v / 24)
                                            : integrate(cos_integrand, v, std::fabs(v) > 20 ? 36 : 24);
    // The logarithm needs a positive argument; other values return 1e38.
    return v > 1e-25 ? kEuler + std::log(v) + in : 1e38;
}

double SIOVRX(const double* x) {
    const double v = *x;
    if (std::fabs(v) <= 1e-15) return 1 - (v * v / 18) * (1 - 3 * v * v / 100);
    return integrate(sinc_integrand, v, 24) / v;
}

// The cosine integral without its logarithm, over x squared; it tends to -1/4 at zero.
double CINOX2(const double* x) {
    const double v = *x;
    if (std::fabs(v) <= 1e-15) return -0.25 * (1 - v * v / 24);
    return integrate(cos_integrand, v, 24) / (v * v);
}

void ANTMAT(const int* kind, const double* f, const float* params, Cd* y) {
    const double k = 2 * kPi * *f / kLight;
    double r0, dir;
    cx za;
    if (*kind == 1) {
        const double d = params[0];
        r0 = params[1];
        // This is (pi d / wavelength) squared, so d of one wavelength gives about 9.87.
        dir = (k * d / 2) * (k * d / 2);
        za = r0;
    } else {
        double l = params[0], p = params[1];
        r0 = params[2];
        // A monopole is solved as the dipole of twice its length; below, the impedance is halved
        // and the directivity doubled.
        if (*kind == 2) l *= 2;
        if (p == 0) p = 1e-15;
        const double x = k * l;
        if (x < 1e-7) {
            za = 4.996594024334159 * x * x;
            dir = 1.5 * (1 - x * x / 120);
        } else {
            const double x2 = 2 * x, x3 = k * l / (2 * p * p);
            const double a1 = SIOVRX(&x), b1 = CINOX2(&x), a2 = SIOVRX(&x2), b2 = CINOX2(&x2);
            const double s1 = SINTEG(&x), c1 = CINTEG(&x), s2 = SINTEG(&x2), c2 = CINTEG(&x2), c3 = CINTEG(&x3);
            // For a half-wave dipole, x = pi, q is about 1.22, so rr is about 73 ohm and dir = 2 /
            // 1.22 = 1.64.
            double q = x * x * ((2 * b2 - b1) * std::cos(x) + (a2 - a1) * std::sin(x) / x - b1);
            const double rr = kEtaOver2Pi * q;
            const double xm = kEtaOver4Pi * ((2 * s1 - s2) * std::cos(x) + 2 * s1 - (2 * c1 - c2 - c3) * std::sin(x));
            double s = std::sin(x / 2);
            // Dividing by s squared refers the impedance to the feed current, which vanishes at a
            // full wavelength.
            if (std::fabs(s) < 1e-7) s = 1e-7;
            za = cx(rr / (s * s), xm / (s * s));
            double pattern;
            // Up to 1.4 wavelengths the peak lies broadside; beyond that theta, in radians, gives
            // the lobe direction.
            if (x <= 8.796459431199999) {
                pattern = (1 - std::cos(x / 2)) * (1 - std::cos(x / 2));
            } else {
                double theta;
                if (x <= 15.299556224980002)
                    theta = 14 * x / 180;
                else if (x <= 16.234180039545002)
                    theta = 0.6806784083666667;
                else
                    theta = 7.5472 * x / 180;
                const double c = std::cos(theta);
                const double t = std::cos(c * x / 2) - std::cos(x / 2);
                pattern = t * t / (1 - c * c);
            }
            if (q == 0) q = 1e-30;
            dir = 2 * pattern / q;
        }
        if (*kind == 2) {
            za /= 2.0;
            dir *= 2;
        }
    }
    const cx z0 = r0;
    const cx gamma = (za - z0) / (za + z0);
    // Gain after mismatch loss. If it is not positive, a and b stay zero.
    const double g = (1 - std::norm(gamma)) * dir;
    cx a = 0, b = 0;
    if (g > 0) {
        const cx s = za + z0;
        // With za = z0 and g = 1 this is z0^2 - (1/4)(2 z0)^2 = 0.
        const cx den = z0 * z0 - (g / 4) * s * s;
        if (den == cx(0)) {
            // A lossless, matched, unit-gain antenna is a perfect through: its admittance is that
            // limit, kept finite.
            a = b = 1e5;
        } else {
            // x makes the squared transmission of the two-port equal g, and v makes its input
            // impedance za when the far port is loaded with z0.
            const cx x = z0 * z0 * s / den;
            const cx w = x - z0;
            const cx v = std::sqrt((w - za) * (w + z0));
            const cx delta = w * w - v * v;
            const cx q = delta == cx(0) ? cx(1e30, 0) : 1.0 / delta;
            a = q * w;
            b = q * v;
        }
    }
    // Terminals 3 and 4 are the returns of 1 and 2, so every row and column sums to zero.
    const cx rows[4][4] = {{a, b, -a, -b}, {b, a, -b, -a}, {-a, -b, a, b}, {-b, -a, b, a}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) y[4 * r + c] = {rows[r][c].real(), rows[r][c].imag()};
}
