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

int IntValue(const std::string& t) { return int(std::strtol(t.c_str(), nullptr, 10)); }
double RealValue(const std::string& t) { return std::strtod(t.c_str(), nullptr); }

// Which symbol a production reads its text from (-1: none).
int SymbolRead(int rule) {
    if (rule == 50) return 3;
    if (rule == 51) return 2;
    static const int values[] = {54, 55, 66, 73, 74, 77, 78, 81,  82,  83,  84,  87,
                                 88, 89, 90, 91, 92, 93, 94, 101, 102, 103, 104, 105};
    for (int v : values)
        if (v == rule) return 2;
    if (rule >= 112 && rule <= 125) return 2;
    if (rule >= 25 && rule <= 125) return 0;
    return -1;
}

template <class T>
void Set(CommandRecord& r, T CommandRecord::*field, T value, F flag) {
    r.*field = value;
    r.present[size_t(flag)] = true;
}

// Fields written at their offsets, little-endian; nothing past the block's end.
class Writer {
public:
    Writer(unsigned char* data, size_t size) : m_data(data), m_size(size) {}
    void Int(size_t at, std::int32_t v) { Bytes(at, std::uint32_t(v), 4); }
    void Flag(size_t at, bool on) { Int(at, on ? 1 : 0); }
    void Double(size_t at, double v) {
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
        for (size_t i = 0; i < n && at + i < m_size; ++i) m_data[at + i] = static_cast<unsigned char>(v >> (8 * i));
    }
    unsigned char* m_data;
    size_t m_size;
};

template <size_t N>
struct Block {
    std::array<unsigned char, N> b{};
    Writer w{b.data(), N};
};

}  // namespace

bool ApplyRule(int rule, const std::string& t, CommandRecord& r) {
    if (rule < 1 || rule > 128) return false;
    if (rule >= 25 && rule <= 45)
        r.kind = rule;
    else if (rule >= 46 && rule <= 49)
        Set(r, &CommandRecord::mode, rule - 46, F::Mode);
    else if (rule == 50 || rule == 51)
        Set(r, &CommandRecord::name, t, F::Name);
    else if (rule == 52 || rule == 53)
        Set(r, &CommandRecord::probe, rule == 52 ? 1 : 0, F::Probe);
    else if (rule == 54)
        Set(r, &CommandRecord::p1, IntValue(t), F::P1);
    else if (rule == 55)
        Set(r, &CommandRecord::p2, IntValue(t), F::P2);
    else if (rule == 56 || rule == 57)
        Set(r, &CommandRecord::p3, rule - 56, F::P3);
    else if (rule >= 58 && rule <= 61)
        Set(r, &CommandRecord::p4, rule - 58, F::P4);
    else if (rule >= 62 && rule <= 65)
        Set(r, &CommandRecord::p5, rule - 62, F::P5);
    else if (rule >= 66 && rule <= 68)
        Set(r, &CommandRecord::p6, rule == 66 ? IntValue(t) : rule == 67 ? -1 : -2, F::P6);
    else if (rule == 69 || rule == 70)
        Set(r, &CommandRecord::q1, rule == 69 ? 1 : 0, F::Q1);
    else if (rule == 71 || rule == 72)
        Set(r, &CommandRecord::q2, rule == 71 ? 1 : 0, F::Q2);
    else if (rule == 73 || rule == 74)
        Set(r, &CommandRecord::p7, RealValue(t), F::P7);
    else if (rule == 75 || rule == 76)
        Set(r, &CommandRecord::p8, rule == 75 ? 1 : 0, F::P8);
    else if (rule == 77 || rule == 78)
        Set(r, &CommandRecord::p9, RealValue(t), F::P9);
    else if (rule == 79 || rule == 80)
        Set(r, &CommandRecord::p10, rule == 79 ? 1 : 0, F::P10);
    else if (rule == 81)
        Set(r, &CommandRecord::p11, IntValue(t), F::P11);
    else if (rule == 82 || rule == 83)
        Set(r, &CommandRecord::p12, float(RealValue(t)), F::P12);
    else if (rule == 84)
        Set(r, &CommandRecord::p13, IntValue(t), F::P13);
    else if (rule == 85 || rule == 86)
        Set(r, &CommandRecord::p14, rule == 85 ? 1 : 0, F::P14);
    else if (rule == 87)
        Set(r, &CommandRecord::p15, IntValue(t), F::P15);
    else if (rule == 88)
        Set(r, &CommandRecord::p16, IntValue(t), F::P16);
    else if (rule == 89 || rule == 92)
        Set(r, &CommandRecord::g1, RealValue(t), F::G1);
    else if (rule == 90 || rule == 93)
        Set(r, &CommandRecord::g2, RealValue(t), F::G2);
    else if (rule == 91 || rule == 94)
        Set(r, &CommandRecord::g3, RealValue(t), F::G3);
    else if (rule == 95 || rule == 96)
        Set(r, &CommandRecord::p17, rule == 95 ? 1 : 0, F::P17);
    else if (rule == 97 || rule == 98)
        Set(r, &CommandRecord::p18, rule == 97 ? 1 : 0, F::P18);
    else if (rule == 99 || rule == 100)
        Set(r, &CommandRecord::p19, rule == 99 ? 1 : 0, F::P19);
    else if (rule == 101)
        Set(r, &CommandRecord::p21, IntValue(t), F::P21);
    else if (rule == 102 || rule == 103)
        Set(r, &CommandRecord::p20, RealValue(t), F::P20);
    else if (rule == 104)
        Set(r, &CommandRecord::q3, RealValue(t), F::Q34);
    else if (rule == 105)
        Set(r, &CommandRecord::q4, IntValue(t), F::Q34);
    else if (rule == 106 || rule == 107)
        Set(r, &CommandRecord::p22, rule == 106 ? 1 : 0, F::P22);
    else if (rule >= 108 && rule <= 111)
        Set(r, &CommandRecord::p23, (rule == 108 || rule == 110) ? 1 : 0, F::P23);
    else if (rule == 112 || rule == 113) {
        r.p24to30[0] = float(RealValue(t));
        r.present[size_t(F::P24)] = true;
    } else if (rule >= 114 && rule <= 125) {
        const int k = (rule - 114) % 6 + 1;  // P25 .. P30
        r.p24to30[size_t(k)] = float(RealValue(t));
        r.present[size_t(F::P24) + size_t(k)] = true;
    }
    return true;
}

int ParseRecord(const std::string& text, CommandRecord* out, const std::function<void(const CommandRecord&)>& complete,
                CommandHost* host) {
    CommandRecord& r = *out;
    std::string lastRead;
    bool unknown = false;
    const int rejected = ParseText(text, [&](int rule, const std::vector<std::string>& symbols) {
        const int at = SymbolRead(rule);
        if (at >= 0 && size_t(at) < symbols.size()) lastRead = symbols[size_t(at)];
        if (!ApplyRule(rule, lastRead, r)) {
            unknown = true;
            return false;
        }
        if (rule == 5 && complete) complete(r);
        return true;
    });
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
    size_t at;
    F field;
    enum Type { Int32, Float32, Double } type;
};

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

std::array<unsigned char, 48> GraphicsBlock(const CommandRecord& r) {
    return Build<48>(r, {{0, F::G1, D}, {16, F::G2, D}, {32, F::G3, D}});
}

std::array<unsigned char, 40> NonLinearBlock(const CommandRecord& r) {
    return Build<40>(r, {{0, F::Mode, I}, {8, F::P5, I}, {16, F::P17, I}, {24, F::P18, I}, {32, F::P19, I}});
}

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

std::array<unsigned char, 64> NonLinearOptBlock(const CommandRecord& r) {
    return Build<64>(r, {{0, F::Mode, I},
                         {8, F::P4, I},
                         {16, F::P6, I},
                         {24, F::P1, I},
                         {32, F::P18, I},
                         {40, F::P17, I},
                         {56, F::P15, I}});
}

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

void ExecuteCommand(const CommandRecord& r, CommandHost& host) {
    if (r.Has(F::Probe)) SetVoltageProbe(r.probe);
    if (r.Has(F::G1) || r.Has(F::G2) || r.Has(F::G3)) {
        const auto g = GraphicsBlock(r);
        std::int32_t w[12];
        std::memcpy(w, g.data(), sizeof w);
        SetGraphicsData(w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7], w[8], w[9], w[10], w[11]);
    }
    host.RestartTimer();
    // A load that fails ends the command: nothing is analysed in the circuit that was open.
    auto load = [&]() {
        if (!r.Has(F::Name)) return true;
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
    // Waits for the end notice, unless no simulator can send it.
    auto wait = [&](std::initializer_list<int> answers) {
        for (int a : answers)
            if (a == KTI_TOOLS_UNKNOWN_CODE) {
                host.Echo("The simulator does not handle this command; the script goes on.");
                host.Continue();
                return;
            }
        if (!GetHWNDFrame()) {
            host.Echo("No simulator is running; the script goes on.");
            host.Continue();
            return;
        }
        host.Wait();
    };
    auto toFrame = [](unsigned code, plat::LPARAM lp) {
        plat::HWND f = GetHWNDFrame();
        return f ? int(plat::SendMessage(f, KTI_TOOLS_COMMAND_MESSAGE, code, lp)) : 0;
    };
    switch (r.kind) {
    case 25: {
        const int a = SetSmiTypeToQY70(1, 0);
        if (load()) wait({a, StartAnalysis()});
        break;
    }
    case 26: {
        if (!load()) break;
        const int a = StartAnalysis();
        int answer = 0;
        toFrame(kQueryAnalysisDialog, reinterpret_cast<plat::LPARAM>(&answer));
        wait({a});
        break;
    }
    case 27:
    case 44: load(); break;
    case 29:
    case 41: host.ReleaseScript(); break;
    case 30: {
        const int a = SetSmiTypeToQY70(0, 0);
        if (!load()) break;
        const auto nl = NonLinearBlock(r);
        const auto op = OptionBlock(r);
        wait({a, OpenAnalysisDialogBox(), SetNonLinParas(nl.data(), 2), SetNonLinOptionParas(op.data(), 1),
              toFrame(kStartAnalysisRun, 0)});
        break;
    }
    case 31: {
        const int a = SetSmiTypeToQY70(0, 0);
        if (!load()) break;
        const auto nlo = NonLinearOptBlock(r);
        const auto op = OptionBlock(r);
        wait(
            {a, OpenBrodOptDialogBox(), SetNonLinOptParas(nlo.data()), SetNonLinOptionParas(op.data(), 0), StartOpt()});
        break;
    }
    case 32: {
        const int a = SetSmiTypeToQY70(0, 0);
        if (!load()) break;
        const auto nl = NonLinearBlock(r);
        const auto op = OptionBlock(r);
        wait({a, OpenOscAnaDialogBox(), SetNonLinParas(nl.data(), 3), SetNonLinOptionParas(op.data(), 1), StartAna()});
        break;
    }
    case 33: {
        const int a = SetSmiTypeToQY70(0, 0);
        if (!load()) break;
        const auto op = OptionBlock(r);
        wait({a, OpenOscDesignDialogBox(), SetNonLinOptionParas(op.data(), 1), StartAna()});
        break;
    }
    case 34: {
        const int a = SetSmiTypeToQY70(0, 0);
        if (!load()) break;
        const auto op = OptionBlock(r);
        wait({a, OpenSPOptDialogBox(), SetNonLinOptionParas(op.data(), 0), StartOpt()});
        break;
    }
    case 36: {
        const int a = SetSmiTypeToQY70(0, 0);
        if (!load()) break;
        const auto nl = NonLinearBlock(r);
        const auto op = OptionBlock(r);
        wait({a, OpenStabilityAnalysisDialogBox(), SetNonLinParas(nl.data(), 5), SetNonLinOptionParas(op.data(), 1),
              StartStabAna()});
        break;
    }
    case 37: {
        const int a = SetSmiTypeToQY70(1, 0), b = OpenLinOptDialogBox();
        if (!load()) break;
        const auto lo = LinearOptBlock(r);
        wait({a, b, SetLinOptParas(lo.data()), StartOpt()});
        break;
    }
    case 40: SaveUserFileName(r.Has(F::Name) ? r.name.c_str() : ""); break;
    case 42: {
        const int a = SetSmiTypeToQY70(1, 0), b = OpenYOptDialogBox();
        if (!load()) break;
        const auto yo = YOptBlock(r);
        wait({a, b, SetYOptParas(yo.data()), StartOpt()});
        break;
    }
    case 45:
        if (r.Has(F::Mode)) wait({SetSmiTypeToQY70(r.mode, 1)});
        break;
    default: break;  // 28, 35, 38, 39, 43: accepted, nothing to do
    }
}

}  // namespace yqcmd
