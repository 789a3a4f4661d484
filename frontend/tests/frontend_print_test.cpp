// Printing through the shell under the offscreen platform: a graph, the circuit text and a data
// table on the PDF printer, read back by Debian's PDF reader; the Print dialog, Print Setup kept
// in the settings, a printer that cannot write told to the user, and Cancel in "Printing...".
#include <QImage>
#include <filesystem>
#include <sstream>

#include "frontend_fixture.h"
#include "pdf_reader.h"
#include "plat/app/grid.h"

using namespace plat;
using namespace fetest;
namespace fs = std::filesystem;

namespace {

using namespace pdftest;

constexpr int kDomain = 1447, kOutput = 1448, kFunction = 1457, kResponse = 1455, kAdd = 1459, kDisplay = 1463;

// A check box of a dialog set as a click sets it, with the click's notice.
void Tick(HWND d, int id, UINT state) {
    CheckDlgButton(d, id, state);
    SendMessage(d, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), LPARAM(GetDlgItem(d, id)));
}

// Pixels that are not a grey.
int Coloured(const QImage& image) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            const int r = qRed(p), g = qGreen(p), b = qBlue(p);
            n += std::max({std::abs(r - g), std::abs(g - b), std::abs(r - b)}) > 40;
        }
    return n;
}

class Printing : public ShellWithFrontEnd {
protected:
    fs::path prints;
    void SetUp() override {
        ShellWithFrontEnd::SetUp();
        if (!ReaderInstalled()) GTEST_SKIP() << "poppler-utils is not installed";
        prints = env.path("prints");
        // The quit of an earlier test's desktop is not this one's.
        MSG m;
        while (PeekMessage(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {}
        ::setenv("BREVINOR_PRINT_DIR", prints.c_str(), 1);
    }
    void TearDown() override {
        ::unsetenv("BREVINOR_PRINT_DIR");
        ShellWithFrontEnd::TearDown();
    }
    void OpenAndAnalyse(const std::string& text = kChain) {
        ASSERT_TRUE(Start());
        RegisterProject();
        ASSERT_NE(Open(WriteCircuit("chain.sph", text)), nullptr) << Boxes();
        Command(4005);
        PumpMessages();
        ASSERT_EQ(TopWindow("System Analysis"), nullptr) << Boxes();
    }
    // The report dialog turns each response (in dB unless told) into an output of the type named.
    void Show(const std::string& output, const std::vector<std::string>& responses,
              const std::string& function = "dB") {
        Command(5005);
        HWND dlg = TopWindow("System Analysis Reports");
        ASSERT_NE(dlg, nullptr);
        ChooseEntry(dlg, kDomain, "Sweep");
        ChooseEntry(dlg, kOutput, output);
        for (const std::string& r : responses) {
            ChooseEntry(dlg, kResponse, r);
            ChooseEntry(dlg, kFunction, function);
            SendMessage(dlg, WM_COMMAND, kAdd, 0);
        }
        SendMessage(dlg, WM_COMMAND, kDisplay, 0);
        PumpMessages();
    }
    std::vector<fs::path> Pdfs() const {
        std::vector<fs::path> out;
        if (fs::exists(prints))
            for (const auto& e : fs::directory_iterator(prints)) out.push_back(e.path());
        std::sort(out.begin(), out.end());
        return out;
    }
    HWND View() const { return Editor() ? GetParent(Editor()) : nullptr; }
};

// A graph prints on a landscape page and the circuit text on portrait pages, each a document
// named after its window, with the text's header, lines and footer.
TEST_F(Printing, AGraphPrintsLandscapeAndTheCircuitTextPortrait) {
    ASSERT_NO_FATAL_FAILURE(OpenAndAnalyse());
    ASSERT_NO_FATAL_FAILURE(Show("Rectangular Plot", {"S21"}));
    ASSERT_EQ(GraphReports().size(), 1u);
    HWND graph = GraphReports()[0]->frame;
    Command(1140);  // the active window
    std::vector<fs::path> pdfs = Pdfs();
    ASSERT_EQ(pdfs.size(), 1u) << Boxes();
    const fs::path printedGraph = pdfs[0];
    std::string title = GetWindowTextString(graph);
    while (!title.empty() && title.back() == '.') title.pop_back();  // a file name ends in none
    EXPECT_EQ(printedGraph.filename().string(), "TOLVEX CORPORATION - " + title + ".pdf");
    PdfInfo info = Info(printedGraph);
    EXPECT_EQ(info.pages, 1);
    EXPECT_GT(info.width, info.height);
    for (const char* want : {"S21", "FREQ [GHz]", "3.00GHz"})  // the plot with its axes, not only its legend
        EXPECT_NE(Text(printedGraph).find(want), std::string::npos) << want << " in\n" << Text(printedGraph);
    EXPECT_TRUE(IsWindowVisible(GraphReports()[0]->graphicChild));
    EXPECT_EQ(GraphReports()[0]->frame, graph);

    SendMessage(View(), WM_COMMAND, 1139, 0);  // the editor's pop-up Print
    pdfs = Pdfs();
    ASSERT_EQ(pdfs.size(), 2u) << Boxes();
    const fs::path text = pdfs[0] == printedGraph ? pdfs[1] : pdfs[0];
    info = Info(text);
    EXPECT_EQ(info.pages, 1);
    EXPECT_LT(info.width, info.height);
    const std::string page = Text(text);
    for (const std::string& want :
         {std::string("Tolvex Corporation - Brevinor"), "File: " + Work("chain.sph"), std::string("L1: IND 1 2 L=8nH"),
          std::string("SRC: FREQ STEP 0.5GHZ 3GHZ 0.25GHZ"), std::string("Page 1 of 1")})
        EXPECT_NE(page.find(want), std::string::npos) << want << " in\n" << page;
    EXPECT_TRUE(IsWindowEnabled(Main()));
}

// "Monochrome Graphs" in the Print dialog prints the graph in black on white; the window keeps
// its colours on the screen.
TEST_F(Printing, MonochromeGraphsPrintWithoutColourAndStayInColourOnScreen) {
    ASSERT_NO_FATAL_FAILURE(OpenAndAnalyse());
    ASSERT_NO_FATAL_FAILURE(Show("Rectangular Plot", {"S21", "S11"}));
    ASSERT_EQ(GraphReports().size(), 1u);
    HWND child = GraphReports()[0]->graphicChild;
    Command(1140);
    ModalHook previous = SetModalHook([](const ModalRequest& r) -> int {
        if (r.templateName != "PRINTDLG") return IDCANCEL;
        HWND d = CurrentModalDialog();
        EXPECT_EQ(IsDlgButtonChecked(d, 1002), BST_CHECKED);
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, 1397)));
        Tick(d, 1397, BST_CHECKED);
        return IDOK;
    });
    Command(57607);
    SetModalHook(previous);
    const std::vector<fs::path> pdfs = Pdfs();
    ASSERT_EQ(pdfs.size(), 2u) << Boxes();
    // Every document counts: the dialog's job is the second.
    const fs::path mono = prints / "TOLVEX CORPORATION - Print Job#1.pdf";
    const fs::path colour = pdfs[0] == mono ? pdfs[1] : pdfs[0];
    ASSERT_TRUE(pdftest::Render(colour, env.path("colour.png")) && pdftest::Render(mono, env.path("mono.png")));
    EXPECT_GT(Coloured(QImage(QString::fromStdString(env.path("colour.png")))), 50);
    EXPECT_EQ(Coloured(QImage(QString::fromStdString(env.path("mono.png")))), 0);
    UpdateWindow(child);
    ASSERT_NE(GetWindowImage(child), nullptr);
    EXPECT_GT(Coloured(*GetWindowImage(child)), 50);
}

// With a table active, the Print dialog offers the tables; OK prints the chosen one with its
// headings and the grid's cells.
TEST_F(Printing, TheDataTableChosenInThePrintDialogPrintsItsCells) {
    ASSERT_NO_FATAL_FAILURE(OpenAndAnalyse());
    ASSERT_NO_FATAL_FAILURE(Show("Data Table", {"S21", "S11"}));
    HWND frame = TableWindow();
    ASSERT_NE(frame, nullptr) << Boxes();
    auto* mdi = dynamic_cast<MDIFrameWnd*>(GetMainWnd());
    ASSERT_NE(mdi, nullptr);
    mdi->MDIActivate(frame);
    std::vector<std::string> offered;
    ModalHook previous = SetModalHook([&](const ModalRequest& r) -> int {
        if (r.templateName != "PRINTDLG") return IDCANCEL;
        HWND d = CurrentModalDialog();
        EXPECT_EQ(IsDlgButtonChecked(d, 1003), BST_CHECKED);
        EXPECT_EQ(IsDlgButtonChecked(d, 1057), BST_CHECKED);
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, 1397)));
        const LRESULT n = SendDlgItemMessage(d, 1004, LB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < n; ++i) {
            char t[256] = "";
            SendDlgItemMessage(d, 1004, LB_GETTEXT, WPARAM(i), LPARAM(t));
            offered.emplace_back(t);
        }
        return IDOK;
    });
    Command(57607);  // File > Print
    SetModalHook(previous);
    EXPECT_EQ(offered, std::vector<std::string>{GetWindowTextString(frame)});
    const std::vector<fs::path> pdfs = Pdfs();
    ASSERT_EQ(pdfs.size(), 1u) << Boxes();
    EXPECT_EQ(pdfs[0].filename().string(), "TOLVEX CORPORATION - Print Job#0.pdf");
    const PdfInfo info = Info(pdfs[0]);
    EXPECT_EQ(info.pages, 1);
    EXPECT_LT(info.width, info.height);
    const std::string page = Text(pdfs[0]);
    HWND view = GetWindow(frame, GW_CHILD), grid = GetWindow(view, GW_CHILD);
    const int rows = int(SendMessage(grid, GRM_ROWCOUNT, 0, 0));
    ASSERT_EQ(rows, 11);
    std::vector<char> record(size_t(SendMessage(grid, GRM_ROWSIZE, 0, 0)) + 1);
    for (int row = 0; row < rows; ++row) {
        ASSERT_TRUE(SendMessage(grid, GRM_GETROW, WPARAM(row), LPARAM(record.data())));
        std::string line;
        for (int c = 0; c < 3; ++c) {
            std::string cell(record.data() + c * 125);
            cell.erase(0, cell.find_first_not_of(' '));
            line += (c ? " +" : "") + cell;
        }
        // The row's cells stand on one line of the page, in order.
        bool found = false;
        for (size_t at = 0, nl; !found && at < page.size(); at = nl + 1) {
            nl = std::min(page.find('\n', at), page.size());
            const std::string l = page.substr(at, nl - at);
            size_t pos = 0;
            found = true;
            for (int c = 0; c < 3 && found; ++c) {
                std::string cell(record.data() + c * 125);
                cell.erase(0, cell.find_first_not_of(' '));
                pos = l.find(cell, pos);
                found = pos != std::string::npos;
            }
        }
        EXPECT_TRUE(found) << line << " in\n" << page;
    }
    for (const char* want : {"S21 dB", "S11 dB", "FREQ [GHz]", "Page 1 of 1", "Tolvex Corporation - Brevinor    "})
        EXPECT_NE(page.find(want), std::string::npos) << want << " in\n" << page;
}

// A table of complex values spreads each column over a printed column per value, under the
// value's own heading.
TEST_F(Printing, AComplexColumnPrintsAsOneColumnPerValue) {
    ASSERT_NO_FATAL_FAILURE(OpenAndAnalyse());
    ASSERT_NO_FATAL_FAILURE(Show("Data Table", {"S21"}, "None"));
    HWND frame = TableWindow();
    ASSERT_NE(frame, nullptr) << Boxes();
    HWND grid = GridOf(frame);
    SendMessage(GetParent(grid), WM_COMMAND, 1139, 0);  // the table menu's Print
    const std::vector<fs::path> pdfs = Pdfs();
    ASSERT_EQ(pdfs.size(), 1u) << Boxes();
    const std::string page = Text(pdfs[0]);
    std::vector<std::string> lines;
    for (size_t at = 0, nl; at < page.size(); at = nl + 1) {
        nl = std::min(page.find('\n', at), page.size());
        lines.push_back(page.substr(at, nl - at));
    }
    auto words = [](const std::string& line) {
        std::vector<std::string> out;
        std::istringstream in(line);
        for (std::string w; in >> w;) out.push_back(w);
        return out;
    };
    // The sub-headings under the heading, then each row: X, magnitude, angle as the grid has them.
    const auto heading = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
        return l.find("S21") != std::string::npos && l.find("FREQ") != std::string::npos;
    });
    ASSERT_NE(heading, lines.end()) << page;
    ASSERT_NE(heading + 1, lines.end());
    EXPECT_EQ(words(*(heading + 1)), (std::vector<std::string>{"Mag", "Ang"})) << page;
    const int rows = int(SendMessage(grid, GRM_ROWCOUNT, 0, 0));
    ASSERT_EQ(rows, 11);
    for (int row = 0; row < rows; ++row) {
        std::vector<std::string> want = words(Cell(grid, row, 0));
        for (const std::string& w : words(Cell(grid, row, 1))) want.push_back(w);
        ASSERT_EQ(want.size(), 3u);
        EXPECT_NE(std::find_if(heading, lines.end(), [&](const std::string& l) { return words(l) == want; }),
                  lines.end())
            << want[0] << " " << want[1] << " " << want[2] << " in\n"
            << page;
    }
}

// A transposed table is not offered in the Print dialog, and printing it from its menu says why.
TEST_F(Printing, ATransposedTableIsNotPrinted) {
    ASSERT_NO_FATAL_FAILURE(OpenAndAnalyse());
    ASSERT_NO_FATAL_FAILURE(Show("Data Table", {"S21"}));
    HWND frame = TableWindow();
    ASSERT_NE(frame, nullptr) << Boxes();
    HWND view = GetParent(GridOf(frame));
    SendMessage(view, WM_COMMAND, 1188, 0);  // Transpose
    auto* mdi = dynamic_cast<MDIFrameWnd*>(GetMainWnd());
    ASSERT_NE(mdi, nullptr);
    mdi->MDIActivate(frame);
    LRESULT offered = -1;
    BOOL canPrint = TRUE;
    ModalRecorder recorder;
    ModalHook previous = SetModalHook([&](const ModalRequest& r) -> int {
        recorder.requests.push_back(r);
        if (r.templateName != "PRINTDLG") return IDOK;
        HWND d = CurrentModalDialog();
        offered = SendDlgItemMessage(d, 1004, LB_GETCOUNT, 0, 0);
        canPrint = IsWindowEnabled(GetDlgItem(d, IDOK));
        return IDCANCEL;
    });
    Command(57607);
    EXPECT_EQ(offered, 0);
    EXPECT_FALSE(canPrint);
    SendMessage(view, WM_COMMAND, 1139, 0);  // the table menu's Print
    SetModalHook(previous);
    ASSERT_EQ(recorder.requests.size(), 2u) << Boxes();
    EXPECT_EQ(recorder.requests[1].text, "Cannot print table in transpose mode.");
    EXPECT_EQ(recorder.requests[1].caption, "Brevinor Print");
    EXPECT_TRUE(Pdfs().empty());
}

// A printer that cannot write its file says so and why, and leaves the desktop usable.
TEST_F(Printing, APrintThatCannotBeWrittenIsTold) {
    ASSERT_NO_FATAL_FAILURE(OpenAndAnalyse());
    ::setenv("BREVINOR_PRINT_DIR", "/proc/no-such-folder", 1);
    ModalRecorder recorder;
    SendMessage(View(), WM_COMMAND, 1139, 0);
    ASSERT_EQ(recorder.requests.size(), 1u);
    EXPECT_EQ(recorder.requests[0].text.rfind("Unable to print!", 0), 0u) << recorder.requests[0].text;
    EXPECT_EQ(recorder.requests[0].caption, "Printing Error");
    EXPECT_TRUE(IsWindowEnabled(Main()));
    EXPECT_EQ(TopWindow("Printing..."), nullptr);
}

// Cancel in "Printing..." stops the job at the next page, and the document printed so far goes.
HWND g_cancelled = nullptr;
LRESULT CancelProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m != WM_USER) return DefWindowProc(w, m, wp, lp);
    if (wp < 2) {
        PostMessage(w, WM_USER, wp + 1, 0);  // past the first page
        return 0;
    }
    g_cancelled = FindWindow(nullptr, "Printing...");
    if (g_cancelled) SendMessage(g_cancelled, WM_COMMAND, IDCANCEL, 0);
    return 0;
}

TEST_F(Printing, CancelStopsTheJobAndLeavesNoDocument) {
    std::string text = kChain;
    for (int i = 0; i < 300; ++i) text += "* a comment line to make the circuit long\n";
    ASSERT_NO_FATAL_FAILURE(OpenAndAnalyse(text));
    WNDCLASS wc;
    wc.lpfnWndProc = CancelProc;
    wc.lpszClassName = "PrintCanceller";
    RegisterClass(wc);
    HWND canceller = CreateWindowEx(0, "PrintCanceller", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    g_cancelled = nullptr;
    PostMessage(canceller, WM_USER, 0, 0);
    ModalRecorder recorder;
    SendMessage(View(), WM_COMMAND, 1139, 0);
    DestroyWindow(canceller);
    EXPECT_NE(g_cancelled, nullptr) << "the job ran with its dialog";
    EXPECT_TRUE(Pdfs().empty());
    EXPECT_TRUE(recorder.requests.empty()) << Boxes();
    EXPECT_TRUE(IsWindowEnabled(Main()));
    EXPECT_FALSE(IsWindow(g_cancelled));
}

// Print Setup keeps its choices in the settings; with Auto Orientation off the circuit text
// prints in the orientation chosen.
TEST_F(Printing, PrintSetupIsKeptAndItsOrientationUsed) {
    ASSERT_NO_FATAL_FAILURE(OpenAndAnalyse());
    ModalHook previous = SetModalHook([](const ModalRequest& r) -> int {
        if (r.templateName != "PRNSETUPDLG") return IDCANCEL;
        HWND d = CurrentModalDialog();
        EXPECT_EQ(IsDlgButtonChecked(d, 1007), BST_CHECKED);
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, 1057)));
        Tick(d, 1007, BST_UNCHECKED);
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, 1057)));
        CheckRadioButton(d, 1056, 1057, 1057);
        return IDOK;
    });
    Command(25606);
    SetModalHook(previous);
    EXPECT_EQ(IniReadInt("PrinterGraphFont", "AutoOrientation", 1, nullptr), 0);
    char name[260] = "", size[260] = "", source[260] = "";
    int orientation = 0;
    IniReadPrinterSetup(name, size, source, &orientation);
    EXPECT_STREQ(name, "PDF");
    EXPECT_STREQ(size, "Letter");
    EXPECT_EQ(orientation, 2);
    SendMessage(View(), WM_COMMAND, 1139, 0);
    const std::vector<fs::path> pdfs = Pdfs();
    ASSERT_EQ(pdfs.size(), 1u) << Boxes();
    const PdfInfo info = Info(pdfs[0]);
    EXPECT_GT(info.width, info.height);
}

}  // namespace
