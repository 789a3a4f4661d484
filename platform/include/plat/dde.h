#pragma once
// DDE as an in-process conversation bus: the libraries of one process (and so of one user)
// register service names, connect to each other's services on a topic and poke data items,
// with the DDE management library's functions, flags and numbers. Nothing leaves the
// process. Callbacks run at once in the calling thread, as a sent message does.
#include "plat/types.h"

namespace plat {

struct DdeStringObj;
using HSZ = DdeStringObj*;
struct DdeConvObj;
using HCONV = DdeConvObj*;
struct DdeDataObj;
using HDDEDATA = DdeDataObj*;
using ULONG_PTR = std::uintptr_t;

using PFNCALLBACK = HDDEDATA (*)(UINT type, UINT fmt, HCONV conv, HSZ hsz1, HSZ hsz2, HDDEDATA data, ULONG_PTR data1,
                                 ULONG_PTR data2);

// Transaction types (the flag bits are part of the numbers, as in the management library).
enum : UINT {
    XTYP_CONNECT = 0x1062,  // hsz1 topic, hsz2 service: a non-zero answer accepts
    XTYP_CONNECT_CONFIRM = 0x8072,
    XTYP_DISCONNECT = 0x80C2,
    XTYP_EXECUTE = 0x4050,   // hsz1 topic, the data a command text: answers as a poke
    XTYP_POKE = 0x4090,      // hsz1 topic, hsz2 item: answers DDE_FACK, DDE_FBUSY or DDE_FNOTPROCESSED
    XTYP_REGISTER = 0x80A2,  // hsz1 the service's base name, hsz2 its instance name
    XTYP_UNREGISTER = 0x80D2,
};
// Answers of a poke, as data handle values.
inline HDDEDATA const DDE_FACK = reinterpret_cast<HDDEDATA>(std::uintptr_t(0x8000));
inline HDDEDATA const DDE_FBUSY = reinterpret_cast<HDDEDATA>(std::uintptr_t(0x4000));
inline HDDEDATA const DDE_FNOTPROCESSED = nullptr;
// The result word of DdeClientTransaction.
enum : DWORD { DDE_FACK_BIT = 0x8000, DDE_FBUSY_BIT = 0x4000 };

// DdeInitialize flags.
enum : DWORD {
    APPCLASS_STANDARD = 0x00000000,
    APPCMD_FILTERINITS = 0x00000020,
    CBF_SKIP_REGISTRATIONS = 0x00080000,
    CBF_SKIP_UNREGISTRATIONS = 0x00100000
};
// DdeNameService commands.
enum : UINT { DNS_REGISTER = 0x0001, DNS_UNREGISTER = 0x0002 };
// Code pages of string handles: texts are bytes here, the number is kept for the callers.
enum : int { CP_WINANSI = 1004 };
// Errors.
enum : UINT {
    DMLERR_NO_ERROR = 0,
    DMLERR_DLL_NOT_INITIALIZED = 0x4003,
    DMLERR_INVALIDPARAMETER = 0x4006,
    DMLERR_NO_CONV_ESTABLISHED = 0x400A,
    DMLERR_NOTPROCESSED = 0x4009,
    DMLERR_BUSY = 0x4001,
    DMLERR_SERVER_DIED = 0x400E
};
// Transaction time-out that makes a transaction asynchronous (not offered by the bus).
constexpr DWORD TIMEOUT_ASYNC = 0xFFFFFFFFu;

// An instance per library (0 in *inst asks for a new one). Returns DMLERR_NO_ERROR.
[[nodiscard]] PLAT_API UINT DdeInitialize(DWORD* inst, PFNCALLBACK callback, DWORD flags, DWORD reserved);
// Ends the instance: its services, conversations, string and data handles go.
PLAT_API BOOL DdeUninitialize(DWORD inst);
PLAT_API UINT DdeGetLastError(DWORD inst);

// String handles compare without case, like atoms. Each create adds a reference to the text.
[[nodiscard]] PLAT_API HSZ DdeCreateStringHandle(DWORD inst, const char* text, int codePage);
PLAT_API BOOL DdeFreeStringHandle(DWORD inst, HSZ hsz);
PLAT_API BOOL DdeKeepStringHandle(DWORD inst, HSZ hsz);
// The text, cut to max - 1 bytes; its length, or the length needed when buf is null.
PLAT_API DWORD DdeQueryString(DWORD inst, HSZ hsz, char* buf, DWORD max, int codePage);
PLAT_API int DdeCmpStringHandles(HSZ a, HSZ b);

// Registers or unregisters a service of the instance; the other instances hear of it
// (XTYP_REGISTER / XTYP_UNREGISTER) unless they skip registrations. Non-null when done.
PLAT_API HDDEDATA DdeNameService(DWORD inst, HSZ service, HSZ reserved, UINT cmd);

// A conversation with the instance that registered the service and accepts the topic.
[[nodiscard]] PLAT_API HCONV DdeConnect(DWORD inst, HSZ service, HSZ topic, const void* context);
PLAT_API BOOL DdeDisconnect(HCONV conv);

// Data handles hold a copy of the bytes.
[[nodiscard]] PLAT_API HDDEDATA DdeCreateDataHandle(DWORD inst, const void* src, DWORD size, DWORD offset, HSZ item,
                                                    UINT fmt, UINT cmd);
PLAT_API DWORD DdeGetData(HDDEDATA data, void* dst, DWORD max, DWORD offset);  // null dst: the size
PLAT_API BOOL DdeFreeDataHandle(HDDEDATA data);

// A client's transaction. XTYP_POKE and XTYP_EXECUTE are carried: `data` is a data handle when
// size is (DWORD)-1, else the bytes. Non-null when the server acknowledged; *result gets
// DDE_FACK_BIT or DDE_FBUSY_BIT (0 when not processed).
[[nodiscard]] PLAT_API HDDEDATA DdeClientTransaction(const void* data, DWORD size, HCONV conv, HSZ item, UINT fmt,
                                                     UINT type, DWORD timeoutMs, DWORD* result);

// Who is at the other end: true when the client of the conversation registered the service
// (without case). A server holds a partner to the name its records give with it; nothing
// outside the process is on the bus.
PLAT_API BOOL DdeClientRegistered(HCONV conv, const char* service);

// Test support: ends every instance.
PLAT_API void ResetDdeForTests();

}  // namespace plat
