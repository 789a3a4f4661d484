#pragma once
// What the benchmarks of the desktop shell share: a throw-away root with the folders, the
// environment and the registry files of a home of its own, and the shell's profile set up in it
// (no splash, no quick start) with the benchmark's own entries.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <utility>

#include "homedir.h"
#include "plat/module.h"
#include "plat/paths.h"
#include "plat/registry.h"
#include "shellutil.h"

// A new root under /tmp named from `prefix`, with home, config, lib, tmp and work; the process's
// home, settings and temporary folders moved into it.
inline std::filesystem::path bench_shell_root(const char* prefix) {
    namespace fs = std::filesystem;
    std::string templ = std::string("/tmp/") + prefix + "XXXXXX";
    const fs::path root = mkdtemp(templ.data());
    for (const char* d : {"home", "config", "lib", "tmp", "work"}) fs::create_directories(root / d);
    setenv("HOME", (root / "home").c_str(), 1);
    setenv("BREVINOR_CONFIG_HOME", (root / "config").c_str(), 1);
    setenv("TMPDIR", (root / "tmp").c_str(), 1);
    std::ofstream(root / "machine.reg") << "";
    plat::SetRegistryFiles((root / "machine.reg").string(), (root / "config" / "user.reg").string());
    return root;
}

// The suite's modules of `names` from the build's lib folder, and `extra` (paths below the
// build), linked into the library folder of `root`, which becomes the process's.
inline void bench_shell_modules(const std::filesystem::path& root, std::initializer_list<const char*> names,
                                std::initializer_list<const char*> extra = {}) {
    namespace fs = std::filesystem;
    const fs::path build = fs::path(plat::ProgramFolder()).parent_path();
    for (const char* m : names)
        fs::create_symlink(build / "lib" / (std::string(m) + ".so"), root / "lib" / (std::string(m) + ".so"));
    for (const char* e : extra) fs::create_symlink(build / e, root / "lib" / fs::path(e).filename());
    plat::SetLibraryFolder((root / "lib").string());
}

// The shell's home folder made in `root` and its profile written with `entries` (section, key,
// value); false when the folder or a line of the profile could not be made.
inline bool bench_shell_profile(
    const std::filesystem::path& root,
    std::initializer_list<std::pair<std::pair<const char*, const char*>, std::string>> entries, std::string* profile) {
    const std::string home = (root / "home" / "brv").string();
    shell::SetHomeDirAsker([home](std::string& d) {
        d = home;
        return true;
    });
    if (shell::SetupHomeDirectory("brevinor", profile) != 1) return false;
    bool ok = shell::WriteProfileText(*profile, "Brevinor", "SkipSplash", "1") &&
              shell::WriteProfileText(*profile, "Quick Start", "Initialize", "0");
    for (const auto& e : entries) ok = ok && shell::WriteProfileText(*profile, e.first.first, e.first.second, e.second);
    return ok;
}
