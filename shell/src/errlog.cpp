#include "errlog.h"

#include <fstream>

#include "plat/msgbox.h"
#include "plugkit/plugnotify.h"
#include "shellids.h"

using namespace plat;

namespace shell {

namespace {

CErrorLogTemplate* g_template = nullptr;

}  // namespace

CErrorLogTemplate* ErrorLogTemplate() { return g_template; }

// ---- The view.

CErrorLogView::CErrorLogView() { m_bOwnHorizontal = true; }

int CErrorLogView::OnCreate(CREATESTRUCT* cs) {
    if (COutputView::OnCreate(cs) == -1) return -1;
    if (auto* pane = dynamic_cast<CDockPane*>(GetParent())) SetOwningPane(pane);
    LoadLineLimits("Error Log");
    if (g_template) g_template->m_pView = this;
    return 0;
}

void CErrorLogView::AddLongLine(const std::string& line) {
    // Any length: the view cuts it into continued lines.
    AddText(line);
}

void CErrorLogView::EndBlock(bool wasEmpty) {
    ScrollToNewest();
    AddText(" ");
    if (wasEmpty) Repaint();
}

void CErrorLogView::AppendText(const char* block) {
    if (!block) return;
    const bool wasEmpty = m_lines.empty();
    if (m_pane) m_pane->ShowPane(true, false, true);
    std::string line;
    for (const char* p = block; *p; ++p) {
        if (*p == '\r') continue;
        if (*p == '\n') {
            AddLongLine(line);
            line.clear();
        } else {
            line += *p;
        }
    }
    AddLongLine(line);
    EndBlock(wasEmpty);
    if (block[0] == '\\' && block[1] == '\\')
        if (HWND main = GetMainHwnd())
            ::plat::SendMessage(main, WM_SETMESSAGESTRING, 0,
                                LPARAM("Double click on error message to highlight schematic element."));
}

void CErrorLogView::ReadLogFile(const char* path) {
    if (!path) return;
    std::ifstream in(path, std::ios::binary);
    if (!in) return;
    const bool wasEmpty = m_lines.empty();
    if (m_bBeep) MessageBeep(MB_ICONEXCLAMATION);
    if (m_pane) m_pane->ShowPane(true, false, true);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        AddLongLine(line);
    }
    EndBlock(wasEmpty);
}

void CErrorLogView::OnDoubleClick(int y) {
    const int index = LineAt(y);
    if (index < 0 || index >= int(m_lines.size())) return;
    NotifyProjectWindow(m_hWnd, PN_SELECT_ELEMENT, m_lines[size_t(index)].c_str());
}

LRESULT CErrorLogView::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
    // The set-message-string message to the view itself: a text (wParam non-zero) or a file name.
    if (msg == WM_SETMESSAGESTRING) {
        if (!lp) return 0;
        if (wp)
            AppendText(reinterpret_cast<const char*>(lp));
        else
            ReadLogFile(reinterpret_cast<const char*>(lp));
        return 1;
    }
    if (msg == WM_DESTROY && g_template && g_template->m_pView == this) g_template->m_pView = nullptr;
    return COutputView::WindowProc(msg, wp, lp);
}

// ---- The document.

void CErrorLogDoc::OnCloseDocument() {
    const BOOL autoDelete = m_bAutoDelete;
    m_bAutoDelete = FALSE;
    if (CErrorLogFrame* pane = m_pPane) {
        m_pPane = nullptr;
        if (g_template && g_template->m_pPane == pane) g_template->m_pPane = nullptr;
        if (pane->m_hWnd) pane->DestroyWindow();
        delete pane;
    }
    m_bAutoDelete = autoDelete;
    DeleteContents();
    if (DocTemplate* t = GetDocTemplate()) t->RemoveDocument(this);
    delete this;
}

// ---- The pane.

bool CErrorLogFrame::CreatePane(FrameWnd* parent, const char*, DWORD style, CreateContext* ctx) {
    m_ctx = ctx;
    const bool ok = CDockPane::CreatePane(parent, "Error Log", style, ctx);
    m_ctx = nullptr;
    return ok;
}

CErrorLogView* CErrorLogFrame::View() const {
    return m_hChild ? dynamic_cast<CErrorLogView*>(Wnd::FromHandle(m_hChild)) : nullptr;
}

void CErrorLogFrame::PrepareContextMenu(HMENU popup) {
    CDockPane::PrepareContextMenu(popup);
    if (CErrorLogView* v = View()) v->UpdateContextMenu(popup);
}

void CErrorLogFrame::LayoutHook() {
    if (!m_hChild) return;
    RECT rc;
    GetClientRect(&rc);
    ::plat::MoveWindow(m_hChild, 4, 4, std::max<int>(0, rc.right - 8), std::max<int>(0, rc.bottom - 8), TRUE);
}

void CErrorLogFrame::PostNcDestroy() {
    CDockPane::PostNcDestroy();
    if (g_template && g_template->m_pPane == this) g_template->m_pView = nullptr;
}

LRESULT CErrorLogFrame::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
    if (msg != WM_CREATE) return CDockPane::WindowProc(msg, wp, lp);
    if (CDockPane::WindowProc(msg, wp, lp) == -1) return -1;
    // Hidden until text arrives, whatever the profile says.
    m_bVisible = false;
    if (!m_ctx || !m_ctx->newView) return -1;
    plat::View* view = m_ctx->newView();
    // The view makes its own scroll bars: the window's would be a second pair.
    if (!view ||
        !view->CreateEx(0, kViewClass, "", WS_CHILD | WS_VISIBLE | WS_BORDER, RECT{}, m_hWnd, IDW_PANE_FIRST, m_ctx))
        return -1;
    m_hChild = view->m_hWnd;
    if (auto* v = dynamic_cast<CErrorLogView*>(view)) v->EraseAll();
    return 0;
}

// ---- The template.

CErrorLogTemplate::CErrorLogTemplate()
    : MultiDocTemplate(ID_ERROR_LOG, DocumentOf<CErrorLogDoc>(), nullptr, ViewOf<CErrorLogView>()) {
    m_strDocStrings = "\nError Log\n\n\n\n\n";
}

Document* CErrorLogTemplate::OpenDocumentFile(const char*, BOOL) {
    FrameWnd* main = m_pMain ? m_pMain : dynamic_cast<FrameWnd*>(GetMainWnd());
    auto* doc = main ? static_cast<CErrorLogDoc*>(CreateNewDocument()) : nullptr;
    if (!doc) {
        AppMessageBox(IDP_FAILED_TO_CREATE_DOC, MB_ICONEXCLAMATION);
        return nullptr;
    }
    auto* pane = new CErrorLogFrame;
    m_pPane = pane;
    doc->m_pPane = pane;
    CreateContext ctx;
    ctx.newView = m_newView;
    ctx.currentDoc = doc;
    ctx.newDocTemplate = this;
    if (!pane->CreatePane(main, "Error Log", CBRS_BOTTOM | CBRS_SIZE_DYNAMIC, &ctx)) {
        AppMessageBox(IDP_FAILED_TO_CREATE_DOC, MB_ICONEXCLAMATION);
        doc->OnCloseDocument();
        return nullptr;
    }
    SetDefaultTitle(doc);
    doc->OnNewDocument();
    pane->PlaceWithExpansion();
    return doc;
}

CErrorLogView* CreateErrorLog(FrameWnd* main) {
    if (!g_template) g_template = new CErrorLogTemplate;
    g_template->m_pMain = main;
    if (!g_template->OpenDocumentFile(nullptr)) {
        delete g_template;
        g_template = nullptr;
        return nullptr;
    }
    return g_template->m_pView;
}

void DestroyErrorLog() {
    if (!g_template) return;
    g_template->CloseAllDocuments(FALSE);
    delete g_template;
    g_template = nullptr;
}

}  // namespace shell
