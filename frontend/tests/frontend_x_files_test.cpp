// The front end's files on a real display: File › Save As of a circuit into a new folder and the
// saved circuit opened again from there; the file dialog of a table's Copy to File opens where
// the user last moved it.
#include <filesystem>
#include <optional>

#include "frontend_x_fixture.h"

using namespace plat;
using namespace fetest;

namespace {

class CircuitFilesOnScreen : public ShellOnScreen {
protected:
    // The shell's file dialog with a path typed into it and Return pressed.
    bool TypeIntoFileDialog(xdrv::Driver& d, const std::string& title, const std::string& path) {
        if (!d.wait_window(title) || !d.wait_placed(title)) return false;
        d.settle(300);
        d.type(path);
        d.key("Return");
        return d.wait_no_window(title);
    }
};

TEST_F(CircuitFilesOnScreen, SaveAsIntoANewFolderThenOpenedFromThere) {
    Run([&](xdrv::Driver& d) {
        ASSERT_TRUE(d.wait_window("Brevinor"));
        HWND editor = OpenCircuit(d, kChain);
        ASSERT_NE(editor, nullptr) << Boxes();
        d.key("ctrl+End");
        d.type("* kept\n");
        ASSERT_TRUE(d.wait_ui([&] { return EditorText().find("* kept") != std::string::npos; }));
        const std::string text = d.query<std::string>([&] { return EditorText(); });

        const std::string folder = Work("fresh"), saved = folder + "/kept.sph";
        std::filesystem::create_directory(folder);
        ASSERT_TRUE(ClickMenu(d, "&File", "Save &As..."));
        ASSERT_TRUE(TypeIntoFileDialog(d, "Save As", saved)) << Boxes();
        ASSERT_TRUE(d.wait_ui([&] { return std::filesystem::exists(saved); }, 10000)) << Boxes();
        EXPECT_EQ(ReadAll(saved), text);
        EXPECT_EQ(ReadAll(Work("chain.sph")), kChain) << "the first file keeps what it held";
        EXPECT_TRUE(std::count(project.codes.begin(), project.codes.end(), 202) == 1) << "the project is told";
        // The new name heads the recent files, which Quick Start's Last Document opens.
        EXPECT_TRUE(d.wait_ui([&] {
            RecentFileList* recent = app->m_pRecentFileList;
            return recent && recent->GetSize() > 0 && (*recent)[0] == saved;
        })) << d.query<std::string>([&] {
            return app->m_pRecentFileList->GetSize() ? (*app->m_pRecentFileList)[0] : std::string();
        });
        EXPECT_EQ(d.query<std::string>([&] { return app->GetProfileString("Brevinor", "LastOpenFile", ""); }), saved);

        // Closed, then opened again from the new folder with File › Open.
        ASSERT_TRUE(d.click_hwnd(editor));
        ASSERT_TRUE(ClickMenu(d, "&File", "&Close"));
        ASSERT_TRUE(d.wait_ui([&] { return Editor() == nullptr; }, 10000)) << Boxes();
        ASSERT_TRUE(ClickMenu(d, "&File", "&Open..."));
        ASSERT_TRUE(TypeIntoFileDialog(d, "Open", saved)) << Boxes();
        ASSERT_TRUE(d.wait_ui([&] { return Editor() && EditorText() == text; }, 10000)) << Boxes();
        EXPECT_EQ(d.query<std::string>([&] { return CircuitPath(); }), saved);
    });
}

TEST_F(CircuitFilesOnScreen, TheTablesFileDialogOpensWhereItWasMoved) {
    Run([&](xdrv::Driver& d) {
        ASSERT_NO_FATAL_FAILURE(ChainReport(d, true));
        HWND grid = d.query<HWND>([&] { return GridOf(TableFrames()[0]); });
        auto open = [&]() -> std::optional<xdrv::XWindow> {
            if (!TableMenu(d, grid, "Copy to File") || !d.wait_window("Save As") || !d.wait_placed("Save As"))
                return std::nullopt;
            return d.find_window("Save As");
        };
        std::optional<xdrv::XWindow> first = open();
        ASSERT_TRUE(first.has_value());
        // Its title bar dragged up and to the left, then the dialog cancelled with Escape.
        const int tx = first->frame_x + first->frame_width / 2, ty = first->frame_y + (first->y - first->frame_y) / 2;
        d.drag(tx, ty, tx - 150, ty - 100);
        ASSERT_TRUE(d.wait_placed("Save As"));
        const std::optional<xdrv::XWindow> moved = d.find_window("Save As");
        ASSERT_TRUE(moved.has_value());
        ASSERT_NE(moved->x, first->x);
        d.key("Escape");
        ASSERT_TRUE(d.wait_no_window("Save As"));
        std::optional<xdrv::XWindow> again = open();
        ASSERT_TRUE(again.has_value());
        EXPECT_NEAR(again->x, moved->x, 2);
        EXPECT_NEAR(again->y, moved->y, 2);
        d.key("Escape");
        EXPECT_TRUE(d.wait_no_window("Save As"));
    });
}

// The results store works beside the circuit: after a run, and after a run refused by the
// engine, closing the circuit leaves no temporary of it in the folder.
TEST_F(CircuitFilesOnScreen, RunsLeaveNoTemporaryBesideTheCircuitOnceItCloses) {
    const auto temporaries = [&] {
        int n = 0;
        for (const auto& e : std::filesystem::directory_iterator(Work(""))) n += e.path().extension() == ".saving";
        return n;
    };
    Run([&](xdrv::Driver& d) {
        ASSERT_TRUE(d.wait_window("Brevinor"));
        HWND editor = OpenCircuit(d, kChain);
        ASSERT_NE(editor, nullptr) << Boxes();
        d.key("F10");
        ASSERT_TRUE(d.wait_ui([&] { return std::count(project.codes.begin(), project.codes.end(), 237) == 1; }));
        ASSERT_TRUE(d.wait_ui([&] { return !TopWindow("System Analysis"); }, 20000)) << Log(d);
        // A line the engine refuses: the next run fails.
        ASSERT_TRUE(d.click_hwnd(editor));
        ASSERT_TRUE(d.wait_ui([&] { return GetFocus() == editor; }));
        d.key("ctrl+End");
        d.type("NOSUCH 1 2\n");
        d.key("F10");
        ASSERT_TRUE(d.wait_ui([&] { return std::count(project.codes.begin(), project.codes.end(), 237) == 2; }));
        ASSERT_TRUE(d.wait_window("System Analysis"));
        HWND dlg = d.query<HWND>([] { return TopWindow("System Analysis"); });
        ASSERT_TRUE(d.wait_ui([&] { return GetDlgItemTextString(dlg, kStage) == "The Analysis did not Complete."; }))
            << Log(d);
        ASSERT_TRUE(d.click_dlg_item(dlg, IDCANCEL));
        ASSERT_TRUE(d.wait_no_window("System Analysis"));
        ASSERT_TRUE(d.click_hwnd(editor));
        ASSERT_TRUE(ClickMenu(d, "&File", "&Close"));
        // Asked what to keep: the front end's own choices.
        ASSERT_TRUE(d.wait_window("Closing Marrowel"));
        ASSERT_TRUE(d.wait_placed("Closing Marrowel"));
        HWND closing = d.query<HWND>([] { return TopWindow("Closing Marrowel ..."); });
        ASSERT_TRUE(d.click_dlg_item(closing, IDOK));
        ASSERT_TRUE(d.wait_ui([&] { return Editor() == nullptr; }, 10000)) << Boxes();
        EXPECT_EQ(temporaries(), 0);
    });
}

}  // namespace
