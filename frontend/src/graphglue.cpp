// The graph library's host functions and the graph windows.
#include "plat/plat.h"
#include "graphglue.h"

#include <cstdio>
#include <cstring>

#include "busy.h"
#include "cmdstate.h"
#include "graphwin.h"
#include "jqeng/jqeng.h"
#include "jqids.h"
#include "jqstate.h"
#include "jqtmpl.h"
#include "ktitools.h"
#include "report.h"
#include "reportwin.h"
#include "services.h"

using namespace plat;

namespace jq {

namespace {

// Connects the graph library to the front end through one static table of functions, which
// InstallGraphCallbacks fills and hands over. From then on the library calls in: commands go on to
// the circuit template, and dialog messages update the shared state and the command states.
// Commands are routed only while S().CircuitTemplate is set. Graph windows come from CreateGraph,
// are marked with their kind as a window property, and are then shown or left hidden.
GraphCallbacks g_callbacks;

// The library must pass pointers made from FrameWnd*, since the casts from void* check nothing.
// Status pane 4 is blanked on deactivation as well, and also without a template.
void OnGraphMDIActivate(int activate, void* activated, void* deactivated) {
    if (S().CircuitTemplate)
        S().CircuitTemplate->OnFrameActivate(activate, static_cast<FrameWnd*>(activated),
                                             static_cast<FrameWnd*>(deactivated));
    SetStatusPane(4, " ");
}

int FreeTraces(GraphReport* report) { return FreeTraceVectors(report); }
int FreeTrace(TraceVector* trace) { return FreeSingleTraceVector(trace); }

int SetActiveGraphDialog(HWND dialog, UINT msg, WPARAM wp, LPARAM) {
    // The low word of wParam is the activation state, 0 when the dialog loses activation; the high
    // word is the minimized flag and must not be tested with it.
    if (msg == WM_ACTIVATE) S().ActiveModelessDialog = LOWORD(wp) ? dialog : nullptr;
    return 1;
}

int GetActiveGraphDialog(HWND* out) {
    if (out) *out = S().ActiveModelessDialog;
    return 1;
}

int AllocContourTraceSlot(GraphReport* report, int points) {
    AllocContourTrace(report, points);
    return 0;
}

// Whether a graph frame's report may be modified.
int ModifiableReport(HWND frame) {
    auto* r = frame ? reinterpret_cast<GraphReport*>(GetWindowLongPtr(frame, GRAPH_LONG_REPORT)) : nullptr;
    // -1 means there is no frame or report to judge, so OnGraphCmdMsg lets the template decide; 0
    // and 1 are final answers.
    if (!r) return -1;
    return !r->specialFlag && !bIsPolarPlot(r);
}

}  // namespace

void InstallGraphCallbacks() {
    // CJQIFrame::OnCreateClient runs this for each circuit frame, so the table is emptied before
    // it is filled again.
    ClearGraphCallbacks(&g_callbacks);
    g_callbacks.onGraphCommand = OnGraphCommand;
    g_callbacks.onGraphCmdMsg = OnGraphCmdMsg;
    g_callbacks.onGraphMDIActivate = OnGraphMDIActivate;
    g_callbacks.freeTraceVectors = FreeTraces;
    g_callbacks.freeSingleTraceVector = FreeTrace;
    g_callbacks.setGraphSettingsCmdState = SetGraphSettingsCmdState;
    g_callbacks.setActiveGraphDialog = SetActiveGraphDialog;
    g_callbacks.getActiveGraphDialog = GetActiveGraphDialog;
    g_callbacks.graphDialogHelpFilter = GraphDialogHelpFilter;
    g_callbacks.onGraphMenuCommand = OnGraphMenuCommand;
    g_callbacks.addGraphPopupItems = AddGraphPopupItems;
    g_callbacks.statusPrintf = StatusPrintf;
    g_callbacks.allocContourTrace = AllocContourTraceSlot;
    InitializeGraphicCallBacks(&g_callbacks);
}

// Commands go to the circuit's frame whatever window the library names. Id 0 counts as done, and 0
// is returned when there is no template to ask. CJQIFrame::OnCommand uses this same route.
int OnGraphCommand(HWND, UINT id, LPARAM lp) {
    if (id == 0) return 1;
    if (!S().CircuitTemplate) return 0;
    return S().CircuitTemplate->OnTemplateCommand(S().FrameWindow, id, lp);
}

// The result says whether the command was dealt with on this side, and *handled whether it was
// carried out. A command the template refuses therefore gives 1 with *handled 0, while one outside
// its range gives 0 in both.
int OnGraphCmdMsg(UINT id, int code, void* extra, void* info, HWND frame, int* handled) {
    if (handled) *handled = 1;
    auto* ui = static_cast<CmdUI*>(extra);
    if (code == CN_UPDATE_COMMAND_UI && ui) {
        switch (id) {
        case ID_UNDO:
        case ID_LOCK:
        case ID_FIND:
        case ID_REPLACE:
        case ID_INCLUDE_CIRCUIT:
        case ID_RELOAD_CIRCUIT:
        case ID_COPY:
        case ID_CUT:
        // These act on the circuit text, so they are disabled while a graph frame asks.
        case ID_PASTE: ui->Enable(FALSE); return 1;
        case ID_REFRESH_GRAPHS: ui->Enable(CountReportWindows(kKindGraph) > 0); return 1;
        case ID_MODIFY_REPORTS:
            if (const int m = ModifiableReport(frame); m >= 0) {
                ui->Enable(m ? TRUE : FALSE);
                return 1;
            }
            break;
        default: break;
        }
    }
    // Ids from ID_FIRST_FRAME_COMMAND up are left to the caller for every code. Those from
    // ID_FIRST_SHELL_COMMAND up are left to it too, except when only their enabling is asked for.
    const bool outside =
        id == 0 || (code != CN_UPDATE_COMMAND_UI && id >= ID_FIRST_SHELL_COMMAND) || id >= ID_FIRST_FRAME_COMMAND;
    if (outside || !S().CircuitTemplate) {
        if (handled) *handled = 0;
        return 0;
    }
    const BOOL r = S().CircuitTemplate->OnCmdMsg(id, code, extra, static_cast<CmdHandlerInfo*>(info));
    if (handled) *handled = r;
    return 1;
}

// Moves the settings commands to state 2 when their dialog opens and back to 3 when it is
// destroyed. Kind 0 is colours, 1 is fonts, and 2 is line style together with data symbols.
int SetGraphSettingsCmdState(HWND, UINT msg, WPARAM wp, LPARAM lp, int kind) {
    if (msg == WM_INITDIALOG) {
        if (kind == 2) {
            if (wp) SetCommandState(ID_LINE_STYLE, 2);
            const auto* words = reinterpret_cast<const int*>(lp);
            // Unlike the others this does not depend on wp. The third int behind lp decides: 0
            // there, or a null lp, gives state 2, and another value gives 3.
            SetCommandState(ID_DATA_SYMBOLS, words && words[2] ? 3 : 2);
        } else if (kind == 0 && wp) {
            SetCommandState(ID_GRAPH_COLOURS, 2);
        } else if (kind == 1 && wp) {
            SetCommandState(ID_GRAPH_FONTS, 2);
        }
    } else if (msg == WM_DESTROY) {
        if (kind == 2) {
            SetCommandState(ID_DATA_SYMBOLS, 3);
            SetCommandState(ID_LINE_STYLE, 3);
        } else if (kind == 0) {
            SetCommandState(ID_GRAPH_COLOURS, 3);
        } else if (kind == 1) {
            SetCommandState(ID_GRAPH_FONTS, 3);
        }
    }
    return 1;
}

// Returns 1 only when it has shown help itself. F1 merely posts a command, so help opens later,
// when that command is dispatched, and not from inside a menu or dialog loop.
int GraphDialogHelpFilter(MSG* m, UINT helpId, int context) {
    if (!m) return 0;
    switch (m->message) {
    case WM_ENTERIDLE:
        if (GetKeyState(VK_F1) < 0) {
            // An idle reason of 2 is a menu, whose owner is the window receiving the message; for
            // a dialog box lParam holds the dialog's handle.
            HWND target = m->wParam == 2 ? m->hwnd : reinterpret_cast<HWND>(m->lParam);
            // Ends the menu or other mode first, so that the posted help command does not arrive
            // while it is still open.
            plat::SendMessage(target, WM_CANCELMODE, 0, 0);
            PostMessage(target, WM_COMMAND, LOWORD(helpId), 0);
        }
        return 0;
    case WM_ACTIVATE: S().ActiveModelessDialog = LOWORD(m->wParam) ? m->hwnd : nullptr; return 0;
    case WM_KEYDOWN:
        if (m->wParam == VK_F1) PostMessage(m->hwnd, WM_COMMAND, plat::ID_HELP, 0);
        return 0;
    case WM_COMMAND:
        if (LOWORD(m->wParam) == LOWORD(helpId)) {
            ShowHelp(unsigned(context));
            return 1;
        }
        return 0;
    default: return 0;
    }
}

// Translates the pop-up's own item into the main frame's command, marked as internal by its
// lParam. It is sent, so the command has run by the time 1 is returned.
int OnGraphMenuCommand(HWND, UINT msg, WPARAM wp, LPARAM) {
    if (msg != WM_COMMAND || LOWORD(wp) != ID_MODIFY_REPORT_ITEM) return 0;
    plat::SendMessage(GetHWNDFrame(), WM_COMMAND, ID_MODIFY_REPORTS, kInternal);
    return 1;
}

int AddGraphPopupItems(HMENU popup, GraphReport* report) {
    if (!popup) return 1;
    InsertMenu(popup, 2, MF_BYPOSITION | MF_STRING, ID_MODIFY_REPORT_ITEM, "Modify &Report");
    // Goes in at the item's own position and pushes it from 2 to 3, which is why the second
    // separator is inserted at 4. In a menu of two or more items the result is separator 2, item
    // 3, separator 4.
    InsertMenu(popup, 2, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
    InsertMenu(popup, 4, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
    if ((report && report->specialFlag) || IsPropertyDlg())
        EnableMenuItem(popup, ID_MODIFY_REPORT_ITEM, MF_BYCOMMAND | MF_GRAYED | MF_DISABLED);
    return 1;
}

int OpenGraphWindow(GraphReport* report, int newGraph) {
    HWND w = CreateGraph(report, newGraph);
    SetBusyState(kBusyGraph, 1);
    // The kind is attached before the window is shown, so code that looks windows up by this
    // property can already recognise it.
    if (w) SetProp(w, KTI_PROP_MDICHILD_TYPE, reinterpret_cast<HANDLE>(std::intptr_t(kKindGraph)));
    SetBusyState(kBusyGraph, 0);
    if (!w) return 0;
    ShowMDIChild(w, nullptr);
    return 1;
}

// Makes and marks the window as OpenGraphWindow does but does not show it; showing it is left to
// the caller.
int CreateGraphWindowHidden(GraphReport* report, int newGraph) {
    HWND w = CreateGraph(report, newGraph);
    if (w) SetProp(w, KTI_PROP_MDICHILD_TYPE, reinterpret_cast<HANDLE>(std::intptr_t(kKindGraph)));
    return w ? 1 : 0;
}

}  // namespace jq
