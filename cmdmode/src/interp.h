#pragma once
// The command interpreter: the record one command fills, the meaning of each production, and
// the calls of the shared tools a complete command makes.
#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace yqcmd {

// The fields a command sets; each (but the kind) with a present flag.
struct CommandRecord {
    int kind = 0;
    int mode = 0;
    std::string name;
    int probe = 0, p1 = 0, p2 = 0, p3 = 0, p4 = 0, p5 = 0, p6 = 0, q1 = 0, q2 = 0;
    double p7 = 0;
    int p8 = 0;
    double p9 = 0;
    int p10 = 0, p11 = 0;
    float p12 = 0;
    int p13 = 0, p14 = 0, p15 = 0, p16 = 0;
    double g1 = 0, g2 = 0, g3 = 0;
    int p17 = 0, p18 = 0, p19 = 0;
    double p20 = 0;
    int p21 = 0;
    double q3 = 0;
    int q4 = 0, p22 = 0, p23 = 0;
    std::array<float, 7> p24to30{};
    // Present flags by field name.
    enum Field {
        Mode,
        Name,
        Probe,
        P1,
        P2,
        P3,
        P4,
        P5,
        P6,
        Q1,
        Q2,
        P7,
        P8,
        P9,
        P10,
        P11,
        P12,
        P13,
        P14,
        P15,
        P16,
        G1,
        G2,
        G3,
        P17,
        P18,
        P19,
        P20,
        P21,
        Q34,
        P22,
        P23,
        P24,
        P25,
        P26,
        P27,
        P28,
        P29,
        P30,
        FieldCount
    };
    std::array<bool, FieldCount> present{};
    bool Has(Field f) const { return present[size_t(f)]; }
};

// What the interpreter asks of the place it runs in (the command dialog, or a test).
class CommandHost {
public:
    virtual ~CommandHost() = default;
    virtual void Echo(const std::string& text) = 0;
    // The circuit directory, ending with a separator (or empty).
    virtual std::string CircuitDir() = 0;
    // Opens a circuit file; false when nothing opened.
    virtual bool OpenCircuit(const std::string& path) = 0;
    // The script goes on at once (command 40020 to the dialog).
    virtual void Continue() = 0;
    // Waits for the simulator's end notice; the guard timer starts.
    virtual void Wait() = 0;
    virtual void RestartTimer() = 0;
    // Kinds 29 and 41: the script ends.
    virtual void ReleaseScript() = 0;
    virtual void Error(const std::string& text) = 0;
};

// Parses one command text into the record, calling `complete` when a command is complete;
// 0 when accepted. ParseCommand runs the complete command.
[[nodiscard]] int ParseRecord(const std::string& text, CommandRecord* out,
                              const std::function<void(const CommandRecord&)>& complete, CommandHost* host = nullptr);
[[nodiscard]] int ParseCommand(const std::string& text, CommandHost& host);
// Runs a complete command.
void ExecuteCommand(const CommandRecord& r, CommandHost& host);
// The production's meaning for the record; false for a number outside 1 to 128.
bool ApplyRule(int n, const std::string& text, CommandRecord& r);

// The parameter blocks handed to the shared tools, laid out field by field.
std::array<unsigned char, 48> GraphicsBlock(const CommandRecord& r);
std::array<unsigned char, 40> NonLinearBlock(const CommandRecord& r);
std::array<unsigned char, 112> OptionBlock(const CommandRecord& r);
std::array<unsigned char, 64> NonLinearOptBlock(const CommandRecord& r);
std::array<unsigned char, 104> LinearOptBlock(const CommandRecord& r);
std::array<unsigned char, 48> YOptBlock(const CommandRecord& r);

// The longest path the system takes.
constexpr size_t kMaxPathLength = 4095;

}  // namespace yqcmd
