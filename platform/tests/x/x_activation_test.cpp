// Activation on a real display, where the window manager answers the program's requests in its
// own time: a modeless dialog opened in place of another keeps the activation from the main
// window that the closed one gave it back to.
#include <gtest/gtest.h>

#include "../gdi/qt_activation_scene.h"
#include "xdriver.h"

using namespace plat;
using namespace qt_test;

namespace {

TEST(XActivation, ADialogOpenedInPlaceOfAnotherKeepsTheActivation) {
    OwnerWithDialogs scene("X Main");
    ASSERT_TRUE(scene.main && scene.edit);
    HWND first = scene.OpenDialog("X First");
    HWND second = nullptr;
    bool done = false;
    xdrv::RunScript(
        [&](xdrv::Driver& d) {
            ASSERT_TRUE(d.wait_window("X First"));
            ASSERT_TRUE(d.wait_ui([&] { return GetActiveWindow() == first; }));
            ASSERT_TRUE(d.on_ui([&] { second = scene.ReplaceDialog(first, "X Second"); }));
            ASSERT_TRUE(d.wait_window("X Second"));
            auto secondX = d.find_window("X Second");
            ASSERT_TRUE(secondX);
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(d.timeout());
            while (d.active_window() != secondX->id && std::chrono::steady_clock::now() < until) d.settle(20);
            EXPECT_EQ(d.active_window(), secondX->id) << "the manager's active window";
            // The program answers (its loop is not lost handing the activation back and forth)
            // and agrees with the manager.
            EXPECT_TRUE(d.wait_ui([&] { return GetActiveWindow() == second && OwnerWithDialogs::FocusIn(second); }));
            if (HasFailure()) d.save_screen(BRV_BINARY_DIR "/x_activation_replaced.png");
            d.on_ui([&] { done = true; });
        },
        [&] { xdrv::PumpUntil(done); });
    if (IsWindow(second)) DestroyWindow(second);
}

}  // namespace
