#include "cmxform.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cmedit.h"
#include "cmview.h"
#include "dbindex.h"
#include "dbutil.h"
#include "display.h"
#include "dragimg.h"
#include "edinput.h"
#include "edhooks.h"
#include "edprogram.h"
#include "edstring.h"
#include "nets.h"
#include "plat/msgbox.h"
#include "undodb.h"
#include "variables.h"
#include "wrsch.h"

namespace {

const char* const kNoSet = "\n\aNo current set to use.  Command aborted.";
const char* const kFreeEnd = "\n\aWarning: leaving a wire with a free end ";
const char* const kPosition = "\n\aPlease position ... ";

struct DragState {
    bool pressed = false;  // the drag began with a press on a selected object
    int press_x = 0, press_y = 0;
    int grab_x = 0, grab_y = 0;
} g_drag;

Canvas* canvas() { return canvas_context(); }

bool in_set(const DesignObject* o) { return o && o->sel_owner == &ed_design.selection; }

// Runs the command again once the user has picked a set.
bool need_set(SelectDone again, const char* args) {
    if (ed_design.selection) return true;
    select_at_points(again, args, kNoSet, nullptr);
    return false;
}

void follow_and_warn(DesignObject* set, bool reconnect_too) {
    ConnectIndexScope index(&ed_design.objects);
    for (DesignObject* o = set; o; o = o->sel_next) {
        if (reconnect_too) reconnect(o);
        wire_follow_attachments(o, 1, 1);
    }
    warn_free_ends(set);
}

DbBox set_box(DesignObject* set) {
    DbBox b{0, 0, 0, 0};
    db_list_extents(set, 1, &b, nullptr, nullptr);
    return b;
}

// The set drawn as the drag image.
void paint_set(Canvas* c, int colour) {
    const int saved = display_override();
    display_set_override(colour);
    for (DesignObject* o = ed_design.selection; o; o = o->sel_next) display_object(c, o, colour);
    display_set_override(saved);
}

// ---- :move and :copy by drag ----

void start_set_drag(DragHook drop, const char* prompt) {
    clear_points(0);
    message_out(kPosition);
    const DbBox b = set_box(ed_design.selection);
    if (g_drag.pressed) {
        int sx, sy;
        snap_point(g_drag.press_x, g_drag.press_y, &sx, &sy, ed_vars.snapgridsize, 0, 0, 0, 0);
        g_drag.grab_x = sx;
        g_drag.grab_y = sy;
    } else {
        g_drag.grab_x = b.x1;
        g_drag.grab_y = b.y1;
    }
    g_drag.pressed = false;
    DragSpec spec;
    spec.paint = paint_set;
    spec.left = spec.middle = drop;
    spec.right = spec.abort = nullptr;
    spec.rotate = [](const char*) { cm_rotate(""); };
    blit_drag(spec, b.x1, b.y1, b.x2, b.y2, g_drag.grab_x - b.x1, g_drag.grab_y - b.y1);
    show_prompt(prompt);
}

void move_dropped(int x, int y) { move_set(x - g_drag.grab_x, y - g_drag.grab_y); }

void copy_at(int x, int y) {
    PointNode p{x, y, nullptr};
    undo_next_step();
    copy_set(ed_design.selection, g_drag.grab_x, g_drag.grab_y, &p, 1, 1, 1);
    ed_design.modified = 1;
}

void copy_dropped(int x, int y) {
    if (x == g_drag.grab_x && y == g_drag.grab_y &&
        ed_message_box("The copy will completely obscure the\noriginal.\n\nPlace copy atop original?",
                       plat::MB_YESNO | plat::MB_ICONEXCLAMATION | plat::MB_DEFBUTTON2) != ED_ID_YES)
        return;
    copy_at(x, y);
}

// ---- :erase ----

struct Erase {
    std::vector<DesignObject*> kept;
    std::vector<std::string> names;
    std::vector<DesignObject*> user, plain;  // wires that get fresh names
    std::vector<std::pair<DesignObject*, int>> remembered;
    std::vector<DesignObject*> touched;  // instances whose pins came free
};

bool listed(const std::vector<DesignObject*>& v, const DesignObject* o) {
    return std::find(v.begin(), v.end(), o) != v.end();
}

bool name_kept(const Erase& e, const DesignObject* w) {
    const char* n = object_label_text(w);
    return n && std::find(e.names.begin(), e.names.end(), n) != e.names.end();
}

void keep(Erase& e, DesignObject* w) {
    if (const char* n = object_label_text(w)) e.names.emplace_back(n);
    e.kept.push_back(w);
}

void queue(Erase& e, DesignObject* w, bool from_junction) {
    if (!w || w->type != OBJ_WIRE || in_set(w) || listed(e.kept, w) || listed(e.user, w) || listed(e.plain, w)) return;
    if (from_junction) {
        for (DesignObject* end : {static_cast<DesignObject*>(w->start_obj), static_cast<DesignObject*>(w->end_obj)})
            if (end && (listed(e.kept, end) || listed(e.user, end) || listed(e.plain, end))) return;
    }
    const char* n = object_label_text(w);
    (n && is_default_name(n, ed_vars.nodebase ? ed_vars.nodebase : "") ? e.plain : e.user).push_back(w);
}

// The net may fall apart into the parts that touched the erased wire: the first part keeps the
// name, the others are queued for fresh names.
void name_bookkeeping(Erase& e, DesignObject* w) {
    bool side_kept = false;
    DesignObject* s = w->start_obj;
    DesignObject* t = w->end_obj;
    if (s && s->type == OBJ_WIRE) {
        if (name_kept(e, s)) {
            queue(e, s, false);
        } else if (!in_set(s)) {
            keep(e, s);
            side_kept = true;
        }
        if (t && t->type == OBJ_WIRE) queue(e, t, false);
    } else if (t && t->type == OBJ_WIRE) {
        if (name_kept(e, t)) {
            queue(e, t, false);
        } else if (!in_set(t)) {
            keep(e, t);
            side_kept = true;
        }
    }
    bool first = true;
    for (PinRecord* j = w->pins; j; j = j->next) {
        DesignObject* a = j->wire;
        if (!a || in_set(a)) continue;
        if (first && !name_kept(e, a) && !side_kept)
            keep(e, a);
        else
            queue(e, a, true);
        first = false;
    }
}

void reorder_for_erase() {
    std::vector<DesignObject*> all;
    for (DesignObject* o = ed_design.selection; o; o = o->sel_next) all.push_back(o);
    auto rank = [](const DesignObject* o) {
        if (o->type != OBJ_WIRE) return 0;
        return wire_is_degenerate(o) ? 2 : 1;
    };
    std::stable_sort(all.begin(), all.end(), [&](auto* a, auto* b) { return rank(a) < rank(b); });
    ed_design.selection = nullptr;
    DesignObject** link = &ed_design.selection;
    for (DesignObject* o : all) {
        *link = o;
        link = &o->sel_next;
    }
    *link = nullptr;
}

bool in_design(const DesignObject* w) {
    for (const DesignObject* o = ed_design.objects; o; o = o->next)
        if (o == w) return true;
    return false;
}

void erase_one(Erase& e, DesignObject* o) {
    if (o->type == OBJ_WIRE)
        for (DesignObject* end : {static_cast<DesignObject*>(o->start_obj), static_cast<DesignObject*>(o->end_obj)})
            if (end && end->type == OBJ_INSTANCE && !in_set(end) && !listed(e.touched, end)) e.touched.push_back(end);
    const bool zero = o->type == OBJ_WIRE && wire_is_degenerate(o);
    for (PinRecord* j = o->pins; j; j = j->next) {
        DesignObject* a = j->wire;
        if (!a || in_set(a)) continue;
        if (!zero && a->type == OBJ_WIRE && wire_is_degenerate(a)) {
            select_add(a, &ed_design.selection);
            if (Canvas* c = canvas()) display_object(c, a, COL_BACKGROUND);
        } else if (e.remembered.size() < 100) {
            e.remembered.emplace_back(a, static_cast<DesignObject*>(a->start_obj) == o ? 1 : 2);
        }
    }
    if (o->type == OBJ_WIRE) name_bookkeeping(e, o);
    db_delete_object(o, &ed_design.objects, 0);
}

// ---- activation ----

bool is_ground(const DesignObject* o) {
    const char* l = object_label_text(o);
    return (l && string_cmpi(l, "gnd") == 0) || (o->cell && o->cell->name && string_cmpi(o->cell->name, "gnd") == 0);
}

PropertyRecord* own_property(DesignObject* inst, const char* name, const char* value) {
    for (PropertyRecord* p = inst->props; p; p = p->next)
        if (p->name && std::strcmp(p->name, name) == 0 && (!value || (p->value && std::strcmp(p->value, value) == 0)))
            return p;
    return nullptr;
}

// A property of the instance that shows nothing; the undo log takes it back with the state.
PropertyRecord* add_hidden(DesignObject* inst, const std::string& name, const std::string& value, bool logged) {
    PropertyRecord* p =
        property_append(4, 60, -50, ed_vars.orientation, ed_vars.justification, 0, nullptr,
                        const_cast<char*>(name.c_str()), nullptr, const_cast<char*>(value.c_str()), 1, &inst->props);
    if (p && logged) undo_log_property_added(p, &inst->props, inst);
    return p;
}

void drop_property(DesignObject* inst, PropertyRecord* p) {
    for (PropertyRecord** link = &inst->props; *link; link = &(*link)->next)
        if (*link == p) {
            *link = p->next;
            p->next = nullptr;
            free_property(p);
            return;
        }
}

void deactivate(const char* args, int state) {
    if (!need_set(state == 1 ? cm_deactivate : cm_deactivatex, args)) return;
    bool warned = false;
    for (DesignObject* o = ed_design.objects; o; o = o->next) {
        if (o->type != OBJ_INSTANCE || !in_set(o) || o->state == state) continue;
        if (is_ground(o)) {
            if (!warned) ed_message_box("Sorry, can not deactivate ground", plat::MB_OK | plat::MB_ICONEXCLAMATION);
            warned = true;
            continue;
        }
        const std::string short_name = pin_short_property_name(o);
        const bool added = !own_property(o, "model", "NULL");
        if (added) add_hidden(o, "model", "NULL", true);
        const bool two_pins = o->pins && o->pins->next;
        if (state == 1 && !added && o->state == 2 && two_pins) {
            if (PropertyRecord* p = own_property(o, short_name.c_str(), nullptr)) drop_property(o, p);
        }
        if (state == 2 && two_pins && !own_property(o, short_name.c_str(), nullptr))
            add_hidden(o, short_name, pin_short_property_value(o), false);
        o->state = state;
        undo_log_activation(o, &ed_design.objects, state == 1 ? UNDO_DEACTIVATED : UNDO_DEACTIVATED_SHORTED);
    }
    ed_design.modified = 1;
    cm_redraw("");
}

}  // namespace

void warn_free_ends(DesignObject* set) {
    for (DesignObject* o = set; o; o = o->sel_next)
        if (o->type == OBJ_WIRE && (!o->start_obj || !o->end_obj)) message_out(kFreeEnd);
}

void set_pivot(DesignObject* set, int* x, int* y) {
    if (const PointNode* p = ed_design.digitised) {
        *x = p->x;
        *y = p->y;
        clear_points(0);
        return;
    }
    if (instance_reference_point(set, x, y)) return;
    const DbBox b = set_box(set);
    *x = int((static_cast<long long>(b.x1) + b.x2) / 2);
    *y = int((static_cast<long long>(b.y1) + b.y2) / 2);
}

void set_drag_press(bool pressed, int x, int y) {
    g_drag.pressed = pressed;
    g_drag.press_x = x;
    g_drag.press_y = y;
}

namespace {
// Mirror code 1 turns the set top to bottom, 2 left to right; mirrors neither reconnect nor align.
void mirror(const char* args, int code, SelectDone again) {
    if (!need_set(again, args)) return;
    int px, py;
    set_pivot(ed_design.selection, &px, &py);
    undraw_set(ed_design.selection);
    for (DesignObject* o = ed_design.selection; o; o = o->sel_next)
        db_transform_object(o, code, 0, 0, 0, px, py, 0, &ed_design.objects);
    follow_and_warn(ed_design.selection, false);
    draw_set_highlighted(ed_design.selection);
    ed_design.modified = 1;
}
}  // namespace

void cm_xmirror(const char* args) { mirror(args, 1, cm_xmirror); }
void cm_ymirror(const char* args) { mirror(args, 2, cm_ymirror); }

void cm_rotate(const char* args) {
    if (!need_set(cm_rotate, args)) return;
    long angle = 90;
    if (args && *args) {
        char* end = nullptr;
        const long a = std::strtol(args, &end, 10);
        if (end != args) angle = a;
    }
    if (angle < 0) angle = 359 - ((359 - angle) % 360);
    const int turns = int(((angle + 45) / 90) % 4);
    if (turns == 0) return;
    int px, py;
    set_pivot(ed_design.selection, &px, &py);
    undraw_set(ed_design.selection);
    for (DesignObject* o = ed_design.selection; o; o = o->sel_next)
        db_transform_object(o, 0, turns, 0, 0, px, py, 0, &ed_design.objects);
    align_set_to_grid(ed_design.selection);
    follow_and_warn(ed_design.selection, true);
    draw_set_highlighted(ed_design.selection);
    ed_design.modified = 1;
}

void move_set(int dx, int dy) {
    undo_next_step();
    undraw_set(ed_design.selection);
    for (DesignObject* o = ed_design.selection; o; o = o->sel_next)
        db_transform_object(o, 0, 0, dx, dy, 0, 0, 0, &ed_design.objects);
    align_set_to_grid(ed_design.selection);
    follow_and_warn(ed_design.selection, true);
    draw_set_highlighted(ed_design.selection);
    ed_design.modified = 1;
}

void cm_move(const char* args) {
    if (!need_set(cm_move, args ? args : "")) return;
    const PointNode* a = ed_design.digitised;
    if (a && a->next) {
        const int dx = a->next->x - a->x, dy = a->next->y - a->y;
        clear_points(0);
        move_set(dx, dy);
        return;
    }
    start_set_drag(move_dropped, "  MOVE    |    ABORT     |    DONE");
}

void cm_copy(const char* args) {
    if (args) {
        if (!need_set(cm_copy, args)) return;
        write_paste_file();
        return;
    }
    if (!ed_design.selection) return;
    const PointNode* a = ed_design.digitised;
    if (a && a->next) {
        undo_next_step();
        copy_set(ed_design.selection, a->x, a->y, a->next, point_count(a) - 1, 1, 1);
        clear_points(0);
        ed_design.modified = 1;
        return;
    }
    start_set_drag(copy_dropped, "  COPY    |    ABORT     |    DONE");
}

void cm_cut(const char* args) {
    if (!need_set(cm_cut, args ? args : "")) return;
    write_paste_file();
    cm_erase("");
}

void cm_erase(const char* args) {
    if (!need_set(cm_erase, args)) return;
    reorder_for_erase();
    undraw_set(ed_design.selection);
    Erase e;
    while (DesignObject* o = ed_design.selection) {
        erase_one(e, o);
        if (ed_design.selection == o) select_remove(o, &ed_design.selection);
    }
    Canvas* c = canvas();
    bool free_end = false;
    for (auto& [w, end] : e.remembered) {
        if (!in_design(w)) continue;
        const bool now_free = end == 1 ? !w->start_obj : !w->end_obj;
        if (!now_free) continue;
        free_end = true;
        const PointNode* p = end == 1 ? w->points : last_point(w->points);
        if (c && p) display_free_end(c, p->x, p->y, COL_WIRE);
    }
    if (free_end) message_out(kFreeEnd);
    for (DesignObject* i : e.touched)
        if (c && in_design(i)) display_object(c, i, -1);
    if (!e.user.empty()) message_out("\nWarning!  User-assigned wire names in current set have been changed.");
    for (DesignObject* w : e.user) {
        if (!in_design(w)) continue;
        select_add(w, &ed_design.selection);
        name_object(w);
        if (c) display_object(c, w, COL_SELECT);
    }
    for (DesignObject* w : e.plain)
        if (in_design(w)) name_object(w);
    ed_design.modified = 1;
}

void cm_deactivate(const char* args) { deactivate(args, 1); }
void cm_deactivatex(const char* args) { deactivate(args, 2); }

void cm_activate(const char* args) {
    if (!need_set(cm_activate, args)) return;
    for (DesignObject* o = ed_design.objects; o; o = o->next) {
        if (o->type != OBJ_INSTANCE || !in_set(o) || (o->state != 1 && o->state != 2)) continue;
        if (PropertyRecord* p = own_property(o, "model", "NULL")) drop_property(o, p);
        if (o->state == 2)
            if (PropertyRecord* p = own_property(o, pin_short_property_name(o).c_str(), nullptr)) drop_property(o, p);
        undo_log_activation(o, &ed_design.objects, o->state == 1 ? UNDO_ACTIVATED : UNDO_ACTIVATED_SHORTED);
        o->state = 0;
    }
    ed_design.modified = 1;
    cm_redraw("");
}

void xform_state_reset() { g_drag = DragState{}; }
