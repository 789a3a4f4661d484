/*
 * Builds the words handed to a tool and takes folder lists apart again. BuildSearchList joins
 * folders with "+" into a string of the form ToolRun::searchList holds, ToolArguments puts that
 * behind "-p", and SymbolPathOption splits the same form back into folders. No state is kept
 * between calls, so a change to the "+" or "-p" form has to be made on both sides.
 */
#include "toolargs.h"

#include <algorithm>

#include "prjutil.h"

namespace prj {

std::vector<std::string> ToolArguments(const ToolRun& r) {
    std::vector<std::string> a{r.library};
    if (r.flags & kToolDebug) a.push_back("-debug");
    // One test covers both flags, so setting both still passes the window once, in decimal: 255
    // gives "-h255".
    if (r.flags & (kToolWindow | kToolDebugLog)) a.push_back("-h" + std::to_string(r.window));
    if (r.flags & kToolPaths) a.push_back("-p" + r.searchList);
    if (r.flags & kToolOutput) a.push_back("-o" + r.output);
    if (r.flags & kToolQuiet) a.push_back("-d");
    a.insert(a.end(), r.extra.begin(), r.extra.end());
    a.push_back(r.input);
    return a;
}

std::string BuildSearchList(const SearchListParts& p) {
    std::string list;
    auto add = [&](const std::string& dir) { list += dir + "+"; };
    const std::string cur = WithoutSeparator(p.currentDir);
    const std::string sch = WithoutSeparator(p.topLevelDir);
    const std::string loc = WithoutSeparator(p.location);
    if (!p.workDir.empty()) add(WithoutSeparator(p.workDir));
    if (!cur.empty()) add(cur);
    // Separators were stripped above, so "/a" and "/a/" count as one folder and the earlier entry
    // keeps its place.
    if (!sch.empty() && !EqualNoCase(sch, cur)) add(sch);
    if (!loc.empty() && !EqualNoCase(loc, sch) && !EqualNoCase(loc, cur)) add(loc);
    for (const std::string& s : p.projectPaths)
        if (!EqualNoCase(WithoutSeparator(s), cur)) add(s);
    for (const std::string& s : p.editorPaths) {
        const std::string dir = WithoutSeparator(s);
        bool listed = EqualNoCase(dir, cur) || EqualNoCase(dir, sch) || EqualNoCase(dir, loc);
        for (const std::string& q : p.projectPaths) listed = listed || EqualNoCase(WithoutSeparator(q), dir);
        // An empty folder would leave a lone "+" in the list.
        if (!listed && !dir.empty()) add(dir);
    }
    // The folders of user-defined models, beside the program's own files.
    const std::string bin = DirectoryWithSeparator(p.p3) + "bin/";
    for (const char* sub : {"PellucaneUDM", "MarrowelUDM/compiled", "MarrowelUDM/MATLAB"}) add(bin + sub);
    return list;
}

std::vector<std::string> SymbolPathOption(const std::vector<std::string>& words) {
    std::vector<std::string> out;
    for (size_t i = 0; i < words.size(); ++i) {
        if (words[i].rfind("-p", 0) != 0) continue;
        const std::string list = words[i].size() > 2 ? words[i].substr(2) : i + 1 < words.size() ? words[i + 1] : "";
        // The missing last "+" is clamped to the length: "a+.+b" gives "a", drops ".", gives "b",
        // then `at` is 6, past the length 5, and the loop ends.
        for (size_t at = 0; at <= list.size();) {
            const size_t plus = std::min(list.find('+', at), list.size());
            const std::string item = list.substr(at, plus - at);
            if (!item.empty() && item != ".") out.push_back(item);
            at = plus + 1;
        }
    }
    return out;
}

std::string ToolLogPath(const std::string& input, unsigned flags) {
    // The cut is by count, not at a dot: "/w/amp.sph" gives "/w/amp.log", and an input of four
    // characters or fewer gives just the extension.
    const std::string stem = input.size() > 4 ? input.substr(0, input.size() - 4) : std::string();
    return stem + ((flags & kToolDebugLog) ? ".dbg" : ".log");
}

}  // namespace prj
