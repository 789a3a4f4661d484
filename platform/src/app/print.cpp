// A view's print run: the dialog (or the context it was handed), then the pages in order.
#include <algorithm>

#include "app/app_internal.h"
#include "plat/msgbox.h"
#include "plat/print.h"

namespace plat {

// Runs a view's print jobs and its print preview. PrintPages and OnFilePrintPreview each fill a
// PrintInfo, have it prepared by OnPreparePrinting, and call PrintEachPage between OnBeginPrinting
// and OnEndPrinting, which draws page after page through OnPrint. The preview draws into a context
// of its own and starts PrintPages when the user asks for paper. A new PrintInfo points m_pPD at
// the record inside itself and covers one page, 1 to 1, until a view widens the range.
PrintInfo::PrintInfo() : m_pPD(&m_pd) {
    m_pd.Flags = PD_ALLPAGES | PD_RETURNDC | PD_NOSELECTION;
    m_pd.nMinPage = m_pd.nMaxPage = 1;
    m_pd.nFromPage = m_pd.nToPage = 1;
}

const MessageMap* View::GetMessageMap() const {
    static const MessageMap map{Wnd::GetMessageMap(),
                                {
                                    MapCommand(ID_FILE_PRINT, &View::OnFilePrint),
                                    MapCommand(ID_FILE_PRINT_DIRECT, &View::OnFilePrintDirect),
                                    MapCommand(ID_FILE_PRINT_PREVIEW, &View::OnFilePrintPreview),
                                }};
    return &map;
}

BOOL View::OnPreparePrinting(PrintInfo* info) { return DoPreparePrinting(info); }

BOOL View::DoPreparePrinting(PrintInfo* info) {
    if (!info) return FALSE;
    PRINTDLG* pd = info->m_pPD;
    // A context that is already in the record is used as it is, with no dialog.
    if (pd->hDC) return TRUE;
    pd->hwndOwner = GetMainHwnd() ? GetMainHwnd() : m_hWnd;
    pd->Flags |= PD_RETURNDC;
    // The pages take the application's printer settings (those of its print set-up).
    WinApp* app = GetApp();
    if (info->m_bDirect) {
        // The defaults go into a copy, so when no context comes of them the dialog below still
        // starts from the record as it was.
        PRINTDLG def = *pd;
        def.Flags |= PD_RETURNDEFAULT;
        if (PrintDlg(&def)) {
            // Applied after PrintDlg has filled the record and before the context is made, so the
            // application's paper and orientation win over the printer's defaults.
            if (app) app->m_printer.ApplyTo(def.devMode);
            def.hDC = CreateDC(nullptr, def.device.c_str(), nullptr, &def.devMode);
        }
        if (def.hDC) {
            *pd = def;
            return TRUE;
        }
    }
    if (app) app->m_printer.ApplyTo(pd->devMode);
    return PrintDlg(pd) && pd->hDC;
}

void View::OnPrint(HDC dc, PrintInfo*) { OnDraw(dc); }

// A print run that wrote nothing tells the user which file and why.
void View::ReportPrintFailure(HDC dc) {
    // The reason is read from the context, so this must run before the context is deleted. An
    // empty reason shows no message.
    const std::string why = PrintFailure(dc);
    if (why.empty()) return;
    MessageBox(GetMainHwnd() ? GetMainHwnd() : m_hWnd, ("Cannot print to " + why + ".").c_str(),
               GetApp() ? GetApp()->m_pszAppName.c_str() : "", MB_OK | MB_ICONEXCLAMATION);
}

bool View::PrintEachPage(HDC dc, PrintInfo& info) {
    UINT first = std::max<UINT>(1, info.GetMinPage()), last = std::max<UINT>(first, info.GetMaxPage());
    // A range chosen in the dialog, within the document's pages.
    if (info.m_pPD->Flags & PD_PAGENUMS) {
        // first is narrowed before last, so last cannot fall below it. In a document of pages 1 to
        // 10, a choice of 3 to 20 prints 3 to 10, and 8 to 4 prints page 8 alone.
        first = std::clamp<UINT>(info.m_pPD->nFromPage, first, last);
        last = std::clamp<UINT>(info.m_pPD->nToPage, first, last);
    }
    for (info.m_nCurPage = first; info.m_nCurPage <= last && info.m_bContinuePrinting; ++info.m_nCurPage) {
        OnPrepareDC(dc, &info);
        // OnPrepareDC may clear the flag to end the run. Checking before StartPage avoids opening
        // a page that would stay blank. Stopping this way still returns true, so the pages already
        // made are kept.
        if (!info.m_bContinuePrinting) break;
        if (StartPage(dc) <= 0) return false;
        info.m_rectDraw = RECT{0, 0, GetDeviceCaps(dc, HORZRES), GetDeviceCaps(dc, VERTRES)};
        // Whatever OnPrint selects or sets in the context is undone before the next page.
        const int saved = SaveDC(dc);
        OnPrint(dc, &info);
        RestoreDC(dc, saved);
        if (EndPage(dc) <= 0) return false;
    }
    return true;
}

void View::OnFilePrintPreview() {
    // The pages of the default printer's settings, drawn at a screen's resolution.
    PrintInfo info;
    info.m_bPreview = TRUE;
    info.m_bDirect = TRUE;
    if (!OnPreparePrinting(&info)) return;
    // Copied first, because the printer's context goes next and the preview context is made from
    // these settings. A context that belongs to the caller is left alone.
    const DEVMODE mode = info.m_pPD->devMode;
    if (info.m_pPD->hDC && !info.m_bCallersDoc) DeleteDC(info.m_pPD->hDC);
    info.m_bCallersDoc = FALSE;
    HDC dc = CreatePreviewDC(&mode, 96);
    if (!dc) return;
    info.m_pPD->hDC = dc;
    const std::string title = m_pDocument ? m_pDocument->GetTitle() : std::string();
    DOCINFO di;
    di.lpszDocName = title.c_str();
    bool ok = StartDoc(dc, &di) > 0;
    if (ok) {
        OnBeginPrinting(dc, &info);
        ok = PrintEachPage(dc, info) && EndDoc(dc) > 0;
        OnEndPrinting(dc, &info);
    }
    const bool print = ok && app::RunPrintPreview(GetMainHwnd() ? GetMainHwnd() : m_hWnd, dc, title);
    DeleteDC(dc);
    // Printing from the preview is a new run with its own PrintInfo, after the preview context is
    // gone, so the pages are drawn again for the printer.
    if (print) PrintPages(FALSE);
}

BOOL View::PrintPages(BOOL direct) {
    PrintInfo info;
    info.m_bDirect = direct;
    if (!OnPreparePrinting(&info)) return FALSE;
    HDC dc = info.m_pPD->hDC;
    if (!dc) return FALSE;
    const std::string title = m_pDocument ? m_pDocument->GetTitle() : std::string();
    DOCINFO di;
    di.lpszDocName = title.c_str();
    // When the document is the caller's, starting it, ending it and deleting the context are left
    // to the caller.
    const bool own = !info.m_bCallersDoc;
    if (own && StartDoc(dc, &di) <= 0) {
        ReportPrintFailure(dc);
        DeleteDC(dc);
        return FALSE;
    }
    OnBeginPrinting(dc, &info);
    bool ok = PrintEachPage(dc, info);
    if (!own) {
        OnEndPrinting(dc, &info);
        return ok ? TRUE : FALSE;
    }
    if (ok) ok = EndDoc(dc) > 0;
    if (!ok) {
        // Reported before AbortDoc and DeleteDC, while the context can still give its reason.
        ReportPrintFailure(dc);
        AbortDoc(dc);
    }
    OnEndPrinting(dc, &info);
    DeleteDC(dc);
    return ok ? TRUE : FALSE;
}

PrintStep NextPrintStep(int code, const std::function<UINT()>& pump, const std::function<bool()>& cancelled) {
    // Asked before the pump and again after it, since the messages just handled may include the
    // press on Cancel. Cancelling wins over a print failure, and a failure over WM_QUIT.
    if (cancelled()) return PrintStep::Cancelled;
    const UINT last = pump();
    if (cancelled()) return PrintStep::Cancelled;
    if (PrintFailureText(code)) return PrintStep::Failed;
    return last == WM_QUIT ? PrintStep::Quitting : PrintStep::Continue;
}

// Null means the code is none of these failures, which NextPrintStep uses as its test. The texts
// are literals and are not to be freed.
const char* PrintFailureText(int code) {
    switch (code) {
    case SP_ERROR: return "General printing error!";
    case SP_OUTOFDISK: return "Out of disk space for current print job!";
    case SP_OUTOFMEMORY: return "Out of memory for current print job!";
    default: return nullptr;
    }
}

}  // namespace plat
