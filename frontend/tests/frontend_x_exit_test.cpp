// Exiting a project with unsaved work on a real display: File › Exit asks about every changed
// schematic before it saves or closes anything, so Cancel at the last question leaves every file
// and window as it was; answered to the end, the program saves what was answered Yes, keeps what
// was answered No as it was on disk, and leaves the project file with its windows.
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <filesystem>
#include <map>
#include <set>

#include "frontend_x_fixture.h"

using namespace plat;
using namespace fetest;

namespace {

namespace fs = std::filesystem;

const char* const kChanged[] = {"lev_top.sch", "stage.sch", "pair.sch"};
// The instance each change erases.
const std::map<std::string, std::string> kErased = {
    {"lev_top.sch", " S9\n"}, {"stage.sch", " A1\n"}, {"pair.sch", " S2\n"}};

class ExitOnScreen : public ShellOnScreen {
protected:
    const char* SymbolEditorFolder() const override { return BRV_LIB_DIR; }
    void SetUp() override {
        ShellOnScreen::SetUp();
        UseProjectManager();
    }
    // The question up now answered with its key (Alt+Y, Alt+N, Escape); its text, once it has
    // gone (the next question may already be up in its place).
    std::string Answer(xdrv::Driver& d, const std::string& key) {
        std::string text;
        const bool shown = d.wait_ui([&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isActiveWindow() || box->property("answered").toBool()) return false;
            text = box->text().toStdString();
            box->setProperty("answered", true);  // the next box may take its place in memory
            return true;
        });
        if (!shown) {
            ADD_FAILURE() << "no question to answer with " << key;
            return {};
        }
        d.key(key);
        if (!d.wait_ui([] {
                QWidget* w = QApplication::activeModalWidget();
                return !w || !w->property("answered").toBool();
            }))
            ADD_FAILURE() << key << " did not answer: " << text;
        return text;
    }
    // The schematic a question names.
    static std::string Named(const std::string& text) {
        for (const char* f : kChanged)
            if (text.find(f) != std::string::npos) return f;
        return text;
    }
    std::map<std::string, std::string> Files() const {
        std::map<std::string, std::string> out;
        for (const auto& e : fs::directory_iterator(Work("")))
            if (e.is_regular_file()) out[e.path().filename().string()] = ReadAll(e.path().string());
        return out;
    }
};

TEST_F(ExitOnScreen, CancelAtTheLastQuestionLeavesAllAsItWasAndAnsweringToTheEndSavesOnlyTheYes) {
    Run(
        [&](xdrv::Driver& d) {
            ASSERT_TRUE(d.wait_window("Brevinor"));
            ASSERT_TRUE(OpenProject(d, "lev", "lev_top.sch")) << Boxes() << Log(d);
            for (const char* f : {"stage.sch", "pair.sch"})
                ASSERT_TRUE(d.query<bool>([&] { return GetApp()->OpenDocumentFile(Work(f).c_str()) != nullptr; }));
            for (const auto& [file, instance] : kErased)
                ASSERT_TRUE(Command(d, file, ":findsymbol" + instance.substr(0, 3) + ";:erase")) << file << Log(d);
            // The project file has been written with its windows by now.
            ASSERT_TRUE(d.wait_ui([&] { return ReadAll(Work("lev.ssp")).find("[MRU List]") != std::string::npos; }));
            const std::map<std::string, std::string> before = Files();
            ASSERT_TRUE(before.count("~%lev.ssp")) << "the project holds its lock";

            // No, Yes, then Cancel: nothing written, nothing closed.
            ASSERT_TRUE(ClickMenu(d, "&File", "E&xit"));
            const std::string first = Named(Answer(d, "alt+n"));
            const std::string second = Named(Answer(d, "alt+y"));
            const std::string third = Named(Answer(d, "Escape"));
            ASSERT_EQ(std::set<std::string>({first, second, third}),
                      std::set<std::string>(std::begin(kChanged), std::end(kChanged)));
            ASSERT_TRUE(d.wait_ui([] { return QApplication::activeModalWidget() == nullptr; }));
            EXPECT_EQ(Files(), before) << "the project file, its schematics and its lock as they were";
            EXPECT_TRUE(d.query<bool>([&] { return GetProp(Main(), "Marrowel") != nullptr; }))
                << "the netlist window stays";
            for (const char* f : kChanged)
                EXPECT_TRUE(d.query<bool>([&] { return DocumentOf(f) && DocumentOf(f)->IsModified(); })) << f;

            // No, Yes, Yes: three questions again, then the program ends.
            ASSERT_TRUE(ClickMenu(d, "&File", "E&xit"));
            const std::string no = Named(Answer(d, "alt+n"));
            const std::string yes1 = Named(Answer(d, "alt+y"));
            const std::string yes2 = Named(Answer(d, "alt+y"));
            ASSERT_EQ(std::set<std::string>({no, yes1, yes2}),
                      std::set<std::string>(std::begin(kChanged), std::end(kChanged)));
            ASSERT_TRUE(d.wait_ui([&] { return !IsWindow(Main()); }, 30000)) << "no question more";
            const std::map<std::string, std::string> after = Files();
            EXPECT_EQ(after.at(no), before.at(no)) << "answered No";
            for (const std::string& f : {yes1, yes2}) {
                EXPECT_NE(after.at(f), before.at(f)) << f << " answered Yes is saved";
                EXPECT_EQ(after.at(f).find(kErased.at(f)), std::string::npos) << f;
            }
            EXPECT_FALSE(after.count("~%lev.ssp")) << "the lock goes with the project";
            for (const auto& [name, bytes] : after) EXPECT_FALSE(bytes.empty() && !before.count(name)) << name;
            const std::string project = after.at("lev.ssp");
            for (const char* f : kChanged)
                EXPECT_NE(project.find(Work(f) + "="), std::string::npos) << f << "\n" << project;
        },
        60000);
}

}  // namespace
