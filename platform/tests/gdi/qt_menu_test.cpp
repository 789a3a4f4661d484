// Menus shown by the Qt backend: the menu bar of a window from its HMENU, states set by
// WM_INITMENUPOPUP as a popup opens, WM_COMMAND from a chosen item, shortcut menus.
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include "plat/menu.h"
#include "qt_test_util.h"

using namespace plat;
using namespace qt_test;

namespace {

// Builds HMENUs with the Win32-style calls, attaches them to a recording window or tracks them,
// and compares the QMenuBar or QMenu that results. Messages to the window land in Log(), which
// Take filters without emptying, so a test clears the log before a step whose messages it counts.
// Hook() lets a test act on WM_INITMENUPOPUP before the default handling. Posted commands reach
// the log only once PumpMessages has run.
enum : UINT { kOpen = 101, kGrid = 102, kExit = 103, kAbout = 104, kCut = 201, kPaste = 202 };

class QtMenu : public ::testing::Test {
protected:
    static void SetUpTestSuite() { StartGui(); }
    void SetUp() override {
        w = CreateWindowEx(0, kRecClass, "Menus", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 60, 300, 200, nullptr, nullptr,
                           nullptr, nullptr);
        ASSERT_TRUE(w);
        PumpMessages();
        Log().clear();
    }
    // Hook() is a static shared by the tests, so it is emptied before DestroyWindow: a function
    // left there would run for the messages of the destruction and in the next test.
    void TearDown() override {
        Hook() = nullptr;
        DestroyWindow(w);
        PumpMessages();
    }
    // Writes a separator as "-", so that one list comparison covers the order, the number and the
    // kind of the entries.
    static QStringList Texts(const QList<QAction*>& actions) {
        QStringList out;
        for (QAction* a : actions) out << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return out;
    }
    // Matches the whole text, ampersand and tabbed shortcut included, and returns the first hit or
    // nullptr.
    static QAction* Find(const QList<QAction*>& actions, const char* text) {
        for (QAction* a : actions)
            if (a->text() == QLatin1String(text)) return a;
        return nullptr;
    }
    HWND w = nullptr;
};

TEST_F(QtMenu, BarFromHmenuWithStatesFromInitMenuPopupAndCommandsPosted) {
    HMENU bar = CreateMenu();
    HMENU file = CreatePopupMenu();
    AppendMenu(file, MF_STRING, kOpen, "&Open...\tCtrl+O");
    AppendMenu(file, MF_SEPARATOR, 0, nullptr);
    AppendMenu(file, MF_STRING, kGrid, "&Grid");
    AppendMenu(file, MF_STRING, kExit, "E&xit");
    AppendMenu(bar, MF_POPUP, UINT_PTR(file), "&File");
    AppendMenu(bar, MF_STRING | MF_GRAYED, kAbout, "&About");
    // Taken before SetMenu, so that the checks below can tell whether the bar cost the window its
    // place or its client area.
    const RECT before = w->rect;
    RECT client;
    GetClientRect(w, &client);
    ASSERT_TRUE(SetMenu(w, bar));

    QWidget* top = Widget(w)->window();
    auto* qbar = top->findChild<QMenuBar*>();
    ASSERT_TRUE(qbar);
    EXPECT_EQ(Texts(qbar->actions()), (QStringList{"&File", "&About"}));
    EXPECT_FALSE(Find(qbar->actions(), "&About")->isEnabled());
    // The window keeps its place and its client area; the bar sits at the top, above the
    // client area, where the core maps client coordinates.
    EXPECT_EQ(top->geometry().topLeft(), QPoint(before.left, before.top));
    RECT rc;
    GetClientRect(w, &rc);
    EXPECT_EQ(rc.right, client.right);
    EXPECT_EQ(rc.bottom, client.bottom);
    POINT origin{0, 0};
    ClientToScreen(w, &origin);
    EXPECT_EQ(Widget(w)->mapToGlobal(QPoint(0, 0)), QPoint(origin.x, origin.y));
    // The bar pushes the client area down: with the window's top at 60 and a bar 20 high, client y
    // 0 lies at screen y 80.
    EXPECT_EQ(origin.y, before.top + qbar->height());

    // Opening the popup asks the window first; its answer is what shows.
    Hook() = [&](HWND, UINT m, WPARAM wp, LPARAM) {
        // wParam carries the HMENU about to open. The states are set on that handle, not on the Qt
        // actions, so the checks below hold only if the popup reads the handle after this message.
        if (m == WM_INITMENUPOPUP) {
            CheckMenuItem(reinterpret_cast<HMENU>(wp), kGrid, MF_CHECKED);
            EnableMenuItem(reinterpret_cast<HMENU>(wp), kExit, MF_GRAYED);
        }
        // False lets the message go on to DefWindowProc; RecordingProc has logged it already.
        return false;
    };
    QMenu* fileMenu = Find(qbar->actions(), "&File")->menu();
    ASSERT_TRUE(fileMenu);
    // popup() returns while the menu is still open, unlike exec(), so the test can look at the
    // entries. No messages are pumped before the log is read: WM_INITMENUPOPUP has to arrive
    // during this call.
    fileMenu->popup(QPoint(0, 0));
    const auto init = Take(WM_INITMENUPOPUP);
    ASSERT_EQ(init.size(), 1u);
    EXPECT_EQ(init[0].wp, WPARAM(file));
    EXPECT_EQ(LOWORD(std::uintptr_t(init[0].lp)), 0);  // position in the bar
    EXPECT_EQ(HIWORD(std::uintptr_t(init[0].lp)), 0);  // not the window menu
    const QList<QAction*> items = fileMenu->actions();
    EXPECT_EQ(Texts(items), (QStringList{"&Open...\tCtrl+O", "-", "&Grid", "E&xit"}));
    EXPECT_TRUE(Find(items, "&Grid")->isChecked());
    EXPECT_FALSE(Find(items, "&Open...\tCtrl+O")->isChecked());
    EXPECT_FALSE(Find(items, "E&xit")->isEnabled());

    // Choosing an item posts WM_COMMAND: it comes through the loop.
    Log().clear();
    Find(items, "&Open...\tCtrl+O")->trigger();
    fileMenu->hide();
    // Still empty before the loop runs, which tells a posted command from a sent one.
    EXPECT_TRUE(Take(WM_COMMAND).empty());
    PumpMessages();
    const auto cmd = Take(WM_COMMAND);
    ASSERT_EQ(cmd.size(), 1u);
    // The whole wParam is compared, so its high word must be 0, as it is for a command from a
    // menu.
    EXPECT_EQ(cmd[0].wp, WPARAM(kOpen));
    EXPECT_EQ(cmd[0].lp, 0);

    // A new bar replaces the old one; removing the menu hides the bar.
    HMENU bar2 = CreateMenu();
    AppendMenu(bar2, MF_STRING, kAbout, "&Help");
    SetMenu(w, bar2);
    EXPECT_EQ(Texts(top->findChild<QMenuBar*>()->actions()), (QStringList{"&Help"}));
    SetMenu(w, nullptr);
    // The bar is still found as a child of the window: it is hidden, not deleted, and the client
    // origin goes back to the window's top.
    EXPECT_TRUE(top->findChild<QMenuBar*>()->isHidden());
    origin = POINT{0, 0};
    ClientToScreen(w, &origin);
    EXPECT_EQ(Widget(w)->mapToGlobal(QPoint(0, 0)), QPoint(origin.x, origin.y));
    EXPECT_EQ(origin.y, before.top);
    // Neither bar is attached any more: the first was replaced, the second taken off by SetMenu(w,
    // nullptr).
    DestroyMenu(bar);
    DestroyMenu(bar2);
}

// DrawMenuBar after a change of states alone shows the new states on the entries it made
// before; a change of items makes the entries again.
TEST_F(QtMenu, RedrawnBarShowsNewStatesAndNewItems) {
    HMENU bar = CreateMenu();
    HMENU file = CreatePopupMenu();
    AppendMenu(file, MF_STRING, kOpen, "&Open");
    AppendMenu(bar, MF_POPUP, UINT_PTR(file), "&File");
    AppendMenu(bar, MF_SEPARATOR, 0, nullptr);
    AppendMenu(bar, MF_STRING, kGrid, "&Grid");
    AppendMenu(bar, MF_STRING, kAbout, "&About");
    ASSERT_TRUE(SetMenu(w, bar));
    auto* qbar = Widget(w)->window()->findChild<QMenuBar*>();
    ASSERT_TRUE(qbar);
    // Keeps the action pointers. Comparing them after DrawMenuBar shows that the same objects were
    // updated, which equal texts would not prove.
    const QList<QAction*> made = qbar->actions();
    ASSERT_EQ(Texts(made), (QStringList{"&File", "-", "&Grid", "&About"}));

    // The File popup is addressed by its position, 0, as it was appended with a handle in place of
    // a command id; the other entries go by id.
    EnableMenuItem(bar, 0, MF_BYPOSITION | MF_GRAYED);
    EnableMenuItem(bar, kAbout, MF_BYCOMMAND | MF_GRAYED);
    CheckMenuItem(bar, kGrid, MF_BYCOMMAND | MF_CHECKED);
    ASSERT_TRUE(DrawMenuBar(w));
    EXPECT_EQ(qbar->actions(), made);
    EXPECT_FALSE(Find(qbar->actions(), "&File")->isEnabled());
    EXPECT_FALSE(Find(qbar->actions(), "&About")->isEnabled());
    EXPECT_TRUE(Find(qbar->actions(), "&Grid")->isChecked());

    EnableMenuItem(bar, 0, MF_BYPOSITION | MF_ENABLED);
    EnableMenuItem(bar, kAbout, MF_BYCOMMAND | MF_ENABLED);
    CheckMenuItem(bar, kGrid, MF_BYCOMMAND | MF_UNCHECKED);
    DrawMenuBar(w);
    EXPECT_TRUE(Find(qbar->actions(), "&File")->isEnabled());
    EXPECT_TRUE(Find(qbar->actions(), "&About")->isEnabled());
    EXPECT_FALSE(Find(qbar->actions(), "&Grid")->isChecked());
    // Unchecking has to clear checkable as well, not just the mark.
    EXPECT_FALSE(Find(qbar->actions(), "&Grid")->isCheckable());

    // The id stays kAbout and only the text changes, so a comparison by id alone would miss this.
    // The pointers in made are not used from here on, as the entries are made anew.
    ModifyMenu(bar, kAbout, MF_BYCOMMAND | MF_STRING, kAbout, "&Help");
    AppendMenu(bar, MF_STRING, kExit, "E&xit");
    DrawMenuBar(w);
    EXPECT_EQ(Texts(qbar->actions()), (QStringList{"&File", "-", "&Grid", "&Help", "E&xit"}));
    DestroyMenu(bar);
}

// A submenu's state carries its item count in the high byte; from eight items on that byte
// has the separator's bit, and the popup must still show as its title.
TEST_F(QtMenu, PopupsOfEightItemsOrMoreKeepTheirTitles) {
    HMENU bar = CreateMenu();
    HMENU file = CreatePopupMenu();
    HMENU recent = CreatePopupMenu();
    // Eight items give a count byte of 8, and 8 << 8 is 0x0800, the value of MF_SEPARATOR.
    for (UINT k = 0; k < 8; ++k) AppendMenu(recent, MF_STRING, 300 + k, ("&" + std::to_string(k + 1)).c_str());
    AppendMenu(file, MF_POPUP, UINT_PTR(recent), "&Recent");
    // With the Recent popup this makes ten items, 0x0A00, which also contains 0x0800. The bar's
    // entry and the popup's entry are thus both put to the test.
    for (UINT k = 0; k < 9; ++k) AppendMenu(file, MF_STRING, 400 + k, ("Item " + std::to_string(k)).c_str());
    AppendMenu(bar, MF_POPUP, UINT_PTR(file), "&File");
    AppendMenu(bar, MF_STRING, kAbout, "&About");
    ASSERT_TRUE(SetMenu(w, bar));
    auto* qbar = Widget(w)->window()->findChild<QMenuBar*>();
    ASSERT_TRUE(qbar);
    // An entry taken for a separator would come out as "-" here.
    EXPECT_EQ(Texts(qbar->actions()), (QStringList{"&File", "&About"}));
    QMenu* fileMenu = qbar->actions().value(0)->menu();
    ASSERT_TRUE(fileMenu);
    fileMenu->popup(QPoint(0, 0));
    ASSERT_FALSE(fileMenu->actions().isEmpty());
    EXPECT_EQ(fileMenu->actions()[0]->text(), "&Recent");
    EXPECT_TRUE(fileMenu->actions()[0]->menu());
    fileMenu->hide();
}

TEST_F(QtMenu, TrackPopupMenuAnswersOrPostsTheChoice) {
    HMENU pop = CreatePopupMenu();
    AppendMenu(pop, MF_STRING, kCut, "Cu&t");
    AppendMenu(pop, MF_STRING, kPaste, "&Paste");
    // A null pick closes the menu without a choice. With TPM_RETURNCMD the answer is the chosen
    // id, 202 for Paste, or 0, and nothing is posted; without it the answer is 1 and the command
    // is posted. TPM_NONOTIFY suppresses both messages but still answers 1.
    struct {
        UINT flags;
        const char* pick;
        BOOL answer;
        int posted;
        int inits;
    } cases[] = {
        {TPM_RETURNCMD, "&Paste", BOOL(kPaste), 0, 1},
        {TPM_RETURNCMD, nullptr, 0, 0, 1},  // dismissed
        {TPM_RIGHTBUTTON, "Cu&t", 1, 1, 1},
        {TPM_NONOTIFY, "Cu&t", 1, 0, 0},
    };
    for (const auto& c : cases) {
        Log().clear();
        // TrackPopupMenu does not return until the menu is done with, so the choice is queued
        // beforehand and the timer fires inside the call, once events are processed there.
        QTimer::singleShot(0, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu) return;
            if (c.pick)
                if (QAction* a = Find(menu->actions(), c.pick)) a->trigger();
            // trigger() does not close a menu by itself, and the dismissed case has nothing else
            // to end the tracking.
            menu->close();
        });
        EXPECT_EQ(TrackPopupMenu(pop, c.flags, 100, 100, 0, w, nullptr), c.answer) << c.flags;
        // Read before PumpMessages, so the notice must have come during the call.
        EXPECT_EQ(int(Take(WM_INITMENUPOPUP).size()), c.inits) << c.flags;
        PumpMessages();
        const auto cmd = Take(WM_COMMAND);
        ASSERT_EQ(int(cmd.size()), c.posted) << c.flags;
        // The one row that posts a command picks Cut.
        if (c.posted) { EXPECT_EQ(cmd[0].wp, WPARAM(kCut)); }
    }
    DestroyMenu(pop);
}

}  // namespace
