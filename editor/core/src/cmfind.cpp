/*
 * Searches the design's object list by instance label, wire name or property and adds what it
 * finds to the selection; it also starts other programs and turns a drawn rectangle into a new
 * block symbol. The label commands set up g_search and then call cm_next, which does the search
 * and remembers where it stopped, so that a later call goes on from there. The block command may
 * have to wait for a rectangle, a name or both, and g_block carries what is known so far from one
 * callback to the next until make_block uses it.
 */
#include "cmfind.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cmedit.h"
#include "cmpick.h"
#include "cmplace.h"
#include "cmview.h"
#include "dbutil.h"
#include "display.h"
#include "edinput.h"
#include "edhooks.h"
#include "edio.h"
#include "edmem.h"
#include "edpath.h"
#include "edprogram.h"
#include "edstring.h"
#include "ipc.h"
#include "plat/msgbox.h"
#include "variables.h"

namespace {

constexpr std::size_t kSearchMax = 99;  // a search text's buffer holds 99 characters
constexpr std::size_t kBlockNameMax = 255;

// after is only compared with the objects in the design and not followed, so it may point to an
// object deleted since.
struct Search {
    std::string text;
    bool from_head = true;
    const DesignObject* after = nullptr;  // the instance found last
    bool exact = false;
} g_search;

struct Block {
    std::string name;
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // the corners drawn
} g_block;

const char* const kAborted = "\n\aCommand aborted";

std::string first_word(const char* args) {
    char* w = nth_word(args ? args : "", 0, nullptr, 0);
    std::string s = w ? w : "";
    nu_free(w);
    return s;
}

// The usual search compares the beginning of the label and minds case: "R1" finds "R1" and "R10"
// but not "r1". The exact search compares the whole label and ignores case, so "r1" finds "R1" but
// not "R10".
bool matches(const DesignObject* o) {
    if (o->type != OBJ_INSTANCE || !o->labels || !o->labels->text) return false;
    const char* label = o->labels->text;
    if (g_search.exact) return string_cmpi(label, g_search.text.c_str()) == 0;
    return std::strncmp(label, g_search.text.c_str(), g_search.text.size()) == 0;
}

// The object to look at first: the head, or the one after the instance found last while it is
// still in the design.
DesignObject* resume_point() {
    if (g_search.from_head) return ed_design.objects;
    for (DesignObject* o = ed_design.objects; o; o = o->next)
        if (o == g_search.after) return o->next;
    // Reached when the instance found last is gone or the search had already run out. The search
    // then reports no match and does not wrap round to the head.
    return nullptr;
}

// The view keeps its size and is centred on the instance when any of it lies outside.
void bring_into_view(const DesignObject* o) {
    Canvas* c = canvas_context();
    if (!c) return;
    int l, b, r, t;
    io_get_extents(c, &l, &b, &r, &t);
    // The extents may come with either end first, and the test needs them in order.
    if (db_within_window(o, std::min(l, r), std::min(b, t), std::max(l, r), std::max(b, t))) return;
    const PointNode* p = o->points;
    // With a single point, both ends are that point and it becomes the centre.
    const PointNode* q = p && p->next ? p->next : p;
    if (!p) return;
    const long long cx = (static_cast<long long>(p->x) + q->x) / 2, cy = (static_cast<long long>(p->y) + q->y) / 2;
    const long long w = static_cast<long long>(r) - l, h = static_cast<long long>(t) - b;
    // The far edge is the near edge plus the full size, so that halving loses nothing: a w of 5
    // runs from cx - 2 to cx + 3.
    set_view(c, int(cx - w / 2), int(cy - h / 2), int(cx - w / 2 + w), int(cy - h / 2 + h));
}

void set_search_text(const std::string& text) { g_search.text = text.substr(0, kSearchMax); }

void search_from_head(const char* text) {
    // An empty text keeps the previous one, which is then searched for again from the head.
    if (text && *text) set_search_text(text);
    g_search.from_head = true;
    cm_next("");
}

bool has_wire_named(const char* name, DesignObject* wire) {
    return wire->type == OBJ_WIRE && wire->labels && wire->labels->text && std::strcmp(wire->labels->text, name) == 0;
}

// Every wire bearing the name that is not selected yet joins the set; how many did.
int select_net(const char* name) {
    int added = 0;
    for (DesignObject* o = ed_design.objects; o; o = o->next) {
        if (!has_wire_named(name, o) || is_selected_in(o, &ed_design.selection)) continue;
        select_add(o, &ed_design.selection);
        if (Canvas* c = canvas_context()) display_object(c, o, COL_SELECT);
        ++added;
    }
    return added;
}

void node_named(const char* answer) {
    const std::string name = first_word(answer);
    if (name.empty() || !select_net(name.c_str())) message_out("\nNo match found");
}

// A null prefix or value accepts anything; a given one must be equal, and a property lacking it
// does not match. A name may occur more than once, so a mismatch moves on to the next record.
bool holds_property(const PropertyRecord* list, const char* prefix, const char* name, const char* value) {
    for (const PropertyRecord* p = list; p; p = p->next) {
        if (!p->name || std::strcmp(p->name, name) != 0) continue;
        if (prefix && (!p->prefix || std::strcmp(p->prefix, prefix) != 0)) continue;
        if (value && (!p->value || std::strcmp(p->value, value) != 0)) continue;
        return true;
    }
    return false;
}

void find_by_property(const char* text) {
    char *prefix = nullptr, *name = nullptr, *qualifier = nullptr, *value = nullptr;
    property_parse(text ? text : "", &prefix, &name, &qualifier, &value);
    if (!name || !*name) {
        message_out("\nNo property passed");
    } else {
        cm_unselect("");
        for (DesignObject* o = ed_design.objects; o; o = o->next) {
            const PropertyRecord* own = o->props;
            // An instance also matches through the properties of its symbol, so one property on a
            // symbol selects every instance of it whose cell has that prototype.
            const PropertyRecord* symbol =
                o->type == OBJ_INSTANCE && o->cell && o->cell->proto ? o->cell->proto->props : nullptr;
            if (holds_property(own, prefix, name, value) || holds_property(symbol, prefix, name, value))
                select_add(o, &ed_design.selection);
        }
        draw_set_highlighted(ed_design.selection);
    }
    // The four strings from property_parse belong to this function and are freed whether or not a
    // name was given.
    for (char* p : {prefix, name, qualifier, value}) nu_free(p);
}

void block_failed() { ed_message_box("The call to another program failed", plat::MB_OK | plat::MB_ICONEXCLAMATION); }

// The block's symbol: a rectangle and its name, written as a symbol file at the next write.
void make_block(const std::string& name) {
    if (name.size() > kBlockNameMax) {
        message_out("\nBlock name too long.  Command aborted.");
        return;
    }
    // The symbol is named after the file part alone, without its extension and in small letters:
    // "lib/Amp.sym" gives "amp". A name such as ".sym" leaves nothing and is refused below.
    std::string symbol = path_file_part(name.c_str());
    const std::size_t dot = symbol.rfind('.');
    if (dot != std::string::npos) symbol.resize(dot);
    // Placed by ":get", which knows symbols by their names in small letters.
    for (char& ch : symbol) ch = char(std::tolower(static_cast<unsigned char>(ch)));
    if (symbol.empty()) {
        message_out(kAborted);
        return;
    }
    // Refused before anything is allocated, so the existing symbol of that name stays as it is.
    if (cell_find(symbol.c_str())) {
        message_out("\nThat already exists as a symbol");
        return;
    }
    const int g = ed_vars.visgridsize;
    // Only the size of the drawn rectangle is kept, so its corners may come in any order. With a
    // grid of 50, corners 100, 300 and 500, 0 give a box from 50, 50 to 450, 350.
    const int bbox[4] = {g, g, std::abs(g_block.x2 - g_block.x1) + g, std::abs(g_block.y2 - g_block.y1) + g};
    PointNode* corners = nullptr;
    point_append(bbox[0], bbox[1], &corners);
    point_append(bbox[2], bbox[3], &corners);
    TextRecord* label = nullptr;
    text_append(g, g, 100, 0, 14, symbol.c_str(), &label);
    SymbolItem* items = db_new_item(ITEM_RECT, 0, 0, 0, corners, nullptr, nullptr);
    items->next = db_new_item(ITEM_LABEL, 100, 0, 14, nullptr, nullptr, label);
    CellDefinition* cell = cell_from_symbol(symbol.c_str(), name.c_str(), items, nullptr, bbox, 0);
    if (!cell) return;
    // A nonzero value marks the symbol as still to be put on disk.
    cell->written = 1;
    clear_points(0);
    char* quoted = command_quote(symbol.c_str());
    cm_get(quoted ? quoted : symbol.c_str());
    nu_free(quoted);
    ed_design.modified = 1;
}

void block_named(const char* answer) { make_block(first_word(answer)); }

void block_drawn(int first, int second) {
    unpack_corner(first, &g_block.x1, &g_block.y1);
    unpack_corner(second, &g_block.x2, &g_block.y2);
    // Ends the lock that cm_block set before the rectangle was asked for.
    menu_lock(0);
    cm_redraw("");
    // The corners stay in g_block while the name is asked for; block_named finds them there.
    if (g_block.name.empty()) {
        ask_text("\aPlease enter an appropriate name ", nullptr, kAborted, block_named, nullptr);
        return;
    }
    make_block(g_block.name);
}

}  // namespace

void cm_next(const char* args) {
    if (g_search.text.empty()) {
        message_out("\nNo string previously specified to search for");
        return;
    }
    DesignObject* found = resume_point();
    while (found && !matches(found)) found = found->next;
    if (!found) {
        // With from_head off and after null, further ":next" commands find nothing until a new
        // search starts from the head.
        g_search.from_head = false;
        g_search.after = nullptr;
        message_out("\nNo match found");
        return;
    }
    g_search.from_head = false;
    g_search.after = found;
    // A leading "c" in either case replaces the selection, otherwise the instance joins it. This
    // comes after the search, so a failed one leaves the selection alone.
    if (args && (args[0] == 'C' || args[0] == 'c')) cm_unselect("");
    select_add(found, &ed_design.selection);
    if (Canvas* c = canvas_context()) display_object(c, found, COL_SELECT);
    bring_into_view(found);
}

void cm_findlabel(const char* args) {
    char* word = nth_word(args ? args : "", 0, nullptr, 0);
    if (!word) {
        // The answer is searched for as a whole, blanks included, while an argument on the command
        // line counts only up to its first word.
        ask_text(
            "Symbol to find: ", nullptr, kAborted, [](const char* a) { search_from_head(a); }, nullptr);
        return;
    }
    const std::string w = word;
    nu_free(word);
    search_from_head(w.c_str());
}

void cm_findsymbol(const char* args) {
    const std::string word = first_word(args);
    if (word.empty()) return;
    set_search_text(word);
    g_search.from_head = true;
    // Holds for this one call: a ":next" afterwards goes on with the same text but compares
    // beginnings again.
    g_search.exact = true;
    cm_next("");
    g_search.exact = false;
}

void cm_findbyprop(const char* args) {
    if (args && *args) {
        find_by_property(args);
        return;
    }
    ask_text(
        "Property to find: ", nullptr, kAborted, [](const char* a) { find_by_property(a); }, nullptr);
}

void cm_node(const char* args) {
    // Digitised points take precedence over a name in the arguments. Two points on the same net
    // count its wires once, because select_net skips those already selected.
    if (ed_design.digitised) {
        int added = 0;
        for (const PointNode* p = ed_design.digitised; p; p = p->next) {
            const PickResult hit = db_find_nearest(p->x, p->y, ed_design.objects);
            if (!hit.obj || hit.obj->type != OBJ_WIRE) {
                message_out("\n\aNo item selected.  Command aborted.");
                continue;
            }
            if (const char* name = object_label_text(hit.obj)) added += select_net(name);
        }
        clear_points(0);
        if (!added) message_out("\nNo match found");
        return;
    }
    const std::string name = first_word(args);
    if (name.empty()) {
        ask_text("\aPlease enter the name of node desired: ", nullptr, kAborted, node_named, nullptr);
        return;
    }
    node_named(name.c_str());
}

void cm_exec(const char* args) {
    const char* p = args ? args : "";
    if (!*p) return;
    const char* blank = std::strchr(p, ' ');
    // The program name ends at the first blank; the remainder is passed on as a single argument
    // text.
    std::string program = blank ? std::string(p, std::size_t(blank - p)) : std::string(p);
    std::string rest = blank ? std::string(blank + 1) : std::string();
    if (program == "ktinetlister") {
        const char* netlister = ipc_sim_netlister();
        if (!netlister || !*netlister) {
            message_out("\n Failed to netlist, environment incorrect");
            block_failed();
            return;
        }
        // The netlister's own options come first; the rest names the schematic, blanks and all.
        const char* gap = std::strchr(netlister, ' ');
        // The configured command is cut at its first blank too. With "nl -a" as netlister and "my
        // sheet.sch" as the rest, the program is "nl" and its arguments become -a "my sheet.sch".
        program = gap ? std::string(netlister, std::size_t(gap - netlister)) : std::string(netlister);
        while (!rest.empty() && rest.back() == ' ') rest.pop_back();
        // Quotes already around the name are taken off first, so that the next step does not
        // double them.
        if (rest.size() >= 2 && rest.front() == '"' && rest.back() == '"') rest = rest.substr(1, rest.size() - 2);
        if (!rest.empty()) rest = "\"" + rest + "\"";
        if (gap) rest = std::string(gap + 1) + (rest.empty() ? "" : " " + rest);
    }
    if (io_run_program(frame_context(), program.c_str(), rest.c_str(), -1, 0) != 0) {
        block_failed();
        return;
    }
    message_out("  done.");
}

void cm_block(const char* args) {
    // Drops the corners and name of an earlier block, which an unfinished command may have left.
    g_block = Block{};
    g_block.name = first_word(args);
    const PointNode* a = ed_design.digitised;
    // Two digitised points serve as the corners and no rectangle is asked for; further points are
    // ignored. They are copied into g_block before clear_points drops them.
    if (a && a->next) {
        g_block.x1 = a->x;
        g_block.y1 = a->y;
        g_block.x2 = a->next->x;
        g_block.y2 = a->next->y;
        clear_points(0);
        if (g_block.name.empty()) {
            ask_text("\aPlease enter an appropriate name ", nullptr, kAborted, block_named, nullptr);
            return;
        }
        make_block(g_block.name);
        return;
    }
    cm_unselect("");
    // The menu stays locked until block_drawn receives the rectangle.
    menu_lock(1);
    ask_rectangle(block_drawn, 0, 0, 0);
}

void find_state_reset() {
    g_search = Search{};
    g_block = Block{};
}
