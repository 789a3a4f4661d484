// The exports of the project manager plug-in: the shell binds it through "_AttachDll@0".
#include "plugapp/mixtmpl.h"
#include "plugapp/plugentry.h"
#include "panekit.h"
#include "plat/export.h"
#include "plat/plat.h"
#include "prjdde.h"
#include "prjtmpl.h"

using namespace plat;

namespace {

prj::CProjectTemplate* g_linked = nullptr;

}  // namespace

BRV_C_API DocTemplate* LinkProjectDll() {
    if (g_linked) return g_linked;
    plugkit::RecordPluginModule();
    auto* t = new prj::CProjectTemplate;
    t->SetupTools();
    g_linked = t;
    prj::ProjectDdeInit(prj::kProjectService);  // a failure leaves the project without the link
    return t;
}

BRV_C_API DocTemplate* AttachDll() { return LinkProjectDll(); }

BRV_C_API int UnlinkProjectDll() {
    prj::CProjectTemplate* t = g_linked;
    g_linked = nullptr;
    if (!t) return 0;
    if (GetMainHwnd()) t->CloseAllDocuments(FALSE);
    UnloadToolGroup("Project", 1);
    delete t;
    prj::ProjectDdeEnd();
    return 0;
}

namespace {

// Unloading the library unlinks it; by then the shell has taken its documents back.
struct UnlinkAtUnload {
    ~UnlinkAtUnload() { UnlinkProjectDll(); }
} g_unlinkAtUnload;

}  // namespace
