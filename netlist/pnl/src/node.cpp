// Nodes, aliases and buses: node creation and naming, merging with the survivor rules,
// logic and global names, bus membership, port connection and probe propagation.
#include <cstdlib>
#include <string>

#include "internal.h"

// Builds the nodes of a net and joins them when ports or names show they are the same. xxnewnode
// normalises a name, finds or makes its node and attaches a port; if the port already has a node,
// xxnodealias merges the two and xxchoosenode picks the survivor. Merged nodes stay in the name
// table, flagged as aliases on a ring, so a looked-up node must go through xxunalias before use.
// The ground and power lists decide which names count as logic. xxdoio then walks the hierarchy
// and carries probe ports upward.
#define XXMODULE "netlist/pnl/src/node"

char** xxground = nullptr;
char** xxpower = nullptr;

namespace {
// Stops the default names being added twice, and also stops them coming back after the lists have
// been cleared and refilled.
bool logicInit = false;
// Holds the result of xxdeglobalize until the next call overwrites it.
XXText degl;

}  // namespace

void xxinitlogic() {
    if (logicInit) return;
    logicInit = true;
    xxaddlist(&xxground, "GND");
    xxaddlist(&xxground, "Vss");
    xxaddlist(&xxpower, "Vcc");
    xxaddlist(&xxpower, "Vdd");
}

namespace {

bool inList(char** l, const char* w) {
    for (char** p = l; p && *p; ++p)
        if (strcmp(*p, w) == 0) return true;
    return false;
}

// Six characters cover both "*logic0*" and "*logic1*".
bool startsLogic(const char* n) { return n && strncmp(n, "*logic", 6) == 0; }

// Ports of primitive instances on a node, counted up to `limit`.
int primitivePorts(PnlNode* node, int limit) {
    int n = 0;
    // The port list ends at the node itself rather than at null, so a node without ports has ports
    // == node.
    for (PnlObj* p = node->ports; p && p != node && n < limit; p = *xxportnextp(p)) {
        PnlSymbol* s = xxportinst(p);
        if (!s || !(s->flags & SF_PRIM)) continue;
        unsigned f = xxflags(p);
        if (f & 0x7000) continue;
        if (f & PF_ON) continue;
        if (s->flags & SF_FRAME) continue;
        if ((f & PF_PPIN) && xxdesign && (xxdesign->readflags & RF_NOPPINS)) continue;
        ++n;
    }
    return n;
}
}  // namespace

// Once the flag is cleared, the next xxinitlogic puts the default names back.
void xxresetlogic() {
    xxclearlist(&xxground);
    xxclearlist(&xxpower);
    logicInit = false;
    degl.release();
}

// Strips one trailing "!" and, with xxNoBrackets, the square brackets: "a[3]!" becomes "a3".
// *global is set to 1 but not cleared, so the caller must start it at 0. The result lies in a
// shared buffer; copy it before calling again.
const char* xxdeglobalize(const char* name, int* global) {
    degl.clear();
    degl.add(name ? name : "");
    if (degl.n && degl.s[degl.n - 1] == '!') {
        degl.s[--degl.n] = 0;
        if (global) *global = 1;
    }
    if (xxNoBrackets && strchr(degl.c_str(), '[')) {
        // Compacts in place: k cannot pass i, so no character is overwritten before it is read.
        size_t k = 0;
        for (size_t i = 0; i < degl.n; ++i)
            if (degl.s[i] != '[' && degl.s[i] != ']') degl.s[k++] = degl.s[i];
        degl.s[k] = 0;
        degl.n = k;
    }
    return degl.c_str();
}

// Sets *logic for a logic name and otherwise leaves it alone, so start it at 0. Under RF_LOGICAL
// the listed names are replaced by one fixed name, so "GND" and "Vss" both become "*logic0*" and
// land on the same node. Matching is case-sensitive, and ground is tried first, so a name on both
// lists counts as ground.
const char* xxchklogic(const char* name, int* logic) {
    xxinitlogic();
    if (startsLogic(name)) {
        if (logic) *logic = 1;
        return name;
    }
    bool byLogic = xxdesign && (xxdesign->readflags & RF_LOGICAL);
    if (inList(xxground, name)) {
        if (logic) *logic = 1;
        return byLogic ? "*logic0*" : name;
    }
    if (inList(xxpower, name)) {
        if (logic) *logic = 1;
        return byLogic ? "*logic1*" : name;
    }
    return name;
}

static int addLogic(const char* list, char*** target, const char* what) {
    XXENTER("xxaddl");
    xxinit();
    xxinitlogic();
    static char* members[1000];
    int n = list && *list ? xxbusexp(nullptr, list, members) : 0;
    if (!n) {
        xxmessage("wr", "bad list of logic %s nodes \"%s\" ignored", what, list ? list : "");
        return 0;
    }
    // Names are stored without "!" because xxnewnode strips it before it asks xxchklogic; a stored
    // "VSS!" would not match.
    for (int i = 0; i < n; ++i) xxaddlist(target, xxdeglobalize(members[i], nullptr));
    return 1;
}

int xxaddl0(const char* list) {
    xxinitlogic();
    return addLogic(list, &xxground, "0");
}
int xxaddl1(const char* list) {
    xxinitlogic();
    return addLogic(list, &xxpower, "1");
}

// Follows the ring to the node without the alias flag, which is the survivor of the merges. Null
// gives null. If the ring leads back to the start or breaks off, this is reported and the start
// node is returned.
PnlHandle xxunalias(PnlHandle h) {
    if (!h) return nullptr;
    PnlNode* n = static_cast<PnlNode*>(h);
    PnlNode* start = n;
    while (n->flags & NDF_ALIAS) {
        n = n->ring;
        if (!n || n == start) {
            xxmessage("i", "broken alias ring at node %s", start->name ? start->name : "");
            return start;
        }
    }
    return n;
}

// A node is free while fewer than two primitive ports sit on it. Counting stops at two, since more
// would not change the answer. The logic nodes do not count as free.
int xxnodeisfree(PnlHandle h) {
    PnlNode* n = static_cast<PnlNode*>(h);
    if (!n) return 0;
    if (n->name && (strcmp(n->name, "*logic0*") == 0 || strcmp(n->name, "*logic1*") == 0)) return 0;
    return primitivePorts(n, 2) < 2;
}

// Puts a node named like "data[7]" into bus "data", making the bus on first use. Returns 0 without
// a message for a name with no "[", and with an error for a malformed one.
int xxnewbus(PnlNet* net, PnlNode* node) {
    const char* name = node->name;
    const char* open = name ? strchr(name, '[') : nullptr;
    if (!open) return 0;
    size_t len = strlen(name);
    const char* d = open + 1;
    // One index of digits must fill the space up to the final "]": "a[]", "a[x]" and "a[1][2]" are
    // refused.
    bool ok = open > name && name[len - 1] == ']' && d < name + len - 1;
    for (const char* p = d; ok && p < name + len - 1; ++p)
        if (!xxisdigit(*p)) ok = false;
    if (!ok) {
        xxmessage("enl", "Illegal bus name \"%s\"", name);
        return 0;
    }
    std::string base(name, size_t(open - name));
    int index = atoi(d);
    int b = xxhashname(net->buses, base.c_str());
    PnlBus* bus = static_cast<PnlBus*>(xxhashlookup(net->buses, base.c_str(), b, 0));
    if (!bus) {
        bus = static_cast<PnlBus*>(xxcalmem(&xxalbuf, sizeof(PnlBus)));
        if (!bus) return 0;
        bus->type = T_BUS;
        bus->name = xxalstr(&xxalbuf, base.c_str());
        bus->net = net;
        // Both bounds start at the first index and are widened below: data[3], data[7], data[0]
        // end with lindex 0 and uindex 7.
        bus->uindex = bus->lindex = int16_t(index);
        xxinshash(net->buses, bus, b);
        if (xxstats) {
            xxstats->buses++;
            xxstats->busbytes += uint32_t(base.size() + 1);
        }
    }
    xxbusalias(bus, node);
    if (index > bus->uindex) bus->uindex = int16_t(index);
    if (index < bus->lindex) bus->lindex = int16_t(index);
    return 1;
}

void xxbusalias(PnlBus* bus, PnlNode* node) {
    node->bus = bus;
    bus->last = node;
}

// The caller passes the hash bucket and must already have found that the name is not in the table,
// as no lookup is made here.
PnlNode* xxmknode(PnlNet* net, const char* name, int bucket) {
    PnlNode* n = static_cast<PnlNode*>(xxcalmem(&xxalbuf, sizeof(PnlNode)));
    if (!n) return nullptr;
    n->type = T_NODE;
    n->flags = NDF_FREE;
    n->name = xxalstr(&xxalbuf, name);
    n->net = net;
    // Pointing at itself makes both circular lists empty but valid; the walks and splices
    // elsewhere rely on this.
    n->ports = n;
    n->ring = n;
    xxinshash(net->nodes, n, bucket);
    n->nextinnet = net->nodelist;
    net->nodelist = n;
    if (xxstats) {
        xxstats->nodes++;
        xxstats->nodebytes += uint32_t(strlen(name) + 1);
    }
    size_t len = strlen(name);
    // The result is not needed: a malformed bus name still leaves a usable node, just without a
    // bus.
    if (len && name[len - 1] == ']') xxnewbus(net, n);
    return n;
}

// Returns 1 if the second node should survive a merge, 0 for the first. The tests run from
// strongest to weakest, so their order is the rule: a global logic node, then a global node, then
// a name without "#", then flag bits, then the name itself. The warnings do not prevent the merge.
int xxchoosenode(const char* n1, unsigned f1, int p1, const char* n2, unsigned f2, int p2) {
    bool g1 = f1 & NDF_GLOBAL, g2 = f2 & NDF_GLOBAL;
    bool l1 = startsLogic(n1), l2 = startsLogic(n2);
    if (l1 && l2 && strcmp(n1, n2) != 0)
        xxmessage("w", "Logic0 and logic1 are connected together");
    else if (g1 && g2 && strcmp(n1, n2) != 0 && !l1 && !l2)
        xxmessage("w", "Two global nodes are connected: %s and %s", n1, n2);
    if (g2 && l2) return 1;
    if (g1 && l1) return 0;
    if (g2 && !g1) return 1;
    if (g1 && !g2) return 0;
    // Names made up by the program contain "#", so a name from the design wins over them.
    bool h1 = strchr(n1, '#') != nullptr, h2 = strchr(n2, '#') != nullptr;
    if (h1 && !h2) return 1;
    if (h2 && !h1) return 0;
    if (h1 && h2) {
        bool e1 = strcmp(n1, "f#") == 0, e2 = strcmp(n2, "f#") == 0;
        if (!e2) return 0;
        if (!e1) return 1;
    }
    bool c1 = f1 & 0x7F00, c2 = f2 & 0x7F00;
    if (c2 && !c1) return 1;
    if (c1 && !c2) return 0;
    // The shorter name wins, and equal lengths fall back to strcmp order, which makes the choice
    // independent of argument order: "clk" beats "clk_in", "a1" beats "a2".
    size_t a = strlen(n1), b = strlen(n2);
    if (a != b) return b < a ? 1 : 0;
    return strcmp(n2, n1) < 0 ? 1 : 0;
}

// Merges two nodes: the survivor s takes the ports and some flags of x, and x remains as an alias
// on its ring. Both arguments are resolved first, so aliases may be passed in; two names of the
// same node change nothing.
void xxnodealias(PnlNode* a, PnlNode* b) {
    if (!a || !b) return;
    a = static_cast<PnlNode*>(xxunalias(a));
    b = static_cast<PnlNode*>(xxunalias(b));
    if (a == b) return;
    if (xxDebug) xxmessage("m", "Begin xxnodealias: node1=%s and node2=%s", a->name, b->name);
    bool second = xxchoosenode(a->name, a->flags, 0, b->name, b->flags, 0);
    PnlNode* s = second ? b : a;
    PnlNode* x = second ? a : b;
    s->flags |= x->flags & 0x7F10;
    // Splices the port list of x in front of that of s. The last port of x is the one whose link
    // returns to x; it is redirected to the head of s. If s had no ports, its head is s itself,
    // which is just the end mark the joined list needs.
    if (x->ports != x) {
        PnlObj* last = x->ports;
        while (*xxportnextp(last) != x) last = *xxportnextp(last);
        if (xxDebug) xxmessage("m", "node2->lastnodelink=%s.", xxportname(last, 0));
        *xxportnextp(last) = s->ports;
        s->ports = x->ports;
        if (!s->firstport) s->firstport = x->firstport;
        x->ports = x;
    }
    // Swapping one link between two separate rings joins them: A-B and C become A-C-B. On a single
    // ring the same swap would split it, so the equality test above must stay.
    PnlNode* t = s->ring;
    s->ring = x->ring;
    x->ring = t;
    int logic = 0;
    // The joined list may now hold two primitive ports, so the free flag is worked out afresh.
    xxchklogic(s->name, &logic);
    if (xxnodeisfree(s) && !logic)
        s->flags |= NDF_FREE;
    else
        s->flags &= ~NDF_FREE;
    x->flags |= NDF_ALIAS;
    if (xxDebug) {
        xxmessage("m", "End xxnodealias: node1=%s, node2=%s, nodelink=%s, lastnodelink=%s", a->name, b->name,
                  s->ports != s ? xxportname(s->ports, 0) : "(NULL)",
                  s->firstport ? xxportname(s->firstport, 0) : "(NULL)");
        PnlNode* r = s;
        do {
            xxmessage("m", "Node=%s, type=%x, flags=%x", r->name, r->type, r->flags);
            r = r->ring;
        } while (r && r != s);
    }
}

// Finds or makes the node for a name and attaches the port, if given. Without a name, a port name
// ending in "!" is used, else a generated one such as "f#4". Returns the surviving node, which may
// bear another name than the one asked for, or null if there is no net or no memory.
PnlNode* xxnewnode(PnlNet* net, const char* name, PnlObj* port, PnlObj* link) {
    XXCHECK("xxnewnode");
    if (!net) return nullptr;
    std::string nm;
    bool named = name != nullptr;
    if (named) nm = name;
    if (!named && port) {
        const char* pn = xxportname(port, 0);
        size_t l = pn ? strlen(pn) : 0;
        if (l && pn[l - 1] == '!') {
            nm = pn;
            named = true;
        }
    }
    // Under RF_NOPPINS such a port loses even a name passed by the caller and gets a generated
    // node, so it joins nothing by name.
    if (port && (xxflags(port) & PF_PPIN) && xxdesign && (xxdesign->readflags & RF_NOPPINS)) named = false;
    if (!named) {
        char g[32];
        snprintf(g, sizeof g, "f#%d", net->gencount++);
        nm = g;
    }
    if (xxDebug) xxmessage("m", "xxnewnode: name=%s, link=%s", nm.c_str(), port ? xxportname(port, 0) : "(NULL)");
    int global = 0, logic = 0;
    // Copied at once, because the result lies in the shared buffer of xxdeglobalize.
    std::string dg = xxdeglobalize(nm.c_str(), &global);
    std::string final = xxchklogic(dg.c_str(), &logic);
    int b = xxhashname(net->nodes, final.c_str());
    PnlNode* node = static_cast<PnlNode*>(xxhashlookup(net->nodes, final.c_str(), b, 0));
    if (node)
        node = static_cast<PnlNode*>(xxunalias(node));
    else
        node = xxmknode(net, final.c_str(), b);
    if (!node) return nullptr;
    if (link) xxlinkup(node, &node->links, link);
    if (global || logic) node->flags |= NDF_GLOBAL;
    if (logic) node->flags &= ~NDF_FREE;
    if (port) {
        PnlNode** pn = xxportnodep(port);
        // A port belongs to one node, so a port already connected is not moved: its node and this
        // one are merged. Either may survive, hence the second xxunalias.
        if (*pn) {
            xxnodealias(static_cast<PnlNode*>(xxunalias(*pn)), node);
            node = static_cast<PnlNode*>(xxunalias(node));
        } else {
            *xxportnextp(port) = node->ports;
            node->ports = port;
            // Ports are pushed at the head, so firstport keeps hold of the one attached earliest.
            if (!node->firstport) node->firstport = port;
            if ((node->flags & NDF_FREE) && !xxnodeisfree(node)) node->flags &= ~NDF_FREE;
            *pn = node;
        }
        PnlSymbol* s = xxportinst(port);
        if (s && !(s->flags & SF_PRIM)) node->flags |= NDF_HIERCONN;
    }
    return node;
}

// Connects an instance by name: each port of the definition that has a counterpart on the instance
// goes to the node of the same name, so equal port names across instances meet in one node.
void xxcports(PnlNet* net, PnlSymbol* sym) {
    XXENTER("xxcports");
    PnlSymbolDef* d = sym->def;
    for (int i = 0; d && d->portarray && i < d->nports; ++i) {
        PnlPort* dp = d->portarray[i];
        PnlObj* p = xxsdp2sp(sym, dp);
        if (p) xxnewnode(net, dp->name, p, nullptr);
    }
}

// Ties a net's own port to the node of the same name and passes on part of its flags.
PnlNode* cpneta(PnlNet* net, PnlPort* port) {
    PnlNode* n = xxnewnode(net, port->name, port, nullptr);
    if (!n) return nullptr;
    n->flags |= port->flags & 0x7F00;
    if (port->flags & 0x7000) n->flags = NDF_GLOBAL;
    return n;
}

// Works from an array taken from the table; the array belongs to this function and is freed here.
void xxcnetports(PnlNet* net, PnlHashTable* table) {
    XXENTER("xxcnetports");
    PnlHandle* a = nullptr;
    int n = xxmaketbl(table, &a, nullptr);
    for (int i = 0; i < n; ++i) cpneta(net, static_cast<PnlPort*>(a[i]));
    free(a);
}

// Copies the probe ports of sub-net `sub` into `net` through instance `inst`.
static void copyProbes(PnlNet* sub, PnlNet* net, PnlSymbol* inst) {
    PnlHandle* a = nullptr;
    int n = xxporttbl(sub, &a, nullptr, 0);
    int io = 0;
    for (int i = 0; i < n; ++i) {
        PnlPort* p = static_cast<PnlPort*>(a[i]);
        if (!(p->flags & PF_PROBE)) continue;
        // Each probe port is duplicated twice, on the enclosing net and on the instance, and the
        // two nodes are merged. The "io#" name loses to the port's own name in xxchoosenode
        // because of its "#".
        PnlPort* np = xxdupport(net, p);
        PnlNode* top = np ? cpneta(net, np) : nullptr;
        PnlPort* ip = inst->ports ? xxdupport(inst, p) : nullptr;
        char nm[32];
        snprintf(nm, sizeof nm, "io#%d", io++);
        PnlNode* inner = ip ? xxnewnode(net, nm, ip, nullptr) : nullptr;
        if (top && inner) xxnodealias(static_cast<PnlNode*>(xxunalias(top)), static_cast<PnlNode*>(xxunalias(inner)));
    }
    free(a);
}

// Handles sub-nets before copying their probes, so a probe deep down climbs one level at a time to
// the top. NF_DONE lets a net used by several instances be processed once. Returns 0 if this net,
// or one below it, has not been read.
static int processNet(PnlNet* net) {
    if (!(net->flags & NF_READ)) return 0;
    if (net->flags & NF_DONE) return 1;
    // NF_BUSY marks the nets on the current path. If A contains B and B contains A, B finds A busy
    // and reports it instead of recursing without end.
    net->flags |= NF_DONE | NF_BUSY;
    for (PnlSymbol* s = net->firstsym; s; s = s->next) {
        if (!s->subnet || (s->flags & (SF_PRIM | SF_CONN | SF_FRAME))) continue;
        if (s->subnet->flags & NF_BUSY) {
            // A hierarchy that contains itself: report it once per instance and go on.
            xxmessage("e", "recursive schematic calls itself: %s", s->subnet->name);
        } else if (!processNet(s->subnet)) {
            net->flags &= ~NF_BUSY;
            return 0;
        }
        copyProbes(s->subnet, net, s);
    }
    net->flags &= ~NF_BUSY;
    return 1;
}

// Returns 1 if the nets were processed, and stops with 0 at the first one that fails.
int xxdoio() {
    XXENTER("xxdoio");
    PnlHandle* a = nullptr;
    int n = xxmaketbl(xxdesign->nets, &a, nullptr);
    int ok = 1;
    for (int i = 0; i < n && ok; ++i) ok = processNet(static_cast<PnlNet*>(a[i]));
    free(a);
    return ok;
}
