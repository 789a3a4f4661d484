#pragma once
// Data-table report windows: an MDI child frame whose one view holds the grid ("HGrid"), with
// the report's traces as columns and their points as rows, its context menu and its commands.
#include <string>
#include <vector>

#include "graphreport.h"
#include "plat/gdi.h"
#include "plat/types.h"
#include "tracemap.h"

namespace jq {

inline constexpr int kTableGridId = 101;

// The library unlinks: the table windows close and their template goes.
void ReleaseTableTemplate();
// An empty table window titled by the report, not yet shown; its grid, or null after the message.
plat::HWND CreateTableWindow(GraphReport* report);
// A new table window for the report (which it then owns), shown; the grid, or null.
plat::HWND CreateDataTable(GraphReport* report);
// After a run: the responses evaluated again, replacing (or, accumulating, joining) the traces;
// a failure keeps the old ones and marks the title "[Invalid data]".
int RefillDataTable(plat::HWND frame, int accumulate);
// The report dialog's modified report in the old one's window, which frees the old one. The
// columns of a response keep their widths and formats by the working map (old column counts
// under the responses' new indexes, -1 for a deleted one); without one, by the grid's map.
int ReplaceTableReport(GraphReport* old, GraphReport* fresh, const std::vector<TraceMapEntry>* working = nullptr);
// Per response of the report, the number of its traces (columns); then the end entry.
std::vector<TraceMapEntry> TraceMapOfReport(const GraphReport* report);
// The grid's "TraceMap" up to its end entry; empty when it has none.
std::vector<TraceMapEntry> GridTraceMap(plat::HWND grid);
// The report dialog's edits of a working map: a response deleted (-1 all of them), and one
// replaced by count responses.
void MarkTraceMapDeleted(std::vector<TraceMapEntry>& map, int index);
void ShiftTraceMapIndexes(std::vector<TraceMapEntry>& map, int index, int count);
// Fills the grid again from its report's traces: titles, rows, widths.
void FillDataTable(plat::HWND grid);
plat::HWND TableGridOf(plat::HWND frame);
plat::HWND FrameOfGrid(plat::HWND grid);
// The session's table background on a grid.
void ApplyTableBackground(plat::HWND grid);
GraphReport* TableReportOf(plat::HWND grid);
// The table as text: every row with its titles, or the grid's selected rows with or without them.
std::string TableClipboardText(plat::HWND grid, bool selection, bool titles);
int CopyTableToClipboard(plat::HWND grid, bool selection, bool titles);
// The banner, the table and the notice written whole to a file; false with a message when it failed.
[[nodiscard]] bool WriteTableFile(plat::HWND grid, const std::string& path, std::string* error);
int CloseAllTableWindows();
// Each column (record row when transposed) made anew from its format, -1 for all.
void RedrawTableCells(plat::HWND grid, int column);
// Traces as rows and back; 1 when only the first 39 records could be shown.
int TransposeTable(plat::HWND grid, bool ask);
void ResetColumnOrder(plat::HWND grid);
void SaveColumnOrder(plat::HWND grid);
void SaveColumnWidths(plat::HWND grid);

// The unit dialog over the column (record row) under a point of the grid, brought to the
// selection when it changes; closed by every refill.
void OpenColumnUnitDialog(plat::HWND grid, plat::LPARAM point);
void RefreshUnitDialog(plat::HWND grid);
void CloseTableUnitDialog();
plat::HWND TableUnitDialog();
// Settings > Tables: the defaults of new tables, with Update All; the default table font.
int TableUnitFormatCommand();
void ApplyGlobalUnitFormat(plat::HWND frame, int width, int precision, int scientific);
int ChooseDefaultTableFont(plat::HWND owner);
// The font dialog for a table (font null), or the font given; the report keeps it.
void ChooseTableFont(plat::HWND grid, const plat::LOGFONT* font);
void ApplyStoredTableFont(plat::HWND grid);
// The table commands: the context menu's and the grid's notifications; 1 when handled.
int TableMessageHandler(plat::HWND window, plat::UINT msg, plat::WPARAM wp, plat::LPARAM lp);

}  // namespace jq
