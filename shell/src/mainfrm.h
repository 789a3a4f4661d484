/*
 * Declares the frame's entry points for messages and commands, together with the state they share.
 * Framework overrides take in window messages, commands and menu events, and private handlers such
 * as OnLock or OnCloseProject pass straight on to public operations, which can therefore also be
 * called directly. Lock, hidden-project and closing state lives in plain members that outlast a
 * single message and is read from outside through const accessors. The pane pointers start out
 * null, so their accessors can return null too.
 */
#pragma once
// The shell's MDI main window: status bar, Program Messages, Error Log, the MDI client for
// the plug-ins' frames, its own Window menu, placement, desktop lock, command routing
// through the active editor, the hidden netlist window and the project window, and the
// private messages that the libraries send it.
#include <memory>
#include <string>
#include <vector>

#include "errlog.h"
#include "outpane.h"
#include "plat/app.h"
#include "statuspane.h"

namespace shell {

class CMainFrame : public plat::MDIFrameWnd {
public:
    CMainFrame();
    ~CMainFrame() override;

    // Placement kept in the profile as "WindowPos" of "Settings".
    struct Placement {
        // The defaults describe a normally shown window, since 1 is SW_SHOWNORMAL, with no flags
        // set.
        unsigned flags = 0, showCmd = 1;
        int minX = 0, minY = 0, maxX = 0, maxY = 0;
        plat::RECT normal;
    };
    // Static, like WriteWindowPos, so the stored placement can be read before a frame exists.
    // Check the result before using the contents of p.
    static bool ReadWindowPos(Placement* p);
    static void WriteWindowPos(const Placement& p);
    void RestoreWindowPos(int showCmd);

    plat::BOOL PreCreateWindow(plat::CREATESTRUCT& cs) override;
    int OnCreate(plat::CREATESTRUCT* cs) override;
    plat::BOOL OnCmdMsg(plat::UINT id, int code, void* extra, plat::CmdHandlerInfo* info) override;
    plat::BOOL PreTranslateMessage(plat::MSG* m) override;
    plat::LRESULT WindowProc(plat::UINT msg, plat::WPARAM wp, plat::LPARAM lp) override;
    void RecalcLayout(plat::BOOL notify = plat::TRUE) override;
    plat::HMENU GetWindowMenuPopup(plat::HMENU menuBar) override;
    void OnClose() override;
    void OnInitMenuPopup(plat::HMENU popup, plat::UINT index, plat::BOOL sysMenu) override;
    void OnMenuSelect(plat::UINT item, plat::UINT flags, plat::HMENU menu) override;
    const plat::MessageMap* GetMessageMap() const override;

    // Own operations.
    void EnableShellDocking(plat::DWORD sides);
    void RepositionShellBars();
    int CloseProject();
    int CloseAllDocumentsOrStop();
    void LockDesktop();
    void UnlockDesktop();
    void TrimProjectMenus();
    void RebuildWindowMenu(plat::CmdUI* ui);

    // What tests and the libraries look at.
    CStatusPane* StatusPane() const { return m_pStatus; }
    COutputFrame* OutputPane() const { return m_pOutput; }
    CErrorLogView* ErrorLog() const;
    CErrorLogFrame* ErrorLogPane() const;
    // Returns the address of the member itself, not of a window handle. The caller can thereby
    // point the frame at another slot, and the address is good only as long as the frame lives.
    plat::HWND** ModelessSlot() { return &m_pModeless; }
    bool DesktopLocked() const { return m_bLocked; }
    bool HiddenProjectMode() const { return m_bHiddenProject; }
    int ClosingState() const { return m_nClosing; }
    unsigned HelpContext() const { return m_nHelpContext; }
    plat::UINT HighlightedItem() const { return m_nHighlighted; }
    struct WindowEntry {
        plat::UINT id;
        plat::HWND wnd;
    };
    // This is a reference to the live list, not a copy, so don't hold iterators or elements across
    // a change to it.
    const std::vector<WindowEntry>& WindowEntries() const { return m_windowEntries; }
    plat::HMENU WindowPopup() const;

private:
    plat::HWND ProjectWnd() const;
    plat::HWND ProjectCmdUIWnd() const;
    plat::HWND HiddenNetlistWindow() const;
    plat::MDIChildWnd* ActiveChild() const;
    plat::LRESULT OnSetMessageString(plat::WPARAM wp, plat::LPARAM lp) override;
    void OnHelp();
    void OnOnlineDocumentation();
    void OnExitCommand();
    // Drops the int that CloseProject returns, because a command handler has no way to report it.
    // Code that needs the outcome must call CloseProject itself.
    void OnCloseProject() { CloseProject(); }
    void OnDesktopTitle();
    void OnShowProject();
    void OnDeviceLibrary();
    void OnHiddenProject();
    void OnTrimMenus();
    void OnFreeze();
    void OnUnfreeze();
    void OnToggleMessages();
    void OnToggleErrorLog();
    void OnMessagesFont();
    void OnMessagesColor();
    void OnDockMessages();
    void OnFloatMessages();
    void OnToolPaneList();
    void OnToolPaneCustomize();
    void OnCapabilities();
    void OnWebPage();
    void OnUtility(plat::UINT id);
    void OnUpdateUtility(plat::CmdUI* ui);
    // This handler and the next only flip the flag. They repaint nothing themselves, so the change
    // matters just to code that later tests m_bPaintPassThrough.
    void OnPaintPassOn() { m_bPaintPassThrough = true; }
    void OnPaintPassOff() { m_bPaintPassThrough = false; }
    void OnNextWindow() { MDINext(); }
    void OnLock() { LockDesktop(); }
    void OnUnlock() { UnlockDesktop(); }
    void OnWindowsDialog();
    void OnWindowEntry(plat::UINT id);
    void OnUpdateArrange(plat::CmdUI* ui);
    void OnUpdateCloseProject2(plat::CmdUI* ui);
    void OnUpdateShowProject(plat::CmdUI* ui);
    void OnUpdateProjectItems(plat::CmdUI* ui);
    void OnUpdateRename(plat::CmdUI* ui);
    void OnUpdateAlwaysOn(plat::CmdUI* ui);
    void OnUpdateActiveView(plat::CmdUI* ui);
    void OnUpdateAlwaysOff(plat::CmdUI* ui);
    void OnUpdateMessages(plat::CmdUI* ui);
    void OnUpdateErrorLog(plat::CmdUI* ui);
    void EnableSystemMenus(bool enable);
    void SavePlacement();
    plat::LRESULT ShellMessage(plat::UINT msg, plat::WPARAM wp, plat::LPARAM lp, bool* handled);

    plat::HWND* m_pModeless = nullptr;  // the modeless-window slot ("ModelessHandle")
    bool m_bLocked = false;
    bool m_bFrozen = false;
    bool m_bHiddenProject = false;
    int m_nClosing = 0;
    bool m_bPaintPassThrough = false;
    // An int in spite of its prefix, so don't assume that it holds just 0 or 1.
    int m_bClosingByCommand = 0;
    plat::UINT m_nHighlighted = 0;
    unsigned m_nHelpContext = 0;
    // Ties a menu command id to a window handle. A handle can outlive its window, so test it
    // before use.
    std::vector<WindowEntry> m_windowEntries;
    CStatusPane* m_pStatus = nullptr;
    COutputFrame* m_pOutput = nullptr;
    unsigned m_outputPaintedAt = 0;  // when the output pane was last painted for a new line
    int m_reserved[3] = {0, 0, 0};
    bool m_bInRecalc = false;
};

}  // namespace shell
