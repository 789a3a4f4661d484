#pragma once
// Small text and path helpers of the project manager. Paths take either separator; the
// directories the project keeps end with a separator.
#include <string>
#include <string_view>
#include <vector>

namespace prj {

bool EqualNoCase(std::string_view a, std::string_view b);
bool ContainsNoCase(std::string_view text, std::string_view part);
bool StartsWithNoCase(std::string_view text, std::string_view prefix);
bool EndsWithNoCase(std::string_view text, std::string_view suffix);
std::string Lower(std::string_view s);
std::string TrimBlanks(std::string_view s);
std::string TrimLeadingBlanks(std::string_view s);

bool IsSeparator(char c);
// Up to and including the last separator ("" without one).
std::string DirectoryWithSeparator(std::string_view path);
// The directory without its final separator.
std::string DirectoryOf(std::string_view path);
// After the last separator.
std::string FileNameOf(std::string_view path);
// The file name without its extension (up to the last ".").
std::string BaseNameOf(std::string_view path);
// "dir" + separator unless it already ends with one (an empty text stays empty).
std::string WithSeparator(std::string_view dir);
std::string WithoutSeparator(std::string_view dir);
// Every "\" becomes "/" (the form this system's paths are kept in).
std::string Slashes(std::string_view path);
// The fields of a text between the separator characters (one more than separators).
std::vector<std::string> SplitFields(std::string_view text, char separator);
// The parts between separators.
std::vector<std::string> SplitPathParts(std::string_view path);

// The process's current folder.
std::string CurrentDir();
// Goes back to a folder left for a while; when it went meanwhile, the current one stays.
void RestoreDirectory(const std::string& dir);

// The user's name, as the session project's owner records it.
std::string UserName();

}  // namespace prj
