// Idle processing: counts from 0 while the queue is empty, until the handler has enough; a
// message starts the count again; the plain message loop with idle.
#include "win_fixture.h"

namespace wintest {
namespace {

// Drives RunIdle and RunMessageLoop with handlers that record the count they are called with. A
// handler returns true to ask for another call; RunIdle returns false once the handler declines
// and true if it stopped while more was still wanted. Tests that depend on time use ManualClock,
// so time moves when they advance it.
class Idle : public WinTest {};

TEST_F(Idle, CountsUpUntilTheHandlerHasEnough) {
    std::vector<long> calls;
    SetIdleHandler([&](long n) {
        calls.push_back(n);
        // Counts 0 and 1 ask for more; the call with 2 is still made and declines, which gives
        // three calls.
        return n < 2;
    });
    EXPECT_FALSE(RunIdle());
    EXPECT_EQ(calls, (std::vector<long>{0, 1, 2}));
    // No new message: the loop makes no more idle calls.
    EXPECT_FALSE(RunIdle());
    EXPECT_EQ(calls.size(), 3u);
}

TEST_F(Idle, AMessageStartsTheCountAgain) {
    HWND w = Top();
    std::vector<long> calls;
    SetIdleHandler([&](long n) {
        calls.push_back(n);
        return n < 1;
    });
    RunIdle();
    PostMessage(w, WM_USER, 0, 0);
    // The message must be taken out before the second RunIdle, since a waiting message stops idle
    // calls.
    PumpMessages();
    RunIdle();
    EXPECT_EQ(calls, (std::vector<long>{0, 1, 0, 1}));
}

TEST_F(Idle, StopsWhenAMessageWaits) {
    HWND w = Top();
    std::vector<long> calls;
    SetIdleHandler([&](long n) {
        calls.push_back(n);
        // Posted from inside the second call, which still returns true, so the waiting message is
        // what ends the run after 0 and 1.
        if (n == 1) PostMessage(w, WM_USER, 0, 0);
        return true;
    });
    EXPECT_TRUE(RunIdle());  // more wanted, but a message came first
    EXPECT_EQ(calls, (std::vector<long>{0, 1}));
    PumpMessages();
    calls.clear();
    SetIdleHandler([&](long n) {
        calls.push_back(n);
        return false;
    });
    EXPECT_FALSE(RunIdle());
    EXPECT_EQ(calls, (std::vector<long>{0}));
}

TEST_F(Idle, AHandlerThatAlwaysWantsMoreLetsTheCallerGo) {
    ManualClock clock;
    DWORD started = 0;
    int dismissed = 0;
    // The splash rule: more idle time until 5001 ms have passed.
    SetIdleHandler([&](long) {
        if (!started) started = GetTickCount();
        if (GetTickCount() - started < 5001) return true;
        ++dismissed;
        return false;
    });
    // The clock stands still and the handler keeps asking for more, so RunIdle has to give up by
    // itself to return here at all.
    EXPECT_TRUE(RunIdle());
    EXPECT_EQ(dismissed, 0);
    // The difference is now 5001, which is no longer less than 5001, so the next call dismisses.
    clock.advance(5001);
    EXPECT_FALSE(RunIdle());
    EXPECT_EQ(dismissed, 1);
}

TEST_F(Idle, TimersDueCountAsMessages) {
    ManualClock clock;
    HWND w = Top();
    SetTimer(w, 1, 100, nullptr);
    long last = -1;
    SetIdleHandler([&](long n) {
        last = n;
        // This makes the 100 ms timer due during call 3, so there is no call 4 although no message
        // was posted.
        if (n == 3) clock.advance(100);
        return true;
    });
    EXPECT_TRUE(RunIdle());
    EXPECT_EQ(last, 3);
}

TEST_F(Idle, MessageLoopRunsIdleAndMessagesAndEndsOnQuit) {
    HWND w = Top();
    std::vector<std::string> trace;
    Handlers()[w] = [&](HWND, UINT m, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_USER) {
            trace.push_back("msg" + std::to_string(wp));
            // 2 + 40 gives the 42 that RunMessageLoop returns.
            if (wp == 2) PostQuitMessage(int(wp) + 40);
            return 0;
        }
        return std::nullopt;
    };
    int round = 0;
    SetIdleHandler([&](long n) {
        trace.push_back("idle" + std::to_string(n));
        // The second idle call of a round posts the next message. Round 1 sends msg1, which starts
        // the count again; round 2 sends msg2, which quits, so no third idle0 appears.
        if (n == 1) PostMessage(w, WM_USER, WPARAM(++round), 0);
        return n < 1;
    });
    EXPECT_EQ(RunMessageLoop(), 42);
    EXPECT_EQ(trace, (std::vector<std::string>{"idle0", "idle1", "msg1", "idle0", "idle1", "msg2"}));
}

TEST_F(Idle, MessageLoopWithoutIdleHandler) {
    HWND w = Top();
    PostMessage(w, WM_USER, 0, 0);
    // The quit is already pending when the loop starts, yet the message posted earlier is still
    // delivered.
    PostQuitMessage(0);
    EXPECT_EQ(RunMessageLoop(), 0);
    EXPECT_EQ(Count(w, WM_USER), 1);
}

}  // namespace
}  // namespace wintest
