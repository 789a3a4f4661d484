/*
 * Turns tool buttons, menu ids, shell texts and project notices into editor command lines or
 * canvas events. A button id is looked up in the tool table: the view runs the row's command text,
 * while the frame uses the row's group to open a fly-out pane. Before it runs a command, the view
 * enters its own context and sends the canvas an Escape key. Saving is framed by BeforeSave, which
 * may ask the user and refuse, and AfterSave, which tells the project manager; they share
 * m_portCheck and must run in that order.
 */
#include "symapp.h"

#include <cstring>
#include <vector>

#include "cmedit.h"
#include "edctx.h"
#include "edevent.h"
#include "edstart.h"
#include "plugapp/mixtmpl.h"
#include "panekit.h"
#include "plugnotify.h"
#include "symstore.h"
#include "variables.h"

using namespace plat;

namespace {

// The tool table: every button of the editor's panes and fly-outs.
const SymbolTool kTools[] = {
    {1, -1, "", "Prototype"},
    {1000, -1, ":color", "Colors"},
    {1021, 100, ":set cpyinst 1;:copy f;:set cpyinst 0", "Copy"},
    {1004, 100, ":erase", "Delete"},
    {1006, 102, ":quit", "Exit"},
    {1008, 102, ":edit", "Open file"},
    {1010, 100, ":xmirror", "Mirror X"},
    {1012, 100, ":ymirror", "Mirror Y"},
    {1014, -1, ":help", "Help contents"},
    {1016, 100, ":move", "Move"},
    {1018, 102, ":empty", "New file"},
    {1020, -1, ":option", "Preferences"},
    {1022, 192, ":plot", "Print"},
    {1024, 192, ":setupplotter", "Print setup"},
    {1026, 100, ":property", "Property"},
    {1028, -1, ":redraw", "Redraw"},
    {1030, 100, ":rotate", "Rotate"},
    {1032, 102, ":write $fullname", "Save file"},
    {1034, 102, ":write", "Save as"},
    {1036, 200, ":unselect;:select", "Select items"},
    {1040, 200, ":select", "Add to the current selection"},
    {1042, 200, ":areaselect", "Add a region to current selection"},
    {1044, 200, ":unselect", "Clear selection"},
    {1038, 200, ":unselect;:areaselect", "Select a region"},
    {1046, 266, ":text", "Add text"},
    {1048, 266, ":relabel", "Change text"},
    {1050, 266, ":modtext 3", "Scale text"},
    {1052, 266, ":modtext 2", "Justification"},
    {1054, 266, ":movetext", "Move text"},
    {1056, 266, ":modtext 1", "Orienatation"},
    {1058, 100, ":undo", "Undo"},
    {1066, 268, ":view", "Zoom window"},
    {1060, 268, ":zoom .98", "Zoom all"},
    {1062, 268, ":rzoom $zoomin", "Zoom in"},
    {1064, 268, ":rzoom $zoomout", "Zoom out"},
    {14500, 270, ":arc", "Circle"},
    {14502, 272, ":port input", "Input port"},
    {14504, 272, ":port output", "Output port"},
    {14506, 272, ":port bidirec", "Bidirectional port"},
    {14508, 272, ":port undef", "Undefined port"},
    {14510, 270, ":rectangle", "Rectangle"},
    {14512, 270, ":vector", "Vector"},
    {1068, 266, ":txtdlg", "Modify Text"},
    {1070, 100, ":set cpyinst 1;:read ~/@%copy.sym;:set cpyinst 0", "Paste"},
    {1003, 100, ":set cpyinst 1;:cut f", "cut"},
    {14514, 270, ":mousepoint", "Point (Mouse)"},
};

// The fly-out table: rows of the tool table, each in its group, in this order.
const int kFlyOutRows[40] = {35, 40, 41, 45, 2,  3,  6,  7,  9,  14, 16, 30, 43, 4,  5,  10, 17, 18, 12, 36,
                             37, 38, 39, 13, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 42, 31, 32, 33, 34};

}  // namespace

// Returns a pointer into the static table, which stays valid, or nullptr for an unknown id.
const SymbolTool* symbol_tool(UINT id) {
    for (const SymbolTool& t : kTools)
        if (t.id == id) return &t;
    return nullptr;
}

// The fly-out rows are positions in kTools, so a row inserted there shifts the ones after it and
// kFlyOutRows must follow. Group 272 takes rows 36 to 39 and gives 14502, 14504, 14506, 14508. Ids
// beyond size are dropped without notice.
int symbol_flyout_ids(int group, UINT* ids, int size) {
    int n = 0;
    for (int row : kFlyOutRows)
        if (kTools[row].group == group && n < size) ids[n++] = kTools[row].id;
    return n;
}

// ---- frame ----

void SymbolEditorFrame::OnMDIActivate(BOOL activate, HWND activated, HWND deactivated) {
    CSymbolFrame::OnMDIActivate(activate, activated, deactivated);
    if (!activate) return;
    if (CSymbolView* v = EditorView()) {
        // The project window learns which document's frame has come to the front. Without an
        // editor view or a project window nothing is sent.
        if (HWND p = project_window()) {
            PluginNotify n{m_hWnd, SENDER_SYMBOL, PN_DEVICE_FRAME, v->GetDocument(), 0, nullptr, 0, 0};
            plat::SendMessage(p, WM_NOTIFY, 0, LPARAM(&n));
        }
    }
}

int SymbolEditorFrame::OnFlyOutToolBar(UINT id, const void* info) {
    const SymbolTool* t = symbol_tool(id);
    // Group -1 marks a button without a fly-out, such as 1028, so it ends here like an unknown id.
    if (!t || t->group <= 0) return 0;
    // Forty entries are enough for any group, because kFlyOutRows has 40 rows in all.
    UINT ids[40];
    const int n = symbol_flyout_ids(t->group, ids, 40);
    if (!n || !m_pDocTemplate) return 0;
    CreateFlyOutToolPane(m_pDocTemplate->m_toolGroup.c_str(), ids, unsigned(n), info);
    return 1;
}

LRESULT SymbolEditorFrame::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_SHELL_TEXT_COMMAND:
        if (CSymbolView* v = EditorView()) return v->TextCommand(reinterpret_cast<const char*>(lp));
        return -1;
    case WM_FRAME_FLYOUT: return OnFlyOutToolBar(UINT(wp), reinterpret_cast<const void*>(lp));
    default: return CSymbolFrame::WindowProc(msg, wp, lp);
    }
}

// ---- view ----

void SymbolEditorView::StartEditing() { io_init_view_canvas(m_hWnd, &m_canvas); }

// Returns 0 for text taken as a command and -1 for anything else, the same value WindowProc gives
// when there is no view. A lone ":" is not run but sent to the frame as the start of a command
// text.
int SymbolEditorView::TextCommand(const char* text) {
    if (!text) return -1;
    if (std::strcmp(text, ":") == 0) {
        io_send_frame_message(WM_SHELL_COMMANDTEXT, 0, ":");
        return 0;
    }
    if (text[0] != ':') return -1;
    // The copy keeps the line intact whatever the Escape event or the command does to the caller's
    // buffer.
    const std::string line = text;
    ContextScope scope(m_ctx);
    io_canvas_event(&m_canvas, WM_KEYDOWN, VK_ESCAPE, 0);
    run_commands(line.c_str());
    return 0;
}

// An id from 1000 to 14999 with a row in the tool table runs that row's command: 1036 runs
// ":unselect;:select". Any other id, also one in the range but without a row, is passed to the
// canvas as WM_COMMAND.
void SymbolEditorView::MenuCommand(UINT id, int) {
    ContextScope scope(m_ctx);
    io_canvas_event(&m_canvas, WM_KEYDOWN, VK_ESCAPE, 0);
    if (id >= 1000 && id < 15000)
        if (const SymbolTool* t = symbol_tool(id)) {
            const std::string line = t->command;
            run_commands(line.c_str());
            return;
        }
    io_canvas_event(&m_canvas, WM_COMMAND, id, 0);
}

BOOL SymbolEditorView::OnNotify(WPARAM wp, LPARAM lp, LRESULT* result) {
    auto* n = reinterpret_cast<PluginNotify*>(lp);
    if (!n || !ViewAcceptsSender(n->sender)) return View::OnNotify(wp, lp, result);
    if (NoticeBringsCanvasForward(n->code)) ActivateCanvas();
    switch (n->code) {
    case PN_LOCK:
        // Argument 1 only resets the lock; any other value aborts the running command.
        if (n->argument == 1)
            ResetLock();
        else
            AbortCommand();
        break;
    default: break;
    }
    n->result = 1;
    if (result) *result = 1;
    return TRUE;
}

void SymbolEditorView::OnInitMenuPopup(HMENU popup, UINT index, BOOL sysMenu) {
    // The lock state is read inside the view's context, and the scope ends with the lambda, before
    // the menu entries are changed.
    const bool locked = [&] {
        ContextScope scope(m_ctx);
        io_canvas_event(&m_canvas, WM_INITMENUPOPUP, WPARAM(popup), MAKELONG(index, sysMenu ? 1 : 0));
        return menu_locked();
    }();
    if (sysMenu && !locked) {
        EnableMenuItem(popup, SC_CLOSE, MF_BYCOMMAND | MF_ENABLED);
        return;
    }
    EnableMenuItems(popup, locked);
}

// The project manager tells whether open schematics use the symbol; when they do, a change of
// its ports is pointed out before they are recycled to the new symbol.
bool SymbolEditorView::BeforeSave(bool named) {
    // Clears a mark left by an earlier save that never reached AfterSave.
    m_portCheck = false;
    const std::string base = ed_vars.basename ? ed_vars.basename : "";
    const std::intptr_t used = notify_project(m_hWnd, PN_SYMBOL_USED, GetDocument(), 0, base.c_str());
    const std::string file = ed_vars.fullname ? ed_vars.fullname : "";
    // No question is asked when no schematic uses the symbol, when nothing was changed, or when
    // the save is not a named one and the file does not exist yet.
    if (!used || !ed_design.modified || (!named && !plat::FileExists(file))) return true;
    // The mark means that open schematics are to be told after the save, not that the ports
    // differ; differing ports only lengthen the question.
    m_portCheck = true;
    std::vector<std::string> on_disk;
    (void)zozuv_file_port_names(file.c_str(), &on_disk);
    std::string text =
        "This operation will recycle all open schematics to reflect the\nsymbol changes. Any changes made to the open "
        "schematics\nwill be saved.";
    // The ports in the file are compared with those in the store, so this has to happen before the
    // file is overwritten.
    if (zozuv_ports_differ(on_disk, zozuv_store_port_names(sym_items())))
        text +=
            "\nYou have made changes related to port or ports.Please match\nchanged ports with its schematic ports.";
    text += "\n\nDo you want to continue?";
    // Any answer but yes refuses the save and takes the mark back.
    if (io_message_box(&m_canvas, ED_TITLE, 1, text.c_str(), 4, 1) == IO_YES) return true;
    m_portCheck = false;
    return false;
}

void SymbolEditorView::AfterSave() {
    if (!m_portCheck) return;
    m_portCheck = false;
    // The name is read again here, so the notice carries the one in force after the save.
    const std::string base = ed_vars.basename ? ed_vars.basename : "";
    notify_project(m_hWnd, PN_SYMBOL_CREATED, nullptr, 0, base.c_str());
}
