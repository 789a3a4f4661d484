#pragma once
// The Program Messages pane and the Error Log in their plain form: bars docked at the
// bottom of the main frame, each holding a read-only text view of its lines.
#include <string>
#include <vector>

#include "plat/app.h"

namespace shell {

class CTextPane : public plat::ControlBar {
public:
    bool CreatePane(plat::FrameWnd* parent, plat::UINT id, const char* title, int height);
    void AppendLines(const std::string& text);  // one line per newline
    void Clear();
    void Show(bool show);
    bool PaneVisible() const;
    const std::vector<std::string>& Lines() const { return m_lines; }
    ~CTextPane() override;
    // The text's font and colour, and the background behind it.
    void SetTextFont(const plat::LOGFONT& lf, plat::COLORREF textColor);
    void SetBackColor(plat::COLORREF color);
    bool HasTextFont() const { return m_hFont != nullptr; }
    const plat::LOGFONT& TextLogFont() const { return m_logFont; }
    plat::COLORREF TextColor() const { return m_textColor; }
    plat::COLORREF BackColor() const { return m_backColor; }
    plat::LRESULT WindowProc(plat::UINT msg, plat::WPARAM wp, plat::LPARAM lp) override;

protected:
    void Refresh();
    std::vector<std::string> m_lines;
    plat::HWND m_hText = nullptr;
    plat::HFONT m_hFont = nullptr;
    plat::LOGFONT m_logFont;
    plat::COLORREF m_textColor = plat::RGB(0, 0, 0);
    plat::COLORREF m_backColor = plat::RGB(255, 255, 255);
    plat::HBRUSH m_hBackBrush = nullptr;
};

// Program Messages.
class COutputFrame : public CTextPane {
public:
    bool Create(plat::FrameWnd* parent);
    void AddLine(const char* text);
    // ":" from the frame: the pane shows and takes typed commands.
    void OpenCommandLine();
    bool CommandLineOpen() const { return m_commandLine; }
    plat::LRESULT WindowProc(plat::UINT msg, plat::WPARAM wp, plat::LPARAM lp) override;

private:
    bool m_commandLine = false;
};

// The Error Log.
class CErrorLog : public CTextPane {
public:
    bool Create(plat::FrameWnd* parent);
    bool AppendFile(const char* path);
    void SetBeep(bool on) { m_beep = on; }
    bool Beeps() const { return m_beep; }

private:
    bool m_beep = false;
};

}  // namespace shell
