// The standard scroll bars of a window: range, position and visibility. A bar that appears or
// goes changes the client area, which the window hears of as WM_SIZE.
#include <algorithm>
#include "win/core.h"

namespace plat {

using namespace core;

namespace {

ScrollBarState* Bar(HWND w, int bar) {
    if (!Live(w)) return nullptr;
    if (bar == SB_HORZ) return &w->hbar;
    if (bar == SB_VERT) return &w->vbar;
    return nullptr;
}

// Runs a change of one or both bars; tells the window when its client area changed size.
template <class Fn>
BOOL Change(HWND w, int bar, Fn fn) {
    if (!Live(w) || (bar != SB_HORZ && bar != SB_VERT && bar != SB_BOTH)) return 0;
    RECT before{};
    GetClientRect(w, &before);
    if (bar == SB_BOTH) {
        fn(w->hbar);
        fn(w->vbar);
    } else {
        fn(*Bar(w, bar));
    }
    ++w->geometrySerial;
    if (WindowBackend* b = Backend()) b->scrollChanged(w);
    RECT after{};
    GetClientRect(w, &after);
    if ((after.right != before.right || after.bottom != before.bottom) && !w->minimized) {
        InvalidateRect(w, nullptr, 1);
        SendMessage(w, WM_SIZE, w->maximized ? SIZE_MAXIMIZED : SIZE_RESTORED, MAKELPARAM(after.right, after.bottom));
    }
    return 1;
}

}  // namespace

bool ScrollBarShown(HWND w, bool vertical) {
    if (!Live(w) || !(w->style & (vertical ? WS_VSCROLL : WS_HSCROLL))) return false;
    const ScrollBarState& b = vertical ? w->vbar : w->hbar;
    return !b.hidden && b.max > b.min;
}

BOOL SetScrollRange(HWND w, int bar, int min, int max, BOOL) {
    if (bar == SB_BOTH) return 0;
    return Change(w, bar, [&](ScrollBarState& b) {
        b.min = min;
        b.max = max;
        b.pos = std::clamp(b.pos, std::min(min, max), std::max(min, max));
    });
}

BOOL GetScrollRange(HWND w, int bar, int* min, int* max) {
    ScrollBarState* b = Bar(w, bar);
    if (!b) return 0;
    if (min) *min = b->min;
    if (max) *max = b->max;
    return 1;
}

int SetScrollPos(HWND w, int bar, int pos, BOOL) {
    ScrollBarState* b = Bar(w, bar);
    if (!b) return 0;
    const int old = b->pos;
    Change(w, bar, [&](ScrollBarState& s) { s.pos = std::clamp(pos, std::min(s.min, s.max), std::max(s.min, s.max)); });
    return old;
}

int GetScrollPos(HWND w, int bar) {
    ScrollBarState* b = Bar(w, bar);
    return b ? b->pos : 0;
}

BOOL ShowScrollBar(HWND w, int bar, BOOL show) {
    return Change(w, bar, [&](ScrollBarState& b) { b.hidden = !show; });
}

}  // namespace plat
