/*
 * Opens a project by making its document, giving it a docking pane and then loading a file or
 * starting a new project. The template holds the one open project in m_pProject: an open first
 * closes the old one, and the pointer becoming null is the sign that the close went through. The
 * document clears it through ReleaseDocument while closing. Menu and toolbar commands are posted
 * to the main window, and their enabling depends on a window property that the document removes
 * when it starts to close.
 */
#include "prjtmpl.h"

#include "panekit.h"
#include "plat/plat.h"
#include "prjdoc.h"
#include "prjids.h"
#include "prjview.h"

using namespace plat;

namespace prj {

namespace {

// Set by the constructor and not owned; the free functions below answer null while no template
// exists.
CProjectTemplate* g_template = nullptr;

// The buttons of the project's tool pane (0 a separator).
const UINT kStandardButtons[] = {ID_OPEN_PROJECT,   ID_CLOSE_PROJECT, 0, ID_MODIFY_PROJECT, ID_COPY_PROJECT,
                                 ID_UPDATE_PROJECT, ID_RENAME_PROJECT};

// The property is a view's window handle set by the document. IsWindow rejects a handle whose
// window has since been destroyed.
HWND CommandWindow() {
    HWND main = GetMainHwnd();
    auto* w = main ? static_cast<HWND>(GetProp(main, "ProjectCmdUI")) : nullptr;
    return w && IsWindow(w) ? w : nullptr;
}

}  // namespace

CProjectTemplate* ProjectTemplate() { return g_template; }
CProjectDoc* CurrentProject() { return g_template ? g_template->Project() : nullptr; }

CProjectTemplate::CProjectTemplate()
    : CMixMDITemplate(IDR_PROJECT, DocumentOf<CProjectDoc>(), nullptr, ViewOf<CProjectView>()) {
    m_strDocStrings = "Project\nProject\nProject\nProject (*.ssp)\n.ssp\nProject Document\nProject Document";
    g_template = this;
}

CProjectTemplate::~CProjectTemplate() {
    // The test leaves the pointer alone if a later template has taken it over.
    if (g_template == this) g_template = nullptr;
}

const MessageMap* CProjectTemplate::GetMessageMap() const {
    // The commands go on to the main frame; a project document on the route answers them first.
    static const MessageMap map{
        CMixMDITemplate::GetMessageMap(),
        {
            MapCommandRange(ID_OPEN_PROJECT, ID_OPEN_PROJECT, &CProjectTemplate::OnPosted),
            MapCommandRange(ID_CLOSE_PROJECT, ID_CLOSE_PROJECT, &CProjectTemplate::OnPosted),
            MapCommand(ID_LOCK_OPENING, &CProjectTemplate::OnLockOpening),
            MapUpdate(ID_OPEN_PROJECT, &CProjectTemplate::OnUpdateUnlocked),
            MapUpdate(ID_DELETE_PROJECT, &CProjectTemplate::OnUpdateUnlocked),
            MapUpdate(ID_CLOSE_PROJECT, &CProjectTemplate::OnUpdateWithProject),
            MapUpdateRange(ID_MODIFY_PROJECT, ID_ARCHIVE_PROJECT, &CProjectTemplate::OnUpdateWithProject),
            MapUpdateRange(ID_UPDATE_PROJECT, ID_COPY_PROJECT, &CProjectTemplate::OnUpdateWithProject),
            MapUpdate(ID_RENAME_SCHEMATIC, &CProjectTemplate::OnUpdateWithProject),
        }};
    return &map;
}

BOOL CProjectTemplate::OnCmdMsg(UINT id, int code, void* extra, CmdHandlerInfo* info) {
    // The project's own commands are its document's (the shell routes them through the view).
    return DocTemplate::OnCmdMsg(id, code, extra, info);
}

// Posted rather than sent, so the command runs from the message loop after the current handler has
// returned.
void CProjectTemplate::OnPosted(UINT id) {
    if (HWND main = GetMainHwnd()) PostMessage(main, WM_COMMAND, id, 0);
}

void CProjectTemplate::OnUpdateUnlocked(CmdUI* ui) { ui->Enable(!m_openLocked); }
// Enabled only while the property names a living window, so also disabled during a close.
void CProjectTemplate::OnUpdateWithProject(CmdUI* ui) { ui->Enable(CommandWindow() != nullptr); }

int CProjectTemplate::RegisterToolGroups() {
    RegisterToolGroup("Project", "Standard", GetPluginResourceHandle(), kStandardButtons,
                      UINT(sizeof kStandardButtons / sizeof kStandardButtons[0]), nullptr);
    return 1;
}

void CProjectTemplate::ReleaseDocument(Document* doc) {
    // Other documents are ignored, and a second call for the same one finds the pointer already
    // null.
    if (doc == m_pProject) m_pProject = nullptr;
}

void CProjectTemplate::RemoveDocument(Document* doc) {
    ReleaseDocument(doc);
    MultiDocTemplate::RemoveDocument(doc);
}

// The project has no frame of its own: its pane is made by CreatePane.
FrameWnd* CProjectTemplate::CreateNewFrame(Document*, FrameWnd*) { return nullptr; }

// Returns a pane that has both a window and a view, or null. A half-made one is destroyed here,
// window before object; a finished one belongs to the caller.
CProjectFrame* CProjectTemplate::CreatePane(Document* doc) {
    auto* main = dynamic_cast<FrameWnd*>(GetMainWnd());
    if (!main) return nullptr;
    auto* pane = new CProjectFrame;
    CreateContext ctx;
    ctx.newView = m_newView;
    ctx.currentDoc = doc;
    ctx.newDocTemplate = this;
    if (!pane->CreatePane(main, "Project", 0x5000, &ctx) || !pane->View()) {
        if (pane->m_hWnd) pane->DestroyWindow();
        delete pane;
        return nullptr;
    }
    return pane;
}

void CProjectTemplate::InitialUpdateFrame(FrameWnd*, Document* doc, BOOL) {
    // The pane runs its own initial update: the view's.
    if (auto* d = dynamic_cast<CProjectDoc*>(doc))
        if (CProjectView* v = d->ProjectView()) v->OnInitialUpdate();
}

// An empty path means a new project. Returns null when the old project stayed open, when the
// document or pane could not be made, or when loading failed.
Document* CProjectTemplate::OpenDocumentFile(const char* path, BOOL makeVisible) {
    if (m_pProject) {
        m_pProject->OnCloseDocument();
        if (m_pProject) return nullptr;  // the user kept the project open
    }
    auto* doc = dynamic_cast<CProjectDoc*>(CreateNewDocument());
    if (!doc) {
        AppMessageBox(IDP_FAILED_TO_CREATE_DOC, MB_ICONEXCLAMATION);
        return nullptr;
    }
    // Set before the pane is made, so CurrentProject already answers while its view is being
    // created.
    m_pProject = doc;
    const BOOL autoDelete = doc->m_bAutoDelete;
    // Keeps a failed pane from deleting the document with it; the failure branch below still uses
    // doc and deletes it itself.
    doc->m_bAutoDelete = FALSE;
    CProjectFrame* pane = CreatePane(doc);
    doc->m_bAutoDelete = autoDelete;
    HWND main = GetMainHwnd();
    if (!pane) {
        AppMessageBox(IDP_FAILED_TO_CREATE_DOC, MB_ICONEXCLAMATION);
        m_pProject = nullptr;
        delete doc;
        return nullptr;
    }
    // From here on the document holds the pane, so later failures go through OnCloseDocument,
    // which closes the pane too, and not through a plain delete.
    doc->m_pFrame = pane;
    if (!path || !*path) {
        SetDefaultTitle(doc);
        if (!makeVisible) doc->m_bEmbedded = TRUE;
        if (!doc->OnNewDocument()) {
            doc->OnCloseDocument();
            // The shell's session takes the place of a project that failed; a session that
            // failed itself is not asked for again.
            if (main && std::string(path).find(kSessionName) == std::string::npos)
                PostMessage(main, WM_COMMAND, ID_NEW_PROJECT, 0);
            return nullptr;
        }
    } else {
        WinApp* app = GetApp();
        BOOL opened;
        {
            WaitCursorScope wait;
            opened = doc->OnOpenDocument(path);
        }
        if (!opened) {
            // With either setting on, a failed open shows no message.
            const bool quiet = app && (app->GetProfileInt("Brevinor", "DoRecovery", 0) != 0 ||
                                       app->GetProfileInt("Brevinor", "OpenLastSession", 0) != 0);
            if (!quiet && !doc->m_commandTestMode)
                doc->Alert(std::string("Unable to open: ") + path + "\nPlease check if sharing is permitted.", "",
                           MB_ICONEXCLAMATION);
            doc->OnCloseDocument();
            // The shell's session takes the place of a project that failed; a session that
            // failed itself is not asked for again.
            if (main && std::string(path).find(kSessionName) == std::string::npos)
                PostMessage(main, WM_COMMAND, ID_NEW_PROJECT, 0);
            return nullptr;
        }
    }
    LoadToolGroup("Project", GetPluginResourceHandle(), dynamic_cast<FrameWnd*>(GetMainWnd()), IDR_PROJECT);
    // A new project has no path argument, so the one the document has by now is used.
    const std::string name = path && *path ? std::string(path) : doc->GetPathName();
    doc->SetPathName(name.c_str(), TRUE);
    InitialUpdateFrame(nullptr, doc, makeVisible);
    return doc;
}

}  // namespace prj
