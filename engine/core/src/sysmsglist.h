#pragma once
// The pending list of message texts collected during one export and handed to the host once,
// at the end of that export. At most one list is pending; it is created by the first message
// after the last delivery.
#include "jqeng/msglist.h"

// Appends (kind, copy of text) unless the list is full or already holds the same text.
void sys_msglist_add(int kind, const char* text);

// Number of pending entries (0 when nothing is pending).
int sys_msglist_count();

// Pending entry i (0-based), or null when out of range.
const SysMessageEntry* sys_msglist_entry(int i);

// The pending list itself, or null when nothing is pending. Still owned by the engine.
SysMessageList* sys_msglist_pending();

// Hands the pending list to the callback (when there is one and a callback is given), then frees it.
// Nothing pending: the callback is not called.
void sys_msglist_deliver(SysMessageCallback callback);

// Frees the pending list without delivering it.
void sys_msglist_clear();
