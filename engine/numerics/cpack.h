#pragma once
// A complex double held in one SSE2 register, for the inner loops of the network solution. The
// operations are those of cnum.h, term for term (a product's real part is re*re + -(im*im), which
// IEEE arithmetic makes equal to re*re - im*im), so results do not change; without SSE2 the
// type is Cd itself.
#include "cnum.h"

// A hot loop over these values built twice, for processors with AVX2 (whose three-operand forms
// of the same SSE2 operations save the register copies) and for the rest, chosen when the
// program loads.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define PK_HOT_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define PK_HOT_CLONES
#endif

#if defined(__SSE2__)
#include <emmintrin.h>

struct Pk {
    __m128d v;
};
inline Pk pk_load(const Cd& c) { return {_mm_loadu_pd(&c.re)}; }
inline void pk_store(Cd& c, Pk a) { _mm_storeu_pd(&c.re, a.v); }
inline Pk operator*(Pk a, Pk b) {
    const __m128d t1 = _mm_mul_pd(_mm_unpacklo_pd(a.v, a.v), b.v);                          // re b.re, re b.im
    const __m128d t2 = _mm_mul_pd(_mm_unpackhi_pd(a.v, a.v), _mm_shuffle_pd(b.v, b.v, 1));  // im b.im, im b.re
    return {_mm_add_pd(t1, _mm_xor_pd(t2, _mm_set_pd(0.0, -0.0)))};
}
inline Pk operator-(Pk a, Pk b) { return {_mm_sub_pd(a.v, b.v)}; }
inline Pk operator+(Pk a, Pk b) { return {_mm_add_pd(a.v, b.v)}; }
inline Pk operator*(Pk a, double s) { return {_mm_mul_pd(a.v, _mm_set1_pd(s))}; }
inline Pk operator-(Pk a) { return {_mm_xor_pd(a.v, _mm_set1_pd(-0.0))}; }
inline Pk pk_conj(Pk a) { return {_mm_xor_pd(a.v, _mm_set_pd(-0.0, 0.0))}; }
inline double pk_abs2(Pk a) {
    const __m128d s = _mm_mul_pd(a.v, a.v);
    return _mm_cvtsd_f64(_mm_add_sd(s, _mm_unpackhi_pd(s, s)));
}
inline bool pk_is_zero(Pk a) { return _mm_movemask_pd(_mm_cmpeq_pd(a.v, _mm_setzero_pd())) == 3; }
#else
using Pk = Cd;
inline Pk pk_load(const Cd& c) { return c; }
inline void pk_store(Cd& c, Pk a) { c = a; }
inline double pk_abs2(Pk a) { return cabsq(a); }
inline bool pk_is_zero(Pk a) { return a.re == 0 && a.im == 0; }
inline Pk pk_conj(Pk a) { return conj(a); }
#endif
