// The schematic editor's own tools on a real display, driven as a user drives them: ":symbol"
// on a name that is taken, answered No and then Yes in its box; a schematic printed to a CUPS
// printer, whose file is read back.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "commandout.h"
#include "cupsserver.h"
#include "plat/app/controls.h"
#include "x_fixture.h"

using namespace plat;
using namespace schtest;

namespace {

using brvtest::CommandOutput;

class EditingOnScreen : public ShellOnScreen {
protected:
    void SetUp() override {
        ShellOnScreen::SetUp();
        // The program works in the work folder: ":symbol" writes there.
        Set("Brevinor", "WorkPath", Work(""));
    }
    // A button of the modal dialog shown, by its text, clicked where it is on the screen.
    static bool ClickButton(xdrv::Driver& d, const QString& text) {
        POINT p{-1, -1};
        d.wait_ui([&] {
            QWidget* top = QApplication::activeModalWidget();
            if (!top) return false;
            for (QAbstractButton* b : top->findChildren<QAbstractButton*>())
                if (b->text().remove('&') == text && b->isVisible()) {
                    const QPoint c = b->mapToGlobal(b->rect().center());
                    p = POINT{c.x(), c.y()};
                    return true;
                }
            return false;
        });
        if (p.x < 0) return false;
        d.click(p.x, p.y);
        return true;
    }
};

}  // namespace

TEST_F(EditingOnScreen, SymbolOnANameThatIsTakenAsksFirst) {
    const std::string file = Work("blocky.sym");
    const std::string before = "[symbol2]\nbbox 0 0 1 1\n";
    std::ofstream(file) << before;
    Run([&](xdrv::Driver& d) {
        HWND v = OpenNow(d, "amp.sch");
        ASSERT_NE(v, nullptr);
        // No: the symbol on the disk stays as it was, byte for byte.
        TypeCommand(d, v, "point 0 0;:point 96 64;:symbol blocky");
        const std::string asked = BoxText(d);
        EXPECT_EQ(asked.find("Replace Existing file"), 0u) << asked;
        EXPECT_NE(asked.find("blocky.sym"), std::string::npos) << asked;
        ASSERT_TRUE(ClickButton(d, "No"));
        ASSERT_TRUE(d.wait_ui([] { return !QApplication::activeModalWidget(); }));
        EXPECT_TRUE(d.wait_ui([&] { return MessagesNow().find("Symbol not saved") != std::string::npos; }));
        EXPECT_EQ(ReadAll(file), before);
        // Yes: the design's block symbol takes its place.
        TypeCommand(d, v, "point 0 0;:point 96 64;:symbol blocky");
        EXPECT_EQ(BoxText(d).find("Replace Existing file"), 0u);
        ASSERT_TRUE(ClickButton(d, "Yes"));
        EXPECT_TRUE(
            d.wait_ui([&] { return ReadAll(file).find("bbox ") != std::string::npos && ReadAll(file) != before; }));
        EXPECT_NE(ReadAll(file).find("blocky"), std::string::npos) << ReadAll(file);
        if (HasFailure()) d.save_screen(BRV_BINARY_DIR "/editing_x_symbol.png");
    });
}

TEST_F(EditingOnScreen, ASchematicPrintsOnACupsPrinter) {
    brvtest::CupsServer cups;
    if (!cups.why().empty()) GTEST_SKIP() << cups.why();
    Run(
        [&](xdrv::Driver& d) {
            HWND v = OpenNow(d, "rfchain.sch");
            ASSERT_NE(v, nullptr);
            ASSERT_TRUE(ClickMenuPath(d, "&File", "&Print"));
            // The print dialog lists the system's printer, chosen as its default, beside PDF.
            QComboBox* printers = nullptr;
            ASSERT_TRUE(d.wait_ui([&] {
                auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                printers = dlg ? dlg->findChild<QComboBox*>() : nullptr;
                return printers && dlg->isActiveWindow();
            }));
            EXPECT_EQ(d.query<std::string>([&] { return printers->currentText().toStdString(); }),
                      brvtest::CupsServer::kPrinter);
            EXPECT_EQ(d.query<int>([&] { return printers->findText("PDF", Qt::MatchStartsWith); }), 0);
            ASSERT_TRUE(ClickButton(d, "OK"));
            ASSERT_TRUE(d.wait_ui([] { return !QApplication::activeModalWidget(); }));
        },
        60000);
    const std::string pdf = cups.WaitForPrinted("rfchain", 60000);
    ASSERT_NE(pdf, "") << "nothing printed in " << brvtest::CupsServer::OutputFolder();
    const std::string text = CommandOutput("pdftotext '" + pdf + "' -");
    EXPECT_NE(text.find("rfchain"), std::string::npos) << text << CommandOutput("pdffonts '" + pdf + "'");
    if (!HasFailure()) std::filesystem::remove(pdf);
}
