// The import of a filter schematic that a partner of the link asks for: the import type dialog,
// the schematic drawn by the editor's filter tool, and the schematic it replaces or the
// project it starts.
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "plugapp/mixtmpl.h"
#include "plat/plat.h"
#include "prjdlg.h"
#include "prjdoc.h"
#include "prjfile.h"
#include "prjids.h"
#include "prjutil.h"
#include "textfile.h"
#include "workfiles.h"

using namespace plat;

namespace prj {

namespace {

enum : int {
    IDC_NEW_PROJECT = 490,
    IDC_NEW_SCHEMATIC = 491,
    IDC_REPLACE = 492,
    IDC_SCHEMATICS = 493,
    IDC_LOCATION = 495,
    IDC_BROWSE = 496
};
// The values follow the order of the radio button ids: OnInitDialog checks IDC_NEW_PROJECT +
// m_choice, so kReplace gives 490 + 2 = 492, which is IDC_REPLACE. Renumbering either set alone
// would check the wrong button.
enum : int { kNewProject = 0, kNewSchematic = 1, kReplace = 2 };

// Asks where the filter schematic goes. After IDOK the caller reads m_choice first, then m_replace
// for kReplace or m_location for the other two.
class CImportTypeDlg : public Dialog {
public:
    explicit CImportTypeDlg(CProjectDoc* doc) : Dialog(UINT(IDD_IMPORT_TYPE), GetMainWnd()), m_pDoc(doc) {}

    int m_choice = kNewSchematic;
    std::string m_replace, m_location;

    BOOL OnInitDialog() override {
        Dialog::OnInitDialog();
        // Replacing is offered only while the project has an editor document, the same condition
        // that ReplaceSch tests again.
        const bool canReplace = m_pDoc && m_pDoc->LastEditorDocument();
        ::plat::EnableWindow(Item(IDC_REPLACE), canReplace);
        CheckRadioButton(m_hWnd, IDC_NEW_PROJECT, IDC_REPLACE, IDC_NEW_PROJECT + m_choice);
        const bool create = m_choice != kReplace;
        EnableLocation(create);
        ::plat::EnableWindow(Item(IDC_SCHEMATICS), FALSE);
        if (create) m_location.clear();
        return TRUE;
    }
    BOOL OnCmdMsg(UINT id, int code, void* extra, CmdHandlerInfo* info) override {
        // Only plain commands and clicks are treated here; calls that carry info or extra go
        // straight to the base class. The radio buttons also reach it, after their controls have
        // been switched.
        if (info || extra || (code != CN_COMMAND && code != BN_CLICKED)) return Dialog::OnCmdMsg(id, code, extra, info);
        switch (id) {
        case IDC_NEW_PROJECT:
        case IDC_NEW_SCHEMATIC:
            SendDlgItemMessage(m_hWnd, IDC_SCHEMATICS, CB_RESETCONTENT, 0, 0);
            ::plat::EnableWindow(Item(IDC_SCHEMATICS), FALSE);
            EnableLocation(true);
            return Dialog::OnCmdMsg(id, code, extra, info);
        case IDC_REPLACE: FillSchematics(); return Dialog::OnCmdMsg(id, code, extra, info);
        case IDC_BROWSE: {
            std::string dir = GetDlgItemTextString(m_hWnd, IDC_LOCATION);
            if (dir.empty()) dir = CurrentDir();
            if (BrowseForDirectory("Select Location for new project/schematic", &dir)) {
                m_location = dir.substr(0, 259);
                SetDlgItemText(m_hWnd, IDC_LOCATION, m_location.c_str());
            }
            return TRUE;
        }
        default: return Dialog::OnCmdMsg(id, code, extra, info);
        }
    }
    void OnOK() override {
        // Returning through this without EndDialog keeps the dialog open, so the user can complete
        // the entry.
        auto refuse = [this](const char* text) { MessageBox(m_hWnd, text, kCaption, MB_OK | MB_ICONEXCLAMATION); };
        if (IsDlgButtonChecked(m_hWnd, IDC_NEW_PROJECT) || IsDlgButtonChecked(m_hWnd, IDC_NEW_SCHEMATIC)) {
            m_choice = IsDlgButtonChecked(m_hWnd, IDC_NEW_PROJECT) ? kNewProject : kNewSchematic;
            // Trimmed before the test below, so a location of blanks alone is refused like an
            // empty one.
            m_location = TrimBlanks(GetDlgItemTextString(m_hWnd, IDC_LOCATION)).substr(0, 259);
            if (m_location.empty()) return refuse("Select location for new schematic or project.");
        } else if (IsDlgButtonChecked(m_hWnd, IDC_REPLACE)) {
            m_choice = kReplace;
            m_replace = SelectedSchematic();
            if (m_replace.empty()) return refuse("Select schematic to replace.");
        }
        EndDialog(IDOK);
    }

private:
    HWND Item(int id) const { return ::plat::GetDlgItem(m_hWnd, id); }
    void EnableLocation(bool on) {
        ::plat::EnableWindow(Item(IDC_LOCATION), on);
        ::plat::EnableWindow(Item(IDC_BROWSE), on);
    }
    void FillSchematics() {
        // The entries are full path names, because ReplaceSch compares the chosen text with the
        // path of each document.
        HWND combo = Item(IDC_SCHEMATICS);
        ::plat::EnableWindow(combo, TRUE);
        ::plat::SendMessage(combo, CB_RESETCONTENT, 0, 0);
        if (m_pDoc)
            for (Document* d : m_pDoc->ProjectDocuments())
                if (EndsWithNoCase(d->GetPathName(), ".sch"))
                    ::plat::SendMessage(combo, CB_ADDSTRING, 0, LPARAM(d->GetPathName().c_str()));
        ::plat::SendMessage(combo, CB_SETCURSEL, 0, 0);
        // The replaced schematic already has its place, so no location is asked for.
        EnableLocation(false);
    }
    std::string SelectedSchematic() const {
        HWND combo = Item(IDC_SCHEMATICS);
        const LRESULT sel = ::plat::SendMessage(combo, CB_GETCURSEL, 0, 0);
        // The list gives a negative index when nothing is selected, as when the project has no
        // open schematic; OnOK then refuses the empty string.
        if (sel < 0) return {};
        char buf[1024] = "";
        ::plat::SendMessage(combo, CB_GETLBTEXT, WPARAM(sel), LPARAM(buf));
        return buf;
    }
    CProjectDoc* m_pDoc;
};

// The two warnings the editors give while a schematic is made: kept, silenced, put back.
class QuietImport {
public:
    // Only reads the settings, so a dialog that is cancelled before Silence leaves them unwritten.
    // A key that is not there is kept as 0.
    QuietImport() {
        if (WinApp* app = GetApp())
            for (int i = 0; i < 2; ++i) m_saved[i] = int(app->GetProfileInt("Project", kKeys[i], 0));
    }
    void Silence() {
        if (WinApp* app = GetApp())
            for (const char* key : kKeys) app->WriteProfileInt("Project", key, 1);
        m_silenced = true;
    }
    ~QuietImport() {
        // Runs on every way out of the owning scope, but writes only after Silence.
        if (WinApp* app = GetApp(); app && m_silenced)
            for (int i = 0; i < 2; ++i) app->WriteProfileInt("Project", kKeys[i], m_saved[i]);
    }
    // A copy would put the settings back a second time, when it went out of scope itself.
    QuietImport(const QuietImport&) = delete;
    QuietImport& operator=(const QuietImport&) = delete;

private:
    static constexpr const char* kKeys[2] = {"SkipAssociationDlg", "SkipSaveAsWrnDlg"};
    int m_saved[2] = {0, 0};
    bool m_silenced = false;
};

// The copy is allocated with malloc and includes the end zero, so it outlives the string; null
// when there is no memory. It passes to the caller of OnImportFilterSch.
char* Copy(const std::string& s) {
    auto* out = static_cast<char*>(std::malloc(s.size() + 1));
    if (out) std::memcpy(out, s.c_str(), s.size() + 1);
    return out;
}

}  // namespace

// Gives back a path only when a new project file was written. A refusal, a cancel, a failure, a
// replaced schematic and a schematic made without a project all return null.
char* CProjectDoc::OnImportFilterSch(PluginNotify* n) {
    const std::string text = n && n->text ? n->text : "";
    const size_t blank = text.find(' ');
    const std::string name = text.substr(0, blank);
    // The description keeps its leading blank: "lp /tmp/lp.flt" splits into "lp" and "
    // /tmp/lp.flt", and the blank is trimmed before EditorWord.
    const std::string description = blank == std::string::npos ? std::string() : text.substr(blank);
    // The partner's text names a schematic of the chosen folder and a file for the editor's
    // filter tool: nothing that leaves the folder or carries commands of its own.
    if (!SafeForCommands(text) || name.empty()) {
        ShowStatus("Filter import refused: \"" + text + "\" is not a schematic name and a filter file");
        return nullptr;
    }
    if (!CheckFileName(name.c_str())) return nullptr;
    const std::string filter = EditorWord(TrimBlanks(description));
    if (filter.empty()) {
        ShowStatus("Filter import refused: the filter file " + description + " cannot be given to the editor");
        return nullptr;
    }
    // Taken before the dialog opens: a relative location is resolved against it, and it is
    // restored after the folder is made.
    const std::string requestDir = CurrentDir();
    QuietImport quiet;
    ShowStatus("FilterTooling ...");
    if (HWND main = MainWindow(); main && IsIconic(main)) ShowWindow(main, SW_RESTORE);
    CImportTypeDlg dlg(this);
    if (dlg.DoModal() != IDOK) return nullptr;
    // Must come before CreateFilterSch. quiet lives until the function returns, so each path below
    // puts the settings back.
    quiet.Silence();
    if (dlg.m_choice == kReplace) {
        const std::string temp = TemporaryDirectory() + name;
        // The filter is drawn into a temporary schematic that is closed at once. The file must
        // stay until ReplaceSch has sent its messages, so the deletions come last.
        CreateFilterSch(temp, filter, 1);
        ReplaceSch(dlg.m_replace, temp + ".sch");
        DeletePath(temp + ".sch");
        DeletePath(temp + ".sym");
        return nullptr;
    }
    std::string location = dlg.m_location;
    if (!PathIsAbsolute(location)) location = WithSeparator(requestDir) + location;
    if (!IsDirectoryPath(location)) {
        if (Alert(location + " directory does not exist. Do you want to create?", "", MB_YESNO | MB_ICONQUESTION) !=
            IDYES)
            return nullptr;
        const int made = CreateDirectoryPath(location);
        // Done before the result is tested, so that a failed creation restores the directory too.
        RestoreDirectory(requestDir);
        if (!made) return nullptr;
    }
    const std::string base = WithSeparator(location) + name;
    // Passing 0 leaves the new schematic open. The project file is written only after this
    // succeeds, since it names the schematic as its top level: "/work/amp" and "lp" give
    // "/work/amp/lp.sch" and "/work/amp/lp.ssp".
    if (!CreateFilterSch(base, filter, 0)) return nullptr;
    if (dlg.m_choice != kNewProject) return nullptr;
    const std::string projectFile = base + ".ssp";
    if (!WriteNewProjectFile(projectFile, WithSeparator(location))) return nullptr;
    return Copy(projectFile);
}

int CProjectDoc::CreateFilterSch(const std::string& basePath, const std::string& filter, int closeAfter) {
    // Prefers the template of the last editor document and searches the registered ones for ".sch"
    // only without it.
    DocTemplate* t = LastEditorDocument() ? LastEditorDocument()->GetDocTemplate() : nullptr;
    WinApp* app = GetApp();
    if (!t && app && app->m_pDocManager)
        for (DocTemplate* each : app->m_pDocManager->GetTemplates())
            if (EqualNoCase(each->GetDocString(DocTemplate::filterExt), ".sch")) {
                t = each;
                break;
            }
    if (!t) {
        ShowStatus("There is no schematic editor to draw the filter in.");
        return 0;
    }
    Document* d = t->OpenDocumentFile(nullptr, TRUE);
    View* v = d ? d->GetFirstView() : nullptr;
    if (!v) return 0;
    // SendMessage returns after the view has handled the command, so the drawing step precedes
    // DoSave and the string lives long enough.
    const std::string command = ":filtertool " + filter;
    ::plat::SendMessage(v->m_hWnd, WM_SHELL_TEXT_COMMAND, 0, LPARAM(command.c_str()));
    const std::string path = basePath + ".sch";
    // The editor's answer does not tell a save from a refusal: the file does.
    namespace fs = std::filesystem;
    std::error_code ec;
    const auto before = fs::last_write_time(ResolvePath(path), ec);
    // A failed time query is taken to mean that there was no file before the save.
    const bool existed = !ec;
    d->DoSave(path.c_str(), TRUE);
    const auto after = fs::last_write_time(ResolvePath(path), ec);
    // A file that was not there counts as saved once it exists; an older one only if its time
    // changed. Still 10:00 after DoSave means that nothing was written.
    const bool saved = !ec && (!existed || after != before);
    // Gives the document the path it was saved under, so that searches by GetPathName find it.
    if (saved && d->GetPathName() != path) d->SetPathName(path.c_str(), TRUE);
    if (!saved) ShowStatus("The filter schematic " + path + " could not be made.");
    // Closes the document even when the save failed; d must not be used after this.
    if (closeAfter) d->OnCloseDocument();
    return saved ? 1 : 0;
}

int CProjectDoc::ReplaceSch(const std::string& schematicPath, const std::string& newFile) {
    if (!LastEditorDocument()) {
        Alert("There is no schematic to replace. Command aborted.", "", MB_ICONEXCLAMATION);
        return 0;
    }
    for (Document* d : ProjectDocuments()) {
        if (!EqualNoCase(d->GetPathName(), schematicPath)) continue;
        View* v = d->GetFirstView();
        if (!v) continue;
        // The frame is brought forward first, so the user sees the schematic that is being
        // replaced.
        if (FrameWnd* f = v->GetParentFrame()) f->ActivateFrame();
        ::plat::SendMessage(v->m_hWnd, WM_EDITOR_REPLACE, 0, LPARAM(newFile.c_str()));
    }
    return 1;
}

}  // namespace prj
