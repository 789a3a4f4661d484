// Data tables on paper: the table source over a table window's grid and report, and the table
// page printer, which lays the columns out in groups that fit the page's width and the rows in
// pages under the column headings.
#include "plat/plat.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "graphwin.h"
#include "jqstate.h"
#include "plat/app/grid.h"
#include "printing.h"
#include "printpages.h"
#include "reportwin.h"
#include "tablefmt.h"
#include "tablewin.h"

using namespace plat;

namespace jq {

namespace {

// Fields lie back to back, so value n of a cell starts at character 24 * n: the third value begins
// at character 48.
constexpr int kFieldWidth = 24;  // a cell of several values holds one field of this width each

// Only blanks and tabs at the two ends go. A text of nothing else gives an empty string, tested
// first because the subtraction below needs a real start.
std::string Trimmed(const std::string& s) {
    const size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos) return "";
    return s.substr(a, s.find_last_not_of(" \t") - a + 1);
}

// The answer of every text request: the length, with the text itself copied only when the caller
// passed a string. A null out therefore just asks for the length.
int Give(std::string* out, const std::string& text) {
    if (out) *out = text;
    return int(text.size());
}

// The cell as the grid holds it.
std::string RawCell(HWND grid, int column, int row) {
    // Columns beyond the 40 of the grid and negative rows read as an empty cell.
    if (!grid || column < 0 || column >= kTableColumns || row < 0) return "";
    // One zero byte more than the grid's row size, so that the scan for the cell's end below stops
    // inside the buffer even if the record ends partway through a cell.
    std::vector<char> record(size_t(std::max<LRESULT>(0, SendMessage(grid, GRM_ROWSIZE, 0, 0))) + 1, '\0');
    if (record.size() <= size_t(column) * kTableCellSize ||
        !SendMessage(grid, GRM_GETROW, WPARAM(row), LPARAM(record.data())))
        return "";
    // A row record is its cells end to end, 125 characters each, so column 2 starts at byte 250. A
    // cell that fills its whole space need not end in a zero, hence the bounded length.
    const char* cell = record.data() + size_t(column) * kTableCellSize;
    return std::string(cell, strnlen(cell, kTableCellSize));
}

// The values a trace's cells hold side by side.
int ValuesPerPoint(const TraceVector* t) {
    // Traces that are absent or carry point labels count as one value, whatever their kind.
    if (!t || t->pointLabels) return 1;
    const int kind = TraceValueKind(t), complex = t->yValues2 ? 2 : 0;
    // A complex trace counts two values, a plain one counts one, and what the kind holds above its
    // complex part is added. A complex trace with a radius has kind 3, which gives 2 + (3 - 2) =
    // 3.
    return (complex ? 2 : 1) + (kind - complex);
}

// The title's second line, from its first visible character to the next unprintable one, so a
// third line is never included. A title without a line break gives length 0; one with nothing
// visible after the break gives -1, which TableSheet::Get turns into an empty string.
int SecondHeading(const std::string& title, std::string* out) {
    const size_t nl = title.find('\n');
    if (nl == std::string::npos) return Give(out, "");
    size_t a = nl + 1;
    while (a < title.size() && (title[a] == ' ' || !std::isprint(static_cast<unsigned char>(title[a])))) ++a;
    if (a >= title.size()) return out ? (out->clear(), -1) : -1;
    size_t b = a;
    while (b < title.size() && std::isprint(static_cast<unsigned char>(title[b]))) ++b;
    return Give(out, Trimmed(title.substr(a, b - a)));
}

// The name of one value of a spread column, taken from the last title line that has a comma: the
// first run of letters in the comma-separated part numbered field, counted from 0. With a last
// line of "Mag, Ang(deg)", field 0 gives "Mag" and field 1 gives "Ang".
int SubHeading(const std::string& title, int field, std::string* out) {
    std::vector<std::string> lines;
    for (size_t at = 0; at <= title.size();) {
        // Without a further line break the search result becomes the title's length, so the rest
        // is the last line and the next start lies past the end, which ends the loop.
        const size_t nl = std::min(title.find('\n', at), title.size());
        lines.push_back(title.substr(at, nl - at));
        at = nl + 1;
    }
    while (!lines.empty() && lines.back().find(',') == std::string::npos) lines.pop_back();
    std::string shortened;
    for (const std::string& l : lines) shortened += (shortened.empty() ? "" : "\n") + l;
    if (lines.empty()) return Give(out, Trimmed(shortened));
    const std::string& last = lines.back();
    size_t at = 0;
    // Steps over one comma per field. When the commas run out the position stays npos, and the
    // whole title up to that line is answered instead of a name.
    for (int f = 0; f < field && at != std::string::npos; ++f) {
        at = last.find(',', at);
        if (at != std::string::npos) ++at;
    }
    if (at == std::string::npos) return Give(out, Trimmed(shortened));
    const size_t end = std::min(last.find(',', at), last.size());
    std::string letters;
    bool started = false;
    for (size_t i = at; i < end; ++i) {
        const bool letter = std::isalpha(static_cast<unsigned char>(last[i])) != 0;
        if (!started && !letter) continue;
        if (started && !letter) break;
        started = true;
        letters += last[i];
    }
    return Give(out, letters);
}

}  // namespace

// Answers one request about a table window, the operation deciding what first and second mean.
// Counts come back as the result; texts are copied to text, if given, and their length returned. A
// window without a grid or report gives zero counts and empty texts, and an unknown operation
// gives -1.
int GetTableText(HWND table, int op, int first, int second, std::string* text) {
    HWND grid = TableGridOf(table);
    const GraphReport* r = ReportOfWindow(table);
    switch (op) {
    case kSourceLines: return grid ? int(SendMessage(grid, GRM_ROWCOUNT, 0, 0)) : 0;
    case kSourceColumns:
    case kSourcePrintedColumns: {
        // Counts the unhidden columns from the left and stops at the first hidden one, so the
        // shown columns are taken to be the leading ones.
        int shown = 0;
        while (grid && shown < kTableColumns && !(SendMessage(grid, GRM_COLSTATE, WPARAM(shown), 0) & GRCOL_HIDDEN))
            ++shown;
        if (op == kSourceColumns) return shown;
        if (!r) return 0;
        // A column of several values is already counted once, so each trace adds only its values
        // beyond the first.
        for (int i = 0; i < r->traceCount; ++i) shown += std::max(0, ValuesPerPoint(r->traces[i]) - 1);
        return shown;
    }
    case kSourceText: return Give(text, Trimmed(RawCell(grid, first, second)));
    case kSourceHeading: {
        const std::string title = r ? BuildColumnTitle(r, first) : "";
        return Give(text, Trimmed(title.substr(0, title.find('\n'))));
    }
    case kSourceSecondHeading: return SecondHeading(r ? BuildColumnTitle(r, first) : "", text);
    case kSourceSubHeading: return SubHeading(r ? BuildColumnTitle(r, first) : "", second, text);
    case kSourceSubCell: {
        // Two numbers must name column, row and field, so first packs the column in its low word
        // and the row in its high word. The 2500 rows a table may have fit in that word.
        const std::string cell = RawCell(grid, LOWORD(DWORD(first)), HIWORD(DWORD(first)));
        const size_t at = size_t(std::max(0, second)) * kFieldWidth;
        std::string field;
        // Every blank in the field is dropped, not just the padding at its ends. A cell too short
        // to reach the field gives an empty text.
        for (size_t i = at; i < std::min(cell.size(), at + kFieldWidth); ++i)
            if (!std::isspace(static_cast<unsigned char>(cell[i]))) field += cell[i];
        return Give(text, field);
    }
    default: return -1;
    }
}

namespace {

// One printed column: a table column, or one of the sub-columns a column of several values per
// point is spread over.
struct PrintedColumn {
    int column = 0;
    int sub = -1;  // -1: the whole cell
    int width = 0;
};

// The printer's way to the table: everything it reads goes through the source callback, and
// everything it measures uses the printing device context with the font selected there.
struct TableSheet {
    HWND window;
    PrintSource source;
    HDC dc;
    std::string scratch;

    std::string Get(int op, int first, int second) {
        // Emptied first, so a source that answers without writing a text cannot hand back the
        // previous one.
        scratch.clear();
        return source(window, op, first, second, &scratch) < 0 ? std::string() : scratch;
    }
    int Width(const std::string& s) { return TextWidth(dc, s); }
};

// Every column as wide as its widest heading or cell; a column of several values per point whose
// cells run past one value is spread over one printed column per value.
std::vector<PrintedColumn> MeasureColumns(TableSheet& t, const GraphReport* r, int columns, int rows, int gap) {
    std::vector<PrintedColumn> out;
    for (int c = 0; c < columns; ++c) {
        const int headings = std::max(t.Width(t.Get(kSourceHeading, c, 0)), t.Width(t.Get(kSourceSecondHeading, c, 0)));
        int width = headings;
        size_t subs = 1;
        // Column 0 holds the X values or point names and has no trace behind it, so it is never
        // spread.
        const bool multi = c > 0 && r && c - 1 < r->traceCount && TraceValueKind(r->traces[c - 1]) > 0;
        for (int row = 0; row < rows; ++row) {
            const std::string cell = t.Get(kSourceText, c, row);
            // The longest cell decides the number of sub-columns, rounded up to whole fields: 40
            // characters give (40 + 23) / 24 = 2.
            width = std::max(width, t.Width(cell));
            if (multi && cell.size() > size_t(kFieldWidth))
                subs = std::max(subs, (cell.size() + kFieldWidth - 1) / kFieldWidth);
        }
        if (subs == 1) {
            out.push_back({c, -1, width});
            continue;
        }
        std::vector<int> widths(subs);
        for (size_t s = 0; s < subs; ++s) {
            widths[s] = t.Width(t.Get(kSourceSubHeading, c, int(s)));
            for (int row = 0; row < rows; ++row)
                widths[s] = std::max(widths[s], t.Width(t.Get(kSourceSubCell, int(MAKELONG(c, row)), int(s))));
        }
        // The column's headings stand over its sub-columns together.
        int spread = gap * int(subs - 1);
        for (int w : widths) spread += w;
        // Headings are drawn right-aligned at the last sub-column, so that one takes up any
        // shortage. Sub-columns of 60 and 50 with a gap of 20 span 130; a heading of 150 widens
        // the last to 70.
        if (headings > spread) widths.back() += headings - spread;
        for (size_t s = 0; s < subs; ++s) out.push_back({c, int(s), widths[s]});
    }
    return out;
}

// Groups of printed columns, each led by the first (the row labels), as many as fit the width.
std::vector<std::vector<size_t>> GroupColumns(const std::vector<PrintedColumn>& cols, int width, int gap) {
    std::vector<std::vector<size_t>> groups;
    if (cols.empty()) return groups;
    std::vector<size_t> current{0};
    int used = cols[0].width;
    for (size_t i = 1; i < cols.size(); ++i) {
        // With a page width of 100, a gap of 10 and columns of 20, 30, 30 and 40, the first group
        // ends at 20 + 40 + 40 = 100. The last column then opens a second group with column 0,
        // using 20 + 10 + 40 = 70.
        if (used + gap + cols[i].width <= width) {
            current.push_back(i);
            used += gap + cols[i].width;
            continue;
        }
        // Even a fresh group could not hold this column beside the first. After the warning
        // grouping ends: the groups so far are printed, this column and those after it are not.
        if (cols[0].width + gap + cols[i].width > width) {
            MessageBox(GetMainWnd() ? GetMainWnd()->m_hWnd : nullptr, "Cannot fit multiple columns in one page.",
                       "Print Warning", MB_ICONEXCLAMATION);
            break;
        }
        groups.push_back(current);
        current = {0, i};
        used = cols[0].width + gap + cols[i].width;
    }
    // Adds the group still being filled; a table of column 0 alone gets its single group here.
    if (current.size() > 1 || groups.empty()) groups.push_back(current);
    return groups;
}

}  // namespace

// Prints group by group, and within a group page by page down the rows, so all rows of the first
// columns come out before the next columns start. The result is 1 in every case; a job cut short
// is told through stop.
int PrintTablePages(HWND window, PrintSource source, HDC dc, HFONT font, int* stop) {
    if (!source || !dc) return 1;
    // Selected before any measuring, since the page geometry and the column widths must come from
    // the font the text is drawn in.
    HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
    const PageGeometry g = MeasurePage(dc);
    GraphReport* r = window ? ReportOfWindow(window) : nullptr;
    const int headerLines = 5 + (r && HasSecondLabels(r) ? 1 : 0) + (r && HasMultiValueTraces(r) ? 1 : 0);
    const int gap = 5 * g.averageChar;
    TableSheet t{window, source, dc, {}};
    const int rows = std::max(0, source(window, kSourceLines, 0, 0, nullptr));
    const int columns = std::max(0, source(window, kSourceColumns, 0, 0, nullptr));
    const std::vector<PrintedColumn> cols = MeasureColumns(t, r, columns, rows, gap);
    const std::vector<std::vector<size_t>> groups = GroupColumns(cols, g.width, gap);
    const int perPage = std::max(1, g.linesPerPage - headerLines);
    // With 130 rows and 60 to a page this gives 3 pages, the last holding 10 rows. A table without
    // rows still gets one page with its headings.
    const int pages = std::max(1, (rows + perPage - 1) / perPage);
    std::string title;
    if (r) {
        char text[160] = "";
        CreateReportTitle(r, text);
        title = text;
    }
    const std::string company = CompanyLine("    "), file = FileLine(window);
    // The subtitle may fill its array without a closing zero, so the read is bounded by the
    // array's size.
    const std::string fixed = r ? std::string(r->subTitle, strnlen(r->subTitle, sizeof r->subTitle)) : "";
    bool first = true;
    for (size_t gi = 0; gi < groups.size(); ++gi) {
        const std::vector<size_t>& group = groups[gi];
        // The right edge of each printed column of the group.
        std::vector<int> right(group.size());
        for (size_t k = 0, x = 0; k < group.size(); ++k) {
            // Columns are placed by their right edges because headings and cells are drawn
            // right-aligned. Widths of 30 and 50 with a gap of 10 give edges at 30 and 90.
            right[k] = int(x) + cols[group[k]].width;
            x = size_t(right[k] + gap);
        }
        for (int page = 1; page <= pages; ++page) {
            // This leaves only the current group's pages, but each later group meets the same test
            // before its first page, so nothing more is drawn.
            if (stop && *stop) break;
            // A new page is asked for between pages only; the first one is drawn on the page the
            // device context already has.
            if (!first && !NextPage(dc)) {
                if (stop) *stop = 1;
                break;
            }
            first = false;
            BeginPageFrame(dc, g);
            int line = 0;
            DrawTextAt(dc, g, line++, 0, company);
            if (!title.empty()) DrawTextAt(dc, g, line++, 0, title);
            DrawTextAt(dc, g, line++, 0, file);
            if (!fixed.empty()) DrawTextAt(dc, g, line, 0, fixed);
            for (size_t k = 0; k < group.size(); ++k) {
                const PrintedColumn& c = cols[group[k]];
                // A spread column's headings are drawn once, at its last sub-column within this
                // group.
                const bool lastOfColumn = k + 1 == group.size() || cols[group[k + 1]].column != c.column;
                if (lastOfColumn) {
                    DrawTextRight(dc, g, 4, right[k], t.Get(kSourceHeading, c.column, 0));
                    // Without second labels a spread column's second heading is the names of its
                    // values, which its sub-headings show on that same line one by one.
                    if (c.sub < 0 || headerLines - 1 != 5)
                        DrawTextRight(dc, g, 5, right[k], t.Get(kSourceSecondHeading, c.column, 0));
                }
                if (c.sub >= 0)
                    DrawTextRight(dc, g, headerLines - 1, right[k], t.Get(kSourceSubHeading, c.column, c.sub));
            }
            const int firstRow = (page - 1) * perPage;
            for (int row = firstRow; row < std::min(rows, firstRow + perPage); ++row)
                for (size_t k = 0; k < group.size(); ++k) {
                    const PrintedColumn& c = cols[group[k]];
                    const std::string cell = c.sub < 0 ? t.Get(kSourceText, c.column, row)
                                                       : t.Get(kSourceSubCell, int(MAKELONG(c.column, row)), c.sub);
                    DrawTextRight(dc, g, headerLines + row - firstRow, right[k], cell);
                }
            char footer[96];
            // The second pair of numbers counts column groups, not table columns.
            if (groups.size() > 1)
                std::snprintf(footer, sizeof footer, "Page %d of %d - Column %d of %d", page, pages, int(gi + 1),
                              int(groups.size()));
            else
                std::snprintf(footer, sizeof footer, "Page %d of %d", page, pages);
            DrawFooter(dc, g, footer);
            EndPageFrame(dc);
        }
    }
    // The caller's font goes back into the device context, so the caller may delete the one it
    // passed.
    if (font) SelectObject(dc, old);
    return 1;
}

}  // namespace jq
