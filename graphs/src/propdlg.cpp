// The Properties dialog: one picked part of one graph, edited on four pages (colour, font, line
// style, and the axis's scale or the label's text) behind tabs, with Apply, Save As Default and
// Close. One dialog for the library; a new pick retargets it.
#include <cstdio>
#include <cstring>
#include <string>

#include "gwbase.h"
#include "gwdrawing.h"
#include "gwstate.h"
#include "gwmarks.h"
#include "gwwindows.h"
#include "plat/app/gadgets.h"

namespace gw {

namespace {

// Runs the single Properties dialog of the library, whose state is all in g_dlg.
// ShowItemProperties stores the picked part in g_dlg.context, then opens the dialog or points the
// open one at the new part. Pages are created when their tab is first shown and receive the
// address of that context. The dialog's buttons are passed to the pages as WM_COMMAND messages,
// and the graph is redrawn afterwards. The graph can go away while the dialog is open, so
// GraphAlive is checked before commands are acted on.
constexpr int kTabsId = 100, kApply = 426, kSaveDefault = 428, kClose = 2;
constexpr int kPageApply = 1, kPageStore = 427, kPageReset = 385;
constexpr int kHelpContext = 8100;
const char* const kTemplates[4] = {"TABCHOOSECOLOR", "TABCHOOSEFONT", "TABLINESTYLE", "AXISRESCALE"};

// The window handles are null while the dialog is closed, and MakePage relies on that to know
// which pages still have to be created. The context outlives the window and is overwritten by the
// next pick.
struct PropertyDialog {
    HWND window = nullptr;
    PropertyContext context;
    HWND tabs = nullptr;
    HWND pages[4] = {};
    HWND buttons[3] = {};
    HFONT font = nullptr;
} g_dlg;

DLGPROC PageProc(int tab) {
    switch (tab) {
    case 0: return ColourPageProc;
    case 1: return FontPageProc;
    case 2: return LineStylePageProc;
    default: return RescalePageProc;
    }
}

// The report is null once ForgetPropertiesOf has dropped it, so that is tested before any use of
// the pointer.
bool GraphAlive() {
    GraphReport* r = g_dlg.context.report;
    return r && ValidPointer(r) && r->graphicChild && IsWindow(r->graphicChild);
}

bool TabEnabled(int tab) { return g_dlg.tabs && SendMessage(g_dlg.tabs, TABM_ISENABLED, WPARAM(tab), 0) != 0; }

// The tabs a kind of part has, beside its colour.
void EnableTabs() {
    const PropertyContext& c = g_dlg.context;
    const bool polar = IsPolar(c.report);
    bool font = false, line = false, rescale = false;
    switch (c.kind) {
    case 0:
    case 2: line = true; break;
    case 1:
        font = polar;
        line = true;
        break;
    case 3:
    case 4: font = true; break;
    case 5:
        font = true;
        // On a polar chart the rho axis can be rescaled, but the circular axis only with grid type
        // 3, the one type where its ticks follow the intervals stored in the axis.
        rescale = !polar || c.segment == c.report->rhoAxisSegment || c.report->smithGridType == 3;
        break;
    case 8: font = rescale = true; break;
    default: break;
    }
    const bool flags[4] = {true, font, line, rescale};
    for (int t = 0; t < 4; ++t) SendMessage(g_dlg.tabs, TABM_ENABLE, WPARAM(t), flags[t]);
}

// Texts of `longFrom` characters or more are cut to `keep` and get dots. With 14 and 16, a name of
// 15 characters stays whole and one of 16 becomes its first 14 plus the dots. Null counts as
// empty.
std::string Shortened(const char* text, size_t keep, size_t longFrom) {
    const std::string s = text ? text : "";
    return s.size() >= longFrom ? s.substr(0, keep) + "..." : s;
}

// Names the picked part in the title bar, finding traces, grids, axes and labels by their segment.
// If nothing matches, the caption stays empty and the old title is kept, except for kind 4, which
// clears it.
void SetCaption() {
    const PropertyContext& c = g_dlg.context;
    GraphReport* r = c.report;
    std::string caption;
    switch (c.kind) {
    case 0:
        if (const int i = TraceOfSegment(r, c.segment); i >= 0) {
            const TraceVector* t = r->traces[i];
            caption = "Trace Properties (" + Shortened(t->name, 14, 16) + ")";
            if (t->noteText[0]) caption += "  (" + Shortened(t->noteText, 24, 16) + ")";
        }
        break;
    case 1:
        caption = "Major Grid Properties";
        if (IsPolar(r))
            for (GridNode* n = r->gridList; n; n = n->next)
                if (n->grid && n->grid->segment == c.segment) {
                    static const char* const kNames[8] = {"R Grid Properties",     "X Grid Properties",
                                                          "G Grid Properties",     "B Grid Properties",
                                                          "Major Grid Properties", "Major Grid Properties",
                                                          "Rho Grid Properties ",  "Angle Grid Properties "};
                    // The grid's kind indexes the table, so it is clamped to the eight names.
                    caption = kNames[std::clamp(n->grid->kind, 0, 7)];
                }
        break;
    case 2: caption = "Minor Grid Properties"; break;
    case 3: caption = "Title Properties"; break;
    case 5:
        if (IsPolar(r)) {
            caption = c.segment == r->rhoAxisSegment ? "Rho Axis Properties" : "Circular Axis Properties";
        } else if (r->axes[0] && r->axes[0]->segment == c.segment) {
            caption = "X Axis Properties";
        } else {
            for (int k = 1; k <= 4; ++k)
                if (AxisRecord* a = AxisInUse(r, k); a && a->segment == c.segment)
                    caption = "Y Axis Properties  (" + Shortened(a->title, 14, 16) + ")";
        }
        break;
    case 6: caption = "Background Properties"; break;
    case 7: caption = "Contrast Properties"; break;
    case 8:
        for (int j = 0; j < r->labelCount; ++j)
            if (r->labels[j] && r->labels[j]->segment == c.segment)
                caption = "Label Properties (" + Shortened(r->labels[j]->text, 14, 16) + ")";
        break;
    default: break;
    }
    if (!caption.empty() || c.kind == 4) SetWindowText(g_dlg.window, caption.c_str());
}

void PlacePage(int tab) {
    HWND p = g_dlg.pages[tab];
    if (!p) return;
    RECT rc;
    SendMessage(g_dlg.tabs, TABM_GETPAGERECT, 0, LPARAM(&rc));
    MoveWindow(p, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, TRUE);
}

// A tab's page, made from its template when first shown; `place` fits it to the tabs' page
// area (the frame reads the first page's own size before it does).
HWND MakePage(int tab, bool place = true) {
    if (!g_dlg.pages[tab])
        g_dlg.pages[tab] =
            CreateDialogParam(nullptr, kTemplates[tab], g_dlg.tabs, PageProc(tab), LPARAM(&g_dlg.context));
    if (place) PlacePage(tab);
    return g_dlg.pages[tab];
}

// Shows the page of the current tab and hides the others that exist. Save As Default is disabled
// while the fourth page (rescale or rename) is in front.
void ShowCurrentPage() {
    const int current = int(SendMessage(g_dlg.tabs, TABM_GETCURRENT, 0, 0));
    for (int t = 0; t < 4; ++t)
        if (g_dlg.pages[t]) ShowWindow(g_dlg.pages[t], t == current ? SW_SHOW : SW_HIDE);
    EnableWindow(g_dlg.buttons[1], current != 3);
}

// A page that was never opened has no edits to send. One whose tab is now disabled was made for an
// earlier pick and must not act on the present part, so it is skipped too.
void ToPages(UINT id) {
    for (int t = 0; t < 4; ++t)
        if (g_dlg.pages[t] && TabEnabled(t)) SendMessage(g_dlg.pages[t], WM_COMMAND, id, 0);
}

void Apply() {
    ToPages(kPageApply);
    // Checked again here because the pages have just run their own code on the graph.
    if (GraphAlive()) InvalidateRect(g_dlg.context.report->graphicChild, nullptr, TRUE);
}

// Builds the tabs, the first page and the buttons during WM_INITDIALOG. The context must already
// be set, since it decides the last tab's label and is handed to the page. If the tabs or the page
// cannot be made, the rest is left out.
void CreateFrame(HWND d) {
    IniDialogPos(d, 56, 1);
    // The tab control's window class has to be registered before the window below can be created.
    RegisterGadgetControls();
    const char* rename = g_dlg.context.kind == 8 ? "&Rename;" : "&Rescale;";
    const std::string labels = std::string("C&olor;&Font;&Line Style;") + rename;
    g_dlg.tabs = CreateWindowEx(0, kTabsClass, labels.c_str(), WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 0, 100, 100, d,
                                reinterpret_cast<HMENU>(std::intptr_t(kTabsId)), nullptr, nullptr);
    if (!g_dlg.tabs) return;
    // The page is made without being fitted, because its template size determines the size of the
    // tabs and of the dialog around them. PlacePage fits it once those are set.
    HWND page0 = MakePage(0, false);
    if (!page0) return;
    RECT pc;
    GetClientRect(page0, &pc);
    const int cx = GetSystemMetrics(SM_CXBORDER) * 3, cy = GetSystemMetrics(SM_CYBORDER) * 3;
    const int cap = GetSystemMetrics(SM_CYCAPTION);
    const int w = pc.right, h = pc.bottom;
    MoveWindow(g_dlg.tabs, cx, cy, w + 8 + cx, h + 30 + cy, TRUE);
    RECT outer;
    GetWindowRect(d, &outer);
    const int dw = w + 8 + 3 * cx, dh = h + 30 + 3 * cy + cap + 36;
    SetWindowPos(d, nullptr, 0, 0, dw + 2 * cx, dh + cap, SWP_NOMOVE | SWP_NOZORDER);
    PlacePage(0);
    RECT client;
    GetClientRect(d, &client);
    // The space left beside three buttons of 110 is split into four gaps. With a client width of
    // 450 and cx = 3, g is 28 and the buttons start at 28, 166 and 304.
    const int g = std::max(0, (int(client.right) - (2 * cx + 330)) / 4), y = h + 30 + 2 * cy + 6;
    const struct {
        const char* text;
        int id, x;
    } buttons[3] = {
        {"&Apply", kApply, g}, {"&Save As Default", kSaveDefault, 2 * g + 110}, {"&Close", kClose, 3 * g + 220}};
    for (int k = 0; k < 3; ++k)
        g_dlg.buttons[k] = CreateWindowEx(0, kButtonClass, buttons[k].text,
                                          WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, buttons[k].x, y, 110, 21,
                                          d, reinterpret_cast<HMENU>(std::intptr_t(buttons[k].id)), nullptr, nullptr);
    // One font is shared by the tabs and the buttons. WM_SETFONT does not hand over ownership, so
    // it stays in g_dlg until Closed deletes it.
    if (!g_dlg.font) {
        LOGFONT lf;
        lf.lfHeight = -11;
        lf.lfWeight = 400;
        std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", "MS Sans Serif");
        g_dlg.font = CreateFontIndirect(lf);
    }
    SendMessage(g_dlg.tabs, WM_SETFONT, WPARAM(g_dlg.font), 0);
    for (HWND b : g_dlg.buttons) SendMessage(b, WM_SETFONT, WPARAM(g_dlg.font), 0);
    SendMessage(g_dlg.tabs, TABM_SELECT, 0, 0);
    ShowCurrentPage();
    SetFocus(g_dlg.buttons[0]);
}

// Cleans up on WM_DESTROY. Every handle is cleared so that the next opening builds its pages, font
// and buttons afresh.
void Closed(HWND d) {
    IniDialogPos(d, 56, 0);
    for (HWND& p : g_dlg.pages) {
        if (p && IsWindow(p)) DestroyWindow(p);
        p = nullptr;
    }
    if (g_dlg.font) DeleteObject(g_dlg.font);
    g_dlg.font = nullptr;
    g_dlg.tabs = nullptr;
    for (HWND& b : g_dlg.buttons) b = nullptr;
    g_dlg.window = nullptr;
}

// Handles the tab notifications first, then the buttons. FALSE is returned from WM_INITDIALOG
// because CreateFrame has set the focus itself, and TRUE would let the dialog manager move it.
std::intptr_t PropertyDlgProc(HWND d, UINT m, WPARAM wp, LPARAM lp) {
    if (DialogFilter(d, m, wp, lp, kHelpContext)) return TRUE;
    switch (m) {
    case WM_INITDIALOG:
        g_dlg.window = d;
        CreateFrame(d);
        return FALSE;
    case WM_ACTIVATE:
        if (auto cb = Lib().callbacks.setActiveGraphDialog) cb(d, m, wp, lp);
        return FALSE;
    case WM_COMMAND: {
        const int id = LOWORD(wp);
        if (id == kTabsId) {
            if (!GraphAlive()) {
                // The close is posted, not sent, so the tab control finishes its notification
                // before it is destroyed together with the dialog.
                PostMessage(d, WM_COMMAND, IDCANCEL, 0);
                return TRUE;
            }
            const int current = int(SendMessage(g_dlg.tabs, TABM_GETCURRENT, 0, 0));
            // The page is made on the earlier notification, so it exists by the time
            // ShowCurrentPage looks for it.
            if (HIWORD(wp) == TABN_SHOWING) MakePage(current);
            if (HIWORD(wp) == TABN_CHANGED) ShowCurrentPage();
            return TRUE;
        }
        // With the graph gone, any button closes the dialog, as there is nothing left to apply to.
        if (!GraphAlive() || id == kClose || id == IDCANCEL) {
            DestroyWindow(d);
            return TRUE;
        }
        switch (id) {
        case kApply: Apply(); return TRUE;
        case kSaveDefault:
            // The pages store their values as defaults first, then the same values are applied to
            // the graph.
            ToPages(kPageStore);
            Apply();
            return TRUE;
        case IDOK: {
            const int current = int(SendMessage(g_dlg.tabs, TABM_GETCURRENT, 0, 0));
            HWND page = g_dlg.pages[current];
            // Enter inside a page moves on to the next control; with the focus anywhere else it
            // applies the changes.
            if (page && IsChild(page, GetFocus()))
                SendMessage(page, kMsgNextControl, 0, 0);
            else
                Apply();
            return TRUE;
        }
        default: return FALSE;
        }
    }
    case WM_DESTROY: Closed(d); return FALSE;
    default: return FALSE;
    }
}

}  // namespace

bool IsPropertyDialogOpen() { return g_dlg.window && IsWindow(g_dlg.window); }

// A graph that goes leaves the dialog without a part: its next button closes it.
void ForgetPropertiesOf(const GraphReport* r) {
    // Only the pointer is compared, so the report may already be partly torn down when this is
    // called.
    if (g_dlg.context.report == r) g_dlg.context.report = nullptr, g_dlg.context.drawing = nullptr;
}
HWND PropertyDialogWindow() { return IsPropertyDialogOpen() ? g_dlg.window : nullptr; }
const PropertyContext& CurrentProperties() { return g_dlg.context; }
void RetitleProperties() {
    if (IsPropertyDialogOpen()) SetCaption();
}

// Opens the dialog for a part or retargets it. `segments` may be null, otherwise it must hold two
// ids. Nothing happens without a drawing and a valid report.
void ShowItemProperties(GraphDrawing* d, GraphReport* r, int kind, const int* segments) {
    if (!d || !ValidPointer(r)) return;
    // Set before the dialog is created, because CreateFrame reads it while CreateDialogParam is
    // still running.
    g_dlg.context =
        PropertyContext{d, r, kind, segments ? segments[0] : kNoSegment, segments ? segments[1] : kNoSegment};
    const char* rename = kind == 8 ? "&Rename" : "&Rescale";
    if (!IsPropertyDialogOpen()) {
        HWND w = CreateDialogParam(nullptr, "PROPTAB", GetHWNDFrame(), PropertyDlgProc, 0);
        if (!w) return;
        g_dlg.window = w;
        // The tabs exist only after the dialog has been created, so they are enabled here and not
        // before.
        EnableTabs();
        SetCaption();
        ShowWindow(w, SW_SHOW);
        return;
    }
    EnableTabs();
    SetCaption();
    SetFocus(g_dlg.window);
    for (int t = 0; t < 4; ++t)
        if (g_dlg.pages[t] && TabEnabled(t)) SendMessage(g_dlg.pages[t], WM_INITDIALOG, 0, LPARAM(&g_dlg.context));
    const int current = int(SendMessage(g_dlg.tabs, TABM_GETCURRENT, 0, 0));
    // The tab in front may not apply to the new part. The colour tab is enabled for every kind, so
    // it is the one to fall back to.
    if (!TabEnabled(current)) {
        SendMessage(g_dlg.tabs, TABM_SELECT, 0, 0);
        ShowCurrentPage();
    }
    SendMessage(g_dlg.tabs, TABM_SETLABEL, 3, LPARAM(rename));
}

}  // namespace gw

using namespace gw;

BRV_C_API void OpenPropertyDlg(GraphDrawing* d, GraphReport* r, int kind, const int* segments) {
    Guard([&] { ShowItemProperties(d, r, kind, segments); });
}

BRV_C_API int ClosePropertyDlg(void) {
    return Guard(0, [] {
        if (!IsPropertyDialogOpen()) return 0;
        HWND d = g_dlg.window;
        // With its buttons in place the dialog closes along the same path as a click on Close; the
        // message is sent, so it is handled before this call returns. A dialog that never got its
        // buttons is destroyed directly.
        if (GetDlgItem(d, kClose)) return int(SendMessage(d, WM_COMMAND, IDCANCEL, 0));
        return int(DestroyWindow(d));
    });
}

BRV_C_API int IsPropertyDlg(void) {
    return Guard(0, [] { return IsPropertyDialogOpen() ? 1 : 0; });
}
