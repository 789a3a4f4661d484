/*
 * Starts real programs, among them sh, sleep and this test program itself, to check launching,
 * waiting, ending and closing. StartProcess fills a ProcessInfo, WaitForProcess takes the exit
 * code from it, and CloseProcess sets its pid back to 0. Waiting does not clear the pid, so it can
 * still be asked about until the close. Closing is also allowed while the program runs, and the
 * child must then be reaped without further calls.
 */
#include "plat/process.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "os_fixture.h"

using namespace plat;

namespace {

class Process : public TempHome {};

TEST_F(Process, StartsWaitsAndReportsExitCode) {
    ProcessInfo p;
    ASSERT_TRUE(StartProcess({"true"}, &p));
    EXPECT_GT(p.pid, 0);
    // No exit code is negative, so the 0 below must have been written by the wait.
    int code = -5;
    EXPECT_TRUE(WaitForProcess(p, 5000, &code));
    EXPECT_EQ(code, 0);
    CloseProcess(&p);
    EXPECT_EQ(p.pid, 0);
    ASSERT_TRUE(StartProcess({"sh", "-c", "exit 7"}, &p));
    EXPECT_TRUE(WaitForProcess(p, 5000, &code));
    EXPECT_EQ(code, 7);
    EXPECT_FALSE(IsProcessAlive(p.pid));
    CloseProcess(&p);
}

TEST_F(Process, ArgumentsTravelWithoutAShell) {
    std::string out = root + "/out.txt";
    ProcessInfo p;
    // The words reach the program as they are: no expansion, no redirection.
    ASSERT_TRUE(StartProcess({"sh", "-c", "printf '%s|' \"$@\" > \"$0\"", out, "a b", "$HOME", "; rm -rf x", "*"}, &p));
    int code = -1;
    ASSERT_TRUE(WaitForProcess(p, 5000, &code));
    CloseProcess(&p);
    // The first word after the script becomes $0, the output file, and printf ends each remaining
    // word with a bar. An extra shell in between would have expanded $HOME and * and split "a b".
    EXPECT_EQ(ReadText(out), "a b|$HOME|; rm -rf x|*|");
}

TEST_F(Process, ProgramFolderFirstAndExeDropped) {
    // The test program's own folder is searched before PATH; ".exe" names find it too.
    std::string self = PathFileName(ProgramPath());
    ProcessInfo p;
    // The ending is dropped in any case. The filter matches no test, so the child lists nothing
    // and ends with 0 without running this test again.
    ASSERT_TRUE(StartProcess({self + ".EXE", "--gtest_list_tests", "--gtest_filter=Nothing.Matches"}, &p,
                             StartOptions{"", false}));
    int code = -1;
    EXPECT_TRUE(WaitForProcess(p, 20000, &code));
    EXPECT_EQ(code, 0);
    CloseProcess(&p);
    // A program that cannot be found is reported by the start itself, not by a later exit code,
    // and pid stays 0.
    EXPECT_FALSE(StartProcess({"no-such-program-brv"}, &p));
    EXPECT_EQ(p.pid, 0);
    EXPECT_FALSE(StartProcess({}, &p));
}

TEST_F(Process, WorkingDirectoryAndNoCurrentDirectorySearch) {
    std::string dir = root + "/wd";
    ::mkdir(dir.c_str(), 0755);
    // Ends with 3, a code that shows it was this script that ran.
    WriteText(dir + "/localtool", "#!/bin/sh\nexit 3\n");
    ::chmod((dir + "/localtool").c_str(), 0755);
    char cwd[1024];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(::chdir(dir.c_str()), 0);
    // An empty entry at the front of PATH means the current directory to a shell. That directory
    // holds localtool now, and a start by bare name must still not find it.
    std::string oldPath = ::getenv("PATH") ? ::getenv("PATH") : "";
    ::setenv("PATH", (":" + oldPath).c_str(), 1);
    ProcessInfo p;
    EXPECT_FALSE(StartProcess({"localtool"}, &p));
    ::setenv("PATH", oldPath.c_str(), 1);
    ASSERT_EQ(::chdir(cwd), 0);
    // By path it starts, and runs in the folder asked for.
    ASSERT_TRUE(StartProcess({"sh", "-c", "pwd > here.txt"}, &p, StartOptions{dir, true}));
    int code = -1;
    ASSERT_TRUE(WaitForProcess(p, 5000, &code));
    CloseProcess(&p);
    EXPECT_EQ(ReadText(dir + "/here.txt"), dir + "\n");
    // A full path may use a backslash and the wrong case; the lookup finds localtool all the same.
    ASSERT_TRUE(StartProcess({dir + "\\LOCALTOOL"}, &p));
    ASSERT_TRUE(WaitForProcess(p, 5000, &code));
    EXPECT_EQ(code, 3);
    CloseProcess(&p);
}

TEST_F(Process, TerminateGivesTheExitCode) {
    ProcessInfo p;
    ASSERT_TRUE(StartProcess({"sleep", "30"}, &p));
    EXPECT_TRUE(IsProcessAlive(p.pid));
    EXPECT_NE(ProcessExecutable(p.pid).find("sleep"), std::string::npos);
    int code = 0;
    // A timeout of 0 asks without waiting: false means that sleep is still running.
    EXPECT_FALSE(WaitForProcess(p, 0, &code));
    EXPECT_TRUE(TerminateProcess(p, 9));
    EXPECT_TRUE(WaitForProcess(p, 5000, &code));
    // The code is the 9 handed to TerminateProcess, as on Windows, where the caller chooses the
    // exit code.
    EXPECT_EQ(code, 9);
    EXPECT_FALSE(IsProcessAlive(p.pid));
    EXPECT_FALSE(TerminateProcess(p, 1));
    CloseProcess(&p);
    // An empty ProcessInfo has pid 0, which kill would take as the caller's whole process group,
    // so it has to be refused.
    EXPECT_FALSE(TerminateProcess(ProcessInfo{}, 0));
}

TEST_F(Process, ClosingARunningProcessLeavesNoZombie) {
    ProcessInfo p;
    ASSERT_TRUE(StartProcess({"sh", "-c", "sleep 0.2"}, &p));
    // Copied first, because CloseProcess clears the field.
    int pid = p.pid;
    CloseProcess(&p);
    EXPECT_EQ(p.pid, 0);
    // Reaped once it ends, though nothing else is started or waited for meanwhile: its entry
    // in /proc goes.
    const std::string entry = "/proc/" + std::to_string(pid);
    // Waits up to 2000 times 5 ms, about 10 seconds. A zombie keeps its /proc entry, so the entry
    // going away shows that the child was reaped.
    for (int i = 0; i < 2000 && std::filesystem::exists(entry); ++i) usleep(5000);
    EXPECT_FALSE(std::filesystem::exists(entry));
    EXPECT_FALSE(IsProcessAlive(pid));
}

TEST(ProcessText, SplitCommandLine) {
    // Quotes group blanks and are removed, also in the middle of a word: a"b c"d is the one word
    // ab cd. An empty pair gives an empty word, and a quote left open runs to the end of the line.
    struct {
        const char* in;
        std::vector<std::string> out;
    } cases[] = {
        {"", {}},
        {"  a  b\tc ", {"a", "b", "c"}},
        {"-c \"my script.cmd\" x", {"-c", "my script.cmd", "x"}},
        {"a\"b c\"d", {"ab cd"}},
        {"\"\" x", {"", "x"}},
        {"\"open to end", {"open to end"}},
    };
    for (auto& c : cases) EXPECT_EQ(SplitCommandLine(c.in), c.out) << c.in;
    EXPECT_EQ(GetCurrentProcessId(), int(::getpid()));
    EXPECT_EQ(ProcessExecutable(GetCurrentProcessId()), ProgramPath());
}

}  // namespace
