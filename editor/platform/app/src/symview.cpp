// The schematic view's life cycle, drawing, printing and scrolling; its commands and messages
// are in symviewcmd.cpp.
#include "symview.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "cmedit.h"
#include "cmview.h"
#include "colourtab.h"
#include "dbsch.h"
#include "display.h"
#include "cmload.h"
#include "edevent.h"
#include "edhooks.h"
#include "edpath.h"
#include "edmem.h"
#include "edstart.h"
#include "ipc.h"
#include "plugapp/mixtmpl.h"
#include "plugnotify.h"
#include "symdoc.h"
#include "symframe.h"
#include "panekit.h"
#include "variables.h"
#include "wrsch.h"

using namespace plat;

// The two settings that shape a printout are s_printHeader, which OnPrint tests before it draws
// the frame and texts, and s_printArea, where 0 prints the whole design with margins and other
// values print the area now in the canvas. s_doLock lets EditFile, ResetLock and AbortCommand
// clear the core's busy state.
CMixMDITemplate* CSymbolView::s_template = nullptr;
const char* CSymbolView::s_viewClass = "SchematicView";
int CSymbolView::s_doLock = 1;
int CSymbolView::s_tuning = 0;
int CSymbolView::s_notifyProject = 0;
int CSymbolView::s_revert = 1;
int CSymbolView::s_printHeader = 1;
int CSymbolView::s_printArea = 0;
// Saves go through this pointer, so another writer can take the place of save_design without a
// change to Save.
CSymbolView::SaveFn CSymbolView::s_save = save_design;

namespace {

constexpr UINT_PTR kBackupTimer = 1;
// In milliseconds, as SetTimer expects: one tick every 30 seconds.
constexpr UINT kTimerPeriod = 30000;

// Whether a file's name has a base before its extension (".sch" alone has none).
bool HasBaseName(const std::string& file) {
    // Both kinds of slash end the directory part. "a/b.sch" leaves "b.sch", whose last dot is at
    // 1, so it has a base; "a/.sch" leaves ".sch" with the dot at 0 and is refused; a name with no
    // dot passes.
    const std::size_t sep = file.find_last_of("/\\");
    const std::string name = sep == std::string::npos ? file : file.substr(sep + 1);
    return !name.empty() && name.rfind('.') != 0;
}

}  // namespace

// An existing file is judged by its own permission, a missing one by that of the directory it
// would be created in. An empty path is not writable, which is how SaveDesign treats a document
// that has no path yet.
bool editor_file_writable(const std::string& path) {
    if (path.empty()) return false;
    const std::string p = ResolvePath(path);
    if (access(p.c_str(), F_OK) == 0) return access(p.c_str(), W_OK) == 0;
    const std::string dir = PathDirectory(p);
    return access(dir.empty() ? "." : dir.c_str(), W_OK) == 0;
}

// Not the opposite of editor_file_writable: a file that does not exist is not read-only, even in a
// directory that refuses new files. There both functions return false.
bool editor_file_read_only(const std::string& path) {
    const std::string p = ResolvePath(path);
    return access(p.c_str(), F_OK) == 0 && access(p.c_str(), W_OK) != 0;
}

// Takes the directory from the user's registry settings. If the key or value is missing or empty,
// the bare file name is returned.
std::string tools_settings_file() {
    HKEY key = nullptr;
    std::string home;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Tolvex\\Brevinor\\8.5\\Directories", 0, KEY_READ, &key) ==
        ERROR_SUCCESS) {
        // The buffer is zero-filled and two bytes longer than the size passed on, so a value that
        // uses all 260 bytes still ends in a zero.
        char buf[262] = "";
        DWORD size = 260, type = 0;
        if (RegQueryValueEx(key, "Home Dir", nullptr, &type, reinterpret_cast<BYTE*>(buf), &size) == ERROR_SUCCESS)
            home = buf;
        RegCloseKey(key);
    }
    return home.empty() ? std::string("brvt85.ini") : PathJoin(home, "brvt85.ini");
}

namespace {

// The colours of a printed page: paper is white, so the background is white and every colour
// that would vanish on it prints black.
ColourRecord* PrintColours() {
    // The table is static: the pointer stays valid after the call, and the next call rewrites the
    // contents.
    static ColourRecord table[COLOUR_TABLE_SIZE];
    const ColourRecord* screen = colour_table();
    for (int i = 0; i < COLOUR_TABLE_SIZE; ++i) {
        const ColourRecord& c = screen[i];
        // The weights add up to 1000, so this is a brightness above 200. Yellow (255, 255, 0)
        // gives 225930 and turns black; pure green gives 149685 and keeps its colour.
        const bool light = c.red * 299 + c.green * 587 + c.blue * 114 > 200 * 1000;
        table[i] = light ? ColourRecord{0, 0, 0} : c;
    }
    // Must follow the loop, which turns a light background entry black like any other light
    // colour.
    table[0] = ColourRecord{255, 255, 255};
    return table;
}

}  // namespace

// The context starts as all zero bytes and comes from calloc, so the destructor has to release it
// with free, not delete.
CSymbolView::CSymbolView() : m_ctx(static_cast<EditContext*>(std::calloc(1, sizeof(EditContext)))) {}

CSymbolView::~CSymbolView() {
    // The core must drop its reference before the memory goes. OnDestroy does this too, but a view
    // whose window was never created gets here without it.
    ctx_forget(m_ctx);
    std::free(m_ctx);
    // OnEndPrinting clears both handles, so a font is deleted here only if a print job began and
    // did not reach its end.
    if (m_headerFont) DeleteObject(m_headerFont);
    if (m_footerFont) DeleteObject(m_footerFont);
}

// Null when there is no document or it is of another class, so callers test the result before they
// use it.
CSymbolDoc* CSymbolView::GetDocument() const { return dynamic_cast<CSymbolDoc*>(View::GetDocument()); }

BOOL CSymbolView::PreCreateWindow(CREATESTRUCT& cs) {
    cs.lpszClass = s_viewClass;
    if (cs.style & WS_CHILD) cs.style |= WS_CLIPSIBLINGS | WS_VSCROLL | WS_HSCROLL;
    return View::PreCreateWindow(cs);
}

int CSymbolView::OnCreate(CREATESTRUCT* cs) {
    // The previous context and active view are put aside before this window exists, so that
    // nothing done during creation acts on another schematic.
    ctx_activate(nullptr);
    if (auto* main = dynamic_cast<FrameWnd*>(GetMainWnd())) main->SetActiveView(nullptr, FALSE);
    if (View::OnCreate(cs) == -1) return -1;
    // Binding comes before StartEditing, whose commands need a context. The context's design
    // points at this view's own canvas member, so the canvas must last as long as the context is
    // in use.
    ctx_bind(m_ctx, this);
    m_ctx->design.canvas = &m_canvas;
    if (HWND p = project_window("ProjectCmdUI"); p && plat::SendMessage(p, WM_PROJECT_FIRST_QUESTION, 0, 0))
        editor_reparse_options();
    StartEditing();
    VisibilityToolPaneMgr(ipc_sim_choice());
    // A missing timer is reported but does not stop creation: the function still goes on to return
    // 0.
    if (!SetTimer(m_hWnd, kBackupTimer, kTimerPeriod, nullptr)) {
        MessageBox(m_hWnd, "Not enough timers available for this window.", "Error", MB_OK | MB_ICONEXCLAMATION);
    } else {
        m_canvas.width = std::int16_t(m_canvas.right - m_canvas.left);
        m_canvas.height = std::int16_t(m_canvas.bottom - m_canvas.top);
        m_areaLeft = m_canvas.left;
        m_areaTop = m_canvas.top;
        m_areaRight = m_canvas.right;
        m_areaBottom = m_canvas.bottom;
    }
    // The margin that Geometry adds on each side of the design. It is read after StartEditing, so
    // a value set by the commands run there is the one taken.
    m_scrollBuffer = ed_vars.ScrollBuffer;
    m_ctx->reserved = 1;
    if (FrameWnd* f = GetParentFrame()) f->SetActiveView(this, FALSE);
    SetScrollRange(m_hWnd, SB_HORZ, 0, m_hMax, TRUE);
    SetScrollRange(m_hWnd, SB_VERT, 0, m_vMax, TRUE);
    SetScrollPos(m_hWnd, SB_HORZ, m_hPos, TRUE);
    SetScrollPos(m_hWnd, SB_VERT, m_vPos, TRUE);
    ctx_save_if_current(m_ctx);
    return 0;
}

// Runs once from OnCreate, with the view's context already bound: it extends the core's search
// path, ties the canvas to the window, then asks the project window, if there is one, for its
// library choice.
void CSymbolView::StartEditing() {
    if (WinApp* app = GetApp()) {
        std::string d = app->GetProfileString("Brevinor", "~p3", "");
        const std::size_t sep = d.find_last_of("/\\");
        // Keeps the directory of the stored path with its separator: "x/y/app.ini" gives
        // "x/y/bin/". A value without a separator gives the relative "bin/".
        d = (sep == std::string::npos ? std::string() : d.substr(0, sep + 1)) + "bin/";
        for (const char* sub : {"PellucaneUDM", "MarrowelUDM/compiled", "MarrowelUDM/MATLAB"})
            run_commands((":path +" + command_word(d + sub)).c_str());
    }
    io_init_view_canvas(m_hWnd, &m_canvas);
    if (HWND p = project_window("ProjectCmdUI")) {
        // The notice can live on the stack because SendMessage returns only after the receiver has
        // handled it. The receiver answers through the result field, which stays null when there
        // is no choice to set.
        PluginNotify n{m_hWnd, SENDER_SCHEMATIC, PN_TOOL_PREFIX, GetDocument(), 0, nullptr, 0, 0};
        plat::SendMessage(p, WM_NOTIFY, 0, LPARAM(&n));
        if (const char* choice = reinterpret_cast<const char*>(n.result)) {
            // Takes at most 11 characters, and strnlen reads no further, so the answer needs no
            // terminator within that length.
            std::string c(choice, strnlen(choice, 11));
            run_commands((":set libchoice " + command_word(c)).c_str());
        }
        plat::SendMessage(p, WM_PROJECT_ANALYSIS_CHECK, WPARAM(ed_vars.autoerc), 0);
    }
}

void CSymbolView::OnDestroy() {
    {
        // The inner block ends this scope before ctx_forget runs, so the scope does not restore or
        // save a context that the core has already dropped.
        ContextScope scope(m_ctx);
        KillTimer(m_hWnd, kBackupTimer);
        // Cleared before ":empty" so that the core finds no unsaved changes when it discards the
        // design. The question about saving has to be asked before the window is destroyed.
        ed_design.modified = 0;
        run_commands(":empty");
    }
    ctx_forget(m_ctx);
    // The canvas is released while the window still exists, before the base class finishes its
    // part.
    io_release_window_canvas(&m_canvas);
    View::OnDestroy();
}

void CSymbolView::OnInitialUpdate() {
    NotifyProject(PN_OPENED);
    View::OnInitialUpdate();
    EscapeToCore();
    if (s_tuning) ResetLock();
}

// Hands the core an Escape key press as if it had been typed into this canvas. AbortCommand, the
// first update and the loss of activation with a menu open use it to end what is pending.
void CSymbolView::EscapeToCore() {
    ContextScope scope(m_ctx);
    io_canvas_event(&m_canvas, WM_KEYDOWN, VK_ESCAPE, 0);
}

// Timer ticks are passed on with their id and not filtered here; the core's event handler decides
// what they mean.
void CSymbolView::OnTimer(UINT_PTR id) {
    ContextScope scope(m_ctx);
    io_canvas_event(&m_canvas, WM_TIMER, id, 0);
}

void CSymbolView::OnActivateView(BOOL activate, View* activated, View* deactivated) {
    m_active = activate ? 1 : 0;
    View::OnActivateView(activate, activated, deactivated);
    if (activate) {
        ActivateCanvas();
        return;
    }
    // Order matters: an open menu is ended while this context can still receive the key, and only
    // then is the context's state saved, so that the saved state does not include a half-finished
    // menu.
    if (menu_locked()) EscapeToCore();
    ctx_save_if_current(m_ctx);
    ApplyRequestedArea();
}

void CSymbolView::OnUpdate(View* sender, LPARAM hint, CmdTarget* obj) {
    View::OnUpdate(sender, hint, obj);
    // An update that names no object zooms the design anew; one that carries an object leaves the
    // visible area alone.
    if (!obj) ExecuteCommand(":zoom .99");
}

void CSymbolView::ActivateCanvas() {
    // The canvas keeps this device context for drawing outside paint messages. OnDraw replaces it
    // for the length of one paint and then puts it back.
    m_canvas.dc = GetDC(m_hWnd);
    ctx_activate(m_ctx);
    set_canvas_context(&m_canvas);
}

void CSymbolView::ExecuteCommand(const char* text) {
    ContextScope scope(m_ctx);
    run_commands(text);
}

// Picks the design's name in this order: the path given, the document's path, then the current
// directory joined with the document's title.
void CSymbolView::SetEditFile(const char* path) {
    ContextScope scope(m_ctx);
    // Naming the design is not an edit. The flag is read before set_design_name and put back after
    // it, whatever that call does to it.
    const int modified = ed_design.modified;
    std::string name;
    if (path && *path) {
        name = path;
    } else if (CSymbolDoc* d = GetDocument(); d && !d->GetPathName().empty()) {
        name = d->GetPathName();
    } else {
        char* here = nullptr;
        path_canon(".", nullptr, &here, 0);
        name = PathJoin(here ? here : ".", GetDocument() ? GetDocument()->GetTitle() : "");
        // The string comes from path_canon's allocation and is released with the matching nu_free,
        // after the name has been built from it.
        nu_free(here);
    }
    set_design_name(name.c_str());
    ed_design.modified = modified;
}

void CSymbolView::EditFile(const char* path) {
    if (ipc_is_busy() && s_doLock) ipc_set_busy(0);
    ContextScope scope(m_ctx);
    SetEditFile(path);
    // With a null path nothing is loaded: the design is only named by SetEditFile and zoomed.
    if (path) {
        run_commands((":edit " + command_word(path)).c_str());
        const char* full = ed_vars.fullname;
        // The core's full name reaches the document only if it begins with a letter, digit or
        // slash. The qualified call runs the base class version directly, so an override in
        // CSymbolDoc is not entered.
        if (full && (std::isalnum(static_cast<unsigned char>(full[0])) || full[0] == '/'))
            if (CSymbolDoc* d = GetDocument()) d->Document::SetPathName(full, FALSE);
    }
    // Keeps the id within 0 to 9999; 10000 or -1, for example, becomes 911.
    if (ed_vars.uniqueid < 0 || ed_vars.uniqueid > 9999) ed_vars.uniqueid = 911;
    run_commands(":zoom .99");
}

bool CSymbolView::IsContextReady() const {
    ContextScope scope(m_ctx);
    // A base name that starts with character 7 marks a context that is not ready. A null base name
    // counts as ready.
    return !(ed_vars.basename && ed_vars.basename[0] == 7);
}

void CSymbolView::ResetLock() {
    // The loop clears the busy state until it reads as free, however many times it was set, so
    // that the single set after it leaves exactly one hold.
    if (s_doLock) {
        while (ipc_is_busy()) ipc_set_busy(0);
        ipc_set_busy(1);
    }
    s_notifyProject = 1;
}

void CSymbolView::AbortCommand() {
    // The lock goes first, so that the Escape reaches a core that is no longer marked busy.
    if (s_doLock)
        while (ipc_is_busy()) ipc_set_busy(0);
    EscapeToCore();
}

int CSymbolView::IsDesignModified() const {
    // While this context is current, the live flag is in ed_design and the copy in m_ctx may be
    // stale; otherwise m_ctx holds the only valid value for this view.
    if (ctx_current() == m_ctx) return ed_design.modified;
    return m_ctx->design.modified;
}

void CSymbolView::SetDesignModified(int value) {
    // Writes the stored copy and, if this context is current, the live one too, so that
    // IsDesignModified agrees in both cases.
    m_ctx->design.modified = value;
    if (ctx_current() == m_ctx) ed_design.modified = value;
}

int CSymbolView::SaveQuestion() {
    ContextScope scope(m_ctx);
    // Names the design after the document first, so that the question below quotes the right file.
    SetEditFile(nullptr);
    if (!ed_design.modified) return 0;
    const char* full = ed_vars.fullname && *ed_vars.fullname ? ed_vars.fullname : "(Untitled)";
    const std::string q = std::string(full) + "\nThis " + DesignWord() + " has changed.\n\nSave current changes?";
    // Anything but "FALSE" in the setting means that nobody is to be asked: the running command is
    // aborted and the answer is yes. A missing file or key yields the default "FALSE", so the
    // question appears.
    char output[16] = "FALSE";
    GetPrivateProfileString("GlobalSettings", "OutputFile", "FALSE", output, 10, tools_settings_file().c_str());
    if (std::strcmp(output, "FALSE") != 0) {
        AbortCommand();
        return IO_YES;
    }
    return io_message_box(&m_canvas, ED_TITLE, 1, q.c_str(), 5, 1);
}

// A yes or no already stored in the document replaces the question; any other stored value leads
// to SaveQuestion.
int CSymbolView::SaveAnswer() {
    const CSymbolDoc* doc = GetDocument();
    if (doc && doc->m_saveAnswer == IDYES) return IO_YES;
    if (doc && doc->m_saveAnswer == IDNO) return IO_NO;
    return SaveQuestion();
}

SaveResult CSymbolView::Save(const std::string& name) {
    // The begin and end calls must stay paired around the write. An empty result, as returned
    // while the core is busy, counts as a failed save in SaveDesign.
    command_line_begins();
    // While the simulator is busy the design is not written, as no command that changes it runs.
    SaveResult r = ed_busy() ? SaveResult{} : s_save(name.c_str());
    command_line_ends();
    return r;
}

// Mode 1 writes to the given path, mode 2 saves without asking, and other modes ask first. Mode 0
// starts from 1, so an unmodified design counts as done, while mode 2 returns 0 for one. Mode 1
// returns 0 whatever happens, so its 0 does not signal a failure.
int CSymbolView::SaveDesign(const char* path, int mode) {
    // Message boxes and dialogs dispatch messages while they are open, so a second save can arrive
    // during the first; it returns 0 at once.
    if (m_busy) return 0;
    m_busy = 1;
    int result = mode == 0 ? 1 : 0;
    int modified_before = 0;
    // A write the system refused is said in a box with its reason: a line in Program Messages
    // is easily missed, and the design stays unsaved.
    std::string refused;
    // A failure left over from earlier work is taken and dropped first, so the text kept in
    // refused belongs to this write.
    const auto save = [this, &refused](const std::string& file) {
        (void)take_write_failure();
        SaveResult saved = Save(file);
        refused = take_write_failure();
        return saved;
    };
    {
        ContextScope scope(m_ctx);
        modified_before = ed_design.modified;
        CSymbolDoc* doc = GetDocument();
        if (mode == 1) {
            // An unmodified design is not written again to a given path, but without a path the
            // save goes ahead. AfterSave runs only if BeforeSave agreed.
            if (!(ed_design.modified == 0 && path) && BeforeSave(path && *path)) {
                const std::string p = path ? path : "";
                SaveResult saved;
                // A work copy for the project's tools that cannot be written is left alone.
                if (p.empty() || !editor_file_read_only(p))
                    saved = save(p);
                else if (p.find("~PT") == std::string::npos && p.find("~pt") == std::string::npos)
                    saved = save("");
                if (saved && !saved.file.empty() && doc) {
                    const std::string d = doc->GetPathName().empty() ? doc->GetTitle() : doc->GetPathName();
                    // A name such as ".sch" is refused if the document has an earlier name: both
                    // document and design get that name back. Save As is posted, not sent, so this
                    // save can run to its end first.
                    if (HasBaseName(saved.file) || d.empty()) {
                        doc->SetPathName(saved.file.c_str());
                    } else {
                        char line[1200];
                        std::snprintf(line, sizeof line, "'%s' is not a valid filename, restore to '%s'.",
                                      saved.file.c_str(), d.c_str());
                        io_send_frame_message(WM_SHELL_LOG_TEXT, 0, line);
                        doc->SetPathName(d.c_str());
                        set_design_name(d.c_str());
                        MessageBeep(MB_ICONEXCLAMATION);
                        plat::PostMessage(m_hWnd, WM_COMMAND, ID_SHELL_SAVE_AS, 0);
                    }
                }
                AfterSave();
            }
        } else {
            SetEditFile(nullptr);
            if (ed_design.modified) {
                // In the branches below, cancel gives 0, no gives 1 without writing, and yes gives
                // 1 only if BeforeSave agrees and the write succeeds.
                const int answer = mode == 2 ? IO_YES : SaveAnswer();
                if (answer == IO_CANCEL) {
                    result = 0;
                } else if (answer == IO_YES && !BeforeSave(false)) {
                    result = 0;
                } else if (answer == IO_YES) {
                    const std::string docpath = doc ? doc->GetPathName() : "";
                    const char* own = ed_vars.fullname ? ed_vars.fullname : "";
                    // The design's own name is used only if the document's path can be written. A
                    // new document has an empty path, so the save gets an empty name, as it does
                    // for a read-only file.
                    const SaveResult saved = save(editor_file_writable(docpath) ? own : "");
                    // A save dialog cancelled or a write that failed leaves the design changed.
                    if (!saved) {
                        result = 0;
                    } else {
                        if (doc && !saved.file.empty()) doc->SetPathName(saved.file.c_str());
                        result = 1;
                    }
                    AfterSave();
                } else {
                    result = 1;
                }
            }
        }
    }
    if (!refused.empty()) MessageBox(m_hWnd, refused.c_str(), "Brevinor", MB_OK | MB_ICONEXCLAMATION);
    // The project hears PN_CLOSED after a successful mode 0, PN_SAVED after a successful mode 2 or
    // any mode 1, and 0 otherwise. It also gets the modified flag from before the save, since
    // saving may have cleared it.
    if (project_window()) {
        // A save before a close (mode 2) is a save: the document is not closed yet.
        const int code = result == 1 ? (mode == 2 ? PN_SAVED : PN_CLOSED) : (mode == 1 ? PN_SAVED : 0);
        notify_project(m_hWnd, code, GetDocument(), modified_before);
    }
    m_lastCheck = result;
    m_busy = 0;
    return result;
}

// ---- drawing ----

void CSymbolView::ApplyRequestedArea() {
    // zoom_window works on local copies through pointers, so the requested area itself stays
    // unchanged and repeated resizes start from the same request.
    int l = m_areaLeft, b = m_areaBottom, r = m_areaRight, t = m_areaTop;
    zoom_window(&m_canvas, &l, &b, &r, &t);
    io_set_extents(&m_canvas, l, b, r, t);
    UpdateScrollBars();
}

void CSymbolView::OnPaint() {
    // Must come before BeginPaint, which validates the window and would leave the update rectangle
    // empty.
    GetUpdateRect(m_hWnd, &m_update, FALSE);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(m_hWnd, &ps);
    if (dc) OnDraw(dc);
    EndPaint(m_hWnd, &ps);
}

void CSymbolView::OnDraw(HDC dc) {
    if (IsPrinterDC(dc)) {
        DrawPrinter(dc, nullptr);
        return;
    }
    // The canvas draws to the paint's device context for this call only; its own is put back at
    // the end.
    HDC own = m_canvas.dc;
    m_canvas.dc = dc;
    {
        ContextScope scope(m_ctx);
        ApplyRequestedArea();
        PaintRect r{0, 0, std::int16_t(m_canvas.width), std::int16_t(m_canvas.height)};
        if (m_canvas.paint) m_canvas.paint(&m_canvas, &r);
    }
    m_canvas.dc = own;
}

void CSymbolView::OnSize(UINT type, int cx, int cy) {
    View::OnSize(type, cx, cy);
    // A zero-size resize (a minimised frame) leaves the view as it was.
    if (cx == 0 || cy == 0) return;
    if (m_canvas.width == 0 || m_canvas.height == 0) {
        m_canvas.left = m_areaLeft = -cy / 2;
        m_canvas.right = m_areaRight = cy / 2;
        m_canvas.bottom = m_areaBottom = -cx / 2;
        m_canvas.top = m_areaTop = cx / 2;
    }
    m_canvas.width = cx;
    m_canvas.height = cy;
    ApplyRequestedArea();
}

void CSymbolView::KeepAreaOnBorderPress(int hit) {
    if (hit <= 10) return;
    // Makes the visible area the requested one, so that a later OnSize fits what is on screen and
    // not an older request.
    m_areaLeft = m_canvas.left;
    m_areaBottom = m_canvas.bottom;
    m_areaRight = m_canvas.right;
    m_areaTop = m_canvas.top;
}

// ---- scrolling ----

namespace {

// x0 to y1 are the design's box and B the margin around it. T and H are the box's width and height
// with the margin on both sides; V and U are the visible width and height. The wide type keeps the
// products in the scroll sums from overflowing an int.
struct ScrollGeometry {
    long long x0, y0, x1, y1, B, T, V, H, U;
};

ScrollGeometry Geometry(const Canvas& c, int buffer) {
    ScrollGeometry g{};
    int x1, y1, x2, y2;
    // A design without extents counts as a point at the origin. With a zero margin T and H are
    // then 0, and the callers return before dividing by them.
    if (!design_extents(&x1, &y1, &x2, &y2)) x1 = y1 = x2 = y2 = 0;
    g.x0 = x1;
    g.y0 = y1;
    g.x1 = x2;
    g.y1 = y2;
    g.B = buffer;
    g.T = g.x1 - g.x0 + 2 * g.B;
    g.V = static_cast<long long>(c.right) - c.left;
    g.H = g.y1 - g.y0 + 2 * g.B;
    g.U = static_cast<long long>(c.top) - c.bottom;
    return g;
}

}  // namespace

void CSymbolView::UpdateScrollBars() {
    ContextScope scope(m_ctx);
    const ScrollGeometry g = Geometry(m_canvas, m_scrollBuffer);
    if (g.T == 0 || g.H == 0) return;
    // Solves ScrollTo's equation for the position. A design from 0 to 800 with margin 100 has T =
    // 1000; with V = 500 and left = 150, X is (150000 + 50000) / 500 + 100 = 500, so h is 50. A
    // difference of 0 becomes 1 to avoid a division by zero.
    long long d = g.T - g.V;
    if (d == 0) d = 1;
    const long long X = (m_canvas.left * g.T - (g.x0 - g.B) * g.V) / d - (g.x0 - g.B);
    long long h = 100 * X / g.T;
    // When the view is wider than the whole box the direction reverses; ScrollTo mirrors its input
    // in the same case, and the two must stay in step.
    if (g.T < g.V) h = 100 - h;
    long long d2 = g.H - g.U;
    if (d2 == 0) d2 = 1;
    const long long Y = (m_canvas.bottom * g.H - (g.y0 - g.B) * g.U) / d2 - (g.y0 - g.B);
    // Positions grow downwards but canvas coordinates grow upwards, hence the 100 minus: the
    // lowest view gives 100.
    long long v = 100 - 100 * Y / g.H;
    if (g.H < g.U) v = 100 * Y / g.H;
    // A view panned beyond the box gives values outside the range, which are held at its ends.
    m_hPos = int(std::clamp<long long>(h, 0, m_hMax));
    m_vPos = int(std::clamp<long long>(v, 0, m_vMax));
    if (m_hWnd) {
        SetScrollPos(m_hWnd, SB_HORZ, m_hPos, TRUE);
        SetScrollPos(m_hWnd, SB_VERT, m_vPos, TRUE);
    }
}

void CSymbolView::ScrollTo(bool horizontal, int p) {
    ContextScope scope(m_ctx);
    const ScrollGeometry g = Geometry(m_canvas, m_scrollBuffer);
    if (horizontal) {
        if (g.T == 0) return;
        const long long q = g.T >= g.V ? p : 100 - p;
        const long long e = q * g.T / 100;
        // At p = 50 with the same box, e is 500 and left is -100 + 500 - 0.5 * 500 = 150, the
        // value UpdateScrollBars started from. The visible width is kept, so scrolling does not
        // zoom.
        const int left = int((g.x0 - g.B) + e - (double(e) / double(g.T)) * double(g.V));
        m_canvas.left = left;
        m_canvas.right = int(left + g.V);
    } else {
        if (g.H == 0) return;
        const long long q = g.H >= g.U ? p : 100 - p;
        // Position 0 is the top: with H = 1000, e is 1000, and the view's top edge lands on the
        // top of the box.
        const long long e = (100 - q) * g.H / 100;
        const int bottom = int((g.y0 - g.B) + e - (double(e) / double(g.H)) * double(g.U));
        m_canvas.bottom = bottom;
        m_canvas.top = int(bottom + g.U);
    }
}

void CSymbolView::OnScroll(bool horizontal, int code, int pos) {
    char cmd[64];
    // An arrow click pans a quarter of the set amount: 0.5 gives ":pan L 0.125000".
    const double a = 0.25 * double(ed_vars.panamount);
    switch (code) {
    case SB_LINEUP:
        std::snprintf(cmd, sizeof cmd, ":pan %c %f", horizontal ? 'L' : 'U', a);
        ExecuteCommand(cmd);
        break;
    case SB_LINEDOWN:
        std::snprintf(cmd, sizeof cmd, ":pan %c %f", horizontal ? 'R' : 'D', a);
        ExecuteCommand(cmd);
        break;
    case SB_PAGEUP: ExecuteCommand(horizontal ? ":pan left" : ":pan up"); break;
    case SB_PAGEDOWN: ExecuteCommand(horizontal ? ":pan right" : ":pan down"); break;
    case SB_THUMBPOSITION:
        ScrollTo(horizontal, pos);
        ExecuteCommand(":redraw");
        SetScrollPos(m_hWnd, horizontal ? SB_HORZ : SB_VERT, pos, TRUE);
        break;
    case SB_TOP:
        ScrollTo(horizontal, 0);
        ExecuteCommand(":redraw");
        break;
    case SB_BOTTOM:
        ScrollTo(horizontal, horizontal ? m_hMax : m_vMax);
        ExecuteCommand(":redraw");
        break;
    default: return;  // tracking and the end of scrolling
    }
    ApplyRequestedArea();
}

// ---- printing ----

BOOL CSymbolView::OnPreparePrinting(PrintInfo* info) {
    CSymbolDoc* doc = GetDocument();
    if (doc) doc->ReadMargins();
    // The print set-up handed over is the dialog's: its printer, file, pages and settings. A
    // context that comes with it holds the caller's document, which takes this view's pages;
    // without one the view makes a context of its own.
    if (m_printHandOver) {
        const auto* given = static_cast<const PRINTDLG*>(m_printHandOver);
        *info->m_pPD = *given;
        if (given->hDC) {
            info->m_bCallersDoc = TRUE;
        } else {
            // Empty device or output names are not passed on as such: the default printer and a
            // null output stand in for them. If no context can be made, printing is refused.
            info->m_pPD->hDC = CreateDC(nullptr, given->device.empty() ? kDefaultPrinter : given->device.c_str(),
                                        given->output.empty() ? nullptr : given->output.c_str(), &given->devMode);
            if (!info->m_pPD->hDC) return FALSE;
        }
    }
    // A design spread 3 across and 2 down prints as pages 1 to 6; OnPrint turns the page number
    // back into a row and column.
    const int pages = doc ? doc->m_pagesAcross * doc->m_pagesDown : 1;
    info->SetMinPage(1);
    info->SetMaxPage(UINT(pages));
    info->m_nNumPreviewPages = UINT(pages);
    return DoPreparePrinting(info);
}

void CSymbolView::MarginsInPixels(HDC dc, int* top, int* bottom, int* left, int* right) const {
    const CSymbolDoc* doc = GetDocument();
    // The resolution is in pixels per inch, and the factor is 1/25.4 for margins in millimetres.
    // At 600 pixels per inch a margin of 10 gives 236 pixels. Without a document each margin is 1
    // millimetre.
    const double per_x = GetDeviceCaps(dc, LOGPIXELSX) * (doc && doc->m_inches ? 1.0 : 0.03937007874015748);
    const double per_y = GetDeviceCaps(dc, LOGPIXELSY) * (doc && doc->m_inches ? 1.0 : 0.03937007874015748);
    *top = int((doc ? doc->m_marginTop : 1) * per_y);
    *bottom = int((doc ? doc->m_marginBottom : 1) * per_y);
    *left = int((doc ? doc->m_marginLeft : 1) * per_x);
    *right = int((doc ? doc->m_marginRight : 1) * per_x);
}

void CSymbolView::OnBeginPrinting(HDC dc, PrintInfo*) {
    const CSymbolDoc* doc = GetDocument();
    m_footerFont = CreateFont(0, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "MS Sans Serif");
    TEXTMETRIC tm;
    // The font has to be selected for GetTextMetrics to measure it, and the old one is put back
    // before the metrics are used.
    HGDIOBJ old = SelectObject(dc, m_footerFont);
    GetTextMetrics(dc, &tm);
    m_footerHeight = tm.tmHeight + tm.tmExternalLeading;
    SelectObject(dc, old);
    int top, bottom, left, right;
    MarginsInPixels(dc, &top, &bottom, &left, &right);
    const int across = doc ? doc->m_pagesAcross : 1, down = doc ? doc->m_pagesDown : 1;
    const int w = across * GetDeviceCaps(dc, HORZRES), h = down * GetDeviceCaps(dc, VERTRES);
    // The frame surrounds the whole grid of pages, not one sheet, and lies 150 pixels outside the
    // margins. DrawPrinter adds the same 150 around the design, so change both together.
    m_pageFrame = RECT{left - 150, top - 150, w - right + 150, h - bottom + 150};
    // Taken from the footer font before tm is overwritten. The negative height asks for character
    // height without internal leading: 40 gives -44, a tenth larger than the footer.
    const int ch = tm.tmHeight - tm.tmInternalLeading;
    m_headerFont = CreateFont(-(ch + ch / 10), 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "MS Sans Serif");
    old = SelectObject(dc, m_headerFont);
    GetTextMetrics(dc, &tm);
    m_headerHeight = tm.tmHeight + tm.tmExternalLeading;
    SelectObject(dc, old);
}

void CSymbolView::OnPrint(HDC dc, PrintInfo* info) {
    const CSymbolDoc* doc = GetDocument();
    const int across = doc ? std::max(1, doc->m_pagesAcross) : 1;
    // Pages count from 1. With 3 across, page 5 gives n = 4, so row 1 and column 1. The minimum of
    // 1 for across prevents a division by zero.
    const int n = int(info->m_nCurPage) - 1;
    const int row = n / across, col = n % across;
    const int pw = GetDeviceCaps(dc, HORZRES), ph = GetDeviceCaps(dc, VERTRES);
    // Each page draws the full grid with the origin moved to its own sheet; what falls outside the
    // sheet is cut off by the device.
    SetWindowOrgEx(dc, col * pw, row * ph, nullptr);
    DrawPrinter(dc, info);
    if (!s_printHeader) return;
    const std::string header = "   Tolvex Corporation - Brevinor   ";
    char date[64];
    const std::time_t now = std::time(nullptr);
    std::strftime(date, sizeof date, "%B %d, %Y", std::localtime(&now));
    const std::string footer = "   " + (doc ? doc->GetTitle() : std::string()) + " - " + date + "   ";
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    SetTextAlign(dc, TA_CENTER | TA_TOP);
    const int mid = (m_pageFrame.left + m_pageFrame.right) / 2;
    SIZE hs{}, fs{};
    // Each text is measured in its own font, because the widths set the gaps in the frame. Half
    // the text height is subtracted so that the line runs through the middle of the text.
    HGDIOBJ old = SelectObject(dc, m_headerFont);
    GetTextExtentPoint32(dc, header.c_str(), int(header.size()), &hs);
    TextOut(dc, mid, m_pageFrame.top - m_headerHeight / 2, header.c_str(), int(header.size()));
    SelectObject(dc, m_footerFont);
    GetTextExtentPoint32(dc, footer.c_str(), int(footer.size()), &fs);
    TextOut(dc, mid, m_pageFrame.bottom - m_footerHeight / 2, footer.c_str(), int(footer.size()));
    SelectObject(dc, old);
    HPEN pen = CreatePen(PS_SOLID, io_print_increment() + 5 + 3, RGB(0, 0, 0));
    old = SelectObject(dc, pen);
    const int l = m_pageFrame.left + 1, r = m_pageFrame.right - 1, t = m_pageFrame.top, b = m_pageFrame.bottom;
    // The top and bottom edges leave a gap for their texts.
    MoveToEx(dc, l, t, nullptr);
    LineTo(dc, mid - hs.cx / 2, t);
    MoveToEx(dc, mid + hs.cx / 2, t, nullptr);
    LineTo(dc, r, t);
    LineTo(dc, r, b);
    LineTo(dc, mid + fs.cx / 2, b);
    MoveToEx(dc, mid - fs.cx / 2, b, nullptr);
    LineTo(dc, l, b);
    LineTo(dc, l, t);
    // The pen must be deselected before it is deleted.
    SelectObject(dc, old);
    DeleteObject(pen);
}

void CSymbolView::DrawPrinter(HDC dc, PrintInfo*) {
    const CSymbolDoc* doc = GetDocument();
    ContextScope scope(m_ctx);
    // Undone by the -3 near the end, as the screen's colour table is reloaded there. An early
    // return in between would leave both print settings in force for the screen.
    io_add_print_increment(3);
    const int across = doc ? doc->m_pagesAcross : 1, down = doc ? doc->m_pagesDown : 1;
    Canvas print{};
    print.dc = dc;
    print.width = across * GetDeviceCaps(dc, HORZRES);
    print.height = down * GetDeviceCaps(dc, VERTRES);
    io_set_line_width(&print, 0);
    int x1, y1, x2, y2;
    if (s_printArea == 0) {
        if (!design_extents(&x1, &y1, &x2, &y2)) x1 = y1 = x2 = y2 = 0;
        int top, bottom, left, right;
        MarginsInPixels(dc, &top, &bottom, &left, &right);
        const long long w = static_cast<long long>(x2) - x1, h = static_cast<long long>(y2) - y1;
        // Turns the margins from pixels into design units in proportion to the sheet. With a width
        // of 8000, a left margin of 450 and 6000 pixels, the left edge moves out by 8000 * 600 /
        // 6000 = 800. The minimum of 1 avoids a division by zero.
        const int sw = std::max(1, print.width), sh = std::max(1, print.height);
        x1 -= int(w * (left + 150) / sw);
        x2 += int(w * (right + 150) / sw);
        y1 -= int(h * (bottom + 150) / sh);
        y2 += int(h * (top + 150) / sh);
    } else {
        x1 = m_canvas.left;
        y1 = m_canvas.bottom;
        x2 = m_canvas.right;
        y2 = m_canvas.top;
    }
    zoom_window(&print, &x1, &y1, &x2, &y2);
    io_set_extents(&print, x1, y1, x2, y2);
    io_load_colour_table(PrintColours(), COLOUR_TABLE_SIZE);
    io_set_draw_mode(&print, 1, 0);
    display_design_area(&print, x1, y1, x2, y2);
    io_load_colour_table(colour_table(), COLOUR_TABLE_SIZE);
    io_add_print_increment(-3);
    io_set_line_width(&print, 0);
    io_release_canvas_objects(&print);
}

void CSymbolView::OnEndPrinting(HDC, PrintInfo*) {
    if (m_headerFont) DeleteObject(m_headerFont);
    if (m_footerFont) DeleteObject(m_footerFont);
    // Cleared so that the destructor does not delete the fonts a second time.
    m_headerFont = m_footerFont = nullptr;
}
