// The up-down control: two arrows drawn into its own image, a position within a range, and a
// buddy that it may sit beside, write and take arrow keys from.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <unordered_map>

#include "app/app_internal.h"
#include "plat/app/commctrl.h"
#include "plat/gdi.h"

namespace plat {

namespace {

// Runs the up-down control: UpDownProc keeps one UpDown per window in a map, made at WM_NCCREATE
// and erased at WM_NCDESTROY. A click on the control and an arrow key in the buddy both end in
// Step, which reads the buddy's number, asks the parent through UDN_DELTAPOS, moves the position
// and sends the parent a scroll message. For the arrow keys, Attach replaces the buddy's window
// procedure with BuddyProc and keeps the former one in a second map, from which it is put back
// when the buddy changes or the control goes.
struct UpDown {
    // The range starts reversed, with upper below lower, so until a range is set the up arrow
    // lowers the position.
    int lower = 100, upper = 0, pos = 0;
    HWND buddy = nullptr;
    int pressed = 0;  // +1 the up arrow, -1 the down arrow, while the button is down
};

std::unordered_map<HWND, UpDown>& UpDowns() {
    static std::unordered_map<HWND, UpDown> m;
    return m;
}

// The buddies whose arrow keys step an up-down control, with their own procedures.
struct Buddy {
    HWND updown = nullptr;
    // BuddyProc passes on to this whatever it does not use itself, and Attach puts it back.
    WNDPROC proc = nullptr;
};
std::unordered_map<HWND, Buddy>& Buddies() {
    static std::unordered_map<HWND, Buddy> m;
    return m;
}

DWORD StyleOf(HWND w) { return DWORD(GetWindowLongPtr(w, GWL_STYLE)); }

// std::clamp needs its bounds in order, and a range may run either way: with lower 100 and upper
// 0, a value of 150 becomes 100.
int Clamp(const UpDown& u, int v) { return std::clamp(v, std::min(u.lower, u.upper), std::max(u.lower, u.upper)); }

void ShowInBuddy(HWND w, const UpDown& u) {
    if (u.buddy && IsWindow(u.buddy) && (StyleOf(w) & UDS_SETBUDDYINT))
        SetWindowText(u.buddy, std::to_string(u.pos).c_str());
}

// The buddy's number, when it shows one.
void ReadBuddy(HWND w, UpDown& u) {
    if (!u.buddy || !IsWindow(u.buddy) || !(StyleOf(w) & UDS_SETBUDDYINT)) return;
    const std::string t = GetWindowTextString(u.buddy);
    char* end = nullptr;
    const long v = std::strtol(t.c_str(), &end, 10);
    // Takes the text only when the whole of it is a number: "12a" or an empty text leaves the
    // position alone, and 250 in a range of 0 to 100 becomes 100.
    if (!t.empty() && end && *end == 0) u.pos = Clamp(u, int(v));
}

// One step up (+1) or down (-1), as the user asks for it.
void Step(HWND w, int dir) {
    auto found = UpDowns().find(w);
    if (found == UpDowns().end()) return;
    UpDown& u = found->second;
    ReadBuddy(w, u);
    // Up means towards upper: with lower 100 and upper 0, the up arrow gives a delta of -1.
    const int delta = u.upper >= u.lower ? dir : -dir;
    NMUPDOWN nm;
    nm.hdr.hwndFrom = w;
    nm.hdr.idFrom = UINT_PTR(GetDlgCtrlID(w));
    nm.hdr.code = UDN_DELTAPOS;
    nm.iPos = u.pos;
    nm.iDelta = delta;
    HWND parent = GetParent(w);
    // A nonzero answer from the parent refuses the step. The parent may also change iDelta, which
    // is why it is read back from nm below.
    if (parent && SendMessage(parent, WM_NOTIFY, WPARAM(nm.hdr.idFrom), LPARAM(&nm))) return;
    // The parent may have destroyed the control while it was being notified, and u would then
    // refer to an erased entry.
    if (!IsWindow(w) || UpDowns().find(w) == UpDowns().end()) return;
    const int lo = std::min(u.lower, u.upper), hi = std::max(u.lower, u.upper);
    int next = u.pos + nm.iDelta;
    // In a range of 0 to 100, stepping up from 100 gives 0 with UDS_WRAP and stays at 100 without
    // it.
    if (next < lo || next > hi) next = (StyleOf(w) & UDS_WRAP) ? (next < lo ? hi : lo) : Clamp(u, next);
    u.pos = next;
    ShowInBuddy(w, u);
    if (parent)
        SendMessage(parent, (StyleOf(w) & UDS_HORZ) ? WM_HSCROLL : WM_VSCROLL,
                    MAKEWPARAM(SB_THUMBPOSITION, WORD(u.pos)), LPARAM(w));
}

LRESULT BuddyProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    auto found = Buddies().find(w);
    if (found == Buddies().end()) return DefWindowProc(w, msg, wp, lp);
    // A copy, because the entry may be erased while Step or the buddy's own procedure runs.
    const Buddy b = found->second;
    if (msg == WM_KEYDOWN && (wp == VK_UP || wp == VK_DOWN) && IsWindow(b.updown)) {
        Step(b.updown, wp == VK_UP ? 1 : -1);
        return 0;
    }
    if (msg == WM_NCDESTROY) Buddies().erase(w);
    return CallWindowProc(b.proc, w, msg, wp, lp);
}

// Takes a buddy: beside it when aligned, and its arrow keys with UDS_ARROWKEYS.
void Attach(HWND w, UpDown& u, HWND buddy) {
    if (u.buddy) {
        if (auto b = Buddies().find(u.buddy); b != Buddies().end() && b->second.updown == w) {
            SetWindowProc(u.buddy, b->second.proc);
            Buddies().erase(b);
        }
    }
    u.buddy = buddy && IsWindow(buddy) ? buddy : nullptr;
    if (!u.buddy) return;
    const DWORD style = StyleOf(w);
    if (style & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT)) {
        RECT br, me;
        GetWindowRect(u.buddy, &br);
        GetWindowRect(w, &me);
        POINT tl{br.left, br.top};
        // GetWindowRect answers in screen coordinates, while MoveWindow places a child in those of
        // its parent's client area.
        ScreenToClient(GetParent(w), &tl);
        // The control's width is taken out of the buddy's, so the pair fills the buddy's old
        // place: a buddy of 100 with a control of 16 shrinks to 84.
        const int width = me.right - me.left, bw = std::max(0, int(br.right - br.left) - width);
        const int height = br.bottom - br.top;
        if (style & UDS_ALIGNRIGHT) {
            MoveWindow(u.buddy, tl.x, tl.y, bw, height, TRUE);
            MoveWindow(w, tl.x + bw, tl.y, width, height, TRUE);
        } else {
            MoveWindow(w, tl.x, tl.y, width, height, TRUE);
            MoveWindow(u.buddy, tl.x + width, tl.y, bw, height, TRUE);
        }
    }
    if (style & UDS_ARROWKEYS) Buddies()[u.buddy] = Buddy{w, SetWindowProc(u.buddy, BuddyProc)};
    ShowInBuddy(w, u);
}

void Paint(HWND w, const UpDown& u) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(w, &ps);
    RECT rc;
    GetClientRect(w, &rc);
    const int mid = rc.bottom / 2;
    const RECT halves[2] = {{0, 0, rc.right, mid}, {0, mid, rc.right, rc.bottom}};
    const COLORREF face = RGB(212, 208, 200), light = RGB(255, 255, 255), shadow = RGB(128, 128, 128);
    for (int k = 0; k < 2; ++k) {
        const bool down = u.pressed == (k == 0 ? 1 : -1);
        app::FillColour(dc, halves[k], face);
        Draw3dRect(dc, halves[k], down ? shadow : light, down ? light : shadow);
        // A small triangle pointing up or down.
        const int cx = rc.right / 2, cy = (halves[k].top + halves[k].bottom) / 2;
        // The rows are 1, 3 and 5 pixels wide, laid downwards from the tip in the upper half and
        // upwards from it in the lower.
        for (int row = 0; row < 3; ++row) {
            const int y = k == 0 ? cy - 1 + row : cy + 1 - row;
            const RECT line{cx - row, y, cx + row + 1, y + 1};
            app::FillColour(dc, line, RGB(0, 0, 0));
        }
    }
    EndPaint(w, &ps);
}

}  // namespace

namespace app {

LRESULT UpDownProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) UpDowns()[w] = UpDown{};
    auto found = UpDowns().find(w);
    if (found == UpDowns().end()) return DefWindowProc(w, msg, wp, lp);
    UpDown& u = found->second;
    switch (msg) {
    case WM_CREATE:
        // The buddy is the window just before this one among its siblings, so it has to exist
        // before the control is created.
        if (StyleOf(w) & UDS_AUTOBUDDY) Attach(w, u, GetWindow(w, GW_HWNDPREV));
        return 0;
    case UDM_SETRANGE:
        // Both limits are signed 16-bit halves of lp, so a half of 0xFFFF means -1.
        u.upper = std::int16_t(LOWORD(std::uintptr_t(lp)));
        u.lower = std::int16_t(HIWORD(std::uintptr_t(lp)));
        u.pos = Clamp(u, u.pos);
        return 0;
    case UDM_GETRANGE: return MAKELONG(WORD(u.upper), WORD(u.lower));
    case UDM_SETRANGE32:
        u.lower = int(wp);
        u.upper = int(lp);
        u.pos = Clamp(u, u.pos);
        return 0;
    case UDM_GETRANGE32:
        if (wp) *reinterpret_cast<int*>(wp) = u.lower;
        if (lp) *reinterpret_cast<int*>(lp) = u.upper;
        return 0;
    case UDM_SETPOS:
    case UDM_SETPOS32: {
        const int old = u.pos;
        u.pos = Clamp(u, msg == UDM_SETPOS ? int(std::int16_t(LOWORD(std::uintptr_t(lp)))) : int(lp));
        ShowInBuddy(w, u);
        return old;
    }
    case UDM_GETPOS:
    // What the user typed into the buddy counts as the position, so it is read first.
    case UDM_GETPOS32: ReadBuddy(w, u); return u.pos;
    case UDM_SETBUDDY: {
        HWND old = u.buddy;
        Attach(w, u, reinterpret_cast<HWND>(wp));
        return LRESULT(old);
    }
    case UDM_GETBUDDY: return LRESULT(u.buddy);
    case WM_LBUTTONDOWN: {
        RECT rc;
        GetClientRect(w, &rc);
        u.pressed = GET_Y_LPARAM(lp) < rc.bottom / 2 ? 1 : -1;
        // Done before Step, which calls out to the parent and may return with the window and u
        // gone.
        InvalidateRect(w, nullptr, TRUE);
        Step(w, u.pressed);
        return 0;
    }
    case WM_LBUTTONUP:
        u.pressed = 0;
        InvalidateRect(w, nullptr, TRUE);
        return 0;
    case WM_PAINT: Paint(w, u); return 0;
    // Paint fills both halves completely, so there is nothing to erase.
    case WM_ERASEBKGND: return 1;
    case WM_NCDESTROY:
        // Gives the buddy its own procedure back while the entry still tells which buddy it was.
        Attach(w, u, nullptr);
        UpDowns().erase(w);
        return 0;
    default: return DefWindowProc(w, msg, wp, lp);
    }
}

}  // namespace app

}  // namespace plat
