/*
 * Drives the command line interpreter with a small table of recording handlers, then checks which
 * handlers ran, with what argument text, and what was printed. Each run_commands call leaves
 * entries such as "zoom(2)" in g_calls, while the hooks set by the fixture collect messages,
 * aborts and prompt resets. Handlers are plain function pointers and cannot capture a test object,
 * so the record, the lock and the busy state are globals that must be cleared before each fixture
 * test. The last tests work without the fixture and check word splitting, help calls and the
 * editor's real command table.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cmedit.h"
#include "edhooks.h"
#include "edmem.h"
#include "undodb.h"
#include "cmset.h"
#include "variables.h"

namespace {
std::vector<std::string> g_calls;
// Read by the locked hook. h_view sets it, and nothing in the interpreter clears it, so a test has
// to do so before the rest of a line can run.
bool g_locked = false;
bool g_busy = false;

// The argument text goes between the brackets unchanged, so a command without arguments is
// recorded as "redraw()". args must not be null, because it is appended to a std::string.
void record(const char* name, const char* args) { g_calls.push_back(std::string(name) + "(" + args + ")"); }
void h_zoom(const char* a) { record("zoom", a); }
void h_redraw(const char* a) { record("redraw", a); }
void h_redrawarea(const char* a) { record("redrawarea", a); }
void h_move(const char* a) { record("move", a); }
void h_qcheck(const char* a) { record("qcheck", a); }
void h_quit(const char* a) { record("quit", a); }
void h_echo(const char* a) { record("echo", a); }
// Waits for points: holds the menu lock until the test releases it.
void h_view(const char* a) {
    record("view", a);
    g_locked = true;
}
// Records the value that "propertymode" has while the handler runs, since the variable may exist
// for that time only. "-" stands for an unset variable and also keeps a null pointer out of the
// string.
void h_property(const char* a) {
    const char* mode = user_var_get("propertymode");
    // The joined string is a temporary that lives until the whole statement ends, so record can
    // still copy from c_str().
    record("property", (std::string(a) + "|" + (mode ? mode : "-")).c_str());
}
// Calls run_commands again while an outer run_commands is still on the stack, which is what
// NestedLineReplacesOuter needs.
void h_source(const char* a) {
    record("source", a);
    run_commands(":echo nested;:echo inner2");
}

// A last column of 1 lets a command run while the editor is busy; the row with a null name ends
// the table. ":redraw" is also the beginning of ":redrawarea", and ":qcheck" and ":quit" share
// ":q", so that the lookup tests have both an exact name with a longer neighbour and an ambiguous
// prefix.
const CommandTableEntry kTable[] = {
    {":echo", h_echo, 1},
    {":move", h_move, 0},
    {":property", h_property, 0},
    {":qcheck", h_qcheck, 0},
    {":quit", h_quit, 0},
    {":redraw", h_redraw, 1},
    {":redrawarea", h_redrawarea, 1},
    {":set", cm_set, 1},
    {":source", h_source, 0},
    {":view", h_view, 1},
    {":zoom", h_zoom, 1},
    {nullptr, nullptr, 0},
};

class Commands : public ::testing::Test {
protected:
    // The hooks are reset first and filled afterwards; the other way round the reset would throw
    // away the lambdas installed here.
    void SetUp() override {
        ed_hooks_reset();
        commands_reset();
        builtins_init();
        user_vars_init();
        set_command_table(kTable);
        g_calls.clear();
        g_locked = g_busy = false;
        ed_hooks().message = [this](const char* t) { out += t; };
        ed_hooks().locked = [] { return g_locked; };
        ed_hooks().busy = [] { return g_busy; };
        ed_hooks().abort = [this](const char* t) { aborts.push_back(t); };
        ed_hooks().prompt_select = [this] { ++prompt_resets; };
    }
    // Three of the hooks hold this fixture's address, so they have to be reset before the object
    // is destroyed.
    void TearDown() override {
        commands_reset();
        user_vars_free();
        builtins_free();
        ed_hooks_reset();
    }
    // All messages joined without a separator. The newline at the start of an expected text is
    // therefore part of the message itself.
    std::string out;
    std::vector<std::string> aborts;
    int prompt_resets = 0;
};
}  // namespace

TEST_F(Commands, SplitsAtSemicolons) {
    run_commands(":zoom 2;:redraw");
    // The empty commands between ";;" and after the last ";" are passed over without a message, so
    // this line adds two calls and no output.
    run_commands(":zoom 3;;:redraw;");
    EXPECT_EQ(g_calls, (std::vector<std::string>{"zoom(2)", "redraw()", "zoom(3)", "redraw()"}));
    EXPECT_EQ(out, "");
    g_calls.clear();
    // An unquoted semicolon ends the command even inside what looks like its argument: echo gets
    // "a", and "b" is looked up as a command of its own.
    run_commands(":echo a;b");
    EXPECT_EQ(g_calls, (std::vector<std::string>{"echo(a)"}));
    EXPECT_EQ(out, "\n'b': No such command");
    EXPECT_FALSE(command_pending());
}

// An exact name wins over longer names that begin with it, so ":redraw" is found although
// ":redrawarea" exists. A shorter word must fit exactly one row: ":qc" does, ":q" fits two. The
// colon and the letter case count.
TEST_F(Commands, LookupByUniquePrefix) {
    struct {
        const char* word;
        int status;
        const char* name;
    } cases[] = {{":redraw", LOOKUP_FOUND, ":redraw"}, {":redrawa", LOOKUP_FOUND, ":redrawarea"},
                 {":redr", LOOKUP_AMBIGUOUS, nullptr}, {":q", LOOKUP_AMBIGUOUS, nullptr},
                 {":qc", LOOKUP_FOUND, ":qcheck"},     {"zoom", LOOKUP_UNKNOWN, nullptr},
                 {":Zoom", LOOKUP_UNKNOWN, nullptr},   {":z", LOOKUP_FOUND, ":zoom"}};
    for (auto& c : cases) {
        // Starts at a value that no case expects, so a lookup that leaves the status unwritten
        // fails the comparison.
        int status = -1;
        const CommandTableEntry* row = lookup_command(c.word, kTable, &status);
        EXPECT_EQ(status, c.status) << c.word;
        if (c.name) {
            ASSERT_NE(row, nullptr) << c.word;
            EXPECT_STREQ(row->name, c.name);
        } else {
            EXPECT_EQ(row, nullptr) << c.word;
        }
    }
    // A word that cannot be resolved does not end the line; each of the three gets its own
    // message, in order.
    run_commands(":redr;zoom;:r");
    EXPECT_EQ(out, "\n':redr': Ambiguous command\n'zoom': No such command\n':r': Ambiguous command");
    // The editor's own table: ":set" is not taken for ":setupplotter".
    int status = -1;
    EXPECT_STREQ(lookup_command(":set", schematic_command_table, &status)->name, ":set");
    EXPECT_EQ(lookup_command(":und", schematic_command_table, &status)->handler, cm_undo);
    EXPECT_EQ(lookup_command(":write", schematic_command_table, &status)->flag, 0);
}

// While busy, ":zoom" runs because its flag is 1 and ":move" is dropped without a message.
// ":property" has flag 0 but still runs when it has no argument, with "propertymode" set to "view"
// for the call; ":property x" is dropped.
TEST_F(Commands, BusyGating) {
    g_busy = true;
    run_commands(":zoom 1;:move;:property;:property x");
    EXPECT_EQ(g_calls, (std::vector<std::string>{"zoom(1)", "property(|view)"}));
    EXPECT_EQ(user_var_get("propertymode"), nullptr);  // removed again
    EXPECT_EQ(out, "");
    g_busy = false;
    g_calls.clear();
    run_commands(":move 3");
    EXPECT_EQ(g_calls, (std::vector<std::string>{"move(3)"}));
}

// ":view" takes the lock, so run_commands stops behind it and keeps ":zoom 1;:redraw" for later.
// run_continuations picks up that rest only once the lock is gone, and then runs both commands in
// one go, as neither of them locks again.
TEST_F(Commands, ContinuesAfterInteraction) {
    run_commands(":view;:zoom 1;:redraw");
    EXPECT_EQ(g_calls, (std::vector<std::string>{"view()"}));
    EXPECT_TRUE(command_pending());
    // The waiting rest is resumed through run_commands itself, registered as the continuation.
    EXPECT_EQ(current_continuation(), run_commands);
    run_continuations();  // still locked: nothing
    EXPECT_EQ(g_calls.size(), 1u);
    g_locked = false;  // the rectangle is finished
    run_continuations();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"view()", "zoom(1)", "redraw()"}));
    EXPECT_EQ(current_continuation(), nullptr);
    EXPECT_FALSE(command_pending());
}

TEST_F(Commands, NewLineAbortsTheWaitingOne) {
    run_commands(":view;:zoom 1");
    // Taken after the first line has run, so that only the resets caused by the second line are
    // measured; aborts is cleared for the same reason.
    int resets = prompt_resets;
    aborts.clear();
    g_locked = false;  // the abort released the lock
    run_commands(":redraw");
    EXPECT_EQ(aborts, (std::vector<std::string>{""}));
    EXPECT_EQ(prompt_resets, resets + 1);
    // Shows that ":zoom 1" is really gone: with the lock free, a rest that was still stored would
    // run here.
    run_continuations();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"view()", "redraw()"}));  // zoom was dropped
}

// A line started from inside a handler takes over. ":zoom 9" of the outer line never runs, even
// though nothing locked, and the remembered last command is the inner line.
TEST_F(Commands, NestedLineReplacesOuter) {
    run_commands(":source f;:zoom 9");
    EXPECT_EQ(g_calls, (std::vector<std::string>{"source(f)", "echo(nested)", "echo(inner2)"}));
    EXPECT_FALSE(command_pending());
    EXPECT_STREQ(last_command(), ":echo nested;:echo inner2");
}

// A "$name" is replaced by the variable's value before the handler sees the text, so
// "$snapgridsize x" arrives as "16 x". "$1abc" is refused because of its name; only that command
// is given up, and ":echo ok" after it still runs.
TEST_F(Commands, ArgumentsExpandedOrRefused) {
    run_commands(":zoom $snapgridsize x;:zoom $1abc;:echo ok");
    EXPECT_EQ(g_calls, (std::vector<std::string>{"zoom(16 x)", "echo(ok)"}));
    EXPECT_EQ(out, "\nIllegal variable name: 1abc\n\aCommand aborted");
}

TEST_F(Commands, RepeatAndLastLine) {
    repeat_last_command();  // nothing yet
    EXPECT_TRUE(g_calls.empty());
    run_commands(":zoom 2");
    repeat_last_command();
    // Replaces the remembered line without running it. The three recorded calls are the first run,
    // its repeat, and the repeat of ":redraw".
    set_last_command(":redraw");
    repeat_last_command();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"zoom(2)", "zoom(2)", "redraw()"}));
}

// The hooks are asked anew for each line: the first ":zoom" finds the design unmodified and gives
// no notice, the second gives one.
TEST_F(Commands, ChangedDesignIsReported) {
    int notices = 0;
    bool modified = false;
    ed_hooks().design_modified = [&] { return modified; };
    ed_hooks().design_changed_notice = [&] { ++notices; };
    run_commands(":zoom");
    modified = true;
    run_commands(":zoom");
    EXPECT_EQ(notices, 1);
}

// Sends each text the whole way round: command_quote, the interpreter with its splitting and
// expansion, and nth_word, which must give back the original. The texts contain semicolons,
// spaces, "$" and "@", which would otherwise be open to interpretation.
TEST_F(Commands, QuotedOutsideTextPassesUnchanged) {
    const char* texts[] = {"a;b", "/tmp/my dir/x$y.sch", "50%@$z", "", "@;", "x@@;y", "$KTPARTBANK;1"};
    for (const char* t : texts) {
        g_calls.clear();
        char* q = command_quote(t);
        ASSERT_NE(q, nullptr) << t;
        // The command added behind shows that the quoting closes properly. If it swallowed the
        // separator, only one call would be recorded instead of two.
        std::string line = std::string(":echo ") + q + ";:redraw";
        nu_free(q);
        run_commands(line.c_str());
        ASSERT_EQ(g_calls.size(), 2u) << line;
        // Cuts "echo(" (5 characters) from the front and ")" from the end, 6 in all: "echo(ab)"
        // has 8 characters and leaves 2.
        std::string args = g_calls[0].substr(5, g_calls[0].size() - 6);
        char* w = nth_word(args.c_str(), 0, nullptr, 0);
        EXPECT_EQ(std::string(w ? w : ""), std::string(t)) << line;
        nu_free(w);
    }
    // A text that itself holds double quotes cannot be quoted, and the caller has to expect null
    // for it.
    EXPECT_EQ(command_quote("say \"hi\""), nullptr);
}

// Blanks and tabs separate words. A quote starts a quoted word even in the middle of one, and what
// stood before it is dropped, so x"quoted word" gives "quoted word". A missing closing quote ends
// at the end of the text. Null means that there is no such word, which differs from a word of no
// characters.
TEST(Words, NthWord) {
    struct {
        const char* text;
        int n;
        const char* want;
    } cases[] = {{"  a bb\tccc", 0, "a"},
                 {"  a bb\tccc", 2, "ccc"},
                 {"  a bb\tccc", 3, nullptr},
                 {"x\"quoted word\" next", 0, "quoted word"},
                 {"x\"quoted word\" next", 1, "next"},
                 {"\"open ended", 0, "open ended"},
                 {"a \"", 1, ""},
                 {"", 0, nullptr}};
    for (auto& c : cases) {
        // Without a buffer the result is allocated, and the caller frees it with nu_free.
        char* w = nth_word(c.text, c.n, nullptr, 0);
        if (c.want) {
            ASSERT_NE(w, nullptr) << c.text << " " << c.n;
            EXPECT_STREQ(w, c.want);
        } else {
            EXPECT_EQ(w, nullptr) << c.text << " " << c.n;
        }
        nu_free(w);
    }
    // With a buffer the word is cut to fit: 3 bytes hold "ab" and the terminating zero.
    char buf[3];
    EXPECT_STREQ(nth_word("abcdef", 0, buf, sizeof buf), "ab");
}

// The leading number is the kind of help and the word after it a topic. A topic that is not known
// is passed on as -1, while a kind without a topic gives 0.
TEST(Help, KindsAndTopics) {
    ed_hooks_reset();
    std::vector<std::pair<int, int>> calls;
    ed_hooks().help = [&](int k, int id) { calls.emplace_back(k, id); };
    cm_help("0 SchDraw");
    cm_help("0 nothing");
    cm_help("2");
    cm_help("");
    EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{{0, 4096}, {0, -1}, {2, 0}, {1, 0}}));
    int w1 = 0, w2 = 0;
    // Only the address of w1 matters, as the key under which the context is found again; w2 was
    // never registered and gives -1.
    help_set_window(3, &w1);
    EXPECT_EQ(help_window_context(&w1), 4357);
    EXPECT_EQ(help_window_context(&w2), -1);
    // Done before w1 goes out of scope, so that the address of a local variable does not stay
    // registered.
    help_set_window(3, nullptr);
    ed_hooks_reset();
}

// The editor's table: every command word, in the table's order, with its busy flag.
TEST(CommandTable, HoldsEveryCommandInOrderWithItsBusyFlag) {
    // Name and flag are joined in one string, so a single comparison per row checks the name, the
    // flag and the position. A new, moved or changed command needs its entry here and new totals
    // below.
    const char* const kRows[] = {
        ":about 1",      ":areaselect 1",    ":cd 1",          ":clearpoints 1",  ":cload 1",
        ":color 1",      ":copy 0",          ":copyclip 1",    ":deletepoint 1",  ":delpathdir 1",
        ":deactivate 0", ":activate 0",      ":deactivatex 0", ":echo 1",         ":edit 0",
        ":empty 0",      ":erase 0",         ":cut 0",         ":help 1",         ":import 0",
        ":linestyle 0",  ":mark 1",          ":mload 1",       ":modtext 0",      ":mousepoint 1",
        ":move 0",       ":movetext 0",      ":note 0",        ":offset 1",       ":option 1",
        ":pan 1",        ":path 1",          ":plot 1",        ":point 1",        ":popup 1",
        ":prompt 1",     ":property 0",      ":pwd 1",         ":quit 0",         ":read 0",
        ":redraw 1",     ":redrawarea 1",    ":relabel 0",     ":remmenu 1",      ":rotate 0",
        ":rzoom 1",      ":select 0",        ":set 1",         ":setupplotter 1", ":sleep 1",
        ":source 0",     ":text 0",          ":txtdlg 0",      ":txtsizedlg 0",   ":toggle 1",
        ":toolbar 1",    ":transferfocus 1", ":undo 0",        ":unselect 1",     ":view 1",
        ":viewmark 1",   ":write 0",         ":writepath 1",   ":writerc 1",      ":xmirror 0",
        ":ymirror 0",    ":zoom 1",          ":analyse 0",     ":block 0",        ":bus 0",
        ":exec 1",       ":findlabel 1",     ":findsymbol 1",  ":findbyprop 1",   ":get 0",
        ":getex 0",      ":next 1",          ":node 1",        ":qcheck 0",       ":return 0",
        ":rewire 0",     ":smithtool 0",     ":filtertool 0",  ":subedit 0",      ":symbol 0",
        ":wire 0"};
    int n = 0, busy = 0;
    for (const CommandTableEntry* row = schematic_command_table; row->name; ++row, ++n) {
        // Stops before kRows is read beyond its 86 entries if the table has grown.
        ASSERT_LT(n, 86);
        EXPECT_EQ(std::string(row->name) + " " + std::to_string(row->flag), kRows[n]);
        EXPECT_NE(row->handler, nullptr) << row->name;
        busy += row->flag;
    }
    // A table that had lost its last rows would pass the loop, so the number of rows is checked as
    // well.
    EXPECT_EQ(n, 86);
    EXPECT_EQ(busy, 45);
}

// Every prefix of every command word resolves as the whole table says: the command whose name
// it is, else the one command it begins, else it is ambiguous.
TEST(CommandTable, EveryPrefixResolvesAgainstAllRows) {
    std::vector<std::string> names;
    for (const CommandTableEntry* row = schematic_command_table; row->name; ++row) names.push_back(row->name);
    for (const std::string& name : names) {
        // Starts at one character, so the bare ":" is tried too; every name begins with it, which
        // makes it ambiguous.
        for (std::size_t len = 1; len <= name.size(); ++len) {
            const std::string word = name.substr(0, len);
            // Holds at least the name the prefix was cut from, so the only open question is
            // whether there are others.
            std::vector<std::string> begun;
            for (const std::string& n : names)
                if (n.compare(0, len, word) == 0) begun.push_back(n);
            const bool exact = std::find(names.begin(), names.end(), word) != names.end();
            int status = -1;
            const CommandTableEntry* row = lookup_command(word.c_str(), schematic_command_table, &status);
            SCOPED_TRACE(word);
            // ":copy" also begins ":copyclip" but is a name itself, so it is found; ":cop" begins
            // both and is neither.
            if (exact || begun.size() == 1) {
                ASSERT_NE(row, nullptr);
                EXPECT_EQ(row->name, exact ? word : begun[0]);
            } else {
                EXPECT_EQ(status, LOOKUP_AMBIGUOUS);
                EXPECT_EQ(row, nullptr);
            }
        }
    }
    // What the words users type most find.
    const struct {
        const char* word;
        // Null stands for an ambiguous word. For example ":deac" fits ":activate" in no way but
        // fits both ":deactivate" and ":deactivatex".
        const char* found;
    } cases[] = {{":r", nullptr},     {":re", nullptr},       {":q", nullptr},
                 {":redr", nullptr},  {":redraw", ":redraw"}, {":set", ":set"},
                 {":z", ":zoom"},     {":wri", nullptr},      {":co", nullptr},
                 {":cop", nullptr},   {":copy", ":copy"},     {":getex", ":getex"},
                 {":ge", nullptr},    {":deac", nullptr},     {":deactivate", ":deactivate"},
                 {":rew", ":rewire"}, {":sy", ":symbol"},     {":mo", nullptr},
                 {":mov", nullptr},   {":u", nullptr},        {":uns", ":unselect"},
                 {":pro", nullptr},   {":prop", ":property"}};
    for (auto& c : cases) {
        int status = -1;
        const CommandTableEntry* row = lookup_command(c.word, schematic_command_table, &status);
        if (c.found) {
            ASSERT_NE(row, nullptr) << c.word;
            EXPECT_STREQ(row->name, c.found);
        } else {
            EXPECT_EQ(status, LOOKUP_AMBIGUOUS) << c.word;
        }
    }
}
