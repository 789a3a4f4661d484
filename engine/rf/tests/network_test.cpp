// The network solution against scikit-rf on cascades, parallel and branched connections of the
// behavioural elements, n-port data blocks read from files and nested systems; its edge cases.
#include <cmath>
#include <cstring>

#include "elmlib.h"
#include "runhooks.h"
#include "sigstore.h"
#include "rftest.h"

namespace {

class NetworkTest : public RfTest {
protected:
    // The current that leaves node `number` of s through Y at the last solution (zero by Kirchhoff).
    static Cd residual(SystemRecord* s, int number) {
        rf_sync_matrices(s);
        const ComplexMatrix* y = rf_sys(s)->Y;
        const int k = rf_node_index(s, node(s, number));
        Cd sum{0, 0};
        for (int j = 0; j < s->nnodes; ++j) sum = sum + y->crow(k)[j] * rf_terminal(s->node_records[j])->voltage;
        return sum;
    }
};

std::string expand(std::string text) {
    for (size_t at; (at = text.find("\\n")) != std::string::npos;) text.replace(at, 2, "\n");
    for (size_t at; (at = text.find("@DATA@")) != std::string::npos;) text.replace(at, 6, rf_data_dir());
    return text;
}

TEST_F(NetworkTest, PortSParametersAgreeWithScikitRf) {
    const std::vector<RefLine> lines = ref_lines("networks.txt");
    int networks = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].tag != "net") continue;
        const std::string name = lines[i].rest.substr(0, lines[i].rest.find(' '));
        SCOPED_TRACE(name);
        const int p = std::stoi(lines[i].rest.substr(lines[i].rest.find(' ') + 1));
        SystemRecord* s = build(expand(lines[i + 1].rest));
        ASSERT_NE(s, nullptr) << all();
        ASSERT_EQ(rf_port_count(s), p);
        ++networks;
        for (size_t k = i + 2; lines[k].tag == "f"; ++k) {
            const std::vector<double> v = lines[k].values();
            const std::vector<Cd> want = lines[k].complex_values(1);
            const std::vector<Cd> got = sparams(s, v[0]);
            ASSERT_EQ(got.size(), want.size());
            for (size_t e = 0; e < got.size(); ++e)
                EXPECT_LT(rel_err(got[e], want[e]), 1e-9) << "f " << v[0] << " entry " << e << ": " << got[e].re << " "
                                                          << got[e].im << " want " << want[e].re << " " << want[e].im;
        }
    }
    EXPECT_EQ(networks, 5);
}

TEST_F(NetworkTest, TwoSeriesAdmittancesReduceToTheirSeriesConnection) {
    SystemRecord* s = build(
        "SYS\nA: ATTE* 1 2 ATTENUATION=3dB\nB: ATTE* 2 3 ATTENUATION=5dB VSWR1=1.4\n"
        "C: 2POR 1 3\nEND\nSOURCE\nEND\n");
    ASSERT_NE(s, nullptr) << all();
    ASSERT_TRUE(rf_solve_point(s, 1e9, 0));
    RfSystem* rs = rf_sys(s);
    // Kron reduction of the middle node by hand from the assembled Y.
    const ComplexMatrix* y = rs->Y;
    ASSERT_EQ(y->rows, 3);
    const Cd d = y->crow(2)[2];
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) {
            const Cd want = y->crow(i)[j] - y->crow(i)[2] * y->crow(2)[j] / d;
            EXPECT_LT(rel_err(rs->Yred->crow(i)[j], want), 1e-12);
        }
    // The dense reduction of the same matrix gives the same port matrix and the transfer block.
    ComplexMatrix* r = ma_mat_new(2, 2);
    ComplexMatrix* x = ma_mat_new(2, 1);
    ma_reduce_ports(y, r, x);
    for (int i = 0; i < 2; ++i) {
        for (int j = 0; j < 2; ++j) EXPECT_LT(rel_err(r->crow(i)[j], rs->Yred->crow(i)[j]), 1e-12);
        EXPECT_LT(rel_err(x->crow(i)[0], y->crow(i)[2] / d), 1e-12);
    }
    ma_mat_free(r);
    ma_mat_free(x);
}

TEST_F(NetworkTest, NoiseReductionKeepsTheTransferBlockAndMatchesTheSparseSteps) {
    SystemRecord* s = build(
        "SYS\nA: ATTE* 1 2 ATTENUATION=3dB\nS1: PSPLIT* 2 3 4\nB: ATTE* 3 5 ATTENUATION=2dB\n"
        "D: DELAY 4 6 T=0.3ns\nC1: PCOMBIN* 5 6 7\nE: ATTE* 7 8 ATTENUATION=1dB VSWR2=1.5\n"
        "C: 2POR 1 8\nEND\nSOURCE\nEND\n");
    ASSERT_NE(s, nullptr) << all();
    ASSERT_TRUE(rf_solve_point(s, 1.1e9, 1));
    rf_sync_matrices(s);
    RfSystem* rs = rf_sys(s);
    const int p = rs->p, q = s->nnodes - p;
    ComplexMatrix* r = ma_mat_new(p, p);
    ComplexMatrix* x = ma_mat_new(p, q);
    ComplexMatrix* nr = ma_mat_new(p, p);
    ma_reduce_ports(rs->Y, r, x);
    ComplexMatrix* before = ma_mat_new(p, q);
    ma_mat_copy(before, x);
    ma_reduce_noise(rs->Nn, nr, x);
    for (int i = 0; i < p; ++i) {
        for (int j = 0; j < q; ++j) EXPECT_TRUE(x->crow(i)[j] == before->crow(i)[j]);
        for (int j = 0; j < p; ++j) {
            EXPECT_LT(rel_err(r->crow(i)[j], rs->Yred->crow(i)[j]), 1e-10);
            // Noise currents are ~1e-22 A^2: compared relative to the matrix.
            EXPECT_LT(cmod(nr->crow(i)[j] - rs->Nred->crow(i)[j]) / cmod(nr->crow(0)[0]), 1e-10);
        }
    }
    for (ComplexMatrix* m : {r, x, nr, before}) ma_mat_free(m);
}

TEST_F(NetworkTest, SolutionGivesTheNodeVoltagesOfTheTerminatedNetwork) {
    SystemRecord* s = build(
        "SYS\nA: ATTE* 1 2 ATTENUATION=6dB\nD: DELAY 2 3 T=0.21ns\n"
        "B: ATTE* 3 4 ATTENUATION=3dB VSWR1=2\nC: 2POR 1 4\nEND\nSOURCE\nEND\n");
    ASSERT_NE(s, nullptr) << all();
    ASSERT_TRUE(rf_solve_point(s, 0.9e9, 0));
    NodeRecord* in = node(s, 1);
    NodeRecord* out = node(s, 4);
    rf_terminal(in)->termination = rf_terminal(out)->termination = {50, 0};
    rf_terminal(in)->excitation = {2.0 / 50, 0};
    rf_solve_system(s, 0, 0);
    // With a 1 V incident wave (2 V behind 50 ohms) the load voltage is S21 and the input V = 1 + S11.
    std::vector<Cd> sp(4);
    ASSERT_TRUE(rf_port_sparams(s, sp.data()));
    EXPECT_LT(rel_err(rf_terminal(out)->voltage, sp[2]), 1e-12);
    EXPECT_LT(rel_err(rf_terminal(in)->voltage, Cd{1, 0} + sp[0]), 1e-12);
    // Internal nodes satisfy Kirchhoff's law.
    EXPECT_LT(cmod(residual(s, 2)), 1e-12);
    // No excitation: every voltage is zero.
    rf_terminal(in)->excitation = {0, 0};
    rf_solve_system(s, 0, 0);
    for (int i = 0; i < s->nnodes; ++i) EXPECT_TRUE(rf_terminal(s->node_records[i])->voltage == (Cd{0, 0}));
}

TEST_F(NetworkTest, NestedVoltagesArePassedDown) {
    SystemRecord* s = build(
        "SYS\nA1: ATTE* 1 2 ATTENUATION=1dB\nP: VP 2 NAME=MID\nD1: DELAY 2 3 T=0.11ns\n"
        "SUB: 2POR 1 3\nEND\nSYS\nX1: SUB 1 2\nA: ATTE* 2 3 ATTENUATION=2dB\nC: 2POR 1 3\nEND\n"
        "SOURCE\nEND\n");
    ASSERT_NE(s, nullptr) << all();
    ASSERT_TRUE(rf_solve_point(s, 1.2e9, 0));
    rf_terminal(node(s, 1))->termination = rf_terminal(node(s, 3))->termination = {50, 0};
    rf_terminal(node(s, 1))->excitation = {2.0 / 50, 0};
    SystemRecord* sub = rf_nested(s->rf[0]->cat_index == ELT_NEST_INDEX ? s->rf[0] : s->rf[1]);
    sub->flags |= 0x200;  // a system with registered probes has its voltages passed down
    rf_solve_system(s, 0, 0);
    // The inner node 2 satisfies the nested system's own equations.
    EXPECT_LT(cmod(residual(sub, 2)), 1e-12);
    EXPECT_GT(cmod(rf_terminal(node(sub, 2))->voltage), 0.5);
}

// A sweep's run: a voltage probe at an internal node stores that node's voltage at every point,
// and after the run every node holds its voltage of the last point, with or without a probe.
// Behind a matched delay and in front of a matched 6 dB pad, node 2 carries the output voltage
// raised by the pad.
TEST_F(NetworkTest, ASweepKeepsTheVoltagesOfItsInternalNodes) {
    const double pad = std::pow(10.0, 6.0 / 20);
    // The source's default power makes voltages of a nanovolt: relative to the value itself.
    auto off = [](Cd a, Cd b) { return cmod(a - b) / cmod(b); };
    for (const bool probe : {false, true}) {
        SCOPED_TRACE(probe ? "with a probe" : "without");
        ASSERT_EQ(parse(std::string("SYS\nD: DELAY 1 2 T=0.2ns\n") + (probe ? "P: VP 2 NAME=MID\n" : "") +
                        "A: ATTE* 2 3 ATTENUATION=6dB\nF: 2POR 1 3\nEND\n"
                        "SOURCE\nSRC: FREQ STEP 0.5GHZ 3GHZ 0.25GHZ\nEND\n"),
                  0)
            << all();
        SysAnalysisCallbacks cb{
            [](const char*, const char*, const char*, const char*, const char*, double, const char*) { return 0; },
            [] { return 0; }, collect_messages};
        ASSERT_EQ(SysAnalysis(&cb), 1) << all();
        Cd out{0, 0};
        for (int i = 0; i < 11; ++i) {
            FmProbeData d{};
            ASSERT_EQ(fm_read_probe("F", "SRC", eng_totals_name(TOTALS_OTHERS), i, -1, &d), 0);
            ASSERT_EQ(d.count, 2 * PORT_RECORD_DOUBLES);
            const double* port2 = d.values + PORT_RECORD_DOUBLES;
            ASSERT_EQ(port2[0], 2);
            out = {port2[2 + PR_VRE], port2[2 + PR_VIM]};
            ASSERT_GT(cmod(out), 0.0);
            if (!probe) continue;
            ASSERT_EQ(fm_read_probe("F", "SRC", "MID", i, -1, &d), 0);
            ASSERT_EQ(d.count, 2);
            EXPECT_LT(off(Cd{d.values[0], d.values[1]}, out * pad), 1e-9) << i;
        }
        EXPECT_LT(off(rf_terminal(node(sys("F"), 2))->voltage, out * pad), 1e-9);
    }
}

TEST_F(NetworkTest, AllPortNetworkCopiesItsMatrices) {
    SystemRecord* s = build("SYS\nA: ATTE* 1 2 ATTENUATION=3dB VSWR1=1.2\nC: 2POR 1 2\nEND\nSOURCE\nEND\n");
    ASSERT_NE(s, nullptr) << all();
    ASSERT_TRUE(rf_solve_point(s, 1e9, 1));
    rf_sync_matrices(s);
    RfSystem* rs = rf_sys(s);
    EXPECT_EQ(rs->X, nullptr);
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) {
            EXPECT_TRUE(rs->Yred->crow(i)[j] == rs->Y->crow(i)[j]);
            EXPECT_TRUE(rs->Nred->crow(i)[j] == rs->Nn->crow(i)[j]);
        }
}

TEST_F(NetworkTest, ElementInErrorStopsThePoint) {
    SystemRecord* s = build(
        "SYS\nA: ATTE* 1 2 ATTENUATION=3dB\nB: ATTE* 2 3 ATTENUATION=3dB\nC: 2POR 1 3\nEND\n"
        "SOURCE\nEND\n");
    ASSERT_NE(s, nullptr) << all();
    s->rf[0]->state |= ES_ERROR;
    rf_reset_flags(s);
    rf_source_setup(s, nullptr, 2, 0);
    rf_eval_system(s, 1, 0, 0);
    EXPECT_EQ(elt_run_error, 1);
    EXPECT_NE(rf_sys(s)->state, RF_STATE_EVALUATED);
}

// What one point leaves behind: the port matrices and every node's frequency mark.
struct PointState {
    std::vector<Cd> y, n, nn;  // nn: the whole noise correlation, which the budget reads
    std::vector<double> freq;
    std::vector<uint32_t> flags;
};

PointState point_state(SystemRecord* s) {
    PointState st;
    RfSystem* rs = rf_sys(s);
    rf_sync_matrices(s);
    for (int i = 0; i < rs->p; ++i)
        for (int j = 0; j < rs->p; ++j) {
            st.y.push_back(rs->Yred->crow(i)[j]);
            st.n.push_back(rs->Nred->crow(i)[j]);
        }
    for (int i = 0; i < s->nnodes; ++i)
        for (int j = 0; j < s->nnodes; ++j) st.nn.push_back(rs->Nn->crow(i)[j]);
    for (int i = 0; i < s->nnodes; ++i) {
        st.freq.push_back(rf_terminal(s->node_records[i])->freq);
        st.flags.push_back(rf_terminal(s->node_records[i])->flags);
    }
    return st;
}

// What each frequency leaves along one sweep, and as the first point of a sweep of its own.
template <size_t N>
bool sweep_and_afresh(SystemRecord* s, const double (&fs)[N], int noise, std::vector<PointState>& swept,
                      std::vector<PointState>& fresh) {
    rf_begin_sweep();
    for (double f : fs) {
        if (!rf_solve_point(s, f, noise)) return false;
        swept.push_back(point_state(s));
    }
    for (double f : fs) {
        rf_begin_sweep();
        if (!rf_solve_point(s, f, noise)) return false;
        fresh.push_back(point_state(s));
    }
    return true;
}

TEST_F(NetworkTest, LaterPointsOfASweepAgreeWithEachPointSolvedAfresh) {
    // Later points of a sweep evaluate only what changes with frequency; each must leave what the
    // point solved as the first of a sweep leaves: a nested system of frequency-dependent elements
    // between a splitter and a combiner, a mixer whose output runs at another frequency, and runs
    // of frequency-independent elements between frequency-dependent ones, whose nodes a later
    // point takes as eliminated.
    const char* nets[] = {
        "SYS\nD1: DELAY 1 2 T=0.1ns\nA1: ATTE* 2 3 ATTENUATION=1dB VSWR1=1.2\nP1: PHAS* 3 4 PH=10\n"
        "A2: ATTE* 4 5 ATTENUATION=2dB VSWR2=1.4\nF1: BLPF 5 6 N=3 FC=2GHz\nA3: ATTE* 6 7 ATTENUATION=0.5dB\n"
        "P2: PHAS* 7 8 PH=30\nD2: DELAY 8 9 T=0.3ns\nC: 2POR 1 9\nEND\nSOURCE\nEND\n",
        "SYS\nF1: BLPF 1 2 N=5 FC=2GHz\nD1: DELAY 2 3 T=0.2ns\nSUB: 2POR 1 3\nEND\n"
        "SYS\nA: ATTE* 1 2 ATTENUATION=1dB\nS1: PSPLIT* 2 3 4\nX1: SUB 3 5\nP: PHAS* 4 6 PH=20\n"
        "M: PCOMBIN* 5 6 7\nE: ATTE* 7 8 ATTENUATION=2dB VSWR2=1.3\nC: 2POR 1 8\nEND\nSOURCE\nEND\n",
        "SYS\nA: ATTE* 1 2 ATTENUATION=1dB\nM: MIXER* 2 3 FLO=100MHz\nF: BLPF 3 4 N=3 FC=1GHz\n"
        "D: DELAY 4 5 T=0.3ns\nC: 2POR 1 5\nEND\nSOURCE\nEND\n",
    };
    const double fs[] = {0.3e9, 0.7e9, 1.1e9, 1.9e9, 2.6e9};
    for (const char* net : nets) {
        SCOPED_TRACE(net);
        SystemRecord* s = build(expand(net));
        ASSERT_NE(s, nullptr) << all();
        for (int noise = 0; noise < 2; ++noise) {
            std::vector<PointState> swept, fresh;
            ASSERT_TRUE(sweep_and_afresh(s, fs, noise, swept, fresh)) << all();
            for (size_t k = 0; k < std::size(fs); ++k) {
                SCOPED_TRACE(fs[k]);
                for (size_t e = 0; e < swept[k].y.size(); ++e) EXPECT_LT(rel_err(swept[k].y[e], fresh[k].y[e]), 1e-12);
                if (noise) {
                    for (size_t e = 0; e < swept[k].n.size(); ++e)
                        EXPECT_LT(cmod(swept[k].n[e] - fresh[k].n[e]) / cmod(fresh[k].n[0]), 1e-12);
                    for (size_t e = 0; e < swept[k].nn.size(); ++e)
                        EXPECT_LT(cmod(swept[k].nn[e] - fresh[k].nn[e]) / cmod(fresh[k].nn[0]), 1e-12);
                }
                EXPECT_EQ(swept[k].freq, fresh[k].freq);
                EXPECT_EQ(swept[k].flags, fresh[k].flags);
            }
        }
    }
}

TEST_F(NetworkTest, LumpedElementsOfASweepAreThoseOfEachPointSolvedAfresh) {
    // Later points take the library's lumped elements without the bridge; the port matrices and
    // the noise are those of the whole evaluation to the last bit, at a negative frequency too.
    SystemRecord* s = build(
        "SYS\nR1: RES 1 0 R=870\nR2: RES 1 2 R=5.8\nL1: IND 2 3 L=2.5E-9 Q=30 F=1E9\nC1: CAP 3 0 C=2E-12\n"
        "L2: IND 3 4 L=2.5E-9\nS1: SRC 4 5 R=2 C=10E-12\nP1: PLC 5 0 L=1E-9 C=1E-12\nR3: RES 5 0 R=870\n"
        "C: 2POR 1 5\nEND\nSOURCE\nEND\n");
    ASSERT_NE(s, nullptr) << all();
    const double fs[] = {0.3e9, 1.1e9, -0.7e9, 2.6e9};
    for (int noise = 0; noise < 2; ++noise) {
        std::vector<PointState> swept, fresh;
        ASSERT_TRUE(sweep_and_afresh(s, fs, noise, swept, fresh)) << all();
        for (size_t k = 0; k < std::size(fs); ++k) {
            SCOPED_TRACE(fs[k]);
            for (size_t e = 0; e < swept[k].y.size(); ++e) EXPECT_TRUE(swept[k].y[e] == fresh[k].y[e]) << e;
            for (size_t e = 0; noise && e < swept[k].nn.size(); ++e) EXPECT_TRUE(swept[k].nn[e] == fresh[k].nn[e]) << e;
        }
    }
}

TEST_F(NetworkTest, APassiveNetworkTakesItsNoiseFromItsAdmittance) {
    // A passive network at one temperature: the noise is 2kTB (Y + Y^H) of the reduced admittance
    // itself, and agrees with the node-by-node elimination along a sweep and afresh (Nn, which the
    // budget reads, too). An amplifier's own noise is not thermal: its network is eliminated.
    const struct {
        const char* net;
        bool thermal;
    } cases[] = {
        {"SYS\nR1: RES 1 0 R=870\nR2: RES 1 2 R=5.8\nL1: IND 2 3 L=2.5E-9 Q=30 F=1E9\nC1: CAP 3 0 C=2E-12\n"
         "L2: IND 3 4 L=2.5E-9\nS1: SRC 4 5 R=2 C=10E-12\nP1: PLC 5 0 L=1E-9 C=1E-12\nR3: RES 5 0 R=870\n"
         "C: 2POR 1 5\nEND\nSOURCE\nEND\n",
         true},
        {"SYS\nF1: BLPF 1 2 N=5 FC=2GHz\nR1: RES 2 3 R=12\nSUB: 2POR 1 3\nEND\n"
         "SYS\nA: ATTE* 1 2 ATTENUATION=1dB\nS1: PSPLIT* 2 3 4\nX1: SUB 3 5\nP: PHAS* 4 6 PH=20\n"
         "M: PCOMBIN* 5 6 7\nE: ATTE* 7 8 ATTENUATION=2dB VSWR2=1.3\nC: 2POR 1 8\nEND\nSOURCE\nEND\n",
         true},
        {"SYS\nR1: RES 1 2 R=5.8\nA: TWO 2 3 MS21=10 NF=3dB\nC1: CAP 3 0 C=2E-12\nC: 2POR 1 3\nEND\n"
         "SOURCE\nEND\n",
         false},
    };
    const double fs[] = {0.3e9, 1.1e9, -0.7e9, 2.6e9};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.net);
        SystemRecord* s = build(expand(c.net));
        ASSERT_NE(s, nullptr) << all();
        std::vector<PointState> swept, fresh, eliminated, unused;
        ASSERT_TRUE(sweep_and_afresh(s, fs, 1, swept, fresh)) << all();
        rf_set_noise_from_admittance(false);
        const bool ok = sweep_and_afresh(s, fs, 1, eliminated, unused);
        rf_set_noise_from_admittance(true);
        ASSERT_TRUE(ok) << all();
        const double scale = vh_thermal_noise_scale();
        for (size_t k = 0; k < std::size(fs); ++k) {
            SCOPED_TRACE(fs[k]);
            const size_t p = static_cast<size_t>(std::sqrt(static_cast<double>(swept[k].y.size())));
            for (size_t e = 0; e < swept[k].n.size(); ++e) {
                const Cd want = (swept[k].y[e] + conj(swept[k].y[(e % p) * p + e / p])) * scale;
                // The way it was made: from the admittance, or eliminated to the last bit as before.
                if (c.thermal)
                    EXPECT_TRUE(swept[k].n[e] == want) << e;
                else
                    EXPECT_TRUE(swept[k].n[e] == eliminated[k].n[e]) << e;
                EXPECT_TRUE(swept[k].n[e] == fresh[k].n[e]) << e;
                EXPECT_LT(cmod(swept[k].n[e] - eliminated[k].n[e]) / cmod(eliminated[k].n[0]), 1e-12) << e;
            }
            for (size_t e = 0; e < swept[k].nn.size(); ++e)
                EXPECT_LT(cmod(swept[k].nn[e] - eliminated[k].nn[e]) / cmod(eliminated[k].nn[0]), 1e-12) << e;
        }
    }
}

TEST_F(NetworkTest, AResistorChangedBetweenSweepsIsTakenAtItsNewValue) {
    // A steady sweep makes its resistors once, as their values do not follow the frequency: the
    // next sweep must make them again from what it finds.
    SystemRecord* s = build(
        "SYS\nR1: RES 1 2 R=5.8\nL1: IND 2 3 L=2.5E-9\nC1: CAP 3 0 C=2E-12\nR2: RES 3 0 R=870\nC: 2POR 1 3\nEND\n"
        "SOURCE\nEND\n");
    ASSERT_NE(s, nullptr) << all();
    const double fs[] = {0.3e9, 1.1e9, -0.7e9, 2.6e9};
    std::vector<PointState> before, swept, fresh;
    ASSERT_TRUE(sweep_and_afresh(s, fs, 1, before, fresh)) << all();
    ElementRecord* r1 = nullptr;
    for (int i = 0; i < s->nrf; ++i)
        if (vh_is_library_lumped(s->rf[i]) && s->rf[i]->values[3] == 5.8) r1 = s->rf[i];
    ASSERT_NE(r1, nullptr);
    r1->values[3] = 47;
    fresh.clear();
    ASSERT_TRUE(sweep_and_afresh(s, fs, 1, swept, fresh)) << all();
    EXPECT_FALSE(swept.back().y[1] == before.back().y[1]);
    for (size_t k = 0; k < std::size(fs); ++k) {
        SCOPED_TRACE(fs[k]);
        for (size_t e = 0; e < swept[k].y.size(); ++e) EXPECT_TRUE(swept[k].y[e] == fresh[k].y[e]) << e;
        for (size_t e = 0; e < swept[k].n.size(); ++e) EXPECT_TRUE(swept[k].n[e] == fresh[k].n[e]) << e;
    }
}

TEST_F(NetworkTest, APointThatLeavesASteadySweepReadsItsElementsAfresh) {
    // Steady points keep the lumped elements in compact form; a later point asked without noise
    // is not steady and evaluates every element again, whose sums must not read that form.
    SystemRecord* s = build(
        "SYS\nR1: RES 1 0 R=870\nL1: IND 1 2 L=2.5E-9 Q=30 F=1E9\nC1: CAP 2 0 C=2E-12\nL2: IND 2 3 L=3E-9\n"
        "C: 2POR 1 3\nEND\nSOURCE\nEND\n");
    ASSERT_NE(s, nullptr) << all();
    rf_begin_sweep();
    for (double f : {0.5e9, 0.9e9, 1.5e9}) ASSERT_TRUE(rf_solve_point(s, f, 1));
    ASSERT_TRUE(rf_solve_point(s, 2.1e9, 0));
    const PointState later = point_state(s);
    rf_begin_sweep();
    ASSERT_TRUE(rf_solve_point(s, 2.1e9, 0));
    const PointState fresh = point_state(s);
    for (size_t e = 0; e < fresh.y.size(); ++e) EXPECT_TRUE(later.y[e] == fresh.y[e]) << e;
}

TEST_F(NetworkTest, FreeingTheAnalysisAfterASteadySweepLeavesNothingToWriteLater) {
    // What steady points left in compact form must not reach the element matrices once freed.
    SystemRecord* s = build("SYS\nL1: IND 1 2 L=2.5E-9\nC1: CAP 2 0 C=2E-12\nC: 2POR 1 2\nEND\nSOURCE\nEND\n");
    ASSERT_NE(s, nullptr) << all();
    rf_begin_sweep();
    for (double f : {0.5e9, 0.9e9, 1.5e9}) ASSERT_TRUE(rf_solve_point(s, f, 1));
    rf_free_analysis(s);
    rf_sync_elements();
    for (int i = 0; i < s->nrf; ++i) EXPECT_EQ(s->rf[i]->response, nullptr);
    ASSERT_TRUE(rf_prepare_system(s));
    EXPECT_TRUE(rf_solve_point(s, 1.5e9, 1));
}

TEST_F(NetworkTest, DenseReductionServesPointsWithoutUsablePivots) {
    // Two stiff throughs (a delay at a whole period) meet a resistive pad: the sparse steps and the
    // dense form must agree wherever either is taken.
    SystemRecord* s = build(
        "SYS\nD1: DELAY 1 2 T=1ns\nA: ATTE* 2 3 ATTENUATION=3dB VSWR1=1.5\nD2: DELAY 3 4 T=0.5ns\n"
        "C: 2POR 1 4\nEND\nSOURCE\nEND\n");
    ASSERT_NE(s, nullptr) << all();
    for (double f : {1e9, 2e9, 1.3e9}) {
        ASSERT_TRUE(rf_solve_point(s, f, 0));
        RfSystem* rs = rf_sys(s);
        rf_sync_matrices(s);
        ComplexMatrix* r = ma_mat_new(2, 2);
        ma_reduce_ports(rs->Y, r, nullptr);
        for (int i = 0; i < 2; ++i)
            for (int j = 0; j < 2; ++j) EXPECT_LT(rel_err(rs->Yred->crow(i)[j], r->crow(i)[j]), 1e-9) << f;
        ma_mat_free(r);
    }
}

}  // namespace

namespace {

TEST_F(NetworkTest, CircuitElementLibraryAnswersThroughTheSameContract) {
    // A series resistor and a shunt capacitor of the component library (single precision).
    SystemRecord* s = build("SYS\nR1: RES 1 2 R=50\nC1: CAP 2 0 C=1pF\nC: 2POR 1 2\nEND\nSOURCE\nEND\n");
    ASSERT_NE(s, nullptr) << all();
    const double w = 2 * M_PI * 1e9;
    // Chain matrix [1, R; 0, 1] [1, 0; jwC, 1] against 50 ohms.
    const Cd a{1, 50 * w * 1e-12}, b{50, 0}, c{0, w * 1e-12}, d{1, 0};
    const Cd den = a + b * (1.0 / 50) + c * 50.0 + d;
    const std::vector<Cd> sp = sparams(s, 1e9);
    EXPECT_LT(rel_err(sp[0], (a + b * (1.0 / 50) - c * 50.0 - d) / den), 1e-6);
    EXPECT_LT(rel_err(sp[2], Cd{2, 0} / den), 1e-6);
}

}  // namespace
