// The schematic editor's start-up options and its design-list chain: the input is up to five
// files separated by lines "%%" -- cad.rc, top.dsn, next.dsn, cell.sym and its order table
// cell.tbl. The editor's cad.rc line and the option words are parsed with options of every kind,
// then "top" is read through its chain of design lists and the symbol with its order table.
#include <cstdlib>
#include <string>

#include "dbsch.h"
#include "edmem.h"
#include "editor_env.h"
#include "edpath.h"
#include "edstart.h"
#include "rdschsym.h"
#include "undodb.h"
#include "wrsch.h"

namespace {

void ParseOptions(const std::string& words) {
    static int w = 0, q = 0, n = 0;
    static char c = 0;
    static char* s = nullptr;
    static float f = 0;
    static unsigned o = 0;
    static const PathOptionSpec specs[] = {
        {"-w %d", &w, nullptr}, {"-q!", &q, nullptr},   {"-n", &n, nullptr},    {"-c %c", &c, nullptr},
        {"-p %s", &s, nullptr}, {"-f %f", &f, nullptr}, {"-o %o", &o, nullptr}, {"-x %x", &o, nullptr},
    };
    int count = 0;
    char** argv = nullptr;
    if (path_split_words(("durodid " + words).c_str(), &count, &argv) == nullptr) {
        char** at = argv;
        char* full = nullptr;
        for (int tries = 0; tries < 4 && count > 0; ++tries) {
            const char* err = path_parse_options(tries ? nullptr : ED_PROGRAM, &count, &at, &full,
                                                 int(sizeof specs / sizeof specs[0]), specs);
            nu_free(full);
            full = nullptr;
            if (!err) break;
        }
        nu_free(argv);  // the words and their texts are one block
    }
    s = nullptr;  // it pointed into the words
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!fuzz::EditorTargetSetUp()) return 0;
    std::string rest = fuzz::Text(data, size);
    std::string words;
    int i = 0;
    for (const char* name : {"cad.rc", "top.dsn", "next.dsn", "cell.sym", "cell.tbl"}) {
        const size_t cut = rest.find("\n%%\n");
        const std::string piece = rest.substr(0, cut);
        fuzz::WriteFile(name, reinterpret_cast<const uint8_t*>(piece.data()), piece.size());
        if (i++ == 0) words = piece.substr(0, piece.find('\n'));
        rest = cut == std::string::npos ? std::string() : rest.substr(cut + 4);
    }
    path_lists_reset();
    if (path_set_rc_path(".") || path_set_symbol_path(".")) std::abort();
    ParseOptions(words);
    ed_design = DesignState{};
    char* full = nullptr;
    (void)read_sch("top", &full, &ed_design.objects, &ed_design.props, &ed_design.comments, &ed_design.tools, 2);
    nu_free(full);
    db_free_design();
    SymbolItem* items = nullptr;
    PropertyRecord* attrs = nullptr;
    int bbox[4];
    int has_attributes = 0;
    full = nullptr;
    (void)read_symbol("cell", &full, &items, &attrs, bbox, &has_attributes, 0);
    nu_free(full);
    free_item_list(items);
    free_property_list(attrs);
    memdump_free_all();  // what the input's session kept to free together, as the editor's end does
    return 0;
}
