// The front end's library entries: the shell binds it through _AttachDll@0, which builds the
// circuit template and starts the simulator side; the library's end closes both.
#include "tablewin.h"
#include "plat/plat.h"
#include "graphwin.h"
#include "jqids.h"
#include "jqstate.h"
#include "printing.h"
#include "jqtmpl.h"
#include "plat/app.h"
#include "plat/export.h"
#include "plugapp/mixtmpl.h"
#include "plugapp/plugentry.h"
#include "winmain.h"

using namespace plat;

namespace {

// Registers a class only if it is not known yet, so linking again does no harm. The record is
// reset before its fields are set, as the lookup may have left values in it.
void RegisterFrontEndClasses(HINSTANCE instance) {
    WNDCLASS wc;
    if (!GetClassInfo(nullptr, "YQIFrame", &wc)) {
        wc = WNDCLASS{};
        wc.lpfnWndProc = ClassLibraryWndProc;
        wc.cbWndExtra = jq::kFrameExtraBytes;
        wc.hIcon = LoadIcon(instance, "EDITICON");
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH));
        wc.lpszClassName = "YQIFrame";
        RegisterClass(wc);
    }
    if (!GetClassInfo(nullptr, "CktEditChild", &wc)) {
        wc = WNDCLASS{};
        wc.lpfnWndProc = ClassLibraryWndProc;
        wc.cbWndExtra = jq::kEditorHostExtraBytes;
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        wc.lpszClassName = "CktEditChild";
        RegisterClass(wc);
    }
}

}  // namespace

// The instance must be in the state before the template is constructed, because the constructor
// loads its strings through it. The template is recorded before the simulator starts.
BRV_C_API DocTemplate* LinkYQIDll() {
    WinApp* app = GetApp();
    if (app) app->BeginWaitCursor();
    jq::ResetFrontEndState();
    jq::ResetPrintState();
    plugkit::RecordPluginModule();
    const HINSTANCE instance = plugin_module().instance;
    jq::S().Instance = instance;
    auto* t = new jq::CJQIMDITemplate;
    jq::S().CircuitTemplate = t;
    RegisterFrontEndClasses(instance);
    jq::InitSystemSimulator(instance, "");
    t->SetupTools();
    InitializeYQGraphics();
    if (app) app->EndWaitCursor();
    return t;
}

// A null template means there is nothing to undo. Documents are closed while the template is still
// recorded, since their closing notices read the current document through it; the pointer is
// cleared before the delete so that nobody finds a dead template.
BRV_C_API void UnlinkYQIDll() {
    jq::CJQIMDITemplate* t = jq::S().CircuitTemplate;
    if (!t) return;
    jq::CloseSystemSimulator();
    if (GetMainHwnd()) t->CloseAllDocuments(FALSE);
    jq::ReleaseTableTemplate();
    jq::S().CircuitTemplate = nullptr;
    delete t;
}

PLUGKIT_ENTRY(LinkYQIDll, UnlinkYQIDll)
