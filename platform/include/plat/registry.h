#pragma once
// The registry store. Its machine part ships with the installation (etc/brevinor/machine.reg
// beside the program's folder) and is read-only to the suite; its user part lives in the
// user's configuration folder (user.reg) and is written at once on every change.
// Both are text files of the layer's own format: "[key path]" lines and
// "name"=value lines, value "text" (with \\ and \" escaped), dword:hex, or hex:bytes.
#include <string>
#include "plat/types.h"

namespace plat {

using HKEY = struct RegKeyObj*;
using LSTATUS = LONG;
inline HKEY const HKEY_CLASSES_ROOT = reinterpret_cast<HKEY>(std::uintptr_t(0x80000000u));
inline HKEY const HKEY_CURRENT_USER = reinterpret_cast<HKEY>(std::uintptr_t(0x80000001u));
inline HKEY const HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(std::uintptr_t(0x80000002u));

enum : LSTATUS {
    ERROR_SUCCESS = 0,
    ERROR_FILE_NOT_FOUND = 2,
    ERROR_ACCESS_DENIED = 5,
    ERROR_INVALID_HANDLE = 6,
    ERROR_MORE_DATA = 234,
    ERROR_NO_MORE_ITEMS = 259
};
enum : DWORD { REG_NONE = 0, REG_SZ = 1, REG_EXPAND_SZ = 2, REG_BINARY = 3, REG_DWORD = 4 };
enum : DWORD {
    KEY_QUERY_VALUE = 0x0001,
    KEY_SET_VALUE = 0x0002,
    KEY_READ = 0x20019,
    KEY_WRITE = 0x20006,
    KEY_ALL_ACCESS = 0xF003F
};

// Key paths use "\" (and accept "/"); names compare without case.
[[nodiscard]] PLAT_API LSTATUS RegOpenKeyEx(HKEY parent, const char* subKey, DWORD options, DWORD access, HKEY* out);
[[nodiscard]] PLAT_API LSTATUS RegCreateKeyEx(HKEY parent, const char* subKey, DWORD reserved, char* cls, DWORD options,
                                              DWORD access, void* security, HKEY* out, DWORD* disposition);
PLAT_API LSTATUS RegCloseKey(HKEY key);
// `size` is in bytes and includes the terminator of a text; ERROR_MORE_DATA when it is short.
[[nodiscard]] PLAT_API LSTATUS RegQueryValueEx(HKEY key, const char* name, DWORD* reserved, DWORD* type, BYTE* data,
                                               DWORD* size);
[[nodiscard]] PLAT_API LSTATUS RegSetValueEx(HKEY key, const char* name, DWORD reserved, DWORD type, const BYTE* data,
                                             DWORD size);
PLAT_API LSTATUS RegDeleteValue(HKEY key, const char* name);
PLAT_API LSTATUS RegDeleteKey(HKEY parent, const char* subKey);
PLAT_API LSTATUS RegEnumValue(HKEY key, DWORD index, char* name, DWORD* nameSize, DWORD* reserved, DWORD* type,
                              BYTE* data, DWORD* dataSize);
PLAT_API LSTATUS RegEnumKeyEx(HKEY key, DWORD index, char* name, DWORD* nameSize, DWORD* reserved, char* cls,
                              DWORD* clsSize, void* lastWrite);

// Where the two parts live (tests point them at their own folders; empty restores the default).
PLAT_API void SetRegistryFiles(const std::string& machineFile, const std::string& userFile);
PLAT_API std::string MachineRegistryFile();
PLAT_API std::string UserRegistryFile();

}  // namespace plat

namespace plat {

// The value "Home Dir" of the product's per-user Directories key (the user's home folder of the
// suite, kept by the desktop shell); empty when the key or a text value is missing.
PLAT_API std::string ProductHomeDir();

}  // namespace plat
