#pragma once
// The engine's message list as the host receives it through its message callback.
// The engine frees the list right after the callback returns; the host copies what it keeps.
// Plain C, as the rest of the engine's interface.
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Message kinds as the host sees them.
enum { SYSMSG_INFO = 2, SYSMSG_WARNING = 4, SYSMSG_ERROR = 8 };

typedef struct SysMessageEntry {
    int32_t kind;      // 2 information, 4 warning, 8 error
    int32_t reserved;  // always 0
    char* text;        // the engine's own copy
} SysMessageEntry;

typedef struct SysMessageList {
    int32_t count;              // 0 to SYSMSG_LIST_MAX
    SysMessageEntry** entries;  // room for SYSMSG_LIST_MAX entry pointers
} SysMessageList;

enum { SYSMSG_LIST_MAX = 20 };

// The host's message callback; its result is ignored.
typedef int (*SysMessageCallback)(SysMessageList* list);

#ifdef __cplusplus
}
#endif
