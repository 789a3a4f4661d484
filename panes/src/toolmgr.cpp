// The tool-pane manager.
#include "toolmgr.h"

#include <algorithm>
#include <cctype>

#include "plugkit/plugnotify.h"
#include "toolpane.h"

using namespace plat;

namespace panes {

namespace {

// Keeps the registry of tool panes and carries out what the dialogs and the program ask of it. A
// map from "group:name" holds entries that either own a live pane or are bare defaults with a
// module and button ids, while m_panes lists live panes, newest first. New panes enter through
// AddPane and Register and leave through RemovePane, and the two collections must agree. The
// profile mirrors them: "ToolBars" holds a comma-separated name list per group, and each pane has
// its own section. Visibility and LoadGroup set the active simulator type, which decides which
// schematic panes may show.
constexpr int kMaxListFields = 100;
// The highest number that UniqueName tries; numbering starts at 2, so a base name has 126 numbered
// forms.
constexpr int kMaxUniqueSuffix = 127;
// RestoreDefaults reads the profile keys Toolbar1 to Toolbar31.
constexpr int kDefaultPanes = 31;

// The casts matter: tolower is undefined for a negative char, which a byte above 127 can be. Sizes
// are compared first so that std::equal does not run past the shorter string.
bool EqualNoCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// A schematic pane of the simulator type that is off.
bool OffType(const CToolPane* p, const std::string& off) {
    // With "YQ" off, a pane "YQ_ToolBar" in "Schematic" matches. An empty type matches nothing,
    // because Contains refuses an empty part.
    return Contains(p->Group(), "Schematic") && Contains(p->Name(), off);
}

}  // namespace

// A local static is built on first use, so other code may ask for the state without depending on
// the order in which globals are built.
PaneKitState& Kit() {
    static PaneKitState s;
    return s;
}

// The colon is the separator that GroupPart and NamePart split at, so a group name must not
// contain one.
std::string KeyOf(const std::string& group, const std::string& name) { return group + ":" + name; }

std::string GroupPart(const std::string& key) { return key.substr(0, key.find(':')); }

// The name ends at a second colon if there is one: "Desktop:Main:x" gives "Main", and a key
// without a colon gives an empty name.
std::string NamePart(const std::string& key) {
    const size_t a = key.find(':');
    if (a == std::string::npos) return {};
    const size_t b = key.find(':', a + 1);
    return key.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1);
}

// The first character must be an ASCII letter or digit. The test for values below 128 keeps the
// result the same in locales where isalnum accepts other characters.
bool ValidName(const std::string& name) {
    return !name.empty() && static_cast<unsigned char>(name[0]) < 128 &&
           std::isalnum(static_cast<unsigned char>(name[0]));
}

// An empty part counts as not found, although find would report it at position 0. Otherwise an
// unset simulator type would match every name.
bool Contains(const std::string& s, const std::string& part) {
    return !part.empty() && s.find(part) != std::string::npos;
}

// Empty fields are dropped and do not count towards max: "A,,B," gives A and B. The loop allows
// start to equal the size, so a trailing comma ends in one empty field and then stops.
std::vector<std::string> ListFields(const std::string& value, size_t max) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start <= value.size() && out.size() < max) {
        const size_t comma = value.find(',', start);
        const std::string f = value.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (!f.empty()) out.push_back(f);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return out;
}

// Without an application object the default is returned, as it is when the key is missing; the
// write functions then do nothing.
std::string ProfileString(const std::string& section, const std::string& key, const std::string& def) {
    WinApp* a = GetApp();
    return a ? a->GetProfileString(section.c_str(), key.c_str(), def.c_str()) : def;
}

int ProfileInt(const std::string& section, const std::string& key, int def) {
    WinApp* a = GetApp();
    return a ? int(a->GetProfileInt(section.c_str(), key.c_str(), def)) : def;
}

void WriteProfileText(const std::string& section, const std::string& key, const std::string& value) {
    if (WinApp* a = GetApp()) a->WriteProfileString(section.c_str(), key.c_str(), value.c_str());
}

void WriteProfileNumber(const std::string& section, const std::string& key, int value) {
    if (WinApp* a = GetApp()) a->WriteProfileInt(section.c_str(), key.c_str(), value);
}

void DeleteProfileSection(const std::string& section) {
    // A null key removes the whole section, not just one value.
    if (WinApp* a = GetApp()) a->WriteProfileString(section.c_str(), nullptr, nullptr);
}

HWND LiveMainProp(const char* name) {
    HWND main = GetMainHwnd();
    if (!main) return nullptr;
    HWND w = static_cast<HWND>(GetProp(main, name));
    // A property can outlast the window whose handle it stores, so the handle is checked before it
    // is handed out.
    return w && IsWindow(w) ? w : nullptr;
}

// Sent, not posted, because the structure lives on this stack frame and must stay valid until the
// receiver has read it.
void NotifyCustomizing(int value, HWND dialog) {
    HWND project = LiveMainProp("Project");
    if (!project) return;
    PluginNotify n;
    n.window = dialog;
    n.sender = SENDER_TOOLPANES;
    n.code = PN_CUSTOMIZING;
    n.argument = value;
    ::plat::SendMessage(project, WM_NOTIFY, 0, LPARAM(&n));
}

// The window handle is kept beside the frame pointer so that the destructor can test it with
// IsWindow and need not reach through a frame that may already be gone. The property is how
// MgrOfMain finds this object.
CToolPaneMgr::CToolPaneMgr(FrameWnd* frame) : m_frame(frame), m_frameWindow(frame ? frame->m_hWnd : nullptr) {
    if (m_frameWindow) SetProp(m_frameWindow, "ToolPaneMgr", this);
}

CToolPaneMgr::~CToolPaneMgr() {
    for (auto& [key, e] : m_entries) {
        if (e->pane && e->pane->m_hWnd) {
            // Taken out of the list before the delete, so m_panes does not hold a dead pointer
            // while the pane's destructor runs.
            m_panes.erase(std::remove(m_panes.begin(), m_panes.end(), e->pane), m_panes.end());
            delete e->pane;
        }
        e->pane = nullptr;
    }
    // The fly-out has no entry in the map, so the loop above misses it and it is removed by its
    // own pointer.
    if (m_flyOut) RemovePane(m_flyOut, true);
    m_entries.clear();
    m_panes.clear();
    if (IsWindow(m_frameWindow)) RemoveProp(m_frameWindow, "ToolPaneMgr");
}

// Replaces whatever holds the key with a fresh entry. With a pane, the name also goes to the end
// of the group's stored list; a bare default is left out of that list. A name that fails ValidName
// is ignored.
void CToolPaneMgr::Register(const std::string& group, const std::string& name, HMODULE module, CToolPane* pane,
                            const unsigned* ids, unsigned count, const SIZE* size) {
    if (!ValidName(name)) return;
    const std::string key = KeyOf(group, name);
    if (auto it = m_entries.find(key); it != m_entries.end()) {
        // A pane registered here goes with its list entry and section; a bare default goes
        // alone, its section kept for the pane that comes.
        if (it->second->pane && it->second->pane != pane)
            RemovePane(it->second->pane, true);
        else
            m_entries.erase(it);
    }
    auto e = std::make_unique<ToolGroupEntry>();
    e->module = module;
    e->pane = pane;
    e->ids = ids;
    e->count = count;
    if (size) {
        e->width = size->cx;
        e->height = size->cy;
    }
    m_entries[key] = std::move(e);
    // Must come after RemovePane above, which takes the same name out of the stored list.
    if (pane) AppendToList(group, name);
}

bool CToolPaneMgr::AddPane(const std::string& group, const std::string& name, HMODULE module, CToolPane* pane,
                           const unsigned* ids, unsigned count, const SIZE* size) {
    if (!pane) return false;
    // Inserted at the front, so the list runs from newest to oldest. PaneAt depends on this to
    // prefer the newest pane, and Visibility walks it backwards.
    m_panes.insert(m_panes.begin(), pane);
    Register(group, name, module, pane, ids, count, size);
    return true;
}

ToolGroupEntry* CToolPaneMgr::LookupEntry(const std::string& group, const std::string& name) {
    auto it = m_entries.find(KeyOf(group, name));
    return it == m_entries.end() ? nullptr : it->second.get();
}

CToolPane* CToolPaneMgr::LookupPane(const std::string& group, const std::string& name) {
    ToolGroupEntry* e = LookupEntry(group, name);
    return e ? e->pane : nullptr;
}

// Borrows module, frame and size from the first entry of the group in map order, so that a new
// pane can share them. Null outputs are skipped. The frame is written just when that entry has a
// live pane, so callers give it a value beforehand.
bool CToolPaneMgr::FirstEntry(const std::string& group, HMODULE* module, FrameWnd** frame, SIZE* size) {
    for (auto& [key, e] : m_entries) {
        if (GroupPart(key) != group) continue;
        if (module) *module = e->module;
        if (frame && e->pane) *frame = e->pane->GetDockingFrame();
        if (size) *size = SIZE{e->width, e->height};
        return true;
    }
    return false;
}

// Keeps a free name as it is, otherwise tries numbers: with "ToolBar" and "ToolBar2" taken the
// result is "ToolBar3". Bare defaults count as taken too. On failure name keeps its base form.
bool CToolPaneMgr::UniqueName(const std::string& group, std::string& name) {
    if (name.empty() || name == "*") name = "ToolBar";
    if (!LookupEntry(group, name)) return true;
    for (int n = 2; n <= kMaxUniqueSuffix; ++n) {
        const std::string t = name + std::to_string(n);
        if (!LookupEntry(group, t)) {
            name = t;
            return true;
        }
    }
    return false;
}

// Builds a pane, its window and its registration. Without a module the group's first entry
// supplies one, and it may also replace the frame that was passed in.
CToolPane* CToolPaneMgr::CreatePane(const std::string& group, const std::string& name, HMODULE module, FrameWnd* frame,
                                    UINT controlId, const unsigned* ids, unsigned count, const SIZE* size) {
    SIZE first{20, 20};
    if (!module) FirstEntry(group, &module, &frame, size ? &first : nullptr);
    auto* pane = new CToolPane(group, name, module, ids, count);
    if (!frame) frame = m_frame;
    pane->SetVisibleFlag(true);
    if (!pane->CreatePane(frame, name.c_str(), 0, controlId, false)) {
        // The pane is not yet in m_panes or the map at this point, so deleting it is all the
        // clean-up needed.
        delete pane;
        return nullptr;
    }
    AddPane(group, name, module, pane, ids, count, size ? (module ? size : &first) : nullptr);
    return pane;
}

// Makes the pane for a button dropped where no pane takes it. The group needs an entry already,
// since the module comes from there. The pane starts with one command, is marked as new so that
// ResetGroup can remove it, and is then saved.
CToolPane* CToolPaneMgr::CreateNewPane(const std::string& group, const std::string& baseName, UINT controlId,
                                       unsigned command) {
    FrameWnd* frame = m_frame;
    HMODULE module = nullptr;
    SIZE size{20, 20};
    if (!FirstEntry(group, &module, &frame, &size)) return nullptr;
    std::string name = baseName;
    // With every numbered name taken, a new pane would replace one of them: none is made.
    if (!UniqueName(group, name)) return nullptr;
    CToolPane* pane = CreatePane(group, name, module, frame, controlId, nullptr, 0, &size);
    if (pane) {
        pane->SetFloatPosition(nullptr);
        pane->SetPaneButtons(&command, 1, true);
        // A drop level with an existing pane docks the new one; elsewhere it floats. Just the
        // height of the cursor counts, so a drop beside a pane in the same row docks as well.
        if (CursorInPaneRow())
            pane->DockAtSavedPlace(frame);
        else
            pane->FloatAtPosition(frame ? frame : m_frame, CBRS_ALIGN_TOP);
        pane->NewMark(1);
        pane->WriteProfile();
    }
    AppendToList(group, name);
    return pane;
}

// Takes a pane out of the list, the map and the fly-out pointer, then deletes it. With
// deleteRegistration its entry, list name and profile section go as well; without it the entry
// stays as a bare one and the section can bring the pane back.
int CToolPaneMgr::RemovePane(CToolPane* pane, bool deleteRegistration) {
    if (!pane) return 0;
    m_panes.erase(std::remove(m_panes.begin(), m_panes.end(), pane), m_panes.end());
    // Copied, because the pane is gone by the time the registration is deleted.
    const std::string group = pane->Group(), name = pane->Name();
    // Only its own registration goes: a live pane of another key stays registered.
    ToolGroupEntry* e = LookupEntry(group, name);
    const bool own = !(e && e->pane && e->pane != pane);
    for (auto& [key, entry] : m_entries)
        if (entry->pane == pane) entry->pane = nullptr;
    if (m_flyOut == pane) m_flyOut = nullptr;
    // The pane writes its section as its window goes: it goes before its registration, or
    // the deleted section would come back.
    delete pane;
    if (!deleteRegistration) return 1;
    return own && DeleteRegistration(group, name, true) ? 1 : 0;
}

// Clears all three places where a name is kept: the stored list, the profile section and the map.
// The result tells whether the map had an entry; list and section are cleaned either way.
bool CToolPaneMgr::DeleteRegistration(const std::string& group, const std::string& name, bool) {
    if (!ValidName(name)) return false;
    RemoveFromList(group, name);
    DeleteProfileSection("ToolBar::" + group + "." + name);
    return m_entries.erase(KeyOf(group, name)) != 0;
}

// Moves the entry itself, so a live pane and its button ids carry over to the new key. The pane's
// own name is not touched here; Rename does that next.
int CToolPaneMgr::Rekey(const std::string& group, const std::string& oldName, const std::string& newName) {
    auto it = m_entries.find(KeyOf(group, oldName));
    if (it == m_entries.end()) return 0;
    std::unique_ptr<ToolGroupEntry> entry = std::move(it->second);
    m_entries.erase(it);
    // The map entry is already out, so this call serves to remove the old list name and the old
    // section.
    DeleteRegistration(group, oldName, false);
    m_entries[KeyOf(group, newName)] = std::move(entry);
    AppendToList(group, newName);
    return 1;
}

int CToolPaneMgr::Rename(const std::string& group, const std::string& oldName, std::string& newName) {
    // A schematic pane keeps its simulator prefix.
    if (group == "Schematic")
        if (size_t u = oldName.find('_'); u != std::string::npos) newName = oldName.substr(0, u + 1) + newName;
    if (!Rekey(group, oldName, newName)) return 0;
    ToolGroupEntry* e = LookupEntry(group, newName);
    if (CToolPane* p = e ? e->pane : nullptr) {
        p->SetName(newName);
        if (p->m_hWnd) {
            // A floating pane shows its title on the small frame around it, so that window's text
            // changes too.
            p->SetWindowText(newName.c_str());
            if (p->IsFloating())
                if (Wnd* mini = p->m_pDockBar->GetParent()) mini->SetWindowText(newName.c_str());
            // Shown again under its new name, unless it was hidden.
            if (p->GetStyle() & WS_VISIBLE) {
                p->ShowPane(false);
                p->ShowPane(true);
            }
        }
        p->EditedMark(1);
        // Rekey deleted the old section, so the pane is saved again under its new name.
        p->WriteProfile();
    }
    return 1;
}

// Brings a group's panes back from its stored name list. A name with a live pane is just shown;
// for the others a pane is built and its window created. What follows depends on the outcome:
// registered when it has buttons, removed with its section when it has none, and kept as a bare
// entry when no window could be made.
void CToolPaneMgr::LoadGroup(const std::string& group, HMODULE module, FrameWnd* frame, UINT controlId) {
    if (LiveMainProp("ProjectCmdUI")) {
        if (group == "Marrowel") m_typeOn = "MARRO", m_typeOff = "YQ";
        if (group == "Pellucane") m_typeOn = "YQ", m_typeOff = "MARRO";
    }
    // A copy of the names, so the loop is not disturbed when RemovePane or AddPane rewrites the
    // stored list.
    const std::vector<std::string> names = ListFields(ProfileString("ToolBars", group), kMaxListFields);
    for (const std::string& name : names) {
        if (CToolPane* p = LookupPane(group, name)) {
            p->ShowPane(true);
            continue;
        }
        auto* pane = new CToolPane(group, name, module, nullptr, 0);
        if (!pane->CreatePane(frame ? frame : m_frame, name.c_str(), 0, controlId, false)) {
            delete pane;
            // An entry with a count of 0 is skipped by FillList, so it reserves the name without
            // being offered in the dialog.
            Register(group, name, nullptr, nullptr, nullptr, 0, nullptr);
        } else if (!pane->Buttons().empty()) {
            AddPane(group, name, module, pane, nullptr, 0, nullptr);
        } else {
            RemovePane(pane, true);
        }
    }
}

// Saves and removes the live panes of a group but keeps their stored names and sections, so
// LoadGroup can bring them back. Bare defaults stay registered unless forget is set. The result is
// true if the group had an entry.
bool CToolPaneMgr::UnloadGroup(const std::string& group, bool forget) {
    bool any = false;
    // The keys are collected first because the loop below erases entries, which would break an
    // iteration over the map. Each key is looked up again for the same reason.
    std::vector<std::string> keys;
    for (auto& [key, e] : m_entries)
        if (GroupPart(key) == group) keys.push_back(key);
    for (const std::string& key : keys) {
        auto it = m_entries.find(key);
        if (it == m_entries.end()) continue;
        any = true;
        CToolPane* pane = it->second->pane;
        if (pane) {
            if (!OffType(pane, m_typeOff)) pane->WriteProfile();
            if (std::find(m_panes.begin(), m_panes.end(), pane) != m_panes.end()) RemovePane(pane, false);
        }
        if (pane || forget) m_entries.erase(key);
    }
    return any;
}

// Adds the names of a group's entries, either those with a live pane or those without, leaving out
// entries without ids and names of the simulator type that is off.
void CToolPaneMgr::FillList(const std::string& group, HWND list, bool live) {
    int widest = 0;
    HDC dc = GetDC(list);
    HGDIOBJ oldFont = nullptr;
    if (dc) {
        HFONT f = reinterpret_cast<HFONT>(::plat::SendMessage(list, WM_GETFONT, 0, 0));
        // Text is measured in the font the list box draws with; another font would give a wrong
        // scroll width. The former font is put back before the context is released.
        oldFont = SelectObject(dc, f ? static_cast<HGDIOBJ>(f) : GetStockObject(DEFAULT_GUI_FONT));
    }
    for (auto& [key, e] : m_entries) {
        if (live != (e->pane != nullptr) || e->count == 0 || GroupPart(key) != group) continue;
        const std::string name = NamePart(key);
        if (Contains(name, m_typeOff)) continue;
        ::plat::SendMessage(list, LB_ADDSTRING, 0, LPARAM(name.c_str()));
        SIZE s{};
        // The widest name sets the horizontal extent, without which the list box would not let
        // long names scroll into view.
        if (dc && GetTextExtentPoint32(dc, name.c_str(), int(name.size()), &s)) widest = std::max<int>(widest, s.cx);
    }
    if (dc) {
        SelectObject(dc, oldFont);
        ReleaseDC(list, dc);
    }
    ::plat::SendMessage(list, LB_SETHORIZONTALEXTENT, WPARAM(widest), 0);
}

bool CToolPaneMgr::EnableGroup(const std::string& group, bool flag) {
    bool found = false;
    for (CToolPane* p : m_panes)
        if (p->Group() == group && p->m_hWnd) {
            p->SetContextMenuFlag(flag);
            found = true;
        }
    return found;
}

// Undoes customizing for one group, or for every group when group is null. Panes marked as new are
// removed, and edited ones go back to their snapshot. The panes are collected first because
// RemovePane erases map entries.
bool CToolPaneMgr::ResetGroup(const char* group) {
    std::vector<CToolPane*> panes;
    for (auto& [key, e] : m_entries)
        if (e->pane && (!group || GroupPart(key) == group)) panes.push_back(e->pane);
    for (CToolPane* p : panes) {
        if (p->NewMark(-1))
            RemovePane(p, true);
        else if (p->EditedMark(-1))
            p->RestoreSnapshot();
    }
    return !panes.empty();
}

// Reads a pane's settings with the defaults mark set, then clears the marks. RestoreDefaults calls
// it twice: before the window exists it just loads the settings, and afterwards it also saves
// them, sets the buttons and shows the pane.
void CToolPaneMgr::GiveDefaults(CToolPane* pane) {
    bool visible = true;
    if (DocTemplate* owner = pane->Owner()) visible = owner->GetFirstDocPosition() != nullptr;
    pane->SetVisibleFlag(visible);
    pane->SetMarks(pane->Marks() | kMarkReadDefaults);
    pane->ReadProfile();
    pane->SetMarks(pane->Marks() & ~unsigned(kMarkReadDefaults));
    if (pane->m_hWnd) {
        pane->EditedMark(1);
        pane->SetVisibleFlag(true);
        pane->WriteProfile();
        pane->SetPaneButtons(pane->Buttons().data(), unsigned(pane->Buttons().size()), false);
        if (pane->VisibleFlag()) pane->ShowPane(true);
    }
    pane->SetMarks(0);
}

// Marks the present panes, rebuilds the default ones from the profile, then removes those still
// marked. A rebuilt pane leaves GiveDefaults with its marks cleared, which is why it survives the
// last loop.
int CToolPaneMgr::RestoreDefaults() {
    for (CToolPane* p : m_panes) p->NewMark(1);
    for (int n = 1; n <= kDefaultPanes; ++n) {
        const std::string v = ProfileString("Default::ToolBars", "Toolbar" + std::to_string(n));
        // The value is split at its first dot: "Desktop.Main" gives group "Desktop" and name
        // "Main". Values with no dot, nothing before it or nothing after it are skipped.
        const size_t dot = v.find('.');
        if (dot == std::string::npos || dot == 0 || dot + 1 >= v.size()) continue;
        const std::string group = v.substr(0, dot);
        std::string name = v.substr(dot + 1);
        HMODULE module = nullptr;
        // Fetched before the old pane is removed, since that may take away the last entry of the
        // group and with it the module.
        if (!FirstEntry(group, &module, nullptr, nullptr)) continue;
        if (CToolPane* old = LookupPane(group, name)) {
            old->ShowPane(false);
            RemovePane(old, true);
        }
        // Another pane may hold the name; a registered default of it does not.
        ToolGroupEntry* taken = LookupEntry(group, name);
        if (taken && taken->pane && !UniqueName(group, name)) continue;
        auto* pane = new CToolPane(group, name, module, nullptr, 0);
        GiveDefaults(pane);
        if (!pane->CreatePane(m_frame, name.c_str(), 0, 0, true)) {
            delete pane;
            continue;
        }
        AddPane(group, name, module, pane, nullptr, 0, nullptr);
        GiveDefaults(pane);
    }
    // Walks a copy, because RemovePane erases from m_panes.
    for (CToolPane* p : std::vector<CToolPane*>(m_panes))
        if (p->NewMark(-1)) RemovePane(p, true);
    Visibility(-1);
    return 1;
}

// Makes a new pane with the complete button set of a registered default. The default already holds
// its own name, so "Wires" usually becomes "Wires2" and the default stays available.
int CToolPaneMgr::SelectAll(const std::string& group, const std::string& name) {
    ToolGroupEntry* e = LookupEntry(group, name);
    if (!e || !e->module) return 0;
    const HMODULE module = e->module;
    const unsigned* ids = e->ids;
    const unsigned count = e->count;
    const SIZE size{e->width, e->height};
    std::string newName = name;
    while (!newName.empty() && std::isspace(static_cast<unsigned char>(newName.back()))) newName.pop_back();
    if (!UniqueName(group, newName)) return 0;
    CToolPane* pane = CreatePane(group, newName, module, m_frame, 0, ids, count, &size);
    if (pane) {
        pane->SetPaneButtons(ids, count, true);
        pane->SetFloatPosition(nullptr);
        pane->FloatAtPosition(m_frame, CBRS_ALIGN_TOP);
        pane->NewMark(1);
        pane->WriteProfile();
    }
    AppendToList(group, newName);
    return 1;
}

// Shows a short-lived pane that is held in m_flyOut instead of the map or m_panes. One exists at a
// time: a new one replaces the last. The value -1 as toolInfo is a request to close it, not a
// pointer.
CFlyOutToolPane* CToolPaneMgr::FlyOut(const std::string& group, const unsigned* ids, unsigned count,
                                      const void* toolInfo) {
    if (toolInfo == reinterpret_cast<const void*>(std::intptr_t(-1))) {
        if (m_flyOut) m_flyOut->Close();
        return nullptr;
    }
    if (m_flyOut) RemovePane(m_flyOut, true);
    HMODULE module = nullptr;
    FrameWnd* frame = m_frame;
    if (!FirstEntry(group, &module, &frame, nullptr)) return nullptr;
    if (!frame) frame = m_frame;
    auto* f = new CFlyOutToolPane(group, module, ids, count);
    f->SetVisibleFlag(true);
    if (!f->CreatePane(frame, "FlyOut", 0, 0, false)) {
        DeleteRegistration(group, "FlyOut", true);
        delete f;
        return nullptr;
    }
    f->SetPaneButtons(ids, count, true);
    f->PopUp(frame, nullptr, toolInfo);
    m_flyOut = f;
    return f;
}

// Mode 0 or 2 chooses the simulator type; other values keep the present one. Schematic panes of
// the other type are hidden. Mode -1 stops there, while the rest go on to show panes by their
// stored state. Hiding does not write to the profile here.
void CToolPaneMgr::Visibility(int mode) {
    if (mode == 0)
        m_typeOn = "YQ", m_typeOff = "MARRO";
    else if (mode == 2)
        m_typeOn = "MARRO", m_typeOff = "YQ";
    for (CToolPane* p : m_panes)
        if (p->Group() != "Desktop" && OffType(p, m_typeOff)) {
            p->SetVisibleFlag(false);
            p->ShowPane(false);
        }
    if (mode == -1) return;
    const bool project = LiveMainProp("ProjectCmdUI") != nullptr;
    // In the order they were made (the newest is listed first), so that each row is there
    // before the panes saved below it come to take their places.
    for (auto it = m_panes.rbegin(); it != m_panes.rend(); ++it) {
        CToolPane* p = *it;
        if (p->Group() == "Desktop" || OffType(p, m_typeOff)) continue;
        // Without a live "ProjectCmdUI" window just the schematic groups are brought back.
        if (!project && !Contains(p->Group(), "Schematic")) continue;
        // A pane with nothing stored counts as visible.
        const bool visible = ProfileInt(p->Section(), "IsVisible", 1) != 0;
        p->SetVisibleFlag(visible);
        p->ShowPane(visible);
    }
}

// Left and top edges belong to a pane, right and bottom do not, so two panes side by side do not
// both claim a point. Where panes overlap, the newest wins.
CToolPane* CToolPaneMgr::PaneAt(POINT screen) const {
    for (CToolPane* p : m_panes) {
        if (!p->m_hWnd) continue;
        RECT r;
        p->GetWindowRect(&r);
        if (screen.x >= r.left && screen.x < r.right && screen.y >= r.top && screen.y < r.bottom) return p;
    }
    return nullptr;
}

bool CToolPaneMgr::CursorInPaneRow() const {
    POINT c;
    GetCursorPos(&c);
    for (CToolPane* p : m_panes) {
        if (!p->m_hWnd) continue;
        RECT r;
        p->GetWindowRect(&r);
        // Horizontal position is ignored on purpose of the test: the question is whether the
        // cursor is level with a pane, not over it.
        if (c.y > r.top && c.y < r.bottom) return true;
    }
    return false;
}

void CToolPaneMgr::ReapplyLock() {
    // Has each pane with a window update its buttons now instead of at the next idle time.
    for (CToolPane* p : m_panes)
        if (p->m_hWnd) ::plat::SendMessage(p->m_hWnd, WM_IDLEUPDATECMDUI, TRUE, 0);
}

// Drops the pointers to a pane without deleting it, for a pane that goes away by other means than
// RemovePane. Its map entry stays as a bare one.
void CToolPaneMgr::Forget(CToolPane* pane) {
    m_panes.erase(std::remove(m_panes.begin(), m_panes.end(), pane), m_panes.end());
    for (auto& [key, e] : m_entries)
        if (e->pane == pane) e->pane = nullptr;
    if (m_flyOut == pane) m_flyOut = nullptr;
}

// Puts the name last and drops an earlier copy that differs at most in case: adding "main" to
// "Main,Edit" gives "Edit,main". Adding a name twice therefore leaves one field.
void CToolPaneMgr::AppendToList(const std::string& group, const std::string& name) {
    if (!ValidName(name)) return;
    std::string value = ProfileString("ToolBars", group);
    if (value == ",") value.clear();
    std::string out;
    for (const std::string& f : ListFields(value, SIZE_MAX))
        if (!EqualNoCase(f, name)) out += f + ",";
    out += name;
    WriteProfileText("ToolBars", group, out);
}

void CToolPaneMgr::RemoveFromList(const std::string& group, const std::string& name) {
    if (!ValidName(name)) return;
    std::string out;
    for (const std::string& f : ListFields(ProfileString("ToolBars", group), kMaxListFields)) {
        // The comparison is exact here, unlike in AppendToList, so a name that differs in case
        // stays in the list.
        if (f == name) continue;
        if (!out.empty() && out != ",") out += ",";
        out += f;
    }
    WriteProfileText("ToolBars", group, out);
}

}  // namespace panes
