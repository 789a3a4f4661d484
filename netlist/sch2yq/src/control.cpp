// Control and data statements of the circuit netlist: analysis control, frequency plans,
// variables, outputs, goals, excitations and nonlinear driving sources.
#include <algorithm>
#include <cctype>
#include <functional>
#include <cstdlib>
#include <cstring>

#include "datatab.h"
#include "nlrun.h"
#include "sch2yq.h"

// Writes the control and data statements that surround the circuit blocks. Some are written
// straight from instance properties, found by setting nl_cur_primitive and listing with
// MatchCurPrimitive. Others depend on data collected while the BLK blocks are written: port
// terminations in g_terms, driving sources in g_sources and excitations in g_excitations. Their
// writers must therefore run after the blocks, and control_reset empties the lists between runs.
// ckt_separator is shared state that WritePrimitiveBlock swaps around each element and
// WriteDataRecord puts in front of values.
std::string ckt_separator = " ";
// Tone count of the last "freq" instance handled by WritePrimitiveBlock. WriteDataRecord uses it
// to expand a source frequency of "net", so the frequency block has to be written before the
// sources.
int ckt_tones = 1;

namespace {

// Limit for g_sources and for g_excitations, each counted separately.
const int kMaxSources = 202;

// One entry of a flat list. A "cirname" entry carries the net's name in `value`, and the terms up
// to the next such entry belong to that net. A term with hasValue false is written as 50.
struct PortTerm {
    std::string name;
    std::string value;
    bool hasValue = false;
};
std::vector<PortTerm> g_terms;  // insertion order; "cirname" entries start a sub-circuit

// `port` is the 1-based port of the top net and stays 0 until WriteDrivingSources finds one. Of
// `nodes`, the first `nnodes` are in use.
struct Source {
    PnlHandle inst;
    int nodes[3];
    int nnodes;
    int port;
};
std::vector<Source> g_sources;

// `closed` means that portNodes has been filled in at the end of the sub-circuit's block,
// `handled` that WriteExcitations has written the record. `nodes` is not initialised beyond
// `nnodes`.
struct Excitation {
    std::string subckt;
    PnlHandle inst;
    int nodes[2];
    int nnodes;
    bool handled = false;
    std::vector<int> portNodes;
    bool closed = false;
};
std::vector<Excitation> g_excitations;

// Primitives whose statements end their lines with the instance's name as a comment.
bool commented_line_part(const char* part) {
    return part[0] == '.' ||
           nl_is_one_of(part, {"var", "ctrl", "freq", "sour", "nvar", "out", "nout", "opt", "stat", "nopt"});
}

std::vector<int> node_numbers(PnlHandle inst, const NodeTable& nt) {
    Listing ports;
    SortedPorts(inst, ports);
    std::vector<int> n;
    for (int i = 0; i < ports.n; ++i) n.push_back(nt.of(xxportnode(ports[i], 0)));
    return n;
}

// Numbers the top net again instead of keeping the table from its BLK block. NumberNodes works
// from the net's nodes and their names alone, so the numbers agree as long as the net has not
// changed in between.
std::vector<int> top_port_nodes(PnlHandle top) {
    NodeTable nt;
    NumberNodes(top, nt);
    Listing ports;
    SortedPorts(top, ports);
    std::vector<int> n;
    for (int i = 0; i < ports.n; ++i) n.push_back(nt.of(xxportnode(ports[i], 0)));
    return n;
}

}  // namespace

// Walks the part's parameter record in order. Kind 0 is literal text, kind 100 writes the bare
// property value, and other kinds write "name = value". The result is 0 without a record or when a
// required value is missing; in the latter case the start of the line may already have been
// written.
int WriteDataRecord(PnlHandle inst, const char* part, int option) {
    const int r = FindDataRecord(part, option);
    if (r < 0) return 0;
    const NlDataRecord& rec = nl_data_record(r);
    const int n = rec.count();
    for (int i = 0; i < n; ++i) {
        const NlDataParam& p = rec.params[i];
        if (p.kind == 0) {
            if (!p.required && i < n - 1) {
                // An optional literal stands only before a value that follows it.
                int next = -1;
                // Looks ahead from an optional literal: `valued` says that an optional property
                // with a value comes before the next required parameter, `next` is that required
                // parameter. A literal in last place skips this test and is written.
                bool valued = false;
                for (int j = i + 1; j < n && next < 0 && !valued; ++j) {
                    if (rec.params[j].required)
                        next = j;
                    else if (rec.params[j].kind != 0 && nl_prop(inst, rec.params[j].name, 0x200))
                        valued = true;
                }
                if (!valued) {
                    // Neither a required parameter nor a value follows, so the record is complete.
                    if (next < 0) return 1;
                    // Jumps over optional parameters that have no value. With the literal at 2 and
                    // the next required parameter at 5, i becomes 4 and the loop's increment
                    // continues at 5.
                    i = next - 1;
                    continue;
                }
            }
            if (strcmp(p.name, "FN") == 0 || strcmp(p.name, "FCP") == 0) continue;  // written with their values
            // The name has to go in before the line end that this literal writes, otherwise the
            // comment would land on the following line.
            if (strcmp(p.name, "\n") == 0 && commented_line_part(part)) CktLine(std::string(" ;") + nl_inst_name(inst));
            CktLine(ckt_separator + p.name);
        } else if (p.kind == 100) {
            if (!nl_has_prop(inst, p.name, 0x200)) continue;
            const char* v = nl_prop(inst, p.name, 0x200);
            if (!v) {
                if (!p.required) continue;
                nl_inst_msg('w', inst, "Required property not specified: %s\n", p.name);
                return 0;
            }
            std::string value = v;
            // "net" stands for one H0 per tone of the frequency plan, so two tones give "H0+H0".
            if (strcieql(part, "sour") && strcieql(p.name, "freq") && strcieql(v, "net"))
                value = ckt_tones >= 3 ? "H0+H0+H0" : ckt_tones == 2 ? "H0+H0" : "H0";
            // Prefix and value go out in one call, so that CktLineOut cannot put a line break
            // between them.
            if (strcieql(part, ".noi") && strcieql(p.name, "FN"))
                CktLine("FN=" + value);
            else if (strcieql(part, ".noi") && strcieql(p.name, "FCP"))
                CktLine("FCP=" + value);
            else
                CktLine(ckt_separator + value);
        } else {
            // A "name" parameter falls back on the instance's own name. Any other required one
            // without a value ends the record with 0 and no message.
            const char* v = strcmp(p.name, "name") == 0 ? nl_prop(inst, "name", 0x602) : nl_prop(inst, p.name, 0x602);
            if (!v && strcmp(p.name, "name") == 0) v = nl_inst_name(inst);
            if (v)
                CktLine(ckt_separator + " " + p.name + " = " + v);
            else if (p.required)
                return 0;
        }
    }
    return 1;
}

// Writes head, element, name comment and tail once per instance and returns the number of
// instances. ckt_current is set for each, so that continuation lines of an inactive one are
// commented out.
int WritePrimitiveBlock(PnlHandle net, const char* primitive, const char* separator, const char* head,
                        const char* tail) {
    nl_cur_primitive = primitive;
    Listing insts;
    Instances(net, insts, MatchCurPrimitive);
    const bool freq = strcieql(primitive, "freq");
    for (int i = 0; i < insts.n; ++i) {
        PnlHandle inst = insts[i];
        ckt_current = inst;
        if (freq) {
            // Reset for each instance, since a tone count from the previous one would otherwise
            // remain. "tone3" alone already gives 3.
            ckt_tones = 1;
            if (nl_prop(inst, "tone2", 0x200)) ckt_tones = 2;
            if (nl_prop(inst, "tone3", 0x200)) ckt_tones = 3;
        }
        CktLineOut(head);
        if (freq) MarkInactiveCkt(inst);
        // The separator is global because WriteCircuitElement takes no such argument; restoring it
        // keeps later blocks on their own.
        const std::string saved = ckt_separator;
        ckt_separator = separator;
        WriteCircuitElement(inst, xxsympart(inst));
        ckt_separator = saved;
        CktLine(std::string(" ;") + nl_inst_name(inst) + "\n");
        CktLineOut(tail);
    }
    ckt_current = nullptr;
    return insts.n;
}

// The "cirname" entry is added even for a net without terminations, because WritePortTerms and
// HasPortTermValue find a net's section by it. Terms are numbered by position in the sorted ports,
// from 1.
void AddPortTerms(PnlHandle net, const Listing& ports) {
    g_terms.push_back(PortTerm{"cirname", TnOf(net), true});
    for (int i = 0; i < ports.n; ++i) {
        const char* pname = xxportname(ports[i], 0);
        Listing conns;
        Instances(net, conns, nullptr, 0x20);
        PnlHandle conn = nullptr;
        for (int k = 0; k < conns.n && !conn; ++k) {
            const char* n = xxsymname(conns[k], 0);
            if (pname && n && strcmp(n, pname) == 0) conn = conns[k];
        }
        if (!conn || !nl_has_prop(conn, "term", 0x202)) continue;
        const char* term = nl_prop(conn, "term", 0x202);
        const bool real = !term || (!isalnum(static_cast<unsigned char>(term[0])) && !strchr(term + 1, ' '));
        PortTerm t{std::string(real ? "R" : "Z") + std::to_string(i + 1), term ? term : "", term != nullptr};
        g_terms.push_back(std::move(t));
    }
}

// A null net asks about all sub-circuits together. A "term" property without a value is not enough
// to give true.
bool HasPortTermValue(PnlHandle net) {
    bool in = false;
    for (const PortTerm& t : g_terms) {
        if (t.name == "cirname") {
            in = net ? t.value == TnOf(net) : true;
            continue;
        }
        if (in && t.hasValue) return true;
    }
    return false;
}

void WritePortTerms(PnlHandle net, const char* end) {
    // Skips to the net's own "cirname" entry. If AddPortTerms has not run for this net, i passes
    // the end of the list, no term is written and just `end` goes out.
    size_t i = 0;
    while (i < g_terms.size() && !(g_terms[i].name == "cirname" && g_terms[i].value == TnOf(net))) ++i;
    int written = 0;
    for (++i; i < g_terms.size() && g_terms[i].name != "cirname"; ++i) {
        CktLine(" " + g_terms[i].name + " = " + (g_terms[i].hasValue ? g_terms[i].value : std::string("50")));
        // Breaks the line after every six terms. The text contains a line end, so the column count
        // restarts at 2, behind the "+ ".
        if (++written % 6 == 0) CktLineOut("\n+ ");
    }
    CktLineOut(end);
}

// Called with ":" and "\n", as for "var" in WriteBlkBlock, a property w of value 5 on instance V1
// gives the line " w :5 ;V1". Since the name follows as a comment, the separator has to start a
// new line or the next property would be swallowed by it.
int WriteVariableBlock(PnlHandle net, const char* primitive, const char* assign, const char* separator,
                       const char* head, const char* tail) {
    nl_cur_primitive = primitive;
    Listing insts;
    Instances(net, insts, MatchCurPrimitive);
    const bool terms = strcieql(primitive, "nout") || strcieql(primitive, "nopt");
    const bool nvar = strcieql(primitive, "nvar");
    if (insts.n == 0) {
        // Port terminations alone are enough to write a "nout" or "nopt" block. The result is
        // still 0, as it counts instances and not output.
        if (terms && HasPortTermValue(net)) {
            CktLineOut(head);
            WritePortTerms(net, " ");
            CktLine(std::string("\n") + tail);
        }
        return 0;
    }
    CktLineOut(head);
    if (terms) WritePortTerms(net, " ");
    for (int i = 0; i < insts.n; ++i) {
        PnlHandle inst = insts[i];
        ckt_current = inst;
        const bool off = CktInactive(inst);
        // Each "nvar" instance starts its own line with its label, or its name without one;
        // "LABEL" is therefore left out of the properties below.
        if (nvar) {
            CktLineOut("\n");
            MarkInactiveCkt(inst);
            const char* label = nl_prop(inst, "LABEL", 0x602);
            CktLine(std::string(label ? label : nl_inst_name(inst)) + ": ");
        }
        Listing props;
        props.n = xxproptbl(inst, &props.a, nullptr, 2);
        bool first = true;
        for (int k = 0; k < props.n; ++k) {
            const char* pn = xxpropname(props[k]);
            std::string name = pn ? pn : "";
            if (name == "primitive" || (nvar && name == "LABEL")) continue;
            if (first && nvar)
                CktLine(" " + name + " ");
            else if (!first && off && strcmp(separator, "\n+ ") == 0)
                CktLine("\n*+ " + name + " ");
            else if (!first && off)
                CktLine(std::string(separator) + "*" + name + " ");
            else
                CktLine(std::string(separator) + " " + name + " ");
            first = false;
            if (const char* v = xxpropval(props[k])) CktLine(std::string(assign) + v + " ;" + nl_inst_name(inst));
        }
    }
    ckt_current = nullptr;
    CktLine(std::string("\n") + tail);
    return insts.n;
}

// Collects goals from every net in the model, not just the top one. The head is written at the
// first matching instance and the tail only if there was one, so a design without goals gets no
// empty block.
void WriteGoalBlock(PnlHandle top, const char* primitive, const char* separator, const char* end, const char* head,
                    const char* tail) {
    (void)top;
    nl_cur_primitive = primitive;
    Listing nets;
    nets.n = xxnettbl(nullptr, &nets.a, nullptr, 0);
    bool headed = false;
    for (int n = 0; n < nets.n; ++n) {
        Listing insts;
        Instances(nets[n], insts, MatchCurPrimitive);
        for (int i = 0; i < insts.n; ++i) {
            PnlHandle inst = insts[i];
            if (!headed) CktLineOut(head);
            headed = true;
            ckt_current = inst;
            // Comments out the instance's first line.
            MarkInactiveCkt(inst);
            CktLine(std::string(TnOf(nets[n])) + " ");
            WritePortTerms(nets[n], " ");
            CktLine(std::string(";") + nl_inst_name(inst) + "\n");
            if (const char* fstart = nl_prop(inst, "Fstart", 0x200)) {
                CktLine(std::string("F = ") + fstart + separator);
                if (const char* fstop = nl_prop(inst, "Fstop", 0x200)) CktLineOut(fstop);
                CktLineOut(end);
            }
            Listing props;
            props.n = xxproptbl(inst, &props.a, nullptr, 2);
            for (int k = 0; k < props.n; ++k) {
                const char* pn = xxpropname(props[k]);
                std::string name = pn ? pn : "";
                const char* v = xxpropval(props[k]);
                if (strncieql(name.c_str(), "goals", 5) && isdigit(static_cast<unsigned char>(name.c_str()[5]))) {
                    if (!v) continue;
                    // A goal is paired with its frequency range by the suffix: "goals12" looks for
                    // "frange12". The whole rest of the name is used, so numbers of several digits
                    // work; without a range the goal is written alone.
                    const char* range = nl_prop(inst, ("frange" + name.substr(5)).c_str(), 0x200);
                    if (range)
                        CktLine(std::string(" F ") + range + " " + separator + v + "\n");
                    else
                        CktLine(std::string(" ") + separator + v + "\n");
                    continue;
                }
                // These were already written above or belong to a goal, so listing them again
                // would duplicate them.
                if (name == "primitive" || strcieql(name.c_str(), "Fstart") || strcieql(name.c_str(), "Fstop") ||
                    strncieql(name.c_str(), "frange", 6) || strncieql(name.c_str(), "goals", 5))
                    continue;
                if (v)
                    CktLine(" " + name + separator + v + " ;" + TnOf(nets[n]) + "\\" + nl_inst_name(inst) + end);
                else
                    CktLine(" " + name + " ;" + TnOf(nets[n]) + "\\" + nl_inst_name(inst) + end);
            }
        }
    }
    ckt_current = nullptr;
    if (headed) CktLineOut(tail);
}

// Writes nothing at all unless there is a group delay request, an "out" instance or a port
// termination with a value. Group delay is taken from the first "freq" instance that qualifies.
void WriteOutputBlock(PnlHandle top) {
    const char* separator = " ";
    const char* end = "\n";
    nl_cur_primitive = "freq";
    Listing freqs;
    Instances(top, freqs, MatchCurPrimitive);
    bool groupDelay = false;
    const char *gd = nullptr, *option = nullptr, *pert = nullptr;
    for (int i = 0; i < freqs.n && !groupDelay; ++i) {
        const char* g = nl_prop(freqs[i], "gd", 0x200);
        // Accepted are "ON" or a text starting with two digits; a single digit is passed over.
        if (!g || !(strcieql(g, "ON") ||
                    (isdigit(static_cast<unsigned char>(g[0])) && isdigit(static_cast<unsigned char>(g[1])))))
            continue;
        const char* o = nl_prop(freqs[i], "option", 0x200);
        if (!o) {
            nl_inst_msg('w', freqs[i], "Group delay specified, but option not specified");
            continue;
        }
        if (strcieql(o, "S") || strcieql(o, "VG")) {
            groupDelay = true;
            gd = g;
            option = o;
            pert = nl_prop(freqs[i], "PERT", 0x200);
        }
    }
    nl_cur_primitive = "out";
    Listing outs;
    Instances(top, outs, MatchCurPrimitive);
    const bool terms = HasPortTermValue(nullptr);
    if (!groupDelay && outs.n == 0 && !terms) return;
    CktLineOut("OUT\n");
    if (groupDelay) {
        // For a net amp with option S, "ON" gives "PRI amp S GD" and a value of 10 gives "PRI amp
        // S GD10".
        if (strcieql(gd, "ON"))
            CktLine(std::string("PRI ") + TnOf(top) + " " + option + " GD ");
        else
            CktLine(std::string("PRI ") + TnOf(top) + " " + option + " GD" + gd + " ");
        if (pert) CktLine(std::string("PERT=") + pert + end);
        CktLineOut("\n");
    }
    if (terms) {
        Listing nets;
        nets.n = xxnettbl(nullptr, &nets.a, nullptr, 0);
        // Once one net has a termination value, every net gets its line, including those without
        // terms.
        for (int n = 0; n < nets.n; ++n) {
            CktLine(std::string(" PRI ") + TnOf(nets[n]) + " ");
            WritePortTerms(nets[n], " ");
            CktLineOut("s\n");
        }
    }
    for (int i = 0; i < outs.n; ++i) {
        Listing props;
        props.n = xxproptbl(outs[i], &props.a, nullptr, 2);
        for (int k = 0; k < props.n; ++k) {
            const char* pn = xxpropname(props[k]);
            std::string name = pn ? pn : "";
            if (name == "primitive") continue;
            if (const char* v = xxpropval(props[k]))
                CktLine(" " + name + separator + v + end);
            else
                CktLine(" " + name + end);
        }
    }
    CktLineOut("END\n");
}

// Called from WriteElementLine while the net's node table exists, because the numbers cannot be
// looked up later without it. At most three nodes are kept; further ones are dropped.
int RecordSource(PnlHandle inst, const NodeTable& nt) {
    if (int(g_sources.size()) >= kMaxSources) {
        nl_inst_msg('e', inst, "Internal Error: array soursym overflow\n");
        return 0;
    }
    Source s{inst, {0, 0, 0}, 0, 0};
    for (int n : node_numbers(inst, nt))
        if (s.nnodes < 3) s.nodes[s.nnodes++] = n;
    g_sources.push_back(s);
    return 1;
}

// The sub-circuit comes from nl_subckt, which WriteBlkBlock has set for the current net. The port
// is not known yet; EndExcitationBlock supplies the port nodes and WriteExcitations picks the
// match. More than two nodes are an error and nothing is recorded.
int FindExctModelNode(PnlHandle inst, const NodeTable& nt) {
    if (int(g_excitations.size()) >= kMaxSources) {
        nl_inst_msg('e', inst, "Exitation array overflow\n");
        return 0;
    }
    std::vector<int> nodes = node_numbers(inst, nt);
    if (nodes.size() > 2) {
        nl_inst_msg('e', inst, "Internal Error in FindExctModelNode\n");
        return 0;
    }
    Excitation e;
    e.subckt = nl_subckt;
    e.inst = inst;
    e.nnodes = int(nodes.size());
    for (int i = 0; i < e.nnodes; ++i) e.nodes[i] = nodes[size_t(i)];
    g_excitations.push_back(std::move(e));
    return 1;
}

// `closed` keeps a later call for a net of the same name from replacing port nodes already stored.
void EndExcitationBlock(PnlHandle net, const std::vector<int>& portNodes) {
    for (Excitation& e : g_excitations)
        if (!e.closed && e.subckt == TnOf(net)) {
            e.portNodes = portNodes;
            e.closed = true;
        }
}

bool HasSources() { return !g_sources.empty(); }
bool HasExcitations() { return !g_excitations.empty(); }

void WriteDrivingSources(PnlHandle top) {
    // Sources joined through a shared first node, or chained through their other node, drive
    // the top net's port that one of them touches.
    const std::vector<int> ports = top_port_nodes(top);
    const size_t n = g_sources.size();
    std::vector<size_t> group(n);
    for (size_t i = 0; i < n; ++i) group[i] = i;
    // Finds the representative of a group and shortens the chain on the way, so later lookups are
    // direct.
    std::function<size_t(size_t)> root = [&](size_t i) { return group[i] == i ? i : group[i] = root(group[i]); };
    // Looks at the first nodes of both, then at the further nodes of a against all of b. As this
    // is not symmetric, the caller tests each pair both ways round.
    auto shares = [](const Source& a, const Source& b) {
        if (a.nnodes && b.nnodes && a.nodes[0] == b.nodes[0]) return true;
        for (int x = 1; x < a.nnodes; ++x)
            for (int y = 0; y < b.nnodes; ++y)
                if (a.nodes[x] == b.nodes[y]) return true;
        return false;
    };
    for (size_t i = 0; i < n; ++i)
        for (size_t j = i + 1; j < n; ++j)
            if (shares(g_sources[i], g_sources[j]) || shares(g_sources[j], g_sources[i])) group[root(i)] = root(j);
    for (size_t i = 0; i < n; ++i) {
        if (g_sources[i].port) continue;
        // The first source of the group that touches a top port decides for all. With top ports on
        // nodes 1 and 3, sources on 3-5 and 5-8 are joined through node 5; node 3 is the second
        // port, so both get port 2. A group that touches none keeps 0.
        int port = 0;
        for (size_t j = 0; j < n && !port; ++j) {
            if (root(j) != root(i)) continue;
            for (int k = 0; k < g_sources[j].nnodes && !port; ++k)
                for (size_t p = 0; p < ports.size(); ++p)
                    if (ports[p] == g_sources[j].nodes[k]) {
                        port = int(p) + 1;
                        break;
                    }
        }
        for (size_t j = 0; j < n; ++j)
            if (root(j) == root(i)) g_sources[j].port = port;
    }

    CktLineOut("NEXC\n");
    for (const Source& s : g_sources) {
        PnlHandle inst = s.inst;
        ckt_current = inst;
        // Messages below use nl_subckt as locator, and it still names whatever net was handled
        // last.
        nl_subckt = TnOf(xxownernet(inst, 0));
        const char* option = nl_prop(inst, "option", 0x200);
        if (option && !nl_is_one_of(option, {"E", "J", "P"}))
            nl_inst_msg('w', inst, "Property *option* must be set correctly.\n");
        const char* type = nl_prop(inst, "type", 0x200);
        const std::string lead = CktInactive(inst) ? "*" : " ";
        // A known modulation type takes precedence over "option". The port number is attached
        // directly, as in "QAM2".
        if (type && nl_is_one_of(type, {"GMSK", "DQPSK", "PSKM", "QAM", "IS95", "GFSK"})) {
            CktLine(lead + type + std::to_string(s.port));
        } else if (option) {
            CktLine(lead + option + std::to_string(s.port));
        } else {
            nl_inst_msg('w', inst, "Required Property not found in nonlinear driving source.\n");
            // Leaves a comment in place of the statement, and the remaining sources are still
            // written.
            CktLineOut("* Required Property not found in nonlinear driving source.\n");
            continue;
        }
        WriteCircuitElement(inst, "sour");
    }
    ckt_current = nullptr;
    CktLineOut("END\n");
}

// Writes one line per sub-circuit, in the order of its first excitation, and gathers all its
// records there. `handled` stops the outer loop from starting a second line for the same
// sub-circuit. It stays set, so a second call would write no records.
void WriteExcitations() {
    CktLineOut("EXCT\n");
    for (size_t i = 0; i < g_excitations.size(); ++i) {
        if (g_excitations[i].handled) continue;
        CktLine(g_excitations[i].subckt);
        for (size_t j = i; j < g_excitations.size(); ++j) {
            Excitation& e = g_excitations[j];
            if (e.subckt != g_excitations[i].subckt) continue;
            e.handled = true;
            // The default is the port count, used when no port lies on a node of the excitation.
            // With port nodes 4, 7, 9 and an excitation on 7, k becomes 2 and a property P of
            // value 1 is written as "P2 = 1".
            int k = int(e.portNodes.size());
            for (size_t p = 0; p < e.portNodes.size(); ++p)
                if (std::find(e.nodes, e.nodes + e.nnodes, e.portNodes[p]) != e.nodes + e.nnodes) {
                    k = int(p) + 1;
                    break;
                }
            Listing props;
            props.n = xxproptbl(e.inst, &props.a, nullptr, 0x402);
            for (int q = 0; q < props.n; ++q) {
                const char* pn = xxpropname(props[q]);
                const char* v = xxpropval(props[q]);
                if (pn && v) CktLine(" " + std::string(pn) + std::to_string(k) + " = " + v);
            }
        }
        CktLineOut("\n");
    }
    CktLineOut("END\n");
}

// The lists hold instance handles of the design just netlisted, which is released at the end of a
// run; left in place, they would reach the next run as stale entries.
void control_reset() {
    ckt_separator = " ";
    ckt_tones = 1;
    g_terms.clear();
    g_sources.clear();
    g_excitations.clear();
}
