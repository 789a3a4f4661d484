// Design file reading: the entry point, opening a design file with its header check, the
// net-by-net loop and the line, word and section readers the format readers stand on.
#include <cstdlib>

#include "internal.h"

// Turns a design file and the files beneath it into nets in memory. xxreadfile finds or creates
// the top net, xxrdnet loads one net, and xxrdnets repeats that until no net is left unread. For a
// net, xxfdopen opens a file, and the kind its header gives selects the format reader, which pulls
// lines and sections through the small readers here. These share xxcurfile as their input, so they
// need an open file, and they share one scratch buffer, so text they return is first copied to the
// arena xxalbuf.
#define XXMODULE "netlist/pnl/src/rdfile"

// Input of the readers below and keeper of the line count; xxreadfile points it at xxdsnfile for
// its first look at a file.
OpenDesignFile* xxcurfile = nullptr;
OpenDesignFile* xxdsnfile = nullptr;
OpenDesignFile* xxsymfile = nullptr;
// The net being filled. xxrdnet sets it before calling a format reader.
PnlNet* xxcurnet = nullptr;
// Set just around the first open in xxreadfile, where it lets xxfdopen accept a "[design2]"
// header.
bool xxdsn2probe = false;

namespace {
const size_t kMaxText = 65000;  // the longest text an arena chunk takes whole
// Overwritten by each line read, so its text has to be copied before the next read.
XXText scratch;
bool summaryWritten = false;

// Gives null for a closed file, which getch turns into end of file, so the readers stop without
// tests of their own.
FILE* cur() { return xxcurfile && xxcurfile->open ? xxcurfile->fp : nullptr; }

int getch() {
    FILE* f = cur();
    if (!f) return EOF;
    int c = getc(f);
    if (c == '\n') xxcurfile->line++;
    return c;
}

// Takes back the line count along with a newline. The C library promises just one pushed-back
// character, so a reader must read again before it pushes back another.
void ungetch(int c) {
    if (c == EOF || !cur()) return;
    if (c == '\n') xxcurfile->line--;
    ungetc(c, xxcurfile->fp);
}

// Copies text to the arena, cutting it to kMaxText bytes with a message.
char* toArena(const char* s, size_t n) {
    if (n > kMaxText) {
        xxmessage("renl", "line or identifier too long, being truncated");
        n = kMaxText;
    }
    return xxalstrn(&xxalbuf, s, n);
}

void trimTrailing(XXText& t) {
    while (t.n && (t.s[t.n - 1] == ' ' || t.s[t.n - 1] == '\t')) t.s[--t.n] = 0;
}

// The rest of the line without its newline and carriage returns (left unread: the newline).
void readRest(XXText& t) {
    t.clear();
    t.add("", 0);
    int c;
    while ((c = getch()) != EOF && c != '\n')
        if (c != '\r') t.addc(char(c));
    // The newline stays unread so that the caller decides whether to move to the next line;
    // xxrdline does, xxrdbuf does not.
    ungetch(c);
}
}  // namespace

// Bypasses getch and ungetch, since a peek must leave the line count alone.
int xxpeek() {
    XXCHECK("xxpeek");
    FILE* f = cur();
    if (!f) return EOF;
    int c = getc(f);
    if (c != EOF) ungetc(c, f);
    return c;
}

void xxpurgeline() {
    XXCHECK("xxpurgeline");
    int c;
    while ((c = getch()) != EOF && c != '\n') {}
}

// Reads the next word on the current line. Null means that the line has no more words; its end
// stays unread, so the search does not run on into the next line.
char* xxrdstr(char* buf, int size) {
    XXCHECK("xxrdstr");
    int c;
    while ((c = getch()) == ' ' || c == '\t') {}
    if (c == EOF || c == '\r' || c == '\n') {
        ungetch(c);
        return nullptr;
    }
    int n = 0;
    bool cut = false;
    while (c != EOF && c != ' ' && c != '\t' && c != '\r' && c != '\n') {
        // Keeps room for the terminator: a size of 100 holds 99 characters. The rest of a longer
        // word is read and dropped, so the next call starts at the following word.
        if (n < size - 1)
            buf[n++] = char(c);
        else
            cut = true;
        c = getch();
    }
    ungetch(c);
    buf[n] = 0;
    if (cut) xxmessage("renl", "line or identifier too long, being truncated");
    return buf;
}

// Like xxrdstr but returns an arena copy, either of one word or, with wholeline, of the rest of
// the line without trailing blanks.
char* xxrdbuf(int wholeline) {
    XXCHECK("xxrdbuf");
    int c;
    while ((c = getch()) == ' ' || c == '\t') {}
    if (c == EOF || c == '\r' || c == '\n') {
        ungetch(c);
        return nullptr;
    }
    ungetch(c);
    if (wholeline) {
        readRest(scratch);
        trimTrailing(scratch);
    } else {
        scratch.clear();
        scratch.add("", 0);
        while ((c = getch()) != EOF && c != ' ' && c != '\t' && c != '\r' && c != '\n') scratch.addc(char(c));
        ungetch(c);
    }
    if (scratch.n == 0) return nullptr;
    return toArena(scratch.s, scratch.n);
}

// Null at end of file, but an empty string for a blank line; xxsvsec stops at null and so keeps
// blank lines.
char* xxrdline() {
    XXCHECK("xxrdline");
    int c = getch();
    if (c == EOF) return nullptr;
    ungetch(c);
    readRest(scratch);
    getch();  // the newline
    trimTrailing(scratch);
    size_t n = scratch.n;
    if (n > kMaxText) {
        xxmessage("er", "Line too long");
        n = kMaxText;
    }
    return xxalstrn(&xxalbuf, scratch.c_str(), n);
}

// With a tail pointer that is already set, appending takes one step; otherwise the list is walked
// from its head.
static void appendLine(SavedLine** head, SavedLine** tail, char* text) {
    SavedLine* s = static_cast<SavedLine*>(xxcalmem(&xxalbuf, sizeof(SavedLine)));
    if (!s) return;
    s->text = text;
    if (xxstats) xxstats->strlists++;
    if (tail && *tail) {
        (*tail)->next = s;
    } else if (*head) {
        SavedLine* l = *head;
        while (l->next) l = l->next;
        l->next = s;
    } else {
        *head = s;
    }
    if (tail) *tail = s;
}

// first is text that the caller has already taken from the line. "U1" followed by "  abc" is saved
// as "U1 abc".
void xxsvline(const char* first, SavedLine** head, SavedLine** tail) {
    XXCHECK("xxsvline");
    char* rest = xxrdline();
    char* text = rest;
    if (first) {
        XXText t;
        t.add(first);
        if (rest && *rest) {
            const char* r = rest;
            while (*r == ' ' || *r == '\t') ++r;
            t.addc(' ');
            t.add(r);
        }
        text = xxalstr(&xxalbuf, t.c_str());
        t.release();
    }
    // At end of file there may be no text at all; an empty string is saved so that readers of the
    // list find a pointer.
    appendLine(head, tail, text ? text : xxalstr(&xxalbuf, ""));
}

int xxsvsec(PnlObj* owner, const char* section, void* headp) {
    XXCHECK("xxsvsec");
    SavedLine** head = static_cast<SavedLine**>(headp);
    // Finds the end of a list that may already hold lines, so the new ones go after them.
    SavedLine* tail = *head;
    while (tail && tail->next) tail = tail->next;
    for (;;) {
        int c = xxpeek();
        // Stops before a line that starts with a bracket and leaves it unread, so that the next
        // xxfindsection can match it.
        if (c == EOF || c == '[') break;
        char* line = xxrdline();
        if (!line) break;
        appendLine(head, &tail, line);
    }
    return 1;
}

// Reads on until a whole line matches name and leaves the file just after it. Reading goes through
// getch, so fp must be the stream of xxcurfile.
int xxfindline(FILE* fp, const char* name) {
    XXCHECK("xxfindline");
    size_t nl = strlen(name);
    for (;;) {
        int c = getch();
        if (c == EOF) return 0;
        ungetch(c);
        readRest(scratch);
        getch();
        trimTrailing(scratch);
        // The length is compared first, and nl must be non-zero before the first characters are
        // looked at.
        if (scratch.n == nl && nl && scratch.s[0] == name[0] && strcieql(scratch.s + 1, name + 1)) return 1;
    }
}

int xxfindsection(const char* name) {
    XXCHECK("xxfindsection");
    if (!xxcurfile || !xxcurfile->open || !xxcurfile->section) {
        xxmessage("er", "no file open.");
        return 0;
    }
    // A reader that has just met the section header it wants goes on from the present position
    // without a search.
    if (strcieql(xxcurfile->section, name)) return 1;
    if (!xxfindline(xxcurfile->fp, name)) {
        // The section may lie before the present position, so a second search runs from the top,
        // with the line count reset to match.
        rewind(xxcurfile->fp);
        xxcurfile->line = 1;
        if (xxVerbose) xxmessage("m", "Arghh. Seeking to beginning of file to find %s.", name);
        if (!xxfindline(xxcurfile->fp, name)) return 0;
    }
    xxcurfile->section = xxalstr(&xxalbuf, name);
    return 1;
}

// Runs reader with the file placed inside the named section. The result is 0 both for a missing
// section and for a reader that fails; a message is given just when a required section is missing.
int xxrdsection(PnlObj* owner, const char* name, int (*reader)(PnlObj*, const char*, void*), void* arg, int required) {
    XXENTER("xxrdsection");
    if (xxDebug) xxmessage("m", "xxrdsection:%s", name);
    if (!xxfindsection(name)) {
        if (required) xxmessage("ren", "cannot find %s section of file", name);
        return 0;
    }
    return reader(owner, name, arg) ? 1 : 0;
}

// Stores name and value as one text: "bn" with "top" becomes "bn:top", 7 bytes counting the
// terminator. A null value leaves the name alone.
PnlProperty* xxalprop(unsigned flags, const char* name, const char* value) {
    PnlProperty* p = static_cast<PnlProperty*>(xxcalmem(&xxalbuf, sizeof(PnlProperty)));
    if (!p) return nullptr;
    p->type = T_PROP;
    p->flags = uint16_t(flags);
    if (value) {
        size_t a = strlen(name), b = strlen(value);
        char* t = static_cast<char*>(xxalmem(&xxalbuf, a + b + 2));
        if (t) {
            memcpy(t, name, a);
            t[a] = ':';
            memcpy(t + a + 1, value, b + 1);
        }
        p->text = t;
    } else {
        p->text = xxalstr(&xxalbuf, name);
    }
    if (xxstats) {
        xxstats->alprops++;
        xxstats->alpropbytes += uint32_t(strlen(p->text ? p->text : "") + 1);
    }
    return p;
}

// Takes the rest of the line as the property text. Null means that nothing is left on it; the line
// end stays unread in either case.
PnlProperty* xxrdprop() {
    XXCHECK("xxrdprop");
    int c;
    while ((c = getch()) == ' ' || c == '\t') {}
    ungetch(c);
    if (c == EOF || c == '\r' || c == '\n') return nullptr;
    readRest(scratch);
    trimTrailing(scratch);
    if (!scratch.n) return nullptr;
    // The record first, so that a refused property gives its bytes back in one step.
    PnlProperty* p = static_cast<PnlProperty*>(xxcalmem(&xxalbuf, sizeof(PnlProperty)));
    if (!p) return nullptr;
    p->type = T_PROP;
    p->text = toArena(scratch.s, scratch.n);
    if (xxstats) {
        xxstats->uprops++;
        xxstats->upropbytes += uint32_t(strlen(p->text ? p->text : "") + 1);
    }
    return p;
}

void xxfdclose() {
    XXCHECK("xxfdclose");
    if (!xxcurfile) return;
    // A stream passed in by the caller is left open for it; ownfp marks those opened by xxfdopen.
    if (xxcurfile->fp && xxcurfile->ownfp) fclose(xxcurfile->fp);
    xxcurfile->fp = nullptr;
    xxcurfile->section = nullptr;
    xxcurfile->line = 1;
    xxcurfile->open = 0;
    xxcurfile->ownfp = false;
}

// Returns the first word of the first line that has one, skipping blank lines, and leaves the file
// at the line after it.
char* xxrdhdr() {
    XXCHECK("xxrdhdr");
    char word[100];
    for (;;) {
        if (xxpeek() == EOF) {
            xxmessage("enl", "empty input file");
            return nullptr;
        }
        if (xxrdstr(word, sizeof word)) break;
        xxpurgeline();
    }
    xxpurgeline();
    return xxalstr(&xxalbuf, word);
}

// Opens a file and returns its kind, or 0. mask does double duty: it selects the extensions to try
// and the headers to accept. On success the file stays open just past the header line, and the
// caller must close it with xxfdclose.
unsigned xxfdopen(FILE* fp, const char* name, unsigned mask, char** fullname) {
    XXENTER("xxfdopen");
    if (!xxcurfile) xxinit();
    xxfdclose();
    if (!name || !*name) {
        xxmessage("renl", "no filename specified");
        return 0;
    }
    std::string nm = name;
    if (!nm.empty() && nm.back() == '\r') nm.pop_back();
    // For symbols a trailing "@D" is not part of the file name: "abc@D" is opened as "abc".
    if ((mask & FK_SYMBOL) && nm.size() >= 2 && nm.compare(nm.size() - 2, 2, "@D") == 0) nm.resize(nm.size() - 2);
    // Either of these bits brings in the other, so .dsn and .sch files are tried together.
    if (mask & 0x0108) mask |= 0x0108;
    char* full = nullptr;
    std::string fullName;
    if (fp) {
        rewind(fp);
        fullName = nm;
    } else {
        const char* exts[5];
        int ne = 0;
        if (mask & FK_IMF) {
            exts[ne++] = ".imf";
            exts[ne++] = ".ims";
        }
        if (mask & 0x0108) {
            exts[ne++] = ".dsn";
            exts[ne++] = ".sch";
        }
        if (mask & FK_SYMBOL) exts[ne++] = ".sym";
        // The first extension that opens wins, so with several kinds allowed .imf comes before
        // .dsn, and .dsn before .sch.
        for (int i = 0; i < ne && !fp; ++i) fp = PathOpenData(nm.c_str(), "r", exts[i], &full, 0);
        if (!fp) {
            if (!(mask & RF_QUIET)) {
                const char* hint;
                if (PathExt(nm.c_str()))
                    hint = "";
                else if (mask & FK_SYMBOL)
                    hint = ".sym";
                else if (!(mask & FK_IMF))
                    hint = ".sch or .dsn";
                else if (!(mask & 0x0108))
                    hint = ".imf, .ims";
                else
                    hint = ".imf, .ims, .sch, .dsn";
                xxmessage("e", "unable to open file %s%s for reading", nm.c_str(), hint);
            }
            return 0;
        }
        fullName = full;
        xxcurfile->ownfp = true;
    }
    xxcurfile->fp = fp;
    xxcurfile->name = xxalstr(&xxalbuf, fullName.c_str());
    xxcurfile->line = 1;
    xxcurfile->section = nullptr;
    xxcurfile->open = 1;
    if (fullname) *fullname = xxcurfile->name;
    if (xxReadVerbose) xxmessage("m", "Reading file %s", xxcurfile->name);
    char* hdr = xxrdhdr();
    // The header counts as the current section, so xxfindsection matches it without searching.
    xxcurfile->section = hdr;
    unsigned kind = 0;
    if (hdr) {
        if (strcieql(hdr, "[symbol2]") && (mask & FK_SYMBOL))
            kind = FK_SYMBOL;
        else if (strcieql(hdr, "[simulation]") && (mask & FK_IMF))
            kind = FK_IMF;
        else if (strcieql(hdr, "[schematic2]") && (mask & FK_SCHEMATIC))
            kind = FK_SCHEMATIC;
        else if (strcieql(hdr, "[design]") && (mask & 0x0108))
            kind = FK_DESIGN;
        else if (xxdsn2probe && strcieql(hdr, "[design2]"))
            kind = FK_DESIGN;
        else
            xxmessage("en", "incorrect file header: %s", hdr);
    }
    // A header that is unknown, or not allowed by mask, closes the file again; a caller that gets
    // 0 has nothing to close.
    if (!kind) xxfdclose();
    return kind;
}

// Filter for xxmaketbl. Failed nets count as dealt with, so xxrdnets does not try them again.
int xxnotreadin(PnlHandle h) {
    PnlObj* o = h;
    return o && o->type == T_NET && !(o->flags & (NF_READ | NF_FAILED));
}

static void addNameProp(PnlNet* net, const char* name, const char* value) {
    PnlProperty* p = xxalprop(PR_LIB, name, value);
    if (p) xxlinkprop(net, p, 2);
}

// Loads one net and marks it NF_READ or NF_FAILED, so a second call gives the same answer without
// reading again.
int xxrdnet(PnlNet* net, FILE* fp) {
    XXENTER("xxrdnet");
    if (!net) return 0;
    if (net->flags & NF_READ) {
        xxcurnet = net;
        return 1;
    }
    if (net->flags & NF_FAILED) return 0;
    int ok = 0;
    // If xxfindmpg reports something, no file is opened here and the net is built by the
    // xxrddsnnets and xxrddsn steps at the end.
    bool pages = xxfindmpg(net) != 0;
    if (!pages) {
        unsigned kind = 0;
        char* full = nullptr;
        unsigned quiet = xxdesign->readflags & RF_QUIET;
        // A net with cls is first tried under a path that has cls worked in. That try is quiet
        // because the plain name follows as a fallback.
        if (net->cls) {
            char* dir = stralloc(net->name);
            PathDir(dir);
            char* d1 = *dir ? DirCat(dir, net->cls) : stralloc(net->cls);
            char* d2 = DirCat(d1, PathTail(net->name));
            kind = xxfdopen(nullptr, d2, (net->flags & NF_KINDS) | RF_QUIET, &full);
            free(dir);
            free(d1);
            free(d2);
        }
        if (!kind) kind = xxfdopen(fp, net->name, (net->flags & NF_KINDS) | quiet, &full);
        if (!kind) {
            net->flags |= NF_FAILED;
            return 0;
        }
        xxcurnet = net;
        // Until now the kind bits said what was allowed; from here they say what was found.
        net->flags = uint16_t((net->flags & ~NF_KINDS) | kind);
        addNameProp(net, "bn", net->name);
        addNameProp(net, "file", full);
        net->arenabefore = xxarenaused();
        if (kind == FK_SCHEMATIC) {
            ok = xxrdsch();
        } else if (kind == FK_IMF) {
            ok = xxrdimf();
        } else if (kind == FK_DESIGN) {
            if (strcieql(xxcurfile->section, "[design2]")) {
                xxmessage("en", "incorrect file header: %s", xxcurfile->section);
                ok = 0;
            } else {
                ok = xxrddsnfn(net);
                // A design file that was read well sends the net through the page steps below,
                // after the file is closed.
                pages = ok != 0;
            }
        }
        net->arenaafter = xxarenaused();
        xxfdclose();
    }
    if (pages) {
        ok = xxrddsnnets(net);
        // Set again because xxrddsnnets may have loaded other nets, which would leave xxcurnet on
        // one of them.
        xxcurnet = net;
        if (ok) ok = xxrddsn(net);
    }
    net->flags |= ok ? NF_READ : NF_FAILED;
    return ok;
}

// Loads the nets still unread, in passes, because reading one can add others to the table. It ends
// because xxrdnet marks the nets it tries as read or failed.
int xxrdnets() {
    XXENTER("xxrdnets");
    int all = 1;
    for (;;) {
        PnlHandle* a = nullptr;
        int n = xxmaketbl(xxdesign->nets, &a, xxnotreadin);
        if (!n) break;
        for (int i = 0; i < n; ++i) {
            PnlNet* net = static_cast<PnlNet*>(a[i]);
            // The list was made before this pass, and an earlier net in it may have led to this
            // one being read.
            if (!xxnotreadin(net)) continue;
            if (!xxrdnet(net, nullptr)) {
                // A failure does not stop the loop, so one run reports the other missing nets too;
                // the result is still 0.
                all = 0;
                if (net->owner && net->owner->def)
                    xxmessage("m", "No primitive property on symbol %s, and no underlying schematic or design file",
                              net->owner->def->name);
            }
        }
        free(a);
    }
    return all;
}

void xxdumpint() {
    XXENTER("xxdumpint");
    char* l;
    xxmessage("m", "PNL Library Identification: %s", " $Revision: 1 $ ");
    l = const_cast<char*>(xxgetlist(xxquals));
    if (*l)
        xxmessage("m", "Qualifiers (-Q) in effect: %s", l);
    else
        xxmessage("m", "No qualifiers (-Q) in effect");
    xxmessage("m", "Path in effect: %s", GetDataPath());
    l = const_cast<char*>(xxgetlist(xxground));
    if (*l)
        xxmessage("m", "Ground (-0) nodes: %s", l);
    else
        xxmessage("m", "No Ground (-0) nodes");
    l = const_cast<char*>(xxgetlist(xxpower));
    if (*l)
        xxmessage("m", "Power (-1) nodes: %s", l);
    else
        xxmessage("m", "No Power (-1) nodes");
    unsigned rf = xxdesign ? xxdesign->readflags : 0;
    xxmessage("m", rf & RF_LOGICAL ? "Extracting %s logically" : "Extracting %s by name",
              "power (-1) and ground (-0) nodes");
    xxmessage("m", rf & RF_NOPPINS ? "Not extracting symbol power pins" : "Extracting symbol power pins");
    if (rf & RF_GRAPHICS) xxmessage("m", "Saving graphical information for back-annotation");
}

// Reads a design from its top net and returns that net, or null on failure. A net that is already
// known by name skips the first look at the file.
PnlHandle xxreadfile(FILE* fp, const char* name, const char** keep, unsigned flags) {
    XXENTER("xxreadfile");
    xxinit();
    if (!xxdesign) return nullptr;
    // These two flags force RF_KEEPALL, and the caller's keep list is then not stored.
    if (flags & (RF_GRAPHICS | RF_KEEPSECTIONS))
        flags |= RF_KEEPALL;
    else if (keep)
        xxdesign->keep = keep;
    // Must come before xxdumpint, which prints settings taken from readflags.
    xxdesign->readflags = flags;
    if (xxReadVerbose && !summaryWritten) {
        summaryWritten = true;
        xxdumpint();
    }
    if (!name || !*name) {
        xxmessage("renl", "no filename specified");
        return nullptr;
    }
    PnlNet* net = static_cast<PnlNet*>(xxfindnet(name, 0));
    if (!net) {
        xxcurfile = xxdsnfile;
        xxdsn2probe = true;
        char* full = nullptr;
        // A first look that finds out whether the file is a "[design2]" one. Other kinds are
        // closed again and reopened by xxrdnet; a stream passed in survives this because xxfdopen
        // rewinds it.
        unsigned kind = xxfdopen(fp, name, 0x0108 | RF_QUIET, &full);
        xxdsn2probe = false;
        bool opened = kind != 0;
        if (kind && strcieql(xxcurfile->section, "[design2]")) net = xxrddsn2(full);
        xxfdclose();
        if (!net) {
            if ((flags & RF_MUSTEXIST) && !opened) {
                xxmessage("f", "Design file %s not found", name);
                return nullptr;
            }
            net = xxnewnetdef(name, nullptr);
            if (!net) return nullptr;
            net->uses++;
        }
    }
    if (net->flags & NF_READ) return net;
    if (net->flags & NF_FAILED) {
        xxmessage("ren", "read already failed");
        return nullptr;
    }
    // With RF_DSNONLY and RF_IMFONLY both given, the kinds add up. With neither, RF_MUSTEXIST
    // limits the search to 0x0108, and otherwise 0x0308 adds one more bit.
    unsigned kinds = 0;
    if (flags & RF_DSNONLY) kinds |= 0x0108;
    if (flags & RF_IMFONLY) kinds |= FK_IMF;
    if (!kinds) kinds = (flags & RF_MUSTEXIST) ? 0x0108 : 0x0308;
    net->flags = uint16_t((net->flags & ~NF_KINDS) | kinds);
    if (!xxrdnet(net, fp)) return nullptr;
    // With RF_TOPONLY the nets below stay unread. Otherwise they must all load before xxdoio runs.
    if (!(flags & RF_TOPONLY)) {
        if (!xxrdnets()) return nullptr;
        if (!xxdoio()) return nullptr;
    }
    return net;
}

// Lets the next verbose read print its settings again and drops the line buffer.
void xxresetreader() {
    summaryWritten = false;
    xxcurnet = nullptr;
    scratch.release();
}
