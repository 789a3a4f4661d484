#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "edmem.h"
#include "edpath.h"
#include "edutil.h"
#include "plat/paths.h"
#include "plat/profile.h"
#include "plat/registry.h"

namespace fs = std::filesystem;

namespace {
class PathLib : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("edpath_" + std::to_string(::getpid()) + "_" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(root_ / "cfg");
        fs::create_directories(root_ / "w");
        ::setenv("HOME", root_.c_str(), 1);
        ::setenv("BREVINOR_CONFIG_HOME", (root_ / "cfg").c_str(), 1);
        plat::SetRegistryFiles((root_ / "machine.reg").string(), (root_ / "cfg" / "user.reg").string());
        old_cwd_ = fs::current_path();
        fs::current_path(root_ / "w");
        path_lists_reset();
    }
    void TearDown() override {
        fs::current_path(old_cwd_);
        path_lists_reset();
        plat::SetRegistryFiles("", "");
        fs::remove_all(root_);
    }
    std::string cwd() const { return (root_ / "w").string(); }
    static std::string canon(const char* p) {
        char* out = nullptr;
        path_canon(p, nullptr, &out, 0);
        std::string s = out;
        nu_free(out);
        return s;
    }
    void touch(const fs::path& p, const std::string& text = "") {
        fs::create_directories(p.parent_path());
        std::ofstream(p) << text;
    }
    fs::path root_, old_cwd_;
};
}  // namespace

TEST_F(PathLib, SettingsFileAndTilde) {
    // Without the registry value the file is the bare program name, found in the config folder.
    const std::string ini = plat::PathFileName(plat::ProgramPath()) + ".ini";
    EXPECT_EQ(std::string(path_settings_file()), ini);
    char* out = nullptr;
    path_expand_tilde("~", nullptr, &out, 0);
    EXPECT_STREQ(out, "c:\\gravlin");
    nu_free(out);
    ASSERT_TRUE(plat::WritePrivateProfileString("Brevinor", "~p3", "d:/x", path_settings_file()));
    char buf[64];
    char* b = buf;
    EXPECT_EQ(path_expand_tilde("~p3/lib", nullptr, &b, sizeof buf), 8u);
    EXPECT_STREQ(buf, "d:/x/lib");
    // With a home folder in the registry the file lies there.
    plat::HKEY k = nullptr;
    ASSERT_EQ(plat::RegCreateKeyEx(plat::HKEY_CURRENT_USER, "Software\\Tolvex\\Brevinor\\8.5\\Directories", 0, nullptr,
                                   0, plat::KEY_ALL_ACCESS, nullptr, &k, nullptr),
              plat::ERROR_SUCCESS);
    std::string home = (root_ / "home").string();
    ASSERT_EQ(plat::RegSetValueEx(k, "Home Dir", 0, plat::REG_SZ, reinterpret_cast<const plat::BYTE*>(home.c_str()),
                                  plat::DWORD(home.size() + 1)),
              plat::ERROR_SUCCESS);
    plat::RegCloseKey(k);
    EXPECT_EQ(std::string(path_settings_file()), home + "/" + ini);
}

TEST_F(PathLib, Canonical) {
    struct {
        const char* in;
        std::string want;
    } cases[] = {
        {"a//b/./c/../d", cwd() + "/a/b/d"},
        {"\\x", "/x"},
        {"/..", "/"},
        {"C:\\..", "C:/"},
        {"C:\\a\\.\\b\\..", "C:/a"},
        {"a.b/..x", cwd() + "/a.b/..x"},
        {"\\\\srv\\share\\x", "\\\\srv\\share\\x"},
        {"", ""},
    };
    for (auto& c : cases) EXPECT_EQ(canon(c.in), c.want) << c.in;
    char* out = nullptr;
    path_canon("sub", "f.sch", &out, 0);
    EXPECT_EQ(std::string(out), cwd() + "/sub/f.sch");
    nu_free(out);
}

TEST_F(PathLib, Pieces) {
    char buf[32];
    char* b = buf;
    EXPECT_EQ(path_dircat("dir/", "/name", &b, sizeof buf), 8u);
    EXPECT_STREQ(buf, "dir/name");
    path_dircat("", "n", &b, sizeof buf);
    EXPECT_STREQ(buf, "/n");
    path_dircat("d", buf + 1, &b, sizeof buf);  // name inside the output
    EXPECT_STREQ(buf, "d/n");
    struct {
        const char* in;
        const char* dir;
        const char* file;
    } cases[] = {{"X:\\name", "X:\\", "name"},          {"\\name", "\\", "name"}, {"ab\\c", "ab\\", "c"},
                 {"/home/u/x.sch", "/home/u", "x.sch"}, {"plain", "", "plain"},   {"c:f", "c:", "f"}};
    for (auto& c : cases) {
        EXPECT_STREQ(path_file_part(c.in), c.file) << c.in;
        std::string s = c.in;
        EXPECT_STREQ(path_dir_part(s.data()), c.dir) << c.in;
    }
    std::string n = "a.b/c.sym";
    EXPECT_STREQ(path_find_ext(n.c_str()), ".sym");
    EXPECT_EQ(path_find_ext("a.b/c"), nullptr);
    EXPECT_STREQ(path_strip_ext(n.data(), ".sch"), "a.b/c.sym");
    EXPECT_STREQ(path_strip_ext(n.data(), ".sym"), "a.b/c");
}

TEST_F(PathLib, SearchListsAppendPrependReplace) {
    auto text = [] {
        char* t = path_list_text(&path_symbol_list);
        std::string s = t;
        nu_free(t);
        return s;
    };
    EXPECT_EQ(text(), ".+~+~p3\\library\\default");
    ASSERT_EQ(path_set_symbol_path("d:\\lib"), nullptr);
    EXPECT_EQ(text(), "d:\\lib");
    EXPECT_EQ(path_set_symbol_path("+e:\\a"), nullptr);
    EXPECT_EQ(text(), "d:\\lib+e:\\a");
    EXPECT_EQ(path_set_symbol_path("f:\\b+"), nullptr);
    EXPECT_EQ(text(), "f:\\b+d:\\lib+e:\\a");
    char** dirs = path_list_copy(&path_symbol_list);
    ASSERT_NE(dirs, nullptr);
    EXPECT_STREQ(dirs[0], "f:/b");
    EXPECT_STREQ(dirs[2], "e:/a");
    EXPECT_EQ(dirs[3], nullptr);
    free_array(dirs);
    EXPECT_EQ(path_list_remove(&path_symbol_list, "D:/LIB"), 1);
    EXPECT_EQ(text(), "f:\\b+e:\\a");
    EXPECT_EQ(path_list_remove(&path_symbol_list, "q:/none"), 0);
    EXPECT_EQ(path_set_symbol_path(""), nullptr);
    EXPECT_EQ(text(), "");
    dirs = path_list_copy(&path_symbol_list);
    EXPECT_EQ(dirs[0], nullptr);
    free_array(dirs);
}

TEST_F(PathLib, SearchOrderDirectoriesThenExtensions) {
    touch(root_ / "lib" / "x.sym");
    touch(root_ / "lib" / "x.sch");
    touch(root_ / "w" / "x.sch");
    std::string lib = (root_ / "lib").string();
    const char* dirs[] = {"", lib.c_str(), nullptr};
    const char* exts[] = {".sym", ".sch", nullptr};
    char out[1024];
    ASSERT_EQ(path_search("x", exts, dirs, out, sizeof out), 1);
    EXPECT_STREQ(out, "x.sch");  // the current folder comes first
    const char* dirs2[] = {lib.c_str(), "", nullptr};
    ASSERT_EQ(path_search("x", exts, dirs2, out, sizeof out), 1);
    EXPECT_EQ(std::string(out), lib + "/x.sym");
    EXPECT_EQ(path_search("y", exts, dirs2, out, sizeof out), 0);

    char* full = nullptr;
    std::FILE* f = path_open("x.txt", exts, "r", dirs2, &full);
    ASSERT_NE(f, nullptr);  // its own extension is replaced
    std::fclose(f);
    EXPECT_EQ(std::string(full), lib + "/x.sym");
    nu_free(full);
    f = path_open("nowhere", exts, "r", dirs2, &full);
    EXPECT_EQ(f, nullptr);
    EXPECT_STREQ(full, "nowhere");
    nu_free(full);
    f = path_open("out", exts, "w", dirs2, &full);
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_EQ(std::string(full), cwd() + "/out.sym");
    EXPECT_TRUE(fs::exists(root_ / "w" / "out.sym"));
    nu_free(full);
}

TEST_F(PathLib, SplitWords) {
    int n = 0;
    char** w = nullptr;
    ASSERT_EQ(path_split_words(" a\t\"b c\"d 'e\"f' \"open", &n, &w), nullptr);
    ASSERT_EQ(n, 4);
    EXPECT_STREQ(w[0], "a");
    EXPECT_STREQ(w[1], "b cd");
    EXPECT_STREQ(w[2], "e\"f");
    EXPECT_STREQ(w[3], "open");
    EXPECT_EQ(w[4], nullptr);
    nu_free(w);
    ASSERT_EQ(path_split_command_line("p a\\\\\\\"b c\\\\\"d e\" x\\y", &n, &w), nullptr);
    ASSERT_EQ(n, 4);
    EXPECT_STREQ(w[1], "a\\\"b");
    EXPECT_STREQ(w[2], "c\\d e");
    EXPECT_STREQ(w[3], "x\\y");
    free_array(w);
}

TEST_F(PathLib, RcOptionsAndParsing) {
    touch(root_ / "w" / "cad.rc", "other -w 9\ndurodid -p d:\\lib @\r\n-w 3\n");
    int n = 0;
    char** w = nullptr;
    char* full = nullptr;
    ASSERT_EQ(path_read_rc_options("durodid", &n, &w, &full), nullptr);
    ASSERT_EQ(n, 5);
    const char* want[] = {"durodid", "-p", "d:\\lib", "-w", "3"};
    for (int i = 0; i < 5; ++i) EXPECT_STREQ(w[i], want[i]);
    EXPECT_EQ(std::string(full), cwd() + "/cad.rc");
    nu_free(w);
    nu_free(full);

    int level = 0, flag = 5, quiet = 1;
    const PathOptionSpec specs[] = {{"-w %d", &level, nullptr}, {"-v^", &flag, nullptr}, {"-q!", &quiet, nullptr}};
    std::vector<std::string> args = {"prog", "-w7", "-v", "-q", "-kk:\\cmd", "rest"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    int argc = int(argv.size());
    char** av = argv.data();
    ASSERT_EQ(path_parse_options("durodid", &argc, &av, &full, 3, specs), nullptr);
    EXPECT_EQ(level, 7);  // the command line comes after cad.rc
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(quiet, 0);
    EXPECT_EQ(argc, 2);
    EXPECT_STREQ(av[1], "rest");
    char* t = path_list_text(&path_symbol_list);
    EXPECT_STREQ(t, "d:\\lib");
    nu_free(t);
    t = path_list_text(&path_k_list);
    EXPECT_STREQ(t, "k:\\cmd");
    nu_free(t);
    nu_free(full);
    memdump_free_all();

    struct {
        std::vector<std::string> args;
        const char* err;
    } bad[] = {
        {{"prog", "-p"}, "Missing argument to -p"},
        {{"prog", "-z"}, "Unrecognized option: -z"},
        {{"prog", "-w", "x"}, "Bad conversion of decimal (%d) argument following -w option"},
    };
    for (auto& c : bad) {
        std::vector<char*> v;
        for (auto& a : c.args) v.push_back(a.data());
        int ac = int(v.size());
        char** a = v.data();
        const char* err = path_parse_options(nullptr, &ac, &a, nullptr, 3, specs);
        ASSERT_NE(err, nullptr);
        EXPECT_STREQ(err, c.err);
    }
}

TEST_F(PathLib, LeftoverRcWordsAreAnError) {
    touch(root_ / "w" / "cad.rc", "durodid -w 2 stray\n");
    int level = 0;
    const PathOptionSpec specs[] = {{"-w %d", &level, nullptr}};
    std::string p = "prog";
    char* argv[] = {p.data(), nullptr};
    int argc = 1;
    char** av = argv;
    char* full = nullptr;
    const char* err = path_parse_options("durodid", &argc, &av, &full, 1, specs);
    ASSERT_NE(err, nullptr);
    EXPECT_STREQ(err, "Unrecognized arguments in cad.rc file");
    EXPECT_EQ(level, 2);
    nu_free(full);
    memdump_free_all();
}
