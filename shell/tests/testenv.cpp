#include "testenv.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "plat/module.h"
#include "plat/registry.h"

namespace fs = std::filesystem;

namespace shelltest {

TestEnv::TestEnv(bool withMachineReg) {
    char tmpl[] = "/tmp/brvshellXXXXXX";
    root_ = mkdtemp(tmpl);
    fs::create_directories(root_ + "/home");
    fs::create_directories(root_ + "/config");
    setenv("HOME", (root_ + "/home").c_str(), 1);
    setenv("BREVINOR_CONFIG_HOME", (root_ + "/config").c_str(), 1);
    setenv("TMPDIR", (root_ + "/tmp").c_str(), 1);
    fs::create_directories(root_ + "/tmp");
    std::string machine = root_ + "/machine.reg";
    if (withMachineReg)
        fs::copy_file(std::string(BRV_BINARY_DIR) + "/etc/brevinor/machine.reg", machine);
    else
        writeFile("machine.reg", "");
    plat::SetRegistryFiles(machine, root_ + "/config/user.reg");
    plat::SetLibraryFolder(std::string(BRV_BINARY_DIR) + "/lib");
}

TestEnv::~TestEnv() {
    plat::SetRegistryFiles("", "");
    plat::SetLibraryFolder("");
    std::error_code ec;
    fs::remove_all(root_, ec);
}

void TestEnv::writeFile(const std::string& rel, const std::string& text) const {
    fs::path p = fs::path(root_) / rel;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

std::string TestEnv::readFile(const std::string& rel) const {
    std::ifstream in(fs::path(root_) / rel, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace shelltest

namespace shelltest {

std::string TestEnv::recordingOpener() const {
    const std::string log = path("opened.txt");
    writeFile("opener/xdg-open", "#!/bin/sh\necho \"$1\" >> '" + log + "'\n");
    std::filesystem::permissions(path("opener/xdg-open"), std::filesystem::perms::owner_all);
    const char* was = std::getenv("PATH");
    setenv("PATH", (path("opener") + ":" + (was ? was : "")).c_str(), 1);
    return log;
}

std::vector<std::string> TestEnv::lines(const std::string& file) const {
    std::vector<std::string> out;
    std::ifstream in(file);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

}  // namespace shelltest
