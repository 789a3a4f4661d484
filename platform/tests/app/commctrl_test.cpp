// Common controls: the trackbar's range, position and reports to its parent, the up-down
// control's steps and its buddy, and the tool tips' tools, relayed mouse moves and texts asked
// for by notification.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plat/app/commctrl.h"
#include "plat/gdi.h"
#include "plat/window.h"

using namespace plat;

namespace {

// Sends messages to a trackbar, a tool tip and an up-down control, and checks both their state and
// what they tell their parent window. The fixture makes that parent with ParentProc as its
// procedure, which logs scroll messages and notifications in g_seen. Two other globals steer its
// replies: g_answer supplies tip text and g_refuse turns down up-down steps. SendMessage returns
// only after the message is handled, so the log can be read right after each call, and a test
// clears it before a step whose reports it counts from zero.
struct Seen {
    UINT msg;
    WPARAM wp;
    LPARAM lp;
};
std::vector<Seen> g_seen;
std::string g_answer;
bool g_refuse = false;

// For UDN_DELTAPOS the log holds the position in wp and the requested step in lp, not the raw
// message parameters. That case has to be tested first, because every other WM_NOTIFY is treated
// as a request for tip text and has its szText written.
LRESULT ParentProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_HSCROLL || m == WM_VSCROLL) g_seen.push_back({m, wp, lp});
    if (m == WM_NOTIFY && reinterpret_cast<NMHDR*>(lp)->code == UDN_DELTAPOS) {
        const auto* nm = reinterpret_cast<NMUPDOWN*>(lp);
        g_seen.push_back({m, WPARAM(nm->iPos), LPARAM(nm->iDelta)});
        // A nonzero result tells the up-down control to drop the step.
        return g_refuse ? 1 : 0;
    }
    if (m == WM_NOTIFY) {
        auto* info = reinterpret_cast<NMTTDISPINFO*>(lp);
        g_seen.push_back({m, wp, LPARAM(info->hdr.code)});
        std::snprintf(info->szText, sizeof info->szText, "%s %d", g_answer.c_str(), int(info->hdr.idFrom));
        return 0;
    }
    return DefWindowProc(w, m, wp, lp);
}

class CommCtrl : public ::testing::Test {
protected:
    void SetUp() override {
        InitCommonControls();
        WNDCLASS wc;
        wc.lpfnWndProc = ParentProc;
        wc.lpszClassName = "CommCtrlParent";
        RegisterClass(wc);
        parent = CreateWindowEx(0, "CommCtrlParent", "", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr, nullptr, nullptr,
                                nullptr);
        // The globals outlive a single test, so the log and the refusal start afresh here.
        g_seen.clear();
        g_refuse = false;
    }
    void TearDown() override { ResetWindowsForTests(); }
    HWND parent = nullptr;
};

TEST_F(CommCtrl, TrackbarReportsWhatTheUserDoes) {
    HWND tb = CreateWindowEx(0, kTrackbarClass, "", WS_CHILD | WS_VISIBLE, 5, 15, 216, 30, parent,
                             reinterpret_cast<HMENU>(51), nullptr, nullptr);
    ASSERT_TRUE(tb);
    // The low word is the minimum and the high word the maximum, giving a range of 1 to 11.
    SendMessage(tb, TBM_SETRANGE, 1, MAKELONG(1, 11));
    EXPECT_EQ(SendMessage(tb, TBM_GETRANGEMIN, 0, 0), 1);
    EXPECT_EQ(SendMessage(tb, TBM_GETRANGEMAX, 0, 0), 11);
    SendMessage(tb, TBM_SETPOS, 1, 40);
    EXPECT_EQ(SendMessage(tb, TBM_GETPOS, 0, 0), 11);  // kept in range
    EXPECT_TRUE(g_seen.empty());                       // the program's own moves are not reported

    // One key press gives two reports: the line step with the new position in its high word, then
    // the end of tracking.
    SendMessage(tb, WM_KEYDOWN, VK_LEFT, 0);
    EXPECT_EQ(SendMessage(tb, TBM_GETPOS, 0, 0), 10);
    ASSERT_EQ(g_seen.size(), 2u);
    EXPECT_EQ(LOWORD(g_seen[0].wp), TB_LINEUP);
    EXPECT_EQ(HIWORD(g_seen[0].wp), 10);
    EXPECT_EQ(g_seen[0].lp, LPARAM(tb));
    EXPECT_EQ(LOWORD(g_seen[1].wp), TB_ENDTRACK);
    SendMessage(tb, WM_KEYDOWN, VK_HOME, 0);
    EXPECT_EQ(SendMessage(tb, TBM_GETPOS, 0, 0), 1);

    // A click at the middle of the groove (8 to 208) puts the thumb at the middle of the range.
    g_seen.clear();
    // The click lies (108 - 8) / 200 = half way along the groove, so the position is 1 + 10 / 2 =
    // 6.
    SendMessage(tb, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(108, 15));
    SendMessage(tb, WM_LBUTTONUP, 0, MAKELPARAM(108, 15));
    EXPECT_EQ(SendMessage(tb, TBM_GETPOS, 0, 0), 6);
    ASSERT_EQ(g_seen.size(), 3u);
    EXPECT_EQ(LOWORD(g_seen[0].wp), TB_THUMBTRACK);
    EXPECT_EQ(LOWORD(g_seen[1].wp), TB_THUMBPOSITION);
}

TEST_F(CommCtrl, ToolTipsPickTheToolUnderTheMouse) {
    HWND tip = CreateWindowEx(0, kToolTipClass, "", WS_POPUP | DWORD(TTS_ALWAYSTIP), 0, 0, 0, 0, parent, nullptr,
                              nullptr, nullptr);
    HWND button = CreateWindowEx(0, "CommCtrlParent", "", WS_CHILD, 0, 0, 20, 20, parent, nullptr, nullptr, nullptr);
    TOOLINFO ti;
    // With this flag uId is a window handle and that whole window is the tool, so no rectangle is
    // set.
    ti.uFlags = TTF_IDISHWND;
    ti.hwnd = parent;
    ti.uId = UINT_PTR(button);
    char fixed[] = "Scroll legends downward";
    ti.lpszText = fixed;
    SendMessage(tip, TTM_ADDTOOL, 0, LPARAM(&ti));
    TOOLINFO row;
    row.hwnd = parent;
    row.uId = 3;
    row.rect = RECT{0, 100, 400, 150};
    row.lpszText = LPSTR_TEXTCALLBACK;
    SendMessage(tip, TTM_ADDTOOL, 0, LPARAM(&row));
    EXPECT_EQ(SendMessage(tip, TTM_GETTOOLCOUNT, 0, 0), 2);

    // Relays a mouse move in client coordinates of w and returns the text the tip then shows.
    auto move = [&](HWND w, int x, int y) {
        MSG m;
        m.hwnd = w;
        m.message = WM_MOUSEMOVE;
        m.lParam = MAKELPARAM(x, y);
        SendMessage(tip, TTM_RELAYEVENT, 0, LPARAM(&m));
        return GetWindowTextString(tip);
    };
    EXPECT_EQ(move(button, 5, 5), "Scroll legends downward");
    g_answer = "trace";
    EXPECT_EQ(move(parent, 50, 120), "trace 3");
    // Only the row asked the parent; the button's tool carries its own text.
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(int(g_seen[0].lp), TTN_GETDISPINFO);
    EXPECT_EQ(move(parent, 60, 130), "trace 3");  // the same tool asks once
    EXPECT_EQ(g_seen.size(), 1u);
    EXPECT_TRUE(IsWindowVisible(tip));  // shown beside the mouse
    EXPECT_EQ(move(parent, 50, 10), "");
    EXPECT_FALSE(IsWindowVisible(tip));
    // The rectangle moves to y 0 to 50, so a height that hit nothing before now finds tool 3.
    row.rect = RECT{0, 0, 400, 50};
    SendMessage(tip, TTM_NEWTOOLRECT, 0, LPARAM(&row));
    EXPECT_EQ(move(parent, 50, 11), "trace 3");
    SendMessage(tip, TTM_DELTOOL, 0, LPARAM(&row));
    EXPECT_EQ(SendMessage(tip, TTM_GETTOOLCOUNT, 0, 0), 1);
}

}  // namespace

TEST_F(CommCtrl, UpDownStepsItsBuddyWithinTheRangeUnlessTheParentRefuses) {
    HWND edit = CreateWindowEx(0, kEditClass, "3", WS_CHILD | WS_VISIBLE, 10, 10, 80, 20, parent,
                               reinterpret_cast<HMENU>(60), nullptr, nullptr);
    // UDS_AUTOBUDDY takes the window just before this one in z-order, so the edit has to be
    // created first.
    HWND ud = CreateWindowEx(0, kUpDownClass, "",
                             WS_CHILD | WS_VISIBLE | UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS,
                             0, 0, 16, 20, parent, reinterpret_cast<HMENU>(61), nullptr, nullptr);
    ASSERT_TRUE(ud);
    EXPECT_EQ(HWND(SendMessage(ud, UDM_GETBUDDY, 0, 0)), edit);
    RECT e, u;
    GetWindowRect(edit, &e);
    GetWindowRect(ud, &u);
    EXPECT_EQ(e.right, u.left);  // beside the buddy, which made room
    EXPECT_EQ(u.right - e.left, 80);
    EXPECT_EQ(GetWindowTextString(edit), "0");  // the buddy shows the position it has taken
    SendMessage(ud, UDM_SETRANGE32, 1, 4);
    SetWindowText(edit, "3");
    // The control is 20 high: y = 2 falls on the upper arrow and y = 15 on the lower one.
    const LPARAM upper = MAKELPARAM(4, 2), lower = MAKELPARAM(4, 15);
    SendMessage(ud, WM_LBUTTONDOWN, MK_LBUTTON, upper);  // reads 3 from the buddy, then up
    SendMessage(ud, WM_LBUTTONUP, 0, upper);
    EXPECT_EQ(GetWindowTextString(edit), "4");
    SendMessage(ud, WM_LBUTTONDOWN, MK_LBUTTON, upper);  // held at the upper end
    EXPECT_EQ(GetWindowTextString(edit), "4");
    // The key goes to the edit, yet the position steps from 4 to 3, because UDS_ARROWKEYS lets the
    // control handle its buddy's arrow keys.
    SendMessage(edit, WM_KEYDOWN, VK_DOWN, 0);
    EXPECT_EQ(GetWindowTextString(edit), "3");
    ASSERT_EQ(g_seen.size(), 6u);
    EXPECT_EQ(g_seen[0].msg, UINT(WM_NOTIFY));
    // The notification comes before the change, with the old position 3 and a step of 1; the
    // scroll message after it carries the new position 4.
    EXPECT_EQ(g_seen[0].wp, 3u);
    EXPECT_EQ(g_seen[0].lp, 1);
    EXPECT_EQ(g_seen[1].msg, UINT(WM_VSCROLL));
    EXPECT_EQ(HIWORD(g_seen[1].wp), 4);
    EXPECT_EQ(g_seen[5].lp, LPARAM(ud));
    // The parent's refusal keeps the position.
    g_refuse = true;
    g_seen.clear();
    SendMessage(ud, WM_LBUTTONDOWN, MK_LBUTTON, lower);
    EXPECT_EQ(GetWindowTextString(edit), "3");
    // Only the request is logged, since a refused step sends no scroll message.
    EXPECT_EQ(g_seen.size(), 1u);
    // Until a range is set it runs from 100 down to 0: up asks for a step of -1.
    HWND plain =
        CreateWindowEx(0, kUpDownClass, "", WS_CHILD | WS_VISIBLE, 200, 10, 16, 20, parent, nullptr, nullptr, nullptr);
    g_seen.clear();
    // g_refuse is still set, but the parent logs the requested step before refusing it.
    SendMessage(plain, WM_LBUTTONDOWN, MK_LBUTTON, upper);
    ASSERT_FALSE(g_seen.empty());
    EXPECT_EQ(g_seen[0].lp, -1);
}
