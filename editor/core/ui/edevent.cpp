/*
 * Turns mouse, key, menu and window events into selection changes, commands and calls to the hooks
 * of a running command. Mouse events enter through canvas_event_handler, which hands keys on to
 * frame_event_handler. A hook in ev_hooks() gets its event first; without one, the default action
 * generally runs only while the menu is not locked. g_press links the left button's press, motion
 * and release, so that a drag can be told from a click. Waiting continuations run after the event,
 * and a return value of 0 means it was handled.
 */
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

namespace {

// The last left press. "down" lasts until the release or the start of a drag, and "already" tells
// whether the object under the pointer was selected before the press.
struct Press {
    int x = 0, y = 0;
    bool down = false, deselect = false, already = false;
} g_press;

Canvas* canvas() { return canvas_context(); }

// ---- selection under the left button ----

bool hit_selected(int x, int y) {
    PickResult hit = db_find_nearest(x, y, ed_design.objects);
    // Being selected means that sel_owner points to the design's own selection list; an object in
    // some other set does not count.
    return hit.obj && hit.obj->sel_owner == &ed_design.selection;
}

void deselect_at(int x, int y) {
    PickResult hit = db_find_nearest(x, y, ed_design.objects);
    if (!hit.obj || hit.obj->sel_owner != &ed_design.selection) return;
    select_remove(hit.obj, &ed_design.selection);
    // The object is redrawn after it has left the set, and this is skipped when there is no
    // canvas.
    if (Canvas* c = canvas()) display_object(c, hit.obj, -1);
}

// A command waits for the user's points, keys or its continuation: what the user does next
// belongs to it.
bool in_command() {
    return ev_hooks().left || ev_hooks().middle || ev_hooks().right || ev_hooks().motion || ev_hooks().character ||
           current_continuation();
}

// Runs a command of the table only when the table has it.
void run_if_known(const char* line) {
    char word[64];
    // An empty line has no first word and is ignored. Just that word is looked up, but the whole
    // line is run, so arguments are kept.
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
    // Both the old items and the built mark are cleared before menu_display, so the menu is filled
    // again and does not keep its earlier items.
    m->flags &= ~MENU_BUILT;
    menu_display(m, 0, 0);
}

// A popup about to open (its user menu read and built) or a pick of a user menu item.
void menu_event(const CanvasEvent* e, bool release_when_none) {
    if (e->type == EV_COMMAND) {
        if (const char* cmd = menu_item_command(e->code)) {
            // The text is copied first, since the command may change the very menus it came from.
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
    // Does nothing unless the object is an instance with a cell and the dialog left a current
    // property behind.
    if (o->type != OBJ_INSTANCE || !o->cell || !property_last_current(&name, &value)) return;
    const char* sym = o->cell->name ? o->cell->name : "";
    bool notify = false;
    // The first symbol is matched by its first 7 characters, so variants with a longer name count
    // too; the second must match in full.
    if (name == "label" && (std::strncmp(sym, "yqunhie", 7) == 0 || std::strcmp(sym, "mrunhier") == 0)) {
        // An empty name is treated like one already in use: the user is told and the label stays
        // as it was. The object itself is passed along with the name to be looked up.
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
        // A changed instance name is also reported to the project, after the label has been set.
        notify = true;
    } else {
        return;
    }
    char* n = instance_name_from_value(value.c_str());
    if (!n) return;
    // An empty result leaves the present label alone. The string is owned here and is freed in
    // either case.
    if (*n) set_instance_label(o, n);
    nu_free(n);
    if (notify) io_project_notify_name("relable");
}

int left_down(const CanvasEvent* e, int x, int y) {
    if (ev_hooks().left) {
        // A running command takes the point, and g_press is left untouched, so this press cannot
        // begin a drag.
        ev_hooks().left(x, y);
        return 0;
    }
    if (menu_locked()) return 0;
    // hit_selected has to be asked before the selection calls below. Afterwards the object would
    // look selected in any case, and the release would deselect what this click had just picked.
    g_press = Press{x, y, true, false, hit_selected(x, y)};
    const int mods = e->code & (MOD_CONTROL | MOD_SHIFT);
    if (mods == (MOD_CONTROL | MOD_SHIFT)) {
        run_commands(":wire");
        // If ":wire" has installed its hook, the same click already serves as its first point, and
        // the user need not click again.
        if (ev_hooks().left) ev_hooks().left(x, y);
    } else if (mods == MOD_CONTROL) {
        // An existing selection is kept when Control is held, so that the following drag can copy
        // the whole set.
        if (!ed_design.selection) select_current_or_area(1, 1);
    } else if (mods == MOD_SHIFT) {
        select_current_or_area(0, 1);
    } else {
        select_current_or_area(1, 1);
    }
    show_prompt(current_prompt().c_str());
    return 0;
}

int left_double(int x, int y) {
    // The selection is cleared before the hook is tried, so this happens even when a running
    // command takes the double click.
    cm_unselect("");
    if (ev_hooks().left) {
        ev_hooks().left(x, y);
        return 0;
    }
    if (menu_locked()) return 0;
    if (!ed_design.selection) select_current_or_area(0, 0);
    DesignObject* o = ed_design.selection;
    if (!o) return 0;
    if (o->type == OBJ_WIRE || o->type == OBJ_INSTANCE) {
        if (ipc_is_busy()) {
            // While IPC is busy the properties are opened with propertymode set to "view", the
            // setting is emptied again afterwards, and the naming step is left out.
            run_if_known(":set propertymode view");
            run_if_known(":property");
            run_if_known(":set propertymode");
        } else {
            run_if_known(":property");
            // The commands of the dialog have finished by now, so the property it last had as
            // current can be turned into a label.
            name_from_current_property(o);
        }
    } else if (o->type == OBJ_NOTE || o->type == OBJ_TEXT) {
        run_if_known(":txtdlg");
    }
    return 0;
}

int motion(const CanvasEvent* e, int x, int y) {
    if (ed_vars.cursreport == VAR_YES) echo_position(x, y, 1);
    if (ev_hooks().motion) {
        ev_hooks().motion(x, y);
        return 0;
    }
    if (menu_locked()) return 0;
    const bool held = (e->code & MOD_LEFT) != 0;
    // A drag needs a selection, a press that is still open, the button held and a pointer that has
    // left the press point. A press at (10,10) followed by a motion event at (10,10) stays a
    // click.
    if (ed_design.selection && g_press.down && held && !ipc_is_busy() && (x != g_press.x || y != g_press.y)) {
        // Clearing both flags keeps later motion from starting the drag again and the release from
        // deselecting the object.
        g_press.already = false;
        g_press.down = false;
        // The handlers without argument text: the set follows the cursor from the press.
        set_drag_press(true, g_press.x, g_press.y);
        // Control is looked at when the pointer first moves, not when the button went down, so it
        // decides between copy and move at that moment.
        if (e->code & MOD_CONTROL) {
            ed_vars.cpyinst = 1;
            cm_copy(nullptr);
        } else {
            cm_move(nullptr);
        }
        // The press point is withdrawn at once, so a later move or copy does not start from it.
        set_drag_press(false, 0, 0);
    }
    return 0;
}

}  // namespace

int canvas_event_handler(Canvas* c, CanvasEvent* e) {
    if (e->type == EV_CHAR || e->type == EV_KEY_DOWN || e->type == EV_HELP) return frame_event_handler(c, e);
    // Asked before the event is dispatched, since the event itself may start or end a command.
    if (!in_command()) bell_command_begins();
    int x = 0, y = 0;
    // Fills x and y, which the mouse cases below use, so it must come before the switch.
    note_canvas_event(c, e, &x, &y);
    int r = 0;
    switch (e->type) {
    case EV_MENU_POPUP:
    case EV_COMMAND: menu_event(e, false); break;
    case EV_LEFT_DOWN: r = left_down(e, x, y); break;
    case EV_LEFT_UP:
        if (ev_hooks().left && ev_release_to_hook()) {
            ev_hooks().left(x, y);
        } else if (g_press.already && g_press.down && !menu_locked()) {
            // A click on an object that was selected before and was not dragged takes it out of
            // the selection.
            deselect_at(x, y);
        }
        // Cleared whichever branch ran, so a release leaves no half-open press behind.
        g_press.down = g_press.deselect = g_press.already = false;
        show_prompt(current_prompt().c_str());
        break;
    case EV_LEFT_DOUBLE: r = left_double(x, y); break;
    case EV_MIDDLE_DOWN:
        if (ev_hooks().middle)
            ev_hooks().middle(x, y);
        else if (!menu_locked())
            repeat_last_command();
        break;
    case EV_MOTION: r = motion(e, x, y); break;
    case EV_RIGHT_DOWN:
        if (ev_hooks().right) {
            // With Control and Shift held, the point is entered through the left hook before the
            // right hook gets it. The left hook is checked again because it may be absent.
            if ((e->code & (MOD_CONTROL | MOD_SHIFT)) == (MOD_CONTROL | MOD_SHIFT) && ev_hooks().left)
                ev_hooks().left(x, y);
            ev_hooks().right(x, y);
        } else if (!menu_locked()) {
            cm_popup("rdurodid");
        }
        break;
    case EV_TIMER: autobackup_tick(); break;
    // Unknown events leave here, so they run no continuation.
    default: return 1;
    }
    // Comes after the dispatch, when the event may have given a waiting command what it needed or
    // released the menu.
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
        // zoom_window receives the old extents by address and may adjust them to the new window
        // size, so they are set on the canvas only after it.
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
        // The comparison is exact: null text and any other spelling count as false.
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
        // Without a highlighted user menu the topic is empty, and cm_help is still called.
        const std::string topic = m ? "1 " + m->name : "";
        cm_help(topic.c_str());
        break;
    }
    case EV_CHAR:
    case EV_KEY_DOWN:
    case EV_SYS_CHAR: {
        const int code = e->code;
        // Just the low byte becomes the text. The flag bits tested below, 0x100 and 0x200, are
        // read from the full code.
        char text[2] = {char(code & 0xFF), 0};
        const bool is_char = e->type == EV_CHAR;
        // R goes to the rotate hook when a command has one. Otherwise it is passed back unhandled
        // when the menu is free and swallowed when it is locked, so it never reaches the character
        // hook or command_key.
        if (is_char && (text[0] == 'R' || text[0] == 'r')) {
            if (ev_hooks().rotate) {
                ev_hooks().rotate(text);
            } else if (!menu_locked()) {
                consumed = 0;
                break;
            } else {
                break;
            }
        }
        if (e->type == EV_KEY_DOWN && (code & 0x100) && code > 0) {
            // A key that pan_key refuses is passed back, except while the menu is locked, when it
            // is swallowed.
            if (!pan_key(code, 0) && !menu_locked()) consumed = 0;
            break;
        }
        if ((e->type == EV_KEY_DOWN && (code & 0x200) && code > 0) || e->type == EV_SYS_CHAR) {
            // These keys are passed back unless a command holds the menu or a text question is
            // showing.
            if (!menu_locked() && !text_request_shown()) consumed = 0;
            break;
        }
        // Escape goes to the abort hook before the character hook can see it. Without an abort
        // hook it is treated like any other key.
        if (text[0] == 27 && (is_char || e->type == EV_KEY_DOWN) && ev_hooks().abort) {
            ev_hooks().abort(text);
            break;
        }
        if (!is_char) {
            consumed = 0;
            break;
        }
        // The order matters: a command that reads characters also gets the digits, which would
        // otherwise pan, and other characters become command keys only while the menu is free.
        if (ev_hooks().character)
            ev_hooks().character(text);
        else if (text[0] >= '0' && text[0] <= '9')
            pan_key(text[0], 1);
        else if (!menu_locked())
            command_key(text);
        break;
    }
    default: consumed = 0; break;
    }
    // An event passed back to the caller runs no continuation.
    if (consumed && !menu_locked()) run_continuations();
    (void)c;
    return consumed ? 0 : 1;
}

// Forgets the open press along with the input state, so a release that arrives later cannot
// deselect anything.
void events_reset() {
    input_reset();
    g_press = Press{};
}
