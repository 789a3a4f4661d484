/*
 * Tests the n-port conversions at three levels: NportConvert and its helpers, the single-precision
 * driver PRMCNV, and the row-major front end ma_convert with its noise routines. Expected values
 * come from the reference file, from small cases worked by hand, or from a second route through
 * the code. Reference matrices are row-major, so fx::colmajor lays them out for the routines that
 * take column-major data. Results are judged by the returned code, the global NportError record
 * and the message list. These last two outlive a test, which is why they are cleared around the
 * checks that need them empty.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "fixtures.h"
#include "nport.h"
#include "nportfe.h"
#include "phybrid.h"
#include "sysmsglist.h"

namespace {

// Must equal the default leading dimension of fx::colmajor, because convert passes this one to
// NportConvert for a matrix laid out with that default.
constexpr int kLd = 20;

// The tags pick the input and expected records of a fixture block, and the integers are the
// matching NPC codes.
struct Conv {
    const char *from_tag, *to_tag;
    int from, to;
};

// Runs one NportConvert on the fixture's `from` matrix; returns the target code handed back.
int convert(const fx::Block& b, int n, int from, int to, std::vector<Cd>& a, const char* from_tag) {
    // Loads a fresh matrix for each conversion, since NportConvert overwrites its input. The
    // target goes in through a copy because the routine may change it, for instance to 50.
    a = fx::colmajor(b.c(from_tag), n);
    auto z0 = b.c("z0");
    int t = to;
    NportConvert(&from, &t, &n, &kLd, a.data(), z0.data());
    return t;
}

TEST(NportConvert, MatchesPowerWavePeer) {
    const Conv all[] = {
        {"S", "Y", NPC_S, NPC_Y}, {"S", "Z", NPC_S, NPC_Z}, {"Y", "S", NPC_Y, NPC_S},
        {"Z", "S", NPC_Z, NPC_S}, {"Y", "Z", NPC_Y, NPC_Z}, {"Z", "Y", NPC_Z, NPC_Y},
    };
    // Chain matrices describe two-ports only, so these pairs run just for the blocks with n = 2.
    const Conv two[] = {
        {"A", "S", NPC_ABCD, NPC_S}, {"S", "A", NPC_S, NPC_ABCD}, {"A", "Y", NPC_ABCD, NPC_Y},
        {"Y", "A", NPC_Y, NPC_ABCD}, {"A", "Z", NPC_ABCD, NPC_Z}, {"Z", "A", NPC_Z, NPC_ABCD},
    };
    const auto cases = fx::blocks("nport_cases.txt", "case");
    // A fixed count keeps a shortened fixture file from passing with fewer comparisons.
    ASSERT_EQ(15u, cases.size());
    for (const auto& b : cases) {
        // The header begins with the port count; atoi stops at the first character after the
        // digits.
        const int n = std::atoi(b.head.c_str());
        auto check = [&](const Conv& c) {
            std::vector<Cd> a;
            nport_error_clear();
            // Getting the requested code back shows that a real conversion was made and not the
            // inverse-hybrid fallback.
            EXPECT_EQ(c.to, convert(b, n, c.from, c.to, a, c.from_tag));
            EXPECT_EQ(0, NportError.flag) << b.head << " " << c.from_tag << "->" << c.to_tag;
            EXPECT_TRUE(fx::near(b.c(c.to_tag), a.data(), n, kLd, 1e-9))
                << b.head << " " << c.from_tag << "->" << c.to_tag;
        };
        for (const auto& c : all) check(c);
        if (n == 2)
            for (const auto& c : two) check(c);
    }
}

// The front end takes row-major data in its own kinds.
TEST(MaConvert, MatchesPeerThroughFrontEnd) {
    // The two flags restrict a row to the blocks where it is defined: two ports, and real
    // references.
    const struct {
        const char *from_tag, *to_tag;
        int from, to;
        bool two_port_only, real_refs_only;
    } conv[] = {
        {"S", "Y", NPK_S, NPK_Y, false, false},
        {"Y", "S", NPK_Y, NPK_S, false, false},
        {"S", "Z", NPK_S, NPK_Z, false, false},
        {"Z", "S", NPK_Z, NPK_S, false, false},
        {"Y", "Z", NPK_Y, NPK_Z, false, false},
        {"Z", "Y", NPK_Z, NPK_Y, false, false},
        {"Y", "A", NPK_Y, NPK_ABCD, true, false},
        {"A", "Y", NPK_ABCD, NPK_Y, true, false},
        {"Z", "A", NPK_Z, NPK_ABCD, true, false},
        {"A", "Z", NPK_ABCD, NPK_Z, true, false},
        // The chain conversions of the front end take the real parts of the references.
        {"S", "A", NPK_S, NPK_ABCD, true, true},
        {"A", "S", NPK_ABCD, NPK_S, true, true},
    };
    for (const auto& b : fx::blocks("nport_cases.txt", "case")) {
        const int n = std::atoi(b.head.c_str());
        // The word in the block's header is the only mark of complex references, so a new fixture
        // with such references needs it too.
        const bool real_refs = b.head.find("complex") == std::string::npos;
        for (const auto& c : conv) {
            if ((c.two_port_only && n != 2) || (c.real_refs_only && !real_refs)) continue;
            auto m = b.c(c.from_tag);
            auto z0 = b.c("z0");
            // Input and output are the same array, so this also checks that the front end can
            // convert in place.
            EXPECT_EQ(1, ma_convert(n, c.from, c.to, m.data(), m.data(), z0.data()));
            auto expected = b.c(c.to_tag);
            // Compare row-major as a column-major matrix of leading dimension n, transposed alike.
            EXPECT_TRUE(fx::near(expected, fx::colmajor(m, n, n).data(), n, n, 1e-9))
                << b.head << " " << c.from_tag << "->" << c.to_tag;
        }
    }
    // Leaves the message list empty for later tests that count its entries.
    sys_msglist_clear();
}

// Runs PRMCNV on packed 2 x 2 single-precision data. The tolerance of 2e-6 is a few float
// roundings wide, against 1e-9 for the double-precision routes.
TEST(PrmCnv, HybridFormsMatchPeer) {
    const struct {
        const char *from_tag, *to_tag;
        int from, to;
    } conv[] = {
        {"Y", "H", NPC_Y, NPC_H},    {"Y", "G", NPC_Y, NPC_G},    {"H", "Y", NPC_H, NPC_Y},
        {"G", "Y", NPC_G, NPC_Y},    {"A", "H", NPC_ABCD, NPC_H}, {"A", "G", NPC_ABCD, NPC_G},
        {"H", "A", NPC_H, NPC_ABCD}, {"G", "A", NPC_G, NPC_ABCD}, {"S", "Y", NPC_S, NPC_Y},
        {"Z", "S", NPC_Z, NPC_S},
    };
    for (const auto& b : fx::blocks("nport_cases.txt", "case")) {
        const int n = std::atoi(b.head.c_str());
        if (n != 2) continue;
        for (const auto& c : conv) {
            auto m = b.c(c.from_tag);
            auto zr = b.c("z0");
            Cf a[4], z0[2] = {narrow(zr[0]), narrow(zr[1])};
            // Transposes the row-major record into column-major order with leading dimension 2,
            // the value passed as ld.
            for (int i = 0; i < 2; ++i)
                for (int j = 0; j < 2; ++j) a[i + 2 * j] = narrow(m[i * 2 + j]);
            int kin = c.from, kout = c.to, ld = 2;
            nport_error_clear();
            PRMCNV(&kin, &kout, &n, &ld, a, z0);
            // H to Y and G to Y can hand back 50 when their divisor vanishes; an unchanged kout
            // rules that out for these fixtures.
            EXPECT_EQ(c.to, kout);
            EXPECT_EQ(0, NportError.flag);
            std::vector<Cd> got;
            for (int k = 0; k < 4; ++k) got.push_back(widen(a[k]));
            EXPECT_TRUE(fx::near(b.c(c.to_tag), got.data(), 2, 2, 2e-6))
                << b.head << " " << c.from_tag << "->" << c.to_tag;
        }
    }
}

// Random n-port with a given spread of references: Y -> S -> Y and Z -> S -> Z.
TEST(NportConvert, RoundTrips) {
    // A fixed seed makes a failure repeatable with the same C library.
    srand(7);
    // The remainder lies in 0..20000, so the result runs from -1 to 1 in steps of 0.0001.
    auto rnd = [] { return (rand() % 20001 - 10000) / 10000.0; };
    const struct {
        int n;
        bool negative;
    } cases[] = {{1, false},  {2, false}, {3, false}, {4, false}, {7, false},
                 {20, false}, {1, true},  {2, true},  {3, true}};
    for (const auto& c : cases) {
        std::vector<Cd> z0(c.n);
        for (int i = 0; i < c.n; ++i) {
            // Real parts lie between 30 and 70 ohm, away from the zero that the conversions
            // refuse. In the negative cases the ports 0, 2 and so on change sign.
            double r = 30 + 40 * std::fabs(rnd());
            if (c.negative && i % 2 == 0) r = -r;
            z0[i] = {r, 20 * rnd()};
        }
        for (int start : {NPC_Y, NPC_Z}) {
            std::vector<Cd> m(c.n * c.n);
            // Y entries stay within 0.02 in each part, and the factor 2500 turns that into 50 for
            // Z. The shift below then puts the real diagonal between 0.03 and 0.07 for Y and
            // between 50 and 150 for Z.
            for (auto& v : m) v = {rnd() * 0.02, rnd() * 0.02};
            if (start == NPC_Z)
                for (auto& v : m) v = v * 2500.0;
            for (int i = 0; i < c.n; ++i) m[i * c.n + i] = m[i * c.n + i] + Cd{start == NPC_Y ? 0.05 : 100.0, 0};
            auto a = fx::colmajor(m, c.n);
            // The code handed back in s is the source of the second call, so the pair runs as a
            // caller would chain it.
            int s = NPC_S, back = start, from = start;
            nport_error_clear();
            NportConvert(&from, &s, &c.n, &kLd, a.data(), z0.data());
            NportConvert(&s, &back, &c.n, &kLd, a.data(), z0.data());
            // Each conversion clears the record, so this flag speaks for the way back. A failed
            // first step would show in the comparison with m.
            EXPECT_EQ(0, NportError.flag);
            EXPECT_TRUE(fx::near(m, a.data(), c.n, kLd, 1e-10))
                << "n " << c.n << " start " << start << " neg " << c.negative;
        }
    }
}

// One input that has to fail, with the code and flag it must leave in NportError. Where unchanged
// is set, the caller's matrix must come through bit for bit.
struct Failure {
    const char* what;
    int from, to, n;
    std::vector<Cd> m;  // row-major
    std::vector<Cd> z0;
    int code, flag;
    bool unchanged;
};

TEST(NportConvert, FailureCodes) {
    // zj has no real part, so no power wave can be normalised to it; the reference cases place it
    // at different ports.
    const Cd z50{50, 0}, zj{0, 50};
    const std::vector<Cd> r2{z50, z50}, r4{z50, z50, z50, z50};
    auto eye = [](int n) {
        std::vector<Cd> m(n * n, Cd{0, 0});
        for (int i = 0; i < n; ++i) m[i * n + i] = {1, 0};
        return m;
    };
    // Here z0 is the complex zero used to fill matrices, not a reference impedance.
    const Cd z0{0, 0}, one{1, 0};
    // Each input makes one divisor vanish. For the one-ports, 1 + (-0.02)(50) = 0 from Y and -50 +
    // 50 = 0 from Z. The conversions to ABCD have a zero transfer term in row 2, column 1. ABCD to
    // Y needs A = 0 besides B = 0, since B = 0 alone yields the code 50 form. The ideal through
    // has det(I - S) = 1 - 1 = 0. The two four-port cases are not marked unchanged, because the
    // matrix does not survive their failed solve.
    const std::vector<Failure> cases = {
        {"Y to S one port", NPC_Y, NPC_S, 1, {{-0.02, 0}}, {z50}, 20119, 1, true},
        {"Z to S one port", NPC_Z, NPC_S, 1, {{-50, 0}}, {z50}, 20120, 1, true},
        {"Y to S reference", NPC_Y, NPC_S, 4, eye(4), {z50, zj, z50, z50}, 20121, 1, true},
        {"Z to S reference", NPC_Z, NPC_S, 4, eye(4), {z50, z50, zj, z50}, 20121, 1, true},
        {"S to Y reference", NPC_S, NPC_Y, 4, eye(4), {zj, z50, z50, z50}, 20122, 1, true},
        {"S to Z reference", NPC_S, NPC_Z, 4, eye(4), {z50, z50, z50, zj}, 20124, 1, true},
        {"S to Y one port", NPC_S, NPC_Y, 1, {{-1, 0}}, {z50}, 20126, 1, true},
        {"S to Z one port", NPC_S, NPC_Z, 1, {{1, 0}}, {z50}, 20127, 1, true},
        {"ABCD to Y", NPC_ABCD, NPC_Y, 2, {z0, z0, one, one}, r2, 20148, 1, true},
        {"ABCD to Z", NPC_ABCD, NPC_Z, 2, {one, {5, 0}, z0, one}, r2, 20149, 407, true},
        {"Y to ABCD", NPC_Y, NPC_ABCD, 2, {{0.1, 0}, z0, z0, {0.2, 0}}, r2, 20156, 408, true},
        {"Z to ABCD", NPC_Z, NPC_ABCD, 2, {{10, 0}, {5, 0}, z0, {10, 0}}, r2, 20163, 1, true},
        {"S to ABCD", NPC_S, NPC_ABCD, 2, {{0.5, 0}, {0.5, 0}, z0, {0.5, 0}}, r2, 20172, 1, true},
        {"Y to S two port", NPC_Y, NPC_S, 2, {{-0.02, 0}, z0, z0, {-0.02, 0}}, r2, 20173, 1, true},
        {"Y to S three port",
         NPC_Y,
         NPC_S,
         3,
         {{-0.02, 0}, z0, z0, z0, {0.01, 0}, z0, z0, z0, {0.01, 0}},
         {z50, z50, z50},
         20173,
         1,
         true},
        {"Z to S two port", NPC_Z, NPC_S, 2, {{-50, 0}, z0, z0, {-50, 0}}, r2, 20173, 1, true},
        {"Z to S four port",
         NPC_Z,
         NPC_S,
         4,
         {{-50, 0}, z0, z0, z0, z0, {1, 0}, z0, z0, z0, z0, {1, 0}, z0, z0, z0, z0, {1, 0}},
         r4,
         20173,
         1,
         false},
        {"ABCD to S", NPC_ABCD, NPC_S, 2, {one, z0, z0, {-1, 0}}, r2, 20173, 1, true},
        {"S to Y three port",
         NPC_S,
         NPC_Y,
         3,
         {{-1, 0}, z0, z0, z0, {0.5, 0}, z0, z0, z0, {0.5, 0}},
         {z50, z50, z50},
         20174,
         1,
         true},
        {"Y to Z two port", NPC_Y, NPC_Z, 2, {one, one, one, one}, r2, 20175, 1, true},
        {"Z to Y three port", NPC_Z, NPC_Y, 3, std::vector<Cd>(9, one), {z50, z50, z50}, 20175, 1, true},
        {"Y to Z four port", NPC_Y, NPC_Z, 4, std::vector<Cd>(16, one), r4, 20175, 1, false},
        {"S to Z ideal through", NPC_S, NPC_Z, 2, {z0, one, one, z0}, r2, 20175, 1, true},
    };
    for (const auto& c : cases) {
        auto a = fx::colmajor(c.m, c.n);
        auto before = a;
        int from = c.from, to = c.to;
        NportConvert(&from, &to, &c.n, &kLd, a.data(), c.z0.data());
        EXPECT_EQ(c.code, NportError.code) << c.what;
        EXPECT_EQ(c.flag, NportError.flag) << c.what;
        // A failure leaves the target code alone, so it cannot be recognised from that code.
        EXPECT_EQ(c.to, to) << c.what;
        if (c.unchanged) {
            // Compares the full 20 x 20 storage, which also catches a write outside the n x n
            // block.
            for (int k = 0; k < kLd * kLd; ++k) ASSERT_TRUE(a[k] == before[k]) << c.what << " entry " << k;
        }
    }
}

TEST(NportConvert, FourPortSingularInverseLeavesIdentity) {
    auto a = fx::colmajor(std::vector<Cd>(16, Cd{1, 0}), 4);
    int from = NPC_Y, to = NPC_Z, n = 4;
    NportConvert(&from, &to, &n, &kLd, a.data(), nullptr);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_TRUE(a[i + j * kLd] == (Cd{i == j ? 1.0 : 0.0, 0}));
}

TEST(NportConvert, InverseHybridFallbacks) {
    // ABCD of a shunt admittance has no B: the inverse-hybrid form, code 50.
    const Cd y{0.02, 0.01};
    // Here A = D = 1, B = 0 and C = y, so the expected elements are C/A = y, -det/A = -1 and 1/A =
    // 1, with the marker (1, 1) in the fourth place.
    auto a = fx::colmajor({{1, 0}, {0, 0}, y, {1, 0}}, 2);
    int from = NPC_ABCD, to = NPC_Y, n = 2;
    NportConvert(&from, &to, &n, &kLd, a.data(), nullptr);
    EXPECT_EQ(50, to);
    EXPECT_TRUE(fx::near({y, {-1, 0}, {1, 0}, {1, 1}}, a.data(), 2, kLd, 1e-15));

    // S to Y whose closed form is singular goes through the chain form; its S-to-ABCD step fails
    // and the ABCD-to-Y step runs on the data as they were.
    const std::vector<Cd> r2{{50, 0}, {50, 0}};
    // With S11 = -1 and no coupling, I + S is singular, and S21 = 0 stops the chain step with code
    // 20172. The untouched S is then read as a chain matrix with A = -1, B = C = 0 and D = 0.5.
    // Its determinant is -0.5, so the result is C/A = 0, -det/A = -0.5 and 1/A = -1.
    a = fx::colmajor({{-1, 0}, {0, 0}, {0, 0}, {0.5, 0}}, 2);
    from = NPC_S;
    to = NPC_Y;
    NportConvert(&from, &to, &n, &kLd, a.data(), r2.data());
    EXPECT_EQ(50, to);
    EXPECT_EQ(20172, NportError.code);
    EXPECT_TRUE(fx::near({{0, 0}, {-0.5, 0}, {-1, 0}, {1, 1}}, a.data(), 2, kLd, 1e-15));

    // The front end counts code 50 as a failed conversion.
    std::vector<Cd> m{{1, 0}, {0, 0}, y, {1, 0}};
    EXPECT_EQ(0, ma_convert(2, NPK_ABCD, NPK_Y, m.data(), m.data(), r2.data()));
    // The failure is silent, unlike the refusals. The count is absolute and this test does not
    // clear the list, so the list must be empty on entry.
    EXPECT_EQ(0, sys_msglist_count());
}

TEST(NportConvert, DispatchEdges) {
    auto m = fx::colmajor({{0.3, 0.1}, {0.2, 0}, {0.2, 0}, {0.1, -0.2}}, 2);
    const std::vector<Cd> r2{{50, 0}, {50, 0}};
    // Pairs with nothing to convert: equal codes, a chain target with three ports, and codes
    // outside the n-port set. The target normally comes back as given, even the negative S code,
    // but -60 returns as 60.
    struct {
        int from, to, n, to_after;
    } cases[] = {
        {NPC_S, NPC_S, 2, NPC_S}, {NPC_S, -NPC_S, 2, -NPC_S}, {NPC_Y, NPC_ABCD, 3, NPC_ABCD},
        {5, NPC_S, 2, NPC_S},     {NPC_S, 5, 2, 5},           {NPC_S, -60, 2, 60},
        {0, 13, 2, 13},
    };
    for (const auto& c : cases) {
        auto a = m;
        int from = c.from, to = c.to;
        NportConvert(&from, &to, &c.n, &kLd, a.data(), r2.data());
        EXPECT_EQ(c.to_after, to) << c.from << "->" << c.to;
        for (int k = 0; k < kLd * kLd; ++k) ASSERT_TRUE(a[k] == m[k]) << c.from << "->" << c.to;
    }
}

TEST(NportConvert, ClosedFormValues) {
    const std::vector<Cd> r2{{50, 0}, {50, 0}};
    // The first two rows are series elements between 50 ohm ports. A series 100 ohm gives S11 =
    // 100/200 and S21 = 100/200; a series 5 ohm gives 5/105 and 100/105. In the third, 1/(0.2 +
    // 0.1j) = 4 - 2j. In the last, an uncleaned determinant would make Y12 -1.5e-4 instead of
    // -1e-4.
    const struct {
        int from, to;
        std::vector<Cd> in, out;
    } cases[] = {
        {NPC_Y, NPC_S, {{0.01, 0}, {-0.01, 0}, {-0.01, 0}, {0.01, 0}}, {{0.5, 0}, {0.5, 0}, {0.5, 0}, {0.5, 0}}},
        {NPC_ABCD,
         NPC_S,
         {{1, 0}, {5, 0}, {0, 0}, {1, 0}},
         {{5.0 / 105, 0}, {100.0 / 105, 0}, {100.0 / 105, 0}, {5.0 / 105, 0}}},
        {NPC_Y,
         NPC_ABCD,
         {{0.2, 0.1}, {-0.2, -0.1}, {-0.2, -0.1}, {0.2, 0.1}},
         {{1, 0}, {4, -2}, {0, 0}, {1, 0}}},  // series shortcut, 1/y
        // det clean-up: A D - B C = 1.5 lies within 1e-7 (A D + B C) and is taken as 1
        {NPC_ABCD,
         NPC_Y,
         {{1e4, 0}, {1e4, 0}, {1e4, 0}, {10000.00015, 0}},
         {{1.000000015, 0}, {-1e-4, 0}, {-1e-4, 0}, {1, 0}}},
    };
    for (const auto& c : cases) {
        auto a = fx::colmajor(c.in, 2);
        int from = c.from, to = c.to, n = 2;
        NportConvert(&from, &to, &n, &kLd, a.data(), r2.data());
        EXPECT_TRUE(fx::near(c.out, a.data(), 2, kLd, 1e-12)) << c.from << "->" << c.to;
    }
    // A one-port inversion of 0 is the single-precision 1e38 and no error.
    Cd one_port[kLd * kLd] = {};
    int from = NPC_Y, to = NPC_Z, n = 1;
    nport_error_clear();
    NportConvert(&from, &to, &n, &kLd, one_port, nullptr);
    // The literal is 1e38 rounded to single precision and widened again, which is why an exact
    // comparison holds.
    EXPECT_EQ(9.999999680285692e37, one_port[0].re);
    EXPECT_EQ(0, NportError.flag);
}

TEST(NportConvert, NegativeCountSkipsCleanUp) {
    // Y of a near-singular two-port: the clean-up would zero the tiny determinant, the plain
    // product keeps it.
    auto a = fx::colmajor({{1, 0}, {1, 0}, {1, 0}, {1.0 + 1e-9, 0}}, 2);
    // The second copy is needed because YTOS_N converts in place and both runs must start from the
    // same Y.
    auto b = a;
    const std::vector<Cd> r2{{50, 0}, {50, 0}};
    int n = -2;
    YTOS_N(&n, &kLd, a.data(), r2.data());
    // The sign only switches the clean-up off; the count comes back positive.
    EXPECT_EQ(2, n);
    n = 2;
    YTOS_N(&n, &kLd, b.data(), r2.data());
    EXPECT_NE(a[0].re, b[0].re);
}

// CPRDIF forms a b - c d and drops a difference that is small beside the products. (1 + 1e-8) - 1
// therefore becomes an exact zero, while (3 + j) - 1 = 2 + j passes unchanged.
TEST(NportConvert, CprdifCancels) {
    Cd r, a{1 + 1e-8, 0}, one{1, 0};
    CPRDIF(&r, &a, &one, &one, &one);
    EXPECT_EQ(0.0, r.re);
    EXPECT_EQ(0.0, r.im);
    Cd b{3, 1};
    CPRDIF(&r, &b, &one, &one, &one);
    EXPECT_EQ(2.0, r.re);
    EXPECT_EQ(1.0, r.im);
}

TEST(NportConvert, RecordIsClearedByEachConversion) {
    // S = 1 is an open circuit with no finite Z and sets the flag. The good value 0.2 then has to
    // reset both flag and code without a call to nport_error_clear.
    int from = NPC_S, to = NPC_Z, n = 1;
    Cd a[kLd * kLd] = {{1, 0}};
    const Cd r{50, 0};
    NportConvert(&from, &to, &n, &kLd, a, &r);
    EXPECT_EQ(1, NportError.flag);
    a[0] = {0.2, 0};
    NportConvert(&from, &to, &n, &kLd, a, &r);
    EXPECT_EQ(0, NportError.flag);
    EXPECT_EQ(0, NportError.code);
}

// Clears the message list before and after each test, so that counts start at zero and nothing
// leaks into the next test. last gives the newest text, or an empty string when nothing was
// reported, so a missing message fails a comparison and does not index an empty list.
class FrontEnd : public ::testing::Test {
protected:
    void SetUp() override { sys_msglist_clear(); }
    void TearDown() override { sys_msglist_clear(); }
    static std::string last() {
        const int n = sys_msglist_count();
        return n ? sys_msglist_entry(n - 1)->text : "";
    }
};

TEST_F(FrontEnd, SeriesForms) {
    const std::vector<Cd> r2{{50, 0}, {50, 0}};
    // A zero impedance has no reciprocal and is expected as the large finite admittance 1e8. For
    // 2j the admittance is 1/(2j) = -0.5j, and 0.5j as an admittance gives B = -2j. A series 50
    // ohm between 50 ohm ports gives 50/150 and 100/150, whether it is entered as an impedance or
    // as 0.02.
    const struct {
        int from, to;
        Cd v;
        std::vector<Cd> out;
    } cases[] = {
        {NPK_SIMPLE_Z, NPK_Y, {0, 0}, {{1e8, 0}, {-1e8, 0}, {-1e8, 0}, {1e8, 0}}},
        {NPK_SIMPLE_Z, NPK_Y, {0, 2}, {{0, -0.5}, {0, 0.5}, {0, 0.5}, {0, -0.5}}},
        {NPK_SIMPLE_Z, NPK_ABCD, {3, 4}, {{1, 0}, {3, 4}, {0, 0}, {1, 0}}},
        {NPK_SIMPLE_Z, NPK_S, {50, 0}, {{1.0 / 3, 0}, {2.0 / 3, 0}, {2.0 / 3, 0}, {1.0 / 3, 0}}},
        {NPK_SIMPLE_Y, NPK_Y, {0.1, 0.2}, {{0.1, 0.2}, {-0.1, -0.2}, {-0.1, -0.2}, {0.1, 0.2}}},
        {NPK_SIMPLE_Y, NPK_ABCD, {0, 0.5}, {{1, 0}, {0, -2}, {0, 0}, {1, 0}}},
        {NPK_SIMPLE_Y, NPK_S, {0.02, 0}, {{1.0 / 3, 0}, {2.0 / 3, 0}, {2.0 / 3, 0}, {1.0 / 3, 0}}},
    };
    for (const auto& c : cases) {
        // Only the first element is input. The nines must all be overwritten, so one left over
        // would fail the comparison.
        std::vector<Cd> m{c.v, {9, 9}, {9, 9}, {9, 9}};
        EXPECT_EQ(1, ma_convert(2, c.from, c.to, m.data(), m.data(), r2.data()));
        EXPECT_TRUE(fx::near(c.out, fx::colmajor(m, 2, 2).data(), 2, 2, 1e-15)) << c.from << "->" << c.to;
    }
    // Unequal references: S11 = z/(z + Z1 + Z2), S21 = (Z1 + Z2)/(z + Z1 + Z2).
    const std::vector<Cd> r{{25, 0}, {75, 0}};
    // One value is set and resize adds room for the 2 x 2 result. Both checks come to 100/(100 +
    // 25 + 75) = 0.5, and m[2] is S21 in row-major order.
    std::vector<Cd> m{{100, 0}};
    m.resize(4);
    ASSERT_EQ(1, ma_convert(2, NPK_SIMPLE_Z, NPK_S, m.data(), m.data(), r.data()));
    EXPECT_DOUBLE_EQ(0.5, m[0].re);
    EXPECT_DOUBLE_EQ(0.5, m[2].re);
    EXPECT_EQ(0, sys_msglist_count());
}

TEST_F(FrontEnd, ThreePortClosedFormsAgreeWithTheGeneralConversion) {
    // S to Y and Y to S of three ports at one real reference take a closed form; the general
    // conversion (NportConvert itself) is the reference, to 1e-14 of the largest entry.
    const std::vector<Cd> r3(3, Cd{50, 0});
    const std::vector<Cd> s_cases[] = {
        {{0.1, 0.05},
         {-0.3, 0.2},
         {0.02, -0.1},
         {0.4, 0.1},
         {-0.05, 0.3},
         {0.2, 0.2},
         {0.1, -0.4},
         {0.3, 0},
         {-0.2, 0.1}},
        {{0, 0}, {0.7, -0.7}, {0, 0}, {0.7, -0.7}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0.9, 0.1}},  // a through and a load
        {{0.98, 0.1}, {0.01, 0}, {0, 0.01}, {0.01, 0}, {-0.97, 0.2}, {0, 0}, {0, 0.01}, {0, 0}, {0.5, -0.86}},
    };
    // The general conversion of a row-major matrix: the code it hands back and the matrix.
    auto general_route = [&](int from, int to, const std::vector<Cd>& in, std::vector<Cd>& out) {
        std::vector<Cd> a = fx::colmajor(in, 3);
        // Translates the front end's kinds to the NPC codes, whose numbers differ. Anything but
        // NPK_S is taken as Y, so the helper serves this pair only.
        int f = from == NPK_S ? NPC_S : NPC_Y, t = to == NPK_S ? NPC_S : NPC_Y, n = 3;
        NportConvert(&f, &t, &n, &kLd, a.data(), r3.data());
        out.assign(9, Cd{});
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) out[3 * i + j] = a[i + j * kLd];
        return t;
    };
    // Unlike fx::near, the scale has no lower limit of 1. Admittances here can be far below 1, and
    // with such a floor the bound would no longer be relative to them.
    auto agree = [](const std::vector<Cd>& got, const std::vector<Cd>& want) {
        double scale = 0, err = 0;
        for (size_t k = 0; k < want.size(); ++k) {
            scale = std::max(scale, cmod(want[k]));
            err = std::max(err, cmod(got[k] - want[k]));
        }
        return err <= 1e-14 * scale;
    };
    for (const auto& sm : s_cases) {
        std::vector<Cd> y(9), want;
        ASSERT_EQ(1, ma_convert(3, NPK_S, NPK_Y, sm.data(), y.data(), r3.data()));
        ASSERT_EQ(NPC_Y, general_route(NPK_S, NPK_Y, sm, want));
        EXPECT_TRUE(agree(y, want));
        std::vector<Cd> back = y;
        ASSERT_EQ(1, ma_convert(3, NPK_Y, NPK_S, back.data(), back.data(), r3.data()));
        // Starts from y and not from back, which now holds S, so both routes convert the same
        // matrix.
        ASSERT_EQ(NPC_S, general_route(NPK_Y, NPK_S, y, want));
        EXPECT_TRUE(agree(back, want));
    }
    // S = -I has no admittance form: the general conversion answers, as before.
    std::vector<Cd> minus_i(9), got(9), want;
    // Steps of 4 hit the diagonal elements 0, 4 and 8 of a 3 x 3 matrix.
    for (int k = 0; k < 9; k += 4) minus_i[k] = {-1, 0};
    const int made = ma_convert(3, NPK_S, NPK_Y, minus_i.data(), got.data(), r3.data());
    EXPECT_EQ(made, general_route(NPK_S, NPK_Y, minus_i, want) == NPC_Y ? 1 : 0);
    // Exact equality is asked for because both results should come from the same general route.
    // The second condition accepts a NaN on both sides, as NaN is the only value that differs from
    // itself.
    for (int k = 0; k < 9; ++k)
        EXPECT_TRUE(got[k] == want[k] || (got[k].re != got[k].re && want[k].re != want[k].re)) << k;
}

TEST_F(FrontEnd, RefusalsReportAndReturnZero) {
    const std::vector<Cd> r2{{50, 0}, {50, 0}};
    // The texts are compared exactly, including the missing space in "ma:Y/Z parameters". The
    // codes 7 and 0 lie just outside the NPK kinds.
    const struct {
        int from, to;
        const char* text;
    } cases[] = {
        {NPK_S, NPK_SIMPLE_Z, "ma: SPARAMETERS default"},
        {NPK_Y, NPK_SIMPLE_Y, "ma:Y/Z parameters"},
        {NPK_Z, NPK_SIMPLE_Z, "ma:Y/Z parameters"},
        {NPK_ABCD, NPK_SIMPLE_Y, "ma: ABCD default"},
        {NPK_SIMPLE_Z, NPK_Z, "ma: SIMPLE_Z default"},
        {NPK_SIMPLE_Y, NPK_Z, "ma: SIMPLE_Y default"},
        {7, NPK_S, "ma: outer default"},
        {0, NPK_Y, "ma: outer default"},
    };
    for (const auto& c : cases) {
        // Distinct values in each part make any write by a refused conversion visible.
        std::vector<Cd> m{{1, 2}, {3, 4}, {5, 6}, {7, 8}};
        const auto before = m;
        EXPECT_EQ(0, ma_convert(2, c.from, c.to, m.data(), m.data(), r2.data()));
        EXPECT_EQ(c.text, last());
        EXPECT_EQ(SYSMSG_ERROR, sys_msglist_entry(sys_msglist_count() - 1)->kind);
        for (int k = 0; k < 4; ++k) EXPECT_TRUE(m[k] == before[k]);
    }
    // Equal kinds are no refusal: the call reports success and the data stay as they were.
    std::vector<Cd> m{{1, 2}, {3, 4}, {5, 6}, {7, 8}};
    EXPECT_EQ(1, ma_convert(2, NPK_Y, NPK_Y, m.data(), m.data(), r2.data()));
    EXPECT_EQ(3.0, m[1].re);
}

TEST_F(FrontEnd, MoreThanTwentyPortsRefused) {
    // One port above the limit. The matrix and references have the full size, so the count is the
    // only reason to refuse.
    const int n = 21;
    std::vector<Cd> m(n * n, Cd{0.01, 0}), z0(n, Cd{50, 0});
    const auto before = m;
    EXPECT_EQ(0, ma_convert(n, NPK_Y, NPK_S, m.data(), m.data(), z0.data()));
    EXPECT_EQ("ma: more than 20 ports", last());
    for (size_t k = 0; k < m.size(); ++k) ASSERT_TRUE(m[k] == before[k]);
    // Twenty ports still pass.
    std::vector<Cd> y(20 * 20, Cd{0, 0});
    // 0.02 is the admittance of a 50 ohm load, so every port is matched and S must vanish.
    for (int i = 0; i < 20; ++i) y[i * 20 + i] = {0.02, 0};
    EXPECT_EQ(1, ma_convert(20, NPK_Y, NPK_S, y.data(), y.data(), z0.data()));
    EXPECT_NEAR(0.0, cmod(y[0]), 1e-15);
}

TEST_F(FrontEnd, NoiseConversions) {
    // K_Y = T K_A T^H with T = [[-Y11, 1], [-Y21, 0]].
    const std::vector<Cd> y{{0.02, 0.01}, {-0.01, 0}, {0.05, -0.02}, {0.03, 0}};
    const std::vector<Cd> ka{{2, 0}, {0.5, 0.25}, {0.5, -0.25}, {3, 0}};
    std::vector<Cd> k(4);
    EXPECT_EQ(1, ma_convert_abcd_y(2, NPK_ABCD, NPK_Y, y.data(), ka.data(), k.data()));
    // The nonzero entries of T in the first column. With these numbers |t11|^2 K11 = 0.001, 2
    // Re(t11 K12) = -0.015 and K22 = 3, so the first element comes to 2.986.
    const Cd t11 = -y[0], t21 = -y[2];
    // (T K T^H)_11 = |t11|^2 K11 + 2 Re(t11 K12) + K22
    const double k11 = cabsq(t11) * 2 + 2 * (t11 * ka[1]).re + 3;
    EXPECT_NEAR(k11, k[0].re, 1e-14);
    EXPECT_NEAR(0.0, k[0].im, 1e-14);
    // The second row of T is (t21, 0), so only the first row of K_A enters. The two checks after
    // this element confirm that the result is Hermitian.
    const Cd k21 = t21 * (ka[0] * conj(t11) + ka[1]) + Cd{0, 0};
    EXPECT_NEAR(k21.re, k[2].re, 1e-14);
    EXPECT_NEAR(k21.im, k[2].im, 1e-14);
    EXPECT_NEAR(k[1].re, k[2].re, 1e-14);
    EXPECT_NEAR(k[1].im, -k[2].im, 1e-14);

    // Equal kinds copy the correlation matrix without using Y. The two refusals after it show that
    // source and target are checked separately, each with its own message.
    std::vector<Cd> same(4);
    EXPECT_EQ(1, ma_convert_abcd_y(2, NPK_ABCD, NPK_ABCD, y.data(), ka.data(), same.data()));
    EXPECT_TRUE(same[1] == ka[1]);
    EXPECT_EQ(0, ma_convert_abcd_y(2, NPK_S, NPK_Y, y.data(), ka.data(), k.data()));
    EXPECT_EQ("ma: Can only convert from abcd", last());
    EXPECT_EQ(0, ma_convert_abcd_y(2, NPK_ABCD, NPK_S, y.data(), ka.data(), k.data()));
    EXPECT_EQ("ma: Can only convert to Y", last());

    // A lossless admittance matrix has no thermal noise.
    const std::vector<Cd> lossless{{0, 0.02},  {0, -0.01}, {0, 0.005}, {0, -0.01}, {0, 0.03},
                                   {0, 0.002}, {0, 0.005}, {0, 0.002}, {0, -0.04}};
    // The sevens prove that zeros are written and not just left in place. For a symmetric, purely
    // imaginary Y the terms of Y + Y^H cancel exactly, so the comparison needs no tolerance.
    std::vector<Cd> kn(9, Cd{7, 7});
    EXPECT_EQ(1, ma_passive_noise(3, NPK_Y, NPK_Y, lossless.data(), kn.data(), nullptr));
    for (auto v : kn) EXPECT_EQ(0.0, cmod(v));
    // Unequal off-diagonal terms show which one is conjugated: K12 = y12 + conj(y21) = (-0.01 +
    // 0.003j) + (-0.01 - 0.001j) = -0.02 + 0.002j. The diagonal term is twice 0.02.
    std::vector<Cd> lossy{{0.02, 0.01}, {-0.01, 0.003}, {-0.01, 0.001}, {0.04, 0}};
    ASSERT_EQ(1, ma_passive_noise(2, NPK_Y, NPK_Y, lossy.data(), kn.data(), nullptr));
    EXPECT_DOUBLE_EQ(0.04, kn[0].re);
    EXPECT_DOUBLE_EQ(-0.02, kn[1].re);
    EXPECT_DOUBLE_EQ(0.002, kn[1].im);

    // Packed S and chain forms of a matched attenuator of 3 dB (S21 = 1/sqrt 2).
    const double t = 1 / std::sqrt(2.0);
    const std::vector<Cd> s{{0, 0}, {t, 0}, {t, 0}, {0, 0}}, r2{{50, 0}, {50, 0}};
    // Four doubles take the room of two Cd, enough because the S target writes the packed form and
    // not a 2 x 2 matrix. Each diagonal term is 1 - |S21|^2 = 0.5.
    double packed[4];
    EXPECT_EQ(1, ma_passive_noise(2, NPK_S, NPK_S, s.data(), reinterpret_cast<Cd*>(packed), r2.data()));
    EXPECT_NEAR(0.5, packed[0], 1e-15);
    EXPECT_NEAR(0.5, packed[3], 1e-15);
    std::vector<Cd> abcd = s;
    // Builds the chain form of the same attenuator, so both source kinds must lead to the same
    // packed noise.
    ASSERT_EQ(1, ma_convert(2, NPK_S, NPK_ABCD, abcd.data(), abcd.data(), r2.data()));
    double from_chain[4];
    EXPECT_EQ(1, ma_passive_noise(2, NPK_ABCD, NPK_S, abcd.data(), reinterpret_cast<Cd*>(from_chain), r2.data()));
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(packed[i], from_chain[i], 1e-14);

    // The message follows the requested target and not the source: asking for Y names "y to y"
    // whatever was given.
    const struct {
        int from, to;
        const char* text;
    } refusals[] = {
        {NPK_S, NPK_Y, "ma: Can only convert from y to y"},
        {NPK_Y, NPK_S, "ma: Can only convert from S to S or abcd"},
        {NPK_S, NPK_ABCD, "ma: Can only convert from abcd to abcd"},
        {NPK_Y, NPK_Z, "ma: Can only convert to s2p"},
    };
    for (const auto& c : refusals) {
        EXPECT_EQ(0, ma_passive_noise(2, c.from, c.to, s.data(), kn.data(), r2.data()));
        EXPECT_EQ(c.text, last());
    }
}

}  // namespace
