/*
 * Keeps what the editor is asking of the user: a table of hook functions for clicks, motion, keys,
 * aborts and repaints, along with the prompt, the menu lock and the last canvas event. A command
 * fills slots of the table, callers reach it through ev_hooks, and prompt_select brings prompt and
 * hooks back to idle. Polyline input runs on the same table: polyline_begin fills the slots, the
 * poly functions swap them as points come and go, and poly_finish empties them before handing the
 * points over. Text entry does not wait for a hook, because ask_text gets the answer and calls a
 * callback itself.
 */
#include "edinput.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "cmview.h"
#include "display.h"
#include "edhooks.h"
#include "edmem.h"
#include "edprogram.h"
#include "menufile.h"
#include "undodb.h"
#include "variables.h"

const char* const PROMPT_IDLE = " SELECT   |    REPEAT    |    MENU";
const char* const PROMPT_POINT_ABORT = "  POINT   |     ABORT    |   ABORT";
const char* const PROMPT_POINT_DONE = "  POINT   |    BACKUP    |    DONE";
const char* const PROMPT_POINT_POINT = "  POINT   |     POINT    |   ABORT";

namespace {

InteractionHooks g_hooks{};
bool g_release_to_hook = true;
std::string g_prompt = PROMPT_IDLE;
// Depth of nested menu locks; the menu bar changes only when this leaves zero or returns to it.
int g_lock_count = 0;
int g_point_x = 0, g_point_y = 0;
int g_event_x = 0, g_event_y = 0;
int g_event_type = 0;

// The request in progress. The shown flag outlives the answer: ask_text leaves it true, and
// prompt_select clears it.
struct TextRequest {
    std::function<void(const char*)> done, abort;
    std::string def, abort_message;
    bool shown = false;
} g_text;

// The fixed points are stored already snapped. The rubber line runs from the last of them to rx,
// ry, so there is none while points is empty.
struct Polyline {
    std::vector<std::pair<int, int>> points;
    int rx = 0, ry = 0;  // the rubber line's end
    int snap = 0;
    PolylineDone finish = nullptr;
} g_poly;

Canvas* canvas() { return canvas_context(); }

void echo_char(const char* text) { message_out(text); }

// Menu lock: greys or enables the items of the static user menu bar.
void show_lock(bool locked) {
    UserMenu* bar = menu_static_bar();
    if (!bar || !bar->handle) return;
    io_menu_enable_all(bar->handle, locked ? 0 : 1);
    if (Canvas* f = frame_context(); f && f->window) plat::DrawMenuBar(plat::GetAncestorTopLevel(f->window));
}

// ---- rubber-band polyline ----

void line(int x1, int y1, int x2, int y2) {
    Canvas* c = canvas();
    if (!c) return;
    int ax, ay, bx, by;
    io_app_to_view(c, x1, y1, &ax, &ay);
    io_app_to_view(c, x2, y2, &bx, &by);
    io_draw_line(c, ax, ay, bx, by);
}

// A line drawn twice in this mode disappears, which is how the poly functions erase. Each must
// redraw exactly what is on screen before it changes the points or the rubber end, or stray lines
// remain.
void xor_mode() {
    if (Canvas* c = canvas()) io_set_draw_mode(c, COL_HILITE, 1);
}

void rubber() {
    if (!g_poly.points.empty()) line(g_poly.points.back().first, g_poly.points.back().second, g_poly.rx, g_poly.ry);
}

void segments() {
    for (std::size_t i = 1; i < g_poly.points.size(); ++i)
        line(g_poly.points[i - 1].first, g_poly.points[i - 1].second, g_poly.points[i].first, g_poly.points[i].second);
}

void snapped(int x, int y, int grid, int* ox, int* oy) {
    const bool prev = !g_poly.points.empty();
    snap_point(x, y, ox, oy, grid, g_poly.snap, prev, prev ? g_poly.points.back().first : 0,
               prev ? g_poly.points.back().second : 0);
}

void poly_finish(bool done);
void poly_abort(int, int) { poly_finish(false); }
void poly_abort_text(const char*) { poly_finish(false); }
void poly_done(int, int) { poly_finish(true); }

// Redraws the rubber line and the last segment to erase them, drops the point, and draws a new
// rubber line from the point before. Going from 3 points to 2 keeps the buttons; going from 2 to 1
// turns both into abort, as one point makes no line.
void poly_backup(int, int) {
    xor_mode();
    rubber();
    if (g_poly.points.size() >= 2) {
        const auto a = g_poly.points[g_poly.points.size() - 2], b = g_poly.points.back();
        line(a.first, a.second, b.first, b.second);
    }
    if (!g_poly.points.empty()) g_poly.points.pop_back();
    if (g_poly.points.size() < 2) {
        g_hooks.middle = poly_abort;
        g_hooks.right = poly_abort;
        show_prompt(PROMPT_POINT_ABORT);
    }
    rubber();
}

void poly_add(int x, int y) {
    xor_mode();
    rubber();
    int sx, sy;
    snapped(x, y, ed_vars.snapgridsize, &sx, &sy);
    set_current_point(sx, sy);
    if (!g_poly.points.empty()) line(g_poly.points.back().first, g_poly.points.back().second, sx, sy);
    g_poly.points.emplace_back(sx, sy);
    // The buttons change on reaching two points, the first time there is a line to take back or
    // finish. A third point finds them set, and after a backup to one point the next click passes
    // here again.
    if (g_poly.points.size() == 2) {
        g_hooks.middle = poly_backup;
        g_hooks.right = poly_done;
        show_prompt(PROMPT_POINT_DONE);
    } else {
        // Showing the same prompt again refreshes the coordinates in pane 1.
        show_prompt(g_prompt.c_str());
    }
    // The rubber line restarts at the cursor, which may have moved since the click; without a
    // canvas the click's own position serves.
    int cx = x, cy = y;
    if (Canvas* c = canvas()) io_get_cursor_pos(c, &cx, &cy);
    snapped(cx, cy, ed_vars.snapgridsize, &g_poly.rx, &g_poly.ry);
    rubber();
}

// Motion snaps to a grid of 1 while poly_add uses the snap grid size, so the rubber end can differ
// from the point a click would fix.
void poly_motion(int x, int y) {
    xor_mode();
    rubber();
    snapped(x, y, 1, &g_poly.rx, &g_poly.ry);
    rubber();
}

// Draws each line once, so it must run when the repaint has wiped them; over lines still on screen
// it would erase them.
void poly_repaint() {
    xor_mode();
    segments();
    rubber();
}

// Ends the input either way. An abort also reaches the command's finish function, with count 0 and
// a null list.
void poly_finish(bool done) {
    xor_mode();
    segments();
    rubber();
    PointNode* list = nullptr;
    int count = 0;
    if (done) {
        for (auto& p : g_poly.points) point_append(p.first, p.second, &list);
        count = int(g_poly.points.size());
    }
    g_poly.points.clear();
    if (Canvas* c = canvas()) io_set_draw_mode(c, COL_BACKGROUND, 0);
    // The finish function is taken out and the hooks are emptied before it is called, so it can
    // start another polyline or install hooks of its own without losing them here.
    const PolylineDone finish = g_poly.finish;
    g_poly.finish = nullptr;
    g_hooks.left = g_hooks.middle = g_hooks.right = g_hooks.motion = nullptr;
    g_hooks.character = g_hooks.abort = nullptr;
    g_hooks.repaint = nullptr;
    show_prompt(PROMPT_IDLE);
    if (finish)
        finish(count, list);
    else
        free_point_list(list);
}

}  // namespace

InteractionHooks& ev_hooks() { return g_hooks; }

void ev_clear_hooks(bool keep_repaint) {
    const RepaintHook repaint = g_hooks.repaint;
    g_hooks = InteractionHooks{};
    if (keep_repaint) g_hooks.repaint = repaint;
}

void ev_set_release_to_hook(bool on) { g_release_to_hook = on; }
bool ev_release_to_hook() { return g_release_to_hook; }

const std::string& current_prompt() { return g_prompt; }

void prompt_select() {
    show_prompt(PROMPT_IDLE);
    ev_clear_hooks(true);
    g_text.shown = false;
    menu_lock(0);
}

// The abort hook runs while the other slots are still set, so a polyline can erase its lines
// before prompt_select clears the table.
void abort_interaction() {
    if (g_hooks.abort) g_hooks.abort("");
    prompt_select();
}

// Flag 1 adds a lock and any other value takes one off. The calls 1, 1, 0, 0 grey the menu at the
// first and enable it at the fourth; a further 0 does nothing.
void menu_lock(int flag) {
    if (flag == 1) {
        if (g_lock_count++ == 0) show_lock(true);
    } else if (g_lock_count > 0) {
        if (--g_lock_count == 0) show_lock(false);
    }
}

bool menu_locked() { return g_lock_count > 0; }

void set_current_point(int x, int y) {
    g_point_x = x;
    g_point_y = y;
}

void show_prompt(const char* text) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "(%d, %d)", g_point_x, g_point_y);
    status_out(1, buf);
    g_prompt = text ? text : "";
    status_out(2, g_prompt.c_str());
}

void ask_text(const char* prompt, const char* def, const char* abort_message, std::function<void(const char*)> done,
              std::function<void(const char*)> abort) {
    g_text.done = std::move(done);
    g_text.abort = std::move(abort);
    g_text.def = def ? def : "";
    g_text.abort_message = abort_message ? abort_message : "";
    const bool has_default = def != nullptr;
    menu_lock(1);
    // The default stands in for the one "%s" of the prompt; the rest is shown as it is.
    std::string shown = prompt ? prompt : "";
    // With the default "amp", the prompt "Name <%s>:" is shown as "Name <amp>:". Without a default
    // the "%s" is simply removed.
    if (const std::size_t at = shown.find("%s"); at != std::string::npos) shown.replace(at, 2, g_text.def);
    if (shown.size() > 1023) shown.resize(1023);
    char answer[IO_TEXT_SIZE] = "";
    g_text.shown = true;
    io_get_text(frame_context(), ED_TITLE, shown.c_str(), answer);
    bool accepted = false;
    std::string text = answer;
    // A first character of 27 (escape) cancels. Other text is taken as typed if it has a non-blank
    // character; a blank answer takes the default, even an empty one, and counts as an abort when
    // def was null.
    if (text.empty() || text[0] != 27) {
        if (text.find_first_not_of(" \t") != std::string::npos)
            accepted = true;
        else if (has_default) {
            text = g_text.def;
            accepted = true;
        }
    }
    menu_lock(0);
    // The request is moved out before a callback runs, so the callback may call ask_text again
    // without overwriting the functions being used.
    TextRequest r = std::move(g_text);
    g_text = TextRequest{};
    g_text.shown = true;
    if (accepted) {
        if (r.done) r.done(text.c_str());
    } else {
        if (!r.abort_message.empty()) message_out(r.abort_message.c_str());
        if (r.abort) r.abort(nullptr);
    }
    g_hooks.character = echo_char;
}

bool text_request_shown() { return g_text.shown; }

void polyline_begin(int x, int y, int first_point, int snap_mode, PolylineDone finish) {
    g_poly = Polyline{};
    g_poly.snap = snap_mode;
    g_poly.finish = finish;
    show_prompt(PROMPT_POINT_ABORT);
    xor_mode();
    g_hooks.middle = g_hooks.right = poly_abort;
    g_hooks.abort = poly_abort_text;
    g_hooks.left = poly_add;
    g_hooks.motion = poly_motion;
    g_hooks.character = space_key_hook;
    g_hooks.repaint = poly_repaint;
    if (first_point) poly_add(x, y);
}

// Makes the space bar act as the middle button at the cursor position; other keys are ignored.
void space_key_hook(const char* text) {
    if (!text || text[0] != ' ' || !g_hooks.middle) return;
    int x = 0, y = 0;
    if (Canvas* c = canvas()) io_get_cursor_pos(c, &x, &y);
    g_hooks.middle(x, y);
}

// Returns the value of the first record with this exact name. A null record on return tells a
// missing property from one whose value is null.
const char* property_find(const char* name, PropertyRecord* list, PropertyRecord** record) {
    for (PropertyRecord* p = list; p; p = p->next) {
        if (p->name && name && std::strcmp(p->name, name) == 0) {
            if (record) *record = p;
            return p->value;
        }
    }
    if (record) *record = nullptr;
    return nullptr;
}

void last_event_point(int* x, int* y) {
    *x = g_event_x;
    *y = g_event_y;
}

int last_event_type() { return g_event_type; }

void note_canvas_event(Canvas* c, const CanvasEvent* e, int* x, int* y) {
    *x = *y = 0;
    // The range test depends on the order of the event constants. Other events yield 0, 0 and
    // leave the stored point alone, though their type is still noted.
    if (e->type >= EV_LEFT_DOUBLE && e->type <= EV_RIGHT_UP && c) {
        io_view_to_app(c, e->x, e->y, x, y);
        g_event_x = *x;
        g_event_y = *y;
    }
    g_event_type = e->type;
}

void input_reset() {
    g_hooks = InteractionHooks{};
    g_release_to_hook = true;
    g_prompt = PROMPT_IDLE;
    g_lock_count = 0;
    g_text = TextRequest{};
    g_poly = Polyline{};
    g_point_x = g_point_y = 0;
    g_event_x = g_event_y = g_event_type = 0;
}
