#pragma once
// The routines behind the engine's exports, each with the export's arguments and result;
// exports.cpp guards them so that no exception reaches the host.
#include <cstdint>

#include "jqeng/jqeng.h"

// engine.cpp
[[nodiscard]] int32_t eng_initialize(const char* folder, SysMessageCallback callback);
void eng_close();
[[nodiscard]] int32_t eng_parse(const char* text, const char* path, SysMessageCallback callback);
[[nodiscard]] int32_t eng_reload(const char* path, SysMessageCallback callback);

// analysis.cpp
[[nodiscard]] int32_t eng_analyse(SysAnalysisCallbacks* callbacks);

// queries.cpp
[[nodiscard]] SysStringList* query_sources();
[[nodiscard]] SysStringList* query_sweeps();
[[nodiscard]] SysStringList* query_domains(const char* run);
[[nodiscard]] SysStringList* query_output_types();
[[nodiscard]] SysStringList* query_responses(const char* run, const char* domain, const char* output_kind);
[[nodiscard]] SysStringList* query_functions(const char* run, const char* domain);
int32_t query_period(const char* function);
[[nodiscard]] SysStringList* query_first_sweep(const char* run, const char* domain);
[[nodiscard]] SysStringList* query_second_sweep(const char* run, const char* domain, const char* first);
[[nodiscard]] SysValueList* query_sweep_values(const char* variable);
void select_output(const char* run, const char* domain, const char* output_kind);

// traces.cpp
[[nodiscard]] int32_t trc_parse_expression(const char* text, void* target, int32_t build, int32_t axis, int32_t first,
                                           int32_t value, SysMessageCallback callback);
int32_t trc_free_traces(GraphReport* report);
int32_t trc_free_trace(TraceVector* trace);
