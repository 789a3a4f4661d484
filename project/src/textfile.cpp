/*
 * File helpers for whole texts and for copying, moving, renaming, testing and deleting by path.
 * Each path is first resolved through the platform layer; where the lookup returns an empty path,
 * the file is taken as absent. Failures come back as false or an error number, except in
 * DeletePath, which reports nothing. Replacing a file's contents is left to the platform's save
 * functions.
 */
#include "textfile.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "plat/paths.h"
#include "plat/savefile.h"

namespace fs = std::filesystem;

namespace prj {

bool SaveTextFile(const std::string& given, const std::string& text) {
    const std::string path = plat::ResolvePath(given);
    // A read-only file is never replaced, whatever the user's own rights.
    if (IsReadOnlyFile(path)) return false;
    return plat::SaveFileContents(path, text);
}

bool ReadWholeFile(const std::string& path, std::string* text) {
    std::ifstream in(plat::ResolvePath(path), std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    // An empty file puts the string stream into a failed state, but its text is still empty and
    // the read counts as a success.
    ss << in.rdbuf();
    *text = ss.str();
    return true;
}

bool ReadTextLines(const std::string& path, std::vector<std::string>* lines, size_t maxLine) {
    std::string text;
    if (!ReadWholeFile(path, &text)) return false;
    lines->clear();
    // "a\r\nb\n" gives "a" and "b": the last line break adds no empty line, while a blank line in
    // between is kept.
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // The rest of an overlong line is dropped, not carried into the next entry.
        if (line.size() > maxLine) line.resize(maxLine);
        lines->push_back(std::move(line));
        at = end + 1;
    }
    return true;
}

bool FilesEqual(const std::string& a, const std::string& b) {
    std::string ta, tb;
    return ReadWholeFile(a, &ta) && ReadWholeFile(b, &tb) && ta == tb;
}

bool CopyFileOver(const std::string& from, const std::string& to) {
    std::error_code ec;
    const std::string src = plat::ResolvePath(from), dst = plat::ResolvePath(to);
    if (!fs::is_regular_file(src, ec)) return false;
    // Two paths to the same file need no copy, so this counts as done.
    if (fs::equivalent(src, dst, ec)) return true;
    return plat::SaveFileCopy(src, dst) == 0;
}

bool MoveFileOver(const std::string& from, const std::string& to) {
    std::error_code ec;
    const std::string src = plat::ResolvePath(from), dst = plat::ResolvePath(to);
    // A rename replaces an existing target but cannot cross file systems, hence the copy below. If
    // the source cannot be removed after the copy, the move still counts as done and both files
    // remain.
    fs::rename(src, dst, ec);
    if (!ec) return true;
    if (!CopyFileOver(src, dst)) return false;
    fs::remove(src, ec);
    return true;
}

int RenameFileNew(const std::string& from, const std::string& to) {
    const std::string src = plat::ResolvePath(from), dst = plat::ResolvePath(to);
    // The flag makes an existing target fail with EEXIST instead of being replaced. The link
    // fallback keeps that rule, since link does not overwrite either.
    if (::renameat2(AT_FDCWD, src.c_str(), AT_FDCWD, dst.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // A file system without the flag: a second name first, then the old one goes.
    if (::link(src.c_str(), dst.c_str()) != 0) return errno;
    ::unlink(src.c_str());
    return 0;
}

bool PathExists(const std::string& path) { return !path.empty() && !plat::FindPathNoCase(path).empty(); }

bool IsDirectoryPath(const std::string& path) { return !path.empty() && plat::DirectoryExists(path); }

bool IsReadOnlyFile(const std::string& path) {
    // As the read-only attribute: no one may write it, whatever the user's own rights.
    struct stat st {};
    const std::string p = plat::FindPathNoCase(path);
    // A missing file and a directory are not read-only, so SaveTextFile can go on to create a new
    // file. Mode 0444 has no bit of 0222 set and counts as read-only even for root, whom access
    // would let through; access adds cases such as a read-only mount.
    return !p.empty() && ::stat(p.c_str(), &st) == 0 && !S_ISDIR(st.st_mode) &&
           ((st.st_mode & 0222) == 0 || ::access(p.c_str(), W_OK) != 0);
}

bool HasContent(const std::string& path) {
    struct stat st {};
    const std::string p = plat::FindPathNoCase(path);
    return !p.empty() && ::stat(p.c_str(), &st) == 0 && st.st_size > 0;
}

void DeletePath(const std::string& path) {
    std::error_code ec;
    const std::string p = plat::FindPathNoCase(path);
    // Removes a file or an empty directory; a directory with entries stays, and the error is
    // dropped.
    if (!p.empty()) fs::remove(p, ec);
}

}  // namespace prj
