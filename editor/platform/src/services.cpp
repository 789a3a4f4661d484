// Small services of the window layer: the backup timer, the about box, the one-line text
// input behind every text request of the core, the beep, and the end of the editor.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "edio.h"
#include "plat/app.h"

using namespace plat;

namespace {

constexpr int kBackupPeriodMs = 30000;
enum {
    IDC_ICON = 1000,
    IDC_TITLE = 1001,
    IDC_DESCRIPTION = 1002,
    IDC_MEMORY = 1003,
    IDC_RESOURCES = 1004,
    IDC_PRESENT = 1006
};
enum { IDC_PROMPT = 60, IDC_ANSWER = 61 };

// The two dialogs of the layer, in dialog units; the plug-in's resources may hold their own.
const DialogTemplate& AboutTemplate() {
    static const DialogTemplate t = [] {
        DialogTemplate d;
        d.caption = "About...";
        d.cx = 240;
        d.cy = 112;
        d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
        d.items = {
            {kStaticClass, IDC_ICON, "", 8, 8, 20, 20, WS_CHILD | WS_VISIBLE | SS_ICON, 0},
            {kStaticClass, IDC_TITLE, "", 36, 8, 196, 10, WS_CHILD | WS_VISIBLE, 0},
            {kStaticClass, IDC_DESCRIPTION, "", 36, 20, 196, 20, WS_CHILD | WS_VISIBLE, 0},
            {kStaticClass, -1, "Memory:", 36, 46, 80, 10, WS_CHILD | WS_VISIBLE, 0},
            {kStaticClass, IDC_MEMORY, "", 120, 46, 100, 10, WS_CHILD | WS_VISIBLE, 0},
            {kStaticClass, -1, "Resources:", 36, 58, 80, 10, WS_CHILD | WS_VISIBLE, 0},
            {kStaticClass, IDC_RESOURCES, "", 120, 58, 100, 10, WS_CHILD | WS_VISIBLE, 0},
            {kStaticClass, -1, "Math coprocessor:", 36, 70, 80, 10, WS_CHILD | WS_VISIBLE, 0},
            {kStaticClass, IDC_PRESENT, "", 120, 70, 100, 10, WS_CHILD | WS_VISIBLE, 0},
            {kButtonClass, IDOK, "OK", 95, 90, 50, 14, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0},
        };
        return d;
    }();
    return t;
}

const DialogTemplate& TextTemplate() {
    static const DialogTemplate t = [] {
        DialogTemplate d;
        d.caption = "Brevinor Schematic Editor";
        d.cx = 260;
        d.cy = 74;
        d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
        d.items = {
            {kStaticClass, IDC_PROMPT, "", 8, 8, 244, 18, WS_CHILD | WS_VISIBLE, 0},
            {kEditClass, IDC_ANSWER, "", 8, 30, 244, 13,
             WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 0},
            {kButtonClass, IDOK, "OK", 70, 52, 50, 14, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0},
            {kButtonClass, IDCANCEL, "Cancel", 140, 52, 50, 14, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0},
        };
        return d;
    }();
    return t;
}

// A template of the plug-in's resources by that name, else the layer's own.
const DialogTemplate* TemplateFor(const char* name, const DialogTemplate& own) {
    if (const DialogTemplate* t = FindDialogTemplate(io_module(), name)) return t;
    return &own;
}

class AboutDialog : public Dialog {
public:
    AboutDialog(Wnd* parent, const char* first, const char* second)
        : Dialog("ABOUT", parent), first_(first ? first : ""), second_(second ? second : "") {
        m_pTemplate = TemplateFor("ABOUT", AboutTemplate());
    }
    BOOL OnInitDialog() override {
        Dialog::OnInitDialog();
        SetDlgItemText(m_hWnd, IDC_DESCRIPTION, second_.c_str());
        SetDlgItemText(m_hWnd, IDC_TITLE, first_.c_str());
        char kb[32];
        std::snprintf(kb, sizeof kb, "%ld KB", 1024L);
        SetDlgItemText(m_hWnd, IDC_MEMORY, kb);
        SetDlgItemText(m_hWnd, IDC_RESOURCES, kb);
        SetDlgItemText(m_hWnd, IDC_PRESENT, "Present");
        if (HWND icon = plat::GetDlgItem(m_hWnd, IDC_ICON)) {
            plat::MoveWindow(icon, 12, 12, GetSystemMetrics(11), GetSystemMetrics(12), 1);  // SM_CXICON, SM_CYICON
            if (HICON i = LoadIcon(io_module(), MAKEINTRESOURCE(27649)))
                plat::SendMessage(icon, STM_SETICON, WPARAM(i), 0);
        }
        return TRUE;
    }
    BOOL OnCommand(WPARAM wp, LPARAM lp) override {
        if (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL) {
            EndDialog(IDOK);
            return TRUE;
        }
        return Dialog::OnCommand(wp, lp);
    }

private:
    std::string first_, second_;  // the dialog's own copies for its lifetime
};

class TextDialog : public Dialog {
public:
    TextDialog(Wnd* parent, const char* caption, const char* prompt, const std::string& initial)
        : Dialog(59u, parent), caption_(caption), prompt_(prompt), initial_(initial), answer_(initial) {
        m_pTemplate = TemplateFor(MAKEINTRESOURCE(59), TextTemplate());
    }
    BOOL OnInitDialog() override {
        Dialog::OnInitDialog();
        // The editor that asks names the box.
        if (caption_ && *caption_) plat::SetWindowText(m_hWnd, caption_);
        SetDlgItemText(m_hWnd, IDC_PROMPT, prompt_);
        SetDlgItemText(m_hWnd, IDC_ANSWER, initial_.c_str());
        if (HWND e = plat::GetDlgItem(m_hWnd, IDC_ANSWER)) plat::SetFocus(e);
        return FALSE;
    }
    BOOL OnCommand(WPARAM wp, LPARAM lp) override {
        const int id = LOWORD(wp);
        if (id == IDC_ANSWER && HIWORD(wp) == EN_CHANGE) {
            take();
            return TRUE;
        }
        if (id == IDOK) {
            take();
            EndDialog(IDOK);
            return TRUE;
        }
        if (id == IDCANCEL) {
            answer_ = initial_;
            EndDialog(IDCANCEL);
            return TRUE;
        }
        return Dialog::OnCommand(wp, lp);
    }
    const std::string& answer() const { return answer_; }

private:
    void take() {
        answer_ = GetDlgItemTextString(m_hWnd, IDC_ANSWER);
        if (answer_.size() > std::size_t(IO_TEXT_SIZE - 1)) answer_.resize(IO_TEXT_SIZE - 1);
    }
    const char* caption_;
    const char* prompt_;
    std::string initial_, answer_;
};

Wnd* OwnerOf(Canvas* c) { return c && c->window ? Wnd::FromHandle(GetAncestorTopLevel(c->window)) : nullptr; }

}  // namespace

int io_set_backup_timer(Canvas* canvas) {
    if (!canvas || !canvas->window) return 0;
    const int id = ++canvas->timer_count;
    if (SetTimer(canvas->window, UINT_PTR(id), kBackupPeriodMs, nullptr)) return 1;
    --canvas->timer_count;
    MessageBox(canvas->window, "Not enough system resources to set timer for backups", "Warning", MB_OK | MB_ICONERROR);
    return 0;
}

int io_about_dialog(Canvas* canvas, const char* first, const char* second) {
    AboutDialog dlg(OwnerOf(canvas), first, second);
    return dlg.DoModal() == -1 ? 0 : 1;
}

int io_get_text(Canvas* canvas, const char* caption, const char* prompt, char* buffer) {
    const char* shown = prompt ? prompt : "";
    while (*shown && !std::isalpha(static_cast<unsigned char>(*shown))) ++shown;
    const std::string initial = buffer ? buffer : "";
    io_release_capture();
    TextDialog dlg(OwnerOf(canvas), caption, shown, initial);
    if (dlg.DoModal() == -1) return -1;
    const std::string& answer = dlg.answer();
    const int c = std::strcmp(initial.c_str(), answer.c_str());
    if (buffer) { std::memcpy(buffer, answer.c_str(), answer.size() + 1); }
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

void io_warning(HWND window, const char* caption, const char* text) {
    io_release_capture();
    MessageBox(window, text ? text : "", caption ? caption : "", MB_OK | MB_ICONEXCLAMATION);
}

void io_beep(Canvas*) { MessageBeep(0); }

void io_destroy_app(Canvas* canvas) {
    if (canvas && canvas->window && IsWindow(canvas->window)) DestroyWindow(canvas->window);
}
