// Input from Qt goes through the queue: a loop sees it before the window procedure, and a
// loop run by Qt itself (a modal box) keeps the layer's queue and timers going.
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include "plat/clock.h"
#include "plat/msgbox.h"
#include "qt_test_util.h"

using namespace plat;
using namespace qt_test;

namespace {

class QtInput : public ::testing::Test {
protected:
    static void SetUpTestSuite() { StartGui(); }
    void SetUp() override {
        w = CreateWindowEx(0, kRecClass, "Input", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 200, 150, nullptr, nullptr,
                           nullptr, nullptr);
        ASSERT_TRUE(w);
        PumpMessages();
        widget = Widget(w);
        Log().clear();
        Hook() = nullptr;
    }
    void TearDown() override {
        Hook() = nullptr;
        DestroyWindow(w);
        PumpMessages();
    }
    void press(int key, Qt::KeyboardModifiers mods, const char* text) {
        QKeyEvent down(QEvent::KeyPress, key, mods, QString::fromLatin1(text));
        QCoreApplication::sendEvent(widget, &down);
        QKeyEvent up(QEvent::KeyRelease, key, mods, QString());
        QCoreApplication::sendEvent(widget, &up);
    }
    HWND w = nullptr;
    QWidget* widget = nullptr;
};

TEST_F(QtInput, KeyPressReachesTheLoopBeforeTheWindowProcedure) {
    press(Qt::Key_A, Qt::NoModifier, "a");
    press(Qt::Key_S, Qt::ControlModifier, "\x13");  // an accelerator: taken by the loop
    press(Qt::Key_B, Qt::NoModifier, "b");
    // Nothing reaches the procedure before a loop takes the messages.
    EXPECT_TRUE(Log().empty());

    std::vector<std::string> order;
    Hook() = [&](HWND, UINT m, WPARAM wp, LPARAM) {
        if (m >= WM_KEYFIRST && m <= WM_KEYLAST)
            order.push_back("proc " + std::to_string(m) + " " + std::to_string(wp));
        return false;
    };
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        if (m.message < WM_KEYFIRST || m.message > WM_KEYLAST) {
            DispatchMessage(m);
            continue;
        }
        order.push_back("pre " + std::to_string(m.message) + " " + std::to_string(m.wParam));
        EXPECT_EQ(m.hwnd, w);
        if (m.message == WM_KEYDOWN && m.wParam == 'S') continue;  // an accelerator took it: no character follows
        TranslateMessage(m);
        DispatchMessage(m);
    }
    const std::vector<std::string> want = {
        "pre 256 65",  "proc 256 65", "pre 258 97",  "proc 258 97", "pre 257 65",
        "proc 257 65", "pre 256 83",  "pre 257 83",  "proc 257 83", "pre 256 66",
        "proc 256 66", "pre 258 98",  "proc 258 98", "pre 257 66",  "proc 257 66",
    };
    EXPECT_EQ(order, want);
}

// A native control that takes a modifier's release (a line edit does) leaves no key held: the
// next key press that comes to a window brings the release first.
TEST_F(QtInput, AModifierLetGoElsewhereIsReleasedBeforeTheNextKey) {
    QKeyEvent shift(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
    QCoreApplication::sendEvent(widget, &shift);
    PumpMessages();
    ASSERT_LT(GetKeyState(VK_SHIFT), 0);
    QKeyEvent f3(QEvent::KeyPress, Qt::Key_F3, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &f3);
    std::vector<std::pair<UINT, bool>> seen;  // each key message with the Shift state as taken
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
        if (m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST)
            seen.emplace_back(UINT(m.wParam), GetKeyState(VK_SHIFT) < 0);
    const std::vector<std::pair<UINT, bool>> want = {{VK_SHIFT, false}, {VK_F3, false}};
    EXPECT_EQ(seen, want);
}

TEST_F(QtInput, MouseMessageKeepsItsPointAndTime) {
    const QPointF local(15, 25);
    const QPointF global = widget->mapToGlobal(local);
    QMouseEvent ev(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    const DWORD before = GetTickCount();
    QCoreApplication::sendEvent(widget, &ev);
    MSG m;
    ASSERT_TRUE(PeekMessage(&m, w, WM_LBUTTONDOWN, WM_LBUTTONDOWN, PM_REMOVE));
    EXPECT_EQ(GET_X_LPARAM(m.lParam), 15);
    EXPECT_EQ(GET_Y_LPARAM(m.lParam), 25);
    EXPECT_EQ(m.wParam, WPARAM(MK_LBUTTON));
    EXPECT_EQ(m.pt.x, LONG(global.x()));
    EXPECT_EQ(m.pt.y, LONG(global.y()));
    EXPECT_GE(std::int32_t(m.time - before), 0);
    QMouseEvent rel(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &rel);
    PumpMessages();
}

TEST_F(QtInput, PostedMessageAndTimerRunWhileAQtModalBoxIsOpen) {
    constexpr UINT kPing = WM_USER + 7;
    PostMessage(w, kPing, 1, 2);
    SetTimer(w, 9, 20, nullptr);
    // The posted message opens a second box from inside the first one's loop: the timer
    // keeps coming while that one is open too.
    bool sawPing = false, sawKey = false, inner = false, timerInInner = false;
    Hook() = [&](HWND, UINT m, WPARAM wp, LPARAM) {
        if (m == kPing) {
            sawPing = true;
            inner = true;
            MessageBox(w, "Inner", "Brevinor", MB_OK);
            inner = false;
        }
        if (m == WM_TIMER && wp == 9 && inner) timerInInner = true;
        if (m == WM_KEYDOWN && wp == VK_F2) sawKey = true;
        return false;
    };
    // Input that comes while the box is open reaches the window too.
    QTimer::singleShot(0, [&] { press(Qt::Key_F2, Qt::NoModifier, ""); });
    QElapsedTimer clock;
    clock.start();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        const bool late = clock.elapsed() > 5000;
        const bool isInner = box->text() == QLatin1String("Inner");
        if (late || (isInner && timerInInner) || (!isInner && sawPing && sawKey && !inner))
            box->defaultButton()->click();
    });
    poll.start(5);
    EXPECT_EQ(MessageBox(w, "Waiting", "Brevinor", MB_OK), IDOK);
    poll.stop();
    KillTimer(w, 9);
    EXPECT_TRUE(sawPing);
    EXPECT_TRUE(timerInInner);
    EXPECT_TRUE(sawKey);
}

}  // namespace
