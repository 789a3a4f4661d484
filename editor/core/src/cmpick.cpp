/*
 * Runs the mouse interactions that commands share by installing handlers in the editor's
 * interaction hooks and calling the command back when the user has finished. An object pick
 * follows the cursor with a highlight and hands over the highlighted object; a rubber rectangle
 * collects two corners and hands them over packed in two integers. Each keeps its progress in a
 * static record, so one of each kind can run at a time. ":symbol" builds on the rectangle, or on
 * two points already digitised, then settles the file name and writes the symbol.
 */
#include "cmpick.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cmedit.h"
#include "cmview.h"
#include "display.h"
#include "edinput.h"
#include "edhooks.h"
#include "edio.h"
#include "edmem.h"
#include "edpath.h"
#include "edutil.h"
#include "edprogram.h"
#include "plat/msgbox.h"
#include "variables.h"
#include "wrsch.h"
#include "wrsym.h"

namespace {

const char* const kRectPrompt = " CORNER   | DRAG/STRETCH |   ABORT";

struct Pick {
    PickDone done = nullptr;
    // Both the object now highlighted and the answer of the pick; null when nothing was found near
    // the cursor.
    DesignObject* flashed = nullptr;
    bool outside = false;
} g_pick;

struct Rect {
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // first and moving corner
    int lx = 0, ly = 0;                  // the last cursor position
    bool started = false, drag = false;
    bool pressed = false;  // the first corner came from a press of this rectangle
    RectDone done = nullptr;
} g_rect;

// Kept outside the command because the rectangle and the name question both return before their
// answers arrive.
struct Symbol {
    std::string name;
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
} g_sym;

Canvas* canvas() { return canvas_context(); }

// ---- object pick ----

void pick_show(int x, int y) {
    PickResult hit = db_find_nearest(x, y, ed_design.objects);
    // Movement over the same object redraws nothing. Otherwise the old object gets back its
    // selection or own colour before the new one lights up.
    if (hit.obj == g_pick.flashed) return;
    Canvas* c = canvas();
    if (c && g_pick.flashed)
        display_object(c, g_pick.flashed, g_pick.flashed->sel_owner == &ed_design.selection ? COL_SELECT : -1);
    g_pick.flashed = hit.obj;
    if (c && hit.obj) display_object(c, hit.obj, COL_HILITE);
}

void pick_end(int code, int x, int y, bool locate) {
    if (locate) pick_show(x, y);
    // Hooks, lock and callback are cleared before the callback runs, so it may begin another pick
    // without having that one wiped out on return. The highlighted object stays recorded, for a
    // following pick that does not forget it.
    ev_clear_hooks(false);
    menu_lock(0);
    const PickDone done = g_pick.done;
    DesignObject* obj = g_pick.flashed;
    g_pick.done = nullptr;
    if (done) done(code, obj);
}

void pick_motion(int x, int y) { pick_show(x, y); }
// A repaint has removed the highlight from the screen; forgetting the object makes the next
// movement draw it again.
void pick_repaint() { g_pick.flashed = nullptr; }
void pick_left(int x, int y) { pick_end(PICK_LEFT, x, y, true); }
void pick_middle(int x, int y) { pick_end(PICK_MIDDLE, x, y, true); }
void pick_right(int x, int y) { pick_end(PICK_RIGHT, x, y, true); }
void pick_abort(const char* text) {
    // A null or empty text marks an end from outside. There is no cursor position here, so the
    // callback gets whatever was highlighted last.
    g_pick.outside = !text || !*text;
    pick_end(PICK_ABORT, 0, 0, false);
}

// ---- rubber rectangle ----

void outline() {
    // Draws in a mode where a second pass over the same place removes the first. Every change of
    // the corners must therefore come between two calls: one with the old corners, one with the
    // new.
    Canvas* c = canvas();
    if (!c || !g_rect.started) return;
    io_set_draw_mode(c, COL_HILITE, 1);
    int ax, ay, bx, by;
    io_app_to_view(c, g_rect.x1, g_rect.y1, &ax, &ay);
    io_app_to_view(c, g_rect.x2, g_rect.y2, &bx, &by);
    const int l = std::min(ax, bx), t = std::min(ay, by);
    // The extra 1 keeps a rectangle visible while both corners coincide: equal view positions give
    // a width and height of 1, not 0.
    io_draw_rect(c, l, t, std::abs(bx - ax) + 1, std::abs(by - ay) + 1);
}

// Snapped as a rectangle corner: the digitised-point count stays as it was.
void snap_corner(int x, int y, int* ox, int* oy) {
    const int count = ed_design.ndigitised, px = ed_design.prev_x, py = ed_design.prev_y;
    snap_to_object(x, y, ox, oy, ed_vars.snapgridsize, ed_vars.align, 0);
    ed_design.ndigitised = count;
    ed_design.prev_x = px;
    ed_design.prev_y = py;
}

void normal_mode() {
    if (Canvas* c = canvas()) io_set_draw_mode(c, COL_BACKGROUND, 0);
}

void rect_left(int x, int y) {
    // The first call fixes a snapped corner and starts a rectangle of no size; a later one snaps
    // the opposite corner and finishes. Recording whether a press started it lets a
    // press-drag-release and two separate clicks both work.
    if (!g_rect.started) {
        snap_corner(x, y, &g_rect.x1, &g_rect.y1);
        g_rect.x2 = g_rect.x1;
        g_rect.y2 = g_rect.y1;
        g_rect.lx = x;
        g_rect.ly = y;
        g_rect.started = true;
        g_rect.pressed = last_event_type() == EV_LEFT_DOWN;
        outline();
        return;
    }
    int sx, sy;
    snap_corner(x, y, &sx, &sy);
    // The release of the press that fixed the first corner is not the second corner.
    if (g_rect.pressed && last_event_type() == EV_LEFT_UP && sx == g_rect.x1 && sy == g_rect.y1) return;
    // Takes the outline off while the record still holds the corners it was drawn with.
    outline();
    g_rect.x2 = sx;
    g_rect.y2 = sy;
    ev_clear_hooks(false);
    show_prompt(PROMPT_IDLE);
    normal_mode();
    const RectDone done = g_rect.done;
    // The corners are packed before the record is emptied, and the record is emptied before the
    // callback, which may then ask for another rectangle.
    const int a = pack_corner(g_rect.x1, g_rect.y1), b = pack_corner(g_rect.x2, g_rect.y2);
    g_rect = Rect{};
    if (done) done(a, b);
}

void rect_motion(int x, int y) {
    if (!g_rect.started) return;
    outline();
    // Dragging moves both corners by the cursor's step, so the size holds: from (50,50) to (53,48)
    // each corner moves by (3,-2). Stretching moves the second corner alone.
    if (g_rect.drag) {
        g_rect.x1 += x - g_rect.lx;
        g_rect.y1 += y - g_rect.ly;
        g_rect.x2 += x - g_rect.lx;
        g_rect.y2 += y - g_rect.ly;
    } else {
        g_rect.x2 = x;
        g_rect.y2 = y;
    }
    g_rect.lx = x;
    g_rect.ly = y;
    outline();
}

// Switches between stretching and dragging. On leaving a drag the first corner is snapped where it
// has come to lie, and the second goes to the cursor, from where stretching resumes.
void rect_middle(int x, int y) {
    if (!g_rect.started) return;
    if (!g_rect.drag) {
        g_rect.drag = true;
        return;
    }
    outline();
    snap_corner(g_rect.x1 + x - g_rect.lx, g_rect.y1 + y - g_rect.ly, &g_rect.x1, &g_rect.y1);
    g_rect.lx = x;
    g_rect.ly = y;
    g_rect.x2 = x;
    g_rect.y2 = y;
    g_rect.drag = false;
    outline();
}

void rect_abort_text(const char*) {
    // Must come before the record is reset, since outline() draws nothing once no rectangle is
    // started.
    outline();
    message_out("\n\aCommand aborted");
    normal_mode();
    g_rect = Rect{};
    ev_hooks().repaint = nullptr;
    prompt_select();
}
void rect_abort(int, int) { rect_abort_text(""); }
void rect_repaint() { outline(); }

// ---- :symbol ----

void symbol_save(const char* answer);

void symbol_name_answer(const char* answer) {
    std::string w = answer ? answer : "";
    const std::size_t b = w.find_first_not_of(" \t");
    if (b == std::string::npos) return;
    // Takes the first word of the answer; when no blank follows, the oversized length makes substr
    // stop at the end. An answer of blanks has already ended the command without saving.
    w = w.substr(b, w.find_first_of(" \t", b) - b);
    symbol_save(w.c_str());
}

void symbol_save(const char* given) {
    std::string name = given;
    const std::size_t sep = name.find_last_of("/\\"), dot = name.rfind('.');
    // Cuts an extension but not a dot in a folder name: "lib/amp.sym" becomes "lib/amp", while
    // "lib.v2/amp" stays whole.
    if (dot != std::string::npos && (sep == std::string::npos || dot > sep)) name.resize(dot);
    static const char* const kSym[] = {".sym", nullptr};
    char** dirs = path_list_copy(&path_symbol_list);
    char found[1024] = "";
    const bool exists = path_search(name.c_str(), kSym, dirs, found, sizeof found) != 0;
    free_array(dirs);
    if (exists) {
        const std::string q = std::string("Replace Existing file\n") + found;
        if (ed_message_box(q.c_str(), plat::MB_YESNO | plat::MB_ICONEXCLAMATION) != ED_ID_YES) {
            message_out("\nSymbol not saved");
            return;
        }
    }
    // The search above used the name with its folder; the writer gets the file part without it.
    const std::string file = path_file_part(name.c_str());
    if (write_symbol_from_design(file.c_str(), g_sym.x1, g_sym.y1, g_sym.x2, g_sym.y2, ed_design.objects) != 0) {
        const std::string t = "\nCan't write file '" + file + ".sym' : " + write_error_text();
        ed_message_box(t.c_str(), plat::MB_OK | plat::MB_ICONEXCLAMATION);
    }
}

void symbol_corners(int x1, int y1, int x2, int y2) {
    // The corners are moved so that the symbol starts one visible grid step from the origin,
    // whichever way the rectangle was drawn. With a grid of 10, x from 100 to 40 gives 10 to 70.
    const int g = ed_vars.visgridsize;
    g_sym.x1 = g;
    g_sym.y1 = g;
    g_sym.x2 = std::abs(x2 - x1) + g;
    g_sym.y2 = std::abs(y2 - y1) + g;
    menu_lock(0);
    cm_redraw("");
    if (g_sym.name.empty()) {
        ask_text("\aPlease enter an appropriate name ", nullptr, "\n\aCommand aborted", symbol_name_answer, nullptr);
        return;
    }
    symbol_save(g_sym.name.c_str());
}

void symbol_rect(int a, int b) {
    int x1, y1, x2, y2;
    unpack_corner(a, &x1, &y1);
    unpack_corner(b, &x2, &y2);
    symbol_corners(x1, y1, x2, y2);
}

}  // namespace

void pick_begin(PickDone done, int forget) {
    // Drops the record of the earlier highlight without repainting that object.
    if (forget) g_pick.flashed = nullptr;
    g_pick.done = done;
    g_pick.outside = false;
    menu_lock(1);
    InteractionHooks& h = ev_hooks();
    h.motion = pick_motion;
    h.repaint = pick_repaint;
    h.abort = pick_abort;
    h.left = pick_left;
    h.middle = pick_middle;
    h.right = pick_right;
}

bool pick_ended_from_outside() { return g_pick.outside; }

// Each coordinate must fit in 16 signed bits, -32768 to 32767; higher bits are lost. The mask
// keeps a negative x out of y's half: (-2, 3) packs to 262142.
int pack_corner(int x, int y) { return int((static_cast<unsigned>(y) << 16) | (static_cast<unsigned>(x) & 0xFFFFu)); }

// The 16-bit casts bring the signs back: 262142 has 0xFFFE in its low half, which reads as -2, and
// 3 in its high half.
void unpack_corner(int packed, int* x, int* y) {
    *x = static_cast<std::int16_t>(packed & 0xFFFF);
    *y = static_cast<std::int16_t>((static_cast<unsigned>(packed) >> 16) & 0xFFFF);
}

void ask_rectangle(RectDone done, int anchored, int x, int y) {
    message_out("\n\aPlease define rectangular area ");
    show_prompt(kRectPrompt);
    g_rect = Rect{};
    g_rect.done = done;
    InteractionHooks& h = ev_hooks();
    h.left = rect_left;
    h.motion = rect_motion;
    h.middle = rect_middle;
    h.right = rect_abort;
    h.abort = rect_abort_text;
    h.repaint = rect_repaint;
    // An anchored rectangle skips the first click and does not count as pressed, so the next
    // left-button event ends it, even at the anchor itself.
    if (anchored) {
        g_rect.x1 = g_rect.x2 = g_rect.lx = x;
        g_rect.y1 = g_rect.y2 = g_rect.ly = y;
        g_rect.started = true;
        outline();
    }
}

void cm_symbol(const char* args) {
    char word[256] = "";
    nth_word(args, 0, word, sizeof word);
    g_sym = Symbol{};
    // Without a name argument the design's own full name is used; if that is missing too,
    // symbol_corners asks for one.
    g_sym.name = word[0] ? word : (ed_vars.fullname ? ed_vars.fullname : "");
    if (ed_design.ndigitised >= 2 && point_count(ed_design.digitised) >= 2) {
        const PointNode* a = ed_design.digitised;
        const PointNode* b = a->next;
        // The coordinates are copied out because clear_points discards the list that a and b point
        // into.
        const int x1 = a->x, y1 = a->y, x2 = b->x, y2 = b->y;
        clear_points(0);
        menu_lock(1);
        symbol_corners(x1, y1, x2, y2);
        return;
    }
    cm_unselect("");
    menu_lock(1);
    ask_rectangle(symbol_rect, 0, 0, 0);
}

void pick_state_reset() {
    g_pick = Pick{};
    g_rect = Rect{};
    g_sym = Symbol{};
}
