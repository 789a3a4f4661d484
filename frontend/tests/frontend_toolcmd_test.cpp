// The front end's receiver of the shared tools' command message, driven by a test sender as the
// other libraries and command mode drive it: message 1182 sent to the frame the shared tools
// hold, queries answered through the int that lParam points to.
#include "frontend_fixture.h"
#include "hangguard.h"

#include <unistd.h>

#include <chrono>
#include <cstring>
#include <sstream>

#include "jqeng/jqeng.h"
#include "tracevector.h"
#include "plat/app/frame.h"

using namespace plat;
using namespace fetest;

namespace {

constexpr int kUntouched = 77;
const char kPad[] =
    "SYS\nA: ATTE* 1 2 ATTENUATION=3dB\nF: 2POR 1 2\nEND\nSOURCE\nSRC: FREQ STEP 1GHZ 2GHZ 0.5GHZ\nEND\n";

// A circuit whose print request asks for its S parameters in dB.
const std::string kPrinted = std::string(kChain) + "OUT\nPRI F SdB\nEND\n";

// The rows of the first print table of an audit file: the lines of five 24-character columns
// after its second rule of dashes.
std::vector<std::vector<double>> PrintTable(const std::string& audit) {
    std::istringstream in(ReadAll(audit));
    std::vector<std::vector<double>> rows;
    int rules = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("------", 0) == 0) {
            ++rules;
            continue;
        }
        if (rules != 2 || line.size() != 120) continue;
        std::vector<double> row;
        for (size_t c = 0; c < line.size(); c += 24) row.push_back(std::atof(line.substr(c, 24).c_str()));
        rows.push_back(row);
    }
    return rows;
}

// The shell with the front end, run as a command line with scripts starts it.
class CommandLineRuns : public ShellWithFrontEnd {
protected:
    // Runs command scripts as the command line starts them, until the shell closes after the
    // last; a pump that never returns ends the test program.
    void RunScripts(const std::vector<std::string>& scripts) {
        std::string line = "-P " + env.path("work") + " -C";
        for (size_t i = 0; i < scripts.size(); ++i)
            line += " " + WriteCircuit("run" + std::to_string(i) + ".cmd", scripts[i]);
        app->m_lpCmdLine = line;  // as the program was started: the editors read it too
        ASSERT_EQ(app->LoadCommandMode(line.c_str(), true), 1);
        brvtest::HangGuard bound(std::chrono::seconds(90), "the command scripts " + line);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (Main() && IsWindow(Main()) && std::chrono::steady_clock::now() < until) {
            PumpMessages();
            usleep(2000);
        }
        EXPECT_FALSE(Main() && IsWindow(Main()))
            << "the shell was not closed after the scripts: " << Boxes() << ProgramMessages();
    }
    void RunScript(const std::string& lines) { RunScripts({lines}); }
};

class ToolCommands : public CommandLineRuns {
protected:
    void SetUp() override {
        CommandLineRuns::SetUp();
        ASSERT_TRUE(Start());
        RegisterProject();
        circuit = WriteCircuit("chain.sph", kChain);
        ASSERT_NE(Open(circuit), nullptr) << Boxes();
        ASSERT_NE(GetHWNDFrame(), nullptr);
    }
    static LRESULT Send(WPARAM code, LPARAM lp = 0) {
        return SendMessage(GetHWNDFrame(), KTI_TOOLS_COMMAND_MESSAGE, code, lp);
    }
    static int Query(int code) {
        int v = kUntouched;
        Send(WPARAM(code), LPARAM(&v));
        return v;
    }
    std::string circuit;
};

TEST_F(ToolCommands, EverySettingIsSetAndQueriedByItsCodes) {
    struct Pair {
        int set, query;
    };
    // AutoOutput, SaveScreen, UseWorkingDir, AutoDataLoad, AutoReport (by both of its set codes),
    // AutoMinimize, AutoScale, AutoUnits, FFTParamPrompt, ClosePrompt, EnableVNA, ErrorBeep, the
    // tool flag and the value 1151 keeps for 1150.
    const Pair pairs[] = {{1154, 1165}, {1155, 1169}, {1156, 1170}, {1157, 1166}, {1158, 1167},
                          {1178, 1167}, {1159, 1168}, {1161, 1128}, {1162, 1130}, {1163, 1172},
                          {1164, 1173}, {1229, 1231}, {1234, 1233}, {1179, 1174}, {1151, 1150}};
    for (const Pair& p : pairs)
        for (int v : {1, 0, 1}) {
            EXPECT_EQ(Send(WPARAM(p.set), v), 0) << p.set;
            EXPECT_EQ(Query(p.query), v) << p.set << " then " << p.query;
        }
    // Set by one code, not seen by another.
    Send(1154, 1);
    Send(1155, 0);
    EXPECT_EQ(Query(1165), 1);
    EXPECT_EQ(Query(1169), 0);
    // The flags nothing changes, and project mode outside a project.
    EXPECT_EQ(Query(1184), 1) << "linear mode";
    EXPECT_EQ(Query(1194), 0) << "voltage probe";
    EXPECT_EQ(Query(1201), 0) << "project mode";
    EXPECT_EQ(Query(1209), 0) << "no optimisation dialog";
    EXPECT_EQ(Query(1207), 0) << "no analysis dialog";
}

TEST_F(ToolCommands, IgnoredAndUnknownCodesLeaveTheCallersIntAsItWas) {
    // Accepted and ignored, and codes that answer nothing to the sender.
    for (int code : {1160, 1171, 1180, 1225, 1149, 1185, 1215}) {
        EXPECT_EQ(Query(code), kUntouched) << code;
        EXPECT_EQ(Send(WPARAM(code)), 0) << code;
    }
    // Codes the shared tools send that the front end does not handle, and codes outside the
    // range: "unknown code" to the sender, so that no script waits, and a line in the status bar.
    for (WPARAM code : {WPARAM(1144), WPARAM(1152), WPARAM(1197), WPARAM(1221), WPARAM(1235), WPARAM(1126),
                        WPARAM(1238), WPARAM(0x00050000 | 1213)}) {
        int v = kUntouched;
        EXPECT_EQ(Send(code, LPARAM(&v)), KTI_TOOLS_UNKNOWN_CODE) << code;
        EXPECT_EQ(v, kUntouched) << code;
        EXPECT_EQ(StatusLine(), "Unknown Message :" + std::to_string(int(code)) + ": in Tool Command Handler");
    }
    // A query whose value is the unknown code's number is still an answer.
    Send(1179, KTI_TOOLS_UNKNOWN_CODE);
    EXPECT_EQ(Send(1174, 0), 0);
    EXPECT_EQ(Query(1174), KTI_TOOLS_UNKNOWN_CODE);
}

TEST_F(ToolCommands, StatusTextIsShownAsItStands) {
    Send(1127, LPARAM("Gain %d of %s at 100%"));
    EXPECT_EQ(StatusLine(), "Gain %d of %s at 100%");
    // The shared tools send up to 256 characters.
    const std::string longText(256, 'x');
    Send(1127, LPARAM(longText.c_str()));
    EXPECT_EQ(StatusLine(), longText);
    ToolsSLprintf("through the shared tools");
    EXPECT_EQ(StatusLine(), "through the shared tools");
}

TEST_F(ToolCommands, TheExchangeBlockAndTheFileMenuAreHandedOver) {
    // The caller's copy of the block, which nothing writes, and not a byte past it.
    std::vector<unsigned char> block(40048 + 64, 0xAB);
    Send(1183, LPARAM(block.data()));
    EXPECT_EQ(std::count(block.begin(), block.begin() + 40048, 0), 40048);
    EXPECT_EQ(std::count(block.begin() + 40048, block.end(), 0xAB), 64);
    HMENU file = nullptr;
    Send(1186, LPARAM(&file));
    ASSERT_NE(file, nullptr) << Boxes();
    EXPECT_EQ(GetMenuItemID(file, 0), 25600u) << "the shell's File pop-up, with its New";
}

TEST_F(ToolCommands, TheFloatingCursorFlagTogglesOnlyOnAChange) {
    const int before = Query(1203);
    Send(1202, before);
    EXPECT_EQ(Query(1203), before);
    Send(1202, !before);
    EXPECT_EQ(Query(1203), !before);
    Send(1202, !before);
    EXPECT_EQ(Query(1203), !before);
    Send(1202, before);
    EXPECT_EQ(Query(1203), before);
}

TEST_F(ToolCommands, SaveUserFileNameWritesTheEditorsTextAndDropsTheBackup) {
    const std::string backup = Work("chain.bak");
    std::ofstream(backup) << "old";
    const std::string edited = std::string(kChain) + "* edited\n";
    SetWindowText(Editor(), edited.c_str());
    Send(1237);
    EXPECT_EQ(ReadAll(circuit), edited);
    EXPECT_FALSE(std::filesystem::exists(backup));
}

TEST_F(ToolCommands, ACircuitIsOpenedByItsPath) {
    const std::string other = WriteCircuit("other.sph", "SYS\nA: ATTE* 1 2 ATTENUATION=3dB\nF: 2POR 1 2\nEND\n");
    Send(1198, LPARAM(other.c_str()));
    PumpMessages();
    EXPECT_EQ(EditorText(), ReadAll(other)) << Boxes();
}

TEST_F(ToolCommands, AnalysisIsStartedAndItsTracesExtracted) {
    Send(1196);
    PumpMessages();
    EXPECT_EQ(TopWindow("System Analysis"), nullptr) << "a completed run closes its dialog: " << Boxes();
    // The axis and the response index ride in the high word: axis 3, response 200.
    auto* report = static_cast<GraphReport*>(GetMem(sizeof(GraphReport)));
    ASSERT_NE(report, nullptr);
    InitializeGraphicsStructure(report, 1);
    report->reportKind = 50;  // a sweep, on the rectangular plot the report starts with
    ReportResponse& r = report->responses[200];
    std::strcpy(r.expression, "S21 dB;");
    std::strcpy(r.source, "SRC");
    std::strcpy(r.functions[0], "FREQ;");  // the source's swept variable, as the Reports dialog names it
    r.functionCount = 1;
    const WPARAM wp = WPARAM(std::uint32_t(200) << 24 | 3u << 16 | 1200u);
    ASSERT_EQ(wp, WPARAM(0xC80304B0u));
    EXPECT_EQ(Send(wp, LPARAM(report)), 0);
    ASSERT_EQ(report->traceCount, 1) << Boxes();
    EXPECT_EQ(report->traces[0]->pointCount, 11);
    EXPECT_EQ(report->traces[0]->yAxis, 3);
    EXPECT_EQ(report->responses[200].id, report->responses[199].id + 1);
    FreeTraceVectors(report);
    for (AxisRecord* a : report->axes) FreeMem(a);
    FreeMem(report);
    // Analyze and Close of a dialog that is not there go nowhere.
    EXPECT_EQ(Send(1222), 0);
    EXPECT_EQ(Send(1236, 1), 0);
}

// Command mode as a command line starts it, against the front end itself: ANALYZE loads its
// circuit, starts the analysis through the receiver and waits for the end notice; after the last
// script the shell is asked to close.
TEST_F(ToolCommands, ACommandScriptLoadsACircuitAndRunsItsAnalysis) {
    WriteCircuit("pad.sph", kPad);
    // The front end has no broadband optimisation: its codes answer "unknown", and the script
    // goes on at once instead of waiting for an end notice that never comes. The analysis after
    // it runs to its end before the script ends and the shell closes (a results store of a run
    // that did not end is removed when the circuit closes).
    RunScript("ANALYZE FILE=pad.sph\nBROADBANDOPT\nANALYZE\n");
    EXPECT_TRUE(std::filesystem::exists(Work("pad.sig"))) << "the last analysis did not end: " << Boxes();
    EXPECT_EQ(EditorText(), "") << "the circuit closed with the shell";
}

// A script that analyses one circuit, then loads and analyses another: each analysis opens its
// own modeless dialog, which keeps the activation, and the script runs to its end.
TEST_F(ToolCommands, AScriptAnalysesOneCircuitThenLoadsAndAnalysesAnother) {
    WriteCircuit("pad1.sph", kPad);
    WriteCircuit("pad2.sph", kPad);
    RunScript("ANALYZE FILE=pad1.sph\nANALYZE FILE=pad2.sph\n");
    EXPECT_TRUE(std::filesystem::exists(Work("pad1.sig"))) << "the first analysis did not end: " << Boxes();
    EXPECT_TRUE(std::filesystem::exists(Work("pad2.sig"))) << "the second analysis did not end: " << Boxes();
}

// Two scripts on one command line, each analysing its own circuit: both write their tables and
// the shell closes after the second by itself (OutputFile, which the first script's end switches
// off again, is on for the second as well).
TEST_F(ToolCommands, TwoScriptsOnOneCommandLineEachWriteTheirTables) {
    WriteCircuit("one.sph", kPrinted);
    WriteCircuit("two.sph", kPrinted);
    RunScripts({"ANALYZE FILE=one.sph\n", "ANALYZE FILE=two.sph\n"});
    EXPECT_EQ(PrintTable(Work("one.aud")).size(), 11u) << Boxes();
    EXPECT_EQ(PrintTable(Work("two.aud")).size(), 11u) << Boxes();
    char flag[16] = "";
    IniReadString("GlobalSettings", "OutputFile", "", flag, sizeof flag);
    EXPECT_STREQ(flag, "FALSE") << "the setting goes back to what it was";
}

// LINEAR asks first for a simulator type the front end does not know, then starts the analysis:
// the script waits for that run to end before it goes on, so the circuit is closed after it.
TEST_F(ToolCommands, LinearAfterLoadWaitsForItsRun) {
    WriteCircuit("c.sph", kPrinted);
    RunScript("LOAD FILE=c.sph\nLINEAR FILE=c.sph\n");
    EXPECT_EQ(PrintTable(Work("c.aud")).size(), 11u) << Boxes();
    EXPECT_EQ(Boxes().find("engine is running"), std::string::npos) << Boxes();
}

namespace {
int Quiet(SysMessageList*) { return 0; }
int NoProgress(const char*, const char*, const char*, const char*, const char*, double, const char*) { return 0; }
int NoStop() { return 0; }
}  // namespace

// A script that analyses the chain in command-test mode writes the table of its print request
// (S parameters in dB) into the audit file; its S21 column holds the engine's own trace.
TEST_F(ToolCommands, AScriptWritesTheTableOfAPrintRequestWithTheEnginesValues) {
    ASSERT_TRUE(IniWriteString("GlobalSettings", "OutputFile", "TRUE"));
    const std::string text = kPrinted;
    WriteCircuit("s21.sph", text);
    RunScript("ANALYZE FILE=s21.sph\n");
    const std::vector<std::vector<double>> rows = PrintTable(Work("s21.aud"));
    ASSERT_FALSE(rows.empty()) << ReadAll(Work("s21.aud")) << Boxes();

    // The same response asked of the engine directly, once the shell has let go of it.
    const std::string net = Work("direct.sph");
    ASSERT_EQ(SysInitializeEngine(env.path("work").c_str(), Quiet), 1);
    static_cast<void>(fm_close());
    ASSERT_EQ(fm_open(net.c_str()), 0);
    ASSERT_EQ(SysParsing(text.c_str(), net.c_str(), Quiet), 0);
    SysAnalysisCallbacks callbacks{NoProgress, NoStop, Quiet};
    ASSERT_EQ(SysAnalysis(&callbacks), 1);
    auto* r = static_cast<GraphReport*>(GetMem(sizeof(GraphReport)));
    InitializeGraphicsStructure(r, 1);
    SysSetSourceDomainOutputType("SRC", "Sweep", "Data Table");
    ASSERT_EQ(JQParseExpression("FREQ", r, 0, 99, 1, 0, Quiet), 1);
    ASSERT_EQ(JQParseExpression("S21 dB", r, 1, 99, 0, 0, Quiet), 1);
    ASSERT_EQ(r->traceCount, 1);
    const TraceVector* t = r->traces[0];
    ASSERT_EQ(size_t(t->pointCount), rows.size());
    for (int i = 0; i < t->pointCount; ++i) {
        ASSERT_EQ(rows[size_t(i)].size(), 5u);
        EXPECT_NEAR(rows[size_t(i)][0], t->xValues[i] / 1e9, 5e-4) << i << ": the frequency in GHz";
        EXPECT_NEAR(rows[size_t(i)][2], t->yValues[i], 5e-4) << i << ": S21 in dB";
    }
    FreeTraceVectors(r);
    for (AxisRecord* a : r->axes) FreeMem(a);
    FreeMem(r);
    static_cast<void>(fm_close());
    SysCloseEngine();
}

// A request for a name whose definition is a variable (its value no port count the circuit
// bears out) is refused with one message and builds nothing; the request after it is written.
TEST_F(ToolCommands, APrintRequestForPortsTheCircuitDoesNotListIsRefusedOnce) {
    ASSERT_TRUE(IniWriteString("GlobalSettings", "OutputFile", "TRUE"));
    WriteCircuit("k.sph", "K: 4000\n" + std::string(kChain) + "OUT\nPRI K SdB\nPRI F SdB\nEND\n");
    RunScript("ANALYZE FILE=k.sph\n");
    EXPECT_EQ(Boxes(),
              "Invalid command: PRI K SdB\n\nCircuit K declares 4000 ports; its definition lists 0 port "
              "nodes.\n");
    const std::string audit = ReadAll(Work("k.aud"));
    EXPECT_EQ(audit.find("PRI K"), std::string::npos);
    EXPECT_NE(audit.find("S21 dB"), std::string::npos) << audit;
}

TEST_F(ToolCommands, TheGraphicsDataCodeSaysItIsNotThere) {
    Send(1217);
    EXPECT_NE(Boxes().find("SETX Y Z DIV"), std::string::npos) << Boxes();
}

}  // namespace

namespace {

// A script that opens a project: the project manager netlists its schematic hierarchy into the
// front end and opens the top-level schematic, whose editor meets the command line's words
// without a question; the analysis of the netlist runs to its end and the shell closes.
class ProjectScripts : public CommandLineRuns {
protected:
    void SetUp() override {
        CommandLineRuns::SetUp();
        UseProjectManager();
        ASSERT_TRUE(Start());
    }
};

TEST_F(ProjectScripts, AScriptOpensAProjectAndAnalysesItsNetlist) {
    WriteProject("lev", "lev_top.sch");
    RunScript("LOAD FILE=lev.ssp\nANALYZE\n");
    EXPECT_TRUE(std::filesystem::exists(Work("lev.sig"))) << "the analysis did not end: " << Boxes();
    EXPECT_EQ(Boxes().find("Unrecognized option"), std::string::npos) << Boxes();
}

}  // namespace
