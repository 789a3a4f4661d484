// The front end's library entries: the shell binds it through _AttachDll@0, which builds the
// circuit template and starts the simulator side; the library's end closes both.
#include <dlfcn.h>

#include "tablewin.h"
#include "plat/plat.h"
#include "graphwin.h"
#include "jqids.h"
#include "jqstate.h"
#include "printing.h"
#include "jqtmpl.h"
#include "plat/app.h"
#include "plat/export.h"
#include "winmain.h"

using namespace plat;

namespace {

// The module of this library as the layer knows it, asked once the loader registered it.
HINSTANCE OwnModule() {
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&OwnModule), &info) || !info.dli_fname) return nullptr;
    HMODULE m = LoadLibrary(info.dli_fname);
    if (m) FreeLibrary(m);
    return m;
}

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

// The process's end may come before the library is unloaded; the sentinel says which.
bool g_staticsAlive = false;
struct StaticsSentinel {
    StaticsSentinel() { g_staticsAlive = true; }
    ~StaticsSentinel() { g_staticsAlive = false; }
} g_sentinel;

}  // namespace

BRV_C_API DocTemplate* LinkYQIDll() {
    WinApp* app = GetApp();
    if (app) app->BeginWaitCursor();
    jq::ResetFrontEndState();
    jq::ResetPrintState();
    const HINSTANCE instance = OwnModule();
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

BRV_C_API DocTemplate* AttachDll() { return LinkYQIDll(); }

BRV_C_API void UnlinkYQIDll() {
    jq::CJQIMDITemplate* t = jq::S().CircuitTemplate;
    if (!t) return;
    jq::CloseSystemSimulator();
    if (GetMainHwnd()) t->CloseAllDocuments(FALSE);
    jq::ReleaseTableTemplate();
    jq::S().CircuitTemplate = nullptr;
    delete t;
}

__attribute__((destructor)) static void DetachLibrary() {
    if (g_staticsAlive) UnlinkYQIDll();
}
