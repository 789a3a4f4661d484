// The synthesis tools' circuits built in the schematic editor: the first byte picks the filter
// tool's netlist (even) or the Smith-chart tool's circuit (odd), the rest is the file. The
// circuit is imported into an empty design with this suite's own symbol library, written with
// ":write", and the schematic written must read back.
#include <cstdlib>
#include <string>

#include "cmedit.h"
#include "colourtab.h"
#include "dbsch.h"
#include "display.h"
#include "edevent.h"
#include "edmem.h"
#include "editor_env.h"
#include "edstart.h"
#include "nets.h"
#include "plat/app.h"
#include "plat/msgbox.h"
#include "plat/profile.h"
#include "rdschsym.h"

namespace {

bool SetUp() {
    static const bool ok = [] {
        if (!fuzz::EditorSetUp()) return false;
        const std::string root = fuzz::Folder().string();
        (void)plat::WritePrivateProfileString("Brevinor", "~", root.c_str(), path_settings_file());
        write_state_reset();
        nets_install();
        undo_set_recording(false);
        commands_reset();
        editing_commands_reset();
        events_reset();
        user_vars_init();
        EdHooks& h = ed_hooks();
        h.locked = [] { return menu_locked(); };
        h.message_box = [](const char*, unsigned) { return int(ED_ID_OK); };
        h.captioned_box = [](const char*, const char*, unsigned) { return int(ED_ID_OK); };
        h.open_dialog = [](const char*, const char*) { return std::string(); };
        plat::SetModalHook([](const plat::ModalRequest& r) {
            return r.kind == plat::ModalRequest::MessageBox ? plat::DefaultMessageBoxAnswer(r.type) : 2;
        });
        io_load_colour_table(colour_table(), COLOUR_TABLE_SIZE);
        Canvas* c = io_create_bitmap_canvas(nullptr, 400, 300);
        if (!c) return false;
        io_set_extents(c, 0, 0, 400, 300);
        set_canvas_context(c);
        backup_dir_init();
        ed_vars.askwnames = VAR_NO;
        ed_vars.asksnames = VAR_NO;
        ed_vars.readproperties = VAR_NO;
        ed_vars.snapgridsize = 16;
        const std::string path = std::string(BRV_SOURCE_DIR) + "/homeset/lib+" + root;
        return path_set_symbol_path(path.c_str()) == nullptr;
    }();
    return ok;
}

void Clear() {
    db_free_design();
    ed_design = DesignState{};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || !SetUp()) return 0;
    Clear();
    const std::string in = fuzz::WriteFile("in.txt", data + 1, size - 1);
    run_commands(((data[0] % 2 == 0 ? ":filtertool " : ":smithtool ") + in).c_str());
    const std::string out = (fuzz::Folder() / "built.sch").string();
    std::remove(out.c_str());
    run_commands((":write " + out).c_str());
    Clear();
    char* full = nullptr;
    DesignState back{};
    // What :write put down, the reader takes.
    if (FILE* f = std::fopen(out.c_str(), "rb")) {
        std::fclose(f);
        if (read_sch("built", &full, &back.objects, &back.props, &back.comments, &back.tools, 2) != DB_DONE)
            std::abort();
    }
    nu_free(full);
    ed_design = back;
    Clear();
    return 0;
}
