/*
 * Turns two kinds of text file into a drawn circuit by composing editor command lines, running
 * them, and reading the resulting instance back from the head of `ed_design.objects`. The filter
 * netlist is handled in one pass: each line is placed against a table of node positions, so a line
 * depends on the ones before it. The Smith-chart file is parsed completely first, then laid out as
 * a row from left to right, wired node by node and grounded last. Both builds run inside an
 * `ImportScope` and end with `finish()`. Pin coordinates are read from the live pin records, so
 * moving, mirroring and rotating must come before the reads that depend on them.
 */
#include "cmimport.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cmedit.h"
#include "cmview.h"
#include "dbsch.h"
#include "dbutil.h"
#include "edhooks.h"
#include "edmem.h"
#include "edpath.h"
#include "edstring.h"
#include "plat/msgbox.h"
#include "plat/paths.h"
#include "undodb.h"
#include "variables.h"

namespace {

// Marks a point that has no position yet; `Point::known()` tests x alone, so a real position must
// never use this value for x.
constexpr int kNone = INT_MAX;
// Node numbers index a fixed table, so 0 to 299 are accepted and 300 is reported as too many.
constexpr int kNodes = 300;
// A longer tab-separated field is cut to this length without a message; the text kept for the
// whole line is not cut.
constexpr std::size_t kFieldMax = 255;
constexpr std::size_t kFilterMax = 9999;

struct Point {
    int x = kNone, y = kNone;
    bool known() const { return x != kNone; }
};

// The callers inspect the design straight after this returns, so they count on the commands having
// been carried out by then.
void command(const std::string& line) { run_commands(line.c_str()); }

std::string escaped(const std::string& text) { return command_escape(text.c_str()); }
// The trailing semicolon lets points be chained in front of a command: `at(0, -200)` gives ":point
// 0 -200;".
std::string at(int x, int y) { return ":point " + std::to_string(x) + " " + std::to_string(y) + ";"; }

// Undo recording and the properties dialog are off while an import builds its circuit.
class ImportScope {
public:
    // The old settings are saved here and put back by the destructor, so every return from an
    // import restores them, early ones included.
    ImportScope() : recording_(undo_recording()), readproperties_(ed_vars.readproperties) {
        undo_set_recording(false);
        ed_vars.readproperties = VAR_NO;
    }
    ~ImportScope() {
        undo_set_recording(recording_);
        ed_vars.readproperties = readproperties_;
    }
    // A copy would restore the settings a second time when it was destroyed, so copying is ruled
    // out.
    ImportScope(const ImportScope&) = delete;
    ImportScope& operator=(const ImportScope&) = delete;

private:
    bool recording_;
    int readproperties_;
};

// Left of the design and below it, where an imported circuit begins.
Point start_point() {
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    // With no extents to go by, the circuit begins at the origin.
    if (!design_extents(&x1, &y1, &x2, &y2)) return Point{0, 0};
    return Point{x1, y1 - 200};
}

// The symbol placed at a point, selected alone; null when it could not be placed.
DesignObject* place(const std::string& get, int x, int y) {
    // Success is judged by the list head: a new instance is expected in front of the old head. If
    // the head is unchanged, or is not an instance, the placing counts as failed.
    DesignObject* before = ed_design.objects;
    command(":unselect;" + at(x, y) + get);
    DesignObject* o = ed_design.objects;
    return o && o != before && o->type == OBJ_INSTANCE ? o : nullptr;
}

void select_only(DesignObject* o) {
    select_clear();
    select_add(o, &ed_design.selection);
}

void move_by(DesignObject* o, int dx, int dy) {
    // A zero move returns before the selection is touched, so callers cannot count on `o` being
    // selected afterwards.
    if (dx == 0 && dy == 0) return;
    select_only(o);
    // The two points give a displacement, not a destination: from 0,0 to dx,dy.
    command(at(0, 0) + at(dx, dy) + ":move");
}

std::string next_wire_name() {
    const char* base = ed_vars.nodebase ? ed_vars.nodebase : "";
    const char* app = ed_vars.append ? ed_vars.append : "";
    // Each round takes another id until the composed name is free, so a wire does not join an
    // existing net by sharing its name.
    for (;;) {
        const std::string name = std::string(base) + app + std::to_string(take_unique_id());
        if (!db_name_in_use(name.c_str(), nullptr, nullptr)) return name;
    }
}

void wire_through(const std::vector<Point>& points) {
    std::string line = ":unselect;";
    for (const Point& p : points) line += at(p.x, p.y);
    command(line + ":wire " + command_word(next_wire_name()));
}

const char* pin_name(const PinRecord* p) { return p->names && p->names->text ? p->names->text : ""; }

// The pin of an element for its node i: the pin named as asked, else the pin in that place
// (this library's two-pin parts name theirs "a" and "b").
const PinRecord* element_pin(const DesignObject* o, std::size_t i, const std::string& name, bool holds) {
    // The pin at place `i` is only remembered, and the walk goes on, because a later pin with a
    // matching name takes precedence. With `holds` set, a name containing the text is enough, so
    // "1" matches "n1". The result is null when no name matches and there are `i` pins or fewer.
    std::size_t k = 0;
    const PinRecord* nth = nullptr;
    for (const PinRecord* p = o->pins; p; p = p->next, ++k) {
        const std::string n = pin_name(p);
        if (holds ? n.find(name) != std::string::npos : n == name) return p;
        if (k == i) nth = p;
    }
    return nth;
}

void add_properties(DesignObject* o, const std::vector<std::string>& props) {
    // The object stays selected alone after the properties are added; the mirror and rotate
    // commands that follow in the importers act on that selection.
    select_only(o);
    for (const std::string& p : props) command(":property A " + escaped(p));
}

// ---- the filter tool's netlist ----

enum class Failure { None, TooBig, TooMany, BadNode, Beyond, Unknown };

class Lines {
public:
    explicit Lines(std::string text) : text_(std::move(text)) {}
    // The next line that is not a comment, in its tab-separated fields; false at the end.
    bool next(std::vector<std::string>& fields, std::string* whole = nullptr) {
        while (pos_ < text_.size()) {
            std::size_t end = text_.find('\n', pos_);
            if (end == std::string::npos) end = text_.size();
            std::string line = text_.substr(pos_, end - pos_);
            pos_ = end + 1;
            // Blank lines and comments are counted too, so the number given in an error is the
            // line's place in the file.
            ++number_;
            while (!line.empty() && line.back() == '\r') line.pop_back();
            const std::size_t s = line.find_first_not_of(" \t");
            if (s == std::string::npos) continue;
            line.erase(0, s);
            if (line[0] == '!' || line[0] == '*') continue;
            fields.clear();
            // Empty fields are kept, because the readers go by position: "a", tab, tab, "b" gives
            // three fields with the middle one empty.
            for (std::size_t b = 0;;) {
                const std::size_t t = line.find('\t', b);
                fields.push_back(line.substr(b, std::min(t == std::string::npos ? line.size() - b : t - b, kFieldMax)));
                if (t == std::string::npos) break;
                b = t + 1;
            }
            if (whole) *whole = line;
            last_ = line;
            return true;
        }
        return false;
    }
    // The number of the line read last, counted from 1, and its text.
    std::size_t number() const { return number_; }
    const std::string& last() const { return last_; }

private:
    std::string text_;
    std::size_t pos_ = 0;
    std::size_t number_ = 0;
    std::string last_;
};

// Accepts a decimal number only when nothing follows it: "12" passes, "12a" and an empty string do
// not. A sign is allowed, so callers that need a count or a node check for negatives themselves.
// `strtol` clamps a number too large for a long instead of failing.
bool whole_number(const std::string& s, long* v) {
    if (s.empty()) return false;
    char* end = nullptr;
    *v = std::strtol(s.c_str(), &end, 10);
    return *end == 0;
}

class FilterImport {
public:
    // Node 0 is given the starting point before any line is read; without it the first element
    // would have no placed node to attach to. The first failure ends the run, and what was placed
    // until then stays in the design.
    Failure run(const std::string& text) {
        set(0, start_point());
        Lines lines(text);
        std::vector<std::string> f;
        while (lines.next(f)) {
            if (f[0].empty()) continue;
            Failure r = Failure::None;
            if (f[0] == "CIRCUIT")
                r = circuit(lines);
            else if (f[0] == "FREQUENCY")
                r = frequency(lines);
            else if (f[0] == "VARIABLE" || f[0] == "SUBSTRATE")
                r = setting(lines, f[0] == "VARIABLE");
            if (r != Failure::None) return r;
        }
        return Failure::None;
    }
    std::string bad_node;
    std::string beyond;  // the line that would place a wire where the design cannot hold it

private:
    static const std::string& field(const std::vector<std::string>& f, std::size_t i) {
        // A missing field reads as empty: a flag is then off, and a required number is refused by
        // `whole_number`.
        static const std::string none;
        return i < f.size() ? f[i] : none;
    }
    // Every node position is stored through here so that `lowest_` follows; the frequency,
    // variable and substrate symbols are placed 200 below it. `n` must already have passed
    // `node()`, since the index is not checked again.
    void set(long n, Point p) {
        nodes_[std::size_t(n)] = p;
        if (p.y < lowest_) lowest_ = p.y;
    }
    Failure node(const std::string& s, long* n) {
        // The sign is tested before the range, so -1 is a bad node while 300 is too many. A number
        // clamped to the largest long also ends as too many.
        if (!whole_number(s, n) || *n < 0) {
            bad_node = s;
            return Failure::BadNode;
        }
        return *n >= kNodes ? Failure::TooMany : Failure::None;
    }
    // A count and that many fields from field i: each a property of the placed instance.
    static bool properties(const std::vector<std::string>& f, std::size_t i, std::vector<std::string>* out) {
        long m = 0;
        // The count must be covered by the fields present. From field 0, "2" followed by two
        // properties needs 0 + 1 + 2 = 3 fields; a count of 0 is valid and adds nothing.
        if (!whole_number(field(f, i), &m) || m < 0 || i + 1 + std::size_t(m) > f.size()) return false;
        for (long k = 0; k < m; ++k) out->push_back(f[i + 1 + std::size_t(k)]);
        return true;
    }
    // Uses up the rest of a block, so that its remaining lines do not get back to `run()` and be
    // taken for keywords. The end of the text ends it as well.
    static void skip_to_end(Lines& lines) {
        std::vector<std::string> f;
        while (lines.next(f) && f[0] != "END") {}
    }
    Failure frequency(Lines& lines) {
        std::vector<std::string> f;
        std::string whole;
        if (!lines.next(f, &whole)) return Failure::None;
        DesignObject* o = place(":get yqfreqln", 0, lowest_ - 200);
        if (!o) return Failure::Unknown;
        // The whole line is passed on, tabs included, because the sweep may take up several
        // fields.
        add_properties(o, {"Freq:" + whole, "gd:on", "option:s"});
        if (f[0] != "END") skip_to_end(lines);
        return Failure::None;
    }
    Failure setting(Lines& lines, bool variable) {
        std::vector<std::string> f;
        if (!lines.next(f)) return Failure::None;
        // An empty block has already used up its END, so skipping further here would swallow the
        // next block.
        if (f[0] == "END") return Failure::None;
        std::vector<std::string> props;
        // A variable line starts with its property count, while a substrate line has the symbol in
        // field 0 and the count in field 1. Only the first line of the block is used.
        if (!properties(f, variable ? 0 : 1, &props)) return Failure::Unknown;
        DesignObject* o =
            place(variable ? ":get yqvar" : ":get " + command_word(f[0]), variable ? 200 : 400, lowest_ - 200);
        if (!o) return Failure::Unknown;
        add_properties(o, props);
        skip_to_end(lines);
        return Failure::None;
    }
    Failure circuit(Lines& lines) {
        std::vector<std::string> f;
        while (lines.next(f) && f[0] != "END") {
            const Failure r = f[0] == "WIRE" ? wire(f) : element(f);
            // The line is noted here because `lines` still stands on the one that failed; reading
            // on would change both number and text.
            if (r == Failure::Beyond) beyond = "line " + std::to_string(lines.number()) + ": " + lines.last();
            if (r != Failure::None) return r;
        }
        return Failure::None;
    }
    // The symbol is first placed away at 2000,2000, since its pin positions are known only once it
    // exists, then turned, and finally moved so that one pin lands on a node already placed. Its
    // other pins then give positions to nodes that had none.
    Failure element(const std::vector<std::string>& f) {
        const std::string& symbol = f[0];
        const bool ex = field(f, 1) == "1", complete = field(f, 2) == "1", first_pin = field(f, 3) == "1";
        const bool mirror = field(f, 4) == "1";
        const std::string& turn = field(f, 5);
        long n = 0;
        // Fields 1 to 5 hold flags and rotation, field 6 the node count and field 7 the first
        // node. With two nodes these are fields 7 and 8, and the property count follows in field
        // 9.
        if (!whole_number(field(f, 6), &n) || n < 0 || 7 + std::size_t(n) > f.size()) return Failure::Unknown;
        std::vector<long> ids;
        for (long i = 0; i < n; ++i) {
            long id = 0;
            if (const Failure r = node(f[7 + std::size_t(i)], &id); r != Failure::None) return r;
            ids.push_back(id);
        }
        std::vector<std::string> props;
        if (!properties(f, 7 + std::size_t(n), &props)) return Failure::Unknown;
        // `ids.size()` stands for "none found"; otherwise `ref` is the first of the element's
        // nodes that has a position.
        std::size_t ref = ids.size();
        for (std::size_t i = 0; i < ids.size() && ref == ids.size(); ++i)
            if (nodes_[std::size_t(ids[i])].known()) ref = i;
        if (ref == ids.size()) {
            message_outf(
                "\nImporting filter synthesis file: %s shares no node with the circuit placed so far, "
                "left out",
                symbol.c_str());
            // Leaving the element out is not a failure, and it is not tried again: an element has
            // to come after the line that places one of its nodes.
            return Failure::None;
        }
        char name[256] = "", value[256] = "";
        if (ex &&
            (!nth_word(symbol.c_str(), 0, name, sizeof name) || !nth_word(symbol.c_str(), 1, value, sizeof value)))
            return Failure::Unknown;
        // The field may name the instance after the symbol, as :get takes it.
        DesignObject* o = place((ex ? ":getex " : ":get ") + escaped(symbol), 2000, 2000);
        if (!o) return Failure::Unknown;
        select_only(o);
        if (ex && complete) command(":property G " + escaped(std::string(name) + ":" + value));
        add_properties(o, props);
        // Mirroring comes before rotating because the two do not give the same result in the other
        // order, and both come before the move because they shift the pins.
        if (mirror) command(":ymirror");
        if (!turn.empty() && turn != "0") command(":rotate " + escaped(turn));
        // With `first_pin` set, every node of the element is taken at the first pin in the list;
        // otherwise node 0 looks for "n1", node 1 for "n2", and so on.
        const auto pin = [&](std::size_t i) {
            return first_pin ? o->pins : element_pin(o, i, "n" + std::to_string(i + 1), false);
        };
        const PinRecord* p = pin(ref);
        if (!p) return Failure::Unknown;
        const Point to = nodes_[std::size_t(ids[ref])];
        // With the node at 0,-200 and the pin at 2016,2000 the element moves by -2016,-2200.
        move_by(o, to.x - p->x, to.y - p->y);
        // Runs after the move, so the pins are read in their final place. A node that already has
        // a position keeps it, and for a node listed twice the first pin counts.
        for (std::size_t i = 0; i < ids.size(); ++i)
            if (!nodes_[std::size_t(ids[i])].known())
                if (const PinRecord* q = pin(i)) set(ids[i], Point{q->x, q->y});
        return Failure::None;
    }
    static Failure step(Point* p, const std::string& angle, const std::string& length) {
        long a = 0, l = 0;
        if (!whole_number(angle, &a) || !whole_number(length, &l)) return Failure::Unknown;
        // The length is bounded before it is multiplied, and the sum is kept in a wider type, so
        // the limits can be tested before anything is narrowed to int. `*p` changes only on
        // success. From 0,-200, angle 90 and length 5 give 5 * 16 = 80 and end at 0,-120.
        if (l < -DB_COORD_LIMIT || l > DB_COORD_LIMIT) return Failure::Beyond;
        const long long d = static_cast<long long>(l) * 16;
        long long x = p->x, y = p->y;
        switch (a) {
        case 0: x += d; break;
        case 90: y += d; break;
        case 180: x -= d; break;
        case 270: y -= d; break;
        default: return Failure::Unknown;
        }
        if (x < -DB_COORD_LIMIT || x > DB_COORD_LIMIT || y < -DB_COORD_LIMIT || y > DB_COORD_LIMIT)
            return Failure::Beyond;
        *p = Point{int(x), int(y)};
        return Failure::None;
    }
    Failure wire(const std::vector<std::string>& f) {
        long a = 0, b = 0, s = 0;
        if (const Failure r = node(field(f, 2), &a); r != Failure::None) return r;
        if (const Failure r = node(field(f, 3), &b); r != Failure::None) return r;
        if (!whole_number(field(f, 4), &s)) return Failure::Unknown;
        // The path is walked from a node with a position, so the two change places when the first
        // has none.
        if (!nodes_[std::size_t(a)].known()) std::swap(a, b);
        if (!nodes_[std::size_t(a)].known()) {
            message_out("\nImporting filter synthesis file: a wire touches no node placed so far, left out");
            return Failure::None;
        }
        std::vector<Point> points{nodes_[std::size_t(a)]};
        Point end = points[0];
        if (const Failure r = step(&end, field(f, 5), field(f, 6)); r != Failure::None) return r;
        // One leg comes from fields 5 and 6. A count above 1 adds a second from fields 7 and 8,
        // and the end of the first leg becomes a corner of the wire.
        if (s > 1) {
            points.push_back(end);
            if (const Failure r = step(&end, field(f, 7), field(f, 8)); r != Failure::None) return r;
        }
        // An unplaced far node takes the end of the walk as its position. If it was placed before,
        // the wire finishes at that position instead, whatever the legs add up to.
        if (!nodes_[std::size_t(b)].known()) set(b, end);
        points.push_back(nodes_[std::size_t(b)]);
        wire_through(points);
        return Failure::None;
    }

    // Indexed by node number; each entry starts unknown and is filled as elements and wires reach
    // it.
    Point nodes_[kNodes];
    int lowest_ = 0;
};

const char* failure_text(Failure f) {
    switch (f) {
    case Failure::TooBig: return "Importing filter synthesis file: Netlist file too big.";
    case Failure::TooMany: return "Importing filter synthesis file: Circuit has too many components.";
    default: return "Importing filter synthesis file: Unknown error.";
    }
}

void error_box(const std::string& text) {
    ed_captioned_box("Error", text.c_str(), plat::MB_OK | plat::MB_ICONEXCLAMATION | plat::MB_TASKMODAL);
}

void finish() { command(":unselect;:zoom .98"); }

// ---- the Smith-chart tool's circuit ----

struct SmithPart {
    const char* keyword;
    const char* symbol;
    bool ex;
};
const SmithPart kSmithParts[] = {
    {"cap", "yqcap1", false}, {"ind", "yqind1", false}, {"ost", "yqost7", true}, {"res", "yqres", false},
    {"sst", "yqsst7", true},  {"trf", "yqtrf1", false}, {"trl", "yqtrl7", true},
};

struct SmithElement {
    const SmithPart* part = nullptr;
    std::vector<long> nodes;
    std::vector<std::string> props;  // name:value
    bool turn = false;
};

std::vector<std::string> words_of(const std::string& s) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
        const std::size_t b = i;
        while (i < s.size() && !std::isspace(static_cast<unsigned char>(s[i]))) ++i;
        if (i > b) out.push_back(s.substr(b, i - b));
    }
    return out;
}

// Reads keyword, node numbers, name=value words and a closing digit. "cap 1 2 c=5 0" gives the
// part for "cap", nodes 1 and 2, the property "c:5" and no turn.
bool parse_element(const std::string& line, SmithElement* e) {
    std::size_t k = 0;
    while (k < line.size() && !std::isspace(static_cast<unsigned char>(line[k]))) ++k;
    if (k > 5) {
        message_out("\nElement name is too long ");
        return false;
    }
    const std::string key = line.substr(0, k);
    for (const SmithPart& p : kSmithParts)
        if (string_cmpi(key.c_str(), p.keyword) == 0) e->part = &p;
    if (!e->part) return false;
    // The node list runs up to the first letter after the keyword, so everything before that
    // letter must be a whole number, and ten nodes at most are taken.
    std::size_t n = k;
    while (n < line.size() && !std::isalpha(static_cast<unsigned char>(line[n]))) ++n;
    if (n - k > 100) {
        message_out("\nNode list is too long ");
        return false;
    }
    for (const std::string& w : words_of(line.substr(k, n - k))) {
        long v = 0;
        if (!whole_number(w, &v) || v < 0 || e->nodes.size() == 10) return false;
        e->nodes.push_back(v);
    }
    for (const std::string& w : words_of(line.substr(n)))
        if (const std::size_t eq = w.find('='); eq != std::string::npos && eq > 0)
            e->props.push_back(w.substr(0, eq) + ":" + w.substr(eq + 1));
    // The caller must pass a line that is not empty. Just its last character decides the turn: 0
    // for no, another digit for yes, anything else refuses the line.
    const char last = line.back();
    if (!std::isdigit(static_cast<unsigned char>(last))) return false;
    e->turn = last != '0';
    return !e->nodes.empty();
}

int leftmost_pin(const DesignObject* o) {
    int x = INT_MAX;
    for (const PinRecord* p = o->pins; p; p = p->next) x = std::min(x, p->x);
    return x == INT_MAX ? 0 : x;
}

// The pin is kept as a pointer, not as coordinates, so a tie shows where the pin is after later
// moves of its instance.
struct Tie {
    DesignObject* inst;
    const PinRecord* pin;
    bool first;  // the element's pin for its first node
};

// `ports` must hold at least one node. The first port, the elements in file order and the other
// ports are set out one stride apart; with a grid of 16 that is 80, so from x 0 the first port is
// at 80 and the first element at 160.
void build_smith(const std::vector<long>& ports, const std::vector<SmithElement>& elements) {
    const int grid = ed_vars.visgridsize > 0 ? ed_vars.visgridsize : 16;
    const int stride = 5 * grid;
    Point here = start_point();
    std::vector<long> order;
    std::vector<std::vector<Tie>> ties;
    // `order` and `ties` run in step, one entry per node in order of first appearance, and that
    // order later decides which pins are wired together. A null pin registers its node but adds no
    // tie.
    const auto tie = [&](long node, Tie t) {
        std::size_t i = 0;
        while (i < order.size() && order[i] != node) ++i;
        if (i == order.size()) {
            order.push_back(node);
            ties.emplace_back();
        }
        if (t.pin) ties[i].push_back(t);
    };
    const auto port = [&](long node) {
        here.x += stride;
        if (DesignObject* o = place(":get yqunhier mp" + std::to_string(node), here.x, here.y))
            tie(node, Tie{o, o->pins, false});
    };
    port(ports[0]);
    for (const SmithElement& e : elements) {
        here.x += stride;
        DesignObject* o =
            place(e.part->ex ? std::string(":getex KorV K ") + e.part->symbol : std::string(":get ") + e.part->symbol,
                  here.x, here.y);
        // The position has already advanced, so a part that cannot be placed leaves a gap and the
        // rest of the row is unaffected.
        if (!o) continue;
        add_properties(o, e.props);
        // The tool's inductor is drawn from right to left and is mirrored so that its first
        // node's pin comes left, where the chain arrives; this library's is drawn left to right
        // already. Mirrored, it stays in its own place.
        const PinRecord* first = element_pin(o, 0, "1", true);
        const PinRecord* second = element_pin(o, 1, "2", true);
        if (std::strcmp(e.part->symbol, "yqind1") == 0 && first && second && first->x > second->x) {
            // Taken before mirroring, which may shift the pins sideways; the difference afterwards
            // is the distance to move back.
            const int left = leftmost_pin(o);
            command(":ymirror");
            move_by(o, left - leftmost_pin(o), 0);
        }
        if (e.turn) {
            select_only(o);
            command(":rotate 270");
        }
        // The pins are looked up after mirroring and rotating. The flag marks the pin for the
        // first node, the one by which an element may be brought level with its neighbour.
        for (std::size_t i = 0; i < e.nodes.size(); ++i)
            tie(e.nodes[i], Tie{o, element_pin(o, i, std::to_string(i + 1), true), i == 0});
    }
    for (std::size_t i = 1; i < ports.size(); ++i) port(ports[i]);
    for (std::size_t n = 0; n < order.size(); ++n) {
        if (order[n] == 0) continue;
        const std::vector<Tie>& pins = ties[n];
        // Each pin is wired to the one before it, so three pins on a node need two wires.
        for (std::size_t i = 1; i < pins.size(); ++i) {
            const PinRecord *a = pins[i - 1].pin, *b = pins[i].pin;
            // An element is moved up or down only for its first node. Doing it for another node as
            // well would shift the first pin away from the height it was given.
            if (a->y != b->y && pins[i].first) move_by(pins[i].inst, 0, a->y - b->y);
            // Leaves room for the wire: with a grid of 16, `a` at 100 and `b` at 120, 120 is below
            // 132 and the instance moves to 136. The wire is drawn last because it needs the
            // coordinates after both moves.
            if (b->x < a->x + 2 * grid) move_by(pins[i].inst, grid, 0);
            wire_through({Point{a->x, a->y}, Point{b->x, b->y}});
        }
    }
    // Grounds wait until all wiring is done, as the moves above would carry the pins away from
    // them. Each pin on node 0 gets its own ground symbol, placed below and then moved so that the
    // two pins meet.
    for (std::size_t n = 0; n < order.size(); ++n) {
        if (order[n] != 0) continue;
        for (const Tie& t : ties[n]) {
            const int px = t.pin->x, py = t.pin->y;
            DesignObject* g = place(":get gnd", px, py - 4 * grid);
            if (g && g->pins) move_by(g, px - g->pins->x, py - g->pins->y);
        }
    }
}

std::string trimmed(const std::string& s) {
    const std::size_t b = s.find_first_not_of(" \t\r\n\f\v");
    if (b == std::string::npos) return "";
    return s.substr(b, s.find_last_not_of(" \t\r\n\f\v") - b + 1);
}

// False when the file does not describe a circuit; ports empty when it has none to build.
bool parse_smith(const std::vector<std::string>& lines, std::vector<long>* ports, std::vector<SmithElement>* elements) {
    // The second line from the end holds the ports, and elements lie between the first line and
    // that one; the first and last lines are not interpreted. Of five lines, the second and third
    // are elements and the fourth is the ports.
    if (lines.size() < 3) return false;
    const std::vector<std::string> words = words_of(lines[lines.size() - 2]);
    std::size_t w = 0;
    while (w < words.size() && string_ncmpi(words[w].c_str(), "por", 3) != 0) ++w;
    if (w == words.size()) return false;
    for (++w; w < words.size(); ++w) {
        long v = 0;
        // The port list ends at the first word that is not a number. Finding no number at all
        // still counts as success, with `ports` left empty.
        if (!whole_number(words[w], &v)) break;
        if (v < 0) return false;
        ports->push_back(v);
    }
    for (std::size_t i = 1; i + 2 < lines.size(); ++i) {
        SmithElement e;
        if (!parse_element(lines[i], &e)) return false;
        elements->push_back(std::move(e));
    }
    return true;
}

}  // namespace

void cm_filtertool(const char* args) {
    char* word = nth_word(args ? args : "", 0, nullptr, 0);
    const std::string name = word ? word : "";
    nu_free(word);
    std::FILE* f = std::fopen(plat::ResolvePath(name).c_str(), "rb");
    if (!f) {
        error_box("Error: failed to open file " + name);
        return;
    }
    std::string text;
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) {
        text.append(buf, n);
        // Reading stops once the limit is passed, so a huge file is not loaded whole.
        if (text.size() > kFilterMax) break;
    }
    std::fclose(f);
    // This result stands when the text is over the limit, in which case nothing is drawn.
    Failure r = Failure::TooBig;
    std::string bad, beyond;
    if (text.size() <= kFilterMax) {
        // The scope closes before any error box appears, so the saved settings are back by then.
        // The importer goes with it, which is why its messages are copied out.
        ImportScope scope;
        FilterImport import;
        r = import.run(text);
        bad = import.bad_node;
        beyond = import.beyond;
        finish();
    }
    if (r == Failure::BadNode)
        error_box("Importing filter synthesis file: " + bad + " is not a node number.");
    else if (r == Failure::Beyond)
        error_box("Importing filter synthesis file: the wire of " + beyond +
                  "\nreaches beyond the coordinates a design can hold.");
    else if (r != Failure::None)
        error_box(failure_text(r));
}

void cm_smithtool(const char* args) {
    char* word = nth_word(args ? args : "", 0, nullptr, 0);
    const std::string name = word ? word : "";
    nu_free(word);
    if (name.empty()) return;
    char* full = nullptr;
    std::FILE* f = path_open(name.c_str(), nullptr, "r", nullptr, &full);
    const std::string path = full ? full : name;
    nu_free(full);
    if (!f) {
        message_outf("Error: failed to open file %s", name.c_str());
        return;
    }
    std::vector<std::string> lines;
    std::string line;
    for (int c; (c = std::fgetc(f)) != EOF;) {
        if (c != '\n') {
            line += char(c);
            continue;
        }
        // Blank lines are dropped because `parse_smith` finds its sections by counting lines from
        // both ends.
        if (!trimmed(line).empty()) lines.push_back(trimmed(line));
        line.clear();
    }
    // A last line without a newline has not been stored by the loop.
    if (!trimmed(line).empty()) lines.push_back(trimmed(line));
    std::fclose(f);
    // The file is deleted as soon as it has been read, before parsing, so it is gone even when its
    // contents are then rejected.
    std::remove(plat::ResolvePath(path).c_str());
    std::vector<long> ports;
    std::vector<SmithElement> elements;
    if (!parse_smith(lines, &ports, &elements)) {
        message_out("\nFailed to get correct data to generate the schematic");
        return;
    }
    if (ports.empty()) return;
    ImportScope scope;
    build_smith(ports, elements);
    finish();
}
