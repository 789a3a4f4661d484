// The graph style dialogs of Settings › Graphs on a real display, each changing the open graph
// through its own controls: Colors, Fonts, Line Style, and Data Symbols, from the menu and from
// Ctrl+Alt+T.
#include <QAbstractItemView>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QLineEdit>
#include <QPushButton>

#include "frontend_x_fixture.h"

using namespace plat;
using namespace fetest;

namespace {

class GraphStylesOnScreen : public ShellOnScreen {
protected:
    // Settings › Graphs › item: its dialog once it is on the screen.
    HWND FromMenu(xdrv::Driver& d, const std::string& item, const std::string& title) {
        if (!ClickMenuPath(d, {"&Settings", "&Graphs", item})) return nullptr;
        return Up(d, title);
    }
    HWND Up(xdrv::Driver& d, const std::string& title) {
        if (!d.wait_window(title) || !d.wait_placed(title)) return nullptr;
        return d.query<HWND>([&] { return TopWindow(title); });
    }
    // A number typed over an edit of a dialog.
    bool TypeInto(xdrv::Driver& d, HWND dlg, int id, const std::string& text) {
        if (!d.click_dlg_item(dlg, id) || !d.wait_ui([&] { return GetFocus() == GetDlgItem(dlg, id); })) return false;
        d.key("ctrl+a");
        d.type(text);
        return d.wait_ui([&] { return GetDlgItemTextString(dlg, id) == text; });
    }
    // A row of a list control of a dialog clicked where it shows.
    bool ClickRow(xdrv::Driver& d, HWND dlg, int id, int row) {
        QPoint at;
        const bool found = d.wait_ui([&] {
            auto* w = static_cast<WinWidget*>(GetDlgItem(dlg, id)->backend);
            auto* v = w ? qobject_cast<QAbstractItemView*>(w->control) : nullptr;
            if (!v || !v->model() || v->model()->rowCount() <= row) return false;
            const QRect r = v->visualRect(v->model()->index(row, 0));
            if (r.isEmpty()) return false;
            at = v->viewport()->mapToGlobal(r.center());
            return true;
        });
        if (found) d.click(at.x(), at.y());
        return found;
    }
    GraphReport* Graph() const { return GraphReports()[0]; }
    bool Closed(xdrv::Driver& d, HWND dlg, const std::string& title) {
        return d.click_dlg_item(dlg, IDCANCEL) && d.wait_no_window(title);
    }
};

TEST_F(GraphStylesOnScreen, ColorsGiveTheGraphTheColourTyped) {
    Run([&](xdrv::Driver& d) {
        ASSERT_NO_FATAL_FAILURE(ChainReport(d));
        HWND dlg = FromMenu(d, "&Colors ...", "Graph Colors");
        ASSERT_NE(dlg, nullptr) << Boxes();
        // The background's line of the item list, the first.
        const POINT item = d.query<POINT>([&] {
            HWND list = GetDlgItem(dlg, 1583);
            RECT r{};
            GetClientRect(list, &r);
            const int h = int(SendMessage(list, LB_GETITEMHEIGHT, 0, 0));
            POINT p{r.right * 2 / 3, h / 2};
            ClientToScreen(list, &p);
            return p;
        });
        d.click(item.x, item.y);
        ASSERT_TRUE(d.wait_ui([&] { return SendDlgItemMessage(dlg, 1583, LB_GETCURSEL, 0, 0) == 0; }));
        ASSERT_TRUE(TypeInto(d, dlg, 706, "10"));
        ASSERT_TRUE(TypeInto(d, dlg, 707, "120"));
        ASSERT_TRUE(TypeInto(d, dlg, 708, "200"));
        ASSERT_TRUE(d.click_dlg_item(dlg, 1135));  // Accept
        ASSERT_TRUE(d.click_dlg_item(dlg, 1136));  // Update All
        EXPECT_TRUE(d.wait_ui([&] { return Graph()->items[kItemBackground].colour == RGB(10, 120, 200); }));
        ASSERT_TRUE(Closed(d, dlg, "Graph Colors"));
    });
}

TEST_F(GraphStylesOnScreen, FontsGiveTheGraphTheFontChosen) {
    Run([&](xdrv::Driver& d) {
        ASSERT_NO_FATAL_FAILURE(ChainReport(d));
        const LONG before = d.query<LONG>([&] { return Graph()->items[kItemTitles].font.lfHeight; });
        HWND dlg = FromMenu(d, "F&onts ...", "Graph Font");
        ASSERT_NE(dlg, nullptr) << Boxes();
        ASSERT_TRUE(ClickRow(d, dlg, 1693, 0));  // the title
        ASSERT_TRUE(d.click_dlg_item(dlg, 1002));
        // The font chooser: a size of 30 typed into its size field, then OK.
        QPoint size, ok;
        ASSERT_TRUE(d.wait_ui([&] {
            auto* f = qobject_cast<QFontDialog*>(QApplication::activeModalWidget());
            if (!f || !f->isVisible()) return false;
            for (QLineEdit* e : f->findChildren<QLineEdit*>())
                if (e->isVisible() && e->text().toInt() > 0) size = e->mapToGlobal(e->rect().center());
            auto* box = f->findChild<QDialogButtonBox*>();
            QPushButton* b = box ? box->button(QDialogButtonBox::Ok) : nullptr;
            if (b) ok = b->mapToGlobal(b->rect().center());
            return b && !size.isNull();
        }));
        d.click(size.x(), size.y());
        d.key("ctrl+a");
        d.type("30");
        d.click(ok.x(), ok.y());
        ASSERT_TRUE(d.wait_ui([] { return qobject_cast<QFontDialog*>(QApplication::activeModalWidget()) == nullptr; }));
        ASSERT_TRUE(d.click_dlg_item(dlg, 1003));  // Update All
        EXPECT_TRUE(d.wait_ui([&] { return Graph()->items[kItemTitles].font.lfHeight != before; }));
        ASSERT_TRUE(Closed(d, dlg, "Graph Font"));
    });
}

TEST_F(GraphStylesOnScreen, LineStyleGivesTheTracesThePenChosen) {
    Run([&](xdrv::Driver& d) {
        ASSERT_NO_FATAL_FAILURE(ChainReport(d));
        HWND dlg = FromMenu(d, "&Line Style ...", "Graph Line Style");
        ASSERT_NE(dlg, nullptr) << Boxes();
        ASSERT_TRUE(d.click_dlg_item(dlg, 420));   // a dashed pen for all traces
        ASSERT_TRUE(d.click_dlg_item(dlg, 1003));  // Update All
        EXPECT_TRUE(d.wait_ui([&] { return Graph()->traces[0]->style.lineStyle == 1; }));
        ASSERT_TRUE(Closed(d, dlg, "Graph Line Style"));
    });
}

// Data Symbols from the menu, and again from Ctrl+Alt+T in the graph, where an interval typed and
// Update All put symbols on the graph.
TEST_F(GraphStylesOnScreen, DataSymbolsFromTheMenuAndFromCtrlAltT) {
    Run([&](xdrv::Driver& d) {
        ASSERT_NO_FATAL_FAILURE(ChainReport(d));
        const std::string title = "Data Trace Symbol Setup";
        HWND dlg = FromMenu(d, "Data &Symbols ...", title);
        ASSERT_NE(dlg, nullptr) << Boxes();
        ASSERT_TRUE(Closed(d, dlg, title));
        ASSERT_TRUE(d.click_hwnd(d.query<HWND>([&] { return Graph()->graphicChild; })));
        d.key("ctrl+alt+t");
        dlg = Up(d, title);
        ASSERT_NE(dlg, nullptr) << Boxes();
        if (!d.query<bool>([&] { return IsDlgButtonChecked(dlg, 1355) == BST_CHECKED; })) {
            ASSERT_TRUE(d.click_dlg_item(dlg, 1355));
        }
        ASSERT_TRUE(TypeInto(d, dlg, 1346, "3"));
        ASSERT_TRUE(d.click_dlg_item(dlg, IDOK));  // Update All
        EXPECT_TRUE(d.wait_ui([&] { return Graph()->symbols == 1 && Graph()->symbolInterval == 3; }));
        EXPECT_TRUE(d.wait_no_window(title));
    });
}

}  // namespace
