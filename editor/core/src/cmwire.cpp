/*
 * Turns entered points into wires, names them, and moves vertices of selected wires. cm_wire notes
 * the requested name and lets point_list_input collect the points; wire_points then makes a wire
 * for each stretch between connections, joins it to the wires it meets and may ask for a name. In
 * bus mode the names come from a counter instead. cm_rewire takes the selected wires in turn
 * through choosing a vertex, choosing its position and rw_install, which starts the next. The
 * steps run as callbacks, so their state is kept in g_input, g_bus, g_requested and g_rw.
 */
#include "cmwire.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cmedit.h"
#include "cmview.h"
#include "dbindex.h"
#include "dbutil.h"
#include "display.h"
#include "edinput.h"
#include "edhooks.h"
#include "edmem.h"
#include "edprogram.h"
#include "edstring.h"
#include "nets.h"
#include "plat/msgbox.h"
#include "undodb.h"
#include "variables.h"

namespace {

struct PointInput {
    // The done hook takes over the point list and must free it; the abort hook gets zero and null.
    PointListDone done = nullptr, abort = nullptr;
    std::string abort_text;
} g_input;

struct BusMode {
    bool on = false;
    std::string name;
    // Index for the next wire made. A negative value tells cm_bus that the name is known and the
    // next text holds just the index.
    int next = 0;
} g_bus;

// Name given with the wire command; empty leaves the naming to make_wire.
std::string g_requested;

const char* const kQuote = "\nBus or wire name must not contain double quotes.\n";

// Yields an empty string for null or blank text, and "A1" for "  A1 rest".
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
    // Copied and reset first, so that a hook can ask for another list of points.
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

// Serves as both the answer and the abort hook of ask_name, so null or blank text means keeping
// the default name. The wire to name is taken from the head of the object list, as wire_points
// does when it decides to ask.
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
    // The width may change just for a wire of width 1 with both ends free. Going from 1 to 8 is
    // then accepted, but is reported as soon as one end is attached.
    if (want != have && !(have == 1 && !w->start_obj && !w->end_obj)) {
        message_outf("\nBus or wire %s has a width different than %d", name.c_str(), have);
        // Without this setting the message is a mere warning and the renaming goes on.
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
            // Any answer but yes keeps the shared name and falls through to the renaming.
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
    // Takes back the setting cm_wire made for the time of the input.
    ev_set_release_to_hook(true);
    // Repeated points go first, which can bring the count below 2 so that no wire is made.
    drop_duplicate_points(&count, points);
    // Bus mode overrides a requested name: with the name D and next at 3 the wire is called D[3].
    const std::string name = g_bus.on ? g_bus.name + "[" + std::to_string(g_bus.next) + "]" : g_requested;
    const char* in_force = name.empty() ? nullptr : name.c_str();
    bool made_any = false;
    if (count >= 2) {
        PickResult s = db_find_pin_near(points->x, points->y, nullptr, nullptr, ed_design.objects);
        DesignObject* start = s.obj;
        int start_dir = s.obj ? s.dir : DIR_NONE;
        // Collects the points since the last connection; each stretch between connections becomes
        // a wire of its own.
        PointNode* route = nullptr;
        point_append(s.obj ? s.x : points->x, s.obj ? s.y : points->y, &route);
        for (PointNode* p = points->next; p; p = p->next) {
            const bool last = !p->next;
            PickResult t = db_find_pin_near(p->x, p->y, nullptr, nullptr, ed_design.objects);
            if (!t.obj) {
                // Nothing to connect to here, so the point is a corner, or a free end if it is the
                // last.
                point_append(p->x, p->y, &route);
                if (!last) continue;
                const PointNode* a = route;
                const PointNode* z = last_point(route);
                DesignObject* w =
                    make_wire(route, start, a->x, a->y, start_dir, nullptr, z->x, z->y, DIR_NONE, in_force);
                if (w) {
                    // A stretch that began on a wire becomes part of that wire.
                    if (start && start->type == OBJ_WIRE) w = wire_join(start, nullptr, w);
                    draw_highlighted(w);
                    select_add(w, &ed_design.selection);
                    made_any = true;
                }
                break;
            }
            // The point still lies on the starting wire, or on one already connected to it, so it
            // adds neither a corner nor a connection.
            if ((t.obj == start && start && start->type == OBJ_WIRE) ||
                (t.obj->type == OBJ_WIRE && start && start->type == OBJ_WIRE && wires_connected(start, t.obj))) {
                continue;
            }
            // An intermediate point close to a connection in x or y, but not on it, stays a
            // corner. With a snap grid of 10, a point at (100, 50) and a pin at (108, 50) do not
            // connect; the last point would.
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
            // make_wire does not keep the list it is given, so it is freed here and the next
            // stretch starts at the connection, from the wire just made.
            free_point_list(route);
            route = nullptr;
            point_append(t.x, t.y, &route);
            start = w;
            start_dir = t.dir;
        }
        free_point_list(route);
    }
    free_point_list(points);
    // The index moves on just when a wire was made, so a failed attempt uses up no number.
    if (made_any && g_bus.on) ++g_bus.next;
    DesignObject* newest = ed_design.objects;
    // Settled before the requested name is cleared: ask only if none was given and the newest wire
    // still bears a default name.
    const bool ask = g_requested.empty() && made_any && ed_vars.askwnames == VAR_YES && newest &&
                     newest->type == OBJ_WIRE && is_default_name(object_label_text(newest), ed_vars.nodebase);
    g_requested.clear();
    // The other objects are connected afresh, since new or joined wires may now touch them.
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

// Undoes the two things cm_wire set up, the release setting and the requested name.
void wire_aborted(int, PointNode*) {
    ev_set_release_to_hook(true);
    g_requested.clear();
}

void bus_answered(const char* answer) { cm_bus(answer ? answer : ""); }

// ---- :rewire ----

struct Rewire {
    int step = 0;  // 0 idle, 1 vertex chosen, 2 position chosen
    // A copy of the selection chain, because rw_install can take a wire out of the selection
    // during the walk.
    std::vector<DesignObject*> walk;
    std::size_t next = 0;
    // Tells a set without any usable wire from a walk that has come to its end.
    bool met = false;
    DesignObject* wire = nullptr;
    std::vector<std::pair<int, int>> pts;  // the route being edited
    int vertex = 0;                        // its index in pts
    // Indices in pts of the neighbours that move along with the vertex; -1 for none.
    int prev = -1, next_n = -1;            // tied neighbours
    // True makes the neighbour take the vertex's x, so their segment stays vertical; false makes
    // it take the y and stay horizontal.
    bool prev_x = false, next_x = false;   // a neighbour follows the vertex in x
    int sq_x = 0, sq_y = 0;
    // True while the square is on the screen, so that nothing is erased before it was drawn.
    bool square = false;
    int cursor_x = 0, cursor_y = 0;
    bool rubber = false;
} g_rw;

void rewire_walk();

// Drawing the same figure twice in this mode removes it; rw_square and rw_lines both draw and
// erase that way.
void rw_xor() {
    if (Canvas* c = canvas_context()) io_set_draw_mode(c, COL_HILITE, 1);
}
void rw_normal() {
    if (Canvas* c = canvas_context()) io_set_draw_mode(c, COL_BACKGROUND, 0);
}

void rw_square() {
    Canvas* c = canvas_context();
    if (!c || !g_rw.square) return;
    rw_xor();
    int ax, ay, bx, by;
    io_app_to_view(c, g_rw.sq_x - 12, g_rw.sq_y + 12, &ax, &ay);
    io_app_to_view(c, g_rw.sq_x + 12, g_rw.sq_y - 12, &bx, &by);
    io_draw_rect(c, ax, ay, bx - ax + 1, by - ay + 1);
}

void rw_lines() {
    Canvas* c = canvas_context();
    if (!c || !g_rw.rubber) return;
    rw_xor();
    for (std::size_t i = 1; i < g_rw.pts.size(); ++i) {
        int ax, ay, bx, by;
        io_app_to_view(c, g_rw.pts[i - 1].first, g_rw.pts[i - 1].second, &ax, &ay);
        io_app_to_view(c, g_rw.pts[i].first, g_rw.pts[i].second, &bx, &by);
        io_draw_line(c, ax, ay, bx, by);
    }
}

void rw_end_command() {
    g_rw = Rewire{};
    rw_normal();
    prompt_select();
}

int nearest_vertex(int x, int y) {
    int index = 1;
    wire_nearest_vertex(g_rw.wire, x, y, &index);
    // The search counts vertices from 1, pts from 0.
    return index - 1;
}

void rw_square_motion(int x, int y) {
    rw_square();
    int index = 1;
    const PointNode* v = wire_nearest_vertex(g_rw.wire, x, y, &index);
    if (!v) return;
    g_rw.sq_x = v->x;
    g_rw.sq_y = v->y;
    g_rw.square = true;
    rw_square();
}
void rw_square_repaint() { rw_square(); }

void rw_take_vertex(int v);

void rw_vertex_clicked(int x, int y) {
    rw_square();
    g_rw.square = false;
    // The old hooks go before rw_take_vertex installs those for the new position.
    ev_clear_hooks(false);
    menu_lock(0);
    rw_take_vertex(nearest_vertex(x, y));
}

void rw_abort_vertex(int, int) {
    rw_square();
    g_rw.square = false;
    menu_lock(0);
    rw_end_command();
}
void rw_abort_vertex_text(const char*) { rw_abort_vertex(0, 0); }

// Moves the vertex and drags each tied neighbour along one axis. If (100, 100) moves to (120,
// 130), a neighbour at (100, 50) tied in x goes to (120, 50), and one at (200, 100) tied in y goes
// to (200, 130).
void rw_follow(int x, int y) {
    auto& v = g_rw.pts[std::size_t(g_rw.vertex)];
    v = {x, y};
    if (g_rw.prev >= 0)
        (g_rw.prev_x ? g_rw.pts[std::size_t(g_rw.prev)].first : g_rw.pts[std::size_t(g_rw.prev)].second) =
            g_rw.prev_x ? x : y;
    if (g_rw.next_n >= 0)
        (g_rw.next_x ? g_rw.pts[std::size_t(g_rw.next_n)].first : g_rw.pts[std::size_t(g_rw.next_n)].second) =
            g_rw.next_x ? x : y;
}

void rw_install(int x, int y);

void rw_rubber_motion(int x, int y) {
    // The old lines must be erased before the points change, or they could no longer be drawn
    // away.
    rw_lines();
    rw_follow(x, y);
    rw_lines();
}
void rw_rubber_repaint() { rw_lines(); }

void rw_position_clicked(int x, int y) {
    rw_lines();
    g_rw.rubber = false;
    ev_clear_hooks(false);
    menu_lock(0);
    int sx, sy;
    const int count = ed_design.ndigitised;
    snap_to_object(x, y, &sx, &sy, ed_vars.snapgridsize, ed_vars.align, 0);
    // Snapping is not to count as digitising, so the number of points is put back.
    ed_design.ndigitised = count;
    rw_install(sx, sy);
}

void rw_abort_position(int, int) {
    rw_lines();
    g_rw.rubber = false;
    // rw_take_vertex painted the wire out; its own points are unchanged, so drawing it is enough.
    if (Canvas* c = canvas_context()) display_object(c, g_rw.wire, COL_SELECT);
    menu_lock(0);
    rw_end_command();
}
void rw_abort_position_text(const char*) { rw_abort_position(0, 0); }

void rw_take_vertex(int v) {
    DesignObject* w = g_rw.wire;
    g_rw.pts.clear();
    // The edit works on a copy, and the wire keeps its route until rw_install.
    for (const PointNode* p = w->points; p; p = p->next) g_rw.pts.emplace_back(p->x, p->y);
    g_rw.vertex = v;
    g_rw.prev = v > 0 ? v - 1 : -1;
    g_rw.next_n = v + 1 < int(g_rw.pts.size()) ? v + 1 : -1;
    if (ed_vars.allanglewires != VAR_YES) {
        // The ends stay where they are; neighbours that are the ends become corners.
        if (g_rw.prev == 0) {
            g_rw.pts.insert(g_rw.pts.begin(), g_rw.pts.front());
            ++g_rw.vertex;
            g_rw.prev = g_rw.vertex - 1;
            if (g_rw.next_n >= 0) ++g_rw.next_n;
        }
        if (g_rw.next_n == int(g_rw.pts.size()) - 1) g_rw.pts.push_back(g_rw.pts.back());
        const auto at = g_rw.pts[std::size_t(g_rw.vertex)];
        if (g_rw.prev >= 0) g_rw.prev_x = g_rw.pts[std::size_t(g_rw.prev)].first == at.first;
        if (g_rw.next_n >= 0) g_rw.next_x = g_rw.pts[std::size_t(g_rw.next_n)].first == at.first;
        // On a straight run both neighbours would follow along the same axis and a segment would
        // turn oblique, so one is tied the other way.
        if (g_rw.prev >= 0 && g_rw.next_n >= 0 && g_rw.prev_x == g_rw.next_x) g_rw.prev_x = !g_rw.prev_x;
    } else {
        // With all angles allowed the vertex moves alone.
        g_rw.prev = g_rw.next_n = -1;
    }
    g_rw.step = 1;
    if (Canvas* c = canvas_context()) display_object(c, w, COL_BACKGROUND);
    // The first digitised point chose the vertex in rewire_walk and the last gives its new place,
    // so no mouse input is needed.
    if (ed_design.ndigitised >= 2 && point_count(ed_design.digitised) >= 2) {
        const PointNode* last = last_point(ed_design.digitised);
        int sx, sy;
        const int count = ed_design.ndigitised;
        snap_to_object(last->x, last->y, &sx, &sy, ed_vars.snapgridsize, ed_vars.align, 0);
        ed_design.ndigitised = count;
        rw_install(sx, sy);
        return;
    }
    show_prompt(PROMPT_POINT_POINT);
    menu_lock(1);
    // Set before drawing, because rw_lines does nothing while it is false.
    g_rw.rubber = true;
    rw_lines();
    InteractionHooks& h = ev_hooks();
    h.motion = rw_rubber_motion;
    h.repaint = rw_rubber_repaint;
    h.left = h.middle = rw_position_clicked;
    h.right = rw_abort_position;
    h.abort = rw_abort_position_text;
}

// Equal means the same coordinates and the same length; two empty lists are equal.
bool same_route(const PointNode* a, const PointNode* b) {
    for (; a && b; a = a->next, b = b->next)
        if (a->x != b->x || a->y != b->y) return false;
    return !a && !b;
}

void rw_install(int x, int y) {
    DesignObject* w = g_rw.wire;
    rw_follow(x, y);
    g_rw.step = 2;
    // Marks the place in the undo list to return to if the new route is refused.
    const UndoEntry* before = undo_current_step();
    PointNode* old = nullptr;
    copy_point_list(w->points, &old);
    // The snapshot has to be taken while the wire still has its old points.
    undo_log_snapshot(w, &ed_design.objects);
    PointNode* route = nullptr;
    for (auto& p : g_rw.pts) point_append(p.first, p.second, &route);
    wire_simplify_points(&route, w->start_obj, w->end_obj);
    free_point_list(w->points);
    w->points = route;
    db_index_touch(w);
    wire_replace_label(w);
    wire_follow_attachments(w, 1, 0);
    // The free ends are tried just after a successful reconnect; failure of either refuses the
    // route.
    const bool ok = reconnect(w) == 1 && join_free_ends(w, w->start_obj, w->end_obj, 0) == 0;
    Canvas* c = canvas_context();
    if (ok) {
        free_point_list(old);
        if (c) display_object(c, w, COL_SELECT);
        // With the points gone, the next wire of the walk asks for its vertex with the mouse.
        clear_points(0);
        ed_design.modified = 1;
    } else {
        // Erased before the roll back, while the wire still has the route that was drawn.
        if (c) display_object(c, w, COL_BACKGROUND);
        undo_roll_back(before);
        // The roll back may have restored the old points already. If not, the saved copy is
        // installed; otherwise it is freed, so the list has one owner either way.
        if (!same_route(w->points, old)) {
            free_point_list(w->points);
            w->points = old;
            db_index_touch(w);
        } else {
            free_point_list(old);
        }
        if (c) display_object(c, w, -1);
        // A refused wire leaves the selection, and the walk goes on from its own copy.
        select_remove(w, &ed_design.selection);
        clear_points(0);
    }
    g_rw.step = 0;
    rewire_walk();
}

// Starts on the next wire and returns to wait for the mouse; rw_install calls it again when that
// wire is done.
void rewire_walk() {
    while (g_rw.next < g_rw.walk.size()) {
        DesignObject* o = g_rw.walk[g_rw.next++];
        if (o->type != OBJ_WIRE || !o->points) continue;
        g_rw.met = true;
        g_rw.wire = o;
        if (const PointNode* d = ed_design.digitised) {
            rw_take_vertex(nearest_vertex(d->x, d->y));
            return;
        }
        show_prompt(PROMPT_POINT_POINT);
        menu_lock(1);
        InteractionHooks& h = ev_hooks();
        h.motion = rw_square_motion;
        h.repaint = rw_square_repaint;
        h.left = h.middle = rw_vertex_clicked;
        h.right = rw_abort_vertex;
        h.abort = rw_abort_vertex_text;
        return;
    }
    if (!g_rw.met) message_out("\nNo wire selected ");
    rw_end_command();
}

}  // namespace

void point_list_input(int first_flag, int alignment, const char* abort_text, PointListDone done, PointListDone abort) {
    g_input = PointInput{done, abort, abort_text ? abort_text : ""};
    menu_lock(1);
    if (ed_design.ndigitised >= 2 || point_count(ed_design.digitised) >= 2) {
        // Copied and emptied first, because input_finished hands its list on to a hook that frees
        // it.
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
    // A single digitised point begins the polyline if the caller allows it; its coordinates are
    // saved before the list is freed.
    const bool first = first_flag && one;
    const int fx = one ? one->x : 0, fy = one ? one->y : 0;
    free_point_list(ed_design.digitised);
    ed_design.digitised = nullptr;
    ed_design.ndigitised = 0;
    polyline_begin(fx, fy, first ? 1 : 0, alignment, input_finished);
}

void cm_wire(const char* args) {
    // Cleared so that the wires made by this command form the new set.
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
    // A second call while the mode is on switches it off and forgets the name and index.
    if (g_bus.on) {
        g_bus = BusMode{};
        return;
    }
    if (g_bus.next >= 0) {
        char name[512] = "";
        int index = 0;
        // "DATA 4" starts at DATA[4], and "DATA" alone at index 0. The limit of 511 leaves room
        // for the terminating zero.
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
        // The index is left negative, which makes the next call read the answer as an index and
        // not as a name.
        ask_text("Please enter starting index: [%s] ", "0", nullptr, bus_answered, nullptr);
        return;
    }
    g_bus.on = true;
}

void cm_rewire(const char*) {
    if (!ed_design.selection) {
        // Passes itself as the done hook, which runs just when the set is not empty, so the second
        // call gets past this test.
        select_at_points(cm_rewire, "", "\n\aNo current set to use.  Command aborted.", nullptr);
        return;
    }
    g_rw = Rewire{};
    for (DesignObject* o = ed_design.selection; o; o = o->sel_next) g_rw.walk.push_back(o);
    rewire_walk();
}

void wire_state_reset() {
    g_rw = Rewire{};
    g_input = PointInput{};
    g_bus = BusMode{};
    g_requested.clear();
}
