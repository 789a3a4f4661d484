#pragma once
// The numbers the project manager shares with the shell, the editors and the front ends:
// commands and its own resources. The messages, notice codes and sender ids are the kit's
// (plugkit/plugmsg.def).
#include "plat/types.h"
#include "plugkit/plugmsg.h"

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
    ID_CLOSE_WINDOWS = 26451,
    ID_MODIFY_PROJECT = 26452,
    ID_ARCHIVE_PROJECT = 26453,
    ID_UPDATE_PROJECT = 26456,
    ID_RENAME_PROJECT = 26457,
    ID_COPY_PROJECT = 26458,
    ID_SYMBOL_PLACED = 26459,
    ID_DELETE_PDF = 26470,
    ID_INSERT_PDF = 26472,
    ID_DELETE_PROJECT = 26475,
    ID_RULES_CHECK = 26485,
    ID_AUTO_GENERATE = 26534,
};

constexpr const char* kCaption = "Brevinor - Project Manager";
constexpr const char* kSessionName = "%session";

}  // namespace prj
