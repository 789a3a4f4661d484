// Printing on a real display, as a user prints: a graph and then a data table made in the report
// dialog with the mouse, each printed from File › Print through the Print dialog's OK; the PDF
// pages that come out read back by Debian's PDF reader.
#include <QApplication>
#include <filesystem>
#include <sstream>

#include "cupsserver.h"
#include "frontend_x_fixture.h"
#include "pdf_reader.h"
#include "plat/app/grid.h"

using namespace plat;
using namespace fetest;
namespace fs = std::filesystem;

namespace {

class PrintOnScreen : public ShellOnScreen {
protected:
    fs::path prints;
    void SetUp() override {
        ShellOnScreen::SetUp();
        if (!pdftest::ReaderInstalled()) GTEST_SKIP() << "poppler-utils is not installed";
        prints = env.path("prints");
        ::setenv("BREVINOR_PRINT_DIR", prints.c_str(), 1);
    }
    void TearDown() override {
        ::unsetenv("BREVINOR_PRINT_DIR");
        ShellOnScreen::TearDown();
    }
    // The window clicked to the front, then File › Print: the Print dialog opens on the kind of
    // that window, whose OK prints it as the next job. The document, once the job has ended.
    fs::path PrintFromTheMenu(xdrv::Driver& d, HWND window, int kind, int job) {
        if (!d.click_hwnd(window)) return {};
        d.settle(200);
        if (!ClickMenu(d, "&File", "&Print...") || !d.wait_window("Print") || !d.wait_placed("Print")) return {};
        HWND dlg = d.query<HWND>([] { return TopWindow("Print"); });
        const bool offered = d.wait_ui([&] { return dlg && IsDlgButtonChecked(dlg, kind) == BST_CHECKED; });
        EXPECT_TRUE(offered) << "the Print dialog offers the kind of the window in front";
        if (!offered || !d.click_dlg_item(dlg, IDOK)) return {};
        const fs::path pdf = prints / ("TOLVEX CORPORATION - Print Job#" + std::to_string(job) + ".pdf");
        const bool printed =
            d.wait_ui([&] { return fs::exists(pdf) && !TopWindow("Printing...") && IsWindowEnabled(Main()); }, 20000);
        return printed ? pdf : fs::path();
    }
};

TEST_F(PrintOnScreen, AGraphAndADataTablePrintedFromTheFileMenu) {
    Run([&](xdrv::Driver& d) {
        ASSERT_TRUE(d.wait_window("Brevinor"));
        ASSERT_NE(OpenCircuit(d, kChain), nullptr) << Boxes();
        HWND reports = RunThenOpenReports(d, 5000);
        ASSERT_NE(reports, nullptr) << Log(d);
        ASSERT_TRUE(ShowGraph(d, reports, "S21", "dB"));
        HWND graph = d.query<HWND>([&] { return GraphReports()[0]->graphicChild; });
        const fs::path graphPdf = PrintFromTheMenu(d, graph, 1002, 0);
        ASSERT_FALSE(graphPdf.empty()) << Boxes();
        const pdftest::PdfInfo g = pdftest::Info(graphPdf);
        EXPECT_EQ(g.pages, 1);
        EXPECT_GT(g.width, g.height) << "a graph prints in landscape";
        // The plot with its axes, not only its legend.
        for (const char* want : {"S21", "FREQ [GHz]", "3.00GHz"})
            EXPECT_NE(pdftest::Text(graphPdf).find(want), std::string::npos) << want << " in\n"
                                                                             << pdftest::Text(graphPdf);

        // The same response as a data table: the output type's list opened with a click, its last
        // entry taken with the keys.
        bool emptied = false;
        for (int i = 0; i < 3 && !emptied; ++i)
            emptied = d.click_dlg_item(reports, 1462) &&
                      d.wait_ui([&] { return SendDlgItemMessage(reports, 1467, GRM_ROWCOUNT, 0, 0) == 0; }, 5000);
        ASSERT_TRUE(emptied);
        ASSERT_TRUE(d.click_dlg_item(reports, kOutput));
        ASSERT_TRUE(d.wait_ui([] { return QApplication::activePopupWidget() != nullptr; }));
        d.key("End");
        d.key("Return");
        ASSERT_TRUE(d.wait_ui([&] { return GetDlgItemTextString(reports, kOutput) == "Data Table"; }));
        ASSERT_TRUE(ClickItem(d, reports, kResponse, "S21") && ClickItem(d, reports, kFunction, "dB") &&
                    d.click_dlg_item(reports, kAdd) && d.click_dlg_item(reports, kDisplay));
        ASSERT_TRUE(d.wait_ui([&] { return TableWindow() != nullptr; }, 20000)) << Log(d);
        HWND grid = d.query<HWND>([&] { return GetWindow(GetWindow(TableWindow(), GW_CHILD), GW_CHILD); });
        ASSERT_TRUE(d.wait_ui([&] { return SendMessage(grid, GRM_ROWCOUNT, 0, 0) == 11; }));
        const fs::path tablePdf = PrintFromTheMenu(d, grid, 1003, 1);
        ASSERT_FALSE(tablePdf.empty()) << Boxes();
        const pdftest::PdfInfo t = pdftest::Info(tablePdf);
        EXPECT_EQ(t.pages, 1);
        EXPECT_LT(t.width, t.height) << "a table prints in portrait";
        const std::string page = pdftest::Text(tablePdf);
        // Every X value and gain of the grid stands on the page.
        const std::vector<std::string> cells = d.query<std::vector<std::string>>([&] {
            std::vector<std::string> out;
            std::vector<char> record(size_t(SendMessage(grid, GRM_ROWSIZE, 0, 0)) + 1);
            for (int row = 0; row < 11; ++row)
                if (SendMessage(grid, GRM_GETROW, WPARAM(row), LPARAM(record.data())))
                    for (int c = 0; c < 2; ++c) {
                        std::string cell(record.data() + c * 125);
                        out.push_back(cell.substr(cell.find_first_not_of(' ')));
                    }
            return out;
        });
        ASSERT_EQ(cells.size(), 22u);
        for (const std::string& cell : cells) EXPECT_NE(page.find(cell), std::string::npos) << cell << " in\n" << page;
        for (const char* want : {"Tolvex Corporation - Brevinor", "S21 dB", "Page 1 of 1"})
            EXPECT_NE(page.find(want), std::string::npos) << want << " in\n" << page;
    });
}

// A long circuit text printing from File › Print, stopped with a click on Cancel in
// "Printing...": the job ends at the next page and leaves no document.
TEST_F(PrintOnScreen, CancelInPrintingStopsALongCircuitText) {
    std::string text = kChain;
    for (int i = 0; i < 6000; ++i) text += "* a comment line that makes the circuit text long\n";
    Run([&](xdrv::Driver& d) {
        ASSERT_TRUE(d.wait_window("Brevinor"));
        HWND editor = OpenCircuit(d, text);
        ASSERT_NE(editor, nullptr) << Boxes();
        ASSERT_TRUE(ClickMenu(d, "&File", "&Print...") && d.wait_window("Print") && d.wait_placed("Print"));
        HWND dlg = d.query<HWND>([] { return TopWindow("Print"); });
        ASSERT_TRUE(d.wait_ui([&] { return IsDlgButtonChecked(dlg, 1001) == BST_CHECKED; }));
        ASSERT_TRUE(d.click_dlg_item(dlg, IDOK));
        ASSERT_TRUE(d.wait_window("Printing...") && d.wait_placed("Printing..."));
        HWND printing = d.query<HWND>([] { return TopWindow("Printing..."); });
        ASSERT_TRUE(d.click_dlg_item(printing, IDCANCEL));
        ASSERT_TRUE(d.wait_ui([&] { return !TopWindow("Printing...") && IsWindowEnabled(Main()); }, 30000));
        EXPECT_TRUE(!fs::exists(prints) || fs::is_empty(prints)) << "a stopped job leaves no document";
    });
}

}  // namespace

namespace {

// A circuit printed on the system's default printer, a CUPS queue: the printed file holds the
// circuit's lines.
class CupsPrintOnScreen : public PrintOnScreen {
protected:
    // The queue is there before the program asks for its default printer.
    brvtest::CupsServer cups;
};

TEST_F(CupsPrintOnScreen, ACircuitPrintsOnACupsPrinter) {
    if (!cups.why().empty()) GTEST_SKIP() << cups.why();
    Run([&](xdrv::Driver& d) {
        ASSERT_TRUE(d.wait_window("Brevinor"));
        HWND editor = OpenCircuit(d, kChain);
        ASSERT_NE(editor, nullptr) << Boxes();
        ASSERT_TRUE(ClickMenu(d, "&File", "&Print...") && d.wait_window("Print") && d.wait_placed("Print"));
        HWND dlg = d.query<HWND>([] { return TopWindow("Print"); });
        ASSERT_TRUE(d.wait_ui([&] { return IsDlgButtonChecked(dlg, 1001) == BST_CHECKED; }));
        ASSERT_TRUE(d.click_dlg_item(dlg, IDOK));
        ASSERT_TRUE(d.wait_ui([&] { return !TopWindow("Printing...") && IsWindowEnabled(Main()); }, 30000));
    });
    const std::string pdf = cups.WaitForPrinted("TOLVEX CORPORATION", 60000);
    ASSERT_NE(pdf, "") << "nothing printed in " << brvtest::CupsServer::OutputFolder();
    const std::string text = pdftest::Text(pdf);
    // Each line of the circuit that holds a word is on the page.
    std::istringstream lines(kChain);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t word = line.find_first_not_of(" \t");
        if (word == std::string::npos || line[word] == '*') continue;
        const std::string first = line.substr(word, line.find_first_of(" \t", word) - word);
        EXPECT_NE(text.find(first), std::string::npos) << first << " in\n" << text;
    }
    if (!HasFailure()) fs::remove(pdf);
}

}  // namespace
