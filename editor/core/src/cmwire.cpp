#include "cmwire.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "cmedit.h"
#include "dbutil.h"
#include "display.h"
#include "edevent.h"
#include "edhooks.h"
#include "edmem.h"
#include "edstart.h"
#include "edstring.h"
#include "nets.h"
#include "plat/msgbox.h"
#include "variables.h"

namespace {

struct PointInput {
    PointListDone done = nullptr, abort = nullptr;
    std::string abort_text;
} g_input;

struct BusMode {
    bool on = false;
    std::string name;
    int next = 0;
} g_bus;

std::string g_requested;

const char* const kQuote = "\nBus or wire name must not contain double quotes.\n";

std::string first_word(const char* text) {
    std::string s = text ? text : "";
    const std::size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return {};
    const std::size_t e = s.find_first_of(" \t", b);
    return s.substr(b, e == std::string::npos ? std::string::npos : e - b);
}

void draw_highlighted(DesignObject* w) {
    if (Canvas* c = canvas_context()) display_object(c, w, COL_HILITE);
}

void input_finished(int count, PointNode* points) {
    PointInput in = g_input;
    g_input = PointInput{};
    menu_lock(0);
    if (count > 0 && in.done) {
        in.done(count, points);
        return;
    }
    free_point_list(points);
    if (!in.abort_text.empty()) message_out(in.abort_text.c_str());
    if (in.abort) in.abort(0, nullptr);
}

void ask_name();

void name_answered(const char* answer) {
    DesignObject* w = ed_design.objects;
    if (answer && std::strchr(answer, '"')) {
        message_out(kQuote);
        ask_name();
        return;
    }
    const std::string name = first_word(answer);
    if (name.empty() || !w || w->type != OBJ_WIRE) {
        menu_lock(0);
        return;
    }
    const int have = bus_width(object_label_text(w)), want = bus_width(name.c_str());
    if (want != have && !(have == 1 && !w->start_obj && !w->end_obj)) {
        message_outf("\nBus or wire %s has a width different than %d", name.c_str(), have);
        if (ed_vars.ercms == VAR_YES) {
            ask_name();
            return;
        }
    }
    if (const int used = name_in_use(name.c_str(), nullptr, nullptr)) {
        std::string text = name + "\nThis name is already being used by " +
                           (used == 1 ? "another\nwire or bus" : "a\nconnector") + ".";
        if (ed_vars.ercms == VAR_YES) {
            text += "\n\nSelect a different name?";
            if (ed_message_box(text.c_str(), plat::MB_YESNO | plat::MB_ICONEXCLAMATION) == ED_ID_YES) {
                ask_name();
                return;
            }
        } else {
            message_out(text.c_str());
        }
    }
    net_rename(w, name.c_str());
    menu_lock(0);
}

void ask_name() { ask_text("\aPlease enter an appropriate name ", nullptr, nullptr, name_answered, name_answered); }

// The wire work of one ":wire" on the entered points.
void wire_points(int count, PointNode* points) {
    ev_set_release_to_hook(true);
    drop_duplicate_points(&count, points);
    const std::string name = g_bus.on ? g_bus.name + "[" + std::to_string(g_bus.next) + "]" : g_requested;
    const char* in_force = name.empty() ? nullptr : name.c_str();
    bool made_any = false;
    if (count >= 2) {
        PickResult s = db_find_pin_near(points->x, points->y, nullptr, nullptr, ed_design.objects);
        DesignObject* start = s.obj;
        int start_dir = s.obj ? s.dir : DIR_NONE;
        PointNode* route = nullptr;
        point_append(s.obj ? s.x : points->x, s.obj ? s.y : points->y, &route);
        for (PointNode* p = points->next; p; p = p->next) {
            const bool last = !p->next;
            PickResult t = db_find_pin_near(p->x, p->y, nullptr, nullptr, ed_design.objects);
            if (!t.obj) {
                point_append(p->x, p->y, &route);
                if (!last) continue;
                const PointNode* a = route;
                const PointNode* z = last_point(route);
                DesignObject* w =
                    make_wire(route, start, a->x, a->y, start_dir, nullptr, z->x, z->y, DIR_NONE, in_force);
                if (w) {
                    if (start && start->type == OBJ_WIRE) w = wire_join(start, nullptr, w);
                    draw_highlighted(w);
                    select_add(w, &ed_design.selection);
                    made_any = true;
                }
                break;
            }
            if ((t.obj == start && start && start->type == OBJ_WIRE) ||
                (t.obj->type == OBJ_WIRE && start && start->type == OBJ_WIRE && wires_connected(start, t.obj))) {
                continue;
            }
            if (!last &&
                (std::abs(t.x - p->x) <= ed_vars.snapgridsize || std::abs(t.y - p->y) <= ed_vars.snapgridsize) &&
                (t.x != p->x || t.y != p->y)) {
                point_append(p->x, p->y, &route);
                continue;
            }
            point_append(t.x, t.y, &route);
            const PointNode* a = route;
            DesignObject* w = make_wire(route, start, a->x, a->y, start_dir, t.obj, t.x, t.y, t.dir, in_force);
            if (!w) break;
            made_any = true;
            // Merged at its start (also with the wire this command made before) and its end.
            if (start && start->type == OBJ_WIRE) w = wire_join(start, nullptr, w);
            if (t.obj->type == OBJ_WIRE) w = wire_join(nullptr, t.obj, w);
            draw_highlighted(w);
            select_add(w, &ed_design.selection);
            if (last) break;
            free_point_list(route);
            route = nullptr;
            point_append(t.x, t.y, &route);
            start = w;
            start_dir = t.dir;
        }
        free_point_list(route);
    }
    free_point_list(points);
    if (made_any && g_bus.on) ++g_bus.next;
    DesignObject* newest = ed_design.objects;
    const bool ask = g_requested.empty() && made_any && ed_vars.askwnames == VAR_YES && newest &&
                     newest->type == OBJ_WIRE && is_default_name(object_label_text(newest), ed_vars.nodebase);
    g_requested.clear();
    for (DesignObject* o = ed_design.objects; o; o = o->next) {
        if (o->type == OBJ_WIRE) continue;
        reconnect(o);
        wire_follow_attachments(o, 1, 1);
    }
    if (ask) {
        menu_lock(1);
        ask_name();
    }
}

void wire_aborted(int, PointNode*) {
    ev_set_release_to_hook(true);
    g_requested.clear();
}

void bus_answered(const char* answer) { cm_bus(answer ? answer : ""); }

}  // namespace

void point_list_input(int first_flag, int alignment, const char* abort_text, PointListDone done, PointListDone abort) {
    g_input = PointInput{done, abort, abort_text ? abort_text : ""};
    menu_lock(1);
    if (ed_design.ndigitised >= 2 || point_count(ed_design.digitised) >= 2) {
        PointNode* copy = nullptr;
        copy_point_list(ed_design.digitised, &copy);
        free_point_list(ed_design.digitised);
        ed_design.digitised = nullptr;
        ed_design.ndigitised = 0;
        input_finished(point_count(copy), copy);
        return;
    }
    message_out("\n\aPlease enter points  ");
    const PointNode* one = ed_design.digitised;
    const bool first = first_flag && one;
    const int fx = one ? one->x : 0, fy = one ? one->y : 0;
    free_point_list(ed_design.digitised);
    ed_design.digitised = nullptr;
    ed_design.ndigitised = 0;
    polyline_begin(fx, fy, first ? 1 : 0, alignment, input_finished);
}

void cm_wire(const char* args) {
    select_clear();
    if (args && std::strchr(args, '"')) {
        message_out(kQuote);
        return;
    }
    g_requested = first_word(args);
    int align = ed_vars.align;
    if (align == 0 && ed_vars.allanglewires == VAR_NO) align = 3;
    ev_set_release_to_hook(false);
    point_list_input(1, align, "\n\aCommand aborted", wire_points, wire_aborted);
}

void cm_bus(const char* args) {
    if (g_bus.on) {
        g_bus = BusMode{};
        return;
    }
    if (g_bus.next >= 0) {
        char name[512] = "";
        int index = 0;
        const int got = std::sscanf(args ? args : "", "%511s %d", name, &index);
        if (got < 1) {
            ask_text("Please enter bus name and starting index: ", nullptr, "\n\aCommand aborted", bus_answered,
                     nullptr);
            return;
        }
        g_bus.name = name;
        if (got == 2) g_bus.next = index;
    } else {
        int index = 0;
        g_bus.next = std::sscanf(args ? args : "", "%d", &index) == 1 ? index : 0;
        if (g_bus.next >= 0) {
            g_bus.on = true;
            return;
        }
    }
    if (g_bus.next < 0) {
        message_out("\n\aBus index must be non-negative");
        ask_text("Please enter starting index: [%s] ", "0", nullptr, bus_answered, nullptr);
        return;
    }
    g_bus.on = true;
}

void wire_state_reset() {
    g_input = PointInput{};
    g_bus = BusMode{};
    g_requested.clear();
}
