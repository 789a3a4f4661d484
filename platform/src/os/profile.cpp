#include "plat/profile.h"

#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>

#include "os/os_util.h"
#include "plat/savefile.h"
#include "plat/paths.h"

// Every change rewrites the file at once. A read sees the file as it is now: the lines of the
// last read are used again only while the file keeps its identity, size and times, and never
// when it changed within a clock tick of that read (a second change in the same tick could
// leave every time as it was). Inside a read scope, a file is looked at once.

namespace plat {
namespace {

using os::EqualNoCase;
using os::TrimBlanks;

// [begin, end) of the body of a section; begin is the header line.
struct Range {
    size_t header, end;
};

struct Ini {
    std::string path;
    std::vector<std::string> lines;
    bool exists = false;
    // Of a file as read, for the reads: the first section of each name (lower case) and in it
    // the first line of each key. A copy being changed has none (Load).
    struct Section {
        Range range;
        std::unordered_map<std::string, size_t> keys;
    };
    std::unordered_map<std::string, Section> sections;
};

void Index(Ini& ini);

// The file's name as given, in the Windows directory when it names no folder.
std::string ProfileName(const char* file) {
    std::string name = (file && *file) ? file : "win.ini";
    if (name.find_first_of("/\\") == std::string::npos) name = PathJoin(WindowsDirectory(), name);
    return NormalizePath(name);
}

struct Stamp {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = -1;
    timespec mtime{}, ctime{};
    bool operator==(const Stamp& o) const {
        return dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
               mtime.tv_nsec == o.mtime.tv_nsec && ctime.tv_sec == o.ctime.tv_sec && ctime.tv_nsec == o.ctime.tv_nsec;
    }
};

std::optional<Stamp> StampOf(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return Stamp{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
}

double Seconds(const timespec& t) { return double(t.tv_sec) + double(t.tv_nsec) * 1e-9; }

// Longer than the coarse clock that file times come from ticks.
constexpr double kSettleSeconds = 0.02;

struct Cached {
    Stamp stamp;
    std::shared_ptr<const Ini> ini;
};

std::mutex g_cacheLock;
std::unordered_map<std::string, Cached> g_cache;

// A read scope of this thread: the files it has looked at, valid while no write (on any thread)
// has been made since.
std::atomic<unsigned> g_writes{0};
struct Scope {
    int depth = 0;
    unsigned writes = 0;
    std::unordered_map<std::string, std::shared_ptr<const Ini>> seen;
};
thread_local Scope t_scope;

std::shared_ptr<const Ini> ReadFile(const std::string& name);

// A write must start from the file as it is now, never from what a scope saw.
std::shared_ptr<const Ini> Read(const char* file, bool forWrite = false) {
    const std::string name = ProfileName(file);
    if (forWrite || t_scope.depth == 0) return ReadFile(name);
    if (t_scope.writes != g_writes.load()) {
        t_scope.seen.clear();
        t_scope.writes = g_writes.load();
    }
    auto it = t_scope.seen.find(name);
    if (it != t_scope.seen.end()) return it->second;
    std::shared_ptr<const Ini> ini = ReadFile(name);
    t_scope.seen.emplace(name, ini);
    return ini;
}

std::shared_ptr<const Ini> ReadFile(const std::string& name) {
    auto ini = std::make_shared<Ini>();
    // A file found under the name as given needs no search by case: that one look gives its stamp.
    std::optional<Stamp> before = StampOf(name);
    ini->path = before ? name : ResolvePath(name);
    if (!before) before = StampOf(ini->path);
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    {
        std::lock_guard<std::mutex> hold(g_cacheLock);
        auto it = g_cache.find(ini->path);
        if (it != g_cache.end() && before && it->second.stamp == *before) return it->second.ini;
        if (it != g_cache.end()) g_cache.erase(it);
    }
    ini->exists = os::ReadLines(ini->path, &ini->lines);
    Index(*ini);
    // Kept only when the file did not move while it was read and has settled.
    const std::optional<Stamp> after = StampOf(ini->path);
    const double newest = before ? std::max(Seconds(before->mtime), Seconds(before->ctime)) : 0;
    if (ini->exists && before && after && *before == *after && Seconds(now) - newest > kSettleSeconds) {
        std::lock_guard<std::mutex> hold(g_cacheLock);
        g_cache[ini->path] = Cached{*before, ini};
    }
    return ini;
}

Ini Load(const char* file) {
    const std::shared_ptr<const Ini> read = Read(file, true);
    Ini copy;
    copy.path = read->path;
    copy.lines = read->lines;
    copy.exists = read->exists;
    return copy;
}

bool Save(const Ini& ini) {
    std::string text;
    for (const std::string& l : ini.lines) {
        text += l;
        text += '\n';
    }
    std::string dir = PathDirectory(ini.path);
    // The Windows directory is made on the first write; other folders must exist.
    if (!dir.empty() && !DirectoryExists(dir) && dir == NormalizePath(WindowsDirectory())) os::MakeFolders(dir);
    int why = 0;
    {
        SaveFile f(ini.path);
        if (!f.Open() || !f.Write(text) || !f.Commit()) why = f.ErrorCode() ? f.ErrorCode() : EIO;
    }
    g_writes.fetch_add(1);
    // The cause stays in errno for the caller, as the system's last error would.
    errno = why;
    return why == 0;
}

// A "[name]" line gives the name; anything else nothing.
std::optional<std::string_view> SectionName(std::string_view line) {
    std::string_view t = TrimBlanks(line);
    if (t.empty() || t[0] != '[') return std::nullopt;
    size_t close = t.find(']');
    std::string_view name = t.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1);
    return TrimBlanks(name);
}

bool IsComment(std::string_view line) {
    std::string_view t = TrimBlanks(line);
    return t.empty() || t[0] == ';';
}

struct Entry {
    std::string_view key, value;
};

std::optional<Entry> KeyLine(std::string_view line) {
    if (IsComment(line) || SectionName(line)) return std::nullopt;
    size_t eq = line.find('=');
    if (eq == std::string_view::npos) return Entry{TrimBlanks(line), {}};
    return Entry{TrimBlanks(line.substr(0, eq)), TrimBlanks(line.substr(eq + 1))};
}

std::string_view Unquote(std::string_view v) {
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') return v.substr(1, v.size() - 2);
    return v;
}

std::optional<Range> FindSection(const Ini& ini, std::string_view name) {
    for (size_t i = 0; i < ini.lines.size(); ++i) {
        auto s = SectionName(ini.lines[i]);
        if (!s || !EqualNoCase(*s, name)) continue;
        size_t j = i + 1;
        while (j < ini.lines.size() && !SectionName(ini.lines[j])) ++j;
        return Range{i, j};
    }
    return std::nullopt;
}

std::optional<size_t> FindKey(const Ini& ini, const Range& r, std::string_view key) {
    for (size_t i = r.header + 1; i < r.end; ++i)
        if (auto e = KeyLine(ini.lines[i]); e && EqualNoCase(e->key, key)) return i;
    return std::nullopt;
}

void Index(Ini& ini) {
    ini.sections.clear();
    Ini::Section* in = nullptr;
    for (size_t i = 0; i < ini.lines.size(); ++i) {
        if (auto name = SectionName(ini.lines[i])) {
            // A later section of a name already met is never read: its keys go nowhere.
            auto [at, fresh] = ini.sections.try_emplace(os::LowerCopy(*name));
            in = fresh ? &at->second : nullptr;
            if (in) in->range = Range{i, i + 1};
            continue;
        }
        if (!in) continue;
        in->range.end = i + 1;
        if (auto e = KeyLine(ini.lines[i])) in->keys.try_emplace(os::LowerCopy(e->key), i);
    }
}

// The first section of that name and the first line of the key in it, in a file as read.
const Ini::Section* ReadSection(const Ini& ini, std::string_view name) {
    auto it = ini.sections.find(os::LowerCopy(name));
    return it == ini.sections.end() ? nullptr : &it->second;
}

std::optional<size_t> ReadKey(const Ini::Section& s, std::string_view key) {
    auto it = s.keys.find(os::LowerCopy(key));
    if (it == s.keys.end()) return std::nullopt;
    return it->second;
}

// Copies NUL-separated names into buf with the double NUL; truncation as Windows does it.
DWORD CopyList(const std::vector<std::string>& items, char* buf, DWORD size) {
    if (!buf || size == 0) return 0;
    if (size == 1) {
        buf[0] = 0;
        return 0;
    }
    DWORD pos = 0;
    for (const std::string& s : items) {
        if (pos + s.size() + 1 > size - 1) {
            // Room for what fits of this name, then two terminators.
            DWORD room = pos <= size - 2 ? size - 2 - pos : 0;
            std::memcpy(buf + pos, s.data(), room);
            buf[size - 2] = 0;
            buf[size - 1] = 0;
            return size - 2;
        }
        std::memcpy(buf + pos, s.c_str(), s.size() + 1);
        pos += DWORD(s.size() + 1);
    }
    buf[pos] = 0;
    if (pos == 0 && size >= 2) buf[1] = 0;
    return pos;
}

DWORD CopyValue(std::string_view v, char* buf, DWORD size) {
    if (!buf || size == 0) return 0;
    size_t n = v.size() < size - 1 ? v.size() : size - 1;
    if (n) std::memcpy(buf, v.data(), n);  // a key line without "=" has an empty, null view
    buf[n] = 0;
    return DWORD(n);
}

std::optional<std::string> LookUp(const char* section, const char* key, const char* file) {
    const std::shared_ptr<const Ini> read = Read(file);
    const Ini& ini = *read;
    if (!ini.exists) return std::nullopt;
    const Ini::Section* r = ReadSection(ini, section);
    if (!r) return std::nullopt;
    auto k = ReadKey(*r, key);
    if (!k) return std::nullopt;
    return std::string(Unquote(KeyLine(ini.lines[*k])->value));
}

bool HasLineBreak(const char* s) { return s && std::strpbrk(s, "\r\n") != nullptr; }

// Removes every section of that name.
bool EraseSection(Ini& ini, std::string_view name) {
    bool any = false;
    while (auto r = FindSection(ini, name)) {
        ini.lines.erase(ini.lines.begin() + long(r->header), ini.lines.begin() + long(r->end));
        any = true;
    }
    return any;
}

// Where a new line of a section goes: after its last line that is not blank.
size_t InsertPoint(const Ini& ini, const Range& r) {
    size_t at = r.end;
    while (at > r.header + 1 && TrimBlanks(ini.lines[at - 1]).empty()) --at;
    return at;
}

size_t AppendSection(Ini& ini, const char* section) {
    ini.lines.push_back("[" + std::string(section) + "]");
    return ini.lines.size() - 1;
}

}  // namespace

ProfileReadScope::ProfileReadScope() {
    if (t_scope.depth++ == 0) {
        t_scope.seen.clear();
        t_scope.writes = g_writes.load();
    }
}

ProfileReadScope::~ProfileReadScope() {
    if (--t_scope.depth == 0) t_scope.seen.clear();
}

DWORD GetPrivateProfileString(const char* section, const char* key, const char* def, char* buf, DWORD size,
                              const char* file) {
    if (!buf || size == 0) return 0;
    const std::shared_ptr<const Ini> read = Read(file);
    const Ini& ini = *read;
    if (!section) {
        std::vector<std::string> names;
        for (const std::string& l : ini.lines)
            if (auto s = SectionName(l)) names.emplace_back(*s);
        return CopyList(names, buf, size);
    }
    const Ini::Section* r = ini.exists ? ReadSection(ini, section) : nullptr;
    if (!key) {
        std::vector<std::string> keys;
        if (r)
            for (size_t i = r->range.header + 1; i < r->range.end; ++i)
                if (auto e = KeyLine(ini.lines[i])) keys.emplace_back(e->key);
        return CopyList(keys, buf, size);
    }
    if (r)
        if (auto k = ReadKey(*r, key)) return CopyValue(Unquote(KeyLine(ini.lines[*k])->value), buf, size);
    return CopyValue(TrimBlanks(def ? def : ""), buf, size);
}

UINT GetPrivateProfileInt(const char* section, const char* key, int def, const char* file) {
    if (!section || !key) return UINT(def);
    auto v = LookUp(section, key, file);
    // A missing key and an empty value both give the default, as Windows does.
    if (!v || v->empty()) return UINT(def);
    const char* p = v->c_str();
    bool neg = false;
    if (*p == '+' || *p == '-') neg = *p++ == '-';
    UINT n = 0;
    while (*p >= '0' && *p <= '9') n = n * 10 + UINT(*p++ - '0');
    return neg ? UINT(0u - n) : n;
}

BOOL WritePrivateProfileString(const char* section, const char* key, const char* value, const char* file) {
    if (!section) return 0;
    // A line break would turn the rest of the text into lines of their own.
    if (HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value)) return 0;
    if (!*section && key) return 0;
    Ini ini = Load(file);
    if (!key) {
        if (!ini.exists) return 1;
        return EraseSection(ini, section) ? Save(ini) : 1;
    }
    std::string_view k = TrimBlanks(key);
    if (k.empty()) return 0;
    auto r = ini.exists ? FindSection(ini, section) : std::nullopt;
    if (!value) {
        if (!r) return 1;
        bool any = false;
        while (auto line = FindKey(ini, *r, k)) {
            ini.lines.erase(ini.lines.begin() + long(*line));
            r = FindSection(ini, section);
            any = true;
        }
        return any ? Save(ini) : 1;
    }
    if (!r) {
        if (ini.exists && !ini.lines.empty() && !TrimBlanks(ini.lines.back()).empty()) ini.lines.emplace_back();
        size_t h = AppendSection(ini, section);
        r = Range{h, h + 1};
    }
    if (auto line = FindKey(ini, *r, k)) {
        // Keep the key as it is spelled in the file.
        std::string spelled(KeyLine(ini.lines[*line])->key);
        std::string written = spelled + "=" + value;
        // A value stored as it stands leaves the file alone.
        if (ini.lines[*line] == written) return 1;
        ini.lines[*line] = std::move(written);
    } else {
        ini.lines.insert(ini.lines.begin() + long(InsertPoint(ini, *r)), std::string(k) + "=" + value);
    }
    return Save(ini);
}

DWORD GetPrivateProfileSection(const char* section, char* buf, DWORD size, const char* file) {
    if (!buf || size == 0) return 0;
    std::vector<std::string> items;
    const std::shared_ptr<const Ini> read = Read(file);
    const Ini& ini = *read;
    if (section && ini.exists)
        if (const Ini::Section* r = ReadSection(ini, section))
            for (size_t i = r->range.header + 1; i < r->range.end; ++i)
                if (!IsComment(ini.lines[i])) items.emplace_back(TrimBlanks(ini.lines[i]));
    return CopyList(items, buf, size);
}

BOOL WritePrivateProfileSection(const char* section, const char* lines, const char* file) {
    if (!section || !*section || HasLineBreak(section)) return 0;
    Ini ini = Load(file);
    if (!lines) {
        if (!ini.exists) return 1;
        return EraseSection(ini, section) ? Save(ini) : 1;
    }
    std::vector<std::string> body;
    for (const char* p = lines; *p; p += std::strlen(p) + 1) {
        if (HasLineBreak(p)) return 0;
        body.emplace_back(p);
    }
    auto r = ini.exists ? FindSection(ini, section) : std::nullopt;
    size_t at;
    if (r) {
        ini.lines.erase(ini.lines.begin() + long(r->header + 1), ini.lines.begin() + long(r->end));
        at = r->header + 1;
    } else {
        if (ini.exists && !ini.lines.empty() && !TrimBlanks(ini.lines.back()).empty()) ini.lines.emplace_back();
        at = AppendSection(ini, section) + 1;
    }
    ini.lines.insert(ini.lines.begin() + long(at), body.begin(), body.end());
    return Save(ini);
}

DWORD GetPrivateProfileSectionNames(char* buf, DWORD size, const char* file) {
    return GetPrivateProfileString(nullptr, nullptr, nullptr, buf, size, file);
}

DWORD GetProfileString(const char* section, const char* key, const char* def, char* buf, DWORD size) {
    return GetPrivateProfileString(section, key, def, buf, size, "win.ini");
}

UINT GetProfileInt(const char* section, const char* key, int def) {
    return GetPrivateProfileInt(section, key, def, "win.ini");
}

BOOL WriteProfileString(const char* section, const char* key, const char* value) {
    return WritePrivateProfileString(section, key, value, "win.ini");
}

std::string ProfileString(const char* section, const char* key, const char* def, const char* file) {
    if (section && key)
        if (auto v = LookUp(section, key, file)) return *v;
    return std::string(TrimBlanks(def ? def : ""));
}

}  // namespace plat
