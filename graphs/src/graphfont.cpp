// "Graph Font": the fonts of the eighteen lettered parts of every graph, in a list of rows (part,
// face, style, size) kept in the settings and given to the open graphs.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "gwbase.h"
#include "gwdrawing.h"
#include "gwbuild.h"
#include "gwwindows.h"
#include "plat/app/commdlg.h"
#include "plat/msgbox.h"

namespace gw {

// Weights from 600 up count as bold. Together with TakeStyleText this is a lossy round trip: a
// weight of 650 shows as "Bold" and comes back as 700.
std::string StyleText(const LOGFONT& f) {
    if (!f.lfItalic) return f.lfWeight < 600 ? "Regular" : "Bold";
    return f.lfWeight < 600 ? "Italic" : "Bold Italic";
}

// Reads a cell into a fixed buffer, so text beyond 95 characters is cut. The buffer starts empty,
// which gives an empty string if the list writes nothing.
std::string ListViewCell(HWND list, int row, int column) {
    char text[96] = "";
    LVITEM it;
    it.iSubItem = column;
    it.pszText = text;
    it.cchTextMax = int(sizeof text);
    SendMessage(list, LVM_GETITEMTEXT, WPARAM(row), LPARAM(&it));
    return text;
}

// Matches words within the text, so "Bold Italic" sets both. Text with neither word, "Regular"
// included, becomes upright with weight 400.
void TakeStyleText(LOGFONT* f, const std::string& text) {
    f->lfItalic = text.find("Italic") != std::string::npos;
    f->lfWeight = text.find("Bold") != std::string::npos ? 700 : 400;
}

namespace {

constexpr int kParts = 18, kList = 1693, kFont = 1002, kUpdateAll = 1003, kDefaults = 1004;
constexpr int kFontPos = 70, kFontHelp = 8100;

// Working fonts, indexed by list row, which is also the part number. ReadAll fills them from the
// settings and TakeRow from the cells.
LOGFONT g_fonts[kParts];

const char* const kPartNames[kParts] = {"Title",        "Axis X",       "Axis Y1",       "Axis Y2",      "Axis Y3",
                                        "Axis Y4",      "Rho Axis",     "Circular Axis", "Major Grid R", "Major Grid X",
                                        "Major Grid B", "Major Grid G", "Major Grid Q",  "Major Grid V", "Major Grid C",
                                        "Major Grid A", "Labels",       "Tags"};

// The axis number of the settings' axis fonts: X and Y1-Y4, then the rho and circular axes.
int AxisOfPart(int k) { return k <= 5 ? k - 1 : (k == 6 ? -1 : -2); }

// Maps a part number to its settings reader and returns the point size. Parts 1 to 7 are axes and
// 8 to 15 grids: part 3 reads axis 2, part 6 axis -1 and part 10 grid 2.
int ReadPart(int k, LOGFONT* f) {
    int size = 0;
    if (k == 0)
        INIReadGraphTitleFont(f, &size);
    else if (k <= 7)
        INIReadGraphAxisFont(AxisOfPart(k), f, &size);
    else if (k <= 15)
        INIReadPolarGridFont(k - 8, f, &size);
    else if (k == 16)
        INIReadGraphSubtitleFont(f, &size);
    else
        INIReadGraphTagFont(f, &size);
    return size;
}

// The ranges must match ReadPart's exactly, or a font would be saved under one part and read back
// under another.
void WritePart(int k, const LOGFONT* f, int size) {
    if (k == 0)
        INIWriteGraphTitleFont(f, size);
    else if (k <= 7)
        INIWriteGraphAxisFont(AxisOfPart(k), f, size);
    else if (k <= 15)
        INIWritePolarGridFont(k - 8, f, size);
    else if (k == 16)
        INIWriteGraphSubtitleFont(f, size);
    else
        INIWriteGraphTagFont(f, size);
}

// The const_cast is needed because the item's text field is not const; setting a cell only reads
// the text.
void SetCell(HWND list, int row, int column, const std::string& text) {
    LVITEM it;
    it.iSubItem = column;
    it.pszText = const_cast<char*>(text.c_str());
    SendMessage(list, LVM_SETITEMTEXT, WPARAM(row), LPARAM(&it));
}

// Column 0 keeps the part name. The size is passed separately because LOGFONT holds a height, not
// a point size.
void ShowRow(HWND list, int row, int size) {
    SetCell(list, row, 1, g_fonts[row].lfFaceName);
    SetCell(list, row, 2, StyleText(g_fonts[row]));
    SetCell(list, row, 3, std::to_string(size));
}

// A row's font: the face, the style and the size of its cells.
void TakeRow(HWND dlg, HWND list, int row, int heightSign) {
    LOGFONT& f = g_fonts[row];
    // snprintf cuts a long face name to the field and still ends it with a null.
    std::snprintf(f.lfFaceName, sizeof f.lfFaceName, "%s", ListViewCell(list, row, 1).c_str());
    TakeStyleText(&f, ListViewCell(list, row, 2));
    const int logical = iPointSizeToLogical(dlg, std::atoi(ListViewCell(list, row, 3).c_str()));
    f.lfHeight = heightSign > 0 ? -logical : logical / -10;
}

void ChooseRowFont(HWND dlg, HWND list) {
    // Starting at -1 searches from the top of the list; the result is -1 when nothing is selected,
    // which the range check below catches.
    const int row = int(SendMessage(list, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED));
    if (row < 0 || row >= kParts) {
        MessageBox(dlg, "To change the font, please select one item", "Brevinor", MB_ICONEXCLAMATION);
        return;
    }
    // The cells are what the user sees, so they are loaded first and the font chooser opens on the
    // row's current face and style.
    TakeRow(dlg, list, row, -1);
    CHOOSEFONT cf;
    cf.hwndOwner = dlg;
    cf.lpLogFont = &g_fonts[row];
    cf.Flags = CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT;
    // Cancelling the chooser leaves the row's cells as they were.
    if (!ChooseFont(&cf)) return;
    if (g_fonts[row].lfFaceName[0]) SetCell(list, row, 1, g_fonts[row].lfFaceName);
    SetCell(list, row, 2, StyleText(g_fonts[row]));
    // The chooser reports tenths of a point: 120 becomes "12", and 105 is cut to "10".
    SetCell(list, row, 3, std::to_string(cf.iPointSize / 10));
}

void ReadAll(HWND list) {
    for (int k = 0; k < kParts; ++k) {
        // Zeroed first, so a field the reader leaves alone does not keep a value from an earlier
        // reading.
        g_fonts[k] = LOGFONT{};
        ShowRow(list, k, ReadPart(k, &g_fonts[k]));
    }
}

std::intptr_t GraphFontDlgProc(HWND dlg, UINT m, WPARAM wp, LPARAM lp) {
    if (DialogFilter(dlg, m, wp, lp, kFontHelp)) return TRUE;
    HWND list = GetDlgItem(dlg, kList);
    switch (m) {
    case WM_INITDIALOG: {
        IniDialogPos(dlg, kFontPos, 1);
        const struct {
            const char* title;
            int width;
        } columns[4] = {{"Item", 80}, {"Font", 120}, {"Font Style", 69}, {"Size", 32}};
        for (int c = 0; c < 4; ++c) {
            LVCOLUMN col;
            col.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
            col.cx = columns[c].width;
            col.pszText = const_cast<char*>(columns[c].title);
            col.iSubItem = c;
            SendMessage(list, LVM_INSERTCOLUMN, WPARAM(c), LPARAM(&col));
        }
        // Rows go in by part number, because every later step uses the row index to pick the
        // part's font and settings entry.
        for (int k = 0; k < kParts; ++k) {
            LVITEM it;
            it.mask = LVIF_TEXT;
            it.iItem = k;
            it.pszText = const_cast<char*>(kPartNames[k]);
            SendMessage(list, LVM_INSERTITEM, 0, LPARAM(&it));
        }
        ReadAll(list);
        if (CountGraphWindows() < 1) EnableWindow(GetDlgItem(dlg, kUpdateAll), FALSE);
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wp)) {
        case kFont: ChooseRowFont(dlg, list); return TRUE;
        case kUpdateAll:
            // Every row is taken afresh from its cells. A sign of 1 stores a converted size of 16
            // as -16, and GDI reads a negative height as character height.
            for (int k = 0; k < kParts; ++k) TakeRow(dlg, list, k, 1);
            // Checked again although the button is disabled without graphs, because OK sends this
            // command directly.
            if (CountGraphWindows() >= 1) ForEachGraphWindow(16, reinterpret_cast<std::intptr_t>(g_fonts));
            return TRUE;
        case kDefaults: ReadAll(list); return TRUE;
        case IDOK:
            // SendMessage returns only when the update is finished, so g_fonts matches the cells
            // before the loop writes it out.
            SendMessage(dlg, WM_COMMAND, kUpdateAll, 0);
            for (int k = 0; k < kParts; ++k) {
                // Rotation is cleared only after the open graphs have had the fonts, so it affects
                // just what is saved.
                g_fonts[k].lfEscapement = 0;
                WritePart(k, &g_fonts[k], std::atoi(ListViewCell(list, k, 3).c_str()));
            }
            EndDialog(dlg, 1);
            return TRUE;
        // Nothing is written to the settings, but an update already given to open graphs is not
        // taken back.
        case IDCANCEL: EndDialog(dlg, 2); return TRUE;
        default: return FALSE;
        }
    // Reached however the dialog ends, so the position call covers both OK and Cancel.
    case WM_DESTROY: IniDialogPos(dlg, kFontPos, 0); return FALSE;
    default: return FALSE;
    }
}

}  // namespace

}  // namespace gw

using namespace gw;

// Returns 1 after OK and 2 after Cancel. The common controls are registered first because the
// dialog contains a list view, whose window class must exist when the dialog is created.
BRV_C_API int GraphicsFontDialog(HWND owner) {
    return Guard(0, [&] {
        RegisterCommonControls();
        return int(DialogBoxParam(nullptr, "CHOOSEGRAPHFONT", owner, GraphFontDlgProc, 0));
    });
}
