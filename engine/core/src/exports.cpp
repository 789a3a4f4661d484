// The exported interface of the engine: thin entries over the routines of engine.cpp,
// analysis.cpp, queries.cpp, traces.cpp and the results store. No exception leaves an entry:
// each answers its failure result instead.
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "dfbatch.h"
#include "dfsystem.h"
#include "engapi.h"
#include "eltdesc.h"
#include "engstate.h"
#include "matlab.h"
#include "sigstore.h"
#include "sysmsglist.h"

namespace {

// Runs the callable and turns anything it throws into the given failure value. R is deduced from
// that value, so entries that return a list must name the type: a bare nullptr would make R
// std::nullptr_t.
template <class R, class F>
R Guard(R failure, F&& f) noexcept {
    try {
        return f();
    } catch (...) { return failure; }
}

// An entry that starts, parses, runs or reloads: met by an exception, it leaves the engine
// without results (state 0, so the queries answer nothing and the host drops the store) and
// without the host's tables of the call.
template <class R, class F>
R GuardRun(R failure, F&& f) noexcept {
    try {
        return f();
    } catch (...) {
        // The cleanup runs inside a noexcept function, so none of these calls may throw: an
        // exception from here would end the process instead of giving the failure value.
        EngineState& g = eng_state();
        g.run_state = 0;
        g.callbacks = nullptr;
        df_set_run_host(nullptr);
        sys_msglist_clear();
        return failure;
    }
}

template <class F>
void GuardVoid(F&& f) noexcept {
    // Guard needs a value to return, so the void callable is wrapped in one that gives 0. The
    // result is dropped, and a host calling such an entry gets no sign that an exception was
    // swallowed.
    Guard(0, [&] {
        f();
        return 0;
    });
}

}  // namespace

extern "C" {

int32_t SysCheckParameterValue(const char* element, const char* parameter, const char* value, char* text,
                               int32_t size) {
    // The answer is 1 for a refused value and 0 for an accepted one; an exception during the check
    // also reads as 0. The 1 comes back even without a usable buffer. The reason is cut to fit: a
    // size of 8 leaves room for 7 characters and the terminator.
    return Guard(0, [&] {
        const std::string refusal = elt_value_refusal(element, parameter, value);
        if (refusal.empty()) return 0;
        if (text && size > 0) std::snprintf(text, size_t(size), "%s", refusal.c_str());
        return 1;
    });
}

int32_t SysInitializeEngine(const char* folder, SysMessageCallback callback) {
    return GuardRun(0, [&] { return eng_initialize(folder, callback); });
}

void SysCloseEngine(void) {
    GuardVoid([] { eng_close(); });
}

void SysSetWorkerThreads(int32_t threads) {
    GuardVoid([threads] { df_set_workers(threads); });
}

int32_t SysParsing(const char* text, const char* path, SysMessageCallback callback) {
    // The failure value here is 1, while initialising, analysing and reloading fail with 0, so the
    // results of these entries cannot be tested alike.
    return GuardRun(1, [&] { return eng_parse(text, path, callback); });
}

int32_t SysAnalysis(SysAnalysisCallbacks* callbacks) {
    return GuardRun(0, [&] { return eng_analyse(callbacks); });
}

SysStringList* SysGetSources(void) {
    return Guard<SysStringList*>(nullptr, [] { return query_sources(); });
}

SysStringList* SysGetSweeps(void) {
    return Guard<SysStringList*>(nullptr, [] { return query_sweeps(); });
}

SysStringList* SysGetDomains(const char* run) {
    return Guard<SysStringList*>(nullptr, [&] { return query_domains(run); });
}

SysStringList* SysGetOutputType(void) {
    return Guard<SysStringList*>(nullptr, [] { return query_output_types(); });
}

SysStringList* SysGetResponse(const char* run, const char* domain, const char* output_kind) {
    return Guard<SysStringList*>(nullptr, [&] { return query_responses(run, domain, output_kind); });
}

SysStringList* SysGetFunctions(const char* run, const char* domain) {
    return Guard<SysStringList*>(nullptr, [&] { return query_functions(run, domain); });
}

int32_t SysSetPeriod(const char* function) {
    return Guard(0, [&] { return query_period(function); });
}

SysStringList* SysGetFirstSweep(const char* run, const char* domain) {
    return Guard<SysStringList*>(nullptr, [&] { return query_first_sweep(run, domain); });
}

SysStringList* SysGetSecondSweep(const char* run, const char* domain, const char* first) {
    return Guard<SysStringList*>(nullptr, [&] { return query_second_sweep(run, domain, first); });
}

SysValueList* SysGetSweepValues(const char* variable) {
    return Guard<SysValueList*>(nullptr, [&] { return query_sweep_values(variable); });
}

void SysSetSourceDomainOutputType(const char* run, const char* domain, const char* output_kind) {
    GuardVoid([&] { select_output(run, domain, output_kind); });
}

void SysFreeList(SysStringList* list) {
    // Accepts null. The strings are freed first, then the array that holds their pointers, then
    // the list, because each step still reads the block that the next one frees. All of them must
    // come from the malloc family.
    if (!list) return;
    for (int i = 0; i < list->count; ++i) std::free(list->items[i]);
    if (list->count != 0) std::free(list->items);
    std::free(list);
}

void SysFreeValuesList(SysValueList* list) {
    if (!list) return;
    std::free(list->values);
    std::free(list);
}

// Deletes nothing: it only answers 0 while run_state is 1 and 1 in any other state, including
// after GuardRun has put the state back to 0.
int32_t SysRemoveSigFile(void) { return eng_state().run_state != 1; }

int32_t SysGetDataFromSigFile(const char* path, SysMessageCallback callback) {
    return GuardRun(0, [&] { return eng_reload(path, callback); });
}

int32_t fm_open(const char* path) {
    // This entry and fm_openr differ only in the flag given to the store, and fm_close and
    // fm_closer differ in the same way. Opening fails with 1 but closing fails with EOF, so a test
    // for one does not serve the other.
    return Guard(1, [&] { return fm_store_open(path, false); });
}

int32_t fm_openr(const char* path) {
    return Guard(1, [&] { return fm_store_open(path, true); });
}

int32_t fm_close(void) {
    return Guard(EOF, [] { return fm_store_close(true); });
}

int32_t fm_closer(void) {
    return Guard(EOF, [] { return fm_store_close(false); });
}

uint32_t GetEngStamp(void) {
    // The stamp is the bitwise complement of the low 32 bits of the clock, so it falls as time
    // passes: a time of 5 gives 4294967290. Two calls within one second give the same stamp, and 0
    // reports that the clock could not be read.
    std::time_t t = std::time(nullptr);
    if (t == static_cast<std::time_t>(-1)) return 0;
    return ~static_cast<uint32_t>(t);
}

int32_t JQParseExpression(const char* text, void* target, int32_t build, int32_t axis, int32_t first, int32_t value,
                          SysMessageCallback callback) {
    return Guard(0, [&] { return trc_parse_expression(text, target, build, axis, first, value, callback); });
}

int32_t FreeTraceVectors(GraphReport* report) {
    return Guard(0, [&] { return trc_free_traces(report); });
}

int32_t FreeSingleTraceVector(TraceVector* trace) {
    return Guard(0, [&] { return trc_free_trace(trace); });
}

int32_t MatLab_D_DLL(void) {
    return Guard(0, [] { return mat_free_libraries(); });
}
int32_t MatLab_D_ENG(void) {
    return Guard(0, [] { return mat_close_engine(); });
}

}  // extern "C"
