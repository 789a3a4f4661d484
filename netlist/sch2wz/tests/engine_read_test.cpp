// The system netlists of the fixtures made for the system simulator are read by the engine
// through its exported interface without a message.
#include "jqeng/jqeng.h"
#include "nltest.h"
#include "sch2wz.h"

namespace {

// The engine's callback receives only the message list, so the texts are gathered at file scope.
// They are copied into strings and do not depend on the engine's list afterwards.
std::vector<std::string> g_messages;
int Collect(SysMessageList* list) {
    for (int i = 0; i < list->count; ++i) g_messages.emplace_back(list->entries[i]->text);
    return 0;
}

class EngineReadsSystemNetlists : public nltest::Sandbox {
protected:
    // The engine's parse of a netlist the system netlister wrote: no error and no message.
    void ExpectReadsCleanly(const std::string& base) {
        // The netlist is opened with fm_open before parsing, and SysParsing gets both its text and
        // its path. A failed ASSERT leaves only this helper, not the calling test.
        const std::string path = (work / (base + ".sph")).string();
        const std::string text = Read(base + ".sph");
        ASSERT_EQ(fm_open(path.c_str()), 0);
        // Drops what SysInitializeEngine or an earlier netlist reported through Collect, so the
        // failures listed below belong to this parse.
        g_messages.clear();
        EXPECT_EQ(SysParsing(text.c_str(), path.c_str(), Collect), 0) << text;
        for (const std::string& m : g_messages) ADD_FAILURE() << m;
        EXPECT_EQ(fm_close(), 0);
    }
};

TEST_F(EngineReadsSystemNetlists, WithoutAMessage) {
    CopyFixtures();
    // Success is 1 here, while fm_open, SysParsing and fm_close report it as 0.
    ASSERT_EQ(SysInitializeEngine(work.c_str(), Collect), 1);
    for (const char* top : {"sys_top", "lev_top"}) {
        SCOPED_TRACE(top);
        ASSERT_EQ(Run(Sch2WzMain, "sch2wz", {std::string(top) + ".sch"}), 0) << Read(std::string(top) + ".log");
        ExpectReadsCleanly(top);
    }
    SysCloseEngine();
}

TEST_F(EngineReadsSystemNetlists, ALineOnItsSubstrate) {
    Connectors();
    Write("line.sym", nltest::Symbol("line", {"a:1", "b:2"}, {"primitive:trl", "medium:MS", "length:physical"}));
    Write("ms.sym", nltest::Symbol("ms", {}, {"primitive:ms"}));
    Write("suso.sym", nltest::Symbol("suso", {}, {"primitive:suso"}));
    // The line's label and the medium's Label are both sub1, which ties T1 to the substrate data
    // of M1.
    Write("top.sch", nltest::Sheet()
                         .port("in", "a")
                         .port("out", "b", "outhier")
                         .inst("line", "T1", {"a=a", "b=b"}, {"W:0.6MM", "P:10MM", "label:sub1"})
                         .inst("ms", "M1", {}, {"Label:sub1", "H:0.635MM", "ER:9.8"})
                         .inst("suso", "S1", {}, {"Label:src1", "Freq:1GHZ", "p1:0DBM"})
                         .text());
    ASSERT_EQ(Run(Sch2WzMain, "sch2wz", {"top.sch"}), 0) << Read("top.log");
    // Checked before the engine starts, so a wrong DATA block ends the test with no engine left
    // open.
    ASSERT_TRUE(Has(Read("top.sph"), "DATA\n sub1:ms H = 0.635MM ER = 9.8 ;M1\nEND\n")) << Read("top.sph");
    ASSERT_EQ(SysInitializeEngine(work.c_str(), Collect), 1);
    ExpectReadsCleanly("top");
    SysCloseEngine();
}

}  // namespace
