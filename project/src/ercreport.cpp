/*
 * Turns a schematic's path into its report's path, takes the error count out of a report's text
 * and splits a text into rows for a list. The functions work on strings alone and open no file, so
 * reading the report is the caller's part.
 */
#include "ercreport.h"

#include <cctype>
#include <cstdlib>

#include "prjutil.h"

namespace prj {

std::string ErcReportPath(const std::string& schematic) {
    const size_t sep = schematic.find_last_of("/\\"), dot = schematic.rfind('.');
    // A dot counts only after the last separator: "lib.d/top" has none there, so it gives
    // "lib.d/top.erc".
    const bool hasExtension = dot != std::string::npos && (sep == std::string::npos || dot > sep);
    return (hasExtension ? schematic.substr(0, dot) : schematic) + ".erc";
}

std::optional<long> ErcErrorCount(const std::string& report) {
    // A summary is found wherever it stands, at the very start too.
    const size_t summary = report.find("QC/ERC");
    const std::string from = summary == std::string::npos ? report : report.substr(summary);
    const size_t end = from.find('\n');
    if (end == std::string::npos) return std::nullopt;
    const std::string line = from.substr(end + 1);
    const size_t word = line.find("errors");
    // With the word at 0 there is no character before it to drop, and word - 1 would wrap; "12
    // errors" has it at 3 and leaves "12".
    if (word == std::string::npos || word == 0) return std::nullopt;
    const std::string number = line.substr(0, word - 1);
    const char* p = number.c_str();
    while (*p == ' ' || *p == '\t') ++p;
    if (!std::isdigit(static_cast<unsigned char>(*p))) return std::nullopt;
    return std::strtol(p, nullptr, 10);
}

std::vector<std::string> ErcListLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (text.size() - at > 1) {
        const size_t end = text.find('\n', at);
        if (end == std::string::npos) break;
        lines.push_back(TrimBlanks(text.substr(at, end - at)));
        lines.emplace_back(" ");
        at = end + 1;
    }
    return lines;
}

}  // namespace prj
