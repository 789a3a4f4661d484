#pragma once
// Dense complex LU (Crout, implicit partial pivoting) of the conversion routines. Matrices are
// column-major with leading dimension 20, order 1 to 20.
#include "cnum.h"

enum : int { CLU_LD = 20, CLU_OK = 0, CLU_SINGULAR = 1, CLU_NEAR_SINGULAR = 15 };

// Factorises a in place and overwrites b with a^-1 b; status 1: singular, b untouched.
void CLUSLV(Cd* a, Cd* b, const int* n, int* status);
void CLUFAC(Cd* a, const int* n, const int* ld, int* pivots, int* status);
void CLUSUB(const Cd* lu, const int* n, const int* ld, const int* pivots, Cd* b);
