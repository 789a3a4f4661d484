// Classes, extra bytes and window words, the tree, search and enumeration, geometry,
// showing, focus, activation, capture, enabling, metrics and keys.
#include "win_fixture.h"

namespace wintest {
namespace {

class Window : public WinTest {};

TEST_F(Window, ClassNamesCompareWithoutCase) {
    WNDCLASS wc;
    wc.lpfnWndProc = &RecProc;
    wc.lpszClassName = "BrevinorMainFrame";
    wc.cbWndExtra = 8;
    EXPECT_TRUE(RegisterClass(wc));
    wc.lpszClassName = "BREVINORMAINFRAME";
    EXPECT_FALSE(RegisterClass(wc));  // the same class
    WNDCLASS got;
    ASSERT_TRUE(GetClassInfo(nullptr, "brevinormainframe", &got));
    EXPECT_STREQ(got.lpszClassName, "BrevinorMainFrame");
    EXPECT_EQ(got.cbWndExtra, 8);
    HWND w = CreateWindowEx(0, "brevinorMAINframe", "x", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                            nullptr);
    ASSERT_TRUE(w);
    char name[64];
    EXPECT_EQ(GetClassName(w, name, sizeof name), 17);
    EXPECT_STREQ(name, "BrevinorMainFrame");
    EXPECT_FALSE(UnregisterClass("BrevinorMainFrame"));  // a window of it exists
    DestroyWindow(w);
    EXPECT_TRUE(UnregisterClass("brevinormainframe"));
    EXPECT_FALSE(GetClassInfo(nullptr, "BrevinorMainFrame", &got));
    EXPECT_EQ(CreateWindowEx(0, "NoSuchClass", "x", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
}

TEST_F(Window, ExtraValuesAreBytesByOffset) {
    HWND w = Top();  // 32 extra bytes
    EXPECT_EQ(GetWindowLongPtr(w, 0), 0);
    EXPECT_EQ(SetWindowLongPtr(w, 0, 0x1122334455667788LL), 0);
    EXPECT_EQ(GetWindowLongPtr(w, 0), 0x1122334455667788LL);
    EXPECT_EQ(GetWindowLong(w, 0), LONG(0x55667788));
    EXPECT_EQ(GetWindowLong(w, 4), LONG(0x11223344));
    EXPECT_EQ(GetWindowLongPtr(w, 2), 0x0000112233445566LL);  // little-endian, unaligned
    EXPECT_EQ(SetWindowLong(w, 4, LONG(0xAABBCCDD)), LONG(0x11223344));
    EXPECT_EQ(GetWindowLongPtr(w, 0), std::intptr_t(0xAABBCCDD55667788ULL));
    EXPECT_EQ(GetWindowLong(w, 4), LONG(0xAABBCCDD));  // negative as a LONG
    // The last full fields, then past the end.
    SetWindowLongPtr(w, 24, 99);
    EXPECT_EQ(GetWindowLongPtr(w, 24), 99);
    SetWindowLong(w, 28, 7);
    EXPECT_EQ(GetWindowLong(w, 28), 7);
    EXPECT_EQ(GetWindowLongPtr(w, 25), 0);  // would read past 32
    EXPECT_EQ(SetWindowLongPtr(w, 30, 5), 0);
    EXPECT_EQ(GetWindowLong(w, 29), 0);
    EXPECT_EQ(GetWindowLong(w, 32), 0);
}

TEST_F(Window, WindowWordsAtNegativeIndices) {
    HWND w = Top("t", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    HWND c = Child(w, 42);
    EXPECT_EQ(GetWindowLongPtr(c, GWLP_ID), 42);
    EXPECT_EQ(GetDlgCtrlID(c), 42);
    SetWindowLongPtr(c, GWLP_ID, 43);
    EXPECT_EQ(GetDlgItem(w, 43), c);
    EXPECT_EQ(GetWindowLongPtr(c, GWLP_HWNDPARENT), reinterpret_cast<std::intptr_t>(w));
    EXPECT_EQ(GetWindowLongPtr(w, GWLP_USERDATA), 0);
    SetWindowLongPtr(w, GWLP_USERDATA, 1234);
    EXPECT_EQ(GetWindowLongPtr(w, GWLP_USERDATA), 1234);
    EXPECT_EQ(GetWindowLongPtr(w, GWLP_WNDPROC), reinterpret_cast<std::intptr_t>(&RecProc));
    const DWORD style = DWORD(GetWindowLong(w, GWL_STYLE));
    EXPECT_TRUE(style & WS_VISIBLE);
    EXPECT_TRUE(style & WS_CAPTION);
    EXPECT_FALSE(DWORD(GetWindowLong(c, GWL_STYLE)) & WS_DISABLED);
    EnableWindow(c, 0);
    EXPECT_TRUE(DWORD(GetWindowLong(c, GWL_STYLE)) & WS_DISABLED);
    SetWindowLong(w, GWL_EXSTYLE, LONG(WS_EX_TOOLWINDOW));
    EXPECT_EQ(DWORD(GetWindowLong(w, GWL_EXSTYLE)), DWORD(WS_EX_TOOLWINDOW));
    // The owner of a top-level window through GWLP_HWNDPARENT.
    HWND o = Top("o");
    SetWindowLongPtr(w, GWLP_HWNDPARENT, reinterpret_cast<std::intptr_t>(o));
    EXPECT_EQ(GetParent(w), o);
}

TEST_F(Window, ClassExtraValues) {
    WNDCLASS wc;
    wc.lpfnWndProc = &RecProc;
    wc.lpszClassName = "WithClassBytes";
    wc.cbClsExtra = 16;
    wc.style = CS_DBLCLKS;
    ASSERT_TRUE(RegisterClass(wc));
    HWND w = CreateWindowEx(0, "WithClassBytes", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(GetClassLongPtr(w, GCL_STYLE), std::uintptr_t(CS_DBLCLKS));
    EXPECT_EQ(GetClassLongPtr(w, GCL_CBCLSEXTRA), 16u);
    SetClassLongPtr(w, 8, 0xABCDEF);
    EXPECT_EQ(GetClassLongPtr(w, 8), 0xABCDEFu);
    EXPECT_EQ(GetClassLongPtr(w, 9), 0u);
}

TEST_F(Window, CreationMessagesAndChildIds) {
    HWND w = CreateWindowEx(0, "RecClass", "t", WS_OVERLAPPEDWINDOW, 1, 2, 30, 40, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(Msgs(w), (std::vector<UINT>{WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE}));
    EXPECT_EQ(Log()[2].lp, MAKELPARAM(30, 40));
    EXPECT_EQ(Log()[3].lp, MAKELPARAM(1, 2));
    EXPECT_FALSE(IsWindowVisible(w));
    Log().clear();
    HWND c = Child(w, 1001);
    EXPECT_EQ(Msgs(c), (std::vector<UINT>{WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE, WM_SHOWWINDOW, WM_WINDOWPOSCHANGING,
                                          WM_WINDOWPOSCHANGED}));
    EXPECT_EQ(GetDlgItem(w, 1001), c);
    EXPECT_EQ(GetParent(c), w);
    EXPECT_TRUE(IsChild(w, c));
    EXPECT_FALSE(IsChild(c, w));
    // A child window needs a parent.
    EXPECT_EQ(CreateWindowEx(0, "RecClass", "", WS_CHILD, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
}

TEST_F(Window, VisibleTopLevelIsShownAndActivated) {
    HWND w = Top("t", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    EXPECT_TRUE(IsWindowVisible(w));
    EXPECT_EQ(GetActiveWindow(), w);
    EXPECT_EQ(GetFocus(), w);
    auto m = Msgs(w, {WM_SHOWWINDOW, WM_ACTIVATE, WM_SETFOCUS, WM_WINDOWPOSCHANGED});
    EXPECT_EQ(m, (std::vector<UINT>{WM_SHOWWINDOW, WM_ACTIVATE, WM_SETFOCUS, WM_WINDOWPOSCHANGED}));
}

TEST_F(Window, DefaultPositionAndSize) {
    HWND w = CreateWindowEx(0, "RecClass", "", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, 0, CW_USEDEFAULT, 0, nullptr,
                            nullptr, nullptr, nullptr);
    RECT r;
    GetWindowRect(w, &r);
    EXPECT_EQ(r.right - r.left, 960);
    EXPECT_EQ(r.bottom - r.top, 768);
    HWND p = CreateWindowEx(0, "RecClass", "", WS_POPUP, CW_USEDEFAULT, 0, CW_USEDEFAULT, 0, nullptr, nullptr, nullptr,
                            nullptr);
    GetWindowRect(p, &r);
    EXPECT_EQ(r.right - r.left, 0);
}

TEST_F(Window, FindWindowByClassAndTitle) {
    WNDCLASS wc;
    wc.lpfnWndProc = &RecProc;
    wc.lpszClassName = "BrevinorMainFrame";
    RegisterClass(wc);
    HWND a = Top("first");
    HWND main = CreateWindowEx(0, "BrevinorMainFrame", "Brevinor", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, nullptr, nullptr,
                               nullptr, nullptr);
    EXPECT_EQ(FindWindow("BrevinorMainFrame", nullptr), main);
    EXPECT_EQ(FindWindow("brevinormainframe", nullptr), main);
    EXPECT_EQ(FindWindow(nullptr, "BREVINOR"), main);
    EXPECT_EQ(FindWindow("RecClass", nullptr), a);
    EXPECT_EQ(FindWindow("RecClass", "Brevinor"), nullptr);
    EXPECT_EQ(FindWindow("NoClass", nullptr), nullptr);
    // Children are not top-level windows; FindWindowEx walks them.
    HWND c1 = Child(main, 1, "pane"), c2 = Child(main, 2, "pane"), c3 = Child(main, 3, "other");
    EXPECT_EQ(FindWindow(nullptr, "pane"), nullptr);
    EXPECT_EQ(FindWindowEx(main, nullptr, "RecClass", "pane"), c1);
    EXPECT_EQ(FindWindowEx(main, c1, "RecClass", "pane"), c2);
    EXPECT_EQ(FindWindowEx(main, c2, "RecClass", "pane"), nullptr);
    EXPECT_EQ(FindWindowEx(main, c1, nullptr, nullptr), c2);
    EXPECT_EQ(FindWindowEx(main, nullptr, nullptr, "OTHER"), c3);
    EXPECT_EQ(FindWindowEx(nullptr, nullptr, "BrevinorMainFrame", nullptr), main);
    DestroyWindow(main);
    EXPECT_EQ(FindWindow("BrevinorMainFrame", nullptr), nullptr);
}

std::vector<HWND> g_seen;
BOOL CollectWin(HWND w, LPARAM stopAt) {
    g_seen.push_back(w);
    return int(g_seen.size()) != int(stopAt);
}

TEST_F(Window, EnumerationAndRelations) {
    HWND a = Top("a"), b = Top("b");
    HWND a1 = Child(a, 1), a2 = Child(a, 2);
    HWND a11 = Child(a1, 3);
    g_seen.clear();
    EXPECT_TRUE(EnumWindows(&CollectWin, 0));
    EXPECT_EQ(g_seen, (std::vector<HWND>{a, b}));  // creation order
    g_seen.clear();
    EXPECT_FALSE(EnumWindows(&CollectWin, 1));
    EXPECT_EQ(g_seen.size(), 1u);
    g_seen.clear();
    EnumChildWindows(a, &CollectWin, 0);
    EXPECT_EQ(g_seen, (std::vector<HWND>{a1, a11, a2}));
    g_seen.clear();
    EnumChildWindows(nullptr, &CollectWin, 0);  // as EnumWindows
    EXPECT_EQ(g_seen, (std::vector<HWND>{a, b}));
    g_seen.clear();
    EnumChildWindows(GetDesktopWindow(), &CollectWin, 0);  // everything
    EXPECT_EQ(g_seen.size(), 5u);
    EXPECT_EQ(GetWindow(a, GW_CHILD), a1);
    EXPECT_EQ(GetWindow(a1, GW_HWNDNEXT), a2);
    EXPECT_EQ(GetWindow(a2, GW_HWNDPREV), a1);
    EXPECT_EQ(GetWindow(a2, GW_HWNDNEXT), nullptr);
    EXPECT_EQ(GetWindow(a2, GW_HWNDFIRST), a1);
    EXPECT_EQ(GetWindow(a1, GW_HWNDLAST), a2);
    EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), b);
    EXPECT_EQ(GetAncestorTopLevel(a11), a);
    EXPECT_TRUE(IsChild(a, a11));
    // Activation brings a top-level window to the front.
    SetActiveWindow(b);
    g_seen.clear();
    EnumWindows(&CollectWin, 0);
    EXPECT_EQ(g_seen, (std::vector<HWND>{b, a}));
    auto all = AllWindows();
    ASSERT_EQ(all.size(), 5u);
    EXPECT_EQ(all[0], b);
    EXPECT_EQ(all[1], a);
}

TEST_F(Window, SetParentMovesAWindow) {
    HWND a = Top("a"), b = Top("b");
    HWND c = Child(a, 1);
    EXPECT_EQ(SetParent(c, b), a);
    EXPECT_EQ(GetParent(c), b);
    EXPECT_EQ(GetDlgItem(a, 1), nullptr);
    EXPECT_EQ(GetDlgItem(b, 1), c);
    EXPECT_EQ(SetParent(b, c), nullptr);  // no cycles
    // Destroying the new parent takes it along.
    DestroyWindow(b);
    EXPECT_FALSE(IsWindow(c));
}

TEST_F(Window, GeometryMessagesAndCoordinates) {
    HWND w = Top("t", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    HWND c = Child(w, 1);  // (5, 6) 50 x 40
    Log().clear();
    MoveWindow(w, 100, 200, 300, 200, 1);  // moved, same size
    EXPECT_EQ(Msgs(w), (std::vector<UINT>{WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_MOVE}));
    Log().clear();
    MoveWindow(w, 100, 200, 320, 210, 1);
    EXPECT_EQ(Msgs(w), (std::vector<UINT>{WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_SIZE}));
    EXPECT_EQ(Log().back().wp, WPARAM(SIZE_RESTORED));
    EXPECT_EQ(Log().back().lp, MAKELPARAM(320, 210));
    Log().clear();
    MoveWindow(w, 100, 200, 320, 210, 1);  // nothing changes
    EXPECT_EQ(Msgs(w), (std::vector<UINT>{WM_WINDOWPOSCHANGING}));
    RECT r;
    GetWindowRect(c, &r);
    EXPECT_EQ(r.left, 105);
    EXPECT_EQ(r.top, 206);
    EXPECT_EQ(r.right, 155);
    GetClientRect(c, &r);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.right, 50);
    EXPECT_EQ(r.bottom, 40);
    POINT p{1, 2};
    ClientToScreen(c, &p);
    EXPECT_EQ(p.x, 106);
    EXPECT_EQ(p.y, 208);
    ScreenToClient(w, &p);
    EXPECT_EQ(p.x, 6);
    EXPECT_EQ(p.y, 8);
    POINT q[2] = {{0, 0}, {10, 10}};
    MapWindowPoints(c, w, q, 2);
    EXPECT_EQ(q[0].x, 5);
    EXPECT_EQ(q[1].y, 16);
    MapWindowPoints(w, nullptr, q, 1);
    EXPECT_EQ(q[0].x, 105);
}

TEST_F(Window, WindowPosChangingMayChangeTheRequest) {
    HWND w = Top();
    Handlers()[w] = [](HWND, UINT m, WPARAM, LPARAM lp) -> std::optional<LRESULT> {
        if (m == WM_WINDOWPOSCHANGING) {
            auto* p = reinterpret_cast<WINDOWPOS*>(lp);
            p->cx = std::min(p->cx, 100);
            return 0;
        }
        return std::nullopt;
    };
    MoveWindow(w, 0, 0, 500, 50, 0);
    RECT r;
    GetWindowRect(w, &r);
    EXPECT_EQ(r.right, 100);
    EXPECT_EQ(r.bottom, 50);
}

TEST_F(Window, ZOrderWithSetWindowPos) {
    HWND p = Top();
    HWND a = Child(p, 1), b = Child(p, 2), c = Child(p, 3);
    SetWindowPos(c, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(GetWindow(p, GW_CHILD), c);
    SetWindowPos(c, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(GetWindow(a, GW_HWNDLAST), c);
    SetWindowPos(a, b, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(GetWindow(p, GW_CHILD), b);
    EXPECT_EQ(GetWindow(b, GW_HWNDNEXT), a);
}

TEST_F(Window, ShowAndHide) {
    HWND w = Top();
    HWND c = Child(w, 1);
    EXPECT_FALSE(IsWindowVisible(c));  // its parent is hidden
    EXPECT_TRUE(GetWindowLong(c, GWL_STYLE) & WS_VISIBLE);
    Log().clear();
    EXPECT_FALSE(ShowWindow(w, SW_SHOW));
    EXPECT_TRUE(IsWindowVisible(c));
    EXPECT_EQ(Log().front().msg, UINT(WM_SHOWWINDOW));
    EXPECT_EQ(Log().front().wp, 1u);
    Log().clear();
    EXPECT_TRUE(ShowWindow(w, SW_SHOW));  // already visible: no WM_SHOWWINDOW
    EXPECT_EQ(Count(w, WM_SHOWWINDOW), 0);
    EXPECT_TRUE(ShowWindow(w, SW_HIDE));
    EXPECT_EQ(Count(w, WM_SHOWWINDOW), 1);
    EXPECT_FALSE(IsWindowVisible(w));
    EXPECT_EQ(GetActiveWindow(), nullptr);
    EXPECT_FALSE(ShowWindow(w, SW_HIDE));
}

TEST_F(Window, FocusMessages) {
    HWND w = Top("t", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    HWND a = Child(w, 1), b = Child(w, 2);
    EXPECT_EQ(SetFocus(a), w);
    Log().clear();
    EXPECT_EQ(SetFocus(b), a);
    ASSERT_EQ(Log().size(), 2u);
    EXPECT_EQ(Log()[0].w, a);
    EXPECT_EQ(Log()[0].msg, UINT(WM_KILLFOCUS));
    EXPECT_EQ(Log()[0].wp, WPARAM(b));
    EXPECT_EQ(Log()[1].w, b);
    EXPECT_EQ(Log()[1].msg, UINT(WM_SETFOCUS));
    EXPECT_EQ(Log()[1].wp, WPARAM(a));
    Log().clear();
    SetFocus(b);  // no change, no messages
    EXPECT_TRUE(Log().empty());
    // Disabling the focus window takes the focus away.
    EnableWindow(b, 0);
    EXPECT_EQ(GetFocus(), nullptr);
    EXPECT_EQ(Msgs(b), (std::vector<UINT>{WM_CANCELMODE, WM_KILLFOCUS, WM_ENABLE}));
    EXPECT_FALSE(IsWindowEnabled(b));
    EXPECT_TRUE(EnableWindow(b, 1));  // was disabled
    EXPECT_FALSE(EnableWindow(b, 1));
}

TEST_F(Window, ActivationMessages) {
    HWND a = Top("a", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    HWND b = Top("b", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    Log().clear();
    EXPECT_EQ(SetActiveWindow(a), b);
    using P = std::pair<HWND, UINT>;
    EXPECT_EQ(Pairs({WM_NCACTIVATE, WM_ACTIVATE, WM_SETFOCUS, WM_KILLFOCUS}), (std::vector<P>{{b, WM_NCACTIVATE},
                                                                                              {b, WM_ACTIVATE},
                                                                                              {a, WM_NCACTIVATE},
                                                                                              {a, WM_ACTIVATE},
                                                                                              {b, WM_KILLFOCUS},
                                                                                              {a, WM_SETFOCUS}}));
    for (const Rec& r : Log())
        if (r.msg == WM_ACTIVATE) { EXPECT_EQ(LOWORD(r.wp), r.w == a ? WA_ACTIVE : WA_INACTIVE); }
    // Focus into a child of the other window activates that window.
    HWND c = Child(b, 1);
    SetFocus(c);
    EXPECT_EQ(GetActiveWindow(), b);
    EXPECT_EQ(GetFocus(), c);
    EXPECT_EQ(GetForegroundWindow(), b);
}

TEST_F(Window, Capture) {
    HWND w = Top();
    EXPECT_EQ(SetCapture(w), nullptr);
    EXPECT_EQ(GetCapture(), w);
    EXPECT_TRUE(ReleaseCapture());
    EXPECT_EQ(GetCapture(), nullptr);
    SetCapture(w);
    DestroyWindow(w);
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(Window, MaximizeAChildFillsItsParent) {
    HWND p = Top("p", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    HWND c = Child(p, 1);
    ShowWindow(c, SW_SHOWMAXIMIZED);
    RECT r;
    GetClientRect(c, &r);
    EXPECT_EQ(r.right, 300);
    EXPECT_EQ(r.bottom, 200);
    ShowWindow(c, SW_RESTORE);
    GetWindowRect(c, &r);
    EXPECT_EQ(r.right - r.left, 50);
    // Created maximized.
    HWND m = Top("m", WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_MAXIMIZE);
    EXPECT_TRUE(IsZoomed(m));
    GetWindowRect(m, &r);
    EXPECT_EQ(r.right, 1280);
}

TEST_F(Window, MetricsKeysDesktop) {
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1280);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 1024);
    HWND d = GetDesktopWindow();
    EXPECT_TRUE(IsWindow(d));
    RECT r;
    GetWindowRect(d, &r);
    EXPECT_EQ(r.right, 1280);
    EXPECT_EQ(GetDesktopWindow(), d);
    EXPECT_FALSE(DestroyWindow(d));
    // A window created with the desktop as parent is top-level.
    HWND w = CreateWindowEx(0, "RecClass", "", WS_POPUP, 0, 0, 1, 1, d, nullptr, nullptr, nullptr);
    EXPECT_EQ(GetParent(w), nullptr);

    EXPECT_EQ(GetKeyState(VK_SHIFT), 0);
    SetKeyDown(VK_SHIFT, true);
    EXPECT_LT(GetKeyState(VK_SHIFT), 0);
    EXPECT_NE(GetAsyncKeyState(VK_SHIFT) & 0x8000, 0);
    SetKeyDown(VK_SHIFT, false);
    EXPECT_GE(GetKeyState(VK_SHIFT), 0);
    EXPECT_EQ(GetKeyState(VK_SHIFT) & 1, 1);  // toggled by the press
    SetKeyDown(VK_LCONTROL, true);
    EXPECT_LT(GetKeyState(VK_CONTROL), 0);
    SetKeyDown(VK_LCONTROL, false);
    EXPECT_GE(GetKeyState(VK_CONTROL), 0);
}

// GetKeyState answers as of the message being handled: the keys of a chord that the user has
// already let go are still down for the messages before their own release.
TEST_F(Window, KeyStateFollowsTheMessagesTaken) {
    HWND w = CreateWindowEx(0, "RecClass", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    auto input = [&](UINT msg, int vk) {
        MSG m;
        m.hwnd = w;
        m.message = msg;
        m.wParam = WPARAM(vk);
        m.lPrivate = kUserKeyInput;
        SetAsyncKeyDown(vk, msg == WM_KEYDOWN);
        PostInputMessage(m);
    };
    input(WM_KEYDOWN, VK_SHIFT);
    input(WM_KEYDOWN, 'I');
    input(WM_KEYUP, 'I');
    input(WM_KEYUP, VK_SHIFT);
    EXPECT_EQ(GetAsyncKeyState(VK_SHIFT) & 0x8000, 0);
    EXPECT_GE(GetKeyState(VK_SHIFT), 0);
    std::vector<bool> shifted;
    MSG m;
    while (PeekMessage(&m, w, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) shifted.push_back(GetKeyState(VK_SHIFT) < 0);
    EXPECT_EQ(shifted, (std::vector<bool>{true, true, true, false}));
    DestroyWindow(w);
}

TEST_F(Window, ProgramInstance) {
    HINSTANCE h = GetModuleHandle(nullptr);
    EXPECT_NE(h, nullptr);
    EXPECT_EQ(GetModuleHandle(nullptr), h);
}

}  // namespace
}  // namespace wintest
