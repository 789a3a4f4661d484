// A window's own scroll bars on a real display: clicks on the arrows and the trough and a
// drag of the thumb arrive as WM_VSCROLL with the action codes, and the thumb stays where the
// window's procedure puts it.
#include <gtest/gtest.h>

#include "../gdi/qt_test_util.h"
#include "xdriver.h"

using namespace plat;
using namespace qt_test;

namespace {

std::vector<int> Codes() {
    std::vector<int> out;
    for (const Seen& s : Take(WM_VSCROLL)) out.push_back(LOWORD(s.wp));
    return out;
}

TEST(XScroll, ArrowTroughAndThumbReportTheirActions) {
    StartGui();
    Log().clear();
    HWND w = CreateWindowEx(0, kRecClass, "X Scroll Form", WS_OVERLAPPEDWINDOW | WS_VSCROLL | WS_VISIBLE, 100, 100, 300,
                            300, nullptr, nullptr, nullptr, nullptr);
    SetScrollPos(w, SB_VERT, 50, 1);
    bool done = false;
    xdrv::RunScript(
        [&](xdrv::Driver& d) {
            ASSERT_TRUE(d.wait_window("X Scroll Form"));
            d.settle(300);
            auto win = d.find_window("X Scroll Form");
            ASSERT_TRUE(win);
            const int bx = win->x + win->width - 8;  // the middle of the bar
            // The down arrow at the bottom end.
            d.click(bx, win->y + win->height - 6);
            EXPECT_TRUE(d.wait_ui([] { return !Codes().empty(); }));
            EXPECT_EQ(Codes().front(), SB_LINEDOWN);
            EXPECT_EQ(d.query<int>([&] { return GetScrollPos(w, SB_VERT); }), 50) << "the window did not scroll";
            // The trough above the thumb.
            Log().clear();
            d.click(bx, win->y + 40);
            EXPECT_TRUE(d.wait_ui([] { return !Codes().empty(); }));
            EXPECT_EQ(Codes().front(), SB_PAGEUP);
            // The thumb dragged down: tracking, then the final position and the end.
            Log().clear();
            const int thumb = win->y + win->height / 2;
            d.drag(bx, thumb, bx, thumb + 60);
            EXPECT_TRUE(d.wait_ui([] {
                auto c = Codes();
                return !c.empty() && c.back() == SB_ENDSCROLL;
            }));
            auto c = Codes();
            ASSERT_GE(c.size(), 3u);
            EXPECT_EQ(c.front(), SB_THUMBTRACK);
            EXPECT_EQ(c[c.size() - 2], SB_THUMBPOSITION);
            d.on_ui([&] { done = true; });
        },
        [&] { xdrv::PumpUntil(done); });
    DestroyWindow(w);
}

}  // namespace
