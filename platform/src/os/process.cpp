#include "plat/process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <thread>

#include "os/os_util.h"
#include "plat/paths.h"

extern char** environ;

namespace plat {
namespace {

constexpr DWORD kInfinite = 0xFFFFFFFFu;

// Children started here, until they are closed: their state once reaped.
struct Child {
    bool reaped = false;
    int exitCode = 0;
    bool terminated = false;  // exit code given to TerminateProcess
    int terminateCode = 0;
};
std::map<int, Child>& Children() {
    static std::map<int, Child> m;
    return m;
}
// Closed while still running: reaped whenever we pass by, so they leave no zombie.
std::map<int, Child>& Detached() {
    static std::map<int, Child> m;
    return m;
}

int DecodeStatus(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

// Collects the child's status when it has ended; true when it has.
bool Poll(int pid, Child& c, bool block) {
    if (c.reaped) return true;
    int status = 0;
    pid_t r;
    do r = ::waitpid(pid, &status, block ? 0 : WNOHANG);
    while (r < 0 && errno == EINTR);
    if (r == pid) {
        c.reaped = true;
        c.exitCode = c.terminated ? c.terminateCode : DecodeStatus(status);
        return true;
    }
    if (r < 0) {  // not ours to wait for any more
        c.reaped = true;
        c.exitCode = c.terminated ? c.terminateCode : -1;
        return true;
    }
    return false;
}

void ReapDetached() {
    for (auto it = Detached().begin(); it != Detached().end();)
        it = Poll(it->first, it->second, false) ? Detached().erase(it) : std::next(it);
}

// A child let go while it runs (a viewer the desktop's opener started, say) is waited for by a
// thread of its own, so that it leaves no zombie however long the program goes on without
// starting another; without a thread it is reaped whenever we pass by.
void ReapWhenEnded(int pid, const Child& c) {
    try {
        std::thread([pid] {
            int status = 0;
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
        }).detach();
    } catch (...) { Detached()[pid] = c; }
}

bool IsExecutableFile(const std::string& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(p.c_str(), X_OK) == 0;
}

// The program a name stands for: a path as given (both separators, names without case), or a
// bare name from the program's folder, then along PATH. A trailing ".exe" is dropped.
std::string FindProgram(const std::string& name) {
    std::vector<std::string> spellings;
    if (os::EndsWithNoCase(name, ".exe")) spellings.push_back(name.substr(0, name.size() - 4));
    spellings.push_back(name);
    for (const std::string& n : spellings) {
        if (n.empty()) continue;
        if (n.find_first_of("/\\") != std::string::npos) {
            std::string p = FindPathNoCase(n);
            if (!p.empty() && IsExecutableFile(p)) return p;
            continue;
        }
        std::string own = FindPathNoCase(PathJoin(ProgramFolder(), n));
        if (!own.empty() && IsExecutableFile(own)) return own;
        const char* path = std::getenv("PATH");
        std::string list = path ? path : "/usr/local/bin:/usr/bin:/bin";
        size_t i = 0;
        while (i <= list.size()) {
            size_t j = list.find(':', i);
            if (j == std::string::npos) j = list.size();
            std::string dir = list.substr(i, j - i);
            // An empty entry would mean the working directory; it is not searched.
            if (!dir.empty() && dir[0] == '/') {
                std::string p = PathJoin(dir, n);
                if (IsExecutableFile(p)) return p;
            }
            i = j + 1;
        }
    }
    return {};
}

}  // namespace

bool StartProcess(const std::vector<std::string>& argv, ProcessInfo* out, const StartOptions& opts) {
    if (out) out->pid = 0;
    ReapDetached();
    if (argv.empty() || argv[0].empty()) return false;
    std::string program = FindProgram(argv[0]);
    if (program.empty()) return false;
    std::string wd;
    if (!opts.workingDirectory.empty()) {
        wd = ResolvePath(opts.workingDirectory);
        if (!DirectoryExists(wd)) return false;
    }

    std::vector<std::string> args = argv;
    if (os::EndsWithNoCase(args[0], ".exe") && !os::EndsWithNoCase(program, ".exe")) args[0].resize(args[0].size() - 4);
    std::vector<char*> cargv;
    for (std::string& a : args) cargv.push_back(a.data());
    cargv.push_back(nullptr);

    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    if (!opts.inheritStdio)
        for (int fd = 0; fd <= 2; ++fd)
            posix_spawn_file_actions_addopen(&fa, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
    if (!wd.empty()) posix_spawn_file_actions_addchdir_np(&fa, wd.c_str());
    // The child gets no handle of ours beyond the standard streams.
    posix_spawn_file_actions_addclosefrom_np(&fa, 3);

    pid_t pid = 0;
    int rc = ::posix_spawn(&pid, program.c_str(), &fa, nullptr, cargv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) return false;
    Children()[pid] = Child{};
    if (out) out->pid = pid;
    return true;
}

bool TerminateProcess(const ProcessInfo& p, int exitCode) {
    if (p.pid <= 0) return false;
    auto it = Children().find(p.pid);
    if (it != Children().end()) {
        if (Poll(p.pid, it->second, false)) return false;
        it->second.terminated = true;
        it->second.terminateCode = exitCode;
    }
    return ::kill(p.pid, SIGKILL) == 0;
}

bool WaitForProcess(const ProcessInfo& p, DWORD ms, int* exitCode) {
    if (p.pid <= 0) return false;
    ReapDetached();
    auto it = Children().find(p.pid);
    using clock = std::chrono::steady_clock;
    auto deadline = clock::now() + std::chrono::milliseconds(ms == kInfinite ? 0 : ms);
    if (it != Children().end()) {
        Child& c = it->second;
        if (ms == kInfinite) Poll(p.pid, c, true);
        while (!Poll(p.pid, c, false) && clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (!c.reaped) return false;
        if (exitCode) *exitCode = c.exitCode;
        return true;
    }
    // Not a child of ours: all we can see is when it is gone.
    while (IsProcessAlive(p.pid)) {
        if (ms != kInfinite && clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (exitCode) *exitCode = -1;
    return true;
}

void CloseProcess(ProcessInfo* p) {
    if (!p || p->pid <= 0) return;
    auto it = Children().find(p->pid);
    if (it != Children().end()) {
        if (!Poll(p->pid, it->second, false)) ReapWhenEnded(p->pid, it->second);
        Children().erase(it);
    }
    ReapDetached();
    p->pid = 0;
}

bool IsProcessAlive(int pid) {
    if (pid <= 0) return false;
    auto it = Children().find(pid);
    if (it != Children().end()) return !Poll(pid, it->second, false);
    if (::kill(pid, 0) != 0 && errno != EPERM) return false;
    // A zombie has ended, though its entry is still there.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (std::getline(stat, line)) {
        size_t close = line.rfind(')');
        if (close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z') return false;
    }
    return true;
}

int GetCurrentProcessId() { return int(::getpid()); }

std::string ProcessExecutable(int pid) {
    if (pid <= 0) return {};
    char buf[4096];
    std::string link = "/proc/" + std::to_string(pid) + "/exe";
    ssize_t n = ::readlink(link.c_str(), buf, sizeof buf - 1);
    if (n <= 0) return {};
    std::string s(buf, size_t(n));
    const std::string deleted = " (deleted)";
    if (s.size() > deleted.size() && s.compare(s.size() - deleted.size(), deleted.size(), deleted) == 0)
        s.resize(s.size() - deleted.size());
    return s;
}

std::vector<std::string> SplitCommandLine(const std::string& line) {
    std::vector<std::string> words;
    std::string cur;
    bool inWord = false, quoted = false;
    for (char c : line) {
        if (c == '"') {
            quoted = !quoted;
            inWord = true;  // "" is an empty word
        } else if (!quoted && (c == ' ' || c == '\t' || c == '\r' || c == '\n')) {
            if (inWord) words.push_back(cur);
            cur.clear();
            inWord = false;
        } else {
            cur.push_back(c);
            inWord = true;
        }
    }
    if (inWord) words.push_back(cur);
    return words;
}

}  // namespace plat
