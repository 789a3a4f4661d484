// Printing.
#include "internal.h"

namespace gw {

bool PrintingFrame(HWND) { return false; }
void DeferClose(HWND) {}

}  // namespace gw

using namespace gw;

BRV_C_API int PrintGraph(HWND) { return 0; }
