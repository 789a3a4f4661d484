// The command language: what each command line puts in the record, the parameter blocks the
// tools receive, and the calls a command makes of the simulator through the command message.
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "cmdgrammar.h"
#include "interp.h"
#include "ktitools.h"
#include "plat/window.h"

using namespace yqcmd;
using plat::HWND;

namespace {

// A host that records what the interpreter asks of it.
struct RecordingHost : CommandHost {
    std::vector<std::string> echoes, errors, opened;
    bool openSucceeds = true;
    int continues = 0, waits = 0, timers = 0, releases = 0;
    std::string dir = "/circuits/";
    void Echo(const std::string& t) override { echoes.push_back(t); }
    std::string CircuitDir() override { return dir; }
    bool OpenCircuit(const std::string& p) override {
        opened.push_back(p);
        return openSucceeds;
    }
    void Continue() override { ++continues; }
    void Wait() override { ++waits; }
    void RestartTimer() override { ++timers; }
    void ReleaseScript() override { ++releases; }
    void Error(const std::string& t) override { errors.push_back(t); }
};

// The simulator's side of the command message: codes heard, some reported unknown.
std::vector<unsigned> g_codes;
std::vector<std::pair<unsigned, plat::LPARAM>> g_calls;  // code and value
std::map<unsigned, int> g_answers;
plat::LRESULT ReceiverProc(HWND w, plat::UINT msg, plat::WPARAM wp, plat::LPARAM lp) {
    if (msg == KTI_TOOLS_COMMAND_MESSAGE) {
        const unsigned code = plat::LOWORD(wp);
        g_codes.push_back(code);
        g_calls.emplace_back(code, lp);
        auto it = g_answers.find(code);
        return it == g_answers.end() ? 0 : it->second;
    }
    return plat::DefWindowProc(w, msg, wp, lp);
}

class Interp : public ::testing::Test {
protected:
    HWND receiver = nullptr;
    RecordingHost host;
    void SetUp() override {
        plat::WNDCLASS wc;
        wc.lpfnWndProc = ReceiverProc;
        wc.lpszClassName = "InterpReceiver";
        plat::RegisterClass(wc);
        receiver = plat::CreateWindowEx(0, "InterpReceiver", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        InitializeKTITools(receiver, KTI_SLOT_FRAME);
        g_codes.clear();
        g_calls.clear();
        g_answers.clear();
    }
    void TearDown() override {
        InitializeKTITools(nullptr, KTI_SLOT_FRAME);
        plat::ResetWindowsForTests();
    }
    // The record a line leaves, without running it.
    static CommandRecord Record(const std::string& line, int* rejected = nullptr) {
        CommandRecord r;
        const int rc = ParseRecord(line, &r, nullptr);
        if (rejected) *rejected = rc;
        return r;
    }
};

}  // namespace

TEST_F(Interp, LinesFillTheRecord) {
    struct Case {
        const char* line;
        int kind;
        std::function<void(const CommandRecord&)> check;
    };
    const Case cases[] = {
        {"LINEAR FILE=AMP.CKT;\n", 25, [](const CommandRecord& r) { EXPECT_EQ(r.name, "AMP.CKT"); }},
        {"harmonic file=\"Two Stage.ckt\" p7=1e-3 p11=5;", 30,
         [](const CommandRecord& r) {
             EXPECT_EQ(r.name, "Two Stage.ckt");
             EXPECT_DOUBLE_EQ(r.p7, 1e-3);
             EXPECT_EQ(r.p11, 5);
         }},
        {"SIMULATOR MODE=2;", 45, [](const CommandRecord& r) { EXPECT_EQ(r.mode, 2); }},
        {"YOPT P6=-1 P3=ON P1=40, P15=3;", 42,
         [](const CommandRecord& r) {
             EXPECT_EQ(r.p6, -1);
             EXPECT_EQ(r.p3, 1);
             EXPECT_EQ(r.p1, 40);
             EXPECT_EQ(r.p15, 3);
         }},
        {"YOPT P6=17 P4=3;", 42,
         [](const CommandRecord& r) {
             EXPECT_EQ(r.p6, 17);
             EXPECT_EQ(r.p4, 3);
         }},
        {"LINOPT P23=NO P24=2 P30=0.5 Q3=7;", 37,
         [](const CommandRecord& r) {
             EXPECT_EQ(r.p23, 0);
             EXPECT_FLOAT_EQ(r.p24to30[0], 2.0f);
             EXPECT_FLOAT_EQ(r.p24to30[6], 0.5f);
             EXPECT_DOUBLE_EQ(r.q3, 7.0);
         }},
        {"ANALYZE PROBE=OFF G2=4.5;", 26,
         [](const CommandRecord& r) {
             EXPECT_TRUE(r.Has(CommandRecord::Probe));
             EXPECT_EQ(r.probe, 0);
             EXPECT_DOUBLE_EQ(r.g2, 4.5);
             EXPECT_FALSE(r.Has(CommandRecord::G1));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        int rejected = 1;
        const CommandRecord r = Record(c.line, &rejected);
        EXPECT_EQ(rejected, 0);
        EXPECT_EQ(r.kind, c.kind);
        c.check(r);
    }
}

TEST_F(Interp, RejectedLines) {
    for (const char* line : {"FLY;", "LINEAR FILE;", "LINEAR P7=ON;", "LINEAR MODE=4;", "LINEAR FILE=\"open;", "LINEAR",
                             "LINEAR P1=1.5;", "P1=3;"}) {
        int rejected = 0;
        Record(line, &rejected);
        EXPECT_NE(rejected, 0) << line;
    }
    // A comment-only line is an empty command.
    int rejected = 1;
    Record(";\n", &rejected);
    EXPECT_EQ(rejected, 0);
}

TEST_F(Interp, BlocksAreLaidOutFieldByField) {
    const CommandRecord r = Record("HARMONIC MODE=1 P5=2 P19=ON P7=0.25 P12=3 P21=9;");
    const auto nl = NonLinearBlock(r);
    auto word = [](const unsigned char* b, size_t at) {
        std::int32_t v;
        std::memcpy(&v, b + at, 4);
        return v;
    };
    EXPECT_EQ(word(nl.data(), 0), 1);   // mode present
    EXPECT_EQ(word(nl.data(), 4), 1);   // mode 1
    EXPECT_EQ(word(nl.data(), 12), 2);  // P5
    EXPECT_EQ(word(nl.data(), 16), 0);  // P17 absent
    EXPECT_EQ(word(nl.data(), 36), 1);  // P19 on
    const auto op = OptionBlock(r);
    double p7;
    std::memcpy(&p7, op.data() + 8, 8);
    EXPECT_EQ(word(op.data(), 0), 1);
    EXPECT_DOUBLE_EQ(p7, 0.25);
    float p12;
    std::memcpy(&p12, op.data() + 60, 4);
    EXPECT_FLOAT_EQ(p12, 3.0f);
    EXPECT_EQ(word(op.data(), 104), 1);
    EXPECT_EQ(word(op.data(), 108), 9);
}

TEST_F(Interp, CommandsCallTheSimulatorAndWait) {
    ASSERT_EQ(ParseCommand("LINEAR FILE=Amp.ckt;\n", host), 0);
    EXPECT_EQ(host.opened, std::vector<std::string>{"/circuits/Amp.ckt"});
    EXPECT_EQ(g_codes, (std::vector<unsigned>{1226, 1196}));  // simulator type, then the analysis
    EXPECT_EQ(host.waits, 1);
    EXPECT_EQ(host.timers, 1);
    // Loading alone waits for nothing; a kind without a mode does nothing.
    g_codes.clear();
    ASSERT_EQ(ParseCommand("LOAD FILE=X.CKT;", host), 0);
    ASSERT_EQ(ParseCommand("SIMULATOR;", host), 0);
    EXPECT_TRUE(g_codes.empty());
    EXPECT_EQ(host.waits, 1);
    ASSERT_EQ(ParseCommand("END;", host), 0);
    EXPECT_EQ(host.releases, 1);
}

TEST_F(Interp, NonLinearCommandsCallTheirToolsInOrderAndWait) {
    // Analysis type 0 (1226), the dialog, the command's own block (1219 or 1227 with its mode), the
    // option block (1225 with its mode), the start.
    using Calls = std::vector<std::pair<unsigned, plat::LPARAM>>;
    const struct {
        const char* line;
        Calls calls;
    } cases[] = {
        {"HARMONIC;", {{1226, 0}, {1196, 0}, {1227, 2}, {1225, 1}, {1222, 0}}},
        {"BROADBANDOPT;", {{1226, 0}, {1208, 0}, {1219, 0}, {1225, 0}, {1221, 0}}},
        {"OSCILLATOR;", {{1226, 0}, {1210, 0}, {1227, 3}, {1225, 1}, {1222, 0}}},
        {"OSCDESIGN;", {{1226, 0}, {1211, 0}, {1225, 1}, {1222, 0}}},
        {"SPOPT;", {{1226, 0}, {1212, 0}, {1225, 0}, {1221, 0}}},
        {"STABILITY;", {{1226, 0}, {1197, 0}, {1227, 5}, {1225, 1}, {1223, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        g_calls.clear();
        const int waits = host.waits;
        ASSERT_EQ(ParseCommand(c.line, host), 0);
        EXPECT_EQ(g_calls, c.calls);
        EXPECT_EQ(host.waits, waits + 1);
    }
}

TEST_F(Interp, AFailedLoadSkipsTheAnalysis) {
    host.openSucceeds = false;
    ASSERT_EQ(ParseCommand("HARMONIC FILE=gone.ckt;", host), 0);
    // The type was set before the load; nothing after it ran, and the script goes on.
    EXPECT_EQ(g_codes, std::vector<unsigned>{1226});
    EXPECT_EQ(host.waits, 0);
    EXPECT_EQ(host.continues, 1);
    ASSERT_EQ(host.echoes.size(), 1u);
    EXPECT_NE(host.echoes[0].find("/circuits/gone.ckt"), std::string::npos);
}

// A start the simulator does not know, or no simulator, ends the wait; a set-up call it does not
// know (the simulator type before LINEAR) does not, for the run it started still ends with its
// notice.
TEST_F(Interp, AnUnknownStartOrNoSimulatorEndsTheWait) {
    g_answers[1221] = KTI_TOOLS_UNKNOWN_CODE;  // the start of an optimisation
    ASSERT_EQ(ParseCommand("BROADBANDOPT;", host), 0);
    EXPECT_EQ(host.waits, 0);
    EXPECT_EQ(host.continues, 1);
    g_answers[1226] = KTI_TOOLS_UNKNOWN_CODE;  // the simulator type
    ASSERT_EQ(ParseCommand("LINEAR;", host), 0);
    EXPECT_EQ(host.waits, 1);
    EXPECT_EQ(host.continues, 1);
    InitializeKTITools(nullptr, KTI_SLOT_FRAME);
    ASSERT_EQ(ParseCommand("STABILITY;", host), 0);
    EXPECT_EQ(host.waits, 1);
    EXPECT_EQ(host.continues, 2);
}

TEST_F(Interp, ATooLongPathIsRefused) {
    host.dir = "/" + std::string(kMaxPathLength, 'd') + "/";
    ASSERT_EQ(ParseCommand("LOAD FILE=A.CKT;", host), 0);
    EXPECT_TRUE(host.opened.empty());
    ASSERT_EQ(host.errors.size(), 1u);
    EXPECT_NE(host.errors[0].find("too long"), std::string::npos);
}
