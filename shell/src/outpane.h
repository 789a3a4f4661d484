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

protected:
    void Refresh();
    std::vector<std::string> m_lines;
    plat::HWND m_hText = nullptr;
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
