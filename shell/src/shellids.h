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
    ID_COMMAND_MODE = 25616,
    ID_PRELOAD_TEXT = 25625,
    ID_WINDOWS_DIALOG = 25728,
    ID_SHOW_PROJECT = 26448,
    ID_OPEN_EXAMPLES = 26468,
    ID_ABOUT = 26656,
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
