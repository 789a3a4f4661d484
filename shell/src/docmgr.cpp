/*
 * Builds the shell's document templates from a stored list and uses them to open, name and create
 * documents. LoadTemplates has to run first: it makes the proxies and notes which of them play
 * special roles. Opening cleans the path, then either brings forward a document that is already
 * open or hands the path to the best matching template. The file prompt builds its filter from a
 * template and remembers the chosen folder, and File New lets the user pick among the listed
 * templates.
 */
#include "docmgr.h"

#include <climits>

#include "brevinor.h"
#include "plat/plat.h"
#include "shellids.h"
#include "shellutil.h"

using namespace plat;

namespace shell {

CShellDocManager::CShellDocManager() = default;

CShellDocManager::~CShellDocManager() {
    // The templates in the list go with the base; the hidden project template is never
    // deleted, so a bound project library stays loaded until the process ends.
}

// Makes one proxy for each parsed item but adds only those marked inList to the template list; the
// others are reached through the role pointers alone. A proxy that can't be created ends the load
// with false, before any role is set.
bool CShellDocManager::LoadTemplates(const std::string& profileFile, const std::string& programBase) {
    m_pStore = std::make_unique<CTemplateList>(profileFile, programBase);
    m_pStore->ReadList();
    ParsedTemplateList parsed = ParseTemplateList(*m_pStore);
    m_nCount = 0;
    std::vector<CProxyDocTemplate*> made;
    for (const ParsedTemplateList::Item& item : parsed.items) {
        auto* proxy = new CProxyDocTemplate;
        if (!proxy->Create(item.text)) {
            delete proxy;
            return false;
        }
        made.push_back(proxy);
        if (item.inList) AddDocTemplate(proxy);
        ++m_nCount;
    }
    // Roles are positions in parsed.items, so made must hold the proxies in the same order, listed
    // or not. A negative position means that the role is absent and gives null.
    auto role = [&](int i) { return i >= 0 ? made[size_t(i)] : nullptr; };
    m_pHiddenProject = role(parsed.hiddenProject);
    m_pProject = role(parsed.project);
    m_pTextFiles = role(parsed.textFiles);
    m_pSim1 = role(parsed.sim1);
    m_pSim2 = role(parsed.sim2);
    return true;
}

// Index 0 or 1 picks a simulator and remembers it; any other index returns the one looked up last.
CProxyDocTemplate* CShellDocManager::SimulatorTemplate(int index) {
    if (index == 0)
        m_pLastSimLookup = m_pSim1;
    else if (index == 1)
        m_pLastSimLookup = m_pSim2;
    return m_pLastSimLookup;
}

// Accepts a path with or without quotes: the leading quote is dropped and the text cut at the last
// one left, so "/w/a.ckt" in quotes followed by other words becomes /w/a.ckt. Returns null for a
// null path or when no template matches.
Document* CShellDocManager::OpenDocumentFile(const char* given) {
    if (!given) return nullptr;
    std::string path = given;
    if (!path.empty() && path.front() == '"') path.erase(0, 1);
    if (path.size() > PATH_MAX) path.resize(PATH_MAX);  // the longest path this system has
    if (size_t q = path.rfind('"'); q != std::string::npos) path.resize(q);
    // A relative name is completed from the current folder before matching, so that templates and
    // open documents are compared by full path.
    if (!PathIsAbsolute(NormalizePath(path))) {
        char cwd[4096] = {0};
        GetCurrentDirectory(sizeof cwd, cwd);
        path = PathJoin(cwd, path);
    }
    Document* open = nullptr;
    DocTemplate* best = MatchTemplate(path, &open);
    if (open) {
        View* v = open->GetFirstView();
        // A document without a view has no frame to bring forward, so it is returned as it is.
        if (!v) return open;
        if (FrameWnd* f = v->GetParentFrame()) {
            if (ContainsNoCase(given, ".ckt") || ContainsNoCase(given, ".sph")) {
                if (WinApp* app = GetApp()) app->WriteProfileInt("Project", "ShowYQ", 1);
                f->ActivateFrame();
            }
            f->ActivateFrame();
            HWND main = GetMainHwnd();
            // When the document sits in a frame other than the main window, the main window is
            // told to reload and is then activated as well.
            if (main && f->m_hWnd != main) {
                plat::SendMessage(main, WM_COMMAND, ID_SHELL_RELOAD, 0);
                if (auto* mf = dynamic_cast<FrameWnd*>(GetMainWnd())) mf->ActivateFrame();
            }
        }
        return open;
    }
    if (!best) {
        AppMessageBox(IDP_FAILED_TO_OPEN_DOC, MB_ICONEXCLAMATION);
        return nullptr;
    }
    return best->OpenDocumentFile(path.c_str(), TRUE);
}

// Appends one name and pattern pair, each part ended by a zero character, so the string must never
// pass through a plain C string. A template without extension or name adds nothing. With ".ckt" as
// the first entry, *defExt becomes "ckt" and *filterIndex 1, as filter positions count from 1.
void AppendTemplateFilter(DocTemplate* t, std::string& filter, int& count, std::string* defExt, int* filterIndex) {
    const std::string ext = t->GetDocString(DocTemplate::filterExt);
    const std::string name = t->GetDocString(DocTemplate::filterName);
    if (ext.empty() || name.empty()) return;
    if (defExt) {
        *defExt = ext.substr(1);
        if (filterIndex) *filterIndex = count + 1;
    }
    filter += name + '\0' + "*" + ext + '\0';
    ++count;
    WinApp* app = GetApp();
    if (ext == ".ckt" && app && app->GetProfileInt("Brevinor", "Allow.Dat", 0) != 0) {
        filter += std::string("Pellucane Files (*.dat)") + '\0' + "*.dat" + '\0';
        // The extra pair is counted too, or the filter index of later templates would be one too
        // low.
        ++count;
    }
}

BOOL CShellDocManager::DoPromptFileName(std::string& fileName, UINT titleId, DWORD flags, BOOL open,
                                        DocTemplate* tmpl) {
    FileDialog dlg(open, nullptr, nullptr, flags | OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_LONGNAMES, nullptr,
                   GetMainHwnd());
    dlg.m_title = LoadStringText(titleId);
    const std::string given = NormalizePath(fileName);
    if (!given.empty()) {
        dlg.m_initialDir = PathDirectory(given);
        dlg.m_fileName = PathFileName(given);
    }
    std::string filter;
    int count = 0;
    if (tmpl) AppendTemplateFilter(tmpl, filter, count, &dlg.m_defExt, nullptr);
    filter += LoadStringText(IDS_ALLFILTER) + '\0' + "*.*" + '\0';
    dlg.m_filter = filter;
    if (dlg.DoModal() != IDOK) return FALSE;
    fileName = dlg.GetPathName();
    // The offset is where the file name starts: for "/w/a.ckt" it is 3, and "/w/" is stored.
    const int offset = dlg.GetFileOffset();
    // The chosen folder belongs to the application's profile, not to the user's win.ini.
    if (open && offset >= 1)
        if (WinApp* app = GetApp())
            app->WriteProfileString("BREVINOR", "FileOpenPath", fileName.substr(0, size_t(offset)).c_str());
    return TRUE;
}

namespace {

// Lets the user choose a template for a new document. Each row carries its template pointer as
// item data, so the choice doesn't depend on row order or on skipped templates. m_list is a
// reference and must outlive the dialog.
class CNewDocTypeDlg : public Dialog {
public:
    explicit CNewDocTypeDlg(const std::vector<DocTemplate*>& list)
        : Dialog(IDD_NEWTYPEDLG, GetMainWnd()), m_list(list) {}
    DocTemplate* m_pSelected = nullptr;

    BOOL OnInitDialog() override {
        Dialog::OnInitDialog();
        HWND lb = GetDlgItem(100);
        plat::SendMessage(lb, LB_RESETCONTENT, 0, 0);
        for (DocTemplate* t : m_list) {
            const std::string name = t->GetDocString(DocTemplate::fileNewName);
            if (name.empty()) continue;
            const LRESULT i = plat::SendMessage(lb, LB_ADDSTRING, 0, LPARAM(name.c_str()));
            // A negative result means that the row wasn't added; the dialog then ends with -1,
            // which OnFileNew treats as a cancel.
            if (i < 0) {
                EndDialog(-1);
                return FALSE;
            }
            plat::SendMessage(lb, LB_SETITEMDATA, WPARAM(i), LPARAM(t));
        }
        const LRESULT n = plat::SendMessage(lb, LB_GETCOUNT, 0, 0);
        if (n <= 0) {
            EndDialog(-1);
        } else if (n == 1) {
            plat::SendMessage(lb, LB_SETCURSEL, 0, 0);
            // With a single row there is nothing to choose, so it is accepted at once.
            OnOK();
        } else {
            plat::SendMessage(lb, LB_SETCURSEL, 0, 0);
        }
        return TRUE;
    }
    void OnOK() override {
        HWND lb = GetDlgItem(100);
        const LRESULT i = plat::SendMessage(lb, LB_GETCURSEL, 0, 0);
        m_pSelected =
            i < 0 ? nullptr : reinterpret_cast<DocTemplate*>(plat::SendMessage(lb, LB_GETITEMDATA, WPARAM(i), 0));
        Dialog::OnOK();
    }

private:
    const std::vector<DocTemplate*>& m_list;
};

}  // namespace

void CShellDocManager::OnFileNew() {
    if (m_templateList.empty()) {
        AppMessageBox(IDP_FAILED_TO_CREATE_DOC, MB_ICONEXCLAMATION);
        return;
    }
    DocTemplate* t = m_templateList.front();
    if (m_templateList.size() > 1) {
        CNewDocTypeDlg dlg(m_templateList);
        if (dlg.DoModal() != IDOK || !dlg.m_pSelected) return;
        t = dlg.m_pSelected;
    }
    CBrevinor* app = dynamic_cast<CBrevinor*>(GetApp());
    // The maximized state of the child window is saved before the new document opens and restored
    // after it, so the order of these three calls matters.
    if (app) app->SaveChildMaximized();
    t->OpenDocumentFile(nullptr, TRUE);
    if (app) app->RestoreChildMaximized();
}

}  // namespace shell
