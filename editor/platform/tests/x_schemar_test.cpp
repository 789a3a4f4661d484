// The schematic editor on a real display, driven as a user drives it: a schematic opened from
// the shell's File menu with clicks and the file dialog, a wire drawn with the mouse, the view
// zoomed and panned with keys and scrolled with the scroll bar.
#include "x_fixture.h"
#include "x_drawing.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QFileDialog>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "edio.h"
#include "faults.h"
#include "plat/profile.h"
#include "jqeng/jqeng.h"
#include "panekit.h"
#include "plat/app/commctrl.h"
#include "plat/app/gadgets.h"
#include "plat/app/grid.h"
#include "propdlg.h"
#include "pdfinfo.h"

using namespace plat;
using namespace schtest;

namespace {

class SchemarOnScreen : public ShellOnScreen {
protected:
    // A file dialog is up and has the keyboard.
    static bool FileDialogHasTheKeys(xdrv::Driver& d) {
        return d.wait_ui([] {
            auto* fd = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            return fd && fd->isActiveWindow();
        });
    }
    // Control+W begins a wire; a click sets each point, the right button ends it.
    void DrawWire(xdrv::Driver& d, HWND v) {
        d.key("ctrl+w");
        const POINT a = OnScreenAt(d, v, 60, 60), b = OnScreenAt(d, v, 260, 60), c = OnScreenAt(d, v, 260, 140);
        d.click(a.x, a.y);
        d.move(b.x, b.y);
        d.settle(100);
        d.click(b.x, b.y);
        d.move(c.x, c.y);
        d.settle(100);
        d.click(c.x, c.y);
        d.click(c.x, c.y, 3);
    }
    QImage Picture(xdrv::Driver& d, HWND view) {
        d.wait_painted(view);
        return d.query<QImage>([&] {
            const QImage* i = GetWindowImage(view);
            return i ? i->copy() : QImage();
        });
    }
};

int Wires(const std::string& text) {
    int n = 0;
    for (std::size_t at = text.find("\nw "); at != std::string::npos; at = text.find("\nw ", at + 1)) ++n;
    return n;
}

}  // namespace

TEST_F(SchemarOnScreen, OpensASchematicFromTheFileMenu) {
    Run([&](xdrv::Driver& d) {
        d.settle(500);
        const HMENU bar = d.query<HMENU>([&] { return GetMenu(Main()); });
        ASSERT_TRUE(ClickMenuItem(d, bar, "&File"));
        const HMENU file = d.query<HMENU>([&] { return GetSubMenu(bar, 0); });
        ASSERT_TRUE(ClickMenuItem(d, file, "&Open"));
        ASSERT_TRUE(d.wait_window("Open"));
        d.settle(500);
        d.type(Work("top.sch"));
        d.key("Return");
        HWND v = nullptr;
        ASSERT_TRUE(d.wait_ui([&] { return (v = FindView()) != nullptr; }));
        char title[256] = "";
        d.on_ui([&] { GetWindowText(GetParent(v), title, sizeof title); });
        EXPECT_NE(std::string(title).find("top"), std::string::npos) << title;
        // Drawn: the picture holds the design's colours, not only the background.
        const QImage shown = Picture(d, v);
        int lit = 0;
        for (int y = 0; y < shown.height(); y += 2)
            for (int x = 0; x < shown.width(); x += 2) lit += (shown.pixel(x, y) & 0xFFFFFF) != 0;
        EXPECT_GT(lit, 200);
    });
}

TEST_F(SchemarOnScreen, DrawsAWireWithTheMouse) {
    Run([&](xdrv::Driver& d) {
        HWND v = OpenWithKeys(d, "amp.sch");
        ASSERT_NE(v, nullptr);
        const QImage before = Picture(d, v);
        DrawWire(d, v);
        EXPECT_FALSE(Picture(d, v) == before);
        const std::string out = Work("drawn.sch");
        d.on_ui([&] { SendMessage(v, WM_SHELL_TEXT_COMMAND, 0, LPARAM((":write " + out).c_str())); });
        EXPECT_EQ(Wires(ReadAll(out)), Wires(ReadAll(Work("amp.sch"))) + 1);
    });
}

TEST_F(SchemarOnScreen, ZoomsAndPansWithKeysAndScrollsWithTheBar) {
    Run([&](xdrv::Driver& d) {
        HWND v = OpenWithKeys(d, "top.sch");
        ASSERT_NE(v, nullptr);
        QImage last = Picture(d, v);
        for (const char* keys : {"shift+i", "Right", "Up", "shift+o", "shift+a"}) {
            d.key(keys);
            const QImage now = Picture(d, v);
            EXPECT_FALSE(now == last) << keys;
            last = now;
        }
        // A click on the horizontal bar's right arrow scrolls the view.
        RECT bar{};
        d.on_ui([&] {
            RECT c{};
            GetClientRect(v, &c);
            POINT br{c.right, c.bottom};
            ClientToScreen(v, &br);
            bar = RECT{br.x - 30, br.y, br.x, br.y + GetSystemMetrics(SM_CYHSCROLL)};
        });
        d.click(bar.right - 5, (bar.top + bar.bottom) / 2);
        EXPECT_FALSE(Picture(d, v) == last);
    });
}

TEST_F(SchemarOnScreen, EveryMenuOfTheEditorsMenuBarOpensWithItsItems) {
    Run([&](xdrv::Driver& d) {
        HWND v = OpenNow(d, "top.sch");
        ASSERT_NE(v, nullptr);
        const HMENU bar = d.query<HMENU>([&] { return GetMenu(Main()); });
        for (const char* name : {"&Edit", "&View", "&Draw"}) {
            SCOPED_TRACE(name);
            HMENU sub = d.query<HMENU>([&] {
                for (int i = 0; i < GetMenuItemCount(bar); ++i) {
                    char label[64] = "";
                    GetMenuString(bar, UINT(i), label, sizeof label, MF_BYPOSITION);
                    if (std::string(label) == name) return GetSubMenu(bar, i);
                }
                return HMENU{};
            });
            ASSERT_TRUE(sub);
            ASSERT_TRUE(ClickMenuItem(d, bar, name));
            // Open on the screen with its items, each label with its variables expanded.
            EXPECT_TRUE(d.wait_ui([&] {
                RECT r{};
                return GetMenuItemCount(sub) > 0 && GetMenuItemRect(Main(), sub, 0, &r) != 0;
            }));
            const std::string labels = d.query<std::string>([&] {
                std::string all;
                for (int i = 0; i < GetMenuItemCount(sub); ++i) {
                    char label[128] = "";
                    GetMenuString(sub, UINT(i), label, sizeof label, MF_BYPOSITION);
                    all += std::string(label) + "|";
                }
                return all;
            });
            EXPECT_EQ(labels.find('$'), std::string::npos) << labels;
            d.key("Escape");
            EXPECT_TRUE(d.wait_ui([&] {
                RECT r{};
                return GetMenuItemRect(Main(), sub, 0, &r) == 0;
            }));
        }
        const std::string said = Messages(d);
        EXPECT_EQ(said.find("Illegal"), std::string::npos) << said;
        EXPECT_EQ(said.find("Syntax error"), std::string::npos) << said;
    });
}

TEST_F(SchemarOnScreen, ControlKeysSaveOrAreNamedAsKeys) {
    Run([&](xdrv::Driver& d) {
        const std::string file = Work("amp.sch");
        const int before = Wires(ReadAll(file));
        HWND v = OpenWithKeys(d, "amp.sch");
        ASSERT_NE(v, nullptr);
        DrawWire(d, v);
        d.key("ctrl+s");
        EXPECT_TRUE(d.wait_ui([&] { return Wires(ReadAll(file)) == before + 1; })) << "Ctrl+S did not save";
        d.key("ctrl+q");
        EXPECT_TRUE(d.wait_ui([&] { return MessagesNow().find("'Ctrl+Q': No such command") != std::string::npos; }));
        const std::string said = Messages(d);
        for (char raw : {'\x11', '\x13'}) EXPECT_EQ(said.find(raw), std::string::npos) << said;
    });
}

// Ctrl+S where the folder takes no more says why, once, and keeps the schematic changed, so that Close
// still asks; once the folder takes it, Ctrl+S saves it and Close asks nothing.
TEST_F(SchemarOnScreen, ASaveTheFolderRefusesSaysWhyAndKeepsTheChange) {
    brvtest::FullFolder dev;
    ASSERT_FALSE(dev.path().empty());
    for (const char* f : {"amp.sch", "res.sym", "probe.sym", "inhier.sym", "outhier.sym"})
        fs::copy_file(Work(f), dev.file(f));
    const std::string file = dev.file("amp.sch");
    const std::string before = ReadAll(file);
    const std::string refused = std::string("' : ") + std::strerror(ENOSPC);
    Run([&](xdrv::Driver& d) {
        HWND v = OpenFile(d, file);
        ASSERT_NE(v, nullptr);
        ASSERT_TRUE(d.click_hwnd(v));
        DrawWire(d, v);
        dev.Fill();
        d.key("ctrl+s");
        // The system's reason comes once in a box, and stands in Program Messages after it.
        const std::string box = BoxText(d);
        EXPECT_NE(box.find("Can't write file '"), std::string::npos) << box;
        EXPECT_NE(box.find("amp.sch" + refused), std::string::npos) << box;
        d.key("Return");
        EXPECT_TRUE(d.wait_ui([] { return !QApplication::activeModalWidget(); })) << "asked again";
        const std::string said = Messages(d);
        const std::size_t at = said.find("Can't write file '");
        EXPECT_TRUE(at != std::string::npos && said.find("amp.sch" + refused, at) != std::string::npos) << said;
        EXPECT_EQ(ReadAll(file), before);
        ASSERT_TRUE(ClickMenuPath(d, "&File", "&Close"));
        EXPECT_TRUE(d.wait_window("Brevinor Schematic Editor")) << "the change was taken for saved";
        d.key("Escape");
        ASSERT_TRUE(d.wait_no_window("Brevinor Schematic Editor"));
        ASSERT_TRUE(d.wait_ui([&] { return FindView() == v; })) << "the window closed";

        dev.Free();
        ASSERT_TRUE(d.click_hwnd(v));
        d.key("ctrl+s");
        EXPECT_TRUE(d.wait_ui([&] { return Wires(ReadAll(file)) == Wires(before) + 1; })) << Messages(d);
        ASSERT_TRUE(ClickMenuPath(d, "&File", "&Close"));
        EXPECT_TRUE(d.wait_ui([&] { return FindView() == nullptr; })) << "the window stayed";
        EXPECT_FALSE(d.find_window("Brevinor Schematic Editor")) << "asked about a saved schematic";
        if (HasFailure()) {
            d.save_screen(BRV_BINARY_DIR "/schemar_x_save_refused.png");
            for (int i = 0; i < 3 && d.wait_window("Brevinor Schematic Editor", 3000); ++i) d.key("Escape");
        }
    });
}

// After the Batch Processor was opened and closed, a changed schematic is not saved without a
// question: File > Close asks, and Cancel keeps the window and the file as they were.
TEST_F(SchemarOnScreen, AfterTheBatchProcessorClosesAChangedSchematicIsNotSavedUnasked) {
    Run([&](xdrv::Driver& d) {
        ASSERT_TRUE(ClickMenuPath(d, "&Tools", "&Batch Processor"));
        ASSERT_TRUE(d.wait_window("Brevinor Command"));
        HWND batch = d.query<HWND>([] { return FindWindow(nullptr, "Brevinor Command"); });
        ASSERT_TRUE(d.click_dlg_item(batch, IDCANCEL));
        ASSERT_TRUE(d.wait_no_window("Brevinor Command"));

        const std::string file = Work("amp.sch");
        const std::string before = ReadAll(file);
        HWND v = OpenWithKeys(d, "amp.sch");
        ASSERT_NE(v, nullptr);
        DrawWire(d, v);
        ASSERT_TRUE(ClickMenuPath(d, "&File", "&Close"));
        EXPECT_TRUE(d.wait_window("Brevinor Schematic Editor")) << "no question before closing";
        d.key("Escape");
        EXPECT_TRUE(d.wait_no_window("Brevinor Schematic Editor"));
        EXPECT_TRUE(d.wait_ui([&] { return FindView() == v; })) << "the window closed";
        EXPECT_EQ(ReadAll(file), before) << "the file was rewritten";
        if (HasFailure()) d.save_screen(BRV_BINARY_DIR "/schemar_x_batch_close.png");
    });
}

// With the Batch Processor shown, closing saves without a question; a schematic whose folder is
// gone asks for a name, and Escape there stops File > Exit with the change kept.
TEST_F(SchemarOnScreen, CancelInTheSaveDialogStopsTheExit) {
    fs::create_directories(Work("gone"));
    for (const char* f : {"amp.sch", "res.sym", "probe.sym", "inhier.sym", "outhier.sym"})
        fs::copy_file(Work(f), Work(std::string("gone/") + f));
    Run([&](xdrv::Driver& d) {
        ASSERT_TRUE(ClickMenuPath(d, "&Tools", "&Batch Processor"));
        ASSERT_TRUE(d.wait_window("Brevinor Command"));
        HWND v = OpenWithKeys(d, "gone/amp.sch");
        ASSERT_NE(v, nullptr);
        DrawWire(d, v);
        fs::rename(Work("gone"), Work("moved"));
        ASSERT_TRUE(ClickMenuPath(d, "&File", "E&xit"));
        ASSERT_TRUE(d.wait_window("Save As"));
        ASSERT_TRUE(FileDialogHasTheKeys(d));
        d.key("Escape");
        EXPECT_TRUE(d.wait_no_window("Save As"));
        // The exit stopped: the desktop is shown with the schematic still open and changed.
        EXPECT_TRUE(d.wait_ui([&] { return Main() && IsWindowVisible(Main()) && FindView() == v; }));
        EXPECT_FALSE(d.find_window("Save As")) << "asked again";
        if (HasFailure()) {
            d.save_screen(BRV_BINARY_DIR "/schemar_x_exit_cancel.png");
            for (int i = 0; i < 3 && d.wait_window("Save As", 3000); ++i) d.key("Escape");
        }
    });
}

// Save As refuses, with the reason, a name that File > Open would refuse, and asks again.
TEST_F(SchemarOnScreen, SaveAsRefusesANameThatCannotBeOpened) {
    fs::create_directories(Work("saved designs"));
    const std::string bad = Work("saved designs/my wire; v1.sch");
    Run([&](xdrv::Driver& d) {
        HWND v = OpenNow(d, "amp.sch");
        ASSERT_NE(v, nullptr);
        ASSERT_TRUE(ClickMenuPath(d, "&File", "Save &As"));
        ASSERT_TRUE(d.wait_window("Save As"));
        ASSERT_TRUE(FileDialogHasTheKeys(d));
        d.type(bad);
        d.key("Return");
        const std::string said = BoxText(d);
        EXPECT_NE(said, "") << "no word about the name";
        EXPECT_NE(said.find("is not valid filename"), std::string::npos) << said;
        d.key("Return");
        // The dialog comes again, and has the keys; cancelled, nothing was written.
        EXPECT_TRUE(FileDialogHasTheKeys(d));
        d.key("Escape");
        EXPECT_TRUE(d.wait_ui([] { return !QApplication::activeModalWidget(); }));
        EXPECT_FALSE(fs::exists(bad));
        if (HasFailure()) d.save_screen(BRV_BINARY_DIR "/schemar_x_save_as_name.png");
    });
}

// Printing into a folder that takes no file tells which file and why, and leaves nothing.
TEST_F(SchemarOnScreen, PrintingWhereNoFileCanBeMadeSaysSo) {
    if (!fs::is_directory("/sys")) GTEST_SKIP() << "no folder that refuses every file here";
    const std::string target = "/sys/brv_print.pdf";
    Run([&](xdrv::Driver& d) {
        HWND v = OpenNow(d, "amp.sch");
        ASSERT_NE(v, nullptr);
        ASSERT_TRUE(ClickMenuPath(d, "&File", "&Print"));
        ASSERT_TRUE(FileDialogHasTheKeys(d));
        d.type(target);
        d.key("Return");
        const std::string said = BoxText(d);
        EXPECT_NE(said, "") << "nothing said";
        EXPECT_NE(said.find(target), std::string::npos) << said;
        EXPECT_NE(said.find("Permission denied"), std::string::npos) << said;
        d.key("Return");
        EXPECT_TRUE(d.wait_ui([] { return !QApplication::activeModalWidget(); }));
        EXPECT_FALSE(fs::exists(target));
        if (HasFailure()) d.save_screen(BRV_BINARY_DIR "/schemar_x_print_refused.png");
    });
}

// Window > Tile Horizontally: the frames lie one under the other, none over another's title
// bar, the last one ending where the document area ends, above Program Messages.
TEST_F(SchemarOnScreen, TiledWindowsCoverNoneOfEachOther) {
    Run([&](xdrv::Driver& d) {
        ASSERT_NE(OpenNow(d, "amp.sch"), nullptr);
        ASSERT_NE(OpenNow(d, "top.sch"), nullptr);
        ASSERT_TRUE(ClickMenuPath(d, "&Window", "Tile &Horizontally"));
        std::string why;
        const bool tiled = d.wait_ui([&] {
            QMdiArea* area = nullptr;
            for (QWidget* w : QApplication::allWidgets())
                if ((area = qobject_cast<QMdiArea*>(w)) && area->isVisible()) break;
            if (!area) return false;
            const QList<QMdiSubWindow*> subs = area->subWindowList();
            const QRect inside = area->viewport()->rect();
            why.clear();
            int shown = 0;
            for (int i = 0; i < subs.size(); ++i) {
                if (!subs[i]->isVisible()) continue;
                ++shown;
                if (!inside.contains(subs[i]->geometry())) why += "a frame leaves the area; ";
                for (int j = i + 1; j < subs.size(); ++j)
                    if (subs[j]->isVisible() && subs[i]->geometry().intersects(subs[j]->geometry()))
                        why += "two frames overlap; ";
            }
            RECT pane{};
            if (Frame()->OutputPane()) GetWindowRect(Frame()->OutputPane()->m_hWnd, &pane);
            const QRect onScreen(area->mapToGlobal(QPoint(0, 0)), area->size());
            if (onScreen.intersects(QRect(pane.left, pane.top, pane.width(), pane.height())))
                why += "the area runs under Program Messages; ";
            return shown >= 2 && why.empty();
        });
        EXPECT_TRUE(tiled) << why;
        if (HasFailure()) d.save_screen(BRV_BINARY_DIR "/schemar_x_tiled.png");
    });
}

// Help > Help Topics with a schematic open opens the suite's help, as it does without one.
TEST_F(SchemarOnScreen, HelpTopicsOpensTheHelpWhileASchematicIsOpen) {
    const std::string opened = env.recordingOpener();
    Run([&](xdrv::Driver& d) {
        ASSERT_NE(OpenNow(d, "amp.sch"), nullptr);
        ASSERT_TRUE(ClickMenuPath(d, "&Help", "&Help Topics"));
        EXPECT_TRUE(d.wait_ui([&] { return env.lines(opened).size() == 1; })) << "nothing opened";
        const std::vector<std::string> lines = env.lines(opened);
        if (!lines.empty()) { EXPECT_EQ(PathFileName(lines[0]), "brevinor.pdf"); }
    });
}

// A schematic opened fresh, and again after Zoom All, is wholly in view: nothing of it is
// drawn on the view's outermost pixels, with the grid off so that only the design is drawn.
TEST_F(SchemarOnScreen, ASchematicIsWhollyInViewWhenOpenedAndAfterZoomAll) {
    Run([&](xdrv::Driver& d) {
        for (const char* name : {"lev_top.sch", "sys_top.sch", "amp.sch"}) {
            SCOPED_TRACE(name);
            HWND v = OpenNow(d, name);
            ASSERT_NE(v, nullptr);
            d.on_ui([&] { SendMessage(v, WM_SHELL_TEXT_COMMAND, 0, LPARAM(":set gridon NO;:redraw")); });
            // The lit pixels of the view's border, of a band three pixels wide.
            auto lit_border = [&] {
                const QImage shown = Picture(d, v);
                RECT c{};
                d.on_ui([&] { GetClientRect(v, &c); });
                const int w = std::min<int>(c.width(), shown.width()), h = std::min<int>(c.height(), shown.height());
                int lit = 0;
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x)
                        if ((x < 3 || y < 3 || x >= w - 3 || y >= h - 3) && (shown.pixel(x, y) & 0xFFFFFF) != 0) ++lit;
                return lit;
            };
            EXPECT_EQ(lit_border(), 0) << "cut when opened";
            ASSERT_TRUE(d.click_hwnd(v));
            d.key("shift+a");
            EXPECT_EQ(lit_border(), 0) << "cut after Zoom All";
            d.on_ui([&] { SendMessage(v, WM_SHELL_TEXT_COMMAND, 0, LPARAM(":set gridon YES")); });
        }
        if (HasFailure()) d.save_screen(BRV_BINARY_DIR "/schemar_x_zoom_all.png");
    });
}

// The mouse wheel scrolls the schematic as its scroll bar does: down and back up again.
TEST_F(SchemarOnScreen, TheMouseWheelScrollsTheView) {
    Run([&](xdrv::Driver& d) {
        HWND v = OpenWithKeys(d, "top.sch");
        ASSERT_NE(v, nullptr);
        d.key("shift+i");
        const QImage zoomed = Picture(d, v);
        auto position = [&] { return d.query<int>([&] { return GetScrollPos(v, SB_VERT); }); };
        const int before = position();
        const POINT at = OnScreenAt(d, v, 100, 100);
        d.click(at.x, at.y, 5);  // a notch down
        EXPECT_TRUE(d.wait_ui([&] { return GetScrollPos(v, SB_VERT) != before; })) << "the wheel did not scroll";
        EXPECT_FALSE(Picture(d, v) == zoomed);
        d.click(at.x, at.y, 4);  // and back up
        EXPECT_TRUE(d.wait_ui([&] { return GetScrollPos(v, SB_VERT) == before; }));
    });
}

// Every status-bar pane of the schematic shows its whole text: no text runs past its pane.
TEST_F(SchemarOnScreen, StatusPanesShowTheirWholeTexts) {
    Run([&](xdrv::Driver& d) {
        HWND v = OpenWithKeys(d, "amp.sch");
        ASSERT_NE(v, nullptr);
        std::string why;
        EXPECT_TRUE(d.wait_ui([&] {
            StatusBar* bar = Frame()->StatusPane();
            if (!bar || bar->GetCount() < 7) return false;
            HDC dc = GetDC(bar->m_hWnd);
            HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
            why.clear();
            for (int i = 1; i < bar->GetCount(); ++i) {
                const std::string text = bar->GetPaneText(i);
                SIZE ext{};
                GetTextExtentPoint32(dc, text.c_str(), int(text.size()), &ext);
                RECT r{};
                bar->GetItemRect(i, &r);
                if (ext.cx > r.width() - 8) why += "'" + text + "' is cut; ";
            }
            SelectObject(dc, old);
            ReleaseDC(bar->m_hWnd, dc);
            return why.empty();
        })) << why;
    });
}

namespace {

// A control of a dialog or of one of its pages, by its id.
HWND Descendant(HWND dlg, int id) {
    struct Search {
        int id;
        HWND found;
    } s{id, nullptr};
    EnumChildWindows(
        dlg,
        [](HWND w, LPARAM lp) -> BOOL {
            auto* s = reinterpret_cast<Search*>(lp);
            if (GetDlgCtrlID(w) != s->id || !IsWindowVisible(w)) return TRUE;
            s->found = w;
            return FALSE;
        },
        LPARAM(&s));
    return s.found;
}

}  // namespace

// The page set-up from the tool bar's button: landscape, the margins turned to millimetres and
// stepped with a spin button's arrow, two pages wide; File > Print then makes a PDF file of two
// landscape pages, which pdfinfo reads.
TEST_F(SchemarOnScreen, ThePageSetUpShapesThePrintedPdf) {
    const std::string pdf = Work("amp_setup.pdf");
    Run(
        [&](xdrv::Driver& d) {
            HWND v = OpenNow(d, "amp.sch");
            ASSERT_NE(v, nullptr);
            auto* bar = d.query<ToolBar*>([] { return static_cast<ToolBar*>(LookupToolPane("Desktop", "Standard")); });
            ASSERT_NE(bar, nullptr);
            const POINT at = d.query<POINT>([&] {
                RECT r{};
                bar->GetItemRect(bar->CommandToIndex(25606), &r);
                POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
                ClientToScreen(bar->m_hWnd, &p);
                return p;
            });
            d.click(at.x, at.y);
            ASSERT_TRUE(d.wait_window("Print Setup"));
            HWND dlg = d.query<HWND>([] { return FindWindow(nullptr, "Print Setup"); });
            ASSERT_TRUE(dlg);
            d.settle(300);
            auto text = [&](int id) { return d.query<std::string>([&] { return GetDlgItemTextString(dlg, id); }); };
            ASSERT_EQ(text(27953), "1");                // the top margin, an inch
            ASSERT_TRUE(d.click_dlg_item(dlg, 1057));   // L&andscape
            ASSERT_TRUE(d.click_dlg_item(dlg, 27969));  // &mm
            EXPECT_TRUE(d.wait_ui([&] { return GetDlgItemTextString(dlg, 27953) == "25.4"; }));
            // The upper arrow of the top margin's spin button raises it by a millimetre.
            const POINT up = d.query<POINT>([&] {
                RECT r{};
                GetWindowRect(GetDlgItem(dlg, 27957), &r);
                return POINT{(r.left + r.right) / 2, r.top + 2};
            });
            d.click(up.x, up.y);
            EXPECT_TRUE(d.wait_ui([&] { return GetDlgItemTextString(dlg, 27953) == "26.4"; })) << text(27953);
            const POINT wider = d.query<POINT>([&] {
                RECT r{};
                GetWindowRect(GetDlgItem(dlg, 27947), &r);
                return POINT{(r.left + r.right) / 2, r.top + 2};
            });
            d.click(wider.x, wider.y);
            EXPECT_TRUE(d.wait_ui([&] { return GetDlgItemTextString(dlg, 27948) == "2"; })) << text(27948);
            ASSERT_TRUE(d.click_dlg_item(dlg, IDOK));
            ASSERT_TRUE(d.wait_no_window("Print Setup"));
            ASSERT_TRUE(ClickMenuPath(d, "&File", "&Print"));
            ASSERT_TRUE(FileDialogHasTheKeys(d));
            d.type(pdf);
            d.key("Return");
            ASSERT_TRUE(d.wait_ui([&] { return PdfInfo(pdf).count("Pages") != 0; }, 20000));
            const std::map<std::string, std::string> info = PdfInfo(pdf);
            EXPECT_EQ(info.at("Pages"), "2");
            // Letter turned: eleven inches across, eight and a half down (the paper is kept in whole
            // millimetres).
            double w = 0, h = 0;
            ASSERT_EQ(std::sscanf(info.count("Page size") ? info.at("Page size").c_str() : "", "%lf x %lf", &w, &h), 2);
            EXPECT_NEAR(w, 792, 2);
            EXPECT_NEAR(h, 612, 2);
            if (HasFailure()) d.save_screen(BRV_BINARY_DIR "/schemar_x_page_setup.png");
        },
        60000);
    // The margins were kept in the settings, in millimetres.
    EXPECT_NE(ProfileString("Settings", "Margins", "", profile.c_str()).rfind("0,26.4", 0), std::string::npos);
}

// File > Print Preview shows the page with where it is among the pages, and Close ends it.
TEST_F(SchemarOnScreen, PrintPreviewShowsThePageAndCloses) {
    Run([&](xdrv::Driver& d) {
        HWND v = OpenNow(d, "amp.sch");
        ASSERT_NE(v, nullptr);
        ASSERT_TRUE(ClickMenuPath(d, "&File", "Print Pre&view"));
        QDialog* box = nullptr;
        ASSERT_TRUE(d.wait_ui([&] {
            box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            return box && box->windowTitle().contains("Print Preview") && box->isActiveWindow();
        }));
        d.settle(300);
        const std::string where = d.query<std::string>([&] {
            for (QLabel* l : box->findChildren<QLabel*>())
                if (l->text().startsWith("Page")) return l->text().toStdString();
            return std::string();
        });
        EXPECT_EQ(where, "Page 1 of 1");
        // The page is drawn: its picture is there, in the shape of the letter paper.
        const QSize shown = d.query<QSize>([&] {
            for (QLabel* l : box->findChildren<QLabel*>())
                if (!l->pixmap().isNull()) return l->pixmap().size();
            return QSize();
        });
        ASSERT_EQ(std::max(shown.width(), shown.height()), 600);
        EXPECT_NEAR(std::min(shown.width(), shown.height()) / 600.0, 216.0 / 279, 0.01);
        auto button = [&](const char* text) {
            return d.query<POINT>([&] {
                for (QPushButton* b : box->findChildren<QPushButton*>())
                    if (b->text() == text && b->isEnabled()) {
                        const QPoint p = b->mapToGlobal(b->rect().center());
                        return POINT{p.x(), p.y()};
                    }
                return POINT{-1, -1};
            });
        };
        // One page has no second beside it; zoomed in, the page is half as large again.
        EXPECT_LT(button("&Two Page").x, 0);
        const POINT in = button("Zoom &In");
        ASSERT_GE(in.x, 0);
        d.click(in.x, in.y);
        EXPECT_TRUE(d.wait_ui([&] {
            for (QLabel* l : box->findChildren<QLabel*>())
                if (!l->pixmap().isNull()) return std::max(l->pixmap().width(), l->pixmap().height()) == 900;
            return false;
        }));
        const POINT close = button("&Close");
        ASSERT_GE(close.x, 0);
        d.click(close.x, close.y);
        EXPECT_TRUE(d.wait_ui([] { return !QApplication::activeModalWidget(); }));
        if (HasFailure()) d.save_screen(BRV_BINARY_DIR "/schemar_x_preview.png");
    });
}

// Preferences from the ":option" command: a check box of the Names page changed, saved and
// confirmed; once the program has closed, its start-up command file holds the choice.
TEST_F(SchemarOnScreen, PreferencesSavedAreKeptInTheStartUpFile) {
    auto preferences = [&](xdrv::Driver& d) -> HWND {
        HWND v = OpenWithKeys(d, "amp.sch");
        if (!v) return nullptr;
        d.type(":");
        if (!d.wait_ui([&] { return Frame()->OutputPane() && Frame()->OutputPane()->CommandText() == ":"; })) {
            ADD_FAILURE() << "no command line: '" << d.query<std::string>([&] {
                return Frame()->OutputPane() ? Frame()->OutputPane()->CommandText() : std::string("no pane");
            }) << "' " << Messages(d);
            d.save_screen(BRV_BINARY_DIR "/schemar_x_preferences_keys.png");
            return nullptr;
        }
        d.type("option");
        d.key("Return");
        if (!d.wait_window("Preferences")) {
            ADD_FAILURE() << "no Preferences: " << Messages(d);
            return nullptr;
        }
        HWND dlg = nullptr;
        d.wait_ui([&] { return (dlg = FindWindow(nullptr, "Preferences")) && Descendant(dlg, 222); });
        d.settle(300);
        return dlg;
    };
    auto checked = [&](xdrv::Driver& d, HWND dlg) {
        return d.query<bool>([&] { return IsDlgButtonChecked(GetParent(Descendant(dlg, 222)), 222) == BST_CHECKED; });
    };
    bool before = false;
    Run(
        [&](xdrv::Driver& d) {
            HWND dlg = preferences(d);
            ASSERT_TRUE(dlg);
            before = checked(d, dlg);
            ASSERT_TRUE(d.click_hwnd(d.query<HWND>([&] { return Descendant(dlg, 222); })));  // Conn&ector Name
            ASSERT_TRUE(d.wait_ui(
                [&] { return (IsDlgButtonChecked(GetParent(Descendant(dlg, 222)), 222) == BST_CHECKED) != before; }));
            ASSERT_TRUE(d.click_dlg_item(dlg, 102));  // &Save
            ASSERT_TRUE(d.click_dlg_item(dlg, IDOK));
            ASSERT_TRUE(d.wait_no_window("Preferences"));
            if (HasFailure()) d.save_screen(BRV_BINARY_DIR "/schemar_x_preferences.png");
        },
        60000);
    ASSERT_FALSE(HasFailure());
    // Closed as the program closes: the start-up command file, which the editor reads when it
    // starts, sets the choice made.
    Frame()->SendMessage(WM_CLOSE);
    app->ExitInstance();
    app.reset();
    const std::string rc = ReadAll(home + "/durodid.rc");
    EXPECT_NE(rc.find(std::string("askpnames ") + (before ? "NO" : "YES")), std::string::npos) << rc;
}

namespace {

std::vector<std::string> g_engineSaid;
int EngineSaid(SysMessageList* list) {
    for (int i = 0; i < list->count; ++i) g_engineSaid.emplace_back(list->entries[i]->text);
    return 0;
}

// Drawing on the screen with the system simulator's parts.
class DrawingOnScreen : public DrawingOn<SchemarOnScreen> {
protected:
    void SetUp() override {
        DrawingOn<SchemarOnScreen>::SetUp();
        UseSystemParts();
        // The engine that the Properties dialog asks about a value, where the program keeps it.
        fs::create_symlink(std::string(BRV_EDITOR_LIB_DIR) + "/libJQENG.so", env.path("lib/libJQENG.so"));
    }
};

// The records of a schematic file, each with the lines that belong to it, in order of their text:
// two files that hold the same design give the same records.
std::vector<std::string> Records(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        const bool part = line.rfind("xform ", 0) == 0 || line.rfind("p ", 0) == 0;
        if (part && !out.empty())
            out.back() += "\n" + line;
        else
            out.push_back(line);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// The nodes of each element line of a system netlist, by element.
std::map<std::string, std::vector<std::string>> Nodes(const std::string& sph) {
    std::map<std::string, std::vector<std::string>> out;
    std::istringstream in(sph);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string element, w;
        words >> element;
        std::vector<std::string> nodes;
        while (words >> w && std::isdigit(static_cast<unsigned char>(w[0]))) nodes.push_back(w);
        if (!nodes.empty()) out[element + std::to_string(out.count(element + "1") ? 2 : 1)] = nodes;
    }
    return out;
}

}  // namespace

TEST_F(DrawingOnScreen, AModemDrawnFromThePartButtonsIsSavedReopenedAndNetlisted) {
    const std::string saved = Work("modem.sch");
    Run([&](xdrv::Driver& d) {
        HWND v = NewSchematic(d);
        ASSERT_TRUE(v);
        // The parts, from their buttons; the source's bit count and the probe's name typed into
        // the Properties dialog. Lower-left corners of the symbols: blocks of one and of two pins
        // on a side.
        Place(d, 14172, 96, 480, -32, -16, [&](HWND dlg) { Type(d, dlg, "NB", "200"); });     // bit source
        Place(d, 14144, 256, 480, -32, -32);                                                  // PSK modulator
        Place(d, 14124, 416, 480, -32, -16);                                                  // low-pass filter
        Place(d, 14110, 576, 480, -32, -16);                                                  // noise, I
        Place(d, 14110, 576, 320, -32, -16);                                                  // noise, Q
        Place(d, 14142, 736, 480, -32, -32);                                                  // PSK demodulator
        Place(d, 14170, 896, 320, -32, -32, [&](HWND dlg) { Type(d, dlg, "NAME", "BER"); });  // BER probe
        Wire(d, {{128, 480}, {224, 480}});
        Wire(d, {{288, 480}, {384, 480}});
        Wire(d, {{448, 480}, {544, 480}});
        Wire(d, {{288, 464}, {320, 464}, {320, 320}, {544, 320}});
        Wire(d, {{608, 480}, {704, 480}});
        Wire(d, {{608, 320}, {656, 320}, {656, 464}, {704, 464}});
        Wire(d, {{768, 480}, {800, 480}, {800, 320}, {864, 320}});
        Wire(d, {{864, 304}, {832, 304}, {832, 208}, {160, 208}, {160, 480}});  // back to the source
        // Saved with Save As, closed, and opened again from the File menu: the same design.
        ASSERT_TRUE(ClickMenuPath(d, "&File", "Save &As"));
        ASSERT_TRUE(d.wait_window("Save As"));
        ASSERT_TRUE(FileDialogHasTheKeys(d));
        d.type(saved);
        d.key("Return");
        ASSERT_TRUE(d.wait_ui([&] { return fs::exists(saved); }));
        const std::string text = ReadAll(saved);
        EXPECT_EQ(Wires(text), 8) << text;
        EXPECT_EQ(text.find(" free"), std::string::npos) << text;
        ASSERT_TRUE(ClickMenuPath(d, "&File", "&Close"));
        ASSERT_TRUE(d.wait_ui([this] { return FindView() == nullptr; }));
        ASSERT_TRUE(ClickMenuPath(d, "&File", "&Open"));
        ASSERT_TRUE(FileDialogHasTheKeys(d));
        d.type(saved);
        d.key("Return");
        HWND again = nullptr;
        ASSERT_TRUE(d.wait_ui([&] { return (again = FindView()) != nullptr; }));
        view_ = again;
        EXPECT_EQ(Records(Written(d, "modem_again.sch")), Records(text));
        if (HasFailure()) d.save_screen(BRV_BINARY_DIR "/schemar_x_modem.png");
    });
    // Netlisted by the system netlister, and read by the engine without a message.
    const std::string lib = std::string(BRV_SOURCE_DIR) + "/homeset/lib";
    const std::string cmd = std::string(BRV_BINARY_DIR) + "/bin/sch2wz -p \".+" + lib + "\" \"" + saved + "\"";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << ReadAll(Work("modem.log"));
    const std::string sph = ReadAll(Work("modem.sph"));
    const auto n = Nodes(sph);
    ASSERT_TRUE(n.count("bsrc1") && n.count("pskmod1") && n.count("glpf1") && n.count("awgn1") && n.count("awgn2") &&
                n.count("pskdem1") && n.count("berp1"))
        << sph;
    EXPECT_EQ(n.at("pskmod1")[0], n.at("bsrc1")[0]) << sph;
    EXPECT_EQ(n.at("berp1")[1], n.at("bsrc1")[0]) << sph;
    EXPECT_EQ(n.at("berp1")[0], n.at("pskdem1")[2]) << sph;
    EXPECT_NE(sph.find("NB = 200"), std::string::npos) << sph;
    EXPECT_NE(sph.find("NAME = BER"), std::string::npos) << sph;
    ASSERT_EQ(SysInitializeEngine(Work("").c_str(), EngineSaid), 1);
    const std::string path = Work("modem.sph");
    ASSERT_EQ(fm_open(path.c_str()), 0);
    g_engineSaid.clear();
    EXPECT_EQ(SysParsing(sph.c_str(), path.c_str(), EngineSaid), 0) << sph;
    for (const std::string& m : g_engineSaid) ADD_FAILURE() << m;
    EXPECT_EQ(fm_close(), 0);
    SysCloseEngine();
}

// The text of the tool tip on the screen, or empty while none shows.
std::string ShownTip() {
    std::string text;
    EnumWindows(
        [](HWND w, LPARAM lp) -> BOOL {
            char cls[64] = "";
            GetClassName(w, cls, sizeof cls);
            if (std::string(cls) != kToolTipClass || !IsWindowVisible(w)) return TRUE;
            char t[256] = "";
            GetWindowText(w, t, sizeof t);
            *reinterpret_cast<std::string*>(lp) = t;
            return FALSE;
        },
        LPARAM(&text));
    return text;
}

TEST_F(DrawingOnScreen, APartButtonNamesItsPartInItsTipAndTheStatusBar) {
    Run([&](xdrv::Driver& d) {
        ASSERT_TRUE(NewSchematic(d));
        for (auto [button, name] : {std::pair<UINT, const char*>{14172, "Bit source"},
                                    {14112, "Bit pattern generator"},
                                    {14124, "Gaussian low-pass filter"}}) {
            SCOPED_TRACE(name);
            const POINT b = Button(d, button);
            ASSERT_GE(b.x, 0);
            d.move(b.x, b.y - 3);
            d.move(b.x, b.y);
            EXPECT_TRUE(d.wait_ui([&] { return ShownTip() == name; })) << d.query<std::string>(ShownTip);
            EXPECT_TRUE(d.wait_ui([&] { return Frame()->StatusPane()->GetPaneText(0) == name; })) << Pane(d, 0);
        }
    });
}

// The text of a PDF file as a viewer lays it out (pdftotext, poppler-utils).
std::string PdfText(const std::string& path) {
    std::string text;
    if (std::FILE* p = popen(("pdftotext -layout '" + path + "' - 2>/dev/null").c_str(), "r")) {
        char buf[4096];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) text.append(buf, n);
        pclose(p);
    }
    return text;
}

// The Info button of the Properties dialog of a part placed from the RF Parts menu opens the
// part's page, which lists its element's parameters with their defaults, units, whether they must
// be given and the range the engine takes.
TEST_F(DrawingOnScreen, TheInfoButtonOpensThePagesOfTheEnginesParameters) {
    const std::string opened = env.recordingOpener();
    Run([&](xdrv::Driver& d) {
        ASSERT_TRUE(NewSchematic(d));
        for (auto [item, page] : {std::pair<const char*, const char*>{"Amplifier", "marro/amp.pdf"},
                                  {"Butterworth band-pass filter", "marro/bbpf.pdf"}}) {
            SCOPED_TRACE(item);
            const std::string menu = std::string(item) == "Amplifier" ? "&Amplifiers and Mixers" : "&Filters";
            PlaceFromMenu(d, {"RF &Parts", menu, item}, 224, 480, -32, -16, [&](HWND dlg) {
                const size_t before = env.lines(opened).size();
                ASSERT_TRUE(d.click_dlg_item(dlg, PROP_ITEM_INFO));
                ASSERT_TRUE(d.wait_ui([&] { return env.lines(opened).size() > before; }, 10000));
                const std::string file = env.lines(opened).back();
                EXPECT_NE(file.find(page), std::string::npos) << file;
            });
            ASSERT_FALSE(HasFailure());
        }
    });
    const std::vector<std::string> files = env.lines(opened);
    ASSERT_EQ(files.size(), 2u);
    const std::string amp = PdfText(files[0]), filter = PdfText(files[1]);
    for (const char* row :
         {"Netlist keyword: AMP*, 1 input and 1 output", "MS21                 1R           ratio   no",
          "MS12                 1R", "NF                   0DB", "0 to 1e+20"})
        EXPECT_NE(amp.find(row), std::string::npos) << row << "\n" << amp;
    for (const char* row : {"FL                   0HZ          Hz      yes             above 0",
                            "FU                   0HZ          Hz      yes             above FL"})
        EXPECT_NE(filter.find(row), std::string::npos) << row << "\n" << filter;
}

// A value typed in the Properties dialog that its element's range refuses is named with the range
// the engine takes, at once and again at OK; the dialog stays with the value until it is mended.
TEST_F(DrawingOnScreen, AValueOutOfItsRangeIsRefusedInThePropertiesDialog) {
    const std::string range = "PERIOD takes from 1 to 32.";
    Run([&](xdrv::Driver& d) {
        ASSERT_TRUE(d.wait_window("Brevinor"));
        HWND v = NewSchematic(d);
        ASSERT_TRUE(v);
        Place(d, 14112, 224, 480, -32, -16, [&](HWND dlg) {  // bit pattern generator
            Type(d, dlg, "PERIOD", "99");
            std::string said = BoxText(d);
            EXPECT_NE(said.find("BGEN"), std::string::npos) << said;
            EXPECT_NE(said.find(range), std::string::npos) << said;
            d.key("Return");
            ASSERT_TRUE(d.wait_ui([] { return !qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); }));
            ASSERT_TRUE(d.click_dlg_item(dlg, PROP_ITEM_OK));
            said = BoxText(d);
            EXPECT_NE(said.find(range), std::string::npos) << said;
            d.key("Return");
            ASSERT_TRUE(d.wait_ui([] { return !qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); }));
            EXPECT_TRUE(d.query<bool>([dlg] { return IsWindow(dlg) && IsWindowVisible(dlg); }));
            Type(d, dlg, "PERIOD", "8");
        });
        EXPECT_NE(Written(d, "bgen.sch").find("PERIOD:8"), std::string::npos);
        if (HasFailure()) d.save_screen(BRV_BINARY_DIR "/schemar_x_range.png");
    });
}

TEST_F(DrawingOnScreen, AnalyseWithNoSimulatorRunningSaysSoAtOnce) {
    Run([&](xdrv::Driver& d) {
        HWND v = OpenWithKeys(d, "sys_top.sch");
        ASSERT_NE(v, nullptr);
        d.type(":analyse");
        d.key("Return");
        // The system netlister writes the netlist; no simulator is there to take it.
        EXPECT_TRUE(d.wait_ui([&] {
            return MessagesNow().find("Error: Failed to spawn application") != std::string::npos;
        })) << Messages(d);
        EXPECT_TRUE(fs::exists(Work("sys_top.sph"))) << Messages(d);
    });
}

// A text made with ":text": the Choose Text Style dialog takes its words and size from the
// keyboard (Tab to the size), and the text is placed at the digitised point.
TEST_F(DrawingOnScreen, ATextIsWrittenInTheTextStyleDialog) {
    Run([&](xdrv::Driver& d) {
        HWND v = OpenWithKeys(d, "amp.sch");
        ASSERT_NE(v, nullptr);
        view_ = v;
        d.type(":point 96 96;:text");
        d.key("Return");
        ASSERT_TRUE(d.wait_window("Choose Text Style"));
        HWND dlg = d.query<HWND>([] { return FindWindow(nullptr, "Choose Text Style"); });
        ASSERT_TRUE(d.wait_ui([dlg] { return GetFocus() == GetDlgItem(dlg, 64); }));
        d.type("GAIN_STAGE");
        d.key("Tab");
        ASSERT_TRUE(d.wait_ui([dlg] {
            HWND f = GetFocus();
            return f == GetDlgItem(dlg, 248) || IsChild(GetDlgItem(dlg, 248), f);
        }));
        d.key("ctrl+a");
        d.type("150");
        ASSERT_TRUE(d.click_dlg_item(dlg, IDOK));
        ASSERT_TRUE(d.wait_no_window("Choose Text Style"));
        const std::string text = Written(d, "amp_text.sch");
        EXPECT_NE(text.find("GAIN_STAGE"), std::string::npos) << text;
        EXPECT_NE(text.find(" 150 "), std::string::npos) << text;
    });
}

namespace {

// The editor's commands from the buttons of the miscellaneous pane: the rule check, finding
// symbols and properties, descending into a part's schematic and coming back.
class CommandsOnScreen : public DrawingOnScreen {
protected:
    void Click(xdrv::Driver& d, UINT button) {
        const POINT b = Button(d, button);
        ASSERT_GE(b.x, 0) << "no button " << button;
        d.click(b.x, b.y);
    }
    // The editor's request for a text, answered as typed.
    void Answer(xdrv::Driver& d, const std::string& text) {
        ASSERT_TRUE(d.wait_window("Brevinor Schematic Editor"));
        HWND dlg = d.query<HWND>([] { return FindWindow(nullptr, "Brevinor Schematic Editor"); });
        ASSERT_TRUE(d.click_dlg_item(dlg, 61));
        d.wait_ui([dlg] { return GetFocus() == GetDlgItem(dlg, 61); });
        d.type(text);
        d.key("Return");
        ASSERT_TRUE(d.wait_no_window("Brevinor Schematic Editor"));
    }
    // The title of the editor window in front (on the UI thread).
    static std::string FrontNow() {
        for (QWidget* w : QApplication::allWidgets())
            if (auto* area = qobject_cast<QMdiArea*>(w); area && area->activeSubWindow())
                return area->activeSubWindow()->windowTitle().toStdString();
        return std::string();
    }
    static std::string Front(xdrv::Driver& d) {
        return d.query<std::string>([] { return FrontNow(); });
    }
    // The instance records of the design that hold a property, as the editor writes them.
    std::vector<std::string> Holding(xdrv::Driver& d, HWND v, const std::string& property) {
        view_ = v;
        std::vector<std::string> out;
        for (const std::string& r : Records(Written(d, "marked.sch")))
            if (r.rfind("use ", 0) == 0 && r.find(property) != std::string::npos)
                out.push_back(r.substr(0, r.find('\n')));
        return out;
    }
};

}  // namespace

TEST_F(CommandsOnScreen, TheRuleCheckButtonMarksTheFindingsAndCountsThem) {
    Run([&](xdrv::Driver& d) {
        HWND v = OpenWithKeys(d, "rfchain.sch");
        ASSERT_NE(v, nullptr);
        const QImage before = Picture(d, v);
        Click(d, 9000);
        std::string said;
        ASSERT_TRUE(d.wait_ui([&] {
            said = MessagesNow();
            return said.find("errors or warnings found") != std::string::npos;
        })) << said;
        // The shunt resistor's open wire ends are found; the markers are drawn and written.
        EXPECT_NE(said.find("QC/ERC: "), std::string::npos) << said;
        EXPECT_EQ(said.find("QC/ERC: 0 errors"), std::string::npos) << said;
        EXPECT_FALSE(Picture(d, v) == before);
        const std::vector<std::string> marked = Holding(d, v, "(ERC)warn");
        ASSERT_FALSE(marked.empty());
        EXPECT_NE(marked[0].find(" R1"), std::string::npos) << marked[0];
        if (HasFailure()) d.save_screen(BRV_BINARY_DIR "/schemar_x_erc.png");
    });
}

TEST_F(CommandsOnScreen, FindSymbolAndFindPropertySelectWhatTheyAreAskedFor) {
    Run([&](xdrv::Driver& d) {
        HWND v = OpenWithKeys(d, "lev_top.sch");
        ASSERT_NE(v, nullptr);
        // What is selected takes a property the test can find in the written file.
        Click(d, 9004);
        Answer(d, "P1");
        Command(d, v, ":property A FOUND:label");
        EXPECT_EQ(Holding(d, v, "FOUND:label"), std::vector<std::string>{"use pair 190 14 100 0 P1"});
        Click(d, 9006);
        Answer(d, "Label:src1");
        Command(d, v, ":property A FOUND:prop");
        EXPECT_EQ(Holding(d, v, "FOUND:prop"), std::vector<std::string>{"use suso 90 -86 100 0 S9"});
        if (HasFailure()) d.save_screen(BRV_BINARY_DIR "/schemar_x_find.png");
    });
}

TEST_F(CommandsOnScreen, APartFoundIsDescendedIntoAndReturnedFrom) {
    Run([&](xdrv::Driver& d) {
        HWND v = OpenWithKeys(d, "lev_top.sch");
        ASSERT_NE(v, nullptr);
        EXPECT_NE(Front(d).find("lev_top"), std::string::npos) << Front(d);
        Click(d, 9004);
        Answer(d, "P1");
        Click(d, 9010);
        EXPECT_TRUE(d.wait_ui([] { return FrontNow().find("pair") != std::string::npos; })) << Front(d);
        // Back to the design it came from, from the pair's own window.
        Click(d, 9112);
        EXPECT_TRUE(d.wait_ui([] { return FrontNow().find("lev_top") != std::string::npos; })) << Front(d);
        if (HasFailure()) d.save_screen(BRV_BINARY_DIR "/schemar_x_subedit.png");
    });
}

// ":linestyle" on the selected lines: a colour clicked in the Line Style dialog's list is the
// colour the wires are drawn in.
TEST_F(DrawingOnScreen, TheLineStyleDialogGivesTheSelectedLinesTheirColour) {
    Run([&](xdrv::Driver& d) {
        HWND v = OpenWithKeys(d, "amp.sch");
        ASSERT_NE(v, nullptr);
        const auto reds = [&] {
            const QImage shown = Picture(d, v);
            int n = 0;
            for (int y = 0; y < shown.height(); ++y)
                for (int x = 0; x < shown.width(); ++x) n += (shown.pixel(x, y) & 0xFFFFFF) == 0xFF0000;
            return n;
        };
        const int before = reds();
        d.type(":point -5000 -5000;:point 5000 5000;:areaselect;:linestyle");
        d.key("Return");
        ASSERT_TRUE(d.wait_window("Line Style"));
        HWND dlg = d.query<HWND>([] { return FindWindow(nullptr, "Line Style"); });
        const POINT at = d.query<POINT>([dlg] {
            HWND list = GetDlgItem(dlg, 1179);
            const int h = int(SendMessage(list, LB_GETITEMHEIGHT, 0, 0));
            POINT p{20, 2 * h + h / 2};  // "Light Red:"
            ClientToScreen(list, &p);
            return p;
        });
        d.click(at.x, at.y);
        ASSERT_TRUE(d.wait_ui([dlg] { return SendDlgItemMessage(dlg, 1179, LB_GETCURSEL, 0, 0) == 2; }));
        ASSERT_TRUE(d.click_dlg_item(dlg, IDOK));
        ASSERT_TRUE(d.wait_no_window("Line Style"));
        d.type(":unselect");
        d.key("Return");
        int after = reds();
        for (int i = 0; i < 20 && after <= before + 50; ++i) after = reds();
        EXPECT_GT(after, before + 50);
    });
}

// The View page of Preferences: a zoom factor typed and saved is in the start-up file.
TEST_F(DrawingOnScreen, TheViewPageOfPreferencesStoresTheZoomFactor) {
    Run(
        [&](xdrv::Driver& d) {
            HWND v = OpenWithKeys(d, "amp.sch");
            ASSERT_NE(v, nullptr);
            d.type(":option");
            d.key("Return");
            ASSERT_TRUE(d.wait_window("Preferences"));
            HWND dlg = nullptr;
            ASSERT_TRUE(d.wait_ui([&] { return (dlg = FindWindow(nullptr, "Preferences")) != nullptr; }));
            d.on_ui([&] { SendMessage(GetDlgItem(dlg, 104), TABM_SELECT, 7, 1); });  // View
            HWND field = nullptr;
            ASSERT_TRUE(d.wait_ui([&] { return (field = Descendant(dlg, 229)) && IsWindowVisible(field); }));
            EXPECT_EQ(d.query<std::string>([&] { return GetWindowTextString(field); }), "1.5");
            ASSERT_TRUE(d.click_hwnd(field));
            ASSERT_TRUE(d.wait_ui([&] { return GetFocus() == field || IsChild(field, GetFocus()); }));
            d.key("ctrl+a");
            d.type("2.5");
            ASSERT_TRUE(d.click_dlg_item(dlg, 102));  // &Save
            ASSERT_TRUE(d.click_dlg_item(dlg, IDOK));
            ASSERT_TRUE(d.wait_no_window("Preferences"));
        },
        60000);
    ASSERT_FALSE(HasFailure());
    Frame()->SendMessage(WM_CLOSE);
    app->ExitInstance();
    app.reset();
    const std::string rc = ReadAll(home + "/durodid.rc");
    EXPECT_NE(rc.find("zoomin 2.5"), std::string::npos) << rc;
}

namespace {

// The record of one instance, by its name, in what the editor writes.
std::string RecordOf(const std::string& text, const std::string& name) {
    for (const std::string& r : Records(text))
        if (r.rfind("use ", 0) == 0 && r.find(" " + name + "\n") != std::string::npos) return r;
    return "";
}

}  // namespace

TEST_F(DrawingOnScreen, PartsAreSelectedMovedTurnedMirroredAndDeletedWithTheMouseAndEachIsUndone) {
    Run([&](xdrv::Driver& d) {
        ASSERT_TRUE(NewSchematic(d));
        Place(d, 14124, 256, 320, -32, -16);  // low-pass filter
        Place(d, 14110, 512, 320, -32, -16);  // noise
        const std::string first = Written(d, "first.sch");
        const std::string filter = RecordOf(first, "mrglpf#0"), noise = RecordOf(first, "mrawgn#1");
        ASSERT_FALSE(filter.empty()) << first;
        ASSERT_FALSE(noise.empty()) << first;
        const auto selected = [&](int n) {
            const std::string said = "  " + std::to_string(n) + " items selected";
            return d.wait_ui([&] { return MessagesNow().rfind(said, 0) == 0; });
        };
        // Each change, then Control+Z: the design as it was.
        const auto undone = [&](const char* what) {
            d.key("ctrl+z");
            ASSERT_TRUE(Idle(d)) << what;
            // A name of its own each time: writing over a file asks first.
            EXPECT_EQ(Records(Written(d, std::string("undone-") + what + ".sch")), Records(first)) << what;
        };
        // A click on the filter selects it alone; the Rotate and Mirror X buttons turn it alone.
        const POINT at = Screen(256, 320);
        d.click(at.x, at.y);
        ASSERT_TRUE(selected(1));
        for (const auto& [button, what] : {std::pair{1030u, "rotate"}, std::pair{1010u, "mirror"}}) {
            const POINT b = Button(d, button);
            ASSERT_GE(b.x, 0) << what;
            d.click(b.x, b.y);
            ASSERT_TRUE(Idle(d)) << what;
            const std::string now = Written(d, std::string(what) + ".sch");
            EXPECT_NE(RecordOf(now, "mrglpf#0"), filter) << what;
            EXPECT_EQ(RecordOf(now, "mrawgn#1"), noise) << what;
            undone(what);
        }
        // Dragged from its body, the selected filter moves by the drag; the noise stays.
        const POINT to = Screen(256 + 64, 320 - 96);
        d.drag(at.x, at.y, to.x, to.y);
        ASSERT_TRUE(Idle(d));
        const std::string moved = Written(d, "moved.sch");
        EXPECT_NE(RecordOf(moved, "mrglpf#0").find("xform 0 320 224"), std::string::npos) << moved;
        EXPECT_EQ(RecordOf(moved, "mrawgn#1"), noise);
        undone("move");
        // A rectangle dragged over empty space round both parts selects the two; Delete erases them.
        const POINT from = Screen(160, 416), over = Screen(608, 224);
        d.drag(from.x, from.y, over.x, over.y);
        ASSERT_TRUE(selected(2));
        ASSERT_TRUE(Idle(d));
        d.key("Delete");
        ASSERT_TRUE(Idle(d));
        const std::string erased = Written(d, "erased.sch");
        EXPECT_EQ(erased.find("\nuse "), std::string::npos) << erased;
        undone("delete");
        if (HasFailure()) d.save_screen(BRV_BINARY_DIR "/schemar_x_editing.png");
    });
}

TEST_F(DrawingOnScreen, AMoveOfWiresWithFreeEndsWarnsAndRingsOnce) {
    Run([&](xdrv::Driver& d) {
        ASSERT_TRUE(NewSchematic(d));
        Place(d, 14124, 512, 320, -32, -16);                          // low-pass filter
        for (int y : {128, 192, 256}) Wire(d, {{128, y}, {320, y}});  // three wires, nothing at their ends
        const POINT from = Screen(64, 448), over = Screen(640, 64);
        d.drag(from.x, from.y, over.x, over.y);
        ASSERT_TRUE(d.wait_ui([&] { return MessagesNow().rfind("  4 items selected", 0) == 0; })) << Messages(d);
        ASSERT_TRUE(Idle(d));
        const auto warnings = [&] {
            const std::string all = Messages(d);
            int n = 0;
            for (size_t at = all.find("leaving a wire with a free end"); at != std::string::npos;
                 at = all.find("leaving a wire with a free end", at + 1))
                ++n;
            return n;
        };
        const int warned = warnings();
        const unsigned rung = d.query<unsigned>([] { return MessageBeepCount(); });
        // The Move button, then a click where the set goes: a warning for each wire (the pane
        // shows a line written again as one) and one bell for the whole command.
        const POINT b = Button(d, 1016);
        ASSERT_GE(b.x, 0);
        d.click(b.x, b.y);
        ASSERT_TRUE(d.wait_ui([&] { return MessagesNow().rfind("Please position", 0) == 0; })) << Messages(d);
        const POINT to = Screen(512 + 64, 320 - 64);
        d.move(to.x, to.y);
        d.click(to.x, to.y);
        ASSERT_TRUE(Idle(d));
        EXPECT_EQ(warnings() - warned, 1) << Messages(d);
        EXPECT_EQ(Messages(d).rfind("Warning: leaving a wire with a free end", 0), 0u) << Messages(d);
        EXPECT_EQ(d.query<unsigned>([] { return MessageBeepCount(); }) - rung, 1u);
        if (HasFailure()) d.save_screen(BRV_BINARY_DIR "/schemar_x_free_ends.png");
    });
}

namespace {

// The tool panes docked at the top and shown, by their places on the screen, in rows from the
// top and left to right in each; and the MDI client's place.
struct PaneLayout {
    std::vector<std::vector<RECT>> rows;
    RECT client{};
    int width = 0;  // of the dock bar they lie in
};

}  // namespace

TEST_F(SchemarOnScreen, ToolPanesArePackedInRowsAndKeepTheirPlacesWhenTheEditorOpensAgain) {
    const auto layout = [this](xdrv::Driver& d) {
        return d.query<PaneLayout>([this] {
            PaneLayout out;
            std::vector<RECT> all;
            for (ControlBar* b : Frame()->ControlBars()) {
                if (!dynamic_cast<ToolBar*>(b) || !b->IsWindowVisible() || !b->m_pDockBar ||
                    b->m_pDockBar->m_bFloating || UINT(b->m_pDockBar->GetDlgCtrlID()) != IDW_DOCKBAR_TOP)
                    continue;
                RECT r{}, dock{};
                b->GetWindowRect(&r);
                b->m_pDockBar->GetWindowRect(&dock);
                out.width = int(dock.right - dock.left);
                all.push_back(r);
            }
            std::sort(all.begin(), all.end(),
                      [](const RECT& a, const RECT& b) { return a.top != b.top ? a.top < b.top : a.left < b.left; });
            for (const RECT& r : all) {
                if (out.rows.empty() || out.rows.back().front().top != r.top) out.rows.emplace_back();
                out.rows.back().push_back(r);
            }
            GetWindowRect(Frame()->m_hWndMDIClient, &out.client);
            return out;
        });
    };
    const auto text = [](const PaneLayout& l) {
        std::string s;
        for (const auto& row : l.rows) {
            for (const RECT& r : row)
                s += "[" + std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.right) + "x" +
                     std::to_string(r.bottom) + "] ";
            s += "\n";
        }
        return s + "client top " + std::to_string(l.client.top);
    };
    Run([&](xdrv::Driver& d) {
        HWND v = OpenNow(d, "amp.sch");
        ASSERT_NE(v, nullptr);
        d.settle(300);
        const PaneLayout first = layout(d);
        ASSERT_GE(first.rows.size(), 2u) << text(first);
        // Side by side: in a row each begins where the one before ends, none past the edge; a
        // row begins anew only where its first pane has no room at the end of the row above.
        for (size_t i = 0; i < first.rows.size(); ++i) {
            const auto& row = first.rows[i];
            for (size_t k = 1; k < row.size(); ++k) {
                EXPECT_GE(row[k].left, row[k - 1].right - 2) << text(first);
                EXPECT_LE(row[k].left, row[k - 1].right + 2) << text(first);
            }
            EXPECT_LE(row.back().right, first.client.right + 2) << text(first);
            if (i > 0) {
                EXPECT_LE(row.front().left, first.rows[0].front().left + 2) << text(first);
                EXPECT_GT(first.rows[i - 1].back().right + (row.front().right - row.front().left),
                          first.rows[0].front().left + first.width)
                    << text(first);
            }
        }
        // Closed and opened again, the panes come back where they were, and the client with them.
        d.on_ui([&] { SendMessage(GetParent(v), WM_CLOSE, 0, 0); });
        ASSERT_TRUE(d.wait_ui([&] { return FindView() == nullptr; }));
        ASSERT_NE(OpenNow(d, "amp.sch"), nullptr);
        d.settle(300);
        const PaneLayout again = layout(d);
        EXPECT_EQ(text(again), text(first));
        if (HasFailure()) d.save_screen(BRV_BINARY_DIR "/schemar_x_panes.png");
    });
}

// The schematic's own symbol from a prototype: Edit > Create Symbol on a schematic with two
// ports, the prototype chosen in the Get a symbol dialog, the symbol written with a pin per
// port; placed in another schematic and netlisted there.
TEST_F(DrawingOnScreen, ASymbolMadeFromThePortsIsPlacedAndNetlisted) {
    fs::remove(Work("amp.sym"));
    std::ofstream(Work("host.sch")) << "[schematic2]\nver 40\nuniq 0\n[tools]\n[detail]\n[cell use]\n[comments]\n";
    const std::string host = Work("host_amp.sch");
    Run([&](xdrv::Driver& d) {
        HWND v = OpenWithKeys(d, "amp.sch");
        ASSERT_NE(v, nullptr);
        ASSERT_TRUE(ClickMenuPath(d, "&Edit", "Create &Symbol"));
        ASSERT_TRUE(d.wait_window("Get a symbol"));
        HWND dlg = d.query<HWND>([] { return FindWindow(nullptr, "Get a symbol"); });
        // The two-pin prototype is offered and shown.
        EXPECT_TRUE(d.wait_ui([dlg] {
            char first[64] = "";
            SendDlgItemMessage(dlg, 290, LB_GETTEXT, 0, LPARAM(first));
            return std::string(first) == "block2.sym" && IsWindowVisible(GetDlgItem(dlg, 291));
        }));
        // Kept out of the symbol editor.
        ASSERT_TRUE(d.click_dlg_item(dlg, 293));
        ASSERT_TRUE(d.wait_ui([dlg] { return IsDlgButtonChecked(dlg, 293) == BST_UNCHECKED; }));
        ASSERT_TRUE(d.click_dlg_item(dlg, IDOK));
        ASSERT_TRUE(d.wait_no_window("Get a symbol"));
        ASSERT_TRUE(d.wait_ui([&] { return fs::exists(Work("amp.sym")); }));
        const std::string sym = ReadAll(Work("amp.sym"));
        EXPECT_NE(sym.find("port -60 0 100 0 in symbol"), std::string::npos) << sym;
        EXPECT_NE(sym.find("port 60 0 100 0 out symbol"), std::string::npos) << sym;
        EXPECT_NE(sym.find("l 100 7 0 0 0 amp\n"), std::string::npos) << sym;
        // Placed in another schematic, wired to a port of its own.
        ASSERT_TRUE(ClickMenuPath(d, "&File", "&Close"));
        ASSERT_TRUE(d.wait_ui([this] { return FindView() == nullptr; }));
        HWND h = OpenNow(d, "host.sch");
        ASSERT_TRUE(h);
        view_ = h;
        ASSERT_TRUE(d.click_hwnd(h));
        d.type(":point 200 0;:get amp X1");
        d.key("Return");
        // A placed part has its properties asked for.
        if (d.wait_window("Properties", 5000)) {
            HWND props = d.query<HWND>([] { return FindWindow(nullptr, "Properties"); });
            ASSERT_TRUE(d.click_dlg_item(props, PROP_ITEM_OK));
            ASSERT_TRUE(d.wait_no_window("Properties"));
        }
        ASSERT_TRUE(Idle(d));
        const std::string text = Written(d, "host_amp.sch");
        EXPECT_NE(text.find("use amp "), std::string::npos) << text << Messages(d);
        if (HasFailure()) d.save_screen(BRV_BINARY_DIR "/schemar_x_protosym.png");
    });
    const std::string lib = std::string(BRV_SOURCE_DIR) + "/homeset/lib";
    const std::string cmd = std::string(BRV_BINARY_DIR) + "/bin/sch2wz -p \".+" + lib + "\" \"" + host + "\"";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << ReadAll(Work("host_amp.log"));
    const std::string sph = ReadAll(Work("host_amp.sph"));
    // The schematic behind the symbol is the subcircuit the placed part calls.
    EXPECT_NE(sph.find("R1: R 2 1 R = 50 ;R1"), std::string::npos) << sph;
    EXPECT_NE(sph.find("R2: R 1 3 R = 75"), std::string::npos) << sph;
    EXPECT_NE(sph.find("\n amp 1 2 3 ;X1\n"), std::string::npos) << sph;
}

// Tools › Batch Processor once a schematic has been open (and closed, for the desktop's menus to
// come back) shows command mode's own dialog, not one of the editor's pages of its number.
TEST_F(SchemarOnScreen, TheBatchProcessorShowsItsOwnDialogOnceASchematicIsOpen) {
    Run([&](xdrv::Driver& d) {
        HWND v = OpenNow(d, "amp.sch");
        ASSERT_NE(v, nullptr);
        d.on_ui([&] { SendMessage(GetParent(v), WM_CLOSE, 0, 0); });
        ASSERT_TRUE(d.wait_ui([&] { return FindView() == nullptr; }));
        ASSERT_TRUE(ClickMenuPath(d, "&Tools", "&Batch Processor"));
        ASSERT_TRUE(d.wait_window("Brevinor Command"));
        HWND dlg = d.query<HWND>([] { return FindWindow(nullptr, "Brevinor Command"); });
        ASSERT_NE(dlg, nullptr);
        EXPECT_TRUE(d.query<bool>([&] {
            HWND edit = GetDlgItem(dlg, 1005);
            return edit && IsWindowVisible(edit) && GetDlgItem(dlg, 240) == nullptr;
        })) << "the dialog is not the command dialog";
        ASSERT_TRUE(d.click_dlg_item(dlg, IDCANCEL));
        EXPECT_TRUE(d.wait_no_window("Brevinor Command"));
        if (HasFailure()) d.save_screen(BRV_BINARY_DIR "/schemar_x_batch.png");
    });
}
