// Transformers, the planar spiral transformer with its coupled-strip capacitances, and bends.
#include <gtest/gtest.h>

#include <cmath>

#include "elmtest.h"

namespace {

Cd res(int r, int c) { return widen(model_result.m[(r - 1) + 20 * (c - 1)]); }

TEST(Transformer, IdealWindings) {
    et::eval(16, 1, {1, 2, 0, 0, 2}, 4, 1e9);
    EXPECT_EQ(model_result.form, 50);
    EXPECT_EQ(model_result.nports, 4);
    EXPECT_EQ(res(1, 4).re, 0.5);
    EXPECT_TRUE(res(4, 4) == (Cd{1, 1}));
    et::eval(16, 2, {1, 2, 0, 0, -50, 12.5}, 4, 1e9);
    EXPECT_EQ(res(1, 4).re, -0.5);
    et::eval(16, 4, {1, 2, 3, 4, 5, 6, 2, 3}, 6, 1e9);
    EXPECT_EQ(model_result.form, 51);
    EXPECT_TRUE(res(5, 6) == (Cd{0, 2}));
    EXPECT_TRUE(res(6, 5) == (Cd{2, 0}));
    struct Bad {
        int variant;
        std::vector<double> v;
        int detail;
    };
    for (const Bad& b :
         std::vector<Bad>{{1, {1, 2, 3, 0, 2}, 6}, {1, {1, 2, 0, 0, 0}, 3}, {2, {1, 2, 0, 0, 50, 0}, 3}}) {
        et::eval(16, b.variant, b.v, 4, 1e9);
        EXPECT_EQ(model_error.status, 16);
        EXPECT_EQ(model_error.detail, b.detail);
    }
}

TEST(CoupledStrips, FringeCapacitances) {
    struct C {
        float w, s, er, h, b, c1, c2;
    };
    for (const C& c : std::vector<C>{{10, 5, 9.8f, 635, 1e6f, 0.6073f, 0.001735f},
                                     {10, 1e5f, 9.8f, 635, 1e6f, 0.1250f, 0.1250f},
                                     {10, 1e5f, 1, 635, 1e6f, 0.0220f, 0.0220f},
                                     {150, 30, 9.8f, 100, 1e6f, 0.53007f, 0.059083f}}) {
        const float t = 0;
        EXPECT_NEAR(CPLCP1(&c.w, &c.s, &c.er, &t, &c.h, &c.b), c.c1, 2e-3 * c.c1) << c.w << " " << c.s;
        EXPECT_NEAR(CPLCP2(&c.w, &c.s, &c.er, &t, &c.h, &c.b), c.c2, 0.02 * c.c2) << c.w << " " << c.s;
    }
}

// N = 2, L1 = L2 = 400, W = 10, S = 5 um on 635 um of er 9.8, 3 um of 2.44e-8 ohm m.
void spiral(double f) {
    ELMINI();
    et::set_freq(f);
    const float n = 2, l = 400, w = 10, s = 5, h = 635, t = 3, rho = 2.44e-8f, er = 9.8f;
    SPIRTF(&n, &l, &l, &w, &s, &h, &t, &rho, &er);
}

TEST(SpiralTransformer, ResistanceAtLowFrequency) {
    spiral(10e6);
    EXPECT_NEAR(res(1, 1).re, 0.50911, 1e-4);
    EXPECT_NEAR(res(1, 3).re, -0.50911, 1e-4);
    EXPECT_NEAR(cmod(res(1, 2)), 0, 1e-6);
    EXPECT_NEAR(cmod(res(1, 4)), 0, 1e-6);
}

TEST(SpiralTransformer, AdmittancesAtOneGigahertz) {
    spiral(1e9);
    EXPECT_NEAR(res(1, 1).re, 0.0816, 5e-4);
    EXPECT_NEAR(res(1, 1).im, -0.128, 1e-3);
    EXPECT_NEAR(res(1, 2).re, -0.0781, 5e-4);
    EXPECT_NEAR(res(1, 2).im, 0.0885, 1e-3);
    EXPECT_TRUE(res(1, 3) == res(3, 1));
    EXPECT_TRUE(res(1, 1) == res(4, 4));
}

TEST(SpiralTransformer, LayoutChecksThroughTheElement) {
    const auto sub = et::microstrip(635e-6f, 9.8f, 0, 0, {1.673f, 3e-6f});
    for (double n : {0.5, 2.25, 6.5}) {
        et::eval(16, 3, {1, 2, 0, 0, n, 400e-6, 400e-6, 10e-6, 5e-6, 2}, 4, 1e9, sub);
        EXPECT_EQ(model_error.detail, 3) << n;
    }
    for (double n : {1.0, 1.5}) {
        et::eval(16, 3, {1, 2, 0, 0, n, 400e-6, 400e-6, 10e-6, 5e-6, 2}, 4, 1e9, sub);
        EXPECT_EQ(model_error.status, 0) << n;
        EXPECT_EQ(model_result.form, FORM_Y);
    }
    et::eval(16, 3, {1, 2, 0, 0, 2, 400e-6, 400e-6, 0, 5e-6, 2}, 4, 1e9, sub);
    EXPECT_EQ(model_error.detail, 4);
    // Six turns of 10 + 5 um do not fit into 150 um.
    et::eval(16, 3, {1, 2, 0, 0, 6, 150e-6, 150e-6, 10e-6, 5e-6, 2}, 4, 1e9, sub);
    EXPECT_EQ(model_error.detail, 4);
    et::eval(16, 3, {1, 2, 0, 0, 2, 400e-6, 400e-6, 10e-6, 5e-6, 2}, 4, 1e9, et::stripline(1e-3f, 2, 0));
    EXPECT_EQ(model_error.detail, 2);
}

TEST(Bend, FormsAndChecks) {
    const auto ms = et::microstrip(0.635e-3f, 9.8f, 0, 0.001f);
    const auto sl = et::stripline(2e-3f, 2.2f, 0);
    // Every form delivers a two-port admittance matrix.
    struct Ok {
        int variant;
        std::vector<double> p;
        const std::vector<int32_t>* sub;
    };
    for (const Ok& c : std::vector<Ok>{{1, {0.6e-3, 0, 2}, &ms},
                                       {2, {0.6e-3, 0, 2}, &ms},
                                       {4, {0.6e-3, 0.6e-3, 0, 2}, &ms},
                                       {5, {0.6e-3, 0.6e-3, 180, 0, 2}, &ms},
                                       {1, {1e-3, 0, 2}, &sl},
                                       {2, {1e-3, 0, 2}, &sl},
                                       {5, {1e-3, 3e-3, 90, 0, 2}, &sl}}) {
        std::vector<double> v = {1, 2};
        v.insert(v.end(), c.p.begin(), c.p.end());
        const auto r = et::eval(42, c.variant, v, 2, 2e9, *c.sub);
        EXPECT_EQ(model_error.status, 0) << c.variant << " " << model_error.message;
        EXPECT_EQ(r.form, FORM_Y);
        EXPECT_EQ(model.nports, 2);
        EXPECT_TRUE(std::isfinite(r.m[0].im)) << c.variant;
    }
    // Variants 2 and 3 are the same bend.
    const auto a = et::eval(42, 2, {1, 2, 0.6e-3, 0, 2}, 2, 2e9, ms);
    const auto b = et::eval(42, 3, {1, 2, 0.6e-3, 0, 2}, 2, 2e9, ms);
    EXPECT_TRUE(a.m == b.m);
    struct Bad {
        int variant;
        std::vector<double> p;
        const std::vector<int32_t>* sub;
        int detail;
    };
    for (const Bad& c : std::vector<Bad>{{5, {1e-3, 0.5e-3, 90, 0, 2}, &ms, 12},
                                         {5, {1e-3, 2e-3, 181, 0, 2}, &ms, 13},
                                         {1, {0.6e-3, 0, 101}, &ms, 2},
                                         {1, {0.1e-3, 0, 2}, &ms, 10},
                                         {4, {1e-3, 1e-3, 0, 2}, &sl, 11}}) {
        std::vector<double> v = {1, 2};
        v.insert(v.end(), c.p.begin(), c.p.end());
        et::eval(42, c.variant, v, 2, 2e9, *c.sub);
        EXPECT_EQ(model_error.status, 42);
        EXPECT_EQ(model_error.detail, c.detail);
    }
}

TEST(Bend, RadiationLossOnlyAboveOneMegahertzWithoutDielectricLoss) {
    ELMINI();
    et::set_freq(2e9);
    const float w = 0.6e-3f, h = 0.635e-3f, t = 0, er = 9.8f, lossy = 0.001f, lossless = 0;
    BEND_M(&w, &h, &t, &er, &lossy);
    EXPECT_EQ(model.work[2].re, 0.0f);
    BEND_M(&w, &h, &t, &er, &lossless);
    EXPECT_GT(model.work[2].re, 0.0f);  // a shunt conductance at each port
    et::set_freq(1e6);
    BEND_M(&w, &h, &t, &er, &lossless);
    EXPECT_EQ(model.work[2].re, 0.0f);
}

}  // namespace
