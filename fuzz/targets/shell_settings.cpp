// The settings that the shell reads from its profile with sscanf: the main window's placement
// ("WindowPos" of "Settings") and each docking pane's positions, sizes, colours and font, for
// every section the input names. The input is the profile.
#include <sstream>
#include <string>

#include "dockpane.h"
#include "fuzz_util.h"
#include "mainfrm.h"
#include "plat/app/winapp.h"

namespace {
struct Pane : shell::CDockPane {
    void Load(const std::string& name) {
        m_name = name;
        LoadProfile();
    }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static plat::WinApp app("brevinor");
    app.m_pszProfileName = fuzz::WriteFile("brevinor.ini", data, size);
    shell::CMainFrame::Placement where;
    (void)shell::CMainFrame::ReadWindowPos(&where);
    std::istringstream in(fuzz::Text(data, size));
    std::string line;
    Pane pane;
    for (int sections = 0; std::getline(in, line) && sections < 16;)
        if (!line.empty() && line[0] == '[') {
            pane.Load(line.substr(1, line.find(']') - 1));
            ++sections;
        }
    return 0;
}
