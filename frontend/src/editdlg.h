#pragma once
// The circuit editor's dialogs: Find and Find and Replace (modeless, their texts kept between
// openings), Editor Colors and the hook of the editor's font dialog (modal), and the commands
// that open them.
#include <cstdint>
#include <string>

#include "plat/app.h"

namespace jq {

// Searches the editor forward from the end of its selection to the end of the text, case
// ignored, without wrapping; a hit is selected and shown: 1, else 0.
int EditorFindText(plat::HWND editor, const std::string& text);

std::intptr_t FindDlgProc(plat::HWND dlg, plat::UINT msg, plat::WPARAM wp, plat::LPARAM lp);
std::intptr_t ReplaceDlgProc(plat::HWND dlg, plat::UINT msg, plat::WPARAM wp, plat::LPARAM lp);
// Creation parameter: the EditorSettingsRecord it works on; ends with 1 on OK, 0 on Cancel.
std::intptr_t EditorColorDlgProc(plat::HWND dlg, plat::UINT msg, plat::WPARAM wp, plat::LPARAM lp);
// The hook of the font dialogs of the editor (custom data 0: no strikeout or underline) and of
// a table (kFontWithoutColour: no colour; the check box makes the font the tables' default).
std::uintptr_t FontDialogHook(plat::HWND dlg, plat::UINT msg, plat::WPARAM wp, plat::LPARAM lp);
constexpr plat::LPARAM kFontWithoutColour = 2;

// Find (2030) and Replace (2035): open the dialog with the editor's selection as the search
// text, or bring the open one forward with it.
int SearchCommand(plat::UINT id);
// Netlist font (3050) and colours (3055).
int EditorFontCommand();
int EditorColoursCommand();
// The Replace dialog closes when the editor is locked.
void CloseReplaceDialog();

// What a message box or the status line shows of a text that may be long.
std::string ShortText(const std::string& text, size_t most = 60);

}  // namespace jq
