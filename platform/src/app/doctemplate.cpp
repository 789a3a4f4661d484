// Document templates and the document manager.
#include "app/app_internal.h"
#include "plat/msgbox.h"
#include "plat/paths.h"

namespace plat {

// Keeps the list of document templates and uses it to create, find, open, save and close documents
// together with their frame windows. A request enters at the manager, which picks a template by
// path or by asking the user; the template then makes the document, makes the frame around it,
// loads or initialises the content and finally updates the frame. The two template kinds differ in
// storage: one keeps a list of documents, the other a single document that it reuses. Documents
// point back to their template, and that link changes together with the template's own record.
// Both template kinds close and delete their remaining documents on destruction, and the manager
// deletes its templates.
std::string TemplateFilter(DocTemplate* t) {
    if (!t) return {};
    const std::string name = t->GetDocString(DocTemplate::filterName);
    const std::string ext = t->GetDocString(DocTemplate::filterExt);
    if (name.empty() || ext.empty()) return {};
    return name + '\0' + "*" + ext + '\0';
}

DocTemplate::DocTemplate(UINT resourceId, DocumentFactory doc, FrameFactory frame, ViewFactory view)
    : m_nIDResource(resourceId), m_newDoc(std::move(doc)), m_newFrame(std::move(frame)), m_newView(std::move(view)) {}

DocTemplate::~DocTemplate() {
    if (m_hMenuShared) DestroyMenu(m_hMenuShared);
    if (m_hAccelTable) DestroyAcceleratorTable(m_hAccelTable);
}

// Each resource is loaded only if it is still missing, so calling this again keeps the handles
// already held, which the destructor later destroys.
void DocTemplate::LoadTemplate() {
    const ResourceCaller caller(ClassAddress(this));
    if (m_strDocStrings.empty()) m_strDocStrings = LoadStringText(m_nIDResource);
    if (!m_hMenuShared) m_hMenuShared = LoadMenu(nullptr, MAKEINTRESOURCE(m_nIDResource));
    if (!m_hAccelTable) m_hAccelTable = LoadAccelerators(nullptr, MAKEINTRESOURCE(m_nIDResource));
}

// Returns FALSE for an empty field, so a caller can't tell a missing string from a blank one.
BOOL DocTemplate::GetDocString(std::string& out, DocStringIndex index) const {
    out = app::Field(m_strDocStrings, int(index));
    return !out.empty();
}

std::string DocTemplate::GetDocString(DocStringIndex index) const { return app::Field(m_strDocStrings, int(index)); }

void DocTemplate::AddDocument(Document* doc) { doc->m_pDocTemplate = this; }
void DocTemplate::RemoveDocument(Document* doc) { doc->m_pDocTemplate = nullptr; }

// Rates how well this template suits a path. An open document with the same path, ignoring case,
// beats any extension test and is handed back in match, which is null in all other results.
DocTemplate::Confidence DocTemplate::MatchDocType(const char* path, Document*& match) {
    match = nullptr;
    if (!path) return noAttempt;
    for (POSITION pos = GetFirstDocPosition(); pos;) {
        Document* d = GetNextDoc(pos);
        if (d && app::EqualNoCase(d->GetPathName(), path)) {
            match = d;
            return yesAlreadyOpen;
        }
    }
    const std::string ext = GetDocString(filterExt);
    const std::string p = path;
    // The size check keeps the subtraction from wrapping when the path is shorter than the
    // extension. With ".txt" and "C:\a\Note.TXT" (13 characters), the last 4 from index 9 are
    // ".TXT", which matches without regard to case.
    if (!ext.empty() && p.size() >= ext.size() && app::EqualNoCase(p.substr(p.size() - ext.size()), ext))
        return yesAttemptNative;
    // Any other path still counts as a possible foreign file, so a template without an extension
    // can be chosen too.
    return yesAttemptForeign;
}

Document* DocTemplate::CreateNewDocument() {
    if (!m_newDoc) return nullptr;
    Document* d = m_newDoc();
    if (d) AddDocument(d);
    return d;
}

// The context carries the view factory, document and template into LoadFrame, so it must be filled
// in before that call.
FrameWnd* DocTemplate::CreateNewFrame(Document* doc, FrameWnd* other) {
    if (!m_newFrame) return nullptr;
    CreateContext ctx;
    ctx.newView = m_newView;
    ctx.currentDoc = doc;
    ctx.newDocTemplate = this;
    ctx.currentFrame = other;
    FrameWnd* f = m_newFrame();
    if (!f) return nullptr;
    if (!f->LoadFrame(m_nIDResource, 0, nullptr, &ctx)) return nullptr;
    return f;
}

void DocTemplate::InitialUpdateFrame(FrameWnd* frame, Document* doc, BOOL makeVisible) {
    frame->InitialUpdateFrame(doc, makeVisible);
}

// Stops at the first document whose SaveModified refuses; the ones after it are not asked.
BOOL DocTemplate::SaveAllModified() {
    for (POSITION pos = GetFirstDocPosition(); pos;)
        if (Document* d = GetNextDoc(pos); d && !d->SaveModified()) return FALSE;
    return TRUE;
}

void DocTemplate::CloseAllDocuments(BOOL) {
    // Starts from the first document on every pass rather than keeping a position, because closing
    // can remove the entry and shift those behind it.
    while (POSITION pos = GetFirstDocPosition()) {
        Document* d = GetNextDoc(pos);
        if (!d) break;
        d->OnCloseDocument();
        // A document that stayed (its close was refused) ends the loop.
        POSITION again = GetFirstDocPosition();
        if (again && GetNextDoc(again) == d) break;
    }
}

void DocTemplate::OnIdle() {}

// Opens a document into a fresh frame (multiple) or the one frame (single).
static Document* OpenInto(DocTemplate* t, Document* doc, FrameWnd* frame, const char* path, BOOL visible) {
    // A null path means a new document, which gets its default title before OnNewDocument runs.
    if (!path) {
        t->SetDefaultTitle(doc);
        if (!doc->OnNewDocument()) {
            if (frame) frame->DestroyWindow();
            return nullptr;
        }
    } else {
        if (!doc->OnOpenDocument(path)) {
            // On failure a frame made for this document is destroyed. A reused document comes with
            // a null frame, so its existing window is left alone.
            if (frame) frame->DestroyWindow();
            return nullptr;
        }
        // The path is recorded here only after loading has succeeded.
        doc->SetPathName(path);
    }
    if (frame) t->InitialUpdateFrame(frame, doc, visible);
    return doc;
}

// A new document of the template with its frame; the document is not deleted while the
// frame is made. Null (and nothing left over) when either fails.
static Document* NewDocumentAndFrame(DocTemplate* t, FrameWnd** frame) {
    Document* doc = t->CreateNewDocument();
    if (!doc) return nullptr;
    // Automatic deletion is held off because the failure branch below deletes the document itself;
    // if frame creation had already done so, that would be a second delete. The saved value is
    // restored on both outcomes.
    const BOOL autoDelete = doc->m_bAutoDelete;
    doc->m_bAutoDelete = FALSE;
    *frame = t->CreateNewFrame(doc, nullptr);
    doc->m_bAutoDelete = autoDelete;
    if (!*frame) {
        delete doc;
        return nullptr;
    }
    return doc;
}

MultiDocTemplate::~MultiDocTemplate() {
    // Walks a copy because RemoveDocument erases from m_docList while documents close. Automatic
    // deletion is switched off first so that the explicit delete is the only one. This has to
    // happen here, since the list no longer exists when the base destructor runs.
    for (Document* d : std::vector<Document*>(m_docList)) {
        d->m_bAutoDelete = FALSE;
        d->OnCloseDocument();
        delete d;
    }
}

// A position is the list index plus one, which leaves null free to mean the end.
POSITION MultiDocTemplate::GetFirstDocPosition() const {
    return m_docList.empty() ? nullptr : reinterpret_cast<POSITION>(std::uintptr_t(1));
}

// With two documents the positions run 1, 2, null, returning entries 0 and 1. A null or
// out-of-range position yields null. Removing a document shifts later indexes, so a position
// should not be kept across a removal.
Document* MultiDocTemplate::GetNextDoc(POSITION& pos) const {
    const size_t i = size_t(reinterpret_cast<std::uintptr_t>(pos)) - 1;
    if (!pos || i >= m_docList.size()) {
        pos = nullptr;
        return nullptr;
    }
    pos = i + 1 < m_docList.size() ? reinterpret_cast<POSITION>(std::uintptr_t(i + 2)) : nullptr;
    return m_docList[i];
}

void MultiDocTemplate::AddDocument(Document* doc) {
    DocTemplate::AddDocument(doc);
    m_docList.push_back(doc);
}

// The back pointer is cleared only if the document is found here; a document of another template
// is left untouched.
void MultiDocTemplate::RemoveDocument(Document* doc) {
    for (size_t i = 0; i < m_docList.size(); ++i)
        if (m_docList[i] == doc) {
            m_docList.erase(m_docList.begin() + long(i));
            DocTemplate::RemoveDocument(doc);
            return;
        }
}

// Makes a new document and frame on every call. The message covers failed creation only; a failure
// while loading returns null without one from here.
Document* MultiDocTemplate::OpenDocumentFile(const char* path, BOOL visible) {
    FrameWnd* frame = nullptr;
    Document* doc = NewDocumentAndFrame(this, &frame);
    if (!doc) {
        AppMessageBox(IDP_FAILED_TO_CREATE_DOC, MB_ICONEXCLAMATION);
        return nullptr;
    }
    return OpenInto(this, doc, frame, path, visible);
}

void MultiDocTemplate::SetDefaultTitle(Document* doc) {
    std::string name = GetDocString(docName);
    if (name.empty()) name = LoadStringText(IDS_UNTITLED);
    // The counter rises before use: with the name "Sheet" and a count of 2, the title is "Sheet3".
    // A number is used up even if OnNewDocument then fails.
    doc->SetTitle((name + std::to_string(++m_nUntitledCount)).c_str());
}

SingleDocTemplate::~SingleDocTemplate() {
    // As with the list version, automatic deletion goes off before closing so that the document is
    // deleted exactly once.
    if (m_pOnlyDoc) {
        Document* d = m_pOnlyDoc;
        d->m_bAutoDelete = FALSE;
        d->OnCloseDocument();
        delete d;
    }
}

// Here the position is the document pointer itself, not an index; GetNextDoc casts it back and
// sets it to null, so a loop runs at most once.
POSITION SingleDocTemplate::GetFirstDocPosition() const { return m_pOnlyDoc; }

Document* SingleDocTemplate::GetNextDoc(POSITION& pos) const {
    Document* d = static_cast<Document*>(pos);
    pos = nullptr;
    return d;
}

void SingleDocTemplate::AddDocument(Document* doc) {
    DocTemplate::AddDocument(doc);
    m_pOnlyDoc = doc;
}

void SingleDocTemplate::RemoveDocument(Document* doc) {
    if (doc != m_pOnlyDoc) return;
    DocTemplate::RemoveDocument(doc);
    m_pOnlyDoc = nullptr;
}

Document* SingleDocTemplate::OpenDocumentFile(const char* path, BOOL visible) {
    if (Document* doc = m_pOnlyDoc) {
        // The one document is reused in its frame.
        if (!doc->SaveModified()) return nullptr;
        View* v = doc->GetFirstView();
        FrameWnd* frame = v ? v->GetParentFrame() : nullptr;
        // Null is passed for the frame so that a failed load doesn't destroy the window in use;
        // the frame is updated afterwards, on success only.
        if (!OpenInto(this, doc, nullptr, path, visible)) return nullptr;
        if (frame) InitialUpdateFrame(frame, doc, visible);
        return doc;
    }
    FrameWnd* frame = nullptr;
    Document* doc = NewDocumentAndFrame(this, &frame);
    if (!doc) {
        AppMessageBox(IDP_FAILED_TO_CREATE_DOC, MB_ICONEXCLAMATION);
        return nullptr;
    }
    // The first frame becomes the main window before the document is loaded, so code run during
    // loading can already find it. A main window set earlier is kept.
    if (WinApp* a = GetApp(); a && !a->m_pMainWnd) a->m_pMainWnd = frame;
    return OpenInto(this, doc, frame, path, visible);
}

void SingleDocTemplate::SetDefaultTitle(Document* doc) {
    std::string name = GetDocString(docName);
    if (name.empty()) name = LoadStringText(IDS_UNTITLED);
    doc->SetTitle(name.c_str());
}

// The document manager.

DocManager::DocManager() = default;

DocManager::~DocManager() {
    // The member list is emptied before the deletes, so anything that asks the manager for
    // templates while they close their documents finds none instead of a deleted one.
    const std::vector<DocTemplate*> list = m_templateList;
    m_templateList.clear();
    for (DocTemplate* t : list) delete t;
}

// The manager takes ownership and deletes each entry, so a template must be added only once. Null
// is ignored.
void DocManager::AddDocTemplate(DocTemplate* t) {
    if (!t) return;
    t->LoadTemplate();
    m_templateList.push_back(t);
}

// Deletes the template as well as unlisting it, so the caller's pointer is no longer valid after
// TRUE.
BOOL DocManager::RemoveDocTemplate(DocTemplate* t) {
    for (size_t i = 0; i < m_templateList.size(); ++i)
        if (m_templateList[i] == t) {
            m_templateList.erase(m_templateList.begin() + long(i));
            delete t;
            return TRUE;
        }
    return FALSE;
}

// Uses the same index-plus-one positions as the document list.
POSITION DocManager::GetFirstDocTemplatePosition() const {
    return m_templateList.empty() ? nullptr : reinterpret_cast<POSITION>(std::uintptr_t(1));
}

DocTemplate* DocManager::GetNextDocTemplate(POSITION& pos) const {
    const size_t i = size_t(reinterpret_cast<std::uintptr_t>(pos)) - 1;
    if (!pos || i >= m_templateList.size()) {
        pos = nullptr;
        return nullptr;
    }
    pos = i + 1 < m_templateList.size() ? reinterpret_cast<POSITION>(std::uintptr_t(i + 2)) : nullptr;
    return m_templateList[i];
}

// Returns the template with the highest confidence and, if the file is already open, its document
// through open. This relies on the Confidence values being ordered from weakest to strongest.
DocTemplate* DocManager::MatchTemplate(const std::string& path, Document** open) const {
    DocTemplate* best = nullptr;
    DocTemplate::Confidence bestConf = DocTemplate::noAttempt;
    *open = nullptr;
    for (DocTemplate* t : m_templateList) {
        Document* match = nullptr;
        const DocTemplate::Confidence c = t->MatchDocType(path.c_str(), match);
        // The strict comparison lets the earlier template win a tie, so the order of
        // AddDocTemplate calls decides who gets a file that no template claims by extension.
        if (c > bestConf) {
            bestConf = c;
            best = t;
        }
        if (c == DocTemplate::yesAlreadyOpen) {
            *open = match;
            break;
        }
    }
    return best;
}

Document* DocManager::OpenDocumentFile(const char* given) {
    if (!given) return nullptr;
    std::string path = given;
    // Strips the quotes a command line may put around a path. The cut is at the last quote, so
    // text after it is dropped too.
    if (!path.empty() && path.front() == '"') path.erase(0, 1);
    if (size_t q = path.rfind('"'); q != std::string::npos) path.resize(q);
    // Made absolute before matching, because templates compare the whole path with those of open
    // documents.
    if (!PathIsAbsolute(path)) {
        char cwd[MAX_PATH * 4] = {};
        GetCurrentDirectory(sizeof cwd, cwd);
        path = PathJoin(cwd, path);
    }
    Document* open = nullptr;
    DocTemplate* best = MatchTemplate(path, &open);
    // An open document is brought to the front and returned as it is, without being loaded again.
    if (open) {
        if (View* v = open->GetFirstView())
            if (FrameWnd* f = v->GetParentFrame()) f->ActivateFrame();
        return open;
    }
    if (!best) {
        AppMessageBox(IDP_FAILED_TO_OPEN_DOC, MB_ICONEXCLAMATION);
        return nullptr;
    }
    return best->OpenDocumentFile(path.c_str(), TRUE);
}

namespace {

// The chooser of File New: the templates' file-new names in list box 100.
class NewTypeDialog : public Dialog {
public:
    explicit NewTypeDialog(const std::vector<DocTemplate*>& list)
        : Dialog(IDD_NEWTYPEDLG, GetMainWnd()), m_list(list) {}
    DocTemplate* m_selected = nullptr;
    BOOL OnInitDialog() override {
        Dialog::OnInitDialog();
        HWND lb = GetDlgItem(100);
        for (DocTemplate* t : m_list) {
            const std::string name = t->GetDocString(DocTemplate::fileNewName);
            // A template without a file-new name is not offered to the user.
            if (name.empty()) continue;
            // The list box reports where it put the string, which need not follow template order
            // if it sorts, so the template pointer is stored with the item instead of being looked
            // up by index.
            const LRESULT i = ::plat::SendMessage(lb, LB_ADDSTRING, 0, LPARAM(name.c_str()));
            if (i < 0) {
                EndDialog(-1);
                return FALSE;
            }
            ::plat::SendMessage(lb, LB_SETITEMDATA, WPARAM(i), LPARAM(t));
        }
        const LRESULT n = ::plat::SendMessage(lb, LB_GETCOUNT, 0, 0);
        if (n <= 0) {
            // Nothing to choose from: ending with -1 makes OnFileNew return without creating a
            // document.
            EndDialog(-1);
        } else {
            ::plat::SendMessage(lb, LB_SETCURSEL, 0, 0);
            // A single entry is accepted at once. The selection must be set before this, since
            // OnOK reads it back.
            if (n == 1) OnOK();
        }
        return TRUE;
    }
    void OnOK() override {
        HWND lb = GetDlgItem(100);
        // A negative index means no selection and leaves m_selected null, which is why OnFileNew
        // checks it in addition to IDOK.
        const LRESULT i = ::plat::SendMessage(lb, LB_GETCURSEL, 0, 0);
        m_selected =
            i < 0 ? nullptr : reinterpret_cast<DocTemplate*>(::plat::SendMessage(lb, LB_GETITEMDATA, WPARAM(i), 0));
        Dialog::OnOK();
    }
    // Held by reference, so the list must outlive the dialog.
    const std::vector<DocTemplate*>& m_list;
};

}  // namespace

void DocManager::OnFileNew() {
    if (m_templateList.empty()) {
        AppMessageBox(IDP_FAILED_TO_CREATE_DOC, MB_ICONEXCLAMATION);
        return;
    }
    DocTemplate* t = m_templateList.front();
    // The chooser appears only when there is more than one template; a lone template is used
    // directly.
    if (m_templateList.size() > 1) {
        NewTypeDialog dlg(m_templateList);
        if (dlg.DoModal() != IDOK || !dlg.m_selected) return;
        t = dlg.m_selected;
    }
    t->OpenDocumentFile(nullptr, TRUE);
}

void DocManager::OnFileOpen() {
    std::string name;
    if (!DoPromptFileName(name, IDS_OPENFILE, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, TRUE, nullptr)) return;
    // Goes through the application object when there is one, so its own handling of opening
    // applies; otherwise the manager opens the file itself.
    if (WinApp* a = GetApp())
        a->OpenDocumentFile(name.c_str());
    else
        OpenDocumentFile(name.c_str());
}

// On entry fileName is the name suggested in the dialog; it is overwritten only when the user
// confirms. With a template only its own filter is offered, without one those of all templates.
BOOL DocManager::DoPromptFileName(std::string& fileName, UINT titleId, DWORD flags, BOOL open, DocTemplate* tmpl) {
    FileDialog dlg(open, nullptr, fileName.c_str(), flags | OFN_LONGNAMES, nullptr, GetMainHwnd());
    dlg.m_title = LoadStringText(titleId);
    std::string filter;
    if (tmpl) {
        filter = TemplateFilter(tmpl);
        const std::string ext = tmpl->GetDocString(DocTemplate::filterExt);
        // Drops the leading dot, as a default extension is given without it: ".txt" becomes "txt".
        if (!ext.empty()) dlg.m_defExt = ext.substr(1);
    } else {
        for (DocTemplate* t : m_templateList) filter += TemplateFilter(t);
    }
    // Filters are pairs of label and pattern, each ended by a null character, so the pieces can
    // simply be appended. The all-files pair goes last, after the template filters.
    filter += LoadStringText(IDS_ALLFILTER) + '\0' + "*.*" + '\0';
    dlg.m_filter = filter;
    if (dlg.DoModal() != IDOK) return FALSE;
    fileName = dlg.GetPathName();
    return TRUE;
}

// The first refusal ends the whole round, so later templates are not asked.
BOOL DocManager::SaveAllModified() {
    for (DocTemplate* t : m_templateList)
        if (!t->SaveAllModified()) return FALSE;
    return TRUE;
}

void DocManager::CloseAllDocuments(BOOL endSession) {
    // Iterates over a copy so that a template list changed during closing does not invalidate the
    // loop.
    for (DocTemplate* t : std::vector<DocTemplate*>(m_templateList)) t->CloseAllDocuments(endSession);
}

int DocManager::GetOpenDocumentCount() {
    int n = 0;
    for (DocTemplate* t : m_templateList)
        for (POSITION pos = t->GetFirstDocPosition(); pos;)
            if (t->GetNextDoc(pos)) ++n;
    return n;
}

void DocManager::OnIdle() {
    for (DocTemplate* t : std::vector<DocTemplate*>(m_templateList)) t->OnIdle();
}

BOOL DocManager::OnDDECommand(const char* command) {
    // [open("path")]
    const std::string c = command ? command : "";
    // Lower case is used only for recognising the command; the path is cut from the original text
    // and keeps its case. A null command has become an empty string and is rejected here.
    if (app::Lower(c).rfind("[open(", 0) != 0) return FALSE;
    const size_t a = c.find('"'), b = c.rfind('"');
    // Needs two separate quotes; with just one, both searches find the same position.
    if (a == std::string::npos || b <= a) return FALSE;
    WinApp* app = GetApp();
    // For [open("C:\a.txt")] the quotes are at 6 and 15, so 8 characters from index 7 give
    // C:\a.txt.
    const std::string path = c.substr(a + 1, b - a - 1);
    // FALSE therefore also covers a recognised command whose file could not be opened.
    return (app ? app->OpenDocumentFile(path.c_str()) : OpenDocumentFile(path.c_str())) != nullptr;
}

}  // namespace plat
