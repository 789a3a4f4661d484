// Runs of the circuit netlister: the analysis type and the outside engine library, the dump
// run, the output file, the tool library twice in one process, and the program's messages and
// exit codes.
#include "nlfaults.h"
#include "nltest.h"
#include "plat/module.h"
#include "plat/msgbox.h"
#include "sch2yq.h"

namespace {

namespace fs = std::filesystem;
using nltest::Sheet;
using nltest::Symbol;

class CircuitRun : public nltest::Sandbox {
protected:
    void TearDown() override {
        plat::SetLibraryFolder("");
        Sandbox::TearDown();
    }
    int Netlist(std::vector<std::string> args) { return Run(Sch2YqMain, "sch2yq", std::move(args)); }
    // A linear circuit with an element the element table does not know, and a terminated port
    // (so that a linear netlist has an OUT block).
    void UnknownElement(const char* part) {
        Connectors();
        Write("udm.sym", Symbol("udm", {"a:1", "b:2"}, {(std::string("primitive:") + part).c_str()}));
        Write("top.sch",
              Sheet().port("in", "a", "inhier", {"term:50"}).inst("udm", "U1", {"a=a", "b=GND"}, {"K:2"}).text());
    }
};

TEST_F(CircuitRun, OutsideEngineTurnsTheAnalysisNonlinear) {
    struct Case {
        const char* what;
        const char* part;
        bool engineInLibraryFolder, engineBesideSchematic;
        bool nonlinear;
    } cases[] = {
        {"a nonlinear user model", "udmfet", true, false, true},
        {"a part the engine does not call nonlinear", "udmlin", true, false, false},
        {"without the engine library", "udmfet", false, false, false},
        {"an engine library beside the schematic is not loaded", "udmfet", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UnknownElement(c.part);
        plat::SetLibraryFolder(c.engineInLibraryFolder ? BRV_YQENG_DIR : "");
        if (c.engineBesideSchematic) fs::copy_file(fs::path(BRV_YQENG_DIR) / "yqeng.so", work / "yqeng.so");
        EXPECT_EQ(Netlist({"top.sch"}), 0) << Read("top.log");
        const std::string ckt = Read("top.ckt");
        EXPECT_EQ(ckt.substr(0, ckt.find("* This")),
                  std::string("* Circuit file: top.ckt\n") +
                      (c.nonlinear ? "* anatype: nonlinear\n" : "* anatype: linear   \n"));
        EXPECT_EQ(Has(ckt, "OUT\n PRI top  Z1 = 50 s\nEND\n"), !c.nonlinear) << ckt;
        EXPECT_TRUE(Has(ckt, " udm") || Has(ckt, c.part)) << ckt;
        fs::remove(work / "yqeng.so");
    }
}

TEST_F(CircuitRun, DumpRun) {
    CopyFixtures();
    EXPECT_EQ(Netlist({"-d", "top.sch"}), 0);
    EXPECT_TRUE(Has(Read("top.log"), "Design stats:\nnetdefs:2"));
    EXPECT_EQ(Read("top.por"), "2\n");
    EXPECT_FALSE(Has(Read("top.ckt"), "BLK"));
}

TEST_F(CircuitRun, OutputFile) {
    CopyFixtures();
    const std::string before = Read("amp.sch");
    EXPECT_EQ(Netlist({"-o", (work / "x" / ".." / "amp.sch").string(), "amp.sch"}), -1);
    EXPECT_TRUE(Has(Read("amp.log"), "sch2yq: error: net and circuit file are identical: "));
    EXPECT_EQ(Read("amp.sch"), before);

    EXPECT_EQ(Netlist({"-o", "", "amp.sch"}), -1);
    EXPECT_TRUE(Has(Read("amp.log"), "sch2yq: warning: Brevinor - Pellucane Netlister: Could not open file: \n"));

    fs::create_directories(work / "out");
    EXPECT_EQ(Netlist({"-oout/amp.ckt", "amp.sch"}), 0) << Read("amp.log");
    EXPECT_TRUE(Exists("out/amp.ckt"));
    EXPECT_EQ(Read("out/amp.por").substr(0, 2), "1\n");
    EXPECT_EQ(ResultKey(), 0);
}

TEST_F(CircuitRun, ToolLibraryRunsTwiceInOneProcess) {
    CopyFixtures();
    plat::HMODULE lib = plat::LoadLibrary("sch2yq.dll");
    ASSERT_NE(lib, nullptr) << plat::LastLoadError();
    auto entry = reinterpret_cast<int (*)(int, char**)>(plat::GetProcAddress(lib, "main"));
    auto reserved = reinterpret_cast<int (*)(const char*)>(plat::GetProcAddress(lib, "IsReservedModel"));
    ASSERT_NE(entry, nullptr);
    ASSERT_NE(reserved, nullptr);
    EXPECT_EQ(reserved("pi/4dqps"), 1);
    EXPECT_EQ(reserved("resistor"), 0);
    std::string ckt, por;
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        // sys_top gives a generated data label and a message; the second run gives the same.
        EXPECT_EQ(Run(entry, "sch2yq", {"sys_top.sch"}), 1) << Read("sys_top.log");
        if (run == 0) {
            ckt = Read("sys_top.ckt");
            por = Read("sys_top.por");
        }
        EXPECT_EQ(Read("sys_top.ckt"), ckt);
        EXPECT_EQ(Read("sys_top.por"), por);
        EXPECT_TRUE(Has(ckt, " two 3 1 label0\n")) << ckt;
    }
    EXPECT_EQ(Run(entry, "sch2yq", {"loop_a.sch"}), 3);
    EXPECT_EQ(Run(entry, "sch2yq", {"sys_top.sch"}), 1);
    EXPECT_EQ(Read("sys_top.ckt"), ckt);
    plat::FreeLibrary(lib);
}

TEST_F(CircuitRun, ProgramMessagesAndExitCodes) {
    CopyFixtures();
    nltest::ProgramRun r = nltest::RunProgram("sch2yq", {"missing"});
    EXPECT_EQ(r.status, 255);
    EXPECT_TRUE(Has(r.err, "[Brevinor - Pellucane Netlister] No schematic file specified")) << r.err;

    r = nltest::RunProgram("sch2yq", {"-x", "amp.sch"});
    EXPECT_EQ(r.status, 255);
    EXPECT_TRUE(
        Has(Read("amp.log"), "sch2yq: error: Unrecognized option: -x\nsch2yq: usage:\nsch2yq:    sch2yq [-p dir_list]"))
        << Read("amp.log");

    r = nltest::RunProgram("sch2yq", {"loop_a.sch"});
    EXPECT_EQ(r.status, 3);  // the reader's error and two warnings; the netlist is written
    EXPECT_TRUE(Has(Read("loop_a.ckt"), "\n* Sub-circuit loop_a is recursively inside itself.\n"));
    EXPECT_EQ(ResultKey(), 1);

    r = nltest::RunProgram("sch2yq", {"amp"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(ResultKey(), 0);
}

TEST_F(CircuitRun, OutputsSurviveAKillASizeLimitAndAFullDevice) {
    nltest::ExpectOutputsSurviveFaults(Sch2YqMain, "sch2yq", "amp", {"amp.ckt", "amp.por", "amp.log"});
}

}  // namespace
