#pragma once
// Data tables brought back from the report file: the table window opened on a restored report,
// with the column formats and widths it was saved with.
#include "graphreport.h"
#include "plat/types.h"
#include "tracemap.h"

namespace jq {

// A fresh map of n responses and the end entry, parked in a restored table's window field
// until its window takes it.
int ParkTraceMap(GraphReport* report, int responses);
// The map parked in a table report that has no window yet (null otherwise); the caller owns it.
TraceMapEntry* TakeParkedTraceMap(GraphReport* report);
// A table window for a restored report, hidden; the grid, or null after the message.
plat::HWND OpenTableWindow(GraphReport* report);

}  // namespace jq
