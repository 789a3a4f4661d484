// The colour dialog: the platform's colour chooser beside the list of the table's named
// entries. The chooser edits one working copy of the colours, which reaches the table only when
// the dialog ends with its save button ("Update All" shows it on the views meanwhile).
#include <cstdio>
#include <cstring>
#include <string>

#include "edcolour.h"
#include "plat/casename.h"
#include "edmem.h"
#include "edsettings.h"
#include "plat/app.h"
#include "plat/app/commctrl.h"
#include "plat/app/commdlg.h"
#include "plat/app/gadgets.h"

using namespace plat;

namespace {

// Extends the platform's colour chooser through a dialog template and a hook. io_choose_colour
// copies the caller's table into a ColourDialog on its stack, points g_dialog at it and runs the
// chooser; Hook receives the messages and passes them to the helpers, which edit the working
// colours and refresh the swatches. The list, the swatches and the frames are all numbered by
// place in kNamedColours, while the working colours are numbered by table index, so each access to
// a colour translates the first into the second.
enum {
    IDC_LIST = 101,
    IDC_DEFAULTS = 146,
    IDC_ACCEPT = 149,
    IDC_UPDATE_ALL = 151,
    IDC_SWATCH = 1100,  // + the entry's place in the list
    IDC_FRAME = 1120,   // the frame around the swatch of the selected entry
    IDC_HELP = 57670
};
// kNamed has to equal the length of kNamedColours. It also keeps the control ranges apart:
// swatches take 1100 to 1114 and frames 1120 to 1134.
constexpr int kHelpIndex = 1, kNamed = 15, kItemHeight = 18;
constexpr COLORREF kHighlight = RGB(0, 0, 128), kWindow = RGB(255, 255, 255);

struct ColourDialog {
    Canvas* canvas = nullptr;
    ColourRecord* table = nullptr;
    std::string file;  // where "Save & Close" writes
    // Holds the unnamed entries as well, so that they are written back unchanged on saving.
    COLORREF working[IO_COLOUR_COUNT] = {};
    int framed = -1;
};
// The hook has no parameter for its own data and finds the dialog here; while this is null it
// ignores messages.
ColourDialog* g_dialog = nullptr;

// Only the low byte of each part counts, so 300 becomes 44.
COLORREF ToColour(const ColourRecord& r) { return RGB(r.red & 255, r.green & 255, r.blue & 255); }
ColourRecord ToRecord(COLORREF c) { return ColourRecord{GetRValue(c), GetGValue(c), GetBValue(c)}; }

void ShowWorking(HWND dlg, const ColourDialog& d) {
    for (int k = 0; k < kNamed; ++k) {
        const COLORREF c = d.working[kNamedColours[k].index];
        // Black would be sent as 0, so 0x10000 goes in its place; read as a colour that is RGB(0,
        // 0, 1), which looks the same.
        SendDlgItemMessage(dlg, IDC_SWATCH + k, GM_SETSWATCH, c ? WPARAM(c) : 0x10000, 0);
    }
    // The list paints its own small swatches from the working colours, so it has to be redrawn
    // too.
    InvalidateRect(GetDlgItem(dlg, IDC_LIST), nullptr, TRUE);
}

// The old entry's frame goes, the new one's is drawn.
void Frame(HWND dlg, ColourDialog& d, int entry) {
    if (d.framed >= 0) ShowWindow(GetDlgItem(dlg, IDC_FRAME + d.framed), SW_HIDE);
    d.framed = entry;
    if (entry < 0) return;
    HWND f = GetDlgItem(dlg, IDC_FRAME + entry);
    SendMessage(f, GM_SETSWATCH, 0x10000, 0);
    ShowWindow(f, SW_SHOWNA);
}

void DrawEntry(const DRAWITEMSTRUCT* di, const ColourDialog& d) {
    // An empty list asks for item -1, which as an unsigned number is far above kNamed and ends
    // here as well.
    if (di->itemID >= UINT(kNamed)) return;
    const bool selected = (di->itemState & ODS_SELECTED) != 0;
    const RECT& r = di->rcItem;
    HBRUSH bg = CreateSolidBrush(selected ? kHighlight : kWindow);
    FillRect(di->hDC, &r, bg);
    DeleteObject(bg);
    const RECT swatch{4, r.top + 3, 24, r.bottom - 3};
    HBRUSH fill = CreateSolidBrush(d.working[kNamedColours[di->itemID].index]);
    FillRect(di->hDC, &swatch, fill);
    DeleteObject(fill);
    FrameRect(di->hDC, &swatch, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    const int mode = SetBkMode(di->hDC, TRANSPARENT);
    const COLORREF text = SetTextColor(di->hDC, selected ? kWindow : RGB(0, 0, 0));
    const char* name = kNamedColours[di->itemID].name;
    TextOut(di->hDC, 32, r.top + 2, name, int(std::strlen(name)));
    SetTextColor(di->hDC, text);
    SetBkMode(di->hDC, mode);
}

void Accept(HWND dlg, ColourDialog& d) {
    // Without a selection the list answers with a negative number, and nothing is changed.
    const int k = int(SendDlgItemMessage(dlg, IDC_LIST, LB_GETCURSEL, 0, 0));
    if (k < 0 || k >= kNamed) return;
    auto field = [dlg](int id) { return int(GetDlgItemInt(dlg, id, nullptr, FALSE)) & 255; };
    d.working[kNamedColours[k].index] = RGB(field(COLOR_RED), field(COLOR_GREEN), field(COLOR_BLUE));
    ShowWorking(dlg, d);
}

void UseDefaults(HWND dlg, ColourDialog& d) {
    ColourRecord records[IO_COLOUR_COUNT];
    // The records start as the working colours because the read fills only the lines it finds.
    // With a file of ten lines, entries 10 and up keep their present colours, and with no file all
    // of them do.
    for (int i = 0; i < IO_COLOUR_COUNT; ++i) records[i] = ToRecord(d.working[i]);
    (void)color_file_read(color_file_default_name(), nullptr, records);
    for (int i = 0; i < IO_COLOUR_COUNT; ++i) d.working[i] = ToColour(records[i]);
    ShowWorking(dlg, d);
}

// The named entries reach the table and the views; the dialog stays.
void UpdateAll(ColourDialog& d) {
    // This writes straight into the caller's table, so these colours stay there however the dialog
    // ends. Unnamed entries are not touched.
    for (const NamedColour& n : kNamedColours) d.table[n.index] = ToRecord(d.working[n.index]);
    io_load_colour_table(d.table, IO_COLOUR_COUNT);
    Canvas* view = io_view_canvas();
    // Has to follow the loading of the table, since the background is looked up there by its
    // index.
    io_set_canvas_background(view, 0);
    io_redraw_all_views(view);
}

void Save(HWND dlg, ColourDialog& d) {
    ColourRecord records[IO_COLOUR_COUNT];
    for (int i = 0; i < IO_COLOUR_COUNT; ++i) records[i] = ToRecord(d.working[i]);
    // A file whose name differs only in case is replaced only when the user agrees.
    plat::CaseTarget target(color_file_target(d.file.c_str()));
    // When the user declines, nothing is written, but the dialog still ends with OK and the table
    // takes the colours.
    if (!target.Claim(dlg, "Color")) return;
    if (!color_file_write(d.file.c_str(), records)) {
        const std::string text = "Failed to save color to " + d.file;
        // The message box takes its owner from a canvas, so a temporary one carries the dialog's
        // window.
        Canvas owner{};
        owner.window = dlg;
        io_message_box(&owner, "Error Message", 1, text.c_str(), 1, 1);
    }
}

// TRUE marks a message as dealt with; FALSE leaves it to the chooser.
std::uintptr_t Hook(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
    if (!g_dialog) return FALSE;
    ColourDialog& d = *g_dialog;
    switch (msg) {
    case WM_INITDIALOG: {
        io_editor_settings().register_help(kHelpIndex, dlg);
        HWND list = GetDlgItem(dlg, IDC_LIST);
        SendMessage(list, LB_SETITEMHEIGHT, 0, kItemHeight);
        for (const NamedColour& n : kNamedColours) SendMessage(list, LB_ADDSTRING, 0, LPARAM(n.name));
        SendMessage(list, LB_SETCURSEL, 0, 0);
        for (int k = 0; k < kNamed; ++k) ShowWindow(GetDlgItem(dlg, IDC_FRAME + k), SW_HIDE);
        ShowWorking(dlg, d);
        Frame(dlg, d, 0);
        if (HWND save = GetDlgItem(dlg, IDOK)) SetFocus(save);
        // FALSE tells the dialog manager to leave the focus where it was just set.
        return FALSE;
    }
    case WM_DRAWITEM: {
        const auto* di = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
        if (di->CtlType != ODT_LISTBOX || int(wp) != IDC_LIST) return FALSE;
        DrawEntry(di, d);
        return TRUE;
    }
    case WM_DESTROY: io_editor_settings().register_help(kHelpIndex, nullptr); return FALSE;
    case WM_COMMAND: break;
    default: return FALSE;
    }
    switch (LOWORD(wp)) {
    case IDC_LIST:
        if (HIWORD(wp) == LBN_SELCHANGE) Frame(dlg, d, int(SendDlgItemMessage(dlg, IDC_LIST, LB_GETCURSEL, 0, 0)));
        return TRUE;
    case IDC_ACCEPT: Accept(dlg, d); return TRUE;
    case IDC_DEFAULTS: UseDefaults(dlg, d); return TRUE;
    case IDC_UPDATE_ALL: UpdateAll(d); return TRUE;
    case IDC_HELP: io_editor_settings().help(dlg); return TRUE;
    case IDOK: Save(dlg, d); return FALSE;  // the chooser then ends with OK
    default: return FALSE;
    }
}

}  // namespace

int io_choose_colour(Canvas* canvas, ColourRecord* table, const char* directory) {
    if (!table) return 0;
    ColourDialog d;
    d.canvas = canvas;
    d.table = table;
    // A null or empty directory means the current one, giving "./" and the default name.
    d.file = std::string(directory && *directory ? directory : ".") + "/" + color_file_default_name();
    for (int i = 0; i < IO_COLOUR_COUNT; ++i) d.working[i] = ToColour(table[i]);
    COLORREF custom[16];
    read_custom_colours(custom);
    RegisterCommonControls();
    CHOOSECOLOR cc;
    cc.hwndOwner = canvas ? canvas->window : nullptr;
    cc.hInstance = io_module();
    cc.rgbResult = d.working[0];
    cc.lpCustColors = custom;
    cc.Flags = CC_RGBINIT | CC_FULLOPEN | CC_ENABLEHOOK | CC_ENABLETEMPLATE;
    cc.lpfnHook = Hook;
    cc.lpTemplateName = "CHOOSECOLOR";
    // The previous pointer is put back afterwards, so a dialog opened from within another leaves
    // the outer one working.
    ColourDialog* outer = g_dialog;
    g_dialog = &d;
    // A window that still held the mouse would keep the dialog from getting its clicks.
    io_release_capture();
    const BOOL saved = ChooseColor(&cc);
    g_dialog = outer;
    // After a cancel neither the table nor the stored custom colours are written here.
    if (!saved) return 0;
    for (int i = 0; i < IO_COLOUR_COUNT; ++i) table[i] = ToRecord(d.working[i]);
    (void)write_custom_colours(custom);
    return 1;
}

void io_set_canvas_background(Canvas* canvas, int colour) {
    // Canvases other than the current view are left as they are.
    if (canvas && canvas == io_view_canvas()) io_set_background(canvas, colour);
}
