#pragma once
// User menu files (".mnu" along the command-file search list): items of a label and either a
// command line or a submenu, read lazily, shown as the editor's menu bar (":mload") or as a
// popup (":popup"); picks run their command lines.
#include <string>
#include <vector>

#include "plat/types.h"

struct UserMenu {
    std::string name;
    int rows = 0, columns = 0;
    int flags = 0;  // MENU_LOADED, MENU_BUILT, MENU_KEPT
    std::vector<std::string> labels;
    std::vector<int> kinds;  // 1 command, 0 submenu
    std::vector<UserMenu*> subs;
    int command_base = 0;
    plat::HMENU handle = nullptr;
};
enum { MENU_LOADED = 1, MENU_BUILT = 2, MENU_KEPT = 4 };

UserMenu* menu_get(const char* name);
int menu_load(UserMenu* menu);
int menu_display(UserMenu* menu, int kind, int show);
UserMenu* menu_find(const char* name, plat::HMENU handle);
const char* menu_item_command(int index);
void menu_release_built();
void menu_update_uses(const char* variable);
void menu_free_all();
void menu_free_tables();
// The menu bar ":mload" built last (the private copy), or null.
UserMenu* menu_static_bar();
// Marks a menu not loaded and empties it, so that its file is read again.
void menu_forget(UserMenu* menu);

void cm_mload(const char* args);
void cm_popup(const char* args);
// Takes the static menu bar that ":mload" built off the frame.
void cm_remmenu(const char* args);
