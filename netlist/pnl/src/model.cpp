// The design model's constructors: nets, symbol definitions, instances, ports, wires.
#include <cstdlib>

#include "internal.h"

// Builds the design as arena records and links them into nets, definitions and instances. Nets,
// definitions and named ports are found or created by name, so repeated mentions lead to one
// record, while symbols, wires and points are appended in order. A definition is created, given
// its ports and passed to xxfixnewsymdef, which numbers them; xxnewsym then relies on those
// numbers and on DF_PRIM to lay out an instance's ports. xxfixnewsym comes last, once the instance
// has its name and properties, because it reads them to choose the instance's kind and its subnet.
#define XXMODULE "netlist/pnl/src/model"

namespace {
PnlWire* lastWire = nullptr;

// Relies on xxcalmem zeroing the memory: no constructor runs, so fields begin as null or 0 and T
// must be a plain record.
template <class T>
T* newRecord(int type) {
    T* r = static_cast<T*>(xxcalmem(&xxalbuf, sizeof(T)));
    if (r) r->type = uint8_t(type);
    return r;
}

// "tn": the last path component of a name, without its extension.
void pushTn(PnlObj* owner, const char* name, unsigned flags) {
    char* t = stralloc(PathTail(name));
    if (!t) return;
    PathStripExt(t, nullptr);
    PnlProperty* p = xxalprop(flags, "tn", t);
    free(t);
    if (p) xxlinkprop(owner, p, 1);
}

// Callback for ppin properties on a definition or an instance. For an instance the flag is set on
// the matching definition port too, so it reaches beyond that one instance.
void doppin(PnlProperty* prop, PnlObj* obj, const char* port) {
    PnlObj* p = obj->type == T_SYM ? xxfsp(obj, port, 0) : xxfsdp(obj, port);
    if (!p) {
        xxmessage("w", "Cannot find port %s in symbol %s mentioned in property %s", port,
                  static_cast<PnlNamed*>(obj)->name ? static_cast<PnlNamed*>(obj)->name : "", prop->text);
        return;
    }
    p->flags |= PF_PPIN;
    if (obj->type == T_SYM) {
        PnlObj* dp = xxsp2sdp(obj, p);
        if (dp) dp->flags |= PF_PPIN;
    }
}

// Joins a hidden port to the node that the property's value names in the instance's parent net. A
// missing port, a visible port or a missing value gives a warning and no connection.
void doconnect(PnlProperty* prop, PnlObj* obj, const char* port) {
    PnlSymbol* sym = static_cast<PnlSymbol*>(obj);
    const char* sname = sym->name ? sym->name : "";
    PnlObj* p = xxfsp(sym, port, 0);
    if (!p) {
        xxmessage("w", "Cannot find port %s in symbol %s mentioned in property %s", port, sname, prop->text);
        return;
    }
    if (!(xxflags(p) & PF_HIDDEN)) {
        xxmessage("w", "connect property on visible port %s, symbol %s ignored", port, sname);
        return;
    }
    const char* v = xxpropval(prop);
    if (!v) {
        xxmessage("w", "valueless property: %s on symbol: %s", prop->text, sname);
        return;
    }
    xxnewnode(sym->parent, v, p, nullptr);
}
}  // namespace

void xxresetmodel() {
    lastWire = nullptr;
    xxresetreader();
    xxresetprops();
}

// Returns the address of the list head rather than the head, so the caller can also replace it;
// null means no object or a type without a list. A property has a list of its own in sub.
PnlObj** xxpropsp(PnlObj* o) {
    if (!o) return nullptr;
    switch (o->type) {
    case T_SYM:
    case T_NODE:
    case T_BUS:
    case T_IPORT:
    case T_NET:
    case T_DPORT:
    case T_NPORT:
    case T_SYMDEF:
    case T_RPORT: return &static_cast<PnlNamed*>(o)->props;
    case T_SLOT: return &static_cast<PnlPortSlot*>(o)->props;
    case T_WIRE: return &static_cast<PnlWire*>(o)->props;
    case T_DESIGN: return &static_cast<PnlDesign*>(o)->props;
    case T_PROP: return &static_cast<PnlProperty*>(o)->sub;
    default: return nullptr;
    }
}

// Slots and full ports keep this field in different structs. Whatever is not a T_SLOT is cast to
// PnlPort, so p must be one or the other and not null.
PnlObj** xxportnextp(PnlObj* p) {
    if (p->type == T_SLOT) return &static_cast<PnlPortSlot*>(p)->nextonnode;
    return &static_cast<PnlPort*>(p)->nextonnode;
}

PnlNode** xxportnodep(PnlObj* p) {
    if (p->type == T_SLOT) return &static_cast<PnlPortSlot*>(p)->node;
    return &static_cast<PnlPort*>(p)->node;
}

PnlSymbol* xxportinst(PnlObj* p) {
    if (!p) return nullptr;
    if (p->type == T_SLOT) return static_cast<PnlPortSlot*>(p)->owner;
    if (p->type == T_IPORT) return static_cast<PnlSymbol*>(static_cast<PnlPort*>(p)->owner);
    return nullptr;
}

PnlPort* xxslotdefport(PnlPortSlot* s) {
    PnlSymbolDef* d = s->owner ? s->owner->def : nullptr;
    if (!d || !d->portarray || s->pos < 0 || s->pos >= d->nports) return nullptr;
    return d->portarray[s->pos];
}

PnlObj* xxportowner(PnlObj* p) {
    switch (p->type) {
    case T_SLOT: return static_cast<PnlPortSlot*>(p)->owner;
    case T_IPORT:
    case T_DPORT:
    case T_NPORT: return static_cast<PnlPort*>(p)->owner;
    // The last T_RPORT's rnext is the net or definition itself, so following the chain ends at the
    // owner. The guard bounds the walk.
    case T_RPORT: {
        PnlObj* o = p;
        int guard = 0;
        while (o && o->type == T_RPORT && guard++ < 1000000) o = static_cast<PnlPort*>(o)->rnext;
        return o;
    }
    default: return nullptr;
    }
}

// The text lives in out and lasts until out is changed or destroyed. A null object gives an empty
// string, and a design is described as a net with an empty name.
const char* xxdescribe(PnlObj* o, XXText* out) {
    out->clear();
    out->add("", 0);
    if (!o) return out->c_str();
    const char* kind = "object";
    switch (o->type) {
    case T_SYM:
    case T_SYMDEF: kind = "symbol"; break;
    case T_NODE: kind = "node"; break;
    case T_BUS: kind = "bus"; break;
    case T_IPORT:
    case T_SLOT:
    case T_DPORT:
    case T_NPORT:
    case T_RPORT: kind = "port"; break;
    case T_NET:
    case T_DESIGN: kind = "net"; break;
    case T_PROP: kind = "property"; break;
    case T_WIRE: kind = "wire"; break;
    }
    const char* name = o->type == T_PROP     ? static_cast<PnlProperty*>(o)->text
                       : o->type == T_WIRE   ? static_cast<PnlWire*>(o)->name
                       : o->type == T_NET    ? xxnetname(o, 0)
                       : o->type == T_DESIGN ? nullptr
                                             : xxname(o, 0);
    out->addf("%s \"%s\"", kind, name ? name : "");
    return out->c_str();
}

// Finds the net or creates an empty one, so a net may be named before its contents are known. When
// it exists already, a non-null inst becomes its new owner.
PnlNet* xxnewnetdef(const char* name, PnlSymbol* inst) {
    XXENTER("xxnewnetdef");
    if (!xxdesign || !name) return nullptr;
    int b = xxhashname(xxdesign->nets, name);
    PnlNet* net = static_cast<PnlNet*>(xxhashlookup(xxdesign->nets, name, b, 0));
    if (net) {
        if (inst) net->owner = inst;
        return net;
    }
    net = newRecord<PnlNet>(T_NET);
    if (!net) return nullptr;
    // Kind bits come from the net that contains the instance, else from xxcurnet, else from a
    // fixed default.
    if (inst && inst->parent)
        net->flags = uint16_t(inst->parent->flags & NF_KINDS);
    else if (xxcurnet)
        net->flags = uint16_t(xxcurnet->flags & NF_KINDS);
    else
        net->flags = 0x0108;
    net->name = xxalstr(&xxalbuf, name);
    xxinshash(xxdesign->nets, net, b);
    net->syms = xxnewhashtbl(97);
    net->nodes = xxnewhashtbl(531);
    net->buses = xxnewhashtbl(97);
    net->ports = xxnewhashtbl(51);
    net->design = xxdesign;
    pushTn(net, name, PR_LIB);
    net->owner = inst;
    if (xxstats) {
        xxstats->netdefs++;
        xxstats->netbytes += uint32_t(strlen(name) + 3152);
    }
    return net;
}

PnlSymbolDef* xxnewsymdef(const char* name) {
    XXENTER("xxnewsymdef");
    if (!xxdesign || !name) return nullptr;
    int b = xxhashname(xxdesign->symdefs, name);
    PnlSymbolDef* d = static_cast<PnlSymbolDef*>(xxhashlookup(xxdesign->symdefs, name, b, 0));
    if (d) return d;
    d = newRecord<PnlSymbolDef>(T_SYMDEF);
    if (!d) return nullptr;
    d->name = xxalstr(&xxalbuf, name);
    pushTn(d, name, PR_LIB | PR_DEF);
    d->ports = xxnewhashtbl(51);
    xxinshash(xxdesign->symdefs, d, b);
    if (xxstats) {
        xxstats->symdefs++;
        xxstats->symdefbytes += uint32_t(strlen(name) + 216);
    }
    return d;
}

// Run this once the definition's ports are complete and before instances are made: xxnewsym reads
// portarray, nports and DF_PRIM.
int xxfixnewsymdef(PnlSymbolDef* def, const char* file) {
    XXENTER("xxfixnewsymdef");
    if (file) {
        PnlProperty* p = xxalprop(PR_LIB | PR_DEF, "file", file);
        if (p) xxlinkprop(def, p, 1);
    }
    if (def->nports) {
        PnlHandle* a = nullptr;
        int n = xxmaketbl(def->ports, &a, nullptr);
        XXASSERT(n == def->nports);
        def->portarray = static_cast<PnlPort**>(xxcalmem(&xxalbuf, sizeof(PnlPort*) * size_t(n)));
        if (def->portarray)
            for (int i = 0; i < n; ++i) {
                // Positions follow the hash table's order, not the order of declaration, and a
                // slot's pos indexes this same array.
                def->portarray[i] = static_cast<PnlPort*>(a[i]);
                def->portarray[i]->pos = i;
            }
        def->nports = n;
        free(a);
    }
    if (xxfindprop(def, "primitive", 0)) def->flags |= DF_PRIM;
    xxsymportapply(def, "ppin", doppin);
    return 1;
}

// The definition must already be fixed. A primitive gets one block of slots addressed by position;
// another symbol gets a hash table of copied ports. The record is appended, which keeps the net's
// symbols in creation order.
PnlSymbol* xxnewsym(PnlNet* net, PnlSymbolDef* def, int nports) {
    XXENTER("xxnewsym");
    PnlSymbol* s = newRecord<PnlSymbol>(T_SYM);
    if (!s) return nullptr;
    s->def = def;
    s->parent = net;
    if (net->lastsym)
        net->lastsym->next = s;
    else
        net->firstsym = s;
    net->lastsym = s;
    if (xxstats) xxstats->syms++;
    if (def->flags & DF_PRIM) {
        s->flags |= SF_SLOTS;
        // The larger count wins: nports 3 against a definition with 2 ports gives 3 slots, and
        // xxslotdefport returns null for the third. If the block cannot be allocated, nslots is 0
        // and the loop below does nothing.
        int n = nports < def->nports ? def->nports : nports;
        if (n > 0) s->slots = static_cast<PnlPortSlot*>(xxcalmem(&xxalbuf, sizeof(PnlPortSlot) * size_t(n)));
        s->nslots = s->slots ? n : 0;
        for (int i = 0; i < s->nslots; ++i) {
            PnlPortSlot& sl = s->slots[i];
            sl.type = T_SLOT;
            sl.pos = i;
            // The property head starts at the instance itself, not at null, so a walk over it has
            // to tell the owner from a property.
            sl.props = s;
            sl.owner = s;
        }
        if (xxstats) xxstats->npls += uint32_t(s->nslots);
    } else {
        s->ports = xxnewhashtbl(51);
        if (xxstats) xxstats->symbytes += 216;
        for (int i = 0; def->portarray && i < def->nports; ++i) xxdupport(s, def->portarray[i]);
    }
    return s;
}

// Ties the instance to the net that describes its contents, creating that net on first mention.
// Returns null for primitives, connectors and frames, which get no subnet here, and also if the
// net cannot be made.
PnlNet* xxnetsymi(PnlSymbol* sym, const char* model, int flags) {
    XXENTER("xxnetsymi");
    if (sym->flags & (SF_PRIM | SF_CONN | SF_FRAME)) return nullptr;
    const char* name = (model && (sym->flags & (SF_MODEL | SF_FRAME)) == SF_MODEL) ? model : sym->def->name;
    PnlNet* net = xxnewnetdef(name, sym);
    if (!net) return nullptr;
    sym->subnet = net;
    net->uses++;
    PnlProperty* cls = static_cast<PnlProperty*>(xxfindprop(sym, "class", flags));
    const char* v = cls ? xxpropval(cls) : nullptr;
    if (v) {
        if (net->cls && strcmp(net->cls, v) != 0)
            xxmessage("w", "multiple class properties (%s and %s) for net %s", net->cls, v, net->name);
        // A later class value replaces the earlier one, after a warning if they differ.
        net->cls = xxalstr(&xxalbuf, v);
    }
    return net;
}

// Call this once per instance, after its properties and name are set: a second call would insert
// it in the table and count it again.
int xxfixnewsym(PnlNet* net, PnlSymbol* sym) {
    XXENTER("xxfixnewsym");
    if (!sym->def || sym->parent != net) {
        XXASSERT(false);
        return 0;
    }
    PnlProperty* p = static_cast<PnlProperty*>(xxfindprop(sym, "primitive", 0));
    if (p && !strcieql(xxproprval(p), "*subedit*")) sym->flags |= SF_PRIM;
    PnlProperty* model = static_cast<PnlProperty*>(xxfindprop(sym, "model", 0));
    const char* mv = model ? xxpropval(model) : nullptr;
    if (model) {
        sym->flags |= SF_MODEL;
        if (strcieql(mv, "null")) {
            sym->flags |= SF_NULL;
        } else if (strcieql(mv, "frame")) {
            sym->flags |= SF_FRAME;
            PnlNet* on = xxcurnet ? xxcurnet : net;
            // The search keeps a frame from being listed twice on the same net.
            for (PnlLink* l = on->frames; l; l = l->next)
                if (l->obj == sym) goto linked;
            {
                PnlLink* l = static_cast<PnlLink*>(xxcalmem(&xxalbuf, sizeof(PnlLink)));
                if (l) {
                    l->obj = sym;
                    l->next = on->frames;
                    on->frames = l;
                    if (xxstats) xxstats->links++;
                }
            }
        linked:;
        } else if (strcieql(mv, "connector")) {
            sym->flags |= SF_CONN;
        } else {
            sym->flags &= 0x00BB;
        }
    }
    if (sym->flags & SF_CONN) {
        PnlProperty* id = static_cast<PnlProperty*>(xxfindprop(sym, "id", 0x800));
        // A connector adds a T_RPORT to the net that holds it. The port takes the instance's
        // property list head without copying the list, and conn leads back to the instance.
        PnlPort* rp = xxnewrport(net);
        if (rp) {
            rp->name = id && xxpropval(id) ? xxalstr(&xxalbuf, xxpropval(id)) : nullptr;
            rp->props = sym->props;
            rp->conn = sym;
        }
        int np = sym->def->nports;
        bool ok = np == 1;
        if (np == 2) {
            PnlProperty* ct = static_cast<PnlProperty*>(xxfindprop(sym, "connectortype", 0));
            ok = ct && xxpropval(ct) && strcmp(xxpropval(ct), "wref") == 0;
        }
        if (!ok) xxmessage("wn", "Symbolic connector (model:connector) %s", "must have exactly 1 port");
    }
    // Comes after the flags are settled, since xxnetsymi tests them to decide whether a subnet is
    // due.
    xxnetsymi(sym, mv, 0);
    if (sym->name) {
        int b = xxhashname(net->syms, sym->name);
        // Looked up before insertion so the symbol does not find itself. A duplicate is reported
        // but still inserted, and later lookups then return the newer one.
        if (xxhashlookup(net->syms, sym->name, b, 0) && !(sym->flags & (SF_CONN | SF_FRAME)))
            xxmessage("wn", "two symbols have the same name: %s", sym->name);
        xxinshash(net->syms, sym, b);
    }
    xxsymportapply(sym, "ppin", doppin);
    xxsymportapply(sym, "connect", doconnect);
    // Taken before either counter rises, so indexes run 0, 1, 2 across both kinds: with 2 leaves
    // and 1 hierarchical symbol present, the next gets 3.
    sym->index = net->nleaf + net->nhier;
    if (!(sym->flags & (SF_PRIM | SF_CONN))) {
        net->nhier++;
        net->flags |= NF_HIER;
    } else {
        net->nleaf++;
    }
    return 1;
}

PnlPort* xxnewrport(PnlObj* owner) {
    XXENTER("xxnewrport");
    if (!owner || (owner->type != T_NET && owner->type != T_SYMDEF)) {
        XXASSERT(false);
        return nullptr;
    }
    PnlPort* p = newRecord<PnlPort>(T_RPORT);
    if (!p) return nullptr;
    // The list ends at the owner, not at null. Appending a port overwrites the old tail's rnext,
    // and xxportowner relies on this ending.
    p->rnext = owner;
    PnlPort** first;
    PnlPort** last;
    if (owner->type == T_NET) {
        first = &static_cast<PnlNet*>(owner)->firstrport;
        last = &static_cast<PnlNet*>(owner)->lastrport;
    } else {
        first = &static_cast<PnlSymbolDef*>(owner)->firstrport;
        last = &static_cast<PnlSymbolDef*>(owner)->lastrport;
    }
    if (*last)
        (*last)->rnext = p;
    else
        *first = p;
    *last = p;
    if (xxstats) xxstats->rports++;
    return p;
}

static bool endsWithBang(const char* s) {
    size_t n = s ? strlen(s) : 0;
    return n && s[n - 1] == '!';
}

// Finds or creates the port of that name, then attaches rport if one is given. Several T_RPORT
// records with one name thus share a single port, whose links list them and which gathers their
// flags.
PnlPort* xxnewvport(PnlObj* owner, PnlHashTable* table, const char* name, PnlPort* rport) {
    XXENTER("xxnewvport");
    if (!owner || (owner->type != T_NET && owner->type != T_SYMDEF) || !table || !name) {
        XXASSERT(false);
        return nullptr;
    }
    bool isNet = owner->type == T_NET;
    int b = xxhashname(table, name);
    PnlPort* p = static_cast<PnlPort*>(xxhashlookup(table, name, b, 0));
    if (!p) {
        p = newRecord<PnlPort>(isNet ? T_NPORT : T_DPORT);
        if (!p) return nullptr;
        p->name = xxalstr(&xxalbuf, name);
        p->owner = owner;
        xxinshash(table, p, b);
        if (isNet)
            static_cast<PnlNet*>(owner)->nvports++;
        else
            static_cast<PnlSymbolDef*>(owner)->nports++;
        if (xxstats) {
            xxstats->vports++;
            xxstats->vportbytes += uint32_t(strlen(name) + 1);
        }
    }
    if (rport) {
        xxlinkup(p, &p->links, rport);
        p->flags |= rport->flags;
        if (isNet && endsWithBang(name)) p->flags |= PF_GLOBAL;
    } else if (isNet) {
        p->flags = endsWithBang(name) ? 0x1800 : 0x0800;
    }
    return p;
}

// The copy shares the name and the existing links with its source. The list heads are separate, so
// a link added later to one does not show up in the other. A port of that name already in the
// table is returned unchanged.
PnlPort* xxdupport(PnlObj* owner, PnlPort* port) {
    XXENTER("xxdupport");
    PnlHashTable* t = nullptr;
    if (owner && owner->type == T_SYM)
        t = static_cast<PnlSymbol*>(owner)->ports;
    else if (owner && owner->type == T_NET)
        t = static_cast<PnlNet*>(owner)->ports;
    if (!t || !port) {
        XXASSERT(false);
        return nullptr;
    }
    int b = xxhashname(t, port->name);
    PnlPort* p = static_cast<PnlPort*>(xxhashlookup(t, port->name, b, 0));
    if (p) return p;
    p = newRecord<PnlPort>(owner->type == T_SYM ? T_IPORT : T_NPORT);
    if (!p) return nullptr;
    p->name = port->name;
    p->links = port->links;
    p->flags = port->flags;
    p->owner = owner;
    xxinshash(t, p, b);
    if (xxstats) xxstats->vports++;
    return p;
}

PnlWire* xxnewwire(PnlNet* net) {
    PnlWire* w = newRecord<PnlWire>(T_WIRE);
    if (!w) return nullptr;
    if (net->lastwire)
        net->lastwire->next = w;
    else
        net->firstwire = w;
    net->lastwire = w;
    if (xxstats) xxstats->wires++;
    return w;
}

// Points are appended, so their list order is the order of the calls.
void xxnewpoint(PnlWire* wire, int x, int y) {
    PnlWirePoint* p = static_cast<PnlWirePoint*>(xxcalmem(&xxalbuf, sizeof(PnlWirePoint)));
    if (!p) return;
    p->x = x;
    p->y = y;
    if (wire->lastpt)
        wire->lastpt->next = p;
    else
        wire->first = p;
    wire->lastpt = p;
    lastWire = wire;
    if (xxstats) xxstats->points++;
}

// Keeps a target at most once per list. Adding it again merges its properties into obj instead; a
// new target goes to the head, so the links run newest first.
void xxlinkup(PnlObj* obj, PnlLink** list, PnlObj* target) {
    for (PnlLink* l = *list; l; l = l->next)
        if (l->obj == target) {
            PnlObj** tp = xxpropsp(target);
            xxmergeprops(obj, tp ? *tp : nullptr, 0);
            return;
        }
    PnlLink* l = static_cast<PnlLink*>(xxcalmem(&xxalbuf, sizeof(PnlLink)));
    if (!l) return;
    l->obj = target;
    l->next = *list;
    *list = l;
    if (xxstats) xxstats->links++;
}
