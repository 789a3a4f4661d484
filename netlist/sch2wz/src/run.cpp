// A run of the netlister to the system simulator: start-up, command line, the passes over
// the design and the exit.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "hier.h"
#include "labels.h"
#include "nlrun.h"
#include "sch2wz.h"

const char* const kSch2WzCaption = "Brevinor - Marrowel Netlister";

namespace {

FILE* g_log = nullptr;
PnlHandle* g_nets = nullptr;

void NetlistCleanup() {
    sph_data_refs_clear();
    nl_release_design(g_nets);
}

void CloseRun() {
    NetlistCleanup();
    nl_close(sph_out);
    nl_close(g_log);
}

PnlHandle ParseSystemArgs(int argc, char** argv, const NlStartup& start) {
    int oflag = 0, hflag = 0;
    const char *ofile = nullptr, *hvalue = nullptr;
    if (const char* err =
            ParseComLine("sch2wz", &argc, &argv, "-o %s", &oflag, &ofile, "-h%s", &hflag, &hvalue, nullptr)) {
        nl_usage(err, "sch2wz");
        NetlistExit(-1);
    }
    if (hflag && hvalue) (void)atol(hvalue);  // the owner window: stored, with no effect here
    if (argc <= 0 && start.schematic.empty()) {
        xxerror('w', "%s: No file specified.\n", kSch2WzCaption);
        NetlistExit(-1);
    }
    const NlOutput o = nl_setup_output(start, kSch2WzCaption, oflag ? ofile : nullptr, ".sph",
                                       "%s: Could not get the absolute file for '-o'", g_log);
    const std::string& outPath = o.path;
    sph_out = nl_open_output(outPath);
    if (!sph_out) {
        const int err = errno;
        xxerror('e', "The circuit file %s can not be opened.", outPath.c_str());
        xxerror('m', "%s", strerror(err));
        NetlistExit(-1);
    }
    SphDirect("*Circuit file: %s\n", nl_comment(outPath).c_str());
    xxaddqual("MR");
    PnlHandle top = xxreadfile(nullptr, o.base.c_str(), nullptr, 0);
    if (!top) {
        xxerror('e', "failure reading file %s", argc > 0 ? argv[0] : o.base.c_str());
        NetlistExit(-1);
    }
    return top;
}

// The engine knows a system by the first 8 characters of its name, upper-cased: two
// sub-circuits alike there, or one named like an element, would be read as something else.
void CheckSystemNames(const PnlHandle* nets, int count) {
    std::vector<std::string> keys;
    for (int i = 0; i < count; ++i) {
        const char* tn = xxnetname(nets[i], 0);
        std::string key(tn ? tn : "");
        key.resize(std::min<size_t>(key.size(), 8));
        for (char& c : key) c = char(toupper(static_cast<unsigned char>(c)));
        for (int k = 0; k < i; ++k)
            if (keys[size_t(k)] == key) {
                xxerror('e', "sub-circuits %s and %s have the same system name %s in the simulator",
                        xxnetname(nets[k], 0), tn, key.c_str());
                NetlistExit(-1);
            }
        if (!nl_one_word(tn, kNotInAName)) {
            xxerror('e', "sub-circuit %s has a name the simulator cannot read as one word",
                    nl_comment(tn ? tn : "").c_str());
            NetlistExit(-1);
        }
        if (IsCatalogName(key.c_str())) {
            xxerror('e', "sub-circuit %s has the name of a simulator element", tn);
            NetlistExit(-1);
        }
        keys.push_back(key);
    }
}

int Run(int argc, char** argv) {
    nl_begin_run(CloseRun);
    sph_reset();
    catalog_reset_cache();
    g_log = nullptr;
    g_nets = nullptr;
    NlStartup start;
    if (!nl_open_design_and_log(argc, argv, kSch2WzCaption, start, &g_log)) return -1;
    xxlog = g_log;
    xxclrinact();
    PnlHandle top = ParseSystemArgs(argc, argv, start);

    int count = xxnettbl(nullptr, &g_nets, nullptr, 0);
    nl_require_instances(top);
    NlHierarchy h = nl_hierarchy(top, g_nets, count);
    if (!h.recursive.empty()) {
        for (int i : h.recursive) xxerror('e', "Sub-circuit %s is recursively inside itself.", xxnetname(g_nets[i], 0));
        NetlistExit(-1);
    }
    CheckSystemNames(g_nets, count);

    for (int i = count - 1; i >= 0; --i) WriteVarBlock(g_nets[i], "var", ":", "\n", "", "");
    for (int level = h.highest; level >= 0; --level)
        for (int i = count - 1; i >= 0; --i)
            if (h.level[size_t(i)] == level) WriteSysBlock(g_nets[i], level);
    WriteSystemDataBlock(top);
    WriteSweepBlock(top);
    WriteSourceBlock(top);

    const bool saved = nl_commit_outputs();
    const int result = xxmsgcount;
    if (!nl_end_run() || !saved) return -1;
    return result;
}

}  // namespace

int Sch2WzMain(int argc, char** argv) { return nl_guarded(Run, argc, argv); }
