/*
 * Checks the converters between network parameter forms: partial hybrid, chain, hybrid, impedance
 * and scattering, then the PRMCNV driver and the 50 ohm renormaliser. A case loads a matrix, runs
 * converters that overwrite it in place, and compares the entries or the code left in the shared
 * NportError record with hand-worked values. That record outlives a call, which is why
 * nport_error_clear stands before many of the checks. Matrices are stored by column, while the
 * expected lists are written by row.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "fixtures.h"
#include "nport.h"
#include "phybrid.h"

namespace {

// Leading dimension of the N-port arrays: entry (i, j) sits at i + j * kLd, so the second entry of
// the first row is at index 20. CMINV takes no such argument, so the arrays given to it need this
// spacing too.
constexpr int kLd = 20;

// Inverse-hybrid two-port with g22 = 0 and the marker, as the converters write it.
void g_form(Cf* a, Cd g11, Cd g12, Cd g21, Cf marker = {1, 1}) {
    // Column order with a leading dimension of 2, hence g12 in a[2] and g21 in a[1]. The marker
    // occupies the slot of g22, which the form takes as zero.
    a[0] = narrow(g11);
    a[2] = narrow(g12);
    a[1] = narrow(g21);
    a[3] = marker;
}

// With g11 = 2, g12 = 0.5, g21 = -0.5 and g22 = 0, the chain entries are A = 1/g21 = -2, B =
// g22/g21 = 0, C = g11/g21 = -4 and D = -g12 = -0.5.
TEST(PartialHybrid, ToChainAndImpedance) {
    Cf a[4];
    int ld = 2, code = 50;
    g_form(a, {2, 0}, {0.5, 0}, {-0.5, 0});
    nport_error_clear();
    PHTOA_2(&ld, a, &code);
    EXPECT_EQ(0, NportError.flag);
    EXPECT_FLOAT_EQ(-2, a[0].re);    // A
    EXPECT_FLOAT_EQ(0, a[2].re);     // B
    EXPECT_FLOAT_EQ(-4, a[1].re);    // C
    EXPECT_FLOAT_EQ(-0.5, a[3].re);  // D

    auto p = fx::colmajor({{2, 0}, {0.5, 0}, {-0.5, 0}, {1, 1}}, 2);
    int n = 2;
    PHTOZ_N(&n, &kLd, p.data(), &code);
    // Z11 = 1/g11 = 0.5, Z12 = -g12/g11 = -0.25, Z21 = g21/g11 = -0.25 and Z22 = -g12 g21/g11 =
    // 0.125.
    EXPECT_TRUE(fx::near({{0.5, 0}, {-0.25, 0}, {-0.25, 0}, {0.125, 0}}, p.data(), 2, kLd, 1e-15));

    // One port, all current-driven: Z = 0 and S = -1.
    n = 1;
    Cd one[kLd * kLd] = {{1, 1}};
    PHTOZ_N(&n, &kLd, one, &code);
    EXPECT_TRUE(one[0] == (Cd{0, 0}));
    Cd one_s[kLd * kLd] = {{1, 1}};
    const Cd r{50, 0};
    PHTOS_N(&n, &kLd, one_s, &r, &code);
    EXPECT_TRUE(one_s[0] == (Cd{-1, 0}));
}

TEST(PartialHybrid, ChainRefusals) {
    // An error of 0 means the conversion must go through. The marker is judged after truncation to
    // integers, so (1.9, 1.2) passes as (1, 1) while 0.9 becomes 0 and is refused.
    const struct {
        const char* what;
        int code;
        Cf marker;
        Cd g12, g21;
        int error;
    } cases[] = {
        {"truncated marker reads as (1, 1)", 50, {1.9f, 1.2f}, {0.5, 0}, {-0.5, 0}, 0},
        {"no marker", 50, {0.9f, 1.0f}, {0.5, 0}, {-0.5, 0}, 20118},
        {"code 51", 51, {1, 1}, {0.5, 0}, {-0.5, 0}, 20118},
        // D = -g12 may be 0; g21 = 1/A is the divisor and must not vanish.
        {"g12 zero", 50, {1, 1}, {0, 0}, {-0.5, 0}, 0},
        {"g21 zero", 50, {1, 1}, {0.5, 0}, {0, 0}, 20118},
    };
    for (const auto& c : cases) {
        Cf a[4];
        g_form(a, {2, 0}, c.g12, c.g21, c.marker);
        // The conversion works in place, so a copy is needed to show that a refusal left the real
        // parts as they were.
        Cf before[4] = {a[0], a[1], a[2], a[3]};
        int ld = 2;
        nport_error_clear();
        PHTOA_2(&ld, a, &c.code);
        EXPECT_EQ(c.error, NportError.code) << c.what;
        for (int k = 0; k < 4; ++k) EXPECT_TRUE(std::isfinite(a[k].re) && std::isfinite(a[k].im)) << c.what;
        if (c.error) {
            for (int k = 0; k < 4; ++k) EXPECT_EQ(before[k].re, a[k].re) << c.what;
        }
    }
}

// A three-port with its last port current-driven: S from the partial-hybrid form equals
// S of its impedance matrix.
TEST(PartialHybrid, ScatteringAgreesWithImpedance) {
    const std::vector<Cd> p3{{0.02, 0.01}, {-0.01, 0},  {0.3, 0.1},  {-0.01, 0.002}, {0.03, 0},
                             {-0.2, 0},    {0.4, -0.1}, {0.1, 0.05}, {3, 0}};
    const std::vector<Cd> z0{{50, 0}, {30, 10}, {75, -20}};
    for (int n : {2, 3}) {
        std::vector<Cd> m = p3;
        // The two-port is written out with its marker already in the last place; the three-port
        // list holds (3, 0) there and gets its marker below.
        if (n == 2) m = {{0.02, 0.01}, {0.5, 0.1}, {-0.7, 0.2}, {1, 1}};
        auto zf = fx::colmajor(m, n), sf = zf;
        if (n == 3) zf[2 + 2 * kLd] = sf[2 + 2 * kLd] = {1, 1};  // pair (1, 1): no permutation
        const int code = 50;
        nport_error_clear();
        PHTOZ_N(&n, &kLd, zf.data(), &code);
        PHTOS_N(&n, &kLd, sf.data(), z0.data(), &code);
        ASSERT_EQ(0, NportError.flag);
        // zf goes from partial hybrid to Z and then to S, while sf takes the direct route. Both
        // use the same complex references, so the results must agree.
        ZTOS_N(&n, &kLd, zf.data(), z0.data());
        std::vector<Cd> expected;
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) expected.push_back(zf[i + j * kLd]);
        EXPECT_TRUE(fx::near(expected, sf.data(), n, kLd, 1e-12)) << n;
    }
}

TEST(PartialHybrid, PermutationPairsSwapPorts) {
    // Pairs count ports from the last: (2, 2) on a three-port with K = 1 exchanges ports 3 and 2.
    const std::vector<Cd> p{{0.02, 0}, {0.01, 0}, {0.3, 0}, {0.01, 0}, {0.04, 0}, {0.1, 0}, {0.5, 0}, {0.2, 0}, {2, 2}};
    auto a = fx::colmajor(p, 3), b = a;
    // The same matrix without a permutation is the yardstick.
    b[2 + 2 * kLd] = {1, 1};
    const int code = 50, n = 3;
    PHTOZ_N(&n, &kLd, a.data(), &code);
    PHTOZ_N(&n, &kLd, b.data(), &code);
    // Column 3 and 2 exchanged, then rows 3 and 2.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            // Swaps indices 1 and 2 and keeps 0, so a(1, 0) is compared with b(2, 0) and a(1, 1)
            // with b(2, 2). The comparison is exact because an exchange of ports moves entries
            // without changing them.
            const int pi = i == 1 ? 2 : i == 2 ? 1 : 0, pj = j == 1 ? 2 : j == 2 ? 1 : 0;
            EXPECT_TRUE(a[i + j * kLd] == b[pi + pj * kLd]) << i << j;
        }
}

TEST(PartialHybrid, EarlierFailureDoesNotPoisonImpedance) {
    // A failure of an earlier conversion leaves the record set; the next conversion starts clean.
    Cf bad[4];
    g_form(bad, {2, 0}, {0.5, 0}, {-0.5, 0}, {0, 0});
    int ld = 2, code = 50;
    PHTOA_2(&ld, bad, &code);
    ASSERT_EQ(1, NportError.flag);
    auto p =
        fx::colmajor({{0.02, 0}, {0.01, 0}, {0.3, 0}, {0.01, 0}, {0.04, 0}, {0.1, 0}, {0.5, 0}, {0.2, 0}, {1, 1}}, 3);
    const int n = 3;
    // The record is left uncleared on purpose: a flag of 0 afterwards can come only from PHTOZ_N
    // resetting it.
    PHTOZ_N(&n, &kLd, p.data(), &code);
    EXPECT_EQ(0, NportError.flag);
    // P11 is the block (0.02, 0.01; 0.01, 0.04) with determinant 0.0007, so the first entry of its
    // inverse is 0.04 / 0.0007, about 57.14.
    EXPECT_NEAR(0.04 / (0.0008 - 0.0001), p[0].re, 1e-9);  // (P11^-1)_11
}

TEST(PartialHybrid, Failures) {
    const int low = 49, code = 50, n2 = 2, n3 = 3;
    auto p = fx::colmajor({{0, 0}, {1, 0}, {1, 0}, {1, 1}}, 2);
    PHTOZ_N(&n2, &kLd, p.data(), &low);
    EXPECT_EQ(20232, NportError.code);
    // The null reference pointer means the code has to be refused before the references are read.
    // The matrix must also survive both refusals, since the g11 = 0 check below uses it again.
    PHTOS_N(&n2, &kLd, p.data(), nullptr, &low);
    EXPECT_EQ(20232, NportError.code);
    PHTOZ_N(&n2, &kLd, p.data(), &code);  // g11 = 0
    EXPECT_EQ(20123, NportError.code);
    // The voltage-driven block is all ones, so its determinant is 1 - 1 = 0.
    auto q = fx::colmajor({{1, 0}, {1, 0}, {0, 0}, {1, 0}, {1, 0}, {0, 0}, {0, 0}, {0, 0}, {1, 1}}, 3);
    PHTOZ_N(&n3, &kLd, q.data(), &code);  // singular P11
    EXPECT_EQ(20123, NportError.code);
    // The second reference has no real part, which is what the scattering conversion has to
    // refuse.
    const std::vector<Cd> bad_ref{{50, 0}, {0, 50}, {50, 0}};
    auto s = fx::colmajor({{0.1, 0}, {0, 0}, {0, 0}, {0, 0}, {0.1, 0}, {0, 0}, {0, 0}, {0, 0}, {1, 1}}, 3);
    nport_error_clear();
    PHTOS_N(&n3, &kLd, s.data(), bad_ref.data(), &code);
    EXPECT_EQ(20121, NportError.code);
    // Two-port denominator zero: g12 g21 z1 = (1 + g11 z1) z2.
    const std::vector<Cd> r2{{50, 0}, {50, 0}};
    // Here g11 = 0, g12 = g21 = 1 and z1 = z2 = 50, so both sides of the condition are 50.
    auto d = fx::colmajor({{0, 0}, {1, 0}, {1, 0}, {1, 1}}, 2);
    PHTOS_N(&n2, &kLd, d.data(), r2.data(), &code);
    EXPECT_EQ(20119, NportError.code);

    // CMINV of a singular 2 x 2 block leaves it alone.
    Cd m[kLd * kLd] = {};
    // The block is (1, 2; 2, 4): after the first pivot the second is 4 - 2 * 2 = 0.
    m[0] = {1, 0};
    m[kLd] = {2, 0};
    m[1] = {2, 0};
    m[1 + kLd] = {4, 0};
    const int two = 2;
    nport_error_clear();
    CMINV(m, &two);
    EXPECT_EQ(20258, NportError.code);
    EXPECT_TRUE(m[1 + kLd] == (Cd{4, 0}));
    for (int sz : {1, 3, 5}) {
        std::vector<Cd> w(kLd * kLd, Cd{0, 0});
        for (int i = 0; i < sz; ++i) w[i + i * kLd] = {2.0 + i, 0.0};
        // The matrix stays lower triangular, so the last diagonal entry of the inverse is the
        // reciprocal of the original one: 1/4 for size 3 and 1/6 for size 5.
        if (sz > 1) w[sz - 1] = {0.5, 0.25};  // below the diagonal: the last pivot stays
        nport_error_clear();
        CMINV(w.data(), &sz);
        EXPECT_EQ(0, NportError.flag) << sz;
        EXPECT_NEAR(1.0 / (2.0 + (sz - 1)), w[(sz - 1) * (kLd + 1)].re, 1e-15) << sz;
    }
}

TEST(Hybrid, ClosedFormsAndFallbacks) {
    int ld = 2, code = 2;
    const Cd z{10, 5};
    Cf a[4];
    // Arguments come by row and are stored by column; the checker below reorders its arguments the
    // same way.
    auto load = [&](Cd m11, Cd m12, Cd m21, Cd m22) {
        a[0] = narrow(m11);
        a[2] = narrow(m12);
        a[1] = narrow(m21);
        a[3] = narrow(m22);
    };
    auto is = [&](Cd m11, Cd m12, Cd m21, Cd m22) {
        const Cd e[4] = {m11, m21, m12, m22};
        for (int k = 0; k < 4; ++k)
            if (cmod(widen(a[k]) - e[k]) > 1e-6) return false;
        return true;
    };
    // The chain matrix of a series impedance z. With D = 1 and determinant 1 it gives h11 = B/D =
    // z, h12 = 1, h21 = -1/D = -1 and h22 = C/D = 0.
    load({1, 0}, z, {0, 0}, {1, 0});
    ATOH_2(&ld, a);
    EXPECT_TRUE(is(z, {1, 0}, {-1, 0}, {0, 0}));
    load({1, 0}, z, {0, 0}, {1, 0});
    ATOG_2(&ld, a);
    EXPECT_TRUE(is({0, 0}, {-1, 0}, {1, 0}, z));

    // h11 = 0 rules out an admittance matrix, since y11 = 1/h11. The determinant is 0 * 0 - 1 *
    // (-1) = 1, so the inverse (0, -1; 1, 0) exists, and the converter returns it as a partial
    // hybrid and changes the code from 2 to 50.
    load({0, 0}, {1, 0}, {-1, 0}, {0, 0});
    code = 2;
    HTOY_2(&ld, a, &code);
    EXPECT_EQ(50, code);
    EXPECT_TRUE(is({0, 0}, {-1, 0}, {1, 0}, {1, 1}));

    // g22 = 0 rules out Y as well, but the input already is the partial-hybrid form, so its other
    // three entries stay and only the marker is added.
    load({0.3, 0}, {0.1, 0}, {2, 0}, {0, 0});
    code = 2;
    GTOY_2(&ld, a, &code);
    EXPECT_EQ(50, code);
    EXPECT_TRUE(is({0.3, 0}, {0.1, 0}, {2, 0}, {1, 1}));

    // |D| exactly 1e-26 refuses, 1e-25 proceeds.
    load({1, 0}, {1, 0}, {1, 0}, {1e-26, 0});
    nport_error_clear();
    ATOH_2(&ld, a);
    EXPECT_EQ(20270, NportError.code);
    EXPECT_EQ(1e-26f, a[3].re);
    load({1, 0}, {1, 0}, {1, 0}, {1e-25, 0});
    nport_error_clear();
    ATOH_2(&ld, a);
    EXPECT_EQ(0, NportError.flag);

    const struct {
        const char* what;
        int (*f)(const int*, Cf*);
    } refusing[] = {{"YTOH_2", YTOH_2}, {"HTOA_2", HTOA_2}, {"YTOG_2", YTOG_2}, {"GTOA_2", GTOA_2}, {"ATOG_2", ATOG_2}};
    // An all-zero matrix makes the divisor of each of these converters vanish.
    for (const auto& r : refusing) {
        load({0, 0}, {0, 0}, {0, 0}, {0, 0});
        nport_error_clear();
        r.f(&ld, a);
        EXPECT_EQ(20270, NportError.code) << r.what;
    }
    // With h11 and the determinant both zero neither Y nor the fallback exists, so the code must
    // stay at 2.
    load({0, 0}, {0, 0}, {0, 0}, {0, 0});
    code = 2;
    nport_error_clear();
    HTOY_2(&ld, a, &code);
    EXPECT_EQ(20270, NportError.code);
    EXPECT_EQ(2, code);
}

TEST(PrmCnv, DriverEdges) {
    const Cf r50[2] = {{50, 0}, {50, 0}};
    int n = 2, ld = 2;
    {
        // Negative codes mean magnitude and angle in radians. The round trip through rectangular
        // form may shift an angle by a full turn, hence the remainder, and kin comes back
        // positive.
        Cf a[4] = {{0.5f, 0.3f}, {2, -3.0f}, {1, 3.1f}, {0.25f, 0}};
        Cf before[4] = {a[0], a[1], a[2], a[3]};
        int kin = -2, kout = -2;
        PRMCNV(&kin, &kout, &n, &ld, a, r50);
        EXPECT_EQ(2, kin);
        for (int k = 0; k < 4; ++k) {
            EXPECT_NEAR(before[k].re, a[k].re, 1e-6);
            EXPECT_NEAR(std::remainder(before[k].im, 2 * M_PI), a[k].im, 1e-6);
        }
    }
    {
        Cf a[4] = {{-1, 0}, {0, 0}, {0, 0}, {-1, 0}};
        int kin = 2, kout = -4;  // -Y in; Z = -I, printed as magnitude 1 and angle pi
        PRMCNV(&kin, &kout, &n, &ld, a, r50);
        EXPECT_FLOAT_EQ(1.0f, a[0].re);
        EXPECT_FLOAT_EQ(static_cast<float>(M_PI), a[0].im);
    }
    {
        // Code 100 to code 3 only relabels data that is already at 50 ohm, so the entries must
        // match exactly.
        Cf a[4] = {{0.1f, 0.2f}, {0.3f, 0}, {0.3f, 0}, {-0.2f, 0.1f}};
        Cf before[4] = {a[0], a[1], a[2], a[3]};
        int kin = 100, kout = 3;
        PRMCNV(&kin, &kout, &n, &ld, a, r50);
        EXPECT_EQ(3, kin);
        for (int k = 0; k < 4; ++k) EXPECT_TRUE(a[k].re == before[k].re && a[k].im == before[k].im);
    }
    {
        // kin 100 to Y uses the 50 ohm references, whatever z0 says.
        Cf a[4] = {{0.1f, 0.2f}, {0.3f, 0}, {0.3f, 0}, {-0.2f, 0.1f}}, b[4] = {a[0], a[1], a[2], a[3]};
        const Cf r75[2] = {{75, 0}, {75, 0}};
        int kin = 100, kout = 2, kin3 = 3, kout2 = 2;
        PRMCNV(&kin, &kout, &n, &ld, a, r75);
        PRMCNV(&kin3, &kout2, &n, &ld, b, r50);
        for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(b[k].re, a[k].re);
    }
    {
        // In column order this is h11 = 0, h21 = -1, h12 = 1 and h22 = 0.5. The request for Y ends
        // as code 50, with the marker in the last slot.
        Cf a[4] = {{0, 0}, {-1, 0}, {1, 0}, {0.5f, 0}};  // h11 = 0, det h = 1
        int kin = 5, kout = 2;
        PRMCNV(&kin, &kout, &n, &ld, a, r50);
        EXPECT_EQ(50, kout);
        EXPECT_FLOAT_EQ(1.0f, a[3].re);
        EXPECT_FLOAT_EQ(1.0f, a[3].im);
    }
    {
        // A current-driven one-port has Z = 0 and so no finite admittance; the driver answers 1e18
        // in both parts.
        int one = 1, kin = 50, kout = 2;
        Cf a[1] = {{3, 3}};
        PRMCNV(&kin, &kout, &one, &one, a, r50);
        EXPECT_EQ(1e18f, a[0].re);
        EXPECT_EQ(1e18f, a[0].im);
        Cf b[4] = {{2, 0}, {-0.5f, 0}, {0.5f, 0}, {1, 1}};
        // Both codes are set again because the driver may rewrite them.
        kin = 50;
        kout = 2;
        PRMCNV(&kin, &kout, &n, &ld, b, r50);
        EXPECT_EQ(20551, NportError.code);
        EXPECT_EQ(2.0f, b[0].re);
    }
    {
        Cf a[4] = {{0.1f, 0}, {0.2f, 0}, {0.3f, 0}, {0.4f, 0}};
        // This pair raises no error and leaves the first entry and kout as given, so the flag
        // alone does not show that a conversion took place.
        int kin = 3, kout = 5;
        nport_error_clear();
        PRMCNV(&kin, &kout, &n, &ld, a, r50);
        EXPECT_EQ(0, NportError.flag);
        EXPECT_EQ(0.1f, a[0].re);
        EXPECT_EQ(5, kout);
    }
}

TEST(Rnrm50, MatchesPeerRenormalisation) {
    for (const auto& b : fx::blocks("renorm_cases.txt", "case")) {
        // The text after the block's name is the port count, which sizes S, z0 and the expected R.
        const int n = std::atoi(b.head.c_str());
        auto s = fx::colmajor(b.c("S"), n);
        auto z0 = b.c("z0");
        int kin = 100;
        const int target = 3;
        RNRM50(&n, &kLd, s.data(), z0.data(), &kin, &target);
        EXPECT_EQ(3, kin);
        EXPECT_TRUE(fx::near(b.c("R"), s.data(), n, kLd, 1e-12)) << n;
    }
    // A target other than S sets the references to 50 ohm.
    std::vector<Cd> z0{{75, 1}, {20, 0}};
    Cd s[kLd * kLd] = {};
    int kin = 100, n = 2;
    const int y = 2;
    RNRM50(&n, &kLd, s, z0.data(), &kin, &y);
    EXPECT_TRUE(z0[0] == (Cd{50, 0}) && z0[1] == (Cd{50, 0}));
}

}  // namespace
