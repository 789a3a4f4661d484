#pragma once
// Real-display test driver: input goes through the X server (the XTest extension) exactly as a
// user's mouse and keyboard would send it, and window facts (titles, stacking, transient owners,
// types) are read from the X server and the window manager, never from the program's own view.
//
// A test runs the program on the UI thread and a script on a driver thread:
//
//   xdrv::RunScript([](xdrv::Driver& d) {
//       ASSERT_TRUE(d.wait_window("Home Directory Setup"));
//       HWND dlg = d.query<HWND>([] { return FindWindow(nullptr, "Home Directory Setup"); });
//       ASSERT_TRUE(d.click_dlg_item(dlg, IDOK));
//       ASSERT_TRUE(d.wait_window("Brevinor"));   // asked of the X server only
//       d.on_ui([] { PostQuitMessage(0); });
//   }, [] { RunTheApplication(); });
//
// Run such tests under scripts/xrun (brv_xtest in CMake does), which gives each test a fresh
// Xvfb display with a window manager.
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "plat/window.h"

struct _XDisplay;

namespace xdrv {

struct XWindow {
    unsigned long id = 0;  // the client window
    std::string title;
    int x = 0, y = 0, width = 0, height = 0;                          // client area on the screen
    int frame_x = 0, frame_y = 0, frame_width = 0, frame_height = 0;  // with the manager's frame
};

class Driver {
public:
    explicit Driver(int timeout_ms = 10000);
    ~Driver();
    Driver(const Driver&) = delete;
    Driver& operator=(const Driver&) = delete;

    bool connected() const { return display_ != nullptr; }
    int timeout() const { return timeout_ms_; }

    // --- The program's side, on its UI thread (inside whatever loop pumps events then). ---
    // False when the UI thread did not run it in time (a hung loop, for instance). A WM_NULL
    // thread message follows each call, so that a loop waiting in GetMessage sees what changed.
    bool on_ui(std::function<void()> fn, int timeout_ms = -1);
    template <class T>
    T query(std::function<T()> fn, T fallback = T{}, int timeout_ms = -1) {
        T out = fallback;
        on_ui([&out, fn] { out = fn(); }, timeout_ms);
        return out;
    }
    // Polls a predicate on the UI thread until it holds.
    bool wait_ui(std::function<bool()> pred, int timeout_ms = -1);
    // Once settled, waits until the window and the children it shows have painted what is due.
    bool wait_painted(plat::HWND w, int timeout_ms = -1);

    // --- The X server's side; none of these wake the program. ---
    std::vector<XWindow> clients();  // managed top-level windows, bottom to top
    std::optional<XWindow> find_window(const std::string& title_part);
    // Also waits up to two seconds for the window manager to give the window the focus.
    bool wait_window(const std::string& title_part, int timeout_ms = -1);
    bool wait_no_window(const std::string& title_part, int timeout_ms = -1);
    // Waits until the window is the toolkit's active window and a widget of it has the focus:
    // keys typed before that, into a dialog just shown, go nowhere.
    bool wait_keys(const std::string& title_part, int timeout_ms = -1);
    // Waits until the program's own idea of where the window is (which its menus and mouse
    // positions are measured from) is where the X server has it, after the manager placed it.
    bool wait_placed(const std::string& title_part, int timeout_ms = -1);
    unsigned long active_window();
    unsigned long transient_for(unsigned long id);
    std::vector<std::string> window_types(unsigned long id);     // _NET_WM_WINDOW_TYPE_* names
    std::vector<std::string> window_states(unsigned long id);    // _NET_WM_STATE_* names
    std::vector<std::string> allowed_actions(unsigned long id);  // _NET_WM_ACTION_* names
    // What the program asked of the window manager in _MOTIF_WM_HINTS: flags, functions,
    // decorations, ... (empty when unset).
    std::vector<unsigned long> motif_hints(unsigned long id);
    // Index in the stacking order (bottom 0), -1 when not managed.
    int stack_index(unsigned long id);
    int screen_width();
    int screen_height();
    // Saves the whole screen as a PNG (for a failing test's log); false on failure.
    bool save_screen(const std::string& path);
    // The colours (0xRRGGBB) of a rectangle of the screen, row by row; empty on failure.
    std::vector<unsigned long> pixels(int x, int y, int width, int height);

    // --- Real input through the X server. ---
    void move(int x, int y);
    void click(int x, int y, int button = 1, int count = 1);
    void press(int button);
    void release(int button);
    void drag(int x0, int y0, int x1, int y1, int button = 1);
    // Keys in xdotool's notation, blanks between chords: "Return", "ctrl+o", "alt+f x".
    void key(const std::string& chords);
    void type(const std::string& text);
    // Clicks the centre of a window of the program (its screen rectangle asked on the UI thread).
    bool click_hwnd(plat::HWND w, int button = 1, int count = 1);
    bool click_dlg_item(plat::HWND dialog, int id, int button = 1);
    // Clicks the item of a menu of the window (its bar, or a popup of it that is shown) whose
    // text starts with `text`, once the item is on the screen; false when it never is.
    bool click_menu_item(plat::HWND owner, plat::HMENU menu, const std::string& text);
    // Waits until everything sent so far has been handled: by the X server, by the window
    // manager (focus, stacking, placement) and by the program, whose loop has taken the
    // messages that the input made. Every input call above ends with it. False when the
    // manager or the program did not get there within the timeout (a loop that does not run).
    bool settle();
    // The same; the time is not used (the wait ends when everything sent is handled).
    bool settle(int) { return settle(); }

private:
    ::_XDisplay* display_ = nullptr;
    int timeout_ms_;
    unsigned long probe_ = 0;        // an unmapped window of ours that the manager answers about
    unsigned long server_time_ = 0;  // the server's clock when the manager last answered
    struct Click {
        int button = 0, x = 0, y = 0;
        unsigned long time = 0;
    };
    std::optional<Click> last_click_;
    bool manager_sync(std::chrono::steady_clock::time_point end);
    // Waits until the windows of this process that the program has destroyed or hidden (its
    // popups among them) have left the server and the manager: a case that follows another
    // finds and clicks its own windows, not the last's.
    void wait_stale_gone();
    friend void RunScript(const std::function<void(Driver&)>&, const std::function<void()>&, int);
    bool program_sync(std::chrono::steady_clock::time_point end);
    unsigned long atom(const char* name);
    std::vector<unsigned long> window_list(unsigned long win, const char* prop);
    std::vector<std::string> atom_names(unsigned long id, const char* prop);
    std::string title_of(unsigned long id);
    void send_chord(const std::string& chord);
};

// Runs `ui` on this (the UI) thread and `script` on a driver thread. When `ui` returns first,
// events keep being pumped until the script ends, so its last calls still get answers.
void RunScript(const std::function<void(Driver&)>& script, const std::function<void()>& ui, int timeout_ms = 10000);

// The layer's message loop for a test's `ui`: runs until `done` is set (a script sets it through
// on_ui) or the loop is told to quit. `pre` is a frame's PreTranslateMessage, if any.
void PumpUntil(const bool& done, const std::function<bool(plat::MSG*)>& pre = {});

}  // namespace xdrv
