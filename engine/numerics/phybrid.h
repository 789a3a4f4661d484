#pragma once
// Partial-hybrid form (code 49 + K), the hybrid (H, code 5) and inverse-hybrid (G, code 6)
// two-port conversions, and the extended single-precision conversion driver.
// Single-precision matrices are column-major with the caller's leading dimension.
#include "cnum.h"

int PHTOA_2(const int* ld, Cf* a, const int* code);
int PHTOZ_N(const int* n, const int* ld, Cd* p, const int* code);
int PHTOS_N(const int* n, const int* ld, Cd* p, const Cd* z0, const int* code);
int CMINV(Cd* a, const int* m);

int YTOH_2(const int* ld, Cf* a);
int HTOY_2(const int* ld, Cf* a, int* code);
int HTOA_2(const int* ld, Cf* a);
int ATOH_2(const int* ld, Cf* a);
int YTOG_2(const int* ld, Cf* a);
int GTOY_2(const int* ld, Cf* a, int* code);
int GTOA_2(const int* ld, Cf* a);
int ATOG_2(const int* ld, Cf* a);

// kin, kout: 1..4 as the n-port codes, 5 H, 6 G, 49 + K partial hybrid, 100 and above S at 50 ohm
// (input only); negative: elements as (magnitude, angle in radians).
int PRMCNV(int* kin, int* kout, const int* n, const int* ld, Cf* a, const Cf* z0);
int RNRM50(const int* n, const int* ld, Cd* s, Cd* z0, int* kin, const int* target);
