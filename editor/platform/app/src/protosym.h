#pragma once
// Symbols made from prototypes: a prototype is a symbol file kept under the installation in a
// folder per number of connection points. The schematic's own symbol takes one pin per port of
// the schematic; a user-model symbol takes the model's name; two generated menu files list the
// user-model symbols found. The dialog that chooses a prototype serves all three.
#include <string>
#include <vector>

namespace plat {
class Wnd;
}

struct SchematicPort {
    std::string name;
    int x = 0, y = 0;  // where its name text stands
};

// The installation folder ("~p3") and its parent, with a final separator (empty when unset).
std::string proto_install_dir();
std::string proto_install_parent();
// The prototype folder for n connection points, with a final separator.
std::string proto_dir(const std::string& install, int n);
// The names of the "*.sym" files of a folder, in ascending order.
std::vector<std::string> proto_list(const std::string& dir);
// A file's lines, each with its newline; empty when it cannot be read.
std::vector<std::string> proto_read_lines(const std::string& path);
// The file name without folder and extension.
std::string proto_stem(const std::string& path);

// The symbol of a schematic from a prototype's lines: pins renamed after the ports, ordered by
// x on both sides. Nothing is written unless the pin count matches; the file is replaced
// whole. 0 when written, else the message that says why not.
std::string proto_assign_ports(const std::string& symbol_path, const std::vector<std::string>& lines,
                               std::vector<SchematicPort> ports);
// A user-model symbol from a prototype's lines; empty when written, else the cause.
std::string proto_write_model_symbol(const std::string& dest, const std::vector<std::string>& lines,
                                     const std::string& model);
// The menu file of the symbols in a folder; false (and the menu file gone) when there are none.
bool proto_build_menu(const std::string& folder, const std::string& menu_path);

// The user-model folder of a kind (1 user-defined, 2 MATLAB) under the installation's parent.
std::string proto_model_folder(int kind, int sim_row);

enum { PROTO_SCHEMATIC = 0, PROTO_UDM = 1, PROTO_MATLAB = 2 };

struct PrototypeChoice {
    int kind = PROTO_SCHEMATIC;
    int sim_row = 0;
    int ports = 1;  // connection points
    int edit_prototype = 1;
    std::string prototype_path;
    std::vector<std::string> prototype_lines;
    std::string destination;  // of a user-model symbol
    std::string model;
};
// The "Get a symbol" dialog; true after OK (for the model kinds the symbol is written by then).
bool proto_dialog(plat::Wnd* parent, PrototypeChoice& choice);
