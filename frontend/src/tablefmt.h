#pragma once
// What a data table shows of a report: the text of each cell and column title, and the table as
// aligned text for the clipboard and text files. Column 0 holds the X values (or the report's
// point names), column k the trace k - 1; the grid has 40 columns of 125-character cells.
#include <cstdint>
#include <string>
#include <vector>

#include "graphreport.h"

namespace jq {

inline constexpr int kTableColumns = 40;
inline constexpr int kTableCellSize = 125;
inline constexpr int kTableMaxRows = 2500;

// A column's number format: the shared unit format record, then the complex form
// (0 none, 1 real and imaginary, 2 magnitude and angle).
struct ColumnFormat {
    UnitFormat units;
    std::int32_t representation;
};

// The layout a table keeps with its report (tableData), so that widths and formats survive
// refills, transposition and report files.
struct TableLayout {
    std::int32_t transposed;
    std::int32_t order[kTableColumns];
    std::int32_t widths[kTableColumns];
    ColumnFormat formats[kTableColumns];
};
static_assert(sizeof(TableLayout) == 1284);

TableLayout* LayoutOf(const GraphReport* r);

// 0 single values; 2 complex; plus 1 radius, 2 radius and region flag, 3 radius and arc ends.
int TraceValueKind(const TraceVector* t);
bool HasMultiValueTraces(const GraphReport* r);
bool HasSecondLabels(const GraphReport* r);
bool HasFirstLabels(const GraphReport* r);

double ReduceModulo(double value, int n);
// A value as the table writes it: a number in the format, or "-Inf", "NAN", "Inf".
std::string FormatTableValue(double value, const UnitFormat& f);
std::string FormatCell(const GraphReport* r, int row, int column);
std::string BuildColumnTitle(const GraphReport* r, int column);
// The title as the grid takes it: every backslash doubled.
std::string GridTitleText(const std::string& title);
int ChooseColumnPrefix(const TraceVector* t, int unit, bool useX);
// A fresh format for column k from the report's axes (k 0: the X axis).
ColumnFormat NewColumnFormat(const GraphReport* r, int column);
int TableRowCount(const GraphReport* r, bool* cut);
int TableColumnCount(const GraphReport* r);  // column 0 and the shown traces

// A transposed table shows each column as a record row: at most 39 of the rows become columns.
inline constexpr int kTransposedRecords = 39;
int TransposedColumnCount(const GraphReport* r);  // column 0 and the records shown
// A cell of a transposed table: the record's title (its lines joined by " - ") in column 0,
// else the record's value at row column - 1.
std::string TransposedCell(const GraphReport* r, int record, int column);
// The data column shown at a display position, by the layout's column order.
int DataColumnAt(const GraphReport* r, int position);

// The whole table (or rows first..last, columns first..last of it, by display position), aligned
// with its titles (a transposed table: its record rows alone); lines end in CR LF, with none
// after the last.
std::string TableText(const GraphReport* r, int firstRow = -1, int lastRow = -1, int firstCol = -1, int lastCol = -1,
                      const char* eol = "\r\n", bool endLast = false);
// A block of cells without titles: fields of one width, tab-separated, every line ended.
std::string PlainTableText(const GraphReport* r, int firstRow, int lastRow, int firstCol, int lastCol);
// The banner of a table file: the simulator, the maker, the date and the time.
std::string TableBanner(const char* eol, const char* date, const char* time);

}  // namespace jq
