// The utility and MAT-file libraries that the engine loads beside the engine and matrix
// libraries: nothing of theirs is called, so each only has to be there.
#include "plat/export.h"

BRV_C_API int mx_support_library() { return 1; }
