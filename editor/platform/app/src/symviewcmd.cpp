// The schematic view's commands, menus, notifications, input and private messages.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "cmedit.h"
#include "cmload.h"
#include "dbsch.h"
#include "edevent.h"
#include "edhooks.h"
#include "edio.h"
#include "elemdoc.h"
#include "edmem.h"
#include "edstart.h"
#include "edstring.h"
#include "ipc.h"
#include "menufile.h"
#include "plugapp/mixtmpl.h"
#include "partbank.h"
#include "plugnotify.h"
#include "symdoc.h"
#include "symframe.h"
#include "symview.h"
#include "tooltab.h"
#include "panekit.h"
#include "variables.h"

using namespace plat;

namespace {

// Cuts at the first dot of the file name, not the last, so "C:\w\amp.v2.sch" gives "amp". Dots in
// folder names do not count, as the folder part is removed first.
std::string FileStem(const std::string& path) {
    const std::size_t sep = path.find_last_of("/\\");
    std::string name = sep == std::string::npos ? path : path.substr(sep + 1);
    const std::size_t dot = name.find('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

}  // namespace

// Null comes back at whichever link breaks: the main window is no MDI frame, no child is active,
// the child's view is of another class, or the document came from another template. Callers must
// test the result.
CSymbolView* active_editor_view() {
    auto* main = dynamic_cast<MDIFrameWnd*>(GetMainWnd());
    MDIChildWnd* child = main ? main->MDIGetActive() : nullptr;
    auto* v = child ? dynamic_cast<CSymbolView*>(child->GetActiveView()) : nullptr;
    // The classes of two editor plug-ins share their names, so a cast alone does not tell them
    // apart: a view is this editor's when its document came from this editor's template.
    Document* d = v ? v->View::GetDocument() : nullptr;
    return d && CSymbolView::s_template && d->GetDocTemplate() == CSymbolView::s_template ? v : nullptr;
}

void CSymbolView::NotifyProject(int code, int argument, const char* text) {
    notify_project(m_hWnd, code, GetDocument(), argument, text);
}

// ---- commands ----

const MessageMap* CSymbolView::GetMessageMap() const {
    // Built on the first call and shared by all views, so an entry can depend on nothing that
    // differs between instances. The handlers are member functions, and the view that receives the
    // command supplies the object.
    static const MessageMap map{View::GetMessageMap(),
                                {
                                    MapCommand(ID_SHELL_RELOAD, &CSymbolView::Revert),
                                    MapCommand(ID_EDITOR_RELOAD, &CSymbolView::Reload),
                                    MapCommand(ID_DEVICE_LIBRARY, &CSymbolView::OpenDeviceLibrary),
                                    MapCommand(plat::ID_HELP, &CSymbolView::Help),
                                    MapCommand(ID_SCH_PREVIEW, &CSymbolView::OnFilePrintPreview),
                                    MapCommand(plat::ID_FILE_PRINT_PREVIEW, &CSymbolView::OnFilePrintPreview),
                                }};
    return &map;
}

void CSymbolView::OpenDeviceLibrary() { SelectDevice("-s", m_hWnd); }

// Sorts commands by number. From ID_FIRST_SHELL_COMMAND up they take the normal route through View
// and the message map; from ED_MENU_COMMAND_BASE up to there they are the editor's own menu items;
// lower ones are passed to the command target that the main window keeps as a property. Other
// notification codes always go to View.
BOOL CSymbolView::OnCmdMsg(UINT id, int code, void* extra, CmdHandlerInfo* info) {
    if ((code == CN_COMMAND || code == CN_UPDATE_COMMAND_UI) && id < ID_FIRST_SHELL_COMMAND) {
        if (id == 0) return TRUE;
        if (id >= ED_MENU_COMMAND_BASE) {
            if (code == CN_UPDATE_COMMAND_UI) {
                // The editor's items are reported as enabled here, because their greying is done
                // when the popup opens, in OnInitMenuPopup.
                if (extra) static_cast<CmdUI*>(extra)->Enable(TRUE);
            } else if (!info) {
                // A non-null info means the caller only asks whether a handler exists, so the
                // command must not run then, though TRUE is still returned.
                MenuCommand(id, code);
            }
            return TRUE;
        }
        HWND main = GetMainHwnd();
        auto* target = main ? static_cast<CmdTarget*>(GetProp(main, "Pellucane")) : nullptr;
        if (!target && main) target = static_cast<CmdTarget*>(GetProp(main, "Marrowel"));
        if (target) return target->OnCmdMsg(id, code, extra, info);
        // Without a target the command is still claimed, which ends the routing here instead of
        // trying View's handlers.
        return TRUE;
    }
    return View::OnCmdMsg(id, code, extra, info);
}

// Tries three sources in turn: the tool table for 1000 to 14999, the menu text for numbers from
// ED_MENU_COMMAND_BASE, and last the canvas, which gets the bare number as WM_COMMAND. The Escape
// goes in first, as in TextCommand, so that the new command does not arrive as input to one still
// in progress.
void CSymbolView::MenuCommand(UINT n, int) {
    ContextScope scope(m_ctx);
    io_canvas_event(&m_canvas, WM_KEYDOWN, VK_ESCAPE, 0);
    if (n >= 1000 && n < 15000) {
        if (const char* line = tool_command(int(n))) {
            // Copied before it runs, so a command that changes the tool table cannot change the
            // text being executed.
            const std::string t = line;
            if (!SubeditCheck(t)) run_commands(t.c_str());
            return;
        }
    }
    const char* text = n >= ED_MENU_COMMAND_BASE ? menu_item_command(int(n - ED_MENU_COMMAND_BASE)) : nullptr;
    if (text) {
        const std::string t = text;
        // Only commands handled by the view end here. For any other menu text the canvas event
        // below does the work, so running the text here as well would execute it twice.
        if (SubeditCheck(t) || PrototypeCommand(t)) return;
    }
    io_canvas_event(&m_canvas, WM_COMMAND, n, 0);
}

// Returns true when the command was carried out here and the caller must not run it. Words may be
// shortened: ":sub amp" calls Subedit("amp") and ":ret" calls Return. Only the first word and the
// rest of the line are looked at, so a second command on the line is not recognised.
bool CSymbolView::SubeditCheck(const std::string& text) {
    if (text.empty() || text[0] != ':') return false;
    const std::size_t blank = text.find_first_of(" \t");
    const std::string first = text.substr(0, blank);
    const std::size_t start = blank == std::string::npos ? std::string::npos : text.find_first_not_of(" \t", blank);
    const std::string arg = start == std::string::npos ? "" : text.substr(start);
    // The colon counts, so at least three letters are needed: ":su" is left to the core.
    if (first.size() < 4) return false;
    auto prefix_of = [&](const char* word) {
        // The length test keeps longer words out: ":subedits" has nine characters against eight
        // and does not match.
        return first.size() <= std::strlen(word) && string_ncmpi(first.c_str(), word, first.size()) == 0;
    };
    if (prefix_of(":subedit")) {
        Subedit(arg);
        return true;
    }
    if (prefix_of(":return")) {
        Return();
        return true;
    }
    // These commands only announce an edit to the project; false is still returned, so the caller
    // goes on to run them.
    if (text.compare(0, 4, ":get") == 0 || text.compare(0, 4, ":cut") == 0 || text.compare(0, 6, ":erase") == 0)
        NotifyProject(PN_EDITING, 1);
    return false;
}

// Opens the named schematic, or with no name the cell of the first selected instance, and records
// this document as the parent that Return goes back to.
void CSymbolView::Subedit(const std::string& given) {
    std::string name = given;
    if (name.empty()) {
        for (DesignObject* o = ed_design.selection; o; o = o->sel_next)
            if (o->type == OBJ_INSTANCE && o->cell) {
                name = o->cell->name;
                break;
            }
        if (name.empty()) {
            message_out("No current set to use.  Command aborted.");
            return;
        }
    }
    static const char* const kExt[] = {".sch", nullptr};
    char* found = find_design_file(name.c_str(), kExt);
    if (!found) {
        SetFocus(m_hWnd);
        return;
    }
    // The found path is copied so that the core's buffer can be released at once, before the open
    // below with its several ways out.
    const std::string path = found;
    nu_free(found);
    WinApp* app = GetApp();
    // Revert returns at once while s_revert is 0, so a reload command raised during the open
    // cannot ask to discard changes. It must be set back to 1 on every path, hence before the null
    // test.
    s_revert = 0;
    Document* opened = app ? app->OpenDocumentFile(path.c_str()) : nullptr;
    s_revert = 1;
    if (!opened) return;
    if (auto* v = dynamic_cast<CSymbolView*>(opened->GetFirstView())) {
        // The notice can live on the stack because SendMessage returns only after the view has
        // handled it.
        PluginNotify n{m_hWnd, SENDER_SCHEMATIC, PN_ACTIVATE, opened, 0, nullptr, 0, 0};
        v->SendMessage(WM_NOTIFY, 0, LPARAM(&n));
    }
    // Recorded after the open, since the document object may not exist before. A document reached
    // from a second parent returns to the latest one.
    if (auto* d = dynamic_cast<CSymbolDoc*>(opened); d && GetDocument())
        d->m_subeditParent = GetDocument()->GetPathName();
}

void CSymbolView::Return() {
    CSymbolDoc* doc = GetDocument();
    if (!doc || doc->m_subeditParent.empty()) {
        message_out("No subedit parent is defined.  Command aborted.");
        return;
    }
    WinApp* app = GetApp();
    s_revert = 0;
    if (app) app->OpenDocumentFile(doc->m_subeditParent.c_str());
    s_revert = 1;
    // Opening the parent can leave another context current, while MenuCommand and TextCommand are
    // still inside their scope on this view's context when Return comes back.
    ctx_activate(m_ctx);
}

// A lone colon only opens the shell's command entry, as typing a colon in the view does. A longer
// line runs after an Escape, and SubeditCheck gets the first look at it.
int CSymbolView::TextCommand(const char* text) {
    if (!text) return -1;
    if (std::strcmp(text, ":") == 0) {
        io_send_frame_message(WM_SHELL_COMMANDTEXT, 0, ":");
        return 0;
    }
    if (text[0] != ':') return -1;
    const std::string line = text;
    ContextScope scope(m_ctx);
    io_canvas_event(&m_canvas, WM_KEYDOWN, VK_ESCAPE, 0);
    if (!SubeditCheck(line)) run_commands(line.c_str());
    return 0;
}

void CSymbolView::Revert() {
    CSymbolDoc* doc = GetDocument();
    // s_revert is 0 while Subedit or Return opens a document, which makes this command do nothing
    // then.
    if (!doc || !IsDesignModified() || !s_revert) return;
    const std::string q = "Discard all changes of " + doc->GetPathName() + "?";
    if (io_message_box(&m_canvas, ED_TITLE, 1, q.c_str(), 4, 1) != IO_YES) return;
    ContextScope scope(m_ctx);
    // Cleared before :empty, so the discarded changes no longer count as unsaved. The path is then
    // set again before :edit, which names the file only through $fullname.
    ed_design.modified = 0;
    run_commands(":empty");
    SetEditFile(doc->GetPathName().c_str());
    run_commands(":edit $fullname");
}

// Unlike Revert this loses no edits and asks nothing: the design is written to the document's
// path, emptied and read back from there.
void CSymbolView::Reload() {
    CSymbolDoc* doc = GetDocument();
    if (!doc) return;
    ContextScope scope(m_ctx);
    ed_design.modified = 0;
    SetEditFile(doc->GetPathName().c_str());
    run_commands((":write " + command_word(doc->GetPathName()) + ";:empty").c_str());
    SetEditFile(doc->GetPathName().c_str());
    run_commands(":edit $fullname");
}

// Saves the present design under the document's own path, then loads the file given in path in its
// place.
void CSymbolView::Renamed(const char* path) {
    CSymbolDoc* doc = GetDocument();
    if (!doc || !path) return;
    ContextScope scope(m_ctx);
    SetEditFile(doc->GetPathName().c_str());
    run_commands((":write " + command_word(doc->GetPathName()) + ";:empty").c_str());
    SetEditFile(doc->GetPathName().c_str());
    run_commands((":edit " + command_word(path)).c_str());
    // Set after :edit so that the load cannot clear it: the loaded content counts as an unsaved
    // change.
    ed_design.modified = 1;
}

// Returns 0 only when an automatic check is switched off by autoerc, otherwise 1, whatever the
// check found. The findings go to buffer only when no project window exists.
int CSymbolView::RuleCheck(int automatic, char* buffer) {
    if (automatic && ed_vars.autoerc == VAR_NO) return 0;
    CSymbolDoc* doc = GetDocument();
    const std::string path = doc ? doc->GetPathName() : "";
    // The error file goes beside the document, where it is read back below.
    const std::size_t sep = path.find_last_of("/\\"), dot = path.rfind('.');
    // The extension is cut only if its dot follows the last separator: "C:\w\amp.sch" gives
    // "C:\w\amp", but "C:\a.b\amp" stays whole.
    const std::string base =
        dot != std::string::npos && (sep == std::string::npos || dot > sep) ? path.substr(0, dot) : path;
    const std::string cmd = ":qcheck " + command_word(base);
    // Only a busy state found on entry is lifted for the command and then put back, so a view that
    // was not locked does not end up locked.
    const bool relock = ipc_is_busy() && s_doLock;
    {
        ContextScope scope(m_ctx);
        if (relock) ipc_set_busy(0);
        run_commands(cmd.c_str());
        if (relock) ipc_set_busy(1);
    }
    if (!project_window("ProjectCmdUI") && buffer && !base.empty()) {
        std::ifstream in(ResolvePath(base + ".erc"), std::ios::binary);
        // The caller's buffer must hold 2048 bytes: up to 2047 of text and the terminator. If the
        // file cannot be opened gcount is 0 and the buffer becomes an empty string.
        in.read(buffer, 2047);
        buffer[in.gcount()] = 0;
    }
    return 1;
}

int CSymbolView::SetTextSize(int size) {
    ContextScope scope(m_ctx);
    ctx_save(m_ctx);
    // A refused size leaves with -1 before the stored size, the modified flag and the display are
    // touched.
    if (!set_text_scale_sign(m_ctx, size)) return -1;
    m_textSize = size;
    ed_design.modified = 1;
    Invalidate(TRUE);
    return 0;
}

// Chooses by the item OnMenuSelect last stored: high numbers go to the shell's context help, other
// items to the canvas, and 0 opens the general page.
void CSymbolView::Help() {
    if (m_helpItem >= 24577) {
        // The number travels in the text argument's pointer, so the receiver must not read it as a
        // string.
        io_send_frame_message(WM_SHELL_CONTEXT_HELP, 0, reinterpret_cast<const char*>(std::intptr_t(m_helpItem)));
    } else if (m_helpItem) {
        ContextScope scope(m_ctx);
        io_canvas_event(&m_canvas, WM_COMMAND, 0x7FFF, 0);
    } else {
        cm_help("0 2100");
    }
}

void CSymbolView::TuningReport() {
    CSymbolDoc* doc = GetDocument();
    ContextScope scope(m_ctx);
    if (!ed_design.selection) {
        io_send_frame_message(plat::WM_SETMESSAGESTRING, 0, "No item is selected for Tuning");
        return;
    }
    for (DesignObject* o = ed_design.selection; o; o = o->sel_next) {
        if (o->type != OBJ_INSTANCE || !o->labels) continue;
        // For document "C:\w\amp.sch" and label "U1" this gives \\amp\U1. Only the first selected
        // instance that has a label is reported.
        const std::string p = "\\\\" + FileStem(doc ? doc->GetPathName() : "") + "\\" + o->labels->text;
        NotifyProject(PN_SELECT_NOTICE, 0, p.c_str());
        break;
    }
}

// ---- input ----

LRESULT CSymbolView::CanvasEventOf(UINT msg, WPARAM wp, LPARAM lp) {
    ContextScope scope(m_ctx);
    return io_canvas_event(&m_canvas, msg, wp, lp);
}

// Fills m_event and passes it to the canvas. Left and right pressed together stand for the middle
// button, judged by which other button is held when the message arrives. A return inside the
// switch drops the message.
void CSymbolView::Mouse(UINT msg, WPARAM wp, LPARAM lp) {
    const bool left = wp & MK_LBUTTON, right = wp & MK_RBUTTON;
    CanvasEvent& e = m_event;
    e = CanvasEvent{};
    e.x = std::int16_t(GET_X_LPARAM(lp));
    e.y = std::int16_t(GET_Y_LPARAM(lp));
    e.code = std::int16_t(((wp & MK_CONTROL) ? MOD_CONTROL : 0) | ((wp & MK_SHIFT) ? MOD_SHIFT : 0));
    const bool customizing = IsCustomizingToolPane(-1) != 0;
    switch (msg) {
    case WM_LBUTTONDOWN:
        e.type = right ? EV_MIDDLE_DOWN : EV_LEFT_DOWN;
        SetCapture(m_hWnd);
        break;
    case WM_LBUTTONUP:
        // A release counts only if the press was captured here, so one that began in another
        // window cannot end an action in this one.
        if (GetCapture() != m_hWnd) return;
        e.type = right ? EV_MIDDLE_UP : EV_LEFT_UP;
        ReleaseCapture();
        break;
    case WM_LBUTTONDBLCLK:
        if (customizing) return;
        e.type = EV_LEFT_DOUBLE;
        break;
    case WM_MBUTTONDBLCLK: e.type = EV_MIDDLE_DOUBLE; break;
    case WM_MBUTTONDOWN: e.type = EV_MIDDLE_DOWN; break;
    case WM_MBUTTONUP: e.type = EV_MIDDLE_UP; break;
    case WM_RBUTTONDBLCLK: e.type = EV_RIGHT_DOUBLE; break;
    case WM_RBUTTONDOWN:
        if (customizing) return;
        e.type = left ? EV_MIDDLE_DOWN : EV_RIGHT_DOWN;
        break;
    case WM_RBUTTONUP: e.type = left ? EV_MIDDLE_UP : EV_RIGHT_UP; break;
    case WM_MOUSEMOVE: {
        auto* main = dynamic_cast<MDIFrameWnd*>(GetMainWnd());
        auto* frame = main ? dynamic_cast<CSymbolFrame*>(main->MDIGetActive()) : nullptr;
        RECT rc{};
        GetClientRect(&rc);
        // Capture also delivers moves from outside the window; these are dropped, as are moves
        // over a view that is not the active one.
        if (!frame || frame->GetActiveView() != this || e.x < 0 || e.y < 0 || e.x >= rc.right || e.y >= rc.bottom)
            return;
        e.type = EV_MOTION;
        e.code = std::int16_t(e.code | ((wp & MK_LBUTTON) ? MOD_LEFT : 0) | ((wp & MK_MBUTTON) ? MOD_MIDDLE : 0) |
                              ((wp & MK_RBUTTON) ? MOD_RIGHT : 0));
        if (m_canvas.event) m_canvas.event(&m_canvas, &e);
        return;
    }
    default: return;
    }
    ContextScope scope(m_ctx);
    if (!m_canvas.event) return;
    if (s_tuning && msg == WM_LBUTTONDOWN) {
        // While tuning, the press runs with an empty set of hooks, so it cannot feed an
        // interaction in progress. The saved set must go back afterwards, or that interaction
        // would be lost.
        InteractionHooks saved = ev_hooks();
        ev_hooks() = InteractionHooks{};
        m_canvas.event(&m_canvas, &e);
        ev_hooks() = saved;
    } else if (s_tuning && msg == WM_LBUTTONDBLCLK) {
        // A double click while tuning is sent as a plain press, so that it selects the item under
        // the pointer; TuningReport then reads that selection.
        e.type = EV_LEFT_DOWN;
        InteractionHooks saved = ev_hooks();
        ev_hooks() = InteractionHooks{};
        m_canvas.event(&m_canvas, &e);
        ev_hooks() = saved;
        ctx_save(m_ctx);
        TuningReport();
    } else if (msg == WM_LBUTTONDBLCLK && s_notifyProject) {
        // The project is told of the lock before the double click is handled and of its release
        // after it, so the two notices must stay paired.
        NotifyProject(PN_LOCK, 1);
        m_canvas.event(&m_canvas, &e);
        NotifyProject(PN_LOCK, 0);
    } else {
        m_canvas.event(&m_canvas, &e);
    }
}

void CSymbolView::Key(UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_CHAR && wp == ':') {
        io_send_frame_message(WM_SHELL_COMMANDTEXT, 0, ":");
        return;
    }
    CanvasEventOf(msg, wp, lp);
}

void CSymbolView::OnMenuSelect(UINT item, UINT flags, HMENU menu) {
    // The message for a closed menu has flags 0xFFFF and no menu handle. It leaves m_helpItem
    // alone, so Help can still refer to the last highlighted item.
    if (item >= ED_MENU_COMMAND_BASE && !(flags == 0xFFFF && !menu)) m_helpItem = (flags & MF_HILITE) ? int(item) : 0;
    CanvasEventOf(WM_MENUSELECT, MAKELONG(item, flags), LPARAM(menu));
}

void CSymbolView::OnInitMenuPopup(HMENU popup, UINT index, BOOL sysMenu) {
    ContextScope scope(m_ctx);
    // The model menus are built before the canvas sees the popup, so that it works on the finished
    // items.
    if (!sysMenu && (index == 3 || index == 4)) BuildModelMenus();
    io_canvas_event(&m_canvas, WM_INITMENUPOPUP, WPARAM(popup), MAKELONG(index, sysMenu ? 1 : 0));
    if ((index == 4 || index == 5) && ipc_sim_choice() == 0) {
        // Runs from the end because deleting an item moves the later ones down, which would make a
        // forward loop skip one.
        for (int i = GetMenuItemCount(popup) - 1; i >= 0; --i) {
            char text[64] = "";
            GetMenuString(popup, UINT(i), text, sizeof text, MF_BYPOSITION);
            if (std::strcmp(text, "Create Mat&Lab Symbol ...") == 0) DeleteMenu(popup, UINT(i), MF_BYPOSITION);
        }
    }
    // The window menu keeps its own states outside tuning, with Close made available. While tuning
    // it falls through and is greyed like any other popup.
    if (sysMenu && !s_tuning) {
        EnableMenuItem(popup, SC_CLOSE, MF_BYCOMMAND | MF_ENABLED);
        return;
    }
    // The shell's own popups keep the states their update handlers gave them.
    if (!s_tuning && !menu_find(nullptr, popup)) return;
    EnableMenuItems(popup, s_tuning != 0);
}

void CSymbolView::EnableMenuItems(HMENU popup, bool grey) {
    const int n = GetMenuItemCount(popup);
    for (int i = 0; i < n; ++i) {
        UINT how = grey ? UINT(MF_GRAYED) : UINT(MF_ENABLED);
        if (GetMenuItemID(popup, i) == WM_SHELL_BROWSER)
            how = plat::SendMessage(GetMainHwnd(), WM_SHELL_BROWSER, 0, 0) ? UINT(MF_ENABLED) : UINT(MF_GRAYED);
        // Addressed by position, since items that open a submenu have no command number to go by.
        EnableMenuItem(popup, UINT(i), MF_BYPOSITION | how);
    }
}

// ---- notifications ----

BOOL CSymbolView::OnNotify(WPARAM wp, LPARAM lp, LRESULT* result) {
    auto* n = reinterpret_cast<PluginNotify*>(lp);
    // The sender is checked before any other field is used, as other controls' notifications
    // arrive here too and do not have this layout.
    if (!n || !ViewAcceptsSender(n->sender)) return View::OnNotify(wp, lp, result);
    // The default answer is 1; PN_INCLUDES_ITSELF replaces it with its own finding.
    n->result = 1;
    if (NoticeBringsCanvasForward(n->code)) ActivateCanvas();
    switch (n->code) {
    case PN_MENU_BAR:
        if (auto* t = dynamic_cast<CMixMDITemplate*>(GetDocument() ? GetDocument()->GetDocTemplate() : nullptr))
            t->ResetMenu();
        break;
    case PN_DEVICE_TEXT: {
        CanvasEvent e{EV_PRIVATE, PRIV_DEVICE, 0, 0, const_cast<char*>(n->text)};
        ContextScope scope(m_ctx);
        frame_event_handler(&m_canvas, &e);
        break;
    }
    case PN_ANALYZING: s_notifyProject = n->argument == 1; break;
    case PN_TUNING:
    case PN_OPTIMIZING:
    case PN_CUSTOMIZING:
        if (n->argument == 1) {
            s_tuning = 1;
            // ResetLock goes with the start of a locked state and AbortCommand with its end;
            // PN_LOCK below pairs them the same way.
            ResetLock();
        } else {
            s_tuning = 0;
            AbortCommand();
        }
        break;
    case PN_COMMAND:
        if (n->text) TextCommand(n->text);
        break;
    case PN_RENAME_REFERENCES:
        if (n->text) {
            // The text is two words and a folder that may contain blanks: "old new C:\my parts"
            // gives "old", "new" and "C:\my parts". The rest of the line starts with the
            // separating blank, which is removed.
            std::istringstream words(n->text);
            std::string old_name, new_name, dir;
            words >> old_name >> new_name;
            std::getline(words, dir);
            const std::size_t b = dir.find_first_not_of(' ');
            dir = b == std::string::npos ? "" : dir.substr(b);
            ContextScope scope(m_ctx);
            symbol_rename_refs(ctx_current() ? ctx_current() : m_ctx, old_name.c_str(), new_name.c_str(), dir.c_str());
        }
        break;
    case PN_INCLUDES_ITSELF: {
        ContextScope scope(m_ctx);
        const std::string t = n->text ? std::string(n->text).substr(0, 259) : "";
        n->result = find_port_prefix(t.c_str(), ed_design.objects) ? 1 : 0;
        break;
    }
    case PN_LOCK:
        if (n->argument == 1)
            ResetLock();
        else
            AbortCommand();
        break;
    case PN_GET_ELEMENT: TuningReport(); break;
    case PN_RUN_COMMAND:
        if (n->text) {
            // While tuning, the lock is ended for the one command and set again after it.
            if (s_tuning) AbortCommand();
            TextCommand(n->text);
            if (s_tuning) ResetLock();
        }
        break;
    default: break;
    }
    if (result) *result = 1;
    return TRUE;
}

// ---- window messages ----

LRESULT CSymbolView::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_ERASEBKGND: {
        HDC dc = reinterpret_cast<HDC>(wp);
        HBRUSH br = CreateSolidBrush(io_colour(0));
        RECT r = m_update;
        // An empty update rectangle means no limited area is known, so the whole client area is
        // filled.
        if (r.right <= r.left || r.bottom <= r.top) GetClientRect(&r);
        FillRect(dc, &r, br);
        DeleteObject(br);
        return 1;
    }
    case WM_HSCROLL:
    // The thumb position is the signed upper half of wp, so it is limited to 16 bits.
    case WM_VSCROLL: OnScroll(msg == WM_HSCROLL, LOWORD(wp), std::int16_t(HIWORD(wp))); return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
    case WM_MOUSEMOVE: Mouse(msg, wp, lp); return 0;
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR: Key(msg, wp, lp); return 0;
    case VM_SET_AREA:
        if (auto* r = reinterpret_cast<const RECT*>(lp)) {
            m_areaLeft = r->left;
            m_areaTop = r->top;
            m_areaRight = r->right;
            m_areaBottom = r->bottom;
        }
        return 1;
    case VM_REDRAW_ALL:
        // Covers each view of each document of this template, not just this one.
        if (CSymbolDoc* d = GetDocument(); d && d->GetDocTemplate())
            for (POSITION pos = d->GetDocTemplate()->GetFirstDocPosition(); pos;)
                if (Document* doc = d->GetDocTemplate()->GetNextDoc(pos))
                    for (View* v : doc->GetViews()) v->Invalidate(TRUE);
        return 0;
    case VM_RELOAD_MENUS:
        if (auto* t = dynamic_cast<CMixMDITemplate*>(GetDocument() ? GetDocument()->GetDocTemplate() : nullptr)) {
            t->ResetMenu();
            // If the build fails the frames are not told to reload.
            if (!t->BuildMenu()) return 0;
            for (POSITION pos = t->GetFirstDocPosition(); pos;)
                if (Document* doc = t->GetNextDoc(pos))
                    if (View* v = doc->GetFirstView())
                        if (auto* f = dynamic_cast<CSymbolFrame*>(v->GetParentFrame())) f->ReloadMenu();
        }
        return 0;
    case VM_PANE_VISIBILITY: VisibilityToolPaneMgr(ipc_sim_choice()); return 0;
    case VM_NEXT_NUMBER:
        if (HWND p = project_window("ProjectCmdUI")) return plat::SendMessage(p, WM_PROJECT_REQUEST_COUNTER, 0, 0);
        return -1;
    case VM_SET_TEXT_SIZE: return SetTextSize(int(lp));
    case VM_GET_TEXT_SIZE:
        if (lp) *reinterpret_cast<int*>(lp) = m_textSize;
        return 0;
    case WM_SHELL_TEXT_COMMAND: return TextCommand(reinterpret_cast<const char*>(lp));
    case WM_EDITOR_REPLACE: Renamed(reinterpret_cast<const char*>(lp)); return 0;
    case VM_SAVE_DIALOG_OPEN:
        if (lp) *reinterpret_cast<int*>(lp) = 0;
        return 0;
    case WM_EDITOR_PAGES: {
        CSymbolDoc* d = GetDocument();
        // With a null lp this only asks for the page count: 3 across and 2 down give 6, and 1 is
        // returned when there is no document.
        if (!lp) return d ? d->m_pagesAcross * d->m_pagesDown : 1;
        // The pointer is borrowed from the sender and valid only during PrintPages, so it is
        // cleared as soon as that returns.
        m_printHandOver = reinterpret_cast<const void*>(lp);
        PrintPages(TRUE);
        m_printHandOver = nullptr;
        return 0;
    }
    case WM_EDITOR_RULE_CHECK: return RuleCheck(int(wp), reinterpret_cast<char*>(lp));
    case WM_VIEW_ELEMENT_DOC: {
        // lp points to a std::string, not to characters, so the sender must be in this process and
        // use the same string type.
        const auto* name = reinterpret_cast<const std::string*>(lp);
        if (name) {
            ContextScope scope(m_ctx);
            show_element_doc(name->c_str());
        }
        return 1;
    }
    case WM_VIEW_DEVICE:
        if (lp) {
            CanvasEvent e{EV_PRIVATE, PRIV_DEVICE, 0, 0, reinterpret_cast<void*>(lp)};
            ContextScope scope(m_ctx);
            // Goes to the canvas that frame_context gives inside the scope, which may be null,
            // whereas PN_DEVICE_TEXT uses the view's own canvas.
            if (Canvas* f = frame_context()) frame_event_handler(f, &e);
        }
        return 0;
    default: break;
    }
    return View::WindowProc(msg, wp, lp);
}
