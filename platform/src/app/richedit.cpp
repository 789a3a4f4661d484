// The rich edit control: the text, selection, undo steps and character format kept here; the
// backend's widget shows them (RichEditViewOf) and reports the user's edits back. Without the
// GUI the control paints its lines itself and takes typed characters as WM_CHAR.
#include "plat/app/richedit.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/app_internal.h"
#include "plat/clipboard.h"
#include "plat/gdi.h"
#include "window_internal.h"

namespace plat {

namespace {

constexpr size_t kDefaultLimit = 32767;  // until EM_EXLIMITTEXT
// When the list is full, Replace drops the oldest step, so a long session loses its earliest undo
// steps and not its latest.
constexpr size_t kUndoSteps = 100;
constexpr LONG kChunk = 4096;  // bytes per stream callback

// One replacement, stored so that it can be turned round: in "abcd", putting "XYZ" over [1, 3)
// stores at 1, removed "bc", inserted "XYZ". Undo then replaces [1, 4) with "bc". Steps hold
// offsets into the text as it stood, so they only work last to first, and replacing the text
// outside Replace must clear them, as SetAll does.
struct Step {
    LONG at = 0;
    std::string removed, inserted;
    LONG anchor = 0, caret = 0;  // the selection before
};

// The state of one control. Offsets count bytes of the normalised text, where a line break is a
// single line feed. The anchor is where the selection began and the caret where it ends, so the
// anchor may be the larger; use lo() and hi() for an ordered range. There is one character format
// for the whole text.
struct Edit {
    std::string text;
    LONG anchor = 0, caret = 0;
    size_t limit = kDefaultLimit;
    bool modified = false;
    DWORD mask = ENM_NONE;
    CHARFORMAT format;
    COLORREF background = RGB(255, 255, 255);
    bool hide = false;
    bool scroll = false;
    std::vector<Step> undo;
    Edit() {
        // The mask stays as set here for the life of the control, because ApplyFormat copies
        // single fields and leaves dwMask alone. EM_GETCHARFORMAT can therefore report each of
        // these fields as valid.
        format.dwMask = CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT | CFM_FACE | CFM_SIZE | CFM_COLOR |
                        CFM_CHARSET | CFM_OFFSET;
        format.dwEffects = CFE_AUTOCOLOR;
        // In twips, twentieths of a point: 200 is 10 points, which Paint turns into 13 pixels.
        format.yHeight = 200;
        std::strcpy(format.szFaceName, "Courier New");
    }
    LONG size() const { return LONG(text.size()); }
    LONG lo() const { return std::min(anchor, caret); }
    LONG hi() const { return std::max(anchor, caret); }
};

// Keyed by window handle, filled at WM_NCCREATE and emptied at WM_NCDESTROY. Each Edit has its own
// allocation, so a pointer to one stays good while other controls are created, but not once its
// own window is destroyed.
std::unordered_map<HWND, std::unique_ptr<Edit>>& Edits() {
    static std::unordered_map<HWND, std::unique_ptr<Edit>> m;
    return m;
}

// Null for a window that is not one of these controls or is already destroyed. Calling it again
// after a message to the parent also tells whether the control is still there.
Edit* Of(HWND w) {
    auto it = Edits().find(w);
    return it == Edits().end() ? nullptr : it->second.get();
}

DWORD Style(HWND w) { return DWORD(GetWindowLongPtr(w, GWL_STYLE)); }
// Read from the window style each time, so there is no second flag to keep in step with
// EM_SETREADONLY. Only editing by the user honours it: WM_SETTEXT, EM_REPLACESEL and EM_STREAMIN
// change a read-only control too.
bool ReadOnly(HWND w) { return (Style(w) & ES_READONLY) != 0; }

// Call this after the state is updated: the backend is told that the control changed, and the
// invalidation serves the control's own painting. Both display the Edit as it then stands.
void Shown(HWND w) {
    if (WindowBackend* b = Backend()) b->controlChanged(w);
    InvalidateRect(w, nullptr, TRUE);
}

// The parent's handler runs before this returns and may change the text or destroy the control, so
// a caller must look the Edit up again before using it further.
void Command(HWND w, WORD code) {
    if (HWND parent = GetParent(w)) SendMessage(parent, WM_COMMAND, MAKEWPARAM(WORD(GetDlgCtrlID(w)), code), LPARAM(w));
}

NMHDR Header(HWND w, WORD code) {
    NMHDR h;
    h.hwndFrom = w;
    h.idFrom = UINT_PTR(GetDlgCtrlID(w));
    h.code = code;
    return h;
}

// Sent only if the parent asked for it in the event mask. The notice lies on the stack, which is
// enough because SendMessage returns after the handler has finished with it.
void SelectionNotice(HWND w, const Edit& e) {
    if (!(e.mask & ENM_SELCHANGE)) return;
    HWND parent = GetParent(w);
    if (!parent) return;
    SELCHANGE s;
    s.nmhdr = Header(w, EN_SELCHANGE);
    s.chrg = CHARRANGE{e.lo(), e.hi()};
    // An empty selection, one character and several are told apart: [3, 3) gives SEL_EMPTY, [3, 4)
    // gives SEL_TEXT and [3, 7) adds SEL_MULTICHAR.
    s.seltyp =
        e.lo() == e.hi() ? WORD(SEL_EMPTY) : (e.hi() - e.lo() > 1 ? WORD(SEL_TEXT | SEL_MULTICHAR) : WORD(SEL_TEXT));
    SendMessage(parent, WM_NOTIFY, WPARAM(s.nmhdr.idFrom), LPARAM(&s));
}

// Line breaks of any kind become line feeds.
std::string Normalised(const char* text, size_t size) {
    std::string out;
    // The result is never longer than the input, so one reservation is enough.
    out.reserve(size);
    for (size_t i = 0; i < size; ++i) {
        if (text[i] == '\r') {
            out += '\n';
            // The line feed of a CR LF pair is skipped, so "a\r\nb\rc" becomes "a\nb\nc" and the
            // pair does not count as two breaks.
            if (i + 1 < size && text[i + 1] == '\n') ++i;
        } else if (text[i]) {
            // Zero bytes are left out, as the text is also handed on as a C string, where one
            // would cut it short.
            out += text[i];
        }
    }
    return out;
}

// A negative position means the end of the text, not its start: with 12 characters, both -1 and 50
// give 12. Callers rely on this for the -1 of the edit messages.
LONG Clamp(const Edit& e, LONG p) { return p < 0 || p > e.size() ? e.size() : p; }

// Moves the selection; tells the parent when it changed.
void Select(HWND w, Edit& e, LONG anchor, LONG caret, bool scroll) {
    // The order of anchor and caret is kept, so a selection made backwards stays backwards.
    anchor = Clamp(e, anchor);
    caret = Clamp(e, caret);
    const bool changed = anchor != e.anchor || caret != e.caret;
    e.anchor = anchor;
    e.caret = caret;
    // A request to scroll stays pending until RichEditViewOf hands it over; a later selection
    // without scrolling must not cancel it.
    e.scroll = e.scroll || scroll;
    Shown(w);
    // Comes last, with the new selection stored, since the parent may query or change the control
    // while it handles the notice.
    if (changed) SelectionNotice(w, e);
}

// Replaces [from, to) by the text, within the limit; the caret goes after the insertion.
void Replace(HWND w, Edit& e, LONG from, LONG to, std::string insert, bool undoable) {
    from = Clamp(e, from);
    // A range given the wrong way round becomes an empty one at from, which makes the call a plain
    // insertion.
    to = std::max(from, Clamp(e, to));
    // The limit applies to the result, so the characters about to be replaced make room first.
    // With a limit of 10 and 8 characters kept, an insertion of 5 is cut to its first 2; when
    // nothing fits, the range is still deleted.
    const size_t kept = e.text.size() - size_t(to - from);
    bool full = false;
    if (kept + insert.size() > e.limit) {
        insert.resize(e.limit > kept ? e.limit - kept : 0);
        full = true;
    }
    // A call that neither removes nor inserts leaves the undo list and the modified flag alone,
    // for example Backspace at the start of the text.
    if (from != to || !insert.empty()) {
        if (undoable) {
            if (e.undo.size() >= kUndoSteps) e.undo.erase(e.undo.begin());
            // Must come before the text is replaced: the step needs the old characters and the old
            // selection. It takes the insertion as already cut to the limit, so its length matches
            // what undo has to remove.
            e.undo.push_back(Step{from, e.text.substr(size_t(from), size_t(to - from)), insert, e.anchor, e.caret});
        }
        e.text.replace(size_t(from), size_t(to - from), insert);
        e.modified = true;
    }
    const LONG caret = from + LONG(insert.size());
    const bool moved = caret != e.anchor || caret != e.caret;
    e.anchor = e.caret = caret;
    e.scroll = true;
    Shown(w);
    if (full) Command(w, EN_MAXTEXT);
    // The EN_MAXTEXT handler may have destroyed the control, so the Edit is looked up again before
    // it is touched. The same holds after EN_CHANGE on the next line.
    if (Of(w) == &e && (e.mask & ENM_CHANGE) && (from != to || !insert.empty())) Command(w, EN_CHANGE);
    if (Of(w) == &e && moved) SelectionNotice(w, e);
}

// The whole text anew: no undo, not modified.
void SetAll(HWND w, Edit& e, std::string text) {
    if (text.size() > e.limit) text.resize(e.limit);
    e.text = std::move(text);
    // The stored steps refer to offsets in the old text and would damage the new one.
    e.undo.clear();
    e.anchor = e.caret = 0;
    e.modified = false;
    e.scroll = true;
    Shown(w);
    if (e.mask & ENM_CHANGE) Command(w, EN_CHANGE);
}

void Undo(HWND w, Edit& e) {
    if (e.undo.empty() || ReadOnly(w)) return;
    // Copied, since the step is taken off the list before its contents are used.
    const Step s = e.undo.back();
    e.undo.pop_back();
    // Not undoable, otherwise the undo would itself become the next step and a second undo would
    // bring the change back. It still sets the modified flag.
    Replace(w, e, s.at, s.at + LONG(s.inserted.size()), s.removed, false);
    // Replace leaves the caret after the restored text; the selection from before the edit is put
    // back over that, provided the control survived the notices.
    if (Edit* still = Of(w)) Select(w, *still, s.anchor, s.caret, true);
}

// Lines: the index of a character's line, and where a line starts.
LONG LineOf(const Edit& e, LONG p) {
    p = Clamp(e, p);
    return LONG(std::count(e.text.begin(), e.text.begin() + p, '\n'));
}
LONG LineStart(const Edit& e, LONG line) {
    // A line that does not exist gives -1, both here and when the line feeds run out below. Text
    // ending in a line feed does have one more, empty line, which starts at the end of the text.
    if (line < 0) return -1;
    LONG at = 0;
    for (LONG n = 0; n < line; ++n) {
        const size_t nl = e.text.find('\n', size_t(at));
        if (nl == std::string::npos) return -1;
        at = LONG(nl) + 1;
    }
    return at;
}
LONG LineLength(const Edit& e, LONG p) {
    // Takes a character position, not a line number. LineOf yields an existing line, so the start
    // is never -1 here. The line feed is not counted.
    const LONG start = LineStart(e, LineOf(e, p));
    const size_t nl = e.text.find('\n', size_t(start));
    return (nl == std::string::npos ? e.size() : LONG(nl)) - start;
}

// The room includes the terminator: 5 bytes take at most 4 characters. The result is cut to fit
// and always terminated when there is a buffer, and the return value leaves the terminator out.
LRESULT CopyOut(const std::string& s, size_t room, char* buf) {
    if (!buf || room == 0) return 0;
    const size_t n = std::min(s.size(), room - 1);
    std::memcpy(buf, s.data(), n);
    buf[n] = 0;
    return LRESULT(n);
}

LRESULT StreamIn(HWND w, Edit& e, WPARAM format, EDITSTREAM* es) {
    if (!es || !es->pfnCallback) return 0;
    std::string raw;
    std::vector<BYTE> buf(static_cast<size_t>(kChunk));
    for (;;) {
        LONG got = 0;
        const DWORD err = es->pfnCallback(es->dwCookie, buf.data(), kChunk, &got);
        if (err) {
            // An error ends the reading, but what came before it is still put into the control;
            // the caller learns of the failure from dwError.
            es->dwError = err;
            break;
        }
        if (got <= 0) break;
        // The count comes from the callback, so it is capped at the size of the buffer.
        raw.append(reinterpret_cast<const char*>(buf.data()), size_t(std::min(got, kChunk)));
    }
    // Done once for the whole input and not per chunk: a CR at the end of one chunk and the LF at
    // the start of the next must become a single line feed.
    std::string text = Normalised(raw.data(), raw.size());
    const LONG n = LONG(text.size());
    // Into the selection it is an ordinary edit that can be undone; otherwise the whole text is
    // replaced and the undo list cleared.
    if (format & SFF_SELECTION)
        Replace(w, e, e.lo(), e.hi(), std::move(text), true);
    else
        SetAll(w, e, std::move(text));
    return n;
}

LRESULT StreamOut(const Edit& e, WPARAM format, EDITSTREAM* es) {
    if (!es || !es->pfnCallback) return 0;
    // Works on a copy, so the offsets hold even if the callback changes the control.
    const std::string text = (format & SFF_SELECTION) ? e.text.substr(size_t(e.lo()), size_t(e.hi() - e.lo())) : e.text;
    std::vector<BYTE> buf(static_cast<size_t>(kChunk));
    size_t at = 0;
    while (at < text.size()) {
        const LONG n = LONG(std::min(text.size() - at, size_t(kChunk)));
        std::memcpy(buf.data(), text.data() + at, size_t(n));
        LONG taken = 0;
        const DWORD err = es->pfnCallback(es->dwCookie, buf.data(), n, &taken);
        if (err) {
            es->dwError = err;
            break;
        }
        // A callback that takes nothing ends the stream; going on would offer the same bytes for
        // ever.
        if (taken <= 0) break;
        // Advances by what was taken, not by what was offered: if 1000 of 4096 bytes are accepted,
        // the next call starts at byte 1000.
        at += size_t(std::min(taken, n));
    }
    return LRESULT(at);
}

// The cast matters: a byte above 127 may be a negative char, which isalnum does not accept.
bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The search starts at cpMin in both directions, and cpMax is where it stops. Returns the start of
// the match, with its range in chrgText, or -1. The selection is left alone; showing the match is
// up to the caller.
LRESULT Find(const Edit& e, WPARAM flags, FINDTEXTEX* f) {
    if (!f || !f->lpstrText || !*f->lpstrText) return -1;
    const std::string needle = f->lpstrText;
    const bool down = (flags & FR_DOWN) != 0, matchCase = (flags & FR_MATCHCASE) != 0;
    const auto same = [&](LONG at) {
        if (at < 0 || size_t(at) + needle.size() > e.text.size()) return false;
        for (size_t i = 0; i < needle.size(); ++i) {
            const char a = e.text[size_t(at) + i], b = needle[i];
            if (matchCase ? a != b
                          : std::tolower(static_cast<unsigned char>(a)) != std::tolower(static_cast<unsigned char>(b)))
                return false;
        }
        if (flags & FR_WHOLEWORD) {
            const size_t end = size_t(at) + needle.size();
            // The characters on both sides of the match must not be word characters; the ends of
            // the text count as boundaries. "cat" is therefore not found in "cat_1".
            if ((at > 0 && IsWordChar(e.text[size_t(at) - 1])) || (end < e.text.size() && IsWordChar(e.text[end])))
                return false;
        }
        return true;
    };
    const LONG from = Clamp(e, f->chrg.cpMin);
    // A negative cpMax means as far as the direction goes: the end of the text downwards, its
    // start upwards.
    const LONG limit = f->chrg.cpMax < 0 ? (down ? e.size() : 0) : Clamp(e, f->chrg.cpMax);
    const LONG n = LONG(needle.size());
    if (down) {
        // The whole match has to lie before the limit, not just its first character.
        for (LONG at = from; at + n <= limit; ++at)
            if (same(at)) {
                f->chrgText = CHARRANGE{at, at + n};
                return at;
            }
    } else {
        // Starts one needle length back, so a match ends at or before the starting point.
        // Searching "one two one" upwards for "one" from 11 tries 8 first and finds [8, 11).
        for (LONG at = from - n; at >= limit; --at)
            if (same(at)) {
                f->chrgText = CHARRANGE{at, at + n};
                return at;
            }
    }
    f->chrgText = CHARRANGE{-1, -1};
    return -1;
}

// Takes over only the fields named in the mask. An effect that is masked but not set is switched
// off: CFM_BOLD with no effects ends bold and leaves italic as it was.
void ApplyFormat(Edit& e, const CHARFORMAT* cf) {
    if (!cf) return;
    const DWORD m = cf->dwMask;
    for (DWORD bit : {DWORD(CFM_BOLD), DWORD(CFM_ITALIC), DWORD(CFM_UNDERLINE), DWORD(CFM_STRIKEOUT)})
        if (m & bit) e.format.dwEffects = (e.format.dwEffects & ~bit) | (cf->dwEffects & bit);
    if (m & CFM_COLOR) {
        // Automatic colour travels under the colour bit, so setting an explicit colour also turns
        // it off; otherwise Paint would go on using black.
        e.format.dwEffects = (e.format.dwEffects & ~DWORD(CFE_AUTOCOLOR)) | (cf->dwEffects & CFE_AUTOCOLOR);
        e.format.crTextColor = cf->crTextColor;
    }
    if ((m & CFM_SIZE) && cf->yHeight > 0) e.format.yHeight = cf->yHeight;
    if (m & CFM_OFFSET) e.format.yOffset = cf->yOffset;
    if (m & CFM_CHARSET) e.format.bCharSet = cf->bCharSet;
    if (m & CFM_FACE) {
        std::memcpy(e.format.szFaceName, cf->szFaceName, sizeof e.format.szFaceName);
        // The name is copied as a full array, which need not contain a terminator.
        e.format.szFaceName[sizeof e.format.szFaceName - 1] = 0;
        e.format.bPitchAndFamily = cf->bPitchAndFamily;
    }
}

// Offers a mouse message to the parent and tells whether it claimed it with a nonzero answer.
// RichEditUserMouse passes that answer on; the window procedure ignores it.
bool Filtered(HWND w, const Edit& e, UINT msg, WPARAM wp, LPARAM lp) {
    if (!(e.mask & ENM_MOUSEEVENTS)) return false;
    HWND parent = GetParent(w);
    if (!parent) return false;
    MSGFILTER f;
    f.nmhdr = Header(w, EN_MSGFILTER);
    f.msg = msg;
    f.wParam = wp;
    f.lParam = lp;
    return SendMessage(parent, WM_NOTIFY, WPARAM(f.nmhdr.idFrom), LPARAM(&f)) != 0;
}

void CopySelection(HWND w, const Edit& e) {
    // With nothing selected the clipboard keeps its contents. Once it is opened, each path has to
    // reach CloseClipboard.
    if (e.lo() == e.hi() || !OpenClipboard(w)) return;
    EmptyClipboard();
    // A clipboard that refuses the text leaves the old one: nothing more to do about it here.
    static_cast<void>(SetClipboardText(e.text.substr(size_t(e.lo()), size_t(e.hi() - e.lo())).c_str()));
    CloseClipboard();
}

void Paint(HWND w, const Edit& e) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(w, &ps);
    RECT rc;
    GetClientRect(w, &rc);
    app::FillColour(dc, rc, e.background);
    LOGFONT lf{};
    // An inch has 1440 twips, hence the division by 15: 200 gives -13. The minus asks for the
    // height of the characters without internal leading.
    lf.lfHeight = -e.format.yHeight / 15;  // twips to pixels at 96 dots per inch
    std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", e.format.szFaceName);
    HFONT font = CreateFontIndirect(lf);
    HGDIOBJ old = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, (e.format.dwEffects & CFE_AUTOCOLOR) ? RGB(0, 0, 0) : e.format.crTextColor);
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    // At least one pixel, or the loop below would not move on if no text height came back.
    const int step = std::max(1, int(tm.tmHeight));
    size_t at = 0;
    // The comparison includes the end of the text, so an empty last line takes its turn too. After
    // that, at passes the size and the loop ends. Lines start at the top, which agrees with
    // EM_GETFIRSTVISIBLELINE answering 0.
    for (int y = 1; at <= e.text.size() && y < rc.bottom; y += step) {
        size_t nl = e.text.find('\n', at);
        if (nl == std::string::npos) nl = e.text.size();
        TextOut(dc, 2, y, e.text.c_str() + at, int(nl - at));
        at = nl + 1;
    }
    // The font must be out of the device context before it is deleted.
    SelectObject(dc, old);
    DeleteObject(font);
    EndPaint(w, &ps);
}

// Typing without the GUI: characters, Return and Backspace.
void Typed(HWND w, Edit& e, WPARAM ch) {
    if (ReadOnly(w)) return;
    if (ch == VK_BACK) {
        // With a selection Backspace removes just that; otherwise it takes the character before
        // the caret. The lower bound matters, because Clamp would read -1 as the end of the text.
        const LONG from = e.lo() == e.hi() ? std::max<LONG>(0, e.lo() - 1) : e.lo();
        Replace(w, e, from, e.hi(), std::string(), true);
    } else if (ch == '\r' || ch == '\n') {
        Replace(w, e, e.lo(), e.hi(), "\n", true);
    } else if (ch >= 32 || ch == '\t') {
        Replace(w, e, e.lo(), e.hi(), std::string(1, char(ch)), true);
    }
}

// The editing keys that the widget leaves to the control (and that an accelerator may take first).
bool Key(HWND w, Edit& e, WPARAM vk) {
    // A negative state means that the key is down. Copy, cut, paste and undo are sent as messages
    // to the control itself, so they pass through its window procedure like the same request from
    // a menu.
    const bool ctrl = GetKeyState(VK_CONTROL) < 0;
    if (ctrl && vk == 'C')
        SendMessage(w, WM_COPY, 0, 0);
    else if (ctrl && vk == 'X')
        SendMessage(w, WM_CUT, 0, 0);
    else if (ctrl && vk == 'V')
        SendMessage(w, WM_PASTE, 0, 0);
    else if (ctrl && vk == 'Z')
        SendMessage(w, EM_UNDO, 0, 0);
    else if (ctrl && vk == 'A')
        Select(w, e, 0, e.size(), false);
    else if (vk == VK_DELETE && !ReadOnly(w))
        Replace(w, e, e.lo(), e.lo() == e.hi() ? e.lo() + 1 : e.hi(), "", true);
    else
        return false;
    return true;
}

bool SelectionMessage(HWND w, Edit& e, UINT msg, WPARAM wp, LPARAM lp, LRESULT* r) {
    switch (msg) {
    case EM_SETSEL: {
        const LONG a = LONG(std::intptr_t(wp)), c = LONG(std::intptr_t(lp));
        // -1 drops the selection at the caret, whereas EM_EXSETSEL drops it at the upper end. In
        // the last branch an end of -1 is clamped to the end of the text, so (5, -1) selects from
        // 5 onwards.
        if (a == -1)
            Select(w, e, e.caret, e.caret, true);
        else if (a == 0 && c == -1)
            Select(w, e, 0, e.size(), true);
        else
            Select(w, e, a, c, true);
        *r = 0;
        return true;
    }
    case EM_EXSETSEL: {
        const auto* cr = reinterpret_cast<const CHARRANGE*>(lp);
        if (!cr) return *r = 0, true;
        if (cr->cpMin == -1)
            Select(w, e, e.hi(), e.hi(), true);
        else if (cr->cpMin == 0 && cr->cpMax == -1)
            Select(w, e, 0, e.size(), true);
        else
            Select(w, e, cr->cpMin, cr->cpMax, true);
        *r = e.hi();
        return true;
    }
    case EM_GETSEL:
        // The full offsets go through the pointers, either of which may be null. The packed result
        // has 16 bits for each, so an offset of 70000 appears there as 65535.
        if (auto* p = reinterpret_cast<DWORD*>(wp)) *p = DWORD(e.lo());
        if (auto* p = reinterpret_cast<DWORD*>(lp)) *p = DWORD(e.hi());
        *r = LRESULT(MAKELONG(WORD(std::min<LONG>(e.lo(), 0xFFFF)), WORD(std::min<LONG>(e.hi(), 0xFFFF))));
        return true;
    case EM_EXGETSEL:
        if (auto* cr = reinterpret_cast<CHARRANGE*>(lp)) *cr = CHARRANGE{e.lo(), e.hi()};
        *r = 0;
        return true;
    case EM_HIDESELECTION:
        e.hide = wp != 0;
        Shown(w);
        *r = 0;
        return true;
    case EM_SCROLLCARET:
        e.scroll = true;
        Shown(w);
        *r = 0;
        return true;
    default: return false;
    }
}

bool LineMessage(const Edit& e, UINT msg, WPARAM wp, LPARAM lp, LRESULT* r) {
    switch (msg) {
    // The line of the last position plus one: empty text has one line, "a\n" has two.
    case EM_GETLINECOUNT: *r = LineOf(e, e.size()) + 1; return true;
    case EM_LINEINDEX: {
        // -1 stands for the line with the caret here; the three messages after it use -1 for the
        // caret position.
        const LONG line = LONG(std::intptr_t(wp)) == -1 ? LineOf(e, e.caret) : LONG(wp);
        *r = LineStart(e, line);
        return true;
    }
    case EM_LINELENGTH: *r = LineLength(e, LONG(std::intptr_t(wp)) == -1 ? e.caret : LONG(wp)); return true;
    case EM_LINEFROMCHAR: *r = LineOf(e, LONG(std::intptr_t(wp)) == -1 ? e.caret : LONG(wp)); return true;
    case EM_EXLINEFROMCHAR: *r = LineOf(e, LONG(std::intptr_t(lp)) == -1 ? e.caret : LONG(lp)); return true;
    case EM_GETLINE: {
        auto* buf = reinterpret_cast<char*>(lp);
        const LONG start = LineStart(e, LONG(wp));
        if (!buf || start < 0) return *r = 0, true;
        WORD room = 0;
        // The caller passes the capacity in the first two bytes of the buffer. It has to be read
        // before the line overwrites it, and memcpy avoids assuming any alignment. The line is
        // copied without a terminator.
        std::memcpy(&room, buf, sizeof room);
        const size_t n = std::min(size_t(LineLength(e, start)), size_t(room));
        std::memcpy(buf, e.text.data() + start, n);
        *r = LRESULT(n);
        return true;
    }
    case EM_GETFIRSTVISIBLELINE: *r = 0; return true;
    default: return false;
    }
}

bool TextMessage(HWND w, Edit& e, UINT msg, WPARAM wp, LPARAM lp, LRESULT* r) {
    switch (msg) {
    case WM_SETTEXT: {
        const char* t = reinterpret_cast<const char*>(lp);
        SetAll(w, e, Normalised(t ? t : "", t ? std::strlen(t) : 0));
        *r = TRUE;
        return true;
    }
    case WM_GETTEXT: *r = CopyOut(e.text, size_t(wp), reinterpret_cast<char*>(lp)); return true;
    case WM_GETTEXTLENGTH: *r = e.size(); return true;
    case EM_STREAMIN: *r = StreamIn(w, e, wp, reinterpret_cast<EDITSTREAM*>(lp)); return true;
    case EM_STREAMOUT: *r = StreamOut(e, wp, reinterpret_cast<EDITSTREAM*>(lp)); return true;
    case EM_REPLACESEL: {
        const char* t = reinterpret_cast<const char*>(lp);
        // wParam decides whether the replacement can be undone.
        Replace(w, e, e.lo(), e.hi(), Normalised(t ? t : "", t ? std::strlen(t) : 0), wp != 0);
        *r = 0;
        return true;
    }
    // The message carries no buffer size: the caller must provide the length of the selection plus
    // one. EM_GETTEXTRANGE asks the same for its range.
    case EM_GETSELTEXT:
        *r = CopyOut(e.text.substr(size_t(e.lo()), size_t(e.hi() - e.lo())), size_t(e.hi() - e.lo()) + 1,
                     reinterpret_cast<char*>(lp));
        return true;
    case EM_GETTEXTRANGE: {
        auto* tr = reinterpret_cast<TEXTRANGE*>(lp);
        if (!tr || !tr->lpstrText) return *r = 0, true;
        const LONG a = Clamp(e, tr->chrg.cpMin), b = std::max(a, Clamp(e, tr->chrg.cpMax));
        *r = CopyOut(e.text.substr(size_t(a), size_t(b - a)), size_t(b - a) + 1, tr->lpstrText);
        return true;
    }
    case EM_FINDTEXTEX: *r = Find(e, wp, reinterpret_cast<FINDTEXTEX*>(lp)); return true;
    // Zero selects the default of 65536. A lower limit does not shorten text that is already
    // there; it applies from the next change.
    case EM_LIMITTEXT: e.limit = wp ? size_t(wp) : 65536; return *r = 0, true;
    case EM_EXLIMITTEXT: e.limit = lp ? size_t(lp) : 65536; return *r = 0, true;
    case EM_GETLIMITTEXT: *r = LRESULT(e.limit); return true;
    case EM_GETMODIFY: *r = e.modified; return true;
    case EM_SETMODIFY: e.modified = wp != 0; return *r = 0, true;
    case EM_CANUNDO: *r = !e.undo.empty(); return true;
    case EM_UNDO:
    case WM_UNDO: Undo(w, e); return *r = TRUE, true;
    case EM_EMPTYUNDOBUFFER: e.undo.clear(); return *r = 0, true;
    case WM_COPY: CopySelection(w, e); return *r = 0, true;
    case WM_CUT:
        if (!ReadOnly(w)) {
            CopySelection(w, e);
            Replace(w, e, e.lo(), e.hi(), "", true);
        }
        return *r = 0, true;
    case WM_CLEAR:
        if (!ReadOnly(w)) Replace(w, e, e.lo(), e.hi(), "", true);
        return *r = 0, true;
    case WM_PASTE:
        if (!ReadOnly(w)) {
            const std::string t = GetClipboardText();
            Replace(w, e, e.lo(), e.hi(), Normalised(t.data(), t.size()), true);
        }
        return *r = 0, true;
    default: return false;
    }
}

bool FormatMessage(HWND w, Edit& e, UINT msg, WPARAM wp, LPARAM lp, LRESULT* r) {
    switch (msg) {
    case EM_SETCHARFORMAT:
        ApplyFormat(e, reinterpret_cast<const CHARFORMAT*>(lp));
        Shown(w);
        *r = 1;
        return true;
    case EM_GETCHARFORMAT:
        if (auto* cf = reinterpret_cast<CHARFORMAT*>(lp)) *cf = e.format;
        *r = LRESULT(e.format.dwMask);
        return true;
    case EM_SETBKGNDCOLOR: {
        const COLORREF old = e.background;
        // A nonzero wParam asks for the default white, and the colour in lParam is then ignored.
        e.background = wp ? RGB(255, 255, 255) : COLORREF(lp);
        Shown(w);
        *r = LRESULT(old);
        return true;
    }
    case EM_SETEVENTMASK: {
        // The old mask is returned, so a caller can silence the notices for a while and put the
        // mask back.
        const DWORD old = e.mask;
        e.mask = DWORD(lp);
        *r = LRESULT(old);
        return true;
    }
    case EM_GETEVENTMASK: *r = LRESULT(e.mask); return true;
    case EM_SETREADONLY: {
        const DWORD style = wp ? (Style(w) | ES_READONLY) : (Style(w) & ~DWORD(ES_READONLY));
        // The text looks the same either way: the toolkit's control hears of it, nothing is
        // painted again (a run locks and unlocks the editor each time).
        if (style != Style(w)) {
            SetWindowLongPtr(w, GWL_STYLE, std::intptr_t(style));
            if (WindowBackend* b = Backend()) b->controlChanged(w);
        }
        *r = TRUE;
        return true;
    }
    case WM_SETFONT: {
        LOGFONT lf;
        // A null handle or an object that is not a font leaves the format unchanged.
        if (wp && GetObject(reinterpret_cast<HGDIOBJ>(wp), sizeof lf, &lf) == int(sizeof lf)) {
            std::snprintf(e.format.szFaceName, sizeof e.format.szFaceName, "%s", lf.lfFaceName);
            // The reverse of the conversion in Paint: a height of -13 pixels gives 195 twips. Zero
            // means no particular height and keeps the current size.
            if (lf.lfHeight) e.format.yHeight = std::abs(lf.lfHeight) * 15;
            Shown(w);
        }
        *r = 0;
        return true;
    }
    default: return false;
    }
}

LRESULT RichEditProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    // The state must exist before the handlers run. Messages that arrive before this one, or after
    // WM_NCDESTROY, find no Edit and get the default treatment.
    if (msg == WM_NCCREATE) Edits()[w] = std::make_unique<Edit>();
    Edit* e = Of(w);
    if (!e) return DefWindowProc(w, msg, wp, lp);
    LRESULT r = 0;
    // Each handler returns true if the message was its own and puts the result in r; the first to
    // accept ends the search. After that the Edit may be gone, so it is not used again.
    if (TextMessage(w, *e, msg, wp, lp, &r) || SelectionMessage(w, *e, msg, wp, lp, &r) ||
        LineMessage(*e, msg, wp, lp, &r) || FormatMessage(w, *e, msg, wp, lp, &r))
        return r;
    switch (msg) {
    // The pointer e dangles after the erase; only the window handle is used from there on.
    case WM_NCDESTROY: Edits().erase(w); return DefWindowProc(w, msg, wp, lp);
    case WM_PAINT: Paint(w, *e); return 0;
    // Paint fills the whole client area, so erasing first would only add flicker.
    case WM_ERASEBKGND: return 1;
    case WM_GETDLGCODE: return 0x4 | 0x80;  // all keys, characters
    case WM_CHAR: Typed(w, *e, wp); return 0;
    case WM_KEYDOWN: return Key(w, *e, wp) ? 0 : DefWindowProc(w, msg, wp, lp);
    case WM_SETFOCUS: Command(w, EN_SETFOCUS); return 0;
    case WM_KILLFOCUS: Command(w, EN_KILLFOCUS); return 0;
    case WM_LBUTTONDOWN:
        SetFocus(w);
        Filtered(w, *e, msg, wp, lp);
        return 0;
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_LBUTTONUP: Filtered(w, *e, msg, wp, lp); return 0;
    default: return DefWindowProc(w, msg, wp, lp);
    }
}

}  // namespace

namespace app {

void RegisterRichEditClass() {
    WNDCLASS wc;
    // Registering again is harmless: if the class is known, nothing happens.
    if (GetClassInfo(nullptr, kRichEditClass, &wc)) return;
    wc = WNDCLASS{};
    // Without this style the window gets no WM_LBUTTONDBLCLK and the parent would never hear of
    // double clicks.
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = RichEditProc;
    wc.hCursor = LoadCursor(nullptr, IDC_IBEAM);
    wc.lpszClassName = kRichEditClass;
    RegisterClass(wc);
}

}  // namespace app

void RichEditUserEdit(HWND control, LONG from, LONG to, const char* text, size_t size) {
    Edit* e = Of(control);
    if (!e || ReadOnly(control)) {
        if (e) Shown(control);  // the widget shows the control's text again
        return;
    }
    // Offsets refer to the control's text before the edit. Since that text holds bare line feeds,
    // the insertion is normalised like any other. A null text makes the edit a pure deletion.
    Replace(control, *e, from, to, Normalised(text ? text : "", text ? size : 0), true);
}

void RichEditUserSelect(HWND control, LONG anchor, LONG caret) {
    // No scrolling is requested, as the selection comes from the widget itself.
    if (Edit* e = Of(control)) Select(control, *e, anchor, caret, false);
}

bool RichEditUserMouse(HWND control, UINT msg, WPARAM wp, LPARAM lp) {
    Edit* e = Of(control);
    return e && Filtered(control, *e, msg, wp, lp);
}

bool RichEditViewOf(HWND control, RichEditView* out) {
    Edit* e = Of(control);
    if (!e || !out) return false;
    // The view borrows the text and does not copy it, so it must not be kept beyond the next
    // change or the end of the control.
    out->text = &e->text;
    out->anchor = e->anchor;
    out->caret = e->caret;
    out->format = e->format;
    out->background = e->background;
    // ES_NOHIDESEL overrides a request to hide the selection.
    out->hideSelection = e->hide && !(Style(control) & ES_NOHIDESEL);
    out->scrollCaret = e->scroll;
    // The scroll request is handed out once; a second call sees false until something asks for
    // scrolling again.
    e->scroll = false;
    return true;
}

}  // namespace plat
