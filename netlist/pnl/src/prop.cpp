// Properties: the text form (qualifier)<target>name:value, attaching while reading, the
// lookup order and matching rules, qualifier expressions, listings and "-par".
#include <cstdlib>
#include <string>

#include "internal.h"

// Keeps each property as one string in a linked list on its object and parses that string whenever
// a question is asked. collect turns an object into an ordered set of lists; xxfindprop returns
// the first match in that order and xxproptbl lists the matches. Both test with xxpmatch, which
// evaluates a leading qualifier against xxquals, so a changed qualifier set alters later lookups.
// Properties being read go through xxfixnewprop, which refuses malformed and unwanted ones for
// good. Several results lie in shared buffers and last only until a later call.
#define XXMODULE "netlist/pnl/src/prop"

// Null-terminated list of the active qualifier words, null when there are none. A word that is not
// in it evaluates to 0.
char** xxquals = nullptr;

namespace {
// Bit 0x1 of the flags of xxpropiname picks the buffer, so a caller can hold two names at once.
// Each call overwrites the one it uses.
char nameBuf[2][1024];
char qualBuf[1024];
// One object serves every "id" request, so its text changes with the next request. The text is
// memory of idText.
PnlProperty* idProp = nullptr;  // the "id" pseudo-property, heap-owned
XXText idText;
XXText descr;

// Names that pass the test in kept even when the keep list of the design lacks them.
const char* const kAlwaysKept[] = {"IO",   "class",  "connect",   "device", "id",      "model",  "connectortype",
                                   "ppin", "prefix", "primitive", "ref",    "schprop", "suffix", "wire",
                                   "W/L",  "L/W",    nullptr};

bool isProp(PnlObj* o) { return o && o->type == T_PROP; }

// ---- qualifier expressions -------------------------------------------------------------
int evalExpr(const char*& p);

// Returns 1 or 0, or -1 when malformed, and leaves p behind what it has read. "!" applies to the
// next term alone, so !a&b means (!a)&b.
int evalTerm(const char*& p) {
    if (*p == '!') {
        ++p;
        int v = evalTerm(p);
        return v < 0 ? -1 : !v;
    }
    if (*p == '(') {
        ++p;
        return evalExpr(p);
    }
    char word[512];
    int n = 0;
    while (xxisalnumc(*p)) {
        // A longer word is cut to 511 characters but still read to its end, so that p stops at the
        // operator.
        if (n < 511) word[n++] = *p;
        ++p;
    }
    if (!n) return -1;
    word[n] = 0;
    for (char** q = xxquals; q && *q; ++q)
        if (strcieql(*q, word)) return 1;
    return 0;
}

// term (op term)* ")" ; applied left to right
int evalExpr(const char*& p) {
    int v = evalTerm(p);
    if (v < 0) return -1;
    for (;;) {
        if (*p == ')') {
            ++p;
            return v;
        }
        char op = *p;
        if (op != '&' && op != '|' && op != '^') return -1;
        ++p;
        if ((op == '&' || op == '|') && *p == op) ++p;
        // The right side is parsed whatever v is, because p has to move past it.
        int w = evalTerm(p);
        if (w < 0) return -1;
        v = op == '&' ? (v && w) : op == '|' ? (v || w) : (v != w);
    }
}

// The text after a qualifier (or the text itself); null when the qualifier is malformed.
const char* skipQual(const char* t, int* value) {
    if (value) *value = 1;
    if (!t || *t != '(') return t;
    const char* p = t + 1;
    int v = evalExpr(p);
    if (v < 0) return nullptr;
    if (value) *value = v;
    return p;
}

// Turns "<M1>W:2" into "W:2". t must not be null, so a null from skipQual has to be caught before
// this call.
const char* skipTarget(const char* t, bool* bad) {
    *bad = false;
    if (*t != '<') return t;
    const char* e = strchr(t, '>');
    if (!e) {
        *bad = true;
        return nullptr;
    }
    return e + 1;
}

// ---- lookup lists ------------------------------------------------------------------
struct LookupList {
    PnlObj* head;
    const char* target;  // name(target) forms match too
    const char* port;    // a port-qualified list: names are name(port)
};

struct Lists {
    LookupList l[1000];
    int n = 0;
    void add(PnlObj* head, const char* target = nullptr, const char* port = nullptr) {
        // Lists beyond the first 1000 are left out without a message.
        if (n < 1000) l[n++] = LookupList{head, target, port};
    }
};

// Null both for an empty list and for an object that has no property list at all.
PnlObj* ownList(PnlObj* o) {
    PnlObj** p = xxpropsp(o);
    return p ? *p : nullptr;
}

void defPortLists(PnlPort* dp, Lists& ls) {
    ls.add(dp->props);
    // A linked object can address one port by name: for the port A, "load(A):3" on that object
    // answers a search for "load", just as a plain "load:3" does.
    for (PnlLink* l = dp->links; l; l = l->next) ls.add(ownList(l->obj), dp->name);
}

// The order of the add calls is the precedence, because xxfindprop stops at the first match. Flag
// 0x400 leaves out the definition of a symbol. o must not be null.
void collect(PnlObj* o, int flags, Lists& ls) {
    PnlObj* gl = xxdesign ? xxdesign->props : nullptr;
    switch (o->type) {
    case T_SYM: {
        PnlSymbol* s = static_cast<PnlSymbol*>(o);
        ls.add(s->props);
        if (!(flags & 0x400) && s->def) ls.add(s->def->props);
        ls.add(gl);
        break;
    }
    case T_SYMDEF:
        ls.add(static_cast<PnlSymbolDef*>(o)->props);
        ls.add(gl);
        break;
    case T_NET: {
        PnlNet* n = static_cast<PnlNet*>(o);
        ls.add(n->props);
        for (PnlLink* l = n->frames; l; l = l->next) ls.add(ownList(l->obj));
        break;
    }
    case T_NODE: {
        PnlNode* n = static_cast<PnlNode*>(o);
        ls.add(n->props);
        PnlNode* r = n;
        int guard = 0;
        for (;;) {
            // A node that is no alias takes only its own links. An alias follows the ring and
            // gathers links up to and including the first node that is no alias, or until it is
            // back at itself. The guard ends a ring where neither happens.
            if (!(r->flags & NDF_ALIAS) && r == n) {
                for (PnlLink* l = r->links; l; l = l->next) ls.add(ownList(l->obj), r->name);
                break;
            }
            r = r->ring;
            if (!r || ++guard > 1000000) break;
            for (PnlLink* l = r->links; l; l = l->next) ls.add(ownList(l->obj), r->name);
            if (!(r->flags & NDF_ALIAS) || r == n) break;
        }
        break;
    }
    case T_BUS:
    case T_WIRE: ls.add(ownList(o)); break;
    case T_IPORT:
    case T_SLOT: {
        PnlSymbol* s = xxportinst(o);
        PnlPort* dp =
            o->type == T_SLOT ? xxslotdefport(static_cast<PnlPortSlot*>(o)) : static_cast<PnlPort*>(xxsp2sdp(s, o));
        ls.add(ownList(o));
        if (dp) defPortLists(dp, ls);
        const char* pname = xxportname(o, 0);
        if (s) {
            // On the symbol, its definition and the design, a property concerns this port only
            // when written as name(port), so these lists carry the port name.
            ls.add(s->props, nullptr, pname);
            if (s->def) ls.add(s->def->props, nullptr, pname);
        }
        ls.add(gl, nullptr, pname);
        break;
    }
    case T_DPORT: defPortLists(static_cast<PnlPort*>(o), ls); break;
    case T_NPORT: {
        PnlPort* p = static_cast<PnlPort*>(o);
        ls.add(p->props);
        PnlLink* first = nullptr;
        for (PnlLink* l = p->links; l; l = l->next) {
            ls.add(ownList(l->obj), p->name);
            first = l;  // links are pushed at the front: the first one linked is last
        }
        // The link made first decides whether a definition lends its properties, and it does so
        // only when it leads to a T_RPORT.
        if (first && first->obj->type == T_RPORT) {
            PnlPort* rp = static_cast<PnlPort*>(first->obj);
            if (rp->conn && rp->conn->def) ls.add(rp->conn->def->props);
        }
        break;
    }
    case T_RPORT: {
        PnlPort* p = static_cast<PnlPort*>(o);
        ls.add(p->props);
        if (p->conn && p->conn->def) ls.add(p->conn->def->props);
        break;
    }
    case T_PROP: ls.add(static_cast<PnlProperty*>(o)->sub); break;
    case T_DESIGN: ls.add(static_cast<PnlDesign*>(o)->props); break;
    default: break;
    }
}

Lists scratch;  // not on the heap: the library may be unloaded between runs

// Emptying only resets the count. There is one set for all callers, so a second use overwrites the
// lists of a walk still under way.
Lists* scratchLists() {
    scratch.n = 0;
    return &scratch;
}

bool nameEq(const char* a, const char* b, size_t n, bool ci) {
    return ci ? strncieql(a, b, int(n)) : strncmp(a, b, n) == 0;
}
}  // namespace

int xxisprop(PnlObj* o) { return isProp(o); }

// text has to start behind the opening "(". The result is 1, 0 or -1, and end receives the place
// where reading stopped, also after an error.
int xxqualeval(const char* text, const char** end) {
    const char* p = text;
    int v = evalExpr(p);
    if (end) *end = p;
    return v;
}

static bool checkProp(PnlHandle h) {
    if (!h) {
        xxmessage("er", "NULL prop parameter");
        return false;
    }
    if (h->type != T_PROP) {
        xxmessage("er", "Parameter not a prop");
        return false;
    }
    return true;
}

// Splits at the first colon, so "a:b:c" has the value "b:c". The result points into the text of
// the property; it is null without a colon and empty for "a:". A wrong handle gives null without a
// message.
const char* xxproprval(PnlHandle h) {
    if (!h || h->type != T_PROP) return nullptr;
    const char* t = static_cast<PnlProperty*>(h)->text;
    const char* c = t ? strchr(t, ':') : nullptr;
    return c ? c + 1 : nullptr;
}

const char* xxpropval(PnlHandle h) {
    XXCHECK("xxpropval");
    if (!checkProp(h)) return nullptr;
    const char* v = xxproprval(h);
    // The marks *req* and *opt* count as no value, just like an empty one; xxproprval still shows
    // them.
    if (!v || !*v || strcieql(v, "*req*") || strcieql(v, "*opt*")) return nullptr;
    return v;
}

const char* xxpropfval(PnlHandle h) {
    const char* v = xxpropval(h);
    return v ? v : "";
}

const char* xxpropprop(PnlHandle h) {
    XXCHECK("xxpropprop");
    if (!checkProp(h)) return nullptr;
    return static_cast<PnlProperty*>(h)->text;
}

// Cuts the name out of the text: "(sim)<M1>W:2" gives "W", or "<M1>W" with flag 0x2. The result is
// a shared buffer, and null follows a malformed text or a name of 1023 characters or more.
const char* xxpropiname(PnlHandle h, int flags) {
    XXCHECK("xxpropiname");
    if (!checkProp(h)) return nullptr;
    const char* t = static_cast<PnlProperty*>(h)->text;
    if (!t) return nullptr;
    const char* p = skipQual(t, nullptr);
    if (!p) {
        xxmessage("er", "bad qualifier in property: \"%s\"", t);
        return nullptr;
    }
    if (!(flags & 0x2)) {
        bool bad;
        p = skipTarget(p, &bad);
        if (bad) {
            xxmessage("er", "bad target in property: \"%s\"", t);
            return nullptr;
        }
    }
    size_t n = strcspn(p, ":");
    if (n >= 1023) {
        xxmessage("er", "property name too long: \"%s\"", t);
        return nullptr;
    }
    char* b = nameBuf[(flags & 0x1) ? 1 : 0];
    memcpy(b, p, n);
    b[n] = 0;
    return b;
}

const char* xxpropname(PnlHandle h) { return xxpropiname(h, 0); }

const char* xxpropqual(PnlHandle h) {
    XXCHECK("xxpropqual");
    if (!checkProp(h)) return nullptr;
    const char* t = static_cast<PnlProperty*>(h)->text;
    if (!t || *t != '(') return nullptr;
    const char* e = skipQual(t, nullptr);
    if (!e) {
        xxmessage("er", "bad qualifier in property: \"%s\"", t);
        return nullptr;
    }
    // e lies behind the ")", so two characters are taken off for the parentheses: for "(a&b)W:1"
    // this is 5 - 2 = 3, which copies "a&b".
    size_t n = size_t(e - t) - 2;
    if (n > sizeof qualBuf - 1) n = sizeof qualBuf - 1;
    memcpy(qualBuf, t + 1, n);
    qualBuf[n] = 0;
    return qualBuf;
}

// One property against a name (any name when null): origin mask, qualifier, name, target.
static bool xxpmatch(const char* name, size_t nl, PnlProperty* p, const char* target, size_t tl, int flags) {
    unsigned mask = unsigned(flags) & 0x7;
    if (mask && !(p->flags & mask)) return false;
    const char* t = p->text ? p->text : "";
    // A name that itself begins with "(" is compared with the text including its qualifier, which
    // is then not evaluated.
    if (*t == '(' && !(name && *name == '(')) {
        int v;
        const char* after = skipQual(t, &v);
        if (!after) {
            xxmessage("wnl", "bad qualifier expression: %s", t);
            if (!(flags & 0x1000)) return false;
            return !name;  // nothing after a malformed qualifier to compare with
        }
        if (!v && !(flags & 0x1000)) return false;
        t = after;
    }
    if (!name) return true;
    if (!nameEq(t, name, nl, flags & 0x200)) return false;
    const char* r = t + nl;
    // The name must end here, or "W" would also match "WL:3".
    if (*r == ':' || *r == 0) return true;
    if (target && *r == '(' && strncmp(r + 1, target, tl) == 0 && r[1 + tl] == ')') {
        char c = r[2 + tl];
        return c == ':' || c == 0;
    }
    return false;
}

// Gives the name of an object the form of a stored property, so callers can read "id" like any
// other. It is rebuilt in the same place on each call, which also resets next, so it cannot live
// in a list.
static PnlProperty* idPseudo(PnlObj* o) {
    if (!idProp) idProp = static_cast<PnlProperty*>(calloc(1, sizeof(PnlProperty)));
    if (!idProp) return nullptr;
    idText.clear();
    idText.add("id:");
    const char* n = xxname(o, 0);
    idText.add(n ? n : "");
    idProp->type = T_PROP;
    idProp->flags = PR_LIB;
    idProp->text = idText.s;
    idProp->next = nullptr;
    return idProp;
}

// For the types in the switch, "id" is answered from the name of the object and the lists are not
// consulted. Flag 0x800 asks for a warning when nothing is found.
PnlHandle xxfindprop(PnlHandle obj, const char* name, int flags) {
    XXCHECK("xxfindprop");
    if (!obj) {
        xxmessage("er", "NULL object parameter");
        return nullptr;
    }
    if (!name || !*name) {
        xxmessage("er", "null property name parameter");
        return nullptr;
    }
    switch (obj->type) {
    case T_NODE:
    case T_BUS:
    case T_IPORT:
    case T_SLOT:
    case T_DPORT:
    case T_NPORT:
        if (strcmp(name, "id") == 0) return idPseudo(obj);
        break;
    default: break;
    }
    // A local set, not the scratch one, so that a filter running inside xxproptbl can call this
    // function without disturbing that walk.
    Lists ls;
    collect(obj, flags, ls);
    size_t nl = strlen(name);
    XXText qname;
    PnlProperty* found = nullptr;
    for (int i = 0; i < ls.n && !found; ++i) {
        const LookupList& L = ls.l[i];
        const char* nm = name;
        size_t len = nl;
        if (L.port) {
            // For the name "load" and the port "A" this list is searched for "load(A)".
            qname.clear();
            qname.addf("%s(%s)", name, L.port);
            nm = qname.s;
            len = qname.n;
        }
        size_t tl = L.target ? strlen(L.target) : 0;
        for (PnlObj* e = L.head; isProp(e); e = static_cast<PnlProperty*>(e)->next)
            if (xxpmatch(nm, len, static_cast<PnlProperty*>(e), L.target, tl, flags)) {
                found = static_cast<PnlProperty*>(e);
                break;
            }
    }
    qname.release();
    if (!found) {
        if (flags & 0x800) xxmessage("w", "property \"%s\" not found in %s", name, xxdescribe(obj, &descr));
        return nullptr;
    }
    // The *req* placeholder is still returned after the warning, and xxpropval then turns it into
    // null. On a symbol definition it draws no warning.
    if (obj->type != T_SYMDEF) {
        const char* rv = xxproprval(found);
        if (rv && strcieql(rv, "*req*"))
            xxmessage("w", "required property \"%s\" not supplied in %s", name, xxdescribe(obj, &descr));
    }
    return found;
}

// Searches the own list of the object only and compares the raw text, so a property with a
// qualifier or target in front is not found by its bare name.
PnlProperty* xxownprop(PnlObj* obj, const char* name) {
    size_t nl = strlen(name);
    for (PnlObj* e = ownList(obj); isProp(e); e = static_cast<PnlProperty*>(e)->next) {
        const char* t = static_cast<PnlProperty*>(e)->text;
        if (t && strncmp(t, name, nl) == 0 && (t[nl] == ':' || t[nl] == 0)) return static_cast<PnlProperty*>(e);
    }
    return nullptr;
}

// With array null only the count is returned, and it can exceed the size of the table, because
// repeated names are dropped only while a table is built. Flag 0x2000 keeps them in the table as
// well.
int xxproptbl(PnlHandle obj, PnlHandle** array, PnlFilter filter, int flags) {
    XXENTER("xxproptbl");
    if (array) *array = nullptr;
    if (!obj) {
        xxmessage("er", "NULL object parameter");
        return 0;
    }
    Lists* ls = scratchLists();
    collect(obj, flags, *ls);
    XXList out;
    out.want = array != nullptr;
    int count = 0;
    for (int i = 0; i < ls->n; ++i) {
        const LookupList& L = ls->l[i];
        for (PnlObj* e = L.head; isProp(e); e = static_cast<PnlProperty*>(e)->next) {
            PnlProperty* p = static_cast<PnlProperty*>(e);
            // Hidden properties stay out of listings, though xxfindprop makes no such test.
            if (p->flags & PR_HIDDEN) continue;
            if (!xxpmatch(nullptr, 0, p, nullptr, 0, flags)) continue;
            if (L.port) {
                const char* nm = xxpropiname(p, 1);
                const char* par = nm ? strchr(nm, '(') : nullptr;
                size_t pl = strlen(L.port);
                // The part in parentheses must be the port and must end the name: for the port A,
                // "load(A)" stays and "load(AB)" goes.
                if (!par || strncmp(par + 1, L.port, pl) != 0 || par[1 + pl] != ')' || par[2 + pl]) continue;
            }
            if (filter && !filter(p)) continue;
            // The earlier property wins, as in xxfindprop. The filter has already run, so a
            // property it rejects does not hide a later one of the same name.
            if (!(flags & 0x2000) && array) {
                const char* nm = xxpropiname(p, 1);
                std::string mine = nm ? nm : "";
                bool dup = false;
                for (int k = 0; k < out.n && !dup; ++k) {
                    const char* on = xxpropiname(out.a[k], 0);
                    dup = on && mine == on;
                }
                if (dup) continue;
            }
            out.push(p);
            ++count;
        }
    }
    if (!array) return count;
    return out.finish(array);
}

// Mode 1 puts the property in front, where it hides later ones of the same name; mode 2 puts it at
// the end, where earlier ones hide it. If the object has no list, the property is returned
// unlinked.
PnlProperty* xxlinkprop(PnlObj* obj, PnlProperty* prop, int mode) {
    PnlObj** list = xxpropsp(obj);
    if (!list || !prop) return prop;
    if (mode == 1) {
        prop->next = *list;
        *list = prop;
        return prop;
    }
    if (mode != 2) {
        XXASSERT(false);
        return prop;
    }
    // A head that is not a property is the end of the chain. It is kept behind the new element,
    // and the append below does the same.
    if (!isProp(*list)) {
        prop->next = *list;
        *list = prop;
        return prop;
    }
    PnlProperty* last = static_cast<PnlProperty*>(*list);
    while (isProp(last->next)) last = static_cast<PnlProperty*>(last->next);
    prop->next = last->next;
    last->next = prop;
    return prop;
}

// Expects the text behind qualifier and target. Without a keep list, or with RF_KEEPALL,
// everything is kept.
static bool kept(const char* text) {
    const char** keep = xxdesign ? xxdesign->keep : nullptr;
    if (!keep || (xxdesign->readflags & RF_KEEPALL)) return true;
    for (const char** k = keep; *k; ++k)
        if (strfeql(*k, text)) return true;
    for (const char* const* k = kAlwaysKept; *k; ++k)
        if (strfeql(*k, text)) return true;
    return false;
}

// Checks a property just read, marks it and links it to its owner. Null means it was refused and
// handed to xxgiveback, so the caller must not use it any more. Without an owner it is only
// checked and marked.
PnlProperty* xxfixnewprop(PnlObj* owner, PnlProperty* prop, unsigned flags) {
    XXCHECK("xxfixnewprop");
    if (!prop) return nullptr;
    prop->flags |= uint16_t(flags);
    prop->type = T_PROP;
    const char* t = prop->text ? prop->text : "";
    int qual = 1;
    const char* p = skipQual(t, &qual);
    // Takes the property out of the user statistics again, counting its text with the end mark.
    // This has to happen before xxgiveback, while the text may still be read.
    auto refuse = [&]() -> PnlProperty* {
        if (xxstats && (prop->flags & PR_USER) && xxstats->uprops) {
            xxstats->uprops--;
            xxstats->upropbytes -= uint32_t(strlen(t) + 1);
        }
        xxgiveback(prop);
        return nullptr;
    };
    if (!p) {
        xxmessage("e", "bad qualifier in property: \"%s\"", t);
        return refuse();
    }
    if (*p == '<') {
        prop->flags |= PR_TARGET;
        const char* gt = strchr(p, '>');
        const char* colon = strchr(p, ':');
        // The ">" has to come before the first colon, since behind the colon it would belong to
        // the value.
        if (!gt || (colon && colon < gt)) {
            xxmessage("enl", "invalid targetted property: \"%s\"", t);
            return refuse();
        }
    }
    if (!owner) return prop;
    bool keepAll = xxdesign && (xxdesign->readflags & RF_KEEPALL);
    const char* nm = p;
    if (*nm == '<') nm = strchr(nm, '>') + 1;
    // The qualifier is judged by the words active now, and a refused property does not come back
    // later, so xxaddqual has to run before the reading. RF_KEEPALL overrides a false qualifier.
    if (!((qual || keepAll) && kept(nm))) return refuse();
    if (prop->flags & PR_TARGET) xxdesign->flags |= 0x0002;
    xxlinkprop(owner, prop, 2);
    if (nm[0] && nm[1] == '/' && (strncmp(nm, "W/L:", 4) == 0 || strncmp(nm, "L/W:", 4) == 0)) {
        const char* v = nm + 4;
        const char* slash = strchr(v, '/');
        // "W/L:10/2" also adds W with 10 and L with 2, behind the original, which stays linked.
        // "L/W:2/10" gives the same pair in the other order. The last one added is returned.
        if (slash) {
            std::string a(v, size_t(slash - v)), b(slash + 1);
            bool wl = nm[0] == 'W';
            PnlProperty* p1 = xxalprop(prop->flags | PR_SPLIT, wl ? "W" : "L", a.c_str());
            PnlProperty* p2 = xxalprop(prop->flags | PR_SPLIT, wl ? "L" : "W", b.c_str());
            if (p1) xxlinkprop(owner, p1, 2);
            if (p2) xxlinkprop(owner, p2, 2);
            return p2 ? p2 : prop;
        }
    }
    return prop;
}

// Brings user properties from list to obj. A name that xxfindprop already finds for obj, in
// whichever list, is not copied, and a differing value only draws a warning. With a mode other
// than 1 or 2 the values are merely compared.
void xxmergeprops(PnlObj* obj, PnlObj* list, int mode) {
    XXENTER("xxmergeprops");
    for (PnlObj* e = list; isProp(e); e = static_cast<PnlProperty*>(e)->next) {
        PnlProperty* p = static_cast<PnlProperty*>(e);
        if (!(p->flags & PR_USER)) continue;
        const char* nm = xxpropiname(p, 1);
        if (!nm || strcieql(nm, "iid")) continue;
        // Copied because nm lies in a shared buffer that other calls overwrite.
        std::string name = nm;
        PnlProperty* have = static_cast<PnlProperty*>(xxfindprop(obj, name.c_str(), 0));
        if (have) {
            const char* a = xxproprval(p);
            const char* b = xxproprval(have);
            if (a && b && strcmp(a, b) != 0)
                xxmessage("w", "%s has incompatible properties: \"%s\" and \"%s\"", xxdescribe(obj, &descr), p->text,
                          have->text);
        } else if (mode == 1 || mode == 2) {
            PnlProperty* c = static_cast<PnlProperty*>(xxcalmem(&xxalbuf, sizeof(PnlProperty)));
            if (!c) return;
            c->type = T_PROP;
            c->flags = p->flags;
            c->text = xxalstr(&xxalbuf, p->text);
            xxlinkprop(obj, c, mode);
        }
    }
}

// Calls fn for properties of the form name(port) whose qualifier holds, first from the object
// itself and then from the definition of a symbol. For "load(A):3" and the name "load" the port
// passed is "A"; that string lives only during the call.
void xxsymportapply(PnlObj* obj, const char* name, void (*fn)(PnlProperty*, PnlObj*, const char*)) {
    XXENTER("xxsymportapply");
    size_t nl = strlen(name);
    for (int pass = 1; pass <= 2; ++pass) {
        PnlObj* list = nullptr;
        if (pass == 1)
            list = ownList(obj);
        else if (obj->type == T_SYM && static_cast<PnlSymbol*>(obj)->def)
            list = static_cast<PnlSymbol*>(obj)->def->props;
        for (PnlObj* e = list; isProp(e); e = static_cast<PnlProperty*>(e)->next) {
            PnlProperty* p = static_cast<PnlProperty*>(e);
            int q = 1;
            const char* t = skipQual(p->text ? p->text : "", &q);
            if (!t || !q) continue;
            if (strncmp(t, name, nl) != 0 || t[nl] != '(') continue;
            size_t namelen = strcspn(t, ":");
            // The search for ")" ends at the colon, so one inside the value is not taken. For
            // "load(A):3" it covers 7 - 4 - 1 = 2 characters, "A)".
            const char* close =
                static_cast<const char*>(memchr(t + nl + 1, ')', namelen > nl + 1 ? namelen - nl - 1 : 0));
            if (!close) continue;
            std::string port(t + nl + 1, size_t(close - t - nl - 1));
            if (pass == 2) {
                std::string full(t, namelen);
                // A property of the object with the same full name replaces the one from the
                // definition.
                if (xxownprop(obj, full.c_str())) continue;
            }
            fn(p, obj, port.c_str());
        }
    }
}

// Changes a property in the own list when the name is there, PR_DEF is not set and text brings a
// value that is not empty. Otherwise a new property goes to the front, where it hides others of
// that name.
PnlHandle xxaddprop(PnlHandle obj, const char* text, int flags) {
    XXENTER("xxaddprop");
    if (!text || !*text) {
        xxmessage("er", "null property string");
        return nullptr;
    }
    if (!obj) return nullptr;
    std::string name(text, strcspn(text, ":"));
    PnlProperty* have = nullptr;
    for (PnlObj* e = ownList(obj); isProp(e); e = static_cast<PnlProperty*>(e)->next) {
        const char* nm = xxpropiname(e, 1);
        if (nm && name == nm) {
            have = static_cast<PnlProperty*>(e);
            break;
        }
    }
    const char* colon = strchr(text, ':');
    if (have && !(have->flags & PR_DEF) && colon && colon[1]) {
        std::string t = have->text;
        size_t c = t.find(':');
        // What stands before the colon is kept, so "(sim)W:1" set with "W:5" becomes "(sim)W:5".
        if (c != std::string::npos) t.resize(c);
        t += colon;
        have->text = xxalstr(&xxalbuf, t.c_str());
        have->flags |= PR_RUN;
        return have;
    }
    PnlProperty* p = static_cast<PnlProperty*>(xxcalmem(&xxalbuf, sizeof(PnlProperty)));
    if (!p) return nullptr;
    p->type = T_PROP;
    p->flags = PR_RUN;
    p->text = xxalstr(&xxalbuf, text);
    xxlinkprop(obj, p, 1);
    const char* q = skipQual(p->text, nullptr);
    if (q && *q == '<') p->flags |= PR_TARGET;
    return p;
}

// ---- qualifier and word lists --------------------------------------------------------

int xxaddlist(char*** list, const char* word) {
    int n = 0;
    for (char** p = *list; p && *p; ++p, ++n)
        if (strcmp(*p, word) == 0) return 0;
    char** nl = static_cast<char**>(realloc(*list, sizeof(char*) * size_t(n + 2)));
    if (!nl) return 0;
    nl[n] = stralloc(word);
    nl[n + 1] = nullptr;
    *list = nl;
    return 1;
}

// The list owns its words, so they are freed before the array. The null left behind is a valid
// empty list for xxaddlist.
void xxclearlist(char*** list) {
    for (char** p = *list; p && *p; ++p) free(*p);
    free(*list);
    *list = nullptr;
}

namespace {
// Texts kept between calls; xxfreestatic gives them back.
XXText listText;
XXText qualItems[256];
}  // namespace

// Joins the words as in "a,b"; a null list gives an empty text. The result is shared and lasts
// until the next call or xxresetprops.
const char* xxgetlist(char** list) {
    XXText& t = listText;
    t.clear();
    t.add("", 0);
    for (char** p = list; p && *p; ++p) {
        if (p != list) t.addc(',');
        t.add(*p);
    }
    return t.c_str();
}

// Adds to the words already active. Empty items are skipped and bad words reported, yet the result
// is still 1; only a null or empty list gives 0.
int xxaddqual(const char* list) {
    XXENTER("xxaddqual");
    if (!list || !*list) {
        xxmessage("wr", "null qualifier list");
        return 0;
    }
    XXText* items = qualItems;
    int n = xxsplitcommas(list, items, 256);
    for (int i = 0; i < n && i < 256; ++i) {
        const char* w = items[i].c_str();
        if (!*w) continue;
        // evalTerm reads words with xxisalnumc, so a qualifier holding another kind of character
        // could not be matched there.
        if (strisalnum(w))
            xxaddlist(&xxquals, w);
        else
            xxmessage("wr", "bad qualifier \"%s\" ignored", w);
    }
    return 1;
}

// Later lookups take every qualifier word as inactive, so "(sim)" turns false and "(!sim)" true.
int xxclrqual() {
    xxclearlist(&xxquals);
    return 0;
}

// The text of idProp is memory of idText and goes with it, so it is not freed separately. Results
// of xxgetlist and of "id" lookups are invalid afterwards.
void xxresetprops() {
    free(idProp);
    idProp = nullptr;
    idText.release();
    descr.release();
    listText.release();
    for (XXText& t : qualItems) t.release();
}
