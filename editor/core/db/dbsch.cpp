/*
 * Holds a schematic design in memory as singly linked lists of objects, with their points, labels,
 * properties and pins, and does the creating, picking, moving, joining and deleting of them. The
 * design, its selection and its symbol definitions hang on the shared ed_design. Changing a wire's
 * route or an object's position follows one order: the undo record is written while the old state
 * stands, the shape is changed, and the position index is told. A connection is stored on both
 * sides, as the wire's start or end link and as a pin record of the target, so joining and
 * deleting go through db_connect and db_disconnect, which change the two together. Symbols come
 * from a reader registered at run time, are kept as cells, and become instances by copying a
 * cell's prototype. Net work and drawing are reached through hooks that may be unset.
 */
#include "dbsch.h"

#include <algorithm>
#include <climits>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <vector>

#include "dbindex.h"
#include "dbutil.h"
#include "edhooks.h"
#include "edmem.h"
#include "edstring.h"
#include "edutil.h"
#include "undodb.h"
#include "variables.h"

DesignState ed_design;
// Success is tested by comparing this pointer, not the characters, so a reader must return DB_DONE
// itself: another string that reads "done" counts as a failure in cell_load.
const char* const DB_DONE = "done";
const char* const READ_UNABLE_TO_LOAD = "\nUnable to load schematic '%s'";

namespace {
// Null until db_set_symbol_reader is called; until then cell_load can hand out just the cells that
// are already in the design.
SymbolReader g_symbol_reader = nullptr;
}  // namespace

namespace {

// The functions that build records set just the fields they are given and count on the others
// being zero: a new record has no next, a new pin no wire, a new object no selection owner. Null
// on failure, which the callers test.
template <class T>
T* zalloc() {
    return static_cast<T*>(nu_record_calloc(sizeof(T)));
}

// Squares in 64 bits, since a distance of 100000 units already squares to 10000000000, far beyond
// an int.
long long sq(long long v) { return v * v; }

// Rounds halves away from zero, 2.5 to 3 and -2.5 to -3, so that a shape and its mirror image
// about zero round to the same size.
int round_half_away(double v) { return static_cast<int>(v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5)); }

}  // namespace

// ---------------------------------------------------------------------------------------
// Net hooks

DbNetHooks& db_net_hooks() {
    // Built on the first call, so a hook can be registered from another file's static initialiser
    // whatever the order in which the files are initialised.
    static DbNetHooks hooks;
    return hooks;
}

// With no hook set, nothing is reconnected and 1 is returned.
int db_reconnect(DesignObject* obj) { return db_net_hooks().reconnect ? db_net_hooks().reconnect(obj) : 1; }

int db_bus_width(const char* name) { return db_net_hooks().bus_width ? db_net_hooks().bus_width(name) : 1; }

// Answers 1 for a wire and 2 for a connector that bears the name, whichever comes first in the
// list, and 0 for none. Other instances with that label are passed over. The two ignored objects
// let a caller ask about a name that its own objects already carry. A registered hook replaces
// this walk altogether.
int db_name_in_use(const char* name, DesignObject* ignore1, DesignObject* ignore2) {
    if (db_net_hooks().name_in_use) return db_net_hooks().name_in_use(name, ignore1, ignore2);
    if (!name) return 0;
    for (DesignObject* o = ed_design.objects; o; o = o->next) {
        if (o == ignore1 || o == ignore2) continue;
        const char* l = object_label_text(o);
        if (!l || std::strcmp(l, name) != 0) continue;
        if (o->type == OBJ_WIRE) return 1;
        if (o->type == OBJ_INSTANCE && is_connector(o)) return 2;
    }
    return 0;
}

// ---------------------------------------------------------------------------------------
// Creation and linking

DesignObject* db_new_object(int type, int rotation, PointNode* points, int label_size, int label_orientation,
                            TextRecord* labels, CellDefinition* cell, PinRecord* pins) {
    // The new object takes over the points, labels and pins, which db_free_object later frees with
    // it, while the cell is shared and stays with the design. It is neither linked nor logged
    // here. On a null return the lists still belong to the caller.
    auto* o = zalloc<DesignObject>();
    if (!o) return nullptr;
    o->type = type;
    o->rotation = rotation;
    o->points = points;
    o->label_size = label_size;
    o->label_orientation = label_orientation;
    o->labels = labels;
    o->cell = cell;
    o->pins = pins;
    return o;
}

DesignObject* db_add_object(int type, int rotation, PointNode* points, int label_size, int label_orientation,
                            TextRecord* labels, CellDefinition* cell, PinRecord* pins, DesignObject** head) {
    DesignObject* o = db_new_object(type, rotation, points, label_size, label_orientation, labels, cell, pins);
    if (!o) return nullptr;
    // The object is linked before it is logged, so the undo log is told of an object that already
    // stands in its list.
    db_push(o, head);
    undo_log_created(o, head);
    return o;
}

// New objects go on the front, so list order is newest first. The position index relies on this:
// it walks from the head to the first object it knows, and one inserted further down while the
// index is built would not be noticed.
void db_push(DesignObject* obj, DesignObject** head) {
    obj->next = *head;
    *head = obj;
}

// Splices a whole chain on behind the last object without touching its links; an empty chain
// leaves the list as it was.
void db_append_list(DesignObject** head, DesignObject* list) {
    while (*head) head = &(*head)->next;
    *head = list;
}

// The order matters: the two opposite corners come first, so that code reading just the first two
// points still gets the full box, and the other two corners follow.
PointNode* corner_points(int x1, int y1, int x2, int y2) {
    PointNode* pts = nullptr;
    point_append(x1, y1, &pts);
    point_append(x2, y2, &pts);
    point_append(x1, y2, &pts);
    point_append(x2, y1, &pts);
    return pts;
}

PointNode* point_new(int x, int y) {
    auto* p = zalloc<PointNode>();
    if (p) {
        p->x = x;
        p->y = y;
    }
    return p;
}

// Walks to the end on each call, so building a long route this way costs time with the square of
// its length; copy_point_list keeps hold of the tail instead. If there is no memory the list is
// left as it was.
PointNode* point_append(int x, int y, PointNode** head) {
    PointNode* p = point_new(x, y);
    if (!p) return nullptr;
    while (*head) head = &(*head)->next;
    *head = p;
    return p;
}

TextRecord* text_append(int x, int y, int size, int orientation, int justification, const char* text,
                        TextRecord** head) {
    auto* t = zalloc<TextRecord>();
    if (!t) return nullptr;
    // A null text is stored as an empty string, so a record made here can be handed to strcmp, as
    // the name searches and rename_walk do.
    t->text = string_dup(text ? text : "");
    t->x = x;
    t->y = y;
    t->size = size;
    t->orientation = orientation;
    t->justification = justification;
    while (*head) head = &(*head)->next;
    *head = t;
    return t;
}

// With copy set, the four strings are duplicated and the caller keeps its own. Without it the
// record takes over the pointers, so they must come from the allocator that nu_free serves,
// because free_property releases them. After a null return they are still the caller's.
PropertyRecord* property_append(int x, int y, int size, int orientation, int justification, int flags, char* prefix,
                                char* name, char* qualifier, char* value, int copy, PropertyRecord** head) {
    auto* p = zalloc<PropertyRecord>();
    if (!p) return nullptr;
    p->prefix = copy ? string_dup(prefix) : prefix;
    p->name = copy ? string_dup(name) : name;
    p->qualifier = copy ? string_dup(qualifier) : qualifier;
    p->value = copy ? string_dup(value) : value;
    p->x = x;
    p->y = y;
    p->size = size;
    p->orientation = orientation;
    p->justification = justification;
    p->flags = flags;
    // Set by hand because the zero that zalloc leaves would be a different order value.
    p->order = -1;
    while (*head) head = &(*head)->next;
    *head = p;
    return p;
}

// Makes both the pins of a symbol and the junction records that db_connect hangs on a wire or bus.
// The record takes over names and props, and starts with no wire.
PinRecord* db_new_pin(int x, int y, TextRecord* names, int kind, int tag, PropertyRecord* props) {
    auto* p = zalloc<PinRecord>();
    if (!p) return nullptr;
    p->x = x;
    p->y = y;
    p->names = names;
    p->kind = kind;
    p->tag = tag;
    p->props = props;
    return p;
}

void pin_append(PinRecord* pin, NuRef<PinRecord>* head) {
    // The head is a NuRef and not a plain pointer, so the walk cannot start from its address as
    // the other append functions do, and the empty list is a case of its own.
    if (!*head) {
        *head = pin;
        return;
    }
    PinRecord* last = *head;
    while (last->next) last = last->next;
    last->next = pin;
}

// What the numbers mean depends on the kind: cell_from_symbol reads number1 as the style of a
// drawn item and, for an arc, number2 as the start and orientation as the extent.
SymbolItem* db_new_item(int kind, int number1, int orientation, int number2, PointNode* points, PinRecord* pin,
                        TextRecord* texts) {
    auto* it = zalloc<SymbolItem>();
    if (!it) return nullptr;
    it->kind = kind;
    it->number1 = number1;
    it->orientation = orientation;
    it->number2 = number2;
    it->points = points;
    it->pin = pin;
    it->texts = texts;
    return it;
}

// Pushing on the head leaves the items in the reverse of the order they were read, which
// cell_from_symbol turns round again.
SymbolItem* db_push_item(int kind, int number1, int orientation, int number2, PointNode* points, PinRecord* pin,
                         TextRecord* texts, SymbolItem** head) {
    SymbolItem* it = db_new_item(kind, number1, orientation, number2, points, pin, texts);
    if (!it) return nullptr;
    it->next = *head;
    *head = it;
    return it;
}

// Adds the points where an arc crosses a multiple of 90 degrees, its outermost points, so that a
// box around the list encloses the curve. The first point is the centre. From 45 over 180 degrees
// the boundaries 90 and 180 lie inside, giving (cx, cy + radius) and (cx - radius, cy). A negative
// extent is covered by sorting the two ends.
void arc_quadrant_points(PointNode* points, double start, int extent, int radius) {
    if (!points) return;
    const int cx = points->x, cy = points->y;
    // Turns beyond the first pass the same quadrant boundaries again: they add nothing.
    const double lo = std::min(start, start + extent), hi = std::min(std::max(start, start + extent), lo + 360.0);
    for (int b = static_cast<int>(std::floor(lo / 90.0)) * 90; b <= hi; b += 90) {
        // Boundaries at the ends themselves are left out: an arc from 0 over 90 degrees adds no
        // point.
        if (b <= lo || b >= hi) continue;
        // The remainder of a negative number is negative in C++, so 4 is added before the second
        // remainder: -90 gives quadrant 3 and not -1, which would index outside the tables.
        const int q = ((b / 90) % 4 + 4) % 4;
        static const int ux[4] = {1, 0, -1, 0}, uy[4] = {0, 1, 0, -1};
        point_append(cx + ux[q] * radius, cy + uy[q] * radius, &points);
    }
}

void copy_point_list(const PointNode* src, PointNode** dst) {
    while (*dst) dst = &(*dst)->next;
    // The copies go behind whatever the destination already holds. If memory runs out the list
    // ends, properly terminated, at the last point that was made.
    for (; src; src = src->next) {
        *dst = point_new(src->x, src->y);
        if (!*dst) return;
        dst = &(*dst)->next;
    }
}

void copy_text_list(const TextRecord* src, TextRecord** dst) {
    for (; src; src = src->next)
        text_append(src->x, src->y, src->size, src->orientation, src->justification, src->text, dst);
}

// Copies one property with no link to its neighbours. Position, flags and order come over with the
// structure.
PropertyRecord* copy_property(const PropertyRecord* s) {
    auto* p = zalloc<PropertyRecord>();
    if (!p) return nullptr;
    *p = *s;
    // After the structure copy both records point at the same strings, so each is duplicated;
    // otherwise freeing one property would leave the other with dead pointers.
    p->prefix = string_dup(s->prefix);
    p->name = string_dup(s->name);
    p->qualifier = string_dup(s->qualifier);
    p->value = string_dup(s->value);
    p->next = nullptr;
    return p;
}

void copy_property_list(const PropertyRecord* src, PropertyRecord** dst) {
    while (*dst) dst = &(*dst)->next;
    for (; src; src = src->next) {
        *dst = copy_property(src);
        if (!*dst) return;
        dst = &(*dst)->next;
    }
}

// Copies names and properties in full but not the wire, so copied pins start out unconnected even
// when the source is wired.
void copy_pin_list(const PinRecord* src, NuRef<PinRecord>* dst) {
    for (; src; src = src->next) {
        TextRecord* names = nullptr;
        copy_text_list(src->names, &names);
        PropertyRecord* props = nullptr;
        copy_property_list(src->props, &props);
        PinRecord* p = db_new_pin(src->x, src->y, names, src->kind, src->tag, props);
        if (!p) return;
        pin_append(p, dst);
    }
}

void db_set_text(TextRecord* t, int x, int y, int size, int orientation, int justification, const char* text,
                 DesignObject* owner, int record) {
    if (!t) return;
    // Logged before anything changes, as the old text and position are still in the record at this
    // point.
    if (record) undo_log_text_changed(t, owner);
    // The copy is made before the old string is freed because text may be that very string:
    // wire_replace_label passes t->text back in just to move a label.
    char* copy = string_dup(text ? text : "");
    nu_free(t->text);
    t->text = copy;
    t->x = x;
    t->y = y;
    t->size = size;
    t->orientation = orientation;
    t->justification = justification;
}

void db_unlink_sub(PropertyRecord* prop, PropertyRecord** head, DesignObject* owner) {
    for (PropertyRecord** pp = head; *pp; pp = &(*pp)->next) {
        if (*pp == prop) {
            // Logged while the record is still in its list, so its place can still be read from
            // its neighbours.
            undo_log_property_removed(prop, head, owner);
            *pp = prop->next;
            prop->next = nullptr;
            // While undo is recording, the log has been handed this very record, so it has to
            // outlive the removal. Otherwise nobody else holds it and it goes now.
            if (!undo_recording()) free_property(prop);
            return;
        }
    }
}

void undo_unlink_text(TextRecord* text, TextRecord** head, DesignObject* owner) {
    for (TextRecord** pp = head; *pp; pp = &(*pp)->next) {
        if (*pp == text) {
            undo_log_text_removed(text, head, owner);
            *pp = text->next;
            // Must be cleared before the free below, since free_text_list releases everything that
            // follows the record it is given.
            text->next = nullptr;
            if (!undo_recording()) free_text_list(text);
            return;
        }
    }
}

// ---------------------------------------------------------------------------------------
// Freeing

namespace {
// Frees a singly linked chain, one record at a time, reading the link before the record goes.
template <class T, class FreeOne>
void free_chain(T* p, FreeOne free_one) {
    while (p) {
        T* n = p->next;
        free_one(p);
        p = n;
    }
}
}  // namespace

void free_point_list(PointNode* p) {
    free_chain(p, [](PointNode* q) { nu_free(q); });
}

void free_text_list(TextRecord* t) {
    free_chain(t, [](TextRecord* q) {
        nu_free(q->text);
        nu_free(q);
    });
}

// Frees one property and not those behind it; the lists go through free_property_list.
void free_property(PropertyRecord* p) {
    if (!p) return;
    nu_free(p->prefix);
    nu_free(p->name);
    nu_free(p->qualifier);
    nu_free(p->value);
    nu_free(p);
}

void free_property_list(PropertyRecord* p) { free_chain(p, free_property); }

// Frees the whole chain from p on, so a single record has to be unlinked and its next cleared
// first, as db_disconnect does. The wires that the pins refer to are not touched.
void free_pin_list(PinRecord* p) {
    free_chain(p, [](PinRecord* q) {
        free_text_list(q->names);
        free_property_list(q->props);
        nu_free(q);
    });
}

// Frees what an item still owns. Code that moves a pin or a text chain out of an item must null
// that field first, as cell_from_symbol does, or the moved records die with the item.
void free_item_list(SymbolItem* it) {
    free_chain(it, [](SymbolItem* q) {
        nu_free(q->word);
        free_text_list(q->texts);
        free_point_list(q->points);
        free_pin_list(q->pin);
        nu_free(q);
    });
}

void dlist_free_elements(DisplayElement* d) {
    free_chain(d, [](DisplayElement* q) {
        nu_free(q->xy);
        nu_free(q);
    });
}

// Releases the memory of one object and nothing more. It does not take the object out of the
// design, the selection, the index or the links of its wires, which is the work of
// db_delete_object, and it leaves the shared cell alone.
void db_free_object(DesignObject* obj) {
    if (!obj) return;
    free_point_list(obj->points);
    free_text_list(obj->labels);
    free_property_list(obj->props);
    free_pin_list(obj->pins);
    nu_free(obj);
}

void db_free_object_list(DesignObject* list) { free_chain(list, db_free_object); }

void cell_free(CellDefinition* c) {
    if (!c) return;
    nu_free(c->name);
    nu_free(c->path);
    dlist_free_elements(c->dlist);
    free_text_list(c->labels);
    // The prototype points back at this cell, but db_free_object does not follow that link, so the
    // two do not free each other in a circle.
    db_free_object(c->proto);
    nu_free(c);
}

// Empties the design and leaves it ready for a new one. The pointers are nulled as their lists go,
// so calling it on an empty design does no harm.
void db_free_design() {
    db_free_object_list(ed_design.objects);
    ed_design.objects = nullptr;
    for (CellDefinition* c = ed_design.cells; c;) {
        CellDefinition* n = c->next;
        cell_free(c);
        c = n;
    }
    ed_design.cells = nullptr;
    undo_free_all();
    free_point_list(ed_design.digitised);
    ed_design.digitised = nullptr;
    // A count of zero also tells snap_to_object that there is no previous point to line up with.
    ed_design.ndigitised = 0;
    free_text_list(ed_design.tools);
    free_text_list(ed_design.comments);
    free_property_list(ed_design.props);
    ed_design.tools = ed_design.comments = nullptr;
    ed_design.props = nullptr;
    // Dropped without a walk, because the selection is chained through the objects, which are
    // already freed here. select_clear would read them.
    ed_design.selection = nullptr;
    ed_vars.uniqueid = 0;
}

// ---------------------------------------------------------------------------------------
// Selection

int select_add(DesignObject* obj, DesignObject** head) {
    // An object has a single sel_next, so it can be in one selection list at a time, and sel_owner
    // holds the address of that list's head. Adding twice to the same list is refused with 0. An
    // object that sits in another list must be removed from it first, as its link is overwritten.
    if (obj->sel_owner == head) return 0;
    obj->sel_owner = head;
    obj->sel_next = *head;
    *head = obj;
    return 1;
}

// Answers 0 and changes nothing when the object is not in this list. The owner is cleared with the
// link so that is_selected_in and select_add see the object as free.
int select_remove(DesignObject* obj, DesignObject** head) {
    for (DesignObject** pp = head; *pp; pp = &(*pp)->sel_next) {
        if (*pp == obj) {
            *pp = obj->sel_next;
            obj->sel_next = nullptr;
            obj->sel_owner = nullptr;
            return 1;
        }
    }
    return 0;
}

int is_selected_in(const DesignObject* obj, DesignObject* const* head) { return obj->sel_owner == head; }

// Clears the owners but keeps the sel_next links, so a caller can still walk the chain afterwards.
// select_clear drops both.
void select_clear_list(DesignObject* first) {
    for (DesignObject* o = first; o; o = o->sel_next) o->sel_owner = nullptr;
}

void select_clear() {
    for (DesignObject* o = ed_design.selection; o;) {
        // Read first, because the link is cleared two steps below.
        DesignObject* n = o->sel_next;
        o->sel_owner = nullptr;
        o->sel_next = nullptr;
        o = n;
    }
    ed_design.selection = nullptr;
}

// ---------------------------------------------------------------------------------------
// Accessors and queries

int point_count(const PointNode* p) {
    int n = 0;
    for (; p; p = p->next) ++n;
    return n;
}

const PointNode* last_point(const PointNode* p) {
    if (!p) return nullptr;
    while (p->next) p = p->next;
    return p;
}

// The first label serves as the name of a wire or instance; an object without labels gives null,
// which callers must test before comparing.
const char* object_label_text(const DesignObject* obj) { return obj && obj->labels ? obj->labels->text : nullptr; }

CellDefinition* cell_find(const char* name) {
    for (CellDefinition* c = ed_design.cells; c; c = c->next)
        if (std::strcmp(c->name, name) == 0) return c;
    return nullptr;
}

// Finds the first instance whose label begins with the text, with case counted. An empty text
// matches the first instance that has a label at all.
DesignObject* find_port_prefix(const char* text, DesignObject* list) {
    std::size_t n = std::strlen(text);
    for (DesignObject* o = list; o; o = o->next) {
        const char* l = object_label_text(o);
        if (o->type == OBJ_INSTANCE && l && std::strncmp(l, text, n) == 0) return o;
    }
    return nullptr;
}

DesignObject* find_port_name(const char* text, DesignObject* list) {
    for (DesignObject* o = list; o; o = o->next) {
        const char* l = object_label_text(o);
        if (o->type == OBJ_INSTANCE && l && string_cmpi(l, text) == 0) return o;
    }
    return nullptr;
}

// The first instance of that exact name decides: 2 for a connector, 1 for another instance, 0 when
// the name is not found.
int db_instance_name_state(const char* name, DesignObject* list) {
    for (DesignObject* o = list; o; o = o->next) {
        const char* l = object_label_text(o);
        if (o->type == OBJ_INSTANCE && l && std::strcmp(l, name) == 0) return is_connector(o) ? 2 : 1;
    }
    return 0;
}

// Works out the box of a text around its anchor, in the unturned position first, then turned and
// moved. With four characters, a textaspect of 100, size 100 and justification 0, the width is 4 *
// 100 * 0.24 = 96 and the box runs from (x, y - 7) to (x + 96, y + 17). Justification 4 centres it
// and shifts it up the table by one row, giving x - 48 to x + 48 and y to y + 24. Answers 1, with
// box untouched, when the result would be too large.
int text_extents(const char* text, int x, int y, int size, int orientation, int justification, DbBox* box, int* pen_dx,
                 int* pen_dy) {
    double n = text ? static_cast<double>(std::strlen(text)) : 0.0;
    double w = n * ed_vars.textaspect * 0.24;
    static const double voff[5] = {0, 7, -5, -15, -17};
    // Justification packs two values: the remainder by 3 places the text at, centred on or ending
    // at the anchor, and the quotient picks one of five vertical offsets. Values outside the range
    // fall back to 0.
    int hj = justification % 3, vj = justification / 3;
    if (hj < 0) hj = 0;
    if (vj < 0 || vj > 4) vj = 0;
    double h = hj == 0 ? 0 : hj == 1 ? -w / 2 : -w;
    double v = voff[vj];
    // The sign of a size is not part of its measure: db_connect turns 45 into -45 on a wired pin,
    // and the box must stay the same.
    double m = std::fabs(static_cast<double>(size)) * 0.01;
    double c[3][2] = {{m * h, m * (v - 7)}, {m * (w + h), m * (v + 17)}, {m * h, m * v}};
    for (auto& p : c) {
        double px = p[0], py = p[1];
        // The codes do not count quarter turns: 1 is one quarter, 2 is a quarter the other way and
        // 3 is the half turn. text_justify converts between these codes and a plain count.
        switch (orientation & 3) {
        case 1:
            p[0] = -py;
            p[1] = px;
            break;
        case 2:
            p[0] = py;
            p[1] = -px;
            break;
        case 3:
            p[0] = -px;
            p[1] = -py;
            break;
        default: break;
        }
        // Half the int range is the limit, checked before the conversion, so that the rounding and
        // the sums below stay within an int.
        if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || std::fabs(p[0] + x) > INT_MAX / 2 ||
            std::fabs(p[1] + y) > INT_MAX / 2)
            return 1;
    }
    int ax = round_half_away(c[0][0]), ay = round_half_away(c[0][1]);
    int bx = round_half_away(c[1][0]), by = round_half_away(c[1][1]);
    box->x1 = x + std::min(ax, bx);
    box->y1 = y + std::min(ay, by);
    box->x2 = x + std::max(ax, bx);
    box->y2 = y + std::max(ay, by);
    if (pen_dx) *pen_dx = round_half_away(c[2][0]);
    if (pen_dy) *pen_dy = round_half_away(c[2][1]);
    return 0;
}

namespace {

// A non-zero which follows the selection chain instead of the design list, so the extents
// functions serve both.
DesignObject* link_next(const DesignObject* o, int which) { return which ? o->sel_next : o->next; }

// Text box of a label, with the overflow message of the callers.
bool label_box(const TextRecord* t, DbBox* b) {
    if (text_extents(t->text, t->x, t->y, t->size, t->orientation, t->justification, b, nullptr, nullptr)) {
        message_outf("\nString caused a math overflow, ignoring: %s", t->text ? t->text : "");
        return false;
    }
    return true;
}

// Grows a box over points and text boxes, and remembers how far the anchor of whatever set the
// left and the top edge lies from that edge. A text anchored at x 10 whose box starts at -86
// leaves ax = 96; a point further left at -100 then sets it to 0. On a tie the earlier one keeps
// the edge. Until something has been added, the box is zero and any is false.
struct ExtentAcc {
    bool any = false;
    DbBox b{0, 0, 0, 0};
    int ax = 0, ay = 0;
    void point(int x, int y) { box(x, y, x, y, x, y); }
    // A box whose anchor is (px, py).
    void box(int x1, int y1, int x2, int y2, int px, int py) {
        if (!any) {
            b = {x1, y1, x2, y2};
            ax = px - x1;
            ay = py - y1;
            any = true;
            return;
        }
        if (x1 < b.x1) {
            b.x1 = x1;
            ax = px - x1;
        }
        if (y1 < b.y1) {
            b.y1 = y1;
            ay = py - y1;
        }
        b.x2 = std::max(b.x2, x2);
        b.y2 = std::max(b.y2, y2);
    }
    void object_points(const DesignObject* o) {
        for (const PointNode* p = o->points; p; p = p->next) point(p->x, p->y);
        for (const PinRecord* p = o->pins; p; p = p->next) point(p->x, p->y);
    }
};

}  // namespace

// Measures points, pins and the labels of text objects; labels of wires, instances and notes do
// not count here, unlike in db_list_bounds. An empty list gives a zero box, zero offsets and the
// answer 0.
int db_list_extents(DesignObject* first, int which, DbBox* box, int* anchor_dx, int* anchor_dy) {
    ExtentAcc acc;
    for (DesignObject* o = first; o; o = link_next(o, which)) {
        acc.object_points(o);
        if (o->type == OBJ_TEXT) {
            for (const TextRecord* t = o->labels; t; t = t->next) {
                DbBox tb;
                if (label_box(t, &tb)) acc.box(tb.x1, tb.y1, tb.x2, tb.y2, t->x, t->y);
            }
        }
    }
    // Points set their edge themselves: only a text leaves an offset.
    *box = acc.b;
    if (anchor_dx) *anchor_dx = acc.any ? acc.ax : 0;
    if (anchor_dy) *anchor_dy = acc.any ? acc.ay : 0;
    return acc.any ? 1 : 0;
}

// Counts the labels of whatever is not a note, whose points still count. Each text passes its own
// corner as the anchor, since offsets are not reported.
void db_list_bounds(DesignObject* first, int which, DbBox* box) {
    ExtentAcc acc;
    for (DesignObject* o = first; o; o = link_next(o, which)) {
        acc.object_points(o);
        if (o->type == OBJ_NOTE) continue;
        for (const TextRecord* t = o->labels; t; t = t->next) {
            DbBox tb;
            if (label_box(t, &tb)) acc.box(tb.x1, tb.y1, tb.x2, tb.y2, tb.x1, tb.y1);
        }
    }
    *box = acc.b;
}

// The borders belong to the window, and x1, y1 must be the smaller corner. One point or pin
// outside is enough to answer 0. Labels matter for text objects alone, and one whose box cannot be
// computed is passed over.
int db_within_window(const DesignObject* o, int x1, int y1, int x2, int y2) {
    auto inside = [&](int x, int y) { return x >= x1 && x <= x2 && y >= y1 && y <= y2; };
    for (const PointNode* p = o->points; p; p = p->next)
        if (!inside(p->x, p->y)) return 0;
    for (const PinRecord* p = o->pins; p; p = p->next)
        if (!inside(p->x, p->y)) return 0;
    if (o->type == OBJ_TEXT) {
        for (const TextRecord* t = o->labels; t; t = t->next) {
            DbBox b;
            if (!label_box(t, &b)) continue;
            if (!inside(b.x1, b.y1) || !inside(b.x2, b.y2)) return 0;
        }
    }
    return 1;
}

// The area is widened by 19 units on each side, so 0 to 100 becomes -19 to 119. A route then
// counts as touching unless both ends of each segment lie beyond one common side. That is a coarse
// test: a slanting segment from (-100, 50) to (50, -100) passes outside the corner and is still
// reported.
int object_in_area(const DesignObject* o, int x1, int y1, int x2, int y2) {
    x1 -= 19;
    y1 -= 19;
    x2 += 19;
    y2 += 19;
    // One bit for each side that the point lies beyond; 0 means inside. Two codes with a common
    // bit mean that the straight line between the points cannot reach the area.
    auto code = [&](int x, int y) {
        int c = 0;
        if (x < x1) c |= 1;
        if (x > x2) c |= 2;
        if (y < y1) c |= 4;
        if (y > y2) c |= 8;
        return c;
    };
    const PointNode* p = o->points;
    if (p) {
        int prev = code(p->x, p->y);
        for (const PointNode* q = p->next; q; q = q->next) {
            int c = code(q->x, q->y);
            if ((c & prev) == 0) return 1;
            prev = c;
        }
        // Serves a list with a single point, which has no segment to test: with two or more, a
        // last point inside has already returned above.
        if (prev == 0) return 1;
    }
    if (o->type != OBJ_INSTANCE && o->type != OBJ_WIRE) {
        for (const PinRecord* a = o->pins; a; a = a->next)
            if (a->x > x1 && a->x < x2 && a->y > y1 && a->y < y2) return 1;
    }
    if (o->type != OBJ_NOTE) {
        for (const TextRecord* t = o->labels; t; t = t->next) {
            DbBox b;
            if (!label_box(t, &b)) continue;
            if ((code(b.x1, b.y1) & code(b.x2, b.y2)) == 0) return 1;
        }
    }
    return 0;
}

// True for exactly two equal points, a wire with no length. absorb treats such a wire specially
// because it gives no direction to join along.
int wire_is_degenerate(const DesignObject* o) {
    const PointNode* p = o ? o->points : nullptr;
    return p && p->next && !p->next->next && p->x == p->next->x && p->y == p->next->y ? 1 : 0;
}

// ---------------------------------------------------------------------------------------
// Picking

namespace {

// Nearest point of segment a-b to P, with the direction code of the segment.
NearestOnWire nearest_on_segment(int px, int py, int ax, int ay, int bx, int by) {
    NearestOnWire r{};
    // A segment of no length also ends up here, which keeps the division in the slanted case below
    // from being by zero.
    if (ax == bx) {
        r.x = ax;
        r.y = std::clamp(py, std::min(ay, by), std::max(ay, by));
        r.dir = 1;
    } else if (ay == by) {
        r.y = ay;
        r.x = std::clamp(px, std::min(ax, bx), std::max(ax, bx));
        r.dir = 2;
    } else {
        double dx = bx - ax, dy = by - ay;
        double t = ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy);
        if (t <= 0) {
            r.x = ax;
            r.y = ay;
        } else if (t >= 1) {
            r.x = bx;
            r.y = by;
        } else {
            // The nearest point is rounded to whole units, and the distance is measured to the
            // rounded point. From (4, 4) to the segment (0, 0)-(10, 5), t is 0.48 and (4.8, 2.4)
            // becomes (5, 2), so d2 is 5 and not the exact 3.2.
            r.x = round_half_away(ax + t * dx);
            r.y = round_half_away(ay + t * dy);
        }
        r.dir = 0;
    }
    r.d2 = sq(r.x - px) + sq(r.y - py);
    return r;
}

// Unlike nearest_on_segment it does not round, and a segment of no length is measured as the point
// a.
double seg_dist2(double px, double py, double ax, double ay, double bx, double by) {
    double dx = bx - ax, dy = by - ay, l2 = dx * dx + dy * dy;
    double t = l2 > 0 ? ((px - ax) * dx + (py - ay) * dy) / l2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    double qx = ax + t * dx - px, qy = ay + t * dy - py;
    return qx * qx + qy * qy;
}

// The instance's outline centre, about which its symbol drawing is placed.
void outline_centre(const DesignObject* o, int* cx, int* cy) {
    const PointNode* a = o->points;
    const PointNode* b = a ? a->next : nullptr;
    *cx = a && b ? (a->x + b->x) / 2 : 0;
    *cy = a && b ? (a->y + b->y) / 2 : 0;
}

// A frame is hit only on its drawing.
bool frame_drawing_hit(const DesignObject* o, int px, int py, long long best) {
    if (!o->cell) return false;
    int cx, cy;
    outline_centre(o, &cx, &cy);
    // The limit is a plain distance, hence the square root in seg_hit: the 12 that db_find_nearest
    // passes allows 24 units.
    double lim = 2.0 * static_cast<double>(best);
    // The drawing is stored relative to the symbol's centre, so each point is mirrored, turned and
    // moved to the instance before it is measured.
    auto place = [&](int x, int y, int* ox, int* oy) { rotate_offset(x, y, o->rotation, cx, cy, ox, oy); };
    auto seg_hit = [&](int ax, int ay, int bx, int by) {
        int x1, y1, x2, y2;
        place(ax, ay, &x1, &y1);
        place(bx, by, &x2, &y2);
        return std::sqrt(seg_dist2(px, py, x1, y1, x2, y2)) <= lim;
    };
    for (const DisplayElement* d = o->cell->dlist; d; d = d->next) {
        switch (d->kind) {
        case DL_LINE:
            if (seg_hit(d->x1, d->y1, d->x2, d->y2)) return true;
            break;
        case DL_POLYLINE:
            // Runs over pairs of neighbouring points. A polyline whose coordinates could not be
            // allocated has a count of 0 and is skipped by the same test.
            for (int i = 0; i + 1 < d->count; ++i)
                if (seg_hit(d->xy[2 * i], d->xy[2 * i + 1], d->xy[2 * i + 2], d->xy[2 * i + 3])) return true;
            break;
        case DL_RECT:
            if (seg_hit(d->x1, d->y1, d->x2, d->y1) || seg_hit(d->x2, d->y1, d->x2, d->y2) ||
                seg_hit(d->x2, d->y2, d->x1, d->y2) || seg_hit(d->x1, d->y2, d->x1, d->y1))
                return true;
            break;
        // An arc is hit anywhere in the box of its full circle. Turning can swap the two corners,
        // hence the min and max.
        case DL_ARC: {
            int x1, y1, x2, y2;
            place(d->x1, d->y1, &x1, &y1);
            place(d->x2, d->y2, &x2, &y2);
            if (px >= std::min(x1, x2) && px <= std::max(x1, x2) && py >= std::min(y1, y2) && py <= std::max(y1, y2))
                return true;
            break;
        }
        default: break;
        }
    }
    return false;
}

bool object_box(const DesignObject* o, DbBox* b) {
    if (o->type == OBJ_TEXT) {
        if (!o->labels) return false;
        return label_box(o->labels, b);
    }
    const PointNode* p = o->points;
    if (!p || !p->next) return false;
    // An instance has just two corners in front: the third point that cell_from_symbol adds is its
    // centre, not a corner. Other objects are measured over up to four points.
    int n = o->type == OBJ_INSTANCE ? 2 : 4;
    b->x1 = b->x2 = p->x;
    b->y1 = b->y2 = p->y;
    for (int i = 0; p && i < n; p = p->next, ++i) {
        b->x1 = std::min(b->x1, p->x);
        b->x2 = std::max(b->x2, p->x);
        b->y1 = std::min(b->y1, p->y);
        b->y2 = std::max(b->y2, p->y);
    }
    return true;
}

}  // namespace

NearestOnWire wire_nearest_point(int px, int py, const DesignObject* wire) {
    // The starting distance is the largest possible, so a wire without points loses against any
    // limit the callers compare with. Between equally near segments the first one stays.
    NearestOnWire best{0, 0, LLONG_MAX, 0};
    const PointNode* p = wire->points;
    if (p && !p->next) return NearestOnWire{p->x, p->y, sq(p->x - px) + sq(p->y - py), 0};
    for (; p && p->next; p = p->next) {
        NearestOnWire r = nearest_on_segment(px, py, p->x, p->y, p->next->x, p->next->y);
        if (r.d2 < best.d2) best = r;
    }
    return best;
}

// The index counts from 1, and is left untouched when the wire has no points. Of equally near
// vertices the first wins.
const PointNode* wire_nearest_vertex(const DesignObject* wire, int px, int py, int* index) {
    const PointNode* best = nullptr;
    long long bd = LLONG_MAX;
    int i = 1;
    for (const PointNode* p = wire->points; p; p = p->next, ++i) {
        long long d = sq(p->x - px) + sq(p->y - py);
        if (d < bd) {
            bd = d;
            best = p;
            if (index) *index = i;
        }
    }
    return best;
}

DesignObject* wire_find_nearest(int px, int py, DesignObject* list) {
    DesignObject* best = nullptr;
    // Squared and compared strictly: a wire one unit off in both directions (2) is found, one
    // exactly two units away (4) is not. Of equally near wires the first in the list wins.
    long long bd = 4;
    for (DesignObject* o = list; o; o = o->next) {
        if (o->type != OBJ_WIRE) continue;
        NearestOnWire r = wire_nearest_point(px, py, o);
        if (r.d2 < bd) {
            bd = r.d2;
            best = o;
        }
    }
    return best;
}

// Looks in two passes. The first takes what lies close to the point: vertices, pins, text anchors
// and wires. If it finds something the second is skipped; otherwise the objects whose box holds
// the point are compared. An exact hit on a vertex, pin or anchor ends the first pass at once.
PickResult db_find_nearest(int px, int py, DesignObject* list) {
    PickResult cand;
    long long best = 12;
    bool exact = false;
    auto near2 = [&](int x, int y) { return std::abs(x - px) <= 2 && std::abs(y - py) <= 2; };
    auto try_point = [&](DesignObject* o, PinRecord* pin, int x, int y) {
        if (!near2(x, y)) return;
        long long d = sq(x - px) + sq(y - py);
        if (d < best) {
            best = d;
            cand = PickResult{o, pin, x, y, 0, 0};
            if (d == 0) exact = true;
        }
    };
    for (DesignObject* o = list; o && !exact; o = o->next) {
        if (o->type == OBJ_NOTE || o->type == OBJ_BOX || o->type == OBJ_TEXT)
            for (PointNode* p = o->points; p && !exact; p = p->next) try_point(o, nullptr, p->x, p->y);
        if (exact) break;
        if (is_wire_or_bus(o)) {
            NearestOnWire r = wire_nearest_point(px, py, o);
            // best is not lowered here, so a pin lying on the wire can still take over when it
            // comes later in the list, though the wire runs through the same point.
            if (r.d2 < best) cand = PickResult{o, nullptr, r.x, r.y, r.dir, 0};
        }
        for (PinRecord* a = o->pins; a && !exact; a = a->next) try_point(o, a, a->x, a->y);
        if (o->type == OBJ_TEXT)
            for (TextRecord* t = o->labels; t && !exact; t = t->next) try_point(o, nullptr, t->x, t->y);
    }
    if (cand.obj) return cand;
    DesignObject* small = nullptr;
    long long small_size = LLONG_MAX;
    DesignObject* frame = nullptr;
    for (DesignObject* o = list; o; o = o->next) {
        if (o->type != OBJ_INSTANCE && o->type != OBJ_NOTE && o->type != OBJ_TEXT) continue;
        DbBox b;
        if (!object_box(o, &b)) continue;
        if (px < b.x1 || px > b.x2 || py < b.y1 || py > b.y2) continue;
        // A frame can enclose everything else on the sheet, so its box says little. It is tried on
        // its drawing, and used only if no other object holds the point.
        if (o->type == OBJ_INSTANCE && is_frame(o)) {
            if (!frame && frame_drawing_hit(o, px, py, best)) frame = o;
            continue;
        }
        // Size is width plus height, not area: a 40 by 40 box (80) wins over one of 2 by 100
        // (102). It lets a small object inside a large one be picked.
        long long s = static_cast<long long>(b.x2 - b.x1) + (b.y2 - b.y1);
        if (s < small_size) {
            small_size = s;
            small = o;
        }
    }
    if (small) return PickResult{small, nullptr, px, py, 0, 0};
    if (frame) return PickResult{frame, nullptr, px, py, 0, 0};
    return PickResult{};
}

PickResult db_find_pin_near(int px, int py, const DesignObject* excluded, const char* name, DesignObject* list) {
    PickResult r;
    // Two units off in both directions, 2 * 2 + 2 * 2 = 8, is the farthest accepted. The
    // comparisons below allow equality, so that distance still counts and ties go to the later
    // object.
    long long best = 8;
    for (DesignObject* o = list; o; o = o->next) {
        if (o->type == OBJ_INSTANCE) {
            for (PinRecord* p = o->pins; p; p = p->next) {
                // A pin that already holds a wire is not offered.
                if (p->wire || std::abs(p->x - px) > 2 || std::abs(p->y - py) > 2) continue;
                long long d = sq(p->x - px) + sq(p->y - py);
                if (d <= best) {
                    best = d;
                    r = PickResult{o, p, p->x, p->y, (o->rotation & 1) ? 2 : 1, 0};
                }
            }
        } else if ((o->type == OBJ_WIRE && o != excluded) || o->type == OBJ_BUS) {
            const char* l = object_label_text(o);
            // A wire that already bears the given name is passed over; buses are considered
            // whatever their label.
            if (o->type == OBJ_WIRE && name && l && std::strcmp(l, name) == 0) continue;
            NearestOnWire n = wire_nearest_point(px, py, o);
            if (n.d2 <= best) {
                best = n.d2;
                r = PickResult{o, nullptr, n.x, n.y, n.dir, 0};
            }
        }
    }
    return r;
}

// best is the squared reach and shrinks as nearer targets are found. Only free pins of instances
// are offered, and obj itself is left out. The result names the wire end as well when the point
// lies near an end that is still unattached.
PickResult db_find_connect_target(int px, int py, const DesignObject* obj, long long best, DesignObject* list) {
    PickResult r;
    auto dist = [&](int x, int y) {
        long long d = sq(x - px) + sq(y - py);
        // An exact hit counts as 1, the same as a point one unit away, so between the two the
        // later object in the list wins. It also means that a reach of 0 finds nothing.
        return d == 0 ? 1 : d;
    };
    auto consider = [&](DesignObject* o) {
        if (o == obj) return;
        if (o->type == OBJ_INSTANCE) {
            for (PinRecord* p = o->pins; p; p = p->next) {
                if (p->wire) continue;
                long long d = dist(p->x, p->y);
                if (d <= best) {
                    best = d;
                    r = PickResult{o, p, p->x, p->y, (o->rotation & 1) ? 2 : 1, 0};
                }
            }
        } else if (is_wire_or_bus(o)) {
            NearestOnWire n = wire_nearest_point(px, py, o);
            long long d = n.d2 == 0 ? 1 : n.d2;
            if (d <= best) {
                best = d;
                r = PickResult{o, nullptr, n.x, n.y, n.dir, 0};
                if (o->type == OBJ_WIRE) {
                    const PointNode* f = o->points;
                    const PointNode* l = last_point(f);
                    // An end counts within two units in each direction and only while nothing is
                    // attached to it. The start is tried first, so on a very short wire it wins.
                    if (!o->start_obj && f && std::abs(f->x - px) <= 2 && std::abs(f->y - py) <= 2)
                        r.end = 1;
                    else if (!o->end_obj && l && std::abs(l->x - px) <= 2 && std::abs(l->y - py) <= 2)
                        r.end = 2;
                }
            }
        }
    };
    // Ties go to the later object in the list, so the near ones are taken in list order too.
    // Kept from query to query, as a move asks once for every wire end.
    static std::vector<DesignObject*> near;
    // The index may hand back objects that turn out to lie too far away, so consider measures them
    // like the others. When it answers false, the whole list is walked instead.
    if (db_index_near(px, py, best, list, &near)) {
        for (DesignObject* o : near) consider(o);
        return r;
    }
    for (DesignObject* o = list; o; o = o->next) consider(o);
    return r;
}

// ---------------------------------------------------------------------------------------
// Transforming and copying

namespace {

// Row is the old rotation code, column the mirror: 1 flips y, 2 flips x, 3 both. Codes 0 to 3 are
// quarter turns, and 4 added means x was flipped before turning. An unturned object flipped in y
// becomes 6: flipping x and then turning by half gives (x, -y). It must agree with rotate_offset.
const int kMirrorTable[8][4] = {{0, 6, 4, 2}, {1, 5, 7, 3}, {2, 4, 6, 0}, {3, 7, 5, 1},
                                {4, 2, 0, 6}, {5, 1, 3, 7}, {6, 0, 2, 4}, {7, 3, 1, 5}};

// Turns about the pivot first, then mirrors about it, then shifts. With the pivot at (0, 0), one
// turn and a dx of 5, the point (10, 0) becomes (0, 10) and then (5, 10). The working values are
// 64 bits wide.
struct Xform {
    int mirror, turns, dx, dy, px, py;
    void apply(std::int32_t* x, std::int32_t* y) const {
        long long u = *x - px, v = *y - py;
        for (int i = 0; i < turns; ++i) {
            long long t = u;
            u = -v;
            v = t;
        }
        if (mirror == 2 || mirror == 3) u = -u;
        if (mirror == 1 || mirror == 3) v = -v;
        *x = static_cast<std::int32_t>(u + px + dx);
        *y = static_cast<std::int32_t>(v + py + dy);
    }
};

}  // namespace

void db_transform(DesignObject* o, int mirror, int turns, int dx, int dy, int pivot_x, int pivot_y, int skip_texts) {
    // Brings negative counts into range as well: -1 becomes 3.
    turns = ((turns % 4) + 4) % 4;
    mirror &= 3;
    int old = o->rotation & 7;
    // Turning adds to the quarter count and keeps the mirrored half of the codes apart: code 7
    // turned once gives (7 + 1) % 4 + 4 = 4, not 8.
    o->rotation = turns == 0 ? kMirrorTable[old][mirror] : ((old + turns) % 4) + (old >= 4 ? 4 : 0);
    Xform xf{mirror, turns, dx, dy, pivot_x, pivot_y};
    for (PointNode* p = o->points; p; p = p->next) xf.apply(&p->x, &p->y);
    // The first two points of an instance must stay the smaller and the larger corner. One turn
    // takes (-10, -20) and (10, 20) to (20, -10) and (-20, 10); swapping the x values restores
    // (-20, -10) and (20, 10).
    if (o->type == OBJ_INSTANCE && o->points && o->points->next) {
        PointNode* a = o->points;
        PointNode* b = a->next;
        if (a->x > b->x) std::swap(a->x, b->x);
        if (a->y > b->y) std::swap(a->y, b->y);
    }
    for (PinRecord* a = o->pins; a; a = a->next) {
        xf.apply(&a->x, &a->y);
        if (a->names) xf.apply(&a->names->x, &a->names->y);
    }
    if (!skip_texts) {
        for (PropertyRecord* p = o->props; p; p = p->next) xf.apply(&p->x, &p->y);
        for (TextRecord* t = o->labels; t; t = t->next) xf.apply(&t->x, &t->y);
    }
    // Queues the object so that the next query files it under its new place. Without this the
    // index would look for it where it used to be.
    db_index_touch(o);
}

void db_transform_object(DesignObject* obj, int mirror, int turns, int dx, int dy, int pivot_x, int pivot_y,
                         int skip_texts, DesignObject** head) {
    // The snapshot has to come first, as it is taken from the object as it stands.
    undo_log_snapshot(obj, head);
    db_transform(obj, mirror, turns, dx, dy, pivot_x, pivot_y, skip_texts);
}

// Copies the object in full except for its connections: pins come over without wires and the new
// object has no start or end. The cell is shared. With in_group set the creation is logged for
// undo; without it the copy is just put on the list. Properties follow only when copy_props is
// set.
DesignObject* db_copy_object(const DesignObject* obj, int mirror, int turns, int dx, int dy, int pivot_x, int pivot_y,
                             int in_group, int copy_props, DesignObject** dest) {
    PointNode* pts = nullptr;
    copy_point_list(obj->points, &pts);
    TextRecord* labels = nullptr;
    copy_text_list(obj->labels, &labels);
    NuRef<PinRecord> pins;
    copy_pin_list(obj->pins, &pins);
    DesignObject* c = in_group ? db_add_object(obj->type, obj->rotation, pts, obj->label_size, obj->label_orientation,
                                               labels, obj->cell, pins, dest)
                               : db_new_object(obj->type, obj->rotation, pts, obj->label_size, obj->label_orientation,
                                               labels, obj->cell, pins);
    if (!c) return nullptr;
    if (!in_group) db_push(c, dest);
    c->cx = obj->cx;
    c->cy = obj->cy;
    c->state = obj->state;
    if (copy_props) copy_property_list(obj->props, &c->props);
    db_transform(c, mirror, turns, dx, dy, pivot_x, pivot_y, 0);
    return c;
}

// Flips x when 4 is set, then turns by quarters, then adds the centre. Rotation 5 takes (3, 1) to
// (-3, 1) and then to (cx - 1, cy - 3). The turn runs the same way as in Xform.
void rotate_offset(int x, int y, int rotation, int cx, int cy, int* ox, int* oy) {
    if (rotation & 4) x = -x;
    switch (rotation & 3) {
    case 0:
        *ox = cx + x;
        *oy = cy + y;
        break;
    case 1:
        *ox = cx - y;
        *oy = cy + x;
        break;
    case 2:
        *ox = cx - x;
        *oy = cy - y;
        break;
    default:
        *ox = cx + y;
        *oy = cy - x;
        break;
    }
}

// Works out how a text should lie once its object is turned or mirrored. NOLINKAGE leaves it as it
// is, FULLLINKAGE turns it with the object, and LIMITEDLINKAGE keeps it from standing on its head
// by moving it to the other side of its anchor instead.
void text_justify(int rotation, int orientation, int justification, int* out_o, int* out_j) {
    *out_o = orientation;
    *out_j = justification;
    int linkage = ed_vars.textrotation;  // 0 NOLINKAGE, 1 LIMITEDLINKAGE, 2 FULLLINKAGE
    if (linkage == 0) return;
    // Converts an orientation code to a count of quarter turns, since codes 2 and 3 stand in the
    // opposite order. The table is its own inverse, so orient_of has the same values.
    static const int turning[4] = {0, 1, 3, 2};
    static const int orient_of[4] = {0, 1, 3, 2};
    int r = rotation & 7;
    int d = (turning[orientation & 3] + r % 4) % 4;
    // Separates the mirrored codes into 4 and 6, giving 2, and 5 and 7, giving 1, so that the sum
    // with d % 2 below tells whether the flip runs along the text or across it.
    int m = r <= 3 ? 0 : (r == 4 || r == 6) ? 2 : 1;
    int h = justification % 3, v = justification / 3;
    auto hflip = [&] { h = h == 0 ? 2 : h == 2 ? 0 : h; };
    auto vflip = [&] {
        // Exchanges the vertical rows 0 and 3, and 1 and 4. Row 2 stays because its box, from -12
        // to 12, is already centred on the anchor.
        static const int vmap[5] = {3, 4, 2, 0, 1};
        if (v >= 0 && v <= 4) v = vmap[v];
    };
    if (linkage == 2) {
        if (m > 0) vflip();
    } else {
        // With rotation 4, orientation 0 and justification 0, d is 0 and m is 2, so just the
        // horizontal side changes and the result is justification 2. With rotation 2, d is 2: both
        // sides flip, giving justification 11 with orientation 0.
        if ((d % 2) + m == 2 && d != 2) {
            hflip();
        } else if (m > 0) {
            vflip();
        } else if (d == 2) {
            hflip();
        }
        if (d == 2) vflip();
    }
    *out_j = v * 3 + h;
    *out_o = linkage == 1 && d == 2 ? 0 : orient_of[d];
}

// ---------------------------------------------------------------------------------------
// Connecting and deleting

void db_connect(DesignObject* wire, PinRecord* pin, DesignObject* target, int end) {
    if (!wire || !target) return;
    bool made = false;
    PinRecord* rec = nullptr;
    if (is_wire_or_bus(target)) {
        for (PinRecord* r = target->pins; r; r = r->next)
            if (r->wire == wire) rec = r;
        // A wire attached to the same target with both ends shares one record, which is why
        // db_disconnect checks the other end before freeing it.
        if (!rec) {
            const PointNode* p = end == 1 ? wire->points : last_point(wire->points);
            if (!p) return;
            rec = db_new_pin(p->x, p->y, nullptr, 0, 0, nullptr);
            if (!rec) return;
            pin_append(rec, &target->pins);
            made = true;
        }
    } else {
        if (!pin) return;
        rec = pin;
    }
    rec->wire = wire;
    if (end == 1) {
        wire->start_obj = target;
        wire->start_pin = rec;
    } else {
        wire->end_obj = target;
        wire->end_pin = rec;
    }
    if (made || target->type == OBJ_INSTANCE) undo_log_connected(wire, rec, target, end);
    // The sign marks the pin's name while a wire is attached, and db_disconnect turns it back.
    // Names of other sizes are left alone.
    if (target->type == OBJ_INSTANCE && rec->names && rec->names->size == 45) rec->names->size = -45;
}

void db_disconnect(DesignObject* target, DesignObject* wire, int end) {
    if (!wire || !target) return;
    PinRecord* rec = end == 1 ? wire->start_pin : wire->end_pin;
    if (!rec) {
        for (PinRecord* r = target->pins; r; r = r->next)
            if (r->wire == wire) rec = r;
    }
    // Logged while both sides are still linked, before the record is changed or freed below.
    undo_log_disconnected(wire, rec, target, end);
    if (rec && target->type == OBJ_INSTANCE) {
        if (rec->names && rec->names->size == -45) rec->names->size = 45;
        rec->wire = nullptr;
    } else if (rec) {
        // Both ends of one wire may share the junction record: it goes with the last of them.
        PinRecord* other = end == 1 ? wire->end_pin : wire->start_pin;
        DesignObject* other_obj = end == 1 ? wire->end_obj : wire->start_obj;
        if (other != rec || other_obj != target) {
            PinRecord* before = nullptr;
            for (PinRecord* p = target->pins; p; before = p, p = p->next) {
                if (p != rec) continue;
                if (before)
                    before->next = rec->next;
                else
                    target->pins = rec->next;
                // Cleared because free_pin_list would otherwise free the junctions that follow it
                // on the target.
                rec->next = nullptr;
                free_pin_list(rec);
                break;
            }
        }
    }
    if (end == 1) {
        wire->start_obj = nullptr;
        wire->start_pin = nullptr;
    } else {
        wire->end_obj = nullptr;
        wire->end_pin = nullptr;
    }
}

// Takes an object out of the selection, the index and the list, undoes its connections and, for a
// wire or bus, lets the neighbours look for new ones. An object that is not in the list is left
// alone. With keep_selected, neighbours that are selected are not reconnected.
void db_delete_object(DesignObject* obj, DesignObject** head, int keep_selected) {
    if (!obj) return;
    DesignObject** pp = head;
    while (*pp && *pp != obj) pp = &(*pp)->next;
    if (!*pp) return;
    if (obj->cell && obj->cell->path && ed_hooks().forget_symbol_doc) ed_hooks().forget_symbol_doc(obj->cell->path);
    if (obj->sel_owner) select_remove(obj, obj->sel_owner);
    obj->sel_owner = nullptr;
    undo_log_deleted(obj, head);
    // The index knows objects by address, so it must forget this one before the memory can be
    // freed and perhaps used again for another object.
    db_index_forget(obj);
    *pp = obj->next;
    obj->next = nullptr;

    // Remembered here because db_disconnect clears the links, and the neighbours are needed again
    // for reconnecting.
    DesignObject* former_start = obj->start_obj;
    DesignObject* former_end = obj->end_obj;
    if (obj->start_obj) db_disconnect(obj->start_obj, obj, 1);
    if (obj->end_obj) db_disconnect(obj->end_obj, obj, 2);
    // Wires attached along its length.
    std::vector<DesignObject*> attached;
    // The wires are gathered before any is detached, since db_disconnect frees junction records
    // out of this same list. A wire attached at both ends is taken once.
    for (PinRecord* a = obj->pins; a; a = a->next)
        if (a->wire && std::find(attached.begin(), attached.end(), a->wire) == attached.end())
            attached.push_back(a->wire);
    for (DesignObject* w : attached) {
        if (w->start_obj == obj) db_disconnect(obj, w, 1);
        if (w->end_obj == obj) db_disconnect(obj, w, 2);
    }
    for (PinRecord* a = obj->pins; a; a = a->next) a->wire = nullptr;
    // By now the object is off the list and detached, so a neighbour that searches the design
    // cannot attach to it again.
    if (is_wire_or_bus(obj)) {
        auto skip = [&](DesignObject* o) { return keep_selected && o->sel_owner == &ed_design.selection; };
        for (DesignObject* w : attached)
            if (!skip(w)) db_reconnect(w);
        if (former_start && !skip(former_start)) db_reconnect(former_start);
        if (former_end && former_end != former_start && !skip(former_end)) db_reconnect(former_end);
    }
    // While undo is recording, the log was given this object and needs it to stay.
    if (!undo_recording()) db_free_object(obj);
}

// ---------------------------------------------------------------------------------------
// Wire routes

void wire_simplify_points(PointNode** head, const DesignObject* start_obj, const DesignObject* end_obj) {
    // Rebuilds the route without needless points: middle points of straight runs go, short jogs
    // are moved, and the parts that run along the objects at either end are cut off. Without
    // memory for the work arrays the route stays as it was.
    int n = point_count(*head);
    if (n < 2) return;
    struct P {
        int x, y;
    };
    P* in = static_cast<P*>(nu_malloc(sizeof(P) * n));
    P* out = static_cast<P*>(nu_malloc(sizeof(P) * n));
    if (!in || !out) {
        nu_free(in);
        nu_free(out);
        return;
    }
    int i = 0;
    for (PointNode* p = *head; p; p = p->next) in[i++] = P{p->x, p->y};
    int m = 0;
    out[m++] = in[0];
    for (i = 1; i < n - 1;) {
        P cur = in[i];
        P prev = out[m - 1];
        P next = in[i + 1];
        // Three points in one column or row make the middle one needless. Direction is not looked
        // at, so a stretch that doubles back on itself is folded away as well.
        if ((prev.x == cur.x && cur.x == next.x) || (prev.y == cur.y && cur.y == next.y)) {
            ++i;
            continue;
        }
        if (i + 2 <= n - 1) {
            P two = in[i + 2];
            // A short jog: the segment in, a step across of under 9 units, and on again.
            if (prev.x == cur.x && next.y == cur.y && next.x == two.x && std::abs(two.x - cur.x) < 9) {
                // Carries the step to the far end of the jog. (0, 0), (0, 50), (5, 50), (5, 100)
                // becomes (0, 0), (0, 100), (5, 100): one corner fewer, with both ends of the
                // route where they were.
                cur.y = two.y;
                out[m++] = cur;
                i += 2;
                continue;
            }
            if (prev.y == cur.y && next.x == cur.x && next.y == two.y && std::abs(two.y - cur.y) < 9) {
                cur.x = two.x;
                out[m++] = cur;
                i += 2;
                continue;
            }
        }
        out[m++] = cur;
        ++i;
    }
    out[m++] = in[n - 1];
    int first = 0, last = m - 1;
    // A squared distance of 2 allows one unit off in each direction, which covers the rounding on
    // slanted wires.
    auto on = [](const DesignObject* w, P p) { return wire_nearest_point(p.x, p.y, w).d2 <= 2; };
    if (is_wire_or_bus(start_obj) && start_obj->points)
        for (int k = 1; k < m - 1; ++k)
            if (on(start_obj, out[k])) first = k;
    // Searched after the start was trimmed, from the point behind it, so that at least one segment
    // is left. The route ends at the first point that meets the end object.
    if (is_wire_or_bus(end_obj) && end_obj->points)
        for (int k = std::max(1, first + 1); k < m; ++k)
            if (on(end_obj, out[k])) {
                last = k;
                break;
            }
    if (last - first < 1) {
        first = 0;
        last = m - 1;
    }
    free_point_list(*head);
    *head = nullptr;
    PointNode** tail = head;
    for (int k = first; k <= last; ++k) {
        *tail = point_new(out[k].x, out[k].y);
        if (!*tail) break;
        tail = &(*tail)->next;
    }
    nu_free(in);
    nu_free(out);
}

// Brings the point (nx, ny) into the column or row of (px, py), changing the coordinate that
// differs less. From (0, 0), the point (3, 10) becomes (0, 10). Mode 2 changes y in each case.
// Answers 0 when the two are already in line.
int ortho_snap(int px, int py, int* nx, int* ny, int mode) {
    if (px == *nx || py == *ny) return 0;
    if (std::abs(*ny - py) >= std::abs(*nx - px) && mode != 2)
        *nx = px;
    else
        *ny = py;
    return 1;
}

namespace {

// Moves one end of a wire and re-routes it over its old neighbour.
int wire_follow(int x, int y, DesignObject* w, int redraw, int* ox, int* oy, bool at_start) {
    int n = point_count(w->points);
    if (n < 2) return 0;
    // Work on the route from the moving end.
    PointNode* pts = nullptr;
    copy_point_list(w->points, &pts);
    if (!at_start) {
        PointNode* rev = nullptr;
        while (pts) {
            PointNode* nx = pts->next;
            pts->next = rev;
            rev = pts;
            pts = nx;
        }
        pts = rev;
    }
    // Nothing moved, so there is no undo record and no redraw. follow_attachments uses the 0 to
    // stop going further along the net.
    if (pts->x == x && pts->y == y) {
        free_point_list(pts);
        return 0;
    }
    undo_log_snapshot(w, &ed_design.objects);
    // Called before the points are replaced, while the wire still has the route that is on the
    // screen; the second call draws the new one.
    if (redraw && ed_hooks().draw_object) ed_hooks().draw_object(w, 0);
    pts->x = x;
    pts->y = y;
    if (ed_vars.allanglewires != VAR_YES) {
        int cx = pts->next->x, cy = pts->next->y;
        // Yields a corner between the new end and its old neighbour. With the end at (0, 0) and
        // the neighbour at (3, 10), the corner is (0, 10), and both pieces are straight. No corner
        // is needed when they are in line.
        if (ortho_snap(x, y, &cx, &cy, 0)) {
            PointNode* corner = point_new(cx, cy);
            if (corner) {
                corner->next = pts->next;
                pts->next = corner;
            }
        }
    }
    if (!at_start) {
        PointNode* rev = nullptr;
        while (pts) {
            PointNode* nx = pts->next;
            pts->next = rev;
            rev = pts;
            pts = nx;
        }
        pts = rev;
    }
    wire_simplify_points(&pts, w->start_obj, w->end_obj);
    free_point_list(w->points);
    w->points = pts;
    db_index_touch(w);
    // Comes after the new points are in place, as the label is set by the longest segment of the
    // route.
    wire_replace_label(w);
    if (redraw && ed_hooks().draw_object) ed_hooks().draw_object(w, -1);
    if (ox) *ox = x;
    if (oy) *oy = y;
    return 1;
}

// Drags along the wires attached to an object that has moved, and then those attached to them.
// With own set, a wire first brings its own ends back to the instance pins they belong to.
void follow_attachments(DesignObject* obj, int redraw, int own, int depth) {
    // Wires can be attached to one another in a ring, so the depth is limited.
    if (depth > 64) return;
    if (own && obj->type == OBJ_WIRE) {
        const PointNode* f = obj->points;
        const PointNode* l = last_point(f);
        if (obj->start_obj && obj->start_obj->type == OBJ_INSTANCE && obj->start_pin && f &&
            (f->x != obj->start_pin->x || f->y != obj->start_pin->y))
            wire_follow_start(obj->start_pin->x, obj->start_pin->y, obj, redraw, nullptr, nullptr);
        // Read again because wire_follow_start may have replaced the whole point list and freed
        // the one that l pointed into.
        l = last_point(obj->points);
        if (obj->end_obj && obj->end_obj->type == OBJ_INSTANCE && obj->end_pin && l &&
            (l->x != obj->end_pin->x || l->y != obj->end_pin->y))
            wire_follow_end(obj->end_pin->x, obj->end_pin->y, obj, redraw, nullptr, nullptr);
    }
    for (PinRecord* a = obj->pins; a; a = a->next) {
        DesignObject* w = a->wire;
        if (!w || w == obj) continue;
        // A wire may be attached to the object at both ends, so the pin record decides which end
        // this is.
        bool at_start = w->start_obj == obj && w->start_pin == a;
        const PointNode* e = at_start ? w->points : last_point(w->points);
        if (!e) continue;
        int tx = a->x, ty = a->y;
        // On an instance the end goes to the pin. On a wire it goes to the nearest point of the
        // new route, and the junction record is moved there below.
        if (is_wire_or_bus(obj)) {
            NearestOnWire n = wire_nearest_point(e->x, e->y, obj);
            tx = n.x;
            ty = n.y;
        }
        int moved = at_start ? wire_follow_start(tx, ty, w, redraw, nullptr, nullptr)
                             : wire_follow_end(tx, ty, w, redraw, nullptr, nullptr);
        a->x = tx;
        a->y = ty;
        if (moved) follow_attachments(w, redraw, 0, depth + 1);
    }
}

}  // namespace

int wire_follow_start(int x, int y, DesignObject* wire, int redraw, int* ox, int* oy) {
    return wire_follow(x, y, wire, redraw, ox, oy, true);
}

int wire_follow_end(int x, int y, DesignObject* wire, int redraw, int* ox, int* oy) {
    return wire_follow(x, y, wire, redraw, ox, oy, false);
}

void wire_follow_attachments(DesignObject* obj, int redraw, int follow_own_ends) {
    follow_attachments(obj, redraw, follow_own_ends, 0);
}

// Puts the label on the longest segment, measured as the sum of the two differences, with the
// first one winning a tie. A route of fewer than two points, or a text too large to measure,
// leaves the label where it is.
void wire_replace_label(DesignObject* w) {
    TextRecord* t = w->labels;
    if (!t || !w->points || !w->points->next) return;
    const PointNode* best = nullptr;
    long long bl = -1;
    for (const PointNode* p = w->points; p->next; p = p->next) {
        long long l = std::llabs(static_cast<long long>(p->next->x) - p->x) +
                      std::llabs(static_cast<long long>(p->next->y) - p->y);
        if (l > bl) {
            bl = l;
            best = p;
        }
    }
    int mx = (best->x + best->next->x) / 2, my = (best->y + best->next->y) / 2;
    DbBox b;
    // Measured at (0, 0), so the box is relative to the text's anchor and can be subtracted below.
    if (text_extents(t->text, 0, 0, t->size, t->orientation, t->justification, &b, nullptr, nullptr)) return;
    int ax, ay;
    if (best->y == best->next->y) {
        // Centres the label on the segment with its y1 edge 4 units before the line. For (0,
        // 50)-(100, 50) and a relative box from (0, -7) to (96, 17), the anchor becomes (50 - 48,
        // 50 + 7 - 4) = (2, 53). For other segments the roles of x and y change.
        ax = mx - (b.x1 + b.x2) / 2;
        ay = my - b.y1 - 4;
    } else {
        ax = mx - b.x1 - 4;
        ay = my - (b.y1 + b.y2) / 2;
    }
    db_set_text(t, ax, ay, t->size, t->orientation, t->justification, t->text, w, 1);
}

namespace {

// Spreads a name over the wires connected to this one, through both ends and the attachments along
// its length. Instances and buses end the walk, so it does not pass through a symbol.
void rename_walk(DesignObject* w, const char* name, int depth) {
    if (!w || w->type != OBJ_WIRE || depth > 100000) return;
    if (!w->labels) {
        text_append(0, 0, w->label_size, w->label_orientation, 0, name, &w->labels);
    } else {
        // A wire that already has the name ends the walk. This is what stops it in a ring of
        // wires, so the name must be set before the calls below. It also means that nothing
        // happens when the first wire has the name already.
        if (std::strcmp(w->labels->text, name) == 0) return;
        if (ed_hooks().draw_label) ed_hooks().draw_label(w, 0);
        TextRecord* t = w->labels;
        db_set_text(t, t->x, t->y, t->size, t->orientation, t->justification, name, w, 1);
    }
    if (ed_hooks().draw_label) ed_hooks().draw_label(w, w->sel_owner ? 3 : -1);
    rename_walk(w->start_obj, name, depth + 1);
    rename_walk(w->end_obj, name, depth + 1);
    for (PinRecord* a = w->pins; a; a = a->next) rename_walk(a->wire, name, depth + 1);
}

}  // namespace

void net_rename(DesignObject* first, const char* name) {
    if (name) rename_walk(first, name, 0);
}

// ---------------------------------------------------------------------------------------
// Joining wires

namespace {

void reverse_points(PointNode** head) {
    PointNode* rev = nullptr;
    for (PointNode* p = *head; p;) {
        PointNode* n = p->next;
        p->next = rev;
        rev = p;
        p = n;
    }
    *head = rev;
}

bool same_point(const PointNode* a, const PointNode* b) { return a && b && a->x == b->x && a->y == b->y; }

// X absorbs Y at its start (at_start) or end. Returns false when nothing happened.
bool absorb(DesignObject* x, DesignObject* y, bool at_start) {
    if (wire_is_degenerate(y)) return false;
    undo_log_snapshot(x, &ed_design.objects);
    const PointNode* jp = at_start ? x->points : last_point(x->points);
    // Kept as numbers, since the point itself may be freed or end up inside the longer route.
    int jx = jp->x, jy = jp->y;
    // Which end of Y lies at the joint.
    bool y_first_at_joint = y->points->x == jx && y->points->y == jy;
    int y_far_end = y_first_at_joint ? 2 : 1;

    PointNode* ypts = nullptr;
    // Works on a copy so that y still has its own route when db_delete_object logs it.
    copy_point_list(y->points, &ypts);
    // Orient Y's copy to run away from the joint.
    if (!y_first_at_joint) reverse_points(&ypts);
    // A wire without length adds nothing, so y's route replaces it. The copy runs away from the
    // joint and is turned round when x is extended at its start.
    if (wire_is_degenerate(x)) {
        free_point_list(x->points);
        x->points = ypts;
        if (at_start) reverse_points(&x->points);
    } else if (at_start) {
        // reversed Y without the joint, then X
        PointNode* rest = ypts->next;
        // The joint is in both routes and is dropped from one. With x as (10, 0), (20, 0) and y as
        // (0, 0), (10, 0), joining at the start leaves (0, 0) to go in front, giving (0, 0), (10,
        // 0), (20, 0).
        nu_free(ypts);
        reverse_points(&rest);
        PointNode* tail = rest;
        if (tail) {
            while (tail->next) tail = tail->next;
            tail->next = x->points;
            x->points = rest;
        }
    } else {
        PointNode* rest = ypts->next;
        nu_free(ypts);
        PointNode** t = &x->points;
        while (*t) t = &(*t)->next;
        *t = rest;
    }
    db_index_touch(x);
    int x_end = at_start ? 1 : 2;
    // What held y's far end now holds the end of x. Both links are read before db_disconnect
    // clears them. A junction on a wire is freed there, so null is passed and db_connect makes a
    // new one at x's new end, which is why the points were joined first.
    DesignObject* far_obj = y_far_end == 1 ? y->start_obj : y->end_obj;
    PinRecord* far_pin = y_far_end == 1 ? y->start_pin : y->end_pin;
    if (far_obj) {
        db_disconnect(far_obj, y, y_far_end);
        db_connect(x, far_obj->type == OBJ_INSTANCE ? far_pin : nullptr, far_obj, x_end);
    }
    while (y->pins) {
        PinRecord* a = y->pins;
        DesignObject* w = a->wire;
        if (!w) {
            y->pins = a->next;
            a->next = nullptr;
            free_pin_list(a);
            continue;
        }
        // A wire attached to y with both ends through one record takes two rounds: the first moves
        // its start and leaves the record, and in the second its start belongs to x, so the end is
        // moved and the record goes.
        int e = w->start_obj == y && w->start_pin == a ? 1 : 2;
        db_disconnect(y, w, e);
        db_connect(w, nullptr, x, e);
    }
    while (y->props) {
        PropertyRecord* p = y->props;
        y->props = p->next;
        p->next = nullptr;
        PropertyRecord** t = &x->props;
        while (*t) t = &(*t)->next;
        *t = p;
        undo_log_property_added(p, &x->props, x);
    }
    // Comes last, when y has no connections or properties left: deleting it then makes no
    // neighbour reconnect.
    db_delete_object(y, &ed_design.objects, 0);
    return true;
}

// Removes attachments in both directions before two wires merge. Otherwise absorb would carry them
// over and attach the joined wire to itself.
void undo_attachments_between(DesignObject* a, DesignObject* w) {
    if (w->start_obj == a) db_disconnect(a, w, 1);
    if (w->end_obj == a) db_disconnect(a, w, 2);
    if (a->start_obj == w) db_disconnect(w, a, 1);
    if (a->end_obj == w) db_disconnect(w, a, 2);
}

}  // namespace

// Merges w with a at its first point and with b at its other end, where those ends meet and are
// free. The wire that was absorbed is deleted, so callers must go on with the returned one and not
// with w.
DesignObject* wire_join(DesignObject* a, DesignObject* b, DesignObject* w) {
    DesignObject* cur = w;
    bool joined_at_a_start = false;
    if (a && a != w && a->type == OBJ_WIRE && w && w->points && a->points) {
        const PointNode* wf = w->points;
        bool at_start = !a->start_obj && same_point(a->points, wf);
        bool at_end = !at_start && !a->end_obj && same_point(last_point(a->points), wf);
        if (at_start || at_end) {
            if (ed_hooks().draw_free_end) ed_hooks().draw_free_end(wf->x, wf->y, 0);
            undo_attachments_between(a, w);
            if (absorb(a, w, at_start)) {
                wire_simplify_points(&a->points, a->start_obj, a->end_obj);
                db_index_touch(a);
                cur = a;
                joined_at_a_start = at_start;
            }
        }
    }
    // The test against cur matters when a and b are the same wire: after the first join it would
    // otherwise be joined to itself.
    if (b && b != cur && b->type == OBJ_WIRE && cur && cur->points && b->points) {
        // If w was joined to the start of a, its far end is now the first point of the route; in
        // the other cases it is the last.
        const PointNode* e = joined_at_a_start ? cur->points : last_point(cur->points);
        int ex = e->x, ey = e->y;
        PointNode ep{ex, ey, nullptr};
        // An end of b attached to cur itself still counts as free, since undo_attachments_between
        // releases it before the two are merged.
        bool at_start = (!b->start_obj || b->start_obj == cur) && same_point(b->points, &ep);
        bool at_end = !at_start && (!b->end_obj || b->end_obj == cur) && same_point(last_point(b->points), &ep);
        if (at_start || at_end) {
            if (ed_hooks().draw_free_end) ed_hooks().draw_free_end(ex, ey, 0);
            undo_attachments_between(b, cur);
            if (absorb(b, cur, at_start)) {
                wire_simplify_points(&b->points, b->start_obj, b->end_obj);
                db_index_touch(b);
                cur = b;
            }
        }
    }
    return cur;
}

// ---------------------------------------------------------------------------------------
// Cell definitions

namespace {

// Adds an element behind the last one without a walk: tail is the caller's own pointer to the last
// link and is moved on here. Drawing order thus follows item order. Of the style just the last
// decimal digit is kept.
DisplayElement* dl_new(int kind, int style, DisplayElement*** tail) {
    auto* d = zalloc<DisplayElement>();
    if (!d) return nullptr;
    d->kind = kind;
    d->style = style % 10;
    **tail = d;
    *tail = &d->next;
    return d;
}

}  // namespace

// Makes a cell with its prototype, an instance that is not on the design list, so searches do not
// find it and instances are made by copying it. The cell goes on the list unchecked: looking for
// an existing one of that name is up to the caller, as in cell_load.
CellDefinition* cell_new(const char* name, const char* path, DisplayElement* dlist, TextRecord* labels,
                         PointNode* corners, PinRecord* pins, PropertyRecord* attrs, int cx, int cy,
                         int has_attributes) {
    auto* c = zalloc<CellDefinition>();
    if (!c) return nullptr;
    c->name = string_dup(name);
    c->path = string_dup(path);
    c->dlist = dlist;
    c->labels = labels;
    c->has_attributes = has_attributes ? 1 : 0;
    DesignObject* proto =
        db_new_object(OBJ_INSTANCE, 0, corners, ed_vars.textsize, ed_vars.orientation, nullptr, c, pins);
    if (!proto) {
        cell_free(c);
        return nullptr;
    }
    proto->props = attrs;
    proto->cx = cx;
    proto->cy = cy;
    c->proto = proto;
    c->next = ed_design.cells;
    ed_design.cells = c;
    return c;
}

// Moves everything so that the middle of the bounding box becomes (0, 0), the point about which
// instances are turned and placed. A box from (0, 0) to (41, 20) has its centre at (20, 10), and
// the corners become (-20, -10) and (21, 10).
CellDefinition* cell_from_symbol(const char* name, const char* path, SymbolItem* items, PropertyRecord* attrs,
                                 const int bbox[4], int has_attributes) {
    // Halves truncated toward zero.
    int cx = (bbox[0] + bbox[2]) / 2, cy = (bbox[1] + bbox[3]) / 2;
    DisplayElement* dlist = nullptr;
    DisplayElement** dtail = &dlist;
    TextRecord* labels = nullptr;
    NuRef<PinRecord> pins;
    // The reader pushes items on the head; the file order is the reverse.
    SymbolItem* rev = nullptr;
    while (items) {
        SymbolItem* n = items->next;
        items->next = rev;
        rev = items;
        items = n;
    }
    items = rev;
    for (SymbolItem* it = items; it; it = it->next) {
        switch (it->kind) {
        case ITEM_PORT:
            if (it->pin) {
                PinRecord* p = it->pin;
                // The pin now belongs to the prototype; the item must let go of it, or
                // free_item_list would free it below.
                it->pin = nullptr;
                p->x -= cx;
                p->y -= cy;
                for (TextRecord* t = p->names; t; t = t->next) {
                    t->x -= cx;
                    t->y -= cy;
                }
                for (PropertyRecord* q = p->props; q; q = q->next) {
                    q->x -= cx;
                    q->y -= cy;
                }
                pin_append(p, &pins);
            }
            break;
        case ITEM_VCHAIN: {
            int n = point_count(it->points);
            if (n < 2) break;
            if (n == 2) {
                DisplayElement* d = dl_new(DL_LINE, it->number1, &dtail);
                if (!d) break;
                d->x1 = it->points->x - cx;
                d->y1 = it->points->y - cy;
                d->x2 = it->points->next->x - cx;
                d->y2 = it->points->next->y - cy;
            } else {
                DisplayElement* d = dl_new(DL_POLYLINE, it->number1, &dtail);
                if (!d) break;
                // Coordinates are stored in 16 bits, so measured from the centre they must lie
                // between -32768 and 32767.
                d->xy = static_cast<std::int16_t*>(nu_malloc(sizeof(std::int16_t) * 2 * n));
                if (!d->xy) break;
                // Set only once the memory is there, so a failed element has no points to draw or
                // to test.
                d->count = n;
                int i = 0;
                for (PointNode* p = it->points; p; p = p->next, ++i) {
                    d->xy[2 * i] = static_cast<std::int16_t>(p->x - cx);
                    d->xy[2 * i + 1] = static_cast<std::int16_t>(p->y - cy);
                }
            }
            break;
        }
        case ITEM_ARC: {
            PointNode* c = it->points;
            PointNode* s = c ? c->next : nullptr;
            if (!s) break;
            // The second point lies on the circle and gives the radius: centre (0, 0) and (3, 4)
            // make 5. The element keeps the box of the full circle, with start and extent beside
            // it.
            int r = round_half_away(std::hypot(static_cast<double>(s->x - c->x), static_cast<double>(s->y - c->y)));
            DisplayElement* d = dl_new(DL_ARC, it->number1, &dtail);
            if (!d) break;
            d->x1 = c->x - cx - r;
            d->y1 = c->y - cy - r;
            d->x2 = c->x - cx + r;
            d->y2 = c->y - cy + r;
            d->start = it->number2;
            d->extent = it->orientation;
            break;
        }
        case ITEM_RECT: {
            PointNode* a = it->points;
            PointNode* b = a ? a->next : nullptr;
            if (!b) break;
            DisplayElement* d = dl_new(DL_RECT, it->number1, &dtail);
            if (!d) break;
            d->x1 = a->x - cx;
            d->y1 = a->y - cy;
            d->x2 = b->x - cx;
            d->y2 = b->y - cy;
            break;
        }
        case ITEM_LABEL: {
            TextRecord* t = it->texts;
            // The whole chain of texts moves over to the cell, so the item must not free it.
            it->texts = nullptr;
            for (TextRecord* u = t; u; u = u->next) {
                u->x -= cx;
                u->y -= cy;
            }
            TextRecord** tail = &labels;
            while (*tail) tail = &(*tail)->next;
            *tail = t;
            break;
        }
        default: break;  // notes, "c" chains and internal ports are not drawn
        }
    }
    free_item_list(items);
    for (PropertyRecord* p = attrs; p; p = p->next) {
        p->x -= cx;
        p->y -= cy;
        p->flags |= PROP_INHERITED;
    }
    PointNode* corners = nullptr;
    point_append(std::min(bbox[0], bbox[2]) - cx, std::min(bbox[1], bbox[3]) - cy, &corners);
    point_append(std::max(bbox[0], bbox[2]) - cx, std::max(bbox[1], bbox[3]) - cy, &corners);
    // The third point is the centre. It turns and moves along with the two corners in front of it.
    point_append(0, 0, &corners);
    CellDefinition* cell = cell_new(name, path, dlist, labels, corners, pins, attrs, cx, cy, has_attributes);
    if (!cell) {
        dlist_free_elements(dlist);
        free_text_list(labels);
        free_point_list(corners);
        free_pin_list(pins);
        free_property_list(attrs);
    }
    return cell;
}

void db_set_symbol_reader(SymbolReader reader) { g_symbol_reader = reader; }

// Loads a symbol once: a name already among the cells is answered without the reader, and flags
// then have no effect. A failure is not remembered, so the next call tries again. proto may be
// null when just the loading matters, and is set to null on failure.
const char* cell_load(const char* name, DesignObject** proto, int flags) {
    CellDefinition* c = cell_find(name);
    if (!c) {
        char* full = nullptr;
        SymbolItem* items = nullptr;
        PropertyRecord* attrs = nullptr;
        int bbox[4] = {0, 0, 0, 0};
        int has_attr = 0;
        const char* r = g_symbol_reader ? g_symbol_reader(name, &full, &items, &attrs, bbox, &has_attr, flags)
                                        : READ_UNABLE_TO_LOAD;
        // Whatever the reader did deliver before it failed is freed, and its own message is
        // replaced by the general one.
        if (r != DB_DONE) {
            free_item_list(items);
            free_property_list(attrs);
            nu_free(full);
            if (proto) *proto = nullptr;
            return READ_UNABLE_TO_LOAD;
        }
        c = cell_from_symbol(name, full ? full : name, items, attrs, bbox, has_attr);
        // The cell holds its own copy of the path, so the reader's string can go whether or not
        // the cell was made.
        nu_free(full);
        if (!c) {
            if (proto) *proto = nullptr;
            return READ_UNABLE_TO_LOAD;
        }
    }
    if (proto) *proto = c->proto;
    return DB_DONE;
}

// Puts a port on dest for each pin of the symbol, of the sort that the pin's kind selects, and
// named after the pin. If a port symbol cannot be loaded it answers 0, and the ports placed so far
// stay.
int hier_port_instances(const char* symbol, DesignObject** dest) {
    DesignObject* proto = nullptr;
    if (cell_load(symbol, &proto, 1) != DB_DONE) return 0;
    static const char* const port_symbols[4] = {"unhier", "inhier", "outhier", "bihier"};
    for (PinRecord* pin = proto->pins; pin; pin = pin->next) {
        DesignObject* port = nullptr;
        if (cell_load(port_symbols[pin->kind & 3], &port, 1) != DB_DONE) return 0;
        int dx = pin->x, dy = pin->y;
        // Shifts the port so that its own first pin lands on the symbol's pin. For a pin at (-40,
        // 10) and a port whose pin is at (20, 0), the shift is (-60, 10). A port without pins is
        // placed by its centre.
        if (port->pins) {
            dx -= port->pins->x;
            dy -= port->pins->y;
        }
        DesignObject* inst = db_copy_object(port, 0, 0, dx, dy, 0, 0, 1, 0, dest);
        if (!inst) return 0;
        const TextRecord* nm = pin->names;
        // Labels copied with the port are replaced by the pin's name, at the position and size it
        // has in the symbol.
        free_text_list(inst->labels);
        inst->labels = nullptr;
        text_append(nm ? nm->x : pin->x, nm ? nm->y : pin->y, nm ? nm->size : ed_vars.textsize,
                    nm ? nm->orientation : ed_vars.orientation, nm ? nm->justification : 0, nm ? nm->text : "",
                    &inst->labels);
    }
    return 1;
}

// ---------------------------------------------------------------------------------------
// Snapping

int snap_point(int x, int y, int* ox, int* oy, int grid, int mode, int has_previous, int px, int py) {
    // Rounds to the grid first and then lines the point up with the previous one. Mode 1 keeps the
    // row, mode 2 the column, and mode 3 whichever fits the larger movement. The previous
    // coordinate is used as it is, so a line from a point off the grid stays straight.
    int sx = next_multiple(x, grid, 0), sy = next_multiple(y, grid, 0);
    int changed = 0;
    if (has_previous) {
        if (mode == 1) {
            sy = py;
        } else if (mode == 2) {
            sx = px;
        } else if (mode == 3) {
            int nx = sx, ny = sy;
            // From (0, 0), a point at (30, 10) becomes (30, 0) and the answer is 1. When both
            // distances are equal the column is kept. Modes 1 and 2 answer 0 even if they moved
            // the point.
            if (std::abs(sy - py) < std::abs(sx - px))
                ny = py;
            else
                nx = px;
            changed = nx != sx || ny != sy;
            sx = nx;
            sy = ny;
        }
    }
    *ox = sx;
    *oy = sy;
    return changed;
}

int snap_to_object(int x, int y, int* ox, int* oy, int grid, int mode, int seek) {
    int r = 0;
    bool done = false;
    if (seek) {
        PickResult hit = db_find_nearest(x, y, ed_design.objects);
        // An object that was found gives the point, without rounding to the grid or lining up.
        if (hit.obj) {
            *ox = hit.x;
            *oy = hit.y;
            done = true;
        }
    }
    // The previous point counts only once something has been digitised, so the first one is free
    // in both directions. The count and the position are updated after this, or the point would be
    // lined up with itself.
    if (!done) r = snap_point(x, y, ox, oy, grid, mode, ed_design.ndigitised > 0, ed_design.prev_x, ed_design.prev_y);
    ++ed_design.ndigitised;
    ed_design.prev_x = *ox;
    ed_design.prev_y = *oy;
    return r;
}
