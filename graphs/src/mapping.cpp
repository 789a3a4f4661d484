// Plot coordinate mapping (data to world on linear and logarithmic axes, and back), the polar
// read-out, the cursor read-outs on the status line and in the floating cursor window, and
// the range of a data vector without its flagged points.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "gwbase.h"
#include "gwstate.h"
#include "gwoutput.h"
#include "gwmarks.h"

namespace gw {

namespace {

constexpr double kDegPerRad = 57.29582574928754;

// With equal limits the division is left out, so v == vmin lands on p0 and nothing divides by
// zero. Otherwise it is plain interpolation: edges 100 and 500, limits 0 and 10, v = 5 gives 100 +
// 5 * 400 / 10 = 300.
double Linear(double p0, double p1, double v, double vmin, double vmax) {
    if (vmax == vmin) return p0 + (v - vmin) * (p1 - p0);
    return p0 + (v - vmin) * (p1 - p0) / (vmax - vmin);
}

// A value on a logarithmic axis drawn from p0 (the minimum's edge) to p1.
double Log(double p0, double p1, double v, double vmin, double vmax) {
    // The largest float stands for "no position" here and below; Map passes it through
    // SaturateToInt before it is stored as an int.
    if (vmin == vmax) return double(3.4028234663852886e38f);
    if (v > 0) {
        // The ratio of logarithms is the fraction of the axis covered: edges 100 and 500, limits 1
        // and 100, v = 10 gives 100 + 400 * 1 / 2 = 300.
        if (vmin > 0 && vmax > 0) return p0 + (p1 - p0) * std::log10(v / vmin) / std::log10(vmax / vmin);
        return double(3.4028234663852886e38f);
    }
    // Zero and negative values have no logarithm, so they go 50 units outside the axis, whichever
    // way it runs: with edges 500 and 100 and a positive maximum, v = 0 lands at 550.
    const double away = p1 >= p0 ? 50 : -50;
    return v > vmax ? p1 + away : p0 - away;
}

// rect holds the edges in the order X minimum, Y minimum, X maximum, Y maximum, so either axis may
// run in either direction. out receives X and then Y.
void Map(const int* rect, double x, double y, double xmin, double xmax, double ymin, double ymax, bool logX, bool logY,
         int* out) {
    out[0] = SaturateToInt(logX ? Log(rect[0], rect[2], x, xmin, xmax) : Linear(rect[0], rect[2], x, xmin, xmax));
    out[1] = SaturateToInt(logY ? Log(rect[1], rect[3], y, ymin, ymax) : Linear(rect[1], rect[3], y, ymin, ymax));
}

// The format must suit axisNumber: a negative number passes the value text alone, any other passes
// the number first, so the format then needs %d before %s.
void AppendFormatted(std::string& text, const char* format, int axisNumber, double v, const UnitFormat& f) {
    char value[64], part[96];
    FormatUnitsAndPrecision(v, &f, value, 32, 1);
    if (axisNumber < 0)
        std::snprintf(part, sizeof part, format, value);
    else
        std::snprintf(part, sizeof part, format, axisNumber, value);
    text += part;
}

// "%s : %.3f + j%.3f", or the minus form with the magnitude of a negative imaginary part.
std::string ComplexText(const char* name, double a, double b, const char* sep) {
    char t[96];
    // The sign is printed apart from the magnitude so that it stands before the j: b = -2.5 gives
    // "- j2.500".
    std::snprintf(t, sizeof t, "%s%s%.3f %s j%.3f", name, sep, a, b < 0 ? "-" : "+", std::fabs(b));
    return t;
}

// All read-outs of one chart point: magnitude and phase, impedance, admittance, Q and VSWR.
// ValuesAt fills them together and DrawFloatingReadout prints them as five lines.
struct ChartValues {
    double m, p, r, x, g, b, q, s;
};
// Magnitude and phase come first because the other values derive from them. Unlike
// PointToDataValues, this ignores markerScale and works out every form.
ChartValues ValuesAt(const GraphReport* r, int x, int y) {
    ChartValues v{};
    PolarPointToMagPhase(x, y, r->polarScale, &v.m, &v.p);
    const float m = float(v.m), p = float(v.p);
    GammaToImpedance(m, p, &v.r, &v.x);
    GammaToAdmittance(m, p, &v.g, &v.b);
    GammaToQ(m, p, &v.q);
    GammaToVSWR(m, &v.s);
    return v;
}

}  // namespace

// The four variants share Map and differ only in which axes are flagged logarithmic; out must have
// room for two ints.
void MapDataLinear(const int* rect, double x, double y, double xmin, double xmax, double ymin, double ymax, int* out) {
    Map(rect, x, y, xmin, xmax, ymin, ymax, false, false, out);
}
void MapDataLogX(const int* rect, double x, double y, double xmin, double xmax, double ymin, double ymax, int* out) {
    Map(rect, x, y, xmin, xmax, ymin, ymax, true, false, out);
}
void MapDataLogY(const int* rect, double x, double y, double xmin, double xmax, double ymin, double ymax, int* out) {
    Map(rect, x, y, xmin, xmax, ymin, ymax, false, true, out);
}
void MapDataLogXY(const int* rect, double x, double y, double xmin, double xmax, double ymin, double ymax, int* out) {
    Map(rect, x, y, xmin, xmax, ymin, ymax, true, true, out);
}

// The inverse of Linear for X: edges 100 and 500, limits 0 and 10, x = 300 gives 5. A plot of zero
// width multiplies instead of dividing, so x on the edge still gives vmin.
double WorldToLinearX(const int* rect, int x, double vmin, double vmax) {
    const double span = rect[2] - rect[0];
    return span == 0 ? vmin + (vmax - vmin) * (x - rect[0]) : vmin + (vmax - vmin) * (x - rect[0]) / span;
}
// rect[1] is the minimum's edge. When it is the larger one, both differences are negative and the
// signs cancel: edges 400 and 100, limits 0 and 10, y = 250 gives 5.
double WorldToLinearY(const int* rect, int y, double vmin, double vmax) {
    const double span = rect[3] - rect[1];
    return span == 0 ? vmin + (vmax - vmin) * (y - rect[1]) : vmin + (vmax - vmin) * (y - rect[1]) / span;
}
// Works in decades above vmin, so both limits must be positive: edges 100 and 500, limits 1 and
// 100, x = 300 gives t = 200 * 2 / 400 = 1, hence 10.
double WorldToLogX(const int* rect, int x, double vmin, double vmax) {
    const double span = rect[2] - rect[0];
    const double t =
        span == 0 ? (x - rect[0]) * std::log10(vmax / vmin) : (x - rect[0]) * std::log10(vmax / vmin) / span;
    return std::pow(10.0, std::log10(vmin) + t);
}
// Both differences are taken from rect[1], so their signs cancel: edges 400 and 100, limits 1 and
// 1000, y = 200 gives 200 * 3 / 300 = 2 decades, hence 100.
double WorldToLogY(const int* rect, int y, double vmin, double vmax) {
    return std::pow(10.0, std::log10(vmin) + (rect[1] - y) * std::log10(vmax / vmin) / double(rect[1] - rect[3]));
}

void PolarPointToMagPhase(int x, int y, float scale, double* magnitude, double* phase) {
    PolarPointToMagPhase(double(x), double(y), scale, magnitude, phase);
}

void PolarPointToMagPhase(float x, float y, float scale, double* magnitude, double* phase) {
    PolarPointToMagPhase(double(x), double(y), scale, magnitude, phase);
}

// x and y are measured from the chart centre, with positive y giving a positive phase. The int and
// float overloads only widen their arguments and end up here.
void PolarPointToMagPhase(double x, double y, float scale, double* magnitude, double* phase) {
    const double r = std::sqrt(x * x + y * y);
    // The centre has no direction, and x / r would be 0 / 0.
    if (r == 0) {
        *magnitude = *phase = 0;
        return;
    }
    // acos covers only the upper half, 0 to 180 degrees; the sign of y supplies the lower one, so
    // a point straight below the centre reads about -90.
    double p = std::acos(x / r) * kDegPerRad;
    if (y < 0) p = -p;
    // At distance r0 the magnitude equals the scale: scale 0.5 uses 2900, so r = 2900 gives 2900 /
    // 5800 = 0.5. ChartUnit makes the same choice of radius, and the two must change together.
    const double r0 = scale >= 1.0f ? Lib().polarRadius : 2900;
    *magnitude = r / (r0 / scale);
    *phase = p;
}

// The distance from the centre at which the magnitude is 1. A scale of zero or less counts as 1.
double ChartUnit(const GraphReport* r) {
    const double s = r->polarScale > 0 ? r->polarScale : 1.0;
    return (s >= 1.0 ? Lib().polarRadius : 2900) / s;
}

// values must hold four entries. Whatever the point has no reading for stays kNoValue, which
// callers test before printing.
void PointToDataValues(GraphReport* r, int x, int y, double* first, double* values) {
    *first = kNoValue;
    for (int k = 0; k < 4; ++k) values[k] = kNoValue;
    if (IsPolar(r)) {
        double m, p;
        PolarPointToMagPhase(x, y, r->polarScale, &m, &p);
        const float fm = float(m), fp = float(p);
        switch (r->markerScale) {
        case 1: GammaToImpedance(fm, fp, first, &values[0]); break;
        case 2: GammaToAdmittance(fm, fp, first, &values[0]); break;
        case 3:
            GammaToQ(fm, fp, first);
            // Q and VSWR are single numbers. The zero replaces kNoValue because ShowCursorReadout
            // prints polar text only when both results are set.
            values[0] = 0;
            break;
        case 4:
            GammaToVSWR(fm, first);
            values[0] = 0;
            break;
        default:
            *first = m;
            values[0] = p;
            break;
        }
        return;
    }
    // Axis 0 is X and fills first; axes 1 to 4 are Y and fill values[0] to values[3]. An axis not
    // in use, or with an unexpected orientation or logarithmic setting, leaves its entry at
    // kNoValue.
    for (int k = 0; k < 5; ++k) {
        const AxisRecord* a = AxisInUse(r, k);
        if (!a) continue;
        if (k == 0 && a->orientation == 0) {
            if (a->logarithmic == 0)
                *first = WorldToLinearX(r->plotRect, x, a->minimum, a->maximum);
            else if (a->logarithmic == 1)
                *first = WorldToLogX(r->plotRect, x, a->minimum, a->maximum);
        } else if (k > 0 && a->orientation == 1) {
            if (a->logarithmic == 0)
                values[k - 1] = WorldToLinearY(r->plotRect, y, a->minimum, a->maximum);
            else if (a->logarithmic == 1)
                values[k - 1] = WorldToLogY(r->plotRect, y, a->minimum, a->maximum);
        }
    }
}

void ShowCursorReadout(GraphReport* r, LPARAM packed, int floating, int show) {
    // These macros keep the sign of each 16-bit half, so points left of or below the chart centre
    // come through as negative coordinates.
    const int x = GET_X_LPARAM(packed), y = GET_Y_LPARAM(packed);
    // Only polar charts have the floating window; on a rectangular plot the floating flag is
    // ignored and the status line is used.
    if (floating && IsPolar(r)) {
        UpdateFloatingCursor(r, x, y, show);
        return;
    }
    double first, values[4];
    PointToDataValues(r, x, y, &first, values);
    std::string text;
    if (!IsPolar(r)) {
        if (first != kNoValue && r->axes[0]) AppendFormatted(text, "X : %s  ", -1, first, r->axes[0]->format);
        for (int k = 1; k <= 4; ++k)
            if (values[k - 1] != kNoValue && r->axes[k])
                AppendFormatted(text, "Y%d : %s  ", k, values[k - 1], r->axes[k]->format);
    } else if (first != kNoValue && values[0] != kNoValue) {
        char t[96];
        switch (r->markerScale) {
        case 1: text = ComplexText("RX", first, values[0], " : "); break;
        case 2: text = ComplexText("GB", first, values[0], " : "); break;
        case 3:
            std::snprintf(t, sizeof t, "Q: %.3f", first);
            text = t;
            break;
        case 4:
            std::snprintf(t, sizeof t, "VSWR : %.3f  ", first);
            text = t;
            break;
        default:
            std::snprintf(t, sizeof t, "Mag : %.3f  Phase : %.3f", first, values[0]);
            text = t;
            break;
        }
    }
    // Reached with an empty text too, when no axis gave a value.
    ShowGraphStatus(text.c_str());
}

// show 1 makes the window visible before drawing, 0 hides it after DrawFloatingReadout has
// repainted the graph, and other values only redraw.
void UpdateFloatingCursor(GraphReport* r, int x, int y, int show) {
    if (!IsPolar(r) || !r->graphicChild) return;
    HWND fw = static_cast<HWND>(GetProp(r->graphicChild, KTI_PROP_FLOAT_CURSOR_WIN));
    // The property may still hold the handle of a window that has been destroyed.
    if (!fw || !IsWindow(fw)) return;
    if (show == 1) ShowWindow(fw, SW_SHOWNORMAL);
    HDC dc = GetDC(fw);
    DrawFloatingReadout(dc, fw, r, x, y, show);
    ReleaseDC(fw, dc);
    if (show == 0) ShowWindow(fw, SW_HIDE);
}

// The point a readout window shows is its own: a new chart's readout shows the new chart's
// point, not the one last shown on another.
const char* const kReadoutPoint = "GraphReadoutPoint";

// -9999 in either coordinate means "redraw the stored point". Otherwise both are packed into one
// property value, x in the low and y in the high 32 bits, which needs 64-bit handles. Going
// through uint32_t keeps a negative x from spreading its sign into y's half.
void DrawFloatingReadout(HDC dc, HWND window, GraphReport* r, int x, int y, int mode) {
    if (x != -9999 && y != -9999)
        SetProp(window, kReadoutPoint,
                reinterpret_cast<HANDLE>(std::uintptr_t(std::uint32_t(x)) | (std::uintptr_t(std::uint32_t(y)) << 32)));
    // A window without a stored point yields null, which unpacks to (0, 0), the chart centre.
    const auto packed = reinterpret_cast<std::uintptr_t>(GetProp(window, kReadoutPoint));
    const POINT last{int(std::int32_t(packed & 0xFFFFFFFFu)), int(std::int32_t(packed >> 32))};
    HFONT font = CreateFontIndirect(ArialFont(-iPointSizeToLogical(window, 14), 700, 7));
    HGDIOBJ oldFont = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetBkColor(dc, r->items[kItemBackground].colour);
    TEXTMETRIC tm;
    GetTextMetrics(dc, &tm);
    const int H = tm.tmHeight, W = 20 * tm.tmAveCharWidth;
    RECT client;
    GetClientRect(window, &client);
    // The font was selected before this save, so restoring leaves it in place; it is put back
    // separately at the end.
    const int saved = SaveDC(dc);
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowOrgEx(dc, client.left, client.top, nullptr);
    // The logical page is the five text lines plus 50 units on each side, as 5 * (H + 20) = 5 * H
    // + 100. Stretching it to the client area makes the text follow the window's size.
    SetWindowExtEx(dc, W + 100, 5 * (H + 20), nullptr);
    SetViewportOrgEx(dc, client.left, client.top, nullptr);
    SetViewportExtEx(dc, client.right - client.left, client.bottom - client.top, nullptr);
    if (mode == 0) {
        RestoreDC(dc, saved);
        RECT area = client;
        // The rectangle is converted as two points, from this window to the graph, so that only
        // the part of the graph beneath it is repainted.
        MapWindowPoints(window, r->graphicChild, reinterpret_cast<POINT*>(&area), 2);
        InvalidateRect(r->graphicChild, &area, TRUE);
        UpdateWindow(r->graphicChild);
    } else {
        // The values of the point before go: the new ones are not written over them.
        HBRUSH fill = CreateSolidBrush(r->items[kItemBackground].colour);
        HGDIOBJ oldBrush = SelectObject(dc, fill);
        Rectangle(dc, client.left, client.top, client.left + W + 100, client.top + 5 * (H + 20));
        // The brush must leave the device context before it is deleted.
        SelectObject(dc, oldBrush);
        DeleteObject(fill);
        const ChartValues v = ValuesAt(r, last.x, last.y);
        char lines[5][96];
        std::snprintf(lines[0], sizeof lines[0], "MP: %.3f  %.3f", v.m, v.p);
        std::snprintf(lines[1], sizeof lines[1], "%s", ComplexText("RX", v.r, v.x, ": ").c_str());
        std::snprintf(lines[2], sizeof lines[2], "%s", ComplexText("GB", v.g, v.b, ": ").c_str());
        std::snprintf(lines[3], sizeof lines[3], "Q: %.3f", v.q);
        std::snprintf(lines[4], sizeof lines[4], "VSWR: %.3f", v.s);
        for (int i = 0; i < 5; ++i) {
            const int top = client.top + 50 + i * H, left = client.left + 50;
            const int inner = SaveDC(dc);
            // Clipping keeps a long line inside its cell. Intersecting can only shrink the region,
            // so without the inner save and restore the second line would be clipped away
            // entirely.
            IntersectClipRect(dc, left, top, left + W, top + H);
            TextOut(dc, left, top, lines[i], int(std::strlen(lines[i])));
            RestoreDC(dc, inner);
        }
        RestoreDC(dc, saved);
    }
    SelectObject(dc, oldFont);
    DeleteObject(font);
}

// The first data point sets both limits and later ones widen them: 3, a flagged point, -1 gives -1
// to 3. A null vector, or one with only flagged points, gives 0 to 1.
Extent DataExtent(const double* v, int count) {
    bool found = false;
    double lo = 0, hi = 0;
    for (int i = 0; v && i < count; ++i) {
        const double x = v[i];
        if (!IsDataPoint(x)) continue;
        if (!found || x < lo) lo = x;
        if (!found || x > hi) hi = x;
        found = true;
    }
    if (count > 0 && found) return {lo, hi};
    const bool first = v && IsDataPoint(v[0]);
    return {first ? v[0] : 0.0, first ? v[0] : 1.0};
}

}  // namespace gw

using namespace gw;

// The 1.0 here and the 0.0 in flMINVector match the limits DataExtent gives when there is no data.
BRV_C_API double flMAXVector(const double* values, int count) {
    return Guard<double>(1.0, [&]() -> double { return DataExtent(values, count).hi; });
}

BRV_C_API double flMINVector(const double* values, int count) {
    return Guard<double>(0.0, [&]() -> double { return DataExtent(values, count).lo; });
}
