// The layer functions through which the editor core sends messages to the shell's main
// window, to the current view and to the project manager's command window.
#include "edio.h"

using namespace plat;

namespace {

// Forwards the core's requests as window messages to the main window held in g_main, to the
// project window found through a property of that main window, or to a canvas's window. The main
// and project windows are checked afresh on each call, and a missing target yields a fallback
// result instead of a send. Project calls therefore need io_set_main_window first.
HWND g_main = nullptr;
StatusTextFn g_status = nullptr;

enum : UINT {
    kShellLogFlag = 26522,
    kProjectCommand = 26459,
    kProjectName = 250,
    kProjectAutoErc = 336,
    kProjectNumber = 332
};

// Null covers three cases: no view canvas, a canvas without a window, and a window that no longer
// exists.
HWND ViewWindow() {
    Canvas* v = io_view_canvas();
    return v && v->window && IsWindow(v->window) ? v->window : nullptr;
}

}  // namespace

void io_set_main_window(HWND main) { g_main = main; }
HWND io_main_window() { return g_main && IsWindow(g_main) ? g_main : nullptr; }
void io_set_status_hook(StatusTextFn fn) { g_status = fn; }
int io_status_text(int pane, const char* text) { return g_status ? g_status(pane, text) : 0; }

HWND io_project_window() {
    HWND main = io_main_window();
    auto* w = main ? static_cast<HWND>(GetProp(main, "ProjectCmdUI")) : nullptr;
    return w && IsWindow(w) ? w : nullptr;
}

LRESULT io_send_frame_message(UINT message, WPARAM wp, const char* text) {
    HWND main = io_main_window();
    return main ? SendMessage(main, message, wp, LPARAM(text)) : 0;
}

// 0 means only that the message was sent, as the window's own answer is dropped; 1 means there is
// no live project window.
int io_project_command(const char* text) {
    HWND p = io_project_window();
    if (!p) return 1;
    SendMessage(p, WM_COMMAND, kProjectCommand, LPARAM(text));
    return 0;
}

void io_project_notify_name(const char* text) {
    if (HWND p = io_project_window()) SendMessage(p, kProjectName, 0, LPARAM(text));
}

void io_project_autoerc(int value) {
    if (HWND p = io_project_window()) SendMessage(p, kProjectAutoErc, WPARAM(value), 0);
}

LRESULT io_error_log_flag(int value) {
    HWND main = io_main_window();
    return main ? SendMessage(main, kShellLogFlag, WPARAM(value), 0) : 0;
}

LRESULT io_update_pane_visibility() {
    HWND v = ViewWindow();
    return v ? SendMessage(v, VM_PANE_VISIBILITY, 0, 0) : 0;
}

int io_project_next_number() {
    HWND v = ViewWindow();
    return v ? int(SendMessage(v, VM_NEXT_NUMBER, 0, 0)) : -1;
}

LRESULT io_set_text_size(int size) {
    HWND v = ViewWindow();
    return v ? SendMessage(v, VM_SET_TEXT_SIZE, 0, LPARAM(size)) : 0;
}

int io_get_text_size() {
    int size = 0;
    // The view answers through the pointer to this local, so the message has to be handled before
    // SendMessage returns; without a view the result stays 0.
    if (HWND v = ViewWindow()) SendMessage(v, VM_GET_TEXT_SIZE, 0, LPARAM(&size));
    return size;
}

int io_set_view_area(Canvas* canvas, int left, int bottom, int right, int top) {
    if (!canvas || !canvas->window || !IsWindow(canvas->window)) return 0;
    // RECT takes its members as left, top, right, bottom, unlike the parameter order.
    RECT r{left, top, right, bottom};
    SendMessage(canvas->window, VM_SET_AREA, 0, LPARAM(&r));
    return InvalidateRect(canvas->window, nullptr, 1);
}

LRESULT io_redraw_all_views(Canvas* canvas) {
    return canvas && canvas->window ? SendMessage(canvas->window, VM_REDRAW_ALL, 0, 0) : 0;
}
