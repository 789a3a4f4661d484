/*
 * Creates a directory under /tmp, points the environment and the registry files into it, and
 * removes it afterwards. The config folder is named but not created. A fixture that overrides
 * SetUp must call this one first, as root is empty until then.
 */
#pragma once
// A private temporary home for each test: HOME and BREVINOR_CONFIG_HOME point into it, so no
// test reads or writes the user's real configuration.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "plat/paths.h"
#include "plat/registry.h"

class TempHome : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X's, so this must be a writable array.
        char tmpl[] = "/tmp/brv-os-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        root = tmpl;
        home = root + "/home";
        config = root + "/config";
        ::mkdir(home.c_str(), 0755);
        ::setenv("HOME", home.c_str(), 1);
        ::setenv("BREVINOR_CONFIG_HOME", config.c_str(), 1);
        plat::SetRegistryFiles(root + "/machine.reg", config + "/user.reg");
    }
    void TearDown() override {
        plat::SetRegistryFiles("", "");
        // Permissions come first: rm cannot empty a folder that a test left without write access.
        std::string cmd = "chmod -R u+rwx '" + root + "' 2>/dev/null; rm -rf '" + root + "'";
        if (std::system(cmd.c_str()) != 0) {}
    }
    static void WriteText(const std::string& path, const std::string& text) {
        // Binary mode, so that tests get exactly the bytes they wrote, line ends included.
        std::ofstream(path, std::ios::binary) << text;
    }
    static std::string ReadText(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    std::string root, home, config;
};
