// The schematic editor bound by the shell under the offscreen platform: a schematic opens in
// an MDI child and is drawn as the kept reference pictures show, before and after zoom, pan
// and scroll; rubber lines leave no trace; each open design keeps its own edit context and
// undo; the DDE link with the simulator; printing to PDF; the save and close checks.
#include "shell_fixture.h"

#include <QImage>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "eddde.h"
#include "golden.h"
#include "edio.h"
#include "plat/dde.h"
#include "plat/print.h"

using namespace plat;
using namespace schtest;

namespace {

constexpr UINT kZoomIn = 1062, kZoomOut = 1064, kZoomAll = 1060, kUndo = 1058, kDelete = 1004;

// Binary, so the carriage returns of the design files are kept. A file that cannot be opened gives
// an empty string and no error, so callers have to check the contents.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Drives the editor through window messages, as a user would, and judges it by the view's picture,
// by written files and by recorded boxes. The helpers pump the message queue after sending, so
// that repainting is done before a test takes a picture.
class Schemar : public ShellWithEditor {
protected:
    // Opens a schematic; its view is given one size, whatever room the shell's frame leaves.
    HWND Open(const std::string& name) {
        Document* d = app->OpenDocumentFile(Work(name).c_str());
        if (!d) return nullptr;
        PumpMessages();
        HWND v = FindView();
        if (!v) return nullptr;
        RECT view{}, frame{};
        GetClientRect(v, &view);
        GetWindowRect(GetParent(v), &frame);
        // The frame grows by what the view lacks: with a frame 500 wide around a view of 480, 500
        // + 560 - 480 = 580 leaves the same border of 20 around a view of 560. Pictures of another
        // size could not be compared with the references.
        SetWindowPos(GetParent(v), nullptr, 0, 0, frame.right - frame.left + kViewWidth - view.right,
                     frame.bottom - frame.top + kViewHeight - view.bottom, SWP_NOMOVE | SWP_NOZORDER);
        // Sets the zoom that the reference "top_open" shows, after the resize. A test that zooms
        // to the whole design has to give this command again to get that picture back.
        Command(v, ":zoom .99");
        return v;
    }
    static constexpr int kViewWidth = 560, kViewHeight = 380;
    static LRESULT Command(HWND view, const std::string& line) {
        // The text is passed as a bare pointer, which is sound because SendMessage returns after
        // the line has been handled, while the string still exists.
        const LRESULT r = SendMessage(view, WM_SHELL_TEXT_COMMAND, 0, LPARAM(line.c_str()));
        PumpMessages();
        return r;
    }
    // An accelerator of the editor's child frame, as its key would give it.
    static void Accelerator(HWND view, UINT id) {
        // A 1 in the high word marks a WM_COMMAND as coming from an accelerator. It goes to the
        // child frame, the parent of the view.
        SendMessage(GetParent(view), WM_COMMAND, MAKEWPARAM(id, 1), 0);
        PumpMessages();
    }
    static void Key(HWND view, UINT vk) {
        SendMessage(view, WM_KEYDOWN, vk, 0);
        SendMessage(view, WM_KEYUP, vk, 0);
        PumpMessages();
    }
    static void Mouse(HWND view, UINT msg, int x, int y, WPARAM keys = 0) {
        SendMessage(view, msg, keys, MAKELPARAM(x, y));
        PumpMessages();
    }
    // A wire begun with Control and Shift held, one more point, ended with the right button.
    static void DrawWire(HWND view, int x1, int y1, int x2, int y2) {
        // Coordinates are pixels of the view. The keys are held for the first point alone; the
        // second press carries just the left button.
        Mouse(view, WM_LBUTTONDOWN, x1, y1, MK_LBUTTON | MK_CONTROL | MK_SHIFT);
        Mouse(view, WM_LBUTTONUP, x1, y1, MK_CONTROL | MK_SHIFT);
        Mouse(view, WM_MOUSEMOVE, x2, y2);
        Mouse(view, WM_LBUTTONDOWN, x2, y2, MK_LBUTTON);
        Mouse(view, WM_LBUTTONUP, x2, y2);
        Mouse(view, WM_RBUTTONDOWN, x2, y2, MK_RBUTTON);
        Mouse(view, WM_RBUTTONUP, x2, y2);
    }
    static QImage Image(HWND view) {
        const QImage* i = GetWindowImage(view);
        // Brought to one pixel format, so that == compares the pixels. A window without a picture
        // gives a null image, which fails against a reference by its size.
        return i ? i->convertToFormat(QImage::Format_RGB32) : QImage();
    }
    // The picture against the kept reference (one that differs is kept for scripts/update-goldens).
    static ::testing::AssertionResult MatchesReference(const QImage& got, const std::string& name) {
        const std::string ref = std::string(BRV_SOURCE_DIR) + "/editor/platform/tests/data/" + name + ".png";
        const std::filesystem::path saved = brvtest::GoldenActualPath(ref);
        std::error_code ec;
        // Removed before comparing, so a picture left by an earlier failure does not outlast a run
        // that matches.
        std::filesystem::remove(saved, ec);
        const QImage want = QImage(QString::fromStdString(ref)).convertToFormat(QImage::Format_RGB32);
        int differ = 0;
        // Pixels are compared for equal sizes alone, since pixel() must not be asked beyond an
        // image's edge. As differ then stays 0 for a missing or differently sized reference, the
        // test for success repeats both conditions.
        if (!want.isNull() && want.size() == got.size())
            for (int y = 0; y < got.height(); ++y)
                for (int x = 0; x < got.width(); ++x) differ += got.pixel(x, y) != want.pixel(x, y);
        if (!want.isNull() && want.size() == got.size() && differ == 0) return ::testing::AssertionSuccess();
        std::filesystem::create_directories(saved.parent_path(), ec);
        got.save(QString::fromStdString(saved.string()));
        auto failure = ::testing::AssertionFailure() << name << " (picture in " << saved << "): ";
        if (want.isNull()) return failure << "no reference " << ref;
        if (want.size() != got.size())
            return failure << got.width() << "x" << got.height() << " against " << want.width() << "x" << want.height();
        return failure << differ << " pixels differ";
    }
    std::vector<std::string> BoxTexts() const {
        std::vector<std::string> t;
        for (const ModalRequest& r : boxes->requests) t.push_back(r.text);
        return t;
    }
};

}  // namespace

TEST_F(Schemar, DrawsAsTheReferencesBeforeAndAfterZoomPanAndScroll) {
    ASSERT_TRUE(Start());
    HWND v = Open("top.sch");
    ASSERT_NE(v, nullptr);
    char title[256] = "";
    GetWindowText(GetParent(v), title, sizeof title);
    EXPECT_NE(std::string(title).find("top"), std::string::npos) << title;
    EXPECT_TRUE(MatchesReference(Image(v), "top_open"));

    struct Step {
        const char* reference;
        std::function<void(HWND)> act;
    };
    // The steps build on each other: "top_pan_up" shows the design zoomed in and already panned
    // right. A step put in, taken out or moved changes the references of the steps after it.
    const Step steps[] = {
        {"top_zoom_in", [](HWND w) { Accelerator(w, kZoomIn); }},
        {"top_pan_right", [](HWND w) { Key(w, VK_RIGHT); }},
        {"top_pan_up", [](HWND w) { Key(w, VK_UP); }},
        {"top_scroll_line",
         [](HWND w) {
             SendMessage(w, WM_HSCROLL, SB_LINEDOWN, 0);
             PumpMessages();
         }},
        {"top_scroll_page",
         [](HWND w) {
             SendMessage(w, WM_VSCROLL, SB_PAGEUP, 0);
             PumpMessages();
         }},
        {"top_zoom_out", [](HWND w) { Accelerator(w, kZoomOut); }},
    };
    for (const Step& s : steps) {
        s.act(v);
        EXPECT_TRUE(MatchesReference(Image(v), s.reference));
    }
    // Zoom all brings back the first picture.
    Accelerator(v, kZoomAll);
    Command(v, ":zoom .99");
    EXPECT_TRUE(MatchesReference(Image(v), "top_open"));
}

TEST_F(Schemar, RubberLinesLeaveNoTrace) {
    ASSERT_TRUE(Start());
    HWND v = Open("amp.sch");
    ASSERT_NE(v, nullptr);
    const QImage before = Image(v);
    // A wire begun with Control and Shift follows the mouse as a rubber line until aborted.
    Mouse(v, WM_LBUTTONDOWN, 100, 100, MK_LBUTTON | MK_CONTROL | MK_SHIFT);
    Mouse(v, WM_LBUTTONUP, 100, 100, MK_CONTROL | MK_SHIFT);
    bool drawn = false;
    for (int k = 1; k <= 8; ++k) {
        // The last moves end at (590, 380) and (660, 420), outside the view of 560 by 380, so
        // lines that run over the edge have to vanish as well.
        Mouse(v, WM_MOUSEMOVE, 100 + 70 * k, 100 + 40 * k);
        // Without this the final comparison would also pass if no rubber line had ever been
        // painted.
        drawn |= Image(v) != before;
    }
    EXPECT_TRUE(drawn);
    Key(v, VK_ESCAPE);
    EXPECT_TRUE(Image(v) == before);
}

TEST_F(Schemar, EachDesignKeepsItsOwnContextAndUndo) {
    ASSERT_TRUE(Start());
    HWND amp = Open("amp.sch");
    HWND top = Open("top.sch");
    ASSERT_TRUE(amp && top && amp != top);
    // The view's parent is its child frame, and the frame's parent is the MDI client, the window
    // that takes WM_MDIACTIVATE.
    HWND client = GetParent(GetParent(amp));
    auto activate = [&](HWND view) {
        SendMessage(client, WM_MDIACTIVATE, WPARAM(GetParent(view)), 0);
        PumpMessages();
    };
    activate(amp);
    // Taken after the activation, so that the later comparisons differ by the wire alone.
    const QImage ampBefore = Image(amp), topBefore = Image(top);
    // A wire drawn with the mouse in the first design.
    DrawWire(amp, 100, 100, 300, 100);
    const QImage ampWired = Image(amp);
    EXPECT_FALSE(ampWired == ampBefore);
    const std::string wired = Work("wired.sch");
    // Written under another name, which leaves amp.sch as the original to count against.
    Command(amp, ":write " + wired);
    auto wires = [](const std::string& text) {
        int n = 0;
        // A wire is a line that starts with "w ", found by the line feed before it. The search
        // goes on one character after each hit; the horizontal wire drawn here must add exactly
        // one such line.
        for (std::size_t at = text.find("\nw "); at != std::string::npos; at = text.find("\nw ", at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(wires(ReadAll(wired)), wires(ReadAll(Work("amp.sch"))) + 1);

    // The second design has nothing to undo, and undoing there leaves the first as it is.
    activate(top);
    // The latest change was made in the other design. An undo list common to both would take back
    // that wire here, and the picture of amp compared below would show it.
    Accelerator(top, kUndo);
    EXPECT_TRUE(Image(top) == topBefore);
    activate(amp);
    EXPECT_TRUE(Image(amp) == ampWired);
    Accelerator(amp, kUndo);
    EXPECT_TRUE(Image(amp) == ampBefore);
}

TEST_F(Schemar, UndoingAMoveOfTheWholeDesignShowsItAsBefore) {
    ASSERT_TRUE(Start());
    HWND v = Open("amp.sch");
    ASSERT_NE(v, nullptr);
    // The two points span a square far larger than the design, so the area selection takes in the
    // whole of it.
    Command(v, ":point -30000 -30000;:point 30000 30000;:areaselect");
    // Taken after selecting, so the comparison after the undo covers the selection's look and not
    // just the positions.
    const QImage selected = Image(v);
    Command(v, ":point 0 0;:point 64 32;:move");
    EXPECT_FALSE(Image(v) == selected);
    // The moved objects come back, selected as they were.
    Command(v, ":undo");
    EXPECT_TRUE(Image(v) == selected);
}

namespace {

// The simulator's end of the link: a service of the bus that records what it is poked.
struct Peer {
    DWORD inst = 0;
    HSZ service = nullptr, topic = nullptr;
    // Static because the callback is a plain function that is given no Peer. It points into one
    // Peer's pokes, so it has to be cleared before that Peer goes; while it is null, pokes are
    // acknowledged but not recorded.
    static inline std::vector<std::string>* heard = nullptr;
    std::vector<std::string> pokes;
    std::string name;

    explicit Peer(const char* service_name) : name(service_name) {
        EXPECT_EQ(DdeInitialize(&inst, &Callback, APPCMD_FILTERINITS, 0), UINT(DMLERR_NO_ERROR));
        service = DdeCreateStringHandle(inst, service_name, CP_WINANSI);
        topic = DdeCreateStringHandle(inst, "GRAVLIN_LINK", CP_WINANSI);
        DdeNameService(inst, service, nullptr, DNS_REGISTER);
    }
    ~Peer() { DdeUninitialize(inst); }
    // Accepts any connection and acknowledges any poke; other transactions get no answer. The
    // command is the text at offset 32 of the record, read up to 31 characters, so a field filled
    // to its end cannot run into the next.
    static HDDEDATA Callback(UINT type, UINT, HCONV, HSZ, HSZ, HDDEDATA data, ULONG_PTR, ULONG_PTR) {
        if (type == XTYP_CONNECT) return DDE_FACK;
        if (type != XTYP_POKE) return nullptr;
        char record[LINK_RECORD_SIZE] = {};
        DdeGetData(data, record, sizeof record, 0);
        if (heard) heard->push_back(std::string(record + 32, strnlen(record + 32, 31)));
        return DDE_FACK;
    }
    // Pokes the editor a link record; whether the editor took it.
    bool Poke(const char* command, const char* argument) {
        HSZ editor = DdeCreateStringHandle(inst, "durodid", CP_WINANSI);
        HCONV conv = DdeConnect(inst, editor, topic, nullptr);
        DdeFreeStringHandle(inst, editor);
        if (!conv) return false;
        // Sender's name at 0, command at 32, argument at 64. The record starts out as zeros and
        // each copy stops one byte short of its field, so the texts stay terminated even when cut:
        // 31 of 32 bytes, and LINK_RECORD_SIZE - 65 of the remaining LINK_RECORD_SIZE - 64.
        char record[LINK_RECORD_SIZE] = {};
        std::strncpy(record, name.c_str(), 31);
        std::strncpy(record + 32, command, 31);
        std::strncpy(record + 64, argument, LINK_RECORD_SIZE - 65);
        DWORD result = 0;
        HDDEDATA ok = DdeClientTransaction(record, sizeof record, conv, topic, LINK_FORMAT, XTYP_POKE, 1000, &result);
        DdeDisconnect(conv);
        PumpMessages();
        // Two things must hold: the transaction went through within its 1000 ms, and the editor's
        // reply carries the acknowledging bit. A poke that arrived but was turned down counts as
        // false.
        return ok != nullptr && (result & DDE_FACK_BIT);
    }
};

}  // namespace

TEST_F(Schemar, LinksWithTheSimulatorAndRefusesAnUnknownService) {
    ASSERT_TRUE(Start());
    HWND v = Open("amp.sch");
    ASSERT_NE(v, nullptr);
    Command(v, ":set libchoice kti");
    Peer sim("YQ65"), stranger("ROGUE");
    Peer::heard = &sim.pokes;
    // Until the simulator switches the link on only that switch is taken from it.
    EXPECT_FALSE(sim.Poke("APPLICATION_BUSY", "TRUE"));
    EXPECT_FALSE(stranger.Poke("SYNC_APPLICATION", "TRUE"));
    EXPECT_TRUE(sim.Poke("SYNC_APPLICATION", "TRUE"));
    // The link is on by now, so what is refused here is the sender and not the moment.
    EXPECT_FALSE(stranger.Poke("APPLICATION_BUSY", "TRUE"));
    EXPECT_FALSE(stranger.Poke("LOAD_LUVANNE_FILE", "/tmp/x;:quit"));
    EXPECT_TRUE(sim.Poke("APPLICATION_BUSY", "FALSE"));
    // A change of the design is told to the linked simulator once.
    DrawWire(v, 100, 100, 300, 100);
    // Cleared while sim still exists, and before counting, so nothing that the editor sends during
    // the shutdown is added to the list.
    Peer::heard = nullptr;
    // Drawing the wire took several mouse messages, yet the simulator may hear of the change once
    // only.
    EXPECT_EQ(std::count(sim.pokes.begin(), sim.pokes.end(), "SCHEMATIC_FILE_DIRTY"), 1)
        << ::testing::PrintToString(sim.pokes);
}

TEST_F(Schemar, PrintsTheSchematicToAPdfFile) {
    ASSERT_TRUE(Start());
    HWND v = Open("top.sch");
    ASSERT_NE(v, nullptr);
    const std::string pdf = Work("top.pdf");
    // SetModalHook hands back the hook that was in place, which is put back after printing. Within
    // this one 1 is OK and 2 is Cancel, so a dialog other than the print dialog is cancelled.
    ModalHook recorder = SetModalHook([&](const ModalRequest& r) {
        if (r.templateName != "PrintDlg") return 2;
        AnswerPrintDialog(pdf.c_str());
        return 1;
    });
    SendMessage(GetParent(v), WM_COMMAND, ID_FILE_PRINT, 0);
    PumpMessages();
    SetModalHook(recorder);
    const std::string bytes = ReadAll(pdf);
    // Fatal, because the comparison of the first bytes makes no sense on a missing file, which
    // reads as an empty string.
    ASSERT_GT(bytes.size(), 1000u);
    EXPECT_EQ(bytes.compare(0, 5, "%PDF-"), 0);
    int pages = 0;
    // The line feed in the pattern keeps "/Type /Pages", the node that holds the page tree, out of
    // the count.
    for (std::size_t at = bytes.find("/Type /Page\n"); at != std::string::npos;
         at = bytes.find("/Type /Page\n", at + 1))
        ++pages;
    EXPECT_EQ(pages, 1);
    // The window's own picture is as it was.
    EXPECT_TRUE(MatchesReference(Image(v), "top_open"));
}

// Print Preview shows the pages; closed it prints nothing, its Print button prints them.
TEST_F(Schemar, PrintPreviewPrintsOnlyWhenAsked) {
    ASSERT_TRUE(Start());
    HWND v = Open("top.sch");
    ASSERT_NE(v, nullptr);
    const std::string pdf = Work("previewed.pdf");
    // Cancel has to come first: both rounds use the same path, and after the round that prints the
    // file would exist.
    for (int answer : {int(IDCANCEL), int(IDOK)}) {
        SCOPED_TRACE(answer);
        std::vector<std::string> asked;
        ModalHook recorder = SetModalHook([&](const ModalRequest& r) {
            asked.push_back(r.templateName);
            if (r.templateName == "PrintPreview") return answer;
            if (r.templateName != "PrintDlg") return 2;
            AnswerPrintDialog(pdf.c_str());
            return 1;
        });
        SendMessage(GetParent(v), WM_COMMAND, ID_FILE_PRINT_PREVIEW, 0);
        PumpMessages();
        SetModalHook(recorder);
        if (answer == IDCANCEL) {
            EXPECT_EQ(asked, std::vector<std::string>{"PrintPreview"});
            EXPECT_FALSE(fs::exists(pdf));
        } else {
            // The Print button does not print directly but leads on to the print dialog, whose
            // answer names the file.
            EXPECT_EQ(asked, (std::vector<std::string>{"PrintPreview", "PrintDlg"}));
            EXPECT_EQ(ReadAll(pdf).compare(0, 5, "%PDF-"), 0);
        }
    }
}

TEST_F(Schemar, ACancelledSaveDialogKeepsAChangedWindowOpen) {
    ASSERT_TRUE(Start());
    DocTemplate* schematic = nullptr;
    for (POSITION p = app->m_pDocManager->GetFirstDocTemplatePosition(); p;) {
        DocTemplate* t = app->m_pDocManager->GetNextDocTemplate(p);
        // The templates are told apart by their extension. GetNextDocTemplate moves p on and
        // leaves it null after the last one, which ends the loop.
        if (t->GetDocString(DocTemplate::filterExt) == ".sch") schematic = t;
    }
    ASSERT_NE(schematic, nullptr);
    // Opened without a path, the design is new and has no file name, so saving it has to go
    // through the file dialog that this test cancels.
    ASSERT_NE(schematic->OpenDocumentFile(nullptr), nullptr);
    PumpMessages();
    HWND v = FindView();
    ASSERT_NE(v, nullptr);
    DrawWire(v, 100, 100, 300, 100);
    // Save the changes: yes; the save dialog: cancelled.
    boxes->requests.clear();
    // Answers are used up in order: the question whether to save gets Yes, the file dialog after
    // it Cancel. The close must then be given up, or the drawn wire would be lost.
    boxes->answers = {IDYES, IDCANCEL};
    SendMessage(GetParent(v), WM_CLOSE, 0, 0);
    PumpMessages();
    ASSERT_GE(boxes->requests.size(), 2u);
    EXPECT_NE(boxes->requests[0].text.find("This schematic has changed"), std::string::npos);
    EXPECT_EQ(boxes->requests[1].kind, ModalRequest::FileDialog);
    EXPECT_TRUE(IsWindow(v));
    EXPECT_EQ(FindView(), v);
}

TEST_F(Schemar, AZeroSizeResizeLeavesTheViewAsItWas) {
    ASSERT_TRUE(Start());
    HWND v = Open("top.sch");
    ASSERT_NE(v, nullptr);
    RECT r{};
    GetClientRect(v, &r);
    // The messages are sent straight to the view while its window keeps its real size. A scale
    // worked out from 0 by 0 would spoil the picture even after the true size is given again.
    SendMessage(v, WM_SIZE, SIZE_MINIMIZED, MAKELPARAM(0, 0));
    SendMessage(v, WM_SIZE, SIZE_RESTORED, MAKELPARAM(r.right, r.bottom));
    InvalidateRect(v, nullptr, TRUE);
    PumpMessages();
    EXPECT_TRUE(MatchesReference(Image(v), "top_open"));
}

TEST_F(Schemar, OpensAndSavesAPathHoldingCommandCharacters) {
    ASSERT_TRUE(Start());
    // Blanks, a semicolon and dollar signs mean something to the command language.
    const std::string dir = "my designs;$x", name = dir + "/top$1.sch";
    fs::create_directories(Work(dir));
    // The symbols go along with the schematic, so that it finds them in its own folder and the
    // picture can match the usual reference.
    for (const char* f : {"top.sch", "inhier.sym", "outhier.sym", "amp.sym", "res.sym", "reg4.sym"})
        fs::copy_file(Work(f), Work(dir + "/" + f));
    fs::rename(Work(dir + "/top.sch"), Work(name));
    HWND v = Open(name);
    ASSERT_NE(v, nullptr) << ::testing::PrintToString(BoxTexts());
    EXPECT_TRUE(MatchesReference(Image(v), "top_open"));
    const std::string before = ReadAll(Work(name));
    DrawWire(v, 100, 100, 300, 100);
    auto files = [&] {
        std::set<std::string> f;
        // The paths of everything below the work folder. Comparing the set before and after the
        // save shows a stray file, such as one named by a path cut off at the blank or the
        // semicolon.
        for (const auto& e : fs::recursive_directory_iterator(Work(""))) f.insert(e.path().string());
        return f;
    };
    const std::set<std::string> there = files();
    SendMessage(GetParent(v), WM_COMMAND, ID_FILE_SAVE, 0);
    PumpMessages();
    // The right file must have changed; an unchanged set of files alone would also result from a
    // save that wrote nothing.
    EXPECT_NE(ReadAll(Work(name)), before);
    EXPECT_EQ(files(), there);
}

TEST_F(Schemar, SaveAsCopiesTheCompanionSymbolWithItsNewName) {
    // The old name also stands inside other texts of the symbol, which keep it.
    const std::string symbol =
        "[symbol2]\nbbox -20 -10 20 10\nport -20 0 100 0 in symbol 1 -20 0 0\nuniq 0\n[tools]\n[attributes]\n"
        "p 1 1 50 1792 -1 Inst_name\np 0 -40 50 0 0 model:stage1x\n[layers]\n<symbol>\nr 0 -20 -10 20 10\n"
        "l 100 7 0 0 0 stage1\nl 50 0 0 0 -8 stage1-notes\n";
    // The name stands in three texts: "stage1" by itself, inside "model:stage1x" and at the start
    // of "stage1-notes". Just the first is the symbol's own name and may change.
    std::ofstream(Work("stage1.sym"), std::ios::binary) << symbol;
    fs::copy_file(Work("amp.sch"), Work("stage1.sch"));
    ASSERT_TRUE(Start());
    Document* d = app->OpenDocumentFile(Work("stage1.sch").c_str());
    ASSERT_NE(d, nullptr);
    PumpMessages();
    // Save As, the file dialog answered with the new name.
    const std::string target = Work("gain2.sch");
    ModalHook recorder = SetModalHook([&](const ModalRequest& r) {
        if (r.kind != ModalRequest::FileDialog) return 2;
        AnswerFileDialog(target.c_str());
        return 1;
    });
    // With no path given, DoSave asks for one, which makes this a Save As.
    d->DoSave(nullptr);
    PumpMessages();
    SetModalHook(recorder);
    ASSERT_TRUE(fs::exists(Work("gain2.sch")));
    std::string want = symbol;
    // Skips the four characters "0 0 " and replaces the six of "stage1". The line feed in the
    // search text keeps the longer texts from matching.
    want.replace(want.find("0 0 stage1\n") + 4, 6, "gain2");
    EXPECT_EQ(ReadAll(Work("gain2.sym")), want);
    EXPECT_EQ(ReadAll(Work("stage1.sym")), symbol);
}

TEST_F(Schemar, AsksAboutCharactersTheFontLacksOnceThePaintingIsDone) {
    std::string text = ReadAll(Work("amp.sch"));
    // "[detail]" and its line end take 8 + 2 characters, so the new text object becomes the first
    // line of that section. The byte e9 is an accented letter outside ASCII.
    text.insert(text.find("[detail]") + 10, "s 40 30 100 0 caf\xe9\r\n");
    std::ofstream(Work("cafe.sch"), std::ios::binary) << text;
    ASSERT_TRUE(Start());
    QImage asked;
    // 6 and 7 are the message box answers IDYES and IDNO. The hook holds answer by reference, so
    // changing it later changes the reply.
    int questions = 0, answer = 6;  // Yes: ask again
    ModalHook recorder = SetModalHook([&](const ModalRequest& r) {
        if (r.text.find("does not\nsupport some characters") == std::string::npos)
            return DefaultMessageBoxAnswer(r.type);
        ++questions;
        // Keeps the picture as it stands at the moment of the question, to be compared with the
        // finished one. The view may not be found yet while the design is opening.
        if (HWND v = FindView()) asked = Image(v);
        return answer;
    });
    HWND v = Open("cafe.sch");
    ASSERT_NE(v, nullptr);
    // Opening paints more than once, so the exact number is left open here; the count starts again
    // before the single repaint.
    EXPECT_GE(questions, 1);
    auto repaint = [&] {
        InvalidateRect(v, nullptr, TRUE);
        PumpMessages();
    };
    // The picture is whole when the question comes.
    questions = 0;
    repaint();
    EXPECT_EQ(questions, 1);
    EXPECT_TRUE(asked == Image(v));
    // No: the question is not asked again.
    answer = 7;
    repaint();
    repaint();
    SetModalHook(recorder);
    // One question from the repaint answered Yes, one from the next, which is answered No, and
    // none from the third.
    EXPECT_EQ(questions, 2);
}
