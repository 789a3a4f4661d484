// The Properties dialog: the widget library's property grid and the attribute controls, every
// event handed to the core's callback and every request of the core answered on an item.
#include "propdlg.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "edio.h"
#include "edpath.h"
#include "gadgeton.h"
#include "plat/app.h"
#include "plat/profile.h"

using namespace plat;

// These words follow an empty first entry in the lists, so index 0 here is entry 1 there: "Value"
// is entry 3.
const char* const kPropVisibleChoices[3] = {"Nothing", "All", "Value"};
const char* const kPropOrientationChoices[4] = {"Normal", "Up", "Down", "Over"};
const char* const kPropHorizontalChoices[3] = {"Left", "Center", "Right"};
const char* const kPropVerticalChoices[5] = {"Base", "Bottom", "Center", "Cap", "Top"};

namespace {

// Private message the dialog posts to itself, so that the layout runs after its initialisation has
// returned.
constexpr UINT kRelayout = 1034;
constexpr int kHelpIndex = 0;
constexpr const char* kTemplateName = "PropertiesDlg";
enum : WORD { kEditLeft = 512 };  // EN_KILLFOCUS

SymbolDescriptionFn g_description = nullptr;

// Built on the first call and kept for the process. It serves when the module has no template of
// this name.
const DialogTemplate& PropertiesTemplate() {
    static const DialogTemplate t = [] {
        DialogTemplate d;
        d.caption = "Properties";
        d.cx = 300;
        d.cy = 180;
        d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
        const DWORD child = WS_CHILD | WS_VISIBLE, tab = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
        const DWORD edit = tab | WS_BORDER | ES_AUTOHSCROLL, list = tab | WS_VSCROLL | CBS_DROPDOWNLIST;
        char columns[64];
        // The cell sizes come from the same constants as the row record, giving
        // "Property:60e,Value:256e,Visible:8". They must change together.
        std::snprintf(columns, sizeof columns, "Property:%de,Value:%de,Visible:%d", int(PROP_NAME_SIZE),
                      int(PROP_VALUE_SIZE), int(PROP_VISIBLE_SIZE));
        d.items = {
            {kGadgetonGridClass, PROP_ITEM_GRID, columns, 7, 7, 286, 106, tab | WS_BORDER | WS_VSCROLL, 0},
            {kStaticClass, -1, "Size:", 7, 122, 34, 10, child, 0},
            {kEditClass, PROP_ITEM_SIZE, "", 42, 120, 40, 12, edit, 0},
            {kStaticClass, -1, "Visible:", 90, 122, 30, 10, child, 0},
            {kComboBoxClass, PROP_ITEM_VISIBLE, "", 122, 120, 60, 60, list, 0},
            {kStaticClass, -1, "Orientation:", 188, 122, 42, 10, child, 0},
            {kComboBoxClass, PROP_ITEM_ORIENTATION, "", 233, 120, 60, 70, list, 0},
            {kStaticClass, -1, "Horizontal:", 7, 140, 34, 10, child, 0},
            {kComboBoxClass, PROP_ITEM_HORIZONTAL, "", 42, 138, 60, 60, list, 0},
            {kStaticClass, -1, "Vertical:", 110, 140, 30, 10, child, 0},
            {kComboBoxClass, PROP_ITEM_VERTICAL, "", 142, 138, 60, 80, list, 0},
            {kButtonClass, PROP_ITEM_REQUIRED, "Required", 215, 139, 70, 10, tab | BS_AUTOCHECKBOX, 0},
            {kButtonClass, PROP_ITEM_OK, "OK", 7, 158, 50, 14, tab | BS_DEFPUSHBUTTON, 0},
            {kButtonClass, PROP_ITEM_CLOSE, "Cancel", 65, 158, 50, 14, tab, 0},
            {kButtonClass, PROP_ITEM_DELETE, "Delete", 123, 158, 50, 14, tab, 0},
            {kButtonClass, PROP_ITEM_MOVE, "Move", 181, 158, 50, 14, tab, 0},
            {kButtonClass, PROP_ITEM_INFO, "Info", 239, 158, 50, 14, tab, 0},
        };
        return d;
    }();
    return t;
}

std::string StoredWidths() {
    char buf[128] = "";
    GetPrivateProfileString("Settings", "PropDlgColWidths", "", buf, sizeof buf, path_settings_file());
    return buf;
}

// Line `n` of a text whose lines end with line feeds (carriage returns dropped).
std::string LineOf(const std::string& text, int n) {
    std::size_t at = 0;
    for (int k = 0; k < n; ++k) {
        at = text.find('\n', at);
        if (at == std::string::npos) return {};
        ++at;
    }
    // On the last line find returns npos; the count is then huge and substr stops at the end of
    // the text.
    std::string line = text.substr(at, text.find('\n', at) - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

// Turns window messages into PropEvents for the core and keeps no property data itself. Its own
// state is the pair of flags that hold back a selection event until the mouse button is up.
// Buttons do not close it: the core ends it with a PROP_END request.
class PropertiesDialog : public Dialog {
public:
    PropertiesDialog(Wnd* parent, PropCallback callback, const char* element)
        : Dialog(kTemplateName, parent), callback_(callback), element_(element ? element : "") {
        m_pTemplate = FindDialogTemplate(io_module(), kTemplateName);
        if (!m_pTemplate) m_pTemplate = &PropertiesTemplate();
    }

    BOOL OnInitDialog() override {
        Dialog::OnInitDialog();
        Centre();
        // The template's caption stays when there is no description function, no element, or a
        // null or empty description.
        if (const char* d = g_description && !element_.empty() ? g_description(element_.c_str()) : nullptr; d && *d)
            plat::SetWindowText(m_hWnd, d);
        ApplyWidths();
        plat::SendMessage(Grid(), GRM_REDRAW, 1, 0);
        // Posted messages keep their order, so the grid's end cell is reset before the relayout
        // runs.
        plat::PostMessage(Grid(), GRM_SETEND, 1, LPARAM(kGridNoCell));
        plat::PostMessage(m_hWnd, kRelayout, 0, 0);
        io_register_help_window(kHelpIndex, m_hWnd);
        // Set before the core is told, because the callback may fill the grid and so cause the
        // first selection change. The opened event comes last, when the widths and the help window
        // are in place.
        first_ = true;
        Tell(PROP_EVENT_OPENED, 0);
        return TRUE;
    }

    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override {
        switch (msg) {
        case kRelayout: Relayout(); return 0;
        case WM_SETCURSOR:
            // The cursor message comes with mouse movement, so the first one after the button is
            // released delivers the waiting selection. The flag is cleared before the callback, or
            // a cursor message arriving during it would report the same selection again.
            if (pending_ && !(GetKeyState(VK_LBUTTON) & 0x8000)) {
                pending_ = false;
                Tell(PROP_EVENT_SELECTED, PROP_ITEM_GRID);
            }
            break;
        // Takes the same path as the Cancel button, so the core sees one kind of closing and
        // decides when the dialog ends.
        case WM_CLOSE: plat::PostMessage(m_hWnd, WM_COMMAND, PROP_ITEM_CLOSE, 0); return 0;
        case WM_DESTROY:
            io_register_help_window(kHelpIndex, nullptr);
            // Told before the base class handles the message, while the window handle that Tell
            // needs is still set.
            Tell(PROP_EVENT_DESTROYED, 0);
            break;
        default: break;
        }
        return Dialog::WindowProc(msg, wp, lp);
    }

    BOOL OnCommand(WPARAM wp, LPARAM lp) override {
        WORD id = LOWORD(wp);
        const WORD code = HIWORD(wp);
        // Return and Escape press the dialog's own buttons.
        if (id == IDOK) id = PROP_ITEM_OK;
        if (id == IDCANCEL) id = PROP_ITEM_CLOSE;
        if (id == 57670) {
            io_dialog_help(m_hWnd);
            return TRUE;
        }
        // Handled ahead of the switch, so that the grid's notification codes are not read as those
        // of buttons, edits and lists.
        if (id == PROP_ITEM_GRID) return Grid(code);
        switch (code) {
        case 0:  // a button, or the command the close box posts
            // The widths are read before the callback runs, since the callback may end the dialog.
            // Other ways of closing leave the stored widths as they were.
            if (id == PROP_ITEM_OK) StoreWidths();
            Tell(PROP_EVENT_CLICKED, id);
            return TRUE;
        case 1: Tell(PROP_EVENT_CHOSEN, id); return TRUE;
        case kEditLeft: Tell(PROP_EVENT_LEFT, id); return TRUE;
        default: return Dialog::OnCommand(wp, lp);
        }
    }

private:
    HWND Grid() const { return plat::GetDlgItem(m_hWnd, PROP_ITEM_GRID); }

    BOOL Grid(WORD code) {
        switch (code) {
        case GRN_SELCHANGE:
            // A selection the mouse is still making is told once the cursor is set again.
            if (first_ || (GetKeyState(VK_LBUTTON) & 0x8000)) {
                first_ = false;
                pending_ = true;
            } else {
                Tell(PROP_EVENT_SELECTED, PROP_ITEM_GRID);
            }
            break;
        case GRN_FULL: io_warning(m_hWnd, "Error Window", "Property list is out of space."); break;
        case GRN_EDITED: Tell(PROP_EVENT_CELL_EDITED, PROP_ITEM_GRID); break;
        case GRN_COLSIZED: plat::SendMessage(Grid(), GRM_REDRAW, 1, 0); break;
        default: break;
        }
        return TRUE;
    }

    void Tell(std::uint16_t code, std::uint16_t item) {
        if (!callback_ || !m_hWnd) return;
        // The event lives on the stack, so the callback must not keep the pointer.
        PropEvent e{m_hWnd, code, item};
        callback_(&e);
    }

    // Centres on the owner, or on the screen when there is none. An owner from 100 to 900 and a
    // dialog 300 wide give a left edge of (1000 - 300) / 2 = 350.
    void Centre() {
        HWND owner = GetWindow(m_hWnd, GW_OWNER);
        RECT me{}, over{};
        plat::GetWindowRect(m_hWnd, &me);
        if (owner)
            plat::GetWindowRect(owner, &over);
        else
            over = RECT{0, 0, GetSystemMetrics(0), GetSystemMetrics(1)};
        const int w = me.right - me.left, h = me.bottom - me.top;
        plat::MoveWindow(m_hWnd, (over.left + over.right - w) / 2, (over.top + over.bottom - h) / 2, w, h, TRUE);
    }

    // The stored widths of the three columns; false when the third was not stored.
    bool ApplyWidths() {
        int w[3] = {0, 0, 0};
        // The count of numbers read decides which widths are used. "120,200" gives 2, so the third
        // column takes its default of 70 and the result is false. An empty text gives -1 and all
        // three defaults; a stored width of 0 or less is replaced as well.
        const int n = std::sscanf(StoredWidths().c_str(), "%d,%d,%d", &w[0], &w[1], &w[2]);
        const int defaults[3] = {110, 190, 70};
        for (int k = 0; k < 3; ++k)
            plat::SendMessage(Grid(), GRM_SETCOLWIDTH, WPARAM(k), LPARAM(k < n && w[k] > 0 ? w[k] : defaults[k]));
        return n == 3 && w[2] > 0;
    }

    void Relayout() {
        HWND grid = Grid();
        if (!ApplyWidths()) {
            RECT rc{};
            plat::GetClientRect(grid, &rc);
            const int used = int(plat::SendMessage(grid, GRM_GETCOLWIDTH, 0, 0)) +
                             int(plat::SendMessage(grid, GRM_GETCOLWIDTH, 1, 0)) +
                             int(plat::SendMessage(grid, GRM_FIXEDWIDTH, 0, 0));
            // With no stored width the third column takes what the client area has left after the
            // other columns, the fixed part and a vertical scroll bar. A client width of 430, a
            // bar of 17 and 320 in use leave 93; the result is never below 8.
            plat::SendMessage(grid, GRM_SETCOLWIDTH, 2, std::max(8, int(rc.right) - GetSystemMetrics(2) - used));
        }
        // Only a hidden edit is moved, keeping its size; a visible one belongs to a cell edit in
        // progress.
        if (HWND edit = plat::GetDlgItem(grid, kGridEditId); edit && !plat::IsWindowVisible(edit)) {
            RECT r{};
            plat::GetWindowRect(edit, &r);
            plat::MoveWindow(edit, int(plat::SendMessage(grid, GRM_FIXEDWIDTH, 0, 0)), 18, r.right - r.left,
                             r.bottom - r.top, FALSE);
        }
    }

    void StoreWidths() {
        char buf[64];
        // The format must stay the one ApplyWidths parses.
        std::snprintf(buf, sizeof buf, "%d,%d,%d", int(plat::SendMessage(Grid(), GRM_GETCOLWIDTH, 0, 0)),
                      int(plat::SendMessage(Grid(), GRM_GETCOLWIDTH, 1, 0)),
                      int(plat::SendMessage(Grid(), GRM_GETCOLWIDTH, 2, 0)));
        static_cast<void>(WritePrivateProfileString("Settings", "PropDlgColWidths", buf, path_settings_file()));
    }

    PropCallback callback_;
    std::string element_;
    bool first_ = true, pending_ = false;
};

LRESULT Grid(HWND item, UINT msg, WPARAM wp = 0, LPARAM lp = 0) { return plat::SendMessage(item, msg, wp, lp); }

LRESULT Selection(HWND item, UINT msg, const PropRequest& r) {
    // Packs the column into the low word and the row into the high word: column 1 of row 3 is
    // 0x00030001. Column 0xFFFF also sets the first message parameter to 1, which asks for the
    // whole row.
    return Grid(item, msg, r.i == 0xFFFF ? 1 : 0, LPARAM(DWORD(MAKELONG(WORD(r.i), r.v))));
}

}  // namespace

void io_set_symbol_description(SymbolDescriptionFn fn) { g_description = fn; }

// An empty result does not prove the value was accepted: null arguments, an absent engine and an
// absent check give it too.
std::string io_parameter_refusal(const char* element, const char* parameter, const char* value) {
    using Check = std::int32_t (*)(const char*, const char*, const char*, char*, std::int32_t);
    // Bound once found, the engine then kept for the process; a library folder without the
    // engine, or an engine without the check, is let go and asked again next time.
    static HMODULE engine = nullptr;
    static Check check = nullptr;
    if (!check && (engine = LoadLibrary("JQENG")) != nullptr) {
        // The cast is not checked by the compiler, so the Check type has to match the exported
        // function exactly.
        check = reinterpret_cast<Check>(GetProcAddress(engine, "SysCheckParameterValue"));
        if (!check) {
            FreeLibrary(engine);
            engine = nullptr;
        }
    }
    char text[512] = "";
    if (!check || !element || !parameter || !value || !check(element, parameter, value, text, sizeof text)) return {};
    return text;
}

int io_properties_dialog(Canvas* canvas, PropCallback callback, const char* element) {
    // Without a callback nothing could answer the buttons, and the modal dialog would have no way
    // to end.
    if (!callback) return PROP_DIALOG_FAILED;
    GadgetonInitialize();  // a dialog may come before any frame (a batch run)
    // A canvas still holding the mouse capture would keep receiving the mouse input meant for the
    // dialog.
    io_release_capture();
    // The top-level window becomes the owner, so the whole frame is disabled while the dialog
    // runs, not just the canvas.
    Wnd* owner = canvas && canvas->window ? Wnd::FromHandle(GetAncestorTopLevel(canvas->window)) : nullptr;
    PropertiesDialog dlg(owner, callback, element);
    const std::intptr_t r = dlg.DoModal();
    return r == -1 ? PROP_DIALOG_FAILED : int(r);
}

// Carries out one request of the core on the item named in it. The meaning of the result depends
// on the operation, and an unknown operation gives 0.
LRESULT io_dialog_item_request(HWND d, const PropRequest& r) {
    HWND item = plat::GetDlgItem(d, r.item);
    auto* text = static_cast<char*>(r.p);
    switch (r.op) {
    case PROP_SET_TEXT: return plat::SetWindowText(item, text ? text : "");
    // The length excludes the terminator, so a buffer for PROP_GET_LINE needs one byte more to
    // take the whole line.
    case PROP_LINE_LENGTH: return LRESULT(LineOf(GetWindowTextString(item), r.i).size());
    case PROP_GET_LINE: {
        if (!text || r.v < 1) return 0;
        const std::string line = LineOf(GetWindowTextString(item), r.i);
        // One byte is reserved for the terminator: with v 5 the line "resistor" is copied as
        // "resi" and the result is 4. With v 0 or no buffer nothing is written.
        const std::size_t n = std::min(line.size(), std::size_t(r.v) - 1);
        std::memcpy(text, line.data(), n);
        text[n] = 0;
        return LRESULT(n);
    }
    case PROP_ENABLE:
        if (!item) return 0;
        plat::EnableWindow(item, r.i ? TRUE : FALSE);
        return 1;
    // Here the item number is the dialog's result, which io_properties_dialog returns, so it need
    // not name a control.
    case PROP_END: EndDialog(d, r.item); return 1;
    case PROP_APPEND_ROW: return Grid(item, GRM_APPENDROW, 0, LPARAM(r.p));
    case PROP_DELETE_ROWS: return Grid(item, GRM_DELETEALL, 1);
    case PROP_END_EDIT: return Grid(item, GRM_ENDEDIT);
    case PROP_INSERT_ROW: return Grid(item, GRM_INSERTROW, WPARAM(r.i), LPARAM(r.p));
    case PROP_SET_FONT: return plat::SendMessage(item, WM_SETFONT, WPARAM(r.i), 0);
    case PROP_REDRAW: return Grid(item, GRM_REDRAW, WPARAM(r.i));
    case PROP_BEGIN_EDIT: return Grid(item, GRM_BEGINEDIT, 0, LPARAM(r.p));
    case PROP_EDIT_CELL: return Grid(item, GRM_EDITCELL);
    case PROP_GET_ROW: return Grid(item, GRM_GETROW, WPARAM(r.i), LPARAM(r.p));
    case PROP_DELETE_ROW: return Grid(item, GRM_DELETEROW, WPARAM(r.i));
    case PROP_GET_ANCHOR: return Grid(item, GRM_GETSELECTION);
    case PROP_GET_END: return Grid(item, GRM_GETEND);
    case PROP_SET_ANCHOR: return Selection(item, GRM_SETANCHOR, r);
    case PROP_SET_END: return Selection(item, GRM_SETEND, r);
    case PROP_SET_CELL: GadgetonSetCell(item, r.i, r.v, text); return 0;
    case PROP_COLUMN_STATE: return Grid(item, GRM_COLSTATE, WPARAM(r.i));
    case PROP_LOCK_COLUMN: return Grid(item, GRM_SETCOLSTATE, WPARAM(r.i), LPARAM(r.v + 0x40000));
    // A null text adds an empty entry.
    case PROP_ADD_CHOICE: return plat::SendMessage(item, CB_ADDSTRING, 0, LPARAM(text ? text : ""));
    // Gives -1 when no entry is selected.
    case PROP_CHOICE: return plat::SendMessage(item, CB_GETCURSEL, 0, 0);
    case PROP_CHOOSE: return plat::SendMessage(item, CB_SETCURSEL, WPARAM(r.i), 0);
    case PROP_FOCUS: plat::SetFocus(item); return 0;
    case PROP_CHECKED: return plat::SendMessage(item, BM_GETCHECK, 0, 0);
    case PROP_CHECK: return plat::SendMessage(item, BM_SETCHECK, WPARAM(r.i), 0);
    default: return 0;
    }
}
