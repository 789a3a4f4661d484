// A data table's number formats and font: the unit dialog over the columns the user picked,
// the dialog of the defaults for new tables with its Update All, and the table fonts.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "editdlg.h"
#include "jqids.h"
#include "jqstate.h"
#include "ktitools.h"
#include "plat/app/commctrl.h"
#include "plat/app/commdlg.h"
#include "plat/app/dialog.h"
#include "plat/app/gadgets.h"
#include "plat/app/grid.h"
#include "plat/plat.h"
#include "reportwin.h"
#include "tablefmt.h"
#include "tablewin.h"
#include "winmain.h"

using namespace plat;

namespace jq {

namespace {

// Both dialogs use the width, precision and scientific numbers, but the controls differ: in the
// unit dialog width and precision take the gadget messages, in the defaults dialog they are edit
// fields with separate spin controls.
enum : int {
    IDC_UNIT = 1625,
    IDC_WIDTH = 1402,
    IDC_PRECISION = 1404,
    IDC_SCIENTIFIC = 1406,
    IDC_REAL_IMAG = 1626,
    IDC_MAG_ANGLE = 1627,
    IDC_DEFAULT_UNITS = 1355,
    IDC_WIDTH_SPIN = 1781,
    IDC_PRECISION_SPIN = 1783,
    IDC_UPDATE_ALL = 3,
};
// Each dialog passes its own key to IniDialogPos, with 1 when it opens and 0 when it is destroyed.
constexpr unsigned kUnitDialogKey = 32, kGlobalDialogKey = 84;
// The smallest width is what precision 0 needs under the rule width >= precision + 2, and the
// largest precision needs 12, which the largest width leaves room for.
constexpr int kMinWidth = 2, kMaxWidth = 16, kMaxPrecision = 10;

// What the unit dialog edits: the formats the columns (record rows of a transposed table)
// first..last share; scientific 2 and unit, prefix or representation 0 where they differ.
struct UnitBlock {
    HWND frame = nullptr;
    int width = 10, precision = 3, scientific = 0, prefix = 0, unit = 0, representation = 0;
    int first = 0, last = 0;  // display positions, or record rows when transposed
};

// At most one unit dialog exists, and it is reused for whichever table the user turns to. Its
// block is a copy that names the table by frame window, so the frame has to be tested before each
// use: the table can close while the dialog is open.
HWND g_unitDialog = nullptr;
UnitBlock g_block;

bool Transposed(const GraphReport* r) { return LayoutOf(r) && LayoutOf(r)->transposed; }

// The format an index of the block edits: a record row's, or the column shown at a position.
ColumnFormat* FormatAt(HWND grid, GraphReport* r, int index, int* column) {
    // The user can reorder columns, so a display position is turned into a data column by the
    // grid. Record rows of a transposed table index the formats directly.
    const int c = Transposed(r) ? index : int(SendMessage(grid, GRM_COLUMNAT, WPARAM(index), 0));
    if (column) *column = c;
    // Null for an index outside the 40 formats. The layout itself is not tested here, so callers
    // must have made sure that the report has one.
    return c >= 0 && c < kTableColumns ? &LayoutOf(r)->formats[c] : nullptr;
}

// Takes the first format as it is and then marks each setting on which a later one differs. The
// ends may come in either order. Width and precision have no such mark: they stay those of the
// first.
UnitBlock BlockOver(HWND grid, GraphReport* r, int first, int last) {
    UnitBlock b;
    b.frame = GetParent(GetParent(grid));
    b.first = std::min(first, last);
    b.last = std::max(first, last);
    for (int i = b.first; i <= b.last; ++i) {
        const ColumnFormat* f = FormatAt(grid, r, i, nullptr);
        if (!f) continue;
        if (i == b.first) {
            b.width = f->units.width, b.precision = f->units.precision, b.scientific = f->units.scientific;
            b.prefix = f->units.prefix, b.unit = f->units.unit, b.representation = f->representation;
            continue;
        }
        if (f->representation != b.representation) b.representation = 0;
        // A mark of 2 lasts, because the formats themselves hold 0 or 1 and so keep differing from
        // it.
        if (f->units.scientific != b.scientific) b.scientific = 2;
        // This has to come before the prefix is cleared below. With prefixes 3 and then 0,
        // clearing first would make the two look equal and the unit would wrongly count as shared.
        if (f->units.unit != b.unit || f->units.prefix != b.prefix) b.unit = 0;
        if (f->units.prefix != b.prefix) b.prefix = 0;
    }
    return b;
}

// The control writes its value through the pointer in the message, so the value stays 0 if it
// writes nothing.
int SpinValue(HWND dlg, int id) {
    int v = 0;
    SendDlgItemMessage(dlg, id, GM_GETVALUE, 0, reinterpret_cast<LPARAM>(&v));
    return v;
}
void SetSpin(HWND dlg, int id, UINT msg, int v) { SendDlgItemMessage(dlg, id, msg, 0, reinterpret_cast<LPARAM>(&v)); }

// The width keeps room for the precision: width >= precision + 2.
void KeepSpinLimits(HWND dlg) {
    // A width of 10 allows a precision up to 8, a width of 16 only the general limit of 10. In
    // turn a precision of 3 holds the width at 5 or more.
    SetSpin(dlg, IDC_PRECISION, GM_SETUPPER, std::min(std::max(SpinValue(dlg, IDC_WIDTH) - 2, 0), kMaxPrecision));
    SetSpin(dlg, IDC_WIDTH, GM_SETLOWER, SpinValue(dlg, IDC_PRECISION) + 2);
}

// Fills the controls from a block and disables those whose setting the columns do not share.
// ApplyUnitDialog tests the same marks and leaves these settings alone.
void ShowBlock(HWND dlg, const UnitBlock& b) {
    // The limits are opened fully before the values go in, since those left from the columns shown
    // before may not admit the new ones. They are tightened again once both values are set.
    SetSpin(dlg, IDC_WIDTH, GM_SETUPPER, kMaxWidth);
    SetSpin(dlg, IDC_WIDTH, GM_SETLOWER, kMinWidth);
    SetSpin(dlg, IDC_PRECISION, GM_SETUPPER, kMaxPrecision);
    SetSpin(dlg, IDC_WIDTH, GM_SETVALUE, b.width);
    SetSpin(dlg, IDC_PRECISION, GM_SETVALUE, b.precision);
    KeepSpinLimits(dlg);
    CheckDlgButton(dlg, IDC_SCIENTIFIC,
                   b.scientific == 2 ? UINT(BST_INDETERMINATE)
                   : b.scientific    ? UINT(BST_CHECKED)
                                     : UINT(BST_UNCHECKED));
    // The mixed state is shown but cannot be changed, so each column keeps its own setting.
    EnableWindow(GetDlgItem(dlg, IDC_SCIENTIFIC), b.scientific < 2);
    SendDlgItemMessage(dlg, IDC_UNIT, CB_RESETCONTENT, 0, 0);
    if (b.unit == 0) {
        SendDlgItemMessage(dlg, IDC_UNIT, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(" "));
    } else {
        // The list position equals the prefix number. The selection below and the reading back in
        // ApplyUnitDialog both rely on this order.
        for (int p = 0; p < 10; ++p) {
            const std::string text = std::string(GetUnitPrefixText(p)) + GetUnitTypeText(b.unit);
            SendDlgItemMessage(dlg, IDC_UNIT, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        }
    }
    SendDlgItemMessage(dlg, IDC_UNIT, CB_SETCURSEL, WPARAM(b.unit ? b.prefix : 0), 0);
    // No prefixes for no unit and for the decibel units.
    const bool scaled = b.unit != 0 && b.unit != 4 && b.unit != 13 && b.unit != 14 && b.unit != 15;
    EnableWindow(GetDlgItem(dlg, IDC_UNIT), scaled);
    // With no shared complex form the id 0 lies outside the pair, so neither button is checked,
    // and both are disabled below.
    CheckRadioButton(dlg, IDC_REAL_IMAG, IDC_MAG_ANGLE,
                     b.representation == 1   ? IDC_REAL_IMAG
                     : b.representation == 2 ? IDC_MAG_ANGLE
                                             : 0);
    EnableWindow(GetDlgItem(dlg, IDC_REAL_IMAG), b.representation != 0);
    EnableWindow(GetDlgItem(dlg, IDC_MAG_ANGLE), b.representation != 0);
}

// Selects in the grid what the dialog edits, and moves the keyboard focus there.
void SelectRange(HWND grid, const UnitBlock& b, bool transposed) {
    SetFocus(grid);
    if (transposed) {
        SendMessage(grid, GRM_SETANCHOR, 1, MAKELONG(0, b.first));
        SendMessage(grid, GRM_SETEND, 1, MAKELONG(0, b.last));
        return;
    }
    auto whole = [&](int position) {
        // The block holds display positions while the grid takes data columns, so each end is
        // converted. The column goes in the low word, and 0xFFFF as the row stands for the whole
        // column.
        return LPARAM(MAKELONG(WORD(SendMessage(grid, GRM_COLUMNAT, WPARAM(position), 0)), 0xFFFF));
    };
    SendMessage(grid, GRM_SETANCHOR, 0, whole(b.first));
    SendMessage(grid, GRM_SETEND, 0, whole(b.last));
}

// Writes the dialog's values into every format of the block. The dialog stays open afterwards, so
// further changes can be applied to the same columns.
void ApplyUnitDialog(HWND dlg) {
    HWND grid = IsWindow(g_block.frame) ? TableGridOf(g_block.frame) : nullptr;
    GraphReport* r = grid ? TableReportOf(grid) : nullptr;
    // The table may have been closed or lost its layout since the dialog was filled. Nothing is
    // left to edit then, and the dialog closes.
    if (!r || !LayoutOf(r)) {
        DestroyWindow(dlg);
        return;
    }
    const int prefix = int(SendDlgItemMessage(dlg, IDC_UNIT, CB_GETCURSEL, 0, 0));
    for (int i = g_block.first; i <= g_block.last; ++i) {
        int column = 0;
        ColumnFormat* f = FormatAt(grid, r, i, &column);
        if (!f) continue;
        // Only the prefix can change, never the unit. A list without a selection answers a
        // negative index, which must not be stored.
        if (g_block.unit != 0 && prefix >= 0) f->units.prefix = prefix;
        // Width and precision go to every column, even where the columns differed before, because
        // the block has no mark for mixed values.
        f->units.width = SpinValue(dlg, IDC_WIDTH);
        f->units.precision = SpinValue(dlg, IDC_PRECISION);
        if (g_block.scientific < 2) f->units.scientific = IsDlgButtonChecked(dlg, IDC_SCIENTIFIC) == BST_CHECKED;
        if (g_block.representation != 0) f->representation = IsDlgButtonChecked(dlg, IDC_REAL_IMAG) ? 1 : 2;
        // Takes the data column, not the display position of the loop, which is why FormatAt hands
        // it back.
        RedrawTableCells(grid, column);
    }
    SelectRange(grid, g_block, Transposed(r));
}

std::intptr_t HandleUnitDialog(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_INITDIALOG:
        // This message also comes from ShowUnitDialog and RefreshUnitDialog, which send it to the
        // open dialog to load other columns. Without a block it only selects the current range
        // again.
        if (const auto* b = reinterpret_cast<const UnitBlock*>(lp)) {
            // Copied, because the sender's block is a local variable that is gone soon after the
            // message.
            g_block = *b;
            // The resent messages carry 0 here, so a dialog the user has moved stays where it is
            // when it gets new columns.
            if (wp) IniDialogPos(dlg, kUnitDialogKey, 1);
            ShowBlock(dlg, g_block);
        } else if (HWND grid = IsWindow(g_block.frame) ? TableGridOf(g_block.frame) : nullptr) {
            SelectRange(grid, g_block, Transposed(TableReportOf(grid)));
        }
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wp)) {
        case IDOK: ApplyUnitDialog(dlg); return TRUE;
        case IDCANCEL: DestroyWindow(dlg); return TRUE;
        case IDC_WIDTH:
        case IDC_PRECISION:
            // A change of either value moves the limit of the other, so both are worked out again
            // at once.
            if (HIWORD(wp) == EN_CHANGE) KeepSpinLimits(dlg);
            return TRUE;
        default: return FALSE;
        }
    case WM_ACTIVATE: S().ActiveModelessDialog = LOWORD(wp) == WA_INACTIVE ? nullptr : dlg; return FALSE;
    case WM_DESTROY:
        IniDialogPos(dlg, kUnitDialogKey, 0);
        // Both handles are cleared only if they still mean this dialog, so another dialog that has
        // become active meanwhile keeps its entry.
        if (g_unitDialog == dlg) g_unitDialog = nullptr;
        if (S().ActiveModelessDialog == dlg) S().ActiveModelessDialog = nullptr;
        return FALSE;
    default: return FALSE;
    }
}

std::intptr_t TableUnitDlgProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
    return GuardedDialogProc(dlg, msg, wp, lp, kHelpUnitDialog, HandleUnitDialog, nullptr);
}

void ShowUnitDialog(const UnitBlock& b) {
    if (g_unitDialog && IsWindow(g_unitDialog)) {
        // An open dialog is refilled instead of opening a second one. Either way the block is read
        // before the call returns, so callers may pass a local one.
        SendMessage(g_unitDialog, WM_INITDIALOG, 0, reinterpret_cast<LPARAM>(&b));
        return;
    }
    g_unitDialog =
        CreateDialogParam(S().Instance, "TABLEUNIT", S().FrameWindow, TableUnitDlgProc, reinterpret_cast<LPARAM>(&b));
}

// ---- the defaults for new tables ----

int DlgInt(HWND dlg, int id, int fallback) {
    // Reads an unsigned number; an empty or unreadable field gives the fallback.
    BOOL ok = FALSE;
    const int v = int(GetDlgItemInt(dlg, id, &ok, FALSE));
    return ok ? v : fallback;
}

// With the default units ticked the user's own width, precision and scientific setting do not
// apply, so their controls are disabled.
void EnableDefaults(HWND dlg) {
    const bool own = IsDlgButtonChecked(dlg, IDC_DEFAULT_UNITS) != BST_CHECKED;
    for (int id : {IDC_WIDTH, IDC_PRECISION, IDC_WIDTH_SPIN, IDC_PRECISION_SPIN, IDC_SCIENTIFIC})
        EnableWindow(GetDlgItem(dlg, id), own);
}

// A typed value brought back within the limits that keep width >= precision + 2.
void ClampTyped(HWND dlg, int id) {
    // Only the field named by id is rewritten; the other is taken as it stands.
    const int width = DlgInt(dlg, IDC_WIDTH, 4), precision = DlgInt(dlg, IDC_PRECISION, 2);
    // With precision 3, a typed width of 20 becomes 16 and a typed width of 4 becomes 5.
    if (id == IDC_WIDTH) SetDlgItemInt(dlg, id, UINT(std::max(std::min(width, kMaxWidth), precision + 2)), FALSE);
    // With width 10, a typed precision of 12 becomes 8, the smallest of 12, 10 and 10 - 2.
    if (id == IDC_PRECISION)
        SetDlgItemInt(dlg, id, UINT(std::max(0, std::min({precision, kMaxPrecision, width - 2}))), FALSE);
}

// The dialog of the defaults for new tables. OK stores the settings and closes; Update All puts
// them on the open tables, stores nothing and leaves the dialog open.
std::intptr_t HandleGlobalUnitDialog(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_INITDIALOG: {
        IniDialogPos(dlg, kGlobalDialogKey, 1);
        SendDlgItemMessage(dlg, IDC_WIDTH, EM_LIMITTEXT, 2, 0);
        SendDlgItemMessage(dlg, IDC_PRECISION, EM_LIMITTEXT, 2, 0);
        SendDlgItemMessage(dlg, IDC_WIDTH_SPIN, UDM_SETRANGE32, kMinWidth, kMaxWidth);
        SendDlgItemMessage(dlg, IDC_PRECISION_SPIN, UDM_SETRANGE32, 0, kMaxPrecision);
        // Update All has nothing to work on without an open table.
        EnableWindow(GetDlgItem(dlg, IDC_UPDATE_ALL), CountReportWindows(kKindTable) > 0);
        int autoUnits = 1, sci = 0, width = 10, precision = 3;
        INIReadTableUnits(&autoUnits, &sci, &width, &precision);
        SendDlgItemMessage(dlg, IDC_WIDTH_SPIN, UDM_SETPOS32, 0, width);
        SendDlgItemMessage(dlg, IDC_PRECISION_SPIN, UDM_SETPOS32, 0, precision);
        SetDlgItemInt(dlg, IDC_WIDTH, UINT(width), FALSE);
        SetDlgItemInt(dlg, IDC_PRECISION, UINT(precision), FALSE);
        CheckDlgButton(dlg, IDC_SCIENTIFIC, sci ? UINT(BST_CHECKED) : UINT(BST_UNCHECKED));
        CheckDlgButton(dlg, IDC_DEFAULT_UNITS, autoUnits ? UINT(BST_CHECKED) : UINT(BST_UNCHECKED));
        EnableDefaults(dlg);
        return TRUE;
    }
    case WM_NOTIFY: {
        const auto* n = reinterpret_cast<const NMUPDOWN*>(lp);
        if (!n || UINT(n->hdr.code) != UINT(UDN_DELTAPOS)) return FALSE;
        // The step has not happened yet at this point, so the fields still hold the old values and
        // the step can be refused.
        const int width = DlgInt(dlg, IDC_WIDTH, 4), precision = DlgInt(dlg, IDC_PRECISION, 2);
        // A step that would break width >= precision + 2 is refused. At width 5 and precision 3
        // neither a smaller width nor a larger precision passes; steps the other way are not
        // tested here.
        const bool refuse =
            (n->hdr.idFrom == UINT_PTR(IDC_WIDTH_SPIN) && n->iDelta < 0 && !(precision < width - 2)) ||
            (n->hdr.idFrom == UINT_PTR(IDC_PRECISION_SPIN) && n->iDelta > 0 && !(precision + 2 < width));
        // A dialog procedure answers a notification through this slot, and a nonzero value makes
        // the spin control drop the step.
        SetWindowLongPtr(dlg, DWLP_MSGRESULT, refuse ? 1 : 0);
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wp)) {
        case IDC_DEFAULT_UNITS: EnableDefaults(dlg); return TRUE;
        case IDC_WIDTH:
        case IDC_PRECISION:
            // Checked on leaving the field, not at each keystroke: typing 12 passes through 1,
            // which would be corrected too early.
            if (HIWORD(wp) == EN_KILLFOCUS) ClampTyped(dlg, LOWORD(wp));
            return TRUE;
        case IDOK:
            // Pressing Enter can trigger OK while a field still has the focus, so its value may
            // not have been checked yet.
            ClampTyped(dlg, IDC_WIDTH);
            ClampTyped(dlg, IDC_PRECISION);
            INIWriteTableUnits(IsDlgButtonChecked(dlg, IDC_DEFAULT_UNITS) == BST_CHECKED,
                               IsDlgButtonChecked(dlg, IDC_SCIENTIFIC) == BST_CHECKED, DlgInt(dlg, IDC_WIDTH, 4),
                               DlgInt(dlg, IDC_PRECISION, 2));
            EndDialog(dlg, 1);
            return TRUE;
        case IDC_UPDATE_ALL: {
            int autoUnits = 0, sci = 0, width = 4, precision = 2;
            // With the default units ticked the fields are disabled and their contents ignored;
            // the values come from the stored settings.
            if (IsDlgButtonChecked(dlg, IDC_DEFAULT_UNITS) == BST_CHECKED) {
                INIReadTableUnits(&autoUnits, &sci, &width, &precision);
            } else {
                ClampTyped(dlg, IDC_WIDTH);
                ClampTyped(dlg, IDC_PRECISION);
                width = DlgInt(dlg, IDC_WIDTH, 4), precision = DlgInt(dlg, IDC_PRECISION, 2);
                sci = IsDlgButtonChecked(dlg, IDC_SCIENTIFIC) == BST_CHECKED;
            }
            std::vector<HWND> tables = ReportWindows(kKindTable);
            // Walks a list taken beforehand, from its last table to its first.
            for (auto it = tables.rbegin(); it != tables.rend(); ++it)
                ApplyGlobalUnitFormat(*it, width, precision, sci);
            return TRUE;
        }
        case IDCANCEL: EndDialog(dlg, 2); return TRUE;
        default: return FALSE;
        }
    case WM_DESTROY: IniDialogPos(dlg, kGlobalDialogKey, 0); return FALSE;
    default: return FALSE;
    }
}

std::intptr_t TableGlobalUnitDlgProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
    return GuardedDialogProc(dlg, msg, wp, lp, kHelpSettingsDialog, HandleGlobalUnitDialog, nullptr);
}

// The four settings a chosen table font always gets.
void NormaliseFont(LOGFONT& lf) {
    // Fonts accepted in the dialog and fonts put on tables by Apply both pass through here, so
    // both get the same settings.
    lf.lfOutPrecision = 7;
    lf.lfClipPrecision = 0x30;
    lf.lfQuality = 2;
    lf.lfPitchAndFamily = 0;
}

constexpr unsigned kDefaultFontDialogKey = 40;
enum : int { IDC_MAKE_DEFAULT = 1141 };

// The default font's chooser: no colour or make-default choice here; Apply puts the font the
// boxes show on every open table, and the dialog stays open.
std::intptr_t HandleDefaultFontHook(HWND dlg, UINT msg, WPARAM wp, LPARAM) {
    // Every case answers 0, which leaves the message to the font dialog's own handling as well.
    switch (msg) {
    case WM_INITDIALOG:
        IniDialogPos(dlg, kDefaultFontDialogKey, 1);
        // A control the template does not have is skipped.
        for (int id : {int(IDC_MAKE_DEFAULT), int(FONT_COLOUR_LABEL), int(FONT_COLOUR)})
            if (HWND w = GetDlgItem(dlg, id)) ShowWindow(w, SW_HIDE);
        EnableWindow(GetDlgItem(dlg, FONT_APPLY), CountReportWindows(kKindTable) > 0);
        return 0;
    case WM_COMMAND:
        if (LOWORD(wp) == FONT_APPLY) {
            LOGFONT lf{};
            // Asks the dialog for the font its boxes show now; the LOGFONT it was opened with is
            // not updated until OK.
            SendMessage(dlg, WM_CHOOSEFONT_GETLOGFONT, 0, reinterpret_cast<LPARAM>(&lf));
            NormaliseFont(lf);
            const std::vector<HWND> tables = ReportWindows(kKindTable);
            // Passing a font makes ChooseTableFont skip its dialog and the stored default, so
            // Apply changes the open tables only.
            for (auto it = tables.rbegin(); it != tables.rend(); ++it) ChooseTableFont(TableGridOf(*it), &lf);
        }
        return 0;
    case WM_DESTROY: IniDialogPos(dlg, kDefaultFontDialogKey, 0); return 0;
    default: return 0;
    }
}

std::uintptr_t DefaultTableFontHook(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
    return std::uintptr_t(GuardedDialogProc(dlg, msg, wp, lp, kHelpFileDialog, HandleDefaultFontHook, nullptr));
}

// A table's font (the dialog's check box makes it the default) or, with Apply, the default.
bool RunFontDialog(HWND owner, LOGFONT& lf, bool withApply) {
    CHOOSEFONT cf;
    cf.hwndOwner = owner;
    cf.lpLogFont = &lf;
    // The dialog opens on the font already in lf, so callers fill it first.
    cf.Flags =
        CF_SCREENFONTS | CF_EFFECTS | CF_INITTOLOGFONTSTRUCT | CF_ENABLEHOOK | CF_ENABLETEMPLATE | CF_FORCEFONTEXIST;
    cf.hInstance = S().Instance;
    cf.lpTemplateName = "FONTDLG";
    cf.nFontType = SCREEN_FONTTYPE;
    // The two uses share one template and differ in hook and flags: the default's chooser gets
    // Apply, a single table's font gets the hook told to leave out the colour.
    cf.lpfnHook = withApply ? DefaultTableFontHook : FontDialogHook;
    cf.lCustData = withApply ? 0 : kFontWithoutColour;
    if (withApply) cf.Flags |= CF_APPLY;
    // A cancelled dialog answers false, and callers then neither store nor apply the font.
    if (!ChooseFont(&cf)) return false;
    NormaliseFont(lf);
    return true;
}

}  // namespace

// May be called whether or not the dialog is open; afterwards the handle is null in either case.
void CloseTableUnitDialog() {
    if (g_unitDialog && IsWindow(g_unitDialog)) CloseModelessWindow(g_unitDialog);
    g_unitDialog = nullptr;
}

// Tests the window as well as the handle, so callers never get one that is already destroyed.
HWND TableUnitDialog() { return g_unitDialog && IsWindow(g_unitDialog) ? g_unitDialog : nullptr; }

// Opens the unit dialog for the single column, or record row, under a point of the grid. A point
// with nothing to edit closes a dialog left from an earlier column.
void OpenColumnUnitDialog(HWND grid, LPARAM point) {
    GraphReport* r = TableReportOf(grid);
    if (!r || !LayoutOf(r)) {
        ErrorBox("Unable to get table data");
        return;
    }
    // The answer packs the data column in the low word and the row in the high word, with 0xFFFF
    // for the row numbers or the headings.
    const DWORD cell = DWORD(SendMessage(grid, GRM_CELLAT, 0, point));
    const bool transposed = Transposed(r);
    // Nothing to edit on the row numbers, nor on the headings of a transposed table.
    if (cell == kGridNoCell || LOWORD(cell) == 0xFFFF || (transposed && HIWORD(cell) == 0xFFFF)) {
        CloseTableUnitDialog();
        return;
    }
    const int index = transposed ? HIWORD(cell) : int(SendMessage(grid, GRM_POSITIONOF, LOWORD(cell), 0));
    const UnitBlock b = BlockOver(grid, r, index, index);
    ShowUnitDialog(b);
    // Comes after the dialog, which takes the focus when created; this selects the column and
    // gives the focus back to the grid.
    SelectRange(grid, b, transposed);
}

// Makes an open unit dialog follow the grid's selection, and does nothing when none is open.
void RefreshUnitDialog(HWND grid) {
    if (!TableUnitDialog()) return;
    GraphReport* r = TableReportOf(grid);
    if (!r || !LayoutOf(r)) {
        ErrorBox("Unable to get table data");
        return;
    }
    // The two ends of the selection. The end may lie before the start if the user selected
    // backwards; BlockOver puts them in order.
    const DWORD a = DWORD(SendMessage(grid, GRM_GETSELECTION, 0, 0)), e = DWORD(SendMessage(grid, GRM_GETEND, 0, 0));
    const bool transposed = Transposed(r);
    // Whole columns (whole record rows when transposed), else the dialog has nothing to edit.
    if (a == kGridNoCell || (transposed ? LOWORD(a) != 0xFFFF : HIWORD(a) != 0xFFFF)) {
        CloseTableUnitDialog();
        return;
    }
    int first = 0, last = 0;
    if (transposed) {
        first = HIWORD(a), last = HIWORD(e);
    } else {
        // The selection names data columns, but a block runs over display positions, so that it
        // covers the columns standing between the two ends on screen.
        first = int(SendMessage(grid, GRM_POSITIONOF, LOWORD(a), 0));
        last = int(SendMessage(grid, GRM_POSITIONOF, LOWORD(e), 0));
    }
    const UnitBlock b = BlockOver(grid, r, first, last);
    SendMessage(g_unitDialog, WM_INITDIALOG, 0, reinterpret_cast<LPARAM>(&b));
}

// The unit dialog is closed first, since Update All could otherwise change the formats it is
// showing.
int TableUnitFormatCommand() {
    CloseTableUnitDialog();
    DialogBoxParam(S().Instance, "TABLEGLOBUNIT", S().FrameWindow, TableGlobalUnitDlgProc, 0);
    return 1;
}

// Gives column 0 and every shown trace the same width, precision and scientific setting. Units,
// prefixes and complex forms stay as each column has them.
void ApplyGlobalUnitFormat(HWND frame, int width, int precision, int scientific) {
    HWND grid = TableGridOf(frame);
    GraphReport* r = TableReportOf(grid);
    if (!r || !LayoutOf(r)) return;
    for (int c = 0; c < TableColumnCount(r); ++c) {
        UnitFormat& u = LayoutOf(r)->formats[c].units;
        u.width = width;
        u.precision = precision;
        u.scientific = scientific ? 1 : 0;
    }
    // Here -1 stands in place of a single column, as all of them have changed.
    RedrawTableCells(grid, -1);
}

// With a given font it is applied directly; without one the user picks it, starting from the
// grid's present font or, failing that, the stored default.
void ChooseTableFont(HWND grid, const LOGFONT* given) {
    GraphReport* r = TableReportOf(grid);
    if (!r) return;
    LOGFONT lf{};
    if (given) {
        lf = *given;
    } else {
        HFONT now = reinterpret_cast<HFONT>(SendMessage(grid, WM_GETFONT, 0, 0));
        int points = 0;
        if (!now || !GetObject(now, sizeof lf, &lf)) ReadINIFont("TableFont", &lf, &points);
        if (!RunFontDialog(grid, lf, false)) return;
        // A font picked for one table becomes the default only when the saving choice is on.
        if (ReadIniFontSave()) WriteINIFont("TableFont", &lf, int(std::abs(lf.lfHeight)));
    }
    // Created before anything is changed, so a failure leaves the table with its old font and the
    // report with its old record.
    HFONT font = CreateFontIndirect(lf);
    if (!font) return;
    r->traceLegendFont = lf;  // a table report keeps its font here
    HFONT old = reinterpret_cast<HFONT>(SendMessage(grid, WM_GETFONT, 0, 0));
    SendMessage(grid, WM_SETFONT, WPARAM(font), TRUE);
    // Deleted only after the grid has taken the new font. The table thus owns its font, and a
    // handle given to it must not be shared with anything else.
    if (old) DeleteObject(old);
    FillDataTable(grid);
}

// Puts the stored default font on a table, which keeps its present font if none is stored.
void ApplyStoredTableFont(HWND grid) {
    LOGFONT lf{};
    int points = 0;
    ReadINIFont("TableFont", &lf, &points);  // answers 0 whether or not the file has the font
    // The structure starts zeroed, so a face name is the sign that a font was read.
    if (lf.lfFaceName[0]) ChooseTableFont(grid, &lf);
}

// Picks the default font. OK stores it; open tables change only through the dialog's Apply.
int ChooseDefaultTableFont(HWND owner) {
    LOGFONT lf{};
    int points = 0;
    ReadINIFont("TableFont", &lf, &points);
    // Handled either way: a cancelled dialog must not pass the command on to be asked again.
    if (RunFontDialog(owner, lf, true)) WriteINIFont("TableFont", &lf, int(std::abs(lf.lfHeight)));
    return 1;
}

}  // namespace jq
