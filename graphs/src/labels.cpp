// User labels: free texts placed anywhere on a graph, each in a segment of its own, and the
// placing window that shows the text under the mouse until the user clicks.
#include <cmath>
#include <cstring>

#include "gwbase.h"
#include "gwdrawing.h"
#include "gwstate.h"
#include "gwmarks.h"

namespace gw {

namespace {

// A label lives in the report's list and is drawn as text in its own segment. While it is being
// placed, a child window carries its own copies of the text and font as window properties, and
// WM_DESTROY frees them. g_current links that window to the label being moved: WM_CREATE sets it,
// WM_PAINT takes the colour from it, and -1 means the report's default label attributes apply. It
// is one value for the whole process, so destroying a placing window resets it for all.
const char* const kPropText = "LabelIndexProp";
const char* const kPropFont = "LabelFontProp";
int g_current = -1;

// A null string becomes an empty one, so a null result means only that the allocation failed. The
// caller owns the copy.
char* Copy(const char* s) {
    char* c = static_cast<char*>(GetMem(unsigned(std::strlen(s ? s : "") + 1)));
    if (c) std::strcpy(c, s ? s : "");
    return c;
}

// The placing window's font: the label's own, scaled down to the window's pixels by the height
// of the graph's drawing window.
LOGFONT PlacingFont(LOGFONT f, int parentHeight) {
    // The divisor shrinks as the window grows, so taller windows get larger text. With a height of
    // 300, factor is about 19.88, n goes from 19 to 20, and an lfHeight of -400 becomes -20.
    const double factor = 29.6 - parentHeight * 0.032388663967611336;
    int n = int(factor);
    if (n != 0 && factor / n >= 0.5) ++n;
    // n is zero when factor lies between -1 and 1, or when -1 was just incremented; 12 then avoids
    // a division by zero.
    if (n == 0) n = 12;
    // Dividing by the absolute value keeps the sign of lfHeight, which tells Windows whether it
    // means character height or cell height.
    f.lfHeight /= std::abs(n);
    return f;
}

HWND CreatePlacingWindow(GraphDrawing* d, const char* text) {
    // The window starts hidden and empty; WM_CREATE sizes it to the text. It also copies the text
    // before this call returns, so the caller's string need not outlive the call.
    return CreateWindowEx(0, "LabelWindowChild", "", WS_CHILD, 0, 0, 0, 0, d->window, nullptr, nullptr,
                          const_cast<char*>(text));
}

LRESULT LabelWindowProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    HWND parent = GetParent(w);
    GraphReport* r = ReportOfWindow(parent);
    auto* text = static_cast<char*>(GetProp(w, kPropText));
    auto* font = static_cast<LOGFONT*>(GetProp(w, kPropFont));
    switch (m) {
    case WM_CREATE: {
        const auto* cs = reinterpret_cast<const CREATESTRUCT*>(lp);
        char* t = Copy(static_cast<const char*>(cs->lpCreateParams));
        auto* f = static_cast<LOGFONT*>(GetMem(sizeof(LOGFONT)));
        // Neither block is a window property yet, so they must be freed here: WM_DESTROY will find
        // no properties. Returning -1 makes CreateWindowEx return null.
        if (!t || !f || !ValidPointer(r)) {
            FreeMem(t);
            FreeMem(f);
            return -1;
        }
        g_current = -1;
        // Finds the label whose segment was picked. Labels without a segment are skipped,
        // otherwise a new one would match when nothing is picked.
        for (int i = 0; i < r->labelCount; ++i)
            if (r->labels[i] && r->labels[i]->segment != kNoSegment && r->labels[i]->segment == r->pickedSegment)
                g_current = i;
        LOGFONT base = g_current >= 0 ? r->labels[g_current]->attributes.font : r->items[kItemLabels].font;
        // An empty face name counts as a font not yet loaded, so the default is read from the INI
        // settings into the report.
        if (!base.lfFaceName[0]) {
            INIReadGraphSubtitleFont(&r->items[kItemLabels].font, nullptr);
            base = r->items[kItemLabels].font;
            const int into = g_current >= 0 ? g_current : 0;
            if (into < r->labelCount && r->labels[into]) r->labels[into]->attributes.font = base;
        }
        RECT pr;
        GetClientRect(parent, &pr);
        *f = PlacingFont(base, pr.bottom);
        SetProp(w, kPropText, t);
        SetProp(w, kPropFont, f);
        HDC dc = GetDC(w);
        HFONT hf = CreateFontIndirect(*f);
        HGDIOBJ old = SelectObject(dc, hf);
        SIZE ext;
        GetTextExtentPoint32(dc, t, int(std::strlen(t)), &ext);
        SelectObject(dc, old);
        DeleteObject(hf);
        ReleaseDC(w, dc);
        // The two extra pixels leave a one-pixel margin around the text, which WM_PAINT draws at
        // 1,1. Text of 80 by 16 gives a window of 82 by 18.
        MoveWindow(w, 0, 0, ext.cx + 2, ext.cy + 2, FALSE);
        return 0;
    }
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(w, &ps);
        if (text && font && ValidPointer(r)) {
            HFONT hf = CreateFontIndirect(*font);
            HGDIOBJ old = SelectObject(dc, hf);
            // The index is checked again because the list may have changed since WM_CREATE;
            // without a label the default colour is used.
            const LabelRecord* l = g_current >= 0 && g_current < r->labelCount ? r->labels[g_current] : nullptr;
            SetBkMode(dc, OPAQUE);
            SetBkColor(dc, COLORREF(GetDrawingAttribute(DrawingOfChild(parent), kFill)));
            SetTextColor(dc, l ? l->attributes.colour : r->items[kItemLabels].colour);
            TextOut(dc, 1, 1, text, int(std::strlen(text)));
            SelectObject(dc, old);
            DeleteObject(hf);
        }
        EndPaint(w, &ps);
        return 0;
    }
    case WM_LBUTTONUP: {
        POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
        // The parent expects the click in its own client coordinates, while lp is relative to this
        // small window.
        MapWindowPoints(w, parent, &p, 1);
        SendMessage(parent, WM_LBUTTONUP, wp, MAKELPARAM(p.x, p.y));
        // The parent's handling of the click may already have destroyed this window, for instance
        // through FinishLabel. For the same reason text and font must not be used after
        // SendMessage.
        if (IsWindow(w)) DestroyWindow(w);
        return 0;
    }
    case WM_DESTROY:
        FreeMem(text);
        FreeMem(font);
        RemoveProp(w, kPropText);
        RemoveProp(w, kPropFont);
        // Clears the handle in the label that owns this window, so no label keeps a dead one. This
        // reads every record in the list, so a record must not be freed while it is still listed
        // and a window is yet to be destroyed.
        if (ValidPointer(r))
            for (int i = 0; i < r->labelCount; ++i)
                if (r->labels[i] && r->labels[i]->window == w) r->labels[i]->window = nullptr;
        g_current = -1;
        return 0;
    default: return DefWindowProc(w, m, wp, lp);
    }
}

const ProcBinding bindLabelWindow(kProcLabelWindow, LabelWindowProc);

void LabelText(GraphDrawing* d, LabelRecord* l) {
    SegmentScope seg(d);
    // The new id replaces the old one, so a caller that wants the earlier segment gone must delete
    // it first.
    l->segment = seg.id();
    if (!seg.ok()) return;
    if (DrawingObject* o = AddText(d, l->text, l->x, l->y, &l->attributes.font, 0, nullptr)) {
        SetObjectAttribute(d, o, kColour, l->attributes.colour);
        SetObjectAttribute(d, o, kFont, reinterpret_cast<std::intptr_t>(&l->attributes.font));
    }
}

}  // namespace

int AddLabel(GraphDrawing* d, GraphReport* r, const char* text, int x, int y) {
    if (!d || !ValidPointer(r)) return 0;
    if (r->labelCount >= GRAPH_MAX_LABELS) {
        ErrorBox("Cannot add more labels.");
        return 0;
    }
    auto* l = static_cast<LabelRecord*>(GetMem(sizeof(LabelRecord)));
    char* copy = l ? Copy(text) : nullptr;
    if (!l || !copy) {
        FreeMem(l);
        ErrorBox("Could not allocate mem for label.");
        return 0;
    }
    l->text = copy;
    l->x = x;
    l->y = y;
    l->segment = kNoSegment;
    l->attributes = r->items[kItemLabels];
    // The label joins the list before its window is created, because WM_CREATE and WM_DESTROY look
    // through the list.
    r->labels[r->labelCount++] = l;
    const int previousMode = r->markerMode;
    r->markerMode = 3;
    l->window = CreatePlacingWindow(d, text);
    if (!l->window) {
        // The label stays, to be placed again; the graph leaves placing mode.
        r->markerMode = previousMode;
        // Returns 0 as the earlier failures do, but here labelCount has already grown by one.
        return 0;
    }
    // The label keeps world coordinates, while the child window is positioned in client pixels.
    const POINT p = WorldToClient(d->window, POINT{x, y});
    MoveLabelWindow(d, r, l->window, p.x, p.y);
    ShowWindow(l->window, SW_SHOW);
    return 1;
}

// Unlike AddLabel, this takes client pixels and records the window in no label; the caller has to
// keep the returned handle.
HWND ShowLabelWindowAt(GraphDrawing* d, GraphReport* r, const char* text, int x, int y) {
    if (!d) return nullptr;
    HWND w = CreatePlacingWindow(d, text);
    if (!w) return nullptr;
    MoveLabelWindow(d, r, w, x, y);
    ShowWindow(w, SW_SHOW);
    return w;
}

void MoveLabelWindow(GraphDrawing*, GraphReport*, HWND w, int x, int y) {
    if (!w || !IsWindow(w)) return;
    RECT rc;
    GetWindowRect(w, &rc);
    MoveWindow(w, x, y, rc.right - rc.left, rc.bottom - rc.top, TRUE);
}

void DrawLabel(GraphDrawing* d, GraphReport* r, int index, int repaint) {
    if (!d || !ValidPointer(r) || index < 0 || index >= r->labelCount || !r->labels[index]) return;
    LabelRecord* l = r->labels[index];
    // Must come before LabelText, which overwrites the id; the old text would otherwise stay in
    // the drawing with no label referring to it.
    DeleteSegment(d, l->segment, 0);
    LabelText(d, l);
    DrawRealtimeSegment(d, l->segment, 0, 0);
    if (repaint) {
        // Invalidates the whole window, and UpdateWindow then paints at once instead of waiting
        // for the message queue.
        InvalidateRect(d->window, nullptr, TRUE);
        UpdateWindow(d->window);
    }
}

void FinishLabel(GraphDrawing* d, GraphReport* r, int index, int repaint) {
    if (!ValidPointer(r) || index < 0 || index >= r->labelCount || !r->labels[index]) return;
    LabelRecord* l = r->labels[index];
    // The placing window goes first, so that it does not cover the text drawn in its place.
    if (l->window && IsWindow(l->window)) DestroyWindow(l->window);
    l->window = nullptr;
    DrawLabel(d, r, index, repaint);
}

// Gives each label a new segment without deleting its old one, unlike DrawLabel. Empty slots are
// skipped.
void DrawAllLabels(GraphDrawing* d, GraphReport* r) {
    for (int i = 0; r && i < r->labelCount && i < GRAPH_MAX_LABELS; ++i)
        if (r->labels[i]) LabelText(d, r->labels[i]);
}

void DeleteLabel(GraphDrawing* d, GraphReport* r, int index) {
    if (!ValidPointer(r) || index < 0 || index >= r->labelCount) return;
    LabelRecord* l = r->labels[index];
    if (l) {
        DeleteSegment(d, l->segment, 0);
        FreeMem(l->text);
        // Destroying the window runs WM_DESTROY, which still reads this record through the list,
        // so the record is freed only afterwards.
        if (l->window && IsWindow(l->window)) DestroyWindow(l->window);
        FreeMem(l);
    }
    // Closes the gap, so later labels move down one index and indexes held elsewhere go stale.
    // Deleting index 1 of 4 moves 2 to 1 and 3 to 2, then clears slot 3.
    for (int i = index; i + 1 < r->labelCount; ++i) r->labels[i] = r->labels[i + 1];
    r->labels[--r->labelCount] = nullptr;
    if (d) {
        InvalidateRect(d->window, nullptr, TRUE);
        UpdateWindow(d->window);
    }
}

void FreeAllLabels(GraphReport* r) {
    if (!r) return;
    for (int i = 0; i < r->labelCount && i < GRAPH_MAX_LABELS; ++i) {
        LabelRecord* l = r->labels[i];
        if (!l) continue;
        FreeMem(l->text);
        if (l->window && IsWindow(l->window)) DestroyWindow(l->window);
        FreeMem(l);
        // The slot must be cleared before the next pass: destroying a later label's window makes
        // WM_DESTROY scan the list again, and labelCount is still unchanged.
        r->labels[i] = nullptr;
    }
    r->labelCount = 0;
}

}  // namespace gw
