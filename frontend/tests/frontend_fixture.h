#pragma once
// The desktop shell started as the program starts it, with the system simulator's front end in
// its Template List and, where a test wants one, a project window that answers the front end's
// notices as the project manager does.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "graphreport.h"
#include "ktitools.h"
#include "plat/app.h"
#include "plat/app/grid.h"
#include "plat/plat.h"
#include "plugkit/plugnotify.h"
#include "errlog.h"
#include "mainfrm.h"
#include "outpane.h"
#include "shell_fixture.h"

namespace fetest {

inline const char* const kProjectEntry =
    "Project,Project,Project,Project Files (*.ssp),.ssp,Brevinor.Project,Brevinor Project,Project.DLL,,EOP";
inline const char* const kMarrowelEntry =
    "Marrowel,SystemNetlist,System Netlist,System Netlist Files (*.sph),.sph,Brevinor.SystemNetlist,Brevinor System "
    "Netlist,JQ.DLL,,EOP";

// A lumped filter, a pad and a delay swept by an RF source (its S21 is known from scikit-rf).
inline const char kChain[] =
    "SYS\nL1: IND 1 2 L=8nH\nC1: CAP 2 0 C=3.2pF\nL2: IND 2 3 L=8nH\nA: ATTE* 3 4 ATTENUATION=2dB\n"
    "D: DELAY 4 5 T=0.2ns\nF: 2POR 1 5\nEND\nSOURCE\nSRC: FREQ STEP 0.5GHZ 3GHZ 0.25GHZ\nEND\n";

inline std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// What the project manager answers: the result word of each code, 0 for the others.
struct ProjectDouble {
    std::map<int, std::intptr_t> answers{{237, 1}, {330, 1}, {248, 0}};
    std::vector<int> codes;
    std::vector<std::string> texts;
};
inline ProjectDouble*& Project() {
    static ProjectDouble* p = nullptr;
    return p;
}
inline plat::LRESULT ProjectProc(plat::HWND w, plat::UINT m, plat::WPARAM wp, plat::LPARAM lp) {
    if (m == plat::WM_NOTIFY && Project()) {
        auto* n = reinterpret_cast<PluginNotify*>(lp);
        Project()->codes.push_back(int(n->code));
        Project()->texts.push_back(n->text && n->code == 234 ? n->text : "");
        auto it = Project()->answers.find(int(n->code));
        n->result = it == Project()->answers.end() ? 0 : it->second;
        return 1;
    }
    return plat::DefWindowProc(w, m, wp, lp);
}

// Chooses an entry of a dialog's list or combo box as a click does.
inline void ChooseEntry(plat::HWND dlg, int id, const std::string& text) {
    using namespace plat;
    HWND c = GetDlgItem(dlg, id);
    char cls[32] = "";
    GetClassName(c, cls, sizeof cls);
    const bool combo = std::string(cls) == kComboBoxClass;
    const LRESULT at =
        SendMessage(c, combo ? UINT(CB_FINDSTRINGEXACT) : UINT(LB_FINDSTRINGEXACT), WPARAM(-1), LPARAM(text.c_str()));
    ASSERT_GE(at, 0) << text;
    if (combo) {
        SendMessage(c, CB_SETCURSEL, WPARAM(at), 0);
    } else if (GetWindowLongPtr(c, GWL_STYLE) & LBS_EXTENDEDSEL) {
        SendMessage(c, LB_SETSEL, 0, -1);
        SendMessage(c, LB_SETSEL, 1, at);
    } else {
        SendMessage(c, LB_SETCURSEL, WPARAM(at), 0);
    }
    SendMessage(dlg, WM_COMMAND, MAKEWPARAM(id, 1), LPARAM(c));
}

class ShellWithFrontEnd : public schtest::ShellWithEditor {
protected:
    ProjectDouble project;
    plat::HWND projectWindow = nullptr;

    void SetUp() override {
        ShellWithEditor::SetUp();
        std::filesystem::create_symlink(std::string(BRV_LIB_DIR) + "/JQ.so", env.path("lib/JQ.so"));
        Set("Template List", "Template4", kMarrowelEntry);
        Set("Template List", "Simulator", "Marrowel");
        Project() = &project;
        // The shared tools keep the settings file they found first: this test's home's.
        SetINICktFileName(nullptr);
        // The quit that ended an earlier test's shell is not this one's.
        plat::MSG m;
        while (plat::PeekMessage(&m, nullptr, plat::WM_QUIT, plat::WM_QUIT, plat::PM_REMOVE)) {}
    }
    void TearDown() override {
        ShellWithEditor::TearDown();
        Project() = nullptr;
    }
    // The suite's project manager and the tools it runs, in place of the test's project window.
    void UseProjectManager() {
        for (const char* m : {"Project", "Arbolyn", "Versiq", "Tallory", "Sch2Wz", "Sch2Yq"})
            std::filesystem::create_symlink(std::string(BRV_LIB_DIR) + "/" + m + ".so",
                                            env.path(std::string("lib/") + m + ".so"));
        Set("Template List", "Template1", kProjectEntry);
        Set("Project", "SkipNetlist", "0");
    }
    // A project file around a top-level schematic of the work folder.
    std::string WriteProject(const std::string& name, const std::string& topLevel) const {
        const std::string path = Work(name + ".ssp");
        std::ofstream(path) << "[Project]\nProjectID=" << name << "\nProjectRelease=4.0\nProjectVersion=40\n"
                            << "DateCreated=01/02/24 03:04:05\nLastUpdated=\nTopLevelSchematic=" << Work(topLevel)
                            << "\nSimulator=1\nLocation=" << env.path("work/") << "\nRelativePath=\n\n[Search Paths]\n"
                            << "SearchPath0=" << env.path("work") << "\n[Setting]\n\n[Extra]\n\n";
        return path;
    }
    // A project window on the main window (and its command UI, for project mode).
    void RegisterProject(bool commandUI = false) {
        plat::WNDCLASS wc;
        if (!plat::GetClassInfo(nullptr, "FrontEndTestProject", &wc)) {
            wc = plat::WNDCLASS{};
            wc.lpfnWndProc = ProjectProc;
            wc.lpszClassName = "FrontEndTestProject";
            plat::RegisterClass(wc);
        }
        projectWindow = plat::CreateWindowEx(0, "FrontEndTestProject", "", plat::WS_POPUP, 0, 0, 10, 10, Main(),
                                             nullptr, nullptr, nullptr);
        plat::SetProp(Main(), "Project", projectWindow);
        if (commandUI) plat::SetProp(Main(), "ProjectCmdUI", projectWindow);
    }
    std::string WriteCircuit(const std::string& name, const std::string& text) {
        const std::string path = Work(name);
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    plat::Document* Open(const std::string& path) {
        plat::Document* d = app->OpenDocumentFile(path.c_str());
        plat::PumpMessages();
        return d;
    }
    plat::LRESULT Command(plat::UINT id) {
        const plat::LRESULT r = plat::SendMessage(Main(), plat::WM_COMMAND, id, 0);
        plat::PumpMessages();
        return r;
    }
    // The circuit frame, its editor control, and a top-level window of the process by title.
    plat::HWND CircuitFrame() const {
        auto* f = Main() ? static_cast<plat::Wnd*>(plat::GetProp(Main(), "Marrowel")) : nullptr;
        return f ? f->m_hWnd : nullptr;
    }
    plat::HWND FindChild(plat::HWND parent, const char* cls) const {
        struct Search {
            const char* cls;
            plat::HWND found = nullptr;
        } s{cls};
        plat::EnumChildWindows(
            parent,
            [](plat::HWND w, plat::LPARAM lp) -> plat::BOOL {
                auto* s = reinterpret_cast<Search*>(lp);
                char c[64] = "";
                plat::GetClassName(w, c, sizeof c);
                if (std::string(c) != s->cls) return plat::TRUE;
                s->found = w;
                return plat::FALSE;
            },
            plat::LPARAM(&s));
        return s.found;
    }
    // The path of the open circuit's document.
    std::string CircuitPath() const {
        auto* f = CircuitFrame() ? dynamic_cast<plat::FrameWnd*>(plat::Wnd::FromHandle(CircuitFrame())) : nullptr;
        plat::View* v = f ? f->GetActiveView() : nullptr;
        return v && v->GetDocument() ? v->GetDocument()->GetPathName() : std::string();
    }
    plat::HWND Editor() const { return CircuitFrame() ? FindChild(CircuitFrame(), "RICHEDIT") : nullptr; }
    std::string EditorText() const { return Editor() ? plat::GetWindowTextString(Editor()) : std::string(); }
    static plat::HWND TopWindow(const std::string& title) { return plat::FindWindow(nullptr, title.c_str()); }
    // The graph windows below the MDI client and the report each shows.
    std::vector<GraphReport*> GraphReports() const {
        std::vector<GraphReport*> out;
        plat::HWND client = CircuitFrame() ? plat::GetParent(CircuitFrame()) : nullptr;
        for (plat::HWND c = client ? plat::GetWindow(client, plat::GW_CHILD) : nullptr; c;
             c = plat::GetWindow(c, plat::GW_HWNDNEXT))
            if (std::intptr_t(plat::GetProp(c, KTI_PROP_MDICHILD_TYPE)) == 5)
                out.push_back(reinterpret_cast<GraphReport*>(plat::GetWindowLongPtr(c, GRAPH_LONG_REPORT)));
        return out;
    }
    // The text of a table cell as the grid holds it.
    static std::string Cell(plat::HWND grid, int row, int column) {
        std::vector<char> record(size_t(plat::SendMessage(grid, plat::GRM_ROWSIZE, 0, 0)) + 1, 0);
        if (!plat::SendMessage(grid, plat::GRM_GETROW, plat::WPARAM(row), plat::LPARAM(record.data())))
            return "<no row>";
        return std::string(record.data() + column * 125, strnlen(record.data() + column * 125, 125));
    }
    static plat::HWND GridOf(plat::HWND frame) {
        return plat::GetWindow(plat::GetWindow(frame, plat::GW_CHILD), plat::GW_CHILD);
    }
    // The table windows below the MDI client and the report each shows.
    std::vector<plat::HWND> TableFrames() const {
        std::vector<plat::HWND> out;
        plat::HWND client = CircuitFrame() ? plat::GetParent(CircuitFrame()) : nullptr;
        for (plat::HWND c = client ? plat::GetWindow(client, plat::GW_CHILD) : nullptr; c;
             c = plat::GetWindow(c, plat::GW_HWNDNEXT))
            if (std::intptr_t(plat::GetProp(c, KTI_PROP_MDICHILD_TYPE)) == 35) out.push_back(c);
        return out;
    }
    plat::HWND TableWindow() const {
        const std::vector<plat::HWND> frames = TableFrames();
        return frames.empty() ? nullptr : frames[0];
    }
    // The boxes and dialogs asked for so far, one a line.
    std::string Boxes() const {
        std::string all;
        for (const plat::ModalRequest& r : boxes ? boxes->requests : std::vector<plat::ModalRequest>{})
            all += (r.kind == plat::ModalRequest::MessageBox ? r.text : "[" + r.templateName + "]") + "\n";
        return all;
    }
    // The text of the main frame's status line.
    std::string StatusLine() const {
        auto* frame = dynamic_cast<plat::FrameWnd*>(plat::Wnd::FromHandle(Main()));
        plat::StatusBar* bar = frame ? frame->GetStatusBar() : nullptr;
        return bar ? bar->GetPaneText(0) : std::string("<no status bar>");
    }
    // Every line of the Program Messages pane, oldest first.
    static std::string ProgramMessages() {
        std::string all;
        auto* frame = dynamic_cast<shell::CMainFrame*>(plat::GetMainWnd());
        shell::COutputView* v = frame && frame->OutputPane() ? frame->OutputPane()->View() : nullptr;
        for (const std::string& l : v ? v->Lines() : std::deque<std::string>{}) all += l + "\n";
        return all;
    }
    // Every line of the Error Log, oldest first.
    static std::string ErrorLog() {
        std::string all;
        if (shell::CErrorLogTemplate* t = shell::ErrorLogTemplate(); t && t->m_pView)
            for (const std::string& l : t->m_pView->Lines()) all += l + "\n";
        return all;
    }
};

}  // namespace fetest
