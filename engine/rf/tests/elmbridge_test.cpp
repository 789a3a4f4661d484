// Component statements of a system netlist through the parser into elements of the library, and
// their evaluation through the bridge: result forms, node counts, swept values and failures.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "../../core/tests/netlisttest.h"
#include "element.h"
#include "elmlib.h"
#include "elmtest.h"
#include "eqn.h"
#include "eqsweep.h"
#include "nportfe.h"
#include "rfinstall.h"

namespace {

class LibraryTest : public NetlistTest {
protected:
    // The engine library starts its layers itself; these tests link the layers alone.
    void SetUp() override {
        NetlistTest::SetUp();
        rf_install();
    }
    // The first element of system S in a netlist of one component statement.
    ElementRecord* element(const std::string& statement, const std::string& before = "") {
        if (parse(before + "SYS\nE: " + statement + "\nS: 2POR 1 2\nEND\nSOURCE\nEND\n") != 0) return nullptr;
        SystemRecord* s = sys("S");
        return s && s->nrf > 0 ? s->rf[0] : nullptr;
    }
    static void at(double f) { eq_set_var(EQ_FREQ, f), sys_set_model_freq(f); }
};

TEST_F(LibraryTest, LumpedElementIsAnImpedanceBetweenItsNodes) {
    ElementRecord* e = element("RES 1 2 R=50");
    ASSERT_NE(e, nullptr) << all();
    EXPECT_EQ(e->id, ELT_ID_LIBRARY);
    EXPECT_EQ(e->reserved, 1);
    EXPECT_EQ(e->nodes, 2);
    at(1e9);
    vh_calc(e);
    EXPECT_EQ(e->repr, NPK_SIMPLE_Z);
    EXPECT_EQ(e->response[0].re, 50.0);
    EXPECT_EQ(e->state & ES_ERROR, 0u);
}

TEST_F(LibraryTest, TwoPortsOnFourNodesAreStampedWithTheirReturns) {
    // A line of two given nodes gets the row's four, the last two grounded.
    ElementRecord* e = element("TRL 1 2 Z=50 P=0.1 K=4");
    ASSERT_NE(e, nullptr) << all();
    ASSERT_EQ(e->nodes, 4);
    EXPECT_EQ(e->library_set, 1);
    EXPECT_EQ(elt_nodes(e)[3], -1);
    EXPECT_TRUE(e->ports[3].flags & PORT_MISSING);
    at(1e9);
    vh_calc(e);
    EXPECT_EQ(e->repr, NPK_Y);
    const double th = 2 * 0.1 * 2 * M_PI * 1e9 / 299792512.0;
    EXPECT_NEAR(e->response[0].im, -1 / (50 * std::tan(th)), 1e-6);
    EXPECT_NEAR(e->response[2].im, 1 / (50 * std::tan(th)), 1e-6);  // port 1's return at node 3
    for (int r = 0; r < 4; ++r) {
        Cd sum{0, 0};
        for (int c = 0; c < 4; ++c) sum = sum + e->response[r * 4 + c];
        EXPECT_LT(cmod(sum), 1e-6) << r;
    }
    // The op-amp keeps its four terminals.
    ElementRecord* a = element("OPA 1 2 0 0 A=1000");
    ASSERT_EQ(a, nullptr);  // R1 and R2 must be given
    a = element("OPA 1 2 0 0 A=1000 R1=1E6 R2=75");
    ASSERT_NE(a, nullptr) << all();
    vh_calc(a);
    EXPECT_NEAR(a->response[4].re, 1000 / 75.0, 1e-3);
}

TEST_F(LibraryTest, LumpedElementsGiveTheSameAdmittanceWithoutTheBridge) {
    // Every lumped code and its quality-factor laws, with degenerate values that make a short or
    // an open; at model frequencies below 1 Hz, positive and negative. A four-node line is
    // evaluated before each, so that a stale entry of its larger result would show.
    const char* statements[] = {
        "RES 1 2 R=50",
        "IND 1 2 L=2E-9",
        "IND 1 2 L=2E-9 Q=30 F=1E9",
        "IND 1 2 L=2E-9 Q1=30 F=1E9",
        "IND 1 0 L=3E-9 Q2=20 F=2E9",
        "CAP 1 2 C=1E-12",
        "CAP 2 0 C=1E-12 Q=50 F=1E9",
        "CAP 1 2 C=1E-12 Q2=40 F=1E9",
        "SRL 1 2 R=5 L=1E-9",
        "PRL 1 2 R=500 L=1E-9",
        "PRL 1 2 R=0 L=1E-9",
        "SRC 1 2 R=5 C=1E-12",
        "PRC 1 2 R=500 C=1E-12",
        "PRC 1 2 R=0 C=1E-12",
        "SLC 1 2 L=1E-9 Q=30 F=1E9 C=1E-12 Q=60 F=1E9",
        "PLC 1 2 L=1E-9 C=1E-12",
        "PLC 1 2 L=0 C=1E-12",
        "SRX 1 2 R=5 L=1E-9 C=1E-12",
        "PRX 1 2 R=500 L=1E-9 C=1E-12",
        "PRX 1 2 R=0 L=1E-9 C=1E-12",
    };
    for (const char* statement : statements) {
        SCOPED_TRACE(statement);
        ASSERT_EQ(
            parse(std::string("SYS\nT: TRL 1 2 Z=50 P=0.1 K=4\nE: ") + statement + "\nS: 2POR 1 2\nEND\nSOURCE\nEND\n"),
            0)
            << all();
        SystemRecord* s = sys("S");
        ASSERT_EQ(s->nrf, 2);
        ElementRecord* line = s->rf[0]->reserved == 25 ? s->rf[0] : s->rf[1];
        ElementRecord* e = line == s->rf[0] ? s->rf[1] : s->rf[0];
        EXPECT_FALSE(vh_is_library_lumped(e));  // no response matrix before its first evaluation
        for (double f : {1e9, 2.7e9, 0.5, -1.3e9}) {
            SCOPED_TRACE(f);
            at(std::fabs(f));
            vh_calc(line);
            vh_calc(e);
            ASSERT_EQ(e->state & ES_ERROR, 0u);
            ASSERT_TRUE(vh_is_library_lumped(e));
            EXPECT_FALSE(vh_is_library_lumped(line));
            // The whole evaluation: the model through the bridge, the conversion, the noise.
            for (int k = 0; k < 4; ++k) {
                EXPECT_TRUE(k == 0 || e->response[k] == Cd{}) << k;
                if (f < 0) e->response[k] = conj(e->response[k]);
            }
            const Cd zref[2] = {{50, 0}, {50, 0}};
            ASSERT_EQ(ma_convert(2, e->repr, NPK_Y, e->response, e->response, zref), 1);
            EXPECT_EQ(vh_element_noise(e, 0, NPK_Y, zref), NPK_Y);
            Cd whole[8];
            std::copy(e->response, e->response + 4, whole);
            std::copy(e->noise, e->noise + 4, whole + 4);
            const double model_f = sys_model_freq();
            SETOMG(&model_f);
            vh_library_lumped(e, model.omega, f < 0, true, vh_noise_scale(e));
            EXPECT_EQ(e->repr, NPK_Y + 256 * NPK_Y);
            for (int k = 0; k < 8; ++k) {
                const Cd got = k < 4 ? e->response[k] : e->noise[k - 4];
                EXPECT_TRUE(got == whole[k])
                    << k << ": " << got.re << " " << got.im << " want " << whole[k].re << " " << whole[k].im;
            }
        }
    }
    // A variant without a model takes the whole evaluation, which reports its failure.
    ElementRecord* spiral = element("IND 1 2 N=3 PLNR=1 PLSY=1");
    ASSERT_NE(spiral, nullptr) << all();
    vh_calc(spiral);
    EXPECT_FALSE(vh_is_library_lumped(spiral));
    elt_run_error = 0;
}

TEST_F(LibraryTest, LumpedElementsEvaluatedTogetherKeepEveryBit) {
    // Values of every code on both sides of the reciprocal's branches (real part larger, imaginary
    // part larger, on either side of its threshold, not a number, infinite), an odd count so that one is left
    // over from the pairs; each as it is evaluated alone, to the bit (signed zeros too). The
    // inductances and capacitances without loss come in pairs of their own too, which the batch
    // takes the short way.
    const float inf = INFINITY, nan = NAN;
    std::vector<LumpedValue> values = {
        {1, 0, {50}, 1.7e-20},
        {1, 0, {1e-9f}, 1},
        {1, 0, {0}, 1},
        {1, 0, {nan}, 1},
        {1, 0, {inf}, 1},
        {2, 0, {2e-9f}, 2e-20},
        {2, 2, {2e-9f, 30, 1e9}, 1},
        {2, 3, {2e-9f, 30, 1e9}, 1},
        {2, 1, {2e-9f, 0.01f, 1e9}, 1},
        {3, 2, {1e-12f, 50, 1e9}, 1},
        {4, 0, {5, 1e-9f}, 1},
        {4, 0, {5000, 1e-12f}, 1},
        {5, 0, {500, 1e-9f}, 1},
        {5, 0, {0, 1e-9f}, 1},
        {6, 0, {500, 1e-12f}, 1},
        {7, 0, {500, 1e-12f}, 1},
        {8, 0, {1e-9f, 30, 1e9, 1e-12f, 60, 1e9}, 1},
        {9, 0, {1e-9f, 30, 1e9, 1e-12f, 60, 1e9}, 1},
        {10, 0, {5, 1e-9f, 1e-12f}, 1},
        {10, 0, {5, 1e-9f, 0}, 1},
        {11, 0, {500, 1e-9f, 1e-12f}, 1},
        // On either side of the reciprocal's threshold of 1e-8.
        {1, 0, {1e-8f}, 1},
        {1, 0, {std::nextafter(1e-8f, 1.0f)}, 1},
        // Without loss: inductances (w L on either side of the threshold at the first omega
        // below, all under it at the second, zero, infinite, not a number), then capacitances; a loss term that is not +0 (a negative or infinite F,
        // a quality factor) leaves the element to the general way.
        {2, 0, {2e-9f}, 2e-20},
        {2, 1, {3e-9f}, 1},
        {2, 0, {1.59e-18f}, 1},
        {2, 0, {1.6e-18f}, 1},
        {2, 0, {3.1e-9f}, 1},
        {2, 0, {3.2e-9f}, 1},
        {2, 0, {0}, 1},
        {2, 0, {inf}, 1},
        {2, 0, {nan}, 1},
        {2, 0, {1e-30f}, 1},
        {3, 0, {1e-12f}, 1},
        {3, 1, {0}, 1},
        {3, 0, {inf}, 1},
        {3, 0, {nan}, 1},
        {2, 0, {2e-9f, 0, -1e9f}, 1},
        {2, 0, {2e-9f, 0, inf}, 1},
        {3, 0, {1e-12f, 0, -1e9f}, 1},
        {3, 0, {1e-12f, 30, 1e9}, 1},
    };
    for (LumpedValue& v : values) vh_lumped_mark(v);
    ASSERT_EQ(values[values.size() - 5].pure, kPureCapacitance);
    ASSERT_EQ(values[values.size() - 4].pure, 0);
    const size_t n = values.size();
    ASSERT_EQ(n % 2, 1u);
    for (const float omega : {6.2831853e9f, 3.1415927f, 6.2831853e11f})
        for (const bool conjugate : {false, true}) {
            SCOPED_TRACE(testing::Message() << omega << (conjugate ? " conjugated" : ""));
            std::vector<Cd> alone(8 * n), response(2 * n, Cd{7, 7}), noise(2 * n, Cd{7, 7});
            for (size_t k = 0; k < n; ++k)
                vh_library_lumped_eval(values[k], omega, conjugate, &alone[8 * k], &alone[8 * k + 4]);
            vh_library_lumped_eval_all(values.data(), n, omega, conjugate, response.data(), noise.data());
            for (size_t k = 0; k < n; ++k) {
                // (y, -y; -y, y) and (d, o; o, d)
                const Cd* c[2] = {&response[2 * k], &noise[2 * k]};
                Cd together[8];
                for (int m = 0; m < 2; ++m)
                    for (int i = 0; i < 4; ++i) together[4 * m + i] = c[m][i == 1 || i == 2];
                EXPECT_EQ(std::memcmp(&alone[8 * k], together, sizeof together), 0)
                    << "code " << values[k].code << " value " << values[k].par[0] << ": " << together[0].re << " "
                    << together[0].im << " want " << alone[8 * k].re << " " << alone[8 * k].im;
            }
        }
}

TEST_F(LibraryTest, SweptValuesReachTheirPlaceInTheMatchedSet) {
    // F is given first but lands in the fourth place of CCG's set.
    ElementRecord* e = element("CCG 1 2 F=FC R1=10 R2=20 B=2", "FC: 1E6\n");
    ASSERT_NE(e, nullptr) << all();
    const int f_slot = 1 + 4 + 3;
    EXPECT_EQ(e->values[f_slot], 1e6);
    int found = -1;
    eq_for_each_reference(true, [&](void*, const VariableReference& r) {
        if (r.target == e) found = r.param;
    });
    EXPECT_EQ(found, f_slot);
}

TEST_F(LibraryTest, StatementErrorsAreReported) {
    EXPECT_EQ(element("RES 1 2 3 R=50"), nullptr);
    EXPECT_TRUE(has("Too many node numbers given while parsing RES")) << all();
    EXPECT_EQ(element("CAP 1 2"), nullptr);
    EXPECT_TRUE(has("could not match option")) << all();
    std::string many = "RES 1 2";
    for (int i = 0; i < 21; ++i) many += " R=1";
    EXPECT_EQ(element(many), nullptr);
    EXPECT_TRUE(has("could not match option")) << all();
}

TEST_F(LibraryTest, ModelFailureIsTheElementsError) {
    ElementRecord* e = element("MUI 1 2 L1=1E-9 L2=2E-9 K=1.2");
    ASSERT_NE(e, nullptr) << all();
    g_msgs.clear();
    elt_run_error = 0;
    at(1e9);
    vh_calc(e);
    EXPECT_TRUE(e->state & ES_ERROR);
    EXPECT_EQ(elt_run_error, 1);
    elt_run_error = 0;
}

TEST_F(LibraryTest, LinesOnSubstrateDefinitionsOfTheDataSection) {
    const std::string data =
        "DATA\n SUB1: MS H = 0.635MM ER = 9.8 TAND = 0.001 MET1 = CU 17UM ;substrate\n"
        " GUIDE1:RWG ER=1 MET1=2.44 5UM\nEND\n";
    ElementRecord* e = element("TRL 1 2 W=0.6MM P=10MM SUB1", data);
    ASSERT_NE(e, nullptr) << all();
    EXPECT_EQ(e->library_set, 4);
    at(5e9);
    vh_calc(e);
    ASSERT_EQ(e->state & ES_ERROR, 0u) << model_error.message;
    // The same line from a record written word by word.
    const auto direct = et::eval(25, 4, {1, 2, -1, -1, 0.6e-3, 10e-3, 2}, 4, 5e9,
                                 et::microstrip(0.635e-3f, 9.8f, 0, 0.001f, {metal_code_word(3), 17e-6f}));
    for (int i = 0; i < 16; ++i) EXPECT_TRUE(et::near(e->response[i], direct.m[i], 1e-6)) << i;
    EXPECT_GT(line_block.alpc[0], 0.0f);

    ElementRecord* w = element("RWG 1 2 A=22.86MM B=10.16MM P=0.1 GUIDE1", data);
    ASSERT_NE(w, nullptr) << all();
    at(10e9);
    vh_calc(w);
    ASSERT_EQ(w->state & ES_ERROR, 0u) << model_error.message;
    EXPECT_NEAR(model.zline.re, 444, 1);
    double out[20];
    EXPECT_EQ(vh_substrate_data(w, out), 4);
    EXPECT_EQ(out[0], 4);
    EXPECT_EQ(vh_metal_data(w, out), 8);
    EXPECT_FLOAT_EQ(out[1], 2.44f);
    EXPECT_EQ(vh_substrate_data(element("RES 1 2 R=50"), out), 0);
}

TEST_F(LibraryTest, SubstrateDefinitionErrors) {
    struct Case {
        const char* data;
        const char* message;
    };
    for (const Case& c : std::vector<Case>{{" S: MS H=1MM TAND=0.01\n", "missing required keyword: ER"},
                                           {" S: SL ER=2.2\n", "missing required keyword: B"},
                                           {" S: MS H=1MM ER=4 FOO=1\n", "data keyword: FOO"},
                                           {" S: MS H=1MM ER=4 MET1=XX 1UM\n", "data keyword: XX"}}) {
        EXPECT_EQ(element("TRL 1 2 W=1MM P=1MM S", std::string("DATA\n") + c.data + "END\n"), nullptr);
        EXPECT_TRUE(has(c.message)) << c.data << all();
    }
    EXPECT_EQ(element("TRL 1 2 W=1MM P=1MM NOSUCHSUB"), nullptr);
    EXPECT_TRUE(has("data keyword: NOSUCHSU")) << all();
}

}  // namespace
