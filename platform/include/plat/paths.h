#pragma once
// Paths: both separators accepted, a lookup that falls back to a case-insensitive match of
// each component, and the program's and the user's folders.
#include <string>
#include "plat/types.h"

namespace plat {

constexpr int MAX_PATH = 260;

// "\" becomes "/"; a drive prefix such as "c:" is dropped; repeated separators collapse.
PLAT_API std::string NormalizePath(const std::string& path);
// The path of an existing file or folder, matching each component without case when the exact
// spelling does not exist; empty when nothing matches.
PLAT_API std::string FindPathNoCase(const std::string& path);
// As FindPathNoCase, or the normalised path itself when nothing matches (for creating files).
PLAT_API std::string ResolvePath(const std::string& path);
PLAT_API bool FileExists(const std::string& path);  // after ResolvePath
PLAT_API bool DirectoryExists(const std::string& path);

PLAT_API std::string ProgramFolder();  // folder of the running program
PLAT_API std::string ProgramPath();    // the running program
PLAT_API std::string
UserConfigFolder();  // $BREVINOR_CONFIG_HOME, else $XDG_CONFIG_HOME/brevinor, else ~/.config/brevinor
PLAT_API std::string UserHomeFolder();     // $HOME
PLAT_API std::string InstallDataFolder();  // <program folder>/../share/brevinor
// The "Windows directory" where profile files without a folder live: the user's config folder.
PLAT_API UINT GetWindowsDirectory(char* buf, UINT size);
PLAT_API std::string WindowsDirectory();
PLAT_API DWORD GetCurrentDirectory(DWORD size, char* buf);
[[nodiscard]] PLAT_API BOOL SetCurrentDirectory(const char* path);
PLAT_API DWORD GetTempPath(DWORD size, char* buf);
PLAT_API DWORD GetEnvironmentVariable(const char* name, char* buf, DWORD size);

// Folder and file-name pieces, both separators.
PLAT_API std::string PathDirectory(const std::string& path);  // without the final separator
PLAT_API std::string PathFileName(const std::string& path);
PLAT_API std::string PathExtension(const std::string& path);  // with the dot, or empty
PLAT_API std::string PathJoin(const std::string& dir, const std::string& name);
PLAT_API bool PathIsAbsolute(const std::string& path);

}  // namespace plat
