// The Properties dialog: one picked part of one graph edited on four pages.
#include "internal.h"

namespace gw {

bool IsPropertyDialogOpen() { return false; }
HWND PropertyDialogWindow() { return nullptr; }
void ShowItemProperties(GraphDrawing*, GraphReport*, int, const int*) {}

}  // namespace gw

using namespace gw;

BRV_C_API void OpenPropertyDlg(GraphDrawing*, GraphReport*, int, const int*) {}
BRV_C_API int ClosePropertyDlg(void) { return 0; }
BRV_C_API int IsPropertyDlg(void) { return 0; }
