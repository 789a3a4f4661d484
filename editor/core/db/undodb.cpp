/*
 * Records design changes as entries in two steps, the current one and the one before it, each a
 * list with the newest entry first. The logging functions push entries that point at live objects
 * and own only what has left the design or was copied from it. An undo detaches the current step,
 * or the previous one when the current is empty, and reverses it entry by entry while the
 * reversals collect in a new current step, so that a further undo can take them back. A roll back
 * uses the same reversal with recording off and keeps nothing. Callers close a step with
 * undo_next_step, which frees the older one.
 */
#include "undodb.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>

#include "dbindex.h"
#include "dbsch.h"
#include "edhooks.h"
#include "edmem.h"
#include "edstring.h"
#include "variables.h"

namespace {
bool g_recording = true;
UndoEntry* g_current = nullptr;
UndoEntry* g_previous = nullptr;

// The newest snapshot entry of each object in the current step, so that a set of thousands is
// snapshotted without a walk of the step per object. Kept while entries only go on the head;
// any other change of the step drops it, and the next look-up builds it again.
std::unordered_map<const void*, UndoEntry*> g_snapshots;
bool g_snapshots_valid = false;

// Must run whenever entries are freed or the current step is replaced, because the map holds bare
// pointers to entries.
void snapshots_drop() {
    if (!g_snapshots_valid) return;
    g_snapshots_valid = false;
    g_snapshots.clear();
}

void snapshots_note(UndoEntry* e) {
    // While the map is invalid nothing needs noting, since the next look-up walks the whole step
    // and finds this entry too.
    if (g_snapshots_valid && e->kind == UNDO_CHANGED) g_snapshots[e->object] = e;
}

UndoEntry* snapshot_of(const DesignObject* obj) {
    if (!g_snapshots_valid) {
        // The walk starts at the newest entry and emplace leaves an existing key alone, so the
        // newest snapshot of an object wins.
        for (UndoEntry* e = g_current; e; e = e->next)
            if (e->kind == UNDO_CHANGED) g_snapshots.emplace(e->object, e);
        g_snapshots_valid = true;
    }
    auto it = g_snapshots.find(obj);
    return it == g_snapshots.end() ? nullptr : it->second;
}

// Returns null when recording is off or memory runs out. The entry then takes over nothing, and a
// caller that made a copy for saved must free it itself.
UndoEntry* push_entry(UndoKind kind, void* list, void* object, void* saved, DesignObject* extra, PinRecord* pin) {
    if (!g_recording) return nullptr;
    auto* e = static_cast<UndoEntry*>(nu_calloc(1, sizeof(UndoEntry)));
    if (!e) return nullptr;
    *e = UndoEntry{0, kind, list, object, saved, extra, pin, g_current};
    g_current = e;
    snapshots_note(e);
    return e;
}

void free_text_record(TextRecord* t) {
    if (!t) return;
    // The free routine takes a list, so the link is cut first to keep the record's former
    // neighbours alive.
    t->next = nullptr;
    free_text_list(t);
}

void free_prop_record(PropertyRecord* p) {
    if (!p) return;
    p->next = nullptr;
    free_property(p);
}

// Frees what an entry owns, then the entry.
void release_entry(UndoEntry* e) {
    // Ownership follows the kind. A deleted object, a removed record and the copy behind a change
    // belong to the entry; for the other kinds the object is still part of the design and must not
    // be freed here.
    switch (e->kind) {
    case UNDO_DELETED:
    case UNDO_CHANGED:
        if (auto* o = static_cast<DesignObject*>(e->saved)) {
            o->next = nullptr;
            db_free_object(o);
        }
        break;
    case UNDO_TEXT_REMOVED:
    case UNDO_TEXT_CHANGED: free_text_record(static_cast<TextRecord*>(e->saved)); break;
    case UNDO_PROPERTY_REMOVED:
    case UNDO_PROPERTY_CHANGED: free_prop_record(static_cast<PropertyRecord*>(e->saved)); break;
    default: break;
    }
    nu_free(e);
}

void release_step(UndoEntry* e) {
    while (e) {
        UndoEntry* next = e->next;
        release_entry(e);
        e = next;
    }
}

// Reuses a detached entry for the opposite change instead of allocating a new one, so keeping a
// reversal cannot fail for lack of memory. It does not test the recording flag.
void relog(UndoEntry* e, UndoKind kind) {
    e->kind = kind;
    e->next = g_current;
    g_current = e;
    snapshots_note(e);
}

// The box of one object, which stays linked where it is.
bool object_box(DesignObject* obj, DbBox* box) {
    if (!obj) return false;
    DesignObject* next = obj->next;
    // The extents routine works on a list, so the object is made a list of one for the call and
    // its link is put back afterwards.
    obj->next = nullptr;
    int ax = 0, ay = 0;
    int have = db_list_extents(obj, 0, box, &ax, &ay);
    obj->next = next;
    return have != 0;
}

struct BoxSum {
    bool have = false;
    DbBox box{};
    void add(DesignObject* obj) {
        DbBox b{};
        if (!object_box(obj, &b)) return;
        // The first box is copied whole. Merging it with the zeroed start value would stretch the
        // area to the origin: a box from 100 to 200 would become 0 to 200.
        if (!have) {
            box = b;
            have = true;
            return;
        }
        box.x1 = std::min(box.x1, b.x1);
        box.y1 = std::min(box.y1, b.y1);
        box.x2 = std::max(box.x2, b.x2);
        box.y2 = std::max(box.y2, b.y2);
    }
};

// A removed record goes back on the head of its list; the entry no longer owns it.
template <class T>
void relink_at_head(UndoEntry* e) {
    auto* r = static_cast<T*>(e->object);
    auto** head = static_cast<T**>(e->list);
    r->next = *head;
    *head = r;
    // Without this, releasing the entry would free a record that is linked into the design again.
    // The record returns to the head of the list, whatever its place was before.
    e->saved = nullptr;
}

template <class T>
void swap_values(T& a, T& b) {
    T t = a;
    a = b;
    b = t;
}

// The live object takes the snapshot's state and the snapshot the live one's.
void exchange_object(DesignObject* live, DesignObject* copy) {
    // Contents are exchanged rather than the objects themselves, so the live object keeps its
    // address and other entries and lists that point to it stay valid.
    swap_values(live->points, copy->points);
    // Pin by pin; the longer list's remainder goes to the other.
    if (!live->pins || !copy->pins) swap_values(live->pins, copy->pins);
    // Pin records stay with their owner and only position and names change sides. With three live
    // pins and two in the copy, the links are swapped at the second pair, so the third live pin
    // moves to the copy. If one list was empty, the lists have already been swapped whole and the
    // loop does not run.
    for (PinRecord *a = live->pins, *b = copy->pins; a && b; a = a->next, b = b->next) {
        swap_values(a->x, b->x);
        swap_values(a->y, b->y);
        swap_values(a->names, b->names);
        if (!a->next || !b->next) {
            swap_values(a->next, b->next);
            break;
        }
    }
    swap_values(live->props, copy->props);
    // When both sides have labels, only the text and position of the first one are exchanged and
    // the records stay where they are. Otherwise the whole lists change sides, which covers a
    // label gained or lost.
    if (live->labels && copy->labels) {
        swap_values(live->labels->text, copy->labels->text);
        swap_values(live->labels->x, copy->labels->x);
        swap_values(live->labels->y, copy->labels->y);
    } else {
        swap_values(live->labels, copy->labels);
    }
    swap_values(live->rotation, copy->rotation);
    swap_values(live->label_orientation, copy->label_orientation);
    swap_values(live->label_size, copy->label_size);
    db_index_touch(live);
}

void exchange_text(TextRecord* live, TextRecord* copy) {
    swap_values(live->text, copy->text);
    swap_values(live->x, copy->x);
    swap_values(live->y, copy->y);
    swap_values(live->size, copy->size);
    swap_values(live->orientation, copy->orientation);
    swap_values(live->justification, copy->justification);
}

void exchange_property(PropertyRecord* live, PropertyRecord* copy) {
    // The swap of whole records also exchanges their links, so both are put back afterwards and
    // the live property keeps its place in its list.
    PropertyRecord* next = live->next;
    swap_values(*live, *copy);
    copy->next = live->next;
    live->next = next;
}

// A null value matches the name alone. Comparison is case sensitive, and a property without a name
// is passed over.
PropertyRecord* find_property(DesignObject* inst, const char* name, const char* value) {
    for (PropertyRecord* p = inst->props; p; p = p->next)
        if (p->name && std::strcmp(p->name, name) == 0 && (!value || (p->value && std::strcmp(p->value, value) == 0)))
            return p;
    return nullptr;
}

void remove_property(DesignObject* inst, PropertyRecord* prop) {
    // Walking the links rather than the records lets the head be removed like any other. The
    // property is freed at once and no entry is logged for it.
    for (PropertyRecord** link = &inst->props; *link; link = &(*link)->next) {
        if (*link == prop) {
            *link = prop->next;
            free_prop_record(prop);
            return;
        }
    }
}

void add_hidden_property(DesignObject* inst, const std::string& name, const std::string& value) {
    int just = ed_vars.justification;
    property_append(4, 60, -50, ed_vars.orientation, just, 0, nullptr, const_cast<char*>(name.c_str()), nullptr,
                    const_cast<char*>(value.c_str()), 1, &inst->props);
}

void add_model_null(DesignObject* inst) {
    // Tests first, so repeated undoing does not pile up duplicates.
    if (!find_property(inst, "model", "NULL")) add_hidden_property(inst, "model", "NULL");
}
}  // namespace

namespace {
// Undoing a deactivation makes the instance active; undoing an activation deactivates it
// again, putting back what the activation took away. Each reversal is logged.
void reverse_activation(DesignObject* inst, UndoKind kind, DesignObject** list) {
    // State 0 is active, 1 deactivated and 2 deactivated with its pins shorted. The new entry gets
    // the opposite kind, so undoing that one leads back here through the other branch.
    bool shorted = kind == UNDO_DEACTIVATED_SHORTED || kind == UNDO_ACTIVATED_SHORTED;
    std::string short_name = pin_short_property_name(inst);
    if (kind == UNDO_DEACTIVATED || kind == UNDO_DEACTIVATED_SHORTED) {
        if (shorted)
            if (PropertyRecord* p = find_property(inst, short_name.c_str(), nullptr)) remove_property(inst, p);
        inst->state = 0;
        undo_log_activation(inst, list, shorted ? UNDO_ACTIVATED_SHORTED : UNDO_ACTIVATED);
        return;
    }
    add_model_null(inst);
    // Shorting needs at least two pins, because the property joins the first pin to the rest.
    if (shorted && inst->pins && inst->pins->next && !find_property(inst, short_name.c_str(), nullptr))
        add_hidden_property(inst, short_name, pin_short_property_value(inst));
    inst->state = shorted ? 2 : 1;
    undo_log_activation(inst, list, shorted ? UNDO_DEACTIVATED_SHORTED : UNDO_DEACTIVATED);
}
}  // namespace

// Together with the value below this describes the short: pins A, B and C give the name "wire(A)"
// and the value "B,C". Without pins, or with an unnamed first pin, the name is "wire()".
std::string pin_short_property_name(const DesignObject* inst) {
    const PinRecord* first = inst->pins;
    return std::string("wire(") + (first && first->names && first->names->text ? first->names->text : "") + ")";
}

std::string pin_short_property_value(const DesignObject* inst) {
    std::string value;
    for (const PinRecord* p = inst->pins ? inst->pins->next : nullptr; p; p = p->next) {
        // The comma depends on the text so far, so an unnamed pin between named ones leaves an
        // empty place: B, unnamed and D give "B,,D".
        if (!value.empty()) value += ',';
        value += p->names && p->names->text ? p->names->text : "";
    }
    return value;
}

void undo_set_recording(bool on) { g_recording = on; }
bool undo_recording() { return g_recording; }

namespace {
// An entry of a change inside obj itself: its snapshot, or one of its texts or properties.
bool changes_inside(const UndoEntry* e, const DesignObject* obj) {
    // Creation, deletion, connection and activation entries do not count as changes inside the
    // object, even when they refer to it.
    switch (e->kind) {
    case UNDO_CHANGED: return e->object == obj;
    case UNDO_TEXT_ADDED:
    case UNDO_TEXT_REMOVED:
    case UNDO_TEXT_CHANGED:
    case UNDO_PROPERTY_ADDED:
    case UNDO_PROPERTY_REMOVED:
    case UNDO_PROPERTY_CHANGED: return e->extra == obj;
    default: return false;
    }
}

// Drops a step's entries of changes inside obj: from its head while they are, or from the
// whole step.
void drop_changes_inside(UndoEntry*& step, const DesignObject* obj, bool whole_step) {
    bool dropped = false;
    for (UndoEntry** link = &step; *link;) {
        UndoEntry* e = *link;
        if (!changes_inside(e, obj)) {
            // Stopping at the first foreign entry limits the removal to what was logged
            // immediately before, leaving older changes of the object in place.
            if (!whole_step) break;
            link = &e->next;
            continue;
        }
        *link = e->next;
        release_entry(e);
        dropped = true;
    }
    if (dropped) snapshots_drop();
}
}  // namespace

// Cleans both steps of snapshots, text changes and property changes of the object, freeing the
// copies and removed records they own. Its other entries remain.
void undo_forget(const DesignObject* obj) {
    if (!obj) return;
    drop_changes_inside(g_current, obj, true);
    drop_changes_inside(g_previous, obj, true);
}

void undo_log_created(DesignObject* obj, DesignObject** list) {
    if (!g_recording) return;
    // What was done to the object just before it entered the design goes with its creation:
    // undone without recording, the creation frees the object, and those entries, reversed
    // after it, would write into it.
    drop_changes_inside(g_current, obj, false);
    push_entry(UNDO_CREATED, list, obj, nullptr, nullptr, nullptr);
}

void undo_log_deleted(DesignObject* obj, DesignObject** list) {
    // The object is passed as saved too, so the entry owns it and frees it when the step is
    // released. The caller must already have unlinked it; with recording off nothing takes it
    // over.
    push_entry(UNDO_DELETED, list, obj, obj, nullptr, nullptr);
}

UndoEntry* undo_log_snapshot(DesignObject* obj, DesignObject** list) {
    if (!g_recording || !obj) return nullptr;
    // One snapshot per object and step is enough, since it holds the state before the first
    // change: three moves in one step share the first copy. The call must therefore come before
    // the object is altered.
    if (UndoEntry* e = snapshot_of(obj)) return e;
    DesignObject* copy = db_new_object(obj->type, obj->rotation, nullptr, obj->label_size, obj->label_orientation,
                                       nullptr, obj->cell, nullptr);
    if (!copy) return nullptr;
    // The lists are copied in full because the later exchange hands them to the live object, which
    // then owns them.
    copy_point_list(obj->points, &copy->points);
    copy_text_list(obj->labels, &copy->labels);
    copy_property_list(obj->props, &copy->props);
    copy_pin_list(obj->pins, &copy->pins);
    UndoEntry* e = push_entry(UNDO_CHANGED, list, obj, copy, nullptr, nullptr);
    if (!e) {
        db_free_object(copy);
        return nullptr;
    }
    // Remembered so that undoing the change can select the object again.
    e->selected = is_selected_in(obj, &ed_design.selection) ? 1 : 0;
    return e;
}

void undo_log_text_removed(TextRecord* text, TextRecord** list, DesignObject* owner) {
    push_entry(UNDO_TEXT_REMOVED, list, text, text, owner, nullptr);
}

void undo_log_text_changed(TextRecord* text, DesignObject* owner) {
    if (!g_recording || !text) return;
    auto* copy = static_cast<TextRecord*>(nu_calloc(1, sizeof(TextRecord)));
    if (!copy) return;
    *copy = *text;
    // The structure copy shares its string with the live record, so the entry needs a string of
    // its own or both would free the same block. A null text is kept as an empty one.
    copy->text = string_dup(text->text ? text->text : "");
    copy->next = nullptr;
    if (!push_entry(UNDO_TEXT_CHANGED, nullptr, text, copy, owner, nullptr)) free_text_record(copy);
}

void undo_log_connected(DesignObject* wire, PinRecord* pin, DesignObject* target, int end) {
    // A junction record on a wire is freed when it is disconnected: only instance pins are kept.
    PinRecord* keep = target && target->type == OBJ_INSTANCE ? pin : nullptr;
    // End 1 is the start of the wire, any other value its end. The kind carries this, and the
    // reversal turns it back into 1 or 2.
    push_entry(end == 1 ? UNDO_START_CONNECTED : UNDO_END_CONNECTED, nullptr, wire, nullptr, target, keep);
}

void undo_log_disconnected(DesignObject* wire, PinRecord* pin, DesignObject* target, int end) {
    // For a target that is not an instance the pin is stored as null, and undoing passes that null
    // to db_connect along with the target.
    PinRecord* keep = target && target->type == OBJ_INSTANCE ? pin : nullptr;
    push_entry(end == 1 ? UNDO_START_DISCONNECTED : UNDO_END_DISCONNECTED, nullptr, wire, nullptr, target, keep);
}

void undo_log_property_added(PropertyRecord* prop, PropertyRecord** list, DesignObject* owner) {
    // The property stays in the design, so saved is null and releasing the entry leaves it alone.
    push_entry(UNDO_PROPERTY_ADDED, list, prop, nullptr, owner, nullptr);
}

void undo_log_property_removed(PropertyRecord* prop, PropertyRecord** list, DesignObject* owner) {
    push_entry(UNDO_PROPERTY_REMOVED, list, prop, prop, owner, nullptr);
}

void undo_log_activation(DesignObject* inst, DesignObject** list, UndoKind kind) {
    // Nothing but the kind is stored; the reversal rebuilds the short's property from the
    // instance's pins.
    push_entry(kind, list, inst, nullptr, nullptr, nullptr);
}

void undo_next_step() {
    // An empty current step leaves everything as it is, so a command that changed nothing does not
    // push out the last step that can be undone.
    if (!g_recording || !g_current) return;
    // From here on the older step is beyond recall, and the deleted objects it owned are freed
    // with it.
    release_step(g_previous);
    g_previous = g_current;
    g_current = nullptr;
    snapshots_drop();
}

void undo_free_all() {
    release_step(g_current);
    release_step(g_previous);
    g_current = g_previous = nullptr;
    snapshots_drop();
}

// Hands out the lists without giving them up; both are still in use here until undo_set_steps
// replaces them.
void undo_get_steps(UndoEntry** current, UndoEntry** previous) {
    *current = g_current;
    *previous = g_previous;
}

// Does not free the steps it replaces. Whoever swaps in other steps must fetch these first and
// keep them, or their entries are lost.
void undo_set_steps(UndoEntry* current, UndoEntry* previous) {
    g_current = current;
    g_previous = previous;
    snapshots_drop();
}

const UndoEntry* undo_current_step() { return g_current; }
const UndoEntry* undo_previous_step() { return g_previous; }

namespace {
// The kind names the reversal, not the change just taken back: a restored deletion is kept as a
// creation, for example.
void finish(UndoEntry* e, bool keep, UndoKind kind) {
    if (keep)
        relog(e, kind);
    else
        release_entry(e);
}

// Takes one change back; with keep the reversal is logged into the current step.
void reverse_entry(UndoEntry* e, BoxSum& sum, bool keep) {
    auto* obj = static_cast<DesignObject*>(e->object);
    switch (e->kind) {
    case UNDO_CREATED:
        // Measured first, since the object is no longer in the design after the deletion.
        sum.add(obj);
        db_delete_object(obj, static_cast<DesignObject**>(e->list), 0);
        release_entry(e);
        break;
    case UNDO_DELETED:
        db_push(obj, static_cast<DesignObject**>(e->list));
        select_add(obj, &ed_design.selection);
        sum.add(obj);
        // The object is live again, so the entry must give it up before finish, which may release
        // the entry and would free the object with it.
        e->saved = nullptr;
        finish(e, keep, UNDO_CREATED);
        break;
    case UNDO_CHANGED:
        sum.add(obj);
        exchange_object(obj, static_cast<DesignObject*>(e->saved));
        // The box is added before and after the exchange so that both the old and the new place
        // are repainted. The entry now holds the undone state, which makes it ready for the
        // opposite reversal.
        sum.add(obj);
        if (e->selected) select_add(obj, &ed_design.selection);
        finish(e, keep, UNDO_CHANGED);
        break;
    case UNDO_TEXT_ADDED:
        sum.add(e->extra);
        undo_unlink_text(static_cast<TextRecord*>(e->object), static_cast<TextRecord**>(e->list), e->extra);
        release_entry(e);
        break;
    case UNDO_TEXT_REMOVED:
        relink_at_head<TextRecord>(e);
        sum.add(e->extra);
        finish(e, keep, UNDO_TEXT_ADDED);
        break;
    case UNDO_TEXT_CHANGED:
        sum.add(e->extra);
        exchange_text(static_cast<TextRecord*>(e->object), static_cast<TextRecord*>(e->saved));
        sum.add(e->extra);
        if (e->extra) select_add(e->extra, &ed_design.selection);
        finish(e, keep, UNDO_TEXT_CHANGED);
        break;
    case UNDO_START_CONNECTED:
    case UNDO_END_CONNECTED:
        sum.add(obj);
        db_disconnect(e->extra, obj, e->kind == UNDO_START_CONNECTED ? 1 : 2);
        release_entry(e);
        break;
    case UNDO_START_DISCONNECTED:
    case UNDO_END_DISCONNECTED:
        db_connect(obj, e->pin, e->extra, e->kind == UNDO_START_DISCONNECTED ? 1 : 2);
        sum.add(obj);
        release_entry(e);
        break;
    case UNDO_PROPERTY_ADDED:
        sum.add(e->extra);
        db_unlink_sub(static_cast<PropertyRecord*>(e->object), static_cast<PropertyRecord**>(e->list), e->extra);
        release_entry(e);
        break;
    case UNDO_PROPERTY_REMOVED:
        relink_at_head<PropertyRecord>(e);
        sum.add(e->extra);
        finish(e, keep, UNDO_PROPERTY_ADDED);
        break;
    case UNDO_PROPERTY_CHANGED:
        exchange_property(static_cast<PropertyRecord*>(e->object), static_cast<PropertyRecord*>(e->saved));
        sum.add(e->extra);
        finish(e, keep, UNDO_PROPERTY_CHANGED);
        break;
    case UNDO_DEACTIVATED:
    case UNDO_ACTIVATED:
    case UNDO_DEACTIVATED_SHORTED:
    case UNDO_ACTIVATED_SHORTED:
        // The reversal logs itself through push_entry, which does nothing while recording is off,
        // so the old entry is released whether or not reversals are kept.
        reverse_activation(obj, static_cast<UndoKind>(e->kind), static_cast<DesignObject**>(e->list));
        sum.add(obj);
        release_entry(e);
        break;
    default: release_entry(e); break;
    }
}

// Whether undoing the step draws anything again: an object it changes has a box now. The
// reversal sums the boxes of the same objects, each untouched by the entries before its own.
bool step_redraws(const UndoEntry* step) {
    // Must run before the first reversal, while the entries are still linked. Entries without an
    // object, or whose object has no box, are passed over.
    for (const UndoEntry* e = step; e; e = e->next) {
        DesignObject* obj = nullptr;
        switch (e->kind) {
        case UNDO_CREATED:
        case UNDO_DELETED:
        case UNDO_CHANGED:
        case UNDO_START_CONNECTED:
        case UNDO_END_CONNECTED:
        case UNDO_START_DISCONNECTED:
        case UNDO_END_DISCONNECTED:
        case UNDO_DEACTIVATED:
        case UNDO_ACTIVATED:
        case UNDO_DEACTIVATED_SHORTED:
        case UNDO_ACTIVATED_SHORTED: obj = static_cast<DesignObject*>(e->object); break;
        case UNDO_TEXT_ADDED:
        case UNDO_TEXT_REMOVED:
        case UNDO_TEXT_CHANGED:
        case UNDO_PROPERTY_ADDED:
        case UNDO_PROPERTY_REMOVED:
        case UNDO_PROPERTY_CHANGED: obj = e->extra; break;
        default: break;
        }
        DbBox b;
        if (object_box(obj, &b)) return true;
    }
    return false;
}
}  // namespace

void cm_undo(const char*) {
    if (!g_recording) {
        message_out("Undo has been turned off");
        if (ed_hooks().redraw_view) ed_hooks().redraw_view();
        return;
    }
    UndoEntry* step = g_current;
    if (step) {
        // The step is detached before anything is reversed, because the reversals are pushed onto
        // the current step and would otherwise mix with the entries still to be undone.
        g_current = nullptr;
    } else {
        step = g_previous;
        g_previous = nullptr;
    }
    snapshots_drop();
    // When the whole view is painted again at the end, erasing the selection and drawing the
    // area first would only cost time.
    const bool repainted = ed_hooks().redraw_view && ed_hooks().redraw_view_repaints_all && step_redraws(step);
    // Has to come before the selection is cleared, as the hook draws away the objects still in it.
    if (ed_hooks().erase_selection && !repainted) ed_hooks().erase_selection();
    select_clear();
    BoxSum sum;
    bool changed = false;
    while (step) {
        UndoEntry* e = step;
        step = e->next;
        // The rest of the step is held in the local variable, so the entry can be relinked or
        // freed by its reversal without losing the remainder.
        e->next = nullptr;
        changed = true;
        reverse_entry(e, sum, true);
    }
    // Undoing changes the design like any edit: it must be saved again.
    if (changed) ed_design.modified = 1;
    // The area is widened by 19 on each side: a box from 100 to 200 is redrawn from 81 to 219.
    if (sum.have && ed_hooks().redraw_area && !repainted)
        ed_hooks().redraw_area(sum.box.x1 - 19, sum.box.y1 - 19, sum.box.x2 + 19, sum.box.y2 + 19);
    if ((sum.have || repainted) && ed_hooks().redraw_view) ed_hooks().redraw_view();
}

// Takes back what was logged after stop and leaves stop itself in place. With entries C, B and A,
// newest first, and A as stop, C and then B are reversed. A null stop empties the whole current
// step.
void undo_roll_back(const UndoEntry* stop) {
    bool found = stop == nullptr;
    for (const UndoEntry* e = g_current; e && !found; e = e->next) found = e == stop;
    // A stop that is no longer in the current step would never be met, and the loop below would
    // undo everything, so nothing is done.
    if (!found) return;
    const bool recording = g_recording;
    // Recording is off during the loop because new entries would land on the very list it is
    // emptying. The former setting is restored at the end, whether it was on or off.
    g_recording = false;
    BoxSum sum;
    while (g_current && g_current != stop) {
        UndoEntry* e = g_current;
        g_current = e->next;
        e->next = nullptr;
        snapshots_drop();
        reverse_entry(e, sum, false);
    }
    g_recording = recording;
}
