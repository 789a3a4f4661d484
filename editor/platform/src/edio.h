#pragma once
// The editors' window layer: the Canvas of a window and the CanvasEvents it hands to the
// editor core, the coordinate mapping, the drawing primitives and menus, the message box with
// the editor's answers, the colour array and drawing modes, the backup timer, the text input
// and the small services around them. The core draws and reads input only through these.
#include <cstdint>

#include "plat/plat.h"
#include "plugkit/plugmsg.h"

struct Canvas;
struct CanvasEvent;
struct PaintRect;

// The event callback answers 0 when it handled the event, non-zero for the default handling.
using CanvasEventFn = int (*)(Canvas* canvas, CanvasEvent* event);
using CanvasPaintFn = void (*)(Canvas* canvas, const PaintRect* rect);

struct PaintRect {
    std::int16_t left, top, right, bottom;
};

struct Canvas {
    plat::HWND window;     // the window, or null for an off-screen canvas
    plat::HBITMAP bitmap;  // an off-screen canvas's bitmap
    plat::HDC dc;          // the window's context, a memory, paint or printer context
    plat::HGDIOBJ saved_bitmap, saved_brush, saved_font, saved_pen;
    std::int32_t width, height;             // pixels
    std::int32_t left, bottom, right, top;  // application coordinates at the edges
    std::int32_t timer_count;               // the last window timer started on it
    CanvasEventFn event;
    CanvasPaintFn paint;
};

// Event kinds.
enum : std::int16_t {
    EV_CHAR = 2,
    EV_MENU_POPUP = 11,
    EV_KEY_DOWN = 13,
    EV_KEY_UP = 14,
    EV_COMMAND = 21,
    EV_SYS_CHAR = 22,
    EV_LEFT_DOUBLE = 23,
    EV_LEFT_DOWN = 24,
    EV_LEFT_UP = 25,
    EV_MIDDLE_DOUBLE = 26,
    EV_MIDDLE_DOWN = 27,
    EV_MIDDLE_UP = 28,
    EV_MOTION = 29,
    EV_RIGHT_DOUBLE = 30,
    EV_RIGHT_DOWN = 31,
    EV_RIGHT_UP = 32,
    EV_RESIZE = 33,
    EV_TIMER = 34,
    EV_CLOSE = 35,
    EV_PRIVATE = 36,
    EV_HELP = 58,
};
// The command id of a menu's first item built from a menu file; its EV_COMMAND code counts from it.
enum : plat::UINT { ED_MENU_COMMAND_BASE = 0x4000 };
// The code of an EV_CLOSE that asks the editor to quit.
enum : std::int16_t { EV_CLOSE_REQUEST = 57 };
// Modifier bits of mouse events.
enum : std::uint16_t {
    MOD_CONTROL = 0x0400,
    MOD_SHIFT = 0x0800,
    MOD_LEFT = 0x1000,
    MOD_MIDDLE = 0x2000,
    MOD_RIGHT = 0x4000
};
// The window message that carries a private request to a Canvas window (EV_PRIVATE) and its
// codes: the DDE link's notices and the device library's pick.
enum : plat::UINT { WM_CANVAS_PRIVATE = 1025 };
enum : std::uint16_t {
    PRIV_LOAD_FILE = 1026,
    PRIV_BUSY = 1027,
    PRIV_SYNC = 1028,
    PRIV_DEVICE = 1029,
    PRIV_REGISTERED = 1030
};

struct CanvasEvent {
    std::int16_t type;
    std::int16_t code;  // key code, character, command number or modifier bits, by type
    std::int16_t x, y;  // pixels (mouse events); the new size (resize)
    void* data;         // the menu record, a text argument or a value, by type
};

// One per process: the popup that is opening, and the menu whose item was last highlighted.
struct MenuRecord {
    plat::HMENU opening;
    plat::HMENU highlighted;
};
MenuRecord* io_menu_record();

// Key codes of virtual keys (-1 for keys without one).
int io_key_code(int vk);

// ---- Canvas set-up and events ----
// What the editor core hands over at its start-up: its three handlers, the steps that make a
// canvas the current frame or drawing canvas, and its pending start-up files.
struct CanvasHandlers {
    CanvasEventFn frame_event, canvas_event;
    CanvasPaintFn repaint;
    void (*set_frame)(Canvas* canvas);
    void (*init_canvas)(Canvas* canvas);
    bool (*startup_pending)();
    void (*run_startup)();
};
void io_set_canvas_handlers(const CanvasHandlers& h);
int io_init_frame_canvas(plat::HINSTANCE instance, plat::HWND frame, Canvas* canvas);
int io_init_view_canvas(plat::HWND view, Canvas* canvas);
plat::LRESULT io_canvas_event(Canvas* canvas, plat::UINT msg, plat::WPARAM wp, plat::LPARAM lp);
void io_get_extents(const Canvas* canvas, int* left, int* bottom, int* right, int* top);
Canvas* io_set_extents(Canvas* canvas, int left, int bottom, int right, int top);
void io_release_canvas_objects(Canvas* canvas);
// A window's canvas at its window's end: its objects deleted, its context released, and no
// longer the current frame or view canvas.
void io_release_window_canvas(Canvas* canvas);
void io_invalidate_rect(Canvas* canvas, int x, int y, int width, int height);
// The canvas registry: the current frame canvas (owner of boxes and dialogs) and the current
// view canvas (target of drawing).
void io_set_frame_canvas(Canvas* canvas);
Canvas* io_frame_canvas();
void io_set_view_canvas(Canvas* canvas);
Canvas* io_view_canvas();
// The plug-in's module, for the layer's dialogs and resources.
void io_set_module(plat::HINSTANCE module);
plat::HINSTANCE io_module();
// The character cell of the context's font: average width and line height.
void io_char_cell(int* width, int* height);

// ---- Message boxes, colours, drawing modes, line width ----
enum { IO_OK = 14, IO_CANCEL = 11, IO_ABORT = 10, IO_RETRY = 15, IO_IGNORE = 12, IO_YES = 16, IO_NO = 13 };
struct ColourRecord {
    int red, green, blue;
};
int io_message_box(Canvas* canvas, const char* caption, int kind, const char* text, int buttons, int default_button);
// A box or dialog that opens while a button is down (a click's handler asks something) takes
// the mouse from the window that holds it, whose release it would otherwise never see.
void io_release_capture();
void io_load_colour_table(const ColourRecord* records, int n);
int io_colour_count();
plat::COLORREF io_colour(int index);
void io_set_background(Canvas* canvas, int index);
void io_set_colour(Canvas* canvas, int index);
int io_set_draw_mode(Canvas* canvas, int index, int mode);
void io_set_line_width(Canvas* canvas, int width);
// The printing increment added to every pen width.
void io_add_print_increment(int delta);
int io_print_increment();
plat::COLORREF io_current_colour();
// The reason of the last failed print start, or null (the default text of a box without one).
void io_set_printer_reason(const char* text);
const char* io_printer_reason();

// ---- Coordinates and drawing ----
void io_app_to_view(const Canvas* canvas, int x, int y, int* px, int* py);
void io_view_to_app(const Canvas* canvas, int px, int py, int* x, int* y);
void io_get_window_size(const Canvas* canvas, int* width, int* height);
int io_get_cursor_pos(const Canvas* canvas, int* x, int* y);
void io_draw_point(Canvas* canvas, int x, int y);
void io_draw_line(Canvas* canvas, int x1, int y1, int x2, int y2);
void io_draw_cross(Canvas* canvas, int x1, int y1, int x2, int y2);
void io_draw_poly(Canvas* canvas, const std::int16_t* points, int n);
void io_draw_rect(Canvas* canvas, int x, int y, int w, int h);
void io_fill_rect(Canvas* canvas, int x, int y, int w, int h);
void io_draw_arc(Canvas* canvas, int x, int y, int w, int h, int start, int sweep);
void io_draw_text(Canvas* canvas, int x, int y, const char* text, int length, int colour);
void io_set_line_style(Canvas* canvas, int style);
// Canvases up to a null one.
void io_select_fixed_font(Canvas* canvas, ...);
void io_move_window(Canvas* canvas, int x, int y, int w, int h);
[[nodiscard]] Canvas* io_create_bitmap_canvas(Canvas* like, int w, int h);
void io_free_bitmap_canvas(Canvas* canvas);
enum { IO_BLIT_COPY = 0, IO_BLIT_INVERT = 1, IO_BLIT_PAINT = 2 };
void io_blit(Canvas* source, Canvas* dest, int sx, int sy, int w, int h, int dx, int dy, int operation);

// ---- Menus ----
[[nodiscard]] plat::HMENU io_menu_create(int kind);
[[nodiscard]] int io_menu_build(plat::HMENU menu, int kind, int count, char* const* labels, int rows, int columns,
                                const int* kinds, const plat::HMENU* submenus, int command_base);
int io_menu_empty(plat::HMENU menu);
void io_menu_destroy(plat::HMENU menu);
[[nodiscard]] int io_menu_update_item(plat::HMENU menu, int position, const char* text, plat::HMENU submenu);
void io_menu_enable_all(plat::HMENU menu, int flag);
void io_popup_menu(Canvas* canvas, plat::HMENU menu);
[[nodiscard]] int io_set_built_menu(Canvas* canvas, plat::HMENU menu);
void io_reload_frame_menus();
// What io_set_built_menu hands over: the editor's menu bar the core built (or null).
using BuiltMenuHook = int (*)(Canvas* canvas, plat::HMENU menu);
void io_set_built_menu_hook(BuiltMenuHook hook);
plat::HMENU io_built_menu();
void io_clear_built_menu();

// ---- Help ----
// The core's table of the windows that carry a help context: each dialog of the layer
// registers itself at its index while it is open, and its Help command (57670) shows the
// context of that index.
struct HelpWindowHooks {
    void (*set)(int index, const void* window) = nullptr;
    int (*context)(const void* window) = nullptr;
};
void io_set_help_windows(const HelpWindowHooks& hooks);
void io_register_help_window(int index, const void* window);
void io_dialog_help(const void* window);
// The help file (the suite's, shown by the shell) by kind: 0 a context number, 2 a keyword,
// 3 help on help, 4 closing it, any other the contents. Always 1.
enum { IO_HELP_CONTEXT = 0, IO_HELP_KEY = 2, IO_HELP_HELPONHELP = 3, IO_HELP_QUIT = 4, IO_HELP_CONTENTS = 5 };
int io_help(int kind, int data);
// A warning box over the window.
void io_warning(plat::HWND window, const char* caption, const char* text);

// ---- Timer, about box, text input, beep, application end ----
int io_set_backup_timer(Canvas* canvas);
int io_about_dialog(Canvas* canvas, const char* first, const char* second);
int io_get_text(Canvas* canvas, const char* caption, const char* prompt, char* buffer);
constexpr int IO_TEXT_SIZE = 256;
void io_beep(Canvas* canvas);
void io_destroy_app(Canvas* canvas);

// ---- Messages to the main window, the views and the project manager ----
// The main window the editor frames were made in, and the template's status-text operation.
void io_set_main_window(plat::HWND main);
plat::HWND io_main_window();
using StatusTextFn = int (*)(int pane, const char* text);
void io_set_status_hook(StatusTextFn fn);
int io_status_text(int pane, const char* text);
plat::LRESULT io_send_frame_message(plat::UINT message, plat::WPARAM wp, const char* text);
[[nodiscard]] int io_project_command(const char* text);
void io_project_notify_name(const char* text);
void io_project_autoerc(int value);
plat::LRESULT io_error_log_flag(int value);
plat::LRESULT io_update_pane_visibility();
int io_project_next_number();
plat::LRESULT io_set_text_size(int size);
int io_get_text_size();
int io_set_view_area(Canvas* canvas, int left, int bottom, int right, int top);
plat::LRESULT io_redraw_all_views(Canvas* canvas);
// The project command window (main window property "ProjectCmdUI") when it is live.
plat::HWND io_project_window();

// The view's private messages.
enum : plat::UINT {
    VM_SET_AREA = 0x4FF1,
    VM_REDRAW_ALL = 0x4FF6,
    VM_RELOAD_MENUS = 0x4FF7,
    VM_PANE_VISIBILITY = 0x4FF8,
    VM_NEXT_NUMBER = 0x4FF9,
    VM_SET_TEXT_SIZE = 0x4FFA,
    VM_GET_TEXT_SIZE = 0x4FFB,
    VM_SAVE_DIALOG_OPEN = 0x68C3,
};

// ---- Programs, printing and the services of the core's small commands ----
// Starts a program with an argument vector (never a shell): the program, "-h" and the window
// of the canvas for the suite's own tools (or when asked), then the words of the arguments. 0
// when it started, 1 when not.
int io_run_program(Canvas* canvas, const char* program, const char* arguments, int show, int window_flag);
// The same, keeping the started process for the caller to watch and close; false when it did
// not start.
bool io_start_program(Canvas* canvas, const char* program, const char* arguments, int window_flag,
                      plat::ProcessInfo* started);
// The printer canvas of a job begun after the print dialog; the given canvas when the dialog
// was cancelled; null when the job could not start (the reason is kept for the next box).
[[nodiscard]] Canvas* io_print_start(Canvas* canvas, const char* document);
// 1 when the page and the job ended, 0 when the file could not be finished (the reason kept).
int io_print_end(Canvas* printer);
// The printer set-up dialog: 1 confirmed, 0 cancelled, -1 when it failed (the reason kept).
int io_print_setup(Canvas* canvas);
void io_printer_free();
// Activates the sibling of the canvas's window whose title begins with the text (one that is
// the whole title first); the number of windows that matched.
int io_transfer_focus(Canvas* canvas, const char* title);
// An off-screen canvas of w x h pixels filled with colour 0, with the extents given; its
// picture put on the clipboard; its context deleted (which frees it).
[[nodiscard]] Canvas* io_create_clip_canvas(Canvas* like, int w, int h, int left, int bottom, int right, int top);
int io_set_clipboard_bitmap(Canvas* owner, Canvas* canvas);
void io_delete_dc(Canvas* canvas);
// Opens an element's document from the documentation folder of the settings file (a name with
// a colon is a whole path); a missing file is named in a box.
void io_show_element_doc(Canvas* canvas, const char* name);

// Within the layer: the shared pen description and its selection.
void io_select_described_pen(Canvas* canvas);
void io_set_pen_style(int style);
int io_pen_width();

// Test support: forgets the registry, the colours, the pen and the menu record.
void io_reset_for_tests();
