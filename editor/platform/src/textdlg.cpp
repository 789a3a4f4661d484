// The text-style dialog (a label's text, size, rotation and justification, or a note's lines
// and size) and the line-style dialog (a line's colour and pattern).
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "eddlg.h"
#include "plat/app.h"
#include "plat/app/controls.h"

using namespace plat;

namespace {

enum { IDC_TEXT = 64, IDC_NEXT = 65, IDC_SIZE = 248, IDC_ROTATION = 252, IDC_JUSTIFICATION = 253 };
enum { IDC_COLOUR = 1179, IDC_PATTERN = 1180, IDC_PREVIEW = 1181 };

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
            {kEditClass, IDC_SIZE, "", 48, h + 12, 40, 13, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_NUMBER,
             0},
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

const DialogTemplate& LineTemplate() {
    static const DialogTemplate t = [] {
        DialogTemplate d;
        d.caption = "Line Style";
        d.cx = 180;
        d.cy = 92;
        d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
        d.items = {
            {kStaticClass, -1, "&Colour:", 8, 8, 50, 10, WS_CHILD | WS_VISIBLE, 0},
            {kComboBoxClass, IDC_COLOUR, "", 60, 6, 112, 120, WS_CHILD | WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST, 0},
            {kStaticClass, -1, "&Pattern:", 8, 26, 50, 10, WS_CHILD | WS_VISIBLE, 0},
            {kComboBoxClass, IDC_PATTERN, "", 60, 24, 112, 100, WS_CHILD | WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST,
             0},
            {kStaticClass, IDC_PREVIEW, "", 8, 44, 164, 12, WS_CHILD | WS_VISIBLE | SS_SUNKEN, 0},
            {kButtonClass, IDOK, "OK", 30, 70, 50, 14, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0},
            {kButtonClass, IDCANCEL, "Cancel", 100, 70, 50, 14, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0},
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
        const TextStyleRequest& r = io_text_request();
        std::string text;
        for (std::size_t i = 0; i < r.lines.size(); ++i) {
            if (form_ == TEXT_FORM_LABEL && i > 0) break;
            if (i) text += "\r\r\n";
            text += r.lines[i];
        }
        SetDlgItemText(m_hWnd, IDC_TEXT, text.c_str());
        original_ = GetDlgItemTextString(m_hWnd, IDC_TEXT);
        SetDlgItemText(m_hWnd, IDC_SIZE, std::to_string(std::abs(r.size)).c_str());
        if (form_ == TEXT_FORM_LABEL) {
            fill_combo(m_hWnd, IDC_ROTATION, 4, io_rotation_word, std::clamp(r.rotation, 0, 3));
            fill_combo(
                m_hWnd, IDC_JUSTIFICATION, 15, [](int i) { return kJustifications[i].shown; },
                std::clamp(r.justification, 0, 14));
        }
        if (HWND e = GetDlgItem(IDC_TEXT)) plat::SetFocus(e);
        return FALSE;
    }
    BOOL OnCommand(WPARAM wp, LPARAM lp) override {
        switch (LOWORD(wp)) {
        case IDOK: Accept(); return TRUE;
        case IDCANCEL: EndDialog(0); return TRUE;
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
        const int size = std::atoi(GetDlgItemTextString(m_hWnd, IDC_SIZE).c_str());
        r.size_text = "3 " + std::to_string(std::clamp(size, r_min(), r_max()));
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
    static int r_min() { return 1; }
    static int r_max() { return 10000; }
    int form_;
    std::string original_;
};

class LineStyleDialog : public Dialog {
public:
    LineStyleDialog(Wnd* parent, int style, const ColourRecord& colour, int mode)
        : Dialog("LINE_ZOZUV", parent), style_(style), colour_(colour), mode_(mode) {
        m_pTemplate = TemplateNamed("LINE_ZOZUV", LineTemplate());
    }
    BOOL OnInitDialog() override {
        Dialog::OnInitDialog();
        int selected = -1;
        for (int i = 0; i < 11; ++i) {
            SendDlgItemMessage(m_hWnd, IDC_COLOUR, CB_ADDSTRING, 0, LPARAM(kColours[i].name));
            const ColourRecord& c = kColours[i].value;
            if (c.red == colour_.red && c.green == colour_.green && c.blue == colour_.blue) selected = i;
        }
        SendDlgItemMessage(m_hWnd, IDC_COLOUR, CB_SETCURSEL, WPARAM(selected), 0);
        const int patterns = mode_ == 0 || mode_ == -555 ? 8 : 4;
        for (int i = 0; i < patterns; ++i)
            SendDlgItemMessage(m_hWnd, IDC_PATTERN, CB_ADDSTRING, 0, LPARAM((std::to_string(i + 1) + ":").c_str()));
        SendDlgItemMessage(m_hWnd, IDC_PATTERN, CB_SETCURSEL, WPARAM(style_), 0);
        if (mode_ == -555) plat::EnableWindow(GetDlgItem(IDC_PATTERN), FALSE);
        colour_at_open_ = combo_choice(m_hWnd, IDC_COLOUR);
        pattern_at_open_ = combo_choice(m_hWnd, IDC_PATTERN);
        return TRUE;
    }
    BOOL OnCommand(WPARAM wp, LPARAM lp) override {
        if (LOWORD(wp) == IDOK) {
            colour_choice_ = combo_choice(m_hWnd, IDC_COLOUR);
            pattern_choice_ = combo_choice(m_hWnd, IDC_PATTERN);
            EndDialog(colour_choice_ == colour_at_open_ && pattern_choice_ == pattern_at_open_ ? 1 : 2);
            return TRUE;
        }
        if (LOWORD(wp) == IDCANCEL) {
            EndDialog(1);
            return TRUE;
        }
        return Dialog::OnCommand(wp, lp);
    }
    int colour_choice_ = -1, pattern_choice_ = -1;

private:
    int style_;
    ColourRecord colour_;
    int mode_;
    int colour_at_open_ = -1, pattern_at_open_ = -1;
};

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
    io_release_capture();
    TextStyleDialog dlg(OwnerOf(canvas), form);
    return dlg.DoModal() == 1 ? 1 : 0;
}

int io_line_style_dialog(Canvas* canvas, int* style, ColourRecord* colour, int mode, ColourRecord* result) {
    if (mode == 2) {
        *colour = *result;
        return 2;
    }
    io_release_capture();
    LineStyleDialog dlg(OwnerOf(canvas), style ? *style : 0, *colour, mode);
    if (dlg.DoModal() != 2) return 1;
    if (mode != -555 && style && dlg.pattern_choice_ >= 0) *style = dlg.pattern_choice_;
    if (dlg.colour_choice_ >= 0) *colour = *result = kColours[dlg.colour_choice_].value;
    return 2;
}
