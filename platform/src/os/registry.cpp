/*
 * Offers Win32-style registry calls on top of two text files, one for the machine and one for the
 * user. Each call turns its HKEY into a root and a path through Resolve, parses the files it needs
 * into Store objects and works on those. Reads merge both parts, while changes edit a freshly
 * loaded user Store and write it back whole through SaveUser. Between calls only the open handles
 * and the two file overrides persist. A handle carries a root, a path and access bits but no
 * values, and lives from RegOpenKeyEx or RegCreateKeyEx until RegCloseKey.
 */
#include "plat/registry.h"

#include <cstdio>
#include <cstring>
#include <optional>
#include <set>

#include "os/os_util.h"
#include "plat/savefile.h"
#include "plat/paths.h"

// The store keeps nothing in memory between calls: every call reads the two files, every
// change rewrites the user part at once. Writes to HKEY_LOCAL_MACHINE go into the user part
// as an overlay that is read before the machine part.

namespace plat {

// What an HKEY other than the predefined roots points to. Resolve and NewHandle fill it by
// position, so reordering the fields means changing both.
struct RegKeyObj {
    std::uint32_t magic = 0x5245474B;
    bool machine = false;  // HKEY_LOCAL_MACHINE (and the classes root below it)
    std::string path;      // below the root, "\"-separated, no leading or trailing "\"
    // Checked against KEY_SET_VALUE before a value is set or deleted; reads do not look at it.
    DWORD access = 0;
};

namespace {

using os::EqualNoCase;

constexpr LSTATUS ERROR_INVALID_PARAMETER_ = 87;
constexpr DWORD REG_CREATED_NEW_KEY_ = 1, REG_OPENED_EXISTING_KEY_ = 2;
const char* const kMachineRoot = "HKEY_LOCAL_MACHINE";
const char* const kUserRoot = "HKEY_CURRENT_USER";

// Path set through SetRegistryFiles; while it is empty, MachineFile works out the default
// location.
std::string& MachineOverride() {
    static std::string s;
    return s;
}
std::string& UserOverride() {
    static std::string s;
    return s;
}
// Handles created by NewHandle and not yet closed. Membership here is what makes an HKEY valid, so
// a pointer can be tested without being dereferenced.
std::set<RegKeyObj*>& LiveKeys() {
    static std::set<RegKeyObj*> s;
    return s;
}

// One named value with its raw bytes. An empty name is the key's default value, written as "@" in
// the files.
struct Value {
    std::string name;
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
};

// One section of a file. It may have no values: the bare section is what keeps a newly created
// empty key in existence.
struct Key {
    bool machine = false;
    std::string path;
    std::vector<Value> values;
};

struct Store {
    std::vector<Key> keys;
};

// "a/b\\c\\" -> "a\b\c".
std::string CleanPath(const char* p) {
    std::string out;
    if (!p) return out;
    for (const char* c = p; *c; ++c) {
        char ch = *c == '/' ? '\\' : *c;
        // Skipping a separator at the start or after another one keeps the path in the single form
        // that key comparison and IsBelow rely on.
        if (ch == '\\' && (out.empty() || out.back() == '\\')) continue;
        out.push_back(ch);
    }
    while (!out.empty() && out.back() == '\\') out.pop_back();
    return out;
}

// Leaves out the separator when either side is empty, so a root's empty path never produces a
// leading "\".
std::string JoinKey(const std::string& a, const std::string& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    return a + "\\" + b;
}

// Splits a file's "[ROOT\path]" into the root's kind and the path; false for roots we do not keep.
bool SplitRoot(const std::string& full, bool defaultMachine, bool* machine, std::string* path) {
    // A path with no known root goes to the default kind as a whole: "[Software\X]" is a machine
    // key in the machine file and a user key in the user file. "HKCR\.txt" becomes the machine key
    // "Software\Classes\.txt".
    std::string clean = CleanPath(full.c_str());
    size_t cut = clean.find('\\');
    std::string first = clean.substr(0, cut);
    std::string rest = cut == std::string::npos ? std::string() : clean.substr(cut + 1);
    if (EqualNoCase(first, kMachineRoot) || EqualNoCase(first, "HKLM")) {
        *machine = true;
        *path = rest;
    } else if (EqualNoCase(first, kUserRoot) || EqualNoCase(first, "HKCU")) {
        *machine = false;
        *path = rest;
    } else if (EqualNoCase(first, "HKEY_CLASSES_ROOT") || EqualNoCase(first, "HKCR")) {
        *machine = true;
        *path = JoinKey("Software\\Classes", rest);
    } else if (EqualNoCase(first, "HKEY_USERS") || EqualNoCase(first, "HKEY_CURRENT_CONFIG")) {
        return false;
    } else {
        *machine = defaultMachine;
        *path = clean;
    }
    return true;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = os::LowerAscii(c);
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// A quoted text starting at s[i] == '"'; i moves past the closing quote.
std::optional<std::string> ParseQuoted(const std::string& s, size_t& i) {
    std::string out;
    for (++i; i < s.size(); ++i) {
        char c = s[i];
        if (c == '"') {
            ++i;
            return out;
        }
        if (c == '\\' && i + 1 < s.size()) {
            char n = s[++i];
            out.push_back(n == 'n' ? '\n' : n == 'r' ? '\r' : n == '0' ? '\0' : n);
        } else {
            out.push_back(c);
        }
    }
    // The text ended before a closing quote, so the caller drops the whole line.
    return std::nullopt;
}

std::string Quote(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '\\' || c == '"') {
            out += '\\';
            out += c;
        } else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\0')
            out += "\\0";
        else
            out += c;
    }
    return out + "\"";
}

// Reads two-digit bytes: "0a,ff" gives 10 and 255. The separators are optional between bytes but
// may not split one, so "a,b" fails. Empty input succeeds with no bytes.
bool ParseHexBytes(const std::string& s, std::vector<BYTE>* out) {
    // First digit of an unfinished pair, or -1 between bytes; a digit still held at the end makes
    // the parse fail.
    int hi = -1;
    for (char c : s) {
        if (c == ',' || c == ' ' || c == '\t' || c == '\\') {
            if (hi >= 0) return false;
            continue;
        }
        int d = HexDigit(c);
        if (d < 0) return false;
        if (hi < 0)
            hi = d;
        else {
            out->push_back(BYTE(hi * 16 + d));
            hi = -1;
        }
    }
    return hi < 0;
}

// Parses name=data, where the prefix of the data picks the type. The line must not be empty, since
// its first character is read at once; LoadFile skips blank lines before calling. Returns nothing
// when the form is not recognised, and the line is then ignored.
std::optional<Value> ParseValueLine(const std::string& line) {
    Value v;
    size_t i = 0;
    if (line[0] == '@') {
        i = 1;
    } else {
        auto name = ParseQuoted(line, i);
        if (!name) return std::nullopt;
        v.name = *name;
    }
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= line.size() || line[i] != '=') return std::nullopt;
    ++i;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    std::string rest = line.substr(i);
    if (!rest.empty() && rest[0] == '"') {
        size_t j = 0;
        auto text = ParseQuoted(rest, j);
        if (!text) return std::nullopt;
        v.type = REG_SZ;
        v.data.assign(text->begin(), text->end());
        // The terminator is not in the text form but belongs to the stored bytes, so callers see
        // it counted in the size: "ab" becomes 3 bytes.
        v.data.push_back(0);
        return v;
    }
    if (rest.compare(0, 6, "dword:") == 0) {
        unsigned long n = 0;
        std::string hex = rest.substr(6);
        // Eight hex digits are the most that fit in 32 bits.
        if (hex.empty() || hex.size() > 8) return std::nullopt;
        for (char c : hex) {
            int d = HexDigit(c);
            if (d < 0) return std::nullopt;
            n = n * 16 + unsigned(d);
        }
        v.type = REG_DWORD;
        // Stored lowest byte first: "dword:00000102" becomes 02 01 00 00. FormatValue puts the
        // number together in the same order.
        for (int b = 0; b < 4; ++b) v.data.push_back(BYTE(n >> (8 * b)));
        return v;
    }
    if (rest.compare(0, 4, "hex:") == 0) {
        v.type = REG_BINARY;
        if (!ParseHexBytes(rest.substr(4), &v.data)) return std::nullopt;
        return v;
    }
    if (rest.compare(0, 4, "hex(") == 0) {
        size_t close = rest.find("):");
        if (close == std::string::npos) return std::nullopt;
        // The type number between the parentheses is hexadecimal, matching the %x in FormatValue,
        // so types without a form of their own survive a save and reload.
        v.type = DWORD(std::strtoul(rest.substr(4, close - 4).c_str(), nullptr, 16));
        if (!ParseHexBytes(rest.substr(close + 2), &v.data)) return std::nullopt;
        return v;
    }
    return std::nullopt;
}

// The result points into st.keys, so adding or removing keys afterwards makes it invalid.
Key* FindKey(Store& st, bool machine, const std::string& path) {
    for (Key& k : st.keys)
        if (k.machine == machine && EqualNoCase(k.path, path)) return &k;
    return nullptr;
}

Value* FindValue(Key& k, const std::string& name) {
    for (Value& v : k.values)
        if (EqualNoCase(v.name, name)) return &v;
    return nullptr;
}

// Reads a file of the store; `onlyMachine` keeps the machine root only (the machine part).
Store LoadFile(const std::string& file, bool machineFile) {
    Store st;
    std::vector<std::string> lines;
    if (!os::ReadLines(file, &lines)) return st;
    Key* cur = nullptr;
    for (std::string& raw : lines) {
        std::string line(os::TrimBlanks(raw));
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        if (line[0] == '[') {
            // Cleared before the header is checked, so that values under a rejected header are
            // skipped instead of landing in the previous key.
            cur = nullptr;
            size_t close = line.rfind(']');
            if (close == std::string::npos) continue;
            bool machine = false;
            std::string path;
            if (!SplitRoot(line.substr(1, close - 1), machineFile, &machine, &path)) continue;
            if (machineFile && !machine) continue;
            // A section that appears twice continues the first one. Each key therefore has a
            // single entry in the Store, which lets RegDeleteKey stop after one erase.
            cur = FindKey(st, machine, path);
            if (!cur) {
                st.keys.push_back(Key{machine, path, {}});
                cur = &st.keys.back();
            }
            continue;
        }
        if (!cur) continue;
        if (auto v = ParseValueLine(line)) {
            // A repeated name replaces the earlier value in place, so the last line in the file
            // wins.
            if (Value* old = FindValue(*cur, v->name))
                *old = std::move(*v);
            else
                cur->values.push_back(std::move(*v));
        }
    }
    return st;
}

// The inverse of ParseValueLine; a change to one form must be made in both.
std::string FormatValue(const Value& v) {
    std::string out = v.name.empty() ? "@" : Quote(v.name);
    out += "=";
    char hex[4];
    if (v.type == REG_SZ) {
        // Trailing zeros are dropped because parsing adds one back; zeros inside the text stay and
        // are written as \0.
        std::string text(v.data.begin(), v.data.end());
        while (!text.empty() && text.back() == 0) text.pop_back();
        return out + Quote(text);
    }
    // A REG_DWORD of any other length falls through to the hex(4) form, which keeps its bytes as
    // they are.
    if (v.type == REG_DWORD && v.data.size() == 4) {
        std::uint32_t n = 0;
        for (int b = 0; b < 4; ++b) n |= std::uint32_t(v.data[size_t(b)]) << (8 * b);
        char buf[16];
        std::snprintf(buf, sizeof buf, "dword:%08x", n);
        return out + buf;
    }
    if (v.type == REG_BINARY) {
        out += "hex:";
    } else {
        char buf[24];
        std::snprintf(buf, sizeof buf, "hex(%x):", v.type);
        out += buf;
    }
    for (size_t i = 0; i < v.data.size(); ++i) {
        std::snprintf(hex, sizeof hex, "%02x", v.data[i]);
        if (i) out += ",";
        out += hex;
    }
    return out;
}

// The override wins; otherwise the path is built from the program folder.
std::string MachineFile() {
    if (!MachineOverride().empty()) return MachineOverride();
    return PathJoin(PathDirectory(ProgramFolder()), "etc/brevinor/machine.reg");
}

std::string UserFile() {
    if (!UserOverride().empty()) return UserOverride();
    return PathJoin(UserConfigFolder(), "user.reg");
}

Store LoadUser() { return LoadFile(ResolvePath(UserFile()), false); }
Store LoadMachine() { return LoadFile(ResolvePath(MachineFile()), true); }

// Rebuilds the whole file from the Store. Whatever LoadFile skipped, such as comments, unreadable
// lines and sections under other roots, is gone after the next save.
bool SaveUser(const Store& st) {
    std::string text = "; Brevinor registry, user part\n";
    for (const Key& k : st.keys) {
        // Overlay keys carry the machine root in the user file, which is how the next load tells
        // them from the user's own keys. An empty path gives the bare root, as
        // "[HKEY_CURRENT_USER]".
        text += "\n[" + std::string(k.machine ? kMachineRoot : kUserRoot);
        if (!k.path.empty()) text += "\\" + k.path;
        text += "]\n";
        for (const Value& v : k.values) text += FormatValue(v) + "\n";
    }
    std::string file = ResolvePath(UserFile());
    std::string dir = PathDirectory(file);
    if (!dir.empty()) os::MakeFolders(dir);
    return SaveFileContents(file, text);
}

// True for strict descendants only, never for the key itself. The separator check keeps
// "Software\AB" from counting as below "Software\A".
bool IsBelow(const std::string& path, const std::string& parent) {
    if (parent.empty()) return !path.empty();
    return path.size() > parent.size() + 1 && path[parent.size()] == '\\' &&
           EqualNoCase(std::string_view(path).substr(0, parent.size()), parent);
}

// A key exists when it is listed or something below it is.
bool KeyIn(const Store& st, bool machine, const std::string& path) {
    // Roots exist even when the files are absent or empty.
    if (path.empty()) return true;
    // Parents need no section of their own: creating "A\B" makes "A" exist too, and an unlisted
    // "A" disappears once nothing below it is listed.
    for (const Key& k : st.keys)
        if (k.machine == machine && (EqualNoCase(k.path, path) || IsBelow(k.path, path))) return true;
    return false;
}

// The machine file is read only for machine keys that the user part does not already show.
bool KeyExists(bool machine, const std::string& path) {
    if (KeyIn(LoadUser(), machine, path)) return true;
    return machine && KeyIn(LoadMachine(), true, path);
}

// The values of a key as seen through the overlay: machine values, overridden or added to by
// the user part's.
std::vector<Value> MergedValues(bool machine, const std::string& path) {
    std::vector<Value> out;
    if (machine) {
        Store m = LoadMachine();
        if (Key* k = FindKey(m, true, path)) out = k->values;
    }
    Store u = LoadUser();
    if (Key* k = FindKey(u, machine, path))
        for (Value& v : k->values) {
            bool replaced = false;
            for (Value& o : out)
                if (EqualNoCase(o.name, v.name)) {
                    // Replaced in place, so an override keeps the machine value's position and new
                    // names follow at the end. With A, B in the machine part and B, C in the user
                    // part the order is A, B, C. RegEnumValue indexes into this order.
                    o = v;
                    replaced = true;
                    break;
                }
            if (!replaced) out.push_back(v);
        }
    return out;
}

// Lists direct children, including those known only through deeper keys. For "Software", a section
// "Software\A\B" contributes "A". A child found in both parts appears once, in the spelling met
// first, with the machine part going first.
std::vector<std::string> SubKeys(bool machine, const std::string& path) {
    std::vector<std::string> out;
    auto collect = [&](const Store& st) {
        for (const Key& k : st.keys) {
            if (k.machine != machine || !IsBelow(k.path, path)) continue;
            std::string rest = path.empty() ? k.path : k.path.substr(path.size() + 1);
            std::string child = rest.substr(0, rest.find('\\'));
            bool seen = false;
            for (const std::string& s : out) seen = seen || EqualNoCase(s, child);
            if (!seen) out.push_back(child);
        }
    };
    if (machine) collect(LoadMachine());
    collect(LoadUser());
    return out;
}

// Turns an HKEY into its object, or null if it is neither a predefined root nor open. Roots have
// no allocated object, so they are described in the caller's scratch; the result must not outlive
// that scratch.
RegKeyObj* Resolve(HKEY h, RegKeyObj* scratch) {
    if (h == HKEY_LOCAL_MACHINE) {
        *scratch = RegKeyObj{0x5245474B, true, "", KEY_ALL_ACCESS};
        return scratch;
    }
    if (h == HKEY_CURRENT_USER) {
        *scratch = RegKeyObj{0x5245474B, false, "", KEY_ALL_ACCESS};
        return scratch;
    }
    if (h == HKEY_CLASSES_ROOT) {
        *scratch = RegKeyObj{0x5245474B, true, "Software\\Classes", KEY_ALL_ACCESS};
        return scratch;
    }
    if (!h || !LiveKeys().count(h)) return nullptr;
    return h;
}

// The object belongs to the caller until RegCloseKey removes it from the set and deletes it.
HKEY NewHandle(bool machine, const std::string& path, DWORD access) {
    auto* k = new RegKeyObj{0x5245474B, machine, path, access};
    LiveKeys().insert(k);
    return k;
}

// Shared buffer protocol for values. Without data it reports the size needed; with a buffer that
// is too small it reports that size along with ERROR_MORE_DATA and copies nothing. The type is
// filled in even then. A 3-byte value with *size 2 leaves *size at 3.
LSTATUS CopyData(const Value& v, DWORD* type, BYTE* data, DWORD* size) {
    if (type) *type = v.type;
    DWORD need = DWORD(v.data.size());
    if (!size) return data ? ERROR_INVALID_PARAMETER_ : ERROR_SUCCESS;
    if (!data) {
        *size = need;
        return ERROR_SUCCESS;
    }
    if (*size < need) {
        *size = need;
        return ERROR_MORE_DATA;
    }
    if (need) std::memcpy(data, v.data.data(), need);
    *size = need;
    return ERROR_SUCCESS;
}

LSTATUS CopyName(const std::string& name, char* buf, DWORD* size) {
    if (!buf || !size) return ERROR_INVALID_PARAMETER_;
    // Names need room for the terminator, but the size returned leaves it out: a 5-character name
    // needs *size of at least 6 and sets it to 5. Callers that enumerate must therefore reset the
    // size before each call. When the buffer is too small, *size stays unchanged.
    if (*size <= name.size()) return ERROR_MORE_DATA;
    std::memcpy(buf, name.c_str(), name.size() + 1);
    *size = DWORD(name.size());
    return ERROR_SUCCESS;
}

}  // namespace

LSTATUS RegOpenKeyEx(HKEY parent, const char* subKey, DWORD, DWORD access, HKEY* out) {
    if (!out) return ERROR_INVALID_PARAMETER_;
    *out = nullptr;
    RegKeyObj scratch;
    RegKeyObj* p = Resolve(parent, &scratch);
    if (!p) return ERROR_INVALID_HANDLE;
    // A null or empty subKey leaves the parent's own path, so the call opens a second, independent
    // handle to the same key.
    std::string path = JoinKey(p->path, CleanPath(subKey));
    // Access comes from this call alone, not from the parent handle. Zero means KEY_READ, which
    // does not allow setting or deleting values.
    if (!KeyExists(p->machine, path)) return ERROR_FILE_NOT_FOUND;
    *out = NewHandle(p->machine, path, access ? access : KEY_READ);
    return ERROR_SUCCESS;
}

LSTATUS RegCreateKeyEx(HKEY parent, const char* subKey, DWORD, char*, DWORD, DWORD access, void*, HKEY* out,
                       DWORD* disposition) {
    if (!out) return ERROR_INVALID_PARAMETER_;
    *out = nullptr;
    RegKeyObj scratch;
    RegKeyObj* p = Resolve(parent, &scratch);
    if (!p) return ERROR_INVALID_HANDLE;
    std::string path = JoinKey(p->path, CleanPath(subKey));
    bool existed = KeyExists(p->machine, path);
    // Only a key found in neither part is written. The save comes before the handle is made, so a
    // failed write leaves *out null and nothing to close.
    if (!existed) {
        Store u = LoadUser();
        u.keys.push_back(Key{p->machine, path, {}});
        if (!SaveUser(u)) return ERROR_ACCESS_DENIED;
    }
    if (disposition) *disposition = existed ? REG_OPENED_EXISTING_KEY_ : REG_CREATED_NEW_KEY_;
    *out = NewHandle(p->machine, path, access ? access : KEY_ALL_ACCESS);
    return ERROR_SUCCESS;
}

LSTATUS RegCloseKey(HKEY key) {
    // Predefined roots are never in LiveKeys and own nothing, so closing them does nothing and
    // succeeds.
    if (key == HKEY_LOCAL_MACHINE || key == HKEY_CURRENT_USER || key == HKEY_CLASSES_ROOT) return ERROR_SUCCESS;
    // Erasing first both checks the handle and makes it invalid before the object is freed.
    if (!key || !LiveKeys().erase(key)) return ERROR_INVALID_HANDLE;
    key->magic = 0;
    delete key;
    return ERROR_SUCCESS;
}

LSTATUS RegQueryValueEx(HKEY key, const char* name, DWORD*, DWORD* type, BYTE* data, DWORD* size) {
    RegKeyObj scratch;
    RegKeyObj* k = Resolve(key, &scratch);
    if (!k) return ERROR_INVALID_HANDLE;
    // A null name means the default value, the same as an empty one.
    std::string n = name ? name : "";
    for (const Value& v : MergedValues(k->machine, k->path))
        if (EqualNoCase(v.name, n)) return CopyData(v, type, data, size);
    return ERROR_FILE_NOT_FOUND;
}

LSTATUS RegSetValueEx(HKEY key, const char* name, DWORD, DWORD type, const BYTE* data, DWORD size) {
    RegKeyObj scratch;
    RegKeyObj* k = Resolve(key, &scratch);
    if (!k) return ERROR_INVALID_HANDLE;
    if ((k->access & KEY_SET_VALUE) == 0) return ERROR_ACCESS_DENIED;
    if (!data && size) return ERROR_INVALID_PARAMETER_;
    // Keeps each REG_DWORD set here at the four bytes its dword: text form needs.
    if (type == REG_DWORD && size != 4) return ERROR_INVALID_PARAMETER_;
    Value v;
    v.name = name ? name : "";
    v.type = type;
    if (data) v.data.assign(data, data + size);
    if (type == REG_SZ || type == REG_EXPAND_SZ) {
        // Stored with exactly one terminator, whatever the caller counted.
        while (!v.data.empty() && v.data.back() == 0) v.data.pop_back();
        v.data.push_back(0);
    }
    Store u = LoadUser();
    Key* uk = FindKey(u, k->machine, k->path);
    // The key may exist only in the machine part, or only through its subkeys, so its user section
    // is created on the first write.
    if (!uk) {
        u.keys.push_back(Key{k->machine, k->path, {}});
        uk = &u.keys.back();
    }
    if (Value* old = FindValue(*uk, v.name))
        *old = std::move(v);
    else
        uk->values.push_back(std::move(v));
    return SaveUser(u) ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

LSTATUS RegDeleteValue(HKEY key, const char* name) {
    RegKeyObj scratch;
    RegKeyObj* k = Resolve(key, &scratch);
    if (!k) return ERROR_INVALID_HANDLE;
    if ((k->access & KEY_SET_VALUE) == 0) return ERROR_ACCESS_DENIED;
    std::string n = name ? name : "";
    Store u = LoadUser();
    if (Key* uk = FindKey(u, k->machine, k->path))
        for (size_t i = 0; i < uk->values.size(); ++i)
            if (EqualNoCase(uk->values[i].name, n)) {
                // Removing an override uncovers the machine value below it. With 1 in the machine
                // part and 2 in the user part, a delete succeeds and the next query returns 1; a
                // second delete then reaches the check below and is denied.
                uk->values.erase(uk->values.begin() + long(i));
                return SaveUser(u) ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
            }
    if (k->machine) {
        Store m = LoadMachine();
        if (Key* mk = FindKey(m, true, k->path); mk && FindValue(*mk, n)) return ERROR_ACCESS_DENIED;  // read-only part
    }
    return ERROR_FILE_NOT_FOUND;
}

LSTATUS RegDeleteKey(HKEY parent, const char* subKey) {
    RegKeyObj scratch;
    RegKeyObj* p = Resolve(parent, &scratch);
    if (!p) return ERROR_INVALID_HANDLE;
    std::string path = JoinKey(p->path, CleanPath(subKey));
    if (path.empty() || !subKey || !*subKey) return ERROR_ACCESS_DENIED;
    // The checks run before anything is loaded for change. Once the key is known to exist, to have
    // no subkeys and to be absent from the machine part, it must have a section of its own in the
    // user part, which the loop removes with all its values.
    if (!KeyExists(p->machine, path)) return ERROR_FILE_NOT_FOUND;
    if (!SubKeys(p->machine, path).empty()) return ERROR_ACCESS_DENIED;  // only a key without subkeys
    if (p->machine && KeyIn(LoadMachine(), true, path)) return ERROR_ACCESS_DENIED;
    Store u = LoadUser();
    for (size_t i = 0; i < u.keys.size(); ++i)
        if (u.keys[i].machine == p->machine && EqualNoCase(u.keys[i].path, path)) {
            u.keys.erase(u.keys.begin() + long(i));
            break;
        }
    return SaveUser(u) ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

LSTATUS RegEnumValue(HKEY key, DWORD index, char* name, DWORD* nameSize, DWORD*, DWORD* type, BYTE* data,
                     DWORD* dataSize) {
    RegKeyObj scratch;
    RegKeyObj* k = Resolve(key, &scratch);
    if (!k) return ERROR_INVALID_HANDLE;
    // The list is built anew on every call, so a change between calls can shift the indexes. A
    // loop that deletes as it goes has to account for that.
    std::vector<Value> values = MergedValues(k->machine, k->path);
    if (index >= values.size()) return ERROR_NO_MORE_ITEMS;
    const Value& v = values[index];
    // The name is copied first, so name and *nameSize are already filled in when the data turns
    // out not to fit.
    if (LSTATUS s = CopyName(v.name, name, nameSize); s != ERROR_SUCCESS) return s;
    if (!data && !dataSize) {
        if (type) *type = v.type;
        return ERROR_SUCCESS;
    }
    return CopyData(v, type, data, dataSize);
}

LSTATUS RegEnumKeyEx(HKEY key, DWORD index, char* name, DWORD* nameSize, DWORD*, char* cls, DWORD* clsSize, void*) {
    RegKeyObj scratch;
    RegKeyObj* k = Resolve(key, &scratch);
    if (!k) return ERROR_INVALID_HANDLE;
    std::vector<std::string> keys = SubKeys(k->machine, k->path);
    if (index >= keys.size()) return ERROR_NO_MORE_ITEMS;
    // Keys have no class here, so a caller that asks for one gets an empty string.
    if (cls && clsSize && *clsSize) {
        cls[0] = 0;
        *clsSize = 0;
    }
    return CopyName(keys[index], name, nameSize);
}

// Takes effect from the next call, since the files are read each time. An empty string brings back
// the default location. Open handles stay valid and then refer to the same paths in the new files.
void SetRegistryFiles(const std::string& machineFile, const std::string& userFile) {
    MachineOverride() = machineFile;
    UserOverride() = userFile;
}

std::string MachineRegistryFile() { return MachineFile(); }
std::string UserRegistryFile() { return UserFile(); }

}  // namespace plat
