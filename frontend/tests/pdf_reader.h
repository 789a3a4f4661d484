#pragma once
// Printed pages read back by Debian's PDF reader (poppler-utils): the page count and size, and the
// text of a page or of the whole document.
#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace pdftest {

inline std::string Output(const std::string& command) {
    std::string out;
    // From a folder that is sure to be there: a test's own may have gone with its home.
    std::unique_ptr<FILE, int (*)(FILE*)> p(popen(("cd / && " + command).c_str(), "r"), pclose);
    std::array<char, 4096> buf;
    for (size_t n; p && (n = fread(buf.data(), 1, buf.size(), p.get())) > 0;) out.append(buf.data(), n);
    return out;
}

inline bool ReaderInstalled() {
    return !Output("command -v pdftotext").empty() && !Output("command -v pdfinfo").empty();
}

struct PdfInfo {
    int pages = 0;
    double width = 0, height = 0;  // points
};

inline PdfInfo Info(const std::filesystem::path& pdf) {
    const std::string info = Output("pdfinfo '" + pdf.string() + "' 2>/dev/null");
    PdfInfo i;
    if (const size_t at = info.find("Pages:"); at != std::string::npos)
        std::sscanf(info.c_str() + at, "Pages: %d", &i.pages);
    if (const size_t at = info.find("Page size:"); at != std::string::npos)
        std::sscanf(info.c_str() + at, "Page size: %lf x %lf", &i.width, &i.height);
    return i;
}

// The text laid out as on the page; page 0: the whole document.
inline std::string Text(const std::filesystem::path& pdf, int page = 0) {
    const std::string range = page > 0 ? "-f " + std::to_string(page) + " -l " + std::to_string(page) + " " : "";
    return Output("pdftotext -layout " + range + "'" + pdf.string() + "' - 2>/dev/null");
}

// The first page drawn as a picture at `dpi`, into `png`; false when the reader could not.
inline bool Render(const std::filesystem::path& pdf, const std::filesystem::path& png, int dpi = 100) {
    std::filesystem::path root = png;
    root.replace_extension();
    Output("pdftoppm -png -singlefile -r " + std::to_string(dpi) + " '" + pdf.string() + "' '" + root.string() +
           "' 2>/dev/null");
    return std::filesystem::exists(png);
}

}  // namespace pdftest
