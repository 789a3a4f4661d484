// Posted messages, GetMessage and PeekMessage priorities and filters, WM_QUIT, PumpMessages,
// WM_PAINT from update rectangles.
#include <chrono>
#include "win_fixture.h"

namespace wintest {
namespace {

// Follows messages from posting to the window procedure. PostMessage queues them, PeekMessage and
// GetMessage choose the next one, and DispatchMessage or PumpMessages delivers it. Paint and timer
// messages are not posted but arise from a window's update rectangle and from due timers, and they
// come after posted messages and a pending quit. Tests on visible windows often pump once first,
// to use up the paint caused by showing the window, and those that need exact timer order hold
// time with ManualClock.
class Queue : public WinTest {};

TEST_F(Queue, PostedMessagesComeFirstInFirstOut) {
    HWND a = Top("a"), b = Top("b");
    // Alternating windows show that there is one order across all of them, and the tripled lParam
    // would reveal swapped parameters.
    for (UINT i = 0; i < 5; ++i) PostMessage(i % 2 ? a : b, WM_USER + i, i, LPARAM(i) * 3);
    PostMessage(nullptr, WM_APP, 1, 2);  // a thread message
    MSG m;
    for (UINT i = 0; i < 5; ++i) {
        ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
        EXPECT_EQ(m.message, WM_USER + i);
        EXPECT_EQ(m.hwnd, i % 2 ? a : b);
        EXPECT_EQ(m.wParam, WPARAM(i));
        EXPECT_EQ(m.lParam, LPARAM(i) * 3);
    }
    ASSERT_TRUE(GetMessage(&m));
    EXPECT_EQ(m.hwnd, nullptr);
    EXPECT_EQ(m.message, UINT(WM_APP));
    EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(Queue, PostIsNotDeliveredUntilTheLoopRuns) {
    HWND w = Top();
    Log().clear();
    PostMessage(w, WM_USER, 0, 0);
    EXPECT_EQ(Count(w, WM_USER), 0);
    PumpMessages();
    EXPECT_EQ(Count(w, WM_USER), 1);
}

TEST_F(Queue, PeekNoRemoveLeavesTheMessage) {
    HWND w = Top();
    PostMessage(w, WM_USER, 7, 0);
    MSG m;
    // Peeking twice without removal must find the message both times; after the removing call the
    // queue is empty.
    ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE));
    ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE));
    ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.wParam, 7u);
    EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE));
}

TEST_F(Queue, PrioritiesPostedThenQuitThenPaintThenTimer) {
    ManualClock clock;
    HWND w = Top("t", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    PumpMessages();  // the paint of showing
    SetTimer(w, 1, 100, nullptr);
    clock.advance(100);
    InvalidateRect(w, nullptr, 0);
    PostMessage(w, WM_USER, 0, 0);
    PostMessage(w, WM_USER + 1, 0, 0);
    PostQuitMessage(3);
    MSG m;
    std::vector<UINT> order;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        order.push_back(m.message);
        // PM_REMOVE does not use up a paint: it returns as long as an update area is left, so the
        // area is validated here. The size check below ends the loop if that ever fails.
        if (m.message == WM_PAINT) ValidateRect(w, nullptr);
        if (order.size() > 10) break;
    }
    // The timer was due before anything was posted and still comes last, so the order follows
    // priority, not arrival.
    EXPECT_EQ(order, (std::vector<UINT>{WM_USER, WM_USER + 1, WM_QUIT, WM_PAINT, WM_TIMER}));
}

TEST_F(Queue, PaintComesBeforeTimers) {
    ManualClock clock;
    HWND w = Top("t", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    PumpMessages();
    SetTimer(w, 1, 50, nullptr);
    // 60 ms is past the 50 ms period, so the timer is already due when the window is invalidated.
    clock.advance(60);
    InvalidateRect(w, nullptr, 0);
    MSG m;
    ASSERT_TRUE(GetMessage(&m));
    EXPECT_EQ(m.message, UINT(WM_PAINT));
    DispatchMessage(m);  // DefWindowProc validates
    ASSERT_TRUE(GetMessage(&m));
    EXPECT_EQ(m.message, UINT(WM_TIMER));
    EXPECT_EQ(m.wParam, 1u);
}

TEST_F(Queue, GetMessageEndsOnQuitWithTheExitCode) {
    HWND w = Top();
    PostMessage(w, WM_USER, 0, 0);
    PostQuitMessage(17);
    MSG m;
    EXPECT_EQ(GetMessage(&m), 1);
    EXPECT_EQ(m.message, UINT(WM_USER));
    // The pending quit is reported as 0 with WM_QUIT filled in and the exit code in wParam, after
    // the posted message has been taken.
    EXPECT_EQ(GetMessage(&m), 0);
    EXPECT_EQ(m.message, UINT(WM_QUIT));
    EXPECT_EQ(m.wParam, 17u);
}

TEST_F(Queue, FiltersByWindowIncludeChildrenAndByRange) {
    HWND a = Top("a"), b = Top("b");
    HWND ac = Child(a, 1);
    PostMessage(b, WM_USER, 0, 0);
    PostMessage(ac, WM_USER + 1, 0, 0);
    PostMessage(a, WM_USER + 2, 0, 0);
    PostMessage(a, WM_COMMAND, 0, 0);
    MSG m;
    // The message for b is older but is passed over and stays queued. The one for the child ac
    // matches because a filter on a covers its children.
    ASSERT_TRUE(PeekMessage(&m, a, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.hwnd, ac);
    // Equal bounds select a single message, which here overtakes the WM_USER + 2 posted before it.
    ASSERT_TRUE(PeekMessage(&m, a, WM_COMMAND, WM_COMMAND, PM_REMOVE));
    EXPECT_EQ(m.message, UINT(WM_COMMAND));
    ASSERT_TRUE(PeekMessage(&m, nullptr, WM_USER + 2, WM_USER + 5, PM_REMOVE));
    EXPECT_EQ(m.message, UINT(WM_USER + 2));
    ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.hwnd, b);
    EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(Queue, PumpMessagesRunsEverythingButLeavesQuit) {
    HWND w = Top();
    int seen = 0;
    Handlers()[w] = [&](HWND self, UINT m, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_USER) {
            ++seen;
            // The values 0, 1 and 2 each post a successor and 3 does not, so the handler runs four
            // times within one pump.
            if (wp < 3) PostMessage(self, WM_USER, wp + 1, 0);  // posted while pumping: run too
            return 0;
        }
        return std::nullopt;
    };
    PostMessage(w, WM_USER, 0, 0);
    PostQuitMessage(5);
    PumpMessages();
    EXPECT_EQ(seen, 4);
    MSG m;
    // The quit is left for the outer loop, which would otherwise never learn that it has to end.
    EXPECT_EQ(GetMessage(&m), 0);
    EXPECT_EQ(m.wParam, 5u);
}

TEST_F(Queue, PaintThatDoesNotValidateComesOncePerPump) {
    HWND w = Top("t", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    Handlers()[w] = [](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        // Answering here keeps RecProc from reaching DefWindowProc, which would validate the
        // window.
        if (m == WM_PAINT) return 0;  // never validates
        return std::nullopt;
    };
    Log().clear();
    PumpMessages();
    // The update area is still there after the paint, so the pump must not wait for it to clear or
    // it would never return.
    EXPECT_EQ(Count(w, WM_PAINT), 1);
    PumpMessages();
    EXPECT_EQ(Count(w, WM_PAINT), 2);
}

TEST_F(Queue, UpdateRectanglesAndUpdateWindow) {
    HWND w = Top("t", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    PumpMessages();
    RECT u;
    EXPECT_FALSE(GetUpdateRect(w, &u, 0));
    RECT a{10, 10, 20, 20}, b{50, 5, 60, 15};
    InvalidateRect(w, &a, 0);
    InvalidateRect(w, &b, 1);
    // Update areas are merged into one bounding rectangle: (10,10,20,20) and (50,5,60,15) give
    // (10,5,60,20).
    ASSERT_TRUE(GetUpdateRect(w, &u, 0));
    EXPECT_EQ(u.left, 10);
    EXPECT_EQ(u.top, 5);
    EXPECT_EQ(u.right, 60);
    EXPECT_EQ(u.bottom, 20);
    // The first call asked for no erasing and the second did; one request is enough for the merged
    // area.
    EXPECT_TRUE(w->eraseUpdate);
    // Clipped to the client area.
    RECT big{-100, -100, 1000, 1000};
    InvalidateRect(w, &big, 0);
    GetUpdateRect(w, &u, 0);
    EXPECT_EQ(u.left, 0);
    // The client area is the full 300 x 200 passed at creation, with nothing taken off for a
    // frame.
    EXPECT_EQ(u.right, 300);
    EXPECT_EQ(u.bottom, 200);
    // A band across the whole width goes.
    RECT band{0, 0, 300, 50};
    ValidateRect(w, &band);
    GetUpdateRect(w, &u, 0);
    // With rows 0 to 50 validated across the full width, what remains is still a rectangle, now
    // starting at 50.
    EXPECT_EQ(u.top, 50);
    Log().clear();
    UpdateWindow(w);  // at once, not through the queue
    EXPECT_EQ(Count(w, WM_PAINT), 1);
    EXPECT_FALSE(GetUpdateRect(w, &u, 0));
    UpdateWindow(w);
    EXPECT_EQ(Count(w, WM_PAINT), 1);  // nothing to paint
}

TEST_F(Queue, HiddenWindowsGetNoUpdateUntilShown) {
    HWND w = Top("t", WS_OVERLAPPEDWINDOW);
    InvalidateRect(w, nullptr, 1);
    RECT u;
    // Invalidating a hidden window leaves no update area; showing it is what marks the whole
    // client area.
    EXPECT_FALSE(GetUpdateRect(w, &u, 0));
    Log().clear();
    ShowWindow(w, SW_SHOW);
    ASSERT_TRUE(GetUpdateRect(w, &u, 0));
    EXPECT_EQ(u.right, 300);
    PumpMessages();
    EXPECT_EQ(Count(w, WM_PAINT), 1);
    EXPECT_FALSE(GetUpdateRect(w, &u, 0));
}

TEST_F(Queue, InvalidatingAParentReachesChildrenUnlessClipChildren) {
    HWND p = Top("p", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    HWND c = Child(p, 1);  // at (5, 6), 50 x 40
    PumpMessages();
    RECT r{0, 0, 20, 20};
    InvalidateRect(p, &r, 0);
    RECT u;
    ASSERT_TRUE(GetUpdateRect(c, &u, 0));
    EXPECT_EQ(u.left, 0);
    EXPECT_EQ(u.top, 0);
    // The parent's rectangle is shifted by the child's origin (5, 6): 20 - 5 = 15 and 20 - 6 = 14.
    // Left and top would be -5 and -6 and are clipped to 0.
    EXPECT_EQ(u.right, 15);
    EXPECT_EQ(u.bottom, 14);
    PumpMessages();
    // Parents are painted before their children.
    Log().clear();
    InvalidateRect(p, nullptr, 0);
    PumpMessages();
    EXPECT_EQ(Pairs({WM_PAINT}), (std::vector<std::pair<HWND, UINT>>{{p, WM_PAINT}, {c, WM_PAINT}}));
    // The style is changed on a live window and takes effect with the next invalidation. The pump
    // above has already emptied the child's area, so none should be left.
    SetWindowLong(p, GWL_STYLE, LONG(GetWindowLong(p, GWL_STYLE) | WS_CLIPCHILDREN));
    InvalidateRect(p, nullptr, 0);
    EXPECT_FALSE(GetUpdateRect(c, &u, 0));
}

TEST_F(Queue, ResizeInvalidatesTheNewArea) {
    HWND w = Top("t", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    PumpMessages();
    // The width grows from 300 to 400 at the same height, so just the new strip from 300 to 400
    // needs painting.
    MoveWindow(w, 10, 20, 400, 200, 1);
    RECT u;
    ASSERT_TRUE(GetUpdateRect(w, &u, 0));
    EXPECT_EQ(u.left, 300);
    EXPECT_EQ(u.right, 400);
    EXPECT_EQ(u.top, 0);
    PumpMessages();
    MoveWindow(w, 30, 40, 400, 200, 1);  // moved only
    EXPECT_FALSE(GetUpdateRect(w, &u, 0));
}

TEST_F(Queue, ScheduleWmPaintMakesAPaint) {
    HWND w = Top("t", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    PumpMessages();
    Log().clear();
    ScheduleWmPaint(w);
    PumpMessages();
    EXPECT_EQ(Count(w, WM_PAINT), 1);
}

TEST_F(Queue, HeadlessGetMessageWithNothingToComeDoesNotHang) {
    auto t0 = std::chrono::steady_clock::now();
    MSG m;
    // With no window, message or timer nothing could ever wake the call, so it reports a quit
    // instead of blocking.
    EXPECT_EQ(GetMessage(&m), 0);
    EXPECT_EQ(m.message, UINT(WM_QUIT));
    {
        // A held test clock with a timer that is not due: nothing can change either.
        ManualClock clock;
        HWND w = Top();
        SetTimer(w, 1, 1000, nullptr);
        // The timer needs 1000 ms, but a held clock does not move while the call waits, so waiting
        // would be endless.
        EXPECT_EQ(GetMessage(&m), 0);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2));
}

TEST_F(Queue, HeadlessGetMessageSleepsUntilARealTimer) {
    HWND w = Top();
    SetTimer(w, 4, 30, nullptr);
    auto t0 = std::chrono::steady_clock::now();
    MSG m;
    // Here the clock is real, so the call must wait for the timer instead of reporting a quit as
    // in the test before.
    ASSERT_EQ(GetMessage(&m), 1);
    EXPECT_EQ(m.message, UINT(WM_TIMER));
    EXPECT_EQ(m.wParam, 4u);
    // The bound is 25 ms for a 30 ms timer, to leave room for clock granularity.
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(25));
}

TEST_F(Queue, GetMessageWithADeadWindowFilterIsAnError) {
    HWND w = Top();
    DestroyWindow(w);
    MSG m;
    // -1 is neither a message nor a quit, so a loop that merely tests for nonzero would carry on
    // after this error.
    EXPECT_EQ(GetMessage(&m, w), -1);
}

TEST_F(Queue, NewWindowsDoNotSoonReuseTheHandlesOfDestroyedOnes) {
    std::vector<HWND> dead;
    // Each window is destroyed before the next is made, which is when handing out the same handle
    // again would be most likely.
    for (int i = 0; i < 100; ++i) {
        HWND w = Top();
        dead.push_back(w);
        DestroyWindow(w);
    }
    HWND fresh = Top();
    EXPECT_EQ(std::find(dead.begin(), dead.end(), fresh), dead.end());
    for (HWND d : dead) EXPECT_FALSE(IsWindow(d));
    HMENU m1 = CreateMenu();
    DestroyMenu(m1);
    HMENU m2 = CreateMenu();
    EXPECT_NE(m1, m2);
    EXPECT_FALSE(IsMenu(m1));
}

TEST_F(Queue, TranslateMessageMakesNoCharacters) {
    HWND w = Top();
    // The message is built by hand and never queued, so anything found by the peek below could
    // come just from TranslateMessage.
    MSG k;
    k.hwnd = w;
    k.message = WM_KEYDOWN;
    k.wParam = 'A';
    EXPECT_TRUE(TranslateMessage(k));
    MSG m;
    EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE));
}

}  // namespace
}  // namespace wintest
