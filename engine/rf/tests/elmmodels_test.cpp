// The element model library: frame and bridge, lumped elements, lines and stubs, cable,
// waveguide, conversions, conductors and substrates; controlled sources, the op-amp and coupled
// inductors against ngspice AC of the same circuits (fixtures by make_element_fixtures.py).
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "elmtest.h"

namespace {

using et::eval;
using et::near;

std::string msg() { return std::string(model_error.message, 80); }
std::string pad(const char* s) { return (std::string(s) + std::string(80, ' ')).substr(0, 80); }

// ---- Frame and bridge ----

TEST(ElmFrame, ConstantsAndUnknownElements) {
    ELMINI();
    EXPECT_EQ(model_const.c, 299792512.0f);
    EXPECT_EQ(model_const.pi, 3.1415927f);
    EXPECT_EQ(model.ilbn, 2);
    model_result.m[5] = {7, 7};
    model.ielmt = 12;
    ELMLIB();
    EXPECT_EQ(model_error.status, 1);
    EXPECT_EQ(model_error.detail, 330);
    EXPECT_STREQ(model_error.tag, "<ELMLIB>  ");
    EXPECT_EQ(msg(), pad("Encountered an element that is not implemented"));
    EXPECT_EQ(model_result.m[5].re, 7.0f);
    // The next element starts from a clear status.
    model.ielmt = 1;
    model.nports = 2;
    model.par[2] = 50;
    ELMLIB();
    EXPECT_EQ(model_error.status, 0);
}

TEST(ElmFrame, MatoutCopiesWhatTheFormHolds) {
    for (int i = 0; i < 16; ++i) model.work[i] = {static_cast<float>(i + 1), 0};
    for (Cf& v : model_result.m) v = {-1, 0};
    int32_t form = 4, n = 4;
    MATOUT(&form, &n);
    EXPECT_EQ(model_result.m[0].re, 1);
    EXPECT_EQ(model_result.m[20].re, 2);  // (1,2)
    EXPECT_EQ(model_result.m[1].re, 3);   // (2,1)
    EXPECT_EQ(model_result.m[21].re, 4);
    EXPECT_EQ(model_result.m[2].re, -1);
    form = 0, n = 5;
    model_result.m[0] = {-1, 0};
    MATOUT(&form, &n);
    EXPECT_EQ(model_result.nports, 5);
    EXPECT_EQ(model_result.m[0].re, -1);
    form = 2, n = 2;
    model_result.m[1] = {-1, 0};
    MATOUT(&form, &n);
    EXPECT_EQ(model_result.m[0].re, 1);
    EXPECT_EQ(model_result.m[1].re, -1);
}

TEST(ElmFrame, BridgeNeverWritesPastTheElementsMatrix) {
    // A waveguide section delivers three terminals; an element of two nodes gets two.
    const auto sub = et::waveguide(1, 0, 1);
    std::vector<Cd> guard(9, Cd{5, 5});
    ELMINI();
    et::set_freq(10e9);
    const int32_t code = 30, set = 1, ports = 2;
    const int16_t nv = 6, nd = 30;
    const double vals[6] = {1, 2, 0.02286, 0.01016, 0.1, 2}, temp = 298;
    EXPECT_EQ(ELMCAL(&code, &set, &nv, vals, &ports, &nd, sub.data(), &temp, guard.data()), FORM_Y);
    EXPECT_EQ(model.nports, 3);
    EXPECT_EQ(guard[4].re, 5.0);  // untouched past 2 x 2
    EXPECT_NE(guard[0].im, 5.0);
}

TEST(ElmFrame, FailedModelLeavesAClearedResponseAndItsMessage) {
    auto r = eval(22, 1, {1, 2, 3, 4, 1000, 1e6, 75, 0, 0}, 4, 1e6);
    EXPECT_EQ(model_error.status, 0);
    r = eval(22, 1, {1, 2, 3, 4, 0, 1e6, 75, 0, 0}, 4, 1e6);
    EXPECT_EQ(model_error.status, 22);
    EXPECT_EQ(msg(), pad("Encountered zero gain specification for OPA element"));
    for (Cd v : r.m) EXPECT_EQ(cmod(v), 0.0);
}

TEST(ElmFrame, ModelFrequency) {
    ELMINI();
    double f = -2.5e9;
    SETOMG(&f);
    EXPECT_EQ(model.f, 2.5e9f);
    EXPECT_EQ(model.omega, 2.5e9f * 6.2831855f);
    f = 0.5;
    SETOMG(&f);
    EXPECT_EQ(model.f, 1.0f);
    f = 0;
    SETFRQ(&f);
    EXPECT_EQ(data_pool.w[1], 1.0f);
}

// ---- Lumped elements ----

TEST(Rlc, ImpedancesAndAdmittances) {
    struct C {
        int code, variant;
        std::vector<double> p;
        double f;
        int form;
        Cd v;
    };
    const double w1 = 2 * M_PI * 1e9, w4 = 4 * w1;
    const std::vector<C> cases = {
        {1, 1, {50}, 1e9, FORM_ONE_Z, {50, 0}},
        {2, 1, {1e-9, 0, 0}, 1e9, FORM_ONE_Z, {0, w1 * 1e-9}},
        {2, 1, {1e-9, 50, 1e9}, 4e9, FORM_ONE_Z, {0.1256637, w4 * 1e-9}},
        {2, 2, {1e-9, 50, 1e9}, 4e9, FORM_ONE_Z, {0.2513274, w4 * 1e-9}},
        {2, 3, {1e-9, 50, 0}, 4e9, FORM_ONE_Z, {0.5026548, w4 * 1e-9}},
        {2, 1, {1e-9, 50, 0}, 1e9, FORM_ONE_Z, {0, w1 * 1e-9}},
        {3, 3, {1e-12, 100, 0}, 1e9, FORM_ONE_Y, {w1 * 1e-14, w1 * 1e-12}},
        {4, 1, {5, 1e-9}, 1e9, FORM_ONE_Z, {5, w1 * 1e-9}},
        {5, 1, {0, 1e-9}, 1e9, FORM_ONE_Z, {0, 0}},
        {5, 1, {100, 1e-9}, 1e9, FORM_ONE_Y, {0.01, -1 / (w1 * 1e-9)}},
        {6,
         1,
         {10, 1e-12},
         1e9,
         FORM_ONE_Y,
         {10 * w1 * w1 * 1e-24 / (1 + 100 * w1 * w1 * 1e-24), w1 * 1e-12 / (1 + 100 * w1 * w1 * 1e-24)}},
        {7, 1, {0, 1e-12}, 1e9, FORM_ONE_Z, {0, 0}},
        {8, 1, {1e-9, 0, 0, 0, 0, 0}, 1e9, FORM_ONE_Y, {0, 0}},
        {8, 1, {1e-9, 0, 0, 1e-12, 0, 0}, 1e9, FORM_ONE_Z, {0, w1 * 1e-9 - 1 / (w1 * 1e-12)}},
        {9, 1, {0, 0, 0, 1e-12, 0, 0}, 1e9, FORM_ONE_Z, {0, 0}},
        {10, 1, {5, 1e-9, 0}, 1e9, FORM_ONE_Y, {0, 0}},
        {10, 1, {5, 1e-9, 1e-12}, 1e9, FORM_ONE_Z, {5, w1 * 1e-9 - 1 / (w1 * 1e-12)}},
        {11, 1, {50, 0, 1e-12}, 1e9, FORM_ONE_Z, {0, 0}},
        {11, 1, {50, 1e-9, 1e-12}, 1e9, FORM_ONE_Y, {0.02, w1 * 1e-12 - 1 / (w1 * 1e-9)}},
    };
    for (const C& c : cases) {
        std::vector<double> v = {1, 0};
        v.insert(v.end(), c.p.begin(), c.p.end());
        const auto r = eval(c.code, c.variant, v, 2, c.f);
        SCOPED_TRACE(testing::Message() << "code " << c.code << " variant " << c.variant);
        EXPECT_EQ(r.form, c.form);
        EXPECT_TRUE(near(r.m[0], c.v, 2e-6));
    }
}

TEST(Rlc, FoundryInductorsAreRefused) {
    eval(2, 5, {1, 0, 3, 0, 0}, 2, 1e9);
    EXPECT_EQ(model_error.status, 1);
    EXPECT_EQ(model_error.detail, 2);
    EXPECT_EQ(msg(), pad("No foundry supported"));
}

// ---- Lines and stubs ----

TEST(Line, ElectricalDescriptions) {
    const double w2 = 2 * M_PI * 2e9;
    eval(25, 1, {1, 2, -1, -1, 50, 0.1, 4, 0, 1e9}, 4, 2e9);
    EXPECT_NEAR(model.bline, 2 * 0.1 * w2 / 299792512.0, 1e-6);
    EXPECT_EQ(model.aline, 0.0f);
    eval(25, 3, {1, 2, -1, -1, 50, 90, 1e9, 1}, 4, 2e9);
    EXPECT_NEAR(model.bline, M_PI, 1e-6);
    EXPECT_NEAR(model.aline, std::sqrt(2.0) * 0.25 * 0.115129255, 1e-7);
    struct Bad {
        int variant;
        std::vector<double> p;
        int detail;
    };
    for (const Bad& b :
         std::vector<Bad>{{2, {50, 0.1, 0, 0, 1e9}, 5}, {1, {50, 0.1, 0.9, 0, 1e9}, 7}, {3, {50, 90, 0, 0}, 6}}) {
        std::vector<double> v = {1, 2, -1, -1};
        v.insert(v.end(), b.p.begin(), b.p.end());
        eval(25, b.variant, v, 4, 1e9);
        EXPECT_EQ(model_error.status, 101);
        EXPECT_EQ(model_error.detail, b.detail);
    }
}

TEST(Line, AttenuationIsLimitedInTheChainMatrix) {
    model.zline = {50, 0};
    model.aline = 50;
    model.bline = 0;
    TRLABC();
    EXPECT_NEAR(model.work[0].re, std::cosh(43.75), 1e-6 * std::cosh(43.75));
}

TEST(Stub, OpenAndShortInputs) {
    // A 60-degree line of 50 ohm.
    const double t = std::tan(M_PI / 3);
    auto r = eval(26, 3, {1, 0, 50, 60, 1e9, 0}, 2, 1e9);
    EXPECT_EQ(r.form, FORM_ONE_Y);
    EXPECT_TRUE(near(r.m[0], {0, t / 50}, 1e-5));
    r = eval(27, 3, {1, 0, 50, 60, 1e9, 0}, 2, 1e9);
    EXPECT_EQ(r.form, FORM_ONE_Z);
    EXPECT_TRUE(near(r.m[0], {0, 50 * t}, 1e-5));
    model.ielmt = 26;
    model.work[0] = {0, 0};
    model.work[2] = {1, 1};
    STUB();
    EXPECT_EQ(model.work[0].re, 0.0f);
    model.work[0] = {2, 0};
    STUB();
    EXPECT_TRUE(near(widen(model.work[0]), {0.5, 0.5}, 1e-7));
}

TEST(Line, OpenEndLengthensAMicrostripOpenStub) {
    const auto sub = et::microstrip(0.635e-3f, 9.8f, 0, 0);
    eval(26, 4, {1, 0, 0.6e-3, 0.01, 2}, 2, 2e9, sub);
    const float b_ost = model.bline;
    eval(27, 4, {1, 0, 0.6e-3, 0.01, 2}, 2, 2e9, sub);
    const float b_sst = model.bline;
    const float dl = DLOPEN(&line_block.w[0], &line_block.h, &line_block.er, &line_block.eeff[0]);
    EXPECT_GT(dl, 0.0f);
    EXPECT_NEAR(b_ost / b_sst, (0.01 + dl) / 0.01, 1e-5);
}

// ---- Cable ----

TEST(Cable, ElectricalDataAndChecks) {
    auto r = eval(29, 1, {1, 2, -1, -1, 50, 1, 1, 1, 0}, 4, 1e9);
    EXPECT_EQ(model_error.status, 0);
    EXPECT_NEAR(model.work[0].re, 0, 1);  // Y matrix now
    // At 1 GHz, C1 = 1 dB/m gives 0.11512925 Np/m; the conductor loss makes Zc capacitive.
    const double beta = 2 * M_PI * 1e9 / 2.997925e8, ac = 0.11512925;
    const Cd zc{50, -ac * 50 / beta};
    const Cd g{ac, beta};
    const Cd ch{std::cosh(g.re) * std::cos(g.im), std::sinh(g.re) * std::sin(g.im)};
    const Cd sh{std::sinh(g.re) * std::cos(g.im), std::cosh(g.re) * std::sin(g.im)};
    EXPECT_TRUE(near(r.m[0], ch / (zc * sh), 1e-4));
    struct Bad {
        int variant;
        std::vector<double> p;
        int detail;
    };
    const std::vector<Bad> bad = {{1, {50, 1, 0.99, 0, 0}, 2}, {2, {50, 1, 0, 0, 0}, 6},
                                  {2, {50, 1, 1.2, 0, 0}, 6},  {1, {0, 1, 1, 0, 0}, 1},
                                  {1, {-50, 1, 1, 0, 0}, 1},   {1, {50, 0, 1, 0, 0}, 3},
                                  {1, {50, 1, NAN, 0, 0}, 2},  {3, {3e-3, 1e-3, 1, 2, 0, 0}, 4}};
    for (const Bad& b : bad) {
        std::vector<double> v = {1, 2, -1, -1};
        v.insert(v.end(), b.p.begin(), b.p.end());
        eval(29, b.variant, v, 4, 1e9);
        EXPECT_EQ(model_error.status, 29);
        EXPECT_EQ(model_error.detail, b.detail);
    }
    eval(29, 3, {1, 2, -1, -1, 1e-3, 3e-3, 0, 2, 0, 0}, 4, 1e9);
    EXPECT_EQ(model_error.status, 302);  // zero length: no admittance matrix
}

// ---- Waveguide ----

TEST(Waveguide, SectionsAndTerminations) {
    const auto air = et::waveguide(1, 0, 1);
    auto r = eval(30, 1, {1, 2, -1, 0.02286, 0.01016, 0.1, 2}, 3, 10e9, air);
    EXPECT_EQ(r.form, FORM_Y);
    EXPECT_EQ(model.nports, 3);
    EXPECT_NEAR(model.zline.re, 444, 1);
    r = eval(30, 1, {1, -1, -1, 0.02286, 0.01016, 0, 2}, 3, 10e9, air);
    EXPECT_EQ(r.form, FORM_ONE_Z);
    EXPECT_NEAR(r.m[0].re, 444, 1);
    r = eval(30, 1, {1, -1, -1, 0.02286, 0.01016, 0, 2}, 3, 5e9, air);
    EXPECT_EQ(r.m[0].re, 0.0);
    EXPECT_GT(r.m[0].im, 0.0);
    eval(30, 1, {1, 2, -1, 0.02286, 0.01016, 0.1, 2}, 3, 5e9, air);
    EXPECT_EQ(model.bline, 0.0f);  // below cut-off the section only attenuates
    eval(30, 1, {1, 2, -1, 0.02286, 0.01016, 0, 2}, 3, 10e9, air);
    EXPECT_EQ(model_error.detail, 9);
    eval(30, 1, {1, 2, -1, 0.02286, 0.01016, 0.1, 2}, 3, 10e9, et::waveguide(1, 0, 0.5));
    EXPECT_EQ(model_error.detail, 6);
    eval(30, 1, {1, 2, -1, 0.02286, 0.01016, 0.1, 2}, 3, 10e9, et::waveguide(1, 0, 0));
    EXPECT_EQ(model_error.status, 0);
    eval(30, 1, {1, 2, -1, 0.02286, 0.01016, 0.1, 2}, 3, 10e9, et::stripline(1e-3f, 2, 0));
    EXPECT_EQ(model_error.detail, 1);
}

// ---- Controlled sources, op-amp, coupled inductors against ngspice ----

std::vector<Cd> pairs(const std::vector<double>& r, size_t from, int n) {
    std::vector<Cd> out;
    for (int i = 0; i < n; ++i) out.push_back({r[from + 2 * i], r[from + 2 * i + 1]});
    return out;
}

TEST(Sources, MatchNgspice) {
    for (const auto& r : et::rows("src")) {
        const auto y = pairs(r, 7, 4);
        const auto res = eval(static_cast<int>(r[0]), 1, {1, 2, -1, -1, r[1], r[2], r[3], r[4], r[5]}, 4, r[6]);
        SCOPED_TRACE(testing::Message() << "code " << r[0] << " f " << r[6]);
        EXPECT_EQ(res.form, FORM_Y2);
        for (int i = 0; i < 2; ++i)
            for (int j = 0; j < 2; ++j) EXPECT_TRUE(near(res.m[i * 4 + j], y[i * 2 + j], 2e-5)) << i << j;
    }
}

TEST(OpAmp, MatchesNgspice) {
    for (const auto& r : et::rows("opa")) {
        const auto y = pairs(r, 6, 16);
        const auto res = eval(22, 1, {1, 2, 3, 4, r[0], r[1], r[2], r[3], r[4]}, 4, r[5]);
        for (int i = 0; i < 16; ++i) EXPECT_TRUE(near(res.m[i], y[i], 2e-5)) << i << " f " << r[5];
    }
}

TEST(CoupledInductors, MatchNgspice) {
    for (const auto& r : et::rows("mui")) {
        const auto y = pairs(r, 4, 4);
        const auto res = eval(76, 3, {1, 2, -1, -1, r[0], r[1], r[2], 1}, 4, r[3]);
        for (int i = 0; i < 2; ++i)
            for (int j = 0; j < 2; ++j) EXPECT_TRUE(near(res.m[i * 4 + j], y[i * 2 + j], 1e-5)) << i << j;
    }
}

TEST(CoupledInductors, OrientationClampAndRefusals) {
    auto y12 = [](int variant, double x, double p) {
        const auto r = eval(76, variant, {1, 2, -1, -1, 1e-9, 2e-9, x, p}, 4, 1e9);
        return r.m[1].im;
    };
    EXPECT_NEAR(y12(1, 0.5e-9, 1), 0.045473, 1e-6);
    EXPECT_NEAR(y12(1, -0.5e-9, 1), -0.045473, 1e-6);
    EXPECT_LT(y12(2, 0.5e-9, 0), 0);
    EXPECT_GT(y12(2, 0.5e-9, 1), 0);
    EXPECT_GT(y12(3, 1.0, 1), 1);  // k = 1 is computed at 0.9999
    EXPECT_GT(y12(3, 0.0, 1), 0);  // and k = 0 at 0.0001
    for (auto p : {std::vector<double>{1e-9, 2e-9, 1.2}, std::vector<double>{1e-9, 1e-9, 2e-9}}) {
        eval(76, p[2] > 1e-3 ? 3 : 1, {1, 2, -1, -1, p[0], p[1], p[2], 1}, 4, 1e9);
        EXPECT_EQ(model_error.detail, -2);
    }
    eval(76, 3, {1, 2, -1, -1, 0, 2e-9, 0.5, 1}, 4, 1e9);
    EXPECT_EQ(model_error.status, 76);
    EXPECT_EQ(model_error.detail, -3);
}

TEST(Sources, SmallResistancesAndDelay) {
    auto r = eval(18, 1, {1, 2, -1, -1, 0, 0, 0.1, 0, 0}, 4, 1e9);
    EXPECT_NEAR(r.m[0].re, 1e16, 1e10);
    r = eval(17, 1, {1, 2, -1, -1, 10, 10, 1, 0, 1e-9}, 4, 250e6);
    EXPECT_TRUE(near(r.m[4], {0, -0.1}, 1e-5));  // rotated by -90 degrees
}

// ---- Conversions and special functions ----

TEST(Conversions, EdgeCases) {
    ELMINI();
    model.work[0] = model.work[3] = {1, 0};
    model.work[1] = model.work[2] = {0, 0};
    ABCDTY();
    EXPECT_EQ(model_error.status, 302);
    model.work[0] = model.work[3] = {1, 0};
    model.work[1] = model.work[2] = {0, 0};
    model.z1 = model.z2 = {50, 0};
    ABCDTS();
    EXPECT_TRUE(near(widen(model.work[0]), {0, 0}, 1e-7));
    EXPECT_TRUE(near(widen(model.work[2]), {1, 0}, 1e-7));
    Cf m[4] = {{0.1f, 0}, {-0.1f, 0}, {-0.1f, 0}, {0.1f, 0}};
    const int32_t n = 2;
    YTOA_M(&n, m);
    EXPECT_EQ(m[0].re, 1.0f);
    EXPECT_NEAR(m[2].re, 10.0f, 1e-5);
    EXPECT_EQ(m[1].re, 0.0f);
    Cf z{2e19f, 0};
    int32_t flag;
    RECIPR(&z, &flag);
    EXPECT_NEAR(z.re, 2e-18f, 1e-24);
    for (float k : {0.707107f, 0.7071071f}) EXPECT_NEAR(AKKKPK(&k), 1.0f, 3e-6);
    float k = 0.5f;
    EXPECT_NEAR(AKKKPK(&k), 0.7817, 1e-4);
    k = 1;
    AKKKPK(&k);
    EXPECT_EQ(model_error.status, 401);
    float e1 = 0, x = 174;
    EXPECT_EQ((EXPINT(&x, &e1, &flag), flag), 1);
    x = 0;
    EXPINT(&x, &e1, &flag);
    EXPECT_EQ(e1, -1e36f);
    x = 0.5f;
    EXPINT(&x, &e1, &flag);
    EXPECT_NEAR(e1, 0.5597736, 1e-6);
}

TEST(Conversions, CommonTerminalTransformation) {
    ELMINI();
    const Cf y[4] = {{1, 0}, {2, 0}, {3, 0}, {4, 0}};
    const int32_t a = 2, b = 3, adm = 2, chain = 6;
    std::copy(y, y + 4, two_port_work);
    X1GX2G(&a, &adm);
    EXPECT_EQ(two_port_work[0].re, 10);
    EXPECT_EQ(two_port_work[1].re, -6);
    EXPECT_EQ(two_port_work[2].re, -7);
    EXPECT_EQ(two_port_work[3].re, 4);
    std::copy(y, y + 4, two_port_work);
    X1GX2G(&b, &adm);
    EXPECT_EQ(two_port_work[1].re, -3);
    EXPECT_EQ(two_port_work[3].re, 10);
    two_port_work[0] = {1, 0};
    X1GX2G(&a, &chain);
    EXPECT_EQ(model_error.detail, 3);
    model.ilbn = 3;
    X1GX2G(&a, &adm);
    EXPECT_EQ(model_error.detail, 4);
}

// ---- Microstrip and stripline formulas ----

TEST(MicrostripFormulas, LimitsAndErrors) {
    float u = 0.1f, t = 5.35f;
    DELU1(&u, &t);
    EXPECT_EQ(model_error.detail, 313);
    t = 5.3f;
    EXPECT_GT(DELU1(&u, &t), 0.0f);
    float w = 1, h = 1, f = 39.0f / 25.4f, er = 20, e0 = 12, out = 0;
    EFFRQ(&w, &h, &f, &er, &e0, &out);
    EXPECT_EQ(model_error.status, 0);
    f = 39.01f / 25.4f;
    EFFRQ(&w, &h, &f, &er, &e0, &out);
    EXPECT_EQ(model_error.detail, 1);
    er = 20.5f;
    EFFRQ(&w, &h, &f, &er, &e0, &out);
    EXPECT_EQ(model_error.status, 0);
    w = 100.5f;
    EFFRQ(&w, &h, &f, &er, &e0, &out);
    EXPECT_EQ(model_error.detail, 3);
    float z0s = 50, z0 = 0, zero = 0, fl = 0.5f / 25.4f;
    w = 0.005f;
    Z0FQ(&w, &h, &zero, &z0s, &er, &e0, &fl, &e0, &z0);
    EXPECT_EQ(z0, 50.0f);
    Z0FQ(&w, &h, &zero, &z0s, &er, &e0, &f, &e0, &z0);
    EXPECT_EQ(model_error.status, 98);
}

TEST(StriplineFormulas, Values) {
    float w = 1, b = 1, t = 0, er = 1, fg = 1, z;
    STRZ0(&w, &b, &t, &er, &fg, &z);
    EXPECT_NEAR(z, 65.4, 0.1);
    w = 6;
    STRZ0(&w, &b, &t, &er, &fg, &z);
    EXPECT_NEAR(z, 30 * M_PI / 6.441271186, 1e-4);
    // The inverse returns the width.
    float wi;
    STRWID(&z, &b, &t, &er, &fg, &wi);
    EXPECT_NEAR(wi, 6, 1e-3);
    w = 1, t = 0.02f, z = 0;
    float z2, w2;
    STRZ0(&w, &b, &t, &er, &fg, &z2);
    STRWID(&z2, &b, &t, &er, &fg, &w2);
    EXPECT_NEAR(w2, 1, 0.01);
    float rs = 0.01f, alpha = 1;
    t = 0;
    STPLS1(&w, &b, &t, &er, &rs, &alpha);
    EXPECT_EQ(alpha, 0.0f);
    t = 0.3f;
    STPLS1(&w, &b, &t, &er, &rs, &alpha);
    EXPECT_EQ(model_error.status, 110);
    float a = 0.6f, r;
    t = 0;
    DELWSL(&a, &t, &r);
    EXPECT_NEAR(r, 0.6 + 1.38629436 / M_PI, 1e-6);
    float m[4] = {0, 1, 1, 0}, rhs[2] = {2, 3};
    int32_t n = 2, ierr;
    RSOLVE(m, rhs, &n, &ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_FLOAT_EQ(rhs[0], 3);
    EXPECT_FLOAT_EQ(rhs[1], 2);
    float sing[4] = {0, 0, 1, 1};
    RSOLVE(sing, rhs, &n, &ierr);
    EXPECT_EQ(ierr, 1);
    float x0 = 0, x100 = 100;
    EXPECT_EQ(COTHF(&x0), 1e38f);
    EXPECT_EQ(COTHF(&x100), 1.0f);
}

// ---- Conductors and substrates ----

TEST(Conductors, FilmResistivities) {
    struct C {
        float d;
        int mc;
        float rho;
    };
    for (const C& c : std::vector<C>{{200, 1, 4.408f},
                                     {1000, 1, 3.008f},
                                     {6000, 1, 2.523f},
                                     {7875, 1, 2.5026f},
                                     {100, 2, 44.0f},
                                     {1000, 2, 18.0f},
                                     {5000, 22, 0.0f},
                                     {5000, 23, 250.0f}}) {
        float d = c.d, rho = -1;
        RESIS(&d, &c.mc, &rho);
        EXPECT_NEAR(rho, c.rho, 2e-3 * c.rho + 1e-6) << c.d << " " << c.mc;
        if (c.d < 300 && c.mc == 1) { EXPECT_EQ(d, 300.0f); }
    }
    for (int32_t mc : {0, 24}) {
        float d = 1000, rho = -1;
        RESIS(&d, &mc, &rho);
        EXPECT_EQ(model_error.status, 109);
        EXPECT_EQ(rho, -1.0f);
    }
}

TEST(Conductors, LayeredSurfaceResistance) {
    float rho[3] = {1.673f, 2.44f, 0}, t[3] = {1e-4f, 1e-4f, 0}, rs, d;
    const float dc = 1e-6f;
    int32_t n = 2;
    RSLAYR(&n, &dc, rho, t, &rs, &d);
    EXPECT_NEAR(rs, 1e-6 / (1e-4 / 1.673 + 1e-4 / 2.44), 1e-8);
    float rho3[3] = {1.673f, 5.69f, 2.44f}, t3[3] = {1e-4f, 0, 1e-4f};
    const float f = 1;
    n = 3;
    RSLAYR(&n, &f, rho3, t3, &rs, &d);
    EXPECT_EQ(rho3[1], 2.44f);  // the third layer moved up
    float rho2[3] = {1.673f, 2.44f, 0}, t2[3] = {1e-4f, 1e-4f, 0}, rs2;
    n = 2;
    RSLAYR(&n, &f, rho2, t2, &rs2, &d);
    EXPECT_EQ(rs, rs2);
    float thick[1] = {1.0f}, rho1[1] = {1.673f};
    n = 1;
    RSLAYR(&n, &f, rho1, thick, &rs, &d);
    EXPECT_NEAR(rs, 1.673e-6 / (std::sqrt(1.673) / (2000 * M_PI)), 1e-7);
}

TEST(Substrates, RecordsAndTheirErrors) {
    ELMINI();
    auto getsub = [](const std::vector<int32_t>& rec) {
        et::load(rec);
        int32_t p = 2, icode;
        float v[7], rgh;
        GETSUB(&p, &icode, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &rgh);
        return model_error.detail;
    };
    EXPECT_EQ(getsub(et::microstrip(0, 9.8f, 0, 0)), 5);
    EXPECT_EQ(getsub(et::microstrip(1e-3f, 0.5f, 0, 0)), 4);
    EXPECT_EQ(getsub(et::microstrip(1e-3f, 250, 0, 0)), 4);
    EXPECT_EQ(getsub(et::microstrip(1e-3f, 4, 0, -0.1f)), 7);
    auto wg9 = et::waveguide(0.5f, 0, 1);
    wg9[0] = et::word(9);
    EXPECT_EQ(getsub(wg9), 0);  // read as a waveguide, no permittivity check
    auto bad = et::microstrip(1e-3f, 4, 0, 0);
    bad[0] = et::word(10);
    EXPECT_EQ(getsub(bad), 2);
    // Typed items with statistics: tag 17 holds its value in the next of three words, tag 2 two
    // words on in four.
    et::Record typed;
    typed.value(1).value(17).value(2e-3f).value(0.1f).value(2).value(0.5f).value(6.5f).value(0);
    typed.value(0).item(0.002f).value(0).value(0).value(0).value(0).value(0).value(0).value(0);
    et::load(typed.done());
    int32_t p = 2, icode;
    float v[7], rgh;
    GETSUB(&p, &icode, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &rgh);
    EXPECT_EQ(model_error.status, 0);
    EXPECT_FLOAT_EQ(v[0], 2e-3f);
    EXPECT_FLOAT_EQ(v[1], 6.5f);
    EXPECT_FLOAT_EQ(v[3], 0.002f);
    auto odd = et::microstrip(1e-3f, 4, 0, 0);
    odd[1] = et::word(5);
    EXPECT_EQ(getsub(odd), 3);
}

TEST(Substrates, MetalThicknessReachesTheFilmFormulaInAngstrom) {
    // 1000 Å of gold at direct current: 3.008 micro-ohm cm over 1e-5 cm.
    ELMINI();
    et::load(et::microstrip(1e-3f, 4, 0, 0, {metal_code_word(1), 1e-7f}));
    int32_t p = 2, icode, nlay;
    float v[7], rgh, thick, rs, ratio, skin;
    GETSUB(&p, &icode, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &rgh);
    const float dc = 1e-7f, rough = 0;
    GETRES(&p, &icode, &dc, &rough, &nlay, &thick, &rs, &ratio, &skin);
    EXPECT_EQ(nlay, 1);
    EXPECT_NEAR(rs, 0.3008f, 3e-4);
    EXPECT_NEAR(thick, 1e-5 / 2.54, 1e-9);
}

TEST(Substrates, SurfaceResistanceAndRoughness) {
    ELMINI();
    auto getres = [](const et::Metal& m, float fg, float* rs, float* skin) {
        et::load(et::stripline(2e-3f, 2, 0, m));
        int32_t p = 2, icode, nlay;
        float v[7], rgh, thick, ratio;
        GETSUB(&p, &icode, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &rgh);
        GETRES(&p, &icode, &fg, &rgh, &nlay, &thick, rs, &ratio, skin);
        return model_error.detail;
    };
    float rs1, s1, rs4, s4;
    getres({0, 0, 0.02f, 0, 0}, 1, &rs1, &s1);
    getres({0, 0, 0.02f, 0, 0}, 4, &rs4, &s4);
    EXPECT_FLOAT_EQ(rs1, 0.02f);
    EXPECT_FLOAT_EQ(rs4, 0.04f);
    EXPECT_FLOAT_EQ(s4, s1 / 2);
    EXPECT_EQ(getres({metal_code_word(1), 0}, 1, &rs1, &s1), 4);
    EXPECT_EQ(getres({1.673f, 0}, 1, &rs1, &s1), 3);
    EXPECT_EQ(getres({1.673f, 1e-6f, 0, 0, 0, 1e-6f}, 1, &rs1, &s1), 6);
    EXPECT_EQ(getres({1.673f, 1e-5f, 0, 0, 0, 0}, 1, &rs1, &s1), 0);
}

TEST(Substrates, ArraysForUserModels) {
    double out[20];
    const int32_t code = 30, set = 1, ports = 3;
    const int16_t nv = 0, nd = 30;
    const auto wg = et::waveguide(2.1f, 1e-3f, 1);
    ASSERT_EQ(ELMSUB(&code, &set, &nv, nullptr, &ports, &nd, wg.data(), out), 4);
    EXPECT_EQ(out[0], 4);
    EXPECT_FLOAT_EQ(out[1], 2.1f);
    EXPECT_FLOAT_EQ(out[2], 1e-3f);
    EXPECT_EQ(out[3], 1);
    const auto ms = et::microstrip(1e-3f, 4, 0, 0, {metal_code_word(3), 5e-6f});
    ASSERT_EQ(ELMMET(&code, &set, &nv, nullptr, &ports, &nd, ms.data(), out), 8);
    EXPECT_EQ(out[0], 1);
    EXPECT_FLOAT_EQ(out[1], 1.673f);
    EXPECT_FLOAT_EQ(out[2], 5e-6f);
    auto cpw = wg;
    cpw[0] = et::word(5);
    EXPECT_EQ(ELMSUB(&code, &set, &nv, nullptr, &ports, &nd, cpw.data(), out), 0);
}

// ---- The line routine ----

TEST(LineRoutine, MediaFerritesAndElectricalLengths) {
    auto line = [](const std::vector<int32_t>& sub, double f, int lmode = 0) {
        et::one_line(sub, 1e-3f, f, 0.01f, lmode);
        return model_error.detail;
    };
    auto ss = et::microstrip(1e-3f, 4, 0, 0);
    ss[0] = et::word(3);
    EXPECT_EQ(line(ss, 1e9), 1);
    EXPECT_EQ(line(et::microstrip(1e-3f, 4, 0, 0), 1e9), 0);
    EXPECT_EQ(line_block.hu, 0.0f);
    const auto ferrite = et::microstrip(1e-3f, 12, 0, 0, {}, 1000, 0, 0);
    EXPECT_EQ(line(ferrite, 2e9), 9);
    EXPECT_EQ(line(ferrite, 3e9), 0);
    EXPECT_EQ(line(et::microstrip(1e-3f, 12, 0, 0, {}, 1000, 1000, 0), 3e9), 8);
    EXPECT_EQ(line(et::microstrip(1e-3f, 4, 0, 0), 2e9, 1), 0);
    EXPECT_NEAR(line_block.len[0], 299792512.0 / (4 * std::sqrt(line_block.eef0[0]) * 1e9), 1e-7);
    const auto wide = et::microstrip(1e-5f, 4, 0, 0);
    EXPECT_EQ(line(wide, 1e9), 3);
}

}  // namespace
