// Docking of control bars: dock bars in rows, floating frames, the drag loop with its keys,
// and the tool bar's layout, clicks and update-UI.
#include <gtest/gtest.h>

#include "plat/app.h"
#include "plat/gdi.h"

using namespace plat;

namespace {

constexpr UINT kCmdA = 40101, kCmdB = 40102, kCmdC = 40103;

class Frame : public FrameWnd {
public:
    std::vector<UINT> commands;
    bool bEnabled = true;
    const MessageMap* GetMessageMap() const override {
        static const MessageMap map{FrameWnd::GetMessageMap(),
                                    {
                                        MapCommandRange(kCmdA, kCmdC, &Frame::OnTool),
                                        MapUpdate(kCmdB, &Frame::OnUpdateB),
                                    }};
        return &map;
    }
    void OnTool(UINT id) { commands.push_back(id); }
    void OnUpdateB(CmdUI* ui) { ui->Enable(bEnabled); }
};

class Docking : public ::testing::Test {
protected:
    Frame* frame = nullptr;
    ToolBar bar;
    void SetUp() override {
        frame = new Frame;
        ASSERT_TRUE(frame->Create(nullptr, "Dock test", WS_OVERLAPPEDWINDOW | WS_VISIBLE, RECT{0, 0, 800, 600}));
        frame->EnableDocking(CBRS_ALIGN_ANY);
        ASSERT_TRUE(bar.CreateBar(frame, WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_SIZE_DYNAMIC));
        const UINT ids[] = {kCmdA, 0, kCmdB, kCmdC};
        bar.SetButtons(ids, 4);
        bar.EnableDocking(CBRS_ALIGN_ANY);
        frame->DockControlBar(&bar, IDW_DOCKBAR_TOP);
    }
    void TearDown() override {
        if (frame && frame->m_hWnd) frame->DestroyWindow();
        ResetWindowsForTests();
    }
    HWND DockBarOf(UINT id) const { return frame->GetDlgItem(int(id)); }
    // Posts a drag of the bar from a client point of the bar by (dx, dy), with the key bits,
    // and starts it with the press.
    void Drag(POINT from, int dx, int dy, WPARAM keys = 0, bool escape = false) {
        POINT s = from;
        ClientToScreen(bar.m_hWnd, &s);
        const LPARAM to = MAKELPARAM(from.x + dx, from.y + dy);
        PostMessage(bar.m_hWnd, WM_MOUSEMOVE, MK_LBUTTON | keys, MAKELPARAM(from.x + dx / 2, from.y + dy / 2));
        PostMessage(bar.m_hWnd, WM_MOUSEMOVE, MK_LBUTTON | keys, to);
        if (escape) PostMessage(bar.m_hWnd, WM_KEYDOWN, VK_ESCAPE, 0);
        PostMessage(bar.m_hWnd, WM_LBUTTONUP, keys, to);
        SendMessage(bar.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON | keys, MAKELPARAM(from.x, from.y));
        PumpMessages();
    }
    // A point of the bar away from its buttons.
    POINT Gripless() const {
        RECT rc;
        bar.GetClientRect(&rc);
        return POINT{rc.right - 1, rc.bottom - 2};
    }
};

}  // namespace

TEST_F(Docking, DockBarsForEachSideAndABarInTheTopOne) {
    for (UINT id : {UINT(IDW_DOCKBAR_TOP), UINT(IDW_DOCKBAR_BOTTOM), UINT(IDW_DOCKBAR_LEFT), UINT(IDW_DOCKBAR_RIGHT)})
        EXPECT_NE(DockBarOf(id), nullptr) << id;
    EXPECT_EQ(GetParent(bar.m_hWnd), DockBarOf(IDW_DOCKBAR_TOP));
    EXPECT_FALSE(bar.IsFloating());
    RECT top;
    GetWindowRect(DockBarOf(IDW_DOCKBAR_TOP), &top);
    RECT fr;
    frame->GetClientRect(&fr);
    EXPECT_EQ(top.right - top.left, fr.right);
    EXPECT_GE(top.bottom - top.top, bar.GetButtonSize().cy);
    // Moved to the left side, the bar stands in one column.
    frame->DockControlBar(&bar, IDW_DOCKBAR_LEFT);
    EXPECT_EQ(GetParent(bar.m_hWnd), DockBarOf(IDW_DOCKBAR_LEFT));
    RECT br;
    bar.GetWindowRect(&br);
    EXPECT_GT(br.bottom - br.top, 3 * bar.GetButtonSize().cy);
    EXPECT_LT(br.right - br.left, 2 * bar.GetButtonSize().cx);
    GetWindowRect(DockBarOf(IDW_DOCKBAR_TOP), &top);
    EXPECT_EQ(top.bottom - top.top, 0);
}

TEST_F(Docking, FloatsInAFrameOfItsOwnAndTogglesBack) {
    frame->FloatControlBar(&bar, POINT{300, 200}, CBRS_ALIGN_TOP);
    ASSERT_TRUE(bar.IsFloating());
    HWND mini = GetParent(GetParent(bar.m_hWnd));
    ASSERT_NE(mini, nullptr);
    EXPECT_EQ(GetParent(mini), frame->m_hWnd);  // owned by the frame
    RECT mr;
    GetWindowRect(mini, &mr);
    EXPECT_EQ(mr.left, 300);
    EXPECT_TRUE(IsWindowVisible(mini));
    // Hiding the bar hides its frame.
    frame->ShowControlBar(&bar, FALSE);
    EXPECT_FALSE(IsWindowVisible(mini));
    frame->ShowControlBar(&bar, TRUE);
    EXPECT_TRUE(IsWindowVisible(mini));
    bar.m_pDockContext->ToggleDocking();
    PumpMessages();
    EXPECT_FALSE(bar.IsFloating());
    EXPECT_FALSE(IsWindow(mini));  // an empty floating frame goes
}

TEST_F(Docking, DragDocksFloatsAndEscapeOrCtrlKeepItFloating) {
    // Down to the middle of the frame: floating.
    Drag(Gripless(), 0, 250);
    ASSERT_TRUE(bar.IsFloating());
    HWND mini = GetParent(GetParent(bar.m_hWnd));
    RECT mr;
    GetWindowRect(mini, &mr);
    // Dragged by its caption onto the bottom edge: docked at the bottom.
    RECT fr;
    frame->GetWindowRect(&fr);
    const POINT cap{mr.left + 20, mr.top + 8};
    POINT c = cap;
    ScreenToClient(mini, &c);
    const LPARAM to = MAKELPARAM(c.x, c.y + (fr.bottom - 5 - cap.y));
    PostMessage(mini, WM_MOUSEMOVE, MK_LBUTTON, to);
    PostMessage(mini, WM_LBUTTONUP, 0, to);
    SendMessage(mini, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(c.x, c.y));
    PumpMessages();
    EXPECT_EQ(GetParent(bar.m_hWnd), DockBarOf(IDW_DOCKBAR_BOTTOM));
    // Escape leaves it where it was; Ctrl over a dock bar floats it.
    Drag(Gripless(), 0, -300, 0, true);
    EXPECT_EQ(GetParent(bar.m_hWnd), DockBarOf(IDW_DOCKBAR_BOTTOM));
    Drag(Gripless(), 0, 3, MK_CONTROL);
    EXPECT_TRUE(bar.IsFloating());
}

TEST_F(Docking, ToolBarWrapsClicksAndFollowsUpdateUI) {
    const SIZE b = bar.GetButtonSize();
    const SIZE row = bar.CalcDynamicLayout(0, LM_HORZ | LM_HORZDOCK);
    const SIZE column = bar.CalcDynamicLayout(0, LM_VERTDOCK);
    EXPECT_GT(row.cx, 3 * b.cx);
    EXPECT_LT(row.cy, 2 * b.cy);
    EXPECT_GE(column.cy, 3 * b.cy);
    EXPECT_EQ(bar.HitTest(POINT{bar.RowStart() + b.cx + 3, 5}), -1);  // the separator
    EXPECT_TRUE(bar.DragStartsAt(POINT{3, 5}));                       // the gripper
    RECT r;
    bar.GetItemRect(2, &r);
    const LPARAM mid = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    SendMessage(bar.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, mid);
    SendMessage(bar.m_hWnd, WM_LBUTTONUP, 0, mid);
    ASSERT_EQ(frame->commands.size(), 1u);
    EXPECT_EQ(frame->commands[0], kCmdB);
    // Disabled by its update handler: a click sends nothing; without a handler C stays on.
    frame->bEnabled = false;
    bar.OnUpdateCmdUI(frame, TRUE);
    EXPECT_TRUE(bar.GetButtonStyle(2) & TBBS_DISABLED);
    EXPECT_FALSE(bar.GetButtonStyle(3) & TBBS_DISABLED);
    SendMessage(bar.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, mid);
    SendMessage(bar.m_hWnd, WM_LBUTTONUP, 0, mid);
    EXPECT_EQ(frame->commands.size(), 1u);
}
