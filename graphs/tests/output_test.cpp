// What leaves a graph window: the picture copied to the clipboard against the window, a print
// read back by Debian's PDF tools, and the plot data as text read back to the traces.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <sstream>

#include "graphfixture.h"
#include "plat/clipboard.h"
#include "plat/msgbox.h"
#include "plat/savefile.h"

namespace {

using namespace gt;
using namespace gw;
namespace fs = std::filesystem;

std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::stringstream s(text);
    for (std::string line; std::getline(s, line);) out.push_back(line);
    return out;
}

std::vector<std::string> Cells(const std::string& line) {
    std::vector<std::string> out;
    std::stringstream s(line);
    for (std::string cell; std::getline(s, cell, '\t');) out.push_back(cell);
    return out;
}

class Output : public GraphHost {
protected:
    GraphReport* Rect() {
        GraphReport* r = NewReport();
        std::snprintf(r->pathText, sizeof r->pathText, "%s", "C:\\designs\\amp.sph");
        std::vector<double> x, a, b, xb;
        for (int i = 0; i <= 10; ++i) {
            x.push_back(1e9 * (1 + i * 0.2));
            a.push_back(10 - 0.5 * i);
            if (i % 2 == 0) xb.push_back(x.back()), b.push_back(-3 + 0.25 * i);
        }
        AddTrace(r, {x, a, 1, "S21"})->unitCode = 4;
        AddTrace(r, {xb, b, 1, "S11"});
        std::snprintf(r->axes[0]->title, sizeof r->axes[0]->title, "%s", "Frequency");
        SetReportTitle(r, "Amplifier gain");
        return r;
    }
    // The table's columns by label, read back as numbers.
    static std::vector<std::vector<double>> Columns(const std::vector<std::string>& lines, size_t traces) {
        std::vector<std::vector<double>> cols(traces + 1);
        for (size_t k = 6; k < lines.size(); ++k) {
            const std::vector<std::string> c = Cells(lines[k]);
            for (size_t j = 0; j < c.size() && j <= traces; ++j) {
                const std::string t = c[j];
                cols[j].push_back(t.find_first_not_of(' ') == std::string::npos ? NAN : std::stod(t));
            }
        }
        return cols;
    }
};

// The copy is the window: the plot as the drawing child shows it and the legend beside it.
TEST_F(Output, ClipboardPictureIsTheWindow) {
    GraphReport* r = Rect();
    ASSERT_NE(Open(r, 640, 420), nullptr);
    ASSERT_EQ(CopyGraphToClipboard(r->frame, 1), 1);
    const std::vector<unsigned char> dib = GetClipboardData(CF_DIB);
    ASSERT_GT(dib.size(), 1064u);
    BITMAPINFOHEADER h;
    std::memcpy(&h, dib.data(), 40);
    RECT a, b;
    GetClientRect(r->graphicChild, &a);
    HWND legend = static_cast<HWND>(GetProp(r->frame, KTI_PROP_GRAPH_TEXT_CHILD));
    GetClientRect(legend, &b);
    EXPECT_EQ(h.biWidth, a.right + b.right);
    EXPECT_EQ(h.biHeight, a.bottom);
    EXPECT_EQ(h.biBitCount, 8);
    const size_t row = (size_t(h.biWidth) + 3) / 4 * 4;
    EXPECT_EQ(dib.size(), row * size_t(h.biHeight) + 1064);
    const QImage copy = ImageFromPackedDib(dib.data(), dib.size());
    const QImage window = GetWindowImage(r->graphicChild)->convertToFormat(QImage::Format_RGB32);
    int differ = 0;
    for (int y = 0; y < a.bottom; ++y)
        for (int x = 0; x < a.right; ++x) differ += copy.pixel(x, y) != window.pixel(x, y);
    EXPECT_EQ(differ, 0);
}

// With "White" and without date, time and path, the copy differs; the window shows its own
// colour and the whole title block again afterwards.
TEST_F(Output, ClipboardSettingsShapeTheCopyOnly) {
    GraphReport* r = Rect();
    ASSERT_NE(Open(r, 640, 420), nullptr);
    Paint(r->frame);
    const QImage before = Picture(r);
    Lib().clipColour = 0;
    Lib().clipTimePath = 0;
    ASSERT_EQ(CopyGraphToClipboard(r->frame, 1), 1);
    const std::vector<unsigned char> dib = GetClipboardData(CF_DIB);
    const QImage copy = ImageFromPackedDib(dib.data(), dib.size());
    EXPECT_EQ(copy.pixel(2, 2) & 0xFFFFFF, 0xFFFFFFu);
    bool sawPath = false, sawFile = false;
    Paint(r->frame);
    for (DrawingObject* o = Drawing(r)->first; o; o = o->next)
        if (o->kind == kText && o->segment == r->titleSegment) {
            const std::string t = static_cast<TextPayload*>(o->payload)->text;
            sawPath = sawPath || t == "C:\\designs\\amp.sph";
            sawFile = sawFile || t == "amp.sph";
        }
    EXPECT_TRUE(sawPath);
    EXPECT_FALSE(sawFile);
    const QImage after = Picture(r);
    EXPECT_EQ(after, before);
}

TEST_F(Output, ClipboardSettingsDialogUpdatesOrSaves) {
    int size, colour, timePath;
    {
        ModalHook previous = SetModalHook([](const ModalRequest& req) -> int {
            if (req.templateName != "CLIPBRD_SETTINGS") return IDCANCEL;
            HWND d = CurrentModalDialog();
            SendDlgItemMessage(d, 1760, BM_CLICK, 0, 0);
            CheckDlgButton(d, 1377, BST_UNCHECKED);
            CheckDlgButton(d, 1355, BST_UNCHECKED);
            return IDOK;  // "&Update"
        });
        EXPECT_EQ(GraphicsClipboardSettings(nullptr), 1);
        SetModalHook(previous);
    }
    EXPECT_EQ(Lib().clipColour, 0);
    EXPECT_EQ(Lib().clipTimePath, 0);
    ReadIniClipboardSettings(&size, &colour, &timePath);
    EXPECT_EQ(colour, 1);  // the file as it was
    {
        ModalHook previous = SetModalHook([](const ModalRequest&) -> int { return 1761; });
        EXPECT_EQ(GraphicsClipboardSettings(nullptr), 1);
        SetModalHook(previous);
    }
    ReadIniClipboardSettings(&size, &colour, &timePath);
    EXPECT_EQ(colour, 1);  // the dialog opened on the file's values and saved them
    EXPECT_EQ(Lib().clipColour, 1);
}

// A print to the default printer: one landscape page in vector graphics whose text a PDF
// reader finds, the selected trace in its own colour, the data marker's read-outs (the tag's
// and the legend's) in their boxes, the X axis's labels apart and on the page.
TEST_F(Output, PrintGivesOneLandscapePageWithTheGraphsTexts) {
    if (Shell("command -v pdftotext").empty()) GTEST_SKIP() << "pdftotext is not installed";
    const fs::path folder = fs::path(root) / "prints";
    ::setenv("BREVINOR_PRINT_DIR", folder.c_str(), 1);
    GraphReport* r = Rect();
    HWND frame = Open(r, 640, 420);
    ASSERT_NE(frame, nullptr);
    // The data marker on the first trace, moved a point on, and a tag there.
    SendMessage(r->graphicChild, WM_COMMAND, 258, 0);
    Key(r, VK_RIGHT);
    Key(r, 'D');
    ASSERT_NE(r->tagHead, nullptr);
    ASSERT_NE(r->pickedSegment, kNoSegment);
    statusTexts.clear();
    EXPECT_EQ(PrintGraph(frame), 0);
    const std::string title = GetWindowTextString(frame);
    const fs::path pdf = folder / ("TOLVEX CORPORATION - " + title + ".pdf");
    ASSERT_TRUE(fs::exists(pdf)) << pdf;
    const std::string info = Shell("pdfinfo '" + pdf.string() + "'");
    int pages = 0;
    const size_t pagesAt = info.find("Pages:");
    ASSERT_NE(pagesAt, std::string::npos) << info;
    std::sscanf(info.c_str() + pagesAt, "Pages: %d", &pages);
    EXPECT_EQ(pages, 1);
    double w = 0, hgt = 0;
    const size_t at = info.find("Page size:");
    ASSERT_NE(at, std::string::npos);
    std::sscanf(info.c_str() + at, "Page size: %lf x %lf", &w, &hgt);
    EXPECT_GT(w, hgt);
    // Drawn, not a picture: the page holds no image.
    const std::string images = Shell("pdfimages -list '" + pdf.string() + "' | tail -n +3");
    EXPECT_EQ(images, "") << images;
    const std::string text = Shell("pdftotext -layout '" + pdf.string() + "' -");
    for (const char* want : {"Tolvex Corporation", "Amplifier gain", "S21", "S11", "X1= 1200000000.00", "Y1= 9.50",
                             "XY : 1200000000.00 9.50"})
        EXPECT_NE(text.find(want), std::string::npos) << want << " in\n" << text;
    // The X labels one beside the other, none past the page's edge.
    std::istringstream words(Shell("pdftotext -bbox '" + pdf.string() + "' -"));
    std::vector<std::pair<double, double>> labels;
    for (std::string line; std::getline(words, line);) {
        double x0, y0, x1, y1;
        char word[64] = "";
        if (std::sscanf(line.c_str(), " <word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" yMax=\"%lf\">%63[^<]", &x0, &y0,
                        &x1, &y1, word) == 5 &&
            std::string(word).size() == 13 && std::string(word).substr(1) == "000000000.00" && y0 > hgt * 0.8)
            labels.emplace_back(x0, x1);
    }
    ASSERT_GE(labels.size(), 2u) << text;
    std::sort(labels.begin(), labels.end());
    for (size_t k = 0; k + 1 < labels.size(); ++k) EXPECT_LT(labels[k].second, labels[k + 1].first);
    EXPECT_LT(labels.back().second, w);
    // The selected trace in its own colour: no pixel of the highlight's.
    const std::string ppm = Shell("pdftoppm -r 40 '" + pdf.string() + "' | od -An -v -tu1 -w3");
    const COLORREF hl = Lib().highlight;
    char want[32];
    std::snprintf(want, sizeof want, "%4u%4u%4u", GetRValue(hl), GetGValue(hl), GetBValue(hl));
    EXPECT_EQ(ppm.find(want), std::string::npos);
    ASSERT_GE(statusTexts.size(), 2u);
    EXPECT_EQ(statusTexts.front(), "Printing ...");
    EXPECT_EQ(statusTexts.back(), "");
    // The window is the screen's again, its selection as it was.
    EXPECT_TRUE(IsWindowVisible(r->graphicChild));
    EXPECT_NE(r->pickedSegment, kNoSegment);
    ::unsetenv("BREVINOR_PRINT_DIR");
}

// While the printer works the application's messages run: a quit is kept for after the job, and
// the graph's close waits until the job has ended.
TEST_F(Output, QuitAndCloseDuringAPrintWaitForItsEnd) {
    const fs::path folder = fs::path(root) / "prints";
    ::setenv("BREVINOR_PRINT_DIR", folder.c_str(), 1);
    GraphReport* r = Rect();
    HWND frame = Open(r, 640, 420);
    ASSERT_NE(frame, nullptr);
    static HWND s_frame;
    s_frame = frame;
    GraphCallbacks cb = Lib().callbacks;
    cb.setActiveGraphDialog = [](HWND, UINT, WPARAM, LPARAM) {
        PostMessage(s_frame, WM_CLOSE, 0, 0);
        PostQuitMessage(3);
        return 0;
    };
    InitializeGraphicCallBacks(&cb);
    PrintGraph(frame);
    EXPECT_EQ(fs::exists(folder) ? std::distance(fs::directory_iterator(folder), fs::directory_iterator{}) : 0, 1);
    // The close came after the job, and the quit is still to come.
    MSG m;
    bool quit = false;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        if (m.message == WM_QUIT) {
            quit = true;
            EXPECT_EQ(m.wParam, 3u);
            break;
        }
        DispatchMessage(m);
    }
    EXPECT_TRUE(quit);
    PumpMessages();
    EXPECT_FALSE(IsWindow(frame));
    ::unsetenv("BREVINOR_PRINT_DIR");
}

TEST_F(Output, PrintThatCannotStartSaysSo) {
    ::setenv("BREVINOR_PRINT_DIR", "/proc/no-such-folder", 1);
    GraphReport* r = Rect();
    HWND frame = Open(r, 640, 420);
    ModalRecorder boxes;
    PrintGraph(frame);
    ASSERT_EQ(boxes.requests.size(), 1u);
    EXPECT_EQ(boxes.requests[0].text, "Unable to print!");
    EXPECT_EQ(boxes.requests[0].caption, "Printing Error");
    EXPECT_TRUE(IsWindowEnabled(main->m_hWnd));
    ::unsetenv("BREVINOR_PRINT_DIR");
}

// The table of a rectangular graph: a row per plotted X, the second trace's column blank where
// it has no point, each cell right-aligned to its label; read back it gives the traces.
TEST_F(Output, RectangularPlotDataReadsBackToTheTraces) {
    SetSimulatorName("Marrowel9");
    GraphReport* r = Rect();
    r->axes[0]->format = UnitFormat{6, 2, 0, 8, 2};  // GHz
    r->axes[1]->format = UnitFormat{8, 3, 0, 0, 4};
    HWND frame = Open(r, 640, 420);
    const fs::path out = fs::path(root) / "table.txt";
    ASSERT_EQ(WritePlotDataToOutputFile(frame, out.c_str()), 1);
    const std::string text = Slurp(out);
    EXPECT_EQ(text.find('\r'), std::string::npos);
    const std::vector<std::string> lines = Lines(text);
    ASSERT_GE(lines.size(), 7u);
    EXPECT_EQ(lines[0], std::string(92, '='));
    EXPECT_EQ(lines[1], "Marrowel9" + std::string(75, ' ') + "11/14/23");
    EXPECT_EQ(lines[2].substr(0, 18), "TOLVEX CORPORATION");
    EXPECT_EQ(lines[2].size(), 92u);
    EXPECT_EQ(lines[3], "");
    EXPECT_EQ(lines[4], std::string(92, '-'));
    EXPECT_EQ(lines[5], "Frequency [GHz]\tS21 [dB]\tS11");
    ASSERT_EQ(lines.size(), 6u + 11u);
    const std::vector<std::vector<double>> cols = Columns(lines, 2);
    for (int i = 0; i <= 10; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Cells(lines[size_t(6 + i)])[0].size(), 15u);
        EXPECT_NEAR(cols[0][size_t(i)], 1 + i * 0.2, 1e-9);
        EXPECT_NEAR(cols[1][size_t(i)], r->traces[0]->yValues[i], 5e-4);
        if (i % 2 == 0)
            EXPECT_NEAR(cols[2][size_t(i)], r->traces[1]->yValues[i / 2], 5e-4);
        else
            EXPECT_TRUE(std::isnan(cols[2][size_t(i)]));
    }
    SetSimulatorName("");
}

// A polar and a Smith chart give the magnitude of each point with two decimals.
TEST_F(Output, PolarAndSmithPlotDataAreMagnitudes) {
    for (int grid : {3, 1}) {
        SCOPED_TRACE(grid);
        GraphReport* r = NewReport(kPlotPolar);
        AddTrace(r, Reflections({0.3, 0.0, -0.5}, {0.4, 0.5, 0.0}, "S11"));
        r->smithGridType = grid;
        HWND frame = Open(r, 500, 400);
        const fs::path out = fs::path(root) / "polar.txt";
        ASSERT_EQ(WritePlotDataToOutputFile(frame, out.c_str()), 1);
        const std::vector<std::string> lines = Lines(Slurp(out));
        ASSERT_EQ(lines.size(), 9u);
        const std::vector<std::vector<double>> cols = Columns(lines, 1);
        for (int i = 0; i < 3; ++i)
            EXPECT_DOUBLE_EQ(cols[1][size_t(i)],
                             std::round(std::hypot(r->traces[0]->yValues[i], r->traces[0]->yValues2[i]) * 100) / 100);
        EXPECT_EQ(Cells(lines[6])[1], "0.50");
        CloseGraphWindow(frame);
    }
}

// A save that fails answers 0 and leaves the file that was there; a window that is no graph
// writes nothing.
TEST_F(Output, FailedExportKeepsTheEarlierFile) {
    GraphReport* r = Rect();
    HWND frame = Open(r, 640, 420);
    const fs::path out = fs::path(root) / "kept.txt";
    ASSERT_EQ(WritePlotDataToOutputFile(frame, out.c_str()), 1);
    const std::string first = Slurp(out);
    plat::testing::SetSaveWriteHook([](long long, size_t) { return 28; });  // ENOSPC
    EXPECT_EQ(WritePlotDataToOutputFile(frame, out.c_str()), 0);
    plat::testing::SetSaveWriteHook(nullptr);
    EXPECT_EQ(Slurp(out), first);
    const fs::path none = fs::path(root) / "none.txt";
    EXPECT_EQ(WritePlotDataToOutputFile(main->m_hWnd, none.c_str()), 0);
    EXPECT_FALSE(fs::exists(none));
}

}  // namespace
