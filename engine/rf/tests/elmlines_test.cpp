// Line models against independent references: scikit-rf's MLine, Coaxial and
// RectangularWaveguide, the published Kirschning-Jansen and Wheeler forms, the exact stripline
// impedance and atlc's field solution (fixtures made by make_element_fixtures.py).
#include <gtest/gtest.h>

#include <cmath>

#include "elmtest.h"

namespace {

constexpr float kCopper = 1.72f;  // micro-ohm cm

TEST(Microstrip, MatchesMLineAndPublishedForms) {
    const auto recs = et::rows("mline");
    const auto statics = et::rows("static");
    const auto points = et::rows("point");
    ASSERT_EQ(recs.size(), 5u);
    size_t p = 0;
    for (size_t c = 0; c < recs.size(); ++c) {
        const auto& r = recs[c];
        const float w = r[0], h = r[1], t = r[2], er = r[3], tand = r[4];
        et::Metal m;
        if (t > 0) m = {kCopper, t};
        const auto sub = et::microstrip(h, er, 0, tand, m);
        for (int k = 0; k < 5; ++k, ++p) {
            const auto& pt = points[p];
            et::one_line(sub, w, pt[0]);
            ASSERT_EQ(model_error.status, 0) << model_error.message;
            SCOPED_TRACE(testing::Message() << "case " << c << " f " << pt[0]);
            // Quasi-static values at the lowest point: the thickness enters the impedance through
            // the widened strip alone, which leaves it within 0.5 % of MLine's for a thick strip.
            if (k == 0) { EXPECT_NEAR(line_block.z0[0], statics[c][0], (t > 0 ? 5e-3 : 2e-4) * statics[c][0]); }
            EXPECT_NEAR(line_block.eeff[0], pt[1], 2e-4 * pt[1]);
            EXPECT_NEAR(line_block.z0[0], pt[2], (t > 0 ? 5e-3 : 5e-4) * pt[2]);
            EXPECT_NEAR(line_block.alpd[0], pt[3], 1e-3 * pt[3] + 1e-6);
            // Conductor loss: the incremental-inductance rule by finite differences.
            if (t > 0) { EXPECT_NEAR(line_block.alpc[0], pt[4], 0.03 * pt[4]); }
        }
    }
}

TEST(Microstrip, PhaseOfALineSectionFollowsItsPermittivity) {
    // TRL W P sub: the chain of the section is the ideal line of Z0 and θ = β·P.
    const auto sub = et::microstrip(0.635e-3f, 9.8f, 0, 0);
    const double f = 5e9, len = 0.01;
    const auto r = et::eval(25, 4, {1, 2, -1, -1, 0.6e-3, len, 2}, 4, f, sub);
    ASSERT_EQ(model_error.status, 0) << model_error.message;
    EXPECT_EQ(r.form, FORM_Y2);
    et::one_line(sub, 0.6e-3f, f);
    const double th = std::sqrt(line_block.eeff[0]) * 2 * M_PI * f / 299792512.0 * len, z = line_block.z0[0];
    EXPECT_TRUE(et::near(r.m[0], {0, -1 / (z * std::tan(th))}, 1e-4));
    EXPECT_TRUE(et::near(r.m[1], {0, 1 / (z * std::sin(th))}, 1e-4));
    // Port 1 returns at node 3, port 2 at node 4: an indefinite matrix, whose rows sum to 0.
    EXPECT_TRUE(et::near(r.m[3], {-r.m[1].re, -r.m[1].im}, 1e-6));
    for (int i = 0; i < 4; ++i) {
        Cd sum{0, 0};
        for (int j = 0; j < 4; ++j) sum = sum + r.m[i * 4 + j];
        EXPECT_LT(cmod(sum), 1e-6 * cmod(r.m[0])) << i;
    }
}

TEST(Stripline, MatchesExactZeroThicknessForm) {
    for (const auto& r : et::rows("strip0")) {
        const float w = r[0], b = 1, t = 0, er = 1, fg = 1;
        float z;
        STRZ0(&w, &b, &t, &er, &fg, &z);
        // Hilberg's ratio of the elliptic integrals is good to a few parts per million.
        EXPECT_NEAR(z, r[1], 1e-4 * r[1]) << w;
    }
}

TEST(Stripline, MatchesAtlcFieldSolution) {
    for (const auto& r : et::rows("stripatlc")) {
        const float w = r[0], b = 1, t = r[1], er = 1, fg = 1;
        float z;
        STRZ0(&w, &b, &t, &er, &fg, &z);
        // Wheeler's thick-strip form against a finite-difference solution on an 80-pixel grid.
        EXPECT_NEAR(z, r[2], 0.02 * r[2]) << w << " " << t;
    }
}

TEST(Stripline, ConductorLossFollowsTheIncrementalInductanceRule) {
    for (const auto& r : et::rows("striploss")) {
        const float w = r[0], b = r[1], t = r[2], er = r[3], rs = r[4];
        float alpha;
        STPLS1(&w, &b, &t, &er, &rs, &alpha);
        EXPECT_NEAR(alpha, r[5], 0.05 * r[5]) << w << " " << t;
    }
}

TEST(Stripline, LineThroughSubstrateHasPlaneWaveLosses) {
    et::one_line(et::stripline(2e-3f, 1.0f, 0.001f), 1e-3f, 1e9);
    ASSERT_EQ(model_error.status, 0) << model_error.message;
    EXPECT_NEAR(line_block.alpd[0], 26.6172e-3 / 2.54, 1e-7);
    EXPECT_FLOAT_EQ(line_block.eeff[0], 1.0f);
    EXPECT_EQ(line_block.alpc[0], 0.0f);  // no metal layers
}

TEST(Coax, MatchesScikitRfCoaxial) {
    for (const auto& r : et::rows("coax")) {
        const float di = r[0], dout = r[1], er = r[2], tand = r[3], rb = r[4], len = 1;
        ELMINI();
        et::set_freq(r[5]);
        float z, alpha, ad, ac, beta;
        COAXLC(&di, &dout, &len, &er, &tand, &rb, &z, &alpha, &ad, &ac, &beta);
        SCOPED_TRACE(testing::Message() << "f " << r[5]);
        // 60 ohm in place of the free-space impedance over 2π: 7e-4 apart.
        EXPECT_NEAR(z, r[6], 1e-3 * r[6]);
        EXPECT_NEAR(ac, r[7], 2e-3 * r[7]);
        EXPECT_NEAR(ad, r[9], 1e-3 * r[9] + 1e-12);
        EXPECT_NEAR(beta, r[8], 1e-4 * r[8]);
    }
}

TEST(Waveguide, MatchesScikitRfRectangularWaveguide) {
    for (const auto& r : et::rows("rwg")) {
        const double a = r[0], b = r[1], f = r[5], len = 0.1;
        // The wall metal as a surface resistance at f itself.
        et::Metal m;
        if (r[4] > 0)
            m = {0, 0, static_cast<float>(std::sqrt(M_PI * f * 4e-7 * M_PI * r[4])), static_cast<float>(f), 0};
        const auto sub = et::waveguide(r[2], r[3], 1, m);
        const auto res = et::eval(30, 1, {1, 2, -1, a, b, len, 2}, 3, f, sub);
        ASSERT_EQ(model_error.status, 0) << model_error.message;
        SCOPED_TRACE(testing::Message() << "er " << r[2] << " f " << f);
        EXPECT_NEAR(model.aline, (r[6] + r[8]) * len, 3e-3 * (r[6] + r[8]) * len + 1e-9);
        EXPECT_NEAR(model.bline, r[7] * len, 1e-4 * r[7] * len);
        EXPECT_EQ(res.m[2].re, 0.0);  // third node unconnected
    }
}

TEST(LayeredConductor, ThreeLayersMatchTheImpedanceRecursion) {
    for (const auto& r : et::rows("rs3")) {
        float rho[3] = {static_cast<float>(r[0]), static_cast<float>(r[1]), static_cast<float>(r[2])};
        float t[3] = {static_cast<float>(r[3]), static_cast<float>(r[4]), static_cast<float>(r[5])};
        const float f = r[6];
        const int32_t n = 3;
        float rs, d;
        RSLAYR(&n, &f, rho, t, &rs, &d);
        // The wave reflected at the base crosses the middle layer twice: e^(-x2), not e^(-x2/2),
        // which is 1.7 to 15 % off here.
        EXPECT_NEAR(rs, r[7], 2e-4 * r[7]);
    }
}

}  // namespace
