#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "engtest.h"

namespace {

// A stand-in block reader: takes the name of the definition line ("NAME: 2POR ..." or
// "SYS_NAME: NAME") and records the line numbers it saw.
struct BlockLog {
    static std::vector<std::string> first_lines;
    static std::vector<int> first_line_numbers;
    static std::vector<int> kinds, tops;
    static std::string fre;
    static void clear() {
        first_lines.clear();
        first_line_numbers.clear();
        kinds.clear();
        tops.clear();
        fre.clear();
    }
    static void system_block(char* line, int kind, char name[9], int top) {
        first_lines.emplace_back(line);
        first_line_numbers.push_back(nl_line());
        kinds.push_back(kind);
        tops.push_back(top);
        for (; *line; line = nl_next_line()) {
            char f[9];
            int n = nl_get_field(f, line, " \t:", 8);
            if (line[n] != ':') continue;
            if (std::strcmp(f, "SYS_NAME") == 0) n += nl_get_field(f, line + n, " \t:", 8);
            std::memcpy(name, f, 9);
            nl_next_line();  // the END line
            return;
        }
    }
    static char* frequency_line(char* statement) {
        fre = statement;
        return nullptr;
    }
    static void install() {
        clear();
        NlSectionReaders r{};
        r.system_block = system_block;
        r.frequency_line = frequency_line;
        nl_set_section_readers(&r);
    }
};
std::vector<std::string> BlockLog::first_lines;
std::vector<int> BlockLog::first_line_numbers, BlockLog::kinds, BlockLog::tops;
std::string BlockLog::fre;

class ReaderTest : public EngineTest {
protected:
    int read(const std::string& text) {
        sys_msglist_clear();
        eq_reset_variables();
        return nl_read_netlist(text.c_str(), 0);
    }
    static std::string crlf(const std::string& s) {
        std::string out;
        for (char c : s) {
            if (c == '\n') out += '\r';
            out += c;
        }
        return out;
    }
};

TEST_F(ReaderTest, EmptyText) {
    EXPECT_EQ(nl_read_netlist(nullptr, 0), 1);
    EXPECT_TRUE(has_message("There is no text in file .", 0));
    sys_msglist_clear();
    EXPECT_EQ(nl_read_netlist("", 0), 1);
    EXPECT_EQ(sys_msglist_count(), 1);
}

TEST_F(ReaderTest, CommentsBlankLinesAndCarriageReturns) {
    EXPECT_EQ(read("! one\n* two\n; three\n\n   \n\r\n\t\r\n"), 0);
    EXPECT_EQ(sys_msglist_count(), 0);
    EXPECT_EQ(nl_sweep_section, 1);  // no SOU block: sweep mode
    EXPECT_EQ(nl_source_section, 0);
}

TEST_F(ReaderTest, DiagnosticsCarryTheirLines) {
    struct {
        const char* text;
        const char* message;
        int line;
    } cases[] = {
        {"; c\nBLOCK\nFREQ: junk\nEND\nFREQ: 1GHZ x\n", "BLO is not a block descriptor that I recognize.", 2},
        {"; c\nBLOCK\nFREQ: junk\nEND\nFREQ: 1GHZ x\n", "Only a comment", 5},
        {"\n\nFREQ: 1GHZ\n+ junk\n", "Only a comment", 4},                            // the continuation's line
        {"FREQ: 1GHZ\n  + 2GHZ\n+ 3\nTEMP: x", "error reading this number: 'x'", 4},  // no final line feed
        {"Sweep: 5\n", "SWEEP is a system reserved term", 1},                         // the colon makes a variable line
        {"SOURCE\nEND\nsweep\nEND\n", "RF SOURCE should only be applicable to RF system", 4},
        {"PI: 3\n", "PI is a system reserved term", 1},
    };
    for (auto& c : cases) {
        for (bool windows : {false, true}) {
            SCOPED_TRACE(std::string(c.text) + (windows ? " (CR LF)" : ""));
            EXPECT_GT(read(windows ? crlf(c.text) : c.text), 0);
            EXPECT_TRUE(has_message(c.message, c.line)) << (pending_messages().empty() ? "" : pending_messages()[0]);
        }
    }
}

TEST_F(ReaderTest, UnknownSectionIsSkippedToItsEnd) {
    EXPECT_EQ(read("BLOCK\n  X: 1\n  nonsense here\nend\nY: 2\n"), 1);
    EXPECT_EQ(eq_find("X"), -1);
    EXPECT_EQ(var("Y"), 2);
}

TEST_F(ReaderTest, OutputBlocksAreNotRead) {
    EXPECT_EQ(read("OUTPUT\n  garbage (((\n  !! more\nEND\nFREQ: 3GHZ\n"), 0);
    EXPECT_EQ(sys_msglist_count(), 0);
    EXPECT_EQ(var("FREQ"), 3e9);
}

TEST_F(ReaderTest, HostTextIsOnlyRead) {
    const std::string original = "FREQ: 1GHZ\r\n+ ; joined\r\nX: [1+2]\r\nSYS\r\nA 1 2\r\nSYS_NAME: TOP\r\nEND\r\n";
    std::vector<char> host(original.begin(), original.end());
    host.push_back(0);
    BlockLog::install();
    EXPECT_EQ(nl_read_netlist(host.data(), 0), 0);
    EXPECT_EQ(std::string(host.data()), original);
    EXPECT_EQ(var("X"), 3);
}

TEST_F(ReaderTest, DeferredBlocksAndRedefinition) {
    BlockLog::install();
    const char* text =
        "SYSTEM\n"
        "AMP 1 2\n"
        "LONGNAME1: 2POR 1 2\n"
        "END\n"
        "FREQ: 2GHZ\n"
        "LADDER\n"
        "X 1 2\n"
        "LONGNAME2: 2POR 1 2\n"
        "END\n"
        "SYS\n"
        "+ continued header\n"
        "SYS_NAME: TOP\n"
        "END\n";
    for (bool windows : {false, true}) {
        BlockLog::clear();
        EXPECT_EQ(read(windows ? crlf(text) : text), 1);
        EXPECT_TRUE(has_message("Redefinition for subsystem: LONGNAME. (Note:", 9));
        EXPECT_EQ(sys_msglist_count(), 1);
        ASSERT_EQ(BlockLog::kinds.size(), 3u);
        EXPECT_EQ(BlockLog::kinds, (std::vector<int>{0, 1, 0}));
        EXPECT_EQ(BlockLog::tops, (std::vector<int>{0, 0, 1}));
        EXPECT_EQ(BlockLog::first_lines[0], "AMP 1 2");
        EXPECT_EQ(BlockLog::first_lines[2], "SYS_NAME: TOP");
        EXPECT_EQ(BlockLog::first_line_numbers, (std::vector<int>{2, 7, 12}));
        EXPECT_EQ(var("FREQ"), 2e9);  // the scan reads what lies between blocks
    }
}

TEST_F(ReaderTest, FrequencyLineStartsAtItsField) {
    BlockLog::install();
    EXPECT_EQ(read("  FRE 1GHZ 2GHZ\n"), 0);
    EXPECT_EQ(BlockLog::fre, "FRE 1GHZ 2GHZ");
    EXPECT_EQ(read("FREQ STEP 1GHZ 2GHZ 0.5GHZ\n"), 0);
    EXPECT_EQ(BlockLog::fre, "FREQ STEP 1GHZ 2GHZ 0.5GHZ");
}

TEST_F(ReaderTest, MessageListKeepsTwentyDistinctTexts) {
    std::string text;
    for (int i = 0; i < 25; ++i) text += "Q" + std::string(1, static_cast<char>('A' + i)) + "X\nEND\n";
    text += "QAX\nEND\n";  // same text again, at another line: a different message
    EXPECT_EQ(read(text), 26);
    EXPECT_EQ(sys_msglist_count(), 20);
    EXPECT_TRUE(has_message("QAX is not", 1));
    EXPECT_FALSE(has_message("QUX is not"));
    // The same text twice is kept once.
    read("FREQ: a\n");
    SysReportParseMessage(2, SYSMSG_KIND_ERROR, "a", nullptr, nullptr);
    EXPECT_EQ(sys_msglist_count(), 1);
}

TEST(TokenTest, Fields) {
    char f[9];
    EXPECT_EQ(nl_get_field(f, "  freq: 1", " \t:", 8), 6);
    EXPECT_STREQ(f, "FREQ    ");
    EXPECT_EQ(nl_get_field(f, "MAX_BLOCK_SIZE=3", " \t=", 8), 14);
    EXPECT_STREQ(f, "MAX_BLOC");
    EXPECT_EQ(nl_get_field(f, " \t ", " \t", 8), 0);
    EXPECT_STREQ(f, "        ");
    EXPECT_EQ(nl_key_index("FREQTEMPP1  P2  BIASP1P2", "P2  ", 4), 3);
    EXPECT_EQ(nl_key_index("FREQTEMPP1  P2  BIASP1P2", "P1P2", 4), 5);
    EXPECT_EQ(nl_key_index("FREQTEMP", "XX  ", 4), -1);
    EXPECT_EQ(nl_key_index("FREQTEMP", "FREQ", 0), -1);
    EXPECT_EQ(nl_key_index("ENDSYSLADBLKDATSOUFREOUTSWE", "TSO", 3), 4);  // a substring search
    long v = -7;
    EXPECT_EQ(nl_get_int("  42POR", &v), 4);
    EXPECT_EQ(v, 42);
    v = -7;
    EXPECT_EQ(nl_get_int(" -3", &v), 0);
    EXPECT_EQ(v, -7);
    // Digits beyond the range of long read as its largest value, as strtol gives it.
    EXPECT_EQ(nl_get_int(" 9223372036854775807 ", &v), 20);
    EXPECT_EQ(v, LONG_MAX);
    EXPECT_EQ(nl_get_int("99999999999999999999999", &v), 23);
    EXPECT_EQ(v, LONG_MAX);
    EXPECT_EQ(nl_get_int("\t0007", &v), 5);
    EXPECT_EQ(v, 7);
}

}  // namespace
