#pragma once
// The report windows below the MDI client, found each time by their kind ("gwwmdichildtye":
// 5 graph, 35 table; 40 both), and what the other parts do to them: count, close, and refresh
// their traces from new results.
#include <vector>

#include "graphreport.h"
#include "plat/types.h"

namespace jq {

std::vector<plat::HWND> ReportWindows(int kind);
int CountReportWindows(int kind);
// Graph windows whose report is not marked special (not saveable otherwise).
int CountSaveableGraphs();
// Closes a report window's frame, or the windows of a kind (WM_CLOSE with the internal mark).
void CloseReportWindow(plat::HWND frame);
void CloseReportWindows(int kind);
GraphReport* ReportOfWindow(plat::HWND window);
// After a run: every graph's responses evaluated again, replacing (or, accumulating, joining)
// its traces; a failure keeps the old traces and marks the title "[Invalid data]".
void RefreshReportWindows(int accumulate);
int RebuildGraphWindow(plat::HWND window, int accumulate);
// The kind of a window or of its nearest ancestor below the MDI client; 0 for none.
int GetReportKind(plat::HWND window);

}  // namespace jq
