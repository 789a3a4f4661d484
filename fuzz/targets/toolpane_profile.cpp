// The tool panes' profile: the input is the application profile, and every pane section it
// names ("ToolBar::group.name") is read into a pane, with the group's list of pane names.
#include <set>
#include <sstream>

#include "fuzz_util.h"
#include "plat/app.h"
#include "toolmgr.h"
#include "toolpane.h"

namespace {
const unsigned kIds[] = {25600, 25601, 0, 25603};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static plat::WinApp* app = [] {
        auto* a = new plat::WinApp("fuzzpanes");
        a->m_pszExeName = "fuzzpanes";
        a->SetProfileFolder(fuzz::Folder().string());
        return a;
    }();
    (void)app;
    fuzz::WriteFile("fuzzpanes.ini", data, size);
    // Sections named like pane sections, at most a few.
    std::set<std::pair<std::string, std::string>> panes;
    std::istringstream in(fuzz::Text(data, size));
    for (std::string line; std::getline(in, line) && panes.size() < 6;) {
        const size_t open = line.find("[ToolBar::"), dot = line.find('.', open == std::string::npos ? 0 : open);
        const size_t close = line.find(']', dot == std::string::npos ? 0 : dot);
        if (open == std::string::npos || dot == std::string::npos || close == std::string::npos) continue;
        panes.emplace(line.substr(open + 10, dot - open - 10), line.substr(dot + 1, close - dot - 1));
    }
    for (const auto& [group, name] : panes) {
        panes::ProfileString("ToolBars", group);
        panes::CToolPane pane(group, name, plat::GetModuleHandle(nullptr), kIds, 4);
    }
    return 0;
}
