#pragma once
// Helpers shared by the operating services. Not exported.
#include <string>
#include <string_view>
#include <vector>

namespace plat::os {

// Called after a library left the process: the window core forgets the classes whose procedure
// was in it.
extern void (*g_libraryGone)();


inline char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }
bool EqualNoCase(std::string_view a, std::string_view b);
std::string LowerCopy(std::string_view s);
bool EndsWithNoCase(std::string_view s, std::string_view suffix);
// Blanks and tabs trimmed from both ends.
std::string_view TrimBlanks(std::string_view s);

// The lines of a text file, CR LF and LF alike; false when the file cannot be read.
bool ReadLines(const std::string& path, std::vector<std::string>* lines);
// Creates a folder and its parents; true when it exists afterwards.
bool MakeFolders(const std::string& path);

}  // namespace plat::os
