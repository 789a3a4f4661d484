// The front end bound by the shell under the offscreen platform: circuits open only beside a
// project window, load into the editor, run through the analysis dialog, and their results
// become graphs through the report dialog.
#include "frontend_fixture.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sstream>

#include "graphwin.h"
#include "plat/app/commdlg.h"
#include "plat/app/gadgets.h"
#include "plat/app/grid.h"
#include "plat/app/wnd.h"
#include "tracevector.h"
#include "plat/savefile.h"
#include "../src/tablefmt.h"
#include "../src/tracemap.h"

using namespace plat;
using namespace fetest;

namespace {

constexpr int kSource = 1449, kDomain = 1447, kOutput = 1448, kFunction = 1457, kResponse = 1455, kGrid = 1467;
constexpr int kAdd = 1459, kDisplay = 1463;

// The S21 column scikit-rf gives for the chain, in dB, by frequency in Hz.
std::vector<std::pair<double, double>> ChainS21() {
    std::ifstream in(std::string(BRV_SOURCE_DIR) + "/engine/tests/data/filter_chain.txt");
    std::vector<std::pair<double, double>> out;
    for (std::string tag; in >> tag;) {
        double x, y, phase;
        in >> x >> y >> phase;
        out.emplace_back(x, y);
    }
    return out;
}

// A text with each line ended by CR LF.
std::string CrLf(std::string text) {
    for (size_t at = 0; (at = text.find('\n', at)) != std::string::npos; at += 2) text.insert(at, 1, '\r');
    return text;
}

class FrontEnd : public ShellWithFrontEnd {
protected:
    // The analysis of the open circuit, run to its end; the dialog's last stage text.
    std::string Analyse() {
        Command(4005);
        HWND dlg = TopWindow("System Analysis");
        std::string stage = dlg ? GetDlgItemTextString(dlg, 1760) : std::string("<no dialog>");
        PumpMessages();
        return stage;
    }
    // Chooses an entry of a list or combo box of the report dialog as a click does.
    static void Choose(HWND dlg, int id, const std::string& text) { ChooseEntry(dlg, id, text); }
    // A response with its function added to the report dialog's list, then displayed.
    static void AddAndDisplay(HWND dlg, const std::string& response, const std::string& function) {
        Choose(dlg, kResponse, response);
        Choose(dlg, kFunction, function);
        SendMessage(dlg, WM_COMMAND, kAdd, 0);
        SendMessage(dlg, WM_COMMAND, kDisplay, 0);
        PumpMessages();
    }
    // A graph of S21 in dB through the report dialog, for the open circuit's results.
    void GraphOfS21() {
        Command(5005);
        HWND dlg = TopWindow("System Analysis Reports");
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(Entries(dlg, kSource), std::vector<std::string>{"SRC"});
        Choose(dlg, kDomain, "Sweep");
        Choose(dlg, kOutput, "Rectangular Plot");
        Choose(dlg, kResponse, "S21");
        Choose(dlg, kFunction, "dB");
        SendMessage(dlg, WM_COMMAND, kAdd, 0);
        EXPECT_EQ(SendDlgItemMessage(dlg, kGrid, GRM_ROWCOUNT, 0, 0), 1);
        SendMessage(dlg, WM_COMMAND, kDisplay, 0);
        PumpMessages();
    }
    // A data table of S21 in dB through the report dialog.
    void TableOfS21() {
        Command(5005);
        HWND dlg = TopWindow("System Analysis Reports");
        ASSERT_NE(dlg, nullptr);
        Choose(dlg, kDomain, "Sweep");
        Choose(dlg, kOutput, "Data Table");
        Choose(dlg, kResponse, "S21");
        Choose(dlg, kFunction, "dB");
        SendMessage(dlg, WM_COMMAND, kAdd, 0);
        SendMessage(dlg, WM_COMMAND, kDisplay, 0);
        PumpMessages();
    }
    static std::vector<std::string> Entries(HWND dlg, int id) {
        HWND c = GetDlgItem(dlg, id);
        char cls[32] = "";
        GetClassName(c, cls, sizeof cls);
        const bool combo = std::string(cls) == kComboBoxClass;
        std::vector<std::string> out;
        const LRESULT n = SendMessage(c, combo ? UINT(CB_GETCOUNT) : UINT(LB_GETCOUNT), 0, 0);
        for (LRESULT i = 0; i < n; ++i) {
            char t[256] = "";
            SendMessage(c, combo ? UINT(CB_GETLBTEXT) : UINT(LB_GETTEXT), WPARAM(i), LPARAM(t));
            out.emplace_back(t);
        }
        return out;
    }
};

TEST_F(FrontEnd, ACircuitOpensOnlyBesideAProjectWindow) {
    ASSERT_TRUE(Start());
    const std::string path = WriteCircuit("chain.sph", kChain);
    EXPECT_EQ(Open(path), nullptr);
    EXPECT_EQ(CircuitFrame(), nullptr);
    RegisterProject();
    ASSERT_NE(Open(path), nullptr) << Boxes();
    ASSERT_NE(Editor(), nullptr);
    EXPECT_EQ(EditorText(), kChain);
    // The project manager was asked, then told.
    ASSERT_GE(project.codes.size(), 2u);
    EXPECT_EQ(project.codes[0], 248);
    EXPECT_NE(std::find(project.codes.begin(), project.codes.end(), 200), project.codes.end());
}

// Results the run cannot replace (a read-only results file in a writable folder) stay as they
// were: the run fails, and neither it nor closing the circuit deletes them.
TEST_F(FrontEnd, ResultsThatCannotBeReplacedAreKept) {
    ASSERT_TRUE(Start());
    RegisterProject();
    const std::string sig = Work("held.sig");
    std::ofstream(sig, std::ios::binary) << "earlier results";
    ASSERT_EQ(::chmod(sig.c_str(), 0444), 0);
    Document* circuit = Open(WriteCircuit("held.sph", kChain));
    ASSERT_NE(circuit, nullptr) << Boxes();
    Analyse();
    EXPECT_EQ(ReadAll(sig), "earlier results") << Boxes() << ErrorLog();
    circuit->OnCloseDocument();
    PumpMessages();
    EXPECT_EQ(ReadAll(sig), "earlier results") << Boxes() << ErrorLog();
}

// A circuit opened under a name in another case is the file found: saving writes that file.
// The reports written beside it take the circuit's name, and a reports file whose name differs
// only in case is replaced by them only when the user agrees.
TEST_F(FrontEnd, NamesInAnotherCaseWriteTheFileFoundOrAsk) {
    ASSERT_TRUE(Start());
    RegisterProject();
    const std::string real = WriteCircuit("Chain.sph", kChain);
    Document* circuit = Open(Work("chain.sph"));
    ASSERT_NE(circuit, nullptr) << Boxes();
    EXPECT_EQ(circuit->GetPathName(), real);
    SendMessage(Editor(), EM_SETSEL, 0, 0);
    SendMessage(Editor(), EM_REPLACESEL, 0, LPARAM("* saved\n"));
    PumpMessages();
    Analyse();
    EXPECT_EQ(ReadAll(real), "* saved\n" + std::string(kChain));
    EXPECT_FALSE(std::filesystem::exists(Work("chain.sph")));

    ASSERT_NO_FATAL_FAILURE(GraphOfS21());
    const std::string twin = Work("CHAIN.xrdio");
    std::ofstream(twin, std::ios::binary) << "earlier reports";
    boxes->answers = {IDCANCEL};
    Command(1138);
    EXPECT_EQ(Boxes(), twin + "\nThis file already exists.\n\nReplace existing file?\n");
    EXPECT_EQ(ReadAll(twin), "earlier reports");
    EXPECT_FALSE(std::filesystem::exists(Work("Chain.xrdio")));
    boxes->answers = {IDOK};
    Command(1138);
    EXPECT_FALSE(std::filesystem::exists(twin));
    EXPECT_NE(ReadAll(Work("Chain.xrdio")).find("S21"), std::string::npos) << Boxes();
}

TEST_F(FrontEnd, AnalysisThenReportGivesAGraphOfTheResponse) {
    ASSERT_TRUE(Start());
    RegisterProject();
    ASSERT_NE(Open(WriteCircuit("chain.sph", kChain)), nullptr);
    Analyse();
    EXPECT_EQ(TopWindow("System Analysis"), nullptr) << "a completed run closes its dialog";
    ASSERT_NO_FATAL_FAILURE(GraphOfS21());
    const std::vector<GraphReport*> graphs = GraphReports();
    ASSERT_EQ(graphs.size(), 1u);
    GraphReport* r = graphs[0];
    ASSERT_EQ(r->traceCount, 1);
    // The values scikit-rf gives for the same chain.
    std::ifstream in(std::string(BRV_SOURCE_DIR) + "/engine/tests/data/filter_chain.txt");
    std::vector<double> f, db;
    for (std::string tag; in >> tag;) {
        double x, y, phase;
        in >> x >> y >> phase;
        f.push_back(x);
        db.push_back(y);
    }
    const TraceVector* t = r->traces[0];
    ASSERT_EQ(t->pointCount, int(f.size()));
    for (int i = 0; i < t->pointCount; ++i) {
        EXPECT_NEAR(t->xValues[i], f[size_t(i)], 1e-3) << i;
        EXPECT_NEAR(t->yValues[i], db[size_t(i)], 1e-4) << i;
    }
    EXPECT_STREQ(r->responses[0].expression, "S21 dB;");
}

// The lock a run puts on the editor is not the user's and is not stored; the user's own is.
TEST_F(FrontEnd, ARunLocksTheEditorWithoutStoringTheLock) {
    ASSERT_TRUE(Start());
    RegisterProject();
    ASSERT_NE(Open(WriteCircuit("chain.sph", kChain)), nullptr);
    auto readOnly = [&] { return (GetWindowLongPtr(Editor(), GWL_STYLE) & ES_READONLY) != 0; };
    auto stored = [] {
        char text[16] = "";
        IniReadString("GlobalSettings", "EditorLock", "none", text, sizeof text);
        return std::string(text);
    };
    ASSERT_FALSE(readOnly());
    ASSERT_EQ(stored(), "none");
    Analyse();
    ASSERT_EQ(TopWindow("System Analysis"), nullptr);
    EXPECT_FALSE(readOnly());
    EXPECT_EQ(stored(), "none");
    Command(2025);
    EXPECT_TRUE(readOnly());
    EXPECT_EQ(INIReadEditorLockFlag(), 1);
    Command(2025);
    EXPECT_EQ(INIReadEditorLockFlag(), 0);
}

// The save before a run leaves a file that holds the editor's text as it is, and writes one
// that does not (changed on the disk or in the editor) in the line ends the file had.
TEST_F(FrontEnd, ARunSavesTheCircuitOnlyWhenTheFileDiffers) {
    ASSERT_TRUE(Start());
    RegisterProject();
    const std::string path = WriteCircuit("chain.sph", CrLf(kChain));
    ASSERT_NE(Open(path), nullptr);
    auto inode = [&] {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 ? st.st_ino : ino_t(0);
    };
    const ino_t first = inode();
    Analyse();
    ASSERT_EQ(TopWindow("System Analysis"), nullptr) << Boxes();
    EXPECT_EQ(inode(), first) << "the file was written again";
    EXPECT_EQ(ReadAll(path), CrLf(kChain));

    std::ofstream(path, std::ios::binary) << CrLf("SYS\nEND\n");
    Analyse();
    EXPECT_EQ(ReadAll(path), CrLf(kChain));

    SendMessage(Editor(), EM_SETSEL, 0, 0);
    SendMessage(Editor(), EM_REPLACESEL, 0, LPARAM("\n"));
    PumpMessages();
    Analyse();
    EXPECT_EQ(ReadAll(path), CrLf("\n" + std::string(kChain)));
}

TEST_F(FrontEnd, AProjectsNetlistOpensInTheFrontEndAndIsAnalysed) {
    UseProjectManager();
    ASSERT_TRUE(Start());
    ASSERT_NE(Open(WriteProject("lev", "lev_top.sch")), nullptr) << Boxes();
    ASSERT_NE(CircuitFrame(), nullptr) << Boxes();
    EXPECT_EQ(EditorText(), ReadAll(Work("lev.sph")));
    Analyse();
    EXPECT_EQ(TopWindow("System Analysis"), nullptr) << Boxes() << ErrorLog();
    Command(5005);
    HWND dlg = TopWindow("System Analysis Reports");
    ASSERT_NE(dlg, nullptr) << Boxes();
    EXPECT_EQ(Entries(dlg, kSource), std::vector<std::string>{"SRC1"});
    EXPECT_EQ(Entries(dlg, kDomain), (std::vector<std::string>{"Sweep", "Budget"}));
    AddAndDisplay(dlg, "S21", "dB");
    ASSERT_EQ(GraphReports().size(), 1u) << Boxes();
    const TraceVector* t = GraphReports()[0]->traces[0];
    ASSERT_EQ(t->pointCount, 1);
    // Three matched stages of gain 2 in cascade.
    EXPECT_NEAR(t->yValues[0], 20 * std::log10(8.0), 1e-4);
}

// A circuit written with CR LF keeps its line ends whatever copy of it comes back: the one that
// Reload puts back when the edits are discarded, the one Save As leaves under the old name, and
// the one a close without saving restores.
TEST_F(FrontEnd, ACrLfCircuitStaysCrLfAfterReloadSaveAsAndADiscardedClose) {
    ASSERT_TRUE(Start());
    RegisterProject();
    const std::string path = WriteCircuit("chain.sph", CrLf(kChain)), other = Work("other.sph");
    auto edit = [&] {
        SendMessage(Editor(), EM_SETSEL, 0, 0);
        SendMessage(Editor(), EM_REPLACESEL, 0, LPARAM("* edited\n"));
        PumpMessages();
    };
    // Each step answers the dialogs it meets: the file dialog with the other name, the closing
    // dialog with the circuit unticked, the boxes with their default.
    ModalHook previous = SetModalHook([&](const ModalRequest& r) -> int {
        if (r.kind == ModalRequest::FileDialog) {
            AnswerFileDialog(other.c_str());
            return IDOK;
        }
        if (r.kind == ModalRequest::Dialog && r.templateName == "SHUTDOWN") {
            CheckDlgButton(CurrentModalDialog(), 1095, BST_UNCHECKED);
            return IDOK;
        }
        return r.kind == ModalRequest::MessageBox ? DefaultMessageBoxAnswer(r.type) : int(IDCANCEL);
    });
    const struct {
        const char* step;
        UINT command;
    } steps[] = {{"Reload", 25619}, {"Save As", 25604}, {"a close without saving", 25602}};
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        std::ofstream(path, std::ios::binary) << CrLf(kChain);
        ASSERT_NE(Open(path), nullptr);
        edit();
        Command(s.command);
        EXPECT_EQ(ReadAll(path), CrLf(kChain));
    }
    EXPECT_EQ(ReadAll(other), CrLf("* edited\n" + std::string(kChain))) << "Save As writes the file's own line ends";
    SetModalHook(previous);
}

// A results store that cannot be made beside the circuit (a folder stands where its file goes)
// is told with its place and the system's reason, not only as the engine's storage error.
TEST_F(FrontEnd, AResultsStoreThatCannotBeMadeIsToldWithItsCause) {
    ASSERT_TRUE(Start());
    RegisterProject();
    std::filesystem::create_directory(Work("chain.sig"));
    ASSERT_NE(Open(WriteCircuit("chain.sph", kChain)), nullptr) << Boxes() << ErrorLog();
    Analyse();
    const std::string log = ErrorLog();
    EXPECT_NE(log.find(Work("chain.sig")), std::string::npos) << log;
    EXPECT_NE(log.find(std::strerror(EISDIR)), std::string::npos) << log;
}

// Results kept beside the circuit that cannot be opened (a socket stands where they lie) are told
// with their place and the system's reason; the circuit still opens.
TEST_F(FrontEnd, KeptResultsThatCannotBeOpenedAreToldWithTheirCause) {
    ASSERT_TRUE(Start());
    RegisterProject();
    const std::string sig = Work("chain.sig");
    const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(s, 0);
    sockaddr_un at{};
    at.sun_family = AF_UNIX;
    ASSERT_LT(sig.size(), sizeof at.sun_path);
    std::strcpy(at.sun_path, sig.c_str());
    ASSERT_EQ(::bind(s, reinterpret_cast<const sockaddr*>(&at), sizeof at), 0) << std::strerror(errno);
    EXPECT_NE(Open(WriteCircuit("chain.sph", kChain)), nullptr) << Boxes() << ErrorLog();
    const std::string log = ErrorLog();
    EXPECT_NE(log.find("The results kept in " + sig + " cannot be read: " + std::strerror(ENXIO)), std::string::npos)
        << log;
    ::close(s);
}

// The engine looks for MATLAB-language models in the installation's bin/MarrowelUDM/MATLAB, the
// folder where the schematic editor looks for their symbols: a model put there is registered
// when the front end starts (this one under a built-in name, which the engine refuses aloud).
TEST_F(FrontEnd, TheEngineTakesTheModelsOfTheInstallationsModelFolder) {
    const std::string root = env.path("inst/");
    std::filesystem::create_directories(root + "bin/MarrowelUDM/MATLAB");
    std::ofstream(root + "bin/MarrowelUDM/MATLAB/cap.m")
        << "% FUNCTIONAL_MODEL(CAP, 1, r, 1, r, NO_DATA_REQ, NOT_APPLICABLE, \"\")\n"
        << "function [SIG_OUT, QSTATE, status_out] = CAP(SIG_IN, QSTATE, Status)\nend\n";
    // An installation of the test's own: the shell keeps its paths while they lead somewhere.
    std::filesystem::create_directories(root + "support/messages");
    std::ofstream(root + "support/messages/erparser.err") << "";
    Set("YQENV", "KTERRMSGDIR", root + "support/messages");
    Set("Brevinor", "~p3", root + "support");
    ASSERT_TRUE(Start());
    RegisterProject();
    ASSERT_NE(Open(WriteCircuit("chain.sph", kChain)), nullptr) << Boxes();
    EXPECT_NE(ErrorLog().find("The CAP is a built-in model name"), std::string::npos) << ErrorLog();
}

// The font and colour commands of the active window ask for the dialog of its kind: the graphs'
// dialogs, the editor's, the table's font and its background colour, which the table then shows.
TEST_F(FrontEnd, TheActiveWindowsFontAndColourCommandsOpenItsDialogs) {
    ASSERT_TRUE(Start());
    RegisterProject();
    ASSERT_NE(Open(WriteCircuit("chain.sph", kChain)), nullptr);
    Analyse();
    GraphOfS21();
    TableOfS21();
    ASSERT_EQ(GraphReports().size(), 1u);
    ASSERT_NE(TableWindow(), nullptr);
    std::string asked;
    HWND owner = nullptr;
    ModalHook previous = SetModalHook([&](const ModalRequest& r) -> int {
        asked = r.templateName;
        owner = r.owner;
        if (r.templateName == "ChooseColor") AnswerChooseColor(RGB(40, 80, 120));
        return r.templateName == "ChooseColor" ? int(IDOK) : int(IDCANCEL);
    });
    const struct {
        std::function<HWND()> window;
        UINT command;
        const char* dialog;
    } cases[] = {
        {[&] { return GraphReports()[0]->frame; }, 3125, "CHOOSEGRAPHFONT"},
        {[&] { return GraphReports()[0]->frame; }, 3130, "CHOOSECOLOR"},
        {[&] { return CircuitFrame(); }, 3125, "FONTDLG"},
        {[&] { return CircuitFrame(); }, 3130, "NEWEDITCOLOR"},
        {[&] { return TableWindow(); }, 3125, "FONTDLG"},  // the table's own, over its grid
        {[&] { return TableWindow(); }, 3130, "ChooseColor"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.command) + " " + c.dialog);
        SendMessage(GetParent(c.window()), WM_MDIACTIVATE, WPARAM(c.window()), 0);
        asked.clear();
        Command(c.command);
        EXPECT_EQ(asked, c.dialog);
        if (c.window() == TableWindow() && c.command == 3125) { EXPECT_EQ(owner, GridOf(TableWindow())); }
    }
    SetModalHook(previous);
    // The table's cells show the colour chosen, where no cell is.
    HWND grid = GridOf(TableWindow());
    RECT r{};
    GetClientRect(grid, &r);
    UpdateWindow(grid);
    HDC dc = GetDC(grid);
    EXPECT_EQ(GetPixel(dc, r.right - 3, r.bottom - 3), RGB(40, 80, 120));
    ReleaseDC(grid, dc);
}

// Copy Project of a project whose netlist has saved reports takes the results they are drawn
// from along, so that the copy shows its reports without another analysis.
TEST_F(FrontEnd, CopyProjectTakesTheDataOfTheSavedReports) {
    UseProjectManager();
    ASSERT_TRUE(Start());
    ASSERT_NE(Open(WriteProject("lev", "lev_top.sch")), nullptr) << Boxes();
    Analyse();
    Command(5005);
    HWND dlg = TopWindow("System Analysis Reports");
    ASSERT_NE(dlg, nullptr) << Boxes();
    AddAndDisplay(dlg, "S21", "dB");
    ASSERT_EQ(GraphReports().size(), 1u) << Boxes();
    Command(1138);
    ASSERT_TRUE(std::filesystem::exists(Work("lev.xrdio"))) << Boxes();
    ASSERT_TRUE(std::filesystem::exists(Work("lev.sig")));
    const std::string target = Work("copy");
    ModalHook previous = SetModalHook([&](const ModalRequest& r) {
        if (r.kind != ModalRequest::Dialog || r.templateName != "26368") return previous(r);
        SetDlgItemText(CurrentModalDialog(), 459, target.c_str());
        return 26820;
    });
    Command(26458);  // Project › Copy Project
    SetModalHook(previous);
    EXPECT_TRUE(std::filesystem::exists(target + "/lev.xrdio")) << Boxes();
    EXPECT_EQ(ReadAll(target + "/lev.sig"), ReadAll(Work("lev.sig"))) << Boxes();
}

// Save Reports writes every report window with its placement beside the circuit; after the
// windows are closed, Display Reports brings them back evaluated again, where they were and in
// the styles they had.
TEST_F(FrontEnd, SavedReportsComeBackWithTheirPlacementsAndStyles) {
    ASSERT_TRUE(Start());
    RegisterProject();
    ASSERT_NE(Open(WriteCircuit("chain.sph", kChain)), nullptr);
    Analyse();
    ASSERT_NO_FATAL_FAILURE(GraphOfS21());
    ASSERT_NO_FATAL_FAILURE(GraphOfS21());
    ASSERT_EQ(GraphReports().size(), 2u);
    GraphReport* placed = GraphReports()[0];
    GraphReport* zoomed = GraphReports()[1];
    ShowWindow(zoomed->frame, SW_RESTORE);
    MoveWindow(placed->frame, 30, 40, 300, 200, TRUE);
    placed->traces[0]->style.colour = RGB(1, 2, 3);
    placed->traces[0]->style.width = 4;
    std::snprintf(placed->title, sizeof placed->title, "%s", "Kept title");
    placed->autoTitle = 0;
    placed->selectedTrace = 0;  // picked by the user
    ShowWindow(zoomed->frame, SW_MAXIMIZE);
    const int points = placed->traces[0]->pointCount;
    Command(1138);
    const std::string file = Work("chain.xrdio");
    ASSERT_TRUE(std::filesystem::exists(file)) << Boxes();
    Command(7036);
    ASSERT_EQ(GraphReports().size(), 0u);
    Command(5050);
    const std::vector<GraphReport*> back = GraphReports();
    ASSERT_EQ(back.size(), 2u) << Boxes();
    GraphReport* again = nullptr;
    for (GraphReport* r : back)
        if (std::string(r->title) == "Kept title") again = r;
    ASSERT_NE(again, nullptr);
    ASSERT_EQ(again->traceCount, 1);
    EXPECT_EQ(again->traces[0]->pointCount, points);
    EXPECT_EQ(again->traces[0]->style.colour, RGB(1, 2, 3));
    EXPECT_EQ(again->traces[0]->style.width, 4);
    EXPECT_STREQ(again->responses[0].expression, "S21 dB;");
    // The picked trace shows in the highlight colour, as when it was picked.
    auto* drawing = reinterpret_cast<GraphDrawing*>(GetWindowLongPtr(again->graphicChild, GRAPH_LONG_14));
    EXPECT_EQ(COLORREF(GetSegmentAttribute(drawing, again->traces[0]->segments[kSegRect], 0)), GetHighlightColor());
    RECT r{};
    GetWindowRect(again->frame, &r);
    MapWindowPoints(nullptr, GetParent(again->frame), reinterpret_cast<POINT*>(&r), 2);
    if (!IsZoomed(again->frame)) {
        EXPECT_EQ(r.left, 30);
        EXPECT_EQ(r.top, 40);
        EXPECT_EQ(r.right - r.left, 300);
        EXPECT_EQ(r.bottom - r.top, 200);
    }
    // The report saved maximised is maximised again, and on top.
    GraphReport* other = back[0] == again ? back[1] : back[0];
    EXPECT_TRUE(IsZoomed(other->frame));
    auto* mdi = dynamic_cast<MDIFrameWnd*>(GetMainWnd());
    ASSERT_NE(mdi, nullptr);
    EXPECT_EQ(mdi->MDIGetActiveHwnd(), other->frame);
}

// The reports saved with a circuit come back after the first complete run once it is opened
// again: at once, or after asking when automatic loading is off; a second run offers nothing.
TEST_F(FrontEnd, SavedReportsComeBackAfterTheFirstRunOfTheReopenedCircuit) {
    ASSERT_TRUE(Start());
    RegisterProject();
    const std::string chain = WriteCircuit("chain.sph", kChain), other = WriteCircuit("other.sph", kChain);
    ASSERT_NE(Open(chain), nullptr);
    Analyse();
    ASSERT_NO_FATAL_FAILURE(GraphOfS21());
    Command(1138);
    Command(7036);
    struct Case {
        const char* name;
        bool autoLoad;
        int answer;
        size_t graphs;
    };
    for (const Case& c :
         {Case{"automatic", true, 0, 1}, Case{"asked, no", false, IDNO, 0}, Case{"asked, yes", false, IDYES, 1}}) {
        SCOPED_TRACE(c.name);
        if (!c.autoLoad && c.answer == IDNO) Command(267);  // automatic loading off from here on
        ASSERT_NE(Open(other), nullptr);
        ASSERT_NE(Open(chain), nullptr);
        boxes->requests.clear();
        if (c.answer) boxes->answers = {c.answer};
        Analyse();
        EXPECT_EQ(GraphReports().size(), c.graphs) << Boxes();
        EXPECT_EQ(Boxes().find("Would you like to load reports?") != std::string::npos, !c.autoLoad) << Boxes();
        Analyse();
        EXPECT_EQ(GraphReports().size(), c.graphs) << Boxes();
        Command(7036);
    }
}

// A data table saved with the reports comes back where it was, with its column widths and
// formats and the engine's values; saved again by its own command, it is added to the file.
TEST_F(FrontEnd, ASavedTableComesBackWithItsLayout) {
    ASSERT_TRUE(Start());
    RegisterProject();
    ASSERT_NE(Open(WriteCircuit("chain.sph", kChain)), nullptr);
    Analyse();
    ASSERT_NO_FATAL_FAILURE(TableOfS21());
    ASSERT_EQ(TableFrames().size(), 1u) << Boxes();
    HWND frame = TableFrames()[0];
    // Shown in front, though no graph has been opened before it.
    EXPECT_EQ(dynamic_cast<MDIFrameWnd*>(GetMainWnd())->MDIGetActiveHwnd(), frame);
    auto* r = static_cast<GraphReport*>(GetProp(frame, KTI_PROP_TABLE_DATA_OFFSET));
    ASSERT_NE(r, nullptr);
    auto* lay = static_cast<jq::TableLayout*>(r->tableData);
    ASSERT_NE(lay, nullptr);
    lay->widths[1] = 211;
    lay->formats[1].units.precision = 5;
    r->refTermRe = 75;  // not kept: a report comes back with the terminations of the session
    MoveWindow(frame, 20, 30, 360, 240, TRUE);
    const std::string before = Cell(GridOf(frame), 3, 1);
    Command(1138);
    const std::string file = Work("chain.xrdio");
    ASSERT_TRUE(std::filesystem::exists(file)) << Boxes();
    Command(7036);
    ASSERT_TRUE(TableFrames().empty());
    Command(5050);
    ASSERT_EQ(TableFrames().size(), 1u) << Boxes();
    frame = TableFrames()[0];
    r = static_cast<GraphReport*>(GetProp(frame, KTI_PROP_TABLE_DATA_OFFSET));
    ASSERT_NE(r, nullptr);
    lay = static_cast<jq::TableLayout*>(r->tableData);
    ASSERT_NE(lay, nullptr);
    EXPECT_EQ(lay->widths[1], 211);
    EXPECT_EQ(r->refTermRe, 50.0f);
    HWND grid = GridOf(frame);
    // The saved format (five places) on the engine's value; scikit-rf's S21 at that point.
    const std::string cell = Cell(grid, 3, 1);
    ASSERT_NE(cell.find('.'), std::string::npos) << cell;
    EXPECT_EQ(std::min(cell.find('E'), cell.size()) - cell.find('.') - 1, 5u) << cell << " was " << before;
    EXPECT_NEAR(std::atof(cell.c_str()), ChainS21()[3].second, 1e-4) << cell;
    EXPECT_EQ(SendMessage(grid, GRM_GETCOLWIDTH, 1, 0), 211);
    EXPECT_EQ(size_t(SendMessage(grid, GRM_ROWCOUNT, 0, 0)), ChainS21().size());
    const auto* map = static_cast<const jq::TraceMapEntry*>(GetProp(grid, "TraceMap"));
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map[0].count, 1);
    EXPECT_EQ(map[0].index, 0);
    EXPECT_EQ(map[1].index, -2);
    RECT p{};
    GetWindowRect(frame, &p);
    MapWindowPoints(nullptr, GetParent(frame), reinterpret_cast<POINT*>(&p), 2);
    EXPECT_EQ(p.left, 20);
    EXPECT_EQ(p.top, 30);
    EXPECT_EQ(p.right - p.left, 360);
    // The table's own save appends it to the reports already in the file.
    SendMessage(GetParent(grid), WM_COMMAND, 1137, 0);
    Command(7036);
    Command(5050);
    EXPECT_EQ(TableFrames().size(), 2u) << Boxes();
}

// Batch analysis: the circuits chosen together are each opened and analysed to its end, in turn;
// one circuit alone is not a batch.
TEST_F(FrontEnd, ABatchAnalysesEveryChosenCircuit) {
    ASSERT_TRUE(Start());
    RegisterProject();
    const char pad[] =
        "SYS\nA: ATTE* 1 2 ATTENUATION=3dB\nF: 2POR 1 2\nEND\nSOURCE\nSRC: FREQ STEP 1GHZ 2GHZ 0.5GHZ\nEND\n";
    ASSERT_NE(Open(WriteCircuit("pad1.sph", pad)), nullptr);
    WriteCircuit("pad2.sph", pad);
    std::string answer, title;
    ModalHook previous = SetModalHook([&](const ModalRequest& r) {
        if (r.kind != ModalRequest::FileDialog) return previous ? previous(r) : -1;
        title = r.caption;
        AnswerFileDialog(answer.c_str());
        return int(IDOK);
    });
    answer = Work("pad2.sph");
    SendMessage(CircuitFrame(), WM_COMMAND, 65535, 0);
    PumpMessages();
    EXPECT_EQ(title, "Select Circuit Files For Batch Mode");
    EXPECT_NE(Boxes().find("Please Select At Least Two Files For Batch Mode"), std::string::npos) << Boxes();
    EXPECT_FALSE(std::filesystem::exists(Work("pad2.sig")));
    answer = env.path("work") + " pad1.sph pad2.sph";
    SendMessage(CircuitFrame(), WM_COMMAND, 65535, 0);
    PumpMessages();
    SetModalHook(previous);
    EXPECT_TRUE(std::filesystem::exists(Work("pad1.sig"))) << "the first circuit was not analysed: " << Boxes();
    EXPECT_TRUE(std::filesystem::exists(Work("pad2.sig"))) << Boxes();
    EXPECT_EQ(EditorText(), pad);
    EXPECT_EQ(TopWindow("System Analysis"), nullptr) << "each completed run closed its dialog";
}

// Load All of the Load Saved Reports dialog: what can be evaluated comes back, a report saved
// maximised maximised and on top; the reports that cannot are told, one or more.
TEST_F(FrontEnd, TheLoadSavedReportsDialogLoadsAllAndTellsWhatFailed) {
    ASSERT_TRUE(Start());
    RegisterProject();
    ASSERT_NE(Open(WriteCircuit("chain.sph", kChain)), nullptr);
    Analyse();
    ASSERT_NO_FATAL_FAILURE(GraphOfS21());
    ShowWindow(GraphReports()[0]->frame, SW_MAXIMIZE);
    for (int bad : {1, 2}) {
        SCOPED_TRACE(bad);
        const GraphReport* good = GraphReports()[0];
        for (int i = 0; i < bad; ++i) ASSERT_NO_FATAL_FAILURE(GraphOfS21());
        // Responses the results do not hold, as from another simulator.
        for (GraphReport* r : GraphReports())
            if (r != good) std::snprintf(r->responses[0].expression, 64, "%s", "Q99 dB;");
        Command(1138);
        Command(7036);
        ASSERT_TRUE(GraphReports().empty());
        boxes->answers = {1344};  // "Load &All"
        Command(5055);
        EXPECT_NE(Boxes().find("[REPORTDISPLAY]"), std::string::npos) << Boxes();
        ASSERT_EQ(GraphReports().size(), 1u) << Boxes();
        EXPECT_TRUE(IsZoomed(GraphReports()[0]->frame));
        EXPECT_EQ(dynamic_cast<MDIFrameWnd*>(GetMainWnd())->MDIGetActiveHwnd(), GraphReports()[0]->frame);
        EXPECT_NE(Boxes().find(bad == 1 ? "Failed to load report due to simulator mismatch\n and/or data extraction "
                                          "failure."
                                        : "Some reports could not be loaded due to simulator mismatch\n and/or "
                                          "data extraction failure."),
                  std::string::npos)
            << Boxes();
        boxes->requests.clear();
    }
}

// A save that fails half way (the device full) says so and keeps the reports saved before.
TEST_F(FrontEnd, ASaveOnAFullDeviceKeepsTheEarlierReportFile) {
    ASSERT_TRUE(Start());
    RegisterProject();
    ASSERT_NE(Open(WriteCircuit("chain.sph", kChain)), nullptr);
    Analyse();
    ASSERT_NO_FATAL_FAILURE(GraphOfS21());
    Command(1138);
    const std::string file = Work("chain.xrdio");
    const std::string before = ReadAll(file);
    ASSERT_FALSE(before.empty());
    ASSERT_NO_FATAL_FAILURE(GraphOfS21());
    plat::testing::SetSaveWriteHook([](long long, size_t) { return ENOSPC; });
    Command(1138);
    plat::testing::SetSaveWriteHook(nullptr);
    EXPECT_NE(Boxes().find("Error During Report Writing"), std::string::npos) << Boxes();
    EXPECT_EQ(ReadAll(file), before);
}

// An audit file that cannot take the run's tables says so once, with what the system said, and
// stays as it was.
TEST_F(FrontEnd, AnAuditFileThatCannotGrowSaysSoOnce) {
    ASSERT_TRUE(Start());
    ASSERT_TRUE(IniWriteString("GlobalSettings", "OutputFile", "TRUE"));
    RegisterProject();
    ASSERT_NE(Open(WriteCircuit("chain.sph", std::string(kChain) + "OUT\nPRI F SdB\nEND\n")), nullptr) << Boxes();
    const std::string audit = Work("chain.aud");
    const std::string stamp = ReadAll(audit);
    ASSERT_EQ(::chmod(audit.c_str(), 0444), 0);
    Analyse();
    EXPECT_EQ(Boxes(), "The audit file could not be written:\n" + audit + ": " + std::strerror(EACCES) + "\n");
    EXPECT_EQ(ReadAll(audit), stamp);
}

// The audit file starts afresh with one stamp at every open; in command-test mode each run
// appends the table of each print request, with the engine's values.
TEST_F(FrontEnd, TheAuditFileHoldsTheStampAndThePrintRequestsOfARun) {
    ASSERT_TRUE(Start());
    ASSERT_TRUE(IniWriteString("GlobalSettings", "OutputFile", "TRUE"));
    RegisterProject();
    const std::string circuit =
        WriteCircuit("chain.sph", std::string(kChain) + "OUT\nPRI F SdB\nPRI F S GD\nPRI F S2\nEND\n");
    ASSERT_NE(Open(circuit), nullptr) << Boxes();
    ASSERT_NE(Open(circuit), nullptr) << Boxes();
    const std::string audit = Work("chain.aud");
    const std::string stamp = ReadAll(audit);
    EXPECT_EQ(stamp.rfind(GetSimulatorName(), 0), 0u) << stamp;
    EXPECT_NE(stamp.find(std::string(14, ' ')), std::string::npos) << stamp;
    EXPECT_EQ(stamp.find("\n\n"), stamp.size() - 2) << "one stamp, ended by two line feeds";
    Analyse();
    const std::string text = ReadAll(audit);
    ASSERT_EQ(text.rfind(stamp, 0), 0u);
    std::istringstream lines(text.substr(stamp.size()));
    std::vector<std::string> l;
    for (std::string line; std::getline(lines, line);) l.push_back(line);
    ASSERT_GE(l.size(), 8u) << text;
    EXPECT_EQ(l[0], std::string(120, '='));
    EXPECT_EQ(l[1], std::string(120, '-'));
    std::string titles;
    for (const char* t : {"Freq", "S11 dB", "S21 dB", "S12 dB", "S22 dB"})
        titles += std::string(24 - std::strlen(t), ' ') + t;
    EXPECT_EQ(l[3], titles);
    EXPECT_EQ(l[4].substr(0, 24), std::string(19, ' ') + "(GHz)") << l[4];
    const auto s21 = ChainS21();
    size_t row = 6;
    for (const auto& [f, db] : s21) {
        ASSERT_LT(row, l.size());
        ASSERT_EQ(l[row].size(), 120u) << l[row];
        EXPECT_NEAR(std::atof(l[row].substr(0, 24).c_str()), f / 1e9, 1e-9) << l[row];
        EXPECT_NEAR(std::atof(l[row].substr(48, 24).c_str()), db, 0.0006) << l[row];
        ++row;
    }
    // The gain request asks for responses the engine does not have: its first one is refused by
    // name, and its section holds nothing.
    EXPECT_EQ(text.substr(text.size() - 6), "\n\n\n\n\n\n") << text;
    EXPECT_NE(Boxes().find("Invalid command: Mag(KCSO(CKT=F))"), std::string::npos) << Boxes();
    // The group delay of the S request, GD21, is the delay from port 1 to port 2.
    EXPECT_EQ(Boxes().find("Invalid command: GD21"), std::string::npos) << Boxes();
    EXPECT_NE(text.find("                      GD\n"), std::string::npos) << "its column in the table: " << text;
}

// An audit file that cannot be started is told, with the system's cause; the circuit opens.
TEST_F(FrontEnd, AnAuditStampThatCannotBeWrittenIsTold) {
    ASSERT_TRUE(Start());
    RegisterProject();
    const std::string circuit = WriteCircuit("chain.sph", kChain);
    plat::testing::SetSaveWriteHook([](long long, size_t) { return ENOSPC; });
    Document* d = Open(circuit);
    plat::testing::SetSaveWriteHook(nullptr);
    EXPECT_NE(d, nullptr);
    EXPECT_NE(Boxes().find("The audit file could not be started:\n" + Work("chain.aud") + ": " + std::strerror(ENOSPC)),
              std::string::npos)
        << Boxes();
}

// In command-test mode a run also appends every open table with its banner; the notice block
// closes the file when the circuit closes.
TEST_F(FrontEnd, TheAuditFileTakesTheOpenTablesAndEndsWithTheNotice) {
    ASSERT_TRUE(Start());
    ASSERT_TRUE(IniWriteString("GlobalSettings", "OutputFile", "TRUE"));
    RegisterProject();
    ASSERT_NE(Open(WriteCircuit("chain.sph", kChain)), nullptr) << Boxes();
    Analyse();
    ASSERT_NO_FATAL_FAILURE(TableOfS21());
    ASSERT_EQ(TableFrames().size(), 1u) << Boxes();
    const std::string audit = Work("chain.aud");
    const std::string before = ReadAll(audit);
    Analyse();
    const std::string table = ReadAll(audit).substr(before.size());
    std::istringstream in(table);
    std::vector<std::string> l;
    for (std::string line; std::getline(in, line);) l.push_back(line);
    ASSERT_GE(l.size(), 8u) << table;
    EXPECT_EQ(l[0], std::string(92, '='));
    EXPECT_EQ(l[1].rfind(GetSimulatorName(), 0), 0u) << l[1];
    EXPECT_EQ(l[2].rfind("TOLVEX CORPORATION", 0), 0u) << l[2];
    EXPECT_EQ(l[4], std::string(92, '-'));
    EXPECT_EQ(table.find('\r'), std::string::npos) << "line feeds only";
    EXPECT_EQ(table.substr(table.size() - 2), "\n\n");
    // The table's first row: the frequency and S21 as the grid shows them.
    std::string row = Cell(GridOf(TableFrames()[0]), 0, 1);
    row.erase(0, row.find_first_not_of(' '));
    ASSERT_FALSE(row.empty());
    bool found = false;
    for (const std::string& line : l) found = found || line.find(row) != std::string::npos;
    EXPECT_TRUE(found) << row << " in\n" << table;
    Command(7036);
    SendMessage(CircuitFrame(), WM_CLOSE, 0, 0);
    PumpMessages();
    const std::string closed = ReadAll(audit);
    EXPECT_EQ(closed.rfind(table), before.size()) << "the tables stay, the notice follows";
    EXPECT_NE(closed.find("\nTOLVEX CORPORATION. All rights reserved.", before.size() + table.size()),
              std::string::npos)
        << closed.substr(before.size() + table.size());
    EXPECT_NE(closed.back(), '\n') << "no line end after the last notice line";
}

// The data tables' own commands, as the table menu, its dialogs and the Settings menu reach them.
class TableCommands : public FrontEnd {
protected:
    void SetUp() override {
        FrontEnd::SetUp();
        ASSERT_TRUE(Start());
        RegisterProject();
        ASSERT_NE(Open(WriteCircuit("chain.sph", kChain)), nullptr);
        Analyse();
    }
    // A table of the responses in dB through the report dialog; its frame.
    HWND Table(const std::vector<std::string>& responses) {
        const std::vector<HWND> before = TableFrames();
        Command(5005);
        HWND dlg = TopWindow("System Analysis Reports");
        EXPECT_NE(dlg, nullptr);
        if (!dlg) return nullptr;
        Choose(dlg, kDomain, "Sweep");
        Choose(dlg, kOutput, "Data Table");
        for (const std::string& r : responses) {
            Choose(dlg, kResponse, r);
            Choose(dlg, kFunction, "dB");
            SendMessage(dlg, WM_COMMAND, kAdd, 0);
        }
        SendMessage(dlg, WM_COMMAND, kDisplay, 0);
        PumpMessages();
        for (HWND f : TableFrames())
            if (std::find(before.begin(), before.end(), f) == before.end()) return f;
        ADD_FAILURE() << "no new table " << Boxes();
        return nullptr;
    }
    static LRESULT TableCommand(HWND frame, int id) {
        // From the table's own menu: the right click that opens it makes the table the active one.
        SendMessage(GetParent(frame), WM_MDIACTIVATE, WPARAM(frame), 0);
        const LRESULT r = SendMessage(GetParent(GridOf(frame)), WM_COMMAND, WPARAM(id), 0);
        PumpMessages();
        return r;
    }
    static jq::TableLayout* Layout(HWND frame) {
        auto* r = static_cast<GraphReport*>(GetProp(frame, KTI_PROP_TABLE_DATA_OFFSET));
        return r ? static_cast<jq::TableLayout*>(r->tableData) : nullptr;
    }
    // Places after the point of a cell's first number.
    static int Places(const std::string& cell) {
        const size_t dot = cell.find('.');
        if (dot == std::string::npos) return 0;
        size_t end = dot + 1;
        while (end < cell.size() && std::isdigit(static_cast<unsigned char>(cell[end]))) ++end;
        return int(end - dot - 1);
    }
    static std::string FontFace(HWND grid) {
        LOGFONT lf{};
        auto font = reinterpret_cast<HFONT>(SendMessage(grid, WM_GETFONT, 0, 0));
        return font && GetObject(font, sizeof lf, &lf) ? lf.lfFaceName : "<none>";
    }
    static bool Shown(HWND d, int id) { return (GetWindowLongPtr(GetDlgItem(d, id), GWL_STYLE) & WS_VISIBLE) != 0; }
    static void ChooseFace(HWND d, const char* face, const char* size) {
        SendDlgItemMessage(d, FONT_FACE, CB_SETCURSEL,
                           WPARAM(SendDlgItemMessage(d, FONT_FACE, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(face))), 0);
        SendDlgItemMessage(d, FONT_SIZE, CB_SETCURSEL,
                           WPARAM(SendDlgItemMessage(d, FONT_SIZE, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(size))), 0);
    }
    // A double click on a cell of the grid, as the view hands it on.
    static void DoubleClick(HWND grid, int row, int column) {
        RECT rc{};
        GetClientRect(grid, &rc);
        for (int y = 0; y < rc.bottom; y += 2)
            for (int x = 0; x < rc.right; x += 3)
                if (DWORD(SendMessage(grid, GRM_CELLAT, 0, MAKELPARAM(x, y))) == DWORD(MAKELONG(column, row))) {
                    MSG m{};
                    m.hwnd = grid;
                    m.message = WM_LBUTTONDBLCLK;
                    m.lParam = MAKELPARAM(x, y);
                    Wnd::FromHandle(GetParent(grid))->PreTranslateMessage(&m);
                    PumpMessages();
                    return;
                }
        ADD_FAILURE() << "no cell " << row << "," << column << " on the grid";
    }
};

// The unit dialog of a double-clicked column: Apply makes that column's cells and title anew
// with the chosen format, and no other column changes.
TEST_F(TableCommands, TheUnitDialogAppliesItsFormatToTheColumnClicked) {
    HWND frame = Table({"S21", "S11"});
    ASSERT_NE(frame, nullptr);
    HWND grid = GridOf(frame);
    const std::string other = Cell(grid, 3, 2);
    ASSERT_NO_FATAL_FAILURE(DoubleClick(grid, 3, 1));
    HWND dlg = TopWindow("Table Unit Format");
    ASSERT_NE(dlg, nullptr) << Boxes();
    int precision = 0;
    SendDlgItemMessage(dlg, 1404, GM_GETVALUE, 0, LPARAM(&precision));
    EXPECT_EQ(precision, Places(Cell(grid, 3, 1))) << Cell(grid, 3, 1);
    // The column is selected whole.
    EXPECT_EQ(DWORD(SendMessage(grid, GRM_GETSELECTION, 0, 0)), DWORD(MAKELONG(1, 0xFFFF)));
    for (const auto& [places, scientific] : {std::pair{5, false}, std::pair{2, true}}) {
        SCOPED_TRACE(places);
        // As typed: each change tells the dialog, which moves the other field's limit.
        int width = 14;
        SendDlgItemMessage(dlg, 1402, GM_SETVALUE, 0, LPARAM(&width));
        SendMessage(dlg, WM_COMMAND, MAKEWPARAM(1402, EN_CHANGE), LPARAM(GetDlgItem(dlg, 1402)));
        SendDlgItemMessage(dlg, 1404, GM_SETVALUE, 0, LPARAM(&places));
        SendMessage(dlg, WM_COMMAND, MAKEWPARAM(1404, EN_CHANGE), LPARAM(GetDlgItem(dlg, 1404)));
        CheckDlgButton(dlg, 1406, scientific ? BST_CHECKED : BST_UNCHECKED);
        SendMessage(dlg, WM_COMMAND, IDOK, 0);
        PumpMessages();
        const std::string cell = Cell(grid, 3, 1);
        EXPECT_EQ(Places(cell), places) << cell;
        EXPECT_EQ(cell.find('E') != std::string::npos, scientific) << cell;
        EXPECT_NEAR(std::atof(cell.c_str()), ChainS21()[3].second, 0.6 * std::pow(10.0, 1 - places) + 1e-4) << cell;
        EXPECT_EQ(Layout(frame)->formats[1].units.precision, places);
        EXPECT_EQ(Cell(grid, 3, 2), other);
    }
    SendMessage(dlg, WM_COMMAND, IDCANCEL, 0);
    PumpMessages();
    EXPECT_EQ(TopWindow("Table Unit Format"), nullptr);
}

// Update All puts the dialog's format on every open table; with Use Default Units it puts the
// stored defaults instead; Save & Close stores them.
TEST_F(TableCommands, UpdateAllReachesEveryTableAndDefaultUnitsComeFromTheSettings) {
    HWND first = Table({"S21"}), second = Table({"S21", "S11"});
    ASSERT_TRUE(first && second);
    auto placesEverywhere = [&](int places) {
        for (HWND f : {first, second})
            for (int c : {1, 2})
                if (c < 2 || f == second) { EXPECT_EQ(Places(Cell(GridOf(f), 2, c)), places) << Cell(GridOf(f), 2, c); }
    };
    struct Step {
        const char* width;
        const char* precision;
        bool defaults;
        int button;
        int placesAfter;  // -1: not checked
    };
    std::vector<Step> steps;
    size_t at = 0;
    ModalHook previous = SetModalHook([&](const ModalRequest& r) -> int {
        if (r.templateName != "TABLEGLOBUNIT") return previous ? previous(r) : -1;
        HWND d = CurrentModalDialog();
        if (at > 0 && steps[at - 1].placesAfter >= 0) placesEverywhere(steps[at - 1].placesAfter);
        if (at == steps.size()) return IDCANCEL;
        const Step& s = steps[at++];
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, 3)));
        if (s.defaults != (IsDlgButtonChecked(d, 1355) == BST_CHECKED)) {
            CheckDlgButton(d, 1355, s.defaults ? BST_CHECKED : BST_UNCHECKED);
            SendMessage(d, WM_COMMAND, MAKEWPARAM(1355, BN_CLICKED), LPARAM(GetDlgItem(d, 1355)));
        }
        EXPECT_EQ(IsWindowEnabled(GetDlgItem(d, 1402)), !s.defaults);
        if (!s.defaults) {
            SetDlgItemText(d, 1402, s.width);
            SetDlgItemText(d, 1404, s.precision);
        }
        return s.button;
    });
    steps = {{"12", "6", false, 3, 6}, {"12", "6", false, IDOK, -1}};
    Command(496);
    int autoUnits = -1, scientific = -1, width = 0, precision = 0;
    INIReadTableUnits(&autoUnits, &scientific, &width, &precision);
    EXPECT_EQ(width, 12);
    EXPECT_EQ(precision, 6);
    EXPECT_EQ(autoUnits, 0);
    // Typed values beyond the limits are cut to them when read.
    steps = {{"8", "1", false, 3, 1}, {"", "", true, 3, 6}, {"20", "12", false, 3, 10}};
    at = 0;
    Command(496);
    SetModalHook(previous);
    EXPECT_EQ(at, steps.size());
}

// The table's Font command: the chosen font on the grid, kept by the report and, with SaveFont
// on, stored for the tables made after it.
TEST_F(TableCommands, AChosenFontIsShownStoredAndTakenByANewTable) {
    HWND frame = Table({"S21"});
    ASSERT_NE(frame, nullptr);
    ModalHook previous = SetModalHook([&](const ModalRequest& r) -> int {
        if (r.templateName != "FONTDLG") return previous ? previous(r) : -1;
        HWND d = CurrentModalDialog();
        EXPECT_FALSE(Shown(d, FONT_APPLY)) << "Apply is the default font's";
        EXPECT_FALSE(Shown(d, FONT_COLOUR)) << "a table's text has no colour of its own";
        EXPECT_EQ(GetWindowTextString(GetDlgItem(d, 1141)), "&Make Default Font");
        ChooseFace(d, "Courier New", "24");
        return IDOK;
    });
    TableCommand(frame, 1192);
    SetModalHook(previous);
    EXPECT_EQ(FontFace(GridOf(frame)), "Courier New");
    auto* r = static_cast<GraphReport*>(GetProp(frame, KTI_PROP_TABLE_DATA_OFFSET));
    EXPECT_STREQ(r->traceLegendFont.lfFaceName, "Courier New");
    LOGFONT stored{};
    int points = 0;
    ReadINIFont("TableFont", &stored, &points);
    EXPECT_STREQ(stored.lfFaceName, "Courier New");
    HWND next = Table({"S21"});
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(FontFace(GridOf(next)), "Courier New");
}

// The default table font: Apply puts the font shown on every open table and leaves the dialog
// open; only OK stores it.
TEST_F(TableCommands, TheDefaultFontsApplyReachesEveryOpenTable) {
    HWND first = Table({"S21"}), second = Table({"S11"});
    ASSERT_TRUE(first && second);
    int round = 0;
    ModalHook previous = SetModalHook([&](const ModalRequest& r) -> int {
        if (r.templateName != "FONTDLG") return previous ? previous(r) : -1;
        HWND d = CurrentModalDialog();
        switch (round++) {
        case 0:
            EXPECT_TRUE(Shown(d, FONT_APPLY));
            EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, FONT_APPLY)));
            EXPECT_FALSE(Shown(d, FONT_COLOUR));
            EXPECT_FALSE(Shown(d, 1141));
            ChooseFace(d, "Times New Roman", "12");
            return FONT_APPLY;
        case 1:
            EXPECT_EQ(FontFace(GridOf(first)), "Times New Roman");
            EXPECT_EQ(FontFace(GridOf(second)), "Times New Roman");
            return IDCANCEL;
        default: ChooseFace(d, "Courier New", "10"); return IDOK;
        }
    });
    Command(497);
    LOGFONT stored{};
    int points = 0;
    ReadINIFont("TableFont", &stored, &points);
    EXPECT_STRNE(stored.lfFaceName, "Times New Roman") << "a cancelled dialog stores nothing";
    Command(497);
    SetModalHook(previous);
    EXPECT_EQ(round, 3);
    ReadINIFont("TableFont", &stored, &points);
    EXPECT_STREQ(stored.lfFaceName, "Courier New");
    EXPECT_EQ(FontFace(GridOf(first)), "Times New Roman") << "OK does not change the open tables";
}

// Copy to File: the banner, the table and the notice at its end, with CR LF; a write that fails
// says so and leaves the earlier file.
TEST_F(TableCommands, CopyToFileWritesTheTableAndTheNotice) {
    HWND frame = Table({"S21"});
    ASSERT_NE(frame, nullptr);
    const std::string path = Work("s21 table.txt");
    ModalHook previous = SetModalHook([&](const ModalRequest& r) -> int {
        if (r.kind != ModalRequest::FileDialog) return previous ? previous(r) : -1;
        EXPECT_EQ(r.caption, "Save As");
        EXPECT_EQ(r.text, "chain.txt");
        AnswerFileDialog(path.c_str());
        return IDOK;
    });
    TableCommand(frame, 487);
    const std::string text = ReadAll(path);
    ASSERT_FALSE(text.empty()) << Boxes();
    EXPECT_EQ(text.rfind(std::string(92, '=') + "\r\n", 0), 0u);
    std::string row = Cell(GridOf(frame), 0, 1);
    row.erase(0, row.find_first_not_of(' '));
    EXPECT_NE(text.find(row), std::string::npos) << row;
    const std::string notice =
        "\r\n\r\nWritten by " + std::string(GetSimulatorName()) + ".\r\nTOLVEX CORPORATION. All rights reserved.";
    ASSERT_GE(text.size(), notice.size());
    EXPECT_EQ(text.substr(text.size() - notice.size()), notice);
    EXPECT_EQ(text.find("\n\r\n\r\n"), text.size() - notice.size() - 1) << "the table ends just before";
    plat::testing::SetSaveWriteHook([](long long, size_t) { return ENOSPC; });
    TableCommand(frame, 487);
    plat::testing::SetSaveWriteHook(nullptr);
    SetModalHook(previous);
    EXPECT_NE(Boxes().find("Cannot open this file."), std::string::npos) << Boxes();
    EXPECT_EQ(ReadAll(path), text);
}

// Modify Report: each response's columns keep their widths and formats where the response
// gives as many columns as before, wherever the edits moved it; new responses start afresh.
TEST_F(TableCommands, ModifyKeepsTheColumnsOfEachResponse) {
    const int kDelete = 1461, kReplace = 1465;
    struct Case {
        const char* name;
        int button;  // 0: Display alone
        std::vector<std::string> replacing;
        std::vector<int> precisions;  // by column after the modify, from 1; -1 a new column
    } cases[] = {
        {"unchanged", 0, {}, {1, 5}},
        {"first deleted", kDelete, {}, {5}},
        {"first replaced by two", kReplace, {"S21", "S12"}, {1, -1, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HWND frame = Table({"S21", "S11"});
        ASSERT_NE(frame, nullptr);
        jq::TableLayout* lay = Layout(frame);
        lay->formats[1].units.precision = 1;
        lay->formats[2].units.precision = 5;
        SendMessage(GridOf(frame), GRM_SETCOLWIDTH, 2, 177);
        SendMessage(GetParent(GridOf(frame)), WM_COMMAND, MAKEWPARAM(101, 23), 0);  // the width as a drag leaves it
        TableCommand(frame, 1136);
        HWND dlg = TopWindow("Modify System Analysis Report");
        ASSERT_NE(dlg, nullptr) << Boxes();
        if (c.button) {
            if (!c.replacing.empty()) Choose(dlg, kFunction, "dB");
            SendDlgItemMessage(dlg, kGrid, GRM_SETANCHOR, 0, MAKELONG(0xFFFF, 0));
            SendDlgItemMessage(dlg, kGrid, GRM_SETEND, 0, MAKELONG(0xFFFF, 0));
            HWND list = GetDlgItem(dlg, kResponse);
            SendMessage(list, LB_SETSEL, 0, -1);
            for (const std::string& r : c.replacing)
                SendMessage(list, LB_SETSEL, 1, SendMessage(list, LB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(r.c_str())));
            SendMessage(dlg, WM_COMMAND, c.button, 0);
        }
        SendMessage(dlg, WM_COMMAND, kDisplay, 0);
        PumpMessages();
        HWND grid = GridOf(frame);
        lay = Layout(frame);
        ASSERT_NE(lay, nullptr);
        for (size_t k = 0; k < c.precisions.size(); ++k) {
            const int col = int(k) + 1;
            if (c.precisions[k] < 0) continue;
            EXPECT_EQ(Places(Cell(grid, 2, col)), c.precisions[k]) << "column " << col << ": " << Cell(grid, 2, col);
            const bool s11 = c.precisions[k] == 5;
            if (s11) {
                EXPECT_EQ(SendMessage(grid, GRM_GETCOLWIDTH, WPARAM(col), 0), 177);
                EXPECT_EQ(lay->widths[col], 177);
            }
        }
        const auto* map = static_cast<const jq::TraceMapEntry*>(GetProp(grid, "TraceMap"));
        ASSERT_NE(map, nullptr);
        for (size_t k = 0; k < c.precisions.size(); ++k) {
            EXPECT_EQ(map[k].count, 1);
            EXPECT_EQ(map[k].index, int(k));
        }
        EXPECT_EQ(map[c.precisions.size()].index, -2);
        SendMessage(frame, WM_CLOSE, 0, 0);
        PumpMessages();
    }
}

// Accumulating analyses: each adds its columns at the end until the grid's 40 are full, then the
// oldest go, told once. Modifying the report afterwards rebuilds one column per response, in the
// widths and formats of the newest ones.
TEST_F(TableCommands, AccumulationKeepsTheNewestColumnsAndModifyTakesTheirFormats) {
    HWND frame = Table({"S21", "S11"});
    ASSERT_NE(frame, nullptr);
    HWND grid = GridOf(frame);
    auto* r = static_cast<GraphReport*>(GetProp(frame, KTI_PROP_TABLE_DATA_OFFSET));
    Command(3025);  // Accumulate
    const char* notice = "Number of columns in table exceeds maximum (40). Oldest columns will be removed.";
    auto told = [&] {
        const std::string all = Boxes();
        int n = 0;
        for (size_t at = all.find(notice); at != std::string::npos; at = all.find(notice, at + 1)) ++n;
        return n;
    };
    for (int run = 2; run <= 21; ++run) {
        Analyse();
        ASSERT_EQ(r->traceCount, std::min(2 * run, 39)) << run;
        EXPECT_EQ(told(), 2 * run > 39 ? 1 : 0) << run;
    }
    // The newest analysis's columns are the last two; the map counts them.
    const auto* map = static_cast<const jq::TraceMapEntry*>(GetProp(grid, "TraceMap"));
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map[0].count, 1);
    EXPECT_EQ(map[1].count, 1);
    jq::TableLayout* lay = Layout(frame);
    ASSERT_NE(lay, nullptr);
    lay->formats[38].units.precision = 1;
    lay->formats[39].units.precision = 5;
    SendMessage(grid, GRM_SETCOLWIDTH, 39, 177);
    SendMessage(GetParent(grid), WM_COMMAND, MAKEWPARAM(101, 23), 0);  // the width as a drag leaves it
    TableCommand(frame, 1136);
    HWND dlg = TopWindow("Modify System Analysis Report");
    ASSERT_NE(dlg, nullptr) << Boxes();
    SendMessage(dlg, WM_COMMAND, kDisplay, 0);
    PumpMessages();
    r = static_cast<GraphReport*>(GetProp(frame, KTI_PROP_TABLE_DATA_OFFSET));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->traceCount, 2);
    grid = GridOf(frame);
    EXPECT_EQ(Places(Cell(grid, 2, 1)), 1) << Cell(grid, 2, 1);
    EXPECT_EQ(Places(Cell(grid, 2, 2)), 5) << Cell(grid, 2, 2);
    EXPECT_EQ(SendMessage(grid, GRM_GETCOLWIDTH, 2, 0), 177);
    Command(3025);  // Accumulate off again
}


}  // namespace

// The examples a first start copies into the home: each opens as a project from the folder that
// Open Examples starts in, netlists, and runs; its results are what its parts make.
TEST_F(FrontEnd, EachExampleOpensAsAProjectAndRuns) {
    UseProjectManager();
    ASSERT_TRUE(Start());
    const std::string examples = home + "/examples";
    EXPECT_EQ(app->GetProfileString("Brevinor", "ExamplesPath", ""), examples);
    bool enabled = false;  // Open Examples
    struct : CmdUI {
        bool* on = nullptr;
        void Enable(BOOL e) override { *on = e != FALSE; }
    } probe;
    probe.m_nID = 26468;
    probe.on = &enabled;
    app->OnCmdMsg(26468, CN_UPDATE_COMMAND_UI, &probe, nullptr);
    EXPECT_TRUE(enabled);
    struct Case {
        const char* name;
        const char* source;
        const char* domain;
        const char* response;
        const char* function;
    } cases[] = {{"rxchain", "SWP", "Sweep", "S21", "dB"},
                 {"modem", "SWEEP1", "Sweep", "BERP(BER)", "Real"},
                 {"rfgroup", "", "Time", "SP(OUT)", "Real"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(Open(examples + "/" + c.name + "/" + c.name + ".ssp"), nullptr) << Boxes();
        ASSERT_NE(CircuitFrame(), nullptr) << Boxes();
        EXPECT_NE(EditorText().find("SYS"), std::string::npos)
            << EditorText() << ReadAll(examples + "/" + c.name + "/" + c.name + ".log");
        Analyse();
        EXPECT_EQ(TopWindow("System Analysis"), nullptr) << Boxes() << ErrorLog();
        EXPECT_EQ(ErrorLog().find("ERROR"), std::string::npos) << ErrorLog();
        Command(5005);
        HWND dlg = TopWindow("System Analysis Reports");
        ASSERT_NE(dlg, nullptr) << Boxes();
        if (*c.source) Choose(dlg, kSource, c.source);
        Choose(dlg, kDomain, c.domain);
        Choose(dlg, kOutput, "Rectangular Plot");
        const size_t graphs = GraphReports().size();
        AddAndDisplay(dlg, c.response, c.function);
        ASSERT_EQ(GraphReports().size(), graphs + 1) << Boxes() << ErrorLog();
        const TraceVector* t = GraphReports().back()->traces[0];
        ASSERT_GT(t->pointCount, 1);
        const std::vector<double> y(t->yValues, t->yValues + t->pointCount);
        if (std::string(c.name) == "rxchain") {
            // The receiver's passband: 24 dB at its middle, 3 dB less at its edges.
            EXPECT_NEAR(*std::max_element(y.begin(), y.end()), 24, 0.01);
        } else if (std::string(c.name) == "modem") {
            // The error rate falls as the signal-to-noise ratio rises.
            for (size_t i = 1; i < y.size(); ++i) EXPECT_LT(y[i], y[i - 1]) << i;
        } else {
            // Ones and zeros through a matched amplifier of gain 2 and a 3 dB pad.
            EXPECT_GT(*std::max_element(y.begin(), y.end()), 1);
        }
        SendMessage(dlg, WM_COMMAND, IDCANCEL, 0);
        PumpMessages();
        // Closed without keeping the marks the rules check left, and with the reports.
        ModalHook previous = SetModalHook([&](const ModalRequest& r) -> int {
            if (r.kind == ModalRequest::Dialog && r.templateName == "SHUTDOWN") return IDOK;
            if (r.text.find("This schematic has changed") != std::string::npos) return IDNO;
            if (r.text.find("Discard all changes") != std::string::npos) return IDYES;
            return previous(r);
        });
        Command(26450);  // Close Project
        SetModalHook(previous);
        EXPECT_EQ(CircuitFrame(), nullptr) << Boxes();
    }
}
