// Schematic hierarchies read by the netlist reading library. The input is up to four files
// separated by lines "%%" -- the top file, then child.sch, cell.sym and cell.sch -- so that
// "use" lines, symbols and their schematics meet one another. The first byte picks the kind of
// the top file (schematic, ims, design list, imf) and the read flags.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fuzz_util.h"
#include "internal.h"
#include "pnl/pnl.h"

// A fatal error of the library ends the read, not the process.
int NetlistExit(int code) { return code; }

namespace {

const char* const kTopNames[] = {"top.sch", "top.ims", "top.dsn", "top.imf"};
const unsigned kFlags[] = {0, RF_TOPONLY, RF_LOGICAL, RF_GRAPHICS | RF_KEEPALL};

void SetUp() {
    static bool done = false;
    if (done) return;
    done = true;
    if (chdir(fuzz::Folder().c_str()) != 0) return;
    xxlog = std::getenv("FUZZ_VERBOSE") ? stderr : std::fopen("/dev/null", "w");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    SetUp();
    const int kind = data[0] & 3;
    const unsigned flags = kFlags[(data[0] >> 2) & 3];
    std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const char* const parts[] = {kTopNames[kind], "child.sch", "cell.sym", "cell.sch"};
    for (const char* n : kTopNames) std::remove((fuzz::Folder() / n).c_str());
    for (int i = 0; i < 4; ++i) {
        const size_t cut = rest.find("\n%%\n");
        const std::string piece = rest.substr(0, cut);
        fuzz::WriteFile(parts[i], reinterpret_cast<const uint8_t*>(piece.data()), piece.size());
        rest = cut == std::string::npos ? std::string() : rest.substr(cut + 4);
    }
    if (PSetPath(".") != 0) return 0;
    xxinit();
    xxprefix = stralloc("fuzz");
    PnlHandle top = xxreadfile(nullptr, "top", nullptr, flags);
    if (std::getenv("FUZZ_VERBOSE")) std::fprintf(stderr, "top %s\n", top ? "read" : "not read");
    if (top) xxdump(0xFF);
    xxfreeall();
    xxfreestatic();
    PathFree();
    return 0;
}
