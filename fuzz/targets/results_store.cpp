// Results files reloaded as the front end reloads a finished run: the store opened for reading,
// the run summary and probe lists read back, then every query a report dialog makes of them and
// the traces of the responses each offers.
#include <cstdio>
#include <cstdlib>

#include "fuzz_util.h"
#include "graphreport.h"
#include "jqeng/jqeng.h"
#include "ktitools.h"

namespace {

int Ignore(SysMessageList*) { return 0; }

void Free(SysStringList* l) { SysFreeList(l); }

// The responses of one run and domain, each built into a report of its own as its dialog builds
// it.
void Traces(const char* run, const char* domain, const char* kind, int plot, SysStringList* first) {
    SysSetSourceDomainOutputType(run, domain, kind);
    SysStringList* responses = SysGetResponse(run, domain, kind);
    const bool swept = first && first->count > 0;
    for (int i = 0; responses && i < responses->count && i < 32; ++i) {
        auto* r = static_cast<GraphReport*>(GetMem(sizeof(GraphReport)));
        if (!r) break;
        InitializeGraphicsStructure(r, 1);
        r->plotKind = plot;
        // Any answer will do: the fuzzer looks for crashes and leaks.
        if (!swept || JQParseExpression(first->items[0], r, 0, 99, 1, 0, Ignore))
            (void)JQParseExpression(responses->items[i], r, 1, 99, !swept, 0, Ignore);
        FreeTraceVectors(r);
        for (AxisRecord* a : r->axes) FreeMem(a);
        FreeMem(r);
    }
    Free(responses);
}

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
            Traces(run, domains->items[d], "Rectangular Plot", kPlotRect, first);
            Traces(run, domains->items[d], "Data Table", kPlotTable, first);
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
    if (!SysInitializeEngine(dir.c_str(), Ignore)) return 0;
    fuzz::WriteFile("design.sig", data, size);
    if (fm_openr(net.c_str()) == 0) {
        const int reloaded = SysGetDataFromSigFile(net.c_str(), Ignore);
        if (std::getenv("FUZZ_VERBOSE")) std::fprintf(stderr, "reload %d\n", reloaded);
        if (reloaded == 1) Query();
        (void)fm_closer();  // a reading store writes nothing to lose
    }
    SysCloseEngine();
    return 0;
}
