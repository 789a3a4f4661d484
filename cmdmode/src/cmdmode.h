#pragma once
// Command mode: the command dialog, the script runner and the library's exports.
#include <string>
#include <vector>

#include "interp.h"
#include "plat/app.h"
#include "plat/export.h"

BRV_C_API int LoadYQCmdDll(const char* commandLine);
BRV_C_API int UnloadYQCmdDll(void);
BRV_C_API int ActivateBatch(void);
BRV_C_API int LoadNewCitcuitFile(int flag);

namespace yqcmd {

enum : plat::UINT {
    IDD_COMMAND = 109,
    IDC_COMMAND_EDIT = 1005,
    ID_ABSORB_ENTER = 40018,
    ID_CHOOSE_SCRIPT = 40019,
    ID_RUN_LINES = 40020,
    ID_RUN_TYPED = 40022,
    ID_FRONTEND_READY = 1232,
    kGuardTimer = 100,
};
constexpr plat::UINT kGuardMs = 2000000;
constexpr int kCloseApplication = 18;

// The script being run: read whole, walked line by line.
struct Script {
    std::string text;
    size_t pos = 0;
    bool loaded = false, atEnd = false;
    // The next line: up to a carriage return, a line feed or both, cut at its first ";".
    // False at the end of the text, and for a last line without a line end.
    bool NextLine(std::string* line);
};

class CCommandEdit : public plat::Wnd {
public:
    plat::BOOL PreTranslateMessage(plat::MSG* m) override;
};

class CCommandDialog : public plat::Dialog, public CommandHost {
public:
    CCommandDialog();
    ~CCommandDialog() override;
    plat::BOOL OnInitDialog() override;
    void OnCancel() override;
    plat::BOOL OnCommand(plat::WPARAM wp, plat::LPARAM lp) override;
    plat::LRESULT WindowProc(plat::UINT msg, plat::WPARAM wp, plat::LPARAM lp) override;

    void ChooseScript();
    bool LoadCommandScript(size_t index);
    // After a script that could not be loaded: false, for LoadCommandScript to answer.
    bool NotLoaded();
    int RunScriptLines();
    void RunTyped();
    void RunCommandLine(const std::string& line);
    void Finished();  // an analysis ended, or a typed command needed no wait
    bool Waiting() const { return m_waiting; }

    // CommandHost.
    void Echo(const std::string& text) override;
    std::string CircuitDir() override;
    bool OpenCircuit(const std::string& path) override;
    void Continue() override;
    void Wait() override;
    void RestartTimer() override;
    void ReleaseScript() override;
    void Error(const std::string& text) override;

    Script m_script;
    std::vector<std::string> m_scripts;
    size_t m_index = 0;
    std::string m_lastChosen, m_circuitDir;
    bool m_commandLineMode = false;
    bool m_outputFileWasOn = true;
    // The editors save without asking while OutputFile is on: it is on while the dialog is
    // shown or a script runs, and put back as it was once neither holds.
    void HoldOutputFile();
    void ReleaseOutputFileWhenIdle();
    void ReleaseOutputFile();
    plat::UINT_PTR m_timer = 0;

private:
    bool m_waiting = false;
    // While the script's lines run, a request to go on is noted instead of posted: the loop goes
    // on by itself, and a second pass posted beside it would reach the end of the script, and
    // close the shell, while an analysis that a later line started is still running.
    bool m_inLines = false, m_goOn = false;
    bool m_holdingOutputFile = false;
    CCommandEdit m_edit;
};

CCommandDialog* CommandDialog();
// The folder of this library.
std::string LibraryFolder();

}  // namespace yqcmd
