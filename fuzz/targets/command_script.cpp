// Command-mode scripts: the input is a script, cut into lines at CR, LF or CR LF as the runner
// cuts it, and each line parsed and run against a host that answers every request.
#include "fuzz_util.h"
#include "interp.h"

namespace {

class Host : public yqcmd::CommandHost {
public:
    void Echo(const std::string&) override {}
    std::string CircuitDir() override { return fuzz::Folder().string() + "/"; }
    bool OpenCircuit(const std::string& path) override { return path.size() % 2 == 0; }
    void Continue() override {}
    void Wait() override {}
    void RestartTimer() override {}
    void ReleaseScript() override { ended = true; }
    void Error(const std::string&) override {}
    bool ended = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text = fuzz::Text(data, size);
    Host host;
    size_t at = 0;
    while (at < text.size() && !host.ended) {
        const size_t end = text.find_first_of("\r\n", at);
        const std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (!line.empty()) (void)yqcmd::ParseCommand(line, host);  // a rejected line is input like any other
        if (end == std::string::npos) break;
        at = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    return 0;
}
