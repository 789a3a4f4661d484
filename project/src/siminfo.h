#pragma once
// The two simulators a project can serve, the file kinds with their extensions, and the
// readers of machine-wide settings.
#include <string>

namespace prj {

enum : int { kSimulatorPellucane = 0, kSimulatorMarrowel = 1 };

class CSimulatorInfo {
public:
    explicit CSimulatorInfo(int number);
    virtual ~CSimulatorInfo() = default;
    int Number() const { return m_number; }
    std::string GetLibrary() const { return m_library; }
    std::string GetExtension() const { return m_extension; }
    std::string GetToolPrefix() const { return m_prefix; }
    std::string GetSimulatorName() const { return m_name; }

private:
    int m_number;
    std::string m_library, m_extension, m_prefix, m_name;
};

// The extension of a file kind (1 to 18), or null for a kind without one.
const char* ProjectOutputExtension(int kind);
enum FileKind : int {
    kKindProject = 1,
    kKindSchematic = 2,
    kKindSymbol = 3,
    kKindTree = 6,
    kKindWorkDir = 9,
    kKindNetlist0 = 10,
    kKindNetlist1 = 11,
    kKindLog = 15,
    kKindDebug = 16,
    kKindBackup = 18
};

// The program's base name, under which its machine settings and profile live.
std::string ProgramBaseName();
// A value of the product's machine key (section below the program's key), read only; the
// default when the key or the value is missing.
std::string ReadProductSetting(const std::string& section, const std::string& value, const std::string& def);
// The machine settings of the project document: from the machine key when the Template List
// there names the installed simulators, else from the application's own profile.
std::string GetMachineSetting(const std::string& section, const std::string& value, const std::string& def = "");

// "Pellucane" or "Ostrabel" 0, "Marrowel" 1, anything else -1 (case-blind).
int SimulatorIndexOfChoice(const std::string& text);

}  // namespace prj
