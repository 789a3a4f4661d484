#pragma once
// Complex matrices and vectors of the network solution. Rows are separate arrays reached through
// a row-pointer array; every record and row comes zero-filled from eng_calloc and goes back
// through ma_mat_free / ma_vec_free. Indices start at 0.
#include <cstdint>

#include "cnum.h"

struct ComplexMatrix {
    int32_t rows, cols;    // in use
    int32_t arows, acols;  // given at creation
    int32_t count;         // rows x cols at creation
    void* block;           // optional contiguous block owned by the record
    void** row;            // rows x (cols complex values, or doubles for a real matrix)
    Cd* crow(int i) const { return static_cast<Cd*>(row[i]); }
    double* rrow(int i) const { return static_cast<double*>(row[i]); }
};

// One header for the three vector kinds; data points at Cd, double or int32_t entries.
struct MaVector {
    int32_t length, alength;
    void* data;
};
struct ComplexVector : MaVector {
    Cd* c() const { return static_cast<Cd*>(data); }
};
struct RealVector : MaVector {
    double* r() const { return static_cast<double*>(data); }
};
struct IndexVector : MaVector {
    int32_t* i() const { return static_cast<int32_t*>(data); }
};

[[nodiscard]] ComplexMatrix* ma_mat_new(int rows, int cols);
void ma_mat_free(ComplexMatrix* m);
[[nodiscard]] ComplexVector* ma_vec_new(int n);
[[nodiscard]] RealVector* ma_rvec_new(int n);
[[nodiscard]] IndexVector* ma_ivec_new(int n);
void ma_vec_free(MaVector* v);
[[nodiscard]] ComplexMatrix* ma_mat_identity(int n);
[[nodiscard]] Cd* ma_mat_flatten(Cd* const* rows, int nrows, int ncols);
[[nodiscard]] Cd** ma_rows_from_flat(const Cd* block, int nrows, int ncols);
void ma_rows_free(Cd** rows, int nrows);

void ma_rvec_scale(const double* x, double s, double* y, int n);
void ma_cvec_scale(const Cd* x, Cd s, Cd* y, int n);
void ma_cmat_scale(const ComplexMatrix* a, Cd s, ComplexMatrix* b);
void ma_rvec_add(const double* a, const double* b, double* r, int n);
void ma_cvec_add(const Cd* a, const Cd* b, Cd* r, int n);
void ma_rvec_sub(const double* a, const double* b, double* r, int n);
void ma_cvec_sub(const Cd* a, const Cd* b, Cd* r, int n);
ComplexMatrix* ma_cmat_add(const ComplexMatrix* a, const ComplexMatrix* b, ComplexMatrix* r);
ComplexMatrix* ma_rmat_sub(const ComplexMatrix* a, const ComplexMatrix* b, ComplexMatrix* r);
ComplexMatrix* ma_cmat_sub(const ComplexMatrix* a, const ComplexMatrix* b, ComplexMatrix* r);
void ma_raxpy(double* y, const double* x, double a, int n);
void ma_caxpy(Cd* y, const Cd* x, Cd a, int n);
double ma_rdot(int n, const double* a, const double* b);
Cd ma_cdot(const Cd* a, const Cd* b, int n);
RealVector* ma_rmat_vec(const ComplexMatrix* a, const RealVector* x, RealVector* y);
ComplexVector* ma_cmat_vec(const ComplexMatrix* a, const ComplexVector* x, ComplexVector* y);
ComplexMatrix* ma_rmat_zero(ComplexMatrix* a);
ComplexMatrix* ma_cmat_zero(ComplexMatrix* a);
void ma_rvec_zero(double* data, int n);
void ma_cvec_zero(Cd* data, int n);
void ma_mat_copy(ComplexMatrix* dst, const ComplexMatrix* src);
void ma_set_column(ComplexMatrix* m, int j, const ComplexVector* v);
void ma_ivec_swap(IndexVector* p, int i, int j);
[[nodiscard]] ComplexVector* ma_permute(const IndexVector* p, const ComplexVector* v);

void ma_csub(Cd a, Cd b, Cd* r);
double ma_cabs(double re, double im);
void ma_cdiv(Cd a, Cd b, Cd* r);  // guarded: |b|^2 < 1e-38 multiplies by 1e20
void ma_conj(Cd z, Cd* r);
int ma_ne(int a, int b);

ComplexMatrix* ma_rmat_mul(const ComplexMatrix* a, const ComplexMatrix* b, ComplexMatrix* r);
ComplexMatrix* ma_cmat_mul(const ComplexMatrix* a, const ComplexMatrix* b, ComplexMatrix* r);
ComplexMatrix* ma_mat_adjoint(ComplexMatrix* a, ComplexMatrix* b);
void ma_mat_concat(const ComplexMatrix* a, const ComplexMatrix* b, ComplexMatrix* r);
ComplexMatrix* ma_lu_decompose(ComplexMatrix* a, IndexVector* p);
// The same with the row scales in the caller's room (rows values), for repeated solutions.
ComplexMatrix* ma_lu_decompose_scaled(ComplexMatrix* a, IndexVector* p, double* scale);
[[nodiscard]] ComplexVector* ma_lu_solve(const ComplexMatrix* lu, const IndexVector* p, const ComplexVector* b);
ComplexVector* ma_forward_subst(const ComplexMatrix* l, const ComplexVector* b, ComplexVector* y, double d);
ComplexVector* ma_back_subst(const ComplexMatrix* u, const ComplexVector* y, ComplexVector* x, double d);
[[nodiscard]] ComplexMatrix* ma_mat_inverse(const ComplexMatrix* a);

void ma_fft_filter(Cd* x, const Cd* h, Cd* y, int n);
void ma_key_to_words(const char* key, int32_t* words);
