// The in-process DDE bus. Every handle is checked against the live set before use, so a
// handle kept past DdeUninitialize or DdeFreeDataHandle is refused, never followed.
#include "plat/dde.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace plat {

struct DdeStringObj {
    std::string text;  // as first created
    int refs = 0;
};
struct DdeDataObj {
    std::vector<unsigned char> bytes;
    HSZ item = nullptr;
    UINT fmt = 0;
    DWORD owner = 0;
};
struct DdeConvObj {
    DWORD client = 0, server = 0;
    HSZ service = nullptr, topic = nullptr;
};

namespace {

struct Instance {
    PFNCALLBACK callback = nullptr;
    DWORD flags = 0;
    UINT lastError = DMLERR_NO_ERROR;
    std::vector<HSZ> services;
};

struct Bus {
    DWORD nextId = 1;
    std::map<DWORD, Instance> instances;
    std::map<std::string, std::unique_ptr<DdeStringObj>> strings;  // by lower-case text
    std::set<const DdeStringObj*> liveStrings;
    std::set<DdeDataObj*> data;
    std::set<DdeConvObj*> convs;
};

Bus& B() {
    static Bus bus;
    return bus;
}

std::string Lower(const std::string& s) {
    std::string out = s;
    for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool LiveString(HSZ h) { return h && B().liveStrings.count(h); }

Instance* Find(DWORD inst) {
    auto it = B().instances.find(inst);
    return it == B().instances.end() ? nullptr : &it->second;
}

bool LiveConv(HCONV c) { return c && B().convs.count(c); }
bool LiveData(HDDEDATA d) { return d && d != DDE_FACK && d != DDE_FBUSY && B().data.count(d); }

void AddRef(HSZ h) { ++h->refs; }
void Release(HSZ h) {
    if (!LiveString(h) || --h->refs > 0) return;
    B().liveStrings.erase(h);
    B().strings.erase(Lower(h->text));
}

HDDEDATA Call(DWORD inst, UINT type, UINT fmt, HCONV conv, HSZ a, HSZ b, HDDEDATA data) {
    Instance* i = Find(inst);
    if (!i || !i->callback) return nullptr;
    return i->callback(type, fmt, conv, a, b, data, 0, 0);
}

// Tells every other instance that `inst` registered or unregistered `service`.
void Announce(DWORD inst, HSZ service, UINT type) {
    const DWORD skip = type == XTYP_REGISTER ? CBF_SKIP_REGISTRATIONS : CBF_SKIP_UNREGISTRATIONS;
    std::vector<DWORD> others;
    for (auto& [id, i] : B().instances)
        if (id != inst && !(i.flags & skip)) others.push_back(id);
    for (DWORD id : others)
        if (LiveString(service)) Call(id, type, 0, nullptr, service, service, nullptr);
}

void EndConv(HCONV c, bool tellServer) {
    if (!LiveConv(c)) return;
    DWORD server = c->server;
    HSZ service = c->service, topic = c->topic;
    B().convs.erase(c);
    if (tellServer) Call(server, XTYP_DISCONNECT, 0, nullptr, nullptr, nullptr, nullptr);
    Release(service);
    Release(topic);
    delete c;
}

}  // namespace

UINT DdeInitialize(DWORD* inst, PFNCALLBACK callback, DWORD flags, DWORD) {
    if (!inst || !callback) return DMLERR_INVALIDPARAMETER;
    if (*inst) {
        Instance* i = Find(*inst);
        if (!i) return DMLERR_INVALIDPARAMETER;
        i->callback = callback;
        i->flags = flags;
        return DMLERR_NO_ERROR;
    }
    const DWORD id = B().nextId++;
    B().instances[id] = Instance{callback, flags, DMLERR_NO_ERROR, {}};
    *inst = id;
    return DMLERR_NO_ERROR;
}

BOOL DdeUninitialize(DWORD inst) {
    Instance* i = Find(inst);
    if (!i) return 0;
    std::vector<HSZ> services = i->services;
    for (HSZ s : services) DdeNameService(inst, s, nullptr, DNS_UNREGISTER);
    std::vector<HCONV> convs;
    for (HCONV c : B().convs)
        if (c->client == inst || c->server == inst) convs.push_back(c);
    for (HCONV c : convs) EndConv(c, LiveConv(c) && c->client == inst);
    for (auto it = B().data.begin(); it != B().data.end();) {
        if ((*it)->owner == inst) {
            if (LiveString((*it)->item)) Release((*it)->item);
            delete *it;
            it = B().data.erase(it);
        } else {
            ++it;
        }
    }
    B().instances.erase(inst);
    return 1;
}

UINT DdeGetLastError(DWORD inst) {
    Instance* i = Find(inst);
    if (!i) return DMLERR_DLL_NOT_INITIALIZED;
    UINT e = i->lastError;
    i->lastError = DMLERR_NO_ERROR;
    return e;
}

HSZ DdeCreateStringHandle(DWORD inst, const char* text, int) {
    if (!Find(inst) || !text) return nullptr;
    auto& slot = B().strings[Lower(text)];
    if (!slot) {
        slot = std::make_unique<DdeStringObj>(DdeStringObj{text, 0});
        B().liveStrings.insert(slot.get());
    }
    AddRef(slot.get());
    return slot.get();
}

BOOL DdeFreeStringHandle(DWORD inst, HSZ hsz) {
    if (!Find(inst) || !LiveString(hsz)) return 0;
    Release(hsz);
    return 1;
}

BOOL DdeKeepStringHandle(DWORD inst, HSZ hsz) {
    if (!Find(inst) || !LiveString(hsz)) return 0;
    AddRef(hsz);
    return 1;
}

DWORD DdeQueryString(DWORD inst, HSZ hsz, char* buf, DWORD max, int) {
    if (!Find(inst) || !LiveString(hsz)) return 0;
    const std::string& t = hsz->text;
    if (!buf) return DWORD(t.size());
    if (max == 0) return 0;
    const DWORD n = std::min<DWORD>(DWORD(t.size()), max - 1);
    std::memcpy(buf, t.data(), n);
    buf[n] = 0;
    return n;
}

int DdeCmpStringHandles(HSZ a, HSZ b) {
    // Handles of one text are one handle; the order is that of the texts without case.
    if (a == b) return 0;
    if (!a) return -1;
    if (!b) return 1;
    int c = Lower(a->text).compare(Lower(b->text));
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

HDDEDATA DdeNameService(DWORD inst, HSZ service, HSZ, UINT cmd) {
    Instance* i = Find(inst);
    if (!i || !LiveString(service)) return nullptr;
    auto at = std::find(i->services.begin(), i->services.end(), service);
    if (cmd & DNS_REGISTER) {
        if (at == i->services.end()) {
            AddRef(service);
            i->services.push_back(service);
        }
        Announce(inst, service, XTYP_REGISTER);
        return DDE_FACK;
    }
    if (cmd & DNS_UNREGISTER) {
        if (at == i->services.end()) return nullptr;
        i->services.erase(at);
        Announce(inst, service, XTYP_UNREGISTER);
        Release(service);
        return DDE_FACK;
    }
    return nullptr;
}

HCONV DdeConnect(DWORD inst, HSZ service, HSZ topic, const void*) {
    Instance* client = Find(inst);
    if (!client) return nullptr;
    if (!LiveString(service) || !LiveString(topic)) {
        client->lastError = DMLERR_INVALIDPARAMETER;
        return nullptr;
    }
    std::vector<DWORD> servers;
    for (auto& [id, i] : B().instances)
        for (HSZ s : i.services)
            if (DdeCmpStringHandles(s, service) == 0) servers.push_back(id);
    for (DWORD server : servers) {
        if (!Find(server) || !LiveString(service) || !LiveString(topic)) break;
        if (!Call(server, XTYP_CONNECT, 0, nullptr, topic, service, nullptr)) continue;
        if (!Find(inst) || !Find(server)) return nullptr;
        auto* c = new DdeConvObj{inst, server, service, topic};
        AddRef(service);
        AddRef(topic);
        B().convs.insert(c);
        Call(server, XTYP_CONNECT_CONFIRM, 0, c, topic, service, nullptr);
        if (LiveConv(c)) return c;
        return nullptr;
    }
    if (Instance* i = Find(inst)) i->lastError = DMLERR_NO_CONV_ESTABLISHED;
    return nullptr;
}

BOOL DdeDisconnect(HCONV conv) {
    if (!LiveConv(conv)) return 0;
    EndConv(conv, true);
    return 1;
}

HDDEDATA DdeCreateDataHandle(DWORD inst, const void* src, DWORD size, DWORD offset, HSZ item, UINT fmt, UINT) {
    if (!Find(inst)) return nullptr;
    auto* d = new DdeDataObj;
    d->bytes.assign(size_t(offset) + size, 0);
    if (src && size) std::memcpy(d->bytes.data() + offset, src, size);
    d->fmt = fmt;
    d->owner = inst;
    if (LiveString(item)) {
        d->item = item;
        AddRef(item);
    }
    B().data.insert(d);
    return d;
}

DWORD DdeGetData(HDDEDATA data, void* dst, DWORD max, DWORD offset) {
    if (!LiveData(data) || offset > data->bytes.size()) return 0;
    const DWORD avail = DWORD(data->bytes.size() - offset);
    if (!dst) return avail;
    const DWORD n = std::min(avail, max);
    std::memcpy(dst, data->bytes.data() + offset, n);
    return n;
}

BOOL DdeFreeDataHandle(HDDEDATA data) {
    if (!LiveData(data)) return 0;
    B().data.erase(data);
    if (LiveString(data->item)) Release(data->item);
    delete data;
    return 1;
}

HDDEDATA DdeClientTransaction(const void* data, DWORD size, HCONV conv, HSZ item, UINT fmt, UINT type, DWORD timeoutMs,
                              DWORD* result) {
    if (result) *result = 0;
    if (!LiveConv(conv)) return nullptr;
    const DWORD client = conv->client;
    Instance* ci = Find(client);
    if (!ci) return nullptr;
    if ((type != XTYP_POKE && type != XTYP_EXECUTE) || timeoutMs == TIMEOUT_ASYNC) {
        ci->lastError = DMLERR_INVALIDPARAMETER;
        return nullptr;
    }
    // The server gets a copy that the bus owns and frees after the call.
    HDDEDATA given = size == DWORD(-1) ? const_cast<HDDEDATA>(static_cast<const DdeDataObj*>(data)) : nullptr;
    if (size == DWORD(-1) && !LiveData(given)) {
        ci->lastError = DMLERR_INVALIDPARAMETER;
        return nullptr;
    }
    HDDEDATA copy = nullptr;
    if (given) {
        copy = DdeCreateDataHandle(client, given->bytes.data(), DWORD(given->bytes.size()), 0, item, fmt, 0);
        DdeFreeDataHandle(given);  // a handle handed to a transaction belongs to it
    } else {
        copy = DdeCreateDataHandle(client, data, data ? size : 0, 0, item, fmt, 0);
    }
    HDDEDATA answer = Call(conv->server, type, fmt, conv, conv->topic, type == XTYP_POKE ? item : nullptr, copy);
    DdeFreeDataHandle(copy);
    const DWORD flags = DWORD(reinterpret_cast<std::uintptr_t>(answer) & (DDE_FACK_BIT | DDE_FBUSY_BIT));
    if (result) *result = flags;
    if (flags & DDE_FACK_BIT) return DDE_FACK;
    if (Instance* i = Find(client)) i->lastError = flags & DDE_FBUSY_BIT ? DMLERR_BUSY : DMLERR_NOTPROCESSED;
    return nullptr;
}

BOOL DdeClientRegistered(HCONV conv, const char* service) {
    if (!LiveConv(conv) || !service || !*service) return 0;
    const Instance* client = Find(conv->client);
    if (!client) return 0;
    for (HSZ s : client->services)
        if (LiveString(s) && Lower(s->text) == Lower(service)) return 1;
    return 0;
}

void ResetDdeForTests() {
    std::vector<DWORD> ids;
    for (auto& [id, i] : B().instances) ids.push_back(id);
    for (DWORD id : ids) DdeUninitialize(id);
    B().liveStrings.clear();
    B().strings.clear();
}

}  // namespace plat
