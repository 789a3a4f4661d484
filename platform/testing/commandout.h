#pragma once
// What a shell command writes to its standard output, for tests that read a file back through a
// tool (pdftotext, pdfimages).
#include <cstdio>
#include <string>

namespace brvtest {

inline std::string CommandOutput(const std::string& command) {
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buf[4096];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
        ::pclose(p);
    }
    return out;
}

}  // namespace brvtest
