// The matrix library: double arrays, real or complex, and empty cell arrays.
#include <cstdlib>
#include <new>

#include "mxarray.h"

namespace {
// A double array with zeroed values; null when memory ran out.
mxArray* new_double(int m, int n, bool complex) {
    if (m < 0 || n < 0) return nullptr;
    auto* a = new (std::nothrow) MxArrayObj;
    if (!a) return nullptr;
    a->m = m;
    a->n = n;
    // Widened before multiplying, since 50000 x 50000 would overflow an int.
    const size_t count = static_cast<size_t>(m) * n;
    // At least one element is allocated, so an empty array still has non-null pointers: null pr
    // can then only mean memory ran out, and null pi a real array.
    a->pr = static_cast<double*>(std::calloc(count ? count : 1, sizeof(double)));
    if (complex) a->pi = static_cast<double*>(std::calloc(count ? count : 1, sizeof(double)));
    if (!a->pr || (complex && !a->pi)) {
        // Frees whichever part was obtained; the other is still null.
        mxDestroyArray(a);
        return nullptr;
    }
    return a;
}
}  // namespace

mxArray* mxCreateDoubleMatrix(int m, int n, mxComplexity complexity) {
    return new_double(m, n, complexity == mxCOMPLEX);
}

mxArray* mxCreateNumericArray(int ndim, const int* dims, mxClassID cls, mxComplexity complexity) {
    if (cls != mxDOUBLE_CLASS || ndim < 1 || !dims) return nullptr;
    long long rest = 1;
    // Dimensions {2, 3, 4} give 2 x 12; a single dimension leaves rest at 1, a column.
    for (int k = 1; k < ndim; ++k) rest *= dims[k];
    if (rest > 0x7fffffff) return nullptr;
    return new_double(dims[0], static_cast<int>(rest), complexity == mxCOMPLEX);
}

mxArray* mxCreateCellArray(int ndim, const int* dims) {
    if (ndim < 1 || !dims) return nullptr;
    auto* a = new (std::nothrow) MxArrayObj;
    if (!a) return nullptr;
    // pr and pi stay null, and engPutArray refuses the array by this class.
    a->cls = mxCELL_CLASS;
    a->m = dims[0];
    a->n = ndim > 1 ? dims[1] : 1;
    return a;
}

void mxSetName(mxArray* a, const char* name) {
    // A null name becomes empty, which engPutArray rejects.
    if (a) a->name = name ? name : "";
}

void mxDestroyArray(mxArray* a) {
    if (!a) return;
    std::free(a->pr);
    std::free(a->pi);
    delete a;
}

double* mxGetPr(const mxArray* a) { return a ? a->pr : nullptr; }
double* mxGetPi(const mxArray* a) { return a ? a->pi : nullptr; }
// Decided by the presence of pi, so an all-zero imaginary part still counts as complex.
int mxIsComplex(const mxArray* a) { return a && a->pi ? 1 : 0; }
int mxGetM(const mxArray* a) { return a ? a->m : 0; }
int mxGetN(const mxArray* a) { return a ? a->n : 0; }
