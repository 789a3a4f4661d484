// Search paths, PathOpen, tilde expansion, PathCanon and the splitters; cad.rc and options.
#include "pnl_fixture.h"

namespace {
class pnl_Paths : public PnlTest {
protected:
    std::string given() { return GetDataPathGiven(); }
};

TEST_F(pnl_Paths, PlusLists) {
    struct Step {
        const char* text;
        const char* want;
    } steps[] = {
        {"a+b", "a+b"},          {"+c:\\lib", "a+b+c:\\lib"},
        {"x+", "x+a+b+c:\\lib"}, {"b+", "b+x+a+c:\\lib"},
        {"c:\\lib", "c:\\lib"},  {"", "."},
        {"a++b", "a+.+b"},       {"a+a+b", "a+b"},
    };
    // The steps share one path and must run in this order. A leading "+" appends to the current
    // list, a trailing "+" puts the text in front, and anything else replaces it. An empty element
    // becomes ".", and a repeated one keeps its first place, so "b+" before "x+a+b+c:\lib" moves b
    // to the front.
    for (const Step& s : steps) {
        EXPECT_EQ(PSetPath(s.text), 0) << s.text;
        EXPECT_EQ(given(), s.want) << s.text;
        EXPECT_STREQ(GetDataPath(), s.want) << s.text;
    }
}

TEST_F(pnl_Paths, TildeWordsAndDefaults) {
    std::string h = home.string();
    // the default data path, expanded through the home profile
    EXPECT_EQ(std::string(GetDataPath()), ".+" + h + "+p3dir\\library\\default");
    // The given text keeps its tilde words; only GetDataPath shows them expanded.
    EXPECT_EQ(given(), ".+~+~p3\\library\\default");
    // Covers a named word, a bare "~" for the home folder and a word behind a drive. Separators
    // stay as typed, so "~/y" keeps its slash.
    EXPECT_EQ(PSetPath("~kit\\x+~/y+c:~p3"), 0);
    EXPECT_EQ(given(), "~kit\\x+~/y+c:~p3");
    EXPECT_EQ(std::string(GetDataPath()), "kitdir\\lib\\x+" + h + "/y+c:p3dir");
    // No word follows this tilde, so it stands for the home folder and the rest, ".\a", is
    // attached unchanged.
    char* x = exptilde("~.\\a");
    EXPECT_EQ(std::string(x), h + ".\\a");
    free(x);
    EXPECT_EQ(exptilde(nullptr), nullptr);
    // Text without a tilde also comes back as a copy that the caller has to free.
    x = exptilde("plain");
    EXPECT_STREQ(x, "plain");
    free(x);
    EXPECT_EQ(Log(), "");
}

TEST_F(pnl_Paths, UnknownTildeWordTakesTheDefaultSilently) {
    // Counted messages are a netlister's result, so an unset word only shows under -pathDEBUG.
    for (int debug : {0, 1}) {
        xxPathDebug = debug;
        PathFree();
        int before = xxmsgcount;
        char* x = exptilde("~nowhere\\lib");
        EXPECT_STREQ(x, "c:/gravlin\\lib");
        free(x);
        // The debug line is written without raising xxmsgcount, whichever value xxPathDebug has.
        EXPECT_EQ(xxmsgcount, before);
        std::string log = Log(true);
        // The line is expected exactly when debug is 1, and it names the word in upper case.
        EXPECT_EQ(log.find("no directory for ~NOWHERE") != std::string::npos, debug == 1) << log;
    }
}

TEST_F(pnl_Paths, PathOpenAlongTheList) {
    InFixtures();
    fs::create_directories("sub");
    std::ofstream("sub/a.sch") << "[schematic2]\n";
    // The first folder does not exist; the search has to pass over it and go on to ".".
    ASSERT_EQ(PSetPath("nothere+.+lib"), 0);
    char* full = nullptr;
    FILE* f = PathOpenData("res", "r", ".sym", &full, 0);
    ASSERT_NE(f, nullptr);
    fclose(f);
    EXPECT_STREQ(full, ".\\res.sym");
    // an extension of its own is never extended
    EXPECT_EQ(PathOpenData("res.sym", "r", ".sch", &full, 0) != nullptr, true);
    EXPECT_STREQ(full, ".\\res.sym");
    // a name with a directory part is searched too
    f = PathOpenData("sub\\a.sch", "r", nullptr, &full, 0);
    ASSERT_NE(f, nullptr);
    fclose(f);
    EXPECT_STREQ(full, ".\\sub\\a.sch");
    // rooted, drive and ".\" names are opened as they are
    EXPECT_EQ(PathOpenData("\\sub\\a.sch", "r", nullptr, &full, 0), nullptr);
    // The name tried is reported even though the open failed. The folder sub does exist here, so a
    // search along the path would have found the text.
    EXPECT_STREQ(full, "\\sub\\a.sch");
    EXPECT_EQ(PathOpenData("c:a.sch", "r", nullptr, &full, 0), nullptr);
    EXPECT_STREQ(full, "c:a.sch");
    f = PathOpenData(".\\sub\\a.sch", "r", nullptr, &full, 0);
    ASSERT_NE(f, nullptr);
    fclose(f);
    // the case-insensitive fallback finds lib/Solo.SYM
    f = PathOpenData("solo", "r", ".sym", &full, 0);
    ASSERT_NE(f, nullptr);
    fclose(f);
    // The reported name keeps the spelling asked for, not the one found on disk.
    EXPECT_STREQ(full, "lib\\solo.sym");
    // a Linux absolute path opens too
    std::string abs = (tmp / "fx" / "res.sym").string();
    f = PathOpenData(abs.c_str(), "r", nullptr, &full, 0);
    ASSERT_NE(f, nullptr);
    fclose(f);
    // directories are not files
    EXPECT_EQ(PathOpenData("sub", "r", nullptr, &full, 0), nullptr);
    EXPECT_EQ(PathOpen("", "r", nullptr, &full, 0, "."), nullptr);
    // res.sym is in the current folder, but an empty path list gives no folder to try.
    EXPECT_EQ(PathOpen("res.sym", "r", nullptr, &full, 0, ""), nullptr);
}

TEST_F(pnl_Paths, PathOpenDebugLines) {
    InFixtures();
    ASSERT_EQ(PSetPath("nothere+."), 0);
    xxPathDebug = 1;
    char* full = nullptr;
    FILE* f = PathOpenData("res", "r", ".sym", &full, 0);
    ASSERT_NE(f, nullptr);
    fclose(f);
    // Each attempt is logged in list order with the extension already added, and the search stops
    // at the first hit.
    EXPECT_EQ(Log(), "PathOpen: trying: \"nothere\\res.sym\"\nPathOpen: trying: \".\\res.sym\"\n");
}

TEST_F(pnl_Paths, Canon) {
    fs::create_directories(tmp / "w" / "v");
    fs::current_path(tmp / "w" / "v");
    std::string t = fs::current_path().string();  // the real spelling of the temporary folder
    // Cuts the two characters "/v", leaving the parent that ".." should resolve to.
    std::string tw = t.substr(0, t.size() - 2);   // .../w
    std::string tb = tw;
    // A backslash input is expected to give backslashes throughout, the current folder included,
    // so a second spelling is needed.
    for (char& c : tb)
        if (c == '/') c = '\\';
    std::string hb = home.string();
    for (char& c : hb)
        if (c == '/') c = '\\';
    struct Case {
        const char* in;
        std::string want;
    } cases[] = {
        {"..\\x\\.\\y", tb + "\\x\\y"},
        {"../x/./y", tw + "/x/y"},
        {"\\x", "\\x"},
        {"c:\\x\\..\\..\\y", "c:\\y"},
        {"c:\\x", "c:\\x"},
        {"/a//b/../c", "/a/c"},
        {"\\\\server\\share\\..\\x", "\\\\server\\share\\..\\x"},
        {"~\\b", hb + "\\b"},
    };
    // A relative name is joined to the current folder, a rooted one is not. A ".." at the root of
    // a drive is dropped, so "c:\x\..\..\y" gives "c:\y", while a "\\server\share" name comes back
    // untouched, its ".." included.
    for (const Case& c : cases) {
        char* r = PathCanon(c.in);
        ASSERT_NE(r, nullptr) << c.in;
        EXPECT_EQ(std::string(r), c.want) << c.in;
        free(r);
    }
    EXPECT_EQ(PathCanon(""), nullptr);
}

TEST_F(pnl_Paths, Splitters) {
    struct Case {
        const char* in;
        const char* dir;
        const char* tail;
        const char* ext;
    } cases[] = {
        {"c:\\x", "c:\\", "x", nullptr},
        {"a\\b\\c", "a\\b", "c", nullptr},
        {"x", "", "x", nullptr},
        {"\\x.sch", "\\", "x.sch", ".sch"},
        {"/home/u/a.b/top.sch", "/home/u/a.b", "top.sch", ".sch"},
        {"a.b\\c", "a.b", "c", nullptr},
        {"/x", "/", "x", nullptr},
    };
    for (const Case& c : cases) {
        // PathDir takes a writable buffer, so each case works on its own copy and calls PathDir
        // last, after the tail and extension have been checked.
        std::string s = c.in;
        EXPECT_STREQ(PathTail(s.c_str()), c.tail) << c.in;
        // Only a dot in the last part starts an extension: "a.b\c" has none, and PathExt then
        // returns null.
        const char* e = PathExt(s.c_str());
        EXPECT_EQ(e ? std::string(e) : "", c.ext ? c.ext : "") << c.in;
        // The separator is dropped from the folder unless it is the root: "a\b\c" gives "a\b", but
        // "c:\x" gives "c:\".
        EXPECT_STREQ(PathDir(s.data()), c.dir) << c.in;
    }
    char a[] = "top.sch";
    // The extension does not match, so the text stays whole for the next call on the same array.
    EXPECT_STREQ(PathStripExt(a, ".sym"), "top.sch");
    EXPECT_STREQ(PathStripExt(a, ".sch"), "top");
    char b[] = "dir.x/top";
    // A null extension means whatever extension there is, but the dot here belongs to the folder
    // and must stay.
    EXPECT_STREQ(PathStripExt(b, nullptr), "dir.x/top");
    EXPECT_EQ(PathTail(nullptr), nullptr);
    // Both kinds of slash count, and the result points at the separator itself, not behind it.
    EXPECT_STREQ(PathLastSep("a/b\\c"), "\\c");
    // DirCat puts exactly one separator between the parts: a slash when the folder uses slashes,
    // otherwise a backslash. An empty folder adds none.
    for (auto [d, n, want] : {std::tuple{"a\\", "\\b", "a\\b"}, std::tuple{"a", "b", "a\\b"},
                              std::tuple{"/u/a", "b", "/u/a/b"}, std::tuple{"", "b", "b"}}) {
        char* r = DirCat(d, n);
        EXPECT_STREQ(r, want);
        free(r);
    }
}

class pnl_Options : public PnlTest {
protected:
    // Parses a command line; the words after the options remain.
    const char* parse(const char* prog, std::vector<const char*> words, std::vector<std::string>* rest,
                      const char** ofile = nullptr, int* n = nullptr) {
        // Static storage keeps the word array alive after the return, as the caller may go on
        // using values taken from it.
        static std::vector<char*> argv;
        argv.clear();
        for (const char* w : words) argv.push_back(const_cast<char*>(w));
        // The closing null follows the convention of main's argv and is not counted in argc.
        argv.push_back(nullptr);
        int argc = int(words.size());
        // ParseComLine moves this pointer past the words it has read, so the vector's own start is
        // kept apart from it.
        char** av = argv.data();
        static int oflag, nflag, dflag;
        static const char* oval;
        static int nval;
        // Cleared so that a value from an earlier call cannot pass for one read now.
        oval = nullptr;
        // An option with a conversion is followed by a flag and a value pointer, a plain one by
        // its flag alone; the null ends the list.
        const char* err =
            ParseComLine(prog, &argc, &av, "-o%s", &oflag, &oval, "-n%d", &nflag, &nval, "-d", &dflag, nullptr);
        if (rest) {
            rest->clear();
            for (int i = 0; i < argc; ++i) rest->push_back(av[i]);
        }
        if (ofile) *ofile = oval;
        if (n) *n = nval;
        return err;
    }
};

TEST_F(pnl_Options, ValuesFlagsAndErrors) {
    std::vector<std::string> rest;
    const char* o = nullptr;
    EXPECT_EQ(parse("nl", {"nl", "-ofile.ckt", "top"}, &rest, &o), nullptr);
    EXPECT_STREQ(o, "file.ckt");
    // The program name is taken off too, so the name alone remains.
    EXPECT_EQ(rest, std::vector<std::string>{"top"});
    EXPECT_EQ(parse("nl", {"nl", "-o", "file.ckt", "top", "-v"}, &rest, &o), nullptr);
    EXPECT_STREQ(o, "file.ckt");
    EXPECT_EQ(rest, (std::vector<std::string>{"top", "-v"}));  // options after the name are not read
    EXPECT_EQ(xxReadVerbose, 0);
    struct Bad {
        std::vector<const char*> words;
        const char* err;
    } bad[] = {
        {{"nl", "-o"}, "Missing argument to -o"},
        {{"nl", "-z"}, "Unrecognized option: -z"},
        {{"nl", "-"}, "Unrecognized option: -"},
        {{"nl", "-nx"}, "Bad conversion of decimal (%d) argument following -n option"},
    };
    // Each faulty line must return its text as the result; nothing is asked of the remaining
    // words.
    for (const Bad& b : bad) EXPECT_STREQ(parse("nl", b.words, nullptr), b.err);
    int n = 0;
    // The value of "-n" may stand in the next word, and "-xxdebugv" works although the option list
    // passed in does not name it.
    EXPECT_EQ(parse("nl", {"nl", "-n", "42", "-xxdebugv", "-d"}, &rest, nullptr, &n), nullptr);
    EXPECT_EQ(n, 42);
    EXPECT_EQ(xxDebug, 1);
    EXPECT_EQ(xxReadVerbose, 1);
    // "-pathDEBUG" and "-par" are not "-p" with a value
    EXPECT_EQ(parse("nl", {"nl", "-pathDEBUG", "-par", "R:50", "-par", "R:60", "-p", "x+y"}, &rest), nullptr);
    EXPECT_EQ(xxPathDebug, 1);
    EXPECT_STREQ(GetDataPathGiven(), "x+y");
    PnlHandle r = xxfindprop(xxdesign, "R", 0);
    ASSERT_NE(r, nullptr);
    // A second "-par" for the same name replaces the value: R goes from 50 to 60, and the design
    // keeps a single property.
    EXPECT_STREQ(xxpropval(r), "60");
    EXPECT_EQ(xxproptbl(xxdesign, nullptr, nullptr, 0), 1);
    EXPECT_STREQ(parse("nl", {"nl", "-p", "~nobody\\x"}, nullptr), nullptr);  // unknown words keep the default
}

TEST_F(pnl_Options, QualifiersAndLogicLists) {
    std::vector<std::string> rest;
    EXPECT_EQ(parse("nl", {"nl", "-Q", "A,B2,(x)", "-Q", "C,D", "-0", "gnd!,agnd", "-1", "vp[0:1]", "t"}, &rest),
              nullptr);
    // Of two "-Q" options on one line the last one counts, so nothing of "A,B2,(x)" appears.
    EXPECT_STREQ(xxgetlist(xxquals), "C,D");
    // The "!" at the end of a global name is removed before it is stored.
    EXPECT_STREQ(xxgetlist(xxground), "gnd,agnd");
    // A bus range is spread into one name per bit.
    EXPECT_STREQ(xxgetlist(xxpower), "vp[0],vp[1]");
    xxaddqual("E,(F),G H");
    // A direct call appends to the list. Of the three items only E is accepted; "(F)" and "G H"
    // are left out, and a warning is logged.
    EXPECT_STREQ(xxgetlist(xxquals), "C,D,E");
    EXPECT_NE(Log().find("warning: (in xxaddqual"), std::string::npos);
}

TEST_F(pnl_Options, WithCadRc) {
    InFixtures();
    std::vector<std::string> rest;
    // the entry runs on over its "@" line
    EXPECT_EQ(parse("pnltest", {"pnltest", "top"}, &rest), nullptr);
    EXPECT_STREQ(xxgetlist(xxquals), "VH,XX");
    EXPECT_EQ(xxReadVerbose, 1);
    PnlHandle note = xxfindprop(xxdesign, "note", 0);
    ASSERT_NE(note, nullptr);
    EXPECT_STREQ(xxpropval(note), "a b");
    // Position 0 means that this notice must come before any other output.
    EXPECT_EQ(Log().find("pnltest: Using options from cad.rc\n"), 0u) << Log();
    // the command line overrides the entry, and the entry's values stay valid
    EXPECT_EQ(parse("pnltest", {"pnltest", "-Q", "Z", "top"}, &rest), nullptr);
    // The list lasts from one parse to the next. Z joins the end, and VH and XX still appear once
    // each.
    EXPECT_STREQ(xxgetlist(xxquals), "VH,XX,Z");
}

TEST_F(pnl_Options, CadRcWords) {
    InFixtures();
    int argc = 0;
    char** argv = nullptr;
    char* found = nullptr;
    // A found entry returns 1 and fills an argv in the style of main, with the entry's name as
    // word 0.
    ASSERT_EQ(CReadRc("cad.rc", "joined", &argc, &argv, &found), 1);
    // The words are copied because CFreeRc releases the originals before the next read reuses argc
    // and argv.
    std::vector<std::string> w(argv, argv + argc);
    EXPECT_EQ(w, (std::vector<std::string>{"joined", "-p", "libdir", "-v"}));
    EXPECT_STREQ(found, ".\\cad.rc");
    CFreeRc(argc, argv);
    ASSERT_EQ(CReadRc("cad.rc", "quoted", &argc, &argv, &found), 1);
    w.assign(argv, argv + argc);
    // Quotes keep the blank from splitting the word and remain part of it.
    EXPECT_EQ(w, (std::vector<std::string>{"quoted", "-par", "it:\"x y\""}));
    CFreeRc(argc, argv);
    EXPECT_EQ(CReadRc("cad.rc", "nobody", &argc, &argv, &found), 0);
    EXPECT_EQ(argc, 0);
    // With no such entry the count is 0 and the plain name comes back instead of the path where it
    // was found.
    EXPECT_STREQ(found, "cad.rc");
    std::vector<std::string> rest;
    // An entry may hold options only; a word left over after them is an error, even when the
    // command line itself is correct.
    EXPECT_STREQ(parse("trailing", {"trailing", "top"}, &rest), "Unrecognized arguments in cad.rc file");
}

TEST_F(pnl_Options, InvocationErrors) {
    int argc = 1;
    const char* words[] = {"nl", nullptr};
    char** av = const_cast<char**>(words);
    int f;
    // The option text lacks its leading "-", which is a mistake in the call and not in the user's
    // words, so it gets a message of its own.
    EXPECT_STREQ(ParseComLine("nl", &argc, &av, "o%s", &f, nullptr, nullptr), "ParseComLine() invocation error");
}
}  // namespace
