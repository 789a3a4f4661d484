// Reports built as the front end builds them: a selection, the selection texts of the swept
// variables, the response expression, and the traces that land in a graph report.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "graphreport.h"
#include "hosttest.h"
#include "ktitools.h"

namespace {

struct Report {
    GraphReport* r;
    explicit Report(int kind = kPlotRect) {
        r = static_cast<GraphReport*>(GetMem(sizeof(GraphReport)));
        InitializeGraphicsStructure(r, 1);
        r->plotKind = kind;
    }
    ~Report() {
        FreeTraceVectors(r);
        for (AxisRecord* a : r->axes) FreeMem(a);
        FreeMem(r);
    }
    TraceVector* operator[](int i) const { return r->traces[i]; }
    static std::vector<double> values(const double* v, int n) { return std::vector<double>(v, v + n); }
};

class Traces : public HostTest {
protected:
    // One response: the selection, its selection texts, then the expression; 1 when built.
    int build(Report& rep, const char* run, const char* domain, std::vector<const char*> selections,
              const char* expression, const char* kind = "Rectangular Plot", int axis = 99) {
        SysSetSourceDomainOutputType(run, domain, kind);
        bool first = true;
        for (const char* s : selections) {
            if (!JQParseExpression(s, rep.r, 0, axis, first, 0, host_collect)) return 0;
            first = false;
        }
        return JQParseExpression(expression, rep.r, 1, axis, first, 0, host_collect);
    }
};

TEST_F(Traces, FilterChainTransmissionAgainstScikitRf) {
    ASSERT_EQ(analyse(kChain), 1) << all();
    Report rep;
    ASSERT_EQ(build(rep, "SRC", "Sweep", {"FREQ"}, "S21 dB"), 1) << all();
    ASSERT_EQ(rep.r->traceCount, 1);
    const TraceVector* t = rep[0];
    EXPECT_STREQ(t->name, "S21 dB");
    EXPECT_STREQ(t->systemText, "F");
    std::ifstream in(std::string(BRV_TEST_SOURCE_DIR) + "/tests/data/filter_chain.txt");
    std::vector<double> f, db;
    for (std::string tag; in >> tag;) {
        double x, y, phase;
        in >> x >> y >> phase;
        f.push_back(x);
        db.push_back(y);
    }
    ASSERT_EQ(t->pointCount, static_cast<int>(f.size()));
    for (int i = 0; i < t->pointCount; ++i) {
        EXPECT_NEAR(t->xValues[i], f[i], 1e-3) << i;
        EXPECT_NEAR(t->yValues[i], db[i], 1e-4) << i;  // the lumped elements compute in single precision
    }
    // One Y axis claimed with the label as title; dB has no unit text.
    EXPECT_EQ(t->yAxis, 1);
    EXPECT_STREQ(rep.r->axes[1]->title, "S21 dB");
    EXPECT_EQ(rep.r->axes[1]->format.unit, 0);
    EXPECT_STREQ(rep.r->axes[0]->title, "FREQ");
    EXPECT_EQ(rep.r->axes[0]->format.unit, 2);  // Hz
    EXPECT_STREQ(rep.r->subTitle, "System: F  Source: SRC");
    // The same unit joins the axis, whose title then names it by number.
    ASSERT_EQ(build(rep, "SRC", "Sweep", {"FREQ"}, "S11 dB"), 1) << all();
    EXPECT_EQ(rep[1]->yAxis, 1);
    EXPECT_STREQ(rep.r->axes[1]->title, "Y 1 ");
    // A complex response without a function on a rectangular plot: magnitude and phase.
    ASSERT_EQ(build(rep, "SRC", "Sweep", {"FREQ"}, "S21"), 1) << all();
    const TraceVector* c = rep[2];
    ASSERT_NE(c->yValues2, nullptr);
    EXPECT_NEAR(20 * std::log10(c->yValues[0]), db[0], 1e-4);
}

// GD21 names the group delay from port 1 to port 2 as S21 names that transmission: where the
// digits read as one port name none, they name two, and the delay is the one at port 2.
TEST_F(Traces, GroupDelayTakesTwoPortsWhereOneIndexNamesNoPort) {
    ASSERT_EQ(analyse(kChain), 1) << all();
    auto values = [&](const char* expression) {
        Report rep;
        if (build(rep, "SRC", "Sweep", {"FREQ"}, expression) != 1 || rep.r->traceCount != 1)
            return std::vector<double>{};
        return Report::values(rep[0]->yValues, rep[0]->pointCount);
    };
    const std::vector<double> at2 = values("GD2");
    ASSERT_FALSE(at2.empty()) << all();
    EXPECT_EQ(values("GD21"), at2);
    EXPECT_EQ(values("GD12"), values("GD1"));
    EXPECT_TRUE(values("GD3").empty()) << "a port the circuit does not have";
    EXPECT_TRUE(values("GD31").empty());
}

TEST_F(Traces, ElementsThatFollowTheFrequencyFollowItAlongASweep) {
    // An inductance set by a variable of the frequency, beside lumped elements of constant values:
    // each point of a sweep gives the transmission that the first point of a sweep at its
    // frequency gives, where every element is evaluated afresh.
    const std::string system =
        "LV: (FREQ*2E-18)\nSYS\nL1: IND 1 2 L=LV\nC1: CAP 2 0 C=1pF\nR1: RES 2 3 R=10\nL2: IND 3 4 L=3nH\n"
        "F: 2POR 1 4\nEND\nSOURCE\nSRC: FREQ ";
    // Per frequency, its magnitude and phase.
    auto sweep = [&](const std::string& values) {
        std::map<double, std::pair<double, double>> out;
        EXPECT_EQ(analyse(system + values + "\nEND\n"), 1) << all();
        Report rep;
        if (build(rep, "SRC", "Sweep", {"FREQ"}, "S21") != 1) return out;
        const TraceVector* t = rep[0];
        for (int i = 0; i < t->pointCount; ++i) out[t->xValues[i]] = {t->yValues[i], t->yValues2[i]};
        return out;
    };
    const auto swept = sweep("STEP 0.5GHZ 3GHZ 0.5GHZ");
    ASSERT_EQ(swept.size(), 6u);
    for (const auto& [f, s21] : swept) {
        SCOPED_TRACE(f);
        const auto first = sweep(std::to_string(f / 1e6) + "MHZ 3.5GHZ");
        ASSERT_TRUE(first.count(f));
        EXPECT_EQ(first.at(f), s21);
    }
}

TEST_F(Traces, ExpressionsThatFailWithoutMessage) {
    ASSERT_EQ(analyse(kChain), 1) << all();
    Report rep;
    g_host_msgs.clear();
    for (const char* e : {"S31 dB", "S10,2", "XYZ", "IP3"}) EXPECT_EQ(build(rep, "SRC", "Sweep", {"FREQ"}, e), 0) << e;
    EXPECT_EQ(build(rep, "SRC", "Sweep", {}, "S21 dB"), 0);  // the swept variable must be named
    EXPECT_TRUE(g_host_msgs.empty()) << all();
    EXPECT_EQ(build(rep, "SRC", "Time", {"FREQ"}, "S21"), 0);
    EXPECT_TRUE(has("Time is no longer an available Domain for the System: F  Source: SRC.")) << all();
    EXPECT_EQ(rep.r->traceCount, 0);
}

// A full report is told to the host with the other messages, not in a box of the engine's own.
TEST_F(Traces, AFullReportIsToldToTheHost) {
    ASSERT_EQ(analyse(kChain), 1) << all();
    Report rep;
    rep.r->traceCount = GRAPH_MAX_TRACES - 1;
    g_host_msgs.clear();
    EXPECT_EQ(build(rep, "SRC", "Sweep", {"FREQ"}, "S21 dB"), 1);
    EXPECT_TRUE(has("WARNING: Maximum number of traces reached.")) << all();
    EXPECT_EQ(rep.r->traceCount, GRAPH_MAX_TRACES);
    g_host_msgs.clear();
    EXPECT_EQ(build(rep, "SRC", "Sweep", {"FREQ"}, "S11 dB"), 0);
    EXPECT_TRUE(has("ERROR: Sorry, cannot add more traces")) << all();
    EXPECT_EQ(rep.r->traceCount, GRAPH_MAX_TRACES);
}

TEST_F(Traces, SweepTracesFollowTheSecondVariable) {
    ASSERT_EQ(analyse(kSwept), 1) << all();
    Report rep;
    ASSERT_EQ(build(rep, "SW", "Sweep", {"K", "A"}, "R(RM)"), 1) << all();
    ASSERT_EQ(rep.r->traceCount, 4);
    for (int g = 0; g < 4; ++g) {
        const TraceVector* t = rep[g];
        ASSERT_EQ(t->pointCount, 3);
        EXPECT_EQ(Report::values(t->xValues, 3), (std::vector<double>{1, 2, 3}));
        const double a = 10.0 * (g + 1);
        EXPECT_EQ(Report::values(t->yValues, 3), (std::vector<double>{a, 2 * a, 3 * a})) << g;
        EXPECT_EQ(std::string(t->sweepText), "A= " + std::to_string(static_cast<int>(a)));
    }
    // Chosen values only: K = 2 at A = 20 and 40.
    Report two;
    ASSERT_EQ(build(two, "SW", "Sweep", {"K 2", "A 20 40"}, "R(RM)"), 1) << all();
    ASSERT_EQ(two.r->traceCount, 2);
    EXPECT_EQ(Report::values(two[1]->yValues, two[1]->pointCount), std::vector<double>{80});
    // The waveform of one point, and the time axis of its samples.
    Report time;
    ASSERT_EQ(build(time, "SW", "Time", {"K 3", "A 30"}, "P(X)"), 1) << all();
    ASSERT_EQ(time.r->traceCount, 1);
    EXPECT_EQ(Report::values(time[0]->yValues, 4), (std::vector<double>{90, 90, 90, 90}));
    EXPECT_EQ(Report::values(time[0]->xValues, 4), (std::vector<double>{0, 1e-3, 2e-3, 3e-3}));
    EXPECT_STREQ(time[0]->sweepText, "K= 3 , A= 30");
}

TEST_F(Traces, StoppedAnalysisKeepsTheRunsThatFinished) {
    std::string text = "SYS\nA: ATTE* 1 2 ATTENUATION=3dB\nC: 2POR 1 2\nEND\nSOURCE\n";
    for (const char* s : {"R1", "R2", "R3"}) text += std::string(s) + ": FREQ STEP 1GHZ 2GHZ 0.01GHZ\n";
    int polls = 0;
    g_stop = [&] { return ++polls > 150 ? 1 : 0; };
    ASSERT_EQ(analyse(text + "END\n"), 2) << all();
    g_stop = nullptr;
    Report rep;
    EXPECT_EQ(build(rep, "R1", "Sweep", {"FREQ"}, "S21 dB"), 1) << all();
    g_host_msgs.clear();
    EXPECT_EQ(build(rep, "R2", "Sweep", {"FREQ"}, "S21 dB"), 0);  // the interrupted run
    EXPECT_TRUE(has("No result is available at present for R2 due to Abort.")) << all();
    g_host_msgs.clear();
    EXPECT_EQ(build(rep, "R3", "Sweep", {"FREQ"}, "S21 dB"), 0);  // never started: nothing to say
    EXPECT_TRUE(g_host_msgs.empty()) << all();
    EXPECT_EQ(rep.r->traceCount, 1);
}

TEST_F(Traces, ReloadGivesTheSameTraces) {
    ASSERT_EQ(analyse(kChain), 1) << all();
    Report before;
    ASSERT_EQ(build(before, "SRC", "Sweep", {"FREQ"}, "S21"), 1) << all();
    ASSERT_EQ(build(before, "SRC", "Sweep", {"FREQ"}, "GD"), 1) << all();
    ASSERT_EQ(reload(), 1) << all();
    Report after;
    ASSERT_EQ(build(after, "SRC", "Sweep", {"FREQ"}, "S21"), 1) << all();
    ASSERT_EQ(build(after, "SRC", "Sweep", {"FREQ"}, "GD"), 1) << all();
    for (int k = 0; k < 2; ++k) {
        const TraceVector *a = before[k], *b = after[k];
        ASSERT_EQ(a->pointCount, b->pointCount);
        EXPECT_STREQ(a->name, b->name);
        EXPECT_EQ(Report::values(a->xValues, a->pointCount), Report::values(b->xValues, b->pointCount));
        EXPECT_EQ(Report::values(a->yValues, a->pointCount), Report::values(b->yValues, b->pointCount));
    }
    // The delay's group delay, 0.2 ns and the filter's.
    EXPECT_GT(after[1]->yValues[0], 0.2e-9);
}

// A results file whose port record puts a port outside the stored matrices (or gives it no whole
// number) yields no points of the run instead of reading past them.
TEST_F(Traces, ReloadedPortRecordsOutsideTheMatricesGiveNoPoints) {
    for (const double position : {1e6, -3.0, 1e20, 0.5}) {
        SCOPED_TRACE(position);
        ASSERT_EQ(analyse(kChain), 1) << all();
        const int state = reload_changed([&](std::string& bytes) {
            // Port 2's record: its number, then its row.
            const double pair[2] = {2.0, 1.0};
            const std::string want(reinterpret_cast<const char*>(pair), sizeof pair);
            int patched = 0;
            for (size_t at = bytes.find(want); at != std::string::npos; at = bytes.find(want, at + 1), ++patched)
                std::memcpy(&bytes[at + 8], &position, 8);
            ASSERT_GT(patched, 0);
        });
        ASSERT_EQ(state, 1) << all();
        Report rep;
        build(rep, "SRC", "Sweep", {"FREQ"}, "S21");
        for (int i = 0; i < rep.r->traceCount; ++i) EXPECT_EQ(rep[i]->pointCount, 0);
    }
}

TEST_F(Traces, BudgetAlongTheChain) {
    ASSERT_EQ(analyse("SYS\nA: ATTE* 1 2 ATTENUATION=3dB\nB: TWO 2 3 MS12=0 MS21=3.16227766 NF=3dB\n"
                      "L: ATTE* 3 4 ATTENUATION=2dB\nC: 2POR 1 4\nEND\nSOURCE\nONE: FREQ 1GHZ\nEND\n"),
              1)
        << all();
    Report rep;
    ASSERT_EQ(build(rep, "ONE", "Budget", {"FREQ"}, "NF dB"), 1) << all();
    ASSERT_EQ(rep.r->traceCount, 1);
    const TraceVector* t = rep[0];
    EXPECT_STREQ(t->name, "NF dB cum");
    ASSERT_EQ(t->pointCount, 3);  // the stages; the input entry is left out
    EXPECT_EQ(Report::values(t->xValues, 3), (std::vector<double>{1, 2, 3}));
    // Friis: the pad's loss, then the amplifier's noise behind it, then the second pad's.
    const double l1 = std::pow(10, 0.3), f = std::pow(10, 0.3), g = 10 / l1, l2 = std::pow(10, 0.2);
    EXPECT_NEAR(t->yValues[0], 3.0, 1e-6);
    EXPECT_NEAR(t->yValues[1], 10 * std::log10(l1 + (f - 1) * l1), 1e-6);
    EXPECT_NEAR(t->yValues[2], 10 * std::log10(l1 + (f - 1) * l1 + (l2 - 1) / g), 1e-6);
    Report delta;
    ASSERT_EQ(build(delta, "ONE", "Budget", {"FREQ"}, "S21 dB delta"), 1) << all();
    EXPECT_STREQ(delta[0]->name, "S21 dB delta");
    EXPECT_NEAR(delta[0]->yValues[1], 10.0, 1e-6);  // the amplifier's gain
    // As a data table the report names the stages.
    Report table;
    ASSERT_EQ(build(table, "ONE", "Budget", {"FREQ"}, "NF", "Data Table"), 1) << all();
    ASSERT_NE(table.r->pointNames, nullptr);
    EXPECT_STREQ(table.r->pointNames[1], "B       ");
}

// Noise quantities of an RF sweep go from the input port to the output port: Friis and k T B F G
// for unilateral and bilateral chains, with and without port indices, and the budget's
// cumulative figure at the last stage gives the same.
TEST_F(Traces, SweepNoiseRunsFromTheInputToTheOutput) {
    const double kboltz = 1.380662e-23, temp = 290, nbw = 1e6, pin = 1e-9, ktb = kboltz * temp * nbw;
    auto db = [](double x) { return std::pow(10.0, x / 10); };
    // The resistive T pad: its noise factor at the reference temperature is 1 / the available gain
    // from a matched source, (1 - |S22|^2) / |S21|^2; turned round (1 - |S11|^2) / |S21|^2.
    const double z0 = 50, z1 = 26, y = 1 / 35.1, z2 = 40;
    const double ma = 1 + z1 * y, mb = z1 + z2 + z1 * z2 * y, mc = y, md = 1 + z2 * y;  // its chain matrix
    const double den = ma + mb / z0 + mc * z0 + md, s21 = 2 / den;
    const double s11 = (ma + mb / z0 - mc * z0 - md) / den, s22 = (-ma + mb / z0 - mc * z0 + md) / den;
    const char* kPad = "R1: RES 1 2 R=26\nR2: RES 2 0 R=35.1\nR3: RES 2 3 R=40\n";
    struct Case {
        const char* name;
        const char* elements;
        const char* ports;  // the nodes of ports 1 and 2
        double f, g, ip3;   // noise factor, transducer gain between matched ends, output intercept (0: none)
        bool chain;         // a chain of stages, which has a budget
    } cases[] = {
        {"two matched amplifiers", "A1: AMP* 1 2 MS21=10 MS12=0 NF=2DB\nA2: AMP* 2 3 MS21=5 MS12=0 NF=4DB IP3=1W\n",
         "1 3", db(2) + (db(4) - 1) / 100, 2500, 1, true},
        {"a pad before an amplifier", "P: ATTE* 1 2 ATTENUATION=3DB\nA: AMP* 2 3 MS21=10 MS12=0 NF=3DB\n", "1 3",
         db(3) + (db(3) - 1) * db(3), 100 / db(3), 0, true},
        {"a resistive T pad", kPad, "1 3", (1 - s22 * s22) / (s21 * s21), s21 * s21, 0, false},
        {"the T pad turned round", kPad, "3 1", (1 - s11 * s11) / (s21 * s21), s21 * s21, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string top = "TEMP: 290\nNBW: 1MHZ\nP1: 1E-9W\nSYS\n" + std::string(c.elements) + "TOP: 2POR " +
                                c.ports + "\nEND\nSOURCE\nSW: FREQ 1GHZ 2GHZ\nONE: FREQ 1GHZ\nEND\n";
        ASSERT_EQ(analyse(top), 1) << all();
        auto sweep = [&](const char* expression) {
            Report rep;
            EXPECT_EQ(build(rep, "SW", "Sweep", {"FREQ"}, expression), 1) << expression << all();
            std::vector<double> v;
            if (rep.r->traceCount == 1) v = Report::values(rep[0]->yValues, rep[0]->pointCount);
            EXPECT_EQ(v.size(), 2u) << expression;
            return v.empty() ? 0.0 : v.back();
        };
        // The last point: the source's power still drives it after a power-dependent stage.
        EXPECT_NEAR(sweep("Pout") / (pin * c.g), 1, 1e-6);
        EXPECT_NEAR(sweep("NF") / c.f, 1, 1e-6);
        EXPECT_NEAR(sweep("NF2") / c.f, 1, 1e-6);  // the output port named
        EXPECT_NEAR(sweep("NF dB"), 10 * std::log10(c.f), 1e-5);
        EXPECT_NEAR(sweep("Noise") / (ktb * c.f * c.g), 1, 1e-6);
        EXPECT_NEAR(sweep("Noise2") / (ktb * c.f * c.g), 1, 1e-6);
        EXPECT_NEAR(sweep("SNR") / (pin / (c.f * ktb)), 1, 1e-6);
        if (c.ip3 > 0) { EXPECT_NEAR(sweep("DynRng") / (0.148148148148 * c.ip3 / (ktb * c.f * c.g)), 1, 1e-6); }
        if (!c.chain) continue;
        for (const char* r : {"NF", "Noise", "SNR"}) {
            Report budget;
            ASSERT_EQ(build(budget, "ONE", "Budget", {"FREQ"}, r), 1) << r << all();
            const TraceVector* t = budget[0];
            ASSERT_GT(t->pointCount, 0);
            EXPECT_NEAR(t->yValues[t->pointCount - 1] / sweep(r), 1, 1e-6) << r;
        }
    }
}

TEST_F(Traces, FreeingTracesLeavesEmptySlots) {
    ASSERT_EQ(analyse(kChain), 1) << all();
    Report rep;
    for (int k = 0; k < 3; ++k) ASSERT_EQ(build(rep, "SRC", "Sweep", {"FREQ"}, "S21 dB"), 1);
    EXPECT_EQ(FreeSingleTraceVector(rep[1]), 1);
    rep.r->traces[1] = nullptr;
    EXPECT_EQ(FreeSingleTraceVector(nullptr), 0);
    EXPECT_EQ(FreeTraceVectors(rep.r), 1);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(rep[k], nullptr);
    EXPECT_EQ(rep.r->traceCount, 3);
}

// A one-variable sweep of 100 001 points through the chain: its S21 trace (frequency, magnitude
// and angle), with a digest of every value's bits and every 5000th point in hexadecimal.
struct LongTrace {
    int points = 0;
    uint64_t digest = 0;
    std::vector<std::string> samples;
};

constexpr char kLongTraceFixture[] = BRV_TEST_SOURCE_DIR "/tests/data/long_trace.txt";

std::string sample_line(int j, const TraceVector* t) {
    char line[160];
    std::snprintf(line, sizeof line, "%d %a %a %a", j, t->xValues[j], t->yValues[j], t->yValues2[j]);
    return line;
}

class LongTraces : public Traces {
protected:
    bool long_trace(LongTrace* out) {
        // A list of values, which has no cap on its length as a range has.
        std::string text = kChain;
        text.erase(text.find("FREQ STEP") + 5);
        for (int j = 0; j <= 100000; ++j) text += std::to_string(1000000000LL + 20000LL * j) + " ";
        text += "\nEND\n";
        if (analyse(text) != 1) return false;
        Report rep;
        if (build(rep, "SRC", "Sweep", {"FREQ"}, "S21") != 1 || rep.r->traceCount != 1) return false;
        const TraceVector* t = rep[0];
        if (!t->yValues2) return false;
        out->points = t->pointCount;
        uint64_t h = 1469598103934665603ull;  // FNV-1a over the values' bytes, little end first
        for (int j = 0; j < t->pointCount; ++j)
            for (const double v : {t->xValues[j], t->yValues[j], t->yValues2[j]}) {
                uint64_t bits;
                std::memcpy(&bits, &v, 8);
                for (int b = 0; b < 8; ++b) h = (h ^ ((bits >> (8 * b)) & 0xFF)) * 1099511628211ull;
            }
        out->digest = h;
        for (int j = 0; j < t->pointCount; j += 5000) out->samples.push_back(sample_line(j, t));
        if (t->pointCount % 5000 != 1) out->samples.push_back(sample_line(t->pointCount - 1, t));
        return true;
    }
};

// Made once by make_trace_fixture.sh, from the code before a change that must keep every value.
TEST_F(LongTraces, DISABLED_WriteFixture) {
    LongTrace t;
    ASSERT_TRUE(long_trace(&t)) << all();
    std::ofstream out(kLongTraceFixture);
    out << "points " << t.points << "\ndigest " << std::hex << t.digest << std::dec << "\n";
    for (const std::string& s : t.samples) out << s << "\n";
    ASSERT_TRUE(out.flush());
}

TEST_F(LongTraces, ATraceOfAHundredThousandPointsKeepsEveryValue) {
    LongTrace now;
    ASSERT_TRUE(long_trace(&now)) << all();
    std::ifstream in(kLongTraceFixture);
    std::string word, line;
    LongTrace was;
    in >> word >> was.points >> word >> std::hex >> was.digest >> std::dec;
    std::getline(in, line);
    while (std::getline(in, line))
        if (!line.empty()) was.samples.push_back(line);
    ASSERT_EQ(now.points, 100001);
    ASSERT_EQ(now.points, was.points);
    EXPECT_EQ(now.samples, was.samples);
    EXPECT_EQ(now.digest, was.digest) << "some value between the samples changed";
}


// Every response of a two-variable RF sweep and of a functional sweep, with the variables in
// either order, chosen values, as traces and as a table: for each, its traces' points and a
// digest of their names, sweep texts and values.
class SweepResponses : public Traces {
protected:
    static constexpr const char* kRf =
        "TEMP: 290\nNBW: 1MHZ\nSYS\nP: ATTE* 1 2 ATTENUATION=3DB\nA: AMP* 2 3 MS21=10 MS12=0.1 NF=3DB IP3=1W\n"
        "L: IND 3 4 L=2nH\nC: CAP 4 0 C=1pF\nD: DELAY 4 5 T=0.1ns\nF: 2POR 1 5\nEND\n"
        "SOURCE\nSRC: FREQ STEP 1GHZ 3GHZ 0.05GHZ P1 1E-9W 1E-6W 1E-3W\nEND\n";
    static uint64_t digest(const Report& rep) {
        uint64_t h = 1469598103934665603ull;
        auto bytes = [&](const void* p, size_t n) {
            for (size_t b = 0; b < n; ++b) h = (h ^ static_cast<const uint8_t*>(p)[b]) * 1099511628211ull;
        };
        for (int i = 0; i < rep.r->traceCount; ++i) {
            const TraceVector* t = rep[i];
            bytes(t->name, std::strlen(t->name));
            bytes(t->sweepText, std::strlen(t->sweepText));
            bytes(&t->pointCount, sizeof t->pointCount);
            bytes(t->xValues, sizeof(double) * t->pointCount);
            bytes(t->yValues, sizeof(double) * t->pointCount);
            if (t->yValues2) bytes(t->yValues2, sizeof(double) * t->pointCount);
        }
        return h;
    }
    // One line a case: its selection and expression, the result of its build, its traces, their
    // points and the digest.
    std::vector<std::string> lines(const char* run) {
        std::vector<std::string> out;
        auto add = [&](std::vector<const char*> sel, const char* e, const char* kind) {
            Report rep;
            const int built = build(rep, run, "Sweep", sel, e, kind);
            int points = 0;
            for (int i = 0; i < rep.r->traceCount; ++i) points += rep[i]->pointCount;
            char line[200];
            std::snprintf(line, sizeof line, "%s | %s | %s | %s | %d %d %d %016llx", kind, sel[0], sel[1], e, built,
                          rep.r->traceCount, points, static_cast<unsigned long long>(digest(rep)));
            out.push_back(line);
        };
        if (std::strcmp(run, "SRC") == 0) {
            for (const char* kind : {"Rectangular Plot", "Data Table", "Smith Chart"})
                for (const std::vector<const char*>& sel : std::vector<std::vector<const char*>>{
                         {"FREQ", "P1"}, {"P1", "FREQ"}, {"FREQ 1.5GHZ 2GHZ 2.95GHZ", "P1 1E-6W"}})
                    for (const char* e :
                         {"S21", "S11 dB", "S22 deg", "S12 cdeg", "NF", "NF dB", "Noise", "SNR", "VSWR1", "GD", "K",
                          "V2", "Pout dBm", "Fout", "DynRng", "S21 mag", "S21 real", "S21 imag", "S21 conjg"})
                        add(sel, e, kind);
        } else {
            for (const char* kind : {"Rectangular Plot", "Data Table"})
                for (const std::vector<const char*>& sel :
                     std::vector<std::vector<const char*>>{{"K", "A"}, {"A", "K"}, {"K 2 3", "A 20"}})
                    for (const char* e : {"R(RM)", "R(RM) dB"}) add(sel, e, kind);
        }
        return out;
    }
    // The cases of both sweeps, as analysed, and each sweep's again after a reload of its results.
    bool cases(std::vector<std::string>* analysed, std::vector<std::string>* reloaded) {
        for (const auto& [text, run] : {std::pair{kRf, "SRC"}, std::pair{kSwept, "SW"}}) {
            if (analyse(text) != 1) return false;
            for (const std::string& l : lines(run)) analysed->push_back(l);
            if (reload() != 1) return false;
            for (const std::string& l : lines(run)) reloaded->push_back(l);
        }
        return true;
    }
};

constexpr char kSweepResponsesFixture[] = BRV_TEST_SOURCE_DIR "/tests/data/sweep_responses.txt";

// Made once by make_trace_fixture.sh, from the code before a change that must keep every value.
TEST_F(SweepResponses, DISABLED_WriteFixture) {
    std::vector<std::string> now, again;
    ASSERT_TRUE(cases(&now, &again)) << all();
    std::ofstream out(kSweepResponsesFixture);
    for (const std::string& l : now) out << l << "\n";
    ASSERT_TRUE(out.flush());
}

TEST_F(SweepResponses, EveryResponseKeepsEveryValueAndReadsTheSameAfterAReload) {
    std::vector<std::string> now, again;
    ASSERT_TRUE(cases(&now, &again)) << all();
    std::ifstream in(kSweepResponsesFixture);
    std::vector<std::string> was;
    for (std::string l; std::getline(in, l);)
        if (!l.empty()) was.push_back(l);
    EXPECT_EQ(now, was);
    EXPECT_EQ(again, now);
}

}  // namespace
