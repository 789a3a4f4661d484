// The circuit's frame on a real display: the front end's tool bar, shown with its circuit, each
// of its buttons clicked; the status bar's panes, once each.
#include "frontend_x_fixture.h"
#include "panekit.h"
#include "statuspane.h"

using namespace plat;
using namespace fetest;

namespace {

class FrameOnScreen : public ShellOnScreen {
protected:
    // A button of the front end's tool bar on the screen; {-1, -1} while the bar is not shown
    // (on the UI thread).
    static POINT ButtonAt(UINT id) {
        auto* bar = dynamic_cast<ToolBar*>(LookupToolPane("Marrowel", "Standard"));
        if (!bar || !bar->m_hWnd || !bar->IsWindowVisible() || bar->CommandToIndex(id) < 0) return POINT{-1, -1};
        RECT r{};
        bar->GetItemRect(bar->CommandToIndex(id), &r);
        POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        ClientToScreen(bar->m_hWnd, &p);
        return p;
    }
    bool Click(xdrv::Driver& d, UINT id) {
        POINT at{-1, -1};
        if (!d.wait_ui([&] { return (at = ButtonAt(id)).x >= 0; })) return false;
        d.click(at.x, at.y);
        return true;
    }
    // The texts of the status bar's panes (on the UI thread).
    std::vector<std::string> Panes() const {
        std::vector<std::string> out;
        shell::CStatusPane* s = Frame()->StatusPane();
        for (int i = 0; s && i < s->GetCount(); ++i) out.push_back(s->GetPaneText(i));
        return out;
    }
    std::string Pane(size_t i) const { return i < Panes().size() ? Panes()[i] : "<none>"; }
};

TEST_F(FrameOnScreen, TheToolBarShowsWithTheCircuitAndEachButtonWorks) {
    Run([&](xdrv::Driver& d) {
        ASSERT_TRUE(d.wait_window("Brevinor"));
        HWND editor = OpenCircuit(d, kChain);
        ASSERT_NE(editor, nullptr) << Boxes();
        // The five panes of the front end, each once: the message, Accum, Linear, Lock and the caret.
        EXPECT_TRUE(d.wait_ui([&] { return Panes().size() == 5; })) << d.query<size_t>([&] { return Panes().size(); });

        // Accumulate and Lock on, then off again (one click each, so that none is a double click).
        ASSERT_TRUE(Click(d, 3025));
        EXPECT_TRUE(d.wait_ui([&] { return Pane(1) == "Accum"; }));
        ASSERT_TRUE(Click(d, 2025));
        EXPECT_TRUE(d.wait_ui([&] { return Pane(3) == "Lock"; }));
        ASSERT_TRUE(Click(d, 3025));
        EXPECT_TRUE(d.wait_ui([&] { return Pane(1).empty(); }));
        ASSERT_TRUE(Click(d, 2025));
        EXPECT_TRUE(d.wait_ui([&] { return Pane(3) == "Edit"; }));

        ASSERT_TRUE(Click(d, 4005));  // Analysis: the run goes to its end
        ASSERT_TRUE(d.wait_ui([&] { return std::count(project.codes.begin(), project.codes.end(), 237) == 1; }));
        ASSERT_TRUE(d.wait_ui([&] { return !TopWindow("System Analysis"); }, 10000)) << Log(d);

        ASSERT_TRUE(Click(d, 5005));  // Report Editor
        ASSERT_TRUE(d.wait_window("System Analysis Reports") && d.wait_placed("System Analysis Reports"));
        HWND dlg = d.query<HWND>([] { return TopWindow("System Analysis Reports"); });
        ASSERT_TRUE(ShowGraph(d, dlg, "S21", "dB"));
        ASSERT_TRUE(d.click_dlg_item(dlg, IDCANCEL));
        ASSERT_TRUE(d.wait_no_window("System Analysis Reports"));

        ASSERT_TRUE(Click(d, 7036));  // Close Reports
        EXPECT_TRUE(d.wait_ui([&] { return GraphReports().empty(); }));
    });
}

}  // namespace
