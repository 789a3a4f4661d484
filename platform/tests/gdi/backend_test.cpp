// The Qt backend under the offscreen platform: painting, pictures, input as messages,
// resizing, closing and the shown message box.
#include <gtest/gtest.h>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QWidget>
#include "plat/gdi.h"
#include "plat/msgbox.h"
#include "plat/window.h"
#include "window_internal.h"

using namespace plat;

namespace {

// Runs windows on real Qt widgets and checks both directions: events sent to a widget must come
// out as window messages, and window calls and drawing must show in the widget and its image.
// TestProc paints a red block and stores mouse, key, size and close messages in g_msgs. SetUp
// shows a new window for each test, takes its widget from the backend pointer and empties the
// list. A test then sends events and calls take, which runs the loop, picks a range of messages
// and clears the rest.
std::vector<MSG> g_msgs;
// While this is false TestProc swallows WM_CLOSE, so the window stays; true lets the default
// procedure destroy it.
bool g_destroyOnClose = false;

// Paint messages and others are left out, so that a test counts only input, size and close
// messages.
bool Recorded(UINT m) {
    return (m >= WM_MOUSEFIRST && m <= WM_MOUSELAST) || (m >= WM_KEYFIRST && m <= WM_KEYLAST) || m == WM_SIZE ||
           m == WM_CLOSE;
}

LRESULT TestProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    // Stored before any handling, so a message that destroys the window is in the list as well.
    if (Recorded(m)) g_msgs.push_back(MSG{w, m, wp, lp, 0, {}});
    if (m == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(w, &ps);
        // Right and bottom are excluded: the block covers x 2 to 29 and y 2 to 19, so pixel 5, 5
        // is red and pixel 50, 50 keeps the background.
        RECT r{2, 2, 30, 20};
        HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
        FillRect(dc, &r, red);
        DeleteObject(red);
        // Pairs with BeginPaint on the way out; the early return above DefWindowProc is right only
        // because the painting is complete here.
        EndPaint(w, &ps);
        return 0;
    }
    if (m == WM_CLOSE && !g_destroyOnClose) return 0;
    return DefWindowProc(w, m, wp, lp);
}

class GdiBackend : public ::testing::Test {
protected:
    // Runs once for all the tests, as the window classes stay registered between them.
    static void SetUpTestSuite() {
        ASSERT_TRUE(InitGuiDefault());
        WNDCLASS wc;
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = TestProc;
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        wc.lpszClassName = "GdiBackendTest";
        RegisterClass(wc);
        // The second class differs only in its name and in lacking CS_DBLCLKS, so any difference
        // in double clicks comes from that style.
        wc.style = 0;
        wc.lpszClassName = "GdiBackendTestNoDbl";
        RegisterClass(wc);
    }
    void SetUp() override {
        ASSERT_TRUE(GuiAvailable());
        w = CreateWindowEx(0, "GdiBackendTest", "Backend", WS_OVERLAPPEDWINDOW, 20, 30, 160, 120, nullptr, nullptr,
                           nullptr, nullptr);
        ASSERT_TRUE(w);
        ShowWindow(w, SW_SHOW);
        UpdateWindow(w);
        // Delivers what showing the window has queued, so that clearing the list below leaves the
        // test with its own messages only.
        PumpMessages();
        // The backend pointer is untyped. The widget belongs to the window, so it must not be used
        // once the window is destroyed.
        widget = static_cast<QWidget*>(w->backend);
        ASSERT_TRUE(widget);
        g_msgs.clear();
    }
    void TearDown() override {
        // A test may have closed its window already.
        if (IsWindow(w)) DestroyWindow(w);
        g_destroyOnClose = false;
    }
    // Input is queued: the loop delivers it.
    std::vector<MSG> take(UINT first, UINT last) {
        PumpMessages();
        std::vector<MSG> out;
        for (const MSG& m : g_msgs)
            if (m.message >= first && m.message <= last) out.push_back(m);
        // Drops messages outside the range too, so each call sees only what arrived since the one
        // before.
        g_msgs.clear();
        return out;
    }
    HWND w = nullptr;
    QWidget* widget = nullptr;
};

TEST_F(GdiBackend, PaintedWindowSavedAsPicture) {
    EXPECT_TRUE(widget->isVisible());
    const QImage* img = GetWindowImage(w);
    ASSERT_TRUE(img);
    RECT cr;
    GetClientRect(w, &cr);
    EXPECT_EQ(img->width(), cr.right);
    EXPECT_EQ(img->height(), cr.bottom);
    // QImage pixels read alpha, red, green, blue from the top, whereas RGB() keeps red in the low
    // byte, so the two red values look different.
    EXPECT_EQ(img->pixel(5, 5), 0xFFFF0000u);    // painted by WM_PAINT
    EXPECT_EQ(img->pixel(50, 50), 0xFFFFFFFFu);  // erased with the class brush
    const QString dir = QStringLiteral(BRV_BINARY_DIR "/test-output/platform_gdi");
    // The directory has to exist before the picture can be written.
    QDir().mkpath(dir);
    const QString file = dir + QStringLiteral("/painted.png");
    ASSERT_TRUE(SaveWindowImage(w, file.toUtf8().constData()));
    QImage back(file);
    ASSERT_FALSE(back.isNull());
    // The alpha byte is masked off, so only the colour read back from the file has to match.
    EXPECT_EQ(back.pixel(5, 5) & 0xFFFFFF, 0xFF0000u);

    // Drawing outside a paint message goes into the image too, and the widget follows.
    HDC dc = GetDC(w);
    SetPixel(dc, 60, 40, RGB(0, 0, 255));
    ReleaseDC(w, dc);
    // Read before any event is processed: the drawing reaches the image at once, and the widget
    // catches up afterwards.
    EXPECT_EQ(GetWindowImage(w)->pixel(60, 40), 0xFF0000FFu);
    QApplication::processEvents();
    EXPECT_EQ(widget->grab().toImage().pixel(60, 40) & 0xFFFFFF, 0x0000FFu);
}

// The regions the widget is asked to paint.
struct PaintLog : QObject {
    QRegion painted;
    // Returning false lets the paint event go on to the widget; the filter only watches.
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) painted += static_cast<QPaintEvent*>(e)->region();
        return false;
    }
};

TEST_F(GdiBackend, DrawingOutsidePaintIsShownAfterEveryPaint) {
    PaintLog log;
    widget->installEventFilter(&log);
    HDC dc = GetDC(w);
    // Far apart, then again inside what the first drawings asked to show, after it was painted.
    const POINT spots[] = {{10, 10}, {90, 60}, {50, 30}, {10, 10}};
    for (const POINT& at : spots) {
        SCOPED_TRACE(testing::Message() << at.x << "," << at.y);
        // Emptied for each spot, so that a region painted for an earlier spot cannot satisfy the
        // check.
        log.painted = QRegion();
        SetPixel(dc, at.x, at.y, RGB(0, 0, 255));
        QApplication::processEvents();
        EXPECT_TRUE(log.painted.contains(QPoint(at.x, at.y)));
    }
    ReleaseDC(w, dc);
    widget->removeEventFilter(&log);
}

// An area of two rectangles apart, which the picture is copied to one rectangle at a time,
// shows the picture in each where it lies and leaves what lies between them as it was.
TEST_F(GdiBackend, AnAreaOfSeveralRectanglesShowsThePictureInEachAlone) {
    HDC dc = GetDC(w);
    // One point in each rectangle of the area and one between them, so a copy of the whole
    // bounding box would bring the middle one along.
    for (const POINT at : {POINT{5, 5}, POINT{60, 40}, POINT{120, 70}}) SetPixel(dc, at.x, at.y, RGB(0, 0, 255));
    ReleaseDC(w, dc);
    QImage shown(widget->size(), QImage::Format_RGB32);
    // Green appears nowhere in the window, so a pixel that is still green was not touched.
    shown.fill(Qt::green);
    // The rectangles cover 0 to 19 both ways, and x 110 to 129 with y 60 to 79. Their bounding box
    // also takes in 60, 40 and 100, 50.
    const QRegion area = QRegion(0, 0, 20, 20) + QRegion(110, 60, 20, 20);
    widget->render(&shown, QPoint(), area, QWidget::DrawWindowBackground);
    EXPECT_EQ(shown.pixel(5, 5), 0xFF0000FFu);
    EXPECT_EQ(shown.pixel(120, 70), 0xFF0000FFu);
    // This point lies in the red block that TestProc painted, so the area shows more than the
    // single blue pixels.
    EXPECT_EQ(shown.pixel(15, 15), GetWindowImage(w)->pixel(15, 15));
    EXPECT_EQ(shown.pixel(60, 40), QColor(Qt::green).rgb());  // in the bounding box, not the area
    EXPECT_EQ(shown.pixel(100, 50), QColor(Qt::green).rgb());
}

TEST_F(GdiBackend, MouseEventsBecomeMessages) {
    // button is the one that changed and buttons are those held afterwards. wParam follows the
    // held ones and the modifiers, so releasing the only button gives 0, and a right press with
    // the left still down names both.
    struct {
        QEvent::Type type;
        Qt::MouseButton button;
        Qt::MouseButtons buttons;
        Qt::KeyboardModifiers mods;
        UINT msg;
        WPARAM wp;
    } cases[] = {
        {QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, Qt::ShiftModifier, WM_LBUTTONDOWN,
         MK_LBUTTON | MK_SHIFT},
        {QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, Qt::NoModifier, WM_LBUTTONUP, 0},
        {QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton | Qt::LeftButton, Qt::ControlModifier,
         WM_RBUTTONDOWN, MK_RBUTTON | MK_LBUTTON | MK_CONTROL},
        {QEvent::MouseButtonPress, Qt::MiddleButton, Qt::MiddleButton, Qt::NoModifier, WM_MBUTTONDOWN, MK_MBUTTON},
        {QEvent::MouseButtonDblClick, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier, WM_LBUTTONDBLCLK, MK_LBUTTON},
        {QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, Qt::NoModifier, WM_MOUSEMOVE, MK_LBUTTON},
    };
    for (auto& c : cases) {
        QMouseEvent ev(c.type, QPointF(12, 34), widget->mapToGlobal(QPointF(12, 34)), c.button, c.buttons, c.mods);
        // The event is handled at once but its message is queued, which is why take runs the loop
        // before looking.
        QCoreApplication::sendEvent(widget, &ev);
        auto got = take(WM_MOUSEFIRST, WM_MOUSELAST);
        // An assertion rather than an expectation, because the lines below index the list.
        ASSERT_EQ(got.size(), 1u) << c.msg;
        EXPECT_EQ(got[0].message, c.msg);
        EXPECT_EQ(got[0].wParam, c.wp) << c.msg;
        EXPECT_EQ(GET_X_LPARAM(got[0].lParam), 12);
        EXPECT_EQ(GET_Y_LPARAM(got[0].lParam), 34);
    }
    // Without CS_DBLCLKS a double click is a second press.
    HWND plain = CreateWindowEx(0, "GdiBackendTestNoDbl", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 50, 50, nullptr,
                                nullptr, nullptr, nullptr);
    // The plain window uses the same procedure, so its creation may have added to the list.
    g_msgs.clear();
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(3, 4), QPointF(3, 4), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
    QCoreApplication::sendEvent(static_cast<QWidget*>(plain->backend), &dbl);
    auto got = take(WM_MOUSEFIRST, WM_MOUSELAST);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].message, UINT(WM_LBUTTONDOWN));
    DestroyWindow(plain);
}

TEST_F(GdiBackend, KeyEventsBecomeMessages) {
    // A chr of -1 means that no WM_CHAR may follow. Delete is such a case although Qt gives it a
    // text, and so is Alt with X, which arrives as a system key. Ctrl with C does give a
    // character, 3, as C is the third letter. The two rows for 7 show that only the keypad
    // modifier separates the key codes.
    struct {
        int key;
        Qt::KeyboardModifiers mods;
        const char* text;
        UINT msg;
        WPARAM vk;
        int chr;
    } cases[] = {
        {Qt::Key_A, Qt::NoModifier, "a", WM_KEYDOWN, 'A', 'a'},
        {Qt::Key_7, Qt::NoModifier, "7", WM_KEYDOWN, '7', '7'},
        {Qt::Key_7, Qt::KeypadModifier, "7", WM_KEYDOWN, VK_NUMPAD0 + 7, '7'},
        {Qt::Key_F5, Qt::NoModifier, "", WM_KEYDOWN, VK_F5, -1},
        {Qt::Key_Left, Qt::NoModifier, "", WM_KEYDOWN, VK_LEFT, -1},
        {Qt::Key_Return, Qt::NoModifier, "\r", WM_KEYDOWN, VK_RETURN, '\r'},
        {Qt::Key_Escape, Qt::NoModifier, "\x1b", WM_KEYDOWN, VK_ESCAPE, 0x1B},
        {Qt::Key_Delete, Qt::NoModifier, "\x7f", WM_KEYDOWN, VK_DELETE, -1},
        {Qt::Key_PageDown, Qt::NoModifier, "", WM_KEYDOWN, VK_NEXT, -1},
        {Qt::Key_X, Qt::AltModifier, "x", WM_SYSKEYDOWN, 'X', -1},
        {Qt::Key_C, Qt::ControlModifier, "\x03", WM_KEYDOWN, 'C', 3},
    };
    for (auto& c : cases) {
        QKeyEvent ev(QEvent::KeyPress, c.key, c.mods, QString::fromLatin1(c.text));
        QCoreApplication::sendEvent(widget, &ev);
        auto got = take(WM_KEYFIRST, WM_KEYLAST);
        ASSERT_GE(got.size(), 1u) << c.key;
        EXPECT_EQ(got[0].message, c.msg) << c.key;
        EXPECT_EQ(got[0].wParam, c.vk) << c.key;
        // The low 16 bits of lParam hold the repeat count.
        EXPECT_EQ(got[0].lParam & 0xFFFF, 1) << "repeat count";
        if (c.chr >= 0) {
            ASSERT_EQ(got.size(), 2u) << c.key;
            EXPECT_EQ(got[1].message, UINT(WM_CHAR));
            EXPECT_EQ(got[1].wParam, WPARAM(c.chr));
        } else {
            // Other messages may follow the key, only not a character.
            for (std::size_t i = 1; i < got.size(); ++i) EXPECT_NE(got[i].message, UINT(WM_CHAR)) << c.key;
        }
        // Releases the key, so that the next row does not start with it held; its messages are
        // thrown away below.
        QKeyEvent up(QEvent::KeyRelease, c.key, c.mods, QString());
        QCoreApplication::sendEvent(widget, &up);
        PumpMessages();
        g_msgs.clear();
    }
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
    QCoreApplication::sendEvent(widget, &down);
    // The key is down at once; for the program's messages once it takes the key's own.
    EXPECT_TRUE(GetAsyncKeyState(VK_SHIFT) & 0x8000);
    // No loop has run since the press, so its message is still waiting and this state has not
    // changed yet.
    EXPECT_FALSE(GetKeyState(VK_SHIFT) & 0x8000);
    QKeyEvent up(QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &up);
    EXPECT_FALSE(GetAsyncKeyState(VK_SHIFT) & 0x8000);
    auto got = take(WM_KEYFIRST, WM_KEYLAST);
    // Both were still queued: the press first, then the release that is checked next.
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1].message, UINT(WM_KEYUP));
    EXPECT_TRUE(got[1].lParam & (LPARAM(1) << 31));  // transition bit of a release
    EXPECT_FALSE(GetKeyState(VK_SHIFT) & 0x8000);
}

TEST_F(GdiBackend, UserResizeArrivesAsWmSize) {
    widget->resize(200, 150);
    QApplication::processEvents();
    auto got = take(WM_SIZE, WM_SIZE);
    ASSERT_FALSE(got.empty());
    // The last message counts, as a resize may arrive in several steps. The width is in the low
    // word and the height in the high word.
    EXPECT_EQ(LOWORD(std::uintptr_t(got.back().lParam)), 200);
    EXPECT_EQ(HIWORD(std::uintptr_t(got.back().lParam)), 150);
    RECT cr;
    GetClientRect(w, &cr);
    EXPECT_EQ(cr.right, 200);
    EXPECT_EQ(GetWindowImage(w)->width(), 200);  // the image follows the client area
    // The core moving the window moves the widget, without echoing a user resize.
    MoveWindow(w, 5, 6, 120, 90, 1);
    QApplication::processEvents();
    GetClientRect(w, &cr);
    // The widget has the size of the client area, so it is compared with that and not with the 120
    // by 90 given for the whole window.
    EXPECT_EQ(widget->width(), cr.right);
    EXPECT_EQ(widget->height(), cr.bottom);
}

// A window busy for a moment (disabled and minimised, then restored and enabled before the loop
// runs) never looked any different: the toolkit is not told, so nothing is repainted or iconified.
// A state the window keeps reaches the toolkit at the next pass of the loop.
TEST_F(GdiBackend, ATopLevelStateUndoneWithinOnePassNeverReachesTheToolkit) {
    // Counts the two kinds of event and passes them on, so the widget behaves as it would without
    // the filter.
    struct Counter : QObject {
        int states = 0, enables = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::WindowStateChange) ++states;
            if (e->type() == QEvent::EnabledChange) ++enables;
            return false;
        }
    } counter;
    widget->installEventFilter(&counter);
    EnableWindow(w, 0);
    ShowWindow(w, SW_MINIMIZE);
    // The window's own state changes at once; it is only the toolkit that hears of it later.
    EXPECT_TRUE(IsIconic(w));
    EXPECT_FALSE(IsWindowEnabled(w));
    ShowWindow(w, SW_RESTORE);
    EnableWindow(w, 1);
    // This pass would hand over a state that differs from what the toolkit knows. Both are back
    // where they began, so neither counter may move.
    PumpMessages();
    QApplication::processEvents();
    EXPECT_EQ(counter.states, 0);
    EXPECT_EQ(counter.enables, 0);
    EXPECT_FALSE(widget->isMinimized());
    EXPECT_TRUE(widget->isEnabled());

    ShowWindow(w, SW_MINIMIZE);
    EnableWindow(w, 0);
    PumpMessages();
    EXPECT_TRUE(widget->isMinimized());
    EXPECT_FALSE(widget->isEnabled());
    // Only the minimising is undone; the window stays disabled for the focus check below.
    ShowWindow(w, SW_RESTORE);
    PumpMessages();
    EXPECT_FALSE(widget->isMinimized());
    // Enabled again, a control of the window takes the focus at once: the toolkit would give none
    // to a disabled window.
    HWND field =
        CreateWindowEx(0, "GdiBackendTest", "", WS_CHILD | WS_VISIBLE, 4, 4, 40, 20, w, nullptr, nullptr, nullptr);
    ASSERT_TRUE(field);
    EnableWindow(w, 1);
    SetFocus(field);
    // No loop has run since EnableWindow, so the waiting state must have been handed over by the
    // calls themselves.
    EXPECT_TRUE(widget->isEnabled());
    widget->removeEventFilter(&counter);
}

// The toolkit's standard icons (a sub-window's title bar and system menu) are made once, not
// read again for every window.
TEST_F(GdiBackend, StandardIconsAreMadeOnce) {
    QStyle* style = QApplication::style();
    for (QStyle::StandardPixmap sp : {QStyle::SP_TitleBarMenuButton, QStyle::SP_TitleBarCloseButton}) {
        const QIcon first = style->standardIcon(sp, nullptr, widget), again = style->standardIcon(sp, nullptr, widget);
        EXPECT_FALSE(first.isNull());
        // Icons that share their data have equal cache keys, so two icons built separately would
        // differ here.
        EXPECT_EQ(first.cacheKey(), again.cacheKey());
    }
}

TEST_F(GdiBackend, CloseButtonSendsWmCloseAndWindowStays) {
    // A close event sent to the widget stands for a click on the close button.
    QCloseEvent ev;
    QCoreApplication::sendEvent(widget, &ev);
    auto got = take(WM_CLOSE, WM_CLOSE);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_TRUE(IsWindow(w));
    EXPECT_TRUE(widget->isVisible());
    g_destroyOnClose = true;  // the default procedure destroys it
    QCloseEvent again;
    QCoreApplication::sendEvent(widget, &again);
    // Checked without running the loop: the close is carried through while the event is being
    // sent.
    EXPECT_FALSE(IsWindow(w));
    // Qt carries out deferred deletions only in its loop, so they are sent by hand here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(GdiBackend, MessageBoxShowsAndAnswers) {
    // A press of -1 clicks whatever button is the default. In the first row MB_DEFBUTTON2 makes
    // that the second of Yes, No and Cancel, hence IDNO.
    struct {
        UINT type;
        int press;
        int want;
    } cases[] = {
        {MB_YESNOCANCEL | MB_DEFBUTTON2 | MB_ICONQUESTION, -1, IDNO},  // the default button
        {MB_OKCANCEL, QMessageBox::Cancel, IDCANCEL},
        {MB_ABORTRETRYIGNORE | MB_ICONHAND, QMessageBox::Retry, IDRETRY},
        {MB_OK, -1, IDOK},
    };
    for (auto& c : cases) {
        QString seenText;
        // MessageBox does not return until it is answered, so the answer is set up beforehand: the
        // timer fires inside the box's own loop, when the box is the active modal widget.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            seenText = box->text();
            QAbstractButton* b = c.press < 0 ? box->defaultButton() : box->button(QMessageBox::StandardButton(c.press));
            if (b) b->click();
        });
        EXPECT_EQ(MessageBox(w, "Proceed?", "Brevinor", c.type), c.want) << c.type;
        // The text is filled in only when the timer found a box, so this also shows that one was
        // on the screen.
        EXPECT_EQ(seenText, QStringLiteral("Proceed?"));
    }
}

}  // namespace
