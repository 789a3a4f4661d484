// The shell's panes: Program Messages with its command line and history, the Error Log, the
// docking panes on each side, floating and back, their profile across a restart, the
// desktop's tool pane, and the outside utilities.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>
#include <filesystem>

#include "errlog.h"
#include "mainfrm.h"
#include "outpane.h"
#include "panekit.h"
#include "plat/clipboard.h"
#include "plugkit/plugnotify.h"
#include "shellapp_fixture.h"
#include "shellids.h"
#include "utility.h"

using namespace plat;
using namespace shell;
using namespace shelltest;

namespace {

// The project window: what the panes tell it.
std::vector<std::pair<int, std::string>> g_notes;
LRESULT ProjectProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NOTIFY && lp) {
        const auto* n = reinterpret_cast<const PluginNotify*>(lp);
        if (n->sender == SENDER_SHELL_PANES) g_notes.emplace_back(int(n->code), n->text ? n->text : "");
    }
    return DefWindowProc(w, msg, wp, lp);
}

class Panes : public ShellApp {
protected:
    COutputFrame* Pm() const { return Frame()->OutputPane(); }
    void Type(const std::string& text) {
        Pm()->Execute(text);
        PumpMessages();
    }
    HWND MakeProject() {
        WNDCLASS wc;
        wc.lpfnWndProc = ProjectProc;
        wc.lpszClassName = "PanesTestProject";
        RegisterClass(wc);
        HWND w = CreateWindowEx(0, "PanesTestProject", "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
        SetProp(Main(), "Project", w);
        g_notes.clear();
        return w;
    }
    // Closes the frame as the user does and starts the program again on the same home.
    bool Restart() {
        Frame()->SendMessage(WM_CLOSE);
        app->ExitInstance();
        app.reset();
        return Start();
    }
    HWND Side(UINT id) const { return GetDlgItem(Main(), int(id)); }
    bool SavePicture(const char* name) {
        PumpMessages();
        QApplication::processEvents();
        PumpMessages();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->windowTitle().startsWith("Brevinor")) {
                QImage img = w->grab().toImage();
                // Floating frames are windows of their own: drawn in where they stand.
                QPainter p(&img);
                for (QWidget* f : QApplication::topLevelWidgets())
                    if (f != w && f->isVisible() && f->windowTitle() == "Program Messages")
                        p.drawImage(f->geometry().topLeft() - w->geometry().topLeft(), f->grab().toImage());
                p.end();
                return img.save(QString::fromStdString(std::string(BRV_BINARY_DIR) + "/" + name));
            }
        return false;
    }
};

}  // namespace

TEST_F(Panes, LongAndRepeatedMessages) {
    ASSERT_TRUE(Start());
    COutputView* v = Pm()->View();
    v->EraseAll();
    v->AddText(std::string(600, 'a'));
    ASSERT_EQ(v->Lines().size(), 3u);
    EXPECT_EQ(v->Lines()[2].size(), 256u);
    EXPECT_EQ(v->Lines()[1].substr(0, 3), "+_ ");
    EXPECT_EQ(v->Lines()[0].substr(0, 3), "+_ ");
    // Nothing is lost: the continuations carry the rest.
    EXPECT_EQ(v->Lines()[2].size() + v->Lines()[1].size() - 3 + v->Lines()[0].size() - 3, 600u);
    v->EraseAll();
    v->AddText("Reading");
    v->AddText("Reading");
    v->AddText("Reading data ...");
    EXPECT_EQ(Pm()->Lines(), std::vector<std::string>{"Reading data ..."});
    v->AddText("");
    EXPECT_EQ(v->Lines().size(), 1u);
    // A repeat that shows nothing new leaves nothing to paint; a new line is painted.
    v->UpdateWindow();
    RECT r{};
    v->AddText("Reading data ...");
    EXPECT_FALSE(GetUpdateRect(v->m_hWnd, &r, FALSE));
    v->AddText("Reading data ... done");
    EXPECT_TRUE(GetUpdateRect(v->m_hWnd, &r, FALSE));
    EXPECT_EQ(Pm()->Lines(), std::vector<std::string>{"Reading data ... done"});
}

TEST_F(Panes, TheLineLimitIsHeldToWhatALineCanShow) {
    for (const auto& [setting, limit] : std::vector<std::pair<const char*, int>>{{"2", 4}, {"1000", 256}, {"40", 40}}) {
        Set("Program Messages", "LineMaxLength", setting);
        ASSERT_TRUE(Start());
        EXPECT_EQ(Pm()->View()->LineMax(), limit);
        Pm()->View()->AddText(std::string(100, 'x'));  // ends, whatever the limit
        app->m_pMainWnd->DestroyWindow();
        app->ExitInstance();
        app.reset();
    }
}

TEST_F(Panes, TheCommandLineRunsWordsAndKeepsItsHistory) {
    ASSERT_TRUE(Start());
    MakeProject();
    const std::string file = File("doc.sch");
    // A colon alone opens the command line and runs nothing.
    Type(":");
    EXPECT_EQ(Pm()->CommandText(), ":");
    EXPECT_TRUE(Pm()->IsWindowVisible());
    EXPECT_EQ(GetFocus(), Pm()->CommandLine());
    // ":open" with a name, with blanks before it: the name is opened.
    const int docs = app->GetOpenDocumentCount();
    Type(":open   " + file);
    EXPECT_EQ(app->GetOpenDocumentCount(), docs + 1);
    // ":OPEN" alone is File New (with two document types: the New dialog).
    boxes->requests.clear();
    Type(":OPEN");
    bool newDialog = false;
    for (const ModalRequest& r : boxes->requests)
        newDialog = newDialog || r.templateName == std::to_string(IDD_NEWTYPEDLG);
    EXPECT_TRUE(newDialog);
    // Unknown colon words go to the active editor view.
    View* view = Frame()->MDIGetActive()->GetActiveView();
    ASSERT_NE(view, nullptr);
    static std::vector<std::string> toView;
    static WNDPROC viewProc = nullptr;
    toView.clear();
    viewProc = SetWindowProc(view->m_hWnd, [](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        if (m == WM_SHELL_TEXT_COMMAND) toView.push_back(reinterpret_cast<const char*>(lp));
        return CallWindowProc(viewProc, w, m, wp, lp);
    });
    Type(":wire 10 20");
    EXPECT_EQ(toView, std::vector<std::string>{":wire 10 20"});
    // Plain text goes to the project window.
    Type("open the pod bay doors");
    ASSERT_EQ(g_notes.size(), 1u);
    EXPECT_EQ(g_notes[0], (std::pair<int, std::string>{0, "open the pod bay doors"}));

    // Every command was echoed; Up walks the colon commands back to the oldest and stops.
    Pm()->View()->AddText("not a command");
    Pm()->ShowOlder();
    EXPECT_EQ(Pm()->CommandText(), ":wire 10 20");
    Pm()->ShowOlder();
    EXPECT_EQ(Pm()->CommandText(), ":OPEN");
    Pm()->ShowOlder();
    EXPECT_EQ(Pm()->CommandText(), ":open   " + file);
    for (int i = 0; i < 5; ++i) Pm()->ShowOlder();
    EXPECT_EQ(Pm()->CommandText().substr(0, 5), ":open");
    Pm()->ShowNewer();
    Pm()->ShowNewer();
    EXPECT_EQ(Pm()->CommandText(), ":OPEN");
    // The Enter and arrow keys of the command line.
    CCommandEdit* edit = static_cast<CCommandEdit*>(Wnd::FromHandle(Pm()->CommandLine()));
    ASSERT_NE(edit, nullptr);
    SetWindowText(Pm()->CommandLine(), "");
    EXPECT_TRUE(edit->OnKey(VK_RETURN));  // empty: nothing is sent
    EXPECT_EQ(Pm()->LastCommand(), "open the pod bay doors");
    EXPECT_TRUE(edit->OnKey(VK_UP));
    EXPECT_FALSE(Pm()->CommandText().empty());
}

TEST_F(Panes, ViewSelectionCopyAndDoubleClick) {
    ASSERT_TRUE(Start());
    COutputView* v = Pm()->View();
    v->EraseAll();
    for (int i = 0; i < 30; ++i) v->AddText(std::to_string(i) + std::string(99, '-'));
    SendMessage(v->m_hWnd, WM_COMMAND, ID_PANE_SELECT_ALL, 0);
    SendMessage(v->m_hWnd, WM_COMMAND, ID_PANE_ERASE_ALL, 0);
    EXPECT_TRUE(v->AllSelected());  // Clear keeps the selection until Unselect
    for (int i = 0; i < 30; ++i) v->AddText(std::to_string(i) + std::string(99, '-'));
    SendMessage(v->m_hWnd, WM_COMMAND, ID_PANE_COPY, 0);
    const std::string copied = GetClipboardText();
    // The oldest lines that fit in 2048 characters, each after a line feed.
    EXPECT_EQ(copied.substr(0, 2), "\n0");
    EXPECT_LE(copied.size(), 2048u);
    EXPECT_EQ(copied.find("\n20-"), std::string::npos);
    SendMessage(v->m_hWnd, WM_COMMAND, ID_PANE_UNSELECT, 0);
    EXPECT_FALSE(v->AllSelected());
    // A double click on the newest line puts it in the command line.
    RECT rc;
    GetClientRect(v->m_hWnd, &rc);
    const int bottom = rc.bottom - GetSystemMetrics(SM_CYHSCROLL) * 0 - 2;
    const int line = v->LineAt(bottom);
    SendMessage(v->m_hWnd, WM_LBUTTONDBLCLK, 0, MAKELPARAM(10, bottom));
    EXPECT_EQ(Pm()->CommandText(), v->Lines()[size_t(line)]);
    EXPECT_EQ(Pm()->HistoryPos(), line);
}

TEST_F(Panes, TheErrorLogCollectsBlocksAndFiles) {
    Set("Error Log", "IsVisible", "1");
    ASSERT_TRUE(Start());
    MakeProject();
    CErrorLogFrame* pane = Frame()->ErrorLogPane();
    CErrorLogView* log = Frame()->ErrorLog();
    ASSERT_TRUE(pane && log);
    EXPECT_FALSE(pane->IsWindowVisible());  // hidden at the start whatever the profile says
    EXPECT_EQ(Send(WM_SHELL_LOG_TEXT, 0, "first\r\nsecond"), 1);
    EXPECT_TRUE(pane->IsWindowVisible());
    EXPECT_EQ(GetParent(pane->m_hWnd), Side(ID_DOCK_BOTTOM));
    EXPECT_EQ(std::vector<std::string>(log->Lines().rbegin(), log->Lines().rend()),
              (std::vector<std::string>{"first", "second", " "}));
    const std::string f = File("tool.log", "a\nb\r\n" + std::string(20000, 'z') + "\nlast");
    EXPECT_EQ(Send(WM_SHELL_LOG_FILE, 0, f.c_str()), 1);
    EXPECT_EQ(log->Lines()[0], " ");
    EXPECT_EQ(log->Lines()[1], "last");  // no line feed after it, still shown
    size_t zs = 0;
    for (const std::string& l : log->Lines()) zs += size_t(std::count(l.begin(), l.end(), 'z'));
    EXPECT_EQ(zs, 20000u);  // a very long line is split, not cut
    EXPECT_EQ(Send(WM_SHELL_LOG_FILE, 0, "/no/such/file"), 1);
    // Hidden, and shown again by the next text.
    EXPECT_EQ(Send(WM_SHELL_LOG_HIDE), 1);
    EXPECT_FALSE(pane->IsWindowVisible());
    Send(WM_SHELL_LOG_TEXT, 0, "\\\\U1 names a part");
    EXPECT_TRUE(pane->IsWindowVisible());
    EXPECT_EQ(Frame()->StatusPane()->GetPaneText(0), "Double click on error message to highlight schematic element.");
    // A double click on any line asks the project window to show it.
    RECT rc;
    GetClientRect(log->m_hWnd, &rc);
    const int y = rc.bottom - GetSystemMetrics(SM_CYHSCROLL) - 20;
    SendMessage(log->m_hWnd, WM_LBUTTONDBLCLK, 0, MAKELPARAM(10, y));
    ASSERT_EQ(g_notes.size(), 1u);
    EXPECT_EQ(g_notes[0].first, 313);
    EXPECT_EQ(g_notes[0].second, log->Lines()[size_t(log->LineAt(y))]);
}

TEST_F(Panes, PanesDockOnEachSideFloatAndComeBackAfterARestart) {
    ASSERT_TRUE(Start());
    COutputFrame* pm = Pm();
    ASSERT_TRUE(pm->IsWindowVisible());
    EXPECT_EQ(GetParent(pm->m_hWnd), Side(ID_DOCK_BOTTOM));
    // The expanded pane spans its side.
    RECT side, pane;
    GetWindowRect(Side(ID_DOCK_BOTTOM), &side);
    GetWindowRect(pm->m_hWnd, &pane);
    EXPECT_EQ(side.right - side.left, pane.right - pane.left);
    // With the Error Log shown too, both panes share the bottom.
    Send(WM_SHELL_LOG_TEXT, 0, "x");
    EXPECT_EQ(GetParent(Frame()->ErrorLogPane()->m_hWnd), Side(ID_DOCK_BOTTOM));
    EXPECT_EQ(static_cast<CDockFrame*>(Wnd::FromHandle(Side(ID_DOCK_BOTTOM)))->GetDockedVisibleCount(), 2);
    Send(WM_SHELL_LOG_HIDE);
    for (UINT id : {UINT(ID_DOCK_LEFT), UINT(ID_DOCK_TOP), UINT(ID_DOCK_RIGHT), UINT(ID_DOCK_BOTTOM)}) {
        SCOPED_TRACE(id);
        pm->Dock(Frame(), static_cast<CDockFrame*>(Wnd::FromHandle(Side(id))), nullptr);
        EXPECT_EQ(GetParent(pm->m_hWnd), Side(id));
        EXPECT_TRUE(pm->IsWindowVisible());
        EXPECT_EQ(pm->m_dockId, id);
    }
    pm->Dock(Frame(), static_cast<CDockFrame*>(Wnd::FromHandle(Side(ID_DOCK_LEFT))), nullptr);
    ASSERT_TRUE(SavePicture("shell_panes_left.png"));
    // Floating, and back to the left side.
    pm->m_floatAt = POINT{200, 150};
    Send(WM_COMMAND, ID_PM_FLOAT);
    EXPECT_TRUE(pm->IsFloating());
    ASSERT_TRUE(SavePicture("shell_panes_floating.png"));
    Send(WM_COMMAND, ID_PM_FLOAT);
    EXPECT_EQ(GetParent(pm->m_hWnd), Side(ID_DOCK_LEFT));
    // Floating at a place and a size of its own, and so after the next start.
    Send(WM_COMMAND, ID_PM_FLOAT);
    pm->m_floatingSize = SIZE{420, 160};
    pm->Float(Frame(), CBRS_ALIGN_TOP | CBRS_SIZE_DYNAMIC);
    RECT before;
    pm->m_pDockBar->GetParent()->GetWindowRect(&before);
    ASSERT_TRUE(Restart());
    pm = Pm();
    ASSERT_TRUE(pm->IsFloating());
    RECT after;
    pm->m_pDockBar->GetParent()->GetWindowRect(&after);
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.top, before.top);
    EXPECT_EQ(pm->m_floatingSize.cx, 420);
    // Hidden, and hidden after the next start.
    Send(WM_COMMAND, ID_PROGRAM_MESSAGES);
    EXPECT_FALSE(pm->IsWindowVisible());
    ASSERT_TRUE(Restart());
    EXPECT_FALSE(Pm()->IsWindowVisible());
    Send(WM_COMMAND, ID_PROGRAM_MESSAGES);
    EXPECT_TRUE(Pm()->IsWindowVisible());
}

TEST_F(Panes, TheSplitterResizesTheExpandedPaneAndEscapeLeavesIt) {
    ASSERT_TRUE(Start());
    COutputFrame* pm = Pm();
    CDockFrame* bottom = static_cast<CDockFrame*>(Wnd::FromHandle(Side(ID_DOCK_BOTTOM)));
    ASSERT_EQ(bottom->ExpandedPane(), pm->Context());
    const RECT strip = bottom->SplitterRect();
    ASSERT_GT(strip.right, strip.left);
    const LPARAM at = MAKELPARAM(100, strip.top + 2);
    // Dragged down past the pane's height: it keeps 32 pixels.
    PostMessage(bottom->m_hWnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(100, strip.top + 2000));
    PostMessage(bottom->m_hWnd, WM_LBUTTONUP, 0, MAKELPARAM(100, strip.top + 2000));
    SendMessage(bottom->m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PumpMessages();
    EXPECT_EQ(pm->m_dockingSize.cy, kMinDockedExtent);
    // Up by 100: taller by 100; Escape midway changes nothing.
    const int h = pm->m_dockingSize.cy;
    const RECT s2 = bottom->SplitterRect();
    PostMessage(bottom->m_hWnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(100, s2.top + 2 - 100));
    PostMessage(bottom->m_hWnd, WM_KEYDOWN, VK_ESCAPE, 0);
    SendMessage(bottom->m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, s2.top + 2));
    PumpMessages();
    EXPECT_EQ(pm->m_dockingSize.cy, h);
    PostMessage(bottom->m_hWnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(100, s2.top + 2 - 100));
    PostMessage(bottom->m_hWnd, WM_LBUTTONUP, 0, MAKELPARAM(100, s2.top + 2 - 100));
    SendMessage(bottom->m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, s2.top + 2));
    PumpMessages();
    EXPECT_EQ(pm->m_dockingSize.cy, h + 100);
}

TEST_F(Panes, AFirstStartAndAnOddProfile) {
    Set("Error Log", "FloatAt", "nothing");
    Set("Error Log", "ColorText", "10,20");
    Set("Error Log", "TextFont", "-16,0,\"" + std::string(40, 'F') + "\"");
    ASSERT_TRUE(Start());
    CErrorLogFrame* log = Frame()->ErrorLogPane();
    EXPECT_EQ(log->m_floatAt.x, 100);
    EXPECT_EQ(log->m_floatAt.y, 100);
    EXPECT_EQ(log->m_dockingSize.cx, GetSystemMetrics(SM_CXSCREEN) / 4);
    EXPECT_EQ(log->m_textColor, RGB(10, 20, 0));
    EXPECT_EQ(std::string(log->m_font.lfFaceName), std::string(31, 'F'));
    EXPECT_EQ(log->m_font.lfHeight, -16);
    EXPECT_TRUE(log->m_bDocked);
    // Font and colour choices are written even when cancelled.
    boxes->answers = {IDCANCEL};
    log->ChooseTextFont(true);
    EXPECT_EQ(ProfileText(profile, "Error Log", "TextFont"), "-16,0,\"" + std::string(31, 'F') + "\"");
    EXPECT_EQ(ProfileText(profile, "Error Log", "ColorText"), "10,20,0");
}

TEST_F(Panes, TheDesktopToolPaneSendsItsCommands) {
    ASSERT_TRUE(Start());
    Wnd* pane = LookupToolPane("Desktop", "Standard");
    ASSERT_NE(pane, nullptr);
    auto* bar = static_cast<ToolBar*>(pane);
    EXPECT_EQ(GetParent(bar->m_hWnd), Side(ID_DOCK_TOP));
    EXPECT_EQ(bar->GetCount(), 9);
    // Locked, every button is off.
    Send(WM_COMMAND, ID_LOCK_PANES);
    bar->OnUpdateCmdUI(Frame(), TRUE);
    for (int i = 0; i < bar->GetCount(); ++i) {
        if (bar->GetItemID(i)) { EXPECT_TRUE(bar->GetButtonStyle(i) & TBBS_DISABLED) << i; }
    }
    Send(WM_COMMAND, ID_UNLOCK_PANES);
    // The tool-pane dialogs stay shut while the desktop is locked.
    Send(WM_COMMAND, ID_LOCK_PANES);
    boxes->requests.clear();
    Send(WM_COMMAND, ID_TOOLBAR_LIST);
    EXPECT_TRUE(boxes->requests.empty());
    Send(WM_COMMAND, ID_UNLOCK_PANES);
    Send(WM_COMMAND, ID_TOOLBAR_LIST);
    ASSERT_FALSE(boxes->requests.empty());
    EXPECT_EQ(boxes->requests.back().templateName, "1741");
}

TEST_F(Panes, OutsideUtilities) {
    ASSERT_TRUE(Start());
    std::string path;
    ASSERT_TRUE(ResolveUtility(ID_TLINE_UTILITY, &path));
    EXPECT_EQ(PathFileName(path.c_str()), "tzq85");
    EXPECT_FALSE(UtilityEnabled(ID_TLINE_UTILITY));  // not installed here
    boxes->requests.clear();
    EXPECT_EQ(LaunchUtility(ID_TLINE_UTILITY), 0);
    ASSERT_EQ(BoxTexts().size(), 1u);
    EXPECT_EQ(BoxTexts()[0], "Invalid path or file name\n" + path);
    // An id without a program: never enabled, an invalid path when chosen.
    EXPECT_FALSE(ResolveUtility(26500, &path));
    EXPECT_FALSE(UtilityEnabled(26500));
    // The layout utility needs a circuit or a project, and its install directory.
    EXPECT_FALSE(ResolveUtility(ID_LAYOUT_UTILITY, &path));
}
