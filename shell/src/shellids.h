#pragma once
// Command ids, private messages and resource ids of the shell, as the libraries of the suite
// send and expect them; the messages of the main frame are the kit's (plugkit/plugmsg.def).
#include "plat/types.h"
#include "plugkit/plugmsg.h"

namespace shell {

enum : plat::UINT {
    // Resources.
    IDR_MAINFRAME = 26624,       // menu, accelerators, icon and title of the main frame
    IDR_PROXY = 26625,           // the proxy templates' resource
    IDS_HELP_NOT_FOUND = 25762,  // "Help File Not Found: %1"
    IDS_OPEN_PROJECT = 26368,

    // Commands.
    ID_FILE_NEW_ = 25600,
    ID_FILE_OPEN_ = 25601,
    ID_FILE_CLOSE_ = 25602,
    ID_FILE_SAVE_ = 25603,
    ID_FILE_SAVE_AS_ = 25604,
    ID_EXIT = 25612,
    ID_BRING_FORWARD = 25619,
    ID_CLOSE_PROJECT2 = 25623,
    ID_COMMAND_MODE = 25616,
    ID_PRELOAD_TEXT = 25625,
    ID_PAINT_PASS_ON = 25630,
    ID_PAINT_PASS_OFF = 25631,
    ID_WINDOWS_DIALOG = 25728,
    ID_OPEN_PROJECT = 26449,
    ID_CLOSE_PROJECT = 26450,
    ID_SHOW_PROJECT = 26448,
    ID_NEW_SESSION = 26454,
    ID_DESKTOP_TITLE = 26461,
    ID_PROJECT_SHOW = 26463,
    ID_HIDDEN_PROJECT = 26465,
    ID_TRIM_MENUS = 26467,
    ID_OPEN_EXAMPLES = 26468,
    ID_LOCK_DESKTOP = 26469,
    ID_UNLOCK_DESKTOP = 26471,
    ID_PROJECT_ROUTE = 26473,
    ID_FREEZE_LAYOUT = 26476,
    ID_UNFREEZE_LAYOUT = 26477,
    ID_RECENT_FLAG_ON = 26478,
    ID_RECENT_FLAG_OFF = 26479,
    ID_RENAME_SCHEMATIC = 26480,
    ID_DEVICE_LIBRARY = 26529,
    ID_ABOUT = 26656,
    ID_DISMISS_SPLASH = 26660,
    ID_PROGRAM_MESSAGES = 26720,
    ID_PM_FONT = 26721,
    ID_PM_COLOR = 26722,
    ID_ERROR_LOG = 26784,
    ID_ONLINE_DOCS = 25760,
    ID_CAPABILITIES = 25761,
    ID_WEB_PAGE = 25763,
    ID_UTILITY_FIRST = 26496,
    ID_UTILITY_LAST = 26527,
    ID_PM_DOCK = 26723,
    ID_PM_FLOAT = 26724,
    ID_TOOLBAR_LIST = 26753,
    ID_TOOLBAR_CUSTOMIZE = 26754,
    ID_HELP_ = 57670,
    ID_NEXT_WINDOW = 57680,
    ID_ARRANGE = 57649,
    ID_NETLIST = 28416,
    ID_WINDOW_FIRST = 28417,
    ID_WINDOW_LAST = 28426,
    ID_RECENT_FILE_FIRST = 57616,
    ID_RECENT_FILE_LAST = 57631,
    ID_RECENT_PROJECT_FIRST = 26368,
    ID_RECENT_PROJECT_LAST = 26383,
};

}  // namespace shell
