#pragma once
// A private world for a test: its own home, config folder, registry files and library folder.
#include <string>
#include <vector>

namespace shelltest {

class TestEnv {
public:
    // `withMachineReg`: the installed registry defaults (else an empty machine part).
    explicit TestEnv(bool withMachineReg = true);
    ~TestEnv();
    const std::string& root() const { return root_; }
    std::string path(const std::string& rel) const { return root_ + "/" + rel; }
    void writeFile(const std::string& rel, const std::string& text) const;
    std::string readFile(const std::string& rel) const;

    // A stand-in viewer of PDF files that the desktop's opener (xdg-open, as installed) starts:
    // each document it is asked to show becomes a line of the file whose path it returns.
    std::string recordingOpener() const;
    std::vector<std::string> lines(const std::string& file) const;

private:
    std::string root_;
};

}  // namespace shelltest
