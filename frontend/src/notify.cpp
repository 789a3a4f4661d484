// Notices between the front end and the project manager.
#include "plat/plat.h"
#include "notify.h"

#include <strings.h>

#include <cstdio>

#include "analysis.h"
#include "cmdproc.h"
#include "jqids.h"
#include "jqstate.h"
#include "jqtmpl.h"
#include "plugkit/plugnotify.h"
#include "reportwin.h"
#include "services.h"
#include "winmain.h"

namespace jq {

// The record is on the stack, which is sound because SendMessage waits for the receiver. The
// second argument travels in the text field whatever it points to; the template also passes menu
// and accelerator handles this way.
std::intptr_t NotifyProject(int code, std::intptr_t argument, const void* second) {
    plat::HWND project = ProjectProperty("Project");
    if (!project) return 0;
    PluginNotify n;
    n.window = S().FrameWindow;
    n.sender = SENDER_FRONT_END;
    n.code = code;
    n.document = S().CircuitTemplate ? static_cast<void*>(S().CircuitTemplate->m_currentDoc) : nullptr;
    n.argument = argument;
    n.text = static_cast<const char*>(second);
    plat::SendMessage(project, plat::WM_NOTIFY, 0, plat::LPARAM(&n));
    return n.result;
}

int ConfirmDeleteReports() {
    if (!plat::FileExists(S().ReportFileName)) return 1;
    // With no owner window, MB_TASKMODAL is what keeps the thread's other top-level windows
    // disabled until the question is answered.
    if (plat::MessageBox(nullptr, "Current reports will be deleted.\n\nDo you want to continue?", kCaption,
                         plat::MB_YESNO | plat::MB_ICONQUESTION | plat::MB_TASKMODAL) != plat::IDYES)
        return 0;
    std::remove(S().ReportFileName.c_str());
    return 1;
}

// The editors' views take the tool panes' records too; the front end's does not.
bool AcceptedSender(std::intptr_t sender) { return sender != SENDER_TOOLPANES && ViewAcceptsSender(sender); }

// The returned value becomes the record's result. Codes not listed give 0.
std::intptr_t OnProjectNotice(int code, std::intptr_t argument, const char* text) {
    switch (code) {
    case PN_RELOAD: JQCommandProc(S().FrameWindow, ID_RELOAD_CIRCUIT, 0); return 0;
    case PN_CLOSE_NETLIST: {
        // The order matters: ConfirmDeleteReports deletes the report file on Yes, so it must come
        // after the text is known to be "close". A No leaves the windows and the output file
        // untouched as well.
        if (!text || strcasecmp(text, "close") != 0 || !ConfirmDeleteReports()) return 0;
        CloseReportWindows(kKindGraphsAndTables);
        const std::string out = OutputFileName(S().CircuitFileName);
        if (plat::FileExists(out)) std::remove(out.c_str());
        CloseModelessDialogs();
        return 1;
    }
    case PN_LOCK:
        // An argument of 1 disables the dialog's OK button; other values enable it.
        if (S().AnalysisDialog) plat::EnableWindow(plat::GetDlgItem(S().AnalysisDialog, plat::IDOK), argument != 1);
        return 0;
    case PN_RENAME_NETLIST: RefreshReportWindows(0); return 1;
    default: return 0;
    }
}

}  // namespace jq
