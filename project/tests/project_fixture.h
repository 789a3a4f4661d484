#pragma once
// The desktop shell started as the program starts it, with the project manager, the schematic
// editor, the tools the project runs and a stand-in of the simulator's front end in its
// library folder and Template List.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "jqeng/jqeng.h"
#include "plat/app.h"
#include "plat/module.h"
#include "plat/paths.h"
#include "plat/plat.h"
#include "plugkit/plugnotify.h"
#include "shell_fixture.h"

namespace prjtest {

namespace fs = std::filesystem;

inline const char* const kProjectEntry =
    "Project,Project,Project,Project Files (*.ssp),.ssp,Brevinor.Project,Brevinor Project,Project.DLL,,EOP";
inline const char* const kNetlistEntry =
    "Marrowel,SystemNetlist,System Netlist,System Netlist Files (*.sph),.sph,Brevinor.SystemNetlist,Brevinor System "
    "Netlist,TestFrontEnd.DLL,,EOP";

// The engine's parse of a system netlist: no error and no message.
inline std::vector<std::string>& EngineMessages() {
    static std::vector<std::string> m;
    return m;
}
inline int CollectEngineMessages(SysMessageList* list) {
    for (int i = 0; i < list->count; ++i) EngineMessages().emplace_back(list->entries[i]->text);
    return 0;
}
inline void ExpectEngineReads(const std::string& text, const std::string& path) {
    ASSERT_EQ(SysInitializeEngine(plat::PathDirectory(path).c_str(), CollectEngineMessages), 1);
    ASSERT_EQ(fm_open(path.c_str()), 0);
    EngineMessages().clear();
    EXPECT_EQ(SysParsing(text.c_str(), path.c_str(), CollectEngineMessages), 0) << text;
    for (const std::string& m : EngineMessages()) ADD_FAILURE() << m;
    EXPECT_EQ(fm_close(), 0);
    SysCloseEngine();
}

inline std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class ShellWithProject : public schtest::ShellWithEditor {
protected:
    void SetUp() override {
        ShellWithEditor::SetUp();
        for (const char* m : {"Project", "Arbolyn", "Versiq", "Tallory", "Sch2Wz", "Sch2Yq"})
            fs::create_symlink(std::string(BRV_LIB_DIR) + "/" + m + ".so", env.path(std::string("lib/") + m + ".so"));
        for (const char* m : {"TestFrontEnd", "TestCircuitFrontEnd"})
            fs::create_symlink(std::string(BRV_TEST_LIB_DIR) + "/" + m + ".so",
                               env.path(std::string("lib/") + m + ".so"));
        fs::create_symlink(std::string(BRV_SHELL_TEST_LIB_DIR) + "/TestPlug.so", env.path("lib/TestPlug.so"));
        Set("Template List", "Template1", kProjectEntry);
        Set("Template List", "Template3", kNetlistEntry);
        Set("Template List", "Simulator", "Marrowel");
        Set("Project", "SkipNetlist", "0");
    }
    // The project window: the tree view, while a project is open.
    plat::HWND ProjectWindow(const char* property = "Project") const {
        auto* w = Main() ? static_cast<plat::HWND>(plat::GetProp(Main(), property)) : nullptr;
        return w && plat::IsWindow(w) ? w : nullptr;
    }
    // A project file for a top-level schematic of the work folder.
    std::string WriteProject(const std::string& name, const std::string& topLevel, int simulator = 1) const {
        const std::string path = Work(name + ".ssp");
        std::ofstream(path) << "[Project]\nProjectID=" << name << "\nProjectRelease=4.0\nProjectVersion=40\n"
                            << "DateCreated=01/02/24 03:04:05\nLastUpdated=\nTopLevelSchematic=" << Work(topLevel)
                            << "\nSimulator=" << simulator << "\nLocation=" << env.path("work/")
                            << "\nRelativePath=\n\n[Search Paths]\nSearchPath0=" << env.path("work")
                            << "\n[Setting]\n\n[Extra]\n\n";
        return path;
    }
    // The text of a tree view's item.
    static std::string ItemText(plat::HWND tree, plat::HTREEITEM item) {
        char buf[512] = "";
        plat::TVITEM it;
        it.mask = plat::TVIF_TEXT;
        it.hItem = item;
        it.pszText = buf;
        it.cchTextMax = int(sizeof buf);
        plat::SendMessage(tree, plat::TVM_GETITEM, 0, plat::LPARAM(&it));
        return buf;
    }
    // The project tree's item whose text is `text` (the first, depth first), or null.
    plat::HTREEITEM TreeItem(const std::string& text) const {
        plat::HWND tree = ProjectWindow();
        std::function<plat::HTREEITEM(plat::HTREEITEM)> walk = [&](plat::HTREEITEM first) -> plat::HTREEITEM {
            for (plat::HTREEITEM i = first; i; i = Next(tree, i, plat::TVGN_NEXT)) {
                if (ItemText(tree, i) == text) return i;
                if (plat::HTREEITEM found = walk(Next(tree, i, plat::TVGN_CHILD))) return found;
            }
            return nullptr;
        };
        return tree ? walk(Next(tree, nullptr, plat::TVGN_ROOT)) : nullptr;
    }
    static plat::HTREEITEM Next(plat::HWND tree, plat::HTREEITEM item, plat::UINT code) {
        return reinterpret_cast<plat::HTREEITEM>(
            plat::SendMessage(tree, plat::TVM_GETNEXTITEM, code, plat::LPARAM(item)));
    }
    // The texts of the tree view's items, depth first, each indented by its depth.
    std::vector<std::string> TreeTexts() const {
        std::vector<std::string> out;
        plat::HWND tree = ProjectWindow();
        if (!tree) return out;
        auto next = [tree](plat::HTREEITEM item, plat::UINT code) {
            return reinterpret_cast<plat::HTREEITEM>(
                plat::SendMessage(tree, plat::TVM_GETNEXTITEM, code, plat::LPARAM(item)));
        };
        std::function<void(plat::HTREEITEM, int)> walk = [&](plat::HTREEITEM first, int depth) {
            for (plat::HTREEITEM i = first; i; i = next(i, plat::TVGN_NEXT)) {
                out.push_back(std::string(size_t(depth) * 2, ' ') + ItemText(tree, i));
                walk(next(i, plat::TVGN_CHILD), depth + 1);
            }
        };
        walk(next(nullptr, plat::TVGN_ROOT), 0);
        return out;
    }
    // The text of the front end's netlist document.
    std::string NetlistText(const char* frontEnd = "TestFrontEnd") const {
        plat::HMODULE fe = plat::LoadLibrary(frontEnd);
        if (!fe) return {};
        auto text = reinterpret_cast<int (*)(char*, int)>(plat::GetProcAddress(fe, "TestNetlistText"));
        std::string out;
        if (text) {
            out.resize(size_t(text(nullptr, 0)) + 1);
            text(out.data(), int(out.size()));
            out.pop_back();
        }
        plat::FreeLibrary(fe);
        return out;
    }
    // The schematic editor's view windows.
    std::vector<plat::HWND> EditorViews() const {
        std::vector<plat::HWND> found;
        plat::EnumChildWindows(
            Main(),
            [](plat::HWND w, plat::LPARAM lp) -> plat::BOOL {
                char cls[64] = "";
                plat::GetClassName(w, cls, sizeof cls);
                if (std::string(cls) == "SchematicView") reinterpret_cast<std::vector<plat::HWND>*>(lp)->push_back(w);
                return plat::TRUE;
            },
            plat::LPARAM(&found));
        return found;
    }
};

// The shell with a project open through the document manager, and the records, boxes and
// messages a test looks at.
class Project : public ShellWithProject {
protected:
    plat::Document* Open(const std::string& path) {
        plat::Document* d = app->OpenDocumentFile(path.c_str());
        plat::PumpMessages();
        return d;
    }
    void Command(plat::UINT id) {
        plat::SendMessage(Main(), plat::WM_COMMAND, id, 0);
        plat::PumpMessages();
    }
    // A record to the project window, as an editor or front end sends it; its result word.
    std::intptr_t Notify(std::intptr_t sender, std::intptr_t code, const char* text = nullptr, void* doc = nullptr,
                         std::intptr_t argument = 0) {
        PluginNotify n{Main(), sender, code, doc, argument, text, 0, 0};
        plat::SendMessage(ProjectWindow(), plat::WM_NOTIFY, 0, plat::LPARAM(&n));
        return n.result;
    }
    plat::Document* DocumentOf(plat::HWND view) const {
        auto* v = dynamic_cast<plat::View*>(plat::Wnd::FromHandle(view));
        return v ? v->GetDocument() : nullptr;
    }
    plat::HWND TopLevelView() const {
        for (plat::HWND v : EditorViews())
            if (plat::Document* d = DocumentOf(v); d && d->GetPathName().find("sys_top") != std::string::npos) return v;
        return nullptr;
    }
    std::vector<std::string> Messages() const { return Frame()->OutputPane()->Lines(); }
    bool SaidSomething(const std::string& part) const {
        for (const std::string& l : Messages())
            if (l.find(part) != std::string::npos) return true;
        return false;
    }
    // The boxes shown so far that said `part`.
    int Boxes(const std::string& part) const {
        int n = 0;
        for (const plat::ModalRequest& r : boxes->requests) n += r.text.find(part) != std::string::npos;
        return n;
    }
    // A machine part of the registry with the whole Template List (simulator 0 needs it there).
    void InstallBothSimulators() {
        const std::string key = "[HKEY_LOCAL_MACHINE\\Software\\Tolvex\\Brevinor\\8.5\\brevinor\\Template List]\n";
        env.writeFile("machine.reg",
                      key + "\"Template1\"=\"" + kProjectEntry + "\"\n\"Template2\"=\"" + schtest::kSchematicEntry +
                          "\"\n\"Template3\"=\"Pellucane,Circuit,Circuit,Circuit Files (*.ckt),.ckt,Brevinor.Circuit,"
                          "Brevinor Circuit,TestCircuitFrontEnd.DLL,,EOP\"\n\"Template4\"=\"" +
                          kNetlistEntry + "\"\n\"Simulator\"=\"Pellucane,Marrowel\"\n");
    }
};

}  // namespace prjtest
