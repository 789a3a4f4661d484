#pragma once
// The standard controls of dialogs (button with check box and radio button, edit, static,
// list box, combo box, list view): window classes by these names, with Windows' message numbers,
// styles and notification codes. Their state lives in the control; with the GUI running a
// Qt widget shows it.
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "plat/messages.h"

namespace plat {

inline constexpr const char* kButtonClass = "Button";
inline constexpr const char* kEditClass = "Edit";
inline constexpr const char* kStaticClass = "Static";
inline constexpr const char* kListBoxClass = "ListBox";
inline constexpr const char* kComboBoxClass = "ComboBox";
PLAT_API void RegisterStandardControls();  // once; also done by the first dialog

// Buttons.
enum : DWORD {
    BS_PUSHBUTTON = 0x0,
    BS_DEFPUSHBUTTON = 0x1,
    BS_CHECKBOX = 0x2,
    BS_AUTOCHECKBOX = 0x3,
    BS_RADIOBUTTON = 0x4,
    BS_3STATE = 0x5,
    BS_AUTO3STATE = 0x6,
    BS_GROUPBOX = 0x7,
    BS_AUTORADIOBUTTON = 0x9,
    BS_OWNERDRAW = 0xB,
    BS_TYPEMASK = 0xF,
    BS_LEFTTEXT = 0x20
};
enum : UINT {
    BM_GETCHECK = 0x00F0,
    BM_SETCHECK = 0x00F1,
    BM_GETSTATE = 0x00F2,
    BM_SETSTATE = 0x00F3,
    BM_SETSTYLE = 0x00F4,
    BM_CLICK = 0x00F5
};
enum : WPARAM { BST_UNCHECKED = 0, BST_CHECKED = 1, BST_INDETERMINATE = 2 };
enum : WORD { BN_CLICKED = 0, BN_DOUBLECLICKED = 5, BN_SETFOCUS = 6, BN_KILLFOCUS = 7 };

// Edits.
enum : DWORD {
    ES_LEFT = 0x0,
    ES_CENTER = 0x1,
    ES_RIGHT = 0x2,
    ES_MULTILINE = 0x4,
    ES_UPPERCASE = 0x8,
    ES_LOWERCASE = 0x10,
    ES_PASSWORD = 0x20,
    ES_AUTOVSCROLL = 0x40,
    ES_AUTOHSCROLL = 0x80,
    ES_READONLY = 0x800,
    ES_WANTRETURN = 0x1000,
    ES_NUMBER = 0x2000
};
enum : UINT {
    EM_GETSEL = 0x00B0,
    EM_SETSEL = 0x00B1,
    EM_GETMODIFY = 0x00B8,
    EM_SETMODIFY = 0x00B9,
    EM_GETLINECOUNT = 0x00BA,
    EM_REPLACESEL = 0x00C2,
    EM_LIMITTEXT = 0x00C5,
    EM_SETLIMITTEXT = 0x00C5,
    EM_SETREADONLY = 0x00CF,
    EM_GETLIMITTEXT = 0x00D5
};
enum : WORD { EN_SETFOCUS = 0x100, EN_KILLFOCUS = 0x200, EN_CHANGE = 0x300, EN_UPDATE = 0x400, EN_MAXTEXT = 0x501 };

// Statics.
enum : DWORD {
    SS_LEFT = 0x0,
    SS_CENTER = 0x1,
    SS_RIGHT = 0x2,
    SS_ICON = 0x3,
    SS_BLACKRECT = 0x4,
    SS_BITMAP = 0xE,
    SS_ETCHEDHORZ = 0x10,
    SS_NOTIFY = 0x100,
    SS_SUNKEN = 0x1000
};
enum : UINT { STM_SETICON = 0x0170, STM_GETICON = 0x0171, STM_SETIMAGE = 0x0172, STM_GETIMAGE = 0x0173 };

// List boxes.
enum : DWORD {
    LBS_NOTIFY = 0x1,
    LBS_SORT = 0x2,
    LBS_MULTIPLESEL = 0x8,
    LBS_HASSTRINGS = 0x40,
    LBS_USETABSTOPS = 0x80,
    LBS_NOINTEGRALHEIGHT = 0x100,
    LBS_EXTENDEDSEL = 0x800,
    LBS_STANDARD = 0xA00003
};
enum : UINT {
    LB_ADDSTRING = 0x0180,
    LB_INSERTSTRING = 0x0181,
    LB_DELETESTRING = 0x0182,
    LB_RESETCONTENT = 0x0184,
    LB_SETSEL = 0x0185,  // multiple-selection lists: wParam the state, lParam the item (-1 all)
    LB_SETCURSEL = 0x0186,
    LB_GETSEL = 0x0187,
    LB_GETCURSEL = 0x0188,
    LB_GETTEXT = 0x0189,
    LB_GETTEXTLEN = 0x018A,
    LB_GETCOUNT = 0x018B,
    LB_SELECTSTRING = 0x018C,
    LB_GETTOPINDEX = 0x018E,
    LB_FINDSTRING = 0x018F,
    LB_GETSELCOUNT = 0x0190,
    LB_GETSELITEMS = 0x0191,  // wParam room, lParam int array: the selected items in order
    LB_SETTOPINDEX = 0x0197,
    LB_GETITEMDATA = 0x0199,
    LB_SETITEMDATA = 0x019A,
    LB_SETHORIZONTALEXTENT = 0x0194,
    LB_GETHORIZONTALEXTENT = 0x0193,
    LB_FINDSTRINGEXACT = 0x01A2,
    LB_SETITEMHEIGHT = 0x01A0,
    LB_GETITEMHEIGHT = 0x01A1
};
enum : WORD {
    LBN_ERRSPACE = WORD(-2),
    LBN_SELCHANGE = 1,
    LBN_DBLCLK = 2,
    LBN_SELCANCEL = 3,
    LBN_SETFOCUS = 4,
    LBN_KILLFOCUS = 5
};
constexpr LRESULT LB_OKAY = 0, LB_ERR = -1, LB_ERRSPACE = -2;

// Combo boxes.
enum : DWORD {
    CBS_SIMPLE = 0x1,
    CBS_DROPDOWN = 0x2,
    CBS_DROPDOWNLIST = 0x3,
    CBS_AUTOHSCROLL = 0x40,
    CBS_SORT = 0x100,
    CBS_HASSTRINGS = 0x200
};
enum : UINT {
    CB_GETEDITSEL = 0x0140,
    CB_LIMITTEXT = 0x0141,
    CB_SETEDITSEL = 0x0142,
    CB_ADDSTRING = 0x0143,
    CB_DELETESTRING = 0x0144,
    CB_GETCOUNT = 0x0146,
    CB_GETCURSEL = 0x0147,
    CB_GETLBTEXT = 0x0148,
    CB_GETLBTEXTLEN = 0x0149,
    CB_INSERTSTRING = 0x014A,
    CB_RESETCONTENT = 0x014B,
    CB_FINDSTRING = 0x014C,
    CB_SELECTSTRING = 0x014D,
    CB_SETCURSEL = 0x014E,
    CB_SHOWDROPDOWN = 0x014F,
    CB_GETITEMDATA = 0x0150,
    CB_SETITEMDATA = 0x0151,
    CB_GETDROPPEDCONTROLRECT = 0x0152,
    CB_FINDSTRINGEXACT = 0x0158,
    CB_GETDROPPEDSTATE = 0x0157
};
enum : WORD {
    CBN_ERRSPACE = WORD(-1),
    CBN_SELCHANGE = 1,
    CBN_DBLCLK = 2,
    CBN_SETFOCUS = 3,
    CBN_KILLFOCUS = 4,
    CBN_EDITCHANGE = 5,
    CBN_EDITUPDATE = 6,
    CBN_DROPDOWN = 7,
    CBN_CLOSEUP = 8,
    CBN_SELENDOK = 9
};
constexpr LRESULT CB_OKAY = 0, CB_ERR = -1, CB_ERRSPACE = -2;

// List views, in report view: columns with a header, rows of texts (one per column).
inline constexpr const char* kListViewClass = "SysListView32";
enum : DWORD {
    LVS_REPORT = 0x1,
    LVS_SINGLESEL = 0x4,
    LVS_SHOWSELALWAYS = 0x8,
    LVS_EDITLABELS = 0x200,
    LVS_NOCOLUMNHEADER = 0x4000,
    LVS_NOSORTHEADER = 0x8000
};
enum : UINT {
    LVM_GETIMAGELIST = 0x1002,
    LVM_SETIMAGELIST = 0x1003,
    LVM_GETITEMCOUNT = 0x1004,
    LVM_GETITEM = 0x1005,
    LVM_INSERTITEM = 0x1007,
    LVM_DELETEITEM = 0x1008,
    LVM_DELETEALLITEMS = 0x1009,
    LVM_GETCOLUMN = 0x1019,
    LVM_INSERTCOLUMN = 0x101B,
    LVM_GETCOLUMNWIDTH = 0x101D,
    LVM_SETCOLUMNWIDTH = 0x101E,
    LVM_GETITEMTEXT = 0x102D,
    LVM_SETITEMTEXT = 0x102E,
    LVM_GETNEXTITEM = 0x100C,
    LVM_ENSUREVISIBLE = 0x1013,
    LVM_EDITLABEL = 0x1017,  // wParam the row: its label edited in place (LVS_EDITLABELS)
    LVM_CANCELEDITLABEL = 0x10B3,
    LVM_SETITEMSTATE = 0x102B,
    LVM_GETITEMSTATE = 0x102C
};
// One selected row at most (the single-selection list views of the suite's dialogs): the
// user's choice, and LVM_SETITEMSTATE, report LVN_ITEMCHANGED to the parent.
enum : UINT { LVNI_ALL = 0x0, LVNI_FOCUSED = 0x1, LVNI_SELECTED = 0x2 };
enum : UINT { LVIS_FOCUSED = 0x1, LVIS_SELECTED = 0x2 };
enum : int { LVN_ITEMCHANGED = -101, LVN_BEGINLABELEDIT = -105, LVN_ENDLABELEDIT = -106 };
// The image lists of a list view: icons beside the labels (LVSIL_SMALL in the report view).
enum : WPARAM { LVSIL_NORMAL = 0, LVSIL_SMALL = 1 };
using HIMAGELIST = struct ImageListObj*;
enum : UINT { LVCF_FMT = 0x1, LVCF_WIDTH = 0x2, LVCF_TEXT = 0x4, LVCF_SUBITEM = 0x8 };
enum : UINT { LVIF_TEXT = 0x1, LVIF_IMAGE = 0x2, LVIF_PARAM = 0x4 };
struct LVCOLUMN {
    UINT mask = 0;
    int fmt = 0;
    int cx = 0;
    char* pszText = nullptr;
    int cchTextMax = 0;
    int iSubItem = 0;
};
struct LVITEM {
    UINT mask = 0;
    int iItem = 0;
    int iSubItem = 0;
    UINT state = 0, stateMask = 0;
    char* pszText = nullptr;
    int cchTextMax = 0;
    int iImage = 0;
    LPARAM lParam = 0;
};

struct NMLISTVIEW {
    struct {
        HWND hwndFrom = nullptr;
        UINT_PTR idFrom = 0;
        int code = 0;
    } hdr;  // the layout of NMHDR
    int iItem = -1;
    int iSubItem = 0;
    UINT uNewState = 0, uOldState = 0, uChanged = 0;
    POINT ptAction;
    LPARAM lParam = 0;
};

// A list view's columns, with their headings and widths; a row of texts, one per column.
PLAT_API void ListViewAddColumns(HWND list, std::initializer_list<std::pair<const char*, int>> columns);
PLAT_API int ListViewAddRow(HWND list, const std::vector<std::string>& texts);

// A label's edit in place, begun and ended: the row in item.iItem, and at the end the new text
// in item.pszText (null when the edit was cancelled). The parent's TRUE to LVN_BEGINLABELEDIT
// refuses the edit; to LVN_ENDLABELEDIT it takes the new text as the label.
struct NMLVDISPINFO {
    struct {
        HWND hwndFrom = nullptr;
        UINT_PTR idFrom = 0;
        int code = 0;
    } hdr;
    LVITEM item;
};

// Controls whose items their parent draws: WM_DRAWITEM (wParam the control's id) with this record.
enum : UINT { ODT_LISTBOX = 2, ODT_BUTTON = 4 };
enum : UINT { ODA_DRAWENTIRE = 1, ODA_SELECT = 2, ODA_FOCUS = 4 };
enum : UINT { ODS_SELECTED = 0x1, ODS_GRAYED = 0x2, ODS_DISABLED = 0x4, ODS_CHECKED = 0x8, ODS_FOCUS = 0x10 };
struct DRAWITEMSTRUCT {
    UINT CtlType = 0;
    UINT CtlID = 0;
    UINT itemID = 0;
    UINT itemAction = ODA_DRAWENTIRE;
    UINT itemState = 0;
    HWND hwndItem = nullptr;
    HDC hDC = nullptr;
    RECT rcItem;
    std::uintptr_t itemData = 0;
};
enum : DWORD { LBS_OWNERDRAWFIXED = 0x10 };

// Dialog styles and messages.
enum : DWORD { DS_MODALFRAME = 0x80, DS_SETFONT = 0x40, DS_CENTER = 0x800, DS_3DLOOK = 0x4 };
enum : UINT { DM_GETDEFID = WM_USER + 0, DM_SETDEFID = WM_USER + 1 };
enum : UINT { WM_NEXTDLGCTL = 0x0028 };
enum : int { DWLP_MSGRESULT = 0 };

constexpr WPARAM MAKEWPARAM(unsigned lo, unsigned hi) { return WPARAM(MAKELONG(lo, hi)); }

// What the user did to a control's widget, from the backend (see window_internal.h).
PLAT_API void ControlUserText(HWND control, const char* text);  // typed: EN_CHANGE
PLAT_API void ControlUserClick(HWND control);                   // pressed: BN_CLICKED
PLAT_API void ControlUserSelect(HWND control, int index, bool doubleClick = false);
// The items the user selected in a multiple-selection list box, and the one under the caret.
PLAT_API void ControlUserSelectItems(HWND control, const int* items, int count, int caret);
// The label being edited in a list view: its new text, or null when the user cancelled.
PLAT_API void ControlUserEndLabelEdit(HWND listView, const char* text);
// The row whose label is being edited, -1 when none.
PLAT_API int ControlEditedLabel(HWND listView);

}  // namespace plat
