// The project document: construction, the command map, opening a project file and making it
// the current project, and its check.
#include "prjdoc.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <set>

#include "plat/plat.h"
#include "prjdlg.h"
#include "prjids.h"
#include "prjtmpl.h"
#include "prjutil.h"
#include "prjview.h"
#include "textfile.h"

using namespace plat;

namespace prj {

namespace {

using TestModeFn = int (*)();

// The shared tools answer whether a test script runs; without them nothing runs.
bool InCommandTestMode() {
    // The answer is fetched before FreeLibrary, because fn points into the library and cannot be
    // called once it is unloaded. A missing library or a missing export both count as no test
    // mode.
    HMODULE lib = LoadLibrary("ktitools");
    if (!lib) return false;
    auto fn = reinterpret_cast<TestModeFn>(GetProcAddress(lib, "IsInCommandTestMode"));
    const bool on = fn && fn() != 0;
    FreeLibrary(lib);
    return on;
}

int ProfileInt(const char* section, const char* key, int def) {
    WinApp* app = GetApp();
    return app ? int(app->GetProfileInt(section, key, def)) : def;
}

// The project documents that exist, for a pane that goes before its document lets go of it.
std::set<CProjectDoc*>& LiveDocs() {
    // Built on first use inside the function, so the set exists before the first document's
    // constructor inserts itself.
    static std::set<CProjectDoc*> docs;
    return docs;
}

}  // namespace

std::string LockFileName(const std::string& projectFile) {
    const std::string name = FileNameOf(projectFile);
    // For example, amplifier.ssp has 13 characters and gives ~%plifier.ssp, while filter.ssp with
    // 10 stays whole and gives ~%filter.ssp.
    return DirectoryWithSeparator(projectFile) + "~%" + (name.size() >= 11 ? name.substr(2) : name);
}

CProjectDoc::CProjectDoc() {
    // The constructor and destructor keep this set in step with the documents that exist, and
    // PaneGone relies on that to touch no destroyed one.
    LiveDocs().insert(this);
    m_netlistGuard = ProfileInt("Project", "DisableYQ", 0) != 0;
    m_autoOpenFile = ProfileInt("Project", "AutoOpenFile", 1) != 0;
    m_showFileList = ProfileInt("Project", "ShowFileList", 0) != 0;
    // Tools run only when the setting says so; without it the tree is the top level alone.
    m_canRunTools = ProfileInt("Project", "SkipNetlist", 1) == 0;
    m_commandTestMode = InCommandTestMode();
}

CProjectDoc::~CProjectDoc() {
    LiveDocs().erase(this);
    ReleaseLock();
}

// Compares the pane's address without using the pane, so it can be called while the window is
// being destroyed. View and frame are cleared together, as RefreshViewPointers derives the one
// from the other.
void CProjectDoc::PaneGone(const CProjectFrame* pane) {
    for (CProjectDoc* d : LiveDocs())
        if (d->m_pFrame == pane) {
            d->m_pFrame = nullptr;
            d->m_pView = nullptr;
        }
}

const MessageMap* CProjectDoc::GetMessageMap() const {
    // The base class's map comes first as the parent, so the document's standard commands still
    // reach their handlers. The map is static because callers keep a pointer to it.
    static const MessageMap map{Document::GetMessageMap(),
                                {
                                    MapCommand(ID_MODIFY_PROJECT, &CProjectDoc::OnModifyProject),
                                    MapCommand(ID_ARCHIVE_PROJECT, &CProjectDoc::OnArchiveProject),
                                    MapCommand(ID_COPY_PROJECT, &CProjectDoc::OnCopyProject),
                                    MapCommand(ID_RENAME_PROJECT, &CProjectDoc::OnRenameProject),
                                    MapCommand(ID_UPDATE_PROJECT, &CProjectDoc::OnUpdateProject),
                                    MapCommand(ID_INSERT_PDF, &CProjectDoc::OnInsertPdf),
                                    MapCommand(ID_DELETE_PDF, &CProjectDoc::OnDeletePdf),
                                    MapCommand(ID_CLOSE_WINDOWS, &CProjectDoc::OnCloseProjectWindows),
                                    MapCommand(ID_ACTIVATE_EDITOR, &CProjectDoc::ActivateEditorWindow),
                                    MapCommand(ID_RENAME_SCHEMATIC, &CProjectDoc::OnRenameSch),
                                    MapCommand(ID_DELETE_PROJECT, &CProjectDoc::OnDeleteProject),
                                    MapCommand(ID_AUTO_GENERATE, &CProjectDoc::OnAutoGenerateCommand),
                                }};
    return &map;
}

BOOL CProjectDoc::OnCmdMsg(UINT id, int code, void* extra, CmdHandlerInfo* info) {
    return Document::OnCmdMsg(id, code, extra, info);
}

HWND CProjectDoc::MainWindow() const { return GetMainHwnd(); }

// SendMessage returns after the window has handled the message, so the pointer into the text need
// not outlive this call. Without a main window the text is dropped.
void CProjectDoc::ShowStatus(const std::string& text) const {
    if (HWND main = MainWindow()) SendMessage(main, plat::WM_SETMESSAGESTRING, 0, LPARAM(text.c_str()));
}

int CProjectDoc::Alert(const std::string& text, const char* caption, UINT style) const {
    return MessageBox(MainWindow(), text.c_str(), caption && *caption ? caption : kCaption, style);
}

// The session name counts anywhere in the path, folders included, and not just in the project's
// own name.
bool CProjectDoc::IsSessionProject() const {
    return EqualNoCase(m_name, kSessionName) || GetPathName().find(kSessionName) != std::string::npos;
}

// The number, its info object and the tool prefix change together here; setting m_simulator alone
// would leave the other two describing the former simulator.
void CProjectDoc::SetSimulator(int number) {
    m_simulator = number;
    m_simInfo = std::make_unique<CSimulatorInfo>(number);
    m_libraryChoice = m_simInfo->GetToolPrefix();
}

// The frame is found as the view's parent. With no view, or with a parent of another type, the
// casts leave null, which callers must test for.
void CProjectDoc::RefreshViewPointers() {
    m_pView = dynamic_cast<CProjectView*>(GetFirstView());
    m_pFrame = m_pView ? dynamic_cast<CProjectFrame*>(m_pView->GetParent()) : nullptr;
}

// The old lock goes first, so a document holds at most one. When the new lock fails, the document
// is left with none.
bool CProjectDoc::TakeLock(const std::string& projectFile) {
    ReleaseLock();
    const std::string lock = LockFileName(ResolvePath(projectFile));
    // The lock is the flock on the descriptor, not the existence of the file, so a lock file left
    // behind by a crash does not block the next opening. O_CLOEXEC keeps programs started from
    // here from inheriting the descriptor and with it the lock.
    const int fd = ::open(lock.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0666);
    // LOCK_NB makes a lock held elsewhere fail at once instead of freezing the program until the
    // other holder closes.
    if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (fd >= 0) ::close(fd);
        Alert("Unable to open: " + lock + "\nThis file is already in use or can't be shared.", "", MB_ICONEXCLAMATION);
        return false;
    }
    // Recorded only after the lock is won, so ReleaseLock cannot delete a lock file that belongs
    // to someone else.
    m_lockFd = fd;
    m_lockPath = lock;
    return true;
}

void CProjectDoc::ReleaseLock() {
    // A negative descriptor means no lock is held, which lets TakeLock and the destructor call
    // this without checking first.
    if (m_lockFd < 0) return;
    ::close(m_lockFd);
    ::unlink(m_lockPath.c_str());
    m_lockFd = -1;
    m_lockPath.clear();
}

// The namespace must be spelled out, since the member of the same name hides the free function
// inside the class.
std::vector<std::string> CProjectDoc::ReadSearchPaths() const { return prj::ReadSearchPaths(GetPathName()); }

void CProjectDoc::TellKeyWrites(const KeyWrites& writes, const std::string& projectFile) {
    // Outside an Operation each failure is told. Inside one, the first message sets
    // m_toldInOperation and the later failures stay silent until a new outermost Operation resets
    // it.
    if (!writes.Failed() || (m_operations > 0 && m_toldInOperation)) return;
    const int e = writes.Error();
    // Just the errors that mean "not permitted" are swallowed for a read-only project; another
    // error, such as a full disk, is still reported.
    if (m_readOnly && (e == EACCES || e == EPERM || e == EROFS)) return;  // said when it was opened
    m_toldInOperation = m_operations > 0;
    Alert(UpdateFailureText(projectFile, e), "", MB_ICONEXCLAMATION);
}

bool CProjectDoc::WriteSearchPaths(const std::string& projectFile, const std::vector<std::string>& paths) const {
    return prj::WriteSearchPaths(projectFile, paths);
}

// ---- Opening.

BOOL CProjectDoc::OnNewDocument() {
    // The dialog does the creating: it gets this document through m_pDoc and fills its fields. An
    // empty name afterwards means no project was made. The opening that follows passes reopening
    // as 1, so a top level that does not exist yet is accepted and UpdateProjectFile is not run.
    CProjectDlg dlg;
    dlg.m_mode = ID_NEW_PROJECT;
    dlg.m_pDoc = this;
    dlg.m_projectFile = GetPathName();
    if (dlg.DoModal() == -1 || dlg.m_name.empty()) return FALSE;
    // The dialog wrote the project file and took it into this document.
    return OpenProject(GetPathName(), 1);
}

// Copies the file's values into the document and returns 0 when the file cannot be read or its
// simulator is not installed. In the second case several fields are already overwritten, so the
// caller must give up the opening.
int CProjectDoc::ReadProjectFileIntoDocument(const std::string& path) {
    ProjectFileContents c;
    const bool session = path.find(kSessionName) != std::string::npos;
    if (!ReadProjectFile(path, &c, true)) return 0;
    if (c.hasVersion) m_version = int(c.version);
    m_name = c.name;
    m_dateCreated = c.dateCreated;
    m_topLevel = c.topLevel;
    m_location = c.location.empty() ? std::string() : WithSeparator(c.location);
    m_relativePath = c.relativePath;
    // A session project keeps the simulator the document already has, so it also passes without
    // the installation check.
    if (c.hasSimulator && !session && !EqualNoCase(m_name, kSessionName)) {
        SetSimulator(int(c.simulator));
        const std::string installed = GetMachineSetting("Template List", "Simulator");
        const std::string name = m_simInfo->GetSimulatorName();
        if (name.empty() || !ContainsNoCase(installed, name)) {
            Alert("Simulator used in this project is not installed or is not correct", "", MB_ICONEXCLAMATION);
            return 0;
        }
    }
    // Entries whose files are gone are dropped here. If none is left, OpenProject opens the top
    // level instead.
    m_reopen.clear();
    for (const std::string& entry : c.reopen)
        if (PathExists(entry)) m_reopen.push_back(entry);
    if (m_name.empty())
        if (HWND main = MainWindow()) SendMessage(main, WM_SHELL_LOG_CLEAR, 0, 0);
    if (c.hasOwner && c.owner != UserName()) {
        m_foreignSession = true;
        ShowStatus("This default session is created by another user.\n\nYou will not be able to save this session!\n");
    }
    const std::string dir = DirectoryWithSeparator(ResolvePath(path));
    // The folder the file is in wins over the location written in it. A file in /work/b/ that
    // still names /work/a/ sets m_location to /work/b/ and has its Location key rewritten. The
    // member is set before the write, so the document is right even if the write fails.
    if (c.hasLocation && !EqualNoCase(Slashes(m_location), Slashes(dir))) {
        ShowStatus("Project location is changed from " + m_location + " to " + dir);
        m_location = dir;
        KeyWrites w;
        w(WriteProjectKey(path, "Project", "Location", m_location.c_str()));
        TellKeyWrites(w, path);
    }
    return 1;
}

// The order matters: recovery runs before the existence check, the lock is taken before the file
// is read, and OpenProject comes last because it builds the path from the name and location read
// here.
BOOL CProjectDoc::OnOpenDocument(const char* given) {
    WinApp* app = GetApp();
    WaitCursorScope wait;
    std::string path = given ? given : "";
    if (path.empty()) path = "%session.ssp";
    SetPathName(path.c_str(), FALSE);
    if (!EqualNoCase(PathExtension(path), ".ssp")) {
        Alert("''" + path + "'' is not a valid project name.\n", "", MB_ICONEXCLAMATION);
        return FALSE;
    }
    if (!RecoverFatalFiles(path)) return FALSE;
    // Cleared after recovery has succeeded; a failed recovery returns above and leaves the setting
    // as it was.
    if (app) app->WriteProfileInt("Brevinor", "DoRecovery", 0);
    if (!PathExists(path)) return FALSE;
    const bool session = path.find(kSessionName) != std::string::npos;
    // A project that cannot be written (a read-only file, folder or mount) opens read-only: no
    // one can change it, so no lock is needed where none can be made.
    const std::string folder = DirectoryWithSeparator(ResolvePath(path));
    const bool folderWritable = ::access(folder.c_str(), W_OK) == 0;
    // A read-only file in a writable folder is marked read-only but still locked by the next line.
    // A folder that cannot be written gives read-only without a lock, and a session project gets
    // neither.
    m_readOnly = !session && (IsReadOnlyFile(path) || !folderWritable);
    if (!session && folderWritable && !TakeLock(path)) return FALSE;
    if (m_readOnly && !m_commandTestMode)
        Alert(path +
                  "\nThe project cannot be written: it is opened read-only, and changes to the project file are "
                  "not saved.",
              "", MB_ICONINFORMATION);
    if (!ReadProjectFileIntoDocument(ResolvePath(path))) return FALSE;
    return OpenProject(path, 0);
}

// The path argument is ignored: the path is rebuilt from m_location and m_name, which must be set
// before the call. A nonzero reopening accepts a missing top level and skips UpdateProjectFile at
// the end.
int CProjectDoc::OpenProject(const std::string&, int reopening) {
    HWND main = MainWindow();
    // Pairs with ID_BUSY_BEGIN below. Each return after that message must have called this first,
    // or the main window stays busy.
    auto busyEnd = [main] {
        if (main) SendMessage(main, WM_COMMAND, ID_BUSY_END, 0);
    };
    if (main) SendMessage(main, WM_COMMAND, ID_BUSY_BEGIN, 0);
    RefreshViewPointers();
    SetPathName((m_location + m_name + ".ssp").c_str(), FALSE);
    if (m_pView) m_pView->SetWindowText(m_name.c_str());
    if (main && m_pView) SetProp(main, "Project", m_pView->m_hWnd);
    if (WinApp* app = GetApp()) app->WriteProfileString("Brevinor", "ProjectSearchPath", GetPathName().c_str());
    m_busy = true;
    DeleteContents();
    SetModifiedFlag(FALSE);
    m_busy = false;
    if (!ValidateProject(reopening)) {
        busyEnd();
        return 0;
    }
    if (!m_topLevel.empty()) {
        CopyToWorkFile(m_topLevel);
        // A tree that cannot be built gets a second try. The busy state ends before the dialog so
        // that the user can work in it, and giving up the dialog ends the opening. In test mode,
        // or when CheckOutputsWritable returns 0, the dialog is skipped and the tree is simply
        // tried again.
        if (!RefreshProjectTree(GetPathName())) {
            if (main) {
                SendMessage(main, WM_COMMAND, ID_DISMISS_SPLASH, 0);
                SendMessage(main, WM_COMMAND, ID_DISMISS_SPLASH, 0);
            }
            busyEnd();
            if (CheckOutputsWritable() && !m_commandTestMode && RunProjectDialog(ID_MODIFY_PROJECT) != 1) return 0;
            if (!RefreshProjectTree(GetPathName())) return 0;
        }
    } else {
        m_canRunTools = false;
    }
    // While m_busy is set, RegisterDocument hides the window of each document it takes in instead
    // of restoring its placement, so it must be cleared on the failure path too.
    m_busy = true;
    if (!m_topLevel.empty() && main && m_pView) SetProp(main, "ProjectCmdUI", m_pView->m_hWnd);
    if (m_autoOpenFile && OpenNetlistDocument() == 0) {
        m_busy = false;
        busyEnd();
        return 0;
    }
    // Reopening the documents of the last session.
    std::vector<std::string> reopen;
    // The swap empties the member, so the list serves one opening and the loop is unaffected if
    // opening a document changes m_reopen.
    reopen.swap(m_reopen);
    if (reopen.empty()) {
        OpenTopLevel();
    } else {
        for (const std::string& entry : reopen) {
            // With a top level set, amp.ckt and amp.sph are passed over and amp.sch is opened. The
            // top level itself goes through OpenTopLevel, which also records m_topLevelDoc and
            // m_valid.
            if (EqualNoCase(entry, m_topLevel)) {
                OpenTopLevel();
            } else if (!((ContainsNoCase(entry, ".ckt") || ContainsNoCase(entry, ".sph")) && !m_topLevel.empty())) {
                OpenProjectFile(entry, 0);
            }
        }
    }
    m_busy = false;
    if (main) {
        SendMessage(main, WM_COMMAND, ID_DISMISS_SPLASH, 0);
        busyEnd();
        SendMessage(main, WM_COMMAND, ID_RESET_STATUS, 0);
    }
    if (Document* n = NetlistDocument()) n->OnCmdMsg(ID_NETLIST_RELOAD, CN_COMMAND, nullptr, nullptr);
    ShowProjectPane();
    LoadPdfDocuments();
    if (!m_valid && !m_topLevel.empty()) {
        ShowStatus("Failed to open project");
        return 0;
    }
    if (!reopening) UpdateProjectFile(1);
    ScanLibraryIndex();
    return 1;
}

// Returns 0 to stop the opening. It may repair m_location, m_netlistPath and m_topLevel on the
// way, and it leaves the current directory at the project's location.
int CProjectDoc::ValidateProject(int reopening) {
    if (m_name.size() > 256) {
        Alert("The project name " + m_name + " is not valid.\n\nIt has more than 256 characters\n", "",
              MB_ICONEXCLAMATION);
        return 0;
    }
    if (!CheckFileName(m_name.c_str())) return 0;
    if (m_location.empty()) m_location = TemporaryDirectory();
    // A relative top level is looked for below the location only when we stand in it.
    const bool inLocation = SetCurrentDirectory(m_location.c_str());
    if (m_topLevel.empty()) return 1;
    if (!m_netlistPath.empty() && !PathExists(m_netlistPath)) m_netlistPath.clear();
    // A reopened project is accepted with its top level missing, so neither the search below nor
    // the question to the user takes place.
    if (PathExists(m_topLevel) || reopening) return 1;
    const std::string file = FileNameOf(m_topLevel);
    // With m_relativePath "sch", a lost /old/sch/amp.sch is looked for as sch/amp.sch. From the
    // location /work/b it becomes /work/b/sch/amp.sch, and that full path is written back to the
    // project file.
    const std::string below = m_relativePath.empty() ? file : WithSeparator(m_relativePath) + file;
    if (inLocation && PathExists(below)) {
        char cwd[4096] = {0};
        GetCurrentDirectory(sizeof cwd, cwd);
        m_topLevel = WithSeparator(cwd) + below;
        KeyWrites w;
        w(WriteProjectKey(GetPathName(), "Project", "TopLevelSchematic", m_topLevel.c_str()));
        TellKeyWrites(w, GetPathName());
        return 1;
    }
    if (Alert("Top level schematic " + m_topLevel + " does not exist.\n\nDo you want to modify the project?\n", "",
              MB_OKCANCEL | MB_ICONEXCLAMATION) != IDOK)
        return 0;
    // The dialog may choose another top level, so the netlist path, the reopen list and the open
    // documents of the old one go first.
    m_netlistPath.clear();
    WriteProjectKey(GetPathName(), "MRU List", nullptr, nullptr);
    m_reopen.clear();
    // ProjectDocuments returns a copy, so closing a document may change m_documents without
    // upsetting the loop.
    for (Document* d : ProjectDocuments()) d->OnCloseDocument();
    return RunProjectDialog(ID_MODIFY_PROJECT);
}

int CProjectDoc::OpenTopLevel() {
    if (m_topLevel.empty() || !m_valid) return 0;
    WinApp* app = GetApp();
    // ProjectSearchPath is set for the time the top level is being opened and taken out again
    // afterwards, whether or not the opening worked.
    if (app) app->WriteProfileString("Brevinor", "ProjectSearchPath", GetPathName().c_str());
    Document* d = OpenProjectFile(m_topLevel, 0);
    m_topLevelDoc = d;
    if (app) app->WriteProfileString("Brevinor", "ProjectSearchPath", nullptr);
    if (!d) {
        // Once cleared, later calls return 0 at the top, and OpenProject reports the failure from
        // the same flag.
        m_valid = false;
        return 0;
    }
    return 1;
}

// Looks for the file by its bare name in the project's folder, then in the relative folder, and
// falls back on the path as given. So /old/amp.sch opens as /work/b/amp.sch if that exists, even
// when the old file is still there. Returns null when automatic opening is off and showAlways is
// 0.
Document* CProjectDoc::OpenProjectFile(const std::string& path, int showAlways) {
    if (!m_autoOpenFile && !showAlways) return nullptr;
    // The search changes the current directory, which belongs to the whole process, so both ways
    // out below must restore it.
    char before[4096] = {0};
    GetCurrentDirectory(sizeof before, before);
    const bool inLocation = SetCurrentDirectory(m_location.c_str());
    std::string file = m_location + FileNameOf(path);
    if (!PathExists(file)) {
        file = path;
        if (inLocation && !m_relativePath.empty() && SetCurrentDirectory(m_relativePath.c_str())) {
            char cwd[4096] = {0};
            GetCurrentDirectory(sizeof cwd, cwd);
            const std::string there = WithSeparator(cwd) + FileNameOf(path);
            if (PathExists(there)) file = there;
        }
    }
    // A file already open is brought to the front instead of being loaded a second time. The
    // liveness test comes before the document is used, because the item may still point to one
    // that has been destroyed.
    if (ProjectItem* item = FindItemByPath(file); item && item->document && IsLiveDocument(item->document)) {
        RestoreDirectory(before);
        if (View* v = item->document->GetFirstView()) {
            if (FrameWnd* f = v->GetParentFrame()) f->ActivateFrame();
            NotifyView(item->document, PN_ACTIVATE, 0, v);
        }
        return item->document;
    }
    WinApp* app = GetApp();
    Document* d = app ? app->OpenDocumentFile(file.c_str()) : nullptr;
    RestoreDirectory(before);
    // The top level follows the file to where it was found, so later comparisons with m_topLevel
    // match the document that was opened.
    if (EqualNoCase(path, m_topLevel)) m_topLevel = file;
    return d;
}

void CProjectDoc::RegisterDocument(ProjectItem* item, Document* document) {
    if (!document) return;
    // An item marked kClosed is not bound to the document again until that flag is cleared. The
    // item may also be null, for a document outside the tree; such a document is still listed
    // below.
    if (item && !(item->flags & ProjectItem::kClosed)) {
        item->flags |= ProjectItem::kOpen;
        item->document = document;
        m_lastEditorDoc = document;
        if (EqualNoCase(FileNameOf(item->path), FileNameOf(m_topLevel))) m_topLevelDoc = document;
    }
    // Each document is listed once, which ProjectDocuments depends on. Symbols and schematics go
    // to the front, so loops over the documents reach them before the others.
    if (std::find(m_documents.begin(), m_documents.end(), document) == m_documents.end()) {
        const std::string p = Lower(document->GetPathName());
        if (p.find(".sym") != std::string::npos || p.find(".sch") != std::string::npos)
            m_documents.push_front(document);
        else
            m_documents.push_back(document);
    }
    if (item) DeliverPending(document);
    if (View* v = document->GetFirstView()) {
        FrameWnd* f = v->GetParentFrame();
        if (m_busy && f) {
            f->ShowWindow(SW_HIDE);
        } else {
            RestorePlacement(document, GetPathName());
            // A window the user opened is the one to work in: the editors hold back their own
            // first activation while a project is open, for the placement comes from here.
            if (auto* child = dynamic_cast<MDIChildWnd*>(f); child && child->IsWindowVisible()) child->MDIActivate();
        }
    }
}

// The document may already be destroyed, so its address is compared and nothing is read from it
// here. It has to clear each place that keeps the pointer.
void CProjectDoc::ForgetDocument(Document* document) {
    m_documents.remove(document);
    for (auto& [key, item] : m_items)
        if (item->document == document) {
            item->document = nullptr;
            // Turns kOpen off and kClosed on and keeps the rest: flags 0x5, open and saved, become
            // 0x6.
            item->flags = (item->flags & ~unsigned(ProjectItem::kOpen)) | ProjectItem::kClosed;
        }
    if (m_topLevelDoc == document) m_topLevelDoc = nullptr;
    if (m_lastEditorDoc == document) m_lastEditorDoc = nullptr;
    if (m_netlistDoc == document) ReleaseNetlistDocument();
}

// Searches the documents of the application's templates for the address without using the pointer
// itself, so a pointer to a destroyed document can be passed in.
bool CProjectDoc::IsLiveDocument(Document* d) const {
    WinApp* app = GetApp();
    if (!d || !app || !app->m_pDocManager) return false;
    for (DocTemplate* t : app->m_pDocManager->GetTemplates())
        for (POSITION pos = t->GetFirstDocPosition(); pos;)
            if (t->GetNextDoc(pos) == d) return true;
    return false;
}

std::vector<Document*> CProjectDoc::ProjectDocuments() {
    for (auto it = m_documents.begin(); it != m_documents.end();) {
        if (IsLiveDocument(*it)) {
            ++it;
            continue;
        }
        // The erase comes first because it yields the next valid position; ForgetDocument removes
        // the document from the same list and would otherwise leave the iterator pointing at a
        // removed node.
        Document* gone = *it;
        it = m_documents.erase(it);
        ForgetDocument(gone);
    }
    return std::vector<Document*>(m_documents.begin(), m_documents.end());
}

Document* CProjectDoc::LastEditorDocument() {
    // A destroyed document is noticed when it is next asked for: ForgetDocument clears the member,
    // so the caller gets null and not a stale pointer.
    if (m_lastEditorDoc && !IsLiveDocument(m_lastEditorDoc)) ForgetDocument(m_lastEditorDoc);
    return m_lastEditorDoc;
}

Document* CProjectDoc::NetlistDocument() {
    if (m_netlistDoc && !IsLiveDocument(m_netlistDoc)) ReleaseNetlistDocument();
    return m_netlistDoc;
}

Document* CProjectDoc::TopLevelDocument() {
    if (m_topLevelDoc && !IsLiveDocument(m_topLevelDoc)) ForgetDocument(m_topLevelDoc);
    return m_topLevelDoc;
}

void CProjectDoc::SetDocumentTitle(Document* document, int inProject, const std::string& defaultTitle) {
    if (!document) return;
    std::string title = document->GetPathName();
    WinApp* app = GetApp();
    // In project amp, /work/amp.sch is titled "amp - /work/amp.sch", or "amp - amp.sch" with
    // ShortTitle on. A title that already contains " - " gets no second prefix.
    if (app && app->GetProfileInt("Project", "ShortTitle", 0) != 0) title = FileNameOf(title);
    if (title.empty()) {
        // A default title that begins with a dot leaves the window's present title as it is.
        if (!defaultTitle.empty() && defaultTitle[0] == '.') return;
        title = defaultTitle;
    }
    if (inProject && title.find(" - ") == std::string::npos) title = m_name + " - " + title;
    // The qualified call runs the base version directly and bypasses an override in the document's
    // own class.
    document->Document::SetTitle(title.c_str());
}

}  // namespace prj
