#pragma once
// The frame of a netlister run, shared by both netlisters: start-up (schematic and log), the
// exit routine that the reading library calls, the locator form of element messages and the
// small property and node helpers that every writer uses.
#include <cstdio>
#include <initializer_list>
#include <string>

#include "pnl/pnl.h"

// Thrown by NetlistExit with a negative code once the run is cleaned up; the tool's entry
// catches it, so the unwinding runs every destructor on the way.
struct NetlistExitSignal {
    int code;
};

// A netlister's own clean-up (its lists, then its streams), run once by NetlistExit.
using NetlistCloser = void (*)();

// Starts a run: the shared run state (labels, message count, names) is reset and `closer` is
// what NetlistExit runs first.
void nl_begin_run(NetlistCloser closer);
// Ends a run that got past its start-up: the closer, the log put in place, then the message
// count to Netwyre. Once per run; NetlistExit calls it too. False when the log was lost.
[[nodiscard]] bool nl_end_run();
// A file the run writes (the log with `always`, else a netlist output): a stream over a
// temporary beside it; null with errno when it cannot be saved. A netlist output replaces its
// file only through nl_commit_outputs, so a run that fails or is killed leaves the earlier one.
[[nodiscard]] FILE* nl_open_output(const std::string& path, bool always = false);
// Puts the netlist outputs in place once the run is complete; false after the error message.
[[nodiscard]] bool nl_commit_outputs();
// Overwrites text at an offset of an output already written (a header line made final).
[[nodiscard]] bool nl_rewrite_output(FILE* f, long offset, const char* text);
// The end of every run: the net list, the labels, and the reading library's design, paths
// and static state, so that the next run in the process starts clean.
void nl_release_design(PnlHandle*& nets);
// Closes a stream once; the log also stops being the library's.
void nl_close(FILE*& f);
// Runs `body`; a NetlistExit unwind gives its code, exhausted memory -1 after the clean-up.
int nl_guarded(int (*body)(int, char**), int argc, char** argv);

// Start-up of both netlisters: the schematic from the last word of argv (its extension made
// ".sch") when that file opens, else through the open dialog; then the log beside it. On
// failure the message box has been shown and false is returned.
struct NlStartup {
    std::string schematic;  // as given or chosen
    std::string log;
    bool fromCommandLine = false;
};
[[nodiscard]] bool nl_open_design_and_log(int argc, char** argv, const char* caption, NlStartup& out, FILE** log);

// A top schematic without instances has nothing to netlist: the run ends with an error.
void nl_require_instances(PnlHandle top);

// The command-line error, "usage:" and the usage text of `program` (sch2yq or sch2wz).
void nl_usage(const char* error, const char* program);

// The schematic's folder (empty without one) and its base name without extension.
void nl_split_schematic(const std::string& schematic, std::string& dir, std::string& base);

// After the command line: the schematic's folder goes in front of the data path, and the
// output is the canonical "-o" value or base + ext in the schematic's folder. Both names go to
// the log; an output that is the schematic itself, or an "-o" that cannot be made absolute
// (`canonFailed`, with the caption and the value), ends the run.
struct NlOutput {
    std::string dir, base, path;
};
NlOutput nl_setup_output(const NlStartup& start, const char* caption, const char* ofile, const char* ext,
                         const char* canonFailed, FILE* log);

// True when both names lead to one existing file (same device and inode).
bool nl_same_file(const char* a, const char* b);

// A new text of a followed by b (a null counts as empty); null when memory runs out.
[[nodiscard]] char* stralcat(const char* a, const char* b);

// A listing array of the reading library that frees itself.
struct Listing {
    PnlHandle* a = nullptr;
    int n = 0;
    Listing() = default;
    Listing(const Listing&) = delete;
    Listing& operator=(const Listing&) = delete;
    ~Listing() { xxfree(a); }
    PnlHandle operator[](int i) const { return a[i]; }
};
inline void Instances(PnlHandle net, Listing& l, PnlFilter filter = nullptr, int flags = 0) {
    l.n = xxsymtbl(net, &l.a, filter, flags);
}
inline void SortedPorts(PnlHandle obj, Listing& l) { l.n = xxporttbl(obj, &l.a, nullptr, 8); }
// A net's "tn" value, "" without one.
inline const char* TnOf(PnlHandle net) {
    const char* tn = net ? xxnetname(net, 0) : nullptr;
    return tn ? tn : "";
}
// Whether an instance is listed inactive for the "file" of its net.
bool nl_inactive(PnlHandle inst);
// Whether s equals one of the names, without case.
bool nl_is_one_of(const char* s, std::initializer_list<const char*> names);

// ---- names of the element being written -------------------------------------------------
extern std::string nl_subckt;         // current sub-circuit name, for locators
extern std::string nl_cur_primitive;  // the part MatchCurPrimitive looks for
int MatchCurPrimitive(PnlHandle inst);

// A message with the locator "\n\\<sub-circuit>\<instance>|" in front of the text. `type` is
// the reading library's type letter ('w', 'e', 'm').
void nl_inst_msg(int type, PnlHandle inst, const char* format, ...) __attribute__((format(printf, 3, 4)));
const char* nl_inst_name(PnlHandle inst);  // "" without a name

// ---- names and values on a netlist line ---------------------------------------------------
// Whether text reads as one word of a netlist line: not empty, no blank, tab, control character
// (line ends among them) or ';' (a comment starts there), and none of the characters of `also`.
bool nl_one_word(const char* text, const char* also = "");
// Text for a comment: control characters, line ends among them, become '?', so that a comment
// stays one line.
std::string nl_comment(const std::string& text);

// ---- properties --------------------------------------------------------------------------
// The value of a property (null when absent or valueless).
const char* nl_prop(PnlHandle obj, const char* name, int flags);
// True when the property exists, with or without a value.
bool nl_has_prop(PnlHandle obj, const char* name, int flags);

// ---- nodes -------------------------------------------------------------------------------
// The number of `node` in a sub-circuit's node list; -1 when it is not there.
int NodeNumberOf(PnlHandle node, const PnlHandle* nodes, const int* numbers, int count);
// `candidate` when it is at least 1 and not among the first `count` numbers, else -1.
int UnusedNodeNumber(int candidate, const int* numbers, int count);
