// The project commands that change files, under the offscreen platform: Rename Schematic with
// every reference to the schematic, the documents listed with a project, and the faults of those
// commands kept mended.
#include <algorithm>
#include <cerrno>
#include <functional>

#include <map>
#include <sstream>

#include "plat/savefile.h"
#include "prjfile.h"
#include "project_fixture.h"

using namespace plat;
using namespace prjtest;
using prj::ProjectKey;
using prj::ReadSearchPaths;

namespace {

constexpr UINT kRulesCheck = 26485, kRenameSchematic = 26480, kDeleteProject = 26475, kCopyProject = 26458,
               kArchiveProject = 26453, kCloseProject = 26450, kUpdateProject = 26456;

// The save temporaries left in a folder.
int Temporaries(const std::string& dir) {
    int n = 0;
    for (const auto& e : fs::directory_iterator(dir))
        n += e.path().filename().string().find(".saving") != std::string::npos;
    return n;
}

// The schematic editor's quick check, played for the project's views so that a test chooses
// the findings: each writes the report of its schematic as the editor's check writes it, from
// a table by schematic name.
struct Finding {
    std::string lines;
    int count;
    bool summaryFirst;  // the summary at the very start of the report
};
std::map<std::string, Finding> g_findings;
int g_checks = 0;
WNDPROC g_viewClass = nullptr;
std::map<HWND, WNDPROC> g_viewProcs;

std::string Stem(const std::string& path) {
    const std::string f = path.substr(path.find_last_of('/') + 1);
    return f.substr(0, f.find('.'));
}

LRESULT PlayedRulesCheck(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    const auto own = g_viewProcs.find(w);
    WNDPROC next = own != g_viewProcs.end() ? own->second : g_viewClass;
    if (msg != 330) return CallWindowProc(next, w, msg, wp, lp);
    if (wp) return 1;  // before an analysis: go on, with nothing to say
    auto* v = dynamic_cast<View*>(Wnd::FromHandle(w));
    if (!v || !v->GetDocument()) return 0;
    const std::string name = Stem(v->GetDocument()->GetPathName());
    const Finding f = g_findings[name];
    const std::string summary = "QC/ERC: Mon Jan  1 10:00:00 2024: \n\t" + std::to_string(f.count) +
                                " errors or warnings found, file: " + name + ".sch\n";
    std::ofstream(fs::current_path() / (name + ".erc")) << (f.summaryFirst ? summary : f.lines + "\n" + summary);
    if (!lp) ++g_checks;  // the schematics of the project, one by one
    return 1;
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
    void TearDown() override {
        for (const auto& [w, proc] : g_viewProcs)
            if (IsWindow(w)) SetWindowProc(w, proc);
        if (g_viewClass && !EditorViews().empty())
            SetClassLongPtr(EditorViews().front(), GCLP_WNDPROC, reinterpret_cast<std::uintptr_t>(g_viewClass));
        g_viewProcs.clear();
        g_viewClass = nullptr;
        Project::TearDown();
    }
    // The editor's check played by the views there are and those made from now on.
    void PlayTheRulesCheck() {
        g_checks = 0;
        for (HWND v : EditorViews()) g_viewProcs[v] = SetWindowProc(v, PlayedRulesCheck);
        g_viewClass = reinterpret_cast<WNDPROC>(
            SetClassLongPtr(EditorViews().front(), GCLP_WNDPROC, reinterpret_cast<std::uintptr_t>(PlayedRulesCheck)));
    }
    // What the Error Checking Result dialog lists and shows, answered with `answer`.
    struct Result {
        std::vector<std::string> lines;
        bool asks = false;
        int shown = 0;
    };
    // The boxes on the way are kept and answered No.
    ModalHook AnswerResult(Result* r, int answer) {
        return SetModalHook([this, r, answer](const ModalRequest& q) {
            if (q.kind == ModalRequest::MessageBox) {
                boxes->requests.push_back(q);
                return int(IDNO);
            }
            if (q.templateName != "26486") return -1;
            HWND dlg = CurrentModalDialog();
            ++r->shown;
            r->asks = IsWindowVisible(GetDlgItem(dlg, IDCANCEL)) && IsWindowVisible(GetDlgItem(dlg, 502));
            r->lines.clear();
            const int n = int(SendDlgItemMessage(dlg, 501, LB_GETCOUNT, 0, 0));
            for (int i = 0; i < n; ++i) {
                char buf[512] = "";
                SendDlgItemMessage(dlg, 501, LB_GETTEXT, WPARAM(i), LPARAM(buf));
                r->lines.emplace_back(buf);
            }
            return answer;
        });
    }
    static int Count(const std::vector<std::string>& lines, const std::string& part) {
        int n = 0;
        for (const std::string& l : lines) n += l.find(part) != std::string::npos;
        return n;
    }
    // Delete Project with every item ticked; the boxes answered by `answer` (by their text).
    void DeleteAll(const std::function<int(const ModalRequest&)>& answer) {
        int round = 0;
        ModalHook previous = SetModalHook([&](const ModalRequest& r) {
            if (r.kind == ModalRequest::MessageBox) {
                boxes->requests.push_back(r);
                return answer(r);
            }
            if (r.templateName != "26484") return previous(r);
            return round++ == 0 ? 498 : round == 2 ? int(IDOK) : int(IDCANCEL);  // Check All, Delete
        });
        Command(kDeleteProject);
        SetModalHook(previous);
    }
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

TEST_F(Commands, DeleteAProjectBesideAnother) {
    ASSERT_TRUE(Start());
    // Another project's files lie in the same folder, outputs and all.
    const std::vector<std::string> others{"sys.ssp", "sys.sph", "sys.st%",     "sys.log",
                                          "sys.erc", "sys.aud", "sys_top.sch", "rfchain.sch"};
    WriteProject("sys", "sys_top.sch");
    for (const char* f : {"sys.sph", "sys.st%", "sys.log", "sys.erc", "sys.aud"}) std::ofstream(Work(f)) << "kept";
    ASSERT_NE(Open(WriteProject("lev", "lev_top.sch")), nullptr);
    for (const char* f : {"lev.erc", "lev.sig", "lev.xrdio"}) std::ofstream(Work(f)) << "goes";
    fs::permissions(Work("pair.sch"), fs::perms::owner_read);  // read-only: it cannot be ticked
    DeleteAll([](const ModalRequest& r) { return (r.type & MB_TYPEMASK) == MB_YESNO ? int(IDYES) : int(IDOK); });
    fs::permissions(Work("pair.sch"), fs::perms::owner_all);
    EXPECT_EQ(Boxes("You have selected currently opened project to delete."), 1);
    EXPECT_EQ(Boxes("Are you sure you want to proceed with delete project operation?"), 1);
    EXPECT_EQ(ProjectWindow("ProjectCmdUI"), nullptr);  // the project was closed first
    for (const char* f : {"lev.ssp", "lev_top.sch", "stage.sch", "stage.sym", "lev.sph", "lev.erc", "lev.sig",
                          "lev.xrdio", "lev.~PT", "lev.del"})
        EXPECT_FALSE(fs::exists(Work(f))) << f;
    EXPECT_TRUE(fs::exists(Work("pair.sch")));
    for (const std::string& f : others) EXPECT_TRUE(fs::exists(Work(f))) << f;
    EXPECT_EQ(ReadAll(Work("sys.sph")), "kept");
}

TEST_F(Commands, DeleteStopsWhenTheProjectStaysOpen) {
    ASSERT_TRUE(Start());
    ASSERT_NE(Open(WriteProject("lev", "lev_top.sch")), nullptr);
    // A changed schematic: the close asks, and the answer Cancel keeps the project open.
    for (HWND v : EditorViews()) DocumentOf(v)->SetModifiedFlag(TRUE);
    DeleteAll([](const ModalRequest& r) {
        if (r.text.find("Are you sure") != std::string::npos) return int(IDYES);
        return (r.type & MB_TYPEMASK) == MB_OK ? int(IDOK) : int(IDCANCEL);
    });
    EXPECT_NE(ProjectWindow("ProjectCmdUI"), nullptr);
    EXPECT_EQ(Boxes("Are you sure"), 0);
    for (const char* f : {"lev.ssp", "lev_top.sch", "stage.sch"}) EXPECT_TRUE(fs::exists(Work(f))) << f;
    // A read-only project file is refused before anything is listed.
    fs::permissions(Work("lev.ssp"), fs::perms::owner_read);
    DeleteAll([](const ModalRequest&) { return int(IDOK); });
    fs::permissions(Work("lev.ssp"), fs::perms::owner_all);
    EXPECT_EQ(Boxes(" : Access is denied.\n Make sure the disk is not write protected"), 1);
    EXPECT_TRUE(fs::exists(Work("lev.ssp")));
}

// A netlist with its own path taken out, so that two projects' netlists compare.
std::string NetlistBody(const std::string& text, const std::string& location) {
    std::string out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        for (size_t at = line.find(location); at != std::string::npos; at = line.find(location))
            line.replace(at, location.size(), "<location>/");
        out += line + "\n";
    }
    return out;
}

TEST_F(Commands, CopyAndArchiveAProjectWithSymbolsFromThreeFolders) {
    // The project's own folder, a folder of parts below it and a library folder beside it.
    for (const char* d : {"src/parts", "libs"}) fs::create_directories(Work(d));
    for (const char* f : {"sys_top.sch", "rfchain.sch", "rfchain.sym", "rtoc.sym", "ctor.sym", "var.sym", "inhier.sym",
                          "outhier.sym", "rfres.sym"})
        fs::rename(Work(f), Work(std::string("src/") + f));
    for (const char* f : {"two.sym", "delay.sym"}) fs::rename(Work(f), Work(std::string("src/parts/") + f));
    for (const char* f : {"bsrc.sym", "sink.sym"}) fs::rename(Work(f), Work(std::string("libs/") + f));
    const std::string ssp = Work("src/sys.ssp");
    std::ofstream(ssp) << "[Project]\nProjectID=sys\nProjectVersion=40\nTopLevelSchematic=" << Work("src/sys_top.sch")
                       << "\nSimulator=1\nLocation=" << Work("src/") << "\n[Search Paths]\nSearchPath0=" << Work("src")
                       << "\nSearchPath1=" << Work("src/parts") << "\nSearchPath2=" << Work("libs") << "\n";
    ASSERT_TRUE(Start());
    ASSERT_NE(Open(ssp), nullptr);
    const std::string netlist = ReadAll(Work("src/sys.sph"));
    ASSERT_NE(netlist.find("*Circuit file: "), std::string::npos);
    ASSERT_TRUE(Frame()->ErrorLog()->Lines().empty());
    auto transfer = [&](UINT command, const std::string& target) {
        ModalHook previous = SetModalHook([&](const ModalRequest& r) {
            if (r.kind != ModalRequest::Dialog || r.templateName != "26368") return previous(r);
            SetDlgItemText(CurrentModalDialog(), 459, target.c_str());
            return 26820;
        });
        Command(command);
        SetModalHook(previous);
    };
    transfer(kCopyProject, Work("copy"));
    transfer(kArchiveProject, Work("arch"));
    // Copy leaves the library folder where it is and keeps it on the search paths; Archive
    // takes every file along.
    EXPECT_TRUE(fs::exists(Work("copy/two.sym")));
    EXPECT_FALSE(fs::exists(Work("copy/bsrc.sym")));
    EXPECT_TRUE(fs::exists(Work("arch/bsrc.sym")));
    EXPECT_TRUE(fs::exists(Work("arch/two.sym")));
    for (const std::string& target : {Work("copy"), Work("arch")}) {
        SCOPED_TRACE(target);
        for (const char* f : {"sys.ssp", "sys_top.sch", "rfchain.sch", "rfchain.sym", "sys.sph", "sys.st%"})
            EXPECT_TRUE(fs::exists(target + "/" + f)) << f;
        Command(kCloseProject);
        fs::remove(target + "/sys.sph");
        ASSERT_NE(Open(target + "/sys.ssp"), nullptr);
        EXPECT_EQ(ProjectKey(target + "/sys.ssp", "Project", "TopLevelSchematic"), target + "/sys_top.sch");
        Command(kUpdateProject);
        EXPECT_EQ(NetlistBody(ReadAll(target + "/sys.sph"), target + "/"), NetlistBody(netlist, Work("src/")));
        // The archive stands alone: it netlists the same with the source's folders gone.
        if (target == Work("copy")) {
            Command(kCloseProject);
            fs::rename(Work("src"), Work("gone_src"));
            fs::rename(Work("libs"), Work("gone_libs"));
        }
    }
    EXPECT_TRUE(Frame()->ErrorLog()->Lines().empty());
    EXPECT_NE(ReadSearchPaths(Work("copy/sys.ssp")), ReadSearchPaths(Work("arch/sys.ssp")));
}

TEST_F(Commands, ATransferAsksBeforeItGoesOnPastAFile) {
    ASSERT_TRUE(Start());
    ASSERT_NE(Open(WriteProject("sys", "sys_top.sch")), nullptr);
    // A read-only file of the same name at the target: the transfer stops, or goes on past it.
    for (const auto& [answer, target] : {std::pair{int(IDNO), Work("t1")}, std::pair{int(IDYES), Work("t2")}}) {
        SCOPED_TRACE(target);
        fs::create_directories(target);
        std::ofstream(target + "/sys.st%") << "old";
        fs::permissions(target + "/sys.st%", fs::perms::owner_read);
        boxes->requests.clear();
        int round = 0;
        ModalHook previous = SetModalHook([&](const ModalRequest& r) {
            if (r.kind == ModalRequest::MessageBox) {
                boxes->requests.push_back(r);
                return answer;
            }
            if (r.templateName != "26368") return previous(r);
            if (round++) return int(IDCANCEL);  // a stopped transfer leaves the dialog open
            SetDlgItemText(CurrentModalDialog(), 459, target.c_str());
            return 26820;
        });
        Command(kCopyProject);
        SetModalHook(previous);
        EXPECT_EQ(Boxes("or file already exist at destination and set as READ ONLY"), 1);
        EXPECT_EQ(ReadAll(target + "/sys.st%"), "old");
        EXPECT_EQ(fs::exists(target + "/sys_top.sch"), answer == IDYES);
        EXPECT_EQ(round, answer == IDYES ? 1 : 2);
        fs::permissions(target + "/sys.st%", fs::perms::owner_all);
    }
}

TEST_F(Commands, TheRulesCheckOverAHierarchy) {
    ASSERT_TRUE(Start());
    ASSERT_NE(Open(WriteProject("lev", "lev_top.sch")), nullptr);
    PlayTheRulesCheck();
    // One finding of each of the editor's rules over the hierarchy; what it does not count (an
    // output on an input of its own, an unused gate) leaves pair's count at 0, and the summary
    // opens stage's report.
    const std::string sym = "\n\t" + Work("stage.sym") + "\n";
    const char* counted[] = {
        "Floating Input, instance: S1, port: in",
        "Unconnected Output, instance: S1, port: out",
        "Unconnected Bidirectional Port, instance: S2, port: io",
        "Unconnected Undefined Port, instance: S2, port: x",
        "Multiple outputs connected, instance: S3, port: out, node: n1",
        "Output connected to global connector, instance: S3, port: o2, node: clk",
        "Output connected to GND, instance: S4, port: out, node: 0",
        "Output connected to Vcc, instance: S4, port: o2, node: vcc",
        "Alias or connector is not wide enough to handle wire, instance: B1, port: d, node: d[0:3]",
        "Connector width does not match wire width, connector: C1, node: a[0:1]",
        "Portwidth does not match wire width, instance: B2, port: q, node: q[0:7]"};
    std::string top;
    for (const char* c : counted) top += c + sym;
    g_findings = {
        {"lev_top", {top, int(std::size(counted)), false}},
        {"pair",
         {"Output connected to input, instance: P1, port: out" + sym + "Unused gate, instance: P2" + sym, 0, false}},
        {"stage", {"", 2, true}}};
    // Asked for from the menu: every report is listed, and the dialog only informs.
    Result asked;
    ModalHook previous = AnswerResult(&asked, IDOK);
    Command(kRulesCheck);
    SetModalHook(previous);
    EXPECT_EQ(g_checks, 3);
    EXPECT_EQ(asked.shown, 1);
    EXPECT_FALSE(asked.asks);
    EXPECT_EQ(Count(asked.lines, "*******"), 3);
    for (const char* c : counted) EXPECT_EQ(Count(asked.lines, c), 1) << c;
    EXPECT_EQ(Count(asked.lines, "Unused gate, instance: P2"), 1);
    EXPECT_EQ(Count(asked.lines, "0 errors or warnings found, file: pair.sch"), 1);
    EXPECT_EQ(EditorViews().size(), 1u);  // what the check opened it closed again
    // Before an analysis the editors' record asks only when a report has errors; Cancel stops it.
    SendMessage(ProjectWindow(), 336, 1, 0);
    Result before;
    previous = AnswerResult(&before, IDCANCEL);
    EXPECT_EQ(Notify(SENDER_SCHEMATIC, 330), 0);
    SetModalHook(previous);
    EXPECT_TRUE(before.asks);
    EXPECT_EQ(Count(before.lines, "*******"), 2);
    EXPECT_EQ(Count(before.lines, "2 errors or warnings found, file: stage.sch"), 1);
    EXPECT_EQ(Count(before.lines, "pair.sch"), 0);
    EXPECT_EQ(Count(before.lines, "Floating Input, instance: S1, port: in"), 1);
    previous = AnswerResult(&before, IDOK);
    EXPECT_EQ(Notify(SENDER_SCHEMATIC, 330), 1);
    SetModalHook(previous);
    // Nothing to report: no dialog, and the analysis goes on.
    g_findings = {{"lev_top", {"", 0, false}}, {"pair", {"", 0, false}}, {"stage", {"", 0, true}}};
    Result clean;
    previous = AnswerResult(&clean, IDCANCEL);
    EXPECT_EQ(Notify(SENDER_SCHEMATIC, 330), 1);
    EXPECT_EQ(clean.shown, 0);
    // Without the analysis check the record goes on without checking.
    SendMessage(ProjectWindow(), 336, 0, 0);
    g_checks = 0;
    EXPECT_EQ(Notify(SENDER_SCHEMATIC, 330), 1);
    SetModalHook(previous);
    EXPECT_EQ(g_checks, 0);
}

TEST_F(Commands, TheRulesCheckWithTheEditorsOwnCheck) {
    ASSERT_TRUE(Start());
    // The editor's own check. The stage's input wire taken away: its amplifier's input floats,
    // and so does the port that fed it.
    std::string stage = ReadAll(Work("stage.sch"));
    stage.erase(stage.find("w 60 4"), stage.find('\n', stage.find("w 60 4")) - stage.find("w 60 4") + 1);
    std::ofstream(Work("stage.sch")) << stage;
    ASSERT_NE(Open(WriteProject("lev", "lev_top.sch")), nullptr);
    SendMessage(ProjectWindow(), 336, 1, 0);
    Result before;
    ModalHook previous = AnswerResult(&before, IDCANCEL);
    EXPECT_EQ(Notify(SENDER_SCHEMATIC, 330), 0);
    SetModalHook(previous);
    // Only the stage's report has errors; the top level's unused gate is not counted.
    EXPECT_TRUE(before.asks);
    EXPECT_EQ(Count(before.lines, "*******"), 1);
    EXPECT_EQ(Count(before.lines, "Floating Input, instance: A1, port: in"), 1);
    EXPECT_EQ(Count(before.lines, "2 errors or warnings found, file: " + Work("stage.sch")), 1);
    EXPECT_EQ(Count(before.lines, "Unused gate, instance: S9"), 0);
    // The stage was opened unseen for the check and closed again without a question about the
    // check's markers.
    EXPECT_EQ(Boxes("This schematic has changed."), 0);
    EXPECT_EQ(ReadAll(Work("stage.sch")), stage);
    EXPECT_EQ(EditorViews().size(), 1u);
    // Asked from the menu, every report is listed, the top level's gate too.
    Result asked;
    previous = AnswerResult(&asked, IDOK);
    Command(kRulesCheck);
    SetModalHook(previous);
    EXPECT_FALSE(asked.asks);
    EXPECT_EQ(Count(asked.lines, "*******"), 3);
    EXPECT_EQ(Count(asked.lines, "Unused gate, instance: S9"), 1);
    EXPECT_EQ(Count(asked.lines, "0 errors or warnings found, file: " + Work("pair.sch")), 1);
}

TEST_F(Commands, TheEditorsOwnCheckAsksNothingOfSchematicsItOpenedItself) {
    ASSERT_TRUE(Start());
    ASSERT_NE(Open(WriteProject("sys", "sys_top.sch")), nullptr);
    // rfchain's shunt resistor leaves its output pin open: the editor's check marks it there,
    // in a schematic the user never opened, which is closed again without a question.
    const std::string chain = ReadAll(Work("rfchain.sch"));
    Result asked;
    ModalHook previous = AnswerResult(&asked, IDOK);
    Command(kRulesCheck);
    SetModalHook(previous);
    EXPECT_EQ(asked.shown, 1);
    EXPECT_EQ(Count(asked.lines, "Unconnected Output, instance: R1, port: b"), 1);
    EXPECT_EQ(Boxes("This schematic has changed"), 0);
    EXPECT_EQ(ReadAll(Work("rfchain.sch")), chain);
    EXPECT_EQ(EditorViews().size(), 1u);
}

}  // namespace

namespace {
constexpr UINT kInsertPdf = 26472, kDeletePdf = 26470;
}  // namespace

// Documents inserted into a project are listed under Documentation, one beside the project by its
// name and one elsewhere by its path, and kept in the project file; one deleted goes from the
// tree and the file, and the project opened again lists the other.
TEST_F(Commands, PdfDocumentsAreListedAndKeptWithTheProject) {
    ASSERT_TRUE(Start());
    const std::string ssp = WriteProject("sys", "sys_top.sch");
    ASSERT_NE(Open(ssp), nullptr);
    fs::create_directories(env.path("docs"));
    const std::string beside = Work("notes.pdf"), elsewhere = env.path("docs/spec.pdf");
    for (const std::string& pdf : {beside, elsewhere}) {
        std::ofstream(pdf) << "%PDF-1.4\n";
        ModalHook previous = SetModalHook([&](const ModalRequest& r) {
            if (r.kind != ModalRequest::FileDialog) return previous(r);
            AnswerFileDialog(pdf.c_str());
            return int(IDOK);
        });
        Command(kInsertPdf);
        SetModalHook(previous);
    }
    const std::vector<std::string> tree = TreeTexts();
    const auto documentation = std::find_if(
        tree.begin(), tree.end(), [](const std::string& t) { return t.find("Documentation") != std::string::npos; });
    ASSERT_NE(documentation, tree.end()) << ::testing::PrintToString(tree);
    const std::string indent(documentation->find('D') + 2, ' ');
    EXPECT_EQ(std::vector<std::string>(documentation + 1, tree.end()),
              (std::vector<std::string>{indent + "notes - [Info]", indent + "spec - [Info]"}));
    Command(kUpdateProject);
    EXPECT_EQ(ProjectKey(ssp, "PdfFiles", "PdfFiles0"), "notes.pdf");
    EXPECT_EQ(ProjectKey(ssp, "PdfFiles", "PdfFiles1"), elsewhere);

    HTREEITEM notes = TreeItem("notes - [Info]");
    ASSERT_NE(notes, nullptr);
    SendMessage(ProjectWindow(), TVM_SELECTITEM, TVGN_CARET, LPARAM(notes));
    Command(kDeletePdf);
    EXPECT_EQ(TreeItem("notes - [Info]"), nullptr);
    EXPECT_NE(TreeItem("spec - [Info]"), nullptr);
    EXPECT_EQ(ProjectKey(ssp, "PdfFiles", "PdfFiles0"), elsewhere);
    EXPECT_EQ(ProjectKey(ssp, "PdfFiles", "PdfFiles1"), "");
    EXPECT_TRUE(fs::exists(beside)) << "the document itself stays";

    Command(kCloseProject);
    ASSERT_NE(Open(ssp), nullptr);
    EXPECT_EQ(TreeItem("notes - [Info]"), nullptr);
    EXPECT_NE(TreeItem("spec - [Info]"), nullptr);
}
