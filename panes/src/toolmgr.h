#pragma once
// The tool-pane manager: the registry of tool-group entries keyed by group and name, the
// live panes, the fly-out, the per-group name lists of the profile, and the simulator types
// that decide which schematic panes show.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "plat/app.h"

namespace panes {

class CToolPane;
class CFlyOutToolPane;

struct ToolGroupEntry {
    plat::HMODULE module = nullptr;
    CToolPane* pane = nullptr;
    const unsigned* ids = nullptr;  // the caller's array, not copied
    unsigned count = 0;
    int width = 20, height = 20;
};

// The group and name parts of a key "group:name".
std::string KeyOf(const std::string& group, const std::string& name);
std::string GroupPart(const std::string& key);
std::string NamePart(const std::string& key);
// Names that may be registered, listed and deleted begin with an ASCII letter or digit.
bool ValidName(const std::string& name);
// Whether a name holds a part (never an empty one).
bool Contains(const std::string& s, const std::string& part);

class CToolPaneMgr {
public:
    explicit CToolPaneMgr(plat::FrameWnd* frame);
    ~CToolPaneMgr();
    CToolPaneMgr(const CToolPaneMgr&) = delete;
    CToolPaneMgr& operator=(const CToolPaneMgr&) = delete;

    plat::FrameWnd* Frame() const { return m_frame; }
    // The frame's window went without closing the manager (its panes went with it): what is
    // left belongs to no frame.
    bool Orphaned() const { return !plat::IsWindow(m_frameWindow); }

    void Register(const std::string& group, const std::string& name, plat::HMODULE module, CToolPane* pane,
                  const unsigned* ids, unsigned count, const plat::SIZE* size);
    bool AddPane(const std::string& group, const std::string& name, plat::HMODULE module, CToolPane* pane,
                 const unsigned* ids, unsigned count, const plat::SIZE* size);
    ToolGroupEntry* LookupEntry(const std::string& group, const std::string& name);
    CToolPane* LookupPane(const std::string& group, const std::string& name);
    bool FirstEntry(const std::string& group, plat::HMODULE* module, plat::FrameWnd** frame, plat::SIZE* size);
    // False when every numbered variant is taken (the name stays).
    bool UniqueName(const std::string& group, std::string& name);

    CToolPane* CreatePane(const std::string& group, const std::string& name, plat::HMODULE module,
                          plat::FrameWnd* frame, plat::UINT controlId, const unsigned* ids, unsigned count,
                          const plat::SIZE* size);
    CToolPane* CreateNewPane(const std::string& group, const std::string& baseName, plat::UINT controlId,
                             unsigned command);
    int RemovePane(CToolPane* pane, bool deleteRegistration);
    bool DeleteRegistration(const std::string& group, const std::string& name, bool deleteEntry);
    [[nodiscard]] int Rekey(const std::string& group, const std::string& oldName, const std::string& newName);
    [[nodiscard]] int Rename(const std::string& group, const std::string& oldName, std::string& newName);

    void LoadGroup(const std::string& group, plat::HMODULE module, plat::FrameWnd* frame, plat::UINT controlId);
    bool UnloadGroup(const std::string& group, bool forget);
    void FillList(const std::string& group, plat::HWND list, bool live);
    bool EnableGroup(const std::string& group, bool flag);
    bool ResetGroup(const char* group);
    int RestoreDefaults();
    int SelectAll(const std::string& group, const std::string& name);
    CFlyOutToolPane* FlyOut(const std::string& group, const unsigned* ids, unsigned count, const void* toolInfo);
    void Visibility(int mode);

    CToolPane* PaneAt(plat::POINT screen) const;
    bool CursorInPaneRow() const;
    void ReapplyLock();
    // A pane whose window went with its frame.
    void Forget(CToolPane* pane);

    void AppendToList(const std::string& group, const std::string& name);
    void RemoveFromList(const std::string& group, const std::string& name);

    const std::vector<CToolPane*>& Panes() const { return m_panes; }
    const std::map<std::string, std::unique_ptr<ToolGroupEntry>>& Entries() const { return m_entries; }
    CFlyOutToolPane* FlyOutPane() const { return m_flyOut; }
    std::string m_typeOn = "MARRO", m_typeOff = "YQ";

private:
    void GiveDefaults(CToolPane* pane);
    plat::FrameWnd* m_frame;
    plat::HWND m_frameWindow = nullptr;
    CFlyOutToolPane* m_flyOut = nullptr;
    std::vector<CToolPane*> m_panes;  // newest first
    std::map<std::string, std::unique_ptr<ToolGroupEntry>> m_entries;
};

// The library-wide state behind the exports.
struct PaneKitState {
    CToolPaneMgr* mgr = nullptr;
    class CCustomizeToolPaneDlg* customize = nullptr;
    int customizing = 0;
    int locked = 0;
};
PaneKitState& Kit();

// The application profile, as the class library keeps it.
std::string ProfileString(const std::string& section, const std::string& key, const std::string& def = "");
int ProfileInt(const std::string& section, const std::string& key, int def);
void WriteProfileText(const std::string& section, const std::string& key, const std::string& value);
void WriteProfileNumber(const std::string& section, const std::string& key, int value);
void DeleteProfileSection(const std::string& section);

// The main window's live "ProjectCmdUI" and "Project" windows, or null.
plat::HWND LiveMainProp(const char* name);
// Fields of a ","-separated list (empty ones dropped), at most `max`.
std::vector<std::string> ListFields(const std::string& value, size_t max);
// Tells the project window that customising starts (1) or ends (0).
void NotifyCustomizing(int value, plat::HWND dialog);

}  // namespace panes
