// Rectangular plots: the layout of the plot area under the title block, the X axis and up to
// four Y axes with ticks, labels, titles and grid lines, the point transform, and one curve per
// trace by its drawing kind (lines, dots, bars, stems, histograms, eye diagrams, contours) with
// the limit lines of histograms.
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "gwbase.h"
#include "gwdrawing.h"
#include "gwstate.h"
#include "gwoutput.h"
#include "gwbuild.h"
#include "gwmarks.h"
#include "gwwindows.h"
#include "plat/print.h"

namespace gw {

namespace {

// Positions here are logical units in a drawing 6000 wide, with y growing downward: the plot's top
// is a smaller number than this bottom edge. The plot rectangle ends here even when a
// constellation plot moves the X axis line itself elsewhere, through Layout::axisY.
constexpr int kAxisY = 5143;    // the X axis line of a plot
// Ticks::add drops entries past this size without a word. BuildRectGraph limits linear intervals
// and KeepMinor thins logarithmic ones so that the lists suffice.
constexpr int kMaxTicks = 150;  // entries of one tick list

// Tick positions of one axis in the order they were placed: left to right for X, top to bottom for
// a linear Y axis, bottom to top for a logarithmic one. GridLines draws from these lists, so grid
// and ticks share their positions.
struct Ticks {
    std::vector<int> majors, minors;
    void add(std::vector<int>& list, int v) {
        if (int(list.size()) < kMaxTicks) list.push_back(v);
    }
};

// Working values of one build, filled in a fixed order: title height, tick lengths and upper edge,
// then the label bands, then the left edge, and last the right edge, which BuildXAxis sets.
struct Layout {
    int h = 0, majorTick = 0, minorTick = 0, upper = 500;
    int leftTotal = 0, rightTotal = 0;
    // Indexed by axis slot 1 to 4. Slot 0, the X axis, stays 0.
    int band[5] = {};
    int gridAxis = -1;
    // Without an X axis in use, right keeps this 5800 and the right-hand Y axes start from it.
    int left = 200, right = 5800, axisY = kAxisY;
    Ticks ticks[5];
};

std::string FormatValue(double v, const UnitFormat& f) {
    char buf[300];
    FormatUnitsAndPrecision(v, &f, buf, 256, 1);
    return buf;
}

// Unit 0 gives the bare title, otherwise prefix and unit follow in square brackets. Text beyond 95
// characters is cut off.
std::string AxisTitle(const AxisRecord* a) {
    char t[96];
    if (a->format.unit == 0)
        std::snprintf(t, sizeof t, "%s", a->title);
    else
        std::snprintf(t, sizeof t, "%s [%s%s]", a->title, GetUnitPrefixText(a->format.prefix),
                      GetUnitTypeText(a->format.unit));
    return t;
}

LOGFONT AxisFont(int number) {
    LOGFONT f;
    INIReadGraphAxisFont(number, &f, nullptr);
    return f;
}

// Log-axis minor ticks kept: all of them below the tick lists' size, else thinned so that a
// wide range still fits.
bool KeepMinor(int k, int decades) {
    // Up to 18 decades keep all minors (8 * 18 = 144). At 19, q is 150 / 19 = 7, made even as 6,
    // so only odd k stay, four per decade. From 38 decades on only 5 and 9 stay, and from 76 on
    // none do, because callers handle k == 1 as a major tick before asking here.
    if (8 * decades < kMaxTicks) return true;
    int q = kMaxTicks / std::max(1, decades);
    if (q % 2) --q;
    if (q >= 4) return k % 2 == 1;
    if (q == 2) return k == 1 || k == 5 || k == 9;
    return k == 1;
}

struct Decades {
    int d0, d1;
};
// Needs lo and hi above zero. Truncation goes toward zero, so a negative logarithm needs one step
// down: 0.05 has -1.3, truncated to -1, and d0 becomes -2. The range may be a decade too wide at
// either end (0.01 gives -3), which is why callers skip values outside lo to hi.
Decades DecadeRange(double lo, double hi) {
    const double l0 = std::log10(lo), l1 = std::log10(hi);
    int d0 = int(std::trunc(l0));
    if (l0 < 0) --d0;
    const int d1 = l1 >= 0 ? int(std::trunc(l1)) + 1 : int(std::trunc(l1));
    return {d0, d1};
}

// One tick of an axis: a line from `at` on the axis outwards.
void Tick(GraphDrawing* d, bool horizontalAxis, int axisPos, int at, int length, int direction) {
    // Direction 1 means down for a horizontal axis and right for a vertical one; -1 is the
    // opposite.
    if (horizontalAxis)
        AddLine(d, at, axisPos, at, axisPos + direction * length, nullptr);
    else
        AddLine(d, axisPos, at, axisPos + direction * length, at, nullptr);
}

// The labels of a linear X axis on a printer's page, where the page's font is wider than the
// window's: every k-th major label so that none runs into the next, and the last kept within
// the drawing. False when the context cannot measure them (the screen's labels stay as built).
struct XLabel {
    // The label's centre. Text widths are compared with it directly, so the context must already
    // be mapped to the drawing's units; BuildRectGraph calls SetFullExtents before the axes are
    // built.
    int x;
    std::string text;
};
bool LayOutForPage(HDC dc, const LOGFONT& font, std::vector<XLabel>& labels) {
    // The test for an empty list also protects the reads of the first label below.
    if (!dc || !IsPrinterDC(dc) || labels.empty()) return false;
    HFONT f = CreateFontIndirect(font);
    HGDIOBJ old = SelectObject(dc, f);
    std::vector<int> widths;
    for (const XLabel& l : labels) {
        SIZE ext{0, 0};
        GetTextExtentPoint32(dc, l.text.c_str(), int(l.text.size()), &ext);
        widths.push_back(std::abs(int(ext.cx)));
    }
    // The font must leave the context before it is deleted, since GDI does not delete a font that
    // is still selected.
    SelectObject(dc, old);
    DeleteObject(f);
    // A character and a half between labels.
    const int gap = 3 * widths[0] / std::max<int>(2, 2 * int(labels[0].text.size()));
    const int n = int(labels.size());
    std::vector<XLabel> kept;
    // Tries every label, then every second, every third and so on, until none collide. With 11
    // labels, step 3 keeps indices 0, 3, 6 and 9, so the axis's last label can drop out. Step n
    // leaves a single label, which cannot collide, so the loop always ends with a usable list.
    for (int step = 1; step <= n; ++step) {
        kept.clear();
        std::vector<int> w;
        for (int i = 0; i < n; i += step) {
            kept.push_back(labels[size_t(i)]);
            w.push_back(widths[size_t(i)]);
        }
        // The drawing's right edge is 6000 logical units: the last label ends before it.
        if (kept.back().x + w.back() / 2 > 5990) kept.back().x = 5990 - w.back() / 2;
        // Labels are centred, so half of each width counts on either side. The check follows the
        // shift of the last label, which may have pushed it into its neighbour.
        bool clear = true;
        for (size_t k = 0; k + 1 < kept.size(); ++k)
            clear = clear && kept[k].x + w[k] / 2 + gap <= kept[k + 1].x - w[k + 1] / 2;
        if (clear) break;
    }
    labels = kept;
    return true;
}

// Linear and logarithmic tick positions and labels of the X axis.
void BuildXAxis(GraphReport* r, GraphDrawing* d, AxisRecord* a, Layout& L, HDC dc) {
    // This must run before the right-hand Y axes, the grid and the point transform, because it
    // decides L.right.
    const LOGFONT font = AxisFont(0);
    Ticks& t = L.ticks[0];
    auto put = [&](int x, const std::string& text) {
        AddText(d, text.c_str(), Trunc(x - 31.25), Trunc(L.axisY + 156.25), &font, TA_CENTER | TA_BASELINE, nullptr);
    };
    auto label = [&](int x, double v) { put(x, FormatValue(v, a->format)); };
    // 5600 is the width from 200 to 5800; the bands of the Y axes on both sides come off it.
    const int span = 5600 - L.rightTotal - L.leftTotal;
    if (!a->logarithmic) {
        const int majors = a->majorIntervals, minors = a->minorIntervals;
        const int n = majors * minors;
        // Whole units only, so the axis can end short of the span: 5000 units over 30 intervals
        // give 166 each and a last tick 4980 from the left. BuildRectGraph has already made both
        // interval counts at least 1, so the remainder by minors below is defined.
        const int spacing = n > 0 ? span / n : span;
        for (int i = 0; i <= n; ++i) {
            const int x = L.left + i * spacing;
            if (i % minors == 0) {
                Tick(d, true, L.axisY, x, L.majorTick, 1);
                t.add(t.majors, x);
            } else {
                Tick(d, true, L.axisY, x, L.minorTick, 1);
                t.add(t.minors, x);
            }
        }
        // The right edge is taken from the last major tick rather than the span, so the axis line,
        // the grid and the plotted points end where the ticks do.
        L.right = t.majors.empty() ? L.left : t.majors.back();
        // Values come from the tick's index, not its rounded position: 0 to 10 with six majors
        // gives exactly 0, 2, 4, 6, 8, 10. A lone major gets the minimum, which avoids dividing by
        // zero.
        const int m = int(t.majors.size());
        std::vector<XLabel> labels;
        for (int k = 0; k < m; ++k)
            labels.push_back(
                {t.majors[size_t(k)],
                 FormatValue(m > 1 ? a->minimum + k * (a->maximum - a->minimum) / (m - 1) : a->minimum, a->format)});
        (void)LayOutForPage(dc, font, labels);
        for (const XLabel& l : labels) put(l.x, l.text);
    } else {
        const double lo = a->minimum, hi = a->maximum;
        // Units per decade. With equal limits the logarithm is 0, and dividing by it would give
        // infinity and then 0 times infinity, not a number. A finite DBL_MAX times 0 is 0, so the
        // tick lands on the left edge.
        const double scale = hi == lo ? DBL_MAX : std::trunc(span / std::log10(hi / lo));
        const Decades dec = DecadeRange(lo, hi);
        // A range below one decade holds at most one power of ten, too few labels to read values
        // from, so the minor ticks are labelled as well.
        const bool oneDecade = std::log10(hi / lo) < 1;
        for (int e = dec.d0; e <= dec.d1; ++e)
            for (int k = 1; k <= 9; ++k) {
                const double v = k * std::pow(10.0, e);
                if (v < lo || v > hi) continue;
                const int x = Trunc(std::log10(v / lo) * scale + L.left);
                if (k == 1) {
                    Tick(d, true, L.axisY, x, L.majorTick, 1);
                    t.add(t.majors, x);
                    label(x, v);
                } else if (KeepMinor(k, dec.d1 - dec.d0)) {
                    Tick(d, true, L.axisY, x, L.minorTick, 1);
                    t.add(t.minors, x);
                    if (oneDecade) label(x, v);
                }
            }
        L.right = t.majors.empty() ? L.left : t.majors.back();
        label(L.left, lo);
        label(L.right, hi);
    }
    // The line is drawn after the ticks because L.right is final only now.
    AddLine(d, L.left, L.axisY, L.right, L.axisY, nullptr);
    AddText(d, AxisTitle(a).c_str(), (L.right - L.left) / 2 + L.left, 5518, &font, TA_CENTER | TA_BOTTOM, nullptr);
}

// x is the axis line; earlier is the summed width of the bands already placed on the same side,
// used to find the title's place. Right-hand axes point ticks and text to the right, left-hand
// ones to the left.
void BuildYAxis(GraphReport* r, GraphDrawing* d, int k, int x, int earlier, Layout& L) {
    AxisRecord* a = r->axes[k];
    const LOGFONT font = AxisFont(a->axisNumber);
    Ticks& t = L.ticks[k];
    const bool right = a->side == 1;
    const int dir = right ? 1 : -1;
    // The text hangs by its bottom edge, so it is lowered 62 units to stand beside the tick rather
    // than above it.
    auto label = [&](int y, double v) {
        AddText(d, FormatValue(v, a->format).c_str(), x + dir * L.majorTick, y + 62, &font,
                right ? TA_LEFT | TA_BOTTOM : TA_RIGHT | TA_BOTTOM, nullptr);
    };
    if (!a->logarithmic) {
        const int majors = a->majorIntervals, minors = a->minorIntervals;
        const int n = majors * minors;
        const int spacing = n > 0 ? (kAxisY - L.upper) / n : 0;
        for (int i = 0; i <= n; ++i) {
            const int y = L.upper + i * spacing;
            if (i % minors == 0) {
                Tick(d, false, x, y, L.majorTick, dir);
                t.add(t.majors, y);
            } else {
                Tick(d, false, x, y, L.minorTick, dir);
                t.add(t.minors, y);
            }
        }
        // The ticks were placed from the top down, so the last major is the minimum: for 0 to 10
        // with six majors, entry 5 gets 0 and entry 4 gets 2.
        const int m = int(t.majors.size());
        for (int j = 0; j < m; ++j)  // counted from the bottom
            label(t.majors[size_t(m - 1 - j)],
                  m > 1 ? a->minimum + j * (a->maximum - a->minimum) / (m - 1) : a->minimum);
    } else {
        const double lo = a->minimum, hi = a->maximum;
        // Units per decade, measured upward from the bottom edge and not truncated as on the X
        // axis, so the maximum falls on L.upper. With an upper edge of 800 and three decades this
        // is about 1447.7, and the second decade's tick stands at 3695.
        const double scale = std::abs(L.upper - kAxisY) / std::log10(hi / lo);
        const Decades dec = DecadeRange(lo, hi);
        const bool oneDecade = std::log10(hi / lo) < 1;
        for (int e = dec.d0; e <= dec.d1; ++e)
            for (int kk = 1; kk <= 9; ++kk) {
                const double v = kk * std::pow(10.0, e);
                if (v < lo || v > hi) continue;
                const int y = Trunc(kAxisY - std::log10(v / lo) * scale);
                if (kk == 1) {
                    Tick(d, false, x, y, L.majorTick, dir);
                    t.add(t.majors, y);
                    label(y, v);
                } else if (KeepMinor(kk, dec.d1 - dec.d0)) {
                    Tick(d, false, x, y, L.minorTick, dir);
                    t.add(t.minors, y);
                    if (oneDecade) label(y, v);
                }
            }
        // Both ends get their value even when they are not powers of ten and so have no major
        // tick.
        label(kAxisY, lo);
        label(L.upper, hi);
    }
    AddLine(d, x, L.upper, x, kAxisY, nullptr);
    // A left title sits near the outer edge of its band, a right one 60 percent of the way out.
    // For a first left band of 800 and a major tick of 30, it stands at 80 + 200 + 30 = 310 while
    // the axis line is at 1000.
    const int tx =
        right ? Trunc(0.6 * L.band[k] + earlier + L.right) : Trunc(0.1 * L.band[k] + earlier + 200) + L.majorTick;
    AddText(d, AxisTitle(a).c_str(), tx, L.upper + std::abs((kAxisY - L.upper) / 2), &font, TA_CENTER | TA_TOP,
            nullptr);
}

// The position where an axis crosses zero of the other axis (constellation plots).
int Crossing(int lowEdge, int highEdge, double lo, double hi) {
    // When zero is not inside the range, the axis goes to the edge nearest to it. Otherwise the
    // share of the range below zero decides: -1 to 3 between edges 1000 and 5000 gives 2000. The
    // edges may run backwards, as they do for Y, where the low edge is the larger number.
    if (lo <= 0 && hi <= 0) return highEdge;
    if (lo >= 0 && hi >= 0) return lowEdge;
    return lowEdge + Trunc(std::fabs(lo) / (hi - lo) * (highEdge - lowEdge));
}

void GridLines(GraphReport* r, GraphDrawing* d, const Layout& L) {
    const Ticks& x = L.ticks[0];
    const Ticks* y = L.gridAxis > 0 ? &L.ticks[L.gridAxis] : nullptr;
    {
        // The braces end this scope before the major grid's segment is opened.
        SegmentScope minor(d, r->minorGridSegment);
        if (minor.ok()) {
            auto hide = [&](DrawingObject* o) {
                // Hidden lines are still created, so the minor grid's segment holds its objects
                // whether or not they show.
                if (o && !r->minorGridDisplay) o->visible = 0;
            };
            for (int v : x.minors) hide(AddLine(d, v, kAxisY, v, L.upper, nullptr));
            if (y)
                for (int v : y->minors) hide(AddLine(d, L.left, v, L.right, v, nullptr));
        }
    }
    SegmentScope major(d, r->gridSegments[8]);
    if (!major.ok()) return;
    // On a linear axis the first and last majors lie on the plot's edges, where the frame is
    // drawn, so both are left out. Writing the test as i + 1 keeps an empty list from wrapping the
    // unsigned size.
    for (size_t i = 1; i + 1 < x.majors.size(); ++i) AddLine(d, x.majors[i], kAxisY, x.majors[i], L.upper, nullptr);
    if (y)
        for (size_t i = 1; i + 1 < y->majors.size(); ++i)
            AddLine(d, L.left, y->majors[i], L.right, y->majors[i], nullptr);
}

// The bands of the Y axes' labels and the axis that draws the horizontal grid lines.
void MeasureBands(GraphReport* r, HDC dc, Layout& L) {
    int firstRight = -1;
    for (int k = 1; k <= 4; ++k) {
        AxisRecord* a = AxisInUse(r, k);
        if (!a) continue;
        const LOGFONT lf = AxisFont(a->axisNumber);
        HFONT f = CreateFontIndirect(lf);
        HGDIOBJ old = SelectObject(dc, f);
        TEXTMETRIC tm;
        GetTextMetrics(dc, &tm);
        SelectObject(dc, old);
        DeleteObject(f);
        const int n = std::max<int>(
            {1, int(FormatValue(a->minimum, a->format).size()), int(FormatValue(a->maximum, a->format).size())});
        // Six spare characters beside the longer of the two limit texts, plus one text height and
        // the tick. Five characters of width 80, height 170 and a tick of 30 give 11 * 80 + 200 =
        // 1080.
        L.band[k] = (n + 6) * std::abs(int(tm.tmAveCharWidth)) + std::abs(int(tm.tmHeight)) + L.majorTick;
        if (a->side == 1) {
            L.rightTotal += L.band[k];
            if (firstRight < 0) firstRight = k;
        } else {
            L.leftTotal += L.band[k];
            // Later left axes overwrite this, so the last one wins: its line stands on the plot's
            // left edge. Failing that, the first right axis is used, whose line stands on the
            // right edge.
            L.gridAxis = k;
        }
    }
    if (L.gridAxis < 0) L.gridAxis = firstRight;
}

int ConstructAxesAndGrids(GraphReport* r, GraphDrawing* d, HDC dc) {
    ShowGraphStatus("Constructing Axes and Grids");
    // The grid's segments are created ahead of the axes' but stay empty here. GridLines fills them
    // once the tick positions are known.
    for (int* seg : {&r->gridSegments[8], &r->minorGridSegment}) {
        SegmentScope s(d);
        *seg = s.id();
    }
    Layout L;
    // A measuring pass: the title block's height sets the tick lengths and the plot's top. A
    // height of 200 gives ticks of 30 and 14 and a top at 700. BuildRectGraph draws the titles
    // with the real rectangle afterwards.
    L.h = DrawTitleText(d, r, 1, RECT{}, dc);
    L.majorTick = Trunc(0.15 * L.h);
    L.minorTick = Trunc(0.07 * L.h);
    L.upper = L.h + 500;
    MeasureBands(r, dc, L);
    L.left = 200 + L.leftTotal;
    AxisRecord* xa = AxisInUse(r, 0);
    const AxisRecord* y1 = AxisInUse(r, 1);
    const bool constellation = HasConstellationTrace(r);
    // The X axis line moves to where Y is zero. BuildRectGraph has refused constellation plots
    // with more than one Y axis, so a single crossing is enough.
    if (constellation && y1) L.axisY = Crossing(kAxisY, L.upper, y1->minimum, y1->maximum);
    if (xa) {
        SegmentScope s(d);
        xa->segment = s.id();
        if (s.ok()) BuildXAxis(r, d, xa, L, dc);
    }
    int leftSoFar = 0, rightSoFar = 0;
    for (int k = 1; k <= 4; ++k) {
        AxisRecord* a = AxisInUse(r, k);
        if (!a) continue;
        int x;
        const int earlier = a->side == 1 ? rightSoFar : leftSoFar;
        // A right axis stands at the inner side of its band, so its band is added after taking x;
        // a left axis stands at the inner side too, which is the far end, so its band is added
        // first. Left bands of 900 and 700 put the lines at 1100 and 1800, the latter being
        // L.left.
        if (a->side == 1) {
            x = L.right + rightSoFar;
            rightSoFar += L.band[k];
        } else {
            leftSoFar += L.band[k];
            x = 200 + leftSoFar;
        }
        if (constellation && xa) x = Crossing(L.left, L.right, xa->minimum, xa->maximum);
        SegmentScope s(d);
        a->segment = s.id();
        if (s.ok()) BuildYAxis(r, d, k, x, earlier, L);
    }
    GridLines(r, d, L);
    // Order is left, bottom, right, top. The transform, the clipping and the histogram code all
    // read it, so no curve may be built before this point.
    r->plotRect[0] = L.left;
    r->plotRect[1] = kAxisY;
    r->plotRect[2] = L.right;
    r->plotRect[3] = L.upper;
    return 1;
}

// Left and right edges of the bins of a histogram from its window x positions. A single point
// has a bin of the bar width on each side.
void BinEdges(const GraphReport* r, const TraceVector* t, std::vector<int>& left, std::vector<int>& right) {
    // Needs at least one point; BuildRectTrace turns away empty traces before a histogram is
    // drawn.
    const int n = t->pointCount;
    const int* p = t->screenPoints;
    auto X = [&](int i) { return p[2 * i]; };
    left.resize(size_t(n));
    right.resize(size_t(n));
    if (n == 1) {
        const int w = Trunc((r->plotRect[2] - r->plotRect[0]) * 0.01);
        left[0] = X(0) - w;
        right[0] = X(0) + w;
        return;
    }
    // The outer edges mirror half the distance to the nearest neighbour, and inner bins meet
    // halfway. Points at 100, 200 and 400 give bins 50 to 150, 150 to 300 and 300 to 500.
    left[0] = X(0) - Trunc((X(1) - X(0)) * 0.5);
    for (int i = 0; i < n; ++i) {
        right[size_t(i)] = i + 1 < n ? Trunc((X(i + 1) + X(i)) * 0.5) : X(i) - Trunc((X(i) - X(i - 1)) * -0.5);
        // Neighbours share the very same edge value, so rounding leaves no gap between bins.
        if (i + 1 < n) left[size_t(i) + 1] = right[size_t(i)];
    }
}

void HistogramLimitLines(GraphReport* r, GraphDrawing* d, const TraceVector* t) {
    const LimitLines* s = t->limitLines;
    const AxisRecord* xa = AxisInUse(r, 0);
    const AxisRecord* ya = AxisInUse(r, 1);
    if (!s || !xa || !ya || !xa->minHolder || !ya->minHolder || t->pointCount < 1) return;
    // A copy is enlarged, so the drawing's own font stays as it was.
    LOGFONT font = d->font;
    font.lfHeight = Trunc(1.5 * font.lfHeight);
    font.lfWeight = 400;
    const int* pr = r->plotRect;
    const int up = pr[3], bottom = pr[1];
    // Only the x result is used, so the y value passed in is a filler.
    auto X = [&](double v) {
        int out[2];
        MapDataLinear(pr, v, 0, *xa->minHolder, *xa->maxHolder, *ya->minHolder, *ya->maxHolder, out);
        return out[0];
    };
    auto vline = [&](int x) {
        if (DrawingObject* o = AddLine(d, x, bottom, x, up, nullptr)) {
            SetObjectAttribute(d, o, kColour, 0);
            SetObjectAttribute(d, o, kWidth, 20);
        }
    };
    // Half the spacing of the first two values, so the end lines stand at the outer sides of the
    // end bins. A single point has no spacing and gets 0.
    const double half = t->pointCount >= 2 ? std::fabs(t->xValues[1] - t->xValues[0]) / 2 : 0;
    const double firstX = t->xValues[0], lastX = t->xValues[t->pointCount - 1];
    const int lo = X(s->lowerX), hi = X(s->upperX), leftEnd = X(firstX - half), rightEnd = X(lastX + half);
    for (int x : {lo, hi, leftEnd, rightEnd}) vline(x);
    const int mid = (pr[0] + pr[2]) / 2;
    // Values are written in the X axis's own format, so they read like its labels.
    auto text = [&](const char* format, double v, int x, int y, int align) {
        char buf[128];
        std::snprintf(buf, sizeof buf, format, FormatValue(v, xa->format).c_str());
        AddText(d, buf, x, y, &font, align, nullptr);
    };
    text("max=%s", s->limitMax, pr[2], up - 200, TA_RIGHT | TA_BOTTOM);
    text("min=%s", s->limitMin, pr[0], up - 200, TA_LEFT | TA_BOTTOM);
    text("nom=%s", s->nominal, mid, up - 200, TA_CENTER | TA_BOTTOM);
    // Brackets tie the three texts to their values' places.
    const struct {
        double v;
        // Each bracket rises to a different height, so their horizontal parts do not run over one
        // another.
        int rise;
        int to;
    } brackets[] = {{s->limitMin, 100, pr[0]}, {s->nominal, 120, mid}, {s->limitMax, 140, pr[2]}};
    for (const auto& b : brackets) {
        // A value beyond the axis has no place in the plot; only a short stub is drawn at the edge
        // on its side.
        if (b.v < xa->minimum || b.v > xa->maximum) {
            const int edge = b.v < xa->minimum ? pr[0] : pr[2];
            AddLine(d, edge, up, edge, up - 100, nullptr);
            continue;
        }
        const int x = X(b.v);
        AddLine(d, x, up, x, up - b.rise, nullptr);
        AddLine(d, x, up - b.rise, b.to, up - b.rise, nullptr);
    }
    text("%s", s->lowerX, lo, up, TA_CENTER | TA_BOTTOM);
    text("%s", s->upperX, hi, up, TA_CENTER | TA_BOTTOM);
    // Computed bin edges seldom equal the axis limits exactly, so a ten-thousandth of the range
    // counts as equal: 0.01 on an axis from 0 to 100. The overflow texts appear only where the end
    // bin reaches the axis's end.
    const double tolerance = 0.0001 * (xa->maximum - xa->minimum);
    char buf[64];
    if (firstX - half < xa->minimum + tolerance && firstX - half > xa->minimum - tolerance) {
        text("<%s", firstX - half, leftEnd, up + 500, TA_LEFT | TA_BOTTOM);
        if (s->countBelow > 0) {
            std::snprintf(buf, sizeof buf, "(blw=%d)", int(s->countBelow));
            // The same anchor height as the value's text, but hung from its top, so the count
            // stands directly underneath.
            AddText(d, buf, leftEnd, up + 500, &font, TA_LEFT | TA_TOP, nullptr);
        }
    }
    if (lastX + half > xa->maximum - tolerance && lastX + half < xa->maximum + tolerance) {
        text("%s>", lastX + half, rightEnd, up + 500, TA_RIGHT | TA_BOTTOM);
        if (s->countAbove > 0) {
            std::snprintf(buf, sizeof buf, "(abv=%d)", int(s->countAbove));
            AddText(d, buf, rightEnd, up + 500, &font, TA_RIGHT | TA_TOP, nullptr);
        }
    }
}

void Histogram(GraphReport* r, GraphDrawing* d, const TraceVector* t) {
    std::vector<int> left, right;
    BinEdges(r, t, left, right);
    const int axisLine = r->plotRect[1];
    const int n = t->pointCount;
    // Asking for the neighbour of the first or last bin yields the axis line instead of reading
    // outside the points.
    auto top = [&](int i) { return i < 0 || i >= n ? axisLine : t->screenPoints[2 * i + 1]; };
    for (int i = 0; i < n; ++i) {
        const int y = top(i);
        if (t->drawKind == 6) {
            AddRectangle(d, left[size_t(i)], y, right[size_t(i)], axisLine, r->plotRect);
            continue;
        }
        AddLine(d, left[size_t(i)], y, right[size_t(i)], y, r->plotRect);
        // Kind 8 joins the bin tops with risers. A smaller y is higher, and only the lower of two
        // neighbours draws the riser: with tops at 3000 and 4000 the second bin draws it, the
        // first does not, so no edge is drawn twice. Kind 7 keeps just the flat tops.
        if (t->drawKind == 8) {
            if (top(i - 1) < y) AddLine(d, left[size_t(i)], top(i - 1), left[size_t(i)], y, r->plotRect);
            if (top(i + 1) < y) AddLine(d, right[size_t(i)], y, right[size_t(i)], top(i + 1), r->plotRect);
        }
    }
}

void ContourCurve(GraphReport* r, GraphDrawing* d, TraceVector* t) {
    struct Label {
        int x, y, align;
    };
    // Collected while the curve's segment is open and written later, so the texts get a segment of
    // their own.
    std::vector<Label> labels;
    {
        SegmentScope curve(d);
        t->segments[kSegRect] = curve.id();
        if (!curve.ok()) return;
        if (t->contourPieces <= 0) {
            AddPolyline(d, t->screenPoints, t->pointCount, r->plotRect);
        } else {
            int start = 0;
            for (int k = 0; k < t->contourPieces && k < 10; ++k) {
                // A piece is cut to the points left, and the loop stops when none remain: 100
                // points with pieces of 60 and 50 are drawn as 60 and 40. At most ten pieces are
                // drawn.
                const int len = std::min(t->contourPieceLengths[k], t->pointCount - start);
                if (len <= 0) break;
                const std::int32_t* p = t->screenPoints + 2 * start;
                AddPolyline(d, p, len, r->plotRect);
                if (len >= 2) {
                    // The label goes to the middle of the piece's first line. A negative slope
                    // here means rising to the right on the page, as y grows downward; the text
                    // then ends at that point instead of starting there, which keeps it off the
                    // line.
                    const int x = p[0] + (p[2] - p[0]) / 2, y = p[1] + (p[3] - p[1]) / 2;
                    const bool falling = p[2] != p[0] && double(p[3] - p[1]) / (p[2] - p[0]) < 0;
                    labels.push_back({x, y, int(falling ? TA_RIGHT | TA_BASELINE : TA_BASELINE)});
                }
                start += len;
            }
        }
    }
    SegmentScope label(d);
    t->segments[kSegContourLabel] = label.id();
    if (!label.ok()) return;
    const LOGFONT font = DefaultTextFont();
    for (const Label& l : labels) AddText(d, t->sweepText, l.x, l.y, &font, l.align, nullptr);
}

}  // namespace

// specialKind 1 marks an eye diagram and 2 a constellation. A null report simply counts as having
// none.
int HasEyeDiagramTrace(const GraphReport* r) {
    for (int i = 0; r && i < r->traceCount && i < GRAPH_MAX_TRACES; ++i)
        if (r->traces[i] && r->traces[i]->specialKind == 1) return 1;
    return 0;
}

int HasConstellationTrace(const GraphReport* r) {
    for (int i = 0; r && i < r->traceCount && i < GRAPH_MAX_TRACES; ++i)
        if (r->traces[i] && r->traces[i]->specialKind == 2) return 1;
    return 0;
}

// The exponent is read back from the printed form: 0.00123 prints as 1.230000e-03 and gives -3.
int DecimalExponent(float value) {
    if (ValidDataPoint(value) != 0) return 0;
    char text[64];
    std::snprintf(text, sizeof text, "%.6e", double(value));
    const char* e = std::strchr(text, 'e');
    return e ? std::atoi(e + 1) : 0;
}

// Needs plotRect and the axes' minHolder and maxHolder set beforehand. The arrays hold one pointer
// per trace slot, and a slot with a null pointer is passed over.
void TransformPoints(GraphReport* r, double** x, double** y) {
    ShowGraphStatus("Transforming Points");
    const AxisRecord* xa = AxisInUse(r, 0);
    if (!xa || !xa->minHolder || !xa->maxHolder) return;
    for (int i = 0; i < r->traceCount && i < GRAPH_MAX_TRACES; ++i) {
        TraceVector* t = r->traces[i];
        if (!t) continue;
        const AxisRecord* ya = YAxisOfTrace(r, t);
        // This ends the whole pass, so later traces are not transformed either.
        if (!ya) {
            WarningBox("Trace not associated with any Y axis!");
            return;
        }
        if (!ya->minHolder || !ya->maxHolder || !x[i] || !y[i] || t->pointCount <= 0) continue;
        // Eight bytes are two 32-bit integers, x then y, per point. An existing buffer is reused
        // without a size check, so it must already hold pointCount pairs.
        if (!t->screenPoints) t->screenPoints = static_cast<std::int32_t*>(GetMem(unsigned(t->pointCount) * 8u));
        if (!t->screenPoints) continue;
        if ((xa->logarithmic != 0 && xa->logarithmic != 1) || (ya->logarithmic != 0 && ya->logarithmic != 1)) continue;
        auto map = xa->logarithmic ? (ya->logarithmic ? MapDataLogXY : MapDataLogX)
                                   : (ya->logarithmic ? MapDataLogY : MapDataLinear);
        for (int p = 0; p < t->pointCount; ++p)
            map(r->plotRect, x[i][p], y[i][p], *xa->minHolder, *xa->maxHolder, *ya->minHolder, *ya->maxHolder,
                t->screenPoints + 2 * p);
    }
}

void BuildRectTrace(GraphReport* r, GraphDrawing* d, int i, int symbolFlag) {
    TraceVector* t = TraceAt(r, i);
    if (!t || !t->screenPoints || t->pointCount <= 0) {
        // A trace without drawable points still gets an empty segment, so its stored id refers to
        // this drawing.
        if (t) {
            SegmentScope empty(d);
            t->segments[kSegRect] = empty.id();
        }
        return;
    }
    const int kind = t->drawKind;
    // A lone point leaves nothing to see as a line, so symbols are switched on for the whole
    // report. BuildTraceSymbols runs after the curves and sees the change.
    if (symbolFlag && t->pointCount == 1 &&
        (t->specialKind == 1 || bIsContourPlot(r) || kind == 0 || kind == 1 || kind > 8))
        r->symbols = 1;
    if (bIsContourPlot(r)) {
        ContourCurve(r, d, t);
        return;
    }
    const int* clip = r->plotRect;
    const int n = t->pointCount;
    const std::int32_t* p = t->screenPoints;
    bool arrows = false;
    {
        SegmentScope curve(d);
        t->segments[kSegRect] = curve.id();
        if (!curve.ok()) return;
        if (t->specialKind == 1) {
            // The trace holds many sweeps one after another. With a period of 4, the lines into
            // points 4 and 8 are left out, as they would run back across the plot from the end of
            // one sweep to the start of the next.
            const int period = t->eyePeriod > 0 ? t->eyePeriod : n;
            for (int k = 1; k < n; ++k)
                if (k % period != 0) AddLine(d, p[2 * k - 2], p[2 * k - 1], p[2 * k], p[2 * k + 1], clip);
            return;
        }
        // Bars and stems of kinds 3 and 5 stand on the plot's bottom edge; kinds 2 and 4 stand on
        // the Y axis's zero, so negative values hang downward from it.
        int y0 = r->plotRect[1];
        if (kind == 2 || kind == 4) {
            const AxisRecord* xa = AxisInUse(r, 0);
            const AxisRecord* ya = YAxisOfTrace(r, t);
            if (!xa || !ya || !xa->minHolder || !ya->minHolder) {
                WarningBox("BuildRectTrace : Axes associated with trace not found !!!");
                return;
            }
            int zero[2];
            MapDataLinear(r->plotRect, 0, 0, *xa->minHolder, *xa->maxHolder, *ya->minHolder, *ya->maxHolder, zero);
            y0 = zero[1];
        }
        // Half a bar's width, one percent of the plot: 40 units on a plot 4000 wide.
        const int w = Trunc((r->plotRect[2] - r->plotRect[0]) * 0.01);
        switch (kind) {
        case 0:
            AddPolyline(d, p, n, clip);
            arrows = n >= 2;
            break;
        case 1:
            for (int k = 0; k < n; ++k) AddLine(d, p[2 * k], p[2 * k + 1], p[2 * k] + 5, p[2 * k + 1], clip);
            break;
        case 2:
        case 3:
            for (int k = 0; k < n; ++k) AddRectangle(d, p[2 * k] - w, p[2 * k + 1], p[2 * k] + w, y0, clip);
            break;
        case 4:
        case 5:
            for (int k = 0; k < n; ++k) AddLine(d, p[2 * k], y0, p[2 * k], p[2 * k + 1], clip);
            break;
        case 6:
        case 7:
        case 8:
            Histogram(r, d, t);
            HistogramLimitLines(r, d, t);
            break;
        default: AddPolyline(d, p, n, clip); break;
        }
    }
    // Drawn after the braces have closed the curve's segment.
    if (arrows) DrawTraceArrows(r, d, i, nullptr);
}

int ConstructTraceCurves(GraphReport* r, GraphDrawing* d, int symbolFlag) {
    ShowGraphStatus("Constructing Trace Curves");
    for (int i = 0; i < r->traceCount && i < GRAPH_MAX_TRACES; ++i)
        if (r->traces[i]) BuildRectTrace(r, d, i, symbolFlag);
    // Tags are placed only when all curves have been built.
    PlaceAllTagsAgain(r, d);
    return 1;
}

int BuildRectGraph(GraphReport* r, int newGraph, HDC dc, const RECT* printRect) {
    GraphDrawing* d = DrawingOrError(r, "Invalid Pointer Parameter To BuildRectGraph",
                                     "Unable to extract drawing structures in BuildRectGraph");
    if (!d) return 0;
    const BuildScope building(d, ReportOf(d));
    // Done before the checks below, so the count of Y axes for constellation plots comes after the
    // unused ones are released.
    ReleaseUnusedYAxes(r);
    // Empty trace slots do not count against the kind, so gaps in the list do not cause a refusal.
    auto every = [&](int kind) {
        for (int i = 0; i < r->traceCount && i < GRAPH_MAX_TRACES; ++i)
            if (r->traces[i] && r->traces[i]->specialKind != kind) return false;
        return true;
    };
    if (HasEyeDiagramTrace(r)) {
        if (!every(1)) {
            ErrorBox("Cannot plot an eye diagram with regular traces.");
            return 0;
        }
    } else if (HasConstellationTrace(r)) {
        if (!every(2)) {
            ErrorBox("Cannot plot a constellation plot with regular traces.");
            return 0;
        }
        int yAxes = 0;
        for (int k = 1; k <= 4; ++k) yAxes += AxisInUse(r, k) != nullptr;
        if (yAxes > 1) {
            ErrorBox("Constellation plots do not support multiple Y axes.");
            return 0;
        }
    }
    if (!r->zoomed) {
        r->fullExtents[0] = r->fullExtents[1] = 0;
        r->fullExtents[2] = r->fullExtents[3] = 6000;
    }
    // The window's own context goes back however the build ends (a host's callback may throw).
    struct OwnDc {
        // dc stays null when the caller supplied a context, and the destructor then releases
        // nothing; that context remains the caller's.
        HWND window;
        HDC dc = nullptr;
        ~OwnDc() {
            if (dc) ReleaseDC(window, dc);
        }
    } own{r->graphicChild};
    if (!dc) {
        own.dc = dc = GetDC(r->graphicChild);
        RECT rc;
        GetClientRect(r->frame, &rc);
        SetFullExtents(r->graphicChild, dc, rc);
    } else {
        if (!printRect) {
            ErrorBox("Invalid rect for printing.");
            return 0;
        }
        SetFullExtents(r->graphicChild, dc, *printRect);
    }
    for (int k = 0; k < 5; ++k)
        if (AxisRecord* a = AxisInUse(r, k)) {
            FreeMem(a->minHolder);
            FreeMem(a->maxHolder);
            // Room for one double each. The old pair is freed first, so repeated builds do not
            // pile up memory.
            a->minHolder = static_cast<double*>(GetMem(8));
            a->maxHolder = static_cast<double*>(GetMem(8));
        }
    std::vector<double*> x(size_t(std::max(r->traceCount, 1)), nullptr), y(x.size(), nullptr);
    for (int i = 0; i < r->traceCount && i < GRAPH_MAX_TRACES; ++i)
        if (TraceVector* t = r->traces[i]) {
            x[size_t(i)] = t->xValues;
            y[size_t(i)] = t->yValues;
            // Each sweep takes over the x values of the first, in the trace's own array: with a
            // period of 4, point 5 gets the x of point 1. The first period maps onto itself, so
            // running this again on a rebuild changes nothing. It must come before the ranges are
            // worked out.
            if (t->specialKind == 1 && t->xValues) {
                const int period = t->eyePeriod > 0 ? t->eyePeriod : t->pointCount;
                for (int p = 0; p < t->pointCount; ++p) t->xValues[p] = t->xValues[p % period];
            }
        }
    SetMinMaxExtAndXYUnits(r, x.data(), y.data());
    for (int k = 0; k < 5; ++k)
        if (AxisRecord* a = AxisInUse(r, k)) {
            if (a->minorIntervals <= 1) a->minorIntervals = 2;
            if (a->majorIntervals <= 1) a->majorIntervals = 2;
            // The tick lists hold 150 entries.
            a->majorIntervals = std::min(a->majorIntervals, kMaxTicks - 1);
            // 10 majors with 20 minors would need 201 ticks; minors become 149 / 10 = 14, which
            // needs 141. With 149 majors one minor remains, and the 150 ticks just fit.
            if (!a->logarithmic && a->majorIntervals * a->minorIntervals + 1 >= kMaxTicks)
                a->minorIntervals = std::max(1, (kMaxTicks - 1) / a->majorIntervals);
        }
    // The order matters: the axes set plotRect, the transform maps points into it, and the titles
    // and curves then use both.
    ConstructAxesAndGrids(r, d, dc);
    TransformPoints(r, x.data(), y.data());
    DrawTitleText(d, r, 0, RECT{r->plotRect[0], r->plotRect[3], r->plotRect[2], r->plotRect[1]}, dc);
    ConstructTraceCurves(r, d, newGraph);
    BuildTraceSymbols(r, d);
    ReleaseFullExtents(dc);
    DrawAllLabels(d, r);
    {
        SegmentScope frame(d);
        r->rectContrastSegment = frame.id();
        if (frame.ok())
            if (DrawingObject* o =
                    AddRectangle(d, r->plotRect[0], r->plotRect[1], r->plotRect[2], r->plotRect[3], nullptr)) {
                // Taking the frame out and appending it again puts it at the end of the drawing's
                // objects.
                RemoveDrawingObject(d, o, 0);
                AppendObjectToDrawing(d, o);
            }
    }
    return 1;
}

}  // namespace gw
