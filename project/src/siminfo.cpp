/*
 * Describes a simulator by its number, maps file kinds to extensions and reads machine-wide
 * settings. The readers build on one another: ReadMachineValue opens the product key under the
 * program's base name and QueryValue fetches the string, while the two public readers differ in
 * where they turn when that fails. The simulator's constructor uses them too, so its name can
 * depend on what the registry holds.
 */
#include "siminfo.h"

#include <vector>

#include "plat/app.h"
#include "plat/paths.h"
#include "plat/profile.h"
#include "plat/registry.h"
#include "prjutil.h"

namespace prj {

namespace {

constexpr const char* kProductKey = "Software\\Tolvex\\Brevinor\\8.5\\";

bool QueryValue(plat::HKEY key, const std::string& name, std::string* out) {
    plat::DWORD type = 0, size = 0;
    if (plat::RegQueryValueEx(key, name.c_str(), nullptr, &type, nullptr, &size) != plat::ERROR_SUCCESS) return false;
    // The first query yields only the size. The extra zero byte ends the string even when the
    // stored value has no terminator.
    std::vector<plat::BYTE> buf(size_t(size) + 1, 0);
    if (plat::RegQueryValueEx(key, name.c_str(), nullptr, &type, buf.data(), &size) != plat::ERROR_SUCCESS)
        return false;
    *out = reinterpret_cast<const char*>(buf.data());
    return true;
}

bool ReadMachineValue(const std::string& section, const std::string& value, std::string* out) {
    plat::HKEY key = nullptr;
    const std::string path = kProductKey + ProgramBaseName() + "\\" + section;
    if (plat::RegOpenKeyEx(plat::HKEY_LOCAL_MACHINE, path.c_str(), 0, plat::KEY_READ, &key) != plat::ERROR_SUCCESS)
        return false;
    // The result is kept so that the key is closed whether or not the value was found.
    const bool ok = QueryValue(key, value, out);
    plat::RegCloseKey(key);
    return ok;
}

}  // namespace

CSimulatorInfo::CSimulatorInfo(int number) : m_number(number) {
    if (number == kSimulatorPellucane) {
        m_library = "sch2yq";
        m_extension = ".ckt";
        m_prefix = "kti";
        const std::string list = ReadProductSetting("Template List", "Simulator", "");
        // Only the part before the first comma counts, or the whole list when there is none. A
        // missing value gives an empty text, which matches neither name and so ends as "Not
        // Installed".
        const std::string first = list.substr(0, list.find(','));
        m_name = EqualNoCase(first, "Pellucane") || EqualNoCase(first, "Ostrabel") ? first : "Not Installed";
    } else if (number == kSimulatorMarrowel) {
        m_library = "sch2wz";
        m_extension = ".sph";
        m_prefix = "fwk";
        m_name = "Marrowel";
    }
}

const char* ProjectOutputExtension(int kind) {
    static const char* const kExtensions[19] = {nullptr, ".ssp", ".sch", ".sym",  ".txt", ".~MU", ".st%",
                                                nullptr, ".~WK", ".~PT", ".ckt",  ".sph", ".ckt", nullptr,
                                                ".dat",  ".log", ".dbg", nullptr, ".scf"};
    // Kinds 7, 13 and 17 are in range but have a null slot, so callers must test the result before
    // making a string of it. Kind 10 gives ".ckt".
    return kind >= 1 && kind <= 18 ? kExtensions[kind] : nullptr;
}

std::string ProgramBaseName() {
    if (plat::WinApp* app = plat::GetApp(); app && !app->m_pszExeName.empty()) return app->m_pszExeName;
    return BaseNameOf(plat::ProgramPath());
}

std::string ReadProductSetting(const std::string& section, const std::string& value, const std::string& def) {
    std::string out;
    return ReadMachineValue(section, value, &out) ? out : def;
}

std::string GetMachineSetting(const std::string& section, const std::string& value, const std::string& def) {
    std::string out, simulators;
    // This value only decides the source; its content is not looked at. Once it is found, a
    // missing setting gives the default and the profile is not asked.
    if (ReadMachineValue("Template List", "Simulator", &simulators))
        return ReadMachineValue(section, value, &out) ? out : def;
    plat::WinApp* app = plat::GetApp();
    if (!app) return def;
    return app->GetProfileString(section.c_str(), value.c_str(), def.c_str());
}

// Two names share index 0, so the index alone does not tell which of them was chosen. The
// constructor's "Not Installed" gives -1.
int SimulatorIndexOfChoice(const std::string& text) {
    if (EqualNoCase(text, "Pellucane") || EqualNoCase(text, "Ostrabel")) return kSimulatorPellucane;
    if (EqualNoCase(text, "Marrowel")) return kSimulatorMarrowel;
    return -1;
}

}  // namespace prj
