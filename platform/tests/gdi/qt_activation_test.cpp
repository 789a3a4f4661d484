// Activation between top-level windows: the toolkit reports activations late, and an old
// report must not send activation back to a window the program has since left.
#include "hangguard.h"
#include "qt_activation_scene.h"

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

// The main window's late activation by the toolkit moves its focus back into its edit; that
// focus report must not take the activation back from the new dialog, or the two windows hand
// it to and fro without end.
TEST(QtActivation, ANewDialogKeepsTheActivationFromAnOwnerWhoseFocusCatchesUp) {
    OwnerWithDialogs scene("Main");
    ASSERT_TRUE(scene.main && scene.edit);
    PumpMessages();
    HWND first = scene.OpenDialog("First");
    PumpMessages();
    ASSERT_EQ(GetActiveWindow(), first);
    HWND second;
    {
        brvtest::HangGuard bound(std::chrono::seconds(20), "activation between a window and its new dialog");
        second = scene.ReplaceDialog(first, "Second");
        PumpMessages();
    }
    EXPECT_EQ(GetActiveWindow(), second);
    EXPECT_TRUE(Widget(second)->window()->isActiveWindow());
    EXPECT_TRUE(OwnerWithDialogs::FocusIn(second));
    DestroyWindow(second);
    PumpMessages();
}

}  // namespace
