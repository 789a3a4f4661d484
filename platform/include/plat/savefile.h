#pragma once
// Saving a file whole or not at all, the one way every writer of the suite saves.
//
// The text goes to a temporary beside the target (".<name>.XXXXXX.saving"); every write and the
// close are checked, the temporary is synced and then renamed over the target. A large file is
// synced in the background as it grows, so that the commit waits only for its last part. Until
// Commit succeeds the target is untouched, and a failure removes the temporary. A file that is
// replaced keeps its permissions; a new one gets those of the umask. A read-only target, a
// folder, or a path longer than the system takes is refused before anything is written. A
// symbolic link at the target is written through, so the link survives.
//
// A writer that was killed leaves its temporary behind; the next save beside the same target
// removes such leftovers (a live writer holds a lock on its own, so it is never taken).
#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "plat/export.h"

namespace plat {

class PLAT_API SaveFile {
public:
    explicit SaveFile(std::string target);
    ~SaveFile();  // without a Commit the temporary goes and the target stays as it was
    SaveFile(const SaveFile&) = delete;
    SaveFile& operator=(const SaveFile&) = delete;

    // Creates the temporary. False, with the cause in Error(), when the target cannot be saved.
    [[nodiscard]] bool Open();
    // Appends; false once any write failed (the first failure is kept).
    bool Write(const void* data, size_t size);
    bool Write(std::string_view text) { return Write(text.data(), text.size()); }
    // Writes at an offset of the temporary, for writers that fill a file out of order.
    bool WriteAt(long long offset, const void* data, size_t size);
    // A stdio stream whose every write goes through Write: for writers that print. Owned here.
    std::FILE* Stream();
    // The temporary's descriptor, for reading back what was written; -1 before Open.
    int Descriptor() const { return m_fd; }
    // Flushes, syncs, closes and renames the temporary over the target; false with the cause.
    // With stay_open the descriptor is not closed but handed over, open on the target now; with
    // replaced the file that was replaced is handed over open, so that freeing its blocks waits
    // for the caller's close (-1 when there was none).
    [[nodiscard]] bool Commit(int* stay_open = nullptr, int* replaced = nullptr);
    // Lets go of the temporary as it is: its descriptor and file are the caller's from now on.
    void Release();
    // Gives up: the temporary goes, the target stays.
    void Cancel();

    // The file that will be replaced (a symbolic link followed), once Open ran.
    const std::string& Target() const { return m_target; }
    const std::string& TempName() const { return m_temp; }
    bool Failed() const { return m_errno != 0; }
    int ErrorCode() const { return m_errno; }  // an errno value; 0 while all went well
    std::string Error() const;                 // the system's text for it, empty while all went well

private:
    class Syncer;
    bool Fail(int err);
    void CloseStream();
    void Wrote(size_t size);
    int StopSyncing();
    std::string m_path, m_target, m_temp;
    int m_fd = -1;
    int m_errno = 0;
    std::FILE* m_stream = nullptr;
    std::unique_ptr<Syncer> m_syncer;  // once a large file is written
    size_t m_unsynced = 0;             // bytes written since the last background sync was asked for
};

// The whole file at once; false with the cause in *error (when given).
[[nodiscard]] PLAT_API bool SaveFileContents(const std::string& path, std::string_view contents,
                                             std::string* error = nullptr);

// A copy of the file `from` saved as `to` the same way, with from's modification time. 0 when
// done, else the errno of the failure; *reading (when given) tells whether reading `from` failed.
[[nodiscard]] PLAT_API int SaveFileCopy(const std::string& from, const std::string& to, bool* reading = nullptr);

// Why a path cannot be saved to at all (too long, a folder, read-only), or 0 when it can.
PLAT_API int SaveRefusal(const std::string& path);

// A file-size limit then makes writes fail with EFBIG instead of killing the program. Every
// program of the suite calls it at start; Open calls it too.
PLAT_API void IgnoreFileSizeSignal();

namespace testing {
// Called before each write of a save with the bytes written so far and the size of the write;
// a non-zero result fails that write with it as errno. Null removes the hook.
using SaveWriteHook = int (*)(long long written, size_t size);
PLAT_API void SetSaveWriteHook(SaveWriteHook hook);
}  // namespace testing

}  // namespace plat
