// Command targets, message maps and the command-UI object.
#include <algorithm>
#include <cctype>
#include "app/app_internal.h"

namespace plat {

namespace app {

// Compares byte by byte with tolower. The cast to unsigned char matters because tolower is
// undefined for negative values, which a plain char above 127 can give.
bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower((unsigned char)a[i]) != std::tolower((unsigned char)b[i])) return false;
    return true;
}

// The first differing lowered byte decides. When one text is a prefix of the other the shorter
// sorts first, so "ab" against "ABC" gives -1.
int CompareNoCase(std::string_view a, std::string_view b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const int x = std::tolower((unsigned char)a[i]), y = std::tolower((unsigned char)b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

std::string Lower(std::string_view s) {
    std::string r(s);
    for (char& c : r) c = char(std::tolower((unsigned char)c));
    return r;
}

// Fields are counted from 0 and parted by newlines: in "a\nb" index 1 gives "b". Index 2 gives an
// empty string, so a missing field looks the same as an empty one.
std::string Field(const std::string& text, int index) {
    size_t start = 0;
    for (int i = 0; i < index; ++i) {
        size_t nl = text.find('\n', start);
        if (nl == std::string::npos) return {};
        start = nl + 1;
    }
    size_t end = text.find('\n', start);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::string ResourceNameText(const char* name) {
    // An integer resource id travels in the pointer value itself, so this test must come before
    // the name is read as text.
    if (IS_INTRESOURCE(name)) return std::to_string(unsigned(std::uintptr_t(name)));
    return name;
}

}  // namespace app

CmdTarget::~CmdTarget() = default;

const MessageMap* CmdTarget::GetMessageMap() const {
    // The null base ends the walk up the chain of maps in OnCmdMsg and DispatchMapMessage.
    static const MessageMap map{nullptr, {}};
    return &map;
}

// Searches from the object's own map towards the root, so an entry of a derived class is tried
// before those of its bases.
BOOL CmdTarget::OnCmdMsg(UINT id, int code, void* extra, CmdHandlerInfo* info) {
    const bool update = code == CN_UPDATE_COMMAND_UI;
    for (const MessageMap* m = GetMessageMap(); m; m = m->base) {
        for (const MessageEntry& e : m->entries) {
            if (id < e.first || id > e.last) continue;
            // An update request matches on the kind of entry alone, while a command must also
            // carry the same notification code.
            if (update ? e.kind != MessageEntry::UpdateUI : (e.kind != MessageEntry::Command || e.code != code))
                continue;
            // With info given the call is only a query: it reports that a handler exists and does
            // not run it.
            if (info) {
                info->target = this;
                return TRUE;
            }
            if (update) {
                auto* ui = static_cast<CmdUI*>(extra);
                // Cleared before each handler; one that sets it again hands the request on to the
                // next matching entry.
                ui->m_bContinueRouting = false;
                e.update(this, ui);
                if (!ui->m_bContinueRouting) return TRUE;
                continue;
            }
            // A handler that returns false lets the search go on.
            if (e.command(this, id)) return TRUE;
        }
    }
    return FALSE;
}

bool CmdTarget::DispatchMapMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) {
    for (const MessageMap* m = GetMessageMap(); m; m = m->base)
        for (const MessageEntry& e : m->entries)
            if (e.kind == MessageEntry::Message && e.first == msg) {
                *result = e.message(this, wp, lp);
                return true;
            }
    return false;
}

void CmdUI::Enable(BOOL on) {
    if (m_pMenu) {
        // Top-level items of a menu bar are left alone, as they open popups.
        if (!m_pSubMenu)
            EnableMenuItem(m_pMenu, m_nIndex, MF_BYPOSITION | (on ? MF_ENABLED : (MF_DISABLED | MF_GRAYED)));
    } else if (m_pOther) {
        EnableWindow(static_cast<HWND>(m_pOther), on);
    }
    // DoUpdate reads this mark to leave alone an item that a handler has already enabled or
    // disabled.
    m_bEnableChanged = true;
}

void CmdUI::SetCheck(int check) {
    if (m_pMenu && !m_pSubMenu)
        CheckMenuItem(m_pMenu, m_nIndex, MF_BYPOSITION | (check ? MF_CHECKED : MF_UNCHECKED));
    else if (m_pOther)
        ::plat::SendMessage(static_cast<HWND>(m_pOther), 0x00F1 /* BM_SETCHECK */, WPARAM(check), 0);
}

void CmdUI::SetRadio(BOOL on) { SetCheck(on ? 1 : 0); }

void CmdUI::SetText(const char* text) {
    if (m_pMenu && !m_pSubMenu) {
        // ModifyMenu replaces the item's state along with its text, so the grey and check flags
        // are read first and passed back in.
        const UINT state = GetMenuState(m_pMenu, m_nIndex, MF_BYPOSITION) & (MF_GRAYED | MF_DISABLED | MF_CHECKED);
        ModifyMenu(m_pMenu, m_nIndex, MF_BYPOSITION | MF_STRING | state, m_nID, text);
    } else if (m_pOther) {
        SetWindowText(static_cast<HWND>(m_pOther), text);
    }
}

BOOL CmdUI::DoUpdate(CmdTarget* target, BOOL disableIfNoHandler) {
    if (m_nID == 0 || !target) return TRUE;
    m_bEnableChanged = false;
    BOOL handled = target->OnCmdMsg(m_nID, CN_UPDATE_COMMAND_UI, this, nullptr);
    // With no update handler, the item is enabled exactly when some target would handle its
    // command, which the query form of OnCmdMsg finds out.
    if (!handled && disableIfNoHandler && !m_bEnableChanged) {
        CmdHandlerInfo info;
        Enable(target->OnCmdMsg(m_nID, CN_COMMAND, this, &info));
    }
    return handled;
}

}  // namespace plat
