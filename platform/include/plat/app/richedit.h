#pragma once
// The rich edit control (the class "RICHEDIT"): a multi-line plain-text editor with Windows'
// rich-edit messages. The text, the selection, the undo steps and the character format live
// in the control; with the GUI running a Qt text editor shows them and the user's typing,
// selecting and clicking come back through the control. A line break is one character (a
// line feed) in every position the control answers; streamed text in may have CR LF, which
// becomes LF, and streams out with LF. Notifications go to the parent as on Windows:
// EN_CHANGE, EN_MAXTEXT, EN_SETFOCUS and EN_KILLFOCUS by WM_COMMAND, EN_SELCHANGE and
// EN_MSGFILTER by WM_NOTIFY, each only while its bit is in the event mask (EN_MAXTEXT always).
#include <cstdint>

#include "plat/app/commctrl.h"

namespace plat {

inline constexpr const char* kRichEditClass = "RICHEDIT";

// Styles beyond the edit's.
enum : DWORD { ES_NOHIDESEL = 0x100, ES_SAVESEL = 0x8000 };

enum : UINT {
    EM_LINESCROLL = 0x00B6,
    EM_SCROLLCARET = 0x00B7,
    EM_LINEINDEX = 0x00BB,
    EM_LINELENGTH = 0x00C1,
    EM_GETLINE = 0x00C4,
    EM_CANUNDO = 0x00C6,
    EM_UNDO = 0x00C7,
    EM_LINEFROMCHAR = 0x00C9,
    EM_EMPTYUNDOBUFFER = 0x00CD,
    EM_GETFIRSTVISIBLELINE = 0x00CE,
    EM_EXGETSEL = WM_USER + 52,
    EM_EXLIMITTEXT = WM_USER + 53,
    EM_EXLINEFROMCHAR = WM_USER + 54,
    EM_EXSETSEL = WM_USER + 55,
    EM_GETCHARFORMAT = WM_USER + 58,
    EM_GETEVENTMASK = WM_USER + 59,
    EM_GETSELTEXT = WM_USER + 62,
    EM_HIDESELECTION = WM_USER + 63,
    EM_SETBKGNDCOLOR = WM_USER + 67,
    EM_SETCHARFORMAT = WM_USER + 68,
    EM_SETEVENTMASK = WM_USER + 69,
    EM_STREAMIN = WM_USER + 73,
    EM_STREAMOUT = WM_USER + 74,
    EM_GETTEXTRANGE = WM_USER + 75,
    EM_FINDTEXTEX = WM_USER + 79
};

enum : WORD {
    EN_ERRSPACE = 0x0500,
    EN_HSCROLL = 0x0601,
    EN_VSCROLL = 0x0602,
    EN_MSGFILTER = 0x0700,
    EN_SELCHANGE = 0x0702
};

// Event mask bits (EM_SETEVENTMASK).
enum : DWORD {
    ENM_NONE = 0,
    ENM_CHANGE = 0x1,
    ENM_UPDATE = 0x2,
    ENM_SCROLL = 0x4,
    ENM_KEYEVENTS = 0x10000,
    ENM_MOUSEEVENTS = 0x20000,
    ENM_SELCHANGE = 0x80000
};

struct CHARRANGE {
    LONG cpMin = 0;
    LONG cpMax = 0;  // -1: the end of the text
};

// Character formats (EM_SETCHARFORMAT with SCF_*; yHeight in twips, 20 to the point).
enum : WPARAM { SCF_DEFAULT = 0, SCF_SELECTION = 1, SCF_WORD = 2, SCF_ALL = 4 };
enum : DWORD {
    CFM_BOLD = 0x1,
    CFM_ITALIC = 0x2,
    CFM_UNDERLINE = 0x4,
    CFM_STRIKEOUT = 0x8,
    CFM_CHARSET = 0x08000000,
    CFM_OFFSET = 0x10000000,
    CFM_FACE = 0x20000000,
    CFM_COLOR = 0x40000000,
    CFM_SIZE = 0x80000000
};
enum : DWORD { CFE_BOLD = 0x1, CFE_ITALIC = 0x2, CFE_UNDERLINE = 0x4, CFE_STRIKEOUT = 0x8, CFE_AUTOCOLOR = 0x40000000 };
struct CHARFORMAT {
    UINT cbSize = sizeof(CHARFORMAT);
    DWORD dwMask = 0;
    DWORD dwEffects = 0;
    LONG yHeight = 0;
    LONG yOffset = 0;
    COLORREF crTextColor = 0;
    BYTE bCharSet = 0;
    BYTE bPitchAndFamily = 0;
    char szFaceName[32] = {};
};

// Streams: the callback fills (in) or takes (out) up to cb bytes and reports the count in
// *pcb; a non-zero answer stops the stream and becomes dwError.
enum : WPARAM { SF_TEXT = 0x1, SFF_SELECTION = 0x8000 };
using EDITSTREAMCALLBACK = DWORD (*)(std::uintptr_t cookie, BYTE* buf, LONG cb, LONG* pcb);
struct EDITSTREAM {
    std::uintptr_t dwCookie = 0;
    DWORD dwError = 0;
    EDITSTREAMCALLBACK pfnCallback = nullptr;
};

// EN_SELCHANGE and EN_MSGFILTER records; a non-zero answer to EN_MSGFILTER drops the event.
enum : WORD { SEL_EMPTY = 0, SEL_TEXT = 1, SEL_MULTICHAR = 4 };
struct SELCHANGE {
    NMHDR nmhdr;
    CHARRANGE chrg;
    WORD seltyp = 0;
};
struct MSGFILTER {
    NMHDR nmhdr;
    UINT msg = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

// Search (EM_FINDTEXTEX): the found range goes to chrgText; the answer is its start or -1.
enum : WPARAM { FR_DOWN = 0x1, FR_WHOLEWORD = 0x2, FR_MATCHCASE = 0x4 };
struct FINDTEXTEX {
    CHARRANGE chrg;
    const char* lpstrText = nullptr;
    CHARRANGE chrgText;
};
struct TEXTRANGE {
    CHARRANGE chrg;
    char* lpstrText = nullptr;  // room for the range and a closing zero
};

// What the user did in the control's widget, from the backend.
// The text between `from` and `to` was replaced by `text` (typed, pasted, deleted).
PLAT_API void RichEditUserEdit(HWND control, LONG from, LONG to, const char* text, size_t size);
// The selection moved: anchor and caret.
PLAT_API void RichEditUserSelect(HWND control, LONG anchor, LONG caret);
// A mouse message the parent may filter (EN_MSGFILTER); true when the parent dropped it.
PLAT_API bool RichEditUserMouse(HWND control, UINT msg, WPARAM wp, LPARAM lp);

// What the widget shows (read by the backend): the text, anchor and caret, the format, the
// background and whether the caret asked to be scrolled into view since the last call.
struct RichEditView {
    const std::string* text = nullptr;
    LONG anchor = 0, caret = 0;
    CHARFORMAT format;
    COLORREF background = 0;
    bool hideSelection = false;
    bool scrollCaret = false;
};
PLAT_API bool RichEditViewOf(HWND control, RichEditView* out);

}  // namespace plat
