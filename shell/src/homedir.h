#pragma once
// The user's home directory, its setup files from the installation, the profile stamp and
// the session project file.
#include <functional>
#include <string>

namespace shell {

// Installation paths, derived from the installed data folder.
struct InstallPaths {
    std::string root;     // ends with a separator
    std::string homeset;  // root + support/kvd/homeset/
};
InstallPaths GetInstallPaths();

std::string ReadHomeDir();
void ForgetHomeDir();
// The dialog that asks for a home directory on a first start; false when cancelled. Tests
// and the application may replace it.
using HomeDirAsker = std::function<bool(std::string& dir)>;
void SetHomeDirAsker(HomeDirAsker asker);
bool HasHomeDirAsker();

// 1 when the home directory is ready (profileOut = the application profile), 0 to end start-up.
[[nodiscard]] int SetupHomeDirectory(const std::string& programBase, std::string* profileOut);

// Writes "LastAccessed" and reads it back; false (after the warning) when the profile did not keep it.
bool StampLastAccessed(const std::string& profile);

// The session project in the work directory (or the temporary directory); 1 when a file exists
// afterwards.
[[nodiscard]] int WriteSessionProject(const std::string& profile, std::string& path, bool force);
// True when the path names a session project file (its name is "%session.ssp", any case).
bool IsSessionProjectPath(const std::string& path);

}  // namespace shell
