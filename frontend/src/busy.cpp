// The busy state and its list of commands.
#include "plat/plat.h"
#include "busy.h"

#include <list>

#include "cmdstate.h"
#include "jqids.h"
#include "jqstate.h"
#include "jqtmpl.h"
#include "notify.h"
#include "plat/app.h"
#include "services.h"

using namespace plat;

namespace jq {

namespace {

// One registered command with the state it had before the busy time. Both setters below go through
// the list on every call; the two saved flags make sure a repeated busy call does not record the
// greyed state as the one to bring back.
struct BusyCommand {
    UINT id = 0;
    UINT menuState = 0;
    int state = 0;  // given at registration, not used
    int enabled = 1, checked = 0;
    bool menuSaved = false, commandSaved = false;
};

std::list<BusyCommand> g_commands;
unsigned g_mask = 0;
// EditorLocked as it stood when the mask was last 0, so that going idle unlocks only an editor the
// busy state itself locked.
int g_lockBefore = 0;
bool g_commandsBusy = false, g_menusBusy = false;
bool g_dialogWasMinimised = false;
// Set while the report dialog is held down. It keeps g_dialogWasMinimised from being taken again
// after the dialog has been minimised here.
bool g_dialogBusy = false;

// The same command is sent to lock and to unlock, so callers test EditorLocked first.
void Lock() { plat::SendMessage(S().FrameWindow, WM_COMMAND, ID_LOCK, kInternal); }

void EnableReportDialog(bool on) {
    HWND d = S().ReportDialog;
    if (!d || !IsWindow(d)) return;
    EnableWindow(d, on ? TRUE : FALSE);
}

// The report dialog goes out of the way while busy; another modeless dialog cannot be closed.
void SetModelessSysMenu(bool busy) {
    if (HWND d = S().ReportDialog; d && IsWindow(d)) {
        HMENU sys = GetSystemMenu(d, FALSE);
        if (busy) {
            // SetCommandsBusy and SetMenusBusy both come through here in one busy change. Without
            // the test the second pass would find the dialog already iconic and the idle step
            // would never restore it.
            if (!g_dialogBusy) g_dialogWasMinimised = IsIconic(d) != 0;
            g_dialogBusy = true;
            if (!IsIconic(d)) ShowWindow(d, SW_MINIMIZE);
            if (sys)
                EnableMenuItem(sys, SC_RESTORE, MF_BYCOMMAND | MF_GRAYED);
            else
                EnableWindow(d, FALSE);
        } else if (g_dialogBusy) {
            g_dialogBusy = false;
            if (sys)
                EnableMenuItem(sys, SC_RESTORE, MF_BYCOMMAND | MF_ENABLED);
            else
                EnableWindow(d, TRUE);
            if (!g_dialogWasMinimised && IsIconic(d)) ShowWindow(d, SW_RESTORE);
        }
        return;
    }
    // Reached only when there is no report dialog window; this dialog merely has its close item
    // greyed.
    if (HWND d = S().ActiveModelessDialog; d && IsWindow(d))
        if (HMENU sys = GetSystemMenu(d, FALSE))
            EnableMenuItem(sys, SC_CLOSE, MF_BYCOMMAND | (busy ? MF_GRAYED : MF_ENABLED));
}

void GreySystemMenu(HWND w, bool busy) {
    HMENU sys = w ? GetSystemMenu(w, FALSE) : nullptr;
    for (int i = 0; sys && i < GetMenuItemCount(sys); ++i)
        EnableMenuItem(sys, UINT(i), MF_BYPOSITION | (busy ? MF_GRAYED : MF_ENABLED));
}

void SetSystemMenus(bool busy) {
    HWND main = GetMainHwnd();
    GreySystemMenu(main, busy);
    if (S().MDIClientWindow)
        for (HWND c = GetWindow(S().MDIClientWindow, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
            GreySystemMenu(c, busy);
    if (main) DrawMenuBar(main);
}

// Saves and disables each command on the way in, puts the saved state back on the way out. The
// check mark is kept while disabled. A command registered during a busy time is picked up by the
// next busy call.
bool SetCommandsBusy(bool busy) {
    const bool was = g_commandsBusy;
    g_commandsBusy = busy;
    SetModelessSysMenu(busy);
    for (BusyCommand& c : g_commands) {
        if (busy && !c.commandSaved) {
            c.enabled = 1, c.checked = 0;
            GetCommandState(c.id, &c.enabled, &c.checked);
            PutCommandState(c.id, 0, c.checked);
            c.commandSaved = true;
        } else if (!busy && c.commandSaved) {
            PutCommandState(c.id, c.enabled, c.checked);
            c.commandSaved = false;
        }
    }
    EnableDesktopTools(busy ? 0 : 1);
    RefreshShellCommandUI();
    return was;
}

bool SetMenusBusy(bool busy) {
    const bool was = g_menusBusy;
    HMENU shared = GetSharedMenu();
    // Without a shared menu nothing is changed, so the saved menu states stay for a later call.
    if (!shared) return was;
    g_menusBusy = busy;
    SetModelessSysMenu(busy);
    for (BusyCommand& c : g_commands) {
        if (busy && !c.menuSaved) {
            c.menuState = GetMenuState(shared, c.id, MF_BYCOMMAND);
            c.menuSaved = true;
            // An item that was already grey is left alone here, and the idle branch does not
            // enable it either.
            if (!(c.menuState & (MF_GRAYED | MF_DISABLED))) EnableMenuItem(shared, c.id, MF_BYCOMMAND | MF_GRAYED);
        } else if (!busy && c.menuSaved && !(c.menuState & (MF_GRAYED | MF_DISABLED))) {
            c.menuSaved = false;
            EnableMenuItem(shared, c.id, MF_BYCOMMAND | MF_ENABLED);
        }
    }
    SetSystemMenus(busy);
    if (S().ProjectMode) NotifyProject(PN_LOCK, busy ? 1 : 0, nullptr);
    return was;
}

void UseAccelerators(HACCEL table) {
    S().CurrentAccelerators = table;
    if (S().CircuitTemplate) S().CircuitTemplate->m_hAccelTable = table;
}

}  // namespace

// Bits are not counted: 8 set, then 0x1F set, gives 0x1F; clearing 8 leaves 0x17, still busy, and
// clearing 0x1F gives 0 and goes idle. The same work runs on every call, not only when the mask
// changes between zero and nonzero.
unsigned SetBusyState(unsigned bits, int set) {
    const unsigned before = g_mask;
    if (before == 0) g_lockBefore = S().EditorLocked;
    if (set && bits)
        g_mask |= bits;
    else if (set)
        g_mask = 0;
    else
        g_mask &= ~bits;
    // Files dropped on the frame are refused while busy.
    if (S().FrameWindow && IsWindow(S().FrameWindow)) DragAcceptFiles(S().FrameWindow, g_mask == 0);
    if (g_mask != 0) {
        // Bit 0 alone leaves the dialog enabled; 0x1F and 8 both have a bit within 0x1E and
        // disable it.
        EnableReportDialog((g_mask & 0x1E) == 0);
        UseAccelerators(S().BlockedAccelerators);
        // Comes before SetCommandsBusy, because ID_LOCK is itself one of the standard commands
        // disabled there. The idle branch keeps the mirrored order: commands come back first, then
        // the lock is undone.
        if (!S().EditorLocked) Lock();
        SetCommandsBusy(true);
        SetMenusBusy(true);
    } else {
        SetCommandsBusy(false);
        SetMenusBusy(false);
        if (g_lockBefore == 0 && S().EditorLocked) Lock();
        UseAccelerators(S().NormalAccelerators);
        EnableReportDialog(true);
    }
    return before;
}

unsigned BusyMask() { return g_mask; }

// A null list registers nothing. Nothing checks for an id given twice: the second entry would take
// its saved state after the first had already disabled the command, so register each id once.
int RegisterBusyCommands(int mode, const int* v) {
    for (; v && v[0]; v += mode == 0 ? 2 : 3) {
        const int count = mode == 0 ? 1 : v[1];
        const int state = mode == 0 ? v[1] : v[2];
        for (int k = 0; k < count; ++k) {
            BusyCommand c;
            c.id = UINT(v[0] + k);
            c.state = state;
            g_commands.push_front(c);
        }
    }
    return 1;
}

void RegisterStandardBusyCommands() {
    const int single[] = {ID_LOCK,
                          0,
                          ID_ANALYSIS,
                          0,
                          ID_REPORT_EDITOR,
                          0,
                          ID_MODIFY_REPORTS,
                          0,
                          ID_DISPLAY_REPORTS,
                          0,
                          ID_DISPLAY_SELECTED_REPORTS,
                          0,
                          1138,
                          0,
                          ID_BUSY_213,
                          0,
                          ID_ACCUMULATE,
                          0,
                          0};
    // Covers the 15 ids from ID_PICK_LIST_FIRST to ID_PICK_LIST_FIRST + 14; the last 0 ends the
    // list.
    const int range[] = {ID_PICK_LIST_FIRST, 15, 0, 0};
    RegisterBusyCommands(0, single);
    RegisterBusyCommands(1, range);
}

// The saved states go with the entries, so the state must be idle before this is called.
void FreeBusyCommandList() { g_commands.clear(); }

int ResetBusyState() {
    // Goes idle while the list still holds what has to be restored; only then may the list be
    // emptied.
    if (g_mask) SetBusyState(0, 1);
    g_mask = 0;
    g_commandsBusy = g_menusBusy = g_dialogBusy = false;
    FreeBusyCommandList();
    return 1;
}

}  // namespace jq
