// The project manager's DDE server on the editors' common topic: the pokes it acknowledges, and
// the property update it hands to the project window as the front end's record.
#include "prjdde.h"

#include <vector>

#include "linkmsg.h"
#include "plat/app.h"
#include "plat/dde.h"
#include "plat/plat.h"
#include "plugnotify.h"
#include "prjids.h"

using namespace plat;

namespace prj {

namespace {

constexpr const char* kTopic = "GRAVLIN_LINK";

struct DdeState {
    DWORD instance = 0;
    HSZ service = nullptr, topic = nullptr, system = nullptr;
    std::string ownName, lastPartner;
    LinkMessage last;
    bool activity = false;
};

// Kept until the process ends: the plug-in's unload hook may end the server after the module's
// statics are gone.
DdeState& S() {
    static auto* s = new DdeState;
    return *s;
}

std::string Text(HSZ hsz) {
    char buf[64] = "";
    if (hsz) DdeQueryString(S().instance, hsz, buf, sizeof buf, CP_WINANSI);
    return buf;
}

HWND ProjectWindowOfMain() {
    HWND main = GetMainHwnd();
    auto* w = main ? static_cast<HWND>(GetProp(main, "Project")) : nullptr;
    return w && IsWindow(w) ? w : nullptr;
}

// The front end's property update, from a partner of the link: the record the project window
// answers as the front end's (code 310). Non-zero when it was taken.
std::intptr_t OnPropertyUpdatePoke(const std::string& argument) {
    HWND project = ProjectWindowOfMain();
    if (!project) return 0;
    PluginNotify n{project, SENDER_FRONT_END, PN_RUN_COMMAND, nullptr, 0, argument.c_str(), 0, 0};
    SendMessage(project, WM_NOTIFY, 0, LPARAM(&n));
    if (HWND main = GetMainHwnd()) SendMessage(main, WM_SHELL_STATUS, 0, LPARAM(argument.c_str()));
    return n.result;
}

HDDEDATA OnPoke(UINT format, HDDEDATA data) {
    if (format != kLinkFormat) return DDE_FNOTPROCESSED;
    std::vector<unsigned char> bytes(kLinkSize, 0);
    const DWORD got = DdeGetData(data, bytes.data(), DWORD(bytes.size()), 0);
    S().last = ReadLinkMessage(bytes.data(), got);
    const std::string& item = S().last.item;
    if (item == "LOAD_LUVANNE_FILE" || item == "APPLICATION_BUSY" || item == "SYNC_APPLICATION") return DDE_FACK;
    if (item == "PROPERTY_UPDATE") return OnPropertyUpdatePoke(S().last.argument) ? DDE_FACK : DDE_FNOTPROCESSED;
    return DDE_FNOTPROCESSED;
}

HDDEDATA ProjectDdeCallback(UINT type, UINT format, HCONV, HSZ hsz1, HSZ hsz2, HDDEDATA data, ULONG_PTR, ULONG_PTR) {
    S().activity = true;
    switch (type) {
    case XTYP_REGISTER:
        S().lastPartner = Text(hsz1).substr(0, 31);
        S().last.sender.clear();
        return nullptr;
    case XTYP_CONNECT:
        return reinterpret_cast<HDDEDATA>(std::uintptr_t(DdeCmpStringHandles(hsz1, S().topic) == 0 ? 1 : 0));
    case XTYP_POKE: return OnPoke(format, data);
    default: return nullptr;
    }
}

}  // namespace

int ProjectDdeInit(const char* serviceName) {
    DdeState& s = S();
    if (s.instance) return 0;
    if (DdeInitialize(&s.instance, ProjectDdeCallback, APPCLASS_STANDARD | APPCMD_FILTERINITS, 0) != DMLERR_NO_ERROR) {
        s.instance = 0;
        return 1;
    }
    s.service = DdeCreateStringHandle(s.instance, serviceName, CP_WINANSI);
    DdeNameService(s.instance, s.service, nullptr, DNS_REGISTER);
    s.ownName = std::string(serviceName).substr(0, 31);
    s.topic = DdeCreateStringHandle(s.instance, kTopic, CP_WINANSI);
    s.system = DdeCreateStringHandle(s.instance, "system", CP_WINANSI);
    return 0;
}

void ProjectDdeEnd() {
    DdeState& s = S();
    if (!s.instance) return;
    for (HSZ* h : {&s.service, &s.topic, &s.system}) {
        if (*h) DdeFreeStringHandle(s.instance, *h);
        *h = nullptr;
    }
    DdeUninitialize(s.instance);
    s = DdeState{};
}

}  // namespace prj
