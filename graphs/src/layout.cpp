// Graph window layout and refresh: the frame's own messages, the places of its children (the
// drawing child, the legend, the read-out windows and the tag windows), the exports that show,
// lay out and reconfigure every graph window at once, and the library's small numeric helpers.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <vector>

#include "gwbase.h"
#include "plugkit/plugmsg.h"
#include "gwdrawing.h"
#include "gwstate.h"
#include "gwbuild.h"
#include "gwwindows.h"

namespace gw {

namespace {

constexpr UINT kCmdCopyToClipboard = 1141;

HWND GraphicChildOf(HWND frame) { return static_cast<HWND>(GetProp(frame, KTI_PROP_GRAPHIC_CHILD)); }
HWND LegendChildOf(HWND frame) { return static_cast<HWND>(GetProp(frame, KTI_PROP_GRAPH_TEXT_CHILD)); }

// Tag windows keep their size; the frame's layout puts them in a column at the right of a polar
// chart and in a row along the bottom of a rectangular plot.
void PlaceTagWindows(GraphReport* r, int w, int h) {
    int from = 0;
    bool lost = false;
    for (TagNode* n = r->tagHead; n; n = n->next) {
        const TagRecord* t = n->tag;
        if (!t || !t->window || !IsWindow(t->window)) continue;
        RECT c;
        GetClientRect(t->window, &c);
        const int tw = c.right ? c.right : 5, th = c.bottom ? c.bottom : 5;
        int index = GRAPH_TAG_SLOTS;
        if (!lost && r->tagSlots) {
            for (int s = from; s < GRAPH_TAG_SLOTS && index == GRAPH_TAG_SLOTS; ++s)
                if (r->tagSlots[s].id == t->id) index = s;
            if (index == GRAPH_TAG_SLOTS)
                lost = true;
            else
                from = index;
        }
        const int x = IsPolar(r) ? w - tw - 5 : 5 + index * tw;
        const int y = IsPolar(r) ? 10 + (index + 2) * th : h - th - 5;
        SetWindowPos(t->window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        InvalidateRect(t->window, nullptr, TRUE);
    }
}

bool Meets(const RECT& a, const RECT& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// What a read-out box must not cover on a polar chart, in the drawing child's pixels: the chart's
// circle, every text it draws (the rim and scale labels, the titles) and the tags' boxes.
std::vector<RECT> ChartOccupied(GraphReport* r, HWND child) {
    std::vector<RECT> out;
    const auto pixels = [child](int x1, int y1, int x2, int y2) {
        const POINT a = WorldToClient(child, {x1, y1}), b = WorldToClient(child, {x2, y2});
        return RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    };
    const int R = Lib().polarRadius;
    out.push_back(pixels(-R, R, R, -R));
    if (GraphDrawing* d = DrawingOfChild(child))
        for (const DrawingObject* o = d->first; o; o = o->next) {
            if (o->kind != kText || !o->visible || o->segment == kNoSegment) continue;
            const auto* t = static_cast<const TextPayload*>(o->payload);
            if (t && t->text && t->text[0]) out.push_back(pixels(t->left, t->top, t->right, t->bottom));
        }
    for (const TagNode* n = r->tagHead; n; n = n->next)
        if (n->tag && n->tag->window && IsWindow(n->tag->window) && IsWindowVisible(n->tag->window)) {
            RECT w;
            GetWindowRect(n->tag->window, &w);
            MapWindowPoints(nullptr, child, reinterpret_cast<POINT*>(&w), 2);
            out.push_back(w);
        }
    return out;
}

// The first of the corners (in the order given) where a box of the size meets nothing taken,
// the box made smaller until one is found; the first corner at the full size when none is.
RECT ClearCorner(const std::vector<RECT>& taken, int w, int h, int bw, int bh, std::initializer_list<int> corners) {
    for (double scale = 1.0; scale > 0.45; scale -= 0.1) {
        const int cw = std::max(1, int(bw * scale)), ch = std::max(1, int(bh * scale));
        for (int c : corners) {
            const int x = (c & 1) ? w - cw : 0, y = (c & 2) ? h - ch : 0;
            const RECT box{x, y, x + cw, y + ch};
            if (std::none_of(taken.begin(), taken.end(), [&](const RECT& t) { return Meets(box, t); })) return box;
        }
    }
    const int c = *corners.begin();
    const int x = (c & 1) ? w - bw : 0, y = (c & 2) ? h - bh : 0;
    return RECT{x, y, x + bw, y + bh};
}

void SetCursorOfFrame(int which) {
    Library& g = Lib();
    HCURSOR c = which == kCursorZoom   ? g.cursors[1]
                : which == kCursorText ? LoadCursor(nullptr, IDC_IBEAM)
                                       : g.cursors[0];
    if (c) SetCursor(c);
}

}  // namespace

void LayoutGraphFrame(HWND frame, int, LPARAM, int refresh) {
    RECT rc;
    GetClientRect(frame, &rc);
    const int W = rc.right, H = rc.bottom, L = W / 7, G = W - L;
    char status[64];
    std::snprintf(status, sizeof status, "Aspect Ratio = %9.3G",
                  std::fabs(double(H)) < 1e-6 ? double(G) : double(G) / H);
    ShowGraphStatus(status);
    HWND child = GraphicChildOf(frame), legend = LegendChildOf(frame);
    if (child && legend && IsWindow(child) && IsWindow(legend)) {
        MoveWindow(child, 0, 0, G, H, TRUE);
        MoveWindow(legend, G, 0, L, H, TRUE);
    }
    if (!child || !IsWindow(child)) return;
    RECT c;
    GetClientRect(child, &c);
    const int w = c.right, h = c.bottom;
    GraphReport* r = ReportOfFrame(frame);
    if (!ValidPointer(r)) {
        PlaceReadoutWindows(nullptr, child);
        return;
    }
    PlaceTagWindows(r, w, h);
    if (GraphDrawing* d = DrawingOfChild(child)) RefreshTextExtents(d, r);
    PlaceReadoutWindows(r, child);
    if (refresh && !IsPolar(r)) RedrawGraph(r, 0);
}

void PlaceReadoutWindows(GraphReport* r, HWND child) {
    RECT c;
    GetClientRect(child, &c);
    const int w = c.right, h = c.bottom;
    HWND floating = static_cast<HWND>(GetProp(child, KTI_PROP_FLOAT_CURSOR_WIN));
    HWND frequency = static_cast<HWND>(GetProp(child, KTI_PROP_FREQ_WIN));
    const int bw = w / 5, bh = h / 6, fw = bw * 3 / 4, fh = bh / 4;
    // The boxes' own corners, where a rectangular plot keeps them; on a chart drawn whole each
    // stands clear of the chart, its labels, the tags and the other box.
    RECT f{w - fw, h - fh, w, h}, q{0, h - bh, bw, h};
    if (r && IsPolar(r) && !r->zoomed) {
        std::vector<RECT> taken = ChartOccupied(r, child);
        f = ClearCorner(taken, w, h, fw, fh, {3, 1, 2, 0});
        taken.push_back(f);
        q = ClearCorner(taken, w, h, bw, bh, {2, 0, 3, 1});
    }
    if (frequency) MoveWindow(frequency, f.left, f.top, f.right - f.left, f.bottom - f.top, TRUE);
    if (floating) MoveWindow(floating, q.left, q.top, q.right - q.left, q.bottom - q.top, TRUE);
}

bool ChildrenMaximised(HWND client) {
    BOOL maximized = FALSE;
    if (client && IsWindow(client)) SendMessage(client, WM_MDIGETACTIVE, 0, reinterpret_cast<LPARAM>(&maximized));
    return maximized != 0;
}

int GraphFrameHandler(HWND frame, UINT m, WPARAM wp, LPARAM lp) {
    Interaction& ui = UI();
    switch (m) {
    case WM_CLOSE: ReleaseGraph(frame); return 0;
    case WM_SIZE: {
        if (!GetWindow(frame, GW_CHILD)) return 0;
        GraphReport* r = ReportOfFrame(frame);
        // A frame made maximised hears of its size before its graph is built: nothing to build again.
        const bool valid =
            ValidPointer(r) && r->graphicChild && IsWindow(r->graphicChild) && r->graphicChild == GraphicChildOf(frame);
        const bool refresh = valid && (wp == SIZE_MAXIMIZED || (wp == SIZE_RESTORED && ui.wasMinimised) || !ui.sizing);
        LayoutGraphFrame(frame, int(wp), lp, refresh);
        return 0;
    }
    case WM_QUERYENDSESSION: return 1;
    case WM_NCACTIVATE:
        if (wp == 1)
            if (GraphReport* r = ReportOfFrame(frame); ValidPointer(r)) {
                if (r->markerMode == 1 && r->graphicChild) SetFocus(r->graphicChild);
                ui.wasMinimised = IsIconic(frame) != 0;
            }
        return 0;
    case WM_KEYDOWN:
        // Keys reach the drawing child wherever the focus sits in the graph window.
        if (HWND child = GraphicChildOf(frame); child && IsWindow(child)) SendMessage(child, m, wp, lp);
        return 0;
    case WM_COMMAND:
        if (LOWORD(wp) == kCmdCopyToClipboard) CopyGraphToClipboard(frame, Lib().floatCursor);
        return 0;
    case WM_ENTERSIZEMOVE: ui.sizing = true; return 0;
    case WM_EXITSIZEMOVE:
        if (GetWindow(frame, GW_CHILD)) LayoutGraphFrame(frame, 10, lp, 1);
        ui.sizing = false;
        return 0;
    case kMsgFrameCursor:
        if (ValidPointer(ReportOfFrame(frame))) SetCursorOfFrame(int(wp));
        return 0;
    case kMsgFrameFocus:
        if (HWND child = GraphicChildOf(frame); child && IsWindow(child)) SendMessage(child, kMsgFrameFocus, 0, 0);
        return 0;
    case WM_GRAPH_RENDER: {
        for (HWND c : {GraphicChildOf(frame), LegendChildOf(frame)})
            if (c && IsWindow(c)) SendMessage(c, WM_GRAPH_RENDER, wp, 0);
        // A monochrome print asked for is this one.
        GraphReport* r = ReportOfFrame(frame);
        if (GraphDrawing* d = ValidPointer(r) ? DrawingOf(r) : nullptr; ValidPointer(d)) d->monoPrint = 0;
        return 0;
    }
    default: return 0;
    }
}

int AbsMagnitudeDifference(int a, int b) {
    const long long d = std::llabs(a) - std::llabs(b);
    return int(std::min<long long>(std::llabs(d), INT_MAX));
}
int MaxInt(int a, int b) { return a > b ? a : b; }
int MinInt(int a, int b) { return a < b ? a : b; }
int ClampToInt(double v) {
    if (v >= 2147483647.0) return INT_MAX;
    if (!(v >= -2147483648.0)) return INT_MIN;
    return int(v);
}
double PointDistance(int x1, int y1, int x2, int y2) {
    const double dx = double(x2) - x1, dy = double(y2) - y1;
    return std::sqrt(dx * dx + dy * dy);
}
int GetDropDownRows() { return Lib().dropDownRows; }

}  // namespace gw

using namespace gw;

BRV_C_API int ShowMDIChild(HWND window, const RECT* placement) {
    return Guard(0, [&]() -> int {
        HWND client = Lib().mdiClient;
        HWND w = window;
        while (w && w != client && !GetProp(w, KTI_PROP_MDICHILD_TYPE)) w = GetParent(w);
        if (!w || w == client) return 0;
        // Before the first graph the library knows no MDI client: the child's parent is it.
        if (!client || !IsWindow(client)) client = GetParent(w);
        if (ChildrenMaximised(client)) {
            // Shown maximised beside a maximised child, it must also become the active child,
            // or it stays behind the one the user was looking at.
            const BOOL shown = ShowWindow(w, SW_SHOWMAXIMIZED);
            SendMessage(client, WM_MDIACTIVATE, WPARAM(w), 0);
            return shown;
        }
        if (placement && placement->left != -1 && placement->top != -1 && placement->right != -1 &&
            placement->bottom != -1)
            MoveWindow(w, placement->left, placement->top, placement->right - placement->left,
                       placement->bottom - placement->top, TRUE);
        BringWindowToTop(w);
        const BOOL shown = ShowWindow(w, SW_SHOW);
        SendMessage(client, WM_MDIACTIVATE, WPARAM(w), 0);
        return shown;
    });
}

BRV_C_API void RefreshAllGraphs(void) {
    Guard([] {
        const int n = CountGraphWindows();
        if (n <= 0) return;
        std::vector<HWND> frames(static_cast<size_t>(n));  // freed however the layout ends (a callback may throw)
        const int got = std::min(n, CollectGraphWindows(frames.data()));
        for (int i = 0; i < got; ++i)
            if (IsWindow(frames[i])) LayoutGraphFrame(frames[i], 10, 0, 1);
    });
}

BRV_C_API void SetFloatCursor(HWND window, int on) {
    Guard([&] {
        WriteIniFloatDataCursorFlag(on);
        if (on) {
            if (GraphWindowKind(window) == 5 && ValidPointer(ReportOfFrame(window))) ForEachGraphWindow(15, 1);
        } else {
            ForEachGraphWindow(15, 0);
        }
        Lib().floatCursor = on ? 1 : 0;
    });
}

BRV_C_API void SetGridLabelVisibility(int on) {
    Guard([&] {
        WriteIniGridLabelFlag(on);
        Lib().gridLabels = on ? 1 : 0;
        for (HWND frame : GraphFrameList())
            if (GraphReport* r = ReportOfFrame(frame); ValidPointer(r) && IsPolar(r)) UpdateGraphicsMDIWindow(r, 0);
    });
}
