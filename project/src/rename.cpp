/*
 * Finds which schematics use a given one and changes its name in the files that refer to it.
 * HierarchyMap turns the levelled nodes of a tree file into entries that list their parents. The
 * renaming runs through FileRewrites: Add reads a file, puts its text line by line through the
 * replacement and writes the result to a pending save, and Commit then puts the pending saves in
 * place in the order they were added.
 */
#include "rename.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "plat/paths.h"
#include "plat/savefile.h"
#include "prjfile.h"
#include "prjutil.h"
#include "textfile.h"
#include "treefile.h"

namespace prj {

namespace {

// A character that makes a name part of a longer word.
bool JoinsName(char c) {
    // The cast keeps bytes above 127 from reaching isalnum as negative values. Dot and slash are
    // not in the set, so "amp" in "lib/amp.sch" counts as a name of its own. The zero test is
    // needed because strchr also finds the terminator.
    return std::isalnum(static_cast<unsigned char>(c)) || c == '`' ||
           (c != 0 && std::strchr("'=<>~!@$%^&()_-+{}[]", c) != nullptr);
}

bool RenamedRecord(const std::string& line) {
    const size_t b = line.find_first_not_of(" \t");
    if (b == std::string::npos) return false;
    const size_t e = line.find_first_of(" \t\r", b);
    const std::string word = line.substr(b, e == std::string::npos ? std::string::npos : e - b);
    return word == "w" || word == "use" || word == "l";
}

// Searches the lowered copy but cuts from the original line, so the text around a match keeps its
// case. With "amp" to "buf", "w amp_1 Amp" becomes "w amp_1 buf": the match at 2 is followed by an
// underscore and stays, the one at 8 ends the line and is replaced.
std::string ReplaceInLine(const std::string& line, const std::string& oldName, const std::string& newName) {
    const std::string lower = Lower(line), key = Lower(oldName);
    std::string out;
    size_t from = 0;
    for (size_t at = lower.find(key); at != std::string::npos; at = lower.find(key, at + 1)) {
        // The search moves on by one character, so a match can begin inside the one just replaced:
        // "a.a" in "a.a.a" is found at 0 and again at 2, and the second is passed over.
        if (at < from) continue;
        const size_t end = at + key.size();
        const bool alone = (at == 0 || !JoinsName(line[at - 1])) && (end >= line.size() || !JoinsName(line[end]));
        if (!alone) continue;
        out += line.substr(from, at - from) + newName;
        from = end;
    }
    return out + line.substr(from);
}

}  // namespace

// ---- The used-by map.

HierarchyMap::Entry* HierarchyMap::Find(const std::string& name) {
    for (auto& e : m_entries)
        if (EqualNoCase(e->name, name)) return e.get();
    return nullptr;
}

void HierarchyMap::Build(const TreeFile& tree) {
    Clear();
    if (!tree.hasRoot) return;
    // Slot n holds the latest node seen at level n, with the root in slot 0, so node levels must
    // start at 1. For levels 1 A, 2 B, 1 C, 2 B, C overwrites A in slot 1 and B ends with the
    // parents A and C.
    std::vector<std::string> stack{tree.rootName};
    m_entries.push_back(std::make_unique<Entry>(Entry{tree.rootName, {}}));
    for (const TreeNode& n : tree.nodes) {
        // A level past the end of the stack (a gap in the file) hangs the node below the last.
        const size_t at = std::min(size_t(n.level), stack.size());
        const std::string parent = stack[at - 1];
        if (at < stack.size())
            stack[at] = n.path;
        else
            stack.push_back(n.path);
        Entry* e = Find(n.path);
        if (!e) {
            m_entries.push_back(std::make_unique<Entry>(Entry{n.path, {}}));
            e = m_entries.back().get();
        }
        bool known = false;
        for (const std::string& p : e->parents) known = known || EqualNoCase(p, parent);
        if (!known) e->parents.push_back(parent);
    }
}

bool HierarchyMap::Read(const std::string& treeFilePath) {
    std::vector<std::string> lines;
    // A failed read returns before Build, so the map keeps its former entries.
    if (!ReadTextLines(treeFilePath, &lines, kLineLimit)) return false;
    Build(ParseTreeFile(lines));
    return true;
}

std::vector<std::string> HierarchyMap::GetParents(const std::string& name) const {
    for (const auto& e : m_entries)
        if (EqualNoCase(e->name, name)) return e->parents;
    return {};
}

// ---- Names in files.

std::string ReplaceNameInText(const std::string& text, const std::string& oldName, const std::string& newName) {
    // An empty name would be found at each position of a line.
    if (oldName.empty()) return text;
    std::string out;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        end = end == std::string::npos ? text.size() : end + 1;
        const std::string line = text.substr(at, end - at);
        out += RenamedRecord(line) ? ReplaceInLine(line, oldName, newName) : line;
        at = end;
    }
    return out;
}

FileRewrites::FileRewrites() = default;
FileRewrites::~FileRewrites() = default;  // what was not committed goes, the files stay

bool FileRewrites::Add(const std::string& path, const std::string& oldName, const std::string& newName,
                       std::string* failed) {
    std::string text;
    auto save = std::make_unique<plat::SaveFile>(plat::ResolvePath(path));
    // The text comes from the file as it stands on disk, so a second Add of the same path does not
    // see the change pending from the first.
    const bool ok = ReadWholeFile(path, &text) && !IsReadOnlyFile(path) && save->Open() &&
                    save->Write(ReplaceNameInText(text, oldName, newName));
    if (!ok) {
        if (failed) *failed = path;
        return false;
    }
    m_pending.push_back(std::move(save));
    return true;
}

bool FileRewrites::Commit(std::string* failed) {
    for (auto& s : m_pending)
        if (!s->Commit()) {
            // The target's name must be taken before clear destroys the saves.
            if (failed) *failed = s->Target();
            m_pending.clear();
            return false;
        }
    m_pending.clear();
    return true;
}

bool ReplaceNameInFile(const std::string& path, const std::string& oldName, const std::string& newName) {
    FileRewrites one;
    return one.Add(path, oldName, newName, nullptr) && one.Commit(nullptr);
}

}  // namespace prj
