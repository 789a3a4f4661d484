#include "homedir.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "plat/messages.h"
#include "plat/msgbox.h"
#include "plat/paths.h"
#include "plat/savefile.h"
#include "plat/registry.h"
#include "shellutil.h"

namespace shell {

namespace {

constexpr const char* kDirKey = "Software\\Tolvex\\Brevinor\\8.5\\Directories";

HomeDirAsker& Asker() {
    static HomeDirAsker a;
    return a;
}

std::string WithSep(std::string d) {
    if (d.empty() || d.back() != '/') d += '/';
    return d;
}

std::string UserName() {
    if (const char* u = std::getenv("USER"); u && *u) return u;
    // Without USER (a service, a container, a cleared environment): the account's own name.
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_name && *pw->pw_name) return pw->pw_name;
    if (const char* l = getlogin()) return l;
    return {};
}

bool IsDirectory(const std::string& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool Exists(const std::string& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0;
}

// False when a key could not be written (the others are written all the same).
[[nodiscard]] bool WriteInstallKeys(const std::string& profile, const InstallPaths& ip, bool repair) {
    const std::string& r = ip.root;
    const char* sec = repair ? "BREVINOR" : "Brevinor";
    bool ok = true;
    auto put = [&](const char* section, const char* key, const std::string& value) {
        ok = WriteProfileText(profile, section, key, value) && ok;
    };
    put(sec, "~p3", r + "support");
    put(sec, "ElementDocumentationPath", r + "help/element");
    if (IsDirectory(r + "help/manuals")) put(sec, "OnlineDocumentationPath", r + "help/manuals");
    if (IsDirectory(r + "examples")) put(sec, "LastOpen", r + "examples");
    put("YQENV", "KTDIR", r + "support");
    put("YQENV", "KTENV", r + "support");
    put("YQENV", "KTERRMSGDIR", r + "support/messages");
    if (IsDirectory(r + "partbank")) {
        put("YQENV", "KTPARTBANK", r + "partbank");
        put("DeviceLibrary", "Path", r + "partbank");
    }
    return ok;
}

// The installed examples copied folder by folder; a file that does not copy is left out.
void CopyExamples(const std::string& from, const std::string& to) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::create_directories(to, ec);
    for (auto it = fs::recursive_directory_iterator(from, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        const std::string target = (fs::path(to) / fs::relative(it->path(), from, ec)).string();
        if (it->is_directory(ec)) {
            fs::create_directories(target, ec);
        } else if (CopyFileTo(it->path().string(), target, true) && it->path().extension() == ".ssp") {
            // A project names its folder and its top level in full: those of the copy.
            const std::string dir = fs::path(target).parent_path().string() + "/";
            const std::string top = ProfileText(target, "Project", "TopLevelSchematic", "");
            (void)WriteProfileText(target, "Project", "Location", dir);
            (void)WriteProfileText(target, "Project", "TopLevelSchematic", dir + fs::path(top).filename().string());
        }
    }
}

// Start-up goes on without the keys that could not be written; the user is told which file.
void WarnUnwritten(const std::string& file) { ShellBox("WARNING: Failed to write the setup file\n" + file, 0); }

}  // namespace

InstallPaths GetInstallPaths() {
    InstallPaths ip;
    ip.root = WithSep(plat::InstallDataFolder());
    ip.homeset = ip.root + "support/kvd/homeset/";
    return ip;
}

std::string ReadHomeDir() {
    plat::HKEY key = nullptr;
    std::string out;
    if (plat::RegOpenKeyEx(plat::HKEY_CURRENT_USER, kDirKey, 0, plat::KEY_READ, &key) != plat::ERROR_SUCCESS)
        return out;
    char buf[260] = {0};
    plat::DWORD size = sizeof buf - 1, type = 0;
    plat::LSTATUS st =
        plat::RegQueryValueEx(key, "Home Dir", nullptr, &type, reinterpret_cast<plat::BYTE*>(buf), &size);
    if (st == plat::ERROR_SUCCESS) out = buf;
    plat::RegCloseKey(key);
    return out;
}

void ForgetHomeDir() {
    plat::HKEY key = nullptr;
    if (plat::RegOpenKeyEx(plat::HKEY_CURRENT_USER, kDirKey, 0, plat::KEY_WRITE, &key) != plat::ERROR_SUCCESS) return;
    plat::RegDeleteValue(key, "Home Dir");
    plat::RegCloseKey(key);
}

void SetHomeDirAsker(HomeDirAsker asker) { Asker() = std::move(asker); }
bool HasHomeDirAsker() { return bool(Asker()); }

int SetupHomeDirectory(const std::string& programBase, std::string* profileOut) {
    std::string home = ReadHomeDir();
    if (home.empty()) {
        std::string chosen;
        bool ok = Asker() && Asker()(chosen);
        if (!ok) return 0;
        chosen = Trim(chosen);
        while (chosen.size() > 1 && (chosen.back() == '/' || chosen.back() == '\\')) chosen.pop_back();
        if (chosen.empty()) return 0;
        home = chosen;
        plat::HKEY key = nullptr;
        bool kept = plat::RegCreateKeyEx(plat::HKEY_CURRENT_USER, kDirKey, 0, nullptr, 0, plat::KEY_WRITE, nullptr,
                                         &key, nullptr) == plat::ERROR_SUCCESS;
        if (kept) {
            kept =
                plat::RegSetValueEx(key, "Home Dir", 0, plat::REG_SZ, reinterpret_cast<const plat::BYTE*>(home.c_str()),
                                    plat::DWORD(home.size() + 1)) == plat::ERROR_SUCCESS;
            plat::RegCloseKey(key);
        }
        // This run goes on with the folder; the next start asks again.
        if (!kept) ShellBox("Failed to remember the home directory:\n" + home, 0);
    }
    home = plat::NormalizePath(home);
    if (!Exists(home)) {
        if (::mkdir(home.c_str(), 0777) != 0) {
            ShellBox("Failed to create home directory:\n" + home, 0);
            ForgetHomeDir();
            return 0;
        }
    } else if (!IsDirectory(home)) {
        ShellBox(home + " is not a directory name.", 0);
        ForgetHomeDir();
        return 0;
    }

    const std::string profileName = programBase + ".ini";
    const std::string profile = plat::PathJoin(home, profileName);
    const InstallPaths ip = GetInstallPaths();

    // These copies are a convenience: one that fails is ignored.
    for (const char* f : {"cad.rc", "durodid.rc", "durodid.col", "zozuv.rc", "zozuv.col"})
        (void)CopyFileTo(ip.homeset + f, plat::PathJoin(home, f), true);

    if (IsDirectory(profile)) {
        ShellBox(profile + " is a directory name.\nInitialization failed.", 0);
        ForgetHomeDir();
        return 0;
    }
    if (!Exists(profile)) {
        if (!CopyFileTo(ip.homeset + profileName, profile, true)) {
            ShellBox("Failed to copy setup file to\n" + profile, 0);
            ForgetHomeDir();
            return 0;
        }
        bool written = true;
        for (const char* k : {"~", "WorkPath", "HomePath", "SCHWORKDIR"})
            written = WriteProfileText(profile, "Brevinor", k, home) && written;
        if (!WriteInstallKeys(profile, ip, false) || !written) WarnUnwritten(profile);
    }

    // The examples are the user's own to open and change: a copy of the installed ones.
    const std::string examples = plat::PathJoin(home, "examples");
    if (!Exists(examples) && IsDirectory(ip.root + "examples")) CopyExamples(ip.root + "examples", examples);
    if (IsDirectory(examples) && ProfileText(profile, "Brevinor", "ExamplesPath", "").empty() &&
        !WriteProfileText(profile, "Brevinor", "ExamplesPath", examples))
        WarnUnwritten(profile);

    const std::string tools = plat::PathJoin(home, "brvt85.ini");
    if (!Exists(tools)) {
        if (CopyFileTo(ip.homeset + "brvt85.ini", tools, true)) {
            if (!WriteProfileText(tools, "VNASettings", "DataFile", ip.root + "support/kvd/text")) WarnUnwritten(tools);
        } else
            ShellBox("WARNING: Failed to copy setup file to\n" + tools, 0);
    }

    // An installation that moved leaves paths that point nowhere: write them again.
    const std::string err = ProfileText(profile, "YQENV", "KTERRMSGDIR", "") + "/erparser.err";
    if (!plat::FileExists(err)) {
        if (!WriteInstallKeys(profile, ip, true)) WarnUnwritten(profile);
        if (!WriteProfileText(tools, "VNASettings", "DataFile", ip.root + "support/kvd/text")) WarnUnwritten(tools);
    }
    if (profileOut) *profileOut = profile;
    return 1;
}

bool StampLastAccessed(const std::string& profile) {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%m/%d/%y %H:%M:%S", &tm);
    (void)WriteProfileText(profile, "Brevinor", "LastAccessed", stamp);  // read back below
    if (ProfileText(profile, "Brevinor", "LastAccessed", "") != stamp) {
        ShellBox(std::string("Setting could not be saved.\n\n") + "The profile may be READ ONLY!\n\n" +
                     "Setting for this session will not be saved.\n\n",
                 plat::MB_ICONEXCLAMATION);
        return false;
    }
    return true;
}

int WriteSessionProject(const std::string& profile, std::string& path, bool force) {
    const std::string given = ProfileText(profile, "Brevinor", "WorkPath", "");
    std::string work;
    path.clear();
    if (!given.empty() && IsDirectory(plat::NormalizePath(given))) work = WithSep(plat::NormalizePath(given));
    // Without a work folder the session file lives in the user's own home folder, never under
    // a fixed name in the shared temporary folder, where anyone could have put a link.
    if (work.empty()) {
        const std::string own = plat::PathDirectory(plat::NormalizePath(profile));
        if (!IsDirectory(own)) {
            StatusText("Opening the default project '%session.ssp' failed: no work folder.");
            return 0;
        }
        work = WithSep(own);
    }
    path = work + "%session.ssp";
    // A work path the user set stays as set, even while it names no folder.
    // A profile that cannot be written was reported at start (StampLastAccessed).
    if (given.empty() || WithSep(plat::NormalizePath(given)) == work)
        (void)WriteProfileText(profile, "Brevinor", "WorkPath", work);
    if (ProfileText(profile, "Brevinor", "~", "").empty()) {
        std::string tilde = work;
        // The root keeps its separator.
        if (tilde.size() > 1) tilde.pop_back();
        (void)WriteProfileText(profile, "Brevinor", "~", tilde);
    }
    if (!force && Exists(path)) return 1;
    const std::string text = "[Project]\nProjectID=%session\nTopLevelSchematic=\nSimulator=0\nLocation=" + work +
                             "\nOwner=" + UserName() +
                             "\nRelativePath=\nProjectVersion=40\n \n[Session]\n \n[Extra]\n \n";
    std::string why;
    if (!plat::SaveFileContents(path, text, &why)) {
        StatusText("Opening the default project '" + path + "' failed. " + why);
        return 0;
    }
    return 1;
}

bool IsSessionProjectPath(const std::string& path) {
    return EqualNoCase(plat::PathFileName(plat::NormalizePath(path)), "%session.ssp");
}

}  // namespace shell
