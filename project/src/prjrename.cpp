// Rename Schematic: the dialog that checks the new name, and the rename of the schematic with
// its symbol, the schematics of the project that use it, their work copies, the open documents
// and the project file.
#include <cerrno>

#include "plugapp/mixtmpl.h"
#include "plat/plat.h"
#include "prjdoc.h"
#include "prjids.h"
#include "prjutil.h"
#include "prjview.h"
#include "rename.h"
#include "textfile.h"

using namespace plat;

namespace prj {

namespace {

// These numbers must agree with the controls of the IDD_RENAME_SCH dialog, or texts go to the
// wrong control or to none.
enum : int { IDC_NEW_NAME = 481, IDC_DIRECTORY = 482, IDC_CAUTION = 483 };

constexpr const char* kFailed = "Failed during rename operation.";
constexpr const char* kReadOnly =
    "Failed during rename operation.\nLong file names are not a acceptable for this network drive \nor file set as "
    "READ-ONLY";

// Tells missing permission and a read-only file system from other errors, so that the user gets
// the message about READ-ONLY files.
bool Denied(int error) { return error == EACCES || error == EPERM || error == EROFS; }

int Box(HWND owner, const std::string& text) {
    return MessageBox(owner, text.c_str(), kCaption, MB_OK | MB_ICONEXCLAMATION);
}

class CRenameSchDlg : public Dialog {
public:
    // The directory must end with a separator, because paths are built by plain joining:
    // directory, name, extension. OnRenameSch gets it from DirectoryWithSeparator.
    CRenameSchDlg(CProjectDoc* doc, std::string directory, std::string oldName)
        : Dialog(UINT(IDD_RENAME_SCH), GetMainWnd()), m_directory(std::move(directory)), m_oldName(std::move(oldName)),
          m_doc(doc) {}

    BOOL OnInitDialog() override {
        Dialog::OnInitDialog();
        SetDlgItemText(m_hWnd, IDC_DIRECTORY, m_directory.c_str());
        SetDlgItemText(m_hWnd, IDC_NEW_NAME, m_oldName.c_str());
        SetDlgItemText(m_hWnd, IDC_CAUTION, kCaution);
        return TRUE;
    }
    void OnOK() override {
        // A refused name leaves the dialog open, so the user can correct it.
        if (Validate()) EndDialog(IDOK);
    }

    // OnRenameSch reads m_newName after the dialog has closed; it never carries the ".sch"
    // extension. m_typed holds the full text, and only when an extension was typed.
    std::string m_directory, m_oldName, m_newName, m_typed;

private:
    static constexpr const char* kCaution =
        "This operation will also rename the symbol file associated with this schematic.\n"
        "All schematics in this project that reference this schematic will be updated with the new name. \n"
        "Warning:\n"
        "If this schematic was opened without a project, the project and any associated schematics will not be "
        "updated.";

    // Returns false, so that a check in Validate can report and leave in one statement, with the
    // focus back in the name field.
    bool Refuse(const std::string& text) {
        Box(m_hWnd, text);
        SetFocus(::plat::GetDlgItem(m_hWnd, IDC_NEW_NAME));
        return false;
    }

    bool Validate() {
        const std::string text = TrimBlanks(GetDlgItemTextString(m_hWnd, IDC_NEW_NAME));
        if (text.empty()) return Refuse("Please, enter new name.");
        m_typed.clear();
        m_newName = text;
        // The last dot starts the extension: "amp.sch" gives the name "amp", while "amp.txt" is
        // refused. m_typed keeps the user's spelling, such as "amp.SCH", for the target check at
        // the end.
        if (const size_t dot = text.rfind('.'); dot != std::string::npos) {
            if (!EqualNoCase(text.substr(dot), ".sch"))
                return Refuse(
                    "Only .sch extension is allowed.\n Please, enter .sch extension or don't enter any extension");
            m_typed = text;
            m_newName = text.substr(0, dot);
        }
        if (!CheckFileName(m_newName.c_str())) return false;
        if (m_doc && m_doc->IsProjectFileName(m_newName))
            return Refuse("File with this name already exists in the project.");
        // The rename is tried once (and undone), so that a name the folder refuses is told now.
        const std::string from = m_directory + m_oldName + ".sch", to = m_directory + m_newName + ".sch";
        // A change of case only, such as "amp" to "AMP", skips the trial: where file names ignore
        // case, the new name would be found to exist already.
        if (!EqualNoCase(from, to)) {
            if (const int e = RenameFileNew(from, to); e != 0) {
                if (Denied(e) || e == ENAMETOOLONG || e == EINVAL)
                    return Refuse(
                        "Can not proceed with rename operation because of one of the following reasons\nLong file "
                        "names are not a acceptable for this network drive \nor file set as READ-ONLY");
                return Refuse(e == EEXIST ? "File with this name already exists" : kFailed);
            }
            // The trial must be undone before the dialog closes, since OnRenameSch starts from the
            // old file name.
            if (RenameFileNew(to, from) != 0) return Refuse(kFailed);
        }
        // The limit of 252 leaves room for the four characters of ".sch": a directory of 240 and a
        // name of 12 characters make exactly 256, and one more is refused.
        if (m_directory.size() + m_newName.size() > 252)
            return Refuse("Full Filename including path can have maximum of 256 characters.");
        if (!IsDirectoryPath(m_directory)) return Refuse("Specified directory does not exist");
        if (!PathExists(from)) return Refuse("File not found.");
        const std::string target = m_directory + (m_typed.empty() ? m_newName + ".sch" : m_typed);
        if (!EqualNoCase(from, target) && PathExists(target)) return Refuse("File already exists");
        return true;
    }

    CProjectDoc* m_doc;
};

// The file name up to its first ".".
std::string NameOf(const std::string& path) {
    const std::string f = FileNameOf(path);
    return f.substr(0, f.find('.'));
}

}  // namespace

int CProjectDoc::IsProjectFileName(const std::string& name) { return FindItem(name) ? 1 : 0; }

void CProjectDoc::OnRenameSch() {
    // The schematic to rename is the document of the active child window. A missing link in this
    // chain, or a document without a path, ends the command silently, as there is no file to
    // rename.
    auto* main = dynamic_cast<MDIFrameWnd*>(GetMainWnd());
    MDIChildWnd* child = main ? main->MDIGetActive() : nullptr;
    View* view = child ? child->GetActiveView() : nullptr;
    Document* doc = view ? view->GetDocument() : nullptr;
    if (!doc || doc->GetPathName().empty()) return;
    const std::string path = doc->GetPathName();
    const std::string dir = DirectoryWithSeparator(path), oldName = NameOf(path);
    CRenameSchDlg dlg(this, dir, oldName);
    if (dlg.DoModal() != IDOK) return;
    const std::string newName = dlg.m_newName;
    // The view is asked before any file is changed; a result other than 0 means that the schematic
    // would include itself under the new name.
    if (doc->GetFirstView() && NotifyView(doc, PN_INCLUDES_ITSELF, 0, newName.c_str())) {
        Alert("Rename schematic operation was not successful as \na schematic cannot include itself as a subcircuit",
              "", MB_ICONEXCLAMATION);
        return;
    }
    // A schematic that is neither an item nor the top level is renamed with its symbol only; no
    // other schematic is rewritten.
    if (!FindItemByPath(path) && !EqualNoCase(Slashes(path), Slashes(m_topLevel))) {
        RenameOutsideProject(doc, dir, oldName, newName);
        return;
    }
    // Set before the attempt, so it also stays set when the rename stops partway.
    m_rebuildNeeded = true;
    if (!RenameSchInProject(oldName, newName, dir)) {
        Alert(kFailed, "", MB_ICONEXCLAMATION);
        return;
    }
    // The report lies beside the project file: same path, with the last extension replaced by
    // ".xrdio".
    const std::string report = GetPathName().substr(0, GetPathName().rfind('.')) + ".xrdio";
    Document* netlist = NetlistDocument();
    FrameWnd* frame = netlist && netlist->GetFirstView() ? netlist->GetFirstView()->GetParentFrame() : nullptr;
    if (frame && PathExists(report)) {
        // The front end gets three full paths joined by "+": the old schematic, the new schematic
        // and the report. The local text is enough because SendMessage waits for the receiver.
        const std::string text = dir + oldName + ".sch+" + dir + newName + ".sch+" + report;
        frame->SendMessage(WM_FRONT_END_REPORT_RENAMED, 0, LPARAM(text.c_str()));
    }
}

void CProjectDoc::RenameOutsideProject(Document* doc, const std::string& dir, const std::string& oldName,
                                       const std::string& newName) {
    const std::string oldSch = dir + oldName + ".sch", newSch = dir + newName + ".sch";
    if (RenameFileNew(oldSch, newSch) != 0) {
        Alert("Failed to rename", "", MB_ICONEXCLAMATION);
        return;
    }
    // The document takes its new path only after the file has been renamed, so a failed rename
    // leaves it on the old file.
    doc->SetPathName(newSch.c_str(), TRUE);
    const std::string oldSym = dir + oldName + ".sym", newSym = dir + newName + ".sym";
    // A schematic need not have a symbol; without one the work is finished here.
    if (!PathExists(oldSym)) return;
    if (RenameFileNew(oldSym, newSym) != 0) {
        Alert("Failed to rename", "", MB_ICONEXCLAMATION);
        return;
    }
    for (Document* d : ProjectDocuments())
        if (EqualNoCase(d->GetPathName(), oldSym)) {
            d->SetPathName(newSym.c_str(), TRUE);
            break;
        }
}

// The order matters: parents are found and rewritten under the old names, then the files and work
// copies are renamed, then the open documents follow, and the project file is written last.
// Failures show an alert and return 0.
int CProjectDoc::RenameSchInProject(const std::string& oldName, const std::string& newName, const std::string& dir) {
    const std::string tree = TreeFilePath();
    HierarchyMap map;
    if (!map.Read(tree)) {
        Alert("Failed opening \n " + tree, "", MB_ICONEXCLAMATION);
        return 0;
    }
    const std::string oldSch = dir + oldName + ".sch", newSch = dir + newName + ".sch";
    const std::string oldSym = dir + oldName + ".sym", newSym = dir + newName + ".sym";
    const bool isTop = EqualNoCase(Slashes(oldSch), Slashes(m_topLevel));
    // The tree is asked for the top level by its bare name and for other schematics by path. If
    // that finds no parent, the path of the work copy is tried, since the tree may name the
    // schematic that way.
    std::vector<std::string> parents = map.GetParents(isTop ? oldName : oldSch);
    if (!isTop && parents.empty() && !m_workDir.empty()) parents = map.GetParents(WorkFileOf(m_workDir, oldSch));
    // Every file that names the schematic is rewritten beside itself first; none changes unless
    // all of them could be written.
    std::vector<std::string> parentFiles, files;
    // Adds a file unless it is already listed, ignoring case and the kind of slash, so that no
    // file is rewritten twice when it has several entries in the tree.
    auto once = [&files](const std::string& f) {
        for (const std::string& known : files)
            if (EqualNoCase(Slashes(known), Slashes(f))) return;
        files.push_back(f);
    };
    for (const std::string& parent : parents) {
        // A parent the tree names by its work copy stands for the user's file.
        const std::string file = ContainsNoCase(parent, ".sch") ? MapWorkFileName(parent) : m_topLevel;
        // This list holds the user's files alone and serves the notices at the end; "files" also
        // takes the work copies and the symbol.
        parentFiles.push_back(file);
        once(file);
        if (!m_workDir.empty())
            if (const std::string work = WorkFileOf(m_workDir, file); PathExists(work)) once(work);
    }
    // The symbol is listed under its old path, because it is renamed only after its text has been
    // rewritten.
    if (PathExists(oldSym)) once(oldSym);
    FileRewrites edits;
    std::string failed;
    for (const std::string& f : files)
        if (!edits.Add(f, oldName, newName, &failed)) {
            Alert("Failed opening \n " + failed, "", MB_ICONEXCLAMATION);
            return 0;
        }
    // Until this call the originals are unchanged, so the returns above need nothing undone. It
    // has to run before the renames below, as the list holds old paths.
    if (!edits.Commit(&failed)) {
        Alert("Failed opening \n " + failed, "", MB_ICONEXCLAMATION);
        return 0;
    }
    // Changed only now, because the loop over the parents still needed the old top level. The
    // project file gets the new path at once.
    if (isTop) {
        m_topLevel = newSch;
        WriteProjectKey(GetPathName(), "Project", "TopLevelSchematic", m_topLevel.c_str());
    }
    // The comma shows the alert first and then makes 0 the value returned.
    if (const int e = RenameFileNew(oldSch, newSch); e != 0)
        return Alert(Denied(e) ? kReadOnly : kFailed, "", MB_ICONEXCLAMATION), 0;
    if (PathExists(oldSym))
        if (const int e = RenameFileNew(oldSym, newSym); e != 0)
            return Alert(Denied(e) ? kReadOnly : kFailed, "", MB_ICONEXCLAMATION), 0;
    // The work folder may hold copies of the schematic and the symbol; a copy that is not there is
    // skipped.
    if (!m_workDir.empty())
        for (const char* ext : {".sch", ".sym"}) {
            const std::string from = WorkFileOf(m_workDir, oldName + ext), to = WorkFileOf(m_workDir, newName + ext);
            if (!PathExists(from)) continue;
            if (RenameFileNew(from, to) != 0) return Alert(kFailed, "", MB_ICONEXCLAMATION), 0;
            // The map leads from a work copy to the user's file. Both sides have changed, so the
            // old entry is removed and a new one made.
            m_workFiles.erase(from);
            m_workFiles[to] = dir + newName + ext;
        }
    for (Document* d : ProjectDocuments()) {
        if (EqualNoCase(d->GetPathName(), oldSch))
            d->SetPathName(newSch.c_str(), TRUE);
        else if (EqualNoCase(d->GetPathName(), oldSym))
            d->SetPathName(newSym.c_str(), TRUE);
    }
    // Three parts separated by blanks: old name, new name and directory, for example "amp amp2
    // C:\proj\".
    const std::string notice = oldName + " " + newName + " " + dir;
    // The parents' files were rewritten on disk, so open views of them are told to change their
    // references as well. The break matters because parentFiles may list a file twice, and a view
    // must get the notice once.
    for (Document* d : ProjectDocuments())
        for (const std::string& file : parentFiles)
            if (EqualNoCase(Slashes(d->GetPathName()), Slashes(file))) {
                NotifyView(d, PN_RENAME_REFERENCES, 0, notice.c_str());
                break;
            }
    // The result of writing the project file is the result of the whole rename; 0 makes
    // OnRenameSch report a failure.
    return UpdateProjectFile(1);
}

}  // namespace prj
