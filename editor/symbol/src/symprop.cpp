/*
 * Carries out the property command on the symbol's attribute list. Without arguments it opens the
 * dialog on that list; otherwise sub_commands splits the argument and run_letter sends each letter
 * to its handler in turn. Letters work together through the PROP_MARKED flag: S and F change the
 * marks that others such as H, M or R then act on. g_pass holds the place for new properties,
 * worked out afresh at each command and stepped by add_property. Digitised points serve A and M
 * and are cleared after the last letter.
 */
#include "symprop.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "cmedit.h"
#include "cmprop.h"
#include "cmview.h"
#include "dbutil.h"
#include "display.h"
#include "edevent.h"
#include "edhooks.h"
#include "edmem.h"
#include "edstart.h"
#include "edstring.h"
#include "symdisp.h"
#include "syminput.h"
#include "symstore.h"
#include "variables.h"

namespace {

Canvas* canvas() { return canvas_context(); }

struct Pass {
    int x = 0, y = 0;  // the place of the next new property
    int step = 0;      // one blank's height and 3
} g_pass;

std::optional<std::string> ask_line(const char* prompt) {
    std::optional<std::string> answer;
    ask_text(
        prompt, nullptr, "\n\aCommand aborted", [&](const char* a) { answer = a ? a : ""; }, nullptr);
    return answer;
}

void show(const PropertyRecord* p, int colour) { zozuv_display_prop(canvas(), p, colour, p->x, p->y, 0); }

// The dialog's texts in the symbol editor's property colour.
void draw_in_dialog(Canvas* c, const PropertyRecord* p, int colour) {
    // Background has to pass through unchanged, or the dialog could not erase a text.
    zozuv_display_prop(c, p, colour == COL_BACKGROUND ? int(COL_BACKGROUND) : int(SCOL_PROPERTY), p->x, p->y, 0);
}

// Steps to p->next only after f has run, so f must not unlink or free p.
template <class F>
void each_marked(F f) {
    for (PropertyRecord* p = sym_attributes(); p; p = p->next)
        if (p->flags & PROP_MARKED) f(p);
}

// An attribute changed in place: erased, changed, drawn in the property colour.
template <class F>
void change_marked(F f) {
    each_marked([&](PropertyRecord* p) {
        // The erase has to see the old fields, since they decide where and how the text was drawn.
        show(p, COL_BACKGROUND);
        f(p);
        show(p, SCOL_PROPERTY);
    });
    ed_design.modified = 1;
}

int visibility_of_display() {
    switch (ed_vars.propertydisplay) {
    case 0: return 0;
    case 2: return 2;
    default: return 1;
    }
}

// Letter A (and G): a property from its text form; one of the same name, qualifier and prefix
// gives it its place and looks, and goes.
void add_property(std::string text) {
    if (text.empty()) {
        const std::optional<std::string> a = ask_line("Please enter property: ");
        if (!a || a->empty()) return;
        text = *a;
    }
    char *prefix, *name, *qualifier, *value;
    property_parse(text.c_str(), &prefix, &name, &qualifier, &value);
    // Without a name nothing is made, and the parsed strings are freed here because
    // property_append, which would be handed them, is not reached.
    if (!name || !*name) {
        nu_free(prefix), nu_free(name), nu_free(qualifier), nu_free(value);
        return;
    }
    const bool layout = string_cmpi(name, "layout") == 0;
    PropertyRecord* made = nullptr;
    PropertyRecord* p =
        property_append(g_pass.x, g_pass.y, ed_vars.textsize, ed_vars.orientation, ed_vars.justification,
                        layout ? 0 : visibility_of_display(), prefix, name, qualifier, value, 0, &made);
    if (!p) return;
    bool at_default = true;
    // Searched before the new property enters the list, or the search could find that one. The
    // copied flags carry the old mark and visibility over the default given above.
    if (PropertyRecord* old =
            property_find(PROP_CMP_ORDER, p->prefix, p->name, p->qualifier, nullptr, sym_attributes())) {
        p->x = old->x, p->y = old->y, p->size = old->size;
        p->orientation = old->orientation, p->justification = old->justification;
        p->order = old->order, p->flags = old->flags;
        at_default = false;
        show(old, COL_BACKGROUND);
        zozuv_unlink_prop(old, &sym_attributes());
    }
    // A digitised point outranks both the default and the old place. It is taken off the list, so
    // with several A sub-commands each uses the next point.
    if (PointNode* d = ed_design.digitised) {
        display_point_mark(canvas(), d->x, d->y, 1, COL_BACKGROUND);
        p->x = d->x, p->y = d->y;
        ed_design.digitised = d->next;
        nu_free(d);
        if (ed_design.ndigitised > 0) --ed_design.ndigitised;
        at_default = false;
    }
    property_insert(p, &sym_attributes(), nullptr);
    zozuv_undo_prop_added(p, &sym_attributes());
    show(p, SCOL_PROPERTY);
    // Only a property at the default place moves that place, so a run of them is stacked one step
    // apart.
    if (at_default) g_pass.y -= g_pass.step;
    ed_design.modified = 1;
}

void set_visibility(const std::string& word) {
    static const char* const kWords[] = {"off", "on", "value", nullptr};
    // -1 means no match and -2 an ambiguous one: "o" fits off and on, while "of" gives 0. Either
    // negative value makes each marked property step on from its own state, 0 to 1 to 2 and back
    // to 0.
    int v = -1;
    if (!word.empty())
        for (int i = 0; kWords[i]; ++i)
            if (string_ncmpi(word.c_str(), kWords[i], word.size()) == 0) v = v == -1 ? i : -2;
    change_marked([&](PropertyRecord* p) {
        const int now = p->flags & PROP_VIS_MASK;
        p->flags = (p->flags & ~PROP_VIS_MASK) | (v >= 0 ? v : (now + 1) % 3);
    });
}

// Letters H, J and O: the size, justification or orientation of the marked attributes, asked
// for when the text does not give it.
void set_size(std::string text) {
    // An empty or non-numeric text reads as 0 and so leads to the question, which repeats until
    // the number is in range or the user aborts.
    int v = std::atoi(text.c_str());
    while (v < 20 || v > 10000) {
        const std::optional<std::string> a = ask_line("New property scale (20 - 10000)? ");
        if (!a) return;
        v = std::atoi(a->c_str());
    }
    // The sign, which zozuv_prop_toggle_marked flips, is kept: -40 with a new size of 60 becomes
    // -60.
    change_marked([&](PropertyRecord* p) { p->size = p->size < 0 ? -v : v; });
}

// An exact match wins at once, otherwise a unique prefix does; -1 is none and -2 more than one.
// Among the vertical words "c" gives -2 and "ca" gives 3. An empty word matches nothing.
int index_in(const std::string& word, const char* const* list) {
    int found = -1;
    for (int i = 0; list[i]; ++i) {
        if (string_cmpi(word.c_str(), list[i]) == 0) return i;
        if (!word.empty() && string_ncmpi(word.c_str(), list[i], word.size()) == 0) found = found == -1 ? i : -2;
    }
    return found;
}

void set_justification(const std::string& text) {
    // The position is the stored number: five rows of three, whose rows follow kV and columns kH.
    // Top and right give 3 * 4 + 2 = 14, which is topright.
    static const char* const kFull[] = {"baseleft", "basecent", "baseright", "botleft", "botcent", "botright",
                                        "cenleft",  "cencent",  "cenright",  "capleft", "capcent", "capright",
                                        "topleft",  "topcent",  "topright",  nullptr};
    static const char* const kH[] = {"left", "center", "right", nullptr};
    static const char* const kV[] = {"base", "bottom", "center", "cap", "top", nullptr};
    int j = index_in(text, kFull);
    if (j < 0) {
        const std::optional<std::string> h =
            ask_line("New horizontal property justification (left, center, or right)? ");
        if (!h) return;
        const std::optional<std::string> v =
            ask_line("New vertical property justification (bottom, base, center, cap, or top)? ");
        if (!v) return;
        const int hi = index_in(*h, kH), vi = index_in(*v, kV);
        if (hi < 0 || vi < 0) return;
        j = 3 * vi + hi;
    }
    change_marked([&](PropertyRecord* p) { p->justification = j; });
}

void set_orientation(const std::string& text) {
    // The position in this list is the value stored, so the words must keep their order.
    static const char* const kO[] = {"normal", "up", "down", "over", nullptr};
    int o = index_in(text, kO);
    if (o < 0) {
        const std::optional<std::string> a = ask_line("New property orientation (normal, up, over, or down)? ");
        if (!a || (o = index_in(*a, kO)) < 0) return;
    }
    change_marked([&](PropertyRecord* p) { p->orientation = o; });
}

void move_by(int dx, int dy) {
    change_marked([&](PropertyRecord* p) {
        p->x += dx;
        p->y += dy;
    });
}

// Place of the reference property when the drag began; marked_dropped gets only the drop point and
// needs it for the distance.
struct Moving {
    int ref_x = 0, ref_y = 0;
} g_move;

void marked_dropped(int x, int y) {
    snap_point(x, y, &x, &y, ed_vars.snapgridsize, ed_vars.align, 0, 0, 0);
    // A reference at (10,20) dropped on (30,25) shifts every marked property by (20,5), so their
    // spacing stays.
    move_by(x - g_move.ref_x, y - g_move.ref_y);
}

// Letter M: by the second digitised point less the first, or dragged.
void move_marked() {
    const PointNode* a = ed_design.digitised;
    if (a && a->next) {
        int x2, y2;
        snap_point(a->next->x, a->next->y, &x2, &y2, ed_vars.snapgridsize, ed_vars.align, 1, a->x, a->y);
        move_by(x2 - a->x, y2 - a->y);
        return;
    }
    DbBox all{0, 0, 0, 0};
    bool any = false;
    const PropertyRecord* ref = nullptr;
    each_marked([&](PropertyRecord* p) {
        char* text = property_text(p);
        DbBox b;
        // A true result means failure: such a property counts neither for the box nor for the
        // reference.
        if (text_extents(text ? text : "", p->x, p->y, p->size, p->orientation, p->justification, &b, nullptr,
                         nullptr)) {
            message_outf("\n\aProperty is too large, skipped: %s", text ? text : "");
        } else {
            // The first box is taken whole; joining it with the zero box would stretch the outline
            // to the origin.
            all = any ? DbBox{std::min(all.x1, b.x1), std::min(all.y1, b.y1), std::max(all.x2, b.x2),
                              std::max(all.y2, b.y2)}
                      : b;
            any = true;
            // The leftmost property becomes the grip, on a tie the one with the lower y.
            if (!ref || p->x < ref->x || (p->x == ref->x && p->y < ref->y)) ref = p;
        }
        nu_free(text);
    });
    if (!ref) return;
    g_move = Moving{ref->x, ref->y};
    message_out("\n\aPlease position ... ");
    show_prompt(PROMPT_POINT_POINT);
    // Right button and abort get no hook, so they end the drag without a move.
    zozuv_drag_box(marked_dropped, all.x1, all.y1, all.x2 - all.x1, all.y2 - all.y1, ref->x - all.x1, ref->y - all.y1,
                   nullptr, nullptr, nullptr, nullptr);
}

void remove_marked() {
    // Gathered first because unlinking inside each_marked would break its walk.
    std::vector<PropertyRecord*> marked;
    each_marked([&](PropertyRecord* p) { marked.push_back(p); });
    for (PropertyRecord* p : marked) {
        show(p, COL_BACKGROUND);
        zozuv_unlink_prop(p, &sym_attributes());
    }
    if (!marked.empty()) ed_design.modified = 1;
}

void mark_by_name(const std::string& text) {
    char *prefix, *name, *qualifier, *value;
    property_parse(text.c_str(), &prefix, &name, &qualifier, &value);
    PropertyRecord* p =
        name ? property_find(PROP_CMP_ORDER, prefix, name, qualifier, nullptr, sym_attributes()) : nullptr;
    nu_free(prefix), nu_free(name), nu_free(qualifier), nu_free(value);
    if (!p) {
        message_out("\n\aProperty '");
        message_out(text.c_str());
        message_out("' is not contained in symbol");
        return;
    }
    // A toggle: naming a marked property again takes its mark off.
    p->flags ^= PROP_MARKED;
}

void set_value(PropertyRecord* p, const char* value) {
    show(p, COL_BACKGROUND);
    // Copied before the old value is freed, so value may even be p->value itself. Null leaves the
    // property without a value.
    char* copy = value ? string_dup(value) : nullptr;
    nu_free(p->value);
    p->value = copy;
    show(p, SCOL_PROPERTY);
    ed_design.modified = 1;
}

// Letter T: "name:value" pairs separated by commas. A symbol has no layout of its own: a text
// that starts with "layout" does nothing.
void set_values(const std::string& text) {
    const std::size_t colon = text.find(':');
    std::string first = text.substr(0, colon);
    first.erase(0, first.find_first_not_of(' '));
    first.erase(first.find_last_not_of(' ') + 1);
    if (string_cmpi(first.c_str(), "layout") == 0) return;
    std::size_t at = 0;
    // For "A:10,B:" this sets A to 10 and takes the value from B. Further colons stay in the
    // value, spaces are trimmed from names only, and marks play no part.
    while (at <= text.size()) {
        const std::size_t end = std::min(text.find(',', at), text.size());
        const std::string pair = text.substr(at, end - at);
        at = end + 1;
        const std::size_t c = pair.find(':');
        std::string name = pair.substr(0, c);
        name.erase(0, name.find_first_not_of(' '));
        name.erase(name.find_last_not_of(' ') + 1);
        if (name.empty()) continue;
        const std::string value = c == std::string::npos ? std::string() : pair.substr(c + 1);
        for (PropertyRecord* p = sym_attributes(); p; p = p->next)
            if (p->name && string_cmpi(p->name, name.c_str()) == 0)
                set_value(p, c == std::string::npos || value.empty() ? nullptr : value.c_str());
    }
}

// Letter V: the value of a marked property, from the text or asked for.
void change_value(const std::string& text) {
    char *prefix, *name, *qualifier, *value;
    property_parse(text.c_str(), &prefix, &name, &qualifier, &value);
    PropertyRecord* p =
        name ? property_find(PROP_CMP_ORDER, prefix, name, qualifier, nullptr, sym_attributes()) : nullptr;
    if (p && !(p->flags & PROP_MARKED)) p = nullptr;
    if (p) {
        if (value) {
            set_value(p, value);
        } else {
            char* shown = property_format(p->prefix, p->name, p->qualifier, p->value);
            const std::string prompt =
                std::string("\n\aPlease enter the new value for '") + (shown ? shown : "") + "' : ";
            nu_free(shown);
            if (const std::optional<std::string> a = ask_line(prompt.c_str())) set_value(p, a->c_str());
        }
    }
    nu_free(prefix), nu_free(name), nu_free(qualifier), nu_free(value);
}

// The sub-commands of an argument: a letter and its text each, separated by ";" or "+" ("@+"
// and a "+" after an exponent's E stand for themselves; a T runs to the next ";").
std::vector<std::string> sub_commands(const char* text) {
    std::vector<std::string> out;
    std::string cur;
    bool in_t = false;
    for (const char* p = text; *p; ++p) {
        // Looked up while a sub-command is still empty: whether its first letter is T decides if +
        // splits it.
        if (cur.empty() && !in_t) {
            const char* q = p;
            while (*q == ' ') ++q;
            in_t = *q == 'T' || *q == 't';
        }
        if (*p == ';' || (*p == '+' && !in_t)) {
            // So "H50+F" splits in two, "V1E+6" stays whole and "a@+b" becomes a+b.
            if (*p == '+' && !cur.empty() && (cur.back() == 'E' || cur.back() == 'e')) {
                cur += '+';
                continue;
            }
            if (*p == '+' && !cur.empty() && cur.back() == '@') {
                cur.back() = '+';
                continue;
            }
            out.push_back(cur);
            cur.clear();
            in_t = false;
            continue;
        }
        cur += *p;
    }
    out.push_back(cur);
    return out;
}

void run_letter(char letter, const std::string& text) {
    switch (letter) {
    case 'A':
    case 'G': add_property(text); break;
    case 'D': set_visibility(text); break;
    case 'F':
        for (PropertyRecord* p = sym_attributes(); p; p = p->next) p->flags &= ~PROP_MARKED;
        break;
    case 'H': set_size(text); break;
    case 'J': set_justification(text); break;
    case 'O': set_orientation(text); break;
    case 'M': move_marked(); break;
    case 'R': remove_marked(); break;
    case 'S': mark_by_name(text); break;
    case 'T': set_values(text); break;
    case 'V': change_value(text); break;
    case 'P': zozuv_prop_toggle_marked(); break;
    default: break;  // C and I act on instances: nothing here
    }
}

}  // namespace

void zozuv_prop_begin(int* x, int* y) {
    DbBox blank{0, 0, 0, 0};
    (void)text_extents(" ", 0, 0, ed_vars.textsize, 0, 0, &blank, nullptr, nullptr);
    // A blank 7 high gives a step of 10: with the lowest property at y -20 the next one goes to
    // -30, under it and at its x.
    g_pass.step = blank.y2 - blank.y1 + 3;
    int px = 0, py = 0;
    if (sym_items()) {
        const SymBox b = zozuv_extents(sym_items(), SYM_CHAIN_ITEMS);
        px = int((static_cast<long long>(b.x1) + b.x2) / 2);
        py = b.y1;
    }
    // Without items the first property is taken whatever its y; with items only one below them
    // counts.
    bool first = !sym_items();
    for (const PropertyRecord* p = sym_attributes(); p; p = p->next) {
        if (first || p->y < py) {
            px = p->x;
            py = p->y;
            first = false;
        }
    }
    *x = px;
    *y = py - g_pass.step;
}

void zozuv_prop_toggle_marked() {
    change_marked([](PropertyRecord* p) { p->size = -p->size; });
}

void zozuv_cmd_property(const char* args) {
    const char* a = args ? args : "";
    while (*a == ' ' || *a == '\t') ++a;
    zozuv_prop_begin(&g_pass.x, &g_pass.y);
    if (!*a) {
        property_dialog_on_list(
            PropertyListTarget{&sym_attributes(), g_pass.x, g_pass.y, draw_in_dialog, ed_vars.basename});
        return;
    }
    for (const std::string& sub : sub_commands(a)) {
        const std::size_t b = sub.find_first_not_of(' ');
        // A blank sub-command ends the run, so anything after it is not carried out.
        if (b == std::string::npos) break;
        // The cast matters because toupper is undefined for negative char values.
        const char letter = char(std::toupper(static_cast<unsigned char>(sub[b])));
        std::string text = sub.substr(b + 1);
        text.erase(0, text.find_first_not_of(' '));
        run_letter(letter, text);
        // Once a sub-command leaves the editor locked, the rest is dropped, not run later.
        if (ed_locked()) break;
    }
    clear_points(0);
}

const char* zozuv_get_basename() { return ed_vars.basename; }
