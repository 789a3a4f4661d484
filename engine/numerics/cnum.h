#pragma once
// Complex scalars of the RF numerics: two doubles (or two floats), real part first, so that
// arrays of them have the layout the conversion routines and their callers share.
#include <cmath>

struct Cd {
    double re, im;
};
struct Cf {
    float re, im;
};

inline Cd operator+(Cd a, Cd b) { return {a.re + b.re, a.im + b.im}; }
inline Cd operator-(Cd a, Cd b) { return {a.re - b.re, a.im - b.im}; }
inline Cd operator-(Cd a) { return {-a.re, -a.im}; }
inline Cd operator*(Cd a, Cd b) { return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re}; }
inline Cd operator*(Cd a, double s) { return {a.re * s, a.im * s}; }
inline Cd operator*(double s, Cd a) { return {a.re * s, a.im * s}; }
inline Cd conj(Cd a) { return {a.re, -a.im}; }
inline bool operator==(Cd a, Cd b) { return a.re == b.re && a.im == b.im; }
// Modulus formed directly, without scaling.
inline double cmod(Cd a) { return std::sqrt(a.re * a.re + a.im * a.im); }
inline double cabsq(Cd a) { return a.re * a.re + a.im * a.im; }

// Smith's scaled quotient: the larger part of the divisor divides the smaller.
inline Cd cdiv(Cd a, Cd b) {
    if (std::fabs(b.re) >= std::fabs(b.im)) {
        double r = b.im / b.re, d = b.re + b.im * r;
        return {(a.re + a.im * r) / d, (a.im - a.re * r) / d};
    }
    double r = b.re / b.im, d = b.im + b.re * r;
    return {(a.re * r + a.im) / d, (a.im * r - a.re) / d};
}
inline Cd operator/(Cd a, Cd b) { return cdiv(a, b); }
inline Cd operator/(Cd a, double s) { return {a.re / s, a.im / s}; }

inline Cd widen(Cf a) { return {a.re, a.im}; }
inline Cf narrow(Cd a) { return {static_cast<float>(a.re), static_cast<float>(a.im)}; }

// 1e-25 as the single-precision constant, widened.
constexpr double kTiny25f = static_cast<double>(1e-25f);
constexpr double kTiny25d = 1e-25;
// The single-precision 1e30 widened to double: the "infinite ratio" marker.
constexpr double kHuge30f = static_cast<double>(1e30f);
