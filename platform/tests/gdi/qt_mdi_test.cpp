// MDI in the Qt backend: the client ("MDIClient") as a QMdiArea, its children as
// sub-windows that follow the client's activation, maximising and arranging, and the
// user's activation going back to the client.
#include <QApplication>
#include <QMdiArea>
#include <QMouseEvent>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include "plat/app/wnd.h"
#include "plat/menu.h"
#include "qt_test_util.h"

using namespace plat;
using namespace qt_test;

namespace {

class QtMdi : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        StartGui();
        RegisterClassLibraryClasses();
    }
    void SetUp() override {
        menu = CreateMenu();
        HMENU window = CreatePopupMenu();
        AppendMenu(window, MF_STRING, 0xE130, "&Cascade");
        AppendMenu(menu, MF_POPUP, UINT_PTR(window), "&Window");
        frame = CreateWindowEx(0, kRecClass, "Brevinor", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 30, 480, 320, nullptr,
                               menu, nullptr, nullptr);
        ASSERT_TRUE(frame);
        RECT rc;
        GetClientRect(frame, &rc);
        client = CreateWindowEx(WS_EX_CLIENTEDGE, kMDIClientClass, "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0,
                                rc.right, rc.bottom, frame, nullptr, nullptr, nullptr);
        ASSERT_TRUE(client);
        area = Widget(client)->area;
        ASSERT_TRUE(area);
        a = child("Schematic A", 10, 10);
        b = child("Schematic B", 60, 50);
        PumpMessages();
        Log().clear();
    }
    void TearDown() override {
        DestroyWindow(frame);
        PumpMessages();
    }
    HWND child(const char* title, int x, int y) {
        HWND c = CreateWindowEx(WS_EX_MDICHILD, kRecClass, title, WS_CHILD | WS_OVERLAPPEDWINDOW, x, y, 220, 150,
                                client, nullptr, nullptr, nullptr);
        ShowWindow(c, SW_SHOW);
        SendMessage(client, WM_MDIACTIVATE, WPARAM(c), 0);
        return c;
    }
    static QMdiSubWindow* Sub(HWND c) { return qobject_cast<QMdiSubWindow*>(Widget(c)->host); }
    HWND Active() { return reinterpret_cast<HWND>(SendMessage(client, WM_MDIGETACTIVE, 0, 0)); }
    // The sub-window's corner is where the core has the child, and its client area is where
    // the core maps the child's client coordinates.
    void ExpectPlacedAsTheCoreSays(HWND c) {
        const QPoint corner = Sub(c)->mapTo(Widget(client), QPoint(0, 0));
        EXPECT_EQ(corner.x(), c->rect.left) << c->title;
        EXPECT_EQ(corner.y(), c->rect.top) << c->title;
        POINT origin{0, 0};
        ClientToScreen(c, &origin);
        EXPECT_EQ(Widget(c)->mapToGlobal(QPoint(0, 0)), QPoint(origin.x, origin.y)) << c->title;
        RECT rc;
        GetClientRect(c, &rc);
        EXPECT_EQ(Widget(c)->size(), QSize(rc.right, rc.bottom)) << c->title;
    }
    HMENU menu = nullptr;
    HWND frame = nullptr, client = nullptr, a = nullptr, b = nullptr;
    QMdiArea* area = nullptr;
};

// The program's accelerators get the keys: of the toolkit's sub-window shortcuts only
// Ctrl+F4 (close) is left.
TEST_F(QtMdi, SubWindowsTakeNoKeysButControlF4) {
    ASSERT_TRUE(Sub(a) && Sub(a)->systemMenu());
    QList<QKeySequence> all;
    for (QAction* act : Sub(a)->systemMenu()->actions()) all += act->shortcuts();
    EXPECT_EQ(all, QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::Key_F4)});
}

TEST_F(QtMdi, ChildrenAreSubWindowsThatFollowTheClient) {
    ASSERT_TRUE(Sub(a) && Sub(b));
    EXPECT_EQ(area->subWindowList().size(), 2);
    EXPECT_EQ(Sub(a)->windowTitle(), QStringLiteral("Schematic A"));
    EXPECT_TRUE(Sub(a)->isVisible());
    ExpectPlacedAsTheCoreSays(a);
    ExpectPlacedAsTheCoreSays(b);
    EXPECT_EQ(Active(), b);
    EXPECT_EQ(area->activeSubWindow(), Sub(b));

    SendMessage(client, WM_MDIACTIVATE, WPARAM(a), 0);
    EXPECT_EQ(area->activeSubWindow(), Sub(a));

    // The class library moves the children itself; the sub-windows follow.
    SendMessage(client, WM_MDITILE, 1, 0);
    ExpectPlacedAsTheCoreSays(a);
    ExpectPlacedAsTheCoreSays(b);
    SendMessage(client, WM_MDICASCADE, 0, 0);
    ExpectPlacedAsTheCoreSays(a);
    ExpectPlacedAsTheCoreSays(b);

    SendMessage(client, WM_MDIMAXIMIZE, WPARAM(a), 0);
    EXPECT_TRUE(Sub(a)->isMaximized());
    SendMessage(client, WM_MDIRESTORE, WPARAM(a), 0);
    EXPECT_FALSE(Sub(a)->isMaximized());
    ExpectPlacedAsTheCoreSays(a);

    DestroyWindow(a);
    EXPECT_EQ(area->subWindowList().size(), 1);
}

// A child shown maximised takes the area the toolkit gives it and hears of its size once, as
// a graph that lays itself out on each WM_SIZE needs.
TEST_F(QtMdi, AChildShownMaximisedHearsOfItsSizeOnce) {
    HWND c = CreateWindowEx(WS_EX_MDICHILD, kRecClass, "Graph", WS_CHILD | WS_OVERLAPPEDWINDOW, 20, 20, 220, 150,
                            client, nullptr, nullptr, nullptr);
    ASSERT_TRUE(c);
    Log().clear();
    ShowWindow(c, SW_SHOWMAXIMIZED);
    std::vector<Seen> sizes;
    for (const Seen& s : Take(WM_SIZE))
        if (s.hwnd == c) sizes.push_back(s);
    ASSERT_EQ(sizes.size(), 1u);
    RECT rc;
    GetClientRect(c, &rc);
    EXPECT_EQ(sizes[0].wp, WPARAM(SIZE_MAXIMIZED));
    EXPECT_EQ(sizes[0].lp, MAKELPARAM(rc.right, rc.bottom));
    EXPECT_TRUE(Sub(c)->isMaximized());
    ExpectPlacedAsTheCoreSays(c);
}

// A visible child maximised, and a hidden one created maximised beside it: each has the size
// the toolkit gives a maximised sub-window at once, so the first hears of it once and the
// second not again when it is shown; restored, it takes the size it was created with.
TEST_F(QtMdi, MaximisedChildrenAreSizedOnce) {
    Log().clear();
    SendMessage(client, WM_MDIMAXIMIZE, WPARAM(b), 0);
    EXPECT_EQ(Take(WM_SIZE).size(), 1u);
    ExpectPlacedAsTheCoreSays(b);
    RECT maximised;
    GetClientRect(b, &maximised);

    HWND c = CreateWindowEx(WS_EX_MDICHILD, kRecClass, "Graph", WS_CHILD | WS_OVERLAPPEDWINDOW | WS_MAXIMIZE, 20, 20,
                            220, 150, client, nullptr, nullptr, nullptr);
    ASSERT_TRUE(c);
    RECT rc;
    GetClientRect(c, &rc);
    EXPECT_EQ(rc.right, maximised.right);
    EXPECT_EQ(rc.bottom, maximised.bottom);
    Log().clear();
    ShowWindow(c, SW_SHOWMAXIMIZED);
    EXPECT_TRUE(Take(WM_SIZE).empty());
    EXPECT_TRUE(Sub(c)->isMaximized());
    ExpectPlacedAsTheCoreSays(c);
    ShowWindow(c, SW_RESTORE);
    GetClientRect(c, &rc);
    EXPECT_EQ(rc.right, 220);
    EXPECT_EQ(rc.bottom, 150);
    ExpectPlacedAsTheCoreSays(c);
}

TEST_F(QtMdi, UserActivationAndMaximiseReachTheClient) {
    ASSERT_EQ(Active(), b);
    area->setActiveSubWindow(Sub(a));  // as a click on its title bar does
    EXPECT_EQ(Active(), a);
    // The children hear of it as from the client: old one in wParam, new one in lParam.
    const auto act = Take(WM_MDIACTIVATE);
    ASSERT_EQ(act.size(), 2u);
    EXPECT_EQ(act[0].hwnd, b);
    EXPECT_EQ(act[1].hwnd, a);
    EXPECT_EQ(act[1].wp, WPARAM(b));
    EXPECT_EQ(act[1].lp, LPARAM(a));

    Sub(a)->showMaximized();  // the title bar's maximise button
    EXPECT_TRUE(IsZoomed(a));
    Sub(a)->showNormal();
    EXPECT_FALSE(IsZoomed(a));

    // A click inside the inactive child activates it before the click is delivered.
    ASSERT_EQ(Active(), a);
    const QPointF at(30, 30);
    QMouseEvent press(QEvent::MouseButtonPress, at, Widget(b)->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(Widget(b), &press);
    EXPECT_EQ(Active(), b);
    Log().clear();
    PumpMessages();
    EXPECT_EQ(Take(WM_LBUTTONDOWN).size(), 1u);

    // Moving a sub-window moves the child.
    Sub(b)->move(Sub(b)->pos() + QPoint(7, 5));
    ExpectPlacedAsTheCoreSays(b);
}

TEST_F(QtMdi, PictureOfAFrameWithAMenuBarAndAChild) {
    HDC dc = GetDC(a);
    RECT r{10, 10, 120, 60};
    HBRUSH blue = CreateSolidBrush(RGB(40, 80, 200));
    FillRect(dc, &r, blue);
    DeleteObject(blue);
    ReleaseDC(a, dc);
    SendMessage(client, WM_MDIACTIVATE, WPARAM(a), 0);
    PumpMessages();
    QWidget* top = Widget(frame)->window();
    ASSERT_TRUE(top->findChild<QMenuBar*>());
    const QImage shot = top->grab().toImage();
    ASSERT_TRUE(shot.save(OutputFile("mdi_frame.png")));
    // The child's drawing shows where the child lies on the frame.
    const QPoint at = Widget(a)->mapTo(top, QPoint(20, 20));
    EXPECT_EQ(shot.pixel(at) & 0xFFFFFF, 0x2850C8u);
}

}  // namespace
