// The memory arena and the name hash tables. Records are carved from large chunks and
// released all at once; scratch buffers are single chunks reset or enlarged in place.
#include <cstdlib>

#include "internal.h"

// Hands out memory by moving a position forward inside a chunk. The address of the buffer pointer
// picks the policy: &xxalbuf is the arena, which chains a further chunk when full and does not
// move old ones, so records can point at one another, while another buffer grows by realloc and
// may move. The hash tables live in the arena and chain records through the records' own hnext
// field. xxinit comes first, as it creates the arena, the counters and the design; xxfreeall ends
// the life of all arena pointers together.
#define XXMODULE "netlist/pnl/src/mem"

PnlMemBuf xxalbuf = nullptr;
PnlDesign* xxdesign = nullptr;
PnlStatistics* xxstats = nullptr;

namespace {
const size_t kChunk = 65520;  // nominal size of an arena chunk
const size_t kAlign = alignof(void*);
PnlMemBuf portbuf, linebuf, tmpbuf, tmpbuf2;
bool initialised = false;
PnlStatistics statsRecord;

inline char* dataOf(MemChunk* c) { return reinterpret_cast<char*>(c + 1); }
inline char* alignUp(char* p) {
    return reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(p) + kAlign - 1) & ~(kAlign - 1));
}

const char* bufName(PnlMemBuf* b) {
    if (b == &xxalbuf) return "xxalbuf";
    if (b == &portbuf) return "xxportbuf";
    if (b == &linebuf) return "xxlinebuf";
    if (b == &tmpbuf) return "xxtmpbuf";
    if (b == &tmpbuf2) return "xxtmpbuf2";
    return "unknown buf";
}

// The header and its data share one malloc block, and end counts three bytes beyond the requested
// size. The chunk comes back unlinked; the caller chains it.
MemChunk* newChunk(size_t size) {
    MemChunk* c = static_cast<MemChunk*>(malloc(sizeof(MemChunk) + size + 3));
    if (!c) {
        xxmessage("f", "OUT OF MEMORY !!!");
        return nullptr;
    }
    c->prev = c->next = nullptr;
    c->pos = dataOf(c);
    c->end = dataOf(c) + size + 3;
    return c;
}
}  // namespace

// Empties the buffer and makes room for size bytes. A large enough chunk is reused by rewinding
// pos, so whatever was carved from it will be overwritten; otherwise a new chunk takes its place
// between the same neighbours.
void xxbufinit(PnlMemBuf* buf, size_t size) {
    MemChunk* old = *buf;
    if (xxDebug)
        xxmessage("m", "xxbufinit: bufptr=%lx *bufptr=%lx bufsiz=%x", (unsigned long)(uintptr_t)buf,
                  (unsigned long)(uintptr_t)old, unsigned(size));
    if (old && size_t(old->end - dataOf(old)) >= size) {
        old->pos = dataOf(old);
        return;
    }
    MemChunk* c = newChunk(size);
    if (!c) return;
    if (old) {
        c->prev = old->prev;
        c->next = old->next;
        if (c->prev) c->prev->next = c;
        if (c->next) c->next->prev = c;
        free(old);
    }
    *buf = c;
}

// Enlarges the chunk and keeps its used bytes. realloc may move the block, so pointers carved from
// it earlier must not be used afterwards. On failure the old block stays in place.
void xxbufexpand(PnlMemBuf* buf, size_t size) {
    MemChunk* old = *buf;
    if (xxDebug)
        xxmessage("m", "xxbufexpand: bufptr=%lx *bufptr=%lx bufsiz=%x", (unsigned long)(uintptr_t)buf,
                  (unsigned long)(uintptr_t)old, unsigned(size));
    if (!old) {
        xxbufinit(buf, size);
        return;
    }
    size_t used = size_t(old->pos - dataOf(old));
    size_t oldsize = size_t(old->end - dataOf(old));
    // Twice the request on top of what is used: 100 bytes used and a request for 50 give 200,
    // which leaves at least 100 free.
    size_t nsize = 2 * size + used;
    // Told before the block moves: the old block is not read after realloc.
    if (xxMemDebug)
        xxmessage("m", "xxbufexpand %s, oldsize=%d, used=%d, newsize=%d", bufName(buf), int(oldsize), int(used),
                  int(nsize));
    MemChunk* c = static_cast<MemChunk*>(realloc(old, sizeof(MemChunk) + nsize + 3));
    if (!c) {
        xxmessage("f", "OUT OF MEMORY !!!");
        return;
    }
    c->pos = dataOf(c) + used;
    c->end = dataOf(c) + nsize + 3;
    if (c->prev) c->prev->next = c;
    if (c->next) c->next->prev = c;
    *buf = c;
}

// Called when a request does not fit. An empty buffer gets its first chunk, a scratch buffer is
// enlarged, and the arena gets a further chunk so that earlier records keep their addresses.
void xxnewbuf(PnlMemBuf* buf, size_t size) {
    MemChunk* old = *buf;
    if (!old) {
        xxbufinit(buf, buf == &xxalbuf && size < kChunk ? kChunk : size);
        return;
    }
    if (buf != &xxalbuf) {
        xxbufexpand(buf, size);
        return;
    }
    size_t nominal = kChunk;
    if (size > kChunk) {
        xxmessage("f", "Object is too large to fit in membuf");
        nominal = size;  // the run goes on (-xxnofatal): give the object a chunk of its own
    }
    size_t oldsize = size_t(old->end - dataOf(old));
    long waste = long(old->end - old->pos);
    old->end = old->pos;  // close the chunk: a request never straddles two
    MemChunk* c = newChunk(nominal);
    if (!c) return;
    c->prev = old;
    old->next = c;
    *buf = c;
    if (xxMemDebug)
        xxmessage("m", "xxnewbuf: old=0x%lx,oldsize=%d=0x%x,new=0x%lx,newsize=%d=0x%x,waste=%ld",
                  (unsigned long)(uintptr_t)old, int(oldsize), unsigned(oldsize), (unsigned long)(uintptr_t)c,
                  int(kChunk), unsigned(kChunk), waste);
}

// Returns aligned, uncleared memory, or null on failure. With a null buf the memory comes straight
// from malloc and the caller must free it; memory from a buffer must not be freed singly.
void* xxalmem(PnlMemBuf* buf, size_t size) {
    if (!buf) {
        void* p = malloc(size ? size : 1);
        if (!p) xxmessage("f", "Out of memory");
        return p;
    }
    MemChunk* c = *buf;
    char* p = c ? alignUp(c->pos) : nullptr;
    if (c && c->pos > c->end)
        xxmessage("i", "Memory Buffer Overflow:ptr=0x%lx,eptr=0x%lx", (unsigned long)(uintptr_t)c->pos,
                  (unsigned long)(uintptr_t)c->end);
    if (!c || p >= c->end || size_t(c->end - p) < size + 4) {
        xxnewbuf(buf, size + 4);
        c = *buf;
        if (!c) return nullptr;
        p = alignUp(c->pos);
        if (p > c->end || size_t(c->end - p) < size) return nullptr;  // refused above
    }
    c->pos = p + size;
    if (buf == &xxalbuf && xxstats) {
        xxstats->almems++;
        xxstats->almembytes += uint32_t(size);
    }
    return p;
}

// The size is rounded up to a multiple of kAlign, so 13 bytes become 16 with 8-byte pointers. An
// arena request counts in almems as well as calmems, since xxalmem does the carving.
void* xxcalmem(PnlMemBuf* buf, size_t size) {
    size = (size + kAlign - 1) & ~(kAlign - 1);
    void* p = xxalmem(buf, size);
    if (p) memset(p, 0, size);
    if (p && buf == &xxalbuf && xxstats) {
        xxstats->calmems++;
        xxstats->calmembytes += uint32_t(size);
    }
    return p;
}

char* xxalstrn(PnlMemBuf* buf, const char* text, size_t len) {
    char* p = static_cast<char*>(xxalmem(buf, len + 1));
    if (!p) return nullptr;
    memcpy(p, text, len);
    p[len] = 0;
    if (buf == &xxalbuf && xxstats) {
        xxstats->alstrs++;
        xxstats->alstrbytes += uint32_t(len + 1);
    }
    return p;
}

char* xxalstr(PnlMemBuf* buf, const char* text) {
    if (!text) text = "";
    size_t len = strlen(text);
    if (len > 2999) xxmessage("i", "String too long: %s", text);
    return xxalstrn(buf, text, len);
}

// Makes sure the arena's current chunk has room for `size` more bytes.
void xxarenaroom(size_t size) {
    // Uses the same test as xxalmem, so a following arena request of up to size bytes stays in the
    // chunk chosen here.
    MemChunk* c = xxalbuf;
    if (!c || alignUp(c->pos) >= c->end || size_t(c->end - alignUp(c->pos)) < size + 4) xxnewbuf(&xxalbuf, size + 4);
}

size_t xxarenaused() {
    size_t n = 0;
    for (MemChunk* c = xxdesign ? xxdesign->first : nullptr; c; c = c->next) n += size_t(c->pos - dataOf(c));
    return n;
}

// Gives back the arena's last allocation, which started at `start`.
void xxgiveback(void* start) {
    MemChunk* c = xxalbuf;
    char* p = static_cast<char*>(start);
    // A start outside the current chunk is ignored. Otherwise pos drops back, which also drops
    // whatever was carved after start; the statistics are not reduced.
    if (c && p >= dataOf(c) && p <= c->pos) c->pos = p;
}

MemChunk* xxfirstchunk() { return xxdesign ? xxdesign->first : nullptr; }

// ---- name hash tables --------------------------------------------------------------

PnlHashTable* xxnewhashtbl(int buckets) {
    // The struct already contains one bucket, hence buckets - 1: a table of 97 adds 96 pointers.
    // buckets must be at least 1.
    size_t size = sizeof(PnlHashTable) + sizeof(PnlNamed*) * size_t(buckets - 1);
    PnlHashTable* t = static_cast<PnlHashTable*>(xxcalmem(&xxalbuf, size));
    if (!t) return nullptr;
    t->nbuckets = buckets;
    if (xxstats) xxstats->hashbytes += uint32_t(size);
    return t;
}

// Folds ASCII case and skips '!', so VDD, vdd and VDD! share a bucket. For "ab" the sum is 65,
// then 66 + 130 = 196, and with 97 buckets 196 % 97 gives bucket 2.
int xxhashname(PnlHashTable* t, const char* name) {
    uint32_t h = 0;
    for (const char* p = name ? name : ""; *p; ++p) {
        int c = static_cast<signed char>(*p);
        if (c == '!') continue;
        if (c >= 'a' && c <= 'z') c = c - 'a' + 'A';
        h = uint32_t(c) + 2u * h;
    }
    // Widened to 64 bits because negating the smallest 32-bit value would overflow.
    int64_t v = int32_t(h);
    if (v < 0) v = -v;
    return int(v % t->nbuckets);
}

PnlNamed* xxhashlookup(PnlHashTable* t, const char* name, int bucket, int flags) {
    if (!t || !name) return nullptr;
    for (PnlNamed* r = t->bucket[bucket]; r; r = r->hnext)
        if (r->name && strcieql(r->name, name)) return r;
    return nullptr;
}

PnlNamed* xxfindhash(PnlHashTable* t, const char* name) {
    if (!t || !name) return nullptr;
    return xxhashlookup(t, name, xxhashname(t, name), 0);
}

// There is no check for duplicates: the new record goes to the head and hides an older one of the
// same name from lookups. hnext is the record's single link, so it can sit in one table at a time.
void xxinshash(PnlHashTable* t, PnlNamed* rec, int bucket) {
    rec->hnext = t->bucket[bucket];
    t->bucket[bucket] = rec;
    t->count++;
}

// Counts first, then fills. filter runs twice per record and must answer the same both times, or
// the array would not match its count. The array comes from malloc and belongs to the caller; with
// a null array the count alone is returned.
int xxmaketbl(PnlHashTable* t, PnlHandle** array, PnlFilter filter) {
    if (array) *array = nullptr;
    if (!t) return 0;
    int n = 0;
    for (int b = 0; b < t->nbuckets; ++b)
        for (PnlNamed* r = t->bucket[b]; r; r = r->hnext)
            if (!filter || filter(r)) ++n;
    if (!array || n == 0) return n;
    PnlHandle* a = static_cast<PnlHandle*>(malloc(sizeof(PnlHandle) * size_t(n)));
    if (!a) {
        xxmessage("f", "OUT OF MEMORY !!!");
        return 0;
    }
    int k = 0;
    for (int b = 0; b < t->nbuckets; ++b)
        for (PnlNamed* r = t->bucket[b]; r; r = r->hnext)
            if (!filter || filter(r)) a[k++] = r;
    *array = a;
    return n;
}

void xxhashapply(PnlHashTable* t, void (*fn)(PnlNamed*)) {
    if (!t) return;
    for (int b = 0; b < t->nbuckets; ++b)
        for (PnlNamed* r = t->bucket[b]; r;) {
            // Read before the call, so fn may relink or unlink the record it is given.
            PnlNamed* next = r->hnext;
            fn(r);
            r = next;
        }
}

// Resumes a walk after cur, or starts one when cur is null. state remembers the bucket; without it
// the bucket is recomputed from cur's name, which must therefore be unchanged since insertion.
PnlNamed* xxnexthash(PnlHashTable* t, PnlNamed* cur, int* state, PnlFilter filter) {
    if (!t) return nullptr;
    int b = 0;
    PnlNamed* r;
    if (!cur) {
        b = 0;
        r = t->bucket[0];
    } else {
        b = state ? *state : xxhashname(t, cur->name);
        r = cur->hnext;
    }
    for (;;) {
        while (!r) {
            if (++b >= t->nbuckets) {
                if (state) *state = b;
                return nullptr;
            }
            r = t->bucket[b];
        }
        if (!filter || filter(r)) {
            if (state) *state = b;
            return r;
        }
        r = r->hnext;
    }
}

// ---- lifetime of the model ---------------------------------------------------------

void xxinit() {
    if (initialised) return;
    XXENTER("xxinit");
    initialised = true;
    // The reader contexts outlive xxfreeall; a second design reuses them.
    if (!xxdsnfile) xxdsnfile = static_cast<OpenDesignFile*>(calloc(1, sizeof(OpenDesignFile)));
    if (!xxsymfile) xxsymfile = static_cast<OpenDesignFile*>(calloc(1, sizeof(OpenDesignFile)));
    if (!xxdsnfile || !xxsymfile) xxmessage("f", "OUT OF MEMORY !!!");
    if (xxdsnfile) xxdsnfile->line = 1;
    if (xxsymfile) xxsymfile->line = 1;
    xxcurfile = xxdsnfile;
    // The arena must exist before the design and its tables, which are carved from it; the
    // counters are set up in between so that those allocations are counted.
    xxbufinit(&xxalbuf, kChunk);
    memset(&statsRecord, 0, sizeof statsRecord);
    xxstats = &statsRecord;
    xxdesign = static_cast<PnlDesign*>(xxcalmem(&xxalbuf, sizeof(PnlDesign)));
    if (!xxdesign) return;
    xxdesign->type = T_DESIGN;
    xxdesign->nets = xxnewhashtbl(97);
    xxdesign->symdefs = xxnewhashtbl(97);
    // Start of the chain that xxarenaused walks; xxalbuf itself moves on as chunks are added.
    xxdesign->first = xxalbuf;
    xxbufinit(&tmpbuf2, 2048);
    xxbufinit(&tmpbuf, 2048);
    xxbufinit(&portbuf, 2048);
}

static void freeChain(MemChunk* c) {
    while (c) {
        MemChunk* next = c->next;
        free(c);
        c = next;
    }
}

void xxfreeall() {
    initialised = false;
    if (xxcurfile) xxfdclose();
    xxfreedsn2();
    // Fetched before the chunks are freed, since the design record itself lies in the arena.
    MemChunk* first = xxdesign ? xxdesign->first : xxalbuf;
    for (PnlMemBuf* b : {&portbuf, &linebuf, &tmpbuf, &tmpbuf2}) {
        free(*b);
        *b = nullptr;
    }
    while (first && first->prev) first = first->prev;
    freeChain(first);
    xxalbuf = nullptr;
    xxdesign = nullptr;
    xxstats = nullptr;
    xxresetmodel();
}

void xxfreestatic() {
    if (xxcurfile && xxcurfile->open) xxfdclose();
    free(xxdsnfile);
    free(xxsymfile);
    xxdsnfile = xxsymfile = nullptr;
    xxcurfile = nullptr;
    xxresetmsg();
    xxclrqual();
    xxresetprops();
    xxresetquery();
    xxresetlogic();
    xxfreerc();
}
