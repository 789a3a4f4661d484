#pragma once
// The numbers the project manager shares with the shell, the editors and the front ends:
// commands, private messages, notification codes and its own resources.
#include "plat/types.h"

namespace prj {

enum : plat::UINT {
    // Resources of this library.
    IDR_PROJECT = 430,
    IDC_PROJECT_VIEW = 431,
    IDB_ROOT = 439,
    IDB_FILE = 440,
    IDB_SYMBOL = 441,
    IDB_FILE2 = 442,
    IDB_PDF = 445,
    IDI_PATH = 471,
    IDI_PATH_OPEN = 472,
    IDD_PROJECT = 26368,
    IDD_SIM_ASSOCIATION = 25648,
    IDD_RENAME_SCH = 26481,
    IDD_IMPORT_TYPE = 26483,
    IDD_DELETE_PROJECT = 26484,
    IDD_ERC_RESULT = 26486,
    IDR_PARTS_MENU = 26530,
    IDR_LAYOUT_MENU = 26533,

    // Commands.
    ID_OPEN_PROJECT = 26449,
    ID_CLOSE_PROJECT = 26450,
    ID_CLOSE_WINDOWS = 26451,
    ID_MODIFY_PROJECT = 26452,
    ID_ARCHIVE_PROJECT = 26453,
    ID_NEW_PROJECT = 26454,
    ID_UPDATE_PROJECT = 26456,
    ID_RENAME_PROJECT = 26457,
    ID_COPY_PROJECT = 26458,
    ID_SYMBOL_PLACED = 26459,
    ID_RESET_STATUS = 26461,
    ID_TOGGLE_PANE = 26463,
    ID_LOCK_OPENING = 26465,
    ID_RESTORE_FRAME = 26467,
    ID_LOCK_PANES = 26469,
    ID_DELETE_PDF = 26470,
    ID_UNLOCK_PANES = 26471,
    ID_INSERT_PDF = 26472,
    ID_ACTIVATE_EDITOR = 26473,
    ID_DELETE_PROJECT = 26475,
    ID_BUSY_BEGIN = 26476,
    ID_BUSY_END = 26477,
    ID_SAVING_ON = 26478,
    ID_SAVING_OFF = 26479,
    ID_RENAME_SCHEMATIC = 26480,
    ID_RULES_CHECK = 26485,
    ID_DEVICE_LIBRARY = 26529,
    ID_AUTO_GENERATE = 26534,
    ID_DISMISS_SPLASH = 26660,
    ID_EXIT = 25612,
    ID_PRINT = 25607,
    ID_PRINT2 = 57607,
    ID_NETLIST_RELOAD = 25621,
    ID_EDITOR_RELOAD = 25632,
    ID_TUNING_FRAME = 1004,

    // Messages to the main frame.
    WM_SHELL_STATUS = 866,
    WM_SHELL_LOG_FILE = 26785,
    WM_SHELL_LOG_CLEAR = 26787,
    WM_SHELL_TEXT_COMMAND = 26736,
    WM_SHELL_OPEN_PROJECT = 26825,
    // Messages the editors and front ends send to the project window.
    WM_PROJECT_FILE_SAVED = 250,
    WM_PROJECT_FIRST_QUESTION = 251,
    WM_PROJECT_REQUEST_COUNTER = 332,
    WM_PROJECT_ANALYSIS_CHECK = 336,
    WM_PROJECT_NETLIST_REQUEST = 26482,
    WM_PROJECT_BILL = 26487,
    WM_PROJECT_NETLIST_EXT = 26488,
    // Messages to an editor view or frame.
    WM_EDITOR_PAGES = 333,
    WM_EDITOR_PLACE_SYMBOL = 337,
    WM_EDITOR_INVISIBLE = 335,
    WM_EDITOR_RULE_CHECK = 330,
    WM_EDITOR_REPLACE = 25633,
    // Messages to the simulator's front end.
    WM_FRONT_END_REPORT_RENAMED = 249,
    WM_FRONT_END_REPORT_FILES = 331,
};

// PluginNotify codes.
enum : int {
    PN_OPENED = 200,
    PN_CLOSED = 201,
    PN_SAVED = 202,
    PN_EDITING = 203,
    PN_MENU_BAR = 208,
    PN_MENU_HANDLE = 209,
    PN_UPDATE = 215,
    PN_ANALYZING = 216,
    PN_UPDATE_PORTS = 217,
    PN_TUNING = 218,
    PN_OPTIMIZING = 219,
    PN_SMITH_TOOL = 221,
    PN_COMMAND = 225,
    PN_CUSTOMIZING = 231,
    PN_TITLE = 234,
    PN_CLOSE_NETLIST = 235,
    PN_OUTPUTS_WRITABLE = 237,
    PN_RENAME_REFERENCES = 240,
    PN_SYMBOL_CREATED = 241,
    PN_SYMBOL_USED = 243,
    PN_IMPORT_FILTER = 245,
    PN_INCLUDES_ITSELF = 246,
    PN_TOOL_PREFIX = 247,
    PN_MAY_CLOSE_NETLIST = 248,
    PN_UPDATE_FILE = 303,
    PN_LOCK = 304,
    PN_GET_ELEMENT = 306,
    PN_ACTIVATE = 309,
    PN_RUN_COMMAND = 310,
    PN_SELECT_NOTICE = 311,
    PN_SELECT_ELEMENT = 313,
    PN_COPY_DEVICE = 314,
    PN_DEVICE_FRAME = 315,
    PN_EXCEPTION = 329,
    PN_RULES_CHECK = 330,
    PN_RENAME_NETLIST = 334
};

// Sender ids beyond the editors' own.
enum : int { SENDER_FRONT_END_OUTSIDE = 107, SENDER_IMPORT = 165 };

constexpr const char* kCaption = "Brevinor - Project Manager";
constexpr const char* kSessionName = "%session";

}  // namespace prj
