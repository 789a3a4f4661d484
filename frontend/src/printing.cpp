// The Print command: the print state and the printer settings, the Print and Print Setup
// dialogs over the front end's templates, and the job that prints one document per window with
// the "Printing..." dialog open.
#include "plat/plat.h"
#include "printing.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "graphglue.h"
#include "graphwin.h"
#include "jqids.h"
#include "jqstate.h"
#include "ktitools.h"
#include "plat/app.h"
#include "plat/app/printdlg.h"
#include "reportwin.h"
#include "services.h"
#include "tablefmt.h"
#include "tablewin.h"
#include "winmain.h"

using namespace plat;

namespace jq {

namespace {

enum : int {
    // The three kind ids double as job kinds: Initialise passes m_kind as a button id, and
    // OnChoice passes the button id on as a kind. They must stay equal to kJobNetlist, kJobGraphs
    // and kJobTables, and consecutive for CheckRadioButton.
    IDC_KIND_NETLIST = 1001,
    IDC_KIND_GRAPHS = 1002,
    IDC_KIND_TABLES = 1003,
    IDC_WINDOWS = 1004,
    IDC_ALL = 1056,
    IDC_SELECTION = 1057,
    IDC_MONOCHROME = 1397,
    IDC_SETUP = 1024,
    IDC_PROPERTIES = 1025,
    IDC_PAPER_SOURCE = 1138,
    IDC_AUTO_ORIENTATION = 1007,
};
constexpr UINT kSetupMessage = 1027;  // the Print dialog's note before Setup runs
constexpr unsigned kPrintDialogKey = 41, kAbortDialogKey = 0;
constexpr int kPrintHelp = 1000;
constexpr const char* kGraphSection = "PrinterGraphFont";
constexpr const char* kTextSection = "PrinterTextFont";
constexpr const char* kError = "Printing Error";

// The size is kept in points beside the LOGFONT because the height in pixels is not known until
// there is a printer to ask for its resolution.
struct PrinterFont {
    LOGFONT font;
    int points = 0;
};

// One state for the whole library. The stop flag is set by the abort dialog and the abort
// procedure, and watched by the job's loop and by the window drawing, which gets its address.
struct PrintState {
    bool initialised = false;
    bool fontsSet = false;
    std::string device;
    DEVMODE settings;
    PrinterFont graphFont, textFont;
    int autoOrientation = 1, graphMono = 0, useBkColor = 0, useContrastColor = 0;
    int jobs = 0;
    int stop = 0;
    bool printing = false;
    HWND abortDialog = nullptr;
};
PrintState g_print;

struct PrintJob {
    int kind = kJobNetlist;
    std::vector<HWND> windows;
};

// The face name is cut to fit its field, and the height is left unset: PrinterFontOf works it out
// from the points.
PrinterFont DefaultFont(const char* face, int points, int weight) {
    PrinterFont f;
    std::snprintf(f.font.lfFaceName, sizeof f.font.lfFaceName, "%s", face);
    f.font.lfWeight = weight;
    f.font.lfOutPrecision = 7;
    f.font.lfClipPrecision = 48;
    f.font.lfQuality = 2;
    f.points = points;
    return f;
}

int ReadFlag(const char* key, int def) { return IniReadInt(kGraphSection, key, def, nullptr); }
void WriteFlag(const char* key, int value) { static_cast<void>(IniWriteInt(kGraphSection, key, value)); }

void Tell(HWND owner, const std::string& text, const char* caption, UINT icon) {
    MessageBox(owner ? owner : GetMainWindowHandle(), text.c_str(), caption, icon);
}

// "Unable to print!", with the printer's reason when it gave one.
void TellUnableToPrint(HDC dc) {
    const std::string why = PrintFailure(dc);
    Tell(nullptr, why.empty() ? "Unable to print!" : "Unable to print!\n" + why, kError, MB_ICONSTOP);
}

int WindowKind(HWND w) { return int(std::intptr_t(GetProp(w, KTI_PROP_MDICHILD_TYPE))); }

// The window of a report kind that holds `w`, or `w` itself.
HWND KindWindow(HWND w) {
    // Climbs from a control such as a table's grid to the nearest ancestor with a kind, stopping
    // at the MDI client. If none has a kind, the starting window is returned.
    for (HWND p = w; p && p != S().MDIClientWindow; p = GetParent(p))
        if (WindowKind(p)) return p;
    return w;
}

// A table without a layout counts as not transposed.
bool Transposed(HWND table) {
    const TableLayout* lay = LayoutOf(ReportOfWindow(table));
    return lay && lay->transposed;
}

// The height of a printer font from its point size at the printer's vertical resolution.
HFONT PrinterFontOf(const PrinterFont& f, HDC dc) {
    LOGFONT lf = f.font;
    // A negative height asks for the character height without the leading. At 600 dots per inch,
    // 12 points give 12 * 600 / 72 = 100, so -100. The caller owns the font and must delete it.
    lf.lfHeight = -MulDiv(f.points, GetDeviceCaps(dc, LOGPIXELSY), 72);
    return CreateFontIndirect(lf);
}

PrinterFont EditorFont() { return {S().EditorSettings.font, S().EditorPointSize}; }

// A table prints in its grid's font, scaled from the screen: two thirds of its size at the
// printer's resolution; a grid without a font prints in the editor's.
HFONT TableFontOf(HWND table, HDC dc) {
    HWND grid = TableGridOf(table);
    auto font = grid ? reinterpret_cast<HFONT>(SendMessage(grid, WM_GETFONT, 0, 0)) : nullptr;
    LOGFONT lf;
    // WM_GETFONT answers null for a control that uses the system font, so that case and an
    // unreadable font both end in the editor's font.
    if (!font || !GetObject(font, sizeof lf, &lf)) return PrinterFontOf(EditorFont(), dc);
    // For a screen height of -16 at 600 dots per inch, MulDiv gives 133, and two thirds in whole
    // numbers is 88. The result is positive, which Windows takes as the height of the whole cell.
    lf.lfHeight = LONG(2 * MulDiv(-lf.lfHeight, GetDeviceCaps(dc, LOGPIXELSY), 72) / 3);
    return CreateFontIndirect(lf);
}

// ---- The "Printing..." dialog and the abort procedure.

std::intptr_t AbortDialogHandler(HWND d, UINT m, WPARAM wp, LPARAM) {
    switch (m) {
    case WM_INITDIALOG:
        g_print.stop = 0;
        SetFocus(GetDlgItem(d, IDCANCEL));
        IniDialogPos(d, kAbortDialogKey, 1);
        return TRUE;
    case WM_DESTROY: IniDialogPos(d, kAbortDialogKey, 0); return TRUE;
    case WM_ACTIVATE: S().ActiveModelessDialog = LOWORD(wp) ? d : nullptr; return TRUE;
    case WM_COMMAND:
        // Cancel only raises the flag. The dialog stays open until RunJob sees the flag between
        // steps, winds up the document and destroys it.
        if (LOWORD(wp) == IDCANCEL) g_print.stop = 1;
        return TRUE;
    default: return FALSE;
    }
}

std::intptr_t AbortDialogProc(HWND d, UINT m, WPARAM wp, LPARAM lp) {
    return GuardedDialogProc(d, m, wp, lp, kPrintHelp, AbortDialogHandler, nullptr);
}

// The printing layer calls this during the job. Pumping messages here is what lets a click on
// Cancel arrive at all. Apart from Continue, the steps set the stop flag and return FALSE, so both
// the current document and RunJob's loop end.
BOOL AbortProc(HDC, int code) {
    // The job stops when the application quits.
    switch (NextPrintStep(
        code, [] { return UINT(PumpMessages()); }, [] { return g_print.stop != 0; })) {
    case PrintStep::Continue: return TRUE;
    case PrintStep::Failed: Tell(S().FrameWindow, PrintFailureText(code), kError, MB_ICONSTOP); break;
    case PrintStep::Cancelled:
    case PrintStep::Quitting: break;
    }
    g_print.stop = 1;
    return FALSE;
}

// ---- The dialogs.

// The front end's print dialogs: its templates over the layer's, the help filter, the position
// kept under its key.
class CFrontEndPrintDlg : public PrintDialog {
public:
    CFrontEndPrintDlg(BOOL setup, DWORD flags, const char* name, HWND owner) : PrintDialog(setup, flags) {
        m_templateName = name;
        m_pd.hwndOwner = owner;
        m_pd.hInstance = S().Instance;
        m_pd.lpPrintTemplateName = "PRINTDLG";
        m_pd.lpSetupTemplateName = "PRNSETUPDLG";
        m_pd.device = g_print.device;
        // The dialog works on a copy. Its changes reach g_print when the caller copies
        // m_pd.devMode back after IDOK, so Cancel leaves the settings as they were.
        m_pd.devMode = g_print.settings;
    }
    BOOL OnInitDialog() override {
        const BOOL r = PrintDialog::OnInitDialog();
        // Comes after the base class has set up its controls, because the derived dialogs select
        // entries in them.
        Initialise();
        IniDialogPos(m_hWnd, kPrintDialogKey, 1);
        return r;
    }
    // The help filter looks at the message first, then the dialog's own controls get their turn.
    // Where OnChoice returns false the base class still sees the command, which its own handling
    // of OK and the lists needs.
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override {
        MSG m{m_hWnd, msg, wp, lp, 0, {}};
        if (GraphDialogHelpFilter(&m, plat::ID_HELP, kPrintHelp)) return TRUE;
        if (msg == WM_DESTROY) IniDialogPos(m_hWnd, kPrintDialogKey, 0);
        if (msg == WM_ACTIVATE) S().ActiveModelessDialog = LOWORD(wp) ? m_hWnd : nullptr;
        if (msg == WM_COMMAND && OnChoice(LOWORD(wp), HIWORD(wp))) return TRUE;
        return PrintDialog::WindowProc(msg, wp, lp);
    }

protected:
    virtual void Initialise() = 0;
    // A control of the dialog's own was used: true when that was all.
    virtual bool OnChoice(int id, int code) = 0;
};

class CPrintSetupDlg : public CFrontEndPrintDlg {
public:
    explicit CPrintSetupDlg(HWND owner)
        : CFrontEndPrintDlg(TRUE, PD_PRINTSETUP | PD_ENABLESETUPTEMPLATE, "PRNSETUPDLG", owner) {}
    // The controls are read before the base class's OnOK, which ends the dialog.
    void OnOK() override {
        HWND d = m_hWnd;
        g_print.autoOrientation = ::plat::IsDlgButtonChecked(d, IDC_AUTO_ORIENTATION) == BST_CHECKED ? 1 : 0;
        WriteFlag("AutoOrientation", g_print.autoOrientation);
        // Stored as 1 for portrait, 2 for landscape and 0 when neither is checked; Initialise
        // leaves the buttons alone on 0.
        const int orientation = ::plat::IsDlgButtonChecked(d, PD_CTL_PORTRAIT) == BST_CHECKED    ? 1
                                : ::plat::IsDlgButtonChecked(d, PD_CTL_LANDSCAPE) == BST_CHECKED ? 2
                                                                                                 : 0;
        IniWritePrinterSetup(GetDlgItemTextString(d, PD_CTL_SETUP_PRINTER).c_str(),
                             GetDlgItemTextString(d, PD_CTL_PAPER).c_str(),
                             GetDlgItemTextString(d, IDC_PAPER_SOURCE).c_str(), orientation);
        PrintDialog::OnOK();
    }

protected:
    void Initialise() override {
        HWND d = m_hWnd;
        ::plat::SendDlgItemMessage(d, IDC_PAPER_SOURCE, CB_ADDSTRING, 0, LPARAM("Automatically Select"));
        ::plat::SendDlgItemMessage(d, IDC_PAPER_SOURCE, CB_SETCURSEL, 0, 0);
        g_print.autoOrientation = ReadFlag("AutoOrientation", 1);
        ::plat::CheckDlgButton(d, IDC_AUTO_ORIENTATION, g_print.autoOrientation ? BST_CHECKED : BST_UNCHECKED);
        // With automatic orientation on, RunJob picks the orientation from the kind of job, so the
        // two buttons are disabled.
        EnableOrientation(!g_print.autoOrientation);
        char name[260] = "", size[260] = "", source[260] = "";
        int orientation = 0;
        IniReadPrinterSetup(name, size, source, &orientation);
        // The stored choices are applied over what the base class selected; one that is empty or
        // not in its list keeps the base class's selection.
        SelectExact(PD_CTL_SETUP_PRINTER, name);
        SelectExact(PD_CTL_PAPER, size);
        SelectExact(IDC_PAPER_SOURCE, source);
        if (orientation == 1 || orientation == 2)
            ::plat::CheckRadioButton(d, PD_CTL_PORTRAIT, PD_CTL_LANDSCAPE,
                                     orientation == 1 ? PD_CTL_PORTRAIT : PD_CTL_LANDSCAPE);
        if (HWND p = ::plat::GetDlgItem(d, IDC_PROPERTIES)) ::plat::EnableWindow(p, FALSE);
    }
    bool OnChoice(int id, int) override {
        if (id == IDC_AUTO_ORIENTATION)
            EnableOrientation(::plat::IsDlgButtonChecked(m_hWnd, IDC_AUTO_ORIENTATION) != BST_CHECKED);
        // Returning false passes the click on to the base class too.
        return false;
    }

private:
    void EnableOrientation(bool on) {
        for (int id : {PD_CTL_PORTRAIT, PD_CTL_LANDSCAPE})
            if (HWND c = ::plat::GetDlgItem(m_hWnd, id)) ::plat::EnableWindow(c, on ? TRUE : FALSE);
    }
    void SelectExact(int id, const char* text) {
        if (!text || !*text) return;
        // Searches from the top for the whole text. A negative answer means it was not found, for
        // instance because a printer has been removed, and the selection stays.
        const LRESULT at = ::plat::SendDlgItemMessage(m_hWnd, id, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(text));
        if (at >= 0) ::plat::SendDlgItemMessage(m_hWnd, id, CB_SETCURSEL, WPARAM(at), 0);
    }
};

// The windows the Print dialog offers for a kind: the circuit text, the graphs, the tables that
// are not shown transposed.
std::vector<std::pair<std::string, HWND>> Printable(int kind) {
    std::vector<std::pair<std::string, HWND>> out;
    if (kind == kJobNetlist) {
        // Without a view window the list stays empty, and the dialog's OK button is then disabled.
        if (S().ViewWindow) out.emplace_back(S().CircuitFileName, S().ViewWindow);
        return out;
    }
    // Transposed tables are not offered. PrintDocument tests for them again, because a window can
    // also be printed directly without passing this list.
    for (HWND w : ReportWindows(kind == kJobGraphs ? kKindGraph : kKindTable))
        if (kind == kJobGraphs || !Transposed(w)) out.emplace_back(GetWindowTextString(w), w);
    return out;
}

class CPrintReportsDlg : public CFrontEndPrintDlg {
public:
    CPrintReportsDlg(HWND owner, PrintJob* job)
        : CFrontEndPrintDlg(FALSE,
                            PD_NOPAGENUMS | PD_HIDEPRINTTOFILE | PD_USEDEVMODECOPIES | PD_ENABLEPRINTTEMPLATE |
                                PD_ENABLESETUPTEMPLATE,
                            "PRINTDLG", owner),
          m_job(job) {}
    void OnOK() override {
        HWND d = m_hWnd, list = ::plat::GetDlgItem(d, IDC_WINDOWS);
        const int count = int(::plat::SendMessage(list, LB_GETCOUNT, 0, 0));
        std::vector<int> chosen;
        if (::plat::IsDlgButtonChecked(d, IDC_SELECTION) == BST_CHECKED) {
            // The selection count is negative if the list box reports an error; the max turns that
            // into an empty choice before it is used as a size.
            chosen.resize(size_t(std::max(0, int(::plat::SendMessage(list, LB_GETSELCOUNT, 0, 0)))));
            if (!chosen.empty())
                ::plat::SendMessage(list, LB_GETSELITEMS, WPARAM(chosen.size()), LPARAM(chosen.data()));
        } else {
            for (int i = 0; i < count; ++i) chosen.push_back(i);
        }
        // With nothing chosen the dialog stays open with the focus in the list, and the job is
        // left as it was.
        if (chosen.empty()) {
            ::plat::SetFocus(list);
            return;
        }
        m_job->kind = m_kind;
        // The job is filled just here, at OK. The windows come from the item data, so two windows
        // with the same title are still told apart.
        m_job->windows.clear();
        for (int i : chosen)
            m_job->windows.push_back(reinterpret_cast<HWND>(::plat::SendMessage(list, LB_GETITEMDATA, WPARAM(i), 0)));
        PrintDialog::OnOK();
    }

protected:
    void Initialise() override {
        HWND d = m_hWnd;
        // The kind offered first follows the active window; with no report active it is the
        // circuit text.
        const int active = GetReportKind(GetActiveReportWindow());
        m_kind = active == kKindGraph                              ? kJobGraphs
                 : active == kKindTable || active == 15 /* text */ ? kJobTables
                                                                   : kJobNetlist;
        ::plat::CheckRadioButton(d, IDC_KIND_NETLIST, IDC_KIND_TABLES, m_kind);
        ::plat::CheckDlgButton(d, IDC_MONOCHROME, g_print.graphMono ? BST_CHECKED : BST_UNCHECKED);
        ChooseKind(m_kind);
    }
    bool OnChoice(int id, int code) override {
        HWND d = m_hWnd;
        switch (id) {
        case IDC_KIND_NETLIST:
        case IDC_KIND_GRAPHS:
        case IDC_KIND_TABLES:
            if (code != BN_CLICKED) return false;
            ::plat::CheckRadioButton(d, IDC_KIND_NETLIST, IDC_KIND_TABLES, id);
            ChooseKind(id);
            return true;
        case IDC_ALL:
        case IDC_SELECTION:
            if (code != BN_CLICKED) return false;
            ::plat::CheckRadioButton(d, IDC_ALL, IDC_SELECTION, id);
            ChooseRange(id == IDC_SELECTION);
            return true;
        case IDC_WINDOWS:
            if (code == LBN_SELCHANGE) EnableOK();
            return false;
        case IDC_MONOCHROME:
            // Goes straight into the shared state and not into the job, so the choice is there the
            // next time the dialog opens.
            g_print.graphMono = ::plat::IsDlgButtonChecked(d, IDC_MONOCHROME) == BST_CHECKED;
            return true;
        case IDC_SETUP:
            ::plat::SendMessage(d, kSetupMessage, 0, 0);
            // PrintSetupDialog returns 0 on OK. The new settings must be copied into this dialog,
            // because PrintReports later writes the dialog's settings back to g_print and would
            // otherwise undo what Setup changed.
            if (PrintSetupDialog(d) == 0) m_pd.devMode = g_print.settings;
            return true;
        default: return false;
        }
    }

private:
    // Fills the list anew for the kind and starts with Selection on its first entry. Redrawing is
    // off while the entries go in, and must be switched on again afterwards.
    void ChooseKind(int kind) {
        HWND d = m_hWnd, list = ::plat::GetDlgItem(d, IDC_WINDOWS);
        m_kind = kind;
        if (HWND mono = ::plat::GetDlgItem(d, IDC_MONOCHROME))
            ::plat::EnableWindow(mono, kind == kJobGraphs ? TRUE : FALSE);
        ::plat::SendMessage(list, WM_SETREDRAW, FALSE, 0);
        ::plat::SendMessage(list, LB_RESETCONTENT, 0, 0);
        HDC dc = GetDC(list);
        TEXTMETRIC tm;
        GetTextMetrics(dc, &tm);
        int extent = 0;
        for (const auto& [text, window] : Printable(kind)) {
            const LRESULT at = ::plat::SendMessage(list, LB_ADDSTRING, 0, LPARAM(text.c_str()));
            ::plat::SendMessage(list, LB_SETITEMDATA, WPARAM(at), LPARAM(window));
            SIZE sz{};
            GetTextExtentPoint32(dc, text.c_str(), int(text.size()), &sz);
            // The widest title plus one average character becomes the scroll range, so long paths
            // can be scrolled into view.
            extent = std::max(extent, int(sz.cx + tm.tmAveCharWidth));
        }
        ReleaseDC(list, dc);
        ::plat::SendMessage(list, LB_SETHORIZONTALEXTENT, WPARAM(extent), 0);
        // A freshly filled list has no selection; choosing the first entry lets OK be used at
        // once.
        if (::plat::SendMessage(list, LB_GETCOUNT, 0, 0) > 0) ::plat::SendMessage(list, LB_SETSEL, TRUE, 0);
        ::plat::SendMessage(list, WM_SETREDRAW, TRUE, 0);
        ::plat::CheckRadioButton(d, IDC_ALL, IDC_SELECTION, IDC_SELECTION);
        ChooseRange(true);
    }
    // The list can be used for Selection only. OK is worked out again because the two ranges count
    // different things.
    void ChooseRange(bool selection) {
        if (HWND list = ::plat::GetDlgItem(m_hWnd, IDC_WINDOWS)) ::plat::EnableWindow(list, selection ? TRUE : FALSE);
        EnableOK();
    }
    void EnableOK() {
        HWND d = m_hWnd, list = ::plat::GetDlgItem(d, IDC_WINDOWS);
        const bool selection = ::plat::IsDlgButtonChecked(d, IDC_SELECTION) == BST_CHECKED;
        // Selection needs at least one chosen entry, while All needs just a list that is not
        // empty.
        const LRESULT n = ::plat::SendMessage(list, selection ? LB_GETSELCOUNT : LB_GETCOUNT, 0, 0);
        if (HWND ok = ::plat::GetDlgItem(d, IDOK)) ::plat::EnableWindow(ok, n > 0 ? TRUE : FALSE);
    }

    // Owned by PrintReports, whose local job outlives the modal dialog.
    PrintJob* m_job;
    int m_kind = kJobNetlist;
};

// ---- The job.

// A window's title; the circuit text takes its frame's, which is its document's.
std::string TitleOf(HWND window, int kind) {
    HWND titled = kind == kJobNetlist && GetParent(window) ? GetParent(window) : window;
    std::string title = GetWindowTextString(titled);
    if (!title.empty()) return title;
    // A window with an empty title falls back on its document's title when it is a view; otherwise
    // the empty title is returned.
    auto* v = dynamic_cast<View*>(Wnd::FromHandle(window));
    return v && v->GetDocument() ? v->GetDocument()->GetTitle() : title;
}

std::string DocumentName(HWND given, HWND window, int kind) {
    char name[400];
    if (given) {
        // A window printed directly is named by its title, a job from the dialog by its number.
        // The counter moves on in both cases: after one direct print, the first dialog document is
        // "Print Job#1".
        std::snprintf(name, sizeof name, "%s - %s", "TOLVEX CORPORATION", TitleOf(window, kind).c_str());
    } else {
        std::snprintf(name, sizeof name, "%s - Print Job#%d", "TOLVEX CORPORATION", g_print.jobs);
    }
    ++g_print.jobs;
    return name;
}

// The font a window prints in.
HFONT FontFor(HWND window, HDC dc) {
    // Graphs and text reports use the printer fonts from the settings, tables their grid's font,
    // and the circuit text the editor's. The caller deletes the font.
    switch (GetReportKind(window)) {
    case kKindGraph: return PrinterFontOf(g_print.graphFont, dc);
    case kKindTable: return TableFontOf(window, dc);
    case 15:
    case kKindOutput: return PrinterFontOf(g_print.textFont, dc);
    default: return PrinterFontOf(EditorFont(), dc);
    }
}

// One document: false when the job is to end.
bool PrintDocument(HDC dc, HWND given, HWND window, int kind) {
    // Returning true lets the job go on to its next window, even if this one was skipped. The name
    // is held in a local because the document record keeps only a pointer to it.
    const std::string name = DocumentName(given, window, kind);
    DOCINFO di;
    di.lpszDocName = name.c_str();
    if (StartDoc(dc, &di) <= 0) {
        if (!PrintCancelled(dc)) TellUnableToPrint(dc);  // no file named: the user stopped it
        return false;
    }
    const bool table = GetReportKind(window) == kKindTable;
    if (table && Transposed(window)) {
        // The document has been started by this point, so it is dropped before the message; the
        // other windows of the job still print.
        AbortDoc(dc);
        Tell(nullptr, "Cannot print table in transpose mode.", "Brevinor Print", MB_ICONEXCLAMATION);
        return true;
    }
    const bool mono = kind == kJobGraphs && g_print.graphMono;
    if (mono) SetGraphColorMono(window);
    HFONT font = FontFor(window, dc);
    bool drawn = StartPage(dc) > 0;
    if (drawn) PrintReportWindow(window, dc, font, &g_print.stop);
    if (mono) UpdateGraphicWindowAttributes(nullptr, window, 1);
    // EndPage stands first in the condition so that it runs even when StartPage failed. The page
    // counts as drawn only if both succeeded.
    drawn = EndPage(dc) > 0 && drawn;
    if (font) DeleteObject(font);
    if (!drawn || g_print.stop) {
        // Cancel ends the job quietly; a page the printer refused is told.
        if (!g_print.stop) TellUnableToPrint(dc);
        AbortDoc(dc);
        return false;
    }
    if (EndDoc(dc) <= 0) {
        TellUnableToPrint(dc);
        return false;
    }
    return true;
}

void RunJob(const PrintJob& job, HWND given) {
    StatusText("Printing ...");
    // Works on a copy, so the orientation chosen for this job does not stay in the user's
    // settings.
    DEVMODE settings = g_print.settings;
    if (g_print.autoOrientation) {
        settings.dmOrientation = job.kind == kJobGraphs ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
        // A printer driver ignores an orientation whose bit is missing from dmFields.
        settings.dmFields |= DM_ORIENTATION;
    }
    HDC dc = CreateDC(nullptr, g_print.device.c_str(), nullptr, &settings);
    if (!dc) {
        Tell(nullptr, "Cannot create printer device context!", kError, MB_ICONSTOP);
        StatusText("");
        return;
    }
    static_cast<void>(SetAbortProc(dc, AbortProc));
    // The whole suite waits for the job: no other command can start one meanwhile.
    HWND main = GetMainWindowHandle();
    g_print.printing = true;
    // Must come before the first window is printed, or a Cancel from an earlier job would end this
    // one at once.
    g_print.stop = 0;
    g_print.abortDialog = CreateDialogParam(S().Instance, "PRINTABORT", main, AbortDialogProc, 0);
    // Remembered so that a main window that was already disabled by someone else is not enabled at
    // the end.
    const bool wasEnabled = main && IsWindowEnabled(main);
    if (wasEnabled) EnableWindow(main, FALSE);
    for (HWND w : job.windows) {
        if (g_print.stop) break;
        // Messages are handled during the job, so a window on the list may have closed since it
        // was chosen; it is passed over.
        if (!w || !IsWindow(w)) continue;
        if (!PrintDocument(dc, given, w, job.kind)) break;
    }
    // The main window is enabled before the dialog goes. The other way round, Windows would find
    // it disabled and could activate another application's window.
    if (wasEnabled) EnableWindow(main, TRUE);
    if (g_print.abortDialog && IsWindow(g_print.abortDialog)) DestroyWindow(g_print.abortDialog);
    g_print.abortDialog = nullptr;
    g_print.printing = false;
    DeleteDC(dc);
    StatusText("");
}

}  // namespace

// Drops the printer, fonts and flags together. InitPrinterDefaults has to run again before the
// next job.
void ResetPrintState() { g_print = PrintState{}; }

void InitPrinterSettings() {
    // The defaults are set once, so fonts already in memory are not overwritten by a later call.
    if (!g_print.fontsSet) {
        g_print.graphFont = DefaultFont("Arial", 12, 700);
        g_print.textFont = DefaultFont("Courier New", 10, 400);
        g_print.fontsSet = true;
    }
    for (auto [section, font] :
         {std::pair{kGraphSection, &g_print.graphFont}, std::pair{kTextSection, &g_print.textFont}}) {
        const bool graph = section == kGraphSection;
        // A section found in the settings file is read into memory; a missing one is written from
        // memory, so the file has both afterwards. The four flags belong to the graph section,
        // hence the early continue for text.
        if (IniIsSectionExist(section)) {
            ReadINIFont(section, &font->font, &font->points);
            if (!graph) continue;
            g_print.autoOrientation = ReadFlag("AutoOrientation", 1);
            g_print.graphMono = ReadFlag("GraphMono", 0);
            g_print.useBkColor = ReadFlag("UseBkColor", 0);
            g_print.useContrastColor = ReadFlag("UseContrastColor", 0);
            continue;
        }
        WriteINIFont(section, &font->font, font->points);
        if (!graph) continue;
        WriteFlag("AutoOrientation", g_print.autoOrientation);
        WriteFlag("GraphMono", g_print.graphMono);
        WriteFlag("UseBkColor", g_print.useBkColor);
        WriteFlag("UseContrastColor", g_print.useContrastColor);
    }
}

// Returns 0 when a printer is known and 1 when Windows has no default. The fonts and flags are set
// up either way, but initialised stays false without a printer, so a later call tries again.
int InitPrinterDefaults() {
    if (g_print.initialised) return 0;
    PRINTDLG pd;
    pd.Flags = PD_RETURNDEFAULT | PD_PRINTSETUP;
    const bool found = PrintDlg(&pd) != FALSE;
    if (found) {
        g_print.device = pd.device;
        g_print.settings = pd.devMode;
        g_print.initialised = true;
    }
    InitPrinterSettings();
    return found ? 0 : 1;
}

void SavePrinterSettings() {
    if (!g_print.initialised) return;
    // A second call then writes nothing, and the next InitPrinterDefaults asks for the default
    // printer anew.
    g_print.initialised = false;
    WriteINIFont(kGraphSection, &g_print.graphFont.font, g_print.graphFont.points);
    WriteINIFont(kTextSection, &g_print.textFont.font, g_print.textFont.points);
    WriteFlag("AutoOrientation", g_print.autoOrientation);
    WriteFlag("GraphMono", g_print.graphMono);
    WriteFlag("UseBkColor", g_print.useBkColor);
    WriteFlag("UseContrastColor", g_print.useContrastColor);
}

// Returns 0 when the user pressed OK and 1 otherwise, without touching the settings in the second
// case.
int PrintSetupDialog(HWND owner) {
    InitPrinterDefaults();
    CPrintSetupDlg dlg(owner);
    if (dlg.DoModal() != IDOK) return 1;
    g_print.settings = dlg.m_pd.devMode;
    return 0;
}

HWND GetActiveReportWindow() {
    auto* mdi = dynamic_cast<MDIFrameWnd*>(GetMainWnd());
    HWND active = mdi ? mdi->MDIGetActiveHwnd() : nullptr;
    // When no child is reported as active, the topmost child of the MDI client is taken instead. A
    // child that is not a graph, table or output window gives the circuit's view.
    if (!active && S().MDIClientWindow) active = GetWindow(S().MDIClientWindow, GW_CHILD);
    if (!active) return S().ViewWindow;
    const int kind = WindowKind(active);
    return kind == kKindGraph || kind == kKindTable || kind == kKindOutput ? active : S().ViewWindow;
}

int PrintReports(HWND owner, HWND window) {
    // The abort procedure handles messages while a job runs, so a second print command can arrive
    // in the middle of the first.
    if (g_print.printing) return 1;  // one job at a time
    InitPrinterDefaults();
    PrintJob job;
    if (!window) {
        bool started = false;
        // If the first try fails, the state is reset and the default printer looked up once more
        // before the user is told. The reset also drops the fonts and flags, which
        // InitPrinterDefaults then loads again.
        for (int attempt = 0; attempt < 2 && !started; ++attempt) {
            started = FindDialogTemplate(S().Instance, "PRINTDLG") != nullptr && g_print.initialised;
            if (!started) {
                ResetPrintState();
                InitPrinterDefaults();
            }
        }
        if (!started) {
            Tell(owner, "Cannot initialize printer dialog box!", kError, MB_ICONSTOP);
            return 1;
        }
        CPrintReportsDlg dlg(owner, &job);
        // An empty list of windows is treated like Cancel.
        if (dlg.DoModal() != IDOK || job.windows.empty()) return 1;
        g_print.settings = dlg.m_pd.devMode;
    } else {
        // A window given by the caller prints without a dialog. It may be a control inside a
        // report, so the report window that holds it is found first.
        window = KindWindow(window);
        const int kind = GetReportKind(window);
        job.kind = kind == kKindGraph ? kJobGraphs : kind == kKindTable || kind == 15 ? kJobTables : kJobNetlist;
        job.windows = {window};
    }
    // The window is null for a job from the dialog, which makes DocumentName number its documents
    // instead of naming them.
    RunJob(job, window);
    return 0;
}

}  // namespace jq
