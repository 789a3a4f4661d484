// Design files (pages of a multi-page schematic), design2 files (a whole design with its
// back-annotation data) and imf files (a flat netlist of instances, nodes and aliases).
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "internal.h"
#include "plat/paths.h"
#include "plat/savefile.h"

// Reads designs made of several pages, and flat imf netlists, into PnlNet records, and writes
// design2 files back. A page list comes from xxrddsnfn or, for a design2 file, from xxfindmpg;
// xxrddsnnets then reads each page and gives it a symbol definition, and xxrddsn, which needs
// both, places every page as an instance and lifts its hierarchical ports to the parent. The
// design2 reader fills the shared record d2, which xxfindmpg and xxwritedsn consult later. The imf
// reader builds straight into xxcurnet.
#define XXMODULE "netlist/pnl/src/dsn"

// One block of the [sch:sym] section or one child line in it. Heads are of kind T, D, s or t and
// are linked in file order; their children are of kind c. For a page, the child's name is the page
// and its value the name of the page's instance.
struct Design2Entry {
    Design2Entry* next;
    char kind;
    char* name;
    char* value;
    Design2Entry* children;
};

namespace {
struct Design2 {
    // Set once both required sections have been read and a T entry found. Until then xxfindmpg
    // finds nothing and xxwritedsn refuses.
    bool present = false;
    Design2Entry* entries = nullptr;
    PnlProperty* attributes = nullptr;
    SavedLine* tools = nullptr;
    SavedLine* comments = nullptr;
    char* path = nullptr;
    // The net made for the file. Its "file" property tells xxwritedsn where to write when no name
    // is given.
    PnlNet* net = nullptr;
} d2;

std::string pageName(const char* word) {
    std::string s = word;
    // The dot is sought in the last path component alone, so "lib.v2\amp.1" gives "lib.v2\amp" and
    // a dot in a folder name does no harm. The subtraction needs PathTail to return a pointer into
    // word.
    const char* tail = PathTail(word);
    const char* dot = strrchr(tail, '.');
    if (dot) s.resize(size_t(dot - word));
    return s;
}

std::vector<std::string> words(const char* text) {
    // Null text gives no words, and runs of spaces or tabs count as one separator, so no word is
    // empty.
    std::vector<std::string> w;
    const char* p = text;
    while (p && *p) {
        while (*p == ' ' || *p == '\t') ++p;
        if (!*p) break;
        const char* e = p;
        while (*e && *e != ' ' && *e != '\t') ++e;
        w.emplace_back(p, size_t(e - p));
        p = e;
    }
    return w;
}

Design2Entry* newEntry(char kind, const char* name, const char* value) {
    // The links next and children are not set here: the code counts on xxcalmem handing out zeroed
    // memory.
    Design2Entry* e = static_cast<Design2Entry*>(xxcalmem(&xxalbuf, sizeof(Design2Entry)));
    if (!e) return nullptr;
    e->kind = kind;
    e->name = name ? xxalstr(&xxalbuf, name) : nullptr;
    e->value = value ? xxalstr(&xxalbuf, value) : nullptr;
    return e;
}

unsigned imfFlags(const char* text) {
    // The prefixes are compared with case: "IO:2" gets PR_LIB, while "io:2" counts as a user
    // property.
    for (const char* k : {"orn:", "X:", "Y:", "IO:", "group:"})
        if (strncmp(text, k, strlen(k)) == 0) return PR_LIB;
    return PR_USER;
}

PnlProperty* textProp(const char* text, unsigned flags) {
    // The property keeps its text whole and is not linked to an owner; that is left to the caller.
    PnlProperty* p = static_cast<PnlProperty*>(xxcalmem(&xxalbuf, sizeof(PnlProperty)));
    if (!p) return nullptr;
    p->type = T_PROP;
    p->flags = uint16_t(flags);
    p->text = xxalstr(&xxalbuf, text);
    return p;
}
}  // namespace

// Forgets the pointers and releases none of the memory behind them.
void xxfreedsn2() { d2 = Design2{}; }

// ---- design files ----------------------------------------------------------------

int xxrddsnfn(PnlNet* net) {
    XXENTER("xxrddsnfn");
    XXText list;
    list.add("", 0);
    // Names may be spread over several lines: "a.1 b.1" followed by "c.1" ends up as "a.1 b.1
    // c.1". The next character is peeked at, so a section header stays unread for whoever reads
    // on.
    for (;;) {
        int c = xxpeek();
        if (c == EOF || c == '[') break;
        char* line = xxrdline();
        if (!line) break;
        if (line[0] == '#') continue;
        for (const std::string& w : words(line)) {
            if (list.n) list.addc(' ');
            list.add(w.c_str());
        }
    }
    if (!list.n) {
        list.release();
        xxmessage("en", "no filenames in file");
        return 0;
    }
    // The list is copied into xxalbuf because the working buffer is released on the next line.
    net->pagelist = xxalstr(&xxalbuf, list.c_str());
    list.release();
    if (xxDebug) xxmessage("m", "Design file %s includes:\n%s", net->name, net->pagelist);
    return 1;
}

static void xxmksymdef(PnlNet* page, PnlSymbolDef* def) {
    PnlHandle* a = nullptr;
    // Gives the definition one port for each port of the page, so that the page can be placed like
    // a symbol. The links and properties are shared with the page's ports, not copied.
    int n = xxmaketbl(page->ports, &a, nullptr);
    for (int i = 0; i < n; ++i) {
        PnlPort* pp = static_cast<PnlPort*>(a[i]);
        PnlPort* dp = xxnewvport(def, def->ports, pp->name, nullptr);
        if (!dp) continue;
        dp->links = pp->links;
        dp->props = pp->props;
        dp->flags |= pp->flags | PF_VIRT;
    }
    free(a);
    xxfixnewsymdef(def, nullptr);
    // DF_READ marks the definition as complete, which keeps xxrddsnnets from building it again
    // when the same page is named twice.
    def->flags |= DF_READ | DF_DESIGN;
}

int xxrddsnnets(PnlNet* net) {
    XXENTER("xxrddsnnets");
    // The flag is up while the pages of this net are being read. A page found with it set is one
    // whose own reading is still under way, as when A lists B and B lists A.
    net->flags |= NF_BUSY;
    int ok = 1;
    for (const std::string& w : words(net->pagelist)) {
        std::string pn = pageName(w.c_str());
        PnlNet* page = xxnewnetdef(pn.c_str(), nullptr);
        if (!page) {
            ok = 0;
            break;
        }
        if (page->flags & NF_BUSY) {
            xxmessage("e", "recursive schematic calls itself: %s", pn.c_str());
            ok = 0;
            break;
        }
        // A page that fails to read makes the result 0, but the loop goes on so that the remaining
        // pages are read too. With RF_NOPAGES nothing is read and the definition is made from the
        // ports the net has.
        if (!(xxdesign->readflags & RF_NOPAGES) && !xxrdnet(page, nullptr)) {
            ok = 0;
            continue;
        }
        PnlSymbolDef* def = xxnewsymdef(pn.c_str());
        if (def && !(def->flags & (DF_READ | DF_FAILED))) xxmksymdef(page, def);
    }
    // The loop is left with break, not return, so that every way out passes here and clears the
    // flag.
    net->flags &= ~NF_BUSY;
    return ok;
}

int xxrddsn(PnlNet* net) {
    XXENTER("xxrddsn");
    int counter = 0;
    std::vector<PnlSymbol*> pages;
    // Walks the recorded children in step with the words of the page list, which xxfindmpg built
    // from those same children.
    Design2Entry* child = net->pages;
    for (const std::string& w : words(net->pagelist)) {
        std::string pn = pageName(w.c_str());
        // Both lookups rely on xxrddsnnets having run for this net: it made the net and the
        // definition that are sought here under the same page name.
        PnlSymbolDef* def = static_cast<PnlSymbolDef*>(xxfindsymdef(nullptr, pn.c_str(), 0));
        if (!def) {
            xxmessage("ei", "phase error in multi-page schematic");
            return 0;
        }
        if (!xxfindnet(pn.c_str(), 0)) {
            xxmessage("ei", "phase error 2 in multi-page schematic");
            return 0;
        }
        PnlSymbol* s = xxnewsym(net, def, def->nports);
        if (!s) return 0;
        std::string name;
        // A design2 file supplies the instance name. Otherwise it is the "tn" text, a "#" and a
        // counter shared by all pages: with "tn" equal to PAGE on two pages, PAGE#0 and PAGE#1;
        // without "tn", #0 and #1.
        if (net->pages) {
            XXASSERT(child != nullptr);
            name = child && child->value ? child->value : "";
            if (child) child = child->next;
        } else {
            PnlHandle tn = xxfindprop(s, "tn", 0);
            name = std::string(tn ? xxpropfval(tn) : "") + "#" + std::to_string(counter++);
        }
        PnlProperty* id = xxalprop(PR_LIB, "id", name.c_str());
        if (id) {
            // The id becomes the whole property list of the instance, so its link is cleared
            // first.
            id->next = nullptr;
            s->props = id;
        }
        s->name = xxalstr(&xxalbuf, name.c_str());
        xxfixnewsym(net, s);
        s->flags |= SF_PAGE;
        xxcports(net, s);
        pages.push_back(s);
    }
    // Runs after all pages have been placed. Just the page ports with every bit of PF_HIERP set
    // are raised to the parent, and they share links and properties with the page's port.
    for (PnlSymbol* s : pages) {
        PnlSymbolDef* d = s->def;
        for (int i = 0; d->portarray && i < d->nports; ++i) {
            PnlPort* dp = d->portarray[i];
            if ((dp->flags & PF_HIERP) != PF_HIERP) continue;
            PnlPort* np = xxnewvport(net, net->ports, dp->name, nullptr);
            if (!np) continue;
            np->links = dp->links;
            np->props = dp->props;
            np->flags = uint16_t(dp->flags | PF_VIRT);
        }
    }
    // The parent's ports are connected last, when all of them exist.
    xxcnetports(net, net->ports);
    return 1;
}

// ---- imf files -------------------------------------------------------------------

static int imfSimulation(PnlObj* owner, const char* section, void*) {
    PnlNet* net = static_cast<PnlNet*>(owner);
    char word[512];
    for (;;) {
        // The first character chooses the kind of record and is not consumed, so a "[" is left for
        // the next section. The end of the file is an error here, since the [detail] section must
        // still follow.
        int c = xxpeek();
        if (c == '#') {
            xxpurgeline();
            continue;
        }
        if (c == '[') return 1;
        if (c == EOF) {
            xxmessage("enl", "Premature end of file in %s section", "[simulation]");
            return 0;
        }
        if (c == 'p') {
            char name[512];
            // The first three characters of the name word are skipped, so it needs at least four
            // to leave a port name.
            if (!xxrdstr(word, sizeof word) || strcmp(word, "port") != 0 || !xxrdstr(name, sizeof name) ||
                strlen(name) < 4) {
                xxmessage("enl", "bad port record");
                return 0;
            }
            PnlPort* vp = xxnewvport(net, net->ports, name + 3, nullptr);
            PnlProperty* p = xxrdprop();
            if (p && vp) xxfixnewprop(vp, p, imfFlags(p->text));
            xxpurgeline();
        } else if (c == 't') {
            // The word buffer is used twice: first for the keyword, then for the technology. A
            // malformed line is reported, but the section goes on.
            if (xxrdstr(word, sizeof word) && strcmp(word, "tech") == 0 && xxrdstr(word, sizeof word)) {
                PnlProperty* p = xxalprop(PR_LIB, "technology", word);
                if (p) xxlinkprop(net, p, 2);
            } else {
                xxmessage("enl", "invalid technology line");
            }
            xxpurgeline();
        } else if (c == '\n' || c == '\r') {
            xxpurgeline();
        } else {
            xxmessage("enl", "Unrecognized record in %s section", "[simulation]");
            return 0;
        }
    }
}

struct PortEntry {
    std::string port, node, io, group;
    // The first flag tells that the entry had a parenthesis, the second that what followed was
    // malformed. The parser just notes this; imfInstance reports it when it builds a new
    // definition.
    bool paren = false, bad = false;
};

// One "U" record: its words after the "U" are properties, and "ports:N" is followed by N
// entries port:node or port:node(io,group).
static int imfInstance(PnlNet* net) {
    char word[2048];
    std::string bn, prim, id;
    bool hasBn = false, hasPrim = false, hasId = false;
    // Stays -1 when the record has no ports word, so that a node record can be refused even for
    // "ports:0".
    int nports = -1;
    std::vector<PortEntry> entries;
    std::vector<std::string> kept;
    int count = 0;
    // Errors set this flag while the reading goes on, so several faults of one record are reported
    // before it is refused.
    bool fail = false;
    while (xxrdstr(word, sizeof word)) {
        ++count;
        std::string w = word;
        auto value = [&](size_t n) { return w.substr(n); };
        if (w.compare(0, 3, "bn:") == 0) {
            bn = value(3);
            hasBn = true;
            if (bn.empty()) {
                xxmessage("enl", "null \"bn\" property");
                fail = true;
            }
        } else if (w.compare(0, 6, "ports:") == 0) {
            std::string v = value(6);
            if (!strisdigits(v.c_str())) {
                xxmessage("enl", "invalid ports property: \"%s\"", w.c_str());
                fail = true;
                continue;
            }
            nports = atoi(v.c_str());
            for (int i = 0; i < nports; ++i) {
                if (!xxrdstr(word, sizeof word)) {
                    xxmessage("enl", "not as many ports in record as in \"ports:\" entry");
                    fail = true;
                    break;
                }
                PortEntry e;
                std::string t = word;
                // For "OUT:N5(2,A)" the port is OUT, the node N5, the io 2 and the group A. An
                // entry without a colon, or with nothing after it, is an error.
                size_t c = t.find(':');
                if (c == std::string::npos || c + 1 >= t.size()) {
                    xxmessage("enl", "no node specified in port entry");
                    fail = true;
                    continue;
                }
                e.port = t.substr(0, c);
                std::string rest = t.substr(c + 1);
                size_t par = rest.find('(');
                e.node = rest.substr(0, par);
                if (par != std::string::npos) {
                    e.paren = true;
                    // The comma must come before the closing parenthesis, and that must be the
                    // last character; otherwise the entry is marked and its io and group stay
                    // empty.
                    size_t comma = rest.find(',', par), close = rest.find(')', par);
                    if (comma == std::string::npos || close == std::string::npos || comma > close ||
                        close + 1 != rest.size())
                        e.bad = true;
                    else {
                        e.io = rest.substr(par + 1, comma - par - 1);
                        e.group = rest.substr(comma + 1, close - comma - 1);
                    }
                }
                entries.push_back(e);
            }
        } else if (w.compare(0, 10, "primitive:") == 0 || w == "primitive") {
            // The length test keeps substr within bounds for the bare word "primitive", which has
            // nine characters; both that and "primitive:" count as a null value.
            prim = w.size() > 10 ? value(10) : "";
            hasPrim = true;
            if (prim.empty()) {
                xxmessage("enl", "null \"primitive\" property");
                fail = true;
            }
        } else if (w.compare(0, 3, "id:") == 0) {
            id = value(3);
            hasId = true;
            if (id.empty()) {
                xxmessage("enl", "null \"id\" property");
                fail = true;
            }
        } else {
            kept.push_back(w);
        }
    }
    // The rest of the line is dropped before any return below, so the next record starts on a line
    // of its own.
    xxpurgeline();
    if (fail) return 0;
    if (!count || (!hasBn && !hasPrim)) {
        xxmessage("enl", "no primitive or bn, must have one or the other");
        return 0;
    }
    auto keptList = [&](PnlObj* owner) {
        for (const std::string& k : kept) {
            PnlProperty* p = textProp(k.c_str(), imfFlags(k.c_str()));
            if (p) xxlinkprop(owner, p, 2);
        }
    };
    // A primitive of N or *N* describes a node, not an instance: its words become properties of
    // the node named by the id.
    if (hasPrim && (prim == "N" || prim == "*N*")) {
        if (nports >= 0) {
            xxmessage("enl", "ports specified on node (primtive:N)");
            return 0;
        }
        if (!hasId) {
            xxmessage("enl", "missing id property on node");
            return 0;
        }
        // A node has no symbol definition to carry the bn, so it goes back among the ordinary
        // properties.
        if (hasBn) kept.push_back("bn:" + bn);
        PnlNode* node = xxnewnode(net, id.c_str(), nullptr, nullptr);
        if (!node) return 0;
        if (!xxisprop(node->props)) {
            keptList(node);
        } else {
            // The node already has properties, so the new ones are gathered on a temporary owner
            // and then merged, not linked straight on.
            PnlNode tmp{};
            tmp.type = T_NODE;
            keptList(&tmp);
            xxmergeprops(node, tmp.props, 2);
        }
        return 1;
    }
    std::string defname = bn;
    // Without a bn the name is made from up to three ports and the primitive: ports A, B, C and D
    // with primitive Q give "_A_B_C_Q". Records that yield the same name share one definition.
    if (!hasBn) {
        for (size_t i = 0; i < entries.size() && i < 3; ++i) defname += "_" + entries[i].port;
        defname += "_" + prim;
    }
    PnlSymbolDef* def = xxnewsymdef(defname.c_str());
    if (!def) return 0;
    // A definition that was read before, or failed, is left unchanged; this record then adds just
    // an instance of it.
    bool fresh = !(def->flags & (DF_READ | DF_FAILED));
    if (hasPrim) {
        // Without a bn the primitive belongs to the shared definition. With both, it stays a
        // property of this instance.
        if (!hasBn) {
            if (fresh) {
                PnlProperty* p = xxalprop(0x12, "primitive", prim.c_str());
                if (p) xxlinkprop(def, p, 2);
                def->flags |= DF_PRIM;
            }
        } else {
            kept.push_back("primitive:" + prim);
        }
    }
    if (fresh) {
        // The first record of a definition fixes its port names; later ones are checked against
        // them when their ports are connected.
        for (const PortEntry& e : entries) {
            PnlPort* dp = xxnewvport(def, def->ports, e.port.c_str(), nullptr);
            if (e.bad) {
                xxmessage("enl", "bad port entry");
                return 0;
            }
            if (dp && e.paren) {
                if (PnlProperty* p = xxalprop(PR_LIB, "IO", e.io.c_str())) xxlinkprop(dp, p, 2);
                if (PnlProperty* p = xxalprop(PR_LIB, "group", e.group.c_str())) xxlinkprop(dp, p, 2);
            }
        }
        xxfixnewsymdef(def, hasBn ? (bn + ".sym").c_str() : nullptr);
        def->flags |= DF_READ;
    }
    PnlSymbol* s = xxnewsym(net, def, int(entries.size()));
    if (!s) return 0;
    keptList(s);
    if (hasId) {
        PnlProperty* p = xxalprop(PR_USER, "id", id.c_str());
        if (p) xxlinkprop(s, p, 1);
        s->name = xxalstr(&xxalbuf, id.c_str());
    }
    // Settled before its ports connect, so that the nodes know a primitive from a
    // hierarchical instance (as in the schematic reader).
    xxfixnewsym(net, s);
    // The instance's ports come from the definition, so a port name that the first record did not
    // have is not found, and the section fails.
    for (const PortEntry& e : entries) {
        PnlObj* ip = xxfsp(s, e.port.c_str(), 0);
        if (!ip) {
            xxmessage("e", "different instances of symbol %s have different port names", def->name);
            return 0;
        }
        xxnewnode(net, e.node.c_str(), ip, nullptr);
    }
    return 1;
}

static int imfDetail(PnlObj* owner, const char* section, void*) {
    PnlNet* net = static_cast<PnlNet*>(owner);
    int records = 0;
    char a[1024], b[1024];
    for (;;) {
        xxarenaroom(1024);
        int c = xxpeek();
        if (c == '#') {
            xxpurgeline();
            continue;
        }
        if (c == '\n' || c == '\r') {
            xxpurgeline();
            continue;
        }
        // Either a new section or the end of the file closes this one normally. A section without
        // records brings a warning and still succeeds.
        if (c == '[' || c == EOF) {
            if (!records) xxmessage("wnl", "Empty %s section", "[detail]");
            return 1;
        }
        ++records;
        if (c == '=') {
            char eq[4];
            xxrdstr(eq, sizeof eq);
            // Both words need a colon, and the node name is what follows the first one: "= x:A
            // x:B" makes A and B aliases. The words are copies, so the line can be dropped before
            // they are checked.
            bool ok = xxrdstr(a, sizeof a) && xxrdstr(b, sizeof b);
            const char* ca = ok ? strchr(a, ':') : nullptr;
            const char* cb = ok ? strchr(b, ':') : nullptr;
            xxpurgeline();
            if (!ca || !cb) {
                xxmessage("enl", "invalid alias (\"=\") entry");
                return 0;
            }
            PnlNode* n1 = xxnewnode(net, ca + 1, nullptr, nullptr);
            PnlNode* n2 = xxnewnode(net, cb + 1, nullptr, nullptr);
            xxnodealias(n1, n2);
        } else if (c == 'U') {
            char u[4];
            xxrdstr(u, sizeof u);
            // One bad instance record ends the whole section with a failure.
            if (!imfInstance(net)) return 0;
        } else {
            xxmessage("enl", "unrecognized record in %s section", "[detail]");
            return 0;
        }
    }
}

int xxrdimf() {
    XXENTER("xxrdimf");
    PnlNet* net = xxcurnet;
    ElapsedSeconds();
    // The sections are read in a fixed order. A failure in [simulation] or [detail] fails the
    // file, while the results for [tools] and [comments] are not checked.
    if (!xxrdsection(net, "[simulation]", imfSimulation, nullptr, 1)) return 0;
    xxrdsection(net, "[tools]", xxsvsec, &net->tools, 0);
    // The net's ports come from [simulation] and are connected before [detail] adds nodes and
    // instances.
    xxcnetports(net, net->ports);
    if (!xxrdsection(net, "[detail]", imfDetail, nullptr, 1)) return 0;
    if (xxpeek() == '[') xxrdsection(net, "[comments]", xxsvsec, &net->comments, 0);
    if (xxVerbose) xxmessage("m", "Read in %s (%ld)", net->name, ElapsedSeconds());
    return 1;
}

// ---- design2 files ---------------------------------------------------------------

int xxfindmpg(PnlNet* net) {
    if (!d2.present) return 0;
    Design2Entry* entry = nullptr;
    for (Design2Entry* e = d2.entries; e; e = e->next) {
        // The name *top* stands for the T entry. Any other net is compared with the D entries,
        // whose stored names end in "@D", so the net's name must carry that ending too.
        if (strcmp(net->name, "*top*") == 0 ? e->kind == 'T' : (e->kind == 'D' && strcieql(e->name, net->name))) {
            entry = e;
            break;
        }
    }
    if (!entry) {
        if (strcmp(net->name, "*top*") == 0) XXASSERT(false);
        return 0;
    }
    // Leaves the children for xxrddsn to take the instance names from, and the page list for
    // xxrddsnnets. The trailing space in the list does no harm, as words() skips blanks.
    net->pages = entry->children;
    XXText list;
    list.add("", 0);
    for (Design2Entry* c = entry->children; c; c = c->next) {
        list.add(c->name ? c->name : "");
        list.addc(' ');
    }
    net->pagelist = xxalstr(&xxalbuf, list.c_str());
    list.release();
    return 1;
}

PnlNet* xxrddsn2(const char* fname) {
    XXENTER("xxrddsn2");
    // Whatever an earlier design2 file left is dropped first, so a failed read does not leave old
    // data marked present.
    d2 = Design2{};
    bool haveSchSym = false, haveAttr = false;
    char* line = xxrdline();
    // path lines
    for (; line; line = xxrdline()) {
        if (line[0] == '#') continue;
        if (line[0] == '[') break;
        if (line[0] == 'p' && (line[1] == ' ' || line[1] == '\t')) {
            std::vector<std::string> w = words(line + 1);
            d2.path = xxalstr(&xxalbuf, w.empty() ? "" : w[0].c_str());
            // A path other than the current data path brings a warning, and the reading continues.
            if (!strcieql(d2.path, GetDataPath()))
                xxmessage("w", "%s:\n\tdurodid path=%s\n\t%s path=%s",
                          "Path specified differs from that used to create schematic", d2.path,
                          xxprefix && *xxprefix ? xxprefix : "Extract", GetDataPath());
            continue;
        }
        // Before the first section just comments and path lines are accepted; anything else
        // returns null without a message.
        return nullptr;
    }
    Design2Entry* last = nullptr;
    // Every branch must leave line at the next section header, or null at the end of the file; the
    // loop depends on it.
    while (line) {
        if (strcieql(line, "[sch:sym]")) {
            haveSchSym = true;
            line = xxrdline();
            while (line && line[0] != '[') {
                char k = line[0];
                if (k == '#' || !k) {
                    line = xxrdline();
                    continue;
                }
                Design2Entry* e = nullptr;
                if (k == 'T') {
                    e = newEntry('T', nullptr, nullptr);
                } else if ((k == 'D' || k == 's' || k == 't') && line[1]) {
                    std::vector<std::string> w = words(line + 2);
                    std::string nm = w.empty() ? "" : w[0];
                    // The ending sets design names apart: "D amp" is stored as "amp@D", which
                    // xxfindmpg matches and writeDesign2 takes off again.
                    if (k == 'D') nm += "@D";
                    e = newEntry(k, nm.c_str(), nullptr);
                } else {
                    xxmessage("ne", "Invalid line in file");
                    return nullptr;
                }
                if (!e) return nullptr;
                if (last)
                    last->next = e;
                else
                    d2.entries = e;
                last = e;
                Design2Entry* lastChild = nullptr;
                // Lines starting with 'c' belong to the entry above. A missing name or value
                // becomes an empty string, and the block must close with a line starting with '_',
                // even when it has no children.
                for (line = xxrdline(); line && line[0] == 'c'; line = xxrdline()) {
                    std::vector<std::string> w = words(line + 1);
                    Design2Entry* c = newEntry('c', w.size() > 0 ? w[0].c_str() : "", w.size() > 1 ? w[1].c_str() : "");
                    if (!c) return nullptr;
                    if (lastChild)
                        lastChild->next = c;
                    else
                        e->children = c;
                    lastChild = c;
                }
                if (!line || line[0] != '_') {
                    xxmessage("ne", "Invalid line in file");
                    return nullptr;
                }
                line = xxrdline();
            }
        } else if (strcieql(line, "[attributes]")) {
            haveAttr = true;
            line = xxrdline();
            while (line && line[0] != '[') {
                if (line[0] == '#' || !line[0]) {
                    line = xxrdline();
                    continue;
                }
                std::vector<std::string> w = words(line);
                // Nine words are the least: the "p", seven placement values and one word of text.
                // "p a b 10 20 1 0 1 NF:3" gives path a, symid b, tx 10, ty 20, scale 1, rot 0,
                // display 1 and the text NF:3.
                if (w.size() < 9 || w[0] != "p") {
                    xxmessage("ne", "Invalid line in file");
                    return nullptr;
                }
                std::string text;
                // The text may have several words; they are joined by single spaces, so runs of
                // blanks in it are not kept.
                for (size_t i = 8; i < w.size(); ++i) text += (i > 8 ? " " : "") + w[i];
                PnlProperty* a = textProp(text.c_str(), PR_ATTR);
                if (!a) return nullptr;
                const char* names[] = {"path", "symid", "tx", "ty", "scale", "rot", "display"};
                PnlProperty* tail = nullptr;
                for (int i = 0; i < 7; ++i) {
                    PnlProperty* s = xxalprop(PR_GRAPHIC, names[i], w[size_t(i) + 1].c_str());
                    if (!s) continue;
                    if (tail)
                        tail->next = s;
                    else
                        a->sub = s;
                    tail = s;
                }
                // Each attribute goes to the front, so the list runs in the reverse order of the
                // file.
                a->next = d2.attributes;
                d2.attributes = a;
                line = xxrdline();
            }
        } else if (strcieql(line, "[tools]") || strcieql(line, "[comments]")) {
            SavedLine** head = strcieql(line, "[tools]") ? &d2.tools : &d2.comments;
            xxsvsec(nullptr, line, head);
            line = xxrdline();
        } else {
            xxmessage("en", "Unrecognized section: %s.", line);
            // An unknown section is reported and skipped up to the next header. When no header
            // follows, the read fails.
            do { line = xxrdline(); } while (line && line[0] != '[');
            if (!line) return nullptr;
        }
    }
    if (!haveSchSym || !haveAttr) return nullptr;
    d2.present = true;
    Design2Entry* top = nullptr;
    for (Design2Entry* e = d2.entries; e; e = e->next)
        if (e->kind == 'T') top = e;
    if (!top) {
        XXASSERT(false);
        d2.present = false;
        return nullptr;
    }
    // A top entry with exactly one page gives the net that page's own name. With several pages, or
    // none, the net is *top*, and xxfindmpg looks up its pages.
    const char* netName = top->children && !top->children->next ? top->children->name : "*top*";
    PnlNet* net = xxnewnetdef(netName, nullptr);
    if (!net) return nullptr;
    net->uses++;
    net->tools = d2.tools;
    net->comments = d2.comments;
    // Remembers the file's name for a later xxwritedsn without an argument.
    PnlProperty* f = xxalprop(PR_LIB, "file", fname);
    if (f) xxlinkprop(net, f, 2);
    d2.net = net;
    if (xxDsnDebug) (void)xxwritedsn("stdout");  // a debugging dump
    return net;
}

// A tools line "t <date words> extracted <program> ...": the program word, or null when
// the line is not of that form.
static bool toolsProgram(const char* line, std::string* prog) {
    // A line is split at blanks: after the "t" come five date words, of which the third and the
    // fifth must start with a number, then one more word, and the program is the eighth.
    std::vector<std::string> w = words(line);
    if (w.size() < 8 || w[0] != "t") return false;
    int dummy;
    if (sscanf(w[3].c_str(), "%d", &dummy) != 1 || sscanf(w[5].c_str(), "%d", &dummy) != 1) return false;
    *prog = w[7];
    return true;
}

static bool writeDesign2(FILE* f) {
    fprintf(f, "[design2]\n");
    fprintf(f, "p %s\n", d2.path ? d2.path : "");
    fprintf(f, "[sch:sym]\n");
    for (Design2Entry* e = d2.entries; e; e = e->next) {
        if (e->kind == 'T') {
            fprintf(f, "T\n");
        } else {
            std::string nm = e->name ? e->name : "";
            // The "@D" added on reading is taken off, so the file gets the name it had.
            if (e->kind == 'D' && nm.size() >= 2 && nm.compare(nm.size() - 2, 2, "@D") == 0) nm.resize(nm.size() - 2);
            fprintf(f, "%c %s\n", e->kind, nm.c_str());
        }
        for (Design2Entry* c = e->children; c; c = c->next)
            fprintf(f, "%c %s %s\n", c->kind, c->name ? c->name : "", c->value ? c->value : "");
        fprintf(f, "_\n");
    }
    fprintf(f, "[tools]\n");
    SavedLine* prev = nullptr;
    // Lines of other programs are copied. A line of this program is unlinked and not written,
    // because a new one follows below, so repeated runs do not pile up entries. A malformed line
    // stays in the list but is not written.
    for (SavedLine* l = d2.tools; l;) {
        std::string prog;
        SavedLine* next = l->next;
        bool form = toolsProgram(l->text ? l->text : "", &prog);
        if (!form) {
            xxmessage("m", "WARNING: Error in [tools] section of design file");
            prev = l;
        } else if (strcieql(prog.c_str(), xxprefix ? xxprefix : "")) {
            if (prev)
                prev->next = next;  // our own earlier extraction line
            else
                d2.tools = next;
        } else {
            fprintf(f, "%s\n", l->text);
            prev = l;
        }
        l = next;
    }
    // The head of the list may have been unlinked, so the net's pointer is brought up to date.
    if (d2.net) d2.net->tools = d2.tools;
    time_t now = time(nullptr);
    char date[32];
    ctime_r(&now, date);
    // The precision of 24 cuts off the newline that ctime_r puts after the date.
    fprintf(f, "t %24.24s extracted %s -k %s -p %s\n", date, xxprefix ? xxprefix : "", GetKitPath(), GetDataPath());
    // The header is needed even with nothing under it: xxrddsn2 rejects a file without an
    // [attributes] section.
    fprintf(f, "[attributes]\n");
    fprintf(f, "[comments]\n");
    for (SavedLine* l = d2.comments; l; l = l->next) fprintf(f, "%s\n", l->text ? l->text : "<NULL>");
    fflush(f);
    // The flush comes first, so that an error in the buffered output shows in the result.
    return !ferror(f);
}

int xxwritedsn(const char* fname) {
    XXENTER("xxwritedsn");
    if (!d2.present) {
        xxmessage("en", "No .dsn file to back annotate.");
        return 0;
    }
    std::string name;
    if (fname) {
        name = fname;
    } else {
        PnlProperty* f = d2.net ? xxownprop(d2.net, "file") : nullptr;
        if (!f || !xxproprval(f)) {
            xxmessage("en", "Can not find .dsn file to back annotate.");
            return 0;
        }
        name = xxproprval(f);
    }
    // The name "stdout" sends the text to the log stream, or stderr while none is set, and nothing
    // is backed up or replaced.
    if (strcieql(name.c_str(), "stdout")) {
        writeDesign2(xxlog ? xxlog : stderr);
        return 1;
    }
    // A copy is made because PathStripExt edits the string in place.
    char* n = stralloc(name.c_str());
    PathStripExt(n, nullptr);
    name = std::string(n) + ".dsn";
    free(n);
    // The new file is written beside the old one first; the old one is backed up and
    // replaced only once the new one is complete.
    std::string target = plat::ResolvePath(name);
    plat::SaveFile save(target);
    FILE* f = save.Open() ? save.Stream() : nullptr;
    if (!f) {
        xxmessage("en", "Can not open file %s: %s", name.c_str(), save.Error().c_str());
        return 0;
    }
    bool ok = writeDesign2(f);
    if (ok && fflush(f) != 0) ok = false;
    if (!ok || save.Failed()) {
        xxmessage("en", "Can not write file %s: %s", name.c_str(), save.Error().c_str());
        return 0;
    }
    struct stat st {};
    // The old file is moved away after the new one has been written and before Commit puts it in
    // place. If the backup fails, the function returns without committing. A target that does not
    // exist yet needs no backup.
    if (::stat(target.c_str(), &st) == 0) {
        if (!xxbackup(name.c_str())) return 0;
        if (xxVerbose) xxmessage("m", "backup complete (%d)", 0);
    }
    if (!save.Commit()) {
        xxmessage("en", "Can not write file %s: %s", name.c_str(), save.Error().c_str());
        return 0;
    }
    return 1;
}
