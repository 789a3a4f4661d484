// The progress bar's range, position and step.
#include <gtest/gtest.h>

#include "plat/app/commctrl.h"
#include "plat/window.h"

using namespace plat;

// Drives one progress bar by messages alone: the default range, clamping, a changed range that
// pulls the position along, and a step that wraps.
TEST(ProgressBar, KeepsItsPositionInRangeAndStepsAround) {
    InitCommonControls();
    HWND bar = CreateWindowEx(0, kProgressClass, "", WS_POPUP, 0, 0, 200, 20, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(bar);
    EXPECT_EQ(SendMessage(bar, PBM_GETRANGE, 1, 0), 0);
    EXPECT_EQ(SendMessage(bar, PBM_GETRANGE, 0, 0), 100);
    EXPECT_EQ(SendMessage(bar, PBM_SETPOS, 42, 0), 0);  // the previous position
    EXPECT_EQ(SendMessage(bar, PBM_SETPOS, 150, 0), 42);
    EXPECT_EQ(SendMessage(bar, PBM_GETPOS, 0, 0), 100);
    // The position was 100, so the new range of 10 to 20 must bring it down to 20 by itself.
    SendMessage(bar, PBM_SETRANGE32, 10, 20);
    EXPECT_EQ(SendMessage(bar, PBM_GETPOS, 0, 0), 20);
    SendMessage(bar, PBM_SETSTEP, 4, 0);
    SendMessage(bar, PBM_SETPOS, 18, 0);
    // 18 + 4 = 22 passes 20 by 2, and the overshoot counts on from the minimum: 10 + 2 = 12.
    SendMessage(bar, PBM_STEPIT, 0, 0);
    EXPECT_EQ(SendMessage(bar, PBM_GETPOS, 0, 0), 12);  // past the maximum it starts again
    PBRANGE r;
    SendMessage(bar, PBM_GETRANGE, 0, LPARAM(&r));
    EXPECT_EQ(r.iLow, 10);
    EXPECT_EQ(r.iHigh, 20);
    ResetWindowsForTests();
}
