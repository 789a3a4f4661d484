#pragma once
// The recent lists' menu: missing files dropped, names shortened and numbered.
#include <string>

#include "plat/app.h"

namespace shell {

class CRecentPathList : public plat::RecentFileList {
public:
    CRecentPathList(plat::UINT startId, const char* section, const char* entryFormat, int size, int maxDisplay);
    void UpdateMenu(plat::CmdUI* ui) override;
    std::string m_strOriginal;  // the item's text before any entry was listed
};

// The menu update for any recent list (the standard recent files share it).
void UpdateRecentMenu(plat::RecentFileList& list, plat::CmdUI* ui, std::string& original);
// A recent entry as the menu shows it: the name alone in the current directory, else the
// path shortened to `maxLength` characters.
std::string RecentDisplayName(const std::string& path, const std::string& currentDir, int maxLength);

}  // namespace shell
