// Design files of the second form ("[design2]"): read by the reading library, written back as
// the netlisters write them after a back-annotation, and the written file read again.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "fuzz_util.h"
#include "internal.h"
#include "pnl/pnl.h"

int NetlistExit(int code) { return code; }

namespace {
void SetUp() {
    static bool done = false;
    if (done) return;
    done = true;
    ::setenv("HOME", fuzz::Folder().c_str(), 1);
    if (chdir(fuzz::Folder().c_str()) != 0) std::abort();
    xxlog = std::getenv("FUZZ_VERBOSE") ? stderr : std::fopen("/dev/null", "w");
}

void ReadOnce(const char* name) {
    if (PSetPath(".") != 0) return;
    xxinit();
    xxprefix = stralloc("fuzz");
    if (xxreadfile(nullptr, name, nullptr, 0)) (void)xxwritedsn("back.dsn");
    xxfreeall();
    xxfreestatic();
    PathFree();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SetUp();
    std::remove("back.dsn");
    fuzz::WriteFile("d2.dsn", data, size);
    ReadOnce("d2.dsn");
    ReadOnce("back.dsn");
    return 0;
}
