// Modify Report on a real display: a graph modified into a data table and back, each time one
// window of the kind asked for, saved under its kind and brought back by F7; a zoomed or tagged
// graph modified keeps its zoom or its tags; a graph saved with its data marker and tags gets them
// back from the report file.
#include <QApplication>
#include <cctype>
#include <cmath>

#include "frontend_x_fixture.h"

using namespace plat;
using namespace fetest;

namespace {

class ModifyOnScreen : public ShellOnScreen {
protected:
    static constexpr const char* kModify = "Modify System Analysis Report";
    // Reports › Modify Reports with a report window active: the report dialog holding its report.
    HWND ModifyActive(xdrv::Driver& d) {
        if (!ClickMenu(d, "&Reports", "&Modify Reports") || !d.wait_window(kModify) || !d.wait_placed(kModify))
            return nullptr;
        return d.query<HWND>([] { return TopWindow(kModify); });
    }
    // The output type taken from its list opened with a click: "Home" the first, "End" the last.
    bool PickOutput(xdrv::Driver& d, HWND dlg, const char* key, const std::string& type) {
        if (!d.click_dlg_item(dlg, kOutput) || !d.wait_ui([] { return QApplication::activePopupWidget() != nullptr; }))
            return false;
        d.key(key);
        d.key("Return");
        return d.wait_ui([&] { return GetDlgItemTextString(dlg, kOutput) == type; });
    }
    // Display pressed: the dialog closes once the modified report is shown.
    bool Display(xdrv::Driver& d, HWND dlg) {
        return d.click_dlg_item(dlg, kDisplay) && d.wait_no_window(kModify, 20000);
    }
    bool Shown(xdrv::Driver& d, size_t graphs, size_t tables) {
        return d.wait_ui([&] { return GraphReports().size() == graphs && TableFrames().size() == tables; }, 20000);
    }
    // Reports › Save Reports, then the lines of the Load Saved Reports dialog, which is cancelled.
    std::vector<std::string> SavedList(xdrv::Driver& d) {
        std::vector<std::string> lines;
        if (!ClickMenu(d, "&Reports", "&Save Reports") ||
            !d.wait_ui([&] { return std::filesystem::exists(Work("chain.xrdio")); }, 10000) ||
            !ClickMenu(d, "&Reports", "Display Selected &Reports") || !d.wait_window("Load Saved Reports") ||
            !d.wait_placed("Load Saved Reports"))
            return lines;
        HWND load = d.query<HWND>([] { return TopWindow("Load Saved Reports"); });
        lines = d.query<std::vector<std::string>>([&] {
            std::vector<std::string> out;
            for (int i = 0; i < int(SendDlgItemMessage(load, 100, LB_GETCOUNT, 0, 0)); ++i) {
                char text[256] = "";
                SendDlgItemMessage(load, 100, LB_GETTEXT, WPARAM(i), LPARAM(text));
                out.emplace_back(text);
            }
            return out;
        });
        if (!d.click_dlg_item(load, IDCANCEL) || !d.wait_no_window("Load Saved Reports")) lines.clear();
        return lines;
    }
    // Reports › Close Reports, then F7 in the circuit's editor: the saved reports come back.
    bool CloseThenF7(xdrv::Driver& d) {
        if (!ClickMenu(d, "&Reports", "&Close Reports") || !Shown(d, 0, 0)) return false;
        HWND editor = d.query<HWND>([&] { return Editor(); });
        if (!d.click_hwnd(editor) || !d.wait_ui([&] { return GetFocus() == editor; })) return false;
        d.key("F7");
        return true;
    }
    // The data marker from the graph's context menu, and a tag where a click in the middle puts it.
    void TagWithTheDataMarker(xdrv::Driver& d) {
        HWND view = d.query<HWND>([&] { return GraphReports()[0]->graphicChild; });
        const POINT at = CentreOf(d, view);
        d.click(at.x, at.y, 3);
        ASSERT_TRUE(ClickPopupItem(d, "Data Marker"));
        ASSERT_TRUE(d.wait_ui([&] { return GraphReports()[0]->markerMode == 1; }));
        d.click(at.x, at.y);
        ASSERT_TRUE(d.wait_ui([&] { return GraphReports()[0]->tagHead != nullptr; })) << Boxes();
    }
    static bool Kinds(const std::vector<std::string>& lines, const char* kind) {
        return lines.size() == 1 && lines[0].find(kind) != std::string::npos;
    }
    // The table's first column of values as its cells show them.
    std::vector<std::string> TableColumn(xdrv::Driver& d) {
        return d.query<std::vector<std::string>>([&] {
            std::vector<std::string> out;
            HWND grid = GridOf(TableFrames()[0]);
            for (int row = 0; row < SendMessage(grid, GRM_ROWCOUNT, 0, 0); ++row) out.push_back(Cell(grid, row, 1));
            return out;
        });
    }
    // A cell's value against a number, to the last digit the cell shows.
    static bool ShowsValue(const std::string& cell, double value) {
        const size_t dot = cell.find('.');
        size_t digits = 0;
        while (dot != std::string::npos && dot + 1 + digits < cell.size() && std::isdigit(cell[dot + 1 + digits]))
            ++digits;
        const size_t e = cell.find_first_of("eE");
        const int exponent = e == std::string::npos ? 0 : std::atoi(cell.c_str() + e + 1);
        return std::fabs(std::atof(cell.c_str()) - value) <= 0.5 * std::pow(10.0, exponent - double(digits)) + 1e-9;
    }
};

TEST_F(ModifyOnScreen, AGraphModifiedIntoATableAndBack) {
    Run([&](xdrv::Driver& d) {
        ASSERT_NO_FATAL_FAILURE(ChainReport(d));
        const std::vector<double> s21 = GraphPoints(d).y;

        // The graph into a table: the graph window goes, a table of the same values comes.
        HWND dlg = ModifyActive(d);
        ASSERT_NE(dlg, nullptr) << Boxes();
        ASSERT_TRUE(PickOutput(d, dlg, "End", "Data Table"));
        ASSERT_TRUE(Display(d, dlg));
        ASSERT_TRUE(Shown(d, 0, 1)) << Boxes();
        const std::vector<std::string> column = TableColumn(d);
        ASSERT_EQ(column.size(), s21.size());
        for (size_t i = 0; i < s21.size(); ++i)
            EXPECT_TRUE(ShowsValue(column[i], s21[i])) << column[i] << " " << s21[i];
        const std::vector<std::string> asTable = SavedList(d);
        EXPECT_TRUE(Kinds(asTable, " [Table] ")) << (asTable.empty() ? "" : asTable[0]);
        ASSERT_TRUE(CloseThenF7(d));
        ASSERT_TRUE(Shown(d, 0, 1)) << Boxes();

        // And back: the table window goes, a graph of the same curve comes.
        d.on_ui([&] { SendMessage(GetParent(TableFrames()[0]), WM_MDIACTIVATE, WPARAM(TableFrames()[0]), 0); });
        dlg = ModifyActive(d);
        ASSERT_NE(dlg, nullptr) << Boxes();
        ASSERT_TRUE(PickOutput(d, dlg, "Home", "Rectangular Plot"));
        ASSERT_TRUE(Display(d, dlg));
        ASSERT_TRUE(Shown(d, 1, 0)) << Boxes();
        EXPECT_EQ(GraphPoints(d).y, s21);
        const std::vector<std::string> asGraph = SavedList(d);
        EXPECT_TRUE(Kinds(asGraph, " [Rect] ")) << (asGraph.empty() ? "" : asGraph[0]);
        ASSERT_TRUE(CloseThenF7(d));
        ASSERT_TRUE(Shown(d, 1, 0)) << Boxes();
        EXPECT_EQ(GraphPoints(d).y, s21);
    });
}

// A tag set with the data marker on the graph stays on it when the graph is modified.
// A graph zoomed by a rubber band and modified is shown again zoomed, on the same bounds.
TEST_F(ModifyOnScreen, AModifiedGraphKeepsItsZoom) {
    Run([&](xdrv::Driver& d) {
        ASSERT_NO_FATAL_FAILURE(ChainReport(d));
        HWND view = d.query<HWND>([&] { return GraphReports()[0]->graphicChild; });
        const RECT box = d.query<RECT>([&] {
            RECT c{};
            GetClientRect(view, &c);
            POINT a{c.left + (c.right - c.left) * 2 / 5, c.top + (c.bottom - c.top) * 2 / 5},
                b{c.left + (c.right - c.left) * 3 / 5, c.top + (c.bottom - c.top) * 3 / 5};
            ClientToScreen(view, &a);
            ClientToScreen(view, &b);
            return RECT{a.x, a.y, b.x, b.y};
        });
        d.click(box.left, box.top, 3);
        ASSERT_TRUE(ClickPopupItem(d, "Zoom In"));
        d.drag(box.left, box.top, box.right, box.bottom);
        ASSERT_TRUE(d.wait_ui([&] { return GraphReports()[0]->zoomed == 1; })) << Boxes();
        auto bounds = [&] {
            return d.query<std::vector<double>>([&] {
                const GraphReport* r = GraphReports()[0];
                return std::vector<double>{r->axes[0]->minimum, r->axes[0]->maximum, r->axes[1]->minimum,
                                           r->axes[1]->maximum};
            });
        };
        const std::vector<double> zoomed = bounds();

        HWND dlg = ModifyActive(d);
        ASSERT_NE(dlg, nullptr) << Boxes();
        ASSERT_TRUE(Display(d, dlg));
        ASSERT_TRUE(Shown(d, 1, 0)) << Boxes();
        EXPECT_TRUE(d.wait_ui([&] { return GraphReports()[0]->zoomed == 1; }));
        EXPECT_EQ(bounds(), zoomed);
    });
}

TEST_F(ModifyOnScreen, AModifiedGraphKeepsItsTags) {
    Run([&](xdrv::Driver& d) {
        ASSERT_NO_FATAL_FAILURE(ChainReport(d));
        auto tags = [&] {
            return d.query<std::vector<std::string>>([&] {
                std::vector<std::string> out;
                for (const TagNode* n = GraphReports()[0]->tagHead; n; n = n->next)
                    out.emplace_back(n->tag && n->tag->text1 ? n->tag->text1 : "");
                return out;
            });
        };
        ASSERT_NO_FATAL_FAILURE(TagWithTheDataMarker(d));
        const std::vector<std::string> before = tags();

        HWND dlg = ModifyActive(d);
        ASSERT_NE(dlg, nullptr) << Boxes();
        ASSERT_TRUE(Display(d, dlg));
        ASSERT_TRUE(Shown(d, 1, 0)) << Boxes();
        EXPECT_EQ(tags(), before);
        EXPECT_TRUE(d.wait_ui([&] {
            const TagNode* n = GraphReports()[0]->tagHead;
            return n && n->tag && n->tag->window && IsWindowVisible(n->tag->window);
        })) << "the tag's box is shown on the modified graph";
    });
}

// A graph saved in data-marker mode with a tag comes back from the report file with its marker on
// the point it was on, its tag, and the tag's box showing the same read-out.
TEST_F(ModifyOnScreen, AGraphBroughtBackHasItsDataMarkerAndTags) {
    Run([&](xdrv::Driver& d) {
        ASSERT_NO_FATAL_FAILURE(ChainReport(d));
        struct Marks {
            int mode, trace, point;
            std::vector<std::string> tags;
            bool operator==(const Marks&) const = default;
        };
        auto marks = [&] {
            return d.query<Marks>([&] {
                const GraphReport* r = GraphReports()[0];
                Marks m{r->markerMode, r->selectedTrace, r->selectedPoint, {}};
                for (const TagNode* n = r->tagHead; n; n = n->next)
                    if (n->tag)
                        m.tags.push_back(std::string(n->tag->text1 ? n->tag->text1 : "") + "|" +
                                         (n->tag->text2 ? n->tag->text2 : ""));
                return m;
            });
        };
        ASSERT_NO_FATAL_FAILURE(TagWithTheDataMarker(d));
        const int tagged = d.query<int>([&] { return GraphReports()[0]->selectedPoint; });
        d.key("Right");
        ASSERT_TRUE(d.wait_ui([&] { return GraphReports()[0]->selectedPoint != tagged; }));
        const Marks before = marks();

        EXPECT_TRUE(Kinds(SavedList(d), " [Rect] "));
        ASSERT_TRUE(CloseThenF7(d));
        ASSERT_TRUE(Shown(d, 1, 0)) << Boxes();
        const Marks after = marks();
        EXPECT_EQ(after.mode, 1);
        EXPECT_EQ(after.point, before.point);
        EXPECT_EQ(after.trace, before.trace);
        EXPECT_EQ(after.tags, before.tags);
        EXPECT_TRUE(d.wait_ui([&] {
            const GraphReport* r = GraphReports()[0];
            return r->markerSegment != GRAPH_NO_SEGMENT && r->tagHead && r->tagHead->tag->window &&
                   IsWindowVisible(r->tagHead->tag->window);
        })) << "the marker is drawn and the tag's box shown";
        // The marker walks on from where it came back.
        d.key("Left");
        EXPECT_TRUE(d.wait_ui([&] { return GraphReports()[0]->selectedPoint == before.point - 1; }));
    });
}

}  // namespace
