// A run of the netlister to Pellucane: start-up, command line, the passes over the design,
// the analysis type and the exit.
#include <cerrno>
#include <cstdlib>
#include <set>
#include <cstring>
#include <string>

#include "hier.h"
#include "labels.h"
#include "nlrun.h"
#include "plat/module.h"
#include "sch2yq.h"

// Carries one netlist run from start-up to its result. Run clears what an earlier run may have
// left, opens design and log, and has ParseCircuitArgs open both output files and read the top
// schematic. ListNets then gathers the nets, CktHierTbl gives each a level, and the block writers
// fill ckt_out in a fixed order. The analysis type is printed before the elements are written, so
// it may have to be rewritten just before the outputs are committed. Cleanup hangs on CloseRun,
// registered as the first step.
const char* const kSch2YqCaption = "Brevinor - Pellucane Netlister";
bool ckt_nonlinear = false;
int (*ckt_nonlinear_udm)(const char* part) = nullptr;
std::string ckt_schematic_dir;

namespace {

// A design that holds one of these symbols needs a nonlinear analysis.
const char* const kNonlinearSymbols[] = {
    "yqdiodn",  "yqdiodn1", "yqdiodn2", "yqdiodn3", "yqangel",  "yqiafhem", "yqphyfet", "yqmaterk",  "yqtom",
    "yqrayth",  "yqcurt1",  "yqcurt2",  "yqmosftn", "yqmosftp", "yqnpnn",   "yqnpnn1",  "yqpnpn",    "yqpnpn1",
    "yqlpnpn",  "yqjfetnn", "yqjfetpn", "yqnhbtn",  "yqphbtn",  "yqledn1",  "yqledn",   "yqld4",     "yqld2",
    "yq2diode", "yq2bipp",  "yq2bipn",  "yq2feten", "yq2fetep", "yq2feton", "yq2fetop", "yq2jfetnn", "yq2jfetpn",
    "yqfet8",   "yqfet9",   "yqtom3",   "yqpinn",   "yqbsim3p", "yqbsim3n", "yqb3ps",   "yqb3ns"};
static_assert(sizeof kNonlinearSymbols / sizeof kNonlinearSymbols[0] == 44, "the nonlinear device symbols");

// Three trailing blanks bring "linear" up to the nine characters of "nonlinear", so overwriting
// one line with the other moves no later byte of the circuit file.
const char kLinearLine[] = "* anatype: linear   \n";
const char kNonlinearLine[] = "* anatype: nonlinear\n";
static_assert(sizeof kLinearLine == sizeof kNonlinearLine, "the line is rewritten in place");

// These stand at file scope because CloseRun is registered as a callback without arguments and
// still has to reach the log, the net table and the engine.
FILE* g_log = nullptr;
PnlHandle* g_nets = nullptr;
plat::HMODULE g_engine = nullptr;

// The function pointer is cleared together with the handle, since its address lies inside the
// library and must not be called once that is unloaded. A second call does nothing, so both Run
// and the cleanup can call it.
void release_engine() {
    if (g_engine) plat::FreeLibrary(g_engine);
    g_engine = nullptr;
    ckt_nonlinear_udm = nullptr;
}

// Both resets come before nl_release_design, so the writers' lists, some of which hold instance
// handles, are dealt with while the design still exists.
void NetlistCleanup() {
    params_reset();
    control_reset();
    release_engine();
    nl_release_design(g_nets);
}

void CloseRun() {
    NetlistCleanup();
    nl_close(ckt_out);
    nl_close(ckt_por);
    nl_close(g_log);
}

struct Args {
    bool dump = false;
    std::string base, outPath;
};

// Returns the handle of the top schematic; each failure is reported and leaves through
// NetlistExit(-1). Both outputs are opened before the schematic is read.
PnlHandle ParseCircuitArgs(int argc, char** argv, const NlStartup& start, Args& a) {
    int oflag = 0, hflag = 0, dflag = 0;
    const char *ofile = nullptr, *hvalue = nullptr;
    // argc and argv go in by address because parsing takes the options out: afterwards argc counts
    // the remaining arguments and argv[0] is the schematic.
    if (const char* err = ParseComLine("sch2yq", &argc, &argv, "-o%s", &oflag, &ofile, "-h%s", &hflag, &hvalue, "-d",
                                       &dflag, nullptr)) {
        nl_usage(err, "sch2yq");
        NetlistExit(-1);
    }
    a.dump = dflag != 0;
    // A run without a file argument is still valid when start-up has already supplied a schematic
    // name.
    if (argc <= 0 && start.schematic.empty()) {
        xxerror('w', "%s: No file specified.\n", kSch2YqCaption);
        NetlistExit(-1);
    }
    const NlOutput o =
        nl_setup_output(start, kSch2YqCaption, oflag ? ofile : nullptr, ".ckt", "%s: Could not open file: %s", g_log);
    ckt_schematic_dir = o.dir;
    a.base = o.base;
    a.outPath = o.path;
    ckt_out = nl_open_output(a.outPath);
    if (!ckt_out) {
        // errno is copied at once, because the first message could change it before strerror reads
        // it.
        const int err = errno;
        xxerror('e', "The circuit file %s can not be opened.", a.outPath.c_str());
        xxerror('m', "%s", strerror(err));
        NetlistExit(-1);
    }
    // This has to stay the first line of the file and keep this exact wording: MarkNonlinear
    // rebuilds it to find where the analysis line starts.
    CktDirect("* Circuit file: %s\n", nl_comment(a.outPath).c_str());
    // The stripping works in place, hence the heap copy, which is freed once the name is built. An
    // output top.ckt gives top.por.
    char* stem = stralloc(a.outPath.c_str());
    PathStripExt(stem, "");
    const std::string por = std::string(stem) + ".por";
    free(stem);
    ckt_por = nl_open_output(por);
    if (!ckt_por) {
        const int err = errno;
        xxerror('e', "The port termination file %s can not be opened.", por.c_str());
        xxerror('m', "%s", strerror(err));
        NetlistExit(-1);
    }
    xxaddqual("VH");
    PnlHandle top = xxreadfile(nullptr, a.base.c_str(), nullptr, 0);
    if (!top) {
        xxerror('e', "failure reading file %s", argc > 0 ? argv[0] : a.base.c_str());
        NetlistExit(-1);
    }
    return top;
}

// Lists the nets, reading the state circuits they name until no new net appears.
int ListNets() {
    // Remembers nets across passes, so the state circuits of each net are read only once although
    // the table is rebuilt every time.
    std::set<PnlHandle> visited;
    for (;;) {
        xxfree(g_nets);
        g_nets = nullptr;
        const int count = xxnettbl(nullptr, &g_nets, nullptr, 0);
        std::vector<PnlHandle> fresh;
        for (int i = 0; i < count; ++i)
            if (visited.insert(g_nets[i]).second) fresh.push_back(g_nets[i]);
        for (PnlHandle n : fresh) ReadStateCircuits(n);
        // Reading state circuits can add nets, so the count is taken again. If top names sub_a,
        // the first pass lists one net and then counts two; the second reads only sub_a, still
        // counts two and returns with g_nets complete.
        if (xxnettbl(nullptr, nullptr, nullptr, 0) == count) return count;
    }
}

void BindEngine() {
    // Pellucane's engine, from the suite's library folder only.
    g_engine = plat::LoadLibrary("yqeng");
    // A missing library or function is no error: the pointer stays null and the run goes on
    // without the engine's answer.
    if (g_engine)
        ckt_nonlinear_udm = reinterpret_cast<int (*)(const char*)>(plat::GetProcAddress(g_engine, "IsNLinUDMelement"));
}

// The header said linear; an element met later needs the nonlinear analysis.
void MarkNonlinear(const std::string& path) {
    // The length of the rebuilt first line is the offset of the analysis line. For a path printed
    // as top.ckt that is 16 + 7 + 1 = 24 bytes.
    const std::string first = "* Circuit file: " + nl_comment(path) + "\n";
    if (!nl_rewrite_output(ckt_out, long(first.size()), kNonlinearLine))
        xxerror('e', "The circuit file %s can not be written.", path.c_str());
}

// Returns the message count, or -1 when the run fails.
int Run(int argc, char** argv) {
    nl_begin_run(CloseRun);
    cktfile_reset();
    control_reset();
    params_reset();
    release_engine();
    // The flag is only ever raised during a run, so without this a nonlinear design would mark the
    // next one in the same process as nonlinear too.
    ckt_nonlinear = false;
    g_log = nullptr;
    g_nets = nullptr;
    NlStartup start;
    if (!nl_open_design_and_log(argc, argv, kSch2YqCaption, start, &g_log)) return -1;
    xxlog = g_log;
    xxclrinact();
    Args a;
    PnlHandle top = ParseCircuitArgs(argc, argv, start, a);
    nl_require_instances(top);

    for (const char* sym : kNonlinearSymbols)
        if (xxfindsymdef(nullptr, sym, 0)) ckt_nonlinear = true;
    // Keeps what the header is about to say, so that a later change of ckt_nonlinear can be
    // noticed at the end.
    const bool headerNonlinear = ckt_nonlinear;
    CktDirect("%s", ckt_nonlinear ? kNonlinearLine : kLinearLine);
    CktDirect("* This file is generated by Brevinor Schematic Netlister, sch2yq\n");
    CktDirect("* -- %s.\n", "Release 4.0");

    const int count = ListNets();
    fprintf(ckt_por, "%d\n", count);
    int highest = 0;
    const std::vector<int> level = CktHierTbl(top, g_nets, count, &highest);

    if (a.dump) {
        xxdump(1);
        xxdump(4);
        (void)nl_commit_outputs();  // a dump run ends here, its outputs as far as they go
        NetlistExit(1);
        return 0;
    }

    WritePrimitiveBlock(top, "ctrl", "\n", "CTRL", "END\n");
    WriteVariableBlock(top, "var", ":", "\n", "", "");
    BindEngine();
    // Higher levels go first, so a sub-circuit on level 1 is written before the top on level 0.
    // Within a level the table is walked backwards.
    for (int l = highest; l >= 0; --l)
        for (int i = count - 1; i >= 0; --i)
            if (level[size_t(i)] == l) WriteBlkBlock(g_nets[i], top);
    nl_subckt = TnOf(top);
    // Switched on for the FREQ block alone; left on, it would change how the lines of the later
    // blocks are written.
    ckt_blank_split = true;
    WritePrimitiveBlock(top, "freq", " ", "FREQ\n", "END\n");
    ckt_blank_split = false;
    // Asked only after all circuit blocks are written, so a design without recorded sources or
    // excitations gets no empty block.
    if (HasSources()) WriteDrivingSources(top);
    if (HasExcitations()) WriteExcitations();
    nl_subckt = TnOf(top);
    WriteVariableBlock(top, "nvar", "=", "\n+ ", "NVAR", "END\n");
    // Tests the current flag rather than headerNonlinear, so an element found nonlinear while the
    // blocks were written also drops this block.
    if (!ckt_nonlinear) WriteOutputBlock(top);
    WriteVariableBlock(top, "nout", "=", "\n", "NOUT\n", "END\n");
    WriteGoalBlock(top, "opt", " ", "\n", "OPT\n", "END\n");
    WriteGoalBlock(top, "stat", " ", "\n", "STAT\n", "END\n");
    WriteVariableBlock(top, "nopt", " ", "\n", "NOPT\n", "END\n");
    WriteCircuitDataBlock(top);

    release_engine();
    xxfreeinact();
    // Must come before the commit, while ckt_out can still be rewritten.
    if (!headerNonlinear && ckt_nonlinear) MarkNonlinear(a.outPath);
    const bool saved = nl_commit_outputs();
    // Read after the commit, so messages from the rewrite and the commit count too.
    const int result = xxmsgcount;
    // nl_end_run stands first so that it is called even when the commit has failed.
    if (!nl_end_run() || !saved) return -1;
    return result;
}

}  // namespace

int Sch2YqMain(int argc, char** argv) { return nl_guarded(Run, argc, argv); }
