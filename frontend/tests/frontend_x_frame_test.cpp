// The circuit's frame on a real display: the front end's tool bar, shown with its circuit, each
// of its buttons clicked; the status bar's panes, once each; a circuit file dragged from another
// program and dropped on the frame.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <optional>

#include "frontend_x_fixture.h"
#include "panekit.h"
#include "statuspane.h"

using namespace plat;
using namespace fetest;

namespace {

// The files' drag source, a program of its own as a file manager is: its window, and what it
// says of the drag.
class DragSource {
public:
    DragSource(const std::string& file, int x, int y) {
        int fds[2];
        if (pipe(fds) != 0) return;
        const std::string program = std::string(BRV_BINARY_DIR) + "/bin/brv_dragsource";
        const std::string xs = std::to_string(x), ys = std::to_string(y);
        pid_ = fork();
        if (pid_ == 0) {
            dup2(fds[1], 1);
            close(fds[0]);
            close(fds[1]);
            execl(program.c_str(), program.c_str(), xs.c_str(), ys.c_str(), file.c_str(), nullptr);
            _exit(127);
        }
        close(fds[1]);
        out_ = fds[0];
    }
    ~DragSource() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0) close(out_);
    }
    // Waits, within the bound, for a line the source prints.
    bool Says(const std::string& word, int timeoutMs = 10000) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (out_ >= 0 && std::chrono::steady_clock::now() < until) {
            const size_t nl = said_.find('\n');
            if (nl != std::string::npos) {
                const std::string line = said_.substr(0, nl);
                said_.erase(0, nl + 1);
                if (line == word) return true;
                continue;
            }
            pollfd p{out_, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) continue;
            char buf[256];
            const ssize_t n = read(out_, buf, sizeof buf);
            if (n <= 0) return false;
            said_.append(buf, size_t(n));
        }
        return false;
    }

private:
    pid_t pid_ = -1;
    int out_ = -1;
    std::string said_;
};

// Pointer input as xdotool sends it through the X server.
void Xdo(const std::string& args) { ASSERT_EQ(std::system(("xdotool " + args).c_str()), 0) << args; }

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
        ASSERT_TRUE(CloseReports(d, dlg));

        ASSERT_TRUE(Click(d, 7036));  // Close Reports
        EXPECT_TRUE(d.wait_ui([&] { return GraphReports().empty(); }));
    });
}

// A circuit file dragged from another program and dropped on the circuit's frame opens in its
// place.
TEST_F(FrameOnScreen, ACircuitFileDroppedOnTheFrameOpens) {
    const std::string pad =
        "SYS\nA: ATTE* 1 2 ATTENUATION=3dB\nF: 2POR 1 2\nEND\nSOURCE\nSRC: FREQ STEP 1GHZ 2GHZ 0.5GHZ\nEND\n";
    const std::string dropped = WriteCircuit("dropped.sph", pad);
    Run([&](xdrv::Driver& d) {
        ASSERT_TRUE(d.wait_window("Brevinor"));
        HWND editor = OpenCircuit(d, kChain);
        ASSERT_NE(editor, nullptr) << Boxes();
        DragSource source(dropped, 1060, 800);
        ASSERT_TRUE(d.wait_window("Drag Source"));
        const std::optional<xdrv::XWindow> w = d.find_window("Drag Source");
        ASSERT_TRUE(w.has_value());
        const POINT target = CentreOf(d, editor);
        // The source in front of the main window, where the user presses on it.
        ASSERT_NO_FATAL_FAILURE(Xdo("windowraise " + std::to_string(w->id)));
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        auto onTop = [&] {
            const std::vector<xdrv::XWindow> all = d.clients();
            return !all.empty() && all.back().id == w->id;
        };
        while (!onTop() && std::chrono::steady_clock::now() < until) d.settle(50);
        ASSERT_TRUE(onTop());
        const std::string from = std::to_string(w->x + w->width / 2) + " " + std::to_string(w->y + w->height / 2);
        ASSERT_NO_FATAL_FAILURE(Xdo("mousemove " + from + " mousedown 1"));
        for (int step : {0, 8, 16}) {
            ASSERT_NO_FATAL_FAILURE(
                Xdo("mousemove " + std::to_string(target.x + step) + " " + std::to_string(target.y + step)));
        }
        ASSERT_TRUE(source.Says("accepted")) << "the frame did not take the files";
        ASSERT_NO_FATAL_FAILURE(Xdo("mouseup 1"));
        ASSERT_TRUE(source.Says("dropped"));
        EXPECT_TRUE(d.wait_ui([&] { return EditorText() == pad; }, 10000)) << Boxes();
        EXPECT_EQ(d.query<std::string>([&] { return CircuitPath(); }), dropped);
    });
}

}  // namespace
