// The schematic editor on a real display, driven as a user drives it: a schematic opened from
// the shell's File menu with clicks and the file dialog, a wire drawn with the mouse, the view
// zoomed and panned with keys and scrolled with the scroll bar.
#include "x_fixture.h"

#include <QApplication>
#include <QFileDialog>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <fstream>
#include <sstream>

#include "edio.h"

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
    // The text of the message box that comes, once it has the keyboard; empty when none came.
    static std::string BoxText(xdrv::Driver& d) {
        std::string text;
        d.wait_ui([&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box) text = box->text().toStdString();
            return box && box->isActiveWindow();
        });
        return text;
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
        d.settle(200);
        return d.query<QImage>([&] {
            const QImage* i = GetWindowImage(view);
            return i ? i->copy() : QImage();
        });
    }
    HWND OpenNow(xdrv::Driver& d, const std::string& name) {
        d.on_ui([&] { app->OpenDocumentFile(Work(name).c_str()); });
        HWND v = nullptr;
        d.wait_ui([&] { return (v = FindView()) != nullptr; });
        d.settle(300);
        return v;
    }
    // Every line of Program Messages, newest first (on the UI thread).
    std::string MessagesNow() const {
        std::string all;
        if (Frame() && Frame()->OutputPane() && Frame()->OutputPane()->View())
            for (const std::string& l : Frame()->OutputPane()->View()->Lines()) all += l + "\n";
        return all;
    }
    std::string Messages(xdrv::Driver& d) {
        return d.query<std::string>([&] { return MessagesNow(); });
    }
};

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

int Wires(const std::string& text) {
    int n = 0;
    for (std::size_t at = text.find("\nw "); at != std::string::npos; at = text.find("\nw ", at + 1)) ++n;
    return n;
}

}  // namespace

TEST_F(SchemarOnScreen, OpensASchematicFromTheFileMenu) {
    Run([&](xdrv::Driver& d) {
        ASSERT_TRUE(d.wait_window("Brevinor"));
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
        ASSERT_TRUE(d.wait_window("Brevinor"));
        HWND v = OpenNow(d, "amp.sch");
        ASSERT_NE(v, nullptr);
        ASSERT_TRUE(d.click_hwnd(v));
        const QImage before = Picture(d, v);
        DrawWire(d, v);
        EXPECT_FALSE(Picture(d, v) == before);
        const std::string out = Work("drawn.sch");
        d.on_ui([&] { SendMessage(v, VM_TEXT_COMMAND, 0, LPARAM((":write " + out).c_str())); });
        EXPECT_EQ(Wires(ReadAll(out)), Wires(ReadAll(Work("amp.sch"))) + 1);
    });
}

TEST_F(SchemarOnScreen, ZoomsAndPansWithKeysAndScrollsWithTheBar) {
    Run([&](xdrv::Driver& d) {
        ASSERT_TRUE(d.wait_window("Brevinor"));
        HWND v = OpenNow(d, "top.sch");
        ASSERT_NE(v, nullptr);
        ASSERT_TRUE(d.click_hwnd(v));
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
        ASSERT_TRUE(d.wait_window("Brevinor"));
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
        ASSERT_TRUE(d.wait_window("Brevinor"));
        const std::string file = Work("amp.sch");
        const int before = Wires(ReadAll(file));
        HWND v = OpenNow(d, "amp.sch");
        ASSERT_NE(v, nullptr);
        ASSERT_TRUE(d.click_hwnd(v));
        DrawWire(d, v);
        d.key("ctrl+s");
        EXPECT_TRUE(d.wait_ui([&] { return Wires(ReadAll(file)) == before + 1; })) << "Ctrl+S did not save";
        d.key("ctrl+q");
        EXPECT_TRUE(d.wait_ui([&] { return MessagesNow().find("'Ctrl+Q': No such command") != std::string::npos; }));
        const std::string said = Messages(d);
        for (char raw : {'\x11', '\x13'}) EXPECT_EQ(said.find(raw), std::string::npos) << said;
    });
}

// After the Batch Processor was opened and closed, a changed schematic is not saved without a
// question: File > Close asks, and Cancel keeps the window and the file as they were.
TEST_F(SchemarOnScreen, AfterTheBatchProcessorClosesAChangedSchematicIsNotSavedUnasked) {
    Run([&](xdrv::Driver& d) {
        ASSERT_TRUE(d.wait_window("Brevinor"));
        ASSERT_TRUE(ClickMenuPath(d, "&Tools", "&Batch Processor"));
        ASSERT_TRUE(d.wait_window("Brevinor Command"));
        HWND batch = d.query<HWND>([] { return FindWindow(nullptr, "Brevinor Command"); });
        ASSERT_TRUE(d.click_dlg_item(batch, IDCANCEL));
        ASSERT_TRUE(d.wait_no_window("Brevinor Command"));

        const std::string file = Work("amp.sch");
        const std::string before = ReadAll(file);
        HWND v = OpenNow(d, "amp.sch");
        ASSERT_NE(v, nullptr);
        ASSERT_TRUE(d.click_hwnd(v));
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
        ASSERT_TRUE(d.wait_window("Brevinor"));
        ASSERT_TRUE(ClickMenuPath(d, "&Tools", "&Batch Processor"));
        ASSERT_TRUE(d.wait_window("Brevinor Command"));
        HWND v = OpenNow(d, "gone/amp.sch");
        ASSERT_NE(v, nullptr);
        ASSERT_TRUE(d.click_hwnd(v));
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
        ASSERT_TRUE(d.wait_window("Brevinor"));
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
        ASSERT_TRUE(d.wait_window("Brevinor"));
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
        ASSERT_TRUE(d.wait_window("Brevinor"));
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
        ASSERT_TRUE(d.wait_window("Brevinor"));
        ASSERT_NE(OpenNow(d, "amp.sch"), nullptr);
        ASSERT_TRUE(ClickMenuPath(d, "&Help", "&Help Topics"));
        EXPECT_TRUE(d.wait_ui([&] { return env.lines(opened).size() == 1; })) << "nothing opened";
        const std::vector<std::string> lines = env.lines(opened);
        if (!lines.empty()) EXPECT_EQ(PathFileName(lines[0]), "brevinor.pdf");
    });
}

// A schematic opened fresh, and again after Zoom All, is wholly in view: nothing of it is
// drawn on the view's outermost pixels, with the grid off so that only the design is drawn.
TEST_F(SchemarOnScreen, ASchematicIsWhollyInViewWhenOpenedAndAfterZoomAll) {
    Run([&](xdrv::Driver& d) {
        ASSERT_TRUE(d.wait_window("Brevinor"));
        for (const char* name : {"lev_top.sch", "sys_top.sch", "amp.sch"}) {
            SCOPED_TRACE(name);
            HWND v = OpenNow(d, name);
            ASSERT_NE(v, nullptr);
            d.on_ui([&] { SendMessage(v, VM_TEXT_COMMAND, 0, LPARAM(":set gridon NO;:redraw")); });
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
            d.on_ui([&] { SendMessage(v, VM_TEXT_COMMAND, 0, LPARAM(":set gridon YES")); });
        }
        if (HasFailure()) d.save_screen(BRV_BINARY_DIR "/schemar_x_zoom_all.png");
    });
}

// The mouse wheel scrolls the schematic as its scroll bar does: down and back up again.
TEST_F(SchemarOnScreen, TheMouseWheelScrollsTheView) {
    Run([&](xdrv::Driver& d) {
        ASSERT_TRUE(d.wait_window("Brevinor"));
        HWND v = OpenNow(d, "top.sch");
        ASSERT_NE(v, nullptr);
        ASSERT_TRUE(d.click_hwnd(v));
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
        ASSERT_TRUE(d.wait_window("Brevinor"));
        HWND v = OpenNow(d, "amp.sch");
        ASSERT_NE(v, nullptr);
        ASSERT_TRUE(d.click_hwnd(v));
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
