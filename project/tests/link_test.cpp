// The project's DDE link under the offscreen platform: partners that poke the project (and
// those refused), the filter schematic imported through the import type dialog, a
// transmission line read into the open schematic, and Auto-generate with the layout
// application and AutoCAD on the bus.
#include "link_partner.h"
#include "plat/registry.h"
#include "prjfile.h"
#include "project_fixture.h"
#include "workfiles.h"

using namespace plat;
using namespace prjtest;

namespace {

constexpr UINT kAutoGenerate = 26534;

// The command texts an editor view was given (message 26736) and the files it was asked to
// load in place of its schematic (25633).
std::vector<std::pair<UINT, std::string>> g_viewGot;
WNDPROC g_oldViewProc = nullptr;
LRESULT RecordingView(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    if ((msg == 26736 || msg == 25633) && lp) g_viewGot.emplace_back(msg, reinterpret_cast<const char*>(lp));
    if (msg == WM_NOTIFY)
        if (auto* n = reinterpret_cast<PluginNotify*>(lp); n && n->sender == SENDER_PROJECT && n->code == 310)
            g_viewGot.emplace_back(310, n->text ? n->text : "");
    return CallWindowProc(g_oldViewProc, w, msg, wp, lp);
}

class Link : public Project {
protected:
    void SetUp() override {
        Project::SetUp();
        g_poked.clear();
        g_executed.clear();
        g_viewGot.clear();
    }
    void TearDown() override {
        if (m_recorded && IsWindow(m_recorded)) SetWindowProc(m_recorded, g_oldViewProc);
        // The views' class gets its own procedure back while one of its windows is there.
        if (g_viewClassProc && !EditorViews().empty())
            SetClassLongPtr(EditorViews().front(), GCLP_WNDPROC, reinterpret_cast<std::uintptr_t>(g_viewClassProc));
        // Views made meanwhile keep the replacement, which passes their last messages on.
        Project::TearDown();
        g_viewClassProc = nullptr;
    }
    void RecordView(HWND view) {
        m_recorded = view;
        g_oldViewProc = SetWindowProc(view, RecordingView);
    }
    std::string Setting(const char* key) const { return app->GetProfileString("Project", key, "unset"); }
    HWND m_recorded = nullptr;
};

TEST_F(Link, OnlyAPartnerThatIsWhoItSaysIsHeard) {
    ASSERT_TRUE(Start());
    ASSERT_NE(Open(WriteProject("sys", "sys_top.sch")), nullptr);
    RecordView(TopLevelView());
    Partner frontEnd("FrontEnd"), anonymous("Anonymous", false), impostor("Impostor");
    const prj::LinkMessage update{"FrontEnd", "PROPERTY_UPDATE", "\\\\sys_top\\V1|GAIN=7"};
    // A partner without a service of its own, and one that gives another's name, are refused.
    EXPECT_EQ(anonymous.Poke({"Anonymous", "APPLICATION_BUSY", ""}), 0u);
    EXPECT_EQ(impostor.Poke(update), 0u);
    EXPECT_EQ(impostor.Poke({"", "SYNC_APPLICATION", ""}), 0u);
    EXPECT_TRUE(g_viewGot.empty());
    // The partner that registered its name is heard.
    EXPECT_EQ(frontEnd.Poke({"FrontEnd", "APPLICATION_BUSY", ""}), DWORD(DDE_FACK_BIT));
    EXPECT_EQ(frontEnd.Poke({"FrontEnd", "NO_SUCH_ITEM", ""}), 0u);
    EXPECT_EQ(frontEnd.Poke(update), DWORD(DDE_FACK_BIT));
    ASSERT_FALSE(g_viewGot.empty());
    EXPECT_EQ(g_viewGot.back().second, ":property T GAIN:7");
}

TEST_F(Link, APartnersTextNeverCarriesCommands) {
    ASSERT_TRUE(Start());
    ASSERT_NE(Open(WriteProject("sys", "sys_top.sch")), nullptr);
    RecordView(TopLevelView());
    Partner p("FrontEnd");
    for (const char* refused : {"\\\\sys_top\\V1|GAIN=7;:exec rm -rf ~", "\\\\sys_top\\V1|GAIN=7\n:exec x",
                                "\\\\sys_top\\V1;:quit|GAIN=7", "\\\\sys_top\\V1|GAIN=7\r"}) {
        SCOPED_TRACE(refused);
        EXPECT_EQ(p.Poke({"FrontEnd", "PROPERTY_UPDATE", refused}), 0u);
    }
    EXPECT_TRUE(g_viewGot.empty());
    // "$" and "%" stay themselves: the editor reads them escaped, not as its variables.
    EXPECT_EQ(p.Poke({"FrontEnd", "PROPERTY_UPDATE", "\\\\sys_top\\V$1|GAIN=$fullname%"}), DWORD(DDE_FACK_BIT));
    const std::vector<std::pair<UINT, std::string>> sent(g_viewGot.end() - 2, g_viewGot.end());
    EXPECT_EQ(sent[0].second, ":findsymbol V@$1");
    EXPECT_EQ(sent[1].second, ":property T GAIN:@$fullname@%");
    // A transmission line comes from a file of the home folder, named by itself.
    g_viewGot.clear();
    for (const char* refused : {"../secret.trl", "/etc/passwd", "a;:exec x", "..", ""}) {
        SCOPED_TRACE(refused);
        EXPECT_EQ(p.Poke({"FrontEnd", "TRL_EXPORT_IMPORT", refused}), 0u);
    }
    EXPECT_TRUE(g_viewGot.empty());
    dynamic_cast<MDIFrameWnd*>(app->m_pMainWnd)->MDIActivate(GetParent(TopLevelView()));
    EXPECT_EQ(p.Poke({"FrontEnd", "TRL_EXPORT_IMPORT", "line 1.trl"}), DWORD(DDE_FACK_BIT));
    ASSERT_EQ(g_viewGot.size(), 1u);
    EXPECT_EQ(g_viewGot[0],
              (std::pair<UINT, std::string>{26736, ":set cpyinst 1;:read \"~/line 1.trl\";:set cpyinst 0"}));
}

TEST_F(Link, AFilterSchematicBecomesASchematicOrAProject) {
    Set("Project", "SkipAssociationDlg", "0");
    InstallBothSimulators();  // an imported project is one of the harmonic-balance simulator
    ASSERT_TRUE(Start());
    ASSERT_NE(Open(WriteProject("sys", "sys_top.sch")), nullptr);
    Partner tool("FilterTool");
    g_viewClassProc = reinterpret_cast<WNDPROC>(
        SetClassLongPtr(TopLevelView(), GCLP_WNDPROC, reinterpret_cast<std::uintptr_t>(FilterToolView)));
    const std::string filter = Work("lpf.flt");
    std::ofstream(filter) << "! a filter\n";
    // The import type dialog answered: its choice, its location, then OK; the rest by `boxAnswer`.
    auto import = [&](int radio, const std::string& location, const char* argument, int boxAnswer = IDYES) {
        int round = 0;
        ModalHook previous = SetModalHook([&](const ModalRequest& r) {
            if (r.kind == ModalRequest::MessageBox) {
                boxes->requests.push_back(r);
                return boxAnswer;
            }
            if (r.templateName != "26483") return previous(r);
            HWND dlg = CurrentModalDialog();
            if (round++ == 0) {
                CheckRadioButton(dlg, 490, 492, radio);
                return radio;
            }
            if (round == 2) {
                SetDlgItemText(dlg, 495, location.c_str());
                return int(IDOK);
            }
            return int(IDCANCEL);
        });
        const DWORD r = tool.Poke({"FilterTool", "IMPORT_FILTER_SCHEMATIC", argument});
        SetModalHook(previous);
        return r;
    };
    // Cancelled: nothing is made and the editors' warnings stay as they were.
    const std::string request = "lpf " + filter;
    EXPECT_EQ(import(491, "", request.c_str(), IDOK), 0u);
    EXPECT_EQ(Setting("SkipAssociationDlg"), "0");
    EXPECT_EQ(Setting("SkipSaveAsWrnDlg"), "unset");
    // A new schematic in a folder that is made on the way: made, but not acknowledged.
    EXPECT_EQ(import(491, Work("filters"), request.c_str()), 0u);
    EXPECT_EQ(Boxes("directory does not exist. Do you want to create?"), 1);
    EXPECT_TRUE(fs::exists(Work("filters/lpf.sch")));

    EXPECT_EQ(Setting("SkipAssociationDlg"), "0");
    // A new project: acknowledged, and the shell opens it (the part it holds beside it).
    fs::copy_file(Work("two.sym"), Work("filters/two.sym"));
    EXPECT_EQ(import(490, Work("filters"), ("hpf " + filter).c_str()), DWORD(DDE_FACK_BIT));
    EXPECT_TRUE(fs::exists(Work("filters/hpf.sch")));
    EXPECT_EQ(prj::ProjectKey(Work("filters/hpf.ssp"), "Project", "TopLevelSchematic"), Work("filters/hpf.sch"));
    EXPECT_EQ(TreeTexts().at(0).find("hpf - "), 0u);
    // A name that would leave the chosen folder, or carry commands, is refused before the dialog.
    for (const std::string& refused : {"../../up " + filter, "a/b " + filter, "lpf " + filter + ";:exec x"}) {
        SCOPED_TRACE(refused);
        boxes->requests.clear();
        EXPECT_EQ(import(491, Work("filters"), refused.c_str()), 0u);
        EXPECT_FALSE(fs::exists(Work("up.sch")));
        EXPECT_EQ(Boxes("Do you want to create"), 0);
    }
}

TEST_F(Link, TheImportTypeDialogOffersWhatCanBeDone) {
    ASSERT_TRUE(Start());
    ASSERT_NE(Open(WriteProject("sys", "sys_top.sch")), nullptr);
    Partner tool("FilterTool");
    std::ofstream(Work("lpf.flt")) << "! a filter\n";
    bool replaceEnabled = false;
    int listed = -1, afterSwitch = -1;
    int round = 0;
    ModalHook previous = SetModalHook([&](const ModalRequest& r) {
        if (r.kind == ModalRequest::MessageBox) {
            boxes->requests.push_back(r);
            return int(IDOK);
        }
        if (r.templateName != "26483") return previous(r);
        HWND dlg = CurrentModalDialog();
        switch (round++) {
        case 0:
            replaceEnabled = IsWindowEnabled(GetDlgItem(dlg, 492)) != 0;
            CheckRadioButton(dlg, 490, 492, 492);
            return 492;
        case 1:
            listed = int(SendDlgItemMessage(dlg, 493, CB_GETCOUNT, 0, 0));
            CheckRadioButton(dlg, 490, 492, 491);
            return 491;
        case 2:
            afterSwitch = int(SendDlgItemMessage(dlg, 493, CB_GETCOUNT, 0, 0));
            SetDlgItemText(dlg, 495, "");
            return int(IDOK);  // no location: the dialog stays
        default: return int(IDCANCEL);
        }
    });
    (void)tool.Poke({"FilterTool", "IMPORT_FILTER_SCHEMATIC", ("lpf " + Work("lpf.flt")).c_str()});
    SetModalHook(previous);
    EXPECT_TRUE(replaceEnabled);
    EXPECT_EQ(listed, 1);  // the open top level
    EXPECT_EQ(afterSwitch, 0);
    EXPECT_EQ(round, 4);
    EXPECT_EQ(Boxes("Select location for new schematic or project."), 1);
    // Replacing: the editor is given the new schematic in place of its own.
    RecordView(TopLevelView());
    round = 0;
    previous = SetModalHook([&](const ModalRequest& r) {
        if (r.kind != ModalRequest::Dialog || r.templateName != "26483") return previous(r);
        if (round++ == 0) {
            CheckRadioButton(CurrentModalDialog(), 490, 492, 492);
            return 492;
        }
        return round == 2 ? int(IDOK) : int(IDCANCEL);
    });
    EXPECT_EQ(tool.Poke({"FilterTool", "IMPORT_FILTER_SCHEMATIC", ("lpf " + Work("lpf.flt")).c_str()}), 0u);
    SetModalHook(previous);
    bool replaced = false;
    for (const auto& [msg, text] : g_viewGot)
        replaced = replaced || (msg == 25633 && text.find("lpf.sch") != std::string::npos);
    EXPECT_TRUE(replaced);
    EXPECT_FALSE(fs::exists(prj::TemporaryDirectory() + "lpf.sch"));
    // Without a project window the request is told that nothing runs.
    RemoveProp(Main(), "Project");
    boxes->requests.clear();
    EXPECT_EQ(tool.Poke({"FilterTool", "IMPORT_FILTER_SCHEMATIC", "lpf x"}), 0u);
    EXPECT_EQ(Boxes("Brevinor is not running"), 1);
}

TEST_F(Link, AutoGenerateWithTheLayoutInStep) {
    ASSERT_TRUE(Start());
    ASSERT_NE(Open(WriteProject("sys", "sys_top.sch")), nullptr);
    // Neither the layout application nor AutoCAD: the start of AutoCAD is asked of the registry.
    Command(kAutoGenerate);
    EXPECT_EQ(Boxes("AutoCAD not installed or Registry is corrupted"), 1);
    EXPECT_TRUE(g_executed.empty());
    // Both running: the layout is told to synchronise, AutoCAD gets the netlist at once.
    Partner layout("Brevinor.Layout.20"), autocad("AutoCAD.r13.DDE");
    HWND text =
        CreateWindowEx(0, "STATIC", "AutoCAD Text Window", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(text);
    Command(kAutoGenerate);
    DestroyWindow(text);
    ASSERT_GE(g_poked.size(), 2u);
    EXPECT_EQ(g_poked.front().item, "SYNC_APPLICATION");
    EXPECT_EQ(g_poked.front().argument, "FALSE");
    EXPECT_EQ(g_poked.back().argument, "TRUE");
    EXPECT_EQ(g_poked.back().sender, "Brevinor.Project.40");
    EXPECT_EQ(g_executed, std::vector<std::string>{"(ddegen \"" + Work("sys.sph") + "\") "});
    EXPECT_TRUE(SaidSomething("Starting to Auto-Generate"));
}

}  // namespace
