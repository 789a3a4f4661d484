// Schematic and symbol files read by the schematic editor's core. The input is up to three
// files separated by lines "%%" -- top.sch, cell.sym, cell.sch -- so that instances find their
// symbols; the first byte picks a schematic read of top.sch (even) or a symbol read of cell.sym
// (odd), and the read mode or the symbol flags.
#include <cstdlib>
#include <string>

#include "dbsch.h"
#include "edmem.h"
#include "editor_env.h"
#include "edpath.h"
#include "plat/profile.h"
#include "rdschsym.h"
#include "undodb.h"
#include "wrsch.h"

namespace {

void SetUp() {
    static bool done = false;
    if (done) return;
    done = true;
    if (!fuzz::EditorTargetSetUp()) return;
    if (path_set_symbol_path(fuzz::Folder().c_str())) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    SetUp();
    std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    for (const char* name : {"top.sch", "cell.sym", "cell.sch"}) {
        const size_t cut = rest.find("\n%%\n");
        const std::string piece = rest.substr(0, cut);
        fuzz::WriteFile(name, reinterpret_cast<const uint8_t*>(piece.data()), piece.size());
        rest = cut == std::string::npos ? std::string() : rest.substr(cut + 4);
    }
    if (data[0] % 2 == 0) {
        static const int kModes[] = {2, 3, 4, 5};
        ed_design = DesignState{};
        char* full = nullptr;
        // Any result will do: the read only has to stay clean.
        (void)read_sch("top", &full, &ed_design.objects, &ed_design.props, &ed_design.comments, &ed_design.tools,
                       kModes[(data[0] >> 1) & 3]);
        nu_free(full);
        db_free_design();
    } else {
        SymbolItem* items = nullptr;
        PropertyRecord* attrs = nullptr;
        int bbox[4];
        int has_attributes = 0;
        char* full = nullptr;
        (void)read_symbol("cell", &full, &items, &attrs, bbox, &has_attributes, (data[0] >> 1) & 31);
        nu_free(full);
        free_item_list(items);
        free_property_list(attrs);
    }
    return 0;
}
