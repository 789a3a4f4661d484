#include "edevent.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "cmedit.h"
#include "cmview.h"
#include "cmprop.h"
#include "cmxform.h"
#include "dbutil.h"
#include "display.h"
#include "edhooks.h"
#include "edmem.h"
#include "edstart.h"
#include "edstring.h"
#include "ipc.h"
#include "menufile.h"
#include "nets.h"
#include "plat/msgbox.h"
#include "typedkeys.h"
#include "undodb.h"
#include "variables.h"
#include "wrsch.h"

const char* const PROMPT_IDLE = " SELECT   |    REPEAT    |    MENU";
const char* const PROMPT_POINT_ABORT = "  POINT   |     ABORT    |   ABORT";
const char* const PROMPT_POINT_DONE = "  POINT   |    BACKUP    |    DONE";
const char* const PROMPT_POINT_POINT = "  POINT   |     POINT    |   ABORT";

namespace {

InteractionHooks g_hooks{};
bool g_release_to_hook = true;
std::string g_prompt = PROMPT_IDLE;
int g_lock_count = 0;
int g_point_x = 0, g_point_y = 0;
int g_event_x = 0, g_event_y = 0;
int g_event_type = 0;

struct Press {
    int x = 0, y = 0;
    bool down = false, deselect = false, already = false;
} g_press;

struct TextRequest {
    std::function<void(const char*)> done, abort;
    std::string def, abort_message;
    bool shown = false;
} g_text;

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
    if (g_poly.points.size() == 2) {
        g_hooks.middle = poly_backup;
        g_hooks.right = poly_done;
        show_prompt(PROMPT_POINT_DONE);
    } else {
        show_prompt(g_prompt.c_str());
    }
    int cx = x, cy = y;
    if (Canvas* c = canvas()) io_get_cursor_pos(c, &cx, &cy);
    snapped(cx, cy, ed_vars.snapgridsize, &g_poly.rx, &g_poly.ry);
    rubber();
}

void poly_motion(int x, int y) {
    xor_mode();
    rubber();
    snapped(x, y, 1, &g_poly.rx, &g_poly.ry);
    rubber();
}

void poly_repaint() {
    xor_mode();
    segments();
    rubber();
}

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

// ---- selection under the left button ----

bool hit_selected(int x, int y) {
    PickResult hit = db_find_nearest(x, y, ed_design.objects);
    return hit.obj && hit.obj->sel_owner == &ed_design.selection;
}

void deselect_at(int x, int y) {
    PickResult hit = db_find_nearest(x, y, ed_design.objects);
    if (!hit.obj || hit.obj->sel_owner != &ed_design.selection) return;
    select_remove(hit.obj, &ed_design.selection);
    if (Canvas* c = canvas()) display_object(c, hit.obj, -1);
}

// A command waits for the user's points, keys or its continuation: what the user does next
// belongs to it.
bool in_command() {
    return g_hooks.left || g_hooks.middle || g_hooks.right || g_hooks.motion || g_hooks.character ||
           current_continuation();
}

// Runs a command of the table only when the table has it.
void run_if_known(const char* line) {
    char word[64];
    if (!nth_word(line, 0, word, sizeof word)) return;
    int status = 0;
    if (lookup_command(word, command_table(), &status)) run_commands(line);
}

void user_menu_opening(plat::HMENU handle, bool release_when_none) {
    UserMenu* m = menu_find(nullptr, handle);
    if (!m) {
        if (release_when_none) menu_release_built();
        return;
    }
    if (std::strstr("udm", m->name.c_str()) || std::strstr("matlab", m->name.c_str())) menu_forget(m);
    if (!(m->flags & MENU_LOADED)) menu_load(m);
    if (m->handle) io_menu_empty(m->handle);
    m->flags &= ~MENU_BUILT;
    menu_display(m, 0, 0);
}

// A popup about to open (its user menu read and built) or a pick of a user menu item.
void menu_event(const CanvasEvent* e, bool release_when_none) {
    if (e->type == EV_COMMAND) {
        if (const char* cmd = menu_item_command(e->code)) {
            const std::string line = cmd;
            run_commands(line.c_str());
        }
        return;
    }
    auto* rec = static_cast<MenuRecord*>(e->data);
    user_menu_opening(rec ? rec->opening : nullptr, release_when_none);
}

// After the Properties dialog of a double click: the names that follow a property.
void name_from_current_property(DesignObject* o) {
    std::string name, value;
    if (o->type != OBJ_INSTANCE || !o->cell || !property_last_current(&name, &value)) return;
    const char* sym = o->cell->name ? o->cell->name : "";
    bool notify = false;
    if (name == "label" && (std::strncmp(sym, "yqunhie", 7) == 0 || std::strcmp(sym, "mrunhier") == 0)) {
        if (value.empty() || name_in_use(value.c_str(), o, nullptr)) {
            char msg[600];
            std::snprintf(msg, sizeof msg, "The port with the name \"%s\" already exists in the circuit.",
                          value.c_str());
            ed_message_box(msg, plat::MB_OK | plat::MB_ICONEXCLAMATION);
            return;
        }
        if (value.find_first_of(" \t") != std::string::npos)
            ed_message_box("The port names can not have spaces.", plat::MB_OK | plat::MB_ICONEXCLAMATION);
    } else if (string_cmpi(name.c_str(), "Name") == 0 &&
               (std::strcmp(sym, "yqsconn") == 0 || std::strcmp(sym, "mrsconn") == 0)) {
    } else if (string_cmpi(name.c_str(), "Inst_name") == 0 && !value.empty()) {
        notify = true;
    } else {
        return;
    }
    char* n = instance_name_from_value(value.c_str());
    if (!n) return;
    if (*n) set_instance_label(o, n);
    nu_free(n);
    if (notify) io_project_notify_name("relable");
}

int left_down(const CanvasEvent* e, int x, int y) {
    if (g_hooks.left) {
        g_hooks.left(x, y);
        return 0;
    }
    if (menu_locked()) return 0;
    g_press = Press{x, y, true, false, hit_selected(x, y)};
    const int mods = e->code & (MOD_CONTROL | MOD_SHIFT);
    if (mods == (MOD_CONTROL | MOD_SHIFT)) {
        run_commands(":wire");
        if (g_hooks.left) g_hooks.left(x, y);
    } else if (mods == MOD_CONTROL) {
        if (!ed_design.selection) select_current_or_area(1, 1);
    } else if (mods == MOD_SHIFT) {
        select_current_or_area(0, 1);
    } else {
        select_current_or_area(1, 1);
    }
    show_prompt(g_prompt.c_str());
    return 0;
}

int left_double(int x, int y) {
    cm_unselect("");
    if (g_hooks.left) {
        g_hooks.left(x, y);
        return 0;
    }
    if (menu_locked()) return 0;
    if (!ed_design.selection) select_current_or_area(0, 0);
    DesignObject* o = ed_design.selection;
    if (!o) return 0;
    if (o->type == OBJ_WIRE || o->type == OBJ_INSTANCE) {
        if (ipc_is_busy()) {
            run_if_known(":set propertymode view");
            run_if_known(":property");
            run_if_known(":set propertymode");
        } else {
            run_if_known(":property");
            name_from_current_property(o);
        }
    } else if (o->type == OBJ_NOTE || o->type == OBJ_TEXT) {
        run_if_known(":txtdlg");
    }
    return 0;
}

int motion(const CanvasEvent* e, int x, int y) {
    if (ed_vars.cursreport == VAR_YES) echo_position(x, y, 1);
    if (g_hooks.motion) {
        g_hooks.motion(x, y);
        return 0;
    }
    if (menu_locked()) return 0;
    const bool held = (e->code & MOD_LEFT) != 0;
    if (ed_design.selection && g_press.down && held && !ipc_is_busy() && (x != g_press.x || y != g_press.y)) {
        g_press.already = false;
        g_press.down = false;
        // The handlers without argument text: the set follows the cursor from the press.
        set_drag_press(true, g_press.x, g_press.y);
        if (e->code & MOD_CONTROL) {
            ed_vars.cpyinst = 1;
            cm_copy(nullptr);
        } else {
            cm_move(nullptr);
        }
        set_drag_press(false, 0, 0);
    }
    return 0;
}

}  // namespace

InteractionHooks& ev_hooks() { return g_hooks; }

void ev_clear_hooks(bool keep_repaint) {
    const RepaintHook repaint = g_hooks.repaint;
    g_hooks = InteractionHooks{};
    if (keep_repaint) g_hooks.repaint = repaint;
}

void ev_set_release_to_hook(bool on) { g_release_to_hook = on; }

const std::string& current_prompt() { return g_prompt; }

void prompt_select() {
    show_prompt(PROMPT_IDLE);
    ev_clear_hooks(true);
    g_text.shown = false;
    menu_lock(0);
}

void abort_interaction() {
    if (g_hooks.abort) g_hooks.abort("");
    prompt_select();
}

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
    if (const std::size_t at = shown.find("%s"); at != std::string::npos) shown.replace(at, 2, g_text.def);
    if (shown.size() > 1023) shown.resize(1023);
    char answer[IO_TEXT_SIZE] = "";
    g_text.shown = true;
    io_get_text(frame_context(), ED_TITLE, shown.c_str(), answer);
    bool accepted = false;
    std::string text = answer;
    if (text.empty() || text[0] != 27) {
        if (text.find_first_not_of(" \t") != std::string::npos)
            accepted = true;
        else if (has_default) {
            text = g_text.def;
            accepted = true;
        }
    }
    menu_lock(0);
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

void space_key_hook(const char* text) {
    if (!text || text[0] != ' ' || !g_hooks.middle) return;
    int x = 0, y = 0;
    if (Canvas* c = canvas()) io_get_cursor_pos(c, &x, &y);
    g_hooks.middle(x, y);
}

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
    if (e->type >= EV_LEFT_DOUBLE && e->type <= EV_RIGHT_UP && c) {
        io_view_to_app(c, e->x, e->y, x, y);
        g_event_x = *x;
        g_event_y = *y;
    }
    g_event_type = e->type;
}

int canvas_event_handler(Canvas* c, CanvasEvent* e) {
    if (e->type == EV_CHAR || e->type == EV_KEY_DOWN || e->type == EV_HELP) return frame_event_handler(c, e);
    if (!in_command()) bell_command_begins();
    int x = 0, y = 0;
    note_canvas_event(c, e, &x, &y);
    int r = 0;
    switch (e->type) {
    case EV_MENU_POPUP:
    case EV_COMMAND: menu_event(e, false); break;
    case EV_LEFT_DOWN: r = left_down(e, x, y); break;
    case EV_LEFT_UP:
        if (g_hooks.left && g_release_to_hook) {
            g_hooks.left(x, y);
        } else if (g_press.already && g_press.down && !menu_locked()) {
            deselect_at(x, y);
        }
        g_press.down = g_press.deselect = g_press.already = false;
        show_prompt(g_prompt.c_str());
        break;
    case EV_LEFT_DOUBLE: r = left_double(x, y); break;
    case EV_MIDDLE_DOWN:
        if (g_hooks.middle)
            g_hooks.middle(x, y);
        else if (!menu_locked())
            repeat_last_command();
        break;
    case EV_MOTION: r = motion(e, x, y); break;
    case EV_RIGHT_DOWN:
        if (g_hooks.right) {
            if ((e->code & (MOD_CONTROL | MOD_SHIFT)) == (MOD_CONTROL | MOD_SHIFT) && g_hooks.left) g_hooks.left(x, y);
            g_hooks.right(x, y);
        } else if (!menu_locked()) {
            cm_popup("rdurodid");
        }
        break;
    case EV_TIMER: autobackup_tick(); break;
    default: return 1;
    }
    if (!menu_locked()) run_continuations();
    display_ask_deferred();
    return r;
}

int frame_event_handler(Canvas* c, CanvasEvent* e) {
    if (!in_command()) bell_command_begins();
    int consumed = 1;  // 1 consumed, 0 not (the handler's answer is the other way round)
    switch (e->type) {
    case EV_MENU_POPUP:
    case EV_COMMAND: menu_event(e, true); break;
    case EV_RESIZE: {
        Canvas* d = canvas();
        if (!d) break;
        io_select_fixed_font(d, static_cast<Canvas*>(nullptr));
        io_move_window(d, 0, 0, e->x, e->y);
        int l = d->left, b = d->bottom, r = d->right, t = d->top;
        zoom_window(d, &l, &b, &r, &t);
        io_set_extents(d, l, b, r, t);
        break;
    }
    case EV_CLOSE:
        if (e->code == EV_CLOSE_REQUEST)
            run_commands(":quit");
        else
            consumed = 0;
        break;
    case EV_PRIVATE: {
        const char* text = static_cast<const char*>(e->data);
        const bool yes = text && std::strcmp(text, "TRUE") == 0;
        switch (e->code) {
        case PRIV_LOAD_FILE: ipc_back_annotate(text); break;
        case PRIV_BUSY: ipc_set_busy(yes ? 1 : 0); break;
        case PRIV_SYNC: ipc_set_sync(yes ? 1 : 0); break;
        case PRIV_DEVICE: set_device_info(text); break;
        case PRIV_REGISTERED: ipc_service_registered(text); break;
        default: break;
        }
        break;
    }
    case EV_HELP: {
        auto* rec = static_cast<MenuRecord*>(e->data);
        UserMenu* m = rec ? menu_find(nullptr, rec->highlighted) : nullptr;
        const std::string topic = m ? "1 " + m->name : "";
        cm_help(topic.c_str());
        break;
    }
    case EV_CHAR:
    case EV_KEY_DOWN:
    case EV_SYS_CHAR: {
        const int code = e->code;
        char text[2] = {char(code & 0xFF), 0};
        const bool is_char = e->type == EV_CHAR;
        if (is_char && (text[0] == 'R' || text[0] == 'r')) {
            if (g_hooks.rotate) {
                g_hooks.rotate(text);
            } else if (!menu_locked()) {
                consumed = 0;
                break;
            } else {
                break;
            }
        }
        if (e->type == EV_KEY_DOWN && (code & 0x100) && code > 0) {
            if (!pan_key(code, 0) && !menu_locked()) consumed = 0;
            break;
        }
        if ((e->type == EV_KEY_DOWN && (code & 0x200) && code > 0) || e->type == EV_SYS_CHAR) {
            if (!menu_locked() && !text_request_shown()) consumed = 0;
            break;
        }
        if (text[0] == 27 && (is_char || e->type == EV_KEY_DOWN) && g_hooks.abort) {
            g_hooks.abort(text);
            break;
        }
        if (!is_char) {
            consumed = 0;
            break;
        }
        if (g_hooks.character)
            g_hooks.character(text);
        else if (text[0] >= '0' && text[0] <= '9')
            pan_key(text[0], 1);
        else if (!menu_locked())
            command_key(text);
        break;
    }
    default: consumed = 0; break;
    }
    if (consumed && !menu_locked()) run_continuations();
    (void)c;
    return consumed ? 0 : 1;
}

void events_reset() {
    g_hooks = InteractionHooks{};
    g_release_to_hook = true;
    g_prompt = PROMPT_IDLE;
    g_lock_count = 0;
    g_press = Press{};
    g_text = TextRequest{};
    g_poly = Polyline{};
    g_point_x = g_point_y = 0;
    g_event_x = g_event_y = g_event_type = 0;
}
