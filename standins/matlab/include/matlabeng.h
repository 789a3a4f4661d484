#pragma once
// The MATLAB engine and matrix libraries that the engine's user models bind by name: arrays of
// doubles (real or complex, m x n, column by column, named for the engine's workspace) and an
// engine session that evaluates text and moves arrays in and out of its workspace. GNU Octave
// stands behind the session, run as a program of its own; the program is the server that the
// registry's "Matlab.Application" class names.
#include "plat/export.h"

typedef struct MxArrayObj mxArray;
typedef struct EngineObj Engine;
typedef enum { mxREAL = 0, mxCOMPLEX = 1 } mxComplexity;
typedef enum { mxUNKNOWN_CLASS = 0, mxCELL_CLASS = 1, mxDOUBLE_CLASS = 6 } mxClassID;

// The matrix library (libmx).
BRV_C_API_NODISCARD mxArray* mxCreateDoubleMatrix(int m, int n, mxComplexity complexity);
// Double arrays of any dimensions are kept as m x (the product of the others).
BRV_C_API_NODISCARD mxArray* mxCreateNumericArray(int ndim, const int* dims, mxClassID cls, mxComplexity complexity);
// A cell array holds no values here; the engine refuses to put one.
BRV_C_API_NODISCARD mxArray* mxCreateCellArray(int ndim, const int* dims);
BRV_C_API void mxSetName(mxArray* a, const char* name);
BRV_C_API void mxDestroyArray(mxArray* a);
BRV_C_API double* mxGetPr(const mxArray* a);
BRV_C_API double* mxGetPi(const mxArray* a);  // null for a real array
BRV_C_API int mxIsComplex(const mxArray* a);
BRV_C_API int mxGetM(const mxArray* a);
BRV_C_API int mxGetN(const mxArray* a);

// The engine library (libeng). engOpen starts the server (the start command, when given, names
// the program instead); null when it cannot be started.
BRV_C_API_NODISCARD Engine* engOpen(const char* startcmd);
BRV_C_API int engClose(Engine* ep);  // 0 when the session ended cleanly
// Puts and evaluations wait in the engine and reach the session with the next request that needs
// an answer (a get, an evaluation whose output is wanted, the close), in one exchange: 0 when
// queued (or, with an output buffer, evaluated), whatever its outcome; 1 when the session is
// known to be gone.
BRV_C_API int engEvalString(Engine* ep, const char* text);
BRV_C_API_NODISCARD int engPutArray(Engine* ep, const mxArray* a);  // under its name (a plain identifier); 0 done
// A new array holding the workspace variable's values (the caller destroys it); null when the
// variable does not exist or is not numeric.
BRV_C_API_NODISCARD mxArray* engGetArray(Engine* ep, const char* name);
// Several variables at once, in one exchange with the session: out[k] as engGetArray(names[k])
// would give it. 1 when the session is gone or a name is none a variable can have (then every
// out[k] is null).
BRV_C_API_NODISCARD int engGetArrays(Engine* ep, int count, const char* const* names, mxArray** out);
// The engine's printed output of each later evaluation goes into buf (n characters, cut and
// terminated); a null buf stops it.
BRV_C_API int engOutputBuffer(Engine* ep, char* buf, int n);
