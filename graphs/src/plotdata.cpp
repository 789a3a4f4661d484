// The plot data of a graph window as a text table: a banner, a header naming the X column and
// each trace with its unit, and one row per merged X position with a value column per trace.
// The table is saved whole or not at all.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "gwbase.h"
#include "gwmarks.h"
#include "gwwindows.h"
#include "plat/savefile.h"

namespace gw {

namespace {

constexpr int kBannerWidth = 92;

// One line of the table. Rectangular plots match points to it by the screen x in key, polar plots
// by the x value.
struct Row {
    int key;
    double x;
};

// "%s [%s%s]" with the unit, or the name alone.
std::string Label(const char* name, int prefix, int unit) {
    // The name must not be null, as it is made into a std::string.
    if (unit == 0) return name;
    return std::string(name) + " [" + GetUnitPrefixText(prefix) + GetUnitTypeText(unit) + "]";
}

// Right-aligns the text with blanks. Longer text is kept whole, so a column may grow wider than
// its heading but no digits are lost.
std::string Cell(const std::string& text, size_t width) {
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

std::string Formatted(double v, const UnitFormat& f) {
    char buf[96] = "";
    FormatUnitsAndPrecision(v, &f, buf, 80, 0);
    return buf;
}

// Equal within a relative 1e-7, or both nearly 0.
bool Close(double a, double b) {
    // The tolerance scales with the sum of both sizes: for 1000 and 1000.0001 it is about 0.0002,
    // so they are equal, while 1000.0003 is not. Two zeros need the separate case because 0 is not
    // less than 0.
    const double t = (std::fabs(a) + std::fabs(b)) * 1e-7;
    return IsZero(t) ? true : std::fabs(a - b) < t;
}

bool Remaining(const TraceVector* t) { return t && t->mergeCursor < t->pointCount; }
// Without screen points every point has key 0.
int KeyOf(const TraceVector* t, int p) { return t->screenPoints ? t->screenPoints[2 * p] : 0; }

// Merges the traces by their cursors, which the caller must reset first. In a rectangular plot
// each round takes the lowest key and moves on each trace standing at it: keys 10, 20 and 10, 15
// give the rows 10, 15, 20. In a polar plot the first unfinished trace sets the x.
std::vector<Row> MergeRows(GraphReport* r, bool polar, size_t capacity) {
    std::vector<Row> rows;
    auto any = [&] {
        for (int i = 0; i < r->traceCount; ++i)
            if (Remaining(r->traces[i])) return true;
        return false;
    };
    // The capacity is the total number of points, enough for one row per point, and it also ends
    // the loop should no cursor move.
    while (any() && rows.size() < capacity) {
        const TraceVector* c = nullptr;
        for (int i = 0; i < r->traceCount && !c; ++i)
            if (Remaining(r->traces[i])) c = r->traces[i];
        int key = KeyOf(c, c->mergeCursor);
        double x = c->xValues[c->mergeCursor];
        for (int i = 0; i < r->traceCount; ++i) {
            const TraceVector* t = r->traces[i];
            if (!Remaining(t)) continue;
            if (!polar && KeyOf(t, t->mergeCursor) < key) {
                key = KeyOf(t, t->mergeCursor);
                x = t->xValues[t->mergeCursor];
            } else if (polar && Close(t->xValues[t->mergeCursor], x)) {
                key = KeyOf(t, t->mergeCursor);
                x = t->xValues[t->mergeCursor];
            }
        }
        rows.push_back(Row{key, x});
        for (int i = 0; i < r->traceCount; ++i) {
            TraceVector* t = r->traces[i];
            if (!Remaining(t)) continue;
            // Each matching trace moves by one point only, so two points of one trace with the
            // same key give two rows.
            if (polar ? Close(t->xValues[t->mergeCursor], x) : KeyOf(t, t->mergeCursor) == key) ++t->mergeCursor;
        }
    }
    return rows;
}

// The trace's point for a row, or -1.
int PointFor(const TraceVector* t, const Row& row, bool polar) {
    // A polar plot takes the first point whose x is close to the row's. A rectangular one takes
    // the nearest screen x if it is under 10 units away: for key 100, points at 90 and 104 give
    // the one at 104, but 90 alone gives -1.
    if (!t || t->pointCount <= 0) return -1;
    int best = -1;
    double distance = 0;
    for (int p = 0; p < t->pointCount; ++p) {
        if (polar && Close(t->xValues[p], row.x)) return p;
        const double d = polar ? std::fabs(t->xValues[p] - row.x) : std::fabs(double(KeyOf(t, p)) - row.key);
        if (best < 0 || d < distance) best = p, distance = d;
    }
    if (polar) return -1;
    return distance < 10 ? best : -1;
}

std::string Banner() {
    const std::tm lt = LocalNow();
    char date[16], time[16];
    // The remainders keep each field to two digits so the text fits its buffer. The year counts
    // from 1900, so 124 prints as 24.
    std::snprintf(date, sizeof date, "%02u/%02u/%02u", unsigned(lt.tm_mon + 1) % 100u, unsigned(lt.tm_mday) % 100u,
                  unsigned(lt.tm_year) % 100u);
    std::snprintf(time, sizeof time, "%02u:%02u:%02u", unsigned(lt.tm_hour) % 100u, unsigned(lt.tm_min) % 100u,
                  unsigned(lt.tm_sec) % 100u);
    auto padded = [](const std::string& left, const char* right) {
        // The 8 is the length of the date or time on the right. A left text of 18 characters gets
        // 66 blanks, filling the 92 columns.
        const int pad = kBannerWidth - int(left.size()) - 8;
        return left + std::string(size_t(std::max(0, pad)), ' ') + right + "\n";
    };
    const char* simulator = GetSimulatorName();
    return std::string(kBannerWidth, '=') + "\n" + padded(simulator ? simulator : "", date) +
           padded("TOLVEX CORPORATION", time) + "\n" + std::string(kBannerWidth, '-') + "\n";
}

}  // namespace

// The table as text; empty when the window is no graph.
bool PlotDataText(HWND frame, std::string* out) {
    GraphReport* r = frame && IsWindow(frame) ? ReportOfFrame(frame) : nullptr;
    if (!ValidPointer(r)) return false;
    std::string text = Banner();
    // Without a first trace or an X axis the banner alone is the table, and that still counts as
    // success.
    if (r->traceCount <= 0 || !r->traces[0] || !r->axes[0]) {
        *out = std::move(text);
        return true;
    }
    const bool polar = bIsPolarPlot(r) != 0;
    const AxisRecord* xa = r->axes[0];
    std::vector<std::string> labels{Label(xa->title, xa->format.prefix, xa->format.unit)};
    size_t capacity = 0;
    for (int i = 0; i < r->traceCount; ++i) {
        const TraceVector* t = r->traces[i];
        if (!t) {
            // An empty heading keeps column i + 1 lined up with trace i, which the row loop
            // depends on.
            labels.push_back("");
            continue;
        }
        capacity += size_t(std::max(0, t->pointCount));
        const AxisRecord* ya = YAxisOfTrace(r, t);
        labels.push_back(Label(t->name, ya ? ya->format.prefix : 0, t->unitCode));
    }
    std::string line = labels[0];
    for (size_t k = 1; k < labels.size(); ++k) line += "\t" + labels[k];
    text += line + "\n";
    // Merging starts wherever the cursors stand, so they are reset before it, and again afterwards
    // so that no used-up cursors remain in the report.
    ResetMergeCursors(r);
    const std::vector<Row> rows = MergeRows(r, polar, capacity);
    ResetMergeCursors(r);
    const UnitFormat magnitude{4, 2, 0, 0, 0};
    for (const Row& row : rows) {
        line = Cell(Formatted(row.x, xa->format), labels[0].size());
        for (int i = 0; i < r->traceCount; ++i) {
            const TraceVector* t = r->traces[i];
            const int p = PointFor(t, row, polar);
            // A trace with no point for this row still gets a blank cell, so later columns stay in
            // place.
            std::string value = " ";
            if (p >= 0 && t->yValues) {
                if (polar) {
                    // The two value arrays are combined into one magnitude; a missing second array
                    // counts as 0.
                    value = Formatted(ComplexToMagnitude(t->yValues[p], t->yValues2 ? t->yValues2[p] : 0), magnitude);
                } else {
                    const AxisRecord* ya = YAxisOfTrace(r, t);
                    value = Formatted(t->yValues[p], ya ? ya->format : UnitFormat{10, 4, 0, 0, 0});
                }
            }
            line += "\t" + Cell(value, labels[size_t(i) + 1].size());
        }
        text += line + "\n";
    }
    *out = std::move(text);
    return true;
}

}  // namespace gw

using namespace gw;

// The text is built before the file is opened, so a window without a graph never touches the path.
// Commit comes last, and 1 is returned only if it succeeds.
BRV_C_API int WritePlotDataToOutputFile(HWND frame, const char* path) {
    return Guard(0, [&]() -> int {
        std::string text;
        if (!path || !*path || !PlotDataText(frame, &text)) return 0;
        plat::SaveFile file(path);
        if (!file.Open() || !file.Write(text)) return 0;
        return file.Commit() ? 1 : 0;
    });
}
