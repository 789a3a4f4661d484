/*
 * Helpers for switches, names, text, profiles and messages that the rest of the shell builds on.
 * Most are plain functions of their arguments; two pieces of state are shared. The status sink
 * receives what StatusText is given, and the chain of ShellBoxLog objects, headed by g_boxLog,
 * collects the text of each ShellBox call.
 */
#include "shellutil.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <functional>

#include "plat/msgbox.h"
#include "plat/paths.h"
#include "plat/savefile.h"
#include "plat/process.h"
#include "plat/profile.h"
#include "shellhooks.h"

namespace shell {

bool HasSwitchWord(const std::string& cmdLine, const char* sw) {
    // Later hits are tried when one fails: in "my-circuits -c" the hit at 2 follows a letter and
    // is passed over, and the one at 12 follows a blank and counts.
    for (size_t pos = cmdLine.find(sw); pos != std::string::npos; pos = cmdLine.find(sw, pos + 1)) {
        if (pos == 0 || cmdLine[pos - 1] == ' ' || cmdLine[pos - 1] == '\t') return true;
    }
    return false;
}

bool HasSwitch(const std::string& cmdLine, char letter) {
    const char lower[3] = {'-', char(std::tolower(static_cast<unsigned char>(letter))), 0};
    const char upper[3] = {'-', char(std::toupper(static_cast<unsigned char>(letter))), 0};
    return HasSwitchWord(cmdLine, lower) || HasSwitchWord(cmdLine, upper);
}

CommandModeDecision DecideCommandMode(const std::string& cmdLine, int commandModeSetting) {
    CommandModeDecision d;
    // "-c" is tested first, so it wins over "-b" and over the setting; a nonzero setting alone
    // gives StartEmpty.
    if (HasSwitch(cmdLine, 'c'))
        d.kind = CommandModeDecision::RunScripts;
    else if (HasSwitch(cmdLine, 'b') || commandModeSetting != 0)
        d.kind = CommandModeDecision::StartEmpty;
    return d;
}

// Takes a bare name: periods and slashes are refused, so neither an extension nor a folder may be
// included. Null gives 0 without a box, and an empty name gives 1.
int IsValidFileName(const char* name) {
    if (!name) return 0;
    const std::string n = name;
    // 260 characters still pass and 261 do not, which also keeps the message below within its
    // buffer.
    if (n.size() > 260) {
        ShellBox(n + "\nThis filename has too many characters.", plat::MB_ICONWARNING);
        return 0;
    }
    static const char kBad[] = "@:|*.<>?; \"#/\\+";
    if (n.find_first_of(kBad) != std::string::npos) {
        char buf[1024];
        std::snprintf(buf, sizeof buf, "%s  %s %s %s %s", n.c_str(),
                      "is not valid filename. Filename must not contain spaces or the characters \n",
                      "*(asterisk), ?(question mark), .(period), #(pound sign), +(plus sign).\n",
                      "?(question mark), :(colon), ;(semicolon), (double quotes), >(greater than sign)\n",
                      "< (less than sign), |(bar sign), @(at sign)");
        ShellBox(buf, plat::MB_ICONWARNING);
        return 0;
    }
    return 1;
}

MarkerVerdict JudgeMarker(int recorded, int self) {
    if (recorded == self) return MarkerVerdict::Allowed;
    // Zero and negative values are sorted out first, so they are never asked about as process ids.
    if (recorded <= 0 || !plat::IsProcessAlive(recorded)) return MarkerVerdict::TakeOver;
    // A live process of another program that happens to reuse the id is no instance.
    const std::string exe = plat::ProcessExecutable(recorded);
    const std::string mine = plat::ProcessExecutable(self);
    // If either program path cannot be read the marker is taken over; refusal needs a live process
    // with the same path.
    if (exe.empty() || mine.empty() || exe != mine) return MarkerVerdict::TakeOver;
    return MarkerVerdict::Refused;
}

std::string ToLower(std::string s) {
    // The cast is needed because tolower is undefined for negative char values other than EOF.
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool EqualNoCase(const std::string& a, const std::string& b) { return ToLower(a) == ToLower(b); }

bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() && EqualNoCase(text.substr(0, prefix.size()), prefix);
}

bool ContainsNoCase(const std::string& text, const std::string& part) {
    return ToLower(text).find(ToLower(part)) != std::string::npos;
}

// Keeps empty pieces: "a;;b" split at ';' gives "a", "" and "b". Even an empty text gives one
// empty piece, so the first and last elements of the result can be used without a test.
std::vector<std::string> SplitText(const std::string& text, char sep) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        size_t pos = text.find(sep, start);
        out.push_back(text.substr(start, pos == std::string::npos ? std::string::npos : pos - start));
        if (pos == std::string::npos) break;
        start = pos + 1;
    }
    return out;
}

std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r\n");
    // Text of blanks alone has no first character to keep and gives an empty string.
    if (b == std::string::npos) return {};
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

std::string ProfileText(const std::string& file, const char* section, const char* key, const char* def) {
    return plat::ProfileString(section, key, def, file.c_str());
}

int ProfileInt(const std::string& file, const char* section, const char* key, int def) {
    return int(plat::GetPrivateProfileInt(section, key, def, file.c_str()));
}

bool WriteProfileText(const std::string& file, const char* section, const char* key, const std::string& value) {
    return plat::WritePrivateProfileString(section, key, value.c_str(), file.c_str()) != 0;
}

// The source is found without regard to case and may not be a folder. With failIfExists an
// existing target is left untouched and the result is false.
bool CopyFileTo(const std::string& src, const std::string& dst, bool failIfExists) {
    const std::string from = plat::FindPathNoCase(src);
    if (from.empty() || plat::DirectoryExists(from)) return false;
    if (failIfExists && plat::FileExists(dst)) return false;
    return plat::SaveFileCopy(from, plat::ResolvePath(dst)) == 0;
}

namespace {
std::function<void(const std::string&)>& StatusSink() {
    // Made on first use, so a sink can be set at any point of start-up, whatever the order in
    // which globals are built.
    static std::function<void(const std::string&)> sink;
    return sink;
}
}  // namespace

void SetStatusSink(std::function<void(const std::string&)> sink) { StatusSink() = std::move(sink); }

void StatusText(const std::string& text) {
    if (StatusSink()) StatusSink()(text);
}

namespace {
ShellBoxLog* g_boxLog = nullptr;
}  // namespace

// Logs form a stack through outer_, and the destructor puts the previous head back. They must
// therefore end in reverse order of creation, as local objects do.
ShellBoxLog::ShellBoxLog() : outer_(g_boxLog) { g_boxLog = this; }
ShellBoxLog::~ShellBoxLog() { g_boxLog = outer_; }

int ShellBox(const std::string& text, unsigned type) {
    // The text goes to the inner log and to those around it, so an outer step also sees what its
    // inner steps reported. It is recorded before the box opens.
    for (ShellBoxLog* l = g_boxLog; l; l = l->outer_) l->texts_.push_back(text);
    return plat::MessageBox(nullptr, text.c_str(), "Brevinor", type);
}

}  // namespace shell
