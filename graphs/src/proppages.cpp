// The colour, font and line-style pages of the Properties dialog: each loads the picked part's
// values from its segments, applies edits to them and keeps them in the report's records, and
// stores them as the default for that kind of part.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "gwbase.h"
#include "gwdrawing.h"
#include "gwstate.h"
#include "gwbuild.h"
#include "gwmarks.h"
#include "gwwindows.h"
#include "plat/app/gadgets.h"

namespace gw {

namespace {

// These three command ids are shared by all the pages: each page procedure tests them first in its
// WM_COMMAND case, so no page control may reuse the values.
constexpr int kApply = 1, kStore = 427, kReset = 385;

// Page messages go to the host first (slot 5) with the page's kind.
bool HostTakes(HWND page, UINT m, WPARAM wp, LPARAM lp, int kind) {
    // With no callback installed the page handles the message itself. A nonzero answer makes the
    // page procedure return at once, so a host that takes WM_INITDIALOG also keeps the page from
    // setting its context.
    auto cb = Lib().callbacks.setGraphSettingsCmdState;
    return cb && cb(page, m, wp, lp, kind) != 0;
}

}  // namespace

// Walks the page's children once in z-order, notes when it passes the focused one, and gives the
// focus to the first usable tab stop after it. There is no wrap-around: from the last tab stop the
// focus stays where it is.
void FocusNextControl(HWND page) {
    HWND focus = GetFocus();
    HWND next = nullptr;
    bool passed = false;
    for (HWND c = GetWindow(page, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        const bool stop = (GetWindowLongPtr(c, GWL_STYLE) & WS_TABSTOP) && IsWindowVisible(c) && IsWindowEnabled(c);
        if (passed && stop) {
            next = c;
            break;
        }
        // This test comes after the stop test so that the focused control is not chosen as its own
        // successor. IsChild covers a combo box, where the focus sits in its inner edit window and
        // not in the direct child of the page.
        if (c == focus || IsChild(c, focus)) passed = true;
    }
    if (next) SetFocus(next);
}

namespace {

// The result is negative when the segment belongs to no trace, so callers test it before indexing
// r->traces.
int TraceIndex(const PropertyContext* c) { return TraceOfSegment(c->report, c->segment); }

// ---- Colour page.
const int kSwatchIds[16] = {386, 387, 388, 390, 391, 389, 392, 393, 394, 395, 396, 397, 398, 399, 400, 401};
// Runs parallel to kSwatchIds, entry by entry. A COLORREF holds blue in the high byte and red in
// the low one, so 0x0000FF at index 4, control 391, is pure red.
const COLORREF kSwatchColours[16] = {0x000000, 0x808080, 0xC0C0C0, 0xFFFFFF, 0x0000FF, 0x000080, 0xFF00FF, 0x00FFFF,
                                     0x008000, 0x808000, 0x00FF00, 0xC0FF00, 0x800000, 0xFF0000, 0xF0C8A4, 0xFF8080};
// kRed, kTrackFirst and kPlaceFirst each start a run of three consecutive ids in the order red,
// green, blue; the code adds 0 to 2 to reach a component.
constexpr int kRed = 402, kTrackFirst = 406, kPlaceFirst = 409, kSample1 = 375, kSample2 = 430, kRadio1 = 431,
              kRadio2 = 432, kSelection = 412;

// The state of the colour page, a single instance, so one such page can be live at a time. The
// context is the pointer passed with WM_INITDIALOG; the page does not free it, and it must stay
// valid while commands arrive.
struct ColourPage {
    PropertyContext* context = nullptr;
    // colour1 belongs to the picked part. colour2 belongs to the second segment of a polar trace
    // and has no use for other parts.
    COLORREF colour1 = 0, colour2 = 0;
    HWND tracks[3] = {};
    HWND selection = nullptr;
    // True while the code itself writes the number fields. The EN_CHANGE messages this causes are
    // then ignored, which stops half-written colours from being taken as edits.
    bool showing = false;
} g_colour;

// The one case with two colours to edit; the second radio button and sample depend on it.
bool PolarTrace(const PropertyContext* c) { return c->kind == 0 && IsPolar(c->report); }

// Builds the colour from the three number fields, which are the source of truth, and stores it in
// colour1 or colour2 as the radio buttons say. Any code that fills the fields must therefore have
// the right radio button checked first.
void UpdateCurrent(HWND page) {
    // An empty field reads as 0, and the mask keeps each component within a byte: 300 would become
    // 44.
    const COLORREF c =
        RGB(GetDlgItemInt(page, kRed, nullptr, FALSE) & 0xFF, GetDlgItemInt(page, kRed + 1, nullptr, FALSE) & 0xFF,
            GetDlgItemInt(page, kRed + 2, nullptr, FALSE) & 0xFF);
    const bool second = PolarTrace(g_colour.context) && IsDlgButtonChecked(page, kRadio2) == BST_CHECKED;
    (second ? g_colour.colour2 : g_colour.colour1) = c;
    // Black is sent as 0x10000, a blue of 1, so the swatch never receives a zero value.
    SendDlgItemMessage(page, second ? kSample2 : kSample1, GM_SETSWATCH, c ? WPARAM(c) : 0x10000, 0);
}

// Puts a colour into the tracks and fields, then lets UpdateCurrent read it back and store it. It
// overwrites whichever colour the radio buttons select.
void ShowColour(HWND page, COLORREF c) {
    g_colour.showing = true;
    const int parts[3] = {GetRValue(c), GetGValue(c), GetBValue(c)};
    for (int k = 0; k < 3; ++k) {
        // A track is null when its placeholder was missing from the page. TBM_SETPOS sends no
        // WM_HSCROLL, so this does not come back as a user move.
        if (g_colour.tracks[k]) SendMessage(g_colour.tracks[k], TBM_SETPOS, TRUE, parts[k]);
        SetDlgItemInt(page, kRed + k, parts[k], FALSE);
    }
    g_colour.showing = false;
    UpdateCurrent(page);
}

// Reloads the page from the drawing, dropping unapplied edits. The attribute read depends on the
// part: kind 6 has its fill on the drawing itself, kind 7 on its segment, and the other kinds use
// the segment's line colour.
void ResetColour(HWND page) {
    const PropertyContext* c = g_colour.context;
    // The frame marks a picked swatch, and the colour loaded now need not match it.
    if (g_colour.selection) ShowWindow(g_colour.selection, SW_HIDE);
    GraphDrawing* d = c->drawing;
    if (c->kind == 6)
        g_colour.colour1 = COLORREF(GetDrawingAttribute(d, kFill));
    else if (c->kind == 7)
        g_colour.colour1 = COLORREF(GetSegmentAttribute(d, c->segment, kFill));
    else
        g_colour.colour1 = COLORREF(GetSegmentAttribute(d, c->segment, kColour));
    if (PolarTrace(c)) {
        g_colour.colour2 = COLORREF(GetSegmentAttribute(d, c->second, kColour));
        // The second button is checked before colour2 is shown so that UpdateCurrent files it
        // under colour2 and paints the second sample. Showing it with the first button checked
        // would overwrite colour1. The page then ends on the first colour.
        CheckRadioButton(page, kRadio1, kRadio2, kRadio2);
        ShowColour(page, g_colour.colour2);
        CheckRadioButton(page, kRadio1, kRadio2, kRadio1);
    }
    ShowColour(page, g_colour.colour1);
}

// Changes the drawing and the report's record together for most kinds, so the new colour both
// shows and is kept.
void ApplyColour(const PropertyContext* c) {
    GraphReport* r = c->report;
    GraphDrawing* d = c->drawing;
    const COLORREF c1 = g_colour.colour1;
    switch (c->kind) {
    case 0: {
        SetSegmentAttribute(d, c->segment, kColour, c1);
        StoreObjectAttribute(r, 0, c->segment, kColour, c1);
        if (IsPolar(r)) {
            SetSegmentAttribute(d, c->second, kColour, g_colour.colour2);
            StoreObjectAttribute(r, 0, c->second, kColour, g_colour.colour2);
        }
        // The trace's symbols and contour labels live in segments of their own, and they must be
        // recoloured along with the line when the report shows them.
        const int i = TraceIndex(c);
        if (i < 0) return;
        if (r->symbols) SetSegmentAttribute(d, r->traces[i]->segments[kSegSymbol], kColour, c1);
        if (r->traceLabels) SetSegmentAttribute(d, r->traces[i]->segments[kSegContourLabel], kColour, c1);
        PaintTraceLegendWin(r);
        return;
    }
    case 6:
        // For the background no attribute is set directly. The record must hold the new colour
        // before UpdateGraphicWindowAttributes is called on the frame.
        StoreObjectAttribute(r, 6, c->segment, kColour, c1);
        UpdateGraphicWindowAttributes(r, r->frame, 1);
        PaintTraceLegendWin(r);
        return;
    case 7:
        // Kind 7 is a filled area: the page's colour becomes its fill, while its outline is set to
        // black with width 1. The fill colour alone goes into the record.
        SetSegmentAttribute(d, c->segment, kColour, 0);
        SetSegmentAttribute(d, c->segment, kFill, c1);
        SetSegmentAttribute(d, c->segment, kFillMode, kFillSolid);
        SetSegmentAttribute(d, c->segment, kWidth, 1);
        StoreObjectAttribute(r, 7, c->segment, kFill, c1);
        PaintTraceLegendWin(r);
        return;
    default:
        SetSegmentAttribute(d, c->segment, kColour, c1);
        StoreObjectAttribute(r, c->kind, c->segment, kColour, c1);
        return;
    }
}

// Searches the report's grid list for the segment and returns that grid's kind, or -1 when no grid
// owns it. Nodes without a grid are passed over.
int GridKindOf(const GraphReport* r, int segment) {
    for (const GridNode* n = r->gridList; n; n = n->next)
        if (n->grid && n->grid->segment == segment) return n->grid->kind;
    return -1;
}

// Returns a slot from 0 to 4, or -1 when no axis owns the segment. Empty slots are allowed.
int AxisIndexOf(const GraphReport* r, int segment) {
    for (int k = 0; k < 5; ++k)
        if (r->axes[k] && r->axes[k]->segment == segment) return k;
    return -1;
}

// Writes the page's colour as a default without touching the drawing. Traces have their own entry
// by trace index; every other kind is mapped to one entry of the shared colour table.
void StoreColour(const PropertyContext* c) {
    GraphReport* r = c->report;
    if (c->kind == 0) {
        const int i = TraceIndex(c);
        if (i < 0) return;
        // The pair always has two elements. Outside a polar report the second is a filler, and the
        // last argument passed below is 0 instead of 1.
        const COLORREF pair[2] = {g_colour.colour1, IsPolar(r) ? g_colour.colour2 : COLORREF(0xFFFF)};
        INIWriteGraphicsTraceColor(i, pair, IsPolar(r) ? 1 : 0);
        return;
    }
    int entry = -1;
    // Entries for grids and axes are computed by offset: in a polar report a grid of kind 3 goes
    // to kItemGridKind0 + 3. A grid or axis that is not found leaves the entry at -1.
    switch (c->kind) {
    case 1:
        if (!IsPolar(r))
            entry = kItemMajorGrid;
        else if (const int k = GridKindOf(r, c->segment); k >= 0 && k < 8)
            entry = kItemGridKind0 + k;
        break;
    case 2: entry = kItemMinorGrid; break;
    case 3: entry = kItemTitles; break;
    case 5:
        if (IsPolar(r))
            entry = c->segment == r->rhoAxisSegment ? kItemRhoAxis : kItemCircularAxis;
        else if (const int k = AxisIndexOf(r, c->segment); k >= 0)
            entry = kItemXAxis + k;
        break;
    case 6: entry = kItemBackground; break;
    case 7: entry = kItemContrast; break;
    case 8:
        entry = kItemLabels;
        // Labels also change in the report's own items, so this report sees the new default too.
        r->items[kItemLabels].colour = g_colour.colour1;
        break;
    default: break;
    }
    if (entry < 0) return;
    COLORREF colours[kItemCount];
    // The table is written as a whole, so it is read first and one entry replaced; without the
    // read the other defaults would be lost.
    INIReadGraphicsColor(colours);
    colours[entry] = g_colour.colour1;
    INIWriteGraphicsColor(colours);
}

// One-time setup of the page: paints the swatches and creates the three tracks over their
// placeholder controls. Running it twice on a live page would create a second set of tracks.
void SetUpColour(HWND page) {
    for (int k = 0; k < 16; ++k)
        SendDlgItemMessage(page, kSwatchIds[k], GM_SETSWATCH, kSwatchColours[k] ? WPARAM(kSwatchColours[k]) : 0x10000,
                           0);
    InitCommonControls();
    for (int k = 0; k < 3; ++k) {
        // Without a placeholder the track stays null, and the number field still works alone.
        HWND place = GetDlgItem(page, kPlaceFirst + k);
        if (!place) continue;
        RECT pr;
        GetWindowRect(place, &pr);
        // GetWindowRect gives screen coordinates, but a child window is placed in its parent's
        // client coordinates.
        POINT tl{pr.left, pr.top};
        ScreenToClient(page, &tl);
        // The track sits two pixels inside the placeholder on every side, so a width of 104 gives
        // 100. The lower bound of 1 keeps a tiny placeholder from yielding a zero or negative
        // size.
        g_colour.tracks[k] =
            CreateWindowEx(0, kTrackbarClass, "", WS_CHILD | WS_VISIBLE, tl.x + 2, tl.y + 2,
                           std::max(1, int(pr.right - pr.left) - 4), std::max(1, int(pr.bottom - pr.top) - 4), page,
                           reinterpret_cast<HMENU>(std::intptr_t(kTrackFirst + k)), nullptr, nullptr);
        if (g_colour.tracks[k]) SendMessage(g_colour.tracks[k], TBM_SETRANGE, TRUE, MAKELONG(0, 255));
    }
}

void ShowColourControls(HWND page) {
    const int show = PolarTrace(g_colour.context) ? SW_SHOW : SW_HIDE;
    for (int id : {kSample2, kRadio1, kRadio2}) ShowWindow(GetDlgItem(page, id), show);
}

// Frames the clicked swatch and makes its colour the current one. An id that matches no swatch
// does nothing.
void PickSwatch(HWND page, int id) {
    for (int k = 0; k < 16; ++k) {
        if (kSwatchIds[k] != id) continue;
        HWND s = GetDlgItem(page, id);
        RECT wr;
        GetWindowRect(s, &wr);
        POINT tl{wr.left, wr.top};
        ScreenToClient(page, &tl);
        // The frame is four pixels larger than the swatch and starts two up and left. A 20 by 20
        // swatch at (50, 30) gets a 24 by 24 frame at (48, 28), leaving a two pixel border
        // visible.
        const int w = wr.right - wr.left + 4, h = wr.bottom - wr.top + 4;
        // Created hidden on the first pick and moved on later ones; WM_DESTROY removes it.
        if (!g_colour.selection)
            g_colour.selection = CreateWindowEx(0, kSwatchClass, "", WS_CHILD, 0, 0, 1, 1, page,
                                                reinterpret_cast<HMENU>(std::intptr_t(kSelection)), nullptr, nullptr);
        if (g_colour.selection) {
            SetWindowPos(g_colour.selection, HWND_BOTTOM, tl.x - 2, tl.y - 2, w, h, SWP_SHOWWINDOW);
            // The swatch over its frame, whatever order the display made them in.
            SetWindowPos(s, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        }
        ShowColour(page, kSwatchColours[k]);
    }
}

// ---- Font page.
constexpr int kFace = 413, kStyle = 414, kSize = 415, kSampleFrame = 416, kSample = 417;

// The state of the font page, again a single instance. UpdateSample refreshes the font from the
// controls, and AppliedFont builds on it, so every change to a control must be followed by
// UpdateSample.
struct FontPage {
    PropertyContext* context = nullptr;
    LOGFONT font;  // the page's font, its height the point size
    // Owned by the page. The sample control uses it without owning it, so it is deleted when
    // replaced and when the page is destroyed.
    HFONT display = nullptr;
    std::string face;  // the face whose styles and sizes are listed
} g_font;

// Prefers the selected list item over the edit text, because during CBN_SELCHANGE the edit part of
// a combo box still shows the old text. With no selection the typed text counts; text that is no
// number gives 0.
int SizeOf(HWND page) {
    char text[32] = "";
    const LRESULT i = SendDlgItemMessage(page, kSize, CB_GETCURSEL, 0, 0);
    if (i >= 0)
        SendDlgItemMessage(page, kSize, CB_GETLBTEXT, WPARAM(i), LPARAM(text));
    else
        GetDlgItemText(page, kSize, text, sizeof text);
    return std::atoi(text);
}

// Selects the item that equals the text, ignoring case, and falls back to the first item when
// there is none.
void SelectText(HWND page, int id, const std::string& text) {
    LRESULT i = SendDlgItemMessage(page, id, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(text.c_str()));
    if (i < 0) i = 0;
    SendDlgItemMessage(page, id, CB_SETCURSEL, WPARAM(i), 0);
}

// A size in the size list, in order.
void SelectSize(HWND page, int size) {
    const std::string text = std::to_string(size);
    // A size already listed is not inserted again, so repeated calls keep the list free of
    // duplicates.
    if (SendDlgItemMessage(page, kSize, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(text.c_str())) < 0) {
        const int n = int(SendDlgItemMessage(page, kSize, CB_GETCOUNT, 0, 0));
        int at = n;
        for (int i = 0; i < n; ++i) {
            char item[16] = "";
            SendDlgItemMessage(page, kSize, CB_GETLBTEXT, WPARAM(i), LPARAM(item));
            // Compares as numbers, since as text "8" would sort after "10". With 8, 10 and 12
            // listed, 11 goes in at index 2, before 12; a size above all others goes to the end.
            if (std::atoi(item) > size) {
                at = i;
                break;
            }
        }
        SendDlgItemMessage(page, kSize, CB_INSERTSTRING, WPARAM(at), LPARAM(text.c_str()));
    }
    SelectText(page, kSize, text);
}

// The sizes and styles of one face, as the system enumerates them.
struct FaceStyles {
    // Styles keep the order of enumeration, while sizes stay ascending; neither holds duplicates,
    // since AddStyle checks before inserting.
    std::vector<std::string> styles;
    std::vector<int> sizes;
};

// Enumeration callback; data carries the combo box handle. It returns 1 in each case because 0
// would end the enumeration.
int AddFace(const ENUMLOGFONTEX* f, const NEWTEXTMETRICEX*, DWORD type, LPARAM data) {
    if (!(type & (RASTER_FONTTYPE | TRUETYPE_FONTTYPE))) return 1;
    SendMessage(reinterpret_cast<HWND>(data), CB_ADDSTRING, 0, LPARAM(f->elfLogFont.lfFaceName));
    return 1;
}

// Called for each style of one face, with data pointing to the FaceStyles being collected. It adds
// the style name once and merges the sizes this font offers.
int AddStyle(const ENUMLOGFONTEX* f, const NEWTEXTMETRICEX*, DWORD type, LPARAM data) {
    auto* out = reinterpret_cast<FaceStyles*>(data);
    // The enumerated style name is meaningful for TrueType fonts; for raster fonts the name is
    // worked out from the font's attributes.
    const std::string style = type & TRUETYPE_FONTTYPE ? std::string(f->elfStyle) : StyleText(f->elfLogFont);
    if (std::find(out->styles.begin(), out->styles.end(), style) == out->styles.end()) out->styles.push_back(style);
    const int h = std::min(int(f->elfLogFont.lfHeight), Lib().fontSizeLimit);
    auto add = [out](int size) {
        const auto at = std::lower_bound(out->sizes.begin(), out->sizes.end(), size);
        if (at == out->sizes.end() || *at != size) out->sizes.insert(at, size);
    };
    add(h);
    // A scalable face gets smaller sizes too, in steps of two while above 9: a height of 16 lists
    // 16, 14, 12 and 10. A raster face lists just the heights it really has.
    for (int k = h - 2; type & TRUETYPE_FONTTYPE && k > 9; k -= 2) add(k);
    return 1;
}

// The face list: every installed raster or scalable face.
void FillFaces(HWND page) {
    HWND box = GetDlgItem(page, kFace);
    SendMessage(box, CB_RESETCONTENT, 0, 0);
    const PropertyContext* c = g_font.context;
    // With no graph window the handle is null, and GetDC then returns the DC of the screen.
    HWND window = c && c->report ? c->report->graphicChild : nullptr;
    HDC dc = GetDC(window);
    LOGFONT any;
    any.lfCharSet = ANSI_CHARSET;
    EnumFontFamiliesEx(dc, &any, AddFace, LPARAM(box), 0);
    ReleaseDC(window, dc);
    // Marks the style and size lists as belonging to no face until FillSizes runs again.
    g_font.face.clear();
}

// The styles and sizes of the face shown, the first of each chosen.
void FillSizes(HWND page) {
    char face[32] = "";
    GetDlgItemText(page, kFace, face, sizeof face);
    // Remembered so that FontPageProc refills the lists only when the face differs, and keeps the
    // chosen style and size otherwise.
    g_font.face = face;
    SendDlgItemMessage(page, kSize, CB_RESETCONTENT, 0, 0);
    SendDlgItemMessage(page, kStyle, CB_RESETCONTENT, 0, 0);
    FaceStyles found;
    LOGFONT lf;
    lf.lfCharSet = ANSI_CHARSET;
    std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", face);
    HDC dc = GetDC(nullptr);
    EnumFontFamiliesEx(dc, &lf, AddStyle, LPARAM(&found), 0);
    ReleaseDC(nullptr, dc);
    for (const std::string& st : found.styles) SendDlgItemMessage(page, kStyle, CB_ADDSTRING, 0, LPARAM(st.c_str()));
    for (int h : found.sizes) SendDlgItemMessage(page, kSize, CB_ADDSTRING, 0, LPARAM(std::to_string(h).c_str()));
    SendDlgItemMessage(page, kStyle, CB_SETCURSEL, 0, 0);
    SendDlgItemMessage(page, kSize, CB_SETCURSEL, 0, 0);
}

std::string FaceShown(HWND page) {
    char face[32] = "";
    GetDlgItemText(page, kFace, face, sizeof face);
    return face;
}

// Rebuilds g_font.font from the face, style and size controls, then shows a scaled copy in the
// sample. After it runs, the font's height is in points, which AppliedFont relies on.
void UpdateSample(HWND page) {
    char face[32] = "", style[32] = "";
    GetDlgItemText(page, kFace, face, sizeof face);
    GetDlgItemText(page, kStyle, style, sizeof style);
    std::snprintf(g_font.font.lfFaceName, sizeof g_font.font.lfFaceName, "%s", face);
    // The style is recognised by words in its name: "Bold Italic" gives italic and weight 700, and
    // a name with neither word gives an upright 400.
    g_font.font.lfItalic = std::strstr(style, "Italic") ? 1 : 0;
    g_font.font.lfWeight = std::strstr(style, "Bold") ? 700 : 400;
    // Zero lets the system choose the natural width for the height; a width kept from the old font
    // would distort the new one.
    g_font.font.lfWidth = 0;
    g_font.font.lfHeight = SizeOf(page);
    LOGFONT shown = g_font.font;
    const int code = GetScreenResolution();
    // Scales the copy alone, so the stored size remains in points. A size of 12 becomes 16 for
    // code 2, stays 12 for code 1 and becomes 20 for any other code.
    shown.lfHeight = code == 2 ? shown.lfHeight * 4 / 3 : code == 1 ? shown.lfHeight : shown.lfHeight * 5 / 3;
    if (g_font.display) DeleteObject(g_font.display);
    g_font.display = CreateFontIndirect(shown);
    SendDlgItemMessage(page, kSample, WM_SETFONT, WPARAM(g_font.display), TRUE);
}

// Loads the part's current font into the controls. The order matters: FillSizes reads the face
// shown and resets the other two lists, so the face comes first and the style and size after it.
void ResetFont(HWND page) {
    const PropertyContext* c = g_font.context;
    LOGFONT lf;
    GetSegmentFont(c->drawing, c->segment, &lf);
    LOGFONT positive = lf;
    // Flips the sign for the conversion: a segment height of -16 is passed as 16.
    positive.lfHeight = -lf.lfHeight;
    const int points = iLogicalToPointsize(c->report->graphicChild, &positive);
    // Keeps the attributes that have no control here, such as the character set. The height is
    // still in logical units until UpdateSample replaces it below.
    g_font.font = lf;
    SelectText(page, kFace, lf.lfFaceName);
    FillSizes(page);
    SelectText(page, kStyle, StyleText(lf));
    SelectSize(page, points);
    UpdateSample(page);
}

// Turns the page's font into one the drawing can use: points become a logical height for the graph
// window. The minus sign asks for character height, not cell height, and the rotation is cleared.
LOGFONT AppliedFont(const PropertyContext* c) {
    LOGFONT lf = g_font.font;
    lf.lfHeight = -iPointSizeToLogical(c->report->graphicChild, int(g_font.font.lfHeight));
    lf.lfEscapement = 0;
    return lf;
}

void ApplyFont(const PropertyContext* c) {
    const LOGFONT lf = AppliedFont(c);
    SetSegmentAttribute(c->drawing, c->segment, kFont, reinterpret_cast<std::intptr_t>(&lf));
    StoreObjectAttribute(c->report, c->kind, c->segment, kFont, reinterpret_cast<std::intptr_t>(&lf));
}

// Writes the default font for the kind of part, giving both the logical font and its point size.
// Kinds with no case here store nothing.
void StoreFont(const PropertyContext* c) {
    GraphReport* r = c->report;
    LOGFONT lf = AppliedFont(c);
    const int points = int(g_font.font.lfHeight);
    switch (c->kind) {
    case 1:
        if (!IsPolar(r))
            INIWriteGraphMajorFont(&lf, points);
        else if (const int k = GridKindOf(r, c->segment); k >= 0 && k < 8)
            INIWritePolarGridFont(k, &lf, points);
        break;
    case 3: INIWriteGraphTitleFont(&lf, points); break;
    case 5:
        // The axis number tells the writer which entry is meant: -1 for the rho axis and -2 for
        // the circular one in a polar report, otherwise the slot from 0 to 4.
        if (IsPolar(r))
            INIWriteGraphAxisFont(c->segment == r->rhoAxisSegment ? -1 : -2, &lf, points);
        else if (const int k = AxisIndexOf(r, c->segment); k >= 0)
            INIWriteGraphAxisFont(k, &lf, points);
        break;
    case 8:
        INIWriteGraphSubtitleFont(&lf, points);
        r->items[kItemLabels].font = lf;
        break;
    default: break;
    }
}

// ---- Line-style page.
constexpr int kWidthBox = 418, kStyleFirst = 419, kInterval = 433, kShowSymbols = 434, kApplyAll = 440, kFillList = 438,
              kFillLabel = 439, kTraceLabels = 442;
const int kSymbolControls[] = {433, 434, 435, 436, 440};
// Maps a row of the fill list to its fill mode. 500 is solid in the trace's colour and 600 solid
// in the plot's colour; the values 0 to 5 are hatch styles that DrawFillItem passes to
// CreateHatchBrush.
const int kFillModes[8] = {500, 600, 3, 4, 5, 2, 0, 1};

// The state of the line page. A style other than 0, the solid pen, goes with a width of 1;
// PickStyle keeps the two in step.
struct LinePage {
    PropertyContext* context = nullptr;
    int style = 0, width = 1;
} g_line;

// Tells whether the part is a trace whose draw kind (2, 3 or 6) has a fill to choose. The index is
// checked before use because a part that is no trace gives a negative one.
bool BarTrace(const PropertyContext* c) {
    const int i = TraceIndex(c);
    if (c->kind != 0 || i < 0) return false;
    const int k = c->report->traces[i]->drawKind;
    return k == 2 || k == 3 || k == 6;
}

void PickStyle(HWND page, int style) {
    g_line.style = style;
    // GDI draws dashed and dotted pens only at width 1 and turns wider ones solid, so picking such
    // a style resets the width and locks its field.
    if (style != 0) {
        g_line.width = 1;
        int one = 1;
        SendDlgItemMessage(page, kWidthBox, GM_SETVALUE, 0, LPARAM(&one));
    }
    EnableEditControl(page, kWidthBox, style == 0);
}

// Fills the page from the segment and the report, and shows just the controls that suit the part.
// It serves both the first display and the reset command, so it sets both outcomes of every show
// or enable choice it makes.
void LoadLine(HWND page) {
    const PropertyContext* c = g_line.context;
    GraphReport* r = c->report;
    const int width = GetSegmentAttribute(c->drawing, c->segment, kWidth);
    g_line.style = GetSegmentAttribute(c->drawing, c->segment, kPenStyle);
    const bool trace = c->kind == 0;
    for (int id : kSymbolControls) ShowWindow(GetDlgItem(page, id), trace ? SW_SHOW : SW_HIDE);
    ShowWindow(GetDlgItem(page, kTraceLabels), trace && bIsContourPlot(r) ? SW_SHOW : SW_HIDE);
    const bool bar = BarTrace(c);
    ShowWindow(GetDlgItem(page, kFillList), bar ? SW_SHOW : SW_HIDE);
    ShowWindow(GetDlgItem(page, kFillLabel), bar ? SW_SHOW : SW_HIDE);
    if (trace) {
        int interval = r->symbolInterval;
        SendDlgItemMessage(page, kInterval, GM_SETVALUE, 0, LPARAM(&interval));
        CheckDlgButton(page, kShowSymbols, r->symbols ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(page, kApplyAll, ReadIniLineApplyAllFlag() ? BST_CHECKED : BST_UNCHECKED);
        EnableEditControl(page, kInterval, r->symbols != 0);
        CheckDlgButton(page, kTraceLabels, r->traceLabels ? BST_CHECKED : BST_UNCHECKED);
        // Traces in a polar report are limited to the solid style, so the other four buttons are
        // disabled.
        for (int s = 1; s <= 4; ++s) EnableWindow(GetDlgItem(page, kStyleFirst + s), !IsPolar(r));
    }
    for (int s = 0; s <= 4; ++s) SendDlgItemMessage(page, kStyleFirst + s, BM_SETCHECK, s == g_line.style, 0);
    g_line.width = width;
    SendDlgItemMessage(page, kWidthBox, GM_SETVALUE, 0, LPARAM(&g_line.width));
    EnableEditControl(page, kWidthBox, g_line.style == 0);
    if (bar) {
        SendDlgItemMessage(page, kFillList, LB_RESETCONTENT, 0, 0);
        const int mode = GetSegmentAttribute(c->drawing, c->segment, kFillMode);
        for (int k = 0; k < 8; ++k) {
            // The rows have no text since DrawFillItem paints them; their position is what counts,
            // matching kFillModes.
            SendDlgItemMessage(page, kFillList, LB_ADDSTRING, 0, LPARAM(""));
            SendDlgItemMessage(page, kFillList, LB_SETITEMDATA, WPARAM(k), kFillModes[k]);
            // A mode outside the table leaves no row selected, and applying or storing then leaves
            // the fill as it was.
            if (kFillModes[k] == mode) SendDlgItemMessage(page, kFillList, LB_SETCURSEL, WPARAM(k), 0);
        }
    }
}

// The variable starts at the last known width, which stays in effect if the control gives no
// value; the result is at least 1.
int PageWidth(HWND page) {
    int w = g_line.width;
    SendDlgItemMessage(page, kWidthBox, GM_GETVALUE, 0, LPARAM(&w));
    return std::max(1, w);
}

// Applies style and width to the segment and its record. For a trace it goes on to the symbols,
// the apply-to-all choice, the fill and the contour labels, and repaints the legend last.
void ApplyLine(HWND page) {
    const PropertyContext* c = g_line.context;
    GraphReport* r = c->report;
    GraphDrawing* d = c->drawing;
    const int width = PageWidth(page);
    // In a polar report the part's second segment takes the same style and width; elsewhere
    // kNoSegment fills the place and is skipped.
    for (int seg : {c->segment, IsPolar(r) ? c->second : kNoSegment}) {
        if (seg == kNoSegment) continue;
        SetSegmentAttribute(d, seg, kPenStyle, g_line.style);
        SetSegmentAttribute(d, seg, kWidth, width);
        StoreObjectAttribute(r, c->kind, seg, kPenStyle, g_line.style);
        StoreObjectAttribute(r, c->kind, seg, kWidth, width);
    }
    if (!IsPolar(r) && g_line.style == 0 && c->kind != 0) SetSegmentAttribute(d, r->rectContrastSegment, kWidth, width);
    if (c->kind != 0) return;
    const bool all = IsDlgButtonChecked(page, kApplyAll) == BST_CHECKED;
    WriteIniLineApplyAllFlag(all);
    int interval = r->symbolInterval;
    SendDlgItemMessage(page, kInterval, GM_GETVALUE, 0, LPARAM(&interval));
    SetSymbols(r, std::max(1, interval), IsDlgButtonChecked(page, kShowSymbols) == BST_CHECKED ? 1 : 0);
    if (all) {
        // Holds 26 pairs of width and style: rows 0 to 15 for the traces, 16 and 17 for the major
        // and minor grid, 18 to 25 for the eight polar grid kinds. Width sits at the even index,
        // style at the odd one.
        int table[26 * 2];
        for (int j = 0; j < 16; ++j) table[2 * j] = width, table[2 * j + 1] = g_line.style;
        // The grids are read back from their stored defaults, so applying to all traces does not
        // give them the trace's style.
        INIReadGridLineStyle(1, &table[33], &table[32]);
        INIReadGridLineStyle(0, &table[35], &table[34]);
        for (int k = 0; k < 8; ++k) INIReadPolarGridLineStyle(k, &table[2 * (18 + k) + 1], &table[2 * (18 + k)]);
        ApplyLineStyles(r, table);
    }
    if (BarTrace(c))
        if (const LRESULT i = SendDlgItemMessage(page, kFillList, LB_GETCURSEL, 0, 0); i >= 0) {
            SetSegmentAttribute(d, c->segment, kFillMode, kFillModes[i]);
            StoreObjectAttribute(r, 0, c->segment, kFillMode, kFillModes[i]);
        }
    if (bIsContourPlot(r)) {
        const int labels = IsDlgButtonChecked(page, kTraceLabels) == BST_CHECKED ? 1 : 0;
        // The frame is updated for the labels only when the setting really changed.
        if (labels != r->traceLabels) {
            r->traceLabels = labels;
            UpdateGraphicWindowAttributes(r, r->frame, 1);
        }
    }
    PaintTraceLegendWin(r);
}

// Saves the page's values as defaults and leaves the graph alone. Grids store style and width;
// kinds other than traces and grids store nothing.
void StoreLine(HWND page) {
    const PropertyContext* c = g_line.context;
    GraphReport* r = c->report;
    const int width = PageWidth(page);
    switch (c->kind) {
    case 0: {
        const bool all = IsDlgButtonChecked(page, kApplyAll) == BST_CHECKED;
        WriteIniLineApplyAllFlag(all);
        if (all)
            for (int j = 0; j < 16; ++j) INIWriteTraceLineStyle(j, g_line.style, width);
        if (const int i = TraceIndex(c); i >= 0) {
            // The trace's own entry is written whether or not all sixteen were.
            INIWriteTraceLineStyle(i, g_line.style, width);
            if (BarTrace(c))
                if (const LRESULT k = SendDlgItemMessage(page, kFillList, LB_GETCURSEL, 0, 0); k >= 0)
                    INIWriteTraceFillStyle(i, kFillModes[k]);
        }
        int interval = r->symbolInterval;
        SendDlgItemMessage(page, kInterval, GM_GETVALUE, 0, LPARAM(&interval));
        WriteIniSymbolInterval(interval);
        WriteIniSymbolFlag(IsDlgButtonChecked(page, kShowSymbols) == BST_CHECKED);
        if (bIsContourPlot(r)) WriteIniTraceLabelFlag(IsDlgButtonChecked(page, kTraceLabels) == BST_CHECKED);
        return;
    }
    case 1:
        if (!IsPolar(r))
            INIWriteGridLineStyle(1, g_line.style, width);
        else if (const int k = GridKindOf(r, c->segment); k >= 0 && k < 8)
            INIWritePolarGridLineStyle(k, g_line.style, width);
        return;
    case 2: INIWriteGridLineStyle(0, g_line.style, width); return;
    default: return;
    }
}

// Paints one row of the fill list: a background showing the selection, then a framed box filled as
// a trace with this mode would look, in the current trace and plot colours.
void DrawFillItem(const DRAWITEMSTRUCT* di, const PropertyContext* c) {
    const RECT& r = di->rcItem;
    HBRUSH bg = CreateSolidBrush((di->itemState & ODS_SELECTED) ? RGB(0, 0, 128) : RGB(212, 208, 200));
    FillRect(di->hDC, &r, bg);
    DeleteObject(bg);
    const RECT box{r.left + 7, r.top + 2, r.right - 7, r.bottom - 2};
    const COLORREF trace = COLORREF(GetSegmentAttribute(c->drawing, c->segment, kColour));
    const COLORREF plot = COLORREF(GetSegmentAttribute(c->drawing, c->report->rectContrastSegment, kFill));
    // An empty owner-drawn list sends item -1, a huge unsigned number; the limit keeps the index
    // within the table.
    const int mode = kFillModes[std::min<UINT>(di->itemID, 7)];
    HBRUSH inner = mode == 500 ? CreateSolidBrush(trace) : mode == 600 ? CreateSolidBrush(plot) : nullptr;
    if (inner) {
        FillRect(di->hDC, &box, inner);
        DeleteObject(inner);
    } else {
        // A hatch brush covers just its lines when the background mode is transparent, so the
        // plot's colour is laid down first.
        HBRUSH under = CreateSolidBrush(plot);
        FillRect(di->hDC, &box, under);
        DeleteObject(under);
        HBRUSH hatch = CreateHatchBrush(mode, trace);
        const int old = SetBkMode(di->hDC, TRANSPARENT);
        FillRect(di->hDC, &box, hatch);
        SetBkMode(di->hDC, old);
        DeleteObject(hatch);
    }
    FrameRect(di->hDC, &box, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
}

}  // namespace

// A pen style button's face: a line of its style across the right four fifths, grey when
// the button is disabled.
void DrawStyleButton(const DRAWITEMSTRUCT* di) {
    const int w = di->rcItem.right - di->rcItem.left, h = di->rcItem.bottom - di->rcItem.top;
    const int old = SetBkMode(di->hDC, TRANSPARENT);
    // The button ids follow the GDI pen styles: kStyleFirst is solid (0) and kStyleFirst + 4 is
    // dash-dot-dot (4). Renumbering the buttons would change what they draw.
    HPEN pen = CreatePen(int(di->CtlID) - kStyleFirst, 1, (di->itemState & ODS_DISABLED) ? 0x808080 : 0);
    HGDIOBJ was = SelectObject(di->hDC, pen);
    MoveToEx(di->hDC, w / 5, h / 2, nullptr);
    LineTo(di->hDC, di->rcItem.right, h / 2);
    // The pen must be out of the DC before it is deleted, as GDI objects may not be deleted while
    // selected.
    SelectObject(di->hDC, was);
    DeleteObject(pen);
    SetBkMode(di->hDC, old);
}

std::intptr_t ColourPageProc(HWND page, UINT m, WPARAM wp, LPARAM lp) {
    if (HostTakes(page, m, wp, lp, 0)) return TRUE;
    switch (m) {
    case WM_INITDIALOG:
        g_colour.context = reinterpret_cast<PropertyContext*>(lp);
        // A nonzero wParam asks for the one-time setup. With zero the page just takes a new
        // context and reloads, keeping the tracks it has.
        if (wp) SetUpColour(page);
        ShowColourControls(page);
        ResetColour(page);
        return TRUE;
    case WM_COMMAND: {
        const int id = LOWORD(wp);
        if (id == kApply)
            ApplyColour(g_colour.context);
        else if (id == kStore)
            StoreColour(g_colour.context);
        else if (id == kReset)
            ResetColour(page);
        else if (id == kRadio1)
            ShowColour(page, g_colour.colour1);
        else if (id == kRadio2)
            ShowColour(page, g_colour.colour2);
        else if (id >= kRed && id <= kRed + 2 && HIWORD(wp) == EN_CHANGE && !g_colour.showing) {
            BOOL ok = FALSE;
            const UINT v = GetDlgItemInt(page, id, &ok, FALSE);
            // An empty, non-numeric or too large entry is ignored while the user types; the last
            // good colour stays current.
            if (!ok || v > 255) return TRUE;
            if (g_colour.tracks[id - kRed]) SendMessage(g_colour.tracks[id - kRed], TBM_SETPOS, TRUE, v);
            UpdateCurrent(page);
        } else if (id >= 386 && id <= 401)
            PickSwatch(page, id);
        return TRUE;
    }
    case WM_HSCROLL:
        // The two codes skipped report the end of a drag or key press, whose moves were already
        // handled as they happened.
        for (int k = 0; k < 3; ++k)
            if (HWND(lp) == g_colour.tracks[k] && LOWORD(wp) != SB_THUMBPOSITION && LOWORD(wp) != SB_ENDSCROLL) {
                // The position is asked of the track because the message carries it only for some
                // scroll codes.
                const int pos = int(SendMessage(g_colour.tracks[k], TBM_GETPOS, 0, 0));
                // The flag stops the EN_CHANGE from this write from setting the track again during
                // the drag.
                g_colour.showing = true;
                SetDlgItemInt(page, kRed + k, UINT(pos), FALSE);
                g_colour.showing = false;
                UpdateCurrent(page);
            }
        return TRUE;
    case kMsgNextControl: FocusNextControl(page); return TRUE;
    case WM_DESTROY:
        if (g_colour.selection && IsWindow(g_colour.selection)) DestroyWindow(g_colour.selection);
        // The handles are cleared so that a later page creates new windows instead of using dead
        // ones.
        g_colour.selection = nullptr;
        for (HWND& t : g_colour.tracks) {
            if (t && IsWindow(t)) DestroyWindow(t);
            t = nullptr;
        }
        return FALSE;
    default: return FALSE;
    }
}

std::intptr_t FontPageProc(HWND page, UINT m, WPARAM wp, LPARAM lp) {
    if (HostTakes(page, m, wp, lp, 1)) return TRUE;
    switch (m) {
    case WM_INITDIALOG:
        g_font.context = reinterpret_cast<PropertyContext*>(lp);
        // The faces must be listed before ResetFont, which selects the part's face among them.
        FillFaces(page);
        ResetFont(page);
        return TRUE;
    case WM_COMMAND: {
        const int id = LOWORD(wp), code = HIWORD(wp);
        if (id == kApply)
            ApplyFont(g_font.context);
        else if (id == kStore)
            StoreFont(g_font.context);
        else if (id == kReset)
            ResetFont(page);
        else if (id == kFace && code == CBN_SELCHANGE && FaceShown(page) != g_font.face) {
            // A new face has its own styles and sizes, so the lists start again at their first
            // entries and the sample follows.
            FillSizes(page);
            UpdateSample(page);
        } else if ((id == kStyle || id == kSize) && code == CBN_SELCHANGE)
            UpdateSample(page);
        else if (id == kSize && code == CBN_KILLFOCUS) {
            // On leaving the field, a typed size between 1 and the limit is put into the list and
            // selected. A size outside that range is not listed.
            const int typed = SizeOf(page);
            if (typed >= 1 && typed <= Lib().fontSizeLimit) SelectSize(page, typed);
            UpdateSample(page);
        }
        return TRUE;
    }
    case kMsgNextControl: FocusNextControl(page); return TRUE;
    case WM_DESTROY:
        if (g_font.display) DeleteObject(g_font.display);
        g_font.display = nullptr;
        return FALSE;
    default: return FALSE;
    }
}

std::intptr_t LineStylePageProc(HWND page, UINT m, WPARAM wp, LPARAM lp) {
    if (HostTakes(page, m, wp, lp, 2)) return TRUE;
    switch (m) {
    case WM_INITDIALOG:
        g_line.context = reinterpret_cast<PropertyContext*>(lp);
        // The limits are set once per page: width from 1 to 100, symbol interval from 1 to 65535.
        // The controls take the address of an int, hence the local variables.
        if (wp) {
            int one = 1, hundred = 100, top = 65535;
            SendDlgItemMessage(page, kWidthBox, GM_SETLOWER, 0, LPARAM(&one));
            SendDlgItemMessage(page, kWidthBox, GM_SETUPPER, 0, LPARAM(&hundred));
            SendDlgItemMessage(page, kInterval, GM_SETSTEPALSO, 0, LPARAM(&one));
            SendDlgItemMessage(page, kInterval, GM_SETLOWER, 0, LPARAM(&one));
            SendDlgItemMessage(page, kInterval, GM_SETUPPER, 0, LPARAM(&top));
            SendDlgItemMessage(page, kFillList, LB_SETITEMHEIGHT, 0, 25);
        }
        LoadLine(page);
        return TRUE;
    case WM_COMMAND: {
        const int id = LOWORD(wp);
        if (id == kApply)
            ApplyLine(page);
        else if (id == kStore)
            StoreLine(page);
        else if (id == kReset)
            LoadLine(page);
        else if (id >= kStyleFirst && id <= kStyleFirst + 4 && HIWORD(wp) == BN_CLICKED)
            PickStyle(page, id - kStyleFirst);
        else if (id == kShowSymbols)
            EnableEditControl(page, kInterval, IsDlgButtonChecked(page, kShowSymbols) == BST_CHECKED);
        return TRUE;
    }
    case WM_DRAWITEM: {
        const auto* di = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
        if (di->CtlType == ODT_BUTTON) DrawStyleButton(di);
        // The list can ask to be painted before WM_INITDIALOG has supplied a context, and
        // DrawFillItem needs one for its colours.
        if (di->CtlType == ODT_LISTBOX && g_line.context) DrawFillItem(di, g_line.context);
        return TRUE;
    }
    case kMsgNextControl: FocusNextControl(page); return TRUE;
    default: return FALSE;
    }
}

}  // namespace gw

using namespace gw;

// Greys the background as well as disabling the window, so that a locked field looks locked. The
// line page uses it for the width and the symbol interval.
BRV_C_API void EnableEditControl(HWND dialog, int id, int enable) {
    Guard([&] {
        HWND c = GetDlgItem(dialog, id);
        // An id that is not on the dialog is ignored, so callers need not check which controls
        // exist.
        if (!c) return;
        SendMessage(c, GM_SETBACKGROUND, enable ? 0 : 0xC0C0C0, 0);
        EnableWindow(c, enable ? TRUE : FALSE);
    });
}
