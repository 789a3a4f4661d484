#pragma once
// A whole netlister run over a design that the reading library reads, for the fuzz targets of
// both netlisters. The input is up to four files separated by lines "%%" -- top.sch, child.sch,
// cell.sym and cell.sch; the first byte picks the options.
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_util.h"
#include "plat/app/dialog.h"
#include "plat/msgbox.h"
#include "plat/registry.h"

namespace fuzz {


inline void SetUpNetlister() {
    static bool done = false;
    if (done) return;
    done = true;
    const auto root = Folder();
    ::setenv("HOME", root.c_str(), 1);
    ::setenv("BREVINOR_CONFIG_HOME", (root / "cfg").c_str(), 1);
    plat::SetRegistryFiles((root / "machine.reg").string(), (root / "cfg" / "user.reg").string());
    // No dialog may wait for an answer: every box is answered at once.
    plat::SetModalHook([](const plat::ModalRequest&) { return int(plat::IDCANCEL); });
    if (chdir(root.c_str()) != 0) std::abort();
}

inline int RunEntry(int (*entry)(int, char**), std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    return entry(int(args.size()), argv.data());
}


inline int NetlistRun(int (*entry)(int, char**), const char* program, const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    SetUpNetlister();
    std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    for (const char* name : {"top.sch", "child.sch", "cell.sym", "cell.sch"}) {
        const size_t cut = rest.find("\n%%\n");
        const std::string piece = rest.substr(0, cut);
        WriteFile(name, reinterpret_cast<const uint8_t*>(piece.data()), piece.size());
        rest = cut == std::string::npos ? std::string() : rest.substr(cut + 4);
    }
    std::vector<std::string> args = {program};
    if (data[0] & 1) args.push_back("-p.");
    if (data[0] & 2) args.insert(args.end(), {"-o", "out.net"});
    args.push_back("top.sch");
    (void)RunEntry(entry, args);
    return 0;
}

}  // namespace fuzz
