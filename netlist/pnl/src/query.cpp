// Queries on handles and the listing tables the netlisters walk.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "internal.h"

// Looks up facts about netlist objects through handles and lists the objects that belong to a net,
// node or symbol. A query checks the handle's type, casts it to the matching struct and reads a
// field, property or hash table. The table functions filter candidates and hand back a count plus,
// if asked, a heap array that the caller releases with xxfree. Port listing goes through
// listPorts, can be ordered by xxportsort, and is cached by xxportnext for one walk at a time.
// Text and walk state sit in static buffers, so a later call can replace an earlier result.
#define XXMODULE "netlist/pnl/src/query"

namespace {
// Backs the string returned by xxsympart, which therefore holds only until the next xxsympart call
// or xxresetquery.
XXText partBuf;
// Pieces of the "order" property while xxportsort runs; kept between sorts until xxresetquery
// releases them.
XXText orderItems[1024];
// Position of the xxportnext walk. It owns the array a, which is freed when the next walk starts.
struct Cursor {
    PnlHandle obj = nullptr;
    PnlHandle* a = nullptr;
    int n = 0;
} cursor;

// Accepts a design handle as well as a net, so a caller that needs a real net must rule out
// T_DESIGN itself, as xxnetname does.
bool checkNet(PnlHandle h) {
    if (!h) {
        xxmessage("er", "NULL net parameter");
        return false;
    }
    if (h->type != T_NET && h->type != T_DESIGN) {
        xxmessage("er", "parameter is not a net");
        return false;
    }
    return true;
}
bool checkNode(PnlHandle h) {
    if (!h) {
        xxmessage("er", "NULL node parameter");
        return false;
    }
    if (h->type != T_NODE) {
        xxmessage("er", "parameter is not a node (type=%x)", h->type);
        return false;
    }
    return true;
}
bool checkBus(PnlHandle h) {
    if (!h) {
        xxmessage("er", "NULL bus paremter");
        return false;
    }
    if (h->type != T_BUS) {
        xxmessage("er", "parameter is not a bus");
        return false;
    }
    return true;
}
// T_SLOT counts as a port but is a PnlPortSlot, not a PnlPort, so code that passes this test must
// still split slots off before reading port fields such as name.
bool isPortType(int t) { return t == T_IPORT || t == T_SLOT || t == T_DPORT || t == T_NPORT || t == T_RPORT; }
bool checkPort(PnlHandle h) {
    if (!h) {
        xxmessage("er", "NULL port parameter");
        return false;
    }
    if (!isPortType(h->type)) {
        xxmessage("er", "parameter not a port");
        return false;
    }
    return true;
}
// kinds: 1 instance allowed, 2 definition allowed
bool checkSym(PnlHandle h, int kinds) {
    if (!h) {
        xxmessage("er", "NULL symbol parameter");
        return false;
    }
    if (h->type == T_SYM) {
        // kinds is a bit mask: xxsymdef passes 1, so a definition handle is refused there, while
        // xxsymname passes 3 and takes both.
        if (kinds & 1) return true;
        xxmessage("er", "parameter is a symbol, not a symbol definition");
        return false;
    }
    if (h->type == T_SYMDEF) {
        if (kinds & 2) return true;
        xxmessage("er", "parameter is a symbol definition, not a symbol");
        return false;
    }
    xxmessage("er", "parameter is not a symbol");
    return false;
}

// A null result does not tell a missing property from one for which xxpropval gives null.
const char* propValue(PnlObj* o, const char* name, int flags = 0) {
    PnlHandle p = xxfindprop(o, name, flags);
    return p ? xxpropval(p) : nullptr;
}
}  // namespace

// With want unset this just counts and allocates nothing, which is how the table functions answer
// a call with a null array.
void XXList::push(PnlHandle h) {
    if (!want) {
        ++n;
        return;
    }
    // Grows by 1024 entries one step early, so a slot stays spare: with cap 1024 the handle stored
    // at index 1022 still fits, and the one for index 1023 first raises cap to 2048.
    if (n + 1 >= cap) {
        int nc = cap + 1024;
        // The result goes to p first, because a failed realloc leaves the old block valid and a
        // must still point to it.
        PnlHandle* p = static_cast<PnlHandle*>(realloc(a, sizeof(PnlHandle) * size_t(nc)));
        if (!p) {
            xxmessage("f", "OUT OF MEMORY !!!");
            return;
        }
        a = p;
        cap = nc;
    }
    a[n++] = h;
}

// Ends the list, passes ownership of the array to the caller and returns the count. An empty or
// count-only list leaves *out null, which the caller can still pass to xxfree.
int XXList::finish(PnlHandle** out) {
    if (out) *out = nullptr;
    // Past this test want is set, and the table functions set want only when they have an array
    // pointer, so out can be written below without another test.
    if (!want || n == 0) {
        free(a);
        a = nullptr;
        return n;
    }
    // Cuts the block down to the n handles in use. If shrinking fails the larger block is still
    // good and is handed out instead.
    PnlHandle* p = static_cast<PnlHandle*>(realloc(a, sizeof(PnlHandle) * size_t(n)));
    *out = p ? p : a;
    a = nullptr;
    return n;
}

// Releases arrays from the table functions, which come from the malloc family.
void xxfree(void* array) { free(array); }

int xxtype(PnlHandle h) { return h ? h->type & 0x0f : 0; }

// Folds the internal types into a smaller set of codes: five port types give 6, and a net and a
// design both give 1. Types not listed give 0.
int xxobjtype(PnlHandle h) {
    switch (xxtype(h)) {
    case T_SYM: return 2;
    case T_NODE: return 4;
    case T_BUS: return 5;
    case T_IPORT:
    case T_SLOT:
    case T_DPORT:
    case T_NPORT:
    case T_RPORT: return 6;
    case T_NET:
    case T_DESIGN: return 1;
    case T_SYMDEF: return 3;
    case T_PROP: return 7;
    default: return 0;
    }
}

// For ports on an instance the result is the port's own bits joined with those of its definition
// port, so a mark on the definition shows on its instances. A missing definition port adds
// nothing.
unsigned xxflags(PnlHandle h) {
    if (!h) return 0;
    switch (h->type) {
    case T_SLOT: {
        PnlPort* dp = xxslotdefport(static_cast<PnlPortSlot*>(h));
        return h->flags | (dp ? dp->flags : 0);
    }
    case T_IPORT: {
        // A T_IPORT finds its definition port by way of the owning instance and a lookup by name,
        // whereas a slot reaches it directly.
        PnlSymbol* s = xxportinst(h);
        PnlHandle dp = s ? xxsp2sdp(s, h) : nullptr;
        return h->flags | (dp ? dp->flags : 0);
    }
    case T_SYM:
    case T_NODE:
    case T_BUS:
    case T_NET:
    case T_DPORT:
    case T_NPORT:
    case T_SYMDEF:
    case T_RPORT:
    case T_PROP:
    case T_DESIGN: return h->flags;
    default:
        XXCHECK("xxflags");
        xxmessage("er", "unrecognized object parameter (type 0x%x)", h->type);
        return 0;
    }
}

unsigned xxuflags(PnlHandle h) { return h ? h->uflags & 0x0f : 0; }

const char* xxnetname(PnlHandle net, int flags) {
    XXCHECK("xxnetname");
    // Tested before checkNet, which would let a design handle through.
    if (net && net->type == T_DESIGN) {
        xxmessage("er", "NULL object parameter");
        return nullptr;
    }
    if (!checkNet(net)) return nullptr;
    return propValue(net, "tn", 1);
}

const char* xxsymname(PnlHandle sym, int flags) {
    XXCHECK("xxsymname");
    if (!checkSym(sym, 3)) return nullptr;
    return static_cast<PnlNamed*>(sym)->name;
}

const char* xxnodename(PnlHandle node, int flags) {
    XXCHECK("xxnodename");
    if (!checkNode(node)) return nullptr;
    return static_cast<PnlNode*>(node)->name;
}

const char* xxportname(PnlHandle port, int flags) {
    // The type is tested here first so that a good port skips the reporting path; checkPort is
    // then called just for its message. xxportsort calls this function for each comparison.
    if (!port || !isPortType(port->type)) {
        XXCHECK("xxportname");
        checkPort(port);
        return nullptr;
    }
    // A slot carries no name of its own and borrows the one of its definition port.
    if (port->type == T_SLOT) {
        PnlPort* dp = xxslotdefport(static_cast<PnlPortSlot*>(port));
        return dp ? dp->name : nullptr;
    }
    return static_cast<PnlPort*>(port)->name;
}

const char* xxbusname(PnlHandle bus, int flags) {
    XXCHECK("xxbusname");
    if (!checkBus(bus)) return nullptr;
    return static_cast<PnlBus*>(bus)->name;
}

// The quiet counterpart of the typed name functions: null gives null without a message.
const char* xxname(PnlHandle h, int flags) {
    if (!h) return nullptr;
    switch (h->type) {
    case T_NET: return propValue(h, "tn", 1);
    case T_SLOT: return xxportname(h, 0);
    case T_PROP: return xxpropname(h);
    case T_WIRE: return static_cast<PnlWire*>(h)->name;
    case T_DESIGN: return nullptr;
    // Types without a case above are read as PnlNamed, so a new type with another layout needs its
    // own case.
    default: return static_cast<PnlNamed*>(h)->name;
    }
}

PnlHandle xxsymdef(PnlHandle sym) {
    XXCHECK("xxsymdef");
    if (!checkSym(sym, 1)) return nullptr;
    return static_cast<PnlSymbol*>(sym)->def;
}

PnlHandle xxsymnetdescr(PnlHandle sym) {
    XXCHECK("xxsymnetdescr");
    if (!checkSym(sym, 1)) return nullptr;
    PnlSymbol* s = static_cast<PnlSymbol*>(sym);
    // An instance with one of these flags reports no net beneath it, even if subnet is set.
    if (s->flags & (SF_PRIM | SF_CONN | SF_FRAME)) return nullptr;
    return s->subnet;
}

// Joins prefix, primitive and suffix: "A", "B" and "C" give "ABC". A missing prefix or suffix is
// left out. A refused handle gives null, but a symbol without a part gives an empty string, so
// callers can tell the two apart.
const char* xxsympart(PnlHandle sym) {
    XXCHECK("xxsympart");
    if (!checkSym(sym, 3)) return nullptr;
    partBuf.clear();
    partBuf.add("", 0);
    PnlHandle prim = xxfindprop(sym, "primitive", 0);
    const char* pv = prim ? xxpropval(prim) : nullptr;
    // The marker is compared with the raw value from xxproprval, while the part name is built from
    // xxpropval. The null test must come first, since prim is passed on.
    if (!prim || strcieql(xxproprval(prim), "*subedit*")) return partBuf.c_str();
    if (const char* v = propValue(sym, "prefix")) partBuf.add(v);
    if (pv) partBuf.add(pv);
    if (const char* v = propValue(sym, "suffix")) partBuf.add(v);
    return partBuf.c_str();
}

// Does the work of xxparentnet, which is why the messages carry that name. A symbol gives its
// parent and a node its net; a net is refused with an error, and a design gives null silently.
PnlHandle xxownernet(PnlHandle obj, int flags) {
    if (!obj) return nullptr;
    switch (obj->type) {
    case T_SYM: return static_cast<PnlSymbol*>(obj)->parent;
    case T_NODE: return static_cast<PnlNode*>(obj)->net;
    case T_DESIGN: return nullptr;
    case T_NET: xxmessage("e", "must flatten design before calling xxparentnet"); return nullptr;
    default: xxmessage("er", "illegal parameter to xxparentnet"); return nullptr;
    }
}

PnlHandle xxparentnet(PnlHandle obj, int flags) {
    XXENTER("xxparentnet");
    return xxownernet(obj, flags);
}

PnlHandle xxportobj(PnlHandle port, int flags) {
    XXCHECK("xxportobj");
    if (!checkPort(port)) return nullptr;
    return xxportowner(port);
}

PnlHandle xxportnode(PnlHandle port, int flags) {
    XXCHECK("xxportnode");
    if (!checkPort(port)) return nullptr;
    // These two port types belong to no node, so they are refused before xxportnodep is asked for
    // one.
    if (port->type == T_DPORT || port->type == T_RPORT) {
        xxmessage("er", "No node associated with port.");
        return nullptr;
    }
    // The port may point to an aliased node; the caller gets the node that xxunalias resolves it
    // to.
    return xxunalias(*xxportnodep(port));
}

// Only the first character of the "IO" value counts: "OUT" gives 2 and "TRI" gives 3. A missing
// property, an unknown letter and a refused handle all give 0.
int xxportio(PnlHandle port) {
    XXCHECK("xxportio");
    if (!checkPort(port)) return 0;
    PnlHandle p = xxfindprop(port, "IO", 0x200);
    const char* v = p ? xxproprval(p) : nullptr;
    if (!v) return 0;
    switch (v[0]) {
    case '1':
    case 'I':
    case 'i': return 1;
    case '2':
    case 'O':
    case 'o': return 2;
    case '3':
    case 'B':
    case 'b':
    case 'T':
    case 't': return 3;
    default: return 0;
    }
}

// Null without a message means that the node is in no bus.
PnlHandle xxnodebus(PnlHandle node) {
    XXCHECK("xxnodebus");
    if (!checkNode(node)) return nullptr;
    PnlBus* b = static_cast<PnlNode*>(node)->bus;
    if (b && b->type != T_BUS) {
        xxmessage("er", "Internal error");
        return nullptr;
    }
    return b;
}

// Both index functions answer -1, without a message, for null or a handle that is not a bus.
int xxbusuindex(PnlHandle bus) { return bus && bus->type == T_BUS ? static_cast<PnlBus*>(bus)->uindex : -1; }
int xxbuslindex(PnlHandle bus) { return bus && bus->type == T_BUS ? static_cast<PnlBus*>(bus)->lindex : -1; }

PnlHandle xxfindsym(PnlHandle net, const char* name) {
    XXCHECK("xxfindsym");
    if (!net) {
        xxmessage("er", "NULL object parameter");
        return nullptr;
    }
    if (!name || !*name) {
        xxmessage("er", "null symbol name parameter");
        return nullptr;
    }
    if (net->type != T_NET) {
        xxmessage("er", "invalid object parameter");
        return nullptr;
    }
    return xxfindhash(static_cast<PnlNet*>(net)->syms, name);
}

// Searches the symbol definitions of the whole design, whatever first is. Without a design or a
// name the answer is null.
PnlHandle xxfindsymdef(PnlHandle first, const char* name, int flags) {
    return xxdesign && name ? xxfindhash(xxdesign->symdefs, name) : nullptr;
}

PnlHandle xxfindnet(const char* name, int flags) {
    return xxdesign && name ? xxfindhash(xxdesign->nets, name) : nullptr;
}

// Unlike xxfindsym this does not test net, so the caller must pass a non-null handle of type
// T_NET.
PnlHandle xxfsym(PnlHandle net, const char* name, int flags) {
    if (!name) {
        xxmessage("wi", "null name to xxfsym()");
        return nullptr;
    }
    return xxfindhash(static_cast<PnlNet*>(net)->syms, name);
}

PnlHandle xxfsdp(PnlHandle def, const char* name) {
    if (!def || def->type != T_SYMDEF || !name) return nullptr;
    return xxfindhash(static_cast<PnlSymbolDef*>(def)->ports, name);
}

// An instance keeps its ports in one of two ways. With a slot array, the name is looked up in the
// definition and that port's pos is the index; otherwise the instance has its own hash table.
PnlHandle xxfsp(PnlHandle sym, const char* name, int flags) {
    if (!sym || sym->type != T_SYM || !name) return nullptr;
    PnlSymbol* s = static_cast<PnlSymbol*>(sym);
    if (s->slots) {
        PnlPort* dp = static_cast<PnlPort*>(xxfsdp(s->def, name));
        // With nslots 4, a pos of 2 gives slots[2], while -1 or 4 would fall outside the array and
        // gives null.
        if (!dp || dp->pos < 0 || dp->pos >= s->nslots) return nullptr;
        return &s->slots[dp->pos];
    }
    return xxfindhash(s->ports, name);
}

// Goes from a definition port to the same port on an instance, by position for slots and by name
// otherwise; xxsp2sdp goes the other way. defport is cast unchecked, so it must be a PnlPort.
PnlHandle xxsdp2sp(PnlHandle sym, PnlHandle defport) {
    if (!sym || sym->type != T_SYM || !defport) return nullptr;
    PnlSymbol* s = static_cast<PnlSymbol*>(sym);
    PnlPort* dp = static_cast<PnlPort*>(defport);
    if (s->slots) return dp->pos >= 0 && dp->pos < s->nslots ? &s->slots[dp->pos] : nullptr;
    return xxfindhash(s->ports, dp->name);
}

PnlHandle xxsp2sdp(PnlHandle sym, PnlHandle port) {
    if (!sym || sym->type != T_SYM || !port) return nullptr;
    PnlSymbol* s = static_cast<PnlSymbol*>(sym);
    if (port->type == T_SLOT) return xxslotdefport(static_cast<PnlPortSlot*>(port));
    return s->def ? xxfsdp(s->def, static_cast<PnlPort*>(port)->name) : nullptr;
}

PnlHandle xxfndp(PnlHandle net, const char* name) {
    if (!net || net->type != T_NET || !name) return nullptr;
    return xxfindhash(static_cast<PnlNet*>(net)->ports, name);
}

// The chain ends at null or at the first object that is not a T_RPORT, so the type test must come
// before the cast.
PnlHandle xxfrport(PnlHandle rport, const char* name) {
    for (PnlObj* o = rport; o && o->type == T_RPORT; o = static_cast<PnlPort*>(o)->rnext) {
        PnlPort* p = static_cast<PnlPort*>(o);
        if (p->name && name && strcmp(p->name, name) == 0) return p;
    }
    return nullptr;
}

int xxsymtbl(PnlHandle net, PnlHandle** array, PnlFilter filter, int flags) {
    XXENTER("xxsymtbl");
    if (array) *array = nullptr;
    if (!net) {
        xxmessage("re", "NULL object parameter");
        return 0;
    }
    if (net->type != T_NET) {
        xxmessage("er", "invalid parameter");
        return 0;
    }
    PnlNet* n = static_cast<PnlNet*>(net);
    // The net's own "file" value is used below to drop symbols that xxisinact reports for that
    // file. Without the property no symbol is dropped for this reason.
    PnlProperty* fp = xxownprop(n, "file");
    const char* file = fp ? xxproprval(fp) : nullptr;
    XXList out;
    out.want = array != nullptr;
    for (PnlSymbol* s = n->firstsym; s; s = s->next) {
        // Bit 0x40 lets frames through and 0x20 lets SF_CONN symbols through; a symbol with both
        // marks needs 0x60.
        if ((s->flags & SF_FRAME) && !(flags & 0x40)) continue;
        if ((s->flags & SF_CONN) && !(flags & 0x20)) continue;
        if (filter && !filter(s)) continue;
        if (file && s->name && xxisinact(s->name, file)) continue;
        out.push(s);
    }
    return out.finish(array);
}

// Works in two steps: the object's type decides where candidates come from, then one set of flag
// tests and the caller's filter apply to all of them. An object type without a case gives an empty
// list.
static void listPorts(PnlHandle obj, XXList& out, PnlFilter filter, int flags) {
    std::vector<PnlObj*> cand;
    switch (obj->type) {
    case T_SYM: {
        PnlSymbol* s = static_cast<PnlSymbol*>(obj);
        if (s->slots) {
            for (int i = 0; i < s->nslots; ++i) cand.push_back(&s->slots[i]);
        } else {
            PnlHandle* a = nullptr;
            int n = xxmaketbl(s->ports, &a, nullptr);
            // Copied into the vector so that the table's temporary array can be freed at once.
            cand.assign(a, a + n);
            free(a);
        }
        break;
    }
    case T_NODE: {
        // Ports are read from the node that xxunalias gives, so an aliased node lists the same
        // ports as that node.
        PnlNode* nd = static_cast<PnlNode*>(xxunalias(obj));
        // The chain may end in null or lead back to the node itself, so both are tested.
        for (PnlObj* p = nd->ports; p && p != nd; p = *xxportnextp(p)) {
            PnlSymbol* s = xxportinst(p);
            // Of the ports on a node, just those on SF_PRIM instances are candidates.
            if (s && (s->flags & SF_PRIM)) cand.push_back(p);
        }
        break;
    }
    case T_NET:
    case T_SYMDEF: {
        PnlHashTable* t =
            obj->type == T_NET ? static_cast<PnlNet*>(obj)->ports : static_cast<PnlSymbolDef*>(obj)->ports;
        PnlHandle* a = nullptr;
        int n = xxmaketbl(t, &a, nullptr);
        cand.assign(a, a + n);
        free(a);
        break;
    }
    default: break;
    }
    bool noPpins = xxdesign && (xxdesign->readflags & RF_NOPPINS);
    for (PnlObj* p : cand) {
        // xxflags is used instead of p->flags so that marks set on the definition port also count.
        unsigned f = xxflags(p);
        if ((f & PF_PPIN) && noPpins) continue;
        // Ports with a bit of 0x7000 set are left out unless the caller passes 0x1000.
        if ((f & 0x7000) && !(flags & 0x1000)) continue;
        if (f & PF_ON) continue;
        PnlSymbol* s = xxportinst(p);
        // Ports of frames need 0x10. A port without an instance passes this test.
        if (s && (s->flags & SF_FRAME) && !(flags & 0x10)) continue;
        if (filter && !filter(p)) continue;
        out.push(p);
    }
}

int xxporttbl(PnlHandle obj, PnlHandle** array, PnlFilter filter, int flags) {
    XXENTER("xxporttbl");
    if (array) *array = nullptr;
    if (!obj) {
        xxmessage("er", "NULL object parameter");
        return 0;
    }
    XXList out;
    out.want = array != nullptr;
    listPorts(obj, out, filter, flags);
    int n = out.finish(array);
    // Sorting is asked for with 0x8 and needs an array, so a count-only call skips it.
    if ((flags & 0x8) && array && *array && n > 0) xxportsort(obj, n, *array);
    return n;
}

// Steps through ports one call at a time: for A, B, C, a null prev gives A, A gives B, and C gives
// null. The list is a snapshot taken at the start, so filter and flags matter just then. A
// different obj restarts the walk whatever prev is, which means that two walks cannot be
// interleaved.
PnlHandle xxportnext(PnlHandle obj, PnlHandle prev, PnlFilter filter, int flags) {
    XXCHECK("xxportnext");
    if (!prev || cursor.obj != obj) {
        free(cursor.a);
        cursor = Cursor{};
        cursor.obj = obj;
        cursor.n = obj ? xxporttbl(obj, &cursor.a, filter, flags) : 0;
        return cursor.n ? cursor.a[0] : nullptr;
    }
    // The bound stops one short of the end, so the last port finds no successor and falls through
    // to null.
    for (int i = 0; i + 1 < cursor.n; ++i)
        if (cursor.a[i] == prev) return cursor.a[i + 1];
    return nullptr;
}

// Index expansion of one order item: base[i,j:k] gives base[i] ...; up to 256 names.
static int expandOrderItem(const char* item, std::vector<std::string>& out) {
    while (*item == ' ' || *item == '\t') ++item;
    // One pair of brackets at most is allowed in an item, so two-dimensional names are refused.
    int no = 0, nc = 0;
    for (const char* p = item; *p; ++p) {
        if (*p == '[') ++no;
        if (*p == ']') ++nc;
    }
    if (no > 1 || nc > 1 || no != nc) {
        xxerror('m', "Syntax error in %s\n", item);
        return 0;
    }
    // The base name runs to the first blank or bracket; an item that starts with a bracket has
    // none and yields nothing.
    size_t bl = strcspn(item, " \t[");
    if (bl == 0) return 0;
    std::string base(item, bl);
    const char* open = strchr(item, '[');
    if (!open) {
        out.push_back(item);
        return 1;
    }
    const char* close = strchr(open, ']');
    // Reached when the brackets balance but the closing one comes first.
    if (!close) {
        xxerror('m', "Syntax error in %s\n", item);
        return 0;
    }
    std::string list(open + 1, size_t(close - open - 1));
    for (char c : list)
        if (!(xxisdigit(c) || c == ',' || c == ':' || c == '-' || c == ' ' || c == '\t')) {
            xxerror('m', "Syntax error in indices\n");
            xxerror('m', "Name: %s; at %s\n", base.c_str(), strchr(open, c));
            return 0;
        }
    int count = 0;
    size_t pos = 0;
    // The test includes the end position so that the last entry, or an empty list, still gets a
    // turn; blank entries are skipped further down.
    while (pos <= list.size()) {
        size_t e = list.find(',', pos);
        if (e == std::string::npos) e = list.size();
        std::string entry = list.substr(pos, e - pos);
        pos = e + 1;
        unsigned a, b;
        char extra;
        bool range = entry.find_first_of(":-") != std::string::npos;
        // extra catches text after the numbers: "3 4" as a single index fills two fields instead
        // of one and is refused. A range such as "3:1" must fill exactly two.
        int got = range ? sscanf(entry.c_str(), " %u %*[:-] %u %c", &a, &b, &extra)
                        : sscanf(entry.c_str(), " %u %c", &a, &extra);
        if (got != (range ? 2 : 1)) {
            if (entry.find_first_not_of(" \t") == std::string::npos && !range) continue;
            xxerror('m', "Syntax error in indices\n");
            xxerror('m', "Name: %s; at or before %s\n", base.c_str(), entry.c_str());
            // An error in a later entry also drops the names made from earlier entries of the
            // item.
            out.clear();
            return 0;
        }
        if (!range) b = a;
        for (unsigned v : range ? std::vector<unsigned>{a, b} : std::vector<unsigned>{a})
            if (v > 255) {
                xxerror('m', "Error: maximum bus index is 255\n");
                xxerror('m', "Truncating to 8-bits\n");
            }
        // Keeps the low eight bits, so index 300 becomes 44.
        unsigned from = a & 0xff, to = b & 0xff;
        // Counts up or down and includes both ends, so 3:1 gives 3, 2, 1. The end test sits after
        // the push because i is unsigned: a range down to 0 has to stop before the next step
        // wraps.
        for (unsigned i = from;; i = from <= to ? i + 1 : i - 1) {
            if (count >= 256) return count;
            char nm[32];
            snprintf(nm, sizeof nm, "[%u]", i);
            out.push_back(base + nm);
            ++count;
            if (i == to) break;
        }
    }
    return count;
}

// Orders ports in place. Without an "order" property they are sorted by name with strnumcmp, equal
// names keeping their order; otherwise the named ports move to the front in the order given.
void xxportsort(PnlHandle obj, int count, PnlHandle* array) {
    XXENTER("xxportsort");
    if (!array || count <= 0) return;
    PnlHandle order = nullptr;
    if (obj && (obj->type == T_SYM || obj->type == T_NET || obj->type == T_SYMDEF)) order = xxfindprop(obj, "order", 0);
    const char* v = order ? xxpropval(order) : nullptr;
    if (!v) {
        std::stable_sort(array, array + count,
                         [](PnlHandle a, PnlHandle b) { return strnumcmp(xxportname(a, 0), xxportname(b, 0)) < 0; });
        return;
    }
    std::string value(v);
    // Text of 1023 characters has at most 1023 commas and so at most 1024 pieces, which is the
    // size of orderItems.
    if (value.size() > 1023) value.resize(1023);
    XXText* items = orderItems;
    int ni = xxsplitcommas(value.c_str(), items, 1024);
    // Entries below k are already placed; searches for further names start at k.
    int k = 0;
    for (int it = 0; it < ni && it < 1024; ++it) {
        const char* item = items[it].c_str();
        while (*item == ' ' || *item == '\t') ++item;
        if (!*item) continue;
        std::vector<std::string> names;
        expandOrderItem(item, names);
        for (const std::string& nm : names) {
            int j = -1;
            for (int x = k; x < count; ++x)
                if (streql(xxportname(array[x], 0), nm.c_str())) {
                    j = x;
                    break;
                }
            if (j >= 0) {
                // Swapping moves the displaced port back. With ports A, B, C and order "C,A", the
                // first swap gives C, B, A and the second C, A, B. Ports that the property does
                // not name end up last, not necessarily in their old order.
                std::swap(array[j], array[k]);
                ++k;
                continue;
            }
            // A name listed twice finds its port in the placed part and is passed over without the
            // warning.
            bool placed = false;
            for (int x = 0; x < k && x < count; ++x)
                if (streql(xxportname(array[x], 0), nm.c_str())) {
                    placed = true;
                    break;
                }
            if (!placed)
                xxmessage("wr", "No port %s mentioned in order property in symbol %s", nm.c_str(),
                          xxname(obj, 0) ? xxname(obj, 0) : "");
        }
    }
}

int xxnodetbl(PnlHandle obj, PnlHandle** array, PnlFilter filter, int flags) {
    XXENTER("xxnodetbl");
    if (array) *array = nullptr;
    if (!obj) {
        xxmessage("er", "NULL object parameter");
        return 0;
    }
    // A net lists from its first node; a node lists those that follow it in its net, without
    // itself. Bit 0x1 in flags lets aliased nodes in.
    PnlNode* start;
    if (obj->type == T_NET)
        start = static_cast<PnlNet*>(obj)->nodelist;
    else if (obj->type == T_NODE)
        start = static_cast<PnlNode*>(obj)->nextinnet;
    else {
        xxmessage("er", "invalid parameter");
        return 0;
    }
    XXList out;
    out.want = array != nullptr;
    for (PnlNode* n = start; n; n = n->nextinnet) {
        if ((n->flags & NDF_ALIAS) && !(flags & 0x1)) continue;
        if (filter && !filter(n)) continue;
        out.push(n);
    }
    return out.finish(array);
}

int xxaliastbl(PnlHandle node, PnlHandle** array, PnlFilter filter, int flags) {
    XXENTER("xxaliastbl");
    if (array) *array = nullptr;
    if (!node) {
        xxmessage("er", "NULL object parameter");
        return 0;
    }
    if (!checkNode(node)) return 0;
    PnlNode* rep = static_cast<PnlNode*>(xxunalias(node));
    XXList out;
    out.want = array != nullptr;
    // Walks the alias ring once. The node from xxunalias is left out, so a node that is itself an
    // alias appears in its own result.
    for (PnlNode* n = rep->ring; n && n != rep; n = n->ring) {
        if (filter && !filter(n)) continue;
        out.push(n);
    }
    return out.finish(array);
}

// Lists the nets of the whole design; null and a net handle give the same list, and a design
// handle gives none.
int xxnettbl(PnlHandle obj, PnlHandle** array, PnlFilter filter, int flags) {
    XXENTER("xxnettbl");
    if (array) *array = nullptr;
    if (obj && obj->type == T_DESIGN) return 0;
    if (obj && obj->type != T_NET) {
        xxmessage("er", "Illegal object to xxnettbl");
        return 0;
    }
    return xxdesign ? xxmaketbl(xxdesign->nets, array, filter) : 0;
}

int xxbustbl(PnlHandle net, PnlHandle** array, PnlFilter filter, int flags) {
    XXENTER("xxbustbl");
    if (array) *array = nullptr;
    if (!net) {
        xxmessage("er", "NULL object parameter");
        return 0;
    }
    if (net->type == T_DESIGN) {
        xxmessage("wr", "cannot call xxbustbl() on flattened net yet");
        return 0;
    }
    if (net->type != T_NET) {
        xxmessage("er", "object parameter is not a net");
        return 0;
    }
    return xxmaketbl(static_cast<PnlNet*>(net)->buses, array, filter);
}

// Strings obtained from xxsympart must not be used after this.
void xxresetquery() {
    partBuf.release();
    for (XXText& t : orderItems) t.release();
}
