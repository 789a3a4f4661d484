#pragma once
// Starting programs with an argument vector and no shell.
#include <string>
#include <vector>
#include "plat/types.h"

namespace plat {

struct ProcessInfo {
    int pid = 0;  // 0 when nothing was started
};

struct StartOptions {
    std::string workingDirectory;  // empty: the current one
    bool inheritStdio = true;
};

// argv[0] names the program: a path, or a name looked up in the program's folder first and
// then along PATH. Returns false (and an empty info) when it could not start.
[[nodiscard]] PLAT_API bool StartProcess(const std::vector<std::string>& argv, ProcessInfo* out,
                                         const StartOptions& opts = {});
PLAT_API bool TerminateProcess(const ProcessInfo& p, int exitCode);
// Waits up to ms (0: poll). Returns true when ended, with its exit code.
[[nodiscard]] PLAT_API bool WaitForProcess(const ProcessInfo& p, DWORD ms, int* exitCode);
// Reaps a process that was started and releases what is kept of it.
PLAT_API void CloseProcess(ProcessInfo* p);
PLAT_API bool IsProcessAlive(int pid);
PLAT_API int GetCurrentProcessId();
// The executable of a running process, or empty.
PLAT_API std::string ProcessExecutable(int pid);
// Splits a command line into words: blanks separate, double quotes group.
PLAT_API std::vector<std::string> SplitCommandLine(const std::string& line);

}  // namespace plat
