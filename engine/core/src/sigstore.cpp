#include "sigstore.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <thread>
#include <unordered_map>

#include "englists.h"
#include "eqsweep.h"
#include "plat/paths.h"
#include "plat/savefile.h"
#include "srcread.h"
#include "sysmsg.h"

namespace {

constexpr double kMagic = 8.5;
constexpr int64_t kExtentValues = 5000;
constexpr int64_t kFieldMax = std::numeric_limits<int32_t>::max();
constexpr int kMaxNames = FM_MAX_SYSTEMS;
constexpr size_t kWriteBehind = size_t{1} << 20;  // bytes of contiguous writes gathered
constexpr size_t kReadWindow = size_t{1} << 16;
// A read of many records takes the bytes between them too when they lie this close, in reads of
// at most kGather bytes.
constexpr int64_t kGather = int64_t{1} << 20;
constexpr int64_t kGatherGap = int64_t{1} << 14;

struct VarModel {
    int32_t notation;
    int32_t var;
    std::vector<double> values;
};
struct RunModel {
    std::string name;
    std::vector<VarModel> vars;
    int32_t points() const {
        int64_t m = 1;
        for (const VarModel& v : vars) m *= static_cast<int64_t>(v.values.size());
        return vars.empty() ? 1 : static_cast<int32_t>(std::min<int64_t>(m, kFieldMax));
    }
};
struct Model {
    std::vector<std::string> systems;
    std::vector<RunModel> runs;
    int64_t header = 0;               // H
    std::vector<int64_t> slot_start;  // S x R, system-major
};

struct Extent {
    int64_t offset;
    int64_t count;
    int64_t cap;  // values reserved
};
// A record's extents, in order. Most records have one: it is kept in place, without a heap
// block for each of a sweep's many records, in 32 bytes (a sweep holds a record per probe and
// point, and walks them all twice).
class Extents {
public:
    size_t size() const { return many_ ? many_->size() : one_.cap >= 0 ? 1 : 0; }
    bool empty() const { return size() == 0; }
    Extent* begin() { return many_ ? many_->data() : &one_; }
    Extent* end() { return begin() + size(); }
    const Extent* begin() const { return many_ ? many_->data() : &one_; }
    const Extent* end() const { return begin() + size(); }
    Extent& operator[](size_t i) { return begin()[i]; }
    const Extent& operator[](size_t i) const { return begin()[i]; }
    const Extent& front() const { return *begin(); }
    const Extent& back() const { return end()[-1]; }
    void push_back(const Extent& e) {
        if (!many_ && one_.cap < 0) {
            one_ = e;
            return;
        }
        if (!many_) many_ = std::make_unique<std::vector<Extent>>(1, one_);
        many_->push_back(e);
    }
    void resize(size_t k) {
        if (k <= 1) {
            if (many_) {
                if (k == 1) one_ = (*many_)[0];
                many_.reset();
            } else if (k == 1 && one_.cap < 0) {
                one_ = Extent{};
            }
            if (k == 0) one_ = kNone;
            return;
        }
        if (!many_) {
            const bool had = one_.cap >= 0;
            many_ = std::make_unique<std::vector<Extent>>(k);
            if (had) (*many_)[0] = one_;
        } else {
            many_->resize(k);
        }
    }

private:
    static constexpr Extent kNone{0, 0, -1};
    Extent one_ = kNone;                         // while many_ is null; cap -1 when there is none
    std::unique_ptr<std::vector<Extent>> many_;  // all of them, once there are two or more
};

struct Record {
    int64_t length = 0;
    double ts = 0, fc = 0;
    int32_t kind = 0;
    Extents ext;
};
static_assert(sizeof(Record) <= 64, "a sweep's records stay small");
// The large buffers of a finished analysis are kept for the next one (up to kKeptBytes each): a
// front end runs analysis after analysis, and fresh memory costs a page fault per page.
constexpr size_t kKeptBytes = size_t{64} << 20;

// Never destroyed, so that a store closed late in the program's exit still finds them.
std::vector<Record>& kept_records() {
    static auto* v = new std::vector<Record>;
    return *v;
}

// A name in capitals, as names are compared.
std::string name_key(const char* name) {
    std::string k(name ? name : "");
    for (char& c : k) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return k;
}

struct Block {
    int32_t slot = 0;
    std::vector<std::string> probes;
    // The first probe of each name, by name_key; made at the first look-up.
    std::unordered_map<std::string, int> by_name;
    int probe_index(const char* name) {
        if (by_name.empty())
            for (size_t k = 0; k < probes.size(); ++k)
                by_name.emplace(name_key(probes[k].c_str()), static_cast<int>(k));
        const auto it = by_name.find(name_key(name));
        return it == by_name.end() ? -1 : it->second;
    }
    int32_t nvars = 0;
    int32_t n1 = 1;  // value count of the first variable
    // The variables of its run, which address its points.
    void shape(const RunModel& r) {
        nvars = static_cast<int32_t>(r.vars.size());
        n1 = r.vars.empty() ? 1 : static_cast<int32_t>(std::max<size_t>(r.vars[0].values.size(), 1));
    }
    std::vector<int64_t> point_offset;
    // Probe-major, a record for every probe and point (the file keeps them point by point): a
    // trace reads one or two probes at each of a sweep's points, and walks their records in order.
    std::vector<Record> rec;
    size_t records() const { return point_offset.size() * probes.size(); }
    size_t index(size_t point, size_t probe) const { return probe * point_offset.size() + point; }
    Record& at(size_t point, size_t probe) { return rec[index(point, probe)]; }
    const Record& at(size_t point, size_t probe) const { return rec[index(point, probe)]; }
    const Record& record(size_t point, size_t probe) const {
        static const Record kEmpty;
        const size_t k = index(point, probe);
        return k < rec.size() ? rec[k] : kEmpty;
    }

    Block() = default;
    Block(Block&&) = default;
    Block& operator=(Block&&) = default;
    ~Block() {
        rec.clear();
        if (rec.capacity() > kept_records().capacity() && rec.capacity() * sizeof(Record) <= kKeptBytes)
            kept_records().swap(rec);
    }
};

// Bytes gathered for one write, in room made once: a sweep adds a few dozen at a time.
class Pending {
public:
    bool empty() const { return n_ == 0; }
    size_t size() const { return n_; }
    const uint8_t* data() const { return b_.get(); }
    void clear() { n_ = 0; }
    // n more bytes, at most kWriteBehind in all.
    void append(const uint8_t* p, size_t n) {
        if (!b_) b_.reset(new uint8_t[kWriteBehind]);  // not cleared: only [0, n_) is read
        std::memcpy(b_.get() + n_, p, n);
        n_ += n;
    }

private:
    std::unique_ptr<uint8_t[]> b_;
    size_t n_ = 0;
};

struct Store {
    std::string name;                      // the results file
    std::string temp;                      // the file being written, empty when the stream is the results file itself
    std::unique_ptr<plat::SaveFile> save;  // the save that made temp
    int fd = -1;
    // Writes not yet in the file: one run of bytes from pending_at (writes that continue it join it).
    Pending pending;
    int64_t pending_at = 0;
    bool failed = false;
    bool loaded = false;  // model and blocks are those of the file (or of this session)
    Model model;
    std::vector<Block> blocks;
    int current = -1;  // block
    int point = -1;
    int64_t write_pos = 0;
    int64_t summary = 0;               // offset of the run summary, 0 before one is known
    std::unique_ptr<double[]> buffer;  // the values of the last read
    int64_t buffer_size = 0;
    // A read's pieces of the file, where each entry's values go in buffer (-1: not read) and the
    // entries that end in a tail still held, kept for the next read.
    struct Piece {
        int64_t offset, n;  // n values at offset in the file
        int64_t to;         // their place in buffer
        size_t entry;
        bool whole;  // all its entry's values
    };
    std::vector<Piece> pieces;
    std::vector<int64_t> entry_at;
    std::vector<const double*> entry_direct;  // the values where they were read, when whole there
    std::vector<std::pair<size_t, const std::vector<double>*>> entry_tails;
    std::vector<int> probe_index;
    std::vector<const Record*> rows;
    std::unique_ptr<uint8_t[]> gather;  // kGather bytes, once a read needs them
    // Bytes of the file from window_at, read at once for the small records that follow each other
    // there (a sweep's points); every write to the file drops them.
    std::unique_ptr<uint8_t[]> window;  // kReadWindow bytes, once a read needs them
    int64_t window_at = 0, window_size = 0;
    // Per probe of the current block, the values of its record at the current point that lie past
    // the record's extents, not yet placed in the file (the extents are then full).
    std::vector<std::vector<double>> tails;
    int64_t held_values = 0;
    // Bumped whenever the model or the blocks change, which makes `found` stale.
    uint64_t layout = 1;
    // The block of the last read by name and the probes read in it, as the names were given: a
    // trace reads the same few probes at each of a sweep's points.
    struct Found {
        uint64_t layout = 0;
        std::string system, run;
        bool any_run = false;
        int block = -1;
        std::string probe[8];
        int index[8] = {};
        int count = 0, next = 0, last = 0;
    } found;
};
Store* g_store = nullptr;

bool same_name(const std::string& a, const char* b) {
    if (a.size() != std::strlen(b)) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i] &&
            std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

int fail(Store* s) {
    if (s) s->failed = true;
    return 1;
}

// ---- Little-endian serialization.

struct Kept {
    std::unique_ptr<uint8_t[]> b;
    size_t cap = 0;
};
Kept& kept_bytes() {
    static auto* k = new Kept;
    return *k;
}

struct Out {
    std::unique_ptr<uint8_t[]> b;  // b[0, n) written, room for cap
    size_t n = 0, cap = 0;
    bool overflow = false;
    Out() = default;
    Out(const Out&) = delete;
    Out& operator=(const Out&) = delete;
    ~Out() {
        Kept& k = kept_bytes();
        if (cap > k.cap && cap <= kKeptBytes) {
            k.b = std::move(b);
            k.cap = cap;
        }
    }
    size_t size() const { return n; }
    uint8_t* data() { return b.get(); }
    void reserve(size_t k) {
        if (k <= cap) return;
        Kept& spare = kept_bytes();
        std::unique_ptr<uint8_t[]> grown;
        size_t room = k;
        if (spare.cap >= k && k > (size_t{1} << 16)) {
            grown = std::move(spare.b);
            room = spare.cap;
            spare.cap = 0;
        } else {
            grown.reset(new uint8_t[k]);  // not cleared: only b[0, n) is ever read
        }
        if (n) std::memcpy(grown.get(), b.get(), n);
        b = std::move(grown);
        cap = room;
    }
    uint8_t* room(size_t k) {
        if (n + k > cap) reserve(std::max(2 * cap, n + k + 256));
        uint8_t* p = b.get() + n;
        n += k;
        return p;
    }
    // Fields at a cursor p into room already taken, for the many records of a directory.
    // On a little-endian host a field's bytes are its own: one store, not one per byte.
    static void put_u32(uint8_t*& p, uint32_t v) {
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(p, &v, 4);
        } else {
            for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
        }
        p += 4;
    }
    void put_i32(uint8_t*& p, int64_t v) {
        if (v > kFieldMax || v < std::numeric_limits<int32_t>::min()) overflow = true;
        put_u32(p, static_cast<uint32_t>(static_cast<int32_t>(v)));
    }
    static void put_f64(uint8_t*& p, double d) {
        uint64_t v;
        std::memcpy(&v, &d, 8);
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(p, &v, 8);
        } else {
            for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
        }
        p += 8;
    }
    void u32(uint32_t v) {
        uint8_t* p = room(4);
        put_u32(p, v);
    }
    void i32(int64_t v) {
        uint8_t* p = room(4);
        put_i32(p, v);
    }
    void f64(double d) {
        uint8_t* p = room(8);
        put_f64(p, d);
    }
    void bytes(const void* p, size_t k) {
        if (k) std::memcpy(room(k), p, k);
    }
    void name9(const std::string& s) {
        char f[9] = {0};
        std::memcpy(f, s.data(), std::min<size_t>(s.size(), 8));
        bytes(f, 9);
    }
};

// ---- The file: positioned writes and reads, no seeks.

// pread or pwrite until all n bytes are done, an error or the end of the file: the bytes done.
template <typename Byte, typename Call>
size_t transfer(Call call, int fd, int64_t offset, Byte* p, size_t n) {
    size_t done = 0;
    while (done < n) {
        const ssize_t k = call(fd, p + done, n - done, static_cast<off_t>(offset + static_cast<int64_t>(done)));
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) break;
        done += static_cast<size_t>(k);
    }
    return done;
}

bool put_bytes(int fd, int64_t offset, const uint8_t* p, size_t n) { return transfer(::pwrite, fd, offset, p, n) == n; }

bool get_bytes(int fd, int64_t offset, void* out, size_t n) {
    return transfer(::pread, fd, offset, static_cast<uint8_t*>(out), n) == n;
}

// Bytes to the file being written: through its save while it is one (which syncs a large file
// as it grows), in place after.
bool store_put(Store* s, int64_t offset, const uint8_t* p, size_t n) {
    s->window_size = 0;
    return s->save ? s->save->WriteAt(offset, p, n) : put_bytes(s->fd, offset, p, n);
}

// Bytes of the file from the window, which a miss fills from offset on: reading a trace then
// costs a read of the file for many of its points, not one for each value. Null when the window
// cannot hold them.
const uint8_t* windowed(Store* s, int64_t offset, size_t n) {
    if (n > kReadWindow) return nullptr;
    if (offset < s->window_at || offset + static_cast<int64_t>(n) > s->window_at + s->window_size) {
        if (!s->window) s->window.reset(new (std::nothrow) uint8_t[kReadWindow]);
        if (!s->window) return nullptr;
        s->window_at = offset;
        s->window_size = static_cast<int64_t>(transfer(::pread, s->fd, offset, s->window.get(), kReadWindow));
        if (s->window_size < static_cast<int64_t>(n)) {
            s->window_size = 0;
            return nullptr;
        }
    }
    return s->window.get() + (offset - s->window_at);
}

// Bytes of the file for a read of results: a few through the window, more at once.
bool read_stored(Store* s, int64_t offset, void* out, size_t n) {
    if (n < kReadWindow / 4)
        if (const uint8_t* p = windowed(s, offset, n)) {
            std::memcpy(out, p, n);
            return true;
        }
    return get_bytes(s->fd, offset, out, n);
}

// What is gathered goes to the file; a failure loses it and fails the store.
bool flush(Store* s) {
    if (s->pending.empty()) return true;
    const bool ok = store_put(s, s->pending_at, s->pending.data(), s->pending.size());
    s->pending.clear();
    if (!ok) s->failed = true;
    return ok;
}

// Bytes for an offset of the file. Samples arrive in small pieces, one record's after another's:
// a piece that continues the gathered run joins it, any other sends the run to the file first,
// so that the file sees the writes in their order.
bool write_bytes(Store* s, int64_t offset, const void* data, size_t n) {
    if (n == 0) return true;
    const auto* p = static_cast<const uint8_t*>(data);
    if (!s->pending.empty() && offset == s->pending_at + static_cast<int64_t>(s->pending.size()) &&
        s->pending.size() + n <= kWriteBehind) {
        s->pending.append(p, n);
        return true;
    }
    if (!flush(s)) return false;
    if (n >= kWriteBehind) return store_put(s, offset, p, n);
    s->pending_at = offset;
    s->pending.append(p, n);
    return true;
}

int64_t file_size(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
}

// Closes a descriptor beside the caller. The last close of a file whose name is gone frees its
// blocks: for a results file of many scattered extents that can take seconds. That thread runs
// at the lowest priority, so that it takes the processor when the analysis that follows leaves
// it, not from that analysis.
void close_behind(int fd) {
    if (fd < 0) return;
    try {
        std::thread([fd] {
            (void)::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 19);
            ::close(fd);
        }).detach();
    } catch (...) { ::close(fd); }
}

// Files removed by name and still held open: they are let go once the next results are
// written, so that freeing their blocks does not slow the analysis that follows.
std::vector<int>& retired() {
    static std::vector<int> fds;
    return fds;
}

void release_retired() {
    for (int fd : retired()) close_behind(fd);
    retired().clear();
}

void retire(int fd) {
    if (fd < 0) return;
    retired().push_back(fd);
    if (retired().size() > 4) release_retired();
}

// Removes a file by name at once, holding it open (fd, when the caller has it open) so that
// freeing its blocks comes later.
void remove_behind(const std::string& path, int fd = -1) {
    if (fd < 0) fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    ::unlink(path.c_str());
    retire(fd);
}

// Reads through a window of the file: the directory is read a field at a time.
struct In {
    In(int f, int64_t n) : fd(f), size(n) {}
    int fd;
    int64_t size;
    bool ok = true;
    int64_t pos = 0;
    std::vector<uint8_t> window;
    int64_t window_at = 0;
    bool seek(int64_t p) {
        if (!ok || p < 0 || p > size) return ok = false;
        pos = p;
        return true;
    }
    bool raw(void* out, size_t n) {
        if (!ok || pos + static_cast<int64_t>(n) > size) return ok = false;
        auto* o = static_cast<uint8_t*>(out);
        if (n >= kReadWindow) {
            if (!get_bytes(fd, pos, o, n)) return ok = false;
            pos += static_cast<int64_t>(n);
            return true;
        }
        while (n > 0) {
            const int64_t end = window_at + static_cast<int64_t>(window.size());
            if (pos < window_at || pos >= end) {
                window.resize(static_cast<size_t>(std::min<int64_t>(kReadWindow, size - pos)));
                window_at = pos;
                if (!get_bytes(fd, pos, window.data(), window.size())) return ok = false;
                continue;
            }
            const size_t k = std::min(n, static_cast<size_t>(end - pos));
            std::memcpy(o, window.data() + (pos - window_at), k);
            o += k;
            n -= k;
            pos += static_cast<int64_t>(k);
        }
        return true;
    }
    int32_t i32() {
        uint8_t c[4] = {0};
        raw(c, 4);
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(c[i]) << (8 * i);
        return static_cast<int32_t>(v);
    }
    double f64() {
        uint8_t c[8] = {0};
        raw(c, 8);
        uint64_t v = 0;
        for (int i = 0; i < 8; ++i) v |= static_cast<uint64_t>(c[i]) << (8 * i);
        double d;
        std::memcpy(&d, &v, 8);
        return d;
    }
    std::string name9() {
        char f[9] = {0};
        raw(f, 9);
        return std::string(f, strnlen(f, 9));
    }
    // A count read from the file, accepted when it is not negative, at most `max` and leaves room
    // for count items of `item` bytes in what is left of the file.
    bool count(int32_t n, int64_t max, int64_t item) {
        if (!ok || n < 0 || n > max || static_cast<int64_t>(n) * item > size - pos) return ok = false;
        return true;
    }
};

// ---- Model header.

int64_t header_size(const Model& m) {
    const int64_t s = static_cast<int64_t>(m.systems.size()), r = static_cast<int64_t>(m.runs.size());
    int64_t h = 28 + 9 * (s + r) + 30 * s * r;
    for (const RunModel& run : m.runs) {
        h += 4;
        for (const VarModel& v : run.vars) h += 12 + 8 * static_cast<int64_t>(v.values.size());
    }
    return h;
}

int64_t data_start(const Model& m) { return m.header + 4 + 4 * static_cast<int64_t>(m.systems.size() * m.runs.size()); }

void put_model(Out& o, const Model& m) {
    o.i32(static_cast<int64_t>(m.systems.size()));
    for (const std::string& s : m.systems) o.name9(s);
    o.i32(static_cast<int64_t>(m.runs.size()));
    for (const RunModel& r : m.runs) o.name9(r.name);
    for (const RunModel& r : m.runs) {
        o.i32(static_cast<int64_t>(r.vars.size()));
        for (const VarModel& v : r.vars) {
            o.i32(v.notation);
            o.i32(v.var);
            o.i32(static_cast<int64_t>(v.values.size()));
            for (double d : v.values) o.f64(d);
        }
    }
    o.i32(m.header);
    const size_t slots = m.systems.size() * m.runs.size();
    o.i32(static_cast<int64_t>(slots));
    for (size_t k = 0; k < slots; ++k) {
        const size_t si = k / m.runs.size(), ri = k % m.runs.size();
        o.i32(static_cast<int64_t>(si));
        o.i32(static_cast<int64_t>(ri));
        o.name9(m.systems[si]);
        o.name9(m.runs[ri].name);
        o.bytes("\0\0", 2);
        o.i32(m.slot_start[k]);
    }
}

bool get_model(In& in, Model& m) {
    int32_t s = in.i32();
    if (!in.count(s, kMaxNames, 9)) return false;
    for (int i = 0; i < s; ++i) m.systems.push_back(in.name9());
    int32_t r = in.i32();
    if (!in.count(r, kMaxNames, 9)) return false;
    m.runs.resize(r);
    for (RunModel& run : m.runs) run.name = in.name9();
    for (RunModel& run : m.runs) {
        int32_t v = in.i32();
        if (!in.count(v, kFieldMax, 12)) return false;
        run.vars.resize(v);
        for (VarModel& var : run.vars) {
            var.notation = in.i32();
            var.var = in.i32();
            int32_t n = in.i32();
            if (!in.count(n, kFieldMax, 8)) return false;
            var.values.resize(n);
            for (double& d : var.values) d = in.f64();
        }
    }
    m.header = in.i32();
    int32_t slots = in.i32();
    if (!in.ok || slots != s * r || !in.count(slots, kFieldMax, 32)) return false;
    m.slot_start.assign(slots, 0);
    for (int k = 0; k < slots; ++k) {
        in.i32();
        in.i32();
        in.name9();
        in.name9();
        char filler[2];
        in.raw(filler, 2);
        m.slot_start[k] = in.i32();
    }
    return in.ok && m.header >= 0;
}

// ---- Blocks.

// spill is called every few thousand records: the caller may send what is encoded to the file.
template <class Spill>
void put_block(Out& o, const Block& b, Spill&& spill) {
    o.i32(b.slot);
    o.i32(static_cast<int64_t>(b.probes.size()));
    for (const std::string& p : b.probes) {
        o.i32(static_cast<int64_t>(p.size()));
        o.bytes(p.data(), p.size());
        o.i32(0);
    }
    o.i32(static_cast<int64_t>(b.point_offset.size()));
    for (int64_t off : b.point_offset) o.i32(off);
    const size_t probes = std::max<size_t>(b.probes.size(), 1);
    // A sweep's directory holds a record per probe and point: each one's fields are read before
    // any byte is written (stores through a byte pointer could change them), and one flag
    // collects whether any exceeds its 32-bit field.
    bool wide = false;
    auto field = [&wide](int64_t v) {
        wide |= v > kFieldMax || v < std::numeric_limits<int32_t>::min();
        return static_cast<uint32_t>(static_cast<int32_t>(v));
    };
    for (size_t k = 0, records = b.records(); k < records; ++k) {
        const Record& r = b.record(k / probes, k % probes);
        const size_t ne = r.ext.size();
        const Extent* ext = r.ext.begin();
        const uint32_t head[5] = {field(static_cast<int64_t>(k % probes)), field(r.length),
                                  field(ne == 0 ? 0 : ext[0].offset),
                                  field(ne == 0 ? 0 : ext[ne - 1].offset + 8 * ext[ne - 1].count), field(r.length)};
        const double times[2] = {r.ts, r.fc};
        const uint32_t tail[2] = {field(r.kind), field(static_cast<int64_t>(ne))};
        // 44 bytes of fields and 8 per extent, in room taken once for the record.
        uint8_t* p = o.room(44 + 8 * ne);
        for (uint32_t v : head) Out::put_u32(p, v);
        for (double d : times) Out::put_f64(p, d);
        for (uint32_t v : tail) Out::put_u32(p, v);
        for (size_t e = 0; e < ne; ++e) {
            const uint32_t count = field(ext[e].count), next = field(e + 1 < ne ? ext[e + 1].offset : 0);
            Out::put_u32(p, count);
            Out::put_u32(p, next);
        }
        if ((k & 4095) == 4095) spill();
    }
    if (wide) o.overflow = true;
}

bool get_block(In& in, Block& b, int32_t nslots) {
    b.slot = in.i32();
    if (!in.ok || b.slot < 0 || b.slot >= nslots) return false;
    int32_t p = in.i32();
    if (!in.count(p, kFieldMax, 8)) return false;
    b.probes.resize(p);
    for (std::string& name : b.probes) {
        int32_t l = in.i32();
        if (!in.count(l, kFieldMax, 1)) return false;
        name.resize(l);
        in.raw(name.data(), l);
        in.i32();
    }
    int32_t m = in.i32();
    if (!in.count(m, kFieldMax, 4)) return false;
    b.point_offset.resize(m);
    for (int64_t& off : b.point_offset) off = in.i32();
    const int64_t records = static_cast<int64_t>(m) * p;
    if (!in.ok || records > (in.size - in.pos) / 44) return in.ok = false;
    b.rec.resize(records);
    for (int64_t k = 0; k < records; ++k) {
        Record& r = b.at(static_cast<size_t>(k / p), static_cast<size_t>(k % p));
        in.i32();
        r.length = in.i32();
        int64_t next = in.i32();
        in.i32();
        in.i32();
        r.ts = in.f64();
        r.fc = in.f64();
        r.kind = in.i32();
        int32_t e = in.i32();
        if (!in.count(e, kFieldMax, 8) || r.length < 0) return false;
        r.ext.resize(e);
        for (Extent& x : r.ext) {
            x.offset = next;
            x.count = in.i32();
            x.cap = x.count;  // what follows an extent may be another record's
            next = in.i32();
            if (x.count < 0 || x.offset < 0) return in.ok = false;
        }
    }
    return in.ok;
}

void clear_contents(Store* s) {
    ++s->layout;
    s->model = Model{};
    s->blocks.clear();
    s->current = -1;
    s->point = -1;
    s->write_pos = 0;
    s->summary = 0;
    s->loaded = false;
    s->buffer.reset();
    s->buffer_size = 0;
    s->window_size = 0;
    s->tails.clear();
    s->held_values = 0;
}

// Reads the directory of a results file: magic, model, blocks and where the summary lies.
bool read_directory(Store* s) {
    if (s->loaded) return true;
    if (s->fd < 0 || !flush(s)) return false;
    In in(s->fd, file_size(s->fd));
    Model m;
    std::vector<Block> blocks;
    in.seek(0);
    const double magic = in.f64();
    const int32_t d = in.i32();
    if (!in.ok || magic != kMagic || d < 0) return false;
    if (!get_model(in, m)) return false;
    if (!in.seek(d)) return false;
    const int32_t n = in.i32();
    if (!in.count(n, kFieldMax, 4)) return false;
    std::vector<int32_t> offsets(n);
    for (int32_t& o : offsets) o = in.i32();
    blocks.resize(n);
    for (int i = 0; i < n; ++i) {
        if (!get_block(in, blocks[i], static_cast<int32_t>(m.slot_start.size()))) return false;
        blocks[i].shape(m.runs[static_cast<size_t>(blocks[i].slot) % m.runs.size()]);
    }
    const int32_t t4 = in.i32();
    if (!in.ok || t4 < 0) return false;
    ++s->layout;
    s->model = std::move(m);
    s->blocks = std::move(blocks);
    s->summary = t4;
    s->loaded = true;
    return true;
}

int slot_of(const Store* s, const char* system, const char* run) {
    const size_t nr = s->model.runs.size();
    for (size_t si = 0; si < s->model.systems.size(); ++si) {
        if (!same_name(s->model.systems[si], system ? system : "")) continue;
        for (size_t ri = 0; ri < nr; ++ri)
            if (!run || same_name(s->model.runs[ri].name, run)) return static_cast<int>(si * nr + ri);
    }
    return -1;
}

int block_of(const Store* s, int slot) {
    for (int i = static_cast<int>(s->blocks.size()) - 1; i >= 0; --i)
        if (s->blocks[i].slot == slot) return i;
    return -1;
}

// The block of a system and run and the index of a probe in it, by their names; false when
// there is none. The answers are kept for the same names given again.
bool find_probe(Store* s, const char* system, const char* run, const char* probe, int* block, int* index) {
    Store::Found& f = s->found;
    const char* sys = system ? system : "";
    const char* name = probe ? probe : "";
    if (f.layout != s->layout || f.system != sys || f.any_run != !run || (run && f.run != run)) {
        const int slot = slot_of(s, system, run);
        const int bi = slot < 0 ? -1 : block_of(s, slot);
        if (bi < 0) return false;
        f.layout = s->layout;
        f.system = sys;
        f.run = run ? run : "";
        f.any_run = !run;
        f.block = bi;
        f.count = f.next = f.last = 0;
    }
    *block = f.block;
    // A reader of several probes at each point asks for them in turn: the one after the last
    // found is tried first.
    for (int i = 0; i < f.count; ++i) {
        const int k = (f.last + 1 + i) % f.count;
        if (f.probe[k] == name) {
            f.last = k;
            *index = f.index[k];
            return true;
        }
    }
    const int pi = s->blocks[f.block].probe_index(probe);
    if (pi < 0) return false;
    const int k = f.count < 8 ? f.count++ : f.next++ % 8;
    f.probe[k] = name;
    f.index[k] = pi;
    f.last = k;
    *index = pi;
    return true;
}

// Reserves bytes at the write position; false past the 32-bit offsets of the file.
bool reserve(Store* s, int64_t bytes, int64_t* at) {
    if (s->write_pos + bytes > kFieldMax) return false;
    *at = s->write_pos;
    s->write_pos += bytes;
    return true;
}

constexpr bool kLittleEndian = std::endian::native == std::endian::little;

bool write_values(Store* s, int64_t offset, const double* v, int64_t n) {
    if (kLittleEndian) return write_bytes(s, offset, v, sizeof(double) * static_cast<size_t>(n));
    Out o;
    for (int64_t i = 0; i < n; ++i) o.f64(v[i]);
    return write_bytes(s, offset, o.data(), o.size());
}

// A record's tail into the file, as one extent of its own size.
bool place_tail(Store* s, Record& r, std::vector<double>& tail) {
    if (tail.empty()) return true;
    const int64_t n = static_cast<int64_t>(tail.size());
    Extent e{0, n, n};
    if (!reserve(s, 8 * n, &e.offset) || !write_values(s, e.offset, tail.data(), n)) return false;
    r.ext.push_back(e);
    s->held_values -= n;
    tail.clear();
    return true;
}

// The tails of the current point's records into the file, one after another: the records of a
// point then lie together and go out in one write.
bool place_held(Store* s) {
    if (s->held_values == 0) return true;
    Block& b = s->blocks[s->current];
    bool ok = true;
    for (size_t k = 0; k < s->tails.size(); ++k)
        ok = ok && place_tail(s, b.at(static_cast<size_t>(s->point), k), s->tails[k]);
    return ok;
}

// Stores n values at position p of a probe's record at the current point (p already limited to
// its length). What the record's extents cannot hold waits in the probe's tail until the point
// is done, so that a record of a few values takes only their bytes; a tail of 5000 values goes
// at once.
bool store_values(Store* s, Record& r, int probe, int64_t p, const double* v, int64_t n) {
    std::vector<double>& tail = s->tails[static_cast<size_t>(probe)];
    // A value probe writes its one held value again at every call.
    if (p == 0 && n == 1 && r.length == 1 && r.ext.empty() && tail.size() == 1 &&
        s->write_pos + 8 * s->held_values <= kFieldMax) {
        tail[0] = v[0];
        return true;
    }
    // A record's first values at a point, as a sweep writes each record: they wait in its tail.
    if (r.length == 0 && r.ext.empty() && tail.empty() && n < kExtentValues) {
        if (s->write_pos + 8 * (s->held_values + n) > kFieldMax) return false;
        try {
            tail.assign(v, v + n);
        } catch (const std::bad_alloc&) { return false; }
        s->held_values += n;
        r.length = n;
        return true;
    }
    const int64_t end = p + n;
    if (end > kFieldMax) return false;
    // A record with a tail has full extents, which end where the tail begins: a write there (a
    // waveform appending a sample a pass) touches the tail alone, whatever the extents.
    const int64_t tail_at = r.length - static_cast<int64_t>(tail.size());
    const bool tail_only = !tail.empty() && p >= tail_at;
    int64_t start = tail_only ? tail_at : 0;
    if (!tail_only)
        for (Extent& e : r.ext) {
            const int64_t lo = std::max(p, start), hi = std::min(end, start + e.cap);
            if (lo < hi && !write_values(s, e.offset + 8 * (lo - start), v + (lo - p), hi - lo)) return false;
            start += e.cap;
        }
    const int64_t before = static_cast<int64_t>(tail.size()), after = std::max<int64_t>(end - start, 0);
    // Held values must find room below the file's 32-bit offsets.
    if (s->write_pos + 8 * (s->held_values - before + after) > kFieldMax) return false;
    if (after > 0) {
        const int64_t lo = std::max(p, start);
        try {
            tail.resize(static_cast<size_t>(after));
        } catch (const std::bad_alloc&) { return false; }
        std::copy(v + (lo - p), v + n, tail.begin() + (lo - start));
    } else {
        tail.clear();
    }
    s->held_values += after - before;
    r.length = end;
    if (tail_only) return after < kExtentValues || place_tail(s, r, tail);
    // The record now ends at end: later extents go, counts follow.
    start = 0;
    size_t keep = 0;
    for (Extent& e : r.ext) {
        if (start >= end) break;
        e.count = std::min(e.cap, end - start);
        start += e.cap;
        ++keep;
    }
    r.ext.resize(keep);
    return after < kExtentValues || place_tail(s, r, tail);
}

// A new file beside the results file, for the next results: saved as every file is, so a
// read-only results file is refused and one replaced keeps its permissions. The temporary it
// follows, if any, is the caller's to remove.
bool open_temp(Store* s) {
    auto save = std::make_unique<plat::SaveFile>(s->name);
    if (!save->Open()) {
        errno = save->ErrorCode();  // the host tells the user why
        return false;
    }
    if (s->save) s->save->Release();
    s->save = std::move(save);
    s->fd = s->save->Descriptor();
    s->window_size = 0;
    s->temp = s->save->TempName();
    s->pending.clear();
    return true;
}

// Puts the written file in the results file's place, keeping it open for the writes that follow.
// The earlier results file is held open and let go later, so that freeing its blocks does not
// slow the rename.
bool replace_results(Store* s) {
    int fd = -1, old = -1;
    const bool ok = s->save && s->save->TempName() == s->temp && s->save->Commit(&fd, &old);
    s->save.reset();
    if (!ok) return false;
    s->fd = fd;
    s->window_size = 0;
    retire(old);
    return true;
}

}  // namespace

std::string fm_file_name(const char* path) {
    if (!path || !*path) return std::string();
    std::string name = plat::NormalizePath(path);
    const size_t slash = name.find_last_of('/');
    const size_t dot = name.find_last_of('.');
    // Only the last component's extension counts: a folder like "proj.v2" is not one.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash) &&
        dot + 1 > (slash == std::string::npos ? 0 : slash + 1) + 1)
        return name.substr(0, dot + 1) + "sig";
    return name + ".sig";
}

int fm_store_open(const char* path, bool for_reading) {
    // The next open ends the previous store whatever its close answers: a host that keeps a
    // store closes it itself and looks at the answer.
    (void)fm_store_close(false);
    std::string name = fm_file_name(path);
    if (name.empty()) return 1;
    g_store = new (std::nothrow) Store;
    if (!g_store) return 1;
    g_store->name = plat::ResolvePath(name);
    if (for_reading) {
        g_store->fd = ::open(g_store->name.c_str(), O_RDWR | O_CLOEXEC);
        return g_store->fd >= 0 ? 0 : 1;
    }
    return open_temp(g_store) ? 0 : 1;
}

int fm_store_close(bool remove) {
    if (!g_store) return 0;
    Store* s = g_store;
    g_store = nullptr;
    int r = 0;
    if (!s->temp.empty()) {
        // A file that never got its summary holds nothing to keep. After a failed write the
        // device may be full: then its space comes back at once.
        if (s->failed && s->save) {
            s->save->Cancel();
        } else {
            if (s->save) s->save->Release();
            remove_behind(s->temp, s->fd);
        }
        if (remove) remove_behind(s->name);
    } else if (s->fd >= 0 && remove) {
        remove_behind(s->name, s->fd);
    } else if (s->fd >= 0) {
        const bool flushed = flush(s);
        r = ::close(s->fd) == 0 && flushed ? 0 : EOF;
    }
    // A store that never opened its file leaves the file alone: it holds earlier results.
    delete s;
    return r;
}

bool fm_store_has_file() { return g_store && g_store->fd >= 0; }
bool fm_store_failed() { return g_store && g_store->failed; }

int fm_reset() {
    Store* s = g_store;
    if (!s || s->fd < 0) return 1;
    // Writes still gathered for the results file go there first; losing them fails the store.
    if (s->temp.empty() && !flush(s)) return fail(s);
    s->pending.clear();
    clear_contents(s);
    s->failed = false;
    if (s->temp.empty()) {
        // The stream is the results file: what comes next goes to a new file, so the results there
        // stay until new ones replace them.
        const int old = s->fd;
        if (!open_temp(s)) {
            s->fd = old;
            return fail(s);
        }
        ::close(old);
    } else if (file_size(s->fd) != 0) {
        // What an earlier parse wrote goes with its file; the next results start a new one.
        const int old = s->fd;
        const std::string name = s->temp;
        if (!open_temp(s)) {
            s->fd = old;
            s->temp = name;
            return fail(s);
        }
        remove_behind(name, old);
    }
    return 0;
}

int fm_build_model(const SysStringList* systems, int nruns, const FmRun* runs) {
    Store* s = g_store;
    if (!s || s->fd < 0 || !systems) return 1;
    Model m;
    // The file holds at most 10000 systems; the last ones are kept, the simulated one among them.
    const int first = systems->count > kMaxNames ? systems->count - kMaxNames : 0;
    for (int i = first; i < systems->count; ++i) m.systems.emplace_back(systems->items[i]);
    if (nruns <= 0) {
        RunModel unnamed;
        unnamed.vars.push_back({-1, 0, {0.0}});
        m.runs.push_back(std::move(unnamed));
    }
    for (int i = 0; i < nruns; ++i) {
        RunModel r;
        r.name = runs[i].name ? runs[i].name : "";
        for (int k = 0; k < runs[i].nvars; ++k) {
            const Sweep& v = runs[i].vars[k];
            r.vars.push_back({v.notation, v.var, std::vector<double>(v.values, v.values + v.count)});
        }
        m.runs.push_back(std::move(r));
    }
    if (m.systems.size() > kMaxNames || m.runs.size() > kMaxNames) return fail(s);
    m.header = header_size(m);
    m.slot_start.assign(m.systems.size() * m.runs.size(), 0);
    if (data_start(m) > kFieldMax) return fail(s);
    s->write_pos = data_start(m);
    ++s->layout;
    s->model = std::move(m);
    s->loaded = true;
    return 0;
}

int fm_begin_block(const char* system, const char* run, int nprobes, const char* const* names) {
    Store* s = g_store;
    if (!s || s->fd < 0 || !s->loaded || nprobes < 0) return fail(s);
    const int slot = slot_of(s, system, run);
    if (slot < 0) return fail(s);
    const RunModel& r = s->model.runs[slot % s->model.runs.size()];
    Block b;
    b.slot = slot;
    for (int i = 0; i < nprobes; ++i) b.probes.emplace_back(names[i] ? names[i] : "");
    b.shape(r);
    const int32_t m = r.points();
    if (static_cast<int64_t>(m) * nprobes > kFieldMax || !place_held(s)) return fail(s);
    b.point_offset.assign(m, 0);
    b.rec.swap(kept_records());
    b.rec.resize(static_cast<size_t>(m) * nprobes);
    s->model.slot_start[slot] = s->write_pos;
    // A second analysis of the same parse replaces the slot's block.
    ++s->layout;
    const int old = block_of(s, slot);
    if (old >= 0) {
        s->blocks[old] = std::move(b);
        s->current = old;
    } else {
        s->blocks.push_back(std::move(b));
        s->current = static_cast<int>(s->blocks.size()) - 1;
    }
    s->point = -1;
    s->tails.assign(static_cast<size_t>(nprobes), {});
    return 0;
}

int fm_set_point(int nvars, const int* indexes) {
    Store* s = g_store;
    if (!s || s->fd < 0 || s->current < 0) return fail(s);
    Block& b = s->blocks[s->current];
    int point = 0;
    if (nvars == 0) {
        if (b.nvars > 1) return fail(s);
    } else {
        if (nvars != b.nvars || !indexes) return fail(s);
        point = nvars == 1 ? indexes[0] : indexes[0] + b.n1 * indexes[1];
    }
    if (point < 0 || point >= static_cast<int>(b.point_offset.size())) return fail(s);
    if (!place_held(s)) return fail(s);
    int64_t at = 0;
    if (!reserve(s, 8 * static_cast<int64_t>(b.probes.size()), &at)) return fail(s);
    // The point's words are written (as zeros) so that its records' writes continue them.
    static const double kZeros[64] = {};
    for (int64_t left = static_cast<int64_t>(b.probes.size()), o = at; left > 0; left -= 64, o += 8 * 64)
        if (!write_values(s, o, kZeros, std::min<int64_t>(left, 64))) return fail(s);
    b.point_offset[point] = at;
    s->point = point;
    return 0;
}

int fm_store_flush() {
    Store* s = g_store;
    return s && s->fd >= 0 && flush(s) ? 0 : 1;
}

int fm_store_write(int probe, int64_t n, const double* values, int64_t* position, double sampling_time, double carrier,
                   int kind) {
    if (n == 0) return 0;
    Store* s = g_store;
    if (n < 0 || !position || *position < 0 || !values) return 1;
    if (!s || s->fd < 0 || s->current < 0 || s->point < 0) return fail(s);
    Block& b = s->blocks[s->current];
    if (probe < 0 || probe >= static_cast<int>(b.probes.size())) return fail(s);
    Record& r = b.at(static_cast<size_t>(s->point), static_cast<size_t>(probe));
    const int64_t p = std::min<int64_t>(*position, r.length);
    if (!store_values(s, r, probe, p, values, n)) return fail(s);
    r.ts = sampling_time;
    r.fc = carrier;
    r.kind = kind & 0xF;
    *position = p + n;
    return 0;
}

int fm_read_probes(const char* system, const char* run, int nprobes, const char* const* probes, int npoints,
                   const FmPoint* points, FmProbeData* out) {
    if (!out || nprobes < 0 || npoints < 0 || (nprobes > 0 && !probes) || (npoints > 0 && !points)) return 1;
    const size_t n = static_cast<size_t>(nprobes) * static_cast<size_t>(npoints);
    for (size_t k = 0; k < n; ++k) out[k] = FmProbeData{-1, nullptr, 0, 0, 0};
    Store* s = g_store;
    if (!s || s->fd < 0 || !read_directory(s)) return 1;
    int bi = -1;
    s->probe_index.assign(static_cast<size_t>(nprobes), -1);
    for (int q = 0; q < nprobes; ++q) {
        int b = -1, pi = -1;
        if (find_probe(s, system, run, probes[q], &b, &pi)) {
            bi = b;
            s->probe_index[static_cast<size_t>(q)] = pi;
        }
    }
    if (bi < 0 || !flush(s)) return 1;
    const Block& b = s->blocks[static_cast<size_t>(bi)];
    const int64_t stored_points = static_cast<int64_t>(b.point_offset.size());
    int64_t size = -1;  // the file's, once a record needs more room than the read has
    // Where each entry's values go and the pieces of the file that hold them; out takes the
    // records' facts now, their values once read.
    s->entry_at.assign(n, -1);
    s->entry_direct.assign(n, nullptr);
    s->entry_tails.clear();
    s->pieces.clear();
    int64_t total = 0;
    auto point_of = [&](const FmPoint& at) -> int64_t {
        const int i1 = at.i1, i2 = at.i2;
        if (i1 < 0 || (b.nvars >= 1 && i1 >= b.n1) || (i2 >= 0 && b.nvars < 2)) return -1;
        const int64_t point = i2 >= 0 ? i1 + static_cast<int64_t>(b.n1) * i2 : i1;
        return point < stored_points ? point : -1;
    };
    // Each probe's records, one a point (none where its probe is not there).
    s->rows.assign(static_cast<size_t>(nprobes), nullptr);
    if (b.rec.size() == b.records())
        for (int q = 0; q < nprobes; ++q)
            if (s->probe_index[static_cast<size_t>(q)] >= 0)
                s->rows[static_cast<size_t>(q)] = &b.at(0, static_cast<size_t>(s->probe_index[static_cast<size_t>(q)]));
    const bool writing = bi == s->current;
    for (int k = 0; k < npoints; ++k) {
        const int64_t point = point_of(points[k]);
        if (point < 0) continue;
        const bool held = writing && point == s->point;
        for (int q = 0; q < nprobes; ++q) {
            const Record* row = s->rows[static_cast<size_t>(q)];
            if (!row) continue;
            const size_t e = static_cast<size_t>(k) * static_cast<size_t>(nprobes) + static_cast<size_t>(q);
            const Record& r = row[point];
            const std::vector<double>* tail = nullptr;
            if (held) {
                const std::vector<double>& t = s->tails[static_cast<size_t>(s->probe_index[static_cast<size_t>(q)])];
                if (!t.empty()) tail = &t;
            }
            const int64_t in_file = r.length - (tail ? static_cast<int64_t>(tail->size()) : 0);
            // A length more than its extents in the file and its tail hold is a damaged record,
            // refused before room is made for it: a damaged file may claim gigabytes. (Within the
            // room there is, the read of what it lacks fails.)
            if (total + r.length > s->buffer_size) {
                if (size < 0) size = file_size(s->fd);
                int64_t have = r.length - in_file;
                for (const Extent& x : r.ext)
                    if (x.offset >= 0 && x.offset < size) have += std::min(x.count, (size - x.offset) / 8);
                if (have < r.length) continue;
            }
            if (r.ext.size() == 1) {
                // A sweep's record: one extent.
                const Extent& x = r.ext.front();
                if (std::min(x.count, r.length) != in_file) continue;
                if (in_file > 0) s->pieces.push_back({x.offset, in_file, total, e, !tail});
            } else {
                // Extents that follow each other in the file make one piece.
                const size_t first = s->pieces.size();
                int64_t at = 0;
                for (size_t x = 0; x < r.ext.size() && at < r.length;) {
                    const int64_t offset = r.ext[x].offset;
                    int64_t m = 0;
                    size_t y = x;
                    for (; y < r.ext.size(); ++y) {
                        const Extent& ex = r.ext[y];
                        if (y > x && (ex.offset != offset + 8 * m || r.ext[y - 1].count != r.ext[y - 1].cap)) break;
                        m += std::min(ex.count, r.length - at - m);
                    }
                    x = y;
                    if (m <= 0) break;
                    s->pieces.push_back({offset, m, total + at, e, false});
                    at += m;
                }
                if (at != in_file) {
                    s->pieces.resize(first);
                    continue;
                }
            }
            if (tail) s->entry_tails.emplace_back(e, tail);
            s->entry_at[e] = total;
            out[e] = FmProbeData{static_cast<int>(r.length), nullptr, r.ts, r.fc, r.kind};
            total += r.length;
        }
    }
    if (s->buffer_size < total) {
        s->buffer.reset(new (std::nothrow) double[static_cast<size_t>(total)]);
        s->buffer_size = s->buffer ? total : 0;
        if (!s->buffer) {
            for (size_t k = 0; k < n; ++k) out[k] = FmProbeData{-1, nullptr, 0, 0, 0};
            return 1;
        }
    }
    auto* values = reinterpret_cast<uint8_t*>(s->buffer.get());
    // Pieces that lie close together in the file are read at once, then put in their places; a
    // piece that fails alone fails its entry.
    for (size_t i = 0; i < s->pieces.size();) {
        int64_t lo = s->pieces[i].offset, hi = lo + 8 * s->pieces[i].n;
        size_t j = i + 1;
        for (; j < s->pieces.size(); ++j) {
            const int64_t a = s->pieces[j].offset, z = a + 8 * s->pieces[j].n;
            const int64_t nlo = std::min(lo, a), nhi = std::max(hi, z);
            if (a > hi + kGatherGap || z < lo - kGatherGap || nhi - nlo > kGather) break;
            lo = nlo;
            hi = nhi;
        }
        const uint8_t* span = nullptr;
        const size_t bytes = static_cast<size_t>(hi - lo);
        if (j > i + 1) {
            if (bytes < kReadWindow / 4) {
                span = windowed(s, lo, bytes);
            } else {
                if (!s->gather) s->gather.reset(new (std::nothrow) uint8_t[kGather]);
                if (s->gather && get_bytes(s->fd, lo, s->gather.get(), bytes)) span = s->gather.get();
            }
        }
        // The pieces of a read that took one span are left there when each is its entry's whole.
        const bool in_place = span && kLittleEndian && i == 0 && j == s->pieces.size();
        for (; i < j; ++i) {
            const Store::Piece& pc = s->pieces[i];
            uint8_t* to = values + 8 * pc.to;
            const size_t k = 8 * static_cast<size_t>(pc.n);
            const uint8_t* from = span ? span + (pc.offset - lo) : nullptr;
            if (in_place && pc.whole && reinterpret_cast<uintptr_t>(from) % alignof(double) == 0)
                s->entry_direct[pc.entry] = reinterpret_cast<const double*>(from);
            else if (from)
                std::memcpy(to, from, k);
            else if (!read_stored(s, pc.offset, to, k))
                s->entry_at[pc.entry] = -1;
        }
    }
    if (!kLittleEndian)
        for (const Store::Piece& pc : s->pieces) {
            double* v = s->buffer.get() + pc.to;
            for (int64_t i = 0; i < pc.n; ++i) {
                uint8_t c[8];
                std::memcpy(c, &v[i], 8);
                uint64_t u = 0;
                for (int q = 0; q < 8; ++q) u |= static_cast<uint64_t>(c[q]) << (8 * q);
                std::memcpy(&v[i], &u, 8);
            }
        }
    for (const auto& [e, tail] : s->entry_tails)
        if (s->entry_at[e] >= 0)
            std::copy(tail->begin(), tail->end(),
                      s->buffer.get() + s->entry_at[e] + (out[e].count - static_cast<int64_t>(tail->size())));
    for (size_t e = 0; e < n; ++e) {
        if (s->entry_at[e] >= 0)
            out[e].values = s->entry_direct[e] ? s->entry_direct[e] : s->buffer.get() + s->entry_at[e];
        else
            out[e] = FmProbeData{-1, nullptr, 0, 0, 0};
    }
    return 0;
}

int fm_read_probe(const char* system, const char* run, const char* probe, int i1, int i2, FmProbeData* out) {
    const FmPoint at{i1, i2};
    FmProbeData d{};
    if (!out || fm_read_probes(system, run, 1, &probe, 1, &at, &d) != 0 || d.count < 0) return 1;
    *out = d;
    return 0;
}

int fm_write_summary(const ProbeList* value, const ProbeList* wave, int size, const uint8_t* snapshot) {
    // The analysis has written what it writes.
    struct Release {
        ~Release() { release_retired(); }
    } release;
    Store* s = g_store;
    if (!s || s->fd < 0 || !s->loaded || s->failed || !place_held(s) || !flush(s)) return fail(s);
    const int64_t d = s->write_pos;
    Out dir;
    const size_t n = s->blocks.size();
    // The directory's size, so that it is written in place once.
    size_t bytes = 32 + 4 * n + (size > 0 ? static_cast<size_t>(size) : 0);
    for (const ProbeList* l : {value, wave})
        for (int i = 0; l && i < l->count; ++i) bytes += 12 + std::strlen(l->entries[i]->name);
    // A record of a sweep has one extent, or none: room for one each, which grows should more
    // come, spares a pass over every record.
    for (const Block& b : s->blocks) {
        bytes += 12 + 4 * b.point_offset.size() + (44 + 8) * b.records();
        for (const std::string& p : b.probes) bytes += 8 + p.size();
    }
    // The directory takes the room kept from the last one first: the header of a long sweep
    // grows large enough to take it, and the directory would then fault in fresh pages.
    dir.reserve(bytes);
    Out head;
    head.f64(kMagic);
    head.i32(d);
    put_model(head, s->model);
    if (static_cast<int64_t>(head.size()) > data_start(s->model)) return fail(s);
    dir.i32(static_cast<int64_t>(n));
    const size_t table = dir.size();
    for (size_t i = 0; i < n; ++i) dir.i32(0);
    // The blocks go to the file as they are encoded, so that a large directory is synced while
    // the rest is made; the table of their offsets and the header, which point at them, go last.
    const size_t blocks_at = dir.size();
    size_t sent = blocks_at;
    bool sent_ok = true;
    auto spill = [&] {
        if (dir.size() - sent < kWriteBehind) return;
        sent_ok = sent_ok && store_put(s, d + static_cast<int64_t>(sent), dir.data() + sent, dir.size() - sent);
        sent = dir.size();
    };
    for (size_t i = 0; i < n; ++i) {
        const int64_t at = d + static_cast<int64_t>(dir.size());
        Out off;
        off.i32(at);
        std::memcpy(dir.data() + table + 4 * i, off.data(), 4);
        if (off.overflow) dir.overflow = true;
        put_block(dir, s->blocks[i], spill);
    }
    const int64_t t = d + static_cast<int64_t>(dir.size());
    dir.i32(t + 4);
    auto entries = [&](const ProbeList* l) {
        for (int i = 0; l && i < l->count; ++i) {
            const ProbeEntry* e = l->entries[i];
            const size_t len = std::strlen(e->name);
            dir.i32(static_cast<int64_t>(len));
            dir.bytes(e->name, len);
            dir.i32(static_cast<int32_t>(e->flags));
            dir.i32(static_cast<int32_t>(e->kind));
        }
    };
    dir.i32(size);
    dir.i32(value ? value->count : 0);
    dir.i32(wave ? wave->count : 0);
    dir.bytes(snapshot, static_cast<size_t>(size));
    entries(value);
    entries(wave);
    if (!sent_ok || head.overflow || dir.overflow || d + static_cast<int64_t>(dir.size()) > kFieldMax) return fail(s);
    if (!write_bytes(s, d + static_cast<int64_t>(sent), dir.data() + sent, dir.size() - sent) ||
        !write_bytes(s, d, dir.data(), blocks_at) || !write_bytes(s, 0, head.data(), head.size()) || !flush(s))
        return fail(s);
    if (!s->temp.empty()) {
        if (!replace_results(s)) return fail(s);
        s->temp.clear();
    }
    // Later writes of this session go past the summary.
    s->summary = t + 4;
    s->write_pos = d + static_cast<int64_t>(dir.size());
    return 0;
}

int fm_read_summary_header(FmSummaryHeader* out) {
    Store* s = g_store;
    if (!s || s->fd < 0 || !out || !read_directory(s) || s->summary <= 0) return 1;
    In in(s->fd, file_size(s->fd));
    if (!in.seek(s->summary)) return 1;
    out->systems = static_cast<int>(s->model.systems.size());
    out->runs = static_cast<int>(s->model.runs.size());
    out->blocks = static_cast<int>(s->blocks.size());
    out->snapshot_size = in.i32();
    out->value_probes = in.i32();
    out->wave_probes = in.i32();
    // The snapshot and the probe entries after it must lie in the file.
    return in.count(out->snapshot_size, kFieldMax, 1) && in.count(out->value_probes, kFieldMax, 12) &&
                   in.count(out->wave_probes, kFieldMax, 12) &&
                   out->snapshot_size + 12LL * (out->value_probes + out->wave_probes) <= in.size - in.pos
               ? 0
               : 1;
}

int fm_read_summary(FmSummary* out) {
    Store* s = g_store;
    FmSummaryHeader h{};
    if (!out || fm_read_summary_header(&h)) return 1;
    In in(s->fd, file_size(s->fd));
    in.seek(s->summary + 12);
    if (!in.count(h.snapshot_size, kFieldMax, 1) || h.value_probes < 0 || h.wave_probes < 0) return 1;
    out->snapshot.resize(static_cast<size_t>(h.snapshot_size));
    in.raw(out->snapshot.data(), out->snapshot.size());
    auto read_list = [&](int count) -> ProbeList* {
        if (!in.count(count, kFieldMax, 12)) return nullptr;
        auto* l = static_cast<ProbeList*>(eng_calloc(1, sizeof(ProbeList)));
        if (!l) return nullptr;
        if (count) l->entries = static_cast<ProbeEntry**>(eng_calloc(count, sizeof(ProbeEntry*)));
        for (int i = 0; i < count && in.ok; ++i) {
            int32_t len = in.i32();
            if (!in.count(len, kFieldMax, 1)) break;
            auto* e = static_cast<ProbeEntry*>(eng_calloc(1, sizeof(ProbeEntry)));
            char* name = static_cast<char*>(eng_malloc(len + 1));
            if (!e || !name || !l->entries) {
                std::free(e);
                std::free(name);
                in.ok = false;
                break;
            }
            in.raw(name, static_cast<size_t>(len));
            name[len] = 0;
            e->name = name;
            e->flags = static_cast<uint32_t>(in.i32());
            e->kind = static_cast<uint32_t>(in.i32());
            l->entries[l->count++] = e;
        }
        if (!in.ok) {
            sys_free_probe_list(l);
            return nullptr;
        }
        return l;
    };
    out->value = read_list(h.value_probes);
    out->wave = out->value ? read_list(h.wave_probes) : nullptr;
    if (!out->value || !out->wave) {
        sys_free_probe_list(out->value);
        sys_free_probe_list(out->wave);
        out->value = out->wave = nullptr;
        return 1;
    }
    out->systems = s->model.systems;
    for (const RunModel& r : s->model.runs) {
        out->runs.push_back(r.name);
        auto* rec = static_cast<SweepRecord*>(eng_calloc(1, sizeof(SweepRecord)));
        if (!rec) continue;
        rec->nvars = static_cast<int32_t>(r.vars.size());
        if (rec->nvars) rec->vars = static_cast<Sweep*>(eng_calloc(rec->nvars, sizeof(Sweep)));
        for (int k = 0; rec->vars && k < rec->nvars; ++k) {
            const VarModel& v = r.vars[k];
            Sweep& w = rec->vars[k];
            w.notation = v.notation;
            w.var = v.var;
            w.count = static_cast<int32_t>(v.values.size());
            if (w.count) w.values = static_cast<double*>(eng_malloc(w.count * static_cast<ptrdiff_t>(sizeof(double))));
            if (w.values)
                std::memcpy(w.values, v.values.data(), v.values.size() * sizeof(double));
            else
                w.count = 0;
        }
        if (!rec->vars) rec->nvars = 0;
        out->records.push_back(rec);
    }
    return 0;
}

void fm_free_run_records(std::vector<SweepRecord*>& records) {
    for (SweepRecord* r : records) {
        if (!r) continue;
        for (int k = 0; r->vars && k < r->nvars; ++k) std::free(r->vars[k].values);
        std::free(r->vars);
        std::free(r);
    }
    records.clear();
}

void fm_store_set_write_position(int64_t position) {
    if (g_store) g_store->write_pos = position;
}
