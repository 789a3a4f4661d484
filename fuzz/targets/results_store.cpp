// Results files reloaded as the front end reloads a finished run: the store opened for reading,
// the run summary and probe lists read back, then every query a report dialog makes of them.
#include <cstdio>
#include <cstdlib>

#include "fuzz_util.h"
#include "jqeng/jqeng.h"

namespace {

int Ignore(SysMessageList*) { return 0; }

void Free(SysStringList* l) { SysFreeList(l); }

void Query() {
    SysStringList* runs = SysGetSources();
    if (!runs) runs = SysGetSweeps();
    Free(SysGetOutputType());
    for (int i = 0; runs && i < runs->count && i < 4; ++i) {
        const char* run = runs->items[i];
        SysStringList* domains = SysGetDomains(run);
        for (int d = 0; domains && d < domains->count && d < 4; ++d) {
            Free(SysGetResponse(run, domains->items[d], "Rectangular"));
            Free(SysGetFunctions(run, domains->items[d]));
            SysStringList* first = SysGetFirstSweep(run, domains->items[d]);
            if (first && first->count > 0) Free(SysGetSecondSweep(run, domains->items[d], first->items[0]));
            Free(first);
        }
        Free(domains);
    }
    Free(runs);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string dir = fuzz::Folder().string();
    static const std::string net = dir + "/design.ckt";
    SysInitializeEngine(dir.c_str(), Ignore);
    fuzz::WriteFile("design.sig", data, size);
    if (fm_openr(net.c_str()) == 0) {
        const int reloaded = SysGetDataFromSigFile(net.c_str(), Ignore);
        if (std::getenv("FUZZ_VERBOSE")) std::fprintf(stderr, "reload %d\n", reloaded);
        if (reloaded == 1) Query();
        fm_closer();
    }
    SysCloseEngine();
    return 0;
}
