// Symbols from prototypes: the schematic's ports given to a shipped prototype's pins, the
// refusals that leave the files as they were, user-model symbols and their menu files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "protosym.h"

namespace fs = std::filesystem;

namespace {

std::string Read(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct Protos : ::testing::Test {
    fs::path dir = fs::temp_directory_path() / ("protosym_" + std::to_string(::getpid()));
    void SetUp() override { fs::create_directories(dir); }
    void TearDown() override { fs::remove_all(dir); }
    std::vector<std::string> Shipped(int n, const char* name) {
        return proto_read_lines(proto_dir(BRV_SOURCE_DIR "/homeset", n) + name);
    }
};

TEST_F(Protos, PinsTakeThePortNamesLeftToRight) {
    const std::vector<std::string> lines = Shipped(2, "block2.sym");
    ASSERT_FALSE(lines.empty());
    const fs::path sym = dir / "amp.sym";
    // Listed right port first: the order on the page decides, not the order in the design.
    EXPECT_EQ(proto_assign_ports(sym.string(), lines, {{"OUT", 300, 0}, {"IN", -300, 0}}), "");
    const std::string s = Read(sym);
    EXPECT_NE(s.find("port -60 0 100 0 IN symbol 3 -60 0 0\n"), std::string::npos) << s;
    EXPECT_NE(s.find("port 60 0 100 0 OUT symbol 3 60 0 0\n"), std::string::npos) << s;
    EXPECT_NE(s.find("[attributes]\np 1 1 50 1792 0 Inst_name:\n[layers]"), std::string::npos) << s;
    EXPECT_NE(s.find("l 100 7 0 0 0 amp\n"), std::string::npos) << s;
    EXPECT_EQ(s.find('$'), std::string::npos);
}

// A refused assignment used to delete the symbol first; now the file stands as it was.
TEST_F(Protos, RefusalLeavesTheSymbolFileAlone) {
    const fs::path sym = dir / "amp.sym";
    std::ofstream(sym) << "kept\n";
    struct Case {
        std::vector<std::string> lines;
        const char* message;
    };
    const Case cases[] = {
        {Shipped(3, "block3.sym"), "The schematic contains different number of ports than prototype symbol."},
        {{"[symbol2]\n", "[layers]\n", "r 0 0 0 10 10\n"}, "The symbol file used as a prototype has no ports"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(proto_assign_ports(sym.string(), c.lines, {{"A", 0, 0}, {"B", 10, 0}}), c.message);
        EXPECT_EQ(Read(sym), "kept\n");
    }
}

TEST_F(Protos, ModelSymbolNamesItsPrimitive) {
    const fs::path dest = dir / "bin/PellucaneUDM/mixer.sym";
    EXPECT_EQ(proto_write_model_symbol(dest.string(), Shipped(3, "block3.sym"), "mixer"), "");
    const std::string s = Read(dest);
    EXPECT_NE(s.find("[attributes]\np 4 60 -50 1792 0 primitive:mixer\n"), std::string::npos) << s;
    EXPECT_NE(s.find("l 100 7 0 0 0 mixer\n"), std::string::npos) << s;
    EXPECT_NE(s.find("port 60 0 100 0 p3"), std::string::npos) << s;
}

TEST_F(Protos, MenuListsTheSymbolsQuoted) {
    const fs::path models = dir / "models", menu = dir / "udm.mnu";
    fs::create_directories(models);
    for (const char* n : {"zeta.sym", "my mixer.sym", "a;b.sym", "notes.txt"}) std::ofstream(models / n) << "x\n";
    EXPECT_TRUE(proto_build_menu(models.string() + "/", menu.string()));
    // A name with a blank or a separator stays one word of the ":get" line.
    EXPECT_EQ(Read(menu),
              "[pmenu]\n[text use]\n"
              "text a;b\nstring :get a@;b.sym\n"
              "text my mixer\nstring :get \"my mixer.sym\"\n"
              "text zeta\nstring :get zeta.sym\n");
    for (const char* n : {"zeta.sym", "my mixer.sym", "a;b.sym"}) fs::remove(models / n);
    EXPECT_FALSE(proto_build_menu(models.string() + "/", menu.string()));
    EXPECT_FALSE(fs::exists(menu));
}

TEST(ProtoPaths, FolderPerConnectionCount) {
    EXPECT_EQ(proto_dir("/opt/b/support", 4), "/opt/b/support/library/prototyp/4por/");
    EXPECT_EQ(proto_model_folder(PROTO_UDM, 0), "bin/PellucaneUDM/");
    EXPECT_EQ(proto_model_folder(PROTO_UDM, 1), "bin/MarrowelUDM/compiled/");
    EXPECT_EQ(proto_model_folder(PROTO_MATLAB, 1), "bin/MarrowelUDM/MATLAB/");
    for (int n = 1; n <= 4; ++n) EXPECT_EQ(proto_list(proto_dir(BRV_SOURCE_DIR "/homeset", n)).size(), 1u) << n;
}

}  // namespace
