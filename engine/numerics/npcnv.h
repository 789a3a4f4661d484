#pragma once
// Conversions of single-precision n-port matrices between Z, Y and S with per-port reference
// values, and the small linear-algebra kit under them. Matrices are column-major: element
// (i, j), 1-based, at (i - 1) + (j - 1) * n. Arguments are passed by pointer.
#include <cstdint>

#include "cnum.h"

// The model library's error status.
struct ModelErrorRecord {
    int32_t status;  // 0 no error
    int32_t detail;
    char tag[11];      // ten characters
    char message[81];  // 80 characters, blank-padded
};
extern ModelErrorRecord model_error;

// Prints an 80-character message on the engine's standard output.
void ERRPRT(const char* message80);

void NPCNV1(const int* n, const float* r, Cf* z, Cf* s, Cf* w1, Cf* w2, Cf* w3);
void NPCNV2(const int* n, const float* r, Cf* s, Cf* y, Cf* w1, Cf* w2, Cf* w3);
void NPCNV3(const int* n, const float* r, Cf* y, Cf* s, Cf* w1, Cf* w2, Cf* w3);
void INVRTT(const int* ndim, const int* n, Cf* a, Cf* b);
void INVFAC(const int* ndim, const int* n, Cf* a, float* cond, int32_t* ipvt, Cf* work);
void INVSOL(const int* ndim, const int* n, Cf* a, Cf* b, const int32_t* ipvt);
void CMATMU(const int* n, const Cf* x, const Cf* y, Cf* z);

// The condition estimate of the last inversion.
float invrtt_condition();
