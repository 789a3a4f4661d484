/*
 * Runs the shell's main MDI frame: it builds the dock frames, panes and error log on creation,
 * routes commands, keeps the Window menu in step with the open children, and saves its placement
 * on closing. Commands arrive through GetMessageMap and OnCmdMsg, while WindowProc offers messages
 * to ShellMessage before the base class sees them. The project windows are found through
 * properties on the main window, so they may be missing at any moment and the code tests for that.
 * Closing goes through CloseProject, where a refused close sets m_nClosing back to 0 and keeps the
 * frame.
 */
#include "mainfrm.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "brevinor.h"
#include "dialogs.h"
#include "docopen.h"
#include "panekit.h"
#include "plat/plat.h"
#include "shellids.h"
#include "shellutil.h"
#include "utility.h"

using namespace plat;

namespace shell {

namespace {

struct HelpEntry {
    const char* name;
    unsigned context;
};
// OnMenuSelect looks a popup up here by its caption, without the ampersand and in any case. The
// names must therefore follow the captions of the menu bar, or the popup gets context 0.
const HelpEntry kHelpContexts[] = {{"file", 8192},  {"project", 8193}, {"parts", 8194},
                                   {"tools", 8195}, {"window", 8196},  {"help", 8197}};

// A property can outlive the window it names, so the handle is tested with IsWindow before it is
// given out. Callers get null for a missing main window, a missing property and a dead window
// alike, and need only one test.
HWND LiveProp(const char* name) {
    HWND main = GetMainHwnd();
    if (!main) return nullptr;
    HWND w = static_cast<HWND>(GetProp(main, name));
    return w && IsWindow(w) ? w : nullptr;
}

// The buffer starts as zeros, so a position without text gives an empty string. A caption longer
// than 255 characters is cut.
std::string MenuText(HMENU m, UINT pos) {
    char buf[256] = {0};
    GetMenuString(m, pos, buf, sizeof buf, MF_BYPOSITION);
    return buf;
}

// The popup of the bar that holds the command, or null.
HMENU PopupHolding(HMENU bar, UINT id) {
    const int n = GetMenuItemCount(bar);
    for (int i = 0; i < n; ++i) {
        HMENU sub = GetSubMenu(bar, i);
        if (!sub) continue;
        // GetMenuState answers UINT(-1) when the popup does not hold the command, so every other
        // value, 0 included, means it was found.
        if (GetMenuState(sub, id, MF_BYCOMMAND) != UINT(-1)) return sub;
    }
    return nullptr;
}

// A window without a wrapper object gives a null pointer, and the dynamic_cast of null is null, so
// it counts as foreign just like a wrapper of another class.
bool IsClassLibraryMDIChild(HWND w) { return w && dynamic_cast<MDIChildWnd*>(Wnd::FromHandle(w)) != nullptr; }

}  // namespace

// With the flag off, the base class leaves an item without a handler enabled in place of graying
// it. OnInitMenuPopup sets the states itself and turns the flag on only while the desktop is
// locked.
CMainFrame::CMainFrame() { m_bAutoMenuEnable = FALSE; }

CMainFrame::~CMainFrame() = default;

// The caller's placement is written only when all ten numbers were read. A missing or shortened
// entry leaves it untouched, which SavePlacement relies on when it goes on with its own starting
// values.
bool CMainFrame::ReadWindowPos(Placement* p) {
    WinApp* app = GetApp();
    if (!app) return false;
    const std::string text = app->GetProfileString("Settings", "WindowPos", "");
    Placement q;
    const int n = std::sscanf(text.c_str(), "%u,%u,%d,%d,%d,%d,%d,%d,%d,%d", &q.flags, &q.showCmd, &q.minX, &q.minY,
                              &q.maxX, &q.maxY, &q.normal.left, &q.normal.top, &q.normal.right, &q.normal.bottom);
    if (n != 10) return false;
    *p = q;
    return true;
}

// The fields and their order must match the sscanf in ReadWindowPos, or saved placements are no
// longer understood. Two unsigned and eight signed 32-bit numbers with nine commas take at most 20
// + 88 + 9 = 117 characters, so the buffer has room.
void CMainFrame::WriteWindowPos(const Placement& p) {
    WinApp* app = GetApp();
    if (!app) return;
    char text[200];
    std::snprintf(text, sizeof text, "%u,%u,%d,%d,%d,%d,%d,%d,%d,%d", p.flags, p.showCmd, p.minX, p.minY, p.maxX,
                  p.maxY, p.normal.left, p.normal.top, p.normal.right, p.normal.bottom);
    app->WriteProfileString("Settings", "WindowPos", text);
}

// Only the show state is chosen here, since PreCreateWindow has already applied the saved
// rectangle. The saved state counts when the program was started with SW_SHOWNORMAL; any other
// start request keeps showCmd. Without a saved placement the frame opens maximized.
void CMainFrame::RestoreWindowPos(int showCmd) {
    Placement p;
    WinApp* app = GetApp();
    if (ReadWindowPos(&p)) {
        const int cmd = (app && app->m_nCmdShow == SW_SHOWNORMAL) ? int(p.showCmd) : showCmd;
        ActivateFrame(cmd);
    } else {
        ActivateFrame(SW_SHOWMAXIMIZED);
    }
}

// Starts from the saved normal rectangle, or from a centred default: a screen of 1920 by 1080
// gives 1440 by 810 at 240,135. Either one then passes through the same limits.
BOOL CMainFrame::PreCreateWindow(CREATESTRUCT& cs) {
    if (!MDIFrameWnd::PreCreateWindow(cs)) return FALSE;
    const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    Placement p;
    if (ReadWindowPos(&p)) {
        cs.x = p.normal.left;
        cs.y = p.normal.top;
        cs.cx = p.normal.right - p.normal.left;
        cs.cy = p.normal.bottom - p.normal.top;
    } else {
        // Three quarters of the screen, in its middle.
        cs.cx = sw * 3 / 4;
        cs.cy = sh * 3 / 4;
        cs.x = (sw - cs.cx) / 2;
        cs.y = (sh - cs.cy) / 2;
    }
    // The normal window, which a restore gives back, fits the screen with the window
    // manager's frame around it (a placement saved on a larger screen included).
    constexpr int kSide = 8, kTitle = 32;
    // The size is limited before the position, because the limits of x and y use the final size.
    // On a 1920 by 1080 screen a saved 2560 by 1400 at 0,0 becomes 1904 by 1040 at 8,32. The inner
    // std::max keeps each upper limit from falling below the lower one on a very small screen,
    // which std::clamp does not allow.
    cs.cx = std::clamp(cs.cx, 200, std::max(200, sw - 2 * kSide));
    cs.cy = std::clamp(cs.cy, 150, std::max(150, sh - kTitle - kSide));
    cs.x = std::clamp(cs.x, kSide, std::max(kSide, sw - kSide - cs.cx));
    cs.y = std::clamp(cs.y, kTitle, std::max(kTitle, sh - kSide - cs.cy));
    cs.lpszClass = "BrevinorMainFrame";
    return TRUE;
}

// The dock frame of each side, with its border on the inner edge.
namespace {
const struct {
    UINT id;
    DWORD style;
    DWORD side;
} kDockFrames[] = {{ID_DOCK_TOP, 0x2800, CBRS_ALIGN_TOP},
                   {ID_DOCK_BOTTOM, 0x8200, CBRS_ALIGN_BOTTOM},
                   {ID_DOCK_LEFT, 0x1400, CBRS_ALIGN_LEFT},
                   {ID_DOCK_RIGHT, 0x4100, CBRS_ALIGN_RIGHT}};
// The buttons of the desktop's own tool pane (0 a separator).
const unsigned kStandardButtons[] = {25600, 25601, 25603, 25604, 0, 25607, 25606, 0, 26499};
}  // namespace

// Makes a dock frame for each requested side that has none yet, so a repeated call adds only what
// is missing. A side whose frame cannot be created is passed over and the others still get theirs.
void CMainFrame::EnableShellDocking(DWORD sides) {
    m_dwDockStyle = sides & CBRS_ALIGN_ANY;
    m_newMiniFrame = [] { return new MiniDockFrameWnd; };
    for (const auto& e : kDockFrames) {
        if (!(sides & e.side) || GetControlBar(e.id)) continue;
        auto* frame = new CDockFrame;
        frame->m_bAutoDelete = TRUE;
        if (!frame->CreateFrame(this, "DockFrame", e.style | 0x56000000u, e.id)) {
            delete frame;
            continue;
        }
        AddControlBar(frame);
    }
}

// The order matters: the dock frames and the tool pane manager come before the tool group and the
// panes that use them, and the layout is computed once everything exists. Returning -1 makes the
// creation of the window fail.
int CMainFrame::OnCreate(CREATESTRUCT* cs) {
    if (MDIFrameWnd::OnCreate(cs) == -1) return -1;
    EnableShellDocking(CBRS_ALIGN_ANY);
    LoadToolPaneMgr(this);
    HINSTANCE self = GetModuleHandle(nullptr);
    // The 9 is the length of kStandardButtons with its two separators counted; change both
    // together.
    RegisterToolGroup("Desktop", "Standard", self, kStandardButtons, 9, nullptr);
    LoadToolGroup("Desktop", self, this, 736);
    m_pStatus = new CStatusPane;
    // With m_bAutoDelete set the pane object deletes itself along with its window, so this class
    // never deletes it. The same holds for m_pOutput, which OnClose therefore sets to null after
    // destroying the window.
    m_pStatus->m_bAutoDelete = TRUE;
    if (!m_pStatus->CreatePane(this)) return -1;
    m_pOutput = new COutputFrame;
    m_pOutput->m_bAutoDelete = TRUE;
    if (!m_pOutput->CreatePane(this, "Program Messages", CBRS_ALIGN_BOTTOM, nullptr)) return -1;
    // Docked at the bottom the first time; then where the profile says it was.
    m_pOutput->ApplyInitialState(CBRS_ALIGN_BOTTOM | CBRS_SIZE_DYNAMIC, this);
    if (!CreateErrorLog(this)) return -1;
    RecalcLayout();
    // The property holds the address of the member m_pModeless, not a window handle. Whoever
    // fetches it can point the member at an HWND of its own, which PreTranslateMessage then reads
    // for each message, so that HWND must stay valid for as long as the member points to it.
    SetProp(m_hWnd, "ModelessHandle", &m_pModeless);
    return 0;
}

// Both accessors give null while there is no error log template, so callers must test the result.
CErrorLogView* CMainFrame::ErrorLog() const { return ErrorLogTemplate() ? ErrorLogTemplate()->m_pView : nullptr; }
CErrorLogFrame* CMainFrame::ErrorLogPane() const { return ErrorLogTemplate() ? ErrorLogTemplate()->m_pPane : nullptr; }

HWND CMainFrame::ProjectWnd() const { return LiveProp("Project"); }
HWND CMainFrame::ProjectCmdUIWnd() const { return LiveProp("ProjectCmdUI"); }

MDIChildWnd* CMainFrame::ActiveChild() const { return MDIGetActive(); }

// Gives the first child of the MDI client that is not visible, or null. OnCmdMsg and
// RebuildWindowMenu treat whatever hidden child this finds as the netlist window.
HWND CMainFrame::HiddenNetlistWindow() const {
    if (!m_hWndMDIClient) return nullptr;
    for (HWND c = GetWindow(m_hWndMDIClient, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (!plat::IsWindowVisible(c)) return c;
    return nullptr;
}

// Null tells the base class that there is no Window popup for it to fill with children;
// RebuildWindowMenu keeps that list itself, and two lists would get in each other's way.
HMENU CMainFrame::GetWindowMenuPopup(HMENU) { return nullptr; }

// The popup is found by a command it holds and not by its position, because positions on the bar
// shift, for example when TrimProjectMenus deletes popups.
HMENU CMainFrame::WindowPopup() const {
    HMENU bar = GetMenu();
    return bar ? PopupHolding(bar, ID_ARRANGE) : nullptr;
}

// The table is built on the first call and kept for all later ones. It links to the base map, so
// an id without an entry here is still looked up in MDIFrameWnd. Range handlers receive the id,
// which is how OnWindowEntry tells the windows apart.
const MessageMap* CMainFrame::GetMessageMap() const {
    static const MessageMap map{MDIFrameWnd::GetMessageMap(),
                                {
                                    MapCommand(ID_WINDOWS_DIALOG, &CMainFrame::OnWindowsDialog),
                                    MapCommandRange(28416, 28671, &CMainFrame::OnWindowEntry),
                                    MapUpdate(ID_ARRANGE, &CMainFrame::OnUpdateArrange),
                                    MapCommand(ID_CLOSE_PROJECT, &CMainFrame::OnCloseProject),
                                    MapCommand(ID_SHELL_CLOSE_ALL, &CMainFrame::OnCloseProject),
                                    MapUpdate(ID_SHELL_CLOSE_ALL, &CMainFrame::OnUpdateCloseProject2),
                                    MapCommand(ID_RESET_STATUS, &CMainFrame::OnDesktopTitle),
                                    MapCommand(ID_SHOW_PROJECT, &CMainFrame::OnShowProject),
                                    MapUpdate(ID_SHOW_PROJECT, &CMainFrame::OnUpdateShowProject),
                                    MapUpdate(ID_CLOSE_PROJECT, &CMainFrame::OnUpdateProjectItems),
                                    MapUpdateRange(26452, 26453, &CMainFrame::OnUpdateProjectItems),
                                    MapUpdateRange(26456, 26458, &CMainFrame::OnUpdateProjectItems),
                                    MapUpdate(26470, &CMainFrame::OnUpdateProjectItems),
                                    MapUpdate(26472, &CMainFrame::OnUpdateProjectItems),
                                    MapUpdate(ID_RENAME_SCHEMATIC, &CMainFrame::OnUpdateRename),
                                    MapCommand(ID_DEVICE_LIBRARY, &CMainFrame::OnDeviceLibrary),
                                    MapUpdate(ID_DEVICE_LIBRARY, &CMainFrame::OnUpdateAlwaysOn),
                                    MapUpdate(26534, &CMainFrame::OnUpdateAlwaysOn),
                                    MapCommand(ID_LOCK_OPENING, &CMainFrame::OnHiddenProject),
                                    MapCommand(ID_RESTORE_FRAME, &CMainFrame::OnTrimMenus),
                                    MapCommand(ID_LOCK_PANES, &CMainFrame::OnLock),
                                    MapCommand(ID_UNLOCK_PANES, &CMainFrame::OnUnlock),
                                    MapCommand(ID_BUSY_BEGIN, &CMainFrame::OnFreeze),
                                    MapCommand(ID_BUSY_END, &CMainFrame::OnUnfreeze),
                                    MapCommand(ID_PROGRAM_MESSAGES, &CMainFrame::OnToggleMessages),
                                    MapUpdate(ID_PROGRAM_MESSAGES, &CMainFrame::OnUpdateMessages),
                                    MapCommand(ID_ERROR_LOG, &CMainFrame::OnToggleErrorLog),
                                    MapCommand(ID_PM_FONT, &CMainFrame::OnMessagesFont),
                                    MapCommand(ID_PM_COLOR, &CMainFrame::OnMessagesColor),
                                    MapCommand(ID_PM_DOCK, &CMainFrame::OnDockMessages),
                                    MapCommand(ID_PM_FLOAT, &CMainFrame::OnFloatMessages),
                                    MapCommand(ID_TOOLBAR_LIST, &CMainFrame::OnToolPaneList),
                                    MapCommand(ID_TOOLBAR_CUSTOMIZE, &CMainFrame::OnToolPaneCustomize),
                                    MapCommand(ID_CAPABILITIES, &CMainFrame::OnCapabilities),
                                    MapCommand(ID_WEB_PAGE, &CMainFrame::OnWebPage),
                                    MapCommandRange(ID_UTILITY_FIRST, ID_UTILITY_LAST, &CMainFrame::OnUtility),
                                    MapUpdateRange(ID_UTILITY_FIRST, ID_UTILITY_LAST, &CMainFrame::OnUpdateUtility),
                                    MapUpdate(ID_ERROR_LOG, &CMainFrame::OnUpdateErrorLog),
                                    MapUpdateRange(26769, 26774, &CMainFrame::OnUpdateActiveView),
                                    MapUpdateRange(25603, 25604, &CMainFrame::OnUpdateActiveView),
                                    MapUpdateRange(25606, 25607, &CMainFrame::OnUpdateActiveView),
                                    MapUpdateRange(25608, 25609, &CMainFrame::OnUpdateAlwaysOff),
                                    MapCommand(plat::ID_HELP, &CMainFrame::OnHelp),
                                    MapCommand(ID_ONLINE_DOCS, &CMainFrame::OnOnlineDocumentation),
                                    MapCommand(plat::ID_NEXT_PANE, &CMainFrame::OnNextWindow),
                                    MapCommand(ID_SHELL_QUIT, &CMainFrame::OnExitCommand),
                                    MapCommand(ID_PAINT_PASS_ON, &CMainFrame::OnPaintPassOn),
                                    MapCommand(ID_PAINT_PASS_OFF, &CMainFrame::OnPaintPassOff),
                                }};
    return &map;
}

void CMainFrame::OnOnlineDocumentation() { OpenOnlineDocumentation("main_toc.pdf"); }

// Routing.

BOOL CMainFrame::OnCmdMsg(UINT id, int code, void* extra, CmdHandlerInfo* info) {
    // While locked, every update request but the one for quitting ends here, so no view or plug-in
    // further along can enable its item again. The unlock command is answered as not handled,
    // which leaves its item alone and keeps the way out open. Only updates are caught; commands
    // themselves still travel on.
    if (m_bLocked && code == CN_UPDATE_COMMAND_UI && id != ID_SHELL_QUIT) {
        if (id == ID_UNLOCK_PANES) return FALSE;
        if (auto* ui = static_cast<CmdUI*>(extra)) ui->Enable(FALSE);
        return TRUE;
    }
    HWND project = ProjectWnd();
    HWND activeMdi = MDIGetActiveHwnd();
    // When the active MDI window is not one of the class library's children, the project window is
    // first told to activate its editor, before the message itself is routed.
    if (activeMdi && !IsClassLibraryMDIChild(activeMdi) && project)
        if (Wnd* p = Wnd::FromHandle(project)) p->OnCmdMsg(ID_ACTIVATE_EDITOR, CN_COMMAND, nullptr, nullptr);
    // The first target that handles the message ends the search: the active child, or the hidden
    // one when no child is active, then this frame, and the project window last. The call below
    // goes to FrameWnd and not to MDIFrameWnd, whose own routing would ask the active child a
    // second time.
    if (MDIChildWnd* c = ActiveChild()) {
        if (c->OnCmdMsg(id, code, extra, info)) return TRUE;
    } else if (HWND hidden = HiddenNetlistWindow()) {
        if (Wnd* h = Wnd::FromHandle(hidden); h && h->OnCmdMsg(id, code, extra, info)) return TRUE;
    }
    if (FrameWnd::OnCmdMsg(id, code, extra, info)) return TRUE;
    if (project)
        if (Wnd* p = Wnd::FromHandle(project); p && p->OnCmdMsg(id, code, extra, info)) return TRUE;
    return FALSE;
}

BOOL CMainFrame::PreTranslateMessage(MSG* m) {
    // A plug-in's modeless dialog gets its keys first; a slot whose window is gone is empty.
    if (m_pModeless && *m_pModeless) {
        HWND dlg = *m_pModeless;
        // A hidden or minimized dialog must not get the keys, or Tab and Enter would vanish into a
        // window the user cannot see.
        if (IsWindow(dlg) && plat::IsWindowVisible(dlg) && !IsIconic(dlg) && IsDialogMessage(dlg, m)) return TRUE;
    }
    // Between OnPaintPassOn and OnPaintPassOff, paint messages skip the base class translation and
    // go straight to normal dispatch.
    if (m_bPaintPassThrough && m->message == WM_PAINT) return FALSE;
    return MDIFrameWnd::PreTranslateMessage(m);
}

// Layout: tool bar, status bar, dock bars, then the rest, so that the status bar takes the
// bottom edge first.

void CMainFrame::RecalcLayout(BOOL) {
    // Moving the bars can itself ask for a new layout, so m_bInRecalc stops the nested call. A
    // frozen frame waits for OnUnfreeze, and a minimized one has no useful client area to share
    // out.
    if (m_bFrozen || m_bInRecalc || !m_hWnd || IsIconic(m_hWnd)) return;
    m_bInRecalc = true;
    RepositionShellBars();
    m_bInRecalc = false;
}

void CMainFrame::RepositionShellBars() {
    LayoutRecord lr;
    // The record starts as the whole client area. Each bar that receives WM_SIZEPARENT takes its
    // strip off the rectangle, and what remains at the end goes to the MDI client.
    plat::GetClientRect(m_hWnd, &lr.rect);
    const UINT order[] = {59392, 59393, 59419, 59422, 59420, 59421, 59423};
    std::vector<HWND> sent;
    auto sizeParent = [&](HWND c) {
        if (!Wnd::FromHandle(c)) return;
        plat::SendMessage(c, WM_SIZEPARENT, 0, LPARAM(&lr));
        // Remembered so that the second pass leaves this bar out; sent twice, the message would
        // take its strip off twice.
        sent.push_back(c);
    };
    for (UINT id : order)
        if (HWND c = GetDlgItem(int(id)); c && c != m_hWndMDIClient) sizeParent(c);
    int others = 0;
    // The second pass reaches child windows whose ids are not in the fixed order, at most 24 of
    // them. They share what the known bars have left.
    for (HWND c = GetWindow(m_hWnd, GW_CHILD); c && others < 24; c = GetWindow(c, GW_HWNDNEXT)) {
        if (c == m_hWndMDIClient) continue;
        if (std::find(sent.begin(), sent.end(), c) != sent.end()) continue;
        sizeParent(c);
        ++others;
    }
    if (FrameWnd* f = GetActiveFrame(); f && f->m_hWnd) plat::SendMessage(f->m_hWnd, WM_SHELL_BEFORE_CLIENT, 0, 0);
    if (m_hWndMDIClient)
        plat::MoveWindow(m_hWndMDIClient, lr.rect.left, lr.rect.top, lr.rect.width(), lr.rect.height(), TRUE);
}

// Window menu.

void CMainFrame::RebuildWindowMenu(CmdUI* ui) {
    // The menu is rebuilt on each update: what an earlier pass added is deleted first, then the
    // children are listed afresh. m_windowEntries is refilled in the same pass, because
    // OnWindowEntry translates the ids through it.
    HMENU popup = WindowPopup();
    if (!popup) return;
    if (GetMainHwnd() && GetProp(m_hWnd, "ProjectCmdUI"))
        CheckMenuItem(popup, ID_NETLIST, MF_BYCOMMAND | MF_CHECKED);
    else
        DeleteMenu(popup, ID_NETLIST, MF_BYCOMMAND);
    // Nothing is deleted by id when the first window item is absent. Otherwise up to nine
    // consecutive ids go, and the loop ends at the first one that is missing.
    if (GetMenuState(popup, ID_WINDOW_FIRST, MF_BYCOMMAND) != UINT(-1))
        for (UINT id = ID_WINDOW_FIRST; id < ID_WINDOW_FIRST + 9; ++id)
            if (!DeleteMenu(popup, id, MF_BYCOMMAND)) break;
    DeleteMenu(popup, ID_WINDOWS_DIALOG, MF_BYCOMMAND);
    int n = GetMenuItemCount(popup);
    // Works from the end, so a deletion does not move the items still to be checked. The first six
    // items stay, and so does everything up to the last one that begins with "&Show": with nine
    // items and that one at position 6, positions 8 and 7 are deleted.
    for (int pos = n - 1; n > 6 && pos >= 6; --pos) {
        if (MenuText(popup, UINT(pos)).substr(0, 16).rfind("&Show", 0) == 0) break;
        DeleteMenu(popup, UINT(pos), MF_BYPOSITION);
    }
    m_windowEntries.clear();
    if (HWND hidden = HiddenNetlistWindow()) {
        // Recording the hidden child under ID_NETLIST makes OnWindowEntry show it. Without this
        // entry the same command falls through to the part that hides or closes the window.
        m_windowEntries.push_back({ID_NETLIST, hidden});
        CheckMenuItem(popup, ID_NETLIST, MF_BYCOMMAND | MF_UNCHECKED);
    }
    bool added = false;
    if (HWND active = MDIGetActiveHwnd()) {
        UINT next = ID_WINDOW_FIRST;
        bool first = true;
        for (HWND c = GetWindow(m_hWndMDIClient, GW_CHILD); c && next <= ID_WINDOW_LAST;
             c = GetWindow(c, GW_HWNDNEXT)) {
            if (!plat::IsWindowVisible(c)) continue;
            if (first) {
                AppendMenu(popup, MF_SEPARATOR, 0, nullptr);
                first = false;
            }
            m_windowEntries.push_back({next, c});
            const std::string title = GetWindowTextString(c).substr(0, 256);
            // The cast is needed because std::isprint is undefined for negative values, which a
            // plain char can hold for a byte above 127.
            if (!title.empty() && std::isprint(static_cast<unsigned char>(title[0])) && title[0] != ' ') {
                AppendMenu(popup, MF_STRING | (c == active ? UINT(MF_CHECKED) : 0u), next, title.c_str());
                ++next;
                added = true;
            }
        }
    }
    if (added) {
        AppendMenu(popup, MF_STRING, ID_WINDOWS_DIALOG, "&Windows ...");
    } else {
        // With no window listed there is nothing to arrange, so the first four items and the four
        // arranging commands are grayed, and the item being updated is disabled too.
        for (UINT pos = 0; pos < 4; ++pos) EnableMenuItem(popup, pos, MF_BYPOSITION | MF_GRAYED);
        for (UINT id : {57650u, 57651u, 57652u, 57649u}) EnableMenuItem(popup, id, MF_BYCOMMAND | MF_GRAYED);
        if (ui) ui->Enable(FALSE);
    }
}

// The update request for ID_ARRANGE comes when its popup is about to open, and so serves as the
// moment to rebuild the whole list. The enabling comes second because the rebuild may have
// disabled the item.
void CMainFrame::OnUpdateArrange(CmdUI* ui) {
    RebuildWindowMenu(ui);
    if (MDIGetActiveHwnd()) ui->Enable(TRUE);
}

void CMainFrame::OnWindowEntry(UINT id) {
    // Loops over a copy, since activating a window can lead to a menu update, and
    // RebuildWindowMenu clears m_windowEntries.
    for (const WindowEntry& e : std::vector<WindowEntry>(m_windowEntries)) {
        if (e.id != id) continue;
        Wnd* w = Wnd::FromHandle(e.wnd);
        if (!w) continue;
        if (IsIconic(e.wnd)) plat::ShowWindow(e.wnd, SW_RESTORE);
        char cls[64] = {0};
        GetClassName(e.wnd, cls, sizeof cls);
        std::string name = cls;
        if (auto* child = dynamic_cast<MDIChildWnd*>(w)) {
            // Showing a child of these two classes stores ShowYQ as 1; the hiding or closing
            // branch below stores 0.
            if (name == "CYQIFrame" || name == "CJQIFrame")
                if (WinApp* app = GetApp()) app->WriteProfileInt("Project", "ShowYQ", 1);
            child->MDIActivate();
            child->ActivateFrame(SW_SHOW);
            if (!plat::IsWindowVisible(e.wnd)) child->ActivateFrame(SW_SHOW);
        } else {
            BringWindowToTop(e.wnd);
            plat::ShowWindow(e.wnd, SW_SHOW);
        }
        return;
    }
    // Only the netlist command goes on from here, and only when no recorded entry served it, so
    // its window is taken to be on screen and is now put away.
    if (id != ID_NETLIST) return;
    HWND main = m_hWnd;
    Wnd* netlist = static_cast<Wnd*>(GetProp(main, "Pellucane"));
    if (!netlist) netlist = static_cast<Wnd*>(GetProp(main, "Marrowel"));
    if (!netlist || !netlist->m_hWnd) return;
    View* active = GetActiveFrame() ? GetActiveFrame()->GetActiveView() : nullptr;
    // The window is closed when the active view lies inside it or when no project window is alive;
    // in other cases it is only hidden and can be shown again.
    if ((active && IsChild(netlist->m_hWnd, active->m_hWnd)) || !ProjectCmdUIWnd())
        netlist->SendMessage(WM_CLOSE);
    else
        netlist->ShowWindow(SW_HIDE);
    if (WinApp* app = GetApp()) app->WriteProfileInt("Project", "ShowYQ", 0);
}

void CMainFrame::OnWindowsDialog() { RunWindowsDialog(m_hWndMDIClient); }

// Updates.

void CMainFrame::OnUpdateCloseProject2(CmdUI* ui) { ui->Enable(MDIGetActiveHwnd() != nullptr); }
void CMainFrame::OnUpdateShowProject(CmdUI* ui) {
    HWND w = ProjectCmdUIWnd();
    ui->Enable(w != nullptr);
    ui->SetCheck(w && plat::IsWindowVisible(w) ? 1 : 0);
}
void CMainFrame::OnUpdateProjectItems(CmdUI* ui) { ui->Enable(ProjectCmdUIWnd() != nullptr); }
void CMainFrame::OnUpdateRename(CmdUI* ui) {
    MDIChildWnd* c = ActiveChild();
    if (!c) return;
    Document* d = c->GetActiveDocument();
    const std::string p = d ? d->GetPathName() : std::string();
    // The length test comes first because p.size() - 3 would wrap round for a shorter path and
    // make substr throw. A child without a document has an empty path and so disables the item;
    // with no active child the item keeps its state.
    ui->Enable(p.size() >= 3 && EqualNoCase(p.substr(p.size() - 3), "sch"));
}
void CMainFrame::OnUpdateAlwaysOn(CmdUI* ui) { ui->Enable(TRUE); }
void CMainFrame::OnUpdateAlwaysOff(CmdUI* ui) { ui->Enable(FALSE); }
void CMainFrame::OnUpdateActiveView(CmdUI* ui) {
    FrameWnd* f = GetActiveFrame();
    // With no active child GetActiveFrame gives this frame itself, hence the comparison with this.
    ui->Enable(f && f != this && f->GetActiveView() != nullptr);
    ui->SetCheck(0);
}
void CMainFrame::OnUpdateMessages(CmdUI* ui) { ui->SetCheck(m_pOutput && m_pOutput->IsWindowVisible() ? 1 : 0); }
void CMainFrame::OnUpdateErrorLog(CmdUI* ui) {
    CErrorLogFrame* p = ErrorLogPane();
    ui->SetCheck(p && p->IsWindowVisible() ? 1 : 0);
}
void CMainFrame::OnUpdateUtility(CmdUI* ui) { ui->Enable(UtilityEnabled(ui->m_nID)); }

// Commands.

void CMainFrame::OnDesktopTitle() {
    // The string resource holds several parts separated by line breaks, and the first is the
    // window title. The index relies on SplitText giving at least one part.
    m_strTitle = SplitText(LoadStringText(IDR_MAINFRAME), '\n')[0];
    SetWindowText(m_strTitle.c_str());
}

void CMainFrame::OnShowProject() {
    if (HWND w = ProjectCmdUIWnd()) plat::SendMessage(w, WM_COMMAND, ID_TOGGLE_PANE, 0);
}

void CMainFrame::OnDeviceLibrary() {
    if (HWND w = ProjectWnd()) plat::SendMessage(w, WM_COMMAND, ID_DEVICE_LIBRARY, 0);
}

void CMainFrame::OnHiddenProject() {
    // The flag stays set, so that OnTrimMenus can trim again after the menu bar has been restored.
    m_bHiddenProject = true;
    TrimProjectMenus();
}

void CMainFrame::OnTrimMenus() {
    if (m_bHiddenProject) TrimProjectMenus();
}

// One layout is done before the freeze, so the bars stand correctly while RecalcLayout does
// nothing. The state is a flag and not a counter: the first ID_BUSY_END ends it, however many
// begins came before.
void CMainFrame::OnFreeze() {
    RecalcLayout();
    m_bFrozen = true;
}

void CMainFrame::OnUnfreeze() {
    // Cleared first, because RecalcLayout returns at once while the flag is set.
    m_bFrozen = false;
    RecalcLayout();
    DrawMenuBar(m_hWnd);
    SetMessageText("Ready");
}

void CMainFrame::OnToggleMessages() {
    if (m_pOutput) m_pOutput->ShowPane(!m_pOutput->IsWindowVisible(), false, true);
}

void CMainFrame::OnToggleErrorLog() {
    if (CErrorLogFrame* p = ErrorLogPane()) p->ShowPane(!p->IsWindowVisible(), false, true);
}

void CMainFrame::OnDockMessages() {
    if (m_pOutput) m_pOutput->ToggleVisibilityOrDocking(true, true);
}

void CMainFrame::OnFloatMessages() {
    if (m_pOutput) m_pOutput->ToggleVisibilityOrDocking(false, true);
}

void CMainFrame::OnToolPaneList() {
    if (!m_bLocked) DisplayToolPaneListDlg();
}

void CMainFrame::OnToolPaneCustomize() {
    if (!m_bLocked) OpenCustomizeToolPaneDlg();
}

void CMainFrame::OnCapabilities() { OpenCapabilities(); }
void CMainFrame::OnWebPage() { OpenWebPage(); }
void CMainFrame::OnUtility(UINT id) { LaunchUtility(id); }

void CMainFrame::TrimProjectMenus() {
    HMENU bar = GetMenu();
    if (!bar) return;
    for (int pos = 0; pos < GetMenuItemCount(bar);) {
        HMENU sub = GetSubMenu(bar, pos);
        if (sub && GetMenuState(sub, ID_OPEN_PROJECT, MF_BYCOMMAND) != UINT(-1)) {
            // After a deletion the next popup moves into this position, so pos stays as it is and
            // the count is read again by the loop.
            DeleteMenu(bar, UINT(pos), MF_BYPOSITION);
            continue;
        }
        if (sub && GetMenuState(sub, 26514, MF_BYCOMMAND) != UINT(-1)) {
            // On finding the popup with command 26514, two commands are removed from every popup
            // of the bar, and this popup loses all items after 26514. The scan then ends, so
            // popups further along stay on the bar.
            for (int p = 0; p < GetMenuItemCount(bar); ++p)
                if (HMENU s = GetSubMenu(bar, p)) {
                    DeleteMenu(s, ID_SHOW_PROJECT, MF_BYCOMMAND);
                    DeleteMenu(s, 57609, MF_BYCOMMAND);
                }
            int at = -1;
            // This looks only at the popup's direct items, while GetMenuState also searches nested
            // ones. If the command is nested, at stays -1 and nothing is cut off.
            for (int i = 0; i < GetMenuItemCount(sub); ++i)
                if (GetMenuItemID(sub, i) == 26514) at = i;
            while (at >= 0 && GetMenuItemCount(sub) > at + 1) DeleteMenu(sub, UINT(at + 1), MF_BYPOSITION);
            break;
        }
        ++pos;
    }
    DrawMenuBar(m_hWnd);
}

// Covers the frame and every child of the MDI client, hidden ones included. FALSE asks for the
// window's own copy of the system menu, the one that may be changed.
void CMainFrame::EnableSystemMenus(bool enable) {
    auto apply = [enable](HWND w) {
        HMENU sys = GetSystemMenu(w, FALSE);
        if (!sys) return;
        const int n = GetMenuItemCount(sys);
        for (int i = 0; i < n; ++i) EnableMenuItem(sys, UINT(i), MF_BYPOSITION | (enable ? MF_ENABLED : MF_GRAYED));
    };
    apply(m_hWnd);
    if (m_hWndMDIClient)
        for (HWND c = GetWindow(m_hWndMDIClient, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) apply(c);
}

void CMainFrame::LockDesktop() {
    // This flag carries the lock through the class: OnCmdMsg disables items by it, OnInitMenuPopup
    // grays them, OnMenuSelect stops informing the view and the tool pane dialogs stay shut. The
    // calls after it bring system menus and tool panes into line.
    m_bLocked = true;
    EnableSystemMenus(false);
    DrawMenuBar(m_hWnd);
    IsToolPaneLocked(1);
}

void CMainFrame::UnlockDesktop() {
    m_bLocked = false;
    EnableSystemMenus(true);
    DrawMenuBar(m_hWnd);
    IsToolPaneLocked(0);
}

void CMainFrame::OnInitMenuPopup(HMENU popup, UINT index, BOOL sysMenu) {
    // On an unlocked system menu only Close is touched. Any other popup has its items set by
    // position first; the update handlers, run by the base class at the end, then have the last
    // word.
    if (sysMenu && !m_bLocked) {
        EnableMenuItem(popup, UINT(SC_CLOSE), MF_BYCOMMAND | MF_ENABLED);
    } else {
        const int n = GetMenuItemCount(popup);
        for (int i = 0; i < n; ++i) {
            const UINT id = GetMenuItemID(popup, i);
            UINT state = m_bLocked ? MF_GRAYED : MF_ENABLED;
            if (!m_bLocked && id == 26485) continue;
            if (id == 25634) state = MF_GRAYED;
            if (id == 25763) state = CBrevinor::BrowserRegistered() ? MF_ENABLED : MF_GRAYED;
            EnableMenuItem(popup, UINT(i), MF_BYPOSITION | state);
        }
    }
    // The active view may adjust the popup before the base class runs the updates. The system menu
    // is not passed on.
    if (!sysMenu)
        if (MDIChildWnd* c = ActiveChild())
            if (View* v = c->GetActiveView()) v->SendMessage(WM_INITMENUPOPUP, WPARAM(popup), MAKELONG(index, sysMenu));
    // While locked, the base class is to gray items that no handler claims, so the flag is raised
    // for this one call and put back afterwards.
    const BOOL saved = m_bAutoMenuEnable;
    if (m_bLocked) m_bAutoMenuEnable = TRUE;
    MDIFrameWnd::OnInitMenuPopup(popup, index, sysMenu);
    m_bAutoMenuEnable = saved;
}

void CMainFrame::OnMenuSelect(UINT item, UINT flags, HMENU menu) {
    m_nHighlighted = (flags & MF_HILITE) ? item : 0;
    // For a popup, item is a position and not a command id, which is why MenuText can take it
    // directly. Flags of 0xFFFF mean that the menu was closed. A caption "&File" becomes "File"
    // and sets context 8192; an unknown caption leaves 0.
    if ((flags & MF_POPUP) && menu && flags != 0xFFFF) {
        std::string text = MenuText(menu, item);
        if (size_t amp = text.find('&'); amp != std::string::npos) text.erase(amp, 1);
        m_nHelpContext = 0;
        for (const HelpEntry& e : kHelpContexts)
            if (EqualNoCase(text, e.name)) m_nHelpContext = e.context;
    }
    if (!m_bLocked && menu)
        if (MDIChildWnd* c = ActiveChild())
            if (View* v = c->GetActiveView()) v->SendMessage(WM_MENUSELECT, MAKELONG(item, flags), LPARAM(menu));
    MDIFrameWnd::OnMenuSelect(item, flags, menu);
}

void CMainFrame::OnMessagesFont() {
    if (m_pOutput && m_pOutput->ChooseTextFont(false)) m_pOutput->AddLine("Font is changed");
}

void CMainFrame::OnMessagesColor() {
    if (m_pOutput && m_pOutput->ChooseBackColour(false)) m_pOutput->AddLine("Color is changed");
}

void CMainFrame::OnHelp() {
    WinApp* app = GetApp();
    const std::string file = app ? app->m_pszHelpFilePath : std::string();
    // Without an application object the path is empty and the message appears in place of the
    // manual. It names the path that was looked for by putting it in the place of %1.
    if (!FileExists(file)) {
        std::string text = LoadStringText(IDS_HELP_NOT_FOUND);
        if (size_t p = text.find("%1"); p != std::string::npos) text.replace(p, 2, file);
        AppMessageBox(text.c_str(), MB_ICONEXCLAMATION);
        return;
    }
    ShowPdf(ResolvePath(file));
}

// Closing.

void CMainFrame::SavePlacement() {
    Placement p;
    // Starts from the saved placement, so a maximized or minimized window keeps its earlier normal
    // rectangle; only a window in the normal state replaces it. If the rectangle is still empty,
    // the current window rectangle is used.
    ReadWindowPos(&p);
    p.flags = 0;
    if (IsZoomed(m_hWnd))
        p.showCmd = SW_SHOWMAXIMIZED;
    else if (IsIconic(m_hWnd))
        p.showCmd = SW_SHOWMINIMIZED;
    else {
        p.showCmd = SW_SHOWNORMAL;
        GetWindowRect(&p.normal);
    }
    if (p.normal.width() <= 0 || p.normal.height() <= 0) GetWindowRect(&p.normal);
    if (p.minX < 0) p.minX = 0;
    if (p.minY < 0) p.minY = 0;
    // Moves the rectangle to the screen edge without changing its size: left -50 and right 750
    // become 0 and 800. The right edge must be moved before left is cleared, since it needs the
    // old value.
    if (p.normal.left < 0) {
        p.normal.right -= p.normal.left;
        p.normal.left = 0;
    }
    if (p.normal.top < 0) {
        p.normal.bottom -= p.normal.top;
        p.normal.top = 0;
    }
    WriteWindowPos(p);
}

int CMainFrame::CloseProject() {
    HWND project = ProjectWnd();
    WinApp* app = GetApp();
    // Without a project window there are only ordinary documents to close. The result has the same
    // meaning on both paths: 1 to go on, 0 when a close was refused.
    if (!project || !Wnd::FromHandle(project)) return CloseAllDocumentsOrStop();
    auto* view = dynamic_cast<View*>(Wnd::FromHandle(project));
    Document* doc = view ? view->GetDocument() : nullptr;
    if (doc) {
        DocTemplate* t = doc->GetDocTemplate();
        doc->OnCloseDocument();
        // A document still listed in the template after the close means that it was refused.
        // Resetting m_nClosing lets a later attempt start afresh.
        if (t && t->GetFirstDocPosition()) {
            m_nClosing = 0;
            return 0;
        }
    }
    // A value other than 0 means that the program is ending, so the desktop title and a new
    // session are wanted only when just the project was closed.
    if (m_nClosing != 0) return 1;
    OnDesktopTitle();
    Invalidate();
    if (auto* b = dynamic_cast<CBrevinor*>(app)) b->OpenSession(1);
    return 1;
}

// A document whose close was refused (a save question cancelled, a save that failed) stays,
// and with it the frame: the closing ends there.
int CMainFrame::CloseAllDocumentsOrStop() {
    WinApp* app = GetApp();
    if (!app) return 1;
    app->CloseAllDocuments(FALSE);
    if (app->GetOpenDocumentCount() == 0) return 1;
    m_nClosing = 0;
    return 0;
}

void CMainFrame::OnExitCommand() {
    // Every question first: a Cancel leaves every window and file as it was.
    SaveQuestions questions(GetApp(), TRUE);
    if (!questions.Saved()) return;
    // The value -1 marks an end by command; OnClose sets 1 only when it finds 0, so the mark
    // survives. The second flag is what WM_SHELL_CLOSING_FLAG reports to those who ask.
    m_nClosing = -1;
    m_bClosingByCommand = 1;
    for (const char* prop : {"Pellucane", "Marrowel"})
        if (auto* w = static_cast<Wnd*>(GetProp(m_hWnd, prop)); w && w->m_hWnd)
            w->SendMessage(WM_COMMAND, ID_SHELL_QUIT, 0);
    if (!CloseProject()) return;
    OnClose();
}

void CMainFrame::OnClose() {
    SaveQuestions questions(GetApp(), TRUE);
    if (!questions.Saved()) {
        m_nClosing = 0;
        return;
    }
    if (m_nClosing == 0) m_nClosing = 1;
    // Saved while the window still stands as the user left it, before it is hidden or taken apart.
    SavePlacement();
    if (!CloseProject()) return;
    WinApp* app = GetApp();
    if (app && app->m_pMainWnd == this && app->GetOpenDocumentCount() > 0) {
        // Documents can remain after the project is closed. The frame is hidden while they close
        // and shown again if one of them refuses.
        ShowWindow(SW_HIDE);
        if (!CloseAllDocumentsOrStop()) {
            ShowWindow(SW_SHOW);
            return;
        }
    }
    // The panes and tool groups go before the frame they belong to. With m_pOutput null,
    // ShellMessage drops lines that still arrive while the rest is being destroyed.
    if (m_pOutput && m_pOutput->m_hWnd) m_pOutput->DestroyWindow();
    m_pOutput = nullptr;
    DestroyErrorLog();
    UnloadToolGroup("Desktop", 1);
    UnloadToolPaneMgr();
    DestroyWindow();
}

// Messages of the libraries.

LRESULT CMainFrame::OnSetMessageString(WPARAM wp, LPARAM lp) {
    if (!m_pStatus) return 0;
    const char* text = reinterpret_cast<const char*>(lp);
    // Without a text the message is given by its id in wp, and the base class looks it up.
    if (!text) return MDIFrameWnd::OnSetMessageString(wp, lp);
    const UINT prev = m_nIDLastMessage;
    m_pStatus->SetPaneText(0, text, TRUE);
    const std::string t = text;
    // Status texts are also added to the message pane, except "ready" in any case, texts that
    // begin with X, and texts whose third character is a colon, such as "10:45".
    if (!EqualNoCase(t, "ready") && !(t.size() > 0 && t[0] == 'X') && !(t.size() > 2 && t[2] == ':'))
        ShellMessage(WM_SHELL_ADDLINE, 0, lp, nullptr);
    // The base class reads these two fields to know which message is on display, so they are kept
    // up to date here as well; the previous id is the result.
    m_nIDLastMessage = UINT(wp);
    m_nIDTracking = UINT(wp);
    return LRESULT(prev);
}

LRESULT CMainFrame::ShellMessage(UINT msg, WPARAM wp, LPARAM lp, bool* handled) {
    // Assumed handled until the default branch says otherwise, so each case can simply return. The
    // pointer may be null for callers that do not need the answer.
    if (handled) *handled = true;
    const char* text = reinterpret_cast<const char*>(lp);
    switch (msg) {
    case WM_COMMANDHELP: return 1;
    case WM_SHELL_ADDLINE:
        if (!m_pOutput || !m_pOutput->m_hWnd) return 0;
        // The lines before this one are painted first, so that a long piece of work that adds
        // lines without pumping shows its progress; within a burst at most every 50 ms, so a
        // quick run of status lines costs no repaint of the pane for each.
        if (const DWORD now = GetTickCount(); now - m_outputPaintedAt >= 50) {
            m_pOutput->UpdateWindow();
            // The clock is read again after painting, so the 50 ms run from the end of the repaint
            // and a slow one does not lead straight to the next.
            m_outputPaintedAt = GetTickCount();
        }
        m_pOutput->AddLine(text);
        // While the pane is hidden, the line appears in the first field of the status bar, so the
        // user still sees it.
        if (!m_pOutput->IsWindowVisible() && m_pStatus) m_pStatus->SetPaneText(0, text ? text : "", TRUE);
        return 0;
    case WM_SHELL_COMMANDTEXT:
        // A lone colon starts command entry in the message pane; any other text goes to the active
        // child's view as a command.
        if (text && std::strcmp(text, ":") == 0) {
            if (m_pOutput && m_pOutput->m_hWnd) m_pOutput->SendMessage(WM_SHELL_COMMANDTEXT, 0, lp);
        } else if (MDIChildWnd* c = ActiveChild()) {
            if (View* v = c->GetActiveView()) v->SendMessage(WM_SHELL_TEXT_COMMAND, 0, lp);
        }
        return 0;
    case WM_SHELL_CHOOSE_DIR: {
        // wp is either the number 2, meaning no state, or the address of an int that is read
        // before the dialog and written after it. A cancelled dialog leaves that int unchanged.
        int* state = wp == 2 ? nullptr : reinterpret_cast<int*>(wp);
        std::string dir;
        int box = state ? *state : 2;
        if (!RunChooseDirectory(dir, &box)) return 0;
        if (state) *state = box;
        if (!dir.empty() && lp) {
            // The caller's buffer must hold at least 260 bytes: up to 259 are copied, and the last
            // is set to zero because strncpy does not end a string that fills its limit. An empty
            // choice leaves the buffer alone.
            std::strncpy(reinterpret_cast<char*>(lp), dir.c_str(), 259);
            reinterpret_cast<char*>(lp)[259] = 0;
        }
        return 1;
    }
    case WM_SHELL_DECLARE_PANES:
        if (m_pStatus) m_pStatus->DeclarePanes(int(wp), reinterpret_cast<const int*>(lp));
        return 0;
    case WM_SHELL_LOG_FILE:
        if (!ErrorLog()) return 0;
        ErrorLog()->ReadLogFile(text);
        return 1;
    case WM_SHELL_LOG_TEXT:
        if (!ErrorLog()) return 0;
        ErrorLog()->AppendText(text);
        return 1;
    case WM_SHELL_LOG_CLEAR:
        if (!ErrorLog()) return -1;
        ErrorLog()->EraseAll();
        return 1;
    case WM_SHELL_LOG_HIDE:
        if (!ErrorLog()) return -1;
        if (CErrorLogFrame* p = ErrorLogPane()) p->ShowPane(false, false, true);
        return 1;
    case WM_SHELL_LOG_BEEP:
        if (ErrorLog()) ErrorLog()->m_bBeep = wp != 0;
        return 0;
    case WM_SHELL_CLOSING_FLAG:
        if (lp) *reinterpret_cast<int*>(lp) = m_bClosingByCommand;
        return 1;
    case WM_SHELL_OPEN_FILE:
        // The file is opened through the template of the project's own document, so nothing
        // happens without a project window, document or template.
        if (HWND p = ProjectWnd())
            if (auto* v = dynamic_cast<View*>(Wnd::FromHandle(p)))
                if (Document* d = v->GetDocument())
                    if (DocTemplate* t = d->GetDocTemplate(); t && text) t->OpenDocumentFile(text, TRUE);
        return 0;
    case WM_SHELL_TWO_INTS:
        if (lp) {
            reinterpret_cast<int*>(lp)[0] = m_reserved[0];
            reinterpret_cast<int*>(lp)[1] = m_reserved[1];
        }
        return 1;
    case WM_SHELL_ONE_INT:
        if (lp) *reinterpret_cast<int*>(lp) = m_reserved[2];
        return 1;
    case WM_SHELL_PRESENT: return 1;
    case WM_SHELL_CONTEXT_HELP: OnHelp(); return 0;
    case WM_SHELL_BROWSER: return CBrevinor::BrowserRegistered() ? 1 : 0;
    default:
        // Seven consecutive messages stand for fields 0 to 6, so WM_SHELL_SET_PANE + 2 sets field
        // 2.
        if (msg >= WM_SHELL_SET_PANE && msg <= WM_SHELL_SET_PANE + 6)
            return m_pStatus ? m_pStatus->SetPane(int(msg - WM_SHELL_SET_PANE), int(wp), text) : 0;
        if (handled) *handled = false;
        return 0;
    }
}

LRESULT CMainFrame::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
    bool handled = false;
    if (msg != WM_SETMESSAGESTRING) {
        LRESULT r = ShellMessage(msg, wp, lp, &handled);
        if (handled) return r;
    }
    if (msg == WM_CHAR) {
        const int ch = int(wp);
        // Escape and the letter R typed at the frame are meant for the active view; without one
        // they are dropped and not passed to the base class.
        if (ch == 27 || ch == 'R' || ch == 'r') {
            if (MDIChildWnd* c = ActiveChild())
                if (View* v = c->GetActiveView()) return v->SendMessage(WM_CHAR, wp, lp);
            return 0;
        }
        if (ch == ':') {
            static const char colon[] = ":";
            // The text must be exactly ":" and nothing more, the same form in which ShellMessage
            // passes WM_SHELL_COMMANDTEXT on to the pane.
            if (m_pOutput && m_pOutput->m_hWnd) m_pOutput->SendMessage(WM_SHELL_COMMANDTEXT, 0, LPARAM(colon));
            return 0;
        }
    }
    // Handled here so that every close request goes through OnClose, with its questions and its
    // order of destruction, and not through the default closing of the base class.
    if (msg == WM_CLOSE) {
        OnClose();
        return 0;
    }
    return MDIFrameWnd::WindowProc(msg, wp, lp);
}

}  // namespace shell
