#pragma once
// The System Analysis Reports dialog: the engine's sources, domains, output types, responses,
// functions and sweep values offered in its lists, the chosen responses collected in its grid,
// and Display, which builds the report; opened with a report it modifies that report.
#include "graphreport.h"
#include "plat/types.h"

namespace jq {

// The dialog's controls.
enum : int {
    IDC_RPT_SOURCE_LABEL = 1450,
    IDC_RPT_SOURCE = 1449,
    IDC_RPT_DOMAIN = 1447,
    IDC_RPT_OUTPUT = 1448,
    IDC_RPT_PERIOD_LABEL = 1468,
    IDC_RPT_PERIOD = 1346,
    IDC_RPT_TITLE = 1686,
    IDC_RPT_GRID = 1467,
    IDC_RPT_FUNCTION = 1457,
    IDC_RPT_RESPONSE = 1455,
    IDC_RPT_FILTER = 1466,
    IDC_RPT_SWEEP_LABEL = 1763,
    IDC_RPT_SWEEP = 1761,
    IDC_RPT_VALUES1 = 1765,
    IDC_RPT_OTHER_SWEEP = 1764,
    IDC_RPT_VALUES2 = 1766,
    IDC_RPT_ADD = 1459,
    IDC_RPT_DISPLAY = 1463,
    IDC_RPT_DELETE = 1461,
    IDC_RPT_DELETE_ALL = 1462,
    IDC_RPT_REPLACE = 1465,
};

// A grid row: six cells side by side.
constexpr size_t kRowResponse = 0, kRowFunction = 511, kRowAxis = 1787, kRowSize = 1803;
constexpr int kMaxGridRows = GRAPH_MAX_TRACES;

// Opens the dialog (a report: modify it), or brings the open one forward.
plat::HWND OpenReportDialog(GraphReport* report);
void CloseReportDialog();
std::intptr_t ReportDlgProc(plat::HWND dialog, plat::UINT msg, plat::WPARAM wp, plat::LPARAM lp);
// Display: the report of the dialog's selection, shown.
int CreateSystemReport(plat::HWND dialog);

}  // namespace jq
