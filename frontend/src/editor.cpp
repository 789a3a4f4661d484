// The circuit editor and the circuit files.
#include "plat/plat.h"
#include "plat/casename.h"
#include "editor.h"

#include <strings.h>

#include <cstdio>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "analysis.h"
#include "audit.h"
#include "circuit.h"
#include "cmdstate.h"
#include "editdlg.h"
#include "jqeng/jqeng.h"
#include "jqdoc.h"
#include "jqids.h"
#include "jqtmpl.h"
#include "ktitools.h"
#include "printing.h"
#include "reportdlg.h"
#include "reportwin.h"
#include "scanner.h"
#include "services.h"
#include "winmain.h"

using namespace plat;

namespace jq {

// Keeps one circuit's text in a rich edit control in step with its file, a backup copy and a
// results store. An open request sets the names, empties the control, streams the file in, takes a
// backup and then reopens or creates the results. Edits come back as notifications that mark the
// circuit and its results as changed. Commands and window procedure share their state through S(),
// so the order of steps matters: names are set before the title is built, and the backup is put
// back before the circuit gets a new name.
int OpenResultsStore(const std::string& path) {
    errno = 0;
    const int r = fm_open(path.c_str());
    if (r != 0) {
        // Copied before the log is written, since the log's own file work may overwrite errno. It
        // was zeroed before the call, so a zero here means the engine failed without a system
        // reason, and the message then ends without one.
        const int cause = errno;
        AppendErrorLog("ERROR: The results store " + NamesOf(path).signal + " cannot be made" +
                       (cause ? ": " + std::string(std::strerror(cause)) : std::string()) + ".");
    }
    return r;
}

int CloseResultsStore(bool remove) {
    errno = 0;
    const int r = remove ? fm_close() : fm_closer();
    if (r != 0) {
        const int cause = errno;
        AppendErrorLog(std::string("ERROR: The results store cannot be ") + (remove ? "removed" : "written out") +
                       (cause ? ": " + std::string(std::strerror(cause)) : std::string()) + ".");
    }
    return r;
}

int CloseResultsStoreAsSet() { return CloseResultsStore(SysRemoveSigFile() != 0); }

namespace {

// How the circuit file ended its lines when it was read: it is written back the same way.
struct ReadLineEnds {
    LineEnds ends = LineEnds::LF;
};
// Set by OpenCircuitFile from the file just read, put back to LF for an untitled circuit, and used
// by WriteCircuitFile. It returns a reference, so callers assign through it.
LineEnds& CircuitLineEnds() { return OwnState<ReadLineEnds>().ends; }

HWND Editor() { return S().EditorWindow && IsWindow(S().EditorWindow) ? S().EditorWindow : nullptr; }

// Answers 0 when there is no live editor window, so the functions built on it can run before the
// control is created or after it is destroyed. IsEditorModified then reads as unmodified.
LRESULT ToEditor(UINT msg, WPARAM wp = 0, LPARAM lp = 0) {
    HWND e = Editor();
    return e ? plat::SendMessage(e, msg, wp, lp) : 0;
}

// The File pop-up of the frame's menu (the second when a child is maximised) and its Save item.
void EnableSave(bool on) {
    HMENU shared = GetSharedMenu();
    if (!shared) return;
    EnableMenuItem(shared, ID_FILE_SAVE_CIRCUIT, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED));
}

// Borrows the text: the string must outlive the EM_STREAMIN call that uses it. The position never
// passes the end of the text.
struct Reader {
    const std::string* text;
    size_t at = 0;
};
DWORD ReadChunk(std::uintptr_t cookie, BYTE* buf, LONG cb, LONG* pcb) {
    auto* r = reinterpret_cast<Reader*>(cookie);
    // Limits the copy to what is left. With 10000 bytes asked for 4096 at a time, the calls give
    // 4096, 4096, 1808 and then 0, and the count of 0 is what tells the control that the text has
    // ended.
    const size_t n = std::min(r->text->size() - r->at, size_t(cb));
    std::memcpy(buf, r->text->data() + r->at, n);
    r->at += n;
    *pcb = LONG(n);
    return 0;
}

DWORD WriteChunk(std::uintptr_t cookie, BYTE* buf, LONG cb, LONG* pcb) {
    // Takes the whole chunk every time and reports it as written. A smaller count or a non-zero
    // return would stop the stream early and cut the text.
    reinterpret_cast<std::string*>(cookie)->append(reinterpret_cast<const char*>(buf), size_t(cb));
    *pcb = cb;
    return 0;
}

void SetTextColour(COLORREF colour) {
    CHARFORMAT cf;
    cf.dwMask = CFM_COLOR | CFM_UNDERLINE;
    cf.crTextColor = colour;
    ToEditor(EM_SETCHARFORMAT, SCF_ALL, LPARAM(&cf));
}

// The backup holds the circuit file's bytes as they were loaded or last saved, its line ends
// among them: what Reload, Save As and a close without saving put back is the file as it was.
bool WriteBackup() {
    // An untitled circuit has no file on disk to copy. SaveFileCopy answers 0 on success, hence
    // the comparison.
    if (S().BackupFileName.empty() || S().CircuitFileName == kUntitled) return false;
    return SaveFileCopy(S().CircuitFileName, S().BackupFileName) == 0;
}

void RestoreFromBackup() {
    // Uses the current circuit and backup names, so it must run before either is changed. Without
    // a backup the circuit file stays as it is.
    if (FileExists(S().BackupFileName) && S().CircuitFileName != kUntitled)
        static_cast<void>(SaveFileCopy(S().BackupFileName, S().CircuitFileName));
}

// The results kept beside the circuit come back when they are there; else a fresh store.
void ReopenResults(const std::string& path) {
    // The previous circuit's store is ended first, before any other is opened. For an untitled
    // circuit this is the only step besides clearing the flag, and no store is left open.
    CloseResultsStoreAsSet();
    S().ResultsReloaded = 0;
    if (path == kUntitled) return;
    if (SignalFileExists(path)) {
        errno = 0;
        if (fm_openr(path.c_str()) != 0) {
            const int cause = errno;
            AppendErrorLog("ERROR: The results kept in " + NamesOf(path).signal + " cannot be read" +
                           (cause ? ": " + std::string(std::strerror(cause)) : std::string()) + ".");
        } else if (SysGetDataFromSigFile(path.c_str(), EngineMessageCallback)) {
            // Results read back belong to the circuit as loaded, so they are not outdated. This
            // undoes the 1s that AfterLoad sets, which is why OpenRequestCommand calls AfterLoad
            // first.
            S().CircuitChanged = S().ResultsOutdated = 0;
            S().ResultsReloaded = 1;
            StatusText("Ready To Display Reports");
            SetStatusPane(0, S().StatusText);
            return;
        } else {
            // The store did open but its data could not be taken over, so it has to be closed
            // before a fresh one is opened below. It is closed without being removed.
            CloseResultsStore(false);
        }
    }
    OpenResultsStore(path);
}

// What a load ends with: the caret at the start, the flags and panes as a fresh circuit has them.
void AfterLoad() {
    if (S().CircuitTemplate && S().CircuitTemplate->m_currentFrame) {
        FrameWnd* f = S().CircuitTemplate->m_currentFrame;
        if (IsIconic(f->m_hWnd)) ShowWindow(f->m_hWnd, SW_RESTORE);
    }
    ToEditor(EM_SETSEL, 0, 0);
    ShowCaretPosition(1, 1);
    SetEditorModified(0);
    S().CircuitChanged = S().ResultsOutdated = 1;
    CloseReportDialog();
    WriteAuditStamp();
}

bool MapForProject(const char* failure) {
    if (!S().ProjectMode) return true;
    // The map is built from the editor's text, not from the file, so the circuit must already be
    // loaded. Outside project mode no map is needed and the check passes.
    if (BuildElementMap(GetEditorText())) return true;
    StatusText(failure);
    return false;
}

bool ChooseFile(const char* title, DWORD flags, std::string* path) {
    std::string filter = LoadResString(IDS_OPEN_FILTER);
    // The resource separates the filter's parts with bars, while the file dialog wants them
    // separated by zero characters: "Circuits|*.cir|" becomes two zero-ended strings. The
    // std::string keeps its full length across these zeros.
    for (char& c : filter)
        if (c == '|') c = '\0';
    FileDialog dlg(TRUE, nullptr, nullptr, flags | OFN_ENABLEHOOK, nullptr, S().FrameWindow);
    dlg.m_hook = FileDialogHook;  // it keeps the dialog's place
    dlg.m_title = title;
    dlg.m_filter = filter;
    char folder[300] = "";
    IniReadFileOpenPath(folder);
    if (!S().UseWorkingDir) dlg.m_initialDir = folder;
    if (dlg.DoModal() != IDOK) return false;
    *path = dlg.GetPathName();
    return !path->empty();
}

}  // namespace

// ---- The editor window.

LRESULT CircuitEditorProc(HWND window, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_CREATE: {
        if (HMENU sys = GetSystemMenu(window, FALSE)) EnableMenuItem(sys, SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
        // Marks the view window as the editor's kind of child. WM_CLOSE takes the property off
        // again, so the two must change together.
        SetProp(S().ViewWindow, "gwwmdichildtye", reinterpret_cast<HANDLE>(std::intptr_t(kKindEditor)));
        S().EditorWindow =
            CreateWindowEx(WS_EX_CLIENTEDGE, kRichEditClass, "",
                           WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE | ES_AUTOVSCROLL |
                               ES_AUTOHSCROLL | ES_NOHIDESEL | ES_WANTRETURN | ES_SAVESEL,
                           0, 0, 0, 0, window, reinterpret_cast<HMENU>(ID_EDITOR_CONTROL), S().Instance, nullptr);
        if (!S().EditorWindow) {
            ErrorBox(LoadResString(IDS_NO_EDITOR).c_str());
            return 1;
        }
        ToEditor(EM_EXLIMITTEXT, 0, LPARAM(kEditorLimit));
        ReadINIFont("EditorFont", &S().EditorSettings.font, &S().EditorPointSize);
        ApplyEditorFont();
        ToEditor(EM_SETBKGNDCOLOR, 0, LPARAM(S().EditorSettings.colours[kColourBackground]));
        // A rich edit control sends these notifications only when asked. They arrive below as
        // EN_CHANGE in WM_COMMAND, and as EN_MSGFILTER and EN_SELCHANGE in WM_NOTIFY.
        ToEditor(EM_SETEVENTMASK, 0, ENM_CHANGE | ENM_MOUSEEVENTS | ENM_SELCHANGE);
        SetEditorTitle(kUntitled);
        S().ShortCircuitName.clear();
        ShowCaretPosition(1, 1);
        SetFocus(S().EditorWindow);
        EnableSave(false);
        return 1;
    }
    case WM_SIZE:
    case WM_MOVE: {
        RECT r;
        GetClientRect(window, &r);
        // The control is created with no size and gets its real one here, filling the host window.
        // The title is rebuilt as well, because its choice of name depends on whether the child is
        // maximised.
        if (HWND e = Editor()) MoveWindow(e, 0, 0, r.right, r.bottom, TRUE);
        UpdateCaretPosition();
        SetEditorTitle(nullptr);
        return 1;
    }
    case WM_SETFOCUS:
        if (HWND e = Editor()) SetFocus(e);
        UpdateCaretPosition();
        return 1;
    case WM_PAINT: UpdateCaretPosition(); return 0;
    case WM_CLOSE:
        if (HWND e = Editor()) DestroyWindow(e);
        S().EditorWindow = nullptr;
        if (S().ViewWindow) RemoveProp(S().ViewWindow, "gwwmdichildtye");
        return 1;
    case WM_DESTROY: return 0;
    case WM_MDIACTIVATE:
        if (reinterpret_cast<HWND>(lp) == Editor()) {
            UpdateCaretPosition();
            SetFocus(Editor());
        }
        return 0;
    case WM_NOTIFY: {
        const auto* h = reinterpret_cast<const NMHDR*>(lp);
        if (!h || h->hwndFrom != Editor()) return 0;
        if (h->code == EN_SELCHANGE) {
            UpdateCaretPosition();
            return 1;
        }
        if (h->code != EN_MSGFILTER) return 0;
        // MSGFILTER begins with an NMHDR, so the same pointer may be read as the larger structure,
        // but not before the code is known to be EN_MSGFILTER.
        const auto* f = reinterpret_cast<const MSGFILTER*>(lp);
        if (f->msg == WM_LBUTTONDBLCLK) UpdateCaretPosition();
        if (f->msg == WM_RBUTTONDOWN) {
            if (HMENU menu = LoadMenu(S().Instance, "EDITORMENU")) {
                // The click is in the editor's client coordinates and the menu wants screen ones:
                // with the client area's corner at (200, 150), a click at (10, 20) opens it at
                // (210, 170). The choice comes back to this procedure as a WM_COMMAND, because the
                // host window owns the menu.
                POINT p{GET_X_LPARAM(f->lParam), GET_Y_LPARAM(f->lParam)};
                ClientToScreen(Editor(), &p);
                TrackPopupMenu(GetSubMenu(menu, 0), TPM_RIGHTBUTTON, p.x, p.y, 0, window, nullptr);
                // A loaded menu that is not attached to a window is not freed by the system. The 1
                // returned afterwards keeps the control from handling the right click itself.
                DestroyMenu(menu);
            }
            return 1;
        }
        return 0;
    }
    case WM_COMMAND: {
        const UINT id = LOWORD(wp);
        if (id == ID_EDITOR_FONT_POPUP) {
            plat::SendMessage(S().FrameWindow, WM_COMMAND, ID_EDITOR_FONT, kInternal);
            return 1;
        }
        if (id == ID_EDITOR_PRINT) {
            PrintReports(S().FrameWindow, S().ViewWindow);
            return 1;
        }
        if (id == ID_EDITOR_COLOURS_POPUP) {
            plat::SendMessage(S().FrameWindow, WM_COMMAND, ID_EDITOR_COLOURS, kInternal);
            return 1;
        }
        if (id != ID_EDITOR_CONTROL) return 0;
        switch (HIWORD(wp)) {
        case EN_CHANGE:
            // Reached by typing, pasting and replacing. OpenCircuitFile turns ENM_CHANGE off while
            // it streams, so that loading a file does not count as an edit here.
            S().CircuitChanged = S().ResultsOutdated = 1;
            UpdateCaretPosition();
            EnableSave(true);
            return 1;
        case EN_SETFOCUS:
        case EN_HSCROLL:
        case EN_VSCROLL: UpdateCaretPosition(); return 1;
        case EN_KILLFOCUS:
        case EN_UPDATE: return 1;
        case EN_MAXTEXT: ErrorBox("Circuit Editor Text Size Error(EN_MAXTEXT)"); return 1;
        case EN_ERRSPACE:
            ErrorBox("Circuit Editor Text Size Error(EN_ERRSPACE)");
            ErrorBox(LoadResString(IDS_EDITOR_ERRSPACE).c_str());
            return 1;
        // A code without a case raises an error box, so any further notification that the control
        // is made to send through WM_COMMAND needs its own case above.
        default: ErrorBox(LoadResString(IDS_EDITOR_UNKNOWN).c_str()); return 1;
        }
    }
    default: return 0;
    }
}

int IsEditorModified() { return int(ToEditor(EM_GETMODIFY)); }
void SetEditorModified(int flag) { ToEditor(EM_SETMODIFY, WPARAM(flag)); }

std::string GetEditorText() {
    std::string text;
    if (!Editor()) return text;
    text.reserve(size_t(ToEditor(WM_GETTEXTLENGTH)) + 2);
    EDITSTREAM es{reinterpret_cast<std::uintptr_t>(&text), 0, WriteChunk};
    ToEditor(EM_STREAMOUT, SF_TEXT, LPARAM(&es));
    return text;
}

void SelectEditorLine(int line) {
    if (!Editor() || line < 1 || line > int(ToEditor(EM_GETLINECOUNT))) return;
    const LRESULT start = ToEditor(EM_LINEINDEX, WPARAM(line - 1));
    const LRESULT length = ToEditor(EM_LINELENGTH, WPARAM(start));
    ToEditor(EM_SETSEL, WPARAM(start), LPARAM(start + length));
    ToEditor(EM_SCROLLCARET);
}

void UpdateCaretPosition() {
    if (!Editor()) return;
    CHARRANGE r;
    ToEditor(EM_EXGETSEL, 0, LPARAM(&r));
    const LRESULT line = ToEditor(EM_EXLINEFROMCHAR, 0, r.cpMax);
    const LRESULT start = ToEditor(EM_LINEINDEX, WPARAM(line));
    ShowCaretPosition(int(line) + 1, int(r.cpMax - start) + 1);
}

void SetEditorTitle(const char* title) {
    if (!S().ViewWindow || !IsWindow(S().ViewWindow)) return;
    // A given title is used as it stands. Null builds one from the current circuit's names, so
    // these must be set before the call.
    if (title) {
        SetViewDocumentTitle(S().ViewWindow, title);
        return;
    }
    if (S().ShortCircuitName.empty() && S().CircuitFileName.empty())
        S().ShortCircuitName = S().CircuitFileName = kUntitled;
    const bool maximised = IsActiveChildMaximized() != 0;
    char text[600];
    std::snprintf(text, sizeof text, LoadResString(IDS_EDITOR_TITLE).c_str(),
                  (maximised ? S().ShortCircuitName : S().CircuitFileName).c_str());
    SetViewDocumentTitle(S().ViewWindow, text);
}

void ApplyEditorFont() {
    if (!Editor()) return;
    const LOGFONT& lf = S().EditorSettings.font;
    CHARFORMAT cf;
    cf.dwMask = CFM_FACE | CFM_SIZE | CFM_COLOR | CFM_CHARSET | CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT;
    std::snprintf(cf.szFaceName, sizeof cf.szFaceName, "%s", lf.lfFaceName[0] ? lf.lfFaceName : "Courier New");
    // The height is in twentieths of a point, so 10 points give 200. A size of zero or less counts
    // as 1 point.
    cf.yHeight = std::max(1, S().EditorPointSize) * 20;
    cf.crTextColor = S().EditorSettings.colours[kColourText];
    cf.bCharSet = lf.lfCharSet;
    cf.bPitchAndFamily = lf.lfPitchAndFamily;
    // The mask names all four effects, so one that is absent here is switched off, not left as it
    // was. Weight 700 and above is bold; a weight of 600 is shown as normal.
    cf.dwEffects = (lf.lfWeight >= 700 ? DWORD(CFE_BOLD) : 0u) | (lf.lfItalic ? DWORD(CFE_ITALIC) : 0u) |
                   (lf.lfUnderline ? DWORD(CFE_UNDERLINE) : 0u) | (lf.lfStrikeOut ? DWORD(CFE_STRIKEOUT) : 0u);
    ToEditor(EM_HIDESELECTION, 1);
    ToEditor(EM_SETCHARFORMAT, SCF_ALL, LPARAM(&cf));
    ToEditor(EM_HIDESELECTION, 0);
}

void ClearEditor() {
    ToEditor(WM_SETTEXT, 0, LPARAM(""));
    // Emptying the control can raise EN_CHANGE, which enables Save, so the modified mark and the
    // Save item are reset after the text is cleared, not before.
    SetEditorModified(0);
    EnableSave(false);
}

// ---- Circuit files.

int OpenCircuitFile() {
    StatusText("Loading file...");
    std::string text, message;
    // The whole file is read before the control is touched, so a failed read changes nothing in
    // the editor.
    if (!ReadCircuitText(S().CircuitFileName, &text, &message)) {
        StatusText("File Operation Failed");
        // A file that can be read but not held whole is refused aloud: loading a part would lose the rest.
        if (FileExists(S().CircuitFileName)) Box(message, MB_ICONSTOP);
        return 0;
    }
    CheckTextFormat(S().CircuitFileName, &CircuitLineEnds());
    const LRESULT mask = ToEditor(EM_GETEVENTMASK);
    ToEditor(EM_SETEVENTMASK, 0, mask & ~LPARAM(ENM_CHANGE));
    SetTextColour(S().EditorSettings.colours[kColourText]);
    Reader r{&text};
    EDITSTREAM es{reinterpret_cast<std::uintptr_t>(&r), 0, ReadChunk};
    ToEditor(EM_STREAMIN, SF_TEXT, LPARAM(&es));
    // Put back before the error check, so that a failed load does not leave the editor deaf to
    // later edits.
    ToEditor(EM_SETEVENTMASK, 0, mask);
    if (es.dwError) {
        StatusText("File Operation failed.");
        return 0;
    }
    SetEditorModified(0);
    return 1;
}

int WriteCircuitFile(const std::string& path, bool unlessHeld) {
    StatusText("Saving file...");
    std::string message;
    // Taken once, so the comparison and the write work on the same text. The modified mark and the
    // backup are left to the callers, which treat internal saves differently.
    const std::string text = GetEditorText();
    // A file that already holds the text is left as it is: writing it again, with its sync,
    // would only cost time.
    const bool held = unlessHeld && CircuitFileHolds(path, text, CircuitLineEnds());
    if (!held && !SaveCircuitText(path, text, CircuitLineEnds(), &message)) {
        StatusText("File Operation Failed");
        Box(message, MB_ICONSTOP);
        return 0;
    }
    UpdateCaretPosition();
    StatusText("");
    return 1;
}

int SaveBeforeContinue() {
    // SendMessage returns when the save has finished, so its answer can be tested at once. A
    // cancelled Save As is turned into 0, on which the callers stop.
    const LRESULT r = plat::SendMessage(S().FrameWindow, WM_COMMAND, ID_FILE_SAVE_CIRCUIT, kInternal);
    return r == kSaveAsCancelled ? 0 : int(r);
}

// ---- Commands.

int OpenRequestCommand(const CircuitOpenRequest* request) {
    if (!request) return kOpenNotRead;
    if (request->kind == kOpenNamed) {
        if (S().AnalysisRunning) {
            WarningBox("Cannot load file when engine is running.");
            return kOpenNotRead;
        }
        CloseReportWindows(kKindGraphsAndTables);
    }
    const std::string path = request->path.empty() ? std::string(kUntitled) : request->path;
    LineEnds ends = LineEnds::LF;
    CheckTextFormat(path, &ends);
    S().CircuitFileName = path;
    MakeBackupName(path);
    SetINICktFileName(path.c_str());
    static_cast<void>(CreateCktINIFile());
    SetEditorTitle(nullptr);
    ClearEditor();
    // Read before the load, because OpenCircuitFile colours the text with them.
    IniReadEditorColors(S().EditorSettings.colours);
    if (path == kUntitled) {
        CircuitLineEnds() = LineEnds::LF;
    } else if (!OpenCircuitFile()) {
        return kOpenNotRead;
    }
    // When the map fails the text stays in the editor, but the backup, the fresh flags and the
    // results are not set up.
    if (!MapForProject("Fail to set up mapping table")) return kOpenReadUnmapped;
    StatusText("File Operation Completed");
    if (path != kUntitled) WriteBackup();
    AfterLoad();
    SetSimulatorName("Marrowel 8.5");
    if (request->kind != kOpenClear) S().ReportsOffered = 0;
    if (IsInCommandTestMode() && !S().AutoDataLoad) SETbAutoDataLoad(1);
    EnableDisplayReports(FileExists(S().ReportFileName));
    ReopenResults(path);
    return kOpenDone;
}

int FileOpenCommand() {
    if (IsEditorModified() && !SaveBeforeContinue()) return 1;
    std::string path;
    if (!ChooseFile("Open Circuit File", OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST, &path)) return 1;
    PumpMessages();
    CircuitOpenRequest r;
    r.kind = kOpenNamed;
    r.path = path;
    static_cast<void>(IniWriteFileOpenPath(PathDirectory(path).c_str()));
    // The load is posted, not done here: this command returns before the new circuit is in the
    // editor.
    PostOpenRequest(r);
    return 1;
}

int SaveCommand(LPARAM lp) {
    if (S().CircuitFileName == kUntitled) return SaveAsCommand(kInternal);
    if (!WriteCircuitFile(S().CircuitFileName)) return kSaveFailed;
    // An internal save leaves the modified mark and the backup alone. The backup then still holds
    // the file as loaded or last saved by the user, which Reload and Save As rely on to undo what
    // internal saves wrote.
    if (lp != kInternal && lp != kInternalSave) {
        SetEditorModified(0);
        WriteBackup();
    }
    return 1;
}

int SaveAsCommand(LPARAM lp) {
    if (lp == kInternal) {
        const bool saved = S().CircuitTemplate && S().CircuitTemplate->SaveAs(nullptr) == 1;
        return saved ? kCommandDone : kSaveAsCancelled;
    }
    if (lp == 0) return 1;
    // The name given is written; a file whose name differs only in case is replaced only when
    // the user agrees.
    plat::CaseTarget named(reinterpret_cast<const char*>(lp));
    if (!named.Claim(S().FrameWindow, kCaption)) return 0;
    const std::string path = reinterpret_cast<const char*>(lp);
    // Internal saves may have changed the old file, so it gets its backed-up contents back while
    // both names still point to it. Then the old backup goes and the circuit takes its new name.
    RestoreFromBackup();
    if (!S().BackupFileName.empty()) std::remove(S().BackupFileName.c_str());
    S().CircuitFileName = path;
    // Saved as internal so that no backup is made under the old backup name. The new backup is
    // written below, once MakeBackupName has run for the new path.
    const int r = SaveCommand(kInternal);
    MakeBackupName(path);
    if (r == kSaveFailed) return 0;
    SetEditorModified(0);
    WriteBackup();
    return 1;
}

int NewCommand(LPARAM lp) {
    if (IsEditorModified() && !SaveBeforeContinue()) return 1;
    ClearEditor();
    // With kInternal the circuit keeps its name, so the request posted below reads that file
    // again. Otherwise the circuit becomes untitled and the request starts it empty.
    if (lp != kInternal) {
        S().CircuitFileName = S().ShortCircuitName = kUntitled;
        SetEditorTitle(nullptr);
        EnableDisplayReports(0);
    }
    CircuitOpenRequest r;
    r.kind = kOpenClear;
    r.clearing = 1;
    r.path = S().CircuitFileName;
    PostOpenRequest(r);
    SetEditorModified(0);
    S().CircuitChanged = S().ResultsOutdated = 1;
    return 1;
}

int IncludeCommand() {
    std::string path;
    if (!ChooseFile("Import Circuit File", OFN_FILEMUSTEXIST | OFN_HIDEREADONLY, &path)) return 1;
    std::string text, message;
    if (!ReadCircuitText(path, &text, &message)) return 1;
    if (!OpenClipboard(S().FrameWindow)) return 1;
    EmptyClipboard();
    const BOOL placed = SetClipboardText(text.c_str());
    // Closed before pasting, since the control opens the clipboard itself. Going through the paste
    // command puts the text at the selection in the editor's colour; what the user had on the
    // clipboard is replaced.
    CloseClipboard();
    if (!placed) return 1;
    EditCommand(ID_PASTE);
    if (S().CircuitTemplate && S().CircuitTemplate->m_currentFrame)
        S().CircuitTemplate->m_currentFrame->ActivateFrame();
    S().CircuitChanged = S().ResultsOutdated = 1;
    CloseReportDialog();
    return 1;
}

int ReloadCommand() {
    if (S().AnalysisRunning) {
        WarningBox("Cannot reload file when engine is running.");
        return 1;
    }
    if (!IsEditorModified()) return 1;
    char text[600];
    std::snprintf(text, sizeof text, "Discard all changes of %s?", S().CircuitFileName.c_str());
    if (Box(text, MB_YESNO | MB_ICONQUESTION) != IDYES) return 1;
    CloseModelessWindow(S().AnalysisDialog);
    // An internal save may have written the edits to the circuit file, so reading it again without
    // this step could bring them back.
    RestoreFromBackup();
    ClearEditor();
    if (!OpenCircuitFile()) return 1;
    if (!MapForProject("Fail to set up map table")) return 1;
    AfterLoad();
    return 1;
}

int EditCommand(UINT id) {
    switch (id) {
    case ID_COPY: ToEditor(WM_COPY); return 1;
    case ID_CUT: ToEditor(WM_CUT); return 1;
    case ID_PASTE: {
        CHARRANGE before;
        ToEditor(EM_EXGETSEL, 0, LPARAM(&before));
        ToEditor(WM_PASTE);
        CHARRANGE after;
        ToEditor(EM_EXGETSEL, 0, LPARAM(&after));
        // The pasted text runs from the old selection's start to the new caret. Pasting 6
        // characters over 10 to 14 leaves the caret at 16, so 10 to 16 is recoloured, in case the
        // text brought its own colour. The caret is then put back.
        CHARRANGE pasted{before.cpMin, after.cpMax};
        ToEditor(EM_EXSETSEL, 0, LPARAM(&pasted));
        CHARFORMAT cf;
        cf.dwMask = CFM_COLOR;
        cf.crTextColor = S().EditorSettings.colours[kColourText];
        ToEditor(EM_SETCHARFORMAT, SCF_SELECTION, LPARAM(&cf));
        ToEditor(EM_EXSETSEL, 0, LPARAM(&after));
        return 1;
    }
    case ID_UNDO: ToEditor(EM_UNDO); return 1;
    default: return 0;
    }
}

int LockCommand(bool remember) {
    HMENU shared = GetSharedMenu();
    const UINT editing[] = {ID_REPLACE, ID_CUT, ID_PASTE, ID_UNDO, ID_INCLUDE_CIRCUIT, ID_RELOAD_CIRCUIT};
    // Each call switches the lock, except in project mode, where it always ends locked and the
    // command state is 2 instead of 1.
    if (S().EditorLocked && !S().ProjectMode) {
        S().EditorLocked = 0;
        for (UINT id : editing)
            if (shared) EnableMenuItem(shared, id, MF_BYCOMMAND | MF_ENABLED);
        if (shared) CheckMenuItem(shared, ID_LOCK, MF_BYCOMMAND | MF_UNCHECKED);
        SetCommandState(ID_LOCK, 0);
    } else {
        S().EditorLocked = 1;
        for (UINT id : editing)
            if (shared) EnableMenuItem(shared, id, MF_BYCOMMAND | MF_GRAYED);
        if (shared) CheckMenuItem(shared, ID_LOCK, MF_BYCOMMAND | MF_CHECKED);
        SetCommandState(ID_LOCK, 1);
        CloseReplaceDialog();
        if (S().ProjectMode) SetCommandState(ID_LOCK, 2);
    }
    if (HWND main = GetMainHwnd()) DrawMenuBar(main);
    // Greyed menu items do not stop typing; the read-only state of the control does.
    ToEditor(EM_SETREADONLY, WPARAM(S().EditorLocked));
    // The lock a run puts on for its length is not the user's choice, and is not stored.
    if (remember) static_cast<void>(INIWriteEditorLockFlag(S().EditorLocked));
    ShowLockState(S().EditorLocked);
    return 1;
}

// ---- Status panes.

void ShowCaretPosition(int line, int column) {
    char text[64];
    std::snprintf(text, sizeof text, "%3d:%2d%s", line, column, IsEditorModified() ? "*" : "");
    SetStatusPane(4, text);
}

void ShowLockState(int locked) { SetStatusPane(3, locked ? "Lock" : "Edit"); }
void ShowAccumulateState(int on) { SetStatusPane(1, on ? "Accum" : ""); }
void ShowMessagePane() { SetStatusPane(0, S().StatusText); }

void EnableDisplayReports(int exists) {
    if (HMENU shared = GetSharedMenu())
        EnableMenuItem(shared, ID_DISPLAY_REPORTS, MF_BYCOMMAND | (exists ? MF_ENABLED : MF_GRAYED));
    if (HWND main = GetMainHwnd()) DrawMenuBar(main);
}

}  // namespace jq
