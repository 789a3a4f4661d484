#pragma once
// Complex scalar and 2x2 two-port arithmetic. A 2x2 matrix is four complex doubles in the order
// 11, 12, 21, 22 (S11 S12 S21 S22, or A B C D). Arguments by pointer; outputs may share storage
// with inputs for CMULX, CDIVX, CRECIP, CDET22, CMUL22, SP2ABC and ABC2SP.
#include "cnum.h"

double CABSQ(const Cd* z);
double CABSQS(const Cf* z);
void CMULX(const Cd* a, const Cd* b, Cd* c);
void CDIVX(const Cd* a, const Cd* b, Cd* c);  // unguarded
void CRECIP(const Cd* z, Cd* r);              // |z| <= 1e-8 (or NaN) gives 1e8
inline Cd crecip(Cd z) { return cmod(z) > 1e-8 ? cdiv({1.0, 0.0}, z) : Cd{1e8, 0.0}; }  // CRECIP's value
void CDET22(const Cd* t, Cd* d);
void CMUL22(const Cd* x, const Cd* y, Cd* z);
void SP2ABC(const Cd* s, Cd* t, const double* z1, const double* z2);
void ABC2SP(const Cd* t, Cd* s, const double* z1, const double* z2);

// Noise parameters {Fmin (ratio), Gopt, Bopt, Rn}; packed correlation {C11, Re C12, Im C12, C22}.
void NCORM(const double* p, Cd* m);
void NCSPAS(const Cd* s, double* c);
void NCAPAS(const Cd* t, double* c);
void NCATOS(const Cd* s, const double* ca, double* cs, const double* r);
void GAMIMM(const double* r, float* m, float* a);

// Rollett's K from S11 S12 S21 S22 and the VSWR of a reflection; 1e30f widened for infinity.
double STABK(const Cd* s);
double VSWRC(const Cd* gamma);
