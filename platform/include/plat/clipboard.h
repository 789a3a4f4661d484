#pragma once
// The clipboard, for plain text: opened by a window, emptied, given a text, closed. The
// desktop's clipboard when the toolkit runs, else one kept in the process.
#include <string>
#include "plat/types.h"

namespace plat {

[[nodiscard]] PLAT_API BOOL OpenClipboard(HWND owner);
PLAT_API BOOL EmptyClipboard();
// The text becomes the clipboard's (only while it is open).
[[nodiscard]] PLAT_API BOOL SetClipboardText(const char* text);
PLAT_API BOOL CloseClipboard();
PLAT_API std::string GetClipboardText();

}  // namespace plat
