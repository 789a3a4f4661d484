/*
 * Declares the in-memory design model and the routines that the library's modules call on each
 * other. Every record starts with a small head whose type tag tells which struct it may be cast
 * to, and named records extend that head so that hash tables can chain them. Several chains end at
 * their owner instead of at null, so walking them means testing the tag. Module state is global:
 * one current design, its statistics and its memory buffer serve the whole library.
 */
#pragma once
// Records of the design and the routines the library's modules share.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "pnl/pnl.h"

// ---- record kinds ----------------------------------------------------------------------
enum {
    // Stored in PnlObj::type, which has eight bits. Several values can share a struct: PnlPort
    // serves types 4, 7, 8 and 11, while type 5 has its own PnlPortSlot.
    T_SYM = 1,
    T_NODE = 2,
    T_BUS = 3,
    T_IPORT = 4,
    T_SLOT = 5,
    T_NET = 6,
    T_DPORT = 7,
    T_NPORT = 8,
    T_SYMDEF = 10,
    T_RPORT = 11,
    T_PROP = 12,
    T_DESIGN = 13,
    T_WIRE = 14
};

// There are no virtual functions, so a static_cast down from here is unchecked and the tag must be
// tested first. The meaning of flags depends on that tag as well: 0x0001 is NF_READ on a net but
// PF_HIDDEN on a port.
struct PnlObj {  // the common head
    uint8_t type;
    uint8_t uflags;
    uint16_t flags;
};

// The link lives outside the object it refers to, so one object can be on several such lists at
// once.
struct PnlLink {
    PnlLink* next;
    PnlObj* obj;
};

struct SavedLine {
    SavedLine* next;
    char* text;
};

struct PnlProperty : PnlObj {
    // A loop tests for T_PROP rather than for null, because the element after the last property is
    // a record of another kind.
    PnlObj* next;  // ends at the first element that is not a property
    char* text;
    PnlObj* sub;
};

struct PnlNamed;
struct PnlHashTable {
    int nbuckets;
    int count;
    int maxsig;
    // Declared with one entry but used as a trailing array of nbuckets entries. sizeof therefore
    // does not give the table's real size, and a table must not be copied by value.
    PnlNamed* bucket[1];
};

// Records found through name tables share this prefix.
struct PnlNamed : PnlObj {
    PnlObj* props;
    char* name;
    // Chains the records of one bucket. There is a single such link, so a record can be in one
    // name table at a time.
    PnlNamed* hnext;
};

struct PnlNet;
struct PnlSymbolDef;
struct PnlSymbol;
struct PnlNode;
struct PnlBus;
struct PnlWire;
struct Design2Entry;

// One struct for several kinds of port, where the tag decides which fields hold anything. Check
// the type before reading node or pos: a type 7 port has a position but no node.
struct PnlPort : PnlNamed {
    PnlObj* nextonnode;  // types 4 and 8
    PnlNode* node;       // types 4 and 8
    int pos;             // type 7
    PnlLink* links;      // types 7 and 8 (4 shares its definition port's)
    PnlObj* owner;       // types 4, 7, 8
    // real ports (type 11)
    PnlSymbol* conn;
    // Stop a walk when the type is no longer T_RPORT; waiting for null would run on into the
    // owner's record.
    PnlObj* rnext;  // the last one leads to the owner
    int nnames;
    PnlWire* wire;
};

// Not a PnlNamed: where that has its name, a slot has nextonnode. A slot must not be cast to
// PnlNamed or PnlPort, nor put in a hash table.
struct PnlPortSlot : PnlObj {
    PnlObj* props;  // ends at the owning instance
    PnlObj* nextonnode;
    PnlNode* node;
    int pos;
    PnlSymbol* owner;
};

// Instances point here through their def field, so a change to a definition shows in all instances
// that share it.
struct PnlSymbolDef : PnlNamed {
    PnlProperty* lastprop;
    PnlHashTable* ports;
    PnlPort* firstrport;
    PnlPort* lastrport;
    int nports;
    PnlPort** portarray;
    SavedLine* tools;
    SavedLine* layers;
    SavedLine* comments;
};

// One placement of a definition inside a net. Depending on the definition its ports are full
// records in a table or compact slots, and code that visits ports has to cope with both forms.
struct PnlSymbol : PnlNamed {
    PnlSymbol* next;
    PnlSymbolDef* def;
    PnlNet* parent;
    PnlNet* subnet;
    int index;
    PnlHashTable* ports;  // non-primitive definition
    PnlPortSlot* slots;   // primitive definition
    int nslots;
};

struct PnlNode : PnlNamed {
    // Linked through nextonnode, a field of both PnlPort and PnlPortSlot. Reaching a T_NODE record
    // marks the end.
    PnlObj* ports;  // chain ends at the node
    PnlObj* firstport;
    PnlNet* net;
    PnlNode* ring;
    PnlLink* links;
    PnlNode* nextinnet;
    PnlBus* bus;
};

struct PnlBus : PnlNamed {
    PnlNode* last;
    PnlNet* net;
    // Sixteen bits signed, so an index outside -32768 to 32767 would not survive being stored.
    int16_t uindex;
    int16_t lindex;
};

struct PnlWirePoint {
    PnlWirePoint* next;
    int x, y;
};

// Has a name but is not a PnlNamed: name lies behind the point list here, so wires cannot go
// through the hash routines.
struct PnlWire : PnlObj {
    PnlObj* props;
    PnlWire* next;
    PnlWirePoint* first;
    PnlWirePoint* lastpt;
    char* name;
    char* start;
    char* end;
};

struct PnlDesign;
// Nodes and instances can be reached both by name through the tables and in sequence through
// nodelist and firstsym. Code that adds or removes one has to keep both views in step.
struct PnlNet : PnlNamed {
    PnlProperty* lastprop;
    PnlDesign* design;
    PnlPort* firstrport;
    PnlPort* lastrport;
    int nvports;
    PnlHashTable* ports;
    PnlHashTable* nodes;
    PnlHashTable* buses;
    PnlHashTable* syms;
    PnlSymbol* firstsym;
    PnlSymbol* lastsym;
    PnlNode* nodelist;
    PnlWire* firstwire;
    PnlWire* lastwire;
    int nleaf, nhier;
    int uses;
    SavedLine* tools;
    SavedLine* comments;
    SavedLine* drawing;
    char* cls;
    int gencount;
    PnlSymbol* owner;
    PnlLink* frames;
    char* pagelist;
    Design2Entry* pages;  // the "c" entries from design2 data
    size_t arenabefore, arenaafter;
};

// The header sits at the front of its own block. Used bytes run from this + 1 to pos, and free
// ones from pos to end, so pos must not pass end. With 300 bytes handed out, pos is 300 past the
// header.
struct MemChunk {
    MemChunk* prev;
    MemChunk* next;
    char* pos;
    char* end;
};
// A buffer is a pointer to a chunk. Routines that take PnlMemBuf* can therefore switch the caller
// to another chunk.
typedef MemChunk* PnlMemBuf;

// The root of the model. xxdesign is null while nothing is loaded, which xxdump checks before it
// touches the tables.
struct PnlDesign : PnlObj {
    PnlObj* props;
    PnlHashTable* symdefs;
    PnlHashTable* nets;
    MemChunk* first;
    unsigned readflags;
    const char** keep;
};

// net flags
enum : unsigned {
    NF_READ = 0x0001,
    NF_FAILED = 0x0002,
    // A mask over three bits, 0x0008, 0x0100 and 0x0200, to be applied with & before comparing:
    // flags 0x1101 gives 0x0100.
    NF_KINDS = 0x0308,
    NF_HIER = 0x0400,
    NF_BUSY = 0x0800,
    NF_DONE = 0x1000
};
// symbol definition flags
enum : unsigned { DF_READ = 0x0001, DF_FAILED = 0x0002, DF_PRIM = 0x0004, DF_DESIGN = 0x0008 };
// instance flags
enum : unsigned {
    SF_SLOTS = 0x0002,
    // This value and those of SF_CONN and SF_FRAME are taken from the XX_SYM_ constants, so
    // callers of the library test the same bits.
    SF_PRIM = XX_SYM_PRIMITIVE,
    SF_PAGE = 0x0008,
    SF_MODEL = 0x0010,
    SF_CONN = XX_SYM_CONNECTOR,
    SF_FRAME = XX_SYM_FRAME,
    // Two bits, 0x0040 and 0x0004. A nonzero result of & can come from just one of them, so
    // compare with the full value to know that both are set.
    SF_NULL = 0x0044
};
// port flags
enum : unsigned {
    PF_HIDDEN = 0x0001,
    PF_VIRT = 0x0002,
    PF_PPIN = 0x0004,
    PF_ON = 0x0100,
    PF_OFF = 0x0200,
    PF_PROBE = 0x0400,
    PF_HIERP = 0x0800,
    PF_GLOBAL = 0x1000,
    PF_LOGIC0 = 0x2000,
    PF_LOGIC1 = 0x4000,
    // Includes PF_HIERP (0x0800) along with 0x8000, so a plain test for PF_HIERP also succeeds on
    // a port that carries this value.
    PF_WREF = 0x8800
};
// node flags
enum : unsigned { NDF_GLOBAL = 0x0001, NDF_FREE = 0x0002, NDF_HIERCONN = 0x0010, NDF_ALIAS = 0x0020 };
// property origin bits
enum : unsigned {
    PR_LIB = 0x01,
    PR_USER = 0x02,
    PR_RUN = 0x04,
    PR_GRAPHIC = 0x08,
    PR_DEF = 0x10,
    PR_TARGET = 0x20,
    PR_SPLIT = 0x40,
    PR_HIDDEN = 0x80,
    // Needs a ninth bit, so a set of these origins fits the 16-bit flags field but would lose this
    // member in the 8-bit uflags.
    PR_ATTR = 0x100
};

// ---- statistics ------------------------------------------------------------------------
struct PnlStatistics {
    // The byte counters hold what comes on top of the fixed record sizes; xxdump adds the two. All
    // are 32 bits wide and wrap beyond 4294967295.
    uint32_t netdefs, netbytes, netbytes2, nodes, nodebytes, hnodes, buses, busbytes, symdefs, symdefbytes, syms,
        symbytes, rports, vports, vportbytes, npls, wires, points, links, uprops, upropbytes, alprops, alpropbytes,
        netuses, netusebytes, hashbytes, strlists, almems, almembytes, alstrs, alstrbytes, calmems, calmembytes;
};

// ---- module state ----------------------------------------------------------------------
extern PnlDesign* xxdesign;
// Has to be valid whenever xxdesign is, since xxdump dereferences it after testing the design
// alone.
extern PnlStatistics* xxstats;
extern PnlMemBuf xxalbuf;
extern PnlNet* xxcurnet;  // the net being read

// ---- messages --------------------------------------------------------------------------
extern char* xxprefix;
bool xxenter(const char* name, bool trace);
// Keeps the stack of routine names in step with the C++ scopes. The destructor pops only what this
// object pushed, so an xxenter that returned false leaves the stack alone.
struct XXRoutine {
    bool pushed;
    explicit XXRoutine(const char* n, bool trace = true) : pushed(xxenter(n, trace)) {}
    ~XXRoutine() {
        if (pushed) xxpoproutine();
    }
    // A copy would carry the same pushed flag and pop the entry a second time.
    XXRoutine(const XXRoutine&) = delete;
    XXRoutine& operator=(const XXRoutine&) = delete;
};
// Two levels are needed because ## stops its operands from being expanded. Pasted directly, the
// name would contain the word __COUNTER__; passed through XX_CAT it becomes a number, as in
// xx_routine_0, and two uses in one scope do not clash.
#define XX_CAT2(a, b) a##b
#define XX_CAT(a, b)  XX_CAT2(a, b)
#define XXENTER(n)    XXRoutine XX_CAT(xx_routine_, __COUNTER__)(n)
#define XXCHECK(n)    XXRoutine XX_CAT(xx_routine_, __COUNTER__)(n, false)
void xxassertfail(const char* module, int line);
// XXMODULE is looked up where the macro is used, so a module may define it after including this
// header, as the dump does. The condition is evaluated once in every build.
#define XXASSERT(c) ((c) ? (void)0 : xxassertfail(XXMODULE, __LINE__))
void xxvmessage(const char* cls, const char* format, va_list ap);
void xxlogf(const char* format, ...) __attribute__((format(printf, 1, 2)));  // uncounted debug lines
void xxresetmsg();
const char* xxinnermost();

// ---- strings ---------------------------------------------------------------------------
inline bool xxisletter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// Plain ranges do not depend on the locale, and a negative char just yields false, where the
// standard isdigit would be undefined.
inline bool xxisdigit(int c) { return c >= '0' && c <= '9'; }
inline bool xxisalnumc(int c) { return xxisletter(c) || xxisdigit(c); }
// Both kinds of slash count on every platform, so paths written on another system still split.
inline bool xxissep(int c) { return c == '\\' || c == '/'; }
// A growable heap text that survives a jump out of the library (freed by its owner).
struct XXText {
    // There is no destructor, and a plain copy shares this pointer, so exactly one holder may call
    // release().
    char* s = nullptr;
    size_t n = 0, cap = 0;
    void add(const char* t, size_t len);
    void add(const char* t) { add(t, strlen(t)); }
    // A single char has no terminator, hence the explicit length of 1.
    void addc(char c) { add(&c, 1); }
    void addf(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    // Keeps the allocation for reuse. The test is needed because s is null until something has
    // been added.
    void clear() {
        n = 0;
        if (s) s[0] = 0;
    }
    void release();
    // Gives an empty text instead of null, so the result can go straight to a %s.
    const char* c_str() const { return s ? s : ""; }
};

// ---- memory ----------------------------------------------------------------------------
[[nodiscard]] void* xxalmem(PnlMemBuf* buf, size_t size);
[[nodiscard]] void* xxcalmem(PnlMemBuf* buf, size_t size);
[[nodiscard]] char* xxalstr(PnlMemBuf* buf, const char* text);
[[nodiscard]] char* xxalstrn(PnlMemBuf* buf, const char* text, size_t len);
void xxbufinit(PnlMemBuf* buf, size_t size);
void xxnewbuf(PnlMemBuf* buf, size_t size);
void xxbufexpand(PnlMemBuf* buf, size_t size);
void xxarenaroom(size_t size);
size_t xxarenaused();
void xxgiveback(void* start);
[[nodiscard]] PnlHashTable* xxnewhashtbl(int buckets);
// The bucket number is passed on to xxhashlookup and xxinshash, so a lookup followed by an insert
// hashes the name once. It is valid for this table alone, as another may have a different
// nbuckets.
int xxhashname(PnlHashTable* t, const char* name);
PnlNamed* xxhashlookup(PnlHashTable* t, const char* name, int bucket, int flags);
PnlNamed* xxfindhash(PnlHashTable* t, const char* name);
void xxinshash(PnlHashTable* t, PnlNamed* rec, int bucket);
// Returns the number of entries and hands over an array that the caller releases with xxfree, as
// xxdump does for the symbol definitions.
[[nodiscard]] int xxmaketbl(PnlHashTable* t, PnlHandle** array, PnlFilter filter);
void xxhashapply(PnlHashTable* t, void (*fn)(PnlNamed*));
PnlNamed* xxnexthash(PnlHashTable* t, PnlNamed* cur, int* state, PnlFilter filter);
MemChunk* xxfirstchunk();

// ---- listing arrays --------------------------------------------------------------------
struct XXList {
    // n entries are in use out of cap allocated, so n must stay at or below cap.
    PnlHandle* a = nullptr;
    int n = 0, cap = 0;
    bool want = false;
    void push(PnlHandle h);
    int finish(PnlHandle** out);
};

// ---- files -----------------------------------------------------------------------------
struct OpenDesignFile {
    FILE* fp;
    int open;
    char* name;
    int line;
    char* section;
    char* buffer;
    bool ownfp;
};
extern OpenDesignFile* xxcurfile;
extern OpenDesignFile* xxdsnfile;
extern OpenDesignFile* xxsymfile;
int xxpeek();
void xxpurgeline();
char* xxrdstr(char* buf, int size);
char* xxrdbuf(int wholeline);
char* xxrdline();
void xxsvline(const char* first, SavedLine** head, SavedLine** tail);
int xxsvsec(PnlObj* owner, const char* section, void* head);
int xxfindsection(const char* name);
int xxfindline(FILE* fp, const char* name);
int xxrdsection(PnlObj* owner, const char* name, int (*reader)(PnlObj*, const char*, void*), void* arg, int required);
[[nodiscard]] PnlProperty* xxrdprop();
[[nodiscard]] PnlProperty* xxalprop(unsigned flags, const char* name, const char* value);
unsigned xxfdopen(FILE* fp, const char* name, unsigned mask, char** fullname);
void xxfdclose();
char* xxrdhdr();
[[nodiscard]] int xxrdnet(PnlNet* net, FILE* fp);
[[nodiscard]] int xxrdnets();
int xxnotreadin(PnlHandle net);
extern bool xxdsn2probe;

// ---- readers ---------------------------------------------------------------------------
[[nodiscard]] int xxrdsch();
[[nodiscard]] int xxrdsymdef(FILE* fp, PnlSymbolDef* def, unsigned flags);
int xxrportexp(PnlObj* owner, PnlHashTable* table, PnlPort* first);
[[nodiscard]] int xxrddsnfn(PnlNet* net);
[[nodiscard]] int xxrddsnnets(PnlNet* net);
[[nodiscard]] int xxrddsn(PnlNet* net);
[[nodiscard]] int xxrdimf();
[[nodiscard]] PnlNet* xxrddsn2(const char* fname);
int xxfindmpg(PnlNet* net);
void xxfreedsn2();
int xxsplitcommas(const char* text, XXText* items, int max);
void xxaddinact(const char* inst, const char* file);

// ---- model -----------------------------------------------------------------------------
[[nodiscard]] PnlNet* xxnewnetdef(const char* name, PnlSymbol* inst);
[[nodiscard]] PnlSymbolDef* xxnewsymdef(const char* name);
int xxfixnewsymdef(PnlSymbolDef* def, const char* file);
[[nodiscard]] PnlSymbol* xxnewsym(PnlNet* net, PnlSymbolDef* def, int nports);
int xxfixnewsym(PnlNet* net, PnlSymbol* sym);
PnlNet* xxnetsymi(PnlSymbol* sym, const char* model, int flags);
[[nodiscard]] PnlPort* xxnewrport(PnlObj* owner);
PnlPort* xxnewvport(PnlObj* owner, PnlHashTable* table, const char* name, PnlPort* rport);
PnlPort* xxdupport(PnlObj* owner, PnlPort* port);
[[nodiscard]] PnlWire* xxnewwire(PnlNet* net);
void xxnewpoint(PnlWire* wire, int x, int y);
void xxlinkup(PnlObj* obj, PnlLink** list, PnlObj* target);
PnlObj** xxpropsp(PnlObj* obj);
// The link to the next port lies at different offsets in PnlPort and PnlPortSlot. Getting its
// address lets callers read or relink a chain without knowing which kind they hold.
PnlObj** xxportnextp(PnlObj* port);
PnlNode** xxportnodep(PnlObj* port);
PnlSymbol* xxportinst(PnlObj* port);
PnlPort* xxslotdefport(PnlPortSlot* slot);
PnlObj* xxportowner(PnlObj* port);
void xxresetmodel();
void xxresetquery();  // the listing texts kept between calls
void xxresetreader();
const char* xxdescribe(PnlObj* obj, XXText* out);

// ---- properties ------------------------------------------------------------------------
PnlProperty* xxfixnewprop(PnlObj* owner, PnlProperty* prop, unsigned flags);
PnlProperty* xxlinkprop(PnlObj* obj, PnlProperty* prop, int mode);
void xxmergeprops(PnlObj* obj, PnlObj* list, int mode);
void xxsymportapply(PnlObj* obj, const char* name, void (*fn)(PnlProperty*, PnlObj*, const char*));
PnlProperty* xxownprop(PnlObj* obj, const char* name);  // own list, exact name
int xxqualeval(const char* text, const char** end);
// Takes the address of the list variable so that the array can be replaced when it grows; do not
// keep an older copy of the pointer across a call.
int xxaddlist(char*** list, const char* word);
extern char** xxquals;
int xxisprop(PnlObj* o);
void xxresetprops();

// ---- nodes -----------------------------------------------------------------------------
PnlNode* xxnewnode(PnlNet* net, const char* name, PnlObj* port, PnlObj* link);
PnlNode* xxmknode(PnlNet* net, const char* name, int bucket);
void xxnodealias(PnlNode* a, PnlNode* b);
int xxchoosenode(const char* n1, unsigned f1, int p1, const char* n2, unsigned f2, int p2);
const char* xxdeglobalize(const char* name, int* global);
const char* xxchklogic(const char* name, int* logic);
int xxnewbus(PnlNet* net, PnlNode* node);
void xxbusalias(PnlBus* bus, PnlNode* node);
void xxcports(PnlNet* net, PnlSymbol* sym);
void xxcnetports(PnlNet* net, PnlHashTable* table);
PnlNode* cpneta(PnlNet* net, PnlPort* port);
int xxdoio();
extern char** xxground;
extern char** xxpower;
void xxresetlogic();
void xxinitlogic();
void xxclearlist(char*** list);

// ---- paths -----------------------------------------------------------------------------
void xxfreerc();
void xxkeeprc(int argc, char** argv);
