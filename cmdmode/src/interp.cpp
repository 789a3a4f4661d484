/*
 * Turns a command text into a CommandRecord and the record into simulator calls. ParseRecord feeds
 * the parser's reductions to ApplyRule, which stores each value with a present flag, and the
 * Command reduction runs ExecuteCommand while the parser is still at work. ExecuteCommand packs
 * the fields into fixed byte blocks, sets the simulator up, starts the run and tells the host
 * whether to wait or go on. The present flags travel in the blocks too, so a value of 0 that was
 * given differs from an option left out.
 */
#include "interp.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "cmdgrammar.h"
#include "ktitools.h"
#include "plat/window.h"

namespace yqcmd {

namespace {

using F = CommandRecord::Field;

constexpr unsigned kQueryAnalysisDialog = 1207, kStartAnalysisRun = 1222;

// Base 10 is fixed, so "010" is 10 and not an octal 8.
int IntValue(const std::string& t) { return int(std::strtol(t.c_str(), nullptr, 10)); }
double RealValue(const std::string& t) { return std::strtod(t.c_str(), nullptr); }

// Which symbol a production reads its text from (-1: none): a verb and a literal option their
// keyword, an option with a value the value.
int SymbolRead(int r) {
    // The quote is a symbol of its own: FILE, =, ", text puts the name at 3, while FILE, =, word
    // puts it at 2.
    if (r == rule::FileQuoted) return 3;
    if (r == rule::FileWord) return 2;
    // Relies on the verbs having consecutive rule numbers, 25 to 45.
    if (r >= rule::VerbLinear && r <= rule::VerbSimulator) return 0;
    for (const OptionRule& o : Options())
        if (o.rule == r) return o.value == Value::Literal ? 0 : 2;
    return -1;
}

// Value and flag are set together, so a field is never marked without a value. A repeated option
// overwrites: "P1=3 P1=5" leaves 5.
template <class T>
void Set(CommandRecord& r, T CommandRecord::*field, T value, F flag) {
    r.*field = value;
    r.present[size_t(flag)] = true;
}

// Fields written at their offsets, little-endian; nothing past the block's end.
class Writer {
public:
    // Keeps the pointer and owns nothing, so the buffer must outlive the writer.
    Writer(unsigned char* data, size_t size) : m_data(data), m_size(size) {}
    void Int(size_t at, std::int32_t v) { Bytes(at, std::uint32_t(v), 4); }
    void Flag(size_t at, bool on) { Int(at, on ? 1 : 0); }
    void Double(size_t at, double v) {
        // The bits are copied through memcpy, which keeps clear of the aliasing rules that a
        // pointer cast would break.
        std::uint64_t u;
        std::memcpy(&u, &v, 8);
        Bytes(at, u, 8);
    }
    void Float(size_t at, float v) {
        std::uint32_t u;
        std::memcpy(&u, &v, 4);
        Bytes(at, u, 4);
    }

private:
    void Bytes(size_t at, std::uint64_t v, size_t n) {
        // Shifting gives the low byte first on any machine: 258 as an Int becomes 2, 1, 0, 0.
        // Bytes at or beyond m_size are dropped.
        for (size_t i = 0; i < n && at + i < m_size; ++i) m_data[at + i] = static_cast<unsigned char>(v >> (8 * i));
    }
    unsigned char* m_data;
    size_t m_size;
};

template <size_t N>
struct Block {
    // Must stay declared before w, which takes its address. A copied Block would have a writer
    // that points into the original, so Build hands out only the bytes.
    std::array<unsigned char, N> b{};
    Writer w{b.data(), N};
};

}  // namespace

namespace {

using CR = CommandRecord;

// Options that set a field to 1 (on) or 0 (off).
struct SwitchOption {
    int on, off;
    int CR::*field;
    F flag;
};
// P23 is not in this table because it has more than two spellings; ApplyRule handles it by range.
constexpr SwitchOption kSwitches[] = {
    {rule::ProbeOn, rule::ProbeOff, &CR::probe, F::Probe},
    {rule::P3On, rule::P3Off, &CR::p3, F::P3},
    {rule::Q1On, rule::Q1Off, &CR::q1, F::Q1},
    {rule::Q2On, rule::Q2Off, &CR::q2, F::Q2},
    {rule::P8On, rule::P8Off, &CR::p8, F::P8},
    {rule::P10On, rule::P10Off, &CR::p10, F::P10},
    {rule::P14On, rule::P14Off, &CR::p14, F::P14},
    {rule::P17On, rule::P17Off, &CR::p17, F::P17},
    {rule::P18On, rule::P18Off, &CR::p18, F::P18},
    {rule::P19On, rule::P19Off, &CR::p19, F::P19},
    {rule::P22On, rule::P22Off, &CR::p22, F::P22},
};

// Options whose value sets an integer field.
struct IntegerOption {
    int rule;
    int CR::*field;
    F flag;
};
// Q4 shares the flag Q34 with Q3 below, so giving either marks both as present. P6 is left to
// ApplyRule because it also has literal forms.
constexpr IntegerOption kIntegers[] = {
    {rule::P1, &CR::p1, F::P1},    {rule::P2, &CR::p2, F::P2},    {rule::P11, &CR::p11, F::P11},
    {rule::P13, &CR::p13, F::P13}, {rule::P15, &CR::p15, F::P15}, {rule::P16, &CR::p16, F::P16},
    {rule::P21, &CR::p21, F::P21}, {rule::Q4, &CR::q4, F::Q34},
};

// Options whose value, written as an integer or a real, sets a double field.
struct RealOption {
    int integer, real;
    double CR::*field;
    F flag;
};
// Q3 has one production for both kinds of number, so its rule fills both columns.
constexpr RealOption kReals[] = {
    {rule::P7Integer, rule::P7Real, &CR::p7, F::P7}, {rule::P9Integer, rule::P9Real, &CR::p9, F::P9},
    {rule::G1Integer, rule::G1Real, &CR::g1, F::G1}, {rule::G2Integer, rule::G2Real, &CR::g2, F::G2},
    {rule::G3Integer, rule::G3Real, &CR::g3, F::G3}, {rule::P20Integer, rule::P20Real, &CR::p20, F::P20},
    {rule::Q3, rule::Q3, &CR::q3, F::Q34},
};

}  // namespace

// Stores what one reduction says. False only for a number outside the grammar; a rule that carries
// no value, such as Commands, changes nothing and is still accepted.
bool ApplyRule(int n, const std::string& t, CommandRecord& r) {
    using namespace rule;
    if (n < Script || n > End) return false;
    for (const SwitchOption& o : kSwitches)
        if (n == o.on || n == o.off) {
            Set(r, o.field, n == o.on ? 1 : 0, o.flag);
            return true;
        }
    for (const IntegerOption& o : kIntegers)
        if (n == o.rule) {
            Set(r, o.field, IntValue(t), o.flag);
            return true;
        }
    for (const RealOption& o : kReals)
        if (n == o.integer || n == o.real) {
            Set(r, o.field, RealValue(t), o.flag);
            return true;
        }
    // The ranges below rely on consecutive rule numbers, and the distance from the first rule is
    // the value: ModeIs2 - ModeIs0 stores 2. P6 takes either a given integer or one of its
    // literals, -1 and -2.
    if (n >= VerbLinear && n <= VerbSimulator)
        r.kind = n;
    else if (n >= ModeIs0 && n <= ModeIs3)
        Set(r, &CR::mode, n - ModeIs0, F::Mode);
    else if (n == FileQuoted || n == FileWord)
        Set(r, &CR::name, t, F::Name);
    else if (n >= P4Is0 && n <= P4Is3)
        Set(r, &CR::p4, n - P4Is0, F::P4);
    else if (n >= P5Is0 && n <= P5Is3)
        Set(r, &CR::p5, n - P5Is0, F::P5);
    else if (n >= P6 && n <= P6Minus2)
        Set(r, &CR::p6, n == P6 ? IntValue(t) : n == P6Minus1 ? -1 : -2, F::P6);
    else if (n == P12Integer || n == P12Real)
        Set(r, &CR::p12, float(RealValue(t)), F::P12);
    else if (n >= P23On && n <= P23No)
        Set(r, &CR::p23, (n == P23On || n == P23Yes) ? 1 : 0, F::P23);
    else if (n == P24Integer || n == P24Real) {
        r.p24to30[0] = float(RealValue(t));
        r.present[size_t(F::P24)] = true;
    } else if (n >= P25Integer && n <= P30Real) {
        // Six integer rules come before six real ones, so the remainder brings both forms
        // together: P27Integer is at distance 2 and P27Real at 8, and both give 3, the index of
        // P27. The flags from F::P24 on must keep the same order.
        const int k = (n - P25Integer) % 6 + 1;  // P25 .. P30, integer then real
        r.p24to30[size_t(k)] = float(RealValue(t));
        r.present[size_t(F::P24) + size_t(k)] = true;
    }
    return true;
}

// Gives the parser's result, 0 when accepted. The record is filled but not cleared first, so the
// caller passes a fresh one; an empty complete parses without executing.
int ParseRecord(const std::string& text, CommandRecord* out, const std::function<void(const CommandRecord&)>& complete,
                CommandHost* host) {
    CommandRecord& r = *out;
    // Lives across reductions: a rule that reads no symbol leaves the last text in place.
    std::string lastRead;
    bool unknown = false;
    const int rejected = ParseText(text, [&](int n, const std::vector<std::string>& symbols) {
        const int at = SymbolRead(n);
        if (at >= 0 && size_t(at) < symbols.size()) lastRead = symbols[size_t(at)];
        if (!ApplyRule(n, lastRead, r)) {
            unknown = true;
            return false;
        }
        // The options are reduced before their command, so the record is complete here. The
        // command runs at once, and an error later in the text does not undo it.
        if (n == rule::Command && complete) complete(r);
        return true;
    });
    // Only a rule number that ApplyRule refuses is reported here; a plain syntax error is left to
    // the caller through the return value.
    if (unknown && host) host->Error("Unknown Reduction Code");
    return rejected;
}

int ParseCommand(const std::string& text, CommandHost& host) {
    CommandRecord r;
    return ParseRecord(
        text, &r, [&host](const CommandRecord& rec) { ExecuteCommand(rec, host); }, &host);
}

namespace {

// A field of a block: its present flag at `at`, the value after it (a double after 4 spare
// bytes).
struct Slot {
    // An Int32 slot at 16 has its flag in bytes 16 to 19 and its value in 20 to 23. A Double slot
    // at 24 has its flag at 24, spare bytes from 28 and its value from 32 to 39.
    size_t at;
    F field;
    enum Type { Int32, Float32, Double } type;
};

// One return type serves all slots: a double holds each 32-bit integer and float exactly, so Build
// can cast back without loss. A field that is not listed gives 0.
double FieldValue(const CommandRecord& r, F f) {
    switch (f) {
    case F::Mode: return r.mode;
    case F::P1: return r.p1;
    case F::P2: return r.p2;
    case F::P3: return r.p3;
    case F::P4: return r.p4;
    case F::P5: return r.p5;
    case F::P6: return r.p6;
    case F::P7: return r.p7;
    case F::P8: return r.p8;
    case F::P9: return r.p9;
    case F::P10: return r.p10;
    case F::P11: return r.p11;
    case F::P12: return r.p12;
    case F::P13: return r.p13;
    case F::P14: return r.p14;
    case F::P15: return r.p15;
    case F::P16: return r.p16;
    case F::G1: return r.g1;
    case F::G2: return r.g2;
    case F::G3: return r.g3;
    case F::P17: return r.p17;
    case F::P18: return r.p18;
    case F::P19: return r.p19;
    case F::P20: return r.p20;
    case F::P21: return r.p21;
    case F::P22: return r.p22;
    case F::P23: return r.p23;
    default:
        if (f >= F::P24 && f <= F::P30) return r.p24to30[size_t(f) - size_t(F::P24)];
        return 0;
    }
}

// Writes flag and value of each slot, also for an option that was not given: its flag is 0 and the
// value is whatever the record holds. Bytes that no slot covers stay zero.
template <size_t N>
std::array<unsigned char, N> Build(const CommandRecord& r, std::initializer_list<Slot> slots) {
    Block<N> b;
    for (const Slot& s : slots) {
        b.w.Flag(s.at, r.Has(s.field));
        const double v = FieldValue(r, s.field);
        if (s.type == Slot::Double)
            b.w.Double(s.at + 8, v);
        else if (s.type == Slot::Float32)
            b.w.Float(s.at + 4, float(v));
        else
            b.w.Int(s.at + 4, std::int32_t(v));
    }
    return b.b;
}

constexpr Slot::Type I = Slot::Int32, R = Slot::Float32, D = Slot::Double;

}  // namespace

// Three Double slots of 16 bytes each; ExecuteCommand takes the result apart again as twelve
// integers.
std::array<unsigned char, 48> GraphicsBlock(const CommandRecord& r) {
    return Build<48>(r, {{0, F::G1, D}, {16, F::G2, D}, {32, F::G3, D}});
}

std::array<unsigned char, 40> NonLinearBlock(const CommandRecord& r) {
    return Build<40>(r, {{0, F::Mode, I}, {8, F::P5, I}, {16, F::P17, I}, {24, F::P18, I}, {32, F::P19, I}});
}

// A Double slot takes 16 bytes and the others 8, so P9 at 24 puts P10 at 40, and P20 at 88 puts
// P21 at 104.
std::array<unsigned char, 112> OptionBlock(const CommandRecord& r) {
    return Build<112>(r, {{0, F::P7, D},
                          {16, F::P8, I},
                          {24, F::P9, D},
                          {40, F::P10, I},
                          {48, F::P11, I},
                          {56, F::P12, R},
                          {64, F::P13, I},
                          {72, F::P14, I},
                          {80, F::P16, I},
                          {88, F::P20, D},
                          {104, F::P21, I}});
}

// No slot covers bytes 48 to 55, which stay zero. P18 comes before P17 here, the reverse of
// NonLinearBlock.
std::array<unsigned char, 64> NonLinearOptBlock(const CommandRecord& r) {
    return Build<64>(r, {{0, F::Mode, I},
                         {8, F::P4, I},
                         {16, F::P6, I},
                         {24, F::P1, I},
                         {32, F::P18, I},
                         {40, F::P17, I},
                         {56, F::P15, I}});
}

// Thirteen slots of 8 bytes fill the 104. The order differs from YOptBlock, where P4 comes first
// and P1 is at 16, so offsets cannot be carried over.
std::array<unsigned char, 104> LinearOptBlock(const CommandRecord& r) {
    return Build<104>(r, {{0, F::P1, I},
                          {8, F::P4, I},
                          {16, F::P6, I},
                          {24, F::P15, I},
                          {32, F::P22, I},
                          {40, F::P23, I},
                          {48, F::P24, R},
                          {56, F::P25, R},
                          {64, F::P26, R},
                          {72, F::P27, R},
                          {80, F::P28, R},
                          {88, F::P29, R},
                          {96, F::P30, R}});
}

std::array<unsigned char, 48> YOptBlock(const CommandRecord& r) {
    return Build<48>(r,
                     {{0, F::P4, I}, {8, F::P6, I}, {16, F::P1, I}, {24, F::P2, I}, {32, F::P3, I}, {40, F::P15, I}});
}

namespace {

// Sends and waits for the answer, so lp may point to a local of the caller. Without a frame window
// the result is 0, which wait tells apart by asking for the frame itself.
int ToFrame(unsigned code, plat::LPARAM lp) {
    plat::HWND f = GetHWNDFrame();
    return f ? int(plat::SendMessage(f, KTI_TOOLS_COMMAND_MESSAGE, code, lp)) : 0;
}

// The commands of the non-linear simulator: analysis type 0, the circuit, its dialog, the
// command's own block (if any), the option block, the start.
struct NonLinearCommand {
    int kind;
    int (*open)();
    int (*block)(const CommandRecord& r);  // null: none
    // 0 in the rows that start through StartOpt, 1 in the others.
    int option_mode;
    int (*start)();
};

// Three verbs share this block and differ in mode: 2 for HARMONIC, 3 for the oscillator, 5 for
// stability.
int NonLinear(const CommandRecord& r, int mode) { return SetNonLinParas(NonLinearBlock(r).data(), mode); }

// The lambdas capture nothing, which lets them convert to the plain function pointers of the
// table.
constexpr NonLinearCommand kNonLinearCommands[] = {
    {rule::VerbHarmonic, OpenAnalysisDialogBox, [](const CommandRecord& r) { return NonLinear(r, 2); }, 1,
     [] { return ToFrame(kStartAnalysisRun, 0); }},
    {rule::VerbBroadbandOpt, OpenBrodOptDialogBox,
     [](const CommandRecord& r) { return SetNonLinOptParas(NonLinearOptBlock(r).data()); }, 0, StartOpt},
    {rule::VerbOscillator, OpenOscAnaDialogBox, [](const CommandRecord& r) { return NonLinear(r, 3); }, 1, StartAna},
    {rule::VerbOscDesign, OpenOscDesignDialogBox, nullptr, 1, StartAna},
    {rule::VerbSpOpt, OpenSPOptDialogBox, nullptr, 0, StartOpt},
    {rule::VerbStability, OpenStabilityAnalysisDialogBox, [](const CommandRecord& r) { return NonLinear(r, 5); }, 1,
     StartStabAna},
};

// Null sends the verb on to the switch in ExecuteCommand.
const NonLinearCommand* NonLinearCommandOf(int kind) {
    for (const NonLinearCommand& c : kNonLinearCommands)
        if (c.kind == kind) return &c;
    return nullptr;
}

}  // namespace

void ExecuteCommand(const CommandRecord& r, CommandHost& host) {
    // Probe and graphics settings apply before the verb is looked at, so they take effect even
    // with a verb that does nothing else.
    if (r.Has(F::Probe)) SetVoltageProbe(r.probe);
    // One of the three is enough to send them all; the others go along with their flag at 0.
    if (r.Has(F::G1) || r.Has(F::G2) || r.Has(F::G3)) {
        const auto g = GraphicsBlock(r);
        // Each group is four words: w[0] is the flag of G1, w[1] is spare, and w[2] and w[3] are
        // the halves of its double.
        std::int32_t w[12];
        std::memcpy(w, g.data(), sizeof w);
        SetGraphicsData(w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7], w[8], w[9], w[10], w[11]);
    }
    host.RestartTimer();
    // A load that fails ends the command: nothing is analysed in the circuit that was open.
    auto load = [&]() {
        // Without FILE the command works on the circuit that is already open.
        if (!r.Has(F::Name)) return true;
        // The directory is joined as it stands, so it must already end with a separator: "/data/"
        // and "amp.ckt" give "/data/amp.ckt".
        const std::string path = host.CircuitDir() + r.name;
        if (path.size() > kMaxPathLength) {
            host.Error("The circuit path is too long:\n\n" + path.substr(0, 200) + "...");
            host.Continue();
            return false;
        }
        if (host.OpenCircuit(path)) return true;
        host.Echo("Failed to load the circuit " + path + "; the command is skipped.");
        host.Continue();
        return false;
    };
    // Waits for the end notice of the run that the command's last call started, unless no
    // simulator can send it. The calls before it only set the run up: one the simulator does not
    // know leaves the run to its defaults, and the run still ends with its notice.
    auto wait = [&](int started) {
        // Each path that starts no run calls Continue, so a script cannot get stuck on it.
        if (started == KTI_TOOLS_UNKNOWN_CODE) {
            host.Echo("The simulator does not handle this command; the script goes on.");
            host.Continue();
            return;
        }
        if (!GetHWNDFrame()) {
            host.Echo("No simulator is running; the script goes on.");
            host.Continue();
            return;
        }
        // Reached after the start call has returned. If the end notice came during that call, the
        // dialog has already noted m_goOn, and its loop goes on in spite of this wait.
        host.Wait();
    };
    if (const NonLinearCommand* c = NonLinearCommandOf(r.kind)) {
        SetSmiTypeToQY70(0, 0);
        if (!load()) return;
        // The results of the setup calls are not looked at; only the start decides whether there
        // is a run to wait for.
        c->open();
        if (c->block) c->block(r);
        SetNonLinOptionParas(OptionBlock(r).data(), c->option_mode);
        wait(c->start());
        return;
    }
    switch (r.kind) {
    case rule::VerbLinear: {
        SetSmiTypeToQY70(1, 0);
        if (load()) wait(StartAnalysis());
        break;
    }
    // Sets no analysis type, so the run uses the one that is in force.
    case rule::VerbAnalyze: {
        if (!load()) break;
        // Kept until after the query, because wait must judge the start and not the answer to the
        // query.
        const int a = StartAnalysis();
        int answer = 0;
        ToFrame(kQueryAnalysisDialog, reinterpret_cast<plat::LPARAM>(&answer));
        wait(a);
        break;
    }
    // No run starts, so nothing waits: after a good load the script loop simply takes the next
    // line.
    case rule::VerbLoad:
    case rule::VerbOpen: load(); break;
    case rule::VerbEnd:
    case rule::VerbQuit: host.ReleaseScript(); break;
    case rule::VerbLinOpt: {
        SetSmiTypeToQY70(1, 0);
        // The dialog opens before the circuit is loaded here and for the Y optimiser, while the
        // table's verbs load first. If the load fails, neither parameters nor start follow.
        OpenLinOptDialogBox();
        if (!load()) break;
        const auto lo = LinearOptBlock(r);
        SetLinOptParas(lo.data());
        wait(StartOpt());
        break;
    }
    // The name is passed as given, without the circuit directory in front.
    case rule::VerbSave: SaveUserFileName(r.Has(F::Name) ? r.name.c_str() : ""); break;
    case rule::VerbYOpt: {
        SetSmiTypeToQY70(1, 0);
        OpenYOptDialogBox();
        if (!load()) break;
        const auto yo = YOptBlock(r);
        SetYOptParas(yo.data());
        wait(StartOpt());
        break;
    }
    case rule::VerbSimulator:
        // Without MODE the verb does nothing. With it, the answer of the type change is treated
        // like that of a start, so the script waits for an end notice.
        if (r.Has(F::Mode)) wait(SetSmiTypeToQY70(r.mode, 1));
        break;
    default: break;  // REM, NOTE, PASS, SKIP, NOOP: accepted, nothing to do
    }
}

}  // namespace yqcmd
