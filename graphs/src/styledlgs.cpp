// The two settings dialogs that set, for every graph at once, the pens of traces and grids
// ("Graph Line Style") and the symbols on data points ("Data Trace Symbol Setup"): values kept
// in the user settings, pushed into the open graph windows by the window manager.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "gwdrawing.h"
#include "gwbuild.h"
#include "gwwindows.h"
#include "plat/app/gadgets.h"

namespace gw {

namespace {

constexpr int kList = 1005, kWidth = 418, kStyleFirst = 419, kStyleLast = 423;
constexpr int kUpdateAll = 1003, kUseDefault = 1004;
constexpr int kShowSymbols = 1355, kInterval = 1346, kSymbolsSave = 1695;
constexpr int kEntries = 26;
constexpr int kLineStylePos = 71, kSymbolsPos = 34, kStyleHelp = 8100;

// The working table: width then style for each entry (0-15 trace pens, 16 major grid, 17 minor
// grid, 18-25 the lines of the polar grid kinds).
struct LineStyleDialog {
    int table[2 * kEntries] = {};
    int current = 0;
};
// Outlives the dialog, but each opening reads the table afresh from the settings, so edits that
// were cancelled do not come back.
LineStyleDialog g_styles;

// The list has one row more than the table: row 0 (all traces) and row 1 (Trace 1) both edit entry
// 0, and row 17, the major grid, edits entry 16.
int EntryOfIndex(int index) { return index <= 0 ? 0 : index - 1; }

// The settings readers take style before width, while the table stores width first. Entries 16 and
// 17 are told apart by a flag, 1 for major and 0 for minor; entries from 18 on are passed as polar
// kinds 0 to 7.
void ReadTable() {
    for (int k = 0; k < kEntries; ++k) {
        int style = 0, width = 1;
        if (k < 16)
            INIReadTraceLineStyle(k, &style, &width);
        else if (k < 18)
            INIReadGridLineStyle(k == 16 ? 1 : 0, &style, &width);
        else
            INIReadPolarGridLineStyle(k - 18, &style, &width);
        g_styles.table[2 * k] = width;
        g_styles.table[2 * k + 1] = style;
    }
}

// The settings writers report nothing of a failed write.
void WriteTable() {
    for (int k = 0; k < kEntries; ++k) {
        const int width = g_styles.table[2 * k], style = g_styles.table[2 * k + 1];
        if (k < 16)
            INIWriteTraceLineStyle(k, style, width);
        else if (k < 18)
            INIWriteGridLineStyle(k == 16 ? 1 : 0, style, width);
        else
            INIWritePolarGridLineStyle(k - 18, style, width);
    }
}

void SetWidthBox(HWND dlg, int width) { SendDlgItemMessage(dlg, kWidth, GM_SETVALUE, 0, LPARAM(&width)); }

// A style button pressed: the entry takes the style; broken pens are one unit wide.
void PickStyle(HWND dlg, int style) {
    int* e = g_styles.table + 2 * g_styles.current;
    e[1] = style;
    if (style != 0) {
        e[0] = 1;
        SetWidthBox(dlg, 1);
    }
    // Only style 0 may have a width of its own, so the box is open for that style alone.
    EnableEditControl(dlg, kWidth, style == 0);
}

// Shows the selected entry by clicking its style button, so that PickStyle runs just as it does
// for the user. Without a selection CB_GETCURSEL gives a negative index and nothing changes.
void ShowEntry(HWND dlg) {
    const int index = int(SendDlgItemMessage(dlg, kList, CB_GETCURSEL, 0, 0));
    if (index < 0) return;
    // Set before the click and before the width box is filled, because the handlers for both write
    // into the current entry.
    g_styles.current = EntryOfIndex(index);
    // Width and style are copied first, since the click below overwrites them in the table.
    const int width = g_styles.table[2 * g_styles.current];
    const int style = g_styles.table[2 * g_styles.current + 1];
    const int id = kStyleFirst + (style >= 0 && style <= 4 ? style : 0);
    for (int b = kStyleFirst; b <= kStyleLast; ++b)
        if (b != id) CheckDlgButton(dlg, b, BST_UNCHECKED);
    // BM_CLICK reaches PickStyle before it returns, and PickStyle sets the width to 1 for a broken
    // pen. An entry with width 3 and style 2 would lose its 3 if the next line did not put it
    // back.
    SendDlgItemMessage(dlg, id, BM_CLICK, 0, 0);
    g_styles.table[2 * g_styles.current] = width;
    SetWidthBox(dlg, width);
    EnableEditControl(dlg, kWidth, style == 0);
}

// With the all-traces row selected, entry 0 is first copied over traces 2 to 16; the grid entries
// stay as they are. On the Trace 1 row the same entry is edited but not copied. The table is then
// handed to the open graph windows, if there are any.
void UpdateAll(HWND dlg) {
    if (SendDlgItemMessage(dlg, kList, CB_GETCURSEL, 0, 0) == 0)
        for (int k = 1; k < 16; ++k) {
            g_styles.table[2 * k] = g_styles.table[0];
            g_styles.table[2 * k + 1] = g_styles.table[1];
        }
    if (CountGraphWindows() >= 1) ForEachGraphWindow(18, reinterpret_cast<std::intptr_t>(g_styles.table));
}

std::intptr_t LineStyleDlgProc(HWND dlg, UINT m, WPARAM wp, LPARAM lp) {
    if (DialogFilter(dlg, m, wp, lp, kStyleHelp)) return TRUE;
    switch (m) {
    case WM_INITDIALOG: {
        IniDialogPos(dlg, kLineStylePos, 1);
        static const char* const kGrids = "RXBGQVCA";
        SendDlgItemMessage(dlg, kList, CB_ADDSTRING, 0, LPARAM("All Traces (1-16)"));
        for (int t = 1; t <= 16; ++t)
            SendDlgItemMessage(dlg, kList, CB_ADDSTRING, 0, LPARAM(("Trace " + std::to_string(t)).c_str()));
        SendDlgItemMessage(dlg, kList, CB_ADDSTRING, 0, LPARAM("Major Grid"));
        SendDlgItemMessage(dlg, kList, CB_ADDSTRING, 0, LPARAM("Minor Grid"));
        for (int k = 0; k < 8; ++k)
            SendDlgItemMessage(dlg, kList, CB_ADDSTRING, 0, LPARAM((std::string("Major Grid ") + kGrids[k]).c_str()));
        SendDlgItemMessage(dlg, kList, CB_SETCURSEL, 0, 0);
        if (CountGraphWindows() < 1) EnableWindow(GetDlgItem(dlg, kUpdateAll), FALSE);
        // Filling the dialog goes through the same command as the defaults button. It has to
        // follow CB_SETCURSEL, because ShowEntry does nothing without a selection.
        SendMessage(dlg, WM_COMMAND, kUseDefault, 0);
        return TRUE;
    }
    case WM_DRAWITEM: {
        const auto* di = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
        if (di->CtlType == ODT_BUTTON) DrawStyleButton(di);
        return TRUE;
    }
    case WM_COMMAND: {
        const int id = LOWORD(wp), code = HIWORD(wp);
        if (id == kUseDefault) {
            ReadTable();
            ShowEntry(dlg);
        } else if (id == kList && code == CBN_SELCHANGE) {
            ShowEntry(dlg);
        } else if (id >= kStyleFirst && id <= kStyleLast && code == BN_CLICKED) {
            PickStyle(dlg, id - kStyleFirst);
        } else if (id == kWidth && code == EN_CHANGE) {
            int width = 1;
            SendDlgItemMessage(dlg, kWidth, GM_GETVALUE, 0, LPARAM(&width));
            g_styles.table[2 * g_styles.current] = width;
        } else if (id == kUpdateAll) {
            UpdateAll(dlg);
        } else if (id == IDOK) {
            // Sent before WriteTable so that the copy from the all-traces row is in the table when
            // it is saved. As a sent message it works even when the button is disabled for want of
            // a graph window.
            SendMessage(dlg, WM_COMMAND, kUpdateAll, 0);
            WriteTable();
            EndDialog(dlg, 1);
        } else if (id == IDCANCEL) {
            // Nothing is written to the settings, but graph windows that already received the
            // table through the update button are not put back.
            EndDialog(dlg, 2);
        }
        return TRUE;
    }
    case WM_DESTROY: IniDialogPos(dlg, kLineStylePos, 0); return FALSE;
    default: return FALSE;
    }
}

struct SymbolSettings {
    int interval = 15;
    int flag = 0;
};

// Points at a local of GraphicsDataSymbolDialog, so it is valid only while that call runs;
// WM_DESTROY clears it.
SymbolSettings* g_symbols = nullptr;  // the record of the dialog that is open

constexpr const char* kNonZero = "Please Enter A Non-Zero Integer For The Symbol Drawing Interval";

void Reject(HWND dlg) {
    WarningBox(kNonZero);
    SetFocus(GetDlgItem(dlg, kInterval));
    // Selects the whole text so that the next typing replaces it.
    SendDlgItemMessage(dlg, kInterval, EM_SETSEL, 0, -1);
}

// The interval typed: a whole number above 0, else 0.
unsigned TypedInterval(HWND dlg) {
    const std::string text = GetWindowTextString(GetDlgItem(dlg, kInterval));
    // Digits only, so signs, blanks and decimal points are refused. Nine digits at most keeps the
    // value, up to 999999999, within an int for the caller's cast.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 9) return 0;
    return unsigned(std::strtoul(text.c_str(), nullptr, 10));
}

std::intptr_t SymbolsDlgProc(HWND dlg, UINT m, WPARAM wp, LPARAM lp) {
    if (DialogFilter(dlg, m, wp, lp, kStyleHelp)) return TRUE;
    SymbolSettings*& s = g_symbols;
    switch (m) {
    case WM_INITDIALOG: {
        IniDialogPos(dlg, kSymbolsPos, 1);
        s = reinterpret_cast<SymbolSettings*>(lp);
        if (!ValidPointer(s)) {
            s = nullptr;
            ErrorBox("Invalid Data Entry Data Structure Pointer");
            EndDialog(dlg, 0);
            return TRUE;
        }
        CheckDlgButton(dlg, kShowSymbols, s->flag ? BST_CHECKED : BST_UNCHECKED);
        char text[16];
        std::snprintf(text, sizeof text, "%d", s->interval);
        EnableWindow(GetDlgItem(dlg, kInterval), s->flag ? TRUE : FALSE);
        // A stored interval of 0 is not shown; the user is asked for another at once. FALSE tells
        // the dialog manager to leave the focus where Reject put it.
        if (std::atoi(text) == 0) {
            Reject(dlg);
            return FALSE;
        }
        SetDlgItemText(dlg, kInterval, text);
        return TRUE;
    }
    case WM_COMMAND: {
        // Commands can arrive before WM_INITDIALOG has set the record or after a bad pointer was
        // refused.
        if (!s) return FALSE;
        const int id = LOWORD(wp);
        if (id == kShowSymbols) {
            // Written straight into the record; this is harmless on cancel, because the caller
            // drops the record when the dialog answers 0.
            s->flag = IsDlgButtonChecked(dlg, kShowSymbols) == BST_CHECKED;
            EnableWindow(GetDlgItem(dlg, kInterval), s->flag ? TRUE : FALSE);
        } else if (id == IDOK || id == kSymbolsSave) {
            // The interval is checked even when symbols are switched off, so the dialog cannot be
            // accepted with an empty or zero box.
            const unsigned interval = TypedInterval(dlg);
            if (interval == 0) {
                Reject(dlg);
                return TRUE;
            }
            s->interval = int(interval);
            // Both buttons accept the values for the open graphs, but only this one also keeps
            // them in the user settings.
            if (id == kSymbolsSave) {
                WriteIniSymbolInterval(s->interval);
                WriteIniSymbolFlag(s->flag);
            }
            EndDialog(dlg, 1);
        } else if (id == IDCANCEL) {
            EndDialog(dlg, 0);
        }
        return TRUE;
    }
    case WM_DESTROY:
        IniDialogPos(dlg, kSymbolsPos, 0);
        s = nullptr;
        return FALSE;
    default: return FALSE;
    }
}

}  // namespace

}  // namespace gw

using namespace gw;

// Answers with the dialog's own result: 1 after OK, 2 after Cancel.
BRV_C_API int GraphicsLineStyleDialog(HWND owner) {
    return Guard(0, [&] { return int(DialogBoxParam(nullptr, "GRAPHLINESTYLE", owner, LineStyleDlgProc, 0)); });
}

BRV_C_API int GraphicsDataSymbolDialog(HWND owner) {
    return Guard(0, [&]() -> int {
        SymbolSettings s;
        s.interval = ReadIniSymbolInterval();
        s.flag = ReadIniSymbolFlag() ? 1 : 0;
        // A 0 covers both Cancel and a refused record, and no window is touched.
        if (DialogBoxParam(nullptr, "DATASYMBOLS", owner, SymbolsDlgProc, LPARAM(&s)) == 0) return 0;
        // With no graph open the answer is also 0, although the save button may already have
        // written the settings.
        if (CountGraphWindows() < 1) return 0;
        // The order is interval, then flag. The array is a local, so the pointer passed on is good
        // only during the call.
        const int words[2] = {s.interval, s.flag};
        return ForEachGraphWindow(17, reinterpret_cast<std::intptr_t>(words));
    });
}
