#pragma once
// The common controls beyond the standard ones: notification records (WM_NOTIFY), the scroll
// bar, the check list box, the trackbar and the tool tips, with Windows' numbers. They are
// painted by the layer itself; RegisterCommonControls registers their classes once
// (InitCommonControls, as Windows names it, does the same).
#include <string>
#include "plat/app/controls.h"
#include "plat/window.h"

namespace plat {

inline constexpr const char* kScrollBarClass = "ScrollBar";
inline constexpr const char* kCheckListClass = "PlatCheckList";
inline constexpr const char* kToolTipClass = "tooltips_class32";
inline constexpr const char* kTrackbarClass = "msctls_trackbar32";
inline constexpr const char* kProgressClass = "msctls_progress32";
inline constexpr const char* kUpDownClass = "msctls_updown32";
PLAT_API void RegisterCommonControls();
PLAT_API void InitCommonControls();

// The head of every WM_NOTIFY record.
struct NMHDR {
    HWND hwndFrom = nullptr;
    UINT_PTR idFrom = 0;
    int code = 0;
};

// Tool tips ask their owner for the text of a tool (TTN_NEEDTEXT, the id in idFrom). The owner
// fills szText, or points lpszText at a text that outlives the call.
enum : int { TTN_NEEDTEXT = -520, TTN_GETDISPINFO = TTN_NEEDTEXT };
struct TOOLTIPTEXT {
    NMHDR hdr;
    const char* lpszText = nullptr;
    char szText[80] = {};
    UINT uFlags = 0;
    HINSTANCE hinst = nullptr;
    LPARAM lParam = 0;  // the tool's own value
};
using NMTTDISPINFO = TOOLTIPTEXT;

// The tool-tip control (the class "tooltips_class32"): tools are a window (TTF_IDISHWND) or a
// rectangle of a window; mouse moves relayed to it (TTM_RELAYEVENT) pick the tool under the
// mouse and show its text beside the mouse. A text of LPSTR_TEXTCALLBACK is asked for with
// TTN_GETDISPINFO sent to the tool's window. The control's window text is the text shown last.
struct TOOLINFO {
    UINT cbSize = sizeof(TOOLINFO);
    UINT uFlags = 0;
    HWND hwnd = nullptr;
    UINT_PTR uId = 0;
    RECT rect;
    HINSTANCE hinst = nullptr;
    char* lpszText = nullptr;
    LPARAM lParam = 0;
};
inline char* const LPSTR_TEXTCALLBACK = reinterpret_cast<char*>(-1);
enum : UINT { TTF_IDISHWND = 0x1, TTF_CENTERTIP = 0x2, TTF_SUBCLASS = 0x10 };
enum : DWORD { TTS_ALWAYSTIP = 0x1, TTS_NOPREFIX = 0x2 };
enum : UINT {
    TTM_ACTIVATE = WM_USER + 1,
    TTM_ADDTOOL = WM_USER + 4,
    TTM_DELTOOL = WM_USER + 5,
    TTM_NEWTOOLRECT = WM_USER + 6,
    TTM_RELAYEVENT = WM_USER + 7,
    TTM_GETTOOLCOUNT = WM_USER + 13
};

// A small window that shows a text beside the cursor without taking activation.
class PLAT_API ToolTip {
public:
    ToolTip() = default;
    ~ToolTip();
    ToolTip(const ToolTip&) = delete;
    ToolTip& operator=(const ToolTip&) = delete;
    void Show(const std::string& text, POINT screen);
    void Hide();
    bool Visible() const;
    HWND Handle() const { return m_hWnd; }

private:
    HWND m_hWnd = nullptr;
};

// Scroll bars (the class "ScrollBar", SBS_HORZ or SBS_VERT): they send WM_HSCROLL or
// WM_VSCROLL with the scroll code in the low word and the thumb position in the high word to
// their parent, lParam the bar.
enum : DWORD { SBS_HORZ = 0x0, SBS_VERT = 0x1 };
// The bar and action codes (SB_*) are those of a window's own scroll bars (plat/window.h).
enum : UINT {
    SBM_SETPOS = 0x00E0,
    SBM_GETPOS = 0x00E1,
    SBM_SETRANGE = 0x00E2,
    SBM_GETRANGE = 0x00E3,
    SBM_ENABLE_ARROWS = 0x00E4
};
PLAT_API int SetScrollPos(HWND bar, int pos, BOOL redraw);
PLAT_API int GetScrollPos(HWND bar);
PLAT_API BOOL SetScrollRange(HWND bar, int min, int max, BOOL redraw);
PLAT_API BOOL GetScrollRange(HWND bar, int* min, int* max);
// The trackbar (horizontal): its position changes by the user are reported to the parent as
// WM_HSCROLL with the code in the low word of wParam, the position in the high word and the
// trackbar in lParam.
enum : UINT {
    TBM_GETPOS = WM_USER,
    TBM_GETRANGEMIN = WM_USER + 1,
    TBM_GETRANGEMAX = WM_USER + 2,
    TBM_SETPOS = WM_USER + 5,
    TBM_SETRANGE = WM_USER + 6,
    TBM_SETRANGEMIN = WM_USER + 7,
    TBM_SETRANGEMAX = WM_USER + 8
};
enum : WORD {
    TB_LINEUP = 0,
    TB_LINEDOWN = 1,
    TB_PAGEUP = 2,
    TB_PAGEDOWN = 3,
    TB_THUMBPOSITION = 4,
    TB_THUMBTRACK = 5,
    TB_TOP = 6,
    TB_BOTTOM = 7,
    TB_ENDTRACK = 8
};

// The progress bar: a bar filled in proportion to its position within its range (0 to 100
// until set). The setters answer the previous position (PBM_SETRANGE the previous range, low
// word the minimum); PBM_STEPIT moves by the step (10 until set) and wraps past the maximum.
enum : UINT {
    PBM_SETRANGE = WM_USER + 1,
    PBM_SETPOS = WM_USER + 2,
    PBM_DELTAPOS = WM_USER + 3,
    PBM_SETSTEP = WM_USER + 4,
    PBM_STEPIT = WM_USER + 5,
    PBM_SETRANGE32 = WM_USER + 6,
    PBM_GETRANGE = WM_USER + 7,
    PBM_GETPOS = WM_USER + 8,
    PBM_SETBARCOLOR = WM_USER + 9
};
struct PBRANGE {
    int iLow = 0;
    int iHigh = 0;
};

// The up-down control: two arrows beside a buddy window (UDM_SETBUDDY, or with UDS_AUTOBUDDY
// the window before it). A click or an arrow key (UDS_ARROWKEYS, in the buddy) asks the parent
// first with UDN_DELTAPOS, whose nonzero answer keeps the position; then the position moves by
// the step within the range (or round it with UDS_WRAP), the parent hears WM_VSCROLL (or
// WM_HSCROLL with UDS_HORZ) with SB_THUMBPOSITION and the position, and with UDS_SETBUDDYINT the
// buddy shows it (and is read back before each step). "Up" moves towards the upper end of the
// range; until set, the range runs from 100 down to 0, so that up lowers the position.
enum : DWORD {
    UDS_WRAP = 0x1,
    UDS_SETBUDDYINT = 0x2,
    UDS_ALIGNRIGHT = 0x4,
    UDS_ALIGNLEFT = 0x8,
    UDS_AUTOBUDDY = 0x10,
    UDS_ARROWKEYS = 0x20,
    UDS_HORZ = 0x40,
    UDS_NOTHOUSANDS = 0x80
};
enum : UINT {
    UDM_SETRANGE = WM_USER + 101,  // lParam MAKELONG(upper, lower)
    UDM_GETRANGE = WM_USER + 102,  // MAKELONG(upper, lower)
    UDM_SETPOS = WM_USER + 103,    // lParam the position; the previous one
    UDM_GETPOS = WM_USER + 104,
    UDM_SETBUDDY = WM_USER + 105,  // wParam the buddy; the previous one
    UDM_GETBUDDY = WM_USER + 106,
    UDM_SETRANGE32 = WM_USER + 111,  // wParam lower, lParam upper
    UDM_GETRANGE32 = WM_USER + 112,  // wParam, lParam addresses of int
    UDM_SETPOS32 = WM_USER + 113,
    UDM_GETPOS32 = WM_USER + 114
};
enum : int { UDN_DELTAPOS = -722 };
struct NMUPDOWN {
    NMHDR hdr;
    int iPos = 0;    // the position before the step
    int iDelta = 0;  // the step asked for: +1 up, -1 down
};

// The check list box: a list box whose items carry a check box. LB_* messages as the list box;
// a click on the box toggles the check and sends CLBN_CHKCHANGE; an item can be disabled. With
// LBS_OWNERDRAWFIXED it has no boxes and its parent draws each item (WM_DRAWITEM), all of one
// height (LB_SETITEMHEIGHT).
enum : UINT { CLB_SETCHECK = WM_USER + 100, CLB_GETCHECK, CLB_ENABLE, CLB_ISENABLED };
enum : WORD { CLBN_CHKCHANGE = 40 };

}  // namespace plat
