// The project's rules check: the schematic editor's quick check run on every schematic of the
// project, and the Error Checking Result dialog that lists the reports with errors (every
// report when the user asked for the check), with Continue and Cancel before an analysis.
#include <cstring>

#include "prjerc.h"

#include "ercreport.h"
#include "plat/plat.h"
#include "prjdoc.h"
#include "prjids.h"
#include "prjutil.h"
#include "prjview.h"
#include "textfile.h"

using namespace plat;

namespace prj {

namespace {

enum : int { IDC_REPORTS = 501, IDC_CONTINUE = 502, IDC_PERFORMING = 503, IDC_PLEASE_WAIT = 504 };

constexpr const char* kSeparator = "*******************************************************\n";

MDIFrameWnd* MainMDI() { return dynamic_cast<MDIFrameWnd*>(GetMainWnd()); }

}  // namespace

CErcResultDialog::CErcResultDialog(int askContinue) : Dialog(UINT(IDD_ERC_RESULT), GetMainWnd()), m_ask(askContinue) {}

BOOL CErcResultDialog::OnInitDialog() {
    Dialog::OnInitDialog();
    if (!m_ask)
        for (int id : {int(IDCANCEL), int(IDC_CONTINUE)}) ::plat::ShowWindow(Item(id), SW_HIDE);
    ::plat::ShowWindow(Item(IDC_REPORTS), SW_HIDE);
    return TRUE;
}

void CErcResultDialog::ShowReport(const std::string& text) {
    for (int id : {int(IDC_PERFORMING), int(IDC_PLEASE_WAIT)}) ::plat::ShowWindow(Item(id), SW_HIDE);
    HWND list = Item(IDC_REPORTS);
    ::plat::SendMessage(list, LB_RESETCONTENT, 0, 0);
    for (const std::string& line : ErcListLines(text)) ::plat::SendMessage(list, LB_ADDSTRING, 0, LPARAM(line.c_str()));
    ::plat::ShowWindow(list, SW_SHOW);
    ShowWindow(SW_SHOW);
    UpdateWindow();
}

int CErcResultDialog::RunModal() {
    m_running = true;
    RunModalLoop();
    m_running = false;
    return m_result;
}

void CErcResultDialog::EndIfRunning() {
    if (m_running && m_hWnd) EndDialog(m_result);
}

void CErcResultDialog::Finish(int result) {
    m_result = result;
    if (m_running)
        EndDialog(result);
    else
        DestroyWindow();
}

HWND CErcResultDialog::Item(int id) const { return ::plat::GetDlgItem(m_hWnd, id); }

void CProjectView::DestroyRulesDialog() {
    if (!m_rulesDialog) return;
    // A dialog that runs its loop is ended; the check that runs it lets it go.
    if (m_rulesDialog->Running()) {
        m_rulesDialog->EndIfRunning();
        return;
    }
    if (m_rulesDialog->m_hWnd) m_rulesDialog->DestroyWindow();
    m_rulesDialog.reset();
}

void CProjectView::CloseRulesDialog() {
    CProjectDoc* doc = GetDocument();
    if (!m_rulesDialog || !doc) return;
    for (Document* d : doc->ProjectDocuments())
        if (ContainsNoCase(d->GetPathName(), ".sch")) return;
    DestroyRulesDialog();
}

int CProjectView::RunRulesCheck(int askContinue) {
    CProjectDoc* doc = GetDocument();
    if (!doc) return 1;
    doc->UpdateProjectFile(1);
    if (askContinue && !m_analysisCheck) return 1;
    doc->OpenTopLevel();
    MDIFrameWnd* main = MainMDI();
    BOOL maximized = FALSE;
    MDIChildWnd* child = main ? main->MDIGetActive(&maximized) : nullptr;
    if (child) {
        child->SendMessage(WM_EDITOR_INVISIBLE, 1, 0);
        char buffer[2048] = "";
        View* active = child->GetActiveView();
        const LRESULT go =
            active ? ::plat::SendMessage(active->m_hWnd, WM_EDITOR_RULE_CHECK, WPARAM(askContinue), LPARAM(buffer)) : 1;
        if (!go) {
            child->SendMessage(WM_EDITOR_INVISIBLE, 0, 0);
            return 1;
        }
        if (buffer[0]) askContinue = 0;
    }
    DestroyRulesDialog();
    m_rulesDialog = std::make_unique<CErcResultDialog>(askContinue);
    if (!m_rulesDialog->Create(UINT(IDD_ERC_RESULT), GetMainWnd())) m_rulesDialog.reset();
    if (m_rulesDialog) {
        // Its template has no place of its own: it stands in the middle of the main window.
        m_rulesDialog->ShowWindow(SW_SHOW);
        m_rulesDialog->UpdateWindow();
    }
    std::string collected;
    for (const auto& [key, item] : doc->m_items) {
        const bool open = item->document && doc->IsLiveDocument(item->document);
        Document* d = open ? item->document : doc->OpenProjectFile(item->path, 1);
        if (View* v = d ? d->GetFirstView() : nullptr) ::plat::SendMessage(v->m_hWnd, WM_EDITOR_RULE_CHECK, 0, 0);
        std::string report;
        if (!d || !ReadWholeFile(ErcReportPath(d->GetPathName()), &report)) {
            doc->ShowStatus("No rules check report for " + item->path);
        } else if (const std::optional<long> errors = ErcErrorCount(report); (errors && *errors) || !askContinue) {
            collected += kSeparator + report;
        }
        if (d && !open) {
            // Opened for the check alone: its markers go with it, and nobody is asked to save a
            // schematic they never saw.
            d->SetModifiedFlag(FALSE);
            doc->ForgetDocument(d);
            d->OnCloseDocument();
            item->flags = (item->flags & ~unsigned(ProjectItem::kOpen)) | ProjectItem::kClosed;
        }
    }
    if (child && main && IsWindow(child->m_hWnd)) {
        if (maximized) main->MDIMaximize(child->m_hWnd);
        child->SendMessage(WM_EDITOR_INVISIBLE, 0, 0);
    }
    if (collected.empty() || !m_rulesDialog) {
        DestroyRulesDialog();
        return 1;
    }
    m_rulesDialog->ShowReport(collected);
    return m_rulesDialog->RunModal() == IDCANCEL ? 0 : 1;
}

}  // namespace prj
