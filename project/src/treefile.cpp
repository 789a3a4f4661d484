/*
 * Reads the tree file's text into a TreeFile and produces the lines of the same form.
 * ParseTreeFile goes through the lines once with a single index: the root, the instances up to a
 * blank line, then the schematics with their symbols. Instances stay in a flat list in file order,
 * with depth held only in their level. RootLine and NodeLine must keep the separators that
 * ParseRoot and ParseNode search for.
 */
#include "treefile.h"

#include <cstdio>
#include <cstdlib>

#include "prjutil.h"

namespace prj {

namespace {

bool StartsBlank(const std::string& l) { return !l.empty() && (l[0] == ' ' || l[0] == '\t'); }
bool BlankLine(const std::string& l) { return l.find_first_not_of(" \t") == std::string::npos; }

// "~ name (path)".
bool ParseRoot(const std::string& line, TreeFile* t) {
    if (line.compare(0, 2, "~ ") != 0) return false;
    // The first " (" and the last ")" bound the path, so the path may hold parentheses itself: "~
    // amp (/w/a (1).sch)" gives "/w/a (1).sch".
    const size_t open = line.find(" (", 2);
    const size_t close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open) return false;
    t->rootName = line.substr(2, open - 2);
    t->rootPath = line.substr(open + 2, close - open - 2);
    t->hasRoot = true;
    return true;
}

// "LLL" + dots + blanks + name + " (" + name in parent + " <-> " + path + ")".
bool ParseNode(const std::string& line, TreeNode* n) {
    if (line.size() < 4) return false;
    char* end = nullptr;
    // The level is read from the first three columns alone, so digits further on cannot join it.
    const std::string head = line.substr(0, 3);
    const long level = std::strtol(head.c_str(), &end, 10);
    if (end == head.c_str() || level < 1) return false;
    // A search that starts at npos finds nothing, so the failures can all be tested together
    // below.
    size_t at = line.find_first_not_of(". \t", 3);
    const size_t open = line.find(" (", at);
    const size_t arrow = line.find(" <-> ", open == std::string::npos ? at : open);
    const size_t close = line.rfind(')');
    if (at == std::string::npos || open == std::string::npos || arrow == std::string::npos || close < arrow)
        return false;
    // "  2. stage (S1 <-> /w/stage.sch)" gives level 2, "stage", "S1" and "/w/stage.sch"; the 5 is
    // the length of " <-> ".
    n->level = int(level);
    n->name = line.substr(at, open - at);
    n->nameInParent = line.substr(open + 2, arrow - open - 2);
    n->path = line.substr(arrow + 5, close - arrow - 5);
    return true;
}

// "Schematic: path" with an optional " (n)".
void ParseSchematicEntry(const std::string& rest, TreeFileEntry* e) {
    // The whole text is the default, so the early returns keep a path such as "/w/amp (x)" intact
    // with upgrade 0.
    e->schematic = rest;
    const size_t open = rest.rfind(" (");
    if (open == std::string::npos || rest.back() != ')') return;
    const std::string number = rest.substr(open + 2, rest.size() - open - 3);
    char* end = nullptr;
    const long n = std::strtol(number.c_str(), &end, 10);
    // An empty number also leaves `end` at the terminator, so it needs its own test; "1a" is
    // turned down by `*end`.
    if (number.empty() || *end) return;
    e->upgrade = int(n);
    e->schematic = rest.substr(0, open);
}

}  // namespace

TreeFile ParseTreeFile(const std::vector<std::string>& lines) {
    TreeFile t;
    size_t i = 0;
    for (; i < lines.size(); ++i) {
        // An empty line does not count as starting with a blank, so it is passed over like other
        // lines before the root.
        if (StartsBlank(lines[i])) return t;
        if (ParseRoot(lines[i], &t)) break;
    }
    if (!t.hasRoot) return t;
    // A line that does not parse is skipped without ending the list; the first blank line ends it.
    for (++i; i < lines.size() && !BlankLine(lines[i]); ++i) {
        TreeNode n;
        if (ParseNode(lines[i], &n)) t.nodes.push_back(std::move(n));
    }
    while (i < lines.size() && (lines[i].empty() || StartsBlank(lines[i]))) ++i;
    for (; i < lines.size(); ++i) {
        const std::string& l = lines[i];
        // Symbols belong to the schematic line before them. A symbol line ahead of any schematic,
        // or any other line, ends the reading.
        if (l.compare(0, 11, "Schematic: ") == 0) {
            TreeFileEntry e;
            ParseSchematicEntry(l.substr(11), &e);
            t.files.push_back(std::move(e));
        } else if (l.compare(0, 8, "Symbol: ") == 0 && !t.files.empty()) {
            t.files.back().symbols.push_back(l.substr(8));
        } else {
            break;
        }
    }
    return t;
}

std::string RootLine(const std::string& name, const std::string& path) { return "~ " + name + " (" + path + ")"; }

// Level 3 gives "  3.. name", one dot fewer than the level; the test keeps a level below 1 from
// turning into a huge dot count.
std::string NodeLine(const TreeNode& n) {
    char level[16];
    std::snprintf(level, sizeof level, "%3d", n.level);
    return std::string(level) + std::string(size_t(n.level > 1 ? n.level - 1 : 0), '.') + " " + n.name + " (" +
           n.nameInParent + " <-> " + n.path + ")";
}

// ParseTreeFile takes this line as a root without nodes or files.
std::string FallbackTreeText(const std::string& topLevel) { return RootLine(BaseNameOf(topLevel), topLevel); }

std::string MinimalSchematicText(const std::string& projectName, const std::string& location, int simulator) {
    return "[schematic2]\nver 40\n\n[tools]\n[detail]\n[cell use]\n[comments]\nProjectName=" + projectName +
           "\nDirectory=" + location + "\nSimulator=" + std::to_string(simulator) + "\n";
}

}  // namespace prj
