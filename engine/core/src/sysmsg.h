#pragma once
// Numbered diagnostics of the engine and its allocation wrappers.
//
// Every diagnostic is one row of the message table, formatted with up to three argument texts and
// prefixed by its kind (and, for netlist diagnostics, the netlist line), then handed to the
// pending host message list (sysmsglist.h).
#include <cstddef>

#include "numhost.h"

// Message kinds passed by the callers.
enum : int {
    SYSMSG_KIND_PLAIN = 1,     // free text, no table row (handed on as an error)
    SYSMSG_KIND_SEVERITY = 2,  // "severity 2": the kind of the table row itself
    SYSMSG_KIND_WARNING = 4,
    SYSMSG_KIND_ERROR = 8,
};

// The rows of the message table by name (sysmsg.def): EM_OUT_OF_MEMORY is 62.
enum SysMsg : int {
#define SYSMSG(number, name, kind, text) name = number,
#include "sysmsg.def"
#undef SYSMSG
};
enum : int {
    SYSMSG_TABLE_SIZE = 0
#define SYSMSG(number, name, kind, text) +1
#include "sysmsg.def"
#undef SYSMSG
};

// Row n of the message table (a number outside it reads as EM_UNDETERMINED) and its own kind (4 or 8).
const char* sys_message_text(int number);
int sys_message_kind(int number);

// Run-time diagnostic: line 0 selects the forms without a line number.
void SysReportMessage(int number, int line, int kind, const char* s1, const char* s2, const char* s3);
// Netlist diagnostic: always the line forms, also for line 0.
void SysReportLineMessage(int number, int line, int kind, const char* s1, const char* s2, const char* s3);
// SysReportLineMessage at the reader's current line, counted as a parse error.
void SysReportParseMessage(int number, int kind, const char* s1, const char* s2, const char* s3);

// The formatted text a report would hand on, and the kind it is handed on with
// (caller frees the text with free()); null only when memory runs out.
[[nodiscard]] char* sys_format_message(int number, int line, bool line_form, int kind, const char* s1, const char* s2,
                                       const char* s3, int* kind_out);

// The netlist reader keeps eng_parse_line at the line it is reading; every
// SysReportParseMessage adds one to eng_parse_errors (the reader reads and resets it).
extern int eng_parse_line;
extern int eng_parse_errors;

// The allocation wrappers (numhost.h): a failure reports EM_OUT_OF_MEMORY as an error and returns null.

// A list record {count, array of blocks}: frees every block, the array, then the record.
void eng_free_list(void* list);

// In place: 'a'..'z' to capitals.
char* eng_str_upper(char* text);
// In place: removes trailing blanks; returns the text (null and "" unchanged).
char* eng_trim_right(char* text);
