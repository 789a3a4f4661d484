// The desktop on a real display, started as the program starts and driven by a user's clicks
// and keys through the X server: the first start through to the main window, File > New and
// File > Open, Help > About > System Info and back, the Select Search Path dialog, and a file
// named on the command line relative to the directory the program was started in.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QListView>
#include <QMessageBox>
#include <QScrollBar>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <unistd.h>

#include "brevinor.h"
#include "docopen.h"
#include "errlog.h"
#include "homedir.h"
#include "mainfrm.h"
#include "plat/app.h"
#include "plat/plat.h"
#include "shellids.h"
#include "shellutil.h"
#include "shellapp_fixture.h"
#include "xdriver.h"

using namespace plat;
using namespace shell;
namespace fs = std::filesystem;

namespace {

using shelltest::kProjectEntry;
using shelltest::kTestEntry;

bool Has(const std::vector<std::string>& v, const std::string& s) {
    return std::find(v.begin(), v.end(), s) != v.end();
}

// The program on this (the UI) thread, as main() runs it, with the given arguments.
void RunProgram(std::vector<std::string> args, std::atomic<int>* exitCode) {
    CBrevinor app;
    app.m_pszExeName = "brevinor";  // the installation's profile is brevinor.ini
    std::vector<char*> argv{const_cast<char*>("brevinor")};
    for (std::string& a : args) argv.push_back(a.data());
    int argc = int(argv.size());
    *exitCode = RunApplication(argc, argv.data());
}

// Children of this process that have ended and were never waited for.
int ZombieChildren() {
    int n = 0;
    const std::string self = std::to_string(getpid());
    std::error_code ec;
    for (const auto& e : fs::directory_iterator("/proc", ec)) {
        std::ifstream in(e.path() / "stat");
        std::string line;
        if (!std::getline(in, line)) continue;
        const size_t close = line.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 1));
        std::string state, parent;
        rest >> state >> parent;
        if (state == "Z" && parent == self) ++n;
    }
    return n;
}

HWND Find(xdrv::Driver& d, const char* title) {
    return d.query<HWND>([title] { return FindWindow(nullptr, title); });
}

// The largest window with this title part: the main frame, not one of its boxes.
std::optional<xdrv::XWindow> Largest(xdrv::Driver& d, const std::string& part) {
    std::optional<xdrv::XWindow> best;
    for (const xdrv::XWindow& w : d.clients())
        if (w.title.find(part) != std::string::npos && (!best || w.width * w.height > best->width * best->height))
            best = w;
    return best;
}

// The main window, maximised by the window manager and settled there.
bool WaitMain(xdrv::Driver& d) {
    for (int i = 0; i < 250; ++i) {
        if (auto w = Largest(d, "Brevinor"); w && w->width > 600) {
            d.settle(300);
            return true;
        }
        d.settle(40);
    }
    return false;
}

// Clicks a menu of the main window's menu bar and then one of its items, by their texts.
bool ClickMenu(xdrv::Driver& d, const QString& menu, const QString& item) {
    QPoint at;
    auto bar = [&](bool active) {
        for (QWidget* top : QApplication::topLevelWidgets())
            for (QMenuBar* b : top->findChildren<QMenuBar*>())
                for (QAction* a : b->actions())
                    if (a->text() == menu && b->isVisible() && (!active || b->window()->isActiveWindow())) {
                        at = b->mapToGlobal(b->actionGeometry(a).center());
                        return true;
                    }
        return false;
    };
    auto popup = [] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr; };
    // A dialog just closed hands the activation back to the menu's window, or on a loaded machine
    // now and then leaves no window active: the user's first click then activates it.
    if (!d.wait_ui([&] { return bar(true); }, 3000)) {
        if (!d.query<bool>([&] { return bar(false); })) return false;
        d.click(at.x(), at.y());
        if (!d.wait_ui([&] { return popup() || bar(true); })) return false;
    }
    if (!d.query<bool>(popup)) {
        if (!d.query<bool>([&] { return bar(true); })) return false;
        d.click(at.x(), at.y());
    }
    QPoint itemAt;
    if (!d.wait_ui([&] {
            auto* p = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!p) return false;
            for (QAction* a : p->actions())
                if (a->text() == item) {
                    itemAt = p->mapToGlobal(p->actionGeometry(a).center());
                    return true;
                }
            return false;
        }))
        return false;
    d.click(itemAt.x(), itemAt.y());
    return true;
}

// The file dialog on the screen, or null.
QFileDialog* ShownFileDialog() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* fd = qobject_cast<QFileDialog*>(w); fd && fd->isVisible()) return fd;
    return nullptr;
}

void Quit(xdrv::Driver& d) {
    d.on_ui([] {
        if (HWND main = GetMainHwnd()) PostMessage(main, WM_CLOSE, 0, 0);
    });
}

class ShellOnDisplay : public ::testing::Test {
protected:
    std::unique_ptr<shelltest::TestEnv> env;
    std::atomic<int> exitCode{-1};

    // A user set up before, with the test document types, no splash and no Quick Start.
    void Prepared() {
        env = std::make_unique<shelltest::TestEnv>(false);
        SetLibraryFolder(BRV_SHELL_TEST_LIB_DIR);
        const std::string home = env->path("home/brv");
        SetHomeDirAsker([home](std::string& d) {
            d = home;
            return true;
        });
        std::string profile;
        ASSERT_EQ(SetupHomeDirectory("brevinor", &profile), 1);
        SetHomeDirAsker(nullptr);
        EXPECT_TRUE(WriteProfileText(profile, "Brevinor", "SkipSplash", "1"));
        EXPECT_TRUE(WriteProfileText(profile, "Quick Start", "Initialize", "0"));
        EXPECT_TRUE(WriteProfileText(profile, "Template List", "Template1", kProjectEntry));
        EXPECT_TRUE(WriteProfileText(profile, "Template List", "Template2", kTestEntry));
    }
    void TearDown() override {
        SetHomeDirAsker(nullptr);
        SetLibraryFolder("");
        env.reset();
    }
};

}  // namespace

TEST_F(ShellOnDisplay, FirstStartIsClickedThroughToTheMainWindow) {
    env = std::make_unique<shelltest::TestEnv>(true);  // nothing set up, the installed Template List
    const std::string home = env->path("home/brevinor");
    xdrv::RunScript(
        [&](xdrv::Driver& d) {
            ASSERT_TRUE(d.wait_window("Home Directory Setup"));
            auto setup = d.find_window("Home Directory Setup");
            ASSERT_TRUE(setup);
            // Centred on the screen, with its title bar on it.
            EXPECT_GE(setup->frame_y, 0);
            EXPECT_NEAR(setup->x + setup->width / 2, d.screen_width() / 2, 2);
            EXPECT_TRUE(Has(d.window_types(setup->id), "_NET_WM_WINDOW_TYPE_DIALOG"));
            ASSERT_TRUE(d.click_dlg_item(Find(d, "Home Directory Setup"), IDOK));

            // The set-up finishes and the main window comes, with the splash in its middle.
            ASSERT_TRUE(WaitMain(d)) << "no main window after OK";
            EXPECT_TRUE(fs::exists(home + "/brevinor.ini"));
            EXPECT_TRUE(fs::exists(home + "/durodid.col"));
            auto main = Largest(d, "Brevinor");
            ASSERT_TRUE(main);
            RECT splash{}, pane{}, client{};
            POINT origin{0, 0};
            auto measure = [&] {
                HMODULE lib = LoadLibrary("splash.dll");
                auto probe = lib ? reinterpret_cast<void* (*)()>(GetProcAddress(lib, "SplashWindowForTests")) : nullptr;
                HWND s = probe ? static_cast<HWND>(probe()) : nullptr;
                if (lib) FreeLibrary(lib);
                if (!s || !IsWindowVisible(s)) return false;
                GetWindowRect(s, &splash);
                GetClientRect(GetDlgItem(s, int(IDW_PANE_FIRST)), &pane);
                GetClientRect(GetMainHwnd(), &client);
                origin = POINT{0, 0};
                ClientToScreen(GetMainHwnd(), &origin);
                return true;
            };
            ASSERT_TRUE(d.wait_ui(measure));
            d.settle(300);  // the window manager's maximised size has arrived
            d.wait_ui(measure);
            EXPECT_NEAR(splash.left + splash.width() / 2, origin.x + client.width() / 2, 1);
            EXPECT_NEAR(splash.top + splash.height() / 2, origin.y + client.height() / 2, 1);
            EXPECT_EQ(pane.width(), 420);  // the picture, with nothing beside it
            EXPECT_EQ(pane.height(), 260);

            // A click dismisses the splash; Quick Start comes, above the main window.
            d.click(splash.left + splash.width() / 2, splash.top + splash.height() / 2);
            ASSERT_TRUE(d.wait_window("Quick Start"));
            auto qs = d.find_window("Quick Start");
            ASSERT_TRUE(qs);
            EXPECT_EQ(d.transient_for(qs->id), main->id);
            EXPECT_GT(d.stack_index(qs->id), d.stack_index(main->id));
            ASSERT_TRUE(d.click_dlg_item(Find(d, "Quick Start"), 25797));  // "&Close"
            ASSERT_TRUE(d.wait_no_window("Quick Start"));
            // The fresh session opens in the project manager: its project window is registered.
            EXPECT_TRUE(d.wait_ui([] { return GetMainHwnd() && GetProp(GetMainHwnd(), "Project"); }));
            if (HasFailure()) d.save_screen(BRV_BINARY_DIR "/shell_x_first_start.png");
            Quit(d);
        },
        [&] { RunProgram({}, &exitCode); }, 20000);
    EXPECT_EQ(ReadHomeDir(), home);
}

TEST_F(ShellOnDisplay, FileNewAndFileOpenAreClicked) {
    Prepared();
    env->writeFile("work/amp.sch", "x");
    xdrv::RunScript(
        [&](xdrv::Driver& d) {
            ASSERT_TRUE(WaitMain(d));
            const int before = d.query<int>([] { return GetApp()->GetOpenDocumentCount(); });

            // File > New: the chooser lists the types, its list has the keyboard, OK makes one.
            ASSERT_TRUE(ClickMenu(d, "&File", "&New...\tCtrl+N"));
            ASSERT_TRUE(d.wait_window("New"));
            HWND dlg = Find(d, "New");
            ASSERT_TRUE(dlg);
            HWND list = d.query<HWND>([dlg] { return GetDlgItem(dlg, 100); });
            EXPECT_TRUE(d.wait_ui([list] { return GetFocus() == list; })) << "the list has no keyboard focus";
            EXPECT_TRUE(d.wait_ui([] { return qobject_cast<QListView*>(QApplication::focusWidget()) != nullptr; }));
            auto chooser = d.find_window("New");
            auto main = Largest(d, "Brevinor");
            ASSERT_TRUE(chooser && main);
            EXPECT_EQ(d.transient_for(chooser->id), main->id);
            d.key("Down");  // the second type: Test
            ASSERT_TRUE(d.click_dlg_item(dlg, IDOK));
            EXPECT_TRUE(d.wait_ui([&] { return GetApp()->GetOpenDocumentCount() == before + 1; })) << "no new document";

            // File > Open: the system's open dialog with each filter named once; a typed name opens.
            ASSERT_TRUE(ClickMenu(d, "&File", "&Open...\tCtrl+O"));
            QStringList filters;
            ASSERT_TRUE(d.wait_ui([&] {
                QFileDialog* fd = ShownFileDialog();
                if (fd) filters = fd->nameFilters();
                return fd != nullptr;
            }));
            for (const QString& f : filters) EXPECT_EQ(f.count(QLatin1Char('(')), 1) << f.toStdString();
            d.settle(200);
            d.type(env->path("work/amp.sch"));
            d.key("Return");
            EXPECT_TRUE(d.wait_ui([&] { return GetApp()->GetOpenDocumentCount() == before + 2; }))
                << "the file did not open";
            if (HasFailure()) d.save_screen(BRV_BINARY_DIR "/shell_x_file.png");
            Quit(d);
        },
        [&] { RunProgram({}, &exitCode); }, 20000);
}

TEST_F(ShellOnDisplay, AboutAndSystemInfoStayAboveTheMainWindowAndGoBackInTurn) {
    Prepared();
    xdrv::RunScript(
        [&](xdrv::Driver& d) {
            ASSERT_TRUE(WaitMain(d));
            auto main = Largest(d, "Brevinor");
            ASSERT_TRUE(main);
            ASSERT_TRUE(ClickMenu(d, "&Help", "&About Brevinor..."));
            ASSERT_TRUE(d.wait_window("About Brevinor"));
            auto about = d.find_window("About Brevinor");
            ASSERT_TRUE(about);
            EXPECT_EQ(d.transient_for(about->id), main->id);
            HWND aboutDlg = Find(d, "About Brevinor");
            // The picture is drawn (not a white square), the components are listed.
            ASSERT_TRUE(d.wait_painted(aboutDlg));
            RECT pic{};
            d.on_ui([&] { GetWindowRect(GetDlgItem(aboutDlg, 26657), &pic); });
            const std::vector<unsigned long> px = d.pixels(pic.left, pic.top, pic.width(), pic.height());
            ASSERT_EQ(px.size(), size_t(32 * 32));
            EXPECT_TRUE(std::any_of(px.begin(), px.end(), [](unsigned long c) { return c != 0xFFFFFF; }))
                << "the picture is a white square";
            EXPECT_GT(d.query<LRESULT>(
                          [aboutDlg] { return SendMessage(GetDlgItem(aboutDlg, 26674), LVM_GETITEMCOUNT, 0, 0); }),
                      2);

            ASSERT_TRUE(d.click_dlg_item(aboutDlg, 26675));  // "&System Info..."
            ASSERT_TRUE(d.wait_window("System Information"));
            auto info = d.find_window("System Information");
            ASSERT_TRUE(info);
            EXPECT_EQ(d.transient_for(info->id), about->id);
            EXPECT_GT(d.stack_index(info->id), d.stack_index(about->id));
            EXPECT_GT(d.stack_index(about->id), d.stack_index(main->id));

            ASSERT_TRUE(d.click_dlg_item(Find(d, "System Information"), IDOK));
            ASSERT_TRUE(d.wait_no_window("System Information"));
            d.settle(300);
            // Back in the About box, which is still above the main window and has the activation.
            EXPECT_GT(d.stack_index(about->id), d.stack_index(main->id)) << "the main window came over the About box";
            EXPECT_EQ(d.active_window(), about->id);
            // A click on the disabled main window gives the About box the activation back.
            d.click(main->x + 20, main->y + main->height / 2);
            d.settle(300);
            EXPECT_GT(d.stack_index(about->id), d.stack_index(main->id));
            EXPECT_TRUE(d.query<bool>([aboutDlg] { return GetActiveWindow() == aboutDlg; }));
            if (HasFailure()) d.save_screen(BRV_BINARY_DIR "/shell_x_about.png");
            ASSERT_TRUE(d.click_dlg_item(aboutDlg, IDOK));
            ASSERT_TRUE(d.wait_no_window("About Brevinor"));
            Quit(d);
        },
        [&] { RunProgram({}, &exitCode); }, 20000);
}

TEST_F(ShellOnDisplay, SelectSearchPathShowsEveryControlClear) {
    env = std::make_unique<shelltest::TestEnv>(true);
    xdrv::RunScript(
        [&](xdrv::Driver& d) {
            ASSERT_TRUE(d.wait_window("Home Directory Setup"));
            ASSERT_TRUE(d.click_dlg_item(Find(d, "Home Directory Setup"), 26823));  // "&Browse"
            ASSERT_TRUE(d.wait_window("Select Search Path"));
            HWND dlg = Find(d, "Select Search Path");
            ASSERT_TRUE(dlg);
            auto w = d.find_window("Select Search Path");
            auto setup = d.find_window("Home Directory Setup");
            ASSERT_TRUE(w && setup);
            // Before there is a main window, it belongs to the dialog it was opened from.
            EXPECT_EQ(d.transient_for(w->id), setup->id);
            EXPECT_FALSE(
                d.query<bool>([] { return IsWindowEnabled(FindWindow(nullptr, "Home Directory Setup")) != 0; }));
            // The shown widgets, as the screen has them: none covers another or leaves the dialog.
            struct Shown {
                int id;
                QRect r;
            };
            std::vector<Shown> shown;
            d.on_ui([&] {
                for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
                    RECT r;
                    if (!IsWindowVisible(c) || GetDlgCtrlID(c) == -1 || !GetWindowRect(c, &r)) continue;
                    shown.push_back({GetDlgCtrlID(c), QRect(r.left, r.top, r.width(), r.height())});
                }
            });
            ASSERT_GE(shown.size(), 8u);  // the read-only box is hidden
            const QRect area(w->x, w->y, w->width, w->height);
            for (size_t i = 0; i < shown.size(); ++i) {
                EXPECT_TRUE(area.contains(shown[i].r)) << shown[i].id << " leaves the dialog";
                for (size_t j = i + 1; j < shown.size(); ++j)
                    EXPECT_FALSE(shown[i].r.intersects(shown[j].r)) << shown[i].id << " covers " << shown[j].id;
            }
            if (HasFailure()) d.save_screen(BRV_BINARY_DIR "/shell_x_search_path.png");
            ASSERT_TRUE(d.click_dlg_item(dlg, IDCANCEL));
            ASSERT_TRUE(d.wait_no_window("Select Search Path"));
            ASSERT_TRUE(d.click_dlg_item(Find(d, "Home Directory Setup"), IDCANCEL));
        },
        [&] { RunProgram({}, &exitCode); }, 20000);
    EXPECT_NE(exitCode, -1) << "cancelled set-up ends the program";
}

TEST_F(ShellOnDisplay, AFileNamedRelativeToTheStartDirectoryOpens) {
    Prepared();
    env->writeFile("start/board/amp.sch", "x");
    fs::current_path(env->path("start"));
    xdrv::RunScript(
        [&](xdrv::Driver& d) {
            ASSERT_TRUE(WaitMain(d));
            EXPECT_TRUE(d.wait_ui([] { return GetApp()->GetOpenDocumentCount() == 2; }))  // the session and the file
                << "the file did not open";
            EXPECT_FALSE(d.find_window("not found"));
            Quit(d);
        },
        [&] { RunProgram({"board/amp.sch"}, &exitCode); }, 20000);
}

TEST_F(ShellOnDisplay, ProgramMessagesShowsItsNewestLine) {
    Prepared();
    xdrv::RunScript(
        [&](xdrv::Driver& d) {
            ASSERT_TRUE(WaitMain(d));
            d.on_ui([] {
                for (int i = 0; i < 120; ++i) {
                    const std::string line = "line " + std::to_string(i);
                    SendMessage(GetMainHwnd(), WM_SHELL_ADDLINE, 0, LPARAM(line.c_str()));
                }
            });
            // The view stands at its newest line (the first it keeps), at the bottom, however many
            // came before.
            EXPECT_TRUE(d.wait_ui([] {
                auto* frame = dynamic_cast<CMainFrame*>(GetMainWnd());
                COutputView* view = frame && frame->OutputPane() ? frame->OutputPane()->View() : nullptr;
                return view && !view->Lines().empty() && view->Lines().front().find("line 119") != std::string::npos &&
                       view->VerticalPos() == int(view->Lines().size());
            }));
            Quit(d);
        },
        [&] { RunProgram({}, &exitCode); }, 20000);
}

TEST_F(ShellOnDisplay, TheOpenDialogStartsOnTheFilterLastUsed) {
    Prepared();
    env->writeFile("work/amp.sch", "x");
    xdrv::RunScript(
        [&](xdrv::Driver& d) {
            ASSERT_TRUE(WaitMain(d));
            // File > Open, and the filter its dialog starts on.
            auto open = [&] {
                QString filter;
                if (!ClickMenu(d, "&File", "&Open...\tCtrl+O") || !d.wait_ui([&] {
                        QFileDialog* fd = ShownFileDialog();
                        if (fd) filter = fd->selectedNameFilter();
                        return fd != nullptr;
                    }))
                    return QString("no dialog");
                d.wait_window("Open");
                return filter;
            };
            // Clicks a control of the dialog by its object name.
            auto click = [&](const char* name) {
                QPoint at;
                if (!d.wait_ui([&] {
                        QFileDialog* fd = ShownFileDialog();
                        auto* w = fd ? fd->findChild<QWidget*>(name) : nullptr;
                        if (w && w->isVisible()) at = w->mapToGlobal(w->rect().center());
                        return w && w->isVisible();
                    }))
                    return false;
                d.click(at.x(), at.y());
                return true;
            };
            const QString first = open();
            EXPECT_TRUE(first.startsWith("Project Files")) << first.toStdString();
            // The user picks the schematic filter in the file-type box and opens a file.
            ASSERT_TRUE(click("fileTypeCombo"));
            ASSERT_TRUE(d.wait_ui([] { return QApplication::activePopupWidget() != nullptr; }));
            d.key("Down Return");
            ASSERT_TRUE(d.wait_ui([&] {
                QFileDialog* fd = ShownFileDialog();
                return fd && fd->selectedNameFilter().startsWith("Test Files");
            }));
            ASSERT_TRUE(click("fileNameEdit"));
            d.type(env->path("work/amp.sch"));
            d.key("Return");
            ASSERT_TRUE(d.wait_ui([] { return ShownFileDialog() == nullptr; }));

            // The next File > Open starts on it.
            const QString again = open();
            EXPECT_TRUE(again.startsWith("Test Files")) << again.toStdString();
            d.key("Escape");
            ASSERT_TRUE(d.wait_ui([] { return ShownFileDialog() == nullptr; }));
            if (HasFailure()) d.save_screen(BRV_BINARY_DIR "/shell_x_filter.png");
            Quit(d);
        },
        [&] { RunProgram({}, &exitCode); }, 20000);
}

// A file named on the command line opens before anything else asks the user: the session's
// failing project module is reported once, by the name the user knows, and no Quick Start comes
// while the splash is up or after it goes.
TEST_F(ShellOnDisplay, AFileOnTheCommandLineOpensWithoutQuickStart) {
    Prepared();
    fs::create_directories(env->path("lib"));
    fs::create_symlink(BRV_SHELL_TEST_LIB_DIR "/TestPlug.so", env->path("lib/TestPlug.so"));
    fs::create_symlink(BRV_BINARY_DIR "/lib/Splash.so", env->path("lib/Splash.so"));
    SetLibraryFolder(env->path("lib"));
    const std::string profile = env->path("home/brv/brevinor.ini");
    EXPECT_TRUE(WriteProfileText(profile, "Brevinor", "SkipSplash", "0"));
    EXPECT_TRUE(WriteProfileText(profile, "Quick Start", "Initialize", "1"));
    EXPECT_TRUE(
        WriteProfileText(profile, "Template List", "Template1",
                         "Project,Project,Project,Project Files (*.ssp),.ssp,Project,Project,Project.DLL,,EOP"));
    env->writeFile("work/amp.sch", "x");
    xdrv::RunScript(
        [&](xdrv::Driver& d) {
            std::vector<std::string> said;
            // Until the file is open, every box is read and answered with Return; Quick Start is
            // never among them.
            bool opened = false;
            for (int i = 0; i < 6 && !opened; ++i) {
                std::string text;
                ASSERT_TRUE(d.wait_ui(
                    [&] {
                        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                            text = box->text().toStdString();
                        opened = text.empty() && GetApp() && GetApp()->GetOpenDocumentCount() == 1;
                        return opened || !text.empty() || d.find_window("Quick Start");
                    },
                    20000));
                ASSERT_FALSE(d.find_window("Quick Start")) << "Quick Start came first";
                if (text.empty()) break;
                said.push_back(text);
                d.wait_window("Brevinor");
                d.key("Return");
                d.wait_ui([] { return !QApplication::activeModalWidget(); });
            }
            ASSERT_TRUE(opened) << "the file did not open";
            ASSERT_EQ(said.size(), 1u);
            EXPECT_EQ(said[0], "The module Project cannot be found.");
            // The splash goes at a click; with the file open no Quick Start follows.
            ASSERT_TRUE(WaitMain(d));
            auto main = Largest(d, "Brevinor");
            d.click(main->x + 40, main->y + main->height / 2);
            EXPECT_TRUE(d.wait_ui([] {
                auto* app = dynamic_cast<CBrevinor*>(GetApp());
                return app && !app->SplashShown() && !QApplication::activeModalWidget();
            }));
            EXPECT_FALSE(d.find_window("Quick Start"));
            if (HasFailure()) d.save_screen(BRV_BINARY_DIR "/shell_x_command_line.png");
            Quit(d);
        },
        [&] { RunProgram({env->path("work/amp.sch")}, &exitCode); }, 30000);
}

// The Error Log, shown by the text it gets, has one vertical and one horizontal scroll bar.
TEST_F(ShellOnDisplay, TheErrorLogHasOneSetOfScrollBars) {
    Prepared();
    xdrv::RunScript(
        [&](xdrv::Driver& d) {
            ASSERT_TRUE(WaitMain(d));
            d.on_ui([] {
                std::string text;
                for (int i = 0; i < 80; ++i) text += "error line " + std::to_string(i) + " of a long report\n";
                SendMessage(GetMainHwnd(), WM_SHELL_LOG_TEXT, 0, LPARAM(text.c_str()));
            });
            int vertical = 0, horizontal = 0;
            EXPECT_TRUE(d.wait_ui([&] {
                auto* frame = dynamic_cast<CMainFrame*>(GetMainWnd());
                CErrorLogFrame* pane = frame ? frame->ErrorLogPane() : nullptr;
                RECT r{};
                if (!pane || !IsWindowVisible(pane->m_hWnd) || !GetWindowRect(pane->m_hWnd, &r)) return false;
                const QRect area(r.left, r.top, r.width(), r.height());
                vertical = horizontal = 0;
                // A window's own scroll bars, and scroll-bar controls.
                for (QWidget* w : QApplication::allWidgets())
                    if (auto* bar = qobject_cast<QScrollBar*>(w); bar && bar->isVisible())
                        if (area.contains(QRect(bar->mapToGlobal(QPoint(0, 0)), bar->size())))
                            ++(bar->orientation() == Qt::Vertical ? vertical : horizontal);
                struct Count {
                    int *v, *h;
                } count{&vertical, &horizontal};
                EnumChildWindows(
                    pane->m_hWnd,
                    [](HWND c, LPARAM lp) -> BOOL {
                        char cls[32] = "";
                        GetClassName(c, cls, sizeof cls);
                        auto* n = reinterpret_cast<Count*>(lp);
                        if (std::string(cls) == kScrollBarClass && IsWindowVisible(c))
                            ++*((GetWindowLong(c, GWL_STYLE) & SBS_VERT) ? n->v : n->h);
                        return TRUE;
                    },
                    LPARAM(&count));
                return vertical > 0;
            }));
            EXPECT_EQ(vertical, 1);
            EXPECT_LE(horizontal, 1);
            if (HasFailure()) d.save_screen(BRV_BINARY_DIR "/shell_x_error_log.png");
            Quit(d);
        },
        [&] { RunProgram({}, &exitCode); }, 20000);
}

// Paths longer than Windows allowed open, from File > Open and from ":open" in the command line.
TEST_F(ShellOnDisplay, LongPathsOpenFromTheDialogAndTheCommandLine) {
    Prepared();
    std::string dir = "work";
    while (env->path(dir).size() < 270) dir += "/a_rather_long_folder_name_for_a_design";
    env->writeFile(dir + "/one.sch", "x");
    env->writeFile(dir + "/two.sch", "x");
    const std::string one = env->path(dir + "/one.sch"), two = env->path(dir + "/two.sch");
    xdrv::RunScript(
        [&](xdrv::Driver& d) {
            ASSERT_TRUE(WaitMain(d));
            const int before = d.query<int>([] { return GetApp()->GetOpenDocumentCount(); });
            ASSERT_TRUE(ClickMenu(d, "&File", "&Open...\tCtrl+O"));
            ASSERT_TRUE(d.wait_ui([] { return ShownFileDialog() != nullptr; }));
            ASSERT_TRUE(d.wait_window("Open"));
            d.type(one);
            d.key("Return");
            EXPECT_TRUE(d.wait_ui([&] { return GetApp()->GetOpenDocumentCount() == before + 1; })) << "not opened";
            EXPECT_FALSE(d.find_window("not found"));
            // The command line of Program Messages takes the whole command.
            HWND edit = d.query<HWND>([] {
                auto* frame = dynamic_cast<CMainFrame*>(GetMainWnd());
                return frame && frame->OutputPane() ? frame->OutputPane()->CommandLine() : HWND{};
            });
            ASSERT_TRUE(d.click_hwnd(edit));
            d.type(":open " + two);
            d.key("Return");
            EXPECT_TRUE(d.wait_ui([&] { return GetApp()->GetOpenDocumentCount() == before + 2; })) << "not opened";
            EXPECT_FALSE(d.query<bool>([] { return QApplication::activeModalWidget() != nullptr; })) << "a box came";
            if (HasFailure()) d.save_screen(BRV_BINARY_DIR "/shell_x_long_paths.png");
            Quit(d);
        },
        [&] { RunProgram({}, &exitCode); }, 30000);
}

// Every item of the Help menu opens a document of the suite's own through the desktop's opener,
// as installed, which starts the viewer of PDF files; the opener, once done, is no zombie.
TEST_F(ShellOnDisplay, EveryHelpItemOpensADocument) {
    Prepared();
    ASSERT_FALSE(FindOnPath("xdg-open").empty()) << "the desktop's opener is not installed";
    const std::string opened = env->recordingOpener();
    xdrv::RunScript(
        [&](xdrv::Driver& d) {
            ASSERT_TRUE(WaitMain(d));
            size_t count = 0;
            for (const char* item : {"&Help Topics\tF1", "&Online Documentation", "&Capabilities"}) {
                SCOPED_TRACE(item);
                ASSERT_TRUE(ClickMenu(d, "&Help", item));
                EXPECT_TRUE(d.wait_ui([&] { return env->lines(opened).size() > count; })) << "nothing opened";
                EXPECT_FALSE(d.query<bool>([] { return QApplication::activeModalWidget() != nullptr; }))
                    << "a box or a folder chooser came";
                const std::vector<std::string> lines = env->lines(opened);
                if (lines.size() <= count) continue;
                count = lines.size();
                std::ifstream pdf(lines.back());
                std::string head(5, '\0');
                pdf.read(head.data(), 5);
                EXPECT_EQ(head, "%PDF-") << lines.back();
                EXPECT_TRUE(d.wait_ui([] { return ZombieChildren() == 0; })) << "the opener was left a zombie";
            }
            if (HasFailure()) d.save_screen(BRV_BINARY_DIR "/shell_x_help.png");
            Quit(d);
        },
        [&] { RunProgram({}, &exitCode); }, 20000);
}

// The main window restored from maximised with its title-bar button fits the screen.
TEST_F(ShellOnDisplay, ARestoredMainWindowFitsTheScreen) {
    Prepared();
    xdrv::RunScript(
        [&](xdrv::Driver& d) {
            ASSERT_TRUE(WaitMain(d));
            auto main = Largest(d, "Brevinor");
            ASSERT_TRUE(main);
            ASSERT_TRUE(Has(d.window_states(main->id), "_NET_WM_STATE_MAXIMIZED_VERT"));
            // The manager's maximise button, second from the right of the title bar.
            d.click(main->frame_x + main->frame_width - 26, main->frame_y + (main->y - main->frame_y) / 2);
            std::optional<xdrv::XWindow> w;
            EXPECT_TRUE(d.wait_ui([&] {
                w = d.find_window("Brevinor");
                return w && !Has(d.window_states(w->id), "_NET_WM_STATE_MAXIMIZED_VERT");
            })) << "not restored";
            ASSERT_TRUE(w && d.wait_placed("Brevinor"));
            w = d.find_window("Brevinor");
            EXPECT_GE(w->frame_x, 0);
            EXPECT_GE(w->frame_y, 0);
            EXPECT_LE(w->frame_x + w->frame_width, d.screen_width());
            EXPECT_LE(w->frame_y + w->frame_height, d.screen_height());
            if (HasFailure()) d.save_screen(BRV_BINARY_DIR "/shell_x_restored.png");
            Quit(d);
        },
        [&] { RunProgram({}, &exitCode); }, 20000);
}
