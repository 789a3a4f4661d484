// RF sources, sweeps and the frequency line as the netlist declares them.
#include <string>
#include <vector>

#include "engnames.h"
#include "netlisttest.h"
#include "srcread.h"

namespace {

// Lookups into the name tables filled by the last parse. A test may parse several times: a new
// parse replaces the earlier sources, as the exact counts of the fault cases show.
class SourceTest : public NetlistTest {
protected:
    // The cast is unchecked, so the entries of NAMES_SOURCES must be RfSourceRecord.
    static RfSourceRecord* source(const char* name) {
        return static_cast<RfSourceRecord*>(eng_names_find(NAMES_SOURCES, name));
    }
    static std::vector<std::string> names(int kind) {
        std::vector<std::string> out;
        // Copies exactly eight characters, the padded width of a key, so lo comes back as LO and
        // six blanks.
        for (int i = 0; i < eng_names_count(kind); ++i) out.emplace_back(eng_names_key(kind, i), 8);
        return out;
    }
};

const char kRf[] = "SYS\nA: TWO 1 2\nS: 2POR 1 2\nEND\n";

TEST_F(SourceTest, LabelsAndTheirStatements) {
    ASSERT_EQ(parse(std::string(kRf) + "SOURCE\nlo: FREQ 1GHZ 2GHZ\nhi:\n  FREQ STEP 1GHZ 3GHZ 1GHZ P1 -10DBM\nEND\n"),
              0)
        << all();
    EXPECT_EQ(names(NAMES_SOURCES), (std::vector<std::string>{"LO      ", "HI      "}));
    const RfSourceRecord* hi = source("HI");
    ASSERT_TRUE(hi);
    ASSERT_EQ(hi->nvars, 1);
    // STEP gives start, stop and step with both ends included: 1, 2 and 3 GHz.
    EXPECT_EQ(hi->vars[0].count, 3);
    EXPECT_EQ(hi->spec->nfixed, 1);  // P1 is set while the source runs
    ASSERT_EQ(source("LO")->nvars, 1);
    EXPECT_EQ(source("LO")->vars[0].count, 2);
}

TEST_F(SourceTest, FaultsOfASourceBlock) {
    struct Case {
        const char* block;
        const char* message;
        // Sources left in the table after the fault. An empty B leaves A in place, and the
        // reserved label TEMP is reported yet its source stays.
        int sources;
    } cases[] = {
        {"SOURCE\nA: FREQ 1GHZ\nB:\nEND\n", "Source B does not have any variable definitions.", 1},
        {"SOURCE\nFREQ 1GHZ\nEND\n", "Source definition is missing required label.", 0},
        {"SOURCE\nTEMP: FREQ 1GHZ\nEND\n",
         "TEMP is a system reserved term, please use other name to Label this RF Source", 1},
        // A fault reported while a source is read discards it.
        {"SOURCE\nA: FREQ 1GHZ\nMODULATION AM\nEND\n", "Fenwyck no longer supports the keywords MODULATION", 0},
        {"SOURCE\nA: FREQ 1GHZ\nXYZ 3\nEND\n", "Invalid keyword: 'XYZ'.", 0},
        {"SOURCE\nA: FREQ 1GHZ 2GHZ TEMP 1 2 P1 1 2\nEND\n", "More than two variables are swept in the RF Source A.",
         0},
        {"SWEEP\nFREQ 1GHZ\nEND\n", "Sweep definition is missing required label.", 0},
        // A label whose statement holds no variable list is reported once, and reading goes on.
        {"SOURCE\nA:{/T]0`\nEND\n", "Invalid keyword: '{/T]0`'.", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.block);
        // The second letter tells SWEEP from SOURCE, because a sweep block is parsed behind a
        // different set of sections.
        parse(std::string(c.block[1] == 'W' ? "SYS\nB: BSRC 1 NB=10 BR=1KHZ SEED=1\nK: SINK 1\nSYS_NAME: T\nEND\n"
                                            : kRf) +
              c.block);
        EXPECT_TRUE(has(c.message)) << all();
        EXPECT_EQ(eng_names_count(NAMES_SOURCES), c.sources);
    }
}

TEST_F(SourceTest, CarriersAndDemodulation) {
    ASSERT_EQ(
        parse(std::string(kRf) + "SOURCE\nA: FREQ 1GHZ\nCARRIERS\n1GHZ 1MW\n1.1GHZ 2MW 45\nDEMODULATION FM\nEND\n"), 0)
        << all();
    const RfSourceRecord* a = source("A");
    ASSERT_TRUE(a);
    // levels is flat with two slots per carrier, so carrier i owns levels[2i] and levels[2i+1]:
    // the second carrier's 2MW and 45 land in slots 2 and 3.
    ASSERT_EQ(a->carriers.count, 2);
    EXPECT_DOUBLE_EQ(a->carriers.freqs[1], 1.1e9);
    EXPECT_DOUBLE_EQ(a->carriers.levels[2], 2e-3);
    EXPECT_DOUBLE_EQ(a->carriers.levels[3], 45);
    EXPECT_DOUBLE_EQ(a->carriers.levels[1], 0.0);  // no third value
    EXPECT_EQ(a->demod, 2);
    // A level must stand on its carrier's own line: 2GHZ on the next line is not taken as the
    // level of 1GHZ.
    parse(std::string(kRf) + "SOURCE\nA: FREQ 1GHZ\nCARRIERS\n1GHZ\n2GHZ 1MW\nEND\n");
    EXPECT_TRUE(has("No power level specified for this carrier.")) << all();
    parse(std::string(kRf) + "SOURCE\nA: FREQ 1GHZ\nCARRIERS\n-1GHZ 1MW\nEND\n");
    EXPECT_TRUE(has("The value -1.000e+09 assigned to the predefined variable carrier frequency is out of range."))
        << all();
}

TEST_F(SourceTest, FrequencyLineIsASourceAndTheNextSectionIsRead) {
    // The statement runs on to the next line, so 3GHZ is its third point. SYS then ends it and
    // must still be read as a section, or S would not exist. An empty SOURCE block is accepted.
    ASSERT_EQ(parse("FREQ 1GHZ 2GHZ\n3GHZ\nSYS\nA: TWO 1 2\nS: 2POR 1 2\nEND\nSOURCE\nEND\n"), 0) << all();
    const RfSourceRecord* f = source("F__SWEEP");
    ASSERT_TRUE(f);
    EXPECT_EQ(f->vars[0].count, 3);
    EXPECT_TRUE(sys("S"));  // the SYS block after the statement's last line
}

}  // namespace
