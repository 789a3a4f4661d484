#pragma once
// The shell with the editors on a real display (Xvfb with a window manager, real input through
// XTest): the program's loop run until the script is done, and what the editors' tests share:
// documents opened, clicks on menus, commands typed, the boxes and messages the user reads.
#include <QApplication>
#include <QMessageBox>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "plat/menu.h"
#include "shell_fixture.h"
#include "xdriver.h"

namespace schtest {

inline std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class ShellOnScreen : public ShellWithEditor {
protected:
    bool OnScreen() const override { return true; }

    // The shell as the program runs it, until the script says it is done; the script begins once
    // the main window is up.
    void Run(const std::function<void(xdrv::Driver&)>& script, int timeout_ms = 30000) {
        xdrv::RunScript(
            [&](xdrv::Driver& d) {
                if (d.wait_window("Brevinor"))
                    script(d);
                else
                    ADD_FAILURE() << "the main window did not show";
                d.on_ui([this] { done = true; });
            },
            [this] {
                ASSERT_TRUE(Start());
                xdrv::PumpUntil(done, [this](plat::MSG* m) { return app->PreTranslateMessage(m); });
            },
            timeout_ms);
    }
    // A document opened as the shell opens a file, once its view of the class given shows; null
    // when none came.
    plat::HWND OpenFile(xdrv::Driver& d, const std::string& path, const char* view_class = "SchematicView") {
        d.on_ui([&] { app->OpenDocumentFile(path.c_str()); });
        plat::HWND v = nullptr;
        d.wait_ui([&] { return (v = FindView(view_class)) != nullptr && plat::IsWindowVisible(v); });
        d.settle(300);
        return v;
    }
    // A schematic of the work folder opened.
    plat::HWND OpenNow(xdrv::Driver& d, const std::string& name) { return OpenFile(d, Work(name)); }
    // The same, its view clicked to have the keys; null when it did not open.
    plat::HWND OpenWithKeys(xdrv::Driver& d, const std::string& name) {
        plat::HWND v = OpenNow(d, name);
        return v && d.click_hwnd(v) ? v : nullptr;
    }
    // The text of the message box that comes, once it has the keyboard; empty when none came.
    static std::string BoxText(xdrv::Driver& d) {
        std::string text;
        d.wait_ui([&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box) text = box->text().toStdString();
            return box && box->isActiveWindow();
        });
        return text;
    }
    // Every line of Program Messages, newest first (on the UI thread).
    std::string MessagesNow() const {
        std::string all;
        if (Frame() && Frame()->OutputPane() && Frame()->OutputPane()->View())
            for (const std::string& l : Frame()->OutputPane()->View()->Lines()) all += l + "\n";
        return all;
    }
    std::string Messages(xdrv::Driver& d) {
        return d.query<std::string>([&] { return MessagesNow(); });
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
