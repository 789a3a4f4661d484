#pragma once
// The shell's application object: start-up, the splash, the command line, opening by
// extension, the recent lists, command mode and shut-down.
#include <memory>
#include <string>

#include "docmgr.h"
#include "plat/app.h"

namespace shell {

// Before the toolkit starts: a command line that runs a script needs no display (the offscreen
// platform stands in for a missing one), and a run with nobody to answer its boxes (the
// offscreen platform, or the switch -U) is made unattended.
void PrepareRun(int& argc, char** argv);

class CRecentPathList;
class CMainFrame;

class CBrevinor : public plat::WinApp {
public:
    enum Flags : unsigned { kInstalled = 0x1, kFileOpen = 0x2, kFileNew = 0x4, kRecentFlag = 0x40 };

    CBrevinor();
    ~CBrevinor() override;

    plat::BOOL OnCmdMsg(plat::UINT id, int code, void* extra, plat::CmdHandlerInfo* info) override;
    plat::BOOL InitApplication() override;
    plat::BOOL InitInstance() override;
    plat::BOOL PreTranslateMessage(plat::MSG* m) override;
    plat::BOOL OnIdle(long count) override;
    int ExitInstance() override;
    plat::Document* OpenDocumentFile(const char* path) override;
    void AddToRecentFileList(const char* path) override;
    plat::BOOL OnDDECommand(const char* command) override;
    virtual void AddToRecentProjectList(const char* path);
    // The shell's own open dialog (File Open, Open Project).
    virtual plat::BOOL ShellPromptFileName(std::string& fileName, plat::UINT titleId, plat::DWORD flags,
                                           plat::BOOL open, plat::DocTemplate* tmpl);
    const plat::MessageMap* GetMessageMap() const override;

    // Start-up steps and services used by the frame and the dialogs.
    bool CheckSingleInstance();
    void ClearInstanceMarker();
    void ShowSplash();
    void DismissSplash();
    void CloseSplash();
    bool SplashShown() const;
    void ShowQuickStart();
    int OpenSession(int kind);
    int LoadCommandMode(const char* cmdLine, bool fromCommandLine);
    void ActivateCommandMode();
    void FreeCommandMode();
    void SaveChildMaximized();
    void RestoreChildMaximized();
    int ReadSimulatorList(std::string& out);
    static bool BrowserRegistered();

    CShellDocManager* DocManager() const { return m_pShellDocManager; }
    CMainFrame* MainFrame() const;
    CRecentPathList* ProjectList() const { return m_pProjectList; }
    unsigned m_nFlags = 0;
    plat::DWORD m_dwSplashIdleStart = 0;
    int m_nFilterIndex = 0;
    std::string m_strFileOpenPath;
    bool m_bChildMaximized = false;
    // Set while the command line is handled: the session it restores does not end the splash,
    // so no Quick Start comes before the named file has opened.
    bool m_bHandlingCommandLine = false;
    int m_nExitCode = 0;

private:
    void OnAppAbout();
    void OnShellFileOpen();
    void OnShellFileNew();
    void OnActivateCommandMode() { ActivateCommandMode(); }
    void OnPreloadTextTemplate();
    void OnFreshSession() { OpenSession(1); }
    void OnOpenProject();
    void OnOpenExamples();
    void OnUpdateOpenExamples(plat::CmdUI* ui);
    void OnRecentOn() { m_nFlags |= kRecentFlag; }
    void OnRecentOff() { m_nFlags &= ~unsigned(kRecentFlag); }
    void OnNothing() {}
    void OnDismiss() { DismissSplash(); }
    void OnRecentFile(plat::UINT id);
    void OnRecentProject(plat::UINT id);
    void OnUpdateRecentFile(plat::CmdUI* ui);
    void OnUpdateRecentProject(plat::CmdUI* ui);
    bool LoadTemplateList();
    void OpenFirstDocuments(plat::CommandLineInfo& info);
    void ParseShellCommandLine(plat::CommandLineInfo& info);

    CShellDocManager* m_pShellDocManager = nullptr;
    CProxyDocTemplate* m_pHiddenProject = nullptr;
    CRecentPathList* m_pProjectList = nullptr;
    bool m_bTextPreloaded = false;
};

}  // namespace shell
