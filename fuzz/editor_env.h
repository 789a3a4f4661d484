#pragma once
// The editor core as a fuzz target finds it: a private home, configuration and registry in the
// fuzzing folder as the working folder, fresh hooks and built-in variables, no message output,
// empty search paths. Answers false when the folder cannot be entered.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "edhooks.h"
#include "edpath.h"
#include "fuzz_util.h"
#include "plat/registry.h"
#include "undodb.h"
#include "variables.h"
#include "wrsch.h"

namespace fuzz {

inline bool EditorSetUp() {
    const std::filesystem::path root = Folder();
    std::filesystem::create_directories(root / "cfg");
    ::setenv("HOME", root.c_str(), 1);
    ::setenv("BREVINOR_CONFIG_HOME", (root / "cfg").c_str(), 1);
    plat::SetRegistryFiles((root / "machine.reg").string(), (root / "cfg" / "user.reg").string());
    if (chdir(root.c_str()) != 0) return false;
    ed_hooks_reset();
    builtins_init();
    ed_hooks().message = [](const char*) {};
    path_lists_reset();
    return true;
}

// Once per process: the set-up above, the write state cleared and undo recording off.
inline bool EditorTargetSetUp() {
    static const bool ok = [] {
        if (!EditorSetUp()) return false;
        write_state_reset();
        undo_set_recording(false);
        return true;
    }();
    return ok;
}

}  // namespace fuzz
