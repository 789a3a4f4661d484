// The core with a backend installed (a recording stand-in, no toolkit): notifications, the
// wait of GetMessage through processEvents, wake-ups, the screen size, user geometry.
#include "win_fixture.h"

namespace wintest {
namespace {

// Records what the core tells a backend. Names are stored without the window, so tests compare the
// kind and order of calls, not which window they were for. imageChanged is left out, so drawing
// cannot disturb the exact lists.
struct FakeBackend : WindowBackend {
    std::vector<std::string> events;
    std::vector<int> waits;
    int wakes = 0;
    std::function<void(int)> onProcess;
    void note(const char* what, HWND) { events.push_back(what); }
    void created(HWND w) override { note("created", w); }
    void destroyed(HWND w) override { note("destroyed", w); }
    void visibilityChanged(HWND w) override { note("visibility", w); }
    void geometryChanged(HWND w) override { note("geometry", w); }
    void parentChanged(HWND w) override { note("parent", w); }
    void textChanged(HWND w) override { note("text", w); }
    void enabledChanged(HWND w) override { note("enabled", w); }
    void focusRequested(HWND w) override { note("focus", w); }
    void activateRequested(HWND w) override { note("activate", w); }
    void captureChanged(HWND w) override { note("capture", w); }
    void imageChanged(HWND, const RECT&) override {}
    // Does not wait itself: it notes the timeout, then lets onProcess act out what happens
    // meanwhile, such as time passing or a message arriving.
    void processEvents(int timeoutMs) override {
        waits.push_back(timeoutMs);
        if (onProcess) onProcess(timeoutMs);
    }
    void wake() override { ++wakes; }
    SIZE screenSize() override { return SIZE{1600, 900}; }
    POINT cursorPos() override { return POINT{12, 34}; }
    void menuChanged(HWND w) override { note("menu", w); }
};

class Backended : public WinTest {
protected:
    void SetUp() override {
        WinTest::SetUp();
        SetBackend(&fake);
    }
    // The base tears down with the fake still installed; the pointer is cleared before fake, a
    // member of the fixture, is destroyed.
    void TearDown() override {
        WinTest::TearDown();
        SetBackend(nullptr);
    }
    FakeBackend fake;
};

TEST_F(Backended, NotificationsOfALife) {
    HWND w = Top("t", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    ASSERT_GE(fake.events.size(), 3u);
    EXPECT_EQ(fake.events[0], "created");
    EXPECT_EQ(fake.events[1], "text");  // the title from WM_NCCREATE
    // Searches the events as they are at each call, so it also serves after the clear below.
    auto has = [&](const char* e) { return std::find(fake.events.begin(), fake.events.end(), e) != fake.events.end(); };
    EXPECT_TRUE(has("visibility"));
    EXPECT_TRUE(has("activate"));
    EXPECT_TRUE(has("focus"));
    fake.events.clear();
    MoveWindow(w, 1, 2, 3, 4, 1);
    SetWindowText(w, "new");
    EnableWindow(w, 0);
    SetCapture(w);
    SetMenu(w, CreateMenu());
    // Disabling the focus window also takes the focus away.
    EXPECT_EQ(fake.events, (std::vector<std::string>{"geometry", "text", "enabled", "focus", "capture", "menu"}));
    fake.events.clear();
    DestroyWindow(w);
    EXPECT_TRUE(has("destroyed"));
}

TEST_F(Backended, ScreenAndCursorFromTheBackend) {
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1600);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 900);
    POINT p;
    GetCursorPos(&p);
    EXPECT_EQ(p.x, 12);
    HWND w = Top();
    // The message has to carry the cursor position of the backend, hence the 34 expected below.
    PostMessage(w, WM_USER, 0, 0);
    MSG m;
    ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.pt.y, 34);
}

TEST_F(Backended, PostWakesTheLoop) {
    HWND w = Top();
    // Counted from here, since making the window may already have woken the loop.
    const int before = fake.wakes;
    PostMessage(w, WM_USER, 0, 0);
    EXPECT_EQ(fake.wakes, before + 1);
    PostQuitMessage(0);
    EXPECT_EQ(fake.wakes, before + 2);
}

TEST_F(Backended, GetMessageWaitsThroughProcessEventsUntilTheNextTimer) {
    // The manual clock is in place before SetTimer, so the 250 ms run on it. After the advance of
    // 50, 200 remain, and that is the timeout GetMessage should pass on.
    ManualClock clock;
    HWND w = Top();
    SetTimer(w, 1, 250, nullptr);
    clock.advance(50);
    // The "toolkit" lets time pass while it waits, then a posted message arrives.
    int calls = 0;
    fake.onProcess = [&](int timeout) {
        ++calls;
        if (timeout > 0) clock.advance(DWORD(timeout));
    };
    fake.waits.clear();
    MSG m;
    ASSERT_EQ(GetMessage(&m), 1);
    EXPECT_EQ(m.message, UINT(WM_TIMER));
    // The first look does not wait; then one wait of the 200 ms left.
    ASSERT_GE(fake.waits.size(), 2u);
    EXPECT_EQ(fake.waits[0], 0);
    EXPECT_EQ(fake.waits[1], 200);
    KillTimer(w, 1);
    // Without timers the wait is open-ended; an event posts a message.
    fake.waits.clear();
    // A negative timeout means no limit. Posting just then shows that GetMessage reached the
    // open-ended wait, since the timer is gone and nothing else here would give it a message.
    fake.onProcess = [&](int timeout) {
        if (timeout < 0) PostMessage(w, WM_USER + 5, 0, 0);
    };
    ASSERT_EQ(GetMessage(&m), 1);
    EXPECT_EQ(m.message, UINT(WM_USER + 5));
    EXPECT_NE(std::find(fake.waits.begin(), fake.waits.end(), -1), fake.waits.end());
}

TEST_F(Backended, EventsSentDuringPumpAreHandled) {
    HWND w = Top();
    bool once = false;
    fake.onProcess = [&](int) {
        // processEvents may run more than once in a pump; the flag keeps the message to one, as
        // the count below expects.
        if (!once) {
            once = true;
            SendMessage(w, WM_USER + 9, 0, 0);  // input turned into a message
        }
    };
    PumpMessages();
    EXPECT_EQ(Count(w, WM_USER + 9), 1);
}

TEST_F(Backended, UserGeometryBecomesMessages) {
    HWND w = Top("t", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    fake.events.clear();
    Log().clear();
    // The rectangle gives edges, not a size: 400 by 300 at 50, 60.
    NotifyGeometry(w, RECT{50, 60, 450, 360});
    EXPECT_EQ(Msgs(w, {WM_MOVE, WM_SIZE}), (std::vector<UINT>{WM_MOVE, WM_SIZE}));
    RECT r;
    GetWindowRect(w, &r);
    EXPECT_EQ(r.left, 50);
    EXPECT_EQ(r.right, 450);
    // The backend made the change: it is not told again.
    EXPECT_EQ(std::count(fake.events.begin(), fake.events.end(), "geometry"), 0);
    // A procedure that limits the size: the backend is told the core's rectangle.
    Handlers()[w] = [](HWND, UINT m, WPARAM, LPARAM lp) -> std::optional<LRESULT> {
        if (m == WM_WINDOWPOSCHANGING) reinterpret_cast<WINDOWPOS*>(lp)->cx = 100;
        // An empty result lets normal handling go on, now with the changed WINDOWPOS.
        return std::nullopt;
    };
    // The new edges ask for a width of 850, but the handler cuts cx to 100, so the right edge ends
    // at 50 + 100 = 150. The core now differs from what the backend reported, hence one geometry
    // call.
    NotifyGeometry(w, RECT{50, 60, 900, 360});
    GetWindowRect(w, &r);
    EXPECT_EQ(r.right, 150);
    EXPECT_EQ(std::count(fake.events.begin(), fake.events.end(), "geometry"), 1);
}

TEST_F(Backended, ExposeSchedulesAPaint) {
    HWND w = Top("t", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    // Handles what is pending for the new window first; otherwise its first paint could be taken
    // for the one scheduled below.
    PumpMessages();
    const int before = fake.wakes;
    Log().clear();
    ScheduleWmPaint(w);
    EXPECT_GT(fake.wakes, before);
    PumpMessages();
    EXPECT_EQ(Count(w, WM_PAINT), 1);
}

}  // namespace
}  // namespace wintest
