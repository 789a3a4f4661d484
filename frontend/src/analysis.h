#pragma once
// The analysis run: the modeless System Analysis dialog, which saves the circuit, hands its text
// to the engine, shows the engine's progress, lets the user stop it, and afterwards refreshes
// the report windows.
#include "jqeng/jqeng.h"
#include "plat/types.h"

namespace jq {

// Closes a dialog still open and makes a new one, which starts its run at once.
plat::HWND OpenAnalysisDialog(plat::HINSTANCE instance);
std::intptr_t AnalysisDlgProc(plat::HWND dialog, plat::UINT msg, plat::WPARAM wp, plat::LPARAM lp);
// 1 completed, 2 stopped by the user, 0 failed (also when the text could not be read).
int RunSystemAnalysis();
// Runs the messages that carry an analysis just asked for to its end.
void RunAnalysisToItsEnd();

// The engine's callbacks.
int AnalysisProgressCallback(const char* stage, const char* label1, const char* value1, const char* label2,
                             const char* value2, double fraction, const char* extra);
int AnalysisAbortCallback();
int EngineMessageCallback(SysMessageList* messages);

// The dialog's percent text for a fraction done (cut toward zero).
int PercentDone(double fraction);

}  // namespace jq
