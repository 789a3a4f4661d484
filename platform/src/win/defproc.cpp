// The default window procedure.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include "win/core.h"

namespace plat {

using namespace core;

// A dead window gets 0 at once. Cases that break out of the switch, and messages without a case,
// go to the g_defWindowProcExt hook, whose result counts only when it sets handled.
LRESULT DefWindowProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    if (!IsLiveWindow(w)) return 0;
    State& s = S();
    switch (msg) {
    case WM_NCCREATE: {
        // The title comes from the creation record.
        const auto* cs = reinterpret_cast<const CREATESTRUCT*>(lp);
        const char* name = cs ? cs->lpszName : nullptr;
        // A value below 0x10000 is an atom and not a pointer; reading it as text would crash, so
        // the title becomes empty.
        w->title = (name && reinterpret_cast<std::uintptr_t>(name) >= 0x10000) ? name : "";
        if (s.backend) s.backend->textChanged(w);
        return 1;
    }
    case WM_CREATE: return 0;
    case WM_SETTEXT: {
        const char* text = reinterpret_cast<const char*>(lp);
        w->title = text ? text : "";
        if (s.backend) s.backend->textChanged(w);
        return 1;
    }
    case WM_GETTEXT: {
        char* buf = reinterpret_cast<char*>(lp);
        // Clamped before the cast, so that a huge wp cannot turn into a negative size.
        const int size = int(std::min<WPARAM>(wp, 0x7FFFFFFF));
        if (!buf || size <= 0) return 0;
        // One byte is kept for the terminator: with the title "Hello" and wp 4, n is 3, the buffer
        // gets "Hel" and a zero, and 3 is returned.
        const int n = std::min<int>(int(w->title.size()), size - 1);
        std::memcpy(buf, w->title.data(), size_t(n));
        buf[n] = 0;
        return n;
    }
    case WM_GETTEXTLENGTH: return LRESULT(w->title.size());
    case WM_CLOSE: DestroyWindow(w); return 0;
    case WM_SYSCOMMAND:
        // The low four bits of a system command are reserved, so 0xF063 counts as SC_CLOSE
        // (0xF060).
        switch (wp & 0xFFF0) {
        // Sent as WM_CLOSE and not destroyed here, so that the window's own procedure can refuse
        // to close.
        case SC_CLOSE: SendMessage(w, WM_CLOSE, 0, 0); return 0;
        case SC_MAXIMIZE: ShowWindow(w, SW_MAXIMIZE); return 0;
        case SC_MINIMIZE: ShowWindow(w, SW_MINIMIZE); return 0;
        case SC_RESTORE: ShowWindow(w, SW_RESTORE); return 0;
        default: return 0;
        }
    case WM_PAINT:
        if (g_defPaint)
            g_defPaint(w);
        else
            ValidateRect(w, nullptr);
        return 0;
    case WM_ERASEBKGND: return g_defEraseBackground ? g_defEraseBackground(w, reinterpret_cast<HDC>(wp)) : 0;
    // WM_MOVE and WM_SIZE are born here, so a procedure that keeps this message to itself gets
    // neither. The values come from the window as it is now, not from the record, which may be
    // older.
    case WM_WINDOWPOSCHANGED: {
        const auto* pos = reinterpret_cast<const WINDOWPOS*>(lp);
        if (!pos) return 0;
        if (!(pos->flags & SWP_NOMOVE)) {
            SendMessage(w, WM_MOVE, 0, MAKELPARAM(w->rect.left, w->rect.top));
            if (!IsLiveWindow(w)) return 0;
        }
        // A state change sends WM_SIZE even when the rectangle stayed the same, as on minimizing.
        // SetPosInternal sets SWP_NOCLIENTSIZE when that very size already went out.
        if ((!(pos->flags & SWP_NOSIZE) || (pos->flags & SWP_STATECHANGED)) && !(pos->flags & SWP_NOCLIENTSIZE)) {
            RECT rc{};
            if (!w->minimized) GetClientRect(w, &rc);
            // Recorded before the send, so that SetPosInternal can tell from sizeSerial and these
            // values that a nested call has already reported the size.
            w->lastSizeType = w->minimized ? SIZE_MINIMIZED : w->maximized ? SIZE_MAXIMIZED : SIZE_RESTORED;
            w->lastSizeParam = w->minimized ? 0 : MAKELPARAM(rc.right, rc.bottom);
            ++w->sizeSerial;
            SendMessage(w, WM_SIZE, w->lastSizeType, w->lastSizeParam);
        }
        return 0;
    }
    case WM_WINDOWPOSCHANGING: return 0;
    case WM_ACTIVATE:
        if (LOWORD(wp) != WA_INACTIVE && !w->minimized) SetFocus(w);
        return 0;
    case WM_NCACTIVATE: return 1;
    case WM_MOUSEACTIVATE:
        // The parent is asked first and, by default, asks its own parent; a nonzero answer from
        // above wins over MA_ACTIVATE.
        if (w->parent) {
            if (LRESULT r = SendMessage(w->parent, WM_MOUSEACTIVATE, wp, lp)) return r;
        }
        return MA_ACTIVATE;
    case WM_SETCURSOR:
        if (w->parent && IsLiveWindow(w->parent)) {
            if (LRESULT r = SendMessage(w->parent, WM_SETCURSOR, wp, lp)) return r;
        }
        break;  // the backend's hook may set the class cursor
    case WM_CONTEXTMENU:
    case WM_HELP:
        if (w->parent) SendMessage(w->parent, msg, wp, lp);
        return 0;
    case WM_CANCELMODE:
        if (s.capture == w) ReleaseCapture();
        return 0;
    case WM_NCHITTEST: return HTCLIENT;
    case WM_QUERYENDSESSION: return 1;
    case WM_SYSKEYDOWN:
        // Alt+F4 closes the top-level window.
        if (wp == WPARAM(VK_F4) && (lp & (LPARAM(1) << 29))) {
            HWND top = GetAncestorTopLevel(w);
            // Posted and not sent, so that the window closes after the key message has been
            // handled. Bit 29 of lp means that Alt is down.
            if (top) PostMessage(top, WM_SYSCOMMAND, SC_CLOSE, 0);
        }
        return 0;
    case WM_MOUSEWHEEL: {
        // A window with scroll bars scrolls by lines, three a notch (Shift: sideways), as its
        // bars would; any other passes the wheel to its parent.
        const int delta = std::int16_t(HIWORD(wp));
        const bool shift = (LOWORD(wp) & MK_SHIFT) != 0;
        // Shift turns the wheel sideways only if there is a horizontal bar; a window with just a
        // vertical one still scrolls vertically.
        const bool vertical = (w->style & WS_VSCROLL) && !(shift && (w->style & WS_HSCROLL));
        const bool horizontal = !vertical && (w->style & WS_HSCROLL);
        if (delta && (vertical || horizontal)) {
            const UINT bar = vertical ? WM_VSCROLL : WM_HSCROLL;
            // A delta of 120 gives 3 lines and -240 gives 6; a fine step of 30 would give 90 / 120
            // = 0 and is raised to 1.
            const int lines = std::max(1, std::abs(delta) * 3 / 120);
            // A scroll handler may destroy the window, so it is checked before every send.
            for (int i = 0; i < lines && IsLiveWindow(w); ++i)
                SendMessage(w, bar, delta > 0 ? SB_LINEUP : SB_LINEDOWN, 0);
            if (IsLiveWindow(w)) SendMessage(w, bar, SB_ENDSCROLL, 0);
            return 0;
        }
        if ((w->style & WS_CHILD) && w->parent) return SendMessage(w->parent, msg, wp, lp);
        return 0;
    }
    case WM_NCDESTROY:
    case WM_DESTROY:
    case WM_SHOWWINDOW:
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_ENABLE:
    case WM_MOVE:
    case WM_SIZE:
    case WM_TIMER:
    case WM_COMMAND:
    case WM_NOTIFY:
    case WM_SETFONT:
    case WM_GETFONT: return 0;
    default: break;
    }
    if (g_defWindowProcExt) {
        bool handled = false;
        const LRESULT r = g_defWindowProcExt(w, msg, wp, lp, &handled);
        if (handled) return r;
    }
    return 0;
}

}  // namespace plat
