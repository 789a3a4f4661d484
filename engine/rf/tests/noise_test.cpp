// Noise factors against Friis, output noise into a load, and the budget quantities.
#include <cmath>
#include <cstdlib>
#include <vector>

#include "rftest.h"

namespace {

class NoiseTest : public RfTest {
protected:
    // The noise factor from port 1 to port 2 of a solved two-port system, both ends at 50 ohms.
    static double system_noise_factor(SystemRecord* s, int i = 0, int j = 1) {
        RfSystem* rs = rf_sys(s);
        Cd y[4], n[4];
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 2; ++c) {
                y[2 * r + c] = rs->Yred->crow(r)[c];
                n[2 * r + c] = rs->Nred->crow(r)[c];
            }
        const Cd z[2] = {{50, 0}, {50, 0}};
        return ma_noise_factor(y, n, z, i, j, 2);
    }
    static void terminate(SystemRecord* s) {
        for (int i = 0; i < rf_port_count(s); ++i) rf_terminal(s->node_records[i])->termination = {50, 0};
    }
};

TEST_F(NoiseTest, MatchedAttenuatorHasItsLossAsNoiseFactor) {
    SystemRecord* s = build("SYS\nA: ATTE* 1 2 ATTENUATION=6dB\nC: 2POR 1 2\nEND\nSOURCE\nEND\n");
    ASSERT_NE(s, nullptr) << all();
    ASSERT_TRUE(rf_solve_point(s, 1e9, 1));
    EXPECT_NEAR(system_noise_factor(s), std::pow(10.0, 0.6), 1e-9);
    // The same from port 2 back to port 1.
    EXPECT_NEAR(system_noise_factor(s, 1, 0), std::pow(10.0, 0.6), 1e-9);
    // Into a matched load it delivers kT per hertz of noise bandwidth.
    terminate(s);
    EXPECT_NEAR(rf_output_noise(node(s, 2), s) / (rf_kboltz() * rf_var(EQ_TEMP)), 1.0, 1e-9);
}

TEST_F(NoiseTest, CascadeFollowsFriis) {
    SystemRecord* s = build(
        "SYS\nA: TWO 1 2 MS12=0 MS21=3.16227766 NF=2dB\nL: ATTE* 2 3 ATTENUATION=3dB\n"
        "B: TWO 3 4 MS12=0 MS21=2 NF=4dB\nC: 2POR 1 4\nEND\nSOURCE\nEND\n");
    ASSERT_NE(s, nullptr) << all();
    ASSERT_TRUE(rf_solve_point(s, 1e9, 1));
    const double g1 = 10.0, l = std::pow(10.0, 0.3), g2 = 4.0;
    const double f1 = std::pow(10.0, 0.2), f2 = std::pow(10.0, 0.4);
    const double friis = f1 + (l - 1) / g1 + (f2 - 1) / (g1 / l);
    EXPECT_NEAR(system_noise_factor(s), friis, 1e-7);
    // Output noise: F G k T with G the transducer gain.
    terminate(s);
    const double g = rf_transducer_gain(node(s, 1), node(s, 4), s);
    EXPECT_NEAR(g, 3.16227766 * 3.16227766 / l * g2, 1e-6);
    EXPECT_NEAR(rf_output_noise(node(s, 4), s) / (friis * g * rf_kboltz() * rf_var(EQ_TEMP)), 1.0, 1e-7);
}

TEST_F(NoiseTest, NoiseFactorGuardsAndThreePorts) {
    // A passive three-port at one temperature: from port 1 to port 3 with port 4 terminated, the
    // noise factor is the reciprocal of the available gain (Bosma).
    SystemRecord* s = build(
        "SYS\nA: ATTE* 1 2 ATTENUATION=6dB VSWR1=1.3\nB: ATTE* 2 3 ATTENUATION=1dB VSWR2=1.6\n"
        "D: ATTE* 2 4 ATTENUATION=2dB\nC: 3POR 1 3 4\nEND\nSOURCE\nEND\n");
    ASSERT_NE(s, nullptr) << all();
    ASSERT_TRUE(rf_solve_point(s, 1e9, 1));
    RfSystem* rs = rf_sys(s);
    std::vector<Cd> yy(9), nn(9);
    ComplexMatrix* w = ma_mat_new(3, 3);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            yy[3 * r + c] = w->crow(r)[c] = rs->Yred->crow(r)[c];
            nn[3 * r + c] = rs->Nred->crow(r)[c];
        }
    // Source and port 4 in 50 ohms, port 3 open: its open-circuit voltage and output impedance.
    w->crow(0)[0].re += 1.0 / 50;
    w->crow(2)[2].re += 1.0 / 50;
    ComplexMatrix* inv = ma_mat_inverse(w);
    const Cd vj = inv->crow(1)[0] * std::sqrt(4.0 / 50);  // 1 W available from the source
    const Cd zout = inv->crow(1)[1];
    const double ga = cabsq(vj) / (4 * zout.re);
    const Cd z3[3] = {{50, 0}, {50, 0}, {50, 0}};
    EXPECT_NEAR(ma_noise_factor(yy.data(), nn.data(), z3, 0, 1, 3), 1 / ga, 1e-9);
    ma_mat_free(w);
    ma_mat_free(inv);
    // Undefined cases and a noiseless two-port.
    const Cd y[4] = {{0.02, 0}, {0, 0}, {-0.04, 0}, {0.02, 0}};
    const Cd none[4] = {};
    const Cd z[2] = {{50, 0}, {50, 0}};
    EXPECT_EQ(ma_noise_factor(y, none, z, 0, 1, 2), 1.0);
    const Cd short_src[2] = {{0, 0}, {50, 0}};
    EXPECT_EQ(ma_noise_factor(y, none, short_src, 0, 1, 2), 1e30);
    const Cd no_gain[4] = {{0.02, 0}, {0, 0}, {0, 0}, {0.02, 0}};
    EXPECT_EQ(ma_noise_factor(no_gain, none, z, 0, 1, 2), 1e30);
    EXPECT_EQ(ma_noise_factor(y, none, z, 0, 0, 1), 1.0);
}

TEST_F(NoiseTest, BudgetOfAMatchedChain) {
    SystemRecord* s = build(
        "SYS\nA: ATTE* 1 2 ATTENUATION=3dB\nB: TWO 2 3 MS12=0 MS21=3.16227766 NF=3dB\n"
        "D: DELAY 3 4 T=0.1ns\nL: ATTE* 4 5 ATTENUATION=2dB\nC: 2POR 1 5\nEND\nSOURCE\nEND\n");
    ASSERT_NE(s, nullptr) << all();
    ASSERT_TRUE(rf_solve_point(s, 1e9, 1));
    terminate(s);
    // The chain input entry: matched, a unit through.
    Cd* in = rf_cascade_sparams(s, 1, 2, 0, 1);
    ASSERT_NE(in, nullptr);
    EXPECT_LT(cmod(in[0]), 1e-9);
    EXPECT_LT(cmod(in[2] - Cd{1, 0}), 1e-12);
    std::free(in);
    EXPECT_EQ(rf_cascade_noise_factor(s, 1, 2, 0, 1), 1.0);
    // Up to the amplifier: the pad's loss, then Friis.
    const double l = std::pow(10.0, 0.3), f = std::pow(10.0, 0.3);
    EXPECT_NEAR(rf_cascade_noise_factor(s, 1, 2, 1, 2), l, 1e-9);
    EXPECT_NEAR(rf_cascade_noise_factor(s, 1, 2, 2, 3), l + (f - 1) * l, 1e-7);
    Cd* sp = rf_cascade_sparams(s, 1, 2, 3, 4);
    ASSERT_NE(sp, nullptr);
    const double theta = -2 * M_PI * 1e9 * 0.1e-9;
    EXPECT_LT(cmod(sp[2] - Cd{std::cos(theta), std::sin(theta)} * (3.16227766 / std::sqrt(l))), 1e-7);
    std::free(sp);
    // Stage quantities.
    ElementRecord* b = rf_find_stage(s, 2, 3);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->id, 1);
    EXPECT_EQ(rf_find_stage(s, 1, 4), nullptr);
    EXPECT_NEAR(rf_totals_noise(b, 1, 2), f, 1e-9);
    Cd* t = rf_totals_matrix(b);
    EXPECT_LT(cmod(t[2] - Cd{3.16227766, 0}), 1e-9);
    std::free(t);
}

TEST_F(NoiseTest, BudgetAtALaterPointOfASweepIsThatOfThePointAfresh) {
    // Later points of a steady sweep keep the whole nodal matrices and the lumped elements' own
    // matrices behind their compact copies; the budget inside the chain reads the former whole,
    // each element's totals the latter.
    SystemRecord* s = build(
        "SYS\nR1: RES 1 0 R=870\nL1: IND 1 2 L=2.5E-9 Q=30 F=1E9\nC1: CAP 2 0 C=2E-12\nR2: RES 2 3 R=5.8\n"
        "L2: IND 3 4 L=3E-9\nC2: CAP 4 0 C=1E-12\nC: 2POR 1 4\nEND\nSOURCE\nEND\n");
    ASSERT_NE(s, nullptr) << all();
    auto budget = [&] {
        terminate(s);
        std::vector<double> b;
        for (int i = 0; i < s->nrf; ++i) {
            Cd* t = rf_totals_matrix(s->rf[i]);
            for (int k = 0; t && k < 4; ++k) b.insert(b.end(), {t[k].re, t[k].im});
            std::free(t);
            b.push_back(rf_totals_noise(s->rf[i], 1, 2));
        }
        b.insert(b.end(), {rf_cascade_noise_factor(s, 1, 2, 2, 3), rf_stage_power(s, 1, 2, 2, 3)});
        Cd* sp = rf_cascade_sparams(s, 1, 2, 2, 3);
        for (int i = 0; sp && i < 4; ++i) b.insert(b.end(), {sp[i].re, sp[i].im});
        std::free(sp);
        return b;
    };
    rf_begin_sweep();
    for (double f : {0.5e9, 0.9e9, 1.5e9}) ASSERT_TRUE(rf_solve_point(s, f, 1));
    const std::vector<double> swept = budget();
    rf_begin_sweep();
    ASSERT_TRUE(rf_solve_point(s, 1.5e9, 1));
    const std::vector<double> fresh = budget();
    ASSERT_EQ(swept.size(), 10u + 6 * 9);
    for (size_t k = 0; k < swept.size(); ++k) EXPECT_EQ(swept[k], fresh[k]) << k;
}

TEST_F(NoiseTest, StagePowerIntoAComplexLoad) {
    // A lossless delay in front of a reflecting one-port: the power entering node 2 is the power
    // the one-port takes, Re(Y) |V|^2 at its own node.
    SystemRecord* s = build("DATA\nRF: FILE=" + rf_data_dir() +
                            "/refl.s1p\nEND\nSYS\nA: ATTE* 1 2 ATTENUATION=3dB\nD: DELAY 2 3 T=0.13ns\n"
                            "T: ONE 3 RF\nC: 1POR 1\nEND\nSOURCE\nEND\n");
    ASSERT_NE(s, nullptr) << all();
    ASSERT_TRUE(rf_solve_point(s, 1e9, 0));
    terminate(s);
    rf_terminal(node(s, 1))->excitation = {2.0 / 50, 0};
    rf_solve_system(s, 0, 0);
    ElementRecord* load = element(s, 14);
    const double want = load->response[0].re * cabsq(rf_terminal(node(s, 3))->voltage);
    const Cd z = rf_pin_impedance(s, element(s, 171), 1, 0, 0, 0);
    ASSERT_GT(std::fabs(z.im), 1.0);  // the load seen at node 2 is complex
    EXPECT_NEAR(rf_stage_power(s, 1, 2, 1, 2) / want, 1.0, 1e-9);
    // A purely reactive load takes nothing: the sentinel.
    SystemRecord* r = build("SYS\nA: ATTE* 1 2 ATTENUATION=3dB\nD: DELAY 2 3 T=0.13ns\nC: 1POR 1\nEND\nSOURCE\nEND\n");
    ASSERT_NE(r, nullptr) << all();
    ASSERT_TRUE(rf_solve_point(r, 1e9, 0));
    terminate(r);
    EXPECT_EQ(rf_stage_power(r, 1, 2, 1, 2), 2e38);
}

TEST_F(NoiseTest, CascadeTwoPortIsDefinedOnEveryPath) {
    SystemRecord* s = build(
        "SYS\nA: ATTE* 1 2 ATTENUATION=3dB\nB: ATTE* 2 3 ATTENUATION=3dB\nC: 2POR 1 3\nEND\n"
        "SOURCE\nEND\n");
    ASSERT_NE(s, nullptr) << all();
    ASSERT_TRUE(rf_solve_point(s, 1e9, 1));
    Cd y2[4], n2[4];
    for (Cd& c : y2) c = {7, 7};
    for (Cd& c : n2) c = {7, 7};
    const Cd z[2] = {{50, 0}, {50, 0}};
    // From an internal node nothing is computed: the outputs are zero, not left over.
    rf_cascade_twoport(s, rf_pin(s->rf[1], 0), rf_pin(s->rf[1], 1), y2, n2, 0, 0, 1, z);
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(y2[i] == (Cd{0, 0}));
        EXPECT_TRUE(n2[i] == (Cd{0, 0}));
    }
}

}  // namespace
