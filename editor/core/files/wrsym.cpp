/*
 * Builds symbol files in memory and writes each one in a single step, either from the hierarchy
 * connectors of a schematic or from the prototype of a user block. Both ways share the helpers for
 * port lines, for the closing sections and for the path ending in ".sym". The block's way may have
 * to wait for an overwrite answer: write_own_symbol leaves the cell in g_pending_block, and
 * write_user_block takes it from there, so it does nothing unless a cell was left first.
 */
#include "wrsym.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "dbutil.h"
#include "edhooks.h"
#include "edmem.h"
#include "edpath.h"
#include "edstring.h"
#include "variables.h"
#include "wrsch.h"

namespace {

// The block waiting for its overwrite answer. It is not owned here, so the cell must live until
// write_user_block has taken it.
CellDefinition* g_pending_block = nullptr;

// The three supply names are matched exactly, case included: "Vdd!" gives an "iport" line, "VDD!"
// a plain "port". The position is written twice, the second time after the kind.
void port_line(std::string& out, int x, int y, int size, int code, const char* name, int kind, int tag) {
    bool internal = std::strcmp(name, "GND!") == 0 || std::strcmp(name, "Vdd!") == 0 || std::strcmp(name, "Vss!") == 0;
    text_appendf(out, "%s %d %d %d %d %s symbol %d %d %d %d\n", internal ? "iport" : "port", x, y, size, code, name,
                 kind, x, y, tag);
}

// Items 4 to 9 of the format: everything after the ports.
void symbol_tail(std::string& out, int x1, int y1, int x2, int y2, const char* name) {
    text_appendf(out, "uniq %d\n", ed_vars.uniqueid);
    out += "[tools]\n[attributes]\np 1 1 50 1792 -1 Inst_name\n[layers]\n<symbol>\n";
    text_appendf(out, "r 0 %d %d %d %d\n", x1, y1, x2, y2);
    text_appendf(out, "l 100 7 0 %d %d %s\n", (x1 + x2) / 2, (y1 + y2) / 2, name);
}

// Only a dot after the last separator counts as an extension, so "lib.v2/amp" becomes
// "lib.v2/amp.sym" and "amp.sch" becomes "amp.sym". When path_canon gives nothing, the name is
// used as it came.
std::string sym_path(const char* name) {
    char* out = nullptr;
    path_canon(name, nullptr, &out, 0);
    std::string s = out ? out : name;
    nu_free(out);
    std::size_t sep = s.find_last_of("/\\");
    std::size_t dot = s.rfind('.');
    if (dot != std::string::npos && (sep == std::string::npos || dot > sep)) s.resize(dot);
    return s + ".sym";
}

struct SidePin {
    const DesignObject* conn;
    const PinRecord* pin;
};

// The step along an edge of length len for n pins, on the snap grid where that helps.
void spread(int len, int n, int g, int* first, int* step) {
    // n must not be zero. For len 1000, n 3 and g 50, s goes from 333 to 300 and first becomes
    // 150, so the pins fall at 150, 450 and 750.
    int s = len / n;
    if (s == 0) s = 2;
    if (g > 0 && (s / g) * g > 1) s = (s / g) * g;
    int half = s / 2;
    // Rounding down can give 0, which would put the first pin on the corner; when s / 2 is below
    // the grid, the pins start a full step in. With s and g both 50, half is 0 and first is 50.
    if (g > 0) half = (half / g) * g;
    *first = (s / 2 < g) ? s : half;
    *step = s;
}

}  // namespace

int write_symbol_from_design(const char* name, int x1, int y1, int x2, int y2, DesignObject* list) {
    message_out("\nWriting file ...");
    std::string out = "[symbol2]\n";
    text_appendf(out, "bbox %d %d %d %d\n", x1, y1, x2, y2);
    DbBox b;
    db_list_bounds(list, 0, &b);
    std::vector<SidePin> sides[4];  // left, right, top, bottom
    for (DesignObject* o = list; o; o = o->next) {
        if (!o->pins || !is_hier_connector(o)) continue;
        const PinRecord* p = o->pins;
        long long top = std::llabs(static_cast<long long>(p->y) - b.y2),
                  bottom = std::llabs(static_cast<long long>(p->y) - b.y1);
        long long right = std::llabs(static_cast<long long>(p->x) - b.x2),
                  left = std::llabs(static_cast<long long>(p->x) - b.x1);
        int side;
        // The strict comparisons settle ties: a pin as near to the top as to the bottom, and
        // farther from the sides, goes to the bottom, and a tie with the left edge for nearest
        // goes left.
        if (top < bottom && top < right && top < left)
            side = 2;
        else if (bottom < right && bottom < left)
            side = 3;
        else if (right < left)
            side = 1;
        else
            side = 0;
        auto& v = sides[side];
        bool by_y = side < 2;
        // Keeps the side in rising order of position; pins at the same position stay in list
        // order.
        auto pos = std::find_if(v.begin(), v.end(),
                                [&](const SidePin& s) { return by_y ? s.pin->y > p->y : s.pin->x > p->x; });
        v.insert(pos, SidePin{o, p});
    }
    int g = ed_vars.snapgridsize;
    for (int side = 0; side < 4; ++side) {
        auto& v = sides[side];
        if (v.empty()) continue;
        int n = static_cast<int>(v.size());
        bool vertical_edge = side < 2;
        int first, step;
        spread(vertical_edge ? y2 - y1 : x2 - x1, n, g, &first, &step);
        int at = (vertical_edge ? y1 : x1) + first;
        for (const SidePin& s : v) {
            int x = side == 0 ? x1 : side == 1 ? x2 : at;
            int y = side == 2 ? y2 : side == 3 ? y1 : at;
            const char* label = object_label_text(s.conn);
            port_line(out, x, y, 100, 0, label ? label : "", s.pin->kind, s.pin->tag);
            at += step;
        }
    }
    symbol_tail(out, x1, y1, x2, y2, name);
    std::string path = sym_path(name);
    int r = write_text_file(path.c_str(), out);
    if (r == 2) message_outf(WRITE_CANT_WRITE, path.c_str(), std::strerror(errno));
    if (r != 0) return 1;
    message_out("... done");
    return 0;
}

void write_own_symbol(CellDefinition* cell) {
    // Set before the file is looked for, because the direct call below and the later answer both
    // find the cell here.
    g_pending_block = cell;
    if (!cell) return;
    std::string path = sym_path(cell->path ? cell->path : cell->name);
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        write_user_block("y");
        return;
    }
    if (!ed_hooks().ask_text) return;
    // The prompt is a format of the text request: the name's own percent signs are doubled.
    std::string name;
    for (const char* s = cell->name; *s; ++s) {
        if (*s == '%') name += '%';
        name += *s;
    }
    std::string prompt = "\aSymbol file '" + name + "' already exists, overwrite [n]? ";
    ed_hooks().ask_text(
        prompt.c_str(), "n", "\n\aCommand aborted", [](const char* a) { write_user_block(a); }, nullptr);
}

void write_user_block(const char* answer) {
    CellDefinition* cell = g_pending_block;
    // Cleared at once, so that one answer serves one block at most, however the function ends.
    g_pending_block = nullptr;
    if (!cell) return;
    if (!answer || (answer[0] != 'y' && answer[0] != 'Y')) {
        message_out("\n\aCommand aborted");
        return;
    }
    const DesignObject* proto = cell->proto;
    // The first two points of the prototype are the box corners; a missing one counts as 0, 0.
    // Without a prototype there are no ports either.
    const PointNode* a = proto ? proto->points : nullptr;
    const PointNode* b = a ? a->next : nullptr;
    int x1 = a ? a->x : 0, y1 = a ? a->y : 0, x2 = b ? b->x : 0, y2 = b ? b->y : 0;
    std::string out = "[symbol2]\n";
    text_appendf(out, "bbox %d %d %d %d\n", x1, y1, x2, y2);
    for (const PinRecord* p = proto ? proto->pins : nullptr; p; p = p->next) {
        const TextRecord* n = p->names;
        // Orientation and justification share one number: orientation 1 with justification 2 gives
        // 1 + 256 * 2 = 513.
        port_line(out, p->x, p->y, n ? n->size : 100, n ? n->orientation + 256 * n->justification : 0, n ? n->text : "",
                  p->kind, p->tag);
    }
    symbol_tail(out, x1, y1, x2, y2, cell->name);
    std::string path = sym_path(cell->path ? cell->path : cell->name);
    int r = write_text_file(path.c_str(), out);
    if (r == 1) {
        message_outf("Cannot open file to write out user created block \"%s\"", cell->name);
    } else if (r == 2) {
        message_outf(WRITE_CANT_WRITE, path.c_str(), std::strerror(errno));
        cell->written = 1;  // still due
    }
}
