// The colour chooser of a caller's dialog template: the standard controls of the chooser (the
// grids of basic and custom colours, the hue and saturation field, the luminance bar, the
// sample and the six edits) kept in step with one current colour, behind the caller's hook.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/app_internal.h"
#include "plat/app/commdlg.h"
#include "plat/app/dialog.h"
#include "plat/app/gadgets.h"
#include "plat/gdi.h"
#include "plat/window.h"

namespace plat {

namespace {

constexpr int kHlsMax = 240, kRgbMax = 255;
// The first carries a count in wp and an array in lp, the third an index in wp and a colour in lp.
enum : UINT { CGM_SETCOLOURS = WM_USER + 1, CGM_GETCOLOUR = WM_USER + 2, CGM_SETCOLOUR = WM_USER + 3 };
enum : UINT { CFM_SETHLS = WM_USER + 11, CFM_GETVALUE = WM_USER + 12 };

struct Hls {
    // The order is hue, luminance, saturation, while the edits run hue, saturation, luminance.
    // Brace initialisers such as the one in ChooserProc depend on it.
    int h = 0, l = 0, s = 0;
};

// RGB and hue, luminance and saturation on the chooser's scale of 0 to 240.
Hls ToHls(COLORREF c) {
    const double r = GetRValue(c) / 255.0, g = GetGValue(c) / 255.0, b = GetBValue(c) / 255.0;
    const double mx = std::max({r, g, b}), mn = std::min({r, g, b}), l = (mx + mn) / 2;
    Hls out;
    out.l = int(std::lround(l * kHlsMax));
    if (mx == mn) {
        out.h = 160;  // grey: the chooser's hue of no colour
        return out;
    }
    // Past this point the channels differ, so neither divisor is zero. RGB(255, 0, 0) has l = 0.5
    // and s = 1, giving luminance 120 and saturation 240.
    const double d = mx - mn, s = l <= 0.5 ? d / (mx + mn) : d / (2 - mx - mn);
    // The largest channel picks the base of the hue in sixths of the circle: red 0, green 2, blue
    // 4. Pure blue gives 4 / 6, which is 160 on the scale.
    double h = mx == r ? (g - b) / d : mx == g ? 2 + (b - r) / d : 4 + (r - g) / d;
    h /= 6;
    if (h < 0) h += 1;
    // Rounding can reach 240, the same point of the circle as 0, so the remainder folds it back
    // into 0 to 239.
    out.h = int(std::lround(h * kHlsMax)) % kHlsMax;
    out.s = int(std::lround(s * kHlsMax));
    return out;
}

// Gives one channel from the low level m1, the high level m2 and a hue as a fraction of the
// circle. Callers shift the hue by a third at most, so one wrap either way is enough.
double HueToChannel(double m1, double m2, double h) {
    if (h < 0) h += 1;
    if (h > 1) h -= 1;
    if (h < 1.0 / 6) return m1 + (m2 - m1) * h * 6;
    if (h < 0.5) return m2;
    if (h < 2.0 / 3) return m1 + (m2 - m1) * (2.0 / 3 - h) * 6;
    return m1;
}

COLORREF FromHls(Hls v) {
    const double h = v.h / double(kHlsMax), l = v.l / double(kHlsMax), s = v.s / double(kHlsMax);
    // Without saturation the hue has no effect. Luminance 120 gives 127.5, which rounds to a grey
    // of 128.
    if (s == 0) {
        const int g = int(std::lround(l * kRgbMax));
        return RGB(g, g, g);
    }
    // m2 becomes the largest channel and m1 the smallest. Hue 0, luminance 120 and saturation 240
    // give m2 = 1 and m1 = 0, and so pure red.
    const double m2 = l <= 0.5 ? l * (1 + s) : l + s - l * s, m1 = 2 * l - m2;
    auto ch = [&](double off) { return int(std::lround(HueToChannel(m1, m2, h + off) * kRgbMax)); };
    return RGB(ch(1.0 / 3), ch(0), ch(-1.0 / 3));
}

// The 48 basic colours, in rows of eight.
const COLORREF kBasic[48] = {
    RGB(255, 128, 128), RGB(255, 255, 128), RGB(128, 255, 128), RGB(0, 255, 128),   RGB(128, 255, 255),
    RGB(0, 128, 255),   RGB(255, 128, 192), RGB(255, 128, 255), RGB(255, 0, 0),     RGB(255, 255, 0),
    RGB(128, 255, 0),   RGB(0, 255, 64),    RGB(0, 255, 255),   RGB(0, 128, 192),   RGB(128, 128, 192),
    RGB(255, 0, 255),   RGB(128, 64, 64),   RGB(255, 128, 64),  RGB(0, 255, 0),     RGB(0, 128, 128),
    RGB(0, 64, 128),    RGB(128, 128, 255), RGB(128, 0, 64),    RGB(255, 0, 128),   RGB(128, 0, 0),
    RGB(255, 128, 0),   RGB(0, 128, 0),     RGB(0, 128, 64),    RGB(0, 0, 255),     RGB(0, 0, 160),
    RGB(128, 0, 128),   RGB(128, 0, 255),   RGB(64, 0, 0),      RGB(128, 64, 0),    RGB(0, 64, 0),
    RGB(0, 64, 64),     RGB(0, 0, 128),     RGB(0, 0, 64),      RGB(64, 0, 64),     RGB(64, 0, 128),
    RGB(0, 0, 0),       RGB(128, 128, 0),   RGB(128, 128, 64),  RGB(128, 128, 128), RGB(64, 128, 128),
    RGB(192, 192, 192), RGB(64, 0, 64),     RGB(255, 255, 255)};

// ---- A grid of swatches: the basic or the custom colours.
struct Grid {
    std::vector<COLORREF> colours;
    // Index into colours, or -1 until a cell is clicked.
    int selected = -1;
};
// State is kept per window, keyed by its handle. GridProc adds the entry at WM_NCCREATE and erases
// it at WM_NCDESTROY.
std::unordered_map<HWND, Grid>& Grids() {
    static std::unordered_map<HWND, Grid> m;
    return m;
}
constexpr int kColumns = 8;

RECT CellOf(HWND w, const Grid& g, int i) {
    RECT rc;
    GetClientRect(w, &rc);
    // Rounds the rows up: 48 colours make 6 rows and 16 make 2. An empty grid counts as one row,
    // which keeps the division below valid.
    const int rows = std::max(1, int(g.colours.size() + kColumns - 1) / kColumns);
    const int cw = rc.right / kColumns, ch = rc.bottom / rows;
    return RECT{(i % kColumns) * cw, (i / kColumns) * ch, (i % kColumns + 1) * cw, (i / kColumns + 1) * ch};
}

LRESULT GridProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) Grids()[w] = Grid{};
    auto found = Grids().find(w);
    // Messages that come before WM_NCCREATE or after the entry is gone have no state to work on.
    if (found == Grids().end()) return DefWindowProc(w, msg, wp, lp);
    Grid& g = found->second;
    switch (msg) {
    case WM_NCDESTROY: Grids().erase(found); return DefWindowProc(w, msg, wp, lp);
    case CGM_SETCOLOURS: {
        const auto* c = reinterpret_cast<const COLORREF*>(lp);
        // The colours are copied, so the sender's array need not outlive the call.
        g.colours.assign(c, c + int(wp));
        InvalidateRect(w, nullptr, TRUE);
        return 0;
    }
    case CGM_SETCOLOUR:
        // An index out of range changes nothing.
        if (int(wp) >= 0 && int(wp) < int(g.colours.size())) g.colours[wp] = COLORREF(lp);
        InvalidateRect(w, nullptr, TRUE);
        return 0;
    // A value made by RGB fills only the low 24 bits, so -1 cannot be taken for a colour.
    case CGM_GETCOLOUR: return g.selected >= 0 ? LRESULT(g.colours[size_t(g.selected)]) : -1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(w, &ps);
        RECT rc;
        GetClientRect(w, &rc);
        app::FillColour(dc, rc, RGB(212, 208, 200));
        for (int i = 0; i < int(g.colours.size()); ++i) {
            RECT c = CellOf(w, g, i);
            RECT inner{c.left + 3, c.top + 3, c.right - 3, c.bottom - 3};
            app::FillColour(dc, inner, g.colours[size_t(i)]);
            // The swatch sits 3 pixels inside its cell. The selected one has its frame on the
            // cell's edge, which leaves a gap around the colour; the others are framed tightly.
            FrameRect(dc, i == g.selected ? &c : &inner, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        }
        EndPaint(w, &ps);
        return 0;
    }
    case WM_LBUTTONDOWN:
        for (int i = 0; i < int(g.colours.size()); ++i) {
            const RECT c = CellOf(w, g, i);
            if (GET_X_LPARAM(lp) >= c.left && GET_X_LPARAM(lp) < c.right && GET_Y_LPARAM(lp) >= c.top &&
                GET_Y_LPARAM(lp) < c.bottom) {
                g.selected = i;
                InvalidateRect(w, nullptr, TRUE);
                // Sent even when the same cell is clicked again, so a colour changed since then
                // can be picked afresh. The chooser answers by asking for CGM_GETCOLOUR.
                if (HWND p = GetParent(w)) SendMessage(p, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(w), 0), LPARAM(w));
            }
        }
        return 0;
    default: return DefWindowProc(w, msg, wp, lp);
    }
}

// ---- The hue and saturation field, or with style 1 the luminance bar of the current hue.
std::unordered_map<HWND, Hls>& Fields() {
    static std::unordered_map<HWND, Hls> m;
    return m;
}

LRESULT FieldProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    // Both kinds share this procedure; the lowest style bit tells the bar from the field.
    const bool bar = (GetWindowLongPtr(w, GWL_STYLE) & 1) != 0;
    switch (msg) {
    case WM_NCDESTROY: Fields().erase(w); return DefWindowProc(w, msg, wp, lp);
    case CFM_SETHLS:
        // Copied, since Show passes the address of a local variable.
        Fields()[w] = *reinterpret_cast<const Hls*>(lp);
        InvalidateRect(w, nullptr, TRUE);
        return 0;
    // Ten bits for each value, enough for 240: hue from bit 0, saturation from bit 10, luminance
    // from bit 20. ChooserProc unpacks the same layout.
    case CFM_GETVALUE: return LRESULT(Fields()[w].h | (Fields()[w].s << 10) | (Fields()[w].l << 20));
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(w, &ps);
        RECT rc;
        GetClientRect(w, &rc);
        const Hls cur = Fields()[w];
        // Colour is worked out once for each block of 4 by 4 pixels, which keeps the number of
        // fills down.
        const int step = 4;
        for (int y = 0; y < rc.bottom; y += step)
            for (int x = bar ? 0 : 0; x < rc.right; x += step) {
                Hls v = cur;
                if (bar) {
                    // The top row is 240 and the last row 0: in a bar 121 high, y = 60 gives 240 -
                    // 60 * 240 / 120 = 120. The lower bound of 1 avoids dividing by zero in a bar
                    // one pixel high.
                    v.l = kHlsMax - y * kHlsMax / std::max(1, int(rc.bottom) - 1);
                } else {
                    // Runs to 239 at the right edge, because 240 would be hue 0 again.
                    v.h = x * (kHlsMax - 1) / std::max(1, int(rc.right) - 1);
                    v.s = kHlsMax - y * kHlsMax / std::max(1, int(rc.bottom) - 1);
                    // The field is painted at middle luminance whatever the current one is, so its
                    // hues stay visible for very dark or light colours.
                    v.l = kHlsMax / 2;
                }
                app::FillColour(dc, RECT{x, y, x + step, y + step}, FromHls(v));
            }
        EndPaint(w, &ps);
        return 0;
    }
    case WM_LBUTTONDOWN: {
        RECT rc;
        GetClientRect(w, &rc);
        // A click changes only the values its control stands for. The others stay as the last
        // CFM_SETHLS left them, so a click in the bar keeps hue and saturation.
        Hls& v = Fields()[w];
        const int x = std::clamp(int(GET_X_LPARAM(lp)), 0, std::max(0, int(rc.right) - 1));
        const int y = std::clamp(int(GET_Y_LPARAM(lp)), 0, std::max(0, int(rc.bottom) - 1));
        if (bar) {
            v.l = kHlsMax - y * kHlsMax / std::max(1, int(rc.bottom) - 1);
        } else {
            v.h = x * (kHlsMax - 1) / std::max(1, int(rc.right) - 1);
            v.s = kHlsMax - y * kHlsMax / std::max(1, int(rc.bottom) - 1);
        }
        // The repaint comes by way of the parent, which reads CFM_GETVALUE and sends the new
        // colour back through Show.
        if (HWND p = GetParent(w)) SendMessage(p, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(w), 0), LPARAM(w));
        return 0;
    }
    default: return DefWindowProc(w, msg, wp, lp);
    }
}

// ---- The chooser.
struct Chooser {
    CHOOSECOLOR* cc = nullptr;
    COLORREF current = 0;
    // A working copy; the caller's array is written only on OK.
    COLORREF custom[16] = {};
    // The slot that the next added colour goes to, from 0 to 15.
    int nextCustom = 0;
    bool showing = false;  // the chooser writes its own edits
};
std::unordered_map<HWND, Chooser>& Choosers() {
    static std::unordered_map<HWND, Chooser> m;
    return m;
}

// Brings every control in line with c.current. The edit named by except is left alone, so that
// text being typed is not rewritten; 0 refreshes all six.
void Show(HWND d, Chooser& c, int except) {
    // Setting an edit's text raises EN_CHANGE, which would lead back into Edited. The flag makes
    // ChooserProc ignore those notifications until the controls are filled.
    c.showing = true;
    const Hls v = ToHls(c.current);
    const int values[6] = {v.h, v.s, v.l, GetRValue(c.current), GetGValue(c.current), GetBValue(c.current)};
    // Relies on the six edit ids being consecutive from COLOR_HUE, in the order of the values
    // array.
    for (int k = 0; k < 6; ++k)
        if (COLOR_HUE + k != except) SetDlgItemInt(d, COLOR_HUE + k, UINT(values[k]), FALSE);
    // Black goes out as 0x10000, a blue of 1, so the message never carries a zero colour.
    SendDlgItemMessage(d, COLOR_CURRENT, GM_SETSWATCH, c.current ? WPARAM(c.current) : 0x10000, 0);
    for (int id : {COLOR_RAINBOW, COLOR_LUMSCROLL}) SendDlgItemMessage(d, id, CFM_SETHLS, 0, LPARAM(&v));
    c.showing = false;
}

// An edit that holds a number of its range moves the colour; other text leaves it.
void Edited(HWND d, Chooser& c, int id) {
    BOOL ok = FALSE;
    const UINT n = GetDlgItemInt(d, id, &ok, FALSE);
    if (!ok) return;
    // The red, green and blue ids must follow the other three for this test to tell the two groups
    // apart.
    if (id >= COLOR_RED) {
        if (n > UINT(kRgbMax)) return;
        const int r = id == COLOR_RED ? int(n) : GetRValue(c.current),
                  g = id == COLOR_GREEN ? int(n) : GetGValue(c.current),
                  b = id == COLOR_BLUE ? int(n) : GetBValue(c.current);
        c.current = RGB(r, g, b);
    } else {
        if (n > UINT(kHlsMax)) return;
        // Only RGB is stored, so the other scale is worked out anew for each edit. A grey
        // therefore starts from hue 160 and saturation 0.
        Hls v = ToHls(c.current);
        (id == COLOR_HUE ? v.h : id == COLOR_SAT ? v.s : v.l) = int(n);
        c.current = FromHls(v);
    }
    Show(d, c, id);
}

std::intptr_t ChooserProc(HWND d, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_INITDIALOG) {
        // The state is made and the controls filled before the hook is called, so the hook finds a
        // complete dialog and can still alter it.
        Chooser& c = Choosers()[d];
        c.cc = reinterpret_cast<CHOOSECOLOR*>(lp);
        // Without CC_RGBINIT the chooser starts at black.
        c.current = (c.cc->Flags & CC_RGBINIT) ? c.cc->rgbResult : 0;
        if (c.cc->lpCustColors) std::copy(c.cc->lpCustColors, c.cc->lpCustColors + 16, c.custom);
        SendDlgItemMessage(d, COLOR_BOX1, CGM_SETCOLOURS, 48, LPARAM(kBasic));
        SendDlgItemMessage(d, COLOR_CUSTOM1, CGM_SETCOLOURS, 16, LPARAM(c.custom));
        Show(d, c, 0);
    }
    auto found = Choosers().find(d);
    // The dialog gets messages before WM_INITDIALOG and after WM_DESTROY, when it has no entry.
    if (found == Choosers().end()) return FALSE;
    Chooser& c = found->second;
    CHOOSECOLOR* cc = c.cc;
    // A nonzero answer from the hook ends the handling here, even for the OK button.
    if (cc && (cc->Flags & CC_ENABLEHOOK) && cc->lpfnHook && cc->lpfnHook(d, msg, wp, lp)) return TRUE;
    switch (msg) {
    case WM_INITDIALOG: return TRUE;
    case WM_COMMAND: {
        const int id = LOWORD(wp);
        switch (id) {
        case IDOK:
            // Results reach the caller's structure only here; the Cancel branch writes nothing to
            // it.
            cc->rgbResult = c.current;
            if (cc->lpCustColors) std::copy(c.custom, c.custom + 16, cc->lpCustColors);
            EndDialog(d, IDOK);
            return TRUE;
        case IDCANCEL: EndDialog(d, IDCANCEL); return TRUE;
        case COLOR_BOX1:
        case COLOR_CUSTOM1:
            // The grid gives -1 while no cell is selected, and the current colour then stays.
            if (const LRESULT v = SendDlgItemMessage(d, id, CGM_GETCOLOUR, 0, 0); v != -1) {
                c.current = COLORREF(v);
                Show(d, c, 0);
            }
            return TRUE;
        case COLOR_RAINBOW:
        case COLOR_LUMSCROLL: {
            const LRESULT packed = SendDlgItemMessage(d, id, CFM_GETVALUE, 0, 0);
            // The fields are hue, luminance, saturation, so the shifts run 0, 20, 10.
            c.current = FromHls(Hls{int(packed & 1023), int((packed >> 20) & 1023), int((packed >> 10) & 1023)});
            Show(d, c, 0);
            return TRUE;
        }
        case COLOR_ADD:
            c.custom[c.nextCustom] = c.current;
            SendDlgItemMessage(d, COLOR_CUSTOM1, CGM_SETCOLOUR, WPARAM(c.nextCustom), LPARAM(c.current));
            // After the sixteenth slot the next colour overwrites the first.
            c.nextCustom = (c.nextCustom + 1) % 16;
            return TRUE;
        default:
            if (id >= COLOR_HUE && id <= COLOR_BLUE && HIWORD(wp) == EN_CHANGE && !c.showing) Edited(d, c, id);
            return FALSE;
        }
    }
    case WM_DESTROY: Choosers().erase(found); return FALSE;
    default: return FALSE;
    }
}

void RegisterChooserControls() {
    const struct {
        const char* name;
        WNDPROC proc;
    } classes[] = {{kColourGridClass, GridProc}, {kColourFieldClass, FieldProc}};
    for (const auto& k : classes) {
        WNDCLASS wc;
        // A class that is already known is skipped, so registering before every dialog does no
        // harm.
        if (GetClassInfo(nullptr, k.name, &wc)) continue;
        wc = WNDCLASS{};
        wc.lpfnWndProc = k.proc;
        wc.lpszClassName = k.name;
        RegisterClass(wc);
    }
}

}  // namespace

namespace app {

// Runs the dialog modally, with cc reaching ChooserProc as the lp of WM_INITDIALOG. Both Cancel
// and a dialog that could not be created give FALSE.
BOOL ChooseColorFromTemplate(CHOOSECOLOR* cc) {
    RegisterChooserControls();
    RegisterGadgetControls();
    const std::intptr_t r = DialogBoxParam(cc->hInstance, cc->lpTemplateName, cc->hwndOwner, ChooserProc, LPARAM(cc));
    return r == IDOK ? TRUE : FALSE;
}

}  // namespace app

}  // namespace plat
