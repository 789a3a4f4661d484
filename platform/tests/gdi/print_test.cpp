// Printer contexts that write PDF files: device capabilities of the page, exact drawing on
// the page image, one PDF page per ended page, an earlier file kept whole by an aborted or
// failed document, and the print dialog answered through the modal hook.
#include <gtest/gtest.h>

#include <unistd.h>

#include <QImage>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "faults.h"
#include "plat/messages.h"
#include "plat/msgbox.h"
#include "plat/print.h"

using namespace plat;
namespace fs = std::filesystem;

namespace {

std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

int PageObjects(const std::string& pdf) {
    int n = 0;
    for (size_t at = pdf.find("/Type /Page"); at != std::string::npos; at = pdf.find("/Type /Page", at + 1))
        if (pdf.compare(at, 12, "/Type /Pages") != 0) ++n;
    return n;
}

class Print : public ::testing::Test {
protected:
    fs::path dir = fs::temp_directory_path() / ("plat_print_" + std::to_string(::getpid()));
    void SetUp() override { fs::create_directories(dir); }
    void TearDown() override { fs::remove_all(dir); }
};

}  // namespace

TEST_F(Print, PagesOfTheContextBecomePagesOfTheFile) {
    const fs::path out = dir / "two.pdf";
    HDC dc = CreatePrinterDC(out.c_str(), 210, 297, 100);
    ASSERT_TRUE(dc);
    EXPECT_TRUE(IsPrinterDC(dc));
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 100);
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 826);  // 210 mm at 100 dpi
    EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 1169);
    EXPECT_EQ(StartPage(dc), SP_ERROR);  // no document yet
    DOCINFO di;
    di.lpszDocName = "Two pages";
    ASSERT_GT(StartDoc(dc, &di), 0);
    ASSERT_GT(StartPage(dc), 0);
    EXPECT_EQ(GetPixel(dc, 5, 5), RGB(255, 255, 255));
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
    HGDIOBJ old = SelectObject(dc, pen);
    SetROP2(dc, R2_XORPEN);
    MoveToEx(dc, 0, 10, nullptr);
    LineTo(dc, 100, 10);
    EXPECT_EQ(GetPixel(dc, 50, 10), RGB(0, 255, 255));
    MoveToEx(dc, 0, 10, nullptr);
    LineTo(dc, 100, 10);
    EXPECT_EQ(GetPixel(dc, 50, 10), RGB(255, 255, 255));
    SelectObject(dc, old);
    DeleteObject(pen);
    ASSERT_GT(EndPage(dc), 0);
    ASSERT_GT(StartPage(dc), 0);
    ASSERT_GT(EndPage(dc), 0);
    EXPECT_EQ(PrintedPageCount(dc), 2);
    ASSERT_GT(EndDoc(dc), 0);
    DeleteDC(dc);
    const std::string pdf = Slurp(out);
    ASSERT_EQ(pdf.substr(0, 5), "%PDF-");
    EXPECT_EQ(PageObjects(pdf), 2);
}

// An aborted document, or one whose context goes first, leaves no file, and leaves an earlier
// file of its name as it was.
TEST_F(Print, AnAbortedDocumentLeavesTheFileAsItWas) {
    const fs::path out = dir / "gone.pdf";
    for (bool earlier : {false, true}) {
        if (earlier) brvtest::WriteAll(out.string(), "earlier");
        for (bool abort : {true, false}) {
            HDC dc = CreatePrinterDC(out.c_str());
            ASSERT_GT(StartDoc(dc, nullptr), 0);
            ASSERT_GT(StartPage(dc), 0);
            ASSERT_GT(EndPage(dc), 0);
            if (abort) AbortDoc(dc);
            DeleteDC(dc);
            EXPECT_EQ(fs::exists(out), earlier);
            if (earlier) { EXPECT_EQ(Slurp(out), "earlier"); }
            EXPECT_EQ(brvtest::CountTemporaries(dir.string()), 0);
        }
    }
    EXPECT_EQ(CreatePrinterDC(""), nullptr);
}

// A document killed in the middle, under a file-size limit or on a full device keeps the earlier
// file whole; the two failures end the document with their cause.
TEST_F(Print, AFailedDocumentKeepsTheEarlierFile) {
    brvtest::FullFolder dev(512);
    const std::string out = dev.file("graph.pdf");
    brvtest::WriteAll(out, "earlier");
    std::string failure;
    brvtest::ExpectFaultsLoseNothing(dev, out, [&] {
        HDC dc = CreatePrinterDC(out.c_str(), 210, 297, 100);
        bool ok = StartDoc(dc, nullptr) > 0 && StartPage(dc) > 0;
        if (ok) {
            MoveToEx(dc, 0, 10, nullptr);
            LineTo(dc, 500, 10);
        }
        ok = ok && EndPage(dc) > 0 && EndDoc(dc) > 0;
        failure = PrintFailure(dc);
        DeleteDC(dc);
        return ok;
    });
    EXPECT_EQ(failure, "");
    dev.Fill();
    HDC dc = CreatePrinterDC(out.c_str(), 210, 297, 100);
    const bool started = StartDoc(dc, nullptr) > 0;
    const bool ended = started && StartPage(dc) > 0 && EndPage(dc) > 0 && EndDoc(dc) > 0;
    EXPECT_FALSE(ended);
    EXPECT_EQ(PrintFailure(dc), out + ": " + std::strerror(ENOSPC));
    DeleteDC(dc);
}

// A file that cannot be made fails the document at its start, with the file and the cause.
TEST_F(Print, AFileThatCannotBeMadeFailsTheStartWithItsCause) {
    const fs::path out = dir / "missing" / "x.pdf";
    HDC dc = CreatePrinterDC(out.c_str());
    EXPECT_EQ(StartDoc(dc, nullptr), SP_ERROR);
    EXPECT_EQ(PrintFailure(dc), out.string() + ": No such file or directory");
    DeleteDC(dc);
    EXPECT_FALSE(fs::exists(out));
    // One that can keeps no empty file from the trial until its first page.
    const fs::path fine = dir / "fine.pdf";
    dc = CreatePrinterDC(fine.c_str());
    ASSERT_GT(StartDoc(dc, nullptr), 0);
    EXPECT_EQ(PrintFailure(dc), "");
    EXPECT_FALSE(fs::exists(fine));
    AbortDoc(dc);
    DeleteDC(dc);
}

TEST_F(Print, TheDialogAnswersWithAFileAndAContext) {
    const fs::path out = dir / "chosen";
    ModalRecorder rec;
    PRINTDLG pd;
    pd.Flags = PD_RETURNDEFAULT;
    EXPECT_TRUE(PrintDlg(&pd));  // the default printer: named, with no dialog and no context
    EXPECT_EQ(pd.device, "PDF");
    EXPECT_EQ(pd.hDC, nullptr);
    EXPECT_TRUE(rec.requests.empty());
    SetModalHook([&](const ModalRequest& r) {
        EXPECT_EQ(r.templateName, "PrintDlg");
        AnswerPrintDialog(out.c_str());
        return int(IDOK);
    });
    pd.Flags = PD_RETURNDC;
    ASSERT_TRUE(PrintDlg(&pd));
    EXPECT_EQ(pd.output, out.string() + ".pdf");
    ASSERT_TRUE(IsPrinterDC(pd.hDC));
    DeleteDC(pd.hDC);
    SetModalHook([](const ModalRequest&) { return int(IDCANCEL); });
    pd.hDC = nullptr;
    EXPECT_FALSE(PrintDlg(&pd));
    SetModalHook(nullptr);
}

// A preview context keeps each page's picture at its paper and resolution and writes no file;
// a document started again begins afresh.
TEST_F(Print, APreviewKeepsItsPagesAndWritesNothing) {
    const std::string folder = (dir / "folder").string();
    setenv("BREVINOR_PRINT_DIR", folder.c_str(), 1);
    DEVMODE landscape;
    landscape.dmOrientation = DMORIENT_LANDSCAPE;
    landscape.dmFields = DM_ORIENTATION;
    HDC dc = CreatePreviewDC(&landscape, 96);
    ASSERT_NE(dc, nullptr);
    for (int round = 0; round < 2; ++round) {
        DOCINFO di;
        di.lpszDocName = "preview";
        ASSERT_GT(StartDoc(dc, &di), 0);
        for (int i = 0; i < 3 - round; ++i) {
            ASSERT_GT(StartPage(dc), 0);
            ASSERT_GT(EndPage(dc), 0);
        }
        ASSERT_GT(EndDoc(dc), 0);
    }
    ASSERT_NE(PreviewPage(dc, 1), nullptr);
    EXPECT_EQ(PreviewPage(dc, 2), nullptr);
    EXPECT_EQ(PreviewPage(dc, 0)->width(), GetDeviceCaps(dc, HORZRES));
    EXPECT_GT(PreviewPage(dc, 0)->width(), PreviewPage(dc, 0)->height());
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 96);
    DeleteDC(dc);
    unsetenv("BREVINOR_PRINT_DIR");
    EXPECT_FALSE(fs::exists(folder));
}

TEST(PrintAbort, EachCallRunsTheMessagesAndReadsTheCode) {
    // A quit among the messages, a cancel before or while they run, and the three failures.
    struct Case {
        int code;
        UINT last;
        int cancelledAt;  // 0 never, 1 before the messages, 2 once they ran
        PrintStep step;
        bool pumped;
    } cases[] = {
        {0, WM_PAINT, 0, PrintStep::Continue, true},     {0, WM_QUIT, 0, PrintStep::Quitting, true},
        {SP_ERROR, 0, 0, PrintStep::Failed, true},       {SP_OUTOFDISK, WM_QUIT, 0, PrintStep::Failed, true},
        {SP_OUTOFMEMORY, 0, 0, PrintStep::Failed, true}, {-2, 0, 0, PrintStep::Continue, true},
        {SP_ERROR, 0, 1, PrintStep::Cancelled, false},   {0, WM_QUIT, 2, PrintStep::Cancelled, true},
    };
    for (const Case& c : cases) {
        bool pumped = false;
        int asked = 0;
        const PrintStep step = NextPrintStep(
            c.code,
            [&] {
                pumped = true;
                return c.last;
            },
            [&] { return ++asked == c.cancelledAt; });
        EXPECT_EQ(step, c.step) << "code " << c.code << ", last " << c.last << ", cancelled " << c.cancelledAt;
        EXPECT_EQ(pumped, c.pumped) << "code " << c.code;
    }
    EXPECT_STREQ(PrintFailureText(SP_ERROR), "General printing error!");
    EXPECT_STREQ(PrintFailureText(SP_OUTOFDISK), "Out of disk space for current print job!");
    EXPECT_STREQ(PrintFailureText(SP_OUTOFMEMORY), "Out of memory for current print job!");
    EXPECT_EQ(PrintFailureText(0), nullptr);
}
