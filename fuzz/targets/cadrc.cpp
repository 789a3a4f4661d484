// The netlisters' cad.rc file: the entry of a program read into words, then parsed with the
// options a netlister declares, as the reading library does at every start.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "fuzz_util.h"
#include "internal.h"
#include "pnl/pnl.h"

int NetlistExit(int code) { return code; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = false;
    if (!ready) {
        ready = true;
        if (chdir(fuzz::Folder().c_str()) != 0) return 0;
        xxlog = std::fopen("/dev/null", "w");
    }
    fuzz::WriteFile("cad.rc", data, size);
    // The program name is the first word of the file, so that some entry always matches.
    std::string prog;
    for (size_t i = 0; i < size && prog.size() < 16 && data[i] > ' ' && data[i] < 0x7f; ++i)
        prog += static_cast<char>(data[i]);
    if (prog.empty()) prog = "sch2wz";
    if (PSetPath(".") != 0) return 0;
    char* argv0 = const_cast<char*>(prog.c_str());
    char* words[] = {argv0, nullptr};
    int argc = 1;
    char** av = words;
    int oflag = 0, nflag = 0, dflag = 0, nval = 0;
    const char* oval = nullptr;
    ParseComLine(prog.c_str(), &argc, &av, "-o%s", &oflag, &oval, "-n%d", &nflag, &nval, "-d", &dflag, nullptr);
    int rc = 0;
    char** rv = nullptr;
    char* found = nullptr;
    if (CReadRc("cad.rc", prog.c_str(), &rc, &rv, &found)) CFreeRc(rc, rv);
    xxfreeall();
    xxfreestatic();
    PathFree();
    return 0;
}
