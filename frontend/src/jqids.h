#pragma once
// Identifiers of the front end: commands, messages, controls, resources and the markers of
// internal requests.
#include "plat/types.h"
#include "plugkit/plugmsg.h"

namespace jq {

// Internal requests carry these as lParam (Save callers mark theirs apart).
enum : int { kInternal = 9999, kInternalSave = 9998, kInternalSaveNoBackup = 9997 };
// Results of the command procedure; kSaveAsCancelled when the Save As dialog of an untitled
// circuit was cancelled or its save did not write.
enum : int { kCommandUnknown = 0, kCommandDone = 1, kSaveFailed = 9991, kSaveAsCancelled = 9990 };

// Kinds of open requests (command 1001).
enum : int { kOpenNamed = 9992, kOpenClear = 9994 };
// What an open request came to: the file not read (refused or failed), read and set up for a
// run, or read while its mapping for the run could not be set up.
enum : int { kOpenNotRead = 0, kOpenDone = 1, kOpenReadUnmapped = 2 };

// Commands.
enum : plat::UINT {
    ID_OPEN_REQUEST = 1001,
    ID_FILE_OPEN_CIRCUIT = 1002,
    ID_FILE_SAVE_AS_CIRCUIT = 1006,
    ID_FILE_NEW_CIRCUIT = 1010,
    ID_PRINT = 1016,
    ID_PRINT_SETUP = 1018,
    ID_EXIT = 1020,
    ID_PICK_LIST_UPDATE = 1022,
    ID_PICK_LIST_FIRST = 1050,
    ID_SAVE_REPORTS = 1138,
    ID_EDITOR_PRINT = 1139,
    ID_PRINT_ACTIVE = 1140,
    ID_MODIFY_REPORTS = 1143,
    ID_INCLUDE_CIRCUIT = 473,
    ID_RELOAD_CIRCUIT = 475,
    ID_EDITOR_FONT_POPUP = 245,
    ID_EDITOR_COLOURS_POPUP = 246,
    ID_DATA_MARKER = 258,
    ID_MARK_ALL_TRACES = 327,
    ID_FLOAT_CURSOR = 325,
    ID_GRID_LABELS = 491,
    ID_GRAPH_COLOURS = 237,
    ID_DATA_SYMBOLS = 238,
    ID_GRAPH_FONTS = 478,
    ID_LINE_STYLE = 479,
    ID_TABLE_BACKGROUND = 173,
    ID_ACTIVE_WINDOW_FONT = 3125,
    ID_ACTIVE_WINDOW_COLOURS = 3130,
    ID_CLIPBOARD_SETTINGS = 492,
    ID_TABLE_UNIT_FORMAT = 496,
    ID_TABLE_DEFAULT_FONT = 497,
    ID_COPY = 2005,
    ID_CUT = 2010,
    ID_PASTE = 2015,
    ID_UNDO = 2020,
    ID_LOCK = 2025,
    ID_FIND = 2030,
    ID_REPLACE = 2035,
    ID_REFRESH_GRAPHS = 2040,
    ID_ACCUMULATE = 3025,
    ID_EDITOR_FONT = 3050,
    ID_EDITOR_COLOURS = 3055,
    ID_SIMULATOR_PREFERENCES = 273,
    ID_ANALYSIS = 4005,
    ID_REPORT_EDITOR = 5005,
    ID_DISPLAY_REPORTS = 5050,
    ID_DISPLAY_SELECTED_REPORTS = 5055,
    ID_TOOL_BUTTON = 5065,
    ID_CLOSE_REPORTS = 7036,
    ID_TILE = 7060,
    ID_HELP_SEARCH = 8010,
    ID_HELP_INDEX = 8015,
    ID_HELP_ON_HELP = 8020,
    ID_BATCH = 65535,
    ID_BUSY_213 = 213,
    // The shell's.
    ID_SHELL_EXIT = 57665,
};

// Messages.
enum : plat::UINT {
    WM_JQ_FATAL = 1076,
    WM_JQ_HELP_REQUEST = 1075,
    WM_JQ_ANALYSIS_RUNNING = 26818,
};

// Window messages the layer does not name.
enum : plat::UINT { WM_SYSCOLORCHANGE = 0x0015, WM_QUERYDRAGICON = 0x0037, WM_NCLBUTTONDOWN = 0x00A1 };

// Resources.
enum : plat::UINT { IDR_CIRCUIT = 16382, IDR_SHELL_DOCUMENT_MENU = 26625 };
enum : plat::UINT {
    IDS_UNTITLED = 5,
    IDS_EDITOR_TITLE = 9,
    IDS_NO_EDITOR = 14,
    IDS_EDITOR_ERRSPACE = 15,
    IDS_EDITOR_UNKNOWN = 16,
    IDS_CANNOT_OPEN = 19,
    IDS_ENGINE_START = 24,
    IDS_OPEN_FILTER = 50,
};

// Controls and child windows.
enum : int { ID_EDITOR_CONTROL = 4692, ID_VIEW = 36862 };

// The frame window's extra bytes: the help context of the last menu item or help command.
enum : int { kHelpContextWord = 16, kFrameExtraBytes = 28, kEditorHostExtraBytes = 26 };

// Window kinds in the property "gwwmdichildtye".
enum : int { kKindGraph = 5, kKindEditor = 10, kKindOutput = 20, kKindTable = 35, kKindGraphsAndTables = 40 };

// Help contexts.
enum : int {
    kHelpFileDialog = 1000,
    kHelpSearchDialog = 2000,
    kHelpSettingsDialog = 3000,
    kHelpView = 2100,
    kHelpUnitDialog = 10030,
    kHelpReportDialog = 10270,
    kHelpAnalysisDialog = 10275
};

// Dialog position keys (section "Dialog").
enum : unsigned {
    kDialogKeyFile = 17,
    kDialogKeyReplace = 20,
    kDialogKeyFont = 40,
    kDialogKeyPreferences = 45,
    kDialogKeyColours = 50,
    kDialogKeyReport = 51,
    kDialogKeyAnalysis = 57,
    kDialogKeyFind = 69
};

}  // namespace jq
