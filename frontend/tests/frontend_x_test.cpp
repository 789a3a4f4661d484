// The front end on a real display, driven as a user drives it: F10 runs the analysis with its
// progress shown and Abort stops a long sweep; after a run the report dialog, used with the mouse,
// shows S21 in dB as a rectangular graph, S11 on a Smith chart and a bit-error rate against noise;
// an engine error on a line of the circuit selects that line in the editor; closing a circuit
// with a graph open asks what to save.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include <QApplication>
#include <QFileDialog>

#include "frontend_x_fixture.h"
#include "plat/app/commdlg.h"
#include "plat/app/grid.h"
#include "plat/clipboard.h"
#include "plat/menu.h"

using namespace plat;
using namespace fetest;

namespace {

class FrontEndOnScreen : public ShellOnScreen {
protected:
    // The report window moved to `at`, saved with Reports › Save Reports and closed with Close
    // Reports: true once no report window is left.
    bool PlaceSaveAndClose(xdrv::Driver& d, const std::function<HWND()>& frame, RECT at) {
        d.on_ui([&] {
            ShowWindow(frame(), SW_RESTORE);
            MoveWindow(frame(), at.left, at.top, at.right - at.left, at.bottom - at.top, TRUE);
        });
        const std::string file = Work("chain.xrdio");
        return ClickMenu(d, "&Reports", "&Save Reports") &&
               d.wait_ui([&] { return std::filesystem::exists(file); }, 10000) &&
               ClickMenu(d, "&Reports", "&Close Reports") &&
               d.wait_ui([&] { return GraphReports().empty() && TableFrames().empty(); }, 10000);
    }
    // A report window's rectangle in the MDI client.
    RECT PlacementOf(xdrv::Driver& d, const std::function<HWND()>& frame) {
        return d.query<RECT>([&] {
            RECT q{};
            GetWindowRect(frame(), &q);
            MapWindowPoints(nullptr, GetParent(frame()), reinterpret_cast<POINT*>(&q), 2);
            return q;
        });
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
        // The bar moves while the desktop answers, the percent beside it saying as much.
        ASSERT_TRUE(d.wait_ui(
            [&] {
                HWND bar = FindChild(dlg, kProgressClass);
                const LRESULT at = bar ? SendMessage(bar, PBM_GETPOS, 0, 0) : 0;
                return at > 0 && GetDlgItemTextString(dlg, kPercent) == std::to_string(at) + "%";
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
        // As a data table, and copied from the table's menu: every rate with its significant
        // digits, the smallest (about 0.002) too.
        ASSERT_TRUE(ShowTable(d, dlg, "E(BER)", "None"));
        HWND grid = d.query<HWND>([this] { return GetWindow(GetWindow(TableFrames()[0], GW_CHILD), GW_CHILD); });
        ASSERT_TRUE(d.wait_ui([&] { return SendMessage(grid, GRM_ROWCOUNT, 0, 0) == 4; }));
        const std::vector<std::string> cells = d.query<std::vector<std::string>>([&] {
            std::vector<std::string> out;
            std::vector<char> record(size_t(SendMessage(grid, GRM_ROWSIZE, 0, 0)) + 1);
            for (int row = 0; row < 4; ++row)
                if (SendMessage(grid, GRM_GETROW, WPARAM(row), LPARAM(record.data()))) {
                    const std::string cell(record.data() + 125);
                    out.push_back(cell.substr(cell.find_first_not_of(' ')));
                }
            return out;
        });
        ASSERT_EQ(cells.size(), 4u);
        ASSERT_TRUE(TableMenu(d, grid, "Copy  All to Clipboard"));
        // The desktop's clipboard takes the text in its own time.
        std::string copied;
        EXPECT_TRUE(d.wait_ui([&] {
            copied = GetClipboardText();
            return std::all_of(cells.begin(), cells.end(),
                               [&](const std::string& c) { return copied.find(c) != std::string::npos; });
        }));
        for (size_t i = 0; i < 4; ++i) {
            // The rate rounded to the significant digits the cell shows, at least two of them.
            int digits = 0;
            bool started = false;
            for (char c : cells[i].substr(0, cells[i].find('E')))
                if (std::isdigit(static_cast<unsigned char>(c)) && (started = started || c != '0')) ++digits;
            EXPECT_GE(digits, 2) << cells[i];
            const double place = std::pow(10.0, std::floor(std::log10(ber[i])) - digits + 1);
            EXPECT_NEAR(std::strtod(cells[i].c_str(), nullptr), ber[i], 0.5001 * place) << cells[i];
            EXPECT_NE(copied.find(cells[i]), std::string::npos) << cells[i] << " in\n" << copied;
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

// File › Close on a circuit with a graph open: the closing dialog offers the reports, checked,
// and greys the circuit while it is unchanged; Cancel keeps the circuit open. After an edit the
// circuit is offered too, and OK saves the reports and the circuit and closes it.
TEST_F(FrontEndOnScreen, ClosingACircuitWithAGraphOffersToSaveTheReportsAndTheEdits) {
    Run([&](xdrv::Driver& d) {
        ASSERT_TRUE(d.wait_window("Brevinor"));
        HWND editor = OpenCircuit(d, kChain);
        ASSERT_NE(editor, nullptr) << Boxes();
        HWND dlg = RunThenOpenReports(d, 5000);
        ASSERT_NE(dlg, nullptr) << Log(d);
        ASSERT_TRUE(ShowGraph(d, dlg, "S21", "dB"));
        ASSERT_TRUE(CloseReports(d, dlg));
        // The graph put aside, so that the circuit's editor can be clicked.
        d.on_ui([&] { MoveWindow(GraphReports()[0]->frame, 720, 360, 240, 180, TRUE); });
        const std::string reports = Work("chain.xrdio"), circuit = Work("chain.sph");
        ASSERT_FALSE(std::filesystem::exists(reports));
        auto closeCircuit = [&]() -> HWND {
            if (!d.click_hwnd(editor) || !d.wait_ui([&] { return GetFocus() == editor; }) ||
                !ClickMenu(d, "&File", "&Close") || !d.wait_window("Closing Marrowel") ||
                !d.wait_placed("Closing Marrowel"))
                return nullptr;
            return d.query<HWND>([] { return TopWindow("Closing Marrowel ..."); });
        };
        auto state = [&](HWND box, int id) {
            return d.query<std::string>([&] {
                return std::string(IsDlgButtonChecked(box, id) == BST_CHECKED ? "checked" : "clear") +
                       (IsWindowEnabled(GetDlgItem(box, id)) ? "" : ", greyed");
            });
        };
        HWND box = closeCircuit();
        ASSERT_NE(box, nullptr) << Boxes();
        EXPECT_EQ(state(box, 1098), "checked");
        EXPECT_EQ(state(box, 1095), "clear, greyed");
        ASSERT_TRUE(d.click_dlg_item(box, IDCANCEL));
        ASSERT_TRUE(d.wait_no_window("Closing Marrowel"));
        EXPECT_TRUE(d.query<bool>([&] { return IsWindow(editor) && Editor() == editor; }));
        EXPECT_FALSE(std::filesystem::exists(reports));

        const std::string before = EditorText();
        ASSERT_TRUE(d.click_hwnd(editor));
        d.key("ctrl+End");
        d.key("Return");
        ASSERT_TRUE(d.wait_ui([&] { return EditorText().size() > before.size(); }));
        box = closeCircuit();
        ASSERT_NE(box, nullptr) << Boxes();
        EXPECT_EQ(state(box, 1098), "checked");
        EXPECT_EQ(state(box, 1095), "checked");
        ASSERT_TRUE(d.click_dlg_item(box, IDOK));
        ASSERT_TRUE(d.wait_no_window("Closing Marrowel"));
        EXPECT_TRUE(d.wait_ui([&] { return Editor() == nullptr; }, 10000)) << Boxes();
        EXPECT_TRUE(std::filesystem::exists(reports));
        EXPECT_GT(ReadAll(circuit).size(), before.size()) << "the edit is saved";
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
        auto graph = [&] { return GraphReports()[0]->frame; };
        ASSERT_TRUE(PlaceSaveAndClose(d, graph, RECT{20, 30, 340, 270})) << Boxes();
        ASSERT_TRUE(ClickMenu(d, "&Reports", "&Display Reports"));
        ASSERT_TRUE(d.wait_ui([&] { return GraphReports().size() == 1; }, 20000)) << Boxes();
        EXPECT_EQ(GraphPoints(d).y, before);
        const RECT r = PlacementOf(d, graph);
        EXPECT_EQ(r.left, 20);
        EXPECT_EQ(r.top, 30);
        EXPECT_EQ(r.right - r.left, 320);
        EXPECT_EQ(r.bottom - r.top, 240);
    });
}

// A data table saved with Reports › Save Reports and closed comes back through the Load Saved
// Reports dialog, its line chosen with the mouse: where it was, with the same cells.
TEST_F(FrontEndOnScreen, ASavedTableComesBackThroughTheLoadSavedReportsDialog) {
    Run([&](xdrv::Driver& d) {
        ASSERT_NO_FATAL_FAILURE(ChainReport(d, true));
        auto cells = [&] {
            return d.query<std::vector<std::string>>([&] {
                std::vector<std::string> out;
                HWND grid = GridOf(TableFrames()[0]);
                for (int row = 0; row < SendMessage(grid, GRM_ROWCOUNT, 0, 0); ++row) out.push_back(Cell(grid, row, 1));
                return out;
            });
        };
        const std::vector<std::string> before = cells();
        ASSERT_FALSE(before.empty());
        auto table = [&] { return TableFrames()[0]; };
        ASSERT_TRUE(PlaceSaveAndClose(d, table, RECT{24, 36, 354, 286})) << Boxes();
        ASSERT_TRUE(ClickMenu(d, "&Reports", "Display Selected &Reports ..."));
        ASSERT_TRUE(d.wait_window("Load Saved Reports"));
        ASSERT_TRUE(d.wait_placed("Load Saved Reports"));
        HWND load = d.query<HWND>([] { return TopWindow("Load Saved Reports"); });
        const std::string line = d.query<std::string>([&] {
            char text[256] = "";
            SendDlgItemMessage(load, 100, LB_GETTEXT, 0, LPARAM(text));
            return std::string(text);
        });
        ASSERT_NE(line.find(" [Table] "), std::string::npos) << line;
        ASSERT_TRUE(ClickItem(d, load, 100, line));
        ASSERT_TRUE(d.wait_ui([&] { return SendDlgItemMessage(load, 100, LB_GETSEL, 0, 0) > 0; }));
        ASSERT_TRUE(d.click_dlg_item(load, IDOK));  // "Load &Selections"
        ASSERT_TRUE(d.wait_no_window("Load Saved Reports"));
        ASSERT_TRUE(d.wait_ui([&] { return TableFrames().size() == 1; }, 20000)) << Boxes();
        EXPECT_EQ(cells(), before);
        const RECT r = PlacementOf(d, table);
        EXPECT_EQ(r.left, 24);
        EXPECT_EQ(r.top, 36);
        EXPECT_EQ(r.right - r.left, 330);
        EXPECT_EQ(r.bottom - r.top, 250);
    });
}

// Batch analysis on the screen: two circuits typed into the open dialog as it takes several
// names; each is opened and analysed in turn, the last one left in the editor.
TEST_F(FrontEndOnScreen, TwoCircuitsChosenForABatchAreEachAnalysed) {
    const char pad[] =
        "SYS\nA: ATTE* 1 2 ATTENUATION=3dB\nF: 2POR 1 2\nEND\nSOURCE\nSRC: FREQ STEP 1GHZ 2GHZ 0.5GHZ\nEND\n";
    WriteCircuit("pad1.sph", pad);
    WriteCircuit("pad2.sph", pad);
    Run([&](xdrv::Driver& d) {
        ASSERT_TRUE(d.wait_window("Brevinor"));
        ASSERT_NE(OpenCircuit(d, kChain), nullptr) << Boxes();
        d.on_ui([&] {
            IniWriteFileOpenPath(env.path("work").c_str());
            PostMessage(CircuitFrame(), WM_COMMAND, 65535, 0);
        });
        ASSERT_TRUE(d.wait_ui([] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* fd = qobject_cast<QFileDialog*>(w); fd && fd->isVisible())
                    return fd->windowTitle() == "Select Circuit Files For Batch Mode";
            return false;
        }));
        d.settle(200);
        d.type("\"pad1.sph\" \"pad2.sph\"");
        d.key("Return");
        ASSERT_TRUE(d.wait_ui(
            [&] { return std::filesystem::exists(Work("pad1.sig")) && std::filesystem::exists(Work("pad2.sig")); },
            30000))
            << Boxes() << Log(d);
        ASSERT_TRUE(d.wait_ui([&] { return EditorText() == pad && !TopWindow("System Analysis"); }, 10000));
    });
}

// The table's unit and font dialogs with the mouse and keys: a double click on a column opens
// the unit dialog, a precision typed and Apply clicked rewrite that column; Settings › Tables ›
// Font with a size chosen and Apply clicked puts the font on the open table.
// Settings › Accumulate, then two more analyses from the Analysis menu: each adds its column to the
// open table. Modify Report from the table's own menu, displayed: one column for the response again.
TEST_F(FrontEndOnScreen, AnAccumulatedTableIsModifiedFromItsMenu) {
    Run([&](xdrv::Driver& d) {
        ASSERT_NO_FATAL_FAILURE(ChainReport(d, true));
        HWND frame = d.query<HWND>([&] { return TableFrames()[0]; });
        HWND grid = d.query<HWND>([&] { return GridOf(frame); });
        auto columns = [&] {
            auto* r = static_cast<GraphReport*>(GetProp(frame, KTI_PROP_TABLE_DATA_OFFSET));
            return r ? r->traceCount : -1;
        };
        ASSERT_EQ(d.query<int>(columns), 1);
        ASSERT_TRUE(ClickMenuPath(d, {"&Settings", "&Accumulate\tF6"}));
        for (int want : {2, 3}) {
            ASSERT_TRUE(ClickMenu(d, "&Analysis", "&Analysis ...\tF10"));
            ASSERT_TRUE(d.wait_ui([&] { return columns() == want && !TopWindow("System Analysis"); }, 20000))
                << want << " " << Log(d);
        }
        ASSERT_TRUE(TableMenu(d, grid, "Modify Report"));
        ASSERT_TRUE(d.wait_window("Modify System Analysis Report")) << Boxes();
        ASSERT_TRUE(d.wait_placed("Modify System Analysis Report"));
        HWND dlg = d.query<HWND>([] { return TopWindow("Modify System Analysis Report"); });
        ASSERT_TRUE(d.click_dlg_item(dlg, kDisplay));
        ASSERT_TRUE(d.wait_no_window("Modify System Analysis Report"));
        EXPECT_TRUE(d.wait_ui([&] { return columns() == 1; })) << d.query<int>(columns);
        ASSERT_TRUE(ClickMenuPath(d, {"&Settings", "&Accumulate\tF6"}));
    });
}

TEST_F(FrontEndOnScreen, ATablesUnitAndFontDialogsApplyWhatIsTyped) {
    Run([&](xdrv::Driver& d) {
        ASSERT_NO_FATAL_FAILURE(ChainReport(d, true));
        HWND grid = d.query<HWND>([&] { return GridOf(TableFrames()[0]); });
        // Places after the point, read on the UI thread.
        auto places = [&](int row) {
            const std::string c = Cell(grid, row, 1);
            const size_t dot = c.find('.');
            if (dot == std::string::npos) return 0;
            const size_t end = c.find_first_not_of("0123456789", dot + 1);
            return int((end == std::string::npos ? c.size() : end) - dot - 1);
        };
        ASSERT_NE(d.query<int>([&] { return places(1); }), 5);
        // The second row's cell of the S21 column, double-clicked where it shows.
        const POINT cell = d.query<POINT>([&] {
            RECT r{};
            GetClientRect(grid, &r);
            for (int y = 0; y < r.bottom; y += 2)
                for (int x = 0; x < r.right; x += 3)
                    if (DWORD(SendMessage(grid, GRM_CELLAT, 0, MAKELPARAM(x, y))) == DWORD(MAKELONG(1, 1))) {
                        POINT p{x + 6, y + 3};
                        ClientToScreen(grid, &p);
                        return p;
                    }
            return POINT{-1, -1};
        });
        ASSERT_GE(cell.x, 0);
        d.click(cell.x, cell.y, 1, 2);
        ASSERT_TRUE(d.wait_window("Table Unit Format")) << Boxes();
        ASSERT_TRUE(d.wait_placed("Table Unit Format"));
        HWND unit = d.query<HWND>([] { return TopWindow("Table Unit Format"); });
        // A wider field first, so that the precision has room.
        ASSERT_TRUE(d.click_dlg_item(unit, 1402));
        d.key("ctrl+a");
        d.type("14");
        ASSERT_TRUE(d.click_dlg_item(unit, 1404));
        d.key("ctrl+a");
        d.type("5");
        ASSERT_TRUE(d.click_dlg_item(unit, IDOK));  // "&Apply"
        ASSERT_TRUE(d.wait_ui([&] { return places(1) == 5 && places(5) == 5; }))
            << d.query<std::string>([&] { return Cell(grid, 1, 1) + "|" + Cell(grid, 5, 1) + "|" + Cell(grid, 1, 0); });
        // scikit-rf's S21 at the second frequency.
        std::ifstream in(std::string(BRV_SOURCE_DIR) + "/engine/tests/data/filter_chain.txt");
        std::string tag;
        double x = 0, s21 = 0, phase = 0;
        for (int i = 0; i < 2 && in >> tag; ++i) in >> x >> s21 >> phase;
        EXPECT_NEAR(std::atof(d.query<std::string>([&] { return Cell(grid, 1, 1); }).c_str()), s21, 1e-4);
        ASSERT_TRUE(d.click_dlg_item(unit, IDCANCEL));
        ASSERT_TRUE(d.wait_no_window("Table Unit Format"));

        // The default table font: a size chosen, Apply clicked; the open table takes it at once.
        // The grid font's height, read on the UI thread.
        auto height = [&] {
            LOGFONT lf{};
            auto f = reinterpret_cast<HFONT>(SendMessage(grid, WM_GETFONT, 0, 0));
            return f && GetObject(f, sizeof lf, &lf) ? int(std::abs(lf.lfHeight)) : 0;
        };
        const int before = d.query<int>(height);
        ASSERT_TRUE(ClickMenuPath(d, {"&Settings", "&Tables", "&Font ..."}));
        ASSERT_TRUE(d.wait_window("Font")) << Boxes();
        ASSERT_TRUE(d.wait_placed("Font"));
        HWND font = d.query<HWND>([] { return TopWindow("Font"); });
        // The size list opened with a click, its largest size taken with the keys.
        ASSERT_TRUE(d.click_dlg_item(font, FONT_SIZE));
        ASSERT_TRUE(d.wait_ui([] { return QApplication::activePopupWidget() != nullptr; }));
        d.key("End");
        d.key("Return");
        ASSERT_TRUE(d.wait_ui([&] { return GetDlgItemTextString(font, FONT_SIZE) == "72"; }))
            << d.query<std::string>([&] { return GetDlgItemTextString(font, FONT_SIZE); });
        ASSERT_TRUE(d.click_dlg_item(font, FONT_APPLY));
        ASSERT_TRUE(d.wait_ui([&] { return height() > before + 8; })) << before << " " << d.query<std::string>([&] {
            return GetDlgItemTextString(font, FONT_SIZE) + "|" +
                   std::to_string(IsWindowEnabled(GetDlgItem(font, FONT_APPLY))) + "|" + std::to_string(height());
        });
        EXPECT_TRUE(d.query<bool>([&] { return IsWindow(font); })) << "Apply leaves the dialog open";
        ASSERT_TRUE(d.click_dlg_item(font, IDCANCEL));
        ASSERT_TRUE(d.wait_no_window("Font"));
    });
}

}  // namespace
