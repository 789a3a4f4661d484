// A project that cannot be written, on a real display: a project file made immutable opens
// read-only and says so once; a folder made immutable while the project is open refuses Ctrl+S
// with the system's reason, and an analysis whose outputs cannot be written says so once, and
// runs again as soon as they can, without reopening the project.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include <QElapsedTimer>
#include <QPushButton>

#include "frontend_x_fixture.h"

using namespace plat;
using namespace fetest;
namespace fs = std::filesystem;

namespace {

// Made immutable as chattr +i makes it, which refuses root's writes too; false where the
// machine's file system cannot.
bool SetImmutable(const std::string& path, bool on) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
}

class ReadOnlyProject : public ShellOnScreen {
protected:
    void SetUp() override {
        ShellOnScreen::SetUp();
        UseProjectManager();
    }
    void TearDown() override {
        for (const std::string& p : immutable) SetImmutable(p, false);
        ShellOnScreen::TearDown();
    }
    // Immutable until the test ends (or Writable); false where the machine cannot make it so.
    bool Immutable(const std::string& path) {
        if (!SetImmutable(path, true)) return false;
        immutable.push_back(path);
        return true;
    }
    void Writable(const std::string& path) { SetImmutable(path, false); }
    using Seen = std::vector<std::string>;
    // Every message box that comes up, answered with its default button, until none is up and
    // `until` holds of the texts answered so far; those texts. A box still up a while after its
    // click (one the manager moved as the click went) is clicked again, as a user would.
    Seen AnswerUntil(xdrv::Driver& d, const std::function<bool(const Seen&)>& until, int boundMs = 20000) {
        Seen seen;
        QElapsedTimer clock;
        clock.start();
        for (;;) {
            QPoint at(-1, -1);
            std::string text;
            bool reached = false, again = false;
            const bool any = d.wait_ui(
                [&] {
                    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                    if (!box) return reached = until(seen);
                    // A property, not the pointer: the next box may take its place in memory.
                    const QVariant answered = box->property("answeredAt");
                    again = answered.isValid();
                    if (!box->isActiveWindow() || (again && clock.elapsed() - answered.toLongLong() < 2000))
                        return false;
                    QAbstractButton* b = box->defaultButton() ? box->defaultButton() : box->buttons().value(0);
                    if (!b || !b->isVisible()) return false;
                    box->setProperty("answeredAt", clock.elapsed());
                    text = box->text().toStdString();
                    at = b->mapToGlobal(b->rect().center());
                    return true;
                },
                boundMs);
            if (!any || reached) return seen;
            if (!again) seen.push_back(text);
            d.click(at.x(), at.y());
        }
    }
    // Whether a text answered holds a part.
    static bool Told(const Seen& seen, const std::string& part) {
        return std::any_of(seen.begin(), seen.end(),
                           [&](const std::string& t) { return t.find(part) != std::string::npos; });
    }
    static std::string Joined(const std::vector<std::string>& lines) {
        std::string all;
        for (const std::string& l : lines) all += "[" + l + "]\n";
        return all;
    }
    std::vector<std::string> immutable;
};

// The project file immutable, or its whole folder: File › Open Project opens it, says once that
// it is read-only, and the project closes without a word more, its file as it was.
class ReadOnlyProjectOpen : public ReadOnlyProject, public ::testing::WithParamInterface<bool> {};

TEST_P(ReadOnlyProjectOpen, OpensReadOnlyAndSaysSoOnce) {
    const bool folder = GetParam();
    {
        const std::string ssp = WriteProject("lev", "lev_top.sch");
        if (!Immutable(folder ? Work("") : ssp)) GTEST_SKIP() << "this machine cannot make a file immutable";
        const std::string before = ReadAll(ssp);
        Run([&](xdrv::Driver& d) {
            ASSERT_TRUE(d.wait_window("Brevinor"));
            ASSERT_TRUE(d.wait_ui([&] { return GetProp(Main(), "Project") != nullptr; }));
            d.settle(300);
            ASSERT_TRUE(ClickMenu(d, "&File", "Open &Project"));
            ASSERT_TRUE(d.wait_window("Open"));
            d.settle(300);
            d.type(ssp);
            d.key("Return");
            // It opens: its netlist in the front end, its top level in the editor, its tree shown.
            Seen boxes = AnswerUntil(d, [&](const Seen&) {
                return Editor() && EditorText().find("lev_top") != std::string::npos && FindView() &&
                       plat::GetProp(Main(), "ProjectCmdUI");
            });
            ASSERT_TRUE(d.query<bool>([&] { return Editor() && FindView(); })) << Joined(boxes);
            // Closed again: nothing more to say.
            ASSERT_TRUE(ClickMenu(d, "&File", "Close &Project"));
            for (const std::string& b : AnswerUntil(d, [&](const Seen&) { return !FindView() && !Editor(); }))
                boxes.push_back(b);
            ASSERT_EQ(boxes.size(), 1u) << Joined(boxes);
            EXPECT_NE(boxes[0].find(ssp), std::string::npos) << boxes[0];
            EXPECT_NE(boxes[0].find("opened read-only"), std::string::npos) << boxes[0];
        });
        EXPECT_EQ(ReadAll(ssp), before);
    }
}

INSTANTIATE_TEST_SUITE_P(FileOrFolder, ReadOnlyProjectOpen, ::testing::Bool());

// A folder made immutable while its project is open, outputs and all (as chattr -R +i makes
// it): Ctrl+S in the schematic says why it cannot save, and F10 says once that the outputs
// cannot be written; with the folder writable again F10 analyses, the project still open.
TEST_F(ReadOnlyProject, AFolderMadeReadOnlyWhileOpenSaysWhyAndRecoversWithoutReopening) {
    const auto ended = [] {
        auto* frame = dynamic_cast<shell::CMainFrame*>(GetMainWnd());
        shell::COutputView* v = frame && frame->OutputPane() ? frame->OutputPane()->View() : nullptr;
        return v ? std::count(v->Lines().begin(), v->Lines().end(), "Analyzing ended ...") : 0;
    };
    Run(
        [&](xdrv::Driver& d) {
            ASSERT_TRUE(d.wait_window("Brevinor"));
            ASSERT_TRUE(OpenProject(d, "lev", "lev_top.sch")) << Log(d);
            ASSERT_TRUE(Command(d, "lev_top.sch", ":findsymbol S9;:erase;:undo")) << Log(d);
            const std::string schematic = ReadAll(Work("lev_top.sch"));
            const std::vector<std::string> made = {Work(""), Work("lev.st%"), Work("lev_top.sch")};
            for (const std::string& p : made)
                if (!Immutable(p)) GTEST_SKIP() << "this machine cannot make a file immutable";

            HWND v = d.query<HWND>([&] { return FindView(); });
            ASSERT_TRUE(d.click_hwnd(v));
            ASSERT_TRUE(d.wait_ui([&] { return GetFocus() == v; }));
            d.key("ctrl+s");
            // Why not, then the name asked for: cancelled, the file stays as it was.
            Seen boxes = AnswerUntil(d, [](const Seen&) { return QApplication::activeModalWidget() != nullptr; });
            ASSERT_EQ(boxes.size(), 1u) << Joined(boxes);
            EXPECT_NE(boxes[0].find("Can't write file '" + Work("lev_top.sch") + "' : " + std::strerror(EPERM)),
                      std::string::npos)
                << boxes[0];
            ASSERT_TRUE(d.wait_window("Save As"));
            ASSERT_TRUE(d.wait_placed("Save As"));
            d.key("Escape");
            ASSERT_TRUE(d.wait_no_window("Save As"));
            EXPECT_EQ(ReadAll(Work("lev_top.sch")), schematic);
            // Whatever the project says of it is about its own file.
            boxes = AnswerUntil(d, [](const Seen&) { return true; });
            for (const std::string& b : boxes) EXPECT_NE(b.find(Work("lev.ssp")), std::string::npos) << b;

            ASSERT_TRUE(d.click_hwnd(v));
            ASSERT_TRUE(d.wait_ui([&] { return GetFocus() == v; }));
            d.key("F10");
            boxes = AnswerUntil(d, [](const Seen& seen) { return Told(seen, "output files are ReadOnly"); });
            EXPECT_EQ(boxes.size(), 1u) << Joined(boxes);
            EXPECT_TRUE(Told(boxes, "output files are ReadOnly")) << Joined(boxes);
            EXPECT_EQ(d.query<long>(ended), 0);

            for (const std::string& p : made) Writable(p);
            ASSERT_TRUE(d.click_hwnd(v));
            ASSERT_TRUE(d.wait_ui([&] { return GetFocus() == v; }));
            d.key("F10");
            boxes = AnswerUntil(
                d, [&](const Seen&) { return ended() == 1 && !TopWindow("System Analysis"); }, 30000);
            EXPECT_EQ(d.query<long>(ended), 1) << Joined(boxes) << Log(d);
            for (const std::string& b : boxes) EXPECT_EQ(b.find("ReadOnly"), std::string::npos) << b;
        },
        90000);
}

}  // namespace
