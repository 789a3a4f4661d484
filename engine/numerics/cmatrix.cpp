#include "cmatrix.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "fft.h"
#include "numhost.h"
#include "twoport.h"

namespace {
// From this size on a matrix is one block rather than a block per row.
constexpr ptrdiff_t kOneBlockBytes = ptrdiff_t{1} << 20;

template <class V>
V* vec_new(int n, size_t elem) {
    auto* v = static_cast<V*>(eng_calloc(1, sizeof(V)));
    if (!v) return nullptr;
    v->length = n;
    v->alength = n;
    v->data = eng_calloc(n, static_cast<ptrdiff_t>(elem));
    return v;
}
}  // namespace

ComplexMatrix* ma_mat_new(int rows, int cols) {
    auto* m = static_cast<ComplexMatrix*>(eng_calloc(1, sizeof(ComplexMatrix)));
    if (!m) return nullptr;
    m->rows = m->arows = rows;
    m->cols = m->acols = cols;
    m->count = rows * cols;
    if (rows >= 1) {
        m->row = static_cast<void**>(eng_calloc(rows, sizeof(void*)));
        if (!m->row) return m;
        const ptrdiff_t entries = static_cast<ptrdiff_t>(rows) * (cols > 0 ? cols : 0);
        if (entries * static_cast<ptrdiff_t>(sizeof(Cd)) >= kOneBlockBytes) {
            // A large matrix takes one block, which the system hands out zeroed: the pages that no
            // entry reaches (most of a sparse network's nodal matrix) are never touched.
            m->block = eng_calloc(entries, sizeof(Cd));
            if (m->block)
                for (int i = 0; i < rows; ++i)
                    m->row[i] = static_cast<Cd*>(m->block) + static_cast<ptrdiff_t>(i) * cols;
        } else {
            for (int i = 0; i < rows; ++i) m->row[i] = eng_calloc(cols, sizeof(Cd));
        }
    }
    return m;
}

void ma_mat_free(ComplexMatrix* m) {
    if (!m) return;
    if (m->row) {
        if (!m->block)
            for (int i = 0; i < m->arows; ++i) std::free(m->row[i]);
        std::free(m->row);
    }
    std::free(m->block);
    std::free(m);
}

ComplexVector* ma_vec_new(int n) { return vec_new<ComplexVector>(n, sizeof(Cd)); }
RealVector* ma_rvec_new(int n) { return vec_new<RealVector>(n, sizeof(double)); }
IndexVector* ma_ivec_new(int n) { return vec_new<IndexVector>(n, sizeof(int32_t)); }

void ma_vec_free(MaVector* v) {
    if (!v) return;
    std::free(v->data);
    std::free(v);
}

ComplexMatrix* ma_mat_identity(int n) {
    ComplexMatrix* m = ma_mat_new(n, n);
    for (int i = 0; i < n; ++i) m->crow(i)[i] = {1.0, 0.0};
    return m;
}

Cd* ma_mat_flatten(Cd* const* rows, int nrows, int ncols) {
    auto* block = static_cast<Cd*>(eng_calloc(static_cast<ptrdiff_t>(nrows) * ncols, sizeof(Cd)));
    if (!block) return nullptr;
    for (int i = 0; i < nrows; ++i)
        std::memcpy(block + static_cast<ptrdiff_t>(i) * ncols, rows[i], sizeof(Cd) * static_cast<size_t>(ncols));
    return block;
}

Cd** ma_rows_from_flat(const Cd* block, int nrows, int ncols) {
    auto** rows = static_cast<Cd**>(eng_calloc(nrows, sizeof(Cd*)));
    if (!rows) return nullptr;
    for (int i = 0; i < nrows; ++i) {
        rows[i] = static_cast<Cd*>(eng_calloc(ncols, sizeof(Cd)));
        if (rows[i])
            std::memcpy(rows[i], block + static_cast<ptrdiff_t>(i) * ncols, sizeof(Cd) * static_cast<size_t>(ncols));
    }
    return rows;
}

void ma_rows_free(Cd** rows, int nrows) {
    if (!rows) return;
    for (int i = 0; i < nrows; ++i) std::free(rows[i]);
    std::free(rows);
}

void ma_rvec_scale(const double* x, double s, double* y, int n) {
    for (int k = 0; k < n; ++k) y[k] = s * x[k];
}
void ma_cvec_scale(const Cd* x, Cd s, Cd* y, int n) {
    for (int k = 0; k < n; ++k) y[k] = s * x[k];
}
void ma_cmat_scale(const ComplexMatrix* a, Cd s, ComplexMatrix* b) {
    for (int i = 0; i < a->rows; ++i) ma_cvec_scale(a->crow(i), s, b->crow(i), a->cols);
}
void ma_rvec_add(const double* a, const double* b, double* r, int n) {
    for (int k = 0; k < n; ++k) r[k] = a[k] + b[k];
}
void ma_cvec_add(const Cd* a, const Cd* b, Cd* r, int n) {
    for (int k = 0; k < n; ++k) r[k] = a[k] + b[k];
}
void ma_rvec_sub(const double* a, const double* b, double* r, int n) {
    for (int k = 0; k < n; ++k) r[k] = a[k] - b[k];
}
void ma_cvec_sub(const Cd* a, const Cd* b, Cd* r, int n) {
    for (int k = 0; k < n; ++k) r[k] = a[k] - b[k];
}
ComplexMatrix* ma_cmat_add(const ComplexMatrix* a, const ComplexMatrix* b, ComplexMatrix* r) {
    for (int i = 0; i < a->rows; ++i) ma_cvec_add(a->crow(i), b->crow(i), r->crow(i), a->cols);
    return r;
}
ComplexMatrix* ma_rmat_sub(const ComplexMatrix* a, const ComplexMatrix* b, ComplexMatrix* r) {
    for (int i = 0; i < a->rows; ++i) ma_rvec_sub(a->rrow(i), b->rrow(i), r->rrow(i), a->cols);
    return r;
}
ComplexMatrix* ma_cmat_sub(const ComplexMatrix* a, const ComplexMatrix* b, ComplexMatrix* r) {
    for (int i = 0; i < a->rows; ++i) ma_cvec_sub(a->crow(i), b->crow(i), r->crow(i), a->cols);
    return r;
}
void ma_raxpy(double* y, const double* x, double a, int n) {
    for (int k = 0; k < n; ++k) y[k] += a * x[k];
}
void ma_caxpy(Cd* y, const Cd* x, Cd a, int n) {
    for (int k = 0; k < n; ++k) y[k] = y[k] + a * x[k];
}
double ma_rdot(int n, const double* a, const double* b) {
    double s = 0.0;
    for (int k = 0; k < n; ++k) s += a[k] * b[k];
    return s;
}
Cd ma_cdot(const Cd* a, const Cd* b, int n) {
    Cd s{0.0, 0.0};
    for (int k = 0; k < n; ++k) s = s + a[k] * b[k];
    return s;
}
RealVector* ma_rmat_vec(const ComplexMatrix* a, const RealVector* x, RealVector* y) {
    for (int i = 0; i < a->rows; ++i) y->r()[i] = ma_rdot(a->cols, x->r(), a->rrow(i));
    return y;
}
ComplexVector* ma_cmat_vec(const ComplexMatrix* a, const ComplexVector* x, ComplexVector* y) {
    for (int i = 0; i < a->rows; ++i) y->c()[i] = ma_cdot(x->c(), a->crow(i), a->cols);
    return y;
}
ComplexMatrix* ma_rmat_zero(ComplexMatrix* a) {
    for (int i = 0; i < a->rows; ++i) ma_rvec_zero(a->rrow(i), a->cols);
    return a;
}
ComplexMatrix* ma_cmat_zero(ComplexMatrix* a) {
    for (int i = 0; i < a->rows; ++i) ma_cvec_zero(a->crow(i), a->cols);
    return a;
}
void ma_rvec_zero(double* data, int n) {
    for (int k = 0; k < n; ++k) data[k] = 0.0;
}
void ma_cvec_zero(Cd* data, int n) {
    for (int k = 0; k < n; ++k) data[k] = {0.0, 0.0};
}
void ma_mat_copy(ComplexMatrix* dst, const ComplexMatrix* src) {
    const int rows = std::min(dst->rows, src->rows), cols = std::min(dst->cols, src->cols);
    for (int i = 0; i < rows; ++i) std::memcpy(dst->row[i], src->row[i], sizeof(Cd) * static_cast<size_t>(cols));
}
void ma_set_column(ComplexMatrix* m, int j, const ComplexVector* v) {
    const int n = std::min(m->rows, v->length);
    for (int i = 0; i < n; ++i) m->crow(i)[j] = v->c()[i];
}
void ma_ivec_swap(IndexVector* p, int i, int j) {
    if (i < 0 || j < 0 || i >= p->length || j >= p->length) return;
    std::swap(p->i()[i], p->i()[j]);
}

ComplexVector* ma_permute(const IndexVector* p, const ComplexVector* v) {
    ComplexVector* w = ma_vec_new(v->length);
    if (!w || !w->data) return w;
    // Without a permutation the result is still a new vector: callers free what they get.
    if (p->length == 0) {
        std::memcpy(w->data, v->data, sizeof(Cd) * static_cast<size_t>(v->length));
        return w;
    }
    for (int i = 0; i < p->length && i < v->length; ++i) w->c()[i] = v->c()[p->i()[i]];
    return w;
}

void ma_csub(Cd a, Cd b, Cd* r) { *r = a - b; }
double ma_cabs(double re, double im) { return std::sqrt(re * re + im * im); }
void ma_cdiv(Cd a, Cd b, Cd* r) {
    double m = CABSQ(&b);
    if (std::fabs(m) < 1e-38) {
        *r = {a.re * 1e20, a.im * 1e20};
        return;
    }
    *r = {(a.re * b.re + a.im * b.im) / m, (a.im * b.re - a.re * b.im) / m};
}
void ma_conj(Cd z, Cd* r) { *r = {z.re, z.im * -1.0}; }
int ma_ne(int a, int b) { return a != b ? 1 : 0; }

ComplexMatrix* ma_rmat_mul(const ComplexMatrix* a, const ComplexMatrix* b, ComplexMatrix* r) {
    for (int i = 0; i < a->rows; ++i)
        for (int k = 0; k < a->cols; ++k) {
            const double aik = a->rrow(i)[k];
            if (aik != 0.0) ma_raxpy(r->rrow(i), b->rrow(k), aik, b->cols);
        }
    return r;
}
ComplexMatrix* ma_cmat_mul(const ComplexMatrix* a, const ComplexMatrix* b, ComplexMatrix* r) {
    for (int i = 0; i < a->rows; ++i)
        for (int k = 0; k < a->cols; ++k) {
            const Cd aik = a->crow(i)[k];
            if (aik.re != 0.0 || aik.im != 0.0) ma_caxpy(r->crow(i), b->crow(k), aik, b->cols);
        }
    return r;
}

ComplexMatrix* ma_mat_adjoint(ComplexMatrix* a, ComplexMatrix* b) {
    if (a == b) {
        for (int i = 0; i < a->rows; ++i) {
            a->crow(i)[i] = conj(a->crow(i)[i]);
            for (int j = i + 1; j < a->cols; ++j) {
                Cd upper = a->crow(i)[j];
                a->crow(i)[j] = conj(a->crow(j)[i]);
                a->crow(j)[i] = conj(upper);
            }
        }
        return a;
    }
    for (int i = 0; i < a->rows; ++i)
        for (int j = 0; j < a->cols; ++j) b->crow(j)[i] = conj(a->crow(i)[j]);
    return b;
}

void ma_mat_concat(const ComplexMatrix* a, const ComplexMatrix* b, ComplexMatrix* r) {
    if (r->rows == a->rows) {
        for (int i = 0; i < a->rows; ++i) {
            std::memcpy(r->crow(i), a->crow(i), sizeof(Cd) * static_cast<size_t>(a->cols));
            std::memcpy(r->crow(i) + a->cols, b->crow(i), sizeof(Cd) * static_cast<size_t>(b->cols));
        }
        return;
    }
    for (int i = 0; i < a->rows; ++i) std::memcpy(r->crow(i), a->crow(i), sizeof(Cd) * static_cast<size_t>(r->cols));
    for (int i = 0; i < b->rows; ++i)
        std::memcpy(r->crow(a->rows + i), b->crow(i), sizeof(Cd) * static_cast<size_t>(r->cols));
}

ComplexMatrix* ma_lu_decompose(ComplexMatrix* a, IndexVector* p) {
    RealVector* s = ma_rvec_new(a->rows);
    ma_lu_decompose_scaled(a, p, s->r());
    ma_vec_free(s);
    return a;
}

ComplexMatrix* ma_lu_decompose_scaled(ComplexMatrix* a, IndexVector* p, double* scale) {
    const int nr = a->rows, nc = a->cols;
    for (int i = 0; i < nr; ++i) p->i()[i] = i;
    for (int i = 0; i < nr; ++i) {
        double big = 0.0;
        for (int j = 0; j < nc; ++j) big = std::max(big, ma_cabs(a->crow(i)[j].re, a->crow(i)[j].im));
        scale[i] = big;
    }
    const int steps = std::min(nr, nc) - 1;
    for (int k = 0; k < steps; ++k) {
        double best = 0.0;
        int q = -1;
        for (int i = k; i < nr; ++i) {
            if (!(scale[i] > 0.0)) continue;
            const double ratio = ma_cabs(a->crow(i)[k].re, a->crow(i)[k].im) / scale[i];
            if (ratio > best) {
                best = ratio;
                q = i;
            }
        }
        if (q < 0) continue;
        if (q != k) {
            ma_ivec_swap(p, q, k);
            for (int j = 0; j < nc; ++j) std::swap(a->crow(q)[j], a->crow(k)[j]);
        }
        for (int i = k + 1; i < nr; ++i) {
            Cd m;
            ma_cdiv(a->crow(i)[k], a->crow(k)[k], &m);
            a->crow(i)[k] = m;
            ma_caxpy(a->crow(i) + k + 1, a->crow(k) + k + 1, -m, nc - k - 1);
        }
    }
    return a;
}

ComplexVector* ma_forward_subst(const ComplexMatrix* l, const ComplexVector* b, ComplexVector* y, double d) {
    const int n = std::min(l->rows, l->cols);
    const Cd* bb = b->c();
    Cd* yy = y->c();
    int i0 = 0;
    while (i0 < n && bb[i0].re == 0.0 && bb[i0].im == 0.0) yy[i0++] = {0.0, 0.0};
    for (int i = i0; i < n; ++i) {
        Cd t = bb[i];
        for (int j = i0; j < i; ++j) t = t - l->crow(i)[j] * yy[j];
        if (d != 0.0)
            yy[i] = {t.re / d, t.im / d};
        else
            ma_cdiv(t, l->crow(i)[i], &yy[i]);
    }
    return y;
}

ComplexVector* ma_back_subst(const ComplexMatrix* u, const ComplexVector* y, ComplexVector* x, double d) {
    const int n = std::min(u->rows, u->cols);
    const Cd* yy = y->c();
    Cd* xx = x->c();
    int k = n - 1;
    while (k >= 0 && yy[k].re == 0.0 && yy[k].im == 0.0) xx[k--] = {0.0, 0.0};
    for (int i = k; i >= 0; --i) {
        Cd t = yy[i];
        for (int j = i + 1; j <= k; ++j) t = t - u->crow(i)[j] * xx[j];
        if (d != 0.0)
            xx[i] = {t.re / d, t.im / d};
        else
            ma_cdiv(t, u->crow(i)[i], &xx[i]);
    }
    return x;
}

ComplexVector* ma_lu_solve(const ComplexMatrix* lu, const IndexVector* p, const ComplexVector* b) {
    ComplexVector* w = ma_permute(p, b);
    ma_forward_subst(lu, w, w, 1.0);
    ma_back_subst(lu, w, w, 0.0);
    return w;
}

ComplexMatrix* ma_mat_inverse(const ComplexMatrix* a) {
    const int n = a->rows;
    ComplexMatrix* r = ma_mat_new(n, n);
    ComplexMatrix* w = ma_mat_new(n, n);
    ma_mat_copy(w, a);
    ComplexVector* e = ma_vec_new(n);
    IndexVector* p = ma_ivec_new(n);
    ma_lu_decompose(w, p);
    for (int j = 0; j < n; ++j) {
        ma_cvec_zero(e->c(), n);
        e->c()[j] = {1.0, 0.0};
        ComplexVector* x = ma_lu_solve(w, p, e);
        ma_set_column(r, j, x);
        ma_vec_free(x);
    }
    ma_mat_free(w);
    ma_vec_free(e);
    ma_vec_free(p);
    return r;
}

void ma_fft_filter(Cd* x, const Cd* h, Cd* y, int n) {
    int forward = 1, inverse = -1;
    CFFT2(x, &n, &forward);
    for (int k = 0; k < n; ++k) CMULX(&x[k], &h[k], &y[k]);
    CFFT2(y, &n, &inverse);
    const double scale = 1.0 / n;
    for (int k = 0; k < n; ++k) y[k] = {y[k].re * scale, y[k].im * scale};
}

void ma_key_to_words(const char* key, int32_t* words) {
    for (int i = 0; i < 4; ++i) words[i] = static_cast<signed char>(key[i]);
    words[4] = 0;
}
