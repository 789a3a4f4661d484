#pragma once
// Work copies: the tools read copies of the user's schematics kept in the project's work
// directory ("<location><name>.~PT"), never the originals.
#include <map>
#include <string>

namespace prj {

// Work file path -> the file it stands for.
using WorkFileMap = std::map<std::string, std::string>;

std::string WorkDirectoryFor(const std::string& location, const std::string& name);
// The work directory + separator + the path's file name.
std::string WorkFileOf(const std::string& workDir, const std::string& path);
bool IsWorkFileName(const std::string& path);
// A name that holds ".~PT" mapped back to the file it stands for: through the map when it
// is there (found is set), else rebuilt from its parts without those that hold ".~PT".
std::string MapWorkFileBack(const WorkFileMap& map, const std::string& path, bool* found);

// The files a tool run or an analysis writes beside the project, by extension.
bool IsOutputExtension(const std::string& path);
// The output files that go when a project is deleted (the analysis' results and reports too).
bool IsDeletedOutput(const std::string& path);
// Deletes every file a work directory holds and the directory. Refuses an empty name and the
// system's temporary directory; false when refused.
bool RemoveWorkDirectory(const std::string& dir);
// Deletes the output files "<dir><base>.*" (output extensions only).
void DeleteOutputFiles(const std::string& dir, const std::string& base);
// The first of the analysis outputs beside the project that is read-only, or "".
std::string ReadOnlyOutput(const std::string& location, const std::string& name);
// The system's temporary directory, with a separator at the end.
std::string TemporaryDirectory();

}  // namespace prj
