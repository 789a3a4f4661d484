#pragma once
// Small services the front end's parts share: the shell's status line, panes and error log, the
// library's strings, message boxes with the suite's caption, and the busy cursor.
#include <string>

#include "plat/app.h"

namespace jq {

plat::HWND GetMainWindowHandle();
plat::HMENU GetSharedMenu();
void RefreshShellCommandUI();
void EnableDesktopTools(int flag);
// A box captioned "Brevinor", or "Brevinor - title"; information icon for flags 0.
int ShowMessage(const char* title, const std::string& text, plat::UINT flags);
// A box captioned "Brevinor" (the front end's own boxes).
int Box(const std::string& text, plat::UINT flags);
void ClearErrorLog();
void AppendErrorLog(const std::string& text);
void ShowStatusText(const std::string& text);
void SetStatusPane(int index, const std::string& text);
void SetViewDocumentTitle(plat::HWND view, const std::string& title);
plat::Document* OpenThroughApplication(const std::string& path);
std::string LoadResString(plat::UINT id);
// Formats into the status text and shows it in the main window's status line; the length.
int StatusPrintf(const char* format, ...);
// The status line shows exactly this text (it is never a format).
void StatusText(const std::string& text);
// The hourglass over the frame while long work runs; nested calls while busy do nothing.
void BeginBusyCursor();
void EndBusyCursor();
int IsActiveChildMaximized();
// Now as the suite's banners write it: "mm/dd/yy" and "hh:mm:ss".
void CurrentDateAndTime(std::string* date, std::string* time);
// Help: the help file at a context (the shell's help for the suite's own contexts).
void ShowHelp(unsigned context);

}  // namespace jq
