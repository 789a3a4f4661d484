#pragma once
// The shell with the front end on a real display, driven through real clicks and keys: nothing
// answers the boxes and dialogs for the user.
#include <QAbstractButton>
#include <QApplication>
#include <QListView>
#include <QMenu>
#include <QMessageBox>

#include "frontend_fixture.h"
#include "gdi/qt_backend.h"
#include "xdriver.h"

namespace fetest {

constexpr int kSource = 1449, kDomain = 1447, kOutput = 1448, kFunction = 1457, kResponse = 1455;
constexpr int kAdd = 1459, kDisplay = 1463, kAbort = 1575, kStage = 1760, kPercent = 1766;

// The item of the popup menu on the screen whose text begins with `text` (its '&' marks left
// out), clicked where it shows.
inline bool ClickPopupItem(xdrv::Driver& d, const std::string& text) {
    QPoint at;
    const bool shown = d.wait_ui([&] {
        auto* m = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!m || !m->isVisible()) return false;
        for (QAction* a : m->actions()) {
            if (!a->text().remove('&').startsWith(QString::fromStdString(text))) continue;
            const QRect r = m->actionGeometry(a);
            at = m->mapToGlobal(r.center());
            return !r.isEmpty();
        }
        return false;
    });
    if (shown) d.click(at.x(), at.y());
    return shown;
}

// A point of the grid's client area on the screen.
inline plat::POINT OnGrid(xdrv::Driver& d, plat::HWND grid, int x, int y) {
    return d.query<plat::POINT>([&] {
        plat::RECT r{};
        plat::GetClientRect(grid, &r);
        plat::POINT p{x < 0 ? r.right + x : x, y < 0 ? r.bottom + y : y};
        plat::ClientToScreen(grid, &p);
        return p;
    });
}

// The table's menu opened with the right button over the grid and one of its items taken.
inline bool TableMenu(xdrv::Driver& d, plat::HWND grid, const std::string& item, const std::string& sub = "") {
    const plat::POINT at = OnGrid(d, grid, 60, 8);
    d.click(at.x, at.y, 3);
    if (!ClickPopupItem(d, item) || (!sub.empty() && !ClickPopupItem(d, sub))) return false;
    return d.wait_ui([] { return QApplication::activePopupWidget() == nullptr; });
}

class ShellOnScreen : public ShellWithFrontEnd {
protected:
    bool OnScreen() const override { return true; }

    // The script on the driver's thread while the shell runs; a failed one leaves a picture of the
    // screen beside the tests.
    void Run(const std::function<void(xdrv::Driver&)>& script, int timeoutMs = 60000) {
        xdrv::RunScript(
            [&](xdrv::Driver& d) {
                script(d);
                if (HasFailure()) d.save_screen(std::string(BRV_BINARY_DIR) + "/" + ScreenName() + ".png");
                d.on_ui([this] { done = true; });
            },
            [this] {
                ASSERT_TRUE(Start());
                xdrv::PumpUntil(done, [this](plat::MSG* m) { return app->PreTranslateMessage(m); });
            },
            timeoutMs);
    }
    static std::string ScreenName() {
        const ::testing::TestInfo* t = ::testing::UnitTest::GetInstance()->current_test_info();
        return std::string(t->test_suite_name()) + "_" + t->name();
    }
    // A button of the message box that shows a text, clicked once the box is up; true once the
    // box is gone.
    bool ClickBoxButton(xdrv::Driver& d, const std::string& text, QMessageBox::StandardButton which) {
        QPoint at;
        const bool shown = d.wait_ui([&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QAbstractButton* b = box && box->isActiveWindow() ? box->button(which) : nullptr;
            if (!b || box->text().toStdString().find(text) == std::string::npos || !b->isVisible()) return false;
            at = b->mapToGlobal(b->rect().center());
            return true;
        });
        if (shown) d.click(at.x(), at.y());
        return shown && d.wait_ui([] { return QApplication::activeModalWidget() == nullptr; });
    }
    std::string Text(xdrv::Driver& d, plat::HWND dlg, int id) {
        return d.query<std::string>([&] { return plat::GetDlgItemTextString(dlg, id); });
    }
    std::string Log(xdrv::Driver& d) {
        return d.query<std::string>([] { return ErrorLog(); });
    }
    // A list box's item clicked where the widget shows it.
    bool ClickItem(xdrv::Driver& d, plat::HWND dlg, int id, const std::string& text) {
        int x = 0, y = 0;
        const bool found = d.wait_ui([&] {
            plat::HWND list = plat::GetDlgItem(dlg, id);
            auto* w = list ? static_cast<plat::WinWidget*>(list->backend) : nullptr;
            auto* l = w ? qobject_cast<QListView*>(w->control) : nullptr;
            if (!l) return false;
            const QModelIndexList items = l->model()->match(l->model()->index(0, 0), Qt::DisplayRole,
                                                            QString::fromStdString(text), 1, Qt::MatchExactly);
            if (items.isEmpty()) return false;
            const QRect r = l->visualRect(items[0]);
            if (!l->viewport()->rect().contains(r.center())) return false;  // not where the user sees it
            const QPoint p = l->viewport()->mapToGlobal(r.center());
            x = p.x();
            y = p.y();
            return true;
        });
        if (found) d.click(x, y);
        return found;
    }
    struct Points {
        std::vector<double> x, y;
    };
    // The points of a trace of the graph windows shown so far.
    Points GraphPoints(xdrv::Driver& d, size_t graph = 0) {
        return d.query<Points>([&] {
            const TraceVector* t = GraphReports()[graph]->traces[0];
            return Points{{t->xValues, t->xValues + t->pointCount}, {t->yValues, t->yValues + t->pointCount}};
        });
    }
    // The response and its function chosen with the mouse, added and displayed: true once the
    // graph windows number `graphs`.
    bool ShowGraph(xdrv::Driver& d, plat::HWND dlg, const std::string& response, const std::string& function,
                   size_t graphs = 1) {
        return ClickItem(d, dlg, kResponse, response) && ClickItem(d, dlg, kFunction, function) &&
               d.click_dlg_item(dlg, kAdd) && d.click_dlg_item(dlg, kDisplay) &&
               d.wait_ui([&] { return GraphReports().size() == graphs; }, 20000);
    }
    // The output type "Data Table" taken from its list opened with a click and the keys, then the
    // response and its function chosen with the mouse, added and displayed: true once the table
    // windows number `tables`.
    bool ShowTable(xdrv::Driver& d, plat::HWND dlg, const std::string& response, const std::string& function,
                   size_t tables = 1) {
        if (!d.click_dlg_item(dlg, kOutput) || !d.wait_ui([] { return QApplication::activePopupWidget() != nullptr; }))
            return false;
        d.key("End");
        d.key("Return");
        return d.wait_ui([&] { return plat::GetDlgItemTextString(dlg, kOutput) == "Data Table"; }) &&
               ClickItem(d, dlg, kResponse, response) && ClickItem(d, dlg, kFunction, function) &&
               d.click_dlg_item(dlg, kAdd) && d.click_dlg_item(dlg, kDisplay) &&
               d.wait_ui([&] { return TableFrames().size() == tables; }, 20000);
    }
    // A popup of the menu bar opened by a click, then its item clicked.
    bool ClickMenu(xdrv::Driver& d, const std::string& popup, const std::string& item) {
        return ClickMenuPath(d, {popup, item});
    }
    // The menus of a path opened one after another with clicks, then its last item clicked:
    // {"&Settings", "&Netlist", "&Colors ..."}.
    bool ClickMenuPath(xdrv::Driver& d, const std::vector<std::string>& path) {
        plat::HMENU menu = d.query<plat::HMENU>([&] { return plat::GetMenu(Main()); });
        for (size_t k = 0; k < path.size(); ++k) {
            const bool last = k + 1 == path.size();
            const plat::HMENU next = last ? nullptr : SubMenu(d, menu, path[k]);
            if (!menu || (!last && !next) || !d.click_menu_item(Main(), menu, path[k])) return false;
            menu = next;
        }
        return true;
    }
    plat::HMENU SubMenu(xdrv::Driver& d, plat::HMENU menu, const std::string& label) {
        return d.query<plat::HMENU>([&] {
            for (int i = 0; menu && i < plat::GetMenuItemCount(menu); ++i) {
                char text[64] = "";
                plat::GetMenuString(menu, plat::UINT(i), text, sizeof text, plat::MF_BYPOSITION);
                if (text == label) return plat::GetSubMenu(menu, i);
            }
            return plat::HMENU(nullptr);
        });
    }
    // File › Open Project with the project file typed into the open dialog; the front end then
    // holds the project's netlist.
    bool OpenProject(xdrv::Driver& d, const std::string& name, const std::string& topLevel) {
        const std::string path = WriteProject(name, topLevel);
        if (!d.wait_ui([&] { return plat::GetProp(Main(), "Project") != nullptr; })) return false;
        d.settle(300);
        if (!ClickMenu(d, "&File", "Open &Project") || !d.wait_window("Open") || !d.wait_keys("Open")) return false;
        d.type(path);
        d.key("Return");
        return d.wait_ui(
            [&] { return Editor() && EditorText() == ReadAll(Work(name + ".sph")) && !EditorText().empty(); }, 30000);
    }
    using HWND = plat::HWND;
    // The circuit opened beside the test's project window, its editor clicked into focus.
    HWND OpenCircuit(xdrv::Driver& d, const std::string& text) {
        const std::string path = WriteCircuit("chain.sph", text);
        d.on_ui([&] {
            RegisterProject();
            app->OpenDocumentFile(path.c_str());
        });
        HWND editor = nullptr;
        d.wait_ui([&] { return (editor = Editor()) != nullptr && plat::IsWindowVisible(editor); });
        if (!editor || !d.wait_placed("Brevinor") || !d.click_hwnd(editor)) return nullptr;
        // The keys go where the user clicked once the editor has the focus.
        if (!d.wait_ui([&] { return plat::GetFocus() == editor; })) return nullptr;
        d.settle(200);
        return editor;
    }
    // F10 runs the analysis to its end, which closes its dialog; F2 in the editor then opens the
    // report dialog.
    HWND RunThenOpenReports(xdrv::Driver& d, int timeoutMs) {
        d.key("F10");
        if (!d.wait_ui([&] { return std::count(project.codes.begin(), project.codes.end(), 237) == 1; }) ||
            !d.wait_ui([&] { return !TopWindow("System Analysis"); }, timeoutMs))
            return nullptr;
        HWND editor = d.query<HWND>([&] { return Editor(); });
        if (!d.click_hwnd(editor) || !d.wait_ui([&] { return plat::GetFocus() == editor; })) return nullptr;
        d.key("F2");
        if (!d.wait_window("System Analysis Reports") || !d.wait_placed("System Analysis Reports")) return nullptr;
        return d.query<HWND>([] { return TopWindow("System Analysis Reports"); });
    }
    // The middle of a window's client area on the screen.
    static plat::POINT CentreOf(xdrv::Driver& d, plat::HWND w) {
        return d.query<plat::POINT>([&] {
            plat::RECT r{};
            plat::GetClientRect(w, &r);
            plat::POINT p{r.right / 2, r.bottom / 2};
            plat::ClientToScreen(w, &p);
            return p;
        });
    }
    // The chain analysed with F10 and its S21 in dB on a graph (or a data table) from the report
    // dialog, which is then closed.
    void ChainReport(xdrv::Driver& d, bool asTable = false) {
        ASSERT_TRUE(d.wait_window("Brevinor"));
        ASSERT_NE(OpenCircuit(d, kChain), nullptr) << Boxes();
        HWND dlg = RunThenOpenReports(d, 5000);
        ASSERT_NE(dlg, nullptr) << Log(d);
        ASSERT_TRUE(asTable ? ShowTable(d, dlg, "S21", "dB") : ShowGraph(d, dlg, "S21", "dB")) << Log(d);
        ASSERT_TRUE(CloseReports(d, dlg));
    }
    // The report dialog's Cancel clicked until the dialog goes: on a loaded machine the window
    // just displayed can still be taking the activation when the first click comes.
    bool CloseReports(xdrv::Driver& d, plat::HWND dlg) {
        for (int click = 0; click < 3; ++click)
            if (!d.click_dlg_item(dlg, plat::IDCANCEL) || d.wait_no_window("System Analysis Reports", 5000)) break;
        return d.wait_no_window("System Analysis Reports");
    }
    static std::vector<plat::Document*> Documents() {
        std::vector<plat::Document*> out;
        for (plat::DocTemplate* t : plat::GetApp()->m_pDocManager->GetTemplates())
            for (plat::POSITION pos = t->GetFirstDocPosition(); pos;)
                if (plat::Document* doc = t->GetNextDoc(pos)) out.push_back(doc);
        return out;
    }
    static plat::Document* DocumentOf(const std::string& file) {
        for (plat::Document* doc : Documents())
            if (std::filesystem::path(doc->GetPathName()).filename() == file) return doc;
        return nullptr;
    }
    // The schematic's window made the active one, as the Window menu does, then an editor
    // command typed into the command line of Program Messages.
    bool Command(xdrv::Driver& d, const std::string& file, const std::string& command) {
        const bool active = d.wait_ui([&] {
            plat::Document* doc = DocumentOf(file);
            plat::FrameWnd* f = doc && doc->GetFirstView() ? doc->GetFirstView()->GetParentFrame() : nullptr;
            if (!f) return false;
            dynamic_cast<plat::MDIFrameWnd*>(plat::GetMainWnd())->MDIActivate(f->m_hWnd);
            return dynamic_cast<plat::MDIFrameWnd*>(plat::GetMainWnd())->MDIGetActive() == f;
        });
        HWND line = d.query<HWND>([] {
            auto* frame = dynamic_cast<shell::CMainFrame*>(plat::GetMainWnd());
            return frame && frame->OutputPane() ? frame->OutputPane()->CommandLine() : HWND(nullptr);
        });
        if (!active || !line) return false;
        // The window's activation may still be giving its view the focus when the click comes, on
        // a loaded machine: the user clicks again.
        bool focused = false;
        for (int click = 0; click < 3 && !focused; ++click)
            focused = d.click_hwnd(line) && d.wait_ui([&] { return plat::GetFocus() == line; }, 5000);
        if (!focused) return false;
        d.type(command);
        d.key("Return");
        return d.wait_ui([&] { return DocumentOf(file) && DocumentOf(file)->IsModified(); });
    }
    bool done = false;
};

}  // namespace fetest
