/*
 * Gives a test its own folder tree under /tmp and points the home, configuration and temporary
 * folders and the registry files into it, and the library folder at the built one. The constructor
 * also notes the two XDG variables that recordingOpener may change later, and the destructor puts
 * them back and deletes the tree. These settings belong to the whole process, so two environments
 * alive at once would disturb each other.
 */
#include "testenv.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "plat/module.h"
#include "plat/registry.h"

namespace fs = std::filesystem;

namespace shelltest {

namespace {

// The opener's variables as the test found them.
struct OpenerVariables {
    std::string dataHome, configHome;
    bool hadData = false, hadConfig = false;
};
OpenerVariables& Saved() {
    static OpenerVariables v;
    return v;
}
void Restore(const char* name, bool had, const std::string& value) {
    // An unset variable is not the same as an empty one, so what was absent is removed again.
    if (had)
        setenv(name, value.c_str(), 1);
    else
        unsetenv(name);
}

}  // namespace

TestEnv::TestEnv(bool withMachineReg) {
    OpenerVariables& v = Saved();
    if (const char* d = std::getenv("XDG_DATA_HOME")) v.dataHome = d, v.hadData = true;
    if (const char* c = std::getenv("XDG_CONFIG_HOME")) v.configHome = c, v.hadConfig = true;
    // mkdtemp writes the unique name over the six X's, so it needs an array it can change.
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
    const OpenerVariables& v = Saved();
    Restore("XDG_DATA_HOME", v.hadData, v.dataHome);
    Restore("XDG_CONFIG_HOME", v.hadConfig, v.configHome);
    plat::SetRegistryFiles("", "");
    plat::SetLibraryFolder("");
    // With an error code remove_all reports a failure without throwing it out of the destructor.
    std::error_code ec;
    fs::remove_all(root_, ec);
}

void TestEnv::writeFile(const std::string& rel, const std::string& text) const {
    fs::path p = fs::path(root_) / rel;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

std::string TestEnv::readFile(const std::string& rel) const {
    // A file that cannot be opened gives an empty string.
    std::ifstream in(fs::path(root_) / rel, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace shelltest

namespace shelltest {

std::string TestEnv::recordingOpener() const {
    // The desktop's own opener, as installed, finds the stand-in as the viewer of PDF files in
    // the user's applications folder.
    const std::string log = path("opened.txt");
    const std::string apps = path("share/applications");
    writeFile("viewer/brv-pdf-viewer", "#!/bin/sh\necho \"$1\" >> '" + log + "'\n");
    std::filesystem::permissions(path("viewer/brv-pdf-viewer"), std::filesystem::perms::owner_all);
    writeFile("share/applications/brv-pdf-viewer.desktop",
              "[Desktop Entry]\nType=Application\nName=Recording viewer\nExec=" + path("viewer/brv-pdf-viewer") +
                  " %f\nMimeType=application/pdf;\n");
    writeFile("share/applications/mimeapps.list", "[Default Applications]\napplication/pdf=brv-pdf-viewer.desktop\n");
    // The viewer's entry is found through XDG_DATA_HOME, and the separate configuration folder
    // keeps a mimeapps.list of the user's own from taking precedence.
    setenv("XDG_DATA_HOME", path("share").c_str(), 1);
    setenv("XDG_CONFIG_HOME", path("xdgconfig").c_str(), 1);
    return log;
}

std::vector<std::string> TestEnv::lines(const std::string& file) const {
    std::vector<std::string> out;
    // A missing file gives no lines, so a test can poll before the first document is opened.
    std::ifstream in(file);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

}  // namespace shelltest
