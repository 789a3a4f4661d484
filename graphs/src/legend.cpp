// The trace legend pane at the right of a graph window: seven entries at a time with the
// trace's texts, a sample of its line and symbol and the data marker's read-out; two buttons
// scroll by seven, tool tips show the full names, a click selects a trace, Delete deletes it.
// Also the direction arrows the plot builders draw along traces, and the frequency window.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "gwbase.h"
#include "plugkit/plugmsg.h"
#include "gwdrawing.h"
#include "gwstate.h"
#include "gwoutput.h"
#include "gwwindows.h"
#include "plat/print.h"

namespace gw {

// Window messages enter through GraphLegendProc, which looks up the report and this pane's state
// and hands both to the helpers that paint, scroll, pick and print. Drawing and mouse hits share
// one logical coordinate system in which an entry is entryHeight high, so the same row arithmetic
// serves at any window size. The state is made in WM_CREATE, kept in a window long and freed in
// WM_DESTROY; printing borrows its firstVisible and puts it back. Selection, marker mode and
// picked segments live in the report, so the pane reads them afresh at each drawing.
struct LegendState {
    HWND window;
    // In logical units: five text heights plus 4, set by CreateLegend. DrawEntry takes the 4 off
    // again to get back the height of one text line.
    int entryHeight;
    // Logical extent of the pane. MapLegend takes its height from entryHeight and the row count,
    // not from bottom.
    int left, top, right, bottom;
    // Index of the trace in the top row. Scrolling moves it by whole pages of kRows, which is what
    // lets the drawing code take a trace's row as trace % rows.
    int firstVisible;
    LOGFONT font;
    COLORREF backgroundColour;
    COLORREF panelColour;
    HWND downButton, upButton;
    HWND toolTip;  // each legend keeps its own: it goes with the legend
};

namespace {

constexpr int kRows = 7;
// Control ids of the two scroll buttons; ButtonProc sends them back to the legend in WM_COMMAND.
constexpr UINT kDown = 222, kUp = 223;
const char* const kButtonClass = "GraphLegendButton";
// Set by a double click and consumed by the button release that follows it, which then clears the
// highlight instead of selecting. One flag serves all legends.
bool g_doubleClick = false;
// The last frequency text shown, kept so that the window can be repainted without its caller's
// text. It is shared by the frequency windows of all graphs.
char g_frequencyText[256];

LegendState* StateOf(HWND legend) {
    return legend ? reinterpret_cast<LegendState*>(GetWindowLongPtr(legend, GRAPH_LONG_14)) : nullptr;
}

HWND LegendWindow(const GraphReport* r) {
    return r && r->frame ? static_cast<HWND>(GetProp(r->frame, KTI_PROP_GRAPH_TEXT_CHILD)) : nullptr;
}

// The button strip takes a 25th of the client height: 28 pixels of 700. Painting, the mapping and
// the tool tip rectangles must agree on it.
int ButtonHeight(const RECT& client) { return client.bottom / 25; }

// The legend's mapping: the entry area is `rows` entries high, below the buttons.
void MapLegend(HDC dc, HWND w, const LegendState* s, int rows) {
    RECT rc;
    GetClientRect(w, &rc);
    // With 700 pixels of client height the strip takes 28, and the seven entries share the other
    // 672, 96 pixels each. The extents are kept at 1 or more because a collapsed window would
    // otherwise give a mapping with a zero extent.
    const int b = ButtonHeight(rc);
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowOrgEx(dc, s->left, s->top, nullptr);
    SetWindowExtEx(dc, std::max(1, s->right - s->left), std::max(1, s->entryHeight * rows), nullptr);
    SetViewportOrgEx(dc, 0, b, nullptr);
    SetViewportExtEx(dc, std::max(1, int(rc.right)), std::max(1, int(rc.bottom) - b), nullptr);
}

// Called before drawing so that the legend follows colour changes in the graph. Without a drawing
// both colours stay as they were; without a contrast segment only the panel colour does.
void RefreshColours(GraphReport* r, LegendState* s) {
    GraphDrawing* d = DrawingOf(r);
    if (!d) return;
    s->backgroundColour = COLORREF(GetDrawingAttribute(d, kFill));
    const int seg = IsPolar(r) ? r->polarContrastSegment : r->rectContrastSegment;
    if (seg != kNoSegment) s->panelColour = COLORREF(GetSegmentAttribute(d, seg, kFill));
}

// Fills the box and gives it a raised look: one path runs light up the left side and along the
// top, then grey down the right side and back along the bottom. The edge width is in the units of
// the current mapping.
void Panel(HDC dc, const RECT& box, COLORREF face, int edge) {
    HBRUSH b = CreateSolidBrush(face);
    FillRect(dc, &box, b);
    DeleteObject(b);
    HPEN light = CreatePen(PS_SOLID, edge, 0xffffff), grey = CreatePen(PS_SOLID, edge, 0x808080);
    HGDIOBJ old = SelectObject(dc, light);
    MoveToEx(dc, box.left, box.bottom, nullptr);
    LineTo(dc, box.left, box.top);
    LineTo(dc, box.right, box.top);
    SelectObject(dc, grey);
    LineTo(dc, box.right, box.bottom);
    LineTo(dc, box.left, box.bottom);
    // The old pen goes back first, since a pen must not be deleted while it is selected in a
    // device context.
    SelectObject(dc, old);
    DeleteObject(light);
    DeleteObject(grey);
}

void Frame(HDC dc, const RECT& box) {
    // The hollow brush makes Rectangle draw the outline alone and leave what is inside untouched.
    HGDIOBJ old = SelectObject(dc, GetStockObject(HOLLOW_BRUSH));
    Rectangle(dc, box.left, box.top, box.right, box.bottom);
    SelectObject(dc, old);
}

// Cuts the text at the right limit so that a long name cannot run into the next column. The
// vertical limits are deliberately wide. The save and restore are needed because IntersectClipRect
// can only shrink the region, and the next text needs the full one.
void TextIn(HDC dc, const char* text, int x, int y, int right) {
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, x, y - 2000, right, y + 4000);
    TextOut(dc, x, y, text, int(std::strlen(text)));
    RestoreDC(dc, saved);
}

void DrawLegendSymbol(HDC dc, int x, int y, int kind, int s, COLORREF fill, bool print) {
    // On paper no brush is made, so the shape takes whichever brush the device context already
    // holds.
    HBRUSH b = print ? nullptr : CreateSolidBrush(fill);
    HGDIOBJ old = b ? SelectObject(dc, b) : nullptr;
    if (!DrawSymbolShape(dc, kind, x, y, 4 * s, s, true) && kind > 8)
        ErrorBox("Unknown SymbolType in DrawRealtimeObject");
    if (b) {
        SelectObject(dc, old);
        DeleteObject(b);
    }
}

std::string Formatted(double v, const UnitFormat& f, int size) {
    char buf[128];
    FormatUnitsAndPrecision(v, &f, buf, size, 1);
    return buf;
}

// The three values of a point under the marker scale: its texts in the legend.
std::string PolarReadout(GraphReport* r, const TraceVector* t, int p) {
    double first, values[4];
    // The values are worked back from the point's screen position, which is stored as x, y pairs:
    // point 3 is at elements 6 and 7.
    PointToDataValues(r, t->screenPoints[2 * p], t->screenPoints[2 * p + 1], &first, values);
    const double a = first, b = values[0];
    char text[96];
    switch (r->markerScale) {
    // The sign is in the format string, so the number is printed without its own: a = 1 and b =
    // -0.25 give "RX:1.000-j0.250 ".
    case 1: std::snprintf(text, sizeof text, b < 0 ? "RX:%.3f-j%.3f " : "RX:%.3f+j%.3f ", a, std::fabs(b)); break;
    case 2: std::snprintf(text, sizeof text, b < 0 ? "GB:%.3f-j%.3f " : "GB:%.3f+j%.3f ", a, std::fabs(b)); break;
    case 3: std::snprintf(text, sizeof text, "Q:%.3f", a); break;
    case 4: std::snprintf(text, sizeof text, "VSWR:%.3f", a); break;
    default: std::snprintf(text, sizeof text, "MP:%.3f %.3f ", a, b); break;
    }
    return text;
}

// Gives an empty string for a missing trace, a point outside it or a trace without screen points.
// On a polar chart it also has a side effect: it writes the point's x value to the frequency
// window.
std::string ReadoutOf(GraphReport* r, int i, int p) {
    const TraceVector* t = TraceAt(r, i);
    if (!t || p < 0 || p >= t->pointCount || !t->screenPoints) return "";
    const UnitFormat xf = r->axes[0] ? r->axes[0]->format : UnitFormat{6, 2, 0, 0, 0};
    const double xv = t->xValues ? t->xValues[p] : 0;
    if (!IsPolar(r)) {
        const AxisRecord* ya = YAxisOfTrace(r, t);
        const UnitFormat yf = ya ? ya->format : UnitFormat{6, 2, 0, 0, 0};
        return "XY : " + Formatted(xv, xf, 80) + " " + Formatted(t->yValues ? t->yValues[p] : 0, yf, 80);
    }
    // When the read-outs of several traces are drawn in turn, each overwrites the frequency text,
    // so the last trace that has this point decides what stays.
    if (r->graphicChild)
        if (HWND fw = static_cast<HWND>(GetProp(r->graphicChild, KTI_PROP_FREQ_WIN)); fw && IsWindow(fw))
            ShowFrequencyText(r, fw, Formatted(xv, xf, 80).c_str());
    return PolarReadout(r, t, p);
}

void DrawReadout(HDC dc, const LegendState* s, int trace, const std::string& text, bool print, int rows) {
    // The read-out sits two thirds down its entry. With seven rows and entries 84 high, trace 9
    // falls in row 2 and its text starts at 168 + 56 = 224.
    const int row = trace % rows, w = s->right - s->left, m = w / 50;
    const int y = row * s->entryHeight + 2 * s->entryHeight / 3;
    SetBkMode(dc, print ? TRANSPARENT : OPAQUE);
    SetBkColor(dc, s->backgroundColour);
    SetTextColor(dc, 0);
    const std::string blanks(50, ' ');
    // On screen the background is opaque, so the run of blanks wipes a longer earlier read-out
    // before the new one is written. In print the background is transparent and the blanks leave
    // no mark.
    TextIn(dc, blanks.c_str(), s->left + m, y, s->right - m);
    TextIn(dc, text.c_str(), s->left + m, y, s->right - m);
}

// The range is half open: from firstVisible 7 with seven rows, traces 7 to 13 are visible and 14
// is not.
bool Visible(const LegendState* s, int trace, int rows = kRows) {
    return trace >= s->firstVisible && trace < s->firstVisible + rows;
}

// The read-outs of the entries shown: `rows` of them from the first visible.
void DrawReadouts(HDC dc, GraphReport* r, const LegendState* s, bool print, int rows = kRows) {
    // Marker mode 1 shows a read-out for the selected trace alone, mode 2 for each entry shown,
    // and other modes show none.
    if (r->markerMode == 1) {
        const TraceVector* t = TraceAt(r, r->selectedTrace);
        if (t && t->pointCount > 0 && Visible(s, r->selectedTrace, rows))
            DrawReadout(dc, s, r->selectedTrace, ReadoutOf(r, r->selectedTrace, r->selectedPoint), print, rows);
        return;
    }
    if (r->markerMode != 2) return;
    const TraceVector* sel = TraceAt(r, r->selectedTrace);
    // On a rectangular plot the other traces are compared with the selected trace's point, so that
    // point must exist. A polar chart makes no such comparison.
    if (!IsPolar(r) && (!sel || r->selectedPoint < 0 || r->selectedPoint >= sel->pointCount || !sel->screenPoints))
        return;
    for (int i = s->firstVisible; i < std::min(s->firstVisible + rows, r->traceCount); ++i) {
        const TraceVector* t = TraceAt(r, i);
        if (!t || t->pointCount <= 0 || !t->screenPoints) continue;
        if (IsPolar(r)) {
            DrawReadout(dc, s, i, ReadoutOf(r, i, r->selectedPoint), print, rows);
            continue;
        }
        const int p = r->selectedPoint;
        // An equal index is not enough: the trace must also have its point at the same screen x as
        // the selected one. If point 5 lies at 1200 on one and 1180 on the other, the entry shows
        // "No Data". The count is tested first so that the array is not read past its end.
        const bool same = p < t->pointCount && t->screenPoints[2 * p] == sel->screenPoints[2 * p];
        DrawReadout(dc, s, i, same ? ReadoutOf(r, i, p) : std::string("No Data"), print, rows);
    }
}

// Lays out one entry from the top: system text, axis and line sample; then the name; then the
// sweep; then the note. Mode 3 draws text and sample in the highlight colour. The row comes from i
// % rows, so the first trace drawn must be a multiple of rows.
void DrawEntry(HDC dc, GraphReport* r, const LegendState* s, int i, int mode, bool print, int rows = kRows) {
    const TraceVector* t = TraceAt(r, i);
    if (!t) return;
    const int top = (i % rows) * s->entryHeight, w = s->right - s->left;
    const int m = w / 50, tm = s->entryHeight / 30;
    // For an entry 84 high this gives 16, the height of one text line, and the lines follow each
    // other at that distance.
    const int h = (s->entryHeight - 4) / 5;
    const RECT band{s->left, top, s->right, top + s->entryHeight};
    if (print)
        Frame(dc, band);
    else
        Panel(dc, band, s->backgroundColour, 2 * std::max(1, w / 200));
    const COLORREF highlight = Lib().highlight;
    SetTextColor(dc, mode == 3 ? highlight : 0);
    SetBkMode(dc, TRANSPARENT);
    HFONT f = CreateFontIndirect(s->font);
    HGDIOBJ oldFont = SelectObject(dc, f);
    const int y1 = top + tm;
    TextIn(dc, t->systemText[0] ? t->systemText : " ", s->left + m, y1, s->left + w / 2);
    if (!IsPolar(r))
        if (const AxisRecord* a = YAxisOfTrace(r, t)) {
            char ytext[16];
            std::snprintf(ytext, sizeof ytext, "Y%d", a->axisNumber);
            TextIn(dc, ytext, s->left + w / 2, y1, s->left + 13 * w / 20);
        }
    // The sample box takes the last 7/20 of the width, and the axis label the narrow column before
    // it.
    const RECT box{s->left + 13 * w / 20, y1, s->right, y1 + h};
    if (print)
        Frame(dc, box);
    else
        Panel(dc, box, s->panelColour, std::max(1, w / 200));
    const int my = (box.top + box.bottom) / 2, lw = std::max(1, int(t->style.width));
    const COLORREF c1 = mode == 3 ? highlight : t->style.colour;
    // A polar trace has two colours, and the sample shows one in each half. On a rectangular plot
    // both halves are alike.
    const COLORREF c2 = mode == 3 ? highlight : (IsPolar(r) ? t->style.secondColour : t->style.colour);
    const int mid = (box.left + box.right) / 2;
    HPEN p1 = CreatePen(t->style.lineStyle, lw, c1), p2 = CreatePen(t->style.lineStyle, lw, c2);
    HGDIOBJ oldPen = SelectObject(dc, p1);
    MoveToEx(dc, box.left, my, nullptr);
    LineTo(dc, mid, my);
    SelectObject(dc, p2);
    LineTo(dc, box.right, my);
    // Symbols repeat after six traces, so trace 6 has the same one as trace 0. It is drawn after
    // the line and so covers its middle.
    DrawLegendSymbol(dc, mid, my, i % 6, (box.bottom - box.top) / 3, s->panelColour, print);
    SelectObject(dc, oldPen);
    DeleteObject(p1);
    DeleteObject(p2);
    TextIn(dc, t->name, s->left + m, y1 + h, s->right - m);
    std::string third;
    if (IsPolar(r)) {
        // Without a sweep text of its own, a polar trace shows its first and last x values, such
        // as 2.00-4.00, or a single value when both come out as the same text. The count is tested
        // because the last value is read at pointCount - 1.
        if (!t->sweepText[0] && t->pointCount > 0 && t->xValues) {
            const UnitFormat xf = r->axes[0] ? r->axes[0]->format : UnitFormat{6, 2, 0, 0, 0};
            auto stripped = [&](double v) {
                std::string s2 = Formatted(v, xf, 10);
                // A text of blanks alone ends up empty: the first erase removes everything, and
                // the second then starts at npos + 1, which is 0.
                s2.erase(0, s2.find_first_not_of(' '));
                s2.erase(s2.find_last_not_of(' ') + 1);
                return s2;
            };
            const std::string a = stripped(t->xValues[0]), b = stripped(t->xValues[t->pointCount - 1]);
            third = a == b ? a : a + "-" + b;
        } else if (t->sweepText[0]) {
            third = std::string(t->sweepText) + " " + t->secondSweepText;
        }
    } else {
        third = t->sweepText;
    }
    if (!third.empty()) TextIn(dc, third.c_str(), s->left + m, y1 + 2 * h, s->right - m);
    if (t->noteText[0]) TextIn(dc, t->noteText, s->left + m, y1 + 3 * h, s->right - m);
    SelectObject(dc, oldFont);
    DeleteObject(f);
}

// In marker mode 2 no entry is highlighted, as each one shows its own read-out.
int EntryMode(const GraphReport* r, int i) { return i == r->selectedTrace && r->markerMode != 2 ? 3 : 4; }

// The legend on the printer's page: blocks of nine entries, the first in the right fifth beside
// the graph, the others five to a page from the left, a new page when the current is full.
void PrintLegend(GraphReport* r, LegendState* s, HDC dc) {
    constexpr int kPrintRows = 9;
    SetROP2(dc, R2_COPYPEN);
    const int W = GetDeviceCaps(dc, HORZRES), H = GetDeviceCaps(dc, VERTRES);
    // An exact multiple of nine gives one block too many: 9 traces make 2. The test at the top of
    // the loop drops it, while a graph without traces still passes through block 0 and draws
    // nothing.
    const int blocks = r->traceCount / kPrintRows + 1;
    auto newPage = [&] { return EndPage(dc) > 0 && StartPage(dc) > 0; };
    // A monochrome print shows the entries' samples in black too.
    const GraphDrawing* d = DrawingOf(r);
    const bool mono = ValidPointer(d) && d->monoPrint;
    // DrawReadouts starts at firstVisible, so each block sets it to its own first trace. The value
    // on screen is put back after the loop.
    const int shownFirst = s->firstVisible;
    std::vector<std::pair<COLORREF, COLORREF>> colours;
    // The traces' own colours are overwritten for the duration of the print. They are saved only
    // for traces that exist, in index order, and the loop at the end must skip the same ones to
    // match them up again.
    for (int i = 0; mono && i < r->traceCount; ++i)
        if (TraceVector* t = TraceAt(r, i)) {
            colours.emplace_back(t->style.colour, t->style.secondColour);
            t->style.colour = t->style.secondColour = 0;
        }
    for (int k = 0; k < blocks; ++k) {
        const int first = k * kPrintRows;
        if (first >= r->traceCount && k > 0) break;
        // Block 0 shares the graph's page. Blocks 1 and 6 each start a new one, with five blocks
        // to a page. A failed page change leaves the loop rather than the function, so that the
        // colours and the scroll position are still restored.
        if (k > 0 && (k - 1) % 5 == 0 && !newPage()) break;
        // On a page 5000 wide, block 0 starts at 4000, block 1 at 0 and block 2 at 1000.
        const int left = k == 0 ? W - W / 5 : ((k - 1) % 5) * (W / 5);
        const int saved = SaveDC(dc);
        SetMapMode(dc, MM_ANISOTROPIC);
        SetWindowOrgEx(dc, s->left, s->top, nullptr);
        SetWindowExtEx(dc, std::max(1, s->right - s->left), std::max(1, s->entryHeight * kPrintRows), nullptr);
        SetViewportOrgEx(dc, left, H / 25, nullptr);
        // The column ends a pixel inside the page, so that the entries' right frames show.
        SetViewportExtEx(dc, std::max(1, W / 5 - 1), std::max(1, H - H / 25 - 1), nullptr);
        SetBkMode(dc, TRANSPARENT);
        for (int i = first; i < std::min(first + kPrintRows, r->traceCount); ++i)
            DrawEntry(dc, r, s, i, 4, true, kPrintRows);  // unhighlighted: the page shows no selection
        // Each entry with its marker's read-out, in the legend's font.
        s->firstVisible = first;
        HFONT f = CreateFontIndirect(s->font);
        HGDIOBJ oldFont = SelectObject(dc, f);
        DrawReadouts(dc, r, s, true, kPrintRows);
        SelectObject(dc, oldFont);
        DeleteObject(f);
        RestoreDC(dc, saved);
    }
    s->firstVisible = shownFirst;
    for (int i = 0, k = 0; mono && i < r->traceCount; ++i)
        if (TraceVector* t = TraceAt(r, i)) std::tie(t->style.colour, t->style.secondColour) = colours[size_t(k++)];
}

void PaintLegend(HWND w, HDC dc) {
    GraphReport* r = ReportOfWindow(w);
    LegendState* s = StateOf(w);
    if (!ValidPointer(r) || !ValidPointer(s)) {
        ErrorBox("Invalid Pointer At Graphics Text Paint");
        return;
    }
    RefreshColours(r, s);
    RECT rc;
    GetClientRect(w, &rc);
    HBRUSH bg = CreateSolidBrush(s->backgroundColour);
    FillRect(dc, &rc, bg);
    DeleteObject(bg);
    const int bh = ButtonHeight(rc), bw = rc.right / 4;
    // The buttons are created with no size and get their place here, so they follow the pane's
    // size at each paint.
    MoveWindow(s->downButton, 0, 0, bw, bh, TRUE);
    MoveWindow(s->upButton, bw, 0, bw, bh, TRUE);
    const int saved = SaveDC(dc);
    MapLegend(dc, w, s, kRows);
    // Deleting traces can leave the scroll position past the end; the list then starts from the
    // top again.
    if (s->firstVisible > r->traceCount) s->firstVisible = 0;
    for (int i = s->firstVisible; i < std::min(s->firstVisible + kRows, r->traceCount); ++i)
        DrawEntry(dc, r, s, i, EntryMode(r, i), false);
    DrawReadouts(dc, r, s, false);
    RestoreDC(dc, saved);
    // The tool tip areas are rebuilt only when flagged, which happens on creation, move and
    // resize, because they depend on the client size alone.
    if (r->legendToolTipFlag && s->toolTip) {
        // Kept as a fraction so that rounding does not add up and neighbouring areas share an
        // edge. With 480 pixels below a 20 pixel strip a row is 68.57 high: the first area runs
        // from 20 to 89, the second from 89 to 157.
        const double rowHeight = (rc.bottom - bh) / double(kRows);
        for (int k = 1; k <= kRows; ++k) {
            TOOLINFO ti;
            ti.hwnd = w;
            ti.uId = UINT_PTR(k);
            SendMessage(s->toolTip, TTM_DELTOOL, 0, LPARAM(&ti));
            ti.rect =
                RECT{0, bh + int(std::lround((k - 1) * rowHeight)), rc.right, bh + int(std::lround(k * rowHeight))};
            // The text is asked for through WM_NOTIFY when the tip is about to show, so scrolling
            // needs no new tools.
            ti.lpszText = LPSTR_TEXTCALLBACK;
            SendMessage(s->toolTip, TTM_ADDTOOL, 0, LPARAM(&ti));
        }
        r->legendToolTipFlag = 0;
    }
}

// Redraws one entry where it stands.
void RedrawEntry(GraphReport* r, int trace, int mode) {
    HWND w = LegendWindow(r);
    LegendState* s = StateOf(w);
    // Nothing is drawn without a legend, for a missing trace or for an entry scrolled out of
    // sight; such an entry gets its look from the next full paint. The panel drawn here also
    // covers the entry's read-out, which is not redrawn with it.
    if (!s || !TraceAt(r, trace) || !Visible(s, trace)) return;
    HDC dc = GetDC(w);
    const int saved = SaveDC(dc);
    RefreshColours(r, s);
    MapLegend(dc, w, s, kRows);
    DrawEntry(dc, r, s, trace, mode, false);
    RestoreDC(dc, saved);
    ReleaseDC(w, dc);
}

// Runs the click through the mapping used for painting and divides by the entry height. In a
// client 700 high, y = 220 lies 192 pixels below the strip, which is row 2; with firstVisible 7
// that is trace 9.
int TraceUnder(HWND w, const LegendState* s, const GraphReport* r, LPARAM lp) {
    HDC dc = GetDC(w);
    MapLegend(dc, w, s, kRows);
    POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
    DPtoLP(dc, &p, 1);
    ReleaseDC(w, dc);
    // The button strip lies above the logical origin, so a click there is negative and hits no
    // trace. The second test guards the division below.
    if (p.y < 0 || s->entryHeight <= 0) return -1;
    const int i = s->firstVisible + p.y / s->entryHeight;
    return i < r->traceCount ? i : -1;
}

// Clicking a button must not take the keyboard away from the marker: in mode 1 it goes back to the
// drawing child, in mode 2 to the window whose handle the slider window keeps at offset 8.
void FocusAfterScroll(GraphReport* r) {
    if (r->markerMode == 1 && r->graphicChild)
        SetFocus(r->graphicChild);
    else if (r->markerMode == 2 && r->sliderWindow)
        if (HWND tb = reinterpret_cast<HWND>(GetWindowLongPtr(r->sliderWindow, 8))) SetFocus(tb);
}

// A polar trace has two curve segments. This is the one that is compared with pickedSegment
// elsewhere; the other goes with secondPickedSegment.
int TraceCurveSegment(const GraphReport* r, const TraceVector* t) {
    return IsPolar(r) ? t->segments[kSegPolarB] : t->segments[kSegRect];
}

// Returns null when memory runs out. Otherwise the caller owns the state and must store it in the
// window, from where WM_DESTROY frees it.
LegendState* CreateLegend(HWND w) {
    auto* s = static_cast<LegendState*>(GetMem(sizeof(LegendState)));
    if (!s) return nullptr;
    s->window = w;
    // A negative height asks for the size of the characters themselves, without the internal
    // leading of the cell.
    s->font = ArialFont(-iPointSizeToLogical(w, 8), 0, 7);
    s->font.lfCharSet = DEFAULT_CHARSET;
    const TEXTMETRIC tm = WindowFontMetrics(w, s->font);
    s->entryHeight = 5 * tm.tmHeight + 4;
    s->right = 120 * tm.tmAveCharWidth;
    s->bottom = kRows * s->entryHeight;
    GraphReport* r = ReportOfWindow(w);
    // Both colours are only starting values, used until RefreshColours can read them from the
    // drawing.
    if (ValidPointer(r)) s->panelColour = r->items[kItemContrast].colour;
    s->backgroundColour = 0x808080;
    return s;
}

LRESULT ButtonProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    // One variable serves all the buttons, as only one can hold the mouse at a time.
    static HWND pressed = nullptr;
    switch (m) {
    case WM_LBUTTONDOWN:
        pressed = w;
        // The capture brings the release here even when the pointer has left the button; without
        // it the button could stay drawn as pressed.
        SetCapture(w);
        InvalidateRect(w, nullptr, FALSE);
        return 0;
    case WM_LBUTTONUP: {
        if (pressed != w) return 0;
        pressed = nullptr;
        ReleaseCapture();
        InvalidateRect(w, nullptr, FALSE);
        RECT rc;
        GetClientRect(w, &rc);
        const int x = GET_X_LPARAM(lp), y = GET_Y_LPARAM(lp);
        // Letting go outside the button cancels the click. The high word of the command is 0,
        // which the legend's WM_COMMAND handler requires.
        if (x >= 0 && y >= 0 && x < rc.right && y < rc.bottom)
            SendMessage(GetParent(w), WM_COMMAND, MAKEWPARAM(WORD(GetDlgCtrlID(w)), 0), LPARAM(w));
        return 0;
    }
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(w, &ps);
        RECT rc;
        GetClientRect(w, &rc);
        const bool down = pressed == w;
        if (down) {
            HBRUSH g = CreateSolidBrush(0x808080);
            FillRect(dc, &rc, g);
            DeleteObject(g);
        } else {
            Panel(dc, RECT{0, 0, rc.right - 1, rc.bottom - 1}, 0xc0c0c0, 1);
        }
        const int W = rc.right, H = rc.bottom;
        const bool isDown = GetDlgCtrlID(w) == int(kDown);
        // Client y grows downward, so the down arrow has its tip at the larger y. In a button 24
        // high its base is at 8 and its tip at 16, and the up arrow has them the other way round.
        const POINT tri[3] = {{2 * W / 6, (isDown ? 2 : 4) * H / 6},
                              {3 * W / 6, (isDown ? 4 : 2) * H / 6},
                              {4 * W / 6, (isDown ? 2 : 4) * H / 6}};
        HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(BLACK_BRUSH));
        HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
        Polygon(dc, tri, 3);
        SelectObject(dc, oldPen);
        SelectObject(dc, oldBrush);
        EndPaint(w, &ps);
        return 0;
    }
    default: return DefWindowProc(w, m, wp, lp);
    }
}

}  // namespace

LegendState* LegendOf(const GraphReport* r) { return StateOf(LegendWindow(r)); }
int LegendFirstVisible(HWND legend) { return StateOf(legend) ? StateOf(legend)->firstVisible : 0; }

// Moves by whole pages until the trace is in view: from 0, trace 16 takes it to 7 and then 14, and
// trace 3 brings it back to 0. An index equal to the trace count is accepted too.
void ScrollLegendToTrace(GraphReport* r, LegendState* s, int trace) {
    if (!s || trace < 0 || trace > r->traceCount) return;
    const int before = s->firstVisible;
    while (trace >= s->firstVisible + kRows) s->firstVisible += kRows;
    while (trace < s->firstVisible && s->firstVisible > 0) s->firstVisible = std::max(0, s->firstVisible - kRows);
    // A trace already in view causes no repaint and so no flicker.
    if (s->firstVisible != before) InvalidateRect(s->window, nullptr, TRUE);
}

// Redraws the read-outs alone, without erasing the pane, so that a moving marker does not repaint
// every entry. DrawReadouts selects no font of its own, so it is set here.
void RefreshLegendReadouts(GraphReport* r) {
    HWND w = LegendWindow(r);
    LegendState* s = StateOf(w);
    if (!s) return;
    HDC dc = GetDC(w);
    const int saved = SaveDC(dc);
    RefreshColours(r, s);
    MapLegend(dc, w, s, kRows);
    HFONT f = CreateFontIndirect(s->font);
    HGDIOBJ old = SelectObject(dc, f);
    DrawReadouts(dc, r, s, false);
    SelectObject(dc, old);
    DeleteObject(f);
    RestoreDC(dc, saved);
    ReleaseDC(w, dc);
}

void HighlightLegendEntry(GraphReport* r) { RedrawEntry(r, r->selectedTrace, 3); }

// Finds the entry through the picked segments, not through selectedTrace, which a click has
// already changed by the time a highlight is replaced. It must therefore run while the report
// still holds the old pick. The tests against kNoSegment keep a trace without a curve from
// matching an empty pick.
void UnhighlightLegendEntry(GraphReport* r) {
    for (int i = 0; i < r->traceCount && i < GRAPH_MAX_TRACES; ++i) {
        const TraceVector* t = r->traces[i];
        if (!t) continue;
        const bool owner =
            IsPolar(r)
                ? (t->segments[kSegPolarB] != kNoSegment && t->segments[kSegPolarB] == r->pickedSegment) ||
                      (t->segments[kSegPolarA] != kNoSegment && t->segments[kSegPolarA] == r->secondPickedSegment)
                : t->segments[kSegRect] != kNoSegment && t->segments[kSegRect] == r->pickedSegment;
        if (owner) {
            RedrawEntry(r, i, 4);
            return;
        }
    }
}

void ShowFrequencyText(GraphReport* r, HWND window, const char* text) {
    if (!IsPolar(r) || !window) return;
    // A null or empty text leaves the last one in place and simply draws it again.
    if (text && *text) std::snprintf(g_frequencyText, sizeof g_frequencyText, "%s", text);
    HDC dc = GetDC(window);
    DrawFrequencyTextTo(dc, window, r);
    ReleaseDC(window, dc);
}

void PaintLegendTo(HDC dc, HWND legend) { PaintLegend(legend, dc); }

void DrawFrequencyTextTo(HDC dc, HWND window, GraphReport* r) {
    HFONT f = CreateFontIndirect(ArialFont(-iPointSizeToLogical(window, 14), 700, 7));
    HGDIOBJ old = SelectObject(dc, f);
    TEXTMETRIC tm;
    GetTextMetrics(dc, &tm);
    RECT rc;
    GetClientRect(window, &rc);
    const int saved = SaveDC(dc);
    SetMapMode(dc, MM_ANISOTROPIC);
    // The metrics were read before the mapping changed, so they are plain text sizes. An average
    // width of 10 and a height of 22 give a logical box of 250 by 72, which is then stretched to
    // the window, text included where the font scales.
    const int W = 20 * tm.tmAveCharWidth + 50, H = tm.tmHeight + 50;
    SetWindowExtEx(dc, W, H, nullptr);
    SetViewportExtEx(dc, std::max(1, int(rc.right)), std::max(1, int(rc.bottom)), nullptr);
    GraphDrawing* d = DrawingOf(r);
    const COLORREF bg = d ? COLORREF(GetDrawingAttribute(d, kFill)) : 0x808080;
    HBRUSH b = CreateSolidBrush(bg);
    const RECT all{0, 0, W, H};
    FillRect(dc, &all, b);
    DeleteObject(b);
    Frame(dc, all);
    SetBkMode(dc, OPAQUE);
    SetBkColor(dc, bg);
    TextOut(dc, 25, 25, g_frequencyText, int(std::strlen(g_frequencyText)));
    // The font was selected before the save, so the restore brings it back; only the next line
    // frees it for deletion.
    RestoreDC(dc, saved);
    SelectObject(dc, old);
    DeleteObject(f);
}

// While a drawing is being built its setting is read from the ini file once and kept, a negative
// value meaning not read yet. For another drawing, or none, it is read at each call.
int ArrowSetting(const GraphDrawing* d) {
    Library::Building& b = Lib().building;
    if (!d || b.drawing != d) return ReadIniArrowFlag();
    if (b.arrows < 0) b.arrows = ReadIniArrowFlag();
    return b.arrows;
}

// Builds the direction arrows of one trace in a segment of their own. A polar chart uses the
// points passed in, a rectangular plot the trace's own. The result is the trace index, whether or
// not anything was drawn.
int DrawTraceArrows(GraphReport* r, GraphDrawing* d, int trace, const std::int32_t* polarPoints) {
    TraceVector* t = TraceAt(r, trace);
    if (!t || t->pointCount < 2) return trace;
    // The setting is only recorded here; the arrows are built whatever it says.
    r->arrows = ArrowSetting(d);
    const std::int32_t* p = IsPolar(r) ? polarPoints : t->screenPoints;
    if (!p) return trace;
    SegmentScope seg(d);
    t->segments[kSegArrow] = seg.id();
    if (!seg.ok()) return trace;
    const int* pr = r->plotRect;
    // The distance between two plot edges, whichever side of zero they lie on: -300 and 500 give
    // 300 + 500 = 800.
    auto range = [](int a, int b) { return (a >= 0) == (b >= 0) ? std::abs(b - a) : std::abs(a) + std::abs(b); };
    const double xr = IsPolar(r) ? 2.0 * Lib().polarRadius : range(pr[0], pr[2]);
    const double yr = IsPolar(r) ? 2.0 * Lib().polarRadius : range(pr[1], pr[3]);
    const int n = t->pointCount;
    // Kept from trace to trace: a graph of many traces would make and clear one for each.
    static std::vector<double> step;
    step.clear();
    double total = 0;
    for (int i = 0; i + 1 < n; ++i) {
        // Steps are measured as fractions of the plot's width and height, so arrows are spaced by
        // how long the curve looks. An empty range is replaced by 1 to avoid dividing by zero.
        const double dx = (p[2 * i + 2] - p[2 * i]) / (xr > 0 ? xr : 1),
                     dy = (p[2 * i + 3] - p[2 * i + 1]) / (yr > 0 ? yr : 1);
        step.push_back(std::sqrt(dx * dx + dy * dy));
        total += step.back();
    }
    std::vector<int> at;
    if (n == 2) {
        at.push_back(0);
    } else {
        const int k = IsPolar(r) ? 2 : 3;
        // A longer curve gets more arrows. A polar length of 1.4 gives round(2.8) = 3 arrows with
        // a spacing of 0.35, placed in the steps where the running sum passes 0.35, 0.70 and 1.05.
        // A curve of no length gets none, since its sum never exceeds the threshold.
        const int count = std::max(1, int(std::lround(k * total)));
        const double spacing = total / (count + 1);
        double threshold = spacing, sum = 0;
        for (int i = 0; i + 1 < n; ++i) {
            sum += step[size_t(i)];
            // A step gets at most one arrow, even when it is long enough to pass several
            // thresholds.
            if (sum > threshold) {
                at.push_back(i);
                threshold += spacing;
            }
        }
    }
    auto head = [&](double x1, double y1, double x2, double y2) {
        double a;
        if (std::fabs(x2 - x1) < 1e-6)
            a = y2 < y1 ? 1.570795 : 4.712385;
        else {
            a = std::atan((y2 - y1) / (x2 - x1));
            // The arctangent covers only directions to the right, so half a turn is added for a
            // step that runs to the left.
            if (x2 < x1) a += 3.14159;
        }
        // The tip lies in the middle of the step. Each barb starts 60 units behind it and 30 to
        // one side, turned to the angle; 6.28 - a stands for -a after a full turn.
        const double mx = (x1 + x2) / 2, my = (y1 + y2) / 2, b = 6.28 - a;
        for (int sign : {1, -1}) {
            const double bx = -60, by = 30 * sign;
            const double rx = bx * std::cos(b) + by * std::sin(b), ry = by * std::cos(b) - bx * std::sin(b);
            AddLine(d, Trunc(mx + rx), Trunc(my + ry), Trunc(mx), Trunc(my), pr);
        }
    };
    for (int i : at) {
        if (!IsPolar(r)) {
            // Only the start of the step is tested. The second y edge is the lower bound and the
            // first the upper one.
            if (p[2 * i] >= pr[0] && p[2 * i] <= pr[2] && p[2 * i + 1] >= pr[3] && p[2 * i + 1] <= pr[1])
                head(p[2 * i], p[2 * i + 1], p[2 * i + 2], p[2 * i + 3]);
            continue;
        }
        const double mx = (p[2 * i] + p[2 * i + 2]) / 2.0, my = (p[2 * i + 1] + p[2 * i + 3]) / 2.0;
        // An arrow whose middle falls on the chart's circle or outside it is left out.
        if (mx * mx + my * my >= double(Lib().polarRadius) * Lib().polarRadius) continue;
        int j = i;
        // Points within 2 units of the step's end give no usable direction, so the tail moves
        // back, by up to four points, until it is far enough away.
        auto dist = [&](int a) {
            return std::hypot(double(p[2 * a] - p[2 * i + 2]), double(p[2 * a + 1] - p[2 * i + 3]));
        };
        while (j > 0 && i - j < 4 && dist(j) <= 2) --j;
        head(p[2 * j], p[2 * j + 1], p[2 * i + 2], p[2 * i + 3]);
    }
    return trace;
}

LRESULT GraphLegendProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (!w) return 0;
    GraphReport* r = ReportOfWindow(w);
    LegendState* s = StateOf(w);
    switch (m) {
    case WM_CREATE: {
        WNDCLASS wc;
        if (!GetClassInfo(nullptr, kButtonClass, &wc) || wc.lpfnWndProc != ButtonProc) {
            UnregisterClass(kButtonClass, nullptr);  // one an earlier load of the library left
            wc = WNDCLASS{};
            wc.lpfnWndProc = ButtonProc;
            wc.lpszClassName = kButtonClass;
            RegisterClass(wc);
        }
        LegendState* st = CreateLegend(w);
        if (!st) return 0;
        SetWindowLongPtr(w, GRAPH_LONG_14, reinterpret_cast<std::intptr_t>(st));
        const DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_BORDER;
        st->downButton =
            CreateWindowEx(0, kButtonClass, "", style, 0, 0, 0, 0, w, reinterpret_cast<HMENU>(kDown), nullptr, nullptr);
        st->upButton =
            CreateWindowEx(0, kButtonClass, "", style, 0, 0, 0, 0, w, reinterpret_cast<HMENU>(kUp), nullptr, nullptr);
        if (!st->downButton || !st->upButton) ErrorBox("Button controls could  not be created.");
        InitCommonControls();
        st->toolTip = CreateWindowEx(0, kToolTipClass, "", WS_POPUP | DWORD(TTS_ALWAYSTIP), 0, 0, 0, 0, w, nullptr,
                                     nullptr, nullptr);
        char downText[] = "Scroll legends downward", upText[] = "Scroll legends upward";
        for (auto [button, text] : {std::pair{st->downButton, downText}, std::pair{st->upButton, upText}}) {
            TOOLINFO ti;
            ti.uFlags = TTF_IDISHWND;
            ti.hwnd = w;
            ti.uId = UINT_PTR(button);
            ti.lpszText = text;
            SendMessage(st->toolTip, TTM_ADDTOOL, 0, LPARAM(&ti));
        }
        // Makes the first paint create the tool tip areas of the rows.
        if (ValidPointer(r)) r->legendToolTipFlag = 1;
        return 1;
    }
    case WM_DESTROY:
        if (s) {
            if (s->toolTip && IsWindow(s->toolTip)) DestroyWindow(s->toolTip);
            FreeMem(s);
            // Cleared after the free so that a later message finds no state instead of a dangling
            // pointer.
            SetWindowLongPtr(w, GRAPH_LONG_14, 0);
        }
        return 1;
    case WM_CLOSE: return 0;
    case WM_MOVE:
    case WM_SIZE:
        if (ValidPointer(r)) r->legendToolTipFlag = 1;
        return 0;
    case WM_PAINT:
        // The device context comes in wParam; a paint message without one draws nothing.
        if (wp) PaintLegend(w, reinterpret_cast<HDC>(wp));
        return 1;
    case WM_GRAPH_RENDER:
        if (wp && s && ValidPointer(r)) PrintLegend(r, s, reinterpret_cast<HDC>(wp));
        return 1;
    case WM_ERASEBKGND: {
        if (!ValidPointer(r) || !s) return 0;
        RefreshColours(r, s);
        RECT rc;
        GetClientRect(w, &rc);
        HBRUSH b = CreateSolidBrush(s->backgroundColour);
        FillRect(reinterpret_cast<HDC>(wp), &rc, b);
        DeleteObject(b);
        return 1;
    }
    case WM_MOUSEMOVE:
        if (s && s->toolTip) {
            MSG msg;
            msg.hwnd = w;
            msg.message = m;
            msg.wParam = wp;
            msg.lParam = lp;
            // The tip control learns of mouse movement over the rows through this relay.
            SendMessage(s->toolTip, TTM_RELAYEVENT, 0, LPARAM(&msg));
        }
        return 0;
    case WM_NOTIFY: {
        auto* info = reinterpret_cast<NMTTDISPINFO*>(lp);
        if (!info || info->hdr.code != TTN_GETDISPINFO || !s || !ValidPointer(r)) return 0;
        const int k = int(info->hdr.idFrom);
        if (k < 1 || k > kRows) return 0;
        // Tool ids run from 1 to 7 by row, not by trace: with firstVisible 7, tool 3 is trace 9.
        const int i = s->firstVisible + k - 1;
        if (const TraceVector* t = i < GRAPH_MAX_TRACES ? TraceAt(r, i) : nullptr)
            std::snprintf(info->szText, sizeof info->szText, "%.79s", t->name);
        return 1;
    }
    case WM_COMMAND: {
        if (!s || !ValidPointer(r) || HIWORD(wp) != 0) return 0;
        const UINT id = LOWORD(wp);
        // Scrolls down only if a further page has a trace: with 14 traces and firstVisible 7, 14 <
        // 14 fails and the list stays. The pane is still repainted and the focus still handed on.
        if (id == kDown && s->firstVisible + kRows < r->traceCount)
            s->firstVisible += kRows;
        else if (id == kUp && s->firstVisible - kRows >= 0)
            s->firstVisible -= kRows;
        else if (id != kDown && id != kUp)
            return 0;
        InvalidateRect(w, nullptr, TRUE);
        FocusAfterScroll(r);
        return 1;
    }
    case WM_LBUTTONUP: {
        if (!s || !ValidPointer(r)) return 0;
        const int i = TraceUnder(w, s, r, lp);
        const TraceVector* t = TraceAt(r, i);
        // A double click sends two releases: the first selects the trace as usual, and the second
        // finds the flag set and removes the highlight.
        if (g_doubleClick) {
            g_doubleClick = false;
            UnHiliteSegment(r, DrawingOf(r));
        } else if (t) {
            r->selectedTrace = i;
            HiliteSegment(r, DrawingOf(r), TraceCurveSegment(r, t));
        }
        if (r->markerMode == 1 && r->graphicChild) SetFocus(r->graphicChild);
        return 1;
    }
    case WM_LBUTTONDBLCLK:
        // In marker mode 1 the flag stays clear, so the second release selects again and a double
        // click cannot remove the selection.
        if (ValidPointer(r) && r->markerMode != 1) g_doubleClick = true;
        return 1;
    case WM_KEYDOWN:
        if (wp != VK_DELETE || !ValidPointer(r)) return 0;
        {
            int deleted = 0;
            if (r->pickedSegment != kNoSegment && r->traceCount > 0)
                deleted = DeletePickedTrace(r, DrawingOf(r), r->pickedSegment);
            if (deleted)
                r->pickedSegment = kNoSegment;
            else
                ShowGraphStatus("Select a trace to delete.");
        }
        return 1;
    default: return 0;
    }
}

}  // namespace gw

using namespace gw;

// Only marks the legend as needing paint; the drawing happens when its paint message arrives.
// Gives 0 for an invalid report or a graph without a legend.
BRV_C_API int PaintTraceLegendWin(GraphReport* r) {
    return Guard<int>(0, [&]() -> int {
        if (!ValidPointer(r)) return 0;
        HWND w = LegendWindow(r);
        return w ? InvalidateRect(w, nullptr, TRUE) : 0;
    });
}

BRV_C_API void* ResizeTraceLegendWin(GraphReport* r) {
    return Guard<void*>(nullptr, [&]() -> void* {
        LegendState* s = LegendOf(r);
        // The logical height never falls below seven entries: with entries 84 high, 20 traces give
        // 1680 and 3 traces give 588.
        if (s) s->bottom = s->entryHeight * std::max(r->traceCount, kRows);
        return s;
    });
}
