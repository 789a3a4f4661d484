#pragma once
// The application object: start-up, the message loop with idle processing, the profile, the
// main window, the document manager and the recent-file list.
#include <memory>
#include <string>
#include <vector>
#include "plat/app/doctemplate.h"
#include "plat/print.h"

namespace plat {

// The standard parsing of a command line: a file name opens it; "-p" prints it, "-pt"
// prints it to a printer, "-dde" waits for a DDE request; other switches are ignored. Only
// "-" starts a switch: a word starting with "/" is a file name.
class PLAT_API CommandLineInfo {
public:
    enum ShellCommand { FileNew, FileOpen, FilePrint, FilePrintTo, FileDDE, FileNothing = -1 };
    virtual ~CommandLineInfo() = default;
    virtual void ParseParam(const char* param, BOOL isFlag, BOOL isLast);
    ShellCommand m_nShellCommand = FileNew;
    std::string m_strFileName;
    std::vector<std::string> m_printTo;
    BOOL m_bShowSplash = TRUE;
};

// The list of recently used files kept in the profile (section, keys "File%d" from 1).
class PLAT_API RecentFileList {
public:
    RecentFileList(UINT startId, const char* section, const char* entryFormat, int size, int maxDisplay = 30);
    virtual ~RecentFileList() = default;
    int GetSize() const { return int(m_names.size()); }
    const std::string& operator[](int i) const { return m_names[size_t(i)]; }
    virtual void Add(const char* path);  // to the front; a path already listed moves there
    virtual void Remove(int index);
    virtual void ReadList();
    virtual void WriteList();
    // Lists the entries as menu items in place of the item of the first id.
    virtual void UpdateMenu(CmdUI* ui);
    UINT m_nStart;
    std::string m_section, m_entryFormat;
    int m_nMaxSize, m_nMaxDisplayLength;

protected:
    std::vector<std::string> m_names;  // existing entries only
};

class PrintDialog;

// The default printer settings an application keeps: its print dialogs start from them and the
// set-up dialog changes them.
struct PLAT_API PrinterDefaults {
    int orientation = 1;  // 1 portrait, 2 landscape
    bool orientationSet = false;
    int paperWidthMm = 216, paperHeightMm = 279;
    void ApplyTo(DEVMODE& mode) const;
    void TakeFrom(const DEVMODE& mode);
};

class PLAT_API WinApp : public CmdTarget {
public:
    explicit WinApp(const char* appName = nullptr);  // becomes the current application
    ~WinApp() override;

    virtual BOOL InitApplication();
    virtual BOOL InitInstance();
    virtual int Run();                // the message loop; ExitInstance's result
    virtual BOOL OnIdle(long count);  // true while more idle time is wanted
    virtual int ExitInstance();
    virtual BOOL PreTranslateMessage(MSG* m);
    // Runs a print dialog from the application's printer settings and keeps what it chose.
    std::intptr_t DoPrintDialog(PrintDialog* dialog);
    virtual Document* OpenDocumentFile(const char* path);
    virtual void AddToRecentFileList(const char* path);
    virtual BOOL OnDDECommand(const char* command);
    virtual BOOL DoPromptFileName(std::string& fileName, UINT titleId, DWORD flags, BOOL open, DocTemplate* tmpl);

    // Command line (set by RunApplication, or by a test).
    void SetCommandLine(int argc, char** argv);
    void ParseCommandLine(CommandLineInfo& info);
    BOOL ProcessShellCommand(CommandLineInfo& info);

    // Documents.
    void AddDocTemplate(DocTemplate* t);
    BOOL SaveAllModified();
    void CloseAllDocuments(BOOL endSession);
    int GetOpenDocumentCount();
    void OnFileNew();
    void OnFileOpen();
    void OnAppExit();
    bool OnOpenRecentFile(UINT id);
    void OnUpdateRecentFileMenu(CmdUI* ui);

    // The application profile: "<program base name>.ini" in the profile folder (the Windows
    // directory until SetProfileFolder). Every call reads or writes the file.
    void SetProfileFolder(const std::string& folder);
    std::string GetProfileString(const char* section, const char* key, const char* def = "");
    UINT GetProfileInt(const char* section, const char* key, int def);
    BOOL WriteProfileString(const char* section, const char* key, const char* value);
    BOOL WriteProfileInt(const char* section, const char* key, int value);
    void LoadStdProfileSettings(UINT maxMRU = 4);

    void BeginWaitCursor();
    void EndWaitCursor();
    int WaitCursorDepth() const { return m_waitCursor; }

    BOOL OnCmdMsg(UINT id, int code, void* extra, CmdHandlerInfo* info) override;
    const MessageMap* GetMessageMap() const override;

    std::string m_pszAppName;      // title of message boxes and the main frame
    std::string m_pszExeName;      // program base name
    std::string m_pszProfileName;  // path of the application profile
    std::string m_pszHelpFilePath;
    std::string m_lpCmdLine;  // the command line after the program name
    std::vector<std::string> m_argv;
    HINSTANCE m_hInstance = nullptr;
    int m_nCmdShow = SW_SHOWNORMAL;
    Wnd* m_pMainWnd = nullptr;
    DocManager* m_pDocManager = nullptr;
    RecentFileList* m_pRecentFileList = nullptr;
    PrinterDefaults m_printer;

private:
    int m_waitCursor = 0;
};

PLAT_API WinApp* GetApp();
PLAT_API Wnd* GetMainWnd();
PLAT_API HWND GetMainHwnd();
// The owner of a dialog or box given no parent: the window the user works in, when the main
// window owns it (an open dialog above the main window) or there is no main window yet, else
// the main window.
PLAT_API HWND GetSafeOwner(HWND parent = nullptr);
// Runs the current application: the GUI, InitApplication, InitInstance and Run; the exit code.
// Without a display it says so on standard error and answers 1.
PLAT_API int RunApplication(int argc, char** argv);
// A message box captioned with the application's name, through the modal hook.
PLAT_API int AppMessageBox(const char* text, UINT type = 0, UINT helpId = 0);
PLAT_API int AppMessageBox(UINT stringId, UINT type = 0, UINT helpId = 0);

}  // namespace plat
