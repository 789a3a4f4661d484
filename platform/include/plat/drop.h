#pragma once
// Files dropped on a window, as the desktop's file manager drops them: a window that accepts
// them (DragAcceptFiles, the extended style WS_EX_ACCEPTFILES) or whose nearest ancestor does is
// posted WM_DROPFILES with a drop handle, which DragQueryFile reads and DragFinish frees. A
// window that does not accept them refuses the drag, and the pointer says so.
#include <string>

#include "plat/types.h"

namespace plat {

struct DropRecord;
using HDROP = DropRecord*;
inline constexpr DWORD WS_EX_ACCEPTFILES = 0x00000010u;

PLAT_API void DragAcceptFiles(HWND w, BOOL accept);
// index 0xFFFFFFFF: the number of files. Otherwise the path of file index copied into buffer
// (at most size - 1 characters and a null); the path's length, without the null, when buffer is
// null.
PLAT_API UINT DragQueryFile(HDROP drop, UINT index, char* buffer, UINT size);
// Where the files were dropped, in the client coordinates of the window they were posted to;
// TRUE when that is inside its client area.
PLAT_API BOOL DragQueryPoint(HDROP drop, POINT* at);
PLAT_API void DragFinish(HDROP drop);

}  // namespace plat
