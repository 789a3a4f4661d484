// The suite's main road on a real display, as a user takes it: File › Open Project opens a project
// made around a schematic hierarchy; the project manager netlists it into the front end; the
// Analysis menu runs the analysis and the Reports menu's dialog turns a response into a graph:
// the gain of a cascade of RF stages, the waveform of a bit stream through an RF group. A
// hierarchy whose RF group would alias is refused with the engine's message on its element, and
// a double click on the message brings that element's schematic back.
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <algorithm>
#include <cmath>

#include "frontend_x_fixture.h"
#include "mainfrm.h"
#include "outpane.h"
#include "plat/app/grid.h"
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
    // File › Open Project with the project file typed into the open dialog; the front end then
    // holds the project's netlist.
    bool OpenProject(xdrv::Driver& d, const std::string& name, const std::string& topLevel) {
        const std::string path = WriteProject(name, topLevel);
        if (!d.wait_ui([&] { return GetProp(Main(), "Project") != nullptr; })) return false;
        d.settle(300);
        if (!ClickMenu(d, "&File", "Open &Project") || !d.wait_window("Open")) return false;
        d.settle(300);
        d.type(path);
        d.key("Return");
        return d.wait_ui(
            [&] { return Editor() && EditorText() == ReadAll(Work(name + ".sph")) && !EditorText().empty(); }, 30000);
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

TEST_F(MainRoad, LevTopGainAsADataTableFromTheReportsDialog) {
    Run([&](xdrv::Driver& d) {
        ASSERT_TRUE(d.wait_window("Brevinor"));
        ASSERT_TRUE(OpenProject(d, "lev", "lev_top.sch")) << Boxes() << Log(d);
        ASSERT_TRUE(Analyse(d)) << Log(d);
        HWND dlg = OpenReports(d);
        ASSERT_NE(dlg, nullptr);
        // The output type's list opened with a click; its last entry taken with the keys.
        ASSERT_TRUE(ShowTable(d, dlg, "S21", "dB")) << Log(d);
        ASSERT_TRUE(d.wait_ui([] { return TableGrid() && SendMessage(TableGrid(), GRM_ROWCOUNT, 0, 0) == 1; }, 20000))
            << Log(d);
        HWND grid = d.query<HWND>([] { return TableGrid(); });
        // Three matched stages of gain 2 in cascade, in the column's format (three digits).
        const std::string cell = d.query<std::string>([&] { return GridCell(grid, 0, 1); });
        EXPECT_NEAR(std::strtod(cell.c_str(), nullptr), 20 * std::log10(8.0), 0.05) << cell;
    });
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
