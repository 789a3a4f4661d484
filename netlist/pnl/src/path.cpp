// Search paths, file lookup along them, the option file, tilde expansion and path pieces.
// Names are Windows paths: "/" and "\" are both separators, and "\" is what the library
// writes. Files are opened through the platform layer, which maps such names onto this
// file system and falls back to a case-insensitive match.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "internal.h"
#include "plat/paths.h"
#include "plat/profile.h"
#include "plat/registry.h"

// Keeps three "+" lists of directories, each in expanded form and as given, and opens files by
// trying the directories of a list in order. Text enters through SetPath, where addWords splits it
// and exptilde replaces tilde words with directories from an ini file, read through a small cache.
// The lists are built from defaults at first use, and PathFree drops lists and cache so that later
// calls build them anew. CReadRc looks for a program's entry in an option file along its own list.
// The remaining functions cut, join and normalise names.
#define XXMODULE "netlist/pnl/src/path"

// Status of the latest SetPath run: 0, -1 when a word could not be expanded, -2 when memory ran
// out. Building a default list runs SetPath too and so resets it.
int PathStatus = 0;

namespace {
// Both strings are heap-owned "+" lists. A null expanded string means that the list has not been
// built yet, which is what makeDefault tests.
struct SearchPathList {
    char* expanded = nullptr;
    char* given = nullptr;
};
SearchPathList dataPath, kitPath, rcPath;
const char* const kDataDefault = ".+~+~p3\\library\\default";
const char* const kKitDefault = ".+~+~p3\\kvd\\lib";
const char* const kUnknownDir = "c:/gravlin";

// PathOpen hands out the address of this buffer as the full name, so a name in it lasts only until
// the next attempt to open a file.
char fullNameBuffer[600];

struct TildePair {
    char* word;
    char* dir;
};
char* tildeHome = nullptr;
// The first tildeCount entries are in use. Unset words are cached too, with the default directory,
// so an edit of the ini file shows only after PathFree.
TildePair tildeCache[19];
int tildeCount = 0;
char homeIni[261];
bool homeIniMade = false;

// Option-file words handed to get_args stay alive until xxfreestatic: "%s" options keep
// pointers into them.
struct RcWords {
    int argc;
    char** argv;
    RcWords* next;
};
RcWords* rcKept = nullptr;
char rcFound[600];

bool hasDrive(const char* p) { return p && xxisletter(p[0]) && p[1] == ':'; }

// The ini file is named after the running program: the home directory C:\home and the program
// net.exe give C:\home\net.ini. The name is worked out once and kept until PathFree clears
// homeIniMade.
const char* homeIniFile() {
    if (homeIniMade) return homeIni;
    homeIniMade = true;
    std::string dir = plat::ProductHomeDir();
    if (!dir.empty()) dir += "\\";
    std::string prog = plat::PathFileName(plat::ProgramPath());
    if (prog.empty()) {
        prog = "brv85.ini";
    } else {
        size_t dot = prog.rfind('.');
        // A dot in first place belongs to the name itself and does not start an extension.
        if (dot != std::string::npos && dot > 0) prog.resize(dot);
        prog += ".ini";
    }
    std::string file = dir + prog;
    snprintf(homeIni, sizeof homeIni, "%s", file.c_str());
    return homeIni;
}

// The directory of a tilde key ("~" or an upper-cased word such as "~P3").
char* readTildeKey(const char* key) {
    char value[256] = {0};
    plat::GetPrivateProfileString("BREVINOR", key, "", value, sizeof value, homeIniFile());
    // An empty value counts as unset. Found value and default are both returned as heap copies, so
    // the owner can free either.
    if (value[0]) return stralloc(value);
    // An unset word takes the default silently: the netlisters count every message.
    if (xxPathDebug)
        xxlogf("exptilde: no directory for %s in section [BREVINOR] of %s; using %s\n", key, homeIniFile(),
               kUnknownDir);
    return stralloc(kUnknownDir);
}

// Expects the word upper-cased, since cached words are compared exactly. The result stays owned
// here and must not be freed by the caller.
const char* tildeDir(const char* word) {
    for (int i = 0; i < tildeCount; ++i)
        if (strcmp(tildeCache[i].word, word) == 0) {
            if (xxPathDebug) xxlogf("Tilde cache hit: %s=%s\n", word, tildeCache[i].dir);
            return tildeCache[i].dir;
        }
    char* dir = readTildeKey(word);
    if (tildeCount < 19) {
        tildeCache[tildeCount].word = stralloc(word);
        tildeCache[tildeCount].dir = dir;
        return tildeCache[tildeCount++].dir;
    }
    // Beyond the cache the word is read again on every use.
    static char* uncached = nullptr;
    // A directory returned for an uncached word lasts only until the next uncached word; exptilde
    // copies it at once.
    free(uncached);
    uncached = dir;
    return uncached;
}

// Compares whole items by length and bytes, so "lib" is not found in "library+x", and names that
// differ in case count as different.
bool listHas(const char* list, const char* item, size_t len) {
    for (const char* p = list; p && *p;) {
        const char* e = strchr(p, '+');
        size_t n = e ? size_t(e - p) : strlen(p);
        if (n == len && strncmp(p, item, len) == 0) return true;
        if (!e) break;
        p = e + 1;
    }
    return false;
}

// An item already present keeps its place and the call still succeeds. On failure the list is left
// as it was, because the result of realloc is stored only after the test.
bool listAdd(char** list, const char* item, size_t len) {
    if (listHas(*list, item, len)) return true;
    size_t old = strlen(*list);
    // Two extra bytes, for the "+" and the end mark: "a" and "bc" need 1 + 2 + 2 = 5.
    char* p = static_cast<char*>(realloc(*list, old + len + 2));
    if (!p) return false;
    if (old) p[old++] = '+';
    memcpy(p + old, item, len);
    p[old + len] = 0;
    *list = p;
    return true;
}

// Adds the words of a "+" list: an empty item between two "+" is the current directory.
void addWords(const char* text, char** expanded, char** given) {
    std::string_view all(text);
    size_t start = 0, count = 0;
    for (;;) {
        size_t e = all.find('+', start);
        std::string_view item = all.substr(start, e == std::string::npos ? std::string::npos : e - start);
        bool last = e == std::string::npos;
        if (item.empty()) {
            if (count > 0 && !last) item = ".";
        }
        if (!item.empty()) {
            std::string word(item);
            if (!listAdd(given, word.data(), word.size())) PathStatus = -2;
            std::string drive;
            std::string rest = word;
            // exptilde looks for a tilde in the first character only, so a drive is set aside and
            // put back in front of the result.
            if (hasDrive(word.c_str())) {
                drive = word.substr(0, 2);
                rest = word.substr(2);
            }
            char* x = exptilde(rest.c_str());
            if (!x) {
                PathStatus = -1;
            } else {
                std::string full = drive + x;
                free(x);
                if (!listAdd(expanded, full.data(), full.size())) PathStatus = -2;
            }
        }
        ++count;
        if (last) break;
        start = e + 1;
    }
}

// An existing list is left alone, so a path set earlier is not replaced by the default.
bool makeDefault(SearchPathList& l, const char* def) {
    if (l.expanded) return true;
    // The default list's words always expand; only memory can fail, and the list's absence says so.
    (void)SetPath(def, &l.expanded, &l.given);
    return l.expanded != nullptr;
}

// The name is recorded before the attempt, so after a failed search the buffer holds the last name
// tried.
FILE* tryOpen(const char* name, const char* mode) {
    snprintf(fullNameBuffer, sizeof fullNameBuffer, "%s", name);
    if (xxPathDebug) xxlogf("PathOpen: trying: \"%s\"\n", name);
    return xxfopen(name, mode);
}
}  // namespace

FILE* xxfopen(const char* name, const char* mode) {
    if (!name || !*name) return nullptr;
    bool reading = mode && mode[0] == 'r' && !strchr(mode, '+');
    std::string path = reading ? plat::FindPathNoCase(name) : plat::ResolvePath(name);
    if (path.empty()) return nullptr;
    struct stat st {};
    // On Linux fopen can open a directory for reading and only the later reads fail, so a
    // directory is refused here and a search goes on to its next candidate.
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return nullptr;
    return fopen(path.c_str(), mode);
}

// The place of a "+" selects the action. On the list "a+b", "+c" gives "a+b+c", "c+" gives "c+a+b"
// and "c" gives "c"; an empty text gives ".". A null text changes nothing and returns 0. The
// strings may be null at first and may move, so pointers taken earlier go stale.
int SetPath(const char* text, char** expanded, char** given) {
    XXENTER("SetPath");
    PathStatus = 0;
    if (xxPathDebug) xxlogf("SetPath: %s\n", text ? text : "(NULL)");
    if (!text) return PathStatus;
    if (!*expanded) *expanded = stralloc("");
    if (!*given) *given = stralloc("");
    if (!*expanded || !*given) return PathStatus = -2;
    size_t len = strlen(text);
    if (text[0] == '+') {
        addWords(text + 1, expanded, given);
    } else if (len > 0 && text[len - 1] == '+') {
        // New words must come first, so both lists start afresh and the old items are added behind
        // them. listAdd skips an old item that a new word repeats: "b+" on "a+b" gives "b+a".
        char* oldx = *expanded;
        char* oldg = *given;
        *expanded = stralloc("");
        *given = stralloc("");
        std::string words(text, len - 1);
        addWords(words.c_str(), expanded, given);
        for (auto [oldl, newl] : {std::pair{oldx, expanded}, std::pair{oldg, given}}) {
            for (const char* p = oldl; p && *p;) {
                const char* e = strchr(p, '+');
                size_t n = e ? size_t(e - p) : strlen(p);
                if (n && !listAdd(newl, p, n)) PathStatus = -2;
                if (!e) break;
                p = e + 1;
            }
        }
        free(oldx);
        free(oldg);
    } else {
        (*expanded)[0] = 0;
        (*given)[0] = 0;
        addWords(len ? text : ".", expanded, given);
    }
    return PathStatus;
}

int PSetPath(const char* text) {
    XXENTER("PSetPath");
    if (xxPathDebug) xxlogf("PSetPath: string is %s\n", text ? text : "(NULL)");
    // The default is built first, so that "+dir" or "dir+" extends it and not an empty list.
    makeDefault(dataPath, kDataDefault);
    return SetPath(text, &dataPath.expanded, &dataPath.given);
}

int KSetPath(const char* text) {
    XXENTER("KSetPath");
    if (xxPathDebug) xxlogf("KSetPath: string is %s\n", text ? text : "(NULL)");
    makeDefault(kitPath, kKitDefault);
    return SetPath(text, &kitPath.expanded, &kitPath.given);
}

// The string belongs to the list: a later PSetPath may move it and PathFree frees it. When memory
// fails the caller gets "" and not null.
const char* GetDataPath() { return makeDefault(dataPath, kDataDefault) ? dataPath.expanded : ""; }
const char* GetDataPathGiven() { return makeDefault(dataPath, kDataDefault) ? dataPath.given : ""; }
const char* GetKitPath() { return makeDefault(kitPath, kKitDefault) ? kitPath.expanded : ""; }

// A name with a tilde, a drive, a leading separator, ".\" or "..\", or with asgiven set, gets one
// attempt. Other names, even with a directory part, are tried along dirlist until one opens: for
// "a+b\", the name "cell" with defext ".net" is tried as a\cell.net, then as b\cell.net. The
// caller must not free *fullname.
FILE* PathOpen(const char* name, const char* mode, const char* defext, char** fullname, int asgiven,
               const char* dirlist) {
    XXCHECK("PathOpen");
    if (fullname) *fullname = fullNameBuffer;
    if (!name || !*name) return nullptr;
    char nm[600];
    snprintf(nm, sizeof nm, "%s", name);
    // The tests below look for "\" alone, so the separators are unified first.
    for (char* p = nm; *p; ++p)
        if (*p == '/') *p = '\\';
    // Adding the extension ahead of the tilde step works because exptilde ends a tilde word at a
    // dot.
    if (!PathExt(nm) && defext) strncat(nm, defext, sizeof nm - strlen(nm) - 1);
    bool drive = hasDrive(nm);
    if (nm[0] == '~') {
        char* x = exptilde(nm);
        if (!x) return nullptr;
        FILE* f = tryOpen(x, mode);
        free(x);
        return f;
    }
    if (nm[drive ? 2 : 0] == '\\' || drive || asgiven) return tryOpen(nm, mode);
    if (strncmp(nm, ".\\", 2) == 0 || strncmp(nm, "..\\", 3) == 0) return tryOpen(nm, mode);
    for (const char* p = dirlist; p && *p;) {
        const char* e = strchr(p, '+');
        size_t n = e ? size_t(e - p) : strlen(p);
        if (n) {
            std::string cand(p, n);
            if (!xxissep(cand.back())) cand += '\\';
            cand += nm;
            if (cand.size() > 599) cand.resize(599);
            FILE* f;
            // A list may hold its words as they were given, so tilde entries are expanded here.
            if (cand[0] == '~') {
                char* x = exptilde(cand.c_str());
                f = x ? tryOpen(x, mode) : nullptr;
                free(x);
            } else {
                f = tryOpen(cand.c_str(), mode);
            }
            if (f) return f;
        }
        if (!e) break;
        p = e + 1;
    }
    return nullptr;
}

FILE* PathOpenData(const char* name, const char* mode, const char* defext, char** fullname, int asgiven) {
    return PathOpen(name, mode, defext, fullname, asgiven, GetDataPath());
}

// Splits an option-file entry into words; quotes enclose blanks and are dropped.
static int splitWords(const char* text, char*** out) {
    XXText word;
    char** v = nullptr;
    int n = 0;
    const char* p = text;
    for (;;) {
        while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r') ++p;
        if (!*p) break;
        word.clear();
        word.add("", 0);
        char quote = 0;
        for (; *p; ++p) {
            if (quote) {
                if (*p == quote)
                    quote = 0;
                else
                    word.addc(*p);
            } else if (*p == '"' || *p == '\'') {
                quote = *p;
            } else if (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r') {
                break;
            } else {
                word.addc(*p);
            }
        }
        // Room for the new word and the null behind it. If this fails, the words collected so far
        // are still returned.
        char** nv = static_cast<char**>(realloc(v, sizeof(char*) * size_t(n + 2)));
        if (!nv) break;
        v = nv;
        v[n++] = stralloc(word.c_str());
        v[n] = nullptr;
    }
    word.release();
    *out = v;
    return n;
}

// Returns 1 with the words of the first line whose first word is prog; a file without such a line
// does not end the search. The whole line is split, program name included. The caller owns argv
// and releases it with CFreeRc or hands it to xxkeeprc. Without a match the result is 0, argv is
// null and found holds the bare file name.
int CReadRc(const char* fname, const char* prog, int* argc, char*** argv, char** found) {
    XXENTER("CReadRc");
    makeDefault(rcPath, kKitDefault);
    if (xxPathDebug)
        xxlogf("CReadRc: entered:fname = %s, prog = %s, path = %s\n", fname ? fname : "", prog ? prog : "",
               rcPath.expanded ? rcPath.expanded : "");
    char file[32];
    snprintf(file, sizeof file, "%s", fname ? fname : "");
    if (argc) *argc = 0;
    if (argv) *argv = nullptr;
    if (found) {
        snprintf(rcFound, sizeof rcFound, "%s", file);
        *found = rcFound;
    }
    char line[2048];
    for (const char* p = rcPath.expanded; p && *p;) {
        const char* e = strchr(p, '+');
        std::string dir(p, e ? size_t(e - p) : strlen(p));
        char* full = nullptr;
        FILE* f = dir.empty() ? nullptr : PathOpen(file, "r", nullptr, &full, 0, dir.c_str());
        if (f) {
            // Copied because full points into the shared name buffer.
            std::string fullName = full;
            while (fgets(line, sizeof line, f)) {
                char first[100];
                if (sscanf(line, "%99s", first) != 1) continue;
                size_t fl = strlen(first);
                // A name directly followed by the continuation mark, as in "prog@", must still
                // match.
                if (fl && first[fl - 1] == '@') first[fl - 1] = 0;
                if (!prog || strcmp(first, prog) != 0) continue;
                // The entry, with its continuation lines joined in place of each final "@".
                std::string entry = line;
                for (;;) {
                    while (!entry.empty() && (entry.back() == '\n' || entry.back() == '\r')) entry.pop_back();
                    if (entry.empty() || entry.back() != '@') break;
                    // Lines are joined without a blank: "prog -a@" followed by " -b" gives "prog
                    // -a -b", while a next line starting directly with "-b" gives "prog -a-b".
                    entry.pop_back();
                    if (!fgets(line, sizeof line, f)) break;
                    entry += line;
                    if (entry.size() > 2047) entry.resize(2047);
                }
                if (entry.size() > 2047) entry.resize(2047);
                for (char& c : entry)
                    if (c == '\n' || c == '\r') c = ' ';
                fclose(f);
                if (xxPathDebug) xxlogf("CReadRc: found line \"%s\" in %s\n", entry.c_str(), fullName.c_str());
                char** words = nullptr;
                int n = splitWords(entry.c_str(), &words);
                if (argc) *argc = n;
                if (argv)
                    *argv = words;
                else
                    CFreeRc(n, words);
                if (found) {
                    snprintf(rcFound, sizeof rcFound, "%s", fullName.c_str());
                    *found = rcFound;
                }
                return 1;
            }
            fclose(f);
        }
        if (!e) break;
        p = e + 1;
    }
    return 0;
}

// argc must be the count that came with the array, as the loop goes by it and not by the closing
// null.
void CFreeRc(int argc, char** argv) {
    if (!argv) return;
    for (int i = 0; i < argc; ++i) free(argv[i]);
    free(argv);
}

// Keeps the words of an option-file entry alive until xxfreestatic.
void xxkeeprc(int argc, char** argv) {
    RcWords* w = static_cast<RcWords*>(malloc(sizeof(RcWords)));
    if (!w) return;
    w->argc = argc;
    w->argv = argv;
    w->next = rcKept;
    rcKept = w;
}

void xxfreerc() {
    while (rcKept) {
        RcWords* n = rcKept->next;
        CFreeRc(rcKept->argc, rcKept->argv);
        free(rcKept);
        rcKept = n;
    }
}

// Strings obtained from GetDataPath or GetKitPath are gone after this. The next use reads the ini
// file again, under a newly worked out name.
void PathFree() {
    for (SearchPathList* l : {&dataPath, &kitPath, &rcPath}) {
        free(l->expanded);
        free(l->given);
        l->expanded = l->given = nullptr;
    }
    free(tildeHome);
    tildeHome = nullptr;
    for (int i = 0; i < tildeCount; ++i) {
        free(tildeCache[i].word);
        free(tildeCache[i].dir);
    }
    tildeCount = 0;
    homeIniMade = false;
}

// Returns a heap string that the caller frees. "~" alone or before a separator or dot uses the "~"
// key. Otherwise the word up to the first separator or dot is the key: "~p3\lib" looks up "~P3"
// and, with the directory d:\k, gives d:\k\lib. Text without a leading tilde comes back as a copy.
char* exptilde(const char* text) {
    if (!text) return nullptr;
    if (text[0] != '~') return stralloc(text);
    const char* dir;
    const char* rest;
    if (text[1] == 0 || text[1] == '\\' || text[1] == '/' || text[1] == '.') {
        if (!tildeHome) tildeHome = readTildeKey("~");
        dir = tildeHome;
        rest = text + 1;
        if (xxPathDebug) xxlogf("exptilde: found ~, dir = %s, input = %s\n", dir, text);
    } else {
        size_t n = strcspn(text, "/.\\");
        if (n > 1023) n = 1023;
        std::string word(text, n);
        strtoupper(word.data());
        if (xxPathDebug) xxlogf("exptilde: tuid = %s, input = %s\n", word.c_str(), text);
        dir = tildeDir(word.c_str());
        rest = text + n;
    }
    size_t dl = strlen(dir);
    if (dl && xxissep(dir[dl - 1]) && xxissep(rest[0])) ++rest;
    size_t rl = strlen(rest);
    char* out = static_cast<char*>(malloc(dl + rl + 1));
    if (!out) return nullptr;
    memcpy(out, dir, dl);
    memcpy(out + dl, rest, rl + 1);
    return out;
}

// Looks only behind the last separator, so the dot in a.b\cell is not taken for an extension. The
// result points at the dot inside path itself.
char* PathExt(const char* path) {
    if (!path) return nullptr;
    const char* tail = PathTail(path);
    return const_cast<char*>(strrchr(tail, '.'));
}

char* PathLastSep(const char* path) {
    if (!path) return nullptr;
    const char* a = strrchr(path, '\\');
    const char* b = strrchr(path, '/');
    return const_cast<char*>(a > b ? a : b);
}

char* PathTail(const char* path) {
    if (!path) return nullptr;
    const char* s = PathLastSep(path);
    return const_cast<char*>(s ? s + 1 : path);
}

// Changes path in place. When ext is given, only an extension equal to it, dot and case included,
// is removed.
char* PathStripExt(char* path, const char* ext) {
    char* e = PathExt(path);
    if (e && (!ext || !*ext || strcmp(e, ext) == 0)) *e = 0;
    return path;
}

// Cuts path in place: c:\lib\x becomes c:\lib, and a name without a separator becomes empty.
char* PathDir(char* path) {
    if (!path) return path;
    char* s = PathLastSep(path);
    if (!s) {
        path[0] = 0;
    } else if (s - path <= 2) {
        s[1] = 0;  // a root such as c:\ or \ keeps its separator
    } else {
        *s = 0;
    }
    return path;
}

// Adds a separator only where neither side brings one: "a" with "b" and "a\" with "\b" both give
// a\b. An empty dir adds none, so the name stays relative. The caller frees the result.
static char* dirCat(const char* dir, const char* name, char sep) {
    if (!dir) dir = "";
    if (!name) name = "";
    size_t dl = strlen(dir);
    bool dsep = dl && xxissep(dir[dl - 1]);
    bool nsep = xxissep(name[0]);
    if (dsep && nsep) ++name;
    size_t nl = strlen(name);
    char* out = static_cast<char*>(malloc(dl + nl + 2));
    if (!out) return nullptr;
    memcpy(out, dir, dl);
    size_t k = dl;
    if (dl && !dsep && !nsep) out[k++] = sep;
    memcpy(out + k, name, nl + 1);
    return out;
}

char* DirCat(const char* dir, const char* name) {
    // A directory written with "/" only (a Linux path) is joined in its own style.
    char sep = dir && strchr(dir, '/') && !strchr(dir, '\\') ? '/' : '\\';
    return dirCat(dir, name, sep);
}

// Returns a heap copy made absolute. With the working directory /home/u/work, "../lib/./x.net"
// first becomes /home/u/work/../lib/./x.net and ends as /home/u/lib/x.net. An empty name or an
// unreadable working directory gives null.
char* PathCanon(const char* name) {
    XXENTER("PathCanon");
    if (!name || !*name) return nullptr;
    char* s = name[0] == '~' ? exptilde(name) : stralloc(name);
    if (!s) return nullptr;
    std::string drive;
    const char* rest = s;
    if (hasDrive(s)) {
        drive.assign(s, 2);
        rest = s + 2;
    }
    // Windows-style names stay in that style; a name written with "/" only gets "/".
    char sep = (strchr(s, '\\') || !drive.empty()) ? '\\' : '/';
    std::string result;
    bool network = strstr(s, "\\\\") != nullptr;
    if (xxissep(rest[0])) {
        result = drive + rest;
    } else if (network) {
        result = s;
    } else {
        char cwd[4096];
        if (!getcwd(cwd, sizeof cwd)) {
            free(s);
            return nullptr;
        }
        std::string c = cwd;
        for (char& ch : c)
            if (xxissep(ch)) ch = sep;
        char* j = dirCat(c.c_str(), rest, sep);
        result = drive + (j ? j : "");
        free(j);
    }
    free(s);
    // A name with a doubled backslash is returned as it stands, since merging separators below
    // would destroy a \\host\share prefix.
    if (result.find("\\\\") != std::string::npos) return stralloc(result.c_str());
    // One separator between components; "." dropped, ".." drops the one before it.
    size_t body = drive.size();
    std::vector<std::string> parts;
    size_t i = body;
    bool rooted = i < result.size() && xxissep(result[i]);
    while (i < result.size()) {
        while (i < result.size() && xxissep(result[i])) ++i;
        size_t j = i;
        while (j < result.size() && !xxissep(result[j])) ++j;
        if (j > i) {
            std::string comp = result.substr(i, j - i);
            if (comp == ".") {
            } else if (comp == "..") {
                // At the root nothing is left to drop, so /../x becomes /x.
                if (!parts.empty()) parts.pop_back();
            } else {
                parts.push_back(comp);
            }
        }
        i = j;
    }
    std::string out = drive;
    if (rooted) out += sep;
    for (size_t k = 0; k < parts.size(); ++k) {
        if (k) out += sep;
        out += parts[k];
    }
    return stralloc(out.c_str());
}
