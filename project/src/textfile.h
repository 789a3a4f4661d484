#pragma once
// Files as the project manager handles them: whole texts saved safely, lines read with the
// length the project's readers allow, byte comparison, copies and the read-only test.
#include <string>
#include <vector>

namespace prj {

// Replaces the file's contents through a temporary beside it; the old file stays when
// anything fails (a read-only file is never replaced).
[[nodiscard]] bool SaveTextFile(const std::string& path, const std::string& text);
// The lines of a text file (CR LF and LF alike), each cut to `maxLine` characters; false when
// the file cannot be read.
[[nodiscard]] bool ReadTextLines(const std::string& path, std::vector<std::string>* lines, size_t maxLine = 599);
// The whole file, or false.
[[nodiscard]] bool ReadWholeFile(const std::string& path, std::string* text);
// Equal when both open and hold the same bytes; a file that cannot be opened makes them unequal.
bool FilesEqual(const std::string& a, const std::string& b);
// Copies over an existing target; false when the source is missing or the copy failed.
bool CopyFileOver(const std::string& from, const std::string& to);
// Moves over an existing target (a copy and a delete across file systems).
bool MoveFileOver(const std::string& from, const std::string& to);
// Renames to a name that must not exist yet: 0 when done, else the errno (EEXIST when a file
// of that name is there); an existing file is never replaced.
int RenameFileNew(const std::string& from, const std::string& to);
bool PathExists(const std::string& path);
bool IsDirectoryPath(const std::string& path);
// Exists and cannot be written by the user.
bool IsReadOnlyFile(const std::string& path);
// A file that exists with a length above zero.
bool HasContent(const std::string& path);
void DeletePath(const std::string& path);

}  // namespace prj
