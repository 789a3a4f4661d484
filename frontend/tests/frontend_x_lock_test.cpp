// The circuit editor's lock on a real display: the project's netlist is locked while the project
// shows it, but that is not the user's choice, so a circuit opened after the project takes what
// is typed; Edit › Lock locks and unlocks it, and a circuit opened again or run from the Batch
// Processor is read-only exactly when Edit › Lock shows it checked.
#include <algorithm>

#include "frontend_x_fixture.h"
#include "plat/menu.h"

using namespace plat;
using namespace fetest;

namespace {

constexpr UINT kLock = 2025;
constexpr int kCommandBox = 1005;  // the Batch Processor's command line

class LockOnScreen : public ShellOnScreen {
protected:
    void SetUp() override {
        ShellOnScreen::SetUp();
        UseProjectManager();
    }
    struct Lock {
        bool readOnly = false, checked = false;
        bool operator==(const Lock&) const = default;
    };
    Lock LockNow(xdrv::Driver& d) {
        return d.query<Lock>([&] {
            HWND e = Editor();
            const bool ro = e && (GetWindowLongPtr(e, GWL_STYLE) & ES_READONLY) != 0;
            const UINT state = GetMenuState(GetMenu(Main()), kLock, MF_BYCOMMAND);
            return Lock{ro, state != UINT(-1) && (state & MF_CHECKED) != 0};
        });
    }
    bool LockIs(xdrv::Driver& d, bool locked) {
        return d.wait_ui([&] {
            HWND e = Editor();
            const bool ro = e && (GetWindowLongPtr(e, GWL_STYLE) & ES_READONLY) != 0;
            const UINT state = GetMenuState(GetMenu(Main()), kLock, MF_BYCOMMAND);
            return e && ro == locked && state != UINT(-1) && ((state & MF_CHECKED) != 0) == locked;
        });
    }
    // Clicked into the editor, a comment typed at its end: true once the editor holds it.
    bool Types(xdrv::Driver& d, const std::string& line) {
        HWND e = d.query<HWND>([&] { return Editor(); });
        if (!e || !d.click_hwnd(e) || !d.wait_ui([&] { return GetFocus() == e; })) return false;
        d.key("ctrl+End");
        d.type(line);
        return d.wait_ui([&] { return EditorText().find(line) != std::string::npos; });
    }
    bool OpenWithTheFileMenu(xdrv::Driver& d, const std::string& path) {
        if (!ClickMenu(d, "&File", "&Open...") || !d.wait_window("Open") || !d.wait_placed("Open")) return false;
        d.settle(300);
        d.type(path);
        d.key("Return");
        return d.wait_ui([&] { return Editor() && EditorText() == ReadAll(path); }, 20000);
    }
    // A line typed into the Batch Processor's command box and Return pressed.
    bool Batch(xdrv::Driver& d, HWND dlg, const std::string& line) {
        HWND box = d.query<HWND>([&] { return GetDlgItem(dlg, kCommandBox); });
        // The box takes a command once the last one is over.
        if (!box || !d.wait_ui([&] { return IsWindowEnabled(dlg) && IsWindowEnabled(box); })) return false;
        // Where the keys go: the toolkit's focus (the circuit a command loaded keeps the layer's).
        const auto keysGoThere = [box] {
            auto* w = static_cast<WinWidget*>(box->backend);
            return w && w->control && QApplication::focusWidget() == w->control;
        };
        if (!d.click_hwnd(box) || !d.wait_ui(keysGoThere)) return false;
        d.type(line);
        d.key("Return");
        return true;
    }
    bool Said(xdrv::Driver& d, const std::string& line) {
        return d.wait_ui(
            [&] {
                auto* frame = dynamic_cast<shell::CMainFrame*>(GetMainWnd());
                shell::COutputView* v = frame && frame->OutputPane() ? frame->OutputPane()->View() : nullptr;
                return v && std::find(v->Lines().begin(), v->Lines().end(), line) != v->Lines().end();
            },
            30000);
    }
};

TEST_F(LockOnScreen, TheProjectsLockStaysWithTheProjectAndTheMenuTellsTheTruth) {
    const std::string circuit = WriteCircuit("chain.sph", kChain);
    Run([&](xdrv::Driver& d) {
        ASSERT_TRUE(d.wait_window("Brevinor"));
        ASSERT_TRUE(OpenProject(d, "rfc", "rfchain.sch")) << Boxes() << Log(d);
        EXPECT_TRUE(d.wait_ui([&] {
            HWND e = Editor();
            return e && (GetWindowLongPtr(e, GWL_STYLE) & ES_READONLY) != 0;
        })) << "the project's netlist is written from its schematics";
        ASSERT_TRUE(ClickMenu(d, "&File", "Close &Project"));
        ASSERT_TRUE(d.wait_ui([&] { return !GetProp(Main(), "ProjectCmdUI") && !Editor(); }, 20000));

        // Opened after the project: unlocked, and Edit › Lock locks and unlocks it.
        ASSERT_TRUE(OpenWithTheFileMenu(d, circuit)) << Boxes();
        EXPECT_EQ(LockNow(d), Lock{}) << "read-only, checked";
        ASSERT_TRUE(Types(d, "* one\n"));
        ASSERT_TRUE(ClickMenu(d, "&Edit", "&Lock"));
        EXPECT_TRUE(LockIs(d, true));
        ASSERT_TRUE(ClickMenu(d, "&Edit", "&Lock"));
        EXPECT_TRUE(LockIs(d, false));
        ASSERT_TRUE(Types(d, "* two\n"));

        // Locked, saved and opened again: locked, as the user left it.
        ASSERT_TRUE(ClickMenu(d, "&Edit", "&Lock"));
        ASSERT_TRUE(LockIs(d, true));
        ASSERT_TRUE(ClickMenu(d, "&File", "&Save"));
        ASSERT_TRUE(d.wait_ui([&] { return ReadAll(circuit).find("* two") != std::string::npos; }));
        ASSERT_TRUE(ClickMenu(d, "&File", "&Close"));
        ASSERT_TRUE(d.wait_ui([&] { return !Editor(); }, 20000)) << Boxes();
        ASSERT_TRUE(OpenWithTheFileMenu(d, circuit)) << Boxes();
        EXPECT_TRUE(LockIs(d, true)) << "read-only " << LockNow(d).readOnly << ", checked " << LockNow(d).checked;
        ASSERT_TRUE(ClickMenu(d, "&Edit", "&Lock"));
        EXPECT_TRUE(LockIs(d, false));
        ASSERT_TRUE(ClickMenu(d, "&File", "&Close"));
        ASSERT_TRUE(d.wait_ui([&] { return !Editor(); }, 20000)) << Boxes();

        // Loaded and run by the Batch Processor: unlocked again once the run is over.
        ASSERT_TRUE(ClickMenu(d, "&Tools", "&Batch Processor"));
        ASSERT_TRUE(d.wait_window("Brevinor Command") && d.wait_placed("Brevinor Command"));
        HWND dlg = d.query<HWND>([] { return TopWindow("Brevinor Command"); });
        ASSERT_TRUE(Batch(d, dlg, "LOAD FILE=" + circuit));
        ASSERT_TRUE(d.wait_ui([&] { return Editor() && EditorText() == ReadAll(circuit); }, 20000)) << Log(d);
        ASSERT_TRUE(Batch(d, dlg, "LINEAR"));
        ASSERT_TRUE(Said(d, "Ready To Display Reports")) << Log(d);
        if (HWND run = d.query<HWND>([] { return TopWindow("System Analysis"); })) {
            ASSERT_TRUE(d.click_dlg_item(run, IDCANCEL));
            ASSERT_TRUE(d.wait_no_window("System Analysis"));
        }
        ASSERT_TRUE(d.click_dlg_item(dlg, IDCANCEL));
        ASSERT_TRUE(d.wait_no_window("Brevinor Command"));
        EXPECT_TRUE(LockIs(d, false)) << "read-only " << LockNow(d).readOnly << ", checked " << LockNow(d).checked;
        EXPECT_TRUE(Types(d, "* three\n"));
    });
}

}  // namespace
