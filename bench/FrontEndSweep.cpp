// An RF sweep of 10 001 points (137 frequencies by 73 gains over a chain of twenty stages) run
// through the system simulator's front end in the desktop shell, as a user runs it: Analysis
// (the netlist read, the run with its progress dialog), then the report dialog's Display (the
// S21 traces built, the graph window shown and painted). The same work through the engine alone
// (results store opened, read, run, traces), in the same process and alternating with the front
// end round by round, so that a change of the machine's load weighs on both alike, is the
// reference: the front end's overhead, from the medians of the rounds, is printed beside its
// limit of 10 %. Then the time the front end takes to build a report of 500 traces (11
// frequencies by 500 gains: a 501st fills the report and brings the engine's "Maximum number of
// traces reached." box), beside its limit of 50 ms.
// Usage: bench_FrontEndSweep [rounds, 9 by default: their medians settle on a shared machine]
//        (build the targets JQ and Project first)
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "benchload.h"
#include "brevinor.h"
#include "enginerun.h"
#include "graphreport.h"
#include "jqeng/jqeng.h"
#include "ktitools.h"
#include "mainfrm.h"
#include "plat/app.h"
#include "plat/module.h"
#include "plat/plat.h"
#include "shellbench.h"

namespace fs = std::filesystem;
using namespace plat;

namespace {

constexpr double kOverheadLimit = 0.10, kReportLimit = 0.050;
constexpr int kResponse = 1455, kFunction = 1457, kAdd = 1459, kDisplay = 1463;
constexpr UINT kAnalysis = 4005, kReportEditor = 5005, kCloseReports = 7036;

const char* const kTemplates[] = {
    "Project,Project,Project,Project Files (*.ssp),.ssp,Brevinor.Project,Brevinor Project,Project.DLL,,EOP",
    "Marrowel,SystemNetlist,System Netlist,System Netlist Files (*.sph),.sph,Brevinor.SystemNetlist,Brevinor "
    "System Netlist,JQ.DLL,,EOP"};

const char* const kSweep = "FREQ STEP 1GHZ 14.6GHZ 0.1GHZ G STEP 1 8.2 0.1";  // 137 x 73
const char* const kManyTraces = "FREQ STEP 1GHZ 2GHZ 0.1GHZ G STEP 1 500 1";  // 11 x 500

double Seconds(const std::function<void()>& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The times of every round; a figure is their median, which one slow round on a shared machine
// does not move.
struct Steps {
    std::vector<double> run, report;
    int traces = 0, points = 0;
};

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// "0.0512 s (0.0490-0.0601)": the median and the range of the rounds.
std::string Figure(const std::vector<double>& v) {
    char text[80];
    std::snprintf(text, sizeof text, "%.4f s (%.4f-%.4f)", Median(v), *std::min_element(v.begin(), v.end()),
                  *std::max_element(v.begin(), v.end()));
    return text;
}

// One round of the engine alone, with the engine the front end started: the netlist read and
// run, then the S21 traces against frequency built.
bool EngineRound(const fs::path& dir, const std::string& text, Steps* out) {
    const std::string path = (dir / "alone.sph").string();
    bool ok = true;
    // The results store of the last run closed and a new one opened, as the front end does.
    out->run.push_back(Seconds([&] {
        SysAnalysisCallbacks cb{nullptr, nullptr, bench_quiet};
        ok = fm_close() == 0 && fm_open(path.c_str()) == 0 &&
             SysParsing(text.c_str(), path.c_str(), bench_quiet) == 0 && SysAnalysis(&cb) == 1;
    }));
    auto* report = static_cast<GraphReport*>(GetMem(sizeof(GraphReport)));
    InitializeGraphicsStructure(report, 1);
    out->report.push_back(Seconds([&] {
        SysSetSourceDomainOutputType("SRC", "Sweep", "Rectangular Plot");
        ok = ok && JQParseExpression("FREQ", report, 0, 99, 1, 0, bench_quiet) &&
             JQParseExpression("G", report, 0, 99, 0, 0, bench_quiet) &&
             JQParseExpression("S21 dB", report, 1, 99, 0, 0, bench_quiet);
    }));
    out->traces = report->traceCount;
    out->points = report->traceCount ? report->traces[0]->pointCount : 0;
    FreeTraceVectors(report);
    for (AxisRecord* a : report->axes) FreeMem(a);
    FreeMem(report);
    return ok;
}

// An entry of a list of the report dialog chosen as a click chooses it.
bool Choose(HWND dlg, int id, const char* text) {
    HWND list = GetDlgItem(dlg, id);
    const LRESULT at = SendMessage(list, LB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(text));
    if (at < 0) return false;
    if (GetWindowLongPtr(list, GWL_STYLE) & LBS_EXTENDEDSEL) {
        SendMessage(list, LB_SETSEL, 0, -1);
        SendMessage(list, LB_SETSEL, 1, at);
    } else {
        SendMessage(list, LB_SETCURSEL, WPARAM(at), 0);
    }
    SendMessage(dlg, WM_COMMAND, MAKEWPARAM(id, LBN_SELCHANGE), LPARAM(list));
    return true;
}

// The graph windows the front end shows below the MDI client.
std::vector<GraphReport*> Graphs(HWND main) {
    std::vector<GraphReport*> out;
    auto* frame = static_cast<Wnd*>(GetProp(main, "Marrowel"));
    HWND client = frame ? GetParent(frame->m_hWnd) : nullptr;
    for (HWND c = client ? GetWindow(client, GW_CHILD) : nullptr; c; c = GetWindow(c, GW_HWNDNEXT))
        if (std::intptr_t(GetProp(c, KTI_PROP_MDICHILD_TYPE)) == 5)
            out.push_back(reinterpret_cast<GraphReport*>(GetWindowLongPtr(c, GRAPH_LONG_REPORT)));
    return out;
}

// The front end in the shell: the circuit opened beside the session's project window, then for
// each round Analysis run to its end and S21 in dB displayed from the report dialog, each round
// beside one of the engine alone (before it in even rounds, after it in odd ones). `run` is the
// time from the Analysis command to the end of the run; `report` from Display to the graph
// painted, or, with `buildOnly`, to the report built and its window made.
bool ThroughFrontEnd(shell::CBrevinor& app, const fs::path& dir, const std::string& text, int rounds, bool buildOnly,
                     Steps* out, Steps* alone) {
    const fs::path circuit = dir / "sweep.sph";
    std::ofstream(circuit, std::ios::binary) << text;
    HWND main = GetMainHwnd();
    Document* doc = app.OpenDocumentFile(circuit.c_str());
    PumpMessages();
    if (!doc || !GetProp(main, "Marrowel")) {
        std::fprintf(stderr, "the front end did not open the circuit\n");
        return false;
    }
    for (int r = 0; r < rounds; ++r) {
        if (r % 2 == 0 && !EngineRound(dir, text, alone)) {
            std::fprintf(stderr, "the engine did not run the sweep\n");
            return false;
        }
        bool ran = false;
        out->run.push_back(Seconds([&] {
            SendMessage(main, WM_COMMAND, kAnalysis, 0);
            PumpMessages();
            ran = !FindWindow(nullptr, "System Analysis");
        }));
        if (!ran) {
            std::fprintf(stderr, "the analysis did not complete\n");
            return false;
        }
        SendMessage(main, WM_COMMAND, kReportEditor, 0);
        PumpMessages();
        HWND dlg = FindWindow(nullptr, "System Analysis Reports");
        if (!dlg || !Choose(dlg, kResponse, "S21") || !Choose(dlg, kFunction, "dB")) {
            std::fprintf(stderr, "the report dialog did not offer S21 in dB\n");
            return false;
        }
        SendMessage(dlg, WM_COMMAND, kAdd, 0);
        // The dialog on the screen as the user sees it before the click.
        PumpMessages();
        UpdateWindow(dlg);
        out->report.push_back(Seconds([&] {
            SendMessage(dlg, WM_COMMAND, kDisplay, 0);
            if (buildOnly) return;
            PumpMessages();
            HWND client = GetParent(static_cast<Wnd*>(GetProp(main, "Marrowel"))->m_hWnd);
            UpdateWindow(client);
            for (HWND c = GetWindow(client, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) UpdateWindow(c);
        }));
        const std::vector<GraphReport*> graphs = Graphs(main);
        if (graphs.size() != 1 || !graphs[0]->traceCount) {
            std::fprintf(stderr, "no graph was shown\n");
            return false;
        }
        out->traces = graphs[0]->traceCount;
        out->points = graphs[0]->traces[0]->pointCount;
        if (IsWindow(dlg)) SendMessage(dlg, WM_COMMAND, IDCANCEL, 0);
        SendMessage(main, WM_COMMAND, kCloseReports, 0);
        PumpMessages();
        if (r % 2 == 1 && !EngineRound(dir, text, alone)) {
            std::fprintf(stderr, "the engine did not run the sweep\n");
            return false;
        }
    }
    doc->OnCloseDocument();
    PumpMessages();
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 9;
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const fs::path root = bench_shell_root("febench");
    const std::string loadBefore = bench_load();

    const std::string sweep = bench_chain_netlist(kSweep), many = bench_chain_netlist(kManyTraces);
    bench_shell_modules(root, {"Project", "JQ", "Arbolyn", "Versiq", "Tallory", "Sch2Wz", "Sch2Yq"});
    InitGuiDefault();
    std::string profile;
    if (!bench_shell_profile(root,
                             {{{"Template List", "Template1"}, kTemplates[0]},
                              {{"Template List", "Template2"}, kTemplates[1]},
                              {{"Template List", "Simulator"}, "Marrowel"}},
                             &profile)) {
        std::fprintf(stderr, "the shell's profile could not be written\n");
        return 1;
    }

    Steps fe, wide, alone, aloneWide;
    bool ok = false;
    {
        shell::CBrevinor app;
        app.m_pszExeName = "brevinor";
        char* args[] = {const_cast<char*>("brevinor")};
        app.SetCommandLine(1, args);
        if (app.InitApplication() && app.InitInstance())
            ok = ThroughFrontEnd(app, root / "work", sweep, rounds, false, &fe, &alone) &&
                 ThroughFrontEnd(app, root / "work", many, rounds, true, &wide, &aloneWide);
        if (app.m_pMainWnd && app.m_pMainWnd->m_hWnd) app.m_pMainWnd->DestroyWindow();
        app.ExitInstance();
    }
    shell::SetHomeDirAsker(nullptr);
    std::error_code ec;
    fs::remove_all(root, ec);
    if (!ok) return 1;

    const double engine = Median(alone.run) + Median(alone.report), front = Median(fe.run) + Median(fe.report);
    std::printf(
        "FrontEndSweep: %d traces of %d points, medians of %d rounds (range) (%s at the start, %s at the end)\n",
        fe.traces, fe.points, rounds, loadBefore.c_str(), bench_load().c_str());
    std::printf("  engine alone:   run %s, traces %s, total %.4f s\n", Figure(alone.run).c_str(),
                Figure(alone.report).c_str(), engine);
    std::printf("  the front end:  run %s, report and graph %s, total %.4f s\n", Figure(fe.run).c_str(),
                Figure(fe.report).c_str(), front);
    // The best rounds too: the work itself, with the least of the machine's swing in it.
    const auto best = [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); };
    const double engineBest = best(alone.run) + best(alone.report), frontBest = best(fe.run) + best(fe.report);
    std::printf("  overhead %.1f %% from the medians, %.1f %% from the best rounds (limit %.0f %%)\n",
                (front / engine - 1) * 100, (frontBest / engineBest - 1) * 100, kOverheadLimit * 100);
    std::printf(
        "  report of %d traces of %d points built in %.1f ms (%.2fx the limit of %.0f ms; the engine alone "
        "builds its traces in %.1f ms)\n",
        wide.traces, wide.points, Median(wide.report) * 1e3, Median(wide.report) / kReportLimit, kReportLimit * 1e3,
        Median(aloneWide.report) * 1e3);
    return 0;
}
