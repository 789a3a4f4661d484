#include "clu.h"

#include <utility>

namespace {
int g_pivots[CLU_LD];
double g_scale[CLU_LD];
}  // namespace

void CLUFAC(Cd* a, const int* nn, const int* ldp, int* pivots, int* status) {
    const int n = *nn, ld = *ldp;
    auto A = [&](int i, int j) -> Cd& { return a[i + j * ld]; };
    *status = CLU_OK;
    for (int i = 0; i < n; ++i) {
        double big = 0.0;
        for (int j = 0; j < n; ++j) {
            const double m = cmod(A(i, j));
            if (m > big) big = m;
        }
        if (big <= 1e-38) {
            *status = CLU_SINGULAR;
            return;
        }
        g_scale[i] = 1.0 / big;
    }
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < j; ++i) {
            Cd s = A(i, j);
            for (int k = 0; k < i; ++k) s = s - A(i, k) * A(k, j);
            A(i, j) = s;
        }
        double big = 0.0;
        int imax = j;
        for (int i = j; i < n; ++i) {
            Cd s = A(i, j);
            for (int k = 0; k < j; ++k) s = s - A(i, k) * A(k, j);
            A(i, j) = s;
            const double d = g_scale[i] * cmod(s);
            if (d >= big) {
                big = d;
                imax = i;
            }
        }
        if (imax != j) {
            for (int k = 0; k < n; ++k) std::swap(A(imax, k), A(j, k));
            g_scale[imax] = g_scale[j];
        }
        pivots[j] = imax + 1;  // the record keeps 1-based rows
        if (j < n - 1) {
            const double p = cmod(A(j, j));
            if (p <= 1e-38) {
                *status = CLU_SINGULAR;
                return;
            }
            if (p <= 1e-15) *status = CLU_NEAR_SINGULAR;
            const Cd r = Cd{1.0, 0.0} / A(j, j);
            for (int i = j + 1; i < n; ++i) A(i, j) = A(i, j) * r;
        }
    }
    if (cmod(A(n - 1, n - 1)) <= 1e-38) *status = CLU_SINGULAR;
}

void CLUSUB(const Cd* lu, const int* nn, const int* ldp, const int* pivots, Cd* b) {
    const int n = *nn, ld = *ldp;
    auto LU = [&](int i, int j) { return lu[i + j * ld]; };
    int k0 = -1;  // first nonzero of the permuted right-hand side
    for (int i = 0; i < n; ++i) {
        const int ip = pivots[i] - 1;
        Cd s = b[ip];
        b[ip] = b[i];
        if (k0 >= 0) {
            for (int k = k0; k < i; ++k) s = s - LU(i, k) * b[k];
        } else if (cmod(s) != 0.0) {
            k0 = i;
        }
        b[i] = s;
    }
    for (int i = n - 1; i >= 0; --i) {
        Cd s = b[i];
        for (int k = i + 1; k < n; ++k) s = s - LU(i, k) * b[k];
        b[i] = s / LU(i, i);
    }
}

void CLUSLV(Cd* a, Cd* b, const int* n, int* status) {
    const int ld = CLU_LD;
    CLUFAC(a, n, &ld, g_pivots, status);
    if (*status == CLU_SINGULAR) return;
    for (int j = 0; j < *n; ++j) CLUSUB(a, n, &ld, g_pivots, b + j * ld);
}
