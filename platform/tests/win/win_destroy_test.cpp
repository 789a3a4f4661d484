// Creation and destruction: message order, failed creation, owned windows, dead and garbage
// handles, focus and activation moving on.
#include "win_fixture.h"

namespace wintest {
namespace {

// Checks what windows go through when creation fails and when they are destroyed. The fixture's
// windows run RecProc, which logs a message before a handler can answer it, so most tests act and
// then compare the log with the expected order, or ask whether the handles are still alive. A
// handler is tied to one window by its handle, or to all windows through AnyHandler when creation
// itself is under test and the handle is not known yet. Tests that compare destruction order clear
// the log after building their windows, which keeps creation messages out.
class Destroy : public WinTest {};

// WM_DESTROY goes top down and finishes one branch before the next, so g under c1 comes before c2.
// WM_NCDESTROY goes bottom up, so g comes before c1 and p is last.
TEST_F(Destroy, ParentFirstForWmDestroyChildrenFirstForWmNcDestroy) {
    HWND p = Top("p");
    HWND c1 = Child(p, 1), c2 = Child(p, 2);
    HWND g = Child(c1, 3);
    Log().clear();
    EXPECT_TRUE(DestroyWindow(p));
    using P = std::pair<HWND, UINT>;
    EXPECT_EQ(Pairs({WM_DESTROY}),
              (std::vector<P>{{p, WM_DESTROY}, {c1, WM_DESTROY}, {g, WM_DESTROY}, {c2, WM_DESTROY}}));
    EXPECT_EQ(Pairs({WM_NCDESTROY}),
              (std::vector<P>{{g, WM_NCDESTROY}, {c1, WM_NCDESTROY}, {c2, WM_NCDESTROY}, {p, WM_NCDESTROY}}));
    // Every WM_DESTROY before any WM_NCDESTROY.
    auto all = Msgs(nullptr, {WM_DESTROY, WM_NCDESTROY});
    EXPECT_EQ(all, (std::vector<UINT>{WM_DESTROY, WM_DESTROY, WM_DESTROY, WM_DESTROY, WM_NCDESTROY, WM_NCDESTROY,
                                      WM_NCDESTROY, WM_NCDESTROY}));
    for (HWND w : {p, c1, c2, g}) EXPECT_FALSE(IsWindow(w));
}

TEST_F(Destroy, ChildrenStillThereDuringParentsWmDestroy) {
    HWND p = Top("p");
    HWND c = Child(p, 1);
    bool childAlive = false;
    Handlers()[p] = [&](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        // The parent link is checked along with the handle, because a parent cleaning up in
        // WM_DESTROY may still need to reach its children through the tree. The handler returns
        // nullopt, so default processing goes on.
        if (m == WM_DESTROY) childAlive = IsWindow(c) && GetParent(c) == p;
        return std::nullopt;
    };
    DestroyWindow(p);
    EXPECT_TRUE(childAlive);
}

TEST_F(Destroy, ChildDestroyedByTheParentsHandler) {
    HWND p = Top("p");
    HWND c1 = Child(p, 1), c2 = Child(p, 2);
    Handlers()[p] = [&](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        // Destroying c1 here changes the list of children while p's own destruction is under way.
        // The counts of one show that c1 is not destroyed a second time and that c2 is not
        // skipped.
        if (m == WM_DESTROY) DestroyWindow(c1);
        return std::nullopt;
    };
    DestroyWindow(p);
    EXPECT_EQ(Count(c1, WM_NCDESTROY), 1);
    EXPECT_EQ(Count(c2, WM_NCDESTROY), 1);
    EXPECT_EQ(Count(c1, WM_DESTROY), 1);
}

TEST_F(Destroy, OwnedWindowsGoFirst) {
    HWND owner = Top("owner");
    // Without WS_CHILD the parent argument of CreateWindowEx names an owner, and GetParent reports
    // that owner for a popup.
    HWND owned = Top("owned", WS_POPUP, owner);
    HWND other = Top("other");
    EXPECT_EQ(GetParent(owned), owner);
    EXPECT_EQ(GetWindow(owned, GW_OWNER), owner);
    Log().clear();
    DestroyWindow(owner);
    EXPECT_FALSE(IsWindow(owned));
    EXPECT_TRUE(IsWindow(other));
    using P = std::pair<HWND, UINT>;
    // An owned window gets both of its messages before the owner gets its first. This differs from
    // children, whose WM_NCDESTROY comes after the parent's WM_DESTROY.
    EXPECT_EQ(Pairs({WM_DESTROY, WM_NCDESTROY}),
              (std::vector<P>{{owned, WM_DESTROY}, {owned, WM_NCDESTROY}, {owner, WM_DESTROY}, {owner, WM_NCDESTROY}}));
}

TEST_F(Destroy, OwnerOfAChildsPopupIsTheTopLevelWindow) {
    HWND top = Top("top");
    HWND c = Child(top, 1);
    // A child window cannot own anything, so ownership climbs from c to its top-level window, and
    // destroying that takes the popup along.
    HWND pop = Top("pop", WS_POPUP, c);
    EXPECT_EQ(GetParent(pop), top);
    DestroyWindow(top);
    EXPECT_FALSE(IsWindow(pop));
}

TEST_F(Destroy, DeadAndGarbageHandles) {
    HWND w = Top();
    EXPECT_TRUE(IsWindow(w));
    DestroyWindow(w);
    EXPECT_FALSE(IsWindow(w));
    EXPECT_FALSE(DestroyWindow(w));
    EXPECT_FALSE(IsWindow(nullptr));
    EXPECT_FALSE(IsWindow(reinterpret_cast<HWND>(std::uintptr_t(0xDEADBEEF))));
    EXPECT_FALSE(IsWindow(reinterpret_cast<HWND>(std::uintptr_t(1))));
    // Readable memory that is no window: being able to read behind the pointer must not be enough
    // for IsWindow.
    long long junk[16] = {};
    EXPECT_FALSE(IsWindow(reinterpret_cast<HWND>(junk)));
    // From here on the dead handle goes to ordinary calls, and each answers with its own failure
    // value (FALSE, 0 or null).
    EXPECT_FALSE(IsWindowVisible(w));
    RECT r;
    EXPECT_FALSE(GetWindowRect(w, &r));
    EXPECT_EQ(GetWindowLongPtr(w, GWL_STYLE), 0);
    EXPECT_FALSE(ShowWindow(w, SW_SHOW));
    EXPECT_EQ(GetDlgItem(w, 1), nullptr);
}

TEST_F(Destroy, WmCreateMinusOneAborts) {
    // AnyHandler is needed because the handle is unknown until CreateWindowEx returns, too late to
    // hook WM_CREATE by window.
    AnyHandler() = [](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_CREATE) return -1;
        return std::nullopt;
    };
    HWND w = Top();
    EXPECT_EQ(w, nullptr);
    // WM_NCCREATE had succeeded, so the window is taken down with both destroy messages. When
    // WM_NCCREATE itself refuses, as in the next test, WM_DESTROY is left out.
    EXPECT_EQ(Msgs(nullptr, {WM_NCCREATE, WM_CREATE, WM_DESTROY, WM_NCDESTROY}),
              (std::vector<UINT>{WM_NCCREATE, WM_CREATE, WM_DESTROY, WM_NCDESTROY}));
    EXPECT_EQ(FindWindow("RecClass", nullptr), nullptr);
}

TEST_F(Destroy, WmNcCreateFailureAborts) {
    AnyHandler() = [](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_NCCREATE) return 0;
        return std::nullopt;
    };
    EXPECT_EQ(Top(), nullptr);
    EXPECT_EQ(Msgs(), (std::vector<UINT>{WM_NCCREATE, WM_NCDESTROY}));
    EXPECT_TRUE(AllWindows().empty());
}

TEST_F(Destroy, DestroyedDuringWmCreate) {
    AnyHandler() = [](HWND w, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_CREATE) {
            // The handler then reports success with 0, yet creation must still return null,
            // because the window no longer exists when WM_CREATE comes back.
            DestroyWindow(w);
            return 0;
        }
        return std::nullopt;
    };
    EXPECT_EQ(Top(), nullptr);
    EXPECT_TRUE(AllWindows().empty());
}

TEST_F(Destroy, ChildrenMadeInWmCreateAndCreateParams) {
    int param = 0;
    void* seenParam = nullptr;
    HWND made = nullptr;
    bool making = false;
    AnyHandler() = [&](HWND w, UINT m, WPARAM, LPARAM lp) -> std::optional<LRESULT> {
        // The kid's own WM_CREATE passes through this same handler. Setting the flag before
        // creating the kid stops it from making children without end.
        if (m == WM_CREATE && !making) {
            making = true;
            auto* cs = reinterpret_cast<CREATESTRUCT*>(lp);
            seenParam = cs->lpCreateParams;
            EXPECT_STREQ(cs->lpszName, "with params");
            EXPECT_EQ(cs->cx, 300);
            // With WS_CHILD the menu argument carries the child's id, here 5, which GetDlgItem
            // looks up afterwards.
            made = CreateWindowEx(0, "RecClass", "kid", WS_CHILD, 0, 0, 1, 1, w, reinterpret_cast<HMENU>(5), nullptr,
                                  nullptr);
        }
        return std::nullopt;
    };
    HWND w =
        CreateWindowEx(0, "RecClass", "with params", WS_OVERLAPPED, 0, 0, 300, 100, nullptr, nullptr, nullptr, &param);
    ASSERT_TRUE(w);
    EXPECT_EQ(seenParam, &param);
    EXPECT_EQ(GetDlgItem(w, 5), made);
}

TEST_F(Destroy, DestroyTwiceFromWmDestroyIsRefused) {
    HWND w = Top();
    // 7 is neither TRUE nor FALSE, so finding 0 later also proves that the inner call was made.
    BOOL inner = 7;
    Handlers()[w] = [&](HWND self, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_DESTROY) inner = DestroyWindow(self);
        return std::nullopt;
    };
    EXPECT_TRUE(DestroyWindow(w));
    EXPECT_EQ(inner, 0);
    EXPECT_EQ(Count(w, WM_NCDESTROY), 1);
}

TEST_F(Destroy, FocusAndActivationMoveOn) {
    HWND a = Top("a", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    HWND b = Top("b", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    EXPECT_EQ(GetActiveWindow(), b);
    HWND c = Child(b, 1);
    SetFocus(c);
    EXPECT_EQ(GetFocus(), c);
    DestroyWindow(c);
    EXPECT_EQ(GetFocus(), b);  // back to the parent
    DestroyWindow(b);
    // With b gone, activation and focus both pass to the remaining window; once a is gone too,
    // both are null.
    EXPECT_EQ(GetActiveWindow(), a);
    EXPECT_EQ(GetFocus(), a);
    DestroyWindow(a);
    EXPECT_EQ(GetActiveWindow(), nullptr);
    EXPECT_EQ(GetFocus(), nullptr);
}

TEST_F(Destroy, TheMenuOfATopLevelWindowGoesWithIt) {
    HMENU bar = CreateMenu();
    HMENU sub = CreatePopupMenu();
    AppendMenu(sub, MF_STRING, 1022, "Item");
    AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), "&File");
    HWND w = CreateWindowEx(0, "RecClass", "m", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, nullptr, bar, nullptr, nullptr);
    EXPECT_EQ(GetMenu(w), bar);
    // The window holds just the bar; sub goes because destroying a menu destroys its submenus.
    DestroyWindow(w);
    EXPECT_FALSE(IsMenu(bar));
    EXPECT_FALSE(IsMenu(sub));
}

TEST_F(Destroy, ResetForTestsClearsEverything) {
    HWND w = Top();
    Child(w, 1);
    // One of each kind of shared state is left behind (windows, timer, posted message, pending
    // quit, a menu no window holds), so that the reset has something to clear.
    SetTimer(w, 1, 10, nullptr);
    PostMessage(w, WM_USER, 0, 0);
    PostQuitMessage(1);
    HMENU m = CreateMenu();
    ResetWindowsForTests();
    EXPECT_FALSE(IsWindow(w));
    EXPECT_TRUE(AllWindows().empty());
    EXPECT_FALSE(IsMenu(m));
    MSG msg;
    EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    WNDCLASS wc;
    // Class registrations go as well, which is why the fixture's SetUp registers RecClass after
    // its reset.
    EXPECT_FALSE(GetClassInfo(nullptr, "RecClass", &wc));
}

}  // namespace
}  // namespace wintest
