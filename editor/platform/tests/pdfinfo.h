#pragma once
// Printed files read by pdfinfo (poppler-utils), as a user's viewer would read them.
#include <cstdio>
#include <map>
#include <string>

namespace schtest {

// What pdfinfo says of a file: its "Key: value" lines.
inline std::map<std::string, std::string> PdfInfo(const std::string& path) {
    std::map<std::string, std::string> info;
    std::FILE* p = popen(("pdfinfo '" + path + "' 2>/dev/null").c_str(), "r");
    if (!p) return info;
    char line[512];
    while (std::fgets(line, sizeof line, p)) {
        std::string l(line);
        const std::size_t colon = l.find(':');
        if (colon == std::string::npos) continue;
        std::size_t at = l.find_first_not_of(' ', colon + 1);
        std::string value = at == std::string::npos ? "" : l.substr(at);
        while (!value.empty() && (value.back() == '\n' || value.back() == ' ')) value.pop_back();
        info[l.substr(0, colon)] = value;
    }
    pclose(p);
    return info;
}

}  // namespace schtest
