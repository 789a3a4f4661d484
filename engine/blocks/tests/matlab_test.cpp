// User models written as MATLAB functions, run by GNU Octave: the headers of the model folder and
// their errors, registration, functional models inside a time-domain run (a gain and a source
// that keeps its state across calls), an electrical model inside the network solution against
// the built-in element, and the message when the engine cannot be found.
#include <cmath>
#include <fstream>

#include "blktest.h"
#include "matlab.h"
#include "plat/registry.h"
#include "rfmodel.h"
#include "rfnet.h"

namespace {

// A gain of two; with nothing to do it says it has finished.
const char kGain[] =
    "% FUNCTIONAL_MODEL(Gain2, 1, r, 1, r, NO_DATA_REQ, NOT_APPLICABLE, \"\")\n"
    "function [SIG_OUT, QSTATE, status_out] = Gain2(SIG_IN, QSTATE, Status)\n"
    "  global TS_IN CF_IN NS_IN TS_OUT CF_OUT NS_OUT\n"
    "  n = NS_IN(1); status_out = 0;\n"
    "  if n == 0, SIG_OUT = []; status_out = 2; return; end\n"
    "  SIG_OUT = 2 * real(SIG_IN(1, 1:n));\n"
    "  NS_OUT = n; TS_OUT = TS_IN; CF_OUT = CF_IN; NS_IN = 0;\n"
    "end\n";
// A ramp of N values START, START + STEP, ..., at most 3 a call: QSTATE(1) holds how many were
// made, across calls.
const char kRamp[] =
    "% functional_model(ramp, 0, \"\", 1, \"R\", NO_DATA_REQ, NOT_APPLICABLE, \"N=10, START, STEP=0.5\")\n"
    "function [SIG_OUT, QSTATE, status_out] = ramp(PARAM, QSTATE, Status)\n"
    "  global SOURCE_SAMP TS_OUT CF_OUT NS_OUT\n"
    "  made = QSTATE(1); k = min(3, PARAM(1) - made);\n"
    "  SIG_OUT = []; status_out = 0; SOURCE_SAMP = k;\n"
    "  if k <= 0, status_out = 2; return; end\n"
    "  SIG_OUT = PARAM(2) + PARAM(3) * (made:made + k - 1);\n"
    "  NS_OUT = k; TS_OUT = 1e-3; CF_OUT = 0; QSTATE(1) = made + k;\n"
    "end\n";
// A series resistor in admittance form.
const char kSeries[] =
    "% ELECTRICAL_MODEL(SRES, 2, SUBS_NOT_REQ, NO_NOISE_MAT, \"R\")\n"
    "function [SIG_OUT, NOI_OUT, status_out] = SRES(PARAM, FREQ, Status)\n"
    "  g = 1 / PARAM(1); SIG_OUT = [g, -g; -g, g]; NOI_OUT = []; status_out = 0;\n"
    "end\n";

class MatlabTest : public BlockTest {
protected:
    void SetUp() override {
        BlockTest::SetUp();
        write_model("Gain2.m", kGain);
        write_model("ramp.m", kRamp);
        write_model("sres.m", kSeries);
    }
    void TearDown() override {
        // The engine lets its systems go first: their models give back what the library made.
        BlockTest::TearDown();
        mat_free_libraries();
        plat::SetRegistryFiles("", "");
    }
    // The folder as a user may spell it.
    void write_model(const std::string& name, const std::string& text) {
        std::filesystem::create_directories(dir / "MatLab");
        std::ofstream(dir / "MatLab" / name) << text;
    }
    // The engine started again, so that it registers the folder's models.
    void restart() {
        g_blk_msgs.clear();
        EXPECT_EQ(fm_close(), 0);
        ASSERT_EQ(SysInitializeEngine(dir.c_str(), blk_collect), 1);
        rf_install();
        blk_install();
        fm_set_probe_writer(nullptr);
        ASSERT_EQ(fm_open((dir / "net.ckt").c_str()), 0);
    }
};

TEST_F(MatlabTest, HeaderErrorsRefuseOnlyTheirModel) {
    const struct {
        const char* header;
        const char* message;
    } cases[] = {
        {"FUNCTIONAL_MODEL()", "Error(bad.m): Invalid arguments for a Matlab user model."},
        {"FUNCTIONAL_MODEL(BAD, 1, r, 1, r, NO_DATA_REQ, NOT_APPLICABLE)",
         "Error(bad.m): Expected 8 arguments, found 7."},
        // Unquoted, the port kinds' comma splits the list.
        {"FUNCTIONAL_MODEL(BAD, 2, r, C, 1, r, NO_DATA_REQ, NOT_APPLICABLE, \"\")",
         "Error(bad.m): Expected 8 arguments, found 9."},
        {"FUNCTIONAL_MODEL(BAD, x, r, 1, r, NO_DATA_REQ, NOT_APPLICABLE, \"\")",
         "Error(bad.m): Invalid input ports value x."},
        {"FUNCTIONAL_MODEL(BAD, 1, r, one, r, NO_DATA_REQ, NOT_APPLICABLE, \"\")",
         "Error(bad.m): Invalid output ports value one."},
        {"FUNCTIONAL_MODEL(BAD, 2, \"r\", 1, r, NO_DATA_REQ, NOT_APPLICABLE, \"\")",
         "ERROR: The number of fields (1) is not equal to the number of ports (2) in \"r\"."},
        {"FUNCTIONAL_MODEL(BAD, 2, \"r,x\", 1, r, NO_DATA_REQ, NOT_APPLICABLE, \"\")",
         "ERROR: An illegal character appears in the 2 field of \"r,x\"."},
        {"FUNCTIONAL_MODEL(BAD, 1, r, 1, r, DATA, NOT_APPLICABLE, \"\")",
         "Error(bad.m): Expected DATA_REQ or NO_DATA_REQ for this argument:DATA"},
        {"FUNCTIONAL_MODEL(BAD, 1, r, 1, r, NO_DATA_REQ, ANY_DOM, \"\")",
         "Error(bad.m): Expected domain information for this argument:ANY_DOM"},
        {"FUNCTIONAL_MODEL(BAD, 1, r, 1, r, NO_DATA_REQ, NOT_APPLICABLE, \"K=two\")",
         "Error(bad.m): Invalid default value two."},
        {"ELECTRICAL_MODEL(BAD, none, SUBS_REQ, NO_NOISE_MAT, \"\")",
         "Error(bad.m): Invalid number of ports value none."},
        {"ELECTRICAL_MODEL(BAD, 2, SUBS, NO_NOISE_MAT, \"\")",
         "Error(bad.m): Expected SUBS_REQ or SUBS_NOT_REQ for this argument:SUBS"},
        {"ELECTRICAL_MODEL(BAD, 2, SUBS_REQ, NOISE, \"\")",
         "Error(bad.m): Expected CALC_NOISE_MAT or NO_NOISE_MAT for this argument:NOISE"},
        // Nine characters would be cut to eight in the catalogue.
        {"FUNCTIONAL_MODEL(TOOLONGNM, 1, r, 1, r, NO_DATA_REQ, NOT_APPLICABLE, \"\")",
         "Error(bad.m): The model name TOOLONGNM is longer than 8 characters."},
        {"FUNCTIONAL_MODEL(BSRC, 1, r, 1, r, NO_DATA_REQ, NOT_APPLICABLE, \"\")",
         "ERROR: The BSRC is a built-in model name. Please use a different name for your model."},
        {"FUNCTIONAL_MODEL(RES, 1, r, 1, r, NO_DATA_REQ, NOT_APPLICABLE, \"\")",
         "ERROR: The RES is a built-in model name. Please use a different name for your model."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.header);
        write_model("bad.m", std::string("% ") + c.header + "\nfunction bad()\nend\n");
        restart();
        EXPECT_TRUE(has(c.message)) << all();
        EXPECT_TRUE(has("The Matlab user model Gain2 has been registered.")) << all();
        EXPECT_FALSE(has("The Matlab user model BAD has been registered.")) << all();
    }
    // Two inputs whose kinds are quoted, in either case: a model.
    write_model("bad.m", "% FUNCTIONAL_MODEL(BAD, 2, \"r,C\", 1, r, NO_DATA_REQ, NOT_APPLICABLE, \"\")\n");
    restart();
    EXPECT_TRUE(has("The Matlab user model BAD has been registered.")) << all();
    // A file without a header is no model and says nothing.
    write_model("bad.m", "% a plain function\nfunction bad()\nend\n");
    restart();
    EXPECT_EQ(g_blk_msgs.size(), 3u) << all();
}

TEST_F(MatlabTest, TheFirstFileByNameWinsBetweenTwoModelsOfOneName) {
    write_model("a_second.m", "% FUNCTIONAL_MODEL(twin, 1, r, 1, r, NO_DATA_REQ, NOT_APPLICABLE, \"A\")\n");
    write_model("b_second.m", "% FUNCTIONAL_MODEL(TWIN, 1, r, 1, r, NO_DATA_REQ, NOT_APPLICABLE, \"B\")\n");
    restart();
    EXPECT_TRUE(has("The Matlab user model twin has been registered.")) << all();
    EXPECT_TRUE(
        has("WARNING: Multiple user defined models are named by TWIN. Only the first one has been registered "
            "successfully."))
        << all();
    char key[9];
    elt_make_key("TWIN", key);
    const int at = elt_catalog_find(key);
    ASSERT_GE(at, ELT_BUILTIN_COUNT);
    EXPECT_EQ(elt_catalog_param_index(at, "A"), 0);
}

TEST_F(MatlabTest, FunctionalModelsRunInTheTimeDomain) {
    restart();
    ASSERT_TRUE(
        parse("SYS\nB: BSRC 1 NB=50 BR=1KHZ SEED=4\nG: GAIN2 1 2\nQ: SP 1 NAME=IN\nP: SP 2 NAME=OUT\n"
              "R: RAMP 3 START=1\nS: SP 3 NAME=RAMP\nSYS_NAME: S\nEND\n"))
        << all();
    ASSERT_EQ(analyse(), 1) << all();
    const std::vector<double> in = probe("Q(IN)"), out = probe("P(OUT)"), ramp = probe("S(RAMP)");
    ASSERT_EQ(in.size(), 50u);
    ASSERT_EQ(out.size(), in.size()) << all();
    for (size_t k = 0; k < in.size(); ++k) EXPECT_EQ(out[k], 2 * in[k]) << k;
    EXPECT_EQ(record("P(OUT)")->ts, record("Q(IN)")->ts);
    // Ten values made three at a time, each call going on from the state the last one left.
    ASSERT_EQ(ramp.size(), 10u);
    for (size_t k = 0; k < ramp.size(); ++k) EXPECT_EQ(ramp[k], 1 + 0.5 * k) << k;
    EXPECT_EQ(record("S(RAMP)")->ts, 1e-3);
}

TEST_F(MatlabTest, ElectricalModelMatchesTheBuiltInElement) {
    restart();
    ASSERT_TRUE(
        parse("SYS\nR: SRES 1 2 R=35\nC: 2POR 1 2\nEND\nSYS\nR: RES 1 2 R=35\nB: 2POR 1 2\nEND\n"
              "SOURCE\nSRC: FREQ 1GHZ\nEND\n"))
        << all();
    SystemRecord* user = sys("C");
    SystemRecord* builtin = sys("B");
    ASSERT_NE(user, nullptr);
    ASSERT_NE(builtin, nullptr);
    for (SystemRecord* s : {user, builtin}) {
        ASSERT_TRUE(rf_prepare_system(s)) << all();
        rf_run = RfRunValues{};
        ASSERT_TRUE(rf_solve_point(s, 1e9, 1)) << all();
        ASSERT_NE(rf_sys(s)->Nred, nullptr);
    }
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c) {
            const Cd a = rf_sys(user)->Yred->crow(r)[c], b = rf_sys(builtin)->Yred->crow(r)[c];
            EXPECT_NEAR(a.re, b.re, 1e-12) << r << c;
            EXPECT_NEAR(a.im, b.im, 1e-12) << r << c;
            // Its noise is the resistor's thermal noise, made from its response.
            const Cd na = rf_sys(user)->Nred->crow(r)[c], nb = rf_sys(builtin)->Nred->crow(r)[c];
            EXPECT_NEAR(na.re / nb.re, 1, 1e-9) << r << c;
        }
}

TEST_F(MatlabTest, WithoutTheEngineEachModelReportsItOnce) {
    // The registry names a server that is not there: the libraries are not loaded.
    const std::filesystem::path machine = dir / "machine.reg";
    std::ofstream(machine)
        << "[HKEY_CLASSES_ROOT\\Matlab.Application\\CLSID]\n@=\"{X}\"\n"
           "[HKEY_CLASSES_ROOT\\CLSID\\{X}\\LocalServer32]\n@=\"/nonexistent/octave-cli /Automation\"\n";
    plat::SetRegistryFiles(machine.string(), (dir / "user.reg").string());
    restart();
    // The element fails once with the message and its line, and the run stops at it; the next run
    // tries again and says it again.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        ASSERT_TRUE(
            parse("SYS\nB: BSRC 1 NB=50 BR=1KHZ SEED=4\nG: GAIN2 1 2\nH: GAIN2 2 3\nP: SP 3 NAME=OUT\n"
                  "SYS_NAME: S\nEND\n"))
            << all();
        EXPECT_NE(analyse(), 1);
        int reported = 0;
        for (const std::string& m : g_blk_msgs) reported += m == "ERROR>>Line No: 3 ==> Can't load MATLAB Library";
        EXPECT_EQ(reported, 1) << all();
        EXPECT_TRUE(has("Error in processing the element G inside the system S.")) << all();
    }
}

}  // namespace
