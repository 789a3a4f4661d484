#include "toolargs.h"

#include "prjutil.h"

namespace prj {

std::vector<std::string> ToolArguments(const ToolRun& r) {
    std::vector<std::string> a{r.library};
    if (r.flags & kToolDebug) a.push_back("-debug");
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
    if (!sch.empty() && !EqualNoCase(sch, cur)) add(sch);
    if (!loc.empty() && !EqualNoCase(loc, sch) && !EqualNoCase(loc, cur)) add(loc);
    for (const std::string& s : p.projectPaths)
        if (!EqualNoCase(WithoutSeparator(s), cur)) add(s);
    // The folders of user-defined models, beside the program's own files.
    const std::string bin = DirectoryWithSeparator(p.p3) + "bin/";
    for (const char* sub : {"PellucaneUDM", "MarrowelUDM/compiled", "MarrowelUDM/MATLAB"}) add(bin + sub);
    return list;
}

std::string ToolLogPath(const std::string& input, unsigned flags) {
    const std::string stem = input.size() > 4 ? input.substr(0, input.size() - 4) : std::string();
    return stem + ((flags & kToolDebugLog) ? ".dbg" : ".log");
}

}  // namespace prj
