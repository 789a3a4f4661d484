#pragma once
// Shared between the window core (src/win), the painting code and the Qt backend (src/gdi).
// Not exported.
#include <memory>
#include <string>
#include <vector>
#include "plat/window.h"

class QImage;

namespace plat {

struct ClassObj {
    WNDCLASS wc;
    std::string name;                  // as registered
    std::string menuName;              // copy of wc.lpszMenuName when it is a text
    std::vector<unsigned char> extra;  // class extra bytes
    HBRUSH background = nullptr;
};

struct PaintSurface;  // owned by the painting code: the retained image of a window
// Set by the painting code; the window core calls it when a window goes away.
extern void (*g_destroySurface)(PaintSurface* s);
// Called as a window leaves, after its WM_NCDESTROY (which a procedure that replaced the
// window's may not have passed on): the class library forgets the window's object.
extern void (*g_windowGone)(HWND w);

// The standard scroll bar along one edge of a window with WS_HSCROLL or WS_VSCROLL.
struct ScrollBarState {
    int min = 0, max = 100, pos = 0;
    bool hidden = false;  // ShowScrollBar(FALSE)
};

struct WindowObj {
    std::uint32_t magic = 0x57494E44;  // cleared on destruction
    ClassObj* cls = nullptr;
    WNDPROC proc = nullptr;
    HWND parent = nullptr;       // parent of a child window
    HWND owner = nullptr;        // owner of a top-level window
    std::vector<HWND> children;  // in z-order, top first
    DWORD style = 0, exStyle = 0;
    std::intptr_t id = 0;  // control id of a child
    HMENU menu = nullptr;  // menu of a top-level window
    HINSTANCE instance = nullptr;
    std::string title;
    RECT rect;                         // child: in the parent's client coordinates; top-level: screen
    std::vector<unsigned char> extra;  // extra values, by byte offset
    std::intptr_t userData = 0;
    std::vector<std::pair<std::string, HANDLE>> props;
    bool visible = false, enabled = true, minimized = false, maximized = false;
    bool destroying = false;
    RECT update;  // pending invalid area in client coordinates
    bool hasUpdate = false, eraseUpdate = false;
    PaintSurface* surface = nullptr;  // lazily made by gdi.cpp
    void* backend = nullptr;          // the backend's widget
    // Set by the backend: where the client area lies from `rect`'s corner when the toolkit
    // puts decorations of its own there (a menu bar, an MDI child's title bar).
    POINT clientOffset;
    // Kept by the window core only:
    int callDepth = 0;  // calls of its procedure still on the stack
    bool dead = false;  // destroyed; the memory stays until callDepth is 0
    RECT normalRect;    // the restored rectangle while minimized or maximized
    // The WM_SIZE that DefWindowProc sent last, and how many it sent.
    unsigned sizeSerial = 0;
    WPARAM lastSizeType = 0;
    LPARAM lastSizeParam = 0;
    ScrollBarState hbar, vbar;
    // Changes whenever something the client area's size is made of may have changed (the
    // rectangle, the style, a scroll bar), so that a caller asking on every drawing operation
    // compares it instead of working the size out again.
    unsigned geometrySerial = 0;
    bool desktop = false;  // its rectangle follows the screen, read when asked for
};

// Whether the window's own bar of that side shows, and so takes client space.
bool ScrollBarShown(HWND w, bool vertical);

// Implemented by the Qt backend; absent when headless.
class WindowBackend {
public:
    virtual ~WindowBackend() = default;
    virtual void created(HWND w) = 0;
    virtual void destroyed(HWND w) = 0;
    virtual void visibilityChanged(HWND w) = 0;
    virtual void geometryChanged(HWND w) = 0;
    virtual void parentChanged(HWND w) = 0;  // or the owner of a top-level window
    virtual void textChanged(HWND w) = 0;
    virtual void enabledChanged(HWND w) = 0;
    virtual void focusRequested(HWND w) = 0;
    virtual void activateRequested(HWND w) = 0;
    virtual void captureChanged(HWND w) = 0;
    // The image of w changed inside r (client coordinates): show it.
    virtual void imageChanged(HWND w, const RECT& r) = 0;
    // Runs the toolkit's events, waiting at most timeoutMs (-1: until something happens).
    virtual void processEvents(int timeoutMs) = 0;
    // Wakes a processEvents that waits.
    virtual void wake() = 0;
    virtual SIZE screenSize() = 0;
    virtual POINT cursorPos() = 0;
    // Optional notices (the default does nothing).
    virtual void menuChanged(HWND w) {}    // SetMenu or DrawMenuBar: show w->menu again
    virtual void zOrderChanged(HWND w) {}  // w moved among its siblings (SetWindowPos, activation)
    // The class library's MDI client (class "MDIClient") changed its active child or arranged
    // its children: a backend hosting them in a QMdiArea shows the change.
    virtual void mdiChanged(HWND client) {}
    // What an MDI child's frame (title bar and border) adds to its client area, so that the
    // client can arrange the frames themselves; nothing when the backend draws no frame.
    virtual SIZE mdiFrameExtra(HWND child) { return SIZE{0, 0}; }
    // A standard control of the class library (Button, Edit, Static, ListBox, ComboBox)
    // changed its state (check, items, selection, limit): a backend showing it as a Qt widget
    // reads the state back through the control's own messages (BM_GETCHECK, LB_GETCOUNT, ...)
    // and reports the user's input through ControlUserText/Click/Select (plat/app/controls.h).
    virtual void controlChanged(HWND w) {}
    // Items [first, first + removed) of a list box or combo box gave way to `inserted` new ones
    // (a notice before controlChanged, so that a long list is never read again whole).
    virtual void controlItemsChanged(HWND w, int first, int removed, int inserted) {}
    // A list view's label is to be edited in place (row), or its edit ended (row -1).
    virtual void controlEditLabel(HWND w, int row) {}
    // The range, position or visibility of a window's own scroll bar changed.
    virtual void scrollChanged(HWND w) {}
    // SetCursor chose another cursor: show it.
    virtual void cursorChanged(HCURSOR c) {}
    // A standard control the backend shows with a widget of its own, so that what the class
    // library would paint into the control's picture is never seen.
    virtual bool showsControl(HWND w) { return false; }
};

// The picture of a cursor loaded from a module, or null (a stock cursor).
const QImage* CursorImage(HCURSOR cursor);  // an icon's too
// An image of an image list, its transparent pixels clear; null past its end.
using HIMAGELIST = struct ImageListObj*;
QImage ImageListPicture(HIMAGELIST list, int index);

WindowBackend* Backend();
void SetBackend(WindowBackend* b);

// Live-handle check without touching freed memory.
bool IsLiveWindow(HWND w);
// The backend tells the core what the user did to a window's geometry.
void NotifyGeometry(HWND w, const RECT& rect);  // sends WM_MOVE / WM_SIZE as due
void SetKeyDown(int vk, bool down);
// A key the user pressed or let go: GetAsyncKeyState follows at once, GetKeyState when the
// program takes the key's message (marked with kUserKeyInput) from its queue, as the order of
// a chord's keys requires (Shift is still down for the key pressed with it).
constexpr DWORD kUserKeyInput = 1;
void SetAsyncKeyDown(int vk, bool down);
void KeyMessageTaken(const MSG& m);
// Every live window, top-level first, for the backend and tests.
std::vector<HWND> AllWindows();
// A repaint is due for w (after InvalidateRect or a resize); the loop makes WM_PAINT for it.
// Called with no pending update (an expose from the toolkit) it invalidates the whole client
// area, with erasing; either way it wakes a waiting loop.
void ScheduleWmPaint(HWND w);

// Hooks of DefWindowProc that the painting code sets; null gives the headless default.
// WM_ERASEBKGND (wParam the context): fill with the class brush, nonzero when erased (headless: 0).
extern LRESULT (*g_defEraseBackground)(HWND w, HDC dc);
// WM_PAINT: BeginPaint and EndPaint (headless: ValidateRect(w, nullptr)).
extern void (*g_defPaint)(HWND w);
// Any other message the core's DefWindowProc has no handling of (WM_CTLCOLOR*, WM_SETCURSOR
// after the parent declined, ...): set *handled to take it over.
extern LRESULT (*g_defWindowProcExt)(HWND w, UINT msg, WPARAM wp, LPARAM lp, bool* handled);
// MessageBeep (headless: nothing).
extern void (*g_messageBeep)(UINT type);
// Queues a message the backend made from input, keeping its time and pt; `front` puts it
// before everything queued (the characters of a translated key press come next).
void PostInputMessage(const MSG& m, bool front = false);
// TranslateMessage of a key message: the backend queues the characters of a key press it
// made (headless: null, no characters).
extern void (*g_translateKey)(const MSG& m);

// The instance handle of the running program (GetModuleHandle(nullptr)); not a loaded module.
HINSTANCE ProgramInstance();

// A program's run ends with its application object: the quit its main window posted and the
// thread messages it left are not for a program started on this thread after it.
void DropRunLeftovers();

}  // namespace plat

namespace plat {
// Set by the Qt backend when the GUI runs: shows a real message box (the hook and the
// headless default are handled before it is called).
extern int (*g_showMessageBox)(HWND owner, const char* text, const char* caption, UINT type);
}  // namespace plat
