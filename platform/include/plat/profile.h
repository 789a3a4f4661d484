#pragma once
// Private-profile (INI) functions with Windows' semantics: no stale read (outside a
// ProfileReadScope every call sees the file as it is now), every write reaches the file at
// once, section and key names compared without case, a null key deletes a section, a null
// value deletes a key, the file is created on the first write. A file name
// without a folder lies in the Windows directory (see paths.h).
#include <string>
#include "plat/types.h"

namespace plat {

// Copies the value (or the default) into buf, truncated to size - 1; returns the count
// copied. With a null section: the section names, each ended by NUL, the list ended by a
// second NUL; with a null key: the key names of the section in the same form.
PLAT_API DWORD GetPrivateProfileString(const char* section, const char* key, const char* def, char* buf, DWORD size,
                                       const char* file);
// The value's leading optionally signed decimal digits; the default when the key is missing.
PLAT_API UINT GetPrivateProfileInt(const char* section, const char* key, int def, const char* file);
[[nodiscard]] PLAT_API BOOL WritePrivateProfileString(const char* section, const char* key, const char* value,
                                                      const char* file);
// "key=value" lines of a section, each NUL-ended, then a final NUL.
PLAT_API DWORD GetPrivateProfileSection(const char* section, char* buf, DWORD size, const char* file);
[[nodiscard]] PLAT_API BOOL WritePrivateProfileSection(const char* section, const char* lines, const char* file);
PLAT_API DWORD GetPrivateProfileSectionNames(char* buf, DWORD size, const char* file);

// The user's win.ini in the Windows directory.
PLAT_API DWORD GetProfileString(const char* section, const char* key, const char* def, char* buf, DWORD size);
PLAT_API UINT GetProfileInt(const char* section, const char* key, int def);
[[nodiscard]] PLAT_API BOOL WriteProfileString(const char* section, const char* key, const char* value);

// While one lives on this thread, each settings file is looked at once and later reads use what
// that look found: for a run of reads that nothing in between can change (a graph's styles,
// one stat each otherwise). A write through these functions, on any thread, ends the reuse;
// writes always start from the file as it is. Scopes nest.
class PLAT_API ProfileReadScope {
public:
    ProfileReadScope();
    ~ProfileReadScope();
    ProfileReadScope(const ProfileReadScope&) = delete;
    ProfileReadScope& operator=(const ProfileReadScope&) = delete;
};

// Convenience for C++ callers: the value as a string (default when missing).
PLAT_API std::string ProfileString(const char* section, const char* key, const char* def, const char* file);

}  // namespace plat
