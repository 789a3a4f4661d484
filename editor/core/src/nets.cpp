/*
 * Finds the names and widths of nets, builds new wires, and reattaches changed objects to what
 * they touch. make_wire shapes a route, adds the wire, joins loose ends lying on it, chooses a
 * name, places the label and then connects its own two ends; reconnect searches around the unwired
 * pins of an instance or the displaced ends of a wire. Both compare bus_width of the two sides,
 * and the ercms setting usually decides whether a mismatch stops the work or only gives a warning.
 * They share the object list in ed_design and the settings in ed_vars. nets_install puts three of
 * the functions into the database hooks.
 */
#include "nets.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dbutil.h"
#include "display.h"
#include "edhooks.h"
#include "edmem.h"
#include "edstring.h"
#include "plat/msgbox.h"
#include "undodb.h"
#include "variables.h"

namespace {

Canvas* canvas() { return static_cast<Canvas*>(ed_design.canvas); }
// Only VAR_YES counts as yes; whatever else a setting holds is taken as no.
bool yes(std::int32_t v) { return v == VAR_YES; }
bool ercms() { return yes(ed_vars.ercms); }
// The long long parameter makes the multiplication 64 bits wide, so squaring a large int
// difference does not overflow.
long long sq(long long v) { return v * v; }
const char* text_or_empty(const char* s) { return s ? s : ""; }

// ---- bus names ----

// One index of a bus name: 1 when read, 0 (reported) when the text is no number, -1 (reported)
// when the number is past an int.
int bus_index(const char* p, bool second, const char* whole, long long* out) {
    // strtoll clamps a number too long for 64 bits to its limits, which lie outside int, so the
    // range test below catches that case as well.
    char* end = nullptr;
    *out = std::strtoll(p, &end, 10);
    // No digits were read, as in "a[x]" or "a[]". The flag only picks the wording: an index that
    // opens an entry, or the far end of a range.
    if (end == p) {
        if (second)
            message_outf("Badly formed number in bus name: %s", p);
        else
            message_outf("Badly formed bus name: %s", p);
        return 0;
    }
    if (*out < INT_MIN || *out > INT_MAX) {
        message_outf("Bus too big: %s", whole);
        return -1;
    }
    return 1;
}

// The width of one element of a bus name; negative when a range is malformed.
long long element_width(const char* e) {
    // Adds up a comma-separated list of single indexes and ranges inside one pair of brackets.
    // "a[0-3,7]" gives 4 + 1 = 5, and a name without brackets is one wide.
    const char* open = std::strpbrk(e, "[<");
    if (!open) return 1;
    const char close = *open == '[' ? ']' : '>';
    const char* p = open + 1;
    long long total = 0;
    for (;;) {
        long long first = 0;
        if (const int r = bus_index(p, false, e, &first); r < 1) return r < 0 ? -1 : total - 1;
        // The scan passes over the number's own text: one optional minus and its digits.
        if (*p == '-') ++p;
        while (std::isdigit(static_cast<unsigned char>(*p))) ++p;
        long long width = 1;
        // The number's own minus has been passed by now, so a '-' here separates a range. In
        // "3--1" the first index is 3 and the second -1, which makes a width of 5.
        if (*p == ':' || *p == '-') {
            const char* after = p + 1;
            long long second = 0;
            if (const int r = bus_index(after, true, e, &second); r < 1) return r < 0 ? -1 : total - 1;
            p = after;
            if (*p == '-') ++p;
            while (std::isdigit(static_cast<unsigned char>(*p))) ++p;
            // Both ends belong to the range and their order does not matter: [7:0] and [0:7] are
            // each 8 wide.
            width = std::llabs(second - first) + 1;
        }
        total += width;
        // Tested after each entry. One range adds at most 2^32, so the 64-bit total cannot
        // overflow before this stops the loop.
        if (total > INT_MAX) {
            message_outf("Bus too big: %s", e);
            return -1;
        }
        if (*p != ',') break;
        ++p;
    }
    // A mismatched or absent closing bracket is only reported; the width counted so far still
    // stands, so "a[0-3>" is 4 wide.
    if (*p != close) message_outf("\nWarning: Bad closing bracket in a bus name: %s", p);
    return total;
}

// The pin of an instance at a point, or its first free pin near it.
PinRecord* pin_at(DesignObject* inst, int x, int y) {
    // Picks the nearest pin no more than 3 units away, which is a squared distance of 9. The
    // result is null for wires and buses, so callers can pass either end object without checking
    // its type.
    if (!inst || inst->type != OBJ_INSTANCE) return nullptr;
    PinRecord* best = nullptr;
    long long bd = 9;
    for (PinRecord* p = inst->pins; p; p = p->next) {
        const long long d = sq(p->x - x) + sq(p->y - y);
        // The second test admits a pin at exactly 9 while nothing has been found yet. Among pins
        // at equal distance the earliest in the list stays.
        if (d < bd || (d == bd && !best)) {
            bd = d;
            best = p;
        }
        if (d == 0) return p;
    }
    return best;
}

// Null when the pin carries no name text; bus_width counts a null name as one wide.
const char* pin_name(const PinRecord* p) { return p && p->names ? p->names->text : nullptr; }

// The port name of an instance at a pin: its connector name for a connector, else the pin's name.
const char* port_name(const DesignObject* inst, const PinRecord* pin) {
    if (const char* c = connector_name(inst, nullptr)) return c;
    return pin_name(pin);
}

// Aliases get a looser width rule than plain instances: their pin may be wider than the wire but
// not narrower, so the checks on them use < where others use !=.
bool is_alias(const DesignObject* o) { return is_modelled(o) && instance_property(o, "connect"); }

const char* label_of(const DesignObject* o) { return text_or_empty(object_label_text(o)); }

// The name of an object at one end of a wire for the width checks.
const char* end_name(const DesignObject* o, const PinRecord* pin) {
    // A bus, like a null object, has no name here, and bus_width turns that null into a width of
    // 1.
    if (!o) return nullptr;
    if (o->type == OBJ_WIRE) return object_label_text(o);
    if (o->type == OBJ_INSTANCE) return port_name(o, pin);
    return nullptr;
}

void draw(DesignObject* o, int colour) {
    // Without a canvas nothing is drawn, so callers need not test for one.
    if (Canvas* c = canvas()) display_object(c, o, colour);
}

// The label of a new wire laid out at the middle of its longest segment.
void place_label(DesignObject* w, const char* name) {
    // Needs a route of at least two points; with fewer, no segment is found and the wire gets no
    // label.
    const PointNode* best = nullptr;
    long long bl = -1;
    for (const PointNode* p = w->points; p && p->next; p = p->next) {
        // The cast comes before the subtraction so that far-apart coordinates do not overflow int.
        // The sum of both distances equals the true length for horizontal and vertical segments.
        const long long l = std::llabs(static_cast<long long>(p->next->x) - p->x) +
                            std::llabs(static_cast<long long>(p->next->y) - p->y);
        // Of equally long segments the first wins. Starting from -1 lets even a segment of no
        // length qualify.
        if (l > bl) {
            bl = l;
            best = p;
        }
    }
    if (!best) return;
    const int mx = (best->x + best->next->x) / 2, my = (best->y + best->next->y) / 2;
    DbBox b{0, 0, 0, 0};
    const int just = ed_vars.justification;
    // The text is measured at the origin, so b holds offsets from the anchor point; the code below
    // subtracts them to put the box, not the anchor, where it belongs.
    text_extents(name, 0, 0, ed_vars.textsize, 0, just, &b, nullptr, nullptr);
    int ax, ay;
    // Beside a horizontal segment the box is centred in x and starts 4 units from the line in y;
    // otherwise the axes swap. With b.x1 = 0, b.x2 = 20 and mx = 50, the anchor goes to x = 40.
    if (best->y == best->next->y) {
        ax = mx - (b.x1 + b.x2) / 2;
        ay = my + 4 - b.y1;
    } else {
        ax = mx + 4 - b.x1;
        ay = my - (b.y1 + b.y2) / 2;
    }
    // The wire already has a label when join_free_ends tied other wires to it. That label is moved
    // with its old text, and a change of name goes through net_rename rather than being written
    // into this one label.
    if (w->labels) {
        const bool differs = std::strcmp(w->labels->text, name) != 0;
        db_set_text(w->labels, ax, ay, ed_vars.textsize, 0, just, w->labels->text, w, 1);
        if (differs) net_rename(w, name);
    } else {
        text_append(ax, ay, ed_vars.textsize, 0, just, name, &w->labels);
    }
}

// The first blank-separated word of a requested name, or empty.
std::string first_word(const char* name) {
    // Null or all blanks gives an empty string, which make_wire takes as no name requested. "  abc
    // def" gives "abc".
    if (!name) return {};
    while (*name == ' ' || *name == '\t') ++name;
    const char* e = name;
    while (*e && *e != ' ' && *e != '\t') ++e;
    return std::string(name, std::size_t(e - name));
}

std::string fresh_name(int width) {
    // The returned string belongs to this caller, so it is copied and then freed. A null result
    // becomes an empty string, which make_wire treats as a failure.
    char* n = net_default_name(width);
    std::string s = n ? n : "";
    nu_free(n);
    return s;
}

// Deletes a wire that could not be made.
void drop_wire(DesignObject* w) { db_delete_object(w, &ed_design.objects, 0); }

// The widths of a wire and a port it ends on. Returns false when the operation must stop.
bool check_wire_port(const char* wire, const DesignObject* port_obj, const PinRecord* pin, bool port_first) {
    // No object, or a bus, accepts a wire of any width.
    if (!port_obj || port_obj->type == OBJ_BUS) return true;
    const int ww = bus_width(wire);
    if (port_obj->type == OBJ_INSTANCE && is_alias(port_obj)) {
        // An 8-wide alias pin takes a 4-wide wire, but a 4-wide pin does not take an 8-wide one.
        // With ercms off this is reported and the wire is still allowed.
        if (bus_width(pin_name(pin)) < ww) {
            message_outf("Alias or connector %s is not wide enough to handle wire %s", label_of(port_obj),
                         text_or_empty(wire));
            if (ercms()) return false;
        }
        return true;
    }
    // Modelled instances that are not aliases are accepted without comparing widths.
    if (port_obj->type == OBJ_INSTANCE && is_modelled(port_obj)) return true;
    const char* other = end_name(port_obj, pin);
    if (bus_width(other) == ww) return true;
    // The flag changes only the order of the two names in the message, so that they follow the
    // wire from its start to its end.
    if (port_first) {
        if (ercms()) {
            message_outf("QC/ERC error: port %s and wire %s have different widths", text_or_empty(other),
                         text_or_empty(wire));
            return false;
        }
        message_outf("\nWarning: port %s and wire %s have different widths", text_or_empty(other), text_or_empty(wire));
    } else {
        if (ercms()) {
            message_outf("QC/ERC error: wire %s and port %s have different widths", text_or_empty(wire),
                         text_or_empty(other));
            return false;
        }
        message_outf("\nWarning: wire %s and port %s have different widths", text_or_empty(wire), text_or_empty(other));
    }
    return true;
}

// The net of a new wire whose ends are both not wires. Empty on failure.
bool name_between_ports(DesignObject* s, PinRecord* sp, DesignObject* e, PinRecord* ep, const std::string& requested,
                        std::string* out) {
    auto plain_instance = [](DesignObject* o) { return o && o->type == OBJ_INSTANCE && !is_modelled(o); };
    // Widths are compared only when both ends are unmodelled instances. With ercms off the
    // mismatch is reported and naming goes on.
    if (plain_instance(s) && plain_instance(e)) {
        const char* a = port_name(s, sp);
        const char* b = port_name(e, ep);
        if (bus_width(a) != bus_width(b)) {
            if (ercms()) {
                message_outf("QC/ERC error: ports %s and %s have different widths", text_or_empty(a), text_or_empty(b));
                return false;
            }
            message_outf("\nWarning: ports %s and %s have different widths", text_or_empty(a), text_or_empty(b));
        }
    }
    // The order of preference is the requested name, then a connector's name if useconn is set,
    // then a freshly made one.
    if (!requested.empty()) {
        *out = requested;
        return true;
    }
    if (yes(ed_vars.useconn)) {
        // The start is tried before the end, so its name wins when both are connectors. Names that
        // is_default_name matches against connbase are passed over.
        for (DesignObject* o : {s, e}) {
            const char* cn = is_connector(o) ? connector_name(o, nullptr) : nullptr;
            if (cn && *cn && !is_default_name(cn, ed_vars.connbase)) {
                *out = cn;
                return true;
            }
        }
    }
    // The fresh name takes its width from an unmodelled instance at the start, else from one at
    // the end, else it is 1. The std::max below raises the 0 that bus_width gives for an
    // unreadable name.
    int width = 1;
    if (s && s->type == OBJ_INSTANCE && !is_modelled(s))
        width = bus_width(port_name(s, sp));
    else if (!e || e->type == OBJ_BUS || is_modelled(e))
        width = 1;
    else
        width = bus_width(end_name(e, ep));
    *out = fresh_name(std::max(1, width));
    return true;
}

// The net of a new wire that starts (or, mirrored, ends) on a wire.
bool name_from_wire(DesignObject* wire_end, DesignObject* other, PinRecord* other_pin, const std::string& requested,
                    bool wire_is_start, std::string* out) {
    // The connector name comes first here, ahead of the requested one, and the wire's present
    // label is the fallback. When both ends are wires make_wire has already settled differing
    // labels, so the label of one serves for both.
    const char* cn = is_connector(other) ? connector_name(other, nullptr) : nullptr;
    if (cn && yes(ed_vars.useconn)) {
        *out = cn;
        net_rename(wire_end, cn);
    } else if (!requested.empty()) {
        *out = requested;
        net_rename(wire_end, requested.c_str());
        // A requested name goes to both wires, since the new wire makes them one net.
        if (other && other->type == OBJ_WIRE) net_rename(other, requested.c_str());
    } else {
        *out = label_of(wire_end);
    }
    if (!other || other->type == OBJ_BUS) return true;
    // The check uses the final name, which may differ in width from the label the wire had before.
    return check_wire_port(out->c_str(), other, other_pin, !wire_is_start);
}

bool attached_to(const DesignObject* w, const DesignObject* target) {
    // Looks only at the two direct ends, not along chains of wires; wires_connected does the full
    // search.
    return w->start_obj == target || w->end_obj == target;
}

// ---- reconnection ----

bool stop_or_warn(const char* error, const char* warning, const char* a, const char* b) {
    // Both formats must hold exactly two %s, because the same pair of names is passed to whichever
    // is used. True means go on.
    if (ercms()) {
        message_outf(error, text_or_empty(a), text_or_empty(b));
        return false;
    }
    message_outf(warning, text_or_empty(a), text_or_empty(b));
    return true;
}

// Visits each pin without a wire and ties it to what lies there, either straight to a wire's end
// or through a short new wire. Returning 0 stops at the current pin; connections already made for
// earlier pins stay.
int reconnect_instance(DesignObject* obj) {
    for (PinRecord* p = obj->pins; p; p = p->next) {
        if (p->wire) continue;
        if (p->names && p->names->size == -45) p->names->size = 45;
        PickResult hit = db_find_connect_target(p->x, p->y, obj, 9, ed_design.objects);
        if (!hit.obj) continue;
        DesignObject* f = hit.obj;
        // Two touching modelled instances are not wired together here. The whole pass ends with 0
        // and no message.
        if (is_modelled(obj) && f->type == OBJ_INSTANCE && is_modelled(f)) return 0;
        const char* mine = port_name(obj, p);
        if (f->type == OBJ_INSTANCE) {
            const char* theirs = port_name(f, hit.pin);
            // The alias side must be at least as wide as the other; two unmodelled instances must
            // match exactly. The alias test on obj comes first, so obj's own pin is then the one
            // measured.
            if (is_alias(obj)) {
                if (bus_width(pin_name(p)) < bus_width(theirs)) {
                    message_outf("\nAlias %s is not wide enough to handle wire %s", label_of(obj),
                                 text_or_empty(theirs));
                    if (ercms()) return 0;
                }
            } else if (!is_modelled(obj) && is_alias(f)) {
                if (bus_width(pin_name(hit.pin)) < bus_width(mine)) {
                    message_outf("\nAlias %s is not wide enough to handle wire %s", label_of(f), text_or_empty(mine));
                    if (ercms()) return 0;
                }
            } else if (!is_modelled(obj) && !is_modelled(f) && bus_width(mine) != bus_width(theirs)) {
                if (!stop_or_warn("\nQC/ERC error: ports %s and %s have different widths",
                                  "\nWarning: ports %s and %s have different widths", mine, theirs))
                    return 0;
            }
        } else if (f->type == OBJ_WIRE) {
            const char* wn = object_label_text(f);
            if (is_alias(obj)) {
                if (bus_width(pin_name(p)) < bus_width(wn)) {
                    message_outf("\nAlias or connector %s is not wide enough to handle wire %s", text_or_empty(mine),
                                 text_or_empty(wn));
                    if (ercms()) return 0;
                }
            } else if (!is_modelled(obj) && bus_width(mine) != bus_width(wn)) {
                if (!stop_or_warn("\nQC/ERC error: port %s and wire %s have different widths",
                                  "\nWarning: port %s and wire %s have different widths", mine, wn))
                    return 0;
            }
        }
        // A nonzero hit.end says which end of the wire was hit. Within 2 units in both x and y
        // that end is connected directly, so no tiny extra wire is made.
        if (f->type == OBJ_WIRE && hit.end) {
            const PointNode* e = hit.end == 1 ? f->points : last_point(f->points);
            if (e && std::abs(e->x - p->x) <= 2 && std::abs(e->y - p->y) <= 2) {
                // The mark of a free end is painted over in the background colour, since the end
                // is about to be taken.
                display_free_end(canvas(), e->x, e->y, COL_BACKGROUND);
                db_connect(f, p, obj, hit.end);
                draw(obj, -1);
                continue;
            }
        }
        // A short wire from the pin to what it touches.
        std::string name;
        // With useconn set, this instance's connector name is preferred to that of the object it
        // touches.
        if (yes(ed_vars.useconn)) {
            if (const char* cn = is_connector(obj) ? connector_name(obj, nullptr) : nullptr)
                name = cn;
            else if (const char* fn = is_connector(f) ? connector_name(f, nullptr) : nullptr)
                name = fn;
        }
        if (name.empty()) {
            // A modelled instance starts from width 1. An unmodelled one starts from its own pin,
            // and if that is not 1 the width of the touched wire or unmodelled instance replaces
            // it: a 4-wide pin on an 8-wide wire gives 8.
            int w = 1;
            if (f->type == OBJ_BUS || !is_modelled(obj)) w = bus_width(mine);
            if (w != 1 && ((f->type == OBJ_INSTANCE && !is_modelled(f)) || f->type == OBJ_WIRE))
                w = bus_width(f->type == OBJ_WIRE ? object_label_text(f) : port_name(f, hit.pin));
            // bus_width gives 0 for a name it cannot read. With ercms on that ends the pass;
            // otherwise the connection is made one wide.
            if (w == 0) {
                if (ercms()) {
                    message_out("\nConnecting two aliases or bustaps: wire width undefined");
                    return 0;
                }
                message_out("\nConnecting two aliases or bustaps: wire width set to 1");
                w = 1;
            }
            name = fresh_name(w);
        }
        // make_wire works from its own shaped copy, so this list is freed here whether or not a
        // wire was made. Direction 1 at both ends lets shape_route leave and arrive horizontally
        // when the points are not in line.
        PointNode* pts = nullptr;
        point_append(p->x, p->y, &pts);
        point_append(hit.x, hit.y, &pts);
        DesignObject* made = make_wire(pts, obj, p->x, p->y, 1, f, hit.x, hit.y, 1, name.c_str());
        free_point_list(pts);
        if (made) draw(made, -1);
    }
    return 1;
}

// Where a wire end's attachment lies.
long long attachment_distance(const DesignObject* w, int end) {
    // Returns a squared distance, or -1 when the wire has no points or the end is unattached. An
    // instance is measured at the recorded pin, other objects at their nearest point.
    const PointNode* e = end == 1 ? w->points : last_point(w->points);
    const DesignObject* at = end == 1 ? w->start_obj : w->end_obj;
    const PinRecord* pin = end == 1 ? w->start_pin : w->end_pin;
    if (!e || !at) return -1;
    if (at->type == OBJ_INSTANCE && pin) return sq(pin->x - e->x) + sq(pin->y - e->y);
    return wire_nearest_point(e->x, e->y, at).d2;
}

int reconnect_wire(DesignObject* w) {
    // By end (1 start, 2 end): the wire it was on, and whether it was taken off and looked at.
    DesignObject* had_wire[3] = {nullptr, nullptr, nullptr};
    bool moved[3] = {false, false, false};
    // Noted before the loop, because disconnecting changes the attachments and the naming step at
    // the end needs to know which wires were held before.
    had_wire[1] = w->start_obj && w->start_obj->type == OBJ_WIRE ? w->start_obj : nullptr;
    had_wire[2] = w->end_obj && w->end_obj->type == OBJ_WIRE ? w->end_obj : nullptr;
    for (int end = 1; end <= 2; ++end) {
        const long long d = attachment_distance(w, end);
        // An end no more than 3 units from its attachment stays as it is. The -1 of an unattached
        // end fails the first test, so free ends are searched for a target too.
        if (d >= 0 && d < 10) continue;
        moved[end] = true;
        DesignObject* held = end == 1 ? w->start_obj : w->end_obj;
        if (held) {
            // The old attachment is dropped before the search, so an end that finds nothing new is
            // left free.
            db_disconnect(held, w, end);
            if (held->type == OBJ_INSTANCE) draw(held, -1);
        }
        const PointNode* e = end == 1 ? w->points : last_point(w->points);
        if (!e) continue;
        PickResult hit = db_find_connect_target(e->x, e->y, w, 9, ed_design.objects);
        DesignObject* f = hit.obj;
        if (!f) continue;
        const char* wn = object_label_text(w);
        if (f->type == OBJ_INSTANCE) {
            const char* pn = port_name(f, hit.pin);
            if (is_alias(f)) {
                if (bus_width(pin_name(hit.pin)) < bus_width(wn)) {
                    message_outf("\nAlias or connector %s is not wide enough to handle wire %s", text_or_empty(pn),
                                 text_or_empty(wn));
                    if (ercms()) return 0;
                }
            } else if (!is_modelled(f) && bus_width(pn) != bus_width(wn)) {
                const bool ok = end == 1 ? stop_or_warn("\nQC/ERC error: wire %s and port %s have different widths",
                                                        "\nWarning: wire %s and port %s have different widths", wn, pn)
                                         : stop_or_warn("\nQC/ERC error: ports %s and %s have different widths",
                                                        "\nWarning: wire %s and port %s have different widths", wn, pn);
                if (!ok) return 0;
            }
            // Without a pin there is nothing to connect to, and the end stays free.
            if (hit.pin) {
                db_connect(w, hit.pin, f, end);
                draw(f, -1);
            }
        } else if (f->type == OBJ_WIRE) {
            DesignObject* other_end = end == 1 ? w->end_obj : w->start_obj;
            // Both ends are not put on the same wire, which would close a loop; this end stays
            // free instead.
            if (f == other_end) continue;
            const char* fn = object_label_text(f);
            if (bus_width(fn) != bus_width(wn)) {
                const bool ok = end == 1 ? stop_or_warn("\nQC/ERC error: wires %s and %s have different widths",
                                                        "\nWarning: wires %s and %s have different widths", wn, fn)
                                         : stop_or_warn("\nQC/ERC error: wiress %s and %s have different widths",
                                                        "\nWarning: wires %s and %s have different widths", wn, fn);
                if (!ok) return 0;
            }
            // The moved wire takes the name of the wire it lands on. End 2 is handled last, so
            // when both ends land on wires its name is the last one applied.
            if (fn) net_rename(w, fn);
            db_connect(w, nullptr, f, end);
        } else if (f->type == OBJ_BUS) {
            // Buses take wires of any width and do not pass on a name.
            db_connect(w, nullptr, f, end);
        }
    }
    // Nets the move split get fresh names.
    const bool start_on = w->start_obj != nullptr, end_on = w->end_obj != nullptr;
    // True when the wire used to bridge two others and was taken off both, so the net they shared
    // may have fallen apart.
    const bool both_had = had_wire[1] && had_wire[2] && moved[1] && moved[2];
    // An end that left a wire and found nothing new has lost its net, so the wire is named again.
    if ((had_wire[1] && moved[1] && !start_on) || (had_wire[2] && moved[2] && !end_on)) name_object(w);
    // The wire now sits elsewhere at both ends. Each wire it used to bridge is renamed only if no
    // path leads from it to this one, since a wire still connected belongs to the same net.
    if (both_had && start_on && end_on) {
        name_object(w);
        for (int end = 1; end <= 2; ++end)
            if (!wires_connected(had_wire[end], w)) name_object(had_wire[end]);
    } else if (both_had && !start_on && !end_on) {
        // The bridge is gone entirely. The first old wire gets a new name, and the second only if
        // no other path still ties it to the first; renaming it regardless would split a net that
        // is whole.
        name_object(had_wire[1]);
        if (!wires_connected(had_wire[2], had_wire[1])) name_object(had_wire[2]);
    }
    return 1;
}

}  // namespace

// Adds up the elements between commas that lie outside brackets: "a[0-3],b,c<1:0>" is 4 + 1 + 2 =
// 7, and "a,,b" is 3. Null counts as 1; an empty name, or one with an element reported as bad,
// gives 0, so callers must be ready for 0.
int bus_width(const char* name) {
    if (!name) return 1;
    // A plain name is one wide: asked for every wire drawn.
    if (*name && !std::strpbrk(name, ",[<")) return 1;
    // A writable copy, because each element is cut off with a temporary zero for element_width. Up
    // to 1023 characters are read.
    char buf[1024];
    std::snprintf(buf, sizeof buf, "%s", name);
    long long total = 0;
    bool bad = false;
    char* start = buf;
    int depth = 0;
    for (char* p = buf;; ++p) {
        // A comma inside brackets separates indexes and must not split the name, so depth tracks
        // the brackets. A stray closing bracket at depth 0 is ignored.
        if (*p == '[' || *p == '<')
            ++depth;
        else if ((*p == ']' || *p == '>') && depth > 0)
            --depth;
        const bool end = *p == 0;
        if (end || (*p == ',' && depth == 0)) {
            const char saved = *p;
            *p = 0;
            if (*start) {
                const long long w = element_width(start);
                // Once set, bad stays set, yet the loop goes on so that errors in later elements
                // are reported too.
                if (w < 0) bad = true;
                total += w;
                if (!bad && total > INT_MAX) {
                    message_outf("Bus too big: %s", name);
                    bad = true;
                }
            } else if (!end || p != buf) {
                total += 1;  // an empty element
            }
            *p = saved;
            if (end) break;
            start = p + 1;
            if (!*start) break;  // a comma that ends the name adds nothing
        }
    }
    return bad ? 0 : int(total);
}

// The caller owns the returned string and must free it with nu_free. Widths below 2 give a plain
// name, larger ones add a range: width 4 ends in "[0-3]".
char* net_default_name(int width) {
    char base[600], full[640];
    const char* nb = text_or_empty(ed_vars.nodebase);
    const char* app = text_or_empty(ed_vars.append);
    // The limit keeps the search from running forever; when it is used up the result is null.
    for (int tries = 0; tries < 1000000; ++tries) {
        std::snprintf(base, sizeof base, "%s%s%d", nb, app, take_unique_id());
        if (width >= 2)
            std::snprintf(full, sizeof full, "%s[0-%d]", base, width - 1);
        else
            std::snprintf(full, sizeof full, "%s", base);
        // The bare name is tested as well as the full one: "n12[0-3]" is refused if "n12" is
        // taken, which would otherwise leave a bus and a single net with the same base.
        if (!name_in_use(full, nullptr, nullptr) && !name_in_use(base, nullptr, nullptr)) return string_dup(full);
    }
    return nullptr;
}

// Gives 0 for unused, 1 for a wire's label and 2 when only a connector has the name. Texts are
// compared whole, so "a" does not match "a[0-3]". The two ignored objects let a caller leave out
// those it is working on.
int name_in_use(const char* name, DesignObject* ignore1, DesignObject* ignore2) {
    if (!name) return 0;
    int found = 0;
    for (DesignObject* o = ed_design.objects; o; o = o->next) {
        if (o == ignore1 || o == ignore2) continue;
        if (o->type == OBJ_WIRE) {
            const char* l = object_label_text(o);
            if (l && std::strcmp(l, name) == 0) return 1;
        } else if (o->type == OBJ_INSTANCE && is_connector(o)) {
            const char* c = connector_name(o, nullptr);
            // Only remembered, not returned, because a wire further down the list takes
            // precedence.
            if (c && std::strcmp(c, name) == 0) found = 2;
        }
    }
    return found;
}

// Searches outward from the first wire with its own stack instead of recursion, so a long net
// cannot exhaust the call stack.
int wires_connected(DesignObject* a, DesignObject* b) {
    if (!a || !b) return 0;
    if (a == b) return 1;
    std::vector<DesignObject*> visited;
    visited.reserve(100);
    std::vector<DesignObject*> stack{a};
    while (!stack.empty()) {
        DesignObject* w = stack.back();
        stack.pop_back();
        // Free ends are pushed as null and dropped here. Instances and buses are dropped too, so
        // the path runs through wires only.
        if (!w || w->type != OBJ_WIRE) continue;
        // Wires can form loops; without this test the search would go round them forever.
        if (std::find(visited.begin(), visited.end(), w) != visited.end()) continue;
        if (w == b) return 1;
        if (visited.size() == visited.capacity()) visited.reserve(visited.size() + 100);
        visited.push_back(w);
        stack.push_back(w->start_obj);
        stack.push_back(w->end_obj);
        // A wire's pin list leads to further wires recorded on it, which its own two ends would
        // not reach.
        for (PinRecord* p = w->pins; p; p = p->next) stack.push_back(p->wire);
    }
    return 0;
}

// Returns a new list that the caller must free or hand on; the points passed in are not changed.
PointNode* shape_route(const PointNode* points, DesignObject* start_obj, int start_dir, DesignObject* end_obj,
                       int end_dir) {
    std::vector<std::pair<int, int>> in;
    for (const PointNode* p = points; p; p = p->next) in.emplace_back(p->x, p->y);
    std::vector<std::pair<int, int>> out;
    const bool corners = !yes(ed_vars.allanglewires);
    // Two points out of line whose ends share a direction get two corners, so the route leaves and
    // arrives along that direction with a crossing piece between them.
    if (corners && in.size() == 2 && start_dir == end_dir && start_dir != DIR_NONE && in[0].first != in[1].first &&
        in[0].second != in[1].second) {
        const bool horizontal = start_dir == 1;
        const int a0 = horizontal ? in[0].first : in[0].second, a1 = horizontal ? in[1].first : in[1].second;
        const int d = std::abs(a1 - a0);
        const int snap = ed_vars.snapgridsize, vis = ed_vars.visgridsize;
        // The first leg is half the distance, or all of it when the snap size lies between half
        // and whole, and is then capped at the larger grid size. With snap 10 and vis 20, a
        // distance of 100 gives 50 cut to 20, while 15 gives the full 15.
        int leg = d / 2;
        if (d / 2 <= snap && snap <= d) leg = d;
        leg = std::min(leg, std::max(vis, snap));
        // The sign makes the leg run toward the other end, whichever side that is on.
        const int toward = a1 >= a0 ? leg : -leg;
        if (horizontal) {
            out = {in[0], {in[0].first + toward, in[0].second}, {in[0].first + toward, in[1].second}, in[1]};
        } else {
            out = {in[0], {in[0].first, in[0].second + toward}, {in[1].first, in[0].second + toward}, in[1]};
        }
    } else {
        // Every other route keeps its points. Unless wires may run at any angle, a corner is put
        // between neighbours that share neither x nor y.
        for (std::size_t i = 0; i < in.size(); ++i) {
            if (i > 0 && corners) {
                const auto prev = in[i - 1], cur = in[i];
                if (prev.first != cur.first && prev.second != cur.second) {
                    const int dir = i == 1 ? start_dir : i + 1 == in.size() ? end_dir : DIR_NONE;
                    // Without a direction the longer distance is covered first: from (0,0) to
                    // (30,10) the corner is (30,0), from (0,0) to (10,30) it is (0,30).
                    const bool horizontal_first =
                        std::abs(cur.first - prev.first) > std::abs(cur.second - prev.second) || dir == 2;
                    out.emplace_back(horizontal_first ? std::make_pair(cur.first, prev.second)
                                                      : std::make_pair(prev.first, cur.second));
                }
            }
            out.push_back(in[i]);
        }
    }
    PointNode* head = nullptr;
    for (auto& p : out) point_append(p.first, p.second, &head);
    // Simplifying comes last, since the steps above can produce repeated points, for example when
    // a leg covers the full distance.
    wire_simplify_points(&head, start_obj, end_obj);
    return head;
}

DesignObject* make_wire(const PointNode* points, DesignObject* s, int sx, int sy, int start_dir, DesignObject* e,
                        int ex, int ey, int end_dir, const char* requested_name) {
    // Only the first word of the request is used. The caller keeps ownership of points, and null
    // is returned when no wire was made.
    const std::string requested = first_word(requested_name);
    // Shorting two named nets.
    if (s && e && s->type == OBJ_WIRE && e->type == OBJ_WIRE) {
        const char* a = label_of(s);
        const char* b = label_of(e);
        if (std::strcmp(a, b) != 0) {
            // A question is asked only when neither name is a default one and ercms is on, with
            // Cancel as the preset button. With ercms off the short is just reported.
            if (!is_default_name(a, ed_vars.nodebase) && !is_default_name(b, ed_vars.nodebase)) {
                if (ercms()) {
                    std::string q = std::string("The new wire will short these two wires:\n") + a + "\n" + b;
                    if (ed_message_box(q.c_str(), plat::MB_OKCANCEL | plat::MB_ICONEXCLAMATION | plat::MB_DEFBUTTON2) !=
                        ED_ID_OK) {
                        message_out("\n\aCommand aborted");
                        return nullptr;
                    }
                } else {
                    message_outf("Shorting nodes %s and %s", a, b);
                }
            }
            if (bus_width(a) != bus_width(b)) {
                if (ercms()) {
                    message_out("Node widths are different, cannot connect");
                    return nullptr;
                }
                message_out("\nWarning: Connecting nodes of different widths");
            }
            // A default name gives way to a chosen one: if s has a default name and e is "clk", s
            // becomes "clk". In all other cases e takes the name of s.
            if (is_default_name(a, ed_vars.nodebase) && !is_default_name(b, ed_vars.nodebase))
                net_rename(s, b);
            else
                net_rename(e, a);
        }
    }
    PinRecord* sp = pin_at(s, sx, sy);
    PinRecord* ep = pin_at(e, ex, ey);
    PointNode* shaped = shape_route(points, s, start_dir, e, end_dir);
    // A route reduced to a single point has no segment to draw, so no wire is made.
    if (point_count(shaped) < 2) {
        free_point_list(shaped);
        return nullptr;
    }
    DesignObject* w =
        db_add_object(OBJ_WIRE, 0, shaped, ed_vars.textsize, 0, nullptr, nullptr, nullptr, &ed_design.objects);
    // On success the wire keeps the shaped list; it is freed here only because the object was not
    // made.
    if (!w) {
        free_point_list(shaped);
        return nullptr;
    }
    // Runs before naming so that the name of a joined wire can be taken over. On a nonzero return
    // the new wire has already been deleted, so it must not be touched or dropped again.
    if (join_free_ends(w, s, e, 1)) return nullptr;
    std::string name;
    bool ok = true;
    const bool s_wire = s && s->type == OBJ_WIRE, e_wire = e && e->type == OBJ_WIRE;
    if (!s_wire && !e_wire) {
        // A name the joined free ends brought along stands as if it had been asked for.
        std::string asked = requested;
        const char* joined = object_label_text(w);
        // "1" and "2" are placeholders that join_free_ends writes, and default names carry no
        // choice by the user, so neither is treated as a request.
        if (asked.empty() && joined && std::strcmp(joined, "1") != 0 && std::strcmp(joined, "2") != 0 &&
            !is_default_name(joined, ed_vars.nodebase))
            asked = joined;
        ok = name_between_ports(s, sp, e, ep, asked, &name);
    } else if (s_wire)
        ok = name_from_wire(s, e, ep, requested, true, &name);
    else
        ok = name_from_wire(e, s, sp, requested, false, &name);
    // The wire's own ends are not connected yet at this point.
    if (!ok || name.empty()) {
        drop_wire(w);
        return nullptr;
    }
    place_label(w, name.c_str());
    // A pin is passed only for an instance. The last argument is the wire's end: 1 for the start,
    // 2 for the end.
    if (s) db_connect(w, s->type == OBJ_INSTANCE ? sp : nullptr, s, 1);
    if (e) db_connect(w, e->type == OBJ_INSTANCE ? ep : nullptr, e, 2);
    // Instances are redrawn once both connections are in place.
    for (DesignObject* o : {s, e})
        if (o && o->type == OBJ_INSTANCE) draw(o, -1);
    ed_design.modified = 1;
    return w;
}

// Looks for wires with a loose end lying on n and ties them to it. Returns 1 when a width mismatch
// stops this; with destroy set n is then gone and the caller must not use it.
int join_free_ends(DesignObject* n, DesignObject* start_obj, DesignObject* end_obj, int destroy) {
    for (DesignObject* w = ed_design.objects; w; w = w->next) {
        // Wires already attached in either direction are left out, and so are the two end objects,
        // which make_wire connects itself later.
        if (w == n || w->type != OBJ_WIRE || attached_to(w, n) || attached_to(n, w) || w == start_obj || w == end_obj)
            continue;
        for (int end = 1; end <= 2; ++end) {
            // The wire's start was joined to n in the previous round; tying its other end to n too
            // would make a loop.
            if (end == 2 && w->start_obj == n) break;
            if ((end == 1 ? w->start_obj : w->end_obj) != nullptr) continue;
            const PointNode* p = end == 1 ? w->points : last_point(w->points);
            // The end must lie no more than 3 units from some point of n, a squared distance of 9.
            if (!p || wire_nearest_point(p->x, p->y, n).d2 > 9) continue;
            const char* nn = object_label_text(n);
            const char* wn = object_label_text(w);
            // Only a real name fixes the width of n. While it has no label or just a placeholder,
            // a wire of any width may join and give it its name.
            if (nn && std::strcmp(nn, "1") != 0 && std::strcmp(nn, "2") != 0 && bus_width(nn) != bus_width(wn)) {
                message_outf("Wire '%s' has a different width than wire '%s'", nn, text_or_empty(wn));
                if (destroy) drop_wire(n);
                return 1;
            }
            // n needs some label before the comparisons below, which read its text. The
            // placeholder is the number of the joined end.
            if (!n->labels) text_append(p->x, p->y, ed_vars.textsize, 0, 0, end == 1 ? "1" : "2", &n->labels);
            db_connect(w, nullptr, n, end);
            display_junction(canvas(), p->x, p->y, -1);
            // Read again, because the label may have been created just above.
            nn = object_label_text(n);
            const bool placeholder = std::strcmp(nn, "1") == 0 || std::strcmp(nn, "2") == 0;
            // A placeholder or default name on n yields to the joined wire's name; a real one
            // spreads to the wire. If n holds "1" and meets "clk" it becomes "clk", and a further
            // loose wire is then renamed to "clk".
            if ((placeholder || is_default_name(nn, ed_vars.nodebase)) && wn)
                net_rename(n, wn);
            else
                net_rename(w, nn);
        }
    }
    return 0;
}

// Null and objects other than instances and wires have nothing to reattach and count as success.
int reconnect(DesignObject* obj) {
    if (!obj) return 1;
    if (obj->type == OBJ_INSTANCE) return reconnect_instance(obj);
    if (obj->type == OBJ_WIRE) return reconnect_wire(obj);
    return 1;
}

void nets_install() {
    // The database code gets at these functions through the hook table, so it does not need to
    // call this module by name.
    DbNetHooks& h = db_net_hooks();
    h.reconnect = reconnect;
    h.bus_width = bus_width;
    h.name_in_use = name_in_use;
}
