/*
 * Compares, trims and splits text, cuts paths into parts, and asks the system for the current
 * folder and the user's name. Case folding goes through LowerChar and the cutting of directories
 * and file names through LastSeparator, so a change to either reaches all functions built on it.
 * The path functions work on the text alone and do not look at the disk. Where there is nothing to
 * return, the result is an empty string.
 */
#include "prjutil.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "plat/paths.h"

namespace prj {

namespace {
// The cast is needed because tolower is undefined for the negative values a plain char may have
// for bytes above 127.
char LowerChar(char c) { return char(std::tolower(static_cast<unsigned char>(c))); }
size_t LastSeparator(std::string_view p) { return p.find_last_of("/\\"); }
}  // namespace

bool EqualNoCase(std::string_view a, std::string_view b) {
    // The sizes must be compared first: std::equal gets no end for b and would read past a shorter
    // one.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return LowerChar(x) == LowerChar(y); });
}

bool ContainsNoCase(std::string_view text, std::string_view part) {
    // An empty part is found in every text.
    return Lower(text).find(Lower(part)) != std::string::npos;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && EqualNoCase(text.substr(0, prefix.size()), prefix);
}

bool EndsWithNoCase(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && EqualNoCase(text.substr(text.size() - suffix.size()), suffix);
}

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = LowerChar(c);
    return out;
}

std::string TrimBlanks(std::string_view s) {
    const size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return {};
    const size_t e = s.find_last_not_of(" \t");
    // Blanks and tabs go, line ends stay. Once b is found, e is too, so the length is at least 1.
    return std::string(s.substr(b, e - b + 1));
}

std::string TrimLeadingBlanks(std::string_view s) {
    const size_t b = s.find_first_not_of(" \t");
    return b == std::string::npos ? std::string() : std::string(s.substr(b));
}

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

std::string DirectoryWithSeparator(std::string_view path) {
    const size_t sep = LastSeparator(path);
    return sep == std::string::npos ? std::string() : std::string(path.substr(0, sep + 1));
}

std::string DirectoryOf(std::string_view path) {
    const size_t sep = LastSeparator(path);
    if (sep == std::string::npos) return {};
    // A separator at the very start is kept, so "/a" gives "/" and not an empty text.
    return sep == 0 ? std::string(path.substr(0, 1)) : std::string(path.substr(0, sep));
}

std::string FileNameOf(std::string_view path) {
    const size_t sep = LastSeparator(path);
    return std::string(sep == std::string::npos ? path : path.substr(sep + 1));
}

std::string BaseNameOf(std::string_view path) {
    std::string name = FileNameOf(path);
    // The dot is looked for after the directory is gone, so "v1.2/amp" stays "amp". "a.b.sch"
    // gives "a.b".
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.resize(dot);
    return name;
}

std::string WithSeparator(std::string_view dir) {
    if (dir.empty() || IsSeparator(dir.back())) return std::string(dir);
    return std::string(dir) + "/";
}

std::string WithoutSeparator(std::string_view dir) {
    // Stops at one character, so the root "/" keeps its separator.
    std::string d(dir);
    while (d.size() > 1 && IsSeparator(d.back())) d.pop_back();
    return d;
}

std::string Slashes(std::string_view path) {
    std::string p(path);
    std::replace(p.begin(), p.end(), '\\', '/');
    return p;
}

std::vector<std::string> SplitFields(std::string_view text, char separator) {
    std::vector<std::string> out;
    size_t at = 0;
    // Empty fields are kept: "a,,b" gives "a", "" and "b", and an empty text gives one empty
    // field.
    for (size_t c; (c = text.find(separator, at)) != std::string::npos; at = c + 1)
        out.emplace_back(text.substr(at, c - at));
    out.emplace_back(text.substr(at));
    return out;
}

std::vector<std::string> SplitPathParts(std::string_view path) {
    std::vector<std::string> parts;
    std::string cur;
    for (char c : path) {
        // A leading separator gives an empty first part: "/a/b" becomes "", "a" and "b".
        if (IsSeparator(c)) {
            parts.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    parts.push_back(cur);
    return parts;
}

std::string CurrentDir() {
    char cwd[4096] = {0};
    // A failure, such as a path too long for the buffer, gives an empty text, which
    // RestoreDirectory ignores.
    return ::getcwd(cwd, sizeof cwd) ? std::string(cwd) : std::string();
}

void RestoreDirectory(const std::string& dir) {
    if (!dir.empty()) static_cast<void>(::plat::SetCurrentDirectory(dir.c_str()));
}

std::string UserName() {
    // An unset or empty USER falls through to the password entry of the real user id.
    if (const char* u = std::getenv("USER"); u && *u) return u;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_name) return pw->pw_name;
    return {};
}

}  // namespace prj
