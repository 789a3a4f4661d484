// The suite's main road on a real display, as a user takes it: File › Open Project opens a project
// made around a schematic hierarchy; the project manager netlists it into the front end; the
// Analysis menu runs the analysis and the Reports menu's dialog turns a response into a graph:
// the gain of a cascade of RF stages, the waveform of a bit stream through an RF group. A
// hierarchy whose RF group would alias is refused with the engine's message on its element, and
// a double click on the message brings that element's schematic back with the element selected. And the road from nothing
// but the suite's own library: a new project, an RF receiver drawn from the RF Parts menu and the
// part buttons, netlisted, analysed, its gain, noise figure and budget read back against the
// stages' cascade, printed, closed and opened again.
#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QListView>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

#include "frontend_x_fixture.h"
#include "x_drawing.h"
#include "mainfrm.h"
#include "outpane.h"
#include "plat/app/grid.h"
#include "plat/clipboard.h"
#include "plat/menu.h"
#include "plat/paths.h"
#include "plat/print.h"
#include "plat/profile.h"

using namespace plat;
using namespace fetest;
namespace fs = std::filesystem;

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
    bool Analyse(xdrv::Driver& d, bool findings = false) {
        if (!ClickMenu(d, "&Analysis", "&Analysis")) return false;
        if (findings && !ContinuePastTheRulesCheck(d)) return false;
        return AnalysisEnded(d);
    }
    bool AnalysisEnded(xdrv::Driver& d) {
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
            d.on_ui([] { static_cast<void>(SetClipboardText("")); });  // emptied: no text to set
            ASSERT_TRUE(TableMenu(d, grid, "Copy  All to Clipboard"));
            // The desktop's clipboard takes the text in its own time: wait for the titles and the row.
            ASSERT_TRUE(d.wait_ui([] {
                const std::string text = GetClipboardText();
                const size_t line = text.find('\n');
                return line != std::string::npos && text.find_first_not_of(" \n", line) != std::string::npos;
            }));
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
        // The element the message names is found and selected there.
        EXPECT_FALSE(d.query<bool>([] {
            auto* frame = dynamic_cast<shell::CMainFrame*>(GetMainWnd());
            shell::COutputView* v = frame && frame->OutputPane() ? frame->OutputPane()->View() : nullptr;
            return v && std::find(v->Lines().begin(), v->Lines().end(), "No match found") != v->Lines().end();
        })) << "the element of the message is not found";
    });
}

// The road from the part buttons and the shipped library: a new project, an RF receiver drawn
// in it from the RF Parts menu and the part buttons, its properties given in the Properties
// dialog, netlisted through the project, analysed, its gain, noise figure and budget read back.
class RoadFromTheParts : public schtest::DrawingOn<MainRoad> {
protected:
    void SetUp() override {
        schtest::DrawingOn<MainRoad>::SetUp();
        UseSystemParts();
    }
    HWND WaitDialog(xdrv::Driver& d, const char* title) {
        HWND found = nullptr;
        d.wait_ui([&] { return (found = FindWindow(nullptr, title)) != nullptr; });
        return found;
    }
    // The front end's netlist document's text (empty while none is open).
    std::string NetlistNow() const { return Editor() ? EditorText() : std::string(); }
    // A list box scrolled with clicks on its bar's lower arrow until its item shows.
    bool ScrollTo(xdrv::Driver& d, HWND dlg, int id, const std::string& text) {
        for (int k = 0; k < 40; ++k) {
            int value = 0;
            QPoint arrow;
            const bool shown = d.query<bool>([&] {
                HWND list = GetDlgItem(dlg, id);
                auto* w = list ? static_cast<WinWidget*>(list->backend) : nullptr;
                auto* l = w ? qobject_cast<QListView*>(w->control) : nullptr;
                if (!l) return false;
                const QModelIndexList items = l->model()->match(l->model()->index(0, 0), Qt::DisplayRole,
                                                                QString::fromStdString(text), 1, Qt::MatchExactly);
                if (!items.isEmpty() && l->viewport()->rect().contains(l->visualRect(items[0]))) return true;
                QScrollBar* bar = l->verticalScrollBar();
                value = bar->value();
                arrow = bar->mapToGlobal(QPoint(bar->width() / 2, bar->height() - bar->width() / 2));
                return false;
            });
            if (shown) return true;
            d.click(arrow.x(), arrow.y());
            d.wait_ui(
                [&] {
                    HWND list = GetDlgItem(dlg, id);
                    auto* l = qobject_cast<QListView*>(static_cast<WinWidget*>(list->backend)->control);
                    return l->verticalScrollBar()->value() != value;
                },
                2000);
        }
        return false;
    }
    // The points of the trace of a name in the graphs shown.
    Points TracePoints(xdrv::Driver& d, const std::string& name) {
        return d.query<Points>([&] {
            for (const GraphReport* r : GraphReports())
                for (int i = 0; i < r->traceCount; ++i)
                    if (const TraceVector* t = r->traces[i]; t && name == t->name)
                        return Points{{t->xValues, t->xValues + t->pointCount},
                                      {t->yValues, t->yValues + t->pointCount}};
            return Points{};
        });
    }
    // An entry of a drop-down list taken with the keys once its list is open: the first, then
    // the next ones, until the list shows the one wanted.
    bool Choose(xdrv::Driver& d, HWND dlg, int id, const std::string& entry) {
        for (int k = 0; k < 10; ++k) {
            if (Text(d, dlg, id) == entry) return true;
            if (!d.click_dlg_item(dlg, id) || !d.wait_ui([] { return QApplication::activePopupWidget() != nullptr; }))
                return false;
            d.key("Home");
            for (int i = 0; i < k; ++i) d.key("Down");
            d.key("Return");
            if (!d.wait_ui([] { return QApplication::activePopupWidget() == nullptr; })) return false;
        }
        return Text(d, dlg, id) == entry;
    }
};

// The receiver: a Butterworth band-pass filter, an amplifier, a mixer with its local oscillator
// and an attenuator, between two ports, driven by a swept and a single-frequency RF source.
constexpr double kFl = 0.95e9, kFu = 1.05e9, kFlo = 0.8e9;
constexpr double kAmpGain = 20, kAmpNf = 2, kMixGain = 7, kMixNf = 8, kPad = 3;  // dB

// What the receiver should give, worked from the stages: the filter's power transmission from
// the Butterworth response with its edges 3 dB down; a lossless filter has an available gain of 1
// and hands the amplifier a source whose reflection is |G|^2 = 1 - |S21|^2. The amplifier's noise
// model (a noise resistance RN of 50 ohm against a source resistance of 50 ohm) gives it the noise
// factor F + 4 RN/RS |G|^2 / (1 - |G|^2) from that source and the available gain g (1 - |G|^2);
// the stages after it see matched sources (both active stages are unilateral here), so Friis
// gives the rest.
struct Receiver {
    double filter, gain_db, f;  // filter power transmission, transducer gain, noise factor
};
Receiver Expected(double freq) {
    auto ratio = [](double db) { return std::pow(10.0, db / 10); };
    const double f0 = std::sqrt(kFl * kFu), w = (freq / f0 - f0 / freq) / ((kFu - kFl) / f0);
    const double t = 1 / (1 + (ratio(3) - 1) * std::pow(w, 6)), reflected = 1 - t;
    const double rn_over_rs = 50.0 / 50.0;
    const double f_amp = ratio(kAmpNf) + 4 * rn_over_rs * reflected / (1 - reflected);
    const double g_amp = ratio(kAmpGain) * (1 - reflected), g_mix = ratio(kMixGain);
    const double f = f_amp + (ratio(kMixNf) - 1) / g_amp + (ratio(kPad) - 1) / (g_amp * g_mix);
    return {t, 10 * std::log10(t) + kAmpGain + kMixGain - kPad, f};
}

// The budget of the chain stage by stage: the noise figure and the gain from the input to each
// stage's output, in dB.
struct Stage {
    std::string element;
    double nf_db, s21_db;
};
std::vector<Stage> Budget(double freq) {
    auto ratio = [](double db) { return std::pow(10.0, db / 10); };
    const Receiver r = Expected(freq);
    const double reflected = 1 - r.filter, ga = ratio(kAmpGain) * (1 - reflected);
    const double f_amp = ratio(kAmpNf) + 4 * reflected / (1 - reflected), f_mix = f_amp + (ratio(kMixNf) - 1) / ga;
    const double g = 10 * std::log10(r.filter);
    return {{"BBPF", 0, g},
            {"AMP*", 10 * std::log10(f_amp), g + kAmpGain},
            {"MIXER*", 10 * std::log10(f_mix), g + kAmpGain + kMixGain},
            {"ATTE*", 10 * std::log10(r.f), r.gain_db}};
}

// Half a unit of the last digit a table cell shows ("2.14" or "2.14E00": 0.005), a millionth at
// least.
double Shown(const std::string& cell) {
    const size_t dot = cell.find('.'), e = cell.find_first_of("Ee");
    if (dot == std::string::npos) return 1e-6;
    const int exponent = e == std::string::npos ? 0 : std::atoi(cell.c_str() + e + 1);
    const int decimals = int((e == std::string::npos ? cell.size() : e) - dot - 1);
    return std::max(1e-6, 0.5 * std::pow(10.0, exponent - decimals) * 1.0001);
}

TEST_F(RoadFromTheParts, AnRfReceiverFromThePartsMenuIsNetlistedAnalysedAndReadBack) {
    const std::string folder = home + "/rxfe";
    Run(
        [&](xdrv::Driver& d) {
            ASSERT_TRUE(d.wait_window("Brevinor"));
            ASSERT_TRUE(d.wait_ui([&] { return GetProp(Main(), "Project") != nullptr; }));  // the session
            ASSERT_TRUE(d.wait_placed("Brevinor"));
            // File > New, the project type: the project dialog, named; its top level a new schematic.
            ASSERT_TRUE(ClickMenu(d, "&File", "&New"));
            HWND chooser = WaitDialog(d, "New");
            ASSERT_TRUE(chooser);
            const int index = d.query<int>([&] {
                return int(SendDlgItemMessage(chooser, 100, LB_FINDSTRINGEXACT, WPARAM(-1), LPARAM("Project")));
            });
            ASSERT_GE(index, 0);
            d.key("Home");
            for (int i = 0; i < index; ++i) d.key("Down");
            ASSERT_TRUE(d.click_dlg_item(chooser, IDOK));
            HWND dlg = WaitDialog(d, "New Project");
            ASSERT_TRUE(dlg);
            ASSERT_TRUE(d.wait_placed("New Project"));
            ASSERT_TRUE(d.wait_ui([&] { return IsWindowEnabled(dlg) && GetFocus() && IsChild(dlg, GetFocus()); }));
            ASSERT_TRUE(d.click_dlg_item(dlg, 456));
            d.type("rxfe");
            ASSERT_TRUE(d.wait_ui([&] { return GetDlgItemTextString(dlg, 459) == folder; }));
            ASSERT_TRUE(d.click_dlg_item(dlg, 26820));  // "&Create"
            ASSERT_TRUE(d.wait_no_window("New Project"));
            // The project's new top-level schematic opened in the editor: the receiver drawn in it.
            HWND v = nullptr;
            ASSERT_TRUE(d.wait_ui([&] { return (v = FindView()) != nullptr && IsWindowVisible(v); }));
            ASSERT_TRUE(d.click_hwnd(v));
            ASSERT_TRUE(Idle(d)) << "[" << Pane(d, 2) << "]";
            ReadyToDraw(d, v);
            const std::vector<std::string> amps{"RF &Parts", "&Amplifiers and Mixers"};
            auto in = [](std::vector<std::string> path, const char* item) {
                path.push_back(item);
                return path;
            };
            Place(d, 14413, 96, 480, -8, -8);  // the input port, from its button
            PlaceFromMenu(d, {"RF &Parts", "&Filters", "Butterworth band-pass filter"}, 224, 480, -32, -16,
                          [&](HWND p) {
                              Type(d, p, "N", "3");
                              Type(d, p, "FL", "0.95GHZ");
                              Type(d, p, "FU", "1.05GHZ");
                          });
            PlaceFromMenu(d, in(amps, "Amplifier"), 352, 480, -32, -16, [&](HWND p) {
                Type(d, p, "MS21", "20DB");
                Type(d, p, "NF", "2DB");
                Type(d, p, "MS12", "0");
            });
            PlaceFromMenu(d, in(amps, "Mixer"), 480, 480, -32, -16, [&](HWND p) {
                Type(d, p, "MS21", "7DB");
                Type(d, p, "NF", "8DB");
                Type(d, p, "FLO", "0.8GHZ");  // its local oscillator
                Type(d, p, "MS12", "0");
            });
            PlaceFromMenu(d, {"RF &Parts", "&Passive Parts", "Attenuator"}, 608, 480, -32, -16,
                          [&](HWND p) { Type(d, p, "ATTENUATION", "3DB"); });
            Place(d, 14413, 704, 480, -8, -8);  // the output port
            const std::vector<std::string> sources{"RF &Parts", "&Sources and Ports", "RF source"};
            PlaceFromMenu(d, sources, 224, 320, -12, -12, [&](HWND p) {
                Type(d, p, "Label", "swp");
                Type(d, p, "Freq", "STEP 0.9GHZ 1.1GHZ 0.05GHZ");
            });
            PlaceFromMenu(d, sources, 352, 320, -12, -12, [&](HWND p) {
                Type(d, p, "Label", "cw");
                Type(d, p, "Freq", "1GHZ");
            });
            for (int x : {96, 256, 384, 512, 640}) Wire(d, {{x, 480}, {x == 96 ? 192 : x + 64, 480}});
            ASSERT_FALSE(HasFailure());

            // Saved with the keys; Project > Update Project netlists it: every part's symbol is found
            // in the library, none lies beside the schematic.
            ASSERT_TRUE(d.click_hwnd(v));
            d.key("ctrl+s");
            const std::string schematic = folder + "/rxfe.sch";
            ASSERT_TRUE(d.wait_ui([&] { return ReadAll(schematic).find("use mramp") != std::string::npos; }));
            ASSERT_TRUE(ClickMenu(d, "&Project", "&Update Project"));
            ASSERT_TRUE(d.wait_ui([&] { return NetlistNow().find(" AMP* ") != std::string::npos; }, 30000))
                << NetlistNow() << ReadAll(folder + "/rxfe.log");
            for (const auto& e : fs::directory_iterator(folder)) EXPECT_NE(e.path().extension(), ".sym") << e.path();
            const std::string netlist = d.query<std::string>([&] { return NetlistNow(); });
            for (const char* given : {" bbpf ", "FL = 0.95GHZ", " AMP* ", "MS21 = 20DB", " MIXER* ", "FLO = 0.8GHZ",
                                      " ATTE* ", "ATTENUATION = 3DB", "2POR", " swp: ", " cw: "})
                EXPECT_NE(netlist.find(given), std::string::npos) << given << "\n" << netlist;

            // The library's folder added to the project's search paths in Modify Project: kept.
            const std::string lib = d.query<std::string>([] { return plat::InstallDataFolder(); }) + "/support/kvd/lib";
            ASSERT_TRUE(ClickMenu(d, "&Project", "&Modify Project ..."));
            HWND modify = WaitDialog(d, "Modify Project");
            ASSERT_TRUE(modify);
            ASSERT_TRUE(d.wait_placed("Modify Project"));
            ASSERT_TRUE(d.click_dlg_item(modify, 26828));  // "&Add"
            // The folder chooser, titled for the search path: the folder typed and taken.
            const auto folderChooser = [] {
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (auto* fd = qobject_cast<QFileDialog*>(w); fd && fd->isVisible())
                        return fd->windowTitle() == "Select Search Path";
                return false;
            };
            ASSERT_TRUE(d.wait_ui(folderChooser));
            ASSERT_TRUE(d.wait_placed("Select Search Path"));
            ASSERT_TRUE(d.wait_keys("Select Search Path"));
            d.type(lib);
            d.key("Return");
            ASSERT_TRUE(d.wait_ui([&] { return !folderChooser(); }));
            ASSERT_TRUE(d.wait_ui([&] { return SendDlgItemMessage(modify, 460, LVM_GETITEMCOUNT, 0, 0) == 2; }));
            ASSERT_TRUE(d.click_dlg_item(modify, 26820));  // "&Update"
            ASSERT_TRUE(d.wait_no_window("Modify Project"));
            bool kept = false;
            for (int i = 0; i < 10; ++i) {
                char value[1024] = "";
                GetPrivateProfileString("Search Paths", ("SearchPath" + std::to_string(i)).c_str(), "", value,
                                        sizeof value, (folder + "/rxfe.ssp").c_str());
                kept = kept || lib == value;
            }
            EXPECT_TRUE(kept) << ReadAll(folder + "/rxfe.ssp");

            // F10 runs the analysis; the reports dialog gives the swept source's gain and noise
            // figure as graphs.
            ASSERT_TRUE(d.click_hwnd(v));
            ASSERT_TRUE(d.wait_ui([&] { return GetFocus() == v || IsChild(v, GetFocus()); }));
            ASSERT_TRUE(Idle(d)) << Pane(d, 2);
            d.key("F10");
            ASSERT_TRUE(AnalysisEnded(d)) << Log(d);
            HWND reports = OpenReports(d);
            ASSERT_TRUE(reports) << Log(d);
            ASSERT_TRUE(Choose(d, reports, kSource, "SWP")) << Text(d, reports, kSource);
            ASSERT_TRUE(Choose(d, reports, kDomain, "Sweep"));
            ASSERT_TRUE(ShowGraph(d, reports, "S21", "dB")) << Log(d);
            ASSERT_TRUE(ShowGraph(d, reports, "NF", "dB", 2)) << Log(d);
            const Points gain = TracePoints(d, "S21 dB"), nf = TracePoints(d, "NF dB");
            ASSERT_EQ(gain.y.size(), 5u);
            ASSERT_EQ(nf.y.size(), 5u) << d.query<std::string>([&] {
                std::string names;
                for (const GraphReport* r : GraphReports())
                    for (int i = 0; i < r->traceCount; ++i) names += std::string(r->traces[i]->name) + "|";
                return names;
            });
            for (size_t i = 0; i < gain.y.size(); ++i) {
                SCOPED_TRACE(gain.x[i]);
                EXPECT_NEAR(gain.x[i], 0.9e9 + 0.05e9 * double(i), 1);
                EXPECT_NEAR(gain.y[i], Expected(gain.x[i]).gain_db, 1e-6);
                EXPECT_NEAR(nf.y[i], 10 * std::log10(Expected(nf.x[i]).f), 1e-6);
            }
            // The single-frequency source's budget, stage by stage, as a data table.
            ASSERT_TRUE(Choose(d, reports, kSource, "CW")) << Text(d, reports, kSource);
            ASSERT_TRUE(Choose(d, reports, kDomain, "Budget")) << Text(d, reports, kDomain);
            ASSERT_TRUE(d.click_dlg_item(reports, kOutput));
            ASSERT_TRUE(d.wait_ui([] { return QApplication::activePopupWidget() != nullptr; }));
            d.key("End");
            d.key("Return");
            ASSERT_TRUE(d.wait_ui([&] { return GetDlgItemTextString(reports, kOutput) == "Data Table"; }));
            for (const char* response : {"NF cum", "S21 cum"})
                ASSERT_TRUE(ScrollTo(d, reports, kResponse, response) && ClickItem(d, reports, kResponse, response) &&
                            ClickItem(d, reports, kFunction, "dB") && d.click_dlg_item(reports, kAdd));
            ASSERT_TRUE(d.click_dlg_item(reports, kDisplay));
            ASSERT_TRUE(
                d.wait_ui([] { return TableGrid() && SendMessage(TableGrid(), GRM_ROWCOUNT, 0, 0) == 4; }, 20000))
                << Log(d);
            // Each stage's cumulative noise figure and gain, as the table shows them.
            const auto budgetShown = [&] {
                HWND grid = d.query<HWND>([] { return TableGrid(); });
                const std::vector<Stage> budget = Budget(1e9);
                for (int row = 0; row < 4; ++row) {
                    const std::string name = d.query<std::string>([&] { return Stripped(GridCell(grid, row, 0)); });
                    SCOPED_TRACE(name);
                    EXPECT_EQ(name, budget[size_t(row)].element);
                    for (int column : {1, 2}) {
                        const std::string cell =
                            d.query<std::string>([&] { return Stripped(GridCell(grid, row, column)); });
                        const double want = column == 1 ? budget[size_t(row)].nf_db : budget[size_t(row)].s21_db;
                        EXPECT_NEAR(std::strtod(cell.c_str(), nullptr), want, Shown(cell)) << cell;
                    }
                }
            };
            budgetShown();
            ASSERT_TRUE(CloseReports(d, reports));

            // The gain's graph printed from its menu: a PDF file of the graph.
            const std::string pdfs = d.query<std::string>([] { return plat::PrintFolder(); });
            const auto pdfCount = [&] {
                int n = 0;
                std::error_code ec;
                for (const auto& e : fs::directory_iterator(pdfs, ec)) n += e.path().extension() == ".pdf";
                return n;
            };
            const int before = pdfCount();
            HWND graph = d.query<HWND>([&] {
                for (const GraphReport* r : GraphReports())
                    for (int i = 0; i < r->traceCount; ++i)
                        if (std::string(r->traces[i]->name) == "S21 dB" && r->traceCount == 1) return r->frame;
                return HWND{};
            });
            ASSERT_TRUE(graph);
            ASSERT_TRUE(d.click_hwnd(graph));
            const POINT middle = ClientOnScreen(d, graph, 300, 200);
            d.click(middle.x, middle.y, 3);
            ASSERT_TRUE(ClickPopupItem(d, "Print"));
            // Where the user is asked for the file's name, it goes beside the project.
            const std::string printed = folder + "/rxfe_gain.pdf";
            // Whichever comes first, on a loaded machine too: the question, or the file itself.
            bool named = false;
            EXPECT_TRUE(d.wait_ui(
                [&] {
                    named = QApplication::activeModalWidget() != nullptr;
                    return named || pdfCount() > before || fs::exists(printed);
                },
                20000));
            if (named) {
                // The name is typed once the question has the keys.
                EXPECT_TRUE(d.wait_keys(d.query<std::string>([] {
                    QWidget* box = QApplication::activeModalWidget();
                    return box ? box->windowTitle().toStdString() : std::string("?");
                })));
                d.type(printed);
                d.key("Return");
            }
            EXPECT_TRUE(d.wait_ui([&] { return pdfCount() > before || fs::exists(printed); }, 20000));
            // The schematic, which the rules check marked (its sources are connected to nothing),
            // brought forward from the Window menu; the project closed with it unsaved, every
            // question answered Yes, and opened again: it brings its windows back, the schematic's
            // among them.
            const HMENU bar = d.query<HMENU>([&] { return GetMenu(Main()); });
            const HMENU windows = SubMenu(d, bar, "&Window");
            ASSERT_TRUE(windows);
            ASSERT_TRUE(d.click_menu_item(Main(), bar, "&Window"));
            const std::string entry = d.query<std::string>([&] {
                for (int i = 0; i < GetMenuItemCount(windows); ++i) {
                    char text[512] = "";
                    GetMenuString(windows, UINT(i), text, sizeof text, MF_BYPOSITION);
                    if (std::string(text).find("rxfe.sch") != std::string::npos) return std::string(text);
                }
                return std::string();
            });
            ASSERT_FALSE(entry.empty());
            ASSERT_TRUE(d.click_menu_item(Main(), windows, entry));
            ASSERT_TRUE(d.wait_ui([&] { return GetFocus() == v || IsChild(v, GetFocus()); }));
            ASSERT_EQ(ReadAll(schematic).find("(ERC)"), std::string::npos);
            ASSERT_TRUE(ClickMenu(d, "&File", "Close &Project"));
            std::vector<std::string> asked;
            for (int k = 0; k < 20 && !d.wait_ui([&] { return !FindView(); }, 1000); ++k) {
                const std::string text = d.query<std::string>([] {
                    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                    return box ? box->text().toStdString() : std::string();
                });
                // The front end asks whether to keep the reports: they are kept.
                if (HWND closing = d.query<HWND>([] { return FindWindow(nullptr, "Closing Marrowel ..."); })) {
                    asked.push_back("Closing Marrowel ...");
                    ASSERT_TRUE(d.wait_placed("Closing Marrowel ..."));
                    ASSERT_TRUE(d.click_dlg_item(closing, IDOK));
                    ASSERT_TRUE(d.wait_no_window("Closing Marrowel ..."));
                    continue;
                }
                if (text.empty()) continue;
                asked.push_back(text);
                ASSERT_TRUE(ClickBoxButton(d, text, QMessageBox::Yes)) << text;
            }
            ASSERT_FALSE(d.query<bool>([&] { return FindView() != nullptr; }));
            EXPECT_TRUE(std::any_of(asked.begin(), asked.end(), [](const std::string& q) {
                return q.find("rxfe.sch") != std::string::npos;
            })) << ::testing::PrintToString(asked);
            EXPECT_NE(ReadAll(schematic).find("(ERC)"), std::string::npos) << "saved on Yes";
            ASSERT_TRUE(ClickMenu(d, "&File", "Open &Project"));
            ASSERT_TRUE(d.wait_window("Open"));
            ASSERT_TRUE(d.wait_ui([] {
                QWidget* w = QApplication::activeModalWidget();
                return w && w->isActiveWindow();
            }));
            d.type(folder + "/rxfe.ssp");
            d.key("Return");
            ASSERT_TRUE(d.wait_ui([&] { return Editor() != nullptr; }, 30000));
            EXPECT_EQ(d.query<std::string>([&] { return NetlistNow(); }), netlist);
            EXPECT_TRUE(d.wait_ui([&] { return FindView() != nullptr; }, 5000)) << "the schematic's window";
            // The reports kept come back from the Reports menu with the same values.
            ASSERT_TRUE(d.wait_ui([&] { return GraphReports().empty(); }));
            ASSERT_TRUE(ClickMenu(d, "&Reports", "&Display Reports"));
            // The budget is worked out from the analysed system, which the results kept do not
            // hold: the user is asked to analyse first, and the reports follow the run.
            ASSERT_TRUE(
                ClickBoxButton(d, "An analysis must be performed before results can be loaded.", QMessageBox::Yes))
                << Log(d);
            ASSERT_TRUE(d.wait_ui([&] { return GraphReports().size() == 2; }, 30000)) << Log(d);
            ASSERT_TRUE(
                d.wait_ui([] { return TableGrid() && SendMessage(TableGrid(), GRM_ROWCOUNT, 0, 0) == 4; }, 20000))
                << Log(d);
            budgetShown();
            const Points again = TracePoints(d, "S21 dB");
            ASSERT_EQ(again.y.size(), gain.y.size());
            for (size_t i = 0; i < gain.y.size(); ++i) EXPECT_NEAR(again.y[i], gain.y[i], 1e-9) << i;
        },
        240000);
}

}  // namespace
