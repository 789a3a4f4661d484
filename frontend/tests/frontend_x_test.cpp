// The front end on a real display, driven as a user drives it: F10 runs the analysis with its
// progress shown and Abort stops a long sweep; after a run the report dialog, used with the mouse,
// shows S21 in dB as a rectangular graph and S11 on a Smith chart.
#include <QListWidget>
#include <cmath>

#include "frontend_fixture.h"
#include "gdi/qt_backend.h"
#include "xdriver.h"

using namespace plat;
using namespace fetest;

namespace {

constexpr int kSource = 1449, kDomain = 1447, kOutput = 1448, kFunction = 1457, kResponse = 1455;
constexpr int kAdd = 1459, kDisplay = 1463, kAbort = 1575, kStage = 1760;

class FrontEndOnScreen : public ShellWithFrontEnd {
protected:
    bool OnScreen() const override { return true; }

    void Run(const std::function<void(xdrv::Driver&)>& script) {
        xdrv::RunScript(
            [&](xdrv::Driver& d) {
                script(d);
                d.on_ui([this] { done = true; });
            },
            [this] {
                ASSERT_TRUE(Start());
                xdrv::PumpUntil(done, [this](MSG* m) { return app->PreTranslateMessage(m); });
            },
            60000);
    }
    // The circuit opened beside the test's project window, its editor clicked into focus.
    HWND OpenCircuit(xdrv::Driver& d, const std::string& text) {
        const std::string path = WriteCircuit("chain.sph", text);
        d.on_ui([&] {
            RegisterProject();
            app->OpenDocumentFile(path.c_str());
        });
        HWND editor = nullptr;
        d.wait_ui([&] { return (editor = Editor()) != nullptr && IsWindowVisible(editor); });
        if (!editor || !d.wait_placed("Brevinor") || !d.click_hwnd(editor)) return nullptr;
        // The keys go where the user clicked once the editor has the focus.
        if (!d.wait_ui([&] { return GetFocus() == editor; })) return nullptr;
        d.settle(200);
        return editor;
    }
    std::string Text(xdrv::Driver& d, HWND dlg, int id) {
        return d.query<std::string>([&] { return GetDlgItemTextString(dlg, id); });
    }
    // A list box's item clicked where the widget shows it.
    bool ClickItem(xdrv::Driver& d, HWND dlg, int id, const std::string& text) {
        int x = 0, y = 0;
        const bool found = d.wait_ui([&] {
            HWND list = GetDlgItem(dlg, id);
            auto* w = list ? static_cast<WinWidget*>(list->backend) : nullptr;
            auto* l = w ? qobject_cast<QListWidget*>(w->control) : nullptr;
            if (!l) return false;
            const QList<QListWidgetItem*> items = l->findItems(QString::fromStdString(text), Qt::MatchExactly);
            if (items.isEmpty()) return false;
            const QRect r = l->visualItemRect(items[0]);
            if (!l->viewport()->rect().contains(r.center())) return false;  // not where the user sees it
            const QPoint p = l->viewport()->mapToGlobal(r.center());
            x = p.x();
            y = p.y();
            return true;
        });
        if (found) d.click(x, y);
        return found;
    }
    bool done = false;
};

// The chain of the offscreen tests, swept on many more points: long enough to stop in the middle.
std::string LongChain() {
    std::string text = kChain;
    text.replace(text.find("3GHZ 0.25GHZ"), 12, "2.9GHZ 0.001GHZ P1 STEP -10DBM 10DBM 0.1DBM");
    return text;
}

TEST_F(FrontEndOnScreen, F10RunsTheAnalysisWithProgressAndAbortStopsIt) {
    Run([&](xdrv::Driver& d) {
        ASSERT_TRUE(d.wait_window("Brevinor"));
        ASSERT_NE(OpenCircuit(d, LongChain()), nullptr) << Boxes();
        d.key("F10");
        ASSERT_TRUE(d.wait_window("System Analysis"));
        ASSERT_TRUE(d.wait_placed("System Analysis"));
        HWND dlg = d.query<HWND>([] { return TopWindow("System Analysis"); });
        ASSERT_NE(dlg, nullptr);
        // The bar moves while the desktop answers.
        ASSERT_TRUE(d.wait_ui(
            [&] {
                HWND bar = FindChild(dlg, kProgressClass);
                return bar && SendMessage(bar, PBM_GETPOS, 0, 0) > 0;
            },
            30000));
        EXPECT_EQ(Text(d, dlg, kStage), "Analyzing ....");
        ASSERT_TRUE(d.click_dlg_item(dlg, kAbort));
        ASSERT_TRUE(d.wait_ui([&] { return GetDlgItemTextString(dlg, kStage) == "The Analysis has been aborted."; }));
        EXPECT_EQ(Text(d, dlg, 1761), "Interim results are available through report editor.");
        EXPECT_TRUE(d.query<bool>([&] { return IsWindow(dlg) && IsWindowEnabled(GetDlgItem(dlg, 1)); }));
        EXPECT_TRUE(d.query<bool>([&] { return FindChild(dlg, kProgressClass) == nullptr; }));
    });
}

TEST_F(FrontEndOnScreen, TheReportDialogShowsS21InDbAndS11OnASmithChart) {
    Run([&](xdrv::Driver& d) {
        ASSERT_TRUE(d.wait_window("Brevinor"));
        ASSERT_NE(OpenCircuit(d, kChain), nullptr) << Boxes();
        d.key("F10");
        // The short run is over at once, and the completed run closed its dialog.
        ASSERT_TRUE(d.wait_ui([&] {
            return std::count(project.codes.begin(), project.codes.end(), 237) == 1 && !TopWindow("System Analysis");
        })) << d.query<std::string>([&] {
            std::string c;
            for (int x : project.codes) c += std::to_string(x) + " ";
            return c + " dlg=" + std::to_string(TopWindow("System Analysis") != nullptr) + " " + ErrorLog() +
                   " acc=" + std::to_string([&] {
                       auto* f = dynamic_cast<FrameWnd*>(Wnd::FromHandle(CircuitFrame()));
                       HACCEL a = f ? f->GetDefaultAccelerator() : nullptr;
                       return a ? CopyAcceleratorTable(a, nullptr, 0) : -1;
                   }()) +
                   " alt=" + std::to_string(GetKeyState(VK_MENU)) + " f10=" + std::to_string(GetKeyState(VK_F10)) +
                   " ctrl=" + std::to_string(GetKeyState(VK_CONTROL));
        });
        HWND editor = d.query<HWND>([&] { return Editor(); });
        ASSERT_TRUE(d.click_hwnd(editor));
        ASSERT_TRUE(d.wait_ui([&] { return GetFocus() == editor; }));
        d.key("F2");
        ASSERT_TRUE(d.wait_window("System Analysis Reports"));
        ASSERT_TRUE(d.wait_placed("System Analysis Reports"));
        HWND dlg = d.query<HWND>([] { return TopWindow("System Analysis Reports"); });
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(Text(d, dlg, kSource), "SRC");
        EXPECT_EQ(Text(d, dlg, kDomain), "Sweep");
        EXPECT_EQ(Text(d, dlg, kOutput), "Rectangular Plot");
        ASSERT_TRUE(ClickItem(d, dlg, kResponse, "S21"));
        ASSERT_TRUE(ClickItem(d, dlg, kFunction, "dB"));
        ASSERT_TRUE(d.click_dlg_item(dlg, kAdd));
        ASSERT_TRUE(d.wait_ui([&] { return SendDlgItemMessage(dlg, 1467, GRM_ROWCOUNT, 0, 0) == 1; }));
        ASSERT_TRUE(d.click_dlg_item(dlg, kDisplay));
        ASSERT_TRUE(d.wait_ui([&] { return GraphReports().size() == 1; }, 20000));
        // The values scikit-rf gives for the chain, as the graph holds them.
        std::ifstream in(std::string(BRV_SOURCE_DIR) + "/engine/tests/data/filter_chain.txt");
        std::vector<double> db;
        for (std::string tag; in >> tag;) {
            double x, y, phase;
            in >> x >> y >> phase;
            db.push_back(y);
        }
        const std::vector<double> shown = d.query<std::vector<double>>([&] {
            const TraceVector* t = GraphReports()[0]->traces[0];
            return std::vector<double>(t->yValues, t->yValues + t->pointCount);
        });
        ASSERT_EQ(shown.size(), db.size());
        EXPECT_EQ(d.query<std::string>([&] { return std::string(GraphReports()[0]->responses[0].expression); }),
                  "S21 dB;");
        for (size_t i = 0; i < db.size(); ++i) EXPECT_NEAR(shown[i], db[i], 1e-4) << i;
        // S11 on a Smith chart: the list emptied, the polar output chosen from the keyboard.
        ASSERT_TRUE(d.click_dlg_item(dlg, 1462));
        ASSERT_TRUE(d.wait_ui([&] { return SendDlgItemMessage(dlg, 1467, GRM_ROWCOUNT, 0, 0) == 0; }));
        HWND output = d.query<HWND>([&] { return GetDlgItem(dlg, kOutput); });
        ASSERT_TRUE(d.click_hwnd(output));
        d.key("Down");
        d.key("Return");
        ASSERT_TRUE(d.wait_ui([&] { return GetDlgItemTextString(dlg, kOutput) == "Polar Plot"; }));
        ASSERT_TRUE(ClickItem(d, dlg, kResponse, "S11"));
        ASSERT_TRUE(d.click_dlg_item(dlg, kAdd));
        ASSERT_TRUE(d.click_dlg_item(dlg, kDisplay));
        ASSERT_TRUE(d.wait_ui([&] { return GraphReports().size() == 2; }, 20000));
        const bool smith = d.query<bool>([&] {
            for (GraphReport* r : GraphReports())
                if (r->plotKind == kPlotPolar && r->smithGridType == 1 && r->traceCount == 1 &&
                    std::string(r->traces[0]->name).find("S11") != std::string::npos)
                    return true;
            return false;
        });
        EXPECT_TRUE(smith) << d.query<std::string>([&] {
            std::string out;
            for (GraphReport* r : GraphReports())
                out += std::to_string(r->plotKind) + "/" + std::to_string(r->smithGridType) + "/" +
                       std::to_string(r->traceCount) + "/" + (r->traceCount ? r->traces[0]->name : "") + "/" +
                       r->responses[0].expression + "\n";
            return out;
        });
    });
}

}  // namespace
