/*
 * Reads up to eight comma-separated template entries from a machine registry key or a profile file
 * and sorts them into items with roles. The constructor picks the source once, and ReadValue
 * follows that choice from then on. ReadList has to run before ParseTemplateList or
 * InstallationCheck, because both work on the stored entries, which are empty until then.
 * ReadSimulatorList tries a fixed key of its own before it asks the store.
 */
#include "templist.h"

#include <cstdio>
#include <vector>

#include "plat/profile.h"
#include "plat/registry.h"
#include "shellutil.h"

namespace shell {

const char* const kDefaultTemplateEntry =
    "Session,Project,Project,Project Files (*.ssp),.ssp,Project,Project,Project.DLL,,EOP";

namespace {

constexpr const char* kProductKey = "Software\\Tolvex\\Brevinor\\8.5";

// Opens (creating when missing) a key below the machine root with the rights the store asks.
plat::HKEY OpenStoreKey(const std::string& path) {
    plat::HKEY key = nullptr;
    const plat::DWORD access = plat::KEY_READ | plat::KEY_SET_VALUE | 0x0004 /* create sub key */;
    // Write and create rights are asked even for reads, so an account without them gets null here
    // and the constructor settles on the profile. The caller closes the returned key.
    if (plat::RegCreateKeyEx(plat::HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, access, nullptr, &key, nullptr) !=
        plat::ERROR_SUCCESS)
        return nullptr;
    return key;
}

// Asks for the size first, then for at most `limit` bytes. The buffer is zeroed and one byte
// longer, so the text ends even if the stored value has no terminator. `out` is left alone on
// failure.
bool QueryText(plat::HKEY key, const char* name, std::string& out, plat::DWORD limit) {
    plat::DWORD type = 0, size = 0;
    if (plat::RegQueryValueEx(key, name, nullptr, &type, nullptr, &size) != plat::ERROR_SUCCESS) return false;
    if (size > limit) size = limit;
    std::vector<plat::BYTE> buf(size + 1, 0);
    plat::DWORD got = size;
    plat::LSTATUS st = plat::RegQueryValueEx(key, name, nullptr, &type, buf.data(), &got);
    if (st != plat::ERROR_SUCCESS && st != plat::ERROR_MORE_DATA) return false;
    out.assign(reinterpret_cast<const char*>(buf.data()));
    return true;
}

}  // namespace

CTemplateList::CTemplateList(const std::string& profileFile, const std::string& programBase) : m_profile(profileFile) {
    const std::string path = std::string(kProductKey) + "\\" + programBase + "\\" + m_section;
    std::string first;
    if (plat::HKEY key = OpenStoreKey(path)) {
        QueryText(key, "Template1", first, 4096);
        plat::RegCloseKey(key);
    }
    if (!first.empty()) m_regPath = path;
}

std::string CTemplateList::ReadValue(const char* name, const char* def) const {
    if (RegistryMode()) {
        std::string out;
        plat::HKEY key = OpenStoreKey(m_regPath);
        if (!key) return def;
        bool ok = QueryText(key, name, out, 4096);
        plat::RegCloseKey(key);
        // Only a missing or unreadable value gives `def`; one that exists but is empty comes back
        // empty.
        return ok ? out : std::string(def);
    }
    std::vector<char> buf(4096, 0);
    plat::GetPrivateProfileString(m_section.c_str(), name, def, buf.data(), plat::DWORD(buf.size()), m_profile.c_str());
    return buf.data();
}

void CTemplateList::ReadList() {
    for (int i = 0; i < kSize; ++i) {
        char name[32];
        // Slots count from 0 and names from 1: slot 0 holds Template1, slot 7 Template8.
        std::snprintf(name, sizeof name, m_format.c_str(), i + 1);
        m_entries[i] = ReadValue(name, "");
    }
}

std::string TemplateField(const std::string& text, int index) {
    std::vector<std::string> f = SplitText(text, '\n');
    return index >= 0 && size_t(index) < f.size() ? f[size_t(index)] : std::string();
}

ParsedTemplateList ParseTemplateList(const CTemplateList& store) {
    ParsedTemplateList out;
    const std::vector<std::string> sims = SplitText(store.ReadValue("Simulator", ""), ',');
    const std::string textFiles = store.ReadValue("TextFiles", "");
    for (int i = 0; i < CTemplateList::kSize; ++i) {
        std::string text = store.Entry(i);
        if (text.empty()) continue;
        if (text.size() > 256) text.resize(256);
        for (char& c : text)
            if (c == ',') c = '\n';
        // Roles are positions in `items`, not slot numbers: if only Template2 is empty, Template3
        // becomes index 1.
        const int index = int(out.items.size());
        ParsedTemplateList::Item item{text, true};
        if (text[0] == '*') {
            // A starred entry takes both roles, but a later entry starting with "Project" can
            // still take over `project`, as the last match wins.
            out.hiddenProject = out.project = index;
            item.inList = false;
        } else {
            const std::string title = TemplateField(text, 0);
            if (!sims.empty() && !sims[0].empty() && EqualNoCase(title, sims[0])) out.sim1 = index;
            if (sims.size() > 1 && !sims[1].empty() && EqualNoCase(title, sims[1])) out.sim2 = index;
            // The prefix compares against the raw entry, whose separators are commas.
            const std::string raw = store.Entry(i);
            if (!textFiles.empty() && StartsWithNoCase(raw, textFiles))
                out.textFiles = index;
            else if (StartsWithNoCase(raw, "Project"))
                out.project = index;
        }
        out.items.push_back(item);
    }
    return out;
}

bool InstallationCheck(const CTemplateList& store, const std::string& profileFile) {
    bool met = false;
    for (int i = 0; i < CTemplateList::kSize; ++i) {
        const std::string& e = store.Entry(i);
        // The check ends at the first gap, while ParseTemplateList skips gaps: with Template2
        // empty, a project in Template3 does not count.
        if (e.empty()) break;
        if (StartsWithNoCase(e, "project") || StartsWithNoCase(e, "*projec")) {
            met = true;
            break;
        }
    }
    if (!met) return false;
    // The defaults -1 and "*" stand for a missing value, so both settings must exist and hold
    // something else.
    if (ProfileInt(profileFile, "Project", "ShowYQ", -1) == -1) return false;
    if (ProfileText(profileFile, "Brevinor", "WorkPath", "*") == "*") return false;
    return true;
}

int ReadSimulatorList(std::string& out, const CTemplateList* store) {
    out.clear();
    plat::HKEY key = nullptr;
    if (plat::RegOpenKeyEx(plat::HKEY_LOCAL_MACHINE, "SOFTWARE\\Tolvex\\Brevinor\\8.5\\brv85\\Template List", 0,
                           plat::KEY_READ, &key) == plat::ERROR_SUCCESS) {
        QueryText(key, "Simulator", out, 100);
        plat::RegCloseKey(key);
    }
    // The fixed key only exists in some installations; the store's own value is the one that
    // every mode of the store can see.
    if (out.empty() && store) out = store->ReadValue("Simulator", "");
    int count = 0;
    // Empty tokens stay in `out` but are not counted: "A,,B" gives 2.
    for (const std::string& t : SplitText(out, ','))
        if (!t.empty()) ++count;
    return count;
}

}  // namespace shell
