// The design dump: a readable listing of the model in the log.
#include <cstdarg>
#include <cstdlib>

#include "internal.h"

// Writes an indented text listing of the loaded design to the log, or to stderr when no log is
// set. xxdump picks sections from a bit mask and hands each net to xxdumpnet, which relies on
// small helpers for properties, ports and saved text. Depth is one counter shared by the whole
// listing, and a helper prints one step deeper than its caller. The query routines deliver arrays,
// which are released once printed.
#define XXMODULE "netlist/pnl/src/dump"

namespace {
int level = 0;

// The attribute makes the compiler check the arguments against the format. It sits on a separate
// declaration because GCC rejects it after the parameter list of a definition.
void out(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void out(const char* fmt, ...) {
    FILE* f = xxlog ? xxlog : stderr;
    for (int i = 0; i < level; ++i) fputs("  ", f);
    va_list ap;
    va_start(ap, fmt);
    vfprintf(f, fmt, ap);
    va_end(ap);
}

// Tying the step to a scope restores the depth on early returns too, such as the one after "No
// Ports." in ports().
struct Deeper {
    Deeper() { ++level; }
    ~Deeper() { --level; }
};

void props(PnlObj* o) {
    Deeper d;
    PnlHandle* a = nullptr;
    int n = xxproptbl(o, &a, nullptr, 0x1000);
    for (int i = 0; i < n; ++i)
        out("Property: %s (uflags=0x%x) (flags=0x%x)\n", static_cast<PnlProperty*>(a[i])->text, xxuflags(a[i]),
            xxflags(a[i]));
    xxfree(a);
}

void ports(PnlObj* o) {
    Deeper d;
    PnlHandle* a = nullptr;
    int n = xxporttbl(o, &a, nullptr, 0x9);
    if (!n) {
        out("No Ports.\n");
        return;
    }
    out("Portlist, nports = %d.\n", n);
    for (int i = 0; i < n; ++i) {
        out("Port, portname: %s (uflags=0x%x) (flags=0x%x)\n", xxportname(a[i], 0), xxuflags(a[i]), xxflags(a[i]));
        Deeper d2;
        // A definition port (type 7) has no node of its own, so the node is looked up for the
        // other kinds alone.
        if (a[i]->type != T_DPORT) {
            PnlHandle node = xxportnode(a[i], 0);
            if (node) out("Connected to node: %s\n", xxnodename(node, 0));
        }
        out("Portio:%d\n", xxportio(a[i]));
        // props() indents by itself, so the step held by d2 is lent back first. With the port line
        // at depth 2, the details are at 3; dropping to 2 lets props() print at 3 as well, level
        // with them. The increment afterwards keeps d2's destructor balanced.
        --level;
        props(a[i]);
        ++level;
    }
    xxfree(a);
}

// An empty list prints nothing, not even the title. A line without text still appears, as a blank
// one.
void lines(const char* title, SavedLine* l) {
    if (!l) return;
    Deeper d;
    out("\n");
    out("%s:\n", title);
    for (; l; l = l->next) out("%s\n", l->text ? l->text : "");
    out("\n");
}
}  // namespace

int xxdumpnet(PnlHandle h) {
    XXENTER("xxdumpnet");
    if (!h || h->type != T_NET) {
        xxmessage("er", "parameter not a net");
        return 0;
    }
    PnlNet* net = static_cast<PnlNet*>(h);
    out("Net: %s (uflags=0x%x) (flags=0x%x)\n", net->name, xxuflags(net), xxflags(net));
    props(net);
    ports(net);
    {
        Deeper d;
        // One variable receives the symbol, node and bus arrays in turn, so each must be freed
        // before the next query overwrites it.
        PnlHandle* a = nullptr;
        int n = xxsymtbl(net, &a, nullptr, 0);
        for (int i = 0; i < n; ++i) {
            PnlSymbol* s = static_cast<PnlSymbol*>(a[i]);
            out("Symbol instance, symname: %s (uflags=0x%x) (flags=0x%x)\n", s->name ? s->name : "(NULL)", xxuflags(s),
                xxflags(s));
            Deeper d2;
            out("Symdef: %s\n", s->def ? s->def->name : "(NULL)");
            out("Symnet: %s\n", s->parent ? s->parent->name : "(NULL)");
            PnlHandle sub = xxsymnetdescr(s);
            if (sub)
                out("Symnetdescr: %s\n", static_cast<PnlNet*>(sub)->name);
            else
                out("Symnetdescr: (NULL)\n");
            --level;
            props(s);
            ports(s);
            ++level;
        }
        xxfree(a);
        a = nullptr;
        n = xxnodetbl(net, &a, nullptr, 0);
        if (!n) out("No Nodes\n");
        for (int i = 0; i < n; ++i) {
            PnlNode* nd = static_cast<PnlNode*>(a[i]);
            out("Node, nodename: %s (uflags=0x%x) (flags=0x%x)\n", nd->name, xxuflags(nd), xxflags(nd));
            Deeper d2;
            PnlHandle* al = nullptr;
            int na = xxaliastbl(nd, &al, nullptr, 0);
            for (int k = 0; k < na; ++k) out("Alias: %s\n", static_cast<PnlNode*>(al[k])->name);
            xxfree(al);
            if (PnlHandle b = xxnodebus(nd)) out("Bus: %s\n", xxbusname(b, 0));
            --level;
            props(nd);
            ++level;
        }
        xxfree(a);
        a = nullptr;
        n = xxbustbl(net, &a, nullptr, 0);
        if (!n) {
            out("No Busses in net\n");
        } else {
            out("Busses in net:\n");
            // Buses sit under a heading, so this step covers the whole loop. No step is opened per
            // bus, and props() can be called without lowering the depth first.
            Deeper d2;
            for (int i = 0; i < n; ++i) {
                PnlBus* b = static_cast<PnlBus*>(a[i]);
                out("Busname: %s (uflags=0x%x) (flags=0x%x) (uindex=%d) (lindex=%d)\n", b->name, xxuflags(b),
                    xxflags(b), b->uindex, b->lindex);
                props(b);
            }
        }
        xxfree(a);
    }
    lines("Tools section", net->tools);
    lines("Comments section", net->comments);
    return 1;
}

int xxdump(int what) {
    XXENTER("xxdump");
    if (!xxdesign) {
        xxmessage("er", "PNL data-base is empty");
        return 0;
    }
    // Zero selects the default listing. Bit 8 prints nets and symbol definitions, since the
    // definitions test 0xC; 4 prints definitions alone, and 3 gives statistics plus memory use.
    if (what == 0) what = 8;
    xxdumpint();
    level = 0;
    if (what & 0x1) {
        PnlStatistics& s = *xxstats;
        out("Design stats:\n");
        // Sizes are a count times a fixed record size plus extra bytes: 10 nodes with nodebytes
        // 100 print 10 * 48 + 100 = 580. The factors are literals, not sizeof, so changing a
        // struct does not change these figures.
        out("netdefs:%ld, bytes=%ld + %ld\n", long(s.netdefs), long(s.netdefs) * 144 + long(s.netbytes),
            long(s.netbytes2));
        out("nodes:%ld, bytes=%ld\n", long(s.nodes), long(s.nodes) * 48 + long(s.nodebytes));
        out("hnodes:%ld, bytes=%ld\n", long(s.hnodes), long(s.hnodes) * 16);
        out("buses:%ld, bytes=%ld\n", long(s.buses), long(s.buses) * 28 + long(s.busbytes));
        out("symdefs:%ld, bytes=%ld\n", long(s.symdefs), long(s.symdefs) * 56 + long(s.symdefbytes));
        out("syms:%ld, bytes=%ld\n", long(s.syms), long(s.syms) * 48 + long(s.symbytes));
        out("rports:%ld, bytes=%ld\n", long(s.rports), long(s.rports) * 28);
        out("vports:%ld, bytes=%ld\n", long(s.vports), long(s.vports) * 36);
        out("npls:%ld, bytes=%ld\n", long(s.npls), long(s.npls) * 20);
        out("wires:%ld, bytes=%ld\n", long(s.wires), long(s.wires) * 28);
        out("points:%ld, bytes=%ld\n", long(s.points), long(s.points) * 12);
        out("links:%ld, bytes=%ld\n", long(s.links), long(s.links) * 8);
        out("user props:%ld, bytes=%ld\n", long(s.uprops), long(s.uprops) * 16 + long(s.upropbytes));
        out("alprops:%ld, bytes=%ld\n", long(s.alprops), long(s.alprops) * 16 + long(s.alpropbytes));
        out("netuses:%ld, bytes=%ld + %ld\n", long(s.netuses), long(s.netuses) * 72, long(s.netusebytes));
        out("misc hash objects: bytes=%ld\n", long(s.hashbytes));
        out("\n");
        out("Memory allocator stats:\n");
        out("strlists:%ld, bytes=%ld + memory for lines\n", long(s.strlists), long(s.strlists) * 8);
        out("total almem:%ld, bytes=%ld\n", long(s.almems), long(s.almembytes));
        out("alstrs:%ld, bytes=%ld (uses almem)\n", long(s.alstrs), long(s.alstrbytes));
        out("calmems:%ld, bytes=%ld (uses almem)\n", long(s.calmems), long(s.calmembytes));
        out("\n");
    }
    if (what & 0x2) {
        out("Internal Membuf Usage:\n");
        level = 1;
        // The size shown, in hex, is what has been handed out from a chunk, not its capacity: data
        // starts right behind the header at c + 1 and pos marks its end.
        for (MemChunk* c = xxfirstchunk(); c; c = c->next)
            out("membuf (addr=%lx) (size=%lx)\n", (unsigned long)(uintptr_t)c,
                (unsigned long)(c->pos - reinterpret_cast<char*>(c + 1)));
        level = 0;
        out("\n");
    }
    if (what & 0x8) {
        PnlHandle* a = nullptr;
        int n = xxnettbl(nullptr, &a, nullptr, 0);
        if (n) out("Nets in Data-Base:\n");
        level = 1;
        for (int i = 0; i < n; ++i) xxdumpnet(a[i]);
        level = 0;
        xxfree(a);
    }
    if (what & 0xC) {
        PnlHandle* a = nullptr;
        int n = xxmaketbl(xxdesign->symdefs, &a, nullptr);
        if (n) out("Global Symbol Bases:\n");
        level = 1;
        for (int i = 0; i < n; ++i) {
            PnlSymbolDef* d = static_cast<PnlSymbolDef*>(a[i]);
            // The label comes from the "tn" property rather than the record's name, and stays
            // empty when the definition has none.
            PnlHandle tn = xxfindprop(d, "tn", 1);
            out("Symbol Definition, tn: %s (uflags=0x%x) (flags=0x%x)\n", tn ? xxpropfval(tn) : "", xxuflags(d),
                xxflags(d));
            props(d);
            ports(d);
        }
        level = 0;
        xxfree(a);
    }
    // Without either flag the text may wait in the stream's buffer until a later flush.
    if (xxDebug || xxBegin) fflush(xxlog ? xxlog : stderr);
    return 1;
}
