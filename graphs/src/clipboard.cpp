// Copy to the clipboard.
#include "internal.h"

namespace gw {

int CopyGraphToClipboard(HWND, int) { return 0; }

}  // namespace gw

using namespace gw;

BRV_C_API int GraphicsClipboardSettings(HWND) { return 0; }
