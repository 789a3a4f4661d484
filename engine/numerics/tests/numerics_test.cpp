/*
 * Checks the numerics routines with GoogleTest: FFT, complex matrices, the fixed-stride LU solver,
 * two-port conversions and elliptic functions. Expected values come from fixture text files read
 * through fx::blocks and fx::rows, from cases small enough to work out by hand, and, for CLUSLV,
 * from a second elimination written here and compared entry by entry without a tolerance. Two
 * storage layouts are in play: ComplexMatrix is filled row by row, while the CLU routines take
 * column-major arrays whose columns lie CLU_LD entries apart. Many routines overwrite their
 * arguments, so the tests copy the inputs before a call whenever they need them afterwards.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

#include "clu.h"
#include "cmatrix.h"
#include "ellip.h"
#include "fft.h"
#include "fixtures.h"
#include "twoport.h"

namespace {

// Adds no tolerance of its own, so a single differing entry makes the vectors unequal. Vectors of
// different length are unequal before any entry is read.
bool operator==(const std::vector<Cd>& a, const std::vector<Cd>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!(a[i] == b[i])) return false;
    return true;
}

// ---- FFT ----

TEST(Cfft2, MatchesNumpy) {
    for (const auto& b : fx::blocks("fft_cases.txt", "fft")) {
        const int n = std::atoi(b.head.c_str());
        // The block's head holds the length n; x is kept intact because each sign transforms its
        // own copy in place.
        auto x = b.c("x");
        for (int sign : {1, -1}) {
            auto d = x;
            CFFT2(d.data(), &n, &sign);
            // The twiddles are single precision: relative error of order 1e-7 of the data's size.
            auto ref = b.c(sign == 1 ? "F" : "I");
            // The allowed error follows the largest reference entry and grows with log2(2n), not
            // log2(n), so that n = 1 still gets a nonzero factor of 1. For n = 8 the factor is 4,
            // giving 8e-7 * scale.
            const double scale = fx::max_abs(ref);
            for (int k = 0; k < n; ++k)
                EXPECT_LE(cmod(d[k] - ref[k]), 2e-7 * scale * std::log2(2.0 * n)) << n << " " << k;
        }
    }
}

TEST(Cfft2, ForwardThenInverseGivesNTimes) {
    srand(3);
    for (int n : {1, 2, 16, 512, 4096}) {
        std::vector<Cd> x(n), d(n);
        for (auto& v : x) v = {rand() / double(RAND_MAX) - 0.5, rand() / double(RAND_MAX) - 0.5};
        d = x;
        int f = 1, i = -1;
        CFFT2(d.data(), &n, &f);
        CFFT2(d.data(), &n, &i);
        // Neither direction divides by n, so the round trip returns n times the input, and the
        // tolerance grows with n to match.
        for (int k = 0; k < n; ++k) EXPECT_LE(cmod(d[k] - x[k] * double(n)), 1e-6 * n) << n << " " << k;
    }
}

TEST(Cfft2, SmallCases) {
    int n = 1, f = 1, inv = -1;
    Cd one[1] = {{3, -2}};
    CFFT2(one, &n, &f);
    EXPECT_TRUE(one[0] == (Cd{3, -2}));
    n = 2;
    for (int s : {1, -1}) {
        // With n = 2 the only factors are +1 and -1, so both signs give the sum (1+3, 2+5) = (4,
        // 7) and the difference (-2, -3), with no rounding.
        Cd two[2] = {{1, 2}, {3, 5}};
        CFFT2(two, &n, &s);
        EXPECT_TRUE(two[0] == (Cd{4, 7}));
        EXPECT_TRUE(two[1] == (Cd{-2, -3}));
    }
    n = 8;
    std::vector<Cd> e(8);
    // One turn of exp(+2*pi*i*k/8). Sign 1 gathers it into bin 1 and sign -1 into bin 7, which is
    // -1 modulo 8; this pins down which sign has the negative exponent. The eight unit terms add
    // up to 8.
    for (int k = 0; k < 8; ++k) e[k] = {std::cos(2 * M_PI * k / 8), std::sin(2 * M_PI * k / 8)};
    auto fw = e, bw = e;
    CFFT2(fw.data(), &n, &f);
    CFFT2(bw.data(), &n, &inv);
    for (int k = 0; k < 8; ++k) {
        EXPECT_NEAR(k == 1 ? 8.0 : 0.0, fw[k].re, 1e-6);
        EXPECT_NEAR(k == 7 ? 8.0 : 0.0, bw[k].re, 1e-6);
        EXPECT_NEAR(0.0, fw[k].im, 1e-6);
    }
}

TEST(MaFftFilter, UnitSpectrumReturnsInput) {
    const int n = 16;
    std::vector<Cd> x(n), h(n, Cd{1, 0}), y(n);
    for (int k = 0; k < n; ++k) x[k] = {std::sin(k * 0.7), std::cos(k * 1.3)};
    // The filter overwrites x with its forward spectrum, so the input has to be saved first.
    auto x0 = x;
    ma_fft_filter(x.data(), h.data(), y.data(), n);
    // There is no factor of n here, unlike a bare pair of CFFT2 calls: the filter does the 1/n
    // scaling itself.
    for (int k = 0; k < n; ++k) EXPECT_LE(cmod(y[k] - x0[k]), 1e-6);
    auto xf = x0;
    int f = 1;
    CFFT2(xf.data(), &n, &f);
    for (int k = 0; k < n; ++k) EXPECT_TRUE(x[k] == xf[k]);
}

// ---- Complex matrices ----

ComplexMatrix* from_rows(const std::vector<Cd>& m, int n) {
    // Entry (i, j) is read from m[i * n + j], so m must hold at least n * n values. The caller
    // owns the result and releases it with ma_mat_free.
    ComplexMatrix* a = ma_mat_new(n, n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) a->crow(i)[j] = m[i * n + j];
    return a;
}

TEST(ComplexMatrix, InverseAndSolveMatchNumpy) {
    for (const auto& b : fx::blocks("lu_cases.txt", "lu")) {
        const int n = std::atoi(b.head.c_str());
        ComplexMatrix* a = from_rows(b.c("A"), n);
        ComplexMatrix* inv = ma_mat_inverse(a);
        std::vector<Cd> got;
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) got.push_back(inv->crow(i)[j]);  // column-major for near()
        EXPECT_TRUE(fx::near(b.c("V"), got.data(), n, n, 1e-11)) << n;
        // A is left as it was.
        EXPECT_TRUE(a->crow(0)[0] == b.c("A")[0]);

        // Solve for the first column of B through the factorisation.
        IndexVector* p = ma_ivec_new(n);
        // Replaces a with its factors, so the inverse and the check that A is unchanged must come
        // before this call.
        ma_lu_decompose(a, p);
        ComplexVector* rhs = ma_vec_new(n);
        auto B = b.c("B"), X = b.c("X");
        // The fixture stores B row by row, so stepping by n picks out its first column; X is read
        // the same way below.
        for (int i = 0; i < n; ++i) rhs->c()[i] = B[i * n];
        ComplexVector* x = ma_lu_solve(a, p, rhs);
        // The solution is a separate vector and the right-hand side keeps its values, so both have
        // to be freed.
        EXPECT_NE(x, rhs);
        for (int i = 0; i < n; ++i) EXPECT_LE(cmod(x->c()[i] - X[i * n]), 1e-11 * std::max(1.0, fx::max_abs(X))) << n;
        EXPECT_TRUE(rhs->c()[0] == B[0]);
        // The casts to the common base are needed because a braced list in a range-for must have a
        // single element type.
        for (MaVector* v : {static_cast<MaVector*>(p), static_cast<MaVector*>(rhs), static_cast<MaVector*>(x)})
            ma_vec_free(v);
        ma_mat_free(a);
        ma_mat_free(inv);
    }
}

TEST(ComplexMatrix, SolveWithEmptyPermutationReturnsACopy) {
    ComplexMatrix* lu = ma_mat_new(0, 0);
    IndexVector* p = ma_ivec_new(0);
    ComplexVector* b = ma_vec_new(0);
    ComplexVector* x = ma_lu_solve(lu, p, b);
    ASSERT_NE(nullptr, x);
    EXPECT_NE(b, x);  // the caller frees both
    ma_vec_free(x);
    ma_vec_free(b);
    ma_vec_free(p);
    ma_mat_free(lu);

    // A permutation of length zero acts as the identity even on a longer vector: the three entries
    // come back unchanged in a new vector.
    IndexVector* none = ma_ivec_new(0);
    ComplexVector* v = ma_vec_new(3);
    v->c()[1] = {2, 3};
    ComplexVector* w = ma_permute(none, v);
    EXPECT_NE(v, w);
    EXPECT_TRUE(w->c()[1] == (Cd{2, 3}));
    ma_vec_free(w);
    ma_vec_free(v);
    ma_vec_free(none);
}

TEST(ComplexMatrix, PivotingEdges) {
    // Rows exchanged by the scaled ratio.
    ComplexMatrix* a = from_rows({{1e-3, 0}, {1, 0}, {1, 0}, {1, 0}}, 2);
    // Each candidate is divided by the largest entry of its row: 1e-3 / 1 against 1 / 1. Row 1
    // wins, and p then lists the original, zero-based row numbers in their new order, {1, 0}.
    IndexVector* p = ma_ivec_new(2);
    ma_lu_decompose(a, p);
    EXPECT_EQ(1, p->i()[0]);
    EXPECT_EQ(0, p->i()[1]);
    ma_mat_free(a);
    // A first column of zeros: no pivot, and the second column goes on.
    a = from_rows({{0, 0}, {2, 0}, {0, 0}, {0, 0}, {3, 0}, {1, 0}, {0, 0}, {4, 0}, {5, 0}}, 3);
    IndexVector* p3 = ma_ivec_new(3);
    ma_lu_decompose(a, p3);
    EXPECT_EQ(0, p3->i()[0]);
    // The zero column must stay exactly zero; dividing it by its zero pivot would fill it with
    // NaN.
    EXPECT_TRUE(a->crow(0)[0] == (Cd{0, 0}) && a->crow(1)[0] == (Cd{0, 0}) && a->crow(2)[0] == (Cd{0, 0}));
    EXPECT_EQ(1, p3->i()[1]);  // scaled ratios 3/3 and 4/5: row 1 stays
    ma_mat_free(a);
    ma_vec_free(p);
    ma_vec_free(p3);
}

TEST(ComplexMatrix, ScalarAndStructureEdges) {
    Cd r;
    // A zero divisor does not give infinity: the result is what dividing by 1e-20 would give, so 2
    // becomes 2e20 and 4 becomes 4e20.
    ma_cdiv({2, 4}, {0, 0}, &r);
    EXPECT_TRUE(r == (Cd{2e20, 4e20}));
    ma_cdiv({1, 0}, {0, 2}, &r);
    EXPECT_TRUE(r == (Cd{0, -0.5}));

    // With no rows, the column count is still recorded, but there is no row table to index.
    ComplexMatrix* empty = ma_mat_new(0, 3);
    EXPECT_EQ(0, empty->rows);
    EXPECT_EQ(3, empty->cols);
    EXPECT_EQ(0, empty->count);
    EXPECT_EQ(nullptr, empty->row);
    ma_mat_free(empty);

    ComplexMatrix* m = from_rows({{1, 1}, {2, 2}, {3, 3}, {4, 4}}, 2);
    // Source and target are the same matrix, so the transpose must not read entries it has already
    // replaced. Entry (0, 1) takes the conjugate of the old (1, 0): (3, 3) becomes (3, -3).
    ma_mat_adjoint(m, m);
    EXPECT_TRUE(m->crow(0)[0] == (Cd{1, -1}));
    EXPECT_TRUE(m->crow(0)[1] == (Cd{3, -3}));
    EXPECT_TRUE(m->crow(1)[0] == (Cd{2, -2}));
    EXPECT_TRUE(m->crow(1)[1] == (Cd{4, -4}));

    ComplexMatrix* acc = from_rows({{1, 0}, {0, 0}, {0, 0}, {1, 0}}, 2);
    ComplexMatrix* id = ma_mat_identity(2);
    // The product is added to what acc already holds: entry (0, 0) is (1, 0) + (1, -1) = (2, -1).
    // A caller who wants the bare product has to start from zeros.
    ma_cmat_mul(id, m, acc);  // adds
    EXPECT_TRUE(acc->crow(0)[0] == (Cd{2, -1}));
    EXPECT_TRUE(acc->crow(0)[1] == (Cd{3, -3}));

    ComplexMatrix* diag = from_rows({{2, 0}, {0, 0}, {0, 0}, {4, 0}}, 2);
    ComplexMatrix* inv = ma_mat_inverse(diag);
    EXPECT_TRUE(inv->crow(0)[0] == (Cd{0.5, 0}));
    EXPECT_TRUE(inv->crow(1)[1] == (Cd{0.25, 0}));
    EXPECT_TRUE(inv->crow(0)[1] == (Cd{0, 0}));

    IndexVector* p = ma_ivec_new(3);
    p->i()[0] = 5;
    // Index 3 is one past the end of a vector of length 3, and the swap then leaves entry 0 alone.
    ma_ivec_swap(p, 0, 3);
    EXPECT_EQ(5, p->i()[0]);

    // Leading zeros of the right-hand side stay zero.
    ComplexMatrix* lu = from_rows({{2, 0}, {1, 0}, {0, 0}, {1, 0}, {3, 0}, {1, 0}, {1, 0}, {1, 0}, {4, 0}}, 3);
    IndexVector* pv = ma_ivec_new(3);
    // The diagonal has the largest scaled ratio in each column, so no rows move and b can go to
    // the substitution without being permuted.
    ma_lu_decompose(lu, pv);
    ComplexVector* b = ma_vec_new(3);
    b->c()[2] = {1, 0};
    ComplexVector* y = ma_vec_new(3);
    ma_forward_subst(lu, b, y, 1.0);
    EXPECT_TRUE(y->c()[0] == (Cd{0, 0}));
    EXPECT_TRUE(y->c()[1] == (Cd{0, 0}));

    // Filled with 9 so that the zero expected in words[4] must have been written by the call.
    int32_t words[5] = {9, 9, 9, 9, 9};
    ma_key_to_words("RE\xe9S", words);
    EXPECT_EQ('R', words[0]);
    // Characters are widened as signed values: 0xe9 is 233, and 233 - 256 = -23.
    EXPECT_EQ(-23, words[2]);
    EXPECT_EQ(0, words[4]);
    EXPECT_EQ(1, ma_ne(2, 3));
    EXPECT_EQ(0, ma_ne(3, 3));

    for (ComplexMatrix* x : {m, acc, id, diag, inv, lu}) ma_mat_free(x);
    for (MaVector* v :
         {static_cast<MaVector*>(p), static_cast<MaVector*>(pv), static_cast<MaVector*>(b), static_cast<MaVector*>(y)})
        ma_vec_free(v);
}

// ---- Conversion LU ----

TEST(Cluslv, MatchesNumpy) {
    for (const auto& b : fx::blocks("lu_cases.txt", "lu")) {
        const int n = std::atoi(b.head.c_str());
        auto a = fx::colmajor(b.c("A"), n), rhs = fx::colmajor(b.c("B"), n);
        // Starts at a value the test does not accept, so the solver has to write its verdict.
        int status = -1;
        CLUSLV(a.data(), rhs.data(), &n, &status);
        EXPECT_EQ(CLU_OK, status);
        // The solution replaces the right-hand sides in the same storage, hence the stride CLU_LD
        // in the comparison.
        EXPECT_TRUE(fx::near(b.c("X"), rhs.data(), n, CLU_LD, 1e-11)) << n;
    }
}

TEST(Cluslv, Verdicts) {
    const int ld = CLU_LD;
    // Takes the matrix row by row, solves it against an n by n block of ones and returns the
    // status. A singular verdict must also leave the right-hand sides as they were, which is
    // checked on every call.
    auto solve = [](std::vector<Cd> rows, int n, std::vector<Cd>* b_out = nullptr) {
        auto a = fx::colmajor(rows, n);
        auto b = fx::colmajor(std::vector<Cd>(n * n, Cd{1, 0}), n);
        auto b0 = b;
        int status = -1;
        CLUSLV(a.data(), b.data(), &n, &status);
        if (status == CLU_SINGULAR) { EXPECT_TRUE(b == b0); }
        if (b_out) *b_out = b;
        return status;
    };
    const Cd z{0, 0}, o{1, 0};
    EXPECT_EQ(CLU_SINGULAR, solve({z}, 1));
    // A tiny pivot in the last column does not count as near singular, and with n = 1 the only
    // column is the last.
    EXPECT_EQ(CLU_OK, solve({{1e-30, 0}}, 1));
    EXPECT_EQ(CLU_SINGULAR, solve({o, o, z, z}, 2));                 // zero row
    // The second row is twice the first, so no row is zero at the start; elimination leaves 2 -
    // 0.5 * 4 = 0 as the last pivot.
    EXPECT_EQ(CLU_SINGULAR, solve({o, {2, 0}, {2, 0}, {4, 0}}, 2));  // dependent rows
    EXPECT_EQ(CLU_SINGULAR, solve({o, {2, 0}, {3, 0}, {2, 0}, {4, 0}, {6, 0}, z, o, o}, 3));
    // The first column offers only 1e-16 as a pivot, below the 1e-15 limit. This verdict is a
    // warning: unlike the singular one, it still comes with a solution, as the next call checks.
    EXPECT_EQ(CLU_NEAR_SINGULAR, solve({{1e-16, 0}, o, z, o}, 2));
    std::vector<Cd> b;
    EXPECT_EQ(CLU_NEAR_SINGULAR, solve({{1e-16, 0}, o, z, o}, 2, &b));
    EXPECT_NEAR(0.0, b[0].re, 1e-12);  // x = (0, 1): A x = (1, 1)
    EXPECT_NEAR(1.0, b[1].re, 1e-12);

    // Equal scaled candidates: the lower row is the pivot.
    auto a = fx::colmajor({o, z, o, o}, 2);
    int pivots[CLU_LD], status, n = 2;
    CLUFAC(a.data(), &n, &ld, pivots, &status);
    // Pivots are counted from one, and each names the row exchanged at that step. The second entry
    // is 2 because the last row can only be exchanged with itself.
    EXPECT_EQ(2, pivots[0]);
    EXPECT_EQ(2, pivots[1]);

    // A singular matrix leaves B alone; an all-zero right-hand side gives zero.
    auto s = fx::colmajor({o, o, o, o}, 2), bs = fx::colmajor({{5, 0}, {6, 0}, {7, 0}, {8, 0}}, 2);
    auto bs0 = bs;
    CLUSLV(s.data(), bs.data(), &n, &status);
    EXPECT_EQ(CLU_SINGULAR, status);
    EXPECT_TRUE(bs == bs0);
    auto g = fx::colmajor({{2, 1}, o, o, {3, 0}}, 2), bz = fx::colmajor(std::vector<Cd>(4, z), 2);
    CLUSLV(g.data(), bz.data(), &n, &status);
    for (auto v : bz) EXPECT_TRUE(v == z);
}

// The plain form of the conversion LU: Crout's method column by column, one entry at a time,
// then each right-hand side alone.
int plain_lu_solve(std::vector<Cd>& a, std::vector<Cd>& b, int n) {
    // Works in place on the same column-major layout as CLUSLV: a ends up holding the factors and
    // b the solutions. Only the factoring is written out independently; the substitution goes
    // through CLUSUB.
    const int ld = CLU_LD;
    auto A = [&](int i, int j) -> Cd& { return a[i + j * ld]; };
    double scale[CLU_LD];
    int piv[CLU_LD], status = CLU_OK;
    for (int i = 0; i < n; ++i) {
        double big = 0;
        for (int j = 0; j < n; ++j) big = std::max(big, cmod(A(i, j)));
        // Must come before the reciprocal below, which would overflow or divide by zero for such a
        // row. Nothing has been changed yet, so a and b are returned intact.
        if (big <= 1e-38) return CLU_SINGULAR;
        scale[i] = 1 / big;
    }
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) {
            Cd s = A(i, j);
            // On or above the diagonal the sum stops at i, below it at j: for i = 2, j = 1 only k
            // = 0 contributes. The products are subtracted one at a time in rising k, since
            // another order would round differently and break the exact comparison.
            for (int k = 0; k < std::min(i, j); ++k) s = s - A(i, k) * A(k, j);
            A(i, j) = s;
        }
        double big = 0;
        // Using >= below lets a later row win a tie: equal ratios in rows 0 and 1 select row 1. A
        // column of zeros therefore selects the last row.
        int imax = j;
        for (int i = j; i < n; ++i)
            if (scale[i] * cmod(A(i, j)) >= big) big = scale[i] * cmod(A(i, j)), imax = i;
        // The whole row is exchanged, including the multipliers already stored to the left, so the
        // factors stay consistent with the final row order.
        for (int k = 0; k < n; ++k) std::swap(A(imax, k), A(j, k));
        // Row j's old scale follows it to its new place. scale[j] needs no update, because row j
        // is finished and is not a candidate again.
        scale[imax] = scale[j];
        piv[j] = imax + 1;
        // The last column has no entries below the diagonal to scale, so its pivot is neither
        // inverted nor compared with the limit.
        if (j < n - 1) {
            if (cmod(A(j, j)) <= 1e-15) status = CLU_NEAR_SINGULAR;
            // Multiplying by the reciprocal rounds differently from dividing each entry, so this
            // form has to be kept for the results to match to the bit.
            const Cd r = Cd{1, 0} / A(j, j);
            for (int i = j + 1; i < n; ++i) A(i, j) = A(i, j) * r;
        }
    }
    for (int c = 0; c < n; ++c) CLUSUB(a.data(), &n, &ld, piv, b.data() + c * ld);
    return status;
}

TEST(Cluslv, GivesTheBitsOfThePlainForm) {
    // Every order, and right-hand sides with leading zeros, whose products change nothing.
    std::mt19937 rng(3);
    std::normal_distribution<double> nd;
    for (int n = 1; n <= CLU_LD; ++n)
        for (int rep = 0; rep < 3; ++rep) {
            SCOPED_TRACE(n);
            std::vector<Cd> a(CLU_LD * CLU_LD), b(CLU_LD * CLU_LD);
            for (int j = 0; j < n; ++j)
                for (int i = 0; i < n; ++i) {
                    a[i + j * CLU_LD] = {nd(rng), nd(rng)};
                    // The number of leading zeros is rep + j % 3, from 0 to 4. For small n this
                    // can exceed the column length, which gives right-hand sides that are entirely
                    // zero.
                    b[i + j * CLU_LD] = i < rep + j % 3 ? Cd{0, 0} : Cd{nd(rng), nd(rng)};
                }
            std::vector<Cd> pa = a, pb = b;
            const int want = plain_lu_solve(pa, pb, n);
            int status = -1;
            CLUSLV(a.data(), b.data(), &n, &status);
            EXPECT_EQ(status, want);
            // Covers the full CLU_LD by CLU_LD storage and not just the n by n part, so a write
            // outside the active block also shows up as a difference.
            for (int k = 0; k < CLU_LD * CLU_LD; ++k) {
                ASSERT_TRUE(a[k] == pa[k]) << "factor entry " << k;
                ASSERT_TRUE(b[k] == pb[k]) << "solution entry " << k << ": " << b[k].re << " " << b[k].im << " want "
                                           << pb[k].re << " " << pb[k].im;
            }
        }
}

// ---- Two-port arithmetic ----

TEST(TwoPort, ScalarRoutines) {
    const Cd z34{3, 4};
    EXPECT_EQ(25.0, CABSQ(&z34));
    const Cf f34{3, 4};
    EXPECT_EQ(25.0, CABSQS(&f34));
    Cd r;
    // A magnitude of 1e-8 or less, or a NaN, gives the real value 1e8; the direction of the input
    // is dropped, as the case (0, -1e-8) shows.
    for (Cd v : {Cd{0, 0}, Cd{1e-8, 0}, Cd{0, -1e-8}, Cd{NAN, 0}}) {
        CRECIP(&v, &r);
        EXPECT_TRUE(r == (Cd{1e8, 0}));
    }
    const Cd two{2, 0};
    CRECIP(&two, &r);
    EXPECT_TRUE(r == (Cd{0.5, 0}));
    Cd a{1, 2}, b{3, -1}, c;
    CMULX(&a, &b, &c);
    Cd a2 = a;
    // Repeats the product with the output aliased to the first operand; writing the real part
    // before the imaginary part is computed would spoil it.
    CMULX(&a2, &b, &a2);
    EXPECT_TRUE(c == a2);
    CDIVX(&a, &b, &c);
    a2 = a;
    CDIVX(&a2, &b, &a2);
    EXPECT_TRUE(c == a2);
    // (1 + 2i) / (3 - i) = (1 + 2i)(3 + i) / 10 = (1 + 7i) / 10.
    EXPECT_NEAR(0.1, c.re, 1e-15);
    EXPECT_NEAR(0.7, c.im, 1e-15);

    Cd x[4] = {{1, 1}, {2, 0}, {0, 1}, {1, -1}}, y[4] = {{0, 1}, {1, 0}, {2, 0}, {1, 1}}, p[4];
    CMUL22(x, y, p);
    CMUL22(x, y, x);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(p[i] == x[i]);
    // Fixes the entry order as row by row: x[0]*y[0] + x[1]*y[2] = (-1 + i) + 4 = 3 + i. Reading
    // the arrays by columns would give -1 + 2i.
    EXPECT_TRUE(p[0] == (Cd{3, 1}));
}

TEST(TwoPort, ChainAndScattering) {
    // An ideal through connection has the identity as its chain matrix, whatever the reference
    // impedance, provided both ports share it.
    const Cd through[4] = {{0, 0}, {1, 0}, {1, 0}, {0, 0}};
    Cd t[4];
    const double z50 = 50, z75 = 75;
    SP2ABC(through, t, &z50, &z50);
    EXPECT_TRUE(t[0] == (Cd{1, 0}) && t[3] == (Cd{1, 0}));
    EXPECT_TRUE(t[1] == (Cd{0, 0}) && t[2] == (Cd{0, 0}));
    const Cd s[4] = {{0.2, -0.1}, {0.5, 0.3}, {0.6, -0.2}, {-0.1, 0.4}};
    // The second pass gives the ports different impedances, so the two conversions must treat each
    // port separately to undo one another.
    for (double zb : {z50, z75}) {
        Cd back[4];
        SP2ABC(s, t, &z50, &zb);
        ABC2SP(t, back, &z50, &zb);
        for (int i = 0; i < 4; ++i) EXPECT_LE(cmod(back[i] - s[i]), 1e-15);
        // In place.
        Cd in[4] = {s[0], s[1], s[2], s[3]};
        SP2ABC(in, in, &z50, &zb);
        ABC2SP(in, in, &z50, &zb);
        for (int i = 0; i < 4; ++i) EXPECT_LE(cmod(in[i] - s[i]), 1e-15);
    }
}

TEST(TwoPort, NoiseCorrelations) {
    Cd m[4];
    // From the checks below, with p the input: m[0] = p[3], m[1] = (p[0] - 1) / 2 - p[3] * (p[1] +
    // i*p[2]) up to the sign of the imaginary part, which is positive here, and m[3] = p[3] *
    // (p[1]^2 + p[2]^2). With p[0] = 1 and p[3] = 0 everything vanishes.
    const double quiet[4] = {1, 0.02, 0.01, 0};
    NCORM(quiet, m);
    for (auto v : m) EXPECT_TRUE(v == (Cd{0, 0}));
    const double f2[4] = {2, 0.02, 0.01, 0};
    NCORM(f2, m);
    EXPECT_TRUE(m[1] == (Cd{0.5, 0}) && m[2] == (Cd{0.5, 0}) && m[0] == (Cd{0, 0}));
    const double p[4] = {1.5, 0.02, -0.01, 20};
    NCORM(p, m);
    EXPECT_DOUBLE_EQ(20, m[0].re);
    EXPECT_DOUBLE_EQ(0.25 - 0.4, m[1].re);
    EXPECT_DOUBLE_EQ(-0.2, m[1].im);
    EXPECT_DOUBLE_EQ(-m[1].im, m[2].im);
    EXPECT_DOUBLE_EQ(20 * (0.0004 + 0.0001), m[3].re);

    double c[4];
    const double h = 1 / std::sqrt(2.0);
    // This matrix is unitary, so I - S S^H is zero: each diagonal term is 1 - (0.5 + 0.5), and the
    // cross terms cancel.
    const Cd lossless[4] = {{h, 0}, {0, h}, {0, h}, {h, 0}};
    NCSPAS(lossless, c);
    for (double v : c) EXPECT_NEAR(0.0, v, 1e-15);

    // The chain form of a series resistor R: C11 = Re(A conj B) = R, C12 = 0, C22 = 0.
    const Cd series[4] = {{1, 0}, {25, 0}, {0, 0}, {1, 0}};
    NCAPAS(series, c);
    EXPECT_DOUBLE_EQ(25, c[0]);
    EXPECT_DOUBLE_EQ(0, c[1]);
    EXPECT_DOUBLE_EQ(0, c[3]);

    // Chain-form correlation of the resistor moved to S form at 50 ohm equals I - S S^H.
    Cd ss[4];
    const double z50 = 50;
    // For 25 ohm in a 50 ohm system the reflection is 0.5 / 2.5 = 0.2 and the transmission 2 / 2.5
    // = 0.8, so both diagonal terms come to 1 - 0.04 - 0.64 = 0.32.
    ABC2SP(series, ss, &z50, &z50);
    double cs[4], cp[4];
    NCATOS(ss, c, cs, &z50);
    NCSPAS(ss, cp);
    EXPECT_NEAR(cp[0], cs[0], 1e-14);
    EXPECT_NEAR(cp[3], cs[3], 1e-14);
    EXPECT_NEAR(cp[1], cs[1], 1e-14);

    const double r = 50;
    float mag = 0, ang = 0;
    // Overwrites magnitude and angle with the real and imaginary parts of the admittance (1 - g) /
    // (1 + g) / r. Zero reflection gives 1 / 50 = 0.02; g = i gives -i / 50, which also shows that
    // the angle is in radians.
    GAMIMM(&r, &mag, &ang);
    EXPECT_FLOAT_EQ(0.02f, mag);
    EXPECT_FLOAT_EQ(0.0f, ang);
    mag = 1;
    ang = static_cast<float>(M_PI / 2);
    GAMIMM(&r, &mag, &ang);
    EXPECT_NEAR(0.0, mag, 1e-8);
    EXPECT_FLOAT_EQ(-0.02f, ang);
}

TEST(TwoPort, StabilityAndVswr) {
    // The finite value returned when the result is unbounded or a NaN comes in. It is compared
    // exactly, so a true infinity would fail.
    const double inf = 1.0000000150474662e30;
    for (const auto& row : fx::rows("scalar_cases.txt", "stabk")) {
        Cd s[4];
        for (int i = 0; i < 4; ++i) s[i] = {row[2 * i], row[2 * i + 1]};
        EXPECT_NEAR(row[8], STABK(s), 1e-12 * std::max(1.0, std::fabs(row[8])));
    }
    for (const auto& row : fx::rows("scalar_cases.txt", "vswr")) {
        Cd g{row[0], row[1]};
        EXPECT_NEAR(row[2], VSWRC(&g), 1e-12 * std::fabs(row[2]));
    }
    const Cd unilateral[4] = {{0.3, 0}, {0, 0}, {2, 1}, {0.1, 0}};
    EXPECT_EQ(inf, STABK(unilateral));
    const Cd through[4] = {{0, 0}, {1, 0}, {1, 0}, {0, 0}};
    // Here |det S| = 1, so K = (1 - 0 - 0 + 1) / (2 * 1) = 1. In the next case the determinant is
    // 0 and K = (1 - 0.25 - 0.25) / (2 * 0.25) = 1.
    EXPECT_DOUBLE_EQ(1.0, STABK(through));
    const Cd half[4] = {{0.5, 0}, {0.5, 0}, {0.5, 0}, {0.5, 0}};
    EXPECT_DOUBLE_EQ(1.0, STABK(half));
    const Cd nan[4] = {{0, 0}, {NAN, 0}, {1, 0}, {0, 0}};
    EXPECT_EQ(inf, STABK(nan));
    // The ratio is (1 + |g|) / (1 - |g|): 1.5 / 0.5 = 3 for |g| = 0.5. Above 1 it is not clamped,
    // so |g| = 2 gives 3 / -1 = -3; only |g| = 1 and NaN give the large value.
    const struct {
        Cd g;
        double v;
    } v[] = {{{0, 0}, 1}, {{0, 0.5}, 3}, {{-1, 0}, inf}, {{2, 0}, -3}, {{NAN, 0}, inf}};
    for (const auto& c : v) EXPECT_EQ(c.v, VSWRC(&c.g));
}

// ---- Elliptic functions ----

TEST(Elliptic, MatchScipy) {
    for (const auto& row : fx::rows("scalar_cases.txt", "ellipk")) {
        // Near k = 1 the integral grows without bound, so from 0.99999 on the tolerance is taken
        // relative to the reference value.
        const float k = static_cast<float>(row[0]);
        // The polynomial approximation is good to 3e-5; the logarithmic branch to its own order.
        const double tol = k < 0.99999f ? 3e-5 : 2e-4 * row[1];
        EXPECT_NEAR(row[1], ELLIPK(&k), tol) << k;
    }
    for (const auto& row : fx::rows("scalar_cases.txt", "jacsn")) {
        const float u = static_cast<float>(row[0]), k = static_cast<float>(row[1]);
        EXPECT_NEAR(row[2], JACSN(&u, &k), 2e-6) << u << " " << k;
    }
}

TEST(Elliptic, Edges) {
    const float zero = 0, k5 = 0.99999f;
    EXPECT_FLOAT_EQ(1.5707963f, ELLIPK(&zero));
    // The argument is the modulus k, not its square: ln(4 / sqrt(1 - k^2)) is about 6.796 here,
    // while treating it as k^2 would give about 7.14.
    EXPECT_NEAR(6.796, ELLIPK(&k5), 2e-3);
    const float one = 1;
    EXPECT_TRUE(std::isinf(ELLIPK(&one)));
    for (float u : {-1.5f, 0.3f, 2.0f}) {
        // At modulus 0 the function reduces to sin and at modulus 1 to tanh; the negative u also
        // covers the odd symmetry.
        EXPECT_FLOAT_EQ(std::sin(u), JACSN(&u, &zero));
        EXPECT_FLOAT_EQ(std::tanh(u), JACSN(&u, &one));
    }
    const float k = 0.7f;
    const float quarter = ELLIPK(&k);
    // The function reaches 1 at the quarter period, which holds only if ELLIPK and JACSN take the
    // modulus in the same convention.
    EXPECT_NEAR(1.0, JACSN(&quarter, &k), 1e-6);
    const float above = 1.5f, u = 0.5f;
    // A modulus above 1 must come back as infinity or NaN, not as a finite number that looks
    // valid.
    EXPECT_FALSE(std::isfinite(JACSN(&u, &above)));
}

}  // namespace
