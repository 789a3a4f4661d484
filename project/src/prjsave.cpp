// The project document: saving, updating and closing a project, the project dialog's values
// taken into the document, and the pane.
#include <ctime>

#include "plat/plat.h"
#include "prjdlg.h"
#include "prjdoc.h"
#include "prjids.h"
#include "prjtmpl.h"
#include "prjutil.h"
#include "prjview.h"
#include "textfile.h"

using namespace plat;

namespace prj {

namespace {

// Null when there is no main window or when it is not an MDI frame, so every caller tests the
// result before use.
MDIFrameWnd* MainMDI() { return dynamic_cast<MDIFrameWnd*>(GetMainWnd()); }

void RouteCommand(UINT id) {
    if (WinApp* app = GetApp()) app->OnCmdMsg(id, CN_COMMAND, nullptr, nullptr);
}

}  // namespace

// The answer is the project's own flag or that of any of its documents. Asking also has a visible
// effect: the active MDI child is shown, whatever the answer.
BOOL CProjectDoc::IsModified() {
    BOOL modified = m_bModified;
    for (Document* d : ProjectDocuments())
        if (d->IsModified()) modified = TRUE;
    if (MDIFrameWnd* main = MainMDI())
        if (MDIChildWnd* c = main->MDIGetActive()) c->ShowWindow(SW_SHOW);
    return modified;
}

BOOL CProjectDoc::SaveModified() {
    // The project's own state is its file's; what may want saving are its documents.
    for (Document* d : ProjectDocuments())
        if (!d->SaveModified()) return FALSE;
    return TRUE;
}

// Goes through the open documents of every template except this one and stops at the first whose
// SaveModified refuses. Without an application or a document manager there is nothing to ask,
// which counts as success.
bool CProjectDoc::SaveOtherDocuments() {
    WinApp* app = GetApp();
    if (!app || !app->m_pDocManager) return true;
    for (DocTemplate* t : app->m_pDocManager->GetTemplates())
        for (POSITION pos = t->GetFirstDocPosition(); pos;)
            if (Document* d = t->GetNextDoc(pos); d && d != this && !d->SaveModified()) return false;
    return true;
}

// Besides the lists, this removes files that are derived from the project. A top level of
// "C:\w\top.sch" loses its last four characters, so "C:\w\top.dbg" and "C:\w\top.log" are deleted;
// the schematic itself is not touched. The size test keeps the subtraction from wrapping on a
// shorter name.
void CProjectDoc::DeleteContents() {
    m_documents.clear();
    m_items.clear();
    if (!m_topLevel.empty() && m_topLevel.size() > 4) {
        const std::string stem = m_topLevel.substr(0, m_topLevel.size() - 4);
        DeletePath(stem + ".dbg");
        DeletePath(stem + ".log");
    }
    if (!m_name.empty()) DeletePath(TreeFilePath());
    Document::DeleteContents();
}

// Has two courses. A close that keeps nothing open first asks each document that has a view, then
// closes them all; any other call copies documents to their work files and leaves them open.
// Returns 0 only when a document refused, and then none has been closed by the second loop.
// Without a view nothing is done and 1 is returned.
int CProjectDoc::SaveProject(int closing, int keepOpen) {
    if (!m_pView) return 1;
    // The value returned here is handed back at the end, so a lock that was already set outlives
    // this call.
    const int lock = m_pView->SetNotifyLock(1);
    const std::string schDir = DirectoryOf(m_topLevel);
    if (!m_topLevel.empty()) m_relativePath = RelativePath(schDir, m_location);
    if (closing) RouteCommand(ID_SAVING_ON);
    // Written while every window of the project is open: the close's checks below take each
    // changed document out of the project, and the windows to reopen are those open now.
    if (ProjectKey(GetPathName(), "Project", "ProjectID", kLineLimit).empty() && !IsSessionProject()) {
        ProjectKeys k{m_name, m_dateCreated, m_topLevel, m_location, m_relativePath, m_simulator};
        KeyWrites w;
        w(UpdateProjectKeys(GetPathName(), k, ReadSearchPaths(), std::time(nullptr)));
        TellKeyWrites(w, GetPathName());
    } else {
        // Taken when the file already has a ProjectID or the project is the session: the keys are
        // left alone and only placements are saved.
        SavePlacements();
    }
    int result = 1;
    if (closing && !keepOpen) {
        m_savingGuard = true;
        for (Document* d : ProjectDocuments()) {
            if (!d->GetFirstView()) continue;
            // Read before SaveModified, since saving may clear the flag that the step after it
            // depends on.
            const BOOL wasModified = d->IsModified();
            if (!d->SaveModified()) {
                result = 0;
                break;
            }
            // SaveModified can end with the document gone, so the pointer is checked before it is
            // used again.
            if (wasModified && IsLiveDocument(d)) d->SetPathName(d->GetPathName().c_str(), TRUE);
        }
        m_savingGuard = false;
    }
    if (result == 1) {
        for (Document* d : ProjectDocuments()) {
            if (!d->GetFirstView()) continue;
            if (!closing || keepOpen) {
                // The top level gets its work file even when unchanged; other documents only when
                // modified. In tuning mode the write is bracketed by PN_LOCK 0 and PN_LOCK 1 to
                // the view.
                if (d->IsModified() || d == TopLevelDocument()) {
                    if (m_tuning) NotifyView(d, PN_LOCK, 0, nullptr);
                    SaveToWorkFile(d);
                    if (m_tuning) NotifyView(d, PN_LOCK, 1, nullptr);
                }
            } else {
                if (FrameWnd* main = dynamic_cast<FrameWnd*>(GetMainWnd())) main->SetActiveView(nullptr, FALSE);
                // The question was already answered in the first loop, so the flag is cleared to
                // close without asking again. The document is forgotten while its pointer is still
                // valid; after OnCloseDocument it must not be touched.
                d->SetModifiedFlag(FALSE);
                ForgetDocument(d);
                d->OnCloseDocument();
            }
        }
    }
    if (!closing)
        if (MDIFrameWnd* main = MainMDI())
            if (MDIChildWnd* c = main->MDIGetActive()) {
                c->ShowWindow(SW_SHOW);
                if (View* v = c->GetActiveView()) main->SetActiveView(v, FALSE);
            }
    RouteCommand(ID_SAVING_OFF);
    m_pView->SetNotifyLock(lock);
    return result;
}

// Up to the second refusal point everything can be called off: the command property is put back
// and 0 is returned with the project still open. After that the pane, work directory, netlist and
// lock are given up in turn, and the result is 1.
int CProjectDoc::CloseProject() {
    WinApp* app = GetApp();
    int showCmd = app ? int(app->GetProfileInt("Settings", "ShowCmd", 9)) : 9;
    if (MDIFrameWnd* main = MainMDI()) {
        // The active child's state is taken now, because its window may be gone by the time
        // ShowCmd is written: 3 if maximized, 9 if not, and the stored value if there is no active
        // child.
        BOOL maximized = FALSE;
        if (main->MDIGetActive(&maximized)) showCmd = maximized ? 3 : 9;
    }
    RefreshViewPointers();
    HWND main = MainWindow();
    auto restoreCommands = [&] {
        if (main && m_pView && !m_topLevel.empty()) SetProp(main, "ProjectCmdUI", m_pView->m_hWnd);
    };
    // The template enables its project commands by this property, so they stay disabled while the
    // close runs.
    if (main) RemoveProp(main, "ProjectCmdUI");
    // Every document of the close is asked before any is saved or closed.
    SaveQuestions questions(app, FALSE);
    if (!questions.Saved() || !SaveProject(1, 0)) {
        restoreCommands();
        return 0;
    }
    // Documents outside the project close with it: a changed one is offered for saving first.
    if (!SaveOtherDocuments()) {
        restoreCommands();
        return 0;
    }
    // Closing the pane takes the document's view away. Auto-delete is off meanwhile so that this
    // object survives to finish the steps below.
    const BOOL autoDelete = m_bAutoDelete;
    m_bAutoDelete = FALSE;
    if (main) RemoveProp(main, "Project");
    if (CProjectFrame* pane = m_pFrame) {
        // Both members are cleared before Close, so code that runs during it finds no pane or
        // view; the local pointer keeps the pane for deletion.
        m_pFrame = nullptr;
        m_pView = nullptr;
        pane->Close();
        delete pane;
    }
    RemoveWorkDirectory();
    if (m_netlistDoc) ReleaseNetlistDocument();
    if (app) {
        app->CloseAllDocuments(FALSE);  // this document is busy closing and stays
        app->WriteProfileInt("Settings", "ShowCmd", showCmd);
    }
    m_bAutoDelete = autoDelete;
    ReleaseLock();
    return 1;
}

void CProjectDoc::OnCloseDocument() {
    // CloseAllDocuments, called from CloseProject, can come back here; the flag turns that second
    // call into a no-op.
    if (m_busy) return;
    m_busy = true;
    if (!CloseProject()) {
        m_busy = false;
        // The close was refused and the project stays, so its search paths are sent again.
        SendSearchPaths();
        return;
    }
    if (!IsSessionProject())
        if (HWND main = MainWindow())
            for (const char* prop : {"SchMenuHandle", "SymMenuHandle"})
                if (auto* held = static_cast<HMENU*>(GetProp(main, prop))) {
                    // The property holds a pointer to the menu handle. The handle is nulled and
                    // the property removed along with the menu, so a later pass cannot destroy it
                    // twice.
                    if (*held && IsMenu(*held)) DestroyMenu(*held);
                    *held = nullptr;
                    RemoveProp(main, prop);
                }
    // The template forgets the document first, since the base call may delete it. For the same
    // reason m_busy is reset before that call and no member is used after it.
    if (CProjectTemplate* t = ProjectTemplate()) t->ReleaseDocument(this);
    m_busy = false;
    Document::OnCloseDocument();
}

// Writes two keys, then, for a modified project with a top level, saves, validates, rebuilds the
// tree if needed and updates the netlist. With no path it returns 0. If that work is skipped, the
// result is 1 for an unmodified project and 0 for a modified one, which here means it has no top
// level.
int CProjectDoc::UpdateProjectFile(int markModified) {
    if (markModified) SetModifiedFlag(TRUE);
    if (GetPathName().empty()) return 0;
    WaitCursorScope wait;
    KeyWrites w;
    w(WriteProjectKey(GetPathName(), "Project", "LastUpdated", ProjectDateTime(std::time(nullptr)).c_str()));
    w(WriteProjectKey(GetPathName(), "Project", "TopLevelSchematic", m_topLevel.c_str()));
    TellKeyWrites(w, GetPathName());
    int result;
    if (!m_topLevel.empty() && m_bModified) {
        SaveProject(0, 0);
        ValidateProject(0);
        // A tree that needs no rebuild counts as built; a failed rebuild keeps UpdateNetlist from
        // running.
        const int rebuilt = m_rebuildNeeded ? RefreshProjectTree(GetPathName()) : 1;
        result = rebuilt ? UpdateNetlist() : 0;
    } else {
        result = m_bModified ? 0 : 1;
    }
    return result;
}

// Takes the dialog's values into the members and the project file. Names are normalized on the
// way: "amp.ssp" becomes "amp", a top level "top" becomes "top.sch", and with location "C:\w\" the
// path is "C:\w\amp.ssp". Returns 0 if a key write failed, with the details left in
// m_dialogWrites.
int CProjectDoc::ApplyProjectDialog(CProjectDlg& dlg) {
    const bool newProject = dlg.m_mode == ID_NEW_PROJECT;
    // Must be worked out before m_topLevel is overwritten below.
    const bool hadTopLevel = !m_topLevel.empty() && PathExists(m_topLevel);
    m_name = dlg.m_name;
    if (EndsWithNoCase(m_name, ".ssp")) m_name.resize(m_name.size() - 4);
    m_topLevel = dlg.m_topLevel;
    if (!m_topLevel.empty() && !EndsWithNoCase(m_topLevel, ".sch")) m_topLevel += ".sch";
    SetSimulator(dlg.m_simulator);
    m_version = kProjectVersion;
    // For an existing project the dialog's location is ignored and the current one kept.
    if (newProject) m_location = WithSeparator(dlg.m_location);
    SetPathName((m_location + m_name + ".ssp").c_str(), FALSE);
    m_relativePath = m_topLevel.empty() ? std::string() : RelativePath(DirectoryOf(m_topLevel), m_location);
    // The caller tells the user when the keys were not written.
    KeyWrites& w = m_dialogWrites;
    w = KeyWrites{};
    w(WriteProjectKey(GetPathName(), "Project", "RelativePath", m_relativePath.c_str()));
    w(WriteProjectKey(GetPathName(), "Project", "ProjectVersion", std::to_string(kProjectVersion).c_str()));
    const bool tellEditor = hadTopLevel && !newProject;
    // The old paths are withdrawn before the new list is written and the new ones sent after it.
    if (tellEditor) SendRemoveSearchPaths();
    w(WriteSearchPaths(GetPathName(), dlg.m_searchPaths));
    if (tellEditor) SendSearchPaths();
    return w.Failed() ? 0 : 1;
}

int CProjectDoc::ApplyModifiedProject(CProjectDlg& dlg) {
    WinApp* app = GetApp();
    WaitCursorScope wait;
    m_rebuildNeeded = true;
    SetModifiedFlag(TRUE);
    const std::string oldTop = m_topLevel;
    // A new top level under an open netlist needs the old one's windows closed and the new one
    // opened. Other changes take the short way at the end.
    if (!oldTop.empty() && !dlg.m_topLevel.empty() && oldTop != dlg.m_topLevel && NetlistDocument()) {
        if (!NotifyView(NetlistDocument(), PN_CLOSE_NETLIST, 1, "Close") && NetlistDocument()) return 0;
        if (!ApplyProjectDialog(dlg)) return TellKeyWrites(m_dialogWrites, GetPathName()), 0;
        for (Document* d : ProjectDocuments()) {
            if (d == NetlistDocument()) continue;
            // A document that refuses stays open and in the project; the rest of the change goes
            // on.
            if (!d->SaveModified()) continue;
            ForgetDocument(d);
            d->OnCloseDocument();
        }
        if (app && app->GetProfileInt("Project", "ShowYQ", 0) != 0)
            if (Document* n = NetlistDocument(); n && n->GetFirstView())
                if (FrameWnd* f = n->GetFirstView()->GetParentFrame()) f->ActivateFrame();
        if (!UpdateProjectFile(1)) return 0;
        // Set again because a successful netlist run inside UpdateProjectFile clears the flag.
        SetModifiedFlag(TRUE);
        if (!OpenTopLevel()) return 0;
        if (Document* last = LastEditorDocument(); last && last->GetFirstView())
            if (FrameWnd* f = last->GetFirstView()->GetParentFrame()) f->ActivateFrame();
        return 1;
    }
    if (!ApplyProjectDialog(dlg)) return TellKeyWrites(m_dialogWrites, GetPathName()), 0;
    if (NetlistDocument() && !UpdateProjectFile(1)) return 0;
    return 1;
}

int CProjectDoc::RunProjectDialog(UINT mode) {
    // The guard keeps a second modify dialog from starting while a modify or rename dialog is up.
    if (mode == ID_MODIFY_PROJECT && (m_dialogGuard || m_commandTestMode)) return 0;
    Operation one(this);
    CProjectDlg dlg;
    dlg.m_mode = mode;
    dlg.m_pDoc = this;
    dlg.m_projectFile = GetPathName();
    dlg.m_name = m_name;
    dlg.m_topLevel = m_topLevel;
    dlg.m_location = m_location;
    // A negative simulator means none is set; the dialog then starts from 0.
    dlg.m_simulator = m_simulator < 0 ? 0 : m_simulator;
    dlg.m_searchPaths = ReadSearchPaths();
    const bool guard = mode == ID_MODIFY_PROJECT || mode == ID_RENAME_PROJECT;
    if (guard) m_dialogGuard = true;
    std::intptr_t r;
    if (mode == ID_COPY_PROJECT || mode == ID_ARCHIVE_PROJECT) {
        WaitCursorScope wait;
        r = dlg.DoModal();
    } else {
        r = dlg.DoModal();
    }
    if (guard) m_dialogGuard = false;
    return r != -1 ? 1 : 0;
}

void CProjectDoc::ShowProjectPane() {
    if (!m_pFrame) return;
    WinApp* app = GetApp();
    if (m_valid && !m_topLevel.empty())
        m_pFrame->ShowPane(app ? app->GetProfileInt("Project", "IsVisible", 1) != 0 : true, false, true);
    else
        m_pFrame->ShowPane(false, false, false);
    const std::vector<Document*> docs = ProjectDocuments();
    for (Document* d : docs) RestorePlacement(d, GetPathName());
    // The last document is activated before the first, so the first ends in front. With no
    // documents both entries are null and skipped.
    for (Document* d : {docs.empty() ? nullptr : docs.back(), docs.empty() ? nullptr : docs.front()})
        if (d && d->GetFirstView())
            if (FrameWnd* f = d->GetFirstView()->GetParentFrame()) f->ActivateFrame();
    if (MDIFrameWnd* main = MainMDI()) main->MDIIconArrange();
}

void CProjectDoc::TogglePane() {
    if (!m_pFrame) return;
    const bool show = !m_pFrame->IsWindowVisible();
    // Stored so that ShowProjectPane brings the pane up in the same state next time.
    if (WinApp* app = GetApp()) app->WriteProfileInt("Project", "IsVisible", show ? 1 : 0);
    m_pFrame->ShowPane(show, false, true);
}

}  // namespace prj
