// Writes the suite's own element documents: one short PDF page for each document the schematic
// editor's element documentation table names, listing the elements it describes with the name
// their tool button gives them. Usage: make_element_docs <documentation folder>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "elemdoctab.h"

namespace {

struct Tool {
    const char* command;
    const char* label;
};
constexpr Tool kTools[] = {
#define TOOL_ROW(id, group, command, label) {command, label},
#define FLYOUT_ROW(id, row, group)
#include "tooltab.def"
#undef TOOL_ROW
#undef FLYOUT_ROW
};

// The label of the button that places the element (its command's last word), or empty.
std::string button_label(const std::string& element) {
    for (const Tool& t : kTools) {
        const std::string c = t.command;
        if (c.rfind(":get", 0) != 0) continue;
        const std::size_t at = c.find_last_of(' ');
        if (at != std::string::npos && c.substr(at + 1) == element) return t.label;
    }
    return {};
}

std::string pdf_text(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '(' || c == ')' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

// One page of Helvetica: a title and lines of text.
std::string pdf_page(const std::string& title, const std::vector<std::string>& lines) {
    std::string content = "BT /F1 18 Tf 72 720 Td (" + pdf_text(title) + ") Tj ET\n";
    int y = 690;
    for (const std::string& l : lines) {
        content += "BT /F2 11 Tf 72 " + std::to_string(y) + " Td (" + pdf_text(l) + ") Tj ET\n";
        y -= 15;
        if (y < 60) break;
    }
    const std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
        "/Resources << /Font << /F1 5 0 R /F2 6 0 R >> >> >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    };
    std::string pdf = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (std::size_t o : offsets) {
        char line[32];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", o);
        pdf += line;
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

bool write_file(const std::string& path, const std::string& bytes) {
    const std::string temp = path + ".part";
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (std::fclose(f) != 0 || !ok) return false;
    return std::rename(temp.c_str(), path.c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_element_docs <documentation folder>\n");
        return 2;
    }
    const std::string root = argv[1];
    std::map<std::string, std::vector<std::string>> documents;
    for (const ElementDocRow& r : kElementDocs) documents[r.document].push_back(r.element);
    for (const auto& [document, elements] : documents) {
        std::string rel = document;
        for (char& c : rel)
            if (c == '\\') c = '/';
        const std::string folder = rel.substr(0, rel.find('/'));
        ::mkdir((root + "/" + folder).c_str(), 0755);
        const bool pellucane = folder == "pellucane";
        const std::string stem = rel.substr(rel.find('/') + 1, rel.size() - rel.find('/') - 5);
        std::vector<std::string> lines = {
            pellucane ? "Elements of the Pellucane circuit simulator" : "Blocks of the Marrowel system simulator",
            "",
            elements.size() == 1 ? "This page describes one element:" : "This page describes these elements:",
        };
        for (const std::string& e : elements) {
            const std::string label = button_label(e);
            lines.push_back("   " + e + (label.empty() ? "" : "  -  " + label));
        }
        lines.push_back("");
        lines.push_back("Place an element from its tool button or with :get, and set its properties");
        lines.push_back("in the Properties dialog, whose Info button opens this page.");
        if (!write_file(root + "/" + rel, pdf_page(stem, lines))) {
            std::fprintf(stderr, "make_element_docs: cannot write %s/%s: %s\n", root.c_str(), rel.c_str(),
                         std::strerror(errno));
            return 1;
        }
    }
    return 0;
}
