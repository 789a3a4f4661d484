/*
 * Keeps the symbol being edited in memory: its chain of items, the selection threaded through
 * those same items, and the journal behind undo. Edits pass through functions that record an entry
 * before or just after they change a list, and a removed record then belongs to the journal, or is
 * freed at once when recording is off. Entries gather in a current step, which a commit turns into
 * the single previous step. Undo reverses one step newest entry first and builds the step that
 * redoes it as it goes. The geometry functions measure, pick, snap, transform and copy items for
 * the commands. Unlinking an item does not deselect it, so callers must do that first.
 */
#include "symstore.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "display.h"
#include "edhooks.h"
#include "edmem.h"
#include "edstart.h"
#include "edstring.h"
#include "rdschsym.h"
#include "symdisp.h"
#include "symvars.h"
#include "undodb.h"
#include "variables.h"

namespace {

template <class T>
T* record() {
    return static_cast<T*>(nu_record_calloc(sizeof(T)));
}

// Items carry two independent links, one for the design and one for the selection. For another
// mode the walk ends after the first item.
SymbolItem* next_in(const SymbolItem* item, int mode) {
    return mode == SYM_CHAIN_SELECTION ? item->sel_next : mode == SYM_CHAIN_ITEMS ? item->next : nullptr;
}

// The box starts inside out, so the first point added sets all four edges, and it stays empty
// until then. The edges are long long so that widths, and the widening in zozuv_pick, cannot
// overflow at the ends of the int range.
struct Bounds {
    long long x1 = INT_MAX, y1 = INT_MAX, x2 = INT_MIN, y2 = INT_MIN;
    void add(int x, int y) {
        x1 = std::min<long long>(x1, x);
        y1 = std::min<long long>(y1, y);
        x2 = std::max<long long>(x2, x);
        y2 = std::max<long long>(y2, y);
    }
    bool empty() const { return x1 > x2; }
};

// The box of a text; false (after the message) when it leaves the integer range.
bool text_box(const TextRecord* t, DbBox* b) {
    if (!text_extents(t->text, t->x, t->y, t->size, t->orientation, t->justification, b, nullptr, nullptr)) return true;
    message_outf("\nString caused a math overflow, ignoring: %s", t->text ? t->text : "");
    return false;
}

void item_bounds(const SymbolItem* it, Bounds* b) {
    for (const PointNode* p = outline_points(it); p; p = p->next) b->add(p->x, p->y);
    if (it->pin) b->add(it->pin->x, it->pin->y);
    DbBox tb;
    for (const TextRecord* t = it->texts; t; t = t->next) (void)text_box(t, &tb);
}

// The clipping window's out-code of a point: 1 left, 2 right, 4 below, 8 above.
int outcode(int x, int y, int x1, int y1, int x2, int y2) {
    return (x < x1 ? 1 : 0) | (x > x2 ? 2 : 0) | (y < y1 ? 4 : 0) | (y > y2 ? 8 : 0);
}

void normalise(int* x1, int* y1, int* x2, int* y2) {
    if (*x1 > *x2) std::swap(*x1, *x2);
    if (*y1 > *y2) std::swap(*y1, *y2);
}

void copy_texts(const TextRecord* src, TextRecord** dst) {
    for (; src; src = src->next)
        text_append(src->x, src->y, src->size, src->orientation, src->justification, src->text, dst);
}

// The copy gets name and property lists of its own, so the two pins can later be edited or freed
// separately.
PinRecord* copy_pin(const PinRecord* p) {
    if (!p) return nullptr;
    TextRecord* names = nullptr;
    copy_texts(p->names, &names);
    PropertyRecord* props = nullptr;
    copy_property_list(p->props, &props);
    return zozuv_new_port_record(p->x, p->y, names, p->kind, p->tag, props);
}

// The link that points at item in a list by design links, or null.
SymbolItem** link_to(SymbolItem* item, SymbolItem** list) {
    // Returning the address of the link lets the caller replace or drop the item without treating
    // the head of the list as a special case.
    for (SymbolItem** l = list; l && *l; l = &(*l)->next)
        if (*l == item) return l;
    return nullptr;
}

void free_text(TextRecord* t) {
    if (!t) return;
    // Cuts the record off from its neighbours, so that free_text_list releases this text alone.
    t->next = nullptr;
    free_text_list(t);
}

// ---- journal ----

SymbolUndoEntry*& current_step() { return ed_design.journal_current; }
// The step undo falls back on when the current one is empty. Only these two steps exist, so a
// commit discards whatever was here.
SymbolUndoEntry*& previous_step() { return ed_design.journal_previous; }

// Entries go on the front, so a step reads newest first, the order undo needs. On null nothing was
// recorded, and a caller that made a saved copy still owns it.
SymbolUndoEntry* push_entry(std::uint8_t kind, void* list, void* object, void* saved, SymbolItem* owner, int word = 0) {
    auto* e = record<SymbolUndoEntry>();
    if (!e) return nullptr;
    e->kind = kind;
    e->list = list;
    e->object = object;
    e->saved = saved;
    e->owner = owner;
    e->word = word;
    e->next = current_step();
    current_step() = e;
    return e;
}

// What an entry keeps goes with it: a removed item, the old copy of an item or text, a
// removed text or property.
void free_entry(SymbolUndoEntry* e) {
    switch (e->kind) {
    case SU_ITEM_REMOVED: zozuv_free_item(static_cast<SymbolItem*>(e->object)); break;
    case SU_ITEM_CHANGED: zozuv_free_item(static_cast<SymbolItem*>(e->saved)); break;
    case SU_TEXT_REMOVED: free_text(static_cast<TextRecord*>(e->object)); break;
    case SU_TEXT_CHANGED: free_text(static_cast<TextRecord*>(e->saved)); break;
    case SU_PROP_REMOVED: free_property(static_cast<PropertyRecord*>(e->object)); break;
    default: break;
    }
    nu_free(e);
}

void free_step(SymbolUndoEntry* e) {
    while (e) {
        // The link is read first because free_entry releases the entry itself.
        SymbolUndoEntry* n = e->next;
        free_entry(e);
        e = n;
    }
}

// The list arrives untyped from a journal entry, so T must be the record type that the entry's
// kind stands for. The record returns to the front of the list, whatever its earlier place.
template <class T>
void push_front(T* record, void* list) {
    auto** head = static_cast<T**>(list);
    record->next = *head;
    *head = record;
}

template <class T>
void unlink_record(T* record, T** head) {
    for (T** l = head; *l; l = &(*l)->next) {
        if (*l == record) {
            *l = record->next;
            record->next = nullptr;
            return;
        }
    }
}

// Exchanges the contents but puts both links back, so each record keeps its place in its own list
// and pointers to the live text stay valid. This is why a text change needs no list in its journal
// entry.
void swap_text_fields(TextRecord* a, TextRecord* b) {
    TextRecord* an = a->next;
    TextRecord* bn = b->next;
    std::swap(*a, *b);
    a->next = an;
    b->next = bn;
}

// Reverses one entry; the entry that redoes it goes on the current step (true), or the entry
// is done with (false).
bool undo_entry(SymbolUndoEntry* e) {
    switch (e->kind) {
    case SU_ITEM_ADDED: {
        auto* item = static_cast<SymbolItem*>(e->object);
        // The item may be selected, not least because undoing a later text change in the same step
        // selects its owner. It has to leave the selection before it leaves the design.
        zozuv_deselect(item);
        // Unlinking journals a removal on the current step, and that new entry takes over the
        // item. The old entry must then be dropped without freeing it.
        zozuv_unlink_item(item, static_cast<SymbolItem**>(e->list));
        return false;
    }
    case SU_ITEM_REMOVED: {
        auto* item = static_cast<SymbolItem*>(e->object);
        push_front(item, e->list);
        zozuv_select(item);
        // The item is back in the design, so the same entry now describes an addition, and undoing
        // it again removes the item.
        e->kind = SU_ITEM_ADDED;
        return true;
    }
    // The kept copy takes the live item's place in the list, and the live item becomes the saved
    // one, so the same entry redoes the change. The item in the design is now a different record,
    // and pointers held to the old one no longer refer to it.
    case SU_ITEM_CHANGED: {
        auto* live = static_cast<SymbolItem*>(e->object);
        auto* kept = static_cast<SymbolItem*>(e->saved);
        SymbolItem** at = link_to(live, static_cast<SymbolItem**>(e->list));
        if (!at) return true;
        kept->next = live->next;
        *at = kept;
        live->next = nullptr;
        zozuv_deselect(live);
        zozuv_select(kept);
        e->object = kept;
        e->saved = live;
        return true;
    }
    case SU_TEXT_ADDED:
        zozuv_unlink_text(static_cast<TextRecord*>(e->object), static_cast<TextRecord**>(e->list), e->owner);
        return false;
    case SU_TEXT_REMOVED:
        push_front(static_cast<TextRecord*>(e->object), e->list);
        e->kind = SU_TEXT_ADDED;
        return true;
    // Swapping is its own reverse: after it the saved record holds the newer text, ready for redo.
    case SU_TEXT_CHANGED:
        if (e->owner) zozuv_select(e->owner);
        swap_text_fields(static_cast<TextRecord*>(e->object), static_cast<TextRecord*>(e->saved));
        return true;
    case SU_PROP_ADDED:
        zozuv_unlink_prop(static_cast<PropertyRecord*>(e->object), static_cast<PropertyRecord**>(e->list));
        return false;
    case SU_PROP_REMOVED:
        push_front(static_cast<PropertyRecord*>(e->object), e->list);
        e->kind = SU_PROP_ADDED;
        return true;
    default: return true;
    }
}

}  // namespace

// ---- geometry ----

SymBox zozuv_extents(const SymbolItem* first, int mode) {
    Bounds b;
    for (const SymbolItem* it = first; it; it = next_in(it, mode)) item_bounds(it, &b);
    if (b.empty()) return SymBox{0, 0, 0, 0};
    return SymBox{int(b.x1), int(b.y1), int(b.x2), int(b.y2)};
}

// Outline points and the pin must lie inside, edges included, but a text need only overlap. With
// an area from 0 to 100 in x, a text from 90 to 120 passes and one from 101 to 120 rejects the
// item. The texts of a note are not tested, and a text whose box overflows is ignored.
int zozuv_in_area(const SymbolItem* it, int x1, int y1, int x2, int y2) {
    if (!it) return 0;
    normalise(&x1, &y1, &x2, &y2);
    auto inside = [&](int x, int y) { return x >= x1 && x <= x2 && y >= y1 && y <= y2; };
    for (const PointNode* p = outline_points(it); p; p = p->next)
        if (!inside(p->x, p->y)) return 0;
    if (it->pin && !inside(it->pin->x, it->pin->y)) return 0;
    if (it->kind == ITEM_NOTE) return 1;
    for (const TextRecord* t = it->texts; t; t = t->next) {
        DbBox b;
        if (!text_box(t, &b)) continue;
        if (b.x2 < x1 || b.x1 > x2 || b.y2 < y1 || b.y1 > y2) return 0;
    }
    return 1;
}

// A segment is ruled out only when both ends lie beyond the same edge, that is, when their
// out-codes share a bit. For a window 0 to 10 both ways, (-5,5) and (15,5) have codes 1 and 2 and
// count as touching, while (-5,5) and (-1,20) have 1 and 9 and do not.
int zozuv_touches_area(const SymbolItem* it, int x1, int y1, int x2, int y2) {
    if (!it) return 0;
    normalise(&x1, &y1, &x2, &y2);
    // The value -1 means no point has been seen yet, as real out-codes are never negative.
    int last = -1;
    for (const PointNode* p = outline_points(it); p; p = p->next) {
        const int code = outcode(p->x, p->y, x1, y1, x2, y2);
        if (last >= 0 && (code & last) == 0) return 1;
        last = code;
    }
    // Matters for an outline of one point, which has no segment to test: code 0 puts that point
    // inside the window.
    if (last == 0) return 1;
    if (it->kind != ITEM_NOTE) {
        for (const TextRecord* t = it->texts; t; t = t->next) {
            DbBox b;
            if (text_box(t, &b) && (outcode(b.x1, b.y1, x1, y1, x2, y2) & outcode(b.x2, b.y2, x1, y1, x2, y2)) == 0)
                return 1;
        }
    }
    return it->pin && outcode(it->pin->x, it->pin->y, x1, y1, x2, y2) == 0 ? 1 : 0;
}

// Among the items whose box holds the point, the one with the smallest width plus height wins, so
// a small item within a large one can still be picked. On a tie the item nearer the front of the
// list stays.
SymbolItem* zozuv_pick(int x, int y, SymbolItem* items) {
    SymbolItem* best = nullptr;
    long long best_measure = 0;
    for (SymbolItem* it = items; it; it = it->next) {
        Bounds b;
        for (const PointNode* p = outline_points(it); p; p = p->next) b.add(p->x, p->y);
        if (it->pin) b.add(it->pin->x, it->pin->y);
        if (it->kind != ITEM_NOTE)
            for (const TextRecord* t = it->texts; t; t = t->next) {
                DbBox tb;
                if (!text_box(t, &tb)) continue;
                b.add(tb.x1, tb.y1);
                b.add(tb.x2, tb.y2);
            }
        if (b.empty()) continue;
        // A box with no width or height would be almost impossible to hit, so it gets 2 units each
        // way: a level line at y 50 answers from 48 to 52.
        if (b.x1 == b.x2) b.x1 -= 2, b.x2 += 2;
        if (b.y1 == b.y2) b.y1 -= 2, b.y2 += 2;
        if (x < b.x1 || x > b.x2 || y < b.y1 || y > b.y2) continue;
        const long long measure = (b.x2 - b.x1) + (b.y2 - b.y1);
        if (!best || measure < best_measure) {
            best = it;
            best_measure = measure;
        }
    }
    return best;
}

bool zozuv_nearest_vertex(int x, int y, SymbolItem* items, SymVertex* hit) {
    // This is a squared distance and must be beaten, so a vertex counts only when nearer than 2
    // units: an offset of (1,1) gives 2 and is taken, (2,0) gives 4 and is not.
    long long best = 4;
    bool found = false;
    // Stores each nearer candidate in hit but returns true only for an exact match, which ends the
    // search since nothing can be nearer. At equal distances the first one found stays.
    auto consider = [&](long long px, long long py, int kind, PointNode* node, SymbolItem* it) {
        const long long d = (px - x) * (px - x) + (py - y) * (py - y);
        if (d >= best) return false;
        best = d;
        found = true;
        *hit = SymVertex{kind, node, int(px), int(py), it};
        return d == 0;
    };
    for (SymbolItem* it = items; it; it = it->next) {
        for (PointNode* p = const_cast<PointNode*>(outline_points(it)); p; p = p->next)
            if (consider(p->x, p->y, 2, p, it)) return true;
        for (const TextRecord* t = it->texts; t; t = t->next)
            if (consider(t->x, t->y, 1, nullptr, it)) return true;
        if (it->pin && consider(it->pin->x, it->pin->y, 3, nullptr, it)) return true;
    }
    return found;
}

// A vertex close to the point wins over the grid. Whichever is used becomes the previous point for
// the next snap, and the count goes up on each call, so call this once per point entered.
void zozuv_snap_to_object(int x, int y, int* ox, int* oy, int grid, int align, int vertices) {
    *ox = x;
    *oy = y;
    SymVertex v;
    if (vertices && zozuv_nearest_vertex(x, y, sym_items(), &v)) {
        *ox = v.x;
        *oy = v.y;
    } else {
        snap_point(x, y, ox, oy, grid, align, ed_design.ndigitised > 0, ed_design.prev_x, ed_design.prev_y);
    }
    ed_design.prev_x = *ox;
    ed_design.prev_y = *oy;
    ++ed_design.ndigitised;
}

// Turns about (ox, oy), then mirrors about the same point, then shifts; changing the order would
// change the result. One turn of (30,10) about (10,10) gives offsets (20,0), turned to (0,20), and
// so the point (10,30).
void zozuv_transform(SymbolItem* it, int mirror, int turns, int dx, int dy, int ox, int oy, int keep_texts) {
    if (!it) return;
    static const int kCos[4] = {1, 0, -1, 0}, kSin[4] = {0, 1, 0, -1};
    // Masking also brings negative counts into range: -1 becomes 3.
    const int q = turns & 3;
    const long long c = kCos[q], s = kSin[q];
    const long long mx = (mirror & MIRROR_X_OFFSETS) ? -1 : 1, my = (mirror & MIRROR_Y_OFFSETS) ? -1 : 1;
    auto move = [&](std::int32_t* x, std::int32_t* y) {
        const long long rx = *x - static_cast<long long>(ox), ry = *y - static_cast<long long>(oy);
        *x = std::int32_t((rx * c - ry * s) * mx + ox + dx);
        *y = std::int32_t((rx * s + ry * c) * my + oy + dy);
    };
    for (PointNode* p = it->points; p; p = p->next) move(&p->x, &p->y);
    if (PinRecord* pin = it->pin) {
        move(&pin->x, &pin->y);
        if (TextRecord* name = pin->names) move(&name->x, &name->y);
    }
    // With keep_texts the item's own texts stay put, while the pin's name has already moved with
    // its pin.
    if (!keep_texts)
        for (TextRecord* t = it->texts; t; t = t->next) move(&t->x, &t->y);
    // An arc's angles follow the same order, turn before mirror. From number2 30 and orientation
    // 60, one turn gives 120, and negating the y offsets then gives -120 and -60; negating the x
    // offsets instead gives 60 and -60. A full circle of 360 looks the same after any of these, so
    // it is skipped.
    if (it->kind == ITEM_ARC && it->orientation != 360) {
        it->number2 = (it->number2 + 90 * q) % 360;
        if (mirror & MIRROR_Y_OFFSETS) {
            it->number2 = -it->number2;
            it->orientation = -it->orientation;
        }
        if (mirror & MIRROR_X_OFFSETS) {
            it->number2 = 180 - it->number2;
            it->orientation = -it->orientation;
        }
    }
}

// Builds new point, pin and text lists for the duplicate. It is linked into no list, and the
// original's place in the design and the selection is not carried over.
SymbolItem* zozuv_duplicate_item(const SymbolItem* it) {
    if (!it) return nullptr;
    PointNode* points = nullptr;
    copy_point_list(it->points, &points);
    TextRecord* texts = nullptr;
    copy_texts(it->texts, &texts);
    SymbolItem* copy =
        db_new_item(it->kind, it->number1, it->orientation, it->number2, points, copy_pin(it->pin), texts);
    if (!copy) {
        free_point_list(points);
        free_text_list(texts);
    }
    return copy;
}

SymbolItem* zozuv_copy_item(const SymbolItem* it, int mirror, int turns, int dx, int dy, int ox, int oy, int journal,
                            SymbolItem** list) {
    SymbolItem* copy = zozuv_duplicate_item(it);
    if (!copy) return nullptr;
    copy->next = *list;
    *list = copy;
    // Journalling the addition covers the transform that follows as well, because undo takes the
    // whole copy away.
    if (journal) zozuv_undo_add_item(copy, list);
    zozuv_transform(copy, mirror, turns, dx, dy, ox, oy, 0);
    return copy;
}

// Each point receives a copy of every original, shifted by that point minus (ox, oy), and the walk
// ends at count or at the end of the points, whichever comes first. Only the copies at the last
// point are left selected.
void zozuv_place_copies(SymbolItem* chain, int ox, int oy, const PointNode* points, int count, int selector,
                        int redraw_first) {
    Canvas* c = canvas_context();
    if (redraw_first) zozuv_draw_chain(c, sym_selection(), SYM_CHAIN_SELECTION, -1);
    // The chain is taken before the selection empties: it may be the selection itself.
    std::vector<SymbolItem*> originals;
    for (SymbolItem* it = chain; it; it = next_in(it, selector)) originals.push_back(it);
    zozuv_select_clear();
    int n = 0;
    for (const PointNode* p = points; p && n < count; p = p->next, ++n) {
        const bool last = !p->next || n + 1 == count;
        for (SymbolItem* it : originals) {
            // Ports get a fresh name for each copy, so a name is not repeated at every point. For
            // other kinds, or without a base name, this is null and the copied name stands.
            char* name = zozuv_default_name(it);
            SymbolItem* copy = zozuv_copy_item(it, 0, 0, p->x - ox, p->y - oy, 0, 0, 1, &sym_items());
            if (copy && name && copy->pin && copy->pin->names) {
                TextRecord* t = copy->pin->names;
                zozuv_set_text(t, t->x, t->y, t->size, t->orientation, t->justification, name, copy, 1);
            }
            nu_free(name);
            if (copy) zozuv_select(copy);
        }
        if (!last) {
            zozuv_draw_chain(c, sym_selection(), SYM_CHAIN_SELECTION, -1);
            zozuv_select_clear();
        }
    }
    zozuv_draw_chain(c, sym_selection(), SYM_CHAIN_SELECTION, COL_SELECT);
}

// Joins the base, the optional append text and the running number: "P", "_" and 7 give "P_7", and
// the next name uses 8. The caller frees the result with nu_free.
char* zozuv_default_name(const SymbolItem* it) {
    if (!it || (it->kind != ITEM_PORT && it->kind != ITEM_IPORT)) return nullptr;
    const char* base = it->kind == ITEM_PORT ? ed_vars.portbase : sym_vars.invisiblebase;
    if (!base || !*base) return nullptr;
    const std::string name =
        std::string(base) + (ed_vars.append ? ed_vars.append : "") + std::to_string(ed_vars.uniqueid++);
    return string_dup(name.c_str());
}

// ---- adding and removing ----

SymbolItem* zozuv_add_item(int kind, int a1, int a2, int a3, PointNode* points, PinRecord* pin, TextRecord* texts) {
    SymbolItem* it = db_push_item(kind, a1, a2, a3, points, pin, texts, &sym_items());
    if (it) zozuv_undo_add_item(it, &sym_items());
    return it;
}

// An item that is not in the list is left untouched. After a successful call the item belongs to
// the journal, or no longer exists if recording is off, so the caller must not go on using it.
void zozuv_unlink_item(SymbolItem* it, SymbolItem** list) {
    SymbolItem** at = it ? link_to(it, list) : nullptr;
    if (!at) return;
    zozuv_undo_item_removed(it, list);
    *at = it->next;
    it->next = nullptr;
    // Without a journal nothing keeps the item.
    if (!undo_recording()) zozuv_free_item(it);
}

void zozuv_set_text(TextRecord* t, int x, int y, int size, int orientation, int justification, const char* string,
                    SymbolItem* owner, int journal) {
    if (!t) return;
    // The old contents have to be saved before anything below overwrites them.
    if (journal) zozuv_undo_keep_text(t, owner);
    // The new string is copied before the old one is freed, since the caller may pass the record's
    // own text. If the copy fails, the record keeps its old contents.
    char* copy = string_dup(string ? string : "");
    if (!copy) return;
    nu_free(t->text);
    t->text = copy;
    t->x = x;
    t->y = y;
    t->size = size;
    t->orientation = std::int16_t(orientation);
    t->justification = std::int16_t(justification);
}

// The text must be in this list, as it is journalled or freed without a check. The caller gives up
// the record either way.
void zozuv_unlink_text(TextRecord* t, TextRecord** list, SymbolItem* owner) {
    if (!t || !list) return;
    zozuv_undo_text_removed(t, owner, list);
    unlink_record(t, list);
    if (!undo_recording()) free_text(t);
}

void zozuv_unlink_prop(PropertyRecord* p, PropertyRecord** list) {
    if (!p || !list) return;
    zozuv_undo_prop_removed(p, list);
    unlink_record(p, list);
    if (!undo_recording()) free_property(p);
}

PinRecord* zozuv_new_port_record(int x, int y, TextRecord* names, int function, int reserved, PropertyRecord* props) {
    return db_new_pin(x, y, names, function, reserved, props);
}

void zozuv_free_pin(SymbolItem* it) {
    if (!it) return;
    free_pin_list(it->pin);
    it->pin = nullptr;
}

// Both links are cut, so the neighbours in the design and the selection survive. The item must
// already be out of both chains, because links that point at it are not repaired here.
void zozuv_free_item(SymbolItem* it) {
    if (!it) return;
    it->next = nullptr;
    it->sel_next = nullptr;
    free_item_list(it);
}

void zozuv_db_clear() {
    // The selection goes first, because clearing it writes to items that the next line frees.
    zozuv_select_clear();
    free_item_list(sym_items());
    sym_items() = nullptr;
    free_point_list(ed_design.digitised);
    ed_design.digitised = nullptr;
    ed_design.ndigitised = 0;
    free_text_list(ed_design.comments);
    free_text_list(ed_design.tools);
    free_property_list(sym_attributes());
    ed_design.comments = ed_design.tools = nullptr;
    sym_attributes() = nullptr;
    // Removed items and saved copies live only in the journal, so freeing it here does not touch
    // the lists released above.
    zozuv_undo_forget();
    ed_vars.uniqueid = 0;
}

// ---- selection ----

bool zozuv_is_selected(const SymbolItem* item) {
    for (const SymbolItem* s = sym_selection(); s; s = s->sel_next)
        if (s == item) return true;
    return false;
}

void zozuv_select(SymbolItem* item) {
    // A second entry for the same item would overwrite its sel_next and could close the chain into
    // a loop.
    if (!item || zozuv_is_selected(item)) return;
    item->sel_next = sym_selection();
    sym_selection() = item;
}

// Does nothing for an item that is not selected, so callers need not check.
void zozuv_deselect(SymbolItem* item) {
    for (SymbolItem** l = &sym_selection(); *l; l = &(*l)->sel_next) {
        if (*l == item) {
            *l = item->sel_next;
            item->sel_next = nullptr;
            return;
        }
    }
}

// Each link is reset as well as the head, so no item keeps a stale sel_next into the old
// selection.
void zozuv_select_clear() {
    for (SymbolItem* s = sym_selection(); s;) {
        SymbolItem* n = s->sel_next;
        s->sel_next = nullptr;
        s = n;
    }
    sym_selection() = nullptr;
}

int zozuv_selection_count() {
    int n = 0;
    for (const SymbolItem* s = sym_selection(); s; s = s->sel_next) ++n;
    return n;
}

// ---- port names ----

std::vector<std::string> zozuv_store_port_names(const SymbolItem* items) {
    std::vector<std::string> names;
    for (const SymbolItem* it = items; it; it = it->next)
        if ((it->kind == ITEM_PORT || it->kind == ITEM_IPORT) && it->pin && it->pin->names && it->pin->names->text)
            names.emplace_back(it->pin->names->text);
    return names;
}

bool zozuv_file_port_names(const char* file, std::vector<std::string>* names) {
    names->clear();
    char* full = nullptr;
    SymbolItem* items = nullptr;
    PropertyRecord* attrs = nullptr;
    int bbox[4];
    // Reading a symbol may move the running number for default names, so it is put back
    // afterwards: looking into a file must not change the names given next.
    const int uniq = ed_vars.uniqueid;
    const char* r = read_symbol(file, &full, &items, &attrs, bbox, nullptr, SYM_QUIET | SYM_SKIP_NOTES);
    ed_vars.uniqueid = uniq;
    if (r == READ_CANT_READ) message_outf(READ_CANT_READ, full ? full : file, read_error_text());
    nu_free(full);
    // Results are compared by address against the reader's message constants, not by their text.
    // On any other result the names stay empty, and whatever was read is still freed below.
    if (r == DB_DONE) *names = zozuv_store_port_names(items);
    free_item_list(items);
    free_property_list(attrs);
    return r == DB_DONE;
}

// Order does not matter. Both directions are needed: with {A, A} and {A, B} the first pass finds
// nothing missing, and only the second one finds B.
bool zozuv_ports_differ(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    if (a.size() != b.size()) return true;
    auto missing = [](const std::vector<std::string>& from, const std::vector<std::string>& in) {
        for (const std::string& n : from)
            if (std::find(in.begin(), in.end(), n) == in.end()) return true;
        return false;
    };
    return missing(a, b) || missing(b, a);
}

// ---- journal ----

void zozuv_undo_add_item(SymbolItem* item, SymbolItem** list) {
    if (undo_recording()) push_entry(SU_ITEM_ADDED, list, item, nullptr, nullptr);
}

void zozuv_undo_item_removed(SymbolItem* item, SymbolItem** list) {
    if (undo_recording()) push_entry(SU_ITEM_REMOVED, list, item, nullptr, nullptr);
}

void zozuv_undo_keep_item(SymbolItem* item, SymbolItem** list, int word) {
    if (!undo_recording() || !item) return;
    // One copy per item and step is enough: undo has to return to the state before the step, and a
    // later copy would only hold a state in between.
    for (const SymbolUndoEntry* e = current_step(); e; e = e->next)
        if (e->kind == SU_ITEM_CHANGED && e->object == item) return;
    if (SymbolItem* copy = zozuv_duplicate_item(item)) {
        // If no entry could be made, nothing else refers to the copy, so it is freed here.
        if (!push_entry(SU_ITEM_CHANGED, list, item, copy, nullptr, word)) zozuv_free_item(copy);
    }
}

void zozuv_undo_text_removed(TextRecord* text, SymbolItem* owner, TextRecord** list) {
    if (undo_recording()) push_entry(SU_TEXT_REMOVED, list, text, nullptr, owner);
}

// Unlike items, a text changed twice in one step gets two entries; undone newest first, they still
// end at the oldest contents.
void zozuv_undo_keep_text(TextRecord* text, SymbolItem* owner) {
    if (!undo_recording() || !text) return;
    TextRecord* copy = nullptr;
    text_append(text->x, text->y, text->size, text->orientation, text->justification, text->text, &copy);
    if (copy && !push_entry(SU_TEXT_CHANGED, nullptr, text, copy, owner)) free_text(copy);
}

void zozuv_undo_prop_added(PropertyRecord* prop, PropertyRecord** list) {
    if (undo_recording()) push_entry(SU_PROP_ADDED, list, prop, nullptr, nullptr);
}

void zozuv_undo_prop_removed(PropertyRecord* prop, PropertyRecord** list) {
    if (undo_recording()) push_entry(SU_PROP_REMOVED, list, prop, nullptr, nullptr);
}

// Ends the current step. A commit with nothing journalled since the last one still discards the
// previous step, which leaves nothing to undo.
void zozuv_undo_commit() {
    free_step(previous_step());
    previous_step() = current_step();
    current_step() = nullptr;
}

void zozuv_undo_forget() {
    free_step(previous_step());
    free_step(current_step());
    previous_step() = current_step() = nullptr;
}

void zozuv_cmd_undo(const char*) {
    Canvas* c = canvas_context();
    if (!undo_recording()) {
        message_out("Undo has been turned off");
        if (ed_hooks().redraw_view) ed_hooks().redraw_view();
        return;
    }
    // Uncommitted entries are undone first, and the previous step is used only when there are
    // none. The current step is emptied beforehand because the reversed entries collect there, so
    // that a second undo acts as a redo.
    SymbolUndoEntry* step = current_step();
    current_step() = nullptr;
    if (!step) {
        step = previous_step();
        previous_step() = nullptr;
    }
    // Must come before the clearing, which breaks the chain being drawn.
    zozuv_draw_chain(c, sym_selection(), SYM_CHAIN_SELECTION, -1);
    zozuv_select_clear();
    const bool changed = step != nullptr;
    while (step) {
        SymbolUndoEntry* e = step;
        // Moves on before the entry is handled, as its next link is rewritten or the entry itself
        // freed below.
        step = step->next;
        // The reversal of an addition journals the removal that redoes it; the entry of the
        // addition is done with. Other entries become their own redo.
        if (undo_entry(e)) {
            e->next = current_step();
            current_step() = e;
        } else {
            // The object now belongs to the removal entry just journalled, so only the entry
            // itself may be released here.
            e->kind = 0;
            free_entry(e);
        }
    }
    // Undoing changes the symbol like any edit: it must be saved again.
    if (changed) ed_design.modified = 1;
    if (ed_hooks().redraw_view) ed_hooks().redraw_view();
}
