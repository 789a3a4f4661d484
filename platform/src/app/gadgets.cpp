// The widget library's controls, painted by the layer: number boxes with and without arrows
// (an edit inside, the value kept within its range), swatches and labels, buttons whose face
// the parent draws, and tabs over a page area.
#include "plat/app/gadgets.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/app_internal.h"
#include "plat/gdi.h"
#include "plat/window.h"

namespace plat {

namespace {

const COLORREF kFace = RGB(212, 208, 200);
const COLORREF kShadow = RGB(128, 128, 128);
const COLORREF kLight = RGB(255, 255, 255);
constexpr int kArrowWidth = 16;
constexpr UINT kEditId = 1;

void Fill(HDC dc, const RECT& r, COLORREF c) { app::FillColour(dc, r, c); }
DWORD StyleOf(HWND w) { return DWORD(GetWindowLongPtr(w, GWL_STYLE)); }

// Sent, not posted, so the parent's handler has finished by the time this returns. Callers
// therefore store their new state first, and a parent that asks for it from inside the handler
// gets the new value.
void Notify(HWND w, WORD code) {
    if (HWND p = GetParent(w)) SendMessage(p, WM_COMMAND, MAKEWPARAM(WORD(GetDlgCtrlID(w)), code), LPARAM(w));
}

// A value handed over as the address of an int in lParam, or in wParam.
int ArgOf(WPARAM wp, LPARAM lp) { return lp ? *reinterpret_cast<const int*>(lp) : int(wp); }
// Gives the result both ways at once, in the int that lParam points to when there is one and as
// the message's return value. ArgOf is the matching reader for values coming in.
LRESULT Answer(int v, LPARAM lp) {
    if (lp) *reinterpret_cast<int*>(lp) = v;
    return v;
}

// ---- Number boxes.

struct NumberBox {
    HWND edit = nullptr;
    bool arrows = false;
    int value = 0, lo = INT_MIN, hi = INT_MAX, step = 1;
    // Without this flag, text written by ShowValue would come back as EN_CHANGE and be treated as
    // typing.
    bool setting = false;  // the box itself changes the edit's text
    COLORREF background = 0;
};

// State is kept per window from WM_NCCREATE to WM_NCDESTROY. References to unordered_map elements
// survive a rehash, so a NumberBox& held during a nested SendMessage stays valid while other boxes
// are created, but not once its own window is destroyed.
std::unordered_map<HWND, NumberBox>& Boxes() {
    static std::unordered_map<HWND, NumberBox> m;
    return m;
}

// "%ni|1;100|*,0": the range between the first two bars.
void ReadRange(const std::string& spec, NumberBox& b) {
    const size_t first = spec.find('|');
    if (first == std::string::npos) return;
    const size_t semi = spec.find(';', first), second = spec.find('|', first + 1);
    if (semi == std::string::npos || second == std::string::npos || semi > second) return;
    char* end = nullptr;
    const long lo = std::strtol(spec.c_str() + first + 1, &end, 10);
    if (end != spec.c_str() + semi) return;
    const long hi = std::strtol(spec.c_str() + semi + 1, &end, 10);
    if (end != spec.c_str() + second) return;
    b.lo = int(std::min(lo, hi));
    b.hi = int(std::max(lo, hi));
}

// Takes a long long so that a sum just past the int limits is still exact when it is clamped:
// INT_MAX plus a step of 1 comes back as INT_MAX instead of wrapping. std::clamp needs lo <= hi,
// which ReadRange and the GM_SETUPPER and GM_SETLOWER handlers maintain.
int Clamped(const NumberBox& b, long long v) { return int(std::clamp<long long>(v, b.lo, b.hi)); }

void ShowValue(NumberBox& b) {
    b.setting = true;
    SetWindowText(b.edit, std::to_string(b.value).c_str());
    b.setting = false;
}

// The typed text as a number, when it is one.
bool TypedValue(const NumberBox& b, long long* out) {
    const std::string t = GetWindowTextString(b.edit);
    char* end = nullptr;
    const long long v = std::strtoll(t.c_str(), &end, 10);
    if (t.empty() || !end || *end) return false;
    *out = v;
    return true;
}

void Layout(HWND w, const NumberBox& b) {
    RECT rc;
    GetClientRect(w, &rc);
    // The edit takes what the arrow strip leaves. The floor of 0 matters for a box narrower than
    // the strip: 10 pixels wide would otherwise ask for a width of -6.
    MoveWindow(b.edit, 0, 0, std::max(0, int(rc.right) - (b.arrows ? kArrowWidth : 0)), rc.bottom, TRUE);
}

void PaintArrow(HDC dc, const RECT& r, bool up, bool enabled) {
    Fill(dc, r, kFace);
    Draw3dRect(dc, r, kLight, kShadow);
    const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    HBRUSH b = CreateSolidBrush(enabled ? RGB(0, 0, 0) : kShadow);
    HGDIOBJ old = SelectObject(dc, b);
    // With the null pen the triangle is filled without an outline, so the brush alone decides its
    // colour, black or the disabled grey.
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
    POINT tri[3] = {{cx - 3, cy - 1}, {cx + 4, cy - 1}, {cx, cy + 3}};
    if (up) {
        tri[0] = POINT{cx - 3, cy + 2};
        tri[1] = POINT{cx + 4, cy + 2};
        tri[2] = POINT{cx, cy - 2};
    }
    Polygon(dc, tri, 3);
    // Both old objects go back before the brush is deleted, because GDI objects must not be
    // deleted while selected into a DC.
    SelectObject(dc, oldPen);
    SelectObject(dc, old);
    DeleteObject(b);
}

void PaintBox(HWND w, const NumberBox& b) {
    PAINTSTRUCT ps;
    // BeginPaint and EndPaint run even when there are no arrows to draw, because they validate the
    // window; without them WM_PAINT would keep coming.
    HDC dc = BeginPaint(w, &ps);
    if (b.arrows) {
        RECT rc;
        GetClientRect(w, &rc);
        // The same strip and the same halfway split decide the direction of a click in
        // WM_LBUTTONDOWN, so the two places must change together. At a height of 21, mid is 10:
        // rows 0 to 9 step up and the rest step down.
        const int x = rc.right - kArrowWidth, mid = rc.bottom / 2;
        PaintArrow(dc, RECT{x, 0, rc.right, mid}, true, IsWindowEnabled(w) != 0);
        PaintArrow(dc, RECT{x, mid, rc.right, rc.bottom}, false, IsWindowEnabled(w) != 0);
    }
    EndPaint(w, &ps);
}

// Counts from the typed text if it is a number, otherwise from the last value. With a range of 1
// to 10 and a step of 1, a typed 99 stepped up becomes 100 and is clamped to 10.
void Step(HWND w, NumberBox& b, bool up) {
    long long v = b.value;
    TypedValue(b, &v);
    const int next = Clamped(b, v + (up ? b.step : -b.step));
    b.value = next;
    ShowValue(b);
    Notify(w, up ? GN_SPINUP : GN_SPINDOWN);
    // ShowValue silenced the edit's own EN_CHANGE, so the box reports the change itself, after the
    // spin code. Both are sent even when the value was already at its limit.
    Notify(w, EN_CHANGE);
}

LRESULT NumberBoxProc(HWND w, UINT msg, WPARAM wp, LPARAM lp, bool arrows) {
    // operator[] creates the entry here, at the start of the window's life. Messages that arrive
    // before this or after WM_NCDESTROY find no entry and go to DefWindowProc.
    if (msg == WM_NCCREATE) Boxes()[w].arrows = arrows;
    auto found = Boxes().find(w);
    if (found == Boxes().end()) return DefWindowProc(w, msg, wp, lp);
    NumberBox& b = found->second;
    switch (msg) {
    case WM_CREATE: {
        const auto* cs = reinterpret_cast<const CREATESTRUCT*>(lp);
        // The window's caption at creation carries the range specification; it is not shown as
        // text.
        ReadRange(cs && cs->lpszName ? cs->lpszName : "", b);
        // The starting value is 0 where the range allows it. Otherwise it is the lower bound: 1
        // for 1 to 100, and -10 for -10 to -5.
        if (b.lo > 0 || b.hi < 0) b.value = b.lo;
        RegisterStandardControls();
        b.edit = CreateWindowEx(0, kEditClass, "", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 0,
                                0, 0, 0, w, reinterpret_cast<HMENU>(std::intptr_t(kEditId)), nullptr, nullptr);
        // Returning -1 from WM_CREATE makes the creation of the whole box fail, so a box never
        // lives on without its edit.
        if (!b.edit) return -1;
        Layout(w, b);
        ShowValue(b);
        return 0;
    }
    case WM_NCDESTROY: Boxes().erase(found); return DefWindowProc(w, msg, wp, lp);
    case WM_SIZE: Layout(w, b); return 0;
    case WM_PAINT: PaintBox(w, b); return 0;
    case WM_SETFOCUS: SetFocus(b.edit); return 0;
    case WM_ENABLE:
        EnableWindow(b.edit, BOOL(wp));
        InvalidateRect(w, nullptr, TRUE);
        return 0;
    case WM_SETFONT:
    case WM_GETFONT: return SendMessage(b.edit, msg, wp, lp);
    // This does not set the setting flag, so text set from outside is handled like typing: the
    // resulting EN_CHANGE updates a spin box's value and is passed to the parent.
    case WM_SETTEXT: return SetWindowText(b.edit, lp ? reinterpret_cast<const char*>(lp) : "");
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH: return SendMessage(b.edit, msg, wp, lp);
    case WM_COMMAND:
        if (HWND(lp) == b.edit) {
            const WORD code = HIWORD(wp);
            if (code == EN_CHANGE) {
                if (b.setting) return 0;
                long long v;
                // The value is clamped but the text is left alone, so that typing is not disturbed
                // halfway. In a range of 1 to 100, a typed 250 makes the value 100 while the edit
                // still reads 250 until it loses the focus. Without arrows the value is not
                // touched here; GM_GETVALUE reads the text when asked.
                if (TypedValue(b, &v) && b.arrows) b.value = Clamped(b, v);
            } else if (code == EN_KILLFOCUS && b.arrows) {
                // Leaving a spin box puts its text back in range.
                long long v = b.value;
                // Text that is not a number leaves v at the last value, so an emptied spin box
                // shows its previous number again.
                TypedValue(b, &v);
                b.value = Clamped(b, v);
                ShowValue(b);
            }
            // Passes the edit's notification on as the box's own: Notify uses the box's control id
            // and handle, so the parent does not see the inner edit's kEditId.
            Notify(w, code);
        }
        return 0;
    case WM_LBUTTONDOWN: {
        RECT rc;
        GetClientRect(w, &rc);
        if (b.arrows && GET_X_LPARAM(lp) >= rc.right - kArrowWidth) Step(w, b, GET_Y_LPARAM(lp) < rc.bottom / 2);
        return 0;
    }
    case WM_KEYDOWN:
        if (b.arrows && (wp == VK_UP || wp == VK_DOWN)) Step(w, b, wp == VK_UP);
        return 0;
    case GM_GETVALUE: {
        long long v = b.value;
        // Only a box with arrows enforces its range on reading. A plain number box returns what
        // was typed, limited to what an int can hold, and the last value when the text is not a
        // number.
        if (TypedValue(b, &v)) b.value = b.arrows ? Clamped(b, v) : int(std::clamp<long long>(v, INT_MIN, INT_MAX));
        return Answer(b.value, lp);
    }
    case GM_SETVALUE:
        b.value = Clamped(b, ArgOf(wp, lp));
        ShowValue(b);
        return 0;
    case GM_GETUPPER: return Answer(b.hi, lp);
    case GM_GETLOWER: return Answer(b.lo, lp);
    case GM_SETUPPER:
        b.hi = ArgOf(wp, lp);
        // The other bound is dragged along to keep lo <= hi: setting the upper bound of 1 to 100
        // to 0 gives 0 to 0. Value and text are not adjusted here; they follow at the next clamp
        // or ShowValue.
        b.lo = std::min(b.lo, b.hi);
        return 0;
    case GM_SETLOWER:
        b.lo = ArgOf(wp, lp);
        b.hi = std::max(b.lo, b.hi);
        return 0;
    case GM_SETSTEP:
    // A step of at least 1 keeps the arrows from standing still or running backwards on a zero or
    // negative argument.
    case GM_SETSTEPALSO: b.step = std::max(1, ArgOf(wp, lp)); return 0;
    case GM_LIMITTEXT: return SendMessage(b.edit, EM_LIMITTEXT, wp, 0);
    case GM_SETBACKGROUND:
        b.background = COLORREF(wp);
        InvalidateRect(w, nullptr, TRUE);
        return 0;
    case EM_SETSEL:
    case EM_GETSEL:
    case EM_LIMITTEXT: return SendMessage(b.edit, msg, wp, lp);
    default: return DefWindowProc(w, msg, wp, lp);
    }
}

LRESULT SpinProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) { return NumberBoxProc(w, msg, wp, lp, true); }
LRESULT NumberEditProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) { return NumberBoxProc(w, msg, wp, lp, false); }

// ---- Swatches, labels and frames.

struct Swatch {
    COLORREF colour = 0;
    bool coloured = false;
    // Borrowed from whoever sent WM_SETFONT; it is not deleted here and has to outlive its use in
    // painting.
    HFONT font = nullptr;
};

std::unordered_map<HWND, Swatch>& Swatches() {
    static std::unordered_map<HWND, Swatch> m;
    return m;
}

void PaintSwatch(HWND w, const Swatch& s) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(w, &ps);
    RECT rc;
    GetClientRect(w, &rc);
    const std::string text = GetWindowTextString(w);
    // A colour wins over text. Without a colour, an empty caption gives a bare black frame and any
    // other caption is drawn as a one-line label.
    if (s.coloured) {
        Fill(dc, rc, s.colour);
        FrameRect(dc, &rc, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    } else if (text.empty()) {
        FrameRect(dc, &rc, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    } else {
        HGDIOBJ old = SelectObject(dc, s.font ? HGDIOBJ(s.font) : GetStockObject(DEFAULT_GUI_FONT));
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, IsWindowEnabled(w) ? RGB(0, 0, 0) : kShadow);
        const DWORD style = StyleOf(w);
        // The low two bits are enough to tell SS_CENTER and SS_RIGHT apart; any other value is
        // drawn left-aligned.
        const UINT align = (style & 3) == SS_CENTER ? DT_CENTER : (style & 3) == SS_RIGHT ? DT_RIGHT : DT_LEFT;
        RECT box = rc;
        DrawText(dc, text.c_str(), int(text.size()), &box, align | DT_VCENTER | DT_SINGLELINE);
        SelectObject(dc, old);
    }
    EndPaint(w, &ps);
}

LRESULT SwatchProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) Swatches()[w] = Swatch{};
    auto found = Swatches().find(w);
    if (found == Swatches().end()) return DefWindowProc(w, msg, wp, lp);
    Swatch& s = found->second;
    switch (msg) {
    case WM_NCDESTROY: Swatches().erase(found); return DefWindowProc(w, msg, wp, lp);
    case WM_PAINT: PaintSwatch(w, s); return 0;
    case GM_SETSWATCH:
        s.coloured = wp != 0;
        // Zero already means "no colour", so black has to be asked for as 0x10000. As a
        // consequence RGB(0, 0, 1), which has that same value, also comes out black.
        s.colour = wp == 0x10000 ? COLORREF(0) : COLORREF(wp);
        InvalidateRect(w, nullptr, TRUE);
        return 0;
    case WM_SETFONT:
        s.font = reinterpret_cast<HFONT>(wp);
        InvalidateRect(w, nullptr, TRUE);
        return 0;
    case WM_GETFONT: return LRESULT(s.font);
    case WM_SETTEXT: {
        // DefWindowProc stores the caption that PaintSwatch reads back, so it runs before the
        // repaint is requested.
        const LRESULT r = DefWindowProc(w, msg, wp, lp);
        InvalidateRect(w, nullptr, TRUE);
        return r;
    }
    case WM_LBUTTONDOWN: Notify(w, 0 /* STN_CLICKED */); return 0;
    default: return DefWindowProc(w, msg, wp, lp);
    }
}

// ---- Buttons with a face drawn by their parent.

std::unordered_map<HWND, int>& Checks() {
    static std::unordered_map<HWND, int> m;
    return m;
}

bool IsRadio(HWND w) { return (StyleOf(w) & BS_TYPEMASK) == BS_AUTORADIOBUTTON; }

void PaintFaceButton(HWND w) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(w, &ps);
    RECT rc;
    GetClientRect(w, &rc);
    const bool pressed = Checks()[w] != 0;
    Fill(dc, rc, pressed ? kLight : kFace);
    // Swapping the light and shadow edges makes a pressed button look sunken.
    Draw3dRect(dc, rc, pressed ? kShadow : kLight, pressed ? kLight : kShadow);
    DRAWITEMSTRUCT dis;
    dis.CtlType = ODT_BUTTON;
    dis.CtlID = UINT(GetDlgCtrlID(w));
    dis.itemState = (pressed ? UINT(ODS_SELECTED | ODS_CHECKED) : 0u) | (IsWindowEnabled(w) ? 0u : UINT(ODS_DISABLED)) |
                    (GetFocus() == w ? UINT(ODS_FOCUS) : 0u);
    dis.hwndItem = w;
    dis.hDC = dc;
    dis.rcItem = rc;
    // The parent may select its own fonts, pens or modes while drawing; restoring the DC undoes
    // that before EndPaint.
    const int saved = SaveDC(dc);
    if (HWND p = GetParent(w)) SendMessage(p, WM_DRAWITEM, dis.CtlID, LPARAM(&dis));
    RestoreDC(dc, saved);
    EndPaint(w, &ps);
}

// Sets the state without notifying the parent or releasing other radio buttons. BM_SETCHECK comes
// straight here, so a program that checks one radio button must clear the others itself.
void SetPressed(HWND w, int check) {
    Checks()[w] = check;
    InvalidateRect(w, nullptr, TRUE);
}

void ClickFaceButton(HWND w) {
    // Needed because BM_CLICK can be sent to a disabled window, which gets no mouse input of its
    // own.
    if (!IsWindowEnabled(w)) return;
    if (IsRadio(w)) {
        // All face radio buttons directly under one parent form a single group; WS_GROUP is not
        // consulted. The count test comes before Checks()[c] so that looking at an unrelated child
        // does not insert an entry for it.
        if (HWND p = GetParent(w))
            for (HWND c = GetWindow(p, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
                if (c != w && Checks().count(c) && IsRadio(c) && Checks()[c]) SetPressed(c, 0);
        SetPressed(w, 1);
    }
    // Sent after the radio states have settled. A button that is not a radio button keeps its
    // state on a click; it changes when someone sends BM_SETCHECK.
    Notify(w, BN_CLICKED);
}

LRESULT FaceButtonProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_NCCREATE: Checks()[w] = 0; return DefWindowProc(w, msg, wp, lp);
    case WM_NCDESTROY: Checks().erase(w); return DefWindowProc(w, msg, wp, lp);
    case WM_PAINT: PaintFaceButton(w); return 0;
    case WM_ENABLE:
    case WM_SETFOCUS:
    // Focus and enabled state are part of the itemState given to the parent, so a change in either
    // needs a new drawing.
    case WM_KILLFOCUS: InvalidateRect(w, nullptr, TRUE); return 0;
    case BM_GETCHECK:
    case BM_GETSTATE: return Checks()[w];
    case BM_SETCHECK: SetPressed(w, int(wp)); return 0;
    case BM_CLICK:
    case WM_LBUTTONUP: ClickFaceButton(w); return 0;
    case WM_KEYDOWN:
        if (wp == VK_SPACE) ClickFaceButton(w);
        return 0;
    default: return DefWindowProc(w, msg, wp, lp);
    }
}

// ---- Tabs.

struct Tab {
    std::string label;
    bool enabled = true;
    // Filled in by PlaceHeaders and out of date after a change of label or font, so code that uses
    // it calls PlaceHeaders first.
    RECT header{};
};
struct Tabs {
    std::vector<Tab> tabs;
    int current = 0;
    HFONT font = nullptr;
};
constexpr int kHeaderHeight = 22;

std::unordered_map<HWND, Tabs>& AllTabs() {
    static std::unordered_map<HWND, Tabs> m;
    return m;
}

// "A;;B" gives three tabs, the middle one with an empty label. A trailing semicolon adds none, so
// "A;B;" gives two, and an empty text gives no tabs.
std::vector<Tab> ParseLabels(const std::string& text) {
    std::vector<Tab> out;
    size_t from = 0;
    while (from < text.size()) {
        const size_t semi = text.find(';', from);
        Tab t;
        t.label = text.substr(from, semi == std::string::npos ? std::string::npos : semi - from);
        out.push_back(t);
        if (semi == std::string::npos) break;
        from = semi + 1;
    }
    return out;
}

// The label without its mnemonic marks.
std::string Shown(const std::string& label) {
    std::string out;
    for (size_t i = 0; i < label.size(); ++i) {
        // A single '&' is dropped and a doubled one gives one: "&File" becomes "File" and "A&&B"
        // becomes "A&B".
        if (label[i] == '&' && i + 1 < label.size() && label[i + 1] != '&') continue;
        out += label[i];
    }
    return out;
}

void PlaceHeaders(HWND w, Tabs& t) {
    HDC dc = GetDC(w);
    HGDIOBJ old = SelectObject(dc, t.font ? HGDIOBJ(t.font) : GetStockObject(DEFAULT_GUI_FONT));
    int x = 2;
    for (Tab& tab : t.tabs) {
        const std::string s = Shown(tab.label);
        // The starting size is an estimate of 7 pixels per character that stands in if measuring
        // fails. A four-letter label then takes 28 + 16 pixels, so the first header spans 2 to 46
        // and the next begins at 46.
        SIZE ext{int(s.size()) * 7, 14};
        GetTextExtentPoint32(dc, s.c_str(), int(s.size()), &ext);
        tab.header = RECT{x, 2, x + ext.cx + 16, kHeaderHeight};
        x = tab.header.right;
    }
    SelectObject(dc, old);
    ReleaseDC(w, dc);
}

void PaintTabs(HWND w, Tabs& t) {
    PlaceHeaders(w, t);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(w, &ps);
    RECT rc;
    GetClientRect(w, &rc);
    Fill(dc, rc, kFace);
    Draw3dRect(dc, RECT{0, kHeaderHeight, rc.right, rc.bottom}, kLight, kShadow);
    HGDIOBJ old = SelectObject(dc, t.font ? HGDIOBJ(t.font) : GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    for (size_t i = 0; i < t.tabs.size(); ++i) {
        const Tab& tab = t.tabs[i];
        RECT h = tab.header;
        // The current header grows from 2..22 to 0..23, so it stands above its neighbours and
        // overlaps the top edge of the page frame, which is drawn earlier at 22.
        if (int(i) == t.current) h.top -= 2, h.bottom += 1;
        Fill(dc, h, kFace);
        Draw3dRect(dc, RECT{h.left, h.top, h.right, h.bottom + 1}, kLight, kShadow);
        SetTextColor(dc, tab.enabled ? RGB(0, 0, 0) : kShadow);
        // DrawText interprets the '&' marks itself, so it gets the raw label. Measuring uses Shown
        // because GetTextExtentPoint32 would count the marks as characters.
        DrawText(dc, tab.label.c_str(), int(tab.label.size()), &h, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    SelectObject(dc, old);
    EndPaint(w, &ps);
}

// An index out of range is ignored. The enabled flag is not checked here, so TABM_SELECT can show
// a disabled tab; clicks are filtered in WM_LBUTTONDOWN.
void SelectTab(HWND w, Tabs& t, int index, bool notify) {
    if (index < 0 || index >= int(t.tabs.size())) return;
    t.current = index;
    InvalidateRect(w, nullptr, TRUE);
    if (!notify) return;
    // Both codes go out after current has changed, so TABM_GETCURRENT already answers with the new
    // tab during either one.
    Notify(w, TABN_SHOWING);
    Notify(w, TABN_CHANGED);
}

LRESULT TabsProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) AllTabs()[w] = Tabs{};
    auto found = AllTabs().find(w);
    if (found == AllTabs().end()) return DefWindowProc(w, msg, wp, lp);
    Tabs& t = found->second;
    const int n = int(t.tabs.size());
    // Meaningful only for messages whose wParam is a tab index; the others ignore it.
    const bool valid = int(wp) >= 0 && int(wp) < n;
    switch (msg) {
    case WM_CREATE: {
        const auto* cs = reinterpret_cast<const CREATESTRUCT*>(lp);
        t.tabs = ParseLabels(cs && cs->lpszName ? cs->lpszName : "");
        return 0;
    }
    case WM_NCDESTROY: AllTabs().erase(found); return DefWindowProc(w, msg, wp, lp);
    case WM_PAINT: PaintTabs(w, t); return 0;
    case WM_SETFONT:
        t.font = reinterpret_cast<HFONT>(wp);
        InvalidateRect(w, nullptr, TRUE);
        return 0;
    case WM_GETFONT: return LRESULT(t.font);
    case WM_LBUTTONDOWN: {
        PlaceHeaders(w, t);
        const POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
        for (int i = 0; i < n; ++i) {
            const RECT& h = t.tabs[size_t(i)].header;
            // The right edge is excluded, so a shared border belongs to the tab on its right
            // alone. Excluding the current tab means that clicking it again sends no
            // notifications.
            if (p.x >= h.left && p.x < h.right && p.y >= 0 && p.y < kHeaderHeight && t.tabs[size_t(i)].enabled &&
                i != t.current)
                SelectTab(w, t, i, true);
        }
        return 0;
    }
    case TABM_GETCURRENT: return t.current;
    case TABM_SELECT: SelectTab(w, t, int(wp), lp != 0); return 0;
    case TABM_GETITEMRECT:
        if (!valid || !lp) return 0;
        PlaceHeaders(w, t);
        *reinterpret_cast<RECT*>(lp) = t.tabs[wp].header;
        return 1;
    case TABM_ISENABLED: return valid && t.tabs[wp].enabled ? 1 : 0;
    case TABM_ENABLE:
        if (!valid) return 0;
        t.tabs[wp].enabled = lp != 0;
        InvalidateRect(w, nullptr, TRUE);
        return 1;
    case TABM_SETLABEL:
        if (!valid) return 0;
        t.tabs[wp].label = lp ? reinterpret_cast<const char*>(lp) : "";
        InvalidateRect(w, nullptr, TRUE);
        return 1;
    case TABM_GETPAGERECT: {
        auto* r = reinterpret_cast<RECT*>(lp);
        if (!r) return 0;
        RECT rc;
        // The page area lies 4 pixels inside the frame: a 200 by 100 client gives {4, 26, 196,
        // 96}. The lower limits keep a tiny window from producing an inverted rectangle; a client
        // of zero size gives the empty {4, 26, 4, 26}.
        GetClientRect(w, &rc);
        *r =
            RECT{4, kHeaderHeight + 4, std::max(4, int(rc.right) - 4), std::max(kHeaderHeight + 4, int(rc.bottom) - 4)};
        return 1;
    }
    default: return DefWindowProc(w, msg, wp, lp);
    }
}

}  // namespace

void RegisterGadgetControls() {
    RegisterStandardControls();
    app::RegisterGridClass();
    const struct {
        const char* name;
        WNDPROC proc;
    } classes[] = {{kSpinClass, SpinProc},
                   {kNumberEditClass, NumberEditProc},
                   {kSwatchClass, SwatchProc},
                   {kFaceButtonClass, FaceButtonProc},
                   {kTabsClass, TabsProc}};
    for (const auto& c : classes) {
        WNDCLASS wc;
        // Names already registered are skipped, so calling this more than once does not register a
        // class twice.
        if (GetClassInfo(nullptr, c.name, &wc)) continue;
        wc = WNDCLASS{};
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = c.proc;
        wc.lpszClassName = c.name;
        RegisterClass(wc);
    }
}

}  // namespace plat
