// The project menu's commands, the PDF documents of a project, the project's search paths
// handed to the schematic editor, the recovery after a program exception and the index of
// the editors' generated library names.
#include <cctype>
#include <cstdlib>
#include <filesystem>

#include "cmquote.h"
#include "edmem.h"
#include "plat/plat.h"
#include "prjdoc.h"
#include "prjids.h"
#include "prjutil.h"
#include "prjview.h"
#include "textfile.h"

using namespace plat;

namespace fs = std::filesystem;

namespace prj {

// SendPaths asks this before it builds a command from a path, so a text with a semicolon or a line
// end never gets into one.
bool SafeForCommands(const std::string& text) { return text.find_first_of(";\r\n") == std::string::npos; }

std::string EditorWord(const std::string& text) { return command_word(text); }

std::string EditorRest(const std::string& text) { return command_escape(text.c_str()); }

// ---- The menu's commands.

void CProjectDoc::OnModifyProject() { RunProjectDialog(ID_MODIFY_PROJECT); }
void CProjectDoc::OnArchiveProject() { RunProjectDialog(ID_ARCHIVE_PROJECT); }
void CProjectDoc::OnCopyProject() { RunProjectDialog(ID_COPY_PROJECT); }
void CProjectDoc::OnUpdateProject() {
    Operation one(this);
    UpdateProjectFile(1);
}

void CProjectDoc::OnRenameProject() {
    if (m_dialogGuard) return;
    if (!RunProjectDialog(ID_RENAME_PROJECT)) return;
    // The tree is refreshed only after a successful save, and the netlist is touched only when
    // both succeeded. The path sent to the netlist's view is put together from m_location and
    // m_name after the dialog, so it carries what the dialog left in them.
    if (!SaveProject(0, 0) || !RefreshProjectTree(GetPathName())) return;
    UpdateNetlist();
    NotifyView(NetlistDocument(), PN_RENAME_NETLIST, 1, (m_location + m_name + ".ckt").c_str());
}

void CProjectDoc::OnCloseProjectWindows() {
    for (Document* d : ProjectDocuments())
        if (View* v = d->GetFirstView())
            if (FrameWnd* f = v->GetParentFrame()) f->SendMessage(WM_CLOSE, 0, 0);
    if (auto* main = dynamic_cast<MDIFrameWnd*>(GetMainWnd()); main && main->m_hWndMDIClient)
        InvalidateRect(main->m_hWndMDIClient, nullptr, TRUE);
}

void CProjectDoc::ActivateEditorWindow() {
    // The order is the preference: the last editor window first, then the netlist. A hidden frame
    // is passed over, and with neither visible the main window moves on to its next child window.
    for (Document* d : {LastEditorDocument(), NetlistDocument()}) {
        FrameWnd* f = d && d->GetFirstView() ? d->GetFirstView()->GetParentFrame() : nullptr;
        if (f && f->IsWindowVisible()) {
            f->ActivateFrame(SW_SHOW);
            return;
        }
    }
    if (auto* main = dynamic_cast<MDIFrameWnd*>(GetMainWnd())) main->MDINext();
}

// ---- PDF documents.

void CProjectDoc::OnInsertPdf() {
    FileDialog dlg(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_LONGNAMES, nullptr, MainWindow());
    // The filter is a pair of texts, each ended by NUL. The NULs are appended as single characters
    // because one inside a literal would end the text when it becomes a std::string.
    dlg.m_filter = std::string("Acrobat (*.pdf)") + '\0' + "*.pdf" + '\0';
    if (dlg.DoModal() == IDOK) AddPdfDocument(dlg.GetPathName(), 1);
}

// Adds a tree item for a document, and with addToList its path to m_pdfList as well. Pass 0 for a
// path the list already holds, or it is entered twice. The heading item is made with the first
// document.
void CProjectDoc::AddPdfDocument(const std::string& path, int addToList) {
    if (!m_pView) return;
    if (!m_pdfRoot) m_pdfRoot = m_pView->InsertItem("Documentation", m_treeRoot ? m_treeRoot : TVI_ROOT, TVI_LAST, 0);
    const std::string name = FileNameOf(path);
    // The label ends at the first dot, not the last: "amp.v2.pdf" shows as "amp - [Info]".
    const std::string label = name.substr(0, name.find('.')) + " - [Info]";
    const bool here =
        EqualNoCase(Slashes(DirectoryWithSeparator(path)), Slashes(DirectoryWithSeparator(GetPathName())));
    // A document in the project's own folder is kept by name alone, which CopyPdfDocuments later
    // joins to the folder the project is in at that time.
    const std::string stored = here ? name : path;
    if (addToList) m_pdfList.push_back(stored);
    // The item keeps the path's place in the list, one past, so that 0 stays "no path".
    const auto index = std::find(m_pdfList.begin(), m_pdfList.end(), stored) - m_pdfList.begin();
    m_pView->InsertItem(label.c_str(), m_pdfRoot, TVI_SORT, kPdfImage, LPARAM(index + 1));
    m_pView->Expand(m_pdfRoot, TVE_EXPAND);
}

void CProjectDoc::OnDeletePdf() {
    if (!m_pView || !m_pdfRoot) return;
    HTREEITEM sel = m_pView->GetSelectedItem();
    if (!sel || m_pView->GetParentItem(sel) != m_pdfRoot) return;
    // Undoes the one added in AddPdfDocument. An item without a path holds 0, becomes -1 here and
    // is refused below.
    const LPARAM index = m_pView->GetItemData(sel) - 1;
    if (index < 0 || index >= LPARAM(m_pdfList.size())) return;
    m_pdfList.erase(m_pdfList.begin() + index);
    // The later items move up one place.
    for (HTREEITEM c = m_pView->GetChildItem(m_pdfRoot); c; c = m_pView->GetNextSiblingItem(c))
        if (const LPARAM d = m_pView->GetItemData(c); d - 1 > index) {
            // With places 0 to 2 and place 1 deleted, the item holding 3 now gets 2. The selected
            // item holds 2 itself and is not changed, since its place is not above the deleted
            // one.
            TVITEM it;
            // Only the parameter is named in the mask, so the item's text and image stay and the
            // unset members do not matter.
            it.mask = TVIF_PARAM;
            it.hItem = c;
            it.lParam = d - 1;
            m_pView->SendMessage(TVM_SETITEM, 0, LPARAM(&it));
        }
    m_pView->DeleteItem(sel);
    SavePlacements();
    // The heading goes with its last document; the null root makes AddPdfDocument insert a new one
    // next time.
    if (m_pdfList.empty()) {
        m_pView->DeleteItem(m_pdfRoot);
        m_pdfRoot = nullptr;
    }
}

void CProjectDoc::LoadPdfDocuments() {
    if (!m_pdfList.empty()) {
        // These paths are in the list already, so only their items are made. The loop walks a copy
        // and does not depend on the list staying as it is.
        for (const std::string& p : std::vector<std::string>(m_pdfList)) AddPdfDocument(p, 0);
        return;
    }
    // With an empty list the paths come from the project file, and each call also enters its path
    // in m_pdfList.
    for (const std::string& p : ReadPdfList(GetPathName())) AddPdfDocument(p, 1);
}

void CProjectDoc::CopyPdfDocuments(const std::string& target) {
    const std::string base = DirectoryWithSeparator(GetPathName());
    for (const std::string& p : m_pdfList) {
        // A path without a separator is relative to the project's folder: "notes.pdf" of
        // "/w/amp.ssp" is read from "/w/notes.pdf".
        const std::string from = p.find_first_of("/\\") == std::string::npos ? base + p : p;
        CopyFileOver(from, WithSeparator(target) + FileNameOf(p));
    }
}

// ---- Search paths to the schematic editor.

namespace {

void SendPaths(CProjectDoc& doc, bool remove) {
    Document* d = doc.LastEditorDocument();
    // Without an editor document the top-level schematic is opened to have a window that takes the
    // commands.
    if (!d && doc.OpenTopLevel()) d = doc.TopLevelDocument();
    FrameWnd* f = d && d->GetFirstView() ? d->GetFirstView()->GetParentFrame() : nullptr;
    if (!f) return;
    for (const std::string& path : doc.ReadSearchPaths()) {
        // A path that may not stand in a command becomes an empty word, so one test covers it and
        // a word that came back empty. Such a path is reported and the rest are still sent.
        const std::string word = SafeForCommands(path) ? EditorWord(path) : std::string();
        if (word.empty()) {
            doc.ShowStatus("Search path skipped: it cannot be given to the editor (" + path + ")");
            continue;
        }
        // The plus follows the word when the path's text occurs anywhere in the project's own
        // path, and precedes it otherwise. For "/w/amp/amp.ssp" both "/w" and "/w/amp" take the
        // first form, "/lib" the second.
        std::string command;
        if (remove)
            command = ":delpathdir " + word;
        else if (doc.GetPathName().find(path) != std::string::npos)
            command = ":path " + word + "+";
        else
            command = ":path +" + word;
        // SendMessage returns only when the window has handled the text, so the local string lives
        // long enough.
        f->SendMessage(WM_SHELL_TEXT_COMMAND, 0, LPARAM(command.c_str()));
    }
}

}  // namespace

void CProjectDoc::SendRemoveSearchPaths() { SendPaths(*this, true); }
void CProjectDoc::SendSearchPaths() { SendPaths(*this, false); }

// ---- Program exceptions and recovery.

int CProjectDoc::OnProjectException(PluginNotify* n) {
    MessageBox(MainWindow(), n->text && *n->text ? n->text : "Program will terminate due to an exception.\n",
               "Brevinor - Program Exception", MB_OK | MB_ICONSTOP);
    SaveProject(1, 1);
    m_workDirCreated = false;
    // The work folder's path is left in the project file for RecoverFatalFiles, which reads the
    // same key.
    WriteProjectKey(GetPathName(), "Project", "FatalPath", m_workDir.c_str());
    if (WinApp* app = GetApp()) {
        app->WriteProfileString("Brevinor", "LastOpenProject", GetPathName().c_str());
        app->WriteProfileInt("Brevinor", "DoRecovery", 1);
    }
    return 1;
}

// Returns 0 only when the user declines the recovery; having nothing to recover and refusing the
// folder both return 1.
int CProjectDoc::RecoverFatalFiles(const std::string& projectFile) {
    const std::string fatal = ProjectKey(projectFile, "Project", "FatalPath", kLineLimit);
    if (fatal.empty()) return 1;
    // This comes before the checks and the question, so it is done whatever their outcome.
    WriteProjectKey(projectFile, "Project", "FatalPath", nullptr);
    if (!PathExists(fatal)) return 1;
    // Only the project's own work directory is recovered, never another folder the file names.
    std::string name = ProjectKey(projectFile, "Project", "ProjectID");
    if (name.empty()) name = BaseNameOf(projectFile);
    std::string location = ProjectKey(projectFile, "Project", "Location");
    if (location.empty()) location = DirectoryWithSeparator(ResolvePath(projectFile));
    const std::string own = WorkDirectoryFor(WithSeparator(location), name);
    const std::string temp = TemporaryDirectory() + name + ".~PT";
    std::error_code ec;
    const fs::path given = fs::weakly_canonical(ResolvePath(fatal), ec);
    // The folders are compared by identity on the disk, not by spelling. One that does not exist
    // only makes its own comparison false, because errors go to ec and are not thrown.
    const bool accepted = fs::equivalent(given, ResolvePath(own), ec) || fs::equivalent(given, ResolvePath(temp), ec);
    if (!accepted) {
        ShowStatus("The recovery folder " + fatal + " is not this project's work folder; nothing is recovered.");
        return 1;
    }
    if (Alert("Some files were saved from previous program exception.\n\nDo you wish to recover these files?", "",
              MB_YESNO | MB_ICONQUESTION) != IDYES)
        return 0;
    const std::string into = DirectoryWithSeparator(ResolvePath(projectFile));
    // Takes only the files directly in the folder. If it cannot be opened, the loop has no turns.
    for (const auto& e : fs::directory_iterator(given, ec))
        if (e.is_regular_file(ec)) CopyFileOver(e.path().string(), into + e.path().filename().string());
    return 1;
}

// Raises m_requestCounter to the highest number that follows "_lib" in the items' files and never
// lowers it. With the counter at 3, a text holding "_lib7", "_library" and "_lib12" leaves it at
// 12.
void CProjectDoc::ScanLibraryIndex() {
    for (const auto& [key, item] : m_items) {
        std::string text;
        if (!ReadWholeFile(item->path, &text)) continue;  // an unreadable file adds nothing
        for (size_t at = text.find("_lib"); at != std::string::npos; at = text.find("_lib", at + 4)) {
            const char* digits = text.c_str() + at + 4;
            // Without this test strtol would also accept blanks or a sign before the number.
            if (!std::isdigit(static_cast<unsigned char>(*digits))) continue;
            const long n = std::strtol(digits, nullptr, 10);
            if (n > m_requestCounter) m_requestCounter = int(n);
        }
    }
}

}  // namespace prj
