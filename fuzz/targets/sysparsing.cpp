// System netlists through the engine's exported parse step, as the front end hands them over:
// the engine started, its results store opened, the text parsed, everything closed again.
#include "fuzz_util.h"
#include "jqeng/jqeng.h"

namespace {
int Ignore(SysMessageList*) { return 0; }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string dir = fuzz::Folder().string();
    static const std::string net = dir + "/design.ckt";
    const std::string text = fuzz::Text(data, size);
    if (SysInitializeEngine(dir.c_str(), Ignore) && fm_open(net.c_str()) == 0) {
        // Any answer will do: the fuzzer looks for crashes and leaks.
        (void)SysParsing(text.c_str(), net.c_str(), Ignore);
        (void)fm_close();
    }
    SysCloseEngine();
    return 0;
}
