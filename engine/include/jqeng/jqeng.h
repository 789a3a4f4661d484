#pragma once
// The exported interface of the system simulator's engine (JQENG): plain C functions that the
// front end and the graph library call. Every returned list belongs to the caller and goes back
// through SysFreeList or SysFreeValuesList. Not re-entrant: one engine per process. No exception
// leaves an export: one that meets an exception answers its failure result.
#include <stdint.h>

#include "jqeng/msglist.h"
#include "plat/export.h"

#ifdef __cplusplus
extern "C" {
#endif

#ifndef JQENG_LISTS_DECLARED
#define JQENG_LISTS_DECLARED
struct SysStringList {
    int32_t count;  // number of texts
    char** items;   // count separately allocated, NUL-terminated texts
};
struct SysValueList {
    int32_t count;   // at least 1
    double* values;  // count values
};
#endif

// Host functions handed to SysAnalysis, in this order.
struct SysAnalysisCallbacks {
    int (*progress)(const char* run, const char* var1, const char* value1, const char* var2, const char* value2,
                    double fraction, const char* status);
    int (*stop_poll)(void);
    SysMessageCallback deliver;
};

BRV_C_API_NODISCARD int32_t SysInitializeEngine(const char* folder, SysMessageCallback callback);
BRV_C_API void SysCloseEngine(void);
BRV_C_API_NODISCARD int32_t SysParsing(const char* text, const char* path, SysMessageCallback callback);
BRV_C_API_NODISCARD int32_t SysAnalysis(struct SysAnalysisCallbacks* callbacks);
// Threads that a time-domain analysis runs its batched chains on, the calling one among them
// (1, the default: the calling thread alone); the callbacks always come from the calling thread.
BRV_C_API void SysSetWorkerThreads(int32_t threads);
BRV_C_API_NODISCARD struct SysStringList* SysGetSources(void);
BRV_C_API_NODISCARD struct SysStringList* SysGetSweeps(void);
BRV_C_API_NODISCARD struct SysStringList* SysGetDomains(const char* run);
BRV_C_API_NODISCARD struct SysStringList* SysGetOutputType(void);
BRV_C_API_NODISCARD struct SysStringList* SysGetResponse(const char* run, const char* domain, const char* output_kind);
BRV_C_API_NODISCARD struct SysStringList* SysGetFunctions(const char* run, const char* domain);
BRV_C_API int32_t SysSetPeriod(const char* function);
BRV_C_API_NODISCARD struct SysStringList* SysGetFirstSweep(const char* run, const char* domain);
BRV_C_API_NODISCARD struct SysStringList* SysGetSecondSweep(const char* run, const char* domain, const char* first);
BRV_C_API_NODISCARD struct SysValueList* SysGetSweepValues(const char* variable);
BRV_C_API void SysSetSourceDomainOutputType(const char* run, const char* domain, const char* output_kind);
BRV_C_API void SysFreeList(struct SysStringList* list);
BRV_C_API void SysFreeValuesList(struct SysValueList* list);
BRV_C_API int32_t SysRemoveSigFile(void);
BRV_C_API_NODISCARD int32_t SysGetDataFromSigFile(const char* path, SysMessageCallback callback);
BRV_C_API_NODISCARD int32_t fm_open(const char* path);
BRV_C_API_NODISCARD int32_t fm_openr(const char* path);
BRV_C_API_NODISCARD int32_t fm_close(void);
BRV_C_API_NODISCARD int32_t fm_closer(void);
BRV_C_API uint32_t GetEngStamp(void);
// The engine's word on a value given to one parameter of an element of its catalogue (the
// element as a netlist or a symbol's primitive names it): 1 when the range of that parameter
// refuses the value, text (size bytes) then holding the engine's message and the range it takes;
// 0 when it takes it, and when it cannot tell before the netlist is read (a variable or an
// equation, a bound set by another parameter, a name the catalogue lacks).
BRV_C_API_NODISCARD int32_t SysCheckParameterValue(const char* element, const char* parameter, const char* value,
                                                   char* text, int32_t size);
// Traces: a selection text (build 0) or a response expression (build 1) of the current report
// response; target is the GraphReport (a double in value mode). 1 done, 0 failed.
struct GraphReport;
struct TraceVector;
BRV_C_API_NODISCARD int32_t JQParseExpression(const char* text, void* target, int32_t build, int32_t axis,
                                              int32_t first, int32_t value, SysMessageCallback callback);
BRV_C_API int32_t FreeTraceVectors(struct GraphReport* report);
BRV_C_API int32_t FreeSingleTraceVector(struct TraceVector* trace);
BRV_C_API int32_t MatLab_D_DLL(void);
BRV_C_API int32_t MatLab_D_ENG(void);

#ifdef __cplusplus
}
#endif
