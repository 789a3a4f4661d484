// Graph record routines (initialise, deep-copy, map a report onto a device context), small
// window routines and the value checks of data points and file names.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "plat/msgbox.h"
#include "plat/window.h"
#include "tools_internal.h"

namespace {

// The mapping SetFullExtents replaced, for ReleaseFullExtents; one set for the library.
struct SavedMapping {
    int mode = plat::MM_TEXT;
    plat::SIZE windowExt{1, 1}, viewportExt{1, 1};
    plat::POINT viewportOrg, windowOrg;
} g_saved;

void InitAxis(AxisRecord* a) {
    a->orientation = 2;
    a->axisNumber = GRAPH_UNUSED_AXIS;
    a->logarithmic = 0;
    std::snprintf(a->name, sizeof a->name, "DEFAULT");
    a->minHolder = a->maxHolder = nullptr;
    a->format = UnitFormat{4, 2, 0, 0, a->format.unit};
    a->segment = GRAPH_NO_SEGMENT;
    a->autoUnits = 1;
}

template <typename T>
T* CopyArray(const T* src, int n) {
    if (!src || n <= 0) return nullptr;
    T* p = static_cast<T*>(GetMem(unsigned(sizeof(T)) * unsigned(n)));
    if (p) std::memcpy(p, src, sizeof(T) * size_t(n));
    return p;
}

bool Equal(double x, double v) {
    const double bound = (std::fabs(x) + std::fabs(v)) * 1e-7;
    return bound < 1e-38 || std::fabs(x - v) < bound;
}

int WarnFileName(const char* text) {
    plat::MessageBox(nullptr, text, GetProgramLogo(), plat::MB_ICONWARNING | plat::MB_OK);
    return 0;
}

}  // namespace

BRV_C_API int InitializeGraphicsStructure(GraphReport* r, int axes) {
    if (!r) return 0;
    r->plotKind = kPlotRect;
    r->scaleFixed = 0;
    r->rectContrastSegment = r->polarContrastSegment = GRAPH_NO_SEGMENT;
    r->linearFlag = ReadIniLinearFlag();
    r->traceCount = r->creationTraceCount = r->responseCount = 0;
    if (axes == 1) {
        for (AxisRecord*& a : r->axes) {
            a = static_cast<AxisRecord*>(GetMem(sizeof(AxisRecord)));
            if (a) InitAxis(a);
        }
    }
    for (char* t : {r->subTitle, r->pathText, r->textLine3, r->title, r->textLine5, r->dateText, r->timeText}) t[0] = 0;
    r->autoTitle = 0;
    r->pickedSegment = GRAPH_NO_SEGMENT;
    r->savedColour = r->savedSecondColour = 0;
    r->savedWidth = r->savedStyle = 0;
    r->selectedTrace = -1;
    r->titleSegment = r->subTitleSegment = GRAPH_NO_SEGMENT;
    r->minorGridSegment = GRAPH_NO_SEGMENT;
    for (int& s : r->gridSegments) s = GRAPH_NO_SEGMENT;
    for (int& s : r->gridLabelSegments) s = GRAPH_NO_SEGMENT;
    r->smithGridType = 1;
    r->secondGridFlag = 1;
    r->zoomed = 0;
    INIReadGraphTitleFont(&r->items[kItemTitles].font, nullptr);
    r->symbols = r->symbolInterval = r->traceLabels = 0;
    r->labelCount = 0;
    r->arcGuideSegment = GRAPH_NO_SEGMENT;
    INIReadDefaultTerms(&r->refTermRe, &r->refTermIm);
    r->responses[0].functionCount = 0;
    r->pointNames = nullptr;
    return 0;
}

BRV_C_API int CopyCompleteTraceDataStructure(TraceVector* dst, const TraceVector* src) {
    if (!dst || !src) return 0;
    const int n = src->pointCount;
    if (src->name[0]) std::memcpy(dst->name, src->name, sizeof dst->name);
    std::memcpy(dst->noteText, src->noteText, sizeof dst->noteText);
    std::memcpy(dst->secondName, src->secondName, sizeof dst->secondName);
    // The world points are the drawing's, made again when the copy is drawn.
    dst->screenPoints = n > 0 ? static_cast<std::int32_t*>(GetMem(unsigned(n) * 8u)) : nullptr;
    // Every array the source holds is copied; the per-point labels and the limits stay with it.
    dst->xValues = CopyArray(src->xValues, n);
    dst->xValues2 = CopyArray(src->xValues2, n);
    std::memcpy(dst->systemText, src->systemText, sizeof dst->systemText);
    std::memcpy(dst->sweepText, src->sweepText, sizeof dst->sweepText);
    std::memcpy(dst->secondSweepText, src->secondSweepText, sizeof dst->secondSweepText);
    dst->yValues = CopyArray(src->yValues, n);
    dst->yValues2 = CopyArray(src->yValues2, n);
    dst->circleRadii = CopyArray(src->circleRadii, n);
    dst->tickSides = CopyArray(src->tickSides, n);
    dst->arcStarts = CopyArray(src->arcStarts, n);
    dst->arcEnds = CopyArray(src->arcEnds, n);
    dst->noClip = src->noClip;
    dst->pointCount = n;
    dst->drawKind = src->drawKind;
    dst->xMin = src->xMin;
    dst->xMax = src->xMax;
    dst->yMin = src->yMin;
    dst->yMax = src->yMax;
    std::memcpy(dst->segments, src->segments, sizeof dst->segments);
    dst->unitCode = src->unitCode;
    dst->yAxis = src->yAxis;
    dst->eyePeriod = src->eyePeriod;
    dst->mergeCursor = src->mergeCursor;
    dst->responseId = src->responseId;
    dst->specialKind = src->specialKind;
    dst->style = src->style;
    dst->contourPieces = src->contourPieces;
    std::memcpy(dst->contourPieceLengths, src->contourPieceLengths, sizeof dst->contourPieceLengths);
    return 0;
}

BRV_C_API int DuplicateGraphicsStructure(GraphReport* dst, const GraphReport* src) {
    if (!dst || !src) return 0;
    InitializeGraphicsStructure(dst, 0);
    dst->plotKind = src->plotKind;
    dst->reportKind = src->reportKind;
    dst->graphicChild = src->graphicChild;
    dst->frame = src->frame;
    std::memcpy(dst->plotRect, src->plotRect, sizeof dst->plotRect);
    dst->rectContrastSegment = src->rectContrastSegment;
    dst->polarContrastSegment = src->polarContrastSegment;
    dst->specialFlag = src->specialFlag;
    dst->traceCount = src->traceCount;
    dst->creationTraceCount = src->creationTraceCount;
    dst->responseCount = src->responseCount;
    for (int i = 0; i < GRAPH_MAX_TRACES; ++i) {
        dst->traces[i] = nullptr;
        if (!src->traces[i]) continue;
        dst->traces[i] = static_cast<TraceVector*>(GetMem(sizeof(TraceVector)));
        if (dst->traces[i]) CopyCompleteTraceDataStructure(dst->traces[i], src->traces[i]);
    }
    dst->traceLegendFont = src->traceLegendFont;
    for (int k = 0; k < 5; ++k) {
        dst->axes[k] = nullptr;
        if (!src->axes[k]) continue;
        AxisRecord* a = static_cast<AxisRecord*>(GetMem(sizeof(AxisRecord)));
        if (!a) continue;
        *a = *src->axes[k];
        a->minHolder = a->maxHolder = nullptr;  // owned by the source's axis
        dst->axes[k] = a;
    }
    std::memcpy(dst->subTitle, src->subTitle, sizeof dst->subTitle);
    std::memcpy(dst->pathText, src->pathText, sizeof dst->pathText);
    std::memcpy(dst->textLine3, src->textLine3, sizeof dst->textLine3);
    std::memcpy(dst->title, src->title, sizeof dst->title);
    std::memcpy(dst->textLine5, src->textLine5, sizeof dst->textLine5);
    std::memcpy(dst->dateText, src->dateText, sizeof dst->dateText);
    std::memcpy(dst->timeText, src->timeText, sizeof dst->timeText);
    dst->arrows = src->arrows;
    dst->symbols = src->symbols;
    dst->symbolInterval = src->symbolInterval;
    dst->traceLabels = src->traceLabels;
    for (int i = 0; i < GRAPH_MAX_TRACES; ++i) {
        const ReportResponse& s = src->responses[i];
        ReportResponse& d = dst->responses[i];
        std::memcpy(d.expression, s.expression, sizeof d.expression);
        std::memcpy(d.source, s.source, sizeof d.source);
        const int fc = s.functionCount < 0 ? 0 : (s.functionCount > 3 ? 3 : s.functionCount);
        for (int f = 0; f < fc; ++f) std::memcpy(d.functions[f], s.functions[f], sizeof d.functions[f]);
        d.functionCount = s.functionCount;
        std::memcpy(d.words, s.words, sizeof d.words);
        d.id = s.id;
    }
    return 0;
}

BRV_C_API int bIsPolarPlot(const GraphReport* r) {
    if (!ValidPointer(r)) {
        ToolsSLprintf("Bad Pointer In bIsPolarPlot");
        return 0;
    }
    return r->plotKind == kPlotPolar ? 1 : 0;
}

BRV_C_API int SetFullExtents(plat::HWND window, plat::HDC dc, plat::RECT rect) {
    auto* r = reinterpret_cast<GraphReport*>(plat::GetWindowLongPtr(plat::GetParent(window), GRAPH_LONG_REPORT));
    if (!ValidPointer(r)) {
        ErrorBox("Failed to extract drawing structure in setfullextents");
        return 0;
    }
    g_saved.mode = plat::GetMapMode(dc);
    plat::GetWindowExtEx(dc, &g_saved.windowExt);
    plat::GetViewportExtEx(dc, &g_saved.viewportExt);
    plat::GetViewportOrgEx(dc, &g_saved.viewportOrg);
    plat::GetWindowOrgEx(dc, &g_saved.windowOrg);
    // A window's own context: the window's client area.
    if (plat::WindowFromDC(dc)) plat::GetClientRect(window, &rect);
    const int* e = r->fullExtents;  // left, top, right, bottom
    const int w = std::abs(e[2] - e[0]), h = std::abs(e[1] - e[3]);
    if (r->plotKind == kPlotPolar) {
        plat::SetMapMode(dc, plat::MM_ISOTROPIC);
        plat::SetWindowExtEx(dc, w, -h, nullptr);
        plat::SetViewportExtEx(dc, rect.right - rect.left, rect.bottom - rect.top, nullptr);
        plat::SetViewportOrgEx(dc, (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2, nullptr);
        plat::SetWindowOrgEx(dc, (e[0] + e[2]) / 2, (e[1] + e[3]) / 2, nullptr);
    } else {
        plat::SetMapMode(dc, plat::MM_ANISOTROPIC);
        plat::SetWindowExtEx(dc, w, h, nullptr);
        plat::SetViewportExtEx(dc, rect.right - rect.left, rect.bottom - rect.top, nullptr);
        plat::SetViewportOrgEx(dc, rect.left, rect.top, nullptr);
        plat::SetWindowOrgEx(dc, e[0], e[1], nullptr);
    }
    return 1;
}

BRV_C_API int ReleaseFullExtents(plat::HDC dc) {
    plat::SetMapMode(dc, g_saved.mode);
    plat::SetWindowExtEx(dc, g_saved.windowExt.cx, g_saved.windowExt.cy, nullptr);
    plat::SetViewportExtEx(dc, g_saved.viewportExt.cx, g_saved.viewportExt.cy, nullptr);
    plat::SetViewportOrgEx(dc, g_saved.viewportOrg.x, g_saved.viewportOrg.y, nullptr);
    plat::SetWindowOrgEx(dc, g_saved.windowOrg.x, g_saved.windowOrg.y, nullptr);
    return 0;
}

BRV_C_API int cwCenter(plat::HWND window, int offset) {
    kti::CenterOnDesktop(window, offset);
    return 0;
}

BRV_C_API int iPointSizeToLogical(plat::HWND window, int pointSize) {
    plat::HDC dc = plat::GetDC(window);
    const int ppi = plat::GetDeviceCaps(dc, plat::LOGPIXELSY);
    plat::ReleaseDC(window, dc);
    return -plat::MulDiv(pointSize * 10, ppi, 72);
}

BRV_C_API int iLogicalToPointsize(plat::HWND window, const plat::LOGFONT* font) {
    if (!font) return 0;
    plat::HDC dc = plat::GetDC(window);
    plat::RECT rc;
    plat::GetClientRect(window, &rc);
    SetFullExtents(window, dc, rc);
    plat::HFONT f = plat::CreateFontIndirect(*font);
    plat::HGDIOBJ old = plat::SelectObject(dc, f);
    const int ppi = plat::GetDeviceCaps(dc, plat::LOGPIXELSY);
    plat::TEXTMETRIC tm;
    plat::GetTextMetrics(dc, &tm);
    plat::SelectObject(dc, old);
    plat::DeleteObject(f);
    ReleaseFullExtents(dc);
    plat::ReleaseDC(window, dc);
    return plat::MulDiv(tm.tmHeight - tm.tmInternalLeading, 72, ppi * 10);
}

BRV_C_API int* swap(int* a, int* b) {
    if (a && b) {
        int t = *a;
        *a = *b;
        *b = t;
    }
    return a;
}

BRV_C_API int bGetSelectionSpecs(int value) { return value ? 1 : 0; }

BRV_C_API int IsZero(double value) { return value > -1e-38 && value < 1e-38 ? 1 : 0; }

BRV_C_API int ValidDataPoint(double x) {
    if (x > 9e36) return 1;
    if (std::isnan(x)) return 6;
    if (Equal(x, 4e36)) return 8;
    if (Equal(x, 9e36)) return 2;
    if (Equal(x, 8e36)) return 3;
    if (Equal(x, 7e36)) return 4;
    if (Equal(x, 6e36)) return 5;
    if (Equal(x, 1e30)) return 1;
    if (std::fabs(x) > 1e30) return 8;
    return 0;
}

BRV_C_API int IsFileNameValid(const char* name) {
    if (!name) return 0;
    char msg[1024];
    if (std::strlen(name) > 260) {
        std::snprintf(msg, sizeof msg, "%s\nThis filename has too many characters.", name);
        return WarnFileName(msg);
    }
    if (std::strpbrk(name, "@:|*.<>?; \"#/\\+")) {
        std::snprintf(msg, sizeof msg, "%s  %s %s %s %s", name,
                      "is not valid filename. Filename must not contain spaces or the characters \n",
                      "*(asterisk), ?(question mark), .(period), #(pound sign), +(plus sign).\n",
                      "?(question mark), :(colon), ;(semicolon), (double quotes), >(greater than sign)\n",
                      "< (less than sign), |(bar sign), @(at sign)");
        return WarnFileName(msg);
    }
    static const char* const kUnitWords[] = {
        "dbc", "fa",  "pa",   "na",  "ua",  "ma",  "nv", "uv", "mv", "v",  "kv",  "t",    "pc",   "mho", "fah", "cel",
        "kel", "dbm", "watt", "rad", "deg", "pct", "ps", "ns", "us", "ms", "sec", "mohm", "kohm", "moh", "ohm", "koh",
        "oh",  "db",  "sig",  "%",   "ph",  "nh",  "uh", "mh", "h",  "ff", "pf",  "nf",   "uf",   "mf",  "mhz", "f",
        "ghz", "khz", "hz",   "a",   "pm",  "nm",  "um", "mm", "cm", "m",  "mil", "uin",  "in"};
    int number;
    char word[262];
    if (std::sscanf(name, "%d%261s", &number, word) == 2) {
        for (const char* u : kUnitWords)
            if (::strcasecmp(word, u) == 0) {
                std::snprintf(msg, sizeof msg, "%s %s", "Filename must not be numeric followed \n", "by legal unit");
                return WarnFileName(msg);
            }
    }
    return 1;
}
