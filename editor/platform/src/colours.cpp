// The editor's message box with its own answers, the colour array (index 0 the background and
// the base of exclusive-or drawing), the drawing modes and the shared pen description.
#include <algorithm>
#include <string>
#include <vector>

#include "edio.h"

using namespace plat;

namespace {

// Holds the colour array, the pen description and the drawing modes that all canvases share, and
// wraps the system message box. Setting a colour or a width changes the description and then has
// io_select_described_pen turn it into a real pen on the given canvas. Another canvas keeps its
// old pen until something is set on it as well. Indices mean nothing until io_load_colour_table
// has filled the array.
std::vector<COLORREF> g_colours;
struct Pen {
    int style = PS_SOLID, width = 0;
    COLORREF colour = 0;
} g_pen;
// Added to each width that is set later; with an increment of 2, width 1 draws as 3.
int g_increment = 0;
COLORREF g_current = 0;
std::string g_printer_reason = "Could not start print job : reason unknown";

COLORREF Colour(int index) {
    // An index outside the table gives white, and so does every index while the table is empty.
    return index >= 0 && std::size_t(index) < g_colours.size() ? g_colours[std::size_t(index)] : RGB(255, 255, 255);
}

}  // namespace

// Creates a pen from the description and selects it; the pen it replaces goes, except the
// canvas's first, which its saved slot keeps.
void io_select_described_pen(Canvas* canvas) {
    if (!canvas || !canvas->dc) return;
    // A pen of ours from this very description is selected already: a new one would be the same.
    LOGPEN cur;
    // The test needs a saved pen, so the first call always creates one and thereby stores the
    // canvas's original pen. Negative widths are compared as 0.
    if (canvas->saved_pen &&
        GetObject(GetCurrentObject(canvas->dc, OBJ_PEN), int(sizeof cur), &cur) == int(sizeof cur) &&
        cur.lopnStyle == UINT(g_pen.style) && cur.lopnWidth.x == std::max(0, g_pen.width) &&
        cur.lopnColor == g_pen.colour)
        return;
    HPEN pen = CreatePen(g_pen.style, g_pen.width, g_pen.colour);
    // The new pen is selected first, because a pen still in use by the device context cannot be
    // deleted.
    HGDIOBJ old = SelectObject(canvas->dc, pen);
    if (!canvas->saved_pen)
        canvas->saved_pen = old;
    else if (old)
        DeleteObject(old);
}

// Takes effect only when a pen is next selected, for instance by setting a colour.
void io_set_pen_style(int style) { g_pen.style = style; }
int io_pen_width() { return g_pen.width; }

void io_release_capture() {
    if (GetCapture()) ReleaseCapture();
}

int io_message_box(Canvas* canvas, const char* caption, int kind, const char* text, int buttons, int default_button) {
    io_release_capture();
    HWND owner = canvas ? canvas->window : nullptr;
    UINT style = 0;
    switch (kind) {
    case 0: style = MB_ICONINFORMATION; break;
    case 1: style = MB_ICONEXCLAMATION; break;
    case 2: style = MB_ICONSTOP | MB_SYSTEMMODAL; break;
    // Any other kind is passed on as the style bits themselves.
    default: style = UINT(kind); break;
    }
    // Kind 0 ignores the buttons argument and shows OK alone.
    if (kind != 0) {
        switch (buttons) {
        case 0: style |= MB_ABORTRETRYIGNORE; break;
        case 2: style |= MB_OKCANCEL; break;
        case 3: style |= MB_RETRYCANCEL; break;
        case 4: style |= MB_YESNO; break;
        case 5: style |= MB_YESNOCANCEL; break;
        default: break;  // 1 and the rest: OK
        }
    }
    if (default_button == 2)
        style |= MB_DEFBUTTON2;
    else if (default_button == 3)
        style |= MB_DEFBUTTON3;
    // A null text shows the stored printer reason.
    const int a = MessageBox(owner, text ? text : g_printer_reason.c_str(), caption ? caption : "", style);
    switch (a) {
    case IDOK: return IO_OK;
    case IDCANCEL: return IO_CANCEL;
    case IDABORT: return IO_ABORT;
    case IDRETRY: return IO_RETRY;
    case IDIGNORE: return IO_IGNORE;
    case IDYES: return IO_YES;
    case IDNO: return IO_NO;
    default: return a;
    }
}

const char* io_printer_reason() { return g_printer_reason.c_str(); }

void io_set_printer_reason(const char* text) {
    g_printer_reason = text ? text : "Could not start print job : reason unknown";
}

void io_load_colour_table(const ColourRecord* records, int n) {
    g_colours.clear();
    // Null records leave the table empty.
    for (int i = 0; records && i < n; ++i)
        g_colours.push_back(RGB(records[i].red & 255, records[i].green & 255, records[i].blue & 255));
}

int io_colour_count() { return int(g_colours.size()); }
COLORREF io_colour(int index) { return Colour(index); }
COLORREF io_current_colour() { return g_current; }

void io_set_background(Canvas* canvas, int index) {
    if (canvas && canvas->dc) SetBkColor(canvas->dc, Colour(index));
}

void io_set_colour(Canvas* canvas, int index) {
    if (!canvas || !canvas->dc) return;
    COLORREF c = Colour(index);
    if (GetROP2(canvas->dc) == R2_MERGEPEN) c ^= Colour(0);
    g_pen.colour = c;
    g_current = c;
    SetTextColor(canvas->dc, c);
    io_select_described_pen(canvas);
}

int io_set_draw_mode(Canvas* canvas, int index, int mode) {
    if (!canvas || !canvas->dc) return 0;
    SetBkMode(canvas->dc, TRANSPARENT);
    if (mode == 1) {
        // Exclusive-or drawing needs the background mixed into the pen. With a background part of
        // 255 and a colour part of 40 the pen gets 215: drawn on the background it shows 40, and
        // drawn again it restores 255.
        const COLORREF c = Colour(index) ^ Colour(0);
        g_pen.colour = c;
        g_current = c;
        io_select_described_pen(canvas);
    } else {
        io_set_colour(canvas, index);
    }
    static const int kRop[3] = {R2_COPYPEN, R2_XORPEN, R2_MERGEPEN};
    // Returns the previous raster mode, so the caller can tell what was set before; a mode outside
    // 0 to 2 counts as plain copying.
    return SetROP2(canvas->dc, kRop[mode >= 0 && mode <= 2 ? mode : 0]);
}

void io_set_line_width(Canvas* canvas, int width) {
    g_pen.width = width + g_increment;
    io_select_described_pen(canvas);
}

// Increments add up, so the caller undoes one by adding its negative. The pen itself changes only
// at the next io_set_line_width.
void io_add_print_increment(int delta) { g_increment += delta; }
int io_print_increment() { return g_increment; }

void io_reset_pen_for_tests() {
    g_pen = Pen{};
    g_increment = 0;
    g_current = 0;
    io_set_printer_reason(nullptr);
}
