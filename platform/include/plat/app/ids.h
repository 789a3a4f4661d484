#pragma once
// Private messages, command ids, window ids and string ids of the class library, with the
// numbers the suite quotes (the set-message-string message is 866, the status bar 59393).
#include "plat/app/cmdtarget.h"

namespace plat {

enum : UINT {
    WM_SIZEPARENT = 0x0361,        // layout record in lParam (LayoutRecord)
    WM_SETMESSAGESTRING = 0x0362,  // wParam string id, lParam text or null
    WM_IDLEUPDATECMDUI = 0x0363,   // wParam: disable commands without handlers
    WM_INITIALUPDATE = 0x0364,
    WM_COMMANDHELP = 0x0365,
    WM_RECALCPARENT = 0x0368,
};

// Where command ids lie: a module's own below ID_FIRST_SHELL_COMMAND, the shell's and the
// frames' from there, the class library's own from ID_FIRST_FRAME_COMMAND.
enum : UINT { ID_FIRST_SHELL_COMMAND = 0x6000, ID_FIRST_FRAME_COMMAND = 0xE000 };

// Standard command ids.
enum : UINT {
    ID_FILE_NEW = 0xE100,
    ID_FILE_OPEN = 0xE101,
    ID_FILE_CLOSE = 0xE102,
    ID_FILE_SAVE = 0xE103,
    ID_FILE_SAVE_AS = 0xE104,
    ID_FILE_PAGE_SETUP = 0xE105,
    ID_FILE_PRINT_SETUP = 0xE106,
    ID_FILE_PRINT = 0xE107,
    ID_FILE_PRINT_DIRECT = 0xE108,
    ID_FILE_PRINT_PREVIEW = 0xE109,
    ID_FILE_MRU_FILE1 = 0xE110,
    ID_FILE_MRU_LAST = 0xE11F,
    ID_EDIT_CLEAR = 0xE120,
    ID_EDIT_COPY = 0xE122,
    ID_EDIT_CUT = 0xE123,
    ID_EDIT_PASTE = 0xE125,
    ID_EDIT_UNDO = 0xE12B,
    ID_WINDOW_NEW = 0xE130,
    ID_WINDOW_ARRANGE = 0xE131,
    ID_WINDOW_CASCADE = 0xE132,
    ID_WINDOW_TILE_HORZ = 0xE133,
    ID_WINDOW_TILE_VERT = 0xE134,
    ID_WINDOW_SPLIT = 0xE135,
    ID_APP_ABOUT = 0xE140, /* ID_APP_EXIT = 0xE141 in messages.h */
    ID_HELP_INDEX = 0xE142,
    ID_HELP_FINDER = 0xE143,
    ID_HELP_USING = 0xE144,
    ID_CONTEXT_HELP = 0xE145,
    ID_HELP = 0xE146,
    ID_DEFAULT_HELP = 0xE147,
    ID_NEXT_PANE = 0xE150,
    ID_PREV_PANE = 0xE151,
    ID_VIEW_TOOLBAR = 0xE800,
    ID_VIEW_STATUS_BAR = 0xE801,
    ID_INDICATOR_EXT = 0xE700,
    ID_INDICATOR_CAPS = 0xE701,
    ID_INDICATOR_NUM = 0xE702,
    ID_INDICATOR_SCRL = 0xE703,
    ID_INDICATOR_OVR = 0xE704,
    ID_INDICATOR_REC = 0xE705,
    ID_SEPARATOR = 0,
    FIRST_MDICHILD_ID = 0xFF00,  // Window-menu entries of the MDI children
};

// Window ids of frame parts.
enum : UINT {
    IDW_TOOLBAR = 0xE800,
    IDW_STATUS_BAR = 0xE801,
    IDW_DOCKBAR_TOP = 0xE81B,
    IDW_DOCKBAR_LEFT = 0xE81C,
    IDW_DOCKBAR_RIGHT = 0xE81D,
    IDW_DOCKBAR_BOTTOM = 0xE81E,
    IDW_DOCKBAR_FLOAT = 0xE81F,
    IDW_PANE_FIRST = 0xE900,
    IDW_PANE_LAST = 0xE9FF,
};

// String ids of the class library's own texts.
enum : UINT {
    IDS_IDLEMESSAGE = 0xE001,  // "Ready"
    IDS_APP_TITLE = 0xE000,
    IDS_OPENFILE = 0xF000,  // open dialog title
    IDS_SAVEFILE = 0xF001,
    IDS_ALLFILTER = 0xF002,  // "All Files (*.*)"
    IDS_UNTITLED = 0xF003,
    IDP_FAILED_TO_OPEN_DOC = 0xF104,
    IDP_FAILED_TO_CREATE_DOC = 0xF105,
    IDP_ASK_TO_SAVE = 0xF108,
    IDP_FAILED_TO_SAVE_DOC = 0xF109,
    IDP_PARSE_INT = 0xF110,
    IDP_PARSE_REAL = 0xF111,
    IDP_PARSE_INT_RANGE = 0xF112,
    IDP_PARSE_STRING_SIZE = 0xF113,
    IDD_NEWTYPEDLG = 0x7801,  // the New dialog: list box 100
};

// Frame styles.
enum : DWORD { FWS_ADDTOTITLE = 0x00008000u, FWS_PREFIXTITLE = 0x00040000u, FWS_SNAPTOBARS = 0x00080000u };

// Control-bar styles.
enum : DWORD {
    CBRS_ALIGN_LEFT = 0x1000,
    CBRS_ALIGN_TOP = 0x2000,
    CBRS_ALIGN_RIGHT = 0x4000,
    CBRS_ALIGN_BOTTOM = 0x8000,
    CBRS_ALIGN_ANY = 0xF000,
    CBRS_BORDER_LEFT = 0x0100,
    CBRS_BORDER_TOP = 0x0200,
    CBRS_BORDER_RIGHT = 0x0400,
    CBRS_BORDER_BOTTOM = 0x0800,
    CBRS_TOP = CBRS_ALIGN_TOP | CBRS_BORDER_BOTTOM,
    CBRS_BOTTOM = CBRS_ALIGN_BOTTOM | CBRS_BORDER_TOP,
    CBRS_LEFT = CBRS_ALIGN_LEFT | CBRS_BORDER_RIGHT,
    CBRS_RIGHT = CBRS_ALIGN_RIGHT | CBRS_BORDER_LEFT,
    CBRS_SIZE_DYNAMIC = 0x0004,
};

// Status-pane styles.
enum : UINT {
    SBPS_NORMAL = 0,
    SBPS_NOBORDERS = 0x0100,
    SBPS_POPOUT = 0x0200,
    SBPS_DISABLED = 0x04000000,
    SBPS_STRETCH = 0x08000000
};

// The record of WM_SIZEPARENT: the space left to share out.
struct LayoutRecord {
    RECT rect;       // what is still free, in the parent's client coordinates
    SIZE sizeTotal;  // what the bars took
    BOOL bStretch = TRUE;
    BOOL queryOnly = FALSE;
};

}  // namespace plat
