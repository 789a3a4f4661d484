/*
 * Rebuilds the recent entries of a menu each time it is updated. UpdateRecentMenu drops missing
 * files from the list, deletes the old items and inserts new ones, with RecentDisplayName
 * shortening each path. The item's first text is kept by the caller and put back when the list
 * runs empty.
 */
#include "recent.h"

#include "plat/plat.h"
#include "shellutil.h"

using namespace plat;

namespace shell {

CRecentPathList::CRecentPathList(UINT startId, const char* section, const char* entryFormat, int size, int maxDisplay)
    : RecentFileList(startId, section, entryFormat, size, maxDisplay) {}

void CRecentPathList::UpdateMenu(CmdUI* ui) { UpdateRecentMenu(*this, ui, m_strOriginal); }

std::string RecentDisplayName(const std::string& path, const std::string& currentDir, int maxLength) {
    const std::string norm = NormalizePath(path);
    const std::string dir = PathDirectory(norm), name = PathFileName(norm);
    if (EqualNoCase(dir, NormalizePath(currentDir))) return name;
    if (int(norm.size()) <= maxLength) return norm;
    // The root, "/...", then as many trailing components as fit.
    std::vector<std::string> parts = SplitText(norm, '/');
    const std::string root = norm[0] == '/' ? std::string() : parts[0];
    std::string tail = parts.back();
    // With "/data/projects/amp/main.dat" and a limit of 24, "amp/main.dat" needs 4 + 1 + 12 = 17
    // and fits, while adding "projects" needs 26, so the result is "/.../amp/main.dat". The file
    // name is never cut, so a long one can exceed the limit.
    for (size_t i = parts.size() - 1; i-- > 1;) {
        const std::string more = parts[i] + "/" + tail;
        if (int(root.size() + 4 + 1 + more.size()) > maxLength) break;
        tail = more;
    }
    return root + "/..." + "/" + tail;
}

void UpdateRecentMenu(RecentFileList& list, CmdUI* ui, std::string& original) {
    if (ui->m_pSubMenu) return;
    HMENU menu = ui->m_pMenu;
    if (!menu) {
        ui->Enable(list.GetSize() > 0);
        return;
    }
    // Must be read before the first entry replaces the item, as the text is gone afterwards.
    if (original.empty()) {
        char buf[256] = {0};
        GetMenuString(menu, ui->m_nIndex, buf, sizeof buf, MF_BYPOSITION);
        original = buf;
    }
    // Missing files leave the list.
    for (int i = 0; i < list.GetSize();) {
        // After a removal the next entry moves into slot i, so i stays.
        if (!FileExists(list[i]))
            list.Remove(i);
        else
            ++i;
    }
    if (list.GetSize() == 0) {
        // Starts at 1 to keep the first item, which carries the original text, disabled.
        for (int i = 1; i < list.m_nMaxSize; ++i) DeleteMenu(menu, list.m_nStart + UINT(i), MF_BYCOMMAND);
        if (!original.empty()) ui->SetText(original.c_str());
        ui->Enable(FALSE);
        return;
    }
    for (int i = 0; i < list.m_nMaxSize; ++i) DeleteMenu(menu, list.m_nStart + UINT(i), MF_BYCOMMAND);
    char cwd[4096] = {0};
    GetCurrentDirectory(sizeof cwd, cwd);
    UINT pos = ui->m_nIndex;
    for (int i = 0; i < list.GetSize(); ++i) {
        std::string name = RecentDisplayName(list[i], cwd, list.m_nMaxDisplayLength);
        std::string shown;
        for (char c : name) {
            shown += c;
            // A single ampersand would mark a shortcut key, so "R&D" is listed as "R&&D".
            if (c == '&') shown += '&';
        }
        char prefix[16];
        if (i < 9)
            std::snprintf(prefix, sizeof prefix, "  &%d  ", i + 1);
        else
            std::snprintf(prefix, sizeof prefix, "1&0  ");
        InsertMenu(menu, pos++, MF_BYPOSITION | MF_STRING, list.m_nStart + UINT(i), (prefix + shown).c_str());
    }
    // The index moves to the last inserted item and the count is refreshed, so the caller's walk
    // over the menu continues behind the new entries.
    ui->m_nIndex = pos - 1;
    ui->m_nIndexMax = UINT(GetMenuItemCount(menu));
    ui->m_bEnableChanged = true;
}

}  // namespace shell
