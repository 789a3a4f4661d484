// The layer's windows on a real display: a user's clicks and keys, sent through the X server,
// reach the controls and come back as their notifications.
#include <gtest/gtest.h>

#include "../gdi/qt_test_util.h"
#include "plat/app/controls.h"
#include "plat/menu.h"
#include "xdriver.h"

using namespace plat;
using namespace qt_test;

namespace {

// Sends mouse clicks and keys to a small form and checks that they come back as the layer's
// messages, text and menu commands. MakeForm builds the form and clears the shared message log;
// the script then acts from the driver's thread, asks about the program's state through wait_ui,
// query or on_ui, and ends PumpUntil by setting done the same way. The form is destroyed only
// after RunScript returns.
constexpr int kButton = 101;
constexpr int kEdit = 102;

struct Form {
    HWND top = nullptr, button = nullptr, edit = nullptr;
    bool done = false;
};

Form MakeForm() {
    StartGui();
    RegisterStandardControls();
    Log().clear();  // what the windows of an earlier case were sent
    Form f;
    f.top = CreateWindowEx(0, kRecClass, "X Input Form", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 420, 200, nullptr,
                           nullptr, nullptr, nullptr);
    // For a child window the menu argument carries the control's id, which comes back in the low
    // word of WM_COMMAND's wParam.
    f.button = CreateWindowEx(0, kButtonClass, "&Press", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 20, 20, 120, 30, f.top,
                              reinterpret_cast<HMENU>(std::uintptr_t(kButton)), nullptr, nullptr);
    f.edit = CreateWindowEx(0, kEditClass, "", WS_CHILD | WS_VISIBLE | WS_BORDER, 20, 70, 300, 26, f.top,
                            reinterpret_cast<HMENU>(std::uintptr_t(kEdit)), nullptr, nullptr);
    return f;
}

// WM_COMMAND packs the control's id in the low word of wParam and the notification in the high
// word; both are compared because the edit's notifications go to the same parent. The count runs
// from the last clearing of the log.
int Clicks(int id) {
    int n = 0;
    for (const Seen& s : Take(WM_COMMAND))
        if (LOWORD(s.wp) == id && HIWORD(s.wp) == BN_CLICKED) ++n;
    return n;
}

TEST(XInput, ClickAndTypeReachTheControls) {
    Form f = MakeForm();
    ASSERT_TRUE(f.top);
    xdrv::RunScript(
        [&](xdrv::Driver& d) {
            ASSERT_TRUE(d.wait_window("X Input Form"));
            ASSERT_TRUE(d.click_hwnd(f.button));
            EXPECT_TRUE(d.wait_ui([] { return Clicks(kButton) == 1; }));
            ASSERT_TRUE(d.click_hwnd(f.edit));
            d.type("Hello 42");
            // Keys arrive one at a time, so a partial text such as "Hel" just means another try.
            EXPECT_TRUE(d.wait_ui([&] {
                char buf[64] = {};
                GetWindowText(f.edit, buf, sizeof buf);
                return std::string(buf) == "Hello 42";
            }));
            d.on_ui([&] { f.done = true; });
        },
        [&] { xdrv::PumpUntil(f.done); });
    DestroyWindow(f.top);
}

TEST(XInput, TheWindowManagerFramesTopLevelWindows) {
    Form f = MakeForm();
    xdrv::RunScript(
        [&](xdrv::Driver& d) {
            ASSERT_TRUE(d.wait_window("X Input Form"));
            auto w = d.find_window("X Input Form");
            ASSERT_TRUE(w);
            EXPECT_GT(w->frame_height, w->height) << "no title bar from the window manager";
            RECT r{};
            d.on_ui([&] { GetClientRect(f.top, &r); });
            // The X window is the client area without the manager's frame, so the two widths must
            // agree.
            EXPECT_EQ(r.right - r.left, w->width);
            d.on_ui([&] { f.done = true; });
        },
        [&] { xdrv::PumpUntil(f.done); });
    DestroyWindow(f.top);
}

TEST(XInput, MenuItemsAreClickedWhereTheyAreShown) {
    Form f = MakeForm();
    HMENU bar = CreateMenu();
    HMENU file = CreatePopupMenu();
    AppendMenu(file, MF_STRING, 201, "&New");
    AppendMenu(file, MF_STRING, 202, "&Open...");
    AppendMenu(bar, MF_POPUP, UINT_PTR(file), "&File");
    SetMenu(f.top, bar);
    xdrv::RunScript(
        [&](xdrv::Driver& d) {
            ASSERT_TRUE(d.wait_window("X Input Form"));
            // Menu rectangles are measured from where the program has the window.
            ASSERT_TRUE(d.wait_placed("X Input Form"));
            // Gives the middle of an item in screen coordinates, ready for click; returns false,
            // with x and y untouched, when the item has no rectangle, as in a popup that is
            // closed.
            auto centre = [&](HMENU m, UINT pos, int* x, int* y) {
                RECT r{};
                if (!d.query<BOOL>([&] { return GetMenuItemRect(f.top, m, pos, &r); })) return false;
                *x = (r.left + r.right) / 2;
                *y = (r.top + r.bottom) / 2;
                return true;
            };
            int x = 0, y = 0;
            EXPECT_FALSE(centre(file, 1, &x, &y));  // not open yet
            ASSERT_TRUE(centre(bar, 0, &x, &y));
            d.click(x, y);
            ASSERT_TRUE(d.wait_ui([&] {
                RECT r{};
                return GetMenuItemRect(f.top, file, 1, &r) != 0;
            }));
            // Positions count from 0, so 1 is "&Open...", whose command id is 202.
            ASSERT_TRUE(centre(file, 1, &x, &y));
            d.click(x, y);
            EXPECT_TRUE(d.wait_ui([] {
                for (const Seen& s : Take(WM_COMMAND))
                    if (LOWORD(s.wp) == 202) return true;
                return false;
            }));
            d.on_ui([&] { f.done = true; });
        },
        [&] { xdrv::PumpUntil(f.done); });
    DestroyWindow(f.top);
}

}  // namespace
