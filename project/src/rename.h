#pragma once
// Renaming a schematic in its project: which schematics use it (read from the tree file), and
// its name changed in the records of the files that refer to it.
#include <memory>
#include <string>
#include <vector>

namespace plat {
class SaveFile;
}

namespace prj {

struct TreeFile;

// Who uses whom: each schematic with the schematics that hold an instance of it. The root is
// named by its tree name, every other schematic by its file path; names compare case-blind.
class HierarchyMap {
public:
    struct Entry {
        std::string name;
        std::vector<std::string> parents;  // each at most once
    };
    // False when the tree file cannot be read.
    [[nodiscard]] bool Read(const std::string& treeFilePath);
    void Build(const TreeFile& tree);
    std::vector<std::string> GetParents(const std::string& name) const;
    void Clear() { m_entries.clear(); }

private:
    Entry* Find(const std::string& name);
    std::vector<std::unique_ptr<Entry>> m_entries;
};

// The text with the old name changed to the new one, case-blind, where it stands as a name of
// its own in the records "w", "use" and "l"; other lines and other occurrences stay.
std::string ReplaceNameInText(const std::string& text, const std::string& oldName, const std::string& newName);

// Rewrites of several files that take effect together: each file's new text is written beside
// it first; only when every one was written whole do they replace their files. Until Commit,
// and whenever anything fails, every file stays as it was.
class FileRewrites {
public:
    FileRewrites();
    ~FileRewrites();
    FileRewrites(const FileRewrites&) = delete;
    FileRewrites& operator=(const FileRewrites&) = delete;
    // The file with the name replaced (ReplaceNameInText), made ready; false when the file
    // cannot be read or its new text cannot be written beside it (*failed names the file).
    [[nodiscard]] bool Add(const std::string& path, const std::string& oldName, const std::string& newName,
                           std::string* failed);
    // Replaces the files; false at the first that could not be replaced (those before it are).
    [[nodiscard]] bool Commit(std::string* failed);

private:
    std::vector<std::unique_ptr<plat::SaveFile>> m_pending;
};

// One file at once: false when it cannot be read or written, and then it stays as it was.
[[nodiscard]] bool ReplaceNameInFile(const std::string& path, const std::string& oldName, const std::string& newName);

}  // namespace prj
