#pragma once
// The argument vector the project manager hands to a tool library's exported main, and the
// search path list, input, output and log names it is built from.
#include <cstdint>
#include <string>
#include <vector>

namespace prj {

enum ToolFlags : unsigned {
    kToolWindow = 0x1,     // "-h" with the main window
    kToolDebug = 0x2,      // "-debug"
    kToolPaths = 0x4,      // "-p" with the search path list
    kToolOutput = 0x8,     // "-o" with the output path
    kToolDebugLog = 0x10,  // "-h", and the log is ".dbg"
    kToolQuiet = 0x100     // "-d", and the log does not go to the Error Log
};

struct ToolRun {
    std::string library;
    unsigned flags = 0;
    std::uintptr_t window = 0;
    std::string searchList, output, input;
    std::vector<std::string> extra;
};
// argv[0] the library, the flagged options, the caller's arguments, the input last.
std::vector<std::string> ToolArguments(const ToolRun& run);

// What the "-p" list is made of; every directory in it is followed by "+".
struct SearchListParts {
    std::string workDir, currentDir, topLevelDir, location;
    std::vector<std::string> projectPaths;
    // The schematic editor's own symbol folders, absolute, so that the tools find every symbol
    // the editor placed from its library.
    std::vector<std::string> editorPaths;
    std::string p3;  // the profile value "~p3" of section "Brevinor"
};
std::string BuildSearchList(const SearchListParts& parts);

// The folders of a "-p" option among the words of an option-file entry ("-p list" or "-plist"),
// in order; the working folder "." and empty items left out.
std::vector<std::string> SymbolPathOption(const std::vector<std::string>& words);

// The input without its last four characters, then ".dbg" (kToolDebugLog) or ".log".
std::string ToolLogPath(const std::string& input, unsigned flags);

}  // namespace prj
