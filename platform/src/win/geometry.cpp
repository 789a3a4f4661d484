// Showing, moving and sizing, minimize and maximize, z-order, focus, activation, capture,
// enabling, coordinates, system metrics and the key table.
#include <algorithm>
#include "win/core.h"

namespace plat {

using namespace core;

namespace {

bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Adds up the place and client offset of w and its ancestors. A child at 10,20 without an offset,
// in a top-level window at 100,100 with offset 4,27, gives 114,147. Null and the desktop give 0,0,
// so null stands for the screen.
POINT ScreenOrigin(HWND w) {
    POINT p{0, 0};
    if (!w || w == S().desktop) return p;
    for (HWND x = w; x; x = x->parent) {
        p.x += x->rect.left + x->clientOffset.x;
        p.y += x->rect.top + x->clientOffset.y;
    }
    return p;
}

// Moves w among its siblings; true when its place changed.
bool Reorder(HWND w, HWND after) {
    auto& sib = Siblings(w);
    auto it = std::find(sib.begin(), sib.end(), w);
    if (it == sib.end()) return false;
    // The old index can be compared with the new one although w is taken out in between: moving B
    // behind A in A, B, C gives before 1 and at 1, hence no change.
    const size_t before = size_t(it - sib.begin());
    sib.erase(it);
    size_t at = 0;
    if (after == HWND_BOTTOM) {
        at = sib.size();
    } else if (after == HWND_TOP || after == HWND_TOPMOST || after == HWND_NOTOPMOST) {
        at = 0;
    } else {
        auto a = std::find(sib.begin(), sib.end(), after);
        // An unknown sibling, or w itself, which has just been taken out, sends the window to the
        // front.
        at = a == sib.end() ? 0 : size_t(a - sib.begin()) + 1;
    }
    sib.insert(sib.begin() + std::ptrdiff_t(at), w);
    return at != before;
}

// New parts of a window that grew, or the whole of it for the redraw class styles.
void InvalidateAfterResize(HWND w, const RECT& old) {
    // Growing from 100x80 to 120x90 invalidates 100,0,120,90 and 0,80,120,90; the shared corner
    // does no harm. A window that shrinks gets no strip.
    const LONG ow = old.right - old.left, oh = old.bottom - old.top;
    const LONG nw = w->rect.right - w->rect.left, nh = w->rect.bottom - w->rect.top;
    const UINT cs = w->cls ? w->cls->wc.style : 0;
    if (((cs & CS_HREDRAW) && ow != nw) || ((cs & CS_VREDRAW) && oh != nh)) {
        InvalidateWhole(w, true, false);
        return;
    }
    if (nw > ow) {
        RECT r{ow, 0, nw, nh};
        InvalidateRect(w, &r, 1);
    }
    if (nh > oh) {
        RECT r{0, oh, nw, nh};
        InvalidateRect(w, &r, 1);
    }
}

// Runs after the visible flag is cleared. Activation goes first because it may already move the
// focus out of w; whatever focus is still inside then goes to the parent, or to nobody for a
// top-level window.
void HideSideEffects(HWND w) {
    State& s = S();
    if (s.active == w) ActivateOther(w);
    if (s.focus && IsSelfOrAncestor(w, s.focus)) {
        HWND p = w->parent;
        SetFocus(p && Live(p) && !p->destroying ? p : nullptr);
    }
    if (s.capture && IsSelfOrAncestor(w, s.capture)) ReleaseCapture();
}

// The test for a window picked automatically. ActivateInternal does not apply it, so an explicit
// call can still activate a tool window or a disabled one.
bool CanActivate(HWND w, HWND leaving) {
    return Live(w) && w != leaving && !w->parent && w->visible && w->enabled && !w->destroying &&
           !(w->exStyle & WS_EX_TOOLWINDOW) && w != S().desktop;
}

}  // namespace

namespace core {

// In the coordinates w->rect uses: the screen for a top-level window, the parent's client area for
// a child.
RECT MaximisedRect(HWND w) {
    if (!w->parent) return RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    RECT r;
    GetClientRect(w->parent, &r);
    // An MDI child's rectangle is its client area, and the toolkit's sub-window keeps its frame
    // when maximised: the child gets what the frame leaves, so that it is sized once.
    if ((w->exStyle & WS_EX_MDICHILD) && S().backend) {
        const SIZE extra = S().backend->mdiFrameExtra(w);
        r.right = std::max<LONG>(0, r.right - extra.cx);
        r.bottom = std::max<LONG>(0, r.bottom - extra.cy);
    }
    return r;
}

// The owner of the leaving window comes first, then the frontmost candidate that the leaving
// window does not own. With no candidate, null goes on to ActivateInternal, which leaves nothing
// active.
void ActivateOther(HWND leaving) {
    State& s = S();
    HWND next = nullptr;
    if (leaving && Live(leaving->owner) && CanActivate(leaving->owner, leaving)) next = leaving->owner;
    if (!next)
        for (HWND t : s.topLevel)
            if (CanActivate(t, leaving) && t->owner != leaving) {
                next = t;
                // The search ends before ActivateInternal is called, as that reorders topLevel and
                // would upset the loop.
                break;
            }
    ActivateInternal(next, WA_ACTIVE);
}

// The messages sent here can destroy windows or activate another one. After those to w, the call
// therefore goes on only while w is live and still active, so that a nested activation has the
// last word.
void ActivateInternal(HWND w, WPARAM how) {
    State& s = S();
    if (w && !Live(w)) return;
    if (w) w = GetAncestorTopLevel(w);
    HWND old = s.active;
    // This also ends the recursion: WM_ACTIVATE leads to SetFocus, which finds its top-level
    // window already active.
    if (old == w) return;
    if (old && !Live(old)) old = nullptr;
    // Set before any message goes out, so that handlers asking for the active window see the new
    // one.
    s.active = w;
    if (old) {
        SendMessage(old, WM_NCACTIVATE, 0, LPARAM(w));
        if (Live(old)) SendMessage(old, WM_ACTIVATE, WPARAM(MAKELONG(WA_INACTIVE, old->minimized ? 1 : 0)), LPARAM(w));
    }
    if (!w) {
        if (s.focus) SetFocus(nullptr);
        return;
    }
    if (!Live(w) || s.active != w) return;
    // Reorder answers false for a window already in front, which spares the backend a needless
    // call.
    if (Reorder(w, HWND_TOP) && s.backend) s.backend->zOrderChanged(w);
    SendMessage(w, WM_NCACTIVATE, 1, LPARAM(old));
    if (!Live(w) || s.active != w) return;
    SendMessage(w, WM_ACTIVATE, WPARAM(MAKELONG(unsigned(how), w->minimized ? 1 : 0)), LPARAM(old));
    if (!Live(w) || s.active != w) return;
    // The focus goes into the active window (DefWindowProc has usually put it there).
    if (w->minimized) {
        if (s.focus) SetFocus(nullptr);
    } else if (!s.focus || !IsSelfOrAncestor(w, s.focus)) {
        SetFocus(w);
    }
    if (Live(w) && s.active == w && s.backend) s.backend->activateRequested(w);
}

// Whether the last WM_SIZE of w gave the state and client size it has now.
static bool SizeAlreadySent(HWND w) {
    // State and size must be worked out just as DefWindowProc does when it records them; otherwise
    // the two would not match and WM_SIZE would go out twice.
    RECT rc{};
    if (!w->minimized) GetClientRect(w, &rc);
    const WPARAM type = w->minimized ? SIZE_MINIMIZED : w->maximized ? SIZE_MAXIMIZED : SIZE_RESTORED;
    return w->lastSizeType == type && w->lastSizeParam == (w->minimized ? 0 : MAKELPARAM(rc.right, rc.bottom));
}

// The common path for moving, sizing, showing and z-order. The procedure may first alter the
// request; the result is then applied, the flags are cut down to what really changed, the backend
// is told, and WM_WINDOWPOSCHANGED comes last. The answer is 0 if the window is dead, is the
// desktop or dies during WM_WINDOWPOSCHANGING; a later death still gives 1, as the change was
// made.
BOOL SetPosInternal(HWND w, HWND after, int x, int y, int cx, int cy, UINT flags, bool fromBackend) {
    State& s = S();
    if (!IsLiveWindow(w) || w == s.desktop) return 0;
    WINDOWPOS wp;
    wp.hwnd = w;
    wp.hwndInsertAfter = after;
    // Fields the flags exclude are filled with the present values, so that a WM_WINDOWPOSCHANGING
    // handler sees a complete rectangle.
    wp.x = (flags & SWP_NOMOVE) ? w->rect.left : x;
    wp.y = (flags & SWP_NOMOVE) ? w->rect.top : y;
    wp.cx = (flags & SWP_NOSIZE) ? w->rect.right - w->rect.left : std::max(0, cx);
    wp.cy = (flags & SWP_NOSIZE) ? w->rect.bottom - w->rect.top : std::max(0, cy);
    wp.flags = flags;
    if (!(flags & SWP_NOSENDCHANGING)) {
        SendMessage(w, WM_WINDOWPOSCHANGING, 0, LPARAM(&wp));
        if (!IsLiveWindow(w)) return 0;
    }
    // From here on wp counts and not the arguments, since the handler may have changed flags,
    // place or size.
    UINT fl = wp.flags;
    const RECT old = w->rect;
    RECT nr = old;
    if (!(fl & SWP_NOMOVE)) {
        nr.left = wp.x;
        nr.top = wp.y;
        // A move carries the size along, and sizing then starts from the new corner: 10,10,110,60
        // moved to 30,40 becomes 30,40,130,90, and sized to 200x50 it becomes 30,40,230,90.
        nr.right = wp.x + (old.right - old.left);
        nr.bottom = wp.y + (old.bottom - old.top);
    }
    if (!(fl & SWP_NOSIZE)) {
        // Clamped a second time because the handler may have put in a negative size.
        nr.right = nr.left + std::max(0, wp.cx);
        nr.bottom = nr.top + std::max(0, wp.cy);
    }
    const bool moved = nr.left != old.left || nr.top != old.top;
    const bool sized = (nr.right - nr.left) != (old.right - old.left) || (nr.bottom - nr.top) != (old.bottom - old.top);
    w->rect = nr;
    if (sized) ++w->geometrySerial;
    // ShowWindow sets the minimized and maximized flags before it calls here, so a maximised
    // rectangle does not overwrite the one to restore.
    if (!w->minimized && !w->maximized) w->normalRect = nr;
    bool zChanged = false;
    if (!(fl & SWP_NOZORDER)) {
        if (wp.hwndInsertAfter == HWND_TOPMOST) w->exStyle |= WS_EX_TOPMOST;
        if (wp.hwndInsertAfter == HWND_NOTOPMOST) w->exStyle &= ~DWORD(WS_EX_TOPMOST);
        zChanged = Reorder(w, wp.hwndInsertAfter);
    }
    const bool wasVisible = w->visible;
    if ((fl & SWP_SHOWWINDOW) && !w->visible)
        w->visible = true;
    else if ((fl & SWP_HIDEWINDOW) && w->visible)
        w->visible = false;
    SyncStyle(w);
    const bool shown = !wasVisible && w->visible, hidden = wasVisible && !w->visible;

    // The flags now tell what happened and not what was asked for. DefWindowProc reads them, so a
    // move to the same place sends no WM_MOVE.
    if (!moved) fl |= SWP_NOMOVE;
    if (!sized) fl |= SWP_NOSIZE;
    if (!zChanged) fl |= SWP_NOZORDER;
    if (!shown) fl &= ~UINT(SWP_SHOWWINDOW);
    if (!hidden) fl &= ~UINT(SWP_HIDEWINDOW);
    wp.flags = fl;
    wp.x = nr.left;
    wp.y = nr.top;
    wp.cx = nr.right - nr.left;
    wp.cy = nr.bottom - nr.top;

    // Taken before the backend is called, since it may come back through NotifyGeometry and cause
    // a WM_SIZE of its own.
    const unsigned sizesBefore = w->sizeSerial;
    if (s.backend) {
        // A rectangle that came from the backend is not echoed to it.
        if ((moved || sized) && !fromBackend) s.backend->geometryChanged(w);
        if (shown || hidden) s.backend->visibilityChanged(w);
        if (zChanged) s.backend->zOrderChanged(w);
    }
    if (sized) ClipUpdateToClient(w);
    // A window that has just appeared has nothing drawn yet, so it is invalidated whole with its
    // children, even under SWP_NOREDRAW.
    if (shown)
        InvalidateWhole(w, true, true);
    else if (sized && w->visible && !(fl & SWP_NOREDRAW))
        InvalidateAfterResize(w, old);
    if (hidden) HideSideEffects(w);
    if (!IsLiveWindow(w)) return 1;
    // Activation is the default: a visible top-level window is activated by a plain move unless
    // SWP_NOACTIVATE is given.
    if (!(fl & SWP_NOACTIVATE) && !w->parent && w->visible && !w->destroying) {
        ActivateInternal(w, WA_ACTIVE);
        if (!IsLiveWindow(w)) return 1;
    }
    // A frame or state change counts even with an equal rectangle; without that, minimizing would
    // send no WM_SIZE.
    const bool changed = moved || sized || zChanged || shown || hidden || (fl & (SWP_FRAMECHANGED | SWP_STATECHANGED));
    // The toolkit may have placed the window again meanwhile (a maximised MDI child fills the
    // area it gives), and that size went out already: the window lays itself out once.
    if (changed && w->sizeSerial != sizesBefore && SizeAlreadySent(w)) wp.flags |= SWP_NOCLIENTSIZE;
    if (changed) SendMessage(w, WM_WINDOWPOSCHANGED, 0, LPARAM(&wp));
    return 1;
}

}  // namespace core

// The way in for geometry that the backend reports. It takes the same path as a program's own
// call, so the window's procedure can still adjust it, but z-order and activation stay as they
// are.
void NotifyGeometry(HWND w, const RECT& r) {
    if (!IsLiveWindow(w)) return;
    SetPosInternal(w, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE, true);
    // The procedure may have changed what the user did (WM_WINDOWPOSCHANGING): show the
    // core's rectangle.
    if (IsLiveWindow(w) && !SameRect(w->rect, r))
        if (WindowBackend* b = S().backend) b->geometryChanged(w);
}

// ---- show, move, size ----

BOOL ShowWindow(HWND w, int cmd) {
    // The answer is whether the window was visible before the call, not whether the call worked.
    State& s = S();
    if (!IsLiveWindow(w) || w == s.desktop) return 0;
    const BOOL was = w->visible ? 1 : 0;
    if (cmd == SW_HIDE) {
        // Hiding a hidden window sends no messages.
        if (!was) return 0;
        SendMessage(w, WM_SHOWWINDOW, 0, 0);
        if (!IsLiveWindow(w)) return was;
        SetPosInternal(w, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE,
                       false);
        return was;
    }
    // Keep is for SW_SHOW and SW_SHOWNA, which leave a minimized or maximized window as it is;
    // unknown commands restore.
    enum { Keep, Min, Max, Restore } state = Keep;
    bool activate = true;
    switch (cmd) {
    case SW_SHOWMINIMIZED: state = Min; break;
    case SW_MINIMIZE:
        state = Min;
        activate = false;
        break;
    case SW_SHOWMINNOACTIVE:
        state = Min;
        activate = false;
        break;
    case SW_SHOWMAXIMIZED: state = Max; break;
    case SW_SHOWNOACTIVATE:
        state = Restore;
        activate = false;
        break;
    case SW_SHOWNA: activate = false; break;
    case SW_SHOW: break;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
    case SW_SHOWDEFAULT:
    default: state = Restore; break;
    }
    if (w->parent) activate = false;
    if (!was) {
        SendMessage(w, WM_SHOWWINDOW, 1, 0);
        if (!IsLiveWindow(w)) return was;
    }
    UINT flags = was ? 0u : UINT(SWP_SHOWWINDOW);
    // A window shown without activation is not raised either.
    if (!activate) flags |= SWP_NOACTIVATE | SWP_NOZORDER;
    RECT r = w->rect;
    // Noted now, as SetPosInternal may change the active window.
    const bool wasActive = s.active == w;
    bool stateChange = false;
    if (state == Min && !w->minimized) {
        // A maximized window keeps its older normalRect. One at 0,0,300,200 that is maximized,
        // then minimized, then restored comes back at 0,0,300,200 and not at the maximised size.
        if (!w->maximized) w->normalRect = w->rect;
        w->minimized = true;
        w->maximized = false;
        stateChange = true;
    } else if (state == Max && !w->maximized) {
        if (!w->minimized) w->normalRect = w->rect;
        w->maximized = true;
        w->minimized = false;
        r = MaximisedRect(w);
        stateChange = true;
    } else if (state == Restore && (w->minimized || w->maximized)) {
        // Both flags are cleared before SetPosInternal, which then takes the restored rectangle as
        // the normal one again.
        w->minimized = w->maximized = false;
        r = w->normalRect;
        stateChange = true;
    }
    if (stateChange) {
        // SWP_STATECHANGED makes DefWindowProc send WM_SIZE even if the size is equal; minimizing
        // keeps the rectangle.
        flags |= SWP_STATECHANGED | SWP_FRAMECHANGED;
        SyncStyle(w);
    } else {
        flags |= SWP_NOMOVE | SWP_NOSIZE;
    }
    SetPosInternal(w, HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top, flags, false);
    if (!IsLiveWindow(w)) return was;
    // The backend shows the new state (after the new rectangle, so that its own maximized
    // geometry, reported back through NotifyGeometry, has the last word).
    if (stateChange && s.backend) s.backend->visibilityChanged(w);
    if (!IsLiveWindow(w)) return was;
    if (stateChange && w->minimized) {
        // A minimized window gives up the keyboard; SW_MINIMIZE also the activation.
        if (cmd == SW_MINIMIZE && wasActive && s.active == w) ActivateOther(w);
        if (s.focus && IsSelfOrAncestor(w, s.focus)) SetFocus(nullptr);
    }
    return was;
}

BOOL IsWindowVisible(HWND w) {
    if (!IsLiveWindow(w)) return 0;
    // A window with its own flag set still counts as hidden while one of its ancestors is.
    for (HWND x = w; x; x = x->parent)
        if (!x->visible) return 0;
    return 1;
}

BOOL IsIconic(HWND w) { return IsLiveWindow(w) && w->minimized ? 1 : 0; }
BOOL IsZoomed(HWND w) { return IsLiveWindow(w) && w->maximized ? 1 : 0; }

BOOL MoveWindow(HWND w, int x, int y, int cx, int cy, BOOL repaint) {
    return SetPosInternal(w, nullptr, x, y, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0u : UINT(SWP_NOREDRAW)),
                          false);
}

BOOL SetWindowPos(HWND w, HWND after, int x, int y, int cx, int cy, UINT flags) {
    return SetPosInternal(w, after, x, y, cx, cy, flags, false);
}

BOOL GetWindowRect(HWND w, RECT* r) {
    if (!IsLiveWindow(w) || !r) return 0;
    if (w == S().desktop) {
        *r = GetDesktopWindow()->rect;
        return 1;
    }
    // The outer rectangle: the parent's client origin and the window's place in it, so that what
    // MoveWindow was given comes back (the window's own frame and caption lie inside it).
    const POINT o = ScreenOrigin(w->parent);
    *r = RECT{o.x + w->rect.left, o.y + w->rect.top, o.x + w->rect.right, o.y + w->rect.bottom};
    return 1;
}

BOOL GetClientRect(HWND w, RECT* r) {
    if (!IsLiveWindow(w) || !r) return 0;
    if (w == S().desktop) GetDesktopWindow();
    // Only the scroll bars are taken off: 300x200 with a vertical bar of 17 gives 283x200. The
    // result does not go below zero, however small the window.
    LONG cx = w->rect.width(), cy = w->rect.height();
    if (ScrollBarShown(w, true)) cx -= GetSystemMetrics(SM_CXVSCROLL);
    if (ScrollBarShown(w, false)) cy -= GetSystemMetrics(SM_CYHSCROLL);
    *r = RECT{0, 0, std::max<LONG>(0, cx), std::max<LONG>(0, cy)};
    return 1;
}

BOOL ClientToScreen(HWND w, POINT* p) {
    if (!IsLiveWindow(w) || !p) return 0;
    const POINT o = ScreenOrigin(w);
    p->x += o.x;
    p->y += o.y;
    return 1;
}

BOOL ScreenToClient(HWND w, POINT* p) {
    if (!IsLiveWindow(w) || !p) return 0;
    const POINT o = ScreenOrigin(w);
    p->x -= o.x;
    p->y -= o.y;
    return 1;
}

int MapWindowPoints(HWND from, HWND to, POINT* pts, UINT count) {
    if ((from && !IsLiveWindow(from)) || (to && !IsLiveWindow(to))) return 0;
    // A null window gives the origin 0,0, so its points are screen coordinates.
    const POINT a = ScreenOrigin(from), b = ScreenOrigin(to);
    // From origin 114,147 to origin 100,100 the shift is 14,47. It is returned with x in the low
    // word and y in the high one, so 0 can also mean that both origins are equal.
    const int dx = a.x - b.x, dy = a.y - b.y;
    for (UINT i = 0; pts && i < count; ++i) {
        pts[i].x += dx;
        pts[i].y += dy;
    }
    return int(MAKELONG(unsigned(dx), unsigned(dy)));
}

// ---- focus, activation, capture ----

HWND SetFocus(HWND w) {
    // Returns the window that had the focus. Null means that none had it, that w was refused, or
    // that w died while its top-level window was activated.
    State& s = S();
    if (w && (!IsLiveWindow(w) || w == s.desktop)) return nullptr;
    HWND old = s.focus;
    if (old && !Live(old)) old = s.focus = nullptr;
    if (w == old) return old;
    if (w) {
        HWND top = GetAncestorTopLevel(w);
        // A minimized window takes no keyboard input, so neither it nor its children get the
        // focus.
        if (top->minimized) return nullptr;
        if (s.active != top) {
            ActivateInternal(top, WA_ACTIVE);
            if (!IsLiveWindow(w)) return nullptr;
            // WM_ACTIVATE may already have put the focus on w; going on would send the focus
            // messages twice.
            if (s.focus == w) return old;
        }
    }
    // Read again, because the activation above may have moved the focus since old was taken.
    HWND lose = s.focus;
    if (lose && !Live(lose)) lose = nullptr;
    // Changed before WM_KILLFOCUS, so that GetFocus in a handler gives the new window. If that
    // handler moves the focus elsewhere, the checks below drop the rest.
    s.focus = w;
    if (lose) SendMessage(lose, WM_KILLFOCUS, WPARAM(w), 0);
    if (w && s.focus == w && Live(w)) SendMessage(w, WM_SETFOCUS, WPARAM(lose), 0);
    if (s.backend && s.focus == w) s.backend->focusRequested(w);
    return old;
}

HWND GetFocus() { return Live(S().focus) ? S().focus : nullptr; }

HWND SetActiveWindow(HWND w) {
    State& s = S();
    if (w && (!IsLiveWindow(w) || w == s.desktop)) return nullptr;
    HWND old = Live(s.active) ? s.active : nullptr;
    // Null is allowed here and leaves no window active.
    ActivateInternal(w, WA_ACTIVE);
    return old;
}

HWND GetActiveWindow() { return Live(S().active) ? S().active : nullptr; }

BOOL SetForegroundWindow(HWND w) {
    if (!IsLiveWindow(w) || w == S().desktop) return 0;
    ActivateInternal(GetAncestorTopLevel(w), WA_ACTIVE);
    return 1;
}

HWND GetForegroundWindow() { return GetActiveWindow(); }

BOOL BringWindowToTop(HWND w) {
    // A child is raised without activation; a visible top-level window is activated too.
    return SetPosInternal(w, HWND_TOP, 0, 0, 0, 0,
                          SWP_NOMOVE | SWP_NOSIZE | (IsLiveWindow(w) && w->parent ? UINT(SWP_NOACTIVATE) : 0u), false);
}

HWND SetCapture(HWND w) {
    State& s = S();
    HWND old = Live(s.capture) ? s.capture : nullptr;
    // A refused window leaves the capture alone, and the present holder is returned.
    if (w && (!IsLiveWindow(w) || w == s.desktop)) return old;
    s.capture = w;
    if (s.backend && old != w) {
        // Both sides are told after s.capture has changed, so the backend can ask who holds it
        // now.
        if (old) s.backend->captureChanged(old);
        if (w) s.backend->captureChanged(w);
    }
    return old;
}

HWND GetCapture() { return Live(S().capture) ? S().capture : nullptr; }

BOOL ReleaseCapture() {
    State& s = S();
    HWND old = s.capture;
    // Cleared before the backend is told, so that a call back from there finds the capture free.
    s.capture = nullptr;
    if (old && s.backend) s.backend->captureChanged(old);
    return 1;
}

BOOL EnableWindow(HWND w, BOOL enable) {
    State& s = S();
    if (!IsLiveWindow(w)) return 0;
    // The answer is the old state, 1 if the window was disabled. WM_ENABLE goes out only when the
    // state really changes.
    const BOOL wasDisabled = w->enabled ? 0 : 1;
    if (enable && !w->enabled) {
        w->enabled = true;
        SyncStyle(w);
        if (s.backend) s.backend->enabledChanged(w);
        SendMessage(w, WM_ENABLE, 1, 0);
    } else if (!enable && w->enabled) {
        // Sent while the window is still enabled, so that it can end a drag or similar mode;
        // DefWindowProc releases the capture on it.
        SendMessage(w, WM_CANCELMODE, 0, 0);
        if (!IsLiveWindow(w)) return wasDisabled;
        w->enabled = false;
        SyncStyle(w);
        if (s.backend) s.backend->enabledChanged(w);
        // A focus held by a descendant is dropped as well, since input to a disabled window covers
        // its children.
        if (s.focus && IsSelfOrAncestor(w, s.focus)) SetFocus(nullptr);
        if (IsLiveWindow(w)) SendMessage(w, WM_ENABLE, 0, 0);
    }
    return wasDisabled;
}

BOOL IsWindowEnabled(HWND w) { return IsLiveWindow(w) && w->enabled ? 1 : 0; }

// ---- menus of windows ----

HMENU GetMenu(HWND w) {
    if (!IsLiveWindow(w) || w->parent) return nullptr;
    // The menu may have been destroyed since it was set; the stale handle is forgotten on the next
    // read.
    if (w->menu && !IsMenu(w->menu)) w->menu = nullptr;
    return w->menu;
}

BOOL SetMenu(HWND w, HMENU m) {
    if (!IsLiveWindow(w) || w->parent || w == S().desktop) return 0;
    if (m && !IsMenu(m)) return 0;
    w->menu = m;
    if (WindowBackend* b = S().backend) b->menuChanged(w);
    return 1;
}

// ---- system ----

int GetSystemMetrics(int index) {
    // Only the screen's own metrics ask the toolkit: the others are asked for every client rectangle.
    auto screen = [] {
        // Used when there is no backend, or when it gives a width or height that is not positive.
        SIZE s{1280, 1024};
        if (WindowBackend* b = S().backend) {
            SIZE z = b->screenSize();
            if (z.cx > 0 && z.cy > 0) s = z;
        }
        return s;
    };
    switch (index) {
    case SM_CXSCREEN: return screen().cx;
    case SM_CYSCREEN: return screen().cy;
    case SM_CXVSCROLL: return 17;
    case SM_CYHSCROLL: return 17;
    case SM_CYCAPTION: return 23;
    case SM_CXBORDER: return 1;
    case SM_CYBORDER: return 1;
    case 7:
    case 8: return 3;  // SM_CXDLGFRAME, SM_CYDLGFRAME
    case 9:
    case 10: return 17;  // SM_CYVTHUMB, SM_CXHTHUMB
    case 11:
    case 12: return 32;  // SM_CXICON, SM_CYICON
    case 13:
    case 14: return 32;  // SM_CXCURSOR, SM_CYCURSOR
    case SM_CYMENU: return 20;
    case 16: return screen().cx;       // SM_CXFULLSCREEN
    // Takes off the same 23 that SM_CYCAPTION gives: a height of 1024 leaves 1001.
    case 17: return screen().cy - 23;  // SM_CYFULLSCREEN
    case 19: return 1;                 // SM_MOUSEPRESENT
    case 20:
    case 21: return 17;   // SM_CYVSCROLL, SM_CXHSCROLL
    case 28: return 136;  // SM_CXMIN
    case 29: return 39;   // SM_CYMIN
    case 30:
    case 31: return 23;  // SM_CXSIZE, SM_CYSIZE
    case SM_CXFRAME:
    case SM_CYFRAME: return 4;
    case 34: return 136;  // SM_CXMINTRACK
    case 35: return 39;   // SM_CYMINTRACK
    case 36:
    case 37: return 4;  // SM_CXDOUBLECLK, SM_CYDOUBLECLK
    case 43: return 3;  // SM_CMOUSEBUTTONS
    case 45:
    case 46: return 2;  // SM_CXEDGE, SM_CYEDGE
    case 49:
    case 50: return 16;  // SM_CXSMICON, SM_CYSMICON
    case SM_CYSMCAPTION: return 17;
    case 59: return screen().cx + 8;  // SM_CXMAXTRACK
    case 60: return screen().cy + 8;  // SM_CYMAXTRACK
    case 61: return screen().cx;      // SM_CXMAXIMIZED
    case 62: return screen().cy;      // SM_CYMAXIMIZED
    case 71:
    case 72: return 13;  // SM_CXMENUCHECK, SM_CYMENUCHECK
    case 76:
    case 77: return 0;            // SM_XVIRTUALSCREEN, SM_YVIRTUALSCREEN
    case 78: return screen().cx;  // SM_CXVIRTUALSCREEN
    case 79: return screen().cy;  // SM_CYVIRTUALSCREEN
    case 80: return 1;            // SM_CMONITORS
    default: return 0;
    }
}

BOOL GetCursorPos(POINT* p) {
    if (!p) return 0;
    if (WindowBackend* b = S().backend)
        *p = b->cursorPos();
    else
        *p = POINT{0, 0};
    return 1;
}

namespace {
struct CursorState {
    HCURSOR current = nullptr;
    bool clipped = false;
    RECT clip;
};
CursorState& Cursor() {
    static CursorState c;
    return c;
}
}  // namespace

HCURSOR SetCursor(HCURSOR cursor) {
    HCURSOR old = Cursor().current;
    Cursor().current = cursor;
    // The backend hears only of a real change, so a cursor set again on every mouse move costs
    // nothing there.
    if (old != cursor)
        if (WindowBackend* b = S().backend) b->cursorChanged(cursor);
    return old;
}

HCURSOR GetCursor() { return Cursor().current; }

BOOL ClipCursor(const RECT* rect) {
    // Null lifts the clip; the old rectangle stays stored but is not read while clipped is false.
    Cursor().clipped = rect != nullptr;
    if (rect) Cursor().clip = *rect;
    return 1;
}

BOOL GetClipCursor(RECT* rect) {
    if (!rect) return 0;
    if (Cursor().clipped) {
        *rect = Cursor().clip;
    } else {
        // With no clip set the whole screen is the answer, which is an empty rectangle when there
        // is no backend.
        const SIZE s = S().backend ? S().backend->screenSize() : SIZE{0, 0};
        *rect = RECT{0, 0, s.cx, s.cy};
    }
    return 1;
}

short GetKeyState(int vk) {
    if (vk < 0 || vk > 255) return 0;
    // Bit 0x8000 is the sign of a short, so a key that is down gives a negative value; the low bit
    // tells whether it is toggled.
    return short(S().keys[vk]);
}

short GetAsyncKeyState(int vk) {
    if (vk < 0 || vk > 255) return 0;
    // The toggle bit is masked out, leaving just whether the key is down now.
    return short(S().asyncKeys[vk] & 0x8000);
}

namespace {
unsigned g_beeps = 0;
}  // namespace

void MessageBeep(UINT type) {
    // Counted even when no hook is set, so MessageBeepCount works without sound.
    ++g_beeps;
    if (g_messageBeep) g_messageBeep(type);
}

unsigned MessageBeepCount() { return g_beeps; }

}  // namespace plat
