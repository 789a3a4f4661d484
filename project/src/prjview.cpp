// The project pane and its tree view: the tree's items open their files, the view answers the
// editors' and front ends' records and messages, prints, makes the bill of materials and
// opens the device library.
#include "prjview.h"

#include <cstdio>
#include <cstring>

#include "plugapp/custprint.h"
#include "plugapp/mixtmpl.h"
#include "partbank.h"
#include "plat/plat.h"
#include "prjdoc.h"
#include "prjerc.h"
#include "prjids.h"
#include "prjutil.h"
#include "textfile.h"

using namespace plat;

namespace prj {

namespace {

// The dock positions that LoadProfile tells apart in the stored m_dockId.
enum : UINT { kLeftDock = 59420, kBottomDock = 59422 };
constexpr int kBorder = 2;

bool Among(std::intptr_t v, std::initializer_list<int> list) {
    for (int x : list)
        if (v == x) return true;
    return false;
}

}  // namespace

// ---- The pane.

CProjectFrame::CProjectFrame() = default;

// Close sets m_closing before it destroys the window, which keeps PostNcDestroy from deleting an
// object whose destructor is already running.
CProjectFrame::~CProjectFrame() {
    if (m_hWnd) Close();
}

bool CProjectFrame::CreatePane(FrameWnd* parent, const char* title, DWORD style, CreateContext* ctx) {
    // WM_CREATE arrives while CreatePane is still running and takes the context from m_ctx. The
    // caller owns the context, so the pointer is dropped right after.
    m_ctx = ctx;
    const bool ok = CDockPane::CreatePane(parent, title, style, ctx);
    m_ctx = nullptr;
    return ok;
}

void CProjectFrame::LoadProfile() {
    CDockPane::LoadProfile();
    // The pane lives at the left; stored at the bottom it floats.
    if (m_dockId == kBottomDock) {
        m_bDocked = false;
        m_dockId = shell::ID_DOCK_FLOAT;
    } else if (m_dockId != kLeftDock || !m_bDocked) {
        // A floating pane stays as it was stored. Any other position, and also a left one stored
        // as undocked, becomes docked at the left.
        if (m_dockId != shell::ID_DOCK_FLOAT) {
            m_dockId = kLeftDock;
            m_bDocked = true;
        }
    }
    m_bVisible = false;  // the project decides
}

void CProjectFrame::LayoutHook() {
    // Layout can run before the view exists or after its window is gone. The sizes are held at 0
    // or more: a client width of 3 would otherwise give -1.
    if (!m_hChild || !IsWindow(m_hChild)) return;
    RECT rc;
    GetClientRect(&rc);
    ::plat::MoveWindow(m_hChild, kBorder, kBorder, std::max<int>(0, rc.right - 2 * kBorder),
                       std::max<int>(0, rc.bottom - 2 * kBorder), TRUE);
}

// Decides who frees the pane. If the window goes by itself, the pane reports to the document class
// and deletes itself, so no member may be touched after that.
void CProjectFrame::PostNcDestroy() {
    CDockPane::PostNcDestroy();
    if (m_closing) return;  // the document closes the pane and deletes it
    CProjectDoc::PaneGone(this);
    delete this;
}

// The flag must be set first, as PostNcDestroy runs inside DestroyWindow and reads it. After this
// call the object still exists and its owner has to delete it.
void CProjectFrame::Close() {
    m_closing = true;
    ExpandInDock(0, true);
    ShowPane(false, false, false);
    // Read back after ShowPane has hidden the pane, so that m_bVisible holds the user's stored
    // choice, 1 by default, and not this hiding.
    if (WinApp* app = GetApp()) m_bVisible = app->GetProfileInt("Project", "IsVisible", 1) != 0;
    // Cleared before the window goes, so that OnNotify passes nothing on to a view that is being
    // destroyed.
    m_pView = nullptr;
    if (m_hWnd) DestroyWindow();
}

LRESULT CProjectFrame::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_CLOSE) {
        // The close box hides the pane; the stored choice stays.
        ExpandInDock(0, true);
        ShowPane(false, false, false);
        return 0;
    }
    if (msg != WM_CREATE) return CDockPane::WindowProc(msg, wp, lp);
    // The base class must create its part first; its -1 is passed on and cancels the window.
    if (CDockPane::WindowProc(msg, wp, lp) == -1) return -1;
    ExpandInDock(1, true);
    m_bVisible = false;
    // Without a view the pane is still created. m_pView and m_hChild are then not set here, which
    // is why OnNotify and LayoutHook test them.
    if (!m_ctx || !m_ctx->newView) return 0;
    auto* view = dynamic_cast<CProjectView*>(m_ctx->newView());
    const DWORD style =
        WS_CHILD | WS_VISIBLE | WS_BORDER | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS;
    if (!view || !view->CreateEx(0, nullptr, "", style, RECT{}, m_hWnd, IDC_PROJECT_VIEW, m_ctx)) return 0;
    m_pView = view;
    m_hChild = view->m_hWnd;
    return 0;
}

BOOL CProjectFrame::OnNotify(WPARAM wp, LPARAM lp, LRESULT* result) {
    // The tree's own notifications go back to it, as the class library reflects them.
    const auto* hdr = reinterpret_cast<const NMHDR*>(lp);
    if (hdr && m_pView && hdr->hwndFrom == m_pView->m_hWnd) return m_pView->OnNotify(wp, lp, result);
    return CDockPane::OnNotify(wp, lp, result);
}

// ---- The view.

CProjectView::CProjectView() {
    // Read once for each view; a changed setting takes effect with the next view.
    if (WinApp* app = GetApp()) m_trace = int(app->GetProfileInt("Project", "TraceNotify", 0));
}

CProjectView::~CProjectView() {
    DestroyRulesDialog();
    if (m_images) ImageList_Destroy(m_images);
    // The library is still loaded here if a bill of materials failed after loading it.
    if (m_tallory) FreeLibrary(m_tallory);
}

// Gives nullptr when there is no document or it is of another class, so callers test the result.
CProjectDoc* CProjectView::GetDocument() const { return dynamic_cast<CProjectDoc*>(View::GetDocument()); }

const MessageMap* CProjectView::GetMessageMap() const {
    // Built at the first call and shared by all views. Commands not listed here go on to the tree
    // view's own map.
    static const MessageMap map{TreeView::GetMessageMap(),
                                {MapCommand(ID_RULES_CHECK, &CProjectView::OnRulesCheck),
                                 MapCommand(WM_PROJECT_BILL, &CProjectView::OnBillOfMaterials)}};
    return &map;
}

int CProjectView::OnCreate(CREATESTRUCT* cs) {
    if (TreeView::OnCreate(cs) == -1) return -1;
    m_images = ImageList_Create(16, 16, ILC_MASK, 7, 1);
    // The order of this list sets the image numbers that the insert calls use, so it has to agree
    // with the image constants. Two bitmaps are loaded twice because each fills two numbers.
    for (UINT id : {IDB_ROOT, IDB_FILE, IDB_FILE2, IDB_FILE2, IDB_SYMBOL, IDB_SYMBOL, IDB_PDF}) {
        const char* name = MAKEINTRESOURCE(id);
        if (HBITMAP bm = LoadBitmap(FindResourceModule(name, ResourceKind::Bitmap), name)) {
            // White is the transparent colour. The image list keeps its own copy, so the bitmap is
            // deleted at once.
            ImageList_AddMasked(m_images, bm, RGB(255, 255, 255));
            DeleteObject(bm);
        }
    }
    // With fewer than four pictures loaded the tree goes without images.
    if (ImageList_GetImageCount(m_images) >= 4) SetImageList(m_images);
    return 0;
}

void CProjectView::OnDestroy() {
    // The items are removed while the tree window still exists to take the call.
    DeleteAllItems();
    TreeView::OnDestroy();
}

// m_root is the root inserted last: after the file list has been added it is that root, no longer
// the project's.
HTREEITEM CProjectView::InsertRoot(const std::string& text) {
    m_root = InsertItem(text.c_str(), TVI_ROOT, TVI_LAST, kRootImage);
    return m_root;
}

// The picture follows the ending of the text. Data other than 0 must be the address of a
// std::string that outlives the item, because OnItemOpen reads it as one.
HTREEITEM CProjectView::InsertFileItem(HTREEITEM parent, const std::string& text, LPARAM data) {
    const int image = EndsWithNoCase(text, ".sym")   ? kSymbolImage
                      : EndsWithNoCase(text, ".pdf") ? kPdfImage
                                                     : kFileImage;
    return InsertItem(text.c_str(), parent, TVI_SORT, image, data);
}

// Returns the old value so that a caller can put it back and locks can nest. While the lock is not
// 0, OnSaved ignores save records.
int CProjectView::SetNotifyLock(int flag) {
    const int old = m_notifyLock;
    m_notifyLock = flag;
    return old;
}

void CProjectView::OnActivateView(BOOL activate, View* activated, View* deactivated) {
    TreeView::OnActivateView(activate, activated, deactivated);
    if (!activate) return;
    // The project view never stays the main frame's active view.
    if (auto* main = dynamic_cast<MDIFrameWnd*>(GetMainWnd())) {
        MDIChildWnd* c = main->MDIGetActive();
        // Hands the active state to the view of the active child window, or to none. FALSE leaves
        // out the notification, so this does not call back into OnActivateView.
        main->SetActiveView(c ? c->GetActiveView() : nullptr, FALSE);
    }
}

// For ids 40961 to 53246 a query, meaning a user interface update or a search for a handler, is
// answered with TRUE. A real command carries no info and goes on to the base class.
BOOL CProjectView::OnCmdMsg(UINT id, int code, void* extra, CmdHandlerInfo* info) {
    // The editors' own commands stay enabled while this view is on the route.
    if (id >= 40961 && id < 53247 && (code == CN_UPDATE_COMMAND_UI || info)) return TRUE;
    return TreeView::OnCmdMsg(id, code, extra, info);
}

BOOL CProjectView::OnCommand(WPARAM wp, LPARAM lp) {
    CProjectDoc* doc = GetDocument();
    switch (LOWORD(wp)) {
    case ID_SYMBOL_PLACED:
        // The parameter carries the address of a text, so this command has to be sent and not
        // posted.
        if (doc) doc->AddSymbolSearchPath(reinterpret_cast<const char*>(lp));
        return TRUE;
    case ID_TOGGLE_PANE:
        if (doc) doc->TogglePane();
        return TRUE;
    case ID_DEVICE_LIBRARY: SelectDevice("", nullptr); return TRUE;
    case ID_SHELL_PRINT:
    case plat::ID_FILE_PRINT: Print(); return TRUE;
    default: return TreeView::OnCommand(wp, lp);
    }
}

LRESULT CProjectView::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
    CProjectDoc* doc = GetDocument();
    switch (msg) {
    case WM_ENABLE:
        if (!wp) ::plat::EnableWindow(m_hWnd, TRUE);  // the tree stays usable while the frame is disabled
        // The base class does not get this message.
        return 0;
    case WM_CHAR:
    case WM_KEYDOWN:
    case WM_KEYUP:
        // The rotation keys reach the active editor while the tree has the focus.
        if (wp == 'r' || wp == 'R')
            if (auto* main = dynamic_cast<MDIFrameWnd*>(GetMainWnd()))
                if (MDIChildWnd* c = main->MDIGetActive())
                    if (View* v = c->GetActiveView()) return ::plat::SendMessage(v->m_hWnd, msg, wp, lp);
        // Other keys, and the rotation keys when no editor view is active, go to the tree as
        // usual.
        break;
    case WM_PROJECT_NETLIST_REQUEST: return NetlistRequest(wp, reinterpret_cast<char*>(lp));
    case WM_PROJECT_NETLIST_EXT:
        if (lp && doc && doc->m_simInfo)
            std::strcpy(reinterpret_cast<char*>(lp), doc->m_simInfo->GetExtension().c_str());
        return 1;
    case WM_PROJECT_BILL: return BillOfMaterials();
    // The counter is raised before it is returned, so two requests never get the same number in a
    // row; 0 means that there is no document.
    case WM_PROJECT_REQUEST_COUNTER: return doc ? ++doc->m_requestCounter : 0;
    case WM_PROJECT_FILE_SAVED: {
        const std::string t = lp ? reinterpret_cast<const char*>(lp) : "";
        // A rebuild is needed when the saved file has a schematic beside it: "amp.sym" is tested
        // as "amp.sch". The size test keeps the subtraction from wrapping around on short texts.
        // The word "relable" is compared exactly, so its spelling is part of the message.
        if (doc && (t == "relable" || (t.size() >= 3 && PathExists(t.substr(0, t.size() - 3) + "sch"))))
            doc->m_rebuildNeeded = true;
        return 0;
    }
    case WM_PROJECT_ANALYSIS_CHECK: m_analysisCheck = int(wp); return 0;
    case WM_PROJECT_FIRST_QUESTION: {
        // The stored answer is given out once; later requests get 0 until something sets it again.
        const int was = m_firstQuestion;
        m_firstQuestion = 0;
        return was;
    }
    default: break;
    }
    return TreeView::WindowProc(msg, wp, lp);
}

// Opens what the tree item under the cursor stands for, or the selected item when the cursor is
// over none. Root items and the entries directly below the PDF root do nothing here.
void CProjectView::OnItemOpen() {
    CProjectDoc* doc = GetDocument();
    POINT p;
    GetCursorPos(&p);
    ScreenToClient(m_hWnd, &p);
    HTREEITEM item = HitTest(p);
    if (!item) item = GetSelectedItem();
    if (!doc || !item || !GetParentItem(item)) return;
    const std::string label = GetItemText(item);
    const LPARAM data = GetItemData(item);
    if (GetParentItem(item) == doc->m_pdfRoot) return;
    // Item data tells the two kinds apart: 0 is a project node or a schematic of the file list,
    // anything else is the address of a symbol's path.
    if (!data) {
        // "amp  [X1]" is looked up as "amp". A schematic of the file list is usually no item name,
        // so its whole label is opened as a path.
        const std::string word = label.substr(0, label.find(' '));
        if (EqualNoCase(word, "stateckt")) return;
        if (ProjectItem* it = doc->FindItem(word))
            doc->ActivateOrOpen(it->path, label);
        else if (!label.empty())
            doc->OpenProjectFile(label, 1);
        return;
    }
    // A symbol of the file list: the schematic editor places it.
    std::string symbol = *reinterpret_cast<const std::string*>(data);
    if (symbol.find_first_of("/\\") == std::string::npos) symbol = DirectoryWithSeparator(doc->GetPathName()) + symbol;
    auto* main = dynamic_cast<MDIFrameWnd*>(GetMainWnd());
    MDIChildWnd* active = main ? main->MDIGetActive() : nullptr;
    // The active window counts as a schematic editor if its title contains ".sch". Otherwise the
    // top level is opened and the active window is asked for again, as it may have changed.
    if (!active || !ContainsNoCase(active->GetWindowText(), ".sch")) {
        doc->OpenTopLevel();
        active = main ? main->MDIGetActive() : nullptr;
    }
    View* v = active ? active->GetActiveView() : nullptr;
    if (!v) return;
    // For "/lib/amp.sym" the command is ":get amp". It is sent, not posted, so the local text
    // lives until the editor has read it.
    const std::string command = ":get " + BaseNameOf(symbol);
    ::plat::SendMessage(v->m_hWnd, WM_SHELL_TEXT_COMMAND, 0, LPARAM(command.c_str()));
}

// Writes a path into the caller's buffer, which must hold 260 characters; a longer path is cut.
// The main window's "ProjectCmdUI" property decides between the project's netlist path and the
// path of the active document. A result of 0 means that nothing was written.
LRESULT CProjectView::NetlistRequest(WPARAM id, char* buffer) {
    CProjectDoc* doc = GetDocument();
    HWND main = GetMainHwnd();
    if (!doc || !buffer) return 0;
    if (main && GetProp(main, "ProjectCmdUI")) {
        // Pending project changes are written first; if that fails the request is refused.
        if (doc->IsModified() && !doc->UpdateProjectFile(0)) return 0;
        std::string out = doc->m_netlistPath;
        // Only this request names a subcircuit. With a document other than the top level active,
        // "stage.sch" adds "@stage" to the netlist path. The name ends at its first dot, unlike
        // BaseNameOf, which cuts at the last.
        if (id == 26504)
            if (auto* mdi = dynamic_cast<MDIFrameWnd*>(GetMainWnd()))
                if (MDIChildWnd* c = mdi->MDIGetActive())
                    if (Document* d = c->GetActiveDocument(); d && d != doc->TopLevelDocument()) {
                        const std::string f = FileNameOf(d->GetPathName());
                        out += "@" + f.substr(0, f.find('.'));
                    }
        std::snprintf(buffer, 260, "%s", out.c_str());
        return 1;
    }
    auto* mdi = dynamic_cast<MDIFrameWnd*>(GetMainWnd());
    MDIChildWnd* c = mdi ? mdi->MDIGetActive() : nullptr;
    Document* d = c ? c->GetActiveDocument() : nullptr;
    if (!d) return 0;
    // The document is saved under its own path first, so that the file named in the answer has the
    // current content.
    d->DoSave(d->GetPathName().c_str(), TRUE);
    std::snprintf(buffer, 260, "%s", d->GetPathName().c_str());
    return 1;
}

// Loads the part list library when needed, runs it on the top-level schematic and unloads it after
// success. A failure past the loading leaves it loaded for the next try, and the destructor frees
// it at the latest.
LRESULT CProjectView::BillOfMaterials() {
    CProjectDoc* doc = GetDocument();
    if (!doc) return 0;
    if (!m_tallory) m_tallory = LoadLibrary("Tallory.DLL");
    if (!m_tallory) {
        AppMessageBox("Failed to load partlist dll ...", MB_ICONEXCLAMATION);
        return 0;
    }
    using Create = int (*)(const char*, const char*);
    auto create = reinterpret_cast<Create>(GetProcAddress(m_tallory, "_CreatePartList@8"));
    if (!create) {
        AppMessageBox("Failed in processing Bill of materials ...", MB_ICONEXCLAMATION);
        return 0;
    }
    char schematic[300], prefix[20];
    std::snprintf(schematic, sizeof schematic, "%s", doc->m_topLevel.c_str());
    std::snprintf(prefix, sizeof prefix, "%s", doc->m_simInfo ? doc->m_simInfo->GetToolPrefix().c_str() : "");
    if (!create(schematic, prefix)) return 0;
    // The clean-up function is optional. It has to run before FreeLibrary, which takes its code
    // away.
    if (auto destroy = reinterpret_cast<void (*)()>(GetProcAddress(m_tallory, "_DestroyPartList@0"))) destroy();
    FreeLibrary(m_tallory);
    // Cleared so that the next call loads the library again and the destructor does not free it
    // twice.
    m_tallory = nullptr;
    return 1;
}

void CProjectView::Print() {
    CProjectDoc* doc = GetDocument();
    auto* main = dynamic_cast<MDIFrameWnd*>(GetMainWnd());
    MDIChildWnd* c = main ? main->MDIGetActive() : nullptr;
    View* active = c ? c->GetActiveView() : nullptr;
    // The editors' print dialog in print mode: the current schematic or all of the project's.
    CCustomPrintDlg dlg(FALSE, PD_NOSELECTION | PD_USEDEVMODECOPIES);
    PRINTDLG& pd = dlg.m_pd;
    pd.hwndOwner = GetMainHwnd();
    if (active)
        if (const LRESULT pages = ::plat::SendMessage(active->m_hWnd, WM_EDITOR_PAGES, 0, 0); pages > 0) {
            pd.nMinPage = 1;
            pd.nMaxPage = WORD(pages);
        }
    WinApp* app = GetApp();
    if ((app ? app->DoPrintDialog(&dlg) : dlg.DoModal()) != IDOK) return;
    // All schematics go into one document, whose context the views share; one schematic's view
    // makes a context of its own from these settings.
    if (dlg.m_allSchematics && doc) {
        pd.hDC = dlg.CreatePrinterDC();
        // Kept in a local variable because the document info only points at the text, which must
        // last through StartDoc.
        const std::string title = doc->GetTitle();
        DOCINFO di;
        di.lpszDocName = title.c_str();
        // A document that cannot be made or finished says which file and why, and leaves none.
        auto failed = [&] {
            // The failure is reported first, while the device context it is given still exists.
            ReportPrintFailure(pd.hDC);
            AbortDoc(pd.hDC);
            DeleteDC(pd.hDC);
            pd.hDC = nullptr;
        };
        // Nothing has been started yet, so there is nothing to abort or delete.
        if (!pd.hDC) return;
        if (StartDoc(pd.hDC, &di) <= 0) return failed();
        // The loop holds references into m_items, so nothing called from it may clear or refill
        // them.
        for (const auto& [key, item] : doc->m_items) {
            // The stored pointer may have outlived its document, hence the second test. Documents
            // opened just for printing are closed again below; those the user had open stay.
            const bool wasOpen = item->document && doc->IsLiveDocument(item->document);
            Document* d = wasOpen ? item->document : doc->OpenProjectFile(item->path, 1);
            if (d && d->GetFirstView()) ::plat::SendMessage(d->GetFirstView()->m_hWnd, WM_EDITOR_PAGES, 0, LPARAM(&pd));
            if (d && !wasOpen) d->OnCloseDocument();
        }
        if (EndDoc(pd.hDC) <= 0) return failed();
        DeleteDC(pd.hDC);
        pd.hDC = nullptr;
    } else if (active) {
        ::plat::SendMessage(active->m_hWnd, WM_EDITOR_PAGES, 0, LPARAM(&pd));
    }
}

// Shows records in the status line when tracing is on. "Enter" prints what came in and any other
// word prints the result, so the second call belongs after Dispatch. Long lines are cut to the
// buffer.
void CProjectView::Trace(const char* when, const PluginNotify* n) const {
    if (!m_trace || !GetDocument()) return;
    char line[256];
    if (std::strcmp(when, "Enter") == 0)
        std::snprintf(line, sizeof line, "OnNotify (Enter): From=%d; HWND=%x; code=%d; Document=%x; Arg=%x",
                      int(n->sender), unsigned(std::uintptr_t(n->window)), int(n->code),
                      unsigned(std::uintptr_t(n->document)), unsigned(n->argument));
    else
        std::snprintf(line, sizeof line, "OnNotify (Exit): From=%d; HWND=%x; code=%d; Result:%x", int(n->sender),
                      unsigned(std::uintptr_t(n->window)), int(n->code), unsigned(n->result));
    GetDocument()->ShowStatus(line);
}

// ---- The records.

bool CProjectView::Accepts(std::intptr_t s, std::intptr_t code) const {
    // Two gates: the sender must be known, then the code must be allowed for that sender.
    // PN_UPDATE from SENDER_SCHEMATIC passes the first and fails the second. This query sender has
    // one code of its own and skips the list.
    if (s == SENDER_OPEN_QUERY) return code == PN_MAY_CLOSE_NETLIST;
    if (!Among(s, {SENDER_TOOLPANES, SENDER_SCHEMATIC, SENDER_FRONT_END_OUTSIDE, SENDER_SYMBOL, SENDER_RESERVED_115,
                   SENDER_RESERVED_125, SENDER_RESERVED_130, SENDER_SIMULATOR_140, SENDER_FRONT_END, SENDER_IMPORT,
                   SENDER_SHELL_PANES}))
        return false;
    // A code handled in Dispatch must also be listed here, or its records go to the tree view and
    // never arrive there.
    switch (code) {
    case PN_OPENED:
    case PN_CLOSED:
    case PN_SAVED:
    case PN_EDITING:
    case PN_ANALYZING:
    case PN_TUNING:
    case PN_OPTIMIZING:
    case PN_SMITH_TOOL:
    case PN_CUSTOMIZING:
    case PN_TITLE:
    case PN_OUTPUTS_WRITABLE:
    case PN_UPDATE_FILE:
    case PN_LOCK:
    case PN_EXCEPTION:
    case PN_RULES_CHECK: return true;
    case PN_MENU_BAR:
    case PN_MENU_HANDLE: return Among(s, {SENDER_SCHEMATIC, SENDER_SYMBOL, SENDER_SIMULATOR_140, SENDER_FRONT_END});
    case PN_UPDATE: return s == SENDER_FRONT_END;
    case PN_UPDATE_PORTS: return Among(s, {SENDER_SCHEMATIC, SENDER_SYMBOL});
    case PN_COMMAND: return Among(s, {SENDER_SCHEMATIC, SENDER_SYMBOL});
    case PN_SYMBOL_CREATED:
    case PN_SYMBOL_USED: return s == SENDER_SYMBOL;
    case PN_IMPORT_FILTER: return s == SENDER_IMPORT;
    case PN_TOOL_PREFIX: return s == SENDER_SCHEMATIC;
    case PN_MAY_CLOSE_NETLIST: return s == SENDER_FRONT_END;
    case PN_GET_ELEMENT:
    case PN_RUN_COMMAND:
    case PN_SELECT_ELEMENT: return Among(s, {SENDER_FRONT_END, SENDER_SHELL_PANES});
    case PN_SELECT_NOTICE: return Among(s, {SENDER_SCHEMATIC, SENDER_SHELL_PANES});
    case PN_COPY_DEVICE: return Among(s, {SENDER_FRONT_END, SENDER_FRONT_END_OUTSIDE});
    case PN_DEVICE_FRAME: return Among(s, {SENDER_FRONT_END, SENDER_FRONT_END_OUTSIDE, SENDER_SYMBOL});
    default: return false;
    }
}

// Takes two kinds of traffic through one entry, the tree's notifications and the plug-in records.
// The header fields are read first to tell them apart, and only then is the parameter read as a
// record.
BOOL CProjectView::OnNotify(WPARAM wp, LPARAM lp, LRESULT* result) {
    const auto* hdr = reinterpret_cast<const NMHDR*>(lp);
    if (hdr && hdr->hwndFrom == m_hWnd && hdr->code == NM_DBLCLK) {
        OnItemOpen();
        if (result) *result = 1;
        return TRUE;
    }
    // The tree's own notifications have negative codes; a record may name this window as its
    // sender (the DDE link's relays do).
    if (hdr && hdr->hwndFrom == m_hWnd && hdr->code < 0) return TreeView::OnNotify(wp, lp, result);
    // A record that is not accepted goes to the base class untouched.
    auto* n = reinterpret_cast<PluginNotify*>(lp);
    if (!n || !GetDocument() || !Accepts(n->sender, n->code)) return TreeView::OnNotify(wp, lp, result);
    Trace("Enter", n);
    const LRESULT r = Dispatch(n);
    Trace("Exit", n);
    (void)r;
    // The sender gets 0 whatever the handler returned. Answers travel in the record's own result
    // field, so a handler that has one must store it there.
    if (result) *result = 0;
    return TRUE;
}

// Handles an opened document, but the text field means different things: an element name from the
// shell panes and a menu handle from the front ends. The sender must be checked before the field
// is used.
LRESULT CProjectView::OnOpened(PluginNotify* n) {
    CProjectDoc* doc = GetDocument();
    auto* d = static_cast<Document*>(n->document);
    if (n->sender == SENDER_SHELL_PANES) {
        doc->SelectElementByName(n->text);
        return 1;
    }
    if (n->sender == SENDER_FRONT_END || n->sender == SENDER_FRONT_END_OUTSIDE) {
        // The menu is taken over only in a project without a top level, and only if the handle is
        // a real menu.
        if (auto menu = reinterpret_cast<HMENU>(const_cast<char*>(n->text)); menu && doc->m_topLevel.empty())
            if (HWND main = GetMainHwnd(); main && IsMenu(menu)) ::plat::SetMenu(main, menu);
        if (n->sender == SENDER_FRONT_END && d) {
            // Only this front end's document becomes the netlist document; one from outside is
            // merely registered below.
            doc->m_netlistDoc = d;
            doc->CheckOutputsWritable();
        }
    }
    if (!d) return 0;
    WinApp* app = GetApp();
    if (!doc->m_busy && app && app->GetProfileInt("Project", "SkipAssociationDlg", 0) == 0) doc->AssociationAdvisory(d);
    // A document that belongs to no item is registered too, with a null item.
    ProjectItem* item = doc->FindItemByPath(d->GetPathName());
    doc->RegisterDocument(item, d);
    return 1;
}

// The work copy is made first, as the lookup needs the link between item and document that
// ForgetDocument is there to end. After that the pointer is only compared, not followed.
LRESULT CProjectView::OnClosed(PluginNotify* n) {
    CProjectDoc* doc = GetDocument();
    auto* d = static_cast<Document*>(n->document);
    if (!d) return 0;
    const std::string path = d->GetPathName();
    // A document that was never saved has no file to copy.
    if (ProjectItem* item = doc->FindItemByDocument(d); item && PathExists(path)) doc->CopyToWorkFile(path);
    doc->ForgetDocument(d);
    CloseRulesDialog();
    if (n->sender == SENDER_FRONT_END && doc->m_netlistDoc == d) doc->ReleaseNetlistDocument();
    doc->SetModifiedFlag(TRUE);
    // The project is written only when the record asks for it and no larger operation is running.
    if (n->argument && !doc->m_busy) doc->UpdateProjectFile(0);
    return 1;
}

LRESULT CProjectView::OnSaved(PluginNotify* n) {
    CProjectDoc* doc = GetDocument();
    // Saves made by the project itself, or under the notify lock, must not start another project
    // update.
    if (m_notifyLock || doc->m_savingWorkFiles) return 0;
    auto* d = static_cast<Document*>(n->document);
    ProjectItem* item = d ? doc->FindItemByDocument(d) : nullptr;
    if (!item) return 0;
    // The document was saved under another name, so it is detached from its item and the user is
    // warned. Case and the kind of separator do not count as a difference.
    if (!EqualNoCase(Slashes(d->GetPathName()), Slashes(item->path))) {
        item->document = nullptr;
        doc->SaveAsWarning();
        return 1;
    }
    doc->UpdateProjectFile(0);
    item->flags |= ProjectItem::kSaved;
    doc->CopyToWorkFile(d->GetPathName());
    // Set after the update, so the project stays marked as modified.
    doc->SetModifiedFlag(TRUE);
    return 1;
}

// The answer is 0 when no netlist is open, 3 when the main window carries "ProjectCmdUI", 2 when
// the netlist was closed here, and 1 when it stays open. It is stored in the record as well as
// returned, since OnNotify drops the return value.
LRESULT CProjectView::MayCloseNetlist(PluginNotify* n) {
    CProjectDoc* doc = GetDocument();
    bool hasNetlist = false;
    for (Document* d : doc->ProjectDocuments())
        if (ContainsNoCase(d->GetPathName(), ".sph") || ContainsNoCase(d->GetPathName(), ".ckt")) hasNetlist = true;
    if (doc->NetlistDocument()) hasNetlist = true;
    if (!hasNetlist) return n->result = 0;
    HWND main = GetMainHwnd();
    if (main && GetProp(main, "ProjectCmdUI")) return n->result = 3;
    Document* netlist = doc->NetlistDocument();
    // SaveModified is false when the user cancels, and the netlist then stays open.
    if (netlist && netlist->SaveModified()) {
        // The project lets go of the document before closing it, so that it keeps no pointer to a
        // deleted one.
        doc->ReleaseNetlistDocument();
        netlist->OnCloseDocument();
        return n->result = 2;
    }
    return n->result = 1;
}

// Sends each accepted record to its handler. The return value goes no further than OnNotify; what
// a sender can read is the record's result field, which several cases fill here.
LRESULT CProjectView::Dispatch(PluginNotify* n) {
    CProjectDoc* doc = GetDocument();
    switch (n->code) {
    case PN_OPENED: return OnOpened(n);
    case PN_CLOSED: return OnClosed(n);
    case PN_SAVED: return OnSaved(n);
    case PN_EDITING: return 1;
    case PN_MENU_BAR: return doc->OnMenuUpdateNotice(n);
    case PN_MENU_HANDLE: return doc->OnMenuHandleNotice(n);
    case PN_UPDATE:
        if (doc->IsModified()) {
            doc->m_logToErrorLog = false;
            doc->UpdateProjectFile(0);
        }
        return 1;
    // The log switch is set before the handler runs, so that it already holds for the analysis.
    case PN_ANALYZING: doc->m_logToErrorLog = true; return doc->OnAnalyzingNotice(n);
    case PN_UPDATE_PORTS: return doc->OnUpdatePortsNotice(n);
    case PN_TUNING:
    case PN_OPTIMIZING: return doc->OnTuningNotice(n);
    case PN_SMITH_TOOL: return doc->OnSmithToolNotice(n);
    case PN_COMMAND:
        // In this record the text field carries the notification code as a number and must not be
        // read as a string.
        if (Document* netlist = doc->NetlistDocument(); netlist && netlist->GetFirstView())
            netlist->GetFirstView()->OnCmdMsg(UINT(n->argument), int(std::intptr_t(n->text)), nullptr, nullptr);
        return 1;
    case PN_CUSTOMIZING: return doc->OnCustomizeToolBarNotice(n);
    case PN_TITLE:
        // The record's pointer is checked against the live documents before it is used.
        if (auto* d = static_cast<Document*>(n->document); d && doc->IsLiveDocument(d)) {
            size_t pos = 0;
            // A document belongs to the project if it is an item's open document, shares an item's
            // file name, is a symbol some item uses, or is the netlist.
            const bool inProject = !doc->m_topLevel.empty() &&
                                   (doc->FindItemByDocument(d) || doc->FindItemByPath(d->GetPathName()) ||
                                    doc->FindItemBySymbol(d->GetPathName(), &pos) || d == doc->NetlistDocument());
            doc->SetDocumentTitle(d, inProject, n->text ? n->text : "");
        }
        return 1;
    case PN_OUTPUTS_WRITABLE: n->result = doc->CheckOutputsWritable(); return 1;
    case PN_SYMBOL_CREATED: return doc->OnSymbolSavedNotice(n);
    case PN_SYMBOL_USED: n->result = doc->OnIsSymbolUsedNotice(n); return 1;
    case PN_IMPORT_FILTER: n->result = std::intptr_t(doc->OnImportFilterSch(n)); return 1;
    // The result is the address of the document's own string, good only until that string changes.
    case PN_TOOL_PREFIX: n->result = std::intptr_t(doc->m_libraryChoice.c_str()); return 1;
    case PN_MAY_CLOSE_NETLIST: return MayCloseNetlist(n);
    case PN_UPDATE_FILE: doc->UpdateProjectFile(0); return 1;
    case PN_LOCK: return doc->OnLockNotice(n);
    case PN_GET_ELEMENT: return doc->OnGetElementNotice(n);
    case PN_RUN_COMMAND: n->result = doc->UpdateElement(n->text); return 1;
    case PN_SELECT_NOTICE: return doc->OnSelectElementNotice(n);
    case PN_SELECT_ELEMENT: n->result = doc->SelectElement(n->text); return 1;
    case PN_COPY_DEVICE: {
        const bool hb = !doc->m_simInfo || doc->m_simulator == kSimulatorPellucane;
        HWND device = GetPartbankHandle();
        // Here the text field is the address of an int that receives the answer: 1 when the device
        // window was active and did the copy. In some cases it is left as it was, so the sender
        // must set it beforehand.
        if (auto* flag = reinterpret_cast<int*>(const_cast<char*>(n->text))) {
            if (hb && device && GetActiveWindow() == device) {
                ::plat::SendMessage(device, WM_COPY, 0, 0);
                *flag = 1;
            } else if (doc->m_simulator == kSimulatorPellucane) {
                *flag = 0;
            }
        }
        return 1;
    }
    case PN_DEVICE_FRAME:
        if (HWND device = GetPartbankHandle(); device && (!doc->m_simInfo || doc->m_simulator == kSimulatorPellucane))
            ::plat::SendMessage(device, PARTBANK_ACTIVE_FRAME, 0, LPARAM("-d"));
        return 1;
    case PN_EXCEPTION:
        n->result = doc->OnProjectException(n);
        // Posted, not sent, so that this record is finished and its sender has the result before
        // the program begins to quit.
        if (HWND main = GetMainHwnd()) ::plat::PostMessage(main, WM_COMMAND, ID_SHELL_QUIT, 0);
        return 1;
    case PN_RULES_CHECK: {
        // The check's tool runs keep their logs from the Error Log.
        doc->m_logToErrorLog = false;
        n->result = RunRulesCheck(1);
        // Logging is turned on again only when the main window has the "Project" property;
        // otherwise it stays off after the check.
        if (HWND main = GetMainHwnd(); main && GetProp(main, "Project")) doc->m_logToErrorLog = true;
        return 1;
    }
    default: return 0;
    }
}

}  // namespace prj
