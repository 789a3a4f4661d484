// The project manager bound by the shell under the offscreen platform: a project opens around
// a schematic hierarchy with its tree in the pane, it is netlisted in-process by either
// netlister into the simulator's netlist document, its tool logs reach the Error Log, the
// editors and the project exchange their records, and the faults of the project's files,
// tool libraries, work copies, search paths and recovery stay mended.
#include <fcntl.h>
#include <sys/file.h>

#include <cstring>

#include "faults.h"
#include "linkmsg.h"
#include "plat/dde.h"
#include "prjfile.h"
#include "project_fixture.h"

using namespace plat;
using namespace prjtest;
using prj::ProjectKey;
using prj::ReadSearchPaths;

namespace {

constexpr UINT kUpdateProject = 26456, kCloseProject = 26450, kModifyProject = 26452;

// The command texts the project sends an editor view (code 310), as the view receives them.
std::vector<std::string> g_sent;
WNDPROC g_viewProc = nullptr;
LRESULT RecordingViewProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NOTIFY)
        if (auto* n = reinterpret_cast<PluginNotify*>(lp);
            n && n->sender == SENDER_PROJECT && n->code == 310 && n->text)
            g_sent.emplace_back(n->text);
    return CallWindowProc(g_viewProc, w, msg, wp, lp);
}

TEST_F(Project, OpensAroundTheHierarchyAndNetlists) {
    ASSERT_TRUE(Start());
    ASSERT_NE(Open(WriteProject("sys", "sys_top.sch")), nullptr);
    ASSERT_NE(ProjectWindow("ProjectCmdUI"), nullptr);
    EXPECT_EQ(TreeTexts(), (std::vector<std::string>{"sys - [Marrowel]", "  rfchain  [X1]"}));
    // The top-level schematic opened in the editor under the project's name; the project was
    // netlisted as it opened.
    ASSERT_EQ(EditorViews().size(), 1u);
    EXPECT_EQ(DocumentOf(TopLevelView())->GetTitle().find("sys - "), 0u);
    EXPECT_EQ(NetlistText(), ReadAll(Work("sys.sph")));
    // Update Project netlists again into the document, which reloads what the netlister wrote.
    fs::remove(Work("sys.sph"));
    Command(kUpdateProject);
    const std::string netlist = NetlistText();
    EXPECT_EQ(netlist, ReadAll(Work("sys.sph")));
    ASSERT_NE(netlist.find("*Circuit file: "), std::string::npos) << netlist;
    ExpectEngineReads(netlist, Work("sys.sph"));
    // The work copies go with the project.
    EXPECT_TRUE(fs::exists(Work("sys.~PT/sys_top.sch")));
    Command(kCloseProject);
    EXPECT_EQ(ProjectWindow("ProjectCmdUI"), nullptr);
    EXPECT_FALSE(fs::exists(Work("sys.~PT")));
    EXPECT_FALSE(fs::exists(Work("~%sys.ssp")));
}

// A schematic of parts from the editor's own library only, none of their symbols beside it: the
// netlister finds them where the editor did.
TEST_F(Project, ASchematicOfTheLibrarysPartsNetlistsThroughItsProject) {
    std::ofstream(Work("lna.sch")) << "[schematic2]\nver 40\nuniq 9\n[tools]\n[detail]\n"
                                      "w 0 0 100 0 n#1 mrunhier.p1.p 176 336 320 336 mramp.A1.in\n"
                                      "w 0 0 100 0 n#2 mramp.A1.out 384 336 512 336 mrunhier.p2.p\n"
                                      "[cell use]\nuse mrunhier 168 350 100 0 p1\nxform 0 176 336\n"
                                      "use mramp 320 350 100 0 A1\nxform 0 352 336\n"
                                      "p 320 300 50 0 1 MS21:10\n"
                                      "use mrunhier 504 350 100 0 p2\nxform 0 512 336\n"
                                      "use mrsource 600 500 100 0 S1\nxform 0 600 500\n[comments]\n";
    for (const char* s : {"mramp.sym", "mrunhier.sym", "mrsource.sym"}) ASSERT_FALSE(fs::exists(Work(s))) << s;
    fs::remove(Work("cad.rc"));  // the options of the netlister tests; the editor takes the user's
    ASSERT_TRUE(Start());
    ASSERT_NE(Open(WriteProject("lna", "lna.sch")), nullptr);
    const std::string netlist = NetlistText();
    EXPECT_NE(netlist.find(" AMP* 1 2 "), std::string::npos) << netlist << ReadAll(Work("lna.log"));
    EXPECT_NE(netlist.find("MS21 = 10"), std::string::npos) << netlist;
    ExpectEngineReads(netlist, Work("lna.sph"));
}

// The session that opens at start has no simulator: it has no netlist document, and says
// nothing of a front end.
TEST_F(Project, TheSessionAtStartSaysNothingOfAFrontEnd) {
    ASSERT_TRUE(Start());
    ASSERT_NE(ProjectWindow(), nullptr);
    EXPECT_FALSE(SaidSomething("not installed"));
}

TEST_F(Project, BothNetlistersRunTwiceInOneProcess) {
    InstallBothSimulators();
    ASSERT_TRUE(Start());
    for (const auto& [sim, top, ext, frontEnd] : std::vector<std::tuple<int, const char*, const char*, const char*>>{
             {1, "sys_top.sch", ".sph", "TestFrontEnd"},
             {0, "amp.sch", ".ckt", "TestCircuitFrontEnd"},
             {1, "sys_top.sch", ".sph", "TestFrontEnd"}}) {
        SCOPED_TRACE(top);
        const std::string name = std::string("p") + std::to_string(sim);
        ASSERT_NE(Open(WriteProject(name, top, sim)), nullptr)
            << (boxes->requests.empty() ? "" : boxes->requests.back().text);
        const std::string first = ReadAll(Work(name + ext));
        ASSERT_FALSE(first.empty());
        fs::remove(Work(name + ext));
        Command(kUpdateProject);
        EXPECT_EQ(ReadAll(Work(name + ext)), first);
        EXPECT_EQ(NetlistText(frontEnd), first);
    }
    // Nothing failed, so no log reached the Error Log.
    EXPECT_TRUE(Frame()->ErrorLog()->Lines().empty());
}

TEST_F(Project, AToolLogReachesTheErrorLog) {
    ASSERT_TRUE(Start());
    // The netlister warns about a port of this hierarchy: its log goes to the Error Log.
    ASSERT_NE(Open(WriteProject("top", "top.sch")), nullptr);
    bool logged = false;
    for (const std::string& l : Frame()->ErrorLog()->Lines())
        logged = logged || l.find("connection error") != std::string::npos;
    EXPECT_TRUE(logged);
    EXPECT_TRUE(fs::exists(Work("top.~PT/top.log")));
}

TEST_F(Project, WithToolsSwitchedOffAProjectStillOpens) {
    Set("Project", "SkipNetlist", "1");
    ASSERT_TRUE(Start());
    ASSERT_NE(Open(WriteProject("sys", "sys_top.sch")), nullptr);
    // No tree tool runs: the tree is the top level alone, and no netlist is made.
    EXPECT_NE(ProjectWindow("ProjectCmdUI"), nullptr);
    EXPECT_EQ(TreeTexts(), std::vector<std::string>{"sys - [Marrowel]"});
    EXPECT_EQ(Boxes("Unable to build project tree"), 0);
    EXPECT_EQ(EditorViews().size(), 1u);
    Command(kUpdateProject);
    EXPECT_EQ(ReadAll(Work("sys.sph")).find("*Circuit file: "), std::string::npos);
}

TEST_F(Project, ToolLibrariesComeFromTheSuitesFolderOnly) {
    // A file named like the netlister where the project lies is never loaded.
    std::ofstream(Work("Sch2Wz.so")) << "not a library";
    std::ofstream(Work("Arbolyn.so")) << "not a library";
    ASSERT_TRUE(Start());
    ASSERT_NE(Open(WriteProject("sys", "sys_top.sch")), nullptr);
    EXPECT_EQ(TreeTexts().size(), 2u);
    EXPECT_NE(ReadAll(Work("sys.sph")).find("*Circuit file: "), std::string::npos);
    // Without the library in the suite's folder the run says so and nothing is made.
    fs::remove(env.path("lib/Sch2Wz.so"));
    fs::remove(Work("sys.sph"));
    Command(kUpdateProject);
    EXPECT_EQ(Boxes("Unable to load DLL: 'sch2wz'"), 1);
    EXPECT_EQ(ReadAll(Work("sys.sph")).find("*Circuit file: "), std::string::npos);
}

TEST_F(Project, AWorkCopyLeavesTheDocumentItsOwnFile) {
    ASSERT_TRUE(Start());
    ASSERT_NE(Open(WriteProject("sys", "sys_top.sch")), nullptr);
    HWND view = TopLevelView();
    ASSERT_TRUE(view);
    Document* doc = DocumentOf(view);
    doc->SetModifiedFlag(TRUE);
    Command(kUpdateProject);  // the changed schematic is saved to its work copy for the tools
    EXPECT_TRUE(fs::exists(Work("sys.~PT/sys_top.sch")));
    EXPECT_EQ(doc->GetPathName(), Work("sys_top.sch"));
    EXPECT_TRUE(doc->IsModified());  // still changed for the user
    // The editor's own save goes to the user's file, not to the copy the project deletes.
    fs::remove(Work("sys_top.sch"));
    SendMessage(view, 0x6870, 0, LPARAM(":write $fullname"));
    PumpMessages();
    EXPECT_TRUE(fs::exists(Work("sys_top.sch")));
}

TEST_F(Project, ClosingAsksForChangedDocumentsOutsideTheProject) {
    Set("Template List", "Template4", "Test,Test,Test,Test Files (*.tst),.tst,Test.Doc,Test Doc,TestPlug.DLL,,EOP");
    std::ofstream(Work("notes.tst")) << "x";
    ASSERT_TRUE(Start());
    ASSERT_NE(Open(WriteProject("sys", "sys_top.sch")), nullptr);
    Document* notes = nullptr;
    for (DocTemplate* t : app->m_pDocManager->GetTemplates())
        if (t->GetDocString(DocTemplate::filterExt) == ".tst")
            notes = t->OpenDocumentFile(Work("notes.tst").c_str(), TRUE);
    PumpMessages();
    ASSERT_NE(notes, nullptr);
    notes->SetModifiedFlag(TRUE);
    boxes->answers = {IDCANCEL};
    Command(kCloseProject);
    EXPECT_EQ(Boxes("notes"), 1);
    EXPECT_NE(ProjectWindow("ProjectCmdUI"), nullptr);  // cancelled: the project stays open
    boxes->answers = {IDNO};
    Command(kCloseProject);
    EXPECT_EQ(ProjectWindow("ProjectCmdUI"), nullptr);
}

TEST_F(Project, SearchPathsThatCarryCommandsAreNotSent) {
    ASSERT_TRUE(Start());
    const std::string ssp = WriteProject("sys", "sys_top.sch");
    ASSERT_TRUE(fs::create_directories(Work("lib two")));
    ASSERT_TRUE(
        WritePrivateProfileString("Search Paths", "SearchPath1", (Work("x") + ";:exec rm -rf ~").c_str(), ssp.c_str()));
    ASSERT_TRUE(WritePrivateProfileString("Search Paths", "SearchPath2", Work("lib two").c_str(), ssp.c_str()));
    ASSERT_NE(Open(ssp), nullptr);
    // Modify Project hands the list to the editor: the one with a command separator is skipped.
    boxes->answers = {26820};  // the dialog's "&Update"
    Command(kModifyProject);
    EXPECT_TRUE(SaidSomething("Search path skipped"));
    EXPECT_TRUE(SaidSomething(":exec rm -rf ~"));
    // The editor got the others, quoted as its command words want them.
    EXPECT_NE(ProjectWindow("ProjectCmdUI"), nullptr);
}

// A project whose file can no longer be written (its device full) says so, once for each
// operation and in the project's words and the system's, when Modify Project cannot save its
// search paths and when Update Project cannot save its keys.
TEST_F(Project, KeysThatCannotBeWrittenAreToldOncePerOperation) {
    brvtest::FullFolder dev(512);
    ASSERT_TRUE(Start());
    const std::string ssp = WriteProject("sys", "sys_top.sch");
    const std::string held = dev.file("sys.ssp");
    fs::copy_file(ssp, held);
    ASSERT_TRUE(WritePrivateProfileString("Project", "Location", (dev.path() + "/").c_str(), held.c_str()));
    ASSERT_NE(Open(held), nullptr);
    const std::string before = ReadAll(held);
    dev.Fill();
    const char* told = "Error occured while updating project";
    boxes->answers = {26820};  // the dialog's "&Update"
    Command(kModifyProject);
    EXPECT_EQ(Boxes(told), 1);
    EXPECT_EQ(Boxes(held + ":\n" + std::strerror(ENOSPC)), 1);
    EXPECT_EQ(ReadAll(held), before) << "the file is whole as it was";
    // Each operation that could not write says so, once.
    Command(kUpdateProject);
    EXPECT_EQ(Boxes(told), 2);
    dev.Free();
    Command(kUpdateProject);
    EXPECT_EQ(Boxes(told), 2);
    EXPECT_NE(ReadAll(held), before);
}

// A folder added to the search paths in Modify Project stays in the project's list.
TEST_F(Project, AFolderAddedInModifyProjectIsKept) {
    ASSERT_TRUE(Start());
    const std::string ssp = WriteProject("sys", "sys_top.sch");
    ASSERT_NE(Open(ssp), nullptr);
    const std::string lib = Work("parts");
    ASSERT_TRUE(fs::create_directories(lib));
    plat::ModalHook previous = SetModalHook([&](const ModalRequest& r) {
        if (r.kind != ModalRequest::Dialog || r.templateName != "26368") return previous(r);
        HWND list = GetDlgItem(CurrentModalDialog(), 460);
        LVITEM it;
        it.mask = LVIF_TEXT;
        it.iItem = int(SendMessage(list, LVM_GETITEMCOUNT, 0, 0));
        it.pszText = const_cast<char*>(lib.c_str());
        SendMessage(list, LVM_INSERTITEM, 0, LPARAM(&it));
        return 26820;  // "&Update"
    });
    Command(kModifyProject);
    SetModalHook(previous);
    const std::vector<std::string> paths = ReadSearchPaths(ssp);
    EXPECT_NE(std::find(paths.begin(), paths.end(), lib), paths.end()) << ReadAll(ssp);
    Command(kCloseProject);
    const std::vector<std::string> after = ReadSearchPaths(ssp);
    EXPECT_NE(std::find(after.begin(), after.end(), lib), after.end()) << ReadAll(ssp);
}

TEST_F(Project, RecoveryTakesOnlyTheProjectsOwnWorkFolder) {
    ASSERT_TRUE(Start());
    const std::string ssp = WriteProject("sys", "sys_top.sch");
    fs::create_directories(Work("elsewhere"));
    std::ofstream(Work("elsewhere/stray.sch")) << "x";
    ASSERT_TRUE(WritePrivateProfileString("Project", "FatalPath", Work("elsewhere").c_str(), ssp.c_str()));
    ASSERT_NE(Open(ssp), nullptr);
    EXPECT_EQ(Boxes("Do you wish to recover"), 0);
    EXPECT_FALSE(fs::exists(Work("stray.sch")));
    EXPECT_EQ(ProjectKey(ssp, "Project", "FatalPath"), "");
    Command(kCloseProject);
    // The project's own work folder is offered, and its files come back beside the project.
    fs::create_directories(Work("sys.~PT"));
    std::ofstream(Work("sys.~PT/saved.sch")) << "kept";
    ASSERT_TRUE(WritePrivateProfileString("Project", "FatalPath", Work("sys.~PT").c_str(), ssp.c_str()));
    boxes->answers = {IDYES};
    ASSERT_NE(Open(ssp), nullptr);
    EXPECT_EQ(Boxes("Do you wish to recover"), 1);
    EXPECT_EQ(ReadAll(Work("saved.sch")), "kept");
}

TEST_F(Project, ASecondHolderOfTheLockIsRefused) {
    ASSERT_TRUE(Start());
    const std::string ssp = WriteProject("sys", "sys_top.sch");
    const int fd = ::open(Work("~%sys.ssp").c_str(), O_CREAT | O_RDWR, 0666);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(Open(ssp), nullptr);
    EXPECT_EQ(Boxes("This file is already in use or can't be shared."), 1);
    ::close(fd);
    EXPECT_NE(Open(ssp), nullptr);
}

TEST_F(Project, TheEditorsAndTheProjectExchangeRecords) {
    ASSERT_TRUE(Start());
    ASSERT_NE(Open(WriteProject("sys", "sys_top.sch")), nullptr);
    HWND view = TopLevelView();
    ASSERT_TRUE(view);
    // The schematic editor asks for its tool prefix; the front end for a property update.
    const auto prefix = reinterpret_cast<const char*>(Notify(SENDER_SCHEMATIC, 247));
    ASSERT_TRUE(prefix);
    EXPECT_STREQ(prefix, "fwk");
    // An element's property from the front end becomes the editor's commands; the first "=" of
    // the property turns into ":" (a harmonic-balance source keeps only the value, as Amp).
    g_sent.clear();
    g_viewProc = SetWindowProc(view, RecordingViewProc);
    EXPECT_EQ(Notify(SENDER_FRONT_END, 310, "\\\\sys_top\\V1|GAIN=5=x"), 1);
    EXPECT_EQ(Notify(SENDER_FRONT_END, 310, "\\\\sys_top\\YQSOUN3_1|P=2DBM"), 1);
    EXPECT_EQ(Notify(SENDER_FRONT_END, 310, "sys_top\\V1|GAIN=5"), 0);  // without the two backslashes
    EXPECT_EQ(Notify(SENDER_FRONT_END, 310, "\\\\nowhere\\V1|GAIN=5"), 0);
    EXPECT_EQ(Notify(SENDER_SHELL_PANES, 313, "\\\\sys_top\\V1"), 1);
    // An engine's message on an element selects the element; one on the whole schematic brings
    // the schematic forward.
    EXPECT_EQ(Notify(SENDER_SHELL_PANES, 313, "\\\\sys_top\\V1  ==> The specified minimum bandwidth"), 1);
    EXPECT_EQ(Notify(SENDER_SHELL_PANES, 313, "\\\\sys_top - needs at least one RF SOURCE."), 1);
    SetWindowProc(view, g_viewProc);
    EXPECT_EQ(g_sent,
              (std::vector<std::string>{":unselect", ":findsymbol V1", ":property T GAIN:5=x", ":unselect",
                                        ":findsymbol YQSOUN3_1", ":property T Amp :2DBM", ":unselect", ":unselect",
                                        ":findsymbol V1", ":unselect", ":unselect", ":findsymbol V1", ":unselect"}));
    // While the project window exists the netlist document stays open.
    EXPECT_EQ(Notify(SENDER_FRONT_END, 248), 3);
    // A sender the project does not know is left to the default handling.
    EXPECT_EQ(Notify(999, 247), 0);
    // The counters and flags the editors ask for.
    HWND cmd = ProjectWindow("ProjectCmdUI");
    const LRESULT next = SendMessage(cmd, 332, 0, 0);
    EXPECT_EQ(SendMessage(cmd, 332, 0, 0), next + 1);
    EXPECT_EQ(SendMessage(cmd, 251, 0, 0), 0);  // the editor took the first question as it opened
    char ext[16] = "";
    EXPECT_EQ(SendMessage(cmd, 26488, 0, LPARAM(ext)), 1);
    EXPECT_STREQ(ext, ".sph");
    // A schematic opened from the tree joins the project; closed, it leaves it.
    const size_t before = EditorViews().size();
    EXPECT_EQ(Notify(SENDER_SHELL_PANES, 200, "rfchain  [X1]"), 0);  // a selection from the Error Log's line
    EXPECT_EQ(EditorViews().size(), before + 1);
    for (HWND v : EditorViews())
        if (v != view) SendMessage(GetParent(v), WM_CLOSE, 0, 0);
    PumpMessages();
    EXPECT_EQ(EditorViews().size(), before);
    Command(kUpdateProject);
    EXPECT_NE(ReadAll(Work("sys.sph")).find("*Circuit file: "), std::string::npos);
}

// The run's records the schematic's view is sent, as (sender, code, argument, text).
struct Seen {
    std::intptr_t sender, code, argument;
    std::string text;
    bool operator==(const Seen&) const = default;
};
std::vector<Seen> g_seen;
LRESULT SeeingViewProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NOTIFY)
        if (auto* n = reinterpret_cast<PluginNotify*>(lp);
            n && (n->sender == SENDER_PROJECT || n->sender == SENDER_FRONT_END) &&
            (n->code == 216 || n->code == 218 || n->code == 219 || n->code == 225 || n->code == 304))
            g_seen.push_back({n->sender, n->code, n->argument, n->text ? n->text : ""});
    return CallWindowProc(g_viewProc, w, msg, wp, lp);
}

// The front end's notices of a run reach the schematic the project shows, with the status line
// saying what goes on; a tuning session that ends releases the editor's pending command and
// redraws it. The symbol editor asks whether a schematic of the project uses a symbol: a symbol
// whose name only begins another's is not used.
TEST_F(Project, TheFrontEndsNoticesReachTheSchematicAndTheSymbolEditorIsAnswered) {
    ASSERT_TRUE(Start());
    ASSERT_NE(Open(WriteProject("sys", "sys_top.sch")), nullptr);
    HWND view = TopLevelView();
    ASSERT_TRUE(view);
    g_seen.clear();
    g_viewProc = SetWindowProc(view, SeeingViewProc);
    constexpr std::intptr_t kAnalyzing = 216, kTuning = 218, kOptimizing = 219, kLock = 304, kCommand = 225;
    EXPECT_EQ(Notify(SENDER_FRONT_END, kAnalyzing, nullptr, nullptr, 1), 1);
    EXPECT_EQ(Notify(SENDER_FRONT_END, kTuning, nullptr, nullptr, 1), 1);
    EXPECT_EQ(Notify(SENDER_FRONT_END, kLock, nullptr, nullptr, 1), 1);
    EXPECT_EQ(Notify(SENDER_FRONT_END, kTuning, nullptr, nullptr, 0), 1);
    EXPECT_EQ(Notify(SENDER_FRONT_END, kOptimizing, nullptr, nullptr, 0), 1);
    EXPECT_EQ(Notify(SENDER_FRONT_END, kAnalyzing, nullptr, nullptr, 0), 1);
    // Another sender's tuning record is not the project's to pass on.
    EXPECT_EQ(Notify(SENDER_SYMBOL, kTuning, nullptr, nullptr, 1), 0);
    SetWindowProc(view, g_viewProc);
    const std::intptr_t fe = SENDER_FRONT_END, prj = SENDER_PROJECT;
    EXPECT_EQ(g_seen, (std::vector<Seen>{{fe, kAnalyzing, 1, ""},
                                         {fe, kTuning, 1, ""},
                                         {fe, kLock, 1, ""},
                                         {fe, kTuning, 0, ""},
                                         {prj, kLock, 0, ""},
                                         {prj, kCommand, 0, ":redraw"},
                                         {fe, kOptimizing, 0, ""},
                                         {prj, kLock, 0, ""},
                                         {prj, kCommand, 0, ":redraw"},
                                         {fe, kAnalyzing, 0, ""}}));
    for (const char* said : {"Analyzing started ...", "Tuning started ...", "Locking On ...", "Tuning ended ...",
                             "Optimizing ended ...", "Analyzing ended ..."})
        EXPECT_TRUE(SaidSomething(said)) << said;
    // sys_top.sch places rfchain and wires rtoc's pins ("use rfchain ...", "rtoc.R1.out").
    constexpr std::intptr_t kSymbolUsed = 243;
    const struct {
        const char* symbol;
        std::intptr_t used;
    } symbols[] = {{"rfchain", 1}, {"RTOC", 1}, {"sink", 1}, {"rfch", 0}, {"pskmod", 0}, {"R1", 0}};
    for (const auto& s : symbols) EXPECT_EQ(Notify(SENDER_SYMBOL, kSymbolUsed, s.symbol), s.used) << s.symbol;
}

TEST_F(Project, ThePartnersOfTheLinkPokeTheProject) {
    ASSERT_TRUE(Start());
    ASSERT_NE(Open(WriteProject("sys", "sys_top.sch")), nullptr);
    DWORD inst = 0;
    ASSERT_EQ(
        DdeInitialize(
            &inst, [](UINT, UINT, HCONV, HSZ, HSZ, HDDEDATA, ULONG_PTR, ULONG_PTR) -> HDDEDATA { return nullptr; },
            APPCLASS_STANDARD, 0),
        DMLERR_NO_ERROR);
    HSZ service = DdeCreateStringHandle(inst, "Brevinor.Project.40", CP_WINANSI);
    HSZ own = DdeCreateStringHandle(inst, "partner", CP_WINANSI);
    ASSERT_TRUE(DdeNameService(inst, own, nullptr, DNS_REGISTER));  // the name its records give
    HSZ topic = DdeCreateStringHandle(inst, "GRAVLIN_LINK", CP_WINANSI);
    HSZ system = DdeCreateStringHandle(inst, "system", CP_WINANSI);
    EXPECT_EQ(DdeConnect(inst, service, system, nullptr), nullptr);  // only the common topic is served
    HCONV conv = DdeConnect(inst, service, topic, nullptr);
    ASSERT_NE(conv, nullptr);
    auto poke = [&](const prj::LinkMessage& m, UINT format, size_t size) {
        std::vector<unsigned char> bytes = prj::WriteLinkMessage(m);
        bytes.resize(size, 'z');  // what a careless partner sends past the record
        DWORD result = 0;
        (void)DdeClientTransaction(bytes.data(), DWORD(bytes.size()), conv, topic, format, XTYP_POKE, 60000, &result);
        return result;
    };
    EXPECT_EQ(poke({"partner", "APPLICATION_BUSY", ""}, prj::kLinkFormat, prj::kLinkSize), DWORD(DDE_FACK_BIT));
    EXPECT_EQ(poke({"partner", "APPLICATION_BUSY", ""}, 1, prj::kLinkSize), 0u);  // another format
    EXPECT_EQ(poke({"partner", "NO_SUCH_ITEM", ""}, prj::kLinkFormat, prj::kLinkSize), 0u);
    // A property update becomes the front end's record to the project window.
    g_sent.clear();
    HWND view = TopLevelView();
    g_viewProc = SetWindowProc(view, RecordingViewProc);
    EXPECT_EQ(poke({"partner", "PROPERTY_UPDATE", "\\\\sys_top\\V1|GAIN=7"}, prj::kLinkFormat, prj::kLinkSize + 500),
              DWORD(DDE_FACK_BIT));
    SetWindowProc(view, g_viewProc);
    EXPECT_EQ(g_sent.back(), ":property T GAIN:7");
    DdeDisconnect(conv);
    DdeUninitialize(inst);
}

TEST_F(Project, NewProjectThroughTheDialog) {
    ASSERT_TRUE(Start());
    // The dialog's fields as the user types them: the name fills the other two.
    boxes->answers = {26820};
    std::string seenTop, seenLocation;
    plat::ModalHook previous = SetModalHook([&](const ModalRequest& r) {
        if (r.kind != ModalRequest::Dialog || r.templateName != "26368") return previous(r);
        HWND dlg = CurrentModalDialog();
        SetDlgItemText(dlg, 456, "lpf");
        seenTop = GetDlgItemTextString(dlg, 457);
        seenLocation = GetDlgItemTextString(dlg, 459);
        SetDlgItemText(dlg, 457, Work("amp.sch").c_str());
        return 26820;
    });
    Document* doc = nullptr;
    for (DocTemplate* t : app->m_pDocManager->GetTemplates())
        if (t->GetDocString(DocTemplate::filterExt) == ".ssp") doc = t->OpenDocumentFile(nullptr, TRUE);
    PumpMessages();
    SetModalHook(previous);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(seenTop, "lpf");
    EXPECT_EQ(seenLocation, home + "/lpf");
    const std::string ssp = home + "/lpf/lpf.ssp";
    ASSERT_TRUE(fs::exists(ssp));
    for (const auto& [key, value] :
         std::vector<std::pair<const char*, std::string>>{{"ProjectID", "lpf"},
                                                          {"ProjectVersion", "40"},
                                                          {"TopLevelSchematic", Work("amp.sch")},
                                                          {"Simulator", "1"},
                                                          {"Location", home + "/lpf/"}}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(ProjectKey(ssp, "Project", key), value);
    }
    EXPECT_EQ(ReadSearchPaths(ssp), (std::vector<std::string>{home + "/lpf", env.path("work")}));
    EXPECT_NE(ProjectWindow("ProjectCmdUI"), nullptr);
}

// Every schematic of the project printed to one file: the file holds the pages of each.
TEST_F(Project, AllSchematicsPrintedToOneFileAreAllInIt) {
    ASSERT_TRUE(Start());
    ASSERT_NE(Open(WriteProject("sys", "sys_top.sch")), nullptr);
    const std::string pdf = Work("all.pdf");
    ModalHook previous = SetModalHook([&](const ModalRequest& r) {
        if (r.kind == ModalRequest::FileDialog) {
            AnswerFileDialog(pdf.c_str());
            return int(IDOK);
        }
        if (r.templateName != "27937") return int(IDCANCEL);
        HWND d = CurrentModalDialog();
        CheckRadioButton(d, 27941, 27942, 27942);
        SendMessage(d, WM_COMMAND, MAKEWPARAM(27942, BN_CLICKED), LPARAM(GetDlgItem(d, 27942)));
        CheckDlgButton(d, 1040, BST_CHECKED);  // to a file
        return int(IDOK);
    });
    SendMessage(ProjectWindow("ProjectCmdUI"), WM_COMMAND, 25607, 0);
    PumpMessages();
    SetModalHook(previous);
    const std::string bytes = ReadAll(pdf);
    int pages = 0;
    for (std::size_t at = bytes.find("/Type /Page\n"); at != std::string::npos;
         at = bytes.find("/Type /Page\n", at + 1))
        ++pages;
    EXPECT_EQ(pages, 2);  // sys_top and rfchain
}

}  // namespace
