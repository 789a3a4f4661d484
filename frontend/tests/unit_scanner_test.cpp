// The circuit text scanner: its words, the element map of a netlist written from a schematic, and
// the engine's messages as the user reads them, placed by system and element in project mode.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "jqeng/msglist.h"
#include "scanner.h"

using namespace jq;

namespace {

// ReadToken moves the cursor itself, and an empty word is the only thing that ends the loop, so a
// reader that returned text without advancing would never let it finish.
std::vector<std::string> Words(const char* text) {
    std::vector<std::string> out;
    for (const char* c = text;;) {
        std::string w = ReadToken(&c);
        if (w.empty()) return out;
        out.push_back(w);
    }
}

// A netlist as the system netlister writes it: comment lines, an element line with its
// instance after ";", a continuation, the system's name line, and an RF source block.
const char kNetlist[] =
    "*Circuit file: /w/abc.sph\n"             // 1
    "*   from the schematic abc\n"            // 2
    "VAR_A: 2\n"                              // 3
    "SYS\n"                                   // 4
    "B1: BSRC 1 NB=100 ;BS1\n"                // 5
    "F1: RRCF 1 2 BETA=0.5\n"                 // 6
    "+ LENGTH=32 ;FILT\n"                     // 7
    "P1: BERP 2 3 NAME=B ;PRB\n"              // 8
    "sys_name: ABC  extra\n"                  // 9
    "END\n"                                   // 10
    "SOURCE\n"                                // 11
    "S1: FREQ STEP 1GHZ 2GHZ 0.5GHZ\n"        // 12
    "S2: FREQ STEP 3GHZ 4GHZ 0.5GHZ ;SRC2\n"  // 13
    "END\n";                                  // 14

// The list only borrows: it points into pointers, which point into entries. Both vectors must
// outlive it and must not grow while it is in use.
SysMessageList Messages(std::vector<SysMessageEntry>& entries, std::vector<SysMessageEntry*>& pointers) {
    pointers.clear();
    for (SysMessageEntry& e : entries) pointers.push_back(&e);
    return SysMessageList{int32_t(pointers.size()), pointers.data()};
}

TEST(Scanner, ReadsWordsAndItsDelimiters) {
    // A sign after an exponent letter stays inside the number, while the same sign between names
    // is a word of its own.
    EXPECT_EQ(Words("1E+3 a+b"), (std::vector<std::string>{"1E+3", "a", "+", "b"}));
    EXPECT_EQ(Words("  R1: RES 1 2 ;R7,x*y"),
              (std::vector<std::string>{"R1:", "RES", "1", "2", ";", "R7", ",", "x", "*", "y"}));
    EXPECT_EQ(Words("+ LENGTH=32"), (std::vector<std::string>{"+", "LENGTH=32"}));
    // A word is cut at 256 characters; only the first piece of the 300 is checked here.
    EXPECT_EQ(Words(std::string(300, 'w').c_str())[0].size(), 256u);
    EXPECT_TRUE(Words(" \t ").empty());
}

TEST(Scanner, MapsEveryLineToItsSystemAndElement) {
    ASSERT_TRUE(BuildElementMap(kNetlist));
    EXPECT_EQ(GetCircuitName(), "ABC");
    const struct {
        int line;
        const char* system;
        const char* element;
    } rows[] = {
        {3, "ABC", ""},    {5, "ABC", "BS1"}, {6, "ABC", "FILT"},  {7, "ABC", "FILT"},
        {8, "ABC", "PRB"}, {9, "ABC", "ABC"}, {12, "ABC", "SRC2"}, {13, "ABC", "SRC2"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.line);
        std::string system, element;
        EXPECT_TRUE(FindElementByLine(&system, &element, r.line));
        EXPECT_EQ(system, r.system);
        EXPECT_EQ(element, r.element);
    }
    // Both start non-empty so that the checks show a failed lookup clearing them.
    std::string system = "x", element = "y";
    EXPECT_FALSE(FindElementByLine(&system, &element, 1));  // the leading comments
    EXPECT_TRUE(system.empty() && element.empty());
    // An END before any system and a continuation before any element are passed over.
    EXPECT_TRUE(BuildElementMap("END\n+ X=1 ;Y\nA: RES 1 2 ;R1\n"));
    EXPECT_TRUE(FindElementByLine(&system, &element, 3));
    EXPECT_EQ(element, "R1");
    FreeElementMap();
    EXPECT_TRUE(ElementMap().empty());
}

TEST(Scanner, ProjectModePlacesEngineMessagesBySystemAndElement) {
    ASSERT_TRUE(BuildElementMap(kNetlist));
    std::vector<SysMessageEntry> entries = {
        {SYSMSG_ERROR, 0, const_cast<char*>("ERROR>>Line No: 8 ==> Unknown probe")},
        {SYSMSG_INFO, 0, const_cast<char*>("Parsing done")},
        {SYSMSG_WARNING, 0, const_cast<char*>("WARNING>>Line No: 40 ==> far away")},
        {SYSMSG_ERROR, 0, const_cast<char*>("ERROR: no line")},
    };
    std::vector<SysMessageEntry*> p;
    const SysMessageList list = Messages(entries, p);
    const EngineMessageDisplay placed = ComposeEngineMessages(&list, true);
    EXPECT_EQ(placed.errorLog, "\\\\ABC\\PRB  ==> Unknown probe\n\\\\ABC  ==> far away\nERROR: no line\n");
    EXPECT_EQ(placed.status, std::vector<std::string>{"Parsing done"});
    const EngineMessageDisplay plain = ComposeEngineMessages(&list, false);
    EXPECT_EQ(plain.errorLog,
              "ERROR>>Line No: 8 ==> Unknown probe\nWARNING>>Line No: 40 ==> far away\nERROR: no line\n");
    // The first line number met is kept; the later 40 does not replace it.
    EXPECT_EQ(plain.firstLine, 8);
    // A single message keeps its whole text behind the place, and this still needs the map, so
    // freeing comes last.
    EXPECT_EQ(ComposeEngineMessage("ERROR>>Line No: 5 ==> x"), "\\\\ABC\\BS1 ERROR>>Line No: 5 ==> x");
    EXPECT_EQ(ComposeEngineMessage("plain"), "\\\\ABC - plain");
    FreeElementMap();
}

TEST(Scanner, OnlyTheMessagesThatFitAreShown) {
    std::vector<std::string> texts;
    for (int i = 0; i < 60; ++i)
        texts.push_back("ERROR>>Line No: " + std::to_string(i + 3) + " ==> " + std::string(40, 'e'));
    std::vector<SysMessageEntry> entries;
    // The entries point at the strings' own buffers, so the loop takes references and texts is
    // complete before it starts.
    for (std::string& t : texts) entries.push_back({SYSMSG_ERROR, 0, t.data()});
    std::vector<SysMessageEntry*> p;
    const SysMessageList list = Messages(entries, p);
    const EngineMessageDisplay d = ComposeEngineMessages(&list, false);
    EXPECT_LE(d.errorLog.size(), 1023u);
    // Less free room than one more message would take. The first text has 62 characters, so the
    // log must exceed 960; seven messages of 63 and nine of 64, line feeds included, make 1017.
    EXPECT_GT(d.errorLog.size(), 1023u - texts[0].size() - 1);
    EXPECT_EQ(d.errorLog.substr(0, texts[0].size()), texts[0]);
    EXPECT_EQ(d.firstLine, 3);
}

}  // namespace
