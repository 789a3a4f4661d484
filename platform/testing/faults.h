#pragma once
// Faults a writer must survive, for tests: a full device, a file-size limit and a writer killed
// in the middle of its write. Header only, so that tests of any layer can use it.
//
// The full device is a small tmpfs mounted for the test (as root); where no mount is allowed the
// save routine's write hook plays the full device instead.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "plat/savefile.h"

namespace brvtest {

inline std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline void WriteAll(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// The names in a folder that look like temporaries of the save routine.
inline int CountTemporaries(const std::string& dir) {
    int n = 0;
    if (DIR* d = ::opendir(dir.c_str())) {
        while (dirent* e = ::readdir(d)) {
            const std::string s = e->d_name;
            if (s.size() > 7 && s.compare(s.size() - 7, 7, ".saving") == 0) ++n;
        }
        ::closedir(d);
    }
    return n;
}

inline int& FullHookFlag() {
    static int on = 0;
    return on;
}

// A folder on a device of a few pages. Fill() then takes what is left, so that every write
// that follows fails with ENOSPC.
class FullFolder {
public:
    explicit FullFolder(size_t kib = 256) {
        char tmpl[] = "/tmp/brv-full-XXXXXX";
        if (!::mkdtemp(tmpl)) return;
        m_path = tmpl;
        const std::string opt = "size=" + std::to_string(kib) + "k,mode=0777";
        m_mounted = ::mount("tmpfs", m_path.c_str(), "tmpfs", 0, opt.c_str()) == 0;
    }
    ~FullFolder() {
        plat::testing::SetSaveWriteHook(nullptr);
        FullHookFlag() = 0;
        if (m_path.empty()) return;
        if (m_mounted) ::umount2(m_path.c_str(), MNT_DETACH);
        if (std::system(("rm -rf '" + m_path + "'").c_str()) != 0) {}
    }
    const std::string& path() const { return m_path; }
    bool real() const { return m_mounted; }
    std::string file(const std::string& name) const { return m_path + "/" + name; }
    void Fill() {
        if (!m_mounted) {
            FullHookFlag() = 1;
            plat::testing::SetSaveWriteHook([](long long, size_t) { return FullHookFlag() ? ENOSPC : 0; });
            return;
        }
        FILE* f = std::fopen(file(".fill").c_str(), "wb");
        static char block[4096];
        while (f && std::fwrite(block, 1, sizeof block, f) == sizeof block && std::fflush(f) == 0) {}
        while (f && std::fwrite(block, 1, 1, f) == 1 && std::fflush(f) == 0) {}
        if (f) std::fclose(f);
    }

    // Undoes Fill.
    void Free() {
        plat::testing::SetSaveWriteHook(nullptr);
        FullHookFlag() = 0;
        if (m_mounted) ::unlink(file(".fill").c_str());
    }

private:
    std::string m_path;
    bool m_mounted = false;
};

// A folder on a small device that `Seal` makes read-only (a read-only mount, as root). Without a
// mount allowed, real() is false and the test has nothing to show.
class ReadOnlyMount {
public:
    ReadOnlyMount() : m_dev(64) {}
    bool real() const { return m_dev.real(); }
    std::string file(const std::string& name) const { return m_dev.file(name); }
    const std::string& path() const { return m_dev.path(); }
    bool Seal() { return ::mount(nullptr, m_dev.path().c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0; }

private:
    FullFolder m_dev;
};

// The exit code of body run in a child process; 128 + the signal when a signal ended it.
inline int InChild(const std::function<int()>& body) {
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        int r = 1;
        try {
            r = body();
        } catch (...) {}
        std::fflush(nullptr);
        ::_exit(r & 0xff);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

// body in a child whose files may grow to at most `bytes`. The child ignores the limit's
// signal, as every program of the suite does from its start: otherwise a line the toolkit
// prints to a log file before the first save would kill it.
inline int UnderSizeLimit(size_t bytes, const std::function<int()>& body) {
    return InChild([&] {
        plat::IgnoreFileSizeSignal();
        rlimit r{bytes, bytes};
        ::setrlimit(RLIMIT_FSIZE, &r);
        return body();
    });
}

inline int& KillPipe() {
    static int fd = -1;
    return fd;
}

// Runs body in a child and kills it (SIGKILL, from here) at the first write of a save once its
// saves have written `after` bytes in all. True when it was killed in the middle of a save.
inline bool KilledMidWrite(const std::function<int()>& body, long long after = 1) {
    int p[2];
    if (::pipe(p) != 0) return false;
    static long long s_after;
    s_after = after;
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(p[0]);
        KillPipe() = p[1];
        plat::testing::SetSaveWriteHook([](long long, size_t size) {
            static long long total = 0;
            const bool now = total >= s_after;
            total += (long long)size;
            if (now) {
                char c = 'k';
                if (::write(KillPipe(), &c, 1) == 1) {}
                for (;;) ::pause();
            }
            return 0;
        });
        int r = 1;
        try {
            r = body();
        } catch (...) {}
        ::_exit(r & 0xff);
    }
    ::close(p[1]);
    char c = 0;
    const bool reached = ::read(p[0], &c, 1) == 1;
    ::close(p[0]);
    if (reached) ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return reached && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// A writer of `file` (on dev, holding an earlier text) under each fault in turn: killed in the
// middle, under a file-size limit, on the full device. Each time the earlier text stays whole and
// (but for the kill) the writer reports failure; once there is room again it succeeds and leaves
// no temporary behind. `write` tells whether the writer reported success.
inline void ExpectFaultsLoseNothing(FullFolder& dev, const std::string& file, const std::function<bool()>& write) {
    const std::string earlier = ReadAll(file);
    EXPECT_TRUE(KilledMidWrite([&] { return write() ? 0 : 1; }, 0)) << "killed";
    EXPECT_EQ(ReadAll(file), earlier) << "killed";
    EXPECT_EQ(UnderSizeLimit(16, [&] { return write() ? 0 : 7; }), 7) << "size limit";
    EXPECT_EQ(ReadAll(file), earlier) << "size limit";
    dev.Fill();
    EXPECT_FALSE(write()) << "full device";
    EXPECT_EQ(ReadAll(file), earlier) << "full device";
    dev.Free();
    EXPECT_TRUE(write()) << "room again";
    EXPECT_NE(ReadAll(file), earlier) << "room again";
    EXPECT_EQ(CountTemporaries(dev.path()), 0);
}

}  // namespace brvtest
