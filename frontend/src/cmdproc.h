#pragma once
// The command procedure of the front end: settings, analysis, report and window commands, and the
// file and edit commands handed to the circuit editor.
#include "plat/types.h"

namespace jq {

// 1 for a handled command, 0 for an unknown one, kSaveFailed when a save could not write.
int JQCommandProc(plat::HWND window, plat::WPARAM wp, plat::LPARAM lp);

// Whether the results in the engine belong to the text in the editor.
bool ResultsAreCurrent();

}  // namespace jq
