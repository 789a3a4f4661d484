/*
 * Maps paths written the Windows way, with drive letters, backslashes and names in any case, onto
 * the real spellings of a file system that tells case apart. A path is first normalised; if it
 * does not exist as spelled, it is walked folder by folder, each part matched against a listing
 * that is cached process-wide under a lock. Lookups for existing files build on that walk, while
 * saving resolves just the folder, so a file whose name differs in case alone can be reported and,
 * once the user agrees, renamed. The rest derives the program, configuration and temporary
 * folders, takes paths apart, and offers the small string and file helpers of os_util.h.
 */
#include "plat/paths.h"
#include "plat/casename.h"
#include "plat/msgbox.h"
#include "plat/messages.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <unordered_map>
#include <ctime>

#include "os/os_util.h"

namespace plat {
namespace os {

bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    return true;
}

std::string LowerCopy(std::string_view s) {
    std::string r(s);
    for (char& c : r) c = LowerAscii(c);
    return r;
}

bool EndsWithNoCase(std::string_view s, std::string_view suffix) {
    // The size test comes first, as the subtraction would wrap round for a suffix longer than the
    // text.
    return s.size() >= suffix.size() && EqualNoCase(s.substr(s.size() - suffix.size()), suffix);
}

// The result points into the caller's text and must not outlive it; a text of blanks alone gives
// an empty view.
std::string_view TrimBlanks(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
    return s.substr(b, e - b);
}

bool ReadLines(const std::string& path, std::vector<std::string>* lines) {
    lines->clear();
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    struct stat st {};
    // A folder can open as a stream and fail only when read, which would pass for an empty file.
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return false;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines->push_back(line);
    }
    return true;
}

bool MakeFolders(const std::string& path) {
    if (path.empty()) return false;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    std::string parent = PathDirectory(path);
    // The test against path ends the recursion at the root, which is its own parent.
    if (!parent.empty() && parent != path && !MakeFolders(parent)) return false;
    // EEXIST covers a folder another process made meanwhile, and a closing separator: for "a/b/"
    // the parent is "a/b", so the recursion has already made the folder when mkdir runs here.
    return ::mkdir(path.c_str(), 0777) == 0 || errno == EEXIST;
}

}  // namespace os

namespace {

bool IsSep(char c) { return c == '/' || c == '\\'; }

bool HasDrive(const std::string& p) {
    return p.size() >= 2 && p[1] == ':' && ((p[0] >= 'a' && p[0] <= 'z') || (p[0] >= 'A' && p[0] <= 'Z'));
}

bool Exists(const std::string& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0;
}

// Empty parts are dropped, so "/a/b/" gives "a" and "b"; the caller has to remember the leading
// and closing separators itself.
std::vector<std::string> SplitComponents(const std::string& norm) {
    std::vector<std::string> parts;
    size_t i = 0;
    while (i < norm.size()) {
        size_t j = norm.find('/', i);
        if (j == std::string::npos) j = norm.size();
        if (j > i) parts.push_back(norm.substr(i, j - i));
        i = j + 1;
    }
    return parts;
}

// A folder's entries by their lower-case names (the first in sorted order for each), kept while
// the folder does not change: a lookup without case in a folder of thousands of files does not
// read the folder each time. A listing taken soon after the folder changed is not kept, as a
// change in the same tick of the folder's clock would not show in its time.
struct FolderListing {
    // Device and inode show when the same folder name has come to mean another folder, as a
    // relative one does after the working directory changes.
    dev_t dev = 0;
    ino_t ino = 0;
    timespec mtime{};
    std::unordered_map<std::string, std::string> byLower;
};

std::mutex& ListingLock() {
    static std::mutex m;
    return m;
}

std::unordered_map<std::string, FolderListing>& Listings() {
    static std::unordered_map<std::string, FolderListing> m;
    return m;
}

bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// The entry named like `name` without case, or empty; false when the folder cannot be read.
bool LookUpNoCase(const std::string& dir, const std::string& name, std::string* hit) {
    const std::string folder = dir.empty() ? "." : dir;
    // The time is taken before the folder is read: an entry added during the reading gives the
    // folder a newer time than the stored one, and the next lookup reads again.
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) return false;
    // Held to the end, reading included, so that no other thread can invalidate the iterator or
    // the listing it points to.
    std::lock_guard<std::mutex> lock(ListingLock());
    auto& listings = Listings();
    auto it = listings.find(folder);
    if (it == listings.end() || it->second.dev != st.st_dev || it->second.ino != st.st_ino ||
        !SameTime(it->second.mtime, st.st_mtim)) {
        DIR* d = ::opendir(folder.c_str());
        if (!d) return false;
        FolderListing l{st.st_dev, st.st_ino, st.st_mtim, {}};
        while (dirent* e = ::readdir(d)) {
            // A name not met yet starts as an empty string here. Of "Readme" and "README" the
            // latter stays, as capitals sort first, whatever order readdir gives.
            std::string& first = l.byLower[os::LowerCopy(e->d_name)];
            if (first.empty() || first > e->d_name) first = e->d_name;
        }
        ::closedir(d);
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        const double age = double(now.tv_sec - st.st_mtim.tv_sec) + 1e-9 * double(now.tv_nsec - st.st_mtim.tv_nsec);
        // The answer is copied out before the listing is moved into the cache below.
        auto found = l.byLower.find(os::LowerCopy(name));
        *hit = found == l.byLower.end() ? std::string() : found->second;
        // A folder time in the future gives a negative age and is not kept either.
        if (age > 0.05) {
            // Bounds the cache by dropping everything at once; this invalidates the iterator found
            // above, which is not used after this.
            if (listings.size() > 64) listings.clear();
            listings[folder] = std::move(l);
        } else if (it != listings.end()) {
            listings.erase(it);
        }
        return true;
    }
    auto found = it->second.byLower.find(os::LowerCopy(name));
    *hit = found == it->second.byLower.end() ? std::string() : found->second;
    return true;
}

// The entry of dir named like `name` without case; the exact spelling wins, then the first
// match in sorted order so the choice repeats.
std::string MatchInFolder(const std::string& dir, const std::string& name) {
    std::string probe = dir.empty() ? name : (dir == "/" ? "/" + name : dir + "/" + name);
    if (Exists(probe)) return name;
    // These are not names to search for: if the probe failed, the folder itself is missing.
    if (name == "." || name == "..") return {};
    std::string hit;
    if (!LookUpNoCase(dir, name, &hit)) return {};
    return hit;
}

std::string EnvOr(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

// For "/tmp/", a size of 6 copies all six bytes and returns 5; a size of 5 writes nothing and
// returns 6. A result below size therefore means success.
DWORD CopyOut(const std::string& s, char* buf, DWORD size) {
    // As Windows: the length without the terminator when it fits, else the size needed.
    if (!buf || size <= s.size()) return DWORD(s.size() + 1);
    std::memcpy(buf, s.c_str(), s.size() + 1);
    return DWORD(s.size());
}

}  // namespace

// Drops the drive and folds runs of either separator into one slash: "C:\Data\\x" becomes
// "/Data/x". A drive without a separator leaves a relative path, "c:x" giving "x". A closing
// separator is kept.
std::string NormalizePath(const std::string& path) {
    std::string p = HasDrive(path) ? path.substr(2) : path;
    std::string out;
    out.reserve(p.size());
    for (char c : p) {
        if (IsSep(c)) {
            if (!out.empty() && out.back() == '/') continue;
            out.push_back('/');
        } else {
            out.push_back(c);
        }
    }
    return out;
}

// Returns the spelling on disk, or empty as soon as one part has no match. With "/srv/Data/a.txt"
// on disk, "\SRV\data\A.TXT" is matched part by part from "/", each hit being the folder for the
// next lookup.
std::string FindPathNoCase(const std::string& path) {
    std::string norm = NormalizePath(path);
    if (norm.empty()) return {};
    if (Exists(norm)) return norm;
    bool absolute = norm[0] == '/';
    std::string cur = absolute ? "/" : "";
    for (const std::string& part : SplitComponents(norm)) {
        std::string hit = MatchInFolder(cur, part);
        if (hit.empty()) return {};
        if (cur.empty())
            cur = hit;
        else if (cur == "/")
            cur += hit;
        else
            cur += "/" + hit;
    }
    // The split lost the closing separator, so it is put back.
    if (!norm.empty() && norm.back() == '/' && cur != "/") cur += "/";
    return cur;
}

std::string ResolvePath(const std::string& path) {
    std::string found = FindPathNoCase(path);
    if (!found.empty()) return found;
    // A new file in an existing folder: the folder's real spelling, the name as given.
    std::string norm = NormalizePath(path);
    std::string dir = PathDirectory(norm);
    if (!dir.empty() && dir != norm) {
        std::string d = FindPathNoCase(dir);
        if (!d.empty()) return PathJoin(d, PathFileName(norm));
    }
    return norm;
}

// Whatever exists and is not a folder counts, devices and pipes included.
bool FileExists(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(ResolvePath(path).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(ResolvePath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string ProgramPath() {
    // The program's own file for the process's life: asked of the system once (menus and
    // toolbars ask at every update of their commands).
    static const std::string path = [] {
        char buf[4096];
        // readlink writes no terminator, so the string is built from the returned length.
        const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
        return n > 0 ? std::string(buf, size_t(n)) : std::string();
    }();
    return path;
}

std::string ProgramFolder() { return PathDirectory(ProgramPath()); }

std::string UserHomeFolder() {
    std::string home = EnvOr("HOME");
    if (!home.empty()) return home;
    if (passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return "/";
}

// The first variable names the folder itself; the other two sources name a parent that gets a
// subfolder.
std::string UserConfigFolder() {
    std::string v = EnvOr("BREVINOR_CONFIG_HOME");
    if (!v.empty()) return NormalizePath(v);
    v = EnvOr("XDG_CONFIG_HOME");
    if (!v.empty()) return PathJoin(NormalizePath(v), "brevinor");
    return PathJoin(PathJoin(UserHomeFolder(), ".config"), "brevinor");
}

// A program in /opt/x/bin finds its data in /opt/x/share/brevinor.
std::string InstallDataFolder() { return PathJoin(PathJoin(PathDirectory(ProgramFolder()), "share"), "brevinor"); }

// Profile files named without a folder end up here, through ProfileName in profile.cpp.
std::string WindowsDirectory() { return UserConfigFolder(); }

UINT GetWindowsDirectory(char* buf, UINT size) { return CopyOut(WindowsDirectory(), buf, size); }

DWORD GetCurrentDirectory(DWORD size, char* buf) {
    char cwd[4096];
    if (!::getcwd(cwd, sizeof cwd)) return 0;
    return CopyOut(cwd, buf, size);
}

BOOL SetCurrentDirectory(const char* path) {
    if (!path || !*path) return 0;
    return ::chdir(ResolvePath(path).c_str()) == 0;
}

DWORD GetTempPath(DWORD size, char* buf) {
    std::string t = EnvOr("TMPDIR");
    if (t.empty()) t = "/tmp";
    if (t.back() != '/') t += '/';
    return CopyOut(t, buf, size);
}

// With room in the buffer, 0 is returned both for an unset variable and for an empty one; the
// latter also writes the terminator.
DWORD GetEnvironmentVariable(const char* name, char* buf, DWORD size) {
    if (!name) return 0;
    const char* v = std::getenv(name);
    if (!v) return 0;
    return CopyOut(v, buf, size);
}

// Gives "a" for "a//b", "/" for "/x", nothing for a bare name, and "a/b" for "a/b/".
std::string PathDirectory(const std::string& path) {
    size_t i = path.find_last_of("/\\");
    if (i == std::string::npos) return {};
    size_t end = i;
    while (end > 0 && IsSep(path[end - 1])) --end;
    if (end == 0) return path.substr(0, 1);  // the root keeps its separator
    return path.substr(0, end);
}

std::string PathFileName(const std::string& path) {
    size_t i = path.find_last_of("/\\");
    return i == std::string::npos ? path : path.substr(i + 1);
}

// The dot is part of the result: "a.tar.gz" gives ".gz", and ".profile" gives its whole name.
std::string PathExtension(const std::string& path) {
    std::string name = PathFileName(path);
    size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

std::string PathJoin(const std::string& dir, const std::string& name) {
    if (dir.empty()) return name;
    if (name.empty()) return dir;
    // An absolute name replaces the folder instead of being appended to it.
    if (PathIsAbsolute(name)) return name;
    if (IsSep(dir.back())) return dir + name;
    return dir + "/" + name;
}

// "c:\x" is absolute; "c:x" is not, as it depends on a current folder.
bool PathIsAbsolute(const std::string& path) {
    if (path.empty()) return false;
    if (IsSep(path[0])) return true;
    return HasDrive(path) && path.size() >= 3 && IsSep(path[2]);
}

// Unlike ResolvePath, keeps the file name as given even when an entry differing only in case
// exists, so that a save gets the spelling the user chose.
std::string WritePath(const std::string& path) {
    const std::string norm = NormalizePath(path);
    const std::string dir = PathDirectory(norm), name = PathFileName(norm);
    if (dir.empty() || dir == norm || name.empty()) return norm;
    const std::string found = FindPathNoCase(dir);
    return found.empty() ? norm : PathJoin(found, name);
}

std::string CaseTwin(const std::string& path) {
    const std::string target = WritePath(path);
    // A file with exactly this spelling is the one to be overwritten, so no twin is reported.
    if (target.empty() || Exists(target)) return {};
    const std::string found = FindPathNoCase(target);
    return found == target ? std::string() : found;
}

std::string ReplaceQuestion(const std::string& file) {
    return file + "\nThis file already exists.\n\nReplace existing file?";
}

CaseTarget::CaseTarget(const std::string& path) : m_path(WritePath(path)), m_twin(CaseTwin(path)) {}

// Asks at most once: 0 stands for not asked yet, 1 for yes, -1 for no. The second button is the
// default, so a run that shows no box and has no hook answering gets Cancel and the twin stays.
bool CaseTarget::Agreed(HWND owner, const char* caption) {
    if (m_twin.empty()) return true;
    if (m_answer == 0)
        m_answer = MessageBox(owner, ReplaceQuestion(m_twin).c_str(), caption,
                              MB_OKCANCEL | MB_ICONEXCLAMATION | MB_DEFBUTTON2) == IDOK
                       ? 1
                       : -1;
    return m_answer > 0;
}

// Renames the twin to the new spelling, so that the save replaces it and does not leave two files.
// It does not look at the answer, so Agreed has to be called first. A failed rename keeps the
// twin, and a later call tries again.
bool CaseTarget::Take() {
    if (m_twin.empty()) return true;
    if (::rename(m_twin.c_str(), m_path.c_str()) != 0) return false;
    m_twin.clear();
    return true;
}

}  // namespace plat
