#pragma once
// Shared by the netlisters' tests: a sandbox per test (its own home folder, registry and
// working folder), runs of a netlister entry, small schematics written for a case, golden files.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "golden.h"
#include "homefolder.h"
#include "plat/app/dialog.h"
#include "plat/messages.h"
#include "plat/msgbox.h"
#include "plat/paths.h"
#include "plat/profile.h"
#include "plat/registry.h"

namespace nltest {
namespace fs = std::filesystem;

inline std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
inline void Put(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }
inline fs::path Fixtures() { return fs::path(BRV_SOURCE_DIR) / "testdata" / "schematics"; }
// Every schematic of the fixtures that is the top of a hierarchy (pages.dsn aside).
inline const char* const kFixtureTops[] = {"top",   "amp",   "sys_top", "rfchain", "lev_top", "pair", "stage",
                                           "page1", "page2", "loop_a",  "loop_b",  "bad",     "empty"};
constexpr int kFixtureTopCount = int(sizeof kFixtureTops / sizeof kFixtureTops[0]);

// A symbol: its ports ("name:io", io 1 input, 2 output, 0 none) and attribute properties.
inline std::string Symbol(const std::string& name, std::initializer_list<const char*> ports,
                          std::initializer_list<const char*> props) {
    std::string s = "[symbol2]\nbbox -20 -10 20 10\n";
    int i = 0;
    for (const char* p : ports) {
        std::string pn = p, io = "1";
        if (size_t c = pn.find(':'); c != std::string::npos) {
            io = pn.substr(c + 1);
            pn = pn.substr(0, c);
        }
        const int x = (i++ % 2) ? 20 : -20;
        s += "port " + std::to_string(x) + " 0 100 0 " + pn + " symbol " + io + " " + std::to_string(x) + " 0 0\n";
    }
    s += "uniq 0\n[tools]\n[attributes]\np 1 1 50 1792 -1 Inst_name\n";
    for (const char* p : props) s += std::string("p 0 20 50 0 1 ") + p + "\n";
    return s + "[layers]\n<symbol>\nr 0 -20 -10 20 10\nl 100 7 0 0 0 " + name + "\n";
}

// A schematic built for a case: connectors, instances with pins on named nets, properties.
class Sheet {
public:
    // A hierarchy port: an inhier (or outhier) connector called `name` on net `net`.
    Sheet& port(const std::string& name, const std::string& net, const char* conn = "inhier",
                std::initializer_list<const char*> props = {}) {
        uses_ += "use " + std::string(conn) + " 0 12 100 0 " + name + "\nxform 0 0 0\n";
        for (const char* p : props) uses_ += std::string("p 0 0 50 0 1 ") + p + "\n";
        wire(net, std::string(conn) + "." + name + ".p");
        return *this;
    }
    // An instance; pins as "pin=net"; properties as "name:value"; `state` 1 makes it inactive.
    Sheet& inst(const std::string& sym, const std::string& name, std::initializer_list<const char*> pins,
                std::initializer_list<const char*> props = {}, int state = 0) {
        uses_ += "use " + sym + " 0 14 100 0 " + name + (state ? " 1" : "") + "\nxform 0 0 0\n";
        for (const char* p : props) uses_ += std::string("p 0 0 50 0 1 ") + p + "\n";
        if (state) uses_ += "p 4 60 -50 0 0 model:NULL\n";
        for (const char* pin : pins) {
            std::string s = pin;
            size_t eq = s.find('=');
            wire(s.substr(eq + 1), sym + "." + name + "." + s.substr(0, eq));
        }
        return *this;
    }
    std::string text() const {
        return "[schematic2]\nver 40\nuniq 0\n[tools]\n[detail]\n" + wires_ + "[cell use]\n" + uses_ + "[comments]\n";
    }

private:
    void wire(const std::string& net, const std::string& start) {
        wires_ += "w 0 0 100 0 " + net + " " + start + " 0 0 10 0 free\n";
    }
    std::string wires_, uses_;
};

// A program of the build run in the current folder: its exit status and what it wrote to the
// standard error stream.
struct ProgramRun {
    int status = -1;
    std::string err;
};
inline ProgramRun RunProgram(const std::string& program, std::vector<std::string> args, size_t fileLimit = 0) {
    const std::string path = std::string(BRV_BINARY_DIR) + "/bin/" + program;
    args.insert(args.begin(), path);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int fds[2];
    ProgramRun r;
    if (pipe(fds) != 0) return r;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 2);
        close(fds[0]);
        close(fds[1]);
        if (fileLimit) {
            rlimit r{fileLimit, fileLimit};
            setrlimit(RLIMIT_FSIZE, &r);
        }
        execv(path.c_str(), argv.data());
        _exit(127);
    }
    close(fds[1]);
    char buf[512];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) r.err.append(buf, size_t(n));
    close(fds[0]);
    int st = 0;
    if (pid > 0 && waitpid(pid, &st, 0) == pid && WIFEXITED(st)) r.status = WEXITSTATUS(st);
    return r;
}

// While it lives, the open dialog answers `path` (and message boxes their OK).
class AnswerOpenDialog {
public:
    explicit AnswerOpenDialog(std::string path) : path_(std::move(path)) {
        old_ = plat::SetModalHook([this](const plat::ModalRequest& r) {
            if (r.kind == plat::ModalRequest::FileDialog) plat::AnswerFileDialog(path_.c_str());
            return int(plat::IDOK);
        });
    }
    ~AnswerOpenDialog() { plat::SetModalHook(old_); }
    AnswerOpenDialog(const AnswerOpenDialog&) = delete;
    AnswerOpenDialog& operator=(const AnswerOpenDialog&) = delete;

private:
    std::string path_;
    plat::ModalHook old_;
};

using Files = std::vector<std::pair<std::string, std::string>>;

class Sandbox : public ::testing::Test {
protected:
    fs::path tmp, home, work, oldCwd;

    void SetUp() override {
        oldCwd = fs::current_path();
        char templ[] = "/tmp/nltestXXXXXX";
        tmp = mkdtemp(templ);
        home = tmp / "home";
        work = tmp / "work";
        fs::create_directories(work);
        UseOwnUser(tmp);
        fs::current_path(work);
    }
    void TearDown() override {
        fs::current_path(oldCwd);
        plat::SetRegistryFiles("", "");
        std::error_code ec;
        fs::remove_all(tmp, ec);
    }

    // The shared fixtures, copied into the working folder.
    void CopyFixtures() {
        fs::copy(Fixtures(), work, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    }
    // The symbols every case uses: the hierarchy connectors.
    void Connectors() {
        for (const char* s : {"inhier.sym", "outhier.sym"})
            fs::copy_file(Fixtures() / s, work / s, fs::copy_options::overwrite_existing);
    }
    void Write(const std::string& name, const std::string& text) { Put(work / name, text); }
    std::string Read(const std::string& name) const { return Slurp(work / name); }
    bool Exists(const std::string& name) const { return fs::exists(work / name); }

    static int Run(int (*entry)(int, char**), const char* program, std::vector<std::string> args) {
        args.insert(args.begin(), program);
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        return entry(int(args.size()), argv.data());
    }
    // What the schematic editor reads back: key "Result" of section "Netlist" of durodid4.ini.
    int ResultKey() const {
        return int(plat::GetPrivateProfileInt("Netlist", "Result", -9, (home / "durodid4.ini").c_str()));
    }
    // A file's text against the golden one beside the tests (scripts/update-goldens takes a new one).
    static void Golden(const std::string& text, const fs::path& golden) {
        if (!brvtest::MatchesGolden(text, golden)) {
            EXPECT_EQ(text, Slurp(golden)) << "golden file " << golden.filename();
        }
    }
    static bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
    // Writes a case's files, runs `body`, checks that top.sch is as written, removes the files.
    void WithFiles(const Files& files, const std::function<void()>& body) {
        for (const auto& [name, text] : files) Write(name, text);
        const std::string before = Read("top.sch");
        body();
        EXPECT_EQ(Read("top.sch"), before);
        for (const auto& [name, text] : files) fs::remove(work / name);
    }
    // Each text is (or, with present false, is not) in the file.
    void ExpectHolds(const std::string& file, const std::vector<std::string>& texts, bool present = true) const {
        const std::string whole = Read(file);
        for (const std::string& t : texts)
            EXPECT_EQ(Has(whole, t), present) << t << (present ? "\nnot in " : "\nin ") << file << ":\n" << whole;
    }
};

}  // namespace nltest
