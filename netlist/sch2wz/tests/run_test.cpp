// Runs of the system netlister: start-up, command line, results and the Result key, the tool
// library loaded in-process and run twice, and the program's messages and exit codes.
#include "nlfaults.h"
#include "nltest.h"
#include "plat/messages.h"
#include "plat/module.h"
#include "plat/msgbox.h"
#include "sch2wz.h"

namespace {

namespace fs = std::filesystem;
using nltest::Sheet;
using nltest::Symbol;

// Each test writes its own design into the sandbox and runs Sch2WzMain in-process; only the
// library and program tests enter the netlister another way.
class SystemRun : public nltest::Sandbox {
protected:
    int Netlist(std::vector<std::string> args) { return Run(Sch2WzMain, "sch2wz", std::move(args)); }
    // Writes top.sch with one two-port A1 between ports in and out, which become nodes 1 and 2.
    // The default property needs no data file and gives a run without messages; "file:a.s2p" alone
    // gives one warning, as the device is missing.
    void OneTwoPort(const char* props = "MS21:2") {
        Connectors();
        Write("two.sym", Symbol("two", {"a:1", "b:2"}, {"primitive:two"}));
        Write("top.sch",
              Sheet().port("in", "a").port("out", "b", "outhier").inst("two", "A1", {"a=a", "b=b"}, {props}).text());
    }
};

// The three spellings all lead to top.sch. No top.dsn exists, so that word shows that the
// extension given is not final.
TEST_F(SystemRun, SchematicFromTheLastWord) {
    OneTwoPort();
    for (const char* word : {"top", "top.dsn", "top.sch"}) {
        SCOPED_TRACE(word);
        // Without this, the netlist of the previous word would satisfy the check even if the run
        // wrote nothing.
        fs::remove(work / "top.sph");
        EXPECT_EQ(Netlist({"-h4242", word}), 0) << Read("top.log");
        EXPECT_TRUE(Has(Read("top.sph"), " A1: two 1 2 MS21 = 2  ;A1\n"));
        EXPECT_EQ(ResultKey(), 0);
    }
}

TEST_F(SystemRun, SymbolsAlongTheSearchPath) {
    OneTwoPort();
    fs::create_directories(work / "lib");
    fs::rename(work / "two.sym", work / "lib" / "two.sym");
    EXPECT_EQ(Netlist({"top.sch"}), -1);  // the symbol is not beside the schematic
    EXPECT_EQ(Netlist({"-p", "lib+", "top.sch"}), 0) << Read("top.log");
    EXPECT_TRUE(Has(Read("top.sph"), " A1: two 1 2 MS21 = 2  ;A1\n"));
}

TEST_F(SystemRun, NoSchematicChosen) {
    plat::ModalRecorder boxes;  // the open dialog is cancelled
    EXPECT_EQ(Netlist({"missing.sch"}), -1);
    // The order matters: the file dialog is offered first, and only its cancellation leads to the
    // message box.
    ASSERT_EQ(boxes.requests.size(), 2u);
    EXPECT_EQ(boxes.requests[0].kind, plat::ModalRequest::FileDialog);
    EXPECT_EQ(boxes.requests[1].caption, "Brevinor - Marrowel Netlister");
    EXPECT_EQ(boxes.requests[1].text, "No schematic file specified");
    EXPECT_FALSE(Exists("missing.log"));
    EXPECT_EQ(ResultKey(), -9);  // nothing written: the editor waits and reports no netlist
}

TEST_F(SystemRun, BadOptionGivesTheUsage) {
    OneTwoPort();
    EXPECT_EQ(Netlist({"-z", "top.sch"}), -1);
    // The whole log is compared, so a change in wording, padding or the closing blank lines fails
    // here.
    EXPECT_EQ(Read("top.log"),
              "sch2wz: error: Unrecognized option: -z\n"
              "sch2wz: usage:\n"
              "sch2wz:    sch2wz [-p dir_list] [-o out_file] filename\nwhere:\n"
              "   -p dir_list  : Specifies a list of directories that are to be searched when\n"
              "                : seeking data files.\n"
              "   -o out_file  : Write to output file called out_file\n"
              "If 'filename' does not contain an extention, extensions '.dsn' and '.sch' are\n"
              "tried, in turn.\n\n\n");
    EXPECT_EQ(ResultKey(), 1);
}

TEST_F(SystemRun, ResultIsTheMessageCount) {
    OneTwoPort("file:a.s2p");
    // top2.sch is a copy of top.sch. Its ports in and out match the pins of top2.sym, which has no
    // primitive property and so stands for a sub-circuit.
    Write("top2.sch", Read("top.sch"));
    // Two warnings: a two-port file without its device, in the top and in its sub-circuit.
    Write("top2.sym", Symbol("top2", {"in:1", "out:2"}, {}));
    Write("both.sch", Sheet()
                          .port("in", "a")
                          .inst("top2", "U1", {"in=a", "out=b"})
                          .inst("two", "A1", {"a=b", "b=a"}, {"file:b.s2p"})
                          .text());
    EXPECT_EQ(Netlist({"both.sch"}), 2) << Read("both.log");
    for (const char* where : {"\\\\top2\\A1| device not found", "\\\\both\\A1| device not found"})
        EXPECT_TRUE(Has(Read("both.log"), where)) << where;
    // The key only tells that there were messages; the count of 2 is in the return value.
    EXPECT_EQ(ResultKey(), 1);
}

TEST_F(SystemRun, OutputNamedByOption) {
    OneTwoPort();
    fs::create_directories(work / "out");
    // The detour through ".." must be gone from the whole netlist, while the file itself still
    // lands in the folder out.
    EXPECT_EQ(Netlist({"-o", "out/../out/net.sph", "top.sch"}), 0) << Read("top.log");
    const std::string text = Read("out/net.sph");
    // The first line names the file by its absolute path.
    EXPECT_EQ(text.substr(0, 15), "*Circuit file: ");
    EXPECT_TRUE(Has(text.substr(0, text.find('\n')), "out\\net.sph") ||
                Has(text.substr(0, text.find('\n')), "out/net.sph"));
    EXPECT_EQ(text.find(".."), std::string::npos);
}

TEST_F(SystemRun, ToolLibraryRunsTwiceInOneProcess) {
    // Called for the connectors and two.sym; its top.sch is replaced next by one with a device, so
    // that the run has a data reference and no warning.
    OneTwoPort("file:a.s2p");
    Write("top.sch", Sheet()
                         .port("in", "a")
                         .port("out", "b", "outhier")
                         .inst("two", "A1", {"a=a", "b=b"}, {"file:a.s2p", "device:amp1"})
                         .text());
    plat::HMODULE lib = plat::LoadLibrary("Sch2Wz");
    ASSERT_NE(lib, nullptr) << plat::LastLoadError();
    // Looked up by name and cast, so the compiler cannot check these signatures against the
    // library's exports.
    auto entry = reinterpret_cast<int (*)(int, char**)>(plat::GetProcAddress(lib, "main"));
    auto reserved = reinterpret_cast<int (*)(const char*)>(plat::GetProcAddress(lib, "IsReservedModel"));
    ASSERT_NE(entry, nullptr);
    ASSERT_NE(reserved, nullptr);
    EXPECT_EQ(reserved("TWO"), 1);
    EXPECT_EQ(reserved("resistor"), 0);
    std::string first;
    // Both runs must write the same bytes. State kept from the first would show as a label other
    // than label0 or as a missing or repeated DATA entry.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        EXPECT_EQ(Run(entry, "sch2wz", {"-xxnofatal", "top.sch"}), 0) << Read("top.log");
        if (run == 0)
            first = Read("top.sph");
        else
            EXPECT_EQ(Read("top.sph"), first);
        EXPECT_TRUE(Has(Read("top.sph"), " A1: two 1 2 label0 ;A1\n")) << Read("top.sph");
        EXPECT_TRUE(Has(Read("top.sph"), "DATA\n label0:amp1 file=a.s2p\nEND\n"));
    }
    // A failed run leaves nothing behind for the next one either.
    EXPECT_EQ(Run(entry, "sch2wz", {"-z", "top.sch"}), -1);
    EXPECT_EQ(Run(entry, "sch2wz", {"top.sch"}), 0);
    EXPECT_EQ(Read("top.sph"), first);
    // Comes last because entry and reserved point into the library and cannot be called after it
    // is unloaded.
    plat::FreeLibrary(lib);
}

TEST_F(SystemRun, ProgramMessagesAndExitCodes) {
    CopyFixtures();
    nltest::ProgramRun r = nltest::RunProgram("sch2wz", {"missing.sch"});
    // The netlister's -1 seen as a process exit status, of which only the low eight bits remain:
    // 255.
    EXPECT_EQ(r.status, 255);
    EXPECT_TRUE(Has(r.err, "[Brevinor - Marrowel Netlister] No schematic file specified")) << r.err;

    r = nltest::RunProgram("sch2wz", {"-q", "top.sch"});
    EXPECT_EQ(r.status, 255);
    EXPECT_TRUE(Has(Read("top.log"), "sch2wz: error: Unrecognized option: -q\nsch2wz: usage:\n")) << Read("top.log");

    // loop_a contains itself through its hierarchy; the run must stop with an error instead of
    // descending without end.
    r = nltest::RunProgram("sch2wz", {"loop_a.sch"});
    EXPECT_EQ(r.status, 255);
    EXPECT_TRUE(Has(Read("loop_a.log"), "sch2wz: error: Sub-circuit loop_a is recursively inside itself.\n"));

    r = nltest::RunProgram("sch2wz", {"sys_top.sch"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(ResultKey(), 0);
}

// The helper repeats the netlister under faults and is given both outputs by name, so the log is
// held to the same rule as the netlist.
TEST_F(SystemRun, OutputsSurviveAKillASizeLimitAndAFullDevice) {
    nltest::ExpectOutputsSurviveFaults(Sch2WzMain, "sch2wz", "sys_top", {"sys_top.sph", "sys_top.log"});
}

}  // namespace
