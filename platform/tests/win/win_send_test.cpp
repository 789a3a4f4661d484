// SendMessage: synchronous, re-entrant, nested; a window destroying itself in its own handler;
// DefWindowProc's text, close and system commands; subclassing.
#include <cstdio>
#include "win_fixture.h"

namespace wintest {
namespace {

class Send : public WinTest {};

TEST_F(Send, ReturnsTheProcedureResultAtOnce) {
    HWND w = Top();
    ASSERT_TRUE(w);
    Handlers()[w] = [](HWND, UINT m, WPARAM wp, LPARAM lp) -> std::optional<LRESULT> {
        if (m == WM_USER) return LRESULT(wp * 10 + lp);
        return std::nullopt;
    };
    Log().clear();
    EXPECT_EQ(SendMessage(w, WM_USER, 4, 2), 42);
    ASSERT_EQ(Log().size(), 1u);
    EXPECT_EQ(Log()[0].msg, UINT(WM_USER));
}

TEST_F(Send, NestedSendsToOthersAndToSelf) {
    HWND a = Top("a"), b = Top("b");
    std::vector<std::string> trace;
    Handlers()[a] = [&](HWND w, UINT m, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_USER) {
            trace.push_back("a+");
            LRESULT r = SendMessage(b, WM_USER + 1, wp + 1, 0);
            trace.push_back("a-");
            return r + 1;
        }
        if (m == WM_USER + 2) {
            trace.push_back("a2");
            return LRESULT(wp * 2);
        }
        return std::nullopt;
    };
    Handlers()[b] = [&](HWND, UINT m, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_USER + 1) {
            trace.push_back("b+");
            LRESULT r = SendMessage(a, WM_USER + 2, wp + 1, 0);
            trace.push_back("b-");
            return r + 100;
        }
        return std::nullopt;
    };
    // a: wp 1 -> b: wp 2 -> a: wp 3 gives 6; b adds 100; a adds 1.
    EXPECT_EQ(SendMessage(a, WM_USER, 1, 0), 107);
    EXPECT_EQ(trace, (std::vector<std::string>{"a+", "b+", "a2", "b-", "a-"}));
}

TEST_F(Send, RecursionToSelf) {
    HWND w = Top();
    Handlers()[w] = [](HWND self, UINT m, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
        if (m != WM_USER) return std::nullopt;
        if (wp == 0) return 0;
        return 1 + SendMessage(self, WM_USER, wp - 1, 0);
    };
    EXPECT_EQ(SendMessage(w, WM_USER, 50, 0), 50);
}

TEST_F(Send, WindowDestroyingItselfInsideItsHandler) {
    HWND w = Top();
    HWND kid = Child(w, 7);
    bool sawDestroy = false, aliveAfter = true;
    LRESULT inner = -5;
    Handlers()[w] = [&](HWND self, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_DESTROY) sawDestroy = true;
        if (m == WM_USER) {
            // Deeper on the stack: a nested send that destroys the window.
            SendMessage(self, WM_USER + 1, 0, 0);
            aliveAfter = IsWindow(self) != 0;
            // Everything on the dead handle answers quietly.
            inner = SendMessage(self, WM_USER + 2, 0, 0);
            EXPECT_EQ(GetWindowLongPtr(self, 0), 0);
            EXPECT_EQ(GetParent(self), nullptr);
            EXPECT_FALSE(SetProp(self, "x", self));
            EXPECT_EQ(DestroyWindow(self), 0);
            return 9;
        }
        if (m == WM_USER + 1) {
            EXPECT_TRUE(DestroyWindow(self));
            EXPECT_FALSE(IsWindow(self));
            return 0;
        }
        return std::nullopt;
    };
    EXPECT_EQ(SendMessage(w, WM_USER, 0, 0), 9);
    EXPECT_TRUE(sawDestroy);
    EXPECT_FALSE(aliveAfter);
    EXPECT_EQ(inner, 0);
    EXPECT_FALSE(IsWindow(w));
    EXPECT_FALSE(IsWindow(kid));
    EXPECT_EQ(Count(w, WM_USER + 2), 0);
    EXPECT_EQ(Count(w, WM_NCDESTROY), 1);
}

TEST_F(Send, ChildDestroysItsParentInsideItsHandler) {
    HWND p = Top("p");
    HWND c = Child(p, 1);
    HWND sibling = Child(p, 2);
    bool childAliveAfter = true;
    Handlers()[c] = [&](HWND self, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_USER) {
            DestroyWindow(GetParent(self));
            childAliveAfter = IsWindow(self) != 0;
            EXPECT_EQ(SendMessage(sibling, WM_USER + 1, 0, 0), 0);
            return 3;
        }
        return std::nullopt;
    };
    Handlers()[p] = [&](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        // The parent's last word reaches a child that is still there.
        if (m == WM_DESTROY) SendMessage(sibling, WM_USER + 2, 0, 0);
        return std::nullopt;
    };
    EXPECT_EQ(SendMessage(c, WM_USER, 0, 0), 3);
    EXPECT_FALSE(childAliveAfter);
    EXPECT_EQ(Count(sibling, WM_USER + 2), 1);
    EXPECT_EQ(Count(sibling, WM_USER + 1), 0);
    EXPECT_TRUE(AllWindows().empty());
}

TEST_F(Send, DestroyInsidePostedMessageDispatch) {
    HWND w = Top();
    Handlers()[w] = [](HWND self, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_USER) {
            DestroyWindow(self);
            return 0;
        }
        return std::nullopt;
    };
    PostMessage(w, WM_USER, 0, 0);
    PostMessage(w, WM_USER + 1, 0, 0);
    PumpMessages();
    EXPECT_FALSE(IsWindow(w));
    EXPECT_EQ(Count(w, WM_USER + 1), 0);  // dropped with the window
}

TEST_F(Send, DeadAndGarbageHandlesAnswerZero) {
    HWND w = Top();
    DestroyWindow(w);
    EXPECT_EQ(SendMessage(w, WM_USER, 0, 0), 0);
    EXPECT_EQ(SendMessage(nullptr, WM_USER, 0, 0), 0);
    int local = 0;
    EXPECT_EQ(SendMessage(reinterpret_cast<HWND>(&local), WM_USER, 0, 0), 0);
    EXPECT_FALSE(PostMessage(w, WM_USER, 0, 0));
}

WNDPROC g_oldProc = nullptr;
LRESULT SubProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_USER) return 1000 + CallWindowProc(g_oldProc, w, m, wp, lp);
    return CallWindowProc(g_oldProc, w, m, wp, lp);
}

TEST_F(Send, SubclassingThroughTheWindowProcedure) {
    HWND w = Top();
    Handlers()[w] = [](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_USER) return 5;
        return std::nullopt;
    };
    g_oldProc = reinterpret_cast<WNDPROC>(SetWindowLongPtr(w, GWLP_WNDPROC, reinterpret_cast<std::intptr_t>(&SubProc)));
    EXPECT_EQ(g_oldProc, &RecProc);
    EXPECT_EQ(GetWindowProc(w), &SubProc);
    EXPECT_EQ(SendMessage(w, WM_USER, 0, 0), 1005);
    EXPECT_EQ(SetWindowProc(w, g_oldProc), &SubProc);
    EXPECT_EQ(SendMessage(w, WM_USER, 0, 0), 5);
}

TEST_F(Send, TextGoesThroughWmSetTextAndWmGetText) {
    HWND w = Top("first");
    EXPECT_EQ(GetWindowTextString(w), "first");
    Log().clear();
    EXPECT_TRUE(SetWindowText(w, "Hello world"));
    EXPECT_EQ(Msgs(w), std::vector<UINT>{WM_SETTEXT});
    char buf[6];
    Log().clear();
    EXPECT_EQ(GetWindowText(w, buf, sizeof buf), 5);
    EXPECT_STREQ(buf, "Hello");
    EXPECT_EQ(Msgs(w), std::vector<UINT>{WM_GETTEXT});
    EXPECT_EQ(GetWindowTextLength(w), 11);
    EXPECT_EQ(GetWindowTextString(w), "Hello world");
    // A procedure that answers WM_GETTEXT itself.
    Handlers()[w] = [](HWND, UINT m, WPARAM wp, LPARAM lp) -> std::optional<LRESULT> {
        if (m == WM_GETTEXT) {
            std::snprintf(reinterpret_cast<char*>(lp), wp, "%s", "own");
            return 3;
        }
        if (m == WM_GETTEXTLENGTH) return 3;
        return std::nullopt;
    };
    EXPECT_EQ(GetWindowTextString(w), "own");
}

TEST_F(Send, TitleComesFromWmNcCreateDefault) {
    // A procedure that answers WM_NCCREATE itself leaves the title empty, as on Windows.
    AnyHandler() = [](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_NCCREATE) return 1;
        return std::nullopt;
    };
    HWND w = Top("ignored");
    ASSERT_TRUE(w);
    EXPECT_EQ(GetWindowTextString(w), "");
}

TEST_F(Send, CloseAndSystemCommands) {
    HWND w = Top("t", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    EXPECT_TRUE(SendMessage(w, WM_SYSCOMMAND, SC_MAXIMIZE, 0) == 0);
    EXPECT_TRUE(IsZoomed(w));
    RECT r;
    GetWindowRect(w, &r);
    EXPECT_EQ(r.right - r.left, 1280);
    EXPECT_EQ(r.bottom - r.top, 1024);
    bool sawMaxSize = false;
    for (const Rec& x : Log())
        if (x.w == w && x.msg == WM_SIZE && x.wp == SIZE_MAXIMIZED && x.lp == MAKELPARAM(1280, 1024)) sawMaxSize = true;
    EXPECT_TRUE(sawMaxSize);

    SendMessage(w, WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT_FALSE(IsZoomed(w));
    GetWindowRect(w, &r);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 20);
    EXPECT_EQ(r.right, 310);
    EXPECT_EQ(r.bottom, 220);

    Log().clear();
    SendMessage(w, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    EXPECT_TRUE(IsIconic(w));
    bool sawMinSize = false;
    for (const Rec& x : Log())
        if (x.w == w && x.msg == WM_SIZE && x.wp == SIZE_MINIMIZED) sawMinSize = true;
    EXPECT_TRUE(sawMinSize);
    SendMessage(w, WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT_FALSE(IsIconic(w));

    // A window that refuses WM_CLOSE stays; the default destroys.
    Handlers()[w] = [](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_CLOSE) return 0;
        return std::nullopt;
    };
    SendMessage(w, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_TRUE(IsWindow(w));
    Handlers().erase(w);
    Log().clear();
    SendMessage(w, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_FALSE(IsWindow(w));
    EXPECT_EQ(Msgs(w, {WM_CLOSE, WM_DESTROY, WM_NCDESTROY}), (std::vector<UINT>{WM_CLOSE, WM_DESTROY, WM_NCDESTROY}));
}

TEST_F(Send, DefaultPaintValidates) {
    HWND w = Top("t", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    InvalidateRect(w, nullptr, 1);
    RECT u;
    EXPECT_TRUE(GetUpdateRect(w, &u, 0));
    SendMessage(w, WM_PAINT, 0, 0);
    EXPECT_FALSE(GetUpdateRect(w, &u, 0));
}

HWND g_painted = nullptr;
HDC g_erasedDc = nullptr;
void FakeDefPaint(HWND w) {
    g_painted = w;
    ValidateRect(w, nullptr);
}
LRESULT FakeErase(HWND, HDC dc) {
    g_erasedDc = dc;
    return 1;
}
LRESULT FakeExt(HWND, UINT msg, WPARAM, LPARAM, bool* handled) {
    if (msg != WM_CTLCOLORSTATIC) return 0;
    *handled = true;
    return 77;
}

TEST_F(Send, DefWindowProcHooksOfThePaintingCode) {
    HWND w = Top("t", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    g_defPaint = &FakeDefPaint;
    g_defEraseBackground = &FakeErase;
    g_defWindowProcExt = &FakeExt;
    InvalidateRect(w, nullptr, 1);
    PumpMessages();
    EXPECT_EQ(g_painted, w);
    EXPECT_EQ(SendMessage(w, WM_ERASEBKGND, WPARAM(0x1234), 0), 1);
    EXPECT_EQ(g_erasedDc, reinterpret_cast<HDC>(0x1234));
    EXPECT_EQ(SendMessage(w, WM_CTLCOLORSTATIC, 0, 0), 77);
    EXPECT_EQ(SendMessage(w, WM_CTLCOLOREDIT, 0, 0), 0);
    g_defPaint = nullptr;
    g_defEraseBackground = nullptr;
    g_defWindowProcExt = nullptr;
    EXPECT_EQ(SendMessage(w, WM_ERASEBKGND, 0, 0), 0);
}

}  // namespace
}  // namespace wintest
