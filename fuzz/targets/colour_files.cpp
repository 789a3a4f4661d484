// Colour files and the start-up rewrites: the input is up to four parts separated by lines "%%"
// -- a colour file, the editor's start-up command file, its cad.rc, and the words of
// ":writerc" (first line) and ":writepath path" (second line). The colour file read is written
// and reads back to the same colours; the rewrites run against the two remembered files.
#include <cstdlib>
#include <cstring>
#include <string>

#include "cmload.h"
#include "cmrc.h"
#include "edcolour.h"
#include "edmem.h"
#include "editor_env.h"
#include "edstart.h"
#include "plat/msgbox.h"

namespace {

bool SetUp() {
    static const bool ok = [] {
        if (!fuzz::EditorTargetSetUp()) return false;
        ED_PROGRAM = "durodid";
        ed_hooks().message_box = [](const char*, unsigned) { return int(ED_ID_OK); };
        ed_hooks().captioned_box = [](const char*, const char*, unsigned) { return int(ED_ID_OK); };
        plat::SetModalHook([](const plat::ModalRequest& r) {
            return r.kind == plat::ModalRequest::MessageBox ? plat::DefaultMessageBoxAnswer(r.type) : 2;
        });
        return true;
    }();
    return ok;
}

std::string Write(const char* name, const std::string& text) {
    return fuzz::WriteFile(name, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!SetUp()) return 0;
    std::string rest(reinterpret_cast<const char*>(data), size);
    const std::string colours = Write("in.col", fuzz::Part(&rest));
    const std::string rc = Write("old.rc", fuzz::Part(&rest));
    const std::string cad = Write("old_cad.rc", fuzz::Part(&rest));
    const std::string words = fuzz::Part(&rest);

    ColourRecord table[IO_COLOUR_COUNT] = {}, again[IO_COLOUR_COUNT] = {};
    char* full = nullptr;
    if (color_file_read(colours.c_str(), &full, table) == COLOUR_FILE_READ) {
        const std::string saved = (fuzz::Folder() / "saved.col").string();
        if (!color_file_write(saved.c_str(), table)) std::abort();
        char* back = nullptr;
        if (color_file_read(saved.c_str(), &back, again) != COLOUR_FILE_READ ||
            std::memcmp(table, again, sizeof table) != 0)
            std::abort();
        nu_free(back);
    }
    nu_free(full);

    const size_t eol = words.find('\n');
    const std::string setting = words.substr(0, eol), list = eol == std::string::npos ? "" : words.substr(eol + 1);
    set_startup_command_file(rc.c_str());
    set_options_file(cad.c_str());
    cm_writerc(setting.c_str());
    cm_writepath(("path " + list).c_str());
    return 0;
}
