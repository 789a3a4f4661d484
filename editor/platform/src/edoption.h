#pragma once
// The Preferences dialog: nine pages of the editor's settings on a tab control. A page is a
// child dialog that answers command 1 (OK: bring the editor's settings to what it shows),
// command 102 (Save: store what changed since the last save as start-up defaults) and a menu
// character (the focus goes to the control of that underlined letter), each by running the
// editor's commands (edsettings.h).
#include "edio.h"
#include "plat/app/dialog.h"

enum : int { OPTION_PAGE_OK = 1, OPTION_PAGE_SAVE = 102 };
// A menu character for the current page: wParam the character.
enum : plat::UINT { WM_OPTION_MNEMONIC = plat::WM_USER + 0x120 };

// The page of the view options (template 112, the eighth tab) is built by its own module
// (viewopt.cpp): a child page window of `parent` that answers as every page does. An editor may
// give another maker here.
using OptionPageMaker = plat::HWND (*)(plat::HWND parent);
void io_set_view_options_page(OptionPageMaker make);
// The layer's View page: the zoom factors, the pan step and the scrolling buffer.
plat::HWND io_make_view_options_page(plat::HWND parent);

// Runs the dialog modally; the working directory is the same afterwards. IDOK or IDCANCEL.
int io_options_dialog(Canvas* canvas);
