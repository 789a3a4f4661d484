/*
 * Loads a small real shared library to check how Windows-style module names map to a file, how
 * loads are counted, how exports are found and which folder is searched. The Modules fixture sets
 * the library folder to the build's module directory and empties the setting afterwards, because
 * it is process-wide. Failed loads and lookups are followed by LastLoadError, which has to name
 * what was missing. The ModuleNames tests need no module: they cover export name decoration and
 * the default folder.
 */
#include "plat/module.h"

#include <cstdlib>
#include <cstring>

#include "os_fixture.h"

using namespace plat;

namespace {

class Modules : public TempHome {
protected:
    void SetUp() override {
        TempHome::SetUp();
        SetLibraryFolder(BRV_TEST_MODULE_DIR);
    }
    void TearDown() override {
        SetLibraryFolder("");
        TempHome::TearDown();
    }
};

TEST_F(Modules, NamesMapToTheBuiltModule) {
    const std::string want = std::string(BRV_TEST_MODULE_DIR) + "/PlatTestMod.so";
    // Case, the .dll ending and a folder in the name, with either separator, make no difference:
    // the result is one file in the library folder.
    for (const char* name : {"PlatTestMod.dll", "platTESTmod", "PLATTESTMOD.DLL",
                             "C:\\Program Files\\x\\PlatTestMod.dll", "some/dir/PlatTestMod"})
        EXPECT_EQ(ResolveModulePath(name), want) << name;
    HMODULE a = LoadLibrary("PlatTestMod.dll");
    ASSERT_NE(a, nullptr) << LastLoadError();
    HMODULE b = LoadLibrary("platTESTmod");
    EXPECT_EQ(a, b);
    char path[512];
    EXPECT_EQ(GetModuleFileName(a, path, sizeof path), want.size());
    EXPECT_EQ(std::string(path), want);
    using Attach = void* (*)();
    // The 32-bit stdcall spelling, an underscore before and the argument bytes after the @, has to
    // find the export that the module defines as plain AttachDll.
    auto attach = reinterpret_cast<Attach>(GetProcAddress(a, "_AttachDll@0"));
    ASSERT_NE(attach, nullptr) << LastLoadError();
    // AttachDll returns the address of its own counter, so 1 means a freshly loaded module whose
    // function has run once.
    EXPECT_EQ(*static_cast<int*>(attach()), 1);
    using Add = int (*)(int, int);
    auto add = reinterpret_cast<Add>(GetProcAddress(a, "PlatTestAdd"));
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add(2, 3), 5);
    // Both loads gave the same handle but count separately: two frees succeed and a third is
    // refused.
    EXPECT_TRUE(FreeLibrary(b));
    EXPECT_TRUE(FreeLibrary(a));
    EXPECT_FALSE(FreeLibrary(a));
}

TEST_F(Modules, MissingModuleAndExport) {
    EXPECT_EQ(LoadLibrary("NoSuchModule.dll"), nullptr);
    EXPECT_NE(LastLoadError().find("NoSuchModule"), std::string::npos);
    EXPECT_EQ(LoadLibrary(nullptr), nullptr);
    HMODULE m = LoadLibrary("PlatTestMod");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(GetProcAddress(m, "_Missing@4"), nullptr);
    EXPECT_NE(LastLoadError().find("Missing"), std::string::npos);
    // Windows lets a small number in place of the name ask for an export by ordinal. Here it must
    // give null and not be read as a pointer to text.
    EXPECT_EQ(GetProcAddress(m, reinterpret_cast<const char*>(std::uintptr_t(3))), nullptr);
    EXPECT_EQ(GetProcAddress(nullptr, "AttachDll"), nullptr);
    FreeLibrary(m);
}

TEST_F(Modules, OnlyTheLibraryFolderIsSearched) {
    // A copy outside the folder, reachable by the working directory, LD_LIBRARY_PATH or a
    // folder in the name, is never loaded.
    std::string outside = root + "/outside";
    ::mkdir(outside.c_str(), 0755);
    // A true copy of the working module, so a failed load can come from its place and not from its
    // contents.
    WriteText(outside + "/Stray.so", ReadText(std::string(BRV_TEST_MODULE_DIR) + "/PlatTestMod.so"));
    ::setenv("LD_LIBRARY_PATH", outside.c_str(), 1);
    // The working directory belongs to the whole process, so it is kept here and put back at the
    // end.
    char cwd[1024];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(::chdir(outside.c_str()), 0);
    EXPECT_EQ(LoadLibrary("Stray.dll"), nullptr);
    EXPECT_EQ(LoadLibrary((outside + "/Stray.so").c_str()), nullptr);
    EXPECT_EQ(LoadLibrary("./Stray"), nullptr);
    // Pointing the folder there finds it.
    SetLibraryFolder(outside);
    HMODULE m = LoadLibrary("stray");
    EXPECT_NE(m, nullptr) << LastLoadError();
    FreeLibrary(m);
    ASSERT_EQ(::chdir(cwd), 0);
}

TEST(ModuleNames, Undecorate) {
    // A suffix counts when it is an @ with digits, and the leading underscore goes only along with
    // one: "_under" and "odd@x" stay whole. "_@4" stays too, as nothing would be left of the name.
    struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"_AttachDll@0", "AttachDll"},
        {"_LoadYQCmdDll@4", "LoadYQCmdDll"},
        {"Name@12", "Name"},
        {"plain", "plain"},
        {"_under", "_under"},
        {"odd@x", "odd@x"},
        {"@", "@"},
        {"_@4", "_@4"},
    };
    for (auto& c : cases) EXPECT_EQ(UndecorateExportName(c.in), c.out) << c.in;
}

TEST(ModuleNames, DefaultFolderBesideTheProgram) {
    SetLibraryFolder("");
    // The folder lies next to the program's own: a program in /a/bin looks in /a/lib.
    EXPECT_EQ(LibraryFolder(), PathDirectory(ProgramFolder()) + "/lib");
    char buf[8];
    // A null module means the program itself. Its path does not fit in 8 bytes, so the full size
    // comes back, with 7 characters and a closing NUL.
    EXPECT_EQ(GetModuleFileName(nullptr, buf, sizeof buf), DWORD(sizeof buf));
    EXPECT_EQ(buf[7], 0);
}

}  // namespace
