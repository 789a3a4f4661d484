// The CircuitNetlist and its PortFile: the line writer, node numbers, hierarchy levels with
// state circuits, the BLK block of each sub-circuit with its element lines, and the port
// terminations.
#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "hier.h"
#include "nlrun.h"
#include "sch2yq.h"

// Writes the BLK block of each sub-circuit to ckt_out and the matching port record to ckt_por.
// WriteBlkBlock drives the work: it numbers the net's nodes, passes every instance to
// WriteElementLine, then writes the port line and the terminations. Text that may need wrapping
// goes through CktLineOut, which tracks the column in g_col and looks at ckt_current to comment
// out continuation lines of inactive elements. ReadStateCircuits fills g_states, and CktHierTbl
// reads that list when it works out the hierarchy levels, so it has to run first. Both streams
// must be open before WriteBlkBlock is called.
FILE* ckt_out = nullptr;
FILE* ckt_por = nullptr;
PnlHandle ckt_current = nullptr;
bool ckt_blank_split = false;

namespace {

// Running column of the current output line; in CktLineOut each earlier continuation line counts
// as 80. CktDirect writes without updating it, so a caller that mixes both has to set it right
// again.
int g_col = 0;
std::vector<StateCkt> g_states;

void put(const std::string& s) {
    if (ckt_out) fputs(s.c_str(), ckt_out);
}

// An inactive element is netlisted as a comment, so its continuation lines need the "*" too. This
// works only while ckt_current holds the instance being written; it has to be null for lines that
// belong to no element.
std::string marker_text() { return ckt_current && CktInactive(ckt_current) ? "*" : ""; }

void continuation() { put("\n" + marker_text() + "+ "); }

// The FREQ block's mode: a long text is cut at blanks instead of being moved whole.
void blank_split(const std::string& text) {
    const int len = int(text.size());
    if (g_col + len < 80) {
        put(text);
        g_col += len;
        return;
    }
    // Finds the last blank at or before the limit. A blank at position 0 is refused because
    // cutting there gives an empty piece; as the remainder of a cut text starts with its blank,
    // this also makes the loop below advance with each cut.
    auto cut_at = [](const std::string& s, size_t limit) {
        size_t b = s.rfind(' ', std::min(limit, s.size() - 1));
        return b == std::string::npos || b == 0 ? std::string::npos : b;
    };
    // With g_col at 70 and a text of 20 characters the limit is 10, so the cut falls on the last
    // blank in positions 1 to 10. Without such a blank the text goes out whole, even past column
    // 80.
    size_t cut = cut_at(text, size_t(std::max(0, 80 - g_col)));
    if (cut == std::string::npos) {
        put(text);
        g_col += len;
        return;
    }
    put(text.substr(0, cut));
    std::string rest = text.substr(cut);
    for (;;) {
        continuation();
        if (rest.size() <= 78) break;
        size_t c = cut_at(rest, 78);
        if (c == std::string::npos) break;
        put(rest.substr(0, c));
        rest = rest.substr(c);
    }
    put(rest);
    // The 2 accounts for the "+ " that continuation() put in front of the last piece.
    g_col = int(rest.size()) + 2;
}

// The nets used directly by a net, in instance order.
void direct_uses(PnlHandle net, const PnlHandle* nets, int count, std::vector<int>& out) {
    // A net placed twice is listed twice. The walk in CktHierTbl can take that, because the second
    // entry finds the level already raised.
    Listing syms;
    Instances(net, syms);
    for (int k = 0; k < syms.n; ++k)
        if (PnlHandle d = xxsymnetdescr(syms[k]))
            for (int i = 0; i < count; ++i)
                if (nets[i] == d) out.push_back(i);
}

// The name becomes part of a path in ReadStateCircuits, so a dot, blank or backslash is refused
// along with a null or empty name. The cast matters: isalnum is undefined for negative char
// values.
bool valid_state_name(const char* name) {
    if (!name || !*name) return false;
    for (const char* p = name; *p; ++p)
        if (!isalnum(static_cast<unsigned char>(*p)) && *p != '_') return false;
    return true;
}

// One element line: hierarchical use, excluded primitive, or element with its parameters.
void WriteElementLine(PnlHandle inst, const NodeTable& nt);

}  // namespace

// Text holding a line end is written uncut and the column restarts from what follows the last one,
// so "BLK\n" leaves g_col at 0. Other text is moved as a whole to a continuation line when it
// would cross a multiple of 80; a word passed in one call is therefore not split, unless
// ckt_blank_split is set.
void CktLineOut(const char* text) {
    if (!ckt_out || !text) return;
    if (const char* lf = strrchr(text, '\n')) {
        put(text);
        g_col = int(strlen(lf + 1));
        return;
    }
    if (ckt_blank_split) {
        blank_split(text);
        return;
    }
    const int len = int(strlen(text));
    // The count runs on over continuation lines, and its remainder by 80 is the real column. At
    // g_col 75 a text of 10 would reach 85, so a new line starts and g_col becomes 0 + 82 + 10 =
    // 92: 80 for the first line, 2 for "+ " and 10 for the text.
    if ((g_col + len) / 80 > g_col / 80) {
        continuation();
        g_col = 80 * (g_col / 80) + 82 + len;
    } else {
        g_col += len;
    }
    put(text);
}

void CktLine(const std::string& text) { CktLineOut(text.c_str()); }

// Bypasses both wrapping and column count. Use it for lines whose breaks the caller sets itself.
void CktDirect(const char* format, ...) {
    if (!ckt_out) return;
    va_list ap;
    va_start(ap, format);
    vfprintf(ckt_out, format, ap);
    va_end(ap);
}

// Has to be called at the start of a line, since the "*" comments out the rest of it. The result
// tells the caller whether it still has to write the leading blank of an active element.
int MarkInactiveCkt(PnlHandle inst) {
    if (!CktInactive(inst)) return 0;
    CktLineOut("*");
    return 1;
}

int NodeTable::of(PnlHandle node) const { return NodeNumberOf(node, nodes.a, numbers.data(), nodes.n); }

// A name with "#" as its second character gives its own number, so "n#12" yields 12. Otherwise an
// alias of that form is preferred, and last comes the first run of digits in the name itself:
// "net7a3" yields 7. The result is -1 when no digits are found. `highest` is raised even if the
// caller then rejects the number as taken.
int NodeNumberFromName(const char* name, PnlHandle node, int* highest) {
    auto digits = [](const char* s) -> int {
        const char* d = s ? strpbrk(s, "0123456789") : nullptr;
        return d ? atoi(d) : -1;
    };
    int n = -1;
    if (name && name[0] && name[1] == '#') {
        n = digits(name);
    } else {
        Listing aliases;
        aliases.n = node ? xxaliastbl(node, &aliases.a, nullptr, 0) : 0;
        for (int i = 0; i < aliases.n && n < 0; ++i) {
            const char* a = xxnodename(aliases[i], 0);
            if (a && a[0] && a[1] == '#') n = digits(a);
        }
        if (n < 0) n = digits(name);
    }
    if (highest && n > *highest) *highest = n;
    return n;
}

// Numbers come from names where possible, and 0 marks a node as still open. Take "n#3", "net3" and
// "out" without aliases: the first pass gives 3 to "n#3", the second finds 3 taken for "net3" and
// no digits in "out", and the last two then receive 4 and 5.
void NumberNodes(PnlHandle net, NodeTable& nt) {
    nt.nodes.n = xxnodetbl(net, &nt.nodes.a, nullptr, 0);
    const int count = nt.nodes.n;
    nt.numbers.assign(size_t(count), 0);
    int* num = nt.numbers.data();
    int highest = 0;
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i < count; ++i) {
            if (num[i]) continue;
            const char* name = xxnodename(nt.nodes[i], 0);
            // Names starting with "n#" claim their numbers in the first pass, so that another name
            // which merely contains the same digits cannot take them.
            const bool hashed = name && strncieql(name, "n#", 2);
            if ((pass == 0) != hashed) continue;
            int n = NodeNumberFromName(name, nt.nodes[i], &highest);
            if (UnusedNodeNumber(n, num, count) > 0) num[i] = n;
        }
    for (int i = 0; i < count; ++i) {
        if (num[i]) continue;
        // Past the largest number the free ones are looked for from 1: fewer than count are taken.
        while (UnusedNodeNumber(highest, num, count) < 0) highest = highest == INT_MAX ? 1 : highest + 1;
        num[i] = highest;
    }
    // Ground is set last because 0 means "open" in the loops above; set earlier, it would be given
    // an ordinary number. The search stops at the first node of that name.
    for (int i = 0; i < count; ++i) {
        const char* name = xxnodename(nt.nodes[i], 0);
        if (name && strcieql(name, "GND")) {
            num[i] = 0;
            break;
        }
    }
}

// Each property of a "cktdata" instance, apart from "primitive" and "label", names a state
// circuit, and its value is kept with it in the entry's pairs. The circuits are also read into the
// model here, so the net listing for CktHierTbl should be taken afterwards. As a side effect
// nl_subckt and nl_cur_primitive are overwritten.
void ReadStateCircuits(PnlHandle net) {
    nl_subckt = TnOf(net);
    nl_cur_primitive = "cktdata";
    Listing data;
    Instances(net, data, MatchCurPrimitive);
    for (int i = 0; i < data.n; ++i) {
        PnlHandle inst = data[i];
        const char* label = nl_prop(inst, "label", 0);
        if (!label)
            xxerror('e', "\\\\%s\\%s| labe of stateckt data must be specified.\n", TnOf(net), nl_inst_name(inst));
        // A repeated label adds no second entry to g_states, but the schematics it names are still
        // read.
        bool known = false;
        for (const StateCkt& s : g_states) known = known || (label && strcieql(s.label.c_str(), label));
        StateCkt entry;
        entry.label = label ? label : "";
        Listing props;
        props.n = xxproptbl(inst, &props.a, nullptr, 2);
        for (int k = 0; k < props.n; ++k) {
            const char* pn = xxpropname(props[k]);
            std::string name = pn ? pn : "";
            if (name == "primitive" || strcieql(name.c_str(), "label")) continue;
            if (const char* v = xxpropval(props[k])) entry.pairs.emplace_back(name, v);
            // A state circuit's name becomes a file name: only letters, digits and "_".
            if (!valid_state_name(name.c_str())) {
                nl_inst_msg('w', inst, "state circuit name %s is not a schematic name; not read\n", name.c_str());
                continue;
            }
            std::string lower = name;
            for (char& c : lower) c = char(tolower(static_cast<unsigned char>(c)));
            std::string path =
                (ckt_schematic_dir.empty() ? std::string(".") : ckt_schematic_dir) + "\\" + lower + ".sch";
            if (FILE* f = xxfopen(path.c_str(), "r")) {
                // The file was opened just to see whether it exists; a state circuit without a
                // schematic in this folder is passed over without a message.
                fclose(f);
                // The model keeps what was read; a file that cannot be read says so itself.
                if (!xxfindnet(lower.c_str(), 0)) (void)xxreadfile(nullptr, lower.c_str(), nullptr, 0);
            }
        }
        if (label && !known) g_states.push_back(std::move(entry));
    }
}

const std::vector<StateCkt>& StateCircuits() { return g_states; }

// Returns one level per net, in the order of `nets`, and the largest of them in `highest`. A
// recursive net is reported, noted in the netlist and put at level 0. ckt_out should be open by
// then, or the note is dropped.
std::vector<int> CktHierTbl(PnlHandle top, const PnlHandle* nets, int count, int* highest) {
    NlHierarchy h = nl_hierarchy(top, nets, count);
    for (int i : h.recursive) {
        xxerror('w', "\n\\\\%s\\engineerror| Sub-circuit %s is recursively inside itself.\n", TnOf(top), TnOf(nets[i]));
        CktDirect("\n* Sub-circuit %s is recursively inside itself.\n", TnOf(nets[i]));
        h.level[size_t(i)] = 0;
    }
    std::vector<int>& level = h.level;
    if (!g_states.empty()) {
        auto index_of = [&](const std::string& name) {
            for (int i = 0; i < count; ++i)
                if (strcieql(TnOf(nets[i]), name.c_str())) return i;
            return -1;
        };
        // Moves all circuits of one state entry to the deepest level found among them: levels 1
        // and 3 both become 3. Names that match no listed net are ignored.
        auto equalise = [&] {
            for (StateCkt& s : g_states) {
                int top_level = 0;
                for (auto& p : s.pairs)
                    if (int i = index_of(p.first); i >= 0) top_level = std::max(top_level, level[size_t(i)]);
                for (auto& p : s.pairs)
                    if (int i = index_of(p.first); i >= 0) level[size_t(i)] = top_level;
                s.level = top_level;
            }
        };
        equalise();
        // Every used net lies one level below its user, walked from the top.
        std::vector<int> stack{int(std::find(nets, nets + count, top) - nets)};
        std::vector<int> uses;
        // The guard limits the number of steps to count * count + 1, so the walk ends even if the
        // nets contain a cycle. If `top` is not listed, the start index equals count and the walk
        // does nothing.
        for (size_t guard = 0; !stack.empty() && guard < size_t(count) * size_t(count) + 1; ++guard) {
            int u = stack.back();
            stack.pop_back();
            if (u < 0 || u >= count) continue;
            uses.clear();
            direct_uses(nets[u], nets, count, uses);
            for (int v : uses)
                if (v != u && level[size_t(v)] < level[size_t(u)] + 1 &&
                    std::find(h.recursive.begin(), h.recursive.end(), v) == h.recursive.end()) {
                    level[size_t(v)] = level[size_t(u)] + 1;
                    stack.push_back(v);
                }
        }
        equalise();
    }
    *highest = 0;
    for (int l : level) *highest = std::max(*highest, l);
    return level;
}

namespace {

// The port file's termination of one port.
void WritePortTermination(PnlHandle port, PnlHandle conn) {
    // The connector's "term" takes precedence over the port's own. atof gives 0 for text without a
    // leading number, so such a value is written as "default", just like a missing one.
    const char* name = xxportname(port, 0);
    const char* term = conn ? nl_prop(conn, "term", 0x202) : nullptr;
    if (!term) term = nl_prop(port, "term", 0x202);
    if (!term || atof(term) == 0) {
        fprintf(ckt_por, "%s,default\n", name ? name : "");
        return;
    }
    std::string t = term;
    for (char& c : t) c = char(toupper(static_cast<unsigned char>(c)));
    // The unit is searched in upper-case text, which is why the value is converted first: "2kohm"
    // becomes "2KOHM" and gives 2 * 1000 = 2000.
    auto value = [](const std::string& s) {
        double v = atof(s.c_str());
        if (s.find("MOH") != std::string::npos)
            v *= 1000000.0;
        else if (s.find("KOH") != std::string::npos)
            v *= 1000.0;
        return v;
    };
    // A blank separates the real from the imaginary part: "50 25" is written as
    // 5.000000e+01+j2.500000e+01.
    size_t blank = t.find(' ');
    if (blank == std::string::npos)
        fprintf(ckt_por, "%s,%e\n", name ? name : "", value(t));
    else
        fprintf(ckt_por, "%s,%e%s%e\n", name ? name : "", value(t.substr(0, blank)), "+j", value(t.substr(blank + 1)));
}

// Matches port and connector by exact name, case included. Null is a normal result, and
// WritePortTermination then falls back on the port's own property.
PnlHandle connector_of(PnlHandle net, PnlHandle port) {
    const char* name = xxportname(port, 0);
    Listing conns;
    Instances(net, conns, nullptr, 0x20);
    for (int i = 0; i < conns.n; ++i) {
        const char* n = xxsymname(conns[i], 0);
        if (name && n && strcmp(n, name) == 0 && (xxflags(conns[i]) & 0x20)) return conns[i];
    }
    return nullptr;
}

// Must come last for an element: the text opens with a line end that closes the element line, and
// its final line end restarts the column count. For an instance R1 with neither property it reads
// "* R1 layout 0", and the missing orientation is also reported.
void WriteElementComment(PnlHandle inst) {
    std::string s = std::string("\n* ") + nl_inst_name(inst);
    if (const char* layout = nl_prop(inst, "layout", 0))
        s += std::string(" ") + layout;
    else
        s += " layout";
    PnlHandle xform = xxfindprop(inst, "xform", 0);
    if (xform) {
        const char* orn = nl_prop(xform, "orn", 0);
        s += std::string(" ") + (orn ? orn : "0");
    } else {
        xxerror('w',
                "\n\\\\%s\\%s| Orientation for symbol %s was not found,                 assuming default orientation",
                nl_subckt.c_str(), nl_inst_name(inst), nl_inst_name(inst));
        s += " 0";
    }
    CktLine(s + "\n");
}

// Writes marker, part name and node numbers in sorted port order. A result of 0 means that the
// instance has no ports and nothing was written, so WriteElementLine adds no parameters or
// comment.
int WriteCktHead(PnlHandle inst, const char* part, const NodeTable& nt) {
    Listing ports;
    SortedPorts(inst, ports);
    if (ports.n < 1) return 0;
    if (!MarkInactiveCkt(inst)) CktLineOut(" ");
    CktLineOut(part);
    for (int i = 0; i < ports.n; ++i) CktLine(" " + std::to_string(nt.of(xxportnode(ports[i], 0))));
    return ports.n;
}

// Writes n signal nodes and then the reference node n times. With np = 2 and ports on nodes 4, 5
// and 9 the line ends in "4 5 9 9".
int WriteNportHead(PnlHandle inst, const char* part, const NodeTable& nt) {
    Listing ports;
    SortedPorts(inst, ports);
    if (ports.n < 1) return 0;
    if (!MarkInactiveCkt(inst)) CktLineOut(" ");
    CktLineOut(part);
    int n = 0;
    if (const char* np = nl_prop(inst, "np", 0)) {
        n = atoi(np);
    } else {
        // The last port is the reference one.
        n = ports.n - 1;
        nl_inst_msg('w', inst, "property np not specified; taking %d signal ports and the last port as reference\n", n);
    }
    // Keeps np between 0 and the port count, because ports[n] is read below. When n equals the
    // count no port is left as reference and node 0 is used.
    n = std::max(0, std::min(n, ports.n));
    for (int i = 0; i < n; ++i) CktLine(" " + std::to_string(nt.of(xxportnode(ports[i], 0))));
    int ref = 0;
    if (n < ports.n) {
        const char* pn = xxportname(ports[n], 0);
        ref = pn && strcmp(pn, "0") == 0 ? 0 : nt.of(xxportnode(ports[n], 0));
    }
    for (int i = 0; i < n; ++i) CktLine(" " + std::to_string(ref));
    return ports.n;
}

// An instance with both "state" and "label" is written as STATECKT with the two values appended,
// in place of the name of its own net. An "operation" that starts with "*" is left out.
void WriteHierarchicalLine(PnlHandle inst, PnlHandle def, const NodeTable& nt) {
    if (const char* in = nl_prop(inst, "Inst_name", 0)) CktLine(std::string(in) + ": ");
    const char* state = nl_prop(inst, "state", 0);
    const char* label = nl_prop(inst, "label", 0);
    WriteCktHead(inst, state && label ? "STATECKT" : TnOf(def), nt);
    const char* op = nl_prop(inst, "operation", 0);
    if (op && op[0] != '*') CktLine(std::string(" ") + op);
    if (state && label) CktLine(std::string(" STATE=") + state + " " + label);
    WriteElementComment(inst);
}

// The order of the tests matters. Hierarchical instances go first, then excluded primitives, so
// that an excluded source is not recorded either. Sources and excitations write no line here; they
// are collected for the statements that control.cpp writes later.
void WriteElementLine(PnlHandle inst, const NodeTable& nt) {
    if (PnlHandle def = xxsymnetdescr(inst)) {
        WriteHierarchicalLine(inst, def, nt);
        return;
    }
    const char* p = xxsympart(inst);
    const std::string part = p ? p : "";
    if (part.empty()) return;
    if (PnlHandle prim = xxfindprop(inst, "primitive", 0x1200)) {
        const char* q = xxpropqual(prim);
        if (q && !strcieql(q, "VH")) {
            CktDirect("*Element = %s (qualifier = %s, symbol name = %s)\n *not netlisted.\n", part.c_str(), q,
                      nl_inst_name(inst));
            return;
        }
    }
    if (strcieql(part.c_str(), "sour")) {
        RecordSource(inst, nt);
        return;
    }
    if (strcieql(part.c_str(), "exct")) {
        FindExctModelNode(inst, nt);
        return;
    }
    if (strcieql(part.c_str(), "nporstat")) {
        AddStatistics(inst);
        return;
    }
    if (strcieql(part.c_str(), "optmdata")) {
        WriteOptimizationData(inst, part.c_str());
        return;
    }
    if (strcieql(part.c_str(), "npor")) {
        const int wrote = strncieql(nl_inst_name(inst), "yqnpr", 5) ? WriteCktHead(inst, part.c_str(), nt)
                                                                    : WriteNportHead(inst, part.c_str(), nt);
        if (wrote > 0) {
            WriteCircuitElement(inst, part.c_str());
            WriteElementComment(inst);
            return;
        }
    }
    if (WriteCktHead(inst, part.c_str(), nt) > 0) {
        WriteCircuitElement(inst, part.c_str());
        WriteElementComment(inst);
    }
}

}  // namespace

// nl_subckt must be set before the elements are written: messages use it as locator and
// FindExctModelNode stores it as the key that EndExcitationBlock matches. Variables are written
// here for lower nets but not for the top one.
void WriteBlkBlock(PnlHandle net, PnlHandle top) {
    nl_subckt = TnOf(net);
    NodeTable nt;
    NumberNodes(net, nt);
    CktLineOut("BLK\n");
    if (net != top) WriteVariableBlock(net, "var", ":", "\n", "", "");
    Listing syms;
    Instances(net, syms);
    for (int i = 0; i < syms.n; ++i) {
        ckt_current = syms[i];
        WriteElementLine(syms[i], nt);
    }
    ckt_current = nullptr;

    Listing ports;
    SortedPorts(net, ports);
    std::vector<int> portNodes;
    CktDirect("%s: %dPOR", nl_subckt.c_str(), ports.n);
    for (int i = 0; i < ports.n; ++i) {
        const int own = nt.of(xxportnode(ports[i], 0));
        portNodes.push_back(own);
        CktDirect(" %d", own);
        if (PnlHandle conn = connector_of(net, ports[i])) {
            Listing cports;
            SortedPorts(conn, cports);
            // Further nodes of the connector follow the port's own node after commas, as in "7,8";
            // the connector's first port is left out.
            for (int k = 1; k < cports.n; ++k) CktDirect(",%d", nt.of(xxportnode(cports[k], 0)));
        }
        // CktDirect does not wrap, so the line is broken by hand: after the 16th port and then
        // after every 15 more.
        if (i > 0 && i % 15 == 0) CktDirect("\n+ ");
    }
    CktDirect("\nEND\n");
    CktDirect("* Ports\t");
    for (int i = 0; i < ports.n; ++i) {
        const char* name = xxportname(ports[i], 0);
        CktDirect("%s=%d  ", name ? name : "", portNodes[size_t(i)]);
        if (i > 0 && i % 15 == 0) CktDirect("\n* Ports\t");
    }
    CktDirect("\n");
    // CktDirect left g_col at its value from before the port lines; the next block starts on a
    // fresh line.
    g_col = 0;

    fprintf(ckt_por, "%s\n%d\n", nl_subckt.c_str(), ports.n);
    for (int i = 0; i < ports.n; ++i) WritePortTermination(ports[i], connector_of(net, ports[i]));
    // Terminations and port nodes are stored for control.cpp now, while this net's numbering is at
    // hand.
    AddPortTerms(net, ports);
    EndExcitationBlock(net, portNodes);
}

// Forgets the streams without closing them, so they have to be closed beforehand.
void cktfile_reset() {
    ckt_out = nullptr;
    ckt_por = nullptr;
    ckt_current = nullptr;
    ckt_blank_split = false;
    g_col = 0;
    g_states.clear();
}
