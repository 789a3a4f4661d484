// The shell started as the program starts it, under the offscreen platform: home directory,
// Template List, plug-in binding through the proxies, the main frame with its messages and
// properties, the splash, the command line and the single-instance rules.
#include <gtest/gtest.h>

#include <unistd.h>

#include <QApplication>
#include <QWidget>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>

#include "brevinor.h"
#include "homedir.h"
#include "dialogs.h"
#include "docopen.h"
#include "instance.h"
#include "mainfrm.h"
#include "plat/app.h"
#include "plat/plat.h"
#include "shellids.h"
#include "shellutil.h"
#include "shellapp_fixture.h"
#include "testenv.h"

using namespace plat;
using namespace shell;
using namespace shelltest;
namespace fs = std::filesystem;


TEST_F(ShellApp, StartsWithItsFrameAndSavesItsPicture) {
    ASSERT_TRUE(Start());
    ASSERT_NE(Main(), nullptr);
    char cls[64] = {0};
    GetClassName(Main(), cls, sizeof cls);
    EXPECT_STREQ(cls, "BrevinorMainFrame");
    // Compared with the whole mask rather than with zero, so the check would still hold if the
    // constant had more than one bit.
    EXPECT_EQ(app->m_nFlags & CBrevinor::kInstalled, unsigned(CBrevinor::kInstalled));
    ASSERT_NE(Frame()->StatusPane(), nullptr);
    ASSERT_NE(Frame()->OutputPane(), nullptr);
    ASSERT_NE(Frame()->ErrorLog(), nullptr);
    HMENU bar = GetMenu(Main());
    ASSERT_NE(bar, nullptr);
    char text[64] = {0};
    GetMenuString(bar, 0, text, sizeof text, MF_BYPOSITION);
    EXPECT_STREQ(text, "&File");
    // No saved placement: maximized.
    EXPECT_TRUE(IsZoomed(Main()));
    // The fresh session project was opened through the project template.
    // Its path went to the recent projects, which delete a session file.
    EXPECT_EQ(app->GetOpenDocumentCount(), 1);
    EXPECT_FALSE(fs::exists(home + "/%session.ssp"));
    EXPECT_EQ(ProfileText(profile, "Brevinor", "LastOpenProject"), "");
    EXPECT_TRUE(BoxTexts().empty());

    Send(WM_SETMESSAGESTRING, 0, "Ready");
    PumpMessages();
    // The bar is fetched again after the status message and the pumping, so that the item count
    // and the first title describe the menu as it stands then, not a handle from before.
    bar = GetMenu(Main());
    ASSERT_GE(GetMenuItemCount(bar), 6);
    GetMenuString(bar, 0, text, sizeof text, MF_BYPOSITION);
    EXPECT_STREQ(text, "&File");
    // The platform's windows are Qt widgets underneath, so the picture is grabbed from the
    // top-level widget whose title starts with the program's name.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle().startsWith("Brevinor")) {
            const std::string out = std::string(BRV_BINARY_DIR) + "/shell_main_window.png";
            EXPECT_TRUE(w->grab().save(QString::fromStdString(out)));
            EXPECT_TRUE(fs::exists(out));
        }
}

TEST_F(ShellApp, FirstStartAsksForTheHomeDirectory) {
    // Nothing set up yet: the Home Directory Setup dialog proposes a folder, OK takes it.
    ForgetHomeDir();
    // The fixture's asker would answer without any dialog. With it gone and the old home removed,
    // the start has to go through the dialog itself.
    SetHomeDirAsker(nullptr);
    fs::remove_all(home);
    boxes->answers = {IDOK};
    EXPECT_FALSE(Start());  // ends at the installation check: the default profile has no test entries
    // The folder proposed is "home/brevinor", not the fixture's "home/brv", so this value can only
    // come from the dialog's proposal.
    EXPECT_EQ(ReadHomeDir(), env.path("home/brevinor"));
    EXPECT_TRUE(fs::exists(env.path("home/brevinor/brevinor.ini")));
    EXPECT_TRUE(fs::exists(env.path("home/brevinor/durodid.col")));
    // The failed installation check may add requests of its own, so the dialog is looked for among
    // all of them instead of at a fixed place.
    bool asked = false;
    for (const ModalRequest& r : boxes->requests) asked = asked || r.templateName == "27136";
    EXPECT_TRUE(asked);
}

// The Simulator value is matched with the first field of an entry: "Marrowel" picks Template3,
// whose template becomes m_pSim1 and is published on the main window under "SimulatorTemplate0".
TEST_F(ShellApp, TemplateListBecomesProxiesAndSimulatorProperties) {
    Set("Template List", "Template3", "Marrowel,Net,Netlist,System Netlist (*.sph),.sph,n,n,TestPlug.DLL,,EOP");
    Set("Template List", "Simulator", "Marrowel");
    ASSERT_TRUE(Start());
    EXPECT_EQ(app->m_pDocManager->GetTemplates().size(), 3u);
    CShellDocManager* mgr = app->DocManager();
    ASSERT_NE(mgr->m_pProject, nullptr);
    EXPECT_EQ(mgr->m_pProject->GetDocString(DocTemplate::filterExt), ".ssp");
    EXPECT_EQ(GetProp(Main(), "SimulatorTemplate0"), mgr->m_pSim1);
    EXPECT_NE(mgr->m_pSim1, nullptr);
    EXPECT_EQ(TestProxy()->Library(), nullptr);  // nothing bound before its first use
}

// A library is attached at the first document, not at start-up. Opening the same path again,
// through the proxy or through the document manager, has to give the same Document pointer and
// leave the attach count at one above its value before.
TEST_F(ShellApp, BindsOnFirstUseAndBringsAnOpenDocumentForward) {
    ASSERT_TRUE(Start());
    CProxyDocTemplate* proxy = TestProxy();
    ASSERT_NE(proxy, nullptr);
    const std::uintptr_t before = Attaches();  // the project template's own binding
    const std::string path = File("amp.sch");
    Document* d = proxy->OpenDocumentFile(path.c_str(), TRUE);
    ASSERT_NE(d, nullptr);
    EXPECT_NE(proxy->Library(), nullptr);
    EXPECT_EQ(Attaches(), before + 1);
    EXPECT_EQ(proxy->OpenDocumentFile(path.c_str(), TRUE), d);
    EXPECT_EQ(app->m_pDocManager->OpenDocumentFile(path.c_str()), d);
    EXPECT_EQ(Attaches(), before + 1);
    // The Status text of the binding went to the Program Messages pane.
    bool loading = false;
    // The binding may print other lines around this one, so the whole pane is searched.
    for (const std::string& l : Frame()->OutputPane()->Lines()) loading = loading || l == "Loading Test ...";
    EXPECT_TRUE(loading);
}

// Each entry breaks the binding at another point. Whatever the reason, the open returns null and
// no library stays with the proxy, so a later try starts from the unbound state.
TEST_F(ShellApp, BindingFailuresAreReportedAndLeaveTheProxyUnbound) {
    ASSERT_TRUE(Start());
    struct Case {
        const char* entry;
        const char* message;
    } cases[] = {
        {"T,T,T,T (*.tst),.tst,T,T,,,EOP", "Unable to load DLL;  Please check [Template Setting] in .ini file"},
        {"T,T,T,T (*.tst),.tst,T,T,TestPlug.DLL ,brvt85.ini nowhere.dat,EOP",
         "Required file: 'nowhere.dat' not found.\n\n'TestPlug' will not be loaded"},
        {"T,T,T,T (*.tst),.tst,T,T,Missing.DLL,,EOP", "The module Missing cannot be found."},
        {"T,T,T,T (*.tst),.tst,T,T,TestPlugNoExport.DLL,,EOP", nullptr},
        {"T,T,T,T (*.tst),.tst,T,T,TestPlugNull.DLL,,EOP", nullptr},
    };
    // Fixes the current directory, so that an entry's names without a folder, such as nowhere.dat,
    // do not depend on where the tests were started.
    EXPECT_TRUE(SetCurrentDirectory(home.c_str()));
    const std::string path = File("amp.sch");
    for (const Case& c : cases) {
        std::string text = c.entry;
        // Create takes its fields parted by newlines, while the profile line has commas. Blanks
        // stay as they are, so "brvt85.ini nowhere.dat" remains one field with two names in it.
        for (char& ch : text)
            if (ch == ',') ch = '\n';
        // A proxy of its own for each case, outside the document manager, keeps one failure from
        // colouring the next.
        CProxyDocTemplate proxy;
        proxy.Create(text);
        boxes->requests.clear();
        EXPECT_EQ(proxy.OpenDocumentFile(path.c_str(), TRUE), nullptr) << c.entry;
        EXPECT_EQ(proxy.Library(), nullptr);
        // The last two cases carry no message: there the open fails without any box.
        if (c.message) {
            // An assertion that ends the test, because the lines below index the first box.
            ASSERT_EQ(BoxTexts().size(), 1u) << c.entry;
            EXPECT_EQ(BoxTexts()[0], c.message);
            EXPECT_EQ(boxes->requests[0].caption, "Brevinor");
        } else {
            EXPECT_TRUE(BoxTexts().empty()) << c.entry;
        }
    }
    // A trailing blank after the library name is dropped.
    CProxyDocTemplate proxy;
    proxy.Create("T\nT\nT\nT (*.tst)\n.tst\nT\nT\nTestPlug.DLL \n\nEOP");
    Document* d = proxy.OpenDocumentFile(path.c_str(), TRUE);
    ASSERT_NE(d, nullptr);
    boxes->requests.clear();
    // The library is bound by now, so this failure is about the document alone: the box names the
    // file, not the module.
    EXPECT_EQ(proxy.OpenDocumentFile(env.path("work/none.sch").c_str(), TRUE), nullptr);
    ASSERT_EQ(BoxTexts().size(), 1u);
    EXPECT_EQ(BoxTexts()[0], "File '" + env.path("work/none.sch") + "' was not found.");
    d->OnCloseDocument();  // before its library goes with the proxy
}

// MatchDocType goes by the name alone; none of these paths exists. A ".ckt" template claims ".dat"
// as strongly as its own extension, and anything else is only a foreign match, which leaves room
// for a better template.
TEST_F(ShellApp, ProxyMatchesByItsExtensionAndDatForCkt) {
    CProxyDocTemplate ckt;
    ckt.Create("P\nP\nP\nC (*.ckt)\n.ckt\nP\nP\nX.DLL\n\nEOP");
    Document* match = nullptr;
    EXPECT_EQ(ckt.MatchDocType("/w/a.ckt", match), DocTemplate::yesAttemptNative);
    EXPECT_EQ(ckt.MatchDocType("/w/a.dat", match), DocTemplate::yesAttemptNative);
    EXPECT_EQ(ckt.MatchDocType("/w/a.txt", match), DocTemplate::yesAttemptForeign);
}

class AutoUnload : public ShellApp, public ::testing::WithParamInterface<const char*> {};

// A library may go only when no document of its template is open, and only from idle processing.
// The steps are: open, idle (stays), close, idle (goes), open again (attached once more).
TEST_P(AutoUnload, IdlePluginIsFreedAndBoundAgain) {
    Set("Settings", "AutoUnloadDll", "1");
    // Replaces the fixture's Template2 before Start, so the ".sch" proxy leads to the library
    // under test.
    Set("Template List", "Template2",
        std::string("Test,Test,Test,Test Files (*.sch),.sch,Test,Test,") + GetParam() + ",,EOP");
    ASSERT_TRUE(Start());
    CProxyDocTemplate* proxy = TestProxy();
    ASSERT_TRUE(proxy->AutoUnload());
    Document* d = proxy->OpenDocumentFile(File("amp.sch").c_str(), TRUE);
    ASSERT_NE(d, nullptr);
    const std::uintptr_t attaches = Attaches();
    EXPECT_NE(GetProp(Main(), "SchMenuHandle"), nullptr);
    // The slot holds the address of a window variable, not a window. When that variable belongs to
    // the library, the address dangles once the library is unmapped, which is why the slot has to
    // be emptied at unloading.
    HWND** slot = Frame()->ModelessSlot();
    ASSERT_NE(*slot, nullptr);
    Idle();
    EXPECT_NE(proxy->Library(), nullptr);  // a document is open
    d->OnCloseDocument();
    Idle();
    EXPECT_EQ(proxy->Library(), nullptr);
    // Nothing on the main window points into the freed library any more.
    EXPECT_EQ(*slot, nullptr);
    EXPECT_EQ(GetProp(Main(), "SchMenuHandle"), nullptr);
    // A Tab key sent through the frame's message filter while the library is gone: the filter must
    // get by with the emptied slot and not follow an address into unmapped memory.
    MSG m{};
    m.hwnd = Main();
    m.message = WM_KEYDOWN;
    m.wParam = VK_TAB;
    Frame()->PreTranslateMessage(&m);
    ASSERT_NE(proxy->OpenDocumentFile(File("b.sch").c_str(), TRUE), nullptr);
    // One attach more than before shows that the library was really loaded anew and had not merely
    // lost its pointer in the proxy.
    EXPECT_EQ(Attaches(), attaches + 1);
}

// The same steps have to hold for both libraries, so the cleaning of the main window is proved
// with more than one plug-in's behaviour.
INSTANTIATE_TEST_SUITE_P(Plugins, AutoUnload, ::testing::Values("TestPlug.DLL", "TestPlugCareless.DLL"));

TEST_F(ShellApp, ModelessSlotWithAGoneWindowCountsAsEmpty) {
    ASSERT_TRUE(Start());
    HWND gone = CreateWindowEx(0, "Static", "", WS_POPUP | WS_VISIBLE, 0, 0, 5, 5, nullptr, nullptr, nullptr, nullptr);
    HWND* var = &gone;
    *Frame()->ModelessSlot() = var;
    EXPECT_EQ(GetProp(Main(), "ModelessHandle"), Frame()->ModelessSlot());
    // The variable keeps its old, non-null value after this. The frame therefore has to ask
    // whether the window still exists; a null test on the variable would not be enough.
    DestroyWindow(gone);
    MSG m{};
    m.hwnd = Main();
    m.message = WM_KEYDOWN;
    m.wParam = VK_TAB;
    // The key is not consumed. The slot is emptied right after, because it points at a local
    // variable that ends before TearDown closes the frame.
    EXPECT_FALSE(Frame()->PreTranslateMessage(&m));
    *Frame()->ModelessSlot() = nullptr;
}

// Simulator names "Marrowel" but no entry of that name is in the list, so a ".ckt" file has
// nothing to open it. Each refusal gives one box and a null document.
TEST_F(ShellApp, OpeningByExtension) {
    Set("Template List", "Simulator", "Marrowel");
    ASSERT_TRUE(Start());
    struct Case {
        std::string path;
        std::string message;
    } cases[] = {
        {File("amp.ckt"), "Simulator used is not installed or not correct."},
        {File("notes.xyz"), "File '" + env.path("work/notes.xyz") + "' does not have a valid extension.\n"},
        {env.path("work/missing.sch"), "File '" + env.path("work/missing.sch") + "' was not found."},
    };
    for (const Case& c : cases) {
        boxes->requests.clear();
        EXPECT_EQ(app->OpenDocumentFile(c.path.c_str()), nullptr) << c.path;
        ASSERT_EQ(BoxTexts().size(), 1u) << c.path;
        EXPECT_EQ(BoxTexts()[0], c.message);
    }
    boxes->requests.clear();
    // The file exists and has a known extension; the blank in its name alone gets it refused.
    EXPECT_EQ(app->OpenDocumentFile(File("my amp.sch").c_str()), nullptr);
    ASSERT_EQ(BoxTexts().size(), 1u);
    EXPECT_NE(BoxTexts()[0].find("is not valid filename."), std::string::npos);
}

// A file that cannot be opened does not stop the start. The user gets two boxes, first the reason
// and then the pointer to the log, and the log repeats the reason after the file's name.
TEST_F(ShellApp, AFileTheCommandLineFailsToOpenHasItsEntryInTheErrorLog) {
    ASSERT_TRUE(Start({env.path("work/missing.sch")}));
    // This local hides the fixture's recorder of the same name and is a copy of the texts so far.
    const std::vector<std::string> boxes = BoxTexts();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_NE(boxes[1].find("See Error Log for detail."), std::string::npos);
    std::string log;
    // The log is joined with newlines again, so that a message which spans several log lines can
    // be found as one piece.
    for (const std::string& l : Frame()->ErrorLog()->Lines()) log += l + "\n";
    EXPECT_NE(log.find("Error occurred while opening: " + env.path("work/missing.sch")), std::string::npos) << log;
    EXPECT_NE(log.find(boxes[0]), std::string::npos) << log;  // what the user was told
}

// TextFiles names the template by its first field, followed by a comma. Its own extension is
// ".tst", so ".xyz" can reach it only as the fallback; without a TextFiles entry the same
// extension is refused with a box.
TEST_F(ShellApp, UnknownExtensionGoesToTheTextTemplate) {
    Set("Template List", "Template3", "Text,Text,Text,Text Files (*.tst),.tst,t,t,TestPlug.DLL,,EOP");
    Set("Template List", "TextFiles", "Text,");
    ASSERT_TRUE(Start());
    ASSERT_NE(app->DocManager()->m_pTextFiles, nullptr);
    EXPECT_NE(app->OpenDocumentFile(File("readme.xyz").c_str()), nullptr);
    EXPECT_TRUE(BoxTexts().empty());
}

// "-b" or "-c" without a document asks for the batch processor, but "-b" with a file just opens
// the file. The names with dashes show that a "-" inside a path does not make it an option.
TEST_F(ShellApp, CommandLines) {
    struct Case {
        std::vector<std::string> args;
        const char* line;
        bool fileOpens;
    } cases[] = {
        {{"-b"}, "Failed to load Batch processor ...", false},
        {{"-c", "run.cmd"}, "Running Batch processor with -c run.cmd", false},
        {{"-b", "@FILE"}, nullptr, true},
        {{"@DASHED"}, nullptr, true},
        {{"my-circuits/top-board.sch"}, nullptr, true},  // from the directory it was started in
    };
    const std::string file = File("amp.sch");
    const std::string dashed = File("my-circuits/top-board.sch");
    for (Case& c : cases) {
        // The table holds marks because it is written before the files are made; the real paths
        // are put in here, hence the loop over non-const references.
        for (std::string& a : c.args) {
            if (a == "@FILE") a = file;
            if (a == "@DASHED") a = dashed;
        }
        fs::current_path(env.path("work"));  // start-up then changes to the work directory
        ASSERT_TRUE(Start(c.args));
        // Both are gathered in one pass: found needs the exact line, batch is set by any mention
        // of the batch processor and must stay false when a file was opened.
        bool found = false, batch = false;
        for (const std::string& l : Frame()->OutputPane()->Lines()) {
            if (c.line && l == c.line) found = true;
            if (l.find("Batch processor") != std::string::npos) batch = true;
        }
        if (c.line) { EXPECT_TRUE(found) << c.line; }
        if (c.fileOpens) {
            EXPECT_FALSE(batch);
            EXPECT_GE(app->GetOpenDocumentCount(), 2);  // the session and the file
        }
        // One test makes several starts, so the fixture is taken down by hand. The profile on disk
        // stays; the recorder, the asker and the library folder have to be put back for the next
        // round.
        TearDown();
        // Dropped before the new one is made. A plain assignment would construct the new recorder
        // while the old one still lives, and the old one's destructor would run last.
        boxes.reset();
        boxes = std::make_unique<ModalRecorder>();
        SetHomeDirAsker([this](std::string& d) {
            d = home;
            return true;
        });
        SetLibraryFolder(BRV_SHELL_TEST_LIB_DIR);
    }
}

// The signal is answered from the event loop of the running instance, which here is this same
// process. So the test has to keep the loop turning until the window is no longer minimized.
TEST_F(ShellApp, SecondStartBringsTheFirstForward) {
    ASSERT_TRUE(Start());
    ShowWindow(Main(), SW_MINIMIZE);
    ASSERT_TRUE(IsIconic(Main()));
    EXPECT_TRUE(SignalRunningInstance());
    // Both queues are served, Qt's and the platform layer's, for at most 50 rounds of 10 ms, about
    // half a second.
    for (int i = 0; i < 50 && IsIconic(Main()); ++i) {
        QApplication::processEvents();
        PumpMessages();
        usleep(10000);
    }
    EXPECT_FALSE(IsIconic(Main()));
    // The marker belongs to no one once the frame exists.
    EXPECT_EQ(ProfileInt(profile, "Brevinor", "ProcessID", -1), 0);
    EXPECT_FALSE(app->CheckSingleInstance());
}

// The marker is a process id in the profile. An id whose process has ended must not block a start,
// while one that belongs to a running copy of this program must.
TEST_F(ShellApp, StaleMarkerIsTakenOverAndALiveOneRefuses) {
    plat::ProcessInfo p;
    ASSERT_TRUE(plat::StartProcess({"/bin/true"}, &p));
    int code = 0;
    // Waited for, so that the id written next belongs to a process that has already ended.
    EXPECT_TRUE(plat::WaitForProcess(p, 5000, &code));
    Set("Brevinor", "ProcessID", std::to_string(p.pid));
    plat::CloseProcess(&p);
    ASSERT_TRUE(Start());
    EXPECT_TRUE(BoxTexts().empty());
    TearDown();

    // A live process of this very program holds the marker.
    setenv("BRV_SHELL_TEST_SLEEP", "1", 1);
    plat::ProcessInfo twin;
    // The twin is this test program itself, told to run only the sleeping test, so the marker
    // leads to a live process of the same executable. It gets the variable through its environment
    // at the start, which is why it can be unset here straight after.
    ASSERT_TRUE(plat::StartProcess({plat::ProgramPath(), "--gtest_filter=ShellHelper.SleepWhenAsked"}, &twin));
    unsetenv("BRV_SHELL_TEST_SLEEP");
    Set("Brevinor", "ProcessID", std::to_string(twin.pid));
    boxes.reset();
    boxes = std::make_unique<ModalRecorder>();
    SetHomeDirAsker([this](std::string& d) {
        d = home;
        return true;
    });
    SetLibraryFolder(BRV_SHELL_TEST_LIB_DIR);
    EXPECT_FALSE(Start());
    ASSERT_FALSE(BoxTexts().empty());
    EXPECT_EQ(BoxTexts().back(),
              "The process to start the Brevinor application already exists on your computer! Wait!");
    // Ended here instead of waiting for its sleep to run out; the wait then collects it.
    plat::TerminateProcess(twin, 0);
    EXPECT_TRUE(plat::WaitForProcess(twin, 5000, &code));
    plat::CloseProcess(&twin);
}

// In an ordinary run the variable is missing and the test skips itself. The 20 seconds also bound
// how long a twin can outlive a parent that stopped at a failed assertion.
TEST(ShellHelper, SleepWhenAsked) {
    if (!std::getenv("BRV_SHELL_TEST_SLEEP")) GTEST_SKIP();
    sleep(20);
}

TEST_F(ShellApp, SplashGoesAfterIdleTimeOrAKey) {
    Set("Brevinor", "SkipSplash", "0");
    // The splash is loaded from the program's own library folder, not from the one with the test
    // plug-ins.
    SetLibraryFolder(std::string(BRV_BINARY_DIR) + "/lib");
    {
        // Time stands still unless the test moves it. The inner block ends the clock's life before
        // the second half, which needs no time.
        ManualClock clock;
        ASSERT_TRUE(Start());
        EXPECT_TRUE(app->SplashShown());
        // The first idle call takes the starting time. After exactly 5000 ms the splash is still
        // there; one more millisecond, 5001, makes the next idle call remove it.
        app->OnIdle(0);
        clock.advance(5000);
        // The true result asks for further idle calls. Without them nobody would look at the clock
        // again until some message came in.
        EXPECT_TRUE(app->OnIdle(1));
        EXPECT_TRUE(app->SplashShown());
        clock.advance(1);
        app->OnIdle(2);
        EXPECT_FALSE(app->SplashShown());
    }
    // Shown a second time for the other way out: a key message passing the application's filter.
    // The message has no key code, so a plain WM_KEYDOWN is enough.
    app->ShowSplash();
    ASSERT_TRUE(app->SplashShown());
    MSG m{};
    m.hwnd = Main();
    m.message = WM_KEYDOWN;
    app->PreTranslateMessage(&m);
    EXPECT_FALSE(app->SplashShown());
}

TEST_F(ShellApp, QuickStartComesWhenTheSplashGoes) {
    Set("Brevinor", "SkipSplash", "0");
    Set("Quick Start", "Initialize", "1");
    SetLibraryFolder(std::string(BRV_BINARY_DIR) + "/lib");
    ASSERT_TRUE(Start());
    ASSERT_TRUE(app->SplashShown());
    // Takes the splash away without waiting for the idle time; Quick Start has to follow from the
    // dismissal itself.
    app->DismissSplash();
    bool quick = false;
    for (const ModalRequest& r : boxes->requests) quick = quick || r.templateName == "25792";
    EXPECT_TRUE(quick);
}

// Status texts go to pane 0, and some also become lines of the message pane: "Reading settings
// ..." does, while "Ready", "X marks" and "ab:cd" leave the line count alone.
TEST_F(ShellApp, StatusAndProgramMessages) {
    ASSERT_TRUE(Start());
    COutputFrame* pm = Frame()->OutputPane();
    CStatusPane* sb = Frame()->StatusPane();
    const size_t before = pm->Lines().size();
    Send(WM_SETMESSAGESTRING, 0, "Ready");
    EXPECT_EQ(sb->GetPaneText(0), "Ready");
    EXPECT_EQ(pm->Lines().size(), before);
    Send(WM_SETMESSAGESTRING, 0, "Reading settings ...");
    ASSERT_EQ(pm->Lines().size(), before + 1);
    EXPECT_EQ(pm->Lines().back(), "Reading settings ...");
    Send(WM_SETMESSAGESTRING, 0, "X marks");
    Send(WM_SETMESSAGESTRING, 0, "ab:cd");
    EXPECT_EQ(pm->Lines().size(), before + 1);

    // A hidden pane still collects lines, and the status bar shows the same text.
    pm->ShowPane(false, false, true);
    Send(WM_SHELL_ADDLINE, 0, "hidden line");
    EXPECT_EQ(pm->Lines().back(), "hidden line");
    EXPECT_EQ(sb->GetPaneText(0), "hidden line");

    Send(WM_SHELL_COMMANDTEXT, 0, ":zoom");  // no editor: nothing
    EXPECT_EQ(pm->CommandText(), "");
    // A lone ":" opens the command line even without an editor, and brings the hidden pane back.
    Send(WM_SHELL_COMMANDTEXT, 0, ":");
    EXPECT_EQ(pm->CommandText(), ":");
    EXPECT_TRUE(pm->IsWindowVisible());
}

TEST_F(ShellApp, StatusBarPanes) {
    // The status pane keeps state outside the object, so what an earlier test in this process
    // declared is cleared before the frame is made.
    CStatusPane::ResetForTests();
    ASSERT_TRUE(Start());
    CStatusPane* sb = Frame()->StatusPane();
    // The pane's index is added to the message number. Before any panes are declared, setting pane
    // 3 is refused with 0.
    EXPECT_EQ(Send(WM_SHELL_SET_PANE + 3, 0, "early"), 0);
    const int widths[] = {0, 80, 120};
    UINT id, style;
    int w0 = 0;
    sb->GetPaneInfo(0, id, style, w0);
    // The count travels in the first argument and the widths in the second, one for each pane with
    // index 0 included, so widths[1] = 80 has to come back from pane 1.
    Send(WM_SHELL_DECLARE_PANES, 3, widths);
    ASSERT_EQ(sb->GetCount(), 3);
    int w = 0;
    sb->GetPaneInfo(1, id, style, w);
    EXPECT_EQ(w, 80);
    sb->GetPaneInfo(2, id, style, w);
    EXPECT_EQ(w, 120);
    // Three panes are declared, with indexes 0 to 2; 5 lies outside and is refused.
    EXPECT_EQ(Send(WM_SHELL_SET_PANE + 5, 0, "five"), 0);
    EXPECT_NE(Send(WM_SHELL_SET_PANE + 2, 0, "(1, 2)"), 0);
    EXPECT_EQ(sb->GetPaneText(2), "(1, 2)");
    // Writing to pane 0 drops the declared panes again. The bar is back to one pane, so the same
    // index 2 that worked two steps before is now refused.
    EXPECT_NE(Send(WM_SHELL_SET_PANE + 0, 0, "message"), 0);
    EXPECT_EQ(sb->GetCount(), 1);
    EXPECT_EQ(Send(WM_SHELL_SET_PANE + 2, 0, "late"), 0);
}

TEST_F(ShellApp, ErrorLogAndSmallMessages) {
    ASSERT_TRUE(Start());
    CErrorLogView* log = Frame()->ErrorLog();
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(Send(WM_SHELL_LOG_TEXT, 0, "first\nsecond"), 1);
    EXPECT_EQ(log->Lines().size(), 3u);  // with the block's end mark
    EXPECT_EQ(Send(WM_SHELL_LOG_CLEAR), 1);
    EXPECT_TRUE(log->Lines().empty());
    EXPECT_EQ(Send(WM_SHELL_LOG_HIDE), 1);
    EXPECT_FALSE(Frame()->ErrorLogPane()->IsWindowVisible());
    // Starts at -1, so the 0 afterwards shows that the frame wrote through the pointer. The two
    // sevens below serve the same end.
    int flag = -1;
    EXPECT_EQ(Send(WM_SHELL_CLOSING_FLAG, 0, &flag), 1);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(Send(WM_SHELL_PRESENT), 1);
    int two[2] = {7, 7};
    EXPECT_EQ(Send(WM_SHELL_TWO_INTS, 0, two), 1);
    EXPECT_EQ(two[0], 0);
    char buf[260] = "unchanged";
    EXPECT_EQ(Send(WM_SHELL_CHOOSE_DIR, 2, buf), 0);  // the hook cancels
    EXPECT_STREQ(buf, "unchanged");
}

// The session file is known by its whole name without regard to case. "%SESSION.SSP" is deleted
// when it enters the list, but "old%session.ssp", which merely ends in that name, is kept and
// remembered as the last project.
TEST_F(ShellApp, RecentProjectListDeletesOnlyTheSessionFile) {
    ASSERT_TRUE(Start());
    const std::string session = File("%SESSION.SSP");
    const std::string lookalike = File("old%session.ssp");
    app->AddToRecentProjectList(lookalike.c_str());
    EXPECT_TRUE(fs::exists(lookalike));
    EXPECT_EQ(ProfileText(profile, "Brevinor", "LastOpenProject"), lookalike);
    app->AddToRecentProjectList(session.c_str());
    EXPECT_FALSE(fs::exists(session));
    EXPECT_EQ(ProfileText(profile, "Brevinor", "LastOpenProject"), "");
}

TEST_F(ShellApp, PromptWritesTheOpenFolderToTheApplicationProfile) {
    ASSERT_TRUE(Start());
    const std::string chosen = File("amp.sch");
    // The answer is laid down before the hook returns OK, because the file dialog's result is read
    // once the hook says it was accepted.
    SetModalHook([&](const ModalRequest& r) {
        if (r.kind != ModalRequest::FileDialog) return -1;
        AnswerFileDialog(chosen.c_str());
        return int(IDOK);
    });
    std::string name;
    EXPECT_TRUE(app->DocManager()->DoPromptFileName(name, IDS_OPENFILE, 0, TRUE, TestProxy()));
    EXPECT_EQ(name, chosen);
    // The folder is stored with its trailing separator and without the file name.
    EXPECT_EQ(ProfileText(profile, "BREVINOR", "FileOpenPath"), env.path("work") + "/");
    // The entry belongs in the program's own profile; win.ini in the Windows directory has to stay
    // without it.
    EXPECT_TRUE(ProfileText(WindowsDirectory() + "/win.ini", "BREVINOR", "FileOpenPath").empty());
}

TEST_F(ShellApp, WindowMenuListsTenWindows) {
    ASSERT_TRUE(Start());
    CProxyDocTemplate* proxy = TestProxy();
    // Eleven documents besides the session, more than the menu has numbered places for, so the
    // limit is really met.
    for (int i = 0; i < 11; ++i)
        ASSERT_NE(proxy->OpenDocumentFile(File("w" + std::to_string(i) + ".sch").c_str(), TRUE), nullptr);
    CmdUI ui;
    Frame()->RebuildWindowMenu(&ui);
    HMENU popup = Frame()->WindowPopup();
    ASSERT_NE(popup, nullptr);
    // GetMenuState gives UINT(-1) for an id that is not in the menu, so the places from first to
    // last must all be filled and the id after the last must be absent.
    for (UINT id = ID_WINDOW_FIRST; id <= ID_WINDOW_LAST; ++id)
        EXPECT_NE(GetMenuState(popup, id, MF_BYCOMMAND), UINT(-1)) << id;
    EXPECT_EQ(GetMenuState(popup, ID_WINDOW_LAST + 1, MF_BYCOMMAND), UINT(-1));
    EXPECT_NE(GetMenuState(popup, ID_WINDOWS_DIALOG, MF_BYCOMMAND), UINT(-1));
    EXPECT_EQ(GetMenuState(popup, ID_NETLIST, MF_BYCOMMAND), UINT(-1));  // no project command window
}

TEST_F(ShellApp, LockedDesktopDisablesEverythingButUnlock) {
    ASSERT_TRUE(Start());
    Send(WM_COMMAND, ID_LOCK_PANES);
    EXPECT_TRUE(Frame()->DesktopLocked());
    CmdUI ui;
    ui.m_nID = ID_SHELL_OPEN;
    // While locked, the frame answers the update request for Open itself and reports it as
    // handled; the one for Unlock it leaves alone, or there would be no way out of the lock.
    EXPECT_TRUE(Frame()->OnCmdMsg(ID_SHELL_OPEN, CN_UPDATE_COMMAND_UI, &ui, nullptr));
    ui.m_nID = ID_UNLOCK_PANES;
    EXPECT_FALSE(Frame()->OnCmdMsg(ID_UNLOCK_PANES, CN_UPDATE_COMMAND_UI, &ui, nullptr));
    Send(WM_COMMAND, ID_UNLOCK_PANES);
    EXPECT_FALSE(Frame()->DesktopLocked());
}

TEST_F(ShellApp, PlacementIsSavedAndRestored) {
    ASSERT_TRUE(Start());
    ASSERT_TRUE(IsZoomed(Main()));
    // Closing the frame writes the placement. It is read back through a static method, so the
    // window need not exist any more.
    Send(WM_CLOSE);
    CMainFrame::Placement p;
    ASSERT_TRUE(CMainFrame::ReadWindowPos(&p));
    // 3 is SW_SHOWMAXIMIZED, in keeping with the maximized first start.
    EXPECT_EQ(p.showCmd, 3u);
    Set("Settings", "WindowPos", "0,1,0,0");  // fewer than ten numbers count as none
    EXPECT_FALSE(CMainFrame::ReadWindowPos(&p));
}

TEST_F(ShellApp, FileNewOffersOnlyTemplatesWithANewName) {
    // The project entry has a file-new name, the second none: the chooser closes itself.
    Set("Template List", "Template2", "Test,Test,,Test Files (*.sch),.sch,Test,Test,TestPlug.DLL,,EOP");
    ASSERT_TRUE(Start());
    const int before = app->GetOpenDocumentCount();
    boxes->requests.clear();
    // With only the project template left to offer there is nothing to choose, so the new document
    // is made at once, and SendMessage returns when it is done.
    Send(WM_COMMAND, ID_SHELL_NEW);
    EXPECT_EQ(app->GetOpenDocumentCount(), before + 1);
    ASSERT_EQ(boxes->requests.size(), 0u);  // ended before anyone was asked
}

// Template3 claims the same ".sch" extension, but its library yields no document. A non-null
// result therefore proves that Template2, listed before it, was taken.
TEST_F(ShellApp, EarlierTemplateWinsATie) {
    Set("Template List", "Template3", "Other,O,O,O Files (*.sch),.sch,O,O,TestPlugNull.DLL,,EOP");
    ASSERT_TRUE(Start());
    EXPECT_NE(app->m_pDocManager->OpenDocumentFile(File("tie.sch").c_str()), nullptr);
    EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(ShellApp, DatFilesGoToTheTextTemplateWhileAProjectWindowExists) {
    Set("Template List", "Template3", "Text,Text,Text,Text Files (*.txt),.txt,t,t,TestPlug.DLL,,EOP");
    Set("Template List", "TextFiles", "Text,");
    Set("Template List", "Template4", "Circuit,C,C,Circuit Files (*.ckt),.ckt,c,c,TestPlugNull.DLL,,EOP");
    ASSERT_TRUE(Start());
    const std::string dat = File("port.dat");
    // Without a project window the ".ckt" template claims it, and it binds nothing.
    EXPECT_EQ(app->OpenDocumentFile(dat.c_str()), nullptr);
    // Any window will do here: the routing of ".dat" depends on the "ProjectCmdUI" property of the
    // main window, not on what the window does.
    HWND cmdui = CreateWindowEx(0, "Static", "", WS_CHILD, 0, 0, 1, 1, Main(), nullptr, nullptr, nullptr);
    SetProp(Main(), "ProjectCmdUI", cmdui);
    // The same file as before now opens. Template4's library gives no documents, so this one can
    // only come from the text template.
    EXPECT_NE(app->OpenDocumentFile(dat.c_str()), nullptr);
    RemoveProp(Main(), "ProjectCmdUI");
}

TEST_F(ShellApp, RecentFilesMenuDropsMissingFilesAndNumbersAgain) {
    ASSERT_TRUE(Start());
    const std::string a = File("a.sch"), b = File("b.sch"), c = File("c.sch");
    // With this flag set a ".sch" file enters the list straight away; without it an opened file
    // that was not saved is left out.
    app->m_nFlags |= CBrevinor::kFileOpen;
    // Added from c to a, so that the latest, a, stands first: a, b, c. With b deleted from the
    // disk, c has to move from third place to second.
    for (const std::string& p : {c, b, a}) app->AddToRecentFileList(p.c_str());
    app->m_nFlags &= ~unsigned(CBrevinor::kFileOpen);
    fs::remove(b);
    HMENU file = GetSubMenu(GetMenu(Main()), 0);
    int pos = -1;
    // The entry's position is looked up by its id, because the update below needs an index in the
    // menu, and that depends on the items before it.
    for (int i = 0; i < GetMenuItemCount(file); ++i)
        if (GetMenuItemID(file, i) == ID_RECENT_FILE_FIRST) pos = i;
    ASSERT_GE(pos, 0);
    CmdUI ui;
    ui.m_nID = ID_RECENT_FILE_FIRST;
    ui.m_nIndex = UINT(pos);
    ui.m_pMenu = file;
    // Does by hand what opening the File menu does: the list drops files that no longer exist and
    // rewrites its menu items.
    ui.DoUpdate(app.get(), FALSE);
    EXPECT_EQ(app->m_pRecentFileList->GetSize(), 2);
    char text[300] = {0};
    // The second id now shows c under the key 2, not 3, and the third id is gone from the menu.
    GetMenuString(file, ID_RECENT_FILE_FIRST + 1, text, sizeof text, MF_BYCOMMAND);
    EXPECT_EQ(std::string(text).substr(0, 5), "  &2 ");
    EXPECT_NE(std::string(text).find("c.sch"), std::string::npos);
    EXPECT_EQ(GetMenuState(file, ID_RECENT_FILE_FIRST + 2, MF_BYCOMMAND), UINT(-1));
}

// The list and the LastOpenFile entry follow separate rules: an opened ".sch" sets the entry
// without being listed, a ".ckt" does both.
TEST_F(ShellApp, RecentFileRules) {
    ASSERT_TRUE(Start());
    const std::string sch = File("amp.sch"), ckt = File("amp.ckt");
    app->AddToRecentFileList(sch.c_str());  // opened, not saved: not listed yet
    EXPECT_EQ(app->m_pRecentFileList->GetSize(), 0);
    EXPECT_EQ(ProfileText(profile, "Brevinor", "LastOpenFile"), sch);
    app->AddToRecentFileList(ckt.c_str());  // a netlist is listed at once
    EXPECT_EQ(app->m_pRecentFileList->GetSize(), 1);
    // The ".~PT" name is passed over: LastOpenFile still holds the netlist from the step before.
    app->AddToRecentFileList((sch + ".~PT").c_str());
    EXPECT_EQ(ProfileText(profile, "Brevinor", "LastOpenFile"), ckt);
}

TEST_F(ShellApp, CommandRoutingReachesTheProxies) {
    // Unloading starts switched off, so the change made by the routed command can be seen.
    Set("Settings", "AutoUnloadDll", "0");
    ASSERT_TRUE(Start());
    CProxyDocTemplate* proxy = TestProxy();
    EXPECT_FALSE(proxy->AutoUnload());
    proxy->OnCmdMsg(ID_SHELL_QUIT, CN_COMMAND, nullptr, nullptr);  // 25612 turns unloading on
    EXPECT_TRUE(proxy->AutoUnload());
}

TEST_F(ShellApp, HelpWithoutAHelpFileSaysSo) {
    ASSERT_TRUE(Start());
    // The "gone" folder is never made, so the help file is sure to be missing. It is set after
    // Start, which might otherwise put its own path there.
    app->m_pszHelpFilePath = env.path("gone/brevinor.pdf");
    Send(WM_SHELL_CONTEXT_HELP);
    ASSERT_EQ(BoxTexts().size(), 1u);
    EXPECT_EQ(BoxTexts()[0], "Help File Not Found: " + app->m_pszHelpFilePath);
}

TEST_F(ShellApp, QuickStartPreselectsTheSavedChoice) {
    Set("Quick Start", "Open", "-3");
    ASSERT_TRUE(Start());
    // The starting values are the opposite of what is expected, so the test also fails if the
    // dialog never comes up.
    bool checked = false, lastProjectEnabled = true, lastDocEnabled = true;
    SetModalHook([&](const ModalRequest& r) {
        if (r.templateName != "25792") return -1;
        HWND dlg = CurrentModalDialog();
        // The saved -3 stands for button 25800. It is checked even though, without recent
        // projects, it is disabled.
        checked = IsDlgButtonChecked(dlg, 25800) != 0;
        lastProjectEnabled = plat::IsWindowEnabled(GetDlgItem(dlg, 25800)) != 0;
        lastDocEnabled = plat::IsWindowEnabled(GetDlgItem(dlg, 25795)) != 0;
        return int(IDCANCEL);
    });
    RunQuickStart();
    SetModalHook(nullptr);
    EXPECT_TRUE(checked);
    EXPECT_FALSE(lastProjectEnabled);  // no recent projects
    EXPECT_FALSE(lastDocEnabled);
}

TEST_F(ShellApp, ChooseDirectoryAcceptsOnlyAnExistingDirectory) {
    ASSERT_TRUE(Start());
    const std::string dir = env.path("work");
    fs::create_directories(dir);
    int box = 0;
    std::string typed = dir;
    SetModalHook([&](const ModalRequest& r) {
        if (r.templateName != "26889") return -1;
        HWND dlg = CurrentModalDialog();
        SetDlgItemText(dlg, 26887, typed.c_str());
        CheckDlgButton(dlg, 26888, 1);
        return int(IDOK);
    });
    char buf[260] = "unchanged";
    // The first argument may carry the address of an int, which receives the state of check box
    // 26888; the chosen folder goes into buf.
    EXPECT_EQ(Send(WM_SHELL_CHOOSE_DIR, WPARAM(&box), buf), 1);
    EXPECT_EQ(std::string(buf), dir);
    EXPECT_EQ(box, 1);
    // The hook holds typed by reference, so this changes its next answer without installing it
    // again.
    typed = File("plain.txt");
    std::strcpy(buf, "unchanged");
    EXPECT_EQ(Send(WM_SHELL_CHOOSE_DIR, 2, buf), 0);  // a file is refused; the box stays until cancelled
    EXPECT_STREQ(buf, "unchanged");
    SetModalHook(nullptr);
}

TEST(HomeDirectoryDialog, TrailingSeparatorsAreDropped) {
    shelltest::TestEnv env(false);
    std::string out;
    fs::create_directories(env.path("h"));
    // Blanks at both ends are cut before the separator is, so "  .../h/  " becomes ".../h".
    ASSERT_TRUE(AcceptHomeDirectory("  " + env.path("h") + "/  ", &out));
    EXPECT_EQ(out, env.path("h"));
    // A backslash counts as a separator too, and a folder that is missing is made as long as its
    // parent exists. For "a/b/c" the parent "a/b" is missing as well, so it is refused.
    ASSERT_TRUE(AcceptHomeDirectory(env.path("new") + "\\", &out));
    EXPECT_TRUE(fs::is_directory(env.path("new")));
    EXPECT_FALSE(AcceptHomeDirectory(env.path("a/b/c"), &out));  // one level only
}

TEST_F(ShellApp, WindowsDialogOmitsBlankTitles) {
    ASSERT_TRUE(Start());
    CProxyDocTemplate* proxy = TestProxy();
    Document* a = proxy->OpenDocumentFile(File("a.sch").c_str(), TRUE);
    Document* b = proxy->OpenDocumentFile(File("b.sch").c_str(), TRUE);
    ASSERT_TRUE(a && b);
    // The leading blank is what keeps b out of the list; its window stays open.
    b->GetFirstView()->GetParentFrame()->SetWindowText(" hidden");
    int listed = -1;
    SetModalHook([&](const ModalRequest& r) {
        if (r.templateName != "25728") return -1;
        listed = int(plat::SendMessage(GetDlgItem(CurrentModalDialog(), 25730), LB_GETCOUNT, 0, 0));
        return int(IDCANCEL);
    });
    Send(WM_COMMAND, ID_WINDOWS_DIALOG);
    SetModalHook(nullptr);
    EXPECT_EQ(listed, 2);  // the session and "a.sch"
}

TEST_F(ShellApp, LastProjectWithoutRecentProjectsStartsAFreshSession) {
    ASSERT_TRUE(Start());
    // Closes the session from the start, so the one document counted below must be the new one.
    app->CloseAllDocuments(FALSE);
    EXPECT_EQ(app->OpenSession(-3), 1);
    EXPECT_EQ(app->GetOpenDocumentCount(), 1);
    bool attempted = false;
    for (const std::string& l : Frame()->OutputPane()->Lines())
        attempted = attempted || l == "Attempting to create a new session project...";
    EXPECT_TRUE(attempted);
}

TEST_F(ShellApp, ExitByCommandTellsTheSimulatorFrontEnds) {
    ASSERT_TRUE(Start());
    // Counts the quit commands that reach it and passes every message on, so the window otherwise
    // behaves as usual.
    struct FrontEnd : Wnd {
        int exits = 0;
        LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override {
            if (msg == WM_COMMAND && LOWORD(wp) == ID_SHELL_QUIT) ++exits;
            return Wnd::WindowProc(msg, wp, lp);
        }
    } netlist;
    ASSERT_TRUE(netlist.CreateEx(0, kWndClass, "netlist", WS_POPUP, RECT{0, 0, 10, 10}, nullptr, 0));
    // The property holds a pointer to the Wnd object, not a window handle.
    SetProp(Main(), "Marrowel", &netlist);
    // Kept aside because Main() goes through the frame, which may be gone after the command.
    HWND main = Main();
    plat::SendMessage(main, WM_COMMAND, ID_SHELL_QUIT, 0);
    EXPECT_EQ(netlist.exits, 1);
    EXPECT_FALSE(IsWindow(main));  // the frame closed itself
    CMainFrame::Placement p;
    EXPECT_TRUE(CMainFrame::ReadWindowPos(&p));
    // The window has no parent, so the closing frame does not take it along; it is destroyed
    // before its object goes out of scope.
    netlist.DestroyWindow();
}

// The documentation opener: a stand-in desktop opener on PATH records what it was handed.
class DocOpener : public ShellApp {
protected:
    std::string bin = env.path("bin"), docs = env.path("docs"), opened = env.path("bin/opened.txt");
    // getenv gives null when PATH is not set, and a std::string must not be built from null.
    std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    int folderDialogs = 0;
    std::string typedFolder;

    void SetUp() override {
        ShellApp::SetUp();
        fs::create_directories(docs);
        env.writeFile("docs/main_toc.pdf", "%PDF-1.4\n");
        // The script appends its first argument as one line for each launch. The quotes around $1
        // keep a name with blanks whole, and the result's path is written into the script itself.
        Opener("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + opened + "'\n");
        // PATH holds nothing but this folder, so an opener installed on the machine cannot be
        // picked up. The script therefore names its shell by full path.
        setenv("PATH", bin.c_str(), 1);
        ASSERT_TRUE(Start());
        // No documentation folder known yet (the start writes the installed one).
        Set("Brevinor", "OnlineDocumentationPath", "");
        SetModalHook([this](const ModalRequest& r) {
            if (r.kind == ModalRequest::MessageBox) {
                // Pushed into the recorder's list by hand, so that BoxTexts goes on working while
                // this hook answers the boxes.
                boxes->requests.push_back(r);
                return int(IDOK);
            }
            if (r.templateName != "1536") return int(IDCANCEL);
            ++folderDialogs;
            // An empty typedFolder plays a user who cancels; a test sets it to have the dialog
            // accept a folder.
            if (typedFolder.empty()) return int(IDCANCEL);
            SetDlgItemText(CurrentModalDialog(), 1152, typedFolder.c_str());
            return int(IDOK);
        });
    }
    void TearDown() override {
        // The hook refers to this fixture, so it is removed before anything is taken down, and
        // PATH is put back for the tests that follow.
        SetModalHook(nullptr);
        setenv("PATH", oldPath.c_str(), 1);
        ShellApp::TearDown();
    }
    void Opener(const std::string& script) {
        env.writeFile("bin/xdg-open", script);
        // The file must be executable, or it could not be started as a program.
        fs::permissions(bin + "/xdg-open", fs::perms::owner_all);
    }
    // What the opener received, once it has run (it runs on its own).
    std::vector<std::string> Opened(size_t expected) {
        // The opener is a process of its own, so its file is polled for up to 500 times 10 ms,
        // about 5 seconds. When the lines do not arrive the result is empty, which is why callers
        // assert the size before indexing.
        for (int i = 0; i < 500; ++i) {
            std::vector<std::string> lines;
            for (const std::string& l : SplitText(env.readFile("bin/opened.txt"), '\n'))
                if (!l.empty()) lines.push_back(l);
            if (lines.size() >= expected) return lines;
            usleep(10000);
        }
        return {};
    }
    std::string DocFolderValue() { return ProfileText(profile, "BREVINOR", "OnLineDocumentationPath", ""); }
};

// The first call finds no folder in the profile, asks and stores the answer; the second takes it
// from there. Both launches hand over the same path, so the order in which the two openers finish
// does not matter.
TEST_F(DocOpener, MissingFolderIsAskedOnceAndRemembered) {
    typedFolder = docs;
    OpenOnlineDocumentation(nullptr);
    EXPECT_EQ(folderDialogs, 1);
    EXPECT_EQ(DocFolderValue(), docs);
    OpenOnlineDocumentation(nullptr);
    EXPECT_EQ(folderDialogs, 1);  // remembered
    const std::vector<std::string> got = Opened(2);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], docs + "/main_toc.pdf");
    EXPECT_EQ(got[1], docs + "/main_toc.pdf");
    EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(DocOpener, ProfileDocumentAndAGivenNameWithBlanksReachTheOpenerWhole) {
    Set("Brevinor", "OnlineDocumentationPath", docs);
    Set("Brevinor", "PDFDocument", "guide.pdf");
    env.writeFile("docs/guide.pdf", "%PDF-1.4\n");
    env.writeFile("docs/a \"b\" c.pdf", "%PDF-1.4\n");
    // Without a given name the document comes from the profile's PDFDocument entry.
    OpenOnlineDocumentation(nullptr);
    ASSERT_EQ(Opened(1).size(), 1u);  // the openers run on their own: one at a time keeps the order
    OpenPdfDocument(docs, "a \"b\" c.pdf");
    const std::vector<std::string> got = Opened(2);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], docs + "/guide.pdf");
    EXPECT_EQ(got[1], docs + "/a \"b\" c.pdf");  // an argument, never a shell line
    EXPECT_EQ(folderDialogs, 0);
}

TEST_F(DocOpener, HelpOnlineDocumentationOpensTheTableOfContents) {
    Set("Brevinor", "OnlineDocumentationPath", docs);
    Set("Brevinor", "PDFDocument", "guide.pdf");  // the command names its document
    // Unlike a call without a name, the menu command asks for main_toc.pdf itself, so the
    // profile's guide.pdf has no say.
    Send(WM_COMMAND, ID_ONLINE_DOCS);
    const std::vector<std::string> got = Opened(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], docs + "/main_toc.pdf");
}

TEST_F(DocOpener, CancelledFolderChoiceDoesNothingMore) {
    OpenOnlineDocumentation(nullptr);
    EXPECT_EQ(folderDialogs, 1);
    EXPECT_EQ(DocFolderValue(), "");
    EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(DocOpener, Messages) {
    struct Case {
        const char* what;
        std::string opener;  // empty: none on PATH
        std::function<void()> run;
        std::string box;
    };
    const std::string ok = "#!/bin/sh\nexit 0\n";
    // Only the first case goes through the folder dialog. The others pass their folder outright,
    // so what the first may have stored does not affect them.
    const Case cases[] = {
        {"chosen folder without the document", ok,
         [&] {
             typedFolder = env.path("work");
             fs::create_directories(typedFolder);
             OpenOnlineDocumentation("none.pdf");
         },
         "Online Documentation file does not exist."},
        {"missing PDF file", ok, [&] { OpenPdfDocument(docs, "none.pdf"); },
         "PDF file " + docs + "/none.pdf does not exist."},
        {"no opener", "", [&] { OpenPdfDocument(docs, "main_toc.pdf"); },
         "Either Acrobat is not installed or the Registry Key is corrupted."},
        {"opener that cannot start", "#!/nonexistent/interpreter\n", [&] { OpenPdfDocument(docs, "main_toc.pdf"); },
         "Failed to start Acrobat Reader."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts with an empty PATH folder; otherwise the opener of the case before
        // would still answer in "no opener". The last case's script is there and executable, but
        // its interpreter is missing, so it fails only at the launch.
        fs::remove(bin + "/xdg-open");
        if (!c.opener.empty()) Opener(c.opener);
        boxes->requests.clear();
        c.run();
        ASSERT_EQ(BoxTexts().size(), 1u);
        EXPECT_EQ(BoxTexts()[0], c.box);
    }
}

// A relative name is joined to the current folder. A name that contains ".." is not followed, and
// the current folder is returned instead, just as for an empty name.
TEST_F(DocOpener, ChooseFolderTakesTheTypedNameUnlessItClimbs) {
    const std::string cwd = fs::current_path().string();
    const struct {
        std::string typed, want;
    } cases[] = {
        {docs, docs},
        {"sub", cwd + "/sub"},  // relative to the folder the dialog is in
        {docs + "/..", cwd},
        {"", cwd},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // Installed anew in each round, since it refers to that round's c.
        SetModalHook([&](const ModalRequest& r) {
            if (r.templateName != "1536") return int(IDCANCEL);
            HWND dlg = CurrentModalDialog();
            EXPECT_EQ(GetWindowTextString(dlg), "Choose a folder");
            EXPECT_EQ(GetWindowLongPtr(GetDlgItem(dlg, 1040), GWL_STYLE) & WS_VISIBLE, 0);  // "&Read Only" hidden
            SetDlgItemText(dlg, 1152, c.typed.c_str());
            return int(IDOK);
        });
        std::string got;
        ASSERT_TRUE(ChooseFolder("Choose a folder", got));
        EXPECT_EQ(got, c.want);
    }
}

TEST_F(DocOpener, TheAboutBoxLinkOpensTheHomePage) {
    // The "&" and "?" would be split or expanded by a shell, so this address arrives whole only if
    // it is handed over as an argument.
    Set("Brevinor", "WebAddress", "https://example.org/brv?a=1&b=2");
    std::string shown;
    SetModalHook([&](const ModalRequest& r) {
        if (r.templateName != "26656") return int(IDCANCEL);
        HWND link = GetDlgItem(CurrentModalDialog(), 26677);
        shown = GetWindowTextString(link);
        // The click is sent to the link control while the dialog is still open; OK then ends the
        // dialog.
        plat::SendMessage(link, WM_LBUTTONDOWN, MK_LBUTTON, 0);
        return int(IDOK);
    });
    RunAbout();
    EXPECT_EQ(shown, "https://example.org/brv?a=1&b=2");
    const std::vector<std::string> got = Opened(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], shown);  // one argument, never a shell line
}

// Two dialogs take turns: the setup dialog opens the folder browser, the browser steps into "beta"
// and accepts, and the setup dialog comes back with the new folder in its edit field, where it is
// cancelled.
TEST_F(ShellApp, HomeDirectoryBrowseWalksIntoAFolder) {
    ASSERT_TRUE(Start());
    const std::string base = env.path("homes");
    fs::create_directories(base + "/alpha");
    fs::create_directories(base + "/beta");
    const std::string cwd = fs::current_path().string();
    std::string afterBrowse, shownDir;
    int round = 0;
    SetModalHook([&](const ModalRequest& r) {
        HWND dlg = CurrentModalDialog();
        if (r.templateName == "27136") {
            if (round++ == 0) {
                SetDlgItemText(dlg, 27137, base.c_str());
                return 26823;  // "&Browse"
            }
            afterBrowse = GetDlgItemTextString(dlg, 27137);
            return int(IDCANCEL);
        }
        if (r.templateName != "1536") return int(IDCANCEL);
        HWND list = GetDlgItem(dlg, 1121);
        // Control 1088 shows the folder the browser is in, which tells the first round from the
        // one after the step into "beta".
        if (GetDlgItemTextString(dlg, 1088) == base) {
            // With an empty name OK goes into the folder chosen in the list.
            const LRESULT beta = plat::SendMessage(list, LB_FINDSTRINGEXACT, WPARAM(-1), LPARAM("beta"));
            EXPECT_GE(beta, 0);
            plat::SendMessage(list, LB_SETCURSEL, WPARAM(beta), 0);
            return int(IDOK);
        }
        shownDir = GetDlgItemTextString(dlg, 1088);
        // A name in the field makes OK end the dialog instead of entering a folder. The result is
        // the folder shown, base + "/beta"; the "x" is not part of it.
        SetDlgItemText(dlg, 1152, "x");
        return int(IDOK);
    });
    std::string dir;
    EXPECT_FALSE(RunHomeDirectoryDialog(dir));
    SetModalHook(nullptr);
    EXPECT_EQ(shownDir, base + "/beta");
    EXPECT_EQ(afterBrowse, base + "/beta");
    // Walking through folders must leave the process's current directory as it was.
    EXPECT_EQ(fs::current_path().string(), cwd);
}

TEST(SelectSearchPath, DoubleClickWalksUpAndDown) {
    shelltest::TestEnv env(false);
    InitGuiDefault();
    fs::create_directories(env.path("a/b"));
    ModalRecorder guard;
    std::vector<std::string> shown;
    SetModalHook([&](const ModalRequest& r) {
        if (r.templateName != "1536") return int(IDCANCEL);
        HWND dlg = CurrentModalDialog();
        HWND list = GetDlgItem(dlg, 1121);
        shown.push_back(GetDlgItemTextString(dlg, 1088));
        // The round is told by how many folders were shown: the first goes down into "b", the
        // second picks the ancestor "a", and the third accepts.
        const char* next = shown.size() == 1 ? "b" : shown.size() == 2 ? "a" : nullptr;
        if (!next) {
            SetDlgItemText(dlg, 1152, "x");
            return int(IDOK);
        }
        plat::SendMessage(list, LB_SETCURSEL,
                          WPARAM(plat::SendMessage(list, LB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(next))), 0);
        // Setting the selection by message raises no notification, so the double click is reported
        // to the dialog by hand.
        plat::SendMessage(dlg, WM_COMMAND, MAKEWPARAM(1121, LBN_DBLCLK), LPARAM(list));
        return 0;  // no button: the dialog stays for the next round
    });
    std::string dir = env.path("a");
    ASSERT_TRUE(BrowseForDirectory(dir));
    SetModalHook(nullptr);
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0], env.path("a"));
    EXPECT_EQ(shown[1], env.path("a/b"));
    EXPECT_EQ(shown[2], env.path("a"));  // the ancestor's entry leads back up
    EXPECT_EQ(dir, env.path("a"));
}

TEST(SystemInformation, TextsFromTheKernelAndMemory) {
    // Free memory is taken from MemAvailable, 8000000, and not from MemFree. Swap in use is
    // 2048000 - 1536000 = 512000 of 2048000, which gives 25%.
    const std::string withSwap =
        "MemTotal:       16318420 kB\nMemFree:         1000000 kB\n"
        "MemAvailable:    8000000 kB\nSwapTotal:       2048000 kB\nSwapFree:        1536000 kB\n";
    // Without a MemAvailable line MemFree is taken, here 1024. A swap total of 0 gives "Unknown",
    // as no share can be worked out from it.
    const std::string oldKernel = "MemTotal: 4096 kB\nMemFree: 1024 kB\nSwapTotal: 0 kB\nSwapFree: 0 kB\n";
    const struct {
        std::string release, meminfo, disk;
        SystemInfoTexts want;
    } cases[] = {
        {"6.1.0-18-amd64",
         withSwap,
         "/nonexistent-folder",
         {"Linux  Version 6.1", "(Build 0) 18-amd64", "16318420 KB", "8000000 KB", "2048000 KB", "25%", "Unavailable"}},
        {"5.15",
         oldKernel,
         "/nonexistent-folder",
         {"Linux  Version 5.15", "(Build 0) ", "4096 KB", "1024 KB", "0 KB", "Unknown", "Unavailable"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.release);
        // The release is cut after its second number: "6.1.0-18-amd64" gives version 6.1, build 0
        // and the rest "18-amd64". "5.15" has no third part, so the build is 0 and the rest is
        // empty.
        const SystemInfoTexts t = MakeSystemInfo("Linux", c.release, c.meminfo, c.disk);
        EXPECT_EQ(t.system, c.want.system);
        EXPECT_EQ(t.build, c.want.build);
        EXPECT_EQ(t.totalPhys, c.want.totalPhys);
        EXPECT_EQ(t.freePhys, c.want.freePhys);
        EXPECT_EQ(t.totalSwap, c.want.totalSwap);
        EXPECT_EQ(t.swapUsage, c.want.swapUsage);
        EXPECT_EQ(t.freeDisk, c.want.freeDisk);
    }
    // The root folder exists on the machine, so its free space is a real figure; only its form can
    // be checked.
    const SystemInfoTexts here = MakeSystemInfo("Linux", "6.1", withSwap, "/");
    EXPECT_NE(here.freeDisk, "Unavailable");
    EXPECT_EQ(here.freeDisk.substr(here.freeDisk.size() - 3), " KB");
}

TEST_F(ShellApp, AboutShowsItsPictureAndOpensSystemInformation) {
    ASSERT_TRUE(Start());
    int aboutRound = 0;
    std::string memory, os;
    LONG picW = 0, picH = 0;
    // The two screen colours start different from the bitmap's, so the comparisons fail if the
    // hook never reads them.
    COLORREF drawn = 1, stretched = 1, bitmap = 0;
    std::string header;
    bool headerFits = false;
    int components = 0;
    SetModalHook([&](const ModalRequest& r) {
        HWND dlg = CurrentModalDialog();
        if (r.templateName == "26676") {
            memory = GetDlgItemTextString(dlg, 26678);
            os = GetDlgItemTextString(dlg, 26681);
            return int(IDOK);
        }
        if (r.templateName != "26656") return int(IDCANCEL);
        // The box comes up again after System Information is closed; the second time OK ends it,
        // so the round count finishes at 2.
        if (aboutRound++ > 0) return int(IDOK);
        // The installed components of the installation's record, under their header.
        HWND list = GetDlgItem(dlg, 26674);
        char head[64] = {};
        LVCOLUMN col;
        col.mask = LVCF_TEXT | LVCF_WIDTH;
        col.pszText = head;
        col.cchTextMax = sizeof head;
        plat::SendMessage(list, LVM_GETCOLUMN, 0, LPARAM(&col));
        header = head;
        RECT lrc;
        plat::GetClientRect(list, &lrc);
        // The column fills the list but leaves room for a vertical scroll bar, so that no
        // horizontal one is needed.
        headerFits = col.cx == lrc.width() - GetSystemMetrics(SM_CXVSCROLL);
        components = int(plat::SendMessage(list, LVM_GETITEMCOUNT, 0, 0));
        HWND pic = GetDlgItem(dlg, 26657);
        RECT rc;
        plat::GetClientRect(pic, &rc);
        picW = rc.width();
        picH = rc.height();
        HBITMAP bmp = LoadBitmap(nullptr, MAKEINTRESOURCE(26658));
        HDC mem = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(mem, bmp);
        // The bitmap's lower right pixel is the reference. A picture drawn too small or out of
        // place would show another colour there, provided its surroundings differ.
        bitmap = GetPixel(mem, picW - 1, picH - 1);
        SelectObject(mem, old);
        DeleteDC(mem);
        DeleteObject(bmp);
        plat::ShowWindow(dlg, SW_SHOW);
        // Painting is forced before the pixel is read; otherwise it would wait for the message
        // loop, which does not turn while the hook runs.
        plat::UpdateWindow(pic);
        HDC dc = GetDC(pic);
        drawn = GetPixel(dc, picW - 1, picH - 1);
        ReleaseDC(pic, dc);
        // At twice the size, 64 by 64, the corner pixel (63,63) has to match the bitmap's (31,31),
        // so the picture must be stretched and not merely placed at the top left.
        SetWindowPos(pic, nullptr, 0, 0, 2 * picW, 2 * picH, SWP_NOMOVE | SWP_NOZORDER);
        plat::UpdateWindow(pic);
        dc = GetDC(pic);
        stretched = GetPixel(dc, 2 * picW - 1, 2 * picH - 1);
        ReleaseDC(pic, dc);
        return 26675;  // "&System Info..."
    });
    RunAbout();
    SetModalHook(nullptr);
    EXPECT_EQ(aboutRound, 2);
    EXPECT_EQ(header, "Installed Components");
    EXPECT_TRUE(headerFits);
    EXPECT_GT(components, 2);
    EXPECT_EQ(picW, 32);  // sized to the bitmap
    EXPECT_EQ(picH, 32);
    EXPECT_EQ(drawn, bitmap);
    EXPECT_EQ(stretched, bitmap);
    // The length is looked at first, because substr throws when its start lies past the end of the
    // text.
    EXPECT_EQ(memory.substr(memory.size() < 3 ? 0 : memory.size() - 3), " KB");
    EXPECT_EQ(os.find("Linux  Version "), 0u);
}

// Filled entries of [Setup] come first, then the components, indented by four blanks. A component
// that has a section of its own name, compared without regard to case, is followed by that
// section's lines at eight blanks.
TEST(InstalledComponents, SetupLinesThenIndentedComponentsAndLibraries) {
    shelltest::TestEnv env(false);
    env.writeFile("ktisetup.ini",
                  "[Setup]\nbrvyq=Pellucane 8.5\nbrvmw=\n[Components]\nLine1=Schematic Editor\n"
                  "Line2=s-parameter library\nLine3=Graphs\nLine4=\nLine5=Never listed\n"
                  "[S-Parameter Library]\nLine1=Vendor A\nLine2=A name much longer than thirty-nine characters\n");
    // The empty brvmw entry gives no line, and the empty Line4 ends the component list, so Line5
    // does not appear. The long library name is cut to 39 characters, which ends it in "cha".
    EXPECT_EQ(InstalledComponents(env.path("ktisetup.ini")),
              "Pellucane 8.5\n"
              "    Schematic Editor\n"
              "    s-parameter library\n"
              "        Vendor A\n"
              "        A name much longer than thirty-nine cha\n"
              "    Graphs\n");
}

TEST_F(ShellApp, MessagesFontAndColourCommands) {
    ASSERT_TRUE(Start());
    COutputFrame* pane = Frame()->OutputPane();
    int answer = IDCANCEL;
    std::vector<std::string> asked;
    SetModalHook([&](const ModalRequest& r) {
        if (r.kind != ModalRequest::OtherDialog) return int(IDCANCEL);
        asked.push_back(r.templateName);
        // The colour and the font are supplied even when the answer is Cancel, so the pane stays
        // unchanged only if the commands look at the dialog's result.
        if (r.templateName == "ChooseColor") AnswerChooseColor(RGB(1, 2, 3));
        if (r.templateName == "ChooseFont") {
            LOGFONT lf;
            std::strcpy(lf.lfFaceName, "Liberation Mono");
            AnswerChooseFont(lf, 120);
        }
        return answer;
    });
    // Copies taken before any command, so that the cancelled round can be compared with them.
    const COLORREF back = pane->m_backColor;
    const LOGFONT before = pane->m_font;
    const size_t lines = pane->Lines().size();
    Send(WM_COMMAND, ID_PM_FONT);
    Send(WM_COMMAND, ID_PM_COLOR);
    EXPECT_EQ(pane->Lines().size(), lines);  // cancelled: nothing changes
    EXPECT_STREQ(pane->m_font.lfFaceName, before.lfFaceName);
    EXPECT_EQ(pane->m_backColor, back);

    answer = IDOK;
    Send(WM_COMMAND, ID_PM_FONT);
    ASSERT_FALSE(pane->Lines().empty());
    EXPECT_EQ(pane->Lines().back(), "Font is changed");
    EXPECT_STREQ(pane->m_font.lfFaceName, "Liberation Mono");
    Send(WM_COMMAND, ID_PM_COLOR);
    EXPECT_EQ(pane->Lines().back(), "Color is changed");
    EXPECT_EQ(pane->m_backColor, RGB(1, 2, 3));
    SetModalHook(nullptr);
    // The same two commands ran twice, first cancelled and then accepted, and each time brought up
    // one dialog.
    EXPECT_EQ(asked, (std::vector<std::string>{"ChooseFont", "ChooseColor", "ChooseFont", "ChooseColor"}));

    // The command line gets the pane's colours when it asks for them.
    HWND edit = pane->CommandLine();
    ASSERT_TRUE(edit);
    HDC dc = CreateCompatibleDC(nullptr);
    // The edit control asks its parent for colours with this message when it paints. Sending it by
    // hand shows the answer: the text colour is set in the device context, and the background
    // comes back as a brush.
    auto brush =
        reinterpret_cast<HGDIOBJ>(plat::SendMessage(GetParent(edit), WM_CTLCOLOREDIT, WPARAM(dc), LPARAM(edit)));
    EXPECT_EQ(GetTextColor(dc), pane->m_textColor);
    LOGBRUSH lb;
    // The brush is tested first, so that GetObject is not called on a null handle; lb then holds
    // the colour chosen above.
    ASSERT_TRUE(brush && GetObject(brush, sizeof lb, &lb));
    EXPECT_EQ(lb.lbColor, RGB(1, 2, 3));
    DeleteDC(dc);
}
