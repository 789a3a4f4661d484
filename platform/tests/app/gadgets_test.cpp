// The widget library's controls: number boxes with their range, steps and notifications,
// swatches, buttons drawn by their parent as a set of which one is pressed, tabs over a page,
// and lists whose items the parent draws.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "plat/app/commctrl.h"
#include "plat/app/commdlg.h"
#include "plat/app/dialog.h"
#include "plat/app/gadgets.h"
#include "plat/gdi.h"
#include "plat/msgbox.h"
#include "plat/window.h"

using namespace plat;

namespace {

struct Heard {
    int id;
    WORD code;
};
std::vector<Heard> g_heard;
std::vector<DRAWITEMSTRUCT> g_drawn;

LRESULT ParentProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_COMMAND) g_heard.push_back({LOWORD(wp), HIWORD(wp)});
    if (m == WM_DRAWITEM) {
        g_drawn.push_back(*reinterpret_cast<const DRAWITEMSTRUCT*>(lp));
        return 1;
    }
    return DefWindowProc(w, m, wp, lp);
}

class Gadgets : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterGadgetControls();
        RegisterCommonControls();
        WNDCLASS wc;
        wc.lpfnWndProc = ParentProc;
        wc.lpszClassName = "GadgetsParent";
        RegisterClass(wc);
        parent = CreateWindowEx(0, "GadgetsParent", "", WS_OVERLAPPEDWINDOW, 0, 0, 500, 400, nullptr, nullptr, nullptr,
                                nullptr);
        ShowWindow(parent, SW_SHOW);
        g_heard.clear();
        g_drawn.clear();
    }
    void TearDown() override { ResetWindowsForTests(); }
    HWND Make(const char* cls, const char* text, int id, DWORD style = 0, int w = 80, int h = 22) {
        return CreateWindowEx(0, cls, text, WS_CHILD | WS_VISIBLE | style, 10, 10, w, h, parent,
                              reinterpret_cast<HMENU>(std::intptr_t(id)), nullptr, nullptr);
    }
    static int Value(HWND box) {
        int v = -1;
        SendMessage(box, GM_GETVALUE, 0, LPARAM(&v));
        return v;
    }
    std::vector<WORD> CodesOf(int id) const {
        std::vector<WORD> out;
        for (const Heard& h : g_heard)
            if (h.id == id) out.push_back(h.code);
        return out;
    }
    HWND parent = nullptr;
};

TEST_F(Gadgets, SpinKeepsItsValueInTheRangeOfItsText) {
    HWND spin = Make(kSpinClass, "%ni|1;100|*,0", 418);
    ASSERT_NE(spin, nullptr);
    EXPECT_EQ(SendMessage(spin, GM_GETLOWER, 0, 0), 1);
    EXPECT_EQ(SendMessage(spin, GM_GETUPPER, 0, 0), 100);
    for (auto [set, shown] : {std::pair{50, 50}, {0, 1}, {500, 100}}) {
        SendMessage(spin, GM_SETVALUE, 0, LPARAM(&set));
        EXPECT_EQ(Value(spin), shown) << set;
        EXPECT_EQ(GetWindowTextString(spin), std::to_string(shown));
    }
    // A value set by the program is not reported as a change.
    EXPECT_TRUE(CodesOf(418).empty());
    // The arrows step within the range and report it.
    int v = 99;
    SendMessage(spin, GM_SETVALUE, 0, LPARAM(&v));
    RECT rc;
    GetClientRect(spin, &rc);
    SendMessage(spin, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(rc.right - 4, 2));
    SendMessage(spin, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(rc.right - 4, 2));
    EXPECT_EQ(Value(spin), 100);
    EXPECT_EQ(CodesOf(418), (std::vector<WORD>{GN_SPINUP, EN_CHANGE, GN_SPINUP, EN_CHANGE}));
    g_heard.clear();
    // Typed text is reported; leaving the box puts it back in range.
    HWND edit = GetWindow(spin, GW_CHILD);
    ASSERT_NE(edit, nullptr);
    ControlUserText(edit, "250");
    EXPECT_EQ(CodesOf(418), (std::vector<WORD>{EN_CHANGE}));
    SetFocus(edit);
    SetFocus(parent);
    EXPECT_EQ(GetWindowTextString(spin), "100");
    const std::vector<WORD> codes = CodesOf(418);
    EXPECT_NE(std::find(codes.begin(), codes.end(), EN_KILLFOCUS), codes.end());
    // Limits and steps by message.
    int lo = 5, hi = 9, step = 3;
    SendMessage(spin, GM_SETUPPER, 0, LPARAM(&hi));
    SendMessage(spin, GM_SETLOWER, 0, LPARAM(&lo));
    SendMessage(spin, GM_SETSTEP, 0, LPARAM(&step));
    v = 5;
    SendMessage(spin, GM_SETVALUE, 0, LPARAM(&v));
    SendMessage(spin, WM_KEYDOWN, VK_UP, 0);
    EXPECT_EQ(Value(spin), 8);
    SendMessage(spin, WM_KEYDOWN, VK_UP, 0);
    EXPECT_EQ(Value(spin), 9);
}

// A number edit takes what is typed as it stands: 300 in a box of 0 to 255 stays 300.
TEST_F(Gadgets, NumberEditTakesTypedTextAsItIs) {
    HWND box = Make(kNumberEditClass, "%nw|0;255|", 402);
    ControlUserText(GetWindow(box, GW_CHILD), "300");
    EXPECT_EQ(GetWindowTextString(box), "300");
    EXPECT_EQ(Value(box), 300);
    SetDlgItemText(parent, 402, "17");
    EXPECT_EQ(Value(box), 17);
}

TEST_F(Gadgets, SwatchShowsItsColourOrItsText) {
    HWND swatch = Make(kSwatchClass, "", 386, 0, 20, 20);
    SendMessage(swatch, GM_SETSWATCH, 0x10000, 0);  // black
    UpdateWindow(swatch);
    const QImage* img = GetWindowImage(swatch);
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img->pixel(10, 10) & 0xFFFFFF, 0x000000u);
    SendMessage(swatch, GM_SETSWATCH, RGB(255, 0, 0), 0);
    UpdateWindow(swatch);
    EXPECT_EQ(GetWindowImage(swatch)->pixel(10, 10) & 0xFFFFFF, 0xFF0000u);  // the image is RGB
    SendMessage(swatch, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    EXPECT_EQ(CodesOf(386), (std::vector<WORD>{0}));
}

// Five buttons of a set: a click presses one in and lets the others out; each face is drawn by
// the parent with its state.
TEST_F(Gadgets, FaceButtonsAreASetDrawnByTheirParent) {
    std::vector<HWND> buttons;
    for (int i = 0; i < 5; ++i) buttons.push_back(Make(kFaceButtonClass, "", 419 + i, BS_AUTORADIOBUTTON, 60, 16));
    SendMessage(buttons[2], BM_CLICK, 0, 0);
    SendMessage(buttons[4], BM_CLICK, 0, 0);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(SendMessage(buttons[size_t(i)], BM_GETCHECK, 0, 0), i == 4 ? 1 : 0) << i;
    EXPECT_EQ(CodesOf(421), (std::vector<WORD>{BN_CLICKED}));
    g_drawn.clear();
    EnableWindow(buttons[0], 0);
    UpdateWindow(buttons[0]);
    UpdateWindow(buttons[4]);
    ASSERT_EQ(g_drawn.size(), 2u);
    EXPECT_EQ(g_drawn[0].CtlType, UINT(ODT_BUTTON));
    EXPECT_EQ(g_drawn[0].CtlID, 419u);
    EXPECT_TRUE(g_drawn[0].itemState & ODS_DISABLED);
    EXPECT_TRUE(g_drawn[1].itemState & ODS_SELECTED);
    EXPECT_EQ(g_drawn[1].rcItem.right, 60);
    EXPECT_FALSE(g_drawn[1].itemState & ODS_FOCUS);
    // The button with the keyboard focus is drawn as focused, and no longer once it loses it.
    SetFocus(buttons[3]);
    g_drawn.clear();
    UpdateWindow(buttons[3]);
    ASSERT_EQ(g_drawn.size(), 1u);
    EXPECT_TRUE(g_drawn[0].itemState & ODS_FOCUS);
    SetFocus(buttons[1]);
    g_drawn.clear();
    UpdateWindow(buttons[3]);
    ASSERT_EQ(g_drawn.size(), 1u);
    EXPECT_FALSE(g_drawn[0].itemState & ODS_FOCUS);
}

TEST_F(Gadgets, TabsSelectEnableAndRelabel) {
    HWND tabs = Make(kTabsClass, "C&olor;&Font;&Line Style;&Rescale;", 100, 0, 300, 200);
    EXPECT_EQ(SendMessage(tabs, TABM_GETCURRENT, 0, 0), 0);
    EXPECT_EQ(SendMessage(tabs, TABM_ISENABLED, 3, 0), 1);
    EXPECT_EQ(SendMessage(tabs, TABM_ISENABLED, 4, 0), 0);
    // A click on the third tab's header.
    SendMessage(tabs, TABM_ENABLE, 1, 0);
    int x = 2;
    HDC dc = GetDC(tabs);
    SIZE ext;
    for (const char* label : {"Color", "Font"}) {
        GetTextExtentPoint32(dc, label, int(strlen(label)), &ext);
        x += ext.cx + 16;
    }
    ReleaseDC(tabs, dc);
    SendMessage(tabs, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x + 5, 10));
    EXPECT_EQ(SendMessage(tabs, TABM_GETCURRENT, 0, 0), 2);
    EXPECT_EQ(CodesOf(100), (std::vector<WORD>{TABN_SHOWING, TABN_CHANGED}));
    // A disabled tab takes no click.
    g_heard.clear();
    SendMessage(tabs, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x - 10, 10));
    EXPECT_EQ(SendMessage(tabs, TABM_GETCURRENT, 0, 0), 2);
    EXPECT_TRUE(g_heard.empty());
    // Selecting by message tells the parent only when asked to.
    SendMessage(tabs, TABM_SELECT, 0, 0);
    EXPECT_TRUE(g_heard.empty());
    SendMessage(tabs, TABM_SELECT, 3, 1);
    EXPECT_EQ(CodesOf(100), (std::vector<WORD>{TABN_SHOWING, TABN_CHANGED}));
    EXPECT_EQ(SendMessage(tabs, TABM_SETLABEL, 3, LPARAM("&Rename")), 1);
    RECT page;
    ASSERT_EQ(SendMessage(tabs, TABM_GETPAGERECT, 0, LPARAM(&page)), 1);
    EXPECT_GT(page.top, 0);
    EXPECT_LT(page.right, 300);
}

// A list whose parent draws its items: one drawing a visible item, the selected one so marked.
TEST_F(Gadgets, OwnerDrawnListAsksItsParent) {
    HWND list = Make(kCheckListClass, "", 438, DWORD(LBS_OWNERDRAWFIXED) | LBS_NOTIFY, 120, 100);
    SendMessage(list, LB_SETITEMHEIGHT, 0, 25);
    for (const char* s : {"solid", "hollow", "cross"}) SendMessage(list, LB_ADDSTRING, 0, LPARAM(s));
    SendMessage(list, LB_SETITEMDATA, 1, 600);
    SendMessage(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 30));  // the second item
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 1);
    g_drawn.clear();
    UpdateWindow(list);
    ASSERT_EQ(g_drawn.size(), 3u);
    EXPECT_EQ(g_drawn[1].rcItem.top, 25);
    EXPECT_EQ(g_drawn[1].rcItem.bottom, 50);
    EXPECT_TRUE(g_drawn[1].itemState & ODS_SELECTED);
    EXPECT_EQ(g_drawn[1].itemData, 600u);
    EXPECT_EQ(g_drawn[0].CtlType, UINT(ODT_LISTBOX));
}

}  // namespace

namespace {

std::vector<UINT> g_hooked;
COLORREF g_accepted = 0;

std::uintptr_t ChooserHook(HWND d, UINT m, WPARAM wp, LPARAM) {
    if (m == WM_INITDIALOG || (m == WM_COMMAND && LOWORD(wp) == 1135)) g_hooked.push_back(m);
    if (m == WM_COMMAND && LOWORD(wp) == 1135) {
        g_accepted = RGB(GetDlgItemInt(d, 706, nullptr, FALSE) & 0xFF, GetDlgItemInt(d, 707, nullptr, FALSE) & 0xFF,
                         GetDlgItemInt(d, 708, nullptr, FALSE) & 0xFF);
        return 1;
    }
    return 0;
}

// The chooser in a template of the caller's: the hook sees every message first; a colour typed
// into the edits is the colour chosen, a basic colour clicked shows in the edits.
TEST_F(Gadgets, ColourChooserOfATemplate) {
    COLORREF custom[16] = {};
    CHOOSECOLOR cc;
    cc.hwndOwner = parent;
    cc.rgbResult = RGB(10, 20, 30);
    cc.lpCustColors = custom;
    cc.Flags = CC_RGBINIT | CC_FULLOPEN | CC_ENABLEHOOK | CC_ENABLETEMPLATE;
    cc.lpfnHook = ChooserHook;
    cc.lpTemplateName = "OWNCHOOSER";
    g_hooked.clear();
    int round = 0;
    ModalHook previous = SetModalHook([&](const ModalRequest& req) -> int {
        HWND d = CurrentModalDialog();
        if (req.templateName != "OWNCHOOSER" || !d) return IDCANCEL;
        switch (round++) {
        case 0:
            EXPECT_EQ(GetDlgItemInt(d, 706, nullptr, FALSE), 10u);
            EXPECT_EQ(GetDlgItemInt(d, 708, nullptr, FALSE), 30u);
            // A click on the first basic colour, light red.
            SendDlgItemMessage(d, 720, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
            EXPECT_EQ(GetDlgItemInt(d, 706, nullptr, FALSE), 255u);
            EXPECT_EQ(GetDlgItemInt(d, 707, nullptr, FALSE), 128u);
            SetDlgItemText(d, 706, "300");  // out of range: the colour stays
            return 1135;
        default:
            SetDlgItemText(d, 706, "1");
            SetDlgItemText(d, 707, "2");
            SetDlgItemText(d, 708, "3");
            SendDlgItemMessage(d, 712, BM_CLICK, 0, 0);
            return IDOK;
        }
    });
    EXPECT_EQ(ChooseColor(&cc), 1);
    SetModalHook(previous);
    EXPECT_EQ(g_hooked, (std::vector<UINT>{WM_INITDIALOG, WM_COMMAND}));
    EXPECT_EQ(g_accepted, RGB(44, 128, 128));  // the hook read 300's low byte itself
    EXPECT_EQ(cc.rgbResult, RGB(1, 2, 3));
    EXPECT_EQ(custom[0], RGB(1, 2, 3));
}

}  // namespace

namespace {

std::vector<UINT> g_fontHooked;

std::uintptr_t FontHook(HWND d, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_INITDIALOG) {
        g_fontHooked.push_back(m);
        CheckDlgButton(d, 1141, reinterpret_cast<CHOOSEFONT*>(lp)->lCustData == 7 ? BST_CHECKED : BST_UNCHECKED);
    }
    // The caller's own box, when checked, keeps the chooser open once.
    if (m == WM_COMMAND && LOWORD(wp) == IDOK && IsDlgButtonChecked(d, 1141) == BST_CHECKED) {
        g_fontHooked.push_back(m);
        CheckDlgButton(d, 1141, BST_UNCHECKED);
        return 1;
    }
    return 0;
}

std::string Shown(HWND d, int id) {
    const LRESULT at = SendDlgItemMessage(d, id, CB_GETCURSEL, 0, 0);
    char text[64] = "";
    if (at != CB_ERR) SendDlgItemMessage(d, id, CB_GETLBTEXT, WPARAM(at), LPARAM(text));
    return text;
}

// The chooser in a template of the caller's starts from the caller's font and colour, gives
// back what the user chose in its boxes, and lets the hook see and stop its OK; without effects
// their controls are hidden and the font's own effects stay.
TEST_F(Gadgets, FontChooserOfATemplate) {
    LOGFONT lf;
    std::strcpy(lf.lfFaceName, "Courier New");
    lf.lfHeight = -13;
    lf.lfWeight = FW_BOLD;
    lf.lfUnderline = 1;
    lf.lfCharSet = 2;
    CHOOSEFONT cf;
    cf.hwndOwner = parent;
    cf.lpLogFont = &lf;
    cf.iPointSize = 95;
    cf.rgbColors = RGB(1, 2, 3);
    cf.Flags = CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT | CF_EFFECTS | CF_ENABLEHOOK | CF_ENABLETEMPLATE;
    cf.lpfnHook = FontHook;
    cf.lpTemplateName = "OWNFONTS";
    cf.lCustData = 7;
    g_fontHooked.clear();
    int rounds = 0;
    ModalHook previous = SetModalHook([&](const ModalRequest& req) -> int {
        HWND d = CurrentModalDialog();
        if (req.templateName != "OWNFONTS" || !d) return IDCANCEL;
        if (rounds++ == 0) {
            EXPECT_EQ(Shown(d, 1136), "Courier New");
            EXPECT_EQ(Shown(d, 1137), "Bold");
            EXPECT_EQ(Shown(d, 1138), "9.5");
            EXPECT_EQ(IsDlgButtonChecked(d, 1041), UINT(BST_CHECKED));
            EXPECT_EQ(Shown(d, 1139), "Custom");  // not one of the sixteen: kept as it is
            SendDlgItemMessage(d, 1136, CB_SETCURSEL,
                               WPARAM(SendDlgItemMessage(d, 1136, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM("Arial"))), 0);
            SendDlgItemMessage(d, 1137, CB_SETCURSEL, 1, 0);  // Italic
            SendDlgItemMessage(d, 1138, CB_SETCURSEL, 4, 0);  // 12
            CheckDlgButton(d, 1040, BST_CHECKED);
            SendDlgItemMessage(d, 1139, CB_SETCURSEL, 12, 0);  // Blue
        }
        return IDOK;
    });
    EXPECT_EQ(ChooseFont(&cf), TRUE);
    EXPECT_EQ(rounds, 2);  // the hook held the first OK
    EXPECT_EQ(g_fontHooked, (std::vector<UINT>{WM_INITDIALOG, WM_COMMAND}));
    EXPECT_STREQ(lf.lfFaceName, "Arial");
    EXPECT_EQ(lf.lfWeight, FW_NORMAL);
    EXPECT_EQ(lf.lfItalic, 1);
    EXPECT_EQ(lf.lfStrikeOut, 1);
    EXPECT_EQ(lf.lfUnderline, 1);
    EXPECT_EQ(lf.lfCharSet, 2);
    EXPECT_EQ(lf.lfHeight, -16);
    EXPECT_EQ(cf.iPointSize, 120);
    EXPECT_EQ(cf.rgbColors, RGB(0, 0, 255));

    // Without effects: hidden, and the font's underline is not taken from a hidden box.
    cf.Flags &= ~DWORD(CF_EFFECTS);
    cf.lCustData = 0;
    lf.lfStrikeOut = 0;
    SetModalHook([&](const ModalRequest&) -> int {
        HWND d = CurrentModalDialog();
        // Asked before it shows: the boxes' own style says whether they are hidden.
        EXPECT_FALSE(GetWindowLongPtr(GetDlgItem(d, 1041), GWL_STYLE) & WS_VISIBLE);
        EXPECT_FALSE(GetWindowLongPtr(GetDlgItem(d, 1139), GWL_STYLE) & WS_VISIBLE);
        EXPECT_TRUE(GetWindowLongPtr(GetDlgItem(d, 1138), GWL_STYLE) & WS_VISIBLE);
        SendDlgItemMessage(d, 1138, CB_SETCURSEL, WPARAM(-1), 0);
        SetDlgItemText(d, 1138, "13.5");  // a size typed in the box
        return IDOK;
    });
    EXPECT_EQ(ChooseFont(&cf), TRUE);
    EXPECT_EQ(lf.lfUnderline, 1);
    EXPECT_EQ(lf.lfStrikeOut, 0);
    EXPECT_EQ(cf.iPointSize, 135);
    EXPECT_EQ(cf.rgbColors, RGB(0, 0, 255));

    // Cancel leaves the record as it was.
    const LOGFONT before = lf;
    SetModalHook([](const ModalRequest&) { return IDCANCEL; });
    EXPECT_EQ(ChooseFont(&cf), FALSE);
    SetModalHook(previous);
    EXPECT_EQ(std::memcmp(&before, &lf, sizeof lf), 0);
}

}  // namespace
