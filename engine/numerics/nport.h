#pragma once
// In-place conversion of an n-port between ABCD, Y, S (power waves against one complex reference
// per port) and Z. Matrices are column-major with leading dimension ld (20 in this system), at
// most 20 ports. Codes differ from the front end's kinds.
#include <cstdint>

#include "cnum.h"

enum : int {
    NPC_ABCD = 1,
    NPC_Y = 2,
    NPC_S = 3,
    NPC_Z = 4,
    NPC_H = 5,         // extended driver only
    NPC_G = 6,         // extended driver only
    NPC_PARTIAL = 49,  // 49 + K: partial-hybrid form with K current-driven ports
    NPC_MAX_PORTS = 20,
};

// The codes of the conversion failures (nportcodes.def).
enum NportCode : int {
#define NPORT_CODE(number, name, what) name = number,
#include "nportcodes.def"
#undef NPORT_CODE
};

// Last conversion failure: its code and a flag (1, or 407/408 for two of the chain conversions).
struct NportErrorRecord {
    int32_t code;
    int32_t flag;
};
extern NportErrorRecord NportError;
void nport_error_clear();
void nport_error_record(int code, int flag = 1);

// from -> to in place; *to comes back as 50 or more when the result is in that form instead.
int NportConvert(const int* from, int* to, const int* n, const int* ld, Cd* a, const Cd* z0);

int YZINV(const int* n, const int* ld, Cd* a);
int YTOS_N(int* n, const int* ld, Cd* a, const Cd* z0);
int ZTOS_N(const int* n, const int* ld, Cd* a, const Cd* z0);
int STOY_N(const int* n, const int* ld, Cd* a, const Cd* z0, int* code);
int STOZ_N(const int* n, const int* ld, Cd* a, const Cd* z0);
int YTOA_2(const int* ld, Cd* a);
int ZTOA_2(const int* ld, Cd* a);
int ATOZ_2(const int* ld, Cd* a);
int ATOY_2(const int* ld, Cd* a, int* code);
int ATOS_2(const int* ld, Cd* a, const Cd* z0);
int STOA_2(const int* ld, Cd* a, const Cd* z0);
int CMCOPY(const int* ldsrc, const int* lddst, const int* n, const Cd* src, Cd* dst);
int CPRDIF(Cd* r, const Cd* a, const Cd* b, const Cd* c, const Cd* d);
int PWNRMS(const Cd* z0, Cd* zc, double* sq, double* inv, const int* n, int* fail);
int PWNRMU(const Cd* z0, Cd* zc, double* sq, double* inv, const int* n, int* fail);

// Inverse of a 3x3 block by cofactors of the first column; returns the determinant.
Cd nport_inverse3(const Cd m[3][3], Cd inv[3][3]);
