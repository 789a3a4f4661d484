#pragma once
// The clipboard: opened by a window, emptied, given a text or a picture, closed. The desktop's
// clipboard when the toolkit runs, else one kept in the process.
#include <string>
#include <vector>
#include "plat/types.h"

namespace plat {

enum : UINT { CF_TEXT = 1, CF_DIB = 8 };

[[nodiscard]] PLAT_API BOOL OpenClipboard(HWND owner);
PLAT_API BOOL EmptyClipboard();
// The text becomes the clipboard's (only while it is open).
[[nodiscard]] PLAT_API BOOL SetClipboardText(const char* text);
// A block of a format, copied (only while the clipboard is open). A packed device-independent
// bitmap (CF_DIB: header, colour table, rows) also goes to the desktop as a picture.
[[nodiscard]] PLAT_API BOOL SetClipboardData(UINT format, const void* data, size_t size);
PLAT_API BOOL CloseClipboard();
PLAT_API std::string GetClipboardText();
// The block last put on the clipboard in that format by this process (empty when none).
PLAT_API std::vector<unsigned char> GetClipboardData(UINT format);
PLAT_API BOOL IsClipboardFormatAvailable(UINT format);

}  // namespace plat
