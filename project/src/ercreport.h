#pragma once
// The reports of the schematic editor's quick rules check, as the project's check reads them.
#include <optional>
#include <string>
#include <vector>

namespace prj {

// The report the editor's check leaves beside a schematic: its path with ".erc" in place of
// its extension.
std::string ErcReportPath(const std::string& schematic);

// The number of errors a report gives: the line after "QC/ERC" (the report's start without
// one) holds it before the word "errors". Nothing when it cannot be read.
std::optional<long> ErcErrorCount(const std::string& report);

// The lines the result dialog lists for a text: each line up to a line end, blanks taken off
// both ends, followed by a line of one blank; what follows the last line end is not listed.
std::vector<std::string> ErcListLines(const std::string& text);

}  // namespace prj
