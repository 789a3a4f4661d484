#include "plat/module.h"

#include <dirent.h>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "os/os_util.h"
#include "plat/paths.h"

namespace plat {

struct ModuleObj {
    std::uint32_t magic = 0x4D4F4455;
    void* handle = nullptr;
    std::string path;
    int refs = 0;
};

namespace {

std::string& FolderOverride() {
    static std::string s;
    return s;
}
std::string& LastError() {
    static std::string s;
    return s;
}
std::vector<ModuleObj*>& Loaded() {
    static std::vector<ModuleObj*> v;
    return v;
}

bool IsRegularFile(const std::string& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string Absolute(const std::string& p) {
    if (p.empty() || p[0] == '/') return p;
    char cwd[4096];
    return ::getcwd(cwd, sizeof cwd) ? PathJoin(cwd, p) : p;
}

// "Folder\Schemar.DLL" -> "Schemar".
std::string BaseModuleName(const char* name) {
    std::string base = PathFileName(name);
    for (const char* ext : {".dll", ".so"})
        if (os::EndsWithNoCase(base, ext)) {
            base.resize(base.size() - std::strlen(ext));
            break;
        }
    return base;
}

bool IsLive(HMODULE m) { return m && std::find(Loaded().begin(), Loaded().end(), m) != Loaded().end(); }

}  // namespace

void SetLibraryFolder(const std::string& folder) { FolderOverride() = folder; }

std::string LibraryFolder() {
    if (!FolderOverride().empty()) return NormalizePath(FolderOverride());
    return PathJoin(PathDirectory(ProgramFolder()), "lib");
}

std::string ResolveModulePath(const char* name) {
    if (!name || !*name) return {};
    std::string base = BaseModuleName(name);
    if (base.empty() || base == "." || base == "..") return {};
    std::string folder = Absolute(LibraryFolder());
    for (const std::string& file : {base + ".so", "lib" + base + ".so"}) {
        std::string p = PathJoin(folder, file);
        if (IsRegularFile(p)) return p;
    }
    // Then the same names without case, the first in sorted order so the choice repeats.
    std::vector<std::string> hits;
    if (DIR* d = ::opendir(folder.c_str())) {
        while (dirent* e = ::readdir(d)) {
            std::string n = e->d_name;
            if (os::EqualNoCase(n, base + ".so") || os::EqualNoCase(n, "lib" + base + ".so")) hits.push_back(n);
        }
        ::closedir(d);
    }
    std::sort(hits.begin(), hits.end());
    for (const std::string& h : hits)
        if (IsRegularFile(PathJoin(folder, h))) return PathJoin(folder, h);
    return {};
}

HMODULE LoadLibrary(const char* name) {
    std::string path = ResolveModulePath(name);
    if (path.empty()) {
        LastError() = std::string("module not found in ") + LibraryFolder() + ": " + (name ? name : "(null)");
        return nullptr;
    }
    for (ModuleObj* m : Loaded())
        if (m->path == path) {
            ++m->refs;
            return m;
        }
    // An absolute path: the dynamic loader searches nothing else.
    void* h = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        const char* e = ::dlerror();
        LastError() = e ? e : "dlopen failed";
        return nullptr;
    }
    auto* m = new ModuleObj;
    m->handle = h;
    m->path = path;
    m->refs = 1;
    Loaded().push_back(m);
    LastError().clear();
    return m;
}

HMODULE ModuleContaining(const void* address) {
    Dl_info info{};
    if (!address || !::dladdr(address, &info) || !info.dli_fname) return nullptr;
    char real[PATH_MAX];
    const std::string file = ::realpath(info.dli_fname, real) ? real : info.dli_fname;
    for (ModuleObj* m : Loaded()) {
        char mine[PATH_MAX];
        if (::realpath(m->path.c_str(), mine) && file == mine) return m;
    }
    return nullptr;
}

namespace os {
void (*g_libraryGone)() = nullptr;
}

BOOL FreeLibrary(HMODULE m) {
    if (!IsLive(m)) return 0;
    if (--m->refs > 0) return 1;
    Loaded().erase(std::find(Loaded().begin(), Loaded().end(), m));
    ::dlclose(m->handle);
    m->magic = 0;
    delete m;
    if (os::g_libraryGone) os::g_libraryGone();
    return 1;
}

std::string UndecorateExportName(const char* name) {
    if (!name) return {};
    std::string s = name;
    size_t at = s.rfind('@');
    if (at == std::string::npos || at == 0 || at + 1 == s.size()) return s;
    for (size_t i = at + 1; i < s.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(s[i]))) return s;
    size_t start = (s[0] == '_' || s[0] == '@') ? 1 : 0;
    if (at <= start) return s;
    return s.substr(start, at - start);
}

void* GetProcAddress(HMODULE m, const char* name) {
    if (!IsLive(m)) {
        LastError() = "invalid module handle";
        return nullptr;
    }
    // Small values are ordinals, which the built modules do not carry.
    if (reinterpret_cast<std::uintptr_t>(name) < 0x10000) {
        LastError() = "export by ordinal is not available";
        return nullptr;
    }
    std::string sym = UndecorateExportName(name);
    ::dlerror();
    void* p = ::dlsym(m->handle, sym.c_str());
    if (!p) {
        LastError() = "export not found in " + m->path + ": " + sym;
        return nullptr;
    }
    return p;
}

DWORD GetModuleFileName(HMODULE m, char* buf, DWORD size) {
    std::string path;
    if (!m)
        path = ProgramPath();
    else if (IsLive(m))
        path = m->path;
    else
        return 0;
    if (!buf || size == 0) return 0;
    if (path.size() >= size) {
        // Cut and terminated; the full size tells the caller it was cut.
        std::memcpy(buf, path.data(), size - 1);
        buf[size - 1] = 0;
        return size;
    }
    std::memcpy(buf, path.c_str(), path.size() + 1);
    return DWORD(path.size());
}

std::string LastLoadError() { return LastError(); }

}  // namespace plat
