// The road from a project to its netlist on a real display, as a user takes it: File › New
// makes a project around the sys_top hierarchy through the project dialog, the pane shows its
// tree, a double click opens a schematic of the tree in the schematic editor, Project › Update
// Project netlists it into the simulator's netlist document, whose system netlist the engine
// reads without a message; the project closes and opens again with its windows where they were.
// Then the project's own dialogs as the user meets them: Delete Project beside another
// project's files, the import type dialog a filter tool's request brings up, and the Error
// Checking Result dialog after Project › Electrical Rules Check.
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTreeWidget>
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>

#include "link_partner.h"
#include "pdfinfo.h"
#include "plat/app/controls.h"
#include "plat/app/treeview.h"
#include "plat/menu.h"
#include "project_fixture.h"
#include "xdriver.h"

using namespace plat;
using namespace prjtest;

namespace {

class ProjectOnScreen : public ShellWithProject {
protected:
    bool OnScreen() const override { return true; }

    void Run(const std::function<void(xdrv::Driver&)>& script) {
        xdrv::RunScript(
            [&](xdrv::Driver& d) {
                script(d);
                if (HasFailure()) d.save_screen(BRV_BINARY_DIR "/project_x_road.png");
                d.on_ui([this] { done = true; });
            },
            [this] {
                ASSERT_TRUE(Start());
                xdrv::PumpUntil(done, [this](MSG* m) { return app->PreTranslateMessage(m); });
            },
            60000);
    }
    // Opens a popup of the menu bar and clicks its item.
    bool ClickMenu(xdrv::Driver& d, const std::string& popup, const std::string& item) {
        const HMENU bar = d.query<HMENU>([&] { return GetMenu(Main()); });
        int index = -1;
        d.on_ui([&] {
            for (int i = 0; i < GetMenuItemCount(bar); ++i) {
                char label[64] = "";
                GetMenuString(bar, UINT(i), label, sizeof label, MF_BYPOSITION);
                if (std::string(label) == popup) index = i;
            }
        });
        if (index < 0 || !d.click_menu_item(Main(), bar, popup)) return false;
        const HMENU sub = d.query<HMENU>([&] { return GetSubMenu(bar, index); });
        return d.click_menu_item(Main(), sub, item);
    }
    HWND Dialog(xdrv::Driver& d, const char* title) {
        HWND found = nullptr;
        d.wait_ui([&] { return (found = FindWindow(nullptr, title)) != nullptr; });
        return found;
    }
    // The screen point in the middle of a tree item's label.
    POINT ItemOnScreen(xdrv::Driver& d, const std::string& text) {
        POINT p{-1, -1};
        d.wait_ui([&] {
            HWND tree = ProjectWindow();
            if (!tree) return false;
            for (HTREEITEM i = reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0)); i;
                 i = reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_GETNEXTITEM, TVGN_NEXTVISIBLE, LPARAM(i)))) {
                RECT r{};
                std::memcpy(static_cast<void*>(&r), &i, sizeof i);
                if (ItemText(tree, i) != text || !SendMessage(tree, TVM_GETITEMRECT, TRUE, LPARAM(&r))) continue;
                p = POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
                ClientToScreen(tree, &p);
                return true;
            }
            return false;
        });
        return p;
    }
    // The editor frames with their places on the screen, by title (on the UI thread).
    std::map<std::string, RECT> EditorFrames() const {
        std::map<std::string, RECT> out;
        for (HWND v : EditorViews()) {
            HWND f = GetParent(v);
            char title[256] = "";
            GetWindowText(f, title, sizeof title);
            // Where the MDI client has it: tool panes laid out anew may move the client itself.
            RECT r{};
            GetWindowRect(f, &r);
            MapWindowPoints(nullptr, GetParent(f), reinterpret_cast<POINT*>(&r), 2);
            out[title] = r;
        }
        return out;
    }
    std::map<std::string, RECT> EditorFrames(xdrv::Driver& d) {
        return d.query<std::map<std::string, RECT>>([&] { return EditorFrames(); });
    }
    // Clicks a button of the message box that says `part`, once it has the keyboard.
    bool AnswerBox(xdrv::Driver& d, const std::string& part, QMessageBox::StandardButton which) {
        QPoint at(-1, -1);
        const bool up = d.wait_ui([&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isActiveWindow() || box->text().toStdString().find(part) == std::string::npos)
                return false;
            QAbstractButton* b = box->button(which);
            if (!b || !b->isVisible()) return false;
            at = b->mapToGlobal(b->rect().center());
            return true;
        });
        if (!up) return false;
        d.click(at.x(), at.y());
        return true;
    }
    // The lines of a dialog's list box (on the UI thread).
    static std::vector<std::string> ListLines(HWND dlg, int id) {
        std::vector<std::string> out;
        const int n = int(SendDlgItemMessage(dlg, id, LB_GETCOUNT, 0, 0));
        for (int i = 0; i < n; ++i) {
            char buf[512] = "";
            SendDlgItemMessage(dlg, id, LB_GETTEXT, WPARAM(i), LPARAM(buf));
            out.emplace_back(buf);
        }
        return out;
    }
    static int Count(const std::vector<std::string>& lines, const std::string& part) {
        int n = 0;
        for (const std::string& l : lines) n += l.find(part) != std::string::npos;
        return n;
    }
    // A project of the work folder opened, its top level in the editor.
    bool OpenProject(xdrv::Driver& d, const std::string& name, const std::string& topLevel) {
        d.on_ui([&] { app->OpenDocumentFile(WriteProject(name, topLevel).c_str()); });
        const bool open =
            d.wait_ui([&] { return ProjectWindow("ProjectCmdUI") != nullptr && EditorViews().size() == 1; }, 20000);
        d.settle(300);
        return open;
    }
    bool done = false;
};

TEST_F(ProjectOnScreen, NewProjectTreeSchematicNetlistAndReopen) {
    Set("Settings", "ShowCmd", "9");  // editor windows side by side, each with a place of its own
    Run([&](xdrv::Driver& d) {
        ASSERT_TRUE(d.wait_window("Brevinor"));
        ASSERT_TRUE(d.wait_ui([&] { return ProjectWindow() != nullptr; }));  // the session project
        d.settle(300);

        // File › New, the project type, OK: the project dialog.
        ASSERT_TRUE(ClickMenu(d, "&File", "&New"));
        HWND chooser = Dialog(d, "New");
        ASSERT_TRUE(chooser);
        const int index = d.query<int>(
            [&] { return int(SendDlgItemMessage(chooser, 100, LB_FINDSTRINGEXACT, WPARAM(-1), LPARAM("Project"))); });
        ASSERT_GE(index, 0);
        d.key("Home");
        for (int i = 0; i < index; ++i) d.key("Down");
        ASSERT_TRUE(d.click_dlg_item(chooser, IDOK));
        HWND dlg = Dialog(d, "New Project");
        ASSERT_TRUE(dlg);
        ASSERT_TRUE(d.wait_window("New Project"));
        d.settle(300);
        // The name fills the top level and the location; the top level is typed over.
        ASSERT_TRUE(d.click_dlg_item(dlg, 456));
        d.type("systop");
        ASSERT_TRUE(d.wait_ui([&] { return GetDlgItemTextString(dlg, 457) == "systop"; }));
        ASSERT_TRUE(d.click_dlg_item(dlg, 457));
        d.key("ctrl+a");
        d.type(Work("sys_top.sch"));
        ASSERT_TRUE(d.wait_ui([&] { return GetDlgItemTextString(dlg, 457) == Work("sys_top.sch"); }));
        const std::string location = d.query<std::string>([&] { return GetDlgItemTextString(dlg, 459); });
        EXPECT_EQ(location, home + "/systop");
        ASSERT_TRUE(d.click_dlg_item(dlg, 26820));  // "&Create"
        ASSERT_TRUE(d.wait_no_window("New Project"));

        // The pane shows the tree; the top level opened in the editor.
        ASSERT_TRUE(d.wait_ui([&] { return ProjectWindow("ProjectCmdUI") != nullptr; }));
        ASSERT_TRUE(d.wait_ui([&] {
            return TreeTexts() == std::vector<std::string>{"systop - [Marrowel]", "  rfchain  [X1]"};
        })) << "tree: "
            << d.query<std::string>([&] {
                   std::string all;
                   for (const std::string& t : TreeTexts()) all += t + "|";
                   return all;
               });
        EXPECT_TRUE(d.query<bool>([&] { return IsWindowVisible(ProjectWindow()) != 0; }));
        EXPECT_TRUE(fs::exists(home + "/systop/systop.ssp"));
        ASSERT_TRUE(d.wait_ui([&] { return EditorViews().size() == 1; }));

        // A double click on the sub-schematic opens it in the editor.
        const POINT item = ItemOnScreen(d, "rfchain  [X1]");
        ASSERT_GE(item.x, 0);
        d.click(item.x, item.y, 1, 2);
        ASSERT_TRUE(d.wait_ui([&] { return EditorViews().size() == 2; }));
        ASSERT_TRUE(d.wait_ui([&] {
            for (const auto& [title, r] : EditorFrames())
                if (title.find("rfchain") != std::string::npos) return true;
            return false;
        }));

        // Project › Update Project: the netlist document holds the system netlist.
        ASSERT_TRUE(ClickMenu(d, "&Project", "&Update Project"));
        const std::string netlistFile = home + "/systop/systop.sph";
        ASSERT_TRUE(d.wait_ui([&] { return NetlistText().find("*Circuit file: ") != std::string::npos; }, 20000));
        const std::string netlist = d.query<std::string>([&] { return NetlistText(); });
        EXPECT_EQ(netlist, ReadAll(netlistFile));
        d.on_ui([&] { ExpectEngineReads(netlist, netlistFile); });

        // Closed and opened again, the project brings its windows back where they were.
        const std::map<std::string, RECT> before = EditorFrames(d);
        ASSERT_EQ(before.size(), 2u);
        // The tool panes above come back where they were: the client under them stays put.
        const auto client = [&] {
            return d.query<RECT>([&] {
                RECT r{};
                GetWindowRect(Frame()->m_hWndMDIClient, &r);
                return r;
            });
        };
        const RECT clientBefore = client();
        ASSERT_TRUE(ClickMenu(d, "&File", "Close &Project"));
        ASSERT_TRUE(d.wait_ui([&] { return ProjectWindow("ProjectCmdUI") == nullptr && EditorViews().empty(); }));
        ASSERT_TRUE(ClickMenu(d, "&File", "Open &Project"));
        ASSERT_TRUE(d.wait_window("Open"));
        d.settle(300);
        d.type(home + "/systop/systop.ssp");
        d.key("Return");
        ASSERT_TRUE(d.wait_ui([&] { return ProjectWindow("ProjectCmdUI") != nullptr && EditorViews().size() == 2; }));
        ASSERT_TRUE(d.wait_ui([&] { return EditorFrames().size() == 2; }));
        d.settle(300);
        const std::map<std::string, RECT> after = EditorFrames(d);
        EXPECT_EQ(client().top, clientBefore.top);
        EXPECT_EQ(client().bottom, clientBefore.bottom);
        ASSERT_EQ(after.size(), before.size());
        for (const auto& [title, r] : before) {
            SCOPED_TRACE(title);
            ASSERT_TRUE(after.count(title));
            EXPECT_EQ(after.at(title).left, r.left);
            EXPECT_EQ(after.at(title).top, r.top);
            EXPECT_EQ(after.at(title).right, r.right);
            EXPECT_EQ(after.at(title).bottom, r.bottom);
        }
    });
}

TEST_F(ProjectOnScreen, DeleteProjectBesideAnother) {
    Run([&](xdrv::Driver& d) {
        ASSERT_TRUE(d.wait_window("Brevinor"));
        // Another project's files lie in the same folder.
        d.on_ui([&] {
            WriteProject("sys", "sys_top.sch");
            std::ofstream(Work("sys.sph")) << "kept";
            std::ofstream(Work("lev.sph")) << "goes";
        });
        ASSERT_TRUE(OpenProject(d, "lev", "lev_top.sch"));

        // Project › Delete Project: the open project's files are listed, none ticked.
        ASSERT_TRUE(ClickMenu(d, "&Project", "Delete Projec&t ..."));
        HWND dlg = Dialog(d, "Delete Project");
        ASSERT_TRUE(dlg);
        ASSERT_TRUE(d.wait_window("Delete Project"));
        d.settle(300);
        EXPECT_EQ(d.query<std::string>([&] { return GetDlgItemTextString(dlg, 495); }), Work("lev.ssp"));
        const std::vector<std::string> listed = d.query<std::vector<std::string>>([&] { return ListLines(dlg, 497); });
        for (const char* f : {"lev.ssp", "lev_top.sch", "pair.sch", "stage.sch", "stage.sym"})
            EXPECT_EQ(Count(listed, Work(f)), 1) << f;
        EXPECT_EQ(Count(listed, "sys"), 0);
        const int rows = int(listed.size());
        auto ticked = [&] {
            int n = 0;
            for (int i = 0; i < rows; ++i) n += SendDlgItemMessage(dlg, 497, CLB_GETCHECK, WPARAM(i), 0) == BST_CHECKED;
            return n;
        };
        EXPECT_EQ(d.query<int>(ticked), 0);
        ASSERT_TRUE(d.click_dlg_item(dlg, 498));  // "Check All"
        ASSERT_TRUE(d.wait_ui([&] { return ticked() == rows; }));

        // Delete: the open project is closed first, then the question.
        ASSERT_TRUE(d.click_dlg_item(dlg, IDOK));
        ASSERT_TRUE(AnswerBox(d, "You have selected currently opened project to delete.", QMessageBox::Ok));
        ASSERT_TRUE(AnswerBox(d, "Are you sure you want to proceed with delete project operation?", QMessageBox::Yes));
        ASSERT_TRUE(d.wait_no_window("Delete Project"));
        EXPECT_TRUE(d.query<bool>([&] { return ProjectWindow("ProjectCmdUI") == nullptr; }));
        for (const char* f : {"lev.ssp", "lev_top.sch", "pair.sch", "stage.sch", "stage.sym", "lev.sph", "lev.~PT"})
            EXPECT_FALSE(fs::exists(Work(f))) << f;
        for (const char* f : {"sys.ssp", "sys_top.sch", "rfchain.sch"}) EXPECT_TRUE(fs::exists(Work(f))) << f;
        EXPECT_EQ(ReadAll(Work("sys.sph")), "kept");
    });
}

// The filter tool's request, made on the UI thread once the script waits for its dialog.
std::unique_ptr<Partner> g_filterTool;
std::string g_filterRequest;
bool g_requestAnswered = false;
void RequestFilterSchematic(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    (void)g_filterTool->Poke({"FilterTool", "IMPORT_FILTER_SCHEMATIC", g_filterRequest});
    g_requestAnswered = true;
}

TEST_F(ProjectOnScreen, TheImportTypeDialogMakesANewSchematic) {
    Run([&](xdrv::Driver& d) {
        ASSERT_TRUE(d.wait_window("Brevinor"));
        ASSERT_TRUE(OpenProject(d, "sys", "sys_top.sch"));
        fs::create_directories(Work("filters"));
        std::ofstream(Work("lpf.flt")) << "! a filter\n";
        g_filterRequest = "lpf " + Work("lpf.flt");
        g_requestAnswered = false;
        d.on_ui([&] {
            g_viewClassProc = reinterpret_cast<WNDPROC>(
                SetClassLongPtr(EditorViews().front(), GCLP_WNDPROC, reinterpret_cast<std::uintptr_t>(FilterToolView)));
            g_filterTool = std::make_unique<Partner>("FilterTool");
            SetTimer(nullptr, 0, 10, RequestFilterSchematic);
        });
        HWND dlg = Dialog(d, "Choose import type");
        ASSERT_TRUE(dlg);
        ASSERT_TRUE(d.wait_window("Choose import type"));
        d.settle(300);
        // With a schematic open, it can be replaced: that choice lists the open top level.
        EXPECT_TRUE(d.query<bool>([&] { return IsWindowEnabled(GetDlgItem(dlg, 492)) != 0; }));
        ASSERT_TRUE(d.click_dlg_item(dlg, 492));
        ASSERT_TRUE(d.wait_ui([&] { return SendDlgItemMessage(dlg, 493, CB_GETCOUNT, 0, 0) == 1; }));
        // A new schematic in the folder typed.
        ASSERT_TRUE(d.click_dlg_item(dlg, 491));
        ASSERT_TRUE(d.wait_ui([&] { return IsDlgButtonChecked(dlg, 491) == BST_CHECKED; }));
        EXPECT_EQ(d.query<int>([&] { return int(SendDlgItemMessage(dlg, 493, CB_GETCOUNT, 0, 0)); }), 0);
        ASSERT_TRUE(d.click_dlg_item(dlg, 495));
        d.key("ctrl+a");
        d.type(Work("filters"));
        ASSERT_TRUE(d.wait_ui([&] { return GetDlgItemTextString(dlg, 495) == Work("filters"); }));
        ASSERT_TRUE(d.click_dlg_item(dlg, IDOK));
        ASSERT_TRUE(d.wait_no_window("Choose import type"));
        // The part the tool places asks for its properties, as a part placed by hand does.
        HWND properties = Dialog(d, "Properties");
        ASSERT_TRUE(properties);
        ASSERT_TRUE(d.wait_window("Properties"));
        d.settle(200);
        // OK of the editor's Properties dialog is item 14.
        ASSERT_TRUE(d.click_dlg_item(properties, 14));
        ASSERT_TRUE(d.wait_ui([&] { return g_requestAnswered; }, 20000));
        // The new schematic holds what the filter tool drew, and is open in the editor.
        EXPECT_NE(ReadAll(Work("filters/lpf.sch")).find("use two "), std::string::npos);
        EXPECT_TRUE(d.query<bool>([&] {
            for (HWND v : EditorViews())
                if (auto* view = dynamic_cast<View*>(Wnd::FromHandle(v));
                    view && view->GetDocument() && view->GetDocument()->GetPathName() == Work("filters/lpf.sch"))
                    return true;
            return false;
        }));
        d.on_ui([&] {
            g_filterTool.reset();
            // The views made meanwhile keep the replacement, which passes their messages on.
            SetClassLongPtr(EditorViews().front(), GCLP_WNDPROC, reinterpret_cast<std::uintptr_t>(g_viewClassProc));
        });
    });
}

TEST_F(ProjectOnScreen, TheRulesCheckFromTheProjectMenu) {
    Run([&](xdrv::Driver& d) {
        ASSERT_TRUE(d.wait_window("Brevinor"));
        ASSERT_TRUE(OpenProject(d, "lev", "lev_top.sch"));
        // Project › Electrical Rules Check: the editor's report of every schematic listed, the
        // top level's unused gate too, and the dialog only informs.
        ASSERT_TRUE(ClickMenu(d, "&Project", "Electrical Rules Chec&k"));
        HWND dlg = Dialog(d, "Error Checking Result");
        ASSERT_TRUE(dlg);
        ASSERT_TRUE(d.wait_window("Error Checking Result"));
        ASSERT_TRUE(d.wait_ui([&] { return IsWindowVisible(GetDlgItem(dlg, 501)) != 0; }));
        d.settle(300);
        const std::vector<std::string> lines = d.query<std::vector<std::string>>([&] { return ListLines(dlg, 501); });
        EXPECT_EQ(Count(lines, "*******"), 3);
        for (const char* s : {"lev_top", "pair", "stage"})
            EXPECT_EQ(Count(lines, std::string("errors or warnings found, file: ") + Work(s) + ".sch"), 1) << s;
        EXPECT_EQ(Count(lines, "Unused gate, instance: S9"), 1);
        for (int hidden : {int(IDCANCEL), 502, 503, 504})
            EXPECT_FALSE(d.query<bool>([&] { return IsWindowVisible(GetDlgItem(dlg, hidden)) != 0; })) << hidden;
        ASSERT_TRUE(d.click_dlg_item(dlg, IDOK));
        ASSERT_TRUE(d.wait_no_window("Error Checking Result"));
        // What the check opened it closed again.
        ASSERT_TRUE(d.wait_ui([&] { return EditorViews().size() == 1; }));
    });
}

// The project's print: the editors' print dialog in print mode, the current schematic chosen,
// printed to a file through the dialog's "Print to file" and the file dialog; pdfinfo reads the
// PDF file made.
TEST_F(ProjectOnScreen, ThePrintDialogPrintsTheCurrentSchematicToAPdfFile) {
    const std::string project = WriteProject("printed", "sys_top.sch");
    const std::string pdf = Work("printed_top.pdf");
    Run([&](xdrv::Driver& d) {
        ASSERT_TRUE(d.wait_window("Brevinor"));
        d.on_ui([&] { app->OpenDocumentFile(project.c_str()); });
        ASSERT_TRUE(d.wait_ui([&] { return ProjectWindow("ProjectCmdUI") != nullptr; }));
        d.on_ui([&] {
            if (EditorViews().empty()) app->OpenDocumentFile(Work("sys_top.sch").c_str());
        });
        ASSERT_TRUE(d.wait_ui([&] { return !EditorViews().empty(); }));
        d.settle(300);
        // The project window's print command.
        d.on_ui([&] { PostMessage(ProjectWindow("ProjectCmdUI"), WM_COMMAND, 25607, 0); });
        HWND dlg = Dialog(d, "Print");
        ASSERT_TRUE(dlg);
        ASSERT_TRUE(d.wait_window("Print"));
        d.settle(300);
        EXPECT_TRUE(d.query<bool>([&] { return IsDlgButtonChecked(dlg, 27941) == BST_CHECKED; }));
        // A project is open: its schematics can all be printed.
        EXPECT_TRUE(d.query<bool>([&] { return IsWindowEnabled(GetDlgItem(dlg, 27942)) != 0; }));
        ASSERT_TRUE(d.click_dlg_item(dlg, 1040));  // Print to fi&le
        ASSERT_TRUE(d.wait_ui([&] { return IsDlgButtonChecked(dlg, 1040) == BST_CHECKED; }));
        ASSERT_TRUE(d.click_dlg_item(dlg, IDOK));
        ASSERT_TRUE(d.wait_window("Print to File"));
        d.settle(500);
        d.type(pdf);
        d.key("Return");
        ASSERT_TRUE(d.wait_ui([&] { return schtest::PdfInfo(pdf).count("Pages") != 0; }, 20000));
        const std::map<std::string, std::string> info = schtest::PdfInfo(pdf);
        EXPECT_EQ(info.at("Pages"), "1");
        if (HasFailure()) d.save_screen(BRV_BINARY_DIR "/project_x_print.png");
    });
}

// Windows the user opens inside a project come up as the active window: a schematic opened from
// the tree, a new symbol, and a new schematic made while the symbol editor is the active one
// (whose editor's part buttons then answer, its view being the one in use).
class NewWindowsOnScreen : public ProjectOnScreen {
protected:
    const char* SymbolEditorFolder() const override { return BRV_LIB_DIR; }
    void SetUp() override {
        ProjectOnScreen::SetUp();
        Set("Template List", "Template5", schtest::kSymbolEntry);
    }
    // The title of the active editor window's document, when that window is the top one and its
    // view the main frame's active view (on the UI thread).
    static std::string ActiveTitle() {
        auto* main = dynamic_cast<MDIFrameWnd*>(GetMainWnd());
        MDIChildWnd* c = main ? main->MDIGetActive() : nullptr;
        Document* doc = c ? c->GetActiveDocument() : nullptr;
        if (!doc || GetWindow(main->m_hWndMDIClient, GW_CHILD) != c->m_hWnd) return "";
        if (!c->GetActiveView() || main->GetActiveView() != c->GetActiveView()) return "";
        return doc->GetTitle();
    }
    // The schematic and symbol windows open (on the UI thread).
    size_t EditorWindows() const {
        size_t n = EditorViews().size();
        EnumChildWindows(
            Main(),
            [](HWND w, LPARAM lp) -> BOOL {
                char cls[64] = "";
                GetClassName(w, cls, sizeof cls);
                if (std::string(cls) == "SymbolView") ++*reinterpret_cast<size_t*>(lp);
                return TRUE;
            },
            LPARAM(&n));
        return n;
    }
    bool Active(xdrv::Driver& d, const std::string& part) {
        return d.wait_ui([&] { return ActiveTitle().find(part) != std::string::npos; });
    }
    // File › New, the kind chosen in its list with the keys, and OK.
    bool New(xdrv::Driver& d, const std::string& kind) {
        if (!ClickMenu(d, "&File", "&New...")) return ADD_FAILURE() << "File > New", false;
        HWND dlg = Dialog(d, "New");
        if (!dlg || !d.wait_placed("New")) return ADD_FAILURE() << "no New dialog", false;
        HWND list = d.query<HWND>([&] { return GetDlgItem(dlg, 100); });
        const int at = d.query<int>(
            [&] { return int(SendMessage(list, LB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(kind.c_str()))); }, -1);
        if (at < 0) return ADD_FAILURE() << kind << " is not listed", false;
        if (!d.click_hwnd(list) || !d.wait_ui([&] { return GetFocus() == list; }))
            return ADD_FAILURE() << "the list has no focus", false;
        d.key("Home");
        for (int i = 0; i < at; ++i) d.key("Down");
        if (!d.wait_ui([&] { return SendMessage(list, LB_GETCURSEL, 0, 0) == at; })) return false;
        d.key("Return");
        return d.wait_no_window("New");
    }
};

TEST_F(NewWindowsOnScreen, WhatTheUserOpensComesUpActive) {
    Run([&](xdrv::Driver& d) {
        ASSERT_TRUE(d.wait_window("Brevinor"));
        ASSERT_TRUE(OpenProject(d, "lev", "lev_top.sch"));
        ASSERT_TRUE(Active(d, "lev_top.sch"));
        const POINT item = ItemOnScreen(d, "stage  [S1]");
        ASSERT_GE(item.x, 0);
        d.click(item.x, item.y, 1, 2);
        ASSERT_TRUE(d.wait_ui([&] { return EditorViews().size() == 2; }, 20000));
        EXPECT_TRUE(Active(d, "stage.sch")) << d.query<std::string>([] { return ActiveTitle(); });

        ASSERT_TRUE(New(d, "Symbol"));
        ASSERT_TRUE(d.wait_ui([&] { return EditorWindows() == 3; }, 20000));
        EXPECT_TRUE(Active(d, ".sym")) << "the new symbol window stays behind";
        ASSERT_TRUE(New(d, "Schematic"));
        ASSERT_TRUE(d.wait_ui([&] { return EditorWindows() == 4; }, 20000));
        EXPECT_TRUE(Active(d, "Schema1.sch")) << d.query<std::string>([] { return ActiveTitle(); });
    });
}

}  // namespace

namespace {

// The session project that the program opened goes with the program: File › Exit leaves no
// session file behind.
TEST_F(ProjectOnScreen, TheSessionFileIsGoneAfterExit) {
    Set("Brevinor", "WorkPath", Work(""));
    Set("Project", "SkipAssociationDlg", "1");
    const std::string session = Work("%session.ssp");
    Run([&](xdrv::Driver& d) {
        ASSERT_TRUE(d.wait_window("Brevinor"));
        ASSERT_TRUE(d.wait_ui([&] { return ProjectWindow("Project") != nullptr; }));
        // A schematic open in the session, whose window's place the session would keep.
        d.on_ui([&] { app->OpenDocumentFile(Work("amp.sch").c_str()); });
        ASSERT_TRUE(d.wait_ui([&] { return FindView() != nullptr; }));
        ASSERT_TRUE(ClickMenu(d, "&File", "E&xit"));
        ASSERT_TRUE(d.wait_ui([&] { return !Main() || !IsWindowVisible(Main()); }));
    });
    // The program ends as its loop does when the main window has gone.
    app->ExitInstance();
    app.reset();
    EXPECT_FALSE(fs::exists(session)) << ReadAll(session);
}

}  // namespace

namespace {

// The project's own tools on a real display, as a user reaches them from the Project menu: the
// device library, the search paths of Modify Project, the Bill of Materials.
class ToolsOnScreen : public ProjectOnScreen {
protected:
    // A command typed on the shell's command line, begun with ":" in the view.
    void TypeCommand(xdrv::Driver& d, HWND view, const std::string& text) {
        ASSERT_TRUE(d.click_hwnd(view));
        d.type(":");
        ASSERT_TRUE(d.wait_ui([&] { return Frame()->OutputPane() && Frame()->OutputPane()->CommandText() == ":"; }));
        d.type(text);
        d.key("Return");
        ASSERT_TRUE(d.wait_ui([&] { return Frame()->OutputPane()->CommandText().empty(); }));
    }
    // A project around a top-level schematic of the work folder, open with that schematic.
    HWND OpenWithSchematic(xdrv::Driver& d, const std::string& project, const std::string& top) {
        d.on_ui([&] { app->OpenDocumentFile(project.c_str()); });
        if (!d.wait_ui([&] { return ProjectWindow("ProjectCmdUI") != nullptr; })) return nullptr;
        d.on_ui([&] {
            if (EditorViews().empty()) app->OpenDocumentFile(Work(top).c_str());
        });
        HWND v = nullptr;
        d.wait_ui([&] { return !EditorViews().empty() && IsWindowVisible(v = EditorViews().front()); });
        return v;
    }
    // A row of the list view of a window, on the screen as Qt shows it.
    static POINT RowOnScreen(xdrv::Driver& d, const char* window, int row) {
        return d.query<POINT>([&] {
            for (QWidget* w : QApplication::allWidgets()) {
                auto* t = qobject_cast<QTreeWidget*>(w);
                if (!t || !t->isVisible() || t->window()->windowTitle() != window) continue;
                QTreeWidgetItem* it = t->topLevelItem(row);
                if (!it) break;
                // Near the label's start: a column may be wider than the list shows.
                const QRect r = t->visualItemRect(it);
                const QPoint c = t->viewport()->mapToGlobal(QPoint(r.left() + 40, r.center().y()));
                return POINT{c.x(), c.y()};
            }
            return POINT{-1, -1};
        });
    }
    static std::vector<std::string> Rows(HWND list) {
        std::vector<std::string> out;
        const int n = int(SendMessage(list, LVM_GETITEMCOUNT, 0, 0));
        for (int i = 0; i < n; ++i) {
            char text[512] = "";
            LVITEM it;
            it.pszText = text;
            it.cchTextMax = int(sizeof text);
            SendMessage(list, LVM_GETITEMTEXT, WPARAM(i), LPARAM(&it));
            out.push_back(text);
        }
        return out;
    }
};

// The parts of a design, read from its files: each instance whose symbol has a schematic of
// its own stands for that schematic's parts, named by the way down; connectors are no parts.
void PartsOf(const std::string& dir, const std::string& sch, const std::string& path, std::vector<std::string>& out) {
    std::istringstream in(ReadAll(dir + "/" + sch + ".sch"));
    for (std::string line; std::getline(in, line);) {
        char symbol[128] = "", name[128] = "";
        int x, y, s, r;
        if (std::sscanf(line.c_str(), "use %127s %d %d %d %d %127s", symbol, &x, &y, &s, &r, name) != 6) continue;
        const std::string full = path.empty() ? name : path + "/" + name;
        if (fs::exists(dir + "/" + symbol + ".sch"))
            PartsOf(dir, symbol, full, out);
        else if (ReadAll(dir + "/" + symbol + ".sym").find("model:connector") == std::string::npos)
            out.push_back(full + "\t" + symbol);
    }
}

}  // namespace

TEST_F(ToolsOnScreen, ADeviceFromTheDeviceLibraryLandsWithItsProperties) {
    // The transistor's symbol of the suite's library beside the schematics.
    fs::copy_file(std::string(BRV_SOURCE_DIR) + "/homeset/lib/yqnpnn.sym", Work("yqnpnn.sym"));
    const std::string project = WriteProject("devices", "amp.sch");
    const std::string placed = Work("devices_amp.sch");
    Run([&](xdrv::Driver& d) {
        ASSERT_TRUE(d.wait_window("Brevinor"));
        HWND v = OpenWithSchematic(d, project, "amp.sch");
        ASSERT_NE(v, nullptr);
        // A new circuit in the window, its properties not asked for as parts are placed.
        TypeCommand(d, v, "empty");
        TypeCommand(d, v, "set readproperties NO");
        ASSERT_TRUE(ClickMenu(d, "&Project", "&Device Library..."));
        HWND lib = Dialog(d, "Device Library");
        ASSERT_TRUE(lib);
        ASSERT_TRUE(d.wait_placed("Device Library"));
        HWND list = d.query<HWND>([&] { return GetDlgItem(lib, 101); });
        // The devices of the home set's folder, by model: the transistor's row chosen and placed.
        int row = -1;
        ASSERT_TRUE(d.wait_ui([&] {
            const std::vector<std::string> rows = Rows(list);
            row = int(std::find(rows.begin(), rows.end(), "BFR92A") - rows.begin());
            return row < int(rows.size());
        }));
        const POINT pick = RowOnScreen(d, "Device Library", row);
        ASSERT_GE(pick.x, 0);
        d.click(pick.x, pick.y);
        ASSERT_TRUE(
            d.wait_ui([&] { return int(SendMessage(list, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED)) == row; }));
        ASSERT_TRUE(d.click_dlg_item(lib, IDOK));  // Place
        // The device follows the mouse into the schematic, beside the library's window, and
        // drops where it is clicked.
        const POINT at = d.query<POINT>([&] {
            RECT view, box;
            GetWindowRect(v, &view);
            GetWindowRect(lib, &box);
            POINT p{view.left + 60, view.top + 60};
            if (p.x >= box.left && p.x < box.right && p.y >= box.top && p.y < box.bottom) p.y = box.bottom + 40;
            return p;
        });
        d.move(at.x, at.y);
        d.settle(200);
        d.click(at.x, at.y);
        ASSERT_TRUE(d.click_dlg_item(lib, IDCANCEL));  // Close
        ASSERT_TRUE(d.wait_no_window("Device Library"));
        TypeCommand(d, v, "write " + placed);
        ASSERT_TRUE(d.wait_ui([&] { return ReadAll(placed).find("use yqnpnn ") != std::string::npos; }))
            << ReadAll(placed);
    });
    const std::string sch = ReadAll(placed);
    for (const char* want : {"Mod:BFR92A", "rfbjt.lib\"", "Name:_lib", "layout:SOT23"})
        EXPECT_NE(sch.find(want), std::string::npos) << want << " in\n" << sch;
}

TEST_F(ToolsOnScreen, ASearchPathIsMovedEditedInPlaceAndDeleted) {
    for (const char* dir : {"libA", "libB", "libC"}) fs::create_directories(Work(dir));
    const std::string project = WriteProject("paths", "amp.sch");
    ASSERT_TRUE(WritePrivateProfileString("Search Paths", "SearchPath1", Work("libA").c_str(), project.c_str()));
    Run([&](xdrv::Driver& d) {
        ASSERT_TRUE(d.wait_window("Brevinor"));
        d.on_ui([&] { app->OpenDocumentFile(project.c_str()); });
        ASSERT_TRUE(d.wait_ui([&] { return ProjectWindow("ProjectCmdUI") != nullptr; }));
        ASSERT_TRUE(ClickMenu(d, "&Project", "&Modify Project ..."));
        HWND dlg = Dialog(d, "Modify Project");
        ASSERT_TRUE(dlg);
        ASSERT_TRUE(d.wait_placed("Modify Project"));
        HWND list = d.query<HWND>([&] { return GetDlgItem(dlg, 460); });
        auto enabled = [&](int id) { return d.query<bool>([&] { return IsWindowEnabled(GetDlgItem(dlg, id)) != 0; }); };
        // The list shows its icons; nothing chosen, only Add is enabled.
        EXPECT_EQ(d.query<int>([&] {
            return ImageList_GetImageCount(
                reinterpret_cast<HIMAGELIST>(SendMessage(list, LVM_GETIMAGELIST, LVSIL_SMALL, 0)));
        }),
                  2);
        EXPECT_TRUE(enabled(26828));
        for (int id : {26829, 26817, 26830, 26831}) EXPECT_FALSE(enabled(id)) << id;
        // The second path chosen with the mouse: all five buttons; Move Up puts it first.
        const POINT second = RowOnScreen(d, "Modify Project", 1);
        ASSERT_GE(second.x, 0);
        d.click(second.x, second.y);
        ASSERT_TRUE(d.wait_ui([&] { return IsWindowEnabled(GetDlgItem(dlg, 26830)) != 0; }));
        for (int id : {26828, 26829, 26817, 26831}) EXPECT_TRUE(enabled(id)) << id;
        ASSERT_TRUE(d.click_dlg_item(dlg, 26830));
        ASSERT_TRUE(d.wait_ui([&] { return Rows(list).front() == Work("libA"); }));
        // Edit: the chosen path's label is edited in place and validated.
        ASSERT_TRUE(d.click_dlg_item(dlg, 26817));
        ASSERT_TRUE(d.wait_ui([&] { return ControlEditedLabel(list) == 0; }));
        EXPECT_FALSE(enabled(26828));  // grey while the label is edited
        d.key("ctrl+a");
        d.type(Work("libB"));
        d.key("Return");
        ASSERT_TRUE(d.wait_ui([&] { return Rows(list).front() == Work("libB"); })) << Rows(list).front();
        EXPECT_TRUE(enabled(26828));
        // Delete takes it off the list.
        const POINT first = RowOnScreen(d, "Modify Project", 0);
        d.click(first.x, first.y);
        ASSERT_TRUE(d.wait_ui([&] { return IsWindowEnabled(GetDlgItem(dlg, 26829)) != 0; }));
        ASSERT_TRUE(d.click_dlg_item(dlg, 26829));
        ASSERT_TRUE(d.wait_ui([&] { return Rows(list) == std::vector<std::string>{env.path("work")}; }))
            << Rows(list).size();
        ASSERT_TRUE(d.click_dlg_item(dlg, 26816));  // Cancel
        EXPECT_TRUE(d.wait_ui([&] { return FindWindow(nullptr, "Modify Project") == nullptr; }));
        if (HasFailure()) d.save_screen(BRV_BINARY_DIR "/project_x_paths.png");
    });
}

TEST_F(ToolsOnScreen, TheBillOfMaterialsListsEveryPartOfTheHierarchy) {
    const std::string project = WriteProject("lev", "lev_top.sch");
    std::vector<std::string> want;
    PartsOf(Work(""), "lev_top", "", want);
    ASSERT_GE(want.size(), 3u);
    Run([&](xdrv::Driver& d) {
        ASSERT_TRUE(d.wait_window("Brevinor"));
        d.on_ui([&] { app->OpenDocumentFile(project.c_str()); });
        ASSERT_TRUE(d.wait_ui([&] { return ProjectWindow("ProjectCmdUI") != nullptr; }));
        ASSERT_TRUE(ClickMenu(d, "&Project", "&Bill of Materials..."));
        HWND shown = Dialog(d, "Bill of Materials");
        ASSERT_TRUE(shown);
        ASSERT_TRUE(d.wait_window("Bill of Materials"));
        HWND list = d.query<HWND>([&] { return GetDlgItem(shown, 101); });
        EXPECT_EQ(d.query<int>([&] { return int(SendMessage(list, LVM_GETITEMCOUNT, 0, 0)); }), int(want.size()));
        ASSERT_TRUE(d.click_dlg_item(shown, IDCANCEL));
        EXPECT_TRUE(d.wait_ui([&] { return FindWindow(nullptr, "Bill of Materials") == nullptr; }));
    });
    // One line a part, after the heading: its way down the hierarchy, its symbol, its properties.
    std::istringstream in(ReadAll(Work("lev_top.bom")));
    std::vector<std::string> got;
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line.rfind("* Bill of materials of ", 0), 0u) << line;
    std::getline(in, line);
    EXPECT_EQ(line, "Instance\tSymbol\tProperties");
    while (std::getline(in, line)) got.push_back(line.substr(0, line.find('\t', line.find('\t') + 1)));
    std::sort(got.begin(), got.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want);
}
