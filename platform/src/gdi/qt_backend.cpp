// The Qt Widgets backend: every window a widget (children inside their parent's widget),
// kept in step with the window core; the retained image shown on paint; Qt input turned
// into messages queued for the loop, which a loop run by Qt (a modal box, a popup menu)
// keeps dispatching.
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QProxyStyle>
#include <QCloseEvent>
#include <QCursor>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPointer>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>
#include <atomic>
#include <cstdlib>
#include <deque>
#include <map>
#include <utility>
#include "gdi/gdi_internal.h"
#include "gdi/qt_backend.h"
#include "plat/app/dialog.h"
#include "plat/app/resource.h"
#include "plat/clock.h"
#include "plat/msgbox.h"
#include "plat/unattended.h"

namespace plat {

bool g_qtSyncing = false;
// The window the layer last asked the toolkit to activate, and when. Activations the toolkit
// reports for other windows shortly after are its older requests catching up: taking them
// would ask again for the other window, and two windows would hand activation back and forth.
QPointer<QWidget> g_requestedActive;
DWORD g_requestedAt = 0;
constexpr DWORD kActivationSettleMs = 250;

namespace {

int g_eventDepth = 0;  // Qt event handlers running that called window procedures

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

// The characters of a queued key press, queued in their turn when the loop translates it.
struct PendingChars {
    MSG key;
    std::vector<MSG> chars;
};
std::deque<PendingChars>& Pending() {
    static std::deque<PendingChars> q;
    return q;
}

bool SameMsg(const MSG& a, const MSG& b) {
    return a.hwnd == b.hwnd && a.message == b.message && a.wParam == b.wParam && a.lParam == b.lParam &&
           a.time == b.time;
}

void TranslateKey(const MSG& m) {
    auto& q = Pending();
    for (auto it = q.begin(); it != q.end(); ++it) {
        if (!SameMsg(it->key, m)) continue;
        // Next in the queue, before input that came later, in their order.
        for (auto c = it->chars.rbegin(); c != it->chars.rend(); ++c) PostInputMessage(*c, true);
        q.erase(q.begin(), it + 1);  // older presses were taken without translation
        return;
    }
}

void PostInput(HWND w, UINT msg, WPARAM wp, LPARAM lp, QPoint global) {
    if (!w || !IsLiveWindow(w)) return;
    PostInputMessage(MSG{w, msg, wp, lp, GetTickCount(), POINT{global.x(), global.y()}});
}

// Loop levels of Qt at each wait of the layer's own loop that is running, innermost last. A
// deeper Qt loop (QDialog::exec, QMenu::exec) runs without the layer's loop: it needs the
// layer's queue pumped for it.
std::vector<int>& PlatLevels() {
    static std::vector<int> v;
    return v;
}
int QtLoopLevel() { return QThread::currentThread()->loopLevel(); }
bool QtLoopNeedsPump() {
    const int base = PlatLevels().empty() ? 0 : PlatLevels().back();
    return QtLoopLevel() > base;
}

// Dispatches the layer's posted messages, paints and timers while a Qt loop runs alone.
void ApplyDeferredTopStates();

class Pumper : public QObject {
public:
    Pumper() {
        tick_.setInterval(10);
        QObject::connect(&tick_, &QTimer::timeout, this, [this] {
            if (!QtLoopNeedsPump())
                tick_.stop();
            else
                pump();
        });
    }
    void pump() {
        if (!QtLoopNeedsPump()) return;
        // While it pumps it is the layer's loop at this level; a deeper Qt loop opened by a
        // message it dispatches gets pumped in its turn.
        PlatLevels().push_back(QtLoopLevel());
        {
            EventScope scope;
            PumpMessages();
        }
        PlatLevels().pop_back();
        // Timers fall due while the Qt loop waits: look again soon.
        if (QtLoopNeedsPump() && !tick_.isActive()) tick_.start();
    }
    void blocking() {
        if (!tick_.isActive() && QtLoopNeedsPump())
            QCoreApplication::postEvent(this, new QEvent(QEvent::User), Qt::HighEventPriority);
    }

    // One wake-up waits in the toolkit's queue at a time: a thousand posted messages or
    // invalidated windows between two loop passes need one.
    std::atomic<bool> wakePending{false};

protected:
    bool event(QEvent* e) override {
        if (e->type() != QEvent::User) return QObject::event(e);
        wakePending = false;
        ApplyDeferredTopStates();  // a loop of the toolkit's own runs here too
        pump();
        return true;
    }

private:
    QTimer tick_;
};

Pumper* g_pumper = nullptr;

}  // namespace

EventScope::EventScope() { ++g_eventDepth; }
EventScope::~EventScope() { --g_eventDepth; }

void InputDelivered() { PostMessage(nullptr, WM_NULL, 0, 0); }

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
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_End: return VK_END;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt:
    case Qt::Key_AltGr: return VK_MENU;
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
    case Qt::Key_Semicolon:
    case Qt::Key_Colon: return 0xBA;
    case Qt::Key_Equal: return 0xBB;
    case Qt::Key_Comma:
    case Qt::Key_Less: return 0xBC;
    case Qt::Key_Underscore: return 0xBD;
    case Qt::Key_Greater: return 0xBE;
    case Qt::Key_Question: return 0xBF;
    case Qt::Key_QuoteLeft:
    case Qt::Key_AsciiTilde: return 0xC0;
    case Qt::Key_BracketLeft:
    case Qt::Key_BraceLeft: return 0xDB;
    case Qt::Key_Backslash:
    case Qt::Key_Bar: return 0xDC;
    case Qt::Key_BracketRight:
    case Qt::Key_BraceRight: return 0xDD;
    case Qt::Key_Apostrophe:
    case Qt::Key_QuoteDbl: return 0xDE;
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

WinWidget::WinWidget(HWND w, QWidget* parent) : QWidget(parent), hwnd(w) {
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void WinWidget::paintEvent(QPaintEvent* e) {
    requested = QRect();
    if (live() && hwnd->surface) hwnd->surface->reported = QRect();
    if (control) return;  // the Qt control shows the window
    // A pending update is painted by the loop's WM_PAINT, which shows the new image.
    if (live() && hwnd->hasUpdate) ScheduleWmPaint(hwnd);
    QPainter p(this);
    const QImage* img = live() ? GetWindowImage(hwnd) : nullptr;
    if (img && !img->isNull()) {
        // Each rectangle of the area alone: its bounding box is often several times larger
        // (a dialog's face around its controls, two corners of a view), and a clip of one
        // rectangle lets the toolkit copy the rows straight.
        const QRegion& area = e->region();
        if (area.rectCount() <= 1) {
            p.drawImage(e->rect().topLeft(), *img, e->rect());
        } else {
            for (const QRect& r : area) {
                p.setClipRect(r);
                p.drawImage(r.topLeft(), *img, r);
            }
            p.setClipping(false);
        }
        const QRegion rest = QRegion(e->rect()) - QRegion(img->rect());
        for (const QRect& r : rest) p.fillRect(r, Qt::white);
    } else {
        p.fillRect(e->rect(), Qt::white);
    }
}

void WinWidget::mouseMoveEvent(QMouseEvent* e) {
    const QPoint pt = e->position().toPoint();
    PostInput(hwnd, WM_MOUSEMOVE, MouseKeys(e->buttons(), e->modifiers()), MAKELPARAM(pt.x(), pt.y()),
              e->globalPosition().toPoint());
}
void WinWidget::mousePressEvent(QMouseEvent* e) { button(e, 0); }
void WinWidget::mouseReleaseEvent(QMouseEvent* e) { button(e, 1); }
void WinWidget::mouseDoubleClickEvent(QMouseEvent* e) {
    // Only classes that ask for double clicks get them; others see a second press.
    const bool dbl = live() && hwnd->cls && (hwnd->cls->wc.style & CS_DBLCLKS);
    button(e, dbl ? 2 : 0);
}
void WinWidget::button(QMouseEvent* e, int kind) {
    const UINT down = ButtonDownMessage(e->button());
    if (!down) return;
    if (int vk = ButtonVk(e->button())) SetKeyDown(vk, kind != 1);
    if (kind != 1) ActivateMdiChildOf(this);
    const QPoint pt = e->position().toPoint();
    PostInput(hwnd, down + UINT(kind), MouseKeys(e->buttons(), e->modifiers()), MAKELPARAM(pt.x(), pt.y()),
              e->globalPosition().toPoint());
}

void WinWidget::wheelEvent(QWheelEvent* e) {
    const int delta = e->angleDelta().y();
    if (!delta) return;
    const QPoint g = e->globalPosition().toPoint();
    const WPARAM keys = MouseKeys(e->buttons(), e->modifiers());
    PostInput(hwnd, WM_MOUSEWHEEL, WPARAM(MAKELONG(unsigned(keys), unsigned(delta))), MAKELPARAM(g.x(), g.y()), g);
}

namespace {

// A modifier let go while a native control (a line edit) held the keyboard took its release
// with it: before the next key press that comes here the release is posted, so that the key
// state the program reads (accelerators among its readers) is what the user holds.
void ReleaseLostModifiers(const MSG& like, int vk, Qt::KeyboardModifiers held) {
    const struct {
        Qt::KeyboardModifier bit;
        int vk;
    } mods[] = {{Qt::ShiftModifier, VK_SHIFT}, {Qt::ControlModifier, VK_CONTROL}, {Qt::AltModifier, VK_MENU}};
    for (const auto& m : mods) {
        if (m.vk == vk || (held & m.bit) || !(GetAsyncKeyState(m.vk) & 0x8000)) continue;
        SetAsyncKeyDown(m.vk, false);
        MSG up = like;
        up.message = m.vk == VK_MENU ? WM_SYSKEYUP : WM_KEYUP;
        up.wParam = WPARAM(m.vk);
        up.lParam = LPARAM(1u | (1u << 30) | (1u << 31));
        up.lPrivate = kUserKeyInput;
        PostInputMessage(up);
    }
}

}  // namespace

void WinWidget::keyPressEvent(QKeyEvent* e) { key(e, true); }
void WinWidget::keyReleaseEvent(QKeyEvent* e) { key(e, false); }
void WinWidget::keyFromControl(QKeyEvent* e) { key(e, e->type() == QEvent::KeyPress); }
void WinWidget::key(QKeyEvent* e, bool down) {
    if (!live()) return;
    const int vk = VirtualKeyOf(e->key(), e->modifiers());
    const bool alt = (e->modifiers() & Qt::AltModifier) || e->key() == Qt::Key_Alt;
    const std::uint32_t scan = e->nativeScanCode() > 8 ? (e->nativeScanCode() - 8) & 0xFF : 0;
    LPARAM lp = LPARAM(1 | (scan << 16) | (alt ? (1u << 29) : 0u));
    if (!down)
        lp |= LPARAM((1u << 30) | (1u << 31));
    else if (e->isAutoRepeat())
        lp |= LPARAM(1u << 30);
    const QPoint pt = QCursor::pos();
    MSG keyMsg{hwnd, 0, 0, lp, GetTickCount(), POINT{pt.x(), pt.y()}};
    if (down) ReleaseLostModifiers(keyMsg, vk, e->modifiers());
    if (vk) {
        SetAsyncKeyDown(vk, down);
        keyMsg.lPrivate = kUserKeyInput;
        const bool sys = alt || vk == VK_F10;
        keyMsg.message = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
        keyMsg.wParam = WPARAM(vk);
        PostInputMessage(keyMsg);
    }
    if (!down) return;
    // The characters come when the loop translates the key press, so that an accelerator
    // that takes the key leaves none.
    PendingChars pc;
    pc.key = keyMsg;
    QString text = e->text();
    if ((e->modifiers() & Qt::ControlModifier) && e->key() >= Qt::Key_A && e->key() <= Qt::Key_Z)
        text = QString(QChar(e->key() - Qt::Key_A + 1));  // control characters, as typed
    for (char32_t c : text.toUcs4()) {
        if (c == 0x7F ||
            (c < 0x20 && c != '\r' && c != '\t' && c != 0x1B && c != '\b' && !(e->modifiers() & Qt::ControlModifier)))
            continue;
        if (c == '\n') c = '\r';
        pc.chars.push_back(MSG{hwnd, alt ? UINT(WM_SYSCHAR) : UINT(WM_CHAR), WPARAM(c), lp, keyMsg.time, keyMsg.pt});
    }
    if (pc.chars.empty()) return;
    if (!vk) {
        // No key code to translate: the characters alone.
        for (const MSG& m : pc.chars) PostInputMessage(m);
        return;
    }
    Pending().push_back(std::move(pc));
    if (Pending().size() > 64) Pending().pop_front();  // key presses nobody translated
}

void WinWidget::resizeEvent(QResizeEvent*) {
    if (area) area->setGeometry(rect());
    if (control) control->setGeometry(rect());
    if (hbar || vbar) SyncScrollBars(this);
    geometryFromQt();
}
void WinWidget::moveEvent(QMoveEvent*) {
    // A frame's client sits under its menu bar. A window that took its bar while it was shown
    // was a top-level a moment ago, and the window manager's late placing of that top-level
    // can move it to the frame's corner, over the bar.
    if (hostKind == Host::Frame && !g_qtSyncing) {
        const QPoint under(0, MenuBarHeight(this));
        if (pos() != under) {
            move(under);
            return;
        }
    }
    geometryFromQt();
}
void WinWidget::geometryFromQt() {
    if (g_qtSyncing || !live()) return;
    const RECT r = WindowRectOf(this);
    const RECT& o = hwnd->rect;
    if (r.left == o.left && r.top == o.top && r.right == o.right && r.bottom == o.bottom) return;
    EventScope scope;
    NotifyGeometry(hwnd, r);
}

void WinWidget::closeEvent(QCloseEvent* e) {
    // The window stays unless its procedure destroys it.
    e->ignore();
    closeFromQt();
}
void WinWidget::closeFromQt() {
    if (!live()) return;
    EventScope scope;
    SendMessage(hwnd, WM_CLOSE, 0, 0);
    InputDelivered();
}

namespace {
// True while the toolkit still reports an activation or focus older than the layer's last
// activation request.
bool StaleActivation(const QWidget* w) {
    return g_requestedActive && g_requestedActive != w->window() &&
           GetTickCount() - g_requestedAt < kActivationSettleMs;
}
}  // namespace

void FocusFromQt(HWND h, const QWidget* w) {
    if (g_qtSyncing || !IsLiveWindow(h) || GetFocus() == h || StaleActivation(w)) return;
    EventScope scope;
    SetFocus(h);
}

void WinWidget::focusInEvent(QFocusEvent*) {
    if (live()) FocusFromQt(hwnd, this);
}

void WinWidget::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    if (e->type() == QEvent::ActivationChange && hostKind == Host::None && isWindow()) activatedFromQt();
}
namespace {
// The window that takes the activation the toolkit gives w: w itself, or, while w is disabled
// (the owner of a modal dialog), its frontmost enabled pop-up, as a click on a disabled owner
// activates its dialog on Windows.
HWND ActivationTarget(HWND w) {
    if (w->enabled) return w;
    for (HWND t : AllWindows()) {
        if ((t->style & WS_CHILD) || !t->visible || !t->enabled || t == w) continue;
        for (HWND o = t->owner; o; o = o->owner)
            if (o == w) return t;
    }
    return nullptr;
}
}  // namespace

void WinWidget::activatedFromQt() {
    if (g_qtSyncing || !live() || !outer()->isActiveWindow() || GetActiveWindow() == hwnd) return;
    if (StaleActivation(outer())) return;
    g_requestedActive = nullptr;
    EventScope scope;
    HWND target = ActivationTarget(hwnd);
    if (!target) return;
    if (target != GetActiveWindow())
        SetActiveWindow(target);
    else if (WindowBackend* b = Backend())
        b->activateRequested(target);  // the toolkit's side only
}

bool IsDialogWindow(HWND w) {
    if (!IsLiveWindow(w) || (w->style & WS_CHILD)) return false;
    if (w->cls && w->cls->name == kDialogClass) return true;
    return w->owner && (w->style & WS_POPUP) && (w->style & WS_CAPTION) == WS_CAPTION;
}

Qt::WindowFlags TopLevelFlags(HWND w) {
    // Outlines and tips: above everything, never activated, left alone by the manager.
    if (w->exStyle & kExNoActivate) return Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus;
    const DWORD st = w->style;
    Qt::WindowFlags f = (w->exStyle & WS_EX_TOOLWINDOW) ? Qt::Tool : IsDialogWindow(w) ? Qt::Dialog : Qt::Window;
    if ((st & WS_POPUP) && (st & WS_CAPTION) != WS_CAPTION) {
        f |= Qt::FramelessWindowHint;
    } else {
        // The title bar has the buttons the window's style asks for, as on Windows.
        f |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
        if (st & WS_SYSMENU) f |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        if (st & WS_MINIMIZEBOX) f |= Qt::WindowMinimizeButtonHint;
        if (st & WS_MAXIMIZEBOX) f |= Qt::WindowMaximizeButtonHint;
    }
    if (w->exStyle & WS_EX_TOPMOST) f |= Qt::WindowStaysOnTopHint;
    return f;
}

QWidget* OwnerWidget(HWND owner) {
    WinWidget* ow = WinWidgetOf(owner ? GetAncestorTopLevel(owner) : nullptr);
    return ow ? ow->window() : nullptr;
}

QWidget* DialogParent(HWND owner) { return OwnerWidget(owner && IsLiveWindow(owner) ? owner : GetActiveWindow()); }

void SetTransientOwner(QWidget* top, QWidget* owner) {
    if (!top || !top->isWindow()) return;
    // Only windows that exist on the display can own: a hidden owner made native now could
    // not take a menu bar's frame later.
    QWindow* tp = owner && owner != top && owner->windowHandle() ? owner->windowHandle() : nullptr;
    top->winId();
    if (QWindow* h = top->windowHandle(); h && h->transientParent() != tp) h->setTransientParent(tp);
}

void ApplyOwner(WinWidget* wg) {
    if (wg->live() && wg->isTop()) SetTransientOwner(wg->outer(), OwnerWidget(wg->hwnd->owner));
}

WinWidget* WinWidgetOf(HWND w) { return w && IsLiveWindow(w) ? static_cast<WinWidget*>(w->backend) : nullptr; }

RECT WindowRectOf(WinWidget* wg) {
    // Windows have no frame of their own: the widget is the whole window, its geometry in
    // the parent's client coordinates for a child and on the screen for a top-level one.
    // A host (the menu bar's, an MDI sub-window) has the window's place and adds its own
    // decorations to its size, as the toolkit's frame does.
    if (wg->hostKind == WinWidget::Host::Mdi) return MdiChildRect(wg);
    QRect g = wg->geometry();
    if (wg->hostKind == WinWidget::Host::Frame) {
        g = QRect(wg->host->geometry().topLeft(), wg->size());
        wg->hwnd->clientOffset = POINT{wg->x(), wg->y()};
    }
    return RECT{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
}

namespace {
// A window with a caption and no sizing border (a dialog) keeps its size: the window manager
// offers no resizing or maximising.
void KeepSize(WinWidget* wg, QWidget* top, int cx, int cy) {
    const DWORD st = wg->hwnd->style;
    if (!wg->isTop() || (st & WS_CAPTION) != WS_CAPTION || (st & WS_THICKFRAME)) return;
    top->setMinimumSize(cx, cy);
    top->setMaximumSize(cx, cy);
}
}  // namespace

void ApplyGeometry(WinWidget* wg) { ApplyGeometry(wg, wg->hwnd->rect); }

void ApplyGeometry(WinWidget* wg, const RECT& r) {
    const int cx = std::max<LONG>(0, r.right - r.left), cy = std::max<LONG>(0, r.bottom - r.top);
    SyncScope sync;
    switch (wg->hostKind) {
    case WinWidget::Host::Mdi: ApplyMdiChildGeometry(wg); break;
    case WinWidget::Host::Frame: {
        const int mbh = MenuBarHeight(wg);
        KeepSize(wg, wg->host, cx, cy + mbh);
        wg->host->setGeometry(r.left, r.top, cx, cy + mbh);
        wg->setGeometry(0, mbh, cx, cy);
        wg->hwnd->clientOffset = POINT{0, mbh};
        break;
    }
    default:
        KeepSize(wg, wg, cx, cy);
        wg->setGeometry(r.left, r.top, cx, cy);
        break;
    }
}

namespace {

// The offscreen platform stacks no windows (and says so for every try).
bool CanRaise() { return QGuiApplication::platformName() != QLatin1String("offscreen"); }

QWidget* WidgetOf(HWND w) { return WinWidgetOf(w); }

class QtBackend final : public WindowBackend {
public:
    void created(HWND w) override {
        if (!IsLiveWindow(w) || w->backend) return;
        WinWidget* parent = nullptr;
        if ((w->style & WS_CHILD) && w->parent) {
            parent = WinWidgetOf(w->parent);
            if (!parent) {
                created(w->parent);
                parent = WinWidgetOf(w->parent);
            }
        }
        WinWidget* wg = nullptr;
        if (parent && parent->area) {
            wg = new WinWidget(w, nullptr);
            w->backend = wg;
            AdoptMdiChild(parent, wg);
        } else {
            wg = new WinWidget(w, parent);
            w->backend = wg;
        }
        if (!parent) {
            wg->setWindowFlags(TopLevelFlags(w));
            if (w->exStyle & kExNoActivate) wg->setAttribute(Qt::WA_ShowWithoutActivating);
        }
        if (IsMdiClientWindow(w)) MakeMdiArea(wg);
        if (IsStandardControl(w)) SyncControl(wg);
        if (w->style & (WS_HSCROLL | WS_VSCROLL)) SyncScrollBars(wg);
        textChanged(w);
        if (!parent && w->menu) ShowMenuBar(w);
        geometryChanged(w);
        enabledChanged(w);
        visibilityChanged(w);
    }

    void destroyed(HWND w) override {
        auto* wg = static_cast<WinWidget*>(w ? w->backend : nullptr);
        if (!wg) return;
        w->backend = nullptr;
        wg->hwnd = nullptr;
        // Qt descendants of this widget belong to windows the core destroys too.
        // (WinWidget has no meta-object of its own: findChildren<WinWidget*> would match any widget.)
        for (QWidget* c : wg->findChildren<QWidget*>()) {
            auto* cw = dynamic_cast<WinWidget*>(c);
            if (!cw) continue;
            if (cw->hwnd && IsLiveWindow(cw->hwnd)) cw->hwnd->backend = nullptr;
            cw->hwnd = nullptr;
        }
        QWidget* top = wg->outer();
        SyncScope sync;
        if (wg->hostKind == WinWidget::Host::Mdi)
            if (auto* sub = qobject_cast<QMdiSubWindow*>(top); sub && sub->mdiArea())
                sub->mdiArea()->removeSubWindow(sub);
        top->hide();
        if (g_eventDepth > 0)
            top->deleteLater();  // a handler of this widget may be running
        else
            delete top;
    }

    void visibilityChanged(HWND w) override {
        WinWidget* wg = WinWidgetOf(w);
        if (!wg) return;
        if (wg->hostKind == WinWidget::Host::Mdi) {
            ApplyMdiChildVisibility(wg);
            return;
        }
        QWidget* top = wg->outer();
        // A shown window minimised and restored again before the loop runs never looked any
        // different: the toolkit hears the state it ends the pass in (no iconify, no repaint).
        if (wg->isTop() && w->visible && top->isVisible() && !w->maximized && !top->isMaximized() &&
            (w->minimized || top->isMinimized())) {
            DeferTopState(w);
            return;
        }
        ApplyTopState(w, wg);
    }

    void ApplyTopState(HWND w, WinWidget* wg) {
        QWidget* top = wg->outer();
        {
            SyncScope sync;
            if (wg->hostKind == WinWidget::Host::Frame) wg->setVisible(true);
            const bool isTop = wg->isTop();
            if (isTop && w->visible) ApplyOwner(wg);
            if (!w->visible)
                top->hide();
            else if (isTop && w->minimized)
                top->showMinimized();
            else if (isTop && w->maximized) {
                // The window manager keeps the size a window had before it was maximised for
                // its restore: that is the normal size, not the screen's.
                if (!top->isMaximized()) ApplyGeometry(wg, w->normalRect);
                top->showMaximized();
            } else if (isTop && (top->isMinimized() || top->isMaximized()))
                top->showNormal();
            else
                top->show();
        }
        // Maximising gives the window the screen's size: the core learns it.
        if (w->visible && wg->isTop() && w->maximized) Sync(wg);
        // A window activated while hidden (a dialog whose control took the focus before the
        // dialog was shown) asks the window manager now: a hidden window cannot ask.
        if (w->visible && wg->isTop() && GetActiveWindow() == w && !top->isActiveWindow()) activateRequested(w);
    }

    void geometryChanged(HWND w) override {
        if (WinWidget* wg = WinWidgetOf(w)) ApplyGeometry(wg);
    }

    void parentChanged(HWND w) override {
        WinWidget* wg = WinWidgetOf(w);
        if (wg && wg->isTop() && !(w->style & WS_CHILD)) ApplyOwner(wg);  // a new owner
        if (!wg || wg->hostKind != WinWidget::Host::None) return;         // hosted windows stay where they are
        QWidget* parent = (w->style & WS_CHILD) ? WidgetOf(w->parent) : nullptr;
        if (wg->parentWidget() == parent) return;
        {
            SyncScope sync;
            wg->setParent(parent, parent ? Qt::Widget : Qt::Window);
        }
        geometryChanged(w);
        visibilityChanged(w);
    }

    void textChanged(HWND w) override {
        WinWidget* wg = WinWidgetOf(w);
        if (!wg) return;
        // A progress text set at every step of a run is laid out once a pass, with the texts it
        // had in between never shown anyway.
        if (ShowsStaticText(wg) && !wg->isWindow()) {
            if (std::find(deferredTexts.begin(), deferredTexts.end(), w) == deferredTexts.end()) {
                deferredTexts.push_back(w);
                wake();
            }
            return;
        }
        ShowText(w, wg);
    }

    void ShowText(HWND w, WinWidget* wg) {
        const QString t = QString::fromUtf8(w->title.c_str());
        wg->setWindowTitle(t);
        if (wg->host) wg->host->setWindowTitle(t);
        if (wg->control) SyncControl(wg);
    }

    void enabledChanged(HWND w) override {
        WinWidget* wg = WinWidgetOf(w);
        // A window disabled and enabled again within one pass (busy for a moment) is not
        // repainted twice in the disabled colours.
        if (wg && wg->isTop() && wg->isVisible()) {
            DeferTopState(w);
            return;
        }
        if (QWidget* q = WidgetOf(w)) q->setEnabled(w->enabled);
    }

    // Top-level states waiting for the end of the pass, in the order they were changed, and
    // static controls whose text changed.
    std::vector<HWND> deferred, deferredTexts;

    void DeferTopState(HWND w) {
        if (std::find(deferred.begin(), deferred.end(), w) == deferred.end()) deferred.push_back(w);
        wake();
    }

    void ApplyDeferred() {
        std::vector<HWND> texts;
        texts.swap(deferredTexts);
        for (HWND w : texts)
            if (WinWidget* wg = IsLiveWindow(w) ? WinWidgetOf(w) : nullptr) ShowText(w, wg);
        while (!deferred.empty()) {
            std::vector<HWND> now;
            now.swap(deferred);
            for (HWND w : now) ApplyDeferredState(w);
        }
    }

    // A window asking for the activation or the focus first shows the state it is in now; only
    // a disabling waits for the end of the pass (the toolkit gives no input to a disabled window).
    void ApplyDeferredOf(HWND w) {
        if (std::find(deferred.begin(), deferred.end(), w) != deferred.end()) ApplyDeferredState(w, false);
    }

    void ApplyDeferredState(HWND w, bool disabling = true) {
        WinWidget* wg = IsLiveWindow(w) ? WinWidgetOf(w) : nullptr;
        if (!wg) return;
        QWidget* top = wg->outer();
        if ((disabling || w->enabled) && wg->isEnabled() != w->enabled) {
            wg->setEnabled(w->enabled);
            if (w->enabled) FocusIntoEnabled(w);
        }
        const bool minimised = w->visible && w->minimized;
        if (top->isMinimized() != minimised || top->isVisible() != w->visible) ApplyTopState(w, wg);
    }

    // The toolkit gives no focus to a disabled window: a focus that the layer moved into one
    // while it was disabled (a dialog that ends while the main window is busy) reaches the
    // toolkit when the window is enabled again, or the keys would go nowhere.
    void FocusIntoEnabled(HWND w) {
        HWND f = GetFocus();
        bool inside = false;
        for (HWND h = f; h && !inside && IsLiveWindow(h); h = (h->style & WS_CHILD) ? h->parent : nullptr)
            inside = h == w;
        WinWidget* fw = inside ? WinWidgetOf(f) : nullptr;
        QWidget* target = fw ? (fw->control ? fw->control : fw) : nullptr;
        // A dialog of the toolkit's own that is up keeps the keys.
        if (!target || !target->isEnabled() || QApplication::focusWidget() == target ||
            QApplication::activeModalWidget())
            return;
        SyncScope sync;
        target->setFocus(Qt::OtherFocusReason);
    }

    void focusRequested(HWND w) override {
        for (HWND top = w; top && IsLiveWindow(top); top = (top->style & WS_CHILD) ? top->parent : nullptr)
            ApplyDeferredOf(top);
        WinWidget* wg = WinWidgetOf(w);
        SyncScope sync;
        if (wg)
            (wg->control ? wg->control : wg)->setFocus(Qt::OtherFocusReason);
        else if (QWidget* f = QApplication::focusWidget(); f && dynamic_cast<WinWidget*>(f))
            f->clearFocus();
    }

    void activateRequested(HWND w) override {
        ApplyDeferredOf(w);
        WinWidget* wg = WinWidgetOf(w);
        if (!wg) return;
        SyncScope sync;
        if (CanRaise()) wg->window()->raise();
        g_requestedActive = wg->window();
        g_requestedAt = GetTickCount();
        wg->window()->activateWindow();
    }

    // The wait cursors show over the whole application while they last; another cursor is the
    // cursor of the window under the mouse, as Windows shows a cursor until the mouse moves on.
    void cursorChanged(HCURSOR c) override {
        if (!QCoreApplication::instance()) return;
        const int stock = StockCursorId(c);
        if (stock == 32514 || stock == 32650) {
            const QCursor busy(stock == 32514 ? Qt::WaitCursor : Qt::BusyCursor);
            if (QGuiApplication::overrideCursor())
                QGuiApplication::changeOverrideCursor(busy);
            else
                QGuiApplication::setOverrideCursor(busy);
            return;
        }
        while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
        QWidget* under = QApplication::widgetAt(QCursor::pos());
        if (!under || !dynamic_cast<WinWidget*>(under)) return;
        const QImage* img = CursorImage(c);
        under->setCursor(stock == 32513          ? QCursor(Qt::IBeamCursor)
                         : img && !img->isNull() ? QCursor(QPixmap::fromImage(*img))
                                                 : QCursor(Qt::ArrowCursor));
    }

    void captureChanged(HWND) override {
        QWidget* want = WidgetOf(GetCapture());
        QWidget* grab = QWidget::mouseGrabber();
        if (grab && grab != want) grab->releaseMouse();
        if (want && grab != want && want->isVisible()) want->grabMouse();
    }

    bool showsControl(HWND w) override { return ControlPictureUnseen(WinWidgetOf(w)); }

    void imageChanged(HWND w, const RECT& r) override {
        // Each drawing operation reports its pixels: one growing request stands for them until
        // the next paint, which shows the retained image, so the screen ends the same.
        WinWidget* wg = WinWidgetOf(w);
        if (!wg) return;
        const QRect q(r.left, r.top, r.right - r.left, r.bottom - r.top);
        if (!q.isEmpty() && !wg->requested.contains(q)) {
            wg->requested |= q;
            wg->update(wg->requested);
        }
        // A control repainted itself: its parent may have changed its colours, so a control
        // hears of every drawing.
        if (w->surface) w->surface->reported = wg->control ? QRect() : wg->requested;
        if (wg->control && IsStandardControl(w)) SyncControlColours(wg);
    }

    void processEvents(int timeoutMs) override {
        if (!QCoreApplication::instance()) return;
        ApplyDeferred();
        // The layer's loop runs here: Qt's handlers need not pump the queue for it.
        PlatLevels().push_back(QtLoopLevel());
        if (timeoutMs == 0) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        } else {
            // A timer bounds the wait; any event, or wake(), ends it sooner.
            QTimer t;
            t.setSingleShot(true);
            if (timeoutMs > 0) t.start(timeoutMs);
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        }
        PlatLevels().pop_back();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void wake() override {
        if (g_pumper && !g_pumper->wakePending.exchange(true))
            QCoreApplication::postEvent(g_pumper, new QEvent(QEvent::User), Qt::HighEventPriority);
    }

    void zOrderChanged(HWND w) override {
        WinWidget* wg = WinWidgetOf(w);
        if (!wg || wg->hostKind == WinWidget::Host::Mdi) return;  // the MDI area stacks its own
        if (!wg->isTop()) {
            // Children are kept top first: raising from the bottom up gives that order.
            const std::vector<HWND>& sib = w->parent->children;
            for (auto it = sib.rbegin(); it != sib.rend(); ++it)
                if (WinWidget* c = WinWidgetOf(*it); c && c->hostKind == WinWidget::Host::None) c->raise();
        } else if (CanRaise() && !GetWindow(w, GW_HWNDPREV)) {
            wg->outer()->raise();
        } else if (CanRaise() && !GetWindow(w, GW_HWNDNEXT)) {
            wg->outer()->lower();
        }
    }

    void menuChanged(HWND w) override {
        if (IsLiveWindow(w) && !(w->style & WS_CHILD)) ShowMenuBar(w);
    }

    void mdiChanged(HWND client) override { ShowMdiState(client); }
    SIZE mdiFrameExtra(HWND child) override { return MdiFrameExtra(child); }

    void controlChanged(HWND w) override {
        // A text waiting for the end of the pass brings the rest of the control with it.
        if (std::find(deferredTexts.begin(), deferredTexts.end(), w) != deferredTexts.end()) return;
        if (WinWidget* wg = WinWidgetOf(w)) SyncControl(wg);
    }

    void controlItemsChanged(HWND w, int first, int removed, int inserted) override {
        if (WinWidget* wg = WinWidgetOf(w)) SyncControlItems(wg, first, removed, inserted);
    }
    void controlEditLabel(HWND w, int row) override {
        if (WinWidget* wg = WinWidgetOf(w)) EditControlLabel(wg, row);
    }

    void scrollChanged(HWND w) override {
        if (WinWidget* wg = WinWidgetOf(w)) SyncScrollBars(wg);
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
    static void Sync(WinWidget* wg) {
        const RECT r = WindowRectOf(wg);
        const RECT& o = wg->hwnd->rect;
        if (r.left != o.left || r.top != o.top || r.right != o.right || r.bottom != o.bottom)
            NotifyGeometry(wg->hwnd, r);
    }
};

QtBackend* g_backend = nullptr;

void ApplyDeferredTopStates() {
    if (g_backend) g_backend->ApplyDeferred();
}

}  // namespace

namespace {
bool g_headlessApp = false;  // made for fonts, with no display to show anything on
bool g_offscreenFallback = false;

// The toolkit's own style, drawing as it does, that makes each of its standard icons once: every
// MDI child's title bar and system menu asked for theirs anew, reading their pictures again.
class IconKeepingStyle : public QProxyStyle {
public:
    explicit IconKeepingStyle(const QString& base) : QProxyStyle(base) {}
    QIcon standardIcon(StandardPixmap sp, const QStyleOption* option, const QWidget* widget) const override {
        if (option) return QProxyStyle::standardIcon(sp, option, widget);
        const Qt::LayoutDirection dir = widget ? widget->layoutDirection() : QGuiApplication::layoutDirection();
        const std::pair<int, int> key{int(sp), int(dir)};
        auto it = icons_.find(key);
        if (it == icons_.end()) it = icons_.emplace(key, QProxyStyle::standardIcon(sp, nullptr, widget)).first;
        return it->second;
    }

private:
    mutable std::map<std::pair<int, int>, QIcon> icons_;
};
bool NoDisplay() {
    const char* qpa = std::getenv("QT_QPA_PLATFORM");
    return (!qpa || !*qpa) && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY");
}

// A press in a window of ours while the toolkit holds none active: the window manager's focus
// came before the toolkit had the window (a dialog just closed, on a loaded machine), so no
// focus event will come again and the keys would go nowhere. The click activates it, as the
// manager already has.
class ClickActivates : public QObject {
protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() != QEvent::MouseButtonPress || !o->isWidgetType() || QApplication::activeWindow() ||
            QApplication::activePopupWidget() || QApplication::activeModalWidget())
            return false;
        QWidget* top = static_cast<QWidget*>(o)->window();
        if (top->isVisible() && top->isEnabled() && !(top->windowFlags() & Qt::WindowDoesNotAcceptFocus) &&
            !top->testAttribute(Qt::WA_ShowWithoutActivating))
            QApplication::setActiveWindow(top);
        return false;
    }
};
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
        // Without a display (and no platform named) stay headless rather than abort, or, for a
        // run that needs nobody, go on where nothing is shown.
        if (NoDisplay()) {
            if (!g_offscreenFallback) return false;
            qputenv("QT_QPA_PLATFORM", "offscreen");
            SetUnattended(true);
        }
        // A display named but out of reach leaves the program headless too, rather than
        // aborting inside the toolkit.
        const bool named = !qgetenv("QT_QPA_PLATFORM").isEmpty();
        const bool x11 = !named && !qgetenv("DISPLAY").isEmpty() && qgetenv("WAYLAND_DISPLAY").isEmpty();
        if (x11) qputenv("QT_QPA_PLATFORM", "xcb;offscreen");
        new QApplication(argc, argv);
        if (x11) {
            qunsetenv("QT_QPA_PLATFORM");  // not for the programs this one starts
            if (QGuiApplication::platformName() != QLatin1String("xcb")) {
                if (!g_offscreenFallback) {
                    g_headlessApp = true;
                    return false;
                }
                SetUnattended(true);
            }
        }
    } else if (g_headlessApp) {
        return false;
    }
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return false;
    QApplication::setStyle(new IconKeepingStyle(QApplication::style()->name()));
    if (QGuiApplication::platformName() == QLatin1String("xcb")) qApp->installEventFilter(new ClickActivates);
    g_backend = new QtBackend;
    g_pumper = new Pumper;
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, g_pumper,
                     [] { g_pumper->blocking(); });
    SetBackend(g_backend);
    g_translateKey = &TranslateKey;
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

void SetOffscreenFallback(bool on) { g_offscreenFallback = on; }

bool MayShowModal(const ModalRequest& req, int answer) {
    if (GuiAvailable() && !Unattended()) return true;
    ReportUnanswered(req, answer);
    return false;
}

bool ShowsNothing() {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return false;
    const QString name = QGuiApplication::platformName();
    return name == QLatin1String("offscreen") || name == QLatin1String("minimal");
}

}  // namespace plat
