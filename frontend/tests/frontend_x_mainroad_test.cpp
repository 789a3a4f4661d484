// The suite's main road on a real display, as a user takes it: File › Open Project opens a project
// made around a schematic hierarchy; the project manager netlists it into the front end; the
// Analysis menu runs the analysis and the Reports menu's dialog turns a response into a graph:
// the gain of a cascade of RF stages, the waveform of a bit stream through an RF group. A
// hierarchy whose RF group would alias is refused with the engine's message on its element, and
// a double click on the message brings that element's schematic back.
#include <QAbstractButton>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <algorithm>
#include <cmath>

#include "frontend_x_fixture.h"
#include "mainfrm.h"
#include "outpane.h"
#include "plat/app/grid.h"
#include "plat/clipboard.h"
#include "plat/menu.h"

using namespace plat;
using namespace fetest;

namespace {

class MainRoad : public ShellOnScreen {
protected:
    void SetUp() override {
        ShellOnScreen::SetUp();
        UseProjectManager();
    }
    // Analysis › Analysis run to its end: its dialog closes when the run is complete.
    // The rules check before an analysis lists what it found in rfchain, whose shunt resistor
    // ends in a wire stub: the user reads it and goes on with OK.
    bool ContinuePastTheRulesCheck(xdrv::Driver& d) {
        const std::string title = "Error Checking Result";
        if (!d.wait_window(title) || !d.wait_placed(title)) return false;
        HWND dlg = d.query<HWND>([&] { return TopWindow(title); });
        const bool listed = d.wait_ui([&] {
            const int n = int(SendDlgItemMessage(dlg, 501, LB_GETCOUNT, 0, 0));
            for (int i = 0; i < n; ++i) {
                char line[512] = "";
                SendDlgItemMessage(dlg, 501, LB_GETTEXT, WPARAM(i), LPARAM(line));
                if (std::string(line).find("Unconnected Output, instance: R1, port: b") != std::string::npos)
                    return IsWindowVisible(GetDlgItem(dlg, 502)) != 0;  // "Continue anyway?"
            }
            return false;
        });
        return listed && d.click_dlg_item(dlg, IDOK) && d.wait_no_window(title);
    }
    // A button of the message box that says `text`, clicked where it shows.
    bool Analyse(xdrv::Driver& d, bool findings = false) {
        if (!ClickMenu(d, "&Analysis", "&Analysis")) return false;
        if (findings && !ContinuePastTheRulesCheck(d)) return false;
        // A short run can open and close its dialog between two looks: the project's message
        // that it ended is what counts.
        return d.wait_ui(
            [] {
                auto* frame = dynamic_cast<shell::CMainFrame*>(GetMainWnd());
                shell::COutputView* v = frame && frame->OutputPane() ? frame->OutputPane()->View() : nullptr;
                return v &&
                       std::find(v->Lines().begin(), v->Lines().end(), "Analyzing ended ...") != v->Lines().end() &&
                       !TopWindow("System Analysis");
            },
            30000);
    }
    HWND OpenReports(xdrv::Driver& d) {
        if (!ClickMenu(d, "&Reports", "Report &Editor") || !d.wait_window("System Analysis Reports") ||
            !d.wait_placed("System Analysis Reports"))
            return nullptr;
        return d.query<HWND>([] { return TopWindow("System Analysis Reports"); });
    }
    // The middle of the Error Log's row that shows the line beginning with a text.
    POINT LogLineOnScreen(xdrv::Driver& d, const std::string& begin) {
        return d.query<POINT>([&] {
            shell::CErrorLogView* v = shell::ErrorLogTemplate()->m_pView;
            RECT r{};
            GetClientRect(v->m_hWnd, &r);
            int top = -1, bottom = -1;
            for (int y = r.top; y < r.bottom; ++y) {
                const int i = v->LineAt(y);
                if (i < 0 || i >= int(v->Lines().size()) || v->Lines()[size_t(i)].rfind(begin, 0) != 0) continue;
                if (top < 0) top = y;
                bottom = y;
            }
            POINT p{(r.left + r.right) / 2, (top + bottom) / 2};
            if (top < 0) return POINT{-1, -1};
            ClientToScreen(v->m_hWnd, &p);
            return p;
        });
    }
    static std::string DocumentPath(HWND view) {
        auto* v = dynamic_cast<View*>(Wnd::FromHandle(view));
        return v && v->GetDocument() ? v->GetDocument()->GetPathName() : std::string();
    }
};

TEST_F(MainRoad, LevTopSchematicToAGraphOfItsGain) {
    Run([&](xdrv::Driver& d) {
        ASSERT_TRUE(d.wait_window("Brevinor"));
        ASSERT_TRUE(OpenProject(d, "lev", "lev_top.sch")) << Boxes() << Log(d);
        ASSERT_TRUE(Analyse(d)) << Log(d);
        HWND dlg = OpenReports(d);
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(Text(d, dlg, kSource), "SRC1");
        EXPECT_EQ(Text(d, dlg, kDomain), "Sweep");
        ASSERT_TRUE(ShowGraph(d, dlg, "S21", "dB"));
        const std::vector<double> gain = GraphPoints(d).y;
        ASSERT_EQ(gain.size(), 1u) << Log(d);
        // Three matched stages of gain 2 in cascade.
        EXPECT_NEAR(gain[0], 20 * std::log10(8.0), 1e-4);
        // A gain in dB can be negative: its axis opens linear.
        EXPECT_EQ(d.query<int>([&] {
            const GraphReport* r = GraphReports()[0];
            return r->axes[r->traces[0]->yAxis]->logarithmic;
        }),
                  0);
        // Loading the schematic said nothing misleading in Program Messages.
        EXPECT_FALSE(d.query<bool>([] {
            auto* frame = dynamic_cast<shell::CMainFrame*>(GetMainWnd());
            shell::COutputView* v = frame && frame->OutputPane() ? frame->OutputPane()->View() : nullptr;
            if (!v) return true;
            for (const std::string& l : v->Lines())
                if (l.find("not implemented") != std::string::npos) return true;
            return false;
        })) << "a line of Program Messages says something is not implemented";
        // The schematic opened maximised: the graph comes up maximised in front of it, the
        // active child, where the user sees it.
        HWND graph = d.query<HWND>([&] { return GraphReports()[0]->frame; });
        EXPECT_TRUE(d.wait_ui([&] {
            auto* sub = dynamic_cast<QMdiSubWindow*>(static_cast<WinWidget*>(graph->backend)->host);
            QMdiArea* area = sub ? sub->mdiArea() : nullptr;
            return area && IsZoomed(graph) && HWND(SendMessage(GetParent(graph), WM_MDIGETACTIVE, 0, 0)) == graph &&
                   area->activeSubWindow() == sub && area->subWindowList(QMdiArea::StackingOrder).back() == sub &&
                   sub->isVisible() && sub->isMaximized();
        })) << "the graph lies under the schematic";
    });
}

TEST_F(MainRoad, TimeDomainHierarchyWithAnRfGroupToAGraphOfItsWaveform) {
    Run([&](xdrv::Driver& d) {
        ASSERT_TRUE(d.wait_window("Brevinor"));
        ASSERT_TRUE(OpenProject(d, "td", "td_top.sch")) << Boxes() << Log(d);
        ASSERT_TRUE(Analyse(d, true)) << Log(d);
        HWND dlg = OpenReports(d);
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(Text(d, dlg, kDomain), "Time");
        ASSERT_TRUE(ShowGraph(d, dlg, "P1(OUT)", "Real"));
        const Points p = GraphPoints(d);
        const std::vector<double>&t = p.x, &wave = p.y;
        ASSERT_EQ(wave.size(), 10u) << Log(d);  // one sample a bit
        // A matched amplifier of gain 2, then a shunt 50 ohm (2/3 in a 50 ohm line): a one is 4/3.
        int ones = 0;
        for (size_t i = 0; i < wave.size(); ++i) {
            EXPECT_NEAR(t[i], i * 1e-3, 1e-9) << i;
            const bool one = std::abs(wave[i] - 4.0 / 3) < 1e-6;
            EXPECT_TRUE(one || std::abs(wave[i]) < 1e-6) << i << ": " << wave[i];
            ones += one;
        }
        EXPECT_GT(ones, 0);
        EXPECT_LT(ones, 10);
    });
}

// The grid of the first data-table window below the main window, or null.
HWND TableGrid() {
    HWND found = nullptr;
    EnumChildWindows(
        GetMainWnd()->m_hWnd,
        [](HWND w, LPARAM lp) -> BOOL {
            if (std::intptr_t(GetProp(w, "gwwmdichildtye")) != 35) return TRUE;
            HWND view = GetWindow(w, GW_CHILD);
            *reinterpret_cast<HWND*>(lp) = view ? GetWindow(view, GW_CHILD) : nullptr;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

std::string GridCell(HWND grid, int row, int column) {
    std::vector<char> record(size_t(SendMessage(grid, GRM_ROWSIZE, 0, 0)) + 1);
    if (!SendMessage(grid, GRM_GETROW, WPARAM(row), LPARAM(record.data()))) return "";
    return std::string(record.data() + column * 125);
}

std::string Stripped(const std::string& s) {
    const size_t a = s.find_first_not_of(' ');
    return a == std::string::npos ? "" : s.substr(a, s.find_last_not_of(' ') - a + 1);
}

std::vector<std::string> Split(const std::string& s, const std::string& by) {
    std::vector<std::string> out;
    for (size_t at = 0;;) {
        const size_t n = s.find(by, at);
        out.push_back(s.substr(at, n == std::string::npos ? std::string::npos : n - at));
        if (n == std::string::npos) return out;
        at = n + by.size();
    }
}

// Clicks on a scroll bar of the grid at its far end until it is at its end.
bool ScrollToEnd(xdrv::Driver& d, HWND grid, int bar) {
    for (int i = 0; i < 20; ++i) {
        int lo = 0, hi = 0;
        const int pos = d.query<int>([&] {
            GetScrollRange(grid, bar, &lo, &hi);
            return GetScrollPos(grid, bar);
        });
        if (hi > lo && pos == hi) return true;
        const int thick = d.query<int>([&] { return GetSystemMetrics(bar == SB_VERT ? SM_CXVSCROLL : SM_CYHSCROLL); });
        const POINT at = d.query<POINT>([&] {
            RECT r{};
            GetWindowRect(grid, &r);
            // The down arrow (above the other bar, when it shows); the page right of the thumb.
            int lo2 = 0, hi2 = 0;
            GetScrollRange(grid, SB_HORZ, &lo2, &hi2);
            return bar == SB_VERT ? POINT{r.right - thick / 2, r.bottom - (hi2 > lo2 ? thick : 0) - thick / 2 - 1}
                                  : POINT{r.right - thick - 30, r.bottom - thick / 2};
        });
        d.click(at.x, at.y);
        d.wait_ui([&] { return GetScrollPos(grid, bar) != pos; }, 2000);
    }
    return false;
}

TEST_F(MainRoad, LevTopGainAsADataTableFromTheReportsDialog) {
    Run(
        [&](xdrv::Driver& d) {
            ASSERT_TRUE(d.wait_window("Brevinor"));
            ASSERT_TRUE(OpenProject(d, "lev", "lev_top.sch")) << Boxes() << Log(d);
            ASSERT_TRUE(Analyse(d)) << Log(d);
            HWND dlg = OpenReports(d);
            ASSERT_NE(dlg, nullptr);
            // The output type's list opened with a click; its last entry taken with the keys.
            ASSERT_TRUE(d.click_dlg_item(dlg, kOutput));
            ASSERT_TRUE(d.wait_ui([] { return QApplication::activePopupWidget() != nullptr; }));
            d.key("End");
            d.key("Return");
            ASSERT_TRUE(d.wait_ui([&] { return GetDlgItemTextString(dlg, kOutput) == "Data Table"; }));
            // Eight responses: more columns than the window shows.
            for (const char* function : {"dB", "Mag"})
                for (const char* response : {"S21", "S11", "S12", "S22"})
                    ASSERT_TRUE(ClickItem(d, dlg, kResponse, response) && ClickItem(d, dlg, kFunction, function) &&
                                d.click_dlg_item(dlg, kAdd));
            ASSERT_TRUE(d.click_dlg_item(dlg, kDisplay));
            ASSERT_TRUE(
                d.wait_ui([] { return TableGrid() && SendMessage(TableGrid(), GRM_ROWCOUNT, 0, 0) == 1; }, 20000))
                << Log(d);
            HWND grid = d.query<HWND>([] { return TableGrid(); });
            ASSERT_TRUE(d.click_dlg_item(dlg, IDCANCEL));
            // Three matched stages of gain 2 in cascade, in the column's format (three digits).
            const std::string cell = d.query<std::string>([&] { return GridCell(grid, 0, 1); });
            EXPECT_NEAR(std::strtod(cell.c_str(), nullptr), 20 * std::log10(8.0), 0.05) << cell;

            // Copy All from the table's own menu: the titles' line, then the row, as the grid has it.
            d.on_ui([] { SetClipboardText(""); });
            ASSERT_TRUE(TableMenu(d, grid, "Copy  All to Clipboard"));
            ASSERT_TRUE(d.wait_ui([] { return !GetClipboardText().empty(); }));
            // The desktop's clipboard holds LF line ends, as text on Linux has.
            const std::string copied = d.query<std::string>([] { return GetClipboardText(); });
            EXPECT_EQ(copied.find('\r'), std::string::npos);
            const std::vector<std::string> all = Split(copied, "\n");
            ASSERT_EQ(all.size(), 2u) << all[0];
            std::vector<std::string> values;
            for (const std::string& v : Split(all[1], " "))
                if (!v.empty()) values.push_back(v);
            ASSERT_EQ(values.size(), 9u) << all[1];
            for (int c = 0; c < 9; ++c)
                EXPECT_EQ(values[size_t(c)], d.query<std::string>([&] { return Stripped(GridCell(grid, 0, c)); })) << c;

            // The right columns come into view with the bar at the bottom.
            ASSERT_TRUE(ScrollToEnd(d, grid, SB_HORZ));
            const POINT right = d.query<POINT>([&] {
                RECT r{};
                GetClientRect(grid, &r);
                return POINT{r.right - 5, 30};
            });
            EXPECT_EQ(
                d.query<int>([&] { return LOWORD(SendMessage(grid, GRM_CELLAT, 0, MAKELPARAM(right.x, right.y))); }),
                8);

            // The window made low, the table transposed from its menu: nine records, more than
            // the window shows.
            d.on_ui([&] {
                HWND frame = GetParent(GetParent(grid));
                RECT r{};
                GetWindowRect(frame, &r);
                POINT o{r.left, r.top};
                ScreenToClient(GetParent(frame), &o);
                MoveWindow(frame, o.x, o.y, r.right - r.left, 150, TRUE);
            });
            ASSERT_TRUE(d.wait_ui([&] {
                RECT r{};
                GetClientRect(grid, &r);
                return r.bottom < 150;
            })) << "the frame kept its height";
            ASSERT_TRUE(TableMenu(d, grid, "Transpose"));
            ASSERT_TRUE(d.wait_ui([&] { return SendMessage(grid, GRM_ROWCOUNT, 0, 0) == 9; }));
            ASSERT_TRUE(ScrollToEnd(d, grid, SB_VERT));
            // The last record clicked where it shows, then copied with and without its title.
            const POINT last = d.query<POINT>([&] {
                RECT r{};
                GetClientRect(grid, &r);
                for (int y = r.bottom - 1; y > 0; --y)
                    if (HIWORD(SendMessage(grid, GRM_CELLAT, 0, MAKELPARAM(60, y))) == 8) {
                        POINT p{60, y - 4};
                        ClientToScreen(grid, &p);
                        return p;
                    }
                return POINT{-1, -1};
            });
            ASSERT_GE(last.x, 0) << "the last record is not in view";
            d.click(last.x, last.y);
            ASSERT_TRUE(d.wait_ui([&] { return HIWORD(SendMessage(grid, GRM_GETSELECTION, 0, 0)) == 8; }));
            const std::string title = d.query<std::string>([&] { return GridCell(grid, 8, 0); });
            const std::string value = d.query<std::string>([&] { return Stripped(GridCell(grid, 8, 1)); });
            ASSERT_TRUE(TableMenu(d, grid, "Copy Selection to Clipboard", "With Headers"));
            EXPECT_TRUE(d.wait_ui([&] { return GetClipboardText() == title + "   " + value; }))
                << d.query<std::string>([] { return GetClipboardText(); });
            ASSERT_TRUE(TableMenu(d, grid, "Copy Selection to Clipboard", "Without Headers"));
            EXPECT_TRUE(d.wait_ui([&] { return GetClipboardText() == value + "\n"; }))
                << d.query<std::string>([] { return GetClipboardText(); });
        },
        120000);
}

TEST_F(MainRoad, SysTopIsRefusedWithTheEnginesMessageOnItsElement) {
    Run([&](xdrv::Driver& d) {
        ASSERT_TRUE(d.wait_window("Brevinor"));
        ASSERT_TRUE(OpenProject(d, "sys", "sys_top.sch")) << Boxes() << Log(d);
        ASSERT_TRUE(ClickMenu(d, "&Analysis", "&Analysis"));
        ASSERT_TRUE(ContinuePastTheRulesCheck(d));
        ASSERT_TRUE(d.wait_window("System Analysis"));
        HWND dlg = d.query<HWND>([] { return TopWindow("System Analysis"); });
        ASSERT_TRUE(d.wait_ui([&] { return GetDlgItemTextString(dlg, kStage) == "The Analysis did not Complete."; }))
            << Log(d);
        const std::string aliasing = "\\\\sys_top\\X1  ==> The specified minimum bandwidth (MIN_BW)";
        ASSERT_NE(Log(d).find(aliasing), std::string::npos) << Log(d);
        ASSERT_TRUE(d.click_dlg_item(dlg, IDCANCEL));  // "&Close"
        ASSERT_TRUE(d.wait_no_window("System Analysis"));
        // With the schematic closed, a double click on the message brings it back.
        HWND view = d.query<HWND>([&] { return FindView(); });
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(d.query<std::string>([&] { return DocumentPath(view); }), Work("sys_top.sch"));
        ASSERT_TRUE(d.click_hwnd(view));
        ASSERT_TRUE(ClickMenu(d, "&File", "&Close"));
        // The rules check marked the unused gate V1: the user closes without keeping the mark.
        ASSERT_TRUE(ClickBoxButton(d, "This schematic has changed", QMessageBox::No));
        ASSERT_TRUE(d.wait_ui([&] { return FindView() == nullptr; }));
        const POINT at = LogLineOnScreen(d, aliasing);
        ASSERT_GE(at.x, 0);
        d.click(at.x, at.y, 1, 2);
        ASSERT_TRUE(d.wait_ui([&] { return FindView() != nullptr; }));
        EXPECT_EQ(d.query<std::string>([&] { return DocumentPath(FindView()); }), Work("sys_top.sch"));
    });
}

}  // namespace
