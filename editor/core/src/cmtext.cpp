/*
 * Places new texts, moves labels and brings in a symbol's ports, each either at points digitised
 * beforehand or by a drag. A drag outlives the command that starts it, so g_text, g_move and
 * g_import hold what its paint, drop and abandon callbacks need. New texts and ports stay out of
 * the design's object list until they are placed; then they are pushed, logged for undo and mark
 * the design modified. Abandoning a drag frees objects not yet placed, or mends the selection that
 * ":movetext" had cut.
 */
#include "cmtext.h"

#include <climits>
#include <cstring>
#include <string>

#include "cmedit.h"
#include "cmview.h"
#include "display.h"
#include "dragimg.h"
#include "edinput.h"
#include "edhooks.h"
#include "edmem.h"
#include "edpath.h"
#include "edprogram.h"
#include "undodb.h"
#include "variables.h"

namespace {

const char* const kPosition = "\n\aPlease position ... ";
const char* const kNoSet = "\n\aNo current set to use.  Command aborted.";

Canvas* canvas() { return canvas_context(); }

void draw(DesignObject* o, int colour) {
    if (Canvas* c = canvas()) display_object(c, o, colour);
}

// ---- :text ----

struct TextStyle {
    std::string text;
    int size = 100, orientation = 0, justification = 0;
};

// What ":text" keeps between callbacks. A pending text is owned here and has to be freed or handed
// to the design; walk and left advance together, one point per text.
struct TextState {
    DesignObject* pending = nullptr;  // in no design list until it is placed
    TextStyle style;
    const PointNode* walk = nullptr;  // the next digitised point to take a text
    int left = 0;
    DesignObject* last = nullptr;  // the text placed last at the points
} g_text;

DesignObject* new_text(const TextStyle& s, int x, int y) {
    TextRecord* label = nullptr;
    text_append(x, y, s.size, s.orientation, s.justification, s.text.c_str(), &label);
    return db_new_object(OBJ_TEXT, 0, point_new(x, y), s.size, s.orientation, label, nullptr, nullptr);
}

void free_pending_text() {
    if (g_text.pending) {
        // The selection and the undo records have to let go of the object before it is freed, or
        // they would keep a dangling pointer.
        select_remove(g_text.pending, &ed_design.selection);
        undo_forget(g_text.pending);
        db_free_object(g_text.pending);
    }
    g_text.pending = nullptr;
}

// Where the anchor of a text goes so that its box lies at the drag origin.
bool text_anchor(const TextStyle& s, int* x, int* y) {
    DbBox b{};
    if (text_extents(s.text.c_str(), 0, 0, s.size, s.orientation, s.justification, &b, nullptr, nullptr)) return false;
    drag_origin(b.x1, b.y1, -b.x1, -b.y1, x, y);
    return true;
}

// Ends the run over the points. They are cleared only here because g_text.walk points into their
// list until then.
void end_points(DesignObject* last) {
    if (last) {
        draw(last, COL_SELECT);
        select_add(last, &ed_design.selection);
    }
    clear_points(0);
}

void place_at_point(const char* text);

// Texts placed before the abort remain; the last of them is selected as after a normal end.
void text_point_aborted(const char*) { end_points(g_text.last); }

// Uses up one point for each call, first with the dialog's text and then as the callback of each
// question. With three points left goes 3, 2, 1, 0 and two questions are asked. An empty answer
// leaves its point without a text.
void place_at_point(const char* text) {
    if (!g_text.walk) return;
    const PointNode* p = g_text.walk;
    g_text.walk = p->next;
    --g_text.left;
    DesignObject* placed = nullptr;
    if (text && *text) {
        TextStyle s = g_text.style;
        s.text = text;
        placed = new_text(s, p->x, p->y);
        db_push(placed, &ed_design.objects);
        undo_log_created(placed, &ed_design.objects);
        ed_design.modified = 1;
        g_text.last = placed;
    }
    if (g_text.left > 0 && g_text.walk) {
        // A text with more to follow is drawn here; the last one is left to end_points, which
        // draws it as selected.
        if (placed) draw(placed, -1);
        ask_text("\aPlease enter text ", nullptr, "\n\aCommand aborted", place_at_point, text_point_aborted);
        return;
    }
    end_points(g_text.last);
}

void text_dropped(int x, int y) {
    DesignObject* o = g_text.pending;
    if (!o) return;
    int sx, sy;
    snap_to_object(x, y, &sx, &sy, ed_vars.snapgridsize, 0, 0);
    --ed_design.ndigitised;
    // Moves by the difference between the snapped point and the present anchor: from (40, 30) to
    // (100, 50) is a shift of (60, 20).
    db_transform(o, 0, 0, sx - o->points->x, sy - o->points->y, 0, 0, 0);
    db_push(o, &ed_design.objects);
    undo_log_created(o, &ed_design.objects);
    ed_design.modified = 1;
    draw(o, COL_SELECT);
    select_add(o, &ed_design.selection);
    // The design owns the text now; a pointer left here would make the next free_pending_text free
    // it.
    g_text.pending = nullptr;
}

void text_abandoned(int, int) { free_pending_text(); }

void paint_pending_text(Canvas* c, int colour) {
    if (g_text.pending) display_object(c, g_text.pending, colour);
}

void drag_text() {
    int ax = 0, ay = 0;
    if (!text_anchor(g_text.style, &ax, &ay)) {
        message_outf("String is too large, aborted: %s", g_text.style.text.c_str());
        return;
    }
    g_text.pending = new_text(g_text.style, ax, ay);
    DbBox b{};
    (void)text_extents(g_text.style.text.c_str(), ax, ay, g_text.style.size, g_text.style.orientation,
                       g_text.style.justification, &b, nullptr, nullptr);
    message_out(kPosition);
    DragSpec spec;
    spec.paint = paint_pending_text;
    spec.left = spec.middle = text_dropped;
    spec.right = spec.abort = text_abandoned;
    blit_drag(spec, b.x1, b.y1, b.x2, b.y2, ax - b.x1, ay - b.y1);
    show_prompt(PROMPT_POINT_POINT);
}

// ---- :movetext ----

struct MoveState {
    DesignObject* head = nullptr;
    DesignObject* rest = nullptr;  // the selection cut off behind the head (grouptext NO)
    bool cut = false;
    int ref_x = 0, ref_y = 0;
} g_move;

// A true result also guarantees that label_shown(o, 2) isn't null, which move_chain and
// begin_move_drag rely on.
bool movable(const DesignObject* o) { return o->type != OBJ_NOTE && label_shown(o, 2); }

// With grouptext NO the chain is shortened to its head, so the loops that paint, measure and move
// it handle a single object. link_rest_back must follow, or the selection loses its tail.
void cut_after_head() {
    g_move.cut = ed_vars.grouptext == VAR_NO;
    if (!g_move.cut) return;
    g_move.rest = g_move.head->sel_next;
    g_move.head->sel_next = nullptr;
}

void link_rest_back() {
    if (g_move.cut && g_move.head) g_move.head->sel_next = g_move.rest;
    g_move.rest = nullptr;
    g_move.cut = false;
}

void paint_chain(Canvas* c, int colour) { display_labels(c, g_move.head, colour); }

void begin_move_drag();

// Erases the labels at their old place, shifts them and draws them again. If the chain was cut, it
// then goes on to the next movable object: for a text, a note and a text, the first text is moved,
// the note passed over and the last text dragged next.
void move_chain(int dx, int dy) {
    Canvas* c = canvas();
    if (c) display_labels(c, g_move.head, COL_BACKGROUND);
    for (DesignObject* o = g_move.head; o; o = o->sel_next) {
        if (!movable(o)) continue;
        TextRecord* t = label_shown(o, 2);
        // A text object has a point of its own that must stay with its label.
        if (o->type == OBJ_TEXT && o->points) {
            o->points->x += dx;
            o->points->y += dy;
        }
        // Copied first, because the source string belongs to the very record that is being set.
        const std::string text = t->text ? t->text : "";
        db_set_text(t, t->x + dx, t->y + dy, t->size, t->orientation, t->justification, text.c_str(), o, 1);
    }
    if (c) display_labels(c, g_move.head, COL_SELECT);
    ed_design.modified = 1;
    if (!g_move.cut) return;
    // Fetched before link_rest_back, which clears the field.
    DesignObject* rest = g_move.rest;
    link_rest_back();
    DesignObject* next = rest;
    while (next && !movable(next)) next = next->sel_next;
    if (!next) {
        g_move = MoveState{};
        return;
    }
    g_move.head = next;
    cut_after_head();
    message_out(kPosition);
    if (last_event_type() != EV_LEFT_DOWN) {
        begin_move_drag();
        return;
    }
    // Dropped with a press: the release that follows must not drop the next label at once.
    menu_lock(1);
    // Works once: the handler takes itself off and lifts the menu lock before the next drag
    // begins.
    ev_hooks().left = [](int, int) {
        ev_hooks().left = nullptr;
        menu_lock(0);
        begin_move_drag();
    };
}

void move_dropped(int x, int y) {
    int sx, sy;
    snap_to_object(x, y, &sx, &sy, ed_vars.snapgridsize, ed_vars.align, 0);
    --ed_design.ndigitised;
    move_chain(sx - g_move.ref_x, sy - g_move.ref_y);
}

void move_abandoned(int, int) {
    // Must come before the reset, which would wipe out the only pointer to the cut part of the
    // selection.
    link_rest_back();
    g_move = MoveState{};
}

void begin_move_drag() {
    // Starts inside out, so that the first box measured replaces all four limits.
    DbBox all{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    bool any = false;
    for (DesignObject* o = g_move.head; o; o = o->sel_next) {
        if (!movable(o)) continue;
        const TextRecord* t = label_shown(o, 2);
        int orientation = 0, justification = 0;
        // The extents are taken with the object's rotation worked into the label's orientation and
        // justification.
        text_justify(o->rotation, t->orientation, t->justification, &orientation, &justification);
        DbBox b{};
        if (text_extents(t->text, t->x, t->y, t->size, orientation, justification, &b, nullptr, nullptr)) {
            message_out("\n\aString is too large, skipped: ");
            message_out(t->text ? t->text : "");
            continue;
        }
        // The reference is the anchor with the smallest x and, among equals, the smallest y: of
        // (10, 5), (10, 3) and (12, 0) it is (10, 3). move_dropped measures the shift from it.
        if (!any || t->x < g_move.ref_x || (t->x == g_move.ref_x && t->y < g_move.ref_y)) {
            g_move.ref_x = t->x;
            g_move.ref_y = t->y;
        }
        all = DbBox{std::min(all.x1, b.x1), std::min(all.y1, b.y1), std::max(all.x2, b.x2), std::max(all.y2, b.y2)};
        any = true;
    }
    if (!any) {
        move_abandoned(0, 0);
        return;
    }
    show_prompt(PROMPT_POINT_POINT);
    DragSpec spec;
    spec.paint = paint_chain;
    spec.left = spec.middle = move_dropped;
    spec.right = spec.abort = move_abandoned;
    blit_drag(spec, all.x1, all.y1, all.x2, all.y2, g_move.ref_x - all.x1, g_move.ref_y - all.y1);
}

// ---- :import ----

struct ImportState {
    DesignObject* ports = nullptr;  // not placed yet, linked through their design-list links
    int ref_x = 0, ref_y = 0;
} g_import;

void free_ports() {
    // Taken out of the selection first, so that it doesn't keep links to freed objects.
    for (DesignObject* o = g_import.ports; o; o = o->next) select_remove(o, &ed_design.selection);
    db_free_object_list(g_import.ports);
    g_import.ports = nullptr;
}

void place_ports(int x, int y) {
    int sx, sy;
    snap_to_object(x, y, &sx, &sy, ed_vars.snapgridsize, 0, 0);
    --ed_design.ndigitised;
    const int dx = sx - g_import.ref_x, dy = sy - g_import.ref_y;
    while (DesignObject* o = g_import.ports) {
        // The successor is read before db_push puts the object into another list. All ports get
        // the same shift, which keeps their arrangement.
        g_import.ports = o->next;
        db_transform(o, 0, 0, dx, dy, 0, 0, 0);
        db_push(o, &ed_design.objects);
        undo_log_created(o, &ed_design.objects);
        select_add(o, &ed_design.selection);
        draw(o, COL_SELECT);
    }
    ed_design.modified = 1;
}

// The ports are in the current set but in no design list: they go with the drag.
void ports_abandoned(int, int) { free_ports(); }

void paint_ports(Canvas* c, int colour) {
    const std::int32_t props = ed_vars.subcellprops;
    // Switched off for this painting only and put back to the user's value afterwards.
    ed_vars.subcellprops = VAR_NO;
    display_selection_list(c, ed_design.selection, colour);
    ed_vars.subcellprops = props;
}

}  // namespace

void cm_text(const char* args) {
    Canvas* c = canvas();
    if (c) display_selection(c);
    select_clear();
    free_pending_text();
    TextStyle s;
    s.text = args ? args : "";
    s.size = ed_vars.textsize;
    s.orientation = ed_vars.orientation;
    s.justification = ed_vars.justification;
    int ax = 0, ay = 0;
    // A text that can't be measured still gets an object, at (0, 0), so that the dialog has
    // something to edit; drag_text measures the edited text again.
    if (!text_anchor(s, &ax, &ay)) ax = ay = 0;
    g_text.pending = new_text(s, ax, ay);
    if (!g_text.pending) return;
    select_add(g_text.pending, &ed_design.selection);
    dispatch_command(":txtdlg newtext");
    // Read again after the dialog, in case the pending object was dropped meanwhile.
    DesignObject* edited = g_text.pending;
    const TextRecord* t = edited ? edited->labels : nullptr;
    g_text.style = TextStyle{};
    // The edited style is copied out before the object and its label are freed. An empty text ends
    // the command with nothing placed.
    if (t) g_text.style = TextStyle{t->text ? t->text : "", t->size, t->orientation, t->justification};
    free_pending_text();
    select_clear();
    if (!g_text.style.text.empty()) {
        if (ed_design.digitised) {
            g_text.walk = ed_design.digitised;
            g_text.left = ed_design.ndigitised;
            g_text.last = nullptr;
            place_at_point(g_text.style.text.c_str());
        } else {
            drag_text();
        }
    }
}

void cm_movetext(const char*) {
    if (!ed_design.selection) {
        // Passes this command along, to be run again once the points have selected something.
        select_at_points(cm_movetext, "", kNoSet, nullptr);
        return;
    }
    // A move still under way may have the selection cut; it is joined again before its state is
    // discarded.
    link_rest_back();
    g_move = MoveState{};
    bool told = false;
    for (DesignObject* o = ed_design.selection; o; o = o->sel_next) {
        if (o->type == OBJ_NOTE && !told) {
            message_out("\n\aYou cannot move text in a notebox.");
            told = true;
        }
        if (!g_move.head && movable(o)) g_move.head = o;
    }
    if (!g_move.head) {
        message_out("\n\aNo text to move.  Command aborted.");
        clear_points(0);
        return;
    }
    cut_after_head();
    const PointNode* a = ed_design.digitised;
    if (a && a->next) {
        // Both differences are taken before clear_points disposes of the points.
        const int dx = a->next->x - a->x, dy = a->next->y - a->y;
        clear_points(0);
        // With grouptext NO only the first label moves by the two points; move_chain starts a drag
        // for the next.
        move_chain(dx, dy);
        return;
    }
    clear_points(0);
    message_out(kPosition);
    begin_move_drag();
}

void cm_import(const char* args) {
    char word[100] = "";
    nth_word(args ? args : "", 0, word, sizeof word);
    std::string name = word;
    if (name.empty() && ed_vars.basename) name = ed_vars.basename;
    if (name.empty()) {
        ask_text(
            "\aSymbol file name? ", nullptr, "\n\aCommand aborted", [](const char* a) { cm_import(a); }, nullptr);
        return;
    }
    path_strip_ext(name.data(), nullptr);
    // Stripping ends the text early without changing the string's size: "top.sch" cut to "top"
    // still counts 7 characters until it is resized to 3.
    name.resize(std::strlen(name.c_str()));
    free_ports();
    const int built = hier_port_instances(name.c_str(), &g_import.ports);
    undo_free_all();
    if (!built || !g_import.ports) {
        free_ports();
        return;
    }
    if (Canvas* c = canvas()) display_selection(c);
    select_clear();
    DbBox b{};
    int adx = 0, ady = 0;
    db_list_extents(g_import.ports, 0, &b, &adx, &ady);
    if (const PointNode* p = ed_design.digitised) {
        // The point that lands on the digitised one is the box corner plus the offset: a corner at
        // 20 and an offset of 5 make 25, so a drop at 100 shifts by 75.
        g_import.ref_x = b.x1 + adx;
        g_import.ref_y = b.y1 + ady;
        const int x = p->x, y = p->y;
        place_ports(x, y);
        clear_points(0);
        return;
    }
    int mx = 0, my = 0;
    drag_origin(b.x1, b.y1, adx, ady, &mx, &my);
    for (DesignObject* o = g_import.ports; o; o = o->next) {
        db_transform(o, 0, 0, mx, my, 0, 0, 0);
        // paint_ports draws the selection, not g_import.ports, so a port must be selected to be
        // seen during the drag.
        select_add(o, &ed_design.selection);
    }
    // The ports have already been shifted by (mx, my), and the reference has to include that or
    // the drop would add it twice.
    g_import.ref_x = b.x1 + mx + adx;
    g_import.ref_y = b.y1 + my + ady;
    message_out(kPosition);
    show_prompt(PROMPT_POINT_POINT);
    DragSpec spec;
    spec.paint = paint_ports;
    spec.left = spec.middle = place_ports;
    spec.right = spec.abort = ports_abandoned;
    blit_drag(spec, b.x1 + mx, b.y1 + my, b.x2 + mx, b.y2 + my, adx, ady);
}

// Pending objects are freed and the cut selection joined before each state is overwritten, since
// the states hold the only pointers to them.
void text_state_reset() {
    free_pending_text();
    g_text = TextState{};
    link_rest_back();
    g_move = MoveState{};
    free_ports();
    g_import = ImportState{};
}
