#pragma once
// Report files: the report windows saved with their placements beside the circuit, and brought
// back after a later analysis with their responses evaluated again and their styles kept.
#include <string>

#include "graphreport.h"
#include "plat/types.h"

namespace jq {

enum : int { kReportFileSlots = 50, kAppendReport = 1407 };

// The placement of a report frame: maximised left and right -1, minimised top and bottom -1,
// else its rectangle in the MDI client.
plat::RECT ReportPlacement(plat::HWND frame);
// One report written to the file, appended when the command is 1407; non-zero when written.
[[nodiscard]] int WriteReportFile(const std::string& file, GraphReport* report, const plat::RECT& placement,
                                  int command);
// The windows of a kind (5, 35 or 40) saved into the report file in one replacement: appended
// to the reports already there or, append 0, as the file anew. A failure leaves the file as it
// was. 1, or 0 for another kind.
int ecw_savereports(int kind, int append);
// A data table appended to the report file (the table's own save command).
int SaveTableReport(GraphReport* report);
// Evaluates a report read from the file against the current results; 1 when every response was.
[[nodiscard]] int RestoreReport(GraphReport* report);
// Reads and restores; the reports that cannot be evaluated are dropped. The number kept.
[[nodiscard]] int ReadReportFile(const std::string& file, GraphReport** reports, plat::RECT** placements);
int ShowSavedReport(GraphReport* report, const plat::RECT* placement);
void FreeSavedReport(GraphReport* report, plat::RECT* placement);
void LoadSavedReports();
// True when a report of the file is a budget: a budget is worked out from the analysed
// system, which results read back from the store do not hold.
bool SavedReportsNeedARun();
// The "Load Saved Reports" dialog over the report file: the chosen or all reports restored and
// shown. 1 when it loaded, 0 when closed or when the file holds no report.
int ShowReportDisplayDialog();
// Save Reports (the command and the closing question): the report windows of a kind into the
// report file anew.
int SaveReportWindows(int kind);

}  // namespace jq
