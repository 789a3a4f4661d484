// Message lines, the routine chain, debug suppression, counting; the arena's boundaries
// and the name tables.
#include "pnl_fixture.h"

namespace {
class pnl_Messages : public PnlTest {};

TEST_F(pnl_Messages, LabelsPrefixAndCounting) {
    int before = xxmsgcount;
    xxerror('e', "bad %d", 1);
    xxerror('w', "careful");
    xxerror('m', "plain");
    xxerror('d', "always written when called directly");
    xxerror('3', "not a letter");
    xxprefix = stralloc("sch2yq");
    xxerror('e', "with prefix");
    // Each call counts as one message, including the debug line and the one with the invalid type.
    EXPECT_EQ(xxmsgcount - before, 6);
    EXPECT_EQ(Log(),
              "error: bad 1\n"
              "warning: careful\n"
              "plain\n"
              "debug: always written when called directly\n"
              "xxerror: invalid error message type\n"
              "sch2yq: error: with prefix\n");
}

TEST_F(pnl_Messages, InternalAndFatalCallTheHost) {
    xxerror('i', "broken");
    EXPECT_EQ(g_exitCalls, 1);
    EXPECT_EQ(g_exitCode, -1);
    xxNoFatal = 1;
    xxerror('f', "no way");
    // With xxNoFatal set the fatal text is still logged, but the host's exit is not called again,
    // so the count stays at 1.
    EXPECT_EQ(g_exitCalls, 1);
    EXPECT_EQ(Log(),
              "internal error: broken\n"
              "This is a PNL error: Please save the input and report to Tolvex Corporation.\n"
              "fatal error: no way\n");
}

TEST_F(pnl_Messages, ComposedMessages) {
    xxprefix = stralloc("sch2yq");
    InFixtures();
    xxinit();
    ASSERT_TRUE(xxfdopen(nullptr, "top.sch", 0x0108, nullptr));
    xxcurfile->line = 7;
    {
        XXENTER("A");
        XXENTER("B");
        XXENTER("C");
        // The letters pick the parts: 'r' the routine chain, 'e' the label, 'n' the file name, 'l'
        // the line number.
        xxmessage("renl", "bad");
        // Without 'r' and 'l' the chain and line are left out, and 'p' adds "(see patt)". The
        // message is a format, so "%%" prints one percent sign.
        xxmessage("enp", "100%% sure");
    }
    xxfdclose();
    // Six levels deep: the innermost first, five names at most.
    {
        XXENTER("r1");
        XXENTER("r2");
        XXENTER("r3");
        XXENTER("r4");
        XXENTER("r5");
        XXENTER("r6");
        // Of r6 down to r1 the outermost, r1, is the one dropped. No label is printed, as the
        // letters name no severity.
        xxmessage("r", "deep");
    }
    // The guards above have left their scopes, so the chain is empty; 'i' prints "(in )" without
    // an 'r' being given.
    xxmessage("i", "empty stack");
    int before = xxmsgcount;
    xxmessage("d", "hidden");
    // A suppressed debug message must not be counted either; once xxDebug is set, the same call
    // adds one.
    EXPECT_EQ(xxmsgcount, before);
    EXPECT_EQ(Log(),
              "sch2yq: error: (in C called from B called from A) file .\\top.sch line 7 : bad\n"
              "sch2yq: error: file .\\top.sch : 100% sure (see patt)\n"
              "sch2yq: (in r6 called from r5 called from r4 called from r3 called from r2) deep\n"
              "sch2yq: internal error: (in ) empty stack\n"
              "This is a PNL error: Please save the input and report to Tolvex Corporation.\n");
    xxDebug = 1;
    xxmessage("d", "shown");
    EXPECT_EQ(xxmsgcount, before + 1);
}

TEST_F(pnl_Messages, OutsideTextIsNotAFormat) {
    // The outside text goes in as an argument, so its own "%s" and "%n" are printed and never
    // interpreted.
    xxmessage("e", "%s", "100%s%n");
    EXPECT_EQ(Log(), "error: 100%s%n\n");
}

TEST_F(pnl_Messages, LongMessagesAreWrittenWhole) {
    // The length of 5000 is there to catch a message cut to the size of some fixed buffer.
    std::string big(5000, 'x');
    xxmessage("w", "%s", big.c_str());
    EXPECT_EQ(Log(), "warning: " + big + "\n");
}

TEST_F(pnl_Messages, Trace) {
    xxTrace = 1;
    {
        XXENTER("outer");
        XXENTER("one");
        XXENTER("two");
        XXENTER("three");
    }
    // Tracing indents two spaces per nesting level. Log(true) must also empty the log, because the
    // last check expects only the text of the second run.
    EXPECT_EQ(Log(true), "outer\n  one\n    two\n      three\n");
    xxTrace = 0;
    xxBegin = 1;
    {
        XXENTER("outer");
        XXENTER("inner");
    }
    // xxBegin reports the outermost routine alone, so "inner" leaves no line.
    EXPECT_EQ(Log(), "outer\n");
}

TEST_F(pnl_Messages, StackLimitStaysBalanced) {
    xxNoFatal = 1;
    {
        // Holding the guards by pointer lets the vector grow without moving them, so each one
        // enters and leaves the chain exactly once.
        std::vector<std::unique_ptr<XXRoutine>> guards;
        for (int i = 0; i < 101; ++i) guards.push_back(std::make_unique<XXRoutine>("r", false));
    }
    EXPECT_NE(Log().find("Routine stack overflow in r"), std::string::npos);
    // A guard that met the limit must not upset the count on leaving: after all 101 are gone the
    // chain has to be empty again.
    EXPECT_STREQ(xxinnermost(), "");
}

class pnl_Arena : public PnlTest {};

TEST_F(pnl_Arena, ChunkBoundaries) {
    xxinit();
    MemChunk* first = xxalbuf;
    // exactly the remaining room minus 3: size + 4 no longer fits, so a new chunk opens
    size_t room = size_t(first->end - first->pos);
    // With the 4 extra bytes this needs room + 1, one byte more than the chunk has left.
    void* p = xxalmem(&xxalbuf, room - 3);
    EXPECT_NE(xxalbuf, first);
    EXPECT_EQ(xxalbuf->prev, first);
    // The memory handed out lies behind the MemChunk header, never over it.
    EXPECT_GE(static_cast<char*>(p), reinterpret_cast<char*>(xxalbuf + 1));
    // a request of 65516 that opens a chunk is served
    EXPECT_NE(xxalmem(&xxalbuf, 100), nullptr);
    MemChunk* before = xxalbuf;
    EXPECT_NE(xxalmem(&xxalbuf, 65516), nullptr);
    EXPECT_NE(xxalbuf, before);
    EXPECT_EQ(g_exitCalls, 0);
    // 65517 is too large to fit in a chunk
    xxNoFatal = 1;
    // With xxNoFatal set the error is logged and the call still returns a pointer.
    EXPECT_NE(xxalmem(&xxalbuf, 65517), nullptr);
    EXPECT_NE(Log().find("fatal error: Object is too large to fit in membuf"), std::string::npos);
    // records start pointer-aligned
    EXPECT_NE(xxalstr(&xxalbuf, "odd"), nullptr);
    void* r = xxcalmem(&xxalbuf, 24);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(r) % alignof(void*), 0u);
}

TEST_F(pnl_Arena, FreeAllThenInitAgain) {
    xxinit();
    ASSERT_NE(xxnewnetdef("one", nullptr), nullptr);
    EXPECT_NE(xxfindnet("one", 0), nullptr);
    xxfreeall();
    // After xxfreeall a lookup must find nothing instead of reaching records that were released.
    EXPECT_EQ(xxfindnet("one", 0), nullptr);
    xxinit();
    EXPECT_EQ(xxfindnet("one", 0), nullptr);
    EXPECT_NE(xxnewnetdef("two", nullptr), nullptr);
}

TEST_F(pnl_Arena, HashTables) {
    xxinit();
    PnlHashTable* t = xxnewhashtbl(7);
    // case and "!" do not change the bucket
    EXPECT_EQ(xxhashname(t, "gnd!"), xxhashname(t, "GND"));
    // As a signed char this byte is -1, and the expected bucket 1 comes from its absolute value;
    // read as unsigned it would be 255 % 7 = 3.
    EXPECT_EQ(xxhashname(t, "\xff"), 1 % 7);
    PnlHandle* a = nullptr;
    EXPECT_EQ(xxmaketbl(t, &a, nullptr), 0);
    EXPECT_EQ(a, nullptr);
    const char* names[] = {"a", "h", "b", "A"};  // "a" and "h" share bucket 97 % 7 == 104 % 7
    PnlNode recs[4] = {};
    for (int i = 0; i < 4; ++i) {
        recs[i].type = T_NODE;
        recs[i].name = const_cast<char*>(names[i]);
        xxinshash(t, &recs[i], xxhashname(t, names[i]));
    }
    EXPECT_EQ(xxfindhash(t, "a"), &recs[3]);  // the latest of two equal names
    int n = xxmaketbl(t, &a, nullptr);
    ASSERT_EQ(n, 4);
    std::string order;
    for (int i = 0; i < n; ++i) order += static_cast<PnlNode*>(a[i])->name;
    xxfree(a);
    // New records go to the front of their bucket and buckets are listed from high to low: bucket
    // 6 holds "A", "h", "a", then bucket 0 holds "b".
    EXPECT_EQ(order, "Ahab");
    // The state carries the position between calls; a walk starts with 0 and a null record, and
    // ends when null comes back.
    int state = 0;
    std::string walk;
    for (PnlNamed* r = xxnexthash(t, nullptr, &state, nullptr); r; r = xxnexthash(t, r, &state, nullptr))
        walk += r->name;
    EXPECT_EQ(walk, order);
    // The callback filters records; when it refuses them all, the result is the same as for an
    // empty table, 0 and a null array.
    EXPECT_EQ(xxmaketbl(t, &a, [](PnlHandle) { return 0; }), 0);
    EXPECT_EQ(a, nullptr);
}
}  // namespace
