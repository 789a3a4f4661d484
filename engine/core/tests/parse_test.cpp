#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "datblock.h"
#include "element.h"
#include "netlisttest.h"

namespace {

class ParseTest : public NetlistTest {
protected:
    static ElementRecord* rf(const char* sysname, int i) { return sys(sysname)->rf[i]; }
};

TEST_F(ParseTest, NestedSystemsAndChainOrdering) {
    const char* net =
        "SYS\n"
        "A1: TWO 1 2 MS21=2 PS21=90\n"
        "D1: DELAY 2 3 T=1ns\n"
        "AMP2: 2POR 1 3\n"
        "END\n"
        "SYS\n"
        "X1: AMP2 1 2\n"
        "X2: AMP2 2 3\n"
        "PH: PHAS* 3 4 PH=90DEG\n"
        "TOP: 2POR 1 4\n"
        "END\n"
        "SOURCE\n"
        "END\n";
    EXPECT_EQ(parse(net), 0) << all();
    ASSERT_NE(sys("AMP2"), nullptr) << all();
    ASSERT_NE(sys("TOP"), nullptr);
    EXPECT_EQ(sys("AMP2")->flags, SF_RF);
    EXPECT_EQ(sys("AMP2")->nrf, 2);
    EXPECT_EQ(sys("TOP")->nrf, 3);
    EXPECT_EQ(rf("TOP", 0)->link, sys("AMP2"));
    EXPECT_TRUE(rf("TOP", 0)->flags & EF_NESTED_SYS);
    // S21 2 at 90 degrees becomes (0, 2).
    EXPECT_NEAR(rf("AMP2", 0)->values[5], 0.0, 1e-12);
    EXPECT_NEAR(rf("AMP2", 0)->values[6], 2.0, 1e-12);
    EXPECT_NEAR(rf("TOP", 2)->values[0], M_PI / 2, 1e-12);
    EXPECT_EQ(rf("TOP", 0)->state, ES_ORDERED);
    // Node records: the first port is the input terminal.
    SystemRecord* top = sys("TOP");
    ASSERT_GE(top->nnodes, 4);
    EXPECT_EQ(top->node_records[0]->number, 1);
    EXPECT_EQ(top->node_records[0]->flags, NF_TERMINAL | NF_INPUT);
    EXPECT_EQ(rf("TOP", 0)->ports[0].flags, PORT_INPUT_TERMINAL);
}

// Magnitude and phase pairs become real and imaginary parts exactly as cos and sin give them
// (a phase of zero included), and |S21| sets the compression coefficients.
TEST_F(ParseTest, SParameterPairsAndCompressionAreExact) {
    const struct {
        const char* params;
        double mag, deg;
    } cases[] = {{"MS21=2", 2, 0},
                 {"MS21=0.7 PS21=-0", 0.7, -0.0},
                 {"MS21=3 PS21=90", 3, 90},
                 {"MS21=0.25 PS21=-30", 0.25, -30},
                 {"MS21=1.5 PS21=180", 1.5, 180}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.params);
        ASSERT_EQ(parse(std::string("SYS\nA: TWO 1 2 IP3=2 ") + c.params + "\nS: 2POR 1 2\nEND\nSOURCE\nEND\n"), 0)
            << all();
        const ElementRecord* e = rf("S", 0);
        const double ph = c.deg * eq_deg2rad, re = c.mag * std::cos(ph), im = c.mag * std::sin(ph);
        EXPECT_EQ(std::memcmp(&e->values[5], &re, sizeof re), 0) << e->values[5] << " against " << re;
        EXPECT_EQ(std::memcmp(&e->values[6], &im, sizeof im), 0) << e->values[6] << " against " << im;
        const double k = std::hypot(re, im);
        EXPECT_EQ(e->values[28], k);
        EXPECT_EQ(e->values[29], -4.0 / 3.0 * k * k * k / 2);
    }
}

TEST_F(ParseTest, TerminationInTheMiddleIsOrderedFirst) {
    EXPECT_EQ(parse("SYS\nA: TWO 1 2\nP: VP 2 NAME=V2\nB: DELAY 2 3\nS: 2POR 1 3\nEND\nSOURCE\nEND\n"), 0) << all();
    SystemRecord* s = sys("S");
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->nrf, 3);
    EXPECT_EQ(s->rf[0]->id, 1);
    EXPECT_EQ(s->rf[1]->id, 135);
    EXPECT_EQ(s->rf[2]->id, 8);
    EXPECT_EQ(std::string(s->rf_labels, 24), "A       P       B       ");
}

TEST_F(ParseTest, BlockDiagnosticsCarryTheirLines) {
    struct Case {
        std::string net;
        std::string body;
        int line;
    } cases[] = {
        {"SYS\nA: TWO 1 2\nAMP2: 2POR 1\nEND\n", "Two integer values must follow '2POR'", 3},
        {"SYS\nA: TWO 1 2\nEND\n", "is an invalid component name", 3},
        {"SYS\nA: TWO 1 2\nEND\n", "is missing the END following its definition", -1},
        {"SYS\nA: TWO 1 2\nSYS_NAME: T\nEND\n", "without definition (name: 2POR n1 n2)", -1},
        {"BLK\nEND\n", "Can't parse BLK yet.", -1},
        {"SYS\nA: TWO 1 2 P1DB=1mW IP3=10\nS: 2POR 1 2\nEND\nSOURCE\nEND\n", "Please only specify IP3 or P1dB", 2},
        {"SYS\nA: MIXER* 1 2 F1=1kHz\nS: 2POR 1 2\nEND\nSOURCE\nEND\n", "Must provide all phase noise corner", 2},
        {"SYS\nA: TWO 1 2 NF=3e38\nS: 2POR 1 2\nEND\nSOURCE\nEND\n", "is very large and may cause overflow", 2},
        {"SYS\nA: RDELAY 1 0\nS: SYS_NAME: S\nEND\n", "Node numbers for component RDELAY must always be positive", 2},
        {"SYS\nA: RDELAY 1\nS: SYS_NAME: S\nEND\n", "All node numbers for component RDELAY must be included", 2},
        {"SYS\nA: PSDP* 1 NAME=P1 TYPE=2\nS: SYS_NAME: S\nEND\n", "PSDP element may only assume the values 0 or 1", 2},
        {"SYS\nA: WINDOW 1 2 NSAMP=10 WINDOW_TYPE=9\nS: SYS_NAME: S\nEND\n", "WINDOW_TYPE parameter", 2},
        {"SYS\nA: TWO 1 2 FOO=1\nS: 2POR 1 2\nEND\nSOURCE\nEND\n", "Unrecognized component data keyword: FOO.", 2},
        // A name that only begins like one of the element's is not taken for it.
        {"SYS\nA: AMP* 1 2 MS21X=20\nS: 2POR 1 2\nEND\nSOURCE\nEND\n", "Unrecognized component data keyword: MS21X.",
         2},
        {"SYS\nA: BLPF 1 2\nS: 2POR 1 2\nEND\nSOURCE\nEND\n", "Required paraemter FC not provided.", 2},
        {"SYS\nA: BBPF 1 2 fc=3 FL=1 FU=2\nS: 2POR 1 2\nEND\nSOURCE\nEND\n", "Unrecognized component data keyword: FC.",
         2},
        {"SYS\nA: TWO 1 2\nB: RADD 2 3 4\nS: 2POR 1 4\nEND\n", "mixed mode system S is not allowed", -1},
        {"SYS\nA: TWO 1 2\nB: DELAY 2 5\nC: TWO 2 3\nS: 2POR 1 3\nEND\nSOURCE\nEND\n", "", -1},
        {"SYS\nA: TWO 1 2\nB: CIRC* 2 5 6\nC: TWO 2 3\nS: 2POR 1 3\nEND\nSOURCE\nEND\n", "can't be open", 3},
        {"SYS\nA: MRFC 1 2 FD=1 T1=1 RP1=0.5 T2=1 RP2=0.5\nS: SYS_NAME: S\nEND\n",
         "two different paths can't have the same delay", 2},
        {"SYS\nSYS_NAME:\nEND\n", "System definition is missing.", 2},
        {"SYS\nSYS_NAME: T\nEND\n", "SYS or LAD block without any components.", -1},
        {"SYS\nA: TWO 1 2\nS: 2POR 1 2\nEND\n", "The system S needs at least one RF SOURCE.", -1},
        {"SYS\nA: TWO 1 2\nAMP: 2POR 1 2\nEND\nLAD\nX: AMP 1 2\nL: 2POR 1 2\nEND\nSOURCE\nEND\n",
         "LADDER L contains a nested SYSTEM, which is not allowed.", -1},
        {"SYS\nA: TWO 1 2\nS: 2POR 1 2\nX\nSOURCE\nEND\n", "Circuit S is missing the END following its definition.",
         -1},
        {"SYS\nA: TWO 1 2\nB: CIRC* 2 5 6\nC: TWO 2 3\nS: 2POR 1 3\nEND\nSOURCE\nEND\n",
         "The chain for system S is broken at node 5.", 3},
        {"SYS\nA: TWO 1 2\nB: TWO 7 8\nS: 2POR 1 2\nEND\nSOURCE\nEND\n", "The chain for system S is broken at node 7.",
         3},
        {"SYS\nA: TWO 1 2\nB: TWO 0 0\nS: 2POR 1 2\nEND\nSOURCE\nEND\n", "The chain for system S is broken at node 0.",
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.net);
        parse(c.net);
        if (c.body.empty())
            EXPECT_TRUE(g_msgs.empty()) << all();
        else
            EXPECT_TRUE(has(c.body, c.line)) << all();
    }
}

TEST_F(ParseTest, NonlinearPreparationFromP1dB) {
    ASSERT_EQ(parse("SYS\nA: TWO 1 2 P1DB=1mW\nS: 2POR 1 2\nEND\nSOURCE\nEND\n"), 0) << all();
    ElementRecord* e = rf("S", 0);
    EXPECT_NEAR(e->values[10], 11.576e-3, 1e-6);
    EXPECT_NEAR(e->values[10], 1e-3 * 11.576425489927102, 1e-15);
    EXPECT_NEAR(e->values[12], e->values[10] * 4 / 27, 1e-15);
    EXPECT_NEAR(e->inv_ip3, 1 / e->values[10], 1e-9);
    EXPECT_TRUE(e->family & 4);
    EXPECT_NEAR(e->values[28], 1.0, 1e-12);
}

// Ladder prototypes against the tabulated low-pass g-values (Matthaei, Young and Jones).
TEST_F(ParseTest, LadderPrototypes) {
    struct Case {
        const char* stmt;
        double g[5];
        int n;
    } cases[] = {
        {"BLPF 1 2 N=3 FC=1 RRE=1", {1.0, 2.0, 1.0}, 3},
        {"BLPF 1 2 N=5 FC=1 RRE=1", {0.6180, 1.6180, 2.0, 1.6180, 0.6180}, 5},
        {"CLPF 1 2 N=3 FC=1 RRE=1 RIP=0.5DB", {1.5963, 1.0967, 1.5963}, 3},
        {"CLPF 1 2 N=3 FC=1 RRE=1 RIP=0.1DB", {1.0316, 1.1474, 1.0316}, 3},
        {"CLPF 1 2 N=5 FC=1 RRE=1 RIP=1DB", {2.1349, 1.0911, 3.0009, 1.0911, 2.1349}, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stmt);
        ASSERT_EQ(parse(std::string("SYS\nF: ") + c.stmt + "\nS: 2POR 1 2\nEND\nSOURCE\nEND\n"), 0) << all();
        ElementRecord* e = rf("S", 0);
        ASSERT_EQ(e->nparams, 7 + c.n);
        // Butterworth values carry the scale of the 3 dB edge, which is 1 only at exactly 3.0103 dB.
        const double s = e->id == 4 ? std::pow(std::pow(10.0, 0.3) - 1, 1.0 / (2 * c.n)) : 1.0;
        for (int k = 0; k < c.n; ++k) EXPECT_NEAR(e->values[7 + k], c.g[k] * s, 2e-4) << k;
    }
    // Band-pass filters keep 9 leading values; R and F scale the odd and even entries.
    ASSERT_EQ(parse("SYS\nF: BBPF 1 2 N=2 FL=1 FU=2 RRE=50\nS: 2POR 1 2\nEND\nSOURCE\nEND\n"), 0) << all();
    ElementRecord* e = rf("S", 0);
    ASSERT_EQ(e->nparams, 11);
    const double s = std::pow(std::pow(10.0, 0.3) - 1, 0.25);
    EXPECT_NEAR(e->values[9], std::sqrt(2.0) * s / 50, 1e-12);
    EXPECT_NEAR(e->values[10], std::sqrt(2.0) * s * 50, 1e-9);
}

// Only the low-pass values are per hertz of FC: high-pass and band values are normalised
// (slot 6 is 1 while they are made), and a high-pass FC comes back afterwards.
TEST_F(ParseTest, LadderValuesScaleByTheCutoffOnlyForLowPass) {
    const double b = std::pow(std::pow(10.0, 0.3) - 1, 0.25) * std::sqrt(2.0);  // Butterworth, N = 2
    struct Case {
        const char* stmt;
        int lead;
        double slot6, shunt, series;
    } cases[] = {
        {"BLPF 1 2 N=2 RRE=50 FC=1GHZ", 7, 1e9, b / (50 * 1e9), b * 50 / 1e9},
        {"BHPF 1 2 N=2 RRE=50 FC=1GHZ", 7, 1e9, b / 50, b * 50},
        {"CHPF 1 2 N=2 RRE=50 FC=1GHZ RIP=0.5DB", 7, 1e9, 1.4029 / 50, 0.7071 * 50},
        {"BBSF 1 2 N=2 RRE=50 FL=1GHZ FU=2GHZ", 9, 1.0, b / 50, b * 50},
        {"CBPF 1 2 N=2 RRE=50 FL=1GHZ FU=2GHZ RIP=0.5DB", 9, 1.0, 1.4029 / 50, 0.7071 * 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stmt);
        ASSERT_EQ(parse(std::string("SYS\nF: ") + c.stmt + "\nS: 2POR 1 2\nEND\nSOURCE\nEND\n"), 0) << all();
        ElementRecord* e = rf("S", 0);
        ASSERT_EQ(e->nparams, c.lead + 2);
        EXPECT_EQ(e->values[6], c.slot6);
        EXPECT_NEAR(e->values[c.lead], c.shunt, 2e-4 * c.shunt);
        EXPECT_NEAR(e->values[c.lead + 1], c.series, 2e-4 * c.series);
    }
}

TEST_F(ParseTest, ParameterForms) {
    // VCA is functional: the mixed system with ports is refused.
    EXPECT_NE(parse("XX: 3\nSYS\nL: TWO 1 2 MS21 XX PS21:10 NF=2dB ; trailing comment\n"
                    "P: PP* 2 3 NAME=PRB1\nV: VCA 5 6 7 G=2 FORMAT_G=DBV\nS: 2POR 1 3\nEND\nSOURCE\nEND\n"),
              0);
    EXPECT_EQ(g_msgs.size(), 1u) << all();
    g_msgs.clear();
    ASSERT_EQ(parse("XX: 3\nSYS\nL: TWO 1 2 MS21 XX PS21:10 NF=2dB ! comment\nP: PP* 2 3 NAME=PRB1\nS: 2POR 1 3\nEND\n"
                    "SOURCE\nEND\n"),
              0)
        << all();
    ElementRecord* e = rf("S", 0);
    EXPECT_NEAR(std::hypot(e->values[5], e->values[6]), 3.0, 1e-12);
    EXPECT_NEAR(e->values[9], std::pow(10.0, 0.2), 1e-9);
    EXPECT_STREQ(rf("S", 1)->probe, "PRB1");
}

TEST_F(ParseTest, EvaluatingAnUnbuiltModelSaysSo) {
    ASSERT_EQ(parse("SYS\nA: TWO 1 2\nS: 2POR 1 2\nEND\nSOURCE\nEND\n"), 0) << all();
    evaluate("S");
    EXPECT_TRUE(has("No calc routine for this element!", 2)) << all();
}

TEST_F(ParseTest, DataBlocksOfEachKind) {
    const char* net =
        "DATA\n"
        "AMP1: 2PORT\n"
        "SPARAMETERS MA\n"
        "FREQ GHZ\n"
        "1 0.5 0 2 90 0.1 0 0.4 0\n"
        "3 0.7 0 4 90 0.3 0 0.6 0\n"
        "2 0.6 0 3 90 0.2 0 0.5 0\n"
        "NOISE\n"
        "1GHZ 1.5 0.3 40 0.2\n"
        "IP3\nP1\n"
        "1mW 0.01\n"
        "POUT\nP1 DBM\n"
        "-10 0.1 0\n"
        "0 0.9 0\n"
        "XY\n"
        "3 30\n"
        "1 10\n"
        "NF\nFREQ GHZ TEMP 290\n"
        "1 2\n"
        "R75: 1PORT\nSPARAMETERS RREF 75 RI\n1GHZ 0 0\n"
        "MIX: 1PORT\nMIXERSPURS MAXOP 2\n0 10 20\n30 40 50\n"
        "BAD:\nSPARAMETERS\n1GHZ 1 0\n"
        "END\n";
    EXPECT_NE(parse(net), 0);
    EXPECT_TRUE(has("In data block BAD, Ostrabel format not accepted", 32)) << all();
    auto* b = static_cast<DataBlock*>(eng_names_find(NAMES_DATA, "AMP1"));
    ASSERT_NE(b, nullptr) << all();
    ASSERT_EQ(b->nsets, 6);
    const DataSet* s = b->sets[0];
    EXPECT_EQ(s->points, 3);
    EXPECT_FLOAT_EQ(s->x[1], 2e9f);
    double v[8];
    dat_interpolate_set(s, 1.5e9, v);
    // S21 (stored third) is 2.5j halfway between 1 and 2 GHz; S12 0.15.
    EXPECT_NEAR(v[4], 0.0, 1e-6);
    EXPECT_NEAR(v[5], 2.5, 1e-6);
    EXPECT_NEAR(v[2], 0.15, 1e-6);
    dat_interpolate_set(s, 5e9, v);
    EXPECT_NEAR(v[5], 4.0, 1e-6);
    EXPECT_EQ(b->sets[2]->keyword, DK_IP3);
    EXPECT_EQ(b->sets[2]->kind, IV_P1);
    EXPECT_EQ(b->sets[4]->keyword, DK_XY);
    EXPECT_FLOAT_EQ(b->sets[4]->x[0], 3.0f);  // x-y tables keep their order
    EXPECT_EQ(b->sets[5]->fixed[1], 290.0f);
    EXPECT_EQ(b->mask & 3u, 3u);
    // A 75-ohm reference renormalises: a matched 75-ohm port is 0.2 against 50.
    auto* r = static_cast<DataBlock*>(eng_names_find(NAMES_DATA, "R75"));
    ASSERT_NE(r, nullptr);
    EXPECT_NEAR(r->sets[0]->values[0], 0.2, 1e-6);
    auto* m = static_cast<DataBlock*>(eng_names_find(NAMES_DATA, "MIX"));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->sets[0]->points, 3);
    EXPECT_NEAR(m->sets[0]->values[1], 0.316227766, 1e-6);
}

TEST_F(ParseTest, FileReferencesResolveBesideTheNetlist) {
    std::filesystem::create_directories(dir / "Data");
    write("Data/Amp.S2P", "# GHz S MA R 50\n1 0.5 0 2 0 0.1 0 0.4 0\n");
    write("sections.dsp", "! sections\nSPARAMETERS RI\n1GHZ 0.1 0\n");
    const std::string long_name(40, 'x');
    write(long_name + ".s1p", "# MHz S RI R 50\n100 0.25 0\n");
    const std::string net = "DATA\nA: FILE=data\\amp.s2p\nD: 1PORT\nFILE=sections.dsp\nL: FILE=" + long_name +
                            ".s1p\nM: FILE=model.mat\nE: FILE=nothere.s2p\nEND\n";
    parse(net);
    EXPECT_TRUE(has("For parse SnP file - nothere.s2p - Failure to open file for reading.")) << all();
    auto* a = static_cast<DataBlock*>(eng_names_find(NAMES_DATA, "A"));
    ASSERT_NE(a, nullptr) << all();
    EXPECT_EQ(a->ports, 2);
    EXPECT_NEAR(a->sets[0]->values[4], 2.0, 1e-6);  // S21, stored third
    auto* d = static_cast<DataBlock*>(eng_names_find(NAMES_DATA, "D"));
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->nsets, 1);
    EXPECT_NEAR(d->sets[0]->values[0], 0.1, 1e-6);
    auto* l = static_cast<DataBlock*>(eng_names_find(NAMES_DATA, "L"));
    ASSERT_NE(l, nullptr) << all();
    EXPECT_NEAR(l->sets[0]->values[0], 0.25, 1e-6);
    auto* mm = static_cast<DataBlock*>(eng_names_find(NAMES_DATA, "M"));
    ASSERT_NE(mm, nullptr);
    EXPECT_EQ(mm->nsets, 0);
    ASSERT_NE(dat_get_file_name(mm), nullptr);
    // An entry whose file could not be read has no block, so a component naming it is told so.
    EXPECT_EQ(eng_names_find(NAMES_DATA, "E"), nullptr);
    parse(net + "SYS\nX: ONE 1 E\nS: 1POR 1\nEND\nSOURCE\nEND\n");
    EXPECT_TRUE(has("Unrecognized component data keyword: E.")) << all();
}

// Counts that would overflow or size a huge allocation are refused with a message; the
// entries after them still read.
TEST_F(ParseTest, HugeDataBlockCountsAreRefused) {
    parse("DATA\nA: 40000PORT\nSPARAMETERS\n1GHZ 0 0\nB: 1PORT\nSPARAMETERS RI\n1GHZ 0.5 0\nEND\n");
    EXPECT_TRUE(has("In data block A, at most 20 ports are supported.")) << all();
    EXPECT_EQ(eng_names_find(NAMES_DATA, "A"), nullptr);
    auto* b = static_cast<DataBlock*>(eng_names_find(NAMES_DATA, "B"));
    ASSERT_NE(b, nullptr) << all();
    EXPECT_NEAR(b->sets[0]->values[0], 0.5, 1e-6);
    for (const char* order : {"40000", "70000", "3"}) {
        SCOPED_TRACE(order);
        sys_msglist_clear();
        parse(std::string("DATA\nMIX: 1PORT\nMIXERSPURS MAXOP ") + order + "\n0 10 20\nEND\n");
        EXPECT_TRUE(has("Not enough values in mixer table.")) << all();
        auto* m = static_cast<DataBlock*>(eng_names_find(NAMES_DATA, "MIX"));
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->nsets, 0);  // the incomplete table is dropped
    }
}

// A block whose name an earlier block carried, kept or refused, is reported (on its own line);
// the first block kept under the name stays the system.
TEST_F(ParseTest, RedefinitionsCountEveryEarlierBlockOfTheName) {
    const std::string good = "SYS\nA: TWO 1 2 MS21=2\nDUP: 2POR 1 2\nEND\n";
    const std::string bad = "SYS\nA: TWO 1 2 NOSUCH=2\nDUP: 2POR 1 2\nEND\n";
    const std::string other = "SYS\nA: TWO 1 2 MS21=3\nTOP: 2POR 1 2\nEND\nSOURCE\nEND\n";
    const struct {
        std::string blocks;
        int reports;
    } cases[] = {
        {good, 0}, {good + good, 1}, {good + good + good, 2}, {bad + good, 1}, {good + bad, 1}, {bad + bad + good, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.blocks);
        parse(c.blocks + other);
        int reports = 0;
        for (const std::string& m : g_msgs) reports += m.find("Redefinition for subsystem: DUP.") != std::string::npos;
        EXPECT_EQ(reports, c.reports) << all();
        ASSERT_NE(sys("DUP"), nullptr) << all();
        EXPECT_EQ(sys("DUP")->rf[0]->values[5], 2.0);
        ASSERT_NE(sys("TOP"), nullptr);
    }
}

}  // namespace
