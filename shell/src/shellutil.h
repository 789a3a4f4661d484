#pragma once
// Small routines of the shell that need no windows: command-line words, the file-name
// check, the process marker rule and the profile helpers used throughout start-up.
#include <string>
#include <vector>

namespace shell {

// True when `sw` ("-c", "-b", ...) stands in the command line as a word of its own: at the
// start or after a blank. A folder such as "my-circuits" does not count.
bool HasSwitchWord(const std::string& cmdLine, const char* sw);
// Either spelling of a switch letter: HasSwitch(line, 'c') finds "-c" and "-C".
bool HasSwitch(const std::string& cmdLine, char letter);

// What the command-line form of LoadCommandMode does with a command line.
struct CommandModeDecision {
    enum Kind { Nothing, RunScripts, StartEmpty } kind = Nothing;
};
CommandModeDecision DecideCommandMode(const std::string& cmdLine, int commandModeSetting);

// The file-name check of the shell dialogs: 1 valid, 0 not (with its warning box).
int IsValidFileName(const char* name);

// The single-instance marker: what to do with the "ProcessID" value read.
enum class MarkerVerdict { Allowed, Refused, TakeOver };
// `recorded` is the marker's value, `self` this process's id; a marker of a process that is
// gone, or that is not this program, may be taken over.
MarkerVerdict JudgeMarker(int recorded, int self);

// Compares without case.
bool EqualNoCase(const std::string& a, const std::string& b);
bool StartsWithNoCase(const std::string& text, const std::string& prefix);
bool ContainsNoCase(const std::string& text, const std::string& part);
std::string ToLower(std::string s);
std::vector<std::string> SplitText(const std::string& text, char sep);
std::string Trim(const std::string& s);

// Profile access on one file (the application profile unless given).
std::string ProfileText(const std::string& file, const char* section, const char* key, const char* def = "");
int ProfileInt(const std::string& file, const char* section, const char* key, int def);
[[nodiscard]] bool WriteProfileText(const std::string& file, const char* section, const char* key,
                                    const std::string& value);

// Copies src to dst; false when src is missing or dst cannot be written.
[[nodiscard]] bool CopyFileTo(const std::string& src, const std::string& dst, bool failIfExists);

// Status texts and boxes of the shell go through these, so that they work before a main
// window exists (the text is then dropped) and in tests.
void StatusText(const std::string& text);
int ShellBox(const std::string& text, unsigned type);
// The texts of the shell's boxes shown while it lives: what a step that failed told the user,
// for the Error Log entry that its summary points to.
class ShellBoxLog {
public:
    ShellBoxLog();
    ~ShellBoxLog();
    ShellBoxLog(const ShellBoxLog&) = delete;
    ShellBoxLog& operator=(const ShellBoxLog&) = delete;
    const std::vector<std::string>& Texts() const { return texts_; }

private:
    friend int ShellBox(const std::string& text, unsigned type);
    ShellBoxLog* outer_;
    std::vector<std::string> texts_;
};

}  // namespace shell
