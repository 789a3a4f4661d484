/*
 * Names the project's work copies, leads their paths back to the user's files, and clears away
 * work folders and outputs. The ".~PT" mark ties the naming and mapping functions together:
 * WorkDirectoryFor writes it, while IsWorkFileName and MapWorkFileBack look for it. The deleting
 * functions put removal errors in a local error_code, so callers do not learn which files stayed.
 */
#include "workfiles.h"

#include <filesystem>

#include "plat/paths.h"
#include "prjutil.h"
#include "textfile.h"

namespace fs = std::filesystem;

namespace prj {

namespace {

const char* const kOutputExtensions[] = {".aud", ".ckt",   ".st%", ".log", ".por", ".var",
                                         ".dbg", ".xrdio", ".out", ".dsp", ".sph"};
// The list above plus ".sig" and ".erc"; DeleteOutputFiles goes by the shorter list and leaves
// those two.
const char* const kDeletedOutputs[] = {".sph", ".sig", ".aud",   ".ckt", ".st%", ".log", ".por",
                                       ".var", ".dbg", ".xrdio", ".out", ".dsp", ".erc"};
// ReadOnlyOutput reports the first hit in this order; ".ckt" and ".sph" are not tested.
const char* const kAnalysisOutputs[] = {".dbg", ".st%", ".log", ".aud", ".por", ".var", ".xrdio", ".out", ".dsp"};

}  // namespace

// The location must end with a separator: "/w/" and "lev" give "/w/lev.~PT".
std::string WorkDirectoryFor(const std::string& location, const std::string& name) { return location + name + ".~PT"; }

std::string WorkFileOf(const std::string& workDir, const std::string& path) {
    return WithSeparator(workDir) + FileNameOf(path);
}

bool IsWorkFileName(const std::string& path) { return path.find(".~PT") != std::string::npos; }

std::string MapWorkFileBack(const WorkFileMap& map, const std::string& path, bool* found) {
    if (found) *found = false;
    if (!IsWorkFileName(path)) return path;
    // A scan instead of a key lookup, because case and slash style may differ from the stored key.
    for (const auto& [work, file] : map)
        if (EqualNoCase(Slashes(work), Slashes(path))) {
            if (found) *found = true;
            return file;
        }
    std::string out;
    const std::vector<std::string> parts = SplitPathParts(path);
    for (size_t i = 0; i < parts.size(); ++i) {
        if (parts[i].find(".~PT") != std::string::npos) continue;
        // The index test keeps a leading slash when the first part is empty. "w/lev.~PT/amp.sch"
        // becomes "w/amp.sch".
        if (!out.empty() || i > 0) out += "/";
        out += parts[i];
    }
    return out;
}

bool IsOutputExtension(const std::string& path) {
    for (const char* e : kOutputExtensions)
        if (EndsWithNoCase(path, e)) return true;
    return false;
}

bool IsDeletedOutput(const std::string& path) {
    for (const char* e : kDeletedOutputs)
        if (EndsWithNoCase(path, e)) return true;
    return false;
}

std::string TemporaryDirectory() {
    char buf[4096] = {0};
    plat::GetTempPath(sizeof buf, buf);
    // The buffer starts zeroed, so an empty one means no path was delivered.
    return WithSeparator(buf[0] ? std::string(buf) : std::string("/tmp"));
}

bool RemoveWorkDirectory(const std::string& dir) {
    if (dir.empty()) return false;
    const std::string real = plat::FindPathNoCase(dir);
    std::error_code ec;
    // A folder that is not there counts as removed.
    if (real.empty()) return true;
    // Compares the folders themselves rather than their spelling, so a link to the temporary
    // directory is refused too.
    if (fs::equivalent(real, WithoutSeparator(TemporaryDirectory()), ec)) return false;
    // Links are tested separately because is_regular_file follows them; remove takes the link, not
    // its target. Subfolders are left, and the folder then stays as well, since remove needs it
    // empty. The true returned below only says that nothing was refused.
    for (const auto& e : fs::directory_iterator(real, ec))
        if (e.is_regular_file(ec) || e.is_symlink(ec)) fs::remove(e.path(), ec);
    fs::remove(real, ec);
    return true;
}

void DeleteOutputFiles(const std::string& dir, const std::string& base) {
    std::error_code ec;
    const std::string real = plat::FindPathNoCase(dir.empty() ? std::string(".") : dir);
    if (real.empty()) return;
    for (const auto& e : fs::directory_iterator(real, ec)) {
        const std::string name = e.path().filename().string();
        // The dot keeps other projects out: base "sys" matches "sys.log" but not "sys_top.log".
        if (!e.is_regular_file(ec) || !StartsWithNoCase(name, base + ".")) continue;
        if (IsOutputExtension(name)) fs::remove(e.path(), ec);
    }
}

std::string ReadOnlyOutput(const std::string& location, const std::string& name) {
    for (const char* e : kAnalysisOutputs) {
        const std::string p = location + name + e;
        if (IsReadOnlyFile(p)) return p;
    }
    return {};
}

}  // namespace prj
