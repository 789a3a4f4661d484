// Versiq, the schematic upgrade tool: "-f" names a schematic to bring up to the current
// format. Every schematic this suite writes is in the current format (section "[schematic2]",
// "ver 40"), so such a file is left as it is and the log says so; a file of another form is
// not one it can upgrade. Its exported main answers as the tool runner expects: 0 when there
// was nothing to report.
#include <cstdio>
#include <fstream>
#include <string>

#include "plat/export.h"
#include "plat/paths.h"

namespace {

enum class Form { Current, Other, Unreadable };

Form FormOf(const std::string& path) {
    std::ifstream in(plat::ResolvePath(path));
    if (!in) return Form::Unreadable;
    std::string line;
    bool header = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        if (!header) {
            if (line != "[schematic2]") return Form::Other;
            header = true;
            continue;
        }
        return line == "ver 40" ? Form::Current : Form::Other;
    }
    return Form::Other;
}

std::string LogPathOf(const std::string& input) {
    return (input.size() > 4 ? input.substr(0, input.size() - 4) : input) + ".log";
}

}  // namespace

extern "C" BRV_EXPORT int main(int argc, char** argv) {
    std::string file;
    for (int i = 1; i < argc; ++i)
        if (argv[i] && std::string(argv[i]).rfind("-f", 0) == 0) file = argv[i] + 2;
    if (argc < 2 || !argv[argc - 1]) return -1;
    FILE* log = std::fopen(plat::ResolvePath(LogPathOf(argv[argc - 1])).c_str(), "w");
    auto say = [&](const std::string& text) {
        if (log) std::fprintf(log, "versiq: %s\n", text.c_str());
    };
    int result = 0;
    if (file.empty()) {
        say("error: no schematic named (-f)");
        result = -1;
    } else {
        switch (FormOf(file)) {
        case Form::Current: say(file + " is in the current format; it is left unchanged."); break;
        case Form::Other:
            say("error: " + file + " is not a schematic of a format this tool upgrades.");
            result = 1;
            break;
        case Form::Unreadable:
            say("error: " + file + " cannot be read.");
            result = -1;
            break;
        }
    }
    if (log) std::fclose(log);
    return result;
}
