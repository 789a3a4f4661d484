#pragma once
// Windows and messages: classes by name, handles, create and destroy, parent and child,
// synchronous re-entrant Send, posted messages, properties, enumeration, timers, idle.
#include <functional>
#include <string>
#include <vector>
#include "plat/messages.h"

namespace plat {

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, DWORD);
using WNDENUMPROC = BOOL (*)(HWND, LPARAM);
using PROPENUMPROC = BOOL (*)(HWND, const char*, HANDLE, LPARAM);

struct WNDCLASS {
    UINT style = 0;
    WNDPROC lpfnWndProc = nullptr;
    int cbClsExtra = 0;
    int cbWndExtra = 0;  // bytes of extra values per window, read by byte offset
    HINSTANCE hInstance = nullptr;
    HICON hIcon = nullptr;
    HCURSOR hCursor = nullptr;
    HBRUSH hbrBackground = nullptr;
    const char* lpszMenuName = nullptr;
    const char* lpszClassName = nullptr;
};

// Classes. Names compare without case, as Windows compares them.
PLAT_API BOOL RegisterClass(const WNDCLASS& wc);
PLAT_API BOOL UnregisterClass(const char* name, HINSTANCE inst = nullptr);
PLAT_API BOOL GetClassInfo(HINSTANCE inst, const char* name, WNDCLASS* out);
PLAT_API int GetClassName(HWND w, char* buf, int size);
PLAT_API std::uintptr_t GetClassLongPtr(HWND w, int index);
PLAT_API std::uintptr_t SetClassLongPtr(HWND w, int index, std::uintptr_t value);
// Indices of GetClassLongPtr; non-negative indices are byte offsets into the class extra values.
enum : int {
    GCLP_MENUNAME = -8,
    GCLP_HBRBACKGROUND = -10,
    GCLP_HCURSOR = -12,
    GCLP_HICON = -14,
    GCLP_HMODULE = -16,
    GCL_CBWNDEXTRA = -18,
    GCL_CBCLSEXTRA = -20,
    GCLP_WNDPROC = -24,
    GCL_STYLE = -26
};

// Creation. `menu` is the menu handle of a top-level window or the control id of a child.
PLAT_API HWND CreateWindowEx(DWORD exStyle, const char* className, const char* title, DWORD style, int x, int y, int w,
                             int h, HWND parent, HMENU menuOrId, HINSTANCE inst, void* createParam);
inline HWND CreateWindow(const char* cls, const char* title, DWORD style, int x, int y, int w, int h, HWND parent,
                         HMENU menuOrId, HINSTANCE inst, void* param) {
    return CreateWindowEx(0, cls, title, style, x, y, w, h, parent, menuOrId, inst, param);
}
PLAT_API BOOL DestroyWindow(HWND w);
PLAT_API BOOL IsWindow(HWND w);
PLAT_API BOOL IsChild(HWND parent, HWND w);
PLAT_API HWND GetParent(HWND w);  // parent of a child, owner of a top-level window
PLAT_API HWND SetParent(HWND w, HWND parent);
PLAT_API HWND GetWindow(HWND w, UINT rel);
PLAT_API HWND GetDlgItem(HWND parent, int id);
PLAT_API int GetDlgCtrlID(HWND w);
PLAT_API HWND GetDesktopWindow();
PLAT_API HWND GetAncestorTopLevel(HWND w);

// Messages. Send runs the window procedure at once and may nest; Post queues on the loop.
PLAT_API LRESULT SendMessage(HWND w, UINT msg, WPARAM wp, LPARAM lp);
PLAT_API BOOL PostMessage(HWND w, UINT msg, WPARAM wp, LPARAM lp);
PLAT_API void PostQuitMessage(int exitCode);
PLAT_API LRESULT DefWindowProc(HWND w, UINT msg, WPARAM wp, LPARAM lp);
PLAT_API LRESULT CallWindowProc(WNDPROC proc, HWND w, UINT msg, WPARAM wp, LPARAM lp);
PLAT_API BOOL InSendMessage();

// The loop. GetMessage waits (running the GUI toolkit's events meanwhile) and gives 0 on
// WM_QUIT; PeekMessage never waits. Timers come out as WM_TIMER when due, after posted
// messages, as on Windows.
PLAT_API BOOL GetMessage(MSG* out, HWND filter = nullptr, UINT first = 0, UINT last = 0);
PLAT_API BOOL PeekMessage(MSG* out, HWND filter, UINT first, UINT last, UINT remove);
PLAT_API LRESULT DispatchMessage(const MSG& m);
PLAT_API BOOL TranslateMessage(const MSG& m);
PLAT_API void WaitMessage();
// Nonzero while mouse or key messages wait in the queue (the toolkit's events are not run).
PLAT_API BOOL GetInputState();
// Runs every message already queued (and due timers), then returns; for tests and modal loops.
PLAT_API void PumpMessages();
// Idle processing: called with an increasing count each time the queue goes empty, until it
// answers false; a new message resets the count (the class library's OnIdle rides on this).
using IdleHandler = std::function<bool(long count)>;
PLAT_API void SetIdleHandler(IdleHandler handler);
PLAT_API bool RunIdle();  // one round of idle calls as the loop makes them; true when more wanted
// A plain message loop with idle processing; returns the WM_QUIT exit code.
PLAT_API int RunMessageLoop();

// Extra values and window words.
PLAT_API std::intptr_t GetWindowLongPtr(HWND w, int index);
PLAT_API std::intptr_t SetWindowLongPtr(HWND w, int index, std::intptr_t value);
PLAT_API LONG GetWindowLong(HWND w, int index);
PLAT_API LONG SetWindowLong(HWND w, int index, LONG value);
PLAT_API WNDPROC GetWindowProc(HWND w);
PLAT_API WNDPROC SetWindowProc(HWND w, WNDPROC proc);  // subclassing

// Properties by name (names compare without case).
PLAT_API BOOL SetProp(HWND w, const char* name, HANDLE value);
PLAT_API HANDLE GetProp(HWND w, const char* name);
PLAT_API HANDLE RemoveProp(HWND w, const char* name);
PLAT_API int EnumProps(HWND w, PROPENUMPROC proc, LPARAM lp);

// Enumeration and search. Top-level windows in creation order (front to back after activation).
PLAT_API BOOL EnumWindows(WNDENUMPROC proc, LPARAM lp);
PLAT_API BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lp);  // all descendants
PLAT_API HWND FindWindow(const char* className, const char* title);
PLAT_API HWND FindWindowEx(HWND parent, HWND after, const char* className, const char* title);

// Text, geometry, state.
PLAT_API BOOL SetWindowText(HWND w, const char* text);
PLAT_API int GetWindowText(HWND w, char* buf, int size);
PLAT_API int GetWindowTextLength(HWND w);
PLAT_API std::string GetWindowTextString(HWND w);
PLAT_API BOOL ShowWindow(HWND w, int cmd);
PLAT_API BOOL IsWindowVisible(HWND w);
PLAT_API BOOL IsIconic(HWND w);
PLAT_API BOOL IsZoomed(HWND w);
PLAT_API BOOL EnableWindow(HWND w, BOOL enable);
PLAT_API BOOL IsWindowEnabled(HWND w);
PLAT_API BOOL MoveWindow(HWND w, int x, int y, int cx, int cy, BOOL repaint);
PLAT_API BOOL SetWindowPos(HWND w, HWND after, int x, int y, int cx, int cy, UINT flags);
PLAT_API BOOL GetWindowRect(HWND w, RECT* r);  // screen coordinates
PLAT_API BOOL GetClientRect(HWND w, RECT* r);  // (0, 0, width, height)
PLAT_API BOOL ClientToScreen(HWND w, POINT* p);
PLAT_API BOOL ScreenToClient(HWND w, POINT* p);
PLAT_API int MapWindowPoints(HWND from, HWND to, POINT* pts, UINT count);
PLAT_API HWND SetFocus(HWND w);
PLAT_API HWND GetFocus();
PLAT_API HWND SetActiveWindow(HWND w);
PLAT_API HWND GetActiveWindow();
PLAT_API BOOL SetForegroundWindow(HWND w);
PLAT_API HWND GetForegroundWindow();
PLAT_API BOOL BringWindowToTop(HWND w);
PLAT_API HWND SetCapture(HWND w);
PLAT_API HWND GetCapture();
PLAT_API BOOL ReleaseCapture();
PLAT_API HMENU GetMenu(HWND w);
PLAT_API BOOL SetMenu(HWND w, HMENU m);
PLAT_API int GetSystemMetrics(int index);  // SM_CXSCREEN 0, SM_CYSCREEN 1, ...
enum : int {
    SM_CXSCREEN = 0,
    SM_CYSCREEN = 1,
    SM_CXVSCROLL = 2,
    SM_CYHSCROLL = 3,
    SM_CYCAPTION = 4,
    SM_CXBORDER = 5,
    SM_CYBORDER = 6,
    SM_CXFRAME = 32,
    SM_CYFRAME = 33,
    SM_CYMENU = 15,
    SM_CYSMCAPTION = 51
};
PLAT_API BOOL GetCursorPos(POINT* p);
// The mouse cursor shown: the previous one is answered. The toolkit shows a stock cursor
// (LoadCursor(nullptr, IDC_...)) by its shape, another one by its picture.
PLAT_API HCURSOR SetCursor(HCURSOR cursor);
PLAT_API HCURSOR GetCursor();
// The screen rectangle the cursor is held in while the user drags (null: the whole screen). It
// is kept and answered; the toolkit has no way to hold the pointer, so the pointer is free.
PLAT_API BOOL ClipCursor(const RECT* rect);
PLAT_API BOOL GetClipCursor(RECT* rect);
PLAT_API short GetKeyState(int vk);
PLAT_API short GetAsyncKeyState(int vk);
PLAT_API void MessageBeep(UINT type);
// The beeps asked for since the program started (what a test hears).
PLAT_API unsigned MessageBeepCount();

// The standard scroll bars of a window with WS_HSCROLL or WS_VSCROLL, along its right and
// bottom edges: they take their width from the client area while the range is not empty and
// they are not hidden. User actions arrive as WM_HSCROLL / WM_VSCROLL with the action code in
// the low word of wParam and, for the thumb codes, the position in the high word (lParam 0).
enum : int { SB_HORZ = 0, SB_VERT = 1, SB_CTL = 2, SB_BOTH = 3 };
enum : int {
    SB_LINEUP = 0,
    SB_LINELEFT = 0,
    SB_LINEDOWN = 1,
    SB_LINERIGHT = 1,
    SB_PAGEUP = 2,
    SB_PAGELEFT = 2,
    SB_PAGEDOWN = 3,
    SB_PAGERIGHT = 3,
    SB_THUMBPOSITION = 4,
    SB_THUMBTRACK = 5,
    SB_TOP = 6,
    SB_LEFT = 6,
    SB_BOTTOM = 7,
    SB_RIGHT = 7,
    SB_ENDSCROLL = 8
};
PLAT_API BOOL SetScrollRange(HWND w, int bar, int min, int max, BOOL redraw);
PLAT_API BOOL GetScrollRange(HWND w, int bar, int* min, int* max);
// The position is held within the range; returns the previous one.
PLAT_API int SetScrollPos(HWND w, int bar, int pos, BOOL redraw);
PLAT_API int GetScrollPos(HWND w, int bar);
PLAT_API BOOL ShowScrollBar(HWND w, int bar, BOOL show);

// Painting requests (the drawing itself is in gdi.h).
PLAT_API BOOL InvalidateRect(HWND w, const RECT* r, BOOL erase);
PLAT_API BOOL ValidateRect(HWND w, const RECT* r);
PLAT_API BOOL UpdateWindow(HWND w);
PLAT_API BOOL GetUpdateRect(HWND w, RECT* r, BOOL erase);

// Timers per window and id. With a null window the id is chosen and returned.
PLAT_API UINT_PTR SetTimer(HWND w, UINT_PTR id, UINT elapseMs, TIMERPROC proc);
PLAT_API BOOL KillTimer(HWND w, UINT_PTR id);

// Modules of the running program that window classes belong to.
PLAT_API HINSTANCE GetModuleHandle(const char* name);

// Test support: destroys every window, class, timer and queued message.
PLAT_API void ResetWindowsForTests();

}  // namespace plat

namespace plat {
// Starts the GUI toolkit (Qt Widgets) and installs its backend, so that windows become widgets
// and input becomes messages. Without it windows live headless: messages, timers, properties
// and painting into their images all work, nothing is shown. Idempotent.
PLAT_API bool InitGui(int& argc, char** argv);
PLAT_API bool InitGuiDefault();  // with the program name only; for tests
PLAT_API bool GuiAvailable();
}  // namespace plat
