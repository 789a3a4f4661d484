// Graph printing: one graph window on the default printer as a one-page job in landscape (the
// PDF printer asks for its file), with
// a modeless "Printing..." dialog whose Cancel aborts it. The application's messages run while
// the printer works; a quit asked for meanwhile is passed on, and a close of the graph waits
// until the job has ended.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "gwbase.h"
#include "plugkit/plugmsg.h"
#include "gwstate.h"
#include "gwwindows.h"
#include "plat/msgbox.h"
#include "plat/print.h"

namespace gw {

namespace {

constexpr int kAbortHelp = 1000;

// The printer found on the first call, kept for the library's life.
struct Printer {
    bool asked = false;
    bool found = false;
    std::string device;
    DEVMODE settings;
};

struct PrintState {
    Printer printer;
    HDC dc = nullptr;
    bool abort = false;
    int jobs = 0;
    bool quit = false;
    int quitCode = 0;
    HWND printing = nullptr;    // the frame being printed
    std::vector<HWND> closing;  // frames whose close waits for the job
    HWND dialog = nullptr;
} g_print;

void ErrorMessage(const char* text) { MessageBox(GetHWNDFrame(), text, "Printing Error", MB_ICONHAND); }

// "Unable to print!" with the printer's own reason when it gives one (the file and why).
void PrintFailed(HDC dc) {
    const std::string why = PrintFailure(dc);
    ErrorMessage(why.empty() ? "Unable to print!" : ("Unable to print!\n" + why).c_str());
}

// The application's messages while the printer works. A quit is taken from the queue only to
// be posted again once the job is over.
UINT PumpPrintMessages() {
    HWND active = nullptr;
    if (auto cb = Lib().callbacks.getActiveGraphDialog) cb(&active);
    if (g_print.quit) return WM_QUIT;
    MSG m;
    UINT last = 0;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        last = m.message;
        if (m.message == WM_QUIT) {
            g_print.quit = true;
            g_print.quitCode = int(m.wParam);
            break;
        }
        if (g_print.dialog && IsWindow(g_print.dialog) && IsDialogMessage(g_print.dialog, &m)) continue;
        if (active && IsWindow(active) && IsDialogMessage(active, &m)) continue;
        if (Lib().hostAccel && GetHWNDFrame() && TranslateAccelerator(GetHWNDFrame(), Lib().hostAccel, &m)) continue;
        TranslateMessage(m);
        DispatchMessage(m);
    }
    return g_print.quit ? UINT(WM_QUIT) : last;
}

BOOL AbortProc(HDC, int code) {
    // A quit waits for the end of the job (PumpPrintMessages keeps it).
    switch (NextPrintStep(code, PumpPrintMessages, [] { return g_print.abort; })) {
    case PrintStep::Continue:
    case PrintStep::Quitting: return TRUE;
    case PrintStep::Cancelled: return FALSE;
    case PrintStep::Failed: break;
    }
    ErrorMessage(PrintFailureText(code));
    g_print.abort = true;
    return FALSE;
}

std::intptr_t AbortDlgProc(HWND d, UINT m, WPARAM wp, LPARAM lp) {
    if (DialogFilter(d, m, wp, lp, kAbortHelp)) return TRUE;
    switch (m) {
    case WM_INITDIALOG:
        g_print.abort = false;
        SetFocus(GetDlgItem(d, IDCANCEL));
        IniDialogPos(d, 0, 1);
        return TRUE;
    case WM_DESTROY: IniDialogPos(d, 0, 0); return TRUE;
    case WM_ACTIVATE:
        if (auto cb = Lib().callbacks.setActiveGraphDialog) cb(d, 6, wp, lp);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wp) == IDCANCEL) g_print.abort = true;
        return TRUE;
    default: return FALSE;
    }
}

void FindPrinter() {
    Printer& p = g_print.printer;
    if (p.asked) return;
    p.asked = true;
    PRINTDLG pd;
    pd.Flags = PD_RETURNDEFAULT | PD_PRINTSETUP;
    if (!PrintDlg(&pd)) return;
    p.found = true;
    p.device = pd.device;
    p.settings = pd.devMode;
}

}  // namespace

void ForgetPrinter() { g_print.printer = Printer{}; }

namespace {

HDC PrinterContext() {
    const Printer& p = g_print.printer;
    if (!p.found) return nullptr;
    DEVMODE landscape = p.settings;
    landscape.dmOrientation = DMORIENT_LANDSCAPE;
    landscape.dmFields |= DM_ORIENTATION;
    return CreateDC(nullptr, p.device.c_str(), nullptr, &landscape);
}

std::string JobName(HWND w) {
    char name[200];
    if (w)
        std::snprintf(name, sizeof name, "%s - %s", "TOLVEX CORPORATION", GetWindowTextString(w).c_str());
    else
        std::snprintf(name, sizeof name, "%s - Print Job#%d", "TOLVEX CORPORATION", g_print.jobs);
    ++g_print.jobs;
    return name;
}

void PrintJob(HWND frame, HDC dc) {
    HWND host = GetHWNDFrame();
    g_print.dialog = CreateDialogParam(nullptr, "PRINTABORT", host, AbortDlgProc, 0);
    if (host) EnableWindow(host, FALSE);
    PumpPrintMessages();
    if (!g_print.abort) {
        const std::string name = JobName(frame);
        DOCINFO di;
        di.lpszDocName = name.c_str();
        if (StartDoc(dc, &di) <= 0) {
            if (!PrintCancelled(dc)) PrintFailed(dc);  // no file named: the user stopped it
        } else {
            if (StartPage(dc) > 0) SendMessage(frame, WM_GRAPH_RENDER, WPARAM(dc), 0);
            if (g_print.abort) {
                AbortDoc(dc);
            } else if (EndPage(dc) <= 0) {
                PrintFailed(dc);
                AbortDoc(dc);
            } else if (EndDoc(dc) <= 0) {
                PrintFailed(dc);
            }
        }
    }
    if (host) EnableWindow(host, TRUE);
    if (g_print.dialog && IsWindow(g_print.dialog)) DestroyWindow(g_print.dialog);
    g_print.dialog = nullptr;
}

}  // namespace

bool PrintingFrame(HWND frame) { return frame && frame == g_print.printing; }

void DeferClose(HWND frame) {
    if (std::find(g_print.closing.begin(), g_print.closing.end(), frame) == g_print.closing.end())
        g_print.closing.push_back(frame);
}

int PrintGraphWindow(HWND frame) {
    FindPrinter();
    ShowGraphStatus("Printing ...");
    g_print.quit = false;
    g_print.dc = PrinterContext();
    if (!g_print.dc) {
        ErrorMessage("Cannot create printer device context!");
    } else if (SetAbortProc(g_print.dc, AbortProc) > 0) {
        g_print.printing = frame;
        PrintJob(frame, g_print.dc);
        g_print.printing = nullptr;
    }
    if (g_print.dc) DeleteDC(g_print.dc);
    g_print.dc = nullptr;
    ShowGraphStatus("");
    // What waited for the job: the closes of graphs, then the quit.
    const std::vector<HWND> closing = std::move(g_print.closing);
    g_print.closing.clear();
    for (HWND w : closing)
        if (IsWindow(w)) PostMessage(w, WM_CLOSE, 0, 0);
    if (g_print.quit) PostQuitMessage(g_print.quitCode);
    g_print.quit = false;
    return 0;
}

}  // namespace gw

using namespace gw;

BRV_C_API int PrintGraph(HWND frame) {
    return Guard(0, [&] { return frame && IsWindow(frame) ? PrintGraphWindow(frame) : 0; });
}
