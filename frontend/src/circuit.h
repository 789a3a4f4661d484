#pragma once
// Circuit files: the names derived from a circuit's path, reading one into text and writing
// text back, each with its checks and messages.
#include <string>

#include "jqstate.h"

namespace jq {

// The editor holds at most this many characters.
constexpr size_t kEditorLimit = 524287;

// The names of a circuit: its base name, its short name (name and extension), the report file
// and the backup copy, both beside the circuit.
struct CircuitNames {
    std::string base, shortName, report, backup, signal;
};
CircuitNames NamesOf(const std::string& path);
// Sets ShortCircuitName, ReportFileName and BackupFileName from the path.
void MakeBackupName(const std::string& path);
bool SignalFileExists(const std::string& path);

// Whether the file may be loaded (1), with the line ends it uses. Both forms load; a file that
// cannot be opened, an empty one and the untitled marker give 1 with line feeds.
int CheckTextFormat(const std::string& path, LineEnds* ends);

// The whole file as text with line feeds, or false with the message the user should read.
[[nodiscard]] bool ReadCircuitText(const std::string& path, std::string* text, std::string* message);

// Whether the file already holds, byte for byte, what a save of the text with those line ends
// would write.
bool CircuitFileHolds(const std::string& path, const std::string& text, LineEnds ends);

// Writes the text (line feeds) with the line ends given, whole or not at all: the earlier file
// is untouched on any failure. False with the message the user should read.
[[nodiscard]] bool SaveCircuitText(const std::string& path, const std::string& text, LineEnds ends,
                                   std::string* message);

}  // namespace jq
