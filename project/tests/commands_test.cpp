// The project commands that change files, under the offscreen platform: Rename Schematic with
// every reference to the schematic, and the faults of those commands kept mended.
#include <cerrno>

#include "plat/savefile.h"
#include "project_fixture.h"

using namespace plat;
using namespace prjtest;

namespace {

constexpr UINT kRenameSchematic = 26480;

// The save temporaries left in a folder.
int Temporaries(const std::string& dir) {
    int n = 0;
    for (const auto& e : fs::directory_iterator(dir))
        n += e.path().filename().string().find(".saving") != std::string::npos;
    return n;
}

class Commands : public Project {
protected:
    // Rename Schematic on the active schematic, the dialog answered with the new name.
    void RenameTo(const std::string& name) {
        ModalHook previous = SetModalHook([&](const ModalRequest& r) {
            if (r.kind != ModalRequest::Dialog || r.templateName != "26481") return previous(r);
            SetDlgItemText(CurrentModalDialog(), 481, name.c_str());
            return int(IDOK);
        });
        Command(kRenameSchematic);
        SetModalHook(previous);
    }
    // Brings the schematic's window to the front, as a click on it does.
    void Activate(const std::string& file) {
        HWND v = ViewOf(file);
        ASSERT_TRUE(v) << file;
        dynamic_cast<MDIFrameWnd*>(app->m_pMainWnd)->MDIActivate(GetParent(v));
        PumpMessages();
    }
    HWND ViewOf(const std::string& file) const {
        for (HWND v : EditorViews())
            if (Document* d = DocumentOf(v); d && FileNameOf(d->GetPathName()) == file) return v;
        return nullptr;
    }
    static std::string FileNameOf(const std::string& p) { return p.substr(p.find_last_of('/') + 1); }
};

TEST_F(Commands, RenameASchematicThatTwoOthersUse) {
    ASSERT_TRUE(Start());
    ASSERT_NE(Open(WriteProject("lev", "lev_top.sch")), nullptr);
    ASSERT_EQ(TreeTexts(), (std::vector<std::string>{"lev - [Marrowel]", "  pair  [P1]", "    stage  [S1]",
                                                     "    stage  [S2]", "  stage  [S1]"}));
    EXPECT_EQ(Notify(SENDER_SHELL_PANES, 200, "stage  [S1]"), 0);
    Activate("stage.sch");
    const std::string top = ReadAll(Work("lev_top.sch")), pair = ReadAll(Work("pair.sch")),
                      stage = ReadAll(Work("stage.sch"));

    // On a full device not one file changes, and nothing is left behind.
    plat::testing::SetSaveWriteHook([](long long, size_t) { return ENOSPC; });
    RenameTo("amp_stage");
    plat::testing::SetSaveWriteHook(nullptr);
    EXPECT_EQ(Boxes("Failed opening"), 1);
    EXPECT_EQ(Boxes("Failed during rename operation."), 1);
    EXPECT_EQ(ReadAll(Work("lev_top.sch")), top);
    EXPECT_EQ(ReadAll(Work("pair.sch")), pair);
    EXPECT_EQ(ReadAll(Work("stage.sch")), stage);
    EXPECT_FALSE(fs::exists(Work("amp_stage.sch")));
    EXPECT_EQ(Temporaries(env.path("work")), 0);

    // With room, both users name the new schematic; names that merely hold the old one stay.
    RenameTo("amp_stage");
    const std::string newTop = ReadAll(Work("lev_top.sch")), newPair = ReadAll(Work("pair.sch"));
    EXPECT_NE(newTop.find("use amp_stage 90 14 100 0 S1\n"), std::string::npos) << newTop;
    EXPECT_NE(newTop.find(" amp_stage.S1.in\n"), std::string::npos) << newTop;
    EXPECT_NE(newTop.find("a stage used directly"), std::string::npos);  // a comment is no reference
    EXPECT_EQ(newPair.find(" stage."), std::string::npos) << newPair;
    EXPECT_NE(newPair.find("use amp_stage 190 14 100 0 S2\n"), std::string::npos) << newPair;
    EXPECT_FALSE(fs::exists(Work("stage.sch")));
    EXPECT_FALSE(fs::exists(Work("stage.sym")));
    EXPECT_EQ(ReadAll(Work("amp_stage.sch")), stage);
    EXPECT_NE(ReadAll(Work("amp_stage.sym")).find("l 100 7 0 0 0 amp_stage\n"), std::string::npos);
    EXPECT_TRUE(ViewOf("amp_stage.sch"));
    EXPECT_EQ(TreeTexts(), (std::vector<std::string>{"lev - [Marrowel]", "  amp_stage  [S1]", "  pair  [P1]",
                                                     "    amp_stage  [S1]", "    amp_stage  [S2]"}));
    EXPECT_EQ(Temporaries(env.path("work")), 0);
}

TEST_F(Commands, RenameRefusesNamesBeforeAnythingChanges) {
    ASSERT_TRUE(Start());
    ASSERT_NE(Open(WriteProject("lev", "lev_top.sch")), nullptr);
    EXPECT_EQ(Notify(SENDER_SHELL_PANES, 200, "stage  [S1]"), 0);
    Activate("stage.sch");
    int round = 0;
    const struct {
        const char *name, *says;
    } cases[] = {
        {"", "Please, enter new name."},
        {"amp.txt", "Only .sch extension is allowed."},
        {"pair", "File with this name already exists in the project."},
        {"amp", "File with this name already exists"},  // amp.sch lies in the folder
        {"a b", "is not valid filename"},
        {"../up", "Only .sch extension is allowed."},
        {"sub/name", "is not valid filename"},
        {"A1", "cannot include itself as a subcircuit"},  // the editor's answer: stage holds an A1
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        boxes->requests.clear();
        // The dialog stays open on a refusal: its second answer cancels it.
        round = 0;
        ModalHook previous = SetModalHook([&](const ModalRequest& r) {
            if (r.kind != ModalRequest::Dialog) return previous(r);
            if (round++) return int(IDCANCEL);
            SetDlgItemText(CurrentModalDialog(), 481, c.name);
            return int(IDOK);
        });
        Command(kRenameSchematic);
        SetModalHook(previous);
        EXPECT_EQ(Boxes(c.says), 1);
        EXPECT_TRUE(fs::exists(Work("stage.sch")));
    }
    // A name typed in capitals with its extension is taken.
    RenameTo("Gain.SCH");
    EXPECT_TRUE(fs::exists(Work("Gain.sch")));
    EXPECT_NE(ReadAll(Work("lev_top.sch")).find("use Gain 90"), std::string::npos);
    // A schematic that is not the project's is renamed with its symbol, and nothing else changes.
    const std::string top = ReadAll(Work("lev_top.sch"));
    ASSERT_NE(app->OpenDocumentFile(Work("amp.sch").c_str()), nullptr);
    Activate("amp.sch");
    RenameTo("amp9");
    EXPECT_FALSE(fs::exists(Work("amp.sch")));
    EXPECT_TRUE(fs::exists(Work("amp9.sch")));
    EXPECT_TRUE(fs::exists(Work("amp9.sym")));
    EXPECT_EQ(ReadAll(Work("lev_top.sch")), top);
    EXPECT_TRUE(ViewOf("amp9.sch"));
}

}  // namespace
