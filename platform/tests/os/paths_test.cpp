/*
 * Tests path handling from plain text operations up to lookups on disk that ignore case, the
 * choice of a file to write, the user's folders and the calls that fill buffers the Windows way.
 * The PathText test touches no files, while the Paths tests build their folders under the
 * temporary root of TempHome. Many checks give a path in the wrong case or with backslashes and
 * expect the spelling found on disk, so they need a file system that tells case apart.
 */
#include "plat/paths.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>

#include "plat/casename.h"
#include "plat/messages.h"
#include "plat/msgbox.h"

#include "os_fixture.h"

using namespace plat;

namespace {

class Paths : public TempHome {};

TEST(PathText, NormalizeAndPieces) {
    // The drive letter goes, backslashes turn into slashes and doubled separators become one. A
    // separator at the end is kept, as the next check shows.
    EXPECT_EQ(NormalizePath("c:\\a\\\\b/c"), "/a/b/c");
    EXPECT_EQ(NormalizePath("a//b\\"), "a/b/");
    // Cuts at the last separator of either kind and leaves the rest as written, so the backslash
    // survives. The root keeps its slash, and a bare name has no folder.
    EXPECT_EQ(PathDirectory("a\\b/c.txt"), "a\\b");
    EXPECT_EQ(PathDirectory("/x"), "/");
    EXPECT_EQ(PathDirectory("name"), "");
    EXPECT_EQ(PathFileName("a\\b/c.txt"), "c.txt");
    // The dot belongs to the folder, so the file has no extension. With several dots in the name
    // the last one counts, and case is kept.
    EXPECT_EQ(PathExtension("dir.v1/file"), "");
    EXPECT_EQ(PathExtension("a/file.tar.GZ"), ".GZ");
    EXPECT_EQ(PathJoin("a/", "b"), "a/b");
    EXPECT_EQ(PathJoin("a", "b"), "a/b");
    EXPECT_EQ(PathJoin("", "b"), "b");
    EXPECT_TRUE(PathIsAbsolute("\\x"));
    EXPECT_TRUE(PathIsAbsolute("c:\\x"));
    EXPECT_FALSE(PathIsAbsolute("x/y"));
}

TEST_F(Paths, CaseInsensitiveFallback) {
    ::mkdir((root + "/Alpha").c_str(), 0755);
    ::mkdir((root + "/Alpha/Beta").c_str(), 0755);
    WriteText(root + "/Alpha/Beta/File.TXT", "x");
    EXPECT_EQ(FindPathNoCase(root + "\\alpha\\BETA\\file.txt"), root + "/Alpha/Beta/File.TXT");
    // A search gives an empty string when the last part is missing. ResolvePath below keeps the
    // missing name and corrects the folder before it, so its result can be used to create a file;
    // with no such folder the path comes back as given.
    EXPECT_EQ(FindPathNoCase(root + "/alpha/missing.txt"), "");
    EXPECT_EQ(ResolvePath(root + "/ALPHA/new.txt"), root + "/Alpha/new.txt");
    EXPECT_EQ(ResolvePath(root + "/nowhere/new.txt"), root + "/nowhere/new.txt");
    EXPECT_TRUE(FileExists(root + "/alpha/beta/FILE.txt"));
    EXPECT_FALSE(FileExists(root + "/alpha/beta"));
    EXPECT_TRUE(DirectoryExists(root + "\\ALPHA\\beta"));
    EXPECT_FALSE(DirectoryExists(root + "/alpha/beta/file.txt"));
}

// A writer writes the name given, in the folder found without case; a file of that name in
// another case is its twin, replaced only when the user agrees.
TEST_F(Paths, AWriterWritesTheNameGivenAndAsksBeforeItsTwin) {
    ::mkdir((root + "/Alpha").c_str(), 0755);
    WriteText(root + "/Alpha/F.x", "twin");
    WriteText(root + "/Alpha/g.x", "own");
    // On disk are F.x and g.x. Giving f.x keeps that spelling and reports F.x as the twin; giving
    // F.x has no twin, as that is the very file. A missing folder leaves the path as it was.
    struct {
        std::string given, path, twin;
    } cases[] = {
        {root + "/alpha/f.x", root + "/Alpha/f.x", root + "/Alpha/F.x"},
        {root + "/alpha/F.x", root + "/Alpha/F.x", ""},  // the very name
        {root + "/alpha/g.x", root + "/Alpha/g.x", ""},
        {root + "/alpha/new.x", root + "/Alpha/new.x", ""},
        {root + "/nowhere/f.x", root + "/nowhere/f.x", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        EXPECT_EQ(WritePath(c.given), c.path);
        EXPECT_EQ(CaseTwin(c.given), c.twin);
    }
    ModalRecorder boxes;
    boxes.answers = {IDCANCEL};
    CaseTarget refused(root + "/alpha/f.x");
    EXPECT_FALSE(refused.Claim(nullptr, "Cap"));
    // The refusal is remembered: the second call returns it without another box, so the request
    // count stays at 1.
    EXPECT_FALSE(refused.Claim(nullptr, "Cap")) << "asked once";
    ASSERT_EQ(boxes.requests.size(), 1u);
    EXPECT_EQ(boxes.requests[0].text, root + "/Alpha/F.x\nThis file already exists.\n\nReplace existing file?");
    // Cancel is the default button, so a run that nobody answers does not replace the file.
    EXPECT_EQ(DefaultMessageBoxAnswer(boxes.requests[0].type), IDCANCEL);
    EXPECT_EQ(ReadText(root + "/Alpha/F.x"), "twin");
    boxes.answers = {IDOK};
    // A new object is needed to be asked again, since the first one holds on to its refusal.
    CaseTarget agreed(root + "/alpha/f.x");
    EXPECT_TRUE(agreed.Claim(nullptr, "Cap"));
    // Claim has renamed F.x to f.x with its contents, so the writer replaces one file and does not
    // leave two that differ in case.
    EXPECT_EQ(ReadText(root + "/Alpha/f.x"), "twin") << "the twin took the name given";
    EXPECT_FALSE(std::filesystem::exists(root + "/Alpha/F.x"));
    // The name is there exactly as given, so there is no twin and no question; the count of 2
    // below confirms it.
    EXPECT_TRUE(CaseTarget(root + "/alpha/g.x").Claim(nullptr, "Cap"));
    EXPECT_EQ(boxes.requests.size(), 2u);
}

TEST_F(Paths, LookupsWithoutCaseFollowTheFolder) {
    // Lookups in a folder that stays as it is come from one listing; each change to the folder,
    // however soon after a lookup, is seen by the next one.
    ::mkdir((root + "/Many").c_str(), 0755);
    for (int i = 0; i < 200; ++i) WriteText(root + "/Many/Cell" + std::to_string(i) + ".sch", "x");
    // Dated a second back: a folder nobody has changed since its listing was read.
    const timespec past[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 1, 0}};
    // UTIME_OMIT leaves the access time alone; the modification time is what moves.
    ASSERT_EQ(::utimensat(AT_FDCWD, (root + "/Many").c_str(), past, 0), 0);
    // Each round ends with the folder's names as they began, so the same steps can run again on a
    // listing that has already been used.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(FindPathNoCase(root + "/many/CELL7.SCH"), root + "/Many/Cell7.sch");
        // Asked just before the file is created, so a remembered miss would make the next lookup
        // fail.
        EXPECT_EQ(FindPathNoCase(root + "/many/cell7.dsn"), "");
        WriteText(root + "/Many/Cell7.DSN", "x");
        EXPECT_EQ(FindPathNoCase(root + "/many/cell7.dsn"), root + "/Many/Cell7.DSN");
        ::unlink((root + "/Many/Cell7.DSN").c_str());
        EXPECT_EQ(FindPathNoCase(root + "/many/cell7.dsn"), "");
        ::rename((root + "/Many/Cell7.sch").c_str(), (root + "/Many/Seven.sch").c_str());
        // A rename has to show on both sides: the old name is gone and the new one is found.
        EXPECT_EQ(FindPathNoCase(root + "/many/CELL7.SCH"), "");
        EXPECT_EQ(FindPathNoCase(root + "/many/SEVEN.SCH"), root + "/Many/Seven.sch");
        ::rename((root + "/Many/Seven.sch").c_str(), (root + "/Many/Cell7.sch").c_str());
    }
}

TEST_F(Paths, UserFolders) {
    EXPECT_EQ(UserHomeFolder(), home);
    EXPECT_EQ(UserConfigFolder(), config);
    EXPECT_EQ(WindowsDirectory(), config);
    ::unsetenv("BREVINOR_CONFIG_HOME");
    ::setenv("XDG_CONFIG_HOME", (root + "/xdg").c_str(), 1);
    // The program's own variable, unset just above, comes first and is used as it is.
    // XDG_CONFIG_HOME is next and gets a subfolder, and without either the folder lies under
    // .config in the home.
    EXPECT_EQ(UserConfigFolder(), root + "/xdg/brevinor");
    ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(UserConfigFolder(), home + "/.config/brevinor");
}

TEST_F(Paths, BuffersAsWindowsFillsThem) {
    char small[4];
    UINT need = GetWindowsDirectory(small, sizeof small);
    // A buffer that is too small returns the size needed with the NUL; a call that fits returns
    // the length without it.
    EXPECT_EQ(need, config.size() + 1);
    char big[512];
    EXPECT_EQ(GetWindowsDirectory(big, sizeof big), config.size());
    EXPECT_EQ(std::string(big), config);
    ::setenv("BRV_PATHS_TEST", "value", 1);
    EXPECT_EQ(GetEnvironmentVariable("BRV_PATHS_TEST", big, sizeof big), 5u);
    // "value" has 5 characters, so the 3-byte buffer gets 6 as the answer, while the call above
    // returned 5. A variable that is not set gives 0.
    EXPECT_EQ(GetEnvironmentVariable("BRV_PATHS_TEST", small, 3), 6u);
    EXPECT_EQ(GetEnvironmentVariable("BRV_NOT_SET_ANYWHERE", big, sizeof big), 0u);
    ::setenv("TMPDIR", root.c_str(), 1);
    GetTempPath(sizeof big, big);
    // The temporary folder comes back with a slash at its end, so a file name can be added
    // directly.
    EXPECT_EQ(std::string(big), root + "/");
}

TEST_F(Paths, ProgramAndCurrentDirectory) {
    EXPECT_EQ(PathDirectory(ProgramPath()), ProgramFolder());
    EXPECT_TRUE(FileExists(ProgramPath()));
    ::mkdir((root + "/Work").c_str(), 0755);
    char before[1024];
    GetCurrentDirectory(sizeof before, before);
    // Given with a backslash and in the wrong case; the directory reported afterwards has the
    // spelling on disk.
    ASSERT_TRUE(SetCurrentDirectory((root + "\\work").c_str()));
    char now[1024];
    GetCurrentDirectory(sizeof now, now);
    EXPECT_EQ(std::string(now), root + "/Work");
    // Goes back before TearDown deletes the folder the process would otherwise be standing in.
    EXPECT_TRUE(SetCurrentDirectory(before));
}

}  // namespace
