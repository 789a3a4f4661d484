// Activation between top-level windows: the toolkit reports activations late, and an old
// report must not send activation back to a window the program has since left.
#include "qt_test_util.h"

using namespace plat;
using namespace qt_test;

namespace {

HWND MakeTop(const char* title, int at) {
    return CreateWindowEx(0, kRecClass, title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, at, at, 300, 200, nullptr, nullptr,
                          nullptr, nullptr);
}

TEST(QtActivation, TwoTopLevelWindowsSettleOnTheOneAskedFor) {
    StartGui();
    HWND a = MakeTop("A", 10);
    HWND b = MakeTop("B", 40);
    ASSERT_TRUE(a && b);
    PumpMessages();  // returns: the two windows do not hand activation back and forth
    EXPECT_EQ(GetActiveWindow(), b);
    SetActiveWindow(a);
    PumpMessages();
    EXPECT_EQ(GetActiveWindow(), a);
    DestroyWindow(b);
    DestroyWindow(a);
    PumpMessages();
}

}  // namespace
