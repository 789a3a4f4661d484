/*
 * Writes, reads and updates the text file that describes a project. A new file is composed as one
 * string and saved in one go, while later changes go key by key through the private-profile
 * functions, with the first failure kept in a KeyWrites and handed on in errno. Opening a project
 * scans the lines once by key, paying no heed to section headings until the MRU list starts.
 * Numbered lists such as the search paths are read back through the profile functions.
 */
#include "prjfile.h"

#include <cstdio>
#include <cstring>

#include "plat/profile.h"
#include "prjutil.h"
#include "textfile.h"

namespace prj {

namespace {

constexpr const char* kProject = "Project";
constexpr const char* kSearchPaths = "Search Paths";

// The value of a line that starts with key + "=", exactly.
bool KeyValue(const std::string& line, const char* key, std::string* value) {
    const size_t n = std::strlen(key);
    // The "=" must follow the key at once, so "ProjectID" does not match "ProjectID2=x". For
    // "Simulator=3" n is 9, line[9] is "=" and the value is "3".
    if (line.compare(0, n, key) != 0 || line.size() <= n || line[n] != '=') return false;
    *value = line.substr(n + 1);
    return true;
}

bool UnsignedValue(const std::string& text, unsigned* out) {
    unsigned v = 0;
    // Takes the leading number and ignores what follows: "40 beta" gives 40. Text without a number
    // leaves *out as it was.
    if (std::sscanf(text.c_str(), "%u", &v) != 1) return false;
    *out = v;
    return true;
}

std::vector<std::string> NumberedKeys(const std::string& file, const char* section, const char* format) {
    std::vector<std::string> out;
    for (int i = 0; i < kMaxListedKeys; ++i) {
        char key[32];
        std::snprintf(key, sizeof key, format, i);
        std::string v = ProjectKey(file, section, key);
        // A gap ends the list: with SearchPath0 and SearchPath2 in the file, only the first comes
        // back.
        if (v.empty()) break;
        out.push_back(std::move(v));
    }
    return out;
}

}  // namespace

std::string ProjectDateTime(std::time_t when) {
    std::tm tm{};
    localtime_r(&when, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%m/%d/%y %H:%M:%S", &tm);
    return buf;
}

std::string WholeProjectFileText(const WholeProjectFile& v, std::time_t now) {
    std::string t;
    t += "[Project]\n";
    t += "ProjectID=" + v.name + "\n";
    t += std::string("ProjectRelease=") + kProjectRelease + "\n";
    t += "ProjectVersion=" + std::to_string(kProjectVersion) + "\n";
    t += "DateCreated=" + ProjectDateTime(now) + "\n";
    t += "LastUpdated=\n";
    t += "TopLevelSchematic=" + v.topLevel + "\n";
    t += "Simulator=" + std::to_string(v.simulator) + "\n";
    t += "Location=" + v.location + "\n";
    t += "RelativePath=\n";
    t += "\n[Search Paths]\n\n";
    t += v.searchPath0.empty() ? "\n" : "SearchPath0=" + v.searchPath0 + "\n";
    t += "[Setting]\n\n[Extra]\n\n";
    return t;
}

bool WriteWholeProjectFile(const std::string& path, const WholeProjectFile& v) {
    return SaveTextFile(path, WholeProjectFileText(v, std::time(nullptr)));
}

bool WriteNewProjectFile(const std::string& projectPath, const std::string& location) {
    WholeProjectFile v;
    v.name = BaseNameOf(projectPath);
    // Nothing adds a separator here, so the location must end with one: "/work/amp/" and the name
    // "amp" give "/work/amp/amp.sch".
    v.topLevel = location + v.name + ".sch";
    v.location = location;
    // The location up to its last separator, without it.
    const size_t sep = location.find_last_of("/\\");
    // A location that ends with its separator loses only that: "/work/amp/" gives "/work/amp".
    v.searchPath0 = sep == std::string::npos ? location : location.substr(0, sep);
    return WriteWholeProjectFile(projectPath, v);
}

bool ReadProjectFile(const std::string& path, ProjectFileContents* out, bool readSimulator) {
    std::vector<std::string> lines;
    if (!ReadTextLines(path, &lines, kLineLimit)) return false;
    // Starts from defaults and replaces *out whole at the end, so nothing lingers from an earlier
    // read; when the file cannot be read, *out stays untouched.
    ProjectFileContents c;
    bool mru = false;
    for (const std::string& line : lines) {
        if (mru) {
            // Without "=" the whole line is the name. No key is recognised after the MRU heading,
            // so a "Location=" line down here would be listed as a name.
            const size_t eq = line.find('=');
            const std::string name = line.substr(0, eq);
            if (!name.empty() && name[0] != '[') c.reopen.push_back(name);
            continue;
        }
        std::string v;
        if (KeyValue(line, "ProjectVersion", &v)) {
            c.hasVersion = UnsignedValue(v, &c.version);
        } else if (KeyValue(line, "ProjectID", &v)) {
            c.name = v;
        } else if (KeyValue(line, "DateCreated", &v)) {
            c.dateCreated = v;
        } else if (KeyValue(line, "TopLevelSchematic", &v)) {
            c.topLevel = TrimLeadingBlanks(v);
        } else if (KeyValue(line, "Simulator", &v)) {
            if (readSimulator) c.hasSimulator = UnsignedValue(v, &c.simulator);
        } else if (KeyValue(line, "Location", &v)) {
            c.location = TrimLeadingBlanks(v);
            c.hasLocation = true;
        } else if (KeyValue(line, "Owner", &v)) {
            c.owner = TrimLeadingBlanks(v);
            c.hasOwner = true;
        } else if (KeyValue(line, "RelativePath", &v)) {
            c.relativePath = v;
        } else if (line.compare(0, 10, "[MRU List]") == 0) {
            mru = true;
        }
    }
    *out = std::move(c);
    return true;
}

std::string ProjectKey(const std::string& projectFile, const char* section, const char* key, size_t limit) {
    // One more than the limit, for the end zero; a longer value comes back cut.
    std::vector<char> buf(limit + 1, 0);
    plat::GetPrivateProfileString(section, key, "", buf.data(), plat::DWORD(buf.size()), projectFile.c_str());
    return buf.data();
}

bool WriteProjectKey(const std::string& projectFile, const char* section, const char* key, const char* value) {
    // Cleared first so that a stale cause is not reported; a failure that sets none becomes EIO,
    // so false comes with a nonzero errno.
    errno = 0;
    if (plat::WritePrivateProfileString(section, key, value, projectFile.c_str())) return true;
    if (errno == 0) errno = EIO;
    return false;
}

std::string UpdateFailureText(const std::string& projectFile, int error) {
    return "Error occured while updating project\n\n" + projectFile + ":\n" + std::strerror(error ? error : EIO);
}

std::vector<std::string> ReadSearchPaths(const std::string& projectFile) {
    return NumberedKeys(projectFile, kSearchPaths, "SearchPath%d");
}

std::vector<std::string> ReadPdfList(const std::string& projectFile) {
    return NumberedKeys(projectFile, "PdfFiles", "PdfFiles%d");
}

bool WriteSearchPaths(const std::string& projectFile, const std::vector<std::string>& paths) {
    KeyWrites w;
    for (size_t i = 0; i < paths.size(); ++i)
        w(WriteProjectKey(projectFile, kSearchPaths, ("SearchPath" + std::to_string(i)).c_str(), paths[i].c_str()));
    // Each WriteProjectKey resets errno, so a success after a failure would wipe the cause; the
    // first one is put back here.
    errno = w.Error();
    return !w.Failed();
}

bool UpdateProjectKeys(const std::string& f, const ProjectKeys& k, const std::vector<std::string>& searchPaths,
                       std::time_t now) {
    const std::pair<const char*, std::string> keys[] = {
        {"ProjectID", k.name},
        {"ProjectRelease", kProjectRelease},
        {"ProjectVersion", std::to_string(kProjectVersion)},
        {"DateCreated", k.dateCreated},
        {"LastUpdated", ProjectDateTime(now)},
        {"TopLevelSchematic", k.topLevel},
        {"Simulator", std::to_string(k.simulator)},
        {"Location", k.location},
        {"RelativePath", k.relativePath},
    };
    KeyWrites w;
    for (const auto& [key, value] : keys) w(WriteProjectKey(f, kProject, key, value.c_str()));
    // WriteSearchPaths leaves its own first cause in errno, which w takes only if no key above has
    // failed.
    w(WriteSearchPaths(f, searchPaths));
    errno = w.Error();
    return !w.Failed();
}

std::string RelativePath(const std::string& schematicDir, const std::string& location) {
    std::vector<std::string> sch = SplitPathParts(WithSeparator(schematicDir));
    std::vector<std::string> loc = SplitPathParts(location);
    // The parts after the last separator are empty: both end with one.
    sch.pop_back();
    // The location may come without a closing separator, so its last part is dropped only when
    // empty; the schematic's folder was given one above.
    if (!loc.empty() && loc.back().empty()) loc.pop_back();
    if (sch.empty() || loc.empty() || !EqualNoCase(sch.front(), loc.front())) return {};
    size_t same = 0;
    while (same < sch.size() && same < loc.size() && EqualNoCase(sch[same], loc[same])) ++same;
    // "/work/amp/sch" against "/work/amp/prj/" leaves one folder on each side and gives "../sch/".
    // Equal folders give an empty string, the same result as paths with nothing in common.
    std::string rel;
    for (size_t i = same; i < loc.size(); ++i) rel += "../";
    for (size_t i = same; i < sch.size(); ++i) rel += sch[i] + "/";
    return rel;
}

}  // namespace prj
