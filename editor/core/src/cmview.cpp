/*
 * Moves the canvas view over the design, repaints it, and keeps the selection and the digitised
 * points that other commands take as input. The zoom, view and viewmark commands end in set_view,
 * which fits the extents, stores them and redraws. Commands that need the mouse install hooks or
 * start a pick and return at once, so what they still have to do waits in file-level variables
 * until a callback finishes it. A command that consumes digitised points copies their coordinates
 * before clear_points frees the list.
 */
#include "cmview.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "cmedit.h"
#include "cmpick.h"
#include "dbsch.h"
#include "display.h"
#include "edinput.h"
#include "edhooks.h"
#include "edio.h"
#include "edprogram.h"
#include "edstring.h"
#include "plat/msgbox.h"
#include "variables.h"

namespace {

// Extents in design units, in the order left, bottom, right, top that set_view takes.
struct View {
    int x1, y1, x2, y2;
};
// Extents from before the last zoom that ran without waiting for a click; cm_viewmark returns to
// them when its word starts with P.
View g_previous{};
View g_marked{};
bool g_has_marked = false;
// Set between the prompt for a zoom centre and the click or abort that answers it.
bool g_zoom_waiting = false;
// Survives clear_points, so cm_offset still has a base to measure from when the list is empty.
int g_first_x = 0, g_first_y = 0;
// Raised just around the cm_areaselect call in select_current_or_area, to say that the one
// digitised point is the first corner of the rectangle.
bool g_area_from_press = false;

// The selection request of a command that needs a current set.
struct SelectRequest {
    SelectDone done = nullptr;
    // Owned copies, because picking can go on long after the caller's text is gone.
    std::string argument, nothing;
    SelectAbort abort = nullptr;
    int count = 0;
} g_sel;
bool g_already = false;  // the last selection found an object selected before
int g_last_added = 0;
double g_zoom_factor = 1;
bool g_zoom_relative = false;

Canvas* current() { return canvas_context(); }

View extents_of(const Canvas* c) { return View{c->left, c->bottom, c->right, c->top}; }

// Zoom about a point with the factor and kind waiting.
void zoom_about(int x, int y) {
    Canvas* c = current();
    if (!c) return;
    long long w, h;
    int dx1, dy1, dx2, dy2;
    if (g_zoom_relative) {
        w = std::llabs(static_cast<long long>(c->right) - c->left);
        h = std::llabs(static_cast<long long>(c->top) - c->bottom);
    } else if (design_extents(&dx1, &dy1, &dx2, &dy2)) {
        // The absolute zoom measures against the whole design, so factor 1 shows all of it
        // whatever the view was before.
        w = static_cast<long long>(dx2) - dx1;
        h = static_cast<long long>(dy2) - dy1;
    } else {
        // With an empty design, factor 1 gives one design unit per pixel.
        w = c->width;
        h = c->height;
    }
    // A larger factor makes a smaller window and so a larger picture: width 1000 with factor 2
    // gives 500, and about x = 300 the view runs from 50 to 550.
    const int nw = int(double(w) / g_zoom_factor), nh = int(double(h) / g_zoom_factor);
    const int left = x - nw / 2, bottom = y - nh / 2;
    set_view(c, left, bottom, left + nw, bottom + nh);
    // A zoom that ran at once has no prompt to take back.
    if (g_zoom_waiting) {
        g_zoom_waiting = false;
        prompt_select();
    }
}

void zoom_cancel(int, int) {
    g_zoom_waiting = false;
    prompt_select();
}
void zoom_cancel_text(const char*) { zoom_cancel(0, 0); }

// The words are a factor and a place: D is the centre of the design, P the first digitised point,
// C the cursor, and other letters keep the centre of the present view. The relative kind scales
// the present view instead of the design.
void zoom(const char* args, bool relative) {
    // A second zoom would overwrite the factor and kind that the awaited click is going to use.
    if (g_zoom_waiting) return;
    Canvas* c = current();
    if (!c) return;
    char first[64] = "", second[64] = "";
    nth_word(args, 0, first, sizeof first);
    nth_word(args, 1, second, sizeof second);
    double factor = std::atof(first);
    // atof gives 0 for a missing or unreadable word, and zoom_about divides by the factor.
    if (factor == 0) factor = 1;
    char place = second[0] ? char(std::toupper(static_cast<unsigned char>(second[0]))) : (relative ? 'V' : 'D');
    g_zoom_factor = factor;
    g_zoom_relative = relative;
    int x = int((static_cast<long long>(c->left) + c->right) / 2),
        y = int((static_cast<long long>(c->bottom) + c->top) / 2);
    int x1, y1, x2, y2;
    // The extents are filled in just when the place is D, and if that fails the place changes, so
    // the branch below reads them only when they are set.
    if (place == 'D' && !design_extents(&x1, &y1, &x2, &y2)) place = 'V';
    if (place == 'P' && ed_design.ndigitised == 0) place = 'C';
    if (place == 'D') {
        x = int((static_cast<long long>(x1) + x2) / 2);
        y = int((static_cast<long long>(y1) + y2) / 2);
    } else if (place == 'P') {
        x = ed_design.digitised->x;
        y = ed_design.digitised->y;
    } else if (place == 'C') {
        // Without a cursor position the zoom is finished by zoom_about as the click hook, using
        // the factor and kind stored above.
        if (!io_get_cursor_pos(c, &x, &y)) {
            message_out("\n\aPlease point to center of desired view");
            show_prompt(PROMPT_POINT_POINT);
            menu_lock(1);
            g_zoom_waiting = true;
            InteractionHooks& h = ev_hooks();
            h.left = h.middle = zoom_about;
            h.right = zoom_cancel;
            h.abort = zoom_cancel_text;
            h.character = space_key_hook;
            return;
        }
    }
    g_previous = extents_of(c);
    zoom_about(x, y);
}

}  // namespace

bool design_extents(int* x1, int* y1, int* x2, int* y2) {
    // An installed hook answers in place of the object list.
    if (ed_hooks().design_extents) return ed_hooks().design_extents(x1, y1, x2, y2);
    DbBox b{0, 0, 0, 0};
    const bool any = drawn_extents(ed_design.objects, &b);
    *x1 = b.x1;
    *y1 = b.y1;
    *x2 = b.x2;
    *y2 = b.y2;
    return any != 0;
}

void set_view(Canvas* c, int x1, int y1, int x2, int y2) {
    // The corners go in by address, so the extents stored next are the fitted ones and can differ
    // from those asked for.
    zoom_window(c, &x1, &y1, &x2, &y2);
    io_set_extents(c, x1, y1, x2, y2);
    cm_redraw("");
}

void cm_zoom(const char* args) { zoom(args, false); }
void cm_rzoom(const char* args) { zoom(args, true); }

namespace {

std::int16_t short_of(int v) { return static_cast<std::int16_t>(v); }

// The corners may come in either order; they are sorted first and then narrowed to 16 bits.
void view_to(int x1, int y1, int x2, int y2) {
    if (Canvas* c = current()) {
        const int l = short_of(std::min(x1, x2)), b = short_of(std::min(y1, y2));
        const int r = short_of(std::max(x1, x2)), t = short_of(std::max(y1, y2));
        set_view(c, l, b, r, t);
    }
    // Done even without a canvas, because cm_view may have locked the menu before asking for the
    // rectangle.
    menu_lock(0);
}

// Answer to ask_rectangle, which passes each corner packed into one integer.
void view_rect(int a, int b) {
    int x1, y1, x2, y2;
    unpack_corner(a, &x1, &y1);
    unpack_corner(b, &x2, &y2);
    view_to(x1, y1, x2, y2);
}

void redraw_rect(int a, int b) {
    int x1, y1, x2, y2;
    unpack_corner(a, &x1, &y1);
    unpack_corner(b, &x2, &y2);
    menu_lock(0);
    repaint_area(current(), x1, y1, x2, y2, 1);
}

void count_selected(int added) { message_outf("\n  %d items selected", added); }

// Ends a selection request: the points go, then the done hook or the nothing message.
void select_finish() {
    // The done hook therefore starts with no digitised points left.
    clear_points(0);
    // The request is taken out and reset before a hook runs, since the hook may start a request of
    // its own, which a later reset would wipe out.
    SelectRequest r = std::move(g_sel);
    g_sel = SelectRequest{};
    // The test is on the whole set, so objects selected before this request also satisfy it.
    if (ed_design.selection) {
        if (r.done) r.done(r.argument.c_str());
        return;
    }
    if (!r.nothing.empty()) message_out(r.nothing.c_str());
    if (r.abort) r.abort();
}

// Takes one answer of the pick and starts the next pick, until the right button ends the request.
// Left adds the object; another code that brings an object removes it.
void select_picked(int code, DesignObject* obj) {
    Canvas* c = current();
    // The pick was ended by something else, so the request is dropped without calling its done or
    // abort hook.
    if (code == PICK_ABORT && pick_ended_from_outside()) {
        g_sel = SelectRequest{};
        return;
    }
    if (code == PICK_RIGHT) {
        show_prompt(PROMPT_IDLE);
        // The object under the pick gets its lasting colour back: the selection colour if this set
        // owns it, otherwise its own.
        if (c && obj) display_object(c, obj, obj->sel_owner == &ed_design.selection ? COL_SELECT : -1);
        count_selected(g_sel.count);
        select_finish();
        return;
    }
    if (obj && code == PICK_LEFT) {
        if (select_add(obj, &ed_design.selection)) {
            ++g_sel.count;
            if (c) display_object(c, obj, COL_SELECT);
        }
    } else if (obj) {
        select_remove(obj, &ed_design.selection);
        if (c) display_object(c, obj, -1);
    }
    pick_begin(select_picked, 0);
}

void area_rect(int a, int b) {
    int x1, y1, x2, y2;
    unpack_corner(a, &x1, &y1);
    unpack_corner(b, &x2, &y2);
    select_in_rectangle(x1, y1, x2, y2);
    menu_lock(0);
}

// A line of integers; the number read.
int integers(const char* args, int* v, int n) {
    int got = 0;
    char* end = nullptr;
    const char* p = args ? args : "";
    while (got < n) {
        const long x = std::strtol(p, &end, 10);
        // strtol leaves the end at the start when it finds no number, so "12 7 x" yields 2 and the
        // remaining entries stay unwritten.
        if (end == p) break;
        v[got++] = int(x);
        p = end;
    }
    return got;
}

// The typed line goes back to the command as its arguments, so an unreadable answer leads to the
// question again.
void point_answer(const char* text) { cm_point(text ? text : ""); }
void offset_answer(const char* text) { cm_offset(text ? text : ""); }

void mousepoint_left(int x, int y) {
    // The hook serves one click and removes itself before the point is digitised.
    ev_hooks().left = nullptr;
    show_prompt(PROMPT_IDLE);
    digitise_point(x, y);
}

void delete_last_point() {
    PointNode** link = &ed_design.digitised;
    while (*link && (*link)->next) link = &(*link)->next;
    PointNode* gone = *link;
    if (!gone) return;
    // Counted before the node is unlinked, because the count is also the number on the mark to
    // erase.
    const int n = point_count(ed_design.digitised);
    Canvas* c = current();
    display_point_mark(c, gone->x, gone->y, n, COL_BACKGROUND);
    *link = nullptr;
    const int gx = gone->x, gy = gone->y;
    free_point_list(gone);
    if (ed_design.ndigitised > 0) --ed_design.ndigitised;
    // The new last point becomes the reference for further input; when the list is empty the old
    // reference stays.
    if (const PointNode* last = last_point(ed_design.digitised)) {
        ed_design.prev_x = last->x;
        ed_design.prev_y = last->y;
        set_current_point(last->x, last->y);
        show_prompt(current_prompt().c_str());
        // Erasing may have damaged marks close by, so those less than 10 units away in both
        // directions are drawn again. With (100, 100) gone, (105, 92) is redrawn and (110, 100) is
        // not.
        int i = 1;
        for (const PointNode* p = ed_design.digitised; p; p = p->next, ++i)
            if (std::abs(p->x - gx) < 10 && std::abs(p->y - gy) < 10) display_point_mark(c, p->x, p->y, i, COL_MARKER);
    }
}

void draw_chain(DesignObject* set, int colour) {
    Canvas* c = current();
    if (!c) return;
    for (DesignObject* o = set; o; o = o->sel_next) display_object(c, o, colour);
}

}  // namespace

void cm_view(const char* args) {
    (void)args;
    Canvas* c = current();
    const int n = point_count(ed_design.digitised);
    if (n >= 2) {
        const PointNode* a = ed_design.digitised;
        const PointNode* b = a->next;
        // Copied out because clear_points frees the nodes.
        const int x1 = a->x, y1 = a->y, x2 = b->x, y2 = b->y;
        // The marks need no erasing here, since the whole view is redrawn.
        clear_points(1);
        view_to(x1, y1, x2, y2);
        return;
    }
    if (n == 1 && c) {
        // One point becomes the lower left corner of a view that keeps its present size.
        const PointNode* a = ed_design.digitised;
        const long long w = std::llabs(static_cast<long long>(c->right) - c->left);
        const long long h = std::llabs(static_cast<long long>(c->top) - c->bottom);
        const int x1 = a->x, y1 = a->y;
        // Held at 32000 so that the narrowing in view_to cannot wrap: x1 = 31000 with a width of
        // 5000 ends at 32000 and not at 36000.
        const int x2 = int(std::min<long long>(x1 + w, 32000)), y2 = int(std::min<long long>(y1 + h, 32000));
        clear_points(1);
        view_to(x1, y1, x2, y2);
        return;
    }
    menu_lock(1);
    ask_rectangle(view_rect, 0, 0, 0);
}

void cm_mark(const char*) {
    if (Canvas* c = current()) {
        g_marked = extents_of(c);
        g_has_marked = true;
    }
}

void cm_viewmark(const char* args) {
    Canvas* c = current();
    if (!c) return;
    char word[16] = "";
    nth_word(args, 0, word, sizeof word);
    if (word[0] == 'P' || word[0] == 'p') {
        set_view(c, g_previous.x1, g_previous.y1, g_previous.x2, g_previous.y2);
        return;
    }
    if (!g_has_marked) {
        message_out("\nNo Marked View");
        return;
    }
    set_view(c, g_marked.x1, g_marked.y1, g_marked.x2, g_marked.y2);
}

void cm_redraw(const char*) {
    Canvas* c = current();
    if (!c) return;
    if (c->window) {
        // With a window just the view area is set, and the drawing comes with the window's paint.
        io_set_view_area(c, c->left, c->bottom, c->right, c->top);
        return;
    }
    // An off-screen canvas has no paint to wait for: it is drawn now.
    io_set_colour(c, COL_BACKGROUND);
    io_fill_rect(c, 0, 0, c->width - 1, c->height - 1);
    repaint_area(c, c->left, c->bottom, c->right, c->top, 0);
}

void cm_redrawarea(const char* args) {
    int v[4];
    // Four numbers come first, then two digitised points, then a rectangle drawn by hand, for
    // which a single point serves as the first corner.
    if (integers(args, v, 4) == 4) {
        repaint_area(current(), v[0], v[1], v[2], v[3], 1);
        return;
    }
    const int n = point_count(ed_design.digitised);
    if (n >= 2) {
        const PointNode* a = ed_design.digitised;
        const PointNode* b = a->next;
        const int x1 = a->x, y1 = a->y, x2 = b->x, y2 = b->y;
        // The marks are erased one by one because the repaint covers just part of the view.
        clear_points(0);
        repaint_area(current(), x1, y1, x2, y2, 1);
        return;
    }
    menu_lock(1);
    int ax = 0, ay = 0;
    if (n == 1) {
        ax = ed_design.digitised->x;
        ay = ed_design.digitised->y;
        clear_points(0);
    }
    ask_rectangle(redraw_rect, n == 1, ax, ay);
}

void repaint_area(Canvas* c, int x1, int y1, int x2, int y2, int invalidate) {
    if (!c) return;
    // Back to plain drawing, in case a rubber figure left the canvas in its XOR mode.
    io_set_draw_mode(c, 1, 0);
    // Clips the area to the view: with a view from 0 to 1000, a request for 800 to 1500 becomes
    // 800 to 1000.
    int lo_x = std::max(std::min(x1, x2), std::min(c->left, c->right));
    int hi_x = std::min(std::max(x1, x2), std::max(c->left, c->right));
    int lo_y = std::max(std::min(y1, y2), std::min(c->bottom, c->top));
    int hi_y = std::min(std::max(y1, y2), std::max(c->bottom, c->top));
    if (invalidate) {
        int ax, ay, bx, by;
        // View coordinates run downwards, so the high y gives the upper edge; the added 1 includes
        // both border pixels.
        io_app_to_view(c, lo_x, hi_y, &ax, &ay);
        io_app_to_view(c, hi_x, lo_y, &bx, &by);
        io_invalidate_rect(c, ax, ay, bx - ax + 1, by - ay + 1);
    }
    const long long vw = static_cast<long long>(c->right) - c->left;
    // The grid is left out unless its lines are more than 6 pixels apart. On 800 pixels, a grid of
    // 10 is drawn over 1000 units (8 pixels) but not over 2000 (4 pixels).
    if (vw && static_cast<long long>(ed_vars.visgridsize) * c->width / vw > 6)
        display_grid(c, lo_x, lo_y, hi_x, hi_y, COL_GRID);
    display_design_area(c, lo_x, lo_y, hi_x, hi_y);
    int n = 1;
    for (const PointNode* p = ed_design.digitised; p; p = p->next) display_point_mark(c, p->x, p->y, n++, COL_MARKER);
    // Last, so that a rubber figure lies on top of the fresh picture.
    if (RepaintHook r = ev_hooks().repaint) r();
}

void digitise_point(int x, int y) {
    int sx = x, sy = y;
    snap_to_object(x, y, &sx, &sy, ed_vars.snapgridsize, ed_vars.align, 0);
    point_append(sx, sy, &ed_design.digitised);
    const int n = point_count(ed_design.digitised);
    if (n == 1) {
        g_first_x = sx;
        g_first_y = sy;
    }
    display_point_mark(current(), sx, sy, n, COL_MARKER);
    set_current_point(sx, sy);
    show_prompt(current_prompt().c_str());
}

void clear_points(int at_once) {
    if (!at_once) {
        int n = 1;
        for (const PointNode* p = ed_design.digitised; p; p = p->next)
            display_point_mark(current(), p->x, p->y, n++, COL_BACKGROUND);
    }
    free_point_list(ed_design.digitised);
    ed_design.digitised = nullptr;
    ed_design.ndigitised = 0;
}

void first_point(int* x, int* y) {
    *x = g_first_x;
    *y = g_first_y;
}

void select_at_points(SelectDone done, const char* argument, const char* nothing, SelectAbort abort) {
    g_sel = SelectRequest{done, argument ? argument : "", nothing ? nothing : "", abort, 0};
    g_already = false;
    if (!ed_design.objects) {
        // Nothing can be picked in an empty design, so the request ends at once.
        select_finish();
        return;
    }
    if (!ed_design.digitised) {
        show_prompt(" SELECT   |   DESELECT   |    DONE");
        message_out("\n\aPlease select an item ");
        // Returns with the request still open; select_picked completes it.
        pick_begin(select_picked, 1);
        return;
    }
    Canvas* c = current();
    int added = 0;
    for (const PointNode* p = ed_design.digitised; p; p = p->next) {
        PickResult hit = db_find_nearest(p->x, p->y, ed_design.objects);
        if (!hit.obj) continue;
        if (select_add(hit.obj, &ed_design.selection)) {
            ++added;
            if (c) display_object(c, hit.obj, COL_SELECT);
        } else {
            g_already = true;
        }
    }
    g_sel.count = added;
    // Kept apart from the request, which select_finish resets, because select_current_or_area
    // reads it afterwards.
    g_last_added = added;
    count_selected(added);
    select_finish();
}

int select_in_rectangle(int x1, int y1, int x2, int y2) {
    const int l = std::min(x1, x2), r = std::max(x1, x2), b = std::min(y1, y2), t = std::max(y1, y2);
    Canvas* c = current();
    int added = 0;
    for (DesignObject* o = ed_design.objects; o; o = o->next) {
        if (!db_within_window(o, l, b, r, t)) continue;
        if (select_add(o, &ed_design.selection)) {
            ++added;
            if (c) display_object(c, o, COL_SELECT);
        } else {
            g_already = true;
        }
    }
    count_selected(added);
    return added;
}

int select_current_or_area(int unselect_first, int area_fallback) {
    if (unselect_first && ed_design.selection) cm_unselect("");
    int x = 0, y = 0;
    last_event_point(&x, &y);
    auto digitise_exactly = [&] {
        int sx = x, sy = y;
        // Grid 1 and no alignment, so the object is looked for where the button was pressed and
        // not at a grid point.
        snap_to_object(x, y, &sx, &sy, 1, 0, 0);
        point_append(sx, sy, &ed_design.digitised);
        if (point_count(ed_design.digitised) == 1) {
            g_first_x = sx;
            g_first_y = sy;
        }
    };
    digitise_exactly();
    g_last_added = 0;
    // The point just added makes this finish at once instead of starting a pick.
    select_at_points(nullptr, nullptr, nullptr, nullptr);
    // Objects found already selected count as one altogether, enough to hold back the area
    // selection.
    const int found = g_last_added + (g_already ? 1 : 0);
    if (found > 0 || !area_fallback) return found;
    // The selection consumed the point, so it is entered again as the first corner.
    digitise_exactly();
    g_area_from_press = true;
    cm_areaselect("");
    g_area_from_press = false;
    // The rectangle is still to be drawn, so no number is known yet.
    return 0;
}

void cm_select(const char*) { select_at_points(nullptr, nullptr, nullptr, nullptr); }

void cm_areaselect(const char*) {
    menu_lock(1);
    const int n = point_count(ed_design.digitised);
    const PointNode* a = ed_design.digitised;
    const int x1 = a ? a->x : 0, y1 = a ? a->y : 0;
    const int x2 = n >= 2 ? a->next->x : 0, y2 = n >= 2 ? a->next->y : 0;
    if (n) clear_points(0);
    if (n >= 2) {
        select_in_rectangle(x1, y1, x2, y2);
        menu_lock(0);
        return;
    }
    // A single point that did not come from a button press is cleared but does not start the
    // rectangle.
    ask_rectangle(area_rect, n == 1 && g_area_from_press, x1, y1);
}

void cm_unselect(const char*) {
    // Redrawn first, because the drawing follows the chain that select_clear empties.
    draw_set_normal(ed_design.selection);
    select_clear();
}

void cm_point(const char* args) {
    int v[2];
    if (integers(args, v, 2) < 2) {
        ask_text("\n\aPlease enter coordinates (x y): ", nullptr, "\n\aCommand aborted", point_answer, nullptr);
        return;
    }
    digitise_point(v[0], v[1]);
}

void cm_mousepoint(const char*) {
    show_prompt(PROMPT_POINT_POINT);
    ev_hooks().left = mousepoint_left;
}

void cm_offset(const char* args) {
    int v[3];
    if (integers(args, v, 3) < 2) {
        ask_text("\n\aPlease enter coordinates (x y): ", nullptr, "\n\aCommand aborted", offset_answer, nullptr);
        return;
    }
    // Measured from the last point, or from the remembered first one if the list is empty: after
    // (200, 100), the offset 50 -20 gives (250, 80) before snapping.
    int bx = g_first_x, by = g_first_y;
    if (const PointNode* last = last_point(ed_design.digitised)) {
        bx = last->x;
        by = last->y;
    }
    digitise_point(bx + v[0], by + v[1]);
}

void cm_deletepoint(const char*) {
    if (!ed_design.digitised) {
        ed_message_box("No points to erase.", plat::MB_OK | plat::MB_ICONEXCLAMATION);
        return;
    }
    delete_last_point();
}

void cm_clearpoints(const char*) {
    while (ed_design.digitised) delete_last_point();
    ed_design.ndigitised = 0;
}

void draw_set_highlighted(DesignObject* set) { draw_chain(set, COL_SELECT); }
void draw_set_normal(DesignObject* set) { draw_chain(set, -1); }
void undraw_set(DesignObject* set) { draw_chain(set, COL_BACKGROUND); }

// Forgets a waiting selection request without calling its hooks.
void view_state_reset() {
    g_previous = View{};
    g_marked = View{};
    g_has_marked = false;
    g_zoom_waiting = false;
    g_first_x = g_first_y = 0;
    g_area_from_press = false;
    g_sel = SelectRequest{};
    g_already = false;
    g_last_added = 0;
}
