/*
 * Places symbols and whole schematics into the design, interactively or at a point already
 * digitised. A symbol is loaded, copied into an instance held outside the design, dragged,
 * snapped, named, and only then linked in with its undo record; the steps are callbacks, so the
 * state between them lives in static records. Reading a schematic follows a similar path with a
 * private list of objects, which is copied into the design at the drop and then freed. ":getex"
 * wraps a placement, holding back the property dialog until its own property has been set.
 */
#include "cmplace.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "cmedit.h"
#include "cmprop.h"
#include "cmquote.h"
#include "cmview.h"
#include "cmxform.h"
#include "dbutil.h"
#include "display.h"
#include "dragimg.h"
#include "edinput.h"
#include "edhooks.h"
#include "edio.h"
#include "edmem.h"
#include "edpath.h"
#include "edprogram.h"
#include "edstring.h"
#include "nets.h"
#include "plat/msgbox.h"
#include "rdschsym.h"
#include "undodb.h"
#include "variables.h"

namespace {

const char* const kPosition = "\n\aPlease position ... ";

enum { NAME_NONE = 0, NAME_FROM_ID = 1, NAME_PLACE_ONLY = 2 };

// State of the one placement in progress. The instance belongs to this record until finish_placing
// links it into the design; until then, giving up must free it.
struct Placement {
    bool active = false;
    std::string symbol, requested;
    DesignObject* inst = nullptr;    // not yet in the design list
    DesignObject* holder = nullptr;  // the list head it sits on
    bool drawn = false;
    int naming = NAME_NONE;
    int label_x = 0, label_y = 0;
    bool modelled = false;
} g_place;

struct ReadState {
    DesignObject* list = nullptr;
    bool active = false;
} g_read;

// Outlives cm_getex, which returns while the symbol is still being dragged. The user's
// readproperties setting is kept here so that it can be put back whether the placement succeeds or
// not.
struct GetEx {
    bool pending = false;
    std::string name, value;
    int saved_readproperties = 0;
} g_getex;

Canvas* canvas() { return canvas_context(); }

const PropertyRecord* symbol_property(const DesignObject* inst, const char* name) {
    if (!inst->cell || !inst->cell->proto) return nullptr;
    for (const PropertyRecord* p = inst->cell->proto->props; p; p = p->next)
        if (p->name && std::strcmp(p->name, name) == 0) return p;
    return nullptr;
}

// Moves an object not in the design, without undo.
void shift(DesignObject* o, int dx, int dy) { db_transform(o, 0, 0, dx, dy, 0, 0, 0); }

// Snaps the instance's reference point to the grid by moving the whole object. Its selection link
// is cut meanwhile so that the object is measured by itself, without others chained behind it.
void align_alone(DesignObject* o) {
    int x, y;
    DesignObject* keep = o->sel_next;
    o->sel_next = nullptr;
    if (instance_reference_point(o, &x, &y)) {
        const int g = ed_vars.snapgridsize > 0 ? ed_vars.snapgridsize : 1;
        // Rounds to the nearest grid step, halves away from zero. With a grid of 10, 14 becomes 19
        // / 10 * 10 = 10, and -16 becomes -21 / 10 * 10 = -20, as integer division cuts towards
        // zero. A grid of zero or less counts as 1.
        auto round = [g](int v) { return ((v + (v > 0 ? 1 : v < 0 ? -1 : 0) * (g / 2)) / g) * g; };
        shift(o, round(x) - x, round(y) - y);
    }
    o->sel_next = keep;
}

void paint_instance(Canvas* c, int colour) {
    if (!g_place.inst) return;
    // Without the symbol's properties: the picture of the part, its pins and label.
    const std::int32_t props = ed_vars.subcellprops;
    // The setting is global, so it is changed for this one drawing and restored straight after.
    ed_vars.subcellprops = VAR_NO;
    display_object(c, g_place.inst, colour);
    ed_vars.subcellprops = props;
}

// Gives up the placement and can be called when none is running. The picture is painted out while
// the object still exists, and undo lets go of the instance before it is freed. Pending ":getex"
// work is left to placement_ended, which the callers run where it is wanted.
void free_placement() {
    if (g_place.inst) {
        if (g_place.drawn)
            if (Canvas* c = canvas()) display_object(c, g_place.inst, COL_BACKGROUND);
        undo_forget(g_place.inst);
        db_free_object(g_place.inst);
    }
    g_place = Placement{};
}

void placement_ended();

void abandon(int, int) {
    free_placement();
    placement_ended();
}

// Compares with the first label text of each instance, which carries its name; the instance being
// named is passed over.
bool name_taken(const char* name, const DesignObject* self) {
    for (const DesignObject* o = ed_design.objects; o; o = o->next)
        if (o != self && o->type == OBJ_INSTANCE && o->labels && o->labels->text &&
            std::strcmp(o->labels->text, name) == 0)
            return true;
    return false;
}

void finish_placing(std::string name);

void name_answered(const char* answer) {
    // An answer can arrive after the placement has gone; there is then no instance to name.
    if (!g_place.active) return;
    if (answer && std::strchr(answer, '"')) {
        message_out("\nSymbol name must not contain double quotes.\n");
        ask_text("\aInstance name? ", nullptr, "\n\aCommand aborted", name_answered, [](const char*) {
            free_placement();
            placement_ended();
        });
        return;
    }
    // Just the first word counts. An empty answer is valid and goes on to finish_placing, which
    // makes a default name. A dot or a double quote asks the question again with the placement
    // still held.
    char* first = nth_word(answer ? answer : "", 0, nullptr, 0);
    std::string name = first ? first : "";
    nu_free(first);
    if (name.find('.') != std::string::npos) {
        message_out("\nSymbol name must not contain \".\" or double quotes.\n");
        ask_text("\aInstance name? ", nullptr, "\n\aCommand aborted", name_answered, [](const char*) {
            free_placement();
            placement_ended();
        });
        return;
    }
    finish_placing(name);
}

void ask_name() {
    ask_text("\aInstance name? ", nullptr, "\n\aCommand aborted", name_answered, [](const char*) {
        free_placement();
        placement_ended();
    });
}

std::string make_default_name() {
    char* n = default_name(g_place.inst);
    std::string s = n ? n : "";
    nu_free(n);
    return s;
}

void lay_out_label(const std::string& name) {
    DesignObject* o = g_place.inst;
    // Laying out again replaces the earlier label, so the old texts are freed first.
    free_text_list(o->labels);
    o->labels = nullptr;
    const PropertyRecord* id = symbol_property(o, "id");
    // With a usable "id" property the label takes its place, orientation and justification from
    // there. When the name itself came from "id" and no visibility bit is set, the size turns
    // negative: 100 becomes -100.
    if ((g_place.naming == NAME_FROM_ID || g_place.naming == NAME_PLACE_ONLY) && id) {
        int size = std::abs(id->size);
        if (g_place.naming == NAME_FROM_ID && (id->flags & PROP_VIS_MASK) == 0) size = -size;
        text_append(g_place.label_x, g_place.label_y, size, id->orientation, id->justification, name.c_str(),
                    &o->labels);
        return;
    }
    // Otherwise the label goes one blank's height plus 1 off the instance's first point: with y
    // 200 and a height of 12, at 187.
    const PointNode* c = o->points;
    text_append(c ? c->x : 0, (c ? c->y : 0) - (blank_height() + 1), ed_vars.textsize, 0, ed_vars.justification,
                name.c_str(), &o->labels);
}

// The label of a port or named connector follows its first property.
void label_from_first_property(DesignObject* o) {
    const PropertyRecord* first = o->props;
    if (!first || !first->name || !o->cell) return;
    const char* sym = o->cell->name ? o->cell->name : "";
    if (o->cell->dlist && std::strcmp(first->name, "label") == 0 &&
        (std::strncmp(sym, "yqunhie", 7) == 0 || std::strcmp(sym, "mrunhier") == 0)) {
        if (!first->value) return;
        // A port's name must be free in the circuit; if it is taken, the user is told and the
        // present label stays.
        if (name_in_use(first->value, o, nullptr)) {
            char msg[600];
            std::snprintf(msg, sizeof msg, "The port with the name \"%s\" already exists in the circuit.",
                          first->value);
            ed_message_box(msg, plat::MB_OK | plat::MB_ICONEXCLAMATION);
            return;
        }
    } else if (!((string_cmpi(first->name, "Name") == 0 &&
                  (std::strcmp(sym, "yqsconn") == 0 || std::strcmp(sym, "mrsconn") == 0)) ||
                 string_cmpi(first->name, "Inst_name") == 0)) {
        return;
    }
    // The returned name is owned here and freed after use; an empty one leaves the label as it
    // was.
    if (char* n = instance_name_from_value(first->value)) {
        if (*n) set_instance_label(o, n);
        nu_free(n);
    }
}

// Last step of each placement, reached directly or from the name question. It settles the name,
// hands the instance over to the design, connects and selects it, and then lets the property
// dialog and any waiting ":getex" work follow.
void finish_placing(std::string name) {
    DesignObject* o = g_place.inst;
    if (name.empty()) name = make_default_name();
    // A name borne by another instance gives way to a fresh default one, except GND and frames.
    const bool shared_ok = name == "GND" || string_cmpi(name.c_str(), "frame") == 0;
    if (!shared_ok) {
        // Default names are tried until one is free. The limit keeps the loop from running on for
        // ever if the names go on clashing, and an empty name ends it too.
        for (int tries = 0; !name.empty() && name_taken(name.c_str(), o) && tries < 100000; ++tries)
            name = make_default_name();
    } else if (name_taken(name.c_str(), o) && g_place.naming != NAME_FROM_ID) {
        // Returns with the placement still active; the answer comes back here through
        // name_answered. A shared name taken from "id" does not get this question.
        ask_text("\aAlready a symbol with that name, please enter a new one ", nullptr, "\n\aCommand aborted",
                 name_answered, [](const char*) {
                     free_placement();
                     placement_ended();
                 });
        return;
    }
    lay_out_label(name);
    // Into the design, as one unit of undo.
    o->next = ed_design.objects;
    ed_design.objects = o;
    undo_log_created(o, &ed_design.objects);
    ed_design.modified = 1;
    // From here the design owns the instance; clearing the pointer stops free_placement from
    // freeing it.
    g_place.inst = nullptr;
    // Copied out because the record is reset below, before the property command that still depends
    // on them.
    const bool has_attributes = o->cell && o->cell->has_attributes;
    const int naming = g_place.naming;
    const bool modelled = g_place.modelled;
    reconnect(o);
    select_add(o, &ed_design.selection);
    if (Canvas* c = canvas()) display_object(c, o, COL_SELECT);
    g_place = Placement{};
    if (has_attributes && ed_vars.readproperties == VAR_YES && naming != NAME_FROM_ID && !modelled && o->cell->proto &&
        has_positive_size_property(o->cell->proto->props))
        cm_property("");
    // Comes after the property dialog, so that the label follows a value entered there.
    if (o->cell && o->cell->dlist) label_from_first_property(o);
    placement_ended();
}

void place_at(int x, int y) {
    DesignObject* o = g_place.inst;
    if (!o) return;
    // Marked undrawn while it moves, since free_placement would otherwise paint it out at a place
    // where it was not drawn.
    g_place.drawn = false;
    // The first point goes to the drop position, then the reference point to the grid, so the
    // final place may differ from the cursor by a part of a step.
    shift(o, x - o->points->x, y - o->points->y);
    align_alone(o);
    if (Canvas* c = canvas()) display_object(c, o, COL_SELECT);
    g_place.drawn = true;
    g_place.modelled = is_modelled(o) != 0;
    if (o->cell && o->cell->path) io_project_notify_name(o->cell->path);
    std::string name = g_place.requested;
    if (name.empty()) {
        const PropertyRecord* id = symbol_property(o, "id");
        const char* v = id ? id->value : nullptr;
        bool blank = true;
        for (const char* p = v ? v : ""; *p; ++p) blank = blank && *p == ' ';
        // A missing or blank "id", or "*req*", supplies no name. A value starting with "*place*"
        // lends its position for the label but no name; any other value is the name itself.
        if (v && !blank && std::strcmp(v, "*req*") != 0) {
            if (std::strncmp(v, "*place*", 7) == 0) {
                g_place.naming = NAME_PLACE_ONLY;
            } else {
                g_place.naming = NAME_FROM_ID;
                name = v;
            }
            const PointNode* a = o->points;
            const PointNode* b = a ? a->next : nullptr;
            // Centre of the first two points, summed in 64 bits so that large coordinates cannot
            // overflow: 100 and 300 give 200. The "id" offset is turned about this centre by the
            // instance's rotation to find the label's place.
            const int cx = a && b ? int((static_cast<long long>(a->x) + b->x) / 2) : 0;
            const int cy = a && b ? int((static_cast<long long>(a->y) + b->y) / 2) : 0;
            rotate_offset(id->x, id->y, o->rotation, cx, cy, &g_place.label_x, &g_place.label_y);
        }
    }
    // The question is for an instance with no name from the command or from "id", that is not
    // modelled, and while asksnames is on; otherwise an empty name becomes a default one.
    if (name.empty() && !g_place.modelled && ed_vars.asksnames != VAR_NO) {
        ask_name();
        return;
    }
    finish_placing(name);
}

void place_dropped(int x, int y) { place_at(x, y); }

void start_drag(bool cycling);

void rotate_during_drag(const char*) {
    DesignObject* o = g_place.inst;
    if (!o) return;
    // The running drag holds a picture of the unrotated part, so it is ended first and a new one
    // started after the turn.
    drag_cancel();
    DesignObject* keep = o->sel_next;
    o->sel_next = nullptr;
    int px, py;
    // Without a reference point the part turns about the origin.
    if (!instance_reference_point(o, &px, &py)) px = py = 0;
    db_transform(o, 0, 1, 0, 0, px, py, 0);
    align_alone(o);
    o->sel_next = keep;
    start_drag(true);
}

void start_drag(bool cycling) {
    DesignObject* o = g_place.inst;
    DbBox b{0, 0, 0, 0};
    DesignObject* keep = o->sel_next;
    o->sel_next = nullptr;
    // The selection link is cut around the measurement so that the box covers this instance alone.
    db_list_bounds(o, 1, &b);
    o->sel_next = keep;
    int mx, my;
    drag_origin(b.x1, b.y1, 0, 0, &mx, &my);
    // The box is moved by the same amount as the instance, which keeps the offsets taken below
    // valid.
    shift(o, mx, my);
    b.x1 += mx;
    b.x2 += mx;
    b.y1 += my;
    b.y2 += my;
    DragSpec spec;
    spec.paint = paint_instance;
    spec.left = spec.middle = place_dropped;
    spec.right = spec.abort = abandon;
    spec.rotate = rotate_during_drag;
    // Where the first point lies within the box: x 120 in a box starting at 100 gives 20. The same
    // point is what place_at puts on the drop position.
    const int dx = o->points->x - b.x1, dy = o->points->y - b.y1;
    if (cycling)
        blit_drag_cycling(spec, b.x1, b.y1, b.x2, b.y2, dx, dy);
    else
        blit_drag(spec, b.x1, b.y1, b.x2, b.y2, dx, dy);
    show_prompt(PROMPT_POINT_POINT);
}

bool user_model_name(const std::string& s) {
    for (const char* f : {"PellucaneUDM", "MarrowelUDM"})
        if (s.find(f) != std::string::npos) return true;
    return false;
}

std::string open_file(const char* filter, const char* pattern) {
    // Without a dialog hook the result is empty, which callers treat as a cancelled choice.
    return ed_hooks().open_dialog ? ed_hooks().open_dialog(filter, pattern) : std::string();
}

// The file chosen in the dialog: its folder joins the symbol search list.
bool chosen_symbol(std::string* symbol) {
    const std::string file = open_file("Symbol files (*.sym)", "*.sym");
    if (file.empty()) return false;
    const char* part = path_file_part(file.c_str());
    const std::string own = std::string(ed_vars.basename ? ed_vars.basename : "") + ".sym";
    if (string_cmpi(part, own.c_str()) == 0) {
        ed_message_box("A schematic cannot include itself as a subcircuit.", plat::MB_OK | plat::MB_ICONSTOP);
        return false;
    }
    // Keeps the closing separator, to match the form of cwd in the comparison below; the current
    // folder needs no entry of its own.
    std::string dir = file.substr(0, std::size_t(part - file.c_str()));
    char* here = nullptr;
    path_canon(".", nullptr, &here, 0);
    const std::string cwd = std::string(here ? here : "") + PATH_SEP;
    nu_free(here);
    if (!dir.empty() && dir != cwd) {
        std::string entry = dir;
        // The closing separator becomes the '+' that ends an entry: "/lib/parts/" turns into
        // "/lib/parts+", and is put in front of the present list.
        entry.back() = '+';
        char* list = path_list_text(&path_symbol_list);
        const std::string joined = entry + (list ? list : "");
        nu_free(list);
        if (const char* err = path_set_symbol_path(joined.c_str())) message_outf("\n%s", err);
        // Opened just to see that the file can be read; nothing is taken from it.
        if (FILE* f = std::fopen(file.c_str(), "r")) {
            std::fclose(f);
            // With no project open the folder stays in this session's list alone.
            (void)io_project_command((entry + part).c_str());
        }
    }
    *symbol = part;
    return true;
}

// ---- :getex ----

void getex_continue(const char*) {
    // Takes back the continuation pushed by cm_getex. placement_ended may also call this directly,
    // and the pending flag makes a second run do nothing more.
    pop_continuation();
    if (!g_getex.pending) return;
    g_getex.pending = false;
    // Null when the placement was abandoned or failed; then the saved setting is restored and no
    // property is set.
    DesignObject* o = just_placed_instance();
    const bool placed = o != nullptr;
    if (placed) { cm_property(("G " + g_getex.name + ":" + property_value_escape(g_getex.value)).c_str()); }
    ed_vars.readproperties = g_getex.saved_readproperties;
    // The dialog that was held back during the placement opens now, with the new property already
    // in place.
    if (placed && g_getex.saved_readproperties == VAR_YES && has_properties(o)) cm_property("");
}

// ---- :read ----

void free_read_list() {
    // The selection is chained through the objects themselves, so it is emptied before they are
    // freed.
    select_clear();
    db_free_object_list(g_read.list);
    g_read = ReadState{};
}

void read_select_all() {
    select_clear();
    for (DesignObject* o = g_read.list; o; o = o->next) select_add(o, &ed_design.selection);
}

DbBox read_box() {
    DbBox b{0, 0, 0, 0};
    db_list_bounds(g_read.list, 0, &b);
    return b;
}

void paint_read(Canvas* c, int colour) {
    // The override is put back afterwards, so that drawing elsewhere keeps its own colours.
    const int saved = display_override();
    display_set_override(colour);
    for (DesignObject* o = g_read.list; o; o = o->next) display_object(c, o, colour);
    display_set_override(saved);
}

void read_dropped(int x, int y) {
    int sx, sy;
    snap_point(x, y, &sx, &sy, ed_vars.snapgridsize, 0, 0, 0, 0);
    const DbBox b = read_box();
    PointNode p{sx, sy, nullptr};
    read_select_all();
    // The design receives copies, placed with the box's first corner as the reference for the
    // snapped point; the list that was read stays private and is freed below.
    copy_set(ed_design.selection, b.x1, b.y1, &p, 1, 1, 1);
    for (DesignObject* o = ed_design.selection; o; o = o->sel_next)
        if (o->type == OBJ_INSTANCE && o->cell && o->cell->name) {
            // One notice is enough: the first instance with a named cell is reported and the loop
            // stops.
            io_project_notify_name(o->cell->name);
            break;
        }
    clear_points(0);
    db_free_object_list(g_read.list);
    g_read = ReadState{};
    ed_design.modified = 1;
}

void read_abandoned(int, int) { free_read_list(); }

void read_drag(bool cycling);

void read_rotate(const char*) {
    drag_cancel();
    int px, py;
    read_select_all();
    // One pivot is taken for the whole set before anything turns, so the objects keep their places
    // relative to each other.
    set_pivot(ed_design.selection, &px, &py);
    for (DesignObject* o = g_read.list; o; o = o->next) db_transform(o, 0, 1, 0, 0, px, py, 0);
    read_drag(true);
}

void read_drag(bool cycling) {
    const DbBox b = read_box();
    DragSpec spec;
    spec.paint = paint_read;
    spec.left = spec.middle = read_dropped;
    spec.right = spec.abort = read_abandoned;
    spec.rotate = read_rotate;
    if (cycling)
        blit_drag_cycling(spec, b.x1, b.y1, b.x2, b.y2, 0, 0);
    else
        blit_drag(spec, b.x1, b.y1, b.x2, b.y2, 0, 0);
    show_prompt(PROMPT_POINT_POINT);
}

}  // namespace

bool placement_active() { return g_place.active; }

DesignObject* just_placed_instance() {
    // Recognises a placement by its traces: exactly one object selected, an instance, and at the
    // head of the design list where finish_placing links it.
    DesignObject* o = ed_design.selection;
    return o && o->type == OBJ_INSTANCE && !o->sel_next && o == ed_design.objects ? o : nullptr;
}

bool has_properties(const DesignObject* o) { return o->props || (o->cell && o->cell->proto && o->cell->proto->props); }

int blank_height() {
    DbBox b{0, 0, 0, 0};
    // A non-zero return means the text could not be measured; the height then counts as 0.
    if (text_extents(" ", 0, 0, ed_vars.textsize, 0, 0, &b, nullptr, nullptr)) return 0;
    return b.y2 - b.y1;
}

namespace {
void placement_ended() {
    // While the editor is locked the work is left pending for the continuation that cm_getex
    // pushed.
    if (g_getex.pending && !ed_locked()) getex_continue(nullptr);
}
}  // namespace

void cm_get(const char* args) {
    // A new ":get" replaces a placement still on the cursor, whose instance would otherwise be
    // lost.
    if (g_place.active) free_placement();
    char first[1024] = "", second[1024] = "";
    nth_word(args, 0, first, sizeof first);
    nth_word(args, 1, second, sizeof second);
    std::string symbol = first;
    if (symbol.empty() && !chosen_symbol(&symbol)) return;
    const std::size_t sep = symbol.find_last_of("/\\"), dot = symbol.rfind('.');
    if (dot != std::string::npos && (sep == std::string::npos || dot > sep)) symbol.resize(dot);
    // Symbol names are put in lower case before loading, except those containing one of the two
    // model names, whose capitals are kept.
    if (!user_model_name(symbol))
        for (char& c : symbol) c = char(std::tolower(static_cast<unsigned char>(c)));
    DesignObject* proto = nullptr;
    if (cell_load(symbol.c_str(), &proto, 0) != DB_DONE || !proto) {
        message_outf(READ_UNABLE_TO_LOAD, symbol.c_str());
        // Lets a waiting ":getex" finish here, which restores its saved setting although nothing
        // was placed.
        placement_ended();
        return;
    }
    g_place = Placement{};
    g_place.active = true;
    g_place.symbol = symbol;
    g_place.requested = second;
    g_place.inst = db_copy_object(proto, 0, 0, 0, 0, 0, 0, 0, 0, &g_place.holder);
    g_place.holder = nullptr;
    g_place.inst->next = nullptr;
    cm_unselect("");
    // The symbol's properties take the view's text size, keeping the sign of each.
    if (const int size = io_get_text_size())
        for (PropertyRecord* p = proto->props; p; p = p->next) p->size = p->size > 0 ? size : -size;
    // A point digitised beforehand stands in for the drag. Its coordinates are copied before the
    // list is cleared.
    if (const PointNode* a = ed_design.digitised) {
        const int x = a->x, y = a->y;
        clear_points(0);
        place_at(x, y);
        return;
    }
    message_out(kPosition);
    start_drag(false);
}

void cm_getex(const char* args) {
    if (!args || !*args) return;
    char name[256] = "", value[1024] = "", symbol[1024] = "", inst[1024] = "";
    // Property name, value and symbol are required; the instance name is optional. Nothing has
    // been changed yet when one is missing.
    if (!nth_word(args, 0, name, sizeof name) || !nth_word(args, 1, value, sizeof value) ||
        !nth_word(args, 2, symbol, sizeof symbol)) {
        message_out("\nIncorrect input, Failed to get symbol");
        return;
    }
    nth_word(args, 3, inst, sizeof inst);
    g_getex.pending = true;
    g_getex.name = name;
    g_getex.value = value;
    g_getex.saved_readproperties = ed_vars.readproperties;
    // Keeps finish_placing from opening the property dialog before the requested value has been
    // set.
    ed_vars.readproperties = VAR_NO;
    push_continuation(getex_continue);
    // The quotes keep a symbol name with blanks as one word: my amp with X1 becomes "my amp" X1.
    const std::string get = std::string("\"") + symbol + "\"" + (inst[0] ? std::string(" ") + inst : std::string());
    cm_get(get.c_str());
}

void cm_read(const char* args) {
    std::string file;
    char word[1024] = "";
    if (nth_word(args, 0, word, sizeof word)) {
        char* full = nullptr;
        path_canon(word, nullptr, &full, 0);
        file = full ? full : word;
        nu_free(full);
    } else {
        file = open_file("Schematic files (*.sch)", "*.sch");
        if (file.empty()) return;
    }
    const std::size_t sep = file.find_last_of("/\\"), dot = file.rfind('.');
    if (dot != std::string::npos && (sep == std::string::npos || dot > sep)) file.resize(dot);
    if (g_read.active) free_read_list();
    const bool recording = undo_recording();
    // Reading creates objects that are not yet part of the design, so they are kept out of the
    // undo record. The earlier state is restored on each way out.
    undo_set_recording(false);
    DesignObject* list = nullptr;
    PropertyRecord* props = nullptr;
    TextRecord *comments = nullptr, *tools = nullptr;
    char* full = nullptr;
    const char* r = read_sch(file.c_str(), &full, &list, &props, &comments, &tools, 4);
    nu_free(full);
    // Just the drawing objects are wanted; the file's own properties, comments and tool texts are
    // dropped.
    free_property_list(props);
    free_text_list(comments);
    free_text_list(tools);
    undo_free_all();
    if (r != DB_DONE || !list) {
        db_free_object_list(list);
        undo_set_recording(recording);
        return;
    }
    cm_unselect("");
    g_read.list = list;
    g_read.active = true;
    if (const PointNode* a = ed_design.digitised) {
        const int x = a->x, y = a->y;
        const DbBox b = read_box();
        PointNode p{x, y, nullptr};
        read_select_all();
        copy_set(ed_design.selection, b.x1, b.y1, &p, 1, 1, 1);
        clear_points(0);
        db_free_object_list(g_read.list);
        g_read = ReadState{};
        undo_set_recording(recording);
        ed_design.modified = 1;
        return;
    }
    undo_set_recording(recording);
    message_out(kPosition);
    int cx = 0, cy = 0;
    Canvas* c = canvas();
    // Without a canvas or a cursor position the drag begins at the origin.
    if (!c || !io_get_cursor_pos(c, &cx, &cy)) cx = cy = 0;
    const DbBox b = read_box();
    // Brings the box's first corner to the cursor: a corner at (40,30) and a cursor at (100,90)
    // move each object by (60,60).
    for (DesignObject* o = g_read.list; o; o = o->next) db_transform(o, 0, 0, cx - b.x1, cy - b.y1, 0, 0, 0);
    read_select_all();
    read_drag(false);
}

void place_state_reset() {
    // The drag goes first, since its callbacks work on the objects freed next.
    drag_state_reset();
    free_placement();
    db_free_object_list(g_read.list);
    g_read = ReadState{};
    g_getex = GetEx{};
}
