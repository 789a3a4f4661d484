// The progress bar: its range, position and step kept here, drawn into its own image as a
// sunken groove filled from the left.
#include <algorithm>
#include <unordered_map>

#include "app/app_internal.h"
#include "plat/app/commctrl.h"
#include "plat/gdi.h"

namespace plat {

namespace {

// Implements the progress bar's window class. Each window's state is a Progress in Bars(), keyed
// by handle: it appears with these defaults at the window's first message and goes at
// WM_NCDESTROY. ProgressProc changes it and invalidates the window, and Paint later draws the bar
// from it.
struct Progress {
    int low = 0, high = 100, pos = 0, step = 10;
    COLORREF bar = RGB(0, 0, 128);
};

std::unordered_map<HWND, Progress>& Bars() {
    static std::unordered_map<HWND, Progress> m;
    return m;
}

// std::clamp needs its bounds in order, so a range given as 100 to 0 is turned round here.
int Clamp(const Progress& p, int v) { return std::clamp(v, std::min(p.low, p.high), std::max(p.low, p.high)); }

// Sets the position and repaints when it changed; the answer is the previous position.
LRESULT Move(HWND w, Progress& p, int to) {
    const int old = p.pos;
    p.pos = Clamp(p, to);
    if (p.pos != old) InvalidateRect(w, nullptr, FALSE);
    return old;
}

void Paint(HWND w, const Progress& p) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(w, &ps);
    RECT rc;
    GetClientRect(w, &rc);
    app::FillColour(dc, rc, RGB(212, 208, 200));
    Draw3dRect(dc, rc, RGB(128, 128, 128), RGB(255, 255, 255));
    // The floor of 1 avoids dividing by zero for an empty range. With range 0 to 100, position 25
    // and a width of 204, inner is 200 and the fill runs from 2 to 2 + 50 = 52. The product is
    // made in 64 bits so that wide ranges do not overflow.
    const int span = std::max(1, p.high - p.low);
    const int inner = std::max(0, int(rc.right) - 4);
    RECT done{2, 2, 2 + int((long long)(p.pos - p.low) * inner / span), rc.bottom - 2};
    if (done.right > done.left) app::FillColour(dc, done, p.bar);
    EndPaint(w, &ps);
}

LRESULT ProgressProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    // The reference stays good while other bars are added, as an unordered_map does not move its
    // elements.
    Progress& p = Bars()[w];
    switch (m) {
    case PBM_SETRANGE: {
        // The old range is answered as two 16-bit halves, low end in the low word.
        const LRESULT old = MAKELONG(WORD(p.low), WORD(p.high));
        p.low = LOWORD(std::uintptr_t(lp));
        p.high = HIWORD(std::uintptr_t(lp));
        p.pos = Clamp(p, p.pos);
        InvalidateRect(w, nullptr, FALSE);
        return old;
    }
    case PBM_SETRANGE32: {
        const LRESULT old = MAKELONG(WORD(p.low), WORD(p.high));
        p.low = int(wp);
        p.high = int(lp);
        // The position is pulled into the new range before the repaint.
        p.pos = Clamp(p, p.pos);
        InvalidateRect(w, nullptr, FALSE);
        return old;
    }
    case PBM_GETRANGE:
        if (auto* r = reinterpret_cast<PBRANGE*>(lp)) *r = PBRANGE{p.low, p.high};
        return wp ? p.low : p.high;
    case PBM_SETPOS: return Move(w, p, int(wp));
    case PBM_DELTAPOS: return Move(w, p, p.pos + int(wp));
    case PBM_GETPOS: return p.pos;
    case PBM_SETSTEP: {
        const int old = p.step;
        p.step = int(wp);
        return old;
    }
    case PBM_STEPIT: {
        int to = p.pos + p.step;
        // Past the end the bar starts over with the excess: position 95 plus step 10 in 0 to 100
        // gives 105, then 5.
        if (to > std::max(p.low, p.high)) to = p.low + (to - std::max(p.low, p.high));
        return Move(w, p, to);
    }
    case PBM_SETBARCOLOR: {
        const COLORREF old = p.bar;
        p.bar = COLORREF(lp);
        InvalidateRect(w, nullptr, FALSE);
        return LRESULT(old);
    }
    case WM_PAINT: Paint(w, p); return 0;
    // Paint covers the whole client area, so erasing first would only flicker.
    case WM_ERASEBKGND: return 1;
    case WM_NCDESTROY: Bars().erase(w); return 0;
    default: return DefWindowProc(w, m, wp, lp);
    }
}

}  // namespace

namespace app {

void RegisterProgressClass() {
    WNDCLASS wc;
    // A second call finds the class and does nothing.
    if (GetClassInfo(nullptr, kProgressClass, &wc)) return;
    wc = WNDCLASS{};
    wc.lpfnWndProc = ProgressProc;
    wc.lpszClassName = kProgressClass;
    RegisterClass(wc);
}

}  // namespace app

}  // namespace plat
