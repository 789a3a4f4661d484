#pragma once
// Program Messages: the docking pane with its scrolling message view and, under it, the
// command line with its prompt and a scroll bar that moves the view sideways. The message
// view is also the base of the Error Log's view.
#include <deque>
#include <string>
#include <vector>

#include "dockpane.h"

namespace shell {

enum : plat::UINT {
    WM_PANE_LINE_TO_COMMAND = 25673,
    WM_PANE_OLDER = 25676,
    WM_PANE_NEWER = 25677,
};
constexpr int kDefaultLineMax = 256;
constexpr int kMinLineMax = 4;  // the continuation mark takes three characters
constexpr size_t kCopyLimit = 2048;

// A record from the shell's panes to the project window (nothing without one).
void NotifyProjectWindow(plat::HWND sender, int code, const char* text);

class COutputView : public plat::View {
public:
    COutputView();
    // Adds a text as one line or, past the line limit, as several; the view then shows the
    // newest line.
    void AddText(const std::string& text);
    void EraseAll();
    void Copy();
    void SetSelectAll(bool on);
    bool AllSelected() const { return m_bSelected; }
    // Line index 0 is the newest.
    const std::deque<std::string>& Lines() const { return m_lines; }
    int LineMax() const { return m_lineMax; }
    int VerticalPos() const { return m_vpos; }
    int HorizontalPos() const { return m_hpos; }
    int LineAt(int y) const;
    virtual void LoadLineLimits(const std::string& section);
    virtual void UpdateContextMenu(plat::HMENU popup);
    void SetOwningPane(CDockPane* pane) { m_pane = pane; }
    CDockPane* OwningPane() const { return m_pane; }
    void SetExternalScrollBar(plat::HWND bar) { m_hExternalBar = bar; }
    void ScrollToNewest();
    void Repaint();

    plat::LRESULT WindowProc(plat::UINT msg, plat::WPARAM wp, plat::LPARAM lp) override;
    void OnPaint() override;
    int OnCreate(plat::CREATESTRUCT* cs) override;
    int OnMouseActivate(plat::HWND top, plat::UINT hit, plat::UINT msg) override;

protected:
    virtual void OnDoubleClick(int y);
    // A line of its own, or in place of the newest one that begins it (when `merge`).
    void AddLine(const std::string& line, bool merge = true);
    void FontMetrics();
    void UpdateRanges();
    void Scroll(bool vertical, int code, int thumb);
    plat::RECT TextRect() const;  // the client area less the view's own scroll bars
    std::deque<std::string> m_lines;
    size_t m_longest = 0;
    bool m_bSelected = false;
    int m_charWidth = 0, m_lineHeight = 0;
    int m_vpos = 0, m_hpos = 0;
    int m_lineMax = kDefaultLineMax;
    CDockPane* m_pane = nullptr;
    plat::HWND m_hExternalBar = nullptr;
    plat::HWND m_hVBar = nullptr, m_hHBar = nullptr;  // the view's own scroll bars
    bool m_bOwnHorizontal = false;
};

class COutputFrame;

// The window under the pane that holds the view, the command line and the scroll bar, and
// paints the prompt.
class COutputViewFrame : public plat::Wnd {
public:
    explicit COutputViewFrame(COutputFrame* pane) : m_pane(pane) {}
    plat::RECT m_prompt;
    plat::LRESULT WindowProc(plat::UINT msg, plat::WPARAM wp, plat::LPARAM lp) override;
    void OnPaint() override;

private:
    COutputFrame* m_pane;
};

// The command line: Enter runs the text, Up and Down walk the earlier commands.
class CCommandEdit : public plat::Wnd {
public:
    explicit CCommandEdit(COutputFrame* pane) : m_pane(pane) {}
    plat::BOOL PreTranslateMessage(plat::MSG* m) override;
    // What the keys do, also for a caller that has the key in hand.
    bool OnKey(int vk);

private:
    COutputFrame* m_pane;
};

class COutputFrame : public CDockPane {
public:
    COutputFrame();
    ~COutputFrame() override;
    bool CreatePane(plat::FrameWnd* parent, const char* title, plat::DWORD style, plat::CreateContext* ctx) override;
    void AddLine(const char* text);
    void LayoutHook() override;
    void PrepareContextMenu(plat::HMENU popup) override;
    plat::LRESULT WindowProc(plat::UINT msg, plat::WPARAM wp, plat::LPARAM lp) override;

    // Runs a typed command line (message 26738).
    void Execute(const std::string& text);
    void ShowOlder();
    void ShowNewer();
    void LineToCommand(int index, const char* text);

    COutputView* View() const { return m_pView; }
    plat::HWND CommandLine() const { return m_edit.m_hWnd; }
    plat::HWND ScrollBar() const { return m_hScroll; }
    std::string CommandText() const;
    int HistoryPos() const { return m_history; }
    const std::string& LastCommand() const { return m_last; }
    // The lines oldest first.
    std::vector<std::string> Lines() const;
    COutputViewFrame& ViewFrame() { return m_viewFrame; }

private:
    void Dispatch(const std::string& text);
    void SetCommandText(const std::string& text);
    COutputViewFrame m_viewFrame{this};
    COutputView* m_pView = nullptr;
    CCommandEdit m_edit{this};
    plat::HWND m_hScroll = nullptr;
    int m_history = 0;
    std::string m_last;
};

}  // namespace shell
