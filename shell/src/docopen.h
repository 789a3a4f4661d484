#pragma once
// The documentation opener: PDF documents shown through the desktop's opener, and the
// "Select Search Path" folder chooser that it and the Home Directory Setup use.
#include <string>
#include <vector>

namespace shell {

// A document of the online documentation folder; empty name: the profile's "PDFDocument".
void OpenOnlineDocumentation(const char* name = nullptr);
// folder + separator + name, shown when it exists.
void OpenPdfDocument(const std::string& folder, const std::string& name);
// Hands the file to the PDF reader.
void ShowPdf(const std::string& path);
// The reader's command for an extension (the desktop opener), or empty after the message.
std::string FindPdfReaderCommand(const char* extension);
// An executable of that name on PATH, or empty.
std::string FindOnPath(const std::string& name);
// Starts a program from its argument vector, without a shell; 1 when it started.
[[nodiscard]] int RunProgram(const std::vector<std::string>& argv, int showCmd);
// The "Select Search Path" dialog; true with the chosen folder.
bool ChooseFolder(const char* title, std::string& folder);
// The same dialog for the Home Directory Setup's "Browse": starts in `dir`, true with the
// directory it ended in.
bool BrowseForDirectory(std::string& dir);

}  // namespace shell
