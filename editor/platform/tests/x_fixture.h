#pragma once
// The shell with the editors on a real display (Xvfb with a window manager, real input through
// XTest): the program's loop run until the script is done, and the clicks on menus that the
// editors' tests share.
#include <functional>
#include <string>

#include "plat/menu.h"
#include "shell_fixture.h"
#include "xdriver.h"

namespace schtest {

class ShellOnScreen : public ShellWithEditor {
protected:
    bool OnScreen() const override { return true; }

    // The shell as the program runs it, until the script says it is done.
    void Run(const std::function<void(xdrv::Driver&)>& script, int timeout_ms = 30000) {
        xdrv::RunScript(
            [&](xdrv::Driver& d) {
                script(d);
                d.on_ui([this] { done = true; });
            },
            [this] {
                ASSERT_TRUE(Start());
                xdrv::PumpUntil(done, [this](plat::MSG* m) { return app->PreTranslateMessage(m); });
            },
            timeout_ms);
    }
    // Clicks an item of an open menu or of the menu bar; false when it is not on the screen.
    bool ClickMenuItem(xdrv::Driver& d, plat::HMENU menu, const std::string& text) {
        return d.click_menu_item(Main(), menu, text);
    }
    // Clicks a menu of the main window's bar and then one of its items, by their labels' starts.
    bool ClickMenuPath(xdrv::Driver& d, const std::string& menu, const std::string& item) {
        const plat::HMENU bar = d.query<plat::HMENU>([&] { return plat::GetMenu(Main()); });
        const plat::HMENU sub = d.query<plat::HMENU>([&] {
            for (int i = 0; i < plat::GetMenuItemCount(bar); ++i) {
                char label[64] = "";
                plat::GetMenuString(bar, plat::UINT(i), label, sizeof label, plat::MF_BYPOSITION);
                if (std::string(label) == menu) return plat::GetSubMenu(bar, i);
            }
            return plat::HMENU{};
        });
        return sub && ClickMenuItem(d, bar, menu) && ClickMenuItem(d, sub, item);
    }
    // A command typed on the shell's command line, begun with ":" in the view.
    void TypeCommand(xdrv::Driver& d, plat::HWND view, const std::string& text) {
        ASSERT_TRUE(d.click_hwnd(view));
        d.type(":");
        ASSERT_TRUE(d.wait_ui([&] { return Frame()->OutputPane() && Frame()->OutputPane()->CommandText() == ":"; }));
        d.type(text);
        d.key("Return");
    }
    // A point of a window's client area on the screen.
    plat::POINT OnScreenAt(xdrv::Driver& d, plat::HWND view, int x, int y) {
        plat::POINT p{x, y};
        d.on_ui([&] { plat::ClientToScreen(view, &p); });
        return p;
    }
    bool done = false;
};

}  // namespace schtest
