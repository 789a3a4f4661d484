// Interpolation for resampling contour data: the cubic spline (second derivatives, then
// evaluation by bisection), Neville's polynomial and diagonal rational-function interpolation.
// Every routine answers 0 when it produced its result and 1 when it could not.
#include <cmath>
#include <vector>

#include "gwbase.h"

namespace {

// A tie keeps the lower index because only a strictly smaller distance replaces the best. It reads
// xa[0] at once, so callers must have n of at least 1.
int NearestIndex(const double* xa, int n, double x) {
    int ns = 0;
    double best = std::fabs(x - xa[0]);
    for (int i = 1; i < n; ++i)
        if (const double d = std::fabs(x - xa[i]); d < best) {
            best = d;
            ns = i;
        }
    return ns;
}

// The full tableau: stages m = 1 to n - 1, so that two points interpolate linearly.
template <typename Stage>
int Tableau(const double* ya, int n, int ns, double* y, double* dy, std::vector<double>& c, std::vector<double>& d,
            Stage stage) {
    *y = ya[ns--];
    // Stage m leaves n - m live entries in c and d, and each pass adds one correction, taken from
    // c below the path or d above it. With n = 4 and nearest index 2, ns starts at 1 and the
    // corrections are d[1], d[0], then c[0]. A stage that fails returns with a partial sum in *y,
    // so callers must not use it after a 1.
    for (int m = 1; m < n; ++m) {
        for (int i = 0; i < n - m; ++i)
            if (!stage(m, i)) return 1;
        *dy = 2 * (ns + 1) < n - m ? c[size_t(ns + 1)] : d[size_t(ns--)];
        *y += *dy;
    }
    return 0;
}

}  // namespace

using gw::Guard;

// Solves the tridiagonal system in two sweeps: the forward one keeps its factors in y2 and its
// right-hand sides in u, the backward one turns y2 into the second derivatives. The abscissae must
// be in order without duplicates, since their differences are divisors.
BRV_C_API int SplineSecondDerivatives(const double* x, const double* y, int n, double yp1, double ypn, double* y2) {
    return Guard<int>(1, [&]() -> int {
        if (n < 2 || !x || !y || !y2) return 1;
        std::vector<double> u(size_t(n - 1));
        // An end slope above 9.9e29 asks for a natural end, with second derivative 0; a smaller
        // one is imposed as the slope there. The last point follows the same rule with ypn.
        if (yp1 > 9.9e29) {
            y2[0] = u[0] = 0;
        } else {
            y2[0] = -0.5;
            u[0] = (3 / (x[1] - x[0])) * ((y[1] - y[0]) / (x[1] - x[0]) - yp1);
        }
        for (int i = 1; i <= n - 2; ++i) {
            // For x = 0, 1, 2 and y = 0, 1, 0 with natural ends, sig is 0.5, p is 2, y2[1] becomes
            // -0.25 and u[1] becomes -3; the backward sweep then gives second derivatives 0, -3,
            // 0.
            const double sig = (x[i] - x[i - 1]) / (x[i + 1] - x[i - 1]);
            const double p = sig * y2[i - 1] + 2;
            y2[i] = (sig - 1) / p;
            u[size_t(i)] = (y[i + 1] - y[i]) / (x[i + 1] - x[i]) - (y[i] - y[i - 1]) / (x[i] - x[i - 1]);
            u[size_t(i)] = (6 * u[size_t(i)] / (x[i + 1] - x[i - 1]) - sig * u[size_t(i) - 1]) / p;
        }
        double qn = 0, un = 0;
        if (ypn <= 9.9e29) {
            qn = 0.5;
            un = (3 / (x[n - 1] - x[n - 2])) * (ypn - (y[n - 1] - y[n - 2]) / (x[n - 1] - x[n - 2]));
        }
        y2[n - 1] = (un - qn * u[size_t(n) - 2]) / (qn * y2[n - 2] + 1);
        // Must run downwards: each entry needs the finished value of the one above it.
        for (int k = n - 2; k >= 0; --k) y2[k] = y2[k] * y2[k + 1] + u[size_t(k)];
        return 0;
    });
}

BRV_C_API int SplineEvaluate(const double* xa, const double* ya, const double* y2a, int n, double x, double* y) {
    return Guard<int>(1, [&]() -> int {
        if (n < 2 || !xa || !ya || !y2a || !y) return 1;
        // An x outside the table ends in the first or last interval, so that interval's cubic is
        // extrapolated.
        int klo = 0, khi = n - 1;
        while (khi - klo > 1) {
            const int k = (khi + klo) / 2;
            if (xa[k] > x)
                khi = k;
            else
                klo = k;
        }
        const double h = xa[khi] - xa[klo];
        if (h == 0) return 1;
        const double a = (xa[khi] - x) / h, b = (x - xa[klo]) / h;
        *y = a * ya[klo] + b * ya[khi] +
             ((a * a * a - a) * y2a[klo] + (b * b * b - b) * y2a[khi]) * (h * h) * 0.16666666666666666;
        return 0;
    });
}

BRV_C_API int PolynomialInterpolate(const double* xa, const double* ya, int n, double x, double* y, double* dy) {
    return Guard<int>(1, [&]() -> int {
        if (!xa || !ya || !y || !dy || n < 1) return 1;
        std::vector<double> c(ya, ya + n), d(ya, ya + n);
        return Tableau(ya, n, NearestIndex(xa, n, x), y, dy, c, d, [&](int m, int i) {
            const double ho = xa[i] - x, hp = xa[i + m] - x, w = c[size_t(i) + 1] - d[size_t(i)];
            double den = ho - hp;
            // The divisor is the distance between points i and i + m, so a repeated abscissa ends
            // the routine with 1. For points (1, 10) and (2, 20) at x = 1.25, the start is 10,
            // c[0] becomes 2.5 and the result 12.5.
            if (den == 0) return false;
            den = w / den;
            d[size_t(i)] = hp * den;
            c[size_t(i)] = ho * den;
            return true;
        });
    });
}

BRV_C_API int RationalInterpolate(const double* xa, const double* ya, int n, double x, double* y, double* dy) {
    return Guard<int>(1, [&]() -> int {
        if (!xa || !ya || !y || !dy || n < 1) return 1;
        // An exact hit must return here, as the stages below divide by xa[i + m] - x.
        for (int i = 0; i < n; ++i)
            if (x == xa[i]) {
                *y = ya[i];
                *dy = 0;
                return 0;
            }
        std::vector<double> c(ya, ya + n), d(ya, ya + n);
        // The tiny offset keeps zero ordinates from making both terms of the denominator zero, and
        // is lost in rounding for values of ordinary size.
        for (double& v : d) v += 1e-25;
        return Tableau(ya, n, NearestIndex(xa, n, x), y, dy, c, d, [&](int m, int i) {
            const double w = c[size_t(i) + 1] - d[size_t(i)], h = xa[i + m] - x;
            const double t = (xa[i] - x) * d[size_t(i)] / h;
            double dd = t - c[size_t(i) + 1];
            // A zero denominator means the rational function has a pole at x.
            if (dd == 0) return false;
            dd = w / dd;
            d[size_t(i)] = c[size_t(i) + 1] * dd;
            c[size_t(i)] = t * dd;
            return true;
        });
    });
}
