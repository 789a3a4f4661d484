// Documents and views.
#include <algorithm>
#include <fstream>
#include "app/app_internal.h"
#include "plat/gdi.h"
#include "plat/msgbox.h"
#include "plat/paths.h"

namespace plat {

// Ties a document's data to the views that show it and to the frames around them. A view joins its
// document while its window is being created and leaves it in its destructor; when the last view
// leaves an auto-delete document, the document closes and deletes itself. Commands pass from a
// view to its document and on to the template. Saving runs through DoFileSave and DoSave to
// OnSaveDocument, which clears the modified flag. SaveQuestions asks about the open documents up
// front, and the answers it stores keep SaveModified from asking again.
Document::Document() = default;

Document::~Document() {
    if (m_pDocTemplate) m_pDocTemplate->RemoveDocument(this);
}

const MessageMap* Document::GetMessageMap() const {
    static const MessageMap map{CmdTarget::GetMessageMap(),
                                {
                                    MapCommand(ID_FILE_SAVE, &Document::OnFileSave),
                                    MapCommand(ID_FILE_SAVE_AS, &Document::OnFileSaveAs),
                                    MapCommand(ID_FILE_CLOSE, &Document::OnFileClose),
                                }};
    return &map;
}

BOOL Document::OnCmdMsg(UINT id, int code, void* extra, CmdHandlerInfo* info) {
    if (CmdTarget::OnCmdMsg(id, code, extra, info)) return TRUE;
    return m_pDocTemplate && m_pDocTemplate->OnCmdMsg(id, code, extra, info);
}

void Document::SetTitle(const char* title) {
    m_strTitle = title ? title : "";
    for (View* v : m_views)
        if (FrameWnd* f = v->GetParentFrame()) f->OnUpdateFrameTitle(TRUE);
}

void Document::SetPathName(const char* path, BOOL addToMRU) {
    m_strPathName = path ? path : "";
    // The title follows the file name, so setting a path also refreshes the captions of the frames
    // that hold a view.
    SetTitle(PathFileName(m_strPathName).c_str());
    if (addToMRU && GetApp() && !m_strPathName.empty()) GetApp()->AddToRecentFileList(m_strPathName.c_str());
}

BOOL Document::IsModified() { return m_bModified; }
void Document::SetModifiedFlag(BOOL modified) { m_bModified = modified; }

void Document::AddView(View* v) {
    // RemoveView erases one entry, so a view already attached here must not be listed a second
    // time.
    if (!v || v->m_pDocument == this) return;
    m_views.push_back(v);
    v->m_pDocument = this;
    OnChangedViewList();
}

// Removing the last view of an auto-delete document deletes the document inside OnChangedViewList.
// No member may be touched after that call, here or in a caller that held the last view.
void Document::RemoveView(View* v) {
    for (size_t i = 0; i < m_views.size(); ++i)
        if (m_views[i] == v) {
            m_views.erase(m_views.begin() + long(i));
            v->m_pDocument = nullptr;
            OnChangedViewList();
            return;
        }
}

void Document::OnChangedViewList() {
    if (m_views.empty() && m_bAutoDelete) OnCloseDocument();
}

void Document::UpdateAllViews(View* sender, LPARAM hint, CmdTarget* obj) {
    // The loop walks a copy, so the list itself may change during OnUpdate; a view added meanwhile
    // is not called in this round.
    const std::vector<View*> views = m_views;
    for (View* v : views)
        if (v != sender) v->OnUpdate(sender, hint, obj);
}

BOOL Document::OnNewDocument() {
    DeleteContents();
    m_strPathName.clear();
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL Document::OnOpenDocument(const char* path) {
    std::ifstream f(ResolvePath(path ? path : ""), std::ios::binary);
    if (!f) {
        AppMessageBox(IDP_FAILED_TO_OPEN_DOC, MB_ICONEXCLAMATION);
        return FALSE;
    }
    // The old contents go only once the file has opened: a failed open leaves the document and its
    // modified flag as they were.
    DeleteContents();
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL Document::OnSaveDocument(const char* path) {
    // Append mode creates a missing file and keeps the bytes of an existing one, so this base
    // version tests that the path can be written without emptying it.
    std::ofstream f(ResolvePath(path ? path : ""), std::ios::binary | std::ios::app);
    if (!f) {
        AppMessageBox(IDP_FAILED_TO_SAVE_DOC, MB_ICONEXCLAMATION);
        return FALSE;
    }
    SetModifiedFlag(FALSE);
    return TRUE;
}

void Document::OnCloseDocument() {
    const BOOL autoDelete = m_bAutoDelete;
    // With the flag still set, removing the last view below would call OnCloseDocument again from
    // OnChangedViewList and delete the document inside this loop.
    m_bAutoDelete = FALSE;  // not deleted while its frames go
    while (!m_views.empty()) {
        // Destroying the frame usually deletes v too, so afterwards the pointer is only compared
        // with the list's front, not followed. Each pass must take v off the list, or the loop
        // would not end.
        View* v = m_views.front();
        FrameWnd* f = v->GetParentFrame();
        if (f) {
            PreCloseFrame(f);
            f->DestroyWindow();
        }
        // A view not in a frame, or a frame that stayed, leaves the list here.
        if (!m_views.empty() && m_views.front() == v) RemoveView(v);
    }
    m_bAutoDelete = autoDelete;
    DeleteContents();
    // The document may be gone after this line, so callers must not use it once OnCloseDocument
    // returns.
    if (m_bAutoDelete) delete this;
}

void Document::DeleteContents() {}

// Returns 0 for an unmodified document, otherwise the button chosen. The name shown is the file
// name, else the title, else the untitled text, and it replaces the first %1 in the question.
int Document::AskToSave(BOOL) {
    if (!IsModified()) return 0;
    std::string name = m_strPathName.empty() ? m_strTitle : PathFileName(m_strPathName);
    if (name.empty()) name = LoadStringText(IDS_UNTITLED);
    std::string text = LoadStringText(IDP_ASK_TO_SAVE);
    const size_t at = text.find("%1");
    if (at != std::string::npos) text.replace(at, 2, name);
    return AppMessageBox(text.c_str(), MB_YESNOCANCEL | MB_ICONEXCLAMATION);
}

BOOL Document::SaveModified() {
    if (!IsModified()) return TRUE;
    // An answer stored by SaveQuestions replaces the question. Yes allows the close only if the
    // save succeeds; No goes to the default and allows it with the changes unsaved.
    switch (m_saveAnswer ? m_saveAnswer : AskToSave(FALSE)) {
    case IDCANCEL: return FALSE;
    case IDYES: return DoFileSave();
    default: return TRUE;
    }
}

BOOL Document::SaveBeforeClose() { return m_saveAnswer == IDYES && IsModified() ? DoFileSave() : TRUE; }

namespace {

std::vector<Document*> OpenDocuments(WinApp* app) {
    std::vector<Document*> docs;
    if (!app || !app->m_pDocManager) return docs;
    for (DocTemplate* t : app->m_pDocManager->GetTemplates())
        for (POSITION pos = t->GetFirstDocPosition(); pos;)
            if (Document* d = t->GetNextDoc(pos)) docs.push_back(d);
    return docs;
}

}  // namespace

// Asks about each open document in turn. An unmodified one answers 0 and is not recorded. The
// stored answers last until this object is destroyed, so it has to live until the documents are
// closed.
SaveQuestions::SaveQuestions(WinApp* app, BOOL exiting) : m_app(app) {
    for (Document* d : OpenDocuments(app)) {
        if (d->m_saveAnswer) continue;  // asked by an outer round
        const int answer = d->AskToSave(exiting);
        if (answer == IDCANCEL) {
            m_answered = false;
            // Cancel withdraws the answers already given in this round, so a later close asks
            // afresh. Those of an outer round stay, as they are not in m_asked.
            Forget();
            return;
        }
        if (answer == IDYES || answer == IDNO) {
            d->m_saveAnswer = answer;
            m_asked.push_back(d);
        }
    }
}

// Writes the documents answered with Yes and stops at the first failed save, leaving those after
// it unsaved. Documents saved before the failure stay saved.
bool SaveQuestions::Saved() {
    if (!m_answered) return false;
    for (Document* d : OpenDocuments(m_app))
        if (!d->SaveBeforeClose()) return false;
    return true;
}

SaveQuestions::~SaveQuestions() { Forget(); }

void SaveQuestions::Forget() {
    // Only documents still open are touched: the round's closes may have deleted the others.
    for (Document* d : OpenDocuments(m_app))
        if (std::find(m_asked.begin(), m_asked.end(), d) != m_asked.end()) d->m_saveAnswer = 0;
    m_asked.clear();
}

// Closing a frame asks about saving only when no view of the document lives in another frame.
BOOL Document::CanCloseFrame(FrameWnd* frame) {
    // Other views in other frames keep the document open.
    for (View* v : m_views)
        if (v->GetParentFrame() != frame) return TRUE;
    return SaveModified();
}

void Document::PreCloseFrame(FrameWnd*) {}

BOOL Document::DoSave(const char* path, BOOL replace) {
    std::string name = path ? path : "";
    if (name.empty()) {
        // The path or title is the name first suggested; the prompt puts the chosen name into the
        // same string.
        name = m_strPathName.empty() ? m_strTitle : m_strPathName;
        WinApp* a = GetApp();
        if (!a ||
            !a->DoPromptFileName(name, IDS_SAVEFILE, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, FALSE, m_pDocTemplate))
            return FALSE;
    }
    // The path changes only after a successful save, so a failure keeps the old path and title.
    if (!OnSaveDocument(name.c_str())) return FALSE;
    if (replace) SetPathName(name.c_str());
    return TRUE;
}

BOOL Document::DoFileSave() {
    if (m_strPathName.empty()) return DoSave(nullptr);
    return DoSave(m_strPathName.c_str());
}

void Document::OnFileClose() {
    if (!SaveModified()) return;
    OnCloseDocument();
}

// Views.

View::View() = default;

View::~View() {
    // This may delete the document, when this was its last view and it is auto-delete.
    if (m_pDocument) m_pDocument->RemoveView(this);
}

BOOL View::PreCreateWindow(CREATESTRUCT& cs) {
    if (!cs.lpszClass) cs.lpszClass = kViewClass;
    return TRUE;
}

int View::OnCreate(CREATESTRUCT* cs) {
    if (Wnd::OnCreate(cs) == -1) return -1;
    // The context handed to CreateEx arrives here as the creation parameter. A view made without a
    // context or a document simply stays unattached.
    if (auto* ctx = static_cast<CreateContext*>(cs->lpCreateParams); ctx && ctx->currentDoc)
        ctx->currentDoc->AddView(this);
    return 0;
}

void View::OnDestroy() {
    // Every frame above may hold this view as its active one (an MDI child's and the main frame).
    for (FrameWnd* f = GetParentFrame(); f; f = f->GetParentFrame())
        if (f->GetActiveView() == this) f->SetActiveView(nullptr, FALSE);
    Wnd::OnDestroy();
}

// Views delete themselves with their window, so they must be made with new.
void View::PostNcDestroy() { delete this; }

BOOL View::OnCmdMsg(UINT id, int code, void* extra, CmdHandlerInfo* info) {
    if (Wnd::OnCmdMsg(id, code, extra, info)) return TRUE;
    return m_pDocument && m_pDocument->OnCmdMsg(id, code, extra, info);
}

LRESULT View::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
    // FrameWnd::InitialUpdateFrame sends this to its descendants; the default OnInitialUpdate
    // turns it into a first OnUpdate with no sender.
    if (msg == WM_INITIALUPDATE) {
        OnInitialUpdate();
        return 0;
    }
    return Wnd::WindowProc(msg, wp, lp);
}

void View::OnPaint() {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(m_hWnd, &ps);
    OnDraw(dc);
    EndPaint(m_hWnd, &ps);
}

void View::OnDraw(HDC) {}
void View::OnInitialUpdate() { OnUpdate(nullptr, 0, nullptr); }
void View::OnUpdate(View*, LPARAM, CmdTarget*) { Invalidate(TRUE); }
void View::OnActivateView(BOOL, View*, View*) {}
void View::OnActivateFrame(UINT, FrameWnd*) {}

int View::OnMouseActivate(HWND top, UINT hit, UINT msg) {
    const int r = Wnd::OnMouseActivate(top, hit, msg);
    // A base answer that refuses activation also leaves the frame's active view alone.
    if (r == MA_NOACTIVATE || r == MA_NOACTIVATEANDEAT) return r;
    if (FrameWnd* f = GetParentFrame(); f && f->GetActiveView() != this) f->SetActiveView(this);
    return r;
}

}  // namespace plat
