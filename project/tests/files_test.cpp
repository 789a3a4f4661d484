// The project manager's files and names: the project file written whole and read back key by
// key, its single keys and search paths, the tree file, the tool arguments and search list,
// the work files, the file kinds and the simulator descriptor.
#include <gtest/gtest.h>

#include "ercreport.h"
#include "faults.h"
#include "linkmsg.h"
#include "nltest.h"
#include "plat/profile.h"
#include "prjfile.h"
#include "prjutil.h"
#include "rename.h"
#include "siminfo.h"
#include "textfile.h"
#include "toolargs.h"
#include "transfer.h"
#include "treefile.h"
#include "workfiles.h"

using namespace prj;

namespace {

namespace fs = std::filesystem;

// The sandbox helpers Write, Read and Exists take names relative to the work folder, while the
// project functions want full paths. P builds the full path for the same relative name, so
// `Write("p.ssp", ...)` and `P("p.ssp")` mean one file.
class ProjectFiles : public nltest::Sandbox {
protected:
    std::string P(const std::string& name) const { return (work / name).string(); }
};

TEST_F(ProjectFiles, WholeFileHoldsEveryKeyAndReadsBack) {
    // The last two values are the simulator and the relative path. ProjectKeys further down takes
    // them the other way round, so the two initialiser lists cannot be copied into each other.
    WholeProjectFile v{"lpf", "/w/filt/lpf.sch", "/w/filt/", 1, ""};
    const std::time_t when = 1700000000;
    const std::string text = WholeProjectFileText(v, when);
    std::tm tm{};
    // DateCreated is written in local time. The expected date is worked out the same way, since a
    // fixed string would hold in one time zone only.
    localtime_r(&when, &tm);
    char date[32];
    std::strftime(date, sizeof date, "%m/%d/%y %H:%M:%S", &tm);
    // The whole text is compared, so the order of the keys and the blank lines between sections
    // count too. A new file has an empty LastUpdated, which UpdateProjectKeys fills in later.
    EXPECT_EQ(text, std::string("[Project]\nProjectID=lpf\nProjectRelease=4.0\nProjectVersion=40\nDateCreated=") +
                        date +
                        "\nLastUpdated=\nTopLevelSchematic=/w/filt/lpf.sch\nSimulator=1\nLocation=/w/filt/\n"
                        "RelativePath=\n\n[Search Paths]\n\n\n[Setting]\n\n[Extra]\n\n");
    ASSERT_TRUE(SaveTextFile(P("lpf.ssp"), text));
    // The paths go into the file that already exists. The reads below then show that adding them
    // leaves the [Project] keys intact.
    ASSERT_TRUE(WriteSearchPaths(P("lpf.ssp"), {"/w/lib", "/w/filt"}));
    ProjectFileContents c;
    ASSERT_TRUE(ReadProjectFile(P("lpf.ssp"), &c));
    EXPECT_EQ(c.name, "lpf");
    EXPECT_TRUE(c.hasVersion);
    EXPECT_EQ(c.version, 40u);
    EXPECT_EQ(c.dateCreated, date);
    EXPECT_EQ(c.topLevel, "/w/filt/lpf.sch");
    EXPECT_TRUE(c.hasSimulator);
    EXPECT_EQ(c.simulator, 1u);
    EXPECT_EQ(c.location, "/w/filt/");
    EXPECT_EQ(ReadSearchPaths(P("lpf.ssp")), (std::vector<std::string>{"/w/lib", "/w/filt"}));
    EXPECT_EQ(ProjectKey(P("lpf.ssp"), "Project", "LastUpdated"), "");
}

TEST_F(ProjectFiles, WholeFileLosesNothing) {
    brvtest::FullFolder dev(256);
    const std::string file = dev.file("lpf.ssp");
    brvtest::WriteAll(file, "[Project]\nProjectID=earlier\n");
    // The file holds an earlier project first, so there is something to lose. The write is handed
    // over as a callable that reports its success, which lets the helper run it under its faults.
    brvtest::ExpectFaultsLoseNothing(dev, file, [&] {
        return WriteWholeProjectFile(file, WholeProjectFile{"lpf", "/w/filt/lpf.sch", "/w/filt/", 1, ""});
    });
}

TEST_F(ProjectFiles, UpdateRewritesTheKeysAndLeavesTheRest) {
    // The file starts with one key that gets replaced, two that the update does not know, and
    // three search paths. Two new paths overwrite SearchPath0 and SearchPath1 only, so
    // SearchPath2=c remains and the list reads back as x, y, c.
    Write("p.ssp",
          "[Project]\nProjectID=old\nOwner=someone\nFatalPath=/x\n[Search Paths]\nSearchPath0=a\n"
          "SearchPath1=b\nSearchPath2=c\n");
    ProjectKeys k{"p", "01/02/03 04:05:06", "/w/p.sch", "/w/", "../s/", 1};
    // The time passed last becomes LastUpdated, while DateCreated is taken from the keys as it
    // stands. Keys absent from the file, such as Location, are added.
    ASSERT_TRUE(UpdateProjectKeys(P("p.ssp"), k, {"x", "y"}, 1700000000));
    const std::string f = P("p.ssp");
    for (const auto& [key, value] :
         std::vector<std::pair<const char*, std::string>>{{"ProjectID", "p"},
                                                          {"ProjectRelease", "4.0"},
                                                          {"ProjectVersion", "40"},
                                                          {"DateCreated", "01/02/03 04:05:06"},
                                                          {"LastUpdated", ProjectDateTime(1700000000)},
                                                          {"TopLevelSchematic", "/w/p.sch"},
                                                          {"Simulator", "1"},
                                                          {"Location", "/w/"},
                                                          {"RelativePath", "../s/"},
                                                          {"Owner", "someone"},
                                                          {"FatalPath", "/x"}}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(ProjectKey(f, "Project", key), value);
    }
    // Paths with higher numbers stay as they were.
    EXPECT_EQ(ReadSearchPaths(f), (std::vector<std::string>{"x", "y", "c"}));
}

TEST_F(ProjectFiles, HandMadeFileWithMissingAndUnknownKeys) {
    // This is longer than the longest line the reader keeps. It stands on an unknown key just
    // before [Search Paths], so the checks below also show that the sections after it are still
    // found.
    const std::string longValue(700, 'x');
    // The second projectid, indented and in lower case, must not replace the first. SearchPath1 is
    // missing on purpose, so the list stops after /a and never reaches /c.
    Write("h.ssp",
          "; made by hand\n[Project]\nProjectID=hand\nColour=blue\n projectid=ignored\n"
          "TopLevelSchematic=   /w/hand.sch\nSimulator=abc\nLocation=  /w/\nUnknown=" +
              longValue +
              "\n[Search Paths]\nSearchPath0=/a\nSearchPath2=/c\n"
              "[MRU List]\n/w/hand.sch=0,1,2\n[Extra]\n/w/other.sym=1\nnoequals\n");
    ProjectFileContents c;
    ASSERT_TRUE(ReadProjectFile(P("h.ssp"), &c));
    EXPECT_EQ(c.name, "hand");
    EXPECT_FALSE(c.hasVersion);
    EXPECT_FALSE(c.hasSimulator);  // no number after the key
    // Blanks between "=" and the value are dropped, here and for Location.
    EXPECT_EQ(c.topLevel, "/w/hand.sch");
    EXPECT_EQ(c.location, "/w/");
    EXPECT_TRUE(c.dateCreated.empty());
    // Every line after "[MRU List]" is an entry: the part before "=", unless it is a section.
    EXPECT_EQ(c.reopen, (std::vector<std::string>{"/w/hand.sch", "/w/other.sym", "noequals"}));
    // A gap ends the search paths.
    EXPECT_EQ(ReadSearchPaths(P("h.ssp")), std::vector<std::string>{"/a"});
    // The session project's simulator is not taken.
    Write("s.ssp", "[Project]\nProjectID=%session\nSimulator=1\n");
    // The third argument is false here and left out elsewhere. With it the file's Simulator=1 is
    // read past and hasSimulator stays false.
    ASSERT_TRUE(ReadProjectFile(P("s.ssp"), &c, false));
    EXPECT_FALSE(c.hasSimulator);
}

TEST_F(ProjectFiles, LongValuesAreCut) {
    const std::string path(300, 'p');
    Write("l.ssp", "[Search Paths]\nSearchPath0=" + path + "\n[Project]\nProjectID=" + std::string(700, 'n') + "\n");
    // A search path keeps at most 259 characters, so 41 of the 300 are lost.
    EXPECT_EQ(ReadSearchPaths(P("l.ssp")).at(0), path.substr(0, 259));
    ProjectFileContents c;
    ASSERT_TRUE(ReadProjectFile(P("l.ssp"), &c));
    // For project keys the limit applies to the whole line, key included: 599 characters less the
    // 10 of "ProjectID=" leave 589 for the name.
    EXPECT_EQ(c.name.size(), 599u - std::string("ProjectID=").size());
}

TEST_F(ProjectFiles, ImportedSchematicProject) {
    // Only a file path and a location go in. The name comes from the file's base name, and the
    // top-level schematic is the location plus that name plus ".sch".
    ASSERT_TRUE(WriteNewProjectFile(P("lpf.ssp"), "/work/filt/"));
    ProjectFileContents c;
    ASSERT_TRUE(ReadProjectFile(P("lpf.ssp"), &c));
    EXPECT_EQ(c.name, "lpf");
    EXPECT_EQ(c.topLevel, "/work/filt/lpf.sch");
    EXPECT_EQ(c.simulator, 0u);
    EXPECT_EQ(c.location, "/work/filt/");
    // The location also becomes the only search path, without its closing slash.
    EXPECT_EQ(ReadSearchPaths(P("lpf.ssp")), std::vector<std::string>{"/work/filt"});
}

TEST(ProjectPaths, RelativePathOfTheTopLevelSchematic) {
    // The result climbs from location to the deepest common folder and then goes down to dir. For
    // /w/sch seen from /w/prj/ the common folder is /w, so one "../" and then "sch/". An empty
    // result has two meanings: the same folder, or no relative path at all because the drives
    // differ.
    const struct {
        const char *dir, *location, *relative;
    } cases[] = {
        {"/w/prj", "/w/prj/", ""},         {"/w/prj/sch", "/w/prj/", "sch/"},
        {"/w/sch", "/w/prj/", "../sch/"},  {"/W/Sch/", "/w/PRJ/a/", "../../Sch/"},  // folders compare without case
        {"/x/y", "/w/prj/", "../../x/y/"}, {"c:\\a\\b", "d:\\a\\", ""},             // another drive
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dir);
        EXPECT_EQ(RelativePath(c.dir, c.location), c.relative);
    }
}

TEST(TreeFileForm, RootNodesAndFileList) {
    // Lines before the "~" root are passed over, and so are the blank lines between the nodes and
    // the file list. Nodes are kept in file order, because the level alone does not tell which
    // node is the parent.
    const TreeFile t = ParseTreeFile({"header line", "~ top (/w/top.sch)", "  1 amp (A1 <-> /w/amp.sch)",
                                      "  2. stage (S1 <-> /w/stage.sch)", "  1 amp (A2 <-> /w/amp.sch)", "", "   ",
                                      "Schematic: /w/top.sch", "Symbol: /w/amp.sym", "Schematic: /w/amp.sch (1)",
                                      "Symbol: /w/two.sym", "Other: x", "Schematic: /w/late.sch"});
    ASSERT_TRUE(t.hasRoot);
    EXPECT_EQ(t.rootName, "top");
    EXPECT_EQ(t.rootPath, "/w/top.sch");
    ASSERT_EQ(t.nodes.size(), 3u);
    EXPECT_EQ(t.nodes[1].level, 2);
    EXPECT_EQ(t.nodes[1].name, "stage");
    EXPECT_EQ(t.nodes[1].nameInParent, "S1");
    EXPECT_EQ(t.nodes[1].path, "/w/stage.sch");
    // Each "Schematic:" line opens an entry and the "Symbol:" lines after it belong to that entry,
    // so two.sym goes with amp.sch. The late.sch line comes after the end of the list and is not
    // counted.
    ASSERT_EQ(t.files.size(), 2u);  // "Other:" ends the list
    EXPECT_EQ(t.files[0].symbols, std::vector<std::string>{"/w/amp.sym"});
    EXPECT_EQ(t.files[1].schematic, "/w/amp.sch");
    // The "(1)" after the path is split off into upgrade, which is why the path above compares
    // equal without it.
    EXPECT_EQ(t.files[1].upgrade, 1);
    // The writer's lines read back.
    const TreeNode n{3, "leaf", "L7", "/w/leaf.sch"};
    // The level is written as a number followed by one dot fewer than the level: none for 1, one
    // for 2, two for 3.
    EXPECT_EQ(NodeLine(n), "  3.. leaf (L7 <-> /w/leaf.sch)");
    const TreeFile back = ParseTreeFile({RootLine("r", "/w/r.sch"), NodeLine(n)});
    ASSERT_EQ(back.nodes.size(), 1u);
    EXPECT_EQ(back.nodes[0].name, "leaf");
    EXPECT_EQ(back.nodes[0].level, 3);
}

TEST(TreeFileForm, WithoutARootThereIsNoTree) {
    // A file list alone is not enough: without a "~" line hasRoot stays false.
    EXPECT_FALSE(ParseTreeFile({"no root", "Schematic: /w/a.sch"}).hasRoot);
    EXPECT_FALSE(ParseTreeFile({" ~ top (/w/top.sch)"}).hasRoot);  // a blank first gives up
    EXPECT_FALSE(ParseTreeFile({}).hasRoot);
    // The fallback has no line end and names the schematic by its base name.
    EXPECT_EQ(FallbackTreeText("/w/my.top.sch"), "~ my.top (/w/my.top.sch)");
    // The fallback must be readable by the same parser, and it gives a root without nodes.
    const TreeFile f = ParseTreeFile({FallbackTreeText("/w/lpf.sch")});
    EXPECT_TRUE(f.hasRoot);
    EXPECT_TRUE(f.nodes.empty());
}

TEST(RenameInFiles, OnlyTheNameOfItsOwnInTheRecordsThatNameFiles) {
    // Names change only in use, w and l records, and only where the name stands whole: a blank, a
    // dot or the line end may follow it. So amp.A1.in becomes amp1.A1.in, while amp2, amp_x, (amp)
    // and amp=1 stay. The new name is put in as given, whatever the case of the one found.
    const struct {
        const char *line, *renamed;
    } cases[] = {
        {"use amp 90 14 100 0 A1", "use amp1 90 14 100 0 A1"},
        {"use AMP.sch 1 2", "use amp1.sch 1 2"},  // found without case
        {"w 60 4 100 0 n1 amp.A1.in 50 0 80 0 two.B1.out", "w 60 4 100 0 n1 amp1.A1.in 50 0 80 0 two.B1.out"},
        {"l 100 7 0 0 0 amp", "l 100 7 0 0 0 amp1"},
        {"  use amp amp", "  use amp1 amp1"},
        {"use preamp amp2 amp_x (amp) [amp] amp=1 amp`", "use preamp amp2 amp_x (amp) [amp] amp=1 amp`"},
        {"p 100 -20 50 0 1 MODEL:amp", "p 100 -20 50 0 1 MODEL:amp"},  // another record
        {"uses amp", "uses amp"},
        {"use amp\r", "use amp1\r"},  // a CR LF file keeps its line ends
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(ReplaceNameInText(std::string(c.line) + "\n", "amp", "amp1"), std::string(c.renamed) + "\n");
    }
    EXPECT_EQ(ReplaceNameInText("use amp", "amp", "amp1"), "use amp1");  // a last line without its end
}

TEST(RenameInFiles, WhoUsesWhomFromTheTree) {
    // The parent of a node is the nearest earlier node with a lower level. Thus the second amp, at
    // level 2, belongs to mid, and deep, at level 5 right after a level 3 line, belongs to stage.
    HierarchyMap map;
    map.Build(ParseTreeFile({"~ top (/w/top.sch)", "  1 amp (A1 <-> /w/amp.sch)", "  2. stage (S1 <-> /w/stage.sch)",
                             "  1 mid (M1 <-> /w/mid.sch)", "  2. amp (A2 <-> /w/amp.sch)",
                             "  3.. stage (S1 <-> /w/stage.sch)", "  5.... deep (D1 <-> /w/deep.sch)"}));
    // Paths are looked up without case, and parents come in the order of the tree. The root is
    // listed by its name, other parents by their path.
    EXPECT_EQ(map.GetParents("/W/AMP.SCH"), (std::vector<std::string>{"top", "/w/mid.sch"}));
    EXPECT_EQ(map.GetParents("/w/stage.sch"), std::vector<std::string>{"/w/amp.sch"});   // each parent once
    EXPECT_EQ(map.GetParents("/w/deep.sch"), std::vector<std::string>{"/w/stage.sch"});  // a gap hangs it below
    // The root has no parent, and a path that is not in the tree gives the same empty list.
    EXPECT_TRUE(map.GetParents("top").empty());
    EXPECT_TRUE(map.GetParents("/w/none.sch").empty());
}

TEST_F(ProjectFiles, RewritesTakeEffectTogetherOrNotAtAll) {
    brvtest::FullFolder dev(256);
    const std::string a = dev.file("a.sch"), b = dev.file("b.sch");
    brvtest::WriteAll(a, "use amp 1 2\n");
    brvtest::WriteAll(b, "use amp 3 4\n");
    // Both files are added before the one Commit, and a failed Add skips the Commit. Each call
    // starts with a fresh FileRewrites, so a failed attempt leaves nothing behind for the next.
    auto both = [&] {
        FileRewrites r;
        std::string failed;
        return r.Add(a, "amp", "amp1", &failed) && r.Add(b, "amp", "amp1", &failed) && r.Commit(&failed);
    };
    // With the folder full the new contents have no room, so both files must keep their old text.
    dev.Fill();
    EXPECT_FALSE(both());
    EXPECT_EQ(brvtest::ReadAll(a), "use amp 1 2\n");
    EXPECT_EQ(brvtest::ReadAll(b), "use amp 3 4\n");
    dev.Free();
    // The second file read-only: the first stays as it was too.
    fs::permissions(b, fs::perms::owner_read);
    EXPECT_FALSE(both());
    EXPECT_EQ(brvtest::ReadAll(a), "use amp 1 2\n");
    fs::permissions(b, fs::perms::owner_all);
    EXPECT_TRUE(both());
    EXPECT_EQ(brvtest::ReadAll(a), "use amp1 1 2\n");
    EXPECT_EQ(brvtest::ReadAll(b), "use amp1 3 4\n");
    // Neither the two failed attempts nor the successful one may leave a temporary file.
    EXPECT_EQ(brvtest::CountTemporaries(dev.path()), 0);
    const std::string c = dev.file("c.sch");
    brvtest::WriteAll(c, "[cell use]\nuse amp1 90 14 100 0 A1\nxform 0 100 0\n");
    // Renaming in a single file has to pass the same fault check as writing a whole project file.
    brvtest::ExpectFaultsLoseNothing(dev, c, [&] { return ReplaceNameInFile(c, "amp1", "amp2"); });
}

TEST(TransferReferences, TheWordANetlistLineNames) {
    // For .LIB the reference is the next word, with its quotes still on; PlanReferenceCopy takes
    // them off. Elsewhere it is what follows FILE=, in either case, up to the next blank.
    const struct {
        const char *line, *reference;
    } cases[] = {
        {".LIB \"C:\\lib\\x.lib\" nominal", "\"C:\\lib\\x.lib\""},
        {"  .LIB  /w/y.lib", "/w/y.lib"},
        {"S2P1 1 2 FILE=amp.s2p Z0=50", "amp.s2p"},
        {"NP1 1 0 file=data/f.s1p", "data/f.s1p"},
        {".LIB", ""},  // a line shorter than the cut names nothing
        {"X FILE=", ""},
        {"R1 1 2 R=50", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(NetlistReference(c.line), c.reference);
    }
}

TEST_F(ProjectFiles, TransferReferencesStayInTheTarget) {
    // src ends in a slash and dev does not, which is why the expected paths below add a slash
    // after dev but not after src.
    const std::string src = P("src/"), dev = P("dev"), target = "/t/";
    fs::create_directories(work / "src");
    fs::create_directories(work / "dev/parts");
    // sub/amp.s2p is not created, yet it gets a plan below: a relative reference is planned
    // without its file being there. A rooted one needs a file of its bare name in the source, so
    // /libs/x.lib passes thanks to src/x.lib.
    for (const char* f : {"src/amp.s2p", "src/x.lib", "dev/parts/p.s2p"}) Write(f, "x");
    const struct {
        const char* reference;
        std::string from, to;
        // True only when a relative path would climb out of the target: a/../../amp.s2p goes down
        // one folder and up two. A rooted path is also cut to its bare name but is not marked.
        bool flattened;
    } cases[] = {
        {"amp.s2p", src + "amp.s2p", "/t/amp.s2p", false},
        {"sub/amp.s2p", src + "sub/amp.s2p", "/t/sub/amp.s2p", false},  // keeps its folder below the target
        {"../up/amp.s2p", src + "../up/amp.s2p", "/t/amp.s2p", true},   // would leave the target
        {"a/../../amp.s2p", src + "a/../../amp.s2p", "/t/amp.s2p", true},
        {"\"/libs/x.lib\"", "/libs/x.lib", "/t/x.lib", false},  // a root: its bare name
        {"C:\\lib\\x.lib", "C:\\lib\\x.lib", "/t/x.lib", false},
        {"$KTPARTBANK/parts/p.s2p", dev + "/parts/p.s2p", "/t/p.s2p", false},
        {"/libs/none.lib", "", "", false},  // no file of that name in the source: skipped
        {"$KTPARTBANK/none.s2p", "", "", false},
        {"$KTPARTBANK", "", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reference);
        const auto plan = PlanReferenceCopy(c.reference, src, target, dev);
        // An empty from marks the rows that expect no plan, so there is nothing further to
        // compare.
        if (c.from.empty()) {
            EXPECT_FALSE(plan.has_value());
            continue;
        }
        ASSERT_TRUE(plan.has_value());
        EXPECT_EQ(plan->from, c.from);
        EXPECT_EQ(plan->to, c.to);
        EXPECT_EQ(plan->flattened, c.flattened);
    }
}

TEST(RulesCheckReports, TheCountAfterTheSummaryWhereverItStands) {
    // The number is read from the line after the one holding "QC/ERC", with the leading tab
    // skipped. If the marker is missing, the first line is passed over instead, so "no summary" is
    // followed by a count of 3.
    const struct {
        const char* report;
        long count;  // -1: cannot be read
    } cases[] = {
        {"Floating Input, instance: R1, port: a\n\t/w/res.sym\n\nQC/ERC: Mon Jan  1 10:00:00 2024: \n\t1 errors or "
         "warnings found, file: amp.sch\n",
         1},
        {"QC/ERC: Mon Jan  1 10:00:00 2024: \n\t12 errors or warnings found, file: a.sch\n", 12},  // at its start
        {"\nQC/ERC: x: \n\t0 errors or warnings found, file: a.sch\n", 0},
        {"no summary\n3 errors here\n", 3},  // examined from the start
        {"QC/ERC: x: \nerrors first\n", -1},
        {"QC/ERC: x: \n\tmany errors\n", -1},
        {"QC/ERC without a line end", -1},
        {"", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.report);
        const std::optional<long> n = ErcErrorCount(c.report);
        // A count that cannot be read comes back as an empty optional, not as 0, since 0 is a
        // valid result meaning no errors. It is turned into -1 here to fit the table.
        EXPECT_EQ(n ? *n : -1, c.count);
    }
    // Every ended line gives two entries, its trimmed text and a single blank, so three lines make
    // six entries. The text "last" has no line end and is not listed.
    EXPECT_EQ(ErcListLines("  Floating Input\n\tpath \n\nlast"),
              (std::vector<std::string>{"Floating Input", " ", "path", " ", "", " "}));
    EXPECT_TRUE(ErcListLines("\n").empty());  // at most one character left
    // Only the extension of the file name is replaced. In /w/amp.v2.sch that is the part after the
    // last dot, and the dot in the folder w.d does not count.
    for (const auto& [schematic, report] : std::vector<std::pair<std::string, std::string>>{
             {"/w/amp.sch", "/w/amp.erc"}, {"/w/amp.v2.sch", "/w/amp.v2.erc"}, {"/w.d/amp", "/w.d/amp.erc"}})
        EXPECT_EQ(ErcReportPath(schematic), report);
}

TEST(ToolArgumentVector, FlagsInTheirPlaces) {
    // All fields are filled once and stay the same for every row. What reaches the arguments is
    // decided by the flags, so the row with flags 0 gets only the library and the input.
    ToolRun r;
    r.library = "sch2wz";
    r.window = 4242;
    r.searchList = "/w+";
    r.output = "/w/p.sph";
    r.input = "/w/p.~PT/p.sch";
    // The library always comes first and the input last, with the extra words just before the
    // input. Values are joined to their option without a blank, as in -h4242. The third row gets
    // the window too, although kToolWindow is not among its flags.
    const struct {
        unsigned flags;
        std::vector<std::string> extra, argv;
    } cases[] = {
        {0, {}, {"sch2wz", "/w/p.~PT/p.sch"}},
        {kToolWindow | kToolPaths | kToolOutput, {}, {"sch2wz", "-h4242", "-p/w+", "-o/w/p.sph", "/w/p.~PT/p.sch"}},
        {kToolDebugLog | kToolPaths, {"-l", "-sh"}, {"sch2wz", "-h4242", "-p/w+", "-l", "-sh", "/w/p.~PT/p.sch"}},
        {kToolDebug | kToolQuiet | kToolWindow, {"-x"}, {"sch2wz", "-debug", "-h4242", "-d", "-x", "/w/p.~PT/p.sch"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        r.flags = c.flags;
        r.extra = c.extra;
        EXPECT_EQ(ToolArguments(r), c.argv);
    }
    // The log stands beside the input under the same base name; the debug log flag changes its
    // extension to .dbg.
    EXPECT_EQ(ToolLogPath("/w/p.~PT/p.sch", kToolPaths), "/w/p.~PT/p.log");
    EXPECT_EQ(ToolLogPath("/w/p.~PT/p.sch", kToolDebugLog), "/w/p.~PT/p.dbg");
}

TEST(ToolArgumentVector, SearchListRules) {
    SearchListParts p;
    p.p3 = "/inst/support/kvd";
    // These three folders close every list. They are found from p3 by replacing its last folder,
    // kvd, with bin. Each entry, the last one included, is followed by "+".
    const std::string udm =
        "/inst/support/bin/PellucaneUDM+/inst/support/bin/MarrowelUDM/compiled+"
        "/inst/support/bin/MarrowelUDM/MATLAB+";
    EXPECT_EQ(BuildSearchList(p), udm);  // never empty
    p.workDir = "/w/p.~PT";
    p.currentDir = "/w/sch";
    p.topLevelDir = "/W/SCH";  // the current directory once
    p.location = "/w/";
    p.projectPaths = {"/w/sch/", "/lib", "/lib"};  // the current one goes, other repeats stay
    // The order is work directory, current directory, top-level folder, location, project paths,
    // fixed folders. Comparison ignores case and a closing slash, so /W/SCH and /w/sch/ both count
    // as the current directory and are left out.
    EXPECT_EQ(BuildSearchList(p), "/w/p.~PT+/w/sch+/w+/lib+/lib+" + udm);
    p.location = "/w/sch/";  // the same as the schematic's folder
    p.topLevelDir = "/w/top";
    // Now the location repeats the current directory and drops out, while the top-level folder
    // differs and takes its place after it.
    EXPECT_EQ(BuildSearchList(p), "/w/p.~PT+/w/sch+/w/top+/lib+/lib+" + udm);
    // The editor's own library follows the project's paths; folders listed already stay once.
    p.editorPaths = {"/w/sch", "/LIB/", "/inst/support/kvd/lib/", "/w/top"};
    // Of the four editor folders only kvd/lib is new. /LIB/ matches the project's /lib, whose own
    // repeat still stays.
    EXPECT_EQ(BuildSearchList(p), "/w/p.~PT+/w/sch+/w/top+/lib+/lib+/inst/support/kvd/lib+" + udm);
}

TEST_F(ProjectFiles, TheEditorsSymbolFoldersFromItsOptions) {
    // The value of -p is either joined to it or the next word, and is split at "+". The entry "."
    // is dropped, while "~" and "~p3" come back unexpanded. A -p at the end has no value and gives
    // no folders, and -k is not taken for it.
    struct Case {
        std::vector<std::string> words;
        std::vector<std::string> folders;
    } cases[] = {
        {{"-p", ".+~+~p3/kvd/lib", "-k", ".+~"}, {"~", "~p3/kvd/lib"}},
        {{"-p~p3/kvd/lib+/own"}, {"~p3/kvd/lib", "/own"}},
        {{"+p3", "-k", "/k"}, {}},
        {{"-p"}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(SymbolPathOption(c.words), c.folders) << c.words[0];
}

TEST_F(ProjectFiles, WorkFilesMapBack) {
    const WorkFileMap map{{"/w/p.~PT/a.sch", "/src/a.sch"}};
    bool found = false;
    // The lookup ignores case, and the source path comes back as it was stored in the map.
    EXPECT_EQ(MapWorkFileBack(map, "/W/P.~PT/A.SCH", &found), "/src/a.sch");
    EXPECT_TRUE(found);
    // This file is not in the map, so the path is only guessed by taking out the .~PT folder. The
    // flag, still true from the call before, must be reset to tell the two apart.
    EXPECT_EQ(MapWorkFileBack(map, "/w/p.~PT/b.sch", &found), "/w/b.sch");
    EXPECT_FALSE(found);
    EXPECT_EQ(MapWorkFileBack(map, "/w/plain.sch", &found), "/w/plain.sch");
    EXPECT_EQ(WorkDirectoryFor("/w/", "p"), "/w/p.~PT");
    // Only the file name of the source is kept; its folder /src is recorded in the map alone.
    EXPECT_EQ(WorkFileOf("/w/p.~PT", "/src/a.sch"), "/w/p.~PT/a.sch");
    // Removing the work directory takes its files; the temporary directory is refused.
    fs::create_directories(work / "p.~PT");
    Write("p.~PT/a.sch", "x");
    EXPECT_TRUE(RemoveWorkDirectory(P("p.~PT")));
    EXPECT_FALSE(fs::exists(work / "p.~PT"));
    // An empty name is refused as well, not taken for the current directory.
    EXPECT_FALSE(RemoveWorkDirectory(""));
    EXPECT_FALSE(RemoveWorkDirectory(TemporaryDirectory()));
    // Output files of a name go, its schematic stays.
    for (const char* f : {"n.ckt", "n.log", "n.sch", "n.xrdio", "nn.log"}) Write(f, "x");
    // The name must match the whole base name: n.xrdio goes, but nn.log, which merely begins with
    // the same letter, stays.
    DeleteOutputFiles(work.string() + "/", "n");
    EXPECT_FALSE(Exists("n.ckt"));
    EXPECT_FALSE(Exists("n.xrdio"));
    EXPECT_TRUE(Exists("n.sch"));
    EXPECT_TRUE(Exists("nn.log"));
}

TEST_F(ProjectFiles, ReadOnlyOutputsInTheirOrder) {
    EXPECT_EQ(ReadOnlyOutput(work.string() + "/", "p"), "");
    for (const char* f : {"p.log", "p.aud"}) {
        Write(f, "x");
        fs::permissions(work / f, fs::perms::owner_read);
    }
    // Both files are read-only, and only the first in the function's own order is reported. An
    // empty string means that no output stands in the way.
    EXPECT_EQ(ReadOnlyOutput(work.string() + "/", "p"), P("p.log"));
    for (const char* f : {"p.log", "p.aud"}) fs::permissions(work / f, fs::perms::owner_all);
}

TEST_F(ProjectFiles, SavingKeepsTheOldFileWhenItCannotWrite) {
    Write("keep.txt", "old");
    fs::permissions(work / "keep.txt", fs::perms::owner_read);
    // A failed save has to return false and leave the old text, so the caller can report it
    // without having lost the file.
    EXPECT_FALSE(SaveTextFile(P("keep.txt"), "new"));
    EXPECT_EQ(Read("keep.txt"), "old");
    fs::permissions(work / "keep.txt", fs::perms::owner_all);
    EXPECT_TRUE(SaveTextFile(P("keep.txt"), "new"));
    EXPECT_EQ(Read("keep.txt"), "new");
    // Missing folders are not created; the save fails.
    EXPECT_FALSE(SaveTextFile(P("no/such/dir/f.txt"), "x"));
    EXPECT_TRUE(FilesEqual(P("keep.txt"), P("keep.txt")));
    // A file that cannot be found counts as different, not as an error.
    EXPECT_FALSE(FilesEqual(P("keep.txt"), P("missing.txt")));
}

TEST(FileKinds, ExtensionsByKind) {
    const struct {
        int kind;
        const char* ext;
    } cases[] = {{0, nullptr}, {1, ".ssp"},  {6, ".st%"},   {7, nullptr},  {9, ".~PT"},  {10, ".ckt"},
                 {11, ".sph"}, {12, ".ckt"}, {13, nullptr}, {17, nullptr}, {18, ".scf"}, {19, nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        const char* got = ProjectOutputExtension(c.kind);
        // Some kinds have no extension and return a null pointer. It is replaced by "(none)" on
        // both sides, because a std::string must not be built from null.
        EXPECT_EQ(got ? std::string(got) : "(none)", c.ext ? std::string(c.ext) : "(none)");
    }
    // Case does not matter, but the name must match in full: the trailing blank in the last check
    // is enough to give -1.
    EXPECT_EQ(SimulatorIndexOfChoice("OSTRABEL"), 0);
    EXPECT_EQ(SimulatorIndexOfChoice("marrowel"), 1);
    EXPECT_EQ(SimulatorIndexOfChoice("Marrowel "), -1);
}

class SimulatorDescriptor : public ProjectFiles {
protected:
    // Writes the settings file that stands in for the registry, with the comma-separated list of
    // installed simulators. The key contains the running program's base name, so it has to be
    // built at run time. Each call sets a new list.
    void Installed(const std::string& list) {
        nltest::Put(tmp / "machine.reg", "[HKEY_LOCAL_MACHINE\\Software\\Tolvex\\Brevinor\\8.5\\" + ProgramBaseName() +
                                             "\\Template List]\n\"Simulator\"=\"" + list + "\"\n");
    }
};

TEST_F(SimulatorDescriptor, FieldsByNumberAndTheInstalledList) {
    Installed("Pellucane,Marrowel");
    // Index 5 has no simulator. All four of its fields must be empty, which the joined comparison
    // below checks at once.
    const CSimulatorInfo p(0), m(1), none(5);
    EXPECT_EQ(p.GetLibrary(), "sch2yq");
    EXPECT_EQ(p.GetExtension(), ".ckt");
    EXPECT_EQ(p.GetToolPrefix(), "kti");
    EXPECT_EQ(p.GetSimulatorName(), "Pellucane");
    EXPECT_EQ(m.GetLibrary(), "sch2wz");
    EXPECT_EQ(m.GetExtension(), ".sph");
    EXPECT_EQ(m.GetToolPrefix(), "fwk");
    EXPECT_EQ(m.GetSimulatorName(), "Marrowel");
    EXPECT_EQ(none.GetLibrary() + none.GetExtension() + none.GetToolPrefix() + none.GetSimulatorName(), "");
    Installed("Marrowel,Pellucane");
    // The position in the list matters: Pellucane is listed, but second, so simulator 0 counts as
    // not installed.
    EXPECT_EQ(CSimulatorInfo(0).GetSimulatorName(), "Not Installed");
    Installed("ostrabel");
    // Simulator 0 also answers to this second name, and the name comes back spelled as in the
    // list.
    EXPECT_EQ(CSimulatorInfo(0).GetSimulatorName(), "ostrabel");
    // Without the key the default comes back and nothing is made.
    fs::remove(tmp / "machine.reg");
    EXPECT_EQ(ReadProductSetting("Template List", "Simulator", "none"), "none");
    // Asking for a setting must not create the settings file as a side effect.
    EXPECT_FALSE(fs::exists(tmp / "machine.reg"));
}

}  // namespace

namespace {

TEST(LinkRecord, FieldsEndWithinTheirPlaces) {
    // A record of 1088 bytes without one NUL: every field ends at the end of its own place.
    const std::vector<unsigned char> full(prj::kLinkSize, 'x');
    // The places are 32, 32 and 1024 bytes, together 1088. One byte of each is kept for the NUL,
    // which gives the lengths 31, 31 and 1023 below.
    const LinkMessage m = ReadLinkMessage(full.data(), full.size());
    EXPECT_EQ(m.sender, std::string(31, 'x'));
    EXPECT_EQ(m.item, std::string(31, 'x'));
    EXPECT_EQ(m.argument, std::string(1023, 'x'));
    // A short poke: what was not received reads as zeros, never as what lay beyond it.
    const std::vector<unsigned char> bytes = WriteLinkMessage({"partner", "PROPERTY_UPDATE", "\\\\sch\\R1|R=5"});
    // Of 40 bytes the sender's place takes 32, so 8 are left for the item: PROPERTY_UPDATE is cut
    // to PROPERTY and the argument is empty.
    const LinkMessage cut = ReadLinkMessage(bytes.data(), 40);
    EXPECT_EQ(cut.sender, "partner");
    EXPECT_EQ(cut.item, "PROPERTY");
    EXPECT_EQ(cut.argument, "");
    EXPECT_EQ(ReadLinkMessage(bytes.data(), bytes.size()).argument, "\\\\sch\\R1|R=5");
    // A null pointer reads as an empty record even when the size given is not zero.
    EXPECT_EQ(ReadLinkMessage(nullptr, 10).item, "");
    // Written, a long text is cut to leave its NUL.
    const LinkMessage back =
        ReadLinkMessage(WriteLinkMessage({std::string(40, 's'), "I", std::string(2000, 'a')}).data(), prj::kLinkSize);
    // The 40 and 2000 characters are cut on writing, so neither text runs into the next place.
    EXPECT_EQ(back.sender, std::string(31, 's'));
    EXPECT_EQ(back.argument.size(), 1023u);
}

TEST(LinkRecord, TheLayoutCommandQuotesItsPathWhole) {
    // Backslashes become forward slashes inside the quoted path, and the blank after the closing
    // bracket is part of the command.
    EXPECT_EQ(AutoGenerateCommand("C:\\a\\b.ckt"), "(ddegen \"C:/a/b.ckt\") ");
    EXPECT_EQ(AutoGenerateCommand("/w/my lpf.ckt"), "(ddegen \"/w/my lpf.ckt\") ");
    // A quote inside the path would end the quoted text early and make the rest part of the
    // command, so no command is returned.
    EXPECT_FALSE(AutoGenerateCommand("/w/x\") (command \"y.ckt").has_value());
}

}  // namespace
