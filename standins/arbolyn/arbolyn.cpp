// Arbolyn, the project tree builder: it reads a schematic hierarchy with the schematic-netlist
// reading library, exactly as the netlisters read it, and writes the project tree file (the
// hierarchy, then every schematic with the symbols it uses). With "-a" it also copies the
// project's schematics and symbols into a target folder ("-c" limits the copy to the files
// below the given location). With "-r" it lists the project's files instead, one path a line,
// for the removal of a project ("-c" limits the list too). Its exported main follows the contract of the project manager's
// tool runner: 0 when the tree file was written, -1 after a fatal error.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <unordered_set>
#include <vector>

#include "plat/export.h"
#include "plat/paths.h"
#include "plat/savefile.h"
#include "pnl/pnl.h"

namespace fs = std::filesystem;

namespace {

struct ExitSignal {
    int code;
};

struct Options {
    const char* out = nullptr;
    const char* archive = nullptr;
    const char* location = nullptr;
    std::string schematic;
};

FILE* g_log = nullptr;

std::string Text(const char* s) { return s ? s : ""; }

// The file a net or symbol was read from, as an absolute path of this system: the reading
// library keeps the names in its own form (either separator, relative to where it looked).
std::string FileOf(PnlHandle obj) {
    PnlHandle p = obj ? xxfindprop(obj, "file", 0) : nullptr;
    const char* v = p ? xxpropval(p) : nullptr;
    if (!v || !*v) return {};
    std::string s = v;
    for (char& c : s)
        if (c == '\\') c = '/';
    fs::path path(s);
    if (path.is_relative()) path = fs::current_path() / path;
    return path.lexically_normal().string();
}

std::string BaseName(const std::string& path) {
    std::string name = path.substr(path.find_last_of("/\\") + 1);
    if (size_t dot = name.rfind('.'); dot != std::string::npos) name.resize(dot);
    return name;
}

// One schematic of the file list with the symbols its instances use, in first-use order.
struct ListedSchematic {
    std::string path;
    std::vector<std::string> symbols;
};

class TreeWriter {
public:
    explicit TreeWriter(std::string* text) : m_text(text) {}

    void Walk(PnlHandle net, int level) {
        const std::string path = FileOf(net);
        ListSchematic(net, path);
        m_onPath.insert(path);
        PnlHandle* syms = nullptr;
        const int n = xxsymtbl(net, &syms, nullptr, 0);
        for (int i = 0; i < n; ++i) {
            PnlHandle sub = xxsymnetdescr(syms[i]);
            const std::string subPath = FileOf(sub);
            if (!sub || m_onPath.count(subPath)) continue;  // a primitive, or a use that closes a cycle
            char head[16];
            std::snprintf(head, sizeof head, "%3d", level);
            *m_text += std::string(head) + std::string(size_t(level - 1), '.') + " " + BaseName(subPath) + " (" +
                       Text(xxsymname(syms[i], 0)) + " <-> " + subPath + ")\n";
            Walk(sub, level + 1);
        }
        xxfree(syms);
        m_onPath.erase(path);
    }

    const std::vector<ListedSchematic>& Listed() const { return m_listed; }

private:
    void ListSchematic(PnlHandle net, const std::string& path) {
        if (!m_listedFiles.insert(path).second) return;
        ListedSchematic s{path, {}};
        std::unordered_set<std::string> seen;
        PnlHandle* syms = nullptr;
        const int n = xxsymtbl(net, &syms, nullptr, kWithConnectorsAndFrames);
        for (int i = 0; i < n; ++i) {
            const std::string sym = FileOf(xxsymdef(syms[i]));
            if (!sym.empty() && seen.insert(sym).second) s.symbols.push_back(sym);
        }
        xxfree(syms);
        m_listed.push_back(std::move(s));
    }

    std::string* m_text;
    static constexpr int kWithConnectorsAndFrames = 0x20 | 0x40;
    // Schematics by file: the reader may keep one file as more than one net.
    std::unordered_set<std::string> m_onPath, m_listedFiles;
    std::vector<ListedSchematic> m_listed;
};

bool WriteFile(const std::string& path, const std::string& text) {
    return plat::SaveFileContents(plat::ResolvePath(path), text);
}

// Inside the folder or one of its subfolders: a folder "/w/prj2" is not below "/w/prj".
bool Below(const std::string& path, const std::string& location) {
    std::error_code ec;
    const std::string ps = fs::weakly_canonical(path, ec).string();
    std::string ls = fs::weakly_canonical(location, ec).string();
    while (ls.size() > 1 && ls.back() == '/') ls.pop_back();
    return ps.size() > ls.size() && ps.compare(0, ls.size(), ls) == 0 && (ls == "/" || ps[ls.size()] == '/');
}

// The project's files, each once, schematics before the symbols they use; with a location
// only those below it.
std::vector<std::string> ProjectFiles(const std::vector<ListedSchematic>& listed, const char* location) {
    std::vector<std::string> files;
    std::unordered_set<std::string> done;
    auto add = [&](const std::string& file) {
        if (done.insert(file).second && (!location || Below(file, location))) files.push_back(file);
    };
    for (const ListedSchematic& s : listed) {
        add(s.path);
        for (const std::string& sym : s.symbols) add(sym);
    }
    return files;
}

int CopyFiles(const std::vector<std::string>& files, const std::string& target) {
    std::error_code ec;
    fs::create_directories(target, ec);
    int failed = 0;
    for (const std::string& file : files) {
        const fs::path to = fs::path(target) / fs::path(file).filename();
        if (plat::SaveFileCopy(file, to.string()) != 0) {
            xxerror('e', "could not copy %s to %s", file.c_str(), to.string().c_str());
            ++failed;
        }
    }
    return failed;
}

int Run(int argc, char** argv) {
    // Options hold only for the run that gave them.
    xxmsgcount = 0;
    xxPathDebug = xxDebug = xxDsnDebug = xxMemDebug = xxVerbose = xxNoFatal = xxTrace = xxBegin = xxNoBrackets =
        xxReadVerbose = 0;
    int lflag = 0, shflag = 0, oflag = 0, aflag = 0, cflag = 0, hflag = 0, dflag = 0, dbgflag = 0, rflag = 0;
    Options o;
    const char* window = nullptr;
    if (const char* err = ParseComLine("arbolyn", &argc, &argv, "-l", &lflag, "-sh", &shflag, "-o %s", &oflag, &o.out,
                                       "-a %s", &aflag, &o.archive, "-c %s", &cflag, &o.location, "-h%s", &hflag,
                                       &window, "-debug", &dbgflag, "-d", &dflag, "-r", &rflag, nullptr)) {
        xxerror('e', "%s", err);
        return -1;
    }
    if (argc <= 0 || !oflag) {
        xxerror('e', "usage: arbolyn [-l] [-sh] [-r] [-p dir_list] -o tree_file [-a target] [-c location] schematic");
        return -1;
    }
    o.schematic = argv[argc - 1];
    std::string base = o.schematic;
    if (base.size() > 4 && base.compare(base.size() - 4, 4, ".sch") == 0) base.resize(base.size() - 4);
    PnlHandle top = xxreadfile(nullptr, base.c_str(), nullptr, RF_NOWIRING);
    if (!top) {
        xxerror('e', "failure reading file %s", o.schematic.c_str());
        return -1;
    }
    std::string text = "~ " + BaseName(FileOf(top)) + " (" + FileOf(top) + ")\n";
    TreeWriter w(&text);
    w.Walk(top, 1);
    const char* location = cflag ? o.location : nullptr;
    if (rflag) {
        std::string list;
        for (const std::string& f : ProjectFiles(w.Listed(), location)) list += f + "\n";
        if (WriteFile(o.out, list)) return 0;
        xxerror('e', "the list %s cannot be written", o.out);
        return -1;
    }
    text += "\n";
    for (const ListedSchematic& s : w.Listed()) {
        text += "Schematic: " + s.path + "\n";
        for (const std::string& sym : s.symbols) text += "Symbol: " + sym + "\n";
    }
    if (!WriteFile(o.out, text)) {
        xxerror('e', "the tree file %s cannot be written", o.out);
        return -1;
    }
    if (aflag && CopyFiles(ProjectFiles(w.Listed(), location), o.archive) > 0) return -1;
    return 0;
}

void Release() {
    PathFree();
    xxfreeall();
    xxfreestatic();
    xxfreeinact();
    if (g_log) std::fclose(g_log);
    if (xxlog == g_log) xxlog = nullptr;
    g_log = nullptr;
}

// The log beside the schematic named last, as the tool runner expects it (".dbg").
void OpenLog(int argc, char** argv) {
    if (argc < 2 || !argv[argc - 1]) return;
    std::string log = argv[argc - 1];
    log = (log.size() > 4 ? log.substr(0, log.size() - 4) : log) + ".dbg";
    g_log = xxfopen(log.c_str(), "w");
    if (g_log) xxlog = g_log;
}

}  // namespace

// Fatal messages of the reading library end the run here.
int NetlistExit(int code) {
    if (code < 0) throw ExitSignal{code};
    return code;
}

extern "C" BRV_EXPORT int main(int argc, char** argv) {
    OpenLog(argc, argv);
    int result = -1;
    try {
        result = Run(argc, argv);
    } catch (const ExitSignal& s) { result = s.code; } catch (...) {
        result = -1;
    }
    Release();
    return result;
}
