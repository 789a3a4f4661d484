// The circuit editor's dialogs and the commands that open them.
#include "plat/plat.h"
#include "editdlg.h"

#include <cctype>
#include <cstdio>
#include <vector>

#include "editor.h"
#include "graphwin.h"
#include "jqids.h"
#include "jqstate.h"
#include "ktitools.h"
#include "services.h"
#include "winmain.h"

using namespace plat;

namespace jq {

namespace {

// Find and Replace share these numbers, so FindNext can read IDC_FIND_TEXT from either dialog.
enum : int {
    IDC_FIND_TEXT = 1147,
    IDC_REPLACE_TEXT = 1148,
    IDC_FIND_NEXT = 1149,
    IDC_REPLACE = 1150,
    IDC_REPLACE_ALL = 1151
};
enum : int { IDC_BACKGROUND = 1688, IDC_VARIABLES = 1689, IDC_TEXT = 1690, IDC_SYNTAX = 1355 };
enum : int { IDC_MAKE_DEFAULT = 1141 };

// The find and replace dialogs, and the texts last looked for and put in.
struct SearchState {
    HWND FindDialog = nullptr, ReplaceDialog = nullptr;
    std::string FindText, ReplaceText;
};
SearchState& Search() { return OwnState<SearchState>(); }

// The stored handle is checked with IsWindow on each use, because the window may have been
// destroyed since. Callers must allow for null.
HWND Editor() { return S().EditorWindow && IsWindow(S().EditorWindow) ? S().EditorWindow : nullptr; }

void Enable(HWND dlg, std::initializer_list<int> ids, bool on) {
    for (int id : ids) EnableWindow(GetDlgItem(dlg, id), on ? TRUE : FALSE);
}

// The number of selected characters: a selection from 4 to 9 gives 5, and a bare caret gives 0.
LONG SelectionLength(HWND editor) {
    CHARRANGE r;
    SendMessage(editor, EM_EXGETSEL, 0, LPARAM(&r));
    return r.cpMax - r.cpMin;
}

std::string SelectionText(HWND editor) {
    const LONG n = SelectionLength(editor);
    if (n <= 0) return {};
    // One extra zeroed character is kept for the terminator, since EM_GETSELTEXT is given no
    // buffer size and writes the text and its null.
    std::vector<char> text(size_t(n) + 1, '\0');
    SendMessage(editor, EM_GETSELTEXT, 0, LPARAM(text.data()));
    return text.data();
}

// An empty text counts as blank, so ReplaceOne asks before an empty replacement deletes the
// selection too.
bool AllBlank(const std::string& text) {
    for (char c : text)
        if (!std::isspace(static_cast<unsigned char>(c))) return false;
    return true;
}

// The format must hold exactly one %s, for the Find text. The text is shortened first, and
// snprintf cuts whatever would still pass the buffer's end.
void WarnEndOfFile(const char* format) {
    char text[200];
    std::snprintf(text, sizeof text, format, ShortText(Search().FindText).c_str());
    WarningBox(text);
}

// Find Next of either dialog: the field becomes the Find text and is looked for.
bool FindNext(HWND dlg) {
    // The text is remembered before the search, so a failed search still gives its text to the
    // message and to the next dialog opened.
    Search().FindText = GetDlgItemTextString(dlg, IDC_FIND_TEXT);
    HWND e = Editor();
    return e && EditorFindText(e, Search().FindText);
}

void ReplaceSelection(const std::string& with) {
    // FALSE means that the replacement cannot be undone. The caret ends after the inserted text,
    // which is where EditorFindText starts its next search.
    if (HWND e = Editor()) SendMessage(e, EM_REPLACESEL, FALSE, LPARAM(with.c_str()));
}

// Close of either dialog, and what its going forgets: its position kept, its handle cleared.
std::intptr_t Closing(HWND dlg, UINT msg, unsigned key, HWND& slot) {
    // DestroyWindow sends WM_DESTROY, which comes back here and does the clearing below. Cancel
    // also calls DestroyWindow, so both ways out end in the same steps.
    if (msg == WM_CLOSE) {
        DestroyWindow(dlg);
        return TRUE;
    }
    IniDialogPos(dlg, key, 0);
    // The slot is cleared if it still names this dialog, so the handle of another one is left
    // alone.
    if (slot == dlg) slot = nullptr;
    if (S().ActiveModelessDialog == dlg) S().ActiveModelessDialog = nullptr;
    return TRUE;
}

// ---- Find.

std::intptr_t HandleFind(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_INITDIALOG: {
        IniDialogPos(dlg, kDialogKeyFind, 1);
        const char* given = reinterpret_cast<const char*>(lp);
        // A selection handed over by SearchCommand comes first; without one the last Find text is
        // offered again. Find Next is enabled only if one of them gave some text.
        const std::string text = given && *given ? given : Search().FindText;
        SetDlgItemText(dlg, IDC_FIND_TEXT, text.c_str());
        Enable(dlg, {IDC_FIND_NEXT}, !text.empty());
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wp)) {
        case IDC_FIND_TEXT:
            if (HIWORD(wp) == EN_CHANGE)
                Enable(dlg, {IDC_FIND_NEXT}, !GetDlgItemTextString(dlg, IDC_FIND_TEXT).empty());
            return TRUE;
        case IDC_FIND_NEXT:
            // FindNext also fails when there is no editor or the field is empty, and the same
            // message is then shown.
            if (!FindNext(dlg)) WarnEndOfFile("End of File Found Before %s.");
            return TRUE;
        case IDCANCEL: DestroyWindow(dlg); return TRUE;
        default: return FALSE;
        }
    case WM_CLOSE:
    case WM_DESTROY: return Closing(dlg, msg, kDialogKeyFind, Search().FindDialog);
    case WM_SHOWWINDOW:
        // A minimised dialog stays so when its owner comes back.
        if (lp == 3 && IsIconic(dlg)) ShowWindow(dlg, SW_SHOWMINNOACTIVE);
        return FALSE;
    default: return FALSE;
    }
}

// ---- Find and Replace.

void ReplaceAll(HWND dlg) {
    Search().ReplaceText = GetDlgItemTextString(dlg, IDC_REPLACE_TEXT);
    // The search starts after the current selection, so text before the caret is not replaced.
    if (!FindNext(dlg)) {
        WarnEndOfFile("End of File Found Before '%s'.");
        return;
    }
    // Each search starts after the text put in, so a replacement that holds the Find text ends.
    int count = 1;
    // The first match is already selected by FindNext, which is why count starts at 1. For "R1 R1
    // R1" with the caret at the start and R10 put in, the first pass leaves the caret at 3, the
    // loop finds the others at 4 and 8, and count ends at 3.
    ReplaceSelection(Search().ReplaceText);
    // The length test ends the loop if a match was reported but nothing is selected; without it
    // the replacement could be inserted again and again.
    while (EditorFindText(Editor(), Search().FindText) && SelectionLength(Editor()) > 0) {
        ++count;
        ReplaceSelection(Search().ReplaceText);
    }
    // No match is selected any more, so the single Replace has nothing to act on.
    Enable(dlg, {IDC_REPLACE}, false);
    StatusPrintf("%d occurrences of '%s' replaced with '%s'", count, ShortText(Search().FindText, 40).c_str(),
                 ShortText(Search().ReplaceText, 40).c_str());
}

void ReplaceOne(HWND dlg) {
    Search().ReplaceText = GetDlgItemTextString(dlg, IDC_REPLACE_TEXT);
    // The question protects against wiping the match by accident. Declining leaves the selection
    // and the Replace button as they were.
    if (AllBlank(Search().ReplaceText) &&
        Box("Replace string is a blank.  Continue?", MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // Replace works on whatever is selected. Switching the button off until the next match keeps a
    // second click from inserting the text again at the caret.
    Enable(dlg, {IDC_REPLACE}, false);
    ReplaceSelection(Search().ReplaceText);
}

std::intptr_t HandleReplace(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_INITDIALOG: {
        IniDialogPos(dlg, kDialogKeyReplace, 1);
        const char* given = reinterpret_cast<const char*>(lp);
        // Text that came from the editor's selection is itself a match already selected, so
        // Replace can be used at once. Text remembered from an earlier search has to be found
        // first.
        const bool fromSelection = given && *given;
        const std::string text = fromSelection ? given : Search().FindText;
        SetDlgItemText(dlg, IDC_FIND_TEXT, text.c_str());
        Enable(dlg, {IDC_FIND_NEXT, IDC_REPLACE_ALL}, !text.empty());
        Enable(dlg, {IDC_REPLACE}, fromSelection);
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wp)) {
        case IDC_FIND_TEXT:
            if (HIWORD(wp) == EN_CHANGE) {
                Enable(dlg, {IDC_FIND_NEXT, IDC_REPLACE_ALL}, !GetDlgItemTextString(dlg, IDC_FIND_TEXT).empty());
                // The selection in the editor was matched against the old Find text, so a changed
                // field withdraws Replace until a new search succeeds.
                Enable(dlg, {IDC_REPLACE}, false);
            }
            return TRUE;
        case IDC_FIND_NEXT: {
            const bool hit = FindNext(dlg);
            Enable(dlg, {IDC_REPLACE}, hit);
            Enable(dlg, {IDC_REPLACE_ALL}, true);
            // A command sent with kInternal gets no message on a miss; the state of the Replace
            // button still shows the outcome.
            if (!hit && lp != kInternal) WarnEndOfFile("End of File Found Before %s.");
            return TRUE;
        }
        case IDC_REPLACE: ReplaceOne(dlg); return TRUE;
        case IDC_REPLACE_ALL: ReplaceAll(dlg); return TRUE;
        case IDCANCEL: DestroyWindow(dlg); return TRUE;
        default: return FALSE;
        }
    case WM_CLOSE:
    case WM_DESTROY: return Closing(dlg, msg, kDialogKeyReplace, Search().ReplaceDialog);
    case WM_SHOWWINDOW:
        // A minimised dialog stays so when its owner comes back.
        if (lp == 3 && IsIconic(dlg)) ShowWindow(dlg, SW_SHOWMINNOACTIVE);
        return FALSE;
    default: return FALSE;
    }
}

// ---- Editor Colors.

EditorSettingsRecord* g_colourRecord = nullptr;

// Every button is filled with the chosen background and its caption drawn in its own colour, so
// the three together preview how the editor will look.
void DrawColourButton(const DRAWITEMSTRUCT& d, const EditorSettingsRecord& r) {
    RECT rc = d.rcItem;
    const COLORREF back = r.colours[kColourBackground];
    HBRUSH fill = CreateSolidBrush(back);
    FillRect(d.hDC, &rc, fill);
    DeleteObject(fill);
    // The frame's brush is a stock object and must not be deleted, unlike the fill brush created
    // above.
    FrameRect(d.hDC, &rc, static_cast<HBRUSH>(GetStockObject(DKGRAY_BRUSH)));
    if (!(d.itemState & ODS_DISABLED)) {
        const char* caption = d.CtlID == IDC_BACKGROUND  ? "Background..."
                              : d.CtlID == IDC_VARIABLES ? "Variables..."
                                                         : "Text...";
        // The Background caption has no colour of its own, so black or white is picked from the
        // red part of the background: 129 and above gives black, 128 and below white.
        const COLORREF ink = d.CtlID == IDC_BACKGROUND  ? (GetRValue(back) > 128 ? RGB(0, 0, 0) : RGB(255, 255, 255))
                             : d.CtlID == IDC_VARIABLES ? r.colours[kColourVariables]
                                                        : r.colours[kColourText];
        SetBkMode(d.hDC, TRANSPARENT);
        SetTextColor(d.hDC, ink);
        DrawText(d.hDC, caption, -1, &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    // Inverting comes after the caption, so the pressed look covers both fill and text.
    if (d.itemState & ODS_SELECTED) InvertRect(d.hDC, &rc);
    if (d.itemState & ODS_FOCUS) {
        // The focus frame is inset by a sixteenth of each side, in whole pixels: a button of 80 by
        // 24 gives 5 and 1.
        const int dx = (rc.right - rc.left) / 16, dy = (rc.bottom - rc.top) / 16;
        RECT f{rc.left + dx, rc.top + dy, rc.right - dx, rc.bottom - dy};
        DrawFocusRect(d.hDC, &f);
    }
}

// One colour of the record chosen; the change flag only when the choice was not cancelled.
void ChooseEditorColour(HWND dlg, int slot, int* changed) {
    // Starting at 1 means that a choice counts only when the colour dialog clears the flag.
    int cancelled = 1;
    g_colourRecord->colours[slot] = GetCommDlgColor(g_colourRecord->colours[slot], 0, &cancelled, dlg);
    if (!cancelled) *changed = 1;
    // All three are redrawn whichever colour changed, because the background is painted on each of
    // them.
    for (int id : {IDC_BACKGROUND, IDC_VARIABLES, IDC_TEXT}) InvalidateRect(GetDlgItem(dlg, id), nullptr, TRUE);
}

std::intptr_t HandleColours(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_INITDIALOG:
        IniDialogPos(dlg, kDialogKeyColours, 1);
        // The record belongs to the caller and is edited in place, so it must outlive the dialog.
        // The pointer is held from here until WM_DESTROY, which is why one dialog at a time can
        // use it.
        g_colourRecord = reinterpret_cast<EditorSettingsRecord*>(lp);
        if (!g_colourRecord) {
            // Without a record the dialog ends with 0, the same answer as Cancel.
            EndDialog(dlg, 0);
            return TRUE;
        }
        for (int& v : g_colourRecord->spare) v = 0;
        // The change flags report on this showing of the dialog, so anything left from an earlier
        // one is cleared.
        g_colourRecord->variablesColourChanged = g_colourRecord->backgroundChanged = g_colourRecord->textColourChanged =
            0;
        return TRUE;
    case WM_DRAWITEM: {
        const auto* d = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
        // Draw requests can arrive while no record is held, and other owner-drawn controls are
        // left to the default handling.
        if (!d || !g_colourRecord || (d->CtlID != IDC_BACKGROUND && d->CtlID != IDC_VARIABLES && d->CtlID != IDC_TEXT))
            return FALSE;
        DrawColourButton(*d, *g_colourRecord);
        return TRUE;
    }
    case WM_COMMAND:
        if (!g_colourRecord) return FALSE;
        switch (LOWORD(wp)) {
        case IDC_VARIABLES:
            ChooseEditorColour(dlg, kColourVariables, &g_colourRecord->variablesColourChanged);
            return TRUE;
        case IDC_BACKGROUND:
            ChooseEditorColour(dlg, kColourBackground, &g_colourRecord->backgroundChanged);
            return TRUE;
        case IDC_TEXT: ChooseEditorColour(dlg, kColourText, &g_colourRecord->textColourChanged); return TRUE;
        case IDOK:
            // The syntax colouring switch is read from its box only where the dialog has one.
            if (GetDlgItem(dlg, IDC_SYNTAX))
                g_colourRecord->syntaxColouring = IsDlgButtonChecked(dlg, IDC_SYNTAX) == BST_CHECKED ? 1 : 0;
            // EditorColoursCommand takes 1 as the sign to adopt the record; any other answer
            // discards it.
            EndDialog(dlg, 1);
            return TRUE;
        case IDCANCEL: EndDialog(dlg, 0); return TRUE;
        default: return FALSE;
        }
    case WM_DESTROY:
        IniDialogPos(dlg, kDialogKeyColours, 0);
        // The record is a local of EditorColoursCommand, so the pointer must not be kept once the
        // dialog has gone.
        g_colourRecord = nullptr;
        return FALSE;
    default: return FALSE;
    }
}

// ---- The font dialog's hook.

std::intptr_t HandleFontHook(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_INITDIALOG: {
        IniDialogPos(dlg, kDialogKeyFont, 1);
        CheckDlgButton(dlg, IDC_MAKE_DEFAULT, ReadIniFontSave() == 1 ? BST_CHECKED : BST_UNCHECKED);
        const auto* cf = reinterpret_cast<const CHOOSEFONT*>(lp);
        // A caller marks a font choice without colour through lCustData. The colour list and its
        // label are then hidden; in the other case strikeout and underline are disabled instead.
        if (cf && cf->lCustData == kFontWithoutColour) {
            for (int id : {FONT_COLOUR_LABEL, FONT_COLOUR}) ShowWindow(GetDlgItem(dlg, id), SW_HIDE);
            SetDlgItemText(dlg, IDC_MAKE_DEFAULT, "&Make Default Font");
        } else {
            Enable(dlg, {FONT_STRIKEOUT, FONT_UNDERLINE}, false);
        }
        return FALSE;
    }
    case WM_COMMAND:
        // The box is stored while the dialog is closing with OK, before ChooseFont returns, so
        // EditorFontCommand can read the choice back with ReadIniFontSave. A cancelled dialog
        // leaves the stored value alone.
        if (LOWORD(wp) == IDOK) WriteIniFontSave(IsDlgButtonChecked(dlg, IDC_MAKE_DEFAULT) == BST_CHECKED ? 1 : 0);
        return FALSE;  // the dialog goes on with its own handling
    case WM_DESTROY: IniDialogPos(dlg, kDialogKeyFont, 0); return FALSE;
    default: return FALSE;
    }
}

void ResetColourRecord(HWND) { g_colourRecord = nullptr; }

}  // namespace

// The dots come on top of the limit: with most at 40, a text of 40 characters is returned whole
// and one of 41 becomes 40 characters and three dots.
std::string ShortText(const std::string& text, size_t most) {
    return text.size() <= most ? text : text.substr(0, most) + "...";
}

// Looks forward from the end of the selection, selects the match and scrolls to it. It does not
// wrap round to the start, and on a miss the selection stays where it was.
int EditorFindText(HWND editor, const std::string& text) {
    if (!editor || text.empty()) return 0;
    CHARRANGE sel;
    SendMessage(editor, EM_EXGETSEL, 0, LPARAM(&sel));
    FINDTEXTEX f;
    // Starting at cpMax steps past the current match, so repeated calls move on; -1 as the end
    // means the end of the text.
    f.chrg = CHARRANGE{sel.cpMax, -1};
    f.lpstrText = text.c_str();
    // FR_DOWN is given alone, without FR_MATCHCASE or FR_WHOLEWORD, so case is ignored and parts
    // of words match.
    const LRESULT at = SendMessage(editor, EM_FINDTEXTEX, FR_DOWN, LPARAM(&f));
    if (at < 0) return 0;
    // A text of two characters found at 10 is selected from 10 to 12.
    SendMessage(editor, EM_SETSEL, WPARAM(at), LPARAM(at + LONG(text.size())));
    SendMessage(editor, EM_SCROLLCARET, 0, 0);
    return 1;
}

std::intptr_t FindDlgProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
    return GuardedDialogProc(dlg, msg, wp, lp, kHelpSearchDialog, HandleFind, nullptr);
}

std::intptr_t ReplaceDlgProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
    return GuardedDialogProc(dlg, msg, wp, lp, kHelpSearchDialog, HandleReplace, nullptr);
}

std::intptr_t EditorColorDlgProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
    return GuardedDialogProc(dlg, msg, wp, lp, kHelpSettingsDialog, HandleColours, ResetColourRecord);
}

// The font dialog's hook returns an unsigned type, hence the cast around the shared guarded
// procedure.
std::uintptr_t FontDialogHook(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
    return std::uintptr_t(GuardedDialogProc(dlg, msg, wp, lp, kHelpFileDialog, HandleFontHook, nullptr));
}

int SearchCommand(UINT id) {
    HWND e = Editor();
    const std::string text = e ? SelectionText(e) : std::string();
    const bool find = id == ID_FIND;
    // A reference to the stored handle, so that creating the dialog below fills the same slot that
    // Closing clears.
    HWND& dlg = find ? Search().FindDialog : Search().ReplaceDialog;
    // An open dialog is brought back and reused rather than created twice.
    if (dlg && IsWindow(dlg)) {
        if (IsIconic(dlg)) ShowWindow(dlg, SW_RESTORE);
        SetActiveWindow(dlg);
        SetFocus(GetDlgItem(dlg, IDC_FIND_TEXT));
        // An empty selection leaves the text the dialog has.
        if (!text.empty()) SetDlgItemText(dlg, IDC_FIND_TEXT, text.c_str());
        return 1;
    }
    // The pointer to the local text is good only during this call. That is enough, because
    // WM_INITDIALOG is sent before CreateDialogParam returns and the handler copies the text into
    // the field.
    dlg = CreateDialogParam(S().Instance, find ? "FIND" : "REPLACE", GetMainHwnd(), find ? FindDlgProc : ReplaceDlgProc,
                            LPARAM(text.c_str()));
    return 1;
}

void CloseReplaceDialog() { CloseModelessWindow(Search().ReplaceDialog); }

int EditorFontCommand() {
    LOGFONT lf = S().EditorSettings.font;
    HDC dc = GetDC(nullptr);
    // A negative height asks for character height rather than cell height. At 96 dots per inch, 10
    // points give 10 * 96 / 72, rounded to 13, so lfHeight is -13.
    lf.lfHeight = -MulDiv(S().EditorPointSize, GetDeviceCaps(dc, LOGPIXELSY), 72);
    ReleaseDC(nullptr, dc);
    CHOOSEFONT cf;
    cf.hwndOwner = S().EditorWindow;
    cf.lpLogFont = &lf;
    // CHOOSEFONT counts in tenths of a point, so the size is multiplied here and divided again
    // below.
    cf.iPointSize = S().EditorPointSize * 10;
    cf.Flags =
        CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT | CF_ENABLEHOOK | CF_ENABLETEMPLATE | CF_EFFECTS | CF_FORCEFONTEXIST;
    cf.rgbColors = S().EditorSettings.colours[kColourText];
    cf.lpfnHook = FontDialogHook;
    cf.lpTemplateName = "FONTDLG";
    cf.hInstance = S().Instance;
    cf.lCustData = 0;
    cf.nFontType = SCREEN_FONTTYPE;
    // lf is a copy, so a cancelled dialog leaves the settings untouched.
    if (!ChooseFont(&cf)) return 1;
    BeginBusyCursor();
    StatusText("Changing the netlist font, please wait...");
    // Restyling the text can mark it as edited. Both flags are saved here and put back at the end,
    // so a new font neither asks for a save nor makes the results stale.
    const int modified = IsEditorModified(), changed = S().CircuitChanged;
    S().EditorSettings.font = lf;
    S().EditorPointSize = cf.iPointSize / 10;
    S().EditorSettings.colours[kColourText] = cf.rgbColors;
    SendMessage(S().FrameWindow, WM_SYSCOLORCHANGE, 0, 0);
    // Without Make Default the font and colour hold for this session and are not written to the
    // INI file.
    const bool keep = ReadIniFontSave() != 0;
    if (keep) WriteINIFont("EditorFont", &lf, S().EditorPointSize);
    ApplyEditorFont();
    if (HWND e = Editor()) SendMessage(e, EM_SETBKGNDCOLOR, 0, LPARAM(S().EditorSettings.colours[kColourBackground]));
    if (keep) IniWriteEditorColors(S().EditorSettings.colours);
    StatusText("Ready");
    EndBusyCursor();
    // The flags go back after the last step that touches the editor; any earlier, and a later step
    // could set them again.
    S().CircuitChanged = changed;
    SetEditorModified(modified);
    return 1;
}

int EditorColoursCommand() {
    // The dialog works on a copy: colours chosen before a Cancel are not taken.
    EditorSettingsRecord record = S().EditorSettings;
    // The syntax switch in the copy is refreshed from the INI file, so the value written back
    // below is the stored one unless the dialog changes it.
    record.syntaxColouring = INIReadEditorSyntaxColorFlag();
    const int modified = IsEditorModified();
    if (DialogBoxParam(S().Instance, "NEWEDITCOLOR", Editor(), EditorColorDlgProc, LPARAM(&record)) != 1) return 1;
    S().EditorSettings = record;
    StatusText("Coloring the netlist, please wait...");
    BeginBusyCursor();
    const int changed = S().CircuitChanged;
    if (HWND e = Editor()) {
        // The whole text is recoloured only if a new text colour was chosen; the background is set
        // in either case.
        if (record.textColourChanged) {
            CHARFORMAT cf;
            cf.dwMask = CFM_COLOR;
            cf.crTextColor = record.colours[kColourText];
            SendMessage(e, EM_SETCHARFORMAT, SCF_ALL, LPARAM(&cf));
        }
        SendMessage(S().FrameWindow, WM_SYSCOLORCHANGE, 0, 0);
        SendMessage(e, EM_SETBKGNDCOLOR, 0, LPARAM(record.colours[kColourBackground]));
    }
    // The settings are written even when there is no editor window, so the choice takes effect for
    // the next one.
    IniWriteEditorColors(record.colours);
    INIWriteEditorSyntaxColorFlag(record.syntaxColouring);
    // Colouring is not an edit: both flags return to what they were before the text was touched.
    S().CircuitChanged = changed;
    SetEditorModified(modified);
    EndBusyCursor();
    StatusText("Ready");
    return 1;
}

}  // namespace jq
