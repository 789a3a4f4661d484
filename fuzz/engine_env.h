#pragma once
// The engine as a fuzz target drives it, as the front end does: started in the fuzzing folder,
// its results store opened, the netlist text parsed (and, when asked, analysed), all closed.
#include <string>

#include "fuzz_util.h"
#include "jqeng/jqeng.h"

namespace fuzz {

inline int IgnoreMessages(SysMessageList*) { return 0; }

inline void ParseNetlist(const std::string& text, bool analyse = false) {
    static const std::string dir = Folder().string();
    static const std::string net = dir + "/design.ckt";
    // Any answer will do: the fuzzer looks for crashes and leaks.
    if (SysInitializeEngine(dir.c_str(), IgnoreMessages) && fm_open(net.c_str()) == 0) {
        if (SysParsing(text.c_str(), net.c_str(), IgnoreMessages) == 0 && analyse) {
            SysAnalysisCallbacks cb{nullptr, nullptr, IgnoreMessages};
            (void)SysAnalysis(&cb);
        }
        (void)fm_close();
    }
    SysCloseEngine();
}

}  // namespace fuzz
