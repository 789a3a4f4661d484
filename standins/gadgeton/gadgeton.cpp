// The stand-in of the widget library: the spin field, a number box of the layer whose range
// messages it speaks in the editors' order, and the property grid, the layer's grid.
#include "gadgeton.h"

#include "plat/app/gadgets.h"
#include "plat/window.h"

using namespace plat;

namespace {

WNDPROC g_numberBox = nullptr;

// The layer's box takes its upper limit with 1084 and its lower with 1086.
LRESULT SpinProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == GSPIN_SETMIN)
        msg = GM_SETLOWER;
    else if (msg == GSPIN_SETMAX)
        msg = GM_SETUPPER;
    return CallWindowProc(g_numberBox, w, msg, wp, lp);
}

}  // namespace

int GadgetonInitialize() {
    RegisterGadgetControls();
    WNDCLASS wc;
    if (!GetClassInfo(nullptr, kGadgetonSpinClass, &wc) && GetClassInfo(nullptr, kSpinClass, &wc)) {
        g_numberBox = wc.lpfnWndProc;
        wc.lpfnWndProc = SpinProc;
        wc.lpszClassName = kGadgetonSpinClass;
        RegisterClass(wc);
    }
    RegisterGridClass(kGadgetonGridClass, kGadgetonGridMaxRows);
    return 1;
}

int GadgetonSetCell(HWND grid, int column, int row, const char* text) {
    return int(SendMessage(grid, GRM_SETCELL, MAKEWPARAM(WORD(row), WORD(column)), LPARAM(text)));
}
