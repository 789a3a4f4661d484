#pragma once
// The Template List: the store that reads it (machine registry key or the application
// profile) and the parsing of its entries into texts and special roles.
#include <string>
#include <vector>

namespace shell {

class CTemplateList {
public:
    static constexpr int kSize = 8;
    // `profileFile` is the application profile; `programBase` the running program's base name,
    // which names the registry sub key.
    CTemplateList(const std::string& profileFile, const std::string& programBase);
    std::string ReadValue(const char* name, const char* def = "") const;
    void ReadList();
    const std::string& Entry(int i) const { return m_entries[i]; }
    bool RegistryMode() const { return !m_regPath.empty(); }
    const std::string& RegistryPath() const { return m_regPath; }

private:
    std::string m_entries[kSize];
    std::string m_section = "Template List";
    std::string m_format = "Template%d";
    std::string m_profile;
    std::string m_regPath;  // below HKEY_LOCAL_MACHINE; empty in profile mode
};

// The entries turned into proxy texts, with the role each one takes.
struct ParsedTemplateList {
    struct Item {
        std::string text;    // fields separated by newlines
        bool inList = true;  // false for the hidden project template
    };
    std::vector<Item> items;
    int hiddenProject = -1, project = -1, textFiles = -1, sim1 = -1, sim2 = -1;
};
ParsedTemplateList ParseTemplateList(const CTemplateList& store);
// Field i (0..9) of an entry in newline form; empty when missing.
std::string TemplateField(const std::string& text, int index);

// The installation check over the raw entries and the profile.
bool InstallationCheck(const CTemplateList& store, const std::string& profileFile);
// The entry written as "Template1" of the profile when the check's box could not be shown.
extern const char* const kDefaultTemplateEntry;

// "Simulator" names: the fixed machine key, else the store's own value. Returns the count
// of names (empty tokens skipped), the text in `out`.
int ReadSimulatorList(std::string& out, const CTemplateList* store);

}  // namespace shell
