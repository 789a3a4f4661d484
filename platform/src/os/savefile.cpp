#include "plat/savefile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <random>
#include <thread>

#include "plat/paths.h"

namespace plat {

namespace {

testing::SaveWriteHook g_hook = nullptr;

constexpr const char kSuffix[] = ".saving";
constexpr size_t kRandom = 6;
// Bytes written between background syncs. Well under the writers' own 1 MiB pieces, so that
// each of them asks for one: the device then works through a large file while it is made.
constexpr size_t kSyncEvery = size_t{256} << 10;

// 0 when the file reached the device, or could not be synced at all (a pipe, a read-only mount).
int SyncData(int fd, bool with_metadata) {
    const int r = with_metadata ? ::fsync(fd) : ::fdatasync(fd);
    return r == 0 || errno == EINVAL || errno == EROFS ? 0 : errno;
}

// The leading part of every temporary of one target: "." + its name, cut so that the whole
// temporary name still fits the system's limit.
std::string TempPrefix(const std::string& name) {
    const size_t room = NAME_MAX - 2 - kRandom - (sizeof kSuffix - 1);
    return "." + name.substr(0, room) + ".";
}

bool IsTempOf(const char* entry, const std::string& prefix) {
    const size_t n = std::strlen(entry);
    const size_t suffix = sizeof kSuffix - 1;
    return n == prefix.size() + kRandom + suffix && std::strncmp(entry, prefix.c_str(), prefix.size()) == 0 &&
           std::strcmp(entry + n - suffix, kSuffix) == 0;
}

// Temporaries of this target that no writer holds any more.
void RemoveStale(const std::string& dir, const std::string& prefix) {
    DIR* d = ::opendir(dir.c_str());
    if (!d) return;
    const int dfd = ::dirfd(d);
    while (dirent* e = ::readdir(d)) {
        if (!IsTempOf(e->d_name, prefix)) continue;
        const int fd = ::openat(dfd, e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlinkat(dfd, e->d_name, 0);
        ::close(fd);
    }
    ::closedir(d);
}

std::string RandomPart() {
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    static thread_local std::mt19937_64 gen{std::random_device{}() ^ (uint64_t(::getpid()) << 32)};
    std::string s(kRandom, 'x');
    for (char& c : s) c = kChars[gen() % (sizeof kChars - 1)];
    return s;
}

// The file a save replaces: a chain of symbolic links followed to its end.
std::string FollowLinks(std::string path) {
    for (int hop = 0; hop < 16; ++hop) {
        char buf[PATH_MAX];
        const ssize_t n = ::readlink(path.c_str(), buf, sizeof buf - 1);
        if (n <= 0) break;
        buf[n] = 0;
        path = buf[0] == '/' ? std::string(buf) : PathJoin(PathDirectory(path), buf);
    }
    return path;
}

// 0 when the user may write there, else why not: what the system says of a read-only mount,
// EACCES otherwise. Root may write anything; a file without any write bit is still read-only
// to the user.
int WriteRefusal(const struct stat& st, const std::string& path) {
    if (::access(path.c_str(), W_OK) != 0) return errno == EROFS ? EROFS : EACCES;
    return (st.st_mode & 0222) == 0 ? EACCES : 0;
}

std::string FolderOf(const std::string& target) {
    const std::string dir = PathDirectory(target);
    if (!dir.empty()) return dir;
    return target.rfind('/', 0) == 0 ? "/" : ".";
}

// 0 when the target can be saved; else the errno that says why not.
int Check(const std::string& target, struct stat* st, bool* exists) {
    *exists = false;
    if (target.empty()) return ENOENT;
    if (target.size() >= PATH_MAX || PathFileName(target).size() > NAME_MAX) return ENAMETOOLONG;
    for (size_t b = 0; b < target.size();) {
        const size_t e = std::min(target.find('/', b), target.size());
        if (e - b > NAME_MAX) return ENAMETOOLONG;
        b = e + 1;
    }
    if (::stat(target.c_str(), st) == 0) {
        *exists = true;
        if (S_ISDIR(st->st_mode)) return EISDIR;
        if (S_ISREG(st->st_mode))
            if (const int why = WriteRefusal(*st, target)) return why;
    } else if (errno != ENOENT) {
        return errno;
    }
    struct stat dst {};
    const std::string dir = FolderOf(target);
    if (::stat(dir.c_str(), &dst) != 0) return errno;
    if (!S_ISDIR(dst.st_mode)) return ENOTDIR;
    if (const int why = WriteRefusal(dst, dir)) return why;
    return 0;
}

ssize_t CookieWrite(void* cookie, const char* data, size_t size) {
    auto* f = static_cast<SaveFile*>(cookie);
    if (!f->Write(data, size)) {
        errno = f->ErrorCode();
        return -1;
    }
    return ssize_t(size);
}

}  // namespace

// Syncs the temporary on a thread of its own while the writer goes on. The device's flush takes
// time in proportion to what was written since the last one, so the commit's sync then waits
// only for the bytes written after the last background sync. An error is kept for the commit:
// the sync that meets it is the only one to hear of it.
class SaveFile::Syncer {
public:
    explicit Syncer(int fd) : m_fd(fd), m_thread([this] { Run(); }) {}
    void Request() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_requested = true;
        m_wake.notify_one();
    }
    // Waits for a sync under way and starts no other; the first error of any sync, else 0.
    int Finish() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
            m_wake.notify_one();
        }
        m_thread.join();
        return m_error;
    }

private:
    void Run() {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_requested || m_stop; });
            if (m_stop) return;
            m_requested = false;
            lock.unlock();
            const int err = SyncData(m_fd, false);
            lock.lock();
            if (err && !m_error) m_error = err;
        }
    }
    const int m_fd;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_requested = false, m_stop = false;
    int m_error = 0;
    std::thread m_thread;  // last: it starts once the rest is made
};

void IgnoreFileSizeSignal() { ::signal(SIGXFSZ, SIG_IGN); }

int SaveRefusal(const std::string& path) {
    struct stat st {};
    bool exists = false;
    return Check(FollowLinks(path), &st, &exists);
}

SaveFile::SaveFile(std::string target) : m_path(std::move(target)) {}

SaveFile::~SaveFile() { Cancel(); }

void SaveFile::Wrote(size_t size) {
    m_unsynced += size;
    if (m_unsynced < kSyncEvery || m_temp.empty()) return;
    m_unsynced = 0;
    if (!m_syncer) {
        try {
            m_syncer = std::make_unique<Syncer>(m_fd);
        } catch (const std::exception&) {
            return;  // no thread to be had: the commit syncs it all
        }
    }
    m_syncer->Request();
}

// Before the descriptor is closed or handed over; the first error of the background syncs.
int SaveFile::StopSyncing() {
    if (!m_syncer) return 0;
    const int err = m_syncer->Finish();
    m_syncer.reset();
    m_unsynced = 0;
    return err;
}

bool SaveFile::Fail(int err) {
    if (m_errno == 0) m_errno = err ? err : EIO;
    return false;
}

std::string SaveFile::Error() const { return m_errno ? std::string(std::strerror(m_errno)) : std::string(); }

bool SaveFile::Open() {
    IgnoreFileSizeSignal();
    if (m_fd >= 0) return true;
    m_target = FollowLinks(m_path);
    struct stat st {};
    bool exists = false;
    if (int why = Check(m_target, &st, &exists)) return Fail(why);
    if (exists && !S_ISREG(st.st_mode)) {
        // A device or a pipe takes the text as it comes; there is nothing to replace.
        m_fd = ::open(m_target.c_str(), O_WRONLY | O_CLOEXEC);
        return m_fd >= 0 || Fail(errno);
    }
    const std::string dir = FolderOf(m_target);
    const std::string prefix = TempPrefix(PathFileName(m_target));
    RemoveStale(dir, prefix);
    // Made nameless and locked first where the file system can, so that no other save ever
    // sees it unlocked; created with 0666, the umask then decides, as for any new file.
    int anon = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (anon >= 0) ::flock(anon, LOCK_EX | LOCK_NB);
    const std::string self = "/proc/self/fd/" + std::to_string(anon);
    for (int attempt = 0; attempt < 100 && m_fd < 0; ++attempt) {
        std::string name = PathJoin(dir, prefix + RandomPart() + kSuffix);
        if (anon >= 0) {
            if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
                m_fd = anon;
            } else if (errno != EEXIST) {
                ::close(anon);  // no way to name it here: a named file, locked at once
                anon = -1;
                continue;
            }
        } else {
            m_fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (m_fd < 0 && errno != EEXIST) return Fail(errno);
            if (m_fd >= 0) ::flock(m_fd, LOCK_EX | LOCK_NB);
        }
        if (m_fd >= 0) m_temp = std::move(name);
    }
    if (m_fd < 0) {
        if (anon >= 0) ::close(anon);
        return Fail(EEXIST);
    }
    if (exists) {
        if (::fchmod(m_fd, st.st_mode & 07777) != 0) return Fail(errno);
        // Only root can give a file away; for anyone else the owner is the writer anyway.
        if (::geteuid() == 0) (void)!::fchown(m_fd, st.st_uid, st.st_gid);
    }
    return true;
}

bool SaveFile::Write(const void* data, size_t size) {
    if (m_errno) return false;
    if (m_fd < 0) return Fail(EBADF);
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        if (g_hook) {
            const off_t at = ::lseek(m_fd, 0, SEEK_CUR);
            if (int err = g_hook(at < 0 ? 0 : at, size)) return Fail(err);
        }
        const ssize_t n = ::write(m_fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return Fail(n < 0 ? errno : ENOSPC);
        p += n;
        size -= size_t(n);
        Wrote(size_t(n));
    }
    return true;
}

bool SaveFile::WriteAt(long long offset, const void* data, size_t size) {
    if (m_errno) return false;
    if (m_fd < 0) return Fail(EBADF);
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        if (g_hook)
            if (int err = g_hook(offset, size)) return Fail(err);
        const ssize_t n = ::pwrite(m_fd, p, size, off_t(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return Fail(n < 0 ? errno : ENOSPC);
        p += n;
        offset += n;
        size -= size_t(n);
        Wrote(size_t(n));
    }
    return true;
}

std::FILE* SaveFile::Stream() {
    if (m_stream || m_fd < 0) return m_stream;
    cookie_io_functions_t io{};
    io.write = CookieWrite;
    m_stream = ::fopencookie(this, "w", io);
    return m_stream;
}

void SaveFile::CloseStream() {
    if (!m_stream) return;
    if (std::fflush(m_stream) != 0 || std::ferror(m_stream)) Fail(errno ? errno : EIO);
    std::fclose(m_stream);
    m_stream = nullptr;
}

bool SaveFile::Commit(int* stay_open, int* replaced) {
    if (stay_open) *stay_open = -1;
    if (replaced) *replaced = -1;
    if (m_fd < 0) return Fail(m_errno ? m_errno : EBADF);
    CloseStream();
    if (const int err = StopSyncing()) Fail(err);
    if (!m_errno)
        if (const int err = SyncData(m_fd, true)) Fail(err);
    if (stay_open && !m_errno) {
        *stay_open = m_fd;
    } else if (::close(m_fd) != 0) {
        Fail(errno);
    }
    m_fd = -1;
    const int old = replaced && !m_errno ? ::open(m_target.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
    if (!m_errno && !m_temp.empty() && ::rename(m_temp.c_str(), m_target.c_str()) != 0) Fail(errno);
    if (m_errno) {
        if (old >= 0) ::close(old);
        if (stay_open && *stay_open >= 0) ::close(*stay_open), *stay_open = -1;
        if (!m_temp.empty()) ::unlink(m_temp.c_str());
        m_temp.clear();
        return false;
    }
    if (replaced) *replaced = old;
    m_temp.clear();
    return true;
}

void SaveFile::Release() {
    if (m_stream) std::fflush(m_stream);
    (void)StopSyncing();
    m_fd = -1;
    m_temp.clear();
    Cancel();
}

void SaveFile::Cancel() {
    if (m_stream) {
        std::fclose(m_stream);
        m_stream = nullptr;
    }
    (void)StopSyncing();
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    if (!m_temp.empty()) ::unlink(m_temp.c_str());
    m_temp.clear();
}

bool SaveFileContents(const std::string& path, std::string_view contents, std::string* error) {
    SaveFile f(path);
    const bool ok = f.Open() && f.Write(contents) && f.Commit();
    if (!ok && error) *error = f.Error();
    return ok;
}

int SaveFileCopy(const std::string& from, const std::string& to, bool* reading) {
    if (reading) *reading = true;
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (in < 0 || ::fstat(in, &st) != 0 || S_ISDIR(st.st_mode)) {
        const int err = in < 0 ? errno : EISDIR;
        if (in >= 0) ::close(in);
        return err;
    }
    if (reading) *reading = false;
    SaveFile out(to);
    bool ok = out.Open();
    char buf[65536];
    while (ok) {
        const ssize_t n = ::read(in, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int err = errno;
            ::close(in);
            if (reading) *reading = true;
            return err;
        }
        if (n == 0) break;
        ok = out.Write(buf, size_t(n));
    }
    ::close(in);
    if (ok) {
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        ::futimens(out.Descriptor(), times);
    }
    return ok && out.Commit() ? 0 : out.ErrorCode();
}

namespace testing {
void SetSaveWriteHook(SaveWriteHook hook) { g_hook = hook; }
}  // namespace testing

}  // namespace plat
