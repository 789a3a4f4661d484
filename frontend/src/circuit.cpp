// Circuit files: names, the line-end form, reading and the safe write.
#include "plat/plat.h"
#include "circuit.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "plat/casename.h"
#include "plat/paths.h"
#include "plat/savefile.h"

namespace jq {

namespace {

// The folder with its separator, the name and the extension of a path (either separator).
struct Split {
    std::string folder, name, extension;
};
// The three parts joined give the path back, since the folder keeps its separator and the
// extension its dot. The dot is looked for after the last separator only: "a.b/net" has the name
// "net" and no extension.
Split SplitPath(const std::string& path) {
    Split s;
    const size_t slash = path.find_last_of("/\\");
    s.folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = file.rfind('.');
    s.name = dot == std::string::npos ? file : file.substr(0, dot);
    s.extension = dot == std::string::npos ? std::string() : file.substr(dot);
    return s;
}

// Expects text with bare LF, as ReadCircuitText gives it; a CR already before an LF would come out
// doubled.
std::string WithEnds(const std::string& text, LineEnds ends) {
    if (ends == LineEnds::LF) return text;
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// A file the user may turn writable; a read-only mount is said as the system says it.
bool ReadOnlyError(int err) { return err == EACCES || err == EPERM; }

}  // namespace

// Only the last extension is replaced: "d/net.v2.ckt" gives the base "net.v2" and the report
// "d/net.v2.xrdio". A path without a folder gives names without one.
CircuitNames NamesOf(const std::string& path) {
    const Split s = SplitPath(path);
    CircuitNames n;
    n.base = s.name;
    n.shortName = s.name + s.extension;
    n.report = s.folder + s.name + ".xrdio";
    // Beside the circuit, so that two circuits of one name in different folders keep theirs apart.
    n.backup = s.folder + s.name + ".bak";
    n.signal = s.folder + s.name + ".sig";
    return n;
}

// Only sets the names in the shared state; no file is written or copied here.
void MakeBackupName(const std::string& path) {
    const CircuitNames n = NamesOf(path);
    S().ShortCircuitName = n.shortName;
    S().ReportFileName = n.report;
    S().BackupFileName = n.backup;
}

bool SignalFileExists(const std::string& path) { return plat::FileExists(NamesOf(path).signal); }

// Judges by the first 1024 bytes and returns 1 in every case; the answer is in ends. CRLF needs at
// least one CR LF pair and no bare LF, so "a\r\nb\n" counts as LF, as do an untitled, unreadable
// or empty file.
int CheckTextFormat(const std::string& path, LineEnds* ends) {
    if (ends) *ends = LineEnds::LF;
    if (path == kUntitled) return 1;
    std::ifstream in(plat::ResolvePath(path), std::ios::binary);
    if (!in) return 1;
    char head[1024];
    in.read(head, sizeof head);
    const std::streamsize n = in.gcount();
    bool crlf = false, bare = false;
    for (std::streamsize i = 0; i < n; ++i) {
        if (head[i] != '\n') continue;
        // An LF as the very first byte has nothing before it and counts as bare.
        if (i > 0 && head[i - 1] == '\r')
            crlf = true;
        else
            bare = true;
    }
    if (ends) *ends = crlf && !bare ? LineEnds::CRLF : LineEnds::LF;
    return 1;
}

// On failure text is left untouched and message, when given, says why.
bool ReadCircuitText(const std::string& path, std::string* text, std::string* message) {
    const std::string real = plat::ResolvePath(path);
    struct stat st {};
    std::ifstream in(real, std::ios::binary);
    if (!in || ::stat(real.c_str(), &st) != 0) {
        if (message) *message = "Cannot open " + path;
        return false;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    std::string raw = ss.str();
    std::string out;
    out.reserve(raw.size());
    for (size_t i = 0; i < raw.size(); ++i) {
        // The CR of a pair is dropped and its LF added on the next pass, while a lone CR becomes
        // an LF: "a\r\nb\rc" turns into "a\nb\nc". The limit below therefore counts a CR LF pair
        // as one character.
        if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') continue;
        out += raw[i] == '\r' ? '\n' : raw[i];
    }
    // Loading a longer text would cut it, and the next save would lose the rest.
    if (out.size() > kEditorLimit) {
        char buf[160];
        std::snprintf(buf, sizeof buf, "%zu", kEditorLimit);
        if (message)
            *message = "The circuit file " + path + " is too large: the circuit editor holds at most " +
                       std::string(buf) + " characters.";
        return false;
    }
    *text = std::move(out);
    return true;
}

// True only when the file matches, byte for byte, what a save of this text with these line ends
// would write. A file with mixed ends thus never matches.
bool CircuitFileHolds(const std::string& path, const std::string& text, LineEnds ends) {
    const std::string real = plat::ResolvePath(path);
    struct stat st {};
    const std::string bytes = WithEnds(text, ends);
    // The size is compared after the line ends are put in: "a\nb\n" as CRLF needs 6 bytes. A
    // different size settles it without reading.
    if (::stat(real.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || size_t(st.st_size) != bytes.size()) return false;
    std::ifstream in(real, std::ios::binary);
    std::string held(bytes.size(), '\0');
    // The peek catches a file that has grown since its size was taken.
    return in.read(held.data(), std::streamsize(held.size())) && in.peek() == std::ifstream::traits_type::eof() &&
           held == bytes;
}

bool SaveCircuitText(const std::string& path, const std::string& text, LineEnds ends, std::string* message) {
    plat::SaveFile file(plat::WritePath(path));
    // Each step runs only if the one before succeeded, so Commit is not reached after a failed
    // write, and the error read below belongs to the step that failed.
    const bool written = file.Open() && file.Write(WithEnds(text, ends)) && file.Commit();
    if (written) return true;
    if (message) {
        if (ReadOnlyError(file.ErrorCode()))
            *message = "This circuit file is marked as Read Only.\nTurn off Read Only attribute to continue.";
        else
            *message = "Cannot save " + path + ": " + file.Error() + "\nThe file on the disk is as it was.";
    }
    return false;
}

}  // namespace jq
