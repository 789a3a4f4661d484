// F10 comes as a system key without Alt: an accelerator of the plain key takes it, one of Alt does
// not; with Alt held (its context bit) it is the other way round.
#include <gtest/gtest.h>

#include "plat/app/resource.h"
#include "plat/window.h"

using namespace plat;

namespace {

int g_command = 0;
LRESULT Proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_COMMAND) g_command = LOWORD(wp);
    return DefWindowProc(w, m, wp, lp);
}

TEST(Accelerators, TheSystemKeyF10MatchesByItsAltBit) {
    WNDCLASS wc;
    wc.lpfnWndProc = Proc;
    wc.lpszClassName = "AccelTarget";
    RegisterClass(wc);
    HWND w = CreateWindowEx(0, "AccelTarget", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    const ACCEL entries[] = {{FVIRTKEY, VK_F10, 4005}, {FVIRTKEY | FALT, VK_F10, 4006}};
    HACCEL t = CreateAcceleratorTable(entries, 2);
    MSG m{w, WM_SYSKEYDOWN, VK_F10, 1, 0, {}};
    EXPECT_TRUE(TranslateAccelerator(w, t, &m));
    EXPECT_EQ(g_command, 4005);
    m.lParam = 1 | (LPARAM(1) << 29);
    EXPECT_TRUE(TranslateAccelerator(w, t, &m));
    EXPECT_EQ(g_command, 4006);
    DestroyAcceleratorTable(t);
    ResetWindowsForTests();
}

}  // namespace
