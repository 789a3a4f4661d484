#pragma once
// The circuit editor: the rich edit control in the circuit view, the circuit files it loads and
// saves with their backup copy, the open request every way of opening goes through, the File and
// Edit commands on the text, the lock, and the status panes that follow the caret.
#include <string>

#include "jqstate.h"
#include "plat/app.h"

namespace jq {

// The message procedure of the editor's host window; non-zero when it handled the message.
plat::LRESULT CircuitEditorProc(plat::HWND window, plat::UINT msg, plat::WPARAM wp, plat::LPARAM lp);

int IsEditorModified();
inline int IsEditorModifiedNow() { return IsEditorModified(); }
void SetEditorModified(int flag);
// The editor's whole text (line feeds); empty without an editor.
std::string GetEditorText();
// Selects a whole line of the editor (counted from 1) and shows it.
void SelectEditorLine(int line);
void UpdateCaretPosition();
void SetEditorTitle(const char* title);
void ApplyEditorFont();
void ClearEditor();

// Circuit files through the editor.
int OpenCircuitFile();
// Writes the editor's text to path (1) or tells the user why not (0). With unlessHeld, a file
// that holds the text already is not written again.
int WriteCircuitFile(const std::string& path, bool unlessHeld = false);
// A fresh results store beside the circuit; when it cannot be made, the Error Log tells where
// and the system's reason. 0 when it was made, as the engine's fm_open answers.
int OpenResultsStore(const std::string& path);
// Ends the results store: removed, or kept beside the circuit with what it holds written out. A
// store that cannot be written out is told in the Error Log with the system's reason. 0 when it
// ended cleanly, as the engine's fm_close and fm_closer answer.
int CloseResultsStore(bool remove);
// CloseResultsStore as the settings ask: removed when the simulator keeps no results files.
int CloseResultsStoreAsSet();
int SaveBeforeContinue();

// The commands of the editor (the command procedure hands them here).
// kOpenNotRead, kOpenDone or kOpenReadUnmapped.
int OpenRequestCommand(const CircuitOpenRequest* request);
int FileOpenCommand();
// 1 when saved, kSaveFailed when the file could not be written, kSaveAsCancelled when an
// untitled circuit's Save As came to nothing.
int SaveCommand(plat::LPARAM lp);
// With kInternal: the Save As dialog, 1 or kSaveAsCancelled. With a name: 1 when written there, else 0.
int SaveAsCommand(plat::LPARAM lp);
int NewCommand(plat::LPARAM lp);
int IncludeCommand();
int ReloadCommand();
int EditCommand(plat::UINT id);
int LockCommand(bool remember = true);

// Status panes.
void ShowCaretPosition(int line, int column);
void ShowLockState(int locked);
void ShowAccumulateState(int on);
void ShowMessagePane();
// Reports > Display Reports follows whether the report file exists.
void EnableDisplayReports(int exists);

}  // namespace jq
