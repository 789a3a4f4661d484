#pragma once
// The engine's message list as the host receives it through its message callback.
// The engine frees the list right after the callback returns; the host copies what it keeps.
#include <cstdint>

extern "C" {

// Message kinds as the host sees them.
enum : int32_t { SYSMSG_INFO = 2, SYSMSG_WARNING = 4, SYSMSG_ERROR = 8 };

struct SysMessageEntry {
    int32_t kind;      // 2 information, 4 warning, 8 error
    int32_t reserved;  // always 0
    char* text;        // the engine's own copy
};

struct SysMessageList {
    int32_t count;              // 0 to SYSMSG_LIST_MAX
    SysMessageEntry** entries;  // room for SYSMSG_LIST_MAX entry pointers
};

enum : int32_t { SYSMSG_LIST_MAX = 20 };

// The host's message callback; its result is ignored.
typedef int (*SysMessageCallback)(SysMessageList* list);
}
