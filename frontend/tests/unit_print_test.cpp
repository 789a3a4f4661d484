// The page printers on a PDF printer, read back by Debian's PDF reader: the header and footer of
// every page, the lines a page holds, page breaks, and the column groups of a wide table.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "graphreport.h"
#include "jqstate.h"
#include "ktitools.h"
#include "pdf_reader.h"
#include "plat/msgbox.h"
#include "plat/plat.h"
#include "plat/print.h"
#include "printing.h"
#include "printpages.h"
#include "tablefmt.h"
#include "tracevector.h"

using namespace plat;
using namespace jq;
namespace fs = std::filesystem;

namespace {

int PdfPages(const fs::path& pdf) { return pdftest::Info(pdf).pages; }
std::string PdfPage(const fs::path& pdf, int page) { return pdftest::Text(pdf, page); }

bool Has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

// The lines of a text, numbered; a flag to stop at a line as Cancel would.
struct Lines {
    int count = 0;
    int stopAt = -1;
    int* stop = nullptr;
};
Lines g_lines;

int LinesSource(HWND, int op, int, int second, std::string* text) {
    if (op == kSourceLines) return g_lines.count;
    if (op != kSourceText) return -1;
    if (second == g_lines.stopAt && g_lines.stop) *g_lines.stop = 1;
    char line[32];
    std::snprintf(line, sizeof line, "Line %03d", second + 1);
    *text = line;
    return int(text->size());
}

// A table of `columns` columns of cells "R0001C2"; the cell of row 0 in column `wide` is long.
struct Table {
    int rows = 0, columns = 0, wide = -1;
};
Table g_table;

int TableSource(HWND, int op, int first, int second, std::string* text) {
    char cell[64];
    switch (op) {
    case kSourceLines: return g_table.rows;
    case kSourceColumns: return g_table.columns;
    case kSourceText:
        std::snprintf(cell, sizeof cell, "R%04dC%d", second + 1, first);
        *text = cell;
        if (first == g_table.wide && second == 0) *text = std::string(400, 'W');
        return int(text->size());
    case kSourceHeading:
        std::snprintf(cell, sizeof cell, "Col %d", first);
        *text = cell;
        return int(text->size());
    default: return text ? (text->clear(), 0) : 0;
    }
}

class PagePrinter : public ::testing::Test {
protected:
    fs::path folder;
    void SetUp() override {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        if (!pdftest::ReaderInstalled()) GTEST_SKIP() << "poppler-utils is not installed";
        folder = fs::temp_directory_path() / ("brv_print_" + std::to_string(::getpid()));
        fs::create_directories(folder);
        S().CircuitFileName = "/work/chain.sph";
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(folder, ec);
        ResetFrontEndState();
    }
    static HFONT Mono() { return CreateFont(-40, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "Courier New"); }
    // The geometry that the page printers see on a page of that size.
    static PageGeometry Geometry(int widthMm, int heightMm, HFONT font) {
        HDC dc = CreatePrinterDC(nullptr, widthMm, heightMm, 254);
        HGDIOBJ old = SelectObject(dc, font);
        const PageGeometry g = MeasurePage(dc);
        SelectObject(dc, old);
        DeleteDC(dc);
        return g;
    }
    // One document of the page printer on a page of that size.
    fs::path Print(const char* name, int widthMm, int heightMm, bool table, int* stop = nullptr, HWND window = nullptr,
                   PrintSource source = nullptr) {
        const fs::path pdf = folder / name;
        HDC dc = CreatePrinterDC(pdf.c_str(), widthMm, heightMm, 254);
        DOCINFO di;
        di.lpszDocName = name;
        EXPECT_GT(StartDoc(dc, &di), 0);
        EXPECT_GT(StartPage(dc), 0);
        HFONT font = Mono();
        int noStop = 0;
        if (table)
            PrintTablePages(window, source ? source : TableSource, dc, font, stop ? stop : &noStop);
        else
            PrintTextPages(window, source ? source : LinesSource, dc, font, stop ? stop : &noStop);
        if (stop && *stop) {
            AbortDoc(dc);
        } else {
            EXPECT_GT(EndPage(dc), 0);
            EXPECT_GT(EndDoc(dc), 0);
        }
        DeleteDC(dc);
        DeleteObject(font);
        return pdf;
    }
};

// A page of 60 lines carries five lines of header: 100 lines are 55 on the first page and 45 on
// the second.
TEST_F(PagePrinter, TextPagesHoldTheirLinesUnderTheHeaderAndOverTheFooter) {
    HFONT font = Mono();
    int heightMm = 100;
    while (Geometry(216, heightMm, font).linesPerPage < 60) ++heightMm;
    DeleteObject(font);
    g_lines = {100};
    const fs::path pdf = Print("text.pdf", 216, heightMm, false);
    ASSERT_EQ(PdfPages(pdf), 2);
    const std::string one = PdfPage(pdf, 1), two = PdfPage(pdf, 2);
    for (const std::string& page : {one, two}) {
        EXPECT_TRUE(Has(page, "Tolvex Corporation - Brevinor  ")) << page;
        EXPECT_TRUE(Has(page, "File: /work/chain.sph")) << page;
    }
    EXPECT_TRUE(Has(one, "Line 001") && Has(one, "Line 055")) << one;
    EXPECT_FALSE(Has(one, "Line 056")) << one;
    EXPECT_TRUE(Has(two, "Line 056") && Has(two, "Line 100")) << two;
    EXPECT_FALSE(Has(two, "Line 055")) << two;
    EXPECT_TRUE(Has(one, "Page 1 of 2")) << one;
    EXPECT_TRUE(Has(two, "Page 2 of 2")) << two;
}

// The stop flag, as Cancel sets it, is looked at before each page: the page being printed is
// finished and no further page begins.
TEST_F(PagePrinter, AStopEndsTheTextBeforeTheNextPage) {
    int stop = 0;
    g_lines = {500, 10, &stop};
    const fs::path pdf = folder / "stopped.pdf";
    HDC dc = CreatePrinterDC(pdf.c_str(), 216, 279, 254);
    DOCINFO di;
    ASSERT_GT(StartDoc(dc, &di), 0);
    ASSERT_GT(StartPage(dc), 0);
    HFONT font = Mono();
    PrintTextPages(nullptr, LinesSource, dc, font, &stop);
    EXPECT_EQ(stop, 1);
    EXPECT_EQ(PrintedPageCount(dc), 0);  // only the first page, still open for the caller
    EXPECT_GT(EndPage(dc), 0);
    EXPECT_EQ(PrintedPageCount(dc), 1);
    AbortDoc(dc);
    DeleteDC(dc);
    DeleteObject(font);
    EXPECT_FALSE(fs::exists(pdf));
}

// Five columns of which the row labels and two more fit the page's width: two groups of three
// pages each, every group led by the row labels, the footers counting pages and groups.
TEST_F(PagePrinter, AWideTableIsPrintedInColumnGroupsOfPages) {
    HFONT font = Mono();
    HDC probe = CreatePrinterDC(nullptr, 216, 279, 254);
    HGDIOBJ old = SelectObject(probe, font);
    const int cell = TextWidth(probe, "R0001C1");
    SelectObject(probe, old);
    DeleteDC(probe);
    int widthMm = 50;
    for (;; ++widthMm) {
        const PageGeometry g = Geometry(widthMm, 279, font);
        const int gap = 5 * g.averageChar;
        if (3 * cell + 2 * gap <= g.width) break;
    }
    const PageGeometry g = Geometry(widthMm, 279, font);
    DeleteObject(font);
    ASSERT_GT(4 * cell + 3 * 5 * g.averageChar, g.width) << "the page takes four columns";
    const int perPage = g.linesPerPage - 5;
    g_table = {2 * perPage + 3, 5};
    const fs::path pdf = Print("table.pdf", widthMm, 279, true);
    ASSERT_EQ(PdfPages(pdf), 6);
    for (int p = 1; p <= 6; ++p) {
        SCOPED_TRACE(p);
        const std::string page = PdfPage(pdf, p);
        const int group = p <= 3 ? 1 : 2, inGroup = (p - 1) % 3 + 1;
        char footer[64];
        std::snprintf(footer, sizeof footer, "Page %d of 3 - Column %d of 2", inGroup, group);
        EXPECT_TRUE(Has(page, footer)) << page;
        EXPECT_TRUE(Has(page, "Col 0")) << page;
        for (int c = 1; c <= 4; ++c) EXPECT_EQ(Has(page, "Col " + std::to_string(c)), (c + 1) / 2 == group) << page;
        char first[16], last[16];
        std::snprintf(first, sizeof first, "R%04dC0", (inGroup - 1) * perPage + 1);
        std::snprintf(last, sizeof last, "R%04dC%d", std::min(inGroup * perPage, 2 * perPage + 3), 2 * group);
        EXPECT_TRUE(Has(page, first) && Has(page, last)) << page;
    }
}

// A column wider than the page beside the row labels is told of; the columns before it print and
// the rest are left out.
TEST_F(PagePrinter, AColumnTooWideForThePageIsToldAndLeftOut) {
    g_table = {3, 4, 2};
    ModalRecorder boxes;
    const fs::path pdf = Print("wide.pdf", 216, 279, true);
    ASSERT_EQ(boxes.requests.size(), 1u);
    EXPECT_EQ(boxes.requests[0].text, "Cannot fit multiple columns in one page.");
    EXPECT_EQ(boxes.requests[0].caption, "Print Warning");
    ASSERT_EQ(PdfPages(pdf), 1);
    const std::string page = PdfPage(pdf, 1);
    EXPECT_TRUE(Has(page, "Col 1") && Has(page, "R0003C1")) << page;
    EXPECT_FALSE(Has(page, "Col 2") || Has(page, "Col 3") || Has(page, "WWWW")) << page;
    EXPECT_TRUE(Has(page, "Page 1 of 1")) << page;
}

// A column of four values a point whose first value is short ("1"): the cell is spread over four
// printed columns, one for each 24-character field, each under its own sub-heading.
int SpreadSource(HWND, int op, int first, int second, std::string* text) {
    char cell[128];
    switch (op) {
    case kSourceLines: return 2;
    case kSourceColumns: return 2;
    case kSourceText:
        if (first == 0)
            std::snprintf(cell, sizeof cell, "X%d", second);
        else
            std::snprintf(cell, sizeof cell, "%s%24s%24s%24s", "1", "R2", "S3", "E4");
        *text = cell;
        return int(text->size());
    case kSourceHeading: *text = first ? "Circle" : "X"; return int(text->size());
    case kSourceSubHeading: *text = std::string("Sub") + char('A' + second); return int(text->size());
    case kSourceSubCell: {
        static const char* fields[] = {"1", "R2", "S3", "E4"};
        *text = second >= 0 && second < 4 ? fields[second] : "";
        return int(text->size());
    }
    default: return text ? (text->clear(), 0) : 0;
    }
}

TEST_F(PagePrinter, ACellOfSeveralValuesIsSpreadOverOneColumnPerValue) {
    WNDCLASS wc;
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "PrintTestTable";
    RegisterClass(wc);
    HWND table = CreateWindowEx(0, "PrintTestTable", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    GraphReport r{};
    TraceVector t{};
    double values[2] = {1, 1};
    t.pointCount = 2;
    t.yValues = t.yValues2 = values;  // complex: several values a point
    r.traceCount = 1;
    r.traces[0] = &t;
    SetProp(table, KTI_PROP_MDICHILD_TYPE, reinterpret_cast<HANDLE>(std::intptr_t(35)));
    SetProp(table, KTI_PROP_TABLE_DATA_OFFSET, &r);
    const fs::path pdf = Print("spread.pdf", 216, 279, true, nullptr, table, SpreadSource);
    RemoveProp(table, KTI_PROP_TABLE_DATA_OFFSET);
    DestroyWindow(table);
    const std::string page = PdfPage(pdf, 1);
    EXPECT_TRUE(Has(page, "SubA") && Has(page, "SubB") && Has(page, "SubC") && Has(page, "SubD")) << page;
    // Each value in its own column: the fields side by side, not the cell's long blank runs.
    bool row = false;
    for (size_t at = 0, nl; at < page.size() && !row; at = nl + 1) {
        nl = std::min(page.find('\n', at), page.size());
        const std::string line = page.substr(at, nl - at);
        const size_t x = line.find("X1"), a = line.find(" 1 "), e = line.find("E4");
        row = x != std::string::npos && a != std::string::npos && e != std::string::npos && e - a < 60;
    }
    EXPECT_TRUE(row) << page;
}

}  // namespace
