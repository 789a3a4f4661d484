// Timers under the test clock: due time, one message per due timer and round, re-arming from
// the delivery, kill, replacing an id, thread timers, timer procedures.
#include "win_fixture.h"

namespace wintest {
namespace {

class Timers : public WinTest {
protected:
    // WM_TIMER messages that one pump delivers, as (window, id).
    std::vector<std::pair<HWND, UINT_PTR>> Pump() {
        std::vector<std::pair<HWND, UINT_PTR>> out;
        MSG m;
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
            if (m.message == WM_TIMER) out.emplace_back(m.hwnd, m.wParam);
            DispatchMessage(m);
            if (out.size() > 50) break;
        }
        return out;
    }
};

TEST_F(Timers, DueAfterTheElapseNotBefore) {
    ManualClock clock;
    HWND w = Top();
    EXPECT_EQ(SetTimer(w, 7, 100, nullptr), 7u);
    clock.advance(99);
    EXPECT_TRUE(Pump().empty());
    clock.advance(1);
    auto got = Pump();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], std::make_pair(w, UINT_PTR(7)));
    EXPECT_EQ(Count(w, WM_TIMER), 1);
}

TEST_F(Timers, NoAccumulationAndReArmFromDelivery) {
    ManualClock clock;
    HWND w = Top();
    SetTimer(w, 1, 100, nullptr);
    clock.advance(350);  // three periods late: still one message
    EXPECT_EQ(Pump().size(), 1u);
    EXPECT_TRUE(Pump().empty());
    clock.advance(99);  // the next is counted from the delivery at 1350
    EXPECT_TRUE(Pump().empty());
    clock.advance(1);
    EXPECT_EQ(Pump().size(), 1u);
}

TEST_F(Timers, OnePerDueTimerPerRoundEarliestFirst) {
    ManualClock clock;
    HWND a = Top("a"), b = Top("b");
    SetTimer(a, 1, 300, nullptr);
    SetTimer(b, 2, 100, nullptr);
    SetTimer(a, 3, 200, nullptr);
    clock.advance(1000);
    auto got = Pump();
    EXPECT_EQ(got, (std::vector<std::pair<HWND, UINT_PTR>>{{b, 2}, {a, 3}, {a, 1}}));
}

TEST_F(Timers, KillStopsAndAnswersWhetherItExisted) {
    ManualClock clock;
    HWND w = Top();
    SetTimer(w, 5, 100, nullptr);
    EXPECT_TRUE(KillTimer(w, 5));
    EXPECT_FALSE(KillTimer(w, 5));
    EXPECT_FALSE(KillTimer(w, 6));
    clock.advance(500);
    EXPECT_TRUE(Pump().empty());
}

TEST_F(Timers, KillInsideItsOwnHandler) {
    ManualClock clock;
    HWND w = Top();
    int ticks = 0;
    Handlers()[w] = [&](HWND self, UINT m, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_TIMER) {
            ++ticks;
            KillTimer(self, wp);
            return 0;
        }
        return std::nullopt;
    };
    SetTimer(w, 9, 10, nullptr);
    for (int i = 0; i < 5; ++i) {
        clock.advance(10);
        PumpMessages();
    }
    EXPECT_EQ(ticks, 1);
}

TEST_F(Timers, SettingTheSameIdReplacesTheTimer) {
    ManualClock clock;
    HWND w = Top();
    SetTimer(w, 1, 100, nullptr);
    clock.advance(80);
    EXPECT_EQ(SetTimer(w, 1, 100, nullptr), 1u);  // due again 100 from now
    clock.advance(80);
    EXPECT_TRUE(Pump().empty());
    clock.advance(20);
    EXPECT_EQ(Pump().size(), 1u);
    SetTimer(w, 1, 500, nullptr);  // a new period
    clock.advance(100);
    EXPECT_TRUE(Pump().empty());
    clock.advance(400);
    EXPECT_EQ(Pump().size(), 1u);
    // Same id on another window is another timer.
    HWND v = Top("v");
    SetTimer(v, 1, 500, nullptr);
    clock.advance(500);
    EXPECT_EQ(Pump().size(), 2u);
}

TEST_F(Timers, ElapseBelowTenMillisecondsIsTen) {
    ManualClock clock;
    HWND w = Top();
    SetTimer(w, 1, 0, nullptr);
    clock.advance(9);
    EXPECT_TRUE(Pump().empty());
    clock.advance(1);
    EXPECT_EQ(Pump().size(), 1u);
}

std::vector<std::pair<HWND, UINT_PTR>> g_procCalls;
void TimerCallback(HWND w, UINT msg, UINT_PTR id, DWORD) {
    EXPECT_EQ(msg, UINT(WM_TIMER));
    g_procCalls.emplace_back(w, id);
}

TEST_F(Timers, ThreadTimersGetTheirOwnIds) {
    ManualClock clock;
    g_procCalls.clear();
    UINT_PTR a = SetTimer(nullptr, 0, 100, &TimerCallback);
    UINT_PTR b = SetTimer(nullptr, 12345, 200, &TimerCallback);  // an unknown id: a new one
    EXPECT_NE(a, 0u);
    EXPECT_NE(b, 0u);
    EXPECT_NE(a, b);
    EXPECT_EQ(SetTimer(nullptr, a, 300, &TimerCallback), a);  // an existing id: replaced
    clock.advance(200);
    MSG m;
    ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.hwnd, nullptr);
    EXPECT_EQ(m.message, UINT(WM_TIMER));
    EXPECT_EQ(m.wParam, b);
    EXPECT_EQ(m.lParam, reinterpret_cast<LPARAM>(&TimerCallback));
    DispatchMessage(m);  // calls the procedure
    EXPECT_EQ(g_procCalls, (std::vector<std::pair<HWND, UINT_PTR>>{{nullptr, b}}));
    clock.advance(100);
    PumpMessages();
    EXPECT_EQ(g_procCalls.size(), 2u);
    EXPECT_EQ(g_procCalls[1].second, a);
    EXPECT_TRUE(KillTimer(nullptr, a));
    EXPECT_TRUE(KillTimer(nullptr, b));
}

TEST_F(Timers, WindowTimerProcedureReplacesTheWindowProcedure) {
    ManualClock clock;
    g_procCalls.clear();
    HWND w = Top();
    SetTimer(w, 3, 50, &TimerCallback);
    clock.advance(50);
    Log().clear();
    PumpMessages();
    EXPECT_EQ(g_procCalls, (std::vector<std::pair<HWND, UINT_PTR>>{{w, 3}}));
    EXPECT_EQ(Count(w, WM_TIMER), 0);
}

TEST_F(Timers, GoWithTheirWindow) {
    ManualClock clock;
    HWND w = Top();
    HWND c = Child(w, 1);
    SetTimer(w, 1, 10, nullptr);
    SetTimer(c, 2, 10, nullptr);
    EXPECT_EQ(SetTimer(reinterpret_cast<HWND>(0x1234), 1, 10, nullptr), 0u);
    DestroyWindow(w);
    clock.advance(100);
    EXPECT_TRUE(Pump().empty());
    EXPECT_FALSE(KillTimer(w, 1));
}

TEST_F(Timers, FilterOfGetMessageAppliesToTimers) {
    ManualClock clock;
    HWND a = Top("a"), b = Top("b");
    SetTimer(a, 1, 10, nullptr);
    SetTimer(b, 2, 10, nullptr);
    clock.advance(10);
    MSG m;
    ASSERT_TRUE(PeekMessage(&m, b, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.hwnd, b);
    EXPECT_FALSE(PeekMessage(&m, b, 0, 0, PM_REMOVE));
    EXPECT_FALSE(PeekMessage(&m, a, WM_USER, WM_USER, PM_REMOVE));
    ASSERT_TRUE(PeekMessage(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
    EXPECT_EQ(m.hwnd, a);
}

TEST_F(Timers, WrapOfTheTickCount) {
    ManualClock clock(0xFFFFFFF0u);
    HWND w = Top();
    SetTimer(w, 1, 100, nullptr);
    clock.advance(50);  // the clock wraps past zero
    EXPECT_TRUE(Pump().empty());
    clock.advance(50);
    EXPECT_EQ(Pump().size(), 1u);
}

}  // namespace
}  // namespace wintest
