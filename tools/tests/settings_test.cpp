// The user settings file: its path, the readers and writers, creation and stamp.
#include "../src/settings_values.h"
#include "kti_fixture.h"
#include "plat/menu.h"
#include "plat/profile.h"

namespace {

// Tests check what the Ini writers put on disk through the platform's own profile call, so a
// writer and a reader that share the same mistake can't hide it.
class KtiSettings : public KtiTest {
protected:
    std::string Value(const std::string& file, const char* sec, const char* key) {
        return plat::ProfileString(sec, key, "<none>", file.c_str());
    }
};

// The order matters: the first write has to happen while no home folder is set, and the second
// after SetHomeDir has pointed elsewhere.
TEST_F(KtiSettings, PathFromHomeDirOrWindowsDirectory) {
    // No key: the Windows directory (the user's configuration folder).
    EXPECT_TRUE(IniWriteInt("S", "K", 1));
    EXPECT_EQ(Value(config + "/brvt85.ini", "S", "K"), "1");
    // "Home Dir" of the user's key.
    std::string dir = home + "/brv";
    ::mkdir(dir.c_str(), 0755);
    // No call to SetINICktFileName follows, yet the next write lands in the new folder, so
    // SetHomeDir must also make the path be built again. A bare registry change does not do that,
    // as PathIsBuiltOnceUntilAskedAgain shows.
    SetHomeDir(dir);
    EXPECT_TRUE(IniWriteInt("S", "K", 2));
    EXPECT_EQ(Value(dir + "/brvt85.ini", "S", "K"), "2");
    EXPECT_EQ(IniReadInt("S", "K", 0, nullptr), 2);
}

// A Directories key without a "Home Dir" value is a different case from no key at all: the path
// does not fall back to the Windows directory.
TEST_F(KtiSettings, KeyWithoutHomeDirReadsNeitherFolder) {
    ::mkdir(config.c_str(), 0755);
    // Both candidate files hold K with different texts, so a wrong fallback would show which
    // folder was read instead of giving "dflt".
    WriteText(config + "/brvt85.ini", "[S]\nK=config\n");
    WriteText(home + "/brvt85.ini", "[S]\nK=home\n");
    plat::HKEY k = nullptr;
    EXPECT_EQ(plat::RegCreateKeyEx(plat::HKEY_CURRENT_USER, "Software\\Tolvex\\Brevinor\\8.5\\Directories", 0, nullptr,
                                   0, plat::KEY_ALL_ACCESS, nullptr, &k, nullptr),
              plat::ERROR_SUCCESS);
    plat::RegCloseKey(k);
    // The key was created directly in the registry, so the path has to be built again before the
    // reader can take notice of it.
    SetINICktFileName(nullptr);
    char buf[16];
    IniReadString("S", "K", "dflt", buf, sizeof buf);
    EXPECT_STREQ(buf, "dflt");
}

// The path is remembered after it is built. The value is switched from a to b behind its back: the
// first write still goes to a, and only the write after SetINICktFileName goes to b.
TEST_F(KtiSettings, PathIsBuiltOnceUntilAskedAgain) {
    std::string a = home + "/a", b = home + "/b";
    ::mkdir(a.c_str(), 0755);
    ::mkdir(b.c_str(), 0755);
    SetHomeDir(a);
    plat::HKEY k = nullptr;
    EXPECT_EQ(plat::RegOpenKeyEx(plat::HKEY_CURRENT_USER, "Software\\Tolvex\\Brevinor\\8.5\\Directories", 0,
                                 plat::KEY_ALL_ACCESS, &k),
              plat::ERROR_SUCCESS);
    // The size of a REG_SZ value counts the terminating null, hence the + 1.
    EXPECT_EQ(plat::RegSetValueEx(k, "Home Dir", 0, plat::REG_SZ, reinterpret_cast<const plat::BYTE*>(b.c_str()),
                                  plat::DWORD(b.size() + 1)),
              plat::ERROR_SUCCESS);
    plat::RegCloseKey(k);
    ASSERT_TRUE(IniWriteInt("S", "K", 1));
    EXPECT_TRUE(plat::FileExists(a + "/brvt85.ini"));
    // The argument does not become the file name: the next write still creates brvt85.ini, now in
    // b.
    SetINICktFileName("ignored");
    ASSERT_TRUE(IniWriteInt("S", "K", 1));
    EXPECT_TRUE(plat::FileExists(b + "/brvt85.ini"));
}

TEST_F(KtiSettings, NumbersTextsAndLongs) {
    ::mkdir(config.c_str(), 0755);
    // Each key stands for one form of number or text: hex, octal, signed decimal, a question mark,
    // digits with a tail, padding and a full 32-bit value. [Empty] is a section without keys.
    WriteText(config + "/brvt85.ini",
              "[N]\nhex=0x1f\noct=017\ndec=-12\nask=?\nint=42xyz\ntext=  padded  \nneg=0xffffffff\n[Empty]\n");
    int out = 0;
    // The prefix sets the base, so 0x1f is 31 and 017 is 1 * 8 + 7 = 15. A "?" gives the default
    // 77 just as a missing key does, and 0xffffffff wraps to -1 in 32 bits.
    struct {
        const char* key;
        int want;
    } longs[] = {
        {"hex", 31}, {"oct", 15}, {"dec", -12}, {"ask", 77}, {"missing", 77}, {"neg", -1},
    };
    for (auto& c : longs) {
        EXPECT_EQ(IniReadLong("N", c.key, 77, &out), c.want) << c.key;
        // The out parameter gets the same number as the return value, also when that number is the
        // default.
        EXPECT_EQ(out, c.want);
    }
    // Reading stops at the first character that is not a digit, so "42xyz" gives 42 and not the
    // default.
    EXPECT_EQ(IniReadInt("N", "int", 0, &out), 42);
    EXPECT_EQ(out, 42);
    EXPECT_EQ(IniReadInt("N", "missing", -4, nullptr), -4);
    // Eight bytes hold "padded" with its null, but cut the nine characters of "a default" to
    // seven, and the returned length is that of the cut text.
    char buf[8];
    EXPECT_EQ(IniReadString("N", "text", "", buf, sizeof buf), 6);
    EXPECT_STREQ(buf, "padded");
    EXPECT_EQ(IniReadString("N", "nothing", "a default", buf, sizeof buf), 7);
    // Section names match in any case, and a section without keys counts as not existing.
    EXPECT_TRUE(IniIsSectionExist("n"));
    EXPECT_FALSE(IniIsSectionExist("Empty"));
    EXPECT_FALSE(IniIsSectionExist("Missing"));

    // Longs are written as unpadded lower-case hex and ints as signed decimal. -1 therefore
    // becomes 0xffffffff on disk and must come back as -1.
    EXPECT_TRUE(IniWriteLong("W", "colour", 0xf0c8a4));
    EXPECT_TRUE(IniWriteLong("W", "all", -1));
    EXPECT_TRUE(IniWriteInt("W", "int", -5));
    EXPECT_TRUE(IniWriteString("W", "text", "a b"));
    std::string file = config + "/brvt85.ini";
    EXPECT_EQ(Value(file, "W", "colour"), "0xf0c8a4");
    EXPECT_EQ(Value(file, "W", "all"), "0xffffffff");
    EXPECT_EQ(IniReadLong("W", "all", 0, nullptr), -1);
    EXPECT_EQ(Value(file, "W", "int"), "-5");
    EXPECT_EQ(Value(file, "W", "text"), "a b");
}

TEST_F(KtiSettings, FloatsAndSwitches) {
    std::string file = root + "/values.ini";
    // The float ends in an extra E, the form the settings writers use, so the reader has to stop
    // after the exponent -05.
    WriteText(file, "[S]\nexact=TRUE\nlower=true\nmixed=True\nfloat=1.5E-05E\nbad=abc\n");
    struct {
        const char* key;
        bool exact, any;
    } switches[] = {
        {"exact", true, true},
        {"lower", false, true},
        {"mixed", false, true},
        {"missing", false, false},
    };
    for (auto& c : switches) {
        // The last argument picks the comparison: true accepts only the exact text "TRUE", false
        // accepts it in any case.
        EXPECT_EQ(kti::ReadSwitchFrom(file, "S", c.key, "FALSE", true), c.exact) << c.key;
        EXPECT_EQ(kti::ReadSwitchFrom(file, "S", c.key, "FALSE", false), c.any) << c.key;
    }
    // A missing key puts the default text through the same comparison, so the default is given as
    // a string and not as a bool.
    EXPECT_TRUE(kti::ReadSwitchFrom(file, "S", "missing", "TRUE", true));
    EXPECT_DOUBLE_EQ(kti::ReadFloatFrom(file, "S", "float", "0.0"), 1.5e-5);
    EXPECT_DOUBLE_EQ(kti::ReadFloatFrom(file, "S", "missing", "50.0"), 50.0);
    // The default stands in only for a missing key. A value that is present but not a number gives
    // 0.0, not 50.0.
    EXPECT_DOUBLE_EQ(kti::ReadFloatFrom(file, "S", "bad", "50.0"), 0.0);
    EXPECT_EQ(kti::ReadLongFrom(file, "S", "missing", 5), 5);
}

TEST_F(KtiSettings, FileOpenPathAndPickList) {
    // Both path calls return 0 when they work, whereas WriteINIPicklistCount returns true, so
    // their results can't be tested alike.
    EXPECT_EQ(IniWriteFileOpenPath("/data/circuits"), 0);
    char buf[300];
    EXPECT_EQ(IniReadFileOpenPath(buf), 0);
    EXPECT_STREQ(buf, "/data/circuits");
    EXPECT_EQ(ReadINIPicklistCount(), 0);
    EXPECT_TRUE(WriteINIPicklistCount(2));
    EXPECT_EQ(ReadINIPicklistCount(), 2);
    ASSERT_TRUE(IniWriteString("PickList", "PickList_2", "second.ckt"));
    EXPECT_EQ(GetPickList(2, 99, buf), buf);
    EXPECT_STREQ(buf, "second.ckt");
    // Entry 3 was never written, and the buffer still holds "second.ckt" from entry 2, so this
    // shows that a missing entry empties it.
    GetPickList(3, 0, buf);
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(INIAppendPickList(0), 1);
    EXPECT_EQ(INILoadPickList(0), 1);
}

TEST_F(KtiSettings, CreateWritesStampColoursAndFullSwitches) {
    plat::HWND frame = MakeWindow();
    // The frame has to be registered before SetupINIFile, which sends it settings and asks it for
    // the values it writes.
    ASSERT_EQ(InitializeKTITools(frame, 0), 1);
    // Replies are keyed by command code. The 4 for 1174 ends up as ToolType; for the switches, a
    // nonzero reply is written as TRUE and zero as FALSE.
    rec.answers = {{1174, 4}, {1168, 1}, {1167, 0}, {1166, 1}, {1231, 2}, {1233, 0}};
    std::string file = config + "/brvt85.ini";
    ASSERT_EQ(SetupINIFile(), 1);
    EXPECT_EQ(Value(file, "VERSION", "VERSION_STAMP"), "8.5");
    EXPECT_EQ(Value(file, "GraphicsColorSet", "GraphicsColor1"), "0xf0c8a4");
    // Trace colours are stored in pairs from number 24, trace n at 24 + 2n and the one after.
    // Sixteen traces fill 24 to 55, which puts the highlight colour at 56.
    EXPECT_EQ(Value(file, "GraphicsColorSet", "GraphicsColor24"), "0xff0000");
    EXPECT_EQ(Value(file, "GraphicsColorSet", "GraphicsColor55"), "0xffff00");
    EXPECT_EQ(Value(file, "GraphicsColorSet", "GraphicsColor56"), "0xffff");
    EXPECT_EQ(Value(file, "CustomColorSet", "CustomColor14"), "0xf0c8a4");
    EXPECT_EQ(Value(file, "CustomColorSet", "CustomColor16"), "0x0");
    EXPECT_EQ(Value(file, "Window", "ToolType"), "4");  // 3 first, then the front end's answer
    EXPECT_EQ(Value(file, "GlobalSettings", "FloatDataCursor"), "TRUE");
    EXPECT_EQ(Value(file, "EditorFont", "SaveFont"), "TRUE");
    EXPECT_EQ(Value(file, "Settings", "AutoMinimize"), "TRUE");
    EXPECT_EQ(Value(file, "Settings", "AutoReport"), "FALSE");
    EXPECT_EQ(Value(file, "Settings", "EnableVNA"), "TRUE");
    EXPECT_EQ(Value(file, "Settings", "ErrorBeep"), "FALSE");
    // The order is part of the check. The first fourteen codes come before the questions, and the
    // last six are those with a reply in rec.answers.
    EXPECT_EQ(Codes(), (std::vector<unsigned>{1176, 1177, 1178, 1159, 1161, 1162, 1160, 1164, 1157, 1175,
                                              1179, 1155, 1156, 1202, 1174, 1168, 1167, 1166, 1231, 1233}));
    // Setters carry their values.
    EXPECT_EQ(rec.got[2].lp, 0);
    // Entry 10 is code 1179 and carries the initial ToolType 3. It goes out before question 1174,
    // whose reply then replaces the 3 in the file.
    EXPECT_EQ(rec.got[10].lp, 3);
    // An existing file is only read.
    rec.got.clear();
    EXPECT_EQ(SetupINIFile(), 1);
    EXPECT_TRUE(rec.got.empty());
    EXPECT_EQ(SaveINIFile(), 1);
    EXPECT_EQ(Codes(), (std::vector<unsigned>{1180}));
}

TEST_F(KtiSettings, ReadOnlyHomeReportsTheFailure) {
    SetHomeDir(UnwritableHome());
    // The recorder is in place before the first failing call, so its count covers both calls: two
    // failures, but a single box.
    plat::ModalRecorder boxes;
    EXPECT_EQ(CreateINIFile(), 0);
    EXPECT_EQ(SetupINIFile(), 0);
    ASSERT_EQ(boxes.requests.size(), 1u);
    EXPECT_EQ(boxes.requests[0].text, "could not create .ini file");
    EXPECT_EQ(boxes.requests[0].caption, "Brevinor - ERROR");
    EXPECT_FALSE(IniWriteInt("S", "K", 1));
}

TEST_F(KtiSettings, CktFileOnlyWhenAbsent) {
    std::string file = config + "/brvt85.ini";
    ::mkdir(config.c_str(), 0755);
    WriteText(file, "[Mine]\nkeep=1\n");
    EXPECT_EQ(CreateCktINIFile(), 1);
    // An existing file is left byte for byte as it was, though it has none of the usual sections,
    // and the call still returns 1.
    EXPECT_EQ(ReadText(file), "[Mine]\nkeep=1\n");
    ::unlink(file.c_str());
    EXPECT_EQ(CreateCktINIFile(), 1);
    // Unlike SetupINIFile, this path writes zero for the colours checked here and leaves out the
    // version stamp and the editor font.
    EXPECT_EQ(Value(file, "GraphicsColorSet", "GraphicsColor1"), "0x0");
    EXPECT_EQ(Value(file, "GraphicsColorSet", "GraphicsColor56"), "0x0");
    EXPECT_EQ(Value(file, "Settings", "AutoDataLoad"), "FALSE");  // nothing answered
    EXPECT_EQ(Value(file, "VERSION", "VERSION_STAMP"), "<none>");
    EXPECT_EQ(Value(file, "EditorFont", "SaveFont"), "<none>");
}

TEST_F(KtiSettings, FileExistsOnlyForReadableFiles) {
    WriteText(root + "/f.txt", "x");
    EXPECT_TRUE(bFileExists((root + "/f.txt").c_str()));
    // A folder does not count as a file, even though the path exists.
    EXPECT_FALSE(bFileExists(root.c_str()));
    EXPECT_FALSE(bFileExists((root + "/none").c_str()));
    EXPECT_FALSE(bFileExists(nullptr));
}

TEST_F(KtiSettings, CommandTestModeNeedsSettingAndCommandMode) {
    ASSERT_TRUE(IniWriteString("GlobalSettings", "OutputFile", "TRUE"));
    // The setting alone is not enough while no window is registered in slot 3.
    EXPECT_EQ(IsInCommandTestMode(), 0);
    plat::HWND cmd = MakeWindow();
    InitializeKTITools(cmd, 3);
    EXPECT_EQ(IsInCommandTestMode(), 1);
    // The setting is compared exactly, so lower-case "true" switches the mode off although the
    // window is still registered.
    ASSERT_TRUE(IniWriteString("GlobalSettings", "OutputFile", "true"));
    EXPECT_EQ(IsInCommandTestMode(), 0);
}

}  // namespace

namespace {

TEST_F(KtiSettings, StatesCheckTheFrameMenuItem) {
    plat::HMENU bar = plat::CreateMenu();
    plat::HMENU file = plat::CreatePopupMenu();
    plat::AppendMenu(file, plat::MF_STRING, 1022, "Update Open File List");
    plat::AppendMenu(bar, plat::MF_POPUP, reinterpret_cast<plat::UINT_PTR>(file), "File");
    plat::HWND frame = MakeWindow();
    plat::SetMenu(frame, bar);
    InitializeKTITools(frame, 0);
    // The null case leaves the key unwritten to test the default, so it has to come first: later
    // rows write the key to the same file. TRUE after FALSE shows that the item is checked again,
    // not just cleared.
    struct {
        const char* value;
        plat::UINT state;
    } cases[] = {
        {nullptr, plat::MF_CHECKED},
        {"FALSE", plat::MF_UNCHECKED},
        {"TRUE", plat::MF_CHECKED},
        {"true", plat::MF_UNCHECKED},  // read byte for byte
    };
    for (auto& c : cases) {
        if (c.value) { ASSERT_TRUE(IniWriteString("Window", "UpdateOpenFileList", c.value)); }
        EXPECT_EQ(ReadINIStates(), 0);
        // MF_BYCOMMAND also searches submenus, so the item is found through the bar. MF_UNCHECKED
        // is zero, so only the masked check bit can be compared.
        EXPECT_EQ(plat::GetMenuState(bar, 1022, plat::MF_BYCOMMAND) & plat::MF_CHECKED, c.state)
            << (c.value ? c.value : "missing");
    }
}

}  // namespace
