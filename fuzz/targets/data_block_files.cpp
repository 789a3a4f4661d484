// Files that a system netlist's DATA block names with FILE=, read as the parse step reads them:
// the first byte picks the kind (a .dsp file of sections, a device file with nPORT sections
// under the device Q1, a touchstone file of 1 to 4 ports, a device file named without a device),
// the rest is the file. A component of the system uses the block, so that it is looked at too.
#include <string>

#include "engine_env.h"

namespace {
struct Kind {
    const char* file;
    const char* entry;      // the DATA block's entry for it
    const char* component;  // a system element that uses block A
};
const Kind kKinds[] = {
    {"f.dsp", "A: 1PORT\nFILE=f.dsp\n", "X: ONE 1 A\nS: 1POR 1\n"},
    {"dev.dat", "A: Q1 FILE=dev.dat\n", "X: TWO 1 2 A\nS: 2POR 1 2\n"},
    {"dev.flp", "A: Q1 FILE=dev.flp\n", "X: ONE 1 A\nS: 1POR 1\n"},
    {"f.s1p", "A: FILE=f.s1p\n", "X: ONE 1 A\nS: 1POR 1\n"},
    {"f.s2p", "A: FILE=f.s2p\n", "X: TWO 1 2 A\nS: 2POR 1 2\n"},
    {"f.s3p", "A: FILE=f.s3p\n", "X: THR 1 2 3 A\nS: 3POR 1 2 3\n"},
    {"f.s4p", "A: FILE=f.s4p\n", "X: FOU 1 2 3 4 A\nS: 4POR 1 2 3 4\n"},
    {"dev.dat", "A: FILE=dev.dat\n", "X: ONE 1 A\nS: 1POR 1\n"},
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const Kind& k = kKinds[data[0] % (sizeof kKinds / sizeof kKinds[0])];
    fuzz::WriteFile(k.file, data + 1, size - 1);
    const std::string text = std::string("DATA\n") + k.entry + "END\nSYS\n" + k.component + "END\nSOURCE\nEND\n";
    fuzz::ParseNetlist(text);
    return 0;
}
