#include "nlrun.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "labels.h"
#include "netwyre.h"
#include "plat/paths.h"
#include "plat/savefile.h"

std::string nl_subckt;
std::string nl_cur_primitive;

namespace {
NetlistCloser g_closer = nullptr;
bool g_closed = false;

const char kUsage[] =
    "[-p dir_list] [-o out_file] filename\n"
    "where:\n"
    "   -p dir_list  : Specifies a list of directories that are to be searched when\n"
    "                : seeking data files.\n"
    "   -o out_file  : Write to output file called out_file\n"
    "If 'filename' does not contain an extention, extensions '.dsn' and '.sch' are\n"
    "tried, in turn.\n\n";

// The files a run writes. Each goes to a temporary beside its file; the netlist outputs take
// their file's place only when the run completes, the log at every end (it tells the outcome).
struct Output {
    std::unique_ptr<plat::SaveFile> file;  // null once committed
    FILE* stream = nullptr;
    std::string path;
    bool always = false;
};
std::vector<Output>& outputs() {
    static std::vector<Output> list;
    return list;
}

Output* output_of(FILE* f) {
    for (Output& o : outputs())
        if (f && o.stream == f) return &o;
    return nullptr;
}

// Puts the outputs of one kind in place; false after the message for the first that failed.
bool commit(bool always) {
    bool ok = true;
    for (Output& o : outputs()) {
        if (o.always != always || !o.file) continue;
        const bool done = o.file->Commit();
        if (!done && ok) {
            ok = false;
            if (always) {
                ++xxmsgcount;
                fprintf(stderr, "error: The log file %s can not be written: %s\n", o.path.c_str(),
                        o.file->Error().c_str());
            } else {
                xxerror('e', "The file %s can not be written: %s", o.path.c_str(), o.file->Error().c_str());
            }
        }
        o.file.reset();  // its stream is gone; the pointer stays known until the run ends
    }
    return ok;
}

bool g_log_lost = false;

bool readable(const std::string& path) {
    FILE* f = xxfopen(path.c_str(), "r");
    if (!f) return false;
    fclose(f);
    return true;
}

}  // namespace

// Runs the netlister's clean-up once and hands the count over, whichever way the run ends.
bool nl_end_run() {
    if (g_closed) return !g_log_lost;
    g_closed = true;
    if (g_closer) g_closer();
    if (xxlog && output_of(xxlog)) xxlog = nullptr;
    g_log_lost = !commit(true);
    outputs().clear();  // what was not committed goes; the earlier files stay
    SCH_WRITEINI(xxmsgcount);
    return !g_log_lost;
}

FILE* nl_open_output(const std::string& path, bool always) {
    auto file = std::make_unique<plat::SaveFile>(plat::ResolvePath(path));
    FILE* stream = file->Open() ? file->Stream() : nullptr;
    if (!stream) {
        errno = file->ErrorCode() ? file->ErrorCode() : errno;
        return nullptr;
    }
    outputs().push_back(Output{std::move(file), stream, path, always});
    return stream;
}

bool nl_commit_outputs() { return commit(false); }

bool nl_rewrite_output(FILE* f, long offset, const char* text) {
    Output* o = output_of(f);
    if (!o || fflush(f) != 0) return false;
    return o->file->WriteAt(offset, text, strlen(text));
}

int NetlistExit(int code) {
    (void)nl_end_run();  // the run ends with its code; a log that cannot be kept was reported
    if (code < 0) throw NetlistExitSignal{code};
    return code;
}

void nl_begin_run(NetlistCloser closer) {
    g_closer = closer;
    g_closed = false;
    g_log_lost = false;
    outputs().clear();
    xxmsgcount = 0;
    // Options hold only for the run that gave them.
    xxPathDebug = xxDebug = xxDsnDebug = xxMemDebug = xxVerbose = xxNoFatal = xxTrace = xxBegin = xxNoBrackets =
        xxReadVerbose = 0;
    nl_subckt.clear();
    nl_cur_primitive.clear();
    nl_labels_reset();
}

void nl_release_design(PnlHandle*& nets) {
    xxfree(nets);
    nets = nullptr;
    nl_labels_reset();
    PathFree();
    xxfreeall();
    xxfreestatic();
    xxfreeinact();
}

void nl_close(FILE*& f) {
    if (f && xxlog == f) xxlog = nullptr;
    // An output's stream belongs to its save, which ends it.
    if (f && !output_of(f)) fclose(f);
    f = nullptr;
}

int nl_guarded(int (*body)(int, char**), int argc, char** argv) {
    try {
        return body(argc, argv);
    } catch (const NetlistExitSignal& s) { return s.code; } catch (const std::bad_alloc&) {
        try {
            xxerror('f', "out of memory");
        } catch (const NetlistExitSignal&) {}
        (void)nl_end_run();  // the run has failed; a log that cannot be kept was reported
        return -1;
    }
}

bool nl_open_design_and_log(int argc, char** argv, const char* caption, NlStartup& out, FILE** log) {
    *log = nullptr;
    out = NlStartup{};
    if (argc > 1 && argv[argc - 1] && argv[argc - 1][0] && argv[argc - 1][0] != '-') {
        std::string word = argv[argc - 1];
        char* copy = stralloc(word.c_str());
        if (copy) {
            PathStripExt(copy, "");
            std::string candidate = std::string(copy) + ".sch";
            free(copy);
            if (readable(candidate)) {
                out.schematic = candidate;
                out.fromCommandLine = true;
            }
        }
    }
    if (out.schematic.empty()) {
        char buffer[256] = "";
        if (!SCH_OPENDLG(nullptr, caption, nullptr, nullptr, 1, buffer, sizeof buffer)) {
            SCH_MSGBOX(nullptr, caption, 1, "No schematic file specified", 1, 1, 0);
            return false;
        }
        out.schematic = buffer;
    }
    char* stem = stralloc(out.schematic.c_str());
    if (!stem) return false;
    PathStripExt(stem, "");
    out.log = std::string(stem) + ".log";
    free(stem);
    *log = nl_open_output(out.log, true);
    if (!*log) {
        SCH_MSGBOX(nullptr, caption, 1, "Failed to open log file", 1, 1, out.fromCommandLine ? 1 : 0);
        return false;
    }
    return true;
}

void nl_require_instances(PnlHandle top) {
    if (xxsymtbl(top, nullptr, nullptr, 0) != 0) return;
    xxerror('e', "The top schematic %s has no instances", xxnetname(top, 0));
    NetlistExit(-1);
}

void nl_usage(const char* error, const char* program) {
    xxerror('e', "%s", error);
    xxmessage("m", "usage:");
    xxerror('m', "   %s %s", program, kUsage);
}

void nl_split_schematic(const std::string& schematic, std::string& dir, std::string& base) {
    const char* tail = PathTail(schematic.c_str());
    size_t cut = size_t(tail - schematic.c_str());
    dir = schematic.substr(0, cut);
    while (!dir.empty() && (dir.back() == '\\' || dir.back() == '/')) dir.pop_back();
    if (cut > 0 && dir.empty()) dir = schematic.substr(0, 1);  // a root
    base = tail;
    if (const char* ext = PathExt(tail)) base.resize(size_t(ext - tail));
}

NlOutput nl_setup_output(const NlStartup& start, const char* caption, const char* ofile, const char* ext,
                         const char* canonFailed, FILE* log) {
    NlOutput o;
    nl_split_schematic(start.schematic, o.dir, o.base);
    if (!o.dir.empty()) {
        char* list = stralcat(o.dir.c_str(), "+");
        if (PSetPath(list) != 0) xxerror('w', "The folder %s is not searched for schematics", o.dir.c_str());
        free(list);
    }
    std::string name;
    if (ofile) {
        char* canon = PathCanon(ofile);
        if (!canon) {
            xxerror('w', canonFailed, caption, ofile);
            NetlistExit(-1);
        }
        name = canon;
        free(canon);
        o.path = name;
    } else {
        name = o.base + ext;
        o.path = o.dir.empty() ? name : o.dir + "\\" + name;
    }
    // Direct lines: they count as no message.
    if (log && !o.dir.empty()) fprintf(log, "Circuit directory name = %s\n", o.dir.c_str());
    if (log) fprintf(log, "Circuit file name = %s\n", name.c_str());
    // Compared as files, not names: any spelling of the schematic itself is refused.
    if (nl_same_file(o.path.c_str(), start.schematic.c_str())) {
        xxerror('e', "net and circuit file are identical: %s", o.path.c_str());
        NetlistExit(-1);
    }
    return o;
}

bool nl_same_file(const char* a, const char* b) {
    if (!a || !b) return false;
    FILE* fa = xxfopen(a, "r");
    if (!fa) return false;
    struct stat sa {
    }, sb{};
    bool ok = fstat(fileno(fa), &sa) == 0;
    fclose(fa);
    FILE* fb = ok ? xxfopen(b, "r") : nullptr;
    if (!fb) return false;
    ok = fstat(fileno(fb), &sb) == 0;
    fclose(fb);
    return ok && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

char* stralcat(const char* a, const char* b) {
    size_t la = a ? strlen(a) : 0, lb = b ? strlen(b) : 0;
    char* s = static_cast<char*>(malloc(la + lb + 1));
    if (!s) return nullptr;
    if (la) memcpy(s, a, la);
    if (lb) memcpy(s + la, b, lb);
    s[la + lb] = 0;
    return s;
}

bool nl_inactive(PnlHandle inst) {
    PnlHandle net = inst ? xxownernet(inst, 0) : nullptr;
    const char* file = net ? nl_prop(net, "file", 0) : nullptr;
    const char* name = inst ? xxsymname(inst, 0) : nullptr;
    return file && name && xxisinact(name, file);
}

bool nl_is_one_of(const char* s, std::initializer_list<const char*> names) {
    for (const char* n : names)
        if (s && strcieql(s, n)) return true;
    return false;
}

int MatchCurPrimitive(PnlHandle inst) {
    const char* part = xxsympart(inst);
    return part && strcieql(part, nl_cur_primitive.c_str()) ? 1 : 0;
}

const char* nl_inst_name(PnlHandle inst) {
    const char* n = inst ? xxsymname(inst, 0) : nullptr;
    return n ? n : "";
}

void nl_inst_msg(int type, PnlHandle inst, const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    va_list ap2;
    va_copy(ap2, ap);
    int len = vsnprintf(nullptr, 0, format, ap);
    va_end(ap);
    std::string text(len > 0 ? size_t(len) : 0, '\0');
    if (len > 0) vsnprintf(text.data(), text.size() + 1, format, ap2);
    va_end(ap2);
    xxerror(type, "\n\\\\%s\\%s| %s", nl_subckt.c_str(), nl_inst_name(inst), text.c_str());
}

bool nl_one_word(const char* text, const char* also) {
    if (!text || !*text) return false;
    for (const char* c = text; *c; ++c) {
        const unsigned char u = static_cast<unsigned char>(*c);
        if (u < 0x20 || u == 0x7f || u == ' ' || u == ';' || strchr(also, *c)) return false;
    }
    return true;
}

std::string nl_comment(const std::string& text) {
    std::string s = text;
    for (char& c : s)
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t') c = '?';
    return s;
}

const char* nl_prop(PnlHandle obj, const char* name, int flags) {
    PnlHandle p = obj ? xxfindprop(obj, name, flags) : nullptr;
    return p ? xxpropval(p) : nullptr;
}

bool nl_has_prop(PnlHandle obj, const char* name, int flags) { return obj && xxfindprop(obj, name, flags); }

int NodeNumberOf(PnlHandle node, const PnlHandle* nodes, const int* numbers, int count) {
    if (!node || count < 1) return -1;
    for (int i = 0; i < count; ++i)
        if (nodes[i] == node) return numbers[i];
    return -1;
}

int UnusedNodeNumber(int candidate, const int* numbers, int count) {
    if (candidate < 1) return -1;
    for (int i = 0; i < count; ++i)
        if (numbers[i] == candidate) return -1;
    return candidate;
}
