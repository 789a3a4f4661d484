#pragma once
// The receiver of the shared tools' command message: settings kept current, the analysis dialog
// driven, a circuit opened, report traces extracted for the other libraries.
#include "plat/types.h"

namespace jq {

// Dispatches on the low word of wp; queries answer through the int that lp points to. A code it
// does not know sets `unknown`.
int ToolCommandHandler(plat::HWND window, plat::WPARAM wp, plat::LPARAM lp, bool* unknown = nullptr);
// The traces of a report's response, for the other libraries.
int ExtractResponseTraces(void* report, int axis, int index);

}  // namespace jq
