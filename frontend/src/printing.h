#pragma once
// Printing: the circuit text, the simulator output, graph reports and data tables on the
// layer's printer, one document per window, with a "Printing..." dialog whose Cancel stops the
// job between pages. Text and tables are laid out here, page by page, under a header and over a
// page footer; graphs draw themselves.
#include <string>

#include "plat/plat.h"

namespace jq {

// Where a page printer takes its lines or cells: operation, two arguments, the text out. A
// count for the counting operations, else the text's length; negative for no such line.
using PrintSource = int (*)(plat::HWND window, int operation, int first, int second, std::string* text);
enum : int {
    kSourceLines = 0,           // lines of a text, rows of a table
    kSourceColumns = 1,         // table columns
    kSourcePrintedColumns = 2,  // table columns with their sub-columns counted
    kSourceText = 3,            // line `second`; the cell of column `first`, row `second`
    kSourceHeading = 4,         // a text's heading line; column `first`'s heading
    kSourceSecondHeading = 5,   // column `first`'s second heading
    kSourceSubHeading = 6,      // sub-heading `second` of column `first`
    kSourceSubCell = 7          // sub-column `second` of the cell: column low, row high 16 bits of `first`
};

// What one Print command prints.
enum : int { kJobNetlist = 1001, kJobGraphs = 1002, kJobTables = 1003 };

// The default printer's setup, once per front end: 0 when obtained, 1 otherwise.
int InitPrinterDefaults();
// The printer fonts and flags from the settings file, the defaults written where missing.
void InitPrinterSettings();
// At shut-down: the fonts and flags written back, the print state freed.
void SavePrinterSettings();
// The Print Setup dialog: 0 on OK, 1 when cancelled or failed.
int PrintSetupDialog(plat::HWND owner);
// The Print command: `window` alone, or what the Print dialog chooses when null. 1 when the
// dialog was cancelled or could not start, else 0.
int PrintReports(plat::HWND owner, plat::HWND window);
// The window that printing acts on: the active graph or table window, else the circuit view.
plat::HWND GetActiveReportWindow();
// The print dispatch by window kind: a graph prints itself; a table, the output text and the
// circuit text are laid out by the page printers.
int PrintReportWindow(plat::HWND window, plat::HDC dc, plat::HFONT font, int* stop);
int PrintTextPages(plat::HWND window, PrintSource source, plat::HDC dc, plat::HFONT font, int* stop);
int PrintTablePages(plat::HWND window, PrintSource source, plat::HDC dc, plat::HFONT font, int* stop);
// The table source over a table window's grid and report.
int GetTableText(plat::HWND table, int operation, int first, int second, std::string* text);
// The print state back to its start (tests).
void ResetPrintState();

}  // namespace jq
