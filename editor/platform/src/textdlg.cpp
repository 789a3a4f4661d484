// The text-style dialog (a label's text, size, rotation and justification, or a note's lines
// and size) and the line-style dialog (a line's colour and pattern, drawn in its lists).
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "eddlg.h"
#include "gadgeton.h"
#include "plat/app.h"
#include "plat/app/commctrl.h"
#include "plat/app/controls.h"

using namespace plat;

namespace {

enum { IDC_TEXT = 64, IDC_NEXT = 65, IDC_SIZE = 248, IDC_ROTATION = 252, IDC_JUSTIFICATION = 253 };
enum { IDC_COLOUR = 1179, IDC_PATTERN = 1180, IDC_PREVIEW = 1181 };
enum { kTextHelpIndex = 3, kLineHelpIndex = 4 };

const char* const kRotations[4] = {"Normal", "Up", "Down", "Over"};
struct Justification {
    const char* shown;
    const char* word;
};
const Justification kJustifications[15] = {
    {"Base Left", "BASELEFT"},  {"Base Center", "BASECENT"},  {"Base Right", "BASERIGHT"},
    {"Bottom Left", "BOTLEFT"}, {"Bottom Center", "BOTCENT"}, {"Bottom Right", "BOTRIGHT"},
    {"Center Left", "CENLEFT"}, {"Center Center", "CENCENT"}, {"Center Right", "CENRIGHT"},
    {"Cap Left", "CAPLEFT"},    {"Cap Center", "CAPCENT"},    {"Cap Right", "CAPRIGHT"},
    {"Top Left", "TOPLEFT"},    {"Top Center", "TOPCENT"},    {"Top Right", "TOPRIGHT"},
};

struct LineColour {
    const char* name;
    ColourRecord value;
};
const LineColour kColours[11] = {
    {"Black:", {0, 0, 0}},
    {"White:", {255, 255, 255}},
    {"Light Red:", {255, 0, 0}},
    {"Light Green:", {0, 255, 0}},
    {"Light Blue:", {0, 0, 255}},
    {"Light yellow:", {255, 255, 0}},
    {"Light purple:", {255, 0, 255}},
    {"Light aqua:", {0, 255, 255}},
    {"Light grey:", {192, 192, 192}},
    {"Dark green:", {0, 128, 0}},
    {"Dark yellow:", {128, 128, 0}},
};
// The pen of each pattern (mode 0) and of each width (any other mode).
struct Pen {
    int style, width;
};
const Pen kPatterns[8] = {{PS_SOLID, 1}, {PS_DASH, 4},  {PS_DASHDOTDOT, 4}, {PS_DASHDOT, 4},
                          {PS_DOT, 4},   {PS_SOLID, 7}, {PS_SOLID, 5},      {PS_SOLID, 4}};
const Pen kWidths[4] = {{PS_SOLID, 1}, {PS_SOLID, 2}, {PS_SOLID, 3}, {PS_SOLID, 4}};

COLORREF Rgb(const ColourRecord& c) { return RGB(c.red, c.green, c.blue); }

const DialogTemplate& TextTemplate(int form) {
    auto make = [](int f) {
        DialogTemplate d;
        d.caption = "Choose Text Style";
        d.cx = 240;
        d.cy = f == TEXT_FORM_NOTE ? 120 : 96;
        d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
        const DWORD edit = f == TEXT_FORM_NOTE ? DWORD(ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN) : ES_AUTOHSCROLL;
        const int h = f == TEXT_FORM_NOTE ? 56 : 13;
        d.items = {
            {kStaticClass, -1, "&Edit:", 8, 8, 40, 10, WS_CHILD | WS_VISIBLE, 0},
            {kEditClass, IDC_TEXT, "", 48, 6, 184, h, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | edit, 0},
            {kStaticClass, -1, "&Size:", 8, h + 14, 40, 10, WS_CHILD | WS_VISIBLE, 0},
            {kGadgetonSpinClass, IDC_SIZE, "", 48, h + 12, 40, 13, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0},
            {kButtonClass, IDOK, "OK", 60, d.cy - 20, 50, 14,
             WS_CHILD | WS_VISIBLE | WS_TABSTOP | (f == TEXT_FORM_NOTE ? BS_PUSHBUTTON : BS_DEFPUSHBUTTON), 0},
            {kButtonClass, IDCANCEL, "Cancel", 130, d.cy - 20, 50, 14, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0},
        };
        if (f == TEXT_FORM_LABEL) {
            d.items.push_back({kStaticClass, -1, "&Rotation:", 96, h + 14, 40, 10, WS_CHILD | WS_VISIBLE, 0});
            d.items.push_back({kComboBoxClass, IDC_ROTATION, "", 136, h + 12, 96, 60,
                               WS_CHILD | WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST, 0});
            d.items.push_back({kStaticClass, -1, "&Justification:", 8, h + 32, 60, 10, WS_CHILD | WS_VISIBLE, 0});
            d.items.push_back({kComboBoxClass, IDC_JUSTIFICATION, "", 72, h + 30, 96, 120,
                               WS_CHILD | WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST, 0});
        } else {
            // Enter in the note's lines moves on instead of closing the dialog.
            d.items.push_back({kButtonClass, IDC_NEXT, "", 0, 0, 0, 0, DWORD(WS_CHILD) | BS_DEFPUSHBUTTON, 0});
        }
        return d;
    };
    static const DialogTemplate label = make(TEXT_FORM_LABEL), note = make(TEXT_FORM_NOTE);
    return form == TEXT_FORM_NOTE ? note : label;
}

const char* kPreviewClass = "LineStylePreview";

const DialogTemplate& LineTemplate() {
    static const DialogTemplate t = [] {
        DialogTemplate d;
        d.caption = "Line Style";
        d.cx = 200;
        d.cy = 150;
        d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
        const DWORD list =
            WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_OWNERDRAWFIXED;
        d.items = {
            {kStaticClass, -1, "&Colour:", 8, 6, 88, 10, WS_CHILD | WS_VISIBLE, 0},
            {kCheckListClass, IDC_COLOUR, "", 8, 18, 88, 88, list, 0},
            {kStaticClass, -1, "&Pattern:", 104, 6, 88, 10, WS_CHILD | WS_VISIBLE, 0},
            {kCheckListClass, IDC_PATTERN, "", 104, 18, 88, 88, list, 0},
            {kPreviewClass, IDC_PREVIEW, "", 8, 110, 184, 14, WS_CHILD | WS_VISIBLE | WS_BORDER, 0},
            {kButtonClass, IDOK, "OK", 40, 130, 50, 14, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0},
            {kButtonClass, IDCANCEL, "Cancel", 110, 130, 50, 14, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0},
        };
        return d;
    }();
    return t;
}

const DialogTemplate* TemplateNamed(const char* name, const DialogTemplate& own) {
    const DialogTemplate* t = FindDialogTemplate(io_module(), name);
    return t ? t : &own;
}

Wnd* OwnerOf(Canvas* c) { return c && c->window ? Wnd::FromHandle(GetAncestorTopLevel(c->window)) : nullptr; }

void fill_combo(HWND d, int id, int count, const char* (*text)(int), int selected) {
    for (int i = 0; i < count; ++i) SendDlgItemMessage(d, id, CB_ADDSTRING, 0, LPARAM(text(i)));
    SendDlgItemMessage(d, id, CB_SETCURSEL, WPARAM(selected), 0);
}

int combo_choice(HWND d, int id) { return int(SendDlgItemMessage(d, id, CB_GETCURSEL, 0, 0)); }

class TextStyleDialog : public Dialog {
public:
    TextStyleDialog(Wnd* parent, int form)
        : Dialog(form == TEXT_FORM_NOTE ? "IDD_TXTDLG2" : "IDD_TXTDLG1", parent), form_(form) {
        m_pTemplate = TemplateNamed(form == TEXT_FORM_NOTE ? "IDD_TXTDLG2" : "IDD_TXTDLG1", TextTemplate(form));
    }
    BOOL OnInitDialog() override {
        Dialog::OnInitDialog();
        io_register_help_window(kTextHelpIndex, m_hWnd);
        const TextStyleRequest& r = io_text_request();
        std::string text;
        for (std::size_t i = 0; i < r.lines.size(); ++i) {
            if (form_ == TEXT_FORM_LABEL && i > 0) break;
            if (i) text += "\r\r\n";
            text += r.lines[i];
        }
        SetDlgItemText(m_hWnd, IDC_TEXT, text.c_str());
        original_ = GetDlgItemTextString(m_hWnd, IDC_TEXT);
        int lo = r.size_min, hi = r.size_max, size = std::abs(r.size);
        SendDlgItemMessage(m_hWnd, IDC_SIZE, GSPIN_SETMIN, 0, LPARAM(&lo));
        SendDlgItemMessage(m_hWnd, IDC_SIZE, GSPIN_SETMAX, 0, LPARAM(&hi));
        SendDlgItemMessage(m_hWnd, IDC_SIZE, GSPIN_SETVALUE, 0, LPARAM(&size));
        if (form_ == TEXT_FORM_LABEL) {
            fill_combo(m_hWnd, IDC_ROTATION, 4, io_rotation_word, std::clamp(r.rotation, 0, 3));
            fill_combo(
                m_hWnd, IDC_JUSTIFICATION, 15, [](int i) { return kJustifications[i].shown; },
                std::clamp(r.justification, 0, 14));
        }
        if (HWND e = GetDlgItem(IDC_TEXT)) plat::SetFocus(e);
        return FALSE;
    }
    void OnDestroy() override {
        io_register_help_window(kTextHelpIndex, nullptr);
        Dialog::OnDestroy();
    }
    BOOL OnCommand(WPARAM wp, LPARAM lp) override {
        switch (LOWORD(wp)) {
        case IDOK: Accept(); return TRUE;
        case IDCANCEL: EndDialog(0); return TRUE;
        case plat::ID_HELP: io_dialog_help(m_hWnd); return TRUE;
        case IDC_NEXT:
            if (HWND size = GetDlgItem(IDC_SIZE)) plat::SetFocus(size);
            return TRUE;
        default: return Dialog::OnCommand(wp, lp);
        }
    }

private:
    void Accept() {
        TextStyleRequest& r = io_text_request();
        const std::string text = GetDlgItemTextString(m_hWnd, IDC_TEXT);
        if (form_ == TEXT_FORM_NOTE) {
            if (text.empty()) {
                plat::MessageBox(m_hWnd, "Please, Enter the text", r.caption.c_str(), MB_OK);
                if (HWND e = GetDlgItem(IDC_TEXT)) plat::SetFocus(e);
                return;
            }
            if (text != original_) {
                r.lines.clear();
                std::size_t at = 0;
                while (at <= text.size()) {
                    const std::size_t end = std::min(text.find('\n', at), text.size());
                    std::string line = text.substr(at, end - at);
                    while (!line.empty() && line.back() == '\r') line.pop_back();
                    if (!line.empty()) r.lines.push_back(line);
                    at = end + 1;
                }
            }
        } else {
            r.lines.assign(1, text);
        }
        int size = 0;
        SendDlgItemMessage(m_hWnd, IDC_SIZE, GSPIN_GETVALUE, 0, LPARAM(&size));
        r.size_text = "3 " + std::to_string(size);
        r.rotation_text.clear();
        r.justification_text.clear();
        if (form_ == TEXT_FORM_LABEL) {
            const int rot = combo_choice(m_hWnd, IDC_ROTATION), just = combo_choice(m_hWnd, IDC_JUSTIFICATION);
            if (rot >= 0 && rot != r.rotation) r.rotation_text = std::string("1 ") + kRotations[rot];
            if (just >= 0 && just != r.justification)
                r.justification_text = std::string("2 ") + kJustifications[just].word;
        }
        EndDialog(1);
    }
    int form_;
    std::string original_;
};

// The preview asks its dialog to draw it, as an owner-drawn control does.
LRESULT PreviewProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg != WM_PAINT) return DefWindowProc(w, msg, wp, lp);
    PAINTSTRUCT ps;
    DRAWITEMSTRUCT dis;
    dis.CtlID = UINT(GetDlgCtrlID(w));
    dis.hwndItem = w;
    dis.hDC = BeginPaint(w, &ps);
    GetClientRect(w, &dis.rcItem);
    if (HWND p = GetParent(w)) SendMessage(p, WM_DRAWITEM, dis.CtlID, LPARAM(&dis));
    EndPaint(w, &ps);
    return 0;
}

void RegisterPreview() {
    WNDCLASS wc;
    if (GetClassInfo(nullptr, kPreviewClass, &wc)) return;
    wc = WNDCLASS{};
    wc.lpfnWndProc = PreviewProc;
    wc.lpszClassName = kPreviewClass;
    RegisterClass(wc);
}

// Keys in the two lists: arrows move, a typed character chooses by the entries' first letters.
WNDPROC g_listProc = nullptr;
LRESULT ListKeysProc(HWND w, UINT msg, WPARAM wp, LPARAM lp);

class LineStyleDialog : public Dialog {
public:
    LineStyleDialog(Wnd* parent, int style, const ColourRecord& colour, int mode)
        : Dialog("LINE_ZOZUV", parent), style_(style), colour_(colour), mode_(mode) {
        m_pTemplate = TemplateNamed("LINE_ZOZUV", LineTemplate());
    }
    BOOL OnInitDialog() override {
        Dialog::OnInitDialog();
        io_register_help_window(kLineHelpIndex, m_hWnd);
        int selected = -1;
        for (int i = 0; i < 11; ++i) {
            SendDlgItemMessage(m_hWnd, IDC_COLOUR, LB_ADDSTRING, 0, LPARAM(kColours[i].name));
            const ColourRecord& c = kColours[i].value;
            if (c.red == colour_.red && c.green == colour_.green && c.blue == colour_.blue) selected = i;
        }
        SendDlgItemMessage(m_hWnd, IDC_COLOUR, LB_SETCURSEL, WPARAM(selected), 0);
        for (int i = 0; i < Patterns(); ++i)
            SendDlgItemMessage(m_hWnd, IDC_PATTERN, LB_ADDSTRING, 0, LPARAM((std::to_string(i + 1) + ":").c_str()));
        SendDlgItemMessage(m_hWnd, IDC_PATTERN, LB_SETCURSEL, WPARAM(style_), 0);
        if (mode_ == -555) plat::EnableWindow(GetDlgItem(IDC_PATTERN), FALSE);
        for (int id : {IDC_COLOUR, IDC_PATTERN}) g_listProc = SetWindowProc(GetDlgItem(id), ListKeysProc);
        colour_at_open_ = Choice(IDC_COLOUR);
        pattern_at_open_ = Choice(IDC_PATTERN);
        return TRUE;
    }
    void OnDestroy() override {
        io_register_help_window(kLineHelpIndex, nullptr);
        Dialog::OnDestroy();
    }
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override {
        if (msg == WM_DRAWITEM && lp) {
            Draw(*reinterpret_cast<const DRAWITEMSTRUCT*>(lp));
            return TRUE;
        }
        return Dialog::WindowProc(msg, wp, lp);
    }
    BOOL OnCommand(WPARAM wp, LPARAM lp) override {
        switch (LOWORD(wp)) {
        case IDOK:
            colour_choice_ = Choice(IDC_COLOUR);
            pattern_choice_ = Choice(IDC_PATTERN);
            EndDialog(colour_choice_ == colour_at_open_ && pattern_choice_ == pattern_at_open_ ? 1 : 2);
            return TRUE;
        case IDCANCEL: EndDialog(1); return TRUE;
        case plat::ID_HELP: io_dialog_help(m_hWnd); return TRUE;
        case IDC_COLOUR:
        case IDC_PATTERN:
            if (HIWORD(wp) == LBN_SELCHANGE) plat::InvalidateRect(GetDlgItem(IDC_PREVIEW), nullptr, TRUE);
            return TRUE;
        default: return Dialog::OnCommand(wp, lp);
        }
    }
    int colour_choice_ = -1, pattern_choice_ = -1;

private:
    int Patterns() const { return mode_ == 0 ? 8 : 4; }
    int Choice(int id) const { return int(SendDlgItemMessage(m_hWnd, id, LB_GETCURSEL, 0, 0)); }
    Pen PenOf(int i) const {
        i = std::clamp(i, 0, Patterns() - 1);
        return Patterns() == 8 ? kPatterns[i] : kWidths[i];
    }

    static void Line(HDC dc, const RECT& r, const Pen& p, COLORREF colour) {
        HPEN pen = CreatePen(p.style, p.width, colour);
        HGDIOBJ old = SelectObject(dc, pen);
        const int y = (r.top + r.bottom) / 2;
        MoveToEx(dc, r.left, y, nullptr);
        LineTo(dc, r.right, y);
        SelectObject(dc, old);
        DeleteObject(pen);
    }

    // A colour entry: its name and a swatch; a pattern entry: its name and a sample line.
    void Draw(const DRAWITEMSTRUCT& d) {
        HDC dc = d.hDC;
        const RECT& r = d.rcItem;
        auto fill = [dc](const RECT& area, COLORREF c) {
            HBRUSH b = CreateSolidBrush(c);
            FillRect(dc, &area, b);
            DeleteObject(b);
        };
        if (d.CtlID == IDC_PREVIEW) {
            fill(r, RGB(255, 255, 255));
            const int c = Choice(IDC_COLOUR);
            Line(dc, RECT{r.left + 6, r.top, r.right - 6, r.bottom}, PenOf(Choice(IDC_PATTERN)),
                 c >= 0 ? Rgb(kColours[c].value) : RGB(0, 0, 0));
            return;
        }
        const bool on = (d.itemState & ODS_SELECTED) != 0;
        fill(r, on ? RGB(0, 0, 128) : RGB(255, 255, 255));
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, on ? RGB(255, 255, 255) : (d.itemState & ODS_DISABLED) ? RGB(128, 128, 128) : RGB(0, 0, 0));
        SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
        const int split = r.left + (r.right - r.left) * 11 / 20;
        RECT name{r.left + 3, r.top, split, r.bottom};
        char text[32] = "";
        plat::SendMessage(d.hwndItem, LB_GETTEXT, d.itemID, LPARAM(text));
        DrawText(dc, text, -1, &name, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        const RECT sample{split, r.top + 3, r.right - 4, r.bottom - 3};
        if (d.CtlID == IDC_COLOUR && d.itemID < 11) {
            fill(sample, Rgb(kColours[d.itemID].value));
            FrameRect(dc, &sample, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        } else if (d.CtlID == IDC_PATTERN) {
            Line(dc, sample, PenOf(int(d.itemID)), on ? RGB(255, 255, 255) : RGB(0, 0, 0));
        }
    }

    int style_;
    ColourRecord colour_;
    int mode_;
    int colour_at_open_ = -1, pattern_at_open_ = -1;
};

// The next entry after `from` (cycling) whose text begins with the character, or -1.
int EntryStartingWith(HWND list, int from, char typed) {
    const int n = int(SendMessage(list, LB_GETCOUNT, 0, 0));
    for (int k = 1; k <= n; ++k) {
        const int i = (from + k + n) % n;
        char text[32] = "";
        SendMessage(list, LB_GETTEXT, WPARAM(i), LPARAM(text));
        if (std::tolower(static_cast<unsigned char>(text[0])) == std::tolower(static_cast<unsigned char>(typed)))
            return i;
    }
    return -1;
}

LRESULT ListKeysProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_GETDLGCODE) return DLGC_WANTARROWS | DLGC_WANTCHARS;
    if (msg != WM_KEYDOWN && msg != WM_CHAR) return CallWindowProc(g_listProc, w, msg, wp, lp);
    const int at = int(CallWindowProc(g_listProc, w, LB_GETCURSEL, 0, 0));
    const int n = int(CallWindowProc(g_listProc, w, LB_GETCOUNT, 0, 0));
    int to = -2;
    if (msg == WM_KEYDOWN && (wp == VK_UP || wp == VK_DOWN)) to = std::clamp(at + (wp == VK_UP ? -1 : 1), 0, n - 1);
    // In the colours a letter steps through the names it begins; in the patterns it picks one.
    if (msg == WM_CHAR && wp > ' ') to = EntryStartingWith(w, GetDlgCtrlID(w) == IDC_COLOUR ? at : -1, char(wp));
    if (to == -2) return CallWindowProc(g_listProc, w, msg, wp, lp);
    if (to >= 0 && to != at) {
        SendMessage(w, LB_SETCURSEL, WPARAM(to), 0);
        if (HWND p = GetParent(w))
            SendMessage(p, WM_COMMAND, MAKEWPARAM(WORD(GetDlgCtrlID(w)), LBN_SELCHANGE), LPARAM(w));
    }
    return 0;
}

}  // namespace

TextStyleRequest& io_text_request() {
    static TextStyleRequest r;
    return r;
}

const char* io_rotation_word(int index) { return kRotations[std::clamp(index, 0, 3)]; }
const char* io_justification_word(int index) { return kJustifications[std::clamp(index, 0, 14)].word; }
const char* io_justification_name(int index) { return kJustifications[std::clamp(index, 0, 14)].shown; }

int io_text_dialog(Canvas* canvas, int form) {
    if (form != TEXT_FORM_LABEL && form != TEXT_FORM_NOTE) return 0;
    GadgetonInitialize();
    io_release_capture();
    TextStyleDialog dlg(OwnerOf(canvas), form);
    return dlg.DoModal() == 1 ? 1 : 0;
}

int io_line_style_dialog(Canvas* canvas, int* style, ColourRecord* colour, int mode, ColourRecord* result) {
    if (mode == 2) {
        *colour = *result;
        return 2;
    }
    RegisterCommonControls();
    RegisterPreview();
    io_release_capture();
    LineStyleDialog dlg(OwnerOf(canvas), style ? *style : 0, *colour, mode);
    if (dlg.DoModal() != 2) return 1;
    if (mode != -555 && style && dlg.pattern_choice_ >= 0) *style = dlg.pattern_choice_;
    if (dlg.colour_choice_ >= 0) *colour = *result = kColours[dlg.colour_choice_].value;
    return 2;
}
