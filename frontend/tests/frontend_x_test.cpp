// The front end on a real display, driven as a user drives it: F10 runs the analysis with its
// progress shown and Abort stops a long sweep; after a run the report dialog, used with the mouse,
// shows S21 in dB as a rectangular graph, S11 on a Smith chart and a bit-error rate against noise;
// an engine error on a line of the circuit selects that line in the editor.
#include <cmath>
#include <filesystem>

#include "frontend_x_fixture.h"

using namespace plat;
using namespace fetest;

namespace {

class FrontEndOnScreen : public ShellOnScreen {
protected:
    // F10 runs the analysis to its end, which closes its dialog; F2 in the editor then opens the
    // report dialog.
    HWND RunThenOpenReports(xdrv::Driver& d, int timeoutMs) {
        d.key("F10");
        if (!d.wait_ui([&] { return std::count(project.codes.begin(), project.codes.end(), 237) == 1; }) ||
            !d.wait_ui([&] { return !TopWindow("System Analysis"); }, timeoutMs))
            return nullptr;
        HWND editor = d.query<HWND>([&] { return Editor(); });
        if (!d.click_hwnd(editor) || !d.wait_ui([&] { return GetFocus() == editor; })) return nullptr;
        d.key("F2");
        if (!d.wait_window("System Analysis Reports") || !d.wait_placed("System Analysis Reports")) return nullptr;
        return d.query<HWND>([] { return TopWindow("System Analysis Reports"); });
    }
};

// The chain of the offscreen tests, swept on many more points: long enough to stop in the middle.
std::string LongChain() {
    std::string text = kChain;
    text.replace(text.find("3GHZ 0.25GHZ"), 12, "2.9GHZ 0.001GHZ P1 STEP -10DBM 10DBM 0.1DBM");
    return text;
}

TEST_F(FrontEndOnScreen, F10RunsTheAnalysisWithProgressAndAbortStopsIt) {
    Run([&](xdrv::Driver& d) {
        ASSERT_TRUE(d.wait_window("Brevinor"));
        ASSERT_NE(OpenCircuit(d, LongChain()), nullptr) << Boxes();
        d.key("F10");
        ASSERT_TRUE(d.wait_window("System Analysis"));
        ASSERT_TRUE(d.wait_placed("System Analysis"));
        HWND dlg = d.query<HWND>([] { return TopWindow("System Analysis"); });
        ASSERT_NE(dlg, nullptr);
        // The bar moves while the desktop answers.
        ASSERT_TRUE(d.wait_ui(
            [&] {
                HWND bar = FindChild(dlg, kProgressClass);
                return bar && SendMessage(bar, PBM_GETPOS, 0, 0) > 0;
            },
            30000));
        EXPECT_EQ(Text(d, dlg, kStage), "Analyzing ....");
        ASSERT_TRUE(d.click_dlg_item(dlg, kAbort));
        ASSERT_TRUE(d.wait_ui([&] { return GetDlgItemTextString(dlg, kStage) == "The Analysis has been aborted."; }));
        EXPECT_EQ(Text(d, dlg, 1761), "Interim results are available through report editor.");
        EXPECT_TRUE(d.query<bool>([&] { return IsWindow(dlg) && IsWindowEnabled(GetDlgItem(dlg, 1)); }));
        EXPECT_TRUE(d.query<bool>([&] { return FindChild(dlg, kProgressClass) == nullptr; }));
    });
}

TEST_F(FrontEndOnScreen, TheReportDialogShowsS21InDbAndS11OnASmithChart) {
    Run([&](xdrv::Driver& d) {
        ASSERT_TRUE(d.wait_window("Brevinor"));
        ASSERT_NE(OpenCircuit(d, kChain), nullptr) << Boxes();
        HWND dlg = RunThenOpenReports(d, 5000);
        ASSERT_NE(dlg, nullptr) << Log(d);
        EXPECT_EQ(Text(d, dlg, kSource), "SRC");
        EXPECT_EQ(Text(d, dlg, kDomain), "Sweep");
        EXPECT_EQ(Text(d, dlg, kOutput), "Rectangular Plot");
        ASSERT_TRUE(ShowGraph(d, dlg, "S21", "dB"));
        EXPECT_EQ(d.query<LRESULT>([&] { return SendDlgItemMessage(dlg, 1467, GRM_ROWCOUNT, 0, 0); }), 1);
        // The values scikit-rf gives for the chain, as the graph holds them.
        std::ifstream in(std::string(BRV_SOURCE_DIR) + "/engine/tests/data/filter_chain.txt");
        std::vector<double> db;
        for (std::string tag; in >> tag;) {
            double x, y, phase;
            in >> x >> y >> phase;
            db.push_back(y);
        }
        const std::vector<double> shown = GraphPoints(d).y;
        ASSERT_EQ(shown.size(), db.size());
        EXPECT_EQ(d.query<std::string>([&] { return std::string(GraphReports()[0]->responses[0].expression); }),
                  "S21 dB;");
        for (size_t i = 0; i < db.size(); ++i) EXPECT_NEAR(shown[i], db[i], 1e-4) << i;
        // S11 on a Smith chart: the list emptied, the polar output chosen from the keyboard.
        // On a loaded machine the first click can come while the new graph window still takes the
        // activation and be lost there; the user clicks again.
        bool emptied = false;
        for (int i = 0; i < 3 && !emptied; ++i)
            emptied = d.click_dlg_item(dlg, 1462) &&
                      d.wait_ui([&] { return SendDlgItemMessage(dlg, 1467, GRM_ROWCOUNT, 0, 0) == 0; }, 5000);
        ASSERT_TRUE(emptied);
        HWND output = d.query<HWND>([&] { return GetDlgItem(dlg, kOutput); });
        ASSERT_TRUE(d.click_hwnd(output));
        d.key("Down");
        d.key("Return");
        ASSERT_TRUE(d.wait_ui([&] { return GetDlgItemTextString(dlg, kOutput) == "Polar Plot"; }));
        ASSERT_TRUE(ClickItem(d, dlg, kResponse, "S11"));
        ASSERT_TRUE(d.click_dlg_item(dlg, kAdd));
        ASSERT_TRUE(d.click_dlg_item(dlg, kDisplay));
        ASSERT_TRUE(d.wait_ui([&] { return GraphReports().size() == 2; }, 20000));
        const bool smith = d.query<bool>([&] {
            for (GraphReport* r : GraphReports())
                if (r->plotKind == kPlotPolar && r->smithGridType == 1 && r->traceCount == 1 &&
                    std::string(r->traces[0]->name).find("S11") != std::string::npos)
                    return true;
            return false;
        });
        EXPECT_TRUE(smith) << d.query<std::string>([&] {
            std::string out;
            for (GraphReport* r : GraphReports())
                out += std::to_string(r->plotKind) + "/" + std::to_string(r->smithGridType) + "/" +
                       std::to_string(r->traceCount) + "/" + (r->traceCount ? r->traces[0]->name : "") + "/" +
                       r->responses[0].expression + "\n";
            return out;
        });
    });
}

// A bit stream through an RF filter and white noise into a BPSK decision, its bit-error rate swept
// over the noise's signal-to-noise ratio.
const char kBpsk[] =
    "NOISE: 2\nMIN_BW: 100\nSYS\n L: BLPF 1 2 N=3 FC=5KHZ\nfilt: 2POR 1 2\nEND\nSYS\n"
    " B: BSRC 1 NB=4000 BR=1KHZ SEED=7\n M: PSKMOD 1 2 3 M=2\n T: RTOC 2 4 PHASE=0\n filt 4 5\n"
    " C: CTOR 5 6 PHASE=0\n N: AWGN 6 7 SNR=NOISE PIN=1 SEED=11\n O: AWGN 3 8 SNR=NOISE PIN=1 SEED=13\n"
    " D: PSKDEM 7 8 9 M=2\n E: BERP 9 1 NAME=BER\nSYS_NAME: BPSK\nEND\nSWEEP\n SW: NOISE 1 2 4 8\nEND\n";

TEST_F(FrontEndOnScreen, ABitStreamThroughAFilterGivesItsErrorRateGraph) {
    Run([&](xdrv::Driver& d) {
        ASSERT_TRUE(d.wait_window("Brevinor"));
        ASSERT_NE(OpenCircuit(d, kBpsk), nullptr) << Boxes();
        HWND dlg = RunThenOpenReports(d, 30000);
        ASSERT_NE(dlg, nullptr) << Log(d);
        EXPECT_EQ(Text(d, dlg, 1450), "Sweep");  // no RF source: the sweeps are listed
        EXPECT_EQ(Text(d, dlg, kSource), "SW");
        EXPECT_EQ(Text(d, dlg, kDomain), "Sweep");
        ASSERT_TRUE(ShowGraph(d, dlg, "E(BER)", "None"));
        const std::vector<double> ber = GraphPoints(d).y;
        ASSERT_EQ(ber.size(), 4u);
        // BPSK in white noise: half the complementary error function of the square root of Eb/N0,
        // the signal-to-noise ratio being twice Eb/N0; within five deviations of 4000 bits.
        const double snr[] = {1, 2, 4, 8};
        for (size_t i = 0; i < 4; ++i) {
            const double p = 0.5 * std::erfc(std::sqrt(snr[i] / 2));
            EXPECT_NEAR(ber[i], p, 5 * std::sqrt(p * (1 - p) / 4000)) << snr[i];
        }
    });
}

TEST_F(FrontEndOnScreen, AnEngineErrorPutsTheCaretOnItsLine) {
    std::string text = kChain;
    text.replace(text.find("L2: IND 2 3 L=8nH"), 17, "L2: IND 2 3");
    Run([&](xdrv::Driver& d) {
        ASSERT_TRUE(d.wait_window("Brevinor"));
        ASSERT_NE(OpenCircuit(d, text), nullptr) << Boxes();
        d.key("F10");
        ASSERT_TRUE(d.wait_window("System Analysis"));
        HWND dlg = d.query<HWND>([] { return TopWindow("System Analysis"); });
        ASSERT_TRUE(d.wait_ui([&] { return GetDlgItemTextString(dlg, kStage) == "The Analysis did not Complete."; }));
        EXPECT_NE(Log(d).find("ERROR>>Line No: 4 ==> VH_Library"), std::string::npos);
        // The fourth line, "L2: IND 2 3", selected whole.
        const std::pair<DWORD, DWORD> sel = d.query<std::pair<DWORD, DWORD>>([&] {
            DWORD from = 0, to = 0;
            SendMessage(Editor(), EM_GETSEL, WPARAM(&from), LPARAM(&to));
            return std::pair{from, to};
        });
        const size_t line4 = text.find("L2:");
        EXPECT_EQ(sel.first, line4);
        EXPECT_EQ(sel.second, line4 + std::string("L2: IND 2 3").size());
    });
}

// Reports › Save Reports, then Close Reports and Display Reports: the graph comes back where
// it was, with the curve the engine gives.
TEST_F(FrontEndOnScreen, ASavedGraphComesBackWhereItWas) {
    Run([&](xdrv::Driver& d) {
        ASSERT_TRUE(d.wait_window("Brevinor"));
        ASSERT_NE(OpenCircuit(d, kChain), nullptr) << Boxes();
        HWND dlg = RunThenOpenReports(d, 5000);
        ASSERT_NE(dlg, nullptr) << Log(d);
        ASSERT_TRUE(ShowGraph(d, dlg, "S21", "dB"));
        const std::vector<double> before = GraphPoints(d).y;
        d.on_ui([&] {
            HWND frame = GraphReports()[0]->frame;
            ShowWindow(frame, SW_RESTORE);
            MoveWindow(frame, 20, 30, 320, 240, TRUE);
        });
        const std::string file = Work("chain.xrdio");
        ASSERT_TRUE(ClickMenu(d, "&Reports", "&Save Reports"));
        ASSERT_TRUE(d.wait_ui([&] { return std::filesystem::exists(file); }, 10000)) << Boxes();
        ASSERT_TRUE(ClickMenu(d, "&Reports", "&Close Reports"));
        ASSERT_TRUE(d.wait_ui([&] { return GraphReports().empty(); }, 10000));
        ASSERT_TRUE(ClickMenu(d, "&Reports", "&Display Reports"));
        ASSERT_TRUE(d.wait_ui([&] { return GraphReports().size() == 1; }, 20000)) << Boxes();
        EXPECT_EQ(GraphPoints(d).y, before);
        const RECT r = d.query<RECT>([&] {
            HWND frame = GraphReports()[0]->frame;
            RECT q{};
            GetWindowRect(frame, &q);
            MapWindowPoints(nullptr, GetParent(frame), reinterpret_cast<POINT*>(&q), 2);
            return q;
        });
        EXPECT_EQ(r.left, 20);
        EXPECT_EQ(r.top, 30);
        EXPECT_EQ(r.right - r.left, 320);
        EXPECT_EQ(r.bottom - r.top, 240);
    });
}

}  // namespace
