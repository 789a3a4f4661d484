// The font chooser of a caller's dialog template: the standard controls of the chooser (face,
// style and size boxes, the effects, the colour box and the sample) kept in step with one
// current font, behind the caller's hook.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/app_internal.h"
#include "gdi/gdi_internal.h"
#include "plat/app/commdlg.h"
#include "plat/app/dialog.h"
#include "plat/gdi.h"
#include "plat/window.h"

namespace plat {

namespace {

// Runs a font dialog built from a caller's template. ChooserProc fills the controls from the
// CHOOSEFONT when the dialog starts, then offers each message to the caller's hook before handling
// it itself. Current reads the controls back into a LOGFONT; the sample, the hook's query message
// and OK share it, so they agree on the font. Each open dialog has an entry in Choosers, from its
// initialisation to its destruction, which holds the caller's structure and the sample font.
struct Style {
    const char* name;
    LONG weight;
    BYTE italic;
};
// The order matters: Fill picks an entry by adding 2 for bold and 1 for italic, so bold italic is
// index 3.
constexpr Style kStyles[] = {
    {"Regular", FW_NORMAL, 0}, {"Italic", FW_NORMAL, 1}, {"Bold", FW_BOLD, 0}, {"Bold Italic", FW_BOLD, 1}};
constexpr int kSizes[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};

struct Colour {
    const char* name;
    COLORREF value;
};
constexpr Colour kColours[] = {
    {"Black", RGB(0, 0, 0)},       {"Maroon", RGB(128, 0, 0)},    {"Green", RGB(0, 128, 0)},
    {"Olive", RGB(128, 128, 0)},   {"Navy", RGB(0, 0, 128)},      {"Purple", RGB(128, 0, 128)},
    {"Teal", RGB(0, 128, 128)},    {"Gray", RGB(128, 128, 128)},  {"Silver", RGB(192, 192, 192)},
    {"Red", RGB(255, 0, 0)},       {"Lime", RGB(0, 255, 0)},      {"Yellow", RGB(255, 255, 0)},
    {"Blue", RGB(0, 0, 255)},      {"Fuchsia", RGB(255, 0, 255)}, {"Aqua", RGB(0, 255, 255)},
    {"White", RGB(255, 255, 255)},
};

// The structure belongs to the caller and must outlive the dialog; the sample font is owned here
// and deleted when replaced or when the dialog is destroyed.
struct Chooser {
    CHOOSEFONT* cf = nullptr;
    HFONT sample = nullptr;
};
std::unordered_map<HWND, Chooser>& Choosers() {
    static std::unordered_map<HWND, Chooser> m;
    return m;
}

LRESULT Item(HWND d, int id, UINT msg, WPARAM wp = 0, LPARAM lp = 0) { return SendDlgItemMessage(d, id, msg, wp, lp); }

// The entry of a box with that text (any case), added when the box lacks it.
void SelectText(HWND d, int id, const std::string& text) {
    // Starting at -1 makes the search cover the list from its first entry.
    LRESULT at = Item(d, id, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(text.c_str()));
    if (at == CB_ERR) at = Item(d, id, CB_ADDSTRING, 0, LPARAM(text.c_str()));
    Item(d, id, CB_SETCURSEL, WPARAM(at));
}

std::string SelectedText(HWND d, int id) {
    const LRESULT at = Item(d, id, CB_GETCURSEL);
    // With no entry chosen, the text typed in the box counts.
    if (at == CB_ERR) return GetDlgItemTextString(d, id);
    char text[256] = "";
    Item(d, id, CB_GETLBTEXT, WPARAM(at), LPARAM(text));
    return text;
}

// The font the controls show now, from the caller's as the base (its character set and pitch).
LOGFONT Current(HWND d, const CHOOSEFONT& cf, int* tenths) {
    LOGFONT lf = *cf.lpLogFont;
    const std::string face = SelectedText(d, FONT_FACE);
    // The copy below stops one byte short of the array, so this zero fill is what ends a long face
    // name with a null.
    std::memset(lf.lfFaceName, 0, sizeof lf.lfFaceName);
    std::strncpy(lf.lfFaceName, face.c_str(), sizeof lf.lfFaceName - 1);
    const std::string style = SelectedText(d, FONT_STYLE);
    // A style text that matches no entry keeps the weight and slant of the caller's font.
    for (const Style& s : kStyles)
        if (app::EqualNoCase(style, s.name)) {
            lf.lfWeight = s.weight;
            lf.lfItalic = s.italic;
        }
    // A size typed in the box counts in points, halves allowed; anything else keeps the start.
    // The size box's own text: a size typed over a chosen entry counts, as the box shows it.
    std::string size = GetDlgItemTextString(d, FONT_SIZE);
    if (size.empty()) size = SelectedText(d, FONT_SIZE);
    char* end = nullptr;
    const double points = std::strtod(size.c_str(), &end);
    // The fallback size in tenths of a point: the caller's point size if positive, else the one
    // its font height gives.
    int t = cf.iPointSize > 0 ? cf.iPointSize : app::TenthsOfHeight(lf.lfHeight);
    // Typing 10.5 gives 105 tenths. Text after the number is ignored, so "12pt" gives 120, while
    // an empty box, 0.5 or 2000 keeps the fallback.
    if (end != size.c_str() && points >= 1 && points <= 1638) t = int(points * 10 + 0.5);
    lf.lfHeight = app::HeightOfTenths(t);
    // A width of 0 lets the font mapper choose the width that suits the height.
    lf.lfWidth = 0;
    // Without CF_EFFECTS the check boxes are hidden, so the caller's strikeout and underline pass
    // through unchanged.
    if (cf.Flags & CF_EFFECTS) {
        lf.lfStrikeOut = IsDlgButtonChecked(d, FONT_STRIKEOUT) == BST_CHECKED ? 1 : 0;
        lf.lfUnderline = IsDlgButtonChecked(d, FONT_UNDERLINE) == BST_CHECKED ? 1 : 0;
    }
    if (tenths) *tenths = t;
    return lf;
}

void ShowSample(HWND d, Chooser& c) {
    const LOGFONT lf = Current(d, *c.cf, nullptr);
    HFONT f = CreateFontIndirect(lf);
    Item(d, FONT_SAMPLE, WM_SETFONT, WPARAM(f), TRUE);
    // The control takes the new font first; deleting the old one before that would leave it
    // drawing with a dead handle.
    if (c.sample) DeleteObject(c.sample);
    c.sample = f;
}

void Fill(HWND d, const CHOOSEFONT& cf) {
    for (const std::string& f : InstalledFaces()) Item(d, FONT_FACE, CB_ADDSTRING, 0, LPARAM(f.c_str()));
    if (!(cf.Flags & CF_APPLY))
        if (HWND w = GetDlgItem(d, FONT_APPLY)) ShowWindow(w, SW_HIDE);
    for (const Style& s : kStyles) Item(d, FONT_STYLE, CB_ADDSTRING, 0, LPARAM(s.name));
    for (int s : kSizes) Item(d, FONT_SIZE, CB_ADDSTRING, 0, LPARAM(std::to_string(s).c_str()));
    for (const Colour& c : kColours) {
        const LRESULT at = Item(d, FONT_COLOUR, CB_ADDSTRING, 0, LPARAM(c.name));
        // The colour is attached at the index the box returned, which need not be the table's
        // position if the box sorts its entries.
        Item(d, FONT_COLOUR, CB_SETITEMDATA, WPARAM(at), LPARAM(c.value));
    }
    const LOGFONT& lf = *cf.lpLogFont;
    // Without this flag the caller's face, style, height and effects are not shown as the start;
    // Arial, Regular and 10 points stand in, though a positive iPointSize still sets the size.
    const bool given = (cf.Flags & CF_INITTOLOGFONTSTRUCT) != 0;
    SelectText(d, FONT_FACE, given && lf.lfFaceName[0] ? lf.lfFaceName : "Arial");
    // Weights from FW_BOLD up show as Bold, so 800 reads back as 700.
    const bool bold = given && lf.lfWeight >= FW_BOLD, italic = given && lf.lfItalic;
    SelectText(d, FONT_STYLE, kStyles[(bold ? 2 : 0) + (italic ? 1 : 0)].name);
    const int tenths = cf.iPointSize > 0      ? cf.iPointSize
                       : given && lf.lfHeight ? app::TenthsOfHeight(lf.lfHeight)
                                              : 100;
    const int whole = tenths / 10;
    // 105 tenths show as "10.5" and 120 as "12", texts that Current turns back into the same
    // number.
    SelectText(d, FONT_SIZE,
               tenths % 10 ? std::to_string(whole) + "." + std::to_string(tenths % 10) : std::to_string(whole));
    if (!(cf.Flags & CF_EFFECTS)) {
        for (int id : {FONT_STRIKEOUT, FONT_UNDERLINE, FONT_COLOUR_LABEL, FONT_COLOUR})
            if (HWND w = GetDlgItem(d, id)) ShowWindow(w, SW_HIDE);
        return;
    }
    CheckDlgButton(d, FONT_STRIKEOUT, given && lf.lfStrikeOut ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(d, FONT_UNDERLINE, given && lf.lfUnderline ? BST_CHECKED : BST_UNCHECKED);
    // A colour outside the sixteen is kept as a "Custom" entry, so OK gives it back unchanged.
    const LRESULT n = Item(d, FONT_COLOUR, CB_GETCOUNT);
    LRESULT at = CB_ERR;
    for (LRESULT i = 0; i < n && at == CB_ERR; ++i)
        if (COLORREF(Item(d, FONT_COLOUR, CB_GETITEMDATA, WPARAM(i))) == cf.rgbColors) at = i;
    if (at == CB_ERR) {
        at = Item(d, FONT_COLOUR, CB_ADDSTRING, 0, LPARAM("Custom"));
        Item(d, FONT_COLOUR, CB_SETITEMDATA, WPARAM(at), LPARAM(cf.rgbColors));
    }
    Item(d, FONT_COLOUR, CB_SETCURSEL, WPARAM(at));
}

// Writes the result into the caller's structure before ending the dialog. The old point size is
// Current's fallback, so it is replaced only after Current has run. With no colour chosen the
// caller's colour stays.
void Accept(HWND d, CHOOSEFONT& cf) {
    int tenths = 0;
    *cf.lpLogFont = Current(d, cf, &tenths);
    cf.iPointSize = tenths;
    cf.nFontType = SCREEN_FONTTYPE;
    if (cf.Flags & CF_EFFECTS)
        if (const LRESULT at = Item(d, FONT_COLOUR, CB_GETCURSEL); at != CB_ERR)
            cf.rgbColors = COLORREF(Item(d, FONT_COLOUR, CB_GETITEMDATA, WPARAM(at)));
    EndDialog(d, IDOK);
}

std::intptr_t ChooserProc(HWND d, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_INITDIALOG) {
        // The controls are filled before the hook sees WM_INITDIALOG, so the hook can change what
        // is already there.
        Chooser& c = Choosers()[d];
        c.cf = reinterpret_cast<CHOOSEFONT*>(lp);
        Fill(d, *c.cf);
        ShowSample(d, c);
    }
    auto found = Choosers().find(d);
    // Messages that arrive before initialisation find no entry and get default handling.
    if (found == Choosers().end()) return FALSE;
    Chooser& c = found->second;
    CHOOSEFONT* cf = c.cf;
    if (cf && (cf->Flags & CF_ENABLEHOOK) && cf->lpfnHook && cf->lpfnHook(d, msg, wp, lp)) return TRUE;
    switch (msg) {
    case WM_INITDIALOG: return TRUE;
    // Lets the hook ask for the font as the controls show it now, before OK.
    case WM_CHOOSEFONT_GETLOGFONT:
        if (lp) *reinterpret_cast<LOGFONT*>(lp) = Current(d, *cf, nullptr);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wp)) {
        case IDOK: Accept(d, *cf); return TRUE;
        case IDCANCEL: EndDialog(d, IDCANCEL); return TRUE;
        case FONT_FACE:
        case FONT_STYLE:
        case FONT_SIZE:
        case FONT_STRIKEOUT:
        // The notification code is not looked at: whatever these controls report rebuilds the
        // sample.
        case FONT_UNDERLINE: ShowSample(d, c); return TRUE;
        default: return FALSE;
        }
    case WM_DESTROY:
        // The sample control gives up its font before that font is deleted.
        Item(d, FONT_SAMPLE, WM_SETFONT, 0, FALSE);
        if (c.sample) DeleteObject(c.sample);
        // Ends the life of c and found, so nothing may use them after this line.
        Choosers().erase(found);
        return FALSE;
    default: return FALSE;
    }
}

}  // namespace

namespace app {

// Blocks until the dialog ends, so a cf on the caller's stack is enough. Cancel and a dialog that
// could not be created both return FALSE.
BOOL ChooseFontFromTemplate(CHOOSEFONT* cf) {
    const std::intptr_t r = DialogBoxParam(cf->hInstance, cf->lpTemplateName, cf->hwndOwner, ChooserProc, LPARAM(cf));
    return r == IDOK ? TRUE : FALSE;
}

}  // namespace app

}  // namespace plat
