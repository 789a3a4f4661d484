/*
 * Checks the Windows-style registry calls against two text files: a machine file that the fixture
 * writes before each test, and a user file that takes the changes. The tests open keys, then read,
 * set, enumerate and delete through the calls, and some look into the files afterwards. A value
 * set below HKEY_LOCAL_MACHINE goes to the user file and hides the machine's value of the same
 * name, so reads and enumeration have to merge both parts.
 */
#include "plat/registry.h"

#include <cstring>
#include <set>

#include "os_fixture.h"

using namespace plat;

namespace {

class Registry : public TempHome {
protected:
    void SetUp() override {
        TempHome::SetUp();
        // The text has CRLF line ends, escaped quotes and backslashes, and one value of each kind
        // read below: text, dword, hex and the default value @. Keys above 8.5 have no section of
        // their own, so they exist just as implied parents.
        WriteText(root + "/machine.reg",
                  "; shipped with the installation\r\n"
                  "[HKEY_LOCAL_MACHINE\\Software\\Tolvex\\Brevinor\\8.5]\r\n"
                  "\"Install Dir\"=\"C:\\\\Brevinor \\\"8.5\\\"\"\r\n"
                  "\"Count\"=dword:0000002a\r\n"
                  "\"Blob\"=hex:01,02,ff\r\n"
                  "[HKEY_LOCAL_MACHINE\\Software\\Tolvex\\Brevinor\\8.5\\Template List]\r\n"
                  "\"0\"=\"first\"\r\n"
                  "[HKEY_LOCAL_MACHINE\\Software\\Classes\\.sch]\r\n"
                  "@=\"Schematic\"\r\n");
    }
    // Also checks text results: the reported size has to count the terminator, so "first" gives 6.
    // A failed query comes back as a marker text that tests can compare with.
    static std::string QueryText(HKEY k, const char* name) {
        char buf[256];
        DWORD size = sizeof buf, type = 0;
        if (RegQueryValueEx(k, name, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size) != ERROR_SUCCESS)
            return "<missing>";
        EXPECT_EQ(type, DWORD(REG_SZ));
        EXPECT_EQ(size, std::strlen(buf) + 1);
        return buf;
    }
    static HKEY Open(HKEY root, const char* path, DWORD access = KEY_READ) {
        HKEY k = nullptr;
        EXPECT_EQ(RegOpenKeyEx(root, path, 0, access, &k), ERROR_SUCCESS) << path;
        return k;
    }
};

TEST_F(Registry, MachinePartReadsWithoutCaseAndBothSeparators) {
    HKEY k = Open(HKEY_LOCAL_MACHINE, "software/TOLVEX\\brevinor\\8.5");
    EXPECT_EQ(QueryText(k, "install dir"), "C:\\Brevinor \"8.5\"");
    DWORD n = 0, size = sizeof n, type = 0;
    ASSERT_EQ(RegQueryValueEx(k, "COUNT", nullptr, &type, reinterpret_cast<BYTE*>(&n), &size), ERROR_SUCCESS);
    EXPECT_EQ(type, DWORD(REG_DWORD));
    // The file holds 0000002a in hexadecimal: 2 * 16 + 10 = 42.
    EXPECT_EQ(n, 42u);
    BYTE blob[8];
    // size is input and output: the call before left its value's length there, so the capacity of
    // the new buffer has to be set again.
    size = sizeof blob;
    ASSERT_EQ(RegQueryValueEx(k, "Blob", nullptr, &type, blob, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, DWORD(REG_BINARY));
    EXPECT_EQ(size, 3u);
    EXPECT_EQ(blob[2], 0xff);
    RegCloseKey(k);
    // Implied parent keys exist; the user part knows nothing of the machine's keys.
    HKEY parent = Open(HKEY_LOCAL_MACHINE, "Software\\Tolvex");
    RegCloseKey(parent);
    HKEY none = nullptr;
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Tolvex", 0, KEY_READ, &none), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(none, nullptr);
}

TEST_F(Registry, ClassesRootIsBelowTheMachine) {
    // This root stands for the Software\Classes branch of HKEY_LOCAL_MACHINE, where the fixture
    // put .sch.
    HKEY k = Open(HKEY_CLASSES_ROOT, ".SCH");
    // A null name reads the key's default value, the line that starts with @ in the file.
    EXPECT_EQ(QueryText(k, nullptr), "Schematic");
    EXPECT_EQ(QueryText(k, ""), "Schematic");
    RegCloseKey(k);
}

TEST_F(Registry, SizesAndMoreData) {
    HKEY k = Open(HKEY_LOCAL_MACHINE, "Software\\Tolvex\\Brevinor\\8.5\\Template List");
    DWORD size = 0, type = 0;
    ASSERT_EQ(RegQueryValueEx(k, "0", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 6u);  // "first" and its terminator
    char small[3] = {'x', 'x', 'x'};
    size = sizeof small;
    // Three bytes cannot hold six: the call fails but still stores the full length, so a caller
    // can retry with enough room.
    EXPECT_EQ(RegQueryValueEx(k, "0", nullptr, &type, reinterpret_cast<BYTE*>(small), &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 6u);
    size = 6;
    char exact[6];
    EXPECT_EQ(RegQueryValueEx(k, "0", nullptr, &type, reinterpret_cast<BYTE*>(exact), &size), ERROR_SUCCESS);
    EXPECT_STREQ(exact, "first");
    EXPECT_EQ(RegQueryValueEx(k, "nothing", nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
    RegCloseKey(k);
}

TEST_F(Registry, UserPartIsWrittenAtOnceAndReadBack) {
    HKEY k = nullptr;
    DWORD disp = 0;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Tolvex\\Brevinor\\8.5\\Directories", 0, nullptr, 0,
                             KEY_WRITE, nullptr, &k, &disp),
              ERROR_SUCCESS);
    // 1 reports that the call made the key; the same path created again further down gives 2,
    // because it exists by then.
    EXPECT_EQ(disp, 1u);
    // In the file each quote gains a backslash and the backslash is doubled; reading has to undo
    // both. sizeof includes the terminator, which belongs to the stored size.
    const char home[] = "/home/u/brv \"x\"\\y";
    ASSERT_EQ(RegSetValueEx(k, "Home Dir", 0, REG_SZ, reinterpret_cast<const BYTE*>(home), sizeof home), ERROR_SUCCESS);
    RegCloseKey(k);
    EXPECT_NE(ReadText(config + "/user.reg").find("\"Home Dir\"=\"/home/u/brv \\\"x\\\"\\\\y\""), std::string::npos);
    HKEY r = Open(HKEY_CURRENT_USER, "SOFTWARE\\tolvex\\Brevinor\\8.5\\directories");
    EXPECT_EQ(QueryText(r, "home dir"), home);
    // A key opened for reading refuses changes.
    EXPECT_EQ(RegSetValueEx(r, "x", 0, REG_SZ, reinterpret_cast<const BYTE*>("1"), 2), ERROR_ACCESS_DENIED);
    RegCloseKey(r);
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Tolvex\\Brevinor\\8.5\\Directories", 0, nullptr, 0,
                             KEY_ALL_ACCESS, nullptr, &k, &disp),
              ERROR_SUCCESS);
    EXPECT_EQ(disp, 2u);
    EXPECT_EQ(RegDeleteValue(k, "HOME DIR"), ERROR_SUCCESS);
    // The first delete removed the value under another spelling, so the original spelling finds
    // nothing either.
    EXPECT_EQ(RegDeleteValue(k, "Home Dir"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(QueryText(k, "Home Dir"), "<missing>");
    RegCloseKey(k);
}

TEST_F(Registry, MachineWritesGoToTheUserOverlay) {
    const std::string machineBefore = ReadText(root + "/machine.reg");
    HKEY k = Open(HKEY_LOCAL_MACHINE, "Software\\Tolvex\\Brevinor\\8.5", KEY_ALL_ACCESS);
    const char v[] = "D:\\Elsewhere";
    ASSERT_EQ(RegSetValueEx(k, "INSTALL DIR", 0, REG_SZ, reinterpret_cast<const BYTE*>(v), sizeof v), ERROR_SUCCESS);
    EXPECT_EQ(QueryText(k, "Install Dir"), v);
    EXPECT_EQ(ReadText(root + "/machine.reg"), machineBefore);
    // k is still open, so the set itself has written the file, not the close. The section carries
    // its full root name, which keeps it apart from HKEY_CURRENT_USER keys in the same file.
    EXPECT_NE(ReadText(config + "/user.reg").find("[HKEY_LOCAL_MACHINE\\Software\\Tolvex\\Brevinor\\8.5]"),
              std::string::npos);
    // Removing the overlay value shows the machine's again; the machine's own cannot go.
    EXPECT_EQ(RegDeleteValue(k, "Install Dir"), ERROR_SUCCESS);
    EXPECT_EQ(QueryText(k, "Install Dir"), "C:\\Brevinor \"8.5\"");
    // The value is still visible, now from the machine file, so the answer is a refusal and not
    // ERROR_FILE_NOT_FOUND.
    EXPECT_EQ(RegDeleteValue(k, "Install Dir"), ERROR_ACCESS_DENIED);
    RegCloseKey(k);
    // HKEY_CURRENT_USER does not see the overlay.
    HKEY u = nullptr;
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Tolvex\\Brevinor\\8.5", 0, KEY_READ, &u),
              ERROR_FILE_NOT_FOUND);
}

TEST_F(Registry, EnumeratesValuesAndSubkeysOfBothParts) {
    HKEY k = Open(HKEY_LOCAL_MACHINE, "Software\\Tolvex\\Brevinor\\8.5", KEY_ALL_ACCESS);
    DWORD one = 1;
    ASSERT_EQ(RegSetValueEx(k, "Added", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4), ERROR_SUCCESS);
    HKEY sub = nullptr;
    ASSERT_EQ(RegCreateKeyEx(k, "Simulators", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr), ERROR_SUCCESS);
    RegCloseKey(sub);
    std::vector<std::string> names;
    for (DWORD i = 0;; ++i) {
        char name[64];
        // n goes in as the buffer's capacity and comes out as the name's length without the
        // terminator, so it is set anew for each index.
        DWORD n = sizeof name;
        LSTATUS s = RegEnumValue(k, i, name, &n, nullptr, nullptr, nullptr, nullptr);
        if (s == ERROR_NO_MORE_ITEMS) break;
        ASSERT_EQ(s, ERROR_SUCCESS);
        EXPECT_EQ(n, std::strlen(name));
        names.push_back(name);
    }
    // Machine values come first, in file order, and the value added by the user follows.
    EXPECT_EQ(names, (std::vector<std::string>{"Install Dir", "Count", "Blob", "Added"}));
    char tiny[3];
    DWORD n = sizeof tiny;
    // "Install Dir" needs 12 bytes with its terminator, and tiny has 3.
    EXPECT_EQ(RegEnumValue(k, 0, tiny, &n, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
    std::vector<std::string> keys;
    for (DWORD i = 0;; ++i) {
        char name[64];
        DWORD len = sizeof name;
        // An error also ends this loop, but an early one would leave keys too short and fail the
        // comparison below.
        if (RegEnumKeyEx(k, i, name, &len, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        keys.push_back(name);
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"Template List", "Simulators"}));
    // A key with subkeys, or one of the machine part, cannot be deleted; a user key can.
    EXPECT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, "Software\\Tolvex"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteKey(k, "Template List"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteKey(k, "simulators"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKey(k, "simulators"), ERROR_FILE_NOT_FOUND);
    RegCloseKey(k);
}

TEST_F(Registry, BadHandlesAndDefaultFiles) {
    HKEY out = nullptr;
    EXPECT_EQ(RegOpenKeyEx(reinterpret_cast<HKEY>(0x1234), "x", 0, KEY_READ, &out), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegCloseKey(reinterpret_cast<HKEY>(0x1234)), ERROR_INVALID_HANDLE);
    // After this call both names are defaults; the machine file's is worked out from the program's
    // own folder.
    SetRegistryFiles("", "");
    EXPECT_EQ(UserRegistryFile(), config + "/user.reg");
    EXPECT_EQ(MachineRegistryFile(), PathDirectory(ProgramFolder()) + "/etc/brevinor/machine.reg");
}

}  // namespace
