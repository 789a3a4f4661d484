/*
 * Property texts, object naming, copying of sets and grid alignment for the design database.
 * Property records are turned to and from text, and kept in lists that insert and merge hold in
 * comparison order. The classification tests read properties through one lookup, in which an
 * instance's own record hides the one of its cell prototype, and naming relies on those tests to
 * choose a base. A generated name is that base, the append text and a number from a shared
 * counter, tried until it is unused. Copying a set draws such names for the copies, reconnects
 * them and finally shifts them onto the snap grid.
 */
#include "dbutil.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "cmquote.h"
#include "edhooks.h"
#include "edmem.h"
#include "edstring.h"
#include "plat/msgbox.h"
#include "undodb.h"
#include "variables.h"

namespace {

// Set by default_name when a connector's label clashed and it took the connector base.
bool g_connector_clash = false;

// The range is half open: the byte at the end pointer is not copied, so two equal pointers ask for
// a length of 0.
char* dup_range(const char* from, const char* to) { return string_nalloc(from, static_cast<std::size_t>(to - from)); }

// Unsigned byte comparison; null texts are equal to each other.
int cmp_text(const char* a, const char* b, int null_first) {
    if (!a && !b) return 0;
    // A missing text differs from an empty one; null_first decides whether it sorts before or
    // after every text that is present.
    if (!a) return null_first ? -1 : 1;
    if (!b) return null_first ? 1 : -1;
    int c = std::strcmp(a, b);  // strcmp compares as unsigned char
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// A null text matches no prefix, so callers may pass a property value that is not set.
bool starts_with_ci(const char* text, const char* prefix) {
    return text && string_ncmpi(text, prefix, std::strlen(prefix)) == 0;
}

}  // namespace

// Builds "(prefix)name(qualifier):value". A null part is left out with its punctuation, while an
// empty one keeps it: name "a" with an empty value gives "a:". The caller frees the result.
char* property_format(const char* prefix, const char* name, const char* qualifier, const char* value) {
    // The punctuation takes at most two pairs of brackets, a colon and the terminator, 6 bytes,
    // which the constant 8 covers.
    std::size_t n = 8 + (prefix ? std::strlen(prefix) : 0) + (name ? std::strlen(name) : 0) +
                    (qualifier ? std::strlen(qualifier) : 0) + (value ? std::strlen(value) : 0);
    char* out = static_cast<char*>(nu_malloc(n));
    if (!out) return nullptr;
    char* p = out;
    auto put = [&](const char* s) {
        std::size_t l = std::strlen(s);
        std::memcpy(p, s, l);
        p += l;
    };
    if (prefix) {
        put("(");
        put(prefix);
        put(")");
    }
    if (name) put(name);
    if (qualifier) {
        put("(");
        put(qualifier);
        put(")");
    }
    if (value) {
        put(":");
        put(value);
    }
    *p = 0;
    return out;
}

// Splits what property_format builds: "(p)n(q):v" gives p, n, q and v. The four results are new
// strings owned by the caller. Prefix, qualifier and value stay null when their punctuation is
// absent, so the round trip keeps the difference between missing and empty.
void property_parse(const char* text, char** prefix, char** name, char** qualifier, char** value) {
    *prefix = *name = *qualifier = *value = nullptr;
    if (!text) return;
    const char* s = text;
    while (*s == ' ') ++s;
    if (*s == '(') {
        const char* e = std::strchr(s + 1, ')');
        // Without a closing bracket the rest of the text becomes the prefix, and the name is then
        // taken from an empty range.
        if (!e) e = s + std::strlen(s);
        *prefix = dup_range(s + 1, e);
        s = *e ? e + 1 : e;
    }
    // A text containing "wire(" keeps brackets as part of the name: "wire(3):x" gives the name
    // "wire(3)" and the value "x", where "pin(3):x" gives the name "pin" and the qualifier "3".
    // The search covers the whole text, value included.
    bool keep_brackets = std::strstr(text, "wire(") != nullptr;
    const char* e = s;
    while (*e && *e != ':' && (keep_brackets || *e != '(')) ++e;
    *name = dup_range(s, e);
    s = e;
    if (*s == '(') {
        const char* q = std::strchr(s + 1, ')');
        if (!q) q = s + std::strlen(s);
        *qualifier = dup_range(s + 1, q);
        s = *q ? q + 1 : q;
    }
    // Only the first colon separates, so later colons stay in the value. Text between a closing
    // qualifier bracket and the colon leaves the value null, as in "a(b)c:d".
    if (*s == ':') *value = string_dup(s + 1);
}

// The name bit is tested first, so it wins when both visibility bits are set. Null means that the
// property is not shown, or that memory ran out; otherwise the caller owns the string.
char* property_text(const PropertyRecord* p) {
    if (p->flags & 1) return property_format(p->prefix, p->name, p->qualifier, p->value);
    if (p->flags & 2) return string_dup(p->value ? p->value : "");
    return nullptr;
}

// Compares only the fields chosen in flags, the first difference deciding, so the sequence of the
// tests is also the sort order of the lists. A null name equals an empty one, but a null
// qualifier, prefix or value does not. A missing qualifier or value sorts first, a missing prefix
// last.
int property_compare(const PropertyRecord* a, const PropertyRecord* b, int flags) {
    int c = 0;
    if ((flags & PROP_CMP_NAME) && (c = cmp_text(a->name ? a->name : "", b->name ? b->name : "", 1))) return c;
    if ((flags & PROP_CMP_QUALIFIER) && (c = cmp_text(a->qualifier, b->qualifier, 1))) return c;
    if ((flags & PROP_CMP_PREFIX) && (c = cmp_text(a->prefix, b->prefix, 0))) return c;
    if ((flags & PROP_CMP_VALUE) && (c = cmp_text(a->value, b->value, 1))) return c;
    return 0;
}

PropertyRecord* property_find(int flags, const char* prefix, const char* name, const char* qualifier, const char* value,
                              PropertyRecord* list) {
    // The key only borrows the caller's strings; the casts are harmless because the comparison
    // just reads them, and the key is never freed.
    PropertyRecord key{};
    key.prefix = const_cast<char*>(prefix);
    key.name = const_cast<char*>(name);
    key.qualifier = const_cast<char*>(qualifier);
    key.value = const_cast<char*>(value);
    for (PropertyRecord* p = list; p; p = p->next)
        if (property_compare(p, &key, flags) == 0) return p;
    return nullptr;
}

// Takes over p and expects the list to be in PROP_CMP_ORDER already. A record that compares equal
// gives up its place to p and goes to the caller through replaced, or is freed when replaced is
// null.
void property_insert(PropertyRecord* p, PropertyRecord** head, PropertyRecord** replaced) {
    if (replaced) *replaced = nullptr;
    for (PropertyRecord** pp = head; *pp; pp = &(*pp)->next) {
        int c = property_compare(*pp, p, PROP_CMP_ORDER);
        if (c == 0) {
            PropertyRecord* old = *pp;
            p->next = old->next;
            *pp = p;
            // The old record must lose its link, or the caller would receive the tail of the live
            // list along with it.
            old->next = nullptr;
            if (replaced)
                *replaced = old;
            else
                free_property(old);
            return;
        }
        // The first record that sorts after p marks its place, which keeps the list ordered
        // without a separate sort.
        if (c > 0) {
            p->next = *pp;
            *pp = p;
            return;
        }
    }
    // Reached when the list is empty or every record sorts before p.
    p->next = nullptr;
    PropertyRecord** t = head;
    while (*t) t = &(*t)->next;
    *t = p;
}

// Moves all records of list into the head list; the caller must not use list afterwards. On a
// clash the incoming record wins.
void property_merge(PropertyRecord** head, PropertyRecord* list, PropertyRecord** keep) {
    // An empty destination takes the list as it stands, without sorting it or removing duplicates,
    // so it should already be in order.
    if (!*head) {
        *head = list;
        return;
    }
    while (list) {
        PropertyRecord* p = list;
        list = list->next;
        p->next = nullptr;
        // Cleared for each record, as it tells below whether this insertion pushed one out.
        PropertyRecord* old = nullptr;
        property_insert(p, head, &old);
        if (!old) continue;
        // A replaced inherited record is moved to the end of keep instead of being freed, and its
        // successor takes over its order number. Without a keep list it is freed like the others,
        // and the order number is not passed on.
        if ((old->flags & PROP_INHERITED) && keep) {
            p->order = old->order;
            PropertyRecord** t = keep;
            while (*t) t = &(*t)->next;
            *t = old;
        } else {
            free_property(old);
        }
    }
}

int has_positive_size_property(const PropertyRecord* list) {
    for (; list; list = list->next)
        if (list->size > 0) return 1;
    return 0;
}

// The instance's own records are searched before those of the cell prototype, so a local value
// overrides the symbol's. Names are compared with case. The record still belongs to its list and
// must not be freed.
const PropertyRecord* instance_property(const DesignObject* obj, const char* name) {
    if (!obj) return nullptr;
    for (const PropertyRecord* p = obj->props; p; p = p->next)
        if (p->name && std::strcmp(p->name, name) == 0) return p;
    if (obj->cell && obj->cell->proto)
        for (const PropertyRecord* p = obj->cell->proto->props; p; p = p->next)
            if (p->name && std::strcmp(p->name, name) == 0) return p;
    return nullptr;
}

namespace {

// Matches the start of the value without regard to case, so "connector_x" passes for "CONNECTOR".
// A property without a value never matches.
bool property_value_starts(const DesignObject* obj, const char* name, const char* prefix) {
    const PropertyRecord* p = instance_property(obj, name);
    return p && starts_with_ci(p->value, prefix);
}

}  // namespace

int is_connector(const DesignObject* obj) {
    return obj && obj->type == OBJ_INSTANCE && property_value_starts(obj, "model", "CONNECTOR") ? 1 : 0;
}

int is_modelled(const DesignObject* obj) {
    if (!obj || obj->type != OBJ_INSTANCE) return 0;
    const PropertyRecord* p = instance_property(obj, "model");
    // A model property without a value counts as modelled, because the empty text does not start
    // with "NULL"; a missing property does not. Connectors therefore count as modelled too.
    return p && !starts_with_ci(p->value ? p->value : "", "NULL") ? 1 : 0;
}

int is_frame(const DesignObject* obj) {
    return obj && obj->type == OBJ_INSTANCE && property_value_starts(obj, "id", "FRAME") ? 1 : 0;
}

int is_hier_connector(const DesignObject* obj) {
    if (!is_connector(obj)) return 0;
    const PropertyRecord* io = instance_property(obj, "IO");
    if (!io || !io->value) return 0;
    // Unlike the model test, this one respects case: "input" passes and "INPUT" does not. Only the
    // start is compared.
    for (const char* w : {"input", "output", "bidirectional", "undefined"})
        if (std::strncmp(io->value, w, std::strlen(w)) == 0) return 1;
    return 0;
}

// Returns the first label's own text, which stays with the object. The flag is cleared on every
// path and set only for an instance that qualifies by its primitive property and not by its model.
const char* connector_name(const DesignObject* obj, int* primitive_flag) {
    if (primitive_flag) *primitive_flag = 0;
    if (!obj || obj->type != OBJ_INSTANCE || !obj->labels) return nullptr;
    if (is_connector(obj)) return obj->labels->text;
    if (property_value_starts(obj, "primitive", "CONNECTOR")) {
        if (primitive_flag) *primitive_flag = 1;
        return obj->labels->text;
    }
    return nullptr;
}

// Accepts base, append text and digits, with an optional range behind. With base "N" and append
// text "_", "N_12" and "N_12[0-3]" pass, while "N_" and "N_12a" do not.
int is_default_name(const char* name, const char* base) {
    const char* app = ed_vars.append ? ed_vars.append : "";
    std::size_t al = std::strlen(app);
    if (!name) return 0;
    const char* p;
    if (base && *base) {
        std::size_t bl = std::strlen(base);
        if (std::strncmp(name, base, bl) != 0 || std::strncmp(name + bl, app, al) != 0) return 0;
        p = name + bl + al;
    } else {
        // An empty append text is found at every position, so the search below would step past the
        // end of the name.
        if (al == 0) return 0;
        const char* last = nullptr;
        // With no base given, the last append text is the one before the number: in "a_b_7" the
        // digits are looked for after the second "_".
        for (const char* s = std::strstr(name, app); s; s = std::strstr(s + 1, app)) last = s;
        if (!last) return 0;
        p = last + al;
    }
    if (!std::isdigit(static_cast<unsigned char>(*p))) return 0;
    while (std::isdigit(static_cast<unsigned char>(*p))) ++p;
    return *p == 0 || *p == '[' ? 1 : 0;
}

// Returns a new string for the caller to free, or null when the object should keep what it has or
// no base is available. A call uses up numbers of the shared counter even if the caller drops the
// name.
char* default_name(DesignObject* obj) {
    g_connector_clash = false;
    const char* base = nullptr;
    char word[256];
    if (obj->type == OBJ_WIRE) {
        base = ed_vars.nodebase;
        if (!base || !*base) return nullptr;
    } else if (obj->type == OBJ_INSTANCE) {
        // Only the prototype is searched, not the instance's own records, and the last "id" found
        // wins.
        const PropertyRecord* id = nullptr;
        if (obj->cell && obj->cell->proto)
            for (const PropertyRecord* p = obj->cell->proto->props; p; p = p->next)
                if (p->name && std::strcmp(p->name, "id") == 0) id = p;
        const char* idv = id ? id->value : nullptr;
        bool id_usable = false;
        if (idv) {
            const char* s = idv;
            while (*s == ' ') ++s;
            // The two marker values stand for no usable id, and neither does a value that is empty
            // or only spaces.
            id_usable = *s && std::strcmp(idv, "*place*") != 0 && std::strcmp(idv, "*req*") != 0;
        }
        if (id_usable && nth_word(idv, 0, word, sizeof word)) {
            base = word;
        } else if (is_connector(obj)) {
            const char* label = object_label_text(obj);
            bool clash = false;
            if (label && *label)
                for (DesignObject* o = ed_design.objects; o && !clash; o = o->next)
                    if (o != obj && is_hier_connector(o) && o->labels && std::strcmp(o->labels->text, label) == 0)
                        clash = true;
            // A connector keeps a label that no other hierarchical connector bears; null tells the
            // callers to leave it alone.
            if (label && *label && !clash) return nullptr;
            if (clash) {
                char msg[600];
                std::snprintf(msg, sizeof msg,
                              "The port with the label '%s' already exists in this schematic.\nThe new port will "
                              "get default label.",
                              label);
                ed_message_box(msg, plat::MB_OK | plat::MB_ICONEXCLAMATION);
                g_connector_clash = true;
            }
            base = ed_vars.connbase;
            if (!base || !*base) return nullptr;
        } else {
            base = ed_vars.symbase && *ed_vars.symbase ? ed_vars.symbase : obj->cell ? obj->cell->name : nullptr;
            if (!base) return nullptr;
        }
    } else {
        return nullptr;
    }
    const char* app = ed_vars.append ? ed_vars.append : "";
    char buf[600];
    // Each try draws a new number, so a name in use is skipped and not tried again at once. The
    // limit ends the search with null.
    for (int tries = 0; tries < 100000; ++tries) {
        std::snprintf(buf, sizeof buf, "%s%s%d", base, app, take_unique_id());
        // Wire names are looked up in the net model, names of instances among the objects of the
        // design.
        bool used = obj->type == OBJ_WIRE ? db_name_in_use(buf, nullptr, nullptr) != 0
                                          : db_instance_name_state(buf, ed_design.objects) != 0;
        if (!used) return string_dup(buf);
    }
    return nullptr;
}

// Restarts at 0 after the largest value instead of overflowing, so numbers can come round again;
// default_name therefore checks each name for use.
std::int32_t take_unique_id() {
    const std::int32_t id = ed_vars.uniqueid;
    ed_vars.uniqueid = id == INT32_MAX ? 0 : id + 1;
    return id;
}

// A width of 4 gives "[0-3]" behind the name, and a width below 2 gives a plain copy. The caller
// frees the result in both cases.
char* name_add_range(const DesignObject*, const char* name) {
    int w = db_bus_width(name);
    if (w < 2) return string_dup(name);
    char buf[32];
    std::snprintf(buf, sizeof buf, "[0-%d]", w - 1);
    return string_alloc_concat(name, buf);
}

namespace {

// The shown label takes a name without an undo entry.
void set_label_plain(DesignObject* obj, const char* name) {
    if (!obj->labels) {
        const PointNode* p = obj->points;
        text_append(p ? p->x : 0, p ? p->y : 0, obj->label_size, obj->label_orientation, 0, name, &obj->labels);
        return;
    }
    // The copy is made before the old text is freed, so name may point into the label itself and a
    // failed allocation leaves the label intact.
    char* copy = string_dup(name);
    if (!copy) return;
    nu_free(obj->labels->text);
    obj->labels->text = copy;
}

}  // namespace

// A wire passes its name on through net_rename, as a name belongs to the whole net. An existing
// label is changed with an undo record, a first one is created without.
void name_object(DesignObject* obj) {
    char* name = default_name(obj);
    if (!name) return;
    char* ranged = name_add_range(obj, name);
    nu_free(name);
    if (!ranged) return;
    if (obj->type == OBJ_WIRE) {
        net_rename(obj, ranged);
    } else if (obj->labels) {
        TextRecord* t = obj->labels;
        db_set_text(t, t->x, t->y, t->size, t->orientation, t->justification, ranged, obj, 1);
    } else {
        set_label_plain(obj, ranged);
    }
    nu_free(ranged);
}

// Places one copy of the set at each of the first count points, shifted by the point's distance
// from the reference. With which set, the set is linked by the selection links. The copies stay
// selected when count is 1; otherwise the selection ends up empty.
void copy_set(DesignObject* first, int ref_x, int ref_y, const PointNode* points, int count, int which, int redraw) {
    EdHooks& h = ed_hooks();
    if (redraw && h.draw_object)
        for (DesignObject* o = ed_design.selection; o; o = o->sel_next) h.draw_object(o, -1);
    // The set is walked before the selection changes under it.
    std::size_t n = 0;
    for (DesignObject* o = first; o; o = which ? o->sel_next : o->next) ++n;
    // At least one slot is asked for, so that null means a failed allocation and not an empty set.
    auto** set = static_cast<DesignObject**>(nu_calloc(n ? n : 1, sizeof(DesignObject*)));
    if (!set) return;
    n = 0;
    for (DesignObject* o = first; o; o = which ? o->sel_next : o->next) set[n++] = o;
    select_clear();
    int k = 0;
    for (const PointNode* p = points; p && k < count; p = p->next, ++k) {
        int dx = p->x - ref_x, dy = p->y - ref_y;
        for (std::size_t i = 0; i < n; ++i) {
            DesignObject* src = set[i];
            // The name is drawn for the source before its copy is made, so that the copy cannot
            // itself count as a clash.
            char* name = default_name(src);
            // Read directly after the call, since default_name resets the flag each time.
            bool clash = g_connector_clash;
            DesignObject* c =
                db_copy_object(src, 0, 0, dx, dy, 0, 0, 1, ed_vars.cpyinst == VAR_YES, &ed_design.objects);
            if (!c) {
                nu_free(name);
                continue;
            }
            if (name) {
                if (c->type == OBJ_WIRE && ed_vars.wcpynames == VAR_YES) {
                    // keeps the name of the wire it was copied from
                } else {
                    char* shown = (c->type == OBJ_WIRE || is_connector(c)) ? name_add_range(c, name) : string_dup(name);
                    if (shown) {
                        set_label_plain(c, shown);
                        if (clash && c->props) {
                            nu_free(c->props->value);
                            c->props->value = string_dup(shown);
                        }
                        nu_free(shown);
                    }
                    // The label of such an instance may not keep "#"; each becomes "_", and the
                    // cleaned text goes into the instance's own Inst_name records. If only the
                    // prototype has the property, just the label changes.
                    if (c->type == OBJ_INSTANCE && instance_property(c, "Inst_name") && c->labels) {
                        for (char* s = c->labels->text; *s; ++s)
                            if (*s == '#') *s = '_';
                        for (PropertyRecord* q = c->props; q; q = q->next)
                            if (q->name && std::strcmp(q->name, "Inst_name") == 0) {
                                nu_free(q->value);
                                q->value = string_dup(c->labels->text);
                            }
                    }
                }
                nu_free(name);
            }
            select_add(c, &ed_design.selection);
        }
        // Everything but wires is reconnected first, so the free end test on a wire comes after
        // the other copies have had their turn.
        for (DesignObject* o = ed_design.selection; o; o = o->sel_next)
            if (o->type != OBJ_WIRE) db_reconnect(o);
        for (DesignObject* o = ed_design.selection; o; o = o->sel_next) {
            if (o->type != OBJ_WIRE) continue;
            db_reconnect(o);
            if (!o->start_obj || !o->end_obj) message_out("\n\aWarning: leaving a wire with a free end ");
        }
        align_set_to_grid(ed_design.selection);
        if (count == 1 && h.draw_object)
            for (DesignObject* o = ed_design.selection; o; o = o->sel_next) h.draw_object(o, 4);
        // Clearing here lets the next point start with an empty selection, so that its
        // reconnection and alignment touch only its own copies.
        if (count != 1) select_clear();
    }
    nu_free(set);
}

// ---------------------------------------------------------------------------------------
// Reference point and grid alignment

namespace {

// One row per rotation, read as x' = a*x + b*y and y' = c*x + d*y. Rows 4 to 7 negate x first and
// then turn like rows 0 to 3. Row 1 takes (3, 1) to (-1, 3).
const int kMatrix[8][4] = {{1, 0, 0, 1},  {0, -1, 1, 0},  {-1, 0, 0, -1}, {0, 1, -1, 0},
                           {-1, 0, 0, 1}, {0, -1, -1, 0}, {1, 0, 0, -1},  {0, 1, 1, 0}};

// Rounds to the nearest multiple, halves away from zero: with a grid of 10, 14 gives 10, 15 gives
// 20 and -15 gives -20. The grid must not be 0.
int round_to_grid(int v, int g) {
    int s = v > 0 ? 1 : v < 0 ? -1 : 0;
    return ((v + s * (g / 2)) / g) * g;
}

}  // namespace

// Finds where the symbol file's origin lies in the design for the first instance along the
// selection links, taking the third point as the placed box centre. With that point at (100, 50),
// centre (20, 10) and no rotation, it is (80, 40). Returns 0, with x and y untouched, when there
// is no instance with points.
int instance_reference_point(DesignObject* list, int* x, int* y) {
    DesignObject* inst = list;
    while (inst && inst->type != OBJ_INSTANCE) inst = inst->sel_next;
    if (!inst || !inst->points) return 0;
    int minx = inst->points->x, maxx = minx, miny = inst->points->y, maxy = miny;
    const PointNode* third = nullptr;
    int i = 0;
    for (const PointNode* p = inst->points; p && i < 3; p = p->next, ++i) {
        minx = std::min(minx, p->x);
        maxx = std::max(maxx, p->x);
        miny = std::min(miny, p->y);
        maxy = std::max(maxy, p->y);
        third = p;
    }
    int w = maxx - minx, h = maxy - miny;
    // An odd rotation is a quarter turn, which exchanges the sides; they are swapped back to
    // compare with the centre, which is in symbol coordinates.
    if (inst->rotation & 1) std::swap(w, h);
    int cx = inst->cx, cy = inst->cy;
    int ox = 0, oy = 0;
    // When the centre lies farther from the file's origin than the box is wide or high, the box's
    // low corner replaces the origin on both axes. With cx 500 and width 40, ox is 480 and the
    // offset 20.
    if (std::abs(cx) > w || std::abs(cy) > h) {
        ox = cx - w / 2;
        oy = cy - h / 2;
    }
    const int* m = kMatrix[inst->rotation & 7];
    int vx = cx - ox, vy = cy - oy;
    *x = third->x - (m[0] * vx + m[1] * vy);
    *y = third->y - (m[2] * vx + m[3] * vy);
    return 1;
}

// Moves the whole set by one shift, so distances within it are kept and only the first instance's
// reference point is sure to land on the grid. With grid 10 and reference (83, 40) the shift is
// (-3, 0). A set without an instance stays put.
void align_set_to_grid(DesignObject* set) {
    int x, y;
    if (!instance_reference_point(set, &x, &y)) return;
    // A grid of 1 stands in for an unset size and keeps the rounding from dividing by zero.
    int g = ed_vars.snapgridsize > 0 ? ed_vars.snapgridsize : 1;
    int tx = round_to_grid(x, g), ty = round_to_grid(y, g);
    if (tx == x && ty == y) return;
    for (DesignObject* o = set; o; o = o->sel_next)
        db_transform_object(o, 0, 0, tx - x, ty - y, 0, 0, 0, &ed_design.objects);
}

// Takes the first word, so "  R1 10k" gives "R1". Null means that the name was refused with a
// message; an empty or null value gives an empty string instead.
char* instance_name_from_value(const char* value) {
    std::string v = value ? value : "";
    const std::size_t b = v.find_first_not_of(" \t");
    v = b == std::string::npos ? std::string() : v.substr(b);
    v = v.substr(0, v.find_first_of(" \t"));
    if (v.find_first_of(".\"") != std::string::npos) {
        message_outf("\nSymbol name must not contain \".\" or double quotes: %s\n", v.c_str());
        return nullptr;
    }
    return string_dup(v.c_str());
}

// Changing an existing label is recorded for undo and keeps its place and style, while a first
// label is added without a record.
void set_instance_label(DesignObject* obj, const char* name) {
    if (TextRecord* t = obj->labels) {
        db_set_text(t, t->x, t->y, t->size, t->orientation, t->justification, name, obj, 1);
        return;
    }
    set_label_plain(obj, name);
}
