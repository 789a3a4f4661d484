/*
 * Works out which file a netlist line names and where its copy belongs. NetlistReference takes the
 * word from the line, and PlanReferenceCopy turns that word into a source and target path after
 * looking at the disk. Nothing is copied here: the caller acts on the plan, and an empty optional
 * means there is nothing to copy for that reference.
 */
#include "transfer.h"

#include <cstring>

#include "prjutil.h"
#include "textfile.h"

namespace prj {

namespace {

constexpr const char* kDeviceLibrary = "$KTPARTBANK";

// The text from `at` on (empty when it is shorter), its first blank-delimited word.
std::string WordFrom(const std::string& text, size_t at) {
    if (at >= text.size()) return {};
    const size_t b = text.find_first_not_of(" \t\r\n", at);
    if (b == std::string::npos) return {};
    // Without a blank behind the word the count becomes huge, and substr clamps it to the rest of
    // the text.
    return text.substr(b, text.find_first_of(" \t\r\n", b) - b);
}

// After the last separator of either kind; the whole text without one.
std::string LastPart(const std::string& path) {
    const size_t sep = path.find_last_of("/\\");
    return sep == std::string::npos ? path : path.substr(sep + 1);
}

// One ".." part is enough, so "a/../b" counts as climbing too.
bool Climbs(const std::string& relative) {
    for (const std::string& part : SplitPathParts(relative))
        if (part == "..") return true;
    return false;
}

}  // namespace

std::string NetlistReference(const std::string& line) {
    // ".LIB" wins over "FILE=", even when no word follows it; ".LIB models.lib nom" gives
    // "models.lib".
    if (const size_t lib = line.find(".LIB"); lib != std::string::npos) return WordFrom(line, lib + 5);
    size_t file = line.find("FILE=");
    if (file == std::string::npos) file = line.find("file=");
    return file == std::string::npos ? std::string() : WordFrom(line, file + 5);
}

std::optional<ReferenceCopy> PlanReferenceCopy(const std::string& given, const std::string& source,
                                               const std::string& target, const std::string& deviceLibrary) {
    std::string ref = given;
    // The size test keeps a single quote from serving as both ends.
    if (ref.size() >= 2 && ref.front() == '"' && ref.back() == '"') ref = ref.substr(1, ref.size() - 2);
    if (ref.empty()) return std::nullopt;
    if (given.find(kDeviceLibrary) != std::string::npos) {
        // The placeholder and the separator behind it give way to the device library folder.
        const size_t cut = std::strlen(kDeviceLibrary) + 1;
        // Counting from the start assumes the reference begins with the placeholder: 12 characters
        // go, so "$KTPARTBANK/bjt.lib" becomes "bjt.lib" in the library folder.
        const std::string path = WithSeparator(deviceLibrary) + (ref.size() > cut ? ref.substr(cut) : std::string());
        if (deviceLibrary.empty() || !PathExists(path) || IsDirectoryPath(path)) return std::nullopt;
        return ReferenceCopy{path, WithSeparator(target) + LastPart(path), false};
    }
    const bool drive = ref.size() > 1 && ref[1] == ':';
    std::string name = LastPart(ref);
    // "C:amp.lib" has no separator, so the drive is cut off here to leave a name that can be
    // joined to the target.
    if (drive && name == ref) name = ref.substr(2);
    if (name.empty() || !PathExists(WithSeparator(source) + name)) return std::nullopt;
    if (drive || ref[0] == '/' || ref[0] == '\\') return ReferenceCopy{ref, WithSeparator(target) + name, false};
    // With target "/t", "../m/a.lib" goes to "/t/a.lib", while "m/a.lib" keeps its folder as
    // "/t/m/a.lib" below.
    if (Climbs(ref)) return ReferenceCopy{WithSeparator(source) + ref, WithSeparator(target) + name, true};
    return ReferenceCopy{WithSeparator(source) + ref, WithSeparator(target) + ref, false};
}

}  // namespace prj
