// Writes the suite's own element documents: a PDF for each document the schematic editor's
// element documentation table names, describing each element it covers from what the suite
// knows of it: the part's name, its symbol's ports and properties, and for a part of the system
// simulator the engine's catalogue record of its element, with every parameter's default, unit,
// whether it must be given and the range the engine accepts.
// Usage: make_element_docs <documentation folder> <symbol library folder> <table of parts>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "elemdoctab.h"
#include "eltcat.h"
#include "eltdesc.h"

namespace {

// Turns each row group of kElementDocs into one PDF. Main builds the engine's catalogue first,
// since element_lines looks every primitive up in it, and frees it after the last document. For
// each element it picks a label, has read_symbol parse the symbol file, and lets element_lines
// merge symbol and catalogue data into plain fixed-width text lines. Those lines, gathered for a
// whole document, go through pdf_document, which breaks them into pages and builds the bytes in
// memory, and write_file puts them on disk.
struct Tool {
    const char* command;
    const char* label;
};
// TOOL_ROW keeps just the command and the label of a row and FLYOUT_ROW expands to nothing, so the
// table holds one entry for each tool row.
constexpr Tool kTools[] = {
#define TOOL_ROW(id, group, command, label) {command, label},
#define FLYOUT_ROW(id, row, group)
#include "tooltab.def"
#undef TOOL_ROW
#undef FLYOUT_ROW
};

// The label of the button that places the element (its command's last word), or empty.
std::string button_label(const std::string& element) {
    // The first matching row wins, and the comparison is exact in case. A command such as ":get
    // AMP" matches the element AMP; commands that do not start with ":get", or have no space, are
    // passed over.
    for (const Tool& t : kTools) {
        const std::string c = t.command;
        if (c.rfind(":get", 0) != 0) continue;
        const std::size_t at = c.find_last_of(' ');
        if (at != std::string::npos && c.substr(at + 1) == element) return t.label;
    }
    // The empty result makes main fall back on the label from the table of parts.
    return {};
}

std::string trim(const std::string& s) {
    // Text made up of blanks alone has no first non-blank character, and substr would throw on
    // npos, hence the early empty result.
    const std::size_t a = s.find_first_not_of(" \t");
    return a == std::string::npos ? "" : s.substr(a, s.find_last_not_of(" \t") - a + 1);
}

std::string upper(std::string s) {
    // The cast matters for bytes above 127: toupper is undefined for negative values other than
    // EOF.
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The labels of the table of parts: symbol, then its label.
std::map<std::string, std::string> part_labels(const std::string& table) {
    // A table that cannot be opened gives an empty map, and the elements then go without a label
    // from it.
    std::map<std::string, std::string> out;
    std::ifstream in(table);
    bool symbols = false;
    for (std::string line; std::getline(in, line);) {
        // Any line starting with '[' changes the section, and the flag is set by an exact
        // "[symbols]" line, so rows of the other sections are ignored.
        if (line.rfind('[', 0) == 0) symbols = line == "[symbols]";
        if (!symbols || line.empty() || line[0] == '#' || line[0] == '[') continue;
        // The symbol is the first field and the label the last, whatever stands between: "AMP | x
        // | Amplifier" gives AMP and Amplifier. A row with one bar or none is skipped. A symbol
        // listed twice keeps its later label.
        const std::size_t bar = line.find('|'), last = line.rfind('|');
        if (bar == std::string::npos || last == bar) continue;
        out[trim(line.substr(0, bar))] = trim(line.substr(last + 1));
    }
    return out;
}

struct Property {
    std::string name, value;
    bool shown;
};
struct Symbol {
    // Tells a symbol file that could not be opened from one that opened but holds no ports or
    // properties.
    bool found = false;
    std::vector<std::pair<std::string, int>> ports;  // name, kind (1 in, 2 out, 3 both)
    std::vector<Property> properties;
    std::string primitive;
};

Symbol read_symbol(const std::string& file) {
    Symbol s;
    std::ifstream in(file);
    if (!in) return s;
    s.found = true;
    for (std::string line; std::getline(in, line);) {
        std::istringstream w(line);
        std::string key;
        w >> key;
        if (key == "port") {
            // The numbers and the second word are read just to reach the name and the kind. A line
            // that lacks one of the seven fields adds no port.
            int x, y, size, code, kind;
            std::string name, symbol;
            if (w >> x >> y >> size >> code >> name >> symbol >> kind) s.ports.emplace_back(name, kind);
        } else if (key == "p") {
            int x, y, size, code, vis;
            std::string text;
            if (!(w >> x >> y >> size >> code >> vis)) continue;
            // The text is the rest of the line, so it may contain spaces; the blank left after the
            // last number is trimmed off.
            std::getline(w, text);
            text = trim(text);
            const std::size_t colon = text.find(':');
            // Split at the first colon: "NF:3" becomes NF and 3, and later colons stay in the
            // value. Text without a colon is all name, with an empty value.
            Property p{text.substr(0, colon), colon == std::string::npos ? "" : text.substr(colon + 1), vis == 1};
            // The primitive is taken whatever its size, because it is the key for the catalogue
            // lookup. Other properties are listed when their size is above zero.
            if (p.name == "primitive")
                s.primitive = p.value;
            else if (size > 0)
                s.properties.push_back(p);
        }
    }
    return s;
}

// ---- The catalogue ---------------------------------------------------------------------------

std::string unit_name(int unit) {
    // A code without a case prints a dash, so the unit column is filled in every row.
    switch (unit) {
    case 1: return "ratio";
    case 2: return "W";
    case 3: return "V";
    case 4: return "H";
    case 5: return "F";
    case 6: return "s";
    case 7: return "m";
    case 8: return "Hz";
    case 9: return "ohm";
    case 10: return "S";
    case 11: return "K";
    case 12: return "deg";
    case 13: return "1/m";
    case 14: return "in";
    case 17: return "rad";
    case 20: return "A";
    case 21: return "mil";
    case 22: return "C";
    default: return "-";
    }
}

// The defaults as the record writes them (with their units).
std::vector<std::string> record_defaults(const char* record) {
    // The result is positional: element_lines pairs entry i with parameter i. A null record, or
    // one with a single line, gives an empty list.
    std::vector<std::string> out;
    if (!record) return out;
    std::istringstream in(record);
    std::string line;
    std::getline(in, line);
    if (!std::getline(in, line)) return out;
    std::istringstream w(line);
    std::string word;
    // The first word of the second line is read and dropped, so that the first entry is the
    // default of parameter 0.
    w >> word;
    while (w >> word) out.push_back(word);
    return out;
}

// What users of RF tools trip over, on the pages of the elements concerned.
std::vector<std::string> element_notes(const std::string& keyword) {
    // The asterisk is part of the keyword, not a wildcard: the comparison is for the whole name.
    // As an example of the formula in the note, RN = RS and |G|^2 = 0.2 add 4 x 0.2 / 0.8 = 1,
    // which takes a noise factor of 2 to 3.
    if (keyword == "AMP*" || keyword == "TWO" || keyword == "MIXER*" || keyword == "FMULT*")
        return {"Noise: the stage's noise resistance is RN (50 ohm unless the netlist sets RN) against the",
                "source resistance RS. NF holds for a 50-ohm source; from a source of reflection G the",
                "stage's noise factor is F + 4 RN/RS |G|^2 / (1 - |G|^2), so a filter in front of it, near",
                "its band edges, raises the chain's noise figure well above a matched-loss estimate.",
                "MS12 is 1 unless given: the stage passes signals backwards; give MS12 = 0 for an",
                "isolating stage."};
    return {};
}

std::vector<std::string> mixer_notes() {
    // These lines follow the stage notes of element_notes, which MIXER* gets as well.
    return {"The conversion gain is MS21. FLO is the LO frequency: the output is at |NRF x FREQ + NLO x FLO|.",
            "GLO and PLO weigh the LO's phase noise (F1, F2, M2, FDEV), which the analyses do not add to",
            "the output noise; GLO is not a gain of the signal."};
}

std::vector<std::string> element_lines(const std::string& element, const std::string& label, const Symbol& s) {
    std::vector<std::string> lines;
    lines.push_back(element + (label.empty() ? "" : "  -  " + label));
    // Without a symbol there is no primitive to look up, so the entry ends here.
    if (!s.found) {
        lines.push_back("   This suite ships no symbol for this element.");
        lines.push_back("");
        return lines;
    }
    std::string ports;
    // A kind other than 1, 2 or 3 prints the bare name. Two ports may read "IN (input), OUT
    // (output)".
    for (const auto& [name, kind] : s.ports)
        ports += (ports.empty() ? "" : ", ") + name +
                 (kind == 1   ? " (input)"
                  : kind == 2 ? " (output)"
                  : kind == 3 ? " (both ways)"
                              : "");
    lines.push_back("   Ports: " + (ports.empty() ? std::string("none") : ports));
    char key[9];
    elt_make_key(s.primitive.c_str(), key);
    // An empty primitive is not looked up. The next line accepts indexes above zero, so both -1
    // and 0 lead to the listing without a catalogue record.
    const int index = s.primitive.empty() ? -1 : elt_catalog_find(key);
    const CatalogEntry* e = index > 0 ? elt_catalog_entry(index) : nullptr;
    // With no catalogue record, the symbol's own properties stand in for the parameter table.
    if (!e) {
        if (!s.primitive.empty()) lines.push_back("   Netlist keyword: " + upper(s.primitive));
        if (!s.properties.empty()) {
            lines.push_back("   Properties (name, default, shown on the schematic):");
            for (const Property& p : s.properties)
                lines.push_back("      " + p.name + " = " + (p.value.empty() ? "(none)" : p.value) +
                                (p.shown ? "   shown" : ""));
        }
        lines.push_back("");
        return lines;
    }
    // Eight characters are copied whatever they are, then the padding is trimmed so that the
    // keyword can be compared with names such as "MIXER*".
    const std::string keyword = trim(std::string(elt_catalog_name(index), 8));
    char head[160];
    std::snprintf(head, sizeof head, "   Netlist keyword: %s, %d input%s and %d output%s; %s element.", keyword.c_str(),
                  e->inputs, e->inputs == 1 ? "" : "s", e->outputs, e->outputs == 1 ? "" : "s",
                  e->model_kind & MK_FUNCTIONAL ? "a time-domain" : "an RF");
    lines.push_back(head);
    const ElementDescriptor* d = elt_descriptor(e->id);
    // An element without a descriptor still gets its parameter rows, with blank defaults and no
    // accepted ranges.
    const std::vector<std::string> defaults = record_defaults(d ? d->record : nullptr);
    lines.push_back("   Parameter            Default      Unit    Must be given   Accepted");
    bool decibels = false;
    for (int i = 0; i < e->nparams; ++i) {
        // The names lie end to end in one block, each e->width characters wide: with a width of 8,
        // parameter 2 starts at character 16.
        const std::string name = trim(std::string(e->names + i * e->width, size_t(e->width)));
        // A name with a lower-case letter is left out. The index still advances, which keeps the
        // defaults, units and codes in step with the names.
        if (name.empty() || name != upper(name)) continue;  // internal
        const std::string def = i < int(defaults.size()) ? defaults[size_t(i)] : "";
        // Once one printed parameter has a default containing "DB" in either case, the flag stays
        // set and the note on decibels follows the table.
        decibels = decibels || upper(def).find("DB") != std::string::npos;
        const std::vector<std::string> ranges =
            d ? elt_parameter_checks(d->checks, name, i == 0) : std::vector<std::string>();
        std::string accepted;
        for (const std::string& r : ranges) accepted += (accepted.empty() ? "" : "; ") + r;
        char row[320];
        // The columns pad short values but do not cut long ones. The default is compared as text,
        // so just the spelling "2.0e+38" prints as "none".
        std::snprintf(row, sizeof row, "   %-20s %-12s %-7s %-15s %s", name.c_str(),
                      def == "2.0e+38" ? "none" : def.c_str(), unit_name(e->units[i]).c_str(),
                      e->codes[i] == 1 ? "yes" : "no", accepted.c_str());
        lines.push_back(row);
    }
    if (decibels) lines.push_back("   A value in dB is checked as the power ratio it stands for (0 dB is 1).");
    for (const std::string& n : element_notes(keyword)) lines.push_back("   " + n);
    if (keyword == "MIXER*")
        for (const std::string& n : mixer_notes()) lines.push_back("   " + n);
    lines.push_back("");
    return lines;
}

// ---- PDF -------------------------------------------------------------------------------------

std::string pdf_text(const std::string& s) {
    std::string out;
    for (char c : s) {
        // Parentheses delimit a PDF string and the backslash escapes, so each needs a backslash:
        // "Ports (2)" is written as "Ports \(2\)".
        if (c == '(' || c == ')' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

// Pages of Courier under a title in Helvetica, as many as the lines take.
std::string pdf_document(const std::string& title, const std::vector<std::string>& lines) {
    std::vector<std::string> pages;
    std::string content = "BT /F1 18 Tf 54 740 Td (" + pdf_text(title) + ") Tj ET\n";
    int y = 710;
    for (const std::string& l : lines) {
        // The test comes before the drawing, so a new page starts when there is a line to put on
        // it. The first page runs from 710 to 50 in steps of 12, which is 56 lines; later pages
        // start at 750 and take 59.
        if (y < 50) {
            pages.push_back(content);
            content.clear();
            y = 750;
        }
        content += "BT /F2 9 Tf 54 " + std::to_string(y) + " Td (" + pdf_text(l) + ") Tj ET\n";
        y -= 12;
    }
    // The page in progress is added after the loop, so a document without lines still has one page
    // with its title.
    pages.push_back(content);
    // Objects: 1 catalog, 2 pages, 3 and 4 fonts, then a page and its contents for each page.
    std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", "",
                                        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold >>",
                                        "<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>"};
    std::string kids;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        // Object numbers start at 1 and four objects exist already, so the first page is object 5
        // with its contents in 6, the second 7 and 8.
        const std::size_t page = objects.size() + 1;
        kids += std::to_string(page) + " 0 R ";
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents " + std::to_string(page + 1) +
                          " 0 R /Resources << /Font << /F1 3 0 R /F2 4 0 R >> >> >>");
        // The length counts the bytes of the page content alone, without the stream and endstream
        // words.
        objects.push_back("<< /Length " + std::to_string(pages[i].size()) + " >>\nstream\n" + pages[i] + "endstream");
    }
    // The page tree was left empty to hold its place as object 2; its list and count are known
    // once the pages have been numbered.
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>";
    std::string pdf = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        // Each offset is taken before its object is appended, so it points at the first digit of
        // the object's number.
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = pdf.size();
    // The count is one above the number of objects, because entry 0 heads the list of free
    // objects.
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (std::size_t o : offsets) {
        char line[32];
        // A cross-reference entry must be exactly 20 bytes, as readers compute its position: ten
        // digits, a space, five digits, a space, "n", a space and the newline.
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", o);
        pdf += line;
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

bool write_file(const std::string& path, const std::string& bytes) {
    // The bytes go to a neighbouring file that is renamed at the end, so a failed write leaves an
    // earlier document as it was. Binary mode keeps the offsets in the PDF true.
    const std::string temp = path + ".part";
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // The file is closed first, even after a short write, and a failure to flush the last bytes
    // counts as a failed write.
    if (std::fclose(f) != 0 || !ok) return false;
    return std::rename(temp.c_str(), path.c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: make_element_docs <documentation folder> <symbol folder> <table of parts>\n");
        return 2;
    }
    if (elt_catalog_build() != 0) {
        std::fprintf(stderr, "make_element_docs: the element catalogue does not read\n");
        return 1;
    }
    const std::string root = argv[1], lib = argv[2];
    const std::map<std::string, std::string> labels = part_labels(argv[3]);
    std::map<std::string, std::vector<std::string>> documents;
    // The map puts the documents in name order, while the elements of each keep the order of their
    // rows.
    for (const ElementDocRow& r : kElementDocs) documents[r.document].push_back(r.element);
    for (const auto& [document, elements] : documents) {
        std::string rel = document;
        for (char& c : rel)
            if (c == '\\') c = '/';
        // The folder is the part before the first slash. One level is made, so the documentation
        // folder itself must exist; an existing folder is no error, and a real failure shows when
        // the file is written.
        const std::string folder = rel.substr(0, rel.find('/'));
        ::mkdir((root + "/" + folder).c_str(), 0755);
        const bool pellucane = folder == "pellucane";
        // The 5 covers the slash and a four-character extension: "pellucane/amp.pdf" has 17
        // characters and its slash at 9, so 17 - 9 - 5 = 3 leaves "amp".
        const std::string stem = rel.substr(rel.find('/') + 1, rel.size() - rel.find('/') - 5);
        std::vector<std::string> lines = {
            pellucane ? "Elements of the Pellucane circuit simulator" : "Parts of the Marrowel system simulator", ""};
        for (const std::string& e : elements) {
            std::string label = button_label(e);
            // A tool button's label takes precedence over the one in the table of parts.
            if (label.empty() && labels.count(e)) label = labels.at(e);
            for (const std::string& l : element_lines(e, label, read_symbol(lib + "/" + e + ".sym")))
                lines.push_back(l);
        }
        lines.push_back("Place a part from its tool button, the RF Parts menu or with :get, and set its");
        lines.push_back("properties in the Properties dialog, whose Info button opens this page.");
        // The first document that cannot be written ends the run; those before it stay on disk.
        if (!write_file(root + "/" + rel, pdf_document(stem, lines))) {
            std::fprintf(stderr, "make_element_docs: cannot write %s/%s: %s\n", root.c_str(), rel.c_str(),
                         std::strerror(errno));
            return 1;
        }
    }
    elt_catalog_free();
    return 0;
}
