/*
 * Turns the symbol editor's drawing commands into items. Vectors, rectangles and arcs use points
 * digitised beforehand or wait for mouse input, whose done hook builds a point list, adds the item
 * and passes it to zozuv_made. Ports go through port_command to name_ports, which walks the
 * digitised list, asks for missing names and lets make_port add the items. The report command
 * edits selected ports. It shares g_port with the port commands, because the hooks carry no
 * context of their own.
 */
#include "symdraw.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "cmedit.h"
#include "display.h"
#include "edevent.h"
#include "edhooks.h"
#include "edio.h"
#include "edmem.h"
#include "edstart.h"
#include "edstring.h"
#include "symcmd.h"
#include "symdisp.h"
#include "syminput.h"
#include "symstore.h"
#include "symvars.h"
#include "variables.h"

namespace {

// Apart from the -1 of port_function_of: == kUnset asks whether no function was given, >= 0
// whether there is one to apply.
constexpr int kUnset = -2;
const char* const kFunctions[4] = {"undefined", "input", "output", "bidirectional"};

int round_away(double v) { return int(v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5)); }

Canvas* canvas() { return canvas_context(); }

// The first word of a text, or empty.
std::string first_word(const char* text) {
    char* w = nth_word(text ? text : "", 0, nullptr, 0);
    std::string s = w ? w : "";
    nu_free(w);
    return s;
}

// One line asked on the command line; none when the user aborted.
std::optional<std::string> ask_line(const char* prompt, const char* def) {
    // Stays empty unless the callback runs, so an empty reply differs from an abort. The lambda
    // refers to this local and must run before ask_text returns.
    std::optional<std::string> answer;
    ask_text(
        prompt, def, nullptr, [&](const char* a) { answer = a ? a : ""; }, nullptr);
    return answer;
}

// ---- :vector ----

void vector_done(int count, PointNode* points) {
    menu_lock(0);
    zozuv_release_clicks(true);
    // The list belongs to this function: with fewer than two points it is freed, otherwise it goes
    // to the new item. Only a count of 0 is reported as an abort.
    if (count < 2 || !points) {
        free_point_list(points);
        if (!count) message_out("\n\aCommand aborted");
        return;
    }
    drop_duplicate_points(&count, points);
    zozuv_made(zozuv_add_item(ITEM_VCHAIN, sym_vars.brush, ed_vars.orientation, 0, points, nullptr, nullptr));
}

// ---- :port, :invisible, :report ----

struct PortRun {
    int kind = ITEM_PORT;
    int function = kUnset;
    std::string pending;
    bool has_pending = false;
    bool creating = true;
    bool interactive = false;
    bool args_parsed = false;
    int placed = 0;
    int cursor_x = 0, cursor_y = 0;
    // Points into ed_design.digitised while names are asked, so it has to be null again before
    // that list is cleared.
    const PointNode* current = nullptr;
    SymbolItem* last = nullptr;
} g_port;

// A port's shape of a function in one colour; nothing without a canvas.
void port_glyph(int x, int y, int function, int colour) {
    Canvas* c = canvas();
    if (!c) return;
    const int saved = display_override();
    display_set_override(colour);
    draw_port_shape(c, x, y, function, 0, 1);
    display_set_override(saved);
}

void port_shape(int x, int y, int colour) { port_glyph(x, y, g_port.function < 0 ? 0 : g_port.function, colour); }

// Takes the function from the first word and the name from the second: "input CLK" gives function
// 1 and the pending name CLK. An unknown function becomes 0 for new ports, while a report stays at
// kUnset and asks later.
void parse_port_args(const char* args) {
    g_port.function = kUnset;
    g_port.has_pending = false;
    g_port.pending.clear();
    const std::string f = first_word(args);
    if (!f.empty()) {
        const int fn = port_function_of(f.c_str());
        if (fn >= 0) {
            g_port.function = fn;
        } else if (g_port.creating) {
            message_outf("\nUnknown function %s - setting function to undefined", f.c_str());
            g_port.function = 0;
        } else {
            message_out("\nInvalid port function, function unchanged ");
        }
    }
    char* name = nth_word(args ? args : "", 1, nullptr, 0);
    if (name) {
        g_port.pending = name;
        g_port.has_pending = true;
        nu_free(name);
    }
}

// The shape that follows the pointer while a port's place is clicked (exclusive-or drawn).
void follow_shape() {
    Canvas* c = canvas();
    if (!c) return;
    // In this mode a second drawing at the same place removes the first, so cursor_x, cursor_y and
    // the function must not change between the two.
    io_set_draw_mode(c, COL_HILITE, 1);
    draw_port_shape(c, g_port.cursor_x + 4, g_port.cursor_y + 4, g_port.function < 0 ? 0 : g_port.function, 0, 0);
}

// Erases the following shape and empties the hook slots before name_ports installs its own repaint
// hook.
void end_follow() {
    follow_shape();
    if (Canvas* c = canvas()) io_set_draw_mode(c, COL_BACKGROUND, 0);
    InteractionHooks& h = ev_hooks();
    h = InteractionHooks{};
}

void name_ports();

void port_place(int x, int y) {
    end_follow();
    int sx, sy;
    zozuv_snap_to_object(x, y, &sx, &sy, ed_vars.snapgridsize, 0, 0);
    --ed_design.ndigitised;
    point_append(sx, sy, &ed_design.digitised);
    ++ed_design.ndigitised;
    name_ports();
}

void port_cancel(int, int) {
    end_follow();
    prompt_select();
    message_out("\n\aCommand aborted");
}
void port_cancel_text(const char*) { port_cancel(0, 0); }

void port_motion(int x, int y) {
    follow_shape();
    g_port.cursor_x = x;
    g_port.cursor_y = y;
    follow_shape();
}

void port_repaint() {
    if (g_port.current) port_shape(g_port.current->x, g_port.current->y, COL_HILITE);
}

// The text record is made first because the pin record takes it, and the pin in turn goes into the
// item. The name sits 6 units further in y.
void make_port(int x, int y) {
    TextRecord* name = nullptr;
    text_append(x, y + 6, ed_vars.textsize, ed_vars.orientation, ed_vars.justification, g_port.pending.c_str(), &name);
    PinRecord* pin = zozuv_new_port_record(x, y, name, g_port.function, 0, nullptr);
    SymbolItem* it = zozuv_add_item(g_port.kind, sym_vars.brush, ed_vars.orientation, 0, point_new(x, y), pin, nullptr);
    if (!g_port.interactive) {
        ++g_port.placed;
        display_point_mark(canvas(), x, y, g_port.placed, COL_MARKER);
    }
    zozuv_draw_item(canvas(), it, COL_PORT);
    ed_design.modified = 1;
    g_port.last = it;
}

// Selects only the port made last. The current pointer and the repaint hook go before the points
// are cleared, so a redraw cannot reach a cleared node.
void ports_finished() {
    if (g_port.last) {
        zozuv_select(g_port.last);
        zozuv_draw_item(canvas(), g_port.last, COL_SELECT);
    }
    g_port.has_pending = false;
    g_port.current = nullptr;
    ev_hooks().repaint = nullptr;
    zozuv_clear_points(1);
    menu_lock(0);
}

// Steps 5 to 9: a port at every digitised point, each named in turn.
void name_ports() {
    zozuv_unselect_all();
    if (g_port.function == kUnset) g_port.function = 0;
    g_port.last = nullptr;
    ev_hooks().repaint = port_repaint;
    for (g_port.current = ed_design.digitised; g_port.current;) {
        const int x = g_port.current->x, y = g_port.current->y;
        if (!g_port.has_pending) {
            port_shape(x, y, COL_HILITE);
            const std::optional<std::string> answer = ask_line("Port name? ", "");
            // An abort ends the whole walk: ports made so far stay, the one in hand is not made
            // and ports_finished is not reached.
            if (!answer) {
                g_port.has_pending = false;
                port_shape(x, y, COL_BACKGROUND);
                g_port.current = nullptr;
                ev_hooks().repaint = nullptr;
                zozuv_clear_points(g_port.interactive ? 1 : 0);
                menu_lock(0);
                return;
            }
            g_port.pending = first_word(answer->c_str());
            // An empty reply gets a made-up name of portbase, append and the running uniqueid:
            // with "P", "_" and 7 it is P_7, and the next one takes 8.
            if (g_port.pending.empty()) {
                char id[16];
                std::snprintf(id, sizeof id, "%d", ed_vars.uniqueid++);
                g_port.pending =
                    std::string(ed_vars.portbase ? ed_vars.portbase : "") + (ed_vars.append ? ed_vars.append : "") + id;
            }
        }
        make_port(x, y);
        g_port.current = g_port.current->next;
        g_port.has_pending = false;
    }
    ports_finished();
}

// With digitised points the ports are made at once. Otherwise the hooks wait for a click, and
// port_place lists that point and joins the same path through name_ports.
void port_command(int kind, const char* args) {
    g_port = PortRun{};
    g_port.kind = kind;
    menu_lock(1);
    parse_port_args(args);
    if (ed_design.digitised) {
        name_ports();
        return;
    }
    g_port.interactive = true;
    show_prompt(PROMPT_POINT_POINT);
    // The first drawing has to happen here at the pointer's place, because port_motion begins by
    // erasing what it takes to be on screen.
    cursor_point(&g_port.cursor_x, &g_port.cursor_y);
    follow_shape();
    InteractionHooks& h = ev_hooks();
    h.left = h.middle = port_place;
    h.right = port_cancel;
    h.abort = port_cancel_text;
    h.motion = port_motion;
    h.character = space_key_hook;
    h.repaint = follow_shape;
}

// A port's function, erased and drawn again in the colour of a change.
void set_port_function(SymbolItem* it, int function) {
    // The item is kept for undo while it still has the old function, and the erase needs the old
    // kind to cover the right shape.
    zozuv_undo_keep_item(it, &sym_items(), 0);
    port_glyph(it->pin->x, it->pin->y, it->pin->kind, COL_BACKGROUND);
    it->pin->kind = function;
    port_glyph(it->pin->x, it->pin->y, it->pin->kind, SCOL_PORT_CHANGE);
}

// Only the first text of the pin's names is renamed; a port without one is left alone. The old
// text is erased and kept for undo before it is replaced.
void rename_port(SymbolItem* it, const std::string& name) {
    TextRecord* t = it->pin->names;
    if (!t) return;
    if (Canvas* c = canvas()) {
        io_set_colour(c, COL_BACKGROUND);
        draw_text_item(c, t->text, t->x, t->y, t->size, t->orientation, t->justification, 0);
    }
    zozuv_undo_keep_item(it, &sym_items(), 0);
    zozuv_set_text(t, t->x, t->y, t->size, t->orientation, t->justification, name.c_str(), it, 1);
}

std::vector<SymbolItem*> selected_ports() {
    std::vector<SymbolItem*> ports;
    for (SymbolItem* it = sym_selection(); it; it = it->sel_next)
        if ((it->kind == ITEM_PORT || it->kind == ITEM_IPORT) && it->pin) ports.push_back(it);
    return ports;
}

std::string report_args;

void report_again(const char* args) {
    g_port.args_parsed = true;
    zozuv_cmd_report(args);
}

}  // namespace

// Compares as many characters as the word has, so "out" gives 2 and "inputs" gives -1. The four
// names begin with different letters, which makes one letter enough.
int port_function_of(const char* word) {
    if (!word || !*word) return -1;
    const std::size_t n = std::strlen(word);
    int found = -1;
    for (int i = 0; i < 4; ++i) {
        if (string_ncmpi(word, kFunctions[i], n) != 0) continue;
        if (std::strlen(kFunctions[i]) == n) return i;
        if (found >= 0) return -1;
        found = i;
    }
    return found;
}

void zozuv_cmd_vector(const char*) {
    zozuv_unselect_all();
    zozuv_release_clicks(false);
    menu_lock(1);
    if (zozuv_point_count() >= 2) {
        PointNode* points = nullptr;
        copy_point_list(ed_design.digitised, &points);
        const int count = zozuv_point_count();
        zozuv_clear_points(1);
        vector_done(count, points);
        return;
    }
    message_out("\n\aPlease enter points  ");
    const PointNode* one = ed_design.digitised;
    // Copied out now, since the node must not be used after the clear; a lone point becomes the
    // start of the polyline.
    const int x = one ? one->x : 0, y = one ? one->y : 0;
    const bool first = one != nullptr;
    zozuv_clear_points(1);
    polyline_begin(x, y, first ? 1 : 0, ed_vars.align, vector_done);
}

void zozuv_cmd_port(const char* args) { port_command(ITEM_PORT, args); }
void zozuv_cmd_invisible(const char* args) { port_command(ITEM_IPORT, args); }

// Runs up to twice: with nothing selected it parses the arguments, starts a selection and returns,
// and report_again comes back with the function and name already parsed.
void zozuv_cmd_report(const char* args) {
    if (!g_port.args_parsed) {
        g_port = PortRun{};
        g_port.creating = false;
        parse_port_args(args);
        report_args = args ? args : "";
    }
    g_port.args_parsed = false;
    if (!sym_selection()) {
        // The arguments parsed now are kept for the run after the selection.
        zozuv_select_points(report_again, report_args.c_str(), NO_CURRENT_SET);
        return;
    }
    const std::vector<SymbolItem*> ports = selected_ports();
    if (ports.empty()) {
        message_out("\nNo port selected");
        return;
    }
    menu_lock(1);
    zozuv_draw_item(canvas(), ports.front(), COL_HILITE);
    if (g_port.function == kUnset) {
        char prompt[96];
        // Thirteen characters hold the longest name, bidirectional, and the clamp keeps a kind
        // outside 0 to 3 from reading past kFunctions.
        std::snprintf(prompt, sizeof prompt, "\aFunction is %.13s: enter new function or <cr> ",
                      kFunctions[std::clamp(ports.front()->pin->kind, 0, 3)]);
        const std::optional<std::string> answer = ask_line(prompt, "");
        if (!answer) {
            zozuv_draw_item(canvas(), ports.front(), COL_SELECT);
            menu_lock(0);
            return;
        }
        // An empty or unknown reply leaves kUnset, and the loop then changes no function.
        const int fn = port_function_of(first_word(answer->c_str()).c_str());
        g_port.function = fn >= 0 ? fn : kUnset;
    }
    // One function goes to all selected ports, but a name from the arguments only to the first;
    // the others are asked in turn. An abort stops the loop and keeps what was already changed.
    for (SymbolItem* it : ports) {
        zozuv_draw_item(canvas(), it, SCOL_PORT_CHANGE);
        if (g_port.function >= 0) set_port_function(it, g_port.function);
        if (!g_port.has_pending) {
            const char* now = it->pin->names && it->pin->names->text ? it->pin->names->text : "";
            const std::string prompt = std::string("\aName is ") + now + ": enter new name or <cr> ";
            const std::optional<std::string> answer = ask_line(prompt.c_str(), "");
            if (!answer) {
                zozuv_draw_item(canvas(), it, COL_SELECT);
                break;
            }
            g_port.pending = first_word(answer->c_str());
        }
        if (!g_port.pending.empty()) rename_port(it, g_port.pending);
        g_port.pending.clear();
        g_port.has_pending = false;
        zozuv_draw_item(canvas(), it, COL_SELECT);
        ed_design.modified = 1;
    }
    menu_lock(0);
}

// Sorts the corners and stores four points, first the two lows and the two highs, then the mixed
// corners. Clicks at (30,5) and (10,20) give (10,5), (30,20), (10,20), (30,5).
SymbolItem* zozuv_make_rectangle(int x1, int y1, int x2, int y2) {
    zozuv_unselect_all();
    // Coordinates wrap to 16 bits before they are sorted: 40000 becomes -25536.
    const int ax = std::int16_t(x1), ay = std::int16_t(y1), bx = std::int16_t(x2), by = std::int16_t(y2);
    const int lx = std::min(ax, bx), hx = std::max(ax, bx), ly = std::min(ay, by), hy = std::max(ay, by);
    // Two clicks on one grid point, or on one line, enclose nothing: no rectangle is made.
    if (lx == hx || ly == hy) {
        message_out("\n\aA rectangle needs two corners apart in both directions");
        return nullptr;
    }
    PointNode* points = nullptr;
    point_append(lx, ly, &points);
    point_append(hx, hy, &points);
    point_append(lx, hy, &points);
    point_append(hx, ly, &points);
    SymbolItem* it = zozuv_add_item(ITEM_RECT, sym_vars.brush, ed_vars.orientation, 0, points, nullptr, nullptr);
    zozuv_made(it);
    return it;
}

namespace {

void rectangle_done(int first, int second) {
    zozuv_make_rectangle(packed_x(first), packed_y(first), packed_x(second), packed_y(second));
    menu_lock(0);
}

void circle_done(int first, int second) {
    zozuv_make_arc(packed_x(first), packed_y(first), packed_x(second), packed_y(second), nullptr);
    menu_lock(0);
}

// Up to n digitised points, taken off the list one by one (their marks erased).
std::vector<std::pair<int, int>> take_points(int n) {
    std::vector<std::pair<int, int>> taken;
    for (const PointNode* p = ed_design.digitised; p && int(taken.size()) < n; p = p->next)
        taken.emplace_back(p->x, p->y);
    if (!taken.empty()) zozuv_clear_points(0);
    return taken;
}

}  // namespace

SymbolItem* zozuv_make_arc(int x0, int y0, int x1, int y1, const int* end) {
    x0 = std::int16_t(x0), y0 = std::int16_t(y0), x1 = std::int16_t(x1), y1 = std::int16_t(y1);
    if (x0 == x1 && y0 == y1) return nullptr;
    // The factor of the degrees is the one the files were made with.
    constexpr double kDegrees = 57.29577950560105;
    const double a = std::atan2(double(y1 - y0), double(x1 - x0));
    const int start = round_away(a * kDegrees);
    // Divides by whichever of sine and cosine is well away from zero. For a start point (0,50)
    // from centre (0,0) the cosine is almost 0, while 50 / sin gives the radius 50.
    const double r =
        (std::abs(start) > 45 && std::abs(start) < 135) ? (y1 - y0) / std::sin(a) : (x1 - x0) / std::cos(a);
    int extent = 360, ex = x1, ey = y1;
    // Only the direction of the end point counts; the stored point is moved onto the circle.
    // Centre (0,0), start (100,0) and end (0,40) give extent 90 and the point (0,100). A start at
    // 90 degrees and an end at 0 give -90, which becomes 270.
    if (end) {
        const double b = std::atan2(double(std::int16_t(end[1]) - y0), double(std::int16_t(end[0]) - x0));
        extent = round_away(b * kDegrees) - start;
        if (extent < 0) extent += 360;
        ex = x0 + round_away(std::cos(b) * r);
        ey = y0 + round_away(std::sin(b) * r);
    }
    PointNode* points = nullptr;
    point_append(x0, y0, &points);
    point_append(x1, y1, &points);
    point_append(ex, ey, &points);
    arc_quadrant_points(points, start, extent, round_away(r));
    // Extent and start angle go where the other items pass the orientation and 0.
    SymbolItem* it = zozuv_add_item(ITEM_ARC, sym_vars.brush, extent, start, points, nullptr, nullptr);
    zozuv_made(it);
    return it;
}

void zozuv_cmd_rectangle(const char*) {
    menu_lock(1);
    const auto p = take_points(2);
    if (p.size() == 2) {
        rectangle_done(pack_point(p[0].first, p[0].second), pack_point(p[1].first, p[1].second));
        return;
    }
    ask_rectangle(rectangle_done, 0, 0, 0);
}

void zozuv_cmd_arc(const char*) {
    menu_lock(1);
    zozuv_unselect_all();
    // Three points give centre, start and end of an arc, two give a circle, and a single one
    // becomes the centre of the rubber circle.
    const auto p = take_points(3);
    if (p.size() >= 2) {
        const int end[2] = {p.size() == 3 ? p[2].first : 0, p.size() == 3 ? p[2].second : 0};
        zozuv_make_arc(p[0].first, p[0].second, p[1].first, p[1].second, p.size() == 3 ? end : nullptr);
        menu_lock(0);
        return;
    }
    message_out("\a\nPlease define circle");
    show_prompt("  POINT   | DRAG/STRETCH |   ABORT");
    circle_begin(p.empty() ? 0 : p[0].first, p.empty() ? 0 : p[0].second, p.size() == 1, circle_done);
}

void draw_state_reset() {
    // Also drops the pointers to the last item and the current point.
    g_port = PortRun{};
    report_args.clear();
}
