#include "outpane.h"

#include <fstream>

#include "shellids.h"

using namespace plat;

namespace shell {

bool CTextPane::CreatePane(FrameWnd* parent, UINT id, const char* title, int height) {
    if (!ControlBar::Create(parent, WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, id, SIZE{0, height}, title)) return false;
    RegisterStandardControls();
    m_hText = CreateWindowEx(0, kEditClass, "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_READONLY |
                                                   ES_AUTOVSCROLL,
                             0, 0, 0, 0, m_hWnd, reinterpret_cast<HMENU>(std::uintptr_t(1)), nullptr, nullptr);
    if (!m_hText) return false;
    SetContent(m_hText);
    return true;
}

void CTextPane::AppendLines(const std::string& text) {
    size_t start = 0;
    for (;;) {
        size_t nl = text.find('\n', start);
        std::string line = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (nl == std::string::npos) {
            if (!line.empty() || start == 0) m_lines.push_back(line);
            break;
        }
        m_lines.push_back(line);
        start = nl + 1;
    }
    Refresh();
}

void CTextPane::Clear() {
    m_lines.clear();
    Refresh();
}

void CTextPane::Refresh() {
    if (!m_hText) return;
    std::string all;
    for (const std::string& l : m_lines) all += l + "\n";
    plat::SetWindowText(m_hText, all.c_str());
    plat::InvalidateRect(m_hWnd, nullptr, TRUE);
}

void CTextPane::Show(bool show) {
    if (FrameWnd* f = GetDockingFrame()) f->ShowControlBar(this, show ? TRUE : FALSE);
    else ShowWindow(show ? SW_SHOW : SW_HIDE);
}

CTextPane::~CTextPane() {
    if (m_hFont) DeleteObject(m_hFont);
    if (m_hBackBrush) DeleteObject(m_hBackBrush);
}

void CTextPane::SetTextFont(const LOGFONT& lf, COLORREF textColor) {
    HFONT font = CreateFontIndirect(lf);
    if (!font) return;
    if (m_hText) plat::SendMessage(m_hText, WM_SETFONT, WPARAM(font), TRUE);
    if (m_hFont) DeleteObject(m_hFont);
    m_hFont = font;
    m_logFont = lf;
    m_textColor = textColor;
    if (m_hText) plat::InvalidateRect(m_hText, nullptr, TRUE);
}

void CTextPane::SetBackColor(COLORREF color) {
    m_backColor = color;
    if (m_hBackBrush) DeleteObject(m_hBackBrush);
    m_hBackBrush = nullptr;
    if (m_hText) plat::InvalidateRect(m_hText, nullptr, TRUE);
}

LRESULT CTextPane::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
    // The text view asks its parent for its colours (a read-only edit asks as a static).
    if ((msg == WM_CTLCOLOREDIT || msg == WM_CTLCOLORSTATIC) && m_hText && reinterpret_cast<HWND>(lp) == m_hText) {
        HDC dc = reinterpret_cast<HDC>(wp);
        SetTextColor(dc, m_textColor);
        SetBkColor(dc, m_backColor);
        if (!m_hBackBrush) m_hBackBrush = CreateSolidBrush(m_backColor);
        return LRESULT(m_hBackBrush);
    }
    return ControlBar::WindowProc(msg, wp, lp);
}

bool CTextPane::PaneVisible() const { return m_hWnd && plat::IsWindowVisible(m_hWnd); }

bool COutputFrame::Create(FrameWnd* parent) { return CreatePane(parent, ID_PROGRAM_MESSAGES, "Program Messages", 110); }

void COutputFrame::AddLine(const char* text) { AppendLines(text ? text : ""); }

void COutputFrame::OpenCommandLine() {
    Show(true);
    m_commandLine = true;
}

LRESULT COutputFrame::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_SHELL_COMMANDTEXT) {
        const char* t = reinterpret_cast<const char*>(lp);
        if (t && std::string(t) == ":") OpenCommandLine();
        return 0;
    }
    return CTextPane::WindowProc(msg, wp, lp);
}

bool CErrorLog::Create(FrameWnd* parent) { return CreatePane(parent, ID_ERROR_LOG, "Error Log", 90); }

bool CErrorLog::AppendFile(const char* path) {
    if (!path) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        m_lines.push_back(line);
    }
    Refresh();
    if (m_beep) MessageBeep(0);
    return true;
}

}  // namespace shell
