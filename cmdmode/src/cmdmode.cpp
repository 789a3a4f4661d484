/*
 * Runs command scripts inside the application. A script is read whole and walked line by line;
 * each line goes to ParseCommand, which calls back into the dialog as its CommandHost while the
 * call is still on the stack. Wait and Continue leave their answer in m_waiting and m_goOn, and
 * the line loop reads them to decide whether to stop for an end notice. Posted WM_COMMAND messages
 * join the steps: ID_RUN_LINES walks the lines and KTI_COMMAND_DONE resumes them after a run. The
 * exported functions own the one dialog, and the OutputFile setting is held on while it is needed.
 */
#include "cmdmode.h"

#include <dlfcn.h>

#include <cctype>
#include <fstream>
#include <sstream>

#include "ktitools.h"
#include "plat/plat.h"
#include "plat/unattended.h"

using namespace plat;

namespace yqcmd {

namespace {

// Owned by the exports at the end: set once the window exists, cleared by UnloadYQCmdDll, null in
// between.
CCommandDialog* g_dialog = nullptr;

// The cast matters: toupper is undefined for the negative values a plain char can hold.
std::string Upper(std::string s) {
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Compared without case, and a setting that is not there counts as off.
bool OutputFileOn() {
    char buf[16] = {};
    IniReadString("GlobalSettings", "OutputFile", "FALSE", buf, sizeof buf);
    return Upper(buf) == "TRUE";
}

// The directory with a separator at its end.
std::string WithSeparator(std::string dir) {
    // An empty directory stays empty, so a name joined to it remains relative instead of starting
    // at the root.
    if (!dir.empty() && dir.back() != '/' && dir.back() != '\\') dir += '/';
    return dir;
}

// Tests and reports in one step; a path of exactly kMaxPathLength characters still passes. The
// message shows the first 200 characters only.
bool TooLong(const std::string& path) {
    if (path.size() <= kMaxPathLength) return false;
    ErrorBox(("The path is too long:\n\n" + path.substr(0, 200) + "...").c_str());
    return true;
}

// The words of a command line after an option, up to the next word that begins with "-".
std::vector<std::string> WordsAfter(const std::string& line, size_t at, bool onlyOne) {
    // For "-C a.txt b.txt -P /d", starting behind "-C", this gives a.txt and b.txt. Words end at
    // blanks, so a path with a blank in it comes out as two words.
    std::vector<std::string> out;
    std::istringstream in(line.substr(at));
    std::string w;
    while (in >> w) {
        if (w[0] == '-') break;
        out.push_back(w);
        if (onlyOne) break;
    }
    return out;
}

// Where an option starts a word of the line (not inside a path such as "/data/rf-Parts").
size_t OptionWord(const std::string& line, const char* option) {
    // In "/data/rf-Parts -P /x" the hit at 8 follows an "f" and is passed over; the one at 15
    // follows a blank and is returned. Only the start of the word is checked, so "-P/x" matches
    // too.
    for (size_t p = line.find(option); p != std::string::npos; p = line.find(option, p + 1))
        if (p == 0 || std::isspace(static_cast<unsigned char>(line[p - 1]))) return p;
    return std::string::npos;
}

// The first of two spellings of an option: the position after it, or npos.
size_t Option(const std::string& line, const char* a, const char* b) {
    // Spelling a wins even where b stands earlier in the line. The 2 added is the length of the
    // option, so both spellings must have two characters.
    size_t p = OptionWord(line, a);
    if (p == std::string::npos) p = OptionWord(line, b);
    return p == std::string::npos ? p : p + 2;
}

}  // namespace

CCommandDialog* CommandDialog() { return g_dialog; }

// Asks the dynamic loader which file holds a function of this library, so the result does not
// depend on the working directory. Empty when the lookup fails.
std::string LibraryFolder() {
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&LoadYQCmdDll), &info) || !info.dli_fname) return {};
    return PathDirectory(info.dli_fname);
}

bool Script::NextLine(std::string* line) {
    if (pos >= text.size()) {
        atEnd = true;
        return false;
    }
    const size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string::npos) return false;
    *line = text.substr(pos, end - pos);
    pos = end + 1;
    // A CR LF pair counts as one line end; otherwise its LF would give an extra empty line. With
    // "A;\r\nB;\r\n" pos goes from 0 to 4 to 8.
    if (text[end] == '\r' && pos < text.size() && text[pos] == '\n') ++pos;
    // What follows the first ";" is dropped, so one line gives one command; RunScriptLines puts
    // the ";" back.
    if (const size_t semi = line->find(';'); semi != std::string::npos) line->resize(semi);
    return true;
}

BOOL CCommandEdit::PreTranslateMessage(MSG* m) {
    // Enter in the edit control is posted to the dialog as ID_RUN_TYPED, and TRUE keeps the key
    // from being handled further.
    if (m->message != WM_KEYDOWN || m->wParam != VK_RETURN || m->hwnd != m_hWnd) return FALSE;
    ::plat::PostMessage(::plat::GetParent(m_hWnd), WM_COMMAND, ID_RUN_TYPED, 0);
    return TRUE;
}

CCommandDialog::CCommandDialog() : Dialog(IDD_COMMAND, GetMainWnd()) {}

CCommandDialog::~CCommandDialog() {
    // m_edit only took over a control that belongs to the dialog, so it gives up the handle before
    // it is destroyed.
    if (m_edit.m_hWnd) m_edit.Detach();
}

BOOL CCommandDialog::OnInitDialog() {
    Dialog::OnInitDialog();
    // The dialog is centred on the main window, or on the screen when that is missing or hidden. A
    // main window at 100, 1000 wide, puts a dialog 400 wide at 100 + (1000 - 400) / 2 = 400.
    RECT r, around{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    GetWindowRect(&r);
    if (HWND main = GetMainHwnd(); main && ::plat::IsWindowVisible(main)) ::plat::GetWindowRect(main, &around);
    ::plat::SetWindowPos(m_hWnd, nullptr, around.left + (around.width() - r.width()) / 2,
                         around.top + (around.height() - r.height()) / 2, 0, 0,
                         SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    m_timer = 0;
    m_commandLineMode = !m_scripts.empty();
    HoldOutputFile();
    // Without a directory from a command line, the one in yqcmmd.ini is used. The list always gets
    // one entry, even an empty one, which LoadCommandScript then reports as not opened.
    if (m_circuitDir.empty()) {
        const std::string ini = PathJoin(LibraryFolder(), "yqcmmd.ini");
        m_circuitDir = WithSeparator(ProfileString("Circuit Path", "Path", "", ini.c_str()));
        m_scripts.assign(1, m_lastChosen);
        m_index = 0;
    }
    if (HWND edit = GetDlgItem(IDC_COMMAND_EDIT)) m_edit.SubclassWindow(edit);
    InitializeKTITools(m_hWnd, KTI_SLOT_COMMAND_MODE);
    return TRUE;
}

// Hides the window instead of destroying it: a running script needs it to receive its messages,
// and keeps OutputFile held until it ends.
void CCommandDialog::OnCancel() {
    ShowWindow(SW_HIDE);
    ReleaseOutputFileWhenIdle();
}

void CCommandDialog::HoldOutputFile() {
    // A second call must not read the setting again: it would find the TRUE written by the first
    // and lose the user's own value.
    if (m_holdingOutputFile) return;
    m_outputFileWasOn = OutputFileOn();
    // The simulator reports the end of its runs to command mode only while OutputFile is on.
    if (!m_outputFileWasOn && !IniWriteString("GlobalSettings", "OutputFile", "TRUE"))
        Echo(
            "OutputFile cannot be switched on in the settings file: the simulator will not tell command mode when "
            "a run ends.");
    m_holdingOutputFile = true;
}

void CCommandDialog::ReleaseOutputFileWhenIdle() {
    // A script that is waiting for an end notice is loaded and not at its end, so it still counts
    // as running.
    if ((m_hWnd && IsWindowVisible()) || (m_script.loaded && !m_script.atEnd)) return;
    ReleaseOutputFile();
}

void CCommandDialog::ReleaseOutputFile() {
    // Writes only when the hold switched the setting on; a setting that was on before is left
    // alone. Further calls do nothing.
    if (m_holdingOutputFile && !m_outputFileWasOn && !IniWriteString("GlobalSettings", "OutputFile", "FALSE"))
        Echo("OutputFile cannot be switched off again in the settings file.");
    m_holdingOutputFile = false;
}

LRESULT CCommandDialog::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_TIMER:
        if (wp != kGuardTimer) break;
        // The guard fires once per start. When the last command needed no wait, it just runs out.
        KillTimer(m_hWnd, kGuardTimer);
        m_timer = 0;
        // No end notice came: the script is not left waiting for ever.
        if (m_waiting) {
            m_waiting = false;
            Echo("No end notice from the simulator in 2000 seconds; the script goes on.");
            Finished();
        }
        return 0;
    case WM_DESTROY:
        if (m_timer) KillTimer(m_hWnd, kGuardTimer);
        m_timer = 0;
        // Released even if a script is unfinished, as no end notice can reach a destroyed window.
        ReleaseOutputFile();
        if (GetHWNDKTITestShell() == m_hWnd) InitializeKTITools(nullptr, KTI_SLOT_COMMAND_MODE);
        break;
    default: break;
    }
    return Dialog::WindowProc(msg, wp, lp);
}

BOOL CCommandDialog::OnCommand(WPARAM wp, LPARAM lp) {
    switch (LOWORD(wp)) {
    case ID_CHOOSE_SCRIPT: ChooseScript(); return TRUE;
    case ID_RUN_LINES:
        // The close is posted, so this handler returns before the main window goes.
        if (RunScriptLines() == kCloseApplication)
            if (HWND main = GetMainHwnd()) ::plat::PostMessage(main, WM_CLOSE, 0, 0);
        return TRUE;
    case ID_RUN_TYPED: RunTyped(); return TRUE;
    case KTI_COMMAND_DONE:
        // Cleared before Finished. If the notice arrives while a command is still executing,
        // Continue only sets m_goOn and the line loop carries on by itself.
        m_waiting = false;
        Finished();
        return TRUE;
    case ID_ABSORB_ENTER:
    case ID_FRONTEND_READY: return TRUE;
    default: return Dialog::OnCommand(wp, lp);
    }
}

void CCommandDialog::Finished() {
    // Does nothing without a script, so a run started from a typed command ends here quietly.
    if (m_script.loaded && !m_script.atEnd) Continue();
}

void CCommandDialog::ChooseScript() {
    // A command line has already named its scripts, so no file dialog opens and m_index picks the
    // one to load.
    if (!m_commandLineMode) {
        FileDialog fd(TRUE, nullptr, nullptr, OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY,
                      "Cmd Script Files (*.*)|*.*||", m_hWnd);
        fd.m_title = "Open Cmd Script File...";
        fd.m_initialDir = m_circuitDir;
        if (fd.DoModal() != IDOK) {
            MessageBox(m_hWnd, "no test script file is selected", "ERR", MB_OK);
            return;
        }
        m_lastChosen = fd.GetPathName();
        m_scripts.assign(1, m_lastChosen);
        m_index = 0;
    }
    LoadCommandScript(m_index);
}

// True means the script is loaded and its first pass requested, not that it has run. Binary mode
// keeps the size and the line ends as they are in the file.
bool CCommandDialog::LoadCommandScript(size_t index) {
    const std::string path = index < m_scripts.size() ? m_scripts[index] : std::string();
    if (TooLong(path)) return NotLoaded();
    std::ifstream in(path, std::ios::binary);
    if (path.empty() || !in) {
        const std::string text = "Failed to open the command script file:\n\n" + path + "\n";
        MessageBox(m_hWnd, text.c_str(), "YQ Command Processor", MB_OK);
        return NotLoaded();
    }
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size < 0) {
        MessageBox(m_hWnd, "Can not open the test script file", "ERR", MB_OK);
        return NotLoaded();
    }
    in.seekg(0);
    std::string text(size_t(size), '\0');
    if (!in.read(text.data(), size)) {
        MessageBox(m_hWnd, "Can not read the test script file", "ERR", MB_OK);
        return NotLoaded();
    }
    // The old script is replaced only once the new text has been read, so a failed load leaves it
    // as it was.
    m_script = Script{};
    m_script.text = std::move(text);
    m_script.loaded = true;
    // The end of the previous script let OutputFile go: every script's runs must report their end.
    HoldOutputFile();
    Continue();
    return true;
}

bool CCommandDialog::NotLoaded() {
    // With nobody there to pick another, a command line's script that cannot be read is passed
    // over as one that ran: the next one runs, and after the last the application ends.
    if (!m_commandLineMode || !Unattended()) return false;
    // Posted, so a row of unreadable scripts does not nest calls. With two scripts, the first
    // failure makes m_index 1 and asks for the second; another makes it 2 and closes the
    // application.
    if (++m_index < m_scripts.size())
        PostMessage(WM_COMMAND, ID_CHOOSE_SCRIPT, 0);
    else if (HWND main = GetMainHwnd())
        ::plat::PostMessage(main, WM_CLOSE, 0, 0);
    return false;
}

// Gives 0 when it stops to wait or hands over to another script, and kCloseApplication when the
// application should end. Each pass resumes at m_script.pos.
int CCommandDialog::RunScriptLines() {
    if (!m_script.loaded) return 0;
    std::string line;
    m_inLines = true;
    while (m_script.loaded && m_script.NextLine(&line)) {
        // Both are reset before the line is parsed, because the command sets them from inside
        // ParseCommand.
        m_waiting = m_goOn = false;
        Echo(line);
        // Keywords match in any case; circuit names keep theirs, the file system minds it.
        const std::string text = line + ";\n";
        // A line with "SYSTEM " anywhere in it, in any case, is echoed but not parsed.
        if (Upper(text).find("SYSTEM ") != std::string::npos) continue;
        // A rejected line does not stop the script; the loop takes the next one.
        const bool accepted = ParseCommand(text, *this) == 0;
        // An end notice that came within the command (a run inside its start) ends its wait.
        if (accepted && m_waiting && m_script.loaded && !m_goOn) {
            // m_waiting stays true here: it tells the guard timer that a notice is still due.
            m_inLines = false;
            return 0;
        }
    }
    // Must be off before the next script is loaded below, or Continue would only note the request
    // and that script would never start.
    m_inLines = false;
    m_waiting = false;
    // The end of the script, or a command that ended it.
    m_script = Script{};
    m_script.atEnd = true;
    ReleaseOutputFileWhenIdle();
    if (!m_commandLineMode) {
        const int a = MessageBox(m_hWnd, "The test is completed.\n Do you want to close the command application?", "OK",
                                 MB_YESNO);
        return a == IDYES ? kCloseApplication : 0;
    }
    // With two scripts, m_index becomes 1 after the first, which loads the second, and 2 after the
    // second, which closes the application.
    if (++m_index >= m_scripts.size()) return kCloseApplication;
    SendMessage(WM_COMMAND, ID_CHOOSE_SCRIPT, 0);
    return 0;
}

void CCommandDialog::RunTyped() {
    const std::string typed = GetDlgItemTextString(m_hWnd, IDC_COMMAND_EDIT);
    const size_t semi = typed.find(';');
    const std::string command = typed.substr(0, semi);
    const std::string text = command + (semi != std::string::npos ? "\n" : ";\n");
    m_waiting = false;
    if (ParseCommand(text, *this) != 0) {
        // The command as the user typed it, not as the parser was handed it.
        Echo("Command '" + command + "' is not supported!");
        return;
    }
    // A command that started no run lets a loaded script go on at once. The edit box is emptied
    // only after an accepted command; a rejected one stays for correction.
    if (!m_waiting) Finished();
    SetDlgItemText(m_hWnd, IDC_COMMAND_EDIT, "");
}

// "-P /data -C a.txt b.txt" gives the directory "/data/" and two scripts. Each option is searched
// from the start of the line, so their order does not matter.
void CCommandDialog::RunCommandLine(const std::string& line) {
    m_circuitDir.clear();
    m_scripts.clear();
    if (const size_t p = Option(line, "-P", "-p"); p != std::string::npos) {
        const std::vector<std::string> dir = WordsAfter(line, p, true);
        if (!dir.empty() && !TooLong(dir[0])) m_circuitDir = WithSeparator(dir[0]);
    }
    if (const size_t c = Option(line, "-C", "-c"); c != std::string::npos)
        for (const std::string& s : WordsAfter(line, c, false))
            if (!TooLong(s)) m_scripts.push_back(s);
    if (m_scripts.empty()) m_scripts.assign(1, m_lastChosen);
    m_commandLineMode = true;
    LoadCommandScript(m_index);
}

// Sent, not posted, so the text outlives its use by the receiver. Without a main window it is
// dropped.
void CCommandDialog::Echo(const std::string& text) {
    if (HWND main = GetMainHwnd()) ::plat::SendMessage(main, WM_SETMESSAGESTRING, 0, LPARAM(text.c_str()));
}

std::string CCommandDialog::CircuitDir() { return m_circuitDir; }

bool CCommandDialog::OpenCircuit(const std::string& path) {
    WinApp* app = GetApp();
    return app && app->OpenDocumentFile(path.c_str()) != nullptr;
}

void CCommandDialog::Continue() {
    if (m_inLines)
        m_goOn = true;
    else
        PostMessage(WM_COMMAND, ID_RUN_LINES, 0);
}

void CCommandDialog::Wait() { m_waiting = true; }

// ExecuteCommand calls this for each command, so the 2000 seconds count from the latest one.
void CCommandDialog::RestartTimer() {
    if (m_timer) KillTimer(m_hWnd, kGuardTimer);
    m_timer = SetTimer(m_hWnd, kGuardTimer, kGuardMs, nullptr);
}

// Called from inside the line loop by END and QUIT: loaded turns false, the loop stops, and
// RunScriptLines does its usual end work.
void CCommandDialog::ReleaseScript() {
    // The text goes, and nothing more is read from it.
    m_script = Script{};
    m_script.atEnd = true;
    ReleaseOutputFileWhenIdle();
}

void CCommandDialog::Error(const std::string& text) { ErrorBox(text.c_str()); }

namespace {
// The library's unloading takes its dialog with it.
struct Detach {
    // Harmless after an explicit unload, since UnloadYQCmdDll returns at once when there is no
    // dialog.
    ~Detach() { UnloadYQCmdDll(); }
} g_detach;
}  // namespace

}  // namespace yqcmd

using yqcmd::g_dialog;

// Gives 1 only when the dialog is shown for use by hand; a command line gives 0 even when its
// script was loaded. Exceptions derived from std::exception stop here instead of crossing the C
// interface.
BRV_C_API int LoadYQCmdDll(const char* commandLine) {
    try {
        if (!g_dialog) {
            auto* dlg = new yqcmd::CCommandDialog;
            if (!dlg->Create(yqcmd::IDD_COMMAND, GetMainWnd())) {
                delete dlg;
                return 0;
            }
            // Set only after Create succeeded, so a failed attempt leaves null and the next call
            // tries again.
            g_dialog = dlg;
        }
        LoadNewCitcuitFile(0);
        if (!commandLine) {
            g_dialog->HoldOutputFile();
            g_dialog->ShowWindow(SW_SHOW);
            return 1;
        }
        g_dialog->RunCommandLine(commandLine);
        return 0;
    } catch (const std::exception&) { return 0; }
}

BRV_C_API int UnloadYQCmdDll(void) {
    if (!g_dialog) return 0;
    yqcmd::CCommandDialog* dlg = g_dialog;
    // Cleared first, so a call that comes in while the window is being destroyed finds no dialog
    // and cannot delete it twice. The window goes before the object because its WM_DESTROY handler
    // uses the members.
    g_dialog = nullptr;
    if (dlg->m_hWnd && IsWindow(dlg->m_hWnd)) dlg->DestroyWindow();
    delete dlg;
    return 1;
}

// Shows an existing dialog again but does not create one; OutputFile is held anew because hiding
// may have released it.
BRV_C_API int ActivateBatch(void) {
    if (!g_dialog || !g_dialog->m_hWnd) return 0;
    g_dialog->HoldOutputFile();
    g_dialog->ShowWindow(SW_SHOW);
    return 1;
}

// Makes sure a circuit document is open: with flag 0 open ones are kept, otherwise they are closed
// and replaced by a new one. Gives 1 once a ".ckt" template is found.
BRV_C_API int LoadNewCitcuitFile(int flag) {
    WinApp* app = GetApp();
    if (!app || !app->m_pDocManager) return 0;
    for (DocTemplate* t : app->m_pDocManager->GetTemplates()) {
        std::string ext = t->GetDocString(DocTemplate::filterExt);
        for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
        if (ext != ".ckt") continue;
        POSITION pos = t->GetFirstDocPosition();
        if (!pos) {
            t->OpenDocumentFile(nullptr);
        } else if (flag) {
            // Collected before closing, since a closed document leaves the list that pos walks.
            std::vector<Document*> docs;
            while (pos) docs.push_back(t->GetNextDoc(pos));
            for (Document* d : docs) d->OnCloseDocument();
            t->OpenDocumentFile(nullptr);
        }
        return 1;
    }
    return 0;
}
