/*
 * Resolves file names and options for the editors: it expands "~" names, makes paths absolute,
 * searches "+"-separated directory lists and parses options from cad.rc and the command line. A
 * PathList is filled from its default text by build when first needed, and path_set_list, which
 * the -p and -k options also reach, changes it. path_parse_options joins the parts: it finds
 * cad.rc through path_rc_list, then gives parse_words first that file's words and then the command
 * line's. Static buffers hold the settings file's name and the last formatted message, so a later
 * call overwrites them.
 */
#include "edpath.h"

#include <climits>
#include <cstdarg>
#include <cstring>
#include <string>
#include <vector>

#include "edmem.h"
#include "edstring.h"
#include "edutil.h"
#include "plat/paths.h"
#include "plat/profile.h"
#include "plat/registry.h"

// The default entries are ".", "~" and a folder below the home of "~p3", searched in that order.
// They are expanded when the list is built, so "." stands for the directory current at that
// moment.
PathList path_rc_list = {".+~+~p3\\kvd\\lib", nullptr, nullptr};
PathList path_k_list = {".+~+~p3\\kvd\\lib", nullptr, nullptr};
PathList path_symbol_list = {".+~+~p3\\library\\default", nullptr, nullptr};

namespace {
char g_settings_file[260];
char* g_tilde_cache = nullptr;
char g_error[200];
const char kNoMemory[] = "Not enough memory";

bool is_white(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

const char* error_text(const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(g_error, sizeof g_error, format, ap);
    va_end(ap);
    return g_error;
}

// Hands a result to the caller: into its buffer, or as a new block.
std::size_t give(const std::string& s, char** out, std::size_t size) {
    if (!out) return s.size();
    // A buffer with a size gets at most size - 1 characters, and the length returned is that of
    // the cut text: "hello" into 4 bytes leaves "hel" and returns 3. A null *out or a size of 0
    // gets a new block instead.
    if (*out && size) {
        std::size_t n = s.size() < size - 1 ? s.size() : size - 1;
        std::memcpy(*out, s.data(), n);
        (*out)[n] = 0;
        return n;
    }
    *out = string_nalloc(s.c_str(), s.size());
    return *out ? s.size() : 0;
}

// An empty dir gives a rooted name. canon depends on that for a path such as "\x" without a drive,
// where base is empty.
std::string dircat(const std::string& dir, const char* name) {
    while (path_is_sep(*name)) {
        ++name;
        break;  // only one leading separator is dropped
    }
    std::string r = dir;
    if (r.empty() || !path_is_sep(r.back())) r += PATH_SEP;
    return r + name;
}

// The name is joined on before the tilde is looked at. In "~p3\kvd" the part up to the first
// separator, "~p3", gives way to its home, and "kvd" is joined to that.
std::string expand_tilde(const char* path, const char* name) {
    std::string s = name ? dircat(path, name) : std::string(path);
    if (s.empty() || s[0] != '~') return s;
    std::size_t sep = s.find_first_of("\\/");
    std::string tilde = s.substr(0, sep);
    std::string home = path_tilde_home(tilde.c_str());
    if (sep == std::string::npos || sep + 1 >= s.size()) return home;
    return dircat(home, s.c_str() + sep + 1);
}

// Works in three steps: expand the tilde, put the current directory before a relative name, then
// merge separators and resolve "." and "..". An empty path stays empty, which path_search takes as
// no directory at all.
std::string canon(const char* path, const char* name) {
    std::string s = expand_tilde(path, name);
    if (s.empty()) return s;
    // Two backslashes in a row mark a network name, which is returned with only its tilde
    // expanded, since merging separators would destroy its prefix.
    bool unc = s.find("\\\\") != std::string::npos;
    if (s[0] != '~') {
        std::string drive, rest;
        if (is_alpha(s[0]) && s[1] == ':') {
            drive = s.substr(0, 2);
            rest = s.substr(2);
        } else {
            rest = s;
        }
        char cwd[1024];
        plat::DWORD n = plat::GetCurrentDirectory(sizeof cwd, cwd);
        bool found = n > 0 && n < sizeof cwd;
        std::string base = drive;
        bool rooted = !rest.empty() && path_is_sep(rest[0]);
        if (found && !rooted) base += cwd;
        if (unc) {
            // a network name stays as it is
        } else if (!rest.empty() && (found || rooted)) {
            s = dircat(base, rest.c_str());
        } else {
            s = base + rest;
        }
    }
    if (unc) return s;
    std::string c;
    for (char ch : s) {
        if (path_is_sep(ch)) {
            if (!c.empty() && c.back() == PATH_SEP) continue;
            c += PATH_SEP;
        } else {
            c += ch;
        }
    }
    if (c[0] == '~') return c;
    // Index of the root separator, 0 for "\x" and 2 for "c:\x". A path of neither form is returned
    // with its "." and ".." still in it.
    std::size_t root;
    if (c[0] == PATH_SEP)
        root = 0;
    else if (c.size() >= 3 && is_alpha(c[0]) && c[1] == ':' && c[2] == PATH_SEP)
        root = 2;
    else
        return c;
    // Drop "." and ".." components; the root separator always stays.
    std::vector<std::string> parts;
    std::size_t i = root + 1;
    while (i <= c.size()) {
        std::size_t j = c.find(PATH_SEP, i);
        if (j == std::string::npos) j = c.size();
        std::string part = c.substr(i, j - i);
        if (part == ".") {
        } else if (part == "..") {
            // "c:\a\b\..\c" keeps a and c, giving "c:\a\c". A ".." with nothing left to drop is
            // ignored, so the path cannot climb above its root.
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() || j < c.size()) {
            parts.push_back(part);
        }
        i = j + 1;
    }
    std::string r = c.substr(0, root + 1);
    for (std::size_t k = 0; k < parts.size(); ++k) {
        if (k) r += PATH_SEP;
        r += parts[k];
    }
    if (c.size() > root + 1 && c.back() == PATH_SEP && !parts.empty() && r.back() != PATH_SEP) r += PATH_SEP;
    return r;
}

// Empty pieces are kept: "a++b" gives three, and an empty text gives one. path_list_remove needs
// this, as it finds a directory's text by the directory's index.
std::vector<std::string> split_pieces(const char* text, const char* seps) {
    std::vector<std::string> pieces;
    std::string cur;
    for (const char* p = text;; ++p) {
        if (!*p || std::strchr(seps, *p)) {
            pieces.push_back(cur);
            cur.clear();
            if (!*p) break;
        } else {
            cur += *p;
        }
    }
    return pieces;
}

char** make_array(const std::vector<std::string>& v) {
    auto** a = static_cast<char**>(nu_calloc(v.size() + 1, sizeof(char*)));
    if (!a) return nullptr;
    for (std::size_t i = 0; i < v.size(); ++i) {
        a[i] = string_nalloc(v[i].c_str(), v[i].size());
        if (!a[i]) return free_array(a);
    }
    return a;
}

// Fills a list from its default text on first use; null means the list is ready. Non-null dirs is
// the mark of a built list, so one set to be empty is not refilled with the defaults.
const char* build(PathList* list) {
    if (list->dirs) return nullptr;
    char** dirs = path_expand_list(list->default_text, "+");
    char* text = string_dup(list->default_text);
    if (!dirs || !text) {
        free_array(dirs);
        nu_free(text);
        return kNoMemory;
    }
    nu_free(list->text);
    list->text = text;
    list->dirs = dirs;
    return nullptr;
}

// Words of a text as the option lines split them; quote handling is shared by both splitters.
std::vector<std::string> split(const char* text, bool command_line) {
    std::vector<std::string> words;
    const char* p = text;
    auto sep = [&](char c) { return command_line ? (c == ' ' || c == '\t') : is_white(c); };
    for (;;) {
        while (*p && sep(*p)) ++p;
        if (!*p) break;
        std::string w;
        char quote = 0;
        while (*p && (quote || !sep(*p))) {
            if (command_line && *p == '\\') {
                std::size_t run = 0;
                while (p[run] == '\\') ++run;
                // Before a double quote, each pair of backslashes gives one, and an odd one left
                // over makes the quote literal: three and a quote give one backslash and a quote.
                // Other runs are kept, so "c:\dir" needs no doubling.
                if (p[run] == '"') {
                    w.append(run / 2, '\\');
                    p += run;
                    if (run % 2) {
                        w += '"';
                        ++p;
                    }
                } else {
                    w.append(run, '\\');
                    p += run;
                }
                continue;
            }
            if (quote) {
                if (*p == quote)
                    quote = 0;
                else
                    w += *p;
            } else if (*p == '"' || *p == '\'') {
                quote = *p;
            } else {
                w += *p;
            }
            ++p;
        }
        words.push_back(w);
    }
    return words;
}
}  // namespace

const char* path_settings_file() {
    char home[262] = "";
    plat::HKEY key = nullptr;
    if (plat::RegOpenKeyEx(plat::HKEY_CURRENT_USER, "Software\\Tolvex\\Brevinor\\8.5\\Directories", 0, plat::KEY_READ,
                           &key) == plat::ERROR_SUCCESS) {
        // At most 260 of the 262 bytes are filled, and home[260] is cleared below, so a value
        // stored without a terminator still ends.
        plat::DWORD type = 0, size = 260;
        if (plat::RegQueryValueEx(key, "Home Dir", nullptr, &type, reinterpret_cast<plat::BYTE*>(home), &size) !=
                plat::ERROR_SUCCESS ||
            type != plat::REG_SZ)
            home[0] = 0;
        home[260] = 0;
        plat::RegCloseKey(key);
    }
    std::string dir = home;
    if (!dir.empty() && !path_is_sep(dir.back())) dir += PATH_SEP;
    std::string program = plat::PathFileName(plat::ProgramPath());
    std::string file = "durodid4.ini";
    if (!program.empty()) {
        std::size_t dot = program.rfind('.');
        if (dot != std::string::npos && dot > 0) program.resize(dot);
        file = program + ".ini";
    }
    std::snprintf(g_settings_file, sizeof g_settings_file, "%s%s", dir.c_str(), file.c_str());
    return g_settings_file;
}

// The result belongs to the cache and is good until the next call or until the remembered blocks
// are freed, so a caller that keeps it must copy it.
const char* path_tilde_home(const char* tilde_name) {
    char buf[1024];
    // The default of one blank is trimmed away below, so a missing entry and a blank one both lead
    // to the built-in directory.
    plat::GetPrivateProfileString("Brevinor", tilde_name, " ", buf, sizeof buf, path_settings_file());
    std::string v = buf;
    while (!v.empty() && is_white(v.back())) v.pop_back();
    std::size_t b = 0;
    while (b < v.size() && is_white(v[b])) ++b;
    v = v.substr(b);
    if (v.empty()) v = "c:\\gravlin";
    char* copy = string_dup(v.c_str());
    // When the remembered blocks were freed together, the cache went with them.
    if (g_tilde_cache && memdump_remove(g_tilde_cache)) nu_free(g_tilde_cache);
    g_tilde_cache = copy;
    memdump_add(copy);
    return copy ? copy : "c:\\gravlin";
}

std::size_t path_expand_tilde(const char* path, const char* name, char** out, std::size_t size) {
    return give(expand_tilde(path, name), out, size);
}

std::size_t path_canon(const char* path, const char* name, char** out, std::size_t size) {
    return give(canon(path, name), out, size);
}

std::size_t path_dircat(const char* dir, const char* name, char** out, std::size_t size) {
    // The name may lie inside the output buffer: build the result aside first.
    std::string d = dir;
    std::string n = name;
    while (!n.empty() && path_is_sep(n[0])) {
        n.erase(0, 1);
        break;
    }
    if (out && *out && size) {
        // In a buffer the dir has first claim on the room, then the separator, then the name: with
        // "c:\lib" and "abc" in 8 bytes, dir and separator fill all 7 characters and nothing of
        // the name fits.
        std::size_t room = size - 1;
        if (d.size() > room) d.resize(room);
        std::string r = d;
        if (r.empty() || !path_is_sep(r.back())) {
            if (r.size() < room) r += PATH_SEP;
        }
        if (n.size() > room - r.size()) n.resize(room - r.size());
        return give(r + n, out, size);
    }
    return give(dircat(d, n.c_str()), out, size);
}

char* path_find_ext(const char* name) {
    const char* dot = std::strrchr(path_file_part(name), '.');
    return const_cast<char*>(dot);
}

char* path_strip_ext(char* name, const char* ext) {
    char* dot = path_find_ext(name);
    if (dot && (!ext || std::strcmp(dot, ext) == 0)) *dot = 0;
    return name;
}

const char* path_last_separator(const char* path) {
    const char* a = std::strrchr(path, '\\');
    const char* b = std::strrchr(path, '/');
    return a > b ? a : b;
}

const char* path_file_part(const char* path) {
    if (const char* s = path_last_separator(path)) return s + 1;
    if (const char* c = std::strrchr(path, ':')) return c + 1;
    return path;
}

// Cuts the text in place: "c:\a\b" becomes "c:\a", "c:\b" becomes "c:\" and a bare file name
// becomes empty.
char* path_dir_part(char* path) {
    char* file = const_cast<char*>(path_file_part(path));
    std::size_t at = std::size_t(file - path);
    // Within the first four characters the separator is the root and stays (X:\, \).
    if (at > 3 && path_is_sep(file[-1])) --file;
    *file = 0;
    return path;
}

char** path_expand_list(const char* text, const char* separators) {
    std::vector<std::string> pieces = split_pieces(text, separators);
    for (std::string& p : pieces) p = canon(p.c_str(), nullptr);
    return make_array(pieces);
}

const char* path_set_list(PathList* list, const char* text) {
    std::string t = text ? text : "";
    if (!t.empty()) {
        // A leading "+" puts the text after the present list and a trailing one puts it before;
        // otherwise it replaces the list. With ".+~" in place, "+c:\x" gives ".+~+c:\x" and
        // "c:\x+" gives "c:\x+.+~". A list not yet built counts as its default text.
        std::string cur = list->text ? list->text : list->default_text;
        if (t[0] == '+')
            t = cur + t;
        else if (t.back() == '+')
            t += cur;
    }
    // An empty text has to bypass path_expand_list, which would make one empty entry of it, and
    // path_search would then try the bare name. The single null is a list with no directories.
    char** dirs = t.empty() ? static_cast<char**>(nu_calloc(1, sizeof(char*))) : path_expand_list(t.c_str(), "+");
    char* copy = string_nalloc(t.c_str(), t.size());
    if (!dirs || !copy) {
        free_array(dirs);
        nu_free(copy);
        return kNoMemory;
    }
    nu_free(list->text);
    free_array(list->dirs);
    list->text = copy;
    list->dirs = dirs;
    return nullptr;
}

const char* path_set_rc_path(const char* text) { return path_set_list(&path_rc_list, text); }
const char* path_set_k_path(const char* text) { return path_set_list(&path_k_list, text); }
const char* path_set_symbol_path(const char* text) { return path_set_list(&path_symbol_list, text); }

char** path_list_copy(PathList* list) {
    if (build(list)) return nullptr;
    return copy_array(list->dirs);
}

char* path_list_text(PathList* list) {
    if (build(list)) return nullptr;
    return string_dup(list->text);
}

char* path_list_join(char* const* dirs) {
    std::string t;
    for (char* const* p = dirs; p && *p; ++p) {
        if (p != dirs) t += '+';
        t += *p;
    }
    return string_nalloc(t.c_str(), t.size());
}

int path_list_remove(PathList* list, const char* dir) {
    if (build(list)) return 0;
    std::string want = canon(dir, nullptr);
    for (int i = 0; list->dirs[i]; ++i) {
        if (string_cmpi(list->dirs[i], want.c_str()) != 0) continue;
        nu_free(list->dirs[i]);
        for (int k = i; list->dirs[k]; ++k) list->dirs[k] = list->dirs[k + 1];
        // The text must lose the piece of the same index: with i at 1, ".+~+c:\x" becomes
        // ".+c:\x".
        std::vector<std::string> pieces = split_pieces(list->text, "+");
        if (std::size_t(i) < pieces.size()) pieces.erase(pieces.begin() + i);
        std::string t;
        for (std::size_t k = 0; k < pieces.size(); ++k) t += (k ? "+" : "") + pieces[k];
        if (char* copy = string_nalloc(t.c_str(), t.size())) {
            nu_free(list->text);
            list->text = copy;
        }
        return 1;
    }
    return 0;
}

void path_list_clear(PathList* list) {
    nu_free(list->text);
    free_array(list->dirs);
    list->text = nullptr;
    list->dirs = nullptr;
}

void path_list_assign(PathList* to, const PathList* from) {
    // Both copies are made before the target is cleared, so assigning a list to itself keeps its
    // content.
    char* text = from->text ? string_dup(from->text) : nullptr;
    char** dirs = from->dirs ? copy_array(from->dirs) : nullptr;
    path_list_clear(to);
    to->text = text;
    to->dirs = dirs;
}

void path_list_take(PathList* to, PathList* from) {
    // The target is cleared first, so from must be a different list. It ends up owning nothing,
    // and its next use goes back to its own default text.
    path_list_clear(to);
    to->text = from->text;
    to->dirs = from->dirs;
    from->text = nullptr;
    from->dirs = nullptr;
}

void path_lists_reset() {
    path_list_clear(&path_rc_list);
    path_list_clear(&path_k_list);
    path_list_clear(&path_symbol_list);
}

int path_search(const char* name, const char* const* exts, const char* const* dirs, char* out, std::size_t size) {
    static const char* const kNoExt[] = {"", nullptr};
    if (!exts) exts = kNoExt;
    // Directories are the outer loop, so a file in an earlier directory wins over one with an
    // earlier extension further on. A null dirs finds nothing.
    for (const char* const* d = dirs; d && *d; ++d) {
        std::string cand = **d ? dircat(*d, name) : std::string(name);
        for (const char* const* e = exts; *e; ++e) {
            std::string file = cand + *e;
            if (plat::FileExists(file)) {
                // give writes through o, so out must be a buffer with a size above 0; otherwise
                // the name would go into a new block that the caller never sees.
                char* o = out;
                give(file, &o, size);
                return 1;
            }
        }
    }
    return 0;
}

std::FILE* path_open(const char* name, const char* const* exts, const char* mode, const char* const* dirs,
                     char** full) {
    // The caller gets a new block in *full and must free it even when null is returned: after a
    // failed search it holds the name as asked for.
    static const char* const kNoExt[] = {"", nullptr};
    // A name is never cut: a shorter one would be another file.
    std::string n = name;
    if (exts) {
        std::vector<char> b(n.begin(), n.end());
        b.push_back(0);
        n = path_strip_ext(b.data(), nullptr);
    } else {
        exts = kNoExt;
    }
    bool reading = mode[0] == 'r';
    *full = nullptr;
    if (!reading) {
        std::string f = canon(n.c_str(), nullptr) + exts[0];
        *full = string_dup(f.c_str());
        return std::fopen(plat::ResolvePath(f).c_str(), mode);
    }
    std::string one;
    const char* single[] = {"", nullptr};
    if (!dirs || path_file_part(n.c_str()) != n.c_str()) {
        // A name with a directory part, or a search without a list, has one place to look. The
        // single empty directory makes path_search take the absolute name as it stands.
        one = canon(n.c_str(), nullptr);
        n = one;
        dirs = single;
    }
    char found[PATH_MAX];
    if (path_search(n.c_str(), exts, dirs, found, sizeof found)) {
        *full = string_dup(found);
        return std::fopen(plat::ResolvePath(found).c_str(), mode);
    }
    *full = string_dup(name);
    return nullptr;
}

const char* path_split_words(const char* text, int* count, char*** words) {
    std::vector<std::string> v = split(text, false);
    // One block holds the null-ended pointer array and then the texts, so one nu_free releases it
    // all. With 8-byte pointers, "a bc" takes 3 * 8 + 2 + 3 = 29 bytes.
    std::size_t bytes = (v.size() + 1) * sizeof(char*);
    for (const std::string& w : v) bytes += w.size() + 1;
    auto** block = static_cast<char**>(nu_malloc(bytes));
    if (!block) return kNoMemory;
    char* p = reinterpret_cast<char*>(block + v.size() + 1);
    for (std::size_t i = 0; i < v.size(); ++i) {
        block[i] = p;
        std::memcpy(p, v[i].c_str(), v[i].size() + 1);
        p += v[i].size() + 1;
    }
    block[v.size()] = nullptr;
    *count = int(v.size());
    *words = block;
    return nullptr;
}

const char* path_split_command_line(const char* text, int* count, char*** words) {
    char** a = make_array(split(text, true));
    if (!a) return kNoMemory;
    int n = 0;
    while (a[n]) ++n;
    *count = n;
    *words = a;
    return nullptr;
}

const char* path_read_rc_options(const char* program, int* count, char*** words, char** full) {
    *count = 0;
    *words = nullptr;
    *full = nullptr;
    if (const char* err = build(&path_rc_list)) return err;
    char* found = nullptr;
    std::FILE* f = path_open("cad.rc", nullptr, "r", path_rc_list.dirs, &found);
    // A cad.rc that cannot be opened is no error: null is returned and words stays null, which
    // tells path_parse_options that there is nothing to parse.
    if (!f) {
        nu_free(found);
        return nullptr;
    }
    *full = found;
    std::string line;
    bool have = false;
    std::size_t plen = program ? std::strlen(program) : 0;
    if (plen) {
        while (char* l = ugetline(f, UGETLINE_STRIP, nullptr)) {
            if (std::strncmp(l, program, plen) != 0) continue;
            have = true;
            line = l;
            // The loop repeats while the joined line ends in "@" again. "ed -p a+@" followed by
            // "b" becomes "ed -p a+b".
            while (!line.empty() && line.back() == '@') {
                // The next line goes on where the "@" stood: a search list broken after a "+"
                // continues, a blank before the "@" starts a new word.
                line.pop_back();
                char* next = ugetline(f, UGETLINE_STRIP, nullptr);
                if (!next) break;
                line += next;
            }
            break;
        }
    }
    std::fclose(f);
    if (!have) return nullptr;
    return path_split_words(line.c_str(), count, words);
}

const char* path_parse_option_specs(int n, const PathOptionSpec* specs, PathOption* records) {
    for (int i = 0; i < n; ++i) {
        // A spec is a name, an optional mark and an optional conversion. "-p %(s)" gives the name
        // "-p" and the format "%s", and the parentheses ask for the callback.
        const char* p = specs[i].text;
        PathOption& r = records[i];
        r = PathOption{};
        while (*p == ' ') ++p;
        const char* start = p;
        if (*p) ++p;
        while (is_alpha(*p) || (*p >= '0' && *p <= '9')) ++p;
        r.name = string_nalloc(start, std::size_t(p - start));
        if (!r.name) {
            path_free_option_records(i, records);
            return kNoMemory;
        }
        r.mark = *p;
        if (*p == '!' || *p == '^') ++p;
        while (*p == ' ') ++p;
        r.target = specs[i].target;
        if (p[0] == '%') {
            char letter = p[1];
            if (letter == '(' && p[2] && p[3] == ')') {
                letter = p[2];
                r.has_callback = 1;
                r.callback = specs[i].callback;
            }
            // strchr finds the terminator too, so a zero letter is ruled out separately. Without a
            // known letter the format stays empty and the option is a flag.
            if (std::strchr("scdfox", letter) && letter) {
                r.format[0] = '%';
                r.format[1] = letter;
                r.format[2] = 0;
            } else {
                r.has_callback = 0;
                r.callback = nullptr;
            }
        }
    }
    return nullptr;
}

void path_free_option_records(int n, PathOption* records) {
    for (int i = 0; i < n; ++i) {
        nu_free(records[i].name);
        records[i].name = nullptr;
    }
}

namespace {
const char* conversion_name(char letter) {
    switch (letter) {
    case 'c': return "character (%c)";
    case 'd': return "decimal (%d)";
    case 'f': return "floating (%f)";
    case 'o': return "octal (%o)";
    default: return "hexadecimal (%x)";
    }
}

const char* parse_words(std::vector<PathOption>& opts, int* argc, char*** argv) {
    // Word 0 is the program's name or stands in its place. On return the array begins one word
    // before the first unused one: from ed -p x f the caller is left with x f and a count of 2.
    int i = 1;
    const char* err = nullptr;
    while (i < *argc && ((*argv)[i][0] == '-' || (*argv)[i][0] == '+')) {
        const char* word = (*argv)[i++];
        PathOption* o = nullptr;
        // The first name that begins the word wins, so the order of the records matters: with "-p"
        // ahead of "-pa", the word "-pa" is read as "-p" with the argument "a".
        for (PathOption& c : opts)
            if (std::strncmp(word, c.name, std::strlen(c.name)) == 0) {
                o = &c;
                break;
            }
        if (!o) {
            err = error_text("Unrecognized option: %s", word);
            break;
        }
        if (!o->format[0]) {
            // A flag becomes 0 with "!", is turned over with "^" and is otherwise set to 1; its
            // target must be an int.
            if (int* t = static_cast<int*>(o->target)) *t = o->mark == '!' ? 0 : o->mark == '^' ? !*t : 1;
            continue;
        }
        const char* arg = word + std::strlen(o->name);
        if (!*arg) {
            if (i >= *argc) {
                err = error_text("Missing argument to %s", o->name);
                break;
            }
            arg = (*argv)[i++];
        }
        char letter = o->format[1];
        // Without a callback the string is not copied: the target gets a pointer into the words,
        // which must therefore outlive it.
        if (letter == 's') {
            if (o->has_callback && o->callback)
                err = o->callback(arg);
            else if (o->target)
                *static_cast<const char**>(o->target) = arg;
            if (err) break;
            continue;
        }
        union {
            int d;
            char c;
            float f;
            unsigned u;
        } v{};
        void* dst = letter == 'd'   ? (void*)&v.d
                    : letter == 'c' ? (void*)&v.c
                    : letter == 'f' ? (void*)&v.f
                                    : (void*)&v.u;
        if (std::sscanf(arg, o->format, dst) != 1) {
            err = error_text("Bad conversion of %s argument following %s option", conversion_name(letter), o->name);
            break;
        }
        if (o->has_callback && o->callback) {
            if ((err = o->callback(dst))) break;
        } else if (o->target) {
            std::size_t sz = letter == 'c' ? 1 : sizeof(int);
            std::memcpy(o->target, dst, sz);
        }
    }
    // The words left start after the one the parse stopped at (or failed on).
    *argc -= i - 1;
    *argv += i - 1;
    return err;
}

const char* path_p_callback(const void* v) { return path_set_symbol_path(static_cast<const char*>(v)); }
const char* path_k_callback(const void* v) { return path_set_k_path(static_cast<const char*>(v)); }
}  // namespace

const char* path_parse_options(const char* program, int* argc, char*** argv, char** full, int n,
                               const PathOptionSpec* specs) {
    std::vector<PathOptionSpec> all(specs, specs + n);
    all.push_back({"-p %(s)", nullptr, path_p_callback});
    all.push_back({"-k %(s)", nullptr, path_k_callback});
    std::vector<PathOption> opts(all.size());
    if (const char* err = path_parse_option_specs(int(all.size()), all.data(), opts.data())) return err;
    const char* err = nullptr;
    if (full) *full = nullptr;
    if (program) {
        int rc_count = 0;
        char** rc_words = nullptr;
        char* rc_full = nullptr;
        err = path_read_rc_options(program, &rc_count, &rc_words, &rc_full);
        if (full)
            *full = rc_full;
        else
            nu_free(rc_full);
        if (!err && rc_words) {
            // String options may now point into these words, so the block joins the remembered
            // ones instead of being freed here.
            memdump_add(rc_words);
            int left = rc_count;
            char** rest = rc_words;
            err = parse_words(opts, &left, &rest);
            // Word 0 is counted in left, so more than 1 means that words which are no options
            // follow. On the command line such words are allowed and go back through argc and
            // argv.
            if (!err && left > 1) err = "Unrecognized arguments in cad.rc file";
        }
    }
    // The command line comes second and so overrides what cad.rc set, or adds to a list with "+".
    // An error from cad.rc keeps it from being parsed.
    if (!err) err = parse_words(opts, argc, argv);
    path_free_option_records(int(opts.size()), opts.data());
    return err;
}
