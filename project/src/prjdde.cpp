// The project manager's DDE server on the editors' common topic, the partners' pokes it answers,
// and the pokes and executes it sends to the layout application and AutoCAD.
#include "prjdde.h"

#include <vector>

#include "linkmsg.h"
#include "plat/app.h"
#include "plat/dde.h"
#include "plat/plat.h"

using namespace plat;

namespace prj {

namespace {

constexpr const char* kTopic = "GRAVLIN_LINK";

// The link's whole state. An instance of 0 means that no server runs, which is what Transact,
// ProjectDdeInit and ProjectDdeEnd test; the string handles belong to the instance and must go
// before it.
struct DdeState {
    DWORD instance = 0;
    HSZ service = nullptr, topic = nullptr, system = nullptr;
    std::string ownName, lastPartner;
    LinkMessage last;
    bool activity = false;
};

// Made at the first use and released when the server ends; the slot is a plain pointer, there
// even when the plug-in's unload hook ends the server after the module's other statics went.
DdeState*& Slot() {
    static DdeState* s = nullptr;
    return s;
}

DdeState& S() {
    if (!Slot()) Slot() = new DdeState;
    return *Slot();
}

std::string Text(HSZ hsz) {
    // A longer name is cut to 63 characters and its NUL.
    char buf[64] = "";
    if (hsz) DdeQueryString(S().instance, hsz, buf, sizeof buf, CP_WINANSI);
    return buf;
}

// Answers one poke: the record is unpacked, its sender checked against the conversation, and the
// item handed to its function. Only DDE_FACK tells the partner that the poke was accepted.
HDDEDATA OnPoke(HCONV conv, UINT format, HDDEDATA data) {
    if (format != kLinkFormat) return DDE_FNOTPROCESSED;
    std::vector<unsigned char> bytes(kLinkSize, 0);
    // The count returned is passed on, so a short record is filled up with zeros by
    // ReadLinkMessage.
    const DWORD got = DdeGetData(data, bytes.data(), DWORD(bytes.size()), 0);
    S().last = ReadLinkMessage(bytes.data(), got);
    // Only a partner that is who its record says: one that registered that service itself.
    if (!DdeClientRegistered(conv, S().last.sender.c_str())) return DDE_FNOTPROCESSED;
    // Copies, because a further poke arriving while one of these functions runs would replace
    // S().last.
    const std::string item = S().last.item, argument = S().last.argument;
    // These items are acknowledged without any work.
    if (item == "LOAD_LUVANNE_FILE" || item == "APPLICATION_BUSY" || item == "SYNC_APPLICATION") return DDE_FACK;
    if (item == "PROPERTY_UPDATE") return OnPropertyUpdatePoke(argument) ? DDE_FACK : DDE_FNOTPROCESSED;
    if (item == "IMPORT_FILTER_SCHEMATIC") {
        const std::optional<std::string> project = OnImportFilterSchPoke(argument);
        if (!project) return DDE_FNOTPROCESSED;
        // The project is opened before the acknowledgement returns, so the partner's transaction
        // waits for it.
        OpenImportedProject(*project);
        return DDE_FACK;
    }
    if (item == "TRL_EXPORT_IMPORT") return OnTrlExportImportPoke(argument) > 0 ? DDE_FACK : DDE_FNOTPROCESSED;
    return DDE_FNOTPROCESSED;
}

HDDEDATA ProjectDdeCallback(UINT type, UINT format, HCONV conv, HSZ hsz1, HSZ hsz2, HDDEDATA data, ULONG_PTR,
                            ULONG_PTR) {
    S().activity = true;
    switch (type) {
    case XTYP_REGISTER:
        // 31 characters are what a record's sender field holds beside its NUL.
        S().lastPartner = Text(hsz1).substr(0, 31);
        S().last.sender.clear();
        return nullptr;
    case XTYP_CONNECT:
        // For a connect the first handle is the topic; equal handles compare as 0, and only the
        // common topic is accepted.
        return reinterpret_cast<HDDEDATA>(std::uintptr_t(DdeCmpStringHandles(hsz1, S().topic) == 0 ? 1 : 0));
    case XTYP_POKE: return OnPoke(conv, format, data);
    default: return nullptr;
    }
}

// One transaction with a service on a topic: 0 when acknowledged, else 1.
int Transact(const std::string& service, HSZ topic, UINT type, UINT format, const void* data, DWORD size) {
    DdeState& s = S();
    if (!s.instance) return 1;
    HSZ target = DdeCreateStringHandle(s.instance, service.c_str(), CP_WINANSI);
    HCONV conv = target ? DdeConnect(s.instance, target, topic, nullptr) : nullptr;
    bool ok = false;
    if (conv) {
        // The topic's handle stands for the item too, as a partner finds the real item inside the
        // record.
        HDDEDATA d = DdeCreateDataHandle(s.instance, data, size, 0, topic, format, 0);
        DWORD result = 0;
        // A length of -1 says that the first argument is a data handle and not a pointer. The call
        // is synchronous and may hold the caller for up to 60000 ms.
        ok = d && DdeClientTransaction(d, DWORD(-1), conv, topic, format, type, 60000, &result) != nullptr;
        DdeDisconnect(conv);
    }
    if (target) DdeFreeStringHandle(s.instance, target);
    return ok ? 0 : 1;
}

}  // namespace

bool ProjectDdeActivity() { return S().activity; }
void ClearProjectDdeActivity() { S().activity = false; }

int ProjectDdePoke(const std::string& service, const std::string& item, const std::string& argument) {
    // Cleared before sending, so that a mark found afterwards comes from a callback since this
    // poke began.
    ClearProjectDdeActivity();
    // Our own service name goes in the sender field, the one OnPoke checks in records coming the
    // other way.
    const std::vector<unsigned char> record = WriteLinkMessage({S().ownName, item, argument});
    return Transact(service, S().topic, XTYP_POKE, kLinkFormat, record.data(), DWORD(record.size()));
}

int ProjectDdeExecute(const std::string& service, const std::string& text) {
    // The size counts the closing NUL: "abc" is sent as 4 bytes.
    return Transact(service, S().system, XTYP_EXECUTE, 1, text.c_str(), DWORD(text.size() + 1));
}

int ProjectDdeInit(const char* serviceName) {
    DdeState& s = S();
    // A second call while the server runs succeeds and keeps the first service name.
    if (s.instance) return 0;
    if (DdeInitialize(&s.instance, ProjectDdeCallback, APPCLASS_STANDARD | APPCMD_FILTERINITS, 0) != DMLERR_NO_ERROR) {
        // Back to 0, so that later calls see no running server.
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
    if (!Slot()) return;
    DdeState& s = S();
    if (s.instance) {
        for (HSZ* h : {&s.service, &s.topic, &s.system}) {
            if (*h) DdeFreeStringHandle(s.instance, *h);
            *h = nullptr;
        }
        // The string handles are freed first, as they need the instance. The state is deleted only
        // afterwards, so a callback during the shutdown still finds it; the emptied slot makes a
        // second call return at once.
        DdeUninitialize(s.instance);
    }
    delete Slot();
    Slot() = nullptr;
}

}  // namespace prj
