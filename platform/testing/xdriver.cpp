#include "xdriver.h"

#include "plat/menu.h"

#include <gtest/gtest.h>

#include <QAbstractEventDispatcher>
#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QWidget>
#include <QGuiApplication>
#include <QImage>
#include <QMetaObject>
#include <QPointer>
#include <QStyleHints>
#include <QWindow>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>

#include <unistd.h>

// Xlib last: its macros (Status, Bool, None) clash with Qt and the layer.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/XKBlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <poll.h>
#include <xcb/xcb.h>

namespace xdrv {
namespace {

using Clock = std::chrono::steady_clock;

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

template <class F>
bool Poll(int timeout_ms, F&& done) {
    const auto end = Clock::now() + std::chrono::milliseconds(timeout_ms);
    while (true) {
        if (done()) return true;
        if (Clock::now() >= end) return false;
        Sleep(20);
    }
}

// The program's end of the barrier: the toolkit takes its X events in the order the server
// sent them, so once it has seen a change of the marker property on the root window, made after
// some input, it has taken that input too.
class MarkSeen : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        const auto* e = static_cast<const xcb_generic_event_t*>(message);
        if ((e->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return false;
        if (reinterpret_cast<const xcb_property_notify_event_t*>(e)->atom != atom) return false;
        std::lock_guard<std::mutex> lock(m);
        ++seen;
        cv.notify_all();
        return false;
    }
    // On the UI thread: watches the events of the loop that runs now; false when the program
    // has no X connection of its own.
    bool install() {
        if (QGuiApplication::platformName() != "xcb") return false;
        QAbstractEventDispatcher* d = QAbstractEventDispatcher::instance();
        if (!d) return false;
        if (on != d) {
            d->installNativeEventFilter(this);
            on = d;
        }
        return true;
    }
    std::atomic<unsigned long> atom{0};
    std::mutex m;
    std::condition_variable cv;
    unsigned long seen = 0;

private:
    QPointer<QAbstractEventDispatcher> on;
};

MarkSeen& Marks() {
    static MarkSeen* marks = new MarkSeen;  // outlives every loop it watches
    return *marks;
}

int MsLeft(Clock::time_point end) {
    return static_cast<int>(
        std::max<long long>(1, std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count()));
}

// Keysyms of the modifier words in a chord.
KeySym ModifierKeysym(const std::string& m) {
    if (m == "ctrl" || m == "control") return XK_Control_L;
    if (m == "shift") return XK_Shift_L;
    if (m == "alt") return XK_Alt_L;
    if (m == "super") return XK_Super_L;
    return NoSymbol;
}

}  // namespace

Driver::Driver(int timeout_ms) : timeout_ms_(timeout_ms) {
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name) return;
    display_ = XOpenDisplay(name);
    if (!display_) return;
    int ev, er, major, minor;
    if (!XTestQueryExtension(display_, &ev, &er, &major, &minor)) {
        XCloseDisplay(display_);
        display_ = nullptr;
        return;
    }
    // The window manager is ready once it names itself on the root window.
    Poll(5000, [&] { return !window_list(DefaultRootWindow(display_), "_NET_SUPPORTING_WM_CHECK").empty(); });
    probe_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), -10, -10, 1, 1, 0, 0, 0);
    XSelectInput(display_, probe_, PropertyChangeMask);
    Marks().atom = atom("_BRV_XDRIVER_MARK");
}

Driver::~Driver() {
    if (!display_) return;
    if (probe_) XDestroyWindow(display_, probe_);
    XCloseDisplay(display_);
}

// The manager answers a request for the frame extents of a window it does not manage by setting
// them on the window: once that change arrives, it has handled everything the server gave it
// before the request (a click's focus and raise among them).
bool Driver::manager_sync(Clock::time_point end) {
    const Atom extents = atom("_NET_FRAME_EXTENTS");
    XDeleteProperty(display_, probe_, extents);
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = probe_;
    e.xclient.message_type = atom("_NET_REQUEST_FRAME_EXTENTS");
    e.xclient.format = 32;
    XSendEvent(display_, DefaultRootWindow(display_), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    XFlush(display_);
    while (true) {
        XEvent got;
        while (XCheckWindowEvent(display_, probe_, PropertyChangeMask, &got))
            if (got.xproperty.atom == extents && got.xproperty.state == PropertyNewValue) {
                server_time_ = got.xproperty.time;
                return true;
            }
        if (Clock::now() >= end) return false;
        pollfd p{ConnectionNumber(display_), POLLIN, 0};
        ::poll(&p, 1, std::min(MsLeft(end), 100));
    }
}

// The program has taken the X events sent before the marker changed and its loop has taken the
// input messages they made (twice in a row, since the toolkit hands them on a moment later).
bool Driver::program_sync(Clock::time_point end) {
    if (!QCoreApplication::instance()) return true;  // no program in this process
    bool xcb = false;
    if (!on_ui([&] { xcb = Marks().install(); }, MsLeft(end))) return false;
    if (xcb) {
        MarkSeen& marks = Marks();
        std::unique_lock<std::mutex> lock(marks.m);
        const unsigned long before = marks.seen;
        const unsigned long value = before + 1;
        XChangeProperty(display_, DefaultRootWindow(display_), marks.atom, XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&value), 1);
        XFlush(display_);
        if (!marks.cv.wait_until(lock, end, [&] { return marks.seen > before; })) return false;
    }
    for (int quiet = 0; quiet < 2;) {
        bool idle = false;
        if (!on_ui([&] { idle = !plat::GetInputState(); }, MsLeft(end))) return false;
        quiet = idle ? quiet + 1 : 0;
        if (!idle && Clock::now() >= end) return false;
    }
    return true;
}

bool Driver::on_ui(std::function<void()> fn, int timeout_ms) {
    if (timeout_ms < 0) timeout_ms = timeout_ms_;
    QCoreApplication* app = nullptr;
    if (!Poll(timeout_ms, [&] { return (app = QCoreApplication::instance()) != nullptr; })) return false;
    struct State {
        std::mutex m;
        std::condition_variable cv;
        bool done = false;
        bool abandoned = false;
        std::function<void()> fn;
    };
    auto st = std::make_shared<State>();
    st->fn = std::move(fn);
    QMetaObject::invokeMethod(
        app,
        [st] {
            {
                std::lock_guard<std::mutex> lock(st->m);
                if (st->abandoned) return;  // the caller gave up: its captures may be gone
            }
            st->fn();
            // A loop waiting in GetMessage re-reads its state only when a message comes.
            plat::PostMessage(nullptr, 0 /* WM_NULL */, 0, 0);
            std::lock_guard<std::mutex> lock(st->m);
            st->done = true;
            st->cv.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock<std::mutex> lock(st->m);
    if (st->cv.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] { return st->done; })) return true;
    st->abandoned = true;
    return false;
}

bool Driver::wait_painted(plat::HWND w, int timeout_ms) {
    // The program paints when its queue is empty, after the messages that settle() waits for.
    return settle() && wait_ui(
                           [w] {
                               if (!plat::IsWindow(w)) return true;
                               bool pending = plat::GetUpdateRect(w, nullptr, 0);
                               plat::EnumChildWindows(
                                   w,
                                   [](plat::HWND c, plat::LPARAM lp) -> plat::BOOL {
                                       bool& p = *reinterpret_cast<bool*>(lp);
                                       p = p || (plat::IsWindowVisible(c) && plat::GetUpdateRect(c, nullptr, 0));
                                       return !p;
                                   },
                                   reinterpret_cast<plat::LPARAM>(&pending));
                               return !pending;
                           },
                           timeout_ms);
}

bool Driver::wait_ui(std::function<bool()> pred, int timeout_ms) {
    if (timeout_ms < 0) timeout_ms = timeout_ms_;
    const auto end = Clock::now() + std::chrono::milliseconds(timeout_ms);
    while (true) {
        bool held = false;
        const int left =
            static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count());
        if (!on_ui([&] { held = pred(); }, std::max(left, 1))) return false;
        if (held) return true;
        if (Clock::now() >= end) return false;
        Sleep(30);
    }
}

unsigned long Driver::atom(const char* name) { return XInternAtom(display_, name, False); }

std::vector<unsigned long> Driver::window_list(unsigned long win, const char* prop) {
    std::vector<unsigned long> out;
    if (!display_) return out;
    Atom type;
    int format;
    unsigned long n, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display_, win, atom(prop), 0, 4096, False, AnyPropertyType, &type, &format, &n, &after,
                           &data) == Success &&
        data && format == 32) {
        const unsigned long* v = reinterpret_cast<const unsigned long*>(data);
        out.assign(v, v + n);
    }
    if (data) XFree(data);
    return out;
}

std::vector<std::string> Driver::atom_names(unsigned long id, const char* prop) {
    std::vector<std::string> out;
    for (unsigned long a : window_list(id, prop)) {
        char* s = XGetAtomName(display_, a);
        if (!s) continue;
        out.emplace_back(s);
        XFree(s);
    }
    return out;
}

std::string Driver::title_of(unsigned long id) {
    Atom type;
    int format;
    unsigned long n, after;
    unsigned char* data = nullptr;
    std::string t;
    if (XGetWindowProperty(display_, id, atom("_NET_WM_NAME"), 0, 1024, False, atom("UTF8_STRING"), &type, &format, &n,
                           &after, &data) == Success &&
        data)
        t.assign(reinterpret_cast<char*>(data), n);
    if (data) XFree(data);
    if (t.empty()) {
        char* name = nullptr;
        if (XFetchName(display_, id, &name) && name) {
            t = name;
            XFree(name);
        }
    }
    return t;
}

std::vector<XWindow> Driver::clients() {
    std::vector<XWindow> out;
    if (!display_) return out;
    XSync(display_, False);
    const Window root = DefaultRootWindow(display_);
    for (unsigned long id : window_list(root, "_NET_CLIENT_LIST_STACKING")) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(display_, id, &a)) continue;
        XWindow w;
        w.id = id;
        w.title = title_of(id);
        Window child;
        XTranslateCoordinates(display_, id, root, 0, 0, &w.x, &w.y, &child);
        w.width = a.width;
        w.height = a.height;
        // _NET_FRAME_EXTENTS: left, right, top, bottom.
        std::vector<unsigned long> ext = window_list(id, "_NET_FRAME_EXTENTS");
        if (ext.size() == 4) {
            w.frame_x = w.x - static_cast<int>(ext[0]);
            w.frame_y = w.y - static_cast<int>(ext[2]);
            w.frame_width = w.width + static_cast<int>(ext[0] + ext[1]);
            w.frame_height = w.height + static_cast<int>(ext[2] + ext[3]);
        } else {
            w.frame_x = w.x, w.frame_y = w.y, w.frame_width = w.width, w.frame_height = w.height;
        }
        out.push_back(std::move(w));
    }
    return out;
}

std::optional<XWindow> Driver::find_window(const std::string& part) {
    std::vector<XWindow> all = clients();
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if (it->title.find(part) != std::string::npos) return *it;
    return std::nullopt;
}

namespace {
// The toolkit's active window when a widget of it has the focus, on the UI thread.
QWidget* WindowWithKeys() {
    QWidget* top = QApplication::activeWindow();
    QWidget* focus = QApplication::focusWidget();
    return top && focus && focus->window() == top ? top : nullptr;
}
}  // namespace

bool Driver::wait_window(const std::string& part, int timeout_ms) {
    std::optional<XWindow> w;
    if (!Poll(timeout_ms < 0 ? timeout_ms_ : timeout_ms, [&] { return (w = find_window(part)).has_value(); }))
        return false;
    // The window manager focuses a new window as it takes it on, and names it active when the
    // focus has arrived; keys typed before that go to the window below. Once the manager and the
    // program have handled all that, a window that has not the focus does not take it (or asks
    // for it itself: give that a moment).
    settle();
    manager_sync(Clock::now() + std::chrono::milliseconds(timeout_ms_));
    if (active_window() != w->id) Poll(2000, [&] { return active_window() == w->id; });
    wait_placed(part, 2000);
    // The toolkit learns of the activation after the manager: keys typed before a widget of the
    // window has the toolkit's focus go nowhere.
    const unsigned long id = w->id;
    wait_ui(
        [&] {
            QWidget* top = WindowWithKeys();
            return top && top->internalWinId() == id;
        },
        2000);
    return true;
}

bool Driver::wait_placed(const std::string& part, int timeout_ms) {
    if (timeout_ms < 0) timeout_ms = timeout_ms_;
    const auto end = Clock::now() + std::chrono::milliseconds(timeout_ms);
    while (true) {
        if (std::optional<XWindow> w = find_window(part)) {
            const QRect onServer(w->x, w->y, w->width, w->height);
            bool same = false;
            on_ui([&] {
                for (QWindow* q : QGuiApplication::topLevelWindows())
                    if (q->isVisible() && q->winId() == w->id) same = q->geometry() == onServer;
            });
            if (same) return true;
        }
        if (Clock::now() >= end) return false;
        Sleep(20);
    }
}

bool Driver::wait_keys(const std::string& part, int timeout_ms) {
    return wait_ui(
        [&] {
            QWidget* top = WindowWithKeys();
            return top && top->windowTitle().toStdString().find(part) != std::string::npos;
        },
        timeout_ms);
}

bool Driver::wait_no_window(const std::string& part, int timeout_ms) {
    return Poll(timeout_ms < 0 ? timeout_ms_ : timeout_ms, [&] { return !find_window(part).has_value(); });
}

unsigned long Driver::active_window() {
    std::vector<unsigned long> v = window_list(DefaultRootWindow(display_), "_NET_ACTIVE_WINDOW");
    return v.empty() ? 0 : v[0];
}

unsigned long Driver::transient_for(unsigned long id) {
    Window owner = 0;
    if (!display_ || !XGetTransientForHint(display_, id, &owner)) return 0;
    return owner;
}

std::vector<std::string> Driver::window_types(unsigned long id) { return atom_names(id, "_NET_WM_WINDOW_TYPE"); }
std::vector<std::string> Driver::window_states(unsigned long id) { return atom_names(id, "_NET_WM_STATE"); }
std::vector<std::string> Driver::allowed_actions(unsigned long id) { return atom_names(id, "_NET_WM_ALLOWED_ACTIONS"); }
std::vector<unsigned long> Driver::motif_hints(unsigned long id) { return window_list(id, "_MOTIF_WM_HINTS"); }

int Driver::stack_index(unsigned long id) {
    std::vector<unsigned long> v = window_list(DefaultRootWindow(display_), "_NET_CLIENT_LIST_STACKING");
    for (size_t i = 0; i < v.size(); ++i)
        if (v[i] == id) return static_cast<int>(i);
    return -1;
}

int Driver::screen_width() { return display_ ? DisplayWidth(display_, DefaultScreen(display_)) : 0; }
int Driver::screen_height() { return display_ ? DisplayHeight(display_, DefaultScreen(display_)) : 0; }

bool Driver::save_screen(const std::string& path) {
    if (!display_) return false;
    const int w = screen_width(), h = screen_height();
    XImage* img = XGetImage(display_, DefaultRootWindow(display_), 0, 0, w, h, AllPlanes, ZPixmap);
    if (!img) return false;
    QImage out(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) out.setPixel(x, y, static_cast<QRgb>(XGetPixel(img, x, y)) | 0xFF000000u);
    XDestroyImage(img);
    return out.save(QString::fromStdString(path), "PNG");
}

std::vector<unsigned long> Driver::pixels(int x, int y, int width, int height) {
    std::vector<unsigned long> out;
    if (!display_ || width <= 0 || height <= 0) return out;
    XSync(display_, False);
    XImage* img =
        XGetImage(display_, DefaultRootWindow(display_), x, y, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
    if (!img) return out;
    for (int j = 0; j < height; ++j)
        for (int i = 0; i < width; ++i) out.push_back(XGetPixel(img, i, j) & 0xFFFFFFul);
    XDestroyImage(img);
    return out;
}

void Driver::move(int x, int y) {
    if (!display_) return;
    XTestFakeMotionEvent(display_, DefaultScreen(display_), x, y, CurrentTime);
    settle();
}

void Driver::press(int button) {
    if (!display_) return;
    XTestFakeButtonEvent(display_, button, True, CurrentTime);
    settle();
}

void Driver::release(int button) {
    if (!display_) return;
    XTestFakeButtonEvent(display_, button, False, CurrentTime);
    settle();
}

void Driver::click(int x, int y, int button, int count) {
    move(x, y);
    if (!display_) return;
    // A click soon after one of the same button at the same place would make a double click
    // of the two: the server holds the press back until the double-click time has passed.
    unsigned long delay = 0;
    if (count == 1 && last_click_ && last_click_->button == button) {
        int interval = 400, distance = 5;
        if (QCoreApplication::instance())
            on_ui([&] {
                interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
                distance = QGuiApplication::styleHints()->mouseDoubleClickDistance();
            });
        const long since = long(server_time_ - last_click_->time);
        if (std::abs(x - last_click_->x) <= distance && std::abs(y - last_click_->y) <= distance && since < interval)
            delay = static_cast<unsigned long>(interval - since + 20);
    }
    // The presses of a double click go together: waiting between them could outlast the
    // double-click time.
    for (int i = 0; i < count; ++i) {
        XTestFakeButtonEvent(display_, button, True, i == 0 ? delay : CurrentTime);
        XTestFakeButtonEvent(display_, button, False, CurrentTime);
    }
    settle();
    last_click_ = Click{button, x, y, server_time_};
}

void Driver::drag(int x0, int y0, int x1, int y1, int button) {
    move(x0, y0);
    press(button);
    const int steps = 8;
    for (int i = 1; i <= steps; ++i) move(x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps);
    release(button);
}

void Driver::send_chord(const std::string& chord) {
    std::vector<KeySym> mods;
    std::string rest = chord;
    for (size_t plus; (plus = rest.find('+')) != std::string::npos && plus + 1 < rest.size();) {
        KeySym m = ModifierKeysym(rest.substr(0, plus));
        if (m == NoSymbol) break;
        mods.push_back(m);
        rest = rest.substr(plus + 1);
    }
    KeySym sym = XStringToKeysym(rest.c_str());
    if (sym == NoSymbol && rest.size() == 1) sym = static_cast<unsigned char>(rest[0]);
    KeyCode code = XKeysymToKeycode(display_, sym);
    if (!code) return;
    // A symbol on the shifted level of its key needs shift held.
    if (XkbKeycodeToKeysym(display_, code, 0, 0) != sym && XkbKeycodeToKeysym(display_, code, 0, 1) == sym)
        mods.push_back(XK_Shift_L);
    for (KeySym m : mods) XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, m), True, CurrentTime);
    XTestFakeKeyEvent(display_, code, True, CurrentTime);
    XTestFakeKeyEvent(display_, code, False, CurrentTime);
    for (auto it = mods.rbegin(); it != mods.rend(); ++it)
        XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, *it), False, CurrentTime);
    settle();
}

void Driver::key(const std::string& chords) {
    if (!display_) return;
    std::istringstream in(chords);
    for (std::string c; in >> c;) send_chord(c);
}

void Driver::type(const std::string& text) {
    if (!display_) return;
    for (char ch : text) {
        if (ch == ' ')
            send_chord("space");
        else if (ch == '\n')
            send_chord("Return");
        else if (ch == '\t')
            send_chord("Tab");
        else
            send_chord(std::string(1, ch));
    }
}

bool Driver::click_hwnd(plat::HWND w, int button, int count) {
    plat::RECT r{};
    bool ok = false;
    if (!on_ui([&] { ok = w && plat::GetWindowRect(w, &r) && plat::IsWindowVisible(w); })) return false;
    if (!ok) return false;
    click((r.left + r.right) / 2, (r.top + r.bottom) / 2, button, count);
    return true;
}

bool Driver::click_dlg_item(plat::HWND dialog, int id, int button) {
    plat::HWND item = query<plat::HWND>([&] { return dialog ? plat::GetDlgItem(dialog, id) : plat::HWND{}; });
    return item && click_hwnd(item, button);
}

bool Driver::click_menu_item(plat::HWND owner, plat::HMENU menu, const std::string& text) {
    int x = 0, y = 0;
    const bool found = wait_ui([&] {
        for (int i = 0; i < plat::GetMenuItemCount(menu); ++i) {
            char label[128] = "";
            plat::GetMenuString(menu, plat::UINT(i), label, sizeof label, plat::MF_BYPOSITION);
            plat::RECT r{};
            if (std::string(label).find(text) != 0 || !plat::GetMenuItemRect(owner, menu, plat::UINT(i), &r)) continue;
            x = (r.left + r.right) / 2;
            y = (r.top + r.bottom) / 2;
            return true;
        }
        return false;
    });
    if (found) click(x, y);
    return found;
}

void Driver::wait_stale_gone() {
    if (!QCoreApplication::instance()) return;
    const unsigned long pid = static_cast<unsigned long>(::getpid());
    Poll(timeout_ms_, [&] {
        std::vector<unsigned long> ours;
        for (const XWindow& w : clients()) {
            const std::vector<unsigned long> p = window_list(w.id, "_NET_WM_PID");
            if (!p.empty() && p[0] == pid) ours.push_back(w.id);
        }
        // Popups and tips are shown without the manager: the windows mapped on the root itself.
        Window root_return = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(display_, DefaultRootWindow(display_), &root_return, &parent, &children, &count)) {
            for (unsigned int i = 0; i < count; ++i) {
                XWindowAttributes a;
                if (!XGetWindowAttributes(display_, children[i], &a) || !a.override_redirect ||
                    a.map_state != IsViewable)
                    continue;
                const std::vector<unsigned long> p = window_list(children[i], "_NET_WM_PID");
                if (!p.empty() && p[0] == pid) ours.push_back(children[i]);
            }
            if (children) XFree(children);
        }
        if (ours.empty()) return true;
        bool stale = false;
        if (!on_ui([&] {
                for (unsigned long id : ours) {
                    bool known = false;
                    for (QWindow* q : QGuiApplication::allWindows())
                        known = known || (q->handle() && q->winId() == id && q->isVisible());
                    stale = stale || !known;
                }
            }))
            return false;
        return !stale;
    });
}

bool Driver::settle() {
    if (!display_) return false;
    const auto end = Clock::now() + std::chrono::milliseconds(timeout_ms_);
    XSync(display_, False);
    return manager_sync(end) && program_sync(end);
}

void RunScript(const std::function<void(Driver&)>& script, const std::function<void()>& ui, int timeout_ms) {
    std::atomic<bool> finished{false}, ui_ended{false};
    std::thread driver([&] {
        Driver d(timeout_ms);
        if (d.connected()) {
            d.wait_stale_gone();
            script(d);
        }
        // A script stopped by a failed assertion never told the loop to end: ask it to quit,
        // each nested loop in turn (a box left up, which no quit message ends, cancelled first),
        // rather than leave the test hanging.
        for (int i = 0; i < 20 && !ui_ended && ::testing::Test::HasFailure(); ++i) {
            if (Poll(500, [&] { return ui_ended.load(); })) break;
            d.on_ui(
                [] {
                    if (auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget())) box->reject();
                    plat::PostQuitMessage(0);
                },
                500);
        }
        finished = true;
        // Wake a loop that waits for events.
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                app, [] {}, Qt::QueuedConnection);
    });
    ui();
    ui_ended = true;
    const auto end = Clock::now() + std::chrono::milliseconds(timeout_ms * 3);
    while (!finished && Clock::now() < end) {
        if (QCoreApplication::instance())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        else
            Sleep(20);
    }
    driver.join();
}

void PumpUntil(const bool& done, const std::function<bool(plat::MSG*)>& pre) {
    plat::MSG m;
    while (!done && plat::GetMessage(&m, nullptr, 0, 0)) {
        if (pre && pre(&m)) continue;
        plat::TranslateMessage(m);
        plat::DispatchMessage(m);
    }
}

}  // namespace xdrv
