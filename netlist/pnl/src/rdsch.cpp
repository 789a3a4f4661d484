// The schematic and symbol readers: one table-driven record reader, the inactive-instance
// table, and the wiring passes that turn wire ends into node connections.
#include <cstdlib>
#include <string>
#include <vector>

#include "internal.h"

#define XXMODULE "netlist/pnl/src/rdsch"

namespace {
// The low four bits pick what the reader does with a field, and A_GR, A_NAMES and A_OWNER are
// modifier bits added on top. New actions must stay within 1 to 15, because xxrdlines masks with
// A_BASE before its switch.
enum {
    A_WORD = 1,
    A_FLAG = 2,
    A_REST = 3,
    A_ATTR = 4,
    A_PORT = 5,
    A_IPORT = 6,
    A_WIRE = 7,
    A_PATH = 8,
    A_USE = 9,
    A_INACT = 10,
    A_BASE = 0x0f,
    // The word is still read from the line but is stored only when graphics are being kept, so the
    // later fields stay in step either way.
    A_GR = 0x10,
    A_NAMES = 0x20,
    // Sends the property to the object that owns the section even when a port, wire or instance
    // has already been started.
    A_OWNER = 0x40
};

// One step in reading a record. An action of 0 ends the row, so a row with fewer than twelve
// entries ends at its zero-filled tail. The flags go to xxalprop for A_ATTR and A_FLAG, but to
// xxfixnewprop for A_WORD and A_REST.
struct Field {
    const char* name;
    int action;
    unsigned pflags;
};
// The kind decides how the line is handled: 0 reads the fields, 1 is a single drawing line, 2 is a
// drawing block closed by a line starting with an underscore, and 3 reads the fields only when
// graphics are kept. A null keyword ends a table.
struct Row {
    const char* keyword;
    int kind;
    Field f[12];
};

// These four words come before the property they belong to. They wait in a pending list until the
// next A_WORD, A_FLAG or A_REST field takes them as its sub-properties.
#define ATTR4G \
    {"tx", A_ATTR | A_GR, 8}, {"ty", A_ATTR | A_GR, 8}, {"scale", A_ATTR | A_GR, 8}, { "rot", A_ATTR | A_GR, 8 }
// A property record names no object of its own: it attaches to the port, wire or instance started
// most recently in the same section, or to the section owner if none has been started.
#define PREC(fl)                                                                   \
    {                                                                              \
        "p", 0, {                                                                  \
            ATTR4G, {"display", A_ATTR | A_GR, 8}, { nullptr, A_REST | (fl), 0x2 } \
        }                                                                          \
    }

// The object-creating field has to come first in a row, so that the fields after it find the new
// port as their target.
const Row schematicTable[] = {{"port",
                               0,
                               {{nullptr, A_PORT, 0},
                                ATTR4G,
                                {"id", A_WORD | A_NAMES, 0x81},
                                {"IO", A_WORD, 1},
                                {"X", A_WORD | A_GR, 1},
                                {"Y", A_WORD | A_GR, 1},
                                {"group", A_WORD, 1}}},
                              PREC(0),
                              {"uniq", 3, {{"uniq", A_WORD | A_OWNER, 1}}},
                              {"ver", 0, {{"ver", A_WORD | A_OWNER, 1}}},
                              {nullptr, 0, {}}};

const Row detailTable[] = {
    {"w", 0, {{nullptr, A_WIRE, 0}, ATTR4G, {"id", A_WORD | A_NAMES, 0x81}, {nullptr, A_PATH, 0}}},
    PREC(0),
    {"n", 2, {}},
    {"b", 2, {}},
    {"s", 1, {}},
    {"f", 1, {}},
    {nullptr, 0, {}}};

// The inactive mark must directly follow the id, because A_INACT takes the instance name from the
// last word stored by the field before it.
const Row cellUseTable[] = {
    {"use", 0, {{nullptr, A_USE, 0}, ATTR4G, {"id", A_WORD | A_NAMES, 0x1}, {nullptr, A_INACT, 0}}},
    PREC(0),
    {"xform", 0, {{"orn", A_ATTR, 8}, {"tx", A_ATTR, 8}, {"ty", A_ATTR, 8}, {"xform", A_FLAG, 1}}},
    {nullptr, 0, {}}};

// With eleven of the twelve slots used, only one more field fits; the array bound in xxrdlines
// covers a completely full row.
#define SYMPORT(kind)                                                                                               \
    {                                                                                                               \
        {nullptr, kind, 0}, ATTR4G, {"id", A_WORD | A_NAMES, 0x81}, {"layer", A_WORD | A_GR, 1}, {"IO", A_WORD, 1}, \
            {"X", A_WORD | A_GR, 1}, {"Y", A_WORD | A_GR, 1}, {                                                     \
            "group", A_WORD, 1                                                                                      \
        }                                                                                                           \
    }

const Row symbolTable[] = {
    {"port", 0, SYMPORT(A_PORT)},
    {"iport", 0, SYMPORT(A_IPORT)},
    {"p", 0, {ATTR4G, {"display", A_ATTR | A_GR, 8}, {nullptr, A_REST, 0x12}}},
    {"bbox",
     0,
     {{"llx", A_ATTR, 8}, {"lly", A_ATTR, 8}, {"urx", A_ATTR, 8}, {"ury", A_ATTR, 8}, {"bbox", A_FLAG | A_OWNER, 1}}},
    {"uniq", 3, {{"uniq", A_WORD | A_OWNER, 1}}},
    {nullptr, 0, {}}};

const Row attributesTable[] = {{"p", 0, {ATTR4G, {"display", A_ATTR | A_GR, 8}, {nullptr, A_REST | A_OWNER, 0x12}}},
                               {nullptr, 0, {}}};

// Inactive instances: grows as needed, so no marked instance is ever lost.
struct InactiveSlot {
    char* inst;
    char* file;
};
InactiveSlot* inactive = nullptr;
int inactiveCount = 0, inactiveCap = 0;
// Reset by xxrdsch, raised by xxrdsymdef for each symbol file it opens, and used only in the
// verbose summary.
int symbolFilesRead = 0;

bool graphics() { return xxdesign && (xxdesign->readflags & RF_GRAPHICS); }

// Wires keep their name in a different structure from symbols and ports, hence the separate casts.
// An object of another type, such as a section owner standing in as target, is left as it is.
void setObjectName(PnlObj* o, const char* value) {
    if (!o) return;
    char* v = xxalstr(&xxalbuf, value);
    switch (o->type) {
    case T_WIRE: static_cast<PnlWire*>(o)->name = v; break;
    case T_SYM:
    case T_RPORT: static_cast<PnlNamed*>(o)->name = v; break;
    default: break;
    }
}

SavedLine** drawingList() { return xxcurnet ? &xxcurnet->drawing : nullptr; }

// Without a current net there is nowhere to keep the line, yet it must still be consumed, or the
// reader would meet the same line again.
void saveDrawing(const char* keyword) {
    SavedLine** head = drawingList();
    if (!head) {
        xxpurgeline();
        return;
    }
    xxsvline(keyword, head, nullptr);
}

PnlProperty* netFileProp(PnlNet* net) { return net ? xxownprop(net, "file") : nullptr; }
}  // namespace

// Stores its own copies of both strings, which xxfreeinact releases. Duplicates are not filtered
// out; they only lengthen the scan in xxisinact.
void xxaddinact(const char* inst, const char* file) {
    if (inactiveCount == inactiveCap) {
        int nc = inactiveCap ? inactiveCap * 2 : 1024;
        // The result goes into a separate pointer so that a failed realloc leaves the old table
        // and its entries usable. Capacity runs 1024, 2048, 4096 and so on, and the first call
        // works because realloc of a null pointer allocates.
        InactiveSlot* p = static_cast<InactiveSlot*>(realloc(inactive, sizeof(InactiveSlot) * size_t(nc)));
        if (!p) {
            xxmessage("w", "inactive instance %s of %s not recorded: out of memory", inst, file);
            return;
        }
        memset(p + inactiveCap, 0, sizeof(InactiveSlot) * size_t(nc - inactiveCap));
        inactive = p;
        inactiveCap = nc;
    }
    inactive[inactiveCount].inst = stralloc(inst);
    inactive[inactiveCount].file = stralloc(file);
    inactiveCount++;
}

// Both the instance and the file have to match, since the same instance name can occur in several
// files. A null argument counts as not inactive.
int xxisinact(const char* inst, const char* file) {
    if (!inst || !file) return 0;
    for (int i = 0; i < inactiveCount; ++i)
        if (strcieql(inactive[i].inst, inst) && strcieql(inactive[i].file, file)) return 1;
    return 0;
}

// The end of a run lets the whole list go: a library unloaded after it leaves nothing behind,
// and the next run starts from an empty list.
void xxfreeinact() {
    for (int i = 0; i < inactiveCount; ++i) {
        free(inactive[i].inst);
        free(inactive[i].file);
    }
    free(inactive);
    inactive = nullptr;
    // The count and the capacity must drop to zero together with the pointer, otherwise the next
    // xxaddinact would write through a null table instead of allocating one.
    inactiveCount = inactiveCap = 0;
}

void xxclrinact() { xxfreeinact(); }

// Runs the row that matches each record's first word, field by field. A bad record sets the result
// to 0 but reading goes on, so one pass reports the errors of the whole section. All working state
// is local because a use record can call xxrdsymdef, which enters this function again for the
// symbol file.
static int xxrdlines(PnlObj* owner, const char* section, void* arg) {
    XXENTER("xxrdlines");
    const Row* table = static_cast<const Row*>(arg);
    int result = 1;
    PnlObj* current = nullptr;
    PnlProperty* pending = nullptr;
    PnlProperty* pendingTail = nullptr;
    char word[512];
    char last[512];
    bool gr = graphics();
    for (;;) {
        xxarenaroom(1024);
        int c = xxpeek();
        // A bracket opens the next section header. It is only peeked at, so it is still there for
        // whoever reads the next section.
        if (c == EOF || c == '[') break;
        if (c == '#') {
            xxpurgeline();
            continue;
        }
        if (!xxrdstr(word, sizeof word)) {
            xxmessage("wn", "end of file in %s section", section);
            break;
        }
        const Row* row = table;
        while (row->keyword && strcmp(row->keyword, word) != 0) ++row;
        if (!row->keyword) {
            xxmessage("enl", "unrecognized record in %s section", section);
            xxpurgeline();
            result = 0;
            continue;
        }
        if (row->kind == 1) {
            if (gr)
                saveDrawing(word);
            else
                xxpurgeline();
            continue;
        }
        if (row->kind == 2) {
            bool keep = gr;
            if (keep)
                saveDrawing(word);
            else
                xxpurgeline();
            // The closing line is saved or skipped like the others before the loop ends, because
            // the test on the peeked character comes after the line is consumed. A block with no
            // closing line stops at the next section or at end of file.
            for (;;) {
                int d = xxpeek();
                if (d == EOF || d == '[') break;
                if (keep)
                    saveDrawing(nullptr);
                else
                    xxpurgeline();
                if (d == '_') break;
            }
            continue;
        }
        if (row->kind == 3 && !gr) {
            xxpurgeline();
            continue;
        }
        // Cleared for each record so that an inactive mark can never pick up a name from an
        // earlier line.
        last[0] = 0;
        bool bad = false;
        for (int i = 0; i < 12 && !bad; ++i) {
            const Field& f = row->f[i];
            int act = f.action & A_BASE;
            if (!act) break;
            // Worked out anew for each field, since an earlier field of the same row may just have
            // changed the current object.
            PnlObj* target = (f.action & A_OWNER) || !current ? owner : current;
            switch (act) {
            case A_WORD:
            case A_ATTR: {
                if (!xxrdstr(word, sizeof word)) {
                    xxmessage("enl", "bad format, too few words");
                    result = 0;
                    bad = true;
                    break;
                }
                snprintf(last, sizeof last, "%s", word);
                // Leaves only the switch, after the word has been consumed, so the next field
                // reads the next word.
                if ((f.action & A_GR) && !gr) break;
                if (act == A_ATTR) {
                    PnlProperty* p = xxalprop(f.pflags, f.name, word);
                    if (!p) break;
                    p->next = nullptr;
                    // Appending at the tail keeps the attributes in file order: tx, ty, scale and
                    // rot end up chained in that sequence.
                    if (pendingTail)
                        pendingTail->next = p;
                    else
                        pending = p;
                    pendingTail = p;
                    break;
                }
                PnlProperty* p = xxalprop(0, f.name, word);
                if (!p) break;
                // The new property takes over the whole pending chain. In a port record with
                // graphics on, id receives tx, ty, scale and rot; the chain is then emptied, so IO
                // after it starts with none.
                p->sub = pending;
                pending = pendingTail = nullptr;
                xxfixnewprop(target, p, f.pflags);
                if (f.action & A_NAMES) setObjectName(target, word);
                break;
            }
            // Reads no word from the line: it makes a property without a value to carry the
            // pending attributes. A bbox record thus becomes one bbox property with llx, lly, urx
            // and ury beneath it.
            case A_FLAG: {
                PnlProperty* p = xxalprop(f.pflags, f.name, nullptr);
                if (!p) break;
                p->sub = pending;
                pending = pendingTail = nullptr;
                xxlinkprop(target, p, 2);
                break;
            }
            case A_REST: {
                PnlProperty* p = xxrdprop();
                if (!p) {
                    xxmessage("enl", "bad format");
                    result = 0;
                    bad = true;
                    break;
                }
                p->sub = pending;
                pending = pendingTail = nullptr;
                xxfixnewprop(target, p, f.pflags);
                break;
            }
            case A_PORT:
            case A_IPORT: {
                PnlPort* p = xxnewrport(owner);
                if (p && act == A_IPORT) p->flags |= PF_HIDDEN;
                // Making the port current lets the p records on the following lines attach to it.
                current = p;
                break;
            }
            case A_WIRE: current = xxcurnet ? xxnewwire(xxcurnet) : nullptr; break;
            // The path is a start name, then coordinate pairs, then an optional end name. For the
            // words A 10 20 30 40 B, the start is A, the points are (10,20) and (30,40), and B,
            // read as an x with no y after it, becomes the end.
            case A_PATH: {
                PnlWire* w = current && current->type == T_WIRE ? static_cast<PnlWire*>(current) : nullptr;
                if (!xxrdstr(word, sizeof word)) {
                    xxmessage("enl", "bad format, too few words");
                    result = 0;
                    bad = true;
                    break;
                }
                if (w) w->start = xxalstr(&xxalbuf, word);
                char x[512];
                while (xxrdstr(x, sizeof x)) {
                    if (!xxrdstr(word, sizeof word)) {
                        if (w) w->end = xxalstr(&xxalbuf, x);
                        break;
                    }
                    // Points matter only for drawing, while the two end names are stored
                    // regardless, because xxwport needs them to make connections.
                    if (gr && w) xxnewpoint(w, atoi(x), atoi(word));
                }
                break;
            }
            case A_USE: {
                if (!xxrdstr(word, sizeof word)) {
                    xxmessage("enl", "bad format, too few words");
                    result = 0;
                    bad = true;
                    break;
                }
                PnlSymbolDef* def = xxnewsymdef(word);
                if (!def) {
                    bad = true;
                    break;
                }
                // A definition is read at its first use only; either flag stops a second attempt.
                // This must come before the instance is created, as def->nports is passed to
                // xxnewsym on the next line.
                if (!(def->flags & (DF_READ | DF_FAILED)))
                    if (!xxrdsymdef(nullptr, def, xxdesign->readflags & RF_QUIET)) result = 0;
                current = xxcurnet ? xxnewsym(xxcurnet, def, def->nports) : nullptr;
                break;
            }
            case A_INACT: {
                // The mark is optional, so a missing word is not an error here, unlike in the
                // other fields.
                if (!xxrdstr(word, sizeof word)) break;
                if (strcieql(word, "1") && last[0]) {
                    // The instance is recorded under the file property of the net that contains
                    // it, the second half of the key that xxisinact compares.
                    PnlProperty* fp = netFileProp(xxcurnet);
                    const char* file = fp ? xxproprval(fp) : nullptr;
                    if (file) xxaddinact(last, file);
                }
                break;
            }
            default: break;
            }
        }
        // Drops whatever is left of the line, both surplus words and the remainder of a bad
        // record, so that the next pass starts on a new record.
        xxpurgeline();
    }
    return result;
}

// ---- bus names -------------------------------------------------------------------------

// Splits at the commas outside square and angle brackets; -1 for unbalanced brackets.
int xxsplitcommas(const char* text, XXText* items, int max) {
    int n = 0, sq = 0, an = 0;
    const char* start = text;
    for (const char* p = text;; ++p) {
        char c = *p;
        if (c == '[')
            ++sq;
        else if (c == ']')
            --sq;
        else if (c == '<')
            ++an;
        else if (c == '>')
            --an;
        // Checked at each character, so a closing bracket ahead of its opening one is refused even
        // when the totals would balance.
        if (sq < 0 || an < 0) return -1;
        if ((c == ',' && sq == 0 && an == 0) || c == 0) {
            if (n < max) {
                items[n].clear();
                items[n].add(start, size_t(p - start));
            }
            ++n;
            start = p + 1;
        }
        if (!c) break;
    }
    if (sq || an) return -1;
    return n;
}

// Returns the index of the next comma outside brackets, or end if there is none. In a[1,2],b
// starting from 0 it returns 6, not 3. Callers continue at the result plus one, which passes the
// end after the last item.
static int xxnextcom(const char* s, size_t from, size_t end) {
    int depth = 0;
    for (size_t i = from; i < end; ++i) {
        char c = s[i];
        if (c == '[' || c == '<')
            ++depth;
        else if (c == ']' || c == '>')
            --depth;
        else if (c == ',' && depth == 0)
            return int(i);
    }
    return int(end);
}

// Stops at 999 names, which keeps the writes inside the 1000-entry arrays used by the callers
// here. The full flag lets them tell a bus that is too big from a malformed name.
static bool nameput(char** array, int* count, const std::string& prefix, long index, const std::string& suffix,
                    bool* full) {
    if (*count >= 999) {
        *full = true;
        return false;
    }
    char num[24];
    snprintf(num, sizeof num, "%ld", index);
    std::string m = prefix + num + suffix;
    array[(*count)++] = xxalstr(&xxalbuf, m.c_str());
    return true;
}

// One bracketed index list: the members prefix + index + suffix.
static int xxdobr(const std::string& item, char** array, int* count, bool* full) {
    size_t open = item.find('['), close;
    if (open != std::string::npos) {
        close = item.find(']');
    } else {
        open = item.find('<');
        close = item.find('>');
    }
    if (close == std::string::npos || close < open || close == open + 1) return 0;
    std::string prefix = item.substr(0, open + 1), suffix = item.substr(close);
    std::string list = item.substr(open + 1, close - open - 1);
    size_t pos = 0;
    while (pos <= list.size()) {
        size_t e = size_t(xxnextcom(list.c_str(), pos, list.size()));
        std::string entry = list.substr(pos, e - pos);
        pos = e + 1;
        if (entry.empty()) continue;
        size_t r = entry.find(':');
        // The search for a dash starts at the second character so that a leading minus is taken as
        // a sign: -2 is a single index, while -1-2 runs from -1 to 2.
        if (r == std::string::npos) r = entry.find('-', 1);
        if (r != std::string::npos && r > 0) {
            std::string a = entry.substr(0, r), b = entry.substr(r + 1);
            if (!strisint(a.c_str()) || !strisint(b.c_str())) return 0;
            long from = atol(a.c_str()), to = atol(b.c_str());
            long step = from <= to ? 1 : -1;
            // The end test follows the store, so both bounds are included and 4:4 gives exactly
            // one name.
            for (long i = from;; i += step) {
                if (!nameput(array, count, prefix, i, suffix, full)) return 1;
                if (i == to) break;
            }
        } else {
            if (!strisint(entry.c_str())) return 0;
            if (!nameput(array, count, prefix, atol(entry.c_str()), suffix, full)) return 1;
        }
    }
    return 1;
}

// Fills the array and returns the number of names, or 0 after a warning for an empty, malformed or
// oversized name. For example clk,d[0:2] returns 4: clk, d[0], d[1], d[2]. The array needs room
// for 999 entries, and some may have been written even when 0 is returned.
int xxbusexp(char* buffer, const char* name, char** array) {
    XXCHECK("xxbusexp");
    if (!name || !*name) {
        xxmessage("wn", "Illegal name: \"%s\"", name ? name : "");
        return 0;
    }
    std::string s = name;
    int count = 0;
    bool full = false;
    size_t pos = 0;
    int depthSq = 0, depthAn = 0;
    // Breaking off on a negative depth leaves the counter non-zero, so a name such as ][ is
    // refused although its brackets balance in number.
    for (char c : s) {
        if (c == '[') ++depthSq;
        if (c == ']') --depthSq;
        if (c == '<') ++depthAn;
        if (c == '>') --depthAn;
        if (depthSq < 0 || depthAn < 0) break;
    }
    bool legal = depthSq == 0 && depthAn == 0;
    // The bound includes the size itself, so a trailing comma produces one last empty item and
    // makes the name illegal.
    while (legal && pos <= s.size()) {
        size_t e = size_t(xxnextcom(s.c_str(), pos, s.size()));
        std::string item = s.substr(pos, e - pos);
        pos = e + 1;
        if (item.empty()) {
            legal = false;
            break;
        }
        if (item.find('[') == std::string::npos && item.find('<') == std::string::npos) {
            if (count >= 999) {
                full = true;
                break;
            }
            array[count++] = xxalstr(&xxalbuf, item.c_str());
        } else if (!xxdobr(item, array, &count, &full)) {
            legal = false;
        }
        if (full) break;
    }
    if (!legal) {
        xxmessage("wn", "Illegal name: \"%s\"", name);
        return 0;
    }
    if (full) {
        xxmessage("wn", "Bus too big: \"%s\"", name);
        return 0;
    }
    return count;
}

// ---- port expansion and wiring ---------------------------------------------------------

static unsigned connectorFlags(const char* v, bool* known) {
    *known = true;
    if (!v || strncieql(v, "hier", 4)) return PF_HIERP;
    if (strncieql(v, "wref", 4)) return PF_WREF;
    if (strncieql(v, "off", 3)) return PF_OFF;
    if (strncieql(v, "on", 2)) return PF_ON;
    if (strcieql(v, "probe")) return PF_PROBE;
    if (strcieql(v, "logic1")) return PF_LOGIC1;
    if (strcieql(v, "logic0")) return PF_LOGIC0;
    if (strcieql(v, "global")) return PF_GLOBAL;
    *known = false;
    return PF_HIERP;
}

// Gives each port its connector type and creates one member port for each name its bus name
// expands to. It must run before wires are joined, since those joins look ports up by member name.
int xxrportexp(PnlObj* owner, PnlHashTable* table, PnlPort* first) {
    XXENTER("xxrportexp");
    static char* members[1000];
    for (PnlObj* o = first; o && o->type == T_RPORT; o = static_cast<PnlPort*>(o)->rnext) {
        PnlPort* rp = static_cast<PnlPort*>(o);
        PnlProperty* ct = static_cast<PnlProperty*>(xxfindprop(rp, "connectortype", 0));
        const char* v = ct ? xxpropval(ct) : nullptr;
        bool known;
        unsigned f = connectorFlags(v, &known);
        if (!known)
            xxmessage("wn", "unrecognized connectortype: %s on port %s; using connectortype:hier", v,
                      rp->name ? rp->name : "");
        // Replacing everything above the low byte, rather than adding to it, means a second call
        // does not pile up connector types.
        rp->flags = uint16_t((rp->flags & 0x00ff) | f);
        int n = rp->name ? xxbusexp(nullptr, rp->name, members) : 0;
        rp->nnames = n;
        for (int i = 0; i < n; ++i) xxnewvport(owner, table, members[i], rp);
    }
    return 1;
}

static const char* const kDbError = "schematic data base error (unconnected wires or symbols changed):\n\t";
static const char* const kConnError = "connection error (number of ports and nodes do not match):\n\t";

// Expands the wire's and the port's names and joins the port of each member to the node of
// the wire's member at the same index; 0 when a name is illegal.
template <class Find>
static int joinMembers(const char* wname, const char* pname, bool* mismatch, Find find) {
    static char* wm[1000];
    static char* pm[1000];
    int nw = xxbusexp(nullptr, wname, wm);
    if (!nw) return 0;
    // the wire's members are copied out before the port's expansion reuses the scratch
    std::vector<char*> wires(wm, wm + nw);
    int np = xxbusexp(nullptr, pname, pm);
    if (!np) return 0;
    *mismatch = nw != np;
    for (int i = 0; i < nw && i < np; ++i)
        if (PnlObj* p = find(pm[i])) xxnewnode(xxcurnet, wires[size_t(i)], p, nullptr);
    return 1;
}

// The port is first looked up by its full, unexpanded name, then its members are found one at a
// time in the net. A difference in size is only a warning and still returns 1.
static int schematicPort(PnlWire* wire, const char* portName, const char* wname) {
    PnlNet* net = xxcurnet;
    PnlPort* rp = static_cast<PnlPort*>(xxfrport(net->firstrport, portName));
    if (!rp) {
        xxmessage("en", "%scannot find schematic port \"%s\" connected to wire \"%s\"", kDbError, portName, wname);
        return 0;
    }
    rp->wire = wire;
    bool mismatch = false;
    if (!joinMembers(wname, portName, &mismatch, [net](const char* m) { return xxfndp(net, m); })) return 0;
    if (mismatch) xxmessage("wn", "%s schematic port \"%s\", wire \"%s\"", kConnError, portName, wname);
    return 1;
}

// Splits a wire end at its first two dots into cell, instance and port; later dots stay in the
// port, so lib.I5.a.b means port a.b of I5. Three parts lead to a symbol's port and SELF.x to
// schematic port x. Other forms, and a missing end, connect nothing and count as success.
static int xxwport(PnlWire* wire, const char* end) {
    XXENTER("xxwport");
    if (!end) return 1;
    std::string s = end;
    size_t d1 = s.find('.');
    size_t d2 = d1 == std::string::npos ? std::string::npos : s.find('.', d1 + 1);
    std::string cell = s.substr(0, d1);
    std::string inst =
        d1 == std::string::npos ? "" : s.substr(d1 + 1, d2 == std::string::npos ? std::string::npos : d2 - d1 - 1);
    std::string port = d2 == std::string::npos ? "" : s.substr(d2 + 1);
    const char* wname = wire->name ? wire->name : "";
    if (xxDebug)
        xxmessage("m", "wirename=%s,pptr=%s,pptr1=%s,ptr2=%s", wname, cell.c_str(),
                  d1 == std::string::npos ? "(NULL)" : inst.c_str(), d2 == std::string::npos ? "(NULL)" : port.c_str());
    PnlNet* net = xxcurnet;
    if (d2 != std::string::npos) {
        PnlSymbol* sym = static_cast<PnlSymbol*>(xxfsym(net, inst.c_str(), 0));
        if (!sym) {
            xxmessage("en", "%s cannot find symbol \"%s\" connected to wire \"%s\"", kDbError, inst.c_str(), wname);
            return 0;
        }
        // A connector symbol stands for the schematic port that carries its instance name, so the
        // wire goes to that port. The exception is the pref port of a wref connector, which is
        // wired to the instance itself.
        if (sym->flags & SF_CONN) {
            PnlPort* np = static_cast<PnlPort*>(xxfrport(net->firstrport, inst.c_str()));
            // Compares against the whole mask, so a connector type that shares only some of its
            // bits does not match.
            bool toInstance = np && (np->flags & PF_WREF) == PF_WREF && strcieql(port.c_str(), "pref");
            if (!toInstance) return schematicPort(wire, inst.c_str(), wname);
        }
        PnlPort* rp = static_cast<PnlPort*>(xxfrport(sym->def ? sym->def->firstrport : nullptr, port.c_str()));
        if (!rp) {
            xxmessage("en", "%s cannot find port \"%s\" in symbol \"%s\"", kDbError, port.c_str(), inst.c_str());
            return 0;
        }
        rp->wire = wire;
        bool mismatch = false;
        if (!joinMembers(wname, port.c_str(), &mismatch, [sym](const char* m) { return xxfsp(sym, m, 0); })) return 0;
        // Null symbols may differ in width without a warning; the members that do pair up are
        // joined all the same.
        if (mismatch && (sym->flags & SF_NULL) != SF_NULL)
            xxmessage("wn", "%s symbol \"%s\", port \"%s\", wire \"%s\"", kConnError, inst.c_str(), port.c_str(),
                      wname);
        return 1;
    }
    if (d1 != std::string::npos && cell == "SELF") return schematicPort(wire, inst.c_str(), wname);
    return 1;
}

// Goes on after a failure and tries both ends of each wire, so all bad connections are reported in
// a single run.
static int xxschwire() {
    XXENTER("xxschwire");
    int ok = 1;
    for (PnlWire* w = xxcurnet->firstwire; w; w = w->next) {
        if (!xxwport(w, w->start)) ok = 0;
        if (!xxwport(w, w->end)) ok = 0;
    }
    return ok;
}

// Gives an unnamed node to each port that no wire reached. It has to follow xxschwire, which
// leaves a node on the ports it joined, and precede the wire properties, because dowire passes
// over a pair that lacks a node.
static int xxfrnode() {
    XXENTER("xxfrnode");
    PnlNet* net = xxcurnet;
    PnlHandle* a = nullptr;
    int n = xxmaketbl(net->ports, &a, nullptr);
    for (int i = 0; i < n; ++i) {
        PnlPort* p = static_cast<PnlPort*>(a[i]);
        if (!p->node) xxnewnode(net, nullptr, p, nullptr);
    }
    free(a);
    for (PnlSymbol* s = net->firstsym; s; s = s->next) {
        // Connector symbols are left out because wires ending on them are normally attached to the
        // schematic port instead.
        if (s->flags & SF_CONN) continue;
        // An instance holds its ports either in a slot array or in a table. The table form is
        // listed into a temporary array, which is freed here after use.
        if (s->slots) {
            for (int i = 0; i < s->nslots; ++i)
                if (!s->slots[i].node) xxnewnode(net, nullptr, &s->slots[i], nullptr);
        } else if (s->ports) {
            a = nullptr;
            n = xxmaketbl(s->ports, &a, nullptr);
            for (int i = 0; i < n; ++i) {
                PnlPort* p = static_cast<PnlPort*>(a[i]);
                if (!p->node) xxnewnode(net, nullptr, p, nullptr);
            }
            free(a);
        }
    }
    return 1;
}

// Handles a wire property on a null symbol by merging the nodes of the ports it names, index by
// index: port a[0:1] with value b[0:1] ties a[0] to b[0] and a[1] to b[1]. If the lists differ in
// length, the surplus names are ignored.
static void dowire(PnlProperty* prop, PnlObj* obj, const char* port) {
    XXENTER("dowire");
    PnlSymbol* sym = static_cast<PnlSymbol*>(obj);
    const char* sname = sym->name ? sym->name : "";
    if ((sym->flags & SF_NULL) != SF_NULL) {
        xxmessage("w", "wire property on non-null symbol %s ignored", sname);
        return;
    }
    const char* value = xxpropval(prop);
    if (!value) {
        xxmessage("w", "valueless property: %s on symbol: %s", prop->text, sname);
        return;
    }
    static char* am[1000];
    static char* bm[1000];
    int na = xxbusexp(nullptr, port, am);
    if (!na) return;
    std::vector<char*> targets(am, am + na);
    int nb = xxbusexp(nullptr, value, bm);
    for (int i = 0; i < na && i < nb; ++i) {
        PnlObj* p1 = xxfsp(sym, targets[size_t(i)], 0);
        PnlObj* p2 = xxfsp(sym, bm[i], 0);
        if (!p1 || !p2) {
            xxmessage("w", "Cannot find port %s in symbol %s mentioned in property %s", p1 ? bm[i] : targets[size_t(i)],
                      sname, prop->text);
            // Pairs handled before the missing port stay merged.
            return;
        }
        // Each node is resolved through any earlier alias first, so that a chain of wire
        // properties merges the nodes now in force.
        PnlNode* n1 = static_cast<PnlNode*>(xxunalias(*xxportnodep(p1)));
        PnlNode* n2 = static_cast<PnlNode*>(xxunalias(*xxportnodep(p2)));
        if (n1 && n2) xxnodealias(n1, n2);
    }
}

static int xxschportpass(PnlNet* net) {
    XXENTER("xxschportpass");
    for (PnlSymbol* s = net->firstsym; s; s = s->next) xxsymportapply(s, "wire", dowire);
    return 1;
}

// Runs once the whole cell use section has been read, because the p and xform records that follow
// a use record still add properties to its instance.
static int xxschsympass(PnlNet* net) {
    XXENTER("xxschsympass");
    for (PnlSymbol* s = net->firstsym; s; s = s->next) xxfixnewsym(net, s);
    return 1;
}

// Reads the sections in file order, then wires the net. The schematic, detail and cell use
// sections must succeed, while the results of tools and comments are ignored. Both xxcurnet and
// xxdesign must be set beforehand.
int xxrdsch() {
    XXENTER("xxrdsch");
    PnlNet* net = xxcurnet;
    ElapsedSeconds();
    symbolFilesRead = 0;
    long t[9] = {0};
    // The cast only fits the table through the untyped callback argument; xxrdlines turns it back
    // into a const pointer and does not write to it.
    if (!xxrdsection(net, "[schematic2]", xxrdlines, const_cast<Row*>(schematicTable), 1)) return 0;
    xxrdsection(net, "[tools]", xxsvsec, &net->tools, 0);
    t[0] = ElapsedSeconds();
    if (!xxrdsection(net, "[detail]", xxrdlines, const_cast<Row*>(detailTable), 1)) return 0;
    t[1] = ElapsedSeconds();
    if (!xxrdsection(net, "[cell use]", xxrdlines, const_cast<Row*>(cellUseTable), 1)) return 0;
    if (xxpeek() == '[') xxrdsection(net, "[comments]", xxsvsec, &net->comments, 0);
    t[2] = ElapsedSeconds();
    xxschsympass(net);
    t[3] = ElapsedSeconds();
    if (!(xxdesign->readflags & RF_NOWIRING)) {
        // The order matters: member ports are created first, then wire ends are joined to them,
        // then unconnected ports get nodes, and only then can wire properties merge nodes. A
        // failed wire join returns before the last two steps.
        xxrportexp(net, net->ports, net->firstrport);
        t[4] = ElapsedSeconds();
        xxcnetports(net, net->ports);
        t[5] = ElapsedSeconds();
        if (!xxschwire()) return 0;
        xxfrnode();
        t[6] = ElapsedSeconds();
        xxschportpass(net);
        t[7] = ElapsedSeconds();
    }
    if (xxVerbose)
        xxmessage("m", "Schematic %s (%lds+%lds); sub-cells (%d/%lds); wiring (%lds+%lds+%lds+%lds+%lds)",
                  xxcurfile->name, t[0], t[1], symbolFilesRead, t[2], t[3], t[4], t[5], t[6], t[7]);
    return 1;
}

// Called in the middle of a schematic's cell use section, so it switches xxcurfile to the symbol
// file and puts the former one back on success and failure alike. Exactly one of DF_READ and
// DF_FAILED is set by a call.
int xxrdsymdef(FILE* fp, PnlSymbolDef* def, unsigned flags) {
    XXENTER("xxrdsymdef");
    OpenDesignFile* saved = xxcurfile;
    xxcurfile = xxsymfile;
    char* full = nullptr;
    int ok = 0;
    if (xxfdopen(fp, def->name, FK_SYMBOL | (flags & RF_QUIET), &full)) {
        symbolFilesRead++;
        bool keep = xxdesign->readflags & RF_KEEPSECTIONS;
        ok = xxrdsection(def, "[symbol2]", xxrdlines, const_cast<Row*>(symbolTable), 1);
        if (ok && keep) xxrdsection(def, "[tools]", xxsvsec, &def->tools, 0);
        if (ok) ok = xxrdsection(def, "[attributes]", xxrdlines, const_cast<Row*>(attributesTable), 1);
        if (ok && keep) {
            // When sections are being kept, layers is required and its failure fails the symbol,
            // whereas tools and comments may be absent without effect on the result.
            ok = xxrdsection(def, "[layers]", xxsvsec, &def->layers, 1);
            if (ok && xxpeek() == '[') xxrdsection(def, "[comments]", xxsvsec, &def->comments, 0);
        }
        if (ok) {
            // Ports are expanded only after every wanted section was read, since the connector
            // type and name of a port come from those records.
            xxrportexp(def, def->ports, def->firstrport);
            xxfixnewsymdef(def, full);
            def->flags |= DF_READ;
        }
    }
    // Marks the definition so that later uses of the same symbol do not try the file again.
    if (!ok) def->flags |= DF_FAILED;
    xxfdclose();
    // Falls back to the design file when no file was current at the time of the call.
    xxcurfile = saved ? saved : xxdsnfile;
    return ok;
}
