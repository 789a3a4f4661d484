#pragma once
// In-place radix-2 complex FFT, unscaled. isign +1: X[k] = sum x[n] e^(-2 pi i k n / N);
// isign -1 the inverse sign. nn is a power of two.
#include "cnum.h"

void CFFT2(Cd* data, const int* nn, const int* isign);
