// The editors' user menu files: the input is a menu file, loaded as ":mload" loads one, with the
// submenus it names (the input again, under their names) loaded in turn.
#include <cctype>
#include <cstdlib>
#include <string>

#include "edpath.h"
#include "editor_env.h"
#include "menufile.h"

namespace {

void SetUp() {
    static bool done = false;
    if (done) return;
    done = true;
    if (fuzz::EditorSetUp() && path_set_k_path(fuzz::Folder().c_str())) std::abort();
}

// Only names that stay inside the fuzzing folder are written as files.
bool PlainName(const std::string& n) {
    if (n.empty() || n.size() > 32) return false;
    for (char c : n)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SetUp();
    fuzz::WriteFile("fuzz.mnu", data, size);
    UserMenu* top = menu_get("fuzz");
    if (top && menu_load(top)) {
        // Submenus name other files; each is this same input under its own name, once.
        int loaded = 0;
        for (UserMenu* sub : top->subs) {
            if (!sub || sub == top || ++loaded > 4 || !PlainName(sub->name)) continue;
            fuzz::WriteFile(sub->name + ".mnu", data, size);
            menu_load(sub);
        }
    }
    menu_free_all();
    menu_free_tables();
    return 0;
}
