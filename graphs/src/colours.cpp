// The colour chooser of the graph library: a plain picker for the host, or "Graph Colors", the
// chooser beside the list of every coloured part of a graph, whose colours are kept in the
// settings and given to the open graphs.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "gwbase.h"
#include "gwstate.h"
#include "gwwindows.h"
#include "plat/app/commctrl.h"
#include "plat/app/commdlg.h"

namespace gw {

namespace {

// Items 0 to 22 are the named parts, 23 to 54 the trace pairs and 55 the highlight, which makes 23
// + 32 + 1 = 56. The offsets below depend on this order, and so does the array that UpdateAll
// hands to the graphs.
constexpr int kItems = 56, kList = 1583, kAccept = 1135, kDefaults = 14056, kUpdateAll = 1136;
constexpr int kColoursPos = 78, kColoursHelp = 8100;
constexpr UINT kMsgRepaintList = WM_USER + 2;

// The stored copy (as the settings held it when read, or as last saved) and the working copy the
// dialog edits: 23 parts, 16 trace pairs, the highlight; the pairs of traces beyond 16 apart.
struct ColourSet {
    COLORREF stored[kItems] = {};
    COLORREF working[kItems] = {};
    COLORREF custom[16] = {};
    // No stored copy is kept for these, so going back to the saved colours means reading the
    // settings again with ReadExtra.
    std::vector<COLORREF> extra;  // two a trace beyond 16, while the dialog is open
    int total = 16;
};
// One set serves the whole library: GetCommDlgColor refills it before a chooser opens, and the
// hook then edits the working half in place.
ColourSet g_colours;

const char* const kPartNames[23] = {"Background", "Titles",   "Major Grid", "Minor Grid",    "Grid Legend", "Labels",
                                    "Tags",       "Contrast", "Rho Axis",   "Circular Axis", "X Axis",      "Y1 Axis",
                                    "Y2 Axis",    "Y3 Axis",  "Y4 Axis",    "Grid R",        "Grid X",      "Grid B",
                                    "Grid G",     "Grid Q",   "Grid V",     "Grid C",        "Grid A"};

// The second colour of a pair gets an "a": item 23 is "Trace 1", 24 is "Trace 1a", and item 57 has
// e = 1 and so becomes "Trace 17a".
std::string ItemText(int k) {
    if (k < 23) return kPartNames[k];
    if (k == 55) return "Highlight";
    if (k < 55) return "Trace " + std::to_string((k - 23) / 2 + 1) + ((k - 23) % 2 ? "a" : "");
    const int e = k - kItems;
    return "Trace " + std::to_string(e / 2 + 17) + (e % 2 ? "a" : "");
}

// Trace t has its pair at 23 + 2 * t, so trace 15 fills 53 and 54, just below the highlight. The
// copy at the end drops edits left over from a cancelled dialog.
void ReadStored() {
    ReadINICustColors(g_colours.custom);
    INIReadGraphicsColor(g_colours.stored);
    for (int t = 0; t < 16; ++t) INIReadGraphicsTraceColor(t, g_colours.stored + 23 + 2 * t, 1);
    IniReadHighlightColor(g_colours.stored + 55);
    std::copy(g_colours.stored, g_colours.stored + kItems, g_colours.working);
}

// The test on the vector's size keeps both colours of a pair inside it: with a total of 18 it
// holds 4 entries, and t = 17 fills entries 2 and 3. Once the vector is cleared the loop does
// nothing.
void ReadExtra() {
    for (int t = 16; t < g_colours.total && 2 * (t - 16) + 1 < int(g_colours.extra.size()); ++t)
        INIReadGraphicsTraceColor(t, g_colours.extra.data() + 2 * (t - 16), 1);
}

// The pointer leads straight into the working colours, so writing through it is the edit. Numbers
// outside both ranges give null, such as the -1 of a list without a selection. A pointer into the
// vector is good until that is resized or cleared.
COLORREF* ColourOfItem(int k) {
    if (k >= 0 && k < kItems) return g_colours.working + k;
    const int e = k - kItems;
    return e >= 0 && e < int(g_colours.extra.size()) ? g_colours.extra.data() + e : nullptr;
}

void DrawItem(const DRAWITEMSTRUCT* di) {
    const bool selected = (di->itemState & ODS_SELECTED) != 0;
    const RECT& r = di->rcItem;
    HBRUSH bg = CreateSolidBrush(selected ? RGB(0, 0, 128) : RGB(212, 208, 200));
    FillRect(di->hDC, &r, bg);
    DeleteObject(bg);
    const COLORREF* c = ColourOfItem(int(di->itemID));
    // A list box can ask for drawing with item -1 when it is empty; the background is then painted
    // and nothing more.
    if (!c) return;
    const RECT swatch{5, r.top + 2, 23, r.bottom - 2};
    FrameRect(di->hDC, &swatch, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    const RECT inside{swatch.left + 1, swatch.top + 1, swatch.right - 1, swatch.bottom - 1};
    HBRUSH fill = CreateSolidBrush(*c);
    FillRect(di->hDC, &inside, fill);
    DeleteObject(fill);
    // The device context is lent by the list box, so the old mode and text colour are put back at
    // the end.
    const int mode = SetBkMode(di->hDC, TRANSPARENT);
    const COLORREF text = SetTextColor(di->hDC, selected ? RGB(255, 255, 255) : RGB(0, 0, 0));
    const std::string name = ItemText(int(di->itemID));
    TextOut(di->hDC, 34, r.top, name.c_str(), int(name.size()));
    SetTextColor(di->hDC, text);
    SetBkMode(di->hDC, mode);
}

unsigned EditValue(HWND dlg, int id) {
    return unsigned(std::strtoul(GetDlgItemTextString(dlg, id).c_str(), nullptr, 10));
}

// The graphs get one flat array, the 56 fixed items and then the extra pairs: 60 colours for a
// total of 18. No length goes with it, so nothing is sent when the extra vector is shorter than
// the total demands. The array dies on return, so a receiver must not keep the pointer.
void UpdateAll() {
    if (CountGraphWindows() < 1) return;
    std::vector<COLORREF> all(g_colours.working, g_colours.working + kItems);
    if (g_colours.total > 16) {
        if (g_colours.extra.size() < std::size_t(2 * (g_colours.total - 16))) return;
        all.insert(all.end(), g_colours.extra.begin(), g_colours.extra.end());
    }
    ForEachGraphWindow(7, reinterpret_cast<std::intptr_t>(all.data()));
}

// Bringing the stored copy up to date makes a later press of the defaults button return to what
// was saved here. This has to run before WM_DESTROY clears the extra pairs.
void Save() {
    std::copy(g_colours.working, g_colours.working + kItems, g_colours.stored);
    INIWriteGraphicsColor(g_colours.working);
    for (int t = 0; t < 16; ++t) INIWriteGraphicsTraceColor(t, g_colours.working + 23 + 2 * t, 1);
    for (int t = 16; t < g_colours.total && 2 * (t - 16) + 1 < int(g_colours.extra.size()); ++t)
        INIWriteGraphicsTraceColor(t, g_colours.extra.data() + 2 * (t - 16), 1);
    IniWriteHighlightColor(g_colours.working + 55);
}

std::uintptr_t GraphColoursHook(HWND dlg, UINT m, WPARAM wp, LPARAM lp) {
    if (DialogFilter(dlg, m, wp, lp, kColoursHelp)) return TRUE;
    // An F1 key press that DialogFilter did not take is offered to the same callback again, this
    // time with 0x70 as its second argument.
    if (m == WM_KEYDOWN && wp == VK_F1)
        if (auto cb = Lib().callbacks.graphDialogHelpFilter) {
            MSG rec;
            rec.hwnd = dlg;
            rec.message = m;
            rec.wParam = wp;
            rec.lParam = lp;
            if (cb(&rec, 0x70, kColoursHelp)) return TRUE;
        }
    switch (m) {
    case WM_INITDIALOG: {
        IniDialogPos(dlg, kColoursPos, 1);
        HWND list = GetDlgItem(dlg, kList);
        SendMessage(list, LB_SETITEMHEIGHT, 0, 18);
        // Entries go in by item number, because the list index is later used directly as that
        // number by DrawItem and by the accept button.
        for (int k = 0; k < kItems; ++k) SendMessage(list, LB_ADDSTRING, 0, LPARAM(ItemText(k).c_str()));
        // At least 16 keeps the size of the extra vector from going negative; exactly 16 leaves it
        // empty.
        g_colours.total = std::max(16, INIReadNumTotalTraceColor());
        g_colours.extra.assign(std::size_t(2 * (g_colours.total - 16)), 0);
        ReadExtra();
        for (int e = 0; e < int(g_colours.extra.size()); ++e)
            SendMessage(list, LB_ADDSTRING, 0, LPARAM(ItemText(kItems + e).c_str()));
        SendMessage(list, LB_SETCURSEL, 0, 0);
        if (CountGraphWindows() < 1) EnableWindow(GetDlgItem(dlg, kUpdateAll), FALSE);
        return TRUE;
    }
    case WM_DRAWITEM: {
        const auto* di = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
        if (di->CtlType == ODT_LISTBOX) DrawItem(di);
        return TRUE;
    }
    case kMsgRepaintList: InvalidateRect(GetDlgItem(dlg, kList), nullptr, TRUE); return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wp)) {
        case kAccept: {
            const int k = int(SendDlgItemMessage(dlg, kList, LB_GETCURSEL, 0, 0));
            // With no selection the index is -1 and nothing changes. Each field is cut to its low
            // byte, so a typed 300 becomes 44.
            if (COLORREF* c = ColourOfItem(k)) {
                *c = RGB(EditValue(dlg, COLOR_RED) & 0xFF, EditValue(dlg, COLOR_GREEN) & 0xFF,
                         EditValue(dlg, COLOR_BLUE) & 0xFF);
                SendMessage(dlg, kMsgRepaintList, 0, 0);
            }
            return TRUE;
        }
        case kDefaults:
            // The fixed items come back from memory and the extra pairs from the settings, as
            // those have no stored copy.
            std::copy(g_colours.stored, g_colours.stored + kItems, g_colours.working);
            ReadExtra();
            SendMessage(dlg, kMsgRepaintList, 0, 0);
            return TRUE;
        case kUpdateAll: UpdateAll(); return TRUE;
        case IDOK:
            SendMessage(dlg, WM_COMMAND, kUpdateAll, 9999);
            Save();
            return FALSE;  // the chooser closes with its colour
        default: return FALSE;
        }
    case WM_DESTROY:
        IniDialogPos(dlg, kColoursPos, 0);
        g_colours.extra.clear();
        return FALSE;
    default: return FALSE;
    }
}

}  // namespace

}  // namespace gw

using namespace gw;

BRV_C_API COLORREF GetCommDlgColor(COLORREF initial, int mode, int* cancelled, HWND owner) {
    return Guard(initial, [&]() -> COLORREF {
        ReadStored();
        RegisterCommonControls();  // the list of parts
        CHOOSECOLOR cc;
        cc.hwndOwner = owner ? owner : GetHWNDFrame();
        cc.lpCustColors = g_colours.custom;
        cc.Flags = CC_RGBINIT | CC_FULLOPEN;
        cc.rgbResult = initial;
        if (mode == 1) {
            cc.Flags |= CC_ENABLEHOOK | CC_ENABLETEMPLATE;
            cc.lpTemplateName = "CHOOSECOLOR";
            cc.lpfnHook = GraphColoursHook;
            // The graph chooser starts on the background colour, item 0, and the caller's initial
            // colour is not used.
            cc.rgbResult = g_colours.working[0];
        }
        const COLORREF start = cc.rgbResult;
        if (ChooseColor(&cc)) {
            if (mode) WriteINICustColors(g_colours.custom);
            if (cancelled) *cancelled = 0;
            return cc.rgbResult;
        }
        if (cancelled) *cancelled = 1;
        // On cancel the starting colour is returned, which for mode 1 is the stored background;
        // the flag is what tells a cancel from choosing the same colour again.
        return start;
    });
}
