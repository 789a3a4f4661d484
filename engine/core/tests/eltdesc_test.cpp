#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include "element.h"
#include "eltdesc.h"
#include "netlisttest.h"

namespace {

std::vector<std::string> g_calls;

void czero_model(ElementRecord* e) {
    g_calls.push_back("model");
    e->repr = 1;
}
void czero_prepare(ElementRecord*) { g_calls.push_back("prepare"); }
void czero_block(ElementRecord*) {}
int vegmsk_check(ElementRecord*, char*, char*) { return EM_VEGMSK_SYMBOLS; }

// As a model file and a block file would register them; the second leaves the model in place.
const EltRegistration kRegistrations[] = {
    {ELT_CZERO, {.rf_model = czero_model, .prepare = czero_prepare}},
    {ELT_CZERO, {.block = czero_block}},
    {ELT_VEGMSK, {.check = vegmsk_check}},
};

class DescriptorTest : public NetlistTest {};

// Every parameter that a check names, with the names of its bounds and factors.
void names_of(std::span<const EltCheck> steps, std::vector<const char*>& out) {
    for (const EltCheck& s : steps) {
        for (const char* n : {s.name, s.times, s.low.param, s.high.param})
            if (n) out.push_back(n);
        names_of(s.steps, out);
    }
}

TEST_F(DescriptorTest, EveryCatalogueIdHasItsDescriptorAndChecksNameItsParameters) {
    for (int id = 0; id < ELT_BUILTIN_COUNT; ++id) {
        const ElementDescriptor* d = elt_descriptor(id);
        ASSERT_NE(d, nullptr) << id;
        ASSERT_NE(d->record, nullptr) << id;
        SCOPED_TRACE(d->record);
        EXPECT_EQ(d->id, id);
        EXPECT_EQ(elt_catalog_entry(id)->id, id);
        std::vector<const char*> names;
        names_of(d->checks, names);
        ElementRecord probe{};
        probe.names = elt_catalog_entry(id)->names;
        probe.width = elt_catalog_entry(id)->width;
        for (const char* n : names) EXPECT_GE(elt_param_index(&probe, n), 0) << n;
    }
    for (int32_t id : {ELT_ID_LIBRARY, ELT_ID_PP_PSEUDO, ELT_ID_FANOUT, ELT_ID_RFSUB, ELT_ID_STAGE_A, ELT_ID_STAGE_B,
                       ELT_ID_STAGE_C}) {
        ASSERT_NE(elt_descriptor(id), nullptr) << id;
        EXPECT_EQ(elt_descriptor(id)->id, id);
    }
    EXPECT_EQ(elt_descriptor(ELT_BUILTIN_COUNT), nullptr);  // user models
}

TEST_F(DescriptorTest, RegisteredRoutinesAreWhatTheCoreCalls) {
    const EltRoutines& r = elt_descriptor(ELT_CZERO)->routines;
    EXPECT_EQ(r.rf_model, czero_model);
    EXPECT_EQ(r.block, czero_block);

    ASSERT_EQ(parse("SYS\nZ: CZERO 1 2 ZR=-1 ZI=1\nS: 2POR 1 2\nEND\nSOURCE\nEND\n"), 0) << all();
    g_calls.clear();
    evaluate("S");
    EXPECT_EQ(g_calls, (std::vector<std::string>{"prepare", "model"}));
    EXPECT_FALSE(has("No calc routine")) << all();

    // A layer's own statement check reports its message after the descriptor's checks.
    parse(
        "SYS\nV: VEGMSK* 1 2 3 4 5 NB=1 V=1 M=1 P=2 NUM_SAMPLES=1 NORMALIZED_BW=0.5 RESPONSE_LENGTH=1 VE_DEPTH=1\n"
        "END\n");
    EXPECT_TRUE(has("The number of symbols (V) must be >= 2.", 2)) << all();

    // Without registrations the element cannot be evaluated, and says so.
    elt_clear_routines();
    ASSERT_EQ(parse("SYS\nZ: CZERO 1 2 ZR=-1 ZI=1\nS: 2POR 1 2\nEND\nSOURCE\nEND\n"), 0) << all();
    evaluate("S");
    EXPECT_TRUE(has("No calc routine for this element!", 2)) << all();
}

// The word on one value typed for a part agrees with what reading the netlist that holds it says:
// the message of the failing check, followed by the range the parameter takes.
TEST_F(DescriptorTest, AValueOfOneParameterIsCheckedAsTheNetlistReadsIt) {
    struct Case {
        const char *element, *parameter, *value;
        const char* takes;  // the range said; null when the value is taken
        const char* statement;
    };
    const Case cases[] = {
        {"bgen", "PERIOD", "99", "PERIOD takes from 1 to 32.", "BGEN 1 BIT_PATTERN=6 PERIOD=99 NB=7 BR=1KHZ"},
        // The whole part of the period is checked.
        {"BGEN", "period", "32.5", nullptr, "BGEN 1 BIT_PATTERN=6 PERIOD=32.5 NB=7 BR=1KHZ"},
        {"BGEN", "BR", "0.0001", "BR takes 0.001 to 1e+20.", "BGEN 1 BIT_PATTERN=6 PERIOD=3 NB=7 BR=0.0001"},
        {"BGEN", "BR", "2KHZ", nullptr, "BGEN 1 BIT_PATTERN=6 PERIOD=3 NB=7 BR=2KHZ"},
        {"AMP*", "NF", "-1", "NF takes 0 to 1e+20.", "AMP* 1 2 NF=-1"},
        {"AMP*", "NF", "3DB", nullptr, "AMP* 1 2 NF=3DB"},
        {"AMP*", "IP3", "0W", nullptr, "AMP* 1 2 IP3=0W"},  // 0 stands for none
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        char text[256] = "";
        const int refused = SysCheckParameterValue(c.element, c.parameter, c.value, text, sizeof text);
        const std::string element = std::string("A: ") + c.statement + "\n";
        parse(std::string(c.element)[0] == 'A' ? "SYS\n" + element + "S: 2POR 1 2\nEND\nSOURCE\nEND\n"
                                               : "SYS\n" + element + "B: SINK 1\nSYS_NAME: S\nEND\n");
        ASSERT_EQ(refused, c.takes ? 1 : 0) << text;
        if (!c.takes) {
            EXPECT_EQ(all(), "");
            continue;
        }
        const std::string said = text, range = c.takes;
        ASSERT_GT(said.size(), range.size());
        EXPECT_EQ(said.substr(said.size() - range.size()), range) << said;
        EXPECT_TRUE(has(said.substr(0, said.size() - range.size() - 1), 2)) << said << "\n" << all();
    }
    // What only the netlist tells, and names that are not the element's, are taken.
    for (auto [element, parameter, value] : {std::tuple{"BGEN", "PERIOD", "N_PERIOD"},
                                             {"BGEN", "PERIODX", "99"},
                                             {"BGEN", "PERIOD", "3+4"},
                                             {"NOSUCH", "PERIOD", "99"}}) {
        char text[64] = "";
        EXPECT_EQ(SysCheckParameterValue(element, parameter, value, text, sizeof text), 0) << parameter << text;
    }
}

}  // namespace
