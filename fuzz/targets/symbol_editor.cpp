// The symbol editor's open and save: the input is a symbol file, opened as ":edit" opens it and
// saved as ":write" saves it; the saved file, opened and saved again twice, gives the same text
// each time.
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "edmem.h"
#include "edstart.h"
#include "editor_env.h"
#include "plat/msgbox.h"
#include "plat/profile.h"
#include "rdschsym.h"
#include "symcmd.h"
#include "symstore.h"
#include "symvars.h"
#include "symwrite.h"

namespace {

bool SetUp() {
    static const bool ok = [] {
        if (!fuzz::EditorSetUp()) return false;
        const std::string root = fuzz::Folder().string();
        plat::SetModalHook([](const plat::ModalRequest& r) {
            return r.kind == plat::ModalRequest::MessageBox ? plat::DefaultMessageBoxAnswer(r.type) : 2;
        });
        (void)plat::WritePrivateProfileString("Brevinor", "~", root.c_str(), path_settings_file());
        ED_PROGRAM = "zozuv";
        ED_TITLE = "Brevinor Symbol Editor";
        if (editor_init("") != 0) return false;
        zozuv_start();
        ed_hooks().message = [](const char*) {};
        ed_hooks().message_errlog = [](const char*) {};
        ed_hooks().message_box = [](const char*, unsigned) { return int(ED_ID_OK); };
        undo_set_recording(false);
        return path_set_symbol_path(root.c_str()) == nullptr;
    }();
    return ok;
}

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Opens the file into an empty store; false when the editor refuses it.
bool Open(const std::string& path) {
    zozuv_db_clear();
    ed_design = DesignState{};
    char* full = nullptr;
    int bbox[4];
    const char* r = read_symbol(path.c_str(), &full, &sym_items(), &sym_attributes(), bbox, nullptr, SYM_UNIQ,
                                &ed_design.comments, &ed_design.tools);
    nu_free(full);
    return r == DB_DONE;
}

// Saves the store as the file; the text saved, or nothing when it could not be.
bool Save(const std::string& path, std::string* text) {
    char* found = nullptr;
    const char* r = zozuv_write_sym(path.c_str(), &found, sym_attributes(), ed_design.comments, ed_design.tools,
                                    sym_items(), SYM_CHAIN_ITEMS);
    nu_free(found);
    if (r == SYM_WRITE_FAILED) return false;
    *text = Slurp(path);
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!SetUp()) return 0;
    const std::string in = fuzz::WriteFile("in.sym", data, size);
    const std::string one = (fuzz::Folder() / "one.sym").string(), two = (fuzz::Folder() / "two.sym").string();
    std::string first, second, third;
    if (Open(in) && Save(one, &first)) {
        if (!Open(one) || !Save(two, &second) || second != first) std::abort();
        if (!Open(two) || !Save(one, &third) || third != second) std::abort();
    }
    zozuv_db_clear();
    ed_design = DesignState{};
    return 0;
}
