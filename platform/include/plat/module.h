#pragma once
// Libraries loaded by name, from the program's library folder only. "Schemar.dll",
// "schemar" and "SCHEMAR.DLL" all find lib/Schemar.so (or lib/libSchemar.so); a name with a
// folder is reduced to its file name. Decorated export names such as "_AttachDll@0" find the
// plain C symbol "AttachDll". Modules load with local symbol binding.
#include <string>
#include "plat/types.h"

namespace plat {

using FARPROC = void (*)();

[[nodiscard]] PLAT_API HMODULE LoadLibrary(const char* name);
PLAT_API BOOL FreeLibrary(HMODULE m);
[[nodiscard]] PLAT_API void* GetProcAddress(HMODULE m, const char* name);
PLAT_API DWORD GetModuleFileName(HMODULE m, char* buf, DWORD size);  // null: the program
PLAT_API std::string LastLoadError();  // why the last LoadLibrary or GetProcAddress failed
// The loaded module whose image holds the address (a plug-in finds itself so), or null.
PLAT_API HMODULE ModuleContaining(const void* address);

// The folder searched (default: <program folder>/../lib); tests point it elsewhere.
PLAT_API void SetLibraryFolder(const std::string& folder);
PLAT_API std::string LibraryFolder();
// The file a name maps to, or empty when none exists.
PLAT_API std::string ResolveModulePath(const char* name);
// "_AttachDll@0" -> "AttachDll"; plain names unchanged.
PLAT_API std::string UndecorateExportName(const char* name);

}  // namespace plat
