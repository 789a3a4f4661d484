// The front end's circuit files on a real display: File › Save As into a new folder and the
// saved circuit opened again from there.
#include <filesystem>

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

}  // namespace
