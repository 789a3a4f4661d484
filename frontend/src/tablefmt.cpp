// Cell values, column titles and the aligned text of a data table.
#include "tablefmt.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "ktitools.h"
#include "tracevector.h"

namespace jq {

namespace {

// Turns a report's traces into the text of a table: cells, column titles and whole blocks of rows.
// Column 0 holds the x values or point names, column n holds trace n - 1, and the formats come
// from the layout attached to the report. FormatCell writes each value of a multi-value cell into
// a field of 24 characters, and the table writers cut the cell at that width again to align its
// parts. SubHeaders, TraceValueKind, BuildColumnTitle and FormatCell test the same optional arrays
// of a trace, so a new kind of value concerns all four.
constexpr int kNoAxis = 9999;

// Null counts as empty. Blanks and tabs at the ends go but line ends stay, so a title has to be
// split at its line ends before it comes here.
std::string Stripped(const char* s) {
    std::string t = s ? s : "";
    const size_t a = t.find_first_not_of(" \t");
    if (a == std::string::npos) return "";
    return t.substr(a, t.find_last_not_of(" \t") - a + 1);
}

// Pads on the left and never cuts: text longer than the width comes back whole, so columns line up
// only if their widths were measured first.
std::string Field(const std::string& text, int width) {
    return text.size() >= size_t(width) ? text : std::string(size_t(width) - text.size(), ' ') + text;
}

// The width of 24 is shared with SubValues, which finds the parts again by position alone.
void AppendValue(std::string& cell, double v, const UnitFormat& f) { cell += Field(FormatTableValue(v, f), 24); }

// Column 1 is trace 0. Column 0 has no trace and gives null, as does a column past the traces or
// the table's limit, so callers must test the result.
const TraceVector* TraceOf(const GraphReport* r, int column) {
    if (!r || column < 1 || column > r->traceCount || column >= kTableColumns) return nullptr;
    return r->traces[column - 1];
}

// The pieces of a multi-value cell, without their blanks.
std::vector<std::string> SubValues(const std::string& cell) {
    std::vector<std::string> out;
    for (size_t i = 0; i < cell.size(); i += 24) out.push_back(Stripped(cell.substr(i, 24).c_str()));
    return out;
}

std::vector<std::string> SubHeaders(const GraphReport* r, int column) {
    const TraceVector* t = TraceOf(r, column);
    std::vector<std::string> h;
    if (!t) return h;
    // The layout is used untested here; TableText, the caller, has already returned when there is
    // none.
    const ColumnFormat& f = LayoutOf(r)->formats[column];
    if (t->yValues2) {
        if (f.representation == 1)
            h = {"Real", "Imag"};
        else
            h = {"Mag", "Ang"};
    }
    if (t->circleRadii) {
        const bool flags = t->tickSides, arcs = t->arcStarts && t->arcEnds;
        if (!flags && !t->arcStarts && !t->arcEnds)
            h.push_back("Rad");
        else if (flags && !arcs)
            h.insert(h.end(), {"Rad", "Reg"});
        else if (arcs && !flags)
            h.insert(h.end(), {"Rad", "Start", "End"});
    }
    return h;
}

}  // namespace

// The cast is unchecked, so tableData must hold a TableLayout or null. Even a const report gives a
// layout that can be changed.
TableLayout* LayoutOf(const GraphReport* r) { return r ? static_cast<TableLayout*>(r->tableData) : nullptr; }

// Adds 2 for a second y array and 1, 2 or 3 for radii alone, with side flags, or with both arc
// ends: a complex trace with radii and arcs gives 5. A result of 0 means a plain cell, and the
// functions here ask no more than whether it is above 0.
int TraceValueKind(const TraceVector* t) {
    if (!t) return 0;
    int k = t->yValues2 ? 2 : 0;
    if (t->circleRadii) {
        const bool flags = t->tickSides, start = t->arcStarts, end = t->arcEnds;
        if (!flags && !start && !end)
            k += 1;
        else if (flags && !(start && end))
            k += 2;
        else if (start && end && !flags)
            k += 3;
    }
    return k;
}

bool HasMultiValueTraces(const GraphReport* r) {
    for (int i = 0; r && i < r->traceCount; ++i)
        if (TraceValueKind(r->traces[i]) > 0) return true;
    return false;
}

bool HasSecondLabels(const GraphReport* r) {
    for (int i = 0; r && i < r->traceCount; ++i)
        if (r->traces[i] && r->traces[i]->sweepText[0]) return true;
    return false;
}

bool HasFirstLabels(const GraphReport* r) {
    for (int i = 0; r && i < r->traceCount; ++i)
        if (r->traces[i] && r->traces[i]->noteText[0]) return true;
    return false;
}

// The fraction is split off first and the sign is kept: -450.25 gives -0.25 + -90 = -90.25 for n =
// 360. The divisor must not be 0, for which fmod gives no number.
double ReduceModulo(double value, int n) {
    const double whole = std::trunc(value);
    return (value - whole) + std::fmod(whole, double(n));
}

namespace {

// The significant digits a number's text shows: from its first digit that is not 0 to its last.
int SignificantDigits(const char* text) {
    int n = 0;
    bool started = false;
    for (const char* p = text; *p && *p != 'E' && *p != 'e'; ++p) {
        if (*p < '0' || *p > '9') continue;
        // Zeros count once a digit other than 0 has come: "0.0120" gives 3 and "0.00" gives 0.
        started = started || *p != '0';
        if (started) ++n;
    }
    return n;
}

}  // namespace

std::string FormatTableValue(double value, const UnitFormat& f) {
    const int code = ValidDataPoint(value);
    if (code == 0) {
        // The formatter writes the field, its longest suffix and the end beyond the size it is given.
        char out[kTableCellSize + 16] = {};
        FormatUnitsAndPrecision(value, &f, out, kTableCellSize, 0);
        // A value that the column's places would round away, or leave with fewer significant digits
        // than the places, keeps them in scientific form (a bit-error rate of 0.002 is not 0.00).
        if (!f.scientific && value != 0 && SignificantDigits(out) < std::max(1, f.precision)) {
            // With a precision of 2, a text of "0.01" for 0.012 shows one digit where two are
            // wanted, so the value is written again; "12.50" shows four and stays. The copy leaves
            // the column's own format unchanged.
            UnitFormat scientific = f;
            scientific.scientific = 1;
            FormatUnitsAndPrecision(value, &scientific, out, kTableCellSize, 0);
        }
        return out;
    }
    if (code == 6) return "NAN";
    // The shared tools give a plain negative overflow the code of a positive one: its sign decides.
    if (code == 2 || code == 3 || (value < 0 && code != 4 && code != 5)) return "-Inf";
    return "Inf";
}

// Rows and columns count from 0, and a place outside the data gives an empty text, so callers can
// ask for each cell up to the longest trace's last row without checking the shorter ones.
std::string FormatCell(const GraphReport* r, int row, int column) {
    const TableLayout* lay = LayoutOf(r);
    if (!r || !lay || row < 0 || column < 0 || column >= kTableColumns) return "";
    if (column == 0) {
        if (r->pointNames) {
            const TraceVector* first = r->traceCount > 0 ? r->traces[0] : nullptr;
            if (!first || row >= first->pointCount) return "";
            return Stripped(r->pointNames[row]);
        }
        // The first trace that reaches this row supplies x. With traces of 3 and 5 points, row 4
        // takes its x from the second, so the column does not stop at the shorter one.
        for (int i = 0; i < std::min(r->traceCount, kTableColumns); ++i) {
            const TraceVector* t = r->traces[i];
            if (t && t->pointCount > row && t->xValues) return FormatTableValue(t->xValues[row], lay->formats[0].units);
        }
        return "";
    }
    const TraceVector* t = TraceOf(r, column);
    if (!t || row >= t->pointCount) return "";
    // Labels take the place of the numbers: a trace that has them shows no values at all.
    if (t->pointLabels) return Stripped(t->pointLabels[row]);
    if (!t->yValues) return "";
    const ColumnFormat& fmt = lay->formats[column];
    const double y = t->yValues[row];
    // An invalid y makes the whole cell one short text without fields. Being no longer than 24
    // characters, it is not split by the table writers and stands alone in its column.
    if (ValidDataPoint(y)) return FormatTableValue(y, fmt.units);
    std::string cell;
    if (!t->yValues2) {
        AppendValue(cell, y, fmt.units);
    } else if (fmt.representation == 1) {
        AppendValue(cell, y, fmt.units);
        AppendValue(cell, t->yValues2[row], fmt.units);
    } else {
        AppendValue(cell, ComplexToMagnitude(y, t->yValues2[row]), fmt.units);
        // The angle keeps the column's width and precision but neither prefix nor unit, which
        // belong to the magnitude and would scale or label the angle wrongly.
        UnitFormat angle = fmt.units;
        angle.prefix = angle.unit = 0;
        AppendValue(cell, ReduceModulo(ComplexToPhase(y, t->yValues2[row]), 360), angle);
    }
    if (t->circleRadii) {
        const bool flags = t->tickSides, arcs = t->arcStarts && t->arcEnds;
        if (!flags && !t->arcStarts && !t->arcEnds) {
            AppendValue(cell, t->circleRadii[row], fmt.units);
        } else if (flags && !arcs) {
            AppendValue(cell, t->circleRadii[row], fmt.units);
            cell += Field(t->tickSides[row] ? "1" : "0", 24);
        } else if (arcs && !flags) {
            AppendValue(cell, t->circleRadii[row], fmt.units);
            AppendValue(cell, t->arcStarts[row], fmt.units);
            AppendValue(cell, t->arcEnds[row], fmt.units);
        }
    }
    // The limit leaves room for a terminating zero in a buffer of kTableCellSize.
    return cell.substr(0, kTableCellSize - 1);
}

std::string BuildColumnTitle(const GraphReport* r, int column) {
    const TableLayout* lay = LayoutOf(r);
    if (!r || !lay || column < 0 || column >= kTableColumns) return "";
    // TableText splits titles at the line end to get its heading lines; a transposed title is a
    // cell in a row, so it has to stay on one line.
    const std::string sep = lay->transposed ? " - " : " \n ";
    const ColumnFormat& f = lay->formats[column];
    auto units = [&] { return std::string(GetUnitPrefixText(f.units.prefix)) + GetUnitTypeText(f.units.unit); };
    if (column == 0) {
        if (r->pointNames) return "Names";
        std::string t = r->axes[0] ? r->axes[0]->title : "";
        if (f.units.unit != 0) t += " [" + units() + "]";
        return t;
    }
    const TraceVector* t = TraceOf(r, column);
    if (!t) return "";
    std::string out = t->name;
    // The first "CKT=" in any mix of case becomes lower case; later ones stay as they are.
    for (size_t i = 0; i + 4 <= out.size(); ++i)
        if (strncasecmp(out.c_str() + i, "CKT=", 4) == 0) {
            out.replace(i, 4, "ckt=");
            break;
        }
    if (f.units.unit != 0) out += " [" + units() + "]";
    if (t->sweepText[0]) out += sep + t->sweepText;
    if (f.representation != 0) {
        std::string part = sep;
        if (t->yValues2) part += f.representation == 1 ? "Real, Imag, " : "Mag, Ang, ";
        if (t->circleRadii) {
            const bool flags = t->tickSides, arcs = t->arcStarts && t->arcEnds;
            if (!flags && !t->arcStarts && !t->arcEnds)
                part += "Rad";
            else if (flags && !arcs)
                part += "Rad, Reg";
            else if (arcs && !flags)
                part += "Rad, Start, End";
        }
        // Takes off the ", " left when nothing follows the pair, so "Mag, Ang, " ends as "Mag,
        // Ang". If no name was added, the last two characters of the separator go instead, line
        // end included, and no empty title line remains.
        if (!part.empty() && part.back() == ' ') part.resize(part.size() >= 2 ? part.size() - 2 : 0);
        out += part;
    }
    if (t->noteText[0]) out += sep + t->noteText;
    return out;
}

// Each backslash is doubled and the rest, line ends included, is left alone: a\b becomes a\\b.
std::string GridTitleText(const std::string& title) {
    std::string out;
    for (char c : title) {
        out += c;
        if (c == '\\') out += c;
    }
    return out;
}

int ChooseColumnPrefix(const TraceVector* t, int unit, bool useX) {
    if (!t) return 0;
    const double* v = useX ? t->xValues : t->yValues;
    if (!v) return 0;
    double lo = 0, hi = 0;
    // The flag makes the first valid value set both ends; starting from the zeros would stretch a
    // range of 5 to 9 down to 0. Invalid points are passed over, and with none valid the range
    // stays 0 to 0.
    bool any = false;
    for (int i = 0; i < t->pointCount; ++i) {
        if (ValidDataPoint(v[i])) continue;
        lo = any ? std::min(lo, v[i]) : v[i];
        hi = any ? std::max(hi, v[i]) : v[i];
        any = true;
    }
    return GetNiceUnits(lo, hi, unit, 1);
}

// Later steps override earlier ones: fixed defaults, the axis's format, the user's settings when
// automatic units are off, then the unit and prefix that fit the data. The report must not be
// null.
ColumnFormat NewColumnFormat(const GraphReport* r, int column) {
    ColumnFormat f{{10, 3, 0, 0, 0}, 0};
    const AxisRecord* axis = nullptr;
    const TraceVector* t = column > 0 ? TraceOf(r, column) : nullptr;
    if (column == 0)
        axis = r->axes[0];
    else if (t)
        for (int a = 1; a < 5 && !axis; ++a)
            if (r->axes[a] && r->axes[a]->axisNumber != kNoAxis && r->axes[a]->axisNumber == t->yAxis)
                axis = r->axes[a];
    if (axis) f.units = axis->format;
    int autoUnits = 1, sci = 0, width = 0, prec = 0;
    INIReadTableUnits(&autoUnits, &sci, &width, &prec);
    if (!autoUnits) {
        f.units.width = width;
        f.units.precision = prec;
        f.units.scientific = sci ? 1 : 0;
    }
    if (column == 0) {
        f.units.prefix = r->traceCount > 0 ? ChooseColumnPrefix(r->traces[0], f.units.unit, true) : 0;
    } else if (t) {
        // Multi-value columns start as magnitude and angle; 1 would show real and imaginary parts,
        // and 0 keeps the value names out of the title.
        f.representation = TraceValueKind(t) > 0 ? 2 : 0;
        f.units.unit = t->unitCode;
        f.units.prefix = ChooseColumnPrefix(t, t->unitCode, false);
    }
    // This comes last because the axis and the settings can both bring in odd sizes. A value out
    // of range goes back to the default, not to the nearest limit: a precision of 25 becomes 3.
    if (f.units.width < 1 || f.units.width > 20) f.units.width = 10;
    if (f.units.precision < 0 || f.units.precision > 20) f.units.precision = 3;
    return f;
}

int TableColumnCount(const GraphReport* r) { return r ? std::min(r->traceCount + 1, kTableColumns) : 0; }

// One column for the titles, then one for each row of data up to the limit.
int TransposedColumnCount(const GraphReport* r) {
    return r ? 1 + std::min(TableRowCount(r, nullptr), kTransposedRecords) : 0;
}

// A record is a data column and the columns are its rows, shifted by one for the title: record 2,
// column 5 shows row 4 of data column 2.
std::string TransposedCell(const GraphReport* r, int record, int column) {
    if (column == 0) return BuildColumnTitle(r, record);
    return FormatCell(r, column - 1, record);
}

int DataColumnAt(const GraphReport* r, int position) {
    const TableLayout* lay = LayoutOf(r);
    if (!lay) return position;
    // An order that is not a permutation (a new layout holds zeros) stands for the data's own.
    bool seen[kTableColumns] = {};
    int at = -1;
    // The order gives each data column its position, so this looks up the inverse: with 2, 0, 1 at
    // the start, position 0 shows column 1 and position 2 shows column 0. The loop runs on after a
    // hit because a repeated or out-of-range entry further down still makes the whole order void.
    for (int k = 0; k < kTableColumns; ++k) {
        const int p = lay->order[k];
        if (p < 0 || p >= kTableColumns || seen[p]) return position;
        seen[p] = true;
        if (p == position) at = k;
    }
    return at < 0 ? position : at;
}

// The longest trace decides, up to the limit. The cut flag, which may be null, tells that at least
// one trace has more points than the table shows.
int TableRowCount(const GraphReport* r, bool* cut) {
    int n = 0;
    if (cut) *cut = false;
    for (int i = 0; r && i < std::min(r->traceCount, kTableColumns - 1); ++i)
        if (r->traces[i]) {
            if (r->traces[i]->pointCount > kTableMaxRows && cut) *cut = true;
            n = std::max(n, r->traces[i]->pointCount);
        }
    return std::min(n, kTableMaxRows);
}

namespace {

// Lines of fields, each right-aligned in its column's widest, three blanks between fields.
std::string AlignedLines(const std::vector<std::vector<std::string>>& lines, const char* eol, bool endLast) {
    std::vector<size_t> widths;
    for (const auto& l : lines)
        for (size_t i = 0; i < l.size(); ++i) {
            // Lines may differ in length, so the widths grow as longer ones turn up.
            if (widths.size() <= i) widths.resize(i + 1, 0);
            widths[i] = std::max(widths[i], l[i].size());
        }
    std::string out;
    for (size_t n = 0; n < lines.size(); ++n) {
        for (size_t i = 0; i < lines[n].size(); ++i) out += (i ? "   " : "") + Field(lines[n][i], int(widths[i]));
        if (n + 1 < lines.size() || endLast) out += eol;
    }
    return out;
}

// A transposed table: its record rows alone; a multi-value cell's values joined by ", ".
std::string TransposedText(const GraphReport* r, int firstRow, int lastRow, int firstCol, int lastCol, const char* eol,
                           bool endLast) {
    const int records = TableColumnCount(r), cols = TransposedColumnCount(r);
    // A negative first index asks for the full range and overrides the last one; both ends are
    // inclusive. Records are taken in the data's own order, without DataColumnAt.
    if (firstRow < 0) firstRow = 0, lastRow = records - 1;
    if (firstCol < 0) firstCol = 0, lastCol = cols - 1;
    lastRow = std::min(lastRow, records - 1);
    lastCol = std::min(lastCol, cols - 1);
    std::vector<std::vector<std::string>> lines;
    for (int record = firstRow; record <= lastRow; ++record) {
        const bool multi = TraceValueKind(TraceOf(r, record)) > 0;
        std::vector<std::string> line;
        for (int c = firstCol; c <= lastCol; ++c) {
            const std::string cell = TransposedCell(r, record, c);
            // Up to 24 characters is a single value, even in a multi-value trace, for instance an
            // invalid point. The title in column 0 may be longer and must never be split.
            if (c == 0 || !multi || cell.size() <= 24) {
                line.push_back(Stripped(cell.c_str()));
                continue;
            }
            std::string joined;
            for (const std::string& v : SubValues(cell)) joined += (joined.empty() ? "" : ", ") + v;
            line.push_back(joined);
        }
        lines.push_back(std::move(line));
    }
    return AlignedLines(lines, eol, endLast);
}

}  // namespace

std::string TableText(const GraphReport* r, int firstRow, int lastRow, int firstCol, int lastCol, const char* eol,
                      bool endLast) {
    if (!LayoutOf(r)) return "";
    if (LayoutOf(r)->transposed) return TransposedText(r, firstRow, lastRow, firstCol, lastCol, eol, endLast);
    const int rows = TableRowCount(r, nullptr), cols = TableColumnCount(r);
    if (firstRow < 0) firstRow = 0, lastRow = rows - 1;
    if (firstCol < 0) firstCol = 0, lastCol = cols - 1;
    lastRow = std::min(lastRow, rows - 1);
    lastCol = std::min(lastCol, cols - 1);
    // Asked of the whole report and not of the chosen columns, so the number of heading lines is
    // the same whichever columns are written.
    const bool second = HasSecondLabels(r), multi = HasMultiValueTraces(r);
    struct Col {
        std::string title, title2;
        std::vector<std::string> subHeads;
        std::vector<std::vector<std::string>> values;  // per row: one text, or the sub-values
        std::vector<size_t> subWidths;
        size_t width = 0;
    };
    // The columns are gathered and measured in full first, because no line can be padded before
    // the widest cell of each column is known.
    std::vector<Col> cs;
    for (int at = firstCol; at <= lastCol; ++at) {
        const int c = DataColumnAt(r, at);
        Col col;
        const std::string title = BuildColumnTitle(r, c);
        col.title = Stripped(title.substr(0, title.find('\n')).c_str());
        const TraceVector* t = TraceOf(r, c);
        // Without sweep text, what follows the first line end would be the value names or the
        // note, and these do not belong in the second heading line.
        if (t && t->sweepText[0] && title.find('\n') != std::string::npos) {
            const size_t a = title.find('\n') + 1;
            col.title2 = Stripped(title.substr(a, title.find('\n', a) - a).c_str());
        }
        const int kind = TraceValueKind(t);
        if (kind > 0) col.subHeads = SubHeaders(r, c);
        col.subWidths.assign(col.subHeads.size(), 0);
        for (size_t j = 0; j < col.subHeads.size(); ++j) col.subWidths[j] = col.subHeads[j].size();
        col.width = std::max(col.title.size(), col.title2.size());
        for (int row = firstRow; row <= lastRow; ++row) {
            const std::string cell = FormatCell(r, row, c);
            std::vector<std::string> v =
                kind > 0 && cell.size() > 24 ? SubValues(cell) : std::vector{Stripped(cell.c_str())};
            if (v.size() > 1) {
                if (col.subWidths.size() < v.size()) col.subWidths.resize(v.size(), 0);
                for (size_t j = 0; j < v.size(); ++j) col.subWidths[j] = std::max(col.subWidths[j], v[j].size());
            } else {
                col.width = std::max(col.width, v[0].size());
            }
            col.values.push_back(std::move(v));
        }
        // The parts need their widths plus three blanks between neighbours: parts of 8 and 6 need
        // 17. A longer title keeps the column wider than that.
        size_t total = 0;
        for (size_t w : col.subWidths) total += w;
        if (!col.subWidths.empty()) total += 3 * (col.subWidths.size() - 1);
        col.width = std::max(col.width, total);
        cs.push_back(std::move(col));
    }
    std::vector<std::string> lines;
    auto line = [&](auto&& field) {
        std::string l;
        for (size_t i = 0; i < cs.size(); ++i) {
            if (i) l += "   ";
            l += field(cs[i]);
        }
        lines.push_back(l);
    };
    auto subFields = [](const Col& c, const std::vector<std::string>& v) {
        size_t total = 0;
        for (size_t w : c.subWidths) total += w;
        // Both users make sure that subWidths is not empty; with no parts, size() - 1 would wrap
        // round to a huge number.
        total += 3 * (c.subWidths.size() - 1);
        std::string s;
        for (size_t j = 0; j < c.subWidths.size(); ++j) {
            if (j) s += "   ";
            // The first part takes up the slack so that the last ends at the column's right edge:
            // in a column 20 wide, parts of 8 and 6 become 11 and 6, with three blanks between.
            const size_t w = c.subWidths[j] + (j == 0 ? c.width - total : 0);
            s += Field(j < v.size() ? v[j] : "", int(w));
        }
        return s;
    };
    line([](const Col& c) { return Field(c.title, int(c.width)); });
    if (second) line([](const Col& c) { return Field(c.title2, int(c.width)); });
    if (multi)
        line([&](const Col& c) { return c.subHeads.empty() ? Field("", int(c.width)) : subFields(c, c.subHeads); });
    for (int row = 0; row <= lastRow - firstRow; ++row)
        line([&](const Col& c) {
            // There is at least one text per row, since a cell that is not split is stored whole,
            // even when empty; so v[0] exists. A single text spans the full column.
            const std::vector<std::string>& v = c.values[size_t(row)];
            return c.subWidths.empty() || v.size() < 2 ? Field(v[0], int(c.width)) : subFields(c, v);
        });
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i) {
        out += lines[i];
        if (i + 1 < lines.size() || endLast) out += eol;
    }
    return out;
}

// Takes its ranges as given: a negative index does not mean everything here, and cells outside the
// data come out empty. No headings are written.
std::string PlainTableText(const GraphReport* r, int firstRow, int lastRow, int firstCol, int lastCol) {
    std::vector<std::vector<std::string>> cells;
    size_t w = 0;
    const bool transposed = LayoutOf(r) && LayoutOf(r)->transposed;
    for (int row = firstRow; row <= lastRow; ++row) {
        cells.emplace_back();
        // When transposed, column 0 holds the titles and is left out, and column c stands for data
        // row c - 1.
        for (int c = transposed ? std::max(firstCol, 1) : firstCol; c <= lastCol; ++c) {
            const std::string cell = transposed ? FormatCell(r, c - 1, row) : FormatCell(r, row, DataColumnAt(r, c));
            std::string s = Stripped(cell.c_str()).substr(0, kTableCellSize - 1);
            // One width serves all the cells, so each is padded to the longest in the block. The
            // blanks inside a multi-value cell stay, as stripping touches its ends alone.
            w = std::max(w, s.size());
            cells.back().push_back(std::move(s));
        }
    }
    std::string out;
    for (const auto& row : cells) {
        for (size_t i = 0; i < row.size(); ++i) {
            out += Field(row[i], int(w));
            if (i + 1 < row.size()) out += '\t';
        }
        out += "\r\n";
    }
    return out;
}

std::string TableBanner(const char* eol, const char* date, const char* time) {
    auto spread = [](std::string left, const std::string& right) {
        // Fills the gap so that the line is 92 characters, as long as the rules: 30 and 8
        // characters get 54 blanks between them. Texts too long for that keep one blank and make
        // the line longer.
        return left + std::string(left.size() + right.size() < 92 ? 92 - left.size() - right.size() : 1, ' ') + right;
    };
    const char* sim = GetSimulatorName();
    return std::string(92, '=') + eol + spread(sim ? sim : "", date) + eol + spread("TOLVEX CORPORATION", time) + eol +
           eol + std::string(92, '-') + eol;
}

}  // namespace jq
