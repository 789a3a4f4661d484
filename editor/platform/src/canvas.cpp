// The Canvas of a window: its set-up for an editor frame and an editor view, the key table,
// the translation of window messages into CanvasEvents, and the canvas registry.
#include <cstring>

#include "edio.h"
#include "gadgeton.h"

using namespace plat;

namespace {

// Ties editor windows to canvases. The set-up functions fetch a window's device context and copy
// the callbacks from the handler table, so io_set_canvas_handlers has to run before them;
// io_canvas_event then turns window messages into events for the canvas's callback, and
// io_release_window_canvas gives the resources back. One frame canvas and one view canvas are
// remembered as current. The character cell, the module handle and the menu record are shared by
// the whole editor.
CanvasHandlers g_handlers{};
Canvas* g_frame = nullptr;
Canvas* g_view = nullptr;
HINSTANCE g_module = nullptr;
bool g_first_frame = true;
// These sizes hold until a frame canvas has been set up and its font measured.
int g_char_width = 8, g_char_height = 16;
// Menu and help events carry a pointer to this one record, so a handler that needs its content
// later must copy it.
MenuRecord g_menu_record{};

// Key codes of the virtual keys that have one besides digits and letters.
struct KeyRow {
    int vk, code;
};
constexpr KeyRow kKeys[] = {
    {1, 4096}, {2, 16384}, {3, 3},    {4, 8192}, {8, 8},    {9, 9},     {12, 267},  {13, 13},  {16, 2048}, {17, 1024},
    {18, 128}, {19, 257},  {20, 129}, {27, 27},  {32, 32},  {33, 265},  {34, 271},  {35, 269}, {36, 263},  {37, 266},
    {38, 264}, {39, 268},  {40, 270}, {41, 131}, {43, 132}, {44, 258},  {45, 272},  {46, 273}, {47, 133},  {106, 42},
    {107, 43}, {108, 134}, {109, 45}, {110, 46}, {111, 47}, {143, 130}, {144, 259},
};

}  // namespace

void io_reset_pen_for_tests();

// Digits and letters keep their own value, and the ranges are tried before the table. Keypad 7
// (103) gives '0' + 7, the same as the digit key, and F5 (116) gives 513 + 4 = 517. A key found
// nowhere gives -1.
int io_key_code(int vk) {
    if (vk < 0 || vk > 255) return -1;
    if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z')) return vk;
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD0 + 9) return '0' + (vk - VK_NUMPAD0);
    if (vk >= VK_F1 && vk <= VK_F1 + 23) return 513 + (vk - VK_F1);
    for (const KeyRow& k : kKeys)
        if (k.vk == vk) return k.code;
    return -1;
}

MenuRecord* io_menu_record() { return &g_menu_record; }

void io_set_canvas_handlers(const CanvasHandlers& h) { g_handlers = h; }

void io_set_frame_canvas(Canvas* canvas) { g_frame = canvas; }
Canvas* io_frame_canvas() { return g_frame; }
void io_set_view_canvas(Canvas* canvas) { g_view = canvas; }
Canvas* io_view_canvas() { return g_view; }
void io_set_module(HINSTANCE module) { g_module = module; }
HINSTANCE io_module() { return g_module; }

void io_char_cell(int* width, int* height) {
    if (width) *width = g_char_width;
    if (height) *height = g_char_height;
}

int io_init_frame_canvas(HINSTANCE instance, HWND frame, Canvas* canvas) {
    if (g_first_frame) {
        g_first_frame = false;
        if (instance) g_module = instance;
        GadgetonInitialize();
    }
    // Whatever the canvas held is forgotten, not freed, so one that is in use has to be released
    // before it is set up again.
    std::memset(canvas, 0, sizeof *canvas);
    canvas->window = frame;
    canvas->dc = GetDC(frame);
    canvas->event = g_handlers.frame_event;
    RECT rc{};
    GetClientRect(frame, &rc);
    canvas->width = rc.right;
    canvas->height = rc.bottom;
    // The origin lies in the middle of the client area and y grows downwards: 800 by 600 gives
    // left -400, right 400, top -300, bottom 300.
    canvas->left = -canvas->width / 2;
    canvas->right = canvas->width / 2;
    canvas->bottom = canvas->height / 2;
    canvas->top = -canvas->height / 2;
    // A set_frame handler replaces the default registration, so the canvas becomes the current
    // frame canvas only if the handler sees to it.
    if (g_handlers.set_frame)
        g_handlers.set_frame(canvas);
    else
        io_set_frame_canvas(canvas);
    TEXTMETRIC tm;
    if (canvas->dc && GetTextMetrics(canvas->dc, &tm)) {
        g_char_width = tm.tmAveCharWidth;
        g_char_height = tm.tmHeight + tm.tmExternalLeading;
    }
    return 0;
}

int io_init_view_canvas(HWND view, Canvas* canvas) {
    std::memset(canvas, 0, sizeof *canvas);
    canvas->window = view;
    canvas->dc = GetDC(view);
    canvas->event = g_handlers.canvas_event;
    canvas->paint = g_handlers.repaint;
    // With left and bottom zeroed above, the view starts with a unit square as its extents, so
    // neither its width nor its height is zero.
    canvas->right = 1;
    canvas->top = 1;
    if (g_handlers.init_canvas)
        g_handlers.init_canvas(canvas);
    else
        io_set_view_canvas(canvas);
    // This comes last because the start-up work may draw on the view, which is complete and
    // registered by now.
    if (g_handlers.startup_pending && g_handlers.startup_pending() && g_handlers.run_startup) g_handlers.run_startup();
    return 0;
}

// A callback that returns 0 has consumed the message, and the result is 1. Any other value, or a
// canvas without a callback, leads to the default window procedure.
LRESULT io_canvas_event(Canvas* canvas, UINT msg, WPARAM wp, LPARAM lp) {
    CanvasEvent ev{};
    switch (msg) {
    case WM_KEYDOWN:
    case WM_KEYUP:
        ev.type = msg == WM_KEYDOWN ? EV_KEY_DOWN : EV_KEY_UP;
        ev.code = std::int16_t(io_key_code(int(wp)));
        break;
    case WM_CHAR:
        ev.type = EV_CHAR;
        ev.code = std::int16_t(wp & 0xFF);
        break;
    case WM_COMMAND:
        if (LOWORD(wp) == 0x7FFF) {
            ev.type = EV_HELP;
            ev.code = 0x7FFF;
            ev.data = &g_menu_record;
        } else {
            ev.type = EV_COMMAND;
            ev.code = std::int16_t(int(LOWORD(wp)) - int(ED_MENU_COMMAND_BASE));
        }
        break;
    case WM_TIMER: ev.type = EV_TIMER; break;
    case WM_INITMENUPOPUP:
        ev.type = EV_MENU_POPUP;
        g_menu_record.opening = reinterpret_cast<HMENU>(wp);
        ev.data = &g_menu_record;
        break;
    case WM_MENUSELECT:
        // Windows reports a closed menu by a null handle with all flag bits set. The record is
        // emptied first, so the handler sees that no menu is open.
        if (!lp && HIWORD(wp) == 0xFFFF) {
            g_menu_record = MenuRecord{};
            ev.type = EV_MENU_POPUP;
            ev.data = &g_menu_record;
            break;
        }
        // Moving through a menu only updates the record; the callback is not told.
        g_menu_record.highlighted = reinterpret_cast<HMENU>(lp);
        return DefWindowProc(canvas ? canvas->window : nullptr, msg, wp, lp);
    default: break;
    }
    HWND w = canvas ? canvas->window : nullptr;
    const int r = canvas && canvas->event ? canvas->event(canvas, &ev) : 1;
    if (r == 0) return 1;
    // The callback may have destroyed the window, hence the check before the handle is used again.
    return w && IsWindow(w) ? DefWindowProc(w, msg, wp, lp) : 0;
}

void io_get_extents(const Canvas* canvas, int* left, int* bottom, int* right, int* top) {
    *left = canvas->left;
    *bottom = canvas->bottom;
    *right = canvas->right;
    *top = canvas->top;
}

Canvas* io_set_extents(Canvas* canvas, int left, int bottom, int right, int top) {
    canvas->left = left;
    canvas->bottom = bottom;
    canvas->right = right;
    canvas->top = top;
    return canvas;
}

void io_release_canvas_objects(Canvas* canvas) {
    HGDIOBJ* slots[4] = {&canvas->saved_bitmap, &canvas->saved_brush, &canvas->saved_font, &canvas->saved_pen};
    for (HGDIOBJ* slot : slots) {
        if (!*slot) continue;
        // Putting the saved object back returns the canvas's own one, which can be deleted only
        // once it is no longer selected.
        HGDIOBJ own = canvas->dc ? SelectObject(canvas->dc, *slot) : nullptr;
        if (own) DeleteObject(own);
        *slot = nullptr;
    }
}

void io_release_window_canvas(Canvas* canvas) {
    if (!canvas) return;
    // The objects go first, since deselecting them needs the device context that is released next.
    io_release_canvas_objects(canvas);
    if (canvas->window && canvas->dc) ReleaseDC(canvas->window, canvas->dc);
    canvas->dc = nullptr;
    // A current canvas is also forgotten here, so that the getters do not return a released one.
    if (g_frame == canvas) g_frame = nullptr;
    if (g_view == canvas) g_view = nullptr;
}

void io_invalidate_rect(Canvas* canvas, int x, int y, int width, int height) {
    if (!canvas || !canvas->window) return;
    RECT r{x, y, x + width, y + height};
    InvalidateRect(canvas->window, &r, 0);
}

void io_reset_for_tests() {
    g_frame = g_view = nullptr;
    g_first_frame = true;
    g_menu_record = MenuRecord{};
    g_handlers = CanvasHandlers{};
    io_set_built_menu_hook(nullptr);
    io_load_colour_table(nullptr, 0);
    io_reset_pen_for_tests();
}
