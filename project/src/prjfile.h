#pragma once
// The project file (".ssp"): written whole when a project is created, modified, copied,
// archived, renamed or imported; single keys and sections written afterwards through the
// private-profile functions; read line by line when a project opens.
#include <ctime>
#include <cerrno>
#include <string>
#include <vector>

namespace prj {

constexpr const char* kProjectRelease = "4.0";
constexpr int kProjectVersion = 40;
constexpr size_t kLineLimit = 599;   // the line readers take 600 characters with the end
constexpr size_t kValueLimit = 259;  // the profile readers take 260 with the end
constexpr int kMaxListedKeys = 255;  // SearchPath0 .. SearchPath254, PdfFiles0 .. PdfFiles254

// Month/day/two-digit year and hours:minutes:seconds, one blank between.
std::string ProjectDateTime(std::time_t when);

// The values of a file written whole.
struct WholeProjectFile {
    std::string name, topLevel, location;
    int simulator = 0;
    std::string searchPath0;  // written only when set (the import writer)
};
std::string WholeProjectFileText(const WholeProjectFile& v, std::time_t now);
// Replaces the file; false when it could not be written.
[[nodiscard]] bool WriteWholeProjectFile(const std::string& path, const WholeProjectFile& v);
// The file of a schematic imported as a project: named after the file, the schematic in the
// location, simulator 0, and the location's parent folder as its one search path.
[[nodiscard]] bool WriteNewProjectFile(const std::string& projectPath, const std::string& location);

// What the project document reads from the file, key by key from the start of each line.
struct ProjectFileContents {
    bool hasVersion = false;
    unsigned version = 0;
    std::string name, dateCreated, topLevel, location, owner, relativePath;
    bool hasSimulator = false;  // a "Simulator=" line with a number was read
    unsigned simulator = 0;
    bool hasLocation = false, hasOwner = false;
    std::vector<std::string> reopen;  // "[MRU List]": the part before "=" of each later line
};
// `readSimulator` is false for the session project, whose simulator key is not taken.
[[nodiscard]] bool ReadProjectFile(const std::string& path, ProjectFileContents* out, bool readSimulator = true);

// "[Search Paths]": SearchPath0 up to the first missing or empty key.
std::vector<std::string> ReadSearchPaths(const std::string& projectFile);
// False when a key could not be written (the others are written all the same).
bool WriteSearchPaths(const std::string& projectFile, const std::vector<std::string>& paths);
// "PdfFiles": PdfFiles0 up to the first missing or empty key.
std::vector<std::string> ReadPdfList(const std::string& projectFile);

// Every key of section "Project" but the owner and the recovery mark, then the search paths.
struct ProjectKeys {
    std::string name, dateCreated, topLevel, location, relativePath;
    int simulator = 0;
};
bool UpdateProjectKeys(const std::string& projectFile, const ProjectKeys& k,
                       const std::vector<std::string>& searchPaths, std::time_t now);

// Single keys of a file, read and written through the profile functions.
std::string ProjectKey(const std::string& projectFile, const char* section, const char* key,
                       size_t limit = kValueLimit);
// False when the key could not be written, with the system's cause in errno.
bool WriteProjectKey(const std::string& projectFile, const char* section, const char* key, const char* value);

// The outcome of the key writes of one operation: the cause of the first that failed.
class KeyWrites {
public:
    // Takes one write's result and gives it back.
    bool operator()(bool written) {
        if (!written && m_error == 0) m_error = errno ? errno : EIO;
        return written;
    }
    bool Failed() const { return m_error != 0; }
    int Error() const { return m_error; }

private:
    int m_error = 0;
};

// What the user is told when the project file could not be updated: the project's words, the
// file and what the system said.
std::string UpdateFailureText(const std::string& projectFile, int error);

// The top-level schematic's folder relative to the project's location: the shared leading
// folders dropped (case-blind), one "../" per folder left in the location, then the rest of
// the schematic's folder, ending with a separator; empty when the first folders differ.
std::string RelativePath(const std::string& schematicDir, const std::string& location);

}  // namespace prj
