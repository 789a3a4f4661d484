// Arbolyn, loaded as the project manager loads it: the tree file of a hierarchy (root, one
// line per instance of a sub-schematic in depth-first order, the file list with the symbols
// of each schematic), a cycle that stops, runs that fail, and the copy of a project.
#include "faults.h"
#include "nltest.h"
#include "plat/module.h"

namespace {

namespace fs = std::filesystem;

class Arbolyn : public nltest::Sandbox {
protected:
    void SetUp() override {
        Sandbox::SetUp();
        lib = plat::LoadLibrary("Arbolyn");
        ASSERT_NE(lib, nullptr) << plat::LastLoadError();
        entry = reinterpret_cast<int (*)(int, char**)>(plat::GetProcAddress(lib, "main"));
        ASSERT_NE(entry, nullptr);
    }
    void TearDown() override {
        if (lib) plat::FreeLibrary(lib);
        Sandbox::TearDown();
    }
    int Build(std::vector<std::string> args) { return Run(entry, "Arbolyn", std::move(args)); }
    std::string Path(const std::string& name) const { return (work / name).string(); }
    plat::HMODULE lib = nullptr;
    int (*entry)(int, char**) = nullptr;
};

TEST_F(Arbolyn, WritesTheHierarchyAndTheFileList) {
    CopyFixtures();
    const std::string tree = Path("sys.st%");
    ASSERT_EQ(Build({"-l", "-sh", "-o" + tree, Path("sys_top.sch")}), 0) << Read("sys_top.dbg");
    const std::string text = Read("sys.st%");
    // The root, the one sub-schematic with its instance name, then the schematics with the
    // symbols their instances use (first use first).
    const std::string expected = "~ sys_top (" + Path("sys_top.sch") + ")\n" + "  1 rfchain (X1 <-> " +
                                 Path("rfchain.sch") + ")\n\n" + "Schematic: " + Path("sys_top.sch") + "\n" +
                                 "Symbol: " + Path("bsrc.sym") + "\nSymbol: " + Path("rtoc.sym") +
                                 "\nSymbol: " + Path("rfchain.sym") + "\nSymbol: " + Path("ctor.sym") +
                                 "\nSymbol: " + Path("sink.sym") + "\nSymbol: " + Path("var.sym") + "\n";
    EXPECT_EQ(text.substr(0, expected.size()), expected);
    EXPECT_TRUE(Has(text, "Schematic: " + Path("rfchain.sch") + "\nSymbol: " + Path("inhier.sym")));
    // A second run in the same process gives the same file.
    ASSERT_EQ(Build({"-l", "-sh", "-o" + tree, Path("sys_top.sch")}), 0);
    EXPECT_EQ(Read("sys.st%"), text);
}

TEST_F(Arbolyn, NestedLevelsAndRepeatedSchematics) {
    // top uses "mid" twice; mid uses "leaf": each instance is a line, each schematic listed once.
    Connectors();
    Write("leaf.sym", nltest::Symbol("leaf", {"a:1"}, {}));
    Write("leaf.sch", nltest::Sheet().port("a", "n1").text());
    Write("mid.sym", nltest::Symbol("mid", {"a:1"}, {}));
    Write("mid.sch", nltest::Sheet().port("a", "n1").inst("leaf", "L1", {"a=n1"}).text());
    Write("top.sch", nltest::Sheet().inst("mid", "M1", {"a=x"}).inst("mid", "M2", {"a=y"}).text());
    ASSERT_EQ(Build({"-l", "-sh", "-o" + Path("t.st%"), Path("top.sch")}), 0) << Read("top.dbg");
    const std::string text = Read("t.st%");
    EXPECT_TRUE(Has(text, "  1 mid (M1 <-> " + Path("mid.sch") + ")\n  2. leaf (L1 <-> " + Path("leaf.sch") +
                              ")\n  1 mid (M2 <-> " + Path("mid.sch") + ")\n  2. leaf (L1 <-> "))
        << text;
    size_t listed = 0;
    for (size_t at = text.find("Schematic: " + Path("mid.sch")); at != std::string::npos;
         at = text.find("Schematic: " + Path("mid.sch"), at + 1))
        ++listed;
    EXPECT_EQ(listed, 1u);
}

TEST_F(Arbolyn, ACycleEndsItsBranch) {
    CopyFixtures();
    ASSERT_EQ(Build({"-l", "-sh", "-o" + Path("loop.st%"), Path("loop_a.sch")}), 0) << Read("loop_a.dbg");
    const std::string text = Read("loop.st%");
    EXPECT_TRUE(Has(text, "  1 loop_b (B1 <-> ")) << text;
    EXPECT_FALSE(Has(text, "  2.")) << text;  // loop_b's use of loop_a closes the cycle
}

TEST_F(Arbolyn, FailuresReturnMinusOne) {
    CopyFixtures();
    EXPECT_EQ(Build({"-l", "-sh", "-o" + Path("x.st%"), Path("missing.sch")}), -1);
    EXPECT_FALSE(Exists("x.st%"));
    EXPECT_EQ(Build({"-l", "-sh", Path("sys_top.sch")}), -1);  // no tree file named
    EXPECT_EQ(Build({"-l", "-sh", "-o" + Path("no/such/x.st%"), Path("sys_top.sch")}), -1);
}

// The tree file is saved whole or not at all: killed in the middle, under a file-size limit or
// on a full device, the earlier tree file stays as it was and the run fails.
TEST_F(Arbolyn, TheTreeFileLosesNothing) {
    CopyFixtures();
    brvtest::FullFolder dev(256);
    const std::string tree = dev.file("sys.st%");
    brvtest::WriteAll(tree, "~ an earlier tree\n");
    brvtest::ExpectFaultsLoseNothing(dev, tree, [&] {
        return Build({"-l", "-sh", "-o" + tree, Path("sys_top.sch")}) == 0;
    });
}

TEST_F(Arbolyn, CopiesTheProjectFiles) {
    CopyFixtures();
    const fs::path target = tmp / "target";
    ASSERT_EQ(Build({"-l", "-sh", "-o" + Path("sys.st%"), "-a" + target.string(), Path("sys_top.sch")}), 0)
        << Read("sys_top.dbg");
    for (const char* f : {"sys_top.sch", "rfchain.sch", "bsrc.sym", "rfchain.sym", "inhier.sym"})
        EXPECT_TRUE(fs::exists(target / f)) << f;
    // With a location, only the files below it go.
    const fs::path elsewhere = tmp / "elsewhere";
    fs::create_directories(elsewhere);
    ASSERT_EQ(Build({"-l", "-sh", "-o" + Path("sys.st%"), "-a" + elsewhere.string(), "-c" + (tmp / "lib").string(),
                     Path("sys_top.sch")}),
              0);
    EXPECT_TRUE(fs::is_empty(elsewhere));
}

TEST_F(Arbolyn, ListsTheProjectFilesBelowItsLocation) {
    // The project's folder and a folder beside it whose name begins the same.
    const fs::path prj = tmp / "prj", beside = tmp / "prj2";
    fs::create_directories(prj);
    fs::create_directories(beside);
    Connectors();
    nltest::Put(beside / "leaf.sym", nltest::Symbol("leaf", {"a:1"}, {}));
    nltest::Put(beside / "leaf.sch", nltest::Sheet().port("a", "n1").text());
    nltest::Put(prj / "mid.sym", nltest::Symbol("mid", {"a:1"}, {}));
    nltest::Put(prj / "mid.sch", nltest::Sheet().port("a", "n1").inst("leaf", "L1", {"a=n1"}).text());
    nltest::Put(prj / "top.sch", nltest::Sheet().inst("mid", "M1", {"a=x"}).inst("mid", "M2", {"a=y"}).text());
    const std::string list = (prj / "top.del").string();
    ASSERT_EQ(Build({"-p" + prj.string() + "+" + beside.string() + "+" + work.string() + "+", "-r", "-l", "-sh",
                     "-o" + list, "-c" + prj.string() + "/", (prj / "top").string()}),
              0);
    const std::string p = prj.string() + "/";
    EXPECT_EQ(nltest::Slurp(list), p + "top.sch\n" + p + "mid.sym\n" + p + "mid.sch\n");
    // Without a location every file of the hierarchy is listed.
    ASSERT_EQ(Build({"-p" + prj.string() + "+" + beside.string() + "+" + work.string() + "+", "-r", "-l", "-sh",
                     "-o" + list, (prj / "top").string()}),
              0);
    EXPECT_TRUE(Has(nltest::Slurp(list), (beside / "leaf.sch").string())) << nltest::Slurp(list);
}

}  // namespace
