// The project manager bound by the shell under the offscreen platform: a project opens around
// a schematic hierarchy with its tree in the pane, its schematics open from the tree, it is
// netlisted into the simulator's netlist document, and it closes and opens again.
#include "jqeng/jqeng.h"
#include "project_fixture.h"

using namespace plat;
using namespace prjtest;

namespace {

std::vector<std::string> g_messages;
int Collect(SysMessageList* list) {
    for (int i = 0; i < list->count; ++i) g_messages.emplace_back(list->entries[i]->text);
    return 0;
}

class Project : public ShellWithProject {
protected:
    Document* Open(const std::string& path) {
        Document* d = app->OpenDocumentFile(path.c_str());
        PumpMessages();
        return d;
    }
    LRESULT Command(UINT id) {
        const LRESULT r = SendMessage(Main(), WM_COMMAND, id, 0);
        PumpMessages();
        return r;
    }
};

TEST_F(Project, OpensAroundTheHierarchyAndNetlists) {
    ASSERT_TRUE(Start());
    ASSERT_NE(Open(WriteProject("sys", "sys_top.sch")), nullptr);
    ASSERT_NE(ProjectWindow("ProjectCmdUI"), nullptr);
    EXPECT_EQ(TreeTexts(), (std::vector<std::string>{"sys - [Marrowel]", "  rfchain  [X1]"}));
    // The top-level schematic opened in the editor; the project was netlisted as it opened.
    EXPECT_EQ(EditorViews().size(), 1u);
    EXPECT_EQ(NetlistText(), ReadAll(Work("sys.sph")));
    // Update Project netlists again into the document, which reloads what the netlister wrote.
    std::filesystem::remove(Work("sys.sph"));
    Command(26456);
    const std::string netlist = NetlistText();
    EXPECT_EQ(netlist, ReadAll(Work("sys.sph")));
    ASSERT_NE(netlist.find("*Circuit file: "), std::string::npos) << netlist;
    ASSERT_EQ(SysInitializeEngine(env.path("work").c_str(), Collect), 1);
    ASSERT_EQ(fm_open(Work("sys.sph").c_str()), 0);
    g_messages.clear();
    EXPECT_EQ(SysParsing(netlist.c_str(), Work("sys.sph").c_str(), Collect), 0) << netlist;
    for (const std::string& m : g_messages) ADD_FAILURE() << m;
    fm_close();
    SysCloseEngine();
}

}  // namespace
