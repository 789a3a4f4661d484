#include "plat/profile.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <chrono>

#include <cstring>
#include <thread>
#include <vector>

#include "os_fixture.h"

using namespace plat;

namespace {

class Profile : public TempHome {
protected:
    void SetUp() override {
        TempHome::SetUp();
        file = root + "/test.ini";
    }
    std::string Get(const char* sec, const char* key, const char* def = "", DWORD size = 256) {
        std::vector<char> buf(size + 1, 'X');
        DWORD n = GetPrivateProfileString(sec, key, def, buf.data(), size, file.c_str());
        EXPECT_EQ(n, std::strlen(buf.data()));
        return std::string(buf.data(), n);
    }
    // A NUL-separated list as one text with '|' between the names.
    std::string List(const char* sec, DWORD size, DWORD* count = nullptr) {
        std::vector<char> buf(size + 1, 'X');
        DWORD n = GetPrivateProfileString(sec, nullptr, "", buf.data(), size, file.c_str());
        if (count) *count = n;
        // Two NULs end the list: the last name's and the list's own (after a cut name, both follow it).
        EXPECT_EQ(buf[n], 0);
        if (n + 2 == size) {
            EXPECT_EQ(buf[n + 1], 0);
        } else if (n > 0) {
            EXPECT_EQ(buf[n - 1], 0);
        }
        std::string s(buf.data(), n);
        for (char& c : s)
            if (c == 0) c = '|';
        return s;
    }
    std::string file;
};

TEST_F(Profile, ReadsNamesWithoutCaseTrimsAndUnquotes) {
    WriteText(file,
              "; comment\r\n"
              "[Main]\r\n"
              "  Name  =  plain value  \r\n"
              "Quoted=\"  kept blanks  \"\r\n"
              "name=second\r\n"
              "Half=\"open\r\n"
              "[main]\r\n"
              "Other=in second section\r\n");
    EXPECT_EQ(Get("MAIN", "NAME"), "plain value");
    EXPECT_EQ(Get("main", "quoted"), "  kept blanks  ");
    EXPECT_EQ(Get("Main", "Half"), "\"open");
    // First section of a name wins.
    EXPECT_EQ(Get("Main", "Other", "none"), "none");
}

TEST_F(Profile, DefaultsForMissingFileSectionAndKey) {
    EXPECT_EQ(Get("S", "K", "  dflt  "), "dflt");
    WriteText(file, "[S]\nK=v\n");
    EXPECT_EQ(Get("T", "K", "d"), "d");
    EXPECT_EQ(Get("S", "J", nullptr), "");
    EXPECT_EQ(GetPrivateProfileInt("S", "J", -3, file.c_str()), UINT(-3));
}

TEST_F(Profile, IntegerReader) {
    WriteText(file, "[N]\na=42\nb=-7\nc=+5\nd=12abc\ne=abc\nf=0x1f\ng=\n");
    struct {
        const char* key;
        int def;
        UINT want;
    } cases[] = {
        {"a", 9, 42}, {"b", 9, UINT(-7)}, {"c", 9, 5}, {"d", 9, 12},
        {"e", 9, 0},  {"f", 9, 0},        {"g", 9, 9}, {"missing", 9, 9},
    };
    for (auto& c : cases) EXPECT_EQ(GetPrivateProfileInt("N", c.key, c.def, file.c_str()), c.want) << c.key;
}

TEST_F(Profile, ValueLongerThanBufferIsCut) {
    WriteText(file, "[S]\nK=abcdefghij\n");
    EXPECT_EQ(Get("S", "K", "", 5), "abcd");
    EXPECT_EQ(Get("S", "K", "", 1), "");
    EXPECT_EQ(Get("S", "Missing", "defaultlong", 4), "def");
}

TEST_F(Profile, SectionAndKeyLists) {
    WriteText(file, "[One]\na=1\n;hidden=1\nb=2\n[Two]\n[Three]\nc=3\n");
    EXPECT_EQ(List(nullptr, 100), "One|Two|Three|");
    EXPECT_EQ(List("one", 100), "a|b|");
    EXPECT_EQ(List("Two", 100), "");
    EXPECT_EQ(List("Nowhere", 100), "");
    // Too short: the last name is cut and the list ends with two NULs; size - 2 comes back.
    DWORD n = 0;
    EXPECT_EQ(List(nullptr, 7, &n), "One|T");
    EXPECT_EQ(n, 5u);
    char sections[64];
    DWORD m = GetPrivateProfileSectionNames(sections, sizeof sections, file.c_str());
    EXPECT_EQ(m, 14u);
}

TEST_F(Profile, WriteCreatesFileAndSectionAndKeepsOtherLines) {
    ASSERT_TRUE(WritePrivateProfileString("First", "Key", "v1", file.c_str()));
    EXPECT_EQ(ReadText(file), "[First]\nKey=v1\n");
    WriteText(file, "; top comment\r\n[First]\r\nKEY=old\r\n; inner\r\nkeep=1\r\n\r\n[Other]\r\nx=y\r\n");
    ASSERT_TRUE(WritePrivateProfileString("first", "key", "new", file.c_str()));
    ASSERT_TRUE(WritePrivateProfileString("FIRST", "added", "2", file.c_str()));
    ASSERT_TRUE(WritePrivateProfileString("Third", "z", "3", file.c_str()));
    EXPECT_EQ(ReadText(file),
              "; top comment\n[First]\nKEY=new\n; inner\nkeep=1\nadded=2\n\n[Other]\nx=y\n\n[Third]\nz=3\n");
}

TEST_F(Profile, NullValueDeletesKeyAndNullKeyDeletesSection) {
    WriteText(file, "[A]\nk=1\nj=2\n[B]\nm=3\n[a]\nk=4\n");
    ASSERT_TRUE(WritePrivateProfileString("a", "K", nullptr, file.c_str()));
    EXPECT_EQ(Get("A", "k", "gone"), "gone");
    EXPECT_EQ(Get("A", "j"), "2");
    ASSERT_TRUE(WritePrivateProfileString("b", nullptr, nullptr, file.c_str()));
    EXPECT_EQ(ReadText(file), "[A]\nj=2\n[a]\nk=4\n");
    // Deleting from a file that is not there does not create it.
    std::string none = root + "/none.ini";
    EXPECT_TRUE(WritePrivateProfileString("A", "k", nullptr, none.c_str()));
    EXPECT_TRUE(WritePrivateProfileString("A", nullptr, nullptr, none.c_str()));
    EXPECT_FALSE(FileExists(none));
}

TEST_F(Profile, LineBreaksInNamesOrValuesAreRefused) {
    EXPECT_FALSE(WritePrivateProfileString("S", "k", "a\n[Evil]\nx=1", file.c_str()));
    EXPECT_FALSE(WritePrivateProfileString("S\n", "k", "v", file.c_str()));
    EXPECT_FALSE(FileExists(file));
}

TEST_F(Profile, BareNameLiesInWindowsDirectory) {
    ASSERT_TRUE(WritePrivateProfileString("S", "K", "v", "bare.ini"));
    EXPECT_EQ(ReadText(config + "/bare.ini"), "[S]\nK=v\n");
    char buf[16];
    EXPECT_EQ(GetPrivateProfileString("s", "k", "", buf, sizeof buf, "BARE.INI"), 1u);
    ASSERT_TRUE(WriteProfileString("Win", "Key", "7"));
    EXPECT_EQ(GetProfileInt("win", "key", 0), 7u);
    EXPECT_EQ(ReadText(config + "/win.ini"), "[Win]\nKey=7\n");
}

TEST_F(Profile, BackslashesAndFolderCaseFallBack) {
    ::mkdir((root + "/Sub").c_str(), 0755);
    WriteText(root + "/Sub/Mixed.ini", "[S]\nK=found\n");
    std::string winStyle = "c:" + root + "\\SUB\\mixed.INI";
    for (char& c : winStyle)
        if (c == '/') c = '\\';
    char buf[16];
    GetPrivateProfileString("S", "K", "", buf, sizeof buf, winStyle.c_str());
    EXPECT_STREQ(buf, "found");
    // A new file in a folder spelt in another case goes into that folder.
    ASSERT_TRUE(WritePrivateProfileString("S", "K", "v", (root + "/sub/new.ini").c_str()));
    EXPECT_TRUE(FileExists(root + "/Sub/new.ini"));
}

TEST_F(Profile, SectionReadAndReplace) {
    WriteText(file, "[S]\na = 1\n;c\nb=\"2\"\n[T]\nx=1\n");
    char buf[64];
    DWORD n = GetPrivateProfileSection("s", buf, sizeof buf, file.c_str());
    EXPECT_EQ(std::string(buf, n), std::string("a = 1\0b=\"2\"\0", 12));
    ASSERT_TRUE(WritePrivateProfileSection("S", "p=1\0q=2\0", file.c_str()));
    EXPECT_EQ(ReadText(file), "[S]\np=1\nq=2\n[T]\nx=1\n");
    EXPECT_EQ(ProfileString("S", "q", "", file.c_str()), "2");
}

TEST_F(Profile, FailedWriteKeepsTheOldFile) {
    const std::string old = "[S]\nK=old\n";
    WriteText(file, old);
    // A file size limit makes the write of the temporary fail, also for a privileged user.
    signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    small.rlim_cur = 12;
    setrlimit(RLIMIT_FSIZE, &small);
    BOOL ok = WritePrivateProfileString("S", "K", "a much longer value than before", file.c_str());
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, SIG_DFL);
    EXPECT_FALSE(ok);
    EXPECT_EQ(ReadText(file), old);
}

// Reads see every change another writer makes in place, also one that keeps the size and
// puts the old modification time back, and one made at once after a read.
TEST_F(Profile, ReadsSeeChangesMadeInPlace) {
    WriteText(file, "[S]\nK=aaa\n");
    struct stat first {};
    ASSERT_EQ(::stat(file.c_str(), &first), 0);
    // Until the file has settled (its last change a while back), so that the read is kept.
    const auto changed = [&] {
        struct stat st {};
        ::stat(file.c_str(), &st);
        return std::chrono::seconds(st.st_ctim.tv_sec) + std::chrono::nanoseconds(st.st_ctim.tv_nsec);
    }();
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::system_clock::now().time_since_epoch() - changed < std::chrono::milliseconds(60) &&
           std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(Get("S", "K"), "aaa");
    WriteText(file, "[S]\nK=bbb\n");
    const timespec times[2] = {first.st_atim, first.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    EXPECT_EQ(Get("S", "K"), "bbb");
    WriteText(file, "[S]\nK=123\n");
    EXPECT_EQ(GetPrivateProfileInt("S", "K", 7, file.c_str()), 123u);
    WriteText(file, "[S]\nK=456\n");
    EXPECT_EQ(GetPrivateProfileInt("S", "K", 7, file.c_str()), 456u);
    ::unlink(file.c_str());
    EXPECT_EQ(Get("S", "K", "gone"), "gone");
}

// A value written as it is already stored leaves the file as it was, line ends and all.
TEST_F(Profile, ValueAlreadyStoredIsNotWrittenAgain) {
    WriteText(file, "[S]\r\nK=v\r\nJ=1\r\n");
    struct stat before {
    }, after{};
    ASSERT_EQ(::stat(file.c_str(), &before), 0);
    ASSERT_TRUE(WritePrivateProfileString("s", "k", "v", file.c_str()));
    ASSERT_EQ(::stat(file.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(ReadText(file), "[S]\r\nK=v\r\nJ=1\r\n");
    ASSERT_TRUE(WritePrivateProfileString("S", "K", "w", file.c_str()));
    EXPECT_EQ(ReadText(file), "[S]\nK=w\nJ=1\n");
}

// In a read scope a file is looked at once; a write through these functions is seen by the next
// read, starts from the file as it is (another writer's change is kept), and the scope's end
// brings back reads of the file as it is now.
TEST_F(Profile, ReadScopeReusesItsLookUntilAWrite) {
    WriteText(file, "[S]\nK=1\n");
    {
        const ProfileReadScope scope;
        EXPECT_EQ(Get("S", "K"), "1");
        WriteText(file, "[S]\nK=1\nOther=x\n");
        EXPECT_EQ(Get("S", "Other", "none"), "none");
        {
            const ProfileReadScope inner;
            EXPECT_EQ(Get("S", "K"), "1");
        }
        ASSERT_TRUE(WritePrivateProfileString("S", "K", "2", file.c_str()));
        EXPECT_EQ(Get("S", "K"), "2");
        EXPECT_EQ(Get("S", "Other"), "x");
        WriteText(file, "[S]\nK=3\n");
        EXPECT_EQ(Get("S", "K"), "2");
    }
    EXPECT_EQ(Get("S", "K"), "3");
}

TEST_F(Profile, WriteIntoMissingFolderFails) {
    EXPECT_FALSE(WritePrivateProfileString("S", "K", "v", (root + "/no/such/dir.ini").c_str()));
}

}  // namespace
