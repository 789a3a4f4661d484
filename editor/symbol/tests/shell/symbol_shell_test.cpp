// The symbol editor bound by the shell under the offscreen platform, beside the schematic
// editor: a symbol opens in its own MDI child, is drawn, saved and closed; the close question
// and a failed or cancelled save keep a changed symbol open; the notices to the project
// manager; and a symbol and a schematic side by side keep their own undo and settings.
#include "shell_fixture.h"

#include <cerrno>
#include <fstream>
#include <sstream>

#include "edio.h"
#include "plat/savefile.h"
#include "plat/profile.h"
#include "plugnotify.h"

using namespace plat;
using namespace schtest;

namespace {

constexpr UINT kUndo = 1058, kSave = 25603;

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

int Count(const std::string& text, const std::string& line_start) {
    int n = 0;
    for (std::size_t at = text.find("\n" + line_start); at != std::string::npos;
         at = text.find("\n" + line_start, at + 1))
        ++n;
    return n;
}

// The project manager's window as the editors see it: every record is kept, and the answer to
// the question whether open schematics use a symbol is given.
std::vector<PluginNotify>* g_heard = nullptr;
std::intptr_t g_used = 0;
LRESULT ProjectProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NOTIFY && lp) {
        auto* n = reinterpret_cast<PluginNotify*>(lp);
        if (g_heard) g_heard->push_back(*n);
        if (n->code == 243) n->result = g_used;
        return 1;
    }
    return DefWindowProc(w, msg, wp, lp);
}

class SymbolEditor : public ShellWithEditor {
protected:
    const char* SymbolEditorFolder() const override { return BRV_SYMBOL_LIB_DIR; }

    void TearDown() override {
        g_heard = nullptr;
        ShellWithEditor::TearDown();
    }
    HWND Open(const std::string& name, const char* view_class = "SymbolView") {
        Document* d = app->OpenDocumentFile(Work(name).c_str());
        PumpMessages();
        return d ? FindView(view_class) : nullptr;
    }
    static LRESULT Command(HWND view, const std::string& line) {
        const LRESULT r = SendMessage(view, WM_SHELL_TEXT_COMMAND, 0, LPARAM(line.c_str()));
        PumpMessages();
        return r;
    }
    static void FrameCommand(HWND view, UINT id, WORD kind = 0) {
        SendMessage(GetParent(view), WM_COMMAND, MAKEWPARAM(id, kind), 0);
        PumpMessages();
    }
    void Activate(HWND view) {
        SendMessage(GetParent(GetParent(view)), WM_MDIACTIVATE, WPARAM(GetParent(view)), 0);
        PumpMessages();
    }
    // The line the editors wrote last into Program Messages.
    std::string LastLine() const {
        const auto& l = Frame()->OutputPane()->View()->Lines();
        return l.empty() ? std::string() : l.front();
    }
    // A window registered as the project manager's.
    HWND ProjectWindow() {
        WNDCLASS wc{};
        wc.lpfnWndProc = ProjectProc;
        wc.lpszClassName = "TestProjectWindow";
        RegisterClass(wc);
        HWND w = CreateWindow("TestProjectWindow", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        SetProp(Main(), "Project", w);
        g_heard = &heard;
        return w;
    }
    std::vector<PluginNotify> Heard(std::intptr_t code) const {
        std::vector<PluginNotify> out;
        for (const PluginNotify& n : heard)
            if (n.code == code) out.push_back(n);
        return out;
    }
    std::vector<PluginNotify> heard;
};

}  // namespace

TEST_F(SymbolEditor, OpensDrawsSavesAndClosesASymbol) {
    ASSERT_TRUE(Start());
    HWND v = Open("amp.sym");
    ASSERT_NE(v, nullptr);
    char title[256] = "";
    GetWindowText(GetParent(v), title, sizeof title);
    EXPECT_NE(std::string(title).find("amp"), std::string::npos) << title;
    EXPECT_EQ(Command(v, ":point 64 64;:point 96 96;:rectangle"), 0);
    EXPECT_EQ(Command(v, "rectangle"), -1);
    FrameCommand(v, kSave);
    const std::string saved = ReadAll(Work("amp.sym"));
    EXPECT_NE(saved.find("\nr 0 64 64 96 96\n"), std::string::npos) << saved;
    EXPECT_EQ(Count(saved, "port "), 2);
    SendMessage(GetParent(v), WM_CLOSE, 0, 0);
    PumpMessages();
    EXPECT_FALSE(IsWindow(v));
    EXPECT_TRUE(boxes->requests.empty());
}

TEST_F(SymbolEditor, AChangedSymbolStaysOpenWhenItsSaveIsCancelledOrFails) {
    ASSERT_TRUE(Start());
    HWND v = Open("amp.sym");
    ASSERT_NE(v, nullptr);
    const std::string earlier = ReadAll(Work("amp.sym"));
    Command(v, ":point 64 64;:point 96 96;:rectangle");
    // The close question answered Yes; the save dialog of a write without a name cancelled.
    Command(v, ":set basename amp");
    boxes->requests.clear();
    boxes->answers = {IDNO};
    SendMessage(GetParent(v), WM_CLOSE, 0, 0);
    PumpMessages();
    ASSERT_FALSE(IsWindow(v));
    ASSERT_EQ(boxes->requests.size(), 1u);
    EXPECT_NE(boxes->requests[0].text.find("This symbol has changed"), std::string::npos);

    v = Open("amp.sym");
    Command(v, ":point 64 64;:point 96 96;:rectangle");
    // A device that fills up: the earlier file stays, the window stays open, and the user is told.
    static long long room;
    room = 100;
    plat::testing::SetSaveWriteHook(
        [](long long written, size_t size) { return written + (long long)size > room ? ENOSPC : 0; });
    boxes->requests.clear();
    boxes->answers = {IDYES};
    SendMessage(GetParent(v), WM_CLOSE, 0, 0);
    PumpMessages();
    plat::testing::SetSaveWriteHook(nullptr);
    EXPECT_TRUE(IsWindow(v));
    EXPECT_EQ(ReadAll(Work("amp.sym")), earlier);
    ASSERT_EQ(boxes->requests.size(), 2u);
    EXPECT_NE(boxes->requests[1].text.find("Can't write file"), std::string::npos) << boxes->requests[1].text;
    // The symbol without a file: the save dialog cancelled keeps it open too.
    DocTemplate* symbol = nullptr;
    for (POSITION p = app->m_pDocManager->GetFirstDocTemplatePosition(); p;) {
        DocTemplate* t = app->m_pDocManager->GetNextDocTemplate(p);
        if (t->GetDocString(DocTemplate::filterExt) == ".sym") symbol = t;
    }
    ASSERT_NE(symbol, nullptr);
    ASSERT_NE(symbol->OpenDocumentFile(nullptr), nullptr);
    PumpMessages();
    HWND fresh = FindView("SymbolView");
    ASSERT_NE(fresh, v);
    Command(fresh, ":point 0 0;:point 32 32;:rectangle");
    boxes->requests.clear();
    boxes->answers = {IDYES, IDCANCEL};
    SendMessage(GetParent(fresh), WM_CLOSE, 0, 0);
    PumpMessages();
    ASSERT_GE(boxes->requests.size(), 2u);
    EXPECT_EQ(boxes->requests[1].kind, ModalRequest::FileDialog);
    EXPECT_TRUE(IsWindow(fresh));
}

TEST_F(SymbolEditor, TellsTheProjectManagerOfActivationAndOfPortChangesInAUsedSymbol) {
    ASSERT_TRUE(Start());
    HWND project = ProjectWindow();
    HWND amp = Open("amp.sym");
    HWND two = Open("two.sym");
    ASSERT_TRUE(amp && two);
    heard.clear();
    Activate(amp);
    const std::vector<PluginNotify> active = Heard(315);
    ASSERT_EQ(active.size(), 1u);
    EXPECT_EQ(active[0].sender, 110);
    EXPECT_EQ(active[0].window, GetParent(amp));
    auto* view = dynamic_cast<View*>(Wnd::FromHandle(amp));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(active[0].document, static_cast<void*>(view->GetDocument()));

    // A used symbol whose ports change: the recycle warning names the ports; Yes saves.
    g_used = 1;
    Command(amp, ":point 0 32;:port input extra");
    boxes->requests.clear();
    boxes->answers = {IDYES};
    heard.clear();
    FrameCommand(amp, kSave);
    ASSERT_EQ(boxes->requests.size(), 1u);
    EXPECT_NE(boxes->requests[0].text.find("recycle all open schematics"), std::string::npos);
    EXPECT_NE(boxes->requests[0].text.find("port or ports"), std::string::npos);
    EXPECT_EQ(Count(ReadAll(Work("amp.sym")), "port "), 3);
    ASSERT_EQ(Heard(241).size(), 1u);
    EXPECT_EQ(Heard(243).size(), 1u);
    // Ports unchanged: the warning without the port sentence; No saves nothing.
    Command(amp, ":point 192 192;:point 224 224;:rectangle");
    boxes->requests.clear();
    boxes->answers = {IDNO};
    FrameCommand(amp, kSave);
    ASSERT_EQ(boxes->requests.size(), 1u);
    EXPECT_EQ(boxes->requests[0].text.find("port or ports"), std::string::npos);
    EXPECT_EQ(ReadAll(Work("amp.sym")).find("224 224"), std::string::npos);
    // An unused symbol saves without a question.
    g_used = 0;
    boxes->requests.clear();
    FrameCommand(amp, kSave);
    EXPECT_TRUE(boxes->requests.empty());
    EXPECT_NE(ReadAll(Work("amp.sym")).find("224 224"), std::string::npos);
    RemoveProp(Main(), "Project");
    DestroyWindow(project);
}

TEST_F(SymbolEditor, ASymbolAndASchematicSideBySideKeepTheirOwnUndoAndSettings) {
    ASSERT_TRUE(Start());
    HWND sch = Open("amp.sch", "SchematicView");
    HWND sym = Open("amp.sym");
    ASSERT_TRUE(sch && sym);
    Activate(sym);
    Command(sym, ":set snapgridsize 8");
    Command(sym, ":point 64 64;:point 96 96;:rectangle");
    // The schematic keeps its own settings, has nothing to undo, and its undo leaves the
    // symbol's rectangle; the symbol's undo takes it away.
    Activate(sch);
    FrameCommand(sch, kUndo, 1);
    Command(sch, ":echo $snapgridsize");
    EXPECT_EQ(LastLine(), "16");
    Activate(sym);
    // The schematic editor's template drives only its own views: its Undo leaves the symbol
    // (were it the symbol's, the symbol's own Undo below would do the rectangle again).
    for (POSITION p = app->m_pDocManager->GetFirstDocTemplatePosition(); p;) {
        DocTemplate* t = app->m_pDocManager->GetNextDocTemplate(p);
        if (t->GetDocString(DocTemplate::filterExt) == ".sch") t->OnCmdMsg(kUndo, CN_COMMAND, nullptr, nullptr);
    }
    PumpMessages();
    FrameCommand(sym, kUndo, 1);
    Command(sym, ":echo $snapgridsize");
    EXPECT_EQ(LastLine(), "8");
    Command(sym, ":write " + Work("undone.sym"));
    EXPECT_EQ(Count(ReadAll(Work("undone.sym")), "r "), 1);
    // Commands the symbol editor has: ":port" is no schematic command, ":wire" no symbol one.
    Command(sch, ":port");
    EXPECT_NE(LastLine().find("No such command"), std::string::npos) << LastLine();
    Command(sym, ":wire");
    EXPECT_NE(LastLine().find("No such command"), std::string::npos) << LastLine();
}

TEST_F(SymbolEditor, WithOutputToAFileAChangedSymbolIsSavedWithoutAsking) {
    ASSERT_TRUE(Start());
    // The shared tools' settings file in the home directory: output goes to a file.
    ASSERT_TRUE(WritePrivateProfileString("GlobalSettings", "OutputFile", "TRUE", (home + "/brvt85.ini").c_str()));
    HWND v = Open("amp.sym");
    ASSERT_NE(v, nullptr);
    Command(v, ":point 64 64;:point 96 96;:rectangle");
    boxes->requests.clear();
    SendMessage(GetParent(v), WM_CLOSE, 0, 0);
    PumpMessages();
    EXPECT_TRUE(boxes->requests.empty());
    EXPECT_FALSE(IsWindow(v));
    EXPECT_NE(ReadAll(Work("amp.sym")).find("\nr 0 64 64 96 96\n"), std::string::npos);
}

TEST_F(SymbolEditor, AToolButtonRunsItsCommandAndItsButtonOpensItsFlyOut) {
    ASSERT_TRUE(Start());
    HWND v = Open("amp.sym");
    ASSERT_NE(v, nullptr);
    DocTemplate* symbol = nullptr;
    for (POSITION p = app->m_pDocManager->GetFirstDocTemplatePosition(); p;) {
        DocTemplate* t = app->m_pDocManager->GetNextDocTemplate(p);
        if (t->GetDocString(DocTemplate::filterExt) == ".sym") symbol = t;
    }
    ASSERT_NE(symbol, nullptr);
    // "Bidirectional port": the button's command goes through the template to the view, and
    // a click places the port (its name asked, the default taken).
    EXPECT_TRUE(symbol->OnCmdMsg(14506, CN_COMMAND, nullptr, nullptr));
    PumpMessages();
    SendMessage(v, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 100));
    SendMessage(v, WM_LBUTTONUP, 0, MAKELPARAM(100, 100));
    PumpMessages();
    Command(v, ":write " + Work("tool.sym"));
    const std::string t = ReadAll(Work("tool.sym"));
    EXPECT_EQ(Count(t, "port "), 3) << t;
    EXPECT_NE(t.find(" symbol 3 "), std::string::npos) << t;
    // The fly-outs of the buttons that have one.
    for (UINT id : {14500u, 14506u, 1021u, 1066u}) EXPECT_EQ(SendMessage(GetParent(v), 0x6883, id, 0), 1) << id;
    for (UINT id : {1u, 1014u, 4242u}) EXPECT_EQ(SendMessage(GetParent(v), 0x6883, id, 0), 0) << id;
}
