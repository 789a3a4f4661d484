/*
 * Runs the property command on each selected wire or instance, or on a list that belongs to no
 * object. The state in g walks the members: process() opens one into an Editing, which holds
 * working copies of its properties, then runs either the dialog or the text sub-commands on it,
 * and close_current() writes the result back and repaints. Sub-commands act on the marked
 * properties. A drag or pick sets g.waiting and returns to the editor's loop; the continuation
 * pushed at the start later calls process() again, which goes on where it stopped. Only one
 * session can be active.
 */
#include "cmprop.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "cmedit.h"
#include "cmpick.h"
#include "cmplace.h"
#include "cmview.h"
#include "dbutil.h"
#include "display.h"
#include "dragimg.h"
#include "edinput.h"
#include "elemdoc.h"
#include "edhooks.h"
#include "edio.h"
#include "edmem.h"
#include "edprogram.h"
#include "edstring.h"
#include "plat/msgbox.h"
#include "propdlg.h"
#include "textattr.h"
#include "undodb.h"
#include "variables.h"

namespace {

const char* const kNoSet = "\n\aNo current set to use.  Command aborted.";
const char* const kProtected = "\n\aProperty is protected.  Value can only be changed in the symbol definition";
const char* const kAborted = "\n\aCommand aborted";

// Change bits of the dialog's attribute controls.
enum {
    CHANGED_ORIENTATION = 1,
    CHANGED_SIZE = 4,
    CHANGED_VISIBLE = 8,
    CHANGED_HORIZONTAL = 0x10,
    CHANGED_VERTICAL = 0x20
};
// The attribute lists of the dialog, in their order.
enum { PROP_ATTR_VISIBLE = 0, PROP_ATTR_ORIENTATION = 1, PROP_ATTR_HORIZONTAL = 2, PROP_ATTR_VERTICAL = 3 };

Canvas* canvas() { return canvas_context(); }

std::string text_of(const char* s) { return s ? s : ""; }

// Detaches p without freeing it, so the caller owns it afterwards and may put it in another list.
// Walking the links instead of the records makes the head no special case. Null comes back when p
// is not in the list.
PropertyRecord* unlink(PropertyRecord** head, PropertyRecord* p) {
    for (PropertyRecord** link = head; *link; link = &(*link)->next)
        if (*link == p) {
            *link = p->next;
            p->next = nullptr;
            return p;
        }
    return nullptr;
}

// The caller owns the copy and has to free it or hand it on.
PropertyRecord* copy_list(const PropertyRecord* list) {
    PropertyRecord* out = nullptr;
    copy_property_list(list, &out);
    return out;
}

// Two properties are the same one when prefix, name and qualifier agree; the value plays no part,
// which is why null is passed for it.
PropertyRecord* same_identity(PropertyRecord* list, const PropertyRecord* p) {
    return property_find(PROP_CMP_ORDER, p->prefix, p->name, p->qualifier, nullptr, list);
}

// "label" is matched with its case and counts only for cells whose name starts with yqunhie or is
// mrunhier. "Name" is matched in any case for two other cells, and "Inst_name" in any case for
// every cell. A missing cell counts as an empty name.
bool name_follows_label(const DesignObject* o, const char* name) {
    const char* sym = o->cell && o->cell->name ? o->cell->name : "";
    if (std::strcmp(name, "label") == 0)
        return std::strncmp(sym, "yqunhie", 7) == 0 || std::strcmp(sym, "mrunhier") == 0;
    if (string_cmpi(name, "Name") == 0) return std::strcmp(sym, "yqsconn") == 0 || std::strcmp(sym, "mrsconn") == 0;
    return string_cmpi(name, "Inst_name") == 0;
}

// One object opened for editing: its effective properties and where new ones go.
struct Editing {
    DesignObject* obj = nullptr;
    const PropertyListTarget* list = nullptr;  // a list of no object, edited instead
    PropertyRecord* edit = nullptr;            // own properties merged into copies of the symbol's
    PropertyRecord* symbol = nullptr;          // the symbol's properties the instance overrides
    // The two copies are the state restore() goes back to when the dialog is cancelled.
    PropertyRecord* edit_copy = nullptr;
    PropertyRecord* symbol_copy = nullptr;
    // Centre and rotation of the instance, needed to place properties whose coordinates are still
    // offsets of the symbol; they stay 0 for wires and lists.
    int cx = 0, cy = 0, rotation = 0;
    // Where the next added property goes; it moves down with each one placed there.
    int def_x = 0, def_y = 0;

    // Null for wires, for lists and for an instance whose cell has no prototype, so loops over it
    // simply do nothing then.
    const PropertyRecord* symbol_props() const {
        return obj && obj->type == OBJ_INSTANCE && obj->cell && obj->cell->proto ? obj->cell->proto->props : nullptr;
    }

    // An inherited property holds an offset within the symbol, which is rotated and moved to the
    // instance here; an own property already holds design coordinates. The result therefore
    // depends on PROP_INHERITED, and must be asked for before that flag is changed.
    void position(const PropertyRecord* p, int* x, int* y) const {
        if (p->flags & PROP_INHERITED)
            rotate_offset(p->x, p->y, rotation, cx, cy, x, y);
        else {
            *x = p->x;
            *y = p->y;
        }
    }

    void draw(const PropertyRecord* p, int colour) const { draw_on(canvas(), p, colour); }

    // A list of no object brings its own drawing routine. Without a canvas nothing is drawn, so
    // edits also work with no view open.
    void draw_on(Canvas* c, const PropertyRecord* p, int colour) const {
        if (!c) return;
        if (list) {
            list->draw(c, p, colour);
            return;
        }
        int x, y;
        position(p, &x, &y);
        draw_property(c, p, colour, x, y, rotation);
    }

    // A symbol-defined property becomes the instance's own; its symbol copy is kept.
    void make_own(PropertyRecord* p) {
        // The copy is taken first, while p still has its symbol offset and the inherited flag, so
        // that remove_marked can put it back unchanged. The position is worked out next, and the
        // flag goes last because position() reads it. A property that is already own is left
        // alone.
        if (!(p->flags & PROP_INHERITED)) return;
        PropertyRecord* keep = copy_property(p);
        keep->next = symbol;
        symbol = keep;
        int x, y;
        position(p, &x, &y);
        p->x = x;
        p->y = y;
        p->flags &= ~PROP_INHERITED;
    }

    // Looks in the prototype itself, not in the overridden copies, and so also finds a property
    // the instance had overridden before it was opened.
    bool symbol_counterpart(const PropertyRecord* p) const {
        for (const PropertyRecord* s = symbol_props(); s; s = s->next)
            if (property_compare(s, p, PROP_CMP_ORDER) == 0) return true;
        return false;
    }

    bool symbol_has_name(const char* name) const {
        for (const PropertyRecord* s = symbol_props(); s; s = s->next)
            if (s->name && std::strcmp(s->name, name) == 0) return true;
        return false;
    }

    // The reset overwrites the list pointers without freeing them, so whatever was open before
    // must have gone through write_back() or release(). The object's own list is only copied here
    // and stays in place until write_back().
    bool open(DesignObject* o) {
        *this = Editing{};
        obj = o;
        if (o->type == OBJ_INSTANCE) {
            // A symbol file keeps its properties in its own order; the merge needs them sorted.
            for (const PropertyRecord* s = symbol_props(); s; s = s->next) {
                PropertyRecord* c = copy_property(s);
                c->next = nullptr;
                c->flags |= PROP_INHERITED;
                property_insert(c, &edit, nullptr);
            }
            // The instance's own properties win over the symbol's copies of the same identity,
            // which move to the symbol list.
            property_merge(&edit, copy_list(o->props), &symbol);
            const PointNode* a = o->points;
            const PointNode* b = a ? a->next : nullptr;
            // The middle of the first two points: (0,0) and (100,40) give the centre (50,20). With
            // fewer than two points it is 0.
            cx = a && b ? (a->x + b->x) / 2 : 0;
            cy = a && b ? (a->y + b->y) / 2 : 0;
            rotation = o->rotation;
        } else {
            edit = copy_list(o->props);
        }
        // The order matters: the copies come last, so a cancelled dialog returns to the properties
        // as already placed and named here.
        layout();
        follow_label();
        edit_copy = copy_list(edit);
        symbol_copy = copy_list(symbol);
        return true;
    }

    // The list has no object to measure and no label to follow, so the place for new properties
    // comes from the target. A pointer to the target is kept, so it must outlive the editing.
    void open_list(const PropertyListTarget& target) {
        *this = Editing{};
        list = &target;
        edit = copy_list(*target.list);
        def_x = target.x;
        def_y = target.y;
        edit_copy = copy_list(edit);
        symbol_copy = nullptr;
    }

    void layout() {
        DbBox b{0, 0, 0, 0};
        // db_list_bounds follows the selection chain, so the object is cut out of it for the call;
        // otherwise the rest of the selection would be measured too.
        DesignObject* keep = obj->sel_next;
        obj->sel_next = nullptr;
        db_list_bounds(obj, 1, &b);
        obj->sel_next = keep;
        // The sum is made in 64 bits because two large coordinates could overflow an int.
        def_x = int((static_cast<long long>(b.x1) + b.x2) / 2);
        def_y = b.y1;
        // Own properties lying far below or left of the object are brought back beneath it, and
        // def_y follows the lowest property met. With the bottom at 1000, a property at 800 is
        // below 808 and goes to 984; def_y is then 984, so the next one is moved only when below
        // 792. Inherited ones are not moved, but they do count for the lowest place.
        for (PropertyRecord* p = edit; p; p = p->next) {
            int x, y;
            position(p, &x, &y);
            if (!(p->flags & PROP_INHERITED)) {
                if (y < def_y - 192) {
                    p->x = x = def_x;
                    p->y = y = def_y - 16;
                } else if (x < b.x1 - 32) {
                    p->x = x = b.x1;
                    p->y = y = def_y - 16;
                }
            }
            if (y < def_y) {
                def_x = x;
                def_y = y;
            }
        }
        // New properties start one line below the lowest one, with a gap of 3.
        def_y -= blank_height() + 3;
    }

    // Properties whose value is the object's name take its label.
    void follow_label() {
        // Takes the text of the first label. A wire, or an instance without a label, keeps its
        // values.
        if (obj->type != OBJ_INSTANCE || !obj->labels || !obj->labels->text) return;
        for (PropertyRecord* p = edit; p; p = p->next) {
            if (!p->name || !name_follows_label(obj, p->name)) continue;
            // The label itself is changed, in place and with its length kept: X#1 becomes X_1, and
            // the property then gets the same text.
            if (string_cmpi(p->name, "Inst_name") == 0)
                for (char* s = obj->labels->text; *s; ++s)
                    if (*s == '#') *s = '_';
            nu_free(p->value);
            p->value = string_dup(obj->labels->text);
        }
    }

    // The object takes its own properties back; the symbol's copies go.
    void write_back() {
        // Takes the working list apart record by record. Inherited records are copies of the
        // symbol's and are freed; the others lose their mark and are inserted into a new list,
        // which replaces the old one. The Editing is empty afterwards.
        PropertyRecord* own = nullptr;
        while (PropertyRecord* p = edit) {
            edit = p->next;
            p->next = nullptr;
            if (p->flags & PROP_INHERITED) {
                free_property(p);
                continue;
            }
            p->flags &= ~PROP_MARKED;
            property_insert(p, &own, nullptr);
        }
        if (list) {
            free_property_list(*list->list);
            *list->list = own;
        } else {
            // The snapshot must see the object with its old list, so it comes before the free and
            // the replacement. It is skipped when nothing differs, so looking at properties leaves
            // no undo step.
            if (!same_lists(own, obj->props)) undo_log_snapshot(obj, &ed_design.objects);
            free_property_list(obj->props);
            obj->props = own;
        }
        release();
    }

    // Compares pair by pair, so the same properties in another order count as different. Marks are
    // ignored because they exist only during the session, and lists of unequal length fail at the
    // end.
    static bool same_lists(const PropertyRecord* a, const PropertyRecord* b) {
        for (; a && b; a = a->next, b = b->next)
            if (property_compare(a, b, PROP_CMP_ORDER | PROP_CMP_VALUE) != 0 || a->x != b->x || a->y != b->y ||
                a->size != b->size || a->orientation != b->orientation || a->justification != b->justification ||
                (a->flags & ~PROP_MARKED) != (b->flags & ~PROP_MARKED) || a->order != b->order)
                return false;
        return !a && !b;
    }

    // The copies become the working lists; their pointers are cleared so that release() does not
    // free the same records twice. This can therefore be done once for each opening.
    void restore() {
        free_property_list(edit);
        free_property_list(symbol);
        edit = edit_copy;
        symbol = symbol_copy;
        edit_copy = symbol_copy = nullptr;
    }

    // Clearing the pointers lets this run again on the same Editing without freeing anything
    // twice.
    void release() {
        free_property_list(edit);
        free_property_list(symbol);
        free_property_list(edit_copy);
        free_property_list(symbol_copy);
        edit = symbol = edit_copy = symbol_copy = nullptr;
    }

    // The pointers are collected before anything is changed, so callers may unlink and free the
    // records while going through the result.
    std::vector<PropertyRecord*> marked() const {
        std::vector<PropertyRecord*> out;
        for (PropertyRecord* p = edit; p; p = p->next)
            if (p->flags & PROP_MARKED) out.push_back(p);
        return out;
    }

    void unmark_all() {
        for (PropertyRecord* p = edit; p; p = p->next) p->flags &= ~PROP_MARKED;
    }
};

// Settings 0 and 2 are kept, and any other value counts as 1.
int visibility_of_setting() {
    switch (ed_vars.propertydisplay) {
    case 0: return 0;
    case 2: return 2;
    default: return 1;
    }
}

struct PropState {
    // Set from the start of a command until finish(); a second command given meanwhile is ignored.
    bool active = false;
    // The selection as it was at the start, so later changes to the selection do not disturb the
    // walk.
    std::vector<DesignObject*> members;
    std::optional<PropertyListTarget> list;  // the dialog on a list of no object
    // The member now being edited. For a list it is 0 until the list is done and 1 after.
    std::size_t index = 0;
    Editing ed;
    // Whether ed holds a member that is not yet written back; process() uses it to tell a new
    // member from a resumed one.
    bool opened = false;
    std::string text;
    // Where the next sub-command starts in text. It goes back to 0 for each member, so the same
    // sub-commands run on all of them.
    std::size_t pos = 0;
    bool dialog = false;
    bool view_only = false;
    // A drag or a pick is under way, and the session goes on when it ends.
    bool waiting = false;
    // Which rows the dialog shows: 1 keeps those passing required_property, 2 those passing
    // model_property, and 0 keeps every property.
    int view_mode = 2;
    int changes = 0;
    // The next digitised point to be used by an added property, or null when they are used up or
    // there were none.
    const PointNode* next_point = nullptr;
    // The last property chosen or changed in the dialog. It outlives finish() so that
    // property_last_current can still report it, and is lost when the next session starts.
    std::string current_name, current_value;
    bool has_current = false;
    // The member's extents at opening, so that the area it covered then is repainted as well.
    DbBox before{0, 0, 0, 0};
    // The move of marked properties by drag.
    int ref_x = 0, ref_y = 0;
} g;

Editing g_target;  // the object that marked properties are copied to

void process();

// ---- adding ----

PropertyRecord* next_point_position(PropertyRecord* p) {
    // Each added property uses up one digitised point. When they run out, p keeps the place it
    // already has.
    if (g.next_point) {
        p->x = g.next_point->x;
        p->y = g.next_point->y;
        p->flags &= ~PROP_INHERITED;
        g.next_point = g.next_point->next;
    }
    return p;
}

// Adds or replaces one property given in its text form; -333 rebuilds the rows.
void add_property(Editing& e, const char* text, bool ignore_protection) {
    std::string t = text ? text : "";
    if (t.find_first_not_of(' ') == std::string::npos) {
        // The callback writes into locals of this call, so it must run before ask_text returns. An
        // abort leaves asked false and adds nothing.
        bool asked = false;
        ask_text(
            "Please enter property: ", nullptr, kAborted,
            [&](const char* a) {
                t = a ? a : "";
                asked = true;
            },
            nullptr);
        if (!asked) return;
    }
    char *prefix, *name, *qualifier, *value;
    property_parse(t.c_str(), &prefix, &name, &qualifier, &value);
    // Without a name there is nothing to add, and the four parsed strings are freed here.
    if (!name || !*name) {
        nu_free(prefix);
        nu_free(name);
        nu_free(qualifier);
        nu_free(value);
        return;
    }
    // A layout property is always added hidden, whatever the display setting says.
    const int vis = string_cmpi(name, "layout") == 0 ? 0 : visibility_of_setting();
    PropertyRecord* p = nullptr;
    property_append(e.def_x, e.def_y, ed_vars.textsize, ed_vars.orientation, ed_vars.justification, vis, prefix, name,
                    qualifier, value, 0, &p);
    bool at_default = true;
    // A property of the same identity is replaced, not doubled. The new one takes over its place,
    // size, justification, order and flags, so only the value changes on the drawing. It becomes
    // the object's own even when the old one came from the symbol.
    if (PropertyRecord* old = same_identity(e.edit, p)) {
        int x, y;
        e.position(old, &x, &y);
        p->x = x;
        p->y = y;
        p->size = old->size;
        p->orientation = old->orientation;
        p->justification = old->justification;
        p->order = old->order;
        p->flags = old->flags & ~PROP_INHERITED;
        at_default = false;
        // A negative size marks a protected property. The old value is then put back into the new
        // record, unless the caller asked to ignore protection, as sub-command G does.
        if (!ignore_protection && old->size < 0) {
            nu_free(p->value);
            p->value = old->value ? string_dup(old->value) : nullptr;
            message_out(kProtected);
        }
        // Erased while still linked and with its flags intact, since the place it is drawn at
        // depends on them.
        e.draw(old, COL_BACKGROUND);
        unlink(&e.edit, old);
        // A record from the symbol is kept in the symbol list, where remove_marked looks for it
        // when the override is removed.
        if (old->flags & PROP_INHERITED) {
            old->next = e.symbol;
            e.symbol = old;
        } else {
            free_property(old);
        }
    }
    // Has to be tested before next_point_position, which may use the last point and leave null. A
    // given point also wins over the place taken from an old property.
    if (g.next_point) at_default = false;
    next_point_position(p);
    property_insert(p, &e.edit, nullptr);
    e.draw(p, COL_PROPERTY);
    // Only a property put at the default place moves that place down: with a blank 12 high, the
    // next one goes 15 lower.
    if (at_default) e.def_y -= blank_height() + 3;
    ed_design.modified = 1;
}

// ---- the marked properties ----

void remove_marked(Editing& e) {
    // There are three outcomes. An override gives way to the symbol's copy kept for it; an own
    // property whose name the symbol does not use is deleted; any other stays in the list, so a
    // symbol's property cannot be removed from an instance.
    for (PropertyRecord* p : e.marked()) {
        e.draw(p, COL_BACKGROUND);
        if (PropertyRecord* s = same_identity(e.symbol, p)) {
            unlink(&e.edit, p);
            free_property(p);
            unlink(&e.symbol, s);
            // The kept copy was made while the property was marked, so it may carry the mark.
            // Without this it would be hit by the next sub-command.
            s->flags &= ~PROP_MARKED;
            property_insert(s, &e.edit, nullptr);
            e.draw(s, COL_PROPERTY);
        } else if (!(p->flags & PROP_INHERITED) && !(p->name && e.symbol_has_name(p->name))) {
            unlink(&e.edit, p);
            free_property(p);
        }
    }
    ed_design.modified = 1;
}

// Erases each property with its old attributes, changes it and draws it with the new ones; drawing
// in another order would leave the old text on the screen.
void change_marked(Editing& e, const std::function<void(PropertyRecord*)>& change) {
    for (PropertyRecord* p : e.marked()) {
        e.draw(p, COL_BACKGROUND);
        // Comes before the change because it turns a symbol offset into design coordinates, which
        // a move then adds to.
        e.make_own(p);
        change(p);
        e.draw(p, COL_PROPERTY);
    }
    ed_design.modified = 1;
}

// A value typed after a prompt when the text does not give it.
std::string given_or_asked(const std::string& text, const char* prompt) {
    // Text that is not blank is returned as it stands. An aborted prompt gives an empty string,
    // which the callers take as a reason to change nothing.
    if (text.find_first_not_of(" \t") != std::string::npos) return text;
    std::string answer;
    ask_text(
        prompt, nullptr, kAborted, [&](const char* a) { answer = a ? a : ""; }, nullptr);
    return answer;
}

void sub_size(Editing& e, const std::string& text) {
    const std::string v = given_or_asked(text, "New property scale (20 - 10000)? ");
    int size = 0;
    if (v.empty() || !parse_text_attribute(ATTR_SCALE, &size, v.c_str())) return;
    // The sign carries the protection and is kept: size 50 given to a property of size -100 makes
    // it -50.
    change_marked(e, [size](PropertyRecord* p) { p->size = p->size < 0 ? -size : size; });
}

// Text on the command line gives both directions in one word. Without it two prompts follow, both
// parsed into the same just, and nothing is changed unless both answers are valid.
void sub_justification(Editing& e, const std::string& text) {
    int just = 0;
    if (text.find_first_not_of(" \t") != std::string::npos) {
        if (!parse_text_attribute(ATTR_JUSTIFICATION, &just, text.c_str())) return;
    } else {
        const std::string h = given_or_asked("", "New horizontal property justification (left, center, or right)? ");
        if (h.empty() || !parse_text_attribute(ATTR_HORIZONTAL, &just, h.c_str())) return;
        const std::string v =
            given_or_asked("", "New vertical property justification (bottom, base, center, cap, or top)? ");
        if (v.empty() || !parse_text_attribute(ATTR_VERTICAL, &just, v.c_str())) return;
    }
    change_marked(e, [just](PropertyRecord* p) { p->justification = just; });
}

void sub_orientation(Editing& e, const std::string& text) {
    const std::string v = given_or_asked(text, "New property orientation (normal, up, over, or down)? ");
    int o = 0;
    if (v.empty() || !parse_text_attribute(ATTR_ORIENTATION, &o, v.c_str())) return;
    change_marked(e, [o](PropertyRecord* p) { p->orientation = o; });
}

void sub_visibility(Editing& e, const std::string& text) {
    static const char* const kWords[] = {"off", "on", "value"};
    std::string w = text.substr(0, text.find_first_of(" \t"));
    // The word may be shortened as long as it fits one choice: "v" means value and "of" means off.
    // "o" fits both off and on, so it counts as no choice, like an empty word.
    int found = -1, matches = 0;
    for (int i = 0; i < 3 && !w.empty(); ++i)
        if (string_ncmpi(kWords[i], w.c_str(), w.size()) == 0) {
            found = i;
            ++matches;
        }
    change_marked(e, [&](PropertyRecord* p) {
        // Without a clear choice each property steps on from its own state, 0 to 1, 1 to 2 and 2
        // back to 0, so marked properties may end up different.
        const int vis = matches == 1 ? found : ((p->flags & PROP_VIS_MASK) + 1) % 3;
        p->flags = (p->flags & ~PROP_VIS_MASK) | vis;
    });
}

void sub_mark_by_name(Editing& e, const std::string& text) {
    char *prefix, *name, *qualifier, *value;
    property_parse(text.c_str(), &prefix, &name, &qualifier, &value);
    PropertyRecord* p = name ? property_find(PROP_CMP_ORDER, prefix, name, qualifier, nullptr, e.edit) : nullptr;
    nu_free(prefix);
    nu_free(name);
    nu_free(qualifier);
    nu_free(value);
    if (!p) {
        message_out("\n\aProperty '");
        message_out(text.c_str());
        message_out("' is not contained in symbol");
        return;
    }
    // Naming a property makes it the instance's own, even when nothing is changed afterwards. The
    // mark is toggled, so naming it twice takes the mark off again.
    e.make_own(p);
    p->flags ^= PROP_MARKED;
}

// Every change of a value alone passes through here, so the protection shown by a negative size is
// checked in one place. An empty value is stored as null. The old text is erased before the value
// is freed, since drawing reads it.
void set_value(Editing& e, PropertyRecord* p, const std::string& value) {
    if (p->size < 0) {
        message_out(kProtected);
        return;
    }
    e.draw(p, COL_BACKGROUND);
    e.make_own(p);
    nu_free(p->value);
    p->value = value.empty() ? nullptr : string_dup(value.c_str());
    e.draw(p, COL_PROPERTY);
    ed_design.modified = 1;
}

void sub_values(Editing& e, const std::string& text) {
    const std::string first = text.substr(0, text.find(':'));
    const std::size_t b = first.find_first_not_of(' ');
    const std::string head = b == std::string::npos ? "" : first.substr(b, first.find_last_not_of(' ') - b + 1);
    // A layout property that does not exist yet is added from the whole text, so commas in its
    // value stay in it. Once one exists, the text is split like any other list.
    if (string_cmpi(head.c_str(), "layout") == 0) {
        bool exists = false;
        for (PropertyRecord* p = e.edit; p; p = p->next)
            exists = exists || (p->name && string_cmpi(p->name, "layout") == 0);
        if (!exists) {
            add_property(e, text.c_str(), false);
            return;
        }
    }
    // Splits pairs at commas. For "W:1, L:2" the first comma is at 3, giving "W:1"; the second
    // piece is " L:2", and at becomes 9, past the length of 8, which ends the loop.
    std::size_t at = 0;
    while (at <= text.size()) {
        std::size_t comma = text.find(',', at);
        if (comma == std::string::npos) comma = text.size();
        const std::string pair = text.substr(at, comma - at);
        at = comma + 1;
        const std::size_t colon = pair.find(':');
        std::string name = pair.substr(0, colon);
        // Names lose blanks on both sides, values only those in front. A name without a colon gets
        // an empty value, which clears it.
        const std::size_t nb = name.find_first_not_of(' ');
        name = nb == std::string::npos ? "" : name.substr(nb, name.find_last_not_of(' ') - nb + 1);
        std::string value = colon == std::string::npos ? "" : pair.substr(colon + 1);
        const std::size_t vb = value.find_first_not_of(' ');
        value = vb == std::string::npos ? "" : value.substr(vb);
        if (name.empty()) continue;
        // Sets every property with this name in any case, whatever its prefix or qualifier. Names
        // the object does not have are passed over, so one text can serve different symbols.
        // Making a property own adds to the symbol list only, so this walk is not disturbed.
        for (PropertyRecord* p = e.edit; p; p = p->next)
            if (p->name && string_cmpi(p->name, name.c_str()) == 0) set_value(e, p, value);
    }
}

void sub_change_value(Editing& e, const std::string& text) {
    char *prefix, *name, *qualifier, *value;
    property_parse(text.c_str(), &prefix, &name, &qualifier, &value);
    PropertyRecord* p = name ? property_find(PROP_CMP_ORDER, prefix, name, qualifier, nullptr, e.edit) : nullptr;
    // A missing value leads to the prompt, while an empty one would be set. Both are copied out
    // before the parsed strings are freed.
    const bool has_value = value != nullptr;
    const std::string v = has_value ? value : "";
    nu_free(prefix);
    nu_free(name);
    nu_free(qualifier);
    nu_free(value);
    if (!p) return;
    // Checked ahead of the prompt, so that nobody is asked for a value that would then be refused.
    if (p->size < 0) {
        message_out(kProtected);
        return;
    }
    if (has_value) {
        set_value(e, p, v);
        return;
    }
    char* shown = property_format(p->prefix, p->name, p->qualifier, p->value);
    std::string prompt = std::string("\n\aPlease enter the new value for '") + (shown ? shown : "") + "' : ";
    nu_free(shown);
    std::string answer;
    // Tells an empty answer, which clears the value, from an abort, which leaves it.
    bool got = false;
    ask_text(
        prompt.c_str(), nullptr, kAborted,
        [&](const char* a) {
            answer = a ? a : "";
            got = true;
        },
        nullptr);
    if (got) set_value(e, p, answer);
}

// ---- moving the marked properties ----

bool marked_box(Editing& e, DbBox* box, PropertyRecord** reference) {
    // Joins the text boxes of the marked properties and picks the one to hold during a drag. False
    // means that none could be measured, and then there is nothing to drag.
    bool any = false;
    *reference = nullptr;
    int rx = 0, ry = 0;
    for (PropertyRecord* p : e.marked()) {
        char* t = property_text(p);
        // A property without text to display is measured by its name, so hidden ones can be moved
        // too.
        if (!t) t = string_dup(p->name ? p->name : "");
        int x, y;
        e.position(p, &x, &y);
        DbBox b{0, 0, 0, 0};
        // The size is made positive because its sign only marks protection. A property whose text
        // does not fit is left out of the box and cannot be the reference, but it stays marked.
        if (text_extents(t, x, y, std::abs(p->size), p->orientation, p->justification, &b, nullptr, nullptr)) {
            message_out("\n\aProperty is too large, skipped: ");
            message_out(t);
            nu_free(t);
            continue;
        }
        nu_free(t);
        if (!any) {
            *box = b;
        } else {
            box->x1 = std::min(box->x1, b.x1);
            box->y1 = std::min(box->y1, b.y1);
            box->x2 = std::max(box->x2, b.x2);
            box->y2 = std::max(box->y2, b.y2);
        }
        // The leftmost property is the reference, and the lower one where two have the same x.
        if (!*reference || x < rx || (x == rx && y < ry)) {
            *reference = p;
            rx = x;
            ry = y;
        }
        any = true;
    }
    return any;
}

void move_marked_by(Editing& e, int dx, int dy) {
    change_marked(e, [dx, dy](PropertyRecord* p) {
        p->x += dx;
        p->y += dy;
    });
}

void paint_marked(Canvas* c, int colour) {
    for (PropertyRecord* p : g.ed.marked()) g.ed.draw_on(c, p, colour);
}

void marked_dropped(int x, int y) {
    int sx, sy;
    // The shift is the snapped point less the reference: a reference at (100,200) dropped at
    // (150,180) moves every marked property by 50 and -20, keeping their places relative to each
    // other.
    snap_point(x, y, &sx, &sy, ed_vars.snapgridsize, 0, 0, 0, 0);
    move_marked_by(g.ed, sx - g.ref_x, sy - g.ref_y);
    g.waiting = false;
}

// The properties were not changed during the drag, so ending the wait is enough.
void marked_abandoned(int, int) { g.waiting = false; }

// True when the move is done at once; false when a drag holds it.
bool sub_move(Editing& e) {
    const PointNode* a = ed_design.digitised;
    // Two digitised points give the move directly, from the first to the snapped second. With
    // fewer, the user drags the text instead.
    if (a && a->next) {
        int sx, sy;
        snap_point(a->next->x, a->next->y, &sx, &sy, ed_vars.snapgridsize, ed_vars.align, 1, a->x, a->y);
        move_marked_by(e, sx - a->x, sy - a->y);
        return true;
    }
    DbBox b{0, 0, 0, 0};
    PropertyRecord* ref = nullptr;
    if (!marked_box(e, &b, &ref)) return true;
    e.position(ref, &g.ref_x, &g.ref_y);
    message_out("\n\aPlease position ... ");
    DragSpec spec;
    spec.paint = paint_marked;
    spec.left = spec.middle = marked_dropped;
    spec.right = spec.abort = marked_abandoned;
    // The last two values tell where in the box the reference lies: a box starting at (90,190)
    // with the reference at (100,200) gives 10 and 10, so the image hangs on the pointer by that
    // property.
    blit_drag(spec, b.x1, b.y1, b.x2, b.y2, g.ref_x - std::min(b.x1, b.x2), g.ref_y - std::min(b.y1, b.y2));
    show_prompt(PROMPT_POINT_POINT);
    g.waiting = true;
    return false;
}

// ---- copying to another object ----

void copy_to(DesignObject* target) {
    // Opens the target in a second Editing, since g.ed still holds the source. Each property
    // travels as text and is added as if typed, so it takes its place and size from the target,
    // and a protected property there keeps its value. The write-back takes its own undo snapshot.
    g_target.open(target);
    for (PropertyRecord* p : g.ed.marked()) {
        char* t = property_format(p->prefix, p->name, p->qualifier, p->value);
        add_property(g_target, t, false);
        nu_free(t);
    }
    g_target.write_back();
    ed_design.modified = 1;
}

void copy_picked(int code, DesignObject* obj) {
    // Cleared first, for every outcome, so that the session goes on with its next sub-command
    // after an abort as well.
    g.waiting = false;
    if (obj)
        if (Canvas* c = canvas()) display_object(c, obj, obj->sel_owner == &ed_design.selection ? COL_SELECT : -1);
    if (code != PICK_LEFT) {
        message_out(kAborted);
    } else if (!obj) {
        message_out("\n\aNo item selected.  Command aborted.");
    } else if (obj == g.ed.obj) {
        message_out("\n\aRecursive copy detected.  Command aborted.");
    } else if (obj->type != OBJ_WIRE && obj->type != OBJ_INSTANCE) {
        message_out("\n\aElement selected for which properties are inappropriate.  Command Aborted.");
    } else {
        copy_to(obj);
    }
}

bool sub_copy(Editing&) {
    // A digitised point names the target at once by the object nearest to it, and the copy is then
    // finished on return.
    if (const PointNode* a = g.next_point ? g.next_point : ed_design.digitised) {
        PickResult hit = db_find_nearest(a->x, a->y, ed_design.objects);
        copy_picked(PICK_LEFT, hit.obj);
        return true;
    }
    show_prompt(" SELECT   |     ABORT    |   ABORT");
    message_out("\n\aPlease select an item to which properties are to be copied.");
    g.waiting = true;
    pick_begin(copy_picked, 1);
    return false;
}

// ---- the sub-command language ----

// The next sub-command from the text; false at its end or at an empty one.
bool next_subcommand(char* letter, std::string* body) {
    std::string& t = g.text;
    if (g.pos >= t.size()) return false;
    // A separator where a sub-command should start is an empty sub-command, which ends the whole
    // text.
    if (t[g.pos] == ';' || t[g.pos] == '+') {
        g.pos = t.size();
        return false;
    }
    std::size_t start = g.pos;
    while (start < t.size() && (t[start] == ' ' || t[start] == '\t')) ++start;
    // A plus separates sub-commands as a semicolon does: "H50+D on" gives H with "50" and then D
    // with "on". In a T sub-command it belongs to the values instead, so that one ends only at a
    // semicolon.
    const bool whole = start < t.size() && (t[start] == 'T' || t[start] == 't');
    std::string out;
    std::size_t i = g.pos;
    for (; i < t.size(); ++i) {
        const char ch = t[i];
        if (ch == ';') break;
        if (ch == '+') {
            if (whole) {
                // In T, a doubled plus is reduced to one.
                if (out.empty() || out.back() != '+') out += '+';
                continue;
            }
            // "@+" stands for a plus that does not separate: "S a@+b" names a+b.
            if (!out.empty() && out.back() == '@') {
                out.back() = '+';
                continue;
            }
            // A plus after an e is kept for numbers such as 1e+5, whatever text the e belongs to.
            if (!out.empty() && (out.back() == 'E' || out.back() == 'e')) {
                out += '+';
                continue;
            }
            break;
        }
        out += ch;
    }
    // Set past the separator before the sub-command runs, so a resumed session starts with the one
    // after it.
    g.pos = i < t.size() ? i + 1 : t.size();
    std::size_t k = out.find_first_not_of(" \t");
    if (k == std::string::npos) {
        g.pos = t.size();
        return false;
    }
    *letter = out[k];
    ++k;
    while (k < out.size() && (out[k] == ' ' || out[k] == '\t')) ++k;
    *body = out.substr(k);
    return true;
}

// False while an interaction holds a sub-command.
bool run_subcommands() {
    // A false return leaves the current member open and g.pos behind the sub-command that waits.
    // When the drag or pick is done, process() calls this again and the remaining text is run on
    // the same member.
    char letter = 0;
    std::string body;
    while (next_subcommand(&letter, &body)) {
        Editing& e = g.ed;
        switch (std::toupper(static_cast<unsigned char>(letter))) {
        case 'A': add_property(e, body.c_str(), false); break;
        case 'G': add_property(e, body.c_str(), true); break;
        case 'C':
            if (!sub_copy(e)) return false;
            break;
        case 'D': sub_visibility(e, body); break;
        case 'F': e.unmark_all(); break;
        case 'H': sub_size(e, body); break;
        // Adds marks to the object's own properties and takes none away from the others.
        case 'I':
            for (PropertyRecord* p = e.edit; p; p = p->next)
                if (!(p->flags & PROP_INHERITED)) p->flags |= PROP_MARKED;
            break;
        case 'J': sub_justification(e, body); break;
        case 'M':
            if (!sub_move(e)) return false;
            break;
        case 'O': sub_orientation(e, body); break;
        case 'R': remove_marked(e); break;
        case 'S': sub_mark_by_name(e, body); break;
        case 'T': sub_values(e, body); break;
        case 'V': sub_change_value(e, body); break;
        default: break;  // P and other letters do nothing
        }
    }
    return true;
}

// ---- the dialog ----

bool required_property(const Editing& e, const PropertyRecord* p) {
    // A value starting with '*' asks to be filled in. The symbol's value is looked at too, so that
    // the property still counts as required after the instance has given it a real value.
    if (p->value && p->value[0] == '*') return true;
    for (const PropertyRecord* s = e.symbol_props(); s; s = s->next)
        if (s->name && p->name && std::strcmp(s->name, p->name) == 0 && s->value && s->value[0] == '*') return true;
    return false;
}

// A positive size qualifies, and a size of 0 only while no property has an order. A protected
// property, with its negative size, is left out unless the symbol has a positive one of the same
// name.
bool model_property(const Editing& e, const PropertyRecord* p, bool ordered) {
    if (p->size > 0 || (!ordered && p->size == 0)) return true;
    for (const PropertyRecord* s = e.symbol_props(); s; s = s->next)
        if (s->name && p->name && std::strcmp(s->name, p->name) == 0 && s->size > 0) return true;
    return false;
}

// The Properties dialog, the core's side: the dialog hands every event here, and the grid and
// the attribute controls are filled and read through its requests.
class PropertiesView {
public:
    // The dialog takes a plain function, so events reach the view through g_open; with no view
    // open they are dropped.
    static void on_event(PropEvent* e) {
        if (g_open && e) g_open->event(*e);
    }
    static PropertiesView* g_open;

private:
    // In the order of the PROP_ATTR_ values, so an index into this array is also the attribute's
    // number.
    static constexpr std::uint16_t kAttributeItems[4] = {PROP_ITEM_VISIBLE, PROP_ITEM_ORIENTATION, PROP_ITEM_HORIZONTAL,
                                                         PROP_ITEM_VERTICAL};
    static constexpr plat::DWORD kNone = 0xFFFFFFFF;

    plat::LRESULT ask(std::uint16_t op, std::uint16_t item, int i = 0, std::uint16_t v = 0, void* p = nullptr) {
        return io_dialog_item_request(dialog_, PropRequest{op, item, i, v, p});
    }

    void event(const PropEvent& e) {
        // Each event brings the dialog's handle, which must be stored before a handler makes its
        // first request.
        dialog_ = e.dialog;
        switch (e.code) {
        case PROP_EVENT_OPENED: opened(); break;
        case PROP_EVENT_SELECTED: selected(); break;
        case PROP_EVENT_CHOSEN: chosen(e.item); break;
        case PROP_EVENT_LEFT:
            // A size that is refused takes the focus back, so the field cannot be left with it.
            if (e.item == PROP_ITEM_SIZE && !size_taken()) ask(PROP_FOCUS, PROP_ITEM_SIZE);
            break;
        case PROP_EVENT_CELL_EDITED: cell_edited(); break;
        case PROP_EVENT_CLICKED: clicked(e.item); break;
        default: break;
        }
    }

    void opened() {
        const char* const* words[4] = {kPropVisibleChoices, kPropOrientationChoices, kPropHorizontalChoices,
                                       kPropVerticalChoices};
        const int counts[4] = {3, 4, 3, 5};
        // Each list begins with an empty entry, shown when the marked properties differ. Choice 0
        // thus means no common value, and choice n + 1 stands for attribute value n.
        for (int k = 0; k < 4; ++k) {
            ask(PROP_ADD_CHOICE, kAttributeItems[k], 0, 0, const_cast<char*>(""));
            for (int n = 0; n < counts[k]; ++n)
                ask(PROP_ADD_CHOICE, kAttributeItems[k], 0, 0, const_cast<char*>(words[k][n]));
        }
        ask(PROP_CHECK, PROP_ITEM_REQUIRED, g.view_mode == 1 ? 1 : 0);
        // In view mode the controls that change something are disabled and the three columns
        // locked, which leaves closing and the information button.
        if (g.view_only) {
            for (std::uint16_t item : {PROP_ITEM_DELETE, PROP_ITEM_MOVE, PROP_ITEM_SIZE, PROP_ITEM_VISIBLE,
                                       PROP_ITEM_ORIENTATION, PROP_ITEM_HORIZONTAL, PROP_ITEM_VERTICAL, PROP_ITEM_OK})
                ask(PROP_ENABLE, item, 0);
            for (int k = 0; k < 3; ++k) ask(PROP_LOCK_COLUMN, PROP_ITEM_GRID, k, 1);
        }
        ask(PROP_ENABLE, PROP_ITEM_INFO, element_doc_available(symbol_name()) ? 1 : 0);
        rebuild();
        fill(true);
        attributes();
    }

    // The marked properties follow the grid's selection.
    void selected() {
        // Both answers hold the row in their high word. Without an end a single row is selected,
        // and the end may lie above the anchor, hence the min and max. The entry row has no
        // property, so at() gives null and nothing is marked for it.
        const plat::DWORD a = plat::DWORD(ask(PROP_GET_ANCHOR, PROP_ITEM_GRID)),
                          b = plat::DWORD(ask(PROP_GET_END, PROP_ITEM_GRID));
        g.ed.unmark_all();
        if (a != kNone) {
            const int first = plat::HIWORD(a), last = b == kNone ? first : int(plat::HIWORD(b));
            for (int r = std::min(first, last); r <= std::max(first, last); ++r)
                if (PropertyRecord* p = at(r)) {
                    p->flags |= PROP_MARKED;
                    current(p);
                }
        }
        attributes();
    }

    void chosen(std::uint16_t item) {
        const auto* found = std::find(std::begin(kAttributeItems), std::end(kAttributeItems), item);
        if (found == std::end(kAttributeItems) || g.ed.marked().empty()) return;
        const int which = int(found - std::begin(kAttributeItems));
        const int choice = int(ask(PROP_CHOICE, item));
        // The empty entry, or no choice at all, changes nothing.
        if (choice <= 0) return;
        set_attribute(which, choice);
        // Visibility is the one attribute with a column of its own, so that cell is enough to
        // refresh.
        for (std::size_t r = 0; r < rows_.size(); ++r)
            if (rows_[r]->flags & PROP_MARKED)
                ask(PROP_SET_CELL, PROP_ITEM_GRID, 2, std::uint16_t(r), const_cast<char*>(visible_word(rows_[r])));
        ask(PROP_REDRAW, PROP_ITEM_GRID, 1);
        attributes();
    }

    void cell_edited() {
        const plat::DWORD cell = plat::DWORD(ask(PROP_EDIT_CELL, PROP_ITEM_GRID));
        if (cell == kNone) return;
        char record[kPropRowSize] = {};
        const int row = plat::HIWORD(cell);
        if (!ask(PROP_GET_ROW, PROP_ITEM_GRID, row, 0, record)) return;
        // Name and value are fixed fields in one record; strnlen keeps the reading within each,
        // even when a field is full and has no terminator.
        const std::string name(record, strnlen(record, PROP_NAME_SIZE));
        const std::string value(record + PROP_NAME_SIZE, strnlen(record + PROP_NAME_SIZE, PROP_VALUE_SIZE));
        edit(row, name, value);
    }

    void clicked(std::uint16_t item) {
        switch (item) {
        case PROP_ITEM_OK:
            // Ending the edit may bring a cell event before the request returns, and that event
            // sets refused_. The flag is therefore cleared first, and testing it first spares the
            // user a second box about the same value.
            refused_ = false;
            ask(PROP_END_EDIT, PROP_ITEM_GRID);
            // A value that the edit just ended refused keeps the dialog, said once.
            if (!refused_ && values_taken() && size_taken()) ask(PROP_END, PROP_ITEM_OK);
            break;
        case PROP_ITEM_CLOSE: ask(PROP_END, PROP_ITEM_CLOSE); break;
        case PROP_ITEM_INFO: show_element_doc(symbol_name()); break;
        case PROP_ITEM_DELETE:
            // Text typed in the entry row goes in, and a new entry row is chosen.
            added_ = false;
            ask(PROP_END_EDIT, PROP_ITEM_GRID);
            // A property just added is not what the user meant to delete, so the empty row is
            // chosen and nothing is removed.
            if (added_) {
                choose(int(rows_.size()));
                break;
            }
            // A size still being typed is taken or refused first, because the reload writes over
            // the field.
            if (!size_taken()) break;
            ::remove_marked(g.ed);
            reload();
            break;
        case PROP_ITEM_MOVE: {
            ask(PROP_END_EDIT, PROP_ITEM_GRID);
            DbBox b{0, 0, 0, 0};
            PropertyRecord* ref = nullptr;
            // The drag needs the canvas, so the dialog ends here and run_dialog starts the move.
            // It stays open when nothing marked can be measured.
            if (size_taken() && marked_box(g.ed, &b, &ref)) ask(PROP_END, PROP_ITEM_MOVE);
            break;
        }
        case PROP_ITEM_REQUIRED:
            ask(PROP_END_EDIT, PROP_ITEM_GRID);
            g.view_mode = ask(PROP_CHECKED, PROP_ITEM_REQUIRED) ? 1 : 2;
            // Rows about to be filtered out must not stay marked, or later commands would act on
            // properties that are not shown.
            g.ed.unmark_all();
            reload();
            break;
        default: break;
        }
    }

    // ---- the rows ----

    PropertyRecord* at(int row) { return row >= 0 && row < int(rows_.size()) ? rows_[std::size_t(row)] : nullptr; }

    // The identity as text, without the value, which is how rows are compared and shown.
    static std::string name_of(const PropertyRecord* p) {
        char* t = property_format(p->prefix, p->name, p->qualifier, nullptr);
        std::string s = text_of(t);
        nu_free(t);
        return s;
    }
    static const char* visible_word(const PropertyRecord* p) {
        return kPropVisibleChoices[std::min(2, p->flags & PROP_VIS_MASK)];
    }

    void notice(const char* format, std::size_t row) {
        char text[128];
        std::snprintf(text, sizeof text, format, long(row));
        io_warning(dialog_, "Loading", text);
    }

    // The rows and the empty entry row after them.
    void fill(bool loading) {
        ask(PROP_DELETE_ROWS, PROP_ITEM_GRID);
        // Runs one step past the last property, and that step appends the empty entry row.
        for (std::size_t r = 0; r <= rows_.size(); ++r) {
            std::string name = r < rows_.size() ? name_of(rows_[r]) : "";
            std::string value = r < rows_.size() ? text_of(rows_[r]->value) : "";
            const char* vis = r < rows_.size() ? visible_word(rows_[r]) : "";
            // Overlong text is cut to leave room for its terminator. The user is told only when
            // the dialog loads; later fills cut in the same way without a box. The property itself
            // is not changed by this.
            if (loading && name.size() >= std::size_t(PROP_NAME_SIZE)) {
                notice("The name of property #%ld has been removed.", r);
                name.resize(PROP_NAME_SIZE - 1);
            }
            if (loading && value.size() >= std::size_t(PROP_VALUE_SIZE)) {
                notice("The value of property #%ld has been chucked.", r);
                value.resize(PROP_VALUE_SIZE - 1);
            }
            char record[kPropRowSize] = {};
            std::memcpy(record, name.data(), std::min(name.size(), std::size_t(PROP_NAME_SIZE - 1)));
            std::memcpy(record + PROP_NAME_SIZE, value.data(),
                        std::min(value.size(), std::size_t(PROP_VALUE_SIZE - 1)));
            std::memcpy(record + PROP_NAME_SIZE + PROP_VALUE_SIZE, vis, std::strlen(vis));
            if (ask(PROP_APPEND_ROW, PROP_ITEM_GRID, 0, 0, record) < 0) {
                io_warning(dialog_, "Loading", "Unable to complete property list.");
                break;
            }
        }
        ask(PROP_REDRAW, PROP_ITEM_GRID, 1);
    }

    void reload() {
        rebuild();
        fill(false);
        choose(0);
    }

    // The row chosen as a click would choose it, and its property marked.
    void choose(int row) {
        // Setting the anchor and end alone marks nothing; selected() reads them back and marks the
        // property, as for a click.
        ask(PROP_SET_ANCHOR, PROP_ITEM_GRID, 0xFFFF, std::uint16_t(row));
        ask(PROP_SET_END, PROP_ITEM_GRID, 0xFFFF, std::uint16_t(row));
        selected();
    }

    void attributes() {
        for (int k = 0; k < 4; ++k) ask(PROP_CHOOSE, kAttributeItems[k], attribute(k));
        // The text is remembered so that size_taken can tell a typed size from the one shown here.
        size_ = size_text();
        ask(PROP_SET_TEXT, PROP_ITEM_SIZE, 0, 0, size_.data());
    }

    void current(const PropertyRecord* p) {
        g.current_name = text_of(p->name);
        g.current_value = text_of(p->value);
        g.has_current = true;
    }

    // Gives the choice to show: the common value plus 1, or 0 when nothing is marked or the values
    // differ. Two properties with orientation 1 give 2, while orientations 1 and 3 give 0.
    int attribute(int which) {
        int agreed = -1;
        for (PropertyRecord* p : g.ed.marked()) {
            const int v = value_of(p, which);
            if (agreed >= 0 && v != agreed) return 0;
            agreed = v;
        }
        return agreed < 0 ? 0 : agreed + 1;
    }

    void set_attribute(int which, int choice) {
        // Undoes the 1 added for the empty entry of the list.
        const int v = choice - 1;
        static const int kBits[4] = {CHANGED_VISIBLE, CHANGED_ORIENTATION, CHANGED_HORIZONTAL, CHANGED_VERTICAL};
        change_marked(g.ed, [&](PropertyRecord* p) {
            switch (which) {
            case PROP_ATTR_VISIBLE: p->flags = (p->flags & ~PROP_VIS_MASK) | v; break;
            case PROP_ATTR_ORIENTATION: p->orientation = v; break;
            // Justification is three times the vertical part plus the horizontal part, and each
            // list replaces its own. From 7, horizontal 0 gives 6, and vertical 4 gives 13.
            case PROP_ATTR_HORIZONTAL: p->justification = p->justification / 3 * 3 + v; break;
            default: p->justification = v * 3 + p->justification % 3; break;
            }
        });
        g.changes |= kBits[which & 3];
        for (PropertyRecord* p : g.ed.marked()) current(p);
    }

    // Empty when the sizes differ or nothing is marked.
    std::string size_text() {
        std::string agreed;
        bool first = true;
        for (PropertyRecord* p : g.ed.marked()) {
            const std::string s = std::to_string(p->size);
            if (!first && s != agreed) return {};
            agreed = s;
            first = false;
        }
        return agreed;
    }

    // The size field as typed; false when its text is no valid size (the box has said so).
    bool size_taken() {
        if (g.view_only) return true;
        char typed[64] = {};
        ask(PROP_GET_LINE, PROP_ITEM_SIZE, 0, sizeof typed, typed);
        const std::string text = typed;
        // An untouched field changes nothing, so marked properties of different sizes keep them
        // when the dialog is accepted.
        if (text == size_) return true;
        std::string t;
        for (char ch : text)
            if (ch != ' ' && ch != '\t') t += ch;
        // Clearing the field means keeping the sizes as they are.
        if (t.empty()) {
            g.changes &= ~CHANGED_SIZE;
            size_ = text;
            return true;
        }
        char* end = nullptr;
        const long v = std::strtol(t.c_str(), &end, 10);
        // The whole text must be a number, so "50x" is refused. Unlike in sub_size, a typed sign
        // is stored as given, so -50 makes a property protected and 50 lifts that.
        if (!end || *end || !((v >= 20 && v <= 10000) || (v >= -10000 && v <= -20))) {
            io_warning(dialog_, "Scale", "Scale must be an integer between (-10000 and -20) or (20 and 10000)");
            return false;
        }
        for (PropertyRecord* p : g.ed.marked()) {
            // Properties that already have this size are passed over, so a symbol's property does
            // not become the instance's own without need.
            if (p->size == v) continue;
            g.ed.draw(p, COL_BACKGROUND);
            g.ed.make_own(p);
            p->size = int(v);
            g.ed.draw(p, COL_PROPERTY);
        }
        g.changes |= CHANGED_SIZE;
        ed_design.modified = 1;
        size_ = text;
        return true;
    }

    // A row's new name and value; the entry row's add a property.
    void edit(int row, const std::string& name, const std::string& value) {
        // Leading blanks go. For a value of blanks alone the search gives npos, and the min turns
        // that into the end of the string, so the result is empty.
        std::string v = value.substr(std::min(value.size(), value.find_first_not_of(' ')));
        if (v.size() > 255) v.resize(255);
        PropertyRecord* p = at(row);
        bool given = true;
        if (!p) {
            if (name.empty()) return;  // a value typed first waits for its name
            add_property(g.ed, (name + ":" + v).c_str(), false);
            added_ = true;
        } else if (name != name_of(p)) {
            // The names of the symbol's properties stay.
            given = !(p->flags & PROP_INHERITED) && !g.ed.symbol_counterpart(p);
            if (given) {
                g.ed.draw(p, COL_BACKGROUND);
                unlink(&g.ed.edit, p);
                free_property(p);
                add_property(g.ed, (name + ":" + v).c_str(), false);
            }
        } else if (v != text_of(p->value)) {
            set_value(g.ed, p, v);
        } else {
            given = false;
        }
        // Needed before rows_ is used again, since the edit may have freed a record it points to.
        rebuild();
        fill(false);
        // The row goes where its name sorts; it stays the chosen one.
        int to = int(rows_.size());
        // A name that the current filter does not show is not found, and the entry row is chosen
        // instead.
        for (std::size_t r = 0; r < rows_.size(); ++r)
            if (name_of(rows_[r]) == name) to = int(r);
        choose(added_ ? int(rows_.size()) : to);
        // The value stays in its cell while the engine's word on it is shown.
        if (given) {
            edited_.push_back(name);
            if (refused(name, v)) refused_ = true;
        }
    }

    // The element of the part, as its netlist names it.
    std::string primitive() const {
        // The edited list comes first, so a value changed in this dialog already counts; the
        // symbol's is the fallback.
        for (const PropertyRecord* p = g.ed.edit; p; p = p->next)
            if (p->name && string_cmpi(p->name, "primitive") == 0) return text_of(p->value);
        for (const PropertyRecord* p = g.ed.symbol_props(); p; p = p->next)
            if (p->name && string_cmpi(p->name, "primitive") == 0) return text_of(p->value);
        return {};
    }

    // Whether the engine refuses a value of a parameter of the part's element; the box says why.
    bool refused(const std::string& name, const std::string& value) {
        const std::string element = primitive();
        // Without an element there is no range to check against, and any value passes.
        if (element.empty()) return false;
        const std::string why = io_parameter_refusal(element.c_str(), name.c_str(), value.c_str());
        if (why.empty()) return false;
        io_warning(dialog_, "Parameter Range", why.c_str());
        return true;
    }

    // Every value edited in the dialog as it stands now is one the engine takes.
    bool values_taken() {
        // Checks what the properties hold now, so a value corrected since then passes and a name
        // deleted since is ignored. The first refusal stops the search, so one box is shown.
        for (const std::string& name : edited_)
            for (const PropertyRecord* p = g.ed.edit; p; p = p->next)
                if (name_of(p) == name && refused(name, text_of(p->value))) return false;
        return true;
    }
    const char* symbol_name() const {
        if (g.ed.list) return g.ed.list->name;
        const DesignObject* o = g.ed.obj;
        return o && o->cell ? o->cell->name : nullptr;
    }

    // Brings stored values into the range of the dialog's lists, so a larger number shows as the
    // last visibility or vertical choice.
    static int value_of(const PropertyRecord* p, int which) {
        switch (which) {
        case PROP_ATTR_VISIBLE: return std::min(2, p->flags & PROP_VIS_MASK);
        case PROP_ATTR_ORIENTATION: return p->orientation & 3;
        case PROP_ATTR_HORIZONTAL: return p->justification % 3;
        default: return std::min(4, p->justification / 3);
        }
    }

    // When some property has an order of 1 or more, rows follow the orders and those with a
    // negative order come last: 2, -1, 1 are listed as 1, 2, -1. Otherwise the order of the edited
    // list is kept. The view mode then filters them.
    void rebuild() {
        rows_.clear();
        bool ordered = false;
        for (PropertyRecord* p = g.ed.edit; p; p = p->next) ordered = ordered || p->order >= 1;
        std::vector<PropertyRecord*> all;
        if (ordered) {
            for (PropertyRecord* p = g.ed.edit; p; p = p->next)
                if (p->order >= 0) all.push_back(p);
            std::stable_sort(all.begin(), all.end(), [](auto* a, auto* b) { return a->order < b->order; });
            for (PropertyRecord* p = g.ed.edit; p; p = p->next)
                if (p->order < 0) all.push_back(p);
        } else {
            for (PropertyRecord* p = g.ed.edit; p; p = p->next) all.push_back(p);
        }
        for (PropertyRecord* p : all) {
            if (g.view_mode == 1 && !required_property(g.ed, p)) continue;
            if (g.view_mode == 2 && !model_property(g.ed, p, ordered)) continue;
            rows_.push_back(p);
        }
    }

    plat::HWND dialog_ = nullptr;
    // Points into g.ed.edit and owns nothing, so rebuild() has to run after any change that adds
    // or removes a property.
    std::vector<PropertyRecord*> rows_;
    std::string size_;                 // the size field's text as last shown or taken
    bool added_ = false;               // the last cell edit added a property from the entry row
    std::vector<std::string> edited_;  // the names whose values were edited
    bool refused_ = false;             // the engine refused the value of the last cell edit
};

PropertiesView* PropertiesView::g_open = nullptr;

// False while the drag of a Move holds the object open.
bool run_dialog() {
    const char* mode = user_var_get("propertymode");
    g.view_only = mode && string_cmpi(mode, "view") == 0;
    g.view_mode = ed_vars.propmodel == 0 ? 0 : ed_vars.propmodel == 1 ? 1 : 2;
    g.changes = 0;
    menu_lock(1);
    DesignObject* o = g.ed.obj;
    PropertiesView view;
    // The view lives on this function's stack, so g_open must be cleared as soon as the dialog
    // returns.
    PropertiesView::g_open = &view;
    const char* name = g.ed.list ? g.ed.list->name : o->type == OBJ_INSTANCE && o->cell ? o->cell->name : nullptr;
    const int r = io_properties_dialog(canvas(), PropertiesView::on_event, name);
    PropertiesView::g_open = nullptr;
    menu_lock(0);
    if (r == PROP_DIALOG_FAILED) {
        message_out("\n\aCould not create the 'Properties' dialog box : reason unknown");
        g.ed.restore();
        return true;
    }
    // Any other ending is a cancel. The restored lists still go through close_current, where
    // comparing them with the object's own decides whether there is an undo step.
    if (r != PROP_ITEM_OK && r != PROP_ITEM_MOVE) {
        g.ed.restore();
        return true;
    }
    // A list of no instance has no cell to tell the project manager of.
    if (o && o->cell && o->cell->path) io_project_notify_name(o->cell->path);
    if (g.changes) ed_design.modified = 1;
    if (r == PROP_ITEM_MOVE) return sub_move(g.ed);
    return true;
}

bool open_next() {
    if (g.list) {
        // A list is a single member, so a second call ends the session.
        if (g.index > 0) return false;
        g.ed.open_list(*g.list);
        g.opened = true;
        g.pos = 0;
        return true;
    }
    while (g.index < g.members.size()) {
        DesignObject* o = g.members[g.index];
        if (o->type == OBJ_WIRE || o->type == OBJ_INSTANCE) {
            // Cut from the selection for the measurement, as in layout(), so that g.before covers
            // this object alone.
            DesignObject* keep = o->sel_next;
            o->sel_next = nullptr;
            db_list_extents(o, 1, &g.before, nullptr, nullptr);
            o->sel_next = keep;
            g.ed.open(o);
            g.opened = true;
            g.pos = 0;
            return true;
        }
        message_out("\nElement selected for which properties are inappropriate: skipping");
        ++g.index;
    }
    return false;
}

void close_current() {
    DesignObject* o = g.ed.obj;
    // Must come before the measurement below, which is made on the object with its new properties.
    g.ed.write_back();
    g.opened = false;
    // A list has no object on the canvas, so there is nothing to repaint.
    if (!o) {
        ++g.index;
        return;
    }
    DbBox after{0, 0, 0, 0};
    DesignObject* keep = o->sel_next;
    o->sel_next = nullptr;
    db_list_extents(o, 1, &after, nullptr, nullptr);
    o->sel_next = keep;
    // Covers the old and the new extents together with a margin of 19, so text that moved or went
    // is cleared as well.
    repaint_area(canvas(), std::min(g.before.x1, after.x1) - 19, std::min(g.before.y1, after.y1) - 19,
                 std::max(g.before.x2, after.x2) + 19, std::max(g.before.y2, after.y2) + 19, 1);
    ++g.index;
}

void finish() {
    const bool dialog = g.dialog;
    // The state is not reset as a whole, because the current property must stay readable. The
    // continuation taken off here is the one pushed when the session started.
    g.active = false;
    g.members.clear();
    pop_continuation();
    clear_points(0);
    if (dialog) cm_redraw("");
}

void resume(const char*) {
    // While a drag or pick still holds the editor, the call is too early and changes nothing.
    // Otherwise the wait is over, even if its handler did not clear the flag.
    if (g.waiting && ed_locked()) return;
    g.waiting = false;
    process();
}

void process() {
    // Each round handles one member from opening to closing. After a wait the member is still
    // open, so the first part is skipped: the dialog is not shown again after its Move, and
    // sub-commands go on from g.pos.
    for (;;) {
        if (!g.opened) {
            if (!open_next()) {
                finish();
                return;
            }
            if (g.dialog) {
                if (!run_dialog()) return;
            } else {
                // Each member starts again with the first digitised point.
                g.next_point = ed_design.digitised;
            }
        }
        if (!g.dialog && !run_subcommands()) return;
        if (g.waiting) return;
        close_current();
    }
}

}  // namespace

void cm_property(const char* args) {
    if (!ed_design.selection) {
        // Without a selection the objects are looked for at the digitised points, and this command
        // is passed along to be run on them.
        select_at_points(cm_property, args, kNoSet, nullptr);
        return;
    }
    if (g.active) return;
    g = PropState{};
    g.active = true;
    for (DesignObject* o = ed_design.selection; o; o = o->sel_next) g.members.push_back(o);
    g.text = args ? args : "";
    // A command without text opens the dialog; with text it runs the sub-commands.
    g.dialog = g.text.find_first_not_of(" \t") == std::string::npos;
    // Pushed before processing, because process() may finish at once and finish() pops it.
    push_continuation(resume);
    process();
}

void property_dialog_on_list(const PropertyListTarget& target) {
    if (g.active) return;
    g = PropState{};
    g.active = true;
    // The target is copied, but it points to the head of the caller's list, which must stay valid
    // until the session ends, since write_back stores the new list there.
    g.list = target;
    g.dialog = true;
    push_continuation(resume);
    process();
}

bool property_last_current(std::string* name, std::string* value) {
    // Without a current property the two strings are left as they were.
    if (!g.has_current) return false;
    *name = g.current_name;
    *value = g.current_value;
    return true;
}

void prop_state_reset() {
    // The lists must be freed before the assignment, which only overwrites their pointers. The
    // target of a copy is released too, as it is held outside g.
    g.ed.release();
    g_target.release();
    g = PropState{};
}
