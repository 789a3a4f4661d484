#pragma once
// A clean library state per test: its own HOME, config folder, registry and log.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "homefolder.h"
#include "internal.h"
#include "plat/paths.h"
#include "plat/profile.h"
#include "plat/registry.h"

namespace fs = std::filesystem;

inline int g_exitCode = 0;
inline int g_exitCalls = 0;
int NetlistExit(int code) {
    g_exitCode = code;
    ++g_exitCalls;
    return code;
}

inline std::string Fixtures() { return std::string(BRV_SOURCE_DIR) + "/testdata/schematics"; }

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class PnlTest : public ::testing::Test {
protected:
    fs::path tmp;
    fs::path home;
    fs::path oldCwd;
    FILE* log = nullptr;

    void SetUp() override {
        oldCwd = fs::current_path();
        char templ[] = "/tmp/pnltestXXXXXX";
        tmp = mkdtemp(templ);
        home = tmp / "home";
        nltest::UseOwnUser(tmp);
        std::string h = home.string();
        // The home profile, named after this program, with "~" pointing at the home folder.
        std::string ini = (home / (plat::PathFileName(plat::ProgramPath()) + ".ini")).string();
        fs::copy_file(Fixtures() + "/home.ini", ini, fs::copy_options::overwrite_existing);
        EXPECT_TRUE(plat::WritePrivateProfileString("BREVINOR", "~", h.c_str(), ini.c_str()));
        log = tmpfile();
        xxlog = log;
        g_exitCode = 0;
        g_exitCalls = 0;
    }

    void TearDown() override {
        PathFree();
        xxfreeall();
        xxfreestatic();
        xxclrinact();
        xxPathDebug = xxDebug = xxDsnDebug = xxMemDebug = xxVerbose = xxNoFatal = xxTrace = xxBegin = xxNoBrackets =
            xxReadVerbose = 0;
        xxlog = nullptr;
        if (log) fclose(log);
        fs::current_path(oldCwd);
        std::error_code ec;
        fs::remove_all(tmp, ec);
    }

    // What the library wrote so far; `clear` starts a new log.
    std::string Log(bool clear = false) {
        fflush(log);
        long n = ftell(log);
        std::string s(size_t(n), '\0');
        rewind(log);
        size_t got = fread(s.data(), 1, s.size(), log);
        s.resize(got);
        if (clear) {
            fclose(log);
            log = tmpfile();
            xxlog = log;
        } else {
            fseek(log, 0, SEEK_END);
        }
        return s;
    }

    // Works in a copy of the fixtures, with "." as the data path.
    void InFixtures() {
        fs::copy(Fixtures(), tmp / "fx", fs::copy_options::recursive);
        fs::current_path(tmp / "fx");
        ASSERT_EQ(PSetPath("."), 0);
    }
};
