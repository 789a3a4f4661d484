// The DDE link of the editor: a server on the editors' common topic that takes the pokes of the
// simulator it is linked with, and a client that pokes LinkMessage records to other services.
#include <strings.h>

#include <cstring>
#include <string>

#include "eddde.h"
#include "edio.h"
#include "ipc.h"
#include "plat/dde.h"
#include "plat/window.h"

using namespace plat;

const char* const LINK_TOPIC = "GRAVLIN_LINK";

namespace {

// Byte offsets in the record: 32 bytes each for sender and command, and the remaining 132 of the
// 196 for the argument.
constexpr int kSender = 0, kCommand = 32, kArgument = 64;

// A zero `inst` means that no link runs. The two buffers live here because messages to the frame
// carry pointers into them.
struct Link {
    DWORD inst = 0;
    HSZ service = nullptr, topic = nullptr;
    std::string name;
    char received[LINK_RECORD_SIZE] = {};
    char registered[32] = {};
} g;

// A text field of a record: at most the field's size less one, always terminated.
std::string Field(const char* record, int offset, int size) {
    return std::string(record + offset, strnlen(record + offset, std::size_t(size - 1)));
}

// Writes no end mark when the text fills the field, so the record must come in zeroed, as
// io_dde_send provides it. A sender is cut to 31 characters.
void Put(char* record, int offset, int size, const char* text) {
    std::strncpy(record + offset, text ? text : "", std::size_t(size - 1));
}

struct Command {
    const char* word;
    std::uint16_t code;
};
constexpr Command kCommands[] = {
    {"LOAD_LUVANNE_FILE", PRIV_LOAD_FILE}, {"APPLICATION_BUSY", PRIV_BUSY}, {"SYNC_APPLICATION", PRIV_SYNC}};

// Only the simulator of the link's row may poke, and only "SYNC_APPLICATION" while the link is
// off (it is what switches the link on).
bool FromLinkedPeer(const std::string& sender, std::uint16_t code) {
    // The row is looked up at each poke, so a new choice of simulator takes effect at once. A row
    // without a service name turns the poke away.
    const char* service = ipc_sim_field(ipc_sim_choice(), &SimulatorRecord::service);
    if (!service || strcasecmp(service, sender.c_str()) != 0) return false;
    return code == PRIV_SYNC || ipc_get_sync();
}

HDDEDATA Poke(UINT fmt, HDDEDATA data) {
    if (fmt != LINK_FORMAT) return DDE_FNOTPROCESSED;
    // A poke shorter than the record must not leave bytes of the previous one behind it.
    std::memset(g.received, 0, sizeof g.received);
    DdeGetData(data, g.received, LINK_RECORD_SIZE, 0);
    const std::string sender = Field(g.received, kSender, 32), command = Field(g.received, kCommand, 32);
    // The argument stays inside the record: its last byte ends it.
    g.received[LINK_RECORD_SIZE - 1] = 0;
    Canvas* frame = io_frame_canvas();
    if (frame && frame->window && !IsWindow(frame->window)) return DDE_FNOTPROCESSED;
    for (const Command& c : kCommands) {
        // Command words match exactly, case included, unlike the service names.
        if (command != c.word) continue;
        if (!FromLinkedPeer(sender, c.code)) return DDE_FNOTPROCESSED;
        // Sent and not posted: the argument points into g.received, which the next poke
        // overwrites.
        if (frame && frame->window)
            SendMessage(frame->window, WM_CANVAS_PRIVATE, c.code, LPARAM(g.received + kArgument));
        return DDE_FACK;
    }
    return DDE_FNOTPROCESSED;
}

// For a connection `a` is the topic asked for; for a registration it is the name of the service
// that has appeared.
HDDEDATA Callback(UINT type, UINT fmt, HCONV, HSZ a, HSZ, HDDEDATA data, ULONG_PTR, ULONG_PTR) {
    switch (type) {
    case XTYP_CONNECT: return DdeCmpStringHandles(a, g.topic) == 0 ? DDE_FACK : nullptr;
    case XTYP_POKE: return Poke(fmt, data);
    case XTYP_REGISTER: {
        // The message below is posted and handled after this callback has returned, so the name
        // needs a buffer that outlives it.
        DdeQueryString(g.inst, a, g.registered, sizeof g.registered, CP_WINANSI);
        g.received[0] = 0;
        Canvas* frame = io_frame_canvas();
        if (frame && frame->window && IsWindow(frame->window))
            PostMessage(frame->window, WM_CANVAS_PRIVATE, PRIV_REGISTERED, LPARAM(g.registered));
        return nullptr;
    }
    default: return nullptr;
    }
}

}  // namespace

int io_dde_start(const char* service) {
    // Starting again replaces a running link, for instance to change the service name.
    if (g.inst) io_dde_end();
    if (DdeInitialize(&g.inst, Callback, APPCMD_FILTERINITS, 0) != DMLERR_NO_ERROR) {
        g.inst = 0;
        return 1;
    }
    g.service = DdeCreateStringHandle(g.inst, service, CP_WINANSI);
    DdeNameService(g.inst, g.service, nullptr, DNS_REGISTER);
    // Leaves room for the end mark in the 32-byte sender field.
    g.name = std::string(service ? service : "").substr(0, 31);
    g.topic = DdeCreateStringHandle(g.inst, LINK_TOPIC, CP_WINANSI);
    return 0;
}

// Opens a conversation for this one record and closes it again, so no connection is kept between
// sends.
int io_dde_send(const char* service, const char* command, const char* argument) {
    if (!g.inst) return 1;
    HSZ target = DdeCreateStringHandle(g.inst, service, CP_WINANSI);
    HCONV conv = DdeConnect(g.inst, target, g.topic, nullptr);
    if (!conv) {
        DdeFreeStringHandle(g.inst, target);
        return 1;
    }
    char record[LINK_RECORD_SIZE] = {};
    Put(record, kSender, 32, g.name.c_str());
    Put(record, kCommand, 32, command);
    Put(record, kArgument, LINK_RECORD_SIZE - kArgument, argument);
    HDDEDATA d = DdeCreateDataHandle(g.inst, record, LINK_RECORD_SIZE, 0, g.topic, LINK_FORMAT, 0);
    DWORD result = 0;
    // The data goes in as a handle, which the length of -1 tells DDEML. The call blocks until the
    // other side answers, for at most 60 seconds.
    const bool ok = d && DdeClientTransaction(d, DWORD(-1), conv, g.topic, LINK_FORMAT, XTYP_POKE, 60000, &result);
    DdeDisconnect(conv);
    DdeFreeStringHandle(g.inst, target);
    return ok ? 0 : 1;
}

// Connects and hangs up at once; no record is sent.
bool io_dde_peer(const char* service) {
    if (!g.inst) return false;
    HSZ target = DdeCreateStringHandle(g.inst, service, CP_WINANSI);
    HCONV conv = DdeConnect(g.inst, target, g.topic, nullptr);
    if (conv) DdeDisconnect(conv);
    DdeFreeStringHandle(g.inst, target);
    return conv != nullptr;
}

// The string handles belong to the instance, so they are freed before it ends. The fresh Link sets
// `inst` to zero, which makes a second call do nothing.
int io_dde_end() {
    if (!g.inst) return 0;
    DdeFreeStringHandle(g.inst, g.service);
    DdeFreeStringHandle(g.inst, g.topic);
    DdeUninitialize(g.inst);
    g = Link{};
    return 0;
}
