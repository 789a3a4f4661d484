// The class library: routing and update-UI, templates, MDI, status bar, menus, accelerators,
// resources along the module chain, dialogs through the modal hook, and a picture.
#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <QImage>
#include <QWidget>
#include <unistd.h>
#include "plat/app.h"
#include "plat/gdi.h"
#include "plat/module.h"
#include "plat/msgbox.h"
#include "window_internal.h"

using namespace plat;
namespace fs = std::filesystem;

namespace {

// Runs a small MDI program in each AppTest case: SetUp builds the application, two document
// templates and a main frame on a temporary home folder, and the case drives them with messages
// and direct calls. The document, view, child frame, template and application classes append a
// word to this list when a command reaches them, so the list shows who took it and in what order.
// SetUp clears the list, and a case clears it again before a later step it wants to check alone.
// Modal dialogs are answered by a hook in place of a user, and the last test needs no application
// at all.
std::vector<std::string> g_trace;

class TestDoc : public Document {
public:
    const MessageMap* GetMessageMap() const override {
        // The map names the base class's map as its parent, so an id without an entry here is
        // still looked up there. Being a function static, it is built once and its address stays
        // valid after the return; the other classes below do the same.
        static const MessageMap map{Document::GetMessageMap(), {MapCommand(41002, &TestDoc::OnDoc)}};
        return &map;
    }
    void OnDoc() { g_trace.push_back("doc"); }
    // Records the call and then passes it on, so that a test can count how often the document
    // hears of a closing frame without changing what closing does.
    void PreCloseFrame(FrameWnd* f) override {
        g_trace.push_back("pre-close");
        Document::PreCloseFrame(f);
    }
};

class TestView : public View {
public:
    const MessageMap* GetMessageMap() const override {
        static const MessageMap map{View::GetMessageMap(), {MapCommand(41001, &TestView::OnView)}};
        return &map;
    }
    void OnView() { g_trace.push_back("view"); }
};

class TestChild : public MDIChildWnd {
public:
    const MessageMap* GetMessageMap() const override {
        static const MessageMap map{MDIChildWnd::GetMessageMap(), {MapCommand(41004, &TestChild::OnFrame)}};
        return &map;
    }
    void OnFrame() { g_trace.push_back("frame"); }
    // Accelerator commands of its own, as an editor's child frame takes them.
    BOOL OnCommand(WPARAM wp, LPARAM lp) override {
        // The high word of wParam is 1 for a command from an accelerator and 0 for one from a
        // menu. Returning TRUE ends the handling here; the rest goes to the base class, so that
        // 41004 still reaches OnFrame through the message map.
        if (HIWORD(wp) == 1 && LOWORD(wp) == 41006) {
            g_trace.push_back("child accelerator");
            return TRUE;
        }
        return MDIChildWnd::OnCommand(wp, lp);
    }
};

class TestTemplate : public MultiDocTemplate {
public:
    using MultiDocTemplate::MultiDocTemplate;
    const MessageMap* GetMessageMap() const override {
        static const MessageMap map{MultiDocTemplate::GetMessageMap(), {MapCommand(41003, &TestTemplate::OnTemplate)}};
        return &map;
    }
    void OnTemplate() { g_trace.push_back("template"); }
};

class MainFrame : public MDIFrameWnd {
public:
    StatusBar status;
    bool toolEnabled = true;
    int toolRuns = 0, newRuns = 0;
    const MessageMap* GetMessageMap() const override {
        // 40001 has a handler to run it and another to set its look, while the Caps Lock indicator
        // has an update handler alone, since a pane is shown but not chosen.
        static const MessageMap map{MDIFrameWnd::GetMessageMap(),
                                    {
                                        MapCommand(40001, &MainFrame::OnTool),
                                        MapUpdate(40001, &MainFrame::OnUpdateTool),
                                        MapUpdate(ID_INDICATOR_CAPS, &MainFrame::OnUpdateCaps),
                                    }};
        return &map;
    }
    int OnCreate(CREATESTRUCT* cs) override {
        // The base class creates its part first. A result of -1 from the handling of WM_CREATE
        // gives up the creation of the window, so a failure here or in the status bar leaves no
        // half-built frame.
        if (MDIFrameWnd::OnCreate(cs) == -1) return -1;
        // The order fixes the pane indexes the tests use: 0 is the message text, 1 is CAP and 2 is
        // NUM.
        static const UINT panes[] = {ID_SEPARATOR, ID_INDICATOR_CAPS, ID_INDICATOR_NUM};
        if (!status.Create(this)) return -1;
        status.SetIndicators(panes, 3);
        // The layout is worked out again now that the bar exists, so that the MDI client ends
        // where the bar begins.
        RecalcLayout();
        return 0;
    }
    void OnTool() { ++toolRuns; }
    // The look follows from the members each time it is asked for: toolEnabled decides whether the
    // item is grayed, and the check mark appears after the first run of OnTool.
    void OnUpdateTool(CmdUI* ui) {
        ui->Enable(toolEnabled);
        ui->SetCheck(toolRuns > 0);
    }
    // Disables the pane whatever the state of the keyboard, which gives the status bar test a
    // fixed result to look for after the idle pass.
    void OnUpdateCaps(CmdUI* ui) { ui->Enable(FALSE); }
};

class TestApp : public WinApp {
public:
    TestApp() : WinApp("Test Suite") {}
    const MessageMap* GetMessageMap() const override {
        static const MessageMap map{WinApp::GetMessageMap(), {MapCommand(41005, &TestApp::OnAppCmd)}};
        return &map;
    }
    void OnAppCmd() { g_trace.push_back("app"); }
};

// The fixture holds one running program per case. TearDown destroys the main window and deletes
// the application; the frame and template pointers are there for the cases to use, not to delete.
class AppTest : public ::testing::Test {
protected:
    fs::path dir;
    TestApp* app = nullptr;
    MainFrame* frame = nullptr;
    TestTemplate* text = nullptr;

    void SetUp() override {
        // The process id and the case name keep the folder apart from those of other cases, even
        // when several test processes run at once.
        dir = fs::temp_directory_path() / ("plat_app_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
        // Both variables are set before the application object is made, so that what is looked up
        // under them lands in the case's folder and not in the user's own.
        setenv("HOME", dir.c_str(), 1);
        setenv("BREVINOR_CONFIG_HOME", dir.c_str(), 1);
        g_trace.clear();
        app = new TestApp;
        app->SetProfileFolder(dir.string());
        text = new TestTemplate(200, DocumentOf<TestDoc>(), FrameOf<TestChild>(), ViewOf<TestView>());
        // The order of the two templates matters: the File New test accepts the first listed type
        // and expects this one.
        app->AddDocTemplate(text);
        app->AddDocTemplate(new MultiDocTemplate(300, DocumentOf<Document>(), FrameOf<MDIChildWnd>(), ViewOf<View>()));
        frame = new MainFrame;
        ASSERT_TRUE(frame->LoadFrame(100));
        // Set after LoadFrame has succeeded. When the assertion above fails, GoogleTest skips the
        // case but still runs TearDown, which therefore tests this pointer for null.
        app->m_pMainWnd = frame;
        SetWindowPos(frame->m_hWnd, nullptr, 0, 0, 400, 300, SWP_NOZORDER);
        frame->ShowWindow(SW_SHOW);
    }
    void TearDown() override {
        // The window goes while the application is still alive, because messages sent during its
        // destruction are routed through it. The reset of the window layer follows when both are
        // gone.
        if (Wnd* w = app->m_pMainWnd) w->DestroyWindow();
        delete app;
        ResetWindowsForTests();
        // With an error code, remove_all reports a failure there instead of throwing out of
        // TearDown.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    std::string File(const char* name) {
        const fs::path p = dir / name;
        // The stream is a temporary, so it is flushed and closed at the end of this statement, and
        // the file is complete before a test opens it.
        std::ofstream(p) << "x";
        return p.string();
    }
};

TEST_F(AppTest, TemplateOpensFileByExtensionWithFrameAndView) {
    // The string that File returns lives until the end of the full expression, so its c_str() is
    // valid for the whole call.
    Document* doc = app->OpenDocumentFile(File("a.txt").c_str());
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->GetDocTemplate(), text);
    EXPECT_NE(dynamic_cast<TestDoc*>(doc), nullptr);
    ASSERT_EQ(doc->GetViews().size(), 1u);
    View* v = doc->GetFirstView();
    EXPECT_NE(dynamic_cast<TestView*>(v), nullptr);
    EXPECT_NE(dynamic_cast<TestChild*>(v->GetParentFrame()), nullptr);
    EXPECT_EQ(doc->GetTitle(), "a.txt");
    // The other template claims its own extension; an open file is found again.
    Document* note = app->OpenDocumentFile(File("b.not").c_str());
    ASSERT_NE(note, nullptr);
    EXPECT_NE(note->GetDocTemplate(), text);
    // Opening the same path again gives back the same document object, so the count below stays at
    // 2 after three calls.
    EXPECT_EQ(app->OpenDocumentFile((dir / "a.txt").c_str()), doc);
    EXPECT_EQ(app->GetOpenDocumentCount(), 2);

    Document* match = nullptr;
    // This file is not created: the match is judged by the name, and an extension that is not the
    // template's own still gives an attempt.
    const std::string foreign = (dir / "c.dat").string();
    EXPECT_EQ(text->MatchDocType(foreign.c_str(), match), DocTemplate::yesAttemptForeign);
    EXPECT_EQ(text->MatchDocType(doc->GetPathName().c_str(), match), DocTemplate::yesAlreadyOpen);
    EXPECT_EQ(match, doc);
}

TEST_F(AppTest, CommandsRouteViewDocTemplateFrameApp) {
    ASSERT_NE(app->OpenDocumentFile(File("a.txt").c_str()), nullptr);
    // Each id has its handler in a different class, and all are sent to the main frame. The five
    // words in the trace therefore show that the routing gets from the frame down to the active
    // view and on through every level to the application.
    for (UINT id : {41001u, 41002u, 41003u, 41004u, 41005u}) SendMessage(frame->m_hWnd, WM_COMMAND, id, 0);
    EXPECT_EQ(g_trace, (std::vector<std::string>{"view", "doc", "template", "frame", "app"}));
    // Asking for a handler runs nothing and names the target.
    CmdHandlerInfo info;
    g_trace.clear();
    EXPECT_TRUE(frame->OnCmdMsg(41002, CN_COMMAND, nullptr, &info));
    EXPECT_NE(dynamic_cast<TestDoc*>(info.target), nullptr);
    EXPECT_TRUE(g_trace.empty());
    // No class here handles this id, so the routing goes through all targets and reports FALSE.
    EXPECT_FALSE(frame->OnCmdMsg(49999, CN_COMMAND, nullptr, nullptr));
}

TEST_F(AppTest, MenuPopupUpdatesItemsAndCommandReachesHandler) {
    HMENU bar = frame->GetMenu();
    ASSERT_NE(bar, nullptr);
    HMENU file = GetSubMenu(bar, 0);
    frame->toolEnabled = false;
    // This is the message a window gets just before a popup opens. Sending it runs the update
    // handlers on the items without showing a menu, so the state can be read straight afterwards.
    SendMessage(frame->m_hWnd, WM_INITMENUPOPUP, WPARAM(file), 0);
    EXPECT_TRUE(GetMenuState(file, 40001, MF_BYCOMMAND) & MF_GRAYED);
    frame->toolEnabled = true;
    SendMessage(frame->m_hWnd, WM_INITMENUPOPUP, WPARAM(file), 0);
    EXPECT_FALSE(GetMenuState(file, 40001, MF_BYCOMMAND) & MF_GRAYED);
    SendMessage(frame->m_hWnd, WM_COMMAND, 40001, 0);
    EXPECT_EQ(frame->toolRuns, 1);
    SendMessage(frame->m_hWnd, WM_INITMENUPOPUP, WPARAM(file), 0);
    // The command above raised toolRuns to 1, and OnUpdateTool sets the check mark from that on
    // the next opening.
    EXPECT_TRUE(GetMenuState(file, 40001, MF_BYCOMMAND) & MF_CHECKED);
    // With automatic enabling, an item nobody handles is grayed; File New has a handler.
    EXPECT_FALSE(GetMenuState(file, ID_FILE_NEW, MF_BYCOMMAND) & MF_GRAYED);
    frame->m_bAutoMenuEnable = TRUE;
    AppendMenu(file, MF_STRING, 41999, "Nobody");
    SendMessage(frame->m_hWnd, WM_INITMENUPOPUP, WPARAM(file), 0);
    EXPECT_TRUE(GetMenuState(file, 41999, MF_BYCOMMAND) & MF_GRAYED);
}

TEST_F(AppTest, AcceleratorSendsItsCommand) {
    MSG m;
    m.hwnd = frame->m_hWnd;
    m.message = WM_KEYDOWN;
    m.wParam = VK_F5;
    // TRUE means that the message was used up as an accelerator and must not be dispatched again;
    // the count shows that F5 was sent as command 40001.
    EXPECT_TRUE(app->PreTranslateMessage(&m));
    EXPECT_EQ(frame->toolRuns, 1);
    m.wParam = VK_F6;
    EXPECT_FALSE(app->PreTranslateMessage(&m));
    // Ctrl+N needs the control key down.
    m.wParam = 'N';
    ACCEL a[2];
    HACCEL t = LoadAccelerators(nullptr, MAKEINTRESOURCE(100));
    ASSERT_EQ(CopyAcceleratorTable(t, a, 2), 2);
    EXPECT_EQ(a[0].cmd, ID_FILE_NEW);
    EXPECT_EQ(a[0].fVirt, FVIRTKEY | FCONTROL);
    // The message holds a plain N and the control key is not down, so the Ctrl+N entry does not
    // match.
    EXPECT_FALSE(TranslateAccelerator(frame->m_hWnd, t, &m));
    // A loaded table is the module's, shared with the frame: destroying it is refused.
    EXPECT_EQ(LoadAccelerators(nullptr, MAKEINTRESOURCE(100)), t);
    EXPECT_FALSE(DestroyAcceleratorTable(t));
    // Without a destination the call returns the number of entries, which shows that the refused
    // destruction left the table whole.
    EXPECT_EQ(CopyAcceleratorTable(t, nullptr, 0), 2);
    m.wParam = VK_F5;
    EXPECT_TRUE(app->PreTranslateMessage(&m));
    EXPECT_EQ(frame->toolRuns, 2);
    // A table made from entries belongs to the caller, unlike the loaded one, and so can be
    // destroyed.
    HACCEL made = CreateAcceleratorTable(a, 2);
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(DestroyAcceleratorTable(made));
}

TEST_F(AppTest, MdiChildrenActivationAndActiveDocument) {
    Document* a = app->OpenDocumentFile(File("a.txt").c_str());
    Document* b = app->OpenDocumentFile(File("b.txt").c_str());
    ASSERT_TRUE(a && b);
    MDIChildWnd* fa = dynamic_cast<MDIChildWnd*>(a->GetFirstView()->GetParentFrame());
    MDIChildWnd* fb = dynamic_cast<MDIChildWnd*>(b->GetFirstView()->GetParentFrame());
    ASSERT_TRUE(fa && fb);
    // The document opened last is the active one.
    EXPECT_EQ(frame->MDIGetActive(), fb);
    EXPECT_EQ(frame->GetActiveFrame()->GetActiveDocument(), b);
    // The active document's template menu is shown while one of its frames is active.
    EXPECT_EQ(frame->GetMenu(), text->m_hMenuShared);
    fa->MDIActivate();
    EXPECT_EQ(frame->MDIGetActive(), fa);
    EXPECT_EQ(frame->GetActiveFrame()->GetActiveDocument(), a);
    // Routing goes to the active child's view first.
    SendMessage(frame->m_hWnd, WM_COMMAND, 41002, 0);
    EXPECT_EQ(g_trace, std::vector<std::string>{"doc"});
    // A command the frame gets is the active child frame's to take first.
    SendMessage(frame->m_hWnd, WM_COMMAND, MAKEWPARAM(41006, 1), 0);
    EXPECT_EQ(g_trace, (std::vector<std::string>{"doc", "child accelerator"}));
    // The Window menu lists both, the active one checked.
    HMENU win = frame->GetWindowMenuPopup(frame->GetMenu());
    SendMessage(frame->m_hWnd, WM_INITMENUPOPUP, WPARAM(win), 1);
    // The children are numbered from FIRST_MDICHILD_ID in the order they were opened, so the first
    // id is that of a.txt, which was activated above.
    EXPECT_TRUE(GetMenuState(win, FIRST_MDICHILD_ID, MF_BYCOMMAND) & MF_CHECKED);
    // GetMenuState answers -1 for an item that does not exist, so this checks that the second
    // child is listed too.
    EXPECT_NE(GetMenuState(win, FIRST_MDICHILD_ID + 1, MF_BYCOMMAND), UINT(-1));
    frame->MDIMaximize(fa->m_hWnd);
    BOOL max = FALSE;
    frame->MDIGetActive(&max);
    EXPECT_TRUE(max);
    // Closing the active document activates the other, maximised in its turn as the client
    // stays; closing the last restores the frame's menu.
    a->OnCloseDocument();
    EXPECT_EQ(frame->MDIGetActive(&max), fb);
    EXPECT_TRUE(max);
    EXPECT_TRUE(IsZoomed(fb->m_hWnd));
    b->OnCloseDocument();
    EXPECT_EQ(frame->MDIGetActive(), nullptr);
    EXPECT_EQ(frame->GetMenu(), frame->m_hMenuDefault);
    EXPECT_EQ(app->GetOpenDocumentCount(), 0);
}

TEST_F(AppTest, ClosingAFrameClosesItsDocumentOnlyWithItsLastFrame) {
    Document* doc = app->OpenDocumentFile(File("a.txt").c_str());
    ASSERT_NE(doc, nullptr);
    FrameWnd* first = doc->GetFirstView()->GetParentFrame();
    // The second frame gets a view of its own on the same document, which is the state in which
    // closing one frame must leave the document open.
    FrameWnd* second = text->CreateNewFrame(doc, nullptr);
    ASSERT_NE(second, nullptr);
    text->InitialUpdateFrame(second, doc);
    ASSERT_EQ(doc->GetViews().size(), 2u);
    // A frame that leaves a view elsewhere goes alone, and the document hears of it.
    g_trace.clear();
    SendMessage(second->m_hWnd, WM_CLOSE, 0, 0);
    EXPECT_EQ(g_trace, std::vector<std::string>{"pre-close"});
    EXPECT_EQ(doc->GetViews().size(), 1u);
    EXPECT_EQ(app->GetOpenDocumentCount(), 1);
    // The last one closes the document, which hears of its frame once.
    g_trace.clear();
    // The handle is copied first because the frame object should not be read once its window has
    // closed; a plain handle can still be given to IsWindow.
    const HWND last = first->m_hWnd;
    SendMessage(last, WM_CLOSE, 0, 0);
    EXPECT_EQ(g_trace, std::vector<std::string>{"pre-close"});
    EXPECT_EQ(app->GetOpenDocumentCount(), 0);
    EXPECT_FALSE(IsWindow(last));
}

// The list of children replaces a trailing separator, never a trailing submenu (whose state
// holds its item count in the high byte).
TEST_F(AppTest, WindowMenuKeepsATrailingSubmenu) {
    ASSERT_NE(app->OpenDocumentFile(File("a.txt").c_str()), nullptr);
    HMENU win = frame->GetWindowMenuPopup(frame->GetMenu());
    ASSERT_NE(win, nullptr);
    SendMessage(frame->m_hWnd, WM_INITMENUPOPUP, WPARAM(win), 1);
    // The list now ends in a separator and one child. With 5 items they stand at 3 and 4; once the
    // child is deleted by its id, the separator is still at 5 - 2 = 3.
    const int listed = GetMenuItemCount(win);
    DeleteMenu(win, FIRST_MDICHILD_ID, MF_BYCOMMAND);
    DeleteMenu(win, UINT(listed - 2), MF_BYPOSITION);  // the separator before the list
    HMENU more = CreatePopupMenu();
    // Eight items are chosen on purpose: the state of a submenu carries its item count in the high
    // byte, and 8 there gives 0x800, the value of MF_SEPARATOR. A test of that bit alone would
    // take this submenu for a separator.
    for (UINT k = 0; k < 8; ++k) AppendMenu(more, MF_STRING, 42000 + k, "item");
    AppendMenu(win, MF_POPUP, UINT_PTR(more), "&More");
    const int n = GetMenuItemCount(win);
    SendMessage(frame->m_hWnd, WM_INITMENUPOPUP, WPARAM(win), 1);
    // The two new items are a separator and the one child. With 4 items before, the menu now has 6
    // and the submenu keeps index 3.
    ASSERT_EQ(GetMenuItemCount(win), n + 2);
    EXPECT_EQ(GetSubMenu(win, n - 1), more);
    EXPECT_NE(GetMenuState(win, FIRST_MDICHILD_ID, MF_BYCOMMAND), UINT(-1));
}

TEST_F(AppTest, StatusBarPanesAndMessageString) {
    StatusBar& sb = frame->status;
    ASSERT_EQ(sb.GetCount(), 3);
    EXPECT_EQ(sb.GetPaneText(1), "CAP");
    sb.SetPaneText(2, "x");
    EXPECT_EQ(sb.GetPaneText(2), "x");
    EXPECT_EQ(sb.CommandToIndex(ID_INDICATOR_NUM), 2);
    // 866: a text goes to pane 0; a string id shows its prompt; the previous id comes back.
    EXPECT_EQ(SendMessage(frame->m_hWnd, WM_SETMESSAGESTRING, 0, LPARAM("Loading Project ...")), 0);
    EXPECT_EQ(sb.GetPaneText(0), "Loading Project ...");
    // A zero lParam means that there is no text, so wParam is taken as the id of a string. This id
    // is also what the next call returns as the previous one.
    SendMessage(frame->m_hWnd, WM_SETMESSAGESTRING, ID_FILE_NEW, 0);
    EXPECT_EQ(sb.GetPaneText(0), "Create a new document");
    EXPECT_EQ(SendMessage(frame->m_hWnd, WM_SETMESSAGESTRING, IDS_IDLEMESSAGE, 0), LRESULT(ID_FILE_NEW));
    EXPECT_EQ(sb.GetPaneText(0), "Ready");
    // The idle pass runs the panes' update handlers.
    app->OnIdle(0);
    // Pane 1 is disabled by OnUpdateCaps, while pane 2 has no update handler in MainFrame and
    // stays enabled.
    EXPECT_TRUE(sb.GetPaneStyle(1) & SBPS_DISABLED);
    EXPECT_FALSE(sb.GetPaneStyle(2) & SBPS_DISABLED);
    // The bar sits at the bottom of the frame, the MDI client above it.
    RECT bar, client, rc;
    GetWindowRect(sb.m_hWnd, &bar);
    GetWindowRect(frame->m_hWndMDIClient, &client);
    frame->GetClientRect(&rc);
    // Both rectangles are in screen coordinates, so equal edges mean that the client and the bar
    // meet without a gap or an overlap.
    EXPECT_EQ(client.bottom, bar.top);
    EXPECT_GT(bar.bottom - bar.top, 10);
}

TEST_F(AppTest, ResourcesAlongTheModuleChain) {
    EXPECT_EQ(LoadStringText(900), "from the program");
    EXPECT_EQ(LoadStringText(IDS_IDLEMESSAGE), "Ready");  // the class library's own
    HBITMAP bm = LoadBitmap(nullptr, MAKEINTRESOURCE(144));
    ASSERT_NE(bm, nullptr);
    BITMAP info;
    ASSERT_GT(GetObject(bm, sizeof info, &info), 0);
    EXPECT_EQ(info.bmWidth, 3);
    EXPECT_EQ(info.bmHeight, 2);
    DeleteObject(bm);

    // The folder is set first so that LoadLibrary finds the module by its bare name.
    SetLibraryFolder(BRV_TEST_MODULE_DIR);
    HMODULE mod = LoadLibrary("PlatTestMod");
    ASSERT_NE(mod, nullptr);
    static const char text[] =
        "STRINGTABLE\n 900 \"from the module\"\n 901 \"only here\"\nEND\n"
        "MENU \"Named\"\n POPUP \"&Edit\"\n  ITEM \"&Cut\" 57635\n END\nEND\n";
    // The resources are registered under an address inside the module, here that of one of its
    // functions, and the lookups by mod below find them. The same address takes them back later.
    ASSERT_TRUE(RegisterModuleResources(GetProcAddress(mod, "PlatTestAdd"), text, nullptr, 0));
    // A lookup that names a module starts there, while one without starts at the program. So 900,
    // which both have, gives two texts, and 901, which the program lacks, is found further along
    // the chain.
    EXPECT_EQ(LoadStringText(900, mod), "from the module");
    EXPECT_EQ(LoadStringText(900), "from the program");  // the program comes before other modules
    EXPECT_EQ(LoadStringText(901), "only here");
    // Makes the module the first place to look, so 900 now gives its text without naming it. The
    // former handle is kept to put the order back before the later checks.
    HINSTANCE old = SetResourceHandle(mod);
    EXPECT_EQ(LoadStringText(900), "from the module");
    EXPECT_EQ(FindResourceModule(MAKEINTRESOURCE(900), ResourceKind::String), mod);
    // The menu was registered as "Named": names of resources are compared without regard to case.
    HMENU m = LoadMenu(nullptr, "named");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(GetMenuItemID(GetSubMenu(m, 0), 0), 57635u);
    DestroyMenu(m);
    SetResourceHandle(old);
    EXPECT_EQ(LoadString(mod, 100, nullptr, 0), 0);
    // What a module registered goes when it is unloaded (generated resources do this from
    // their destructor).
    UnregisterModuleResources(GetProcAddress(mod, "PlatTestAdd"));
    EXPECT_EQ(LoadStringText(901), "");
    EXPECT_TRUE(FreeLibrary(mod));

    std::string error;
    // The item has no command id and both END lines are absent. The text must be refused with a
    // message that mentions a line.
    EXPECT_FALSE(CheckResourceText("MENU 1\n POPUP \"x\"\n  ITEM \"a\"\n", &error));
    EXPECT_NE(error.find("line"), std::string::npos);
}

// A popup's items may stand between BEGIN and END as the menu's own do.
TEST_F(AppTest, MenuPopupsTakeAnOptionalBegin) {
    SetLibraryFolder(BRV_TEST_MODULE_DIR);
    HMODULE mod = LoadLibrary("PlatTestMod");
    ASSERT_NE(mod, nullptr);
    // The two menus have the same content, one without BEGIN and one with it at every level, so
    // the loop below can hold both to the same checks.
    static const char text[] =
        "MENU \"Bare\"\n POPUP \"&File\"\n  ITEM \"&Open\" 57601\n  POPUP \"&Recent\" GRAYED\n   ITEM \"One\" 57616\n  END\n END\nEND\n"
        "MENU \"Begun\"\nBEGIN\n POPUP \"&File\"\n BEGIN\n  ITEM \"&Open\" 57601\n  POPUP \"&Recent\" GRAYED\n  BEGIN\n"
        "   ITEM \"One\" 57616\n  END\n END\nEND\n";
    ASSERT_TRUE(RegisterModuleResources(GetProcAddress(mod, "PlatTestAdd"), text, nullptr, 0));
    for (const char* name : {"bare", "begun"}) {
        HMENU m = LoadMenu(mod, name);
        ASSERT_NE(m, nullptr) << name;
        ASSERT_EQ(GetMenuItemCount(m), 1) << name;
        HMENU file = GetSubMenu(m, 0);
        ASSERT_NE(file, nullptr) << name;
        ASSERT_EQ(GetMenuItemCount(file), 2) << name;
        EXPECT_EQ(GetMenuItemID(file, 0), 57601u) << name;
        HMENU recent = GetSubMenu(file, 1);
        ASSERT_NE(recent, nullptr) << name;
        EXPECT_EQ(GetMenuItemID(recent, 0), 57616u) << name;
        char label[32] = {};
        GetMenuString(file, 1, label, sizeof label, MF_BYPOSITION);
        EXPECT_STREQ(label, "&Recent") << name;
        // For a popup the state also carries its item count in the high byte; MF_GRAYED is a bit
        // of the low byte, so the count does not disturb this check.
        EXPECT_TRUE(GetMenuState(file, 1, MF_BYPOSITION) & MF_GRAYED) << name;
        DestroyMenu(m);
    }
    UnregisterModuleResources(GetProcAddress(mod, "PlatTestAdd"));
    EXPECT_TRUE(FreeLibrary(mod));
    // A BEGIN still needs its END.
    EXPECT_FALSE(CheckResourceText("MENU 1\nBEGIN\n POPUP \"x\"\n BEGIN\n  ITEM \"a\" 1\nEND\n", nullptr));
}

// Only "-" starts a switch: absolute paths begin with "/".
TEST_F(AppTest, CommandLineSwitchesStartWithADashOnly) {
    struct Recorder : CommandLineInfo {
        std::vector<std::string> seen;
        // Writes down each word as it was classified, then lets the base class act on it, since
        // the file name and the shell command checked below are set there. For "-c script" the
        // list reads "switch c" and "file script (last)": the dash is taken off.
        void ParseParam(const char* p, BOOL flag, BOOL last) override {
            seen.push_back(std::string(flag ? "switch " : "file ") + p + (last ? " (last)" : ""));
            CommandLineInfo::ParseParam(p, flag, last);
        }
    };
    // The member file is the name expected to be opened. In the last case "/p" is a file, not a
    // switch, and a lone "-" is a file too; the first of the two stays the name to open.
    struct Case {
        std::vector<const char*> args;
        std::vector<std::string> seen;
        const char* file;
    } cases[] = {
        {{"/tmp/x.sch"}, {"file /tmp/x.sch (last)"}, "/tmp/x.sch"},
        {{"-c", "script"}, {"switch c", "file script (last)"}, "script"},
        {{"-b", "/tmp/x.sch"}, {"switch b", "file /tmp/x.sch (last)"}, "/tmp/x.sch"},
        {{"/p", "-"}, {"file /p", "file - (last)"}, "/p"},
    };
    for (const Case& c : cases) {
        // The first word stands for the program's name, which is not reported to ParseParam. The
        // casts fit the char** of main.
        std::vector<char*> argv{const_cast<char*>("prog")};
        for (const char* a : c.args) argv.push_back(const_cast<char*>(a));
        app->SetCommandLine(int(argv.size()), argv.data());
        Recorder info;
        app->ParseCommandLine(info);
        EXPECT_EQ(info.seen, c.seen);
        EXPECT_EQ(info.m_strFileName, c.file);
        EXPECT_EQ(info.m_nShellCommand, CommandLineInfo::FileOpen);
    }
}

// The program changes to its work folder as it starts: files and folders named relative to the
// folder it was started in reach it by their full paths; other words stay as they are.
TEST_F(AppTest, CommandLinePathsRelativeToTheStartFolderBecomeFull) {
    namespace fs = std::filesystem;
    // This folder hides the fixture's member of the same name, so the test has to remove it itself
    // at the end.
    const fs::path dir = fs::temp_directory_path() / ("brv_cmdline_" + std::to_string(::getpid()));
    fs::create_directories(dir / "proj");
    std::ofstream(dir / "c.sph") << "x";
    const fs::path before = fs::current_path();
    // The process stands in this folder while SetCommandLine runs and no longer, so the paths must
    // be made full in that call; later the same words would point elsewhere.
    fs::current_path(dir);
    // Here c.sph and proj exist in the start folder and become full paths. No run.cmd exists
    // there, so that word stays as typed, as do the switches and the path that is already
    // absolute.
    const char* args[] = {"prog", "c.sph", "-P", "proj", "-C", "run.cmd", "-b", "/abs/x.sch"};
    app->SetCommandLine(int(std::size(args)), const_cast<char**>(args));
    fs::current_path(before);
    const std::string d = dir.string();
    EXPECT_EQ(app->m_argv,
              (std::vector<std::string>{d + "/c.sph", "-P", d + "/proj", "-C", "run.cmd", "-b", "/abs/x.sch"}));
    EXPECT_EQ(app->m_lpCmdLine, d + "/c.sph -P " + d + "/proj -C run.cmd -b /abs/x.sch");
    fs::remove_all(dir);
}

// The members are the dialog's values. DoDataExchange moves them into the controls when the dialog
// starts and back into the members on OK, so one function describes both directions.
class SettingsDialog : public Dialog {
public:
    SettingsDialog() : Dialog(500u, nullptr) {}
    std::string name = "alpha";
    // choice counts radio buttons from control 504: 0 is 504 and 1 is 505. A pick of -1 means that
    // no line of the list is selected.
    int count = 3, grid = 1, choice = 1, pick = -1;
    void DoDataExchange(DataExchange* dx) override {
        // Each check stands directly after the transfer of its own field, so it judges the value
        // just read. When one fails, the exchange ends there and the dialog stays open.
        DDX_Text(dx, 501, name);
        DDV_MaxChars(dx, name, 8);
        DDX_Text(dx, 502, count);
        DDV_MinMaxInt(dx, count, 1, 10);
        DDX_Check(dx, 503, grid);
        DDX_Radio(dx, 504, choice);
        DDX_LBIndex(dx, 506, pick);
    }
    BOOL OnInitDialog() override {
        // The lines are added before the base call, because that call fills the controls from the
        // members and an index can select only a line that is already in the list.
        SendDlgItemMessage(m_hWnd, 506, LB_ADDSTRING, 0, LPARAM("red"));
        SendDlgItemMessage(m_hWnd, 506, LB_ADDSTRING, 0, LPARAM("green"));
        return Dialog::OnInitDialog();
    }
};

TEST_F(AppTest, ModalDialogAnsweredThroughTheHook) {
    ModalRecorder rec;
    rec.answers = {IDCANCEL};
    SettingsDialog dlg;
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    ASSERT_EQ(rec.requests.size(), 1u);
    EXPECT_EQ(rec.requests[0].kind, ModalRequest::Dialog);
    EXPECT_EQ(rec.requests[0].templateName, "500");
    EXPECT_EQ(rec.requests[0].caption, "Settings");
    // The window is gone when DoModal returns, but the dialog object remains and its members can
    // still be read.
    EXPECT_EQ(dlg.m_hWnd, nullptr);
}

TEST_F(AppTest, DialogDataExchangeFilledAndValidated) {
    int round = 0;
    std::vector<ModalRequest> boxes;
    // Both the dialog and the message box of a failed check come through this hook, the box while
    // the dialog's OK is still being handled. Boxes are therefore sorted out first and do not
    // count as a round.
    ModalHook previous = SetModalHook([&](const ModalRequest& r) {
        if (r.kind == ModalRequest::MessageBox) {
            boxes.push_back(r);
            return IDOK;
        }
        HWND d = CurrentModalDialog();
        if (round++ == 0) {
            // The controls were filled from the members.
            EXPECT_EQ(GetDlgItemTextString(d, 501), "alpha");
            EXPECT_EQ(GetDlgItemTextString(d, 502), "3");
            EXPECT_EQ(IsDlgButtonChecked(d, 503), 1u);
            EXPECT_EQ(IsDlgButtonChecked(d, 505), 1u);
            SetDlgItemText(d, 502, "42");  // out of range: OK fails, the dialog stays
            return IDOK;
        }
        SetDlgItemText(d, 501, "beta");
        SetDlgItemText(d, 502, "7");
        ControlUserClick(GetDlgItem(d, 503));  // unchecks the automatic check box
        ControlUserClick(GetDlgItem(d, 504));  // the first radio button, clearing the second
        ControlUserSelect(GetDlgItem(d, 506), 1);
        return IDOK;
    });
    SettingsDialog dlg;
    EXPECT_EQ(dlg.DoModal(), IDOK);
    // The hook refers to local variables of this test, so the former one is put back before they
    // go out of scope.
    SetModalHook(previous);
    // The first OK carried 42, outside 1 to 10, and brought up one box; the dialog then asked
    // again and the second OK, with 7, was accepted.
    EXPECT_EQ(round, 2);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Please enter an integer between 1 and 10.");
    EXPECT_EQ(dlg.name, "beta");
    EXPECT_EQ(dlg.count, 7);
    EXPECT_EQ(dlg.grid, 0);
    EXPECT_EQ(dlg.choice, 0);
    EXPECT_EQ(dlg.pick, 1);
}

TEST_F(AppTest, AModelessDialogLeavesItsPaintingToTheDefaultsOnce) {
    // A paint left to Default() is validated: the dialog does not come back for more.
    auto* dlg = new SettingsDialog;
    ASSERT_TRUE(dlg->Create(500u, nullptr));
    ShowWindow(dlg->m_hWnd, SW_SHOW);
    InvalidateRect(dlg->m_hWnd, nullptr, TRUE);
    // The dialog and its controls each paint, then the painting ends.
    MSG m;
    int paints = 0;
    // WM_PAINT comes back as long as a window has an area to repaint, so a paint that validated
    // nothing would loop without end. The limit of 100 turns that into a failed check.
    while (paints < 100 && PeekMessage(&m, dlg->m_hWnd, WM_PAINT, WM_PAINT, PM_REMOVE)) {
        DispatchMessage(m);
        ++paints;
    }
    EXPECT_LT(paints, 100);
    EXPECT_FALSE(GetUpdateRect(dlg->m_hWnd, nullptr, FALSE));
    // The window is destroyed before the object, so that its last messages still find the object
    // they belong to.
    dlg->DestroyWindow();
    delete dlg;
}

// Return, Escape and Tab go to a control that asks for all keys (a cell edit), not to the dialog.
WNDPROC g_plainEdit = nullptr;
LRESULT WantsAllKeys(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    // IsDialogMessage asks the control with this message which keys it wants. Everything else goes
    // to the edit's former procedure, which the test keeps in g_plainEdit.
    if (msg == WM_GETDLGCODE) return DLGC_WANTALLKEYS;
    return CallWindowProc(g_plainEdit, w, msg, wp, lp);
}

TEST_F(AppTest, AControlThatWantsAllKeysHasReturnBeforeItsDialog) {
    auto* dlg = new SettingsDialog;
    ASSERT_TRUE(dlg->Create(500u, nullptr));
    HWND greedy = GetDlgItem(dlg->m_hWnd, 501), plain = GetDlgItem(dlg->m_hWnd, 502);
    g_plainEdit = SetWindowProc(greedy, WantsAllKeys);
    for (WPARAM key : {WPARAM(VK_RETURN), WPARAM(VK_ESCAPE), WPARAM(VK_TAB)}) {
        MSG m;
        m.hwnd = greedy;
        m.message = WM_KEYDOWN;
        m.wParam = key;
        EXPECT_FALSE(IsDialogMessage(dlg->m_hWnd, &m)) << key;
        m.hwnd = plain;
        // The plain edit shows the contrast with Tab alone: Return and Escape would be turned into
        // OK and Cancel there and could end the dialog while the loop still needs it.
        if (key == VK_TAB) { EXPECT_TRUE(IsDialogMessage(dlg->m_hWnd, &m)); }
    }
    dlg->DestroyWindow();
    delete dlg;
}

TEST_F(AppTest, AltAndALetterGoesToTheControlItsLabelMarks) {
    auto* dlg = new SettingsDialog;
    ASSERT_TRUE(dlg->Create(500u, nullptr));
    ShowWindow(dlg->m_hWnd, SW_SHOW);
    HWND d = dlg->m_hWnd;
    const UINT checked = IsDlgButtonChecked(d, 503);
    MSG m;
    m.hwnd = GetDlgItem(d, 502);
    // Alt with a letter arrives as this message, and wParam holds the character.
    m.message = WM_SYSCHAR;
    m.wParam = 'N';
    EXPECT_TRUE(IsDialogMessage(d, &m));
    EXPECT_EQ(GetFocus(), GetDlgItem(d, 501));  // the edit after the label "&Name:"
    m.wParam = 'g';
    EXPECT_TRUE(IsDialogMessage(d, &m));
    EXPECT_NE(IsDlgButtonChecked(d, 503), checked);  // a check box it names is clicked
    m.wParam = 'z';
    // No label marks this letter, so the message is left for the caller to dispatch.
    EXPECT_FALSE(IsDialogMessage(d, &m));
    dlg->DestroyWindow();
    delete dlg;
}

TEST_F(AppTest, AModelessDialogRunsModallyThroughTheHook) {
    SettingsDialog dlg;
    ASSERT_TRUE(dlg.Create(500u, nullptr));
    std::string asked;
    ModalHook previous = SetModalHook([&](const ModalRequest& r) {
        asked = r.templateName;
        SetDlgItemText(CurrentModalDialog(), 501, "late");
        return int(IDOK);
    });
    // The dialog already has a window from Create, and the loop makes it modal from here on. OK
    // reads the controls back, which is how "late" gets into the member.
    EXPECT_EQ(dlg.RunModalLoop(), IDOK);
    SetModalHook(previous);
    EXPECT_EQ(asked, "500");
    EXPECT_EQ(dlg.name, "late");
    EXPECT_FALSE(IsWindow(dlg.m_hWnd));  // the loop's end takes the window
    // Without a window there is nothing to run, and the loop answers -1 at once.
    EXPECT_EQ(dlg.RunModalLoop(), -1);
}

TEST_F(AppTest, FileNewWithSeveralTemplatesAsksThroughTheHook) {
    ModalRecorder rec;
    // The one answer accepts the list of types as it opens, without choosing a line.
    rec.answers = {IDOK};
    app->OnFileNew();
    ASSERT_EQ(rec.requests.size(), 1u);
    EXPECT_EQ(rec.requests[0].templateName, std::to_string(IDD_NEWTYPEDLG));
    // The first listed type was selected.
    EXPECT_EQ(app->GetOpenDocumentCount(), 1);
    EXPECT_EQ(frame->MDIGetActive()->GetActiveDocument()->GetDocTemplate(), text);
}

// A pane whose text changes is repainted alone, and the bar shows what a whole repaint shows.
TEST_F(AppTest, StatusPaneRepaintedAloneMatchesTheWholeBar) {
    StatusBar& sb = frame->status;
    frame->ShowWindow(SW_SHOW);
    sb.SetPaneText(0, "Analyzing ....");
    sb.SetPaneText(2, "NUM");
    // Brings the whole bar up to date with the long text first. The shorter texts that follow must
    // then also wipe what is left of the old ones.
    UpdateWindow(sb.m_hWnd);
    sb.SetPaneText(0, "Ready");
    sb.SetPaneText(2, "x");
    const QImage* bar = GetWindowImage(sb.m_hWnd);
    ASSERT_NE(bar, nullptr);
    // A copy is needed because the pointer refers to the window's own image, which the full
    // repaint below draws over; without it the image would be compared with itself.
    const QImage parts = bar->copy();
    InvalidateRect(sb.m_hWnd, nullptr, TRUE);
    UpdateWindow(sb.m_hWnd);
    EXPECT_EQ(parts, *GetWindowImage(sb.m_hWnd));
}

TEST_F(AppTest, PictureOfMainFrameWithMenuAndStatusBar) {
    InitGuiDefault();
    frame->status.SetPaneText(0, "Ready");
    ASSERT_NE(app->OpenDocumentFile(File("a.txt").c_str()), nullptr);
    // Lets the pending messages, paints among them, be handled before the picture is taken.
    PumpMessages();
    const fs::path out = fs::path(BRV_BINARY_DIR) / "testpictures";
    fs::create_directories(out);
    const std::string png = (out / "app_main_frame.png").string();
    // With the GUI the whole widget (menu bar included) is grabbed; headless, the retained image.
    bool saved = false;
    if (auto* w = static_cast<QWidget*>(frame->m_hWnd->backend)) saved = w->grab().save(QString::fromStdString(png));
    if (!saved) saved = SaveWindowImage(frame->m_hWnd, png.c_str());
    EXPECT_TRUE(saved);
    const QImage* bar = GetWindowImage(frame->status.m_hWnd);
    ASSERT_NE(bar, nullptr);
    // The status pane text was painted: some dark pixel in the bar.
    bool dark = false;
    // The text of pane 0 begins at the left, so the left half is enough. A grey value below 64 of
    // 255 counts as dark, and both loops stop at the first such pixel.
    for (int y = 0; y < bar->height() && !dark; ++y)
        for (int x = 0; x < bar->width() / 2 && !dark; ++x) dark = qGray(bar->pixel(x, y)) < 64;
    EXPECT_TRUE(dark);
}

}  // namespace

// A display limit shorter than the ellipsis must shorten the entry, not throw.
TEST(RecentFiles, TinyDisplayLimitsShortenEntries) {
    for (int limit : {2, 3, 12}) {
        // The list covers 4 entries with command ids from 100 up, and the last argument is the
        // greatest length shown.
        RecentFileList list(100, "Recent File List", "File%d", 4, limit);
        list.Add("/some/folder/with/a/rather/long/name.sch");
        HMENU menu = CreatePopupMenu();
        AppendMenu(menu, MF_STRING, 100, "Recent File");
        CmdUI ui;
        // The fields are filled in by hand as a menu update would do it, with the list's first id,
        // whose item UpdateMenu replaces with the file entries.
        ui.m_nID = 100;
        ui.m_pMenu = menu;
        list.UpdateMenu(&ui);
        char text[128] = {};
        GetMenuString(menu, 100, text, sizeof text, MF_BYCOMMAND);
        // The ellipsis takes 3 characters and the end of the path gets the rest. A limit of 12
        // leaves 9, which is the whole of "/name.sch"; limits of 2 and 3 leave nothing, so the
        // entry is "&1 ..." alone.
        const std::string tail = limit > 3 ? std::string("/name.sch").substr(9 - size_t(limit - 3)) : "";
        EXPECT_EQ(std::string(text), "&1 ..." + tail) << "limit " << limit;
        DestroyMenu(menu);
    }
}
