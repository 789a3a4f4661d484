// The common controls painted by the layer: tool tips (their tools kept here; relayed mouse
// moves pick the tool and show its text), scroll bars, the check list box and the trackbar
// (drawn into its own image, keys and mouse turned into WM_HSCROLL to the parent).
#include "plat/app/commctrl.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/app_internal.h"
#include "plat/app/dock.h"
#include "plat/app/treeview.h"
#include "plat/gdi.h"

namespace plat {

namespace {

const COLORREF kFace = RGB(212, 208, 200);
const COLORREF kShadow = RGB(128, 128, 128);
const COLORREF kLight = RGB(255, 255, 255);

void Fill(HDC dc, const RECT& r, COLORREF c) { app::FillColour(dc, r, c); }

void Raised(HDC dc, const RECT& r) {
    Fill(dc, r, kFace);
    Draw3dRect(dc, r, kLight, kShadow);
}

// Packs the control id in the low word and the code in the high word, with the window in lp, as
// WM_COMMAND expects. A control with no parent stays silent.
void NotifyParent(HWND w, WORD code) {
    if (HWND p = GetParent(w)) SendMessage(p, WM_COMMAND, MAKEWPARAM(WORD(GetDlgCtrlID(w)), code), LPARAM(w));
}

DWORD StyleOf(HWND w) { return DWORD(GetWindowLongPtr(w, GWL_STYLE)); }

// A tip window shown at a screen point with a text, sized to it in the dialog font.
void ShowTipWindow(HWND tip, const std::string& text, POINT at) {
    SetWindowText(tip, text.c_str());
    // A rough size of 7 pixels a character, which stands if no device context can be had to
    // measure the text.
    SIZE s{int(text.size()) * 7, 16};
    if (HDC dc = GetDC(tip)) {
        HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
        GetTextExtentPoint32(dc, text.c_str(), int(text.size()), &s);
        SelectObject(dc, old);
        ReleaseDC(tip, dc);
    }
    // The extra 8 by 4 pixels leave room for the frame and the inset used when painting.
    // SWP_NOACTIVATE keeps the focus where the user is working.
    SetWindowPos(tip, HWND_TOPMOST, at.x, at.y, s.cx + 8, s.cy + 4, SWP_NOACTIVATE | SWP_SHOWWINDOW);
    InvalidateRect(tip, nullptr, TRUE);
}

// ---- Tool tips: the tools of each control.
struct Tool {
    UINT flags;
    HWND hwnd;
    // With TTF_IDISHWND in flags this holds a window handle, and the tool is that whole window.
    UINT_PTR id;
    RECT rect;
    std::string text;
    // Set when the text is to be asked of hwnd each time the tip comes up, in which case text
    // stays empty.
    bool callback;
    LPARAM lParam;
};
struct ToolTips {
    std::vector<Tool> tools;
    bool active = true;
    // Index of the tool the mouse was last found over, or -1. Relay compares against it to act
    // only on a change.
    int current = -1;
};

std::unordered_map<HWND, ToolTips>& Tips() {
    static std::unordered_map<HWND, ToolTips> m;
    return m;
}

// A tool is known by its window and id together. A null ti matches nothing, so callers may read ti
// after a match.
bool SameTool(const Tool& t, const TOOLINFO* ti) { return ti && t.hwnd == ti->hwnd && t.id == ti->uId; }

// The right and bottom edges lie outside, so two tools side by side never both claim a point.
bool Contains(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// The tool under a mouse message, or -1.
int ToolAt(const ToolTips& tt, const MSG& msg) {
    // Where tools overlap, the one added first wins.
    for (size_t i = 0; i < tt.tools.size(); ++i) {
        const Tool& t = tt.tools[i];
        // A window tool matches by handle alone and its rectangle is not looked at.
        if (t.flags & TTF_IDISHWND) {
            if (reinterpret_cast<HWND>(t.id) == msg.hwnd) return int(i);
        } else if (t.hwnd == msg.hwnd && Contains(t.rect, POINT{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)})) {
            return int(i);
        }
    }
    return -1;
}

std::string TextOf(HWND tip, const Tool& t) {
    if (!t.callback) return t.text;
    NMTTDISPINFO info;
    info.hdr.hwndFrom = tip;
    info.hdr.idFrom = t.id;
    info.hdr.code = TTN_GETDISPINFO;
    info.lParam = t.lParam;
    info.uFlags = t.flags;
    // Sent synchronously, so the owner has filled in info by the time the call returns.
    if (IsWindow(t.hwnd)) SendMessage(t.hwnd, WM_NOTIFY, WPARAM(t.id), LPARAM(&info));
    // The owner may point lpszText at its own string or write into szText. LPSTR_TEXTCALLBACK is a
    // marker and not a real address, so it must not be read as text.
    if (info.lpszText && info.lpszText != LPSTR_TEXTCALLBACK) return info.lpszText;
    // strnlen stops at the end of the array, so a buffer filled to the last byte without a
    // terminator is still read within bounds.
    return std::string(info.szText, strnlen(info.szText, sizeof info.szText));
}

void Relay(HWND tip, ToolTips& tt, const MSG* msg) {
    if (!msg || !tt.active || msg->message != WM_MOUSEMOVE) return;
    const int at = ToolAt(tt, *msg);
    // While the mouse stays on one tool nothing happens, so the tip keeps the place where it first
    // appeared and is not redrawn with each move.
    if (at == tt.current) return;
    tt.current = at;
    const std::string text = at < 0 ? std::string() : TextOf(tip, tt.tools[size_t(at)]);
    SetWindowText(tip, text.c_str());
    // Covers both leaving all tools and a tool whose text turns out empty.
    if (text.empty()) {
        ShowWindow(tip, SW_HIDE);
        return;
    }
    // The position is relative to the window that got the mouse message, so that window and not
    // the tip must convert it.
    POINT mouse{GET_X_LPARAM(msg->lParam), GET_Y_LPARAM(msg->lParam)};
    ClientToScreen(msg->hwnd, &mouse);
    ShowTipWindow(tip, text, POINT{mouse.x + 12, mouse.y + 20});
}

LRESULT ToolTipProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    // Other messages carry something else in lp; the pointer is read only in the tool messages
    // below.
    const auto* ti = reinterpret_cast<const TOOLINFO*>(lp);
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(w, &ps);
        RECT rc;
        GetClientRect(w, &rc);
        Fill(dc, rc, RGB(255, 255, 225));
        FrameRect(dc, &rc, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, RGB(0, 0, 0));
        const std::string t = GetWindowTextString(w);
        RECT tr{rc.left + 3, rc.top, rc.right - 3, rc.bottom};
        DrawText(dc, t.c_str(), int(t.size()), &tr, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        SelectObject(dc, old);
        EndPaint(w, &ps);
        return 0;
    }
    // A click on the tip must not take activation from the window beneath.
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    case TTM_ADDTOOL: {
        if (!ti) return FALSE;
        // The marker has to be recognised before the text is copied, because building a string
        // from it would read an invalid address.
        const bool callback = ti->lpszText == LPSTR_TEXTCALLBACK;
        Tips()[w].tools.push_back(Tool{ti->uFlags, ti->hwnd, ti->uId, ti->rect,
                                       callback || !ti->lpszText ? std::string() : std::string(ti->lpszText), callback,
                                       ti->lParam});
        return TRUE;
    }
    case TTM_DELTOOL: {
        ToolTips& tt = Tips()[w];
        for (size_t i = 0; i < tt.tools.size(); ++i)
            if (SameTool(tt.tools[i], ti)) {
                tt.tools.erase(tt.tools.begin() + long(i));
                // Erasing shifts the indices of later tools, so the stored one can no longer be
                // relied on. With -1 the next mouse move looks the tool up again.
                tt.current = -1;
                break;
            }
        return 0;
    }
    case TTM_NEWTOOLRECT:
        for (Tool& t : Tips()[w].tools)
            if (SameTool(t, ti)) t.rect = ti->rect;
        return 0;
    case TTM_RELAYEVENT: Relay(w, Tips()[w], reinterpret_cast<const MSG*>(lp)); return 0;
    case TTM_ACTIVATE:
        // Relay ignores all moves while this is off, so a hidden tip stays hidden.
        Tips()[w].active = wp != 0;
        if (!wp) ShowWindow(w, SW_HIDE);
        return 0;
    case TTM_GETTOOLCOUNT: {
        // Uses find instead of indexing, so that merely asking for the count does not create an
        // entry.
        const auto it = Tips().find(w);
        return it == Tips().end() ? 0 : LRESULT(it->second.tools.size());
    }
    case WM_NCDESTROY: Tips().erase(w); return DefWindowProc(w, msg, wp, lp);
    default: return DefWindowProc(w, msg, wp, lp);
    }
}

// ---- Trackbar.
struct Trackbar {
    // pos is kept within min and max by passing each change through Clamp.
    int min = 0, max = 100, pos = 0;
    bool dragging = false;
};

std::unordered_map<HWND, Trackbar>& Trackbars() {
    static std::unordered_map<HWND, Trackbar> m;
    return m;
}

constexpr int kMargin = 8, kThumb = 10;

// The message holds only 16 bits of the position. A parent with a wider range has to read
// TBM_GETPOS.
void Report(HWND w, WORD code, int pos) {
    if (HWND parent = GetParent(w)) SendMessage(parent, WM_HSCROLL, MAKELONG(code, WORD(pos)), LPARAM(w));
}

// The upper bound is raised to min when needed: min and max can be set one at a time and may cross
// for a while, and std::clamp is undefined for crossed bounds.
int Clamp(const Trackbar& t, int v) { return std::clamp(v, t.min, std::max(t.min, t.max)); }

// Moves the thumb as the user did and tells the parent.
void UserMove(HWND w, Trackbar& t, int pos, WORD code) {
    // The position is stored before the parent hears of it, so a TBM_GETPOS from its handler
    // already gives the new value.
    t.pos = Clamp(t, pos);
    InvalidateRect(w, nullptr, TRUE);
    Report(w, code, t.pos);
}

int PosAt(HWND w, const Trackbar& t, int x) {
    RECT rc;
    GetClientRect(w, &rc);
    // The usable length between the margins, at least 1 so that a very narrow control does not
    // divide by zero.
    const int span = std::max(1, int(rc.right) - 2 * kMargin);
    const int range = t.max - t.min;
    if (range <= 0) return t.min;
    const int off = std::clamp(x - kMargin, 0, span);
    // Adding half the span rounds to the nearest position. In a control 116 wide the span is 100;
    // with a range of 0 to 10, x = 33 gives an offset of 25 and (250 + 50) / 100 = 3.
    return t.min + (off * range + span / 2) / span;
}

void PaintTrackbar(HWND w, const Trackbar& t) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(w, &ps);
    RECT rc;
    GetClientRect(w, &rc);
    FillRect(dc, &rc, static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
    const int mid = rc.bottom / 2;
    RECT groove{kMargin, mid - 2, rc.right - kMargin, mid + 2};
    FillRect(dc, &groove, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    FrameRect(dc, &groove, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
    const int span = std::max(1, int(rc.right) - 2 * kMargin);
    const int range = std::max(1, t.max - t.min);
    // The reverse of PosAt: position 3 of 0 to 10 over a span of 100 puts the thumb's centre at 8
    // + 30 = 38. Both must use the same margin and span, or the thumb would not sit under the
    // mouse.
    const int x = kMargin + (t.pos - t.min) * span / range;
    RECT thumb{x - kThumb / 2, 3, x + kThumb / 2, rc.bottom - 3};
    FillRect(dc, &thumb, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
    FrameRect(dc, &thumb, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EndPaint(w, &ps);
}

LRESULT TrackbarProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    // The entry is made by the first message that arrives. References into an unordered_map stay
    // valid when other entries are added, so t survives another trackbar being created during a
    // call to the parent.
    Trackbar& t = Trackbars()[w];
    switch (m) {
    case TBM_GETPOS: return t.pos;
    case TBM_GETRANGEMIN: return t.min;
    case TBM_GETRANGEMAX: return t.max;
    // Setting the position from code does not notify the parent; only UserMove does. A nonzero wp
    // asks for a repaint.
    case TBM_SETPOS:
        t.pos = Clamp(t, int(lp));
        if (wp) InvalidateRect(w, nullptr, TRUE);
        return 0;
    case TBM_SETRANGE:
        // The casts restore the sign of each 16-bit half: 0xFFF6 becomes -10 and not 65526.
        t.min = std::int16_t(LOWORD(std::uintptr_t(lp)));
        t.max = std::int16_t(HIWORD(std::uintptr_t(lp)));
        t.pos = Clamp(t, t.pos);
        if (wp) InvalidateRect(w, nullptr, TRUE);
        return 0;
    case TBM_SETRANGEMIN:
        t.min = int(lp);
        t.pos = Clamp(t, t.pos);
        if (wp) InvalidateRect(w, nullptr, TRUE);
        return 0;
    case TBM_SETRANGEMAX:
        t.max = int(lp);
        t.pos = Clamp(t, t.pos);
        if (wp) InvalidateRect(w, nullptr, TRUE);
        return 0;
    case WM_GETDLGCODE: return 1;  // arrow keys
    case WM_KEYDOWN: {
        // A page is a fifth of the range, so 20 for 0 to 100, and at least 1 so that the page keys
        // still move the thumb in a tiny range.
        const int page = std::max(1, (t.max - t.min) / 5);
        switch (int(wp)) {
        case VK_LEFT:
        case VK_UP: UserMove(w, t, t.pos - 1, TB_LINEUP); break;
        case VK_RIGHT:
        case VK_DOWN: UserMove(w, t, t.pos + 1, TB_LINEDOWN); break;
        case VK_PRIOR: UserMove(w, t, t.pos - page, TB_PAGEUP); break;
        case VK_NEXT: UserMove(w, t, t.pos + page, TB_PAGEDOWN); break;
        case VK_HOME: UserMove(w, t, t.min, TB_TOP); break;
        case VK_END: UserMove(w, t, t.max, TB_BOTTOM); break;
        default: return DefWindowProc(w, m, wp, lp);
        }
        // A key press is a whole gesture of its own, so its end is reported straight after the
        // move.
        Report(w, TB_ENDTRACK, t.pos);
        return 0;
    }
    case WM_LBUTTONDOWN:
        SetFocus(w);
        // Capture keeps the moves and the button release coming when the mouse leaves the control
        // in mid-drag.
        SetCapture(w);
        t.dragging = true;
        UserMove(w, t, PosAt(w, t, GET_X_LPARAM(lp)), TB_THUMBTRACK);
        return 0;
    case WM_MOUSEMOVE:
        // Another window may take the capture without a button release reaching this one, so the
        // flag alone does not prove that a drag is going on.
        if (t.dragging && GetCapture() == w) UserMove(w, t, PosAt(w, t, GET_X_LPARAM(lp)), TB_THUMBTRACK);
        return 0;
    case WM_LBUTTONUP:
        if (t.dragging) {
            // Cleared before the capture is released and the parent is told, so anything those
            // calls send back finds the drag over.
            t.dragging = false;
            ReleaseCapture();
            // The final place goes out as TB_THUMBPOSITION, after the TB_THUMBTRACK messages of
            // the drag, and TB_ENDTRACK closes it.
            UserMove(w, t, PosAt(w, t, GET_X_LPARAM(lp)), TB_THUMBPOSITION);
            Report(w, TB_ENDTRACK, t.pos);
        }
        return 0;
    case WM_PAINT: PaintTrackbar(w, t); return 0;
    // PaintTrackbar fills the whole client area, so erasing first would only cause flicker.
    case WM_ERASEBKGND: return 1;
    case WM_NCDESTROY: Trackbars().erase(w); return 0;
    default: return DefWindowProc(w, m, wp, lp);
    }
}


// ---- Scroll bars.

struct ScrollState {
    int min = 0, max = 100, pos = 0;
    int dragging = -1;  // the thumb's grip offset while dragged
    // The position under the mouse during a drag. pos itself keeps its old value until the owner
    // sends SBM_SETPOS.
    int trackPos = 0;
};

std::unordered_map<HWND, ScrollState>& Scrolls() {
    static std::unordered_map<HWND, ScrollState> m;
    return m;
}

bool Vertical(HWND w) { return (StyleOf(w) & SBS_VERT) != 0; }

// Arrow length, and the thumb's place and length along the bar.
struct ScrollGeometry {
    int length = 0, arrow = 0, thumbAt = 0, thumb = 0;
};

// Works out the layout that both painting and hit testing use, so what is drawn and what is
// clicked agree. A vertical bar 16 wide and 100 high with range 0 to 100 at 50 has arrows of 16, a
// track of 68 and a thumb of 16, which starts at 16 + 52 * 50 / 100 = 42.
ScrollGeometry Geometry(HWND w, const ScrollState& s) {
    RECT rc;
    GetClientRect(w, &rc);
    ScrollGeometry g;
    const bool v = Vertical(w);
    g.length = v ? rc.bottom : rc.right;
    const int across = v ? rc.right : rc.bottom;
    // The arrows are square unless the bar is too short, when each takes half of it and no track
    // is left.
    g.arrow = std::min(across, g.length / 2);
    const int track = std::max(0, g.length - 2 * g.arrow);
    const int range = std::max(0, s.max - s.min);
    // The thumb is as long as the bar is wide, never under 8 pixels, and 0 when there is no range
    // to scroll.
    g.thumb = range > 0 ? std::max(8, std::min(track, across)) : 0;
    // During a drag the thumb follows the mouse, even though the owner may not have moved the bar
    // yet.
    const int pos = s.dragging >= 0 ? s.trackPos : s.pos;
    g.thumbAt = g.arrow + (range > 0 ? (track - g.thumb) * (pos - s.min) / range : 0);
    return g;
}

void SendScroll(HWND w, WORD code, int pos) {
    if (HWND p = GetParent(w))
        SendMessage(p, Vertical(w) ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, WORD(pos)), LPARAM(w));
}

void PaintScroll(HWND w, const ScrollState& s) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(w, &ps);
    RECT rc;
    GetClientRect(w, &rc);
    const bool v = Vertical(w);
    const bool enabled = IsWindowEnabled(w) && s.max > s.min;
    Fill(dc, rc, RGB(236, 234, 230));
    const ScrollGeometry g = Geometry(w, s);
    // Turns a stretch along the bar into a rectangle, so that the drawing below need not care
    // which way the bar runs.
    auto along = [&](int a, int b) { return v ? RECT{0, a, rc.right, b} : RECT{a, 0, b, rc.bottom}; };
    const RECT first = along(0, g.arrow), last = along(g.length - g.arrow, g.length);
    Raised(dc, first);
    Raised(dc, last);
    // The arrows: small triangles.
    HBRUSH arrow = CreateSolidBrush(enabled ? RGB(0, 0, 0) : kShadow);
    HGDIOBJ oldBrush = SelectObject(dc, arrow);
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
    // The first arrow points towards the start and the second towards the end, by the sign of dir.
    // In a vertical bar the first has its tip at cy - 3 and its base at cy + 1.
    for (int k = 0; k < 2; ++k) {
        const RECT& r = k == 0 ? first : last;
        const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2, d = 3;
        POINT tri[3];
        if (v) {
            const int dir = k == 0 ? -1 : 1;
            tri[0] = POINT{cx - d, cy - dir * d / 2};
            tri[1] = POINT{cx + d + 1, cy - dir * d / 2};
            tri[2] = POINT{cx, cy + dir * (d / 2 + 2)};
        } else {
            const int dir = k == 0 ? -1 : 1;
            tri[0] = POINT{cx - dir * d / 2, cy - d};
            tri[1] = POINT{cx - dir * d / 2, cy + d + 1};
            tri[2] = POINT{cx + dir * (d / 2 + 2), cy};
        }
        Polygon(dc, tri, 3);
    }
    // The brush must be out of the device context before it is deleted.
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(arrow);
    if (enabled && g.thumb > 0) Raised(dc, along(g.thumbAt, g.thumbAt + g.thumb));
    EndPaint(w, &ps);
}

// Used for positions set from code: it clamps, repaints only on a real change and sends nothing to
// the parent.
void SetPos(HWND w, ScrollState& s, int pos) {
    pos = std::clamp(pos, s.min, std::max(s.min, s.max));
    if (pos == s.pos) return;
    s.pos = pos;
    InvalidateRect(w, nullptr, TRUE);
}

LRESULT ScrollProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) Scrolls()[w] = ScrollState{};
    auto it = Scrolls().find(w);
    // Without the state made at WM_NCCREATE there is nothing to work on, so early and late
    // messages take the default path.
    if (it == Scrolls().end()) return DefWindowProc(w, msg, wp, lp);
    ScrollState& s = it->second;
    switch (msg) {
    case WM_NCDESTROY: Scrolls().erase(it); return DefWindowProc(w, msg, wp, lp);
    case WM_PAINT: PaintScroll(w, s); return 0;
    case SBM_SETPOS: {
        // The caller gets the position from before the change, which SetScrollPos hands on.
        const int old = s.pos;
        SetPos(w, s, int(wp));
        return old;
    }
    case SBM_GETPOS: return s.pos;
    case SBM_SETRANGE:
        s.min = int(wp);
        // Keeps max from falling below min, so the std::clamp calls on this state have valid
        // bounds.
        s.max = std::max(int(wp), int(lp));
        s.pos = std::clamp(s.pos, s.min, s.max);
        InvalidateRect(w, nullptr, TRUE);
        return 0;
    case SBM_GETRANGE:
        // Either pointer may be null when only one end is wanted.
        if (wp) *reinterpret_cast<int*>(wp) = s.min;
        if (lp) *reinterpret_cast<int*>(lp) = s.max;
        return 0;
    // A disabled bar is painted with grey arrows and no thumb, so the change has to be shown.
    case WM_ENABLE: InvalidateRect(w, nullptr, TRUE); return 0;
    case WM_LBUTTONDOWN: {
        if (!IsWindowEnabled(w) || s.max <= s.min) return 0;
        const int at = Vertical(w) ? GET_Y_LPARAM(lp) : GET_X_LPARAM(lp);
        // A press on an arrow or the track is only reported. The bar does not move itself; the
        // owner decides on the new position and sends it back with SBM_SETPOS.
        const ScrollGeometry g = Geometry(w, s);
        if (at < g.arrow)
            SendScroll(w, SB_LINEUP, 0);
        else if (at >= g.length - g.arrow)
            SendScroll(w, SB_LINEDOWN, 0);
        else if (at < g.thumbAt)
            SendScroll(w, SB_PAGEUP, 0);
        else if (at >= g.thumbAt + g.thumb)
            SendScroll(w, SB_PAGEDOWN, 0);
        else {
            // Remembering where the thumb was gripped keeps it from jumping so that its start lies
            // under the mouse.
            s.dragging = at - g.thumbAt;
            // Geometry turns to trackPos as soon as dragging is set, so it must start at the
            // present position.
            s.trackPos = s.pos;
            SetCapture(w);
        }
        return 0;
    }
    case WM_MOUSEMOVE: {
        if (s.dragging < 0) return 0;
        const int at = Vertical(w) ? GET_Y_LPARAM(lp) : GET_X_LPARAM(lp);
        const ScrollGeometry g = Geometry(w, s);
        // The way the thumb can travel, which is the track less the thumb itself. The lower bound
        // of 1 avoids a division by zero.
        const int track = std::max(1, g.length - 2 * g.arrow - g.thumb);
        // In the bar 100 high described at Geometry, a thumb gripped at offset 4 and dragged to 59
        // gives (59 - 4 - 16) * 100 / 52 = 75.
        const int pos = s.min + (at - s.dragging - g.arrow) * (s.max - s.min) / track;
        const int clamped = std::clamp(pos, s.min, s.max);
        // Several mouse moves can fall on one position, and the owner is told only when it
        // changes.
        if (clamped != s.trackPos) {
            s.trackPos = clamped;
            InvalidateRect(w, nullptr, TRUE);
            SendScroll(w, SB_THUMBTRACK, clamped);
        }
        return 0;
    }
    case WM_LBUTTONUP:
        if (s.dragging >= 0) {
            // From here Geometry uses pos again, so the thumb returns to its old place at the next
            // paint unless the owner takes up the reported position.
            s.dragging = -1;
            if (GetCapture() == w) ReleaseCapture();
            SendScroll(w, SB_THUMBPOSITION, s.trackPos);
        }
        // Sent after every button release, so it also closes a click on an arrow or the track.
        SendScroll(w, SB_ENDSCROLL, 0);
        return 0;
    default: return DefWindowProc(w, msg, wp, lp);
    }
}

// ---- The check list box.

struct CheckItem {
    std::string text;
    // The caller's own value; the list only stores it and passes it to the parent for owner
    // drawing.
    LPARAM data = 0;
    // Any nonzero value shows the same tick. A click or the space bar turns it to 0, and 0 to 1.
    int check = 0;
    bool enabled = true;
};

struct CheckList {
    std::vector<CheckItem> items;
    // cursel is an index into items, or -1 for no selection. Inserting and deleting adjust it.
    int cursel = -1, top = 0;
    // Set by WM_SETFONT and not owned: nothing here deletes it. Null means the default GUI font.
    HFONT font = nullptr;
    int itemHeight = 18;
};

std::unordered_map<HWND, CheckList>& CheckLists() {
    static std::unordered_map<HWND, CheckList> m;
    return m;
}

constexpr int kBoxSize = 13;

bool OwnerDrawn(HWND w) { return (StyleOf(w) & LBS_OWNERDRAWFIXED) != 0; }

// An owner-drawn list: each item drawn by the parent, on the list's own picture.
void PaintOwnerDrawnList(HWND w, HDC dc, const CheckList& c, const RECT& rc) {
    Fill(dc, rc, kLight);
    HWND parent = GetParent(w);
    // Stops at the first row that would start below the window, so a row cut by the lower edge is
    // still drawn.
    for (int i = c.top; i < int(c.items.size()) && (i - c.top) * c.itemHeight < rc.bottom; ++i) {
        DRAWITEMSTRUCT dis;
        dis.CtlType = ODT_LISTBOX;
        dis.CtlID = UINT(GetDlgCtrlID(w));
        dis.itemID = UINT(i);
        dis.itemState = (i == c.cursel ? UINT(ODS_SELECTED) : 0u) | (IsWindowEnabled(w) ? 0u : UINT(ODS_DISABLED));
        dis.hwndItem = w;
        dis.hDC = dc;
        dis.rcItem = RECT{0, (i - c.top) * c.itemHeight, rc.right, (i - c.top + 1) * c.itemHeight};
        dis.itemData = std::uintptr_t(c.items[size_t(i)].data);
        // The parent may leave its own fonts, colours or clipping in the device context. Saving
        // and restoring it around each item keeps them from the next one.
        const int saved = SaveDC(dc);
        if (parent) SendMessage(parent, WM_DRAWITEM, dis.CtlID, LPARAM(&dis));
        RestoreDC(dc, saved);
    }
    FrameRect(dc, &rc, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
}

void PaintCheckList(HWND w, const CheckList& c) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(w, &ps);
    const int rowHeight = c.itemHeight;
    if (OwnerDrawn(w)) {
        RECT rc;
        GetClientRect(w, &rc);
        PaintOwnerDrawnList(w, dc, c, rc);
        EndPaint(w, &ps);
        return;
    }
    RECT rc;
    GetClientRect(w, &rc);
    Fill(dc, rc, kLight);
    HGDIOBJ oldFont = SelectObject(dc, c.font ? c.font : GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    for (int i = c.top; i < int(c.items.size()) && (i - c.top) * rowHeight < rc.bottom; ++i) {
        const CheckItem& it = c.items[size_t(i)];
        const int y = (i - c.top) * rowHeight;
        // Centres the box in the row: with a height of 18 it runs from y + 2 to y + 15, which is
        // 13 pixels.
        RECT box{3, y + (rowHeight - kBoxSize) / 2, 3 + kBoxSize, y + (rowHeight + kBoxSize) / 2};
        FrameRect(dc, &box, it.enabled ? black : static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
        if (it.check) {
            HPEN pen = CreatePen(PS_SOLID, 2, it.enabled ? RGB(0, 0, 0) : kShadow);
            HGDIOBJ old = SelectObject(dc, pen);
            MoveToEx(dc, box.left + 3, box.top + 6, nullptr);
            LineTo(dc, box.left + 5, box.top + 9);
            LineTo(dc, box.left + 10, box.top + 3);
            SelectObject(dc, old);
            DeleteObject(pen);
        }
        // The text area starts at x = 20, past the box, and the highlight of the selected row
        // covers only this area.
        RECT tr{box.right + 4, y, rc.right - 1, y + rowHeight};
        if (i == c.cursel) {
            Fill(dc, tr, RGB(0, 0, 128));
            SetTextColor(dc, kLight);
        } else {
            SetTextColor(dc, it.enabled ? RGB(0, 0, 0) : kShadow);
        }
        RECT text{tr.left + 2, tr.top, tr.right, tr.bottom};
        DrawText(dc, it.text.c_str(), int(it.text.size()), &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    FrameRect(dc, &rc, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
    SelectObject(dc, oldFont);
    EndPaint(w, &ps);
}

// A null lp asks for the length alone. Otherwise the buffer must hold one byte more than that
// length, for the terminator; the result leaves that byte out.
LRESULT CopyText(const std::string& s, LPARAM lp) {
    if (!lp) return LRESULT(s.size());
    std::copy(s.begin(), s.end(), reinterpret_cast<char*>(lp));
    reinterpret_cast<char*>(lp)[s.size()] = 0;
    return LRESULT(s.size());
}

LRESULT CheckListProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) CheckLists()[w] = CheckList{};
    auto found = CheckLists().find(w);
    if (found == CheckLists().end()) return DefWindowProc(w, msg, wp, lp);
    CheckList& c = found->second;
    // Counted before the message is carried out, which is why deleting returns n - 1.
    const int n = int(c.items.size());
    // Has a meaning only for messages whose wp is an item index.
    const bool valid = int(wp) >= 0 && int(wp) < n;
    auto changed = [w] { InvalidateRect(w, nullptr, TRUE); };
    switch (msg) {
    case WM_NCDESTROY: CheckLists().erase(found); return DefWindowProc(w, msg, wp, lp);
    case WM_PAINT: PaintCheckList(w, c); return 0;
    case WM_SETFONT:
        c.font = reinterpret_cast<HFONT>(wp);
        changed();
        return 0;
    case WM_GETFONT: return LRESULT(c.font);
    case LB_ADDSTRING:
    case LB_INSERTSTRING: {
        // Adding, or an index outside 0 to n such as -1, puts the item at the end. n itself is
        // allowed and means the same.
        int at = msg == LB_ADDSTRING || !(int(wp) >= 0 && int(wp) <= n) ? n : int(wp);
        c.items.insert(c.items.begin() + at, CheckItem{lp ? reinterpret_cast<const char*>(lp) : ""});
        // The selected item has moved down by one, so the index follows it.
        if (c.cursel >= at) ++c.cursel;
        changed();
        return at;
    }
    case LB_DELETESTRING:
        if (!valid) return LB_ERR;
        c.items.erase(c.items.begin() + int(wp));
        // Deleting the selected item leaves no selection; deleting one above it moves the index up
        // so that the same item stays selected.
        if (c.cursel == int(wp))
            c.cursel = -1;
        else if (c.cursel > int(wp))
            --c.cursel;
        changed();
        return n - 1;
    case LB_RESETCONTENT:
        c.items.clear();
        c.cursel = -1;
        c.top = 0;
        changed();
        return 0;
    case LB_GETCOUNT: return n;
    case LB_GETTEXT: return valid ? CopyText(c.items[wp].text, lp) : LB_ERR;
    case LB_GETTEXTLEN: return valid ? LRESULT(c.items[wp].text.size()) : LB_ERR;
    case LB_SETCURSEL:
        // An invalid index such as -1 clears the selection, and the answer is then LB_ERR.
        c.cursel = valid ? int(wp) : -1;
        changed();
        return valid ? LRESULT(wp) : LB_ERR;
    case LB_GETCURSEL: return c.cursel;
    case LB_GETITEMDATA: return valid ? c.items[wp].data : LB_ERR;
    case LB_SETITEMDATA:
        if (!valid) return LB_ERR;
        c.items[wp].data = lp;
        return 0;
    case LB_FINDSTRINGEXACT:
        // Always searches from the first item and ignores case; a null text finds nothing.
        for (int i = 0; i < n; ++i)
            if (lp && app::EqualNoCase(c.items[size_t(i)].text, reinterpret_cast<const char*>(lp))) return i;
        return LB_ERR;
    case CLB_SETCHECK:
        if (!valid) return LB_ERR;
        c.items[wp].check = int(lp);
        changed();
        return 0;
    case CLB_GETCHECK: return valid ? c.items[wp].check : LB_ERR;
    case CLB_ENABLE:
        if (!valid) return LB_ERR;
        c.items[wp].enabled = lp != 0;
        changed();
        return 0;
    case CLB_ISENABLED: return valid ? (c.items[wp].enabled ? 1 : 0) : LB_ERR;
    case LB_SETITEMHEIGHT:
        // At least 1, because a mouse click divides by this height.
        c.itemHeight = std::max(1, int(LOWORD(lp)));
        changed();
        return 0;
    case LB_GETITEMHEIGHT: return c.itemHeight;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        // With a row height of 18 and top at 0, a click at y = 40 falls on item 2.
        const int i = c.top + GET_Y_LPARAM(lp) / c.itemHeight;
        if (i < 0 || i >= n) return 0;
        SetFocus(w);
        // The strip that counts as the box is 18 pixels wide, which is the box and a little room
        // on either side. An owner-drawn list has no box of its own, so a click there only
        // selects.
        const bool onBox = !OwnerDrawn(w) && GET_X_LPARAM(lp) < 3 + kBoxSize + 2;
        // A disabled item keeps its check but can still be selected.
        if (onBox && c.items[size_t(i)].enabled) {
            c.items[size_t(i)].check = c.items[size_t(i)].check ? 0 : 1;
            NotifyParent(w, CLBN_CHKCHANGE);
        }
        const bool moved = c.cursel != i;
        c.cursel = i;
        changed();
        // LBS_NOTIFY governs only the selection and double-click messages; a changed check is
        // reported without it.
        if (StyleOf(w) & LBS_NOTIFY) {
            if (moved || onBox) NotifyParent(w, LBN_SELCHANGE);
            if (msg == WM_LBUTTONDBLCLK) NotifyParent(w, LBN_DBLCLK);
        }
        return 0;
    }
    case WM_CHAR:
        // The space bar does for the selected item what a click on its box does.
        if (wp == ' ' && c.cursel >= 0 && c.items[size_t(c.cursel)].enabled) {
            c.items[size_t(c.cursel)].check = c.items[size_t(c.cursel)].check ? 0 : 1;
            changed();
            NotifyParent(w, CLBN_CHKCHANGE);
            if (StyleOf(w) & LBS_NOTIFY) NotifyParent(w, LBN_SELCHANGE);
        }
        return 0;
    default: return DefWindowProc(w, msg, wp, lp);
    }
}

}  // namespace

// LineTo leaves out its end point, hence the last line running to r.left - 1. The second pen takes
// the top right and bottom left corner pixels.
void Draw3dRect(HDC dc, const RECT& r, COLORREF topLeft, COLORREF bottomRight) {
    HPEN a = CreatePen(PS_SOLID, 1, topLeft), b = CreatePen(PS_SOLID, 1, bottomRight);
    HGDIOBJ old = SelectObject(dc, a);
    MoveToEx(dc, r.left, r.bottom - 1, nullptr);
    LineTo(dc, r.left, r.top);
    LineTo(dc, r.right - 1, r.top);
    SelectObject(dc, b);
    LineTo(dc, r.right - 1, r.bottom - 1);
    LineTo(dc, r.left - 1, r.bottom - 1);
    // Both pens must be out of the device context before they are deleted.
    SelectObject(dc, old);
    DeleteObject(a);
    DeleteObject(b);
}

namespace app {

void FillColour(HDC dc, const RECT& r, COLORREF c) {
    HBRUSH b = CreateSolidBrush(c);
    FillRect(dc, &r, b);
    DeleteObject(b);
}

}  // namespace app

void RegisterCommonControls() {
    RegisterStandardControls();
    RegisterTreeViewControl();
    app::RegisterProgressClass();
    app::RegisterRichEditClass();
    const struct {
        const char* name;
        WNDPROC proc;
        // The check list needs CS_DBLCLKS; without it Windows sends no WM_LBUTTONDBLCLK and
        // LBN_DBLCLK would never go out.
        UINT style;
    } classes[] = {{kScrollBarClass, ScrollProc, 0},
                   {kCheckListClass, CheckListProc, CS_DBLCLKS},
                   {kToolTipClass, ToolTipProc, 0},
                   {kTrackbarClass, TrackbarProc, 0},
                   {kUpDownClass, app::UpDownProc, 0}};
    for (const auto& c : classes) {
        WNDCLASS wc;
        // Skipping known classes makes repeated calls harmless, which ToolTip::Show counts on.
        if (GetClassInfo(nullptr, c.name, &wc)) continue;
        wc = WNDCLASS{};
        wc.style = c.style;
        wc.lpfnWndProc = c.proc;
        wc.lpszClassName = c.name;
        RegisterClass(wc);
    }
}

void InitCommonControls() { RegisterCommonControls(); }

int SetScrollPos(HWND bar, int pos, BOOL redraw) { return int(SendMessage(bar, SBM_SETPOS, WPARAM(pos), redraw)); }
int GetScrollPos(HWND bar) { return int(SendMessage(bar, SBM_GETPOS, 0, 0)); }
BOOL SetScrollRange(HWND bar, int min, int max, BOOL redraw) {
    if (!IsWindow(bar)) return FALSE;
    SendMessage(bar, SBM_SETRANGE, WPARAM(min), LPARAM(max));
    if (redraw) InvalidateRect(bar, nullptr, TRUE);
    return TRUE;
}
// Either pointer may be null. Both are left untouched when bar is not a window.
BOOL GetScrollRange(HWND bar, int* min, int* max) {
    if (!IsWindow(bar)) return FALSE;
    SendMessage(bar, SBM_GETRANGE, WPARAM(min), LPARAM(max));
    return TRUE;
}

// ---- Tool tips.

ToolTip::~ToolTip() {
    // The object owns its window, but the window may already have been destroyed by other means,
    // so the handle is checked first.
    if (m_hWnd && IsWindow(m_hWnd)) DestroyWindow(m_hWnd);
}

// The window is made at the first call and reused by later ones, or made again if it has gone. It
// starts hidden at 1 by 1, and ShowTipWindow gives it its size and shows it.
void ToolTip::Show(const std::string& text, POINT at) {
    RegisterCommonControls();
    if (!m_hWnd || !IsWindow(m_hWnd))
        m_hWnd = CreateWindowEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, kToolTipClass, "", WS_POPUP, 0, 0,
                                1, 1, nullptr, nullptr, nullptr, nullptr);
    if (m_hWnd) ShowTipWindow(m_hWnd, text, at);
}

void ToolTip::Hide() {
    if (m_hWnd && IsWindow(m_hWnd)) ShowWindow(m_hWnd, SW_HIDE);
}

// False as well when Show has not been called yet and there is no window.
bool ToolTip::Visible() const { return m_hWnd && IsWindowVisible(m_hWnd); }

}  // namespace plat
