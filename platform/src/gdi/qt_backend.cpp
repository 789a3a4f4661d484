// The Qt Widgets backend: every window a widget (children inside their parent's widget),
// kept in step with the window core; the retained image shown on paint; Qt input turned
// into the messages window procedures expect.
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>
#include <cstdlib>
#include "gdi/gdi_internal.h"
#include "gdi/qt_backend.h"
#include "plat/msgbox.h"

namespace plat {

namespace {

int g_eventDepth = 0;   // Qt event handlers running that sent messages
bool g_syncing = false; // the backend itself is applying the core's state to Qt

// Scope of one Qt handler that calls into window procedures.
struct EventScope {
    EventScope() { ++g_eventDepth; }
    ~EventScope() { --g_eventDepth; }
};

WPARAM MouseKeys(Qt::MouseButtons b, Qt::KeyboardModifiers m) {
    WPARAM k = 0;
    if (b & Qt::LeftButton) k |= MK_LBUTTON;
    if (b & Qt::RightButton) k |= MK_RBUTTON;
    if (b & Qt::MiddleButton) k |= MK_MBUTTON;
    if (m & Qt::ShiftModifier) k |= MK_SHIFT;
    if (m & Qt::ControlModifier) k |= MK_CONTROL;
    return k;
}

int ButtonVk(Qt::MouseButton b) {
    switch (b) {
    case Qt::LeftButton: return VK_LBUTTON;
    case Qt::RightButton: return VK_RBUTTON;
    case Qt::MiddleButton: return VK_MBUTTON;
    default: return 0;
    }
}

// WM_xBUTTONDOWN for a button; UP is +1, DBLCLK +2.
UINT ButtonDownMessage(Qt::MouseButton b) {
    switch (b) {
    case Qt::LeftButton: return WM_LBUTTONDOWN;
    case Qt::RightButton: return WM_RBUTTONDOWN;
    case Qt::MiddleButton: return WM_MBUTTONDOWN;
    default: return 0;
    }
}

}  // namespace

int VirtualKeyOf(int key, Qt::KeyboardModifiers mods) {
    const bool keypad = (mods & Qt::KeypadModifier) != 0;
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return keypad ? VK_NUMPAD0 + (key - Qt::Key_0) : key;
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return key;
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return VK_F1 + (key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Return: case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Tab: case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_End: return VK_END;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: case Qt::Key_AltGr: return VK_MENU;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_Pause: return VK_PAUSE;
    case Qt::Key_CapsLock: return VK_CAPITAL;
    case Qt::Key_NumLock: return VK_NUMLOCK;
    case Qt::Key_ScrollLock: return VK_SCROLL;
    case Qt::Key_Print: return VK_SNAPSHOT;
    case Qt::Key_Clear: return VK_CLEAR;
    case Qt::Key_Help: return VK_HELP;
    case Qt::Key_Asterisk: return keypad ? int(VK_MULTIPLY) : int('8');
    case Qt::Key_Plus: return keypad ? VK_ADD : 0xBB;
    case Qt::Key_Minus: return keypad ? VK_SUBTRACT : 0xBD;
    case Qt::Key_Period: return keypad ? VK_DECIMAL : 0xBE;
    case Qt::Key_Slash: return keypad ? VK_DIVIDE : 0xBF;
    // Punctuation keys of a US keyboard, shifted or not.
    case Qt::Key_Semicolon: case Qt::Key_Colon: return 0xBA;
    case Qt::Key_Equal: return 0xBB;
    case Qt::Key_Comma: case Qt::Key_Less: return 0xBC;
    case Qt::Key_Underscore: return 0xBD;
    case Qt::Key_Greater: return 0xBE;
    case Qt::Key_Question: return 0xBF;
    case Qt::Key_QuoteLeft: case Qt::Key_AsciiTilde: return 0xC0;
    case Qt::Key_BracketLeft: case Qt::Key_BraceLeft: return 0xDB;
    case Qt::Key_Backslash: case Qt::Key_Bar: return 0xDC;
    case Qt::Key_BracketRight: case Qt::Key_BraceRight: return 0xDD;
    case Qt::Key_Apostrophe: case Qt::Key_QuoteDbl: return 0xDE;
    case Qt::Key_Exclam: return '1';
    case Qt::Key_At: return '2';
    case Qt::Key_NumberSign: return '3';
    case Qt::Key_Dollar: return '4';
    case Qt::Key_Percent: return '5';
    case Qt::Key_AsciiCircum: return '6';
    case Qt::Key_Ampersand: return '7';
    case Qt::Key_ParenLeft: return '9';
    case Qt::Key_ParenRight: return '0';
    default: return 0;
    }
}

// The widget of one window.
class WinWidget : public QWidget {
public:
    WinWidget(HWND w, QWidget* parent) : QWidget(parent), hwnd(w) {
        setMouseTracking(true);
        setFocusPolicy(Qt::NoFocus);
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    HWND hwnd;

protected:
    LRESULT send(UINT msg, WPARAM wp, LPARAM lp) {
        if (!hwnd || !IsLiveWindow(hwnd)) return 0;
        EventScope scope;
        return SendMessage(hwnd, msg, wp, lp);
    }

    void paintEvent(QPaintEvent* e) override {
        // A pending update is painted by the loop's WM_PAINT, which shows the new image.
        if (hwnd && IsLiveWindow(hwnd) && hwnd->hasUpdate) ScheduleWmPaint(hwnd);
        QPainter p(this);
        const QImage* img = hwnd && IsLiveWindow(hwnd) ? GetWindowImage(hwnd) : nullptr;
        if (img && !img->isNull()) {
            p.drawImage(e->rect().topLeft(), *img, e->rect());
            const QRegion rest = QRegion(e->rect()) - QRegion(img->rect());
            for (const QRect& r : rest) p.fillRect(r, Qt::white);
        } else {
            p.fillRect(e->rect(), Qt::white);
        }
    }

    void mouseMoveEvent(QMouseEvent* e) override {
        const QPoint pt = e->position().toPoint();
        send(WM_MOUSEMOVE, MouseKeys(e->buttons(), e->modifiers()), MAKELPARAM(pt.x(), pt.y()));
    }
    void mousePressEvent(QMouseEvent* e) override { button(e, 0); }
    void mouseReleaseEvent(QMouseEvent* e) override { button(e, 1); }
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        // Only classes that ask for double clicks get them; others see a second press.
        const bool dbl = hwnd && IsLiveWindow(hwnd) && hwnd->cls && (hwnd->cls->wc.style & CS_DBLCLKS);
        button(e, dbl ? 2 : 0);
    }
    void button(QMouseEvent* e, int kind) {
        const UINT down = ButtonDownMessage(e->button());
        if (!down) return;
        if (int vk = ButtonVk(e->button())) SetKeyDown(vk, kind != 1);
        const QPoint pt = e->position().toPoint();
        send(down + UINT(kind), MouseKeys(e->buttons(), e->modifiers()), MAKELPARAM(pt.x(), pt.y()));
    }

    void wheelEvent(QWheelEvent* e) override {
        const int delta = e->angleDelta().y();
        if (!delta) return;
        const QPoint g = e->globalPosition().toPoint();
        const WPARAM keys = MouseKeys(e->buttons(), e->modifiers());
        send(WM_MOUSEWHEEL, WPARAM(MAKELONG(unsigned(keys), unsigned(delta))), MAKELPARAM(g.x(), g.y()));
    }

    void keyPressEvent(QKeyEvent* e) override { key(e, true); }
    void keyReleaseEvent(QKeyEvent* e) override { key(e, false); }
    void key(QKeyEvent* e, bool down) {
        const int vk = VirtualKeyOf(e->key(), e->modifiers());
        const bool alt = (e->modifiers() & Qt::AltModifier) || e->key() == Qt::Key_Alt;
        const std::uint32_t scan = e->nativeScanCode() > 8 ? (e->nativeScanCode() - 8) & 0xFF : 0;
        LPARAM lp = LPARAM(1 | (scan << 16) | (alt ? (1u << 29) : 0u));
        if (!down) lp |= LPARAM((1u << 30) | (1u << 31));
        else if (e->isAutoRepeat()) lp |= LPARAM(1u << 30);
        if (vk) {
            SetKeyDown(vk, down);
            const bool sys = alt || vk == VK_F10;
            const UINT msg = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
            send(msg, WPARAM(vk), lp);
        }
        if (!down || !hwnd) return;
        QString text = e->text();
        if ((e->modifiers() & Qt::ControlModifier) && e->key() >= Qt::Key_A && e->key() <= Qt::Key_Z)
            text = QString(QChar(e->key() - Qt::Key_A + 1));  // control characters, as typed
        for (char32_t c : text.toUcs4()) {
            if (c == 0x7F || (c < 0x20 && c != '\r' && c != '\t' && c != 0x1B && c != '\b' &&
                              !(e->modifiers() & Qt::ControlModifier)))
                continue;
            if (c == '\n') c = '\r';
            send(alt ? WM_SYSCHAR : WM_CHAR, WPARAM(c), lp);
            if (!hwnd) return;
        }
    }

    void resizeEvent(QResizeEvent*) override { geometryFromQt(); }
    void moveEvent(QMoveEvent*) override { geometryFromQt(); }
    void geometryFromQt() {
        if (g_syncing || !hwnd || !IsLiveWindow(hwnd)) return;
        const RECT r = WindowRectOf(this, hwnd);
        const RECT& o = hwnd->rect;
        if (r.left == o.left && r.top == o.top && r.right == o.right && r.bottom == o.bottom) return;
        EventScope scope;
        NotifyGeometry(hwnd, r);
    }

    void closeEvent(QCloseEvent* e) override {
        // The window stays unless its procedure destroys it.
        e->ignore();
        send(WM_CLOSE, 0, 0);
    }

    void focusInEvent(QFocusEvent*) override {
        if (g_syncing || !hwnd || !IsLiveWindow(hwnd) || GetFocus() == hwnd) return;
        EventScope scope;
        SetFocus(hwnd);
    }

    void changeEvent(QEvent* e) override {
        QWidget::changeEvent(e);
        if (e->type() != QEvent::ActivationChange || g_syncing || !hwnd || !IsLiveWindow(hwnd)) return;
        if (isWindow() && isActiveWindow() && GetActiveWindow() != hwnd) {
            EventScope scope;
            SetActiveWindow(hwnd);
        }
    }
};

RECT WindowRectOf(QWidget* wg, HWND) {
    // Windows have no frame of their own: the widget is the whole window, its geometry in
    // the parent's client coordinates for a child and on the screen for a top-level one.
    const QRect g = wg->geometry();
    return RECT{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
}

namespace {

// The offscreen platform stacks no windows (and says so for every try).
bool CanRaise() { return QGuiApplication::platformName() != QLatin1String("offscreen"); }

QWidget* WidgetOf(HWND w) { return w && IsLiveWindow(w) ? static_cast<QWidget*>(w->backend) : nullptr; }

class QtBackend final : public WindowBackend {
public:
    void created(HWND w) override {
        if (!IsLiveWindow(w) || w->backend) return;
        QWidget* parent = nullptr;
        if ((w->style & WS_CHILD) && w->parent) {
            parent = WidgetOf(w->parent);
            if (!parent) { created(w->parent); parent = WidgetOf(w->parent); }
        }
        auto* wg = new WinWidget(w, parent);
        if (!parent) {
            Qt::WindowFlags f = Qt::Window;
            if ((w->style & WS_POPUP) && (w->style & WS_CAPTION) != WS_CAPTION) f |= Qt::FramelessWindowHint;
            if (w->exStyle & WS_EX_TOOLWINDOW) f |= Qt::Tool;
            if (w->exStyle & WS_EX_TOPMOST) f |= Qt::WindowStaysOnTopHint;
            wg->setWindowFlags(f);
        }
        w->backend = wg;
        textChanged(w);
        geometryChanged(w);
        enabledChanged(w);
        visibilityChanged(w);
    }

    void destroyed(HWND w) override {
        auto* wg = static_cast<WinWidget*>(w ? w->backend : nullptr);
        if (!wg) return;
        w->backend = nullptr;
        wg->hwnd = nullptr;
        // Qt children of this widget belong to child windows the core destroys too.
        for (QObject* c : wg->children())
            if (auto* cw = dynamic_cast<WinWidget*>(c)) {
                if (cw->hwnd && IsLiveWindow(cw->hwnd)) cw->hwnd->backend = nullptr;
                cw->hwnd = nullptr;
            }
        g_syncing = true;
        wg->hide();
        g_syncing = false;
        if (g_eventDepth > 0) wg->deleteLater();  // a handler of this widget may be running
        else delete wg;
    }

    void visibilityChanged(HWND w) override {
        QWidget* wg = WidgetOf(w);
        if (!wg) return;
        g_syncing = true;
        if (!w->visible) wg->hide();
        else if (wg->isWindow() && w->minimized) wg->showMinimized();
        else if (wg->isWindow() && w->maximized) wg->showMaximized();
        else if (wg->isWindow() && (wg->isMinimized() || wg->isMaximized())) wg->showNormal();
        else wg->show();
        g_syncing = false;
        // Maximising gives the window the screen's size: the core learns it.
        if (w->visible && wg->isWindow() && w->maximized) Sync(wg, w);
    }

    void geometryChanged(HWND w) override {
        QWidget* wg = WidgetOf(w);
        if (!wg) return;
        const RECT& r = w->rect;
        g_syncing = true;
        wg->setGeometry(r.left, r.top, std::max<LONG>(0, r.right - r.left), std::max<LONG>(0, r.bottom - r.top));
        g_syncing = false;
    }

    void parentChanged(HWND w) override {
        QWidget* wg = WidgetOf(w);
        if (!wg) return;
        QWidget* parent = (w->style & WS_CHILD) ? WidgetOf(w->parent) : nullptr;
        if (wg->parentWidget() == parent) return;
        g_syncing = true;
        wg->setParent(parent, parent ? Qt::Widget : Qt::Window);
        g_syncing = false;
        geometryChanged(w);
        visibilityChanged(w);
    }

    void textChanged(HWND w) override {
        if (QWidget* wg = WidgetOf(w)) wg->setWindowTitle(QString::fromUtf8(w->title.c_str()));
    }

    void enabledChanged(HWND w) override {
        if (QWidget* wg = WidgetOf(w)) wg->setEnabled(w->enabled);
    }

    void focusRequested(HWND w) override {
        QWidget* wg = WidgetOf(w);
        g_syncing = true;
        if (wg) wg->setFocus(Qt::OtherFocusReason);
        else if (QWidget* f = QApplication::focusWidget(); f && dynamic_cast<WinWidget*>(f)) f->clearFocus();
        g_syncing = false;
    }

    void activateRequested(HWND w) override {
        QWidget* wg = WidgetOf(w);
        if (!wg) return;
        g_syncing = true;
        if (CanRaise()) wg->window()->raise();
        wg->window()->activateWindow();
        g_syncing = false;
    }

    void captureChanged(HWND) override {
        QWidget* want = WidgetOf(GetCapture());
        QWidget* grab = QWidget::mouseGrabber();
        if (grab && grab != want) grab->releaseMouse();
        if (want && grab != want && want->isVisible()) want->grabMouse();
    }

    void imageChanged(HWND w, const RECT& r) override {
        if (QWidget* wg = WidgetOf(w)) wg->update(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top));
    }

    void processEvents(int timeoutMs) override {
        if (!QCoreApplication::instance()) return;
        if (timeoutMs == 0) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        } else {
            // A timer bounds the wait; any event, or wake(), ends it sooner.
            QTimer t;
            t.setSingleShot(true);
            if (timeoutMs > 0) t.start(timeoutMs);
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void wake() override {
        if (QCoreApplication* app = QCoreApplication::instance())
            QCoreApplication::postEvent(app, new QEvent(QEvent::User), Qt::HighEventPriority);
    }

    void zOrderChanged(HWND w) override {
        QWidget* wg = WidgetOf(w);
        if (!wg) return;
        if (!wg->isWindow()) {
            // Children are kept top first: raising from the bottom up gives that order.
            const std::vector<HWND>& sib = w->parent->children;
            for (auto it = sib.rbegin(); it != sib.rend(); ++it)
                if (QWidget* c = WidgetOf(*it)) c->raise();
        } else if (CanRaise() && !GetWindow(w, GW_HWNDPREV)) {
            wg->raise();
        } else if (CanRaise() && !GetWindow(w, GW_HWNDNEXT)) {
            wg->lower();
        }
    }

    SIZE screenSize() override {
        if (QScreen* s = QGuiApplication::primaryScreen()) return SIZE{s->size().width(), s->size().height()};
        return SIZE{1920, 1080};
    }

    POINT cursorPos() override {
        const QPoint p = QCursor::pos();
        return POINT{p.x(), p.y()};
    }

private:
    static void Sync(QWidget* wg, HWND w) {
        const RECT r = WindowRectOf(wg, w);
        const RECT& o = w->rect;
        if (r.left != o.left || r.top != o.top || r.right != o.right || r.bottom != o.bottom) NotifyGeometry(w, r);
    }
};

QtBackend* g_backend = nullptr;

}  // namespace

namespace {
bool g_headlessApp = false;  // made for fonts, with no display to show anything on
bool NoDisplay() {
    const char* qpa = std::getenv("QT_QPA_PLATFORM");
    return (!qpa || !*qpa) && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY");
}
}  // namespace

void EnsureQtApp() {
    if (QCoreApplication::instance()) return;
    // Fonts need the toolkit even while headless; without a display it renders offscreen.
    static int argc = 1;
    static char name[] = "brevinor";
    static char* argv[] = {name, nullptr};
    if (NoDisplay()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        g_headlessApp = true;
    }
    new QApplication(argc, argv);
}

bool InitGui(int& argc, char** argv) {
    if (g_backend) return true;
    if (!QCoreApplication::instance()) {
        // Without a display (and no platform named) stay headless rather than abort.
        if (NoDisplay()) return false;
        new QApplication(argc, argv);
    } else if (g_headlessApp) {
        return false;
    }
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return false;
    g_backend = new QtBackend;
    SetBackend(g_backend);
    g_showMessageBox = &ShowQtMessageBox;
    g_messageBeep = [](UINT) { QApplication::beep(); };
    // Windows made before the GUI started get their widgets now, parents first.
    for (HWND w : AllWindows()) g_backend->created(w);
    return true;
}

bool InitGuiDefault() {
    static int argc = 1;
    static char name[] = "brevinor";
    static char* argv[] = {name, nullptr};
    return InitGui(argc, argv);
}

bool GuiAvailable() { return g_backend != nullptr; }

}  // namespace plat
