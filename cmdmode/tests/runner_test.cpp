// Command mode as the shell loads it: the module by name, its dialog, and scripts run line by
// line against a small receiver of the command protocol that stands for the simulator.
#include "cmdmode_fixture.h"

using namespace plat;
using namespace cmdtest;

TEST_F(CommandMode, ScriptsWithEitherLineEndRunLineByLine) {
    for (const char* eol : {"\r\n", "\n"}) {
        const std::string tag = eol[0] == '\r' ? "crlf" : "lf";
        SCOPED_TRACE(tag);
        rx.codes.clear();
        main = Main{};
        tmpl->opened.clear();
        for (const char* n : {"1", "2", "Big3"}) Write(tag + n + ".ckt", "x");  // names keep their case
        const std::string s = std::string("; a comment") + eol + "LINEAR FILE=" + tag + "1.ckt" + eol + "system call" +
                              eol + "harmonic file=" + tag + "2.ckt p7=1e-3" + eol + "UNKNOWN WORD" + eol +
                              "LOAD FILE=" + tag + "Big3.ckt" + eol + "LINEAR";  // no line end: not run
        const std::string script = Write(tag + ".cmd", s);
        const std::string line = "-P " + root + " -C " + script;
        EXPECT_EQ(load(line.c_str()), 0);  // a command line keeps the dialog hidden
        Drain();
        EXPECT_TRUE(Echoed("LINEAR FILE=" + tag + "1.ckt"));
        EXPECT_FALSE(Echoed("The test is completed"));
        // Two analyses, each waited for (the harmonic one opens its dialog with 1196 too); the
        // skipped and the unterminated lines ran nothing.
        EXPECT_EQ(Count(1196), 2u);
        EXPECT_EQ(Count(1222), 1u);
        for (const char* n : {"1", "2", "Big3"})
            EXPECT_NE(std::find(tmpl->opened.begin(), tmpl->opened.end(), root + "/" + tag + n + ".ckt"),
                      tmpl->opened.end());
        EXPECT_EQ(main.closes, 1);  // after the last script, without asking
        reinterpret_cast<VoidFn>(GetProcAddress(lib, "_UnloadYQCmdDll@0"))();
    }
}

TEST_F(CommandMode, TwoScriptsRunInTurnAndTheLastClosesTheShell) {
    Write("a.ckt", "x");
    const std::string one = Write("one.cmd", "LINEAR FILE=a.ckt\n");
    const std::string two = Write("two.cmd", "STABILITY FILE=a.ckt\n");
    const std::string line = "-C " + one + " " + two + " -P " + root;
    load(line.c_str());
    Drain();
    EXPECT_EQ(Count(1196), 1u);
    EXPECT_EQ(Count(1223), 1u);
    EXPECT_EQ(main.closes, 1);
    // The circuit directory came after the scripts: the list ended at its option.
    EXPECT_EQ(tmpl->opened.back(), root + "/a.ckt");
}

// An option is a word of its own: "-C" or "-p" inside a folder's name is part of the path.
TEST_F(CommandMode, OptionsInsideFolderNamesArePartOfThePath) {
    fs::create_directories(root + "/rf-Cases-p2");
    Write("rf-Cases-p2/a.ckt", "x");
    const std::string script = Write("rf-Cases-p2/run.cmd", "LINEAR FILE=a.ckt\n");
    load(("-P " + root + "/rf-Cases-p2 -C " + script).c_str());
    Drain();
    EXPECT_EQ(Count(1196), 1u);
    ASSERT_FALSE(tmpl->opened.empty());
    EXPECT_EQ(tmpl->opened.back(), root + "/rf-Cases-p2/a.ckt");
}

TEST_F(CommandMode, FailuresEndAsTheyShould) {
    rx.unknown = {1208, 1221};  // neither the dialog nor the start of a broadband optimisation
    Write("b.ckt", "x");
    const std::string script = Write("f.cmd",
                                     "LINEAR FILE=missing.ckt\n"  // the load fails: no analysis
                                     "BROADBANDOPT FILE=b.ckt\n"  // the simulator does not know it
                                     "END\n"                      // the script stops here
                                     "LINEAR FILE=b.ckt\n");
    const std::string line = "-P " + root + " -C " + script;
    load(line.c_str());
    Drain();
    EXPECT_TRUE(Echoed("Failed to load the circuit " + root + "/missing.ckt"));
    EXPECT_TRUE(Echoed("does not handle"));
    EXPECT_EQ(Count(1196), 0u);
    EXPECT_EQ(main.closes, 1);
    // A script that cannot be opened says so and runs nothing.
    boxes.requests.clear();
    reinterpret_cast<VoidFn>(GetProcAddress(lib, "_UnloadYQCmdDll@0"))();
    load(("-C " + root + "/none.cmd").c_str());
    ASSERT_FALSE(boxes.requests.empty());
    EXPECT_EQ(boxes.requests.back().caption, "YQ Command Processor");
    EXPECT_NE(boxes.requests.back().text.find("none.cmd"), std::string::npos);
    // A script path past the longest path is refused.
    boxes.requests.clear();
    reinterpret_cast<VoidFn>(GetProcAddress(lib, "_UnloadYQCmdDll@0"))();
    load(("-C /" + std::string(5000, 'p')).c_str());
    ASSERT_FALSE(boxes.requests.empty());
    EXPECT_NE(boxes.requests.front().text.find("too long"), std::string::npos);
}

TEST_F(CommandMode, NoScriptWaitsForEverForASilentSimulator) {
    ManualClock clock;
    rx.answers = false;
    Write("c.ckt", "x");
    const std::string script = Write("s.cmd", "LINEAR FILE=c.ckt\nLOAD FILE=c.ckt\n");
    load(("-P " + root + " -C " + script).c_str());
    Drain();
    EXPECT_EQ(main.closes, 0);  // waiting for the end notice
    clock.advance(2000001);
    Drain();
    EXPECT_TRUE(Echoed("No end notice"));
    EXPECT_EQ(main.closes, 1);
}

TEST_F(CommandMode, TypedCommandsAndTheEndQuestion) {
    ASSERT_EQ(load(nullptr), 1);
    HWND dlg = FindWindow(nullptr, "Brevinor Command");
    ASSERT_NE(dlg, nullptr);
    EXPECT_TRUE(IsWindowVisible(dlg));
    SetDlgItemText(dlg, 1005, "frobnicate; comment");
    SendMessage(dlg, WM_COMMAND, 40022, 0);
    EXPECT_TRUE(Echoed("Command 'frobnicate' is not supported!"));
    EXPECT_EQ(GetDlgItemTextString(dlg, 1005), "frobnicate; comment");  // kept to mend
    SetDlgItemText(dlg, 1005, "simulator mode=2");
    SendMessage(dlg, WM_COMMAND, 40022, 0);
    EXPECT_EQ(GetDlgItemTextString(dlg, 1005), "");
    EXPECT_EQ(Count(1226), 1u);
    // Batch with a script: at its end outside command-line mode the user is asked.
    const std::string script = Write("q.cmd", "REM\r\n");
    boxes.answers = {IDOK, IDNO};
    SetModalHook([&](const ModalRequest& r) {
        boxes.requests.push_back(r);
        if (r.kind == ModalRequest::FileDialog) {
            AnswerFileDialog(script.c_str());
            return int(IDOK);
        }
        return int(IDNO);
    });
    SendMessage(dlg, WM_COMMAND, 40019, 0);
    Drain();
    SetModalHook(nullptr);
    bool asked = false;
    for (const ModalRequest& r : boxes.requests) asked = asked || r.text.find("The test is completed.") == 0;
    EXPECT_TRUE(asked);
    EXPECT_EQ(main.closes, 0);  // answered No
}

TEST_F(CommandMode, ASettingsFileThatCannotBeWrittenIsSaid) {
    // The settings folder lies under a plain file, so nothing can be written there.
    Write("blocker", "x");
    const std::string home = root + "/blocker/home";
    HKEY k = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Tolvex\\Brevinor\\8.5\\Directories", 0, nullptr, 0,
                             KEY_ALL_ACCESS, nullptr, &k, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(
        RegSetValueEx(k, "Home Dir", 0, REG_SZ, reinterpret_cast<const BYTE*>(home.c_str()), DWORD(home.size() + 1)),
        ERROR_SUCCESS);
    RegCloseKey(k);
    SetINICktFileName(nullptr);
    Write("c.ckt", "x");
    const std::string script = Write("s.cmd", "LOAD FILE=c.ckt\n");
    load(("-P " + root + " -C " + script).c_str());
    Drain();
    EXPECT_TRUE(Echoed("OutputFile cannot be switched on in the settings file"));
    EXPECT_EQ(main.closes, 1);  // the script ran all the same
    RegDeleteKey(HKEY_CURRENT_USER, "Software\\Tolvex\\Brevinor\\8.5\\Directories");
    SetINICktFileName(nullptr);
}
