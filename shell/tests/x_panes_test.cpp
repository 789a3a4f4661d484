// The shell's panes on a real display, driven with the mouse and keys through the X server:
// Program Messages dragged to a side, floated and docked again by its caption; the command
// line typed into; the Customize dialog's drag; the Toolbar List and Rename dialogs; the
// Error Log from the View menu, a tool button, and the About box's link to the home page.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "errlog.h"
#include "panekit.h"
#include "shellapp_fixture.h"
#include "shellids.h"
#include "toolpane.h"
#include "xdriver.h"

using namespace plat;
using namespace shell;
using namespace shelltest;

namespace {

// Buttons the desktop pane does not hold yet.
const unsigned kExtra[] = {ID_SHELL_CLOSE, ID_SHELL_NEW};

class XPanes : public ShellApp {
protected:
    void SetUp() override {
        ShellApp::SetUp();
        // The user answers every box and dialog here.
        boxes.reset();
    }
    COutputFrame* Pm() const { return Frame()->OutputPane(); }
    RECT Rect(HWND w) const {
        RECT r{};
        GetWindowRect(w, &r);
        return r;
    }
    // A dialog opened by a command of the main window, as it shows on the screen (nullptr when it
    // never shows).
    static HWND OpenDialog(xdrv::Driver& d, unsigned command, const char* title) {
        d.on_ui([command] { PostMessage(GetMainHwnd(), WM_COMMAND, command, 0); });
        if (!d.wait_window(title)) return nullptr;
        d.settle(300);
        return d.query<HWND>([title] { return FindWindow(nullptr, title); });
    }
    void Run(const std::function<void(xdrv::Driver&)>& script) {
        xdrv::RunScript(
            [&](xdrv::Driver& d) {
                ASSERT_TRUE(d.wait_window("Brevinor"));
                d.settle(400);
                script(d);
                if (::testing::Test::HasFailure())
                    d.save_screen(std::string(BRV_BINARY_DIR) + "/x_panes_" +
                                  ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".png");
                d.on_ui([] { PostQuitMessage(0); });
            },
            [&] { app->Run(); }, 20000);
    }
};

}  // namespace

TEST_F(XPanes, ProgramMessagesIsDraggedToASideFloatedAndDockedByItsCaption) {
    ASSERT_TRUE(Start());
    Run([&](xdrv::Driver& d) {
        const RECT pane = d.query<RECT>([&] { return Rect(Pm()->m_hWnd); });
        const RECT client = d.query<RECT>([&] {
            RECT r;
            GetClientRect(Frame()->m_hWndMDIClient, &r);
            POINT tl{0, 0};
            ClientToScreen(Frame()->m_hWndMDIClient, &tl);
            return RECT{tl.x, tl.y, tl.x + r.right, tl.y + r.bottom};
        });
        // Grabbed by its edge (not its view) and let go at the left side.
        d.drag(pane.left + 2, pane.top + 2, client.left + 1, client.top + client.height() / 3);
        EXPECT_TRUE(d.wait_ui([&] { return GetParent(Pm()->m_hWnd) == GetDlgItem(Main(), ID_DOCK_LEFT); }));
        // Into the middle: it floats.
        const RECT left = d.query<RECT>([&] { return Rect(Pm()->m_hWnd); });
        d.drag(left.left + 2, left.top + 40, client.left + client.width() / 2, client.top + client.height() / 2);
        EXPECT_TRUE(d.wait_ui([&] { return Pm()->IsFloating() != 0; }));
        // By the floating frame's caption onto the bottom side.
        const RECT mini = d.query<RECT>([&] { return Rect(GetParent(GetParent(Pm()->m_hWnd))); });
        const RECT bottom = d.query<RECT>([&] { return Rect(GetDlgItem(Main(), ID_DOCK_BOTTOM)); });
        d.drag(mini.left + 40, mini.top + 10, (bottom.left + bottom.right) / 2, bottom.top);
        EXPECT_TRUE(d.wait_ui([&] { return GetParent(Pm()->m_hWnd) == GetDlgItem(Main(), ID_DOCK_BOTTOM); }));
    });
}

TEST_F(XPanes, TheCommandLineTakesTypedCommandsAndWalksItsHistory) {
    ASSERT_TRUE(Start());
    Run([&](xdrv::Driver& d) {
        HWND edit = d.query<HWND>([&] { return Pm()->CommandLine(); });
        ASSERT_TRUE(d.click_hwnd(edit));
        d.type(":nothing here");
        d.key("Return");
        EXPECT_TRUE(d.wait_ui([&] { return Pm()->CommandText().empty() && Pm()->LastCommand() == ":nothing here"; }));
        ASSERT_TRUE(d.click_hwnd(edit));
        d.type("just words");
        d.key("Return");
        EXPECT_TRUE(d.wait_ui([&] { return !Pm()->Lines().empty() && Pm()->Lines().back() == "just words"; }));
        ASSERT_TRUE(d.click_hwnd(edit));
        d.key("Up");
        EXPECT_TRUE(d.wait_ui([&] { return Pm()->CommandText() == ":nothing here"; }));
    });
}

TEST_F(XPanes, AButtonDraggedFromTheCustomizePaletteJoinsAPane) {
    ASSERT_TRUE(Start());
    Run([&](xdrv::Driver& d) {
        d.on_ui([&] { RegisterToolGroup("Desktop", "Extra", GetModuleHandle(nullptr), kExtra, 2, nullptr); });
        HWND dlg = OpenDialog(d, ID_TOOLBAR_CUSTOMIZE, "Customize Toolbar");
        ASSERT_TRUE(dlg);
        auto* pane = d.query<panes::CToolPane*>(
            [] { return static_cast<panes::CToolPane*>(LookupToolPane("Desktop", "Standard")); });
        ASSERT_NE(pane, nullptr);
        const size_t before = d.query<size_t>([&] { return pane->Buttons().size(); });
        // The palette's first button, from the "Extra" group listed first.
        const RECT from = d.query<RECT>([&] {
            ToolBar* palette = nullptr;
            for (HWND c = GetWindow(dlg, GW_CHILD); c && !palette; c = GetWindow(c, GW_HWNDNEXT))
                palette = dynamic_cast<ToolBar*>(Wnd::FromHandle(c));
            RECT r{};
            if (!palette) return r;
            palette->GetItemRect(0, &r);
            POINT tl{r.left, r.top};
            ClientToScreen(palette->m_hWnd, &tl);
            return RECT{tl.x, tl.y, tl.x + r.width(), tl.y + r.height()};
        });
        ASSERT_GT(from.width(), 0);
        const RECT to = d.query<RECT>([&] { return Rect(pane->m_hWnd); });
        d.drag((from.left + from.right) / 2, (from.top + from.bottom) / 2, to.right - 4, (to.top + to.bottom) / 2);
        EXPECT_TRUE(d.wait_ui([&] {
            const auto& b = pane->Buttons();
            return b.size() == before + 1 && std::find(b.begin(), b.end(), ID_SHELL_CLOSE) != b.end();
        }));
        ASSERT_TRUE(d.click_dlg_item(dlg, IDOK));
        EXPECT_TRUE(d.wait_no_window("Customize Toolbar"));
        EXPECT_EQ(d.query<int>([] { return IsCustomizingToolPane(-1); }), 0);
    });
}

TEST_F(XPanes, TheToolbarListHidesAndRenamesAPane) {
    ASSERT_TRUE(Start());
    Run([&](xdrv::Driver& d) {
        HWND dlg = OpenDialog(d, ID_TOOLBAR_LIST, "Toolbar List");
        ASSERT_TRUE(dlg);
        const RECT list = d.query<RECT>([&] { return Rect(GetDlgItem(dlg, 1724)); });
        // The check box of the first name: the pane hides.
        d.click(list.left + 8, list.top + 9);
        EXPECT_TRUE(d.wait_ui([] {
            Wnd* p = LookupToolPane("Desktop", "Standard");
            return p && !p->IsWindowVisible();
        }));
        ASSERT_TRUE(d.click_dlg_item(dlg, 1731));
        ASSERT_TRUE(d.wait_window("Rename Toolbar"));
        d.settle(200);
        HWND ren = d.query<HWND>([] { return FindWindow(nullptr, "Rename Toolbar"); });
        ASSERT_TRUE(d.click_dlg_item(ren, 1731));
        d.key("End");
        for (int i = 0; i < 8; ++i) d.key("BackSpace");
        d.type("Main");
        ASSERT_TRUE(d.click_dlg_item(ren, IDOK));
        EXPECT_TRUE(d.wait_ui([] { return LookupToolPane("Desktop", "Main") != nullptr; }));
        EXPECT_FALSE(d.query<bool>([] { return LookupToolPane("Desktop", "Main")->IsWindowVisible() != 0; }));
        // The list is in front again: its OK button takes the click.
        ASSERT_TRUE(d.click_dlg_item(dlg, IDOK));
        EXPECT_TRUE(d.wait_no_window("Toolbar List"));
    });
}

TEST_F(XPanes, TheViewMenuShowsTheErrorLogAndAToolButtonRunsItsCommand) {
    ASSERT_TRUE(Start());
    Run([&](xdrv::Driver& d) {
        ASSERT_FALSE(d.query<bool>([&] { return Frame()->ErrorLogPane()->IsWindowVisible() != 0; }));
        d.key("alt+v");
        d.settle(300);
        d.key("e");
        EXPECT_TRUE(d.wait_ui([&] { return Frame()->ErrorLogPane()->IsWindowVisible() != 0; }));
        // The desktop pane's Open button: the file dialog comes up, and goes with Escape.
        auto* bar = d.query<ToolBar*>([] { return static_cast<ToolBar*>(LookupToolPane("Desktop", "Standard")); });
        ASSERT_NE(bar, nullptr);
        // The pane just shown can still be taking its place when the click comes, on a loaded
        // machine: a click that brings no dialog is made again where the button is then.
        bool shown = false;
        for (int click = 0; click < 3 && !shown; ++click) {
            const POINT at = d.query<POINT>([&] {
                RECT r{};
                bar->GetItemRect(bar->CommandToIndex(ID_SHELL_OPEN), &r);
                POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
                ClientToScreen(bar->m_hWnd, &p);
                return p;
            });
            d.click(at.x, at.y);
            shown = d.wait_window("Open", 5000);
        }
        ASSERT_TRUE(shown);
        d.settle(300);
        d.key("Escape");
        EXPECT_TRUE(d.wait_no_window("Open"));
    });
}

TEST_F(XPanes, TheAboutBoxLinkIsClickedOpen) {
    // The browser: a script that notes the address it was given.
    const std::string opened = env.path("bin/opened.txt");
    env.writeFile("bin/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + opened + "'\n");
    std::filesystem::permissions(env.path("bin/xdg-open"), std::filesystem::perms::owner_all);
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (env.path("bin") + ":" + oldPath).c_str(), 1);
    ASSERT_TRUE(Start());
    Run([&](xdrv::Driver& d) {
        HWND dlg = OpenDialog(d, ID_ABOUT, "About Brevinor");
        ASSERT_TRUE(dlg);
        ASSERT_TRUE(d.click_dlg_item(dlg, 26677));
        bool seen = false;
        for (int i = 0; i < 100 && !seen; ++i, d.settle(50))
            seen = env.readFile("bin/opened.txt").find("https://www.tolvex.example/brevinor") != std::string::npos;
        EXPECT_TRUE(seen);
        ASSERT_TRUE(d.click_dlg_item(dlg, IDOK));
        EXPECT_TRUE(d.wait_no_window("About Brevinor"));
    });
    setenv("PATH", oldPath.c_str(), 1);
}

// Docked panes fill their side between the tool bar and the status bar: Program Messages on the
// left shows its command line above the status bar with no empty block above it.
TEST_F(XPanes, DockedPanesStayBetweenTheToolBarAndTheStatusBar) {
    ASSERT_TRUE(Start());
    Run([&](xdrv::Driver& d) {
        auto status_top = [&] { return Rect(Frame()->StatusPane()->m_hWnd).top; };
        const RECT pane = d.query<RECT>([&] { return Rect(Pm()->m_hWnd); });
        const RECT client = d.query<RECT>([&] { return Rect(Frame()->m_hWndMDIClient); });
        d.drag(pane.left + 2, pane.top + 2, client.left + 1, client.top + client.height() / 3);
        ASSERT_TRUE(d.wait_ui([&] { return GetParent(Pm()->m_hWnd) == GetDlgItem(Main(), ID_DOCK_LEFT); }));
        std::string why;
        EXPECT_TRUE(d.wait_ui([&] {
            const RECT side = Rect(GetDlgItem(Main(), ID_DOCK_LEFT)), p = Rect(Pm()->m_hWnd);
            const RECT edit = Rect(Pm()->CommandLine());
            why.clear();
            if (p.top > side.top + 6) why += "an empty block above the pane; ";
            if (edit.bottom > status_top() || !IsWindowVisible(Pm()->CommandLine()))
                why += "the command line is under the status bar; ";
            return why.empty();
        })) << why;
    });
}

// A window made small keeps its document area, and the Error Log stays above the status bar.
TEST_F(XPanes, ASmallWindowKeepsItsDocumentAreaAndItsPanesAboveTheStatusBar) {
    ASSERT_TRUE(Start());
    Run([&](xdrv::Driver& d) {
        auto status_top = [&] { return Rect(Frame()->StatusPane()->m_hWnd).top; };
        std::string why;
        // Maximised first, as the desktop starts, then restored and made small.
        d.on_ui([&] {
            SendMessage(Main(), WM_SHELL_LOG_TEXT, 0, LPARAM("an error\n"));
            ShowWindow(Main(), SW_MAXIMIZE);
        });
        ASSERT_TRUE(d.wait_ui([&] { return IsZoomed(Main()) != 0; }));
        d.on_ui([&] {
            ShowWindow(Main(), SW_RESTORE);
            SetWindowPos(Main(), nullptr, 20, 40, 1000, 650, SWP_NOZORDER);
        });
        EXPECT_TRUE(d.wait_ui([&] {
            const RECT area = Rect(Frame()->m_hWndMDIClient), log = Rect(Frame()->ErrorLogPane()->m_hWnd);
            const RECT pm = Rect(Pm()->m_hWnd);
            why.clear();
            if (area.height() < 50) why += "no document area; ";
            if (log.bottom > status_top() + 1 || pm.bottom > status_top() + 1)
                why += "a pane is under the status bar; ";
            return why.empty();
        })) << why;
    });
}

// The desktop's tool bar, grabbed by its gripper and let go over the documents, floats.
TEST_F(XPanes, TheToolBarIsDraggedToFloat) {
    ASSERT_TRUE(Start());
    Run([&](xdrv::Driver& d) {
        auto* pane = d.query<panes::CToolPane*>(
            [] { return static_cast<panes::CToolPane*>(LookupToolPane("Desktop", "Standard")); });
        ASSERT_NE(pane, nullptr);
        const RECT bar = d.query<RECT>([&] { return Rect(pane->m_hWnd); });
        const RECT client = d.query<RECT>([&] { return Rect(Frame()->m_hWndMDIClient); });
        d.drag(bar.left + 4, (bar.top + bar.bottom) / 2, (client.left + client.right) / 2,
               (client.top + client.bottom) / 2);
        EXPECT_TRUE(d.wait_ui([&] { return pane->IsFloating() != 0; })) << "it did not float";
    });
}
