#pragma once
// The outside programs the shell starts for the user (the layout utility, the transmission-
// line utility, the parts menu and the cross-reference generator), the Capabilities document,
// the web page and the hyperlink control of the About box.
#include <string>

#include "plat/app.h"
#include "plugkit/plugmsg.h"

namespace shell {

enum : plat::UINT {
    ID_LAYOUT_UTILITY = 26498,
    ID_LAYOUT_UTILITY2 = 26504,
    ID_TLINE_UTILITY = 26499,
    ID_PARTS_MENU = 26525,
    ID_CROSS_REFERENCE = 26526,
    ID_PROJECT_UTILITY = 26524,
    IDC_HAND = 26692,
};

// The layout utility's install directory, or empty.
std::string ReadLayoutInstallDir();
// The program of a utility command; empty when the id has none or it cannot be found.
bool ResolveUtility(plat::UINT id, std::string* path);
// Starts a utility; a failure is reported. The start's result (above 11), or 0.
int LaunchUtility(plat::UINT id);
// Whether the menu item of a utility command is enabled.
bool UtilityEnabled(plat::UINT id);

// The web browser's command, empty when none is registered.
std::string FindBrowserCommand();
// Starts the browser (looked up when the command is empty) with the address; 0 when none.
[[nodiscard]] int OpenUrl(std::string& command, const std::string& address);
// The maker's home page (the profile's "WebAddress" of section "Brevinor").
std::string HomePageAddress();
void OpenWebPage();
void OpenCapabilities();

// A static text of a dialog shown as a link: underlined when a browser is found, opening its
// address on a click.
class CHyperLink : public plat::Wnd {
public:
    explicit CHyperLink(const std::string& address = {});
    ~CHyperLink() override;
    bool AttachControl(plat::HWND control);
    const std::string& Address() const { return m_address; }
    bool BrowserFound() const { return !m_command.empty(); }
    plat::LRESULT WindowProc(plat::UINT msg, plat::WPARAM wp, plat::LPARAM lp) override;

private:
    plat::HFONT m_underlined = nullptr;
    int m_unused = 0;
    std::string m_command;
    std::string m_address;
};

}  // namespace shell
