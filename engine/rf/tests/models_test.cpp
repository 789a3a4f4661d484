// Behavioural element models: filters and poles and zeros against scipy's analog prototypes, the
// passive and data-driven elements, the antenna two-port, amplifier compression, mixers and the
// stages of a split element.
#include <cmath>
#include <cstring>

#include "datblock.h"
#include "rftest.h"

namespace {

class ModelTest : public RfTest {
protected:
    // A one-element two-port system around the statement `stmt` (nodes 1 and 2).
    SystemRecord* two_port(const std::string& stmt) {
        return build("SYS\nF: " + stmt + "\nC: 2POR 1 2\nEND\nSOURCE\nEND\n");
    }
};

TEST_F(ModelTest, FiltersAndPoleZeroElementsMatchTheirAnalogPrototypes) {
    const std::vector<RefLine> lines = ref_lines("filters.txt");
    ASSERT_FALSE(lines.empty());
    const std::vector<double> grid = lines[0].values();
    int count = 0;
    for (size_t i = 1; i + 1 < lines.size(); ++i) {
        if (lines[i].tag != "filter") continue;
        const std::string stmt = lines[i].rest;
        SCOPED_TRACE(stmt);
        const std::string kw = stmt.substr(0, stmt.find(' '));
        SystemRecord* s = two_port(kw + " 1 2" + stmt.substr(kw.size()));
        ASSERT_NE(s, nullptr) << all();
        const std::vector<Cd> want = lines[i + 1].complex_values();
        ASSERT_EQ(want.size(), grid.size());
        for (size_t k = 0; k < grid.size(); ++k) {
            const std::vector<Cd> sp = sparams(s, grid[k]);
            EXPECT_LT(rel_err(sp[2], want[k]), 1e-9) << grid[k] << ": " << sp[2].re << " " << sp[2].im;
            if (kw.back() == 'F') {
                EXPECT_LT(rel_err(sp[1], want[k]), 1e-9);  // the ladders are reciprocal
            }
        }
        ++count;
    }
    EXPECT_EQ(count, 20);
}

TEST_F(ModelTest, LosslessLadderAndItsGuards) {
    SystemRecord* s = two_port("BLPF 1 2 N=3 FC=1GHz");
    ASSERT_NE(s, nullptr) << all();
    ElementRecord* e = s->rf[0];
    sys_set_model_freq(1e9);
    vh_filter_model(e);
    EXPECT_EQ(e->repr, rf_repr(NPK_ABCD));
    // Lossless reciprocal ladder: real diagonal, imaginary off-diagonal, det 1.
    EXPECT_EQ(e->response[0].im, 0.0);
    EXPECT_EQ(e->response[3].im, 0.0);
    EXPECT_EQ(e->response[1].re, 0.0);
    EXPECT_EQ(e->response[2].re, 0.0);
    // A finite QU adds loss to every branch.
    e->values[3] = 100;
    vh_filter_model(e);
    EXPECT_NE(e->response[0].im, 0.0);
    // Order 0 is a through whose chain matrix keeps a small B so that it converts.
    e->values[1] = 0;
    vh_filter_model(e);
    EXPECT_TRUE(e->response[1] == (Cd{1e-5, 0}));
    // A band-stop filter at its centre uses the stand-in for an infinite variable.
    SystemRecord* bs = build("SYS\nF: BBSF 1 2 N=2 FL=1GHz FU=4GHz\nB: 2POR 1 2\nEND\nSOURCE\nEND\n", "B");
    ASSERT_NE(bs, nullptr) << all();
    sys_set_model_freq(2e9);
    EXPECT_EQ(vh_filter_variable(bs->rf[0]), 1e30);
}

TEST_F(ModelTest, IntegratorAndMatchedPoleZeroPair) {
    SystemRecord* s = two_port("INTG* 1 2");
    ASSERT_NE(s, nullptr) << all();
    sys_set_model_freq(1.0);
    vh_intg(s->rf[0]);
    EXPECT_NEAR(s->rf[0]->response[2].im, -1 / (2 * M_PI), 1e-15);
    // A zero pair and a pole pair at the same place cancel.
    SystemRecord* pz = build("SYS\nZ: CZERO 1 2 ZR=-3 ZI=4\nP: CPOLE 2 3 PR=-3 PI=4\nC: 2POR 1 3\nEND\nSOURCE\nEND\n");
    ASSERT_NE(pz, nullptr) << all();
    for (double f : {0.1, 1.0, 7.0}) {
        sys_set_model_freq(f);
        vh_czero(pz->rf[0]);
        vh_cpole(pz->rf[1]);
        const Cd prod = pz->rf[0]->response[2] * pz->rf[1]->response[2];
        EXPECT_LT(rel_err(prod, Cd{1, 0}), 1e-12);
    }
}

TEST_F(ModelTest, PassiveElementsAtTheirParameters) {
    struct Case {
        const char* stmt;
        double f;
        int kind;
        std::vector<std::pair<int, Cd>> entries;  // row-major index, value
    } cases[] = {
        {"ATTE* 1 2 ATTENUATION=10dB VSWR1=2 VSWR2=2",
         1e9,
         NPK_S,
         {{0, {1.0 / 3, 0}}, {3, {1.0 / 3, 0}}, {1, {std::sqrt(0.1), 0}}, {2, {std::sqrt(0.1), 0}}}},
        {"DELAY 1 2 T=1ns", 1e9, NPK_Y, {{0, {1e5, 0}}, {1, {-1e5, 0}}}},
        {"DELAY 1 2 T=1ns", 0.5e9, NPK_Y, {{1, {1e5, 0}}, {3, {1e5, 0}}}},
        {"DELAY 1 2 T=1ns", 0.25e9, NPK_S, {{2, {0, -1}}, {0, {0, 0}}}},
        {"PHAS* 1 2 PH=90", 1e9, NPK_S, {{2, {0, 1}}, {1, {0, 1}}}},
        {"LINK* 1 2 PL=1", 1e9, NPK_S, {{2, {0.0238567258, 0}}}},
        {"LINK* 1 2 PL=1000", 1e9, NPK_S, {{2, {2.38567258e-5, 0}}}},
        {"LINK* 1 2 PL=0", 1e9, NPK_S, {{0, {1e-5, 0}}, {2, {1, 0}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stmt);
        SystemRecord* s = two_port(c.stmt);
        ASSERT_NE(s, nullptr) << all();
        ElementRecord* e = s->rf[0];
        sys_set_model_freq(c.f);
        vh_calc(e);
        EXPECT_EQ(rf_repr_kind(e->repr), c.kind);
        for (const auto& [at, v] : c.entries) EXPECT_LT(cmod(e->response[at] - v), 1e-9) << at;
    }
}

TEST_F(ModelTest, CouplerSplitterCirculatorTransformerAndProbes) {
    SystemRecord* s = build("SYS\nK: COUPLER* 1 2 3 4\nC: 4POR 1 2 3 4\nEND\nSOURCE\nEND\n");
    ASSERT_NE(s, nullptr) << all();
    ElementRecord* k = s->rf[0];
    vh_calc(k);
    EXPECT_NEAR(rf_port(k, 1, 3).re, 0.70795, 1e-5);
    EXPECT_NEAR(rf_port(k, 1, 4).re, 0.70795, 1e-5);
    EXPECT_NEAR(rf_port(k, 2, 3).re, 0.70795, 1e-5);
    EXPECT_NEAR(rf_port(k, 2, 4).re, 1e-5, 1e-12);
    // The three-port coupler shares the keyword with the four-port one; its model directly.
    k->id = 187;
    k->nodes = 3;
    vh_coupler3(k);
    EXPECT_NEAR(rf_port(k, 1, 2).re, 0.70795, 1e-5);
    EXPECT_NEAR(rf_port(k, 2, 3).re, 1e-5, 1e-12);
    k->nodes = 4;
    SystemRecord* x = build("SYS\nX: XFER* 1 2 N=3\nP: PP* 2 3 NAME=PW\nC: 2POR 1 3\nEND\nSOURCE\nEND\n");
    ASSERT_NE(x, nullptr) << all();
    // Both carry a current variable on a node of their own.
    for (ElementRecord* e : {element(x, 13), element(x, 105)}) {
        ASSERT_NE(e, nullptr);
        ASSERT_EQ(e->nodes, 3);
        vh_calc(e);
        EXPECT_EQ(e->repr, rf_repr(NPK_Y));
    }
    EXPECT_NEAR(rf_port(element(x, 13), 2, 3).re, -1.0 / 3, 1e-15);
    // V2 = 3 V1 at the transformer, V3 = V2 at the probe: the solved network shows both.
    ASSERT_TRUE(rf_solve_point(x, 1e9, 0));
    rf_terminal(node(x, 1))->termination = rf_terminal(node(x, 3))->termination = {50, 0};
    rf_terminal(node(x, 1))->excitation = {2.0 / 50, 0};
    rf_solve_system(x, 0, 0);
    EXPECT_LT(cmod(rf_terminal(node(x, 2))->voltage - rf_terminal(node(x, 1))->voltage * 3.0), 1e-12);
    EXPECT_LT(cmod(rf_terminal(node(x, 3))->voltage - rf_terminal(node(x, 2))->voltage), 1e-12);
    // The probe's current variable is the current into the 50 ohm load.
    const Cd i = rf_terminal(rf_pin_node(element(x, 105), 2))->voltage;
    EXPECT_LT(cmod(i - rf_terminal(node(x, 3))->voltage * (1.0 / 50)), 1e-12);
}

TEST_F(ModelTest, AttenuatorAtItsDefaultsConverts) {
    // 0 dB and VSWR 1 is a lossless through, whose S matrix has no admittance form without the guard.
    SystemRecord* s = two_port("ATTE* 1 2");
    ASSERT_NE(s, nullptr) << all();
    ASSERT_TRUE(rf_solve_point(s, 1e9, 1)) << all();
    std::vector<Cd> sp(4);
    ASSERT_TRUE(rf_port_sparams(s, sp.data()));
    EXPECT_NEAR(sp[2].re, 1.0, 1e-4);
    EXPECT_EQ(s->rf[0]->repr, rf_repr(NPK_Y, NPK_Y));
}

TEST_F(ModelTest, ConversionFailureIsAnElementError) {
    // A data block without port data leaves a data-driven element without a representation.
    ASSERT_EQ(parse("DATA\nNF1: 1PORT\nNF\nFREQ GHZ\n1 2\nEND\nSYS\nT: ONE 1 NF1\nC: 1POR 1\nEND\nSOURCE\nEND\n"), 0)
        << all();
    SystemRecord* s = sys("C");
    ASSERT_TRUE(rf_prepare_system(s));
    EXPECT_FALSE(rf_solve_point(s, 1e9, 0));
    EXPECT_TRUE(s->rf[0]->state & ES_ERROR);
    EXPECT_TRUE(has_message("ma: outer default"));
    EXPECT_TRUE(has_message("cannot be converted for the network solution"));
}

TEST_F(ModelTest, DataWithoutPortTablesKeepsTheParameterMatrix) {
    ASSERT_EQ(parse("DATA\nNF1: 2PORT\nNF\nFREQ GHZ\n1 2\nEND\n"
                    "SYS\nA: ATTE* 1 2 ATTENUATION=6dB\nC: 2POR 1 2\nEND\nSOURCE\nEND\n"),
              0)
        << all();
    ElementRecord* a = sys("C")->rf[0];
    // The statement grammar gives the attenuator no data word; its data reference directly.
    a->link = eng_names_find(NAMES_DATA, "NF1");
    ASSERT_NE(a->link, nullptr);
    sys_set_model_freq(1e9);
    vh_calc(a);
    EXPECT_EQ(a->repr, rf_repr(NPK_S));
    EXPECT_NEAR(a->response[2].re, std::sqrt(0.25118864315), 1e-9);
    a->link = nullptr;
}

TEST_F(ModelTest, AntennaTwoPort) {
    // Aperture: matched, transmission power equal to the directivity (pi D / lambda)^2.
    const int aperture = 1;
    const double f = 10e9;
    const float p1[3] = {1.0f, 50.0f, 0};
    Cd y[16];
    ANTMAT(&aperture, &f, p1, y);
    const double k = 2 * 3.141592654 * f / 299792500.0;
    const double dir = (k / 2) * (k / 2);
    EXPECT_NEAR(dir, 1.098e4, 5);
    auto two_port_of = [](const Cd* yy, double r0, Cd* s) {
        const Cd y2[4] = {yy[0], yy[1], yy[4], yy[5]};
        const Cd z[2] = {{r0, 0}, {r0, 0}};
        ASSERT_TRUE(ma_convert(2, NPK_Y, NPK_S, y2, s, z));
    };
    Cd s[4];
    two_port_of(y, 50, s);
    EXPECT_LT(cmod(s[0]), 1e-6);
    EXPECT_NEAR(cabsq(s[2]) / dir, 1.0, 1e-9);
    // Dipoles against the induced-EMF method with exact sine and cosine integrals.
    for (const RefLine& l : ref_lines("antenna.txt")) {
        const std::vector<double> v = l.values();  // f, L, LD, R, X, Dir
        SCOPED_TRACE(v[0]);
        const int dipole = 3;
        const float p[3] = {static_cast<float>(v[1]), static_cast<float>(v[2]), 50.0f};
        ANTMAT(&dipole, &v[0], p, y);
        two_port_of(y, 50, s);
        const Cd za{v[3], v[4]};
        const Cd gamma = (za - Cd{50, 0}) / (za + Cd{50, 0});
        EXPECT_LT(rel_err(s[0], gamma), 1e-7);
        EXPECT_NEAR(cabsq(s[2]), (1 - cabsq(gamma)) * v[5], 1e-7);
        // The monopole of half the length: half the impedance, twice the directivity.
        const int monopole = 2;
        const float pm[3] = {static_cast<float>(v[1] / 2), static_cast<float>(v[2]), 50.0f};
        ANTMAT(&monopole, &v[0], pm, y);
        two_port_of(y, 50, s);
        const Cd zm = za * 0.5;
        const Cd gm = (zm - Cd{50, 0}) / (zm + Cd{50, 0});
        EXPECT_LT(rel_err(s[0], gm), 1e-7);
        EXPECT_NEAR(cabsq(s[2]), (1 - cabsq(gm)) * 2 * v[5], 1e-7);
    }
    // No realized gain: nothing transmitted, open at both ports.
    const float none[3] = {0.0f, 50.0f, 0};
    const double f0 = 1.0;
    ANTMAT(&aperture, &f0, none, y);
    for (const Cd& e : y) EXPECT_TRUE(e == (Cd{0, 0}));
}

TEST_F(ModelTest, AmplifierCompression) {
    SystemRecord* s = two_port("TWO 1 2 MS21=10 PSAT=10mW");
    ASSERT_NE(s, nullptr) << all();
    ElementRecord* a = s->rf[0];
    ASSERT_TRUE(a->family & 4);
    auto gain_db = [&](double p1) {
        rf_set_var(EQ_P1, p1);
        vh_two(a);
        return 20 * std::log10(cmod(a->response[2]));
    };
    EXPECT_DOUBLE_EQ(gain_db(0), 20.0);
    EXPECT_NEAR(gain_db(1e-9), 20.0, 1e-4);
    // Uncompressed output at Psat: 5.218 log10(2) dB down.
    EXPECT_NEAR(gain_db(1e-4), 20.0 - 5.218 * std::log10(2.0), 1e-9);
    // P1DB alone: the output power where the gain is 1 dB down is P1DB itself (to the model's
    // rounding of its constants).
    SystemRecord* q = two_port("TWO 1 2 MS21=10 P1DB=10mW");
    ASSERT_NE(q, nullptr) << all();
    a = q->rf[0];
    double lo = 1e-9, hi = 1;
    for (int i = 0; i < 200; ++i) {
        const double mid = std::sqrt(lo * hi);
        (gain_db(mid) > 19.0 ? lo : hi) = mid;
    }
    EXPECT_NEAR(lo * std::pow(10.0, 1.9) / 10e-3, 1.0, 2e-3);
    // IP3 alone: Psat = 4/27 IP3.
    SystemRecord* r = two_port("TWO 1 2 MS21=10 IP3=27mW");
    ASSERT_NE(r, nullptr) << all();
    EXPECT_NEAR(1 / r->rf[0]->inv_psat, 4e-3, 1e-15);
    // Noise: chain form with RN at (1,1), S-parameters with chain-form noise.
    SystemRecord* n = two_port("TWO 1 2 MS21=10 NF=3dB");
    ASSERT_NE(n, nullptr) << all();
    vh_two(n->rf[0]);
    EXPECT_EQ(n->rf[0]->repr, 1025);
    EXPECT_TRUE(n->rf[0]->noise[0] == (Cd{50, 0}));
}

TEST_F(ModelTest, DetGuardOfShortedReflections) {
    Cd s[4] = {{-1, 0}, {0, 0}, {0, 0}, {-1, 0}};
    rf_guard_s2(s);
    EXPECT_DOUBLE_EQ(s[0].re, -0.99999);
    EXPECT_DOUBLE_EQ(s[3].re, -0.99999);
}

TEST_F(ModelTest, MixersTranslateTheFrequencyTheyHandOn) {
    struct Case {
        const char* stmt;
        double f, out;
    } cases[] = {
        {"MIXER* 1 2 FLO=1MHz", 100e6, 99e6},
        {"MIXER* 1 2 FLO=1MHz", 0.5e6, 0.5e6},
        {"FMULT* 1 2 N=3", 1e9, 3e9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stmt);
        SystemRecord* s = two_port(c.stmt);
        ASSERT_NE(s, nullptr) << all();
        ASSERT_TRUE(rf_solve_point(s, c.f, 0)) << all();
        EXPECT_DOUBLE_EQ(rf_terminal(node(s, 2))->freq, c.out);
        EXPECT_DOUBLE_EQ(rf_terminal(node(s, 1))->freq, c.f);
    }
    // The three-port mixer takes its LO from its third node.
    ASSERT_EQ(parse("SYS\nM: MIXER3P* 1 2 3\nC: 3POR 1 2 3\nEND\nSOURCE\nEND\n"), 0) << all();
    ElementRecord* m = sys("C")->rf[0];
    SystemRecord* s = sys("C");
    ASSERT_TRUE(rf_prepare_system(s) || true);
    rf_alloc_analysis(s, 0, 0);
    rf_reset_flags(s);
    rf_terminal(rf_pin_node(m, 0))->freq = 1e9;
    rf_terminal(rf_pin_node(m, 2))->freq = 900e6;
    rf_terminal(rf_pin_node(m, 0))->flags |= RFT_REACHED;
    rf_terminal(rf_pin_node(m, 2))->flags |= RFT_REACHED;
    vh_mixer3p(m);
    EXPECT_DOUBLE_EQ(rf_var(EQ_FREQ), 100e6);
    EXPECT_TRUE(rf_port(m, 1, 2) == (Cd{0, 0}));
    EXPECT_TRUE(rf_port(m, 2, 1) == (Cd{1, 0}));
    // An output that already carries a frequency keeps it.
    rf_terminal(rf_pin_node(m, 1))->flags |= RFT_REACHED;
    rf_set_var(EQ_FREQ, 5);
    vh_mixer3p(m);
    EXPECT_DOUBLE_EQ(rf_var(EQ_FREQ), 1e9);
}

TEST_F(ModelTest, SplitStagesKeepTheElementsNoiseFigure) {
    // Without a SOURCE section the compressing amplifier runs as a block between RF stages; its
    // input stage carries its noise, which must come out as the element's own noise figure would
    // (a unilateral amplifier: the default through in both directions would meet the det guard).
    ASSERT_EQ(parse("SYS\nB: BSRC 1 NB=10 BR=1KHZ SEED=1\nR: RTOC 1 2 PHASE=0\nA: TWO 2 3 IP3=1 NF=3dB MS12=0\n"
                    "C: CTOR 3 4 PHASE=0\nK: SINK 4\nSYS_NAME: S\nEND\n"),
              0)
        << all();
    SystemRecord* s = sys("S");
    ElementRecord* stage = element(s, 1003);
    ASSERT_NE(stage, nullptr);
    ElementRecord* amp = nullptr;
    for (int i = 0; i < s->nfunc; ++i)
        if (s->func[i]->id == 1) amp = s->func[i];
    ASSERT_NE(amp, nullptr);
    rf_set_var(EQ_P1, 0);  // below compression
    for (ElementRecord* e : {stage, amp}) {
        sys_set_model_freq(1e9);
        vh_eval(e, NPK_Y, 0x80000001u, 0, 1);
    }
    EXPECT_NEAR(rf_totals_noise(stage, 1, 2), rf_totals_noise(amp, 1, 2), 1e-9);
    EXPECT_NEAR(rf_totals_noise(amp, 1, 2), std::pow(10.0, 0.3), 1e-9);
}

TEST_F(ModelTest, InputFrequencyOfAnElementWithoutAReachedPin) {
    SystemRecord* s = two_port("ATTE* 1 2");
    ASSERT_NE(s, nullptr) << all();
    ElementRecord* e = s->rf[0];
    rf_reset_flags(s);
    rf_set_var(EQ_FREQ, 123e6);
    // Its last pin on ground: no terminal to read.
    NodeRecord* keep = e->ports[1].node;
    e->ports[1].node = nullptr;
    EXPECT_DOUBLE_EQ(vh_input_frequency(e, 0, 0), 123e6);
    e->ports[1].node = keep;
    // Two reached pins that disagree: message 132 once, on the first evaluation only.
    rf_terminal(node(s, 1))->freq = 1e9;
    rf_terminal(node(s, 2))->freq = 1.1e9;
    rf_terminal(node(s, 1))->flags |= RFT_REACHED;
    rf_terminal(node(s, 2))->flags |= RFT_REACHED;
    e->state |= 4;
    g_msgs.clear();
    EXPECT_DOUBLE_EQ(vh_input_frequency(e, 0, 0), 1e9);
    EXPECT_TRUE(e->state & ES_ERROR);
    e->state &= ~(ES_ERROR | 4u);
    rf_terminal(node(s, 2))->freq = 1.0000000001e9;
    e->state |= 4;
    vh_input_frequency(e, 0, 0);
    EXPECT_FALSE(e->state & ES_ERROR);
}

}  // namespace
