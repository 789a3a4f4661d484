#pragma once
// The project tree file ("<location><name>.st%"): a root line, one line per schematic
// instance in depth-first order, then the file list of schematics with the symbols each uses.
#include <string>
#include <vector>

namespace prj {

struct TreeNode {
    int level = 0;             // 1: a child of the root
    std::string name;          // the schematic's name
    std::string nameInParent;  // the instance's name in its parent
    std::string path;
};

struct TreeFileEntry {
    std::string schematic;
    int upgrade = 0;  // nonzero: the schematic wants bringing up to the current format
    std::vector<std::string> symbols;
};

struct TreeFile {
    bool hasRoot = false;
    std::string rootName, rootPath;
    std::vector<TreeNode> nodes;
    std::vector<TreeFileEntry> files;
};

// The lines of a tree file, as the project reads them. Reading gives up (no root) at a line
// that starts with a blank before the root line.
TreeFile ParseTreeFile(const std::vector<std::string>& lines);

// The lines of a tree file for a hierarchy (the writer's side of the same form).
std::string RootLine(const std::string& name, const std::string& path);
std::string NodeLine(const TreeNode& n);

// The single-line tree written when no tree could be built: the schematic's base name and
// its path, without a line end.
std::string FallbackTreeText(const std::string& topLevel);
// The smallest schematic file, for a top-level schematic that does not exist yet.
std::string MinimalSchematicText(const std::string& projectName, const std::string& location, int simulator);

}  // namespace prj
